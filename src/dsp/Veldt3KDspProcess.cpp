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

/** Everything the chain reads from the controls, fixed for one base-rate sample. */
struct SampleControls
{
    double power, phase, line, mix, mute, drive, post, trim;
    StateVariableCoefficients network;
    BiquadCoefficients bass, mid, treble, voicing700, voicing150, voicing26k;
};
} // namespace

template <typename Sample>
void Veldt3KDsp::processBlock (int32_t numSamples, const Sample* const* inputs, Sample* const* outputs) noexcept
{
    if (numSamples <= 0)
        return;

    const ScopedFlushDenormals noDenormals;

    using T = TargetIndex;
    const auto numChannels = std::max (0, std::min ({ numInputChannels, numOutputChannels, maxChannels }));
    const auto os = oversampling;
    const auto decimationLength = 32 * os + 1;
    const auto smoothingCount = (int32_t) std::clamp<int64_t> (numSmoothed, 0, numTargets);

    const TransformerConstants inputTransformer { transformerHighPass, inputTransformerFluxGain, transformerFluxLeak, inverseSampleRate, inputTransformerGain };

    // Fixed within a block: the interstage high-passes.
    const auto hp2 = postStage2HighPass;
    const auto hp3In = preStage3HighPass;
    const auto hp3Out = postStage3HighPass;
    const auto hpOut = postOutputHighPass;

    double meterX1 = meterState[0], meterX2 = meterState[1], meterY1 = meterState[2], meterY2 = meterState[3];
    const auto meter = meterLowPass;

    for (int32_t i = 0; i < numSamples; ++i)
    {
        // 1. Controls glide one step toward their targets.
        for (int32_t k = 0; k < smoothingCount; ++k)
            smoothed[k] += (targets[k] - smoothed[k]) * smoothingCoefficient;

        const SampleControls k {
            smoothed[T::power],
            smoothed[T::phase],
            smoothed[T::line],
            smoothed[T::mix],
            smoothed[T::mute],
            smoothed[T::outputDrive],
            smoothed[T::outputPostGain],
            targets[T::tubeTrim], // switched with the curves, never glided
            { smoothed[T::inputG], smoothed[T::inputR], smoothed[T::inputHighPass], smoothed[T::inputBandPass], smoothed[T::inputLowPass] },
            readCoefficients (smoothed + T::bassFilter),
            readCoefficients (smoothed + T::midFilter),
            readCoefficients (smoothed + T::trebleFilter),
            readCoefficients (smoothed + T::voicing700),
            readCoefficients (smoothed + T::voicing150),
            readCoefficients (smoothed + T::voicing26k)
        };

        const auto& stage1Curve = valveCurves[(std::size_t) (appliedTube + appliedBias)];
        const auto& stage2Curve = valveCurves[(std::size_t) (6 + appliedTube + appliedBias)];
        const auto& stage3Curve = valveCurves[(std::size_t) (12 + appliedTube + appliedBias)];
        const auto stage1Rest = stage1OperatingPoint[appliedBias];
        const auto stage3Rest = stage3OperatingPoint[appliedBias];
        const auto stage2Centre = lookupCurve (stage2Curve, 0.0);

        double dry[maxChannels];
        double upsampled[maxChannels][maxOversampling];
        double oversampled[maxChannels][maxOversampling];

        // 2. Input pass at the base rate: dry tap, polarity, input transformer, interpolation.
        for (int32_t c = 0; c < numChannels; ++c)
        {
            const auto x = finiteOrZero ((double) inputs[c][i]);
            dry[c] = finiteOrZero (dryDelay->pushAndReadDelayed (c, x));

            const auto polarised = 2.0 * x * k.phase - x;
            const auto transformed = runTransformer (inputTransformer, inputTransformerFlux[c], inputTransformerState[c], polarised);
            const auto s = ((polarised - transformed) * k.line + transformed) * inputGain;

            upsamplerHistory->push (c, s);
            const auto* window = upsamplerHistory->window (c);

            for (int32_t phase = 0; phase < os; ++phase)
                upsampled[c][phase] = firSum (upsamplerWindowTaps + phase * firTapsPerPhase, window, firTapsPerPhase);
        }

        // 3. The valve stages at the oversampled rate.
        for (int32_t c = 0; c < numChannels; ++c)
        {
            for (int32_t j = 0; j < os; ++j)
            {
                const auto u = upsampled[c][j];

                const auto k1 = runValveStage (stage1Curve, k.trim, u - stage1Shift[c]);
                stage1Shift[c] += ((stage1Rest - k1) * stage1ShiftFactor - stage1Shift[c]) * stage1ShiftCoefficient;

                const auto lineOut = runStateVariableFilter (k.network, lineNetworkState[c], lineSourceGain * u);
                const auto micOut = runStateVariableFilter (k.network, micNetworkState[c], k1 * micSourceGain);
                const auto net = (lineOut - micOut) * k.line + micOut;

                const auto k2 = (lookupCurve (stage2Curve, net) - stage2Centre) * k.trim * stage2Gain;

                auto x = runFirstOrder (hp2, postStage2HighPassState[c], k2);
                x = runBiquad (k.bass, bassState[c], x);
                x = runBiquad (k.mid, midState[c], x);
                x = runBiquad (k.treble, trebleState[c], x);
                x = runFirstOrder (hp3In, preStage3HighPassState[c], x * k.drive);

                const auto k3 = runValveStage (stage3Curve, k.trim, x - stage3Feedback[c]);
                stage3Feedback[c] = (stage3Rest - k3) * stage3FeedbackFactor;

                x = runFirstOrder (hp3Out, postStage3HighPassState[c], k3);

                const auto k4 = runValveStage (outputStageCurve, k.trim, x - outputSag[c]);
                outputSag[c] += ((outputStageSupply - k4) * sagFactor - outputSag[c]) * sagCoefficient;

                oversampled[c][j] = runFirstOrder (hpOut, postOutputHighPassState[c], k4 * outputStageGain) * k.post;
            }
        }

        // 4. Output pass at the base rate: decimation, voicing, output transformer, mix, mute, power.
        auto peak = 0.0;

        for (int32_t c = 0; c < numChannels; ++c)
        {
            // Summed before this sample's sub-samples enter, so the wet path is
            // exactly as late as the dry path.
            auto d = firSum (downsamplerWindowTaps, downsamplerHistory->window (c), decimationLength);

            for (int32_t j = 0; j < os; ++j)
                downsamplerHistory->push (c, oversampled[c][j]);

            d = d / inputGain;

            const auto y700 = runBiquad (k.voicing700, voicing700State[c], d);
            const auto y150 = runBiquad (k.voicing150, voicing150State[c], d);
            const auto y26 = runBiquad (k.voicing26k, voicing26kState[c], y150);
            const auto voiced = (y700 * lineVoicingGain - y26 * micVoicingGain) * k.line + y26 * micVoicingGain;

            // Read per channel: a switch point of an earlier channel changes the gain at once.
            const TransformerConstants outputTransformer { transformerHighPass, outputTransformerFluxGain, transformerFluxLeak, inverseSampleRate, outputTransformerGain };
            const auto o = runTransformer (outputTransformer, outputTransformerFlux[c], outputTransformerState[c], voiced);

            auto y = (o - dry[c]) * k.mix + dry[c];
            advanceSwitchWindow (c);
            y *= k.mute;

            const auto level = y * meterGain;

            if (! (std::abs (level) < std::abs (peak)))
                peak = level;

            outputs[c][i] = (Sample) ((y - dry[c]) * k.power + dry[c]);
        }

        // 5. Meter follower on the mixed, muted output.
        const auto e = std::abs (peak);
        const auto meterOut = meter.b0 * e + meter.b1 * meterX1 + meter.b2 * meterX2 - meter.a1 * meterY1 - meter.a2 * meterY2;
        meterX2 = meterX1;
        meterX1 = e;
        meterY2 = meterY1;
        meterY1 = std::clamp (meterOut, 0.0, 1.0);
        meterValue.store (meterOut, std::memory_order_relaxed);
    }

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
