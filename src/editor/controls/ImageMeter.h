#pragma once

#include "Meter.h"

namespace QVL
{

/** A meter that shows the film-strip frame of its value. */
class ImageMeter : public Meter
{
public:
    ImageMeter (const juce::String& resourceName, int numFrames, juce::Rectangle<int> bounds);

    void paint (juce::Graphics& g) override;

    bool reversed = false; // frames counted from the end of the strip
    juce::Image image;
    int numFrames = 1;
    int frameWidth = 0;
    int frameHeight = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageMeter)
};

} // namespace QVL
