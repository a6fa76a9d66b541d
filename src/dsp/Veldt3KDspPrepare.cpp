#include "Veldt3KDsp.h"

#include "CircuitElements.h"
#include "CircuitTables.h"
#include "FilterDesigners.h"
#include "OversamplingFilters.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace QVL
{

namespace
{
constexpr double smoothingSeconds = 0.05;
constexpr double stage1ShiftSeconds = 0.09; // at the oversampled rate
constexpr double sagSeconds = 0.05875; // at the oversampled rate
constexpr double transformerFluxLeakSeconds = 1.0; // at the base rate
constexpr double twoPi = 6.283185307179586;

// Interstage coupling high-passes, by their angular corner (rad/s).
constexpr double postStage2Corner = 100.0;
constexpr double preStage3Corner = 13.774104683195592; // 1 / 0.0726
constexpr double postStage3Corner = 45.45454545454546; // 1 / 0.022
constexpr double postOutputCorner = 100.0;
constexpr double transformerCorner = 3.330088212805181; // 0.53 Hz
} // namespace

void Veldt3KDsp::designOversamplingFilters()
{
    QVL::designOversamplingFilters (oversampling, upsamplerCoefficients, downsamplerCoefficients);

    // The histories hand their windows over oldest first: reverse each
    // interpolation branch, and put decimation tap k (entered k sub-samples
    // ago, tap 0 reading the oldest entry) where the window holds that entry.
    std::fill (std::begin (upsamplerWindowTaps), std::end (upsamplerWindowTaps), 0.0);

    for (int32_t phase = 0; phase < oversampling; ++phase)
        for (int32_t m = 0; m < firTapsPerPhase; ++m)
            upsamplerWindowTaps[polyphaseTapIndex (oversampling, phase, m)] = upsamplerCoefficients[phase * firTapsPerPhase + firTapsPerPhase - 1 - m];

    const auto length = 32 * oversampling + 1;
    downsamplerWindowTaps[0] = downsamplerCoefficients[0];

    for (int32_t m = 1; m < length; ++m)
        downsamplerWindowTaps[m] = downsamplerCoefficients[length - m];
}

void Veldt3KDsp::designFixedFilters()
{
    const auto fs = sampleRate;
    const auto F = oversampling * fs;

    designCookbookBiquad (postStage2HighPass, FilterType::firstOrderHighPass, F, postStage2Corner / twoPi, 0.707, 1.0);
    designCookbookBiquad (preStage3HighPass, FilterType::firstOrderHighPass, F, preStage3Corner / twoPi, 0.707, 1.0);
    designCookbookBiquad (postStage3HighPass, FilterType::firstOrderHighPass, F, postStage3Corner / twoPi, 0.707, 1.0);
    designCookbookBiquad (postOutputHighPass, FilterType::firstOrderHighPass, F, postOutputCorner / twoPi, 0.707, 1.0);

    stage1ShiftCoefficient = 1.0 - std::exp (-1.0 / (stage1ShiftSeconds * F));
    stage1ShiftFactor = stage1ShiftFactorValue;
    stage3FeedbackFactor = stage3FeedbackFactorValue;
    sagCoefficient = 1.0 - std::exp (-1.0 / (sagSeconds * F));
    sagFactor = sagFactorValue;

    inputTransformerGain = 1.0;
    outputTransformerGain = 1.0; // the valve type's gain comes at the next switch point
    transformerFluxLeak = 1.0 - std::exp (-1.0 / (transformerFluxLeakSeconds * fs));
    inputTransformerFluxGain = 48.3412769135275;
    outputTransformerFluxGain = 1.74028596888699;
    // Designed for the oversampled rate but run at the base rate: its corner
    // there is 0.53 x oversampling Hz.
    designCookbookBiquad (transformerHighPass, FilterType::firstOrderHighPass, F, transformerCorner / twoPi, 0.707, 1.0);

    // Voicing: three fixed cuts at the base rate, each the inverted boost.
    const auto designCut = [&] (int32_t targetIndex, int32_t type, double frequency, double q, double gain)
    {
        BiquadCoefficients c;
        designMatchedBiquad (c, type, fs, frequency, q, gain);
        invertBiquad (c);
        setTargetFilter (targetIndex, c);
    };

    // The designed gains as the voicing was measured: 12 dB, 4.7 dB and 10 dB
    // to the last digit (pow() lands one unit in the last place off for two).
    designCut (TargetIndex::voicing700, FilterType::peak, 700.0, 0.05, 3.9810717055349727);
    designCut (TargetIndex::voicing150, FilterType::peak, 150.0, 0.9, 1.7179083871575882);
    designCut (TargetIndex::voicing26k, FilterType::highShelf, 26000.0, 0.8, 3.162277660168379);

    targets[TargetIndex::tubeTrim] = 1.0; // the valve type's trim comes at the next switch point

    designCookbookBiquad (meterLowPass, FilterType::lowPass, fs, 2.0, 0.45, 1.0);
}

void Veldt3KDsp::prepare (double newSampleRate, int32_t newBlockSize, int32_t newNumInputChannels, int32_t newNumOutputChannels)
{
    const bool changed = ! (newSampleRate == sampleRate) // a not-a-number rate always counts as a change
                         || newNumInputChannels != numInputChannels
                         || newNumOutputChannels != numOutputChannels
                         || newBlockSize != blockSize;

    if (changed)
    {
        blockSize = newBlockSize;
        sampleRate = newSampleRate;
        numInputChannels = newNumInputChannels;
        numOutputChannels = newNumOutputChannels;

        smoothingCoefficient = 1.0 - std::exp (-1.0 / (smoothingSeconds * sampleRate));
        numSmoothed = numTargets;

        oversampling = sampleRate < 50000.0 ? 4 : (sampleRate < 100000.0 ? 2 : 1);
        designOversamplingFilters();

        const auto channels = std::max (0, std::min (numInputChannels, numOutputChannels));
        upsamplerHistory = upsamplerHistory->makeSuccessor (channels, firTapsPerPhase);
        downsamplerHistory = downsamplerHistory->makeSuccessor (channels, 32 * oversampling + 1);
        dryDelay = dryDelay->makeSuccessor (channels, 32);

        inverseSampleRate = 1.0 / sampleRate;
        designFixedFilters();
        resetToDefaults();
    }

    std::copy (targets, targets + numTargets, smoothed);

    upsamplerHistory->clear();
    downsamplerHistory->clear();
    dryDelay->clear();

    std::fill (meterState, meterState + 4, 0.0);
    meterValue.store (0.0, std::memory_order_relaxed);

    const auto channels = std::max (0, std::min ({ numInputChannels, numOutputChannels, maxChannels }));

    for (int32_t c = 0; c < channels; ++c)
        loadSteadyState (c);
}

} // namespace QVL
