#pragma once

#include "AudioSource.h"

#include <memory>
#include <string>
#include <vector>

namespace QVL::Host
{

/** Any file libsndfile reads, streamed. Throws HostError when the file
    cannot be opened or holds no audio. */
class AudioFileReader : public AudioSource
{
public:
    explicit AudioFileReader (const std::string& path);
    ~AudioFileReader() override;

    double getSampleRate() const override { return sampleRate; }
    size_t getNumChannels() const override { return numChannels; }
    uint64_t getLengthInFrames() const override { return lengthInFrames; }
    size_t read (double* const* channels, size_t numFrames) override;

private:
    struct File;

    std::string path;
    std::unique_ptr<File> file;
    double sampleRate = 0.0;
    size_t numChannels = 0;
    uint64_t lengthInFrames = 0;
    std::vector<double> interleaved;
};

} // namespace QVL::Host
