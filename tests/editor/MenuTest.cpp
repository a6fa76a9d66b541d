/*
 * Checks the editor's menu in three ways: by reading the item tree that buildMenu returns, by
 * passing ids straight to handleMenuResult, and by pressing keys in the menu that show opens. The
 * effects are read back from the menu's members, the sliders, the global scale factor and the
 * settings file. That file also serves as a witness: a preference choice has to write it, while a
 * dismissal, an unknown id, "About..." or a choice made after the editor has gone must leave it
 * absent. Key-driven tests need show first, then the presses, then pumped messages before the
 * result can be seen.
 */
#include "EditorTestSupport.h"
#include "WebLinks.h"

#include <vector>

namespace
{
using QVL::Menu;

// Copies of the item fields that the tests compare, so the entries outlive the menu they were read
// from. Callers pass the temporary from buildMenu straight in.
struct Entry
{
    int id;
    juce::String text;
    bool ticked;
};

/** The items of the sub-menu of that name, in menu order. */
std::vector<Entry> subMenuEntries (const juce::PopupMenu& menu, const juce::String& name)
{
    // An unknown name, or an item without a sub-menu, gives an empty list, so callers assert the
    // size before they index.
    std::vector<Entry> entries;

    // The iterator stands before the first item until next() is called, which is why neither loop
    // has a step expression. By default it stays on one level, so the sub-menu gets an iterator of
    // its own.
    for (juce::PopupMenu::MenuItemIterator top (menu); top.next();)
        if (top.getItem().text == name && top.getItem().subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator item (*top.getItem().subMenu); item.next();)
                entries.push_back ({ item.getItem().itemID, item.getItem().text, item.getItem().isTicked });

    return entries;
}

// Returns a list rather than a single id, so that comparing it with a one-element vector also
// fails when nothing is ticked or when two items are.
std::vector<int> tickedIds (const std::vector<Entry>& entries)
{
    std::vector<int> ids;

    for (const auto& entry : entries)
        if (entry.ticked)
            ids.push_back (entry.id);

    return ids;
}

/** A key press on whatever is modal: the open menu or its open sub-menu. */
void pressKey (int keyCode)
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    // A failed ASSERT returns from this helper before the null pointer is used, but the calling
    // test carries on.
    ASSERT_NE (modal, nullptr) << "no menu open";
    modal->keyPressed (juce::KeyPress (keyCode));
}

// JUCE paints children in index order, so the last child is the one on top. A component without a
// parent counts as not being in front.
bool isFrontChild (const juce::Component& child)
{
    auto* parent = child.getParentComponent();
    return parent != nullptr && parent->getIndexOfChildComponent (&child) == parent->getNumChildComponents() - 1;
}

class MenuTest : public EditorFixture
{
};

TEST_F (MenuTest, TopLevelHoldsSubMenusActionsAndBothSeparators)
{
    const auto menu = openEditor().menu.buildMenu();

    struct Expected
    {
        const char* text;
        int id;
        bool isSeparator;
        bool isSubMenu;
    };

    // Sub-menu headers and separators carry id 0, which a popup menu also reports when nothing was
    // chosen; the entries that can be chosen have ids of their own.
    const Expected expected[] {
        { "Knob Mode", 0, false, true },
        { "Knob Sensitivity", 0, false, true },
        { "GUI Size", 0, false, true },
        { "", 0, true, false },
        { "Check for Updates...", Menu::ItemId::checkForUpdates, false, false },
        { "Open Manual...", Menu::ItemId::openManual, false, false },
        { "About...", Menu::ItemId::about, false, false },
        { "", 0, true, false },
        { "Plugin/DAW Info...", Menu::ItemId::pluginInfo, false, false },
        { "Save Preset...", Menu::ItemId::savePreset, false, false },
    };

    juce::PopupMenu::MenuItemIterator item (menu);

    for (const auto& entry : expected)
    {
        SCOPED_TRACE (entry.text);
        // The item may be read only after next() returned true, so a menu that is too short stops
        // the test here. One that is too long is caught by the check after the loop.
        ASSERT_TRUE (item.next());
        EXPECT_EQ (item.getItem().text, entry.text);
        EXPECT_EQ (item.getItem().itemID, entry.id);
        EXPECT_EQ (item.getItem().isSeparator, entry.isSeparator);
        EXPECT_EQ (item.getItem().subMenu != nullptr, entry.isSubMenu);
        EXPECT_TRUE (item.getItem().isEnabled);
        EXPECT_FALSE (item.getItem().isTicked);
    }

    EXPECT_FALSE (item.next());
}

