#include "Veldt3KDsp.h"

#include "CircuitElements.h"
#include "CircuitTables.h"
#include "ScopedFlushDenormals.h"
#include "ValveCurve.h"

#include <algorithm>
#include <cmath>

namespace QVL
{

namespace
{
using V = ChannelPair;
using T = Veldt3KDsp::TargetIndex;
constexpr int32_t maxOversampling = Veldt3KDsp::maxOversampling;

// Fixed gains of the chain (linear).
constexpr double inputGain = 8.70142984443495; // +18.79 dB ahead of the oversampled stages
constexpr double lineSourceGain = -1.9952623149688795; // +6 dB, inverted
constexpr double micSourceGain = 0.06823386941416697 * 1.9952623149688795; // -23.32 dB, then +6 dB
constexpr double stage2Gain = 0.3981071705534972; // -8 dB
constexpr double outputStageGain = 0.3;
constexpr double lineVoicingGain = 1.5848931924611136; // +4 dB
constexpr double micVoicingGain = 0.3981071705534972; // -8 dB
constexpr double meterGain = 5.3088444423098835; // +14.5 dB

/** Non-finite host samples read as silence, so one bad sample cannot poison
    the filter and transformer states. */
inline double finiteOrZero (double x) noexcept
{
    return std::isfinite (x) ? x : 0.0;
}

/** The controls and selections of one base-rate sample, read once and shared
    by every sub-sample and channel. */
struct SampleControls
{
    SampleControls (const Veldt3KDsp& dsp) noexcept
        : phase (dsp.smoothed[T::phase]),
          line (dsp.smoothed[T::line]),
          trim (dsp.targets[T::tubeTrim]), // switched with the curves, never glided
          drive (dsp.smoothed[T::outputDrive]),
          post (dsp.smoothed[T::outputPostGain]),
          network (dsp.smoothed[T::inputG], dsp.smoothed[T::inputR], dsp.smoothed[T::inputHighPass], dsp.smoothed[T::inputBandPass], dsp.smoothed[T::inputLowPass]),
          bass (readFilter (dsp, T::bassFilter)),
          mid (readFilter (dsp, T::midFilter)),
          treble (readFilter (dsp, T::trebleFilter)),
          voicing700 (readFilter (dsp, T::voicing700)),
          voicing150 (readFilter (dsp, T::voicing150)),
          voicing26k (readFilter (dsp, T::voicing26k)),
          stage1Curve (valveCurves[(std::size_t) (dsp.appliedTube + dsp.appliedBias)]),
          stage2Curve (valveCurves[(std::size_t) (6 + dsp.appliedTube + dsp.appliedBias)]),
          stage3Curve (valveCurves[(std::size_t) (12 + dsp.appliedTube + dsp.appliedBias)]),
          stage1Rest (stage1OperatingPoint[dsp.appliedBias]),
          stage3Rest (stage3OperatingPoint[dsp.appliedBias]),
          stage2Centre (lookupCurve (stage2Curve, 0.0))
    {
    }

    static Biquad<V> readFilter (const Veldt3KDsp& dsp, int32_t first) noexcept
    {
        const auto* s = dsp.smoothed + first;
        return { V (s[0]), V (s[1]), V (s[2]), V (s[3]), V (s[4]) };
    }

    V phase, line, trim, drive, post;
    StateVariableCoefficients<V> network;
    Biquad<V> bass, mid, treble, voicing700, voicing150, voicing26k;
    const ValveCurve& stage1Curve;
    const ValveCurve& stage2Curve;
    const ValveCurve& stage3Curve;
    V stage1Rest, stage3Rest, stage2Centre;
};

/** Constants of the chain that only prepare changes. */
struct ChainConstants
{
    ChainConstants (const Veldt3KDsp& dsp) noexcept
        : inputTransformer { makeBiquad<V> (dsp.transformerHighPass), V (dsp.inverseSampleRate * dsp.inputTransformerFluxGain), V (dsp.transformerFluxLeak) },
          outputTransformer { makeBiquad<V> (dsp.transformerHighPass), V (dsp.inverseSampleRate * dsp.outputTransformerFluxGain), V (dsp.transformerFluxLeak) },
          inputTransformerGain (dsp.inputTransformerGain),
          postStage2HighPass (makeBiquad<V> (dsp.postStage2HighPass)),
          preStage3HighPass (makeBiquad<V> (dsp.preStage3HighPass)),
          postStage3HighPass (makeBiquad<V> (dsp.postStage3HighPass)),
          postOutputHighPass (makeBiquad<V> (dsp.postOutputHighPass)),
          stage1ShiftFactor (dsp.stage1ShiftFactor),
          stage1ShiftCoefficient (dsp.stage1ShiftCoefficient),
          stage3FeedbackFactor (dsp.stage3FeedbackFactor),
          sagFactor (dsp.sagFactor),
          sagCoefficient (dsp.sagCoefficient)
    {
    }

