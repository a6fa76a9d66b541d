#include "EditorTestSupport.h"

#include "controls/FrameDrawing.h"
#include "controls/ImageButton.h"
#include "controls/ImageMeter.h"
#include "controls/Knob.h"
#include "controls/Toggle.h"

#include <functional>

// Below half size the renderer's own resampling skips source pixels and thin
// lettering breaks up; every image is then to be drawn as the mean of the
// source pixels each screen pixel covers. The sizes here make the screen
// rectangles whole pixels, so that mean can be compared pixel for pixel.
using EditorTest::largestDifference;

namespace
{
/** The source rectangle drawn with the renderer's own resampling, as every
    image was drawn before: what the checks must tell apart. */
juce::Image sampledByTheRenderer (const juce::Image& image, juce::Rectangle<int> source, int width, int height)
{
    juce::Image drawn (juce::Image::ARGB, width, height, true);
    juce::Graphics g (drawn);
    g.drawImage (image, 0, 0, width, height, source.getX(), source.getY(), source.getWidth(), source.getHeight());
    return drawn;
}

juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }
} // namespace

TEST (ReduceByAveragingTest, EachPixelIsTheMeanOfTheSourceAreaItCovers)
{
    // Each of two pixels covers two and a half columns, half of the white one.
    juce::Image line (juce::Image::RGB, 5, 2, true);
    line.setPixelAt (2, 0, juce::Colours::white);
    line.setPixelAt (2, 1, juce::Colours::white);
    const auto reducedLine = QVL::reduceByAveraging (line, line.getBounds(), 2, 1);
    ASSERT_EQ (reducedLine.getBounds(), juce::Rectangle<int> (0, 0, 2, 1));

    for (int x = 0; x < 2; ++x)
    {
        EXPECT_EQ (pixel (reducedLine, x, 0).getRed(), 51) << x; // 255 / 5
        EXPECT_EQ (pixel (reducedLine, x, 0).getAlpha(), 255) << x;
    }

    // Transparent and opaque halves: half the coverage, the colour kept.
    juce::Image half (juce::Image::ARGB, 4, 4, true);
    half.clear ({ 2, 0, 2, 4 }, juce::Colour (0xffc08040));
    const auto reducedHalf = QVL::reduceByAveraging (half, half.getBounds(), 1, 1);
    EXPECT_EQ (pixel (reducedHalf, 0, 0).getAlpha(), 128);
    EXPECT_NEAR (pixel (reducedHalf, 0, 0).getRed(), 0xc0, 2);
    EXPECT_NEAR (pixel (reducedHalf, 0, 0).getBlue(), 0x40, 2);

    // Only a frame of the strip counts: the second of two frames.
    juce::Image strip (juce::Image::RGB, 3, 6, true);
    strip.clear ({ 0, 3, 3, 3 }, juce::Colours::white);
    EXPECT_EQ (pixel (QVL::reduceByAveraging (strip, { 0, 3, 3, 3 }, 1, 1), 0, 0).getGreen(), 255);

    EXPECT_FALSE (QVL::reduceByAveraging (strip, { 0, 4, 3, 3 }, 1, 1).isValid()) << "a source beyond the image";
}

