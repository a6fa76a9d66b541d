#include "PresetManager.h"

namespace QVL
{

PresetManager::PresetManager (BaseProcessor& processorToUse)
    : processor (processorToUse)
{
    presetBox.setTextWhenNothingSelected ("No preset Selected");

    // The combo box refuses empty texts and the id 0; skipping them here keeps
    // its debug assertions quiet.
    for (int i = 0; i < processor.getNumPrograms() && i < BaseProcessor::maxPrograms; ++i)
    {
        const auto& program = processor.programs[i];

        if (program.name.isNotEmpty() && program.index + 1 != 0)
            presetBox.addItem (program.name, program.index + 1);
    }

    // The item id names the program, so a skipped record never shifts the
    // program that a later item applies.
    presetBox.onChange = [this]
    {
        const auto id = presetBox.getSelectedId();

        if (id == 0)
            return;

        for (int i = 0; i < processor.getNumPrograms() && i < BaseProcessor::maxPrograms; ++i)
        {
            if (processor.programs[i].index + 1 == id && processor.programs[i].name.isNotEmpty())
            {
                processor.setCurrentProgram (i);
                return;
            }
        }
    };

    addAndMakeVisible (presetBox);
}

void PresetManager::resized()
{
    presetBox.setBounds (getLocalBounds());
}

} // namespace QVL
