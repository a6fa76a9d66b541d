/*
 * Tests the image-based controls, Knob, Toggle, ImageMeter and ImageButton, by rendering them and
 * comparing the result with a strip frame drawn by the same code. Most drawing checks come in
 * pairs: the render must equal the expected frame and that frame must differ from another one, so
 * identical frames cannot make a test pass. Tests that need real mouse input or repaints put the
 * control in a DesktopParent window, while the others render it without any window.
 */
#include "EditorTestSupport.h"

#include "controls/ImageButton.h"
#include "controls/ImageMeter.h"
#include "controls/Knob.h"
#include "controls/Toggle.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

// Every check of what a control draws compares it with the expected frame of
// the same strip drawn the same way, so the tests hold for any artwork with
// the catalogue's sizes and frame counts.
using EditorTest::productStrip;
using EditorTest::samePixels;
using EditorTest::sharedStrip;

namespace
{
/** Frame `frame` drawn into the component's size. */
juce::Image frameOf (const juce::Image& strip, int numFrames, int frame, const juce::Component& component)
{
    // Uses the component's own size, so the expected image has the same bounds as its render and
    // samePixels can compare them.
    return EditorTest::frameOf (strip, numFrames, frame, component.getWidth(), component.getHeight());
}

// Looks at alpha alone: a single pixel that is not fully transparent is enough to say no, whatever
// its colour. An image without pixels counts as blank.
bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

/** A frame next to `frame`: proves that a check could tell the two apart. */
int neighbourOf (int frame, int numFrames)
{
    // Frame 28 of 101 gives 29, and the last frame, 100, gives 99. There must be at least two
    // frames, or the result would be -1.
    return frame + 1 < numFrames ? frame + 1 : frame - 1;
}

/** A small window holding one control, so that real mouse input reaches it. */
class DesktopParent : public juce::Component
{
public:
    // The child is borrowed and keeps the bounds it already has, so its position inside the window
    // is the one it was constructed with. Tests declare the control before the window, so the
    // window goes first.
    DesktopParent (juce::Component& child, int width, int height)
    {
        setSize (width, height);
        addAndMakeVisible (child);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
        // Gives the window time to appear and to paint for the first time before a test sends
        // input or counts paints.
        EditorTest::pumpMessages (30);
    }

    ~DesktopParent() override
    {
        // Detaches the borrowed child while both components are still whole; the control lives on
        // after the window.
        removeAllChildren();
        removeFromDesktop();
        EditorTest::pumpMessages (10);
    }
};
} // namespace

//==============================================================================
struct KnobFrameCase
{
    const char* resource;
    int numFrames;
    double minimum;
    double maximum;
    double value;
    int expectedFrame;
};

// The value's share of the range is multiplied by the number of frames minus one and cut off, not
// rounded. At 0.999 of 101 frames that is 99.9, so frame 99, and the last frame appears only at
// the maximum. With 3 frames over 0 to 2, the value 1.0 gives 0.5 * 2 = 1.
TEST (KnobTest, ShowsTheTruncatedFrameOfItsValue)
{
    const KnobFrameCase cases[] = {
        { "KnobMix_png", 101, 0.0, 1.0, 0.0, 0 },
        { "KnobMix_png", 101, 0.0, 1.0, 0.29, 28 }, // 28.999999999999996
        { "KnobMix_png", 101, 0.0, 1.0, 0.5, 50 },
        { "KnobMix_png", 101, 0.0, 1.0, 0.999, 99 },
        { "KnobMix_png", 101, 0.0, 1.0, 1.0, 100 },
        { "KnobInput_png", 101, 0.0, 1.0, 0.5, 50 },
        { "KnobTubeType_png", 3, 0.0, 2.0, 0.0, 0 },
        { "KnobTubeType_png", 3, 0.0, 2.0, 1.0, 1 },
        { "KnobTubeType_png", 3, 0.0, 2.0, 2.0, 2 },
        { "KnobBias_png", 2, 0.0, 1.0, 0.0, 0 },
        { "KnobBias_png", 2, 0.0, 1.0, 1.0, 1 },
    };

    for (const auto& c : cases)
    {
        // Names the case in every failure message inside the loop, as all cases share the same two
        // checks.
        SCOPED_TRACE (juce::String (c.resource) + " at " + juce::String (c.value));
        QVL::Knob knob (c.resource, c.numFrames, { 100, 100, 71, 71 });
        knob.setRange (c.minimum, c.maximum);
        knob.setValue (c.value, juce::dontSendNotification);

        const auto strip = productStrip (c.resource);
        const auto rendered = EditorTest::render (knob);
        EXPECT_TRUE (samePixels (rendered, frameOf (strip, c.numFrames, c.expectedFrame, knob)));
        // If the two neighbouring frames looked alike, the check above could not tell an error of
        // one frame.
        EXPECT_FALSE (samePixels (rendered, frameOf (strip, c.numFrames, neighbourOf (c.expectedFrame, c.numFrames), knob)));
    }
}

