#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace QVL
{

/** A push button drawn from a film strip: one frame while released, another
    while held down. There is no hover look. */
class ImageButton : public juce::Button
{
public:
    ImageButton (juce::Image image, juce::Rectangle<int> bounds);

    /** The strip and its frame count (at least 1); repaints. */
    void setImage (juce::Image newImage, int newNumFrames);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    int stateFrames[2] { 0, 1 }; // frame by state: released, pressed
    juce::Image image;
    int numFrames = 1;
    int frameWidth = 0;
    int frameHeight = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageButton)
};

} // namespace QVL
