/*
 * Prepares a plug-in for processing, runs audio through it in blocks and turns text from the user
 * into parameter and program choices. startPlayback() comes first: it checks capabilities,
 * resolves names, configures and starts the plug-in, then applies the user's choices after one
 * silent block. renderBlocks() follows and must be given the same precision, since the plug-in has
 * been told which sample type to expect. The number parsers report bad text by returning false,
 * whereas the lookups and startPlayback() throw HostError.
 */
#include "Playback.h"

#include "BlockBuffers.h"
#include "HostError.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace QVL::Host
{

namespace
{
bool equalsIgnoringCase (const std::string& a, const std::string& b)
{
    // The size test guards std::equal, which reads as many characters from b as a has. The casts
    // are needed because tolower is undefined for negative char values.
    return a.size() == b.size()
           && std::equal (a.begin(), a.end(), b.begin(), [] (char x, char y)
                          { return std::tolower ((unsigned char) x) == std::tolower ((unsigned char) y); });
}

std::string trimmed (const std::string& text)
{
    const auto first = text.find_first_not_of (" \t");
    const auto last = text.find_last_not_of (" \t");
    // For "  Lead " first is 2 and last is 5, so four characters are kept. Text of nothing but
    // blanks gives an empty string.
    return first == std::string::npos ? std::string() : text.substr (first, last - first + 1);
}

template <typename Sample>
void runSilentBlock (PluginInstance& plugin)
{
    BlockBuffers<Sample> buffers (plugin.getNumInputs(), plugin.getNumOutputs(), plugin.getBlockSize());
    buffers.process (plugin, plugin.getBlockSize());
}

// With 1000 input frames, a tail of 500 and blocks of 512, the plug-in gets 512, 512 and 476
// frames, and the input ends 488 frames into the second block. The block size must be positive, or
// start would not advance.
template <typename Sample>
AudioData render (PluginInstance& plugin, const AudioData& input, size_t tailFrames)
{
    const auto numInputs = plugin.getNumInputs();
    const auto numOutputs = plugin.getNumOutputs();
    const auto blockSize = (size_t) plugin.getBlockSize();
    const auto totalFrames = input.getNumFrames() + tailFrames;

    BlockBuffers<Sample> buffers (numInputs, numOutputs, (int) blockSize);
    AudioData output (plugin.getSampleRate(), (size_t) numOutputs, totalFrames);

    // A stereo input on a plug-in with four inputs yields nullptr for inputs 2 and 3, which then
    // stay silent. Input channels beyond the plug-in's own are not read.
    const auto sourceChannel = [&input] (int pluginInput) -> const std::vector<double>*
    {
        if (input.getNumChannels() == 1)
            return &input.channels.front();

        return (size_t) pluginInput < input.getNumChannels() ? &input.channels[(size_t) pluginInput] : nullptr;
    };

    for (size_t start = 0; start < totalFrames; start += blockSize)
    {
        const auto count = std::min (blockSize, totalFrames - start);
        // The loop below writes just the samples the source has, so without clearing, old input
        // would sound again in the tail.
        buffers.clear();

        for (int c = 0; c < numInputs; ++c)
            if (const auto* source = sourceChannel (c))
                for (size_t i = 0; i < count && start + i < source->size(); ++i)
                    buffers.inputs[(size_t) c][i] = (Sample) (*source)[start + i];

        buffers.process (plugin, (int) count);

        for (int c = 0; c < numOutputs; ++c)
            std::copy (buffers.outputs[(size_t) c].begin(), buffers.outputs[(size_t) c].begin() + (long) count,
                       output.channels[(size_t) c].begin() + (long) start);
    }

    return output;
}
} // namespace

bool parseNumber (const std::string& text, double& result)
{
    const auto value = trimmed (text);

    if (value.empty())
        return false;

    char* end = nullptr;
    // strtod sets errno on overflow but does not reset it, so a stale value would reject good
    // text. "0.5x" fails on the end pointer, "1e999" on errno and "nan" on isfinite. result may be
    // overwritten even when false is returned.
    errno = 0;
    result = std::strtod (value.c_str(), &end);
    return errno == 0 && end == value.c_str() + value.size() && std::isfinite (result);
}

bool parseInteger (const std::string& text, long& result)
{
    const auto value = trimmed (text);

    if (value.empty())
        return false;

    char* end = nullptr;
    errno = 0;
    // Base 10 is fixed, so "010" is 10, while "0x10" and "1.0" are refused.
    result = std::strtol (value.c_str(), &end, 10);
    return errno == 0 && end == value.c_str() + value.size();
}

namespace
{
/** Index of an entry given by index or (case-insensitive, trimmed) name. */
template <typename NameOf>
int findByIndexOrName (const std::string& nameOrIndex, int count, NameOf&& nameOf, const char* what)
{
    long index = 0;

    // Text that is a whole number counts as an index and is not compared with names: with 8
    // programs "3" selects index 3 and "8" throws, even if a program is called "8".
    if (parseInteger (nameOrIndex, index))
    {
        if (index < 0 || index >= count)
            throw HostError (std::string ("no ") + what + " " + nameOrIndex + " (the plug-in has "
                             + std::to_string (count) + ")");

        return (int) index;
    }

    // When several entries share a name, the lowest index wins.
    for (int i = 0; i < count; ++i)
        if (equalsIgnoringCase (trimmed (nameOf (i)), trimmed (nameOrIndex)))
            return i;

    throw HostError (std::string ("no ") + what + " named \"" + nameOrIndex + "\"");
}
} // namespace

int findParameter (PluginInstance& plugin, const std::string& nameOrIndex)
{
    return findByIndexOrName (
        nameOrIndex, plugin.getNumParameters(), [&] (int i)
        { return plugin.getParameterName (i); },
        "parameter");
}

int findProgram (PluginInstance& plugin, const std::string& nameOrIndex)
{
    return findByIndexOrName (
        nameOrIndex, plugin.getNumPrograms(), [&] (int i)
        { return plugin.getProgramName (i); },
        "program");
}

void applyParameterValue (PluginInstance& plugin, int index, const std::string& value)
{
    double number = 0.0;

    // "0.25" is set directly, while "440" is a number outside 0..1 and goes to the plug-in as
    // text, like "440 Hz". "1" therefore means the normalised maximum, whatever the parameter
    // displays.
    if (parseNumber (value, number) && number >= 0.0 && number <= 1.0)
    {
        plugin.setParameter (index, (float) number);
        return;
    }

    if (! plugin.setParameterFromText (index, value))
        throw HostError ("parameter \"" + plugin.getParameterName (index) + "\" takes no value \"" + value
                         + "\" (give 0..1 or a text the plug-in understands)");
}

void startPlayback (PluginInstance& plugin, const PlaybackSettings& settings)
{
    if (settings.doublePrecision && ! plugin.hasFlag (effFlagsCanDoubleReplacing))
        throw HostError ("plug-in cannot process in double precision: " + plugin.getPath());

    if (! settings.doublePrecision && ! plugin.hasFlag (effFlagsCanReplacing))
        throw HostError ("plug-in cannot process in replacing mode: " + plugin.getPath());

    // Resolve names before touching the plug-in's state, so a typo costs nothing.
    const auto program = settings.program.empty() ? -1 : findProgram (plugin, settings.program);
    // The order given is kept, so a parameter listed twice ends with its later value.
    std::vector<std::pair<int, std::string>> values;

    for (const auto& [id, value] : settings.parameterValues)
        values.emplace_back (findParameter (plugin, id), value);

    // Plug-ins prepare their buffers for these two values when they resume, so both are set before
    // resume().
    plugin.setSampleRate (settings.sampleRate);
    plugin.setBlockSize (settings.blockSize);

    if (! settings.chunk.empty())
    {
        if (! plugin.hasFlag (effFlagsProgramChunks))
            throw HostError ("plug-in takes no state chunks: " + plugin.getPath());

        plugin.setChunk (settings.chunk, settings.chunkIsProgram);
    }

    if (! plugin.setProcessPrecision (settings.doublePrecision))
        throw HostError ("plug-in declined double precision: " + plugin.getPath());

    plugin.resume();
    plugin.startProcess();

    if (settings.doublePrecision)
        runSilentBlock<double> (plugin);
    else
        runSilentBlock<float> (plugin);

    // Changing the program replaces the parameter values, so it precedes them; the other way round
    // the user's values would be lost.
    if (program >= 0)
        plugin.setCurrentProgram (program);

    for (const auto& [index, value] : values)
        applyParameterValue (plugin, index, value);

    if (settings.bypass && ! plugin.setBypass (true))
        throw HostError ("plug-in has no bypass of its own: " + plugin.getPath());
}

AudioData renderBlocks (PluginInstance& plugin, const AudioData& input, size_t tailFrames, bool doublePrecision)
{
    return doublePrecision ? render<double> (plugin, input, tailFrames) : render<float> (plugin, input, tailFrames);
}

} // namespace QVL::Host
