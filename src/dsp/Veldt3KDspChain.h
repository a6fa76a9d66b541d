#pragma once

// The sample loop of Veldt3KDsp, included by Veldt3KDspProcess.cpp (baseline
// instruction set) and Veldt3KDspProcessAvx2.cpp (AVX2) and by nothing else.
//
// A block runs in chunks of up to chunkLength base-rate samples. For each
// chunk the control timeline (smoothing, switch windows) runs first, then each
// circuit section runs across the whole chunk, then the output pass mixes and
// meters. A chunk ends at any sample whose switch-window step changes more than
// a counter, so everything a switch point changes takes effect at a chunk
// boundary, exactly where the sample-by-sample order puts it.

#include "CircuitElements.h"
#include "CircuitTables.h"
#include "ScopedFlushDenormals.h"
#include "ValveCurve.h"
#include "Veldt3KDsp.h"

#include <algorithm>
#include <cmath>

namespace QVL
{

/** The AVX2 build of the sample loop (Veldt3KDspProcessAvx2.cpp). */
namespace Avx2Build
{
bool isSupported() noexcept;
void process (Veldt3KDsp& dsp, int32_t numSamples, const float* const* inputs, float* const* outputs) noexcept;
void process (Veldt3KDsp& dsp, int32_t numSamples, const double* const* inputs, double* const* outputs) noexcept;
} // namespace Avx2Build

inline namespace VELDT_ISA
{
namespace Chain
{
using V = ChannelPair;
using T = Veldt3KDsp::TargetIndex;
constexpr int32_t maxOversampling = Veldt3KDsp::maxOversampling;
constexpr int32_t maxChannels = Veldt3KDsp::maxChannels;

/** Base-rate samples per chunk: long enough that each section's loop runs hot,
    short enough that the chunk's controls stay in the first-level cache. */
constexpr int32_t chunkLength = 32;

// Fixed gains of the chain (linear).
constexpr double inputGain = 8.70142984443495; // +18.79 dB ahead of the oversampled stages
constexpr double lineSourceGain = -1.9952623149688795; // +6 dB, inverted
constexpr double micSourceGain = 0.06823386941416697 * 1.9952623149688795; // -23.32 dB, then +6 dB
constexpr double stage2Gain = 0.3981071705534972; // -8 dB
constexpr double outputStageGain = 0.3;
constexpr double lineVoicingGain = 1.5848931924611136; // +4 dB
constexpr double micVoicingGain = 0.3981071705534972; // -8 dB
constexpr double meterGain = 5.3088444423098835; // +14.5 dB

/** The largest host sample magnitude the wet path takes (+60 dBFS): far beyond
    any real signal, but one absurd sample can no longer push the transformer
    and network states so far that the circuit needs seconds to come back (or
    overflow them). The dry path keeps the sample as it is. */
constexpr double wetInputLimit = 1000.0;

/** Non-finite host samples read as silence, so one bad sample cannot poison
    the filter and transformer states. */
VELDT_INLINE double finiteOrZero (double x) noexcept
{
    return std::isfinite (x) ? x : 0.0;
}

/** The smoothed values in groups of four (bit g of a group set: values 4g to
    4g + 3). A group that a step leaves exactly as it was is settled: while its
    targets stay, every later step leaves it so too, and the step can be
    skipped without changing anything. */
constexpr int32_t smoothingGroupSize = 4;
constexpr uint32_t allSmoothingGroups = (1u << ((Veldt3KDsp::numTargets + smoothingGroupSize - 1) / smoothingGroupSize)) - 1u;
static_assert (Veldt3KDsp::numTargets <= 32 * smoothingGroupSize);

/** A value this close to a target of 0 takes it. Toward any other target the
    decay stops by itself, some hundred rounding steps short, within two
    seconds; toward 0 it would go on shrinking for tens of seconds. */
constexpr double smoothingSnapDistance = 1.0e-15;

/** One base-rate step toward their targets of the smoothed values in the
    given groups; returns the groups that it changed. */
VELDT_INLINE uint32_t smoothStep (Veldt3KDsp& dsp, uint32_t groups) noexcept
{
    const auto count = (int32_t) std::clamp<int64_t> (dsp.numSmoothed, 0, Veldt3KDsp::numTargets);
    const auto coefficient = dsp.smoothingCoefficient;
    auto* smoothed = dsp.smoothed;
    const auto* targets = dsp.targets;
    uint32_t changed = 0;

    for (int32_t g = 0; (groups >> g) != 0; ++g)
    {
        if (((groups >> g) & 1u) == 0)
            continue;

        const auto end = std::min (count, (g + 1) * smoothingGroupSize);
#if defined(__AVX__)
        // A whole group at once, the same arithmetic as below.
        if (end - g * smoothingGroupSize == 4)
        {
            auto* values = smoothed + g * smoothingGroupSize;
            const auto s = _mm256_loadu_pd (values);
            const auto t = _mm256_loadu_pd (targets + g * smoothingGroupSize);
            const auto next = _mm256_add_pd (s, _mm256_mul_pd (_mm256_sub_pd (t, s), _mm256_set1_pd (coefficient)));
            const auto magnitude = _mm256_andnot_pd (_mm256_set1_pd (-0.0), next);
            const auto snap = _mm256_and_pd (_mm256_cmp_pd (t, _mm256_setzero_pd(), _CMP_EQ_OQ), _mm256_cmp_pd (magnitude, _mm256_set1_pd (smoothingSnapDistance), _CMP_LE_OQ));
            const auto result = _mm256_blendv_pd (next, t, snap);
            _mm256_storeu_pd (values, result);
            changed |= _mm256_movemask_pd (_mm256_cmp_pd (result, s, _CMP_NEQ_UQ)) != 0 ? 1u << g : 0u;
            continue;
        }
#endif
        bool moved = false;

        for (int32_t k = g * smoothingGroupSize; k < end; ++k)
        {
            const auto s = smoothed[k];
            const auto t = targets[k];
            auto next = s + (t - s) * coefficient;
            next = t == 0.0 && std::abs (next) <= smoothingSnapDistance ? t : next;
            moved = moved || next != s;
            smoothed[k] = next;
        }

        changed |= moved ? 1u << g : 0u;
    }

    return changed;
}

/** The smoothed controls of one base-rate sample, read once and shared by
    every sub-sample and channel. */
struct SampleControls
{
    V phase, line, drive, post;
#if VELDT_HAS_CHANNEL_QUAD
    StateVariableCoefficients<ChannelQuad> network; // for both input networks at once
#else
    StateVariableCoefficients<V> network;
#endif
    Biquad<V> bass, mid, treble, voicing700, voicing150, voicing26k;
    double mix, mute, power;
};

VELDT_INLINE Biquad<V> readFilter (const Veldt3KDsp& dsp, int32_t first) noexcept
{
    const auto* s = dsp.smoothed + first;
    return { V (s[0]), V (s[1]), V (s[2]), V (s[3]), V (s[4]) };
}

VELDT_INLINE void readControls (const Veldt3KDsp& dsp, SampleControls& c) noexcept
{
    const auto* s = dsp.smoothed;
    c.phase = V (s[T::phase]);
    c.line = V (s[T::line]);
    c.drive = V (s[T::outputDrive]);
    c.post = V (s[T::outputPostGain]);
    c.network = { s[T::inputG], s[T::inputR], s[T::inputHighPass], s[T::inputBandPass], s[T::inputLowPass] };
    c.bass = readFilter (dsp, T::bassFilter);
    c.mid = readFilter (dsp, T::midFilter);
    c.treble = readFilter (dsp, T::trebleFilter);
    c.voicing700 = readFilter (dsp, T::voicing700);
    c.voicing150 = readFilter (dsp, T::voicing150);
    c.voicing26k = readFilter (dsp, T::voicing26k);
    c.mix = s[T::mix];
    c.mute = s[T::mute];
    c.power = s[T::power];
}

/** A valve stage inside a loop whose state follows the stage's curve value c,
    state' = keep x state + target + fromCurve x c, with the loop's factors and
    the trim folded in; the stage sees its input minus the state. Both the
    curve position and the update are multiply-adds on the state, which keeps
    the loop short. */
struct ValveLoop
{
    ValveLoop (const ValveCurveSegments& c, double trim, double coefficient, double factor, double rest) noexcept
        : curve (c),
          points (2047.0 * c.scale[0]),
          minusPoints (-2047.0 * c.scale[0]),
          keep (1.0 - coefficient),
          target (coefficient * factor * rest),
          fromCurve (-coefficient * factor * trim)
    {
    }

    /** The curve value at input x minus state. */
    VELDT_INLINE V read (V state, V x) const noexcept
    {
        return lookupCurveAtPosition (curve, mulAdd (state, minusPoints, mulAdd (x, points, V (1023.5))));
    }

    const ValveCurveSegments& curve;
    V points, minusPoints; // volts to curve points
    V keep, target, fromCurve;
};

/** What the switch point selects: the valve curves, operating points and
    trim. They change only at a switch point, so they hold for a whole chunk. */
struct Selection
{
    explicit Selection (const Veldt3KDsp& dsp) noexcept
        : stage2Curve (valveCurveSegments[(std::size_t) (6 + dsp.appliedTube + dsp.appliedBias)]),
          trim (dsp.targets[T::tubeTrim]), // switched with the curves, never glided
          outputTrim (dsp.targets[T::tubeTrim] * outputStageGain),
          stage2Points (2047.0 * stage2Curve.scale[0]),
          stage2Gain (dsp.targets[T::tubeTrim] * Chain::stage2Gain),
          stage2Offset (-lookupCurve (stage2Curve, V (0.0)).lane0() * dsp.targets[T::tubeTrim] * Chain::stage2Gain),
          stage1 (valveCurveSegments[(std::size_t) (dsp.appliedTube + dsp.appliedBias)], dsp.targets[T::tubeTrim], dsp.stage1ShiftCoefficient, dsp.stage1ShiftFactor, stage1OperatingPoint[dsp.appliedBias]),
          stage3 (valveCurveSegments[(std::size_t) (12 + dsp.appliedTube + dsp.appliedBias)], dsp.targets[T::tubeTrim], 1.0, dsp.stage3FeedbackFactor, stage3OperatingPoint[dsp.appliedBias]),
          output (outputStageSegments, dsp.targets[T::tubeTrim], dsp.sagCoefficient, dsp.sagFactor, outputStageSupply)
    {
    }

    const ValveCurveSegments& stage2Curve;
    V trim, outputTrim;
    V stage2Points, stage2Gain, stage2Offset; // volts to curve points; the gain and centre with the trim folded in
    ValveLoop stage1; // the slow resting shift
    ValveLoop stage3; // the feedback, which keeps nothing of itself
    ValveLoop output; // the supply sag
};

/** Constants of the chain that only prepare changes. */
struct ChainConstants
{
    explicit ChainConstants (const Veldt3KDsp& dsp) noexcept
        : inputTransformer { makeBiquad<V> (dsp.transformerHighPass), V (dsp.inverseSampleRate * dsp.inputTransformerFluxGain), V (dsp.transformerFluxLeak) },
          outputTransformer { makeBiquad<V> (dsp.transformerHighPass), V (dsp.inverseSampleRate * dsp.outputTransformerFluxGain), V (dsp.transformerFluxLeak) },
          inputTransformerGain (dsp.inputTransformerGain),
          postStage2HighPass (makeBiquad<V> (dsp.postStage2HighPass)),
          preStage3HighPass (makeBiquad<V> (dsp.preStage3HighPass)),
          postStage3HighPass (makeBiquad<V> (dsp.postStage3HighPass)),
          postOutputHighPass (makeBiquad<V> (dsp.postOutputHighPass))
    {
    }

    // The fixed gains of the oversampled stages, ready for V.
    V lineSource { lineSourceGain }, micSource { micSourceGain };

    Transformer<V> inputTransformer, outputTransformer;
    V inputTransformerGain;
    Biquad<V> postStage2HighPass, preStage3HighPass, postStage3HighPass, postOutputHighPass;
};

/** The circuit state of two channels, held in registers while a block runs. */
struct PairState
{
    V inputTransformerFlux, inputTransformerState;
    V stage1Shift;
#if VELDT_HAS_CHANNEL_QUAD
    ChannelQuad network[2]; // the line network's state in the low half, the microphone network's in the high half
#else
    V lineNetwork[2], micNetwork[2];
#endif
    V postStage2HighPass[2], bass[2], mid[2], treble[2];
    V preStage3HighPass[2], postStage3HighPass[2], postOutputHighPass[2];
    V stage3Feedback, outputSag;
    V voicing700[2], voicing150[2], voicing26k[2];
    V outputTransformerState, outputTransformerFlux;
};

/** Moves the circuit states of channels a and b between the DSP and a
    PairState. With a == b (a lone last channel) the second lane is a copy.
    Storing writes only the lanes asked for. */
template <bool toPair>
void transferState (Veldt3KDsp& dsp, PairState& s, int32_t a, int32_t b, bool storeA = true, bool storeB = true) noexcept
{
    storeB = storeB && b != a;

    const auto one = [&] (V& lanes, double* perChannel)
    {
        if constexpr (toPair)
            lanes = V (perChannel[a], perChannel[b]);
        else
        {
            if (storeA)
                perChannel[a] = lanes.lane0();
            if (storeB)
                perChannel[b] = lanes.lane1();
        }
    };

    const auto two = [&] (V (&lanes)[2], double (*perChannel)[2])
    {
        if constexpr (toPair)
        {
            lanes[0] = V (perChannel[a][0], perChannel[b][0]);
            lanes[1] = V (perChannel[a][1], perChannel[b][1]);
        }
        else
        {
            if (storeA)
            {
                perChannel[a][0] = lanes[0].lane0();
                perChannel[a][1] = lanes[1].lane0();
            }
            if (storeB)
            {
                perChannel[b][0] = lanes[0].lane1();
                perChannel[b][1] = lanes[1].lane1();
            }
        }
    };

    one (s.inputTransformerFlux, dsp.inputTransformerFlux);
    one (s.inputTransformerState, dsp.inputTransformerState);
    one (s.stage1Shift, dsp.stage1Shift);
#if VELDT_HAS_CHANNEL_QUAD
    V lineNetwork[2], micNetwork[2];

    for (int32_t k = 0; k < 2 && ! toPair; ++k)
    {
        lineNetwork[k] = s.network[k].low();
        micNetwork[k] = s.network[k].high();
    }

    two (lineNetwork, dsp.lineNetworkState);
    two (micNetwork, dsp.micNetworkState);

    for (int32_t k = 0; k < 2 && toPair; ++k)
        s.network[k] = ChannelQuad (lineNetwork[k], micNetwork[k]);
#else
    two (s.lineNetwork, dsp.lineNetworkState);
    two (s.micNetwork, dsp.micNetworkState);
#endif
    two (s.postStage2HighPass, dsp.postStage2HighPassState);
    two (s.bass, dsp.bassState);
    two (s.mid, dsp.midState);
    two (s.treble, dsp.trebleState);
    two (s.preStage3HighPass, dsp.preStage3HighPassState);
    two (s.postStage3HighPass, dsp.postStage3HighPassState);
    two (s.postOutputHighPass, dsp.postOutputHighPassState);
    one (s.stage3Feedback, dsp.stage3Feedback);
    one (s.outputSag, dsp.outputSag);
    two (s.voicing700, dsp.voicing700State);
    two (s.voicing150, dsp.voicing150State);
    two (s.voicing26k, dsp.voicing26kState);
    one (s.outputTransformerState, dsp.outputTransformerState);
    one (s.outputTransformerFlux, dsp.outputTransformerFlux);
}

/** The working storage of one chunk. */
struct Chunk
{
    int32_t length = 0;
    double input[chunkLength][maxChannels] {}; // finite host samples
    SampleControls controls[chunkLength];
    int32_t lastControls = 0; // the controls of later samples are the same as this one's

    /** The controls of sample i. */
    const SampleControls& controlsAt (int32_t i) const noexcept { return controls[std::min (i, lastControls)]; }
    V subSamples[chunkLength * maxOversampling]; // of the pair being run
    double wet[chunkLength][maxChannels] {};
};

// Circuit sections -----------------------------------------------------------------

/** Base rate, in: polarity, input transformer (Mic) and the fixed input gain. */
VELDT_INLINE V runInputStage (const ChainConstants& k, const SampleControls& c, PairState& s, V x) noexcept
{
    x = clampLanes (x, -wetInputLimit, wetInputLimit);
    const auto polarised = V (2.0) * x * c.phase - x;
    const auto transformed = runTransformer (k.inputTransformer, s.inputTransformerFlux, s.inputTransformerState, polarised) * k.inputTransformerGain;
    return ((polarised - transformed) * c.line + transformed) * V (inputGain);
}

// The oversampled stages, in six groups; each keeps its own feedback paths.

/** Valve stage 1 with its slow resting shift. */
VELDT_INLINE V runStage1 (const Selection& v, PairState& s, V u) noexcept
{
    const auto curve = v.stage1.read (s.stage1Shift, u);
    s.stage1Shift = mulAdd (curve, v.stage1.fromCurve, mulAdd (s.stage1Shift, v.stage1.keep, v.stage1.target));
    return v.trim * curve;
}

/** The input network fed by the line source (u) or by stage 1 (k1). */
VELDT_INLINE V runNetwork (const ChainConstants& k, const SampleControls& c, PairState& s, V u, V k1) noexcept
{
#if VELDT_HAS_CHANNEL_QUAD
    const auto out = runStateVariableFilter (c.network, s.network, ChannelQuad (k.lineSource * u, k1 * k.micSource));
    const auto lineOut = out.low(), micOut = out.high();
#else
    const auto lineOut = runStateVariableFilter (c.network, s.lineNetwork, k.lineSource * u);
    const auto micOut = runStateVariableFilter (c.network, s.micNetwork, k1 * k.micSource);
#endif
    return mulAdd (lineOut - micOut, c.line, micOut);
}

/** Valve stage 2 and its high-pass. */
VELDT_INLINE V runStage2 (const ChainConstants& k, const Selection& v, PairState& s, V network) noexcept
{
    const auto k2 = mulAdd (lookupCurveAtPosition (v.stage2Curve, mulAdd (network, v.stage2Points, V (1023.5))), v.stage2Gain, v.stage2Offset);
    return runFirstOrder (k.postStage2HighPass, s.postStage2HighPass, k2);
}

/** Bass, mid and treble, the output drive and the high-pass ahead of stage 3. */
VELDT_INLINE V runEqualiser (const ChainConstants& k, const SampleControls& c, PairState& s, V x) noexcept
{
    x = runBiquad (c.bass, s.bass, x);
    x = runBiquad (c.mid, s.mid, x);
    x = runBiquad (c.treble, s.treble, x);
    return runFirstOrder (k.preStage3HighPass, s.preStage3HighPass, x * c.drive);
}

/** Valve stage 3 with its feedback, and its high-pass. */
VELDT_INLINE V runStage3 (const ChainConstants& k, const Selection& v, PairState& s, V x) noexcept
{
    const auto curve = v.stage3.read (s.stage3Feedback, x);
    s.stage3Feedback = mulAdd (curve, v.stage3.fromCurve, v.stage3.target);
    return runFirstOrder (k.postStage3HighPass, s.postStage3HighPass, v.trim * curve);
}

/** The output stage with its supply sag, its high-pass and the post gain. */
VELDT_INLINE V runOutputValve (const ChainConstants& k, const Selection& v, const SampleControls& c, PairState& s, V x) noexcept
{
    const auto curve = v.output.read (s.outputSag, x);
    s.outputSag = mulAdd (curve, v.output.fromCurve, mulAdd (s.outputSag, v.output.keep, v.output.target));
    return runFirstOrder (k.postOutputHighPass, s.postOutputHighPass, v.outputTrim * curve) * c.post;
}

/** What each group of the pipeline below hands to the next, kept in
    registers from one step to the next. */
struct PipelineValues
{
    V input, stage1; // for the input network
    V network, stage2, equaliser, stage3;
};

/** Step n of the pipeline below: group g works on sub-sample n - g, which
    group g - 1 finished in the step before. The groups run last first, so
    each takes what the one before it left in the step before. Once the
    pipeline is full every group has work; while it fills and drains only
    those whose sub-sample exists run. With settled controls every sub-sample
    reads those of the chunk's first sample, at a fixed place. */
template <int32_t os, bool full, bool settled = false>
VELDT_INLINE void runPipelineStep (const ChainConstants& k, const Selection& v, Chunk& chunk, PairState& s, PipelineValues& p, int32_t n) noexcept
{
    const auto count = chunk.length * os;
    const auto inPipe = [count] (int32_t m)
    { return full || (m >= 0 && m < count); };
    const auto controls = [&chunk] (int32_t m) -> const SampleControls&
    {
        if constexpr (settled)
            return chunk.controls[0];
        else
            return chunk.controlsAt ((int32_t) ((uint32_t) m / (uint32_t) os));
    };
    auto* x = chunk.subSamples;

    const auto previous = p;

    if (inPipe (n))
    {
        p.input = x[n];
        p.stage1 = runStage1 (v, s, p.input);
    }
    if (inPipe (n - 1))
        p.network = runNetwork (k, controls (n - 1), s, previous.input, previous.stage1);
    if (inPipe (n - 2))
        p.stage2 = runStage2 (k, v, s, previous.network);
    if (inPipe (n - 3))
        p.equaliser = runEqualiser (k, controls (n - 3), s, previous.stage2);
    if (inPipe (n - 4))
        p.stage3 = runStage3 (k, v, s, previous.equaliser);
    if (inPipe (n - 5))
        x[n - 5] = runOutputValve (k, v, controls (n - 5), s, previous.stage3);
}

/** The chunk's sub-samples through the oversampled stages, in place, as a
    software pipeline of the six groups above. Every group still sees its
    input in order, so the result is that of going sub-sample by sub-sample,
    but the feedback loops (three of them around a curve lookup) run side
    by side instead of waiting for each other. */
template <int32_t os>
VELDT_INLINE void runValveStages (const ChainConstants& k, const Selection& v, Chunk& chunk, PairState& s) noexcept
{
    constexpr int32_t depth = 6;
    const auto count = chunk.length * os;
    PipelineValues values;
    int32_t n = 0;

    for (; n < std::min (depth - 1, count); ++n)
        runPipelineStep<os, false> (k, v, chunk, s, values, n);

    // Controls that hold still for the chunk, the usual case, spare each step
    // the three lookups of its sub-samples' controls.
    if (chunk.lastControls == 0)
        for (; n < count; ++n)
            runPipelineStep<os, true, true> (k, v, chunk, s, values, n);
    else
        for (; n < count; ++n)
            runPipelineStep<os, true> (k, v, chunk, s, values, n);

    for (; n < count + depth - 1; ++n)
        runPipelineStep<os, false> (k, v, chunk, s, values, n);
}

/** Base rate, out: Line or Mic voicing, then the output transformer (without its gain). */
VELDT_INLINE V runOutputStage (const ChainConstants& k, const SampleControls& c, PairState& s, V d) noexcept
{
    const auto y700 = runBiquad (c.voicing700, s.voicing700, d);
    const auto y150 = runBiquad (c.voicing150, s.voicing150, d);
    const auto y26 = runBiquad (c.voicing26k, s.voicing26k, y150);
    const auto voiced = (y700 * V (lineVoicingGain) - y26 * V (micVoicingGain)) * c.line + y26 * V (micVoicingGain);
    return runTransformer (k.outputTransformer, s.outputTransformerFlux, s.outputTransformerState, voiced);
}

/** The interpolation step of channels a and b (a == b for a lone channel):
    the input enters their histories and the sub-samples come out. */
template <int32_t phases>
VELDT_INLINE void upsamplePair (Veldt3KDsp& dsp, int32_t a, int32_t b, V in, V* subSamples) noexcept
{
    auto& history = *dsp.upsamplerHistory;
    history.push (a, in.lane0());

    if (b != a)
        history.push (b, in.lane1());

    firSumsOfPair<phases> (dsp.upsamplerWindowTaps, history.window (a), history.window (b), Veldt3KDsp::firTapsPerPhase, subSamples);
}

/** The decimation step of channels a and b: the base-rate sample, summed
    before this sample's sub-samples enter, so the wet path is exactly as late
    as the dry path. */
template <int32_t phases>
VELDT_INLINE V downsamplePair (Veldt3KDsp& dsp, int32_t a, int32_t b, const V* subSamples) noexcept
{
    auto& history = *dsp.downsamplerHistory;
    constexpr auto length = 32 * phases + 1; // the history's length
    const auto da = firSum (dsp.downsamplerWindowTaps, history.window (a), length);
    const auto db = b != a ? firSum (dsp.downsamplerWindowTaps, history.window (b), length) : da;

    history.pushEach (a, phases, [subSamples] (int32_t j)
                      { return subSamples[j].lane0(); });

    if (b != a)
        history.pushEach (b, phases, [subSamples] (int32_t j)
                          { return subSamples[j].lane1(); });

    return V (da, db) / V (inputGain);
}

/** Channels a and b through the whole circuit for the chunk: the sections run
    one after another across the chunk, so each one's loop holds only its own
    feedback paths. */
template <int32_t os>
VELDT_INLINE void runPair (Veldt3KDsp& dsp, const ChainConstants& k, const Selection& selection, Chunk& chunk, PairState& s, int32_t a, int32_t b) noexcept
{
    for (int32_t i = 0; i < chunk.length; ++i)
    {
        const auto in = runInputStage (k, chunk.controlsAt (i), s, V (chunk.input[i][a], chunk.input[i][b]));
        upsamplePair<os> (dsp, a, b, in, chunk.subSamples + i * os);
    }

    runValveStages<os> (k, selection, chunk, s);

    for (int32_t i = 0; i < chunk.length; ++i)
    {
        const auto d = downsamplePair<os> (dsp, a, b, chunk.subSamples + i * os);
        const auto o = runOutputStage (k, chunk.controlsAt (i), s, d);
        chunk.wet[i][a] = o.lane0();

        if (b != a)
            chunk.wet[i][b] = o.lane1();
    }
}

// Chunk steps -------------------------------------------------------------------------

template <typename Sample>
VELDT_INLINE void readInputs (Chunk& chunk, const Sample* const* inputs, int32_t start, int32_t length, int32_t numChannels) noexcept
{
    for (int32_t c = 0; c < numChannels; ++c)
        for (int32_t i = 0; i < length; ++i)
            chunk.input[i][c] = finiteOrZero ((double) inputs[c][start + i]);
}

/** Smoothing and switch-window steps for up to maxLength samples; returns the
    chunk's length. The chunk ends at the first sample whose switch-window step
    changes more than its counter: that step is left to the output pass, which
    takes it channel by channel in the place the chain order gives it. Targets
    thus change only between chunks, so a group of smoothed values that one
    step leaves alone stays settled for the rest of the chunk, and every chunk
    starts with all groups awake. */
VELDT_INLINE int32_t runControlTimeline (Veldt3KDsp& dsp, Chunk& chunk, int32_t maxLength, int32_t numChannels) noexcept
{
    auto moving = allSmoothingGroups;

    for (int32_t i = 0; i < maxLength; ++i)
    {
        moving = smoothStep (dsp, moving);

        // Controls that did not move are those of the sample before.
        if (moving != 0 || i == 0)
        {
            readControls (dsp, chunk.controls[i]);
            chunk.lastControls = i;
        }

        bool last = i + 1 == maxLength;
        bool anyActive = false; // an idle channel's step does nothing

        for (int32_t c = 0; c < numChannels; ++c)
        {
            if (dsp.switchWindowActive (c))
            {
                anyActive = true;
                last = last || dsp.switchEventDue (c);
            }
        }

        if (last)
            return i + 1;

        if (anyActive)
            for (int32_t c = 0; c < numChannels; ++c)
                dsp.advanceSwitchWindow (c);
        else if (moving == 0)
            return maxLength; // nothing moves and every window stays idle for the rest of the chunk
    }

    return maxLength;
}

/** The meter follower's direct-form-I state. */
struct MeterFollower
{
    double x1, x2, y1, y2;

    VELDT_INLINE double run (const BiquadCoefficients& m, double e) noexcept
    {
        const auto out = m.b0 * e + m.b1 * x1 + m.b2 * x2 - m.a1 * y1 - m.a2 * y2;
        x2 = x1;
        x1 = e;
        y2 = y1;
        y1 = std::clamp (out, 0.0, 1.0);
        return out;
    }
};

/** The dry samples of channel ch for the chunk, and the chunk's inputs into
    the dry delay. A delay at least a chunk long holds all the chunk's delayed
    samples at the start of its window, so they are read before any push. */
VELDT_INLINE void runDryDelay (Veldt3KDsp& dsp, const Chunk& chunk, int32_t ch, double* dry) noexcept
{
    auto& delay = *dsp.dryDelay;

    if (delay.length < chunk.length)
    {
        for (int32_t i = 0; i < chunk.length; ++i)
            dry[i] = finiteOrZero (delay.pushAndReadDelayed (ch, chunk.input[i][ch]));

        return;
    }

    const auto* delayed = delay.window (ch);

    for (int32_t i = 0; i < chunk.length; ++i)
        dry[i] = finiteOrZero (delayed[i]);

    delay.pushEach (ch, chunk.length, [&chunk, ch] (int32_t i)
                    { return chunk.input[i][ch]; });
}

/** One output sample: the mix, mute and power cross-fade, and the muted
    level into the sample's peak across channels. */
VELDT_INLINE double mixOutput (const SampleControls& c, double wet, double outputTransformerGain, double dry, double& peak) noexcept
{
    const auto y = ((wet * outputTransformerGain - dry) * c.mix + dry) * c.mute;
    const auto level = y * meterGain;

    if (! (std::abs (level) < std::abs (peak)))
        peak = level;

    return (y - dry) * c.power + dry;
}

/** Dry path, mix, the last sample's switch-window steps, mute, meter and power
    cross-fade, written to the outputs, channel by channel across the chunk.
    Returns, per channel, whether a switch point was reached. */
template <typename Sample>
VELDT_INLINE void runOutputPass (Veldt3KDsp& dsp, const Chunk& chunk, Sample* const* outputs, int32_t start, int32_t numChannels, MeterFollower& meter, bool (&switched)[maxChannels]) noexcept
{
    const auto last = chunk.length - 1;
    const auto gain = dsp.outputTransformerGain; // the switch steps change it only at the last sample
    double peaks[chunkLength] {};

    for (int32_t ch = 0; ch < numChannels; ++ch)
    {
        double dry[chunkLength];
        runDryDelay (dsp, chunk, ch, dry);
        auto* out = outputs[ch] + start;

        for (int32_t i = 0; i < last; ++i)
            out[i] = (Sample) mixOutput (chunk.controlsAt (i), chunk.wet[i][ch], gain, dry[i], peaks[i]);

        // A switch point here changes the output transformer gain for the
        // channels after this one at once.
        const bool wasPending = dsp.switchPending[ch];
        out[last] = (Sample) mixOutput (chunk.controlsAt (last), chunk.wet[last][ch], dsp.outputTransformerGain, dry[last], peaks[last]);
        dsp.advanceSwitchWindow (ch);
        switched[ch] = wasPending && ! dsp.switchPending[ch];
    }

    // Meter follower on the mixed, muted output.
    const auto meterLowPass = dsp.meterLowPass;

    for (int32_t i = 0; i <= last; ++i)
        dsp.meterValue.store (meter.run (meterLowPass, std::abs (peaks[i])), std::memory_order_relaxed);
}

template <typename Sample>
void processBlock (Veldt3KDsp& dsp, int32_t numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    if (numSamples <= 0)
        return;

    const ScopedFlushDenormals noDenormals;

    const auto numChannels = std::max (0, std::min ({ dsp.numInputChannels, dsp.numOutputChannels, maxChannels, dsp.dryDelay->numChannels }));
    const auto numPairs = (numChannels + 1) / 2;
    const ChainConstants constants (dsp);

    // The circuit states stay in PairStates for the whole block; only a switch
    // point, which reloads a channel's members, sends them back and forth.
    PairState states[maxChannels / 2];
    const auto secondOf = [numChannels] (int32_t a)
    { return std::min (a + 1, numChannels - 1); };

    for (int32_t p = 0; p < numPairs; ++p)
        transferState<true> (dsp, states[p], 2 * p, secondOf (2 * p));

    MeterFollower meter { dsp.meterState[0], dsp.meterState[1], dsp.meterState[2], dsp.meterState[3] };
    Chunk chunk;

    for (int32_t start = 0; start < numSamples; start += chunk.length)
    {
        const auto maxLength = std::min (chunkLength, numSamples - start);
        readInputs (chunk, inputs, start, maxLength, numChannels);
        chunk.length = runControlTimeline (dsp, chunk, maxLength, numChannels);

        const Selection selection (dsp);

        for (int32_t p = 0; p < numPairs; ++p)
        {
            const auto a = 2 * p, b = secondOf (a);

            if (dsp.oversampling == 4)
                runPair<4> (dsp, constants, selection, chunk, states[p], a, b);
            else if (dsp.oversampling == 2)
                runPair<2> (dsp, constants, selection, chunk, states[p], a, b);
            else
                runPair<1> (dsp, constants, selection, chunk, states[p], a, b);
        }

        bool switched[maxChannels] {};
        runOutputPass (dsp, chunk, outputs, start, numChannels, meter, switched);

        // A switch point loaded the settled state into its channel's members:
        // take that lane from there and keep the other one.
        for (int32_t p = 0; p < numPairs; ++p)
        {
            const auto a = 2 * p, b = secondOf (a);

            if (switched[a] || switched[b])
            {
                transferState<false> (dsp, states[p], a, b, ! switched[a], ! switched[b]);
                transferState<true> (dsp, states[p], a, b);
            }
        }
    }

    for (int32_t p = 0; p < numPairs; ++p)
        transferState<false> (dsp, states[p], 2 * p, secondOf (2 * p));

    dsp.meterState[0] = meter.x1;
    dsp.meterState[1] = meter.x2;
    dsp.meterState[2] = meter.y1;
    dsp.meterState[3] = meter.y2;
}

} // namespace Chain
} // namespace VELDT_ISA
} // namespace QVL
