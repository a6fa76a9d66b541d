#pragma once

#include "BiquadCoefficients.h"
#include "ValveCurve.h"

#include <cstdint>

namespace QVL
{

// The small circuit elements of the sample loop. All run in double precision
// and keep their state in the caller's variables.

/** A biquad in transposed direct form II: y = b0 v + z1. */
inline double runBiquad (const BiquadCoefficients& c, double (&z)[2], double v) noexcept
{
    const auto y = c.b0 * v + z[0];
    z[0] = c.b1 * v - c.a1 * y + z[1];
    z[1] = c.b2 * v - c.a2 * y;
    return y;
}

/** The same rule for a first-order record (b2 = a2 = 0), whose z2 stays 0. */
inline double runFirstOrder (const BiquadCoefficients& c, double (&z)[2], double v) noexcept
{
    const auto y = c.b0 * v + z[0];
    z[0] = c.b1 * v - c.a1 * y;
    return y;
}

/** Coefficients of the input network's state-variable filter for one sample. */
struct StateVariableCoefficients
{
    double g, R, highPass, bandPass, lowPass;
};

/** Trapezoidal state-variable filter; returns the mix of its three outputs. */
inline double runStateVariableFilter (const StateVariableCoefficients& k, double (&s)[2], double e) noexcept
{
    const auto D = 1.0 + 2.0 * k.R * k.g + k.g * k.g;
    const auto hp = (e - (k.g + 2.0 * k.R) * s[0] - s[1]) / D;
    const auto bp = k.g * hp + s[0];
    const auto lp = k.g * bp + s[1];
    s[0] = s[0] + 2.0 * k.g * hp;
    s[1] = s[1] + 2.0 * k.g * bp;
    return k.highPass * hp + k.bandPass * bp + k.lowPass * lp;
}

/** Constants of one transformer side. */
struct TransformerConstants
{
    const BiquadCoefficients& highPass;
    double fluxGain;
    double fluxLeak;
    double inverseSampleRate;
    double outputGain;
};

/** Transformer with core saturation: the drive fades as the normalised flux
    nears +-1, then a coupling high-pass; the flux integrates the output and
    leaks back to 0. */
inline double runTransformer (const TransformerConstants& t, double& flux, double& state, double drive) noexcept
{
    const auto m2 = flux * flux;
    const auto m4 = m2 * m2;
    const auto v = (1.0 - m4 * m4) * drive;
    const auto o = t.highPass.b0 * v + state;
    state = t.highPass.b1 * v - t.highPass.a1 * o;

    const auto m = flux + t.inverseSampleRate * o * t.fluxGain - t.fluxLeak * flux;
    flux = m > 1.0 ? 1.0 : (m < -1.0 ? -1.0 : m);
    return o * t.outputGain;
}

/** A valve stage's output for its input measured from its resting shift. */
inline double runValveStage (const ValveCurve& curve, double trim, double v) noexcept
{
    return trim * lookupCurve (curve, v);
}

/** Sum of taps[k] x window[k]: an FIR over a history window, oldest first. */
inline double firSum (const double* taps, const double* window, int32_t length) noexcept
{
    auto sum = 0.0;

    for (int32_t k = 0; k < length; ++k)
        sum += taps[k] * window[k];

    return sum;
}

/** Reads a coefficient record from five consecutive control values. */
inline BiquadCoefficients readCoefficients (const double* values) noexcept
{
    return { values[0], values[1], values[2], values[3], values[4] };
}

} // namespace QVL
