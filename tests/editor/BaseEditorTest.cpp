/*
 * Tests the base editor through a real product editor: its fixed size, child layout and stacking,
 * mouse and menu handling, the link from a control to its parameter, and the timer that feeds
 * meters and lamps. Each test builds its editor with the fixture's openEditor and passes true
 * where it sends mouse input or counts paints, since both need a window on the desktop. The lamp
 * and meter tests put a fake DSP in the processor before the editor is built, stop the editor's
 * own timer and then call timerCallback by hand, so that every read and repaint belongs to a known
 * call.
 */
#include "EditorTestSupport.h"

#include <cmath>
#include <limits>
#include <map>

namespace
{
/** A DSP whose meter values the test sets, counting the reads per key. */
class FakeMeterDsp : public QVL::BaseDsp
{
public:
    void prepare (double, int32_t, int32_t, int32_t) override {}
    void setParameter (int32_t, float) override {}
    void process (int32_t, float* const*, float* const*) override {}
    void process (int32_t, double* const*, double* const*) override {}
    void processBypassed (int32_t, float* const*, float* const*) override {}
    void processBypassed (int32_t, double* const*, double* const*) override {}

    double getMeterValue (int32_t index) override
    {
        // Indexing a map creates the missing entry, so a meter that the test never set reads as
        // 0.0, and a single read is enough to make the reads map non-empty.
        ++reads[index];
        return values[index];
    }

    std::map<int32_t, double> values;
    std::map<int32_t, int> reads;
};

/** Puts a fake DSP in the processor for one scope; the processor deletes its own. */
class ScopedDsp
{
public:
    // The initialisers save the processor's own pointer before the body overwrites it. The fake
    // must outlive this object, so the tests declare it first.
    ScopedDsp (QVL::BaseProcessor& p, QVL::BaseDsp& fake) : processor (p), original (p.dsp) { processor.dsp = &fake; }
    // Runs when the test body ends, before the fixture's TearDown closes the editor and before the
    // processor is destroyed. Without it the processor would be left with a pointer to a fake that
    // no longer exists.
    ~ScopedDsp() { processor.dsp = original; }

private:
    QVL::BaseProcessor& processor;
    QVL::BaseDsp* original;
};

/** A lamp that counts how often it is painted. */
class CountingLamp : public QVL::Lamp
{
public:
    void paint (juce::Graphics& g) override
    {
        ++paints;
        QVL::Lamp::paint (g);
    }

    int paints = 0;
};

// JUCE orders children from back to front, so 0 is the lowest component and the last index the
// topmost. A component without a parent gives -1.
int indexInParent (const juce::Component& child)
{
    auto* parent = child.getParentComponent();
    return parent != nullptr ? parent->getIndexOfChildComponent (&child) : -1;
}
} // namespace

//==============================================================================
using BaseEditorTest = EditorFixture;

TEST_F (BaseEditorTest, KeepsItsSizeWhateverTheHostAsks)
{
    auto& ed = openEditor();
    EXPECT_EQ (ed.getBounds(), juce::Rectangle<int> (0, 0, 1280, 379));
    EXPECT_TRUE (ed.isOpaque());

    ed.setSize (800, 600);
    EXPECT_EQ (ed.getBounds(), juce::Rectangle<int> (0, 0, 1280, 379));

    // This request also tries to move the editor, so it covers the position as well as the size.
    ed.setBounds (20, 30, 1300, 400);
    EXPECT_EQ (ed.getBounds(), juce::Rectangle<int> (0, 0, 1280, 379));
    // The artwork takes the top 350 rows and leaves 379 - 350 = 29 rows for the footer.
    EXPECT_EQ (ed.background.getBounds(), juce::Rectangle<int> (0, 0, 1280, 350));
}

TEST_F (BaseEditorTest, LaysOutArtworkFooterAndAboutPanel)
{
    auto& ed = openEditor();

    // The about panel has exactly the artwork's bounds: it hides the artwork when in front and is
    // hidden by it when behind, without a change of visibility.
    const std::pair<const juce::Component*, juce::Rectangle<int>> layout[] = {
        { &ed.background, { 0, 0, 1280, 350 } },
        { &ed.bannerButton, { 2, 352, 171, 27 } },
        { &ed.presetManager, { 780, 351, 120, 20 } },
        { &ed.settingsButton, { 1234, 351, 23, 27 } },
        { &ed.about, { 0, 0, 1280, 350 } },
        { &ed.aboutHotSpot, { 957, 250, 200, 60 } }, // moved by the product
    };

    for (const auto& [component, bounds] : layout)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    EXPECT_EQ (ed.about.versionLabel.getPosition(), juce::Point<int> (1140, 15));
    EXPECT_GT (ed.about.versionLabel.getWidth(), 0);

    // Both footer buttons show two-frame strips of the shared set.
    EXPECT_EQ (ed.bannerButton.numFrames, 2);
    // Each frame is 342 x 54 and is shown at half that size, 171 x 27. The settings strip works
    // the same way: 46 x 54 frames for a 23 x 27 button.
    EXPECT_EQ (ed.bannerButton.image.getBounds(), juce::Rectangle<int> (0, 0, 342, 108));
    EXPECT_EQ (ed.settingsButton.numFrames, 2);
    EXPECT_EQ (ed.settingsButton.image.getBounds(), juce::Rectangle<int> (0, 0, 46, 108));
}

