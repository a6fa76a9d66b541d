#include "Menu.h"

#include "BaseEditor.h"

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <sys/stat.h>
#endif

namespace QVL
{

namespace
{
/** True for an existing file that its owner has marked read-only. The access
    check alone misses it when the process runs with root's rights, and on
    these systems a read-only file can still be deleted and replaced. */
bool isReadOnlyFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    if (! file.hasWriteAccess())
        return true;

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    struct stat info;

    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
        return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
#endif

    return false;
}
} // namespace

void Menu::setKnobMode (int id)
{
    knobMode = id;

    if (id == ItemId::linear || id == ItemId::circular)
    {
        const auto style = id == ItemId::circular ? juce::Slider::Rotary : juce::Slider::RotaryHorizontalVerticalDrag;

        // Faders keep their own style; only knobs follow the mode.
        for (auto* slider : editor.sliders)
            if (slider->getSliderStyle() != juce::Slider::LinearVertical)
                slider->setSliderStyle (style);
    }

    settings->setProperty ("knob_mode", id == ItemId::circular ? "circular" : "linear");
}

void Menu::setKnobSensitivity (int id)
{
    knobSensitivity = id;

    // The drag distance, in pixels, that sweeps a knob's whole range.
    int pixels = 215;
    juce::String text;

    switch (id)
    {
        case ItemId::normal:
            text = "normal";
            break;
        case ItemId::medium:
            pixels = 290;
            text = "medium";
            break;
        case ItemId::low:
            pixels = 370;
            text = "low";
            break;
        default:
            break;
    }

    for (auto* slider : editor.sliders)
        slider->setMouseDragSensitivity (pixels);

    settings->setProperty ("knob_sensitivity", text);
}

void Menu::setGuiSize (int id)
{
    guiSize = id;

    float factor = 1.0f;
    const char* text = "m";

    switch (id)
    {
        case ItemId::sizeXS:
            factor = 0.8f;
            text = "xs";
            break;
        case ItemId::sizeS:
            factor = 0.9f;
            text = "s";
            break;
        case ItemId::sizeL:
            factor = 1.1f;
            text = "l";
            break;
        case ItemId::sizeXL:
            factor = 1.5f;
            text = "xl";
            break;
        case ItemId::sizeXXL:
            factor = 2.0f;
            text = "xxl";
            break;
        default:
            break;
    }

    // Desktop-wide: every open editor of the plug-in in this process rescales.
    juce::Desktop::getInstance().setGlobalScaleFactor (factor);

    settings->setProperty ("gui_size", text);
}

void Menu::saveSettings()
{
    const juce::File file (settingsFile);
    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory())
    {
        // A plain file where the folder belongs would block it for good.
        folder.deleteFile();
        folder.createDirectory();
    }

    // A file the user has protected is left as it is; the choice still applies
    // to the running editor.
    if (isReadOnlyFile (file))
        return;

    file.deleteFile();

    const auto stream = file.createOutputStream();

    if (stream == nullptr)
        return;

    // The stream writes after existing content; a file that could not be
    // deleted (held open elsewhere) must still end up holding this object
    // alone. If it cannot be emptied, leave it as it is rather than append.
    if (! stream->setPosition (0) || stream->truncate().failed())
        return;

    settings->writeAsJSON (*stream, 0, false, 0);
}

void Menu::loadSettings()
{
    const juce::File file (settingsFile);

    if (! file.existsAsFile())
    {
        setKnobMode (ItemId::linear);
        setKnobSensitivity (ItemId::normal);
        setGuiSize (ItemId::sizeM);
        return;
    }

    // Anything but an object (void after a parse error, an array) yields the
    // default of every key; a key that matches nothing yields its own default.
    const auto parsed = juce::JSON::parse (file.loadFileAsString());
    const auto text = [&parsed] (const char* key, const char* fallback)
    { return parsed.getProperty (key, fallback).toString(); };

    setKnobMode (text ("knob_mode", "linear") == "circular" ? ItemId::circular : ItemId::linear);

    const auto sensitivity = text ("knob_sensitivity", "normal");
    setKnobSensitivity (sensitivity == "low"      ? ItemId::low
                        : sensitivity == "medium" ? ItemId::medium
                                                  : ItemId::normal);

    const auto size = text ("gui_size", "m");
    setGuiSize (size == "xxl"  ? ItemId::sizeXXL
                : size == "xl" ? ItemId::sizeXL
                : size == "l"  ? ItemId::sizeL
                : size == "s"  ? ItemId::sizeS
                : size == "xs" ? ItemId::sizeXS
                               : ItemId::sizeM);
}

} // namespace QVL
