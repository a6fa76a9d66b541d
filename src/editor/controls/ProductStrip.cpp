/*
 * Finds a film strip's bytes by name in the product resources and decodes them through JUCE's
 * image cache.
 */
#include "ProductStrip.h"

#include "ProductResources.h"

namespace QVL
{

juce::Image loadProductStrip (const juce::String& resourceName)
{
    int size = 0;
    const auto* data = ProductResources::getNamedResource (resourceName.toRawUTF8(), size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

} // namespace QVL
