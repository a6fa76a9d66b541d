#pragma once

#include "AudioFileWriter.h"
#include "AudioSource.h"

#include <cstddef>
#include <string>
#include <vector>

namespace QVL::Host
{

/** Planar audio in double precision, held whole: for tests and short
    signals, never for a render's files. */
struct AudioData
{
    double sampleRate = 44100.0;
    std::vector<std::vector<double>> channels;

    AudioData() = default;
    AudioData (double rate, size_t numChannels, size_t numFrames);

    size_t getNumChannels() const noexcept { return channels.size(); }
    size_t getNumFrames() const noexcept { return channels.empty() ? 0 : channels.front().size(); }
};

/** One block of planar audio, with the pointer array that sources and sinks take. */
struct PlanarBlock
{
    PlanarBlock (size_t numChannels, size_t numFrames)
        : channels (numChannels, std::vector<double> (numFrames))
    {
        for (auto& channel : channels)
            pointers.push_back (channel.data());
    }

    std::vector<std::vector<double>> channels;
    std::vector<double*> pointers;
};

/** Reads audio held in memory as a stream. */
class AudioDataSource : public AudioSource
{
public:
    explicit AudioDataSource (const AudioData& audioToRead) : audio (audioToRead) {}

    double getSampleRate() const override { return audio.sampleRate; }
    size_t getNumChannels() const override { return audio.getNumChannels(); }
    uint64_t getLengthInFrames() const override { return audio.getNumFrames(); }
    size_t read (double* const* channels, size_t numFrames) override;

private:
    const AudioData& audio;
    size_t position = 0;
};

/** Collects a stream into memory. */
class AudioDataSink : public AudioSink
{
public:
    AudioDataSink (double sampleRate, size_t numChannels) : audio (sampleRate, numChannels, 0) {}

    void write (const double* const* channels, size_t numFrames) override;

    AudioData audio;
};

/** Reads everything from the source. */
AudioData readAll (AudioSource& source);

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

/** Peak and RMS per channel, gathered a block at a time. */
class LevelMeter
{
public:
    explicit LevelMeter (size_t numChannels) : sums (numChannels) {}

    void add (const double* const* channels, size_t numFrames);
    std::vector<ChannelLevels> getLevels() const;

private:
    struct Sums
    {
        double peak = 0.0, sumOfSquares = 0.0;
        size_t numFinite = 0, numNonFinite = 0;
    };

    std::vector<Sums> sums;
};

std::vector<ChannelLevels> measureLevels (const AudioData& audio);

/** Level in dBFS, with silence clamped to a floor rather than minus infinity. */
double toDecibels (double gain);

} // namespace QVL::Host
