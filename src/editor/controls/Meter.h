#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace QVL
{

/** A display of a value within 0..1, fed by the editor's timer. */
class Meter : public juce::Component
{
public:
    void paint (juce::Graphics& g) override = 0;

    /** Stores v limited to 0..1 and repaints, unless v equals the stored value. */
    virtual void setValue (double v);

    std::function<juce::String (double)> valueToText;
    juce::Label* valueLabel = nullptr; // optional text display, not owned
    double value = 0.0;
};

} // namespace QVL
