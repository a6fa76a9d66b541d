/*
 * Checks the editor window against tables that give its expected controls, pictures, mouse
 * reactions and stored preferences. The fixture supplies the processor and opens and closes
 * editors on it, so parameter values outlive a window and a reopened one must pick them up.
 * Parameters are set and read on the 0 to 1 scale through two small helpers, and what a control
 * draws is compared with a frame cut from its artwork strip. Timer and cross-thread effects need
 * the message loop, so those tests pump it before they look.
 */
#include "EditorTestSupport.h"

#include "ArtworkPainters.h"
#include "controls/FrameDrawing.h"
#include "controls/ImageMeter.h"
#include "controls/Knob.h"
#include "controls/Toggle.h"

#include <cmath>
#include <thread>

using EditorTest::frameOf;
using EditorTest::productStrip;
using EditorTest::samePixels;

namespace
{
// The value must already be normalised to 0..1, whatever steps the parameter has. Listeners are
// told as well as the host, which is how an open editor gets to follow the change. The id has to
// match a parameter exactly, trailing spaces included, because the lookup result is used directly.
void setNormalised (QVL::BaseProcessor& processor, const juce::String& id, float value)
{
    processor.parameters.getParameter (id)->setValueNotifyingHost (value);
}

float normalised (QVL::BaseProcessor& processor, const juce::String& id)
{
    return processor.parameters.getParameter (id)->getValue();
}

/** Drives a few hundred milliseconds of a loud sine through the processor. */
void playLoudSine (QVL::BaseProcessor& processor)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // The count runs on across blocks, so the sine has no phase jump at a block edge; 1000 Hz at
    // 48 kHz is 48 samples a cycle.
    int sample = 0;

    // 40 blocks of 512 samples are 20480 samples, about 427 ms at 48 kHz.
    for (int block = 0; block < 40; ++block)
    {
        for (int i = 0; i < blockSize; ++i, ++sample)
        {
            const auto x = (float) (0.9 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * sample / sampleRate));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }

        processor.processBlock (buffer, midi);
    }
}

// One expected child of the editor; the kind decides which class the child is cast to and which of
// its properties are compared.
struct ControlRow
{
    enum Kind
    {
        toggle,
        knob,
        meter
    };

    Kind kind;
    const char* resource;
    int numFrames;
    juce::Rectangle<int> bounds;
    const char* parameterId; // nullptr for the meter
};
} // namespace

//==============================================================================
using ProductEditorTest = EditorFixture;

TEST_F (ProductEditorTest, TheProcessorBuildsTheProductEditor)
{
    std::unique_ptr<juce::AudioProcessorEditor> built (processor.createEditor());
    EXPECT_NE (dynamic_cast<QVL::Veldt3KEditor*> (built.get()), nullptr);
}

