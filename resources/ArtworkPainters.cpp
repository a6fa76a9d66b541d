/*
 * Draws the knobs, switches, meter, screws, gear, lettering and brushed metal from paths,
 * gradients and per-pixel noise. Angles are radians clockwise from straight up, so the same value
 * can place a tick, bound an arc or rotate a pointer; knobAngle, selectorAngle and Needle::angle
 * supply them. Shapes are built up in layers, shadows first and highlights late, so the order of
 * calls matters. Text goes through Lettering::outline, which returns a centred path for filling or
 * measuring. The painters keep nothing between calls, but mostly leave their last colour or
 * gradient set on the Graphics they are given.
 */
#include "ArtworkPainters.h"

namespace Artwork
{

namespace
{

using juce::Colour;
using juce::ColourGradient;
using juce::Path;
using juce::Point;
using juce::Rectangle;

// Light falls from the upper left onto the whole front panel.
const float lightAngle = juce::degreesToRadians (-45.0f);

// Turns centre and radius into the bounding square that JUCE's ellipse calls expect.
Rectangle<float> circle (Point<float> centre, float radius)
{
    return Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
}

// A linear gradient lit from the upper left across the given circle.
ColourGradient litAcross (Point<float> centre, float radius, Colour lit, Colour shaded)
{
    // 0.7 is close to the sine and cosine of 45 degrees, so the gradient starts and ends almost on
    // the circle's edge along the diagonal.
    const Point<float> offset (radius * 0.7f, radius * 0.7f);
    return ColourGradient (lit, centre - offset, shaded, centre + offset, false);
}

// Passing the darker colour as lit turns the light round, which makes the disc look hollow instead
// of raised; several painters use it that way.
void fillLitCircle (juce::Graphics& g, Point<float> centre, float radius, Colour lit, Colour shaded)
{
    g.setGradientFill (litAcross (centre, radius, lit, shaded));
    g.fillEllipse (circle (centre, radius));
}

// A soft white gleam on the upper left of a glossy round surface.
void paintGleam (juce::Graphics& g, Point<float> centre, float radius, float strength)
{
    // The bright point lies about 0.55 of the radius from the centre. The fade reaches 0.75 of the
    // radius from there, past the rim on that side, and the circle filled below cuts it off.
    const auto spot = centre + Point<float> (-0.35f * radius, -0.42f * radius);
    g.setGradientFill (ColourGradient (juce::Colours::white.withAlpha (strength), spot,
                                       juce::Colours::white.withAlpha (0.0f), spot + Point<float> (0.0f, radius * 0.75f), true));
    g.fillEllipse (circle (centre, radius));
}

// The transform lets callers stroke a shifted copy for a highlight or shadow without building a
// second path.
void strokeRounded (juce::Graphics& g, const Path& path, float width, const juce::AffineTransform& transform = {})
{
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded), transform);
}

// Builds a radial line between two distances from the centre. A negative radius falls on the
// opposite side, which paintScrew uses to run its slot right through the middle.
Path lineAt (Point<float> centre, float angle, float fromRadius, float toRadius)
{
    Path line;
    line.startNewSubPath (centre.getPointOnCircumference (fromRadius, angle));
    line.lineTo (centre.getPointOnCircumference (toRadius, angle));
    return line;
}

} // namespace

// Turn 0 gives minus half the sweep, 0.5 straight up and 1 plus half the sweep. Knob frames and
// scale labels both come through here, which keeps pointer and marks in line.
float knobAngle (float turn)
{
    return juce::degreesToRadians (-0.5f * knobSweepDegrees + knobSweepDegrees * turn);
}

float selectorAngle (int index, int count, float spreadDegrees)
{
    // A single position has no spread to divide, so it points straight up. For a count of three
    // the turns are 0, 0.5 and 1, giving minus half the spread, zero and plus half.
    const auto turn = count > 1 ? static_cast<float> (index) / static_cast<float> (count - 1) : 0.5f;
    return juce::degreesToRadians (spreadDegrees * (turn - 0.5f));
}

// Reading 0 is the left end, 0.5 upright and 1 the right end. The face and the needle both use it,
// so a tick and the needle agree for the same reading.
float Needle::angle (float reading)
{
    return juce::degreesToRadians (sweepDegrees * (reading - 0.5f));
}

