#include "About.h"

#include "ProductInfo.h"
#include "ProductResources.h"
#include "SharedResources.h"

#include <cmath>

namespace QVL
{

namespace
{
constexpr int labelInset = 115; // px from the panel's right and top edges
} // namespace

About::About()
    : juce::Component ("About")
{
    setOpaque (true);

    image.setImage (juce::ImageCache::getFromMemory (ProductResources::About_png, ProductResources::About_pngSize));
    // Clicks on the picture land on the image component; the panel hears them there.
    image.addMouseListener (this, true);
    addAndMakeVisible (image);

    versionText = juce::String ("VERSION ") + ProductInfo::version + " BUILD " + ProductInfo::buildNumber;

    const auto typeface = juce::Typeface::createSystemTypefaceFor (SharedResources::source_sans_pro_otf,
                                                                   (size_t) SharedResources::source_sans_pro_otfSize);
    const juce::Font labelFont (typeface);

    // Measured at 16 px although drawn at 14: the label keeps some room to spare.
    const auto width = (int) std::ceil (juce::Font (typeface).withHeight (16.0f).getStringWidthFloat (versionText));
    versionLabel.setSize (width, (int) labelFont.getHeight());
    versionLabel.setText (versionText, juce::dontSendNotification);
    versionLabel.setFont (labelFont);
    addAndMakeVisible (versionLabel);
}

void About::mouseUp (const juce::MouseEvent&)
{
    toBack();
}

void About::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.fillRect (getLocalBounds());
}

void About::resized()
{
    image.setBounds (getLocalBounds());
    versionLabel.setTopLeftPosition (getWidth() - versionLabel.getWidth() - labelInset, labelInset);
}

} // namespace QVL
