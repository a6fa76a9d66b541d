// Draws the editor's artwork and writes it as PNG files, one per image of the
// two resource sets.
//
//   ArtworkGenerator <font file> <output folder>
//
// Every image is drawn at twice the size of the editor area it is shown in;
// the places below are editor coordinates, doubled when drawn.

#include "ArtworkPainters.h"

#include <functional>
#include <iostream>

namespace
{

using Artwork::Palette::brass;
using Artwork::Palette::brassDark;
using Artwork::Palette::engraving;
using juce::Colour;
using juce::Point;

// Places and rectangles that pass through onImage follow this factor. Strip sizes such as 172 or
// 88, the 2560 x 700 pages and the label offsets are written as image pixels already doubled, so
// they have to be changed by hand along with it.
constexpr float imageScale = 2.0f;

// Doubles a point: the BASS knob's centre (490, 93) lands at (980, 186) in the image.
Point<float> onImage (float editorX, float editorY)
{
    return { editorX * imageScale, editorY * imageScale };
}

// Knob centres and sizes in the editor, and what their scales say.
enum class ScaleKind
{
    gain, // -12 to +12 dB
    mix, // 0 to 100 %
    level, // -15 to +15
    tube, // three valves
    bias // two settings
};

// Ties a knob's lettering to its place on the panel. The knob itself is not drawn into the
// background, as its picture comes from a separate strip, so a change of place or size here has to
// agree with that strip and with the editor.
struct KnobPlace
{
    const char* title;
    // x and y are the centre, unlike the top left corner used for switches. The size is compared
    // with 80 to choose between the large and small label layout; it does not scale anything by
    // itself.
    float x, y, size;
    ScaleKind scale;
};

const KnobPlace knobPlaces[] = {
    { "BASS", 490.0f, 93.0f, 86.0f, ScaleKind::gain },
    { "MID", 611.0f, 93.0f, 86.0f, ScaleKind::gain },
    { "TREBLE", 730.0f, 93.0f, 86.0f, ScaleKind::gain },
    { "TUBE", 490.0f, 244.0f, 86.0f, ScaleKind::tube },
    { "BIAS", 611.0f, 244.0f, 86.0f, ScaleKind::bias },
    { "MIX", 730.0f, 244.0f, 86.0f, ScaleKind::mix },
    { "INPUT", 358.0f, 173.0f, 71.0f, ScaleKind::level },
    { "OUTPUT", 861.0f, 173.0f, 71.0f, ScaleKind::level },
};

// Switch rectangles (top left, 44 x 44) and their labels: lever up, lever
// down, and the title with its place from the switch's centre in image pixels.
struct SwitchPlace
{
    const char* title;
    const char* up;
    const char* down;
    // Top left corner in editor units; engraveSwitchLabels adds 22, half of 44, to reach the
    // centre.
    float x, y;
    // Added after the centre has been doubled, so it must not be doubled again.
    Point<float> titleOffset;
};

// The power switch has room only to its left; the lower pair carry their titles underneath.
const SwitchPlace switchPlaces[] = {
    { "POWER", "ON", "OFF", 165.0f, 73.0f, { -118.0f, 0.0f } },
    { "PHASE", "IN", "OUT", 120.0f, 215.0f, { 0.0f, 110.0f } },
    { "LINE/MIC", "LINE", "MIC", 212.0f, 215.0f, { 0.0f, 110.0f } },
};

// Engraved frames round the power switch with its lamp, and round the two input switches.
const juce::Rectangle<float> switchGroups[] = { { 92.0f, 52.0f, 172.0f, 86.0f }, { 98.0f, 192.0f, 180.0f, 116.0f } };

// Its doubled top left corner is the origin for the meter face, and the needle frames use the same
// pivot measured from their own corner. A needle frame laid at that corner therefore turns about
// the point the scale is drawn round.
const juce::Rectangle<float> meterWindow { 997.0f, 100.0f, 123.0f, 78.0f };
const juce::Rectangle<float> aboutBadge { 957.0f, 250.0f, 200.0f, 60.0f };

// 101 frames give 100 equal steps, so frame 50 is exactly half way and each frame is one hundredth
// of the travel. The round knobs and the needle share this count.
constexpr int numContinuousFrames = 101;

// Scales position and size together: the meter window becomes 246 x 156 at (1994, 200).
juce::Rectangle<float> onImage (juce::Rectangle<float> editorArea)
{
    return editorArea * imageScale;
}

// Spreads the labels evenly over the knob's whole sweep, first label at the left stop and last at
// the right. Ticks are spaced separately when drawn, so labels meet major ticks only if (numTicks
// - 1) / majorEvery equals the number of labels less one, as with 13 ticks, every third major, and
// 5 labels: 12 / 3 = 4.
Artwork::KnobScale evenScale (const juce::StringArray& labels, int numTicks, int majorEvery)
{
    Artwork::KnobScale scale;
    scale.labels = labels;
    // At least two labels are needed, because the position is divided by the label count less one.
    for (int i = 0; i < labels.size(); ++i)
        scale.labelAngles.add (Artwork::knobAngle (static_cast<float> (i) / static_cast<float> (labels.size() - 1)));
    scale.numTicks = numTicks;
    scale.majorEvery = majorEvery;
    return scale;
}

// Places labels with the same selectorAngle that turns the pointer knob's frames, so frame i
// points at label i as long as both are given the same count and spread.
Artwork::KnobScale selectorScale (const juce::StringArray& labels, float spreadDegrees)
{
    Artwork::KnobScale scale;
    scale.labels = labels;
    for (int i = 0; i < labels.size(); ++i)
        scale.labelAngles.add (Artwork::selectorAngle (i, labels.size(), spreadDegrees));
    // A selector has no values between its positions, so no arc joins them. The tick count keeps
    // its default.
    scale.arc = false;
    return scale;
}

// Chooses labels and tick spacing for a knob. In all three even scales the tick counts are picked
// so that a major tick falls under each label.
Artwork::KnobScale scaleFor (ScaleKind kind)
{
    switch (kind)
    {
        case ScaleKind::gain:
            // Twelve steps over 24 dB make a tick 2 dB, and every third one, 6 dB apart, is major.
            return evenScale ({ "-12", "-6", "0", "+6", "+12" }, 13, 3);
        case ScaleKind::mix:
            // Twenty steps of 5 %, with a major tick every 25 %.
            return evenScale ({ "0", "25", "50", "75", "100" }, 21, 5);
        case ScaleKind::level:
            // Twelve steps over a range of 30 make a tick 2.5, with a major tick every 5.
            return evenScale ({ "-15", "-10", "-5", "0", "+5", "+10", "+15" }, 13, 2);
        case ScaleKind::tube:
            // The three labels must match the three positions passed to pointerKnob in writeAll;
            // the spread is the same constant in both places.
            return selectorScale ({ "A", "B", "C" }, Artwork::tubeSpreadDegrees);
        case ScaleKind::bias:
            return selectorScale ({ "LOW", "HIGH" }, Artwork::biasSpreadDegrees);
    }

    // Reached only by a value outside the enum. The empty scale has no label angles, so
    // engraveKnobScale draws nothing for it.
    return {};
}

using DrawFrame = std::function<void (juce::Graphics&, int frame)>;

// A film strip: the frames one under the other, each as wide as the image,
// transparent wherever a frame draws nothing.
juce::Image makeStrip (int frameWidth, int frameHeight, int numFrames, const DrawFrame& draw)
{
    // The image starts cleared, which is what leaves undrawn parts transparent. A 172 pixel knob
    // with 101 frames makes a strip 17372 pixels high.
    juce::Image strip (juce::Image::ARGB, frameWidth, frameHeight * numFrames, true, juce::SoftwareImageType());
    juce::Graphics g (strip);

    for (int frame = 0; frame < numFrames; ++frame)
    {
        // Origin and clip are both changed relative to their present values, so they have to be
        // restored after each frame. Otherwise the offsets would add up and the clip regions would
        // shrink to nothing.
        juce::Graphics::ScopedSaveState state (g);
        // Lets the painter work as if its frame began at (0, 0); frame 2 of a 172 pixel strip
        // starts at y = 344.
        g.setOrigin (0, frame * frameHeight);
        // Set after the origin, so the rectangle is in the frame's own coordinates. It keeps
        // shadows and fillAll from running into neighbouring frames.
        g.reduceClipRegion (0, 0, frameWidth, frameHeight);
        draw (g, frame);
    }

    return strip;
}

// Maps the first frame to 0 and the last to 1, so frame 25 of 101 gives 0.25. There must be at
// least two frames.
float turnOf (int frame, int numFrames)
{
    return static_cast<float> (frame) / static_cast<float> (numFrames - 1);
}

//==============================================================================
class ArtworkSet
{
public:
    ArtworkSet (juce::Typeface::Ptr typeface, juce::File folder)
        : lettering (std::move (typeface)), outputFolder (std::move (folder))
    {
    }

