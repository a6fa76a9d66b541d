#pragma once

#include "BiquadCoefficients.h"
#include "ChannelPair.h"
#include "ValveCurve.h"

#include <algorithm>
#include <cstdint>

#if defined(__AVX__)
#include <immintrin.h>
#endif

namespace QVL
{
inline namespace VELDT_ISA
{

// The small circuit elements of the sample loop, written once for a value type
// V that is either a double or a ChannelPair (two channels side by side). Each
// keeps its state in the caller's variables.

/** The scalar forms of ChannelPair's mulAdd and negMulAdd, for V = double. */
VELDT_INLINE double mulAdd (double a, double b, double c) noexcept
{
    return a * b + c;
}

VELDT_INLINE double negMulAdd (double a, double b, double c) noexcept
{
    return c - a * b;
}

/** A coefficient record whose values are ready for V. */
template <typename V>
struct Biquad
{
    V b0, b1, a1, b2, a2;
};

template <typename V>
VELDT_INLINE Biquad<V> makeBiquad (const BiquadCoefficients& c) noexcept
{
    return { V (c.b0), V (c.b1), V (c.a1), V (c.b2), V (c.a2) };
}

/** A biquad in transposed direct form II: y = b0 v + z1. The output's terms
    come last, so the recursion waits on one multiply-add per state. */
template <typename V>
VELDT_INLINE V runBiquad (const Biquad<V>& c, V (&z)[2], V v) noexcept
{
    const auto y = mulAdd (c.b0, v, z[0]);
    z[0] = negMulAdd (c.a1, y, mulAdd (c.b1, v, z[1]));
    z[1] = negMulAdd (c.a2, y, c.b2 * v);
    return y;
}

/** The same rule for a first-order record (b2 = a2 = 0), whose z2 stays 0. */
template <typename V>
VELDT_INLINE V runFirstOrder (const Biquad<V>& c, V (&z)[2], V v) noexcept
{
    const auto y = mulAdd (c.b0, v, z[0]);
    z[0] = negMulAdd (c.a1, y, c.b1 * v);
    return y;
}

/** The input network's state-variable filter coefficients for one sample,
    with the values that do not change within it formed once. */
template <typename V>
struct StateVariableCoefficients
{
    StateVariableCoefficients() noexcept = default;
    StateVariableCoefficients (double g, double R, double highPassGain, double bandPassGain, double lowPassGain) noexcept
        : gain (g),
          twoGain (2.0 * g),
          feedback (g + 2.0 * R),
          inverseDenominator (1.0 / (1.0 + 2.0 * R * g + g * g)),
          highPass (highPassGain),
          bandPass (bandPassGain),
          lowPass (lowPassGain)
    {
    }

    V gain, twoGain, feedback, inverseDenominator, highPass, bandPass, lowPass;
};

/** Trapezoidal state-variable filter; returns the mix of its three outputs. */
template <typename V>
VELDT_INLINE V runStateVariableFilter (const StateVariableCoefficients<V>& k, V (&s)[2], V e) noexcept
{
    const auto hp = negMulAdd (k.feedback, s[0], e - s[1]) * k.inverseDenominator;
    const auto bp = mulAdd (k.gain, hp, s[0]);
    const auto lp = mulAdd (k.gain, bp, s[1]);
    s[0] = mulAdd (k.twoGain, hp, s[0]);
    s[1] = mulAdd (k.twoGain, bp, s[1]);
    return mulAdd (k.highPass, hp, mulAdd (k.bandPass, bp, k.lowPass * lp));
}

/** Constants of one transformer side. */
template <typename V>
struct Transformer
{
    Biquad<V> highPass; // only b0, b1 and a1 are used
    V fluxStep; // inverse sample rate x flux gain
    V fluxLeak;
};

/** Transformer with core saturation, without its output gain: the drive fades
    as the normalised flux nears +-1, then a coupling high-pass; the flux
    integrates the output and leaks back to 0, kept within +-1. */
template <typename V>
VELDT_INLINE V runTransformer (const Transformer<V>& t, V& flux, V& state, V drive) noexcept
{
    const auto m2 = flux * flux;
    const auto m4 = m2 * m2;
    const auto v = negMulAdd (m4, m4, V (1.0)) * drive;
    const auto o = mulAdd (t.highPass.b0, v, state);
    state = negMulAdd (t.highPass.a1, o, t.highPass.b1 * v);
    flux = clampLanes (mulAdd (o, t.fluxStep, negMulAdd (t.fluxLeak, flux, flux)), -1.0, 1.0);
    return o;
}

/** lookupCurve for two inputs at once, on the curve's segment form: the same
    position rule per lane and exactly the same result. */
VELDT_INLINE ChannelPair lookupCurve (const ValveCurveSegments& curve, ChannelPair v) noexcept
{
#if VELDT_HAS_SSE2
    // Constants as 16-byte operands the arithmetic reads straight from memory.
    alignas (16) static constexpr double half[2] = { 0.5, 0.5 }, last[2] = { 2047.0, 2047.0 };
    const auto p = clampLanes (v * ChannelPair (_mm_load_pd (curve.scale)) + ChannelPair (_mm_load_pd (half)), 0.0, 1.0) * ChannelPair (_mm_load_pd (last));
    const auto index = _mm_cvttpd_epi32 (p.v);
    const auto i0 = _mm_cvtsi128_si32 (index);
    const auto i1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (index, 1));
    const auto f = p - ChannelPair (_mm_cvtepi32_pd (index));
    const auto s0 = _mm_load_pd (curve.segments[i0]);
    const auto s1 = _mm_load_pd (curve.segments[i1]);
    const ChannelPair point (_mm_unpacklo_pd (s0, s1)), step (_mm_unpackhi_pd (s0, s1));
#else
    const auto p = clampLanes (v * ChannelPair (curve.scale[0]) + ChannelPair (0.5), 0.0, 1.0) * ChannelPair (2047.0);
    const auto i0 = (int32_t) p.lane0();
    const auto i1 = (int32_t) p.lane1();
    const auto f = p - ChannelPair ((double) i0, (double) i1);
    const ChannelPair point (curve.segments[i0][0], curve.segments[i1][0]), step (curve.segments[i0][1], curve.segments[i1][1]);
#endif
    return point + step * f;
}

/** The curve read at position p, in points (0..2047 across the curve's input
    range) but not yet limited to them: lookupCurve's interpolation for callers
    that fold the scaling to points into their own multiply-adds. */
VELDT_INLINE ChannelPair lookupCurveAtPosition (const ValveCurveSegments& curve, ChannelPair p) noexcept
{
    p = clampLanes (p, 0.0, 2047.0);
#if VELDT_HAS_SSE2
    const auto index = _mm_cvttpd_epi32 (p.v);
#if defined(__AVX__)
    const auto f = p - ChannelPair (_mm_round_pd (p.v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC)); // beside the conversion, not after it
#else
    const auto f = p - ChannelPair (_mm_cvtepi32_pd (index));
#endif
    // Both segments' byte offsets in one shift; as unsigned 32-bit values
    // they need neither sign extension nor scaling to become addresses.
    const auto offsets = _mm_slli_epi32 (index, 4);
    static_assert (sizeof (curve.segments[0]) == 16);
    const auto* segments = reinterpret_cast<const char*> (curve.segments);
    const auto s0 = _mm_load_pd (reinterpret_cast<const double*> (segments + (uint32_t) _mm_cvtsi128_si32 (offsets)));
    const auto s1 = _mm_load_pd (reinterpret_cast<const double*> (segments + (uint32_t) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (offsets, 1))));
    const ChannelPair point (_mm_unpacklo_pd (s0, s1)), step (_mm_unpackhi_pd (s0, s1));
#else
    const auto i0 = (int32_t) p.lane0();
    const auto i1 = (int32_t) p.lane1();
    const auto f = p - ChannelPair ((double) i0, (double) i1);
    const ChannelPair point (curve.segments[i0][0], curve.segments[i1][0]), step (curve.segments[i0][1], curve.segments[i1][1]);
#endif
    return mulAdd (step, f, point);
}

