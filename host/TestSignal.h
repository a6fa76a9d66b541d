#pragma once

#include "AudioData.h"
#include "AudioSource.h"

namespace QVL::Host
{

/** The signal rendered when no input file is given, computed as it is read.
    Every channel starts with a unit impulse (latency and impulse response at
    a glance); after a pause, even channels carry a logarithmic sine sweep
    across the audio band and odd channels 1 kHz tone bursts, both at half
    full scale, so that a swapped or mixed-up channel shows. */
class TestSignal : public AudioSource
{
public:
    TestSignal (double sampleRate, double seconds, size_t numChannels);

    double getSampleRate() const override { return sampleRate; }
    size_t getNumChannels() const override { return numChannels; }
    uint64_t getLengthInFrames() const override { return numFrames; }
    size_t read (double* const* channels, size_t numFramesWanted) override;

private:
    double sampleAt (size_t channel, uint64_t frame) const;

    double sampleRate;
    size_t numChannels;
    uint64_t numFrames;
    uint64_t toneStart;
    double sweepSeconds;
    double sweepLogRatio; // log (end frequency / start frequency)
    uint64_t position = 0;
};

/** The whole signal in memory, for short loops and tests. */
AudioData makeTestSignal (double sampleRate, double seconds, size_t numChannels);

} // namespace QVL::Host
