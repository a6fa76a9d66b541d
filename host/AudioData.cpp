/*
 * Moves audio between sound files and planar double arrays, and measures the level of such arrays.
 * Reading and writing both go through libsndfile in chunks of interleaved frames, which are split
 * into channels on the way in and woven together on the way out. Failures leave as HostError, and
 * the file handle closes itself on those paths too. The level functions work on the arrays alone
 * and need no file.
 */
#include "AudioData.h"

#include "HostError.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sndfile.h>

namespace QVL::Host
{

namespace
{
// unique_ptr calls its deleter only for a non-null pointer, so a failed open never reaches
// sf_close.
struct FileCloser
{
    void operator() (SNDFILE* file) const noexcept { sf_close (file); }
};

using FileHandle = std::unique_ptr<SNDFILE, FileCloser>;

// Files are streamed through an interleaved buffer of this many frames.
constexpr sf_count_t framesPerChunk = 4096;
} // namespace

// Gives the channels equal length, which matters because getNumFrames looks at the first channel
// only.
AudioData::AudioData (double rate, size_t numChannels, size_t numFrames)
    : sampleRate (rate),
      channels (numChannels, std::vector<double> (numFrames, 0.0))
{
}

AudioData readAudioFile (const std::string& path)
{
    // libsndfile wants this structure zeroed before a file is opened for reading.
    SF_INFO info {};
    FileHandle file (sf_open (path.c_str(), SFM_READ, &info));

    // With no handle to ask, sf_strerror takes null and reports why the last open failed.
    if (file == nullptr)
        throw HostError ("cannot read " + path + ": " + sf_strerror (nullptr));

    if (info.channels <= 0 || info.samplerate <= 0)
        throw HostError ("cannot read " + path + ": no audio in it");

    AudioData audio ((double) info.samplerate, (size_t) info.channels, (size_t) info.frames);
    std::vector<double> interleaved ((size_t) (framesPerChunk * info.channels));
    size_t position = 0;

    for (;;)
    {
        const auto framesRead = sf_readf_double (file.get(), interleaved.data(), framesPerChunk);

        if (framesRead <= 0)
            break;

        // The position test keeps a file that yields more frames than its header states from
        // writing past the arrays. In stereo, frame 2 of channel 1 comes from index 2 * 2 + 1 = 5.
        for (sf_count_t frame = 0; frame < framesRead && position < audio.getNumFrames(); ++frame, ++position)
            for (int channel = 0; channel < info.channels; ++channel)
                audio.channels[(size_t) channel][position] = interleaved[(size_t) (frame * info.channels + channel)];
    }

    // The loop ends the same way at the end of the file and on a read error, so the two are told
    // apart here.
    if (sf_error (file.get()) != SF_ERR_NO_ERROR)
        throw HostError ("cannot read " + path + ": " + sf_strerror (file.get()));

    // Cuts off the zeros left when the header promised more frames than were read: 10000 stated
    // and 9000 read leaves 9000.
    for (auto& channel : audio.channels)
        channel.resize (position);

    return audio;
}

void writeWavFile (const std::string& path, const AudioData& audio, SampleFormat format)
{
    if (audio.getNumChannels() == 0)
        throw HostError ("cannot write " + path + ": no channels to write");

    SF_INFO info {};
    info.samplerate = (int) std::lround (audio.sampleRate);
    info.channels = (int) audio.getNumChannels();
    info.format = SF_FORMAT_WAV | (format == SampleFormat::float64 ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT);

    FileHandle file (sf_open (path.c_str(), SFM_WRITE, &info));

    if (file == nullptr)
        throw HostError ("cannot write " + path + ": " + sf_strerror (nullptr));

    // Values past full scale are kept as they are: this is a measuring tool.
    sf_command (file.get(), SFC_SET_CLIPPING, nullptr, SF_FALSE);

    const auto numChannels = audio.getNumChannels();
    std::vector<double> interleaved ((size_t) framesPerChunk * numChannels);

    // The last chunk may be short: 10000 frames go out as 4096, 4096 and 1808. The length comes
    // from the first channel, so the others must be at least as long.
    for (size_t start = 0; start < audio.getNumFrames(); start += (size_t) framesPerChunk)
    {
        const auto count = std::min ((size_t) framesPerChunk, audio.getNumFrames() - start);

        for (size_t frame = 0; frame < count; ++frame)
            for (size_t channel = 0; channel < numChannels; ++channel)
                interleaved[frame * numChannels + channel] = audio.channels[channel][start + frame];

        if (sf_writef_double (file.get(), interleaved.data(), (sf_count_t) count) != (sf_count_t) count)
            throw HostError ("cannot write " + path + ": " + sf_strerror (file.get()));
    }
}

std::vector<ChannelLevels> measureLevels (const AudioData& audio)
{
    std::vector<ChannelLevels> levels;

    for (const auto& channel : audio.channels)
    {
        ChannelLevels level;
        double sumOfSquares = 0.0;
        size_t numFinite = 0;

        for (const auto sample : channel)
        {
            // One NaN or infinity would spoil the sum for the whole channel, so such samples are
            // counted and skipped.
            if (! std::isfinite (sample))
            {
                ++level.numNonFinite;
                continue;
            }

            ++numFinite;
            level.peak = std::max (level.peak, std::abs (sample));
            sumOfSquares += sample * sample;
        }

        level.rms = numFinite == 0 ? 0.0 : std::sqrt (sumOfSquares / (double) numFinite);
        levels.push_back (level);
    }

    return levels;
}

// A gain of 0.5 gives about -6.02. Zero, negative and NaN gains fail the comparison and give the
// floor, as does 1e-12, whose -240 is raised to -200.
double toDecibels (double gain)
{
    constexpr double floorDecibels = -200.0;
    return gain > 0.0 ? std::max (floorDecibels, 20.0 * std::log10 (gain)) : floorDecibels;
}

} // namespace QVL::Host
