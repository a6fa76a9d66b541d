/*
 * Checks the per-channel delay line through its public methods and its raw fields: the delay
 * equals the length, the window stays contiguous across the wrap, clearing resets the history, and
 * a replaced buffer outlives its replacement by one generation. Pushes on one channel must not
 * disturb another.
 */
#include "DelayBuffer.h"

#include <gtest/gtest.h>

using QVL::DelayBuffer;

TEST (DelayBufferTest, ReturnsFirstSampleOnThirtyThirdPush)
{
    DelayBuffer buffer (2, 32);

    for (int i = 1; i <= 32; ++i)
    {
        // Channel 1 carries the negated values, so history leaking between channels would show as
        // a wrong sign.
        EXPECT_EQ (buffer.pushAndReadDelayed (0, i), 0.0) << "push " << i;
        EXPECT_EQ (buffer.pushAndReadDelayed (1, -i), 0.0);
    }

    EXPECT_EQ (buffer.pushAndReadDelayed (0, 33.0), 1.0);
    EXPECT_EQ (buffer.pushAndReadDelayed (1, -33.0), -1.0);
    EXPECT_EQ (buffer.pushAndReadDelayed (0, 34.0), 2.0);
}

TEST (DelayBufferTest, WindowIsTheLastSamplesOldestFirstAndContiguous)
{
    DelayBuffer buffer (1, 4);

    for (int i = 1; i <= 6; ++i)
        buffer.push (0, i);

    // Six pushes into a length of four overwrite 1 and 2, so the window starts at 3 although the
    // write position has wrapped.
    const double* window = buffer.window (0);
    EXPECT_EQ (window[0], 3.0);
    EXPECT_EQ (window[1], 4.0);
    EXPECT_EQ (window[2], 5.0);
    EXPECT_EQ (window[3], 6.0);

    for (int c = 0; c < 4; ++c)
        EXPECT_EQ (buffer.channels[0][c], buffer.channels[0][c + 4]) << "both halves hold the same samples";
}

TEST (DelayBufferTest, ClearZeroesSamplesAndPositionsButLeavesAnEmptyBufferAlone)
{
    DelayBuffer buffer (1, 3);
    buffer.push (0, 1.0);
    buffer.push (0, 2.0);
    buffer.clear();

    EXPECT_EQ (buffer.writePositions[0], 0);
    // With a length of three, leftovers of the 1.0 and 2.0 would surface within these three reads.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (buffer.pushAndReadDelayed (0, 9.0), 0.0);

    DelayBuffer empty;
    empty.clear();
    EXPECT_EQ (empty.channels, nullptr);
    EXPECT_EQ (empty.numChannels, 0);
}

TEST (DelayBufferTest, SuccessorsKeepOnlyTheGenerationBeforeThem)
{
    // Replacing twice frees the oldest buffer and keeps the one just replaced
    // alive for code still holding it; the sanitizer run catches a use after free.
    auto* first = new DelayBuffer();
    auto* second = first->makeSuccessor (2, 8);
    EXPECT_EQ (second->predecessor, first);
    EXPECT_EQ (second->numChannels, 2);
    EXPECT_EQ (second->length, 8);

    // This call frees first, so first must not be dereferenced from here on.
    auto* third = second->makeSuccessor (2, 8);
    EXPECT_EQ (third->predecessor, second);
    EXPECT_EQ (second->predecessor, nullptr) << "the oldest generation is freed";

    second->push (0, 5.0); // still allocated and usable
    EXPECT_EQ (third->pushAndReadDelayed (0, 1.0), 0.0) << "a successor starts silent";
    delete third;
}
