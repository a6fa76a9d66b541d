/*
 * Renders the chain one sample at a time, so its output can serve as the yardstick for the
 * optimised loop. prepare has the owned DSP design its filters, then sizes and clears three delay
 * rings; process needs that to have happened, since it reads the designs, curve choice and
 * oversampling factor from the DSP. Within a sample the controls move first, then the input pass
 * upsamples, the valve stages run on sub-samples, the output pass decimates and mixes, and the
 * meter takes the loudest channel. Filter states and smoothed controls live in the DSP, and
 * process advances them in place.
 */
#include "ReferenceChain.h"

#include "CircuitTables.h"
#include "ValveCurve.h"

#include <algorithm>
#include <cmath>

namespace QVL::Testing
{

namespace
{
using T = Veldt3KDsp::TargetIndex;
constexpr int32_t maxChannels = Veldt3KDsp::maxChannels;
constexpr int32_t maxOversampling = Veldt3KDsp::maxOversampling;
// Also the stride of the upsampler table, so phase l begins at tap l * 33, and the length of the
// upsampler ring, whose oldest entry is back (32).
constexpr int32_t tapsPerPhase = 33;

// The chain's fixed gains.
constexpr double inputGain = 8.70142984443495;
constexpr double lineSourceGain = -1.9952623149688795;
constexpr double micSourceGain = 0.06823386941416697 * 1.9952623149688795;
constexpr double stage2Gain = 0.3981071705534972;
constexpr double outputStageGain = 0.3;
constexpr double lineVoicingGain = 1.5848931924611136;
constexpr double micVoicingGain = 0.3981071705534972;
constexpr double meterGain = 5.3088444423098835;
constexpr double outputStageSupply = 305.0;
constexpr double wetInputLimit = 1000.0; // the host sample magnitude the wet path takes

// The fixed factors of the valve loops and transformers.
constexpr double stage1ShiftFactor = 0.008181818181818182;
constexpr double stage3FeedbackFactor = 0.00045454545454545455;
constexpr double sagFactor = 0.03133333333333333;
constexpr double inputTransformerFluxGain = 48.3412769135275;
constexpr double outputTransformerFluxGain = 1.74028596888699;
constexpr double inputTransformerGain = 1.0;

/** The chain's time constants, from the base rate and the oversampling factor. */
struct TimeConstants
{
    // Each 1 - exp (-1 / (seconds * steps per second)) is the step of a one-pole follower. With
    // 0.05 s at 44100 Hz that is 1 - exp (-1 / 2205), about 0.000453, so a control covers 63 % of
    // its way in 2205 samples. The stage 1 shift and the sag advance once per sub-sample, hence
    // the oversampled rate in their formulas; the other values are used once per base-rate sample.
    TimeConstants (double rate, int32_t oversampling)
        : smoothing (1.0 - std::exp (-1.0 / (0.05 * rate))),
          inverseRate (1.0 / rate),
          fluxLeak (1.0 - std::exp (-1.0 / rate)),
          stage1Shift (1.0 - std::exp (-1.0 / (0.09 * (oversampling * rate)))),
          sag (1.0 - std::exp (-1.0 / (0.05875 * (oversampling * rate))))
    {
    }

