// The sample loop of Veldt3KDsp held to the plain reference rendition of the
// chain (ReferenceChain) over a table of scenarios, for both overloads and
// both builds of the loop.

#include "ReferenceChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

using QVL::Veldt3KDsp;
using QVL::Testing::ReferenceChain;

namespace
{
constexpr int32_t prepareAgain = -1; // in place of a parameter index: an unchanged prepare

struct Change
{
    double seconds;
    int32_t parameter;
    float value;
};

enum class Signal
{
    noise, // moderate broadband level
    hot, // loud enough to drive the stages to their curve ends with Input and Output up
    lowAndLoud, // a few hertz at full scale: saturates the transformer cores
    clicks, // lowAndLoud with clicks of +52 dBFS, which step the input core past full flux
    absurd // noise with samples far beyond the wet path's limit, and non-finite ones
};

struct Scenario
{
    std::string name;
    double rate;
    int32_t channels;
    int32_t blockSize;
    Signal signal;
    double seconds;
    std::vector<Change> changes;
};

/** Channel c's input: a different signal on every channel, representable in
    float so that both overloads see the same samples. */
std::vector<double> inputOf (const Scenario& s, int32_t c)
{
    const auto length = (size_t) (s.seconds * s.rate);
    std::mt19937 random (17u + (unsigned) c);
    std::uniform_real_distribution<double> d (-1.0, 1.0);
    std::vector<double> x (length);

    for (size_t i = 0; i < length; ++i)
    {
        const auto t = (double) i / s.rate;
        double v = 0.0;

        if (s.signal == Signal::noise)
            v = 0.3 * d (random);
        else if (s.signal == Signal::hot)
            v = 1.5 * d (random) + std::sin (2.0 * 3.141592653589793 * 110.0 * t);
        else
            v = 1.5 * std::sin (2.0 * 3.141592653589793 * (4.0 + c) * t) + 0.05 * d (random);

        if (s.signal == Signal::clicks && i % 2205 == 100)
            v += v > 0.0 ? 400.0 : -400.0;

        x[i] = (double) (float) v;

        // Magnitudes at which the dry part cancels exactly, so both chains give 0 there.
        if (s.signal == Signal::absurd && (i == length / 2 || i == length / 2 + 1000))
            x[i] = i == length / 2 ? 1.0e30 : -1.0e30;
        if (s.signal == Signal::absurd && i == length / 2 + 3000)
            x[i] = c == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    }

    return x;
}

/** The chain under test, driven like the reference. */
struct RealChain
{
    explicit RealChain (bool avx2) { dsp.useAvx2 = avx2; }

    void prepare (double rate, int32_t block, int32_t in, int32_t out) { dsp.prepare (rate, block, in, out); }
    void setParameter (int32_t index, float value) { dsp.setParameter (index, value); }

    template <typename Sample>
    void process (int32_t numSamples, Sample* const* inputs, Sample* const* outputs)
    {
        dsp.process (numSamples, inputs, outputs);
    }

