/*
 * Draws a slider as one frame of a vertical film strip, picked from its value at each paint.
 * Right-button hooks run before the slider handles the same mouse event, and snapValue replaces
 * attempted values while snapping is on.
 */
#include "Knob.h"

#include "FrameDrawing.h"
#include "ResourceImages.h"

namespace QVL
{

// A centre of 490, 244 with size 86 puts the corner at 447, 201. Members initialise in declaration
// order, so image and numFrames must stay declared before frameHeight.
Knob::Knob (const juce::String& resourceName, int frames, juce::Rectangle<int> centre)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
      area (centre.getX() - centre.getWidth() / 2, centre.getY() - centre.getHeight() / 2, centre.getWidth(), centre.getHeight()),
      image (loadProductImage (resourceName)),
      numFrames (juce::jmax (1, frames)),
      frameWidth (image.getWidth()),
      frameHeight (image.getHeight() / numFrames)
{
    setBounds (area);
}

Knob::~Knob()
{
    // The look-and-feel must not be deleted while this component still refers to it.
    if (ownedLookAndFeel != nullptr)
        setLookAndFeel (nullptr);
}

void Knob::mouseDown (const juce::MouseEvent& event)
{
    // The hook runs first, so its effect is in place before the slider starts the drag.
    if (event.mods.isRightButtonDown() && onRightButtonDown)
        onRightButtonDown();

    juce::Slider::mouseDown (event);
}

void Knob::mouseUp (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() && onRightButtonUp)
        onRightButtonUp();

    juce::Slider::mouseUp (event);
}

void Knob::paint (juce::Graphics& g)
{
    const auto minimum = getMinimum();
    // The range must not be empty, as it is the divisor. With 3 frames over 0 to 2, value 1 gives
    // frame 1.
    const auto frame = (int) ((double) (numFrames - 1) / (getMaximum() - minimum) * (getValue() - minimum));

    drawFrame (g, image, { 0, frame * frameHeight, frameWidth, frameHeight }, area.withZeroOrigin().toFloat());

    if (caption.isNotEmpty())
    {
        if (captionFont != nullptr)
            g.setFont (*captionFont);

        g.setColour (captionColour);
        g.drawText (caption, captionX, captionY, area.getWidth(), area.getHeight(), juce::Justification::centred, false);
    }
}

double Knob::snapValue (double attemptedValue, DragMode)
{
    if (! snapping)
        return attemptedValue;

    // The first match wins, so thresholds must ascend. With thresholds 0.25, 0.75 and values 0,
    // 0.5, an attempted 0.6 becomes 0.5 and 0.9 falls through to 1.
    for (int i = 0; i < snapThresholds.size(); ++i)
        if (snapThresholds.getUnchecked (i) >= attemptedValue)
            return i < snapValues.size() ? snapValues.getUnchecked (i) : 0.0;

    return 1.0;
}

void Knob::setOwnedLookAndFeel (std::unique_ptr<juce::LookAndFeel> newLookAndFeel)
{
    // Switch first: the assignment below deletes the old one.
    setLookAndFeel (newLookAndFeel.get());
    ownedLookAndFeel = std::move (newLookAndFeel);
}

void Knob::setCaption (const juce::String& text, const juce::Font* font, juce::Colour colour, int x, int y)
{
    caption = text;
    captionFont = font;
    captionColour = colour;
    captionX = x;
    captionY = y;
    repaint();
}

void Knob::setSnapping (juce::Array<double> values, juce::Array<double> thresholds)
{
    snapValues = std::move (values);
    snapThresholds = std::move (thresholds);
    snapping = true;
}

} // namespace QVL
