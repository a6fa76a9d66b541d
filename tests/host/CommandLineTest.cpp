// The veldt-host executable: what it prints, what it renders, how it fails.

#include "AudioData.h"
#include "HostTestSupport.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

using namespace QVL::Host;
using namespace QVL::Host::Testing;

namespace
{
constexpr const char* spinePlugin = VELDT_SPINE_PLUGIN;
// The delay of the test plug-in in frames, by which each expected peak is shifted. The info and
// render tests also expect the number 32 in printed text, so those strings must change along with
// this constant.
constexpr size_t latency = 32;

// An impulse at frame 0 on the left and at frame 10 on the right, so a
// swapped or shared channel shows as a misplaced peak.
constexpr size_t rightImpulseFrame = 10;

// The 2000 frames leave ample room for the delay: the later impulse comes out at 10 + 32 = 42.
// Repeated calls use the same file name, so a test should write the file once and share the path.
std::string writeImpulseFile (double sampleRate = 44100.0)
{
    AudioData audio (sampleRate, 2, 2000);
    audio.channels[0][0] = 1.0;
    audio.channels[1][rightImpulseFrame] = 1.0;

    const auto path = scratchPath ("impulse.wav");
    writeWavFile (path, audio, SampleFormat::float32);
    return path;
}

std::string writeTextFile (const std::string& name, const std::string& text)
{
    const auto path = scratchPath (name);
    // The stream is a temporary, destroyed at the end of the statement. That flushes and closes
    // the file before the host is started on it.
    std::ofstream (path) << text;
    return path;
}

// Every sample is zero except the one at `frame`, which is `expected`.
void expectSingleImpulse (const std::vector<double>& channel, size_t frame, double expected)
{
    // Keeps the index below in range. A failure ends this helper only, and the calling test goes
    // on.
    ASSERT_GT (channel.size(), frame);
    // The peak gets a small tolerance because a gain may be rounded on its way through the
    // plug-in, whereas the loop below demands exact zeros. An inverted zero passes too, since -0.0
    // compares equal to 0.0.
    EXPECT_NEAR (channel[frame], expected, 1e-6) << "at frame " << frame;

    for (size_t i = 0; i < channel.size(); ++i)
        if (i != frame && channel[i] != 0.0)
        {
            ADD_FAILURE() << "stray sample " << channel[i] << " at frame " << i;
            // Stops at the first stray sample, so a noisy channel gives one failure instead of
            // thousands.
            return;
        }
}

bool contains (const std::string& text, const std::string& part) { return text.find (part) != std::string::npos; }
} // namespace

