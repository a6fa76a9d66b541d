/*
 * Shows a meter value as one frame of a vertical film strip, with Meter::setValue storing the
 * value and requesting the repaint.
 */
#include "ImageMeter.h"

#include "FrameDrawing.h"
#include "ResourceImages.h"

namespace QVL
{

ImageMeter::ImageMeter (const juce::String& resourceName, int frames, juce::Rectangle<int> bounds)
{
    setBounds (bounds);
    setValue (0.0);

    reversed = false;
    numFrames = juce::jmax (1, frames);
    image = loadProductImage (resourceName);
    frameWidth = image.getWidth();
    frameHeight = image.getHeight() / numFrames;

    setBounds (bounds);
    setValue (0.0);
}

void ImageMeter::paint (juce::Graphics& g)
{
    // Truncates, so the last step appears only at full scale: with 101 frames, 0.5 gives 50 and
    // 0.999 gives 99.
    const auto k = (int) ((numFrames - 1) * value);
    const auto frame = reversed ? numFrames - 1 - k : k;
    drawFrame (g, image, { 0, frame * frameHeight, frameWidth, frameHeight }, getLocalBounds().toFloat());
}

} // namespace QVL