    // Draws and writes the images one after another. The && chain stops at the first failure,
    // before the next image is even drawn, and files already written stay in the folder.
    bool writeAll() const
    {
        return write ("Background.png", background())
               && write ("About.png", about())
               && write ("KnobBass.png", roundKnob (172, { Colour (0xff8c2a22), engraving }))
               && write ("KnobMid.png", roundKnob (172, { Colour (0xffa67a2a), engraving }))
               && write ("KnobTreble.png", roundKnob (172, { Colour (0xff2a6a6c), engraving }))
               && write ("KnobMix.png", roundKnob (172, { Colour (0xffcfc4a4), engraving }))
               && write ("KnobInput.png", roundKnob (142, { Colour (0xff3a3a3a), brass }))
               && write ("KnobOutput.png", roundKnob (142, { Colour (0xff3a3a3a), brass }))
               && write ("KnobTubeType.png", pointerKnob (3, Artwork::tubeSpreadDegrees))
               && write ("KnobBias.png", pointerKnob (2, Artwork::biasSpreadDegrees))
               && write ("SwitchPower.png", toggleSwitch())
               && write ("SwitchInOut.png", toggleSwitch())
               && write ("SwitchLineMic.png", toggleSwitch())
               && write ("VUNeedle.png", needle())
               && write ("banner.png", banner())
               && write ("settings.png", settingsGear());
    }

private:
    //==========================================================================
    // The front panel.
    juce::Image background() const
    {
        // 2560 x 700 is an editor of 1280 x 350 doubled. No alpha channel is needed since the
        // panel covers the whole image.
        juce::Image image (juce::Image::RGB, 2560, 700, true, juce::SoftwareImageType());
        // Has to come before any other drawing: it sets every pixel directly and would wipe out
        // whatever was there. The fixed seed gives the same grain on each run.
        Artwork::paintBrushedPanel (image, Artwork::Palette::panelTop, Artwork::Palette::panelBottom, 3);

        juce::Graphics g (image);
        paintPanelEdges (g, image.getBounds().toFloat());
        engraveLogo (g);

        for (const auto& place : switchPlaces)
            engraveSwitchLabels (g, place);

        for (const auto& group : switchGroups)
        {
            // A fresh path for each group, so that the second stroke does not go over the first
            // frame again.
            juce::Path outline;
            outline.addRoundedRectangle (onImage (group), 14.0f);
            Artwork::engraveStroke (g, outline, 1.4f, engraving.withAlpha (0.45f));
        }

        for (const auto& place : knobPlaces)
            engraveKnobLabels (g, place);

        // Level with the power switch, whose centre is at y = 73 + 22 = 95, and inside the first
        // engraved frame.
        paintPilotLamp (g, onImage (235.0f, 95.0f));
        paintMeterWindow (g);
        paintMakerBadge (g);
        return image;
    }