//==============================================================================
Lettering::Lettering (juce::Typeface::Ptr face)
    : typeface (std::move (face))
{
}

// Returns the text as a path whose ink is centred on centre.x and whose capitals are centred on
// centre.y. It draws nothing, so engraveKnobScale can use it for measuring as well.
juce::Path Lettering::outline (const juce::String& text, juce::Point<float> centre, float capHeight, float tracking) const
{
    // The font's cap height sets the size, so a label is as tall as asked
    // whatever the typeface's ascent.
    // Measured on the outline: a glyph's bounding box is its whole line's
    // height, which would make every label about half as tall as asked.
    const juce::Font unit (typeface);
    // A trial H at a height of 100 shows what part of the font height a capital fills. The
    // typeface must have a drawn H, since the ratio is divided by below.
    juce::GlyphArrangement capital;
    capital.addLineOfText (unit.withHeight (100.0f), "H", 0.0f, 0.0f);
    juce::Path capitalOutline;
    capital.createPath (capitalOutline);
    const auto capRatio = capitalOutline.getBounds().getHeight() / 100.0f;

    // If the trial H came out 70 high, the ratio would be 0.7 and a cap height of 14 would ask for
    // a font height of 20. The tracking is a share of the font height, so it grows with the text.
    const auto font = unit.withHeight (capHeight / capRatio).withExtraKerningFactor (tracking);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);

    juce::Path path;
    glyphs.createPath (path);

    // Trailing tracking after the last letter would pull the text off centre.
    const auto width = path.getBounds().getWidth();
    // The ink may start a little off x = 0, so its real left edge is taken out when centring.
    const auto left = path.getBounds().getX();
    // The text was laid on a baseline at y = 0. Moving that down by half the cap height centres
    // the capitals, while descenders hang below and do not shift the line.
    path.applyTransform (juce::AffineTransform::translation (centre.x - left - width * 0.5f, centre.y + capHeight * 0.5f));
    return path;
}

// Flat lettering in one colour. The weight adds half its width on each side of the outline, so
// capitals 30 high with a weight of 2.5 end up 32.5 high.
void Lettering::draw (juce::Graphics& g, const juce::String& text, juce::Point<float> centre, float capHeight,
                      juce::Colour colour, float tracking, float weight) const
{
    const auto path = outline (text, centre, capHeight, tracking);
    g.setColour (colour);
    g.fillPath (path);

    // The one embedded face is a regular weight; a stroke round the outline makes it bolder.
    if (weight > 0.0f)
        g.strokePath (path, juce::PathStrokeType (weight, juce::PathStrokeType::curved));
}

// Makes letters look cut into the metal: a dark copy slightly above, a faint light one slightly
// below, then the coloured text. The text must come last, as it covers all but thin slivers of the
// two copies.
void Lettering::engrave (juce::Graphics& g, const juce::String& text, juce::Point<float> centre, float capHeight,
                         juce::Colour colour, float tracking) const
{
    const auto path = outline (text, centre, capHeight, tracking);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillPath (path, juce::AffineTransform::translation (0.0f, -1.2f));
    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.fillPath (path, juce::AffineTransform::translation (0.0f, 1.4f));
    g.setColour (colour);
    g.fillPath (path);
}

