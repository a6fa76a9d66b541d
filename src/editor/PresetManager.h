#pragma once

#include "BaseProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace QVL
{

/** A combo box of the processor's factory programs that applies the chosen one. */
class PresetManager : public juce::Component
{
public:
    explicit PresetManager (BaseProcessor& processorToUse);

    void resized() override;

    BaseProcessor& processor;
    juce::ComboBox presetBox;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};

} // namespace QVL
