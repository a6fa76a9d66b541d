#pragma once

#include <juce_graphics/juce_graphics.h>

namespace QVL
{

/** Draws the source rectangle of an image scaled into the destination, as
    sharp at every window size as at its native one.

    The artwork is twice the size it is shown at, and the renderer's
    resampling looks at only the four source pixels nearest to each screen
    pixel: that is exact for halving, but at the smaller window sizes (less
    than half the artwork's pixels) it skips rows and columns, and thin
    lettering falls apart. There the frame is first reduced by averaging
    every source pixel it covers, once per image, frame and size, and the
    reduction is kept with the image for the next paint. */
void drawFrame (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> source,
                juce::Rectangle<float> destination);

/** The same for the whole image. */
void drawFrame (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> destination);

/** The area-averaged reduction of the source rectangle to width x height:
    each pixel of the result is the mean of the source area it covers. */
juce::Image reduceByAveraging (const juce::Image& image, juce::Rectangle<int> source, int width, int height);

} // namespace QVL
