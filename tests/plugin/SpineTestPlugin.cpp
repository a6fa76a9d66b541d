/*
 * Delays the input by 32 samples and multiplies it by a signed gain, as a small plug-in whose
 * output a test can work out by hand. The processor's constructor creates the DSP, two parameters
 * and two programs, and its destructor deletes the DSP. Gain and sign are combined into one factor
 * per block; bypass runs through the same delay with a factor of 1. prepare has to come before
 * audio, because it gives the delay line its channel count and length.
 */
#include "SpineTestPlugin.h"

namespace QVL::Testing
{

DelayGainDsp::DelayGainDsp()
{
    latencySamples = 32;
    delay = new DelayBuffer();
}

DelayGainDsp::~DelayGainDsp()
{
    delete delay;
}

void DelayGainDsp::prepare (double newSampleRate, int32_t newBlockSize, int32_t numIns, int32_t numOuts)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    numInputChannels = numIns;
    numOutputChannels = numOuts;
    // The smaller channel count keeps the loop in run inside both the input and the output array.
    delay = delay->makeSuccessor (std::min (numIns, numOuts), latencySamples);
}

void DelayGainDsp::setParameter (int32_t index, float value)
{
    // The Mode choice arrives as its index, so 0 gives 1.0 and 1 gives -1.0.
    if (index == 0)
        gain = value;
    else if (index == 1)
        sign = value > 0.5f ? -1.0 : 1.0;
}

template <typename Sample>
void DelayGainDsp::run (int32_t numSamples, Sample* const* inputs, Sample* const* outputs, double factor)
{
    // Each input sample is read before its output is written, so both may be the same buffer.
    for (int32_t c = 0; c < delay->numChannels; ++c)
        for (int32_t i = 0; i < numSamples; ++i)
            outputs[c][i] = (Sample) (factor * delay->pushAndReadDelayed (c, (double) inputs[c][i]));
}

void DelayGainDsp::process (int32_t n, float* const* in, float* const* out) { run (n, in, out, gain * sign); }
void DelayGainDsp::process (int32_t n, double* const* in, double* const* out) { run (n, in, out, gain * sign); }
void DelayGainDsp::processBypassed (int32_t n, float* const* in, float* const* out) { run (n, in, out, 1.0); }
void DelayGainDsp::processBypassed (int32_t n, double* const* in, double* const* out) { run (n, in, out, 1.0); }

//==============================================================================
SpineTestProcessor::SpineTestProcessor()
{
    dsp = new DelayGainDsp();
    SpineTestProcessor::createParameters();
    // The tree is assigned after the parameters have been created, the order JUCE's
    // AudioProcessorValueTreeState expects.
    parameters.state = juce::ValueTree ("OK");
    SpineTestProcessor::createPresets();
}

SpineTestProcessor::~SpineTestProcessor()
{
    delete dsp;
}

void SpineTestProcessor::createParameters()
{
    addFloatParameter (
        0, "Gain", 1.0f,
        [] (float v, int)
        { return juce::String (v, 3); },
        [] (const juce::String& text)
        { return (float) text.getDoubleValue(); },
        false);
    addChoiceParameter (1, "Mode", { "Straight", "Inverted" }, 0);
}

void SpineTestProcessor::createPresets()
{
    const struct
    {
        const char* name;
        float gain, mode;
    } rows[] = { { "Unity", 1.0f, 0.0f }, { "Half Inverted", 0.5f, 1.0f } };

    for (const auto& row : rows)
    {
        auto& program = programs[numPrograms];
        program.index = numPrograms;
        program.name = row.name;
        program.values[0] = row.gain;
        program.values[1] = row.mode;
        program.numValues = 2;
        ++numPrograms;
    }
}

} // namespace QVL::Testing

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QVL::Testing::SpineTestProcessor();
}