    Transformer<V> inputTransformer, outputTransformer;
    V inputTransformerGain;
    Biquad<V> postStage2HighPass, preStage3HighPass, postStage3HighPass, postOutputHighPass;
    V stage1ShiftFactor, stage1ShiftCoefficient, stage3FeedbackFactor, sagFactor, sagCoefficient;
};

/** The circuit state of two channels, held in registers for one sample. */
struct PairState
{
    V inputTransformerFlux, inputTransformerState;
    V stage1Shift;
    V lineNetwork[2], micNetwork[2];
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
    two (s.lineNetwork, dsp.lineNetworkState);
    two (s.micNetwork, dsp.micNetworkState);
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

/** Base rate, in: polarity, input transformer (Mic) and the fixed input gain. */
VELDT_INLINE V runInputStage (const ChainConstants& k, const SampleControls& c, PairState& s, V x) noexcept
{
    const auto polarised = V (2.0) * x * c.phase - x;
    const auto transformed = runTransformer (k.inputTransformer, s.inputTransformerFlux, s.inputTransformerState, polarised) * k.inputTransformerGain;
    return ((polarised - transformed) * c.line + transformed) * V (inputGain);
}

/** The oversampled sub-samples of one base-rate sample through valve stage 1,
    the input network, valve stage 2, the equaliser, valve stage 3 and the
    output stage, in place. Each stage runs over all sub-samples before the
    next one starts: every stage still sees its input in order, so the result
    is the same as going sub-sample by sub-sample, but the stages' own
    feedback loops overlap instead of waiting for each other. */
VELDT_INLINE void runValveStages (const ChainConstants& k, const SampleControls& c, PairState& s, V (&x)[maxOversampling], int32_t os) noexcept
{
    V k1[maxOversampling];

    for (int32_t j = 0; j < os; ++j)
    {
        k1[j] = runValveStage (c.stage1Curve, c.trim, x[j] - s.stage1Shift);
        s.stage1Shift = s.stage1Shift + ((c.stage1Rest - k1[j]) * k.stage1ShiftFactor - s.stage1Shift) * k.stage1ShiftCoefficient;
    }

    for (int32_t j = 0; j < os; ++j)
    {
        const auto lineOut = runStateVariableFilter (c.network, s.lineNetwork, V (lineSourceGain) * x[j]);
        const auto micOut = runStateVariableFilter (c.network, s.micNetwork, k1[j] * V (micSourceGain));
        x[j] = (lineOut - micOut) * c.line + micOut;
    }

    for (int32_t j = 0; j < os; ++j)
        x[j] = (lookupCurve (c.stage2Curve, x[j]) - c.stage2Centre) * c.trim * V (stage2Gain);

    for (int32_t j = 0; j < os; ++j)
    {
        auto y = runFirstOrder (k.postStage2HighPass, s.postStage2HighPass, x[j]);
        y = runBiquad (c.bass, s.bass, y);
        y = runBiquad (c.mid, s.mid, y);
        y = runBiquad (c.treble, s.treble, y);
        x[j] = runFirstOrder (k.preStage3HighPass, s.preStage3HighPass, y * c.drive);
    }

    for (int32_t j = 0; j < os; ++j)
    {
        const auto k3 = runValveStage (c.stage3Curve, c.trim, x[j] - s.stage3Feedback);
        s.stage3Feedback = (c.stage3Rest - k3) * k.stage3FeedbackFactor;
        x[j] = runFirstOrder (k.postStage3HighPass, s.postStage3HighPass, k3);
    }

    for (int32_t j = 0; j < os; ++j)
    {
        const auto k4 = runValveStage (outputStageCurve, c.trim, x[j] - s.outputSag);
        s.outputSag = s.outputSag + ((V (outputStageSupply) - k4) * k.sagFactor - s.outputSag) * k.sagCoefficient;
        x[j] = runFirstOrder (k.postOutputHighPass, s.postOutputHighPass, k4 * V (outputStageGain)) * c.post;
    }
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
} // namespace

double Veldt3KDsp::upsample (int32_t channel, double s, double* subSamples) noexcept
{
    upsamplerHistory->push (channel, s);
    const auto* window = upsamplerHistory->window (channel);

    if (oversampling == 4)
        firSums<4> (upsamplerWindowTaps, windowTapStride, window, firTapsPerPhase, subSamples);
    else if (oversampling == 2)
        firSums<2> (upsamplerWindowTaps, windowTapStride, window, firTapsPerPhase, subSamples);
    else
        firSums<1> (upsamplerWindowTaps, windowTapStride, window, firTapsPerPhase, subSamples);

    return subSamples[0];
}

double Veldt3KDsp::downsample (int32_t channel, const double* subSamples) noexcept
{
    // Summed before this sample's sub-samples enter, so the wet path is exactly
    // as late as the dry path.
    const auto d = firSum (downsamplerWindowTaps, downsamplerHistory->window (channel), downsamplerHistory->length);

    for (int32_t j = 0; j < oversampling; ++j)
        downsamplerHistory->push (channel, subSamples[j]);

    return d / inputGain;
}

void Veldt3KDsp::smoothControls() noexcept
{
    const auto count = (int32_t) std::clamp<int64_t> (numSmoothed, 0, numTargets);
    const V coefficient (smoothingCoefficient);
    int32_t k = 0;

    for (; k + 2 <= count; k += 2)
    {
        const auto s = V::load (smoothed + k);
        (s + (V::load (targets + k) - s) * coefficient).store (smoothed + k);
    }

    for (; k < count; ++k)
        smoothed[k] += (targets[k] - smoothed[k]) * smoothingCoefficient;
}

template <typename Sample>
void Veldt3KDsp::processBlock (int32_t numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    if (numSamples <= 0)
        return;

    const ScopedFlushDenormals noDenormals;

    const auto numChannels = std::max (0, std::min ({ numInputChannels, numOutputChannels, maxChannels, dryDelay->numChannels }));
    const auto numPairs = (numChannels + 1) / 2;
    const ChainConstants constants (*this);
    const auto os = oversampling;

    // The circuit states stay in PairStates for the whole block; only a switch
    // point, which reloads a channel's members, sends them back and forth.
    PairState states[maxChannels / 2];
    const auto secondOf = [numChannels] (int32_t a)
    { return std::min (a + 1, numChannels - 1); };

    for (int32_t p = 0; p < numPairs; ++p)
        transferState<true> (*this, states[p], 2 * p, secondOf (2 * p));

    double meterX1 = meterState[0], meterX2 = meterState[1], meterY1 = meterState[2], meterY2 = meterState[3];
    const auto meter = meterLowPass;

    for (int32_t i = 0; i < numSamples; ++i)
    {
        smoothControls();
        const SampleControls controls (*this);

        double dry[maxChannels];
        double wet[maxChannels];

        for (int32_t p = 0; p < numPairs; ++p)
        {
            const auto a = 2 * p;
            const auto b = secondOf (a);
            const bool pair = b != a;
            auto& s = states[p];

            const auto xa = finiteOrZero ((double) inputs[a][i]);
            const auto xb = finiteOrZero ((double) inputs[b][i]);
            dry[a] = finiteOrZero (dryDelay->pushAndReadDelayed (a, xa));
            if (pair)
                dry[b] = finiteOrZero (dryDelay->pushAndReadDelayed (b, xb));

            const auto in = runInputStage (constants, controls, s, V (xa, xb));

            double upA[maxOversampling], upB[maxOversampling], outA[maxOversampling], outB[maxOversampling];
            upsample (a, in.lane0(), upA);
            if (pair)
                upsample (b, in.lane1(), upB);
            else
                std::copy (upA, upA + os, upB);

            V subSamples[maxOversampling];

            for (int32_t j = 0; j < os; ++j)
                subSamples[j] = V (upA[j], upB[j]);

            runValveStages (constants, controls, s, subSamples, os);

            for (int32_t j = 0; j < os; ++j)
            {
                outA[j] = subSamples[j].lane0();
                outB[j] = subSamples[j].lane1();
            }

            const auto da = downsample (a, outA);
            const auto db = pair ? downsample (b, outB) : da;
            const auto o = runOutputStage (constants, controls, s, V (da, db));

            wet[a] = o.lane0();
            if (pair)
                wet[b] = o.lane1();
        }

        // Per channel in order: a switch point reached in one channel changes
        // the output transformer gain for the channels after it at once.
        const auto mix = smoothed[TargetIndex::mix];
        const auto mute = smoothed[TargetIndex::mute];
        const auto power = smoothed[TargetIndex::power];
        auto peak = 0.0;
        bool switched[maxChannels] {};
        bool anySwitched = false;

        for (int32_t c = 0; c < numChannels; ++c)
        {
            auto y = (wet[c] * outputTransformerGain - dry[c]) * mix + dry[c];

            const bool wasPending = switchPending[c];
            advanceSwitchWindow (c);
            switched[c] = wasPending && ! switchPending[c];
            anySwitched = anySwitched || switched[c];

            y *= mute;

            const auto level = y * meterGain;

            if (! (std::abs (level) < std::abs (peak)))
                peak = level;

            outputs[c][i] = (Sample) ((y - dry[c]) * power + dry[c]);
        }

        // A switch point loaded the settled state into its channel's members:
        // take that lane from there and keep the other one.
        if (anySwitched)
        {
            for (int32_t p = 0; p < numPairs; ++p)
            {
                const auto a = 2 * p, b = secondOf (a);

                if (switched[a] || switched[b])
                {
                    transferState<false> (*this, states[p], a, b, ! switched[a], ! switched[b]);
                    transferState<true> (*this, states[p], a, b);
                }
            }
        }

        // Meter follower on the mixed, muted output (direct form I).
        const auto e = std::abs (peak);
        const auto meterOut = meter.b0 * e + meter.b1 * meterX1 + meter.b2 * meterX2 - meter.a1 * meterY1 - meter.a2 * meterY2;
        meterX2 = meterX1;
        meterX1 = e;
        meterY2 = meterY1;
        meterY1 = std::clamp (meterOut, 0.0, 1.0);
        meterValue.store (meterOut, std::memory_order_relaxed);
    }

    for (int32_t p = 0; p < numPairs; ++p)
        transferState<false> (*this, states[p], 2 * p, secondOf (2 * p));

    meterState[0] = meterX1;
    meterState[1] = meterX2;
    meterState[2] = meterY1;
    meterState[3] = meterY2;
}

template <typename Sample>
void Veldt3KDsp::processBypassedBlock (int32_t numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    const auto numChannels = std::min (numOutputChannels, dryDelay->numChannels);

    for (int32_t i = 0; i < numSamples; ++i)
        for (int32_t c = 0; c < numChannels; ++c)
            outputs[c][i] = (Sample) dryDelay->pushAndReadDelayed (c, (double) inputs[c][i]);
}

void Veldt3KDsp::process (int32_t numSamples, float* const* inputs, float* const* outputs)
{
    processBlock<float> (numSamples, inputs, outputs);
}

void Veldt3KDsp::process (int32_t numSamples, double* const* inputs, double* const* outputs)
{
    processBlock<double> (numSamples, inputs, outputs);
}

void Veldt3KDsp::processBypassed (int32_t numSamples, float* const* inputs, float* const* outputs)
{
    processBypassedBlock<float> (numSamples, inputs, outputs);
}

void Veldt3KDsp::processBypassed (int32_t numSamples, double* const* inputs, double* const* outputs)
{
    processBypassedBlock<double> (numSamples, inputs, outputs);
}

} // namespace QVL
