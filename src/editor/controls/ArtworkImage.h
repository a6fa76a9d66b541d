#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace QVL
{

/** An image component that draws its picture through drawFrame, so that a
    full-panel picture is as sharp at the small window sizes as the controls. */
class ArtworkImage : public juce::ImageComponent
{
public:
    using juce::ImageComponent::ImageComponent;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtworkImage)
};

} // namespace QVL
