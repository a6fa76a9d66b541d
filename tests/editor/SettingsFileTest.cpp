/*
 * Checks how the menu's three preferences travel between the editor and a small JSON settings
 * file. Opening an editor loads the file, and handing a menu result to the menu applies the choice
 * and saves all three, so a test that needs a certain file or folder arranges it before opening.
 * Loads are judged by the menu's ids, the sliders and the desktop scale, saves by the exact bytes
 * on disk. The later tests put obstacles in the way of a save.
 */
#include "EditorTestSupport.h"

#include <optional>

namespace
{
using QVL::Menu;

// Returns raw bytes rather than decoded text, so a byte-order mark or a changed line end is not
// hidden.
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return std::string (static_cast<const char*> (data.getData()), data.getSize());
}

// Key order, indentation and the missing line end after the last brace are all part of what a save
// must reproduce.
std::string settingsText (const char* knobMode, const char* sensitivity, const char* size)
{
    return std::string ("{\r\n  \"knob_mode\": \"") + knobMode + "\",\r\n  \"knob_sensitivity\": \"" + sensitivity
           + "\",\r\n  \"gui_size\": \"" + size + "\"\r\n}";
}

// Written as raw bytes because some cases are deliberately not valid UTF-8. A failed assertion
// here leaves this helper only; the calling test goes on.
void writeSettings (const std::string& text)
{
    EditorTest::settingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (EditorTest::settingsFile().replaceWithData (text.data(), text.size()));
}

class SettingsFileTest : public EditorFixture
{
protected:
    void expectPreferences (int knobMode, int sensitivity, int size)
    {
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->menu.knobMode, knobMode);
        EXPECT_EQ (editor->menu.knobSensitivity, sensitivity);
        EXPECT_EQ (editor->menu.guiSize, size);
    }
};

TEST_F (SettingsFileTest, FirstSaveWritesTheFiveLinesExactly)
{
    auto& menu = openEditor().menu;
    EXPECT_FALSE (EditorTest::settingsFile().exists()) << "loading must not create the file";

    menu.handleMenuResult (Menu::ItemId::circular);

    // No byte-order mark, CR LF line ends, nothing after the brace.
    EXPECT_EQ (bytesOf (EditorTest::settingsFile()), settingsText ("circular", "normal", "m"));
}

TEST_F (SettingsFileTest, LoadAppliesWhatTheFileHoldsAndFallsBackPerKey)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> content; // none: no file
        int knobMode, sensitivity, size;
        int dragPixels;
        float scale;
    };

    // Each key falls back on its own: in the "one key wrong" row "fast" gives sensitivity 3 and
    // 215 pixels, while circular and s still arrive as 2 and 7. Matching is exact, so "XL" and the
    // number 10 both give size 8, although 10 is the id of xl. A hex escape takes in every hex
    // digit after it, so the character that follows one has to be something else.
    const Case cases[] {
        { "no file", std::nullopt, 1, 3, 8, 215, 1.0f },
        { "empty file", "", 1, 3, 8, 215, 1.0f },
        { "empty array", "[]", 1, 3, 8, 215, 1.0f },
        { "not JSON", "knob_mode=circular", 1, 3, 8, 215, 1.0f },
        { "opening brace only", "{", 1, 3, 8, 215, 1.0f },
        { "only gui_size xl", "{\"gui_size\": \"xl\"}", 1, 3, 10, 215, 1.5f },
        { "upper-case XL", "{\"gui_size\": \"XL\"}", 1, 3, 8, 215, 1.0f },
        { "number 10", "{\"gui_size\": 10}", 1, 3, 8, 215, 1.0f },
        { "medium", "{\"knob_sensitivity\": \"medium\"}", 1, 4, 8, 290, 1.0f },
        { "all three", settingsText ("circular", "low", "xxl"), 2, 5, 11, 370, 2.0f },
        { "one key wrong", settingsText ("circular", "fast", "s"), 2, 3, 7, 215, 0.9f },
        { "byte-order mark", "\xef\xbb\xbf{\"gui_size\": \"xl\"}", 1, 3, 10, 215, 1.5f },
        { "UTF-8 beyond ASCII", "{\"note\": \"caf\xc3\xa9 \xe2\x82\xac\", \"gui_size\": \"xl\"}", 1, 3, 10, 215, 1.5f },
        { "numbers of many digits", "{\"n\": 99999999999999999999999, \"e\": 1e-0400000000, \"gui_size\": \"xl\"}", 1, 3, 10, 215, 1.5f },
        // Text that is not UTF-8 does not parse, even where the rest would.
        { "Latin-1 text", "{\"note\": \"caf\xe9\", \"gui_size\": \"xl\"}", 1, 3, 8, 215, 1.0f },
        { "over-long form", "{\"note\": \"\xc0\xaf\", \"gui_size\": \"xl\"}", 1, 3, 8, 215, 1.0f },
        { "surrogate", "{\"note\": \"\xed\xa0\x80\", \"gui_size\": \"xl\"}", 1, 3, 8, 215, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorTest::settingsFile().getParentDirectory().deleteRecursively();
        // The desktop keeps its scale between cases, so without this the 2.0 of an xxl row could
        // show up in the next one.
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);

        if (c.content.has_value())
            writeSettings (*c.content);

        auto& ui = openEditor();
        expectPreferences (c.knobMode, c.sensitivity, c.size);
        EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), c.scale);

        const auto style = c.knobMode == 2 ? juce::Slider::Rotary : juce::Slider::RotaryHorizontalVerticalDrag;

        for (auto* slider : ui.sliders)
        {
            EXPECT_EQ (slider->getSliderStyle(), style) << slider->getComponentID();
            EXPECT_EQ (slider->getMouseDragSensitivity(), c.dragPixels) << slider->getComponentID();
        }

        // The load writes nothing.
        if (c.content.has_value())
            EXPECT_EQ (bytesOf (EditorTest::settingsFile()), *c.content);
        else
            EXPECT_FALSE (EditorTest::settingsFile().exists());

        closeEditor();
    }
}

