/*
 * Checks how control changes reach a Veldt3KDsp by reading its state directly as well as its
 * output. setParameter writes targets and pending choices at once, so many tests read them back
 * without processing a sample. A new tube or bias becomes the applied one when process reaches the
 * switch point of a mute window. prepare opens such a window too, so tests of a later change first
 * run past it. The local helpers turn coefficients into decibels and count samples until a state
 * is reached.
 */
#include "CircuitElements.h"
#include "CircuitTables.h"
#include "DspTestRig.h"
#include "FilterDesigners.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>

using QVL::BiquadCoefficients;
using QVL::Veldt3KDsp;
using QVL::Testing::DspRig;
using T = Veldt3KDsp::TargetIndex;

namespace
{
constexpr double pi = 3.141592653589793;

// Copies five consecutive targets, so first has to be the index where a filter's record begins. It
// reads targets and not smoothed, so a change shows right after setParameter.
BiquadCoefficients targetRecord (const Veldt3KDsp& dsp, int32_t first)
{
    const auto* t = dsp.targets + first;
    return { t[0], t[1], t[2], t[3], t[4] };
}

// Evaluates the transfer function on the unit circle, with the leading denominator coefficient
// taken as 1. sampleRate must be the oversampled rate, 4 * 44100 = 176400 Hz here. At 0 Hz z is 1
// and the gain is (b0 + b1 + b2) / (1 + a1 + a2).
double gainDb (const BiquadCoefficients& c, double frequency, double sampleRate)
{
    const auto z = std::polar (1.0, -2.0 * pi * frequency / sampleRate);
    return 20.0 * std::log10 (std::abs ((c.b0 + c.b1 * z + c.b2 * z * z) / (1.0 + c.a1 * z + c.a2 * z * z)));
}

/** The input network's gain at a frequency, by running its state-variable filter. */
double networkGainDb (const Veldt3KDsp& dsp, double frequency)
{
    const auto F = dsp.oversampling * dsp.sampleRate;
    const QVL::StateVariableCoefficients<double> k (dsp.targets[T::inputG], dsp.targets[T::inputR], dsp.targets[T::inputHighPass], dsp.targets[T::inputBandPass], dsp.targets[T::inputLowPass]);
    double s[2] {};
    double peak = 0.0;
    const auto length = (int) (2.0 * F);

    for (int n = 0; n < length; ++n)
    {
        const auto y = QVL::runStateVariableFilter (k, s, std::sin (2.0 * pi * frequency * n / F));
        // The peak is taken from about the last four periods, after the start-up transient has had
        // nearly two seconds to die away. At 1000 Hz and F = 176400 that is 4 * 176 = 704 of
        // 352800 samples.
        if (n > length - (int) (F / frequency) * 4)
            peak = std::max (peak, std::abs (y));
    }

    return 20.0 * std::log10 (peak);
}

/** Processes single samples until the predicate holds; returns how many it took. */
template <typename Predicate>
int samplesUntil (Veldt3KDsp& dsp, Predicate done, int limit)
{
    // Processing is in place, so the output overwrites the input and the loop has to zero both
    // channels before the next sample. The count includes the sample during which the predicate
    // became true; reaching the limit without success gives -1. The samples run here also advance
    // the dsp for the rest of the test.
    double left = 0.0, right = 0.0;
    double* io[2] = { &left, &right };

    for (int n = 1; n <= limit; ++n)
    {
        left = right = 0.0;
        dsp.process (1, io, io);

        if (done())
            return n;
    }

    return -1;
}
} // namespace

