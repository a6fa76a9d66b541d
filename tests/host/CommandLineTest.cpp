// The veldt-host executable: what it prints, what it renders, how it fails.

#include "AudioData.h"
#include "HostTestSupport.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace QVL::Host;
using namespace QVL::Host::Testing;

namespace
{
// Both paths come from macros that the build must define as string literals. The spine plug-in has
// two parameters, a gain and a sign, so the sample values it should return can be written down
// exactly. The product plug-in is used where its own parameter texts, start-up mute or programs
// matter.
constexpr const char* spinePlugin = VELDT_SPINE_PLUGIN;
constexpr const char* productPlugin = VELDT_PRODUCT_PLUGIN;
// The delay in frames that the spine plug-in reports once resumed. The texts expected from info
// and render spell out the same 32, so a change here has to be made there as well.
constexpr size_t latency = 32;

// An impulse at frame 0 on the left and at frame 10 on the right, so a
// swapped or shared channel shows as a misplaced peak.
constexpr size_t rightImpulseFrame = 10;

// The 2000 frames leave ample room for the latest peak a test looks for: frame 10 plus 32 of
// latency is 42. The rest of the file has to be silence, since expectSingleImpulse tolerates no
// other non-zero sample.
std::string writeImpulseFile (double sampleRate = 44100.0)
{
    AudioData audio (sampleRate, 2, 2000);
    audio.channels[0][0] = 1.0;
    audio.channels[1][rightImpulseFrame] = 1.0;

    const auto path = scratchPath ("impulse.wav");
    writeWavFile (path, audio, SampleFormat::float32);
    return path;
}

// Stored as 32-bit float, so samples beyond full scale, such as the 1.5 of the sample format test,
// reach the host unclipped.
std::string writeWav (const std::string& name, const AudioData& audio)
{
    const auto path = scratchPath (name);
    writeWavFile (path, audio, SampleFormat::float32);
    return path;
}

std::string writeTextFile (const std::string& name, const std::string& text)
{
    const auto path = scratchPath (name);
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before any host process opens it.
    std::ofstream (path) << text;
    return path;
}

// Every sample is zero except the one at `frame`, which is `expected`.
void expectSingleImpulse (const std::vector<double>& channel, size_t frame, double expected)
{
    // Guards the indexing below. A failed ASSERT leaves only this helper, not the test that called
    // it, and it compiles only because the helper returns void.
    ASSERT_GT (channel.size(), frame);
    EXPECT_NEAR (channel[frame], expected, 1e-6) << "at frame " << frame;

    // The peak may be off by rounding, but silence has to be exactly zero, so even a faint leak
    // between channels or blocks counts. The first stray sample ends the search, or a noisy
    // channel could report thousands.
    for (size_t i = 0; i < channel.size(); ++i)
        if (i != frame && channel[i] != 0.0)
        {
            ADD_FAILURE() << "stray sample " << channel[i] << " at frame " << i;
            return;
        }
}

bool contains (const std::string& text, const std::string& part) { return text.find (part) != std::string::npos; }
} // namespace

