#pragma once

#include "controls/ArtworkImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace QVL
{

/** The About panel: a full-size picture over the artwork with the version
    line. It waits behind the opaque artwork until brought to the front, and a
    click on the picture sends it back. */
class About : public juce::Component
{
public:
    About();

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label versionLabel;
    ArtworkImage image { "AboutBackground" };
    juce::String versionText;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (About)
};

} // namespace QVL
