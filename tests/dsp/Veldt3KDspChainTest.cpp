/*
 * Tests the real DSP on its own terms: curve lookups against each other, the timing of the dry and
 * wet paths, silence, recovery from extreme input, and results that must not depend on block size
 * or instruction set. Many tests set parameters on a DspRig and settle it before sending a signal,
 * so that start-up and control glides do not colour the result. Comparisons are exact where both
 * sides should perform the same arithmetic, and carry a tolerance where valves, narrowing or fused
 * multiply-adds make them differ. Several tests also read or write the DSP's smoothed values,
 * targets and switch counters directly.
 */
#include "CircuitElements.h"
#include "DspTestRig.h"
#include "ValveCurve.h"

#include <gtest/gtest.h>

#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <tuple>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

using QVL::Veldt3KDsp;
using QVL::Testing::DspRig;
using QVL::Testing::maxAbs;
using QVL::Testing::sine;
using T = Veldt3KDsp::TargetIndex;

namespace
{
// The same seed repeats the same signal within a build, so two chains can be fed alike. The
// standard leaves the distribution's algorithm open, so the values may differ between libraries;
// tests should compare runs with each other, not with stored numbers.
std::vector<double> noise (size_t length, double amplitude, unsigned seed = 1)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<double> x (length);

    for (auto& v : x)
        v = (double) (float) (amplitude * d (random)); // representable in float

    return x;
}

// The length must be at least 1, since the first element is written unconditionally.
std::vector<double> impulse (size_t length)
{
    std::vector<double> x (length, 0.0);
    x[0] = 1.0;
    return x;
}

/** Amplitude of one frequency in a signal, by correlation over whole periods. */
double amplitudeAt (const std::vector<double>& x, size_t from, double frequency, double rate)
{
    // Over N samples that hold whole periods, a sine of amplitude A correlates to A * N / 2, which
    // the factor 2 / N turns back into A; hypot makes the phase irrelevant. A stretch with a
    // broken period leaks other frequencies into the result, and from must be less than the
    // length.
    double re = 0.0, im = 0.0;

    for (size_t i = from; i < x.size(); ++i)
    {
        const auto w = 2.0 * 3.141592653589793 * frequency * (double) i / rate;
        re += x[i] * std::cos (w);
        im += x[i] * std::sin (w);
    }

    return 2.0 * std::hypot (re, im) / (double) (x.size() - from);
}
} // namespace

TEST (ValveCurveTest, LookupAtRestEndsAndOutsideTheRange)
{
    // An input of 0 sits at position 0.5 * 2047 = 1023.5, hence the mean of the two middle points.
    // The ends are compared exactly, because there a stored point must come back without
    // interpolation.
    const auto& curve = QVL::valveCurves[7];
    EXPECT_DOUBLE_EQ (QVL::lookupCurve (curve, 0.0), 0.5 * (curve.points[1023] + curve.points[1024]));
    EXPECT_EQ (QVL::lookupCurve (curve, 15.1), curve.points[2047]);
    EXPECT_EQ (QVL::lookupCurve (curve, 1.0e9), curve.points[2047]);
    EXPECT_EQ (QVL::lookupCurve (curve, -15.1), curve.points[0]);
    EXPECT_EQ (QVL::lookupCurve (curve, std::numeric_limits<double>::quiet_NaN()), curve.points[0]); // never outside the curve
    // The lower end of the output stage curve returns exactly 305, and just inside it the value is
    // already lower. The reference chain's sag loop uses the same 305 as its supply, so its sag
    // target is 0 there.
    EXPECT_EQ (QVL::lookupCurve (QVL::outputStageCurve, -3.4), 305.0);
    EXPECT_LT (QVL::lookupCurve (QVL::outputStageCurve, -3.3), 305.0);
}

