/*
 * Checks the two embedded resource sets, product and shared, through the same generated interface:
 * a lookup by name, an original file name, and parallel lists of both. ResourceSet gathers those
 * entry points so that one test body can run over either set. The image tests go further, from
 * name to bytes to a decoded PNG, and compare its size and frames with what the controls need. The
 * remaining tests pin the lookup rules, among them that a resource is found by the hash of its
 * name alone, while its file name is not.
 */
#include "ProductResources.h"
#include "ResourceNameHash.h"
#include "SharedResources.h"

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{

using Lookup = const char* (*) (const char*, int&);
using OriginalFilename = const char* (*) (const char*);

// Holds pointers into a generated namespace and owns nothing. names and files run in parallel:
// entry i of one belongs to entry i of the other, and size is the length of both.
struct ResourceSet
{
    const char* name;
    Lookup lookup;
    OriginalFilename originalFilename;
    const char* const* names;
    const char* const* files;
    int size;
};

const ResourceSet productSet { "ProductResources", ProductResources::getNamedResource, ProductResources::getNamedResourceOriginalFilename,
                               ProductResources::namedResourceList, ProductResources::originalFilenames, ProductResources::namedResourceListSize };
const ResourceSet sharedSet { "SharedResources", SharedResources::getNamedResource, SharedResources::getNamedResourceOriginalFilename,
                              SharedResources::namedResourceList, SharedResources::originalFilenames, SharedResources::namedResourceListSize };

// Gives an invalid image when the data is not a PNG, which callers test with isValid.
juce::Image decodePng (const char* data, int size)
{
    // The false means the stream reads the caller's bytes without copying them. That is enough
    // here, since the stream is gone when the function returns.
    juce::MemoryInputStream in (data, static_cast<size_t> (size), false);
    juce::PNGImageFormat png;
    // canUnderstand reads from the stream to inspect the header, so the position must go back to 0
    // before decoding starts.
    return png.canUnderstand (in) && in.setPosition (0) ? png.decodeImage (in) : juce::Image();
}

} // namespace

// The hash multiplies by 31 and adds the next byte: "abc" gives (97 * 31 + 98) * 31 + 99 = 96354.
// The longer names overflow and must wrap to the same signed value on each platform. In the last
// row the bytes count as -61 and -87, giving -1978; read as unsigned they would give 6214.
TEST (ResourceNameHashTest, WrapsSignedBytesInThirtyTwoBits)
{
    struct Case
    {
        const char* name;
        std::int32_t hash;
    };

    const Case cases[] = {
        { "", 0 },
        { "abc", 96354 },
        { "banner_png", -1031345514 },
        { "KnobMix_png", 1201855056 },
        { "\xc3\xa9", 31 * -61 + -87 }, // bytes of 0x80 and above count negative
    };

    for (const auto& c : cases)
        EXPECT_EQ (QVL::hashResourceName (c.name), c.hash) << '"' << c.name << '"';
}

TEST (ResourceSetTest, EveryCatalogueImageHasItsPixelSizeAndFrames)
{
    // Frames are stacked vertically, so height is that of the whole strip. For KnobInput, 14342 /
    // 101 makes frames 142 high, and for VUNeedle 15756 / 101 makes them 156.
    struct Case
    {
        const ResourceSet& set;
        const char* name;
        const char* file;
        int width, height, frames;
    };

    const Case cases[] = {
        { productSet, "Background_png", "Background.png", 2560, 700, 1 },
        { productSet, "About_png", "About.png", 2560, 700, 1 },
        { productSet, "KnobBass_png", "KnobBass.png", 172, 17372, 101 },
        { productSet, "KnobMid_png", "KnobMid.png", 172, 17372, 101 },
        { productSet, "KnobTreble_png", "KnobTreble.png", 172, 17372, 101 },
        { productSet, "KnobMix_png", "KnobMix.png", 172, 17372, 101 },
        { productSet, "KnobInput_png", "KnobInput.png", 142, 14342, 101 },
        { productSet, "KnobOutput_png", "KnobOutput.png", 142, 14342, 101 },
        { productSet, "KnobTubeType_png", "KnobTubeType.png", 172, 516, 3 },
        { productSet, "KnobBias_png", "KnobBias.png", 172, 344, 2 },
        { productSet, "SwitchPower_png", "SwitchPower.png", 88, 176, 2 },
        { productSet, "SwitchInOut_png", "SwitchInOut.png", 88, 176, 2 },
        { productSet, "SwitchLineMic_png", "SwitchLineMic.png", 88, 176, 2 },
        { productSet, "VUNeedle_png", "VUNeedle.png", 246, 15756, 101 },
        { sharedSet, "banner_png", "banner.png", 342, 108, 2 },
        { sharedSet, "settings_png", "settings.png", 46, 108, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.set.name) + " " + c.name);
        // Starts at a value no resource can have, so a lookup that forgot to set the size would
        // fail the check below.
        int size = -1;
        const auto* data = c.set.lookup (c.name, size);
        ASSERT_NE (data, nullptr);
        ASSERT_GT (size, 0);

        const auto image = decodePng (data, size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
        // A remainder would mean that the frame borders do not fall on whole pixel rows, and each
        // later frame would be cut a little further off.
        EXPECT_EQ (image.getHeight() % c.frames, 0);
        EXPECT_STREQ (c.set.originalFilename (c.name), c.file);
    }
}