TEST (KnobTest, FramesOfTheStripAreItsRowsOfFullWidth)
{
    QVL::Knob knob ("KnobMix_png", 101, { 358, 173, 71, 71 });
    // A frame is as wide as the whole strip and is measured in strip pixels. It does not depend on
    // the 71 x 71 size the knob is drawn at.
    EXPECT_EQ (knob.frameWidth, 172);
    EXPECT_EQ (knob.frameHeight, 172); // frame 50 starts at y = 8600
}

TEST (KnobTest, BoundsAreCentredOnTheGivenPoint)
{
    // The x and y passed in are the centre, and half the size is subtracted in whole numbers: 358
    // - 35 = 323 and 173 - 35 = 138 for a size of 71, 100 - 43 = 57 and 60 - 20 = 40 for 86 x 40.
    const std::pair<juce::Rectangle<int>, juce::Rectangle<int>> cases[] = {
        { { 358, 173, 71, 71 }, { 323, 138, 71, 71 } },
        { { 100, 60, 86, 40 }, { 57, 40, 86, 40 } },
    };

    for (const auto& [centre, expected] : cases)
    {
        QVL::Knob knob ("KnobMix_png", 101, centre);
        EXPECT_EQ (knob.getBounds(), expected);
        EXPECT_EQ (knob.area, expected);
    }
}

TEST (KnobTest, RightButtonHooksBracketTheSlidersOwnDrag)
{
    QVL::Knob knob ("KnobMix_png", 101, { 50, 50, 71, 71 });
    // The range is set before the value, so that 0.5 lies in the middle and the knob has room to
    // turn both ways.
    knob.setRange (0.0, 1.0);
    knob.setValue (0.5, juce::dontSendNotification);

    std::vector<juce::String> log;
    knob.onRightButtonDown = [&]
    { log.push_back ("hook down"); };
    knob.onRightButtonUp = [&]
    { log.push_back ("hook up"); };
    knob.onDragStart = [&]
    { log.push_back ("drag start"); };
    knob.onDragEnd = [&]
    { log.push_back ("drag end"); };

    // The knob is centred on (50, 50), so it covers 15 to 85 in both directions and all the
    // presses below land on it.
    DesktopParent window (knob, 100, 100);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    EditorTest::mouseMove (window, { 50, 50 });
    EditorTest::mouseDown (window, { 50, 50 }, right);
    // Two steps, so the drag goes on over several events as it would with a real mouse.
    EditorTest::mouseDrag (window, { 50, 40 }, right);
    EditorTest::mouseDrag (window, { 50, 25 }, right);
    EditorTest::mouseUp (window, { 50, 25 });

    // Each hook runs before the slider's own handling of the same event. Code in onRightButtonDown
    // therefore acts before the drag starts, and code in onRightButtonUp before the drag has
    // ended.
    EXPECT_EQ (log, (std::vector<juce::String> { "hook down", "drag start", "hook up", "drag end" }));
    EXPECT_GT (knob.getValue(), 0.55) << "an upward right-button drag turns the knob up";

    // The second half starts with an empty log, and measures against the value the right-button
    // drag left behind.
    log.clear();
    const auto before = knob.getValue();
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    EditorTest::mouseDown (window, { 50, 25 }, left);
    EditorTest::mouseDrag (window, { 50, 45 }, left);
    EditorTest::mouseUp (window, { 50, 45 });

    // The left button turns the knob as well but must not run either hook.
    EXPECT_EQ (log, (std::vector<juce::String> { "drag start", "drag end" }));
    EXPECT_LT (knob.getValue(), before);
}

