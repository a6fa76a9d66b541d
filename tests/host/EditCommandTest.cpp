// veldt-host edit: the editor shown in a window of its own while audio runs,
// closed on time or by the user, reopened, and its one-line failures.

#include "EditorHostSupport.h"
#include "EditorWindow.h"
#include "PluginInstance.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace QVL::Host;
using namespace QVL::Host::Testing;
using namespace std::chrono_literals;

namespace
{
constexpr const char* spinePlugin = VELDT_SPINE_PLUGIN;

// Loads the plug-in in the test process to ask for its editor size, so the expected text comes
// from the plug-in itself and not from a number kept here. The line ends in a newline, which stops
// a height of 20 from matching 200. EXPECT is used because ASSERT cannot return from a function
// that has a result.
std::string editorSizeLine (const char* path)
{
    PluginInstance plugin (path);
    ERect rect {};
    EXPECT_TRUE (plugin.getEditorRect (rect));
    return "editor " + std::to_string (rect.right - rect.left) + " x " + std::to_string (rect.bottom - rect.top) + "\n";
}

// Counts matches that do not overlap: "aa" is found twice in "aaaa", not three times. The part
// must not be empty, since the search moves on by its length.
size_t countOf (const std::string& text, const std::string& part)
{
    size_t count = 0;

    for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + part.size()))
        ++count;

    return count;
}

long audioBlocksIn (const std::string& summary)
{
    // The number is the word just before " audio blocks". In ", 120 audio blocks" the backward
    // search from the "0" stops at the space before 120, and strtol reads from the character after
    // it. Without the phrase or a space before the number the result is -1, which fails a check
    // for more than 0.
    const auto end = summary.find (" audio blocks");
    const auto start = summary.rfind (' ', end - 1);

    if (end == std::string::npos || start == std::string::npos)
        return -1;

    return std::strtol (summary.c_str() + start + 1, nullptr, 10);
}
} // namespace

TEST (EditCommandTest, ShowsTheEditorWhileAudioRunsAndReopensIt)
{
    for (const auto* path : { spinePlugin, VELDT_PRODUCT_PLUGIN, VELDT_FIXTURE_EDITOR })
    {
        SCOPED_TRACE (path);
        // The first opening plus two reopenings make three, hence the three size lines and ": 3
        // openings" below.
        const auto result = runHost ({ "edit", path, "--seconds", "0.3", "--reopen", "2", "--block", "256" });

        EXPECT_EQ (result.signal, 0) << "crashed";
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (countOf (result.out, editorSizeLine (path)), 3u) << result.out;
        EXPECT_NE (result.out.find ("rate: 44100 Hz, block: 256\n"), std::string::npos) << result.out;
        EXPECT_NE (result.out.find ("closed (time up) after "), std::string::npos) << result.out;
        EXPECT_NE (result.out.find (": 3 openings, "), std::string::npos) << result.out;
        EXPECT_GT (audioBlocksIn (result.out), 0) << result.out;
        EXPECT_EQ (result.out.find ("non-finite"), std::string::npos) << result.out;
    }
}

TEST (EditCommandTest, ReportsThePluginsXErrorsAndCarriesOn)
{
    // The fixture fails one request per opening.
    const auto result = runHost ({ "edit", VELDT_FIXTURE_EDITOR, "--seconds", "0.1", "--reopen", "1" });

    // A zero exit code together with two errors, one for each of the two openings, shows that an X
    // error neither ends the host nor stops the reopening.
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (countOf (result.err, "veldt-host: X error, ignored: BadAtom"), 2u) << result.err;
    EXPECT_NE (result.out.find (", 2 X errors\n"), std::string::npos) << result.out;
}

TEST (EditCommandTest, RunsUntilTheUserClosesEachWindow)
{
    // Made before the host starts: the view hears of windows shown from its construction on, so
    // the first opening cannot slip past it.
    XServerView view;
    // No --seconds here, so the run is left to end through the close requests below.
    HostProcess host ({ "edit", spinePlugin, "--reopen", "1" });

    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE ("opening " + std::to_string (opening));
        const auto window = view.waitForShownWindow ("veldt-host: Veldt Spine Test", 20s);
        // Stops the test here, as the next line dereferences the window.
        ASSERT_TRUE (window.has_value());
        view.requestClose (*window);
    }

    const auto result = host.wait (20s);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.out.find ("closed (by the user) after "), std::string::npos) << result.out;
    EXPECT_NE (result.out.find (": 2 openings, "), std::string::npos) << result.out;
}

TEST (EditCommandTest, FailsWithOneLineMessageAndNoCrash)
{
    const struct
    {
        const char* what;
        const char* plugin;
        // Tells "leave DISPLAY as it is" from "unset it", as display is nullptr in both cases.
        bool changeDisplay;
        const char* display; // nullptr: unset
        const char* message;
    } cases[] = {
        { "no editor", VELDT_FIXTURE_LOOPBACK, false, nullptr, "plug-in has no editor: " },
        { "no editor, no display", VELDT_FIXTURE_LOOPBACK, true, nullptr, "cannot open X display" },
        { "DISPLAY unset", spinePlugin, true, nullptr, "cannot open X display (DISPLAY is not set)" },
        { "DISPLAY empty", spinePlugin, true, "", "cannot open X display (DISPLAY is not set)" },
        { "no such display", spinePlugin, true, ":9999", "cannot open X display :9999" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Lives for one round of the loop, so DISPLAY is restored before the next case. It stays
        // empty for a case that leaves the variable alone.
        std::optional<ScopedEnvironment> display;

        if (c.changeDisplay)
            display.emplace ("DISPLAY", c.display);

        const auto result = runHost ({ "edit", c.plugin, "--seconds", "0.1" });

        EXPECT_EQ (result.signal, 0) << "crashed";
        EXPECT_NE (result.exitCode, 0);
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // A search backwards from position 0 can match only there, so this tests for a prefix.
        // What follows the listed text, such as further detail, is left open.
        EXPECT_EQ (result.err.rfind ("veldt-host: error: " + std::string (c.message), 0), 0u) << result.err;
        EXPECT_EQ (result.out, "");
    }
}
