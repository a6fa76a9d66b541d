// The host's editor window in-process: JUCE's editors in the built plug-ins
// and a hand-made X editor, opened in a window of their size, idled while
// audio runs on another thread, resized, closed and reopened.

#include "AudioThread.h"
#include "EditorHostSupport.h"
#include "EditorWindow.h"
#include "HostError.h"
#include "LoopbackCall.h"
#include "Playback.h"
#include "PluginInstance.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace QVL::Host;
using namespace QVL::Host::Testing;
using namespace std::chrono_literals;

namespace
{
constexpr const char* editorFixture = VELDT_FIXTURE_EDITOR;
// The size the fixture's editor is expected to open with; these two must change together with the
// fixture.
constexpr int fixtureWidth = 320;
constexpr int fixtureHeight = 200;

// Has the plug-in ask the host for a new window size: the callback to make is packed in a
// LoopbackCall and handed over through a vendor-specific dispatch. The tests read the result as
// the host's answer, 1 for accepted and 0 for refused.
VstIntPtr requestSize (PluginInstance& plugin, int width, int height)
{
    LoopbackCall call { audioMasterSizeWindow, width, height, nullptr, 0.0f };
    return plugin.dispatch (effVendorSpecific, loopbackSelector, 0, &call);
}

// Turns a HostError into its message, so a test can compare text. Other exceptions pass through
// and fail the test, and an action that succeeds gives "no error", which matches no expected
// message.
std::string errorOf (const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const HostError& error)
    {
        return error.what();
    }

    return "no error";
}
} // namespace

TEST (EditorWindowTest, JuceEditorsOpenInsideTheHostWindowAtTheirSizeAndReopen)
{
    for (const auto* path : { VELDT_SPINE_PLUGIN, VELDT_PRODUCT_PLUGIN })
    {
        SCOPED_TRACE (path);
        PluginInstance plugin (path);
        PlaybackSettings settings;
        settings.blockSize = 256;
        startPlayback (plugin, settings);
        // Started after startPlayback and declared after the plug-in, so it is destroyed before
        // the plug-in it plays.
        AudioThread audio (plugin, makeTestSignal (settings.sampleRate, 1.0, 2));
        XServerView view;

        ERect rect {};
        ASSERT_TRUE (plugin.getEditorRect (rect));
        EXPECT_EQ (rect.top, 0);
        EXPECT_EQ (rect.left, 0);
        // The rectangle gives edges, not a size; the host window and the editor inside it must
        // both come out at this width and height.
        const XServerView::Size expected { rect.right - rect.left, rect.bottom - rect.top };
        ASSERT_GT (expected.width, 0);
        ASSERT_GT (expected.height, 0);

        size_t windowsAfterFirstClose = 0;
        int threadsAfterFirstClose = 0;

        // Four openings: the first sets the baseline for windows and threads, the other three are
        // held against it.
        for (int opening = 0; opening < 4; ++opening)
        {
            SCOPED_TRACE ("opening " + std::to_string (opening));
            unsigned long hostWindow = 0;

            {
                // The inner block closes the window before the checks for leftovers. Its id is
                // kept outside, as it is needed once the object is gone.
                EditorWindow window (plugin, "veldt-host test");
                hostWindow = window.getWindowId();
                EXPECT_EQ (window.getWidth(), expected.width);
                EXPECT_EQ (window.getHeight(), expected.height);

                // Idled for rounds, not for a fixed time: under the sanitizers on a
                // loaded machine one round of the editor's idle can take 100 ms.
                const auto blocksBefore = audio.getNumBlocks();
                // Ends as soon as more than 5 idle calls and at least one new audio block are
                // seen. The 100 rounds only bound the wait, at about 10 s when each takes its 0.1
                // s. A run that returns false used up its time without a close request.
                for (int i = 0; i < 100 && (window.getNumIdleCalls() <= 5 || audio.getNumBlocks() <= blocksBefore); ++i)
                    EXPECT_FALSE (window.run (0.1));
                EXPECT_GT (window.getNumIdleCalls(), 5);
                EXPECT_GT (audio.getNumBlocks(), blocksBefore) << "audio stalled while the editor was open";

                // The editor must be the one child of the host window; stopping here otherwise
                // keeps children[0] below from reading an empty list.
                const auto children = view.children (hostWindow);
                ASSERT_EQ (children.size(), 1u) << "the editor is not a child of the host window";
                EXPECT_EQ (view.size (children[0]), expected);
                EXPECT_EQ (view.size (hostWindow), expected);
            }

            const auto windows = view.topLevelWindows();
            EXPECT_EQ (std::count (windows.begin(), windows.end(), hostWindow), 0) << "host window left behind";

            // The first opening may set up what the plug-in keeps for good;
            // every later one must give back all it took.
            if (opening == 0)
            {
                windowsAfterFirstClose = windows.size();
                threadsAfterFirstClose = countThreads();
            }
            else
            {
                EXPECT_EQ (windows.size(), windowsAfterFirstClose) << "X windows leaked";
                EXPECT_EQ (countThreads(), threadsAfterFirstClose) << "threads leaked";
            }
        }

        // Stopped before the totals are read, so they cover the finished run. A peak above 0.01
        // shows that the plug-in gave sound and not just silence.
        audio.stop();
        EXPECT_EQ (audio.getNumNonFiniteSamples(), 0);
        EXPECT_GT (audio.getOutputPeak(), 0.01f);
    }
}