TEST (ValveCurveTest, SegmentLookupsOfTheLoopEqualThePointLookup)
{
    // Values that no position can represent sensibly, and both nominal ends, come first; the sweep
    // below adds the ordinary ones.
    std::vector<double> inputs { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1.0e300, 15.0, -15.0 };

    // Runs from about -16.4 to 16.4 in steps of 0.0041 and so crosses both curve ends. The tiny
    // term in i % 7 keeps the inputs from forming a perfectly regular grid.
    for (int32_t i = -4000; i <= 4000; ++i)
        inputs.push_back (i * 0.0041 + 1.0e-7 * (i % 7));

    const auto check = [&] (const QVL::ValveCurve& curve, const QVL::ValveCurveSegments& segments)
    {
        for (const auto v : inputs)
        {
            // The lanes carry opposite inputs, so a lookup that swaps lanes or uses one lane's
            // segment for both shows up.
            const auto pair = QVL::lookupCurve (segments, QVL::ChannelPair (v, -v));
            ASSERT_EQ (pair.lane0(), QVL::lookupCurve (curve, v)) << v;
            ASSERT_EQ (pair.lane1(), QVL::lookupCurve (curve, -v)) << v;

            // The per-sample lookup of the loop, which forms the position itself
            // and may hand over one beyond the ends or not a number.
            const auto t = v * curve.scale + 0.5;
            // Lane 0 gets the position from curvePosition, lane 1 the raw product. For an input of
            // 15.1 or infinity the raw one lies past 2047, the last point's index, and the lookup
            // itself has to bring it back.
            const auto atPosition = QVL::lookupCurveAtPosition (segments, QVL::ChannelPair (QVL::curvePosition (curve, v), t * 2047.0));
            ASSERT_EQ (atPosition.lane0(), QVL::lookupCurve (curve, v)) << v;
            ASSERT_EQ (atPosition.lane1(), QVL::lookupCurve (curve, v)) << v;
        }
    };

    // An ASSERT inside the lambda leaves only that call, so after a failure in one curve the
    // remaining curves are still checked.
    for (size_t c = 0; c < QVL::valveCurves.size(); ++c)
        check (QVL::valveCurves[c], QVL::valveCurveSegments[c]);

    check (QVL::outputStageCurve, QVL::outputStageSegments);
}

TEST (Veldt3KDspChainTest, DryPathIsExactlyThirtyTwoSamplesLate)
{
    // Parameter 5 is Mix. The exact comparison below works only once the smoothed Mix has really
    // reached 0; a tiny remainder would let some of the wet signal into the output.
    DspRig<double> rig;
    rig.dsp.setParameter (5, 0.0f);
    rig.settle();

    const auto out = rig.run (impulse (100));

    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ (out[i], i == 32 ? 1.0 : 0.0) << i;
}

TEST (Veldt3KDspChainTest, WetPathPeaksThirtyTwoSamplesLateAtEveryFactor)
{
    // Interpolation and decimation together are as late as the dry path, so an
    // impulse through the whole wet path still comes out strongest there.
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const float micLine : { 0.0f, 1.0f })
        {
            // The quiet and the louder impulse check that the timing holds both for small signals
            // and when the valves are driven harder.
            for (const auto amplitude : { 0.001, 0.1 })
            {
                // The silent twin gets the same settings and the same history, so subtracting its
                // output leaves the response to the impulse alone.
                DspRig<double> rig (rate, 1), silent (rate, 1);

                for (auto* r : { &rig, &silent })
                {
                    r->dsp.setParameter (2, micLine);
                    r->settle();
                }

                auto in = impulse (400);
                in[0] = amplitude;
                const auto out = rig.run (in);
                const auto rest = silent.run (std::vector<double> (in.size(), 0.0)); // the residues of the settled state

                size_t peakIndex = 0;
                double peak = 0.0;

                for (size_t i = 0; i < out.size(); ++i)
                {
                    // The strict comparison keeps the first of equal peaks, and an output with no
                    // response leaves peakIndex at 0, which fails the check for 32.
                    if (std::abs (out[i] - rest[i]) > peak)
                    {
                        peak = std::abs (out[i] - rest[i]);
                        peakIndex = i;
                    }
                }

                EXPECT_EQ (peakIndex, 32u) << rate << " Hz, " << (micLine == 0.0f ? "Mic" : "Line") << ", " << amplitude;
            }
        }
    }
}

