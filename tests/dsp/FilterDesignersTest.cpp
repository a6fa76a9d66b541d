/*
 * Checks the biquad designers by their frequency response rather than by their formulas. A design
 * fills a coefficient set, gainDb evaluates its transfer function at a probe frequency, and the
 * result is compared with a known level; the worked examples also pin the coefficients themselves.
 * The matched design, the inversion and the cookbook forms are covered in turn, with a zero
 * tolerance where two results must be identical.
 */
#include "FilterDesigners.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using QVL::BiquadCoefficients;
using QVL::FilterType;

namespace
{
constexpr double pi = 3.141592653589793;

double gainDb (const BiquadCoefficients& c, double frequency, double sampleRate)
{
    const auto z = std::polar (1.0, -2.0 * pi * frequency / sampleRate); // z^-1
    // The leading denominator coefficient is taken as 1, and a1 and a2 are added, so a design
    // using the opposite sign convention would give wrong gains here.
    const auto h = (c.b0 + c.b1 * z + c.b2 * z * z) / (1.0 + c.a1 * z + c.a2 * z * z);
    return 20.0 * std::log10 (std::abs (h));
}

// Turns decibels into the linear gain the designers take: 6 dB becomes about 1.995, 12 dB about
// 3.981.
double db (double linear) { return std::pow (10.0, linear / 20.0); }

void expectCoefficients (const BiquadCoefficients& c, const BiquadCoefficients& expected, double tolerance)
{
    EXPECT_NEAR (c.b0, expected.b0, tolerance);
    EXPECT_NEAR (c.b1, expected.b1, tolerance);
    EXPECT_NEAR (c.a1, expected.a1, tolerance);
    EXPECT_NEAR (c.b2, expected.b2, tolerance);
    EXPECT_NEAR (c.a2, expected.a2, tolerance);
}
} // namespace

TEST (MatchedBiquadTest, PeakWorkedExampleMatchesToNineDecimals)
{
    BiquadCoefficients c;
    QVL::designMatchedBiquad (c, FilterType::peak, 176400.0, 400.0, 0.6, db (12.0));

    // The braces follow the member order b0, b1, a1, b2, a2. At 0 Hz the gain is the ratio of the
    // coefficient sums, here 0.000200603 over 0.000200603, which is why the peak leaves DC at 0
    // dB.
    expectCoefficients (c, { 1.035396807, -1.977171016, -1.976332853, 0.941974812, 0.976533456 }, 5e-10);
    EXPECT_NEAR (gainDb (c, 400.0, 176400.0), 12.0, 1e-6);
    // The probes lie one octave below and above the centre; far below Nyquist the peak is still
    // symmetric, so both read the same level.
    EXPECT_NEAR (gainDb (c, 200.0, 176400.0), 9.64, 0.005);
    EXPECT_NEAR (gainDb (c, 800.0, 176400.0), 9.64, 0.005);
    EXPECT_NEAR (gainDb (c, 0.0, 176400.0), 0.0, 1e-9);
}

TEST (MatchedBiquadTest, HighShelfWorkedExampleMatchesToNineDecimals)
{
    BiquadCoefficients c;
    QVL::designMatchedBiquad (c, FilterType::highShelf, 176400.0, 4500.0, 0.6, db (6.0));

    expectCoefficients (c, { 1.920351553, -3.486085771, -1.742427335, 1.588359039, 0.765052156 }, 5e-10);
    // With this Q the corner lies above half the shelf gain: 3.714 dB out of 6.
    EXPECT_NEAR (gainDb (c, 4500.0, 176400.0), 3.714, 0.0005);
    EXPECT_NEAR (gainDb (c, 0.0, 176400.0), 0.0, 1e-9);
}

TEST (MatchedBiquadTest, PeakOfUnityGainIsAlmostButNotExactlyIdentity)
{
    BiquadCoefficients c;
    QVL::designMatchedBiquad (c, FilterType::peak, 176400.0, 400.0, 0.6, 1.0);

    for (const auto f : { 20.0, 400.0, 5000.0, 80000.0 })
        EXPECT_NEAR (gainDb (c, f, 176400.0), 0.0, 1e-5) << f;

    // An exact comparison: a shortcut returning equal numerator and denominator for unity gain
    // would fail it.
    EXPECT_NE (c.b1, c.a1);
}

TEST (MatchedBiquadTest, CutIsTheReciprocalOfTheEqualBoost)
{
    BiquadCoefficients boost, cut;
    // Gains of 4 and 0.25 are about +12.04 and -12.04 dB, so the two responses must cancel at
    // every probe.
    QVL::designMatchedBiquad (boost, FilterType::peak, 176400.0, 400.0, 0.6, 4.0);
    QVL::designMatchedBiquad (cut, FilterType::peak, 176400.0, 400.0, 0.6, 0.25);

    for (const auto f : { 50.0, 400.0, 3000.0, 60000.0 })
        EXPECT_NEAR (gainDb (cut, f, 176400.0), -gainDb (boost, f, 176400.0), 1e-9) << f;
}

TEST (MatchedBiquadTest, VoicingShelfAboveItsLimitRisesTowardThePrototypeAtNyquist)
{
    // 26 kHz lies above 0.35 x 44100: the design corner is limited, the prototype is not.
    BiquadCoefficients c;
    QVL::designMatchedBiquad (c, FilterType::highShelf, 44100.0, 26000.0, 0.8, db (10.0));
    // Nyquist lies below the 26 kHz prototype corner, so only part of the 10 dB is reached. At 48
    // kHz Nyquist is closer to that corner and the level is higher.
    EXPECT_NEAR (gainDb (c, 22050.0, 44100.0), 6.3, 0.1);

    QVL::designMatchedBiquad (c, FilterType::highShelf, 48000.0, 26000.0, 0.8, db (10.0));
    EXPECT_NEAR (gainDb (c, 24000.0, 48000.0), 7.2, 0.1);
}

