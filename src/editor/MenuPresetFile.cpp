#include "Menu.h"

#include "BaseEditor.h"
#include "ProductInfo.h"

namespace QVL
{

void Menu::savePreset()
{
    // A second use while a dialog is open replaces it: the old chooser's
    // dialog closes with it and its callback never runs.
    presetChooser = std::make_unique<juce::FileChooser> (
        "Save Preset...", juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), "*.h", true, false,
        nullptr);

    presetChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                    | juce::FileBrowserComponent::warnAboutOverwriting,
                                [this] (const juce::FileChooser& chooser)
                                { writePresetFile (chooser); });
}

void Menu::writePresetFile (const juce::FileChooser& chooser)
{
    auto file = chooser.getResult();

    if (file == juce::File())
        return;

    // Not every platform's dialog adds the extension of the single pattern.
    // It asked about the name as typed, so replacing the file that the added
    // extension names needs asking here. A chosen file that exists as typed
    // was confirmed in the dialog and is written as chosen.
    if (file.getFileExtension().isEmpty() && ! file.exists())
    {
        file = file.withFileExtension ("h");

        if (file.exists())
        {
            confirmReplacing (file);
            return;
        }
    }

    writePresetTo (file);
}

void Menu::confirmReplacing (const juce::File& file)
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle ("Save Preset...")
                             .withMessage (file.getFileName() + " already exists. Do you want to replace it?")
                             .withButton (TRANS ("Replace"))
                             .withButton (TRANS ("Cancel"))
                             .withAssociatedComponent (&editor);

    // The box outlives nothing it points to: the editor may close meanwhile.
    juce::Component::SafePointer<BaseEditor> owner (&editor);

    juce::NativeMessageBox::showAsync (options, [owner, file] (int result)
                                       {
                                           if (result == 1 && owner != nullptr)
                                               owner->menu.writePresetTo (file); });
}

void Menu::writePresetTo (const juce::File& file)
{
    // The header replaces the file whole; without it the lines would follow
    // whatever the file held before, so stop there.
    if (! file.replaceWithText (juce::String ("Preset for ") + ProductInfo::name + "\n\n"))
        return;

    for (auto* slider : editor.sliders)
    {
        file.appendText (slider->getComponentID() + ": " + juce::String (slider->getValue()));
        file.appendText ("\n");
    }

    for (auto* button : editor.buttons)
    {
        const int state = button->getToggleState() ? 1 : 0;
        juce::String choiceName;

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (
                editor.baseProcessor.parameters.getParameter (button->getComponentID())))
            if (state < choice->choices.size())
                choiceName = choice->choices[state];

        file.appendText (button->getComponentID() + ": " + juce::String (state) + " " + choiceName);
        file.appendText ("\n");
    }
}

} // namespace QVL