TEST_F (BaseEditorTest, StacksAboutUnderTheArtworkAndControlsAboveIt)
{
    auto& ed = openEditor (true);
    const auto& children = ed.getChildren();

    const juce::Component* base[] = { &ed.about, &ed.background, &ed.bannerButton,
                                      &ed.settingsButton, &ed.aboutHotSpot };
    // Five base components, three buttons, eight sliders and one meter. This is an ASSERT because
    // the loops below index into the list by these counts.
    ASSERT_EQ (children.size(), 5 + 3 + 8 + 1);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (children[i], base[i]) << "child " << i;

    for (int i = 0; i < ed.buttons.size(); ++i)
        EXPECT_EQ (children[5 + i], ed.buttons[i]);

    // The buttons take indices 5 to 7, so the sliders run from 8 to 15 and the meter comes last at
    // 16.
    for (int i = 0; i < ed.sliders.size(); ++i)
        EXPECT_EQ (children[8 + i], ed.sliders[i]);

    EXPECT_EQ (children.getLast(), ed.meters[0]);

    // The preset selector is laid out but never on screen.
    EXPECT_EQ (ed.presetManager.getParentComponent(), nullptr);
    EXPECT_FALSE (ed.presetManager.isShowing());
}

//==============================================================================
TEST_F (BaseEditorTest, RightButtonReleaseOnArtworkOrFooterOpensTheMenu)
{
    auto& ed = openEditor (true);

    struct Case
    {
        const char* where;
        juce::Point<int> position;
        juce::ModifierKeys button;
        bool opensMenu;
    };

    const auto right = juce::ModifierKeys::rightButtonModifier;
    const auto left = juce::ModifierKeys::leftButtonModifier;

    const Case cases[] = {
        { "artwork, right", { 60, 300 }, right, true },
        { "bare footer, right", { 400, 365 }, right, true },
        { "artwork, left", { 60, 300 }, left, false },
        { "bare footer, left", { 400, 365 }, left, false },
        { "Bass knob, right", { 490, 93 }, right, false },
        { "Power switch, right", { 187, 95 }, right, false },
        { "pilot lamp, right", { 235, 95 }, right, true }, // on the artwork, not a control
        { "VU meter, right", { 1050, 140 }, right, false },
        { "gear, left", { 1245, 365 }, left, true },
    };

    for (const auto& c : cases)
    {
        EditorTest::click (ed, c.position, c.button);
        // The loop has to run for a menu to come up after the click. dismissMenus then both
        // reports the menu and closes it, so that the next case starts with none open.
        EditorTest::pumpMessages (20);
        EXPECT_EQ (EditorTest::dismissMenus(), c.opensMenu) << c.where;
    }
}

TEST_F (BaseEditorTest, HotSpotBringsTheAboutPanelForwardAndAClickSendsItBack)
{
    auto& ed = openEditor (true);
    ASSERT_EQ (indexInParent (ed.about), 0);

    // The base editor's own hot-spot area no longer shows the panel.
    EditorTest::click (ed, { 150, 140 });
    EXPECT_EQ (indexInParent (ed.about), 0);

    EditorTest::click (ed, { 1000, 270 });
    // Last in the child list means in front of everything else, the knobs and the meter included.
    EXPECT_EQ (ed.getChildren().getLast(), &ed.about);
    // getComponentAt returns the deepest component at the point, which may be a child of the
    // panel, so both answers count as covered. The point is the one where the menu test hits the
    // Bass knob.
    const auto* overKnob = ed.getComponentAt (490, 93);
    EXPECT_TRUE (overKnob == &ed.about || ed.about.isParentOf (overKnob)) << "covers the knobs";
    EXPECT_EQ (ed.getComponentAt (1245, 365), &ed.settingsButton) << "leaves the footer";

    // The middle of the 1280 x 350 panel. Afterwards the panel must be at index 0 again, below the
    // background at index 1, and the click must not have opened a menu.
    EditorTest::click (ed, { 640, 175 });
    EXPECT_EQ (indexInParent (ed.about), 0);
    EXPECT_FALSE (EditorTest::dismissMenus());
}

//==============================================================================
TEST_F (BaseEditorTest, ReportsTheParameterAControlStandsFor)
{
    auto& ed = openEditor();

    auto* bass = ed.findChildWithID ("Bass");
    ASSERT_NE (bass, nullptr);
    EXPECT_EQ (ed.getControlParameterIndex (*bass), processor.parameters.getParameter ("Bass")->getParameterIndex());
    // Pins the number itself: the comparison above would still hold if the parameters were
    // registered in another order.
    EXPECT_EQ (ed.getControlParameterIndex (*bass), 6);

    // The casts give the braced list one element type, which the range-for needs in order to
    // deduce it.
    for (juce::Component* unnamed : { (juce::Component*) &ed.bannerButton, (juce::Component*) &ed.settingsButton,
                                      (juce::Component*) &ed.aboutHotSpot, (juce::Component*) &ed.background })
        EXPECT_EQ (ed.getControlParameterIndex (*unnamed), -1) << unnamed->getName();
}

