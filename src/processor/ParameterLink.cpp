#include "ParameterLink.h"

ParameterLink::ParameterLink (juce::AudioProcessorValueTreeState& state, const juce::String& first,
                              const juce::String& second, Mode modeToUse)
    : parameterState (state), firstId (first), secondId (second), mode (modeToUse)
{
    parameterState.addParameterListener (firstId, this);
    parameterState.addParameterListener (secondId, this);
    lastValues[0] = parameterState.getParameter (firstId)->getValue();
    lastValues[1] = parameterState.getParameter (secondId)->getValue();
}

ParameterLink::~ParameterLink()
{
    // Unregistering keeps a change arriving during teardown from reaching a
    // deleted link.
    parameterState.removeParameterListener (firstId, this);
    parameterState.removeParameterListener (secondId, this);
}

void ParameterLink::parameterChanged (const juce::String& parameterID, float newValue)
{
    auto* changed = parameterState.getParameter (parameterID);

    if (changed == nullptr)
        return;

    const float value = changed->convertTo0to1 (newValue);
    const int which = parameterID == firstId ? 0 : 1;

    // One propagation at a time, claimed in a single step. A change the link
    // makes itself only needs recording, or it would bounce back; so does a
    // change on another thread while a propagation runs: each thread holds its
    // own parameter's listener lock here, and two propagations would each wait
    // for the other's. An inactive link only records too.
    if (! active.load() || updating.exchange (true))
    {
        lastValues[which].exchange (value);
        return;
    }

    struct UpdatingGuard
    {
        ~UpdatingGuard() { flag = false; }
        std::atomic<bool>& flag;
    } guard { updating };

    auto* other = parameterState.getParameter (which == 0 ? secondId : firstId);
    const float previous = lastValues[which].load();
    const float otherValue = other->getValue();

    float target = value;

    if (mode == oppositeDelta)
        target = otherValue - (value - previous);
    else if (mode == sameDelta)
        target = otherValue + (value - previous);

    lastValues[which].exchange (value);

    // The parameter's own setValue keeps the target within its range, and an
    // overshoot is not remembered; listeners (the host among them) hear the
    // value the parameter really took.
    other->beginChangeGesture();
    other->setValue (target);
    other->sendValueChangedMessageToListeners (other->getValue());
    other->endChangeGesture();
}
