// Any bytes as the content of the settings file: the load must return, and
// select one of the known preferences for each key.
#include "Menu.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using ItemId = QVL::Menu::ItemId;
    const auto stored = QVL::Menu::readSettings (juce::MemoryBlock (data, size));

    if (stored.knobMode != ItemId::linear && stored.knobMode != ItemId::circular)
        std::abort();

    if (stored.knobSensitivity < ItemId::normal || stored.knobSensitivity > ItemId::low)
        std::abort();

    if (stored.guiSize < ItemId::sizeXS || stored.guiSize > ItemId::sizeXXL)
        std::abort();

    return 0;
}
