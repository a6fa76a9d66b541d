// Independent VST 2 plug-ins (Debian's zam-plugins), built against another
// description of the interface: if our header's layout or values were off,
// the counts, texts and audio read through it would be garbage.

#include "HostTestSupport.h"
#include "Playback.h"
#include "Render.h"
#include "PluginInstance.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace QVL::Host;
using namespace QVL::Host::Testing;

namespace
{
// The convolution-based plug-ins never free their engine's buffers; that
// is theirs to fix, so a sanitizer build leaves their allocations alone.
struct ForeignLeaksIgnored
{
#if defined(__SANITIZE_ADDRESS__)
    ForeignLeaksIgnored()
    {
        // The sanitizer's switch is a per-thread counter, so this call needs its matching enable
        // on the same thread; tying the pair to an object's lifetime also covers an early return
        // from a failed ASSERT.
        __lsan_disable();
    }
    ~ForeignLeaksIgnored() { __lsan_enable(); }
#endif
};

// directory_iterator throws when the directory is missing, so the calling test checks
// haveZamPlugins first.
std::vector<std::string> zamPlugins()
{
    std::vector<std::string> paths;

    for (const auto& entry : std::filesystem::directory_iterator ("/usr/lib/vst"))
    {
        const auto name = entry.path().filename().string();

        // Searching backwards from position 0 can match at the start alone, so this tests a prefix
        // without scanning the name. ZamEQ2-vst.so passes.
        if (name.rfind ("Za", 0) == 0 && entry.path().extension() == ".so")
            paths.push_back (entry.path().string());
    }

    // Directory order is unspecified; sorting makes the runs repeatable.
    std::sort (paths.begin(), paths.end());
    return paths;
}
} // namespace

TEST (ZamPluginTest, LoadWithSaneIdentityAndRenderFiniteAudio)
{
    if (! haveZamPlugins())
        GTEST_SKIP() << "zam-plugins is not installed";

    for (const auto& path : zamPlugins())
    {
        SCOPED_TRACE (path);
        [[maybe_unused]] const ForeignLeaksIgnored foreignLeaks;
        PluginInstance plugin (path);

        EXPECT_FALSE (plugin.getEffectName().empty());
        EXPECT_FALSE (plugin.getVendorString().empty());
        EXPECT_NE (plugin.getUniqueId(), 0);
        EXPECT_EQ (plugin.getVstVersion(), 2400);
        EXPECT_TRUE (plugin.hasFlag (effFlagsCanReplacing));
        EXPECT_GE (plugin.getNumInputs(), 1);
        EXPECT_LE (plugin.getNumInputs(), 8);
        EXPECT_GE (plugin.getNumOutputs(), 1);
        EXPECT_LE (plugin.getNumOutputs(), 8);
        EXPECT_GE (plugin.getNumParameters(), 0);
        EXPECT_LE (plugin.getNumParameters(), 200);

        for (int i = 0; i < plugin.getNumParameters(); ++i)
        {
            EXPECT_FALSE (plugin.getParameterName (i).empty()) << "parameter " << i;
            EXPECT_GE (plugin.getParameter (i), 0.0f) << "parameter " << i;
            EXPECT_LE (plugin.getParameter (i), 1.0f) << "parameter " << i;
        }

        PlaybackSettings settings;
        settings.blockSize = 300;
        startPlayback (plugin, settings);
        EXPECT_GE (plugin.getLatencySamples(), 0);
        EXPECT_LT (plugin.getLatencySamples(), 44100);

        const auto input = makeTestSignal (44100.0, 0.25, (size_t) plugin.getNumInputs());
        const auto output = renderBlocks (plugin, input, {}, false);
        ASSERT_EQ (output.getNumChannels(), (size_t) plugin.getNumOutputs());

        for (const auto& level : measureLevels (output))
        {
            EXPECT_EQ (level.numNonFinite, 0u);
            EXPECT_GT (level.peak, 1e-3);
            EXPECT_LT (level.peak, 100.0);
        }
    }
}

TEST (ZamPluginTest, FlatEqualiserPassesTheSignalUnchanged)
{
    if (! haveZamPlugins())
        GTEST_SKIP() << "zam-plugins is not installed";

    PluginInstance plugin ("/usr/lib/vst/ZamEQ2-vst.so");
    ASSERT_EQ (plugin.getParameterDisplay (0), "0.000000"); // boost/cut of band 1, dB
    startPlayback (plugin, PlaybackSettings {});

    const auto input = makeTestSignal (44100.0, 0.5, 1);
    const auto output = renderBlocks (plugin, input, {}, false);
    double worst = 0.0;

    for (size_t i = 0; i < input.getNumFrames(); ++i)
        worst = std::max (worst, std::abs (output.channels[0][i] - input.channels[0][i]));

    EXPECT_LT (worst, 1e-4);
}

TEST (ZamPluginTest, InfoCommandDescribesIt)
{
    if (! haveZamPlugins())
        GTEST_SKIP() << "zam-plugins is not installed";

    const auto result = runHost ({ "info", "/usr/lib/vst/ZamEQ2-vst.so" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.out.find ("parameter 11: name \"Peaks ON\""), std::string::npos) << result.out;
}