TEST_F (SettingsFileTest, FolderInPlaceOfTheFileGivesDefaults)
{
    ASSERT_TRUE (EditorTest::settingsFile().createDirectory());

    openEditor();
    expectPreferences (Menu::ItemId::linear, Menu::ItemId::normal, Menu::ItemId::sizeM);

    // An empty folder of that name gives way to the file at the next save.
    editor->menu.handleMenuResult (Menu::ItemId::low);
    EXPECT_EQ (bytesOf (EditorTest::settingsFile()), settingsText ("linear", "low", "m"));
}

TEST_F (SettingsFileTest, PartialFileIsCompletedByTheNextSave)
{
    writeSettings ("{\"gui_size\": \"xl\"}");

    openEditor().menu.handleMenuResult (Menu::ItemId::sizeS);

    EXPECT_EQ (bytesOf (EditorTest::settingsFile()), settingsText ("linear", "normal", "s"));
}

TEST_F (SettingsFileTest, UnknownIdsAreKeptAndStoredAsTheFallbackTexts)
{
    auto& ui = openEditor();
    auto& menu = ui.menu;
    // Values other than the defaults come first, so the effect of an unknown id can be seen: the
    // scale drops from 1.5 to 1.0, while the knobs stay circular.
    menu.setKnobMode (Menu::ItemId::circular);
    menu.setGuiSize (Menu::ItemId::sizeXL);

    menu.setKnobMode (7);
    menu.setKnobSensitivity (9);
    menu.setGuiSize (42);
    menu.saveSettings();

    expectPreferences (7, 9, 42);
    EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f);

    for (auto* slider : ui.sliders)
    {
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::Rotary) << "an unknown mode leaves the knobs alone";
        EXPECT_EQ (slider->getMouseDragSensitivity(), 215);
    }

    // The stored mode is linear although the knobs still turn in circles, because 7 has no text of
    // its own; 42 is stored as m in the same way.
    EXPECT_EQ (bytesOf (EditorTest::settingsFile()), settingsText ("linear", "", "m"));
}

TEST_F (SettingsFileTest, PlainFileWhereTheFolderBelongsIsReplacedByTheFolder)
{
    const auto folder = EditorTest::settingsFile().getParentDirectory();
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    // The save has to remove the plain file before it can make the folder.
    openEditor().menu.handleMenuResult (Menu::ItemId::medium);

    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (bytesOf (EditorTest::settingsFile()), settingsText ("linear", "medium", "m"));
}

TEST_F (SettingsFileTest, SaveThatCannotWriteLeavesTheFileAndKeepsThePreference)
{
    // A read-only file, left as the user protected it.
    writeSettings (settingsText ("linear", "low", "m"));
    ASSERT_TRUE (EditorTest::settingsFile().setReadOnly (true));

    auto& ui = openEditor();
    ui.menu.handleMenuResult (Menu::ItemId::circular);

    EXPECT_EQ (bytesOf (EditorTest::settingsFile()), settingsText ("linear", "low", "m"));
    EXPECT_EQ (ui.menu.knobMode, Menu::ItemId::circular);

    for (auto* slider : ui.sliders)
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::Rotary);

    // The protection is lifted so that the file can be deleted below.
    EditorTest::settingsFile().setReadOnly (false);
    closeEditor();

    // A folder of that name with something in it: no stream, no write.
    EditorTest::settingsFile().deleteFile();
    ASSERT_TRUE (EditorTest::settingsFile().createDirectory());
    // The entry inside is what blocks the save, since an empty folder would give way to the file.
    ASSERT_TRUE (EditorTest::settingsFile().getChildFile ("keep").replaceWithText ("x"));

    openEditor().menu.handleMenuResult (Menu::ItemId::sizeL);

    EXPECT_TRUE (EditorTest::settingsFile().isDirectory());
    EXPECT_EQ (editor->menu.guiSize, Menu::ItemId::sizeL);
    EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.1f);
}
TEST_F (SettingsFileTest, FileThatCannotBeDeletedEndsUpHoldingTheNewObjectAlone)
{
    // Longer than what the save writes, so leftovers would show.
    writeSettings (std::string (300, ' ') + settingsText ("circular", "low", "xxl"));
    auto& ui = openEditor();
    // JSON ignores leading white space, so the padded text must still load as circular.
    ASSERT_EQ (ui.menu.knobMode, Menu::ItemId::circular);

    // While this object lives, entries of the folder cannot be removed or replaced, so the save
    // has to write into the existing file.
    const EditorTest::ScopedImmutableFolder held (EditorTest::settingsFile().getParentDirectory());

    if (! held.applied)
        GTEST_SKIP() << "no immutable folders here";

    ui.menu.handleMenuResult (Menu::ItemId::linear);

    // Only the mode changed; low and xxl come from the loaded file, and the exact match shows that
    // the 300 spaces are gone.
    EXPECT_EQ (bytesOf (EditorTest::settingsFile()), settingsText ("linear", "low", "xxl"));
}
} // namespace
