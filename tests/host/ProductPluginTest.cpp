// The shipped plug-in loaded through the VST 2 interface, as a DAW loads it.

#include "HostTestSupport.h"
#include "Playback.h"
#include "Render.h"
#include "PluginInstance.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QVL::Host;

namespace
{
constexpr const char* productPlugin = VELDT_PRODUCT_PLUGIN;
constexpr double rate = 44100.0;

// The start-up mute lasts 0.3 s and fades in with a 50 ms time constant, so
// anything measured starts well after it.
constexpr size_t settled = 44100;

AudioData sine (double frequency, size_t numFrames, double amplitude = 0.1)
{
    AudioData audio (rate, 2, numFrames);
    for (size_t i = 0; i < numFrames; ++i)
        audio.channels[0][i] = audio.channels[1][i] = amplitude * std::sin (2.0 * M_PI * frequency * (double) i / rate);
    return audio;
}

// Needs start to be below the channel's length, since the sum is divided by the number of frames
// left. A sine of amplitude 0.1 gives about 0.0707.
double rmsFrom (const AudioData& audio, size_t channel, size_t start)
{
    double sum = 0.0;
    const auto& samples = audio.channels[channel];
    for (size_t i = start; i < samples.size(); ++i)
        sum += samples[i] * samples[i];
    return std::sqrt (sum / (double) (samples.size() - start));
}

// Each call loads a new instance, so no filter state or parameter carries over between renderings.
// The start-up mute therefore runs again in each one, and callers measure from settled onwards.
AudioData render (const AudioData& input, const PlaybackSettings& settings)
{
    PluginInstance plugin (productPlugin);
    startPlayback (plugin, settings);
    return renderBlocks (plugin, input, {}, settings.doublePrecision);
}
} // namespace

TEST (ProductPluginTest, ReportsItsIdentityToTheHost)
{
    PluginInstance plugin (productPlugin);

    EXPECT_EQ (plugin.getEffectName(), "Veldt-3K");
    EXPECT_EQ (plugin.getProductString(), "Veldt-3K");
    EXPECT_EQ (plugin.getVendorString(), "Quorvel");
    // The first character lands in the highest byte, which gives 0x5664334B.
    EXPECT_EQ (plugin.getUniqueId(), ('V' << 24) | ('d' << 16) | ('3' << 8) | 'K');
    EXPECT_EQ (plugin.getVersion(), 0x30000);
    EXPECT_EQ (plugin.getVendorVersion(), 0x30000);
    EXPECT_EQ (plugin.getCategory(), kPlugCategEffect);
    EXPECT_EQ (plugin.getNumInputs(), 2);
    EXPECT_EQ (plugin.getNumOutputs(), 2);
    EXPECT_EQ (plugin.getNumParameters(), 11);
    EXPECT_EQ (plugin.getNumPrograms(), 13);
    EXPECT_EQ (plugin.getTailSize(), 0);
    EXPECT_TRUE (plugin.hasFlag (effFlagsHasEditor));
    EXPECT_TRUE (plugin.hasFlag (effFlagsCanReplacing));
    EXPECT_TRUE (plugin.hasFlag (effFlagsCanDoubleReplacing));
    EXPECT_TRUE (plugin.hasFlag (effFlagsProgramChunks));
    EXPECT_FALSE (plugin.hasFlag (effFlagsIsSynth));

    // The latency is 0 on a plug-in that was just loaded and 32 once it has a sample rate and is
    // resumed, so a host has to read it after resuming.
    EXPECT_EQ (plugin.getLatencySamples(), 0);
    plugin.setSampleRate (rate);
    plugin.resume();
    EXPECT_EQ (plugin.getLatencySamples(), 32);
}

TEST (ProductPluginTest, ParameterAndProgramTextsReachTheHost)
{
    PluginInstance plugin (productPlugin);

    // The comparison is exact, so the two spaces after Output are part of the expected name. The
    // displays belong to the default values and are read before this test sets a parameter.
    const char* names[] = { "Power", "Phase", "MicLine", "Tube", "Bias", "Mix", "Bass", "Mid", "Treble", "Input", "Output  " };
    const char* displays[] = { "On", "In", "Line", "Tube A", "High", "100. %", "0.00 dB", "0.00 dB", "0.00 dB", "0.0", "0.0" };

    for (int i = 0; i < 11; ++i)
    {
        EXPECT_EQ (plugin.getParameterName (i), names[i]);
        EXPECT_EQ (plugin.getParameterDisplay (i), displays[i]);
        EXPECT_TRUE (plugin.canBeAutomated (i));
    }

    plugin.setParameter (6, 0.999f);
    EXPECT_EQ (plugin.getParameterDisplay (6), "11.9 dB");
    ASSERT_TRUE (plugin.setParameterFromText (3, "Tube C"));
    EXPECT_EQ (plugin.getParameter (3), 1.0f);

    EXPECT_EQ (plugin.getProgramName (0), "Default");
    EXPECT_EQ (plugin.getProgramName (2), "VintageVocals");
    EXPECT_EQ (plugin.getProgramName (12), "Buss Revival");
}