#if VELDT_HAS_SSE2
/** a x b + c for the FIR sums, fused where the build has FMA. */
VELDT_INLINE __m128d mulAdd (__m128d a, __m128d b, __m128d c) noexcept
{
#if defined(__FMA__)
    return _mm_fmadd_pd (a, b, c);
#else
    return _mm_add_pd (_mm_mul_pd (a, b), c);
#endif
}
#endif

#if defined(__AVX__)
VELDT_INLINE __m256d mulAdd (__m256d a, __m256d b, __m256d c) noexcept
{
#if defined(__FMA__)
    return _mm256_fmadd_pd (a, b, c);
#else
    return _mm256_add_pd (_mm256_mul_pd (a, b), c);
#endif
}
#endif

/** Sum of taps[k] x window[k]: an FIR over a history window, oldest first.
    taps must be 32-byte aligned. Eight partial sums (sixteen in the AVX
    build) keep the multiply-adds independent; the result differs from a plain
    left-to-right sum only by rounding. */
VELDT_INLINE double firSum (const double* taps, const double* window, int32_t length) noexcept
{
    int32_t k = 0;
#if VELDT_HAS_SSE2
    __m128d s0, s1, s2, s3;
#if defined(__AVX__)
    // Four wide partial sums: each chain of multiply-adds is a quarter of the
    // window long, so the sum's latency no longer holds up the loop around it.
    auto low = _mm256_setzero_pd(), high = _mm256_setzero_pd();
    auto nextLow = _mm256_setzero_pd(), nextHigh = _mm256_setzero_pd();

    VELDT_UNROLL
    for (; k + 16 <= length; k += 16)
    {
        low = mulAdd (_mm256_load_pd (taps + k), _mm256_loadu_pd (window + k), low);
        high = mulAdd (_mm256_load_pd (taps + k + 4), _mm256_loadu_pd (window + k + 4), high);
        nextLow = mulAdd (_mm256_load_pd (taps + k + 8), _mm256_loadu_pd (window + k + 8), nextLow);
        nextHigh = mulAdd (_mm256_load_pd (taps + k + 12), _mm256_loadu_pd (window + k + 12), nextHigh);
    }

    for (; k + 8 <= length; k += 8)
    {
        low = mulAdd (_mm256_load_pd (taps + k), _mm256_loadu_pd (window + k), low);
        high = mulAdd (_mm256_load_pd (taps + k + 4), _mm256_loadu_pd (window + k + 4), high);
    }

    low = _mm256_add_pd (low, nextLow);
    high = _mm256_add_pd (high, nextHigh);

    s0 = _mm256_castpd256_pd128 (low);
    s1 = _mm256_extractf128_pd (low, 1);
    s2 = _mm256_castpd256_pd128 (high);
    s3 = _mm256_extractf128_pd (high, 1);
#else
    s0 = s1 = s2 = s3 = _mm_setzero_pd();

    VELDT_UNROLL
    for (; k + 8 <= length; k += 8)
    {
        s0 = mulAdd (_mm_load_pd (taps + k), _mm_loadu_pd (window + k), s0);
        s1 = mulAdd (_mm_load_pd (taps + k + 2), _mm_loadu_pd (window + k + 2), s1);
        s2 = mulAdd (_mm_load_pd (taps + k + 4), _mm_loadu_pd (window + k + 4), s2);
        s3 = mulAdd (_mm_load_pd (taps + k + 6), _mm_loadu_pd (window + k + 6), s3);
    }
#endif

    for (; k + 2 <= length; k += 2)
        s0 = mulAdd (_mm_load_pd (taps + k), _mm_loadu_pd (window + k), s0);

    const auto pairs = _mm_add_pd (_mm_add_pd (s0, s1), _mm_add_pd (s2, s3));
    auto sum = _mm_cvtsd_f64 (_mm_add_sd (pairs, _mm_unpackhi_pd (pairs, pairs)));
#else
    double partial[4] {};

    for (; k + 4 <= length; k += 4)
        for (int32_t lane = 0; lane < 4; ++lane)
            partial[lane] += taps[k + lane] * window[k + lane];

    auto sum = (partial[0] + partial[1]) + (partial[2] + partial[3]);
#endif

    for (; k < length; ++k)
        sum += taps[k] * window[k];

    return sum;
}

