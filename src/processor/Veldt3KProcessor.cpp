/*
 * Assembles one plug-in instance. The constructor creates the DSP, registers the eleven parameters
 * in index order and copies the factory table into the program slots, and the destructor undoes
 * the ownership in reverse. Parameters, link and programs live in members shared with the base
 * class, so the order matters: the link looks up parameters 9 and 10 while it is being built.
 */
#include "Veldt3KProcessor.h"

#include "FactoryPrograms.h"
#include "ParameterTexts.h"
#include "Veldt3KDsp.h"
#include "Veldt3KEditor.h"

namespace QVL
{

Veldt3KProcessor::Veldt3KProcessor()
{
    dsp = new Veldt3KDsp();
    // The qualified name fixes the call to this class, the same function a virtual call would
    // reach during construction.
    Veldt3KProcessor::createParameters();

    // Given only after every parameter is registered: the parameter state then
    // makes one "PARAM" child per parameter. "OK" is the stored state's root tag.
    parameters.state = juce::ValueTree ("OK");

    Veldt3KProcessor::createPresets();
}

Veldt3KProcessor::~Veldt3KProcessor()
{
    // The link goes first, while the parameter state it listens to still exists.
    delete inputOutputLink;
    inputOutputLink = nullptr;

    delete dsp;
    dsp = nullptr;
}

void Veldt3KProcessor::createParameters()
{
    static const juce::StringArray offOn { "Off", "On" };

    addChoiceParameter (0, "Power", offOn, 1);
    addChoiceParameter (1, "Phase", { "Out", "In" }, 1);
    addChoiceParameter (2, "MicLine", { "Mic", "Line" }, 1);
    addChoiceParameter (3, "Tube", { "Tube A", "Tube B", "Tube C" }, 0);
    addChoiceParameter (4, "Bias", { "Low", "High" }, 1);
    addFloatParameter (5, "Mix", 1.0f, mixValueToText, mixTextToValue, false);
    addFloatParameter (6, "Bass", 0.5f, gainValueToText, gainTextToValue, false);
    addFloatParameter (7, "Mid", 0.5f, gainValueToText, gainTextToValue, false);
    addFloatParameter (8, "Treble", 0.5f, gainValueToText, gainTextToValue, false);
    addFloatParameter (9, "Input", 0.5f, levelValueToText, levelTextToValue, true);
    addFloatParameter (10, "Output  ", 0.5f, levelValueToText, levelTextToValue, true);

    // The link's constructor reads both parameters by ID, so they must be registered first. Moving
    // Input from 0.5 to 0.6 while the link is active moves Output from 0.5 to 0.4.
    inputOutputLink = new ParameterLink (parameters, parameterIds[9], parameterIds[10], ParameterLink::oppositeDelta);
    parameterLinks.emplace (9, inputOutputLink);
    parameterLinks.emplace (10, inputOutputLink);
    inputOutputLink->active = false;
}

juce::AudioProcessorEditor* Veldt3KProcessor::createEditor()
{
    return new Veldt3KEditor (*this);
}

void Veldt3KProcessor::createPresets()
{
    for (const auto& row : factoryPrograms)
    {
        // numPrograms is the next free slot as well as the count, so a second call would append
        // the table again.
        auto& program = programs[numPrograms];
        program.index = numPrograms;
        program.name = row.name;
        program.numValues = (int) std::size (row.values);
        std::copy (std::begin (row.values), std::end (row.values), program.values);
        ++numPrograms;
    }
}

} // namespace QVL

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QVL::Veldt3KProcessor();
}