TEST_F (BaseEditorTest, SliderUnderAnIndexWithoutParameterMovesAlone)
{
    auto& ed = openEditor();

    // Index 20 was never registered (empty ID); index 21 names no parameter of the state.
    processor.parameterIds[21] = "Nowhere";

    for (const int index : { 20, 21 })
    {
        // The state is saved before the slider is attached, so the comparison at the end covers
        // the attaching as well as the later change of value.
        juce::MemoryBlock before;
        processor.getStateInformation (before);

        auto* slider = new juce::Slider();
        ed.attachSlider (slider, index);

        EXPECT_EQ (ed.sliders.getLast(), slider);
        // The two lists must grow together even when there is no parameter to attach to, so that
        // one index fits both.
        EXPECT_EQ (ed.sliderAttachments.size(), ed.sliders.size());
        EXPECT_EQ (ed.getChildren().getLast(), slider);
        EXPECT_TRUE (slider->isVisible());
        EXPECT_EQ (slider->getComponentID(), processor.parameterIds[index]);
        EXPECT_EQ (ed.getControlParameterIndex (*slider), -1);

        // A plain JUCE slider ranges from 0 to 10, so 7.0 is kept as it is and does not get
        // clamped.
        slider->setValue (7.0);
        EXPECT_EQ (slider->getValue(), 7.0);

        juce::MemoryBlock after;
        processor.getStateInformation (after);
        EXPECT_EQ (before, after) << "index " << index;
    }

    processor.parameterIds[21] = {};
}

//==============================================================================
TEST_F (BaseEditorTest, LampLightsFromExactlyOneAndNeverForNaN)
{
    FakeMeterDsp fake;
    ScopedDsp scopedDsp (processor, fake);
    auto& ed = openEditor();
    // From here on the meters are read by the explicit timerCallback calls alone, which makes the
    // exact read counts below possible.
    ed.stopTimer();

    auto* lamp = new CountingLamp();
    lamp->setBounds (20, 20, 10, 10);
    ed.addAndMakeVisible (lamp);
    // The number the lamp is stored under is also the meter index the timer reads for it, here 3.
    // The editor's own meter reads index 0.
    ed.lamps.set (3, lamp);

    struct Case
    {
        double meterValue;
        bool lit;
    };

    // The expected states alternate, so from the second case on the lamp has to change each time.
    // NaN follows a lit lamp, which shows that it puts the lamp out and does not merely leave it
    // as it was.
    const Case cases[] = {
        { 0.999, false },
        { 1.0, true },
        { std::numeric_limits<double>::quiet_NaN(), false },
        { 1.5, true },
        { 0.0, false },
        { std::numeric_limits<double>::infinity(), true },
    };

    for (const auto& c : cases)
    {
        fake.values[3] = c.meterValue;
        // Cleared for each case, so the counts below are those of one timer tick.
        fake.reads.clear();
        ed.timerCallback();

        EXPECT_EQ (lamp->lit, c.lit) << c.meterValue;
        EXPECT_EQ (fake.reads[0], 1) << "one read for the meter";
        EXPECT_EQ (fake.reads[3], 1) << "one read for the lamp";
    }
}

TEST_F (BaseEditorTest, LampRepaintsOnlyWhenItFlips)
{
    FakeMeterDsp fake;
    ScopedDsp scopedDsp (processor, fake);
    auto& ed = openEditor (true);
    ed.stopTimer();

    auto* lamp = new CountingLamp();
    lamp->setBounds (20, 20, 10, 10);
    ed.addAndMakeVisible (lamp);
    ed.lamps.set (1, lamp);
    // Lets the paints caused by opening the window and adding the lamp happen before any are
    // counted.
    EditorTest::pumpMessages (50);

    // Repaints are asynchronous, so the message loop must run before the count means anything. The
    // result is the running total, and each check compares it with an earlier total.
    const auto tick = [&] (double value)
    {
        fake.values[1] = value;
        ed.timerCallback();
        EditorTest::pumpMessages (30);
        return lamp->paints;
    };

    const auto settled = tick (0.5);
    EXPECT_EQ (tick (0.7), settled) << "still dark";
    const auto lit = tick (1.0);
    // Crossing from 0.7 to 1.0 flips the lamp and must paint it; going on to 1.2 must not.
    EXPECT_GT (lit, settled);
    EXPECT_EQ (tick (1.2), lit) << "still lit";
    EXPECT_GT (tick (0.2), lit);
}

TEST_F (BaseEditorTest, TimerReadsNothingWithoutMetersOrLamps)
{
    FakeMeterDsp fake;
    ScopedDsp scopedDsp (processor, fake);
    auto& ed = openEditor();
    ed.stopTimer();

    // Deleting a component also takes it out of its parent. The array must be emptied before the
    // next tick, or timerCallback would follow a dangling pointer.
    delete ed.meters[0];
    ed.meters.clear();
    ed.timerCallback();

    EXPECT_TRUE (fake.reads.empty());
}
