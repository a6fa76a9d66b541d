#pragma once

#include "PluginInstance.h"

#include <string>
#include <utility>
#include <vector>

namespace QVL::Host
{

/** How a render drives the plug-in, in the order a DAW session does it:
    a saved state is restored before playback, the user's choices of program,
    parameter values and bypass are made once the transport runs. */
struct PlaybackSettings
{
    double sampleRate = 44100.0;
    int blockSize = 512;
    bool doublePrecision = false;
    bool bypass = false;

    std::vector<uint8_t> chunk; // restored before resuming when not empty
    bool chunkIsProgram = false;
    std::string chunkName; // where the chunk came from, for messages

    std::string program; // index or name; empty leaves the plug-in's own choice

    // Parameter (name or index) and value: a normalised number 0..1, or
    // otherwise a display text for the plug-in to parse.
    std::vector<std::pair<std::string, std::string>> parameterValues;
};

/** Sets up, resumes and starts the plug-in, runs one frame of silence (a
    plug-in may ignore a program change until it has processed), then applies
    the program, parameters and bypass. Throws HostError on a bad setting,
    including a state chunk the plug-in ignores. */
void startPlayback (PluginInstance& plugin, const PlaybackSettings& settings);

/** Index of a parameter given by index or (case-insensitive) name. */
int findParameter (PluginInstance& plugin, const std::string& nameOrIndex);

/** Index of a program given by index or (case-insensitive) name. */
int findProgram (PluginInstance& plugin, const std::string& nameOrIndex);

/** Sets a parameter from a normalised value 0..1 or a text as the plug-in
    shows it (a choice in any letter case, a number with its unit). The
    plug-in's display afterwards tells whether it took the text; one it did
    not take leaves the parameter as it was and throws HostError. */
void applyParameterValue (PluginInstance& plugin, int index, const std::string& value);

/** Strict number parsing for the command line and settings: the whole text
    must be the number. */
bool parseNumber (const std::string& text, double& result);
bool parseInteger (const std::string& text, long& result);

} // namespace QVL::Host