TEST (CommandLineTest, InfoShowsIdentityCountsLatencyAndNames)
{
    const auto result = runHost ({ "info", spinePlugin, "--rate", "48000", "--block", "128" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    // Each entry is looked for as a substring. Those ending in a newline pin the end of their
    // line; the flags and parameter entries do not, so more text may follow them. The latency is 0
    // before resume and 32 after it, so a host that asks too early would get the wrong delay.
    for (const auto* line : { "effect name: Veldt Spine Test\n", "vendor: Quorvel\n", "unique id: 'VdSp' (0x56645370)\n",
                              "inputs: 2\n", "outputs: 2\n", "parameters: 2\n", "programs: 2\n",
                              "flags: editor replacing double-replacing chunks", "latency before resume: 0\n",
                              "latency after resume: 32\n",
                              "parameter 0: name \"Gain\", display \"1.000\"",
                              "parameter 1: name \"Mode\", display \"Straight\"",
                              "program 0: \"Unity\"\n", "program 1: \"Half Inverted\"\n" })
        EXPECT_TRUE (contains (result.out, line)) << "missing: " << line << "\nin:\n"
                                                  << result.out;
}

TEST (CommandLineTest, RenderedImpulseComesOutDelayedByTheLatency)
{
    // The expected value is the gain, negated when the mode is inverted. Program 1 gives -0.5, and
    // setting Gain=1 on top of it gives -1.0, which shows that the program is applied before the
    // parameters. Bypass must give 1.0 whatever else is set, but still with the delay. With blocks
    // of 7 the left impulse at frame 32 lands in the fifth block, frames 28 to 34, so the delay
    // has to carry over between calls.
    const struct
    {
        const char* what;
        std::vector<std::string> options;
        double expected;
    } cases[] = {
        { "float", {}, 1.0 },
        { "double", { "--double" }, 1.0 },
        { "blocks shorter than the delay", { "--block", "7" }, 1.0 },
        { "double in single-sample blocks", { "--double", "--block", "1" }, 1.0 },
        { "gain by name", { "--set", "Gain=0.5" }, 0.5 },
        { "gain by index, mode by its text", { "--set", "0=0.25", "--set", "Mode=Inverted" }, -0.25 },
        { "double, inverted", { "--double", "--set", "Mode=1" }, -1.0 },
        { "program by name", { "--program", "half inverted" }, -0.5 },
        { "program by index, then a parameter", { "--program", "1", "--set", "Gain=1" }, -1.0 },
        { "bypass ignores gain and mode", { "--bypass", "--set", "Gain=0.5", "--set", "Mode=1" }, 1.0 },
        { "bypass in double", { "--bypass", "--double", "--program", "1" }, 1.0 },
    };

    const auto input = writeImpulseFile();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto output = scratchPath ("out.wav");
        std::vector<std::string> arguments { "render", spinePlugin, input, "-o", output };
        // The options go after the fixed arguments, so an empty list is a plain render with the
        // defaults.
        arguments.insert (arguments.end(), c.options.begin(), c.options.end());

        const auto result = runHost (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.err;

        const auto audio = readAudioFile (output);
        ASSERT_EQ (audio.getNumChannels(), 2u);
        // The output is as long as the input: the delay shifts the sound within the file and does
        // not lengthen it unless a tail is asked for.
        EXPECT_EQ (audio.getNumFrames(), 2000u);
        expectSingleImpulse (audio.channels[0], latency, c.expected);
        // With both peaks at their own frames, swapped channels would put this one at 32 instead
        // of 42, and a shared buffer would leave a stray sample.
        expectSingleImpulse (audio.channels[1], rightImpulseFrame + latency, c.expected);
    }
}

TEST (CommandLineTest, RendersTheBuiltInSignalAndReportsLevels)
{
    const auto output = scratchPath ("signal.wav");
    const auto result = runHost ({ "render", spinePlugin, "-o", output, "--rate", "48000", "--seconds", "0.5", "--tail", "0.01" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto rendered = readAudioFile (output);
    // Builds the same signal in the test, with the rate and length given to the host, as the
    // reference for the rendered file.
    const auto signal = makeTestSignal (48000.0, 0.5, 2);
    EXPECT_EQ (rendered.sampleRate, 48000.0);
    ASSERT_EQ (rendered.getNumChannels(), 2u);
    // Half a second at 48000 is 24000 frames, and the tail of 0.01 seconds adds 480. The ASSERT
    // also protects the loop below, whose highest index is 23999 + 32 = 24031.
    ASSERT_EQ (rendered.getNumFrames(), signal.getNumFrames() + 480);

    for (size_t c = 0; c < 2; ++c)
    {
        double worst = 0.0;

        for (size_t i = 0; i < signal.getNumFrames(); ++i)
            worst = std::max (worst, std::abs (rendered.channels[c][i + latency] - signal.channels[c][i]));

        // Wide enough for single-precision rounding near 1.0, about 3e-8, but far too narrow for a
        // signal that is off by a frame.
        EXPECT_LT (worst, 1e-7) << "channel " << c;
    }

    // A peak of exactly 1 is 20 * log10 (1) = 0 dBFS. Input and output must both reach it, as the
    // default gain changes nothing.
    EXPECT_TRUE (contains (result.out, "input ch1: peak 1.000000 (0.00 dBFS)")) << result.out;
    EXPECT_TRUE (contains (result.out, "output ch2: peak 1.000000")) << result.out;
    EXPECT_TRUE (contains (result.out, "latency: 32 samples")) << result.out;
}

TEST (CommandLineTest, SavedChunkCarriesSettingsIntoALaterRender)
{
    const auto chunk = scratchPath ("state.chunk");
    const auto saved = runHost ({ "chunk", spinePlugin, "--save", chunk, "--set", "Gain=0.25", "--set", "Mode=Inverted" });
    ASSERT_EQ (saved.exitCode, 0) << saved.err;

    // This run is given no --set, so the values it prints can only have come from the chunk file.
    const auto shown = runHost ({ "chunk", spinePlugin, "--load", chunk });
    ASSERT_EQ (shown.exitCode, 0) << shown.err;
    EXPECT_TRUE (contains (shown.out, "display \"0.250\"")) << shown.out;
    EXPECT_TRUE (contains (shown.out, "display \"Inverted\"")) << shown.out;

    const auto output = scratchPath ("out.wav");
    const auto rendered = runHost ({ "render", spinePlugin, writeImpulseFile(), "-o", output, "--chunk", chunk });
    ASSERT_EQ (rendered.exitCode, 0) << rendered.err;
    // A gain of 0.25 with the mode inverted gives -0.25. Checking the sound as well as the printed
    // text shows that the loaded state reaches the processing.
    expectSingleImpulse (readAudioFile (output).channels[0], latency, -0.25);
}

TEST (CommandLineTest, HelpShowsEveryCommand)
{
    const auto result = runHost ({ "--help" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    // The leading newline and two spaces tie each entry to the start of its own line, so a command
    // mentioned inside other text does not count.
    for (const auto* line : { "\n  info PLUGIN.so [--rate R] [--block B]\n", "\n  render PLUGIN.so [IN.wav] -o OUT.wav [options]\n",
                              "\n  chunk PLUGIN.so [--load FILE] [--save FILE]",
                              "\n  edit PLUGIN.so [--seconds S] [--reopen N] [--rate R] [--block B]\n" })
        EXPECT_TRUE (contains (result.out, line)) << "missing: " << line << "\nin:\n"
                                                  << result.out;
}

TEST (CommandLineTest, FailsWithOneLineMessageAndNoCrash)
{
    const auto wav = writeImpulseFile();
    const auto notWav = writeTextFile ("not-a.wav", "RIFF? not really, just some text\n");
    const auto notLibrary = writeTextFile ("not-a.so", "plain text, not a shared library\n");
    const auto out = scratchPath ("out.wav");
    // A second plug-in that lacks what the spine plug-in offers: it has no double precision, no
    // bypass, no chunks, and takes no parameter value as text. The cases that need such a refusal
    // use this one.
    const std::string loopback = VELDT_FIXTURE_LOOPBACK;

    // Each message is only the telling part of the line, so wording around it may change. Some
    // rows depend on the setup: the WAV is written at 44100, which is why --rate 48000 differs
    // from it, and the plug-in has two parameters and two programs, which makes index 2 the first
    // one out of range. Options given in short form are reported by their long name, as with -o
    // and --output.
    const struct
    {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        { {}, "no command" },
        { { "frobnicate" }, "unknown command frobnicate" },
        { { "info" }, "usage: veldt-host info" },
        { { "info", spinePlugin, "extra" }, "usage: veldt-host info" },
        { { "info", "/nonexistent/plugin.so" }, "no such file: /nonexistent/plugin.so" },
        { { "info", "/" }, "not a file: /" },
        { { "info", notLibrary }, "cannot load" },
        { { "info", VELDT_FIXTURE_NO_ENTRY }, "no VSTPluginMain" },
        { { "info", VELDT_FIXTURE_NULL_EFFECT }, "plug-in returned no effect" },
        { { "info", VELDT_FIXTURE_BAD_MAGIC }, "bad magic 0x50747356" },
        { { "info", spinePlugin, "--frobnicate" }, "unknown option --frobnicate" },
        { { "info", spinePlugin, "--rate" }, "option --rate needs a value" },
        { { "render", spinePlugin, notWav, "-o", out }, "cannot read" },
        { { "render", spinePlugin, "/nonexistent/in.wav", "-o", out }, "cannot read /nonexistent/in.wav" },
        { { "render", spinePlugin, wav }, "render needs -o" },
        { { "render", spinePlugin, "-o", "/nonexistent/folder/out.wav" }, "cannot write /nonexistent/folder/out.wav" },
        { { "render", spinePlugin, "-o", out, "-o", out }, "option --output given twice" },
        { { "render", spinePlugin, "-o", out, "--block", "0" }, "bad --block 0" },
        { { "render", spinePlugin, "-o", out, "--block", "12abc" }, "bad --block 12abc" },
        { { "render", spinePlugin, "-o", out, "--rate", "-44100" }, "bad --rate" },
        { { "render", spinePlugin, "-o", out, "--seconds", "nan" }, "bad --seconds" },
        { { "render", spinePlugin, wav, "-o", out, "--rate", "48000" }, "--rate differs" },
        { { "render", spinePlugin, wav, "-o", out, "--seconds", "1" }, "--seconds is for the built-in signal" },
        { { "render", spinePlugin, "-o", out, "--double=yes" }, "option --double takes no value" },
        { { "render", spinePlugin, "-o", out, "--set", "Gain" }, "bad --set Gain" },
        { { "render", spinePlugin, "-o", out, "--set", "=0.5" }, "bad --set =0.5" },
        { { "render", spinePlugin, "-o", out, "--set", "Volume=0.5" }, "no parameter named \"Volume\"" },
        { { "render", spinePlugin, "-o", out, "--set", "2=0.5" }, "no parameter 2 (the plug-in has 2)" },
        { { "render", loopback, "-o", out, "--set", "0=loud" }, "takes no value \"loud\"" },
        { { "render", spinePlugin, "-o", out, "--program", "2" }, "no program 2 (the plug-in has 2)" },
        { { "render", spinePlugin, "-o", out, "--program", "Loud" }, "no program named \"Loud\"" },
        { { "render", spinePlugin, "-o", out, "--chunk", "/nonexistent/state" }, "cannot read /nonexistent/state" },
        { { "render", loopback, "-o", out, "--double" }, "cannot process in double precision" },
        { { "render", loopback, "-o", out, "--bypass" }, "no bypass of its own" },
        { { "chunk", spinePlugin }, "chunk needs --save FILE or --load FILE" },
        { { "chunk", loopback, "--save", out }, "keeps no state chunks" },
        // These fail before the display is looked for.
        { { "edit" }, "usage: veldt-host edit" },
        { { "edit", spinePlugin, "--reopen", "x" }, "bad --reopen x (give 0..1000)" },
        { { "edit", spinePlugin, "--reopen", "-1" }, "bad --reopen -1" },
        { { "edit", spinePlugin, "--seconds", "-1" }, "bad --seconds -1" },
        { { "edit", spinePlugin, "--double" }, "unknown option --double" },
    };

    for (const auto& c : cases)
    {
        std::string command;

        for (const auto& argument : c.arguments)
            command += " " + argument;

        // Puts the full command into each failure message, since the rows carry no name of their
        // own.
        SCOPED_TRACE ("veldt-host" + command);
        const auto result = runHost (c.arguments);

        // Checked apart from the exit code, so that a process ended by a signal is not mistaken
        // for an orderly refusal.
        EXPECT_EQ (result.signal, 0) << "crashed";
        EXPECT_NE (result.exitCode, 0);
        // One newline in all of stderr means one message, with no second error or usage text after
        // it.
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // With a start position of 0, rfind can match only at the very beginning, so nothing may
        // come before the prefix.
        EXPECT_EQ (result.err.rfind ("veldt-host: error: ", 0), 0u) << result.err;
        EXPECT_TRUE (contains (result.err, c.message)) << result.err;
    }
}