TEST (Veldt3KDspControlTest, DefaultsMatchTheParameterDefaults)
{
    Veldt3KDsp dsp;
    dsp.prepare (44100.0, 512, 2, 2);

    EXPECT_TRUE (dsp.powerOn.load());
    EXPECT_EQ (dsp.targets[T::power], 1.0);
    EXPECT_EQ (dsp.targets[T::phase], 1.0);
    EXPECT_EQ (dsp.targets[T::line], 1.0);
    EXPECT_EQ (dsp.targets[T::mix], 1.0);
    EXPECT_EQ (dsp.lineMode, 1);
    EXPECT_EQ (dsp.pendingBias, 1);
    EXPECT_EQ (dsp.pendingTube, 0);
    EXPECT_EQ (dsp.targets[T::outputPostGain], 0.8953647655495938);
    EXPECT_EQ (dsp.targets[T::outputDrive], 0.00802685);
    EXPECT_EQ (dsp.latencySamples, 32);

    const auto F = 4 * 44100.0;
    EXPECT_NEAR (gainDb (targetRecord (dsp, T::bassFilter), 0.0, F), 2.4, 1e-9); // Line row at 0.5
    EXPECT_NEAR (gainDb (targetRecord (dsp, T::trebleFilter), 20000.0, F), 0.0, 1e-9); // Tube A at 0.5
    EXPECT_NEAR (gainDb (targetRecord (dsp, T::midFilter), 400.0, F), 0.0, 1e-5);
}

TEST (Veldt3KDspControlTest, IndicesOutsideTheParameterSetChangeNothing)
{
    Veldt3KDsp dsp;
    dsp.prepare (44100.0, 512, 2, 2);
    const std::vector<double> before (dsp.targets, dsp.targets + Veldt3KDsp::numTargets);

    dsp.setParameter (11, 0.0f);
    dsp.setParameter (-1, 0.0f);
    dsp.setParameter (64, 1.0f);

    EXPECT_EQ (std::vector<double> (dsp.targets, dsp.targets + Veldt3KDsp::numTargets), before);
    EXPECT_TRUE (dsp.powerOn.load());
}

TEST (Veldt3KDspControlTest, NonFiniteValuesAreIgnoredAndChoiceIndicesKeptInRange)
{
    DspRig<double> rig, clean;
    rig.settle();
    clean.settle();

    const auto nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();

    // The second rig gets the same run without these calls, so equal output also rules out changes
    // in state that the other checks do not read.
    for (int32_t index = 0; index <= 10; ++index)
        for (const auto value : { nan, infinity, -infinity })
            rig.dsp.setParameter (index, value);

    EXPECT_FALSE (rig.dsp.switchPending[0]); // no switch window started either
    const auto in = QVL::Testing::sine (440.0, 0.3, 44100.0, 22050);
    EXPECT_EQ (rig.run (in), clean.run (in));

    struct Case
    {
        // tube holds the choice limited to 0 to 2 and pendingTube holds twice that: 7.0 gives 2
        // and then 4, while 1.9 is cut to 1 and gives 2. 3.0e9 does not fit an int32_t, so the
        // limit has to act before the conversion. Parameter 4 ends at 1, so 5.0 gives bias 1.
        int32_t index;
        float value;
        int32_t tube, pendingTube, pendingBias;
    };

    for (const auto& c : { Case { 3, 7.0f, 2, 4, 1 }, Case { 3, 3.0e9f, 2, 4, 1 }, Case { 3, -3.0f, 0, 0, 1 }, Case { 3, 1.9f, 1, 2, 1 },
                           Case { 4, 5.0f, 0, 0, 1 }, Case { 4, -2.0f, 0, 0, 0 } })
    {
        DspRig<double> r (44100.0, 1);
        r.dsp.setParameter (c.index, c.value);
        ASSERT_EQ (r.dsp.tube, c.tube) << c.index << " " << c.value;
        ASSERT_EQ (r.dsp.pendingTube, c.pendingTube) << c.index << " " << c.value;
        ASSERT_EQ (r.dsp.pendingBias, c.pendingBias) << c.index << " " << c.value;

        const auto out = r.run (QVL::Testing::sine (440.0, 0.3, 44100.0, 22050)); // through the switch point
        EXPECT_EQ (r.dsp.appliedTube, c.pendingTube) << c.index << " " << c.value;
        EXPECT_TRUE (std::isfinite (QVL::Testing::maxAbs (out))) << c.index << " " << c.value;
    }
}

