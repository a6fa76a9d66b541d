/*
 * Routes each audio block, in float or double, to one of two builds of the same sample loop,
 * chosen by useAvx2. Bypassed blocks skip that loop and run only through dryDelay.
 */
#include "Veldt3KDspChain.h"

namespace QVL
{

template <typename Sample>
void Veldt3KDsp::processBypassedBlock (int32_t numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    // Bounded by both counts: with two outputs and a one-channel delay, only channel 0 is written
    // and outputs[1] keeps its contents.
    const auto numChannels = std::min (numOutputChannels, dryDelay->numChannels);

    // Each input sample is read before its output is written, so a channel may be processed in
    // place.
    for (int32_t i = 0; i < numSamples; ++i)
        for (int32_t c = 0; c < numChannels; ++c)
            outputs[c][i] = (Sample) dryDelay->pushAndReadDelayed (c, (double) inputs[c][i]);
}

#if ! VELDT_AVX2_BUILD
// Defined only without VELDT_AVX2_BUILD; otherwise these would clash with the AVX2 file's
// definitions.
bool Avx2Build::isSupported() noexcept
{
    return false;
}

void Avx2Build::process (Veldt3KDsp& dsp, int32_t numSamples, const float* const* inputs, float* const* outputs) noexcept
{
    Chain::processBlock<float> (dsp, numSamples, inputs, outputs);
}

void Avx2Build::process (Veldt3KDsp& dsp, int32_t numSamples, const double* const* inputs, double* const* outputs) noexcept
{
    Chain::processBlock<double> (dsp, numSamples, inputs, outputs);
}
#endif

bool Veldt3KDsp::avx2BuildUsable() noexcept
{
    return Avx2Build::isSupported();
}

void Veldt3KDsp::process (int32_t numSamples, float* const* inputs, float* const* outputs)
{
    // Must be false on processors lacking AVX2 or FMA, where that build's instructions would
    // fault.
    if (useAvx2)
        Avx2Build::process (*this, numSamples, inputs, outputs);
    else
        Chain::processBlock<float> (*this, numSamples, inputs, outputs);
}

void Veldt3KDsp::process (int32_t numSamples, double* const* inputs, double* const* outputs)
{
    if (useAvx2)
        Avx2Build::process (*this, numSamples, inputs, outputs);
    else
        Chain::processBlock<double> (*this, numSamples, inputs, outputs);
}

void Veldt3KDsp::processBypassed (int32_t numSamples, float* const* inputs, float* const* outputs)
{
    processBypassedBlock<float> (numSamples, inputs, outputs);
}

void Veldt3KDsp::processBypassed (int32_t numSamples, double* const* inputs, double* const* outputs)
{
    processBypassedBlock<double> (numSamples, inputs, outputs);
}

} // namespace QVL
