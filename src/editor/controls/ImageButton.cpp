#include "ImageButton.h"

#include "FrameDrawing.h"

namespace QVL
{

ImageButton::ImageButton (juce::Image initialImage, juce::Rectangle<int> bounds)
    : juce::Button ("ImageButton")
{
    setBounds (bounds);
    setImage (std::move (initialImage), 1);
}

void ImageButton::setImage (juce::Image newImage, int newNumFrames)
{
    // A frame count below 1 would divide by zero; the strip then counts as one frame.
    numFrames = juce::jmax (1, newNumFrames);

    if (newImage != image)
        image = std::move (newImage);

    frameWidth = image.getWidth();
    frameHeight = image.getHeight() / numFrames;
    repaint();
}

void ImageButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    const auto frame = stateFrames[shouldDrawButtonAsDown ? 1 : 0];
    drawFrame (g, image, { 0, frame * frameHeight, frameWidth, frameHeight }, getLocalBounds().toFloat());
}

} // namespace QVL
