#include "ImageMeter.h"

#include "ProductResources.h"

namespace QVL
{

namespace
{
/** The product strip of that name, decoded once and shared through the image cache. */
juce::Image loadStrip (const juce::String& resourceName)
{
    int size = 0;
    const auto* data = ProductResources::getNamedResource (resourceName.toRawUTF8(), size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}
} // namespace

ImageMeter::ImageMeter (const juce::String& resourceName, int frames, juce::Rectangle<int> bounds)
{
    setBounds (bounds);
    setValue (0.0);

    reversed = false;
    numFrames = juce::jmax (1, frames);
    image = loadStrip (resourceName);
    frameWidth = image.getWidth();
    frameHeight = image.getHeight() / numFrames;

    setBounds (bounds);
    setValue (0.0);
}

void ImageMeter::paint (juce::Graphics& g)
{
    const auto k = (int) ((numFrames - 1) * value);
    const auto frame = reversed ? numFrames - 1 - k : k;
    g.drawImage (image, 0, 0, getWidth(), getHeight(), 0, frame * frameHeight, frameWidth, frameHeight);
}

} // namespace QVL
