#include "Toggle.h"

#include "FrameDrawing.h"
#include "ResourceImages.h"

namespace QVL
{

Toggle::Toggle (const juce::String& resourceName, juce::Rectangle<int> bounds)
    : image (loadProductImage (resourceName)),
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

// Drawn in the button's paint hook: the button's own paint keeps the record
// of the state it last showed, by which it ends a flashed press (a click from
// the keyboard or from accessibility).
void Toggle::paintButton (juce::Graphics& g, bool, bool)
{
    const auto frame = getToggleState() == secondFrameIsOn ? 1 : 0;
    drawFrame (g, image, { 0, frame * frameHeight, frameWidth, frameHeight }, getLocalBounds().toFloat());
}

} // namespace QVL
