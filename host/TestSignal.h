#pragma once

#include "AudioData.h"

namespace QVL::Host
{

/** The signal rendered when no input file is given. Every channel starts
    with a unit impulse (latency and impulse response at a glance); after a
    pause, even channels carry a logarithmic sine sweep across the audio band
    and odd channels 1 kHz tone bursts, both at half full scale, so that a
    swapped or mixed-up channel shows. */
AudioData makeTestSignal (double sampleRate, double seconds, size_t numChannels);

} // namespace QVL::Host
