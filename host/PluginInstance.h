#pragma once

// The interface header includes nothing itself, so the integer types come first.
#include <cstdint>

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace QVL::Host
{

/** One call the plug-in made to the host that a test (or the user) may want
    to see afterwards: automation, edit gestures, display and I/O changes. */
struct CallbackEvent
{
    VstInt32 opcode = 0;
    VstInt32 index = 0;
    VstIntPtr value = 0;
    float opt = 0.0f;
};

/** A VST 2 plug-in loaded from a shared library and driven as a DAW drives
    it. The constructor loads and opens the effect; the destructor suspends,
    closes and unloads it. Every failure to load throws HostError.

    The host side of the interface (the audioMaster callback) answers from
    this object's own state: sample rate, block size and process level. */
class PluginInstance
{
public:
    explicit PluginInstance (const std::string& libraryPath);
    ~PluginInstance();

    PluginInstance (const PluginInstance&) = delete;
    PluginInstance& operator= (const PluginInstance&) = delete;

    const std::string& getPath() const noexcept { return path; }
    AEffect& getEffect() noexcept { return *effect; }

    VstIntPtr dispatch (VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);

    //==============================================================================
    // Identity, read from the effect record and the dispatcher
    int getNumInputs() const noexcept { return effect->numInputs; }
    int getNumOutputs() const noexcept { return effect->numOutputs; }
    int getLatencySamples() const noexcept { return effect->initialDelay; }
    VstInt32 getFlags() const noexcept { return effect->flags; }
    bool hasFlag (VstInt32 flag) const noexcept { return (effect->flags & flag) != 0; }
    VstInt32 getUniqueId() const noexcept { return effect->uniqueID; }
    VstInt32 getVersion() const noexcept { return effect->version; }

    std::string getEffectName();
    std::string getVendorString();
    std::string getProductString();
    VstInt32 getVendorVersion();
    VstInt32 getVstVersion();
    VstInt32 getCategory();
    VstInt32 getTailSize();

    /** 1 if the plug-in can, -1 if it cannot, 0 if it does not know. */
    int canDo (const std::string& feature);

    bool getInputProperties (int pin, VstPinProperties& properties);
    bool getOutputProperties (int pin, VstPinProperties& properties);
    bool getSpeakerArrangement (VstSpeakerArrangement& input, VstSpeakerArrangement& output);
    bool setSpeakerArrangement (VstSpeakerArrangement& input, VstSpeakerArrangement& output);

    //==============================================================================
    // Playback state
    void setSampleRate (double newSampleRate);
    void setBlockSize (int newBlockSize);
    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

    /** Must be called while suspended; false if the plug-in declines. */
    bool setProcessPrecision (bool doublePrecision);

    void resume();
    void suspend();
    bool isResumed() const noexcept { return resumed; }

    void startProcess();
    void stopProcess();

    /** Answers audioMasterGetCurrentProcessLevel outside the process calls
        with "offline" rather than "user" (a render that is not real time). */
    void setOfflineRendering (bool shouldBeOffline) noexcept { offlineRendering = shouldBeOffline; }

    void processFloat (float** inputs, float** outputs, int numFrames);
    void processDouble (double** inputs, double** outputs, int numFrames);

    /** True if the plug-in takes the bypass itself (effSetBypass). */
    bool setBypass (bool shouldBeBypassed);

    //==============================================================================
    // Parameters
    int getNumParameters() const noexcept { return effect->numParams; }
    float getParameter (int index);
    void setParameter (int index, float normalisedValue);
    std::string getParameterName (int index);
    std::string getParameterDisplay (int index);
    std::string getParameterLabel (int index);
    bool canBeAutomated (int index);

    /** Sets a parameter from its display text (effString2Parameter); false
        if the plug-in does not take the text. */
    bool setParameterFromText (int index, const std::string& text);

    //==============================================================================
    // Programs
    int getNumPrograms() const noexcept { return effect->numPrograms; }
    int getCurrentProgram();
    void setCurrentProgram (int index);
    std::string getCurrentProgramName();
    void setCurrentProgramName (const std::string& name);

    /** The name of any program without selecting it; empty when the plug-in
        cannot tell (then only the current program's name is known). */
    std::string getProgramName (int index);

    //==============================================================================
    // State chunks: the whole bank, or the current program only
    std::vector<uint8_t> getChunk (bool programOnly);
    // The interface defines no answer to a chunk restore, so none is returned.
    void setChunk (const std::vector<uint8_t>& data, bool programOnly);

    //==============================================================================
    // Editor, for a host that owns a window to put it in
    bool hasEditor() const noexcept { return hasFlag (effFlagsHasEditor); }
    bool getEditorRect (ERect& rect);
    /** False if the plug-in has no editor or it is open already. */
    bool openEditor (void* parentWindow);
    void idleEditor();
    void closeEditor();
    bool isEditorOpen() const noexcept { return editorOpen; }

    /** Takes the plug-in's requests to resize its editor's window
        (audioMasterSizeWindow) and answers whether the window was resized.
        Without one, the host declines: there is no window to resize. */
    using WindowResizer = std::function<bool (int width, int height)>;
    void setWindowResizer (WindowResizer newResizer);

    //==============================================================================
    // What the plug-in told the host
    std::vector<CallbackEvent> getCallbackEvents() const;
    void clearCallbackEvents();
    int countCallbackEvents (VstInt32 opcode) const;

    static constexpr const char* hostVendor = "Quorvel";
    static constexpr const char* hostProduct = "veldt-host";
    static constexpr VstInt32 hostVersion = 1;

private:
    static VstIntPtr hostCallback (AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    VstIntPtr handleCallback (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    void record (VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt);
    std::string getString (VstInt32 opcode, VstInt32 index = 0);
    VstInt32 currentProcessLevel() const noexcept;

    std::string path;
    void* library = nullptr;
    AEffect* effect = nullptr;

    double sampleRate = 44100.0;
    int blockSize = 512;
    bool resumed = false;
    bool processing = false;
    bool editorOpen = false;
    std::atomic<bool> inProcessCall { false };
    bool offlineRendering = false;

    mutable std::mutex eventLock;
    std::vector<CallbackEvent> events;

    std::mutex resizerLock;
    WindowResizer windowResizer;
};

} // namespace QVL::Host