//==============================================================================
void paintRoundKnob (juce::Graphics& g, float size, float angle, const RoundKnobStyle& style)
{
    const auto s = size / 172.0f; // proportions are those of the large knob
    const Point<float> c (size * 0.5f, size * 0.5f);

    Path skirt;
    skirt.addEllipse (circle (c, 76.0f * s));
    // The shadow takes whole pixels, so its shape is rounded on the small knob: at size 142 the
    // blur is 6 and the offset (2, 4), against 7 and (3, 5) at 172.
    juce::DropShadow (juce::Colours::black.withAlpha (0.65f), juce::roundToInt (7.0f * s),
                      { juce::roundToInt (3.0f * s), juce::roundToInt (5.0f * s) })
        .drawForPath (g, skirt);

    fillLitCircle (g, c, 76.0f * s, Colour (0xff3a3a3a), Colour (0xff080808));

    // Knurling on the skirt: each ridge catches the light by where it stands, not by the knob's turn.
    constexpr int numRidges = 48;
    // 48 ridges stand 7.5 degrees apart round the skirt.
    for (int i = 0; i < numRidges; ++i)
    {
        // The knob's angle is included, so the ridges travel with it from frame to frame.
        const auto theta = angle + juce::MathConstants<float>::twoPi * static_cast<float> (i) / numRidges;
        // Runs from 1 for a ridge facing the light at the upper left to 0 for one directly
        // opposite, and mixes the two greys below.
        const auto lit = 0.5f + 0.5f * std::cos (theta - lightAngle);
        g.setColour (Colour (0xff0c0c0c).interpolatedWith (Colour (0xff747474), lit));
        strokeRounded (g, lineAt (c, theta, 67.0f * s, 74.5f * s), 2.4f * s);
    }

    // Covers the skirt up to radius 64, so the ridges, which start at 67, stay visible as a ring
    // round it.
    fillLitCircle (g, c, 64.0f * s, Colour (0xff343434), Colour (0xff040404));
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    g.drawEllipse (circle (c, 63.0f * s), 1.6f * s);

    // The top is a shallow dish: lit where the body is shaded.
    fillLitCircle (g, c, 55.0f * s, Palette::bakelite.darker (0.6f), Colour (0xff2a2a2a));

    // The coloured insert tells the knobs apart. It ends at radius 19, inside the start of the
    // pointer line at 26.
    fillLitCircle (g, c, 19.0f * s, style.insert.brighter (0.5f), style.insert.darker (0.7f));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (circle (c, 19.0f * s), 1.4f * s);

    // A wider dark line, 1.5 lower, goes under the pointer so that it stands off the dish.
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    strokeRounded (g, lineAt (c + Point<float> (0.0f, 1.5f * s), angle, 26.0f * s, 62.0f * s), 7.5f * s);
    g.setColour (style.pointer);
    strokeRounded (g, lineAt (c, angle, 26.0f * s, 62.0f * s), 6.0f * s);

    // Drawn last, over the pointer too, and without the angle, so the reflection stays still while
    // the knob turns.
    paintGleam (g, c, 64.0f * s, 0.22f);
}

void paintPointerKnob (juce::Graphics& g, float size, float angle)
{
    // The measurements below are for a 172 pixel frame and are scaled from there.
    const auto s = size / 172.0f;
    const Point<float> c (size * 0.5f, size * 0.5f);

    // The round base under the pointer stays put.
    fillLitCircle (g, c, 44.0f * s, Colour (0xff4a4a4a), Colour (0xff0a0a0a));
    g.setColour (juce::Colours::black);
    g.drawEllipse (circle (c, 44.0f * s), 1.5f * s);

    // A tapering blade with a round back, built pointing up at the origin.
    Path blade;
    // Up is negative y. The blade is 12 wide at its tip, 77 above the origin, and widens to 74 at
    // y = 4.
    blade.startNewSubPath (-6.0f * s, -77.0f * s);
    blade.lineTo (6.0f * s, -77.0f * s);
    blade.lineTo (37.0f * s, 4.0f * s);
    // Goes clockwise from the right (90 degrees) through the bottom to the left (270). It begins
    // at (37, 4), where the last line ended, so the side runs into the round back without a gap.
    blade.addCentredArc (0.0f, 4.0f * s, 37.0f * s, 37.0f * s, 0.0f, juce::MathConstants<float>::halfPi,
                         juce::MathConstants<float>::halfPi * 3.0f);
    blade.closeSubPath();
    auto pointer = blade.createPathWithRoundedCorners (5.0f * s);
    // The rotation has to come before the move to the centre: the blade is built round the origin,
    // and moving it first would swing it round the frame's corner.
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (c));

    // Made from the turned pointer with a fixed offset, so the shadow falls to the lower right in
    // each position.
    juce::DropShadow (juce::Colours::black.withAlpha (0.7f), juce::roundToInt (7.0f * s),
                      { juce::roundToInt (3.0f * s), juce::roundToInt (5.0f * s) })
        .drawForPath (g, pointer);

    // The gradient is set in frame coordinates and not rotated with the path, so the light keeps
    // coming from the upper left.
    g.setGradientFill (litAcross (c, 70.0f * s, Colour (0xff404040), Colour (0xff050505)));
    g.fillPath (pointer);
    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.strokePath (pointer, juce::PathStrokeType (1.5f * s));

    fillLitCircle (g, c, 20.0f * s, Colour (0xff0a0a0a), Colour (0xff2e2e2e));

    g.setColour (Palette::engraving);
    // Ends at 68, short of the blade's tip at 77, and uses the same angle as the blade.
    strokeRounded (g, lineAt (c, angle, 28.0f * s, 68.0f * s), 5.0f * s);

    paintGleam (g, c, 32.0f * s, 0.2f);
}

