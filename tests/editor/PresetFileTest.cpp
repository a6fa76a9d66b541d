/*
 * Checks the preset text file byte for byte and the save dialog that leads to it. The
 * PresetFileTest cases call writePresetTo on a file in a scratch folder and compare the bytes with
 * defaultBytes or single lines from crlfLines. The PresetDialogTest cases start from the menu id
 * instead, drive JUCE's own file dialog by finding its browser and buttons in the component tree,
 * and then look into the documents folder. Clicks and dialogs take effect through the message
 * loop, so each such step is followed by pumped messages.
 */
#include "EditorTestSupport.h"

#include <vector>

namespace
{
// The expected file without its line ends. The two spaces after "Output" belong to the parameter's
// id and have to stay.
const char* const defaultLines[] {
    "Preset for Veldt-3K",
    "",
    "Tube: 0",
    "Bias: 1",
    "Mix: 1",
    "Bass: 0.5",
    "Mid: 0.5",
    "Treble: 0.5",
    "Input: 0.5",
    "Output  : 0.5",
    "Power: 1 On",
    "Phase: 1 In",
    "MicLine: 1 Line",
};

// Loading the raw data keeps line ends and a byte order mark visible to the comparison. A missing
// file gives an empty string.
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.toString().toStdString();
}

/** The lines of a file whose every line ends with CR LF; fails on a stray byte. */
std::vector<std::string> crlfLines (const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;

    // A lone LF does not end a line here; it stays inside the text and makes the comparison fail.
    // For "a\r\nb\r\n" the lines are "a" and "b", and start ends at 6, the size of the input.
    for (size_t end; (end = bytes.find ("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back (bytes.substr (start, end - start));

    EXPECT_EQ (start, bytes.size()) << "bytes after the last CR LF";
    return lines;
}

std::string defaultBytes()
{
    std::string bytes;

    for (const auto* line : defaultLines)
        bytes += std::string (line) + "\r\n";

    return bytes;
}

// Searches depth first and returns the first match, or null. The root itself is not tested.
template <typename Type>
Type* findChild (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;

        if (auto* found = findChild<Type> (*child))
            return found;
    }

    return nullptr;
}

juce::Button* findButton (juce::Component& root, const juce::String& text)
{
    for (auto* child : root.getChildren())
    {
        // The text has to match exactly. A button with another text is still searched for children
        // below.
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;

        if (auto* found = findButton (*child, text))
            return found;
    }

    return nullptr;
}

// Goes through the desktop's windows instead of asking for the modal component, so a second dialog
// behind the modal one is counted too.
int openChooserDialogs()
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)) != nullptr)
            ++count;

    return count;
}

class PresetFileTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        folder.deleteRecursively();
        folder.createDirectory();
    }

    void TearDown() override
    {
        EditorFixture::TearDown();
        folder.deleteRecursively();
    }

    // Both members are set when the fixture is constructed, before SetUp runs. The preset path is
    // built from folder, so folder has to be declared first.
    const juce::File folder = EditorTest::home().getChildFile ("presets");
    const juce::File preset = folder.getChildFile ("Current.h");
};

TEST_F (PresetFileTest, DefaultsGiveThirteenCrLfLinesWithoutByteOrderMark)
{
    openEditor().menu.writePresetTo (preset);

    const auto bytes = bytesOf (preset);
    EXPECT_EQ (bytes, defaultBytes());
    EXPECT_EQ (crlfLines (bytes).size(), 13u);
}

TEST_F (PresetFileTest, FactoryProgramShowsNormalisedLevelsAndChoiceIndices)
{
    auto& menu = openEditor().menu;

    int program = -1;

    // If no program has this name, program stays at -1 and the assertion below stops the test
    // before the processor is given an invalid index.
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        if (processor.getProgramName (i) == "Dense Vocals")
            program = i;

    ASSERT_GE (program, 0);
    processor.ignoreNextProgramChange = false; // as after the host's first block
    processor.setCurrentProgram (program);
    EditorTest::pumpMessages (30);

    menu.writePresetTo (preset);
    const auto lines = crlfLines (bytesOf (preset));
    ASSERT_EQ (lines.size(), 13u);

    EXPECT_EQ (lines[3], "Bias: 0");
    // Levels are written in their 0 to 1 form with at most six decimals and no padding, as 0.67168
    // beside 0.509063 shows.
    EXPECT_EQ (lines[5], "Bass: 0.67168");
    EXPECT_EQ (lines[6], "Mid: 0.509063");
    EXPECT_EQ (lines[7], "Treble: 0.675234");
    EXPECT_EQ (lines[8], "Input: 0.171016");
    EXPECT_EQ (lines[9], "Output  : 0.839516");
    EXPECT_EQ (lines[12], "MicLine: 0 Mic");
}

TEST_F (PresetFileTest, ChoiceKnobsAsIndicesAndSwitchesWithTheirChoiceNames)
{
    auto& menu = openEditor().menu;

    // Normalised 1.0 selects the last choice, which is index 2 for the three tube types; 0.0
    // selects index 0. Bias is not set and has to keep its default of 1.
    const std::pair<const char*, float> settings[] { { "Tube", 1.0f }, { "Power", 0.0f }, { "Phase", 0.0f } };

    for (const auto& [id, normalised] : settings)
        processor.parameters.getParameter (id)->setValueNotifyingHost (normalised);

    EditorTest::pumpMessages (30);
    menu.writePresetTo (preset);

    const auto lines = crlfLines (bytesOf (preset));
    ASSERT_EQ (lines.size(), 13u);
    EXPECT_EQ (lines[2], "Tube: 2");
    EXPECT_EQ (lines[3], "Bias: 1");
    EXPECT_EQ (lines[10], "Power: 0 Off");
    EXPECT_EQ (lines[11], "Phase: 0 Out");
}

