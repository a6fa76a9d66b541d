#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace QVL
{

/** An indicator that the editor's timer lights while its meter value is at least 1. */
class Lamp : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        g.setColour (lit ? juce::Colours::red : juce::Colours::darkred.darker());
        g.fillEllipse (getLocalBounds().toFloat());
    }

    bool lit = false;
};

} // namespace QVL
