#include "Veldt3KDsp.h"

#include "CircuitTables.h"
#include "FilterDesigners.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace QVL
{

namespace
{
inline double decibelsToGain (double dB) { return std::pow (10.0, dB / 20.0); }

constexpr double switchWindowSeconds = 0.4; // whole muted switch-over
constexpr double switchTailSeconds = 0.1; // from the switch point to the end of the window

// Input network parts
constexpr double inputPotOhms = 250000.0;
constexpr double inputC1 = 2.2e-8; // F
constexpr double inputC2 = 1e-7; // F
constexpr double inputR3 = 3.3e6; // ohm
constexpr double micSourceOhms = 330000.0;
constexpr double lineSourceOhms = 220000.0;

constexpr double twoPi = 6.283185307179586;
constexpr double pi = 3.141592653589793;

/** Whole samples in a duration; a rate that is not a number gives 0. */
int32_t samplesIn (double seconds, double rate)
{
    const auto n = seconds * rate;
    // Negative and too large products also give 0, because converting a double outside the int32_t
    // range is undefined behaviour.
    return n >= 0.0 && n < 2147483647.0 ? (int32_t) n : 0;
}
} // namespace

Veldt3KDsp::Veldt3KDsp()
{
    latencySamples = 32;
    // The buffers must exist from the start, since prepare() calls makeSuccessor() on them to get
    // the sized ones.
    upsamplerHistory = new DelayBuffer();
    downsamplerHistory = new DelayBuffer();
    dryDelay = new DelayBuffer();
    useAvx2 = avx2BuildUsable();
    resetToDefaults();
}

Veldt3KDsp::~Veldt3KDsp()
{
    delete upsamplerHistory;
    delete downsamplerHistory;
    delete dryDelay;
}

// A filter takes five consecutive targets in the order b0, b1, a1, b2, a2. The feedback terms are
// interleaved, so code reading the slots has to use the same order.
void Veldt3KDsp::setTargetFilter (int32_t firstIndex, const BiquadCoefficients& c)
{
    targets[firstIndex] = c.b0;
    targets[firstIndex + 1] = c.b1;
    targets[firstIndex + 2] = c.a1;
    targets[firstIndex + 3] = c.b2;
    targets[firstIndex + 4] = c.a2;
}

// A cut is always the inverted equal boost, so cut and boost are exact reciprocals.

void Veldt3KDsp::designBass()
{
    const auto& row = bassCurves[micLine >= 0.5f ? 1 : 0];
    // The table value 0 to 1 spans -20 to +20 dB: 0.5 gives 0 dB and a gain of 1, 0.75 gives +10
    // dB and about 3.16.
    const auto g = decibelsToGain (40.0 * interpolateTable (row, bass) - 20.0);

    BiquadCoefficients c;
    designCookbookBiquad (c, FilterType::firstOrderLowShelf, oversampling * sampleRate, 50.0, 0.707, std::max (g, 1.0 / g));

    if (g < 1.0)
        invertBiquad (c);

    setTargetFilter (TargetIndex::bassFilter, c);
}

void Veldt3KDsp::designMid (float value)
{
    // The control spans -12 to +12 dB. At 0.25 the gain is -6 dB (0.501), so a boost of 1.995 is
    // designed and then inverted. The value is not stored, because no other control makes this
    // filter change.
    const auto g = decibelsToGain (24.0 * value - 12.0);

    BiquadCoefficients c;
    designMatchedBiquad (c, FilterType::peak, oversampling * sampleRate, 400.0, 0.6, std::max (g, 1.0 / g));

    if (g < 1.0)
        invertBiquad (c);

    setTargetFilter (TargetIndex::midFilter, c);
}

void Veldt3KDsp::designTreble()
{
    const auto g = decibelsToGain (40.0 * interpolateTable (trebleCurves[tube], treble) - 20.0);
    // Turning treble up also lowers the shelf frequency: 8000 Hz at 0, 4500 Hz at 0.5, 1000 Hz at
    // 1.
    const float frequency = 8000.0f - 7000.0f * treble; // single precision, as the control always had it

    BiquadCoefficients c;
    designMatchedBiquad (c, FilterType::highShelf, oversampling * sampleRate, frequency, 0.6, std::max (g, 1.0 / g));

    if (g < 1.0)
        invertBiquad (c);

    setTargetFilter (TargetIndex::trebleFilter, c);
}

void Veldt3KDsp::updateInputNetwork (float value)
{
    // Kept so that a MicLine change can rebuild the network at the same input setting.
    input = value;
    const bool lineInput = micLine >= 0.5f;

    const auto d = interpolateTable (inputPotCurve, value); // wiper position
    const auto Ra = inputPotOhms * d;
    const auto Rb = inputPotOhms * (1.0 - d);
    const auto Rs = lineInput ? lineSourceOhms : micSourceOhms;
    const auto C1 = inputC1, C2 = inputC2, R3 = inputR3;

    // H(s) = (A + B s + E s^2) / (C + I s + D s^2)
    double A = 0.0, B = 0.0, E = 0.0, C = 0.0, I = 0.0, D = 0.0;

    if (lineInput)
    {
        B = Ra * R3 * C1;
        C = Ra + Rb;
        I = C1 * (Ra * Rb + Rs * Rb + R3 * Rb + Ra * Rs + Ra * R3);
    }
    else
    {
        // Microphone network: only the s^2 term is left in the numerator, giving a second-order
        // high-pass that levels off at E / D.
        E = Ra * R3 * C1 * C2;
        C = 1.0;
        I = C1 * (Ra + Rs + R3) + C2 * (Ra + Rb);
        D = C1 * C2 * (Ra * Rb + Rs * Rb + Rb * R3 + Ra * R3 + Rs * Ra);
    }

    // Bilinear transform, prewarped at the network's corner.
    const auto F = oversampling * sampleRate;
    // Ra + Rb is the whole pot, so the corner stays near 6.37 Hz wherever the wiper stands. The
    // cap just below half the rate keeps the tangent's argument under pi / 2, where it would blow
    // up.
    const auto fp = std::min (1.0 / (twoPi * (Ra + Rb) * C2), 0.995 * F / 2.0);
    const auto k = twoPi * fp / std::tan (pi * fp / F);
    const auto k2 = k * k;

    double a0 = C, a1 = 0.0, a2 = 0.0, b0 = A, b1 = 0.0, b2 = 0.0;

    if (E != 0.0 || D != 0.0)
    {
        a0 = C + I * k + D * k2;
        a1 = 2.0 * (C - D * k2);
        a2 = C - I * k + D * k2;
        b0 = A + B * k + E * k2;
        b1 = 2.0 * (A - E * k2);
        b2 = A - B * k + E * k2;
    }
    else if (B != 0.0 || I != 0.0)
    {
        // First order: a2 and b2 stay 0, so the conversion below works on the same five
        // coefficients.
        a0 = C + I * k;
        a1 = C - I * k;
        b0 = A + B * k;
        b1 = A - B * k;
    }

    a1 /= a0;
    a2 /= a0;
    b0 /= a0;
    b1 /= a0;
    b2 /= a0;

    // Biquad to state-variable filter. The complex roots cover both the
    // second-order (microphone) and the first-order (line) network, whose
    // radicands are negative.
    const auto z1 = std::sqrt (std::complex<double> (-(1.0 + a1 + a2), 0.0));
    const auto z2 = std::sqrt (std::complex<double> (a1 - 1.0 - a2, 0.0));
    // Both roots are purely imaginary here, so their product is real and negative and their
    // quotient real and positive. The negative m cancels the sign of a2 - 1, which makes inputR
    // positive.
    const auto m = (z1 * z2).real();

    targets[TargetIndex::inputG] = (z1 / z2).real();
    targets[TargetIndex::inputR] = (a2 - 1.0) / m;
    targets[TargetIndex::inputHighPass] = (b0 - b1 + b2) / (1.0 - a1 + a2);
    targets[TargetIndex::inputBandPass] = 2.0 * (b2 - b0) / m;
    // The numerator sum is proportional to A, which is 0 in both networks, so apart from rounding
    // there is no low-pass share and DC is blocked.
    targets[TargetIndex::inputLowPass] = (b0 + b1 + b2) / (1.0 + a1 + a2);
}

// A further change during the window restarts the full count for every channel, so the output
// stays muted and just the latest pending tube and bias are applied.
void Veldt3KDsp::startSwitchWindow()
{
    for (int32_t c = 0; c < maxChannels; ++c)
    {
        targets[TargetIndex::switchWindow + c] = 1.0;
        switchCounters[c] = samplesIn (switchWindowSeconds, sampleRate);
        switchPending[c] = true;
    }

    targets[TargetIndex::mute] = 0.0;
}

void Veldt3KDsp::setParameter (int32_t index, float value)
{
    // Whoever calls, the controls stay in range: a value that is not a number
    // would stay in the smoothed controls until the next prepare, and Tube and
    // Bias are clamped where they become table indices.
    if (! std::isfinite (value))
        return;

    switch (index)
    {
        case 0: // Power
            powerOn.store (value > 0.5f, std::memory_order_relaxed);
            targets[TargetIndex::power] = value > 0.5f ? 1.0 : 0.0;
            break;

        case 1: // Phase: "In" keeps the polarity of the processed path
            targets[TargetIndex::phase] = value == 1.0f ? 1.0 : 0.0;
            break;

        case 2: // MicLine
            micLine = value;
            lineMode = value == 1.0f ? 1 : 0;
            targets[TargetIndex::line] = value == 1.0f ? 1.0 : 0.0;
            designBass();
            updateInputNetwork (input);
            break;

        case 3: // Tube
            tube = (int32_t) std::clamp (value, 0.0f, 2.0f);
            startSwitchWindow();
            pendingTube = 2 * tube;
            break;

        case 4: // Bias
            pendingBias = (int32_t) std::clamp (value, 0.0f, 1.0f);
            startSwitchWindow();
            break;

        case 5: // Mix
            targets[TargetIndex::mix] = value;
            break;

        case 6: // Bass
            bass = value;
            designBass();
            break;

        case 7: // Mid
            designMid (value);
            break;

        case 8: // Treble
            treble = value;
            designTreble();
            break;

        case 9: // Input
            updateInputNetwork (value);
            break;

        case 10: // Output
        {
            const auto x = std::clamp ((double) value, 0.0, 1.0);
            targets[TargetIndex::outputDrive] = interpolateTable (outputDriveTable, x);
            targets[TargetIndex::outputPostGain] = decibelsToGain (interpolateTable (outputPostGainDb, x));
            break;
        }

        default:
            break;
    }
}

// Each call counts one base-rate sample for one channel. At 48 kHz the count starts at 19200 and
// the switch point comes when it reaches 4800, after 14400 calls or 0.3 s.
void Veldt3KDsp::advanceSwitchWindow (int32_t c)
{
    if (! switchWindowActive (c))
        return;

    --switchCounters[c];

    // The pending flag makes this run once per window; the counter test alone would hold for the
    // whole tail.
    if (switchCounters[c] <= switchTailSeconds * sampleRate && switchPending[c])
    {
        // The switch point: the output is muted, so curves and states can jump.
        targets[TargetIndex::tubeTrim] = decibelsToGain (tubeTrimDb[tube]);
        setParameter (8, treble); // the treble shelf follows the valve type
        // The applied values must be set before the gain lookup and loadSteadyState(), which index
        // their tables with them. Gains and mute are shared, so each channel writes them again,
        // while the states loaded are its own.
        appliedBias = pendingBias;
        appliedTube = pendingTube;
        outputTransformerGain = decibelsToGain (outputTransformerGainDb[appliedTube / 2]);
        loadSteadyState (c);
        targets[TargetIndex::mute] = 1.0;
        switchPending[c] = false;
    }

    if (switchCounters[c] <= 0)
        targets[TargetIndex::switchWindow + c] = 0.0;
}

bool Veldt3KDsp::switchEventDue (int32_t c) const noexcept
{
    if (! switchWindowActive (c))
        return false;

    // Past the end the window's target is already 0 and the steps only count.
    const auto counter = switchCounters[c] - 1;
    return (counter <= switchTailSeconds * sampleRate && switchPending[c]) || (counter <= 0 && targets[TargetIndex::switchWindow + c] != 0.0);
}

// Puts one channel's filters, transformers and feedback at the stored values for the applied tube,
// bias and input mode, so they need not settle from their previous contents.
void Veldt3KDsp::loadSteadyState (int32_t c)
{
    using E = SteadyStateEntry;
    const auto tubeIndex = (std::size_t) (appliedTube / 2);
    const auto bias = (std::size_t) appliedBias;
    const auto& row = steadyStates[(std::size_t) lineMode][bias][tubeIndex];
    // Both input networks run in either mode, so each takes its own mode's row.
    const auto& lineRow = steadyStates[1][bias][tubeIndex];
    const auto& micRow = steadyStates[0][bias][tubeIndex];

    const auto loadPair = [] (double (&state)[2], const SteadyStateRow& source, int32_t first)
    {
        state[0] = source[(std::size_t) first];
        state[1] = source[(std::size_t) first + 1];
    };

    inputTransformerState[c] = row[E::inputTransformerState];
    inputTransformerFlux[c] = row[E::inputTransformerFlux];
    stage1Shift[c] = row[E::stage1Shift];
    loadPair (lineNetworkState[c], lineRow, E::inputNetworkS1);
    loadPair (micNetworkState[c], micRow, E::inputNetworkS1);
    loadPair (postStage2HighPassState[c], row, E::postStage2HighPass);
    loadPair (bassState[c], row, E::bass);
    loadPair (midState[c], row, E::mid);
    loadPair (trebleState[c], row, E::treble);
    stage3Feedback[c] = row[E::stage3Feedback];
    outputSag[c] = row[E::outputSag];
    loadPair (preStage3HighPassState[c], row, E::preStage3HighPass);
    loadPair (postStage3HighPassState[c], row, E::postStage3HighPass);
    loadPair (postOutputHighPassState[c], row, E::postOutputHighPass);
    loadPair (voicing700State[c], row, E::voicing700);
    loadPair (voicing150State[c], row, E::voicing150);
    loadPair (voicing26kState[c], row, E::voicing26k);
    outputTransformerState[c] = row[E::outputTransformerState];
    outputTransformerFlux[c] = row[E::outputTransformerFlux];
}

void Veldt3KDsp::resetToDefaults()
{
    powerOn.store (true, std::memory_order_relaxed);
    tube = 0;
    targets[TargetIndex::power] = 1.0;
    targets[TargetIndex::phase] = 1.0;
    bass = 0.5f;
    treble = 0.5f;
    input = 0.5f;

    micLine = 1.0f;
    lineMode = 1;
    targets[TargetIndex::line] = 1.0;

    designBass();

    // Arm the start-up window: muted for 0.3 s while the circuit settles, then
    // the default valve type and bias come in.
    startSwitchWindow();
    // The defaults are only pending here; they become the applied values at the switch point.
    pendingBias = 1;
    pendingTube = 0;

    targets[TargetIndex::mix] = 1.0;

    BiquadCoefficients mid;
    // A gain of 1 is what designMid (0.5f) would arrive at, since 24 x 0.5 - 12 is 0 dB.
    designMatchedBiquad (mid, FilterType::peak, oversampling * sampleRate, 400.0, 0.6, 1.0);
    setTargetFilter (TargetIndex::midFilter, mid);

    designTreble();
    updateInputNetwork (0.5f);

    targets[TargetIndex::outputPostGain] = 0.8953647655495938;
    targets[TargetIndex::outputDrive] = 0.00802685;
}

double Veldt3KDsp::getMeterValue (int32_t)
{
    if (! powerOn.load (std::memory_order_relaxed))
        return 0.0;

    // Loaded once, so the test and the returned value use the same reading even if the meter is
    // updated meanwhile.
    const auto value = meterValue.load (std::memory_order_relaxed);
    return value > 0.0 ? std::min (value, 1.0) : 0.0; // not-a-number reads as 0
}

} // namespace QVL
