/*
 * The About panel is tested for its version label, its layout and the click that sends it behind
 * its siblings; the preset selector is tested for how its items map to the processor's programs.
 * Clicks go through a real desktop window, because stacking order decides which component receives
 * them. Preset choices are sent synchronously, so the processor's current program can be read
 * straight afterwards.
 */
#include "EditorTestSupport.h"

#include "About.h"
#include "PresetManager.h"
#include "SharedResources.h"

namespace
{
/** A window with an opaque cover under the About panel, as the editor's
    artwork lies over it, so that real clicks reach the panel's children. */
class AboutWindow : public juce::Component
{
public:
    AboutWindow()
    {
        setSize (1280, 350);
        cover.setBounds (getLocalBounds());
        about.setBounds (getLocalBounds());
        addAndMakeVisible (cover);
        addAndMakeVisible (about);
        // Children are stacked in the order they are added, so the panel would start in front;
        // this puts it at index 0, underneath the cover.
        about.toBack();
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
        EditorTest::pumpMessages (30);
    }

    ~AboutWindow() override
    {
        // The window leaves the desktop while its children still exist, and the pumped messages
        // let the pending window events finish first.
        removeFromDesktop();
        EditorTest::pumpMessages (10);
    }

    bool aboutIsAtTheBack() const { return getIndexOfChildComponent (&about) == 0; }

    juce::Component cover;
    QVL::About about;
};

juce::Typeface::Ptr embeddedTypeface()
{
    // Loading the same embedded font data gives the tests a typeface whose name and text widths
    // can be compared with the label's.
    return juce::Typeface::createSystemTypefaceFor (SharedResources::source_sans_pro_otf,
                                                    (size_t) SharedResources::source_sans_pro_otfSize);
}
} // namespace

TEST (AboutTest, VersionLabelShowsTheVersionLineWithRoomToSpare)
{
    QVL::About about;
    const juce::String expected ("VERSION 3.0.0 BUILD 332");

    EXPECT_EQ (about.getName(), "About");
    EXPECT_TRUE (about.isOpaque());
    EXPECT_EQ (about.versionText, expected);
    EXPECT_EQ (about.versionLabel.getText(), expected);
    EXPECT_EQ (about.getIndexOfChildComponent (&about.image), 0);
    EXPECT_EQ (about.getIndexOfChildComponent (&about.versionLabel), 1);

    const auto font = about.versionLabel.getFont();
    EXPECT_EQ (font.getHeight(), 14.0f);
    EXPECT_EQ (font.getTypefaceName(), embeddedTypeface()->getName());
    EXPECT_EQ (about.versionLabel.getHeight(), 14);
    EXPECT_GT ((float) about.versionLabel.getWidth(), font.getStringWidthFloat (expected));
    // The text's width at height 16, taken up to the next whole pixel.
    const auto widthAt16 = juce::Font (embeddedTypeface()).withHeight (16.0f).getStringWidthFloat (expected);
    // The label is sized for height 16 although its font has height 14, which provides the spare
    // room; the two bounds together demand rounding up to a whole pixel.
    EXPECT_GE ((float) about.versionLabel.getWidth(), widthAt16);
    EXPECT_LT ((float) about.versionLabel.getWidth(), widthAt16 + 1.0f);
}

TEST (AboutTest, LayoutFillsThePictureAndInsetsTheLabel)
{
    QVL::About about;
    const auto labelWidth = about.versionLabel.getWidth();
    const auto labelHeight = about.versionLabel.getHeight();
    about.setBounds (0, 0, 1280, 350);

    EXPECT_EQ (about.image.getBounds(), juce::Rectangle<int> (0, 0, 1280, 350));
    // The label keeps its size and sits 115 pixels from the top and right edges: a width of 165
    // would put its left edge at 1280 - 165 - 115 = 1000.
    EXPECT_EQ (about.versionLabel.getBounds(),
               juce::Rectangle<int> (1280 - labelWidth - 115, 115, labelWidth, labelHeight));
    EXPECT_FALSE (about.image.getImage().isNull());
}

