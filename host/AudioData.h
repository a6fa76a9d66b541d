#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace QVL::Host
{

/** Planar audio in double precision, as read from or written to a file. */
struct AudioData
{
    double sampleRate = 44100.0;
    std::vector<std::vector<double>> channels;

    AudioData() = default;
    AudioData (double rate, size_t numChannels, size_t numFrames);

    size_t getNumChannels() const noexcept { return channels.size(); }
    size_t getNumFrames() const noexcept { return channels.empty() ? 0 : channels.front().size(); }
};

enum class SampleFormat
{
    float32,
    float64
};

/** Reads any file libsndfile understands; throws HostError otherwise. */
AudioData readAudioFile (const std::string& path);

/** Writes a WAV file; throws HostError on failure. */
void writeWavFile (const std::string& path, const AudioData& audio, SampleFormat format);

struct ChannelLevels
{
    double peak = 0.0;
    double rms = 0.0;
    size_t numNonFinite = 0; // left out of peak and RMS, and worth a warning
};

std::vector<ChannelLevels> measureLevels (const AudioData& audio);

/** Level in dBFS, with silence clamped to a floor rather than minus infinity. */
double toDecibels (double gain);

} // namespace QVL::Host
