#include "Toggle.h"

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

Toggle::Toggle (const juce::String& resourceName, juce::Rectangle<int> bounds)
    : image (loadStrip (resourceName)),
      frameWidth (image.getWidth()),
      frameHeight (image.getHeight() / 2)
{
    setBounds (bounds);
}

void Toggle::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (onDoubleClick)
        onDoubleClick();

    juce::Button::mouseDown (event);
}

void Toggle::paint (juce::Graphics& g)
{
    const auto frame = getToggleState() == secondFrameIsOn ? 1 : 0;
    g.drawImage (image, 0, 0, getWidth(), getHeight(), 0, frame * frameHeight, frameWidth, frameHeight);
}

} // namespace QVL