TEST (KnobTest, SnapValueMapsThroughTheThresholdsOnlyWhenTurnedOn)
{
    QVL::Knob knob ("KnobMix_png", 101, { 50, 50, 71, 71 });
    // Without a call to setSnapping the attempted value comes back unchanged.
    EXPECT_EQ (knob.snapValue (0.37, juce::Slider::absoluteDrag), 0.37);

    // Even empty lists turn snapping on. No threshold catches the value then, so it falls through
    // to 1.0.
    knob.setSnapping ({}, {});
    EXPECT_EQ (knob.snapValue (0.37, juce::Slider::absoluteDrag), 1.0);

    // The first list holds the results, the second the upper limits, and the first limit that is
    // not below the value decides. 0.25 still belongs to the first step and gives 0.0, while 0.3
    // goes to the second and gives 0.5. 0.8 falls under the third limit, which has no result of
    // its own, and gives 0.0. 0.95 lies above every limit and gives 1.0.
    knob.setSnapping ({ 0.0, 0.5 }, { 0.25, 0.75, 0.9 });
    const std::pair<double, double> cases[] = {
        { 0.1, 0.0 },
        { 0.25, 0.0 },
        { 0.3, 0.5 },
        { 0.75, 0.5 },
        { 0.8, 0.0 },
        { 0.95, 1.0 },
    };

    for (const auto& [attempted, expected] : cases)
        EXPECT_EQ (knob.snapValue (attempted, juce::Slider::velocityDrag), expected) << attempted;
}

TEST (KnobTest, OwnedLookAndFeelIsUsedAndReleasedWithTheKnob)
{
    // Held by pointer, so that the test can destroy the knob at a chosen moment.
    auto knob = std::make_unique<QVL::Knob> ("KnobMix_png", 101, juce::Rectangle<int> { 50, 50, 71, 71 });
    auto lookAndFeel = std::make_unique<juce::LookAndFeel_V4>();
    // Kept to compare addresses after ownership has moved to the knob. It must not be followed
    // once the knob is gone.
    const auto* raw = lookAndFeel.get();
    knob->setOwnedLookAndFeel (std::move (lookAndFeel));

    EXPECT_EQ (&knob->getLookAndFeel(), raw);
    knob.reset(); // the sanitizer build catches a look-and-feel deleted while still in use
}

//==============================================================================
TEST (ToggleTest, FrameFollowsTheToggleStateAgainstSecondFrameIsOn)
{
    struct Case
    {
        bool secondFrameIsOn;
        bool on;
        int expectedFrame;
    };

    // The second frame shows when the two flags are equal, and the first when they differ.
    const Case cases[] = { { true, true, 1 }, { true, false, 0 }, { false, true, 0 }, { false, false, 1 } };
    const auto strip = productStrip ("SwitchPower_png");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("secondFrameIsOn ") + (c.secondFrameIsOn ? "true" : "false") + ", on " + (c.on ? "true" : "false"));
        QVL::Toggle toggle ("SwitchPower_png", { 10, 20, 44, 44 });
        toggle.secondFrameIsOn = c.secondFrameIsOn;
        toggle.setToggleState (c.on, juce::dontSendNotification);

        const auto expected = frameOf (strip, 2, c.expectedFrame, toggle);
        EXPECT_TRUE (samePixels (EditorTest::render (toggle), expected));
        // Makes sure the strip's two frames differ; otherwise the check above would pass with
        // either one.
        EXPECT_FALSE (samePixels (expected, frameOf (strip, 2, 1 - c.expectedFrame, toggle)));

        // Pressed and hover states never change the look.
        for (const auto state : { juce::Button::buttonOver, juce::Button::buttonDown })
        {
            // Rendered again in each state, since a button passes its hover and pressed states to
            // its painting code.
            toggle.setState (state);
            EXPECT_TRUE (samePixels (EditorTest::render (toggle), expected));
        }
    }
}