    double smoothing, inverseRate, fluxLeak, stage1Shift, sag;
};

// What the reference reads and writes of the DSP: only here ----------------------

/** One channel's circuit states, as the DSP's members hold them. */
struct ChannelStates
{
    // The members are references, so an assignment through this struct changes the DSP's own state
    // and carries over to the next sample and block.
    double& inputTransformerFlux;
    double& inputTransformerState;
    double& stage1Shift;
    double (&lineNetwork)[2];
    double (&micNetwork)[2];
    double (&postStage2HighPass)[2];
    double (&bass)[2];
    double (&mid)[2];
    double (&treble)[2];
    double (&preStage3HighPass)[2];
    double& stage3Feedback;
    double (&postStage3HighPass)[2];
    double& outputSag;
    double (&postOutputHighPass)[2];
    double (&voicing700)[2];
    double (&voicing150)[2];
    double (&voicing26k)[2];
    double& outputTransformerFlux;
    double& outputTransformerState;
};

ChannelStates statesOf (Veldt3KDsp& d, int32_t c)
{
    // Aggregate initialisation goes by position: this order must match the member order of
    // ChannelStates. Many members share a type, so two swapped entries would still compile and
    // quietly exchange two filters' states.
    return { d.inputTransformerFlux[c], d.inputTransformerState[c], d.stage1Shift[c], d.lineNetworkState[c], d.micNetworkState[c],
             d.postStage2HighPassState[c], d.bassState[c], d.midState[c], d.trebleState[c], d.preStage3HighPassState[c], d.stage3Feedback[c],
             d.postStage3HighPassState[c], d.outputSag[c], d.postOutputHighPassState[c], d.voicing700State[c], d.voicing150State[c],
             d.voicing26kState[c], d.outputTransformerFlux[c], d.outputTransformerState[c] };
}

/** What prepare designed: the FIR taps and the fixed filters. */
struct Designs
{
    // The biquads are copied but the taps are only pointed to, so a Designs object must not
    // outlive the DSP or a new prepare. process builds a fresh one for each block.
    explicit Designs (const Veldt3KDsp& d)
        : sampleRate (d.sampleRate),
          oversampling (d.oversampling),
          upsamplerTaps (d.upsamplerCoefficients), // phase x 33 + tap
          downsamplerTaps (d.downsamplerCoefficients),
          transformerHighPass (d.transformerHighPass),
          postStage2HighPass (d.postStage2HighPass),
          preStage3HighPass (d.preStage3HighPass),
          postStage3HighPass (d.postStage3HighPass),
          postOutputHighPass (d.postOutputHighPass),
          meterLowPass (d.meterLowPass)
    {
    }

    double sampleRate;
    int32_t oversampling;
    const double* upsamplerTaps;
    const double* downsamplerTaps;
    BiquadCoefficients transformerHighPass, postStage2HighPass, preStage3HighPass, postStage3HighPass, postOutputHighPass, meterLowPass;
};

/** The control arrays (smoothed values moved here, targets read). */
double* smoothedValues (Veldt3KDsp& d) { return d.smoothed; }
const double* targetValues (const Veldt3KDsp& d) { return d.targets; }

/** The valve curves in use: record 6 x (stage - 1) + appliedTube + appliedBias. */
struct Selection
{
    // Stages 1 to 3 own six consecutive records each. An appliedTube of 4 with an appliedBias of 1
    // picks records 5, 11 and 17. The operating points depend on the bias alone.
    explicit Selection (const Veldt3KDsp& d)
        : stage1 (valveCurves[(size_t) (d.appliedTube + d.appliedBias)]),
          stage2 (valveCurves[(size_t) (6 + d.appliedTube + d.appliedBias)]),
          stage3 (valveCurves[(size_t) (12 + d.appliedTube + d.appliedBias)]),
          stage1OperatingPoint (QVL::stage1OperatingPoint[d.appliedBias]),
          stage3OperatingPoint (QVL::stage3OperatingPoint[d.appliedBias]),
          trim (d.targets[T::tubeTrim]) // the target itself: it switches, never glides
    {
    }