void paintToggleSwitch (juce::Graphics& g, float size, bool leverUp)
{
    // Measurements are for an 88 pixel frame.
    const auto s = size / 88.0f;
    const Point<float> c (size * 0.5f, size * 0.5f);

    fillLitCircle (g, c, 30.0f * s, Colour (0xffe2e2e2), Colour (0xff5a5a5a));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (circle (c, 30.0f * s), 1.2f * s);

    Path nut;
    // A first corner at 30 degrees gives the hexagon flat edges at top and bottom, across the
    // lever's travel.
    nut.addPolygon (c, 6, 22.0f * s, juce::MathConstants<float>::pi / 6.0f);
    g.setGradientFill (litAcross (c, 22.0f * s, Colour (0xfff6f6f6), Colour (0xff7a7a7a)));
    g.fillPath (nut);
    g.setColour (Colour (0xff3c3c3c));
    g.strokePath (nut, juce::PathStrokeType (1.2f * s));

    // Dark on the lit side and light on the other, so the collar looks sunk where the lever comes
    // out.
    fillLitCircle (g, c, 11.0f * s, Colour (0xff202020), Colour (0xff909090));

    // The bat: it narrows toward its ball end; a lever that is up throws its
    // shadow down on the nut, one that is down throws it down on the panel.
    const auto direction = leverUp ? -1.0f : 1.0f;
    // y grows downwards, so an upward lever needs the negative direction. The ball's centre is 31
    // from the middle and its radius 8, reaching 39 of the 44 available.
    const auto tip = c + Point<float> (0.0f, direction * 31.0f * s);
    Path lever;
    // 14 wide at the pivot and 9 at the tip.
    lever.startNewSubPath (c.x - 7.0f * s, c.y);
    lever.lineTo (c.x + 7.0f * s, c.y);
    lever.lineTo (tip.x + 4.5f * s, tip.y);
    lever.lineTo (tip.x - 4.5f * s, tip.y);
    lever.closeSubPath();
    lever.addEllipse (circle (tip, 8.0f * s));

    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), juce::roundToInt (3.0f * s),
                      { juce::roundToInt (2.0f * s), juce::roundToInt (3.0f * s) })
        .drawForPath (g, lever);

    // Both ends share y = 0, so the shading runs straight across the lever. The highlight at 0.35
    // falls 2.4 left of its middle, on the lit side.
    ColourGradient metal (Colour (0xffa8a8a8), c.x - 8.0f * s, 0.0f, Colour (0xff4c4c4c), c.x + 8.0f * s, 0.0f, false);
    metal.addColour (0.35, Colour (0xfffafafa));
    g.setGradientFill (metal);
    g.fillPath (lever);

    // The ball is painted again over the bat with its own radial shading, or it would look like
    // part of the flat lever.
    g.setGradientFill (ColourGradient (juce::Colours::white, tip + Point<float> (-2.5f * s, -2.5f * s),
                                       Colour (0xff5c5c5c), tip + Point<float> (5.0f * s, 5.0f * s), true));
    g.fillEllipse (circle (tip, 8.0f * s));
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawEllipse (circle (tip, 8.0f * s), 1.0f * s);
}

// Draws in plain pixels with no size to scale by; pivot and length are fixed for the needle's
// frame.
void paintNeedle (juce::Graphics& g, float reading)
{
    const auto angle = Needle::angle (reading);
    const auto& pivot = Needle::pivot;

    // Tapered blade from below the window's lower edge to the tip.
    Path blade;
    // Begins 40 pixels above the pivot, so nothing is drawn round the pivot itself.
    blade.startNewSubPath (-1.8f, -40.0f);
    blade.lineTo (1.8f, -40.0f);
    blade.lineTo (0.7f, -Needle::length);
    blade.lineTo (-0.7f, -Needle::length);
    blade.closeSubPath();

    g.setColour (juce::Colours::black.withAlpha (0.22f));
    // The shadow's offset is added to the pivot after the rotation, so it falls the same way at
    // each reading.
    g.fillPath (blade, juce::AffineTransform::rotation (angle).translated (pivot + Point<float> (3.0f, 3.5f)));
    g.setColour (Colour (0xff141210));
    g.fillPath (blade, juce::AffineTransform::rotation (angle).translated (pivot));
}

