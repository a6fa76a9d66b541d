#pragma once

#include "BaseProcessor.h"
#include "DelayBuffer.h"

#include <memory>

namespace QVL::Testing
{

/** A small DSP for exercising the processor spine end to end: the input
    delayed by 32 samples, times a gain, negated when the mode is 1. */
class DelayGainDsp : public BaseDsp
{
public:
    DelayGainDsp();
    ~DelayGainDsp() override;

    void prepare (double sampleRate, int32_t blockSize, int32_t numIns, int32_t numOuts) override;
    void setParameter (int32_t index, float value) override;
    void process (int32_t numSamples, float* const* inputs, float* const* outputs) override;
    void process (int32_t numSamples, double* const* inputs, double* const* outputs) override;
    void processBypassed (int32_t numSamples, float* const* inputs, float* const* outputs) override;
    void processBypassed (int32_t numSamples, double* const* inputs, double* const* outputs) override;
    double getMeterValue (int32_t) override { return 0.0; }

    double gain = 1.0;
    double sign = 1.0;

private:
    template <typename Sample>
    void run (int32_t numSamples, Sample* const* inputs, Sample* const* outputs, double factor);

    DelayBuffer* delay = nullptr;
};

/** The spine with two parameters, "Gain" (float, default 1) and "Mode"
    (choice "Straight"/"Inverted"), two programs, and the DelayGainDsp. */
class SpineTestProcessor : public BaseProcessor
{
public:
    SpineTestProcessor();
    ~SpineTestProcessor() override;

    void createParameters() override;
    void createPresets() override;
};

} // namespace QVL::Testing
