/*
 * Paints the component's picture through drawFrame, fitted to the local bounds by the component's
 * own placement setting.
 */
#include "ArtworkImage.h"

#include "FrameDrawing.h"

namespace QVL
{

void ArtworkImage::paint (juce::Graphics& g)
{
    const auto& picture = getImage();

    g.setOpacity (1.0f);
    drawFrame (g, picture, getImagePlacement().appliedTo (picture.getBounds().toFloat(), getLocalBounds().toFloat()));
}

} // namespace QVL