TEST (ToggleTest, DoubleClickRunsTheHookAndLeavesTheButtonPressed)
{
    // The hook is optional, so the double-click must leave the same button state with and without
    // it.
    for (const bool withHook : { false, true })
    {
        SCOPED_TRACE (withHook ? "with hook" : "without hook");
        QVL::Toggle toggle ("SwitchPower_png", { 0, 0, 44, 44 });
        int hookCalls = 0;
        int clicks = 0;

        if (withHook)
            toggle.onDoubleClick = [&]
            { ++hookCalls; };

        toggle.onClick = [&]
        { ++clicks; };
        DesktopParent window (toggle, 60, 60);

        // Two clicks in quick succession: each single click toggles, then the
        // double-click itself only presses the button.
        EditorTest::click (window, { 20, 20 });
        // Same place and 150 ms later on the clock of the mouse helpers, which JUCE takes as a
        // double-click.
        EditorTest::click (window, { 20, 20 });

        EXPECT_EQ (hookCalls, withHook ? 1 : 0);
        // Both single clicks still count, and toggling twice brings the state back to off.
        EXPECT_EQ (clicks, 2);
        EXPECT_FALSE (toggle.getToggleState());
        // JUCE reports the double-click after the second release, so no further mouse-up follows
        // to end the press it leaves.
        EXPECT_EQ (toggle.getState(), juce::Button::buttonDown);

        // Once more as a bare call, to see that the double-click alone toggles nothing.
        toggle.setState (juce::Button::buttonNormal);
        // Starts from on, so that a toggle by the double-click would show as off. No notification
        // is sent, so the click count stays at 2.
        toggle.setToggleState (true, juce::dontSendNotification);
        // A hand-made event with a click count of 2 and no drag, at the same point as its
        // mouse-down. No press or release comes with it, so whatever changes is the work of
        // mouseDoubleClick.
        const auto event = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 20.0f, 20.0f },
                                             juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                             0.0f, 0.0f, 0.0f, 0.0f, &toggle, &toggle, juce::Time::getCurrentTime(),
                                             { 20.0f, 20.0f }, juce::Time::getCurrentTime(), 2, false);
        toggle.mouseDoubleClick (event);

        EXPECT_TRUE (toggle.getToggleState());
        EXPECT_EQ (clicks, 2);
        EXPECT_EQ (toggle.getState(), juce::Button::buttonDown);
        toggle.setState (juce::Button::buttonNormal);
    }
}

TEST (ToggleTest, ClickFromOutsideTheMouseFlashesThePressAndReleasesIt)
{
    // A keyboard or accessibility click shows a short press that the
    // button's own paint ends; drawn outside that paint, the press stuck.
    QVL::Toggle toggle ("SwitchPower_png", { 0, 0, 44, 44 });
    // The toggle has to be in a visible window to be painted, and without a paint the press would
    // not end.
    DesktopParent window (toggle, 60, 60);

    // The click comes as a message, and the press it shows lasts 100 ms from
    // there: the state is checked as soon as the click has been taken.
    toggle.triggerClick();
    EditorTest::pumpUntil ([&toggle]
                           { return toggle.getToggleState(); });
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (toggle.getState(), juce::Button::buttonDown);

    // Waits for the release with pumpUntil's time limit. If it never comes, the check below fails
    // and the test does not hang.
    EditorTest::pumpUntil ([&toggle]
                           { return toggle.getState() == juce::Button::buttonNormal; });
    EXPECT_EQ (toggle.getState(), juce::Button::buttonNormal);
}

