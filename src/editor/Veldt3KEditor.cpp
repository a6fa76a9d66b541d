#include "Veldt3KEditor.h"

#include "ArtworkPainters.h"
#include "Veldt3KProcessor.h"
#include "controls/ImageMeter.h"
#include "controls/Knob.h"
#include "controls/Toggle.h"

namespace QVL
{

namespace
{
struct ToggleRow
{
    const char* resourceName;
    int x, y, width, height; // top-left bounds
    int parameterIndex;
};

struct KnobRow
{
    const char* resourceName;
    int numFrames;
    int centreX, centreY, size;
    int parameterIndex;
    bool movesWithOtherLevel; // a right-button drag moves the other level knob oppositely
    float sweepDegrees; // the arc its artwork's pointer turns over
};

// In creation order, which is also the z-order and the registries' order.
constexpr ToggleRow toggleRows[] {
    { "SwitchPower_png", 165, 73, 44, 44, 0 },
    { "SwitchInOut_png", 120, 215, 44, 44, 1 },
    { "SwitchLineMic_png", 212, 215, 44, 44, 2 },
};

constexpr KnobRow knobRows[] {
    { "KnobTubeType_png", 3, 490, 244, 86, 3, false, Artwork::tubeSpreadDegrees },
    { "KnobBias_png", 2, 611, 244, 86, 4, false, Artwork::biasSpreadDegrees },
    { "KnobMix_png", 101, 730, 244, 86, 5, false, Artwork::knobSweepDegrees },
    { "KnobBass_png", 101, 490, 93, 86, 6, false, Artwork::knobSweepDegrees },
    { "KnobMid_png", 101, 611, 93, 86, 7, false, Artwork::knobSweepDegrees },
    { "KnobTreble_png", 101, 730, 93, 86, 8, false, Artwork::knobSweepDegrees },
    { "KnobInput_png", 101, 358, 173, 71, 9, true, Artwork::knobSweepDegrees },
    { "KnobOutput_png", 101, 861, 173, 71, 10, true, Artwork::knobSweepDegrees },
};

/** An arc of `sweepDegrees` centred on twelve o'clock, as the slider measures
    its angles: clockwise from twelve o'clock, the end beyond the start. */
juce::Slider::RotaryParameters arcOf (float sweepDegrees)
{
    const auto half = juce::degreesToRadians (sweepDegrees) / 2.0f;
    return { juce::MathConstants<float>::twoPi - half, juce::MathConstants<float>::twoPi + half, true };
}

// The pilot lamp beside the power switch, over the dark lamp in the artwork.
constexpr int pilotLampX = 227, pilotLampY = 87, pilotLampSize = 16;
constexpr int powerParameterIndex = 0;

constexpr int vuMeterKey = 0;
constexpr int meterPeriodMs = 41; // about 24 updates a second
} // namespace

Veldt3KEditor::Veldt3KEditor (Veldt3KProcessor& processorToUse) : BaseEditor (processorToUse)
{
    for (const auto& row : toggleRows)
    {
        auto* toggle = new Toggle (row.resourceName, { row.x, row.y, row.width, row.height });
        toggle->secondFrameIsOn = true;
        attachButton (toggle, row.parameterIndex);
    }

    auto* pilotLamp = new Lamp();
    pilotLamp->setBounds (pilotLampX, pilotLampY, pilotLampSize, pilotLampSize);
    attachLamp (pilotLamp, powerParameterIndex);

    for (const auto& row : knobRows)
    {
        auto* knob = new Knob (row.resourceName, row.numFrames, { row.centreX, row.centreY, row.size, row.size });
        // In circular mode the knob follows the mouse over its artwork's arc.
        knob->setRotaryParameters (arcOf (row.sweepDegrees));

        if (row.movesWithOtherLevel)
        {
            knob->onRightButtonDown = [this]
            { activateLink(); };
            knob->onRightButtonUp = [this]
            { deactivateLink(); };
        }

        attachSlider (knob, row.parameterIndex);
    }

    auto* vuMeter = new ImageMeter ("VUNeedle_png", 101, { 997, 100, 123, 78 });
    addAndMakeVisible (vuMeter);
    meters.set (vuMeterKey, vuMeter);

    if (! isTimerRunning())
        startTimer (meterPeriodMs);

    aboutHotSpot.setBounds (957, 250, 200, 60);
    about.versionLabel.setBounds (about.versionLabel.getBounds().withPosition (baseWidth - 140, 15));

    // Last: the stored knob mode and sensitivity apply to every attached knob.
    menu.loadSettings();
}

Veldt3KEditor::~Veldt3KEditor()
{
    // A window closed during a right-button drag never sees the release; the
    // link must not go on coupling Input and Output for automation meanwhile.
    deactivateLink();
}

void Veldt3KEditor::activateLink()
{
    dynamic_cast<Veldt3KProcessor&> (baseProcessor).inputOutputLink->active = true;
}

void Veldt3KEditor::deactivateLink()
{
    dynamic_cast<Veldt3KProcessor&> (baseProcessor).inputOutputLink->active = false;
}

} // namespace QVL