/** Where tap k of phase p sits among the interpolator's taps: taps come in
    pairs (k, k + 1), and each pair holds every phase's two taps side by side,
    so one pass over the window feeds all phases from the same loads. */
constexpr int32_t polyphaseTapIndex (int32_t phases, int32_t phase, int32_t k) noexcept
{
    return (k / 2) * 2 * phases + 2 * phase + k % 2;
}

/** Several FIRs over one history window in a single pass, as a polyphase
    interpolator needs: out[p] = sum of tap (p, k) x window[k], with the taps
    laid out by polyphaseTapIndex and 32-byte aligned. Each phase keeps one sum
    of its even and one of its odd taps, whatever the register width. */
template <int32_t phases>
VELDT_INLINE void firSums (const double* taps, const double* window, int32_t length, double* out) noexcept
{
    static_assert (phases == 1 || phases == 2 || phases == 4);
    int32_t k = 0;
#if VELDT_HAS_SSE2
    __m128d sums[4] = { _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd() };
#if defined(__AVX__)
    if constexpr (phases > 1)
    {
        auto first = _mm256_setzero_pd(), second = _mm256_setzero_pd();

        VELDT_UNROLL
        for (; k + 2 <= length; k += 2)
        {
            const auto w = _mm256_broadcast_pd ((const __m128d*) (window + k));
            const auto* t = taps + k * phases;
            first = mulAdd (_mm256_load_pd (t), w, first);

            if constexpr (phases > 2)
                second = mulAdd (_mm256_load_pd (t + 4), w, second);
        }

        sums[0] = _mm256_castpd256_pd128 (first);
        sums[1] = _mm256_extractf128_pd (first, 1);
        sums[2] = _mm256_castpd256_pd128 (second);
        sums[3] = _mm256_extractf128_pd (second, 1);
    }
#endif
    VELDT_UNROLL
    for (; k + 2 <= length; k += 2)
    {
        const auto w = _mm_loadu_pd (window + k);

        for (int32_t p = 0; p < phases; ++p)
            sums[p] = mulAdd (_mm_load_pd (taps + k * phases + 2 * p), w, sums[p]);
    }

    for (int32_t p = 0; p < phases; ++p)
        out[p] = _mm_cvtsd_f64 (_mm_add_sd (sums[p], _mm_unpackhi_pd (sums[p], sums[p])));
#else
    double even[phases] {}, odd[phases] {};

    for (; k + 2 <= length; k += 2)
    {
        for (int32_t p = 0; p < phases; ++p)
        {
            even[p] += taps[polyphaseTapIndex (phases, p, k)] * window[k];
            odd[p] += taps[polyphaseTapIndex (phases, p, k + 1)] * window[k + 1];
        }
    }

    for (int32_t p = 0; p < phases; ++p)
        out[p] = even[p] + odd[p];
#endif

    for (; k < length; ++k)
        for (int32_t p = 0; p < phases; ++p)
            out[p] += taps[polyphaseTapIndex (phases, p, k)] * window[k];
}

