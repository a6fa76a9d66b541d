#pragma once

#include <juce_graphics/juce_graphics.h>

namespace QVL
{

/** The product film strip of that name, decoded once and shared through the
    image cache; a null image for a name the product set does not hold. */
juce::Image loadProductStrip (const juce::String& resourceName);

} // namespace QVL