    const ValveCurve &stage1, &stage2, &stage3;
    double stage1OperatingPoint, stage3OperatingPoint, trim;
};

double outputTransformerGain (const Veldt3KDsp& d) { return d.outputTransformerGain; }

double (&meterState (Veldt3KDsp& d))[4] { return d.meterState; } // x1, x2, y1, y2

void setMeterValue (Veldt3KDsp& d, double value) { d.meterValue.store (value); }

// Circuit elements ----------------------------------------------------------------

/** Transposed direct form II. */
double runBiquad (const BiquadCoefficients& k, double (&z)[2], double v)
{
    // The output needs the old z[0], and the new z[0] needs the old z[1], so the three lines
    // cannot be reordered. An impulse of 1 into cleared states gives b0 now and b1 - a1 * b0 on
    // the next call.
    const auto y = k.b0 * v + z[0];
    z[0] = k.b1 * v - k.a1 * y + z[1];
    z[1] = k.b2 * v - k.a2 * y;
    return y;
}

BiquadCoefficients recordAt (const double* smoothed, int32_t first)
{
    // Reads five neighbouring smoothed slots in the field order of BiquadCoefficients. The
    // coefficients themselves glide, so a record read during a glide lies between two designs.
    return { smoothed[first], smoothed[first + 1], smoothed[first + 2], smoothed[first + 3], smoothed[first + 4] };
}

/** The input network's state-variable filter with source e. */
double runNetwork (const double* smoothed, double (&s)[2], double e)
{
    // Solves the filter's feedback loop within the sample: hp is what remains of e after 2R * bp
    // and lp, and dividing by D removes the circular dependence. With g = 1, R = 0.5, cleared
    // states and e = 3, D is 3 and hp, bp and lp are each 1, which add up to e again; both states
    // become 2. The states are updated last because bp and lp need their old values.
    const auto g = smoothed[T::inputG], R = smoothed[T::inputR];
    const auto D = 1.0 + 2.0 * R * g + g * g;
    const auto hp = (e - (g + 2.0 * R) * s[0] - s[1]) / D;
    const auto bp = g * hp + s[0];
    const auto lp = g * bp + s[1];
    s[0] = s[0] + 2.0 * g * hp;
    s[1] = s[1] + 2.0 * g * bp;
    return smoothed[T::inputHighPass] * hp + smoothed[T::inputBandPass] * bp + smoothed[T::inputLowPass] * lp;
}

/** A transformer driven by q: the core's flux m takes the drive away as it
    saturates, the high-pass couples, and the flux follows the output and leaks. */
double runTransformer (const Designs& designs, const TimeConstants& times, double fluxGain, double& m, double& state, double q)
{
    // The drive shrinks with the eighth power of the flux, so the core stays almost linear until
    // close to saturation: at m = 0.5 the factor is 0.996, at 0.9 about 0.57, at 1 it is 0. The
    // coupling filter is first order and uses just b0, b1, a1 and one state.
    const auto& k = designs.transformerHighPass;
    const auto m2 = m * m;
    const auto m8 = (m2 * m2) * (m2 * m2);
    const auto v = (1.0 - m8) * q;
    const auto o = k.b0 * v + state;
    state = k.b1 * v - k.a1 * o;
    // Integrates the output over one base-rate sample and leaks with a time constant of one
    // second. It comes after o, so the flux acts on the drive one sample later.
    m = m + times.inverseRate * o * fluxGain - times.fluxLeak * m;

    // Beyond a magnitude of 1 the factor 1 - m8 would turn negative and flip the sign of the
    // drive, so the flux is held at full saturation.
    if (m > 1.0)
        m = 1.0;
    else if (m < -1.0)
        m = -1.0;

    return o;
}
} // namespace

void ReferenceChain::History::reset (size_t length)
{
    // Clears as well as resizes. The length must not be 0, because push and back take indices
    // modulo it; back accepts 0 to length - 1.
    values.assign (length, 0.0);
    newest = 0;
}

void ReferenceChain::History::push (double x)
{
    // Advances before writing, so newest points at the sample just stored. In a ring of 3 with
    // newest at 2, the next sample lands at index 0 and back (1) finds the previous one at (0 + 3
    // - 1) % 3 = 2.
    newest = (newest + 1) % values.size();
    values[newest] = x;
}

void ReferenceChain::prepare (double sampleRate, int32_t blockSize, int32_t numInputChannels, int32_t numOutputChannels)
{
    // Must run first: the length of the downsampler ring below depends on the oversampling factor
    // chosen here.
    dsp.prepare (sampleRate, blockSize, numInputChannels, numOutputChannels);

    // A channel needs both an input and an output, and the count is held between 0 and the DSP's
    // maximum, so a negative count gives no rings at all.
    const auto channels = (size_t) std::clamp (std::min (numInputChannels, numOutputChannels), 0, maxChannels);
    dryDelay.resize (channels);
    upsamplerHistory.resize (channels);
    downsamplerHistory.resize (channels);

    for (size_t c = 0; c < channels; ++c)
    {
        dryDelay[c].reset (32);
        upsamplerHistory[c].reset (tapsPerPhase);
        // One entry per decimator tap: a factor of 4 would need 129.
        downsamplerHistory[c].reset ((size_t) (32 * dsp.oversampling + 1));
    }
}

void ReferenceChain::process (int32_t numSamples, const double* const* inputs, double* const* outputs)
{
    const Designs designs (dsp);
    const TimeConstants times (designs.sampleRate, designs.oversampling);
    const auto os = designs.oversampling;
    const auto decimationLength = (size_t) (32 * os + 1);
    const auto n = std::min ({ dsp.numInputChannels, dsp.numOutputChannels, (int32_t) dryDelay.size() });
    auto* smoothed = smoothedValues (dsp);
    const auto* targets = targetValues (dsp);

    for (int32_t i = 0; i < numSamples; ++i)
    {
        // 1. Every control one step toward its target.
        for (int32_t k = 0; k < Veldt3KDsp::numTargets; ++k)
            smoothed[k] = smoothed[k] + (targets[k] - smoothed[k]) * times.smoothing;

        // Read after the smoothing step and then used by both the valve stages and the output
        // pass, so the Mic/Line cross-fades share one position per sample: 0 is Mic, 1 is Line.
        const auto line = smoothed[T::line];
        // The passes hand over through these arrays: u carries sub-samples into the valve stages,
        // w carries their results to the decimator, and dry waits for the final mix.
        double dry[maxChannels] {};
        double u[maxChannels][maxOversampling] {};
        double w[maxChannels][maxOversampling] {};

        // 2. Input pass at the base rate.
        for (int32_t c = 0; c < n; ++c)
        {
            auto s = statesOf (dsp, c);
            // Each channel's input for sample i is read before the output pass writes sample i,
            // which is what allows processing in place.
            const auto x = inputs[c][i];
            const auto xin = std::isfinite (x) ? x : 0.0; // non-finite samples read as silence

            // Read before the push, back (31) of the 32-entry ring is the sample from 32 calls
            // ago: the one entered at i = 0 comes out at i = 32.
            dry[c] = dryDelay[(size_t) c].back (31);
            dryDelay[(size_t) c].push (xin);

            // Only the wet path is limited; the dry ring has already received the full value, so a
            // huge sample passes through it unchanged.
            const auto wet = std::clamp (xin, -wetInputLimit, wetInputLimit);
            // A phase of 1 gives wet, 0 gives -wet, and 0.5 gives 0, so a phase change glides
            // through silence instead of jumping.
            const auto P = 2.0 * wet * smoothed[T::phase] - wet;
            // The transformer also runs on Line, where its output is faded out, so that its flux
            // and filter state are current when the fade returns to Mic.
            const auto transformed = runTransformer (designs, times, inputTransformerFluxGain, s.inputTransformerFlux, s.inputTransformerState, P) * inputTransformerGain;
            const auto gained = ((P - transformed) * line + transformed) * inputGain;

            auto& history = upsamplerHistory[(size_t) c];
            history.push (gained);

            for (int32_t l = 0; l < os; ++l)
            {
                auto sum = 0.0;

                for (int32_t k = 0; k < tapsPerPhase; ++k)
                    sum += designs.upsamplerTaps[l * tapsPerPhase + k] * history.back ((size_t) k);

                u[c][l] = sum;
            }
        }

        // 3. The oversampled stages.
        const Selection v (dsp);
        // The centre of the 2048-point curve lies halfway between points 1023 and 1024.
        // Subtracting it makes a network value of 0 give a k2 of 0, whatever the trim.
        const auto stage2Centre = 0.5 * (v.stage2.points[1023] + v.stage2.points[1024]);
        const auto bass = recordAt (smoothed, T::bassFilter);
        const auto mid = recordAt (smoothed, T::midFilter);
        const auto treble = recordAt (smoothed, T::trebleFilter);

        for (int32_t c = 0; c < n; ++c)
        {
            auto s = statesOf (dsp, c);

            for (int32_t j = 0; j < os; ++j)
            {
                const auto in = u[c][j];

                // The grid shift used here is the one left by the previous sub-sample, so the loop
                // closes with one sub-sample of delay. While k1 stays at the operating point, the
                // shift decays to 0.
                const auto k1 = v.trim * lookupCurve (v.stage1, in - s.stage1Shift);
                s.stage1Shift = s.stage1Shift + ((v.stage1OperatingPoint - k1) * stage1ShiftFactor - s.stage1Shift) * times.stage1Shift;

                const auto lineOut = runNetwork (smoothed, s.lineNetwork, lineSourceGain * in);
                const auto micOut = runNetwork (smoothed, s.micNetwork, k1 * micSourceGain);
                const auto network = (lineOut - micOut) * line + micOut;

                const auto k2 = (lookupCurve (v.stage2, network) - stage2Centre) * v.trim * stage2Gain;

                auto x = runBiquad (designs.postStage2HighPass, s.postStage2HighPass, k2);
                x = runBiquad (bass, s.bass, x);
                x = runBiquad (mid, s.mid, x);
                x = runBiquad (treble, s.treble, x);
                x = x * smoothed[T::outputDrive];
                x = runBiquad (designs.preStage3HighPass, s.preStage3HighPass, x);

                const auto k3 = v.trim * lookupCurve (v.stage3, x - s.stage3Feedback);
                // Unlike the stage 1 shift this has no smoothing and acts in full on the next
                // sub-sample. A k3 that is 100 below the operating point gives a feedback of about
                // 0.045.
                s.stage3Feedback = (v.stage3OperatingPoint - k3) * stage3FeedbackFactor;
                x = runBiquad (designs.postStage3HighPass, s.postStage3HighPass, k3);

                const auto k4 = v.trim * lookupCurve (outputStageCurve, x - s.outputSag);
                // The sag creeps toward a value proportional to the drop below the supply: a k4 of
                // 205 aims at 100 * 0.03133, about 3.13, while a k4 of 305 lets it recover to 0.
                s.outputSag = s.outputSag + ((outputStageSupply - k4) * sagFactor - s.outputSag) * times.sag;

                w[c][j] = runBiquad (designs.postOutputHighPass, s.postOutputHighPass, k4 * outputStageGain) * smoothed[T::outputPostGain];
            }
        }

        // 4. Output pass at the base rate.
        const auto voicing700 = recordAt (smoothed, T::voicing700);
        const auto voicing150 = recordAt (smoothed, T::voicing150);
        const auto voicing26k = recordAt (smoothed, T::voicing26k);
        auto peak = 0.0;

        for (int32_t c = 0; c < n; ++c)
        {
            auto s = statesOf (dsp, c);
            auto& history = downsamplerHistory[(size_t) c];

            // Tap 0 takes the oldest stored sub-sample, tap k the one entered k ago.
            auto d = designs.downsamplerTaps[0] * history.back (decimationLength - 1);

            for (size_t k = 1; k < decimationLength; ++k)
                d += designs.downsamplerTaps[k] * history.back (k - 1);

            // These go in after the sum, so d is built from earlier samples alone. Pushing first
            // would make the wet path one base-rate sample earlier and break its alignment with
            // the dry ring.
            for (int32_t j = 0; j < os; ++j)
                history.push (w[c][j]);

            d = d / inputGain;

            // Line voicing is one filter and Mic voicing two in series, both fed from d. Both run
            // whatever the position, so neither starts from stale states in a cross-fade.
            const auto y700 = runBiquad (voicing700, s.voicing700, d);
            const auto y150 = runBiquad (voicing150, s.voicing150, d);
            const auto y26 = runBiquad (voicing26k, s.voicing26k, y150);
            const auto z = (y700 * lineVoicingGain - y26 * micVoicingGain) * line + y26 * micVoicingGain;

            const auto o = runTransformer (designs, times, outputTransformerFluxGain, s.outputTransformerFlux, s.outputTransformerState, z) * outputTransformerGain (dsp);

            auto y = (o - dry[c]) * smoothed[T::mix] + dry[c];

            // Comes after the valve stages of every channel, so a valve change made here first
            // reaches the curves with the next sample.
            dsp.advanceSwitchWindow (c);

            y = y * smoothed[T::mute];

            const auto level = y * meterGain;

            // The negated test also takes a level that is not a number, which a plain greater-than
            // would drop; a later channel can still replace it.
            if (! (std::abs (level) < std::abs (peak)))
                peak = level;

            // The power fade comes after mute, mix and peak. With power at 0 the dry signal goes
            // out even while muted, and the meter still shows the processed signal.
            outputs[c][i] = (y - dry[c]) * smoothed[T::power] + dry[c];
        }

        // 5. The meter follows the mixed, muted output (direct form I).
        const auto& m = designs.meterLowPass;
        auto& state = meterState (dsp);
        const auto e = std::abs (peak);
        const auto out = m.b0 * e + m.b1 * state[0] + m.b2 * state[1] - m.a1 * state[2] - m.a2 * state[3];
        // The older value must move before the newer one overwrites its slot. Only the fed-back
        // output is clamped to 0..1; the published value is the unclamped one. With no channels
        // the peak stays 0 and the meter falls.
        state[1] = state[0];
        state[0] = e;
        state[3] = state[2];
        state[2] = std::clamp (out, 0.0, 1.0);
        setMeterValue (dsp, out);
    }
}

} // namespace QVL::Testing