    // Gives the panel a raised look with a light line along the top and dark lines on the other
    // three sides, then puts a screw in each corner.
    static void paintPanelEdges (juce::Graphics& g, juce::Rectangle<float> bounds)
    {
        g.setColour (juce::Colours::white.withAlpha (0.16f));
        g.fillRect (bounds.withHeight (3.0f));
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        // withTop moves the upper edge and keeps the bottom where it is, so this leaves a strip 4
        // pixels high at the foot. withLeft works the same way at the right edge below.
        g.fillRect (bounds.withTop (bounds.getBottom() - 4.0f));
        g.fillRect (bounds.withWidth (2.0f));
        g.fillRect (bounds.withLeft (bounds.getRight() - 2.0f));

        const float inset = 40.0f;
        const Point<float> corners[] = { { inset, inset }, { bounds.getRight() - inset, inset }, { inset, bounds.getBottom() - inset }, { bounds.getRight() - inset, bounds.getBottom() - inset } };
        // Paired by index with the corners: upper left, upper right, lower left, lower right. The
        // differing angles keep the screws from looking like copies.
        const float slots[] = { 20.0f, 75.0f, 130.0f, -35.0f };

        for (int i = 0; i < 4; ++i)
            Artwork::paintScrew (g, corners[i], 12.0f, juce::degreesToRadians (slots[i]));
    }

