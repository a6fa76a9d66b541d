#include "BaseProcessor.h"

#include "ProductInfo.h"
#include "Utf8Validation.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

namespace QVL
{

namespace
{
// Smallest change of a raw parameter value that travels to the DSP.
constexpr float parameterChangeThreshold = 0.0001f;

/** True when a processing instruction follows the XML declaration. The
    framework's reader loops forever on one followed by text inside an element
    (it rolls back to before the instruction and skips it again), and its
    writer puts none but the declaration at the start. */
bool hasLaterProcessingInstruction (std::string_view text)
{
    auto from = text.find_first_not_of (" \t\r\n");

    if (from != std::string_view::npos && text.compare (from, 5, "<?xml") == 0)
    {
        from = text.find ("?>", from);

        if (from == std::string_view::npos)
            return true;
    }

    return from != std::string_view::npos && text.find ("<?", from) != std::string_view::npos;
}

/** False when the chunk holds text on which the framework's XML reader can
    hang: text that is not UTF-8, or a processing instruction after the
    declaration. Such a chunk counts as one that does not parse. The text is
    what getXmlFromBinary would read: after the magic and the length field, at
    most the length field's bytes, up to the first zero byte. */
bool chunkTextIsReadable (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return true; // the framework rejects it without reading text

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return true;

    const auto* text = static_cast<const char*> (juce::addBytesToPointer (data, 8));
    const auto size = (size_t) std::min (sizeInBytes - 8, length);

    return isValidUtf8 (text, size) && ! hasLaterProcessingInstruction ({ text, strnlen (text, size) });
}

/** XML names an attribute at most once per element. The framework's reader
    takes a repeated one, and the tree built from it then applies one value
    and saves the other, so such text counts as text that does not parse. */
bool repeatsAnAttribute (const juce::XmlElement& element)
{
    std::set<juce::String> names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (! names.insert (element.getAttributeName (i)).second)
            return true;

    for (const auto* child : element.getChildIterator())
        if (repeatsAnAttribute (*child))
            return true;

    return false;
}
} // namespace

BaseProcessor::BaseProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr)
{
}

BaseProcessor::~BaseProcessor() = default;

const juce::String BaseProcessor::getName() const
{
    return ProductInfo::name;
}

bool BaseProcessor::approximatelyEqual (double a, double b) noexcept
{
    // NaN equals nothing, itself included, and an infinity equals only one of the same sign.
    if (! std::isfinite (a) || ! std::isfinite (b))
        return a == b;

    const auto difference = std::abs (a - b);
    // The relative term scales with the operands, about 1e-11 at 48000. Near zero it shrinks to
    // nothing, so DBL_MIN takes over there.
    return difference <= DBL_MIN || difference <= std::max (std::abs (a), std::abs (b)) * DBL_EPSILON;
}

//==============================================================================
void BaseProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto previousRate = lastSampleRate.load();
    const auto numIns = getTotalNumInputChannels();
    const auto numOuts = getTotalNumOutputChannels();

    // A stored rate of 0 marks the first preparation, which arms the program-change guard. Later
    // ones force a full resend only if the rate, block size or a channel count differs, so the old
    // settings must be compared before they are overwritten below.
    if (previousRate == 0.0)
    {
        ignoreNextProgramChange = true;
    }
    else if (! approximatelyEqual (sampleRate, previousRate)
             || samplesPerBlock != lastBlockSize.load()
             || numIns != lastNumInputChannels.load()
             || numOuts != lastNumOutputChannels.load())
    {
        forceParameterResync = true;
    }

    lastSampleRate.exchange (sampleRate);
    lastBlockSize.exchange (samplesPerBlock);
    lastNumInputChannels.exchange (numIns);
    lastNumOutputChannels.exchange (numOuts);

    dsp->prepare (sampleRate, samplesPerBlock, numIns, numOuts);
    // Read after prepare, so that the DSP can set its latency there. The reported figure also
    // selects the path taken in bypass.
    setLatencySamples (dsp->latencySamples);
}

void BaseProcessor::releaseResources()
{
}

//==============================================================================
template <typename Sample>
void BaseProcessor::processWithDsp (juce::AudioBuffer<Sample>& buffer)
{
    // Once audio is processed, the host's loading phase is over and the next program change is
    // obeyed.
    ignoreNextProgramChange = false;
    syncParametersToDsp();

    auto* const* channels = buffer.getArrayOfWritePointers();
    dsp->process (buffer.getNumSamples(), channels, channels);
}

void BaseProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processWithDsp (buffer);
}

void BaseProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processWithDsp (buffer);
}

// Neither path syncs parameters: a change made during bypass stays in the parameter tree until the
// next processed block picks it up.
template <typename Sample>
void BaseProcessor::processBypassedWithDsp (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi)
{
    // With a latency the bypassed signal must stay time-aligned with the
    // processed one, so the DSP delays it; without one the framework's plain
    // bypass is already aligned.
    if (getLatencySamples() != 0)
    {
        auto* const* channels = buffer.getArrayOfWritePointers();
        dsp->processBypassed (buffer.getNumSamples(), channels, channels);
    }
    else
    {
        juce::AudioProcessor::processBlockBypassed (buffer, midi);
    }
}

void BaseProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processBypassedWithDsp (buffer, midi);
}

void BaseProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBypassedWithDsp (buffer, midi);
}