TEST (Veldt3KDspChainTest, PowerOffGivesTheDelayedInput)
{
    DspRig<double> rig;
    rig.dsp.setParameter (0, 0.0f);
    rig.dsp.prepare (44100.0, 512, 2, 2); // snaps the power cross-fade to off

    // Noise has a different value at nearly every sample, so a repeated, lost or swapped sample
    // shows, which an impulse would reveal at one place only.
    const auto in = noise (3000, 0.8);
    const auto out = rig.run (in);

    // Equality is exact: with the power value at 0 the output is the dry sample plus 0 times a
    // finite difference.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], i < 32 ? 0.0 : in[i - 32]) << i;
}

TEST (Veldt3KDspChainTest, BypassContinuesTheSameDryHistory)
{
    DspRig<double> rig (44100.0, 1, 64);
    rig.dsp.setParameter (0, 0.0f);
    rig.dsp.prepare (44100.0, 64, 1, 1);

    // Three blocks of 64: processed, bypassed, processed. Both hand-overs are tested, since
    // out[64] needs in[32], entered by process, and out[128] needs in[96], entered by
    // processBypassed.
    const auto in = noise (192, 0.5, 3);
    std::vector<double> out (in);
    double* p = out.data();
    rig.dsp.process (64, &p, &p);
    p += 64;
    rig.dsp.processBypassed (64, &p, &p);
    p += 64;
    rig.dsp.process (64, &p, &p);

    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], i < 32 ? 0.0 : in[i - 32]) << i;
}

TEST (Veldt3KDspChainTest, PhaseOutInvertsTheWetPathOnly)
{
    // Two rigs compare the wet path in both phase positions, two more do so with Mix at 0.
    // Parameter 1 is Phase.
    DspRig<double> in, out, dryIn, dryOut;
    out.dsp.setParameter (1, 0.0f);
    dryIn.dsp.setParameter (5, 0.0f);
    dryOut.dsp.setParameter (5, 0.0f);
    dryOut.dsp.setParameter (1, 0.0f);

    for (auto* rig : { &in, &out, &dryIn, &dryOut })
        rig->settle();

    // At an amplitude of 0.001 the valves work almost linearly, so inverting the input should
    // nearly invert the output.
    const auto signal = sine (1000.0, 0.001, 44100.0, 8820);
    const auto a = in.run (signal), b = out.run (signal);
    // The dry path must not notice Phase at all, so these two runs have to match exactly.
    EXPECT_EQ (dryIn.run (signal), dryOut.run (signal));

    double sum = 0.0, difference = 0.0;

    // The first 0.1 s is left out so that the response to the sine's onset does not count.
    for (size_t i = 4410; i < a.size(); ++i)
    {
        sum += (a[i] + b[i]) * (a[i] + b[i]);
        difference += (a[i] - b[i]) * (a[i] - b[i]);
    }

    // For b = -a the sum is 0 and the difference 4a² per sample; if Phase did nothing, the sum
    // would be 4a² and the difference 0. The limit of 1e-3 is an energy ratio, 30 dB.
    EXPECT_LT (sum, 1e-3 * difference); // opposite signs, equal up to the valves' even harmonics
}

