#pragma once

#include "AudioData.h"
#include "AudioSource.h"
#include "PluginInstance.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace QVL::Host
{

/** Where the input lies on the plug-in's timeline and which part of the
    plug-in's output is kept. */
struct RenderTiming
{
    size_t prerollFrames = 0; // silence the plug-in runs through before the input
    size_t tailFrames = 0; // silence after the input, kept in the output

    // Drops the first initialDelay output frames and renders as many more at
    // the end, as a DAW's delay compensation does: output frame n is the
    // plug-in's answer to input frame n and the length is the input's.
    bool compensateLatency = false;
};

struct RenderResult
{
    uint64_t numInputFrames = 0;
    uint64_t numOutputFrames = 0;
    int compensatedLatency = 0;
    std::vector<ChannelLevels> inputLevels, outputLevels;
};

/** Called after every block with the plug-in frames done and the total
    expected. */
using RenderProgress = std::function<void (uint64_t done, uint64_t total)>;

/** Streams the source through the plug-in block by block into the sink,
    holding one block of audio whatever the length. The plug-in must have
    been started (startPlayback). A mono source feeds every plug-in input;
    otherwise channels map one to one, missing ones are silent and extra
    ones unused. */
RenderResult renderStream (PluginInstance& plugin, AudioSource& input, AudioSink& output, const RenderTiming& timing,
                           bool doublePrecision, const RenderProgress& progress = {});

/** renderStream from and into memory. */
AudioData renderBlocks (PluginInstance& plugin, const AudioData& input, const RenderTiming& timing, bool doublePrecision);

} // namespace QVL::Host