TEST (AboutTest, ClickOnThePictureSendsThePanelBackButNotOnTheLabel)
{
    AboutWindow window;

    for (const auto button : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier })
    {
        // Each successful click leaves the panel at the back, so it must be raised again before
        // the next button is tried.
        window.about.toFront (true);
        ASSERT_FALSE (window.aboutIsAtTheBack());
        EditorTest::click (window, { 400, 200 }, button);
        EXPECT_TRUE (window.aboutIsAtTheBack()) << "button " << button;
    }

    window.about.toFront (true);
    // The panel fills the window from its origin, so the label's bounds within the panel serve as
    // window coordinates too.
    EditorTest::click (window, window.about.versionLabel.getBounds().getCentre());
    EXPECT_FALSE (window.aboutIsAtTheBack());
}

//==============================================================================
class PresetManagerTest : public ::testing::Test
{
protected:
    // The framework builds a new fixture for every test, so edits to the program list do not carry
    // over.
    QVL::Veldt3KProcessor processor;
};

TEST_F (PresetManagerTest, ListsTheFactoryProgramsByIdAndAppliesTheChosenOne)
{
    ASSERT_EQ (processor.getNumPrograms(), 13);
    QVL::PresetManager presets (processor);
    auto& box = presets.presetBox;

    ASSERT_EQ (box.getNumItems(), 13);

    for (int i = 0; i < 13; ++i)
    {
        EXPECT_EQ (box.getItemText (i), processor.programs[i].name);
        // Item IDs are the program index plus one, since a ComboBox reserves ID 0 for having no
        // selection.
        EXPECT_EQ (box.getItemId (i), i + 1);
    }

    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getTextWhenNothingSelected(), "No preset Selected");
    EXPECT_EQ (presets.getIndexOfChildComponent (&box), 0);

    presets.setBounds (780, 351, 120, 20);
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (0, 0, 120, 20));

    processor.ignoreNextProgramChange = false; // as after the host's first block

    for (const int position : { 5, 0, 12 })
    {
        box.setSelectedItemIndex (position, juce::sendNotificationSync);
        EXPECT_EQ (processor.getCurrentProgram(), position);
    }
}

TEST_F (PresetManagerTest, ProgramWithoutANameGivesNoItemAndShiftsNoOtherProgram)
{
    // The name is cleared before the selector is constructed, because the items are created from
    // the names at that point.
    processor.programs[3].name = {};
    QVL::PresetManager presets (processor);
    auto& box = presets.presetBox;

    ASSERT_EQ (box.getNumItems(), 12);
    EXPECT_EQ (box.getItemText (3), processor.programs[4].name);
    // With program 3 left out, position 3 holds ID 5, and 5 - 1 = 4 is the program to apply. Using
    // the position itself would select the unnamed program 3.
    EXPECT_EQ (box.getItemId (3), 5);

    // The item at position 3 names program 4, and program 4 is what it applies.
    processor.ignoreNextProgramChange = false;
    box.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (processor.getCurrentProgram(), 4);

    // Ahead of the gap, position and program index still agree.
    box.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (processor.getCurrentProgram(), 1);
}

TEST_F (PresetManagerTest, ClearingTheSelectionAppliesNothing)
{
    QVL::PresetManager presets (processor);
    processor.ignoreNextProgramChange = false;
    presets.presetBox.setSelectedItemIndex (7, juce::sendNotificationSync);
    // ID 0 would translate to program -1, so the handler has to ignore it and leave program 7 in
    // force.
    presets.presetBox.setSelectedId (0, juce::sendNotificationSync);

    EXPECT_EQ (processor.getCurrentProgram(), 7);
    // The placeholder is only drawn by the box; getText stays empty without a selection.
    EXPECT_EQ (presets.presetBox.getText(), "");
}
