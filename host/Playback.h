#pragma once

#include "AudioData.h"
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

    std::string program; // index or name; empty leaves the plug-in's own choice

    // Parameter (name or index) and value: a normalised number 0..1, or
    // otherwise a display text for the plug-in to parse.
    std::vector<std::pair<std::string, std::string>> parameterValues;
};

/** Sets up, resumes and starts the plug-in, runs one block of silence (a
    plug-in may ignore a program change until it has processed), then applies
    the program, parameters and bypass. Throws HostError on a bad setting. */
void startPlayback (PluginInstance& plugin, const PlaybackSettings& settings);

/** Feeds the input through the plug-in block by block, followed by
    tailFrames of silence. A mono input feeds every plug-in input; otherwise
    channels map one to one and missing ones are silent. */
AudioData renderBlocks (PluginInstance& plugin, const AudioData& input, size_t tailFrames, bool doublePrecision);

/** Index of a parameter given by index or (case-insensitive) name. */
int findParameter (PluginInstance& plugin, const std::string& nameOrIndex);

/** Index of a program given by index or (case-insensitive) name. */
int findProgram (PluginInstance& plugin, const std::string& nameOrIndex);

void applyParameterValue (PluginInstance& plugin, int index, const std::string& value);

/** Strict number parsing for the command line and settings: the whole text
    must be the number. */
bool parseNumber (const std::string& text, double& result);
bool parseInteger (const std::string& text, long& result);

} // namespace QVL::Host
