/*
 * Checks how the oversampling filters and buffer lengths follow from the sample rate, and what a
 * second prepare keeps or discards. The rate picks a factor of 4, 2 or 1, and the factor sets the
 * decimator's length and the taps of both filters, while the dry delay stays at 32 samples.
 * Repeating prepare with the same arguments keeps buffers and parameters but clears the signal
 * histories, whereas a changed block size replaces the buffers and returns to the defaults.
 */
#include "DspTestRig.h"
#include "OversamplingFilters.h"

#include <gtest/gtest.h>

using QVL::Veldt3KDsp;
using T = Veldt3KDsp::TargetIndex;

// Rates next to the limits pin where they lie: 49999 still gives 4, 50000 gives 2 and 100000 gives
// 1. The decimator lengths are then 129, 65 and 33.
TEST (OversamplingFiltersTest, FactorFollowsTheSampleRate)
{
    for (const auto& [rate, factor] : { std::pair { 44100.0, 4 }, std::pair { 48000.0, 4 }, std::pair { 49999.0, 4 }, std::pair { 50000.0, 2 },
                                        std::pair { 88200.0, 2 }, std::pair { 96000.0, 2 }, std::pair { 100000.0, 1 }, std::pair { 192000.0, 1 } })
    {
        Veldt3KDsp dsp;
        dsp.prepare (rate, 512, 2, 2);
        EXPECT_EQ (dsp.oversampling, factor) << rate;
        EXPECT_EQ (dsp.downsamplerHistory->length, 32 * factor + 1) << rate;
        EXPECT_EQ (dsp.upsamplerHistory->length, 33) << rate;
        EXPECT_EQ (dsp.dryDelay->length, 32) << rate;
    }
}

TEST (OversamplingFiltersTest, WindowAndTapsHaveTheirTellingValues)
{
    EXPECT_NEAR (QVL::dolphChebyshevWindow (128, 0), 0.009636535495650788, 1e-15);
    EXPECT_DOUBLE_EQ (QVL::dolphChebyshevWindow (128, 64), 1.0);
    EXPECT_EQ (QVL::dolphChebyshevWindow (128, 129), 0.0);
    EXPECT_EQ (QVL::dolphChebyshevWindow (128, -1), 0.0);

    for (int n = 0; n <= 64; ++n)
        EXPECT_NEAR (QVL::dolphChebyshevWindow (128, n), QVL::dolphChebyshevWindow (128, 128 - n), 1e-14) << n;

    Veldt3KDsp dsp;
    dsp.prepare (44100.0, 512, 2, 2);
    // The upsampler's centre tap is 4 times the decimator's, 4 * 0.2375 = 0.95, which makes up for
    // the level lost by spreading each input sample over four output samples.
    EXPECT_NEAR (dsp.downsamplerCoefficients[64], 0.2375, 1e-12);
    EXPECT_NEAR (dsp.upsamplerCoefficients[16], 0.95, 1e-12);
}

TEST (OversamplingFiltersTest, EveryBranchAndTheDecimatorHaveUnitDcGain)
{
    for (const auto factor : { 4, 2, 1 })
    {
        double up[4 * 33] {}, down[129] {};
        QVL::designOversamplingFilters (factor, up, down);

        for (int phase = 0; phase < factor; ++phase)
        {
            // Branches with unequal sums would turn a constant input into a ripple that repeats
            // with every input sample.
            double sum = 0.0;
            for (int j = 0; j < 33; ++j)
                sum += up[phase * 33 + j];
            EXPECT_NEAR (sum, 1.0, 2e-4) << factor << " " << phase;

            // The full filter has 32 * factor + 1 taps, so phase 0 alone fills all 33 places. With
            // factor 4 that is 129 = 33 + 3 * 32, which leaves the last place of the other phases
            // at zero.
            if (phase > 0)
            {
                EXPECT_EQ (up[phase * 33 + 32], 0.0);
            }
        }

        double sum = 0.0;
        for (int j = 0; j <= 32 * factor; ++j)
            sum += down[j];
        EXPECT_NEAR (sum, 1.0, 2e-4) << factor;
    }
}