TEST_F (ProductEditorTest, PlacesTheTwelveControlsOfTheTable)
{
    auto& ed = openEditor();

    // The order counts: it is the child order after the first five children, the order within the
    // button and slider arrays and, for the first eleven rows, the parameter index. The two spaces
    // at the end of the Output id belong to it.
    const ControlRow rows[] = {
        { ControlRow::toggle, "SwitchPower_png", 2, { 165, 73, 44, 44 }, "Power" },
        { ControlRow::toggle, "SwitchInOut_png", 2, { 120, 215, 44, 44 }, "Phase" },
        { ControlRow::toggle, "SwitchLineMic_png", 2, { 212, 215, 44, 44 }, "MicLine" },
        { ControlRow::knob, "KnobTubeType_png", 3, { 447, 201, 86, 86 }, "Tube" },
        { ControlRow::knob, "KnobBias_png", 2, { 568, 201, 86, 86 }, "Bias" },
        { ControlRow::knob, "KnobMix_png", 101, { 687, 201, 86, 86 }, "Mix" },
        { ControlRow::knob, "KnobBass_png", 101, { 447, 50, 86, 86 }, "Bass" },
        { ControlRow::knob, "KnobMid_png", 101, { 568, 50, 86, 86 }, "Mid" },
        { ControlRow::knob, "KnobTreble_png", 101, { 687, 50, 86, 86 }, "Treble" },
        { ControlRow::knob, "KnobInput_png", 101, { 323, 138, 71, 71 }, "Input" },
        { ControlRow::knob, "KnobOutput_png", 101, { 826, 138, 71, 71 }, "Output  " },
        { ControlRow::meter, "VUNeedle_png", 101, { 997, 100, 123, 78 }, nullptr },
    };

    const auto& children = ed.getChildren();
    // These stop the test on a mismatch because the loop below indexes the arrays without
    // checking. Twelve rows after five other children make 17.
    ASSERT_EQ (children.size(), 5 + (int) std::size (rows));
    ASSERT_EQ (ed.buttons.size(), 3);
    ASSERT_EQ (ed.sliders.size(), 8);
    ASSERT_EQ (ed.buttonAttachments.size(), 3);
    ASSERT_EQ (ed.sliderAttachments.size(), 8);
    ASSERT_EQ (ed.meters.size(), 1);

    int buttonIndex = 0, sliderIndex = 0;

    for (int i = 0; i < (int) std::size (rows); ++i)
    {
        const auto& row = rows[i];
        auto* child = children[5 + i];
        SCOPED_TRACE (row.resource);

        EXPECT_EQ (child->getBounds(), row.bounds);
        EXPECT_TRUE (child->isVisible());
        EXPECT_EQ (child->getComponentID(), row.parameterId != nullptr ? juce::String (row.parameterId) : juce::String());

        const auto strip = productStrip (row.resource);
        ASSERT_TRUE (strip.isValid());

        if (row.kind == ControlRow::toggle)
        {
            auto* toggle = dynamic_cast<QVL::Toggle*> (child);
            ASSERT_NE (toggle, nullptr);
            EXPECT_EQ (ed.buttons[buttonIndex++], toggle);
            EXPECT_TRUE (toggle->secondFrameIsOn);
            EXPECT_EQ (toggle->image, strip);
        }
        else if (row.kind == ControlRow::knob)
        {
            auto* knob = dynamic_cast<QVL::Knob*> (child);
            ASSERT_NE (knob, nullptr);
            EXPECT_EQ (ed.sliders[sliderIndex++], knob);
            EXPECT_EQ (knob->numFrames, row.numFrames);
            EXPECT_EQ (knob->image, strip);

            // A prefix test copes with the trailing spaces of the Output id. Casting the callbacks
            // to bool tells whether one is set: the two level knobs must have both right-button
            // callbacks, and the other six none.
            const bool level = juce::String (row.parameterId).startsWith ("Input") || juce::String (row.parameterId).startsWith ("Output");
            EXPECT_EQ ((bool) knob->onRightButtonDown, level);
            EXPECT_EQ ((bool) knob->onRightButtonUp, level);
        }
        else
        {
            auto* meter = dynamic_cast<QVL::ImageMeter*> (child);
            ASSERT_NE (meter, nullptr);
            EXPECT_EQ (ed.meters[0], meter);
            EXPECT_EQ (meter->numFrames, row.numFrames);
            EXPECT_FALSE (meter->reversed);
            EXPECT_EQ (meter->image, strip);
        }
    }

    // The meter in the last row is left out, since the eleven controls before it are the ones tied
    // to parameters; child 5 must answer 0 and child 15 must answer 10.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (ed.getControlParameterIndex (*children[5 + i]), i);
}

