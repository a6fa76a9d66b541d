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

// One frame: the parameters then reach the plug-in at the same sample
// whatever the block size, so a render does not depend on it.
template <typename Sample>
void runSilentFrame (PluginInstance& plugin)
{
    BlockBuffers<Sample> buffers (plugin.getNumInputs(), plugin.getNumOutputs(), 1);
    buffers.process (plugin, 1);
}

/** The number at the start of a text, in plain decimal notation (no "nan",
    "inf" or hexadecimal), with the rest of the text after it trimmed, and the
    size of one step in its last digit. */
struct LeadingNumber
{
    bool found = false;
    double value = 0.0;
    double lastDigitStep = 1.0;
    std::string rest;
};

LeadingNumber readLeadingNumber (const std::string& text)
{
    LeadingNumber number;
    size_t i = 0;

    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;

    size_t numDigits = 0, numDecimals = 0;
    bool inDecimals = false;

    for (; i < text.size(); ++i)
    {
        if (std::isdigit ((unsigned char) text[i]))
        {
            ++numDigits;
            numDecimals += inDecimals ? 1 : 0;
        }
        else if (text[i] == '.' && ! inDecimals)
        {
            inDecimals = true;
        }
        else
        {
            break;
        }
    }

    if (numDigits == 0)
        return number;

    number.found = true;
    number.value = std::strtod (text.substr (0, i).c_str(), nullptr);
    number.lastDigitStep = std::pow (10.0, -(double) numDecimals);
    number.rest = trimmed (text.substr (i));
    return number;
}

/** Whether the display shows the value the text asked for: the same text in
    any letter case, or the same number (to the display's last digit, which
    may be cut rather than rounded) in the same unit, if one was given. */
bool displayShows (const std::string& display, const std::string& asked)
{
    if (equalsIgnoringCase (trimmed (display), asked))
        return true;

    const auto wanted = readLeadingNumber (asked);
    const auto shown = readLeadingNumber (trimmed (display));

    return wanted.found && shown.found && (wanted.rest.empty() || equalsIgnoringCase (wanted.rest, shown.rest))
           && std::abs (wanted.value - shown.value) < shown.lastDigitStep * (1.0 + 1e-9);
}

bool setTextAndCheck (PluginInstance& plugin, int index, const std::string& text)
{
    return plugin.setParameterFromText (index, text) && displayShows (plugin.getParameterDisplay (index), text);
}

/** The plug-in's own spelling of a text it shows for some value of the
    parameter (a choice's name), found through its displays; empty if none
    matches. */
std::string findDisplayedSpelling (PluginInstance& plugin, int index, const std::string& text)
{
    constexpr int numSteps = 1000;

    for (int step = 0; step <= numSteps; ++step)
    {
        plugin.setParameter (index, (float) step / (float) numSteps);
        const auto display = trimmed (plugin.getParameterDisplay (index));

        if (equalsIgnoringCase (display, text))
            return display;
    }

    return {};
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
    const auto name = plugin.getParameterName (index);
    const auto text = trimmed (value);
    const auto before = plugin.getParameter (index);
    const auto shownBefore = plugin.getParameterDisplay (index);
    const auto example = " (give a normalised value 0..1 or a text as the plug-in shows it, such as \"" + shownBefore + "\")";

    if (text.empty())
        throw HostError ("parameter \"" + name + "\" needs a value" + example);

    // A bare number is a normalised value: read as a text it would mean a
    // different thing on every parameter ("2" would be 2 dB, "1" +12 dB).
    if (double number = 0.0; parseNumber (text, number))
    {
        if (number < 0.0 || number > 1.0)
            throw HostError ("parameter \"" + name + "\" takes a bare number only as a normalised value 0..1, not " + text
                             + " (a text as the plug-in shows it goes with its unit, such as \"" + shownBefore + "\")");

        plugin.setParameter (index, (float) number);
        return;
    }

    // Plug-ins answer every text; what they show afterwards tells whether
    // they understood it.
    if (setTextAndCheck (plugin, index, text))
        return;

    if (! readLeadingNumber (text).found)
        if (const auto spelling = findDisplayedSpelling (plugin, index, text); ! spelling.empty() && setTextAndCheck (plugin, index, spelling))
            return;

    plugin.setParameter (index, before);
    throw HostError ("parameter \"" + name + "\" takes no value \"" + value + "\"" + example);
}

void startPlayback (PluginInstance& plugin, const PlaybackSettings& settings)
{
    if (settings.doublePrecision && ! plugin.hasFlag (effFlagsCanDoubleReplacing))
        throw HostError ("plug-in cannot process in double precision: " + plugin.getPath());

    if (! settings.doublePrecision && ! plugin.hasFlag (effFlagsCanReplacing))
        throw HostError ("plug-in cannot process in replacing mode: " + plugin.getPath());

    // Resolve names before touching the plug-in's state, so a typo costs nothing.
    const auto program = settings.program.empty() ? -1 : findProgram (plugin, settings.program);
    std::vector<std::pair<int, std::string>> values;

    for (const auto& [id, value] : settings.parameterValues)
        values.emplace_back (findParameter (plugin, id), value);

    plugin.setSampleRate (settings.sampleRate);
    plugin.setBlockSize (settings.blockSize);

    if (! settings.chunk.empty())
    {
        if (! plugin.hasFlag (effFlagsProgramChunks))
            throw HostError ("plug-in takes no state chunks: " + plugin.getPath());

        // The interface has no answer to a restore: a state that did not
        // change, from a chunk that is not that very state, was ignored.
        const auto before = plugin.getChunk (settings.chunkIsProgram);
        plugin.setChunk (settings.chunk, settings.chunkIsProgram);
        const auto after = plugin.getChunk (settings.chunkIsProgram);

        if (after == before && after != settings.chunk)
            throw HostError ("the plug-in ignored the state in " + (settings.chunkName.empty() ? "the chunk" : settings.chunkName)
                             + ": its state did not change");
    }

    if (! plugin.setProcessPrecision (settings.doublePrecision))
        throw HostError ("plug-in declined double precision: " + plugin.getPath());

    plugin.resume();
    plugin.startProcess();

    if (settings.doublePrecision)
        runSilentFrame<double> (plugin);
    else
        runSilentFrame<float> (plugin);

    if (program >= 0)
        plugin.setCurrentProgram (program);

    for (const auto& [index, value] : values)
        applyParameterValue (plugin, index, value);

    if (settings.bypass && ! plugin.setBypass (true))
        throw HostError ("plug-in has no bypass of its own: " + plugin.getPath());
}

} // namespace QVL::Host
