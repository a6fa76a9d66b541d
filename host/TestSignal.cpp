/*
 * Computes each sample from its channel and frame number alone, so the block size of the reads
 * does not change the signal. The constructor turns seconds into frame counts, and read() steps
 * through them, asking sampleAt() for the impulse, the pause or the channel's tone.
 */
#include "TestSignal.h"

#include <algorithm>
#include <cmath>

namespace QVL::Host
{

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double amplitude = 0.5;
constexpr double pauseSeconds = 0.1; // after the impulse, before the tones
constexpr double fadeSeconds = 0.005; // ramps keep the tones free of clicks
constexpr double sweepStartHz = 20.0;
constexpr double sweepTopHz = 20000.0;
constexpr double burstHz = 1000.0;
constexpr double burstOnSeconds = 0.05;
constexpr double burstPeriodSeconds = 0.2;

// Gain for a tone at time t of its length: 2.5 ms from either end gives 0.5, and 5 ms or more
// gives 1.
double fade (double t, double length)
{
    const auto edge = std::min (t, length - t);
    return std::clamp (edge / fadeSeconds, 0.0, 1.0);
}
} // namespace

// sweepSeconds is computed from numFrames and toneStart, so those must stay declared before it.
// The sweep's top stays below half the rate: 19845 Hz at 44100.
TestSignal::TestSignal (double rate, double seconds, size_t channelCount)
    : sampleRate (rate),
      numChannels (channelCount),
      numFrames ((uint64_t) std::llround (seconds * rate)),
      toneStart ((uint64_t) std::llround (pauseSeconds * rate)),
      sweepSeconds (numFrames > toneStart ? (double) (numFrames - toneStart) / rate : 0.0),
      sweepLogRatio (std::log (std::min (sweepTopHz, 0.45 * rate) / sweepStartHz))
{
}

double TestSignal::sampleAt (size_t channel, uint64_t frame) const
{
    if (frame == 0)
        return 1.0;

    if (frame < toneStart)
        return 0.0;

    const auto t = (double) (frame - toneStart) / sampleRate;

    if (channel % 2 == 0)
    {
        // The integral of a frequency that grows exponentially from sweepStartHz. When
        // sweepSeconds is 0, the signal ends before the tones and read() asks for no frame that
        // gets here.
        const auto phase = 2.0 * pi * sweepStartHz * sweepSeconds / sweepLogRatio * (std::exp (t / sweepSeconds * sweepLogRatio) - 1.0);
        return amplitude * fade (t, sweepSeconds) * std::sin (phase);
    }

    // The sine runs on t, yet each burst starts at a zero crossing, because a 0.2 s period holds
    // 200 whole cycles.
    const auto inPeriod = std::fmod (t, burstPeriodSeconds);
    return inPeriod < burstOnSeconds ? amplitude * fade (inPeriod, burstOnSeconds) * std::sin (2.0 * pi * burstHz * t) : 0.0;
}

size_t TestSignal::read (double* const* channels, size_t numFramesWanted)
{
    const auto count = (size_t) std::min<uint64_t> (numFramesWanted, numFrames - position);

    for (size_t c = 0; c < numChannels; ++c)
        for (size_t i = 0; i < count; ++i)
            channels[c][i] = sampleAt (c, position + i);

    position += count;
    return count;
}

AudioData makeTestSignal (double sampleRate, double seconds, size_t numChannels)
{
    TestSignal signal (sampleRate, seconds, numChannels);
    return readAll (signal);
}

} // namespace QVL::Host
