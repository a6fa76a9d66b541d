#pragma once

#include <cstdint>

namespace QVL
{

/** The signal-processing interface that the processor drives without knowing
    the product: prepare for a stream, take parameter changes by index, run in
    place on each block, run the bypass path, and report latency and meter.

    In the process and bypass calls sample i of channel c is inputs[c][i] and
    outputs[c][i]; callers may pass the same arrays for both, so implementations
    read each sample before writing the same position.
*/
class BaseDsp
{
public:
    virtual ~BaseDsp() = default;

    virtual void prepare (double sampleRate, int32_t blockSize, int32_t numInputChannels, int32_t numOutputChannels) = 0;

    /** value is denormalised: the choice index of a choice parameter, 0..1 otherwise. */
    virtual void setParameter (int32_t index, float value) = 0;

    virtual void process (int32_t numSamples, float* const* inputs, float* const* outputs) = 0;
    virtual void process (int32_t numSamples, double* const* inputs, double* const* outputs) = 0;

    /** Outputs the input delayed by latencySamples. */
    virtual void processBypassed (int32_t numSamples, float* const* inputs, float* const* outputs) = 0;
    virtual void processBypassed (int32_t numSamples, double* const* inputs, double* const* outputs) = 0;

    /** 0..1, read on the message thread while audio runs. */
    virtual double getMeterValue (int32_t index) = 0;

    /** Values of output parameters produced by the DSP; none by default. */
    virtual double getOutputParameterValue (int32_t /*index*/) { return 0.0; }

    int32_t latencySamples = 0;

    // The stream of the last configuration that prepare accepted; zero before.
    int32_t blockSize = 0;
    double sampleRate = 0.0;
    int32_t numInputChannels = 0;
    int32_t numOutputChannels = 0;
};

} // namespace QVL
