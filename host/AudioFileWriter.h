#pragma once

#include "AudioSource.h"

#include <memory>
#include <string>
#include <vector>

namespace QVL::Host
{

enum class SampleFormat
{
    pcm16,
    pcm24,
    float32,
    float64
};

/** A WAV file written as the audio arrives. Integer formats clip at full
    scale; float formats keep values past it (this is a measuring tool).
    Throws HostError when the file cannot be created or written. */
class AudioFileWriter : public AudioSink
{
public:
    AudioFileWriter (const std::string& path, double sampleRate, size_t numChannels, SampleFormat format);
    ~AudioFileWriter() override;

    void write (const double* const* channels, size_t numFrames) override;

    /** Completes the file's header; the destructor does it too, but only
        this call reports a failure. */
    void close();

private:
    struct File;

    std::string path;
    std::unique_ptr<File> file;
    size_t numChannels = 0;
    std::vector<double> interleaved;
};

} // namespace QVL::Host
