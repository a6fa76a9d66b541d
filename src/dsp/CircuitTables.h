#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace QVL
{

// Valve type and bias ----------------------------------------------------------

inline constexpr double tubeTrimDb[3] = { 0.0, -0.2, -1.0 }; // dB by tube index
inline constexpr double stage1OperatingPoint[2] = { 172.0, 255.0 }; // V by bias index
inline constexpr double stage3OperatingPoint[2] = { 180.0, 280.0 }; // V by bias index
inline constexpr double outputStageSupply = 305.0; // V

// Resting-point feedback of the valve stages; the sample loop and the curves'
// fixed points both use them.
inline constexpr double stage1ShiftFactorValue = 0.008181818181818182;
inline constexpr double stage3FeedbackFactorValue = 0.00045454545454545455; // 1 / 2200
inline constexpr double sagFactorValue = 0.03133333333333333;

// Settled circuit states -------------------------------------------------------

/** Where each circuit state of one channel sits in a steady-state row. */
struct SteadyStateEntry
{
    enum : int32_t
    {
        inputTransformerState = 0,
        inputTransformerFlux = 1,
        stage1Shift = 2,
        inputNetworkS1 = 3,
        inputNetworkS2 = 4,
        postStage2HighPass = 5,
        bass = 7,
        mid = 9,
        treble = 11,
        stage3Feedback = 13,
        outputSag = 14,
        preStage3HighPass = 15,
        postStage3HighPass = 17,
        postOutputHighPass = 19,
        voicing700 = 21,
        voicing150 = 23,
        voicing26k = 25,
        outputTransformerState = 27,
        outputTransformerFlux = 28,
        rowSize = 29
    };
};

/** The states of a channel that are not near zero once the chain has settled
    on silence (44100 Hz, oversampling 4, six significant digits). Every other
    state settles to 0. */
struct RestingState
{
    double stage1Shift; // V
    double micNetworkInput; // V, held in the microphone network's s2
    double stage3Feedback; // V
    double outputSag; // V
    double postStage3HighPass; // z1 holding off stage 3's resting voltage
    double postOutputHighPass; // z1 holding off the output stage's resting voltage
};

inline constexpr RestingState restingStates[2][3] = {
    // Bias Low: tubes A, B, C
    { { 0.51221, 14.8937, 0.0496262, 0.839646, -70.8132, -83.4372 },
      { 0.59645, 13.492, 0.0533576, 0.951954, -62.6053, -82.3622 },
      { 0.692379, 11.8957, 0.0500267, 1.41042, -69.9322, -77.9739 } },
    // Bias High: tubes A, B, C
    { { 0.826489, 20.9642, 0.0814559, 0.839646, -100.784, -83.4372 },
      { 0.894503, 19.8324, 0.083539, 0.951954, -96.2018, -82.3622 },
      { 1.05536, 17.1557, 0.0819416, 1.41042, -99.7156, -77.9739 } }
};

using SteadyStateRow = std::array<double, SteadyStateEntry::rowSize>;
using SteadyStateTable = std::array<std::array<std::array<SteadyStateRow, 3>, 2>, 2>;

constexpr SteadyStateTable makeSteadyStates()
{
    SteadyStateTable table {};

    for (int32_t lineMode = 0; lineMode < 2; ++lineMode)
    {
        for (int32_t bias = 0; bias < 2; ++bias)
        {
            for (int32_t tube = 0; tube < 3; ++tube)
            {
                const auto& rest = restingStates[bias][tube];
                auto& row = table[(std::size_t) lineMode][(std::size_t) bias][(std::size_t) tube];
                row[SteadyStateEntry::stage1Shift] = rest.stage1Shift;
                // The line network's source is silent at rest; the microphone
                // network holds stage 1's resting output.
                row[SteadyStateEntry::inputNetworkS2] = lineMode == 0 ? rest.micNetworkInput : 0.0;
                row[SteadyStateEntry::stage3Feedback] = rest.stage3Feedback;
                row[SteadyStateEntry::outputSag] = rest.outputSag;
                row[SteadyStateEntry::postStage3HighPass] = rest.postStage3HighPass;
                row[SteadyStateEntry::postOutputHighPass] = rest.postOutputHighPass;
            }
        }
    }

    return table;
}

/** Settled per-channel states by [lineMode][bias][tube]. */
inline constexpr SteadyStateTable steadyStates = makeSteadyStates();

// Control curves ---------------------------------------------------------------

inline constexpr double bassCurves[2][3] = { { 0.0, 0.65, 1.0 }, { 0.0, 0.56, 1.0 } }; // Mic, Line rows
inline constexpr double trebleCurves[3][3] = { { 0.0, 0.5, 0.68 }, { 0.0, 0.55, 0.68 }, { 0.0, 0.45, 0.68 } }; // by tube
inline constexpr double inputPotCurve[3] = { 0.0352133, 0.25435, 1.0 }; // wiper position
inline constexpr double outputDriveTable[11] = { 0.00164417, 0.0026, 0.0036, 0.0046, 0.0056, 0.00802685, 0.01, 0.02, 0.04, 0.1, 0.3 };
inline constexpr double outputPostGainDb[13] = { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -0.96, -3.32, -5.86, -9.06, -10.17, -11.0, -11.61 };
inline constexpr double outputTransformerGainDb[3] = { 0.0, 0.0, 3.6 }; // by tube index

/** Linear interpolation over n equally spaced points on 0..1; x is clamped. */
constexpr double interpolateTable (const double* table, int32_t n, double x) noexcept
{
    x = x > 0.0 ? (x > 1.0 ? 1.0 : x) : 0.0; // NaN lands on 0, never outside the table
    const auto pos = (double) (n - 1) * x;
    const auto i = (int32_t) pos;
    const auto j = i < n - 2 ? i : n - 2;
    return table[i] + (table[j + 1] - table[i]) * (pos - (double) i);
}

template <int32_t n>
constexpr double interpolateTable (const double (&table)[n], double x) noexcept
{
    return interpolateTable (table, n, x);
}

} // namespace QVL
