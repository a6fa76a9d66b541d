// The audio path of the shipped plug-in, through JUCE's VST 2 client, must not
// touch the heap: an allocation can block on a lock held by another thread.
// This executable interposes malloc and friends to count calls made on the
// audio (test) thread while a block is processed.

#include "Playback.h"
#include "PluginInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VELDT_COUNT_ALLOCATIONS 0 // the sanitizer owns malloc
#else
#define VELDT_COUNT_ALLOCATIONS 1
#endif

#if VELDT_COUNT_ALLOCATIONS
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);

namespace
{
thread_local bool counting = false;
thread_local int allocations = 0;

inline void count() noexcept
{
    if (counting)
        ++allocations;
}
} // namespace

extern "C" void* malloc (size_t size)
{
    count();
    return __libc_malloc (size);
}

extern "C" void* calloc (size_t n, size_t size)
{
    count();
    return __libc_calloc (n, size);
}

extern "C" void* realloc (void* p, size_t size)
{
    count();
    return __libc_realloc (p, size);
}

extern "C" int posix_memalign (void** result, size_t alignment, size_t size)
{
    count();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : 12; // ENOMEM
}

extern "C" void* aligned_alloc (size_t alignment, size_t size)
{
    count();
    return __libc_memalign (alignment, size);
}
#endif

using namespace QVL::Host;

TEST (RealTimeTest, ProcessingThroughTheVst2ClientAllocatesNothing)
{
#if ! VELDT_COUNT_ALLOCATIONS
    GTEST_SKIP() << "allocation counting is off under the address sanitizer";
#else
    for (const bool doublePrecision : { false, true })
    {
        SCOPED_TRACE (doublePrecision ? "double" : "float");
        PluginInstance plugin (VELDT_PRODUCT_PLUGIN);
        PlaybackSettings settings;
        settings.blockSize = 256;
        settings.doublePrecision = doublePrecision;
        startPlayback (plugin, settings);

        std::vector<float> floats[2] = { std::vector<float> (256), std::vector<float> (256) };
        std::vector<double> doubles[2] = { std::vector<double> (256), std::vector<double> (256) };
        float* floatChannels[2] = { floats[0].data(), floats[1].data() };
        double* doubleChannels[2] = { doubles[0].data(), doubles[1].data() };

        // The counter must see the plug-in's own allocations, or a pass means nothing.
        counting = true;
        allocations = 0;
        void* chunk = nullptr;
        plugin.dispatch (effGetChunk, 0, 0, &chunk);
        counting = false;
        ASSERT_GT (allocations, 0);

        int counted = 0;

        for (int block = 0; block < 400; ++block)
        {
            for (int i = 0; i < 256; ++i)
            {
                const auto x = 0.5 * std::sin (0.05 * (block * 256 + i));
                floats[0][(size_t) i] = floats[1][(size_t) i] = (float) x;
                doubles[0][(size_t) i] = doubles[1][(size_t) i] = x;
            }

            // Changes between blocks reach the DSP inside the next process
            // call, where the filter designs and a valve switch-over run.
            plugin.setParameter (block % 11, (float) ((block * 7) % 10) / 9.0f);

            counting = true;
            allocations = 0;

            if (doublePrecision)
                plugin.processDouble (doubleChannels, doubleChannels, 256);
            else
                plugin.processFloat (floatChannels, floatChannels, 256);

            counting = false;
            counted += allocations;
        }

        EXPECT_EQ (counted, 0);
    }
#endif
}