TEST_F (ProductEditorTest, ControlsShowTheFramesOfTheirParameters)
{
    auto& ed = openEditor();

    struct Case
    {
        const char* id;
        float normalisedValue;
        const char* resource;
        int numFrames;
        int expectedFrame;
    };

    // On the 101-frame knobs the frame is 100 times the normalised value, cut down to a whole
    // number. The Output row shows the cutting: 0.29f is stored a little below 0.29, so the
    // product falls just short of 29 and gives frame 28, where rounding would give 29.
    const Case cases[] = {
        { "Power", 1.0f, "SwitchPower_png", 2, 1 }, // "On": the lower frame
        { "Power", 0.0f, "SwitchPower_png", 2, 0 },
        { "MicLine", 1.0f, "SwitchLineMic_png", 2, 1 }, // "Line"
        { "Tube", 0.5f, "KnobTubeType_png", 3, 1 }, // "Tube B"
        { "Tube", 1.0f, "KnobTubeType_png", 3, 2 },
        { "Mix", 0.5f, "KnobMix_png", 101, 50 },
        { "Output  ", 0.29f, "KnobOutput_png", 101, 28 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.normalisedValue));
        setNormalised (processor, c.id, c.normalisedValue);

        auto* control = ed.findChildWithID (c.id);
        ASSERT_NE (control, nullptr);

        const auto strip = productStrip (c.resource);
        const auto shown = EditorTest::render (*control);
        // A neighbouring frame that must not match, which proves the comparison can tell frames
        // apart. It is the next one, or the one before when the expected frame is the last: 50 of
        // 101 gives 51, 1 of 2 gives 0.
        const auto other = c.expectedFrame + 1 < c.numFrames ? c.expectedFrame + 1 : c.expectedFrame - 1;

        EXPECT_TRUE (samePixels (shown, frameOf (strip, c.numFrames, c.expectedFrame, control->getWidth(), control->getHeight())));
        EXPECT_FALSE (samePixels (shown, frameOf (strip, c.numFrames, other, control->getWidth(), control->getHeight())));
    }
}

// The lamp beside the switch is not a control: nothing the host or the state
// sees changes, it only shows Power, on the screen, whichever thread set it.
TEST_F (ProductEditorTest, PilotLampOnTheScreenFollowsPowerFromAnyThread)
{
    setNormalised (processor, "Power", 0.0f);
    auto& ed = openEditor (true);
    const juce::Rectangle<int> lampArea { 227, 87, 16, 16 };

    // The artwork under the lamp, with a lamp of that state painted over it.
    const auto lampOver = [&] (bool lit)
    {
        juce::Image expected (juce::Image::RGB, lampArea.getWidth(), lampArea.getHeight(), true);
        juce::Graphics g (expected);
        // The source rectangle is doubled because the background image holds two pixels for each
        // editor unit: 227, 87, 16, 16 becomes 454, 174, 32, 32, drawn down into 16 by 16.
        QVL::drawFrame (g, ed.background.getImage(), lampArea * 2, expected.getBounds().toFloat());
        QVL::Lamp lamp;
        lamp.setSize (lampArea.getWidth(), lampArea.getHeight());
        lamp.lit = lit;
        lamp.paintEntireComponent (g, false);
        return expected;
    };
    const auto dark = lampOver (false), lit = lampOver (true);
    // Both pictures must differ by far more than the tolerance of 2 used below, or a lamp in the
    // wrong state could pass.
    ASSERT_GT (EditorTest::largestDifference (dark, lit), 60) << "a lit lamp looks like a dark one";

    const auto shownLamp = [&]
    { return EditorTest::grabWindow (ed).getClippedImage (lampArea); };

    EXPECT_LE (EditorTest::largestDifference (shownLamp(), dark), 2) << "Power off at opening";

    // A host automating Power from its audio thread.
    std::thread ([this]
                 { setNormalised (processor, "Power", 1.0f); })
        .join();
    // The thread has finished by now, but repainting needs the message thread, which the join was
    // blocking. The comparison is repeated after the pumping because that is what decides the
    // test.
    EditorTest::pumpUntil ([&]
                           { return EditorTest::largestDifference (shownLamp(), lit) <= 2; });
    EXPECT_LE (EditorTest::largestDifference (shownLamp(), lit), 2) << "Power on";

    setNormalised (processor, "Power", 0.0f);
    EditorTest::pumpUntil ([&]
                           { return EditorTest::largestDifference (shownLamp(), dark) <= 2; });
    EXPECT_LE (EditorTest::largestDifference (shownLamp(), dark), 2) << "Power off again";

    // A new window shows the state it finds, before its timer has run.
    closeEditor();
    setNormalised (processor, "Power", 1.0f);
    auto& reopened = openEditor();
    // With the timer stopped, no tick can correct the lamp before it is drawn.
    reopened.stopTimer();
    EXPECT_LE (EditorTest::largestDifference (EditorTest::render (reopened).getClippedImage (lampArea), lit), 2) << "opened with Power on";

    // Nothing was added to what the host sees.
    EXPECT_EQ (processor.getParameters().size(), 11);
}