TEST_F (MenuTest, SubMenusListTheirItemsAndTickTheCurrentPreferences)
{
    auto& menu = openEditor().menu;

    const auto knobMode = subMenuEntries (menu.buildMenu(), "Knob Mode");
    ASSERT_EQ (knobMode.size(), 2u);
    EXPECT_EQ (knobMode[0].text, "Linear");
    EXPECT_EQ (knobMode[1].text, "Circular");
    EXPECT_EQ (knobMode[1].id, Menu::ItemId::circular);

    const auto sensitivity = subMenuEntries (menu.buildMenu(), "Knob Sensitivity");
    ASSERT_EQ (sensitivity.size(), 3u);
    EXPECT_EQ (sensitivity[0].text, "Normal");
    EXPECT_EQ (sensitivity[1].text, "Medium");
    EXPECT_EQ (sensitivity[2].text, "Low");
    EXPECT_EQ (sensitivity[2].id, Menu::ItemId::low);

    const auto size = subMenuEntries (menu.buildMenu(), "GUI Size");
    const char* sizeTexts[] { "XS (80%)", "S (90%)", "M (100%)", "L (110%)", "XL (150%)", "XXL (200%)" };
    ASSERT_EQ (size.size(), 6u);

    for (int i = 0; i < 6; ++i)
    {
        // The size ids have to run without a gap in menu order: for i = 5 the entry "XXL (200%)"
        // must carry sizeXS + 5.
        EXPECT_EQ (size[(size_t) i].id, Menu::ItemId::sizeXS + i);
        EXPECT_EQ (size[(size_t) i].text, sizeTexts[i]);
    }

    // Exactly one tick per sub-menu after the settings load, on the defaults.
    EXPECT_EQ (tickedIds (knobMode), std::vector<int> { Menu::ItemId::linear });
    EXPECT_EQ (tickedIds (sensitivity), std::vector<int> { Menu::ItemId::normal });
    EXPECT_EQ (tickedIds (size), std::vector<int> { Menu::ItemId::sizeM });

    // No menu is shown here. The results are passed in directly, and one non-default value per
    // preference makes the move of each tick visible.
    menu.handleMenuResult (Menu::ItemId::circular);
    menu.handleMenuResult (Menu::ItemId::low);
    menu.handleMenuResult (Menu::ItemId::sizeXXL);

    // The entries read above are copies of the old state, so the menu has to be built again to
    // show the new ticks.
    const auto rebuilt = menu.buildMenu();
    EXPECT_EQ (tickedIds (subMenuEntries (rebuilt, "Knob Mode")), std::vector<int> { Menu::ItemId::circular });
    EXPECT_EQ (tickedIds (subMenuEntries (rebuilt, "Knob Sensitivity")), std::vector<int> { Menu::ItemId::low });
    EXPECT_EQ (tickedIds (subMenuEntries (rebuilt, "GUI Size")), std::vector<int> { Menu::ItemId::sizeXXL });
}

