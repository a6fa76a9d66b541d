// The sample loop built for AVX2 and FMA (this file alone is compiled with
// -mavx2 -mfma). Its fused multiply-adds round differently from the baseline
// build, so the two agree to rounding, not bit for bit. Veldt3KDsp::process
// comes here when the processor has both.

#include "Veldt3KDspChain.h"

#if ! defined(__AVX2__) || ! defined(__FMA__)
#error "Veldt3KDspProcessAvx2.cpp must be compiled with AVX2 and FMA enabled"
#endif

namespace QVL
{

bool Avx2Build::isSupported() noexcept
{
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

void Avx2Build::process (Veldt3KDsp& dsp, int32_t numSamples, const float* const* inputs, float* const* outputs) noexcept
{
    Chain::processBlock<float> (dsp, numSamples, inputs, outputs);
}

void Avx2Build::process (Veldt3KDsp& dsp, int32_t numSamples, const double* const* inputs, double* const* outputs) noexcept
{
    Chain::processBlock<double> (dsp, numSamples, inputs, outputs);
}

} // namespace QVL
