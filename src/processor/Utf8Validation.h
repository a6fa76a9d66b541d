#pragma once

#include <cstddef>
#include <cstdint>

namespace QVL
{

/** True when the text, up to size bytes or its first zero byte, is well-formed
    UTF-8: no stray or missing continuation bytes, no over-long forms, no
    surrogates, nothing above U+10FFFF. JUCE's readers take such bytes as they
    come (its own check lets over-long forms and surrogates through), and its
    XML reader can loop forever on some of them, so outside text is checked
    here before JUCE sees it. */
inline bool isValidUtf8 (const void* text, size_t size) noexcept
{
    const auto* bytes = static_cast<const uint8_t*> (text);
    size_t i = 0;

    while (i < size && bytes[i] != 0)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The allowed range of the second byte depends on the lead; the rest
        // are plain continuation bytes.
        size_t extra = 0;
        uint8_t low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        if (size - i <= extra)
            return false;

        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;

        for (size_t k = 2; k <= extra; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += extra + 1;
    }

    return true;
}

} // namespace QVL
