/*
 * Turns a filter type, frequency, q and linear gain into biquad coefficients, keeping no state
 * between calls. designMatchedBiquad sends peaks and high shelves to the two fitted designs and
 * other types to designCookbookBiquad. The designs build an unscaled numerator and denominator,
 * which normalise divides by a0, so a0 must not be zero. invertBiquad works on coefficients that
 * are already normalised.
 */
#include "FilterDesigners.h"

#include <algorithm>
#include <cmath>

namespace QVL
{

namespace
{
constexpr double pi = 3.141592653589793;

void normalise (BiquadCoefficients& out, double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    out.b0 = b0 / a0;
    out.b1 = b1 / a0;
    out.a1 = a1 / a0;
    out.b2 = b2 / a0;
    out.a2 = a2 / a0;
}

/** Analog-matched second-order peak: gain 1 at DC, g at the centre and the
    prototype's gain at Nyquist. A cut is the reciprocal of the equal boost. */
void designMatchedPeak (BiquadCoefficients& out, double fs, double f, double q, double gain) noexcept
{
    const bool cut = gain < 1.0;
    auto g = cut ? 1.0 / gain : gain;
    g = std::max (g, 1.000001); // a unity design would divide by zero below

    const auto w = 2.0 * pi * f;
    const auto wc = std::min (w, 3.1384510609362035 * fs); // 0.999 pi fs
    const auto q2 = q * q;
    const auto w2 = w * w;
    const auto g2 = g * g;

    const auto squaredMagnitude = [&] (double v)
    {
        const auto v2 = v * v;
        const auto d = w2 - v2;
        // This is 1 at v = 0 and g2 at v = w, where d vanishes and just the w2 * v2 terms remain.
        return (q2 * d * d + g2 * w2 * v2) / (q2 * d * d + w2 * v2);
    };

    const auto Gc = std::sqrt (squaredMagnitude (wc));
    const auto t = std::tan (wc / (2.0 * fs));
    const auto sqrtGc = std::sqrt (Gc);
    // The band edges lie where the squared gain equals Gc, half the peak's decibels: Gc = 4 gives
    // an edge gain of 2.
    const auto GB2 = sqrtGc * sqrtGc;

    const auto X = (g2 - 4.0 * q2 + 4.0 * GB2 * q2 - GB2) * (g2 - GB2);
    const auto Y = 2.0 * GB2 * q2 + g2 - GB2 - 2.0 * q2;
    // w * k / (2 * q) is the lower frequency at which the prototype's squared gain is GB2, from
    // the smaller root of a quadratic in squared frequency. V is that edge after bilinear warping,
    // as t is for the centre.
    const auto k = std::sqrt (2.0 * (Y - std::sqrt (X)) / (GB2 - 1.0));
    const auto V = std::tan ((w * k / (2.0 * q)) / (2.0 * fs));

    // The prototype's squared magnitude at Nyquist, written out with fixed
    // values of pi^2 and pi^4.
    const auto fs2 = fs * fs;
    const auto w4 = w2 * w2;
    const auto numerator = w2 * fs2 * 9.869604401089358 * g2 + w4 * q2 - 2.0 * q2 * 9.869604401089358 * fs2 * w2 + fs2 * fs2 * q2 * 97.40909103400242;
    const auto denominator = fs2 * 9.869604401089358 * w2 + w4 * q2 - 2.0 * q2 * 9.869604401089358 * fs2 * w2 + fs2 * fs2 * q2 * 97.40909103400243;
    auto G1 = std::sqrt (numerator / denominator);
    // With the centre above Nyquist, the gain at Nyquist would exceed Gc. Holding G1 just under Gc
    // keeps U - G1 * G1 positive, so its square root in W stays real.
    G1 = std::min (G1, 1.0 + 0.999999 * (Gc - 1.0));

    const auto U = Gc * Gc;
    const auto W = t * t * std::sqrt ((U - G1 * G1) / (U - 1.0));
    const auto D = 2.0 * W * ((U - G1) - std::sqrt ((U - 1.0) * (U - G1 * G1)));
    const auto V2 = V * V;
    const auto A = std::sqrt ((D * V2 + (V2 - W) * (V2 - W) * GB2 - (G1 * V2 - W) * (G1 * V2 - W)) / ((U - GB2) * V2));
    const auto B = std::sqrt (U * A * A - D);

    // These sums pin both ends of the response. At DC numerator and denominator each add up to 4 *
    // W, a gain of 1; at Nyquist the alternating sums are 4 * G1 and 4, a gain of G1.
    const auto b0 = G1 + W + B;
    const auto b1 = -2.0 * (G1 - W);
    const auto b2 = G1 - B + W;
    const auto a0 = 1.0 + W + A;
    const auto a1 = -2.0 * (1.0 - W);
    const auto a2 = 1.0 + W - A;

    if (cut)
        normalise (out, a0, a1, a2, b0, b1, b2);
    else
        normalise (out, b0, b1, b2, a0, a1, a2);
}

/** Analog-matched second-order high shelf: gain 1 at DC and the prototype's
    gain at Nyquist, fitted by a fixed number of passes. */
void designMatchedHighShelf (BiquadCoefficients& out, double fs, double f, double q, double G) noexcept
{
    const auto w = 2.0 * pi * f;
    const auto wN = pi * fs;
    // Limiting the fit point to 0.7 of Nyquist keeps the tangent J finite when the shelf frequency
    // reaches or passes Nyquist.
    const auto wd = std::min (w, 0.7 * wN);

    const auto prototypeMagnitude = [&] (double v)
    {
        const auto r = v / (w * q);
        const auto x = v / w;
        const auto n = 1.0 - G * x * x;
        const auto d = 1.0 - x * x;
        return std::sqrt ((G * r * r + n * n) / (d * d + r * r));
    };

    const auto GN = prototypeMagnitude (wN);
    const auto J = std::tan (wd / (2.0 * fs));
    const auto T = J / std::sqrt (GN);
    const auto K1 = prototypeMagnitude (2.0 * fs * std::atan (J));
    const auto K2 = prototypeMagnitude (2.0 * fs * std::atan (T));

    const auto A = (GN - 1.0) * (GN - 1.0);
    const auto Gi = 1.0 / GN;
    const auto B = (Gi - 1.0) * (Gi - 1.0);

    auto s = std::sqrt (GN / (q * q) + A);
    auto u = 0.0;

    // J and T are the warped frequencies where the digital magnitude should equal K1 and K2. The
    // match at J gives s from u and the match at T gives u from s, so the two are solved by
    // alternating. At G = 1, A and B are 0 and both values stay at 1 / q.
    for (int pass = 0; pass < 8; ++pass)
    {
        u = std::sqrt (Gi * s * s / (K1 * K1) + B);
        s = std::sqrt (GN * K2 * K2 * u * u + A);
    }

    // Refreshed from the last s, so the match at T holds for the final pair; the match at J is as
    // close as the passes brought it.
    u = std::sqrt (Gi * s * s / (K1 * K1) + B);

    const auto P = T * u * K2;
    const auto T2 = T * T;
    const auto J2 = J * J;

    // GN * T2 equals J2, so both coefficient sums are 4 * J2 and the DC gain is 1; the alternating
    // sums give GN at Nyquist.
    normalise (out,
               GN * (T2 + P + 1.0),
               2.0 * GN * (T2 - 1.0),
               GN * (T2 - P + 1.0),
               J2 + J * s / K1 + 1.0,
               2.0 * (J2 - 1.0),
               J2 - J * s / K1 + 1.0);
}
} // namespace

void designCookbookBiquad (BiquadCoefficients& out, int32_t type, double sampleRate, double frequency, double q, double gain) noexcept
{
    // At Nyquist itself s is 0 and c is -1, which makes the first-order a0 zero and puts
    // second-order poles on the unit circle; the limit stays just below that.
    const auto f = std::min (frequency, 0.995 * sampleRate / 2.0);
    const auto w0 = 2.0 * pi * f / sampleRate;
    const auto c = std::cos (w0);
    const auto s = std::sin (w0);
    const auto alpha = s / (2.0 * q);
    // The shelves and the peak reach A * A, so a gain of 4 uses A = 2.
    const auto A = std::sqrt (gain);
    const auto twoSqrtAAlpha = 2.0 * std::sqrt (A) * alpha;

    switch (type)
    {
        // The first-order forms use tan(w0 / 2) = s / (1 + c) and multiply through by 1 + c, which
        // avoids a separate tangent and division.
        case FilterType::firstOrderHighPass:
            normalise (out, gain * (1.0 + c), -gain * (1.0 + c), 0.0, 1.0 + c + s, s - 1.0 - c, 0.0);
            break;

        case FilterType::firstOrderLowShelf:
            normalise (out, gain * s + 1.0 + c, gain * s - 1.0 - c, 0.0, 1.0 + c + s, s - 1.0 - c, 0.0);
            break;

        case FilterType::firstOrderHighShelf:
            normalise (out, gain * (1.0 + c) + s, s - gain * (1.0 + c), 0.0, 1.0 + c + s, s - 1.0 - c, 0.0);
            break;

        case FilterType::firstOrderAllPass:
            // The numerator is the denominator reversed and scaled, so the magnitude is gain at
            // every frequency while the sign turns from plus at DC to minus at Nyquist.
            normalise (out, gain * (s - 1.0 - c), gain * (1.0 + c + s), 0.0, 1.0 + c + s, s - 1.0 - c, 0.0);
            break;

        case FilterType::lowPass:
            normalise (out, gain * (1.0 - c) / 2.0, gain * (1.0 - c), gain * (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
            break;

        case FilterType::highPass:
            normalise (out, gain * (1.0 + c) / 2.0, -gain * (1.0 + c), gain * (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
            break;

        case FilterType::bandPass:
            normalise (out, gain * alpha, 0.0, -gain * alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
            break;

        case FilterType::notch:
            normalise (out, gain, -2.0 * c * gain, gain, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
            break;

        case FilterType::allPass:
            normalise (out, gain * (1.0 - alpha), -2.0 * c * gain, gain * (1.0 + alpha), 1.0 + alpha, -2.0 * c, 1.0 - alpha);
            break;

        case FilterType::lowShelf:
            normalise (out,
                       A * ((A + 1.0) - (A - 1.0) * c + twoSqrtAAlpha),
                       2.0 * A * ((A - 1.0) - (A + 1.0) * c),
                       A * ((A + 1.0) - (A - 1.0) * c - twoSqrtAAlpha),
                       (A + 1.0) + (A - 1.0) * c + twoSqrtAAlpha,
                       -2.0 * ((A - 1.0) + (A + 1.0) * c),
                       (A + 1.0) + (A - 1.0) * c - twoSqrtAAlpha);
            break;

        case FilterType::highShelf:
            normalise (out,
                       A * ((A + 1.0) + (A - 1.0) * c + twoSqrtAAlpha),
                       -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
                       A * ((A + 1.0) + (A - 1.0) * c - twoSqrtAAlpha),
                       (A + 1.0) - (A - 1.0) * c + twoSqrtAAlpha,
                       2.0 * ((A - 1.0) - (A + 1.0) * c),
                       (A + 1.0) - (A - 1.0) * c - twoSqrtAAlpha);
            break;

        case FilterType::peak:
            normalise (out, 1.0 + alpha * A, -2.0 * c, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * c, 1.0 - alpha / A);
            break;

        default:
            out = { gain, 0.0, 0.0, 0.0, 0.0 };
            break;
    }
}

void designMatchedBiquad (BiquadCoefficients& out, int32_t type, double sampleRate, double frequency, double q, double gain) noexcept
{
    if (type == FilterType::peak)
        designMatchedPeak (out, sampleRate, frequency, q, gain);
    else if (type == FilterType::highShelf)
        designMatchedHighShelf (out, sampleRate, frequency, q, gain);
    else
        designCookbookBiquad (out, type, sampleRate, frequency, q, gain); // nothing asks for matched low- or high-passes
}

void invertBiquad (BiquadCoefficients& c) noexcept
{
    // The copy is needed because fields are overwritten while their old values are still in use.
    // b0 must not be zero, and the old zeros become poles, so they must lie inside the unit circle
    // for a stable result.
    const auto old = c;
    c.b0 = 1.0 / old.b0;
    c.b1 = old.a1 / old.b0;
    c.a1 = old.b1 / old.b0;
    c.b2 = old.a2 / old.b0;
    c.a2 = old.b2 / old.b0;
}

} // namespace QVL