TEST (InvertBiquadTest, InvertingTwiceGivesTheOriginalBack)
{
    BiquadCoefficients original;
    // The gain is 4.7 dB as a linear factor, hence the -4.7 dB expected after one inversion.
    QVL::designMatchedBiquad (original, FilterType::peak, 44100.0, 150.0, 0.9, 1.7179083871575882);

    auto c = original;
    QVL::invertBiquad (c);
    EXPECT_NEAR (gainDb (c, 150.0, 44100.0), -4.7, 1e-6);

    QVL::invertBiquad (c);
    expectCoefficients (c, original, 1e-14);
}

TEST (CookbookBiquadTest, UnknownTypesGiveAPlainGain)
{
    for (const auto type : { 0, 1, 14, -3 })
    {
        BiquadCoefficients c;
        QVL::designCookbookBiquad (c, type, 44100.0, 1000.0, 0.7, 0.5);
        // The fallback puts the gain in b0 and clears the rest, with no rounding allowed.
        expectCoefficients (c, { 0.5, 0.0, 0.0, 0.0, 0.0 }, 0.0);
    }
}

TEST (CookbookBiquadTest, FirstOrderShelvesHaveTheirGainAtTheRightEnd)
{
    BiquadCoefficients low, high;
    QVL::designCookbookBiquad (low, FilterType::firstOrderLowShelf, 176400.0, 50.0, 0.7, 2.0);
    QVL::designCookbookBiquad (high, FilterType::firstOrderHighShelf, 176400.0, 5000.0, 0.7, 2.0);

    EXPECT_NEAR (gainDb (low, 0.0, 176400.0), 20.0 * std::log10 (2.0), 1e-9);
    // 88200 Hz is Nyquist for this rate, the end where a low shelf must have returned to 0 dB and
    // a high shelf must show its full 6.02 dB.
    EXPECT_NEAR (gainDb (low, 88200.0, 176400.0), 0.0, 1e-9);
    EXPECT_NEAR (gainDb (high, 0.0, 176400.0), 0.0, 1e-9);
    EXPECT_NEAR (gainDb (high, 88200.0, 176400.0), 20.0 * std::log10 (2.0), 1e-9);
    EXPECT_EQ (low.b2, 0.0);
    EXPECT_EQ (low.a2, 0.0);
}

TEST (CookbookBiquadTest, SecondOrderFormsHaveTheirTextbookGains)
{
    struct Case
    {
        int type;
        double frequency, probe, expectedDb, tolerance;
    };

    const Case cases[] = {
        { FilterType::lowPass, 2.0, 0.0, 0.0, 1e-8 },
        { FilterType::highPass, 1000.0, 22050.0, 0.0, 1e-6 },
        { FilterType::bandPass, 1000.0, 1000.0, 0.0, 1e-9 },
        { FilterType::peak, 1000.0, 1000.0, 6.0, 1e-9 },
        { FilterType::lowShelf, 100.0, 0.0, 6.0, 1e-9 },
        { FilterType::highShelf, 5000.0, 22050.0, 6.0, 1e-9 },
        { FilterType::allPass, 1000.0, 3000.0, 0.0, 1e-9 },
    };

    for (const auto& k : cases)
    {
        BiquadCoefficients c;
        // Only the peak and the shelves are given a gain other than 1; the pass forms are expected
        // at 0 dB.
        const auto gain = k.type == FilterType::peak || k.type == FilterType::lowShelf || k.type == FilterType::highShelf ? db (6.0) : 1.0;
        QVL::designCookbookBiquad (c, k.type, 44100.0, k.frequency, 0.7, gain);
        EXPECT_NEAR (gainDb (c, k.probe, 44100.0), k.expectedDb, k.tolerance) << k.type;
    }

    BiquadCoefficients notch, highPass;
    QVL::designCookbookBiquad (notch, FilterType::notch, 44100.0, 1000.0, 0.7, 1.0);
    QVL::designCookbookBiquad (highPass, FilterType::firstOrderHighPass, 44100.0, 100.0, 0.7, 1.0);
    // The notch response may cancel to exactly zero, whose logarithm is minus infinity; a
    // less-than check accepts that too.
    EXPECT_LT (gainDb (notch, 1000.0, 44100.0), -200.0);
    // At 0 Hz the numerator is the sum of its coefficients, so a zero sum means DC is blocked.
    EXPECT_NEAR (highPass.b0 + highPass.b1, 0.0, 1e-15);
    EXPECT_NEAR (gainDb (highPass, 100.0, 44100.0), -3.0103, 0.001);
}

TEST (CookbookBiquadTest, FrequencyIsLimitedBelowNyquist)
{
    BiquadCoefficients limited, atLimit;
    QVL::designCookbookBiquad (limited, FilterType::lowPass, 44100.0, 30000.0, 0.7, 1.0);
    // The limit is 0.995 of Nyquist, 21939.75 Hz here; asking for 30000 Hz must give bit-identical
    // coefficients.
    QVL::designCookbookBiquad (atLimit, FilterType::lowPass, 44100.0, 0.995 * 22050.0, 0.7, 1.0);
    expectCoefficients (limited, atLimit, 0.0);
}
