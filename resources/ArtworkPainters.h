#pragma once

#include <juce_graphics/juce_graphics.h>

/** The drawing pieces that the artwork is put together from. Every image is
    drawn at twice the size of the editor area it is shown in, so all sizes
    here are image pixels. */
namespace Artwork
{

namespace Palette
{
const juce::Colour panelTop { 0xff34423a }; // green enamel, lit from above
const juce::Colour panelBottom { 0xff222d27 };
const juce::Colour engraving { 0xffe8dfc6 }; // cream fill of engraved lettering
const juce::Colour brass { 0xffc8a45c };
const juce::Colour brassDark { 0xff7d6231 };
const juce::Colour bakelite { 0xff141414 };
const juce::Colour chrome { 0xffd4d6d8 };
const juce::Colour meterFace { 0xfff2e7c9 };
const juce::Colour meterInk { 0xff262019 };
const juce::Colour meterRed { 0xffb8322a };
} // namespace Palette

/** How far the pointers turn, centred on twelve o'clock: a continuous knob's
    over its whole range, the tube and bias selectors' from their first
    position to their last. The editor's knobs follow the mouse over the same
    arcs, so that the pointer stays under it. */
constexpr float knobSweepDegrees = 270.0f;
constexpr float tubeSpreadDegrees = 120.0f;
constexpr float biasSpreadDegrees = 90.0f;

/** Angle of a continuous knob's pointer for a turn of 0..1, in radians from
    twelve o'clock, clockwise. */
float knobAngle (float turn);

/** Angle of position `index` of a selector with `count` positions spread
    symmetrically over `spreadDegrees`. */
float selectorAngle (int index, int count, float spreadDegrees);

/** The needle's geometry, shared by the meter face on the background and the
    needle strip, so that the needle points at the scale it is drawn over. */
namespace Needle
{
constexpr float frameWidth = 246.0f;
constexpr float frameHeight = 156.0f;
const juce::Point<float> pivot { 123.0f, 212.0f }; // below the window, hidden by its lower edge
constexpr float length = 180.0f;
constexpr float sweepDegrees = 76.0f;

/** Needle angle for a meter reading of 0..1 (left end to right end). */
float angle (float reading);
} // namespace Needle

/** Text in the embedded typeface, placed by the centre of its capitals so
    that labels of one row line up whatever letters they hold. */
class Lettering
{
public:
    explicit Lettering (juce::Typeface::Ptr typeface);

    juce::Path outline (const juce::String& text, juce::Point<float> centre, float capHeight, float tracking = 0.0f) const;

    void draw (juce::Graphics& g, const juce::String& text, juce::Point<float> centre, float capHeight,
               juce::Colour colour, float tracking = 0.0f, float weight = 0.0f) const;

    /** Lettering cut into a panel: a shadowed upper edge, a lit lower edge. */
    void engrave (juce::Graphics& g, const juce::String& text, juce::Point<float> centre, float capHeight,
                  juce::Colour colour = Palette::engraving, float tracking = 0.08f) const;

private:
    juce::Typeface::Ptr typeface;
};

struct RoundKnobStyle
{
    juce::Colour insert; // the coloured disc in the middle of the cap
    juce::Colour pointer;
};

/** A bakelite knob with a knurled skirt, filling a square of `size`; the
    skirt and the pointer turn, the light stays. */
void paintRoundKnob (juce::Graphics& g, float size, float angle, const RoundKnobStyle& style);

/** A pointer knob for stepped selectors. */
void paintPointerKnob (juce::Graphics& g, float size, float angle);

/** A bat-handle toggle switch on its nut, filling a square of `size`. */
void paintToggleSwitch (juce::Graphics& g, float size, bool leverUp);

void paintNeedle (juce::Graphics& g, float reading);

/** The meter scale under the needle, drawn into the needle window `area`. */
void paintMeterFace (juce::Graphics& g, juce::Rectangle<float> area, const Lettering& lettering);

void paintScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle);

void paintGear (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour);

/** A line cut into the panel, shaded like engraved lettering. */
void engraveStroke (juce::Graphics& g, const juce::Path& path, float width, juce::Colour colour = Palette::engraving);

/** Ticks and labels around a knob, engraved into the panel. Labels sit at
    the given angles; ticks are spread evenly between the two end angles. */
struct KnobScale
{
    juce::StringArray labels;
    juce::Array<float> labelAngles;
    int numTicks = 0; // 0: a tick under each label only
    int majorEvery = 1;
    bool arc = true;
};

void engraveKnobScale (juce::Graphics& g, juce::Point<float> centre, float innerRadius, const KnobScale& scale,
                       const Lettering& lettering);

/** Brushed enamel: a vertical gradient with fine horizontal grain. */
void paintBrushedPanel (juce::Image& image, juce::Colour top, juce::Colour bottom, int seed);

} // namespace Artwork
