#pragma once

#include "BaseProcessor.h"
#include "ParameterLink.h"

namespace QVL
{

/** The product: the spine completed with the valve equaliser DSP, its eleven
    parameters, its thirteen factory programs and the Input/Output link. */
class Veldt3KProcessor : public BaseProcessor
{
public:
    Veldt3KProcessor();
    ~Veldt3KProcessor() override;

    void createParameters() override;
    void createPresets() override;

    juce::AudioProcessorEditor* createEditor() override;

    /** Input against Output, opposite steps; inactive until the editor holds it. */
    ParameterLink* inputOutputLink = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE (Veldt3KProcessor)
};

} // namespace QVL

/** The factory JUCE's VST 2 client calls once per plug-in instance. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
