#pragma once

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#if defined(__FMA__) || defined(__AVX__)
#include <immintrin.h>
#endif
#define VELDT_HAS_SSE2 1
#else
#define VELDT_HAS_SSE2 0
#endif

// The per-sample elements are small but many; without forcing, -O2 leaves
// some as calls, which costs more than their work.
#if defined(__GNUC__) || defined(__clang__)
#define VELDT_INLINE inline __attribute__ ((always_inline))
#elif defined(_MSC_VER)
#define VELDT_INLINE __forceinline
#else
#define VELDT_INLINE inline
#endif

// Full unrolling of the fixed-length FIR loops, so only the multiply-adds remain.
#if defined(__clang__)
#define VELDT_UNROLL _Pragma ("unroll")
#elif defined(__GNUC__)
#define VELDT_UNROLL _Pragma ("GCC unroll 32")
#else
#define VELDT_UNROLL
#endif

// The sample loop is compiled twice, once for the baseline instruction set
// and once for AVX2, and chosen at run time. Everything inline that the loop
// uses lives in a namespace named after the instruction set, so the two builds
// never share (and the linker never swaps) a function compiled for the other.
#if defined(__AVX2__)
#define VELDT_ISA avx2
#else
#define VELDT_ISA baseline
#endif

namespace QVL
{
inline namespace VELDT_ISA
{

/** Two channels' values of one signal, processed side by side in one vector
    register where SSE2 exists. Each lane sees exactly the arithmetic that a
    scalar double would, in the same order, so results do not depend on which
    lane a channel runs in. */
struct ChannelPair
{
#if VELDT_HAS_SSE2
    __m128d v;

    ChannelPair() noexcept : v (_mm_setzero_pd()) {}
    ChannelPair (__m128d x) noexcept : v (x) {}
    ChannelPair (double x) noexcept : v (_mm_set1_pd (x)) {}
    ChannelPair (double lane0, double lane1) noexcept : v (_mm_set_pd (lane1, lane0)) {}

    static ChannelPair load (const double* p) noexcept { return _mm_loadu_pd (p); }
    void store (double* p) const noexcept { _mm_storeu_pd (p, v); }

    double lane0() const noexcept { return _mm_cvtsd_f64 (v); }
    double lane1() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    friend ChannelPair operator+ (ChannelPair a, ChannelPair b) noexcept { return _mm_add_pd (a.v, b.v); }
    friend ChannelPair operator- (ChannelPair a, ChannelPair b) noexcept { return _mm_sub_pd (a.v, b.v); }
    friend ChannelPair operator* (ChannelPair a, ChannelPair b) noexcept { return _mm_mul_pd (a.v, b.v); }
    friend ChannelPair operator/ (ChannelPair a, ChannelPair b) noexcept { return _mm_div_pd (a.v, b.v); }

    /** lo..hi, with not-a-number going to lo. */
    friend ChannelPair clampLanes (ChannelPair x, double lo, double hi) noexcept
    {
        // maxpd returns its second operand when either is not-a-number
        return _mm_min_pd (_mm_max_pd (x.v, _mm_set1_pd (lo)), _mm_set1_pd (hi));
    }

    /** a x b + c, in one rounding where the build has fused multiply-adds. */
    friend ChannelPair mulAdd (ChannelPair a, ChannelPair b, ChannelPair c) noexcept
    {
#if defined(__FMA__)
        return _mm_fmadd_pd (a.v, b.v, c.v);
#else
        return _mm_add_pd (_mm_mul_pd (a.v, b.v), c.v);
#endif
    }

    /** c - a x b, likewise. */
    friend ChannelPair negMulAdd (ChannelPair a, ChannelPair b, ChannelPair c) noexcept
    {
#if defined(__FMA__)
        return _mm_fnmadd_pd (a.v, b.v, c.v);
#else
        return _mm_sub_pd (c.v, _mm_mul_pd (a.v, b.v));
#endif
    }
#else
    double a = 0.0, b = 0.0;

    ChannelPair() noexcept = default;
    ChannelPair (double x) noexcept : a (x), b (x) {}
    ChannelPair (double lane0, double lane1) noexcept : a (lane0), b (lane1) {}

    static ChannelPair load (const double* p) noexcept { return { p[0], p[1] }; }
    void store (double* p) const noexcept
    {
        p[0] = a;
        p[1] = b;
    }

    double lane0() const noexcept { return a; }
    double lane1() const noexcept { return b; }

    friend ChannelPair operator+ (ChannelPair x, ChannelPair y) noexcept { return { x.a + y.a, x.b + y.b }; }
    friend ChannelPair operator- (ChannelPair x, ChannelPair y) noexcept { return { x.a - y.a, x.b - y.b }; }
    friend ChannelPair operator* (ChannelPair x, ChannelPair y) noexcept { return { x.a * y.a, x.b * y.b }; }
    friend ChannelPair operator/ (ChannelPair x, ChannelPair y) noexcept { return { x.a / y.a, x.b / y.b }; }

    friend ChannelPair clampLanes (ChannelPair x, double lo, double hi) noexcept
    {
        const auto clamp = [=] (double t)
        { return t > hi ? hi : (t >= lo ? t : lo); };
        return { clamp (x.a), clamp (x.b) };
    }

    friend ChannelPair mulAdd (ChannelPair a, ChannelPair b, ChannelPair c) noexcept { return a * b + c; }
    friend ChannelPair negMulAdd (ChannelPair a, ChannelPair b, ChannelPair c) noexcept { return c - a * b; }
#endif

    ChannelPair& operator+= (ChannelPair x) noexcept
    {
        return *this = *this + x;
    }
    ChannelPair& operator*= (ChannelPair x) noexcept { return *this = *this * x; }
};

#if defined(__AVX__) && defined(__FMA__)
#define VELDT_HAS_CHANNEL_QUAD 1

/** Two ChannelPairs of independent work side by side in one 256-bit register,
    for two filters that share their coefficients. Each lane sees exactly
    ChannelPair's arithmetic. */
struct ChannelQuad
{
    __m256d v;

    ChannelQuad() noexcept : v (_mm256_setzero_pd()) {}
    ChannelQuad (__m256d x) noexcept : v (x) {}
    ChannelQuad (double x) noexcept : v (_mm256_set1_pd (x)) {}
    ChannelQuad (ChannelPair low, ChannelPair high) noexcept : v (_mm256_set_m128d (high.v, low.v)) {}

    ChannelPair low() const noexcept { return _mm256_castpd256_pd128 (v); }
    ChannelPair high() const noexcept { return _mm256_extractf128_pd (v, 1); }

    friend ChannelQuad operator+ (ChannelQuad a, ChannelQuad b) noexcept { return _mm256_add_pd (a.v, b.v); }
    friend ChannelQuad operator- (ChannelQuad a, ChannelQuad b) noexcept { return _mm256_sub_pd (a.v, b.v); }
    friend ChannelQuad operator* (ChannelQuad a, ChannelQuad b) noexcept { return _mm256_mul_pd (a.v, b.v); }

    // Only the AVX2 build, which always has FMA, uses it.
    friend ChannelQuad mulAdd (ChannelQuad a, ChannelQuad b, ChannelQuad c) noexcept { return _mm256_fmadd_pd (a.v, b.v, c.v); }
    friend ChannelQuad negMulAdd (ChannelQuad a, ChannelQuad b, ChannelQuad c) noexcept { return _mm256_fnmadd_pd (a.v, b.v, c.v); }
};
#else
#define VELDT_HAS_CHANNEL_QUAD 0
#endif

} // namespace VELDT_ISA
} // namespace QVL