void paintMeterFace (juce::Graphics& g, juce::Rectangle<float> area, const Lettering& lettering)
{
    // Puts the caller's clip region back on return; paintMeterWindow goes on to letter a caption
    // outside the window, which would otherwise be cut away.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area.toNearestInt());

    // Lit from behind: warmest low in the middle.
    const auto pivot = area.getTopLeft() + Needle::pivot;
    g.setGradientFill (ColourGradient (Palette::meterFace.brighter (0.1f), area.getCentreX(), area.getBottom() - 20.0f,
                                       Palette::meterFace.darker (0.25f), area.getX(), area.getY(), true));
    g.fillRect (area);

    // A VU meter reads voltage: a mark's place is 10^(dB / 20), +3 at the right end.
    struct Mark
    {
        // Level on the scale; the label leaves out the minus sign, which the "-" near the left end
        // stands for.
        float dB;
        const char* label;
    };
    const Mark marks[] = { { -20.0f, "20" }, { -10.0f, "10" }, { -7.0f, "7" }, { -5.0f, "5" }, { -3.0f, "3" }, { -2.0f, "" }, { -1.0f, "1" }, { 0.0f, "0" }, { 1.0f, "1" }, { 2.0f, "2" }, { 3.0f, "3" } };
    // Turns decibels into a reading from 0 to 1: +3 gives 1, 0 gives about 0.71, -3 about 0.5 and
    // -20 about 0.07, which is why the marks crowd together on the left.
    const auto readingOf = [] (float dB)
    { return std::pow (10.0f, (dB - 3.0f) / 20.0f); };
    const auto scaleRadius = 164.0f;

    Path arc;
    // The dark line stops at 0 dB, where the red band takes over.
    arc.addCentredArc (pivot.x, pivot.y, scaleRadius, scaleRadius, 0.0f, Needle::angle (0.0f), Needle::angle (readingOf (0.0f)), true);
    g.setColour (Palette::meterInk);
    g.strokePath (arc, juce::PathStrokeType (1.6f));

    Path redBand;
    // A 6 pixel stroke centred 3 pixels further out covers radii 164 to 170, so the band sits on
    // top of the scale line's radius and stays clear of the needle's side.
    redBand.addCentredArc (pivot.x, pivot.y, scaleRadius + 3.0f, scaleRadius + 3.0f, 0.0f, Needle::angle (readingOf (0.0f)), Needle::angle (1.0f), true);
    g.setColour (Palette::meterRed);
    g.strokePath (redBand, juce::PathStrokeType (6.0f));

    for (const auto& mark : marks)
    {
        // Ticks are placed through Needle::angle, so a needle frame at the same reading points
        // straight at them.
        const auto angle = Needle::angle (readingOf (mark.dB));
        const auto ink = mark.dB > 0.0f ? Palette::meterRed : Palette::meterInk;
        g.setColour (ink);
        g.strokePath (lineAt (pivot, angle, scaleRadius, scaleRadius + 12.0f), juce::PathStrokeType (2.0f));
        // Labels large enough to read leave no room for one at -2: its tick stands alone.
        if (*mark.label != 0)
            lettering.draw (g, mark.label, pivot.getPointOnCircumference (scaleRadius + 22.0f, angle), 14.0f, ink, 0.0f, 0.3f);
    }

    // Fine marks every half decibel from -3 to +3, where the needle mostly rests.
    for (float dB = -3.0f; dB < 3.0f; dB += 0.5f)
    {
        g.setColour (dB >= 0.0f ? Palette::meterRed : Palette::meterInk);
        g.strokePath (lineAt (pivot, Needle::angle (readingOf (dB)), scaleRadius, scaleRadius + 6.0f), juce::PathStrokeType (1.2f));
    }

    // The signs stand 20 pixels inside the arc at readings 0.05 and 0.95, a little in from both
    // ends.
    lettering.draw (g, "-", pivot.getPointOnCircumference (scaleRadius - 20.0f, Needle::angle (0.05f)), 12.0f, Palette::meterInk, 0.0f, 2.0f);
    lettering.draw (g, "+", pivot.getPointOnCircumference (scaleRadius - 20.0f, Needle::angle (0.95f)), 12.0f, Palette::meterRed, 0.0f, 1.5f);
    lettering.draw (g, "VU", { pivot.x, area.getY() + 108.0f }, 16.0f, Palette::meterInk, 0.12f, 1.0f);

    // The lower edge hides the needle's pivot; the glass's rim shades the top.
    g.setGradientFill (ColourGradient (Colour (0xff2a2622), 0.0f, area.getBottom() - 18.0f,
                                       Colour (0xff0e0c0a), 0.0f, area.getBottom(), false));
    // Painted after the scale, so it covers anything drawn in the lowest 18 pixels of the window.
    g.fillRect (area.withTop (area.getBottom() - 18.0f));
    g.setGradientFill (ColourGradient (juce::Colours::black.withAlpha (0.35f), 0.0f, area.getY(),
                                       juce::Colours::black.withAlpha (0.0f), 0.0f, area.getY() + 14.0f, false));
    g.fillRect (area.withHeight (14.0f));
}

void paintScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle)
{
    // A slightly larger dark disc, shifted down and right, shows as a thin shadow on the far side
    // from the light.
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillEllipse (circle (centre + Point<float> (1.0f, 2.0f), radius + 1.0f));
    fillLitCircle (g, centre, radius, Colour (0xffd8d8d0), Colour (0xff55554f));

    const auto slot = lineAt (centre, slotAngle, -0.75f * radius, 0.75f * radius);
    g.setColour (Colour (0xff1c1c1a));
    strokeRounded (g, slot, radius * 0.28f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    // A thin light line, shifted towards the lower right, catches that edge of the slot whatever
    // its angle.
    strokeRounded (g, slot, radius * 0.1f, juce::AffineTransform::translation (0.6f, 0.8f));
}

void paintGear (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour)
{
    constexpr int numTeeth = 8;
    // Eight teeth take 45 degrees each.
    const auto toothStep = juce::MathConstants<float>::twoPi / numTeeth;

    Path gear;
    for (int i = 0; i < numTeeth; ++i)
    {
        const auto a = toothStep * static_cast<float> (i);
        // Four corners per tooth: root, tip, tip, root. The roots lie about 11.7 degrees from the
        // tooth's middle and the tips about 7.7, so the sides slope; a straight line to the next
        // tooth forms the gap.
        const Point<float> corners[] = {
            centre.getPointOnCircumference (radius * 0.7f, a - toothStep * 0.26f),
            centre.getPointOnCircumference (radius, a - toothStep * 0.17f),
            centre.getPointOnCircumference (radius, a + toothStep * 0.17f),
            centre.getPointOnCircumference (radius * 0.7f, a + toothStep * 0.26f),
        };

        for (const auto& p : corners)
        {
            // Starts the outline at the very first corner; the other 31 points continue it, which
            // makes the teeth one closed shape.
            if (i == 0 && p == corners[0])
                gear.startNewSubPath (p);
            else
                gear.lineTo (p);
        }
    }
    gear.closeSubPath();
    gear.addEllipse (circle (centre, radius * 0.3f));
    // With even-odd filling the inner circle becomes a hole whichever way round it runs, so the
    // background shows through the hub.
    gear.setUsingNonZeroWinding (false);

    g.setColour (colour);
    g.fillPath (gear);
}

// The stroke counterpart of Lettering::engrave: dark copy above, light copy below, colour on top.
void engraveStroke (juce::Graphics& g, const juce::Path& path, float width, juce::Colour colour)
{
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    strokeRounded (g, path, width, juce::AffineTransform::translation (0.0f, -1.2f));
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    strokeRounded (g, path, width, juce::AffineTransform::translation (0.0f, 1.2f));
    g.setColour (colour);
    strokeRounded (g, path, width);
}

void engraveKnobScale (juce::Graphics& g, juce::Point<float> centre, float innerRadius, const KnobScale& scale,
                       const Lettering& lettering)
{
    // The first and last angles are read below, and an empty scale has neither.
    if (scale.labelAngles.isEmpty())
        return;

    // Used for the ticks and again for the labels' distance, so longer ticks push the labels out
    // with them.
    constexpr float majorTickLength = 11.0f;
    const auto first = scale.labelAngles.getFirst();
    const auto last = scale.labelAngles.getLast();

    if (scale.arc)
    {
        Path arc;
        arc.addCentredArc (centre.x, centre.y, innerRadius, innerRadius, 0.0f, first, last, true);
        engraveStroke (g, arc, 1.6f);
    }

    const auto tick = [&] (float angle, bool major)
    { engraveStroke (g, lineAt (centre, angle, innerRadius, innerRadius + (major ? majorTickLength : 6.0f)), major ? 2.6f : 1.8f); };

    // Two or more ticks are spread evenly from the first label to the last, and majorEvery must
    // then not be zero: 13 ticks with every third major puts majors at 0, 3, 6, 9 and 12. With
    // fewer, each label gets one major tick at its own angle, as on the selectors.
    if (scale.numTicks >= 2)
        for (int i = 0; i < scale.numTicks; ++i)
            tick (first + (last - first) * static_cast<float> (i) / static_cast<float> (scale.numTicks - 1), i % scale.majorEvery == 0);
    else
        for (const auto angle : scale.labelAngles)
            tick (angle, true);

    // Each label as close to the ticks as its own size allows, so that labels
    // of neighbouring knobs keep clear of each other.
    constexpr float capHeight = 14.0f, tracking = 0.02f, clearance = 6.0f;
    // For a large knob this is 82 + 11 + 6 = 99, the radius that no label's box may cross.
    const auto outside = innerRadius + majorTickLength + clearance;

    // Labels and angles are matched by index, so the two lists must be equally long.
    for (int i = 0; i < scale.labels.size(); ++i)
    {
        const auto angle = scale.labelAngles[i];
        const auto size = lettering.outline (scale.labels[i], {}, capHeight, tracking).getBounds();
        // How far the label's box reaches from its middle towards the knob. A label 30 wide and 14
        // high needs 7 at the top of the scale but 15 at the side, so wide labels are moved out
        // further where they lie sideways.
        const auto extent = std::abs (size.getWidth() * 0.5f * std::sin (angle)) + std::abs (size.getHeight() * 0.5f * std::cos (angle));
        lettering.engrave (g, scale.labels[i], centre.getPointOnCircumference (outside + extent, angle), capHeight,
                           Palette::engraving, tracking);
    }
}

// Fills the whole image with a vertical gradient and adds brightness noise that looks like brushed
// metal. The random numbers are used in order, one per row and one per pixel, so a different width
// changes the pattern of the later rows.
void paintBrushedPanel (juce::Image& image, juce::Colour top, juce::Colour bottom, int seed)
{
    juce::Random random (seed);
    // Write-only access suits this, as every pixel is set below and the old contents are not read.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const auto height = image.getHeight();

    for (int y = 0; y < height; ++y)
    {
        // The jmax keeps an image one row high from dividing by zero.
        const auto base = top.interpolatedWith (bottom, static_cast<float> (y) / static_cast<float> (juce::jmax (1, height - 1)));
        const auto rowShade = (random.nextFloat() - 0.5f) * 2.4f; // the brushing's streaks run along the rows
        // Starts again at zero for each row, so the grain does not carry over from the end of the
        // row above.
        auto grain = 0.0f;

        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Each pixel keeps 0.8 of its neighbour's grain and adds at most 0.9 either way, which
            // smears the noise along the row. It cannot pass 4.5, and with the row shade of up to
            // 1.2 the change stays within 6 levels.
            grain = 0.8f * grain + 0.2f * (random.nextFloat() - 0.5f) * 9.0f;
            const auto delta = juce::roundToInt (rowShade + grain);
            // The same change goes to all three channels, so the noise alters brightness and
            // hardly the hue. The limit comes before the cast because a channel of 3 less 5 would
            // otherwise wrap round to 254.
            const auto channel = [delta] (juce::uint8 v)
            { return static_cast<juce::uint8> (juce::jlimit (0, 255, v + delta)); };
            pixels.setPixelColour (x, y, Colour (channel (base.getRed()), channel (base.getGreen()), channel (base.getBlue())));
        }
    }
}

} // namespace Artwork
