/*
 * Draws a frame of an image at any scale by one of two routes. drawFrame works out the size in
 * physical pixels: at half the source size or more the renderer resamples directly, below that the
 * frame goes through reduceByAveraging first. The result is stored in a Reductions object attached
 * to the image, so later paints at the same size reuse it.
 */
#include "FrameDrawing.h"

#include <map>
#include <tuple>
#include <vector>

namespace QVL
{

namespace
{
// At half size or larger each screen pixel's four nearest source pixels are
// all the source pixels it covers.
constexpr float smallestExactScale = 0.5f;

/** The source pixels one pixel of a reduction covers, and by how much. */
struct Span
{
    int first = 0;
    std::vector<float> weights; // sum to 1
};

// Splits sourceLength pixels evenly among length results, with shared edge pixels divided by
// overlap. For 5 pixels into 2 the ratio is 2.5: the first span starts at 0 with weights 0.4, 0.4,
// 0.2, the second at 2 with 0.2, 0.4, 0.4. Both lengths must be above zero.
std::vector<Span> spansOf (int sourceLength, int length)
{
    const auto ratio = (double) sourceLength / (double) length;
    std::vector<Span> spans ((size_t) length);

    for (int i = 0; i < length; ++i)
    {
        const auto start = ratio * i;
        // Rounding could put the last end slightly past the source, and the loop would then add a
        // pixel outside it; the limit prevents that.
        const auto end = juce::jmin ((double) sourceLength, ratio * (i + 1));
        auto& span = spans[(size_t) i];
        span.first = (int) start;

        for (auto s = span.first; s < end; ++s)
            span.weights.push_back ((float) ((juce::jmin (end, s + 1.0) - juce::jmax (start, (double) s)) / ratio));
    }

    return spans;
}

/** Premultiplied channels of a pixel, alpha last. */
void readPixel (const juce::Image::BitmapData& data, int x, int y, float* channels)
{
    const auto* p = data.getPixelPointer (x, y);

    if (data.pixelFormat == juce::Image::ARGB)
    {
        const auto& pixel = *reinterpret_cast<const juce::PixelARGB*> (p);
        channels[0] = pixel.getRed();
        channels[1] = pixel.getGreen();
        channels[2] = pixel.getBlue();
        channels[3] = pixel.getAlpha();
    }
    else
    {
        // RGB pixels carry no alpha, so they count as fully opaque and both formats can share the
        // same sums.
        const auto& pixel = *reinterpret_cast<const juce::PixelRGB*> (p);
        channels[0] = pixel.getRed();
        channels[1] = pixel.getGreen();
        channels[2] = pixel.getBlue();
        channels[3] = 255.0f;
    }
}

juce::uint8 toByte (float value)
{
    // Rounds instead of truncating, so a sum of 254.9999 from inexact weights still gives 255, and
    // limits the result so that it cannot wrap around.
    return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (value));
}

/** The reductions made of one image, kept in the image's own properties so
    that they go with it; one size per frame, as only one window size shows. */
class Reductions : public juce::ReferenceCountedObject
{
public:
    juce::Image get (const juce::Image& image, juce::Rectangle<int> source, int width, int height)
    {
        // A frame seen for the first time gets an empty image here; its width of 0 never matches a
        // requested width, so the next test fills it.
        auto& reduction = reductions[std::make_tuple (source.getX(), source.getY(), source.getWidth(), source.getHeight())];

        // Only the size is compared, so the image's pixels must not change once it has been drawn.
        if (reduction.getWidth() != width || reduction.getHeight() != height)
            reduction = reduceByAveraging (image, source, width, height);

        return reduction;
    }

    static Reductions& of (const juce::Image& image)
    {
        static const juce::Identifier property ("QVL.reductions");
        // A null image has no properties to dereference, so callers must pass a valid one;
        // drawFrame returns early otherwise.
        auto& properties = *image.getProperties();

        if (auto* existing = dynamic_cast<Reductions*> (properties[property].getObject()))
            return *existing;

        // The var holds a counted reference, so the object is deleted together with the image's
        // properties.
        auto* created = new Reductions();
        properties.set (property, juce::var (created));
        return *created;
    }

private:
    std::map<std::tuple<int, int, int, int>, juce::Image> reductions;
};
} // namespace

