/*
 * Checks the plugin information text line by line and the message box that shows it. The text is
 * read through pluginInfoText and cut up by linesOf, while the values come from prepareToPlay or
 * are stored directly in the processor's lastSampleRate. The box is opened through
 * handleMenuResult and has to stay open when the editor closes.
 */
#include "EditorTestSupport.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The text after the last newline is added as well, so ten newlines give eleven lines and a
// trailing newline would show as an empty last line.
std::vector<juce::String> linesOf (const juce::String& text)
{
    std::vector<juce::String> lines;
    int start = 0;

    for (int end; (end = text.indexOfChar (start, '\n')) >= 0; start = end + 1)
        lines.push_back (text.substring (start, end));

    lines.push_back (text.substring (start));
    return lines;
}

class PluginInfoTextTest : public EditorFixture
{
};

TEST_F (PluginInfoTextTest, BeforeAnyPreparationTheTextHasElevenLinesAndZeroStreamValues)
{
    const auto text = openEditor().menu.pluginInfoText();

    const juce::String expected = juce::String ("Plugin: Veldt-3K\nVersion: 3.0.0 BUILD 332\nFormat: Undefined\n\nOS: ")
                                  + juce::SystemStats::getOperatingSystemName() + " ("
                                  + juce::SystemStats::getCpuModel() + " " + juce::SystemStats::getCpuVendor()
                                  + ")\n\nHost: Unknown\n\nChannel Config: 0-0\nBlocksize: 0 Samples\nSamplerate: 0 Hz";
    EXPECT_EQ (text, expected);
    EXPECT_EQ (linesOf (text).size(), 11u);
    EXPECT_TRUE (text.endsWith (" Hz")) << "nothing follows the last line";
}

TEST_F (PluginInfoTextTest, ShowsTheLastPreparation)
{
    auto& menu = openEditor().menu;
    // The editor is already open at this point, so the text has to be put together when it is
    // asked for.
    processor.prepareToPlay (48000.0, 512);

    const auto lines = linesOf (menu.pluginInfoText());
    ASSERT_EQ (lines.size(), 11u);
    EXPECT_EQ (lines[8], "Channel Config: 2-2");
    EXPECT_EQ (lines[9], "Blocksize: 512 Samples");
    EXPECT_EQ (lines[10], "Samplerate: 48000 Hz");
    processor.releaseResources();
}

TEST_F (PluginInfoTextTest, SampleRateIsTruncatedTowardZeroAndNeverUndefined)
{
    auto& menu = openEditor().menu;

    const std::pair<double, const char*> cases[] {
        { 88200.9, "Samplerate: 88200 Hz" },
        { 44100.0, "Samplerate: 44100 Hz" },
        { -1.7, "Samplerate: -1 Hz" },
        // Rates no int32 can hold: NaN shows as 0, the rest as the nearest int32.
        { std::numeric_limits<double>::quiet_NaN(), "Samplerate: 0 Hz" },
        { std::numeric_limits<double>::infinity(), "Samplerate: 2147483647 Hz" },
        { -std::numeric_limits<double>::infinity(), "Samplerate: -2147483648 Hz" },
        { 3.0e9, "Samplerate: 2147483647 Hz" },
        { -3.0e9, "Samplerate: -2147483648 Hz" },
    };

    for (const auto& [rate, line] : cases)
    {
        // The rate is stored directly, so values such as NaN reach the text without a preparation
        // of the DSP.
        processor.lastSampleRate.store (rate);
        EXPECT_EQ (linesOf (menu.pluginInfoText()).back(), line) << rate;
    }
}

TEST_F (PluginInfoTextTest, BoxShowsTheProductNameWithOneButtonAndOutlivesTheEditor)
{
    openEditor (true).menu.handleMenuResult (QVL::Menu::ItemId::pluginInfo);
    EditorTest::pumpMessages (30);

    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Veldt-3K");
    EXPECT_EQ (box->getNumButtons(), 1);

    // The box is the user's to close, also after the editor has gone.
    juce::Component::SafePointer<juce::AlertWindow> watch (box);
    closeEditor();
    EditorTest::pumpMessages (30);
    ASSERT_NE (watch, nullptr);
    // Leaving the modal state deletes the box once messages are pumped, and the SafePointer then
    // turns null.
    watch->exitModalState (0);
    EditorTest::pumpMessages (30);
    EXPECT_EQ (watch, nullptr);
}
} // namespace