TEST_F (MenuTest, DismissalAndUnknownResultsChangeNothingAndWriteNothing)
{
    auto& ui = openEditor (true);

    ui.menu.show();
    ASSERT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (EditorTest::dismissMenus());
    // The menu's result is delivered through the message loop, so it has to be pumped before the
    // state is checked.
    EditorTest::pumpMessages (30);

    // 0 is what a dismissed popup menu reports; the other values are expected to match no item.
    for (int result : { 0, -1, 17, 1000 })
        ui.menu.handleMenuResult (result);

    EXPECT_EQ (ui.menu.knobMode, Menu::ItemId::linear);
    EXPECT_EQ (ui.menu.knobSensitivity, Menu::ItemId::normal);
    EXPECT_EQ (ui.menu.guiSize, Menu::ItemId::sizeM);
    EXPECT_FALSE (EditorTest::settingsFile().exists());
    EXPECT_FALSE (isFrontChild (ui.about));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (MenuTest, PreferenceChoicesApplyAndRewriteTheFile)
{
    auto& ui = openEditor();
    auto& menu = ui.menu;
    // Without sliders the loops further down would pass without having checked anything.
    ASSERT_FALSE (ui.sliders.isEmpty());

    // The member pointer leads into the open editor's menu, so the table is valid only while that
    // editor lives.
    struct Choice
    {
        int id;
        const char* key;
        const char* text;
        int* member;
    };

    // Each preference starts at its default and returns to it in its last row, so every row
    // changes the member it points to. For the knob mode that is linear to circular and back.
    const Choice choices[] {
        { Menu::ItemId::circular, "knob_mode", "circular", &menu.knobMode },
        { Menu::ItemId::linear, "knob_mode", "linear", &menu.knobMode },
        { Menu::ItemId::medium, "knob_sensitivity", "medium", &menu.knobSensitivity },
        { Menu::ItemId::low, "knob_sensitivity", "low", &menu.knobSensitivity },
        { Menu::ItemId::normal, "knob_sensitivity", "normal", &menu.knobSensitivity },
        { Menu::ItemId::sizeXS, "gui_size", "xs", &menu.guiSize },
        { Menu::ItemId::sizeS, "gui_size", "s", &menu.guiSize },
        { Menu::ItemId::sizeL, "gui_size", "l", &menu.guiSize },
        { Menu::ItemId::sizeXL, "gui_size", "xl", &menu.guiSize },
        { Menu::ItemId::sizeXXL, "gui_size", "xxl", &menu.guiSize },
        { Menu::ItemId::sizeM, "gui_size", "m", &menu.guiSize },
    };

    for (const auto& choice : choices)
    {
        SCOPED_TRACE (choice.text);
        // Stale content shows whether the choice rewrote the file.
        EditorTest::settingsFile().getParentDirectory().createDirectory();
        EditorTest::settingsFile().replaceWithText ("stale");

        menu.handleMenuResult (choice.id);

        EXPECT_EQ (*choice.member, choice.id);
        // The text "stale" does not parse as JSON and would give an empty property, so a choice
        // that left the file alone fails the comparison.
        const auto stored = juce::JSON::parse (EditorTest::settingsFile());
        EXPECT_EQ (stored.getProperty (choice.key, {}).toString(), choice.text);
    }

    // The effects, one per preference.
    const std::pair<int, juce::Slider::SliderStyle> styles[] { { Menu::ItemId::circular, juce::Slider::Rotary },
                                                               { Menu::ItemId::linear, juce::Slider::RotaryHorizontalVerticalDrag } };

    for (const auto& [id, style] : styles)
    {
        menu.handleMenuResult (id);

        for (auto* slider : ui.sliders)
            EXPECT_EQ (slider->getSliderStyle(), style) << slider->getComponentID();
    }

    // The distance is the number of pixels for a knob's full range, so a larger number means a
    // less sensitive knob: 370 for low against 215 for normal.
    const std::pair<int, int> pixels[] { { Menu::ItemId::medium, 290 }, { Menu::ItemId::low, 370 }, { Menu::ItemId::normal, 215 } };

    for (const auto& [id, distance] : pixels)
    {
        menu.handleMenuResult (id);

        for (auto* slider : ui.sliders)
            EXPECT_EQ (slider->getMouseDragSensitivity(), distance) << slider->getComponentID();
    }

    // The scale factor belongs to the whole process. Ending on sizeM brings it back to 1.0 for
    // whatever runs next.
    const std::pair<int, float> factors[] { { Menu::ItemId::sizeXS, 0.8f }, { Menu::ItemId::sizeS, 0.9f }, { Menu::ItemId::sizeL, 1.1f }, { Menu::ItemId::sizeXL, 1.5f }, { Menu::ItemId::sizeXXL, 2.0f }, { Menu::ItemId::sizeM, 1.0f } };

    for (const auto& [id, factor] : factors)
    {
        menu.handleMenuResult (id);
        EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), factor) << id;
    }
}

