#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace QVL
{

/** An invisible click area: a button that draws nothing. */
class TransparentButton : public juce::Button
{
public:
    TransparentButton() : juce::Button ("TransparentButton") {}

    void paintButton (juce::Graphics&, bool, bool) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransparentButton)
};

} // namespace QVL