// The strips are drawn over the panel, so only the control itself may cover
// it, and a strip whose frames all look alike would show no movement.
TEST (ResourceSetTest, ControlStripsAreClearAtTheFrameCornersAndChangeFromFirstToLastFrame)
{
    struct Case
    {
        const char* name;
        int frames;
    };

    const Case cases[] = { { "KnobBass_png", 101 }, { "KnobInput_png", 101 }, { "KnobTubeType_png", 3 }, { "KnobBias_png", 2 }, { "SwitchPower_png", 2 }, { "VUNeedle_png", 101 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int size = 0;
        const auto* data = ProductResources::getNamedResource (c.name, size);
        const auto strip = decodePng (data, size);
        ASSERT_TRUE (strip.isValid());

        const auto width = strip.getWidth();
        const auto frameHeight = strip.getHeight() / c.frames;
        // Top row of the last frame. KnobTubeType is 516 high with 3 frames, so a frame is 172
        // high and the last one starts at row 344.
        const auto lastTop = frameHeight * (c.frames - 1);

        // Eight pixels per strip: four corners in the first frame and four in the last. The -1
        // matters, because getPixelAt answers transparent black outside the image, and a corner
        // one pixel too far out would pass without testing anything.
        for (const auto top : { 0, lastTop })
            for (const auto& corner : { juce::Point<int> (0, 0), { width - 1, 0 }, { 0, frameHeight - 1 }, { width - 1, frameHeight - 1 } })
                EXPECT_EQ (strip.getPixelAt (corner.x, top + corner.y).getAlpha(), 0) << "frame at " << top << ", corner " << corner.toString();

        int differingPixels = 0;
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < width; ++x)
                differingPixels += strip.getPixelAt (x, y) != strip.getPixelAt (x, lastTop + y) ? 1 : 0;

        // Asks for more than one row's worth of changed pixels, so a few stray ones do not count
        // as movement. Only the first and last frames are compared.
        EXPECT_GT (differingPixels, width) << "first and last frame look alike";
    }
}

// The list, the original file names and both lookups describe one table.
TEST (ResourceSetTest, EveryListedNameIsFoundUnderItsFileName)
{
    for (const auto* set : { &productSet, &sharedSet })
    {
        SCOPED_TRACE (set->name);

        for (int i = 0; i < set->size; ++i)
        {
            int size = 0;
            EXPECT_NE (set->lookup (set->names[i], size), nullptr) << set->names[i];
            EXPECT_GT (size, 0) << set->names[i];
            // Both sides are const char pointers, so this compares addresses: the function has to
            // return the list's own entry, not just equal text.
            EXPECT_EQ (set->originalFilename (set->names[i]), set->files[i]) << set->names[i];
        }
    }
}

