#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "BaseDsp.h"

#include <atomic>
#include <functional>
#include <map>

class ParameterLink;

namespace QVL
{

/** One factory program: normalised values (0..1) by parameter index. */
struct Program
{
    int index = 0;
    juce::String name;
    float values[64];
    int numValues = 0;
};

/** The product-independent audio processor. It owns the parameter state, a
    registry of the parameters by index, the programs table and the last stream
    settings, and it is the only caller of the DSP on the audio path: at the
    start of each block it hands the changed parameter values to the DSP, then
    lets the DSP work in place on the host's buffer.

    A product derives from it, registers its parameters in createParameters,
    its programs in createPresets, and sets dsp before the host can reach it.
*/
class BaseProcessor : public juce::AudioProcessor
{
public:
    static constexpr int maxParameters = 64;
    static constexpr int maxPrograms = 32;

    using ValueToText = std::function<juce::String (float value, int maximumStringLength)>;
    using TextToValue = std::function<float (const juce::String& text)>;

    BaseProcessor();
    ~BaseProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return numPrograms; }
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Registers the product's parameters; called once by the product's constructor. */
    virtual void createParameters() = 0;

    /** Runs on the audio thread right after each value sent to the DSP. */
    virtual void onParameterChanged (int /*index*/, float /*value*/) {}

    /** Appends the product's factory programs; called once by the product's constructor. */
    virtual void createPresets() {}

    /** Sets a parameter by index as a gesture of its own; reaches the DSP at the next block. */
    virtual void setParameterValue (int index, float normalisedValue);

    void addChoiceParameter (int index, const juce::String& id, const juce::StringArray& choices, int defaultIndex);
    void addFloatParameter (int index, const juce::String& id, float defaultValue,
                            ValueToText valueToText, TextToValue textToValue, bool isMeta);

    /** The double comparison of the stream check: exact for non-finite values,
        else within the smallest normal double or a relative double epsilon. */
    static bool approximatelyEqual (double a, double b) noexcept;

    // Flags written from different host threads without a lock; atomic so that
    // each write is seen whole.
    std::atomic<bool> ignoreNextProgramChange { true };
    std::atomic<bool> forceParameterResync { false };

    juce::String outputParameterIds[maxParameters];
    int numOutputParameters = 0;

    std::atomic<float>* parameterValues[maxParameters] {};
    float lastParameterValues[maxParameters] {};
    int numParameters = 0;

    /** Links by parameter index; the map does not own them. */
    std::multimap<int, ParameterLink*> parameterLinks;

    Program programs[maxPrograms];
    int numPrograms = 0;
    int currentProgram = 0;

    BaseDsp* dsp = nullptr;

    juce::AudioProcessorValueTreeState parameters;
    juce::String parameterIds[maxParameters];

    std::atomic<double> lastSampleRate { 0.0 };
    std::atomic<int> lastBlockSize { 0 };
    std::atomic<int> lastNumInputChannels { 0 };
    std::atomic<int> lastNumOutputChannels { 0 };

protected:
    void syncParametersToDsp();

private:
    template <typename Sample>
    void processWithDsp (juce::AudioBuffer<Sample>& buffer);

    template <typename Sample>
    void processBypassedWithDsp (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi);

    void registerParameter (int index, const juce::String& id, float defaultRawValue);
    int programSlot (int index) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseProcessor)
};

} // namespace QVL
