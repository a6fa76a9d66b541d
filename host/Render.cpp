/*
 * Drives audio from a source through the plug-in into a sink, one block at a time, in either
 * sample precision. Each pass reads source frames as doubles, converts them for the plug-in,
 * processes them and converts the kept part back. A position on the plug-in's timeline links these
 * steps and decides what is pre-roll, what is dropped and when to stop. The source's stated length
 * only feeds the progress figure; a short read sets the real end.
 */
#include "Render.h"

#include "BlockBuffers.h"

#include <algorithm>
#include <limits>

namespace QVL::Host
{

namespace
{
template <typename Sample>
RenderResult render (PluginInstance& plugin, AudioSource& input, AudioSink& output, const RenderTiming& timing,
                     const RenderProgress& progress)
{
    const auto numInputs = (size_t) std::max (0, plugin.getNumInputs());
    const auto numOutputs = (size_t) std::max (0, plugin.getNumOutputs());
    const auto numSourceChannels = input.getNumChannels();
    const auto blockSize = (size_t) plugin.getBlockSize();

    RenderResult result;
    result.compensatedLatency = timing.compensateLatency ? std::max (0, plugin.getLatencySamples()) : 0;

    // The plug-in's timeline: pre-roll, input, tail and the compensated
    // latency; the output drops the pre-roll and the latency. Frames count
    // in 64 bits: an hour at 768 kHz with a tail passes 32.
    const auto prerollFrames = (uint64_t) timing.prerollFrames;
    const auto skippedFrames = prerollFrames + (uint64_t) result.compensatedLatency;
    const auto afterInput = (uint64_t) timing.tailFrames + (uint64_t) result.compensatedLatency;
    const auto expectedTotal = prerollFrames + input.getLengthInFrames() + afterInput;
    auto totalFrames = std::numeric_limits<uint64_t>::max(); // known once the input has ended

    BlockBuffers<Sample> buffers ((int) numInputs, (int) numOutputs, (int) blockSize);
    PlanarBlock sourceBlock (numSourceChannels, blockSize);
    PlanarBlock outputBlock (numOutputs, blockSize);
    LevelMeter inputMeter (numSourceChannels), outputMeter (numOutputs);
    bool inputEnded = false;

    for (uint64_t position = 0; position < totalFrames;)
    {
        auto count = (size_t) std::min<uint64_t> (blockSize, totalFrames - position);
        // The copy below writes just the frames read, into inputs that have a source channel;
        // pre-roll, tail and unfed inputs rely on this clear for silence.
        buffers.clear();

        const auto prerollHere = position < prerollFrames ? (size_t) std::min<uint64_t> (count, prerollFrames - position) : 0;

        if (! inputEnded && prerollHere < count)
        {
            const auto wanted = count - prerollHere;
            const auto got = input.read (sourceBlock.pointers.data(), wanted);
            inputMeter.add (sourceBlock.pointers.data(), got);

            for (size_t c = 0; c < numInputs; ++c)
            {
                const auto source = numSourceChannels == 1 ? 0 : c;

                if (source < numSourceChannels)
                    for (size_t i = 0; i < got; ++i)
                        buffers.inputs[c][prerollHere + i] = (Sample) sourceBlock.channels[source][i];
            }

            result.numInputFrames += got;

            // With blocks of 512, 1000 input frames, 64 frames of compensated latency and no
            // pre-roll or tail, the second read gets 488 and the total becomes 512 + 0 + 488 + 64
            // = 1064. A third block of 40 frames follows, and dropping the first 64 leaves 1000.
            if (got < wanted)
            {
                inputEnded = true;
                totalFrames = position + prerollHere + got + afterInput;
                count = (size_t) std::min<uint64_t> (count, totalFrames - position);
            }
        }

        // Input that ends exactly on a block boundary shows it by a read of 0 frames; with no tail
        // or latency to follow, no block is left to process.
        if (count == 0)
            break;

        buffers.process (plugin, (int) count);

        // With 600 frames to skip and blocks of 512, the first block is dropped whole and the
        // second keeps its last 424 frames.
        const auto firstKept = position < skippedFrames ? (size_t) std::min<uint64_t> (count, skippedFrames - position) : 0;
        const auto numKept = count - firstKept;

        if (numKept > 0)
        {
            for (size_t c = 0; c < numOutputs; ++c)
                for (size_t i = 0; i < numKept; ++i)
                    outputBlock.channels[c][i] = (double) buffers.outputs[c][firstKept + i];

            outputMeter.add (outputBlock.pointers.data(), numKept);
            output.write (outputBlock.pointers.data(), numKept);
            result.numOutputFrames += numKept;
        }

        position += count;

        // Until the end is known, the estimate is raised to the position if need be, so that done
        // never exceeds the total.
        if (progress)
            progress (position, inputEnded ? totalFrames : std::max (expectedTotal, position));
    }

    result.inputLevels = inputMeter.getLevels();
    result.outputLevels = outputMeter.getLevels();
    return result;
}
} // namespace

RenderResult renderStream (PluginInstance& plugin, AudioSource& input, AudioSink& output, const RenderTiming& timing,
                           bool doublePrecision, const RenderProgress& progress)
{
    return doublePrecision ? render<double> (plugin, input, output, timing, progress)
                           : render<float> (plugin, input, output, timing, progress);
}

AudioData renderBlocks (PluginInstance& plugin, const AudioData& input, const RenderTiming& timing, bool doublePrecision)
{
    AudioDataSource source (input);
    AudioDataSink sink (plugin.getSampleRate(), (size_t) std::max (0, plugin.getNumOutputs()));
    renderStream (plugin, source, sink, timing, doublePrecision);
    // A member of a local is not moved from implicitly; without std::move the audio would be
    // copied.
    return std::move (sink.audio);
}

} // namespace QVL::Host