    Veldt3KDsp dsp;
};

struct Rendering
{
    std::vector<std::vector<double>> outputs;
    std::vector<double> meter; // after every block
};

/** Runs the scenario in place through a chain, in its blocks, cut wherever a change falls. */
template <typename Sample, typename Chain>
Rendering render (Chain& chain, const Scenario& s)
{
    chain.prepare (s.rate, s.blockSize, s.channels, s.channels);

    std::vector<std::vector<Sample>> buffers;

    for (int32_t c = 0; c < s.channels; ++c)
    {
        const auto x = inputOf (s, c);
        buffers.emplace_back (x.begin(), x.end());
    }

    const auto length = buffers[0].size();
    Rendering r;
    size_t next = 0;

    const auto sampleOf = [&s] (const Change& c)
    { return (size_t) std::llround (c.seconds * s.rate); };

    for (size_t start = 0; start < length;)
    {
        for (; next < s.changes.size() && sampleOf (s.changes[next]) <= start; ++next)
        {
            if (s.changes[next].parameter == prepareAgain)
                chain.prepare (s.rate, s.blockSize, s.channels, s.channels);
            else
                chain.setParameter (s.changes[next].parameter, s.changes[next].value);
        }

        auto end = std::min (length, start + (size_t) s.blockSize);

        if (next < s.changes.size())
            end = std::min (end, sampleOf (s.changes[next]));

        std::vector<Sample*> pointers;

        for (auto& b : buffers)
            pointers.push_back (b.data() + start);

        chain.process ((int32_t) (end - start), pointers.data(), pointers.data());
        r.meter.push_back (chain.dsp.meterValue.load());
        start = end;
    }

    for (auto& b : buffers)
        r.outputs.emplace_back (b.begin(), b.end());

    return r;
}

double maxAbs (const std::vector<double>& x)
{
    double m = 0.0;

    for (const auto v : x)
        m = std::max (m, std::abs (v));

    return m;
}

// Parameter indices
constexpr int32_t power = 0, phase = 1, micLine = 2, tube = 3, bias = 4, mix = 5;
constexpr int32_t bass = 6, mid = 7, treble = 8, input = 9, output = 10;

/** The start-up window's switch point falls at 0.3 s and the mute has
    opened by about 0.45 s, so the changes come after that unless they test
    the window itself. */
std::vector<Scenario> scenarios()
{
    return {
        { "Line, Mix and Phase", 44100.0, 2, 512, Signal::noise, 0.9, { { 0.45, mix, 0.3f }, { 0.6, phase, 0.0f }, { 0.75, mix, 1.0f } } },
        { "Mic to Line and back", 48000.0, 1, 37, Signal::noise, 1.0, { { 0.0, micLine, 0.0f }, { 0.5, micLine, 1.0f }, { 0.62, micLine, 0.0f }, { 0.85, micLine, 1.0f } } },
        { "Power off and on", 44100.0, 2, 1, Signal::noise, 0.8, { { 0.45, power, 0.0f }, { 0.6, power, 1.0f } } },
        { "Tube restarted in its window, then Bias, mixed", 96000.0, 2, 37, Signal::noise, 1.6, { { 0.0, mix, 0.5f }, { 0.5, tube, 2.0f }, { 0.7, tube, 1.0f }, { 1.05, bias, 0.0f } } },
        { "Every EQ knob, Line", 192000.0, 2, 512, Signal::noise, 0.9, { { 0.4, bass, 0.9f }, { 0.4, mid, 0.15f }, { 0.4, treble, 0.85f }, { 0.5, input, 0.8f }, { 0.5, output, 0.7f }, { 0.65, bass, 0.1f }, { 0.65, mid, 0.9f }, { 0.65, treble, 0.2f }, { 0.7, input, 0.2f }, { 0.7, output, 0.3f } } },
        { "Every EQ knob, Mic", 44100.0, 1, 512, Signal::noise, 0.9, { { 0.0, micLine, 0.0f }, { 0.4, bass, 0.1f }, { 0.4, mid, 0.95f }, { 0.45, treble, 0.05f }, { 0.5, input, 0.9f }, { 0.5, output, 0.8f }, { 0.7, treble, 1.0f }, { 0.7, bass, 1.0f } } },
        { "Mic driven to the curve ends", 44100.0, 2, 37, Signal::hot, 0.8, { { 0.0, micLine, 0.0f }, { 0.0, input, 1.0f }, { 0.0, output, 1.0f } } },
        { "Line driven to the curve ends", 96000.0, 1, 512, Signal::hot, 0.8, { { 0.0, input, 1.0f }, { 0.0, output, 1.0f }, { 0.5, mix, 0.7f } } },
        { "Mic, transformer cores saturated", 44100.0, 1, 37, Signal::lowAndLoud, 1.0, { { 0.0, micLine, 0.0f }, { 0.0, output, 0.9f } } },
        { "Mic, cores saturated, clicks on top", 44100.0, 2, 512, Signal::clicks, 1.0, { { 0.0, micLine, 0.0f } } },
        { "Absurd samples, Mic", 44100.0, 2, 37, Signal::absurd, 1.4, { { 0.0, micLine, 0.0f } } },
        { "Absurd samples, Line", 96000.0, 1, 512, Signal::absurd, 1.4, {} },
        { "Line, cores saturated, Bias Low", 192000.0, 2, 1, Signal::lowAndLoud, 0.7, { { 0.0, bias, 0.0f }, { 0.0, input, 1.0f }, { 0.0, output, 1.0f } } },
        { "Unchanged prepare while playing", 48000.0, 2, 512, Signal::noise, 0.9, { { 0.0, micLine, 0.0f }, { 0.55, prepareAgain, 0.0f } } },
        { "Bias then Tube, Mic", 192000.0, 1, 37, Signal::noise, 1.3, { { 0.0, micLine, 0.0f }, { 0.5, bias, 0.0f }, { 0.62, tube, 1.0f } } },
        { "Sample by sample: Mic/Line, Mix, Tube", 96000.0, 2, 1, Signal::noise, 1.0, { { 0.45, micLine, 0.0f }, { 0.5, mix, 0.6f }, { 0.55, tube, 2.0f }, { 0.6, micLine, 1.0f } } },
        { "Power off from the start, Phase", 48000.0, 1, 512, Signal::noise, 0.8, { { 0.0, power, 0.0f }, { 0.0, phase, 0.0f }, { 0.5, power, 1.0f } } },
    };
}

/** How far the real loop may stray from the reference (see the test): its
    outputs relative to the scenario's peak output, the meter absolutely. */
constexpr double relativeTolerance = 1e-11;
constexpr double meterTolerance = 1e-9;
} // namespace