// Entries that end in a newline pin the end of their line; the others let more text follow. The id
// is checked in both its forms: the characters V, d, S, p are the bytes 56, 64, 53, 70 in
// hexadecimal. The latency is asked for twice because this plug-in declares its delay only after a
// resume.
TEST (CommandLineTest, InfoShowsIdentityCountsLatencyAndNames)
{
    const auto result = runHost ({ "info", spinePlugin, "--rate", "48000", "--block", "128" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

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

// Runs each of the cases twice, with and without compensation, in a new host process each time, so
// no setting carries over from one case to the next.
TEST (CommandLineTest, RenderedImpulseLinesUpWithTheInputOrComesOutLateUncompensated)
{
    const struct
    {
        const char* what;
        std::vector<std::string> options;
        // The height of both peaks: the gain, negated when the mode is inverted. Gain 0.25
        // inverted gives -0.25. Program 1 alone gives -0.5, and with Gain=1 added it gives -1.0:
        // the setting replaces the program's gain but keeps its mode, so programs have to be
        // applied before settings.
        double expected;
    } cases[] = {
        { "float", {}, 1.0 },
        { "double", { "--double" }, 1.0 },
        { "blocks shorter than the delay", { "--block", "7" }, 1.0 },
        { "double in single-sample blocks", { "--double", "--block", "1" }, 1.0 },
        { "no pre-roll", { "--preroll", "0" }, 1.0 },
        { "gain by name", { "--set", "Gain=0.5" }, 0.5 },
        { "gain by index, mode by its text in another case", { "--set", "0=0.25", "--set", "Mode=inverted" }, -0.25 },
        { "double, inverted", { "--double", "--set", "Mode=1" }, -1.0 },
        { "program by name", { "--program", "half inverted" }, -0.5 },
        { "program by index, then a parameter", { "--program", "1", "--set", "Gain=1" }, -1.0 },
        { "bypass ignores gain and mode", { "--bypass", "--set", "Gain=0.5", "--set", "Mode=1" }, 1.0 },
        { "bypass in double", { "--bypass", "--double", "--program", "1" }, 1.0 },
    };

    const auto input = writeImpulseFile();

    for (const auto& c : cases)
        for (const bool compensated : { true, false })
        {
            SCOPED_TRACE (std::string (c.what) + (compensated ? "" : ", not compensated"));
            const auto output = scratchPath ("out.wav");
            std::vector<std::string> arguments { "render", spinePlugin, input, "-o", output };
            // The case's options go after the fixed arguments, so the host has to accept options
            // behind the input and output names.
            arguments.insert (arguments.end(), c.options.begin(), c.options.end());

            if (! compensated)
                arguments.push_back ("--no-compensation");

            const auto result = runHost (arguments);
            ASSERT_EQ (result.exitCode, 0) << result.err;

            // Compensated, output frame n answers input frame n; raw, the
            // output is the latency late and its last frames are cut off.
            const auto delay = compensated ? 0 : latency;
            // The length is 2000 frames in both modes. For a compensated render this means the
            // plug-in has to be run at least 32 frames past the end of the input, to get out what
            // it still holds.
            const auto audio = readAudioFile (output);
            ASSERT_EQ (audio.getNumChannels(), 2u);
            EXPECT_EQ (audio.getNumFrames(), 2000u);
            expectSingleImpulse (audio.channels[0], delay, c.expected);
            // The right peak is expected at frame 10 when compensated and at frame 42 when not.
            expectSingleImpulse (audio.channels[1], rightImpulseFrame + delay, c.expected);
        }
}

TEST (CommandLineTest, RendersTheBuiltInSignalAndReportsLevels)
{
    const auto output = scratchPath ("signal.wav");
    const auto result = runHost ({ "render", spinePlugin, "-o", output, "--rate", "48000", "--seconds", "0.5", "--tail", "0.01" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto rendered = readAudioFile (output);
    // The expected audio is generated again here, so rate, length and channel count have to match
    // the options given to the host, and the generator has to give the same samples on every call.
    const auto signal = makeTestSignal (48000.0, 0.5, 2);
    EXPECT_EQ (rendered.sampleRate, 48000.0);
    ASSERT_EQ (rendered.getNumChannels(), 2u);
    // The tail adds 0.01 s at 48000 Hz, which is 480 frames, to the 24000 of the signal. The
    // assertion also keeps the comparison below within the rendered channels.
    ASSERT_EQ (rendered.getNumFrames(), signal.getNumFrames() + 480);

    for (size_t c = 0; c < 2; ++c)
    {
        double worst = 0.0;

        // Stops at the end of the signal; the content of the 480 tail frames is not compared.
        for (size_t i = 0; i < signal.getNumFrames(); ++i)
            worst = std::max (worst, std::abs (rendered.channels[c][i] - signal.channels[c][i]));

        // Rounding a sample of at most 1.0 to 32-bit float moves it by less than 6e-8, so this
        // limit allows for the file format and hardly anything more.
        EXPECT_LT (worst, 1e-7) << "channel " << c;
    }

    EXPECT_TRUE (contains (result.out, "input ch1: peak 1.000000 (0.00 dBFS)")) << result.out;
    EXPECT_TRUE (contains (result.out, "output ch2: peak 1.000000")) << result.out;
    EXPECT_TRUE (contains (result.out, "latency: 32 samples (compensated)")) << result.out;
    EXPECT_TRUE (contains (result.out, "written: " + output + ", 2 channels, 24480 frames, 32-bit float\n")) << result.out;
}

// Three separate host processes take part, so the settings can pass from the first to the others
// only through the chunk file.
TEST (CommandLineTest, SavedChunkCarriesSettingsIntoALaterRender)
{
    const auto chunk = scratchPath ("state.chunk");
    const auto saved = runHost ({ "chunk", spinePlugin, "--save", chunk, "--set", "Gain=0.25", "--set", "Mode=Inverted" });
    ASSERT_EQ (saved.exitCode, 0) << saved.err;

    // No --set is given here, so the displays checked below can only come from the chunk.
    // Untouched, the plug-in shows \"1.000\" and \"Straight\", as the info test expects.
    const auto shown = runHost ({ "chunk", spinePlugin, "--load", chunk });
    ASSERT_EQ (shown.exitCode, 0) << shown.err;
    EXPECT_TRUE (contains (shown.out, "display \"0.250\"")) << shown.out;
    EXPECT_TRUE (contains (shown.out, "display \"Inverted\"")) << shown.out;

    const auto output = scratchPath ("out.wav");
    const auto rendered = runHost ({ "render", spinePlugin, writeImpulseFile(), "-o", output, "--chunk", chunk });
    ASSERT_EQ (rendered.exitCode, 0) << rendered.err;
    // Both settings have to arrive to give this value: the gain alone would give 0.25, the mode
    // alone -1.0.
    expectSingleImpulse (readAudioFile (output).channels[0], 0, -0.25);
}

TEST (CommandLineTest, MonoFileFeedsBothInputs)
{
    AudioData mono (44100.0, 1, 500);
    // Frame 3 is neither the start nor a multiple of the latency. The render is compensated by
    // default, so the peak has to come out at frame 3 on both channels.
    mono.channels[0][3] = 0.5;
    const auto output = scratchPath ("out.wav");
    const auto result = runHost ({ "render", spinePlugin, writeWav ("mono.wav", mono), "-o", output });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto audio = readAudioFile (output);
    ASSERT_EQ (audio.getNumChannels(), 2u);

    for (const auto& channel : audio.channels)
        expectSingleImpulse (channel, 3, 0.5);
}

// The shipped plug-in mutes its first 0.3 s and fades in: the pre-roll takes
// all of it, so a render starts with the input's first frame, processed like
// every other, and does not depend on the block size.
TEST (CommandLineTest, ProductRenderAnswersEveryInputFrameInPlaceWhateverTheBlock)
{
    // A quarter of a second, all of which the mute would have taken.
    AudioData quarterSecond (44100.0, 2, 11025);
    // The channels differ in place, height and sign of their impulses, so swapped channels or a
    // shift by a single frame give an error of at least 0.5, far above the limit used below.
    quarterSecond.channels[0][0] = 1.0;
    quarterSecond.channels[1][5] = -0.5;

    // From frame 1000 on both channels carry the same sine. A step of 0.0628 radians makes a cycle
    // of about 100 frames, near 441 Hz, so the comparison covers continuous sound as well as
    // single peaks.
    for (size_t i = 1000; i < quarterSecond.getNumFrames(); ++i)
        quarterSecond.channels[0][i] = quarterSecond.channels[1][i] = 0.25 * std::sin (0.0628 * (double) i);

    const auto input = writeWav ("quarter-second.wav", quarterSecond);
    const auto output = scratchPath ("out.wav");

    // The dry path and the bypass both delay by the latency: compensated,
    // they give back the input.
    for (const auto& options : { std::vector<std::string> { "--set", "Mix=0" }, std::vector<std::string> { "--bypass" } })
    {
        SCOPED_TRACE (options.front());
        // 11025 frames are not a whole number of 300-frame blocks (36 blocks make 10800), so the
        // host also has to handle an input that ends inside a block.
        std::vector<std::string> arguments { "render", productPlugin, input, "-o", output, "--block", "300" };
        arguments.insert (arguments.end(), options.begin(), options.end());
        const auto result = runHost (arguments);
        // The same output path serves every run of this test. Stopping on a failure keeps an
        // earlier render from being read as this one's result.
        ASSERT_EQ (result.exitCode, 0) << result.err;

        const auto audio = readAudioFile (output);
        ASSERT_EQ (audio.getNumFrames(), quarterSecond.getNumFrames());

        for (size_t c = 0; c < 2; ++c)
        {
            double worst = 0.0;

            for (size_t i = 0; i < audio.getNumFrames(); ++i)
                worst = std::max (worst, std::abs (audio.channels[c][i] - quarterSecond.channels[c][i]));

            EXPECT_LT (worst, 1e-4) << "channel " << c;
        }
    }

    // Through the valves, with a program that also switches the valve type:
    // the same samples at every block size, and the built-in signal's
    // opening impulse answered from the first frame on.
    std::vector<AudioData> rendered;

    // The first size, 512, is the reference the others are compared with. The rest range from
    // single frames to 8192, which is nearly the whole render of 11025 frames.
    for (const auto* block : { "512", "1", "64", "8192" })
    {
        const auto result = runHost ({ "render", productPlugin, "-o", output, "--seconds", "0.25", "--program", "Dense Vocals", "--block", block });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        rendered.push_back (readAudioFile (output));
    }

    double openingPeak = 0.0;

    // Looks only at the first 64 frames of the left channel. If the mute still covered the start,
    // they would hold nothing near the 0.1 asked for below.
    for (size_t i = 0; i < 64; ++i)
        openingPeak = std::max (openingPeak, std::abs (rendered[0].channels[0][i]));

    EXPECT_GT (openingPeak, 0.1);

    // Starts at 1, since render 0 is the reference.
    for (size_t k = 1; k < rendered.size(); ++k)
    {
        SCOPED_TRACE ("render " + std::to_string (k));
        ASSERT_EQ (rendered[k].getNumFrames(), rendered[0].getNumFrames());
        // Differences are counted rather than reported one by one: a failure gives a single number
        // per render that tells a few odd samples from a wholly different result.
        size_t numDifferent = 0;

        // Samples are compared exactly, with no tolerance: splitting the audio differently must
        // not change even the last bit.
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < rendered[0].getNumFrames(); ++i)
                numDifferent += rendered[k].channels[c][i] != rendered[0].channels[c][i] ? 1 : 0;

        EXPECT_EQ (numDifferent, 0u);
    }
}

// A render holds one block of audio, not its files: a long render's peak
// memory is a short one's. Holding the 100 s here would take about 140 MB.
TEST (CommandLineTest, LongRendersStreamInFlatMemory)
{
    const auto shortOutput = scratchPath ("short.wav");
    const auto longOutput = scratchPath ("long.wav");
    const auto fromLongFile = scratchPath ("again.wav");

    // This run is the baseline. Its peak memory includes the program, its libraries and the
    // plug-in, which the subtractions below cancel out.
    const auto shortRun = runHost ({ "render", spinePlugin, "-o", shortOutput, "--seconds", "1", "--bits", "16" });
    const auto longRun = runHost ({ "render", spinePlugin, "-o", longOutput, "--seconds", "100", "--bits", "16" });
    // Takes the long output as its input, so it has to come after the run that writes it. It
    // covers reading a long file, where the run before covers only writing one.
    const auto fileRun = runHost ({ "render", spinePlugin, longOutput, "-o", fromLongFile, "--bits", "16" });

    for (const auto* run : { &shortRun, &longRun, &fileRun })
        ASSERT_EQ (run->exitCode, 0) << run->err;

    // 100 s at 44100 Hz are 4410000 frames. Without this check, a run that stopped early would
    // pass as one that uses little memory.
    EXPECT_TRUE (contains (fileRun.out, ", 4410000 frames, 16-bit integer\n")) << fileRun.out;

    // 16 MB leaves room for ordinary variation between runs, yet is far below the 140 MB or so
    // that holding the audio would take.
    constexpr long allowedGrowthKilobytes = 16 * 1024;
    EXPECT_LT (longRun.maxResidentKilobytes - shortRun.maxResidentKilobytes, allowedGrowthKilobytes);
    EXPECT_LT (fileRun.maxResidentKilobytes - shortRun.maxResidentKilobytes, allowedGrowthKilobytes);

    // Each of these files holds 4410000 frames of two 16-bit channels, about 17.6 MB.
    std::filesystem::remove (longOutput);
    std::filesystem::remove (fromLongFile);
}

// On a terminal a render that takes more than a moment shows how far it is;
// every other test sees an empty stderr. This render would take over a minute in
// single-frame blocks, so the test stops it once the percentage shows.
TEST (CommandLineTest, LongRenderShowsProgressOnATerminal)
{
    int terminal = -1;
    // Returns in both processes: the child gets 0 and has the new terminal as its standard
    // streams, the parent gets the child's id and, in terminal, the end to read from.
    const auto pid = forkpty (&terminal, nullptr, nullptr, nullptr);

    if (pid < 0)
        GTEST_SKIP() << "no pseudo-terminal here";

    if (pid == 0)
    {
        // Sends the child's stdout away and leaves stderr on the terminal, so what the parent
        // reads is what the host writes to stderr.
        const auto quiet = open ("/dev/null", O_WRONLY);
        dup2 (quiet, STDOUT_FILENO);
        // The path appears twice because the second one is the program's own argv[0]. The list has
        // to end in a null of pointer type, as a variadic call does not convert a plain 0.
        execl (VELDT_HOST_EXE, VELDT_HOST_EXE, "render", spinePlugin, "-o", "/dev/null", "--seconds", "3600", "--block", "1",
               (char*) nullptr);
        // Reached only if the program could not be started. _exit ends the forked copy at once,
        // without running the test program's exit handlers or its remaining tests; 127 is the
        // shell's code for a command not found.
        _exit (127);
    }

    std::string shown;
    // A steady clock, so that setting the system time cannot stretch or cut the 30 s limit.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (30);

    while (! contains (shown, " %") && std::chrono::steady_clock::now() < end)
    {
        pollfd ready { terminal, POLLIN, 0 };

        // Waits at most 100 ms at a time, so the time limit is checked again even while the host
        // prints nothing. A timeout and an interrupted wait both just try again.
        if (poll (&ready, 1, 100) <= 0)
            continue;

        char text[256];
        const auto count = read (terminal, text, sizeof (text));

        // On Linux, reading from the terminal fails once the child has gone, so an early exit of
        // the host ends the loop here rather than at the time limit.
        if (count <= 0)
            break;

        // The pieces are joined before the search, so a percentage split between two reads is
        // still found.
        shown.append (text, (size_t) count);
    }

    // The render is still running, so it has to be killed before waitpid, which would otherwise
    // block until it finished. Waiting also clears the ended child from the process table.
    kill (pid, SIGKILL);
    waitpid (pid, nullptr, 0);
    close (terminal);

    EXPECT_TRUE (contains (shown, "rendering ")) << shown;
    EXPECT_TRUE (contains (shown, " %")) << shown;
}

TEST (CommandLineTest, WritesTheSampleFormatAsked)
{
    // Half as much again as full scale: float formats keep it, integer ones
    // clip it (wrapped, it would come back as -0.5).
    AudioData loud (44100.0, 2, 100);
    loud.channels[0][0] = 1.5;
    const auto input = writeWav ("loud.wav", loud);

    const struct
    {
        std::vector<std::string> options;
        // The encoding expected in the file. With no --bits it follows the processing precision,
        // float or double; an explicit --bits 32 gives float even along with --double.
        int subtype;
        double expected;
    } cases[] = {
        { {}, SF_FORMAT_FLOAT, 1.5 },
        { { "--double" }, SF_FORMAT_DOUBLE, 1.5 },
        { { "--bits", "16" }, SF_FORMAT_PCM_16, 1.0 },
        { { "--bits", "24" }, SF_FORMAT_PCM_24, 1.0 },
        { { "--bits", "32", "--double" }, SF_FORMAT_FLOAT, 1.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options.empty() ? "default" : c.options.front() + (c.options.size() > 1 ? " " + c.options[1] : ""));
        const auto output = scratchPath ("out.wav");
        std::vector<std::string> arguments { "render", spinePlugin, input, "-o", output };
        arguments.insert (arguments.end(), c.options.begin(), c.options.end());
        const auto result = runHost (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.err;

        // libsndfile wants the format field to be zero when a file is opened for reading, hence
        // the braces.
        SF_INFO info {};
        auto* file = sf_open (output.c_str(), SFM_READ, &info);
        ASSERT_NE (file, nullptr);
        sf_close (file);
        // libsndfile keeps the container and the sample encoding in one number, so a single
        // comparison checks both.
        EXPECT_EQ (info.format, SF_FORMAT_WAV | c.subtype);
        // The largest 16-bit sample is 32767/32768, one step below 1.0. The tolerance is exactly
        // that step, and EXPECT_NEAR accepts a difference equal to it.
        EXPECT_NEAR (readAudioFile (output).channels[0][0], c.expected, 1.0 / 32768.0);
    }
}

// The chunk command applies the settings and then prints the parameters, so the texts can be
// checked without rendering anything.
TEST (CommandLineTest, SetTakesTextsAsThePluginShowsThemInAnyCase)
{
    const struct
    {
        const char* setting;
        const char* parameter;
        // What the plug-in shows afterwards, which need not be the text given: \"-3 dB\" comes
        // back as \"-3.0 dB\", and the bare number 0.75 as \"6.00 dB\".
        const char* display;
    } cases[] = {
        { "Tube=tube c", "Tube", "Tube C" },
        { "Tube=Tube A", "Tube", "Tube A" }, // the value it has already
        { "MicLine=MIC", "MicLine", "Mic" },
        { "Bass=-3 dB", "Bass", "-3.0 dB" },
        { "Treble=+6db", "Treble", "6.00 dB" },
        { "Mix=100 %", "Mix", "100. %" }, // the value it has already
        { "Bass=11.98 dB", "Bass", "11.9 dB" }, // shown cut, not rounded
        { "Bass=0.75", "Bass", "6.00 dB" }, // a normalised value
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.setting);
        const auto result = runHost ({ "chunk", productPlugin, "--save", scratchPath ("state.bin"), "--set", c.setting });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        // Name and display are searched for as one piece, so another parameter that happens to
        // show the same text cannot satisfy the check.
        EXPECT_TRUE (contains (result.out, std::string ("name \"") + c.parameter + "\", display \"" + c.display + "\"")) << result.out;
    }
}

TEST (CommandLineTest, PluginPathWithoutASlashNamesAFileInTheWorkingFolder)
{
    const std::filesystem::path plugin (spinePlugin);
    // The second argument is the folder the host runs in. The dynamic loader looks up a name
    // without a slash in its library search path, not in the working folder, so the bare name
    // works only if the host turns it into a path first.
    const auto result = runHost ({ "info", plugin.filename().string() }, plugin.parent_path().string());
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_TRUE (contains (result.out, "effect name: Veldt Spine Test\n")) << result.out;
}

TEST (CommandLineTest, HelpShowsEveryCommand)
{
    const auto result = runHost ({ "--help" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    // Each entry begins with a newline and the indent, so it matches only at the start of a line
    // and not inside another command's description.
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
    // A second fixture that lacks what the spine plug-in offers: the cases below expect it to be
    // refused for double precision, bypass and state chunks.
    const std::string loopback = VELDT_FIXTURE_LOOPBACK;
    const auto threeChannels = writeWav ("three-channels.wav", AudioData (44100.0, 3, 100));
    const auto tooSlow = writeWav ("500-hz.wav", AudioData (500.0, 2, 100));
    // A path that exists but is a folder, for the case where a chunk is to be loaded from
    // something that is not a file.
    const auto folder = std::filesystem::path (wav).parent_path().string();

    const struct
    {
        std::vector<std::string> arguments;
        // A part of the expected error, not all of it: the prefix and the single line are checked
        // for every case in the loop below.
        std::string message;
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
        // Texts the plug-in answers "done" to, though it shows something else.
        { { "render", productPlugin, "-o", out, "--set", "Mix=loud" }, "parameter \"Mix\" takes no value \"loud\"" },
        { { "render", productPlugin, "-o", out, "--set", "Mix=nan" }, "parameter \"Mix\" takes no value \"nan\"" },
        { { "render", productPlugin, "-o", out, "--set", "Tube=Tube Z" }, "parameter \"Tube\" takes no value \"Tube Z\"" },
        { { "render", productPlugin, "-o", out, "--set", "Bass=20 dB" }, "parameter \"Bass\" takes no value \"20 dB\"" },
        { { "render", productPlugin, "-o", out, "--set", "Bass=3 %" }, "parameter \"Bass\" takes no value \"3 %\"" },
        { { "render", productPlugin, "-o", out, "--set", "Bass=" }, "parameter \"Bass\" needs a value" },
        { { "render", productPlugin, "-o", out, "--set", "Bass=2" },
          "parameter \"Bass\" takes a bare number only as a normalised value 0..1, not 2 (a text as the plug-in shows it goes with its unit" },
        { { "render", spinePlugin, threeChannels, "-o", out }, "has 3 channels, more than the plug-in's 2 inputs" },
        { { "render", spinePlugin, tooSlow, "-o", out }, "has the sample rate 500 Hz" },
        { { "render", spinePlugin, wav, "-o", wav }, "is the input file" },
        { { "render", spinePlugin, "-o", out, "--bits", "8" }, "bad --bits 8 (give 16, 24 or 32)" },
        { { "render", spinePlugin, "-o", out, "--preroll", "-1" }, "bad --preroll -1" },
        { { "render", spinePlugin, "-o", out, "--chunk", notWav }, "the plug-in ignored the state in " + notWav + ": its state did not change" },
        { { "chunk", spinePlugin, "--load", notWav }, "the plug-in ignored the state in " + notWav + ": its state did not change" },
        { { "chunk", spinePlugin, "--load", folder }, "cannot read " + folder + ": not a file" },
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

        SCOPED_TRACE ("veldt-host" + command);
        const auto result = runHost (c.arguments);

        // A death by signal is checked apart from the exit code, so a crash cannot pass for a
        // refusal. These are EXPECTs, so one case shows everything wrong with it and the remaining
        // cases still run.
        EXPECT_EQ (result.signal, 0) << "crashed";
        EXPECT_NE (result.exitCode, 0);
        // Exactly one newline means one complete line: neither an empty stderr nor a message
        // followed by further output passes.
        EXPECT_EQ (std::count (result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ (result.err.rfind ("veldt-host: error: ", 0), 0u) << result.err;
        EXPECT_TRUE (contains (result.err, c.message)) << result.err;
    }
}