TEST_F (MenuTest, ChoosingTheTickedItemAgainReappliesIt)
{
    auto& ui = openEditor();

    // 999 matches none of the three sensitivities, so finding 215 afterwards shows that the choice
    // was applied again and not skipped as unchanged.
    for (auto* slider : ui.sliders)
        slider->setMouseDragSensitivity (999);

    ui.menu.handleMenuResult (Menu::ItemId::normal);

    for (auto* slider : ui.sliders)
        EXPECT_EQ (slider->getMouseDragSensitivity(), 215);

    // The file is written too, although the preference kept its value.
    EXPECT_TRUE (EditorTest::settingsFile().existsAsFile());
}

TEST_F (MenuTest, AboutChosenInTheShownMenuComesToTheFront)
{
    auto& ui = openEditor (true);
    // If the about component were in front already, the check at the end would prove nothing.
    ASSERT_FALSE (isFrontChild (ui.about));

    ui.menu.show();

    // Down to the seventh entry, "About...": the three sub-menus, then past the separator.
    for (int i = 0; i < 6; ++i)
        pressKey (juce::KeyPress::downKey);

    // The first press highlights "Knob Mode", the fourth skips the separator and lands on "Check
    // for Updates...", and the sixth reaches "About...".
    pressKey (juce::KeyPress::returnKey);
    EditorTest::pumpMessages (50);

    EXPECT_TRUE (isFrontChild (ui.about));
    EXPECT_FALSE (EditorTest::settingsFile().exists());
}

TEST_F (MenuTest, SubMenuChoiceInTheShownMenuIsApplied)
{
    auto& ui = openEditor (true);

    ui.menu.show();
    pressKey (juce::KeyPress::downKey); // "Knob Mode"
    pressKey (juce::KeyPress::rightKey); // its sub-menu, on "Linear"
    // "Linear" is the default, so choosing it would leave the member as it was; one step further
    // makes the choice visible.
    pressKey (juce::KeyPress::downKey); // "Circular"
    pressKey (juce::KeyPress::returnKey);
    EditorTest::pumpMessages (50);

    EXPECT_EQ (ui.menu.knobMode, Menu::ItemId::circular);
    EXPECT_TRUE (EditorTest::settingsFile().existsAsFile());
}

TEST_F (MenuTest, ResultArrivingAfterTheEditorIsGoneTouchesNothing)
{
    // A choice made in a menu that outlived its ui.
    openEditor (true).menu.show();
    // From here on the open menu has no editor left to report to, and its result has to be dropped
    // without touching the old one.
    closeEditor();
    ASSERT_NE (juce::Component::getCurrentlyModalComponent(), nullptr) << "the menu closed with the editor";

    pressKey (juce::KeyPress::downKey);
    pressKey (juce::KeyPress::rightKey);
    pressKey (juce::KeyPress::returnKey); // "Linear"
    EditorTest::pumpMessages (50);
    // With a living editor a sub-menu choice creates the file, as the test before this one shows,
    // so its absence means that the choice was dropped.
    EXPECT_FALSE (EditorTest::settingsFile().exists());

    // A dismissal's 0 arriving after the editor is gone.
    openEditor (true).menu.show();
    closeEditor();
    EditorTest::dismissMenus();
    EditorTest::pumpMessages (50);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (MenuTest, ManualIsLookedUpLocallyThenDownloaded)
{
    // The path is checked from the file name upwards, one folder at a time: the applications
    // folder, then Quorvel, Manuals and Veldt-3K.pdf.
    const auto manual = Menu::localManualFile();
    EXPECT_EQ (manual.getFileName(), "Veldt-3K.pdf");
    EXPECT_EQ (manual.getParentDirectory().getFileName(), "Manuals");
    EXPECT_EQ (manual.getParentDirectory().getParentDirectory().getFileName(), "Quorvel");
    EXPECT_EQ (manual.getParentDirectory().getParentDirectory().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory));

    // Parsing the address checks scheme and host separately, so a failure there is easier to place
    // than one in the full text below.
    const juce::URL address (Menu::manualDownloadAddress());
    EXPECT_EQ (address.getScheme(), "https");
    EXPECT_EQ (address.getDomain(), QVL::makerWebHost);
    EXPECT_EQ (Menu::manualDownloadAddress(),
               juce::String ("https://") + QVL::makerWebHost
                   + "/files/content/products/Larkspur_QZ-9/Quorvel_Veldt-3K_Manual.pdf");
}
} // namespace
