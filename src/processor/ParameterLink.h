#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** Couples two parameters of a parameter state by their IDs: while active, a
    change of either one moves the other by the link's rule. All values are
    normalised (0..1), whatever the parameters' ranges. */
class ParameterLink : public juce::AudioProcessorValueTreeState::Listener
{
public:
    enum Mode : int32_t
    {
        copy = 0, // the other takes the changed parameter's value
        sameDelta = 1, // the other moves by the same step
        oppositeDelta = 2 // the other moves by the opposite step
    };

    ParameterLink (juce::AudioProcessorValueTreeState& state, const juce::String& firstId,
                   const juce::String& secondId, Mode mode);
    ~ParameterLink() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Set while the link itself moves the other parameter; claimed with one
        exchange, so one propagation runs at a time whatever the threads. */
    std::atomic<bool> updating { false };
    /** The link acts only while set; the editor holds it while a knob is right-dragged. */
    std::atomic<bool> active { false };

    juce::AudioProcessorValueTreeState& parameterState;
    juce::String firstId;
    juce::String secondId;
    /** Last normalised value seen of the first (0) and the second (1) parameter. */
    std::atomic<float> lastValues[2] { { 0.0f }, { 0.0f } };
    Mode mode;

private:
    JUCE_DECLARE_NON_COPYABLE (ParameterLink)
};
