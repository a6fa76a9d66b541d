#pragma once

#include <juce_graphics/juce_graphics.h>

namespace QVL
{

/** The image of that name in the product or the shared resource set, decoded
    once and shared through the image cache; a null image for a name the set
    does not hold. */
juce::Image loadProductImage (const juce::String& resourceName);
juce::Image loadSharedImage (const juce::String& resourceName);

} // namespace QVL
