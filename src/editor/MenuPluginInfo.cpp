#include "Menu.h"

#include "BaseEditor.h"
#include "ProductInfo.h"

#include <cmath>
#include <limits>

namespace QVL
{

namespace
{
/** The rate truncated toward zero. A rate that no int32 can hold (NaN,
    infinite, out of range) would make the plain conversion undefined: NaN
    shows as 0, the rest as the nearest int32. */
juce::int32 wholeHertz (double rate) noexcept
{
    if (std::isnan (rate))
        return 0;

    if (rate >= static_cast<double> (std::numeric_limits<juce::int32>::max()))
        return std::numeric_limits<juce::int32>::max();

    if (rate <= static_cast<double> (std::numeric_limits<juce::int32>::min()))
        return std::numeric_limits<juce::int32>::min();

    return static_cast<juce::int32> (rate);
}
} // namespace

juce::String Menu::pluginInfoText() const
{
    auto& processor = editor.baseProcessor;

    // Each stream value is read once; a preparation running meanwhile on
    // another thread may mix old and new settings, never a torn value.
    const int inputs = processor.lastNumInputChannels.load();
    const int outputs = processor.lastNumOutputChannels.load();
    const int blockSize = processor.lastBlockSize.load();
    const double sampleRate = processor.lastSampleRate.load();

    // Outside JUCE's table the description is a null pointer; it reads as empty.
    const char* format = juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType);

    juce::String text;
    text << "Plugin: " << ProductInfo::name
         << "\nVersion: " << ProductInfo::version << " BUILD " << ProductInfo::buildNumber
         << "\nFormat: " << juce::String (format != nullptr ? format : "")
         << "\n\nOS: " << juce::SystemStats::getOperatingSystemName()
         << " (" << juce::SystemStats::getCpuModel() << " " << juce::SystemStats::getCpuVendor() << ")"
         << "\n\nHost: " << juce::PluginHostType().getHostDescription()
         << "\n\nChannel Config: " << inputs << "-" << outputs
         << "\nBlocksize: " << blockSize << " Samples"
         << "\nSamplerate: " << static_cast<int> (wholeHertz (sampleRate)) << " Hz";
    return text;
}

void Menu::showPluginInfo()
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::NoIcon)
                             .withTitle (ProductInfo::name)
                             .withMessage (pluginInfoText())
                             .withButton (TRANS ("OK"))
                             .withAssociatedComponent (&editor);

    juce::NativeMessageBox::showAsync (options, static_cast<juce::ModalComponentManager::Callback*> (nullptr));
}

} // namespace QVL