TEST (Veldt3KDspChainTest, SilenceStaysSilentFromTheFirstSample)
{
    struct Case
    {
        double rate;
        float micLine, tube, bias;
    };

    // All twelve combinations of Mic/Line, Tube and Bias run at 44100 Hz, and three chosen ones at
    // the other rates.
    std::vector<Case> cases;

    for (const float micLine : { 0.0f, 1.0f })
        for (const float tube : { 0.0f, 1.0f, 2.0f })
            for (const float bias : { 0.0f, 1.0f })
                cases.push_back ({ 44100.0, micLine, tube, bias });

    cases.push_back ({ 48000.0, 1.0f, 0.0f, 1.0f });
    cases.push_back ({ 96000.0, 0.0f, 2.0f, 0.0f });
    cases.push_back ({ 192000.0, 1.0f, 1.0f, 1.0f });

    for (const auto& c : cases)
    {
        DspRig<double> rig (c.rate);
        // There is no settle before this on purpose: the start-up itself is under test, including
        // its first sample.
        EXPECT_LT (maxAbs (rig.runSilence (0.7)), 0.001) << "defaults at " << c.rate;

        rig.dsp.setParameter (2, c.micLine);
        rig.dsp.setParameter (3, c.tube);
        rig.dsp.setParameter (4, c.bias);
        // The parameter changes made just before take effect during this second, so the limit also
        // covers the change of valve.
        EXPECT_LT (maxAbs (rig.runSilence (1.0)), 0.001) << c.rate << " " << c.micLine << " " << c.tube << " " << c.bias;

        rig.dsp.prepare (c.rate, 512, 2, 2); // unchanged: reloads the settled state of the valve in use
        EXPECT_LT (maxAbs (rig.runSilence (0.5)), 0.001) << c.rate << " " << c.micLine << " " << c.tube << " " << c.bias;
    }
}

TEST (Veldt3KDspChainTest, SingleAndDoublePrecisionAgreeUpToTheNarrowing)
{
    DspRig<double> wide;
    DspRig<float> narrow;
    wide.dsp.setParameter (2, 0.0f); // Mic: every stage in the path
    narrow.dsp.setParameter (2, 0.0f);

    // The noise values are exact in float, so narrowing the input loses nothing and both rigs
    // receive the same signal.
    const auto in = noise (44100, 0.5);
    const auto a = wide.run (in);
    const auto b = narrow.run (std::vector<float> (in.begin(), in.end()));

    // Exact equality after one cast means that the float overload has to calculate in double and
    // round just once, at its output.
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ ((float) a[i], b[i]) << i;
}

TEST (Veldt3KDspChainTest, NonFiniteInputReadsAsSilenceAndTheChainRecovers)
{
    DspRig<double> rig, reference;
    rig.settle();
    reference.settle();

    auto in = sine (220.0, 0.3, 44100.0, 22050);
    auto zeroed = in;

    // The hundred bad samples cycle through the three kinds: 1000 is +infinity, 1001 is -infinity
    // and 1002 is not a number. The reference rig gets zeros in the same places.
    for (size_t i = 1000; i < 1100; ++i)
    {
        in[i] = (i % 3 == 0) ? std::numeric_limits<double>::quiet_NaN() : (i % 3 == 1 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity());
        zeroed[i] = 0.0;
    }

    const auto out = rig.run (in);
    const auto expected = reference.run (zeroed);

    // A value that is not a number never equals anything, so this loop also catches one that leaks
    // into the output.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], expected[i]) << i;

    EXPECT_GT (maxAbs (out, 20000), 0.05); // the wet path is alive again
    EXPECT_TRUE (std::isfinite (rig.dsp.getMeterValue (0)));
}