// The lookup must return the address of the named constant itself, so code that uses the constant
// and code that looks up the name share one copy of the data.
TEST (ResourceSetTest, NamedConstantsAreTheLookedUpBytes)
{
    struct Case
    {
        const ResourceSet& set;
        const char* name;
        const char* data;
        int size;
    };

    const Case cases[] = {
        { productSet, "Background_png", ProductResources::Background_png, ProductResources::Background_pngSize },
        { productSet, "About_png", ProductResources::About_png, ProductResources::About_pngSize },
        { sharedSet, "source_sans_pro_otf", SharedResources::source_sans_pro_otf, SharedResources::source_sans_pro_otfSize },
    };

    for (const auto& c : cases)
    {
        int size = 0;
        EXPECT_EQ (c.set.lookup (c.name, size), c.data) << c.name;
        EXPECT_EQ (size, c.size) << c.name;
    }
}

TEST (ResourceSetTest, EmbeddedFontIsAnOpenTypeTypeface)
{
    const auto* data = SharedResources::source_sans_pro_otf;
    const auto size = SharedResources::source_sans_pro_otfSize;

    // Guards the memcmp below, which reads four bytes.
    ASSERT_GT (size, 4);
    // "OTTO" is the tag that opens an OpenType file with CFF outlines; a TrueType-flavoured font
    // starts differently.
    EXPECT_EQ (std::memcmp (data, "OTTO", 4), 0) << "OpenType with CFF outlines";

    const auto typeface = juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
    ASSERT_NE (typeface, nullptr);
    EXPECT_FALSE (typeface->getName().isEmpty());
    // Measuring text shows that the glyph widths are usable, beyond the name having been read. The
    // string has 23 characters, so the bound asks for a little over 4 pixels each at height 16.
    EXPECT_GT (juce::Font (typeface).withHeight (16.0f).getStringWidthFloat ("VERSION 3.0.0 BUILD 332"), 100.0f);
}

TEST (ResourceSetTest, EachSetAnswersForItsOwnEntriesOnly)
{
    int size = 0;
    EXPECT_NE (ProductResources::getNamedResource ("KnobMix_png", size), nullptr);
    EXPECT_EQ (size, ProductResources::KnobMix_pngSize);

    // Set away from 0 so that the check after the miss proves the lookup wrote the 0 itself.
    size = -1;
    EXPECT_EQ (SharedResources::getNamedResource ("KnobMix_png", size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (ResourceSetTest, NamesThatAreNotResourceNamesGiveNothing)
{
    for (const auto* set : { &productSet, &sharedSet })
    {
        // A file name in place of a resource name, a wrong capital, an empty name and a null
        // pointer. The cast gives the null the same type as the literals, without which the list's
        // element type could not be deduced.
        for (const auto* name : { "banner.png", "Banner_png", "", static_cast<const char*> (nullptr) })
        {
            int size = -1;
            EXPECT_EQ (set->lookup (name, size), nullptr) << set->name << " \"" << (name != nullptr ? name : "(null)") << '"';
            EXPECT_EQ (size, 0);
        }

        EXPECT_EQ (set->originalFilename ("banner.png"), nullptr);
        EXPECT_EQ (set->originalFilename (nullptr), nullptr);
    }
}

// Lookups go by hash alone: "cB" adds up as "ba" does (31 * 99 + 66 == 31 * 98 + 97).
TEST (ResourceSetTest, NameWithTheSameHashGetsThatResource)
{
    // Precondition for the rest: after two letters both names stand at 3135, and the same eight
    // characters follow, so the full hashes agree.
    ASSERT_EQ (QVL::hashResourceName ("cBnner_png"), QVL::hashResourceName ("banner_png"));

    int size = 0;
    const auto* banner = SharedResources::getNamedResource ("banner_png", size);
    int collidingSize = 0;
    EXPECT_EQ (SharedResources::getNamedResource ("cBnner_png", collidingSize), banner);
    EXPECT_EQ (collidingSize, size);
    // The file name lookup compares the name as well, so it rejects the colliding name that the
    // data lookup accepts.
    EXPECT_EQ (SharedResources::getNamedResourceOriginalFilename ("cBnner_png"), nullptr);
}

TEST (ResourceSetTest, OriginalFilenameOfSettings)
{
    // Compares the text, where the table test above compares addresses.
    EXPECT_STREQ (SharedResources::getNamedResourceOriginalFilename ("settings_png"), "settings.png");
}
