#include "ArtworkPainters.h"
#include "SharedResources.h"

#include <gtest/gtest.h>

// Every label of the artwork is sized by its cap height; the small ones are
// just large enough to read at 100 %, so a label drawn smaller than asked is
// a label that cannot be read.
TEST (ArtworkLetteringTest, TextIsAsTallAsAskedAndCentredWhereAsked)
{
    const auto typeface = juce::Typeface::createSystemTypefaceFor (SharedResources::source_sans_pro_otf,
                                                                   (size_t) SharedResources::source_sans_pro_otfSize);
    ASSERT_NE (typeface, nullptr);
    const Artwork::Lettering lettering (typeface);
    const juce::Point<float> centre { 300.0f, 120.0f };

    // Capitals and figures only (no Q, whose tail hangs below): round letters
    // overshoot the cap line a little.
    for (const auto* text : { "H", "OUTPUT LEVEL", "+12", "VALVE AUDIO", "20" })
    {
        for (const auto capHeight : { 14.0f, 20.0f, 30.0f })
        {
            SCOPED_TRACE (juce::String (text) + " at " + juce::String (capHeight));
            const auto bounds = lettering.outline (text, centre, capHeight, 0.2f).getBounds();
            EXPECT_NEAR (bounds.getHeight(), capHeight, capHeight * 0.05f);
            EXPECT_NEAR (bounds.getCentreX(), centre.x, 0.5f);
            EXPECT_NEAR (bounds.getCentreY(), centre.y, capHeight * 0.05f);
        }
    }
}
