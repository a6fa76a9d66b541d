/*
 * Loads images by name from two resource sets through one helper, which takes the set's lookup
 * function as a parameter.
 */
#include "ResourceImages.h"

#include "ProductResources.h"
#include "SharedResources.h"

namespace QVL
{

namespace
{
using Lookup = const char* (*) (const char*, int&);

juce::Image loadImage (Lookup lookup, const juce::String& resourceName)
{
    int size = 0;
    const auto* data = lookup (resourceName.toRawUTF8(), size);
    // JUCE's cache identifies an image by the address of its data, so repeated loads of a resource
    // can share the decoded pixels.
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}
} // namespace

juce::Image loadProductImage (const juce::String& resourceName)
{
    return loadImage (ProductResources::getNamedResource, resourceName);
}

juce::Image loadSharedImage (const juce::String& resourceName)
{
    return loadImage (SharedResources::getNamedResource, resourceName);
}

} // namespace QVL