void BaseProcessor::syncParametersToDsp()
{
    const bool force = forceParameterResync.load();

    for (int i = 0; i < numParameters; ++i)
    {
        const float value = parameterValues[i]->load();

        // Single precision on purpose; a NaN difference compares false and so
        // counts as no change. A NaN a host managed to set is never sent, not
        // even by a forced resync: the DSP indexes tables with these values.
        if (std::isnan (value))
            continue;

        // The stored value moves only when something is sent, so slow drift adds up: from 0.5, a
        // step to 0.50005 is held back, but reaching 0.5002 is sent.
        if (std::abs (lastParameterValues[i] - value) >= parameterChangeThreshold || force)
        {
            lastParameterValues[i] = value;
            dsp->setParameter (i, value);
            onParameterChanged (i, value);
        }
    }

    forceParameterResync = false;

    // This runs before the block is processed, so the host sees output values that the DSP held
    // after earlier work.
    for (int j = 0; j < numOutputParameters; ++j)
    {
        const auto value = (float) dsp->getOutputParameterValue (j);

        if (auto* parameter = parameters.getParameter (outputParameterIds[j]))
        {
            parameter->beginChangeGesture();
            parameter->setValue (value);
            parameter->sendValueChangedMessageToListeners (value);
            parameter->endChangeGesture();
        }
    }
}

//==============================================================================
bool BaseProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (in.isDisabled() || out.isDisabled())
        return false;

    if (in.size() > 2 || out.size() > 2)
        return false;

    // Equal sets allow mono to mono and stereo to stereo, but not mono to stereo.
    return in == out;
}

juce::AudioProcessorEditor* BaseProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void BaseProcessor::setParameterValue (int index, float normalisedValue)
{
    if (auto* parameter = parameters.getParameter (parameterIds[index]))
    {
        // JUCE's setValue does not tell the host, so the listeners are notified separately; the
        // gesture calls mark the change as one complete edit for automation.
        parameter->beginChangeGesture();
        parameter->setValue (normalisedValue);
        parameter->sendValueChangedMessageToListeners (normalisedValue);
        parameter->endChangeGesture();
    }
}

//==============================================================================
void BaseProcessor::registerParameter (int index, const juce::String& id, float defaultRawValue)
{
    parameterIds[index] = id;
    // The parameter must already be in the tree, or there is no raw value to point to. Indices
    // must also run from 0 without gaps, because the sync loop dereferences each slot below
    // numParameters.
    parameterValues[index] = parameters.getRawParameterValue (id);
    lastParameterValues[index] = defaultRawValue;
    ++numParameters;
}

void BaseProcessor::addChoiceParameter (int index, const juce::String& id, const juce::StringArray& choices, int defaultIndex)
{
    parameters.createAndAddParameter (
        std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, id, choices, defaultIndex));
    // A choice parameter's raw value is its index rather than 0..1: three choices reach the DSP as
    // 0, 1 and 2.
    registerParameter (index, id, (float) defaultIndex);
}

void BaseProcessor::addFloatParameter (int index, const juce::String& id, float defaultValue,
                                       ValueToText valueToText, TextToValue textToValue, bool isMeta)
{
    // The meta flag tells the host that moving this parameter may change others.
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withStringFromValueFunction (std::move (valueToText))
                          .withValueFromStringFunction (std::move (textToValue))
                          .withMeta (isMeta);

    // The range is 0..1 with no step and no skew, so raw and normalised values are the same here.
    parameters.createAndAddParameter (
        std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id,
                                                     juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, 1.0f, false),
                                                     defaultValue, attributes));
    registerParameter (index, id, defaultValue);
}

//==============================================================================
int BaseProcessor::programSlot (int index) const noexcept
{
    // With five programs, index 9 becomes 4 and -2 becomes 0. With none, an index of 0 or more
    // gives -1, which callers treat as no program.
    if (index >= numPrograms)
        return numPrograms - 1;

    return index < 0 ? 0 : index;
}

void BaseProcessor::setCurrentProgram (int index)
{
    // Hosts select a program right after loading, before restoring a project's
    // state; that first call must not overwrite what the project restores.
    if (ignoreNextProgramChange.exchange (false))
        return;

    const auto slot = programSlot (index);

    if (slot < 0)
        return;

    currentProgram = slot;
    const auto& program = programs[slot];

    // Program values are normalised, as setValue expects, and are applied in index order.
    // Parameters past numValues keep their current setting.
    for (int k = 0; k < program.numValues; ++k)
    {
        if (auto* parameter = parameters.getParameter (parameterIds[k]))
        {
            parameter->setValue (program.values[k]);
            parameter->sendValueChangedMessageToListeners (program.values[k]);
        }
    }
}

const juce::String BaseProcessor::getProgramName (int index)
{
    const auto slot = programSlot (index);
    return slot < 0 ? juce::String() : programs[slot].name;
}

void BaseProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void BaseProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! chunkTextIsReadable (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()) || repeatsAnAttribute (*xml))
        return;

    auto state = juce::ValueTree::fromXml (*xml);

    // The parameters limit numbers to their ranges but let "nan" through, which
    // would poison the DSP; such an entry keeps the parameter's current value.
    for (auto child : state)
    {
        const auto value = child.getProperty ("value");

        if (! value.isVoid() && ! std::isfinite ((double) value))
        {
            if (const auto* current = parameters.getRawParameterValue (child.getProperty ("id").toString()))
                child.setProperty ("value", current->load(), nullptr);
            else
                child.removeProperty ("value", nullptr);
        }
    }

    parameters.replaceState (state);
}

} // namespace QVL
