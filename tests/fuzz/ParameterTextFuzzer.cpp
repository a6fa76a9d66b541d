// Any text typed for a parameter: the text-to-value functions must return a
// number (never NaN), every parameter must turn it into a value within 0..1,
// and that value must give a text again.
#include "FuzzProcessor.h"
#include "ParameterTexts.h"
#include "Utf8Validation.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
/** The bytes up to the first zero as text: UTF-8 where they are, else one
    character per byte, so that any text can be reached. */
juce::String textOf (const uint8_t* data, size_t size)
{
    const auto* chars = reinterpret_cast<const char*> (data);

    if (QVL::isValidUtf8 (data, size))
        return juce::String::fromUTF8 (chars, (int) size);

    juce::String text;

    for (size_t i = 0; i < size && data[i] != 0; ++i)
        text += (juce::juce_wchar) data[i];

    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = textOf (data, size);

    for (auto* textToValue : { QVL::mixTextToValue, QVL::gainTextToValue, QVL::levelTextToValue })
        if (std::isnan (textToValue (text)))
            std::abort();

    auto& p = QVL::Fuzz::processor();

    for (int i = 0; i < p.numParameters; ++i)
    {
        auto& parameter = *p.parameters.getParameter (p.parameterIds[i]);
        const auto value = parameter.getValueForText (text);

        if (! (value >= 0.0f && value <= 1.0f))
            std::abort();

        if (parameter.getText (value, 100).isEmpty())
            std::abort();
    }

    return 0;
}
