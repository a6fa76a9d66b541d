// Counts heap allocations while the audio path runs; this executable replaces
// the global allocation functions for that.

#include "DspTestRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Constant initialisation makes both atomics valid before any static constructor can reach the
// replaced operator new.
std::atomic<bool> counting { false };
std::atomic<int> allocations { 0 };

void* allocate (std::size_t size)
{
    if (counting.load())
        ++allocations;

    // malloc may return null for a size of zero, which would be mistaken for exhausted memory, so
    // one byte is requested instead.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

TEST (Veldt3KDspAllocationTest, ProcessingAndParameterChangesAllocateNothing)
{
    QVL::Veldt3KDsp dsp;
    dsp.prepare (44100.0, 256, 2, 2);

    std::vector<float> floatBuffer (512, 0.1f);
    std::vector<double> doubleBuffer (512, 0.1);
    // Each 512-sample vector serves as two channels of 256 samples, matching the prepared block
    // size.
    float* floats[2] = { floatBuffer.data(), floatBuffer.data() + 256 };
    double* doubles[2] = { doubleBuffer.data(), doubleBuffer.data() + 256 };

    // Assertions stay outside the counted stretch, because the test framework may allocate on its
    // own.
    counting = true;

    // The two process calls advance 512 samples per round, so the 190 rounds from the change at
    // block 10 onward cover about 2.2 seconds at 44.1 kHz.
    for (int block = 0; block < 200; ++block) // past the start-up switch point
    {
        if (block == 10)
            for (int index = 0; index <= 10; ++index)
                dsp.setParameter (index, index == 3 ? 2.0f : 0.3f);

        dsp.process (256, floats, floats);
        dsp.process (256, doubles, doubles);
        dsp.processBypassed (256, floats, floats);
        dsp.processBypassed (256, doubles, doubles);
        (void) dsp.getMeterValue (0);
    }

    counting = false;
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (dsp.appliedTube, 4); // the switch point ran inside process
}
