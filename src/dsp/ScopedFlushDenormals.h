#pragma once

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>
#define VELDT_HAS_MXCSR 1
#else
#define VELDT_HAS_MXCSR 0
#endif

namespace QVL
{

/** Sets flush-to-zero and denormals-are-zero for its lifetime and then puts the
    caller's floating-point mode back, so decaying filter states never slow the
    audio thread down. Does nothing where there is no SSE control register. */
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept
    {
#if VELDT_HAS_MXCSR
        saved = _mm_getcsr();
        _mm_setcsr (saved | flushToZero | denormalsAreZero);
#endif
    }

    ~ScopedFlushDenormals() noexcept
    {
#if VELDT_HAS_MXCSR
        _mm_setcsr (saved);
#endif
    }

    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
    static constexpr unsigned int flushToZero = 0x8000;
    static constexpr unsigned int denormalsAreZero = 0x0040;
    unsigned int saved = 0;
};

} // namespace QVL
