#pragma once

#include <juce_core/juce_core.h>

namespace QVL
{

/** Value-to-text and text-to-value functions of the float parameters. The
    texts have a fixed width before the unit, so a host's narrow parameter
    column shows them without jumping: "50.0 %", "-12. dB", "7.5". */
juce::String mixValueToText (float value, int maximumStringLength);
juce::String gainValueToText (float value, int maximumStringLength);
juce::String levelValueToText (float value, int maximumStringLength);

/** Read the leading number of a typed text (units and trailing words are
    ignored, no number reads as 0) and map it back through the display scale. */
float mixTextToValue (const juce::String& text);
float gainTextToValue (const juce::String& text);
float levelTextToValue (const juce::String& text);

} // namespace QVL