//==============================================================================
TEST_F (ProductEditorTest, RightDragOnALevelKnobMovesTheOtherOneOppositely)
{
    auto& ed = openEditor (true);
    auto* link = processor.inputOutputLink;

    struct Case
    {
        const char* dragged;
        const char* other;
        // In editor coordinates; Input at 323, 138 with a size of 71 has its centre at 358, 173.
        juce::Point<int> centre;
        juce::ModifierKeys button;
        bool linked;
    };

    const auto right = juce::ModifierKeys::rightButtonModifier;
    const auto left = juce::ModifierKeys::leftButtonModifier;

    // In this order: after a right-button release each knob moves alone again.
    const Case cases[] = {
        { "Input", "Output  ", { 358, 173 }, right, true },
        { "Output  ", "Input", { 861, 173 }, left, false },
        { "Input", "Output  ", { 358, 173 }, left, false },
        { "Output  ", "Input", { 861, 173 }, right, true },
        { "Input", "Output  ", { 358, 173 }, left, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dragged) + (c.linked ? " right" : " left"));
        // Starting both at the middle leaves room to move either way. The link is inactive here,
        // so setting one does not shift the other.
        setNormalised (processor, "Input", 0.5f);
        setNormalised (processor, "Output  ", 0.5f);

        EditorTest::mouseMove (ed, c.centre);
        EditorTest::mouseDown (ed, c.centre, c.button);
        EXPECT_EQ (link->active.load(), c.linked);

        // Four steps of 6 pixels upwards make 24 pixels. With 215 pixels for the full range that
        // is a rise of about 0.11, well over the 0.05 asked for below.
        for (int step = 1; step <= 4; ++step)
            EditorTest::mouseDrag (ed, c.centre.translated (0, -6 * step), c.button);

        EditorTest::mouseUp (ed, c.centre.translated (0, -24));
        EXPECT_FALSE (link->active.load());

        const auto moved = normalised (processor, c.dragged) - 0.5f;
        EXPECT_GT (moved, 0.05f) << "an upward drag raises the knob";
        // A linked pair keeps its sum: if the dragged knob goes from 0.5 to 0.61, the other goes
        // to 0.39. Unlinked, the other stays at 0.5.
        EXPECT_NEAR (normalised (processor, c.other) - 0.5f, c.linked ? -moved : 0.0f, 1.0e-5f);
        EXPECT_FALSE (EditorTest::dismissMenus());
    }
}

