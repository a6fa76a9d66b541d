#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace QVL
{

/** A two-state switch drawn from a two-frame strip; the frame follows the
    toggle state only, never the pressed or hover state. */
class Toggle : public juce::ToggleButton
{
public:
    Toggle (const juce::String& resourceName, juce::Rectangle<int> bounds);

    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    bool secondFrameIsOn = false; // true: frame 1 shows the on state
    std::function<void()> onDoubleClick;
    juce::Image image;
    int frameWidth = 0;
    int frameHeight = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toggle)
};

} // namespace QVL