// Each filter delays by 16 samples, and 16 + 16 gives the 32 of dryDelay, so the dry and processed
// signals stay aligned at factor 1 too.
TEST (OversamplingFiltersTest, WithoutOversamplingBothFiltersArePureDelays)
{
    double up[4 * 33] {}, down[129] {};
    QVL::designOversamplingFilters (1, up, down);

    for (int j = 0; j <= 32; ++j)
    {
        EXPECT_NEAR (up[j], j == 16 ? 1.0 : 0.0, j == 16 ? 0.0 : 1e-16) << j;
        EXPECT_NEAR (down[j], j == 16 ? 1.0 : 0.0, j == 16 ? 0.0 : 1e-16) << j;
    }
}

TEST (Veldt3KDspPrepareTest, UnchangedPrepareKeepsBuffersAndParametersButClearsHistories)
{
    QVL::Testing::DspRig<double> rig;
    rig.settle();
    auto* up = rig.dsp.upsamplerHistory;
    auto* down = rig.dsp.downsamplerHistory;
    auto* dry = rig.dsp.dryDelay;

    rig.dsp.setParameter (5, 0.25f);
    rig.run (QVL::Testing::sine (440.0, 0.5, 44100.0, 1000));
    // The zero check after prepare would prove nothing if the meter had not moved first.
    ASSERT_NE (rig.dsp.meterValue.load(), 0.0);

    rig.dsp.prepare (44100.0, 512, 2, 2);

    EXPECT_EQ (rig.dsp.upsamplerHistory, up);
    EXPECT_EQ (rig.dsp.downsamplerHistory, down);
    EXPECT_EQ (rig.dsp.dryDelay, dry);
    EXPECT_EQ (rig.dsp.targets[T::mix], 0.25);
    EXPECT_EQ (rig.dsp.smoothed[T::mix], 0.25);
    EXPECT_EQ (rig.dsp.meterValue.load(), 0.0);

    for (const auto* history : { rig.dsp.dryDelay, rig.dsp.upsamplerHistory, rig.dsp.downsamplerHistory })
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < history->length; ++k)
                ASSERT_EQ (history->window (c)[k], 0.0) << "history of length " << history->length << ", channel " << c << ", entry " << k;

    for (const auto x : rig.dsp.meterState)
        EXPECT_EQ (x, 0.0);
}

TEST (Veldt3KDspPrepareTest, BlockSizeChangeAloneRestartsFromDefaults)
{
    QVL::Testing::DspRig<double> rig;
    rig.settle();
    auto* dry = rig.dsp.dryDelay;
    rig.dsp.setParameter (5, 0.25f);

    rig.dsp.prepare (44100.0, 256, 2, 2);

    EXPECT_NE (rig.dsp.dryDelay, dry);
    // The replaced delay stays linked from the new one through predecessor.
    EXPECT_EQ (rig.dsp.dryDelay->predecessor, dry);
    EXPECT_EQ (rig.dsp.blockSize, 256);
    EXPECT_EQ (rig.dsp.targets[T::mix], 1.0);
    EXPECT_EQ (rig.dsp.smoothed[T::mute], 0.0);
    EXPECT_TRUE (rig.dsp.switchPending[0]);
}

TEST (Veldt3KDspPrepareTest, UnequalChannelCountsProcessTheSmaller)
{
    Veldt3KDsp dsp;
    dsp.prepare (48000.0, 64, 1, 2);
    EXPECT_EQ (dsp.dryDelay->numChannels, 1);
    EXPECT_EQ (dsp.upsamplerHistory->numChannels, 1);
    EXPECT_EQ (dsp.downsamplerHistory->numChannels, 1);
    EXPECT_EQ (dsp.stage1Shift[0], 0.51221); // Low, Tube A: the valve in use before the reset
    // Channel 1 is outside the processed count, so no steady state is loaded for it.
    EXPECT_EQ (dsp.stage1Shift[1], 0.0);

    std::vector<double> left (64, 0.25), right (64, 7.0);
    double* io[2] = { left.data(), right.data() };
    dsp.process (64, io, io);
    EXPECT_EQ (right, std::vector<double> (64, 7.0)); // the second output is not touched
}

// NaN is unequal to itself, so comparing the new rate with the stored one reports a change even
// when both are NaN.
TEST (Veldt3KDspPrepareTest, NotANumberRateAlwaysCountsAsAChange)
{
    Veldt3KDsp dsp;
    dsp.prepare (std::nan (""), 64, 2, 2);
    auto* dry = dsp.dryDelay;
    dsp.prepare (std::nan (""), 64, 2, 2);
    EXPECT_NE (dsp.dryDelay, dry);
}