TEST_F (ProductEditorTest, CircularDragTurnsTheKnobOverItsArtworksArc)
{
    auto& ed = openEditor (true);
    ed.menu.setKnobMode (QVL::Menu::ItemId::circular);
    const auto left = juce::ModifierKeys::leftButtonModifier;

    struct Case
    {
        const char* id;
        const char* resource;
        int numFrames;
        juce::Point<int> centre;
        float sweepDegrees; // the arc the artwork's pointer turns over
        double turn; // where the drag ends on that arc, 0..1
    };

    // The end marks of a continuous scale lie at turns 0 and 1, a selector's
    // labels at its positions. On the continuous knobs' arc of 270 degrees
    // these turns lie at multiples of 45 degrees, which whole pixels reach.
    const Case cases[] = {
        { "Mix", "KnobMix_png", 101, { 730, 244 }, Artwork::knobSweepDegrees, 0.0 },
        { "Mix", "KnobMix_png", 101, { 730, 244 }, Artwork::knobSweepDegrees, 1.0 },
        { "Bass", "KnobBass_png", 101, { 490, 93 }, Artwork::knobSweepDegrees, 1.0 / 3.0 },
        { "Input", "KnobInput_png", 101, { 358, 173 }, Artwork::knobSweepDegrees, 5.0 / 6.0 },
        { "Tube", "KnobTubeType_png", 3, { 490, 244 }, Artwork::tubeSpreadDegrees, 0.0 },
        { "Tube", "KnobTubeType_png", 3, { 490, 244 }, Artwork::tubeSpreadDegrees, 1.0 },
        { "Bias", "KnobBias_png", 2, { 611, 244 }, Artwork::biasSpreadDegrees, 0.0 },
        { "Bias", "KnobBias_png", 2, { 611, 244 }, Artwork::biasSpreadDegrees, 1.0 },
    };

    // Small enough to stay inside the 71-pixel knobs, whose edge is about 35 pixels from the
    // centre.
    constexpr double radius = 30.0;
    const auto pointAt = [] (juce::Point<int> centre, double degrees)
    {
        // Degrees run clockwise from twelve o'clock, hence sine for x and minus cosine for y,
        // which grows downwards. At 90 degrees the point is 30 to the right; at -135 it rounds to
        // 21 left and 21 down, still exactly on the diagonal.
        const auto angle = juce::degreesToRadians (degrees);
        return centre + juce::Point<int> (juce::roundToInt (radius * std::sin (angle)), juce::roundToInt (-radius * std::cos (angle)));
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " to turn " + juce::String (c.turn));
        auto* knob = dynamic_cast<QVL::Knob*> (ed.findChildWithID (c.id));
        ASSERT_NE (knob, nullptr);

        // Round from twelve o'clock to the mark, the way a hand turns it.
        const auto target = c.sweepDegrees * (c.turn - 0.5);
        auto at = pointAt (c.centre, 0.0);
        EditorTest::mouseMove (ed, at);
        EditorTest::mouseDown (ed, at, left);

        // With 135 degrees to an end mark, twenty steps are 6.75 degrees each, small enough that
        // the direction of the turn stays clear.
        for (int step = 1; step <= 20; ++step)
        {
            at = pointAt (c.centre, target * step / 20.0);
            EditorTest::mouseDrag (ed, at, left);
        }

        EditorTest::mouseUp (ed, at);

        // Where the mouse ended, on the artwork's arc.
        const auto offset = (at - c.centre).toDouble();
        // The reverse of pointAt, taken from the rounded pixel because that is what the knob was
        // given: an offset of 21, 21 gives 135 degrees, and 135 / 270 + 0.5 is turn 1. The limit
        // on the next line absorbs rounding past an end mark.
        const auto mouseDegrees = juce::radiansToDegrees (std::atan2 (offset.x, -offset.y));
        const auto mouseTurn = juce::jlimit (0.0, 1.0, mouseDegrees / c.sweepDegrees + 0.5);
        const auto positions = c.numFrames - 1;
        // Continuous knobs cut down to a frame, so turn 1/3 shows frame 33; selectors snap to the
        // nearest position.
        const auto frame = c.numFrames == 101 ? (int) (positions * mouseTurn) : juce::roundToInt (positions * mouseTurn);

        EXPECT_NEAR (mouseTurn, c.turn, 0.01) << "the drag missed the mark";
        EXPECT_NEAR (normalised (processor, c.id), c.numFrames == 101 ? mouseTurn : (double) frame / positions, 1.0e-5);
        EXPECT_TRUE (samePixels (EditorTest::render (*knob), frameOf (productStrip (c.resource), c.numFrames, frame, knob->getWidth(), knob->getHeight())))
            << "the pointer is not drawn under the mouse";
    }

    EXPECT_FALSE (EditorTest::dismissMenus());
}

