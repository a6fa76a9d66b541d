// The fixture plug-in built on the processor spine, driven through the VST 2
// interface as a DAW drives it.

#include "HostTestSupport.h"
#include "Playback.h"
#include "Render.h"
#include "PluginInstance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <thread>

using namespace QVL::Host;

namespace
{
constexpr const char* spinePlugin = VELDT_SPINE_PLUGIN;
constexpr int expectedLatency = 32;

AudioData impulse (size_t numFrames)
{
    AudioData audio (44100.0, 2, numFrames);
    audio.channels[0][0] = 1.0;
    audio.channels[1][0] = 1.0;
    return audio;
}

// JUCE tells the host about latency changes from its own message thread.
int waitForCallbacks (const PluginInstance& plugin, VstInt32 opcode, int count)
{
    // Polls every 10 ms for at most 500 rounds, about 5 s. On a timeout the count reached so far
    // is returned, so the caller's comparison fails and the test does not hang.
    for (int i = 0; i < 500 && plugin.countCallbackEvents (opcode) < count; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    return plugin.countCallbackEvents (opcode);
}
} // namespace

TEST (SpinePluginTest, LoadsThroughVSTPluginMainWithItsIdentity)
{
    PluginInstance plugin (spinePlugin);

    EXPECT_EQ (plugin.getEffectName(), "Veldt Spine Test");
    EXPECT_EQ (plugin.getVendorString(), "Quorvel");
    EXPECT_EQ (plugin.getUniqueId(), 0x56645370); // 'VdSp'
    EXPECT_EQ (plugin.getVstVersion(), 2400);
    EXPECT_EQ (plugin.getCategory(), kPlugCategEffect);
    EXPECT_EQ (plugin.getNumInputs(), 2);
    EXPECT_EQ (plugin.getNumOutputs(), 2);
    EXPECT_EQ (plugin.getNumParameters(), 2);
    EXPECT_EQ (plugin.getNumPrograms(), 2);
    EXPECT_TRUE (plugin.hasFlag (effFlagsCanReplacing));
    EXPECT_TRUE (plugin.hasFlag (effFlagsCanDoubleReplacing));
    EXPECT_TRUE (plugin.hasFlag (effFlagsProgramChunks));

    VstSpeakerArrangement input {}, output {};
    ASSERT_TRUE (plugin.getSpeakerArrangement (input, output));
    EXPECT_EQ (input.type, kSpeakerArrStereo);
    EXPECT_EQ (output.numChannels, 2);
}

TEST (SpinePluginTest, PublishesItsLatencyOnResumeOnly)
{
    PluginInstance plugin (spinePlugin);
    plugin.setSampleRate (48000.0);
    plugin.setBlockSize (256);
    EXPECT_EQ (plugin.getLatencySamples(), 0);

    plugin.resume();
    EXPECT_EQ (plugin.getLatencySamples(), expectedLatency);
    EXPECT_EQ (waitForCallbacks (plugin, audioMasterIOChanged, 1), 1);

    // Same latency again: nothing new to tell the host.
    plugin.suspend();
    plugin.resume();
    EXPECT_EQ (plugin.getLatencySamples(), expectedLatency);
    // An event that should not come cannot be waited for by count, so a late one gets 100 ms to
    // arrive before the total is checked.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_EQ (plugin.countCallbackEvents (audioMasterIOChanged), 1);
}

TEST (SpinePluginTest, ChunkRestoresParametersInAFreshInstance)
{
    for (const bool programOnly : { false, true })
    {
        SCOPED_TRACE (programOnly ? "program chunk" : "bank chunk");
        std::vector<uint8_t> chunk;

        {
            PluginInstance source (spinePlugin);
            source.setParameter (0, 0.3f);
            source.setParameter (1, 1.0f);
            chunk = source.getChunk (programOnly);
        }

        ASSERT_FALSE (chunk.empty());

        PluginInstance target (spinePlugin);
        // 0.9 differs from both the saved 0.3 and the default 1.0, so a chunk that is ignored, or
        // one that merely resets the target, would be noticed.
        target.setParameter (0, 0.9f);
        target.setChunk (chunk, programOnly);
        EXPECT_NEAR (target.getParameter (0), 0.3f, 1e-6f);
        EXPECT_EQ (target.getParameter (1), 1.0f);
        EXPECT_EQ (target.getParameterDisplay (1), "Inverted");
    }
}

TEST (SpinePluginTest, ReportsProgramValuesAsAutomationButNotHostSetOnes)
{
    PluginInstance plugin (spinePlugin);
    startPlayback (plugin, PlaybackSettings {});

    plugin.setParameter (0, 0.75f);
    ASSERT_TRUE (plugin.setParameterFromText (1, "Inverted"));
    EXPECT_EQ (plugin.getParameter (1), 1.0f);
    EXPECT_EQ (plugin.countCallbackEvents (audioMasterAutomate), 0) << "host-set values echoed back";

    // Puts Mode back to 0 so that the program moves both values: Gain from 0.75 to 0.5 and Mode
    // from 0 to 1.
    plugin.setParameter (1, 0.0f);
    plugin.setCurrentProgram (1); // "Half Inverted": gain 0.5, mode 1

    std::vector<CallbackEvent> automated;

    for (const auto& event : plugin.getCallbackEvents())
        if (event.opcode == audioMasterAutomate)
            automated.push_back (event);

    // The event list still covers the whole test, so two in total also shows that the setParameter
    // call just above the program change sent none.
    ASSERT_EQ (automated.size(), 2u);
    EXPECT_EQ (automated[0].index, 0);
    EXPECT_EQ (automated[0].opt, 0.5f);
    EXPECT_EQ (automated[1].index, 1);
    EXPECT_EQ (automated[1].opt, 1.0f);
}

TEST (SpinePluginTest, TwoInstancesRunSideBySideAndTheLibraryReloads)
{
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto first = std::make_unique<PluginInstance> (spinePlugin);
        auto second = std::make_unique<PluginInstance> (spinePlugin);

        PlaybackSettings settings;
        settings.blockSize = 64;
        settings.parameterValues = { { "Gain", "0.25" } };
        startPlayback (*first, settings);
        settings.parameterValues = { { "Mode", "1" } };
        startPlayback (*second, settings);

        const auto input = impulse (128);
        const auto a = renderBlocks (*first, input, {}, false);
        const auto b = renderBlocks (*second, input, {}, false);

        EXPECT_EQ (a.channels[1][expectedLatency], 0.25);
        EXPECT_EQ (b.channels[1][expectedLatency], -1.0);
    }
}

