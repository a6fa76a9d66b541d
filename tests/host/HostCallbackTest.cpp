// The host side of the interface, seen from a hand-made plug-in that hands
// the host exactly the calls a test asks for.

#include "LoopbackCall.h"
#include "Playback.h"
#include "Render.h"
#include "PluginInstance.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace QVL::Host;

namespace
{
constexpr const char* loopbackPlugin = VELDT_FIXTURE_LOOPBACK;

// The by-value parameter gives the record an address that stays valid until dispatch returns, so a
// test can pass a braced temporary. The result is the host's own answer, handed back by the
// plug-in, and that is what the tests compare.
VstIntPtr callHost (PluginInstance& plugin, LoopbackCall call)
{
    return plugin.dispatch (effVendorSpecific, loopbackSelector, 0, &call);
}
} // namespace

TEST (HostCallbackTest, AnswersThePluginsQueries)
{
    PluginInstance plugin (loopbackPlugin);
    // These two values come back in the sample rate and block size rows below, so they have to be
    // set before the first query.
    plugin.setSampleRate (48000.0);
    plugin.setBlockSize (256);

    char sizeWindow[] = "sizeWindow";
    char startStop[] = "startStopProcess";
    char timeInfo[] = "sendVstTimeInfo";
    char unheardOf[] = "makeCoffee";

    // Can-do answers have three values: 1 for yes, -1 for a definite no and 0 for a feature the
    // host does not know. A null text and an unknown opcode must give 0 as well.
    const struct
    {
        const char* what;
        LoopbackCall call;
        VstIntPtr expected;
    } cases[] = {
        { "version", { audioMasterVersion, 0, 0, nullptr, 0.0f }, 2400 },
        { "current id", { audioMasterCurrentId, 0, 0, nullptr, 0.0f }, 0x4c6f4f70 },
        { "sample rate", { audioMasterGetSampleRate, 0, 0, nullptr, 0.0f }, 48000 },
        { "block size", { audioMasterGetBlockSize, 0, 0, nullptr, 0.0f }, 256 },
        { "time info is absent", { audioMasterGetTime, 0, 0, nullptr, 0.0f }, 0 },
        { "process level outside processing", { audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f }, kVstProcessLevelUser },
        { "can do sizeWindow", { audioMasterCanDo, 0, 0, sizeWindow, 0.0f }, 1 },
        { "can do startStopProcess", { audioMasterCanDo, 0, 0, startStop, 0.0f }, 1 },
        { "cannot send time info", { audioMasterCanDo, 0, 0, timeInfo, 0.0f }, -1 },
        { "unknown feature", { audioMasterCanDo, 0, 0, unheardOf, 0.0f }, 0 },
        { "can do without a text", { audioMasterCanDo, 0, 0, nullptr, 0.0f }, 0 },
        { "unknown opcode", { 9999, 1, 2, nullptr, 3.0f }, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (callHost (plugin, c.call), c.expected) << c.what;

    // Asked from inside VSTPluginMain, before the host holds the effect record.
    EXPECT_EQ (plugin.getVendorVersion(), 2400);
}

TEST (HostCallbackTest, FillsVendorAndProductStrings)
{
    PluginInstance plugin (loopbackPlugin);

    for (const auto& [opcode, expected] : { std::pair { audioMasterGetVendorString, PluginInstance::hostVendor },
                                            std::pair { audioMasterGetProductString, PluginInstance::hostProduct } })
    {
        char text[kVstMaxVendorStrLen];
        // Filled without a terminator, so the string comparison below only holds if the host
        // writes the closing zero itself.
        std::memset (text, 'x', sizeof (text));
        EXPECT_EQ (callHost (plugin, { opcode, 0, 0, text, 0.0f }), 1);
        EXPECT_STREQ (text, expected);
    }
}

TEST (HostCallbackTest, RecordsWhatThePluginReports)
{
    PluginInstance plugin (loopbackPlugin);

    const LoopbackCall reported[] = {
        { audioMasterBeginEdit, 1, 0, nullptr, 0.0f },
        { audioMasterAutomate, 1, 0, nullptr, 0.25f },
        { audioMasterEndEdit, 1, 0, nullptr, 0.0f },
        { audioMasterIOChanged, 0, 0, nullptr, 0.0f },
        { audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f },
        { audioMasterSizeWindow, 640, 480, nullptr, 0.0f },
    };

    // Six reports and six queries reach the host; if queries were recorded too, the count below
    // would be 12 instead of 6.
    for (const auto& call : reported)
    {
        callHost (plugin, call);
        callHost (plugin, { audioMasterGetSampleRate, 0, 0, nullptr, 0.0f }); // a query, not recorded
    }

    const auto events = plugin.getCallbackEvents();
    // Has to end the test on a mismatch: the loop runs over events but also indexes reported, so a
    // seventh event would read past that array.
    ASSERT_EQ (events.size(), std::size (reported));

    for (size_t i = 0; i < events.size(); ++i)
    {
        SCOPED_TRACE ("event " + std::to_string (i));
        EXPECT_EQ (events[i].opcode, reported[i].opcode);
        EXPECT_EQ (events[i].index, reported[i].index);
        EXPECT_EQ (events[i].value, reported[i].value);
        EXPECT_EQ (events[i].opt, reported[i].opt);
    }

    plugin.clearCallbackEvents();
    EXPECT_TRUE (plugin.getCallbackEvents().empty());
}

TEST (HostCallbackTest, ReportsRealtimeWhileProcessingOrOfflineWhenRendering)
{
    for (const bool offline : { false, true })
    {
        PluginInstance plugin (loopbackPlugin);
        plugin.setOfflineRendering (offline);
        startPlayback (plugin, PlaybackSettings {});

        // The first output sample is compared with a process level, so the fixture has to write
        // out the level the host gave it during the process call. Asking through dispatch, as
        // below, shows the level between blocks instead.
        const auto output = renderBlocks (plugin, AudioData (44100.0, 2, 16), {}, false);
        const auto expected = offline ? kVstProcessLevelOffline : kVstProcessLevelRealtime;

        EXPECT_EQ (output.channels[0][0], expected) << (offline ? "offline" : "realtime");
        // Offline rendering outranks the processing state: the level stays offline after the last
        // block, while in realtime it falls back to user.
        EXPECT_EQ (callHost (plugin, { audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f }),
                   offline ? kVstProcessLevelOffline : kVstProcessLevelUser);
    }
}
