// Draws the editor's artwork and writes it as PNG files.
//
//   ArtworkGenerator <font file> <output folder>

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <iostream>

namespace
{

using DrawFrame = std::function<void (juce::Graphics&, int frame, int numFrames)>;

// A film strip: the frames one under the other, each as wide as the image.
juce::Image makeStrip (int frameWidth, int frameHeight, int numFrames, const DrawFrame& draw)
{
    juce::Image strip (juce::Image::ARGB, frameWidth, frameHeight * numFrames, true, juce::SoftwareImageType());
    juce::Graphics g (strip);

    for (int frame = 0; frame < numFrames; ++frame)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (0, frame * frameHeight);
        g.reduceClipRegion (0, 0, frameWidth, frameHeight);
        draw (g, frame, numFrames);
    }

    return strip;
}

void drawKnob (juce::Graphics& g, float size, float angle)
{
    const auto centre = size * 0.5f;
    g.setColour (juce::Colours::black);
    g.fillEllipse (4.0f, 4.0f, size - 8.0f, size - 8.0f);
    g.setColour (juce::Colours::white);
    juce::Path pointer;
    pointer.addRectangle (-2.0f, -centre + 8.0f, 4.0f, centre * 0.6f);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centre, centre));
}

float sweepAngle (int frame, int numFrames)
{
    const auto turn = numFrames > 1 ? static_cast<float> (frame) / static_cast<float> (numFrames - 1) : 0.0f;
    return juce::degreesToRadians (-135.0f + 270.0f * turn);
}

class Artwork
{
public:
    Artwork (juce::Typeface::Ptr face, juce::File folder)
        : typeface (std::move (face)), outputFolder (std::move (folder))
    {
    }

    bool writeAll()
    {
        return write ("Background.png", panel (2560, 700, "Veldt-3K"))
               && write ("About.png", panel (2560, 700, "Quorvel"))
               && write ("KnobBass.png", knob (172, 101))
               && write ("KnobMid.png", knob (172, 101))
               && write ("KnobTreble.png", knob (172, 101))
               && write ("KnobMix.png", knob (172, 101))
               && write ("KnobInput.png", knob (142, 101))
               && write ("KnobOutput.png", knob (142, 101))
               && write ("KnobTubeType.png", knob (172, 3))
               && write ("KnobBias.png", knob (172, 2))
               && write ("SwitchPower.png", toggle())
               && write ("SwitchInOut.png", toggle())
               && write ("SwitchLineMic.png", toggle())
               && write ("VUNeedle.png", needle())
               && write ("banner.png", button (342, "Quorvel"))
               && write ("settings.png", button (46, "*"));
    }

private:
    juce::Font font (float height) const { return juce::Font (typeface).withHeight (height); }

    juce::Image panel (int width, int height, const juce::String& title) const
    {
        juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff28352c));
        g.setColour (juce::Colours::white);
        g.setFont (font (80.0f));
        g.drawText (title, image.getBounds(), juce::Justification::centred);
        return image;
    }

    juce::Image knob (int size, int numFrames) const
    {
        return makeStrip (size, size, numFrames, [size] (juce::Graphics& g, int frame, int frames)
                          { drawKnob (g, static_cast<float> (size), sweepAngle (frame, frames)); });
    }

    juce::Image toggle() const
    {
        return makeStrip (88, 88, 2, [] (juce::Graphics& g, int frame, int)
                          {
                              g.setColour (juce::Colours::silver);
                              g.fillRect (34, frame == 1 ? 8 : 44, 20, 36); });
    }

    juce::Image needle() const
    {
        return makeStrip (246, 156, 101, [] (juce::Graphics& g, int frame, int frames)
                          {
                              const auto angle = juce::degreesToRadians (-40.0f + 80.0f * frame / (frames - 1.0f));
                              g.setColour (juce::Colours::black);
                              g.drawLine (juce::Line<float> (juce::Point<float> (123.0f, 210.0f),
                                                             juce::Point<float> (123.0f, 210.0f).getPointOnCircumference (190.0f, angle)),
                                          3.0f); });
    }

    juce::Image button (int width, const juce::String& text) const
    {
        return makeStrip (width, 54, 2, [this, width, text] (juce::Graphics& g, int frame, int)
                          {
                              g.fillAll (juce::Colours::black);
                              g.setColour (frame == 1 ? juce::Colours::grey : juce::Colours::white);
                              g.setFont (font (36.0f));
                              g.drawText (text, 0, 0, width, 54, juce::Justification::centred); });
    }

    bool write (const juce::String& fileName, const juce::Image& image) const
    {
        const auto file = outputFolder.getChildFile (fileName);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        if (out.failedToOpen() || ! png.writeImageToStream (image, out))
        {
            std::cerr << "ArtworkGenerator: cannot write " << file.getFullPathName() << "\n";
            return false;
        }

        return true;
    }

    juce::Typeface::Ptr typeface;
    juce::File outputFolder;
};

int generate (const juce::File& fontFile, const juce::File& outputFolder)
{
    juce::MemoryBlock fontData;

    if (! fontFile.loadFileAsData (fontData) || fontData.isEmpty())
    {
        std::cerr << "ArtworkGenerator: cannot read " << fontFile.getFullPathName() << "\n";
        return 1;
    }

    auto typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());

    if (typeface == nullptr || typeface->getName().isEmpty())
    {
        std::cerr << "ArtworkGenerator: " << fontFile.getFullPathName() << " holds no usable font\n";
        return 1;
    }

    if (! outputFolder.createDirectory())
    {
        std::cerr << "ArtworkGenerator: cannot create " << outputFolder.getFullPathName() << "\n";
        return 1;
    }

    return Artwork (typeface, outputFolder).writeAll() ? 0 : 1;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: ArtworkGenerator <font file> <output folder>\n";
        return 2;
    }

    const auto result = generate (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]),
                                  juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    // The font and glyph caches are process-wide singletons; release them so
    // that a leak check sees nothing left.
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
