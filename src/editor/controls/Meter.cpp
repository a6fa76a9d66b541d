#include "Meter.h"

#include "BaseProcessor.h"

#include <cmath>

namespace QVL
{

void Meter::setValue (double v)
{
    // Limited first, so that a needle pegged above full scale, or a NaN from
    // the DSP (which reads as silence and must never reach the frame
    // arithmetic), costs no repaint tick after tick either.
    const auto limited = std::isnan (v) ? 0.0 : juce::jlimit (0.0, 1.0, v);

    // The timer calls this about 24 times a second; a resting needle costs nothing.
    if (BaseProcessor::approximatelyEqual (value, limited))
        return;

    value = limited;

    if (valueLabel != nullptr)
        valueLabel->setText (valueToText ? valueToText (value) : juce::String (value), juce::dontSendNotification);

    repaint();
}

} // namespace QVL