//==============================================================================
namespace
{
/** Counts its paints, to see which value changes cost a repaint. */
class CountingMeter : public QVL::ImageMeter
{
public:
    using ImageMeter::ImageMeter;

    void paint (juce::Graphics& g) override
    {
        // Counts the call and then paints as usual, so the meter under test behaves as it would
        // without the counter.
        ++paints;
        ImageMeter::paint (g);
    }

    int paints = 0;
};
} // namespace

TEST (ImageMeterTest, ClampsItsValueAndShowsTheFrameOfIt)
{
    // The value passed in and the value kept are listed apart, because limiting changes the one
    // and reversing must not.
    struct Case
    {
        bool reversed;
        double value;
        double stored;
        int expectedFrame;
    };

    // Values are limited to 0 to 1, and NaN becomes 0. Reversing counts back from the frame
    // already cut off: 0.29 gives frame 28, so 100 - 28 = 72. Turning the value round first would
    // give 0.71 and frame 71.
    const Case cases[] = {
        { false, 0.29, 0.29, 28 },
        { false, 0.5, 0.5, 50 },
        { false, 1.7, 1.0, 100 },
        { false, -0.2, 0.0, 0 },
        { false, std::numeric_limits<double>::quiet_NaN(), 0.0, 0 },
        { true, 0.0, 0.0, 100 },
        { true, 0.29, 0.29, 72 },
        { true, 1.0, 1.0, 0 },
    };

    const auto strip = productStrip ("VUNeedle_png");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.reversed ? "reversed, " : "") + juce::String (c.value));
        QVL::ImageMeter meter ("VUNeedle_png", 101, { 10, 10, 123, 78 });
        EXPECT_EQ (meter.value, 0.0);
        // Set before the values, so that the render below already uses the chosen direction.
        meter.reversed = c.reversed;
        meter.setValue (0.5); // away from the start, so that every case is a change
        meter.setValue (c.value);

        EXPECT_EQ (meter.value, c.stored);
        const auto rendered = EditorTest::render (meter);
        EXPECT_TRUE (samePixels (rendered, frameOf (strip, 101, c.expectedFrame, meter)));
        EXPECT_FALSE (samePixels (rendered, frameOf (strip, 101, neighbourOf (c.expectedFrame, 101), meter)));
    }
}

