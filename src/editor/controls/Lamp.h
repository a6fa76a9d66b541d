#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace QVL
{

/** A jewel indicator lamp that the editor's timer lights, from a meter value
    or a parameter. */
class Lamp : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        const auto jewel = getLocalBounds().toFloat();
        const auto radius = jewel.getWidth() * 0.5f;
        const auto centre = jewel.getCentre();
        const auto hotSpot = centre - juce::Point<float> (radius * 0.25f, radius * 0.3f);

        // Lit, the filament shows through the glass: bright at its middle,
        // deep amber at the rim; dark, the glass only reflects the room.
        juce::ColourGradient glass (lit ? juce::Colour (0xfffff2c4) : juce::Colour (0xff6e4424), hotSpot,
                                    lit ? juce::Colour (0xffb4400e) : juce::Colour (0xff1e0d06), centre + juce::Point<float> (radius, radius),
                                    true);
        glass.addColour (0.45, lit ? juce::Colour (0xffffa638) : juce::Colour (0xff42220f));
        g.setGradientFill (glass);
        g.fillEllipse (jewel);

        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.drawEllipse (jewel.reduced (0.5f), 1.0f);
        g.setColour (juce::Colours::white.withAlpha (lit ? 0.75f : 0.35f));
        g.fillEllipse (juce::Rectangle<float> (radius * 0.5f, radius * 0.35f).withCentre (centre - juce::Point<float> (radius * 0.35f, radius * 0.45f)));
    }

    /** Repaints only when the state changes. */
    void setLit (bool shouldBeLit)
    {
        if (shouldBeLit != lit)
        {
            lit = shouldBeLit;
            repaint();
        }
    }

    bool lit = false;
};

} // namespace QVL
