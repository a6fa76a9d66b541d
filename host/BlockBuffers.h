/*
 * Owns the sample storage for one block and hands it to a plug-in as arrays of channel pointers.
 * The caller writes to inputs, calls process and reads outputs. The sample type decides which of
 * the plug-in's process calls is used.
 */
#pragma once

#include "PluginInstance.h"

#include <algorithm>
#include <type_traits>
#include <vector>

namespace QVL::Host
{

/** The channel buffers of one block, with the pointer arrays the VST 2
    process calls take. */
template <typename Sample>
struct BlockBuffers
{
    BlockBuffers (int numInputs, int numOutputs, int blockSize)
        : inputs ((size_t) numInputs, std::vector<Sample> ((size_t) blockSize)),
          outputs ((size_t) numOutputs, std::vector<Sample> ((size_t) blockSize))
    {
        // These pointers lead into the vectors' own storage, so the channels must not be resized
        // after construction.
        for (auto& channel : inputs)
            inputPointers.push_back (channel.data());

        for (auto& channel : outputs)
            outputPointers.push_back (channel.data());

        // Some plug-ins index the arrays before looking at the counts.
        inputPointers.push_back (nullptr);
        outputPointers.push_back (nullptr);
    }

    void clear()
    {
        for (auto& channel : inputs)
            std::fill (channel.begin(), channel.end(), Sample (0));

        for (auto& channel : outputs)
            std::fill (channel.begin(), channel.end(), Sample (0));
    }

    // numFrames must not exceed the block size given to the constructor, since nothing here checks
    // it. A shorter block uses the front of the buffers.
    void process (PluginInstance& plugin, int numFrames)
    {
        if constexpr (std::is_same_v<Sample, double>)
            plugin.processDouble (inputPointers.data(), outputPointers.data(), numFrames);
        else
            plugin.processFloat (inputPointers.data(), outputPointers.data(), numFrames);
    }

    std::vector<std::vector<Sample>> inputs, outputs;
    std::vector<Sample*> inputPointers, outputPointers;
};

} // namespace QVL::Host
