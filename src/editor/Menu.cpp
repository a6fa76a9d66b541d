#include "Menu.h"

#include "BaseEditor.h"

namespace QVL
{

Menu::Menu (BaseEditor& owner)
    : editor (owner),
      settings (new juce::DynamicObject()),
      settingsFile (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName()
                    + "/Quorvel/settings.json")
{
}

Menu::~Menu() = default;

void Menu::show() {}

void Menu::handleMenuResult (int result)
{
    juce::ignoreUnused (result);
}

void Menu::setKnobMode (int id)
{
    juce::ignoreUnused (id);
}

void Menu::setKnobSensitivity (int id)
{
    juce::ignoreUnused (id);
}

void Menu::setGuiSize (int id)
{
    juce::ignoreUnused (id);
}

void Menu::saveSettings() {}

void Menu::loadSettings() {}

void Menu::showPluginInfo() {}

void Menu::savePreset() {}

void Menu::writePresetFile (const juce::FileChooser& chooser)
{
    juce::ignoreUnused (chooser);
}

} // namespace QVL
