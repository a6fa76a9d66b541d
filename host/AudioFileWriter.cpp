#include "AudioFileWriter.h"

#include "HostError.h"

#include <algorithm>
#include <cmath>
#include <sndfile.h>

namespace QVL::Host
{

namespace
{
constexpr size_t framesPerChunk = 4096;

int subtypeOf (SampleFormat format)
{
    switch (format)
    {
        case SampleFormat::pcm16:
            return SF_FORMAT_PCM_16;
        case SampleFormat::pcm24:
            return SF_FORMAT_PCM_24;
        case SampleFormat::float64:
            return SF_FORMAT_DOUBLE;
        case SampleFormat::float32:
        default:
            return SF_FORMAT_FLOAT;
    }
}
} // namespace

struct AudioFileWriter::File
{
    SNDFILE* handle = nullptr;
    ~File() { sf_close (handle); }
};

AudioFileWriter::AudioFileWriter (const std::string& pathToWrite, double sampleRate, size_t channelCount, SampleFormat format)
    : path (pathToWrite),
      file (std::make_unique<File>()),
      numChannels (channelCount)
{
    if (numChannels == 0)
        throw HostError ("cannot write " + path + ": no channels to write");

    SF_INFO info {};
    info.samplerate = (int) std::lround (sampleRate);
    info.channels = (int) numChannels;
    info.format = SF_FORMAT_WAV | subtypeOf (format);
    file->handle = sf_open (path.c_str(), SFM_WRITE, &info);

    if (file->handle == nullptr)
        throw HostError ("cannot write " + path + ": " + sf_strerror (nullptr));

    // Integer samples cannot hold values past full scale: they clip rather
    // than wrap. Float samples keep them.
    const bool isInteger = format == SampleFormat::pcm16 || format == SampleFormat::pcm24;
    sf_command (file->handle, SFC_SET_CLIPPING, nullptr, isInteger ? SF_TRUE : SF_FALSE);
    interleaved.resize (framesPerChunk * numChannels);
}

AudioFileWriter::~AudioFileWriter() = default;

void AudioFileWriter::write (const double* const* channels, size_t numFrames)
{
    if (file->handle == nullptr)
        throw HostError ("cannot write " + path + ": closed");

    for (size_t start = 0; start < numFrames; start += framesPerChunk)
    {
        const auto count = std::min (framesPerChunk, numFrames - start);

        for (size_t frame = 0; frame < count; ++frame)
            for (size_t c = 0; c < numChannels; ++c)
                interleaved[frame * numChannels + c] = channels[c][start + frame];

        if (sf_writef_double (file->handle, interleaved.data(), (sf_count_t) count) != (sf_count_t) count)
            throw HostError ("cannot write " + path + ": " + sf_strerror (file->handle));
    }
}

void AudioFileWriter::close()
{
    if (file->handle == nullptr)
        return;

    const auto result = sf_close (file->handle);
    file->handle = nullptr;

    if (result != 0)
        throw HostError ("cannot write " + path + ": " + sf_error_number (result));
}

} // namespace QVL::Host
