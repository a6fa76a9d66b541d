#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace QVL
{

class BaseEditor;

/** The editor's settings menu and the holder of the user's three interface
    preferences (knob mode, knob sensitivity, GUI size), which persist in a
    per-user settings file. */
class Menu
{
public:
    /** Menu results; 1 to 11 are also the stored preference values. A
        struct around the enumerators keeps them apart from the member
        functions of the same name (savePreset) while they stay plain ints. */
    struct ItemId
    {
        enum : int
        {
            linear = 1,
            circular,
            normal,
            medium,
            low,
            sizeXS,
            sizeS,
            sizeM,
            sizeL,
            sizeXL,
            sizeXXL,
            checkForUpdates,
            openManual,
            about,
            pluginInfo,
            savePreset
        };
    };

    explicit Menu (BaseEditor& owner);
    virtual ~Menu();

    /** Builds the pop-up menu and shows it at the mouse; returns at once. */
    void show();
    /** Runs the chosen item; 0 (dismissed) and unknown ids do nothing. */
    void handleMenuResult (int result);

    void setKnobMode (int id);
    void setKnobSensitivity (int id);
    void setGuiSize (int id);
    void saveSettings();
    void loadSettings();

    struct StoredPreferences
    {
        int knobMode, knobSensitivity, guiSize;
    };
    /** The preferences a settings file's bytes select: per key its default
        where the key is missing or unknown, all defaults for bytes that are
        not UTF-8 or not a JSON object. */
    static StoredPreferences readSettings (const juce::MemoryBlock& fileContent);

    void showPluginInfo();

    /** The pop-up menu as show() presents it, ticks from the current preferences. */
    juce::PopupMenu buildMenu() const;
    /** The information box's text: plug-in, format, system, host, last stream settings. */
    juce::String pluginInfoText() const;
    /** Writes the preset text of the attached controls into file, replacing it whole. */
    void writePresetTo (const juce::File& file);

    /** Where an installed manual lies; the file need not exist. */
    static juce::File localManualFile();
    /** The manual's download address, used when none is installed. */
    static juce::String manualDownloadAddress();

    BaseEditor& editor;
    int knobMode = ItemId::linear;
    int knobSensitivity = ItemId::normal;
    int guiSize = ItemId::sizeM;
    juce::DynamicObject::Ptr settings;
    juce::String settingsFile;

protected:
    void savePreset();
    void writePresetFile (const juce::FileChooser& chooser);
    /** Asks before the preset replaces a file the dialog did not ask about. */
    void confirmReplacing (const juce::File& file);

private:
    // Owned so that a dialog still open when the menu goes drops its callback.
    std::unique_ptr<juce::FileChooser> presetChooser;

    JUCE_DECLARE_NON_COPYABLE (Menu)
};

} // namespace QVL