    // Centres the name and its subtitle over the meter window, at x = 2117 in the image, so they
    // move along with it.
    void engraveLogo (juce::Graphics& g) const
    {
        const auto centreX = onImage (meterWindow).getCentreX();
        // The shadow goes down first, 2 pixels right and 4 below, so that the name drawn next
        // covers most of it.
        lettering.draw (g, "Veldt-3K", { centreX + 2.0f, 86.0f }, 30.0f, juce::Colours::black.withAlpha (0.45f), 0.02f, 2.5f);
        lettering.draw (g, "Veldt-3K", { centreX, 82.0f }, 30.0f, engraving, 0.02f, 2.5f);
        lettering.engrave (g, "VALVE PROGRAM EQUALISER", { centreX, 142.0f }, 14.0f, brass.brighter (0.3f), 0.22f);
    }

    void engraveSwitchLabels (juce::Graphics& g, const SwitchPlace& place) const
    {
        // Half of the 44 unit switch is added before doubling, so later offsets are image pixels
        // from its centre.
        const auto centre = onImage (place.x + 22.0f, place.y + 22.0f);
        // The switch picture reaches 44 pixels from the centre. A label 14 high centred at 64
        // starts at 57, which leaves 13 pixels between them, and a title at 110 still clears the
        // lower label.
        lettering.engrave (g, place.up, centre - Point<float> (0.0f, 64.0f), 14.0f);
        lettering.engrave (g, place.down, centre + Point<float> (0.0f, 64.0f), 14.0f);
        lettering.engrave (g, place.title, centre + place.titleOffset, 16.0f, engraving, 0.16f);
    }

    // Lays the scale and title round a knob in one of two layouts: 86 unit knobs take the large
    // one, 71 unit knobs the small one.
    void engraveKnobLabels (juce::Graphics& g, const KnobPlace& place) const
    {
        const auto centre = onImage (place.x, place.y);
        const auto large = place.size > 80.0f;
        // Must stay outside the knob drawn on top. The skirt's radius is 76 in a 172 pixel frame
        // and about 63 in a 142 pixel one, so the ticks start 6 and about 12 pixels beyond it.
        const auto scaleRadius = large ? 82.0f : 75.0f;

        Artwork::engraveKnobScale (g, centre, scaleRadius, scaleFor (place.scale), lettering);
        lettering.engrave (g, place.title, centre + Point<float> (0.0f, large ? 122.0f : 106.0f), large ? 17.0f : 16.0f,
                           engraving, 0.18f);
    }

