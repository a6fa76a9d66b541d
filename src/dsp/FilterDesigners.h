#pragma once

#include "BiquadCoefficients.h"

namespace QVL
{

/** Bilinear biquads in the cookbook forms. The frequency is limited to
    0.995 x sampleRate / 2; gain is linear; q is unused by first-order types. */
void designCookbookBiquad (BiquadCoefficients& out, int32_t type, double sampleRate, double frequency, double q, double gain) noexcept;

/** Peak and high-shelf biquads whose magnitude follows the analog prototype up
    to Nyquist instead of cramping towards it. Other types fall back to the
    cookbook designs. */
void designMatchedBiquad (BiquadCoefficients& out, int32_t type, double sampleRate, double frequency, double q, double gain) noexcept;

/** Swaps numerator and denominator, so a boost of gain g becomes the cut 1 / g
    with exactly the reciprocal response. */
void invertBiquad (BiquadCoefficients& c) noexcept;

} // namespace QVL