/** firSums for two channels' windows at once, each channel in its lane of the
    results; exactly firSums per channel. */
template <int32_t phases>
VELDT_INLINE void firSumsOfPair (const double* taps, const double* windowA, const double* windowB, int32_t length, ChannelPair* out) noexcept
{
#if defined(__AVX__)
    if constexpr (phases > 1)
    {
        // Per channel: phases 0 and 1 in one register, 2 and 3 in another,
        // each as its (even, odd) pair of sums.
        auto firstA = _mm256_setzero_pd(), firstB = _mm256_setzero_pd(), secondA = _mm256_setzero_pd(), secondB = _mm256_setzero_pd();
        int32_t k = 0;

        // Alternate tap pairs go to a second set of sums, halving each chain
        // of multiply-adds.
        {
            auto nextFirstA = _mm256_setzero_pd(), nextFirstB = _mm256_setzero_pd(), nextSecondA = _mm256_setzero_pd(), nextSecondB = _mm256_setzero_pd();

            VELDT_UNROLL
            for (; k + 4 <= length; k += 4)
            {
                const auto wa = _mm256_broadcast_pd ((const __m128d*) (windowA + k));
                const auto wb = _mm256_broadcast_pd ((const __m128d*) (windowB + k));
                const auto nextWa = _mm256_broadcast_pd ((const __m128d*) (windowA + k + 2));
                const auto nextWb = _mm256_broadcast_pd ((const __m128d*) (windowB + k + 2));
                const auto t01 = _mm256_load_pd (taps + k * phases);
                const auto nextT01 = _mm256_load_pd (taps + (k + 2) * phases);
                firstA = mulAdd (t01, wa, firstA);
                firstB = mulAdd (t01, wb, firstB);
                nextFirstA = mulAdd (nextT01, nextWa, nextFirstA);
                nextFirstB = mulAdd (nextT01, nextWb, nextFirstB);

                if constexpr (phases > 2)
                {
                    const auto t23 = _mm256_load_pd (taps + k * phases + 4);
                    const auto nextT23 = _mm256_load_pd (taps + (k + 2) * phases + 4);
                    secondA = mulAdd (t23, wa, secondA);
                    secondB = mulAdd (t23, wb, secondB);
                    nextSecondA = mulAdd (nextT23, nextWa, nextSecondA);
                    nextSecondB = mulAdd (nextT23, nextWb, nextSecondB);
                }
            }

            firstA = _mm256_add_pd (firstA, nextFirstA);
            firstB = _mm256_add_pd (firstB, nextFirstB);
            secondA = _mm256_add_pd (secondA, nextSecondA);
            secondB = _mm256_add_pd (secondB, nextSecondB);
        }

        for (; k + 2 <= length; k += 2)
        {
            const auto wa = _mm256_broadcast_pd ((const __m128d*) (windowA + k));
            const auto wb = _mm256_broadcast_pd ((const __m128d*) (windowB + k));
            const auto t01 = _mm256_load_pd (taps + k * phases);
            firstA = mulAdd (t01, wa, firstA);
            firstB = mulAdd (t01, wb, firstB);

            if constexpr (phases > 2)
            {
                const auto t23 = _mm256_load_pd (taps + k * phases + 4);
                secondA = mulAdd (t23, wa, secondA);
                secondB = mulAdd (t23, wb, secondB);
            }
        }

        // even + odd of each phase, channel A and B side by side
        const auto first = _mm256_hadd_pd (firstA, firstB);
        out[0] = _mm256_castpd256_pd128 (first);
        out[1] = _mm256_extractf128_pd (first, 1);

        if constexpr (phases > 2)
        {
            const auto second = _mm256_hadd_pd (secondA, secondB);
            out[2] = _mm256_castpd256_pd128 (second);
            out[3] = _mm256_extractf128_pd (second, 1);
        }

        for (; k < length; ++k)
            for (int32_t p = 0; p < phases; ++p)
                out[p] = out[p] + ChannelPair (taps[polyphaseTapIndex (phases, p, k)]) * ChannelPair (windowA[k], windowB[k]);

        return;
    }
#endif
    double a[phases], b[phases];
    firSums<phases> (taps, windowA, length, a);

    if (windowB != windowA)
        firSums<phases> (taps, windowB, length, b);
    else
        std::copy (a, a + phases, b);

    for (int32_t p = 0; p < phases; ++p)
        out[p] = ChannelPair (a[p], b[p]);
}

} // namespace VELDT_ISA
} // namespace QVL