TEST (SmallWindowSizeTest, EveryControlDrawsTheAveragedFrameAtEightyPercent)
{
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<juce::Component>()> make;
        juce::Image strip;
        juce::Rectangle<int> frame; // source rectangle the control shows
    };

    const auto knobStrip = EditorTest::productStrip ("KnobBass_png");
    const auto switchStrip = EditorTest::productStrip ("SwitchPower_png");
    const auto needleStrip = EditorTest::productStrip ("VUNeedle_png");
    const auto bannerStrip = EditorTest::sharedStrip ("banner_png");

    const Case cases[] = {
        { "knob", []
          {
             auto knob = std::make_unique<QVL::Knob> ("KnobBass_png", 101, juce::Rectangle<int> (42, 42, 85, 85));
             knob->setRange (0.0, 1.0);
             knob->setValue (0.5, juce::dontSendNotification);
             return knob; },
          knobStrip,
          { 0, 50 * 172, 172, 172 } },
        { "switch", []
          {
             auto toggle = std::make_unique<QVL::Toggle> ("SwitchPower_png", juce::Rectangle<int> (0, 0, 40, 40));
             toggle->secondFrameIsOn = true;
             toggle->setToggleState (true, juce::dontSendNotification);
             return toggle; },
          switchStrip,
          { 0, 88, 88, 88 } },
        { "needle", []
          {
             auto meter = std::make_unique<QVL::ImageMeter> ("VUNeedle_png", 101, juce::Rectangle<int> (0, 0, 120, 75));
             meter->setValue (0.5);
             return meter; },
          needleStrip,
          { 0, 50 * 156, 246, 156 } },
        { "banner button", [&]
          {
             auto button = std::make_unique<QVL::ImageButton> (juce::Image(), juce::Rectangle<int> (0, 0, 170, 25));
             button->setImage (bannerStrip, 2);
             return button; },
          bannerStrip,
          { 0, 0, 342, 54 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (c.strip.isValid());
        const auto control = c.make();
        const auto width = control->getWidth() * 4 / 5, height = control->getHeight() * 4 / 5;

        const auto shown = control->createComponentSnapshot (control->getLocalBounds(), true, 0.8f);
        const auto averaged = QVL::reduceByAveraging (c.strip, c.frame, width, height);
        EXPECT_LE (largestDifference (shown, averaged), 2);
        EXPECT_GT (largestDifference (sampledByTheRenderer (c.strip, c.frame, width, height), averaged), 24)
            << "the frame looks the same however it is reduced";
    }
}

// Through the window the host shows: the whole panel at 80 % and 90 %,
// wherever no control covers it, is the averaged artwork.
TEST_F (EditorFixture, SmallWindowSizesShowTheArtworkAveragedOnTheScreen)
{
    struct Case
    {
        int size;
        float scale;
    };

    for (const auto& c : { Case { QVL::Menu::ItemId::sizeXS, 0.8f }, Case { QVL::Menu::ItemId::sizeS, 0.9f } })
    {
        SCOPED_TRACE (c.scale);

        // Chosen in one window, shown by the next, as the user's setting.
        openEditor().menu.setGuiSize (c.size);
        editor->menu.saveSettings();
        auto& ed = openEditor (true);
        ASSERT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), c.scale);

        const auto artwork = ed.background.getImage();
        ASSERT_TRUE (artwork.isValid());

        const auto window = EditorTest::grabWindow (ed);
        const auto width = juce::roundToInt (ed.background.getWidth() * c.scale);
        const auto height = juce::roundToInt (ed.background.getHeight() * c.scale);
        ASSERT_EQ (window.getWidth(), juce::roundToInt (ed.getWidth() * c.scale));
        ASSERT_GE (window.getHeight(), height);

        // The controls and the lamp cover the panel; what they show is checked on its own.
        juce::RectangleList<int> covered;
        const auto onScreen = [&] (juce::Component& child)
        { covered.add ((child.getBounds().toFloat() * c.scale).getSmallestIntegerContainer().expanded (2)); };

        for (auto* child : ed.getChildren())
            if (child != &ed.background && child != &ed.about && child != &ed.aboutHotSpot)
                onScreen (*child);

        for (auto* child : ed.background.getChildren())
            onScreen (*child);

        const auto shown = window.getClippedImage ({ 0, 0, width, height });
        const auto averaged = QVL::reduceByAveraging (artwork, artwork.getBounds(), width, height);
        EXPECT_LE (largestDifference (shown, averaged, covered), 3);
        EXPECT_GT (largestDifference (sampledByTheRenderer (artwork, artwork.getBounds(), width, height), averaged, covered), 24);
    }
}
