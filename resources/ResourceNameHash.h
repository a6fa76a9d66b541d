#pragma once

#include <cstdint>

namespace QVL
{

/** The hash by which a resource set finds a resource name: each byte, taken as
    a signed 8-bit number, enters as hash = 31 * hash + byte, wrapping in 32 bits.
    The embedder computes the switch constants with it and the generated lookups
    compute it on the name asked for, so the two always agree.
    Unsigned arithmetic keeps the wrap defined; the result is the signed reading
    of the 32 bits. */
constexpr std::int32_t hashResourceName (const char* name) noexcept
{
    std::uint32_t hash = 0;

    for (; *name != 0; ++name)
    {
        const auto byte = static_cast<std::uint32_t> (static_cast<unsigned char> (*name));
        const auto signExtended = byte < 0x80u ? byte : byte | 0xffffff00u;
        hash = 31u * hash + signExtended;
    }

    return hash < 0x80000000u ? static_cast<std::int32_t> (hash)
                              : static_cast<std::int32_t> (hash - 0x80000000u) - 0x7fffffff - 1;
}

} // namespace QVL