TEST_F (ProductEditorTest, ClosingDuringARightDragLeavesTheLinkInactive)
{
    openEditor (true);
    EditorTest::mouseMove (*editor, { 358, 173 });
    // The press is left without a release, so closing the window is what has to end the link.
    EditorTest::mouseDown (*editor, { 358, 173 }, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (processor.inputOutputLink->active.load());

    closeEditor();
    EXPECT_FALSE (processor.inputOutputLink->active.load());

    // Automation of Input no longer drags Output along.
    setNormalised (processor, "Input", 0.8f);
    EXPECT_FLOAT_EQ (normalised (processor, "Output  "), 0.5f);

    // Release the button the closed window never saw.
    auto& reopened = openEditor (true);
    // The mouse state belongs to the desktop, not to the window, so a button left down would carry
    // over. The point lies clear of the controls in the table.
    EditorTest::mouseUp (reopened, { 60, 300 });
    EditorTest::dismissMenus();
}

//==============================================================================
TEST_F (ProductEditorTest, TimerFeedsTheMeterFromTheDsp)
{
    // The audio runs before the editor opens, and no block follows, so the meter value stands
    // still while it is compared.
    playLoudSine (processor);
    const auto dspValue = juce::jlimit (0.0, 1.0, processor.dsp->getMeterValue (0));
    ASSERT_GT (dspValue, 0.01) << "the sine reaches the meter";

    auto& ed = openEditor();
    EXPECT_TRUE (ed.isTimerRunning());
    EXPECT_EQ (ed.getTimerInterval(), 41);

    // Timer callbacks arrive through the message loop. 100 ms holds two intervals of 41 ms, and
    // the value is passed on unchanged, so exact equality is expected.
    EditorTest::pumpMessages (100);
    EXPECT_EQ (ed.meters[0]->value, dspValue);
}

TEST_F (ProductEditorTest, ReopenedEditorShowsCurrentValuesWithItsOwnTimer)
{
    playLoudSine (processor);
    openEditor (true);
    closeEditor();

    // Changed while no editor is open; the processor is untouched by the close.
    setNormalised (processor, "Bass", 0.25f);
    setNormalised (processor, "Tube", 1.0f);
    setNormalised (processor, "Phase", 0.0f);

    auto& ed = openEditor (true);
    EXPECT_EQ (ed.sliders.size(), 8);
    EXPECT_EQ (ed.buttons.size(), 3);
    EXPECT_EQ (ed.meters.size(), 1);
    EXPECT_TRUE (ed.isTimerRunning());
    EXPECT_EQ (ed.getTimerInterval(), 41);

    // Sliders hold the parameter's own range: Bass runs over 0..1, while Tube counts its
    // positions, so normalised 1 is 2.0.
    EXPECT_DOUBLE_EQ (dynamic_cast<juce::Slider*> (ed.findChildWithID ("Bass"))->getValue(), 0.25);
    EXPECT_DOUBLE_EQ (dynamic_cast<juce::Slider*> (ed.findChildWithID ("Tube"))->getValue(), 2.0);
    EXPECT_FALSE (dynamic_cast<juce::Button*> (ed.findChildWithID ("Phase"))->getToggleState());

    EditorTest::pumpMessages (60);
    EXPECT_EQ (ed.meters[0]->value, juce::jlimit (0.0, 1.0, processor.dsp->getMeterValue (0)));
    EXPECT_GT (ed.meters[0]->value, 0.0);

    // A knob of the new editor drives its parameter; the old attachments are gone.
    dynamic_cast<juce::Slider*> (ed.findChildWithID ("Bass"))->setValue (0.75, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (normalised (processor, "Bass"), 0.75f);
}

//==============================================================================
TEST_F (ProductEditorTest, OpensWithTheStoredKnobModeSensitivityAndSize)
{
    struct Case
    {
        const char* fileContent; // nullptr: no settings file
        juce::Slider::SliderStyle style;
        // Mouse travel for the whole range, so a larger number means a less sensitive knob.
        int dragPixels;
        float scale;
    };

    const Case cases[] = {
        { nullptr, juce::Slider::RotaryHorizontalVerticalDrag, 215, 1.0f },
        { R"({ "knob_mode": "circular", "knob_sensitivity": "low", "gui_size": "xl" })", juce::Slider::Rotary, 370, 1.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileContent != nullptr ? c.fileContent : "no file");
        const auto file = EditorTest::settingsFile();
        // Settings are read when the editor opens, so the folder is cleared and refilled before
        // that.
        file.getParentDirectory().deleteRecursively();

        if (c.fileContent != nullptr)
        {
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.replaceWithText (c.fileContent));
        }

        auto& ed = openEditor();

        for (auto* slider : ed.sliders)
        {
            EXPECT_EQ (slider->getSliderStyle(), c.style) << slider->getComponentID();
            EXPECT_EQ (slider->getMouseDragSensitivity(), c.dragPixels) << slider->getComponentID();
        }

        EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), c.scale);
        EXPECT_EQ (file.existsAsFile(), c.fileContent != nullptr) << "loading writes nothing";

        closeEditor();
        // The scale factor is shared by the whole process; left at 1.5 it would reach the tests
        // that follow.
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }
}
