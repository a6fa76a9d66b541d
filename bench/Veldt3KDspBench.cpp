// Veldt3KDsp::process on stereo blocks of 512, reported as real-time factor
// (seconds of audio per second of CPU) and nanoseconds per stereo sample.

#include "Veldt3KDsp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Both the prepare calls and the process calls use this size, so one benchmark iteration stands
// for 512 stereo samples.
constexpr int blockSize = 512;

// Holds a block that is processed in place: the benchmarks pass the same pointers as input and
// output. The output overwrites the signal, so the block must be refilled before the next call.
template <typename Sample>
struct StereoBlock
{
    StereoBlock() : left (blockSize), right (blockSize) {}

    // The caller owns phase and passes it back in, so the tones run on across block borders
    // without a jump.
    void fillProgram (double rate, long& phase)
    {
        // A loud two-tone signal with a little level movement, like music at mixing level.
        for (int i = 0; i < blockSize; ++i, ++phase)
        {
            const auto t = (double) phase / rate;
            // The level swings between 0.2 and 0.5 once in two seconds. The two tones sum to at
            // most 1.5, so the left channel stays within 0.75.
            const auto level = 0.35 + 0.15 * std::sin (2.0 * 3.141592653589793 * 0.5 * t);
            left[(size_t) i] = (Sample) (level * (std::sin (2.0 * 3.141592653589793 * 220.0 * t) + 0.5 * std::sin (2.0 * 3.141592653589793 * 3100.0 * t)));
            right[(size_t) i] = (Sample) (0.9 * (double) left[(size_t) i]);
        }
    }

    void fillSilence()
    {
        std::fill (left.begin(), left.end(), Sample (0));
        std::fill (right.begin(), right.end(), Sample (0));
    }

    Sample* channels[2];
    std::vector<Sample> left, right;

    // The array is filled here and not in the constructor, so its contents are valid only after
    // this call.
    Sample* const* pointers()
    {
        channels[0] = left.data();
        channels[1] = right.data();
        return channels;
    }
};

void reportRates (benchmark::State& state, double rate)
{
    // At 44100 Hz, 1000 iterations make 512000 samples, or about 11.6 seconds of audio. kIsRate
    // divides by the measured time, and kInvert turns samples per second into seconds per sample.
    const auto samples = (double) state.iterations() * blockSize;
    state.counters["x_real_time"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
    state.counters["s_per_stereo_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename Sample>
void processProgram (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    QVL::Veldt3KDsp dsp;
    dsp.prepare (rate, blockSize, 2, 2);
    dsp.setParameter (2, 0.0f); // Mic: every stage in the path

    StereoBlock<Sample> block;
    long phase = 0;

    // At 44100 Hz this is 86 blocks, or 44032 samples, just under one second of audio.
    for (int i = 0; i < (int) rate / blockSize; ++i) // past the start-up window
    {
        block.fillProgram (rate, phase);
        dsp.process (blockSize, block.pointers(), block.pointers());
    }

    for (auto _ : state)
    {
        // Generating the signal costs many sine calls, so it is kept out of the measured time.
        state.PauseTiming();
        block.fillProgram (rate, phase);
        state.ResumeTiming();
        dsp.process (blockSize, block.pointers(), block.pointers());
        benchmark::DoNotOptimize (block.left.data());
    }

    reportRates (state, rate);
}

/** Silence after a loud passage: the decaying states must not turn subnormal and slow the loop. */
template <typename Sample>
void processSilenceAfterLoudPassage (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    QVL::Veldt3KDsp dsp;
    dsp.prepare (rate, blockSize, 2, 2);

    StereoBlock<Sample> block;
    long phase = 0;

    // At 44100 Hz this runs 344 blocks, just under four seconds, with the left channel raised
    // eightfold to a peak of up to 6.
    for (int i = 0; i < 4 * (int) rate / blockSize; ++i)
    {
        block.fillProgram (rate, phase);
        for (auto& x : block.left)
            x *= Sample (8);
        dsp.process (blockSize, block.pointers(), block.pointers());
    }

    for (auto _ : state)
    {
        // The last call wrote its output into the block, so the zeros must be restored before each
        // pass. This fill is inside the measured time.
        block.fillSilence();
        dsp.process (blockSize, block.pointers(), block.pointers());
        benchmark::DoNotOptimize (block.left.data());
    }

    reportRates (state, rate);
}
} // namespace

// Repeated, with the median reported: one run on a shared machine can be off by tens of per cent.
constexpr int repetitions = 5;

BENCHMARK_TEMPLATE (processProgram, float)->Arg (44100)->Arg (96000)->Arg (192000)->Repetitions (repetitions)->ReportAggregatesOnly (true);
BENCHMARK_TEMPLATE (processProgram, double)->Arg (44100)->Arg (96000)->Arg (192000)->Repetitions (repetitions)->ReportAggregatesOnly (true);
BENCHMARK_TEMPLATE (processSilenceAfterLoudPassage, float)->Arg (44100)->Repetitions (repetitions)->ReportAggregatesOnly (true);
BENCHMARK_TEMPLATE (processSilenceAfterLoudPassage, double)->Arg (44100)->Repetitions (repetitions)->ReportAggregatesOnly (true);