TEST (SpinePluginTest, PluginLibrariesExportOnlyVSTPluginMain)
{
    for (const auto* library : { spinePlugin, VELDT_PRODUCT_PLUGIN })
    {
        SCOPED_TRACE (library);
        // -D lists the dynamic symbol table, which is what a host can look up, and --defined-only
        // drops the symbols the library imports.
        auto* pipe = popen ((std::string ("nm -D --defined-only '") + library + "' 2>/dev/null").c_str(), "r");
        ASSERT_NE (pipe, nullptr);

        std::set<std::string> names;
        char line[1024];

        while (std::fgets (line, sizeof (line), pipe) != nullptr)
        {
            char address[64], type[8], name[900];

            // The widths are one below the buffer sizes to leave room for the terminator. Lines
            // without all three fields are passed over.
            if (std::sscanf (line, "%63s %7s %899s", address, type, name) == 3)
                names.insert (name);
        }

        // pclose comes first in the condition, so the pipe is closed whichever way the test goes
        // on. A failed nm that gave no names skips the test; names that were read are still
        // checked.
        if (pclose (pipe) != 0 && names.empty())
            GTEST_SKIP() << "nm (binutils) is not available";

        // Comparing whole sets fails on an extra export as well as on a missing entry point.
        EXPECT_EQ (names, std::set<std::string> { "VSTPluginMain" });
    }
}