    // A jewel lamp by the power switch, drawn dark: the editor lights a lamp
    // of the jewel's size over it while Power is on.
    static void paintPilotLamp (juce::Graphics& g, Point<float> centre)
    {
        const auto ring = juce::Rectangle<float> (48.0f, 48.0f).withCentre (centre);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillEllipse (ring.translated (2.0f, 3.0f));
        g.setGradientFill (juce::ColourGradient (Colour (0xffe0e0d8), ring.getTopLeft(), Colour (0xff4a4a44), ring.getBottomRight(), false));
        g.fillEllipse (ring);

        // 8 pixels off each side of the 48 pixel ring leave a jewel 32 pixels across, or 16 editor
        // units. A change here changes the size that the lit lamp has to match.
        const auto jewel = ring.reduced (8.0f);
        // A radial gradient whose bright point sits up and left of the middle, in line with the
        // ring's lighting.
        g.setGradientFill (juce::ColourGradient (Colour (0xff6e4424), jewel.getCentre() - Point<float> (4.0f, 5.0f),
                                                 Colour (0xff1e0d06), jewel.getBottomRight(), true));
        g.fillEllipse (jewel);
    }

    // Builds the meter from the back forwards: shadow, bezel, dark surround, face, then the
    // caption under the bezel.
    void paintMeterWindow (juce::Graphics& g) const
    {
        const auto window = onImage (meterWindow);
        const auto bezel = window.expanded (16.0f);

        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRoundedRectangle (bezel.translated (3.0f, 5.0f), 10.0f);
        g.setGradientFill (juce::ColourGradient (Colour (0xff5a5a56), bezel.getTopLeft(), Colour (0xff111110), bezel.getBottomRight(), false));
        g.fillRoundedRectangle (bezel, 10.0f);
        g.setColour (juce::Colours::white.withAlpha (0.22f));
        g.drawRoundedRectangle (bezel.reduced (1.0f), 9.0f, 1.5f);
        g.setColour (Colour (0xff050505));
        // Three pixels larger than the window on each side, so a thin dark line stays visible
        // round the face that is drawn over it.
        g.fillRect (window.expanded (3.0f));

        Artwork::paintMeterFace (g, window, lettering);
        // Lies outside the window, so it depends on paintMeterFace having restored the clip region
        // it narrowed.
        lettering.engrave (g, "OUTPUT LEVEL", { window.getCentreX(), bezel.getBottom() + 28.0f }, 14.0f, engraving, 0.22f);
    }

    // The nameplate under the about hot spot.
    void paintMakerBadge (juce::Graphics& g) const
    {
        // The badge area doubles to 400 x 120 and is then reduced on each side, giving a plate of
        // 384 x 100 with room round it for the shadow.
        const auto plate = onImage (aboutBadge).reduced (8.0f, 10.0f);

        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRoundedRectangle (plate.translated (3.0f, 5.0f), 12.0f);
        juce::ColourGradient metal (brass.brighter (0.35f), plate.getTopLeft(), brassDark, plate.getBottomRight(), false);
        // Plain brass just before the middle keeps the bright end short, instead of one even fade
        // from light to dark.
        metal.addColour (0.45, brass);
        g.setGradientFill (metal);
        g.fillRoundedRectangle (plate, 12.0f);
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.drawRoundedRectangle (plate.reduced (1.0f), 11.0f, 1.5f);
        g.setColour (brassDark.darker (0.5f));
        g.drawRoundedRectangle (plate.reduced (10.0f), 6.0f, 1.5f);

        const auto etch = Colour (0xff2c2112);
        lettering.draw (g, "QUORVEL", plate.getCentre() - Point<float> (0.0f, 12.0f), 20.0f, etch, 0.3f, 1.2f);
        lettering.draw (g, "VALVE AUDIO", plate.getCentre() + Point<float> (0.0f, 22.0f), 14.0f, etch, 0.4f, 0.4f);

        // Screws stand 26 pixels in from the ends on the centre line, so longer lettering on the
        // plate would run into them.
        Artwork::paintScrew (g, { plate.getX() + 26.0f, plate.getCentreY() }, 8.0f, juce::degreesToRadians (40.0f));
        Artwork::paintScrew (g, { plate.getRight() - 26.0f, plate.getCentreY() }, 8.0f, juce::degreesToRadians (-20.0f));
    }