TEST (Veldt3KDspControlTest, OutputTableGivesDriveAndPostGain)
{
    struct Case
    {
        float value;
        double drive, postGain;
    };

    for (const auto& c : { Case { 0.0f, 0.00164417, 1.0 },
                           Case { 0.5f, 0.00802685, 0.8953647655495938 },
                           Case { 1.0f, 0.3, std::pow (10.0, -11.61 / 20.0) },
                           Case { 1.5f, 0.3, std::pow (10.0, -11.61 / 20.0) } })
    {
        // prepare is left out, so both targets have to follow from setParameter alone. The rows
        // for 1.0 and 1.5 agree because a value above 1 counts as 1.
        Veldt3KDsp dsp;
        dsp.setParameter (10, c.value);
        EXPECT_NEAR (dsp.targets[T::outputDrive], c.drive, 1e-15) << c.value;
        EXPECT_NEAR (dsp.targets[T::outputPostGain], c.postGain, 1e-15) << c.value;
    }
}

TEST (Veldt3KDspControlTest, MidCutIsTheExactReciprocalOfMidBoost)
{
    Veldt3KDsp dsp;
    dsp.prepare (44100.0, 512, 2, 2);
    dsp.setParameter (7, 0.0f);
    const auto cut = targetRecord (dsp, T::midFilter);
    dsp.setParameter (7, 1.0f);
    const auto boost = targetRecord (dsp, T::midFilter);

    for (const auto f : { 30.0, 400.0, 2000.0, 20000.0 })
        EXPECT_NEAR (gainDb (cut, f, 176400.0), -gainDb (boost, f, 176400.0), 1e-9) << f;

    EXPECT_NEAR (gainDb (boost, 400.0, 176400.0), 12.0, 1e-6);
}

// The control has two separate decision points. At 0.5 the bass filter already uses the Line
// curve, 2.4 dB at 0 Hz against 6 dB for Mic, while lineMode and the line target still read 0. One
// shared comparison for both would break this.
TEST (Veldt3KDspControlTest, MicLineHalfwaySelectsLineBassButNotLineMode)
{
    Veldt3KDsp dsp;
    dsp.prepare (44100.0, 512, 2, 2);

    dsp.setParameter (2, 0.0f);
    EXPECT_EQ (dsp.lineMode, 0);
    EXPECT_NEAR (gainDb (targetRecord (dsp, T::bassFilter), 0.0, 176400.0), 6.0, 1e-9);

    dsp.setParameter (2, 0.5f);
    EXPECT_EQ (dsp.lineMode, 0);
    EXPECT_EQ (dsp.targets[T::line], 0.0);
    EXPECT_NEAR (gainDb (targetRecord (dsp, T::bassFilter), 0.0, 176400.0), 2.4, 1e-9);
}

// Treble uses the newly chosen tube, not the applied one, so its target is right before the switch
// point. No sample is processed here, hence appliedTube stays 0 while the expected gain goes from
// 0 to 2 and then -2 dB.
TEST (Veldt3KDspControlTest, TrebleFollowsTheNewValveTypeAtOnce)
{
    Veldt3KDsp dsp;
    dsp.prepare (44100.0, 512, 2, 2);

    for (const auto& [tube, expectedDb] : { std::pair { 0, 0.0 }, std::pair { 1, 2.0 }, std::pair { 2, -2.0 } })
    {
        dsp.setParameter (3, (float) tube);
        dsp.setParameter (8, 0.5f); // while the window runs
        EXPECT_NEAR (gainDb (targetRecord (dsp, T::trebleFilter), 80000.0, 176400.0), expectedDb, 0.05) << tube;
    }

    EXPECT_EQ (dsp.appliedTube, 0); // the curves wait for the switch point
}

// The references carry at most six decimals, so the tolerance of 5e-7 is half a unit in the last
// one.
TEST (Veldt3KDspControlTest, InputNetworkMatchesReferenceValues)
{
    struct Case
    {
        float micLine;
        double g, R, highPass, bandPass, lowPass;
    };

    for (const auto& c : { Case { 0.0f, 6.3e-05, 1.181361, 0.228246, 0.0, 0.0 },
                           Case { 1.0f, 0.00601, 83.202825, 0.235284, 39.151153, 0.0 } })
    {
        Veldt3KDsp dsp;
        dsp.prepare (44100.0, 512, 2, 2);
        dsp.setParameter (2, c.micLine);
        dsp.setParameter (9, 0.5f);

        EXPECT_NEAR (dsp.targets[T::inputG], c.g, 5e-7) << c.micLine;
        EXPECT_NEAR (dsp.targets[T::inputR], c.R, 5e-7) << c.micLine;
        EXPECT_NEAR (dsp.targets[T::inputHighPass], c.highPass, 5e-7) << c.micLine;
        EXPECT_NEAR (dsp.targets[T::inputBandPass], c.bandPass, 5e-7) << c.micLine;
        EXPECT_NEAR (dsp.targets[T::inputLowPass], c.lowPass, 5e-7) << c.micLine;
        EXPECT_FLOAT_EQ (dsp.input, 0.5f);
    }
}

