#pragma once

#include "Veldt3KDsp.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace QVL::Testing
{

/** Drives a Veldt3KDsp with whole signals, one channel buffer per channel. */
template <typename Sample = double>
struct DspRig
{
    explicit DspRig (double rate = 44100.0, int32_t channels = 2, int32_t block = 512)
        : sampleRate (rate), numChannels (channels), blockSize (block)
    {
        dsp.prepare (rate, block, channels, channels);
    }

    /** Runs the signal (the same on every channel) in blocks; returns channel 0's output. */
    std::vector<Sample> run (const std::vector<Sample>& signal)
    {
        std::vector<std::vector<Sample>> buffers ((size_t) numChannels, signal);
        std::vector<Sample*> pointers;

        for (auto& b : buffers)
            pointers.push_back (b.data());

        for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
        {
            const auto n = (int32_t) std::min<size_t> ((size_t) blockSize, signal.size() - start);
            std::vector<Sample*> offset;

            for (auto* p : pointers)
                offset.push_back (p + start);

            dsp.process (n, offset.data(), offset.data());
        }

        return buffers[0];
    }

    std::vector<Sample> runSilence (double seconds) { return run (std::vector<Sample> ((size_t) (seconds * sampleRate), Sample (0))); }

    /** Lets the start-up window pass, then snaps every control to its target
        with an unchanged prepare, so the chain starts unmuted and settled. */
    void settle()
    {
        runSilence (0.5);
        dsp.prepare (sampleRate, blockSize, numChannels, numChannels);
    }

    Veldt3KDsp dsp;
    double sampleRate;
    int32_t numChannels;
    int32_t blockSize;
};

inline std::vector<double> sine (double frequency, double amplitude, double sampleRate, size_t length)
{
    std::vector<double> s (length);

    for (size_t i = 0; i < length; ++i)
        s[i] = amplitude * std::sin (2.0 * 3.141592653589793 * frequency * (double) i / sampleRate);

    return s;
}

inline double maxAbs (const std::vector<double>& x, size_t from = 0)
{
    double m = 0.0;

    for (size_t i = from; i < x.size(); ++i)
        m = std::max (m, std::abs (x[i]));

    return m;
}

} // namespace QVL::Testing