// The real loop computes the same chain with its constants folded (the valve
// loops' updates, the curve positions, the stage 2 centre), its FIR sums split
// into partial sums and, in the AVX2 build, fused multiply-adds, so it rounds
// differently from the reference at every step: the two agree to rounding, not
// bit for bit. The chain is stable and its curves are continuous, so rounding
// differences do not grow without bound, but the chain amplifies them on their
// way out: the valve stages work at hundreds of volts with slopes of tens, and
// the input network's state-variable filter cancels large terms. Measured, the
// outputs differ by 1e-13 to 5e-13 of the peak in most scenarios and by up to
// 5e-12 where the stages are driven to their curve ends; 1e-11 of the peak is
// that with a margin, and far below what any fault in the chain changes. The
// meter's 2 Hz low-pass runs in direct form I, whose recursion turns those
// input differences into rounding noise about a thousand times larger (up to
// 1e-10 seen), so the meter is held to 1e-9 absolutely.
TEST (ReferenceChainTest, RealLoopFollowsTheReferenceInEveryScenario)
{
    const bool avx2Here = Veldt3KDsp().useAvx2;

    if (! avx2Here)
        std::cout << "[ note     ] no AVX2 here: only the baseline build is compared\n";

    double worst = 0.0;
    std::string worstLabel;

    for (const auto& s : scenarios())
    {
        ReferenceChain reference;
        const auto expected = render<double> (reference, s);

        double peak = 0.0;

        for (const auto& o : expected.outputs)
            peak = std::max (peak, maxAbs (o));

        const auto tolerance = relativeTolerance * peak;

        for (const bool avx2 : { false, true })
        {
            if (avx2 && ! avx2Here)
                continue;

            for (const bool single : { false, true })
            {
                RealChain real (avx2);
                const auto actual = single ? render<float> (real, s) : render<double> (real, s);
                const auto label = s.name + (avx2 ? ", AVX2" : ", baseline") + (single ? ", float" : ", double");

                for (size_t c = 0; c < expected.outputs.size(); ++c)
                {
                    for (size_t i = 0; i < expected.outputs[c].size(); ++i)
                    {
                        const auto e = expected.outputs[c][i];
                        // The float overload rounds its result once more, by less than a float step.
                        const auto difference = std::abs (actual.outputs[c][i] - e) - (single ? std::abs (e) * 0x1p-23 : 0.0);
                        ASSERT_LE (difference, tolerance) << label << ": channel " << c << ", sample " << i << ", reference " << e << ", peak " << peak;

                        if (difference / peak > worst)
                        {
                            worst = difference / peak;
                            worstLabel = label;
                        }
                    }
                }

                for (size_t b = 0; b < expected.meter.size(); ++b)
                    ASSERT_NEAR (actual.meter[b], expected.meter[b], meterTolerance) << label << ": meter after block " << b;
            }
        }
    }

    std::cout << "[ note     ] largest difference " << worst << " of the peak (" << worstLabel << ")\n";
}
