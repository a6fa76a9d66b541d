#pragma once

#include <cstdint>

namespace QVL
{

/** A multi-channel delay line whose storage holds every sample twice, so that
    the last `length` samples of a channel can be read as one contiguous run
    starting at its write position, without wrapping.

    A buffer replaced through makeSuccessor stays allocated as the new buffer's
    predecessor until that one is replaced in turn: at most two generations
    exist, and audio code still holding the old one never reads freed memory.
*/
class DelayBuffer
{
public:
    DelayBuffer() = default;
    DelayBuffer (int32_t numChannels, int32_t length);
    ~DelayBuffer();

    DelayBuffer (const DelayBuffer&) = delete;
    DelayBuffer& operator= (const DelayBuffer&) = delete;

    /** Frees this buffer's own predecessor, then returns a new zeroed buffer
        whose predecessor is this one. The caller replaces its pointer to this
        buffer with the result. */
    DelayBuffer* makeSuccessor (int32_t newNumChannels, int32_t newLength);

    /** Zeroes every sample and write position; an empty buffer stays as it is. */
    void clear();

    /** Returns the sample pushed exactly `length` pushes ago (0 after a clear)
        and stores x in its place. */
    double pushAndReadDelayed (int32_t channel, double x) noexcept
    {
        const auto p = writePositions[channel];
        auto* data = channels[channel];
        const auto delayed = data[p + length];
        data[p] = x;
        data[p + length] = x;
        writePositions[channel] = (p + 1 == length) ? 0 : p + 1;
        return delayed;
    }

    /** Stores x without reading; the window then starts at window (channel). */
    void push (int32_t channel, double x) noexcept
    {
        const auto p = writePositions[channel];
        auto* data = channels[channel];
        data[p] = x;
        data[p + length] = x;
        writePositions[channel] = (p + 1 == length) ? 0 : p + 1;
    }

    /** count pushes of valueAt (0), valueAt (1), ... in that order, with the
        write position held locally across them rather than reloaded from
        memory for each. */
    template <typename ValueAt>
    void pushEach (int32_t channel, int32_t count, ValueAt valueAt) noexcept
    {
        auto p = writePositions[channel];
        auto* data = channels[channel];

        for (int32_t j = 0; j < count; ++j)
        {
            const double x = valueAt (j);
            data[p] = x;
            data[p + length] = x;
            p = (p + 1 == length) ? 0 : p + 1;
        }

        writePositions[channel] = p;
    }

    /** The last `length` samples of a channel, oldest first, contiguous. */
    const double* window (int32_t channel) const noexcept { return channels[channel] + writePositions[channel]; }

    int32_t numChannels = 0;
    int32_t length = 0;
    double** channels = nullptr;
    int32_t* writePositions = nullptr;
    DelayBuffer* predecessor = nullptr;
};

} // namespace QVL