TEST (EditorWindowTest, FollowsResizeRequestsAndSurvivesThePluginsXErrors)
{
    PluginInstance plugin (editorFixture);
    XServerView view;

    // Made before a window exists, so the host must refuse it. It still counts as a callback in
    // the total at the end of the test.
    EXPECT_EQ (requestSize (plugin, 400, 250), 0) << "accepted with no window to resize";

    // The counter belongs to the class and not to one window, so earlier tests may have raised it;
    // only the difference says anything about this opening.
    const auto errorsBefore = EditorWindow::getNumXErrors();
    EditorWindow window (plugin, "veldt-host: editor fixture");
    EXPECT_GT (EditorWindow::getNumXErrors(), errorsBefore) << "the fixture's failing request went unseen";

    const auto hostWindow = window.getWindowId();
    EXPECT_EQ (view.name (hostWindow), "veldt-host: editor fixture");
    EXPECT_TRUE (view.acceptsDeleteRequests (hostWindow));

    const auto children = view.children (hostWindow);
    ASSERT_EQ (children.size(), 1u);
    EXPECT_EQ (view.size (children[0]), (XServerView::Size { fixtureWidth, fixtureHeight }));
    EXPECT_EQ (view.size (hostWindow), (XServerView::Size { fixtureWidth, fixtureHeight }));

    // Zero, negative and very large sizes are refused, while 1 x 1 is the smallest accepted.
    const struct
    {
        int width, height;
        VstIntPtr answer;
    } requests[] = {
        { 400, 250, 1 },
        { 0, 250, 0 },
        { 400, -1, 0 },
        { 20000, 250, 0 },
        { 1, 1, 1 },
        { 640, 480, 1 },
    };

    // Holds the last accepted size. After 400 x 250 is accepted, the three refused requests must
    // leave the window at 400 x 250.
    XServerView::Size expected { fixtureWidth, fixtureHeight };

    for (const auto& request : requests)
    {
        SCOPED_TRACE (std::to_string (request.width) + " x " + std::to_string (request.height));
        EXPECT_EQ (requestSize (plugin, request.width, request.height), request.answer);

        if (request.answer != 0)
            expected = { request.width, request.height };

        // The window system confirms asynchronously; the idle loop takes the news.
        EXPECT_TRUE (waitUntil ([&]
                                { return view.size (hostWindow) == expected && window.getWidth() == expected.width
                                         && window.getHeight() == expected.height; },
                                2s, [&]
                                { window.idle(); }));
    }

    // Three of the six requests are accepted: 400 x 250, 1 x 1 and 640 x 480. Refused ones do not
    // count as resizes.
    EXPECT_EQ (window.getNumResizes(), 3);
    // The six requests of the table plus the early one without a window make seven, so refused
    // requests are recorded too.
    EXPECT_EQ (plugin.countCallbackEvents (audioMasterSizeWindow), 1 + (int) std::size (requests));
}

TEST (EditorWindowTest, ClosesWhenTheUserClosesTheWindowAndOpensAnew)
{
    PluginInstance plugin (editorFixture);
    XServerView view;

    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE ("opening " + std::to_string (opening));
        EditorWindow window (plugin, "veldt-host: editor fixture");
        // Nobody has asked to close yet, so the run must end by time and return false.
        EXPECT_FALSE (window.run (0.05));

        view.requestClose (window.getWindowId());
        const auto start = std::chrono::steady_clock::now();
        // May take 10 s but must return true well before that: ending within 5 s shows that the
        // request ended the run and not the clock.
        EXPECT_TRUE (window.run (10.0));
        EXPECT_LT (std::chrono::steady_clock::now() - start, 5s);
        EXPECT_TRUE (window.isCloseRequested());
    }

    // Each window was destroyed at the end of its round, and that must have closed the plug-in's
    // editor as well.
    EXPECT_FALSE (plugin.isEditorOpen());
}

TEST (EditorWindowTest, RefusesAPluginWithoutEditorAndAMissingDisplay)
{
    {
        PluginInstance plugin (VELDT_FIXTURE_LOOPBACK);
        // The constructor is what throws, so no window object comes to exist. The message is
        // searched for a part, as more text may follow it.
        EXPECT_NE (errorOf ([&]
                            { EditorWindow window (plugin, "none"); })
                       .find ("plug-in has no editor: "),
                   std::string::npos);
    }

    PluginInstance plugin (editorFixture);

    {
        // Unset only within this block; DISPLAY is restored before the last opening below, which
        // needs it.
        ScopedEnvironment noDisplay ("DISPLAY", nullptr);
        EXPECT_EQ (errorOf ([&]
                            { EditorWindow window (plugin, "none"); }),
                   "cannot open X display (DISPLAY is not set)");
        // The failed opening must not leave the plug-in believing that its editor is open.
        EXPECT_FALSE (plugin.isEditorOpen());
    }

    // Nothing was left half open: with the display back, the editor opens.
    EditorWindow window (plugin, "veldt-host: editor fixture");
    EXPECT_TRUE (plugin.isEditorOpen());
}