TEST (Veldt3KDspControlTest, InputNetworkGainAtOneKilohertzFollowsTheControl)
{
    struct Case
    {
        float micLine, input;
        double expectedDb;
    };

    for (const auto& c : { Case { 0.0f, 0.5f, -12.8 }, Case { 1.0f, 0.5f, -12.6 }, Case { 0.0f, 1.0f, -0.8 },
                           Case { 1.0f, 1.0f, -0.6 }, Case { 0.0f, 0.0f, -29.9 }, Case { 1.0f, 0.0f, -29.6 } })
    {
        Veldt3KDsp dsp;
        dsp.prepare (44100.0, 512, 2, 2);
        dsp.setParameter (2, c.micLine);
        dsp.setParameter (9, c.input);
        EXPECT_NEAR (networkGainDb (dsp, 1000.0), c.expectedDb, 0.1) << c.micLine << " " << c.input;
    }
}

TEST (Veldt3KDspControlTest, StartUpWindowSwitchesExactlyPointThreeSecondsAfterPrepare)
{
    Veldt3KDsp dsp;
    dsp.prepare (44100.0, 512, 2, 2);
    EXPECT_EQ (dsp.smoothed[T::mute], 0.0);

    // Watches the bias because the default tube is 0 both before and after the switch, so
    // appliedTube would give no sign of it.
    const auto n = samplesUntil (
        dsp, [&]
        { return dsp.appliedBias == 1; },
        20000);
    EXPECT_EQ (n, 13230); // 0.3 s at 44100 Hz
    EXPECT_EQ (dsp.targets[T::mute], 1.0);
    EXPECT_FALSE (dsp.switchPending[0]);
    EXPECT_FALSE (dsp.switchPending[1]);
    EXPECT_TRUE (dsp.switchPending[2]); // channels that are not processed are set but never advanced
}

TEST (Veldt3KDspControlTest, TubeChangeMutesThenSwitchesAfterAboutPointThreeSeconds)
{
    DspRig<double> rig;
    rig.runSilence (1.0); // start-up window over and idle

    rig.dsp.setParameter (3, 2.0f);
    EXPECT_EQ (rig.dsp.targets[T::mute], 0.0);
    EXPECT_EQ (rig.dsp.pendingTube, 4);

    // From an idle window the switch comes roughly 115 samples later than the 13230 seen at
    // start-up: 0.3026 * 44100 is about 13345. The tolerance allows about 9 samples either way.
    const auto toSwitch = samplesUntil (
        rig.dsp, [&]
        { return rig.dsp.appliedTube == 4; },
        30000);
    EXPECT_NEAR (toSwitch / 44100.0, 0.3026, 0.0002);
    EXPECT_NEAR (rig.dsp.outputTransformerGain, 1.5135612484362082, 1e-15);
    EXPECT_NEAR (rig.dsp.targets[T::tubeTrim], std::pow (10.0, -1.0 / 20.0), 1e-15);
    // The mute gain has to be below -50 dB, a factor of about 0.0032, when the curves change, or
    // the jump could be heard.
    EXPECT_LT (rig.dsp.smoothed[T::mute], std::pow (10.0, -50.0 / 20.0));

    const auto toEnd = samplesUntil (
        rig.dsp, [&]
        { return rig.dsp.switchCounters[0] <= 0; },
        30000);
    // The window stays open for another 0.1 s after the switch, so a full one lasts about 0.4 s.
    EXPECT_EQ (toEnd, 4410);
    EXPECT_EQ (rig.dsp.targets[T::switchWindow], 0.0);
}

