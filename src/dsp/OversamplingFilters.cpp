/*
 * Computes the oversampling FIR taps by multiplying a sinc, centred on the middle tap, by a
 * Dolph-Chebyshev window evaluated point by point from its cosine sum.
 */
#include "OversamplingFilters.h"

#include <cmath>

namespace QVL
{

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double twoOverR = 0.0005023772863019159; // 2 / 10^(72 / 20)
// acosh(10^(72 / 20)); dividing it by order gives the x0 at which the Chebyshev polynomial reaches
// that ratio.
constexpr double acoshR = 8.982453499564576;

/** Chebyshev polynomial of degree order, for y >= -1. */
double chebyshev (int32_t order, double y) noexcept
{
    if (std::abs (y) <= 1.0)
        return std::cos (order * std::acos (y));

    return std::cosh (order * std::log (y + std::sqrt (y * y - 1.0)));
}

double sinc (double u) noexcept
{
    return std::abs (u) <= 2.220446049250313e-16 ? 1.0 : std::sin (u) / u;
}
} // namespace

double dolphChebyshevWindow (int32_t order, int32_t n) noexcept
{
    if (n < 0 || n > order)
        return 0.0;

    const auto x0 = std::cosh (acoshR / order);
    const auto points = (double) (order + 1);
    auto sum = 0.0;
    auto sumAtCentre = 0.0;

    // Stopping at order / 2 keeps the cosine positive, within chebyshev's valid range, for the
    // even orders used here. Terms pair up symmetrically, hence the factor 2 in twoOverR; the k =
    // 0 term is the 1.0 in the result.
    for (int32_t k = 1; k <= order / 2; ++k)
    {
        const auto term = chebyshev (order, x0 * std::cos (k * pi / points));
        sum += term * std::cos (2.0 * pi * k * (n - order / 2) / points);
        sumAtCentre += term;
    }

    return (1.0 + twoOverR * sum) / (1.0 + twoOverR * sumAtCentre);
}

void designOversamplingFilters (int32_t oversampling, double* upsampler, double* downsampler) noexcept
{
    const auto order = 32 * oversampling;
    const auto centre = order / 2;
    // Both filters cut at 0.95 of the base Nyquist frequency; without oversampling
    // the cutoff is Nyquist itself and both become pure delays.
    const auto cutoff = oversampling == 1 ? pi : 0.95 * pi / oversampling;

    for (int32_t phase = 0; phase < oversampling; ++phase)
    {
        for (int32_t tap = 0; tap < 33; ++tap)
        {
            // n can pass the last prototype point: at oversampling 4, phase 3 and tap 32 give 131
            // against an order of 128, and the window returns 0 there.
            const auto n = tap * oversampling + phase;
            // The extra factor of oversampling makes up for the level lost by interpolating
            // between inserted zeros: at 4 the centre tap is 0.95, against 0.2375 in the
            // downsampler.
            upsampler[phase * 33 + tap] = sinc ((n - centre) * cutoff) * (oversampling * cutoff / pi) * dolphChebyshevWindow (order, n);
        }
    }

    for (int32_t j = 0; j <= order; ++j)
        downsampler[j] = sinc ((j - centre) * cutoff) * (cutoff / pi) * dolphChebyshevWindow (order, j);
}

} // namespace QVL
