#include "Menu.h"

#include "BaseEditor.h"
#include "Utf8Validation.h"

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <sys/stat.h>
#endif

#include <string>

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

namespace
{
// The stored texts and the effects of the knob sensitivities and GUI sizes, by
// item id: one table each serves the setter (id to effect and text) and the
// load (text to id).
struct Sensitivity
{
    int id;
    int pixels; // drag distance that sweeps a knob's whole range
    const char* text;
};

constexpr Sensitivity sensitivities[] {
    { Menu::ItemId::normal, 215, "normal" },
    { Menu::ItemId::medium, 290, "medium" },
    { Menu::ItemId::low, 370, "low" },
};

struct GuiSize
{
    int id;
    float factor; // desktop-wide scale
    const char* text;
};

constexpr GuiSize guiSizes[] {
    { Menu::ItemId::sizeXS, 0.8f, "xs" },
    { Menu::ItemId::sizeS, 0.9f, "s" },
    { Menu::ItemId::sizeM, 1.0f, "m" },
    { Menu::ItemId::sizeL, 1.1f, "l" },
    { Menu::ItemId::sizeXL, 1.5f, "xl" },
    { Menu::ItemId::sizeXXL, 2.0f, "xxl" },
};

constexpr Sensitivity defaultSensitivity { Menu::ItemId::normal, 215, "" }; // an unknown id stores no text
constexpr GuiSize defaultGuiSize = guiSizes[2];

template <typename Row, size_t n>
const Row& rowWithId (const Row (&rows)[n], int id, const Row& fallback)
{
    for (const auto& row : rows)
        if (row.id == id)
            return row;

    return fallback;
}

template <typename Row, size_t n>
int idOfText (const Row (&rows)[n], const juce::String& text, int fallback)
{
    for (const auto& row : rows)
        if (text == row.text)
            return row.id;

    return fallback;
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

    const auto& row = rowWithId (sensitivities, id, defaultSensitivity);

    for (auto* slider : editor.sliders)
        slider->setMouseDragSensitivity (row.pixels);

    settings->setProperty ("knob_sensitivity", row.text);
}

void Menu::setGuiSize (int id)
{
    guiSize = id;

    const auto& row = rowWithId (guiSizes, id, defaultGuiSize);

    // Desktop-wide: every open editor of the plug-in in this process rescales.
    juce::Desktop::getInstance().setGlobalScaleFactor (row.factor);

    settings->setProperty ("gui_size", row.text);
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

namespace
{
/** The framework's JSON reader gathers a number's digits in a 64-bit integer
    and an exponent's in an int, and both overflow on long runs of digits.
    Numbers select nothing in this file, so outside strings a run of more than
    nine digits is read as a single zero. */
std::string withShortNumbers (const char* bytes, size_t size)
{
    std::string text;
    bool inString = false, escaped = false;
    size_t i = 0;

    while (i < size && bytes[i] != 0)
    {
        const auto c = bytes[i];

        if (inString || ! juce::CharacterFunctions::isDigit (c))
        {
            if (escaped)
                escaped = false;
            else if (inString && c == '\\')
                escaped = true;
            else if (c == '"')
                inString = ! inString;

            text += c;
            ++i;
            continue;
        }

        auto end = i;
        while (end < size && juce::CharacterFunctions::isDigit (bytes[end]))
            ++end;

        text.append (end - i > 9 ? "0" : std::string (bytes + i, end - i));
        i = end;
    }

    return text;
}
} // namespace

Menu::StoredPreferences Menu::readSettings (const juce::MemoryBlock& fileContent)
{
    const auto* bytes = static_cast<const char*> (fileContent.getData());
    auto size = fileContent.getSize();

    // A byte-order mark is allowed, as the framework's text reader skips it.
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        size -= 3;
    }

    // Bytes that are not UTF-8 count as text that does not parse: the
    // framework would hand its reader such text as it comes.
    juce::var parsed;

    if (isValidUtf8 (bytes, size))
    {
        const auto shortened = withShortNumbers (bytes, size);
        parsed = juce::JSON::parse (juce::String::fromUTF8 (shortened.data(), (int) shortened.size()));
    }

    // Anything but an object (void after a parse error, an array) yields the
    // default of every key; a key that matches nothing yields its own default.
    const auto text = [&parsed] (const char* key, const char* fallback)
    { return parsed.getProperty (key, fallback).toString(); };

    return { text ("knob_mode", "linear") == "circular" ? ItemId::circular : ItemId::linear,
             idOfText (sensitivities, text ("knob_sensitivity", "normal"), ItemId::normal),
             idOfText (guiSizes, text ("gui_size", "m"), ItemId::sizeM) };
}

void Menu::loadSettings()
{
    // Stays empty when there is no file or it cannot be read: every default.
    juce::MemoryBlock content;
    juce::File (settingsFile).loadFileAsData (content);
    const auto stored = readSettings (content);

    setKnobMode (stored.knobMode);
    setKnobSensitivity (stored.knobSensitivity);
    setGuiSize (stored.guiSize);
}

} // namespace QVL