TEST (Veldt3KDspChainTest, OneHugeSampleLeavesTheOutputBackToNormalWithinASecond)
{
    struct Case
    {
        float micLine, mix;
        double sample;
    };

    // At the largest double, even doubling the sample overflows, so these cases depend on the wet
    // path limiting it before any gain.
    const auto largest = std::numeric_limits<double>::max();
    std::vector<Case> cases;

    for (const float micLine : { 0.0f, 1.0f })
        for (const auto sample : { 1.0e6, 1.0e12, 1.0e30, 1.0e308, -largest })
            cases.push_back ({ micLine, 1.0f, sample });

    cases.push_back ({ 1.0f, 0.5f, largest }); // half of it goes out on the dry path
    cases.push_back ({ 0.0f, 0.0f, -largest }); // all of it does, untouched

    const auto rate = 44100.0;
    const auto at = (size_t) (0.5 * rate);
    const auto in = sine (1000.0, 0.1, rate, (size_t) (2.5 * rate));
    auto spiked = in;

    for (const auto& c : cases)
    {
        // Both rigs are built anew for each case, so no after-effect of one spike reaches the
        // next. They differ only in the one sample.
        DspRig<double> rig (rate, 1), clean (rate, 1);

        for (auto* r : { &rig, &clean })
        {
            r->dsp.setParameter (2, c.micLine);
            r->dsp.setParameter (5, c.mix);
            r->settle();
        }

        // The same index is overwritten each time, so spiked holds a single spike although it is
        // shared by the cases.
        spiked[at] = c.sample;
        const auto out = rig.run (spiked);
        const auto expected = clean.run (in);
        std::ostringstream label;
        label << (c.micLine == 0.0f ? "Mic" : "Line") << ", Mix " << c.mix << ", sample " << c.sample;

        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_TRUE (std::isfinite (out[i])) << label.str() << ", sample " << i;

        if (c.mix == 0.0f)
        {
            // With Mix at 0 the spike must come out of the dry path bit for bit, 32 samples later
            // and without the wet path's limit.
            EXPECT_EQ (out[at + 32], c.sample) << label.str();
        }

        // From a second after the sample on, every 10 ms within 1 dB of the undisturbed output.
        const auto window = (size_t) (0.01 * rate);

        // A window is 441 samples, ten full periods of the 1 kHz sine, so its energy does not
        // depend on where it starts. From sample 66150 to the end at 110250 this makes 100
        // windows.
        for (size_t start = at + (size_t) rate; start + window <= out.size(); start += window)
        {
            double energy = 0.0, expectedEnergy = 0.0;

            for (size_t i = start; i < start + window; ++i)
            {
                energy += out[i] * out[i];
                expectedEnergy += expected[i] * expected[i];
            }

            // Within 1 dB means an energy ratio between about 0.79 and 1.26. The running sine
            // keeps the expected energy above 0.
            ASSERT_NEAR (10.0 * std::log10 (energy / expectedEnergy), 0.0, 1.0) << label.str() << ", " << (double) (start - at) / rate << " s after it";
        }

        EXPECT_TRUE (std::isfinite (rig.dsp.meterValue.load())) << label.str();
        EXPECT_NEAR (rig.dsp.getMeterValue (0), clean.dsp.getMeterValue (0), 0.01) << label.str();
    }
}

TEST (Veldt3KDspChainTest, FloatingPointModeIsRestoredAfterProcessing)
{
#if defined(__SSE__) || defined(_M_X64)
    DspRig<float> rig;
    // The register holds the rounding and denormal modes and also the sticky exception flags, so
    // equality asks for the whole register back, not just the modes. It is read after the rig is
    // built, so that only the run lies between the two readings.
    const auto before = _mm_getcsr();
    rig.runSilence (0.01);
    EXPECT_EQ (_mm_getcsr(), before);
#else
    GTEST_SKIP() << "no SSE control register";
#endif
}

