/*
 * Builds a synthetic test recording in memory, one channel at a time. The first sample of each
 * non-empty channel becomes a full-scale impulse, then the channel index picks the tone: even
 * channels go to the sweep writer, odd ones to the burst writer. Both writers fill the vector in
 * place from a shared start frame, counting time from that frame, and shape their edges with the
 * same fade.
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
constexpr double sweepEndHz = 20000.0;
constexpr double burstHz = 1000.0;
constexpr double burstOnSeconds = 0.05;
constexpr double burstPeriodSeconds = 0.2;

double fade (double t, double length)
{
    const auto edge = std::min (t, length - t);
    return std::clamp (edge / fadeSeconds, 0.0, 1.0);
}

void writeSweep (std::vector<double>& channel, double sampleRate, size_t start)
{
    // The size difference below is unsigned and would wrap if the channel ended before the start
    // frame.
    if (start >= channel.size())
        return;

    const auto length = (double) (channel.size() - start) / sampleRate;
    // Keeps the sweep below half the sample rate, where it would alias: 44100 Hz ends at 19845 Hz,
    // 48000 Hz at 20000 Hz.
    const auto endHz = std::min (sweepEndHz, 0.45 * sampleRate);
    const auto rate = std::log (endHz / sweepStartHz);

    for (size_t i = start; i < channel.size(); ++i)
    {
        const auto t = (double) (i - start) / sampleRate;
        // This is the integral of a frequency growing exponentially from sweepStartHz to endHz;
        // putting the momentary frequency straight into sin (f * t) would sweep too far.
        const auto phase = 2.0 * pi * sweepStartHz * length / rate * (std::exp (t / length * rate) - 1.0);
        channel[i] = amplitude * fade (t, length) * std::sin (phase);
    }
}

void writeBursts (std::vector<double>& channel, double sampleRate, size_t start)
{
    for (size_t i = start; i < channel.size(); ++i)
    {
        const auto t = (double) (i - start) / sampleRate;
        const auto inPeriod = std::fmod (t, burstPeriodSeconds);

        // The sine runs on t, not inPeriod, yet each burst starts at phase zero, because 0.2 s
        // holds exactly 200 cycles of 1 kHz.
        if (inPeriod < burstOnSeconds)
            channel[i] = amplitude * fade (inPeriod, burstOnSeconds) * std::sin (2.0 * pi * burstHz * t);
    }
}
} // namespace

AudioData makeTestSignal (double sampleRate, double seconds, size_t numChannels)
{
    const auto numFrames = (size_t) std::llround (seconds * sampleRate);
    AudioData signal (sampleRate, numChannels, numFrames);
    const auto toneStart = (size_t) std::llround (pauseSeconds * sampleRate);

    for (size_t c = 0; c < numChannels; ++c)
    {
        auto& channel = signal.channels[c];

        if (channel.empty())
            continue;

        channel[0] = 1.0;

        if (c % 2 == 0)
            writeSweep (channel, sampleRate, toneStart);
        else
            writeBursts (channel, sampleRate, toneStart);
    }

    return signal;
}

} // namespace QVL::Host
