#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace QVL
{

/** A rotary slider that shows the film-strip frame of its value. Right-button
    hooks run at the start and end of a right-button drag, which otherwise
    moves the knob exactly like a left-button drag. */
class Knob : public juce::Slider
{
public:
    /** centre: x and y are the knob's centre, width and height its size. */
    Knob (const juce::String& resourceName, int numFrames, juce::Rectangle<int> centre);
    ~Knob() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    double snapValue (double attemptedValue, DragMode dragMode) override;

    /** Takes ownership of a look-and-feel and uses it for this knob. */
    void setOwnedLookAndFeel (std::unique_ptr<juce::LookAndFeel> lookAndFeel);
    /** Text drawn centred over the knob; the font must outlive the knob. */
    void setCaption (const juce::String& text, const juce::Font* font, juce::Colour colour, int x, int y);
    /** Dragged values replaced by snapValues[i] for the first threshold i at or above them. */
    void setSnapping (juce::Array<double> values, juce::Array<double> thresholds);

    std::function<void()> onRightButtonDown;
    std::function<void()> onRightButtonUp;
    juce::Rectangle<int> area;
    bool snapping = false;
    juce::Array<double> snapValues;
    juce::Array<double> snapThresholds;
    juce::Image image;
    int numFrames = 1;
    int frameWidth = 0;
    int frameHeight = 0;
    std::unique_ptr<juce::LookAndFeel> ownedLookAndFeel;
    juce::String caption;
    const juce::Font* captionFont = nullptr;
    juce::Colour captionColour { (juce::uint32) 0 };
    int captionX = 0;
    int captionY = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace QVL