TEST (Veldt3KDspChainTest, SineThroughTheDefaultChainSoundsLikeAValveStage)
{
    for (const auto rate : { 44100.0, 96000.0 })
    {
        DspRig<double> rig (rate);
        rig.settle();

        const auto f = 1000.0, amplitude = 0.25;
        const auto in = sine (f, amplitude, rate, (size_t) rate);
        const auto out = rig.run (in);
        // The second half of the run holds 500 full periods at both rates, as amplitudeAt needs.
        const auto from = (size_t) (0.5 * rate);

        const auto fundamental = amplitudeAt (out, from, f, rate);
        double harmonics = 0.0;

        // Adds the squares of harmonics 2 to 9. The highest lies at 9 kHz, below half of either
        // sample rate, so none of them folds back.
        for (int h = 2; h <= 9; ++h)
            harmonics += std::pow (amplitudeAt (out, from, h * f, rate), 2.0);

        // An output amplitude of 0.5 would be a gain of 6.02 dB. The limits of -12 and 12 dB let
        // the fundamental lie between about 0.063 and 0.995.
        const auto gainDb = 20.0 * std::log10 (fundamental / amplitude);
        const auto thd = std::sqrt (harmonics) / fundamental;
        std::cout << "[ sine     ] " << rate << " Hz, 1 kHz at " << amplitude << ": gain " << gainDb << " dB, THD " << 100.0 * thd << " %\n";

        EXPECT_GT (gainDb, -12.0);
        EXPECT_LT (gainDb, 12.0);
        EXPECT_GT (thd, 1e-5); // a valve stage, not a wire
        EXPECT_LT (thd, 0.1);
        EXPECT_LT (maxAbs (out, from), 4.0 * amplitude);
    }
}

namespace
{
/** Output, meter and end states of a stereo-or-more run with parameter changes
    at fixed samples, processed in blocks of the given size. */
struct Rendering
{
    std::vector<std::vector<double>> outputs;
    // One value per processed block, so its length depends on the block size. Meters can therefore
    // be compared only between runs with equal blocks.
    std::vector<double> meter;
    std::vector<double> states;
};

Rendering renderWithChanges (double rate, int32_t channels, int32_t blockSize, bool avx2)
{
    Veldt3KDsp dsp;
    // Prepared for 512 whatever blockSize says, so the run with blocks of 2000 also covers calls
    // longer than the prepared size.
    dsp.prepare (rate, 512, channels, channels);
    dsp.useAvx2 = avx2;

    const auto length = (size_t) (0.75 * rate);
    Rendering r;

    // The outputs start as the input noise and are processed in place. Each channel has its own
    // seed and level, so mixed-up channels cannot go unnoticed.
    for (int32_t c = 0; c < channels; ++c)
        r.outputs.push_back (noise (length, 0.4 + 0.1 * c, 11 + (unsigned) c));

    // (sample, parameter, value): Mic, then a Tube change whose switch point
    // and window end fall inside blocks, then a bias change within that window.
    const std::vector<std::tuple<size_t, int32_t, float>> changes {
        { 700, 2, 0.0f }, { 2101, 3, 2.0f }, { 2101, 8, 0.8f }, { (size_t) (0.2 * rate) + 3, 4, 0.0f }, { (size_t) (0.45 * rate), 6, 0.9f }
    };
    // The list must be in ascending order of sample: a change that lies before the current start
    // would never match, and the ones after it would wait for ever.
    size_t next = 0;

    for (size_t start = 0; start < length;)
    {
        // Testing for equality is enough, because the block end is cut at the next change. With
        // blocks of 512 the first are 0 to 512 and 512 to 700, and the change at 700 applies
        // before the third. The loop takes both changes at 2101.
        while (next < changes.size() && std::get<0> (changes[next]) == start)
        {
            dsp.setParameter (std::get<1> (changes[next]), std::get<2> (changes[next]));
            ++next;
        }

        auto end = std::min (length, start + (size_t) blockSize);

        if (next < changes.size())
            end = std::min (end, std::get<0> (changes[next]));

        std::vector<double*> pointers;

        for (auto& o : r.outputs)
            pointers.push_back (o.data() + start);

        dsp.process ((int32_t) (end - start), pointers.data(), pointers.data());
        r.meter.push_back (dsp.getMeterValue (0));
        start = end;
    }

    // A sample of states from along the chain, so that differences not yet audible in the output
    // still count.
    for (int32_t c = 0; c < channels; ++c)
        r.states.insert (r.states.end(), { dsp.stage1Shift[c], dsp.outputSag[c], dsp.inputTransformerFlux[c], dsp.outputTransformerFlux[c], dsp.trebleState[c][0], dsp.voicing26kState[c][1] });

    // The caller finds appliedTube as the third value from the end, so anything added has to leave
    // the last three in place.
    r.states.insert (r.states.end(), { dsp.meterState[0], dsp.meterState[2], (double) dsp.appliedTube, (double) dsp.appliedBias, dsp.smoothed[T::mute] });
    return r;
}
} // namespace

