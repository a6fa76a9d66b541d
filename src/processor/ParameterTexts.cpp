#include "ParameterTexts.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace QVL
{

namespace
{
struct DisplayScale
{
    double scale, offset;
    int decimals, width;
    const char* unit;
};

constexpr DisplayScale mixScale { 100.0, 0.0, 2, 4, " %" };
constexpr DisplayScale gainScale { 24.0, -12.0, 2, 4, " dB" };
constexpr DisplayScale levelScale { 30.0, -15.0, 1, 3, "" };

juce::String formatFixedWidth (float value, const DisplayScale& s)
{
    const double y = ((double) value * s.scale + s.offset) * (s.decimals == 2 ? 100.0 : 10.0);

    // std::round rounds halves away from zero; the clamp keeps values a host
    // should never send from overflowing the integer.
    const auto n = (int32_t) std::round (std::isfinite (y) ? std::fmax (-2147483647.0, std::fmin (2147483647.0, y)) : 0.0);

    auto digits = std::to_string (n < 0 ? -(int64_t) n : (int64_t) n);

    if ((int) digits.size() <= s.decimals)
        digits.insert (0, (size_t) (s.decimals + 1) - digits.size(), '0');

    digits.insert (digits.size() - (size_t) s.decimals, 1, '.');

    if (n < 0)
        digits.insert (0, 1, '-');

    // Cutting to the width drops digits without rounding again: 11.98 dB shows "11.9".
    digits.resize ((size_t) s.width);
    return juce::String (digits) + s.unit;
}

/** The framework's number reader gathers an exponent's digits in an int, which
    overflows beyond nine digits. Any exponent that long lies far outside a
    double's range, so nine nines in its place give the same number. */
juce::String withBoundedExponent (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();

    if (*p == '-' || *p == '+')
        ++p;

    while (p.isDigit() || *p == '.')
        ++p;

    if (*p != 'e' && *p != 'E')
        return text;

    if (*++p == '-' || *p == '+')
        ++p;

    const auto digits = p;
    int significant = 0;

    for (; p.isDigit(); ++p)
        if (significant > 0 || *p != '0')
            ++significant;

    if (significant <= 9)
        return text;

    return juce::String (text.getCharPointer(), digits) + "999999999" + juce::String (p);
}

double leadingNumber (const juce::String& text)
{
    const auto number = withBoundedExponent (text).getDoubleValue();
    return std::isnan (number) ? 0.0 : number; // a NaN would pass the parameter's range limit
}
} // namespace

juce::String mixValueToText (float value, int) { return formatFixedWidth (value, mixScale); }
juce::String gainValueToText (float value, int) { return formatFixedWidth (value, gainScale); }
juce::String levelValueToText (float value, int) { return formatFixedWidth (value, levelScale); }

float mixTextToValue (const juce::String& text) { return (float) (leadingNumber (text) / 100.0); }
float gainTextToValue (const juce::String& text) { return (float) ((leadingNumber (text) + 12.0) / 24.0); }
float levelTextToValue (const juce::String& text) { return (float) ((leadingNumber (text) + 15.0) / 30.0); }

} // namespace QVL