    //==========================================================================
    // The about page. Its upper right corner stays plain: the version label is drawn there.
    juce::Image about() const
    {
        juce::Image image (juce::Image::RGB, 2560, 700, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        const auto bounds = image.getBounds().toFloat();

        // The radial gradient reaches from (600, 350) to the corner (0, 0), a radius of about 695.
        // Beyond x = 1295 the page is the flat outer colour, which leaves the right side plain
        // behind the text.
        g.setGradientFill (juce::ColourGradient (Colour (0xff18211c), 600.0f, 350.0f, Colour (0xff070908), 0.0f, 0.0f, true));
        g.fillRect (bounds);

        // Kept to the left of the text column, which is centred on x = 1480.
        paintValve (g, { 300.0f, 90.0f, 300.0f, 540.0f });

        const auto centreX = 1480.0f;
        lettering.draw (g, "Veldt-3K", { centreX, 250.0f }, 70.0f, engraving, 0.02f, 3.0f);
        lettering.draw (g, "Valve program equaliser", { centreX, 360.0f }, 22.0f, engraving.withAlpha (0.85f), 0.04f);

        g.setColour (brass);
        g.fillRect (juce::Rectangle<float> (520.0f, 2.0f).withCentre ({ centreX, 430.0f }));

        lettering.draw (g, "QUORVEL", { centreX, 500.0f }, 24.0f, brass, 0.35f, 1.5f);
        lettering.draw (g, "Click anywhere to return", { centreX, 630.0f }, 21.0f, engraving.withAlpha (0.8f), 0.04f);
        return image;
    }

    // A glowing triode: glass envelope, anode, heater and base.
    static void paintValve (juce::Graphics& g, juce::Rectangle<float> area)
    {
        // Worked out while area is still whole; removeFromBottom below cuts it down, which would
        // move the centre up. Here it is (450, 400).
        const auto glowCentre = area.getCentre() + Point<float> (0.0f, 40.0f);
        // Fades to zero alpha at 330 pixels, exactly the radius of the circle filled next, so the
        // glow has no visible rim.
        g.setGradientFill (juce::ColourGradient (Colour (0x60ff8a2a), glowCentre, Colour (0x00ff8a2a), glowCentre + Point<float> (0.0f, 330.0f), true));
        g.fillEllipse (juce::Rectangle<float> (660.0f, 660.0f).withCentre (glowCentre));

        // Takes the lowest 90 pixels away from area itself, so the glass that follows is built
        // from the 450 pixels left above the base.
        const auto base = area.removeFromBottom (90.0f);
        const auto glass = area.reduced (20.0f, 0.0f);

        juce::Path envelope;
        // Only the two upper corners are curved. Each is half the width across and 24 high, so
        // they meet in the middle as a shallow dome, while the foot stays square against the base.
        envelope.addRoundedRectangle (glass.getX(), glass.getY(), glass.getWidth(), glass.getHeight(), glass.getWidth() * 0.5f,
                                      24.0f, true, true, false, false);

        const auto anode = juce::Rectangle<float> (glass.getWidth() * 0.56f, glass.getHeight() * 0.46f)
                               .withCentre (glass.getCentre() + Point<float> (0.0f, 40.0f));
        g.setGradientFill (juce::ColourGradient (Colour (0xff5c5c58), anode.getTopLeft(), Colour (0xff1a1a18), anode.getTopRight(), false));
        g.fillRect (anode);
        g.setColour (Colour (0xff0c0c0c));
        // Dark lines from 14 pixels below the top, 22 apart. With an anode 207 high that makes
        // nine, the last ending inside the lower edge.
        for (float y = anode.getY() + 14.0f; y < anode.getBottom(); y += 22.0f)
            g.fillRect (anode.getX(), y, anode.getWidth(), 3.0f);

        // The heater glows through the gap in the middle of the anode.
        const auto heater = anode.reduced (anode.getWidth() * 0.44f, 10.0f);
        // The glow runs out at 35 % of the anode's width, just inside the ellipse's half width of
        // 36 %, so its sides fade away without an edge.
        g.setGradientFill (juce::ColourGradient (Colour (0xd0ffc070), heater.getCentre(), Colour (0x00ff7a1a),
                                                 heater.getCentre() + Point<float> (anode.getWidth() * 0.35f, 0.0f), true));
        g.fillEllipse (heater.expanded (anode.getWidth() * 0.3f, 20.0f));
        g.setColour (Colour (0xffffe2b0));
        g.fillRoundedRectangle (heater, heater.getWidth() * 0.5f);

        g.setColour (Colour (0xff9a9a94));
        // Three rods carry the anode, running from its lower edge to the foot of the glass where
        // the base begins.
        for (const auto x : { anode.getX() + 20.0f, anode.getCentreX(), anode.getRight() - 20.0f })
            g.fillRect (x - 1.5f, anode.getBottom(), 3.0f, glass.getBottom() - anode.getBottom());

        // The glass is nearly transparent and drawn after the parts inside it, so they show
        // through with a faint sheen.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.1f), glass.getTopLeft(), juce::Colours::white.withAlpha (0.02f), glass.getTopRight(), false));
        g.fillPath (envelope);
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.strokePath (envelope, juce::PathStrokeType (2.5f));
        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.fillRoundedRectangle (glass.getX() + 22.0f, glass.getY() + 120.0f, 10.0f, glass.getHeight() * 0.5f, 5.0f);

        g.setGradientFill (juce::ColourGradient (Colour (0xff3a3a36), base.getTopLeft(), Colour (0xff0a0a0a), base.getBottomRight(), false));
        g.fillRoundedRectangle (base.reduced (10.0f, 0.0f).withTrimmedBottom (30.0f), 8.0f);
        g.setColour (Colour (0xffb0a070));
        // Five pins, 40 pixels apart. They start 32 pixels above the base's bottom while the body
        // ends 30 above it, and the overlap of 2 leaves no gap.
        for (int i = 0; i < 5; ++i)
            g.fillRoundedRectangle (base.getX() + 60.0f + 40.0f * static_cast<float> (i), base.getBottom() - 32.0f, 8.0f, 30.0f, 3.0f);
    }

    //==========================================================================
    // Controls.
    static juce::Image roundKnob (int size, const Artwork::RoundKnobStyle& style)
    {
        // size is in image pixels, twice the editor size: 172 for 86 and 142 for 71. Frame 0 is
        // the left stop, frame 50 points straight up and frame 100 is the right stop.
        return makeStrip (size, size, numContinuousFrames, [size, style] (juce::Graphics& g, int frame)
                          { Artwork::paintRoundKnob (g, static_cast<float> (size), Artwork::knobAngle (turnOf (frame, numContinuousFrames)), style); });
    }

    static juce::Image pointerKnob (int numPositions, float spreadDegrees)
    {
        // One frame per position, in label order. With three positions the frames stand at minus
        // half the spread, upright and plus half the spread.
        return makeStrip (172, 172, numPositions, [numPositions, spreadDegrees] (juce::Graphics& g, int frame)
                          { Artwork::paintPointerKnob (g, 172.0f, Artwork::selectorAngle (frame, numPositions, spreadDegrees)); });
    }

    // Frame 0 shows the lever down (off), frame 1 up (on).
    static juce::Image toggleSwitch()
    {
        // 88 is the 44 unit switch doubled. The three switch files get the same picture.
        return makeStrip (88, 88, 2, [] (juce::Graphics& g, int frame)
                          { Artwork::paintToggleSwitch (g, 88.0f, frame == 1); });
    }

    static juce::Image needle()
    {
        // Each frame holds just the needle and its shadow on a transparent ground, so the meter
        // face in the background shows through. Frame 100 is a reading of 1, the +3 mark.
        return makeStrip (static_cast<int> (Artwork::Needle::frameWidth), static_cast<int> (Artwork::Needle::frameHeight), numContinuousFrames,
                          [] (juce::Graphics& g, int frame)
                          { Artwork::paintNeedle (g, turnOf (frame, numContinuousFrames)); });
    }

    // Footer buttons: frame 0 at rest, frame 1 pressed.
    juce::Image banner() const
    {
        // The lambda needs this for the lettering. It is called before makeStrip returns, so the
        // object outlives its use.
        return makeStrip (342, 54, 2, [this] (juce::Graphics& g, int frame)
                          {
                              const auto pressed = frame == 1;
                              const auto ink = pressed ? brass : engraving;
                              // The pressed frame moves everything down by one pixel, besides
                              // changing its colour.
                              const Point<float> centre (171.0f, pressed ? 28.0f : 27.0f);
                              // Fills the current clip, which makeStrip has narrowed to one frame;
                              // without that, frame 1 would paint over frame 0.
                              g.fillAll (juce::Colours::black);
                              lettering.draw (g, "QUORVEL", centre, 14.0f, ink, 0.42f, 0.6f);
                              g.setColour (ink.withAlpha (0.6f));
                              g.fillRect (juce::Rectangle<float> (40.0f, 1.5f).withCentre (centre - Point<float> (118.0f, 0.0f)));
                              g.fillRect (juce::Rectangle<float> (40.0f, 1.5f).withCentre (centre + Point<float> (118.0f, 0.0f))); });
    }

    static juce::Image settingsGear()
    {
        return makeStrip (46, 54, 2, [] (juce::Graphics& g, int frame)
                          {
                              g.fillAll (juce::Colours::black);
                              Artwork::paintGear (g, { 23.0f, frame == 1 ? 28.0f : 27.0f }, 15.0f, frame == 1 ? brass : Colour (0xffbdbab0)); });
    }

    //==========================================================================
    bool write (const juce::String& fileName, const juce::Image& image) const
    {
        const auto file = outputFolder.getChildFile (fileName);
        // FileOutputStream opens an existing file at its end, so an old picture has to go first or
        // the new PNG would be added after it.
        file.deleteFile();

        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        // The checks run from left to right: nothing is encoded into a stream that did not open,
        // and the stream's status is asked only after the encoder has reported success.
        if (out.failedToOpen() || ! png.writeImageToStream (image, out) || ! out.getStatus().wasOk())
        {
            std::cerr << "ArtworkGenerator: cannot write " << file.getFullPathName() << "\n";
            return false;
        }

        return true;
    }

    Artwork::Lettering lettering;
    juce::File outputFolder;
};

// Returns the process exit code, 0 when all images are written and 1 otherwise. The font is
// checked before the output folder is created, so a bad font leaves the disk untouched.
int generate (const juce::File& fontFile, const juce::File& outputFolder)
{
    juce::MemoryBlock fontData;

    // A file that can be read but holds no bytes is refused here too.
    if (! fontFile.loadFileAsData (fontData) || fontData.isEmpty())
    {
        std::cerr << "ArtworkGenerator: cannot read " << fontFile.getFullPathName() << "\n";
        return 1;
    }

    auto typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());

    // Data that is not a font may give a null typeface or one without a name, and both are treated
    // as failure.
    if (typeface == nullptr || typeface->getName().isEmpty())
    {
        std::cerr << "ArtworkGenerator: " << fontFile.getFullPathName() << " holds no usable font\n";
        return 1;
    }

    // A folder that already exists counts as success, so the tool can be run again over its
    // earlier output.
    if (! outputFolder.createDirectory())
    {
        std::cerr << "ArtworkGenerator: cannot create " << outputFolder.getFullPathName() << "\n";
        return 1;
    }

    return ArtworkSet (typeface, outputFolder).writeAll() ? 0 : 1;
}

} // namespace

// Exits with 2 for wrong arguments; otherwise the code comes from generate.
int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: ArtworkGenerator <font file> <output folder>\n";
        return 2;
    }

    // getChildFile resolves relative arguments against this folder and takes absolute paths as
    // they are.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // The images, the lettering and the local typeface handle live inside generate, so they are
    // gone before the shared caches are released below.
    const auto result = generate (cwd.getChildFile (argv[1]), cwd.getChildFile (argv[2]));

    // The font and glyph caches are process-wide singletons: release them so
    // that a leak check finds nothing left at exit.
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
