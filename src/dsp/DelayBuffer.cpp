/*
 * Allocates, zeroes, chains and frees the doubled storage that the inline push methods write into.
 */
#include "DelayBuffer.h"

#include <algorithm>

namespace QVL
{

DelayBuffer::DelayBuffer (int32_t numChannelsToUse, int32_t lengthToUse)
    : numChannels (numChannelsToUse), length (lengthToUse)
{
    channels = new double*[(size_t) numChannels];
    writePositions = new int32_t[(size_t) numChannels];

    for (int32_t c = 0; c < numChannels; ++c)
    {
        // Twice the length leaves room for each sample's second copy: with length 4, a window
        // starting at position 3 reads indices 3 to 6.
        channels[c] = new double[(size_t) (2 * length)]();
        writePositions[c] = 0;
    }
}

DelayBuffer::~DelayBuffer()
{
    if (channels != nullptr)
        for (int32_t c = 0; c < numChannels; ++c)
            delete[] channels[c];

    delete[] channels;
    delete[] writePositions;
    delete predecessor;
}

DelayBuffer* DelayBuffer::makeSuccessor (int32_t newNumChannels, int32_t newLength)
{
    delete predecessor;
    predecessor = nullptr;

    auto* successor = new DelayBuffer (newNumChannels, newLength);
    // Ownership passes to the successor: its destructor frees this buffer, so a caller that also
    // deletes it would free it twice.
    successor->predecessor = this;
    return successor;
}

void DelayBuffer::clear()
{
    if (channels == nullptr)
        return;

    for (int32_t c = 0; c < numChannels; ++c)
    {
        std::fill (channels[c], channels[c] + 2 * length, 0.0);
        writePositions[c] = 0;
    }
}

} // namespace QVL
