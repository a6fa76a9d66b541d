#include "AudioFileReader.h"

#include "HostError.h"

#include <algorithm>
#include <sndfile.h>

namespace QVL::Host
{

namespace
{
// Frames per libsndfile call, whatever the block size asked for.
constexpr size_t framesPerChunk = 4096;
} // namespace

struct AudioFileReader::File
{
    SNDFILE* handle = nullptr;
    ~File() { sf_close (handle); }
};

AudioFileReader::AudioFileReader (const std::string& pathToRead)
    : path (pathToRead),
      file (std::make_unique<File>())
{
    SF_INFO info {};
    file->handle = sf_open (path.c_str(), SFM_READ, &info);

    if (file->handle == nullptr)
        throw HostError ("cannot read " + path + ": " + sf_strerror (nullptr));

    if (info.channels <= 0 || info.samplerate <= 0)
        throw HostError ("cannot read " + path + ": no audio in it");

    sampleRate = (double) info.samplerate;
    numChannels = (size_t) info.channels;
    lengthInFrames = info.frames > 0 ? (uint64_t) info.frames : 0;
    interleaved.resize (framesPerChunk * numChannels);
}

AudioFileReader::~AudioFileReader() = default;

size_t AudioFileReader::read (double* const* channels, size_t numFrames)
{
    size_t done = 0;

    while (done < numFrames)
    {
        const auto wanted = std::min (framesPerChunk, numFrames - done);
        const auto got = sf_readf_double (file->handle, interleaved.data(), (sf_count_t) wanted);

        if (sf_error (file->handle) != SF_ERR_NO_ERROR)
            throw HostError ("cannot read " + path + ": " + sf_strerror (file->handle));

        if (got <= 0)
            break;

        for (size_t frame = 0; frame < (size_t) got; ++frame)
            for (size_t c = 0; c < numChannels; ++c)
                channels[c][done + frame] = interleaved[frame * numChannels + c];

        done += (size_t) got;

        if ((size_t) got < wanted)
            break;
    }

    return done;
}

} // namespace QVL::Host
