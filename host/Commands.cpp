#include "Commands.h"

#include "AudioData.h"
#include "AudioFileReader.h"
#include "AudioFileWriter.h"
#include "AudioThread.h"
#include "CommandLine.h"
#include "EditorWindow.h"
#include "HostError.h"
#include "Playback.h"
#include "PluginInstance.h"
#include "Render.h"
#include "TestSignal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace QVL::Host
{

namespace
{
constexpr double defaultSampleRate = 44100.0;
constexpr int defaultBlockSize = 512;
constexpr double defaultSignalSeconds = 3.0;
constexpr double minSampleRate = 1000.0;
constexpr double maxSampleRate = 768000.0;

// Covers the plug-in's start-up mute (0.3 s, then a fade-in with a 50 ms time
// constant) and a valve switch-over started by --set, with the fade-in
// complete to about -120 dB.
constexpr double defaultPrerollSeconds = 1.0;
constexpr long maxReopenings = 1000;

// Returns the first positional, the plug-in path. The upper limit varies because render also takes
// an input file as a second positional.
std::string onePlugin (const CommandLine& line, size_t maxPositional, const char* usage)
{
    if (line.positional.empty() || line.positional.size() > maxPositional)
        throw HostError (std::string ("usage: ") + usage);

    return line.positional.front();
}

double sampleRateOption (const CommandLine& line, double fallback)
{
    if (! line.has ("--rate"))
        return fallback;

    double rate = 0.0;

    if (! parseNumber (line.get ("--rate"), rate) || rate < minSampleRate || rate > maxSampleRate)
        throw HostError ("bad --rate " + line.get ("--rate") + " (give 1000..768000)");

    return rate;
}

SampleFormat outputFormatOption (const CommandLine& line)
{
    if (! line.has ("--bits"))
        return line.has ("--double") ? SampleFormat::float64 : SampleFormat::float32;

    const auto bits = line.get ("--bits");

    if (bits == "16")
        return SampleFormat::pcm16;

    if (bits == "24")
        return SampleFormat::pcm24;

    if (bits == "32")
        return SampleFormat::float32;

    throw HostError ("bad --bits " + bits + " (give 16, 24 or 32)");
}

const char* describeFormat (SampleFormat format)
{
    switch (format)
    {
        case SampleFormat::pcm16:
            return "16-bit integer";
        case SampleFormat::pcm24:
            return "24-bit integer";
        case SampleFormat::float64:
            return "64-bit float";
        case SampleFormat::float32:
        default:
            return "32-bit float";
    }
}

bool isSameFile (const std::string& a, const std::string& b)
{
    struct stat first
    {
    };
    struct stat second
    {
    };

    return stat (a.c_str(), &first) == 0 && stat (b.c_str(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

/** A percentage on the terminal for renders that take more than a moment;
    nothing at all when stderr is not a terminal. */
class ProgressLine
{
public:
    void update (uint64_t done, uint64_t total)
    {
        if (! enabled || total == 0)
            return;

        const auto now = Clock::now();

        if (now - started < std::chrono::milliseconds (500) || now - lastShown < std::chrono::milliseconds (100))
            return;

        lastShown = now;
        shown = true;
        std::fprintf (stderr, "\rrendering %3d %%", (int) std::min<uint64_t> (100, done * 100 / total));
        std::fflush (stderr);
    }

    ~ProgressLine()
    {
        if (shown)
            std::fputs ("\r\033[K", stderr);
    }

private:
    using Clock = std::chrono::steady_clock;
    const bool enabled = isatty (STDERR_FILENO) == 1;
    const Clock::time_point started = Clock::now();
    Clock::time_point lastShown {};
    bool shown = false;
};

int blockSizeOption (const CommandLine& line)
{
    if (! line.has ("--block"))
        return defaultBlockSize;

    long block = 0;

    // The range is checked while the number is still a long, so the narrowing to int below cannot
    // lose anything.
    if (! parseInteger (line.get ("--block"), block) || block < 1 || block > 65536)
        throw HostError ("bad --block " + line.get ("--block") + " (give 1..65536)");

    return (int) block;
}

// The minimum binds only what the user types, not the fallback. The edit command relies on this:
// its fallback of -1 means no time limit, while a typed -1 is refused because its minimum is 0.
double secondsOption (const CommandLine& line, const std::string& option, double fallback, double minimum)
{
    if (! line.has (option))
        return fallback;

    double seconds = 0.0;

    if (! parseNumber (line.get (option), seconds) || seconds < minimum || seconds > 3600.0)
        throw HostError ("bad " + option + " " + line.get (option));

    return seconds;
}

std::vector<std::pair<std::string, std::string>> parameterSettings (const CommandLine& line)
{
    std::vector<std::pair<std::string, std::string>> settings;

    for (const auto& setting : line.getAll ("--set"))
    {
        const auto equals = setting.find ('=');

        // A missing equals sign and an empty name are refused, but an empty value passes. The
        // split is at the first sign, so "Gain=a=b" gives the name "Gain" and the value "a=b".
        if (equals == std::string::npos || equals == 0)
            throw HostError ("bad --set " + setting + " (give NAME=VALUE or INDEX=VALUE)");

        settings.emplace_back (setting.substr (0, equals), setting.substr (equals + 1));
    }

    return settings;
}

std::vector<uint8_t> readBinaryFile (const std::string& path)
{
    struct stat info
    {
    };

    if (stat (path.c_str(), &info) == 0 && ! S_ISREG (info.st_mode))
        throw HostError ("cannot read " + path + ": not a file");

    std::ifstream file (path, std::ios::binary);

    if (! file)
        throw HostError ("cannot read " + path);

    return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
}

void writeBinaryFile (const std::string& path, const std::vector<uint8_t>& data)
{
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file.write (reinterpret_cast<const char*> (data.data()), (std::streamsize) data.size());

    // A failed open leaves the stream in a failed state, so it is caught here as well.
    if (! file)
        throw HostError ("cannot write " + path);
}

// Reads the id from its highest byte down, with a dot for each byte that is not printable ASCII:
// 0x41424300 becomes "ABC.".
std::string fourCharacters (VstInt32 id)
{
    std::string text;

    for (int shift = 24; shift >= 0; shift -= 8)
    {
        // The mask removes the sign bits that shifting a negative id brings in.
        const auto c = (char) ((id >> shift) & 0xff);
        text += (c >= 32 && c < 127) ? c : '.';
    }

    return text;
}

std::string hex (VstInt32 value)
{
    char text[16];
    // The text takes at most 11 bytes: the prefix, eight digits and the terminator. The cast
    // prints a negative value as its bit pattern.
    std::snprintf (text, sizeof (text), "0x%08x", (unsigned) value);
    return text;
}

// The raw value follows the names, so bits that the table does not list can still be seen.
std::string describeFlags (const PluginInstance& plugin)
{
    const struct
    {
        VstInt32 flag;
        const char* name;
    } known[] = { { effFlagsHasEditor, "editor" },
                  { effFlagsCanReplacing, "replacing" },
                  { effFlagsCanDoubleReplacing, "double-replacing" },
                  { effFlagsProgramChunks, "chunks" },
                  { effFlagsIsSynth, "synth" },
                  { effFlagsNoSoundInStop, "no-sound-in-stop" } };

    std::string text;

    for (const auto& entry : known)
        if (plugin.hasFlag (entry.flag))
            text += std::string (text.empty() ? "" : " ") + entry.name;

    return (text.empty() ? "none" : text) + " (" + hex (plugin.getFlags()) + ")";
}

std::string describeCategory (VstInt32 category)
{
    // The order must follow the VST 2 category numbers, because the category is the index. The
    // twelve names cover 0 to 11, and a number outside that prints as "other" with its value.
    const char* names[] = { "unknown", "effect", "synth", "analysis", "mastering", "spatialiser",
                            "room effect", "surround effect", "restoration", "offline", "shell", "generator" };

    return (category >= 0 && category < (VstInt32) std::size (names) ? names[category] : "other")
           + std::string (" (") + std::to_string (category) + ")";
}

void printParameters (PluginInstance& plugin)
{
    for (int i = 0; i < plugin.getNumParameters(); ++i)
        std::printf ("parameter %d: name \"%s\", display \"%s\", label \"%s\", value %.6f%s\n", i,
                     plugin.getParameterName (i).c_str(), plugin.getParameterDisplay (i).c_str(),
                     plugin.getParameterLabel (i).c_str(), (double) plugin.getParameter (i),
                     plugin.canBeAutomated (i) ? "" : ", not automatable");
}

// One loop runs through the inputs and then the outputs. With two of each, i = 3 is output pin 1.
void printPins (PluginInstance& plugin)
{
    for (int i = 0; i < plugin.getNumInputs() + plugin.getNumOutputs(); ++i)
    {
        const bool isInput = i < plugin.getNumInputs();
        const auto pin = isInput ? i : i - plugin.getNumInputs();
        VstPinProperties properties;

        if (isInput ? plugin.getInputProperties (pin, properties) : plugin.getOutputProperties (pin, properties))
        {
            // The label was filled in by the plug-in and may lack a terminator, so one is forced
            // before it is printed as a string.
            properties.label[kVstMaxLabelLen - 1] = 0;
            std::printf ("%s pin %d: \"%s\"%s%s\n", isInput ? "input" : "output", pin, properties.label,
                         (properties.flags & kVstPinIsStereo) != 0 ? ", stereo pair" : "",
                         (properties.flags & kVstPinIsActive) != 0 ? ", active" : "");
        }
    }
}

void printLevels (const char* what, const std::vector<ChannelLevels>& levels)
{
    for (size_t c = 0; c < levels.size(); ++c)
    {
        std::printf ("%s ch%zu: peak %.6f (%.2f dBFS), rms %.6f (%.2f dBFS)", what, c + 1, levels[c].peak,
                     toDecibels (levels[c].peak), levels[c].rms, toDecibels (levels[c].rms));

        if (levels[c].numNonFinite > 0)
            std::printf (", %zu non-finite samples", levels[c].numNonFinite);

        std::printf ("\n");
    }
}

void readChunkFile (const std::string& path, PlaybackSettings& settings)
{
    settings.chunk = readBinaryFile (path);
    settings.chunkName = path;

    if (settings.chunk.empty())
        throw HostError ("empty chunk file " + path);
}

PlaybackSettings playbackSettings (const CommandLine& line, double sampleRate)
{
    PlaybackSettings settings;
    settings.sampleRate = sampleRate;
    settings.blockSize = blockSizeOption (line);
    settings.doublePrecision = line.has ("--double");
    settings.bypass = line.has ("--bypass");
    settings.program = line.get ("--program");
    settings.parameterValues = parameterSettings (line);
    settings.chunkIsProgram = line.has ("--program-chunk");

    if (line.has ("--chunk"))
        readChunkFile (line.get ("--chunk"), settings);

    return settings;
}
} // namespace

//==============================================================================
int runInfoCommand (const std::vector<std::string>& arguments)
{
    const auto line = parseCommandLine (arguments, { {}, { "--rate", "--block" }, {}, {} });
    const auto path = onePlugin (line, 1, "veldt-host info PLUGIN.so [--rate R] [--block B]");
    const auto sampleRate = sampleRateOption (line, defaultSampleRate);
    const auto blockSize = blockSizeOption (line);

    PluginInstance plugin (path);
    const auto id = plugin.getUniqueId();

    std::printf ("plugin: %s\n", path.c_str());
    std::printf ("effect name: %s\n", plugin.getEffectName().c_str());
    std::printf ("vendor: %s\n", plugin.getVendorString().c_str());
    std::printf ("product: %s\n", plugin.getProductString().c_str());
    std::printf ("unique id: '%s' (%s)\n", fourCharacters (id).c_str(), hex (id).c_str());
    std::printf ("version: %s\n", hex (plugin.getVersion()).c_str());
    std::printf ("vendor version: %s\n", hex (plugin.getVendorVersion()).c_str());
    std::printf ("vst version: %d\n", (int) plugin.getVstVersion());
    std::printf ("category: %s\n", describeCategory (plugin.getCategory()).c_str());
    std::printf ("inputs: %d\n", plugin.getNumInputs());
    std::printf ("outputs: %d\n", plugin.getNumOutputs());
    std::printf ("parameters: %d\n", plugin.getNumParameters());
    std::printf ("programs: %d\n", plugin.getNumPrograms());
    std::printf ("flags: %s\n", describeFlags (plugin).c_str());

    // The rate and block size go in before resume. Latency is printed on both sides of it because
    // a plug-in may settle its latency only when it is switched on.
    plugin.setSampleRate (sampleRate);
    plugin.setBlockSize (blockSize);
    std::printf ("latency before resume: %d\n", plugin.getLatencySamples());
    plugin.resume();
    std::printf ("latency after resume: %d\n", plugin.getLatencySamples());
    std::printf ("tail size: %d\n", (int) plugin.getTailSize());

    // Only plug-ins that declare chunks are asked for one. False requests the same kind as the
    // chunk command does without --program-chunk.
    if (plugin.hasFlag (effFlagsProgramChunks))
        std::printf ("state chunk: %zu bytes\n", plugin.getChunk (false).size());

    printPins (plugin);
    printParameters (plugin);

    std::printf ("current program: %d\n", plugin.getCurrentProgram());

    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        std::printf ("program %d: \"%s\"\n", i, plugin.getProgramName (i).c_str());

    return 0;
}

int runRenderCommand (const std::vector<std::string>& arguments)
{
    const AcceptedOptions accepted { { "--double", "--bypass", "--program-chunk", "--offline", "--no-compensation" },
                                     { "--output", "--rate", "--block", "--program", "--seconds", "--tail", "--preroll", "--chunk", "--bits" },
                                     { "--set" },
                                     { { "-o", "--output" } } };

    const auto line = parseCommandLine (arguments, accepted);
    const auto path = onePlugin (line, 2, "veldt-host render PLUGIN.so [IN.wav] -o OUT.wav [options]");

    if (! line.has ("--output"))
        throw HostError ("render needs -o OUT.wav");

    const auto outputPath = line.get ("--output");
    const bool hasInputFile = line.positional.size() == 2;

    if (hasInputFile && line.has ("--seconds"))
        throw HostError ("--seconds is for the built-in signal; the input file sets its own length");

    // Validate every option before loading anything.
    const auto seconds = secondsOption (line, "--seconds", defaultSignalSeconds, 0.001);
    const auto tailSeconds = secondsOption (line, "--tail", 0.0, 0.0);
    const auto prerollSeconds = secondsOption (line, "--preroll", defaultPrerollSeconds, 0.0);
    const auto format = outputFormatOption (line);

    std::unique_ptr<AudioSource> input;

    if (hasInputFile)
    {
        const auto& inputPath = line.positional[1];

        if (isSameFile (inputPath, outputPath))
            throw HostError ("-o " + outputPath + " is the input file: the render reads it while it writes");

        input = std::make_unique<AudioFileReader> (inputPath);
        const auto fileRate = input->getSampleRate();

        if (fileRate < minSampleRate || fileRate > maxSampleRate)
            throw HostError (inputPath + " has the sample rate " + std::to_string ((long) fileRate) + " Hz (1000..768000 can be rendered)");

        if (std::abs (sampleRateOption (line, fileRate) - fileRate) > 0.5)
            throw HostError ("--rate differs from the input's rate " + std::to_string ((int) fileRate) + " (no resampling here)");
    }

    auto settings = playbackSettings (line, hasInputFile ? input->getSampleRate() : sampleRateOption (line, defaultSampleRate));

    PluginInstance plugin (path);
    plugin.setOfflineRendering (line.has ("--offline"));

    if (plugin.getNumOutputs() == 0)
        throw HostError ("plug-in has no outputs: " + path);

    const auto numInputs = (size_t) std::max (0, plugin.getNumInputs());

    if (! hasInputFile)
        input = std::make_unique<TestSignal> (settings.sampleRate, seconds, std::max<size_t> (1, numInputs));
    else if (input->getNumChannels() > numInputs)
        throw HostError (line.positional[1] + " has " + std::to_string (input->getNumChannels())
                         + " channels, more than the plug-in's " + std::to_string (numInputs) + " inputs");

    startPlayback (plugin, settings);

    RenderTiming timing;
    timing.prerollFrames = (size_t) std::llround (prerollSeconds * settings.sampleRate);
    timing.tailFrames = (size_t) std::llround (tailSeconds * settings.sampleRate);
    timing.compensateLatency = ! line.has ("--no-compensation");

    AudioFileWriter output (outputPath, settings.sampleRate, (size_t) plugin.getNumOutputs(), format);
    RenderResult result;

    {
        ProgressLine progress;
        result = renderStream (plugin, *input, output, timing, settings.doublePrecision, [&progress] (uint64_t done, uint64_t total)
                               { progress.update (done, total); });
    }

    output.close();
    plugin.stopProcess();
    plugin.suspend();

    std::printf ("plugin: %s (%s)\n", plugin.getEffectName().c_str(), path.c_str());
    std::printf ("rate: %d Hz, block: %d, precision: %s%s, latency: %d samples (%s)\n", (int) settings.sampleRate,
                 settings.blockSize, settings.doublePrecision ? "double" : "float", settings.bypass ? ", bypassed" : "",
                 plugin.getLatencySamples(), timing.compensateLatency ? "compensated" : "not compensated");
    std::printf ("pre-roll: %.3f s, tail: %.3f s\n", prerollSeconds, tailSeconds);
    std::printf ("input: %s, %zu channels, %llu frames\n", hasInputFile ? line.positional[1].c_str() : "test signal",
                 input->getNumChannels(), (unsigned long long) result.numInputFrames);
    printLevels ("input", result.inputLevels);
    printLevels ("output", result.outputLevels);
    std::printf ("written: %s, %d channels, %llu frames, %s\n", outputPath.c_str(), plugin.getNumOutputs(),
                 (unsigned long long) result.numOutputFrames, describeFormat (format));

    return 0;
}

int runChunkCommand (const std::vector<std::string>& arguments)
{
    const AcceptedOptions accepted { { "--program-chunk" }, { "--save", "--load", "--rate", "--block", "--program" }, { "--set" }, {} };
    const auto line = parseCommandLine (arguments, accepted);
    const auto path = onePlugin (line, 1, "veldt-host chunk PLUGIN.so [--load FILE] [--save FILE] [options]");

    if (! line.has ("--save") && ! line.has ("--load"))
        throw HostError ("chunk needs --save FILE or --load FILE");

    auto settings = playbackSettings (line, sampleRateOption (line, defaultSampleRate));

    if (line.has ("--load"))
        readChunkFile (line.get ("--load"), settings);

    PluginInstance plugin (path);

    if (! plugin.hasFlag (effFlagsProgramChunks))
        throw HostError ("plug-in keeps no state chunks: " + path);

    startPlayback (plugin, settings);
    plugin.stopProcess();
    plugin.suspend();

    printParameters (plugin);

    if (line.has ("--save"))
    {
        const auto chunk = plugin.getChunk (settings.chunkIsProgram);

        if (chunk.empty())
            throw HostError ("plug-in gave an empty chunk: " + path);

        writeBinaryFile (line.get ("--save"), chunk);
        std::printf ("written: %s, %zu bytes\n", line.get ("--save").c_str(), chunk.size());
    }

    return 0;
}

int runEditCommand (const std::vector<std::string>& arguments)
{
    const AcceptedOptions accepted { {}, { "--seconds", "--reopen", "--rate", "--block" }, {}, {} };
    const auto line = parseCommandLine (arguments, accepted);
    const auto path = onePlugin (line, 1, "veldt-host edit PLUGIN.so [--seconds S] [--reopen N] [--rate R] [--block B]");

    // Negative: until the user closes the window.
    const auto seconds = secondsOption (line, "--seconds", -1.0, 0.0);
    long reopenings = 0;

    // Without --reopen the first test fails and the count stays 0, which gives a single opening.
    if (line.has ("--reopen") && (! parseInteger (line.get ("--reopen"), reopenings) || reopenings < 0 || reopenings > maxReopenings))
        throw HostError ("bad --reopen " + line.get ("--reopen") + " (give 0.." + std::to_string (maxReopenings) + ")");

    PlaybackSettings settings;
    settings.sampleRate = sampleRateOption (line, defaultSampleRate);
    settings.blockSize = blockSizeOption (line);

    // The display before the plug-in, as a DAW has it; a plug-in without an
    // editor is turned away before any audio runs.
    EditorWindow::requireDisplay();
    PluginInstance plugin (path);

    if (! plugin.hasEditor())
        throw HostError ("plug-in has no editor: " + path);

    // Must come before the AudioThread below, whose constructor starts processing at once.
    startPlayback (plugin, settings);

    const auto name = plugin.getEffectName();
    const auto started = std::chrono::steady_clock::now();
    // Declared after the plug-in, so it is destroyed first. If the window code throws, the audio
    // thread is joined while the plug-in still exists.
    AudioThread audio (plugin, makeTestSignal (settings.sampleRate, defaultSignalSeconds, (size_t) std::max (1, plugin.getNumInputs())));
    int idleCalls = 0;
    int resizes = 0;
    int openings = 0;
    bool closedByUser = false;

    // The count is of reopenings, so --reopen 2 opens the editor three times. Audio runs on
    // without a break between them.
    for (long opening = 0; opening <= reopenings; ++opening)
    {
        // The window lives for one pass only, so the editor is closed before the next one opens.
        EditorWindow window (plugin, "veldt-host: " + name);

        if (++openings == 1)
            std::printf ("plugin: %s (%s), rate: %d Hz, block: %d\n", name.c_str(), path.c_str(),
                         (int) settings.sampleRate, settings.blockSize);

        std::printf ("editor %d x %d\n", window.getWidth(), window.getHeight());
        // The run call below can block for a long time, and without the flush the text could sit
        // in the buffer when output goes to a pipe.
        std::fflush (stdout);

        // The time limit applies to each opening separately, and the summary tells how the last
        // one ended.
        closedByUser = window.run (seconds);
        // The counts belong to the window and vanish with it, so they are added up here.
        idleCalls += window.getNumIdleCalls();
        resizes += window.getNumResizes();

        if (window.getNumResizes() > 0)
            std::printf ("editor resized by the plug-in to %d x %d\n", window.getWidth(), window.getHeight());
    }

    // The audio thread has to finish first, because it may be inside the plug-in's process call
    // and needs the plug-in running until stop returns.
    audio.stop();
    plugin.stopProcess();
    plugin.suspend();

    // Measured from before the first opening, so it covers all openings and the time between them.
    const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::printf ("closed (%s) after %.2f s: %d opening%s, %d idle calls, %d resize%s, %ld audio blocks, output peak %.2f dBFS",
                 closedByUser ? "by the user" : "time up", elapsed, openings, openings == 1 ? "" : "s", idleCalls, resizes,
                 resizes == 1 ? "" : "s", audio.getNumBlocks(), toDecibels (audio.getOutputPeak()));

    // The audio thread has been joined by now, so these totals are final and agree with each
    // other.
    if (audio.getNumNonFiniteSamples() > 0)
        std::printf (", %ld non-finite samples", audio.getNumNonFiniteSamples());

    std::printf (", %d X errors\n", EditorWindow::getNumXErrors());
    return 0;
}

} // namespace QVL::Host