// A second change starts the count over instead of sharing the first window. After 0.2 s only some
// 4410 samples would have been left, yet the full 13230 are expected.
TEST (Veldt3KDspControlTest, ChangeDuringAWindowRestartsIt)
{
    DspRig<double> rig;
    rig.runSilence (1.0);

    rig.dsp.setParameter (3, 1.0f);
    rig.runSilence (0.2);
    rig.dsp.setParameter (3, 2.0f); // still before the switch point
    // The predicate accepts any tube but 0, so the check for 4 below proves that the first choice,
    // pending as 2, was not applied on the way.
    const auto toSwitch = samplesUntil (
        rig.dsp, [&]
        { return rig.dsp.appliedTube != 0; },
        30000);
    EXPECT_EQ (toSwitch, 13230); // counted from the first sample of the restart
    EXPECT_EQ (rig.dsp.appliedTube, 4);

    // The window runs to about 0.4 s, so it is still open although its switch has happened. A
    // change here has to mute again and wait the complete 0.3 s.
    rig.runSilence (0.05); // 0.35 s into the window: after its switch point
    rig.dsp.setParameter (4, 0.0f);
    EXPECT_EQ (rig.dsp.targets[T::mute], 0.0);
    const auto again = samplesUntil (
        rig.dsp, [&]
        { return rig.dsp.appliedBias == 0; },
        30000);
    EXPECT_EQ (again, 13230);
}

TEST (Veldt3KDspControlTest, MeterIsZeroWithPowerOffAndAlwaysWithinRange)
{
    DspRig<double> rig;
    rig.settle();
    rig.run (QVL::Testing::sine (100.0, 20.0, 44100.0, 44100));

    const auto loud = rig.dsp.getMeterValue (0);
    EXPECT_GT (loud, 0.0);
    EXPECT_LE (loud, 1.0);
    EXPECT_EQ (rig.dsp.getMeterValue (3), loud);

    rig.dsp.meterValue = 7.0;
    EXPECT_EQ (rig.dsp.getMeterValue (0), 1.0);
    rig.dsp.meterValue = -1.0;
    EXPECT_EQ (rig.dsp.getMeterValue (0), 0.0);
    // NaN compares false with both limits, so a plain clamp could pass it on.
    rig.dsp.meterValue = std::nan ("");
    EXPECT_EQ (rig.dsp.getMeterValue (0), 0.0);

    rig.dsp.meterValue = 0.5;
    // The stored 0.5 is within range, so the zero has to come from the power state.
    rig.dsp.setParameter (0, 0.0f);
    EXPECT_EQ (rig.dsp.getMeterValue (0), 0.0);
}

// Both modes expect identical numbers, so a later change of lineMode finds the other network
// already settled.
TEST (Veldt3KDspControlTest, SteadyStateLoadSettlesBothInputNetworksInEitherMode)
{
    for (const int mode : { 0, 1 })
    {
        Veldt3KDsp dsp;
        dsp.prepare (44100.0, 512, 2, 2);
        dsp.lineMode = mode;
        // Writing the applied choices directly skips the mute window. Bias 1 and tube 4 match the
        // second and third indices of steadyStates, 1 and 2, with the tube code halved.
        dsp.appliedBias = 1;
        dsp.appliedTube = 4;
        dsp.loadSteadyState (1);

        EXPECT_EQ (dsp.micNetworkState[1][1], QVL::steadyStates[0][1][2][4]) << mode;
        EXPECT_EQ (dsp.micNetworkState[1][1], 17.1557) << mode;
        EXPECT_EQ (dsp.lineNetworkState[1][1], 0.0) << mode;
        EXPECT_EQ (dsp.stage1Shift[1], 1.05536) << mode;
        EXPECT_EQ (dsp.stage3Feedback[1], 0.0819416) << mode;
        EXPECT_EQ (dsp.outputSag[1], 1.41042) << mode;
        EXPECT_EQ (dsp.postStage3HighPassState[1][0], -99.7156) << mode;
        EXPECT_EQ (dsp.postOutputHighPassState[1][0], -77.9739) << mode;
    }
}