TEST (Veldt3KDspChainTest, BlockSizeAndInstructionSetLeaveTheResultUnchanged)
{
    struct Case
    {
        double rate;
        int32_t channels;
    };

    // A freshly constructed DSP has useAvx2 set according to the machine, which tells whether the
    // second build can run here.
    const Veldt3KDsp probe;
    const bool avx2 = probe.useAvx2;

    if (! avx2)
        std::cout << "[ note     ] no AVX2 here: only the baseline build is compared\n";

    // Within a build the result is the same bit for bit whatever the blocks;
    // the AVX2 build fuses multiply-adds, so across builds it agrees to rounding.
    const auto close = [] (double a, double b)
    { return std::abs (a - b) <= std::max (1e-12, 1e-9 * std::abs (b)); };

    // One and three channels are odd counts, which leave a channel without a partner where
    // channels are handled in pairs.
    for (const auto& c : { Case { 44100.0, 2 }, Case { 48000.0, 3 }, Case { 96000.0, 1 }, Case { 192000.0, 2 } })
    {
        // Indexed by the flag: 0 is the baseline, 1 the AVX2 build. Entry 1 stays empty without
        // AVX2, so it is used only after the check below.
        Rendering reference[2];

        for (const bool wide : { false, true })
        {
            if (wide && ! avx2)
                continue;

            const auto& own = reference[wide] = renderWithChanges (c.rate, c.channels, 512, wide);
            // Guards against an empty test: Tube 2 must have become an appliedTube of 4, otherwise
            // the runs would agree without ever having crossed a valve change.
            EXPECT_EQ (own.states[own.states.size() - 3], 4.0) << "the switch point ran";

            // Blocks of 1 put every event on a block border, 7 and 64 move the borders about, and
            // 2000 lets events fall deep inside a block.
            for (const auto blockSize : { 1, 7, 64, 2000 })
            {
                const auto r = renderWithChanges (c.rate, c.channels, blockSize, wide);

                for (int32_t ch = 0; ch < c.channels; ++ch)
                    for (size_t i = 0; i < r.outputs[(size_t) ch].size(); ++i)
                        ASSERT_EQ (r.outputs[(size_t) ch][i], own.outputs[(size_t) ch][i]) << c.rate << " Hz, channel " << ch << ", sample " << i << ", blocks of " << blockSize << (wide ? ", AVX2" : "");

                EXPECT_EQ (r.states, own.states) << c.rate << " " << blockSize << " " << wide;
            }
        }

        if (! avx2)
            continue;

        const auto& base = reference[0];
        const auto& wide = reference[1];

        for (int32_t ch = 0; ch < c.channels; ++ch)
            for (size_t i = 0; i < base.outputs[(size_t) ch].size(); ++i)
                ASSERT_PRED2 (close, wide.outputs[(size_t) ch][i], base.outputs[(size_t) ch][i]) << c.rate << " Hz, channel " << ch << ", sample " << i;

        for (size_t i = 0; i < base.states.size(); ++i)
            EXPECT_PRED2 (close, wide.states[i], base.states[i]) << c.rate << " Hz, state " << i;

        // Comparable because both references used blocks of 512, which gives them the same number
        // of meter values at the same samples.
        for (size_t i = 0; i < base.meter.size(); ++i)
            EXPECT_NEAR (wide.meter[i], base.meter[i], 1e-9) << c.rate << " Hz, block " << i;
    }
}

