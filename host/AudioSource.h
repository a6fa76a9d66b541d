#pragma once

#include <cstddef>
#include <cstdint>

namespace QVL::Host
{

/** Planar audio read a block at a time: a file, the built-in signal or
    audio in memory. A render holds no more of it than one block. */
class AudioSource
{
public:
    virtual ~AudioSource() = default;

    virtual double getSampleRate() const = 0;
    virtual size_t getNumChannels() const = 0;

    /** The length as the source announces it; for progress, never trusted
        to end the stream. */
    virtual uint64_t getLengthInFrames() const = 0;

    /** Fills up to numFrames frames of every channel and returns how many it
        filled; fewer only at the end. Throws HostError on a read error. */
    virtual size_t read (double* const* channels, size_t numFrames) = 0;
};

/** Where planar audio goes a block at a time. */
class AudioSink
{
public:
    virtual ~AudioSink() = default;

    /** Throws HostError on a write error. */
    virtual void write (const double* const* channels, size_t numFrames) = 0;
};

} // namespace QVL::Host