TEST (ImageMeterTest, RepaintsOnlyWhenTheValueChanges)
{
    // Declared before the window, which borrows it and must be destroyed first.
    CountingMeter meter ("VUNeedle_png", 101, { 0, 0, 123, 78 });
    DesktopParent window (meter, 123, 78);
    EditorTest::pumpMessages (100); // the window's first paints

    // The count is reset on each call, so the result is the number of paints this one value
    // caused. The wait is needed because a repaint is carried out later by the message loop.
    const auto paintsAfter = [&] (double value)
    {
        meter.paints = 0;
        meter.setValue (value);
        EditorTest::pumpMessages (60);
        return meter.paints;
    };

    // The order of these calls matters, as each is judged against the value the one before it left
    // in the meter.
    EXPECT_GT (paintsAfter (0.4), 0);
    EXPECT_EQ (paintsAfter (0.4), 0);
    EXPECT_EQ (paintsAfter (std::nextafter (0.4, 1.0)), 0) << "within the relative tolerance";
    EXPECT_GT (paintsAfter (0.41), 0);

    // Values that come out as the stored one once limited: pegged, below
    // zero, not a number.
    EXPECT_GT (paintsAfter (1.7), 0);
    EXPECT_EQ (paintsAfter (1.7), 0);
    EXPECT_EQ (paintsAfter (2.5), 0);
    EXPECT_GT (paintsAfter (0.0), 0);
    EXPECT_EQ (paintsAfter (-0.2), 0);
    EXPECT_EQ (paintsAfter (std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST (ImageMeterTest, ValueLabelShowsTheFormattedValue)
{
    QVL::ImageMeter meter ("VUNeedle_png", 101, { 0, 0, 123, 78 });
    juce::Label label;
    // The meter gets a plain pointer and writes to the label from setValue; the label needs no
    // window for that.
    meter.valueLabel = &label;

    meter.setValue (0.25);
    // Without a valueToText function the label shows JUCE's own text for the number.
    EXPECT_EQ (label.getText(), juce::String (0.25));

    meter.valueToText = [] (double v)
    { return juce::String (juce::roundToInt (v * 100.0)) + " %"; };
    // The label is given the limited value: 3.0 is stored as 1.0 and reads "100 %", not "300 %".
    meter.setValue (3.0);
    EXPECT_EQ (label.getText(), "100 %");
}

//==============================================================================
TEST (ImageButtonTest, ReleasedAndPressedFramesWithoutAHoverLook)
{
    const auto strip = sharedStrip ("banner_png");
    // Built without an image, to show that setImage alone supplies the strip, the frame count and
    // the frame height.
    QVL::ImageButton button (juce::Image(), { 2, 352, 171, 27 });
    button.setImage (strip, 2);
    EXPECT_EQ (button.getName(), "ImageButton");
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (2, 352, 171, 27));
    EXPECT_EQ (button.frameHeight, strip.getHeight() / 2);

    const auto released = frameOf (strip, 2, 0, button);
    const auto pressed = frameOf (strip, 2, 1, button);
    // An ASSERT, because the checks below mean nothing if the two frames look the same.
    ASSERT_FALSE (samePixels (released, pressed));

    EXPECT_TRUE (samePixels (EditorTest::render (button), released));
    // Hovering must still show the released frame; the second frame belongs to the pressed state
    // alone.
    button.setState (juce::Button::buttonOver);
    EXPECT_TRUE (samePixels (EditorTest::render (button), released));
    button.setState (juce::Button::buttonDown);
    EXPECT_TRUE (samePixels (EditorTest::render (button), pressed));
}

TEST (ImageButtonTest, OneFrameStripPressedDrawsNothing)
{
    // As constructed, before setImage: one frame, so the pressed frame lies below the strip.
    QVL::ImageButton button (sharedStrip ("settings_png"), { 0, 0, 23, 27 });
    // With a single frame the whole strip counts as the released look, so something is drawn. This
    // also shows that the strip was found, without which the blank result below would prove
    // nothing.
    EXPECT_FALSE (isBlank (EditorTest::render (button)));

    button.setState (juce::Button::buttonDown);
    EXPECT_TRUE (isBlank (EditorTest::render (button)));
}

//==============================================================================
TEST (ImageControlsTest, UnknownResourceNameDrawsNothingAndStillWorks)
{
    // Resource names must match exactly: here a dot stands where the real name has an underscore,
    // and the toggle below differs in the case of one letter.
    QVL::Knob knob ("KnobMix.png", 101, { 50, 50, 71, 71 });
    knob.setRange (0.0, 1.0);
    knob.setValue (0.6);
    // A null image gives frame sizes of 0, and painting with them must leave the component fully
    // transparent.
    EXPECT_TRUE (knob.image.isNull());
    EXPECT_EQ (knob.frameWidth, 0);
    EXPECT_EQ (knob.frameHeight, 0);
    // The value does not depend on the artwork, so a knob that draws nothing still holds what it
    // was set to.
    EXPECT_EQ (knob.getValue(), 0.6);
    EXPECT_TRUE (isBlank (EditorTest::render (knob)));

    QVL::Toggle toggle ("switchPower_png", { 0, 0, 44, 44 });
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (toggle.image.isNull());
    EXPECT_TRUE (isBlank (EditorTest::render (toggle)));

    QVL::ImageMeter meter ("", 101, { 0, 0, 123, 78 });
    // A value is set first, so that painting has a frame to work out even though there is no image
    // to take it from.
    meter.setValue (0.5);
    EXPECT_TRUE (meter.image.isNull());
    EXPECT_TRUE (isBlank (EditorTest::render (meter)));
}