// The loop skips groups of smoothed values that a step leaves unchanged and
// reads the controls once while nothing moves; a target written later must
// still be followed, from the very next sample.
TEST (Veldt3KDspChainTest, SettledControlsWakeForEveryTargetWrite)
{
    for (const auto blockSize : { 1, 512 })
    {
        DspRig<double> rig (44100.0, 2, blockSize);
        auto& dsp = rig.dsp;
        rig.settle();
        dsp.setParameter (2, 0.0f); // Mic: the line value decays toward 0
        // That is 50 time constants of 0.05 s. Pure decay would still leave about 2e-22, so the
        // exact 0 below holds only if the loop finally sets the value to its target.
        rig.runSilence (2.5);

        EXPECT_EQ (dsp.smoothed[T::line], 0.0) << "a value near a target of 0 takes it";
        EXPECT_EQ (dsp.smoothed[T::mute], 1.0);

        // A write between blocks: the value glides exactly as the plain recurrence does.
        dsp.setParameter (5, 0.25f);
        // Taken before the run, as the starting point for the hand-made recurrence. From a Mix of
        // 1, 600 steps toward 0.25 lead to about 0.821.
        auto expected = dsp.smoothed[T::mix];
        rig.runSilence (600.0 / 44100.0);

        for (int32_t i = 0; i < 600; ++i)
            expected += (0.25 - expected) * dsp.smoothingCoefficient;

        // Exact equality ties the loop to this form of the step: a rearranged or fused version
        // could round differently and fail.
        EXPECT_EQ (dsp.smoothed[T::mix], expected) << "blocks of " << blockSize;

        // The switch point writes targets inside the loop (mute, treble, trim):
        // they too must move the smoothed values that had settled.
        dsp.setParameter (3, 1.0f);
        // After 0.1 s, two time constants, a mute falling from 1 to 0 stands near 0.135. The limit
        // of 0.2 thus requires the fall to begin almost at once.
        rig.runSilence (0.1);
        EXPECT_LT (dsp.smoothed[T::mute], 0.2) << "blocks of " << blockSize;
        rig.runSilence (0.9);
        EXPECT_GT (dsp.smoothed[T::mute], 0.99) << "blocks of " << blockSize;

        // All five treble coefficients are checked, since a group wrongly left asleep would keep
        // its old values.
        for (int32_t k = 0; k < 5; ++k)
            EXPECT_NEAR (dsp.smoothed[T::trebleFilter + k], dsp.targets[T::trebleFilter + k], 1e-6) << "blocks of " << blockSize;
    }
}

// A window's end writes its target in the middle of a block; with the window
// value settled at 1 the loop must still let it fall from the next sample on,
// whatever the blocks.
TEST (Veldt3KDspChainTest, WindowEndTakesEffectAtItsSampleWhenTheWindowValueHasSettled)
{
    std::vector<double> fallen;

    for (const auto blockSize : { 1, 512 })
    {
        DspRig<double> rig (44100.0, 1, blockSize);
        auto& dsp = rig.dsp;
        rig.settle();
        // Target and smoothed value are set together, so the loop sees nothing left to move and
        // treats the value as settled.
        dsp.targets[T::switchWindow] = dsp.smoothed[T::switchWindow] = 1.0;
        // Ends the window 100 samples into the run. With nothing pending, the end of the window is
        // the only event, and no valve change disturbs the result.
        dsp.switchCounters[0] = 100;
        dsp.switchPending[0] = false;

        // About 200 samples remain after the end, enough to fall to roughly 0.91. A loop that
        // noticed the new target only at the next block would still show 1 in the run with blocks
        // of 512.
        rig.runSilence (300.0 / 44100.0);
        fallen.push_back (dsp.smoothed[T::switchWindow]);
        EXPECT_LT (fallen.back(), 0.99) << "blocks of " << blockSize;
    }

    // Starting the fall even one sample early or late changes the value by about 0.05 %, so exact
    // equality pins the sample at which it begins.
    EXPECT_EQ (fallen[0], fallen[1]);
}
