#include "Meter.h"

#include "BaseProcessor.h"

#include <cmath>

namespace QVL
{

void Meter::setValue (double v)
{
    // The timer calls this about 24 times a second; a resting needle costs nothing.
    if (BaseProcessor::approximatelyEqual (value, v))
        return;

    // A NaN from the DSP would reach the frame arithmetic of the painting; it reads as silence.
    value = std::isnan (v) ? 0.0 : juce::jlimit (0.0, 1.0, v);

    if (valueLabel != nullptr)
        valueLabel->setText (valueToText ? valueToText (value) : juce::String (value), juce::dontSendNotification);

    repaint();
}

} // namespace QVL
