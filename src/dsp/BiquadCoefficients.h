#pragma once

#include <cstdint>

namespace QVL
{

/** One biquad section, normalised so that a0 = 1:
    H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
    The field order is also the order in which five consecutive control
    values of the DSP hold a record, so keep it. First-order designs leave
    b2 = a2 = 0. */
struct BiquadCoefficients
{
    double b0 = 0.0;
    double b1 = 0.0;
    double a1 = 0.0;
    double b2 = 0.0;
    double a2 = 0.0;
};

/** Filter-type numbers understood by the designers; any other number gives
    a plain gain. */
struct FilterType
{
    enum : int32_t
    {
        firstOrderHighPass = 2,
        firstOrderLowShelf = 3,
        firstOrderHighShelf = 4,
        firstOrderAllPass = 5,
        lowPass = 6,
        highPass = 7,
        bandPass = 8, // constant 0 dB peak
        notch = 9,
        allPass = 10,
        lowShelf = 11,
        highShelf = 12,
        peak = 13
    };
};

} // namespace QVL