juce::Image reduceByAveraging (const juce::Image& image, juce::Rectangle<int> source, int width, int height)
{
    // Returns a null image for a request it cannot serve. readPixel knows only colour pixels,
    // hence the refusal of single-channel images.
    if (! image.getBounds().contains (source) || source.isEmpty() || width <= 0 || height <= 0
        || image.getFormat() == juce::Image::SingleChannel)
        return {};

    // The view starts at the source's corner, so the spans and readPixel count from 0 within the
    // frame.
    const juce::Image::BitmapData in (image, source.getX(), source.getY(), source.getWidth(), source.getHeight());
    const auto across = spansOf (source.getWidth(), width);
    const auto down = spansOf (source.getHeight(), height);

    // Across first, into rows of full height; then down.
    std::vector<float> narrowed ((size_t) width * (size_t) source.getHeight() * 4);

    for (int y = 0; y < source.getHeight(); ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // Four floats per pixel, row by row: with width 10, pixel x 3 of row 2 starts at (2 *
            // 10 + 3) * 4 = 92. The vector starts at zero, which the summing relies on.
            auto* sum = &narrowed[((size_t) y * (size_t) width + (size_t) x) * 4];
            const auto& span = across[(size_t) x];

            for (size_t k = 0; k < span.weights.size(); ++k)
            {
                float channels[4];
                readPixel (in, span.first + (int) k, y, channels);

                for (int c = 0; c < 4; ++c)
                    sum[c] += span.weights[k] * channels[c];
            }
        }
    }

    // Clearing is skipped because the loops below write every pixel.
    juce::Image reduced (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData out (reduced, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto& span = down[(size_t) y];

        for (int x = 0; x < width; ++x)
        {
            float sum[4] = {};

            for (size_t k = 0; k < span.weights.size(); ++k)
            {
                const auto* row = &narrowed[((size_t) (span.first + (int) k) * (size_t) width + (size_t) x) * 4];

                for (int c = 0; c < 4; ++c)
                    sum[c] += span.weights[k] * row[c];
            }

            // Premultiplied in and out: the mean of premultiplied pixels is the right blend.
            reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y))
                ->setARGB (toByte (sum[3]), toByte (sum[0]), toByte (sum[1]), toByte (sum[2]));
        }
    }

    return reduced;
}

void drawFrame (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> source, juce::Rectangle<float> destination)
{
    if (! image.isValid() || source.isEmpty() || destination.isEmpty())
        return;

    // Restores the caller's resampling quality on return.
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto width = destination.getWidth() * scale;
    const auto height = destination.getHeight() * scale;
    // Exactly half still counts as exact: a frame 88 pixels wide goes direct at 44 physical pixels
    // and is reduced at 33.
    const auto skipsPixels = width < (float) source.getWidth() * smallestExactScale
                             || height < (float) source.getHeight() * smallestExactScale;

    // These tests match the refusals in reduceByAveraging, so a frame it would reject is drawn
    // directly instead of vanishing.
    if (skipsPixels && image.getBounds().contains (source) && image.getFormat() != juce::Image::SingleChannel)
    {
        // A very small destination can round to 0 pixels, which the reduction refuses, so each
        // side is at least 1.
        const auto reduced = Reductions::of (image).get (image, source, juce::jmax (1, juce::roundToInt (width)),
                                                         juce::jmax (1, juce::roundToInt (height)));
        g.drawImage (reduced, destination);
        return;
    }

    // The clipped image has its origin at the frame's corner, so scaling comes first and the move
    // to the destination second. Clipping also keeps neighbouring frames of a strip out of the
    // resampling.
    g.drawImageTransformed (image.getClippedImage (source),
                            juce::AffineTransform::scale (destination.getWidth() / (float) source.getWidth(),
                                                          destination.getHeight() / (float) source.getHeight())
                                .translated (destination.getX(), destination.getY()));
}

void drawFrame (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> destination)
{
    drawFrame (g, image, image.getBounds(), destination);
}

} // namespace QVL
