#pragma once

#include "Veldt3KDsp.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QVL::Testing
{

/** The sample loop of Veldt3KDsp written out plainly, for tests to hold the
    real one to: one sample, one channel and one sub-sample at a time, every
    step in the order of the signal chain, nothing folded, paired or chunked.

    It runs on a Veldt3KDsp of its own (dsp), which the test prepares and sets
    exactly like the one under test: the filter designs, FIR taps, valve curves,
    control targets and the switch-over are that object's, so only the loop is
    done again. The few time constants and fixed factors that the chain states
    as formulas of the rate it works out itself, so that a wrong one in prepare
    shows too. Its histories are plain rings of its own.
*/
class ReferenceChain
{
public:
    ReferenceChain() = default;

    /** The DSP's prepare, and the reference's histories cleared with it. */
    void prepare (double sampleRate, int32_t blockSize, int32_t numInputChannels, int32_t numOutputChannels);

    void setParameter (int32_t index, float value) { dsp.setParameter (index, value); }

    /** One block, in place or not; the double-precision chain throughout. */
    void process (int32_t numSamples, const double* const* inputs, double* const* outputs);

    Veldt3KDsp dsp;

private:
    /** The last samples entered, newest first by back (0). */
    struct History
    {
        std::vector<double> values;
        std::size_t newest = 0;

        void reset (std::size_t length);
        void push (double x);
        double back (std::size_t k) const { return values[(newest + values.size() - k) % values.size()]; }
    };

    std::vector<History> dryDelay, upsamplerHistory, downsamplerHistory;
};

} // namespace QVL::Testing
