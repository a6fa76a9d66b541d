#pragma once

#include <cstdint>

namespace QVL
{

/** Point n (0..order) of the Dolph-Chebyshev window of order + 1 points with
    72 dB side lobes, normalised to 1 at its centre; 0 outside. */
double dolphChebyshevWindow (int32_t order, int32_t n) noexcept;

/** The interpolation and decimation FIRs for an oversampling factor of 4, 2 or
    1: one windowed-sinc prototype of 32 x oversampling + 1 taps, split
    phase-major into `oversampling` branches of 33 taps for interpolation
    (upsampler[phase x 33 + tap]) and used whole with unit gain for decimation.
    At oversampling 1 both are pure 16-sample delays. */
void designOversamplingFilters (int32_t oversampling, double* upsampler, double* downsampler) noexcept;

} // namespace QVL
