#include "AudioData.h"

#include "AudioFileReader.h"

#include <algorithm>
#include <cmath>

namespace QVL::Host
{

// Gives the channels equal length, which matters because getNumFrames looks at the first channel
// only.
AudioData::AudioData (double rate, size_t numChannels, size_t numFrames)
    : sampleRate (rate),
      channels (numChannels, std::vector<double> (numFrames, 0.0))
{
}

size_t AudioDataSource::read (double* const* channels, size_t numFrames)
{
    const auto count = std::min (numFrames, audio.getNumFrames() - position);

    for (size_t c = 0; c < audio.getNumChannels(); ++c)
        std::copy_n (audio.channels[c].begin() + (long) position, count, channels[c]);

    position += count;
    return count;
}

void AudioDataSink::write (const double* const* channels, size_t numFrames)
{
    for (size_t c = 0; c < audio.getNumChannels(); ++c)
        audio.channels[c].insert (audio.channels[c].end(), channels[c], channels[c] + numFrames);
}

AudioData readAll (AudioSource& source)
{
    constexpr size_t framesPerRead = 4096;
    AudioDataSink sink (source.getSampleRate(), source.getNumChannels());
    PlanarBlock block (source.getNumChannels(), framesPerRead);

    while (const auto count = source.read (block.pointers.data(), framesPerRead))
        sink.write (block.pointers.data(), count);

    return std::move (sink.audio);
}

AudioData readAudioFile (const std::string& path)
{
    AudioFileReader reader (path);
    return readAll (reader);
}

void writeWavFile (const std::string& path, const AudioData& audio, SampleFormat format)
{
    AudioFileWriter writer (path, audio.sampleRate, audio.getNumChannels(), format);
    std::vector<const double*> pointers;

    for (const auto& channel : audio.channels)
        pointers.push_back (channel.data());

    writer.write (pointers.data(), audio.getNumFrames());
    writer.close();
}

void LevelMeter::add (const double* const* channels, size_t numFrames)
{
    for (size_t c = 0; c < sums.size(); ++c)
    {
        auto& s = sums[c];

        for (size_t i = 0; i < numFrames; ++i)
        {
            const auto sample = channels[c][i];

            if (! std::isfinite (sample))
            {
                ++s.numNonFinite;
                continue;
            }

            ++s.numFinite;
            s.peak = std::max (s.peak, std::abs (sample));
            s.sumOfSquares += sample * sample;
        }
    }
}

std::vector<ChannelLevels> LevelMeter::getLevels() const
{
    std::vector<ChannelLevels> levels;

    for (const auto& s : sums)
        levels.push_back ({ s.peak, s.numFinite == 0 ? 0.0 : std::sqrt (s.sumOfSquares / (double) s.numFinite), s.numNonFinite });

    return levels;
}

std::vector<ChannelLevels> measureLevels (const AudioData& audio)
{
    LevelMeter meter (audio.getNumChannels());
    std::vector<const double*> pointers;

    for (const auto& channel : audio.channels)
        pointers.push_back (channel.data());

    meter.add (pointers.data(), audio.getNumFrames());
    return meter.getLevels();
}

// A gain of 0.5 gives about -6.02. Zero, negative and NaN gains fail the comparison and give the
// floor, as does 1e-12, whose -240 is raised to -200.
double toDecibels (double gain)
{
    constexpr double floorDecibels = -200.0;
    return gain > 0.0 ? std::max (floorDecibels, 20.0 * std::log10 (gain)) : floorDecibels;
}

} // namespace QVL::Host