TEST (ProductPluginTest, ChunkCarriesTheSettingsIntoAFreshInstance)
{
    std::vector<uint8_t> chunk;
    std::vector<float> saved;

    {
        // The inner scope destroys this instance before the target is loaded, which leaves the
        // chunk as the way for the settings to travel.
        PluginInstance source (productPlugin);
        startPlayback (source, PlaybackSettings {});
        source.setCurrentProgram (10);
        // Set after the program is chosen, so the chunk has to carry an edited value and not just
        // a program number.
        source.setParameter (7, 0.3f);

        for (int i = 0; i < 11; ++i)
            saved.push_back (source.getParameter (i));

        chunk = source.getChunk (false);
    }

    // Ends the test on a short chunk, because the next line reads its first four bytes.
    ASSERT_GT (chunk.size(), 9u);
    EXPECT_EQ (std::string (chunk.begin(), chunk.begin() + 4), "VC2!");

    PluginInstance target (productPlugin);
    target.setChunk (chunk, false);

    for (int i = 0; i < 11; ++i)
        EXPECT_NEAR (target.getParameter (i), saved[(size_t) i], 1e-6) << i;
}

TEST (ProductPluginTest, DryPathIsExactlyThirtyTwoSamplesLate)
{
    for (const bool doublePrecision : { false, true })
    {
        SCOPED_TRACE (doublePrecision ? "double" : "float");
        AudioData input (rate, 2, settled + 256);
        // The channels differ in position, height and sign, so swapped channels or a flipped
        // polarity would show. With 32 samples of delay the left impulse moves from 44100 to 44132
        // and the right one from 44103 to 44135.
        input.channels[0][settled] = 1.0;
        input.channels[1][settled + 3] = -0.5;

        PlaybackSettings settings;
        settings.doublePrecision = doublePrecision;
        settings.parameterValues = { { "Mix", "0" } };
        const auto output = render (input, settings);

        // Starts 64 frames before the left impulse, so an early or smeared copy fails as well as a
        // late one.
        for (size_t i = settled - 64; i < settled + 256; ++i)
        {
            EXPECT_NEAR (output.channels[0][i], i == settled + 32 ? 1.0 : 0.0, 1e-4) << i;
            EXPECT_NEAR (output.channels[1][i], i == settled + 35 ? -0.5 : 0.0, 1e-4) << i;
        }
    }
}

TEST (ProductPluginTest, EqualiserControlsChangeTheSound)
{
    const struct
    {
        const char* parameter;
        double frequency;
    } cases[] = { { "Bass", 60.0 }, { "Treble", 8000.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameter);
        // The 22050 measured frames are half a second and hold whole cycles, 30 at 60 Hz and 4000
        // at 8000 Hz, so a partial cycle does not skew the level.
        const auto input = sine (c.frequency, settled + 22050);
        PlaybackSettings flat, boosted, cut;
        boosted.parameterValues = { { c.parameter, "1" } };
        cut.parameterValues = { { c.parameter, "0" } };

        const auto flatLevel = rmsFrom (render (input, flat), 0, settled);
        const auto boostedLevel = rmsFrom (render (input, boosted), 0, settled);
        const auto cutLevel = rmsFrom (render (input, cut), 0, settled);

        // Also protects the ratios below, which divide by this level. The 3 dB limits mean a
        // factor of about 1.41 up or 0.71 down.
        ASSERT_GT (flatLevel, 1e-3) << "the default chain passes the signal";
        EXPECT_GT (20.0 * std::log10 (boostedLevel / flatLevel), 3.0);
        EXPECT_LT (20.0 * std::log10 (cutLevel / flatLevel), -3.0);
    }
}

TEST (ProductPluginTest, FloatAndDoubleProcessingAgree)
{
    const auto input = sine (440.0, settled + 4096, 0.25);
    PlaybackSettings settings;
    settings.program = "Dense Vocals";
    const auto single = render (input, settings);
    // Only the precision changes between the two renderings; the program stays selected in
    // settings.
    settings.doublePrecision = true;
    const auto twice = render (input, settings);

    // Covers every frame from the first, so the two paths must agree during the start-up mute as
    // well.
    double worst = 0.0;
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < input.getNumFrames(); ++i)
            worst = std::max (worst, std::abs (single.channels[c][i] - twice.channels[c][i]));

    EXPECT_LT (worst, 1e-5);
    // Two silent renderings would also agree, so the output has to carry a signal.
    EXPECT_GT (rmsFrom (twice, 0, settled), 1e-3);
}