TEST_F (PresetFileTest, ReplacesALongerOldFileAndGivesTheSameBytesTwice)
{
    // The old file is far longer than the thirteen preset lines, so any part of it that survived
    // would show up in the byte comparison.
    ASSERT_TRUE (preset.replaceWithText (juce::String::repeatedString ("old content\n", 200)));
    auto& menu = openEditor().menu;

    menu.writePresetTo (preset);
    EXPECT_EQ (bytesOf (preset), defaultBytes());

    // A second write over the file's own output must not append to it.
    menu.writePresetTo (preset);
    EXPECT_EQ (bytesOf (preset), defaultBytes());
}

TEST_F (PresetFileTest, HeaderThatCannotBeWrittenLeavesTheFileAsItWas)
{
    ASSERT_TRUE (preset.replaceWithText ("someone else's text\n"));
    auto& menu = openEditor().menu;

    // The folder takes no new file, so the header's replacement cannot be made,
    // while the old file would still take appended lines.
    const EditorTest::ScopedImmutableFolder held (folder);

    if (! held.applied)
        GTEST_SKIP() << "no immutable folders here";

    menu.writePresetTo (preset);

    // replaceWithText writes CR LF line ends by default, so the "\n" given above comes back as
    // "\r\n".
    EXPECT_EQ (bytesOf (preset), "someone else's text\r\n");
}

class PresetDialogTest : public PresetFileTest
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test waits for a native
        // dialog.
        if (juce::FileChooser::isPlatformDialogAvailable())
            GTEST_SKIP() << "a platform dialog cannot be driven from a test";

        PresetFileTest::SetUp();
        // Some tests count the entries in this folder, so each one has to start with it empty.
        documents.deleteRecursively();
        documents.createDirectory();
    }

    // Needs an open editor. Returns null when the modal component is not a file dialog, so callers
    // assert the result before using it.
    juce::FileChooserDialogBox* openDialog()
    {
        editor->menu.handleMenuResult (QVL::Menu::ItemId::savePreset);
        EditorTest::pumpMessages (30);
        return dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    }

    const juce::File documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
};

TEST_F (PresetDialogTest, NameTypedWithoutExtensionIsSavedWithIt)
{
    openEditor();
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save Preset...");

    auto* browser = findChild<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);
    EXPECT_TRUE (browser->isSaveMode());
    EXPECT_EQ (browser->getRoot(), documents);

    browser->setFileName ("Vocals");
    auto* save = findButton (*dialog, "Save");
    ASSERT_NE (save, nullptr);
    // triggerClick posts the click as a message, so nothing happens until the loop is pumped.
    save->triggerClick();
    EditorTest::pumpMessages (100);

    EXPECT_EQ (bytesOf (documents.getChildFile ("Vocals.h")), defaultBytes());
    EXPECT_FALSE (documents.getChildFile ("Vocals").exists());
}

TEST_F (PresetDialogTest, ExistingFileNamedByTheAddedExtensionIsReplacedOnlyWhenConfirmed)
{
    const auto existing = documents.getChildFile ("Vocals.h");

    for (const bool confirm : { false, true })
    {
        SCOPED_TRACE (confirm ? "replace" : "cancel");
        // Reset in each round, so the content shows what this round's answer did.
        existing.replaceWithText ("kept\n");

        openEditor();
        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        findChild<juce::FileBrowserComponent> (*dialog)->setFileName ("Vocals");
        findButton (*dialog, "Save")->triggerClick();
        EditorTest::pumpMessages (100);

        // The dialog asked about "Vocals", which does not exist; the question
        // about "Vocals.h" comes now, and nothing is written before the answer.
        auto* question = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (existing.loadFileAsString(), "kept\r\n");

        auto* answer = findButton (*question, confirm ? "Replace" : "Cancel");
        ASSERT_NE (answer, nullptr);
        answer->triggerClick();
        EditorTest::pumpMessages (100);

        if (confirm)
            EXPECT_EQ (bytesOf (existing), defaultBytes());
        else
            EXPECT_EQ (existing.loadFileAsString(), "kept\r\n");

        closeEditor();
    }
}

TEST_F (PresetDialogTest, DismissedDialogWritesNothing)
{
    openEditor();
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);

    // With a name filled in, a cancel that saved after all would leave a file for the count below
    // to find.
    findChild<juce::FileBrowserComponent> (*dialog)->setFileName ("Kept");
    auto* cancel = findButton (*dialog, "Cancel");
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();
    EditorTest::pumpMessages (100);

    EXPECT_EQ (openChooserDialogs(), 0);
    EXPECT_EQ (documents.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (PresetDialogTest, SecondUseReplacesTheOpenDialog)
{
    openEditor();
    ASSERT_NE (openDialog(), nullptr);
    // The first dialog is still open at this point. The second call has to replace it, which
    // leaves one dialog and not two.
    ASSERT_NE (openDialog(), nullptr);
    EXPECT_EQ (openChooserDialogs(), 1);
}

TEST_F (PresetDialogTest, EditorClosedWithTheDialogOpenDropsIt)
{
    openEditor();
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    // The name is set so that a save triggered by the closing would leave a file behind.
    findChild<juce::FileBrowserComponent> (*dialog)->setFileName ("Orphan");

    closeEditor();
    EditorTest::pumpMessages (50);

    EXPECT_EQ (openChooserDialogs(), 0);
    EXPECT_EQ (documents.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
} // namespace
