/*
 * Loads a VST 2 plug-in from a shared library, drives it through its effect record and answers the
 * calls it makes back to the host. The constructor leaves a loaded, opened effect or throws
 * HostError. After that, requests go out through one dispatcher call, while audio and parameter
 * values use the record's own function pointers. Calls from the plug-in arrive at a static
 * function, which finds the instance through a pointer stored in the record and passes them on.
 * Flags for resumed, processing and open editor make repeated state changes harmless and let the
 * destructor undo what is still active. Recorded events and the window resizer each sit behind
 * their own mutex.
 */
#include "PluginInstance.h"

#include "HostError.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <utility>

namespace QVL::Host
{

// The effect record is shared with plug-ins built against other descriptions
// of the interface, so its layout is pinned here for the 64-bit ABI we run on.
static_assert (sizeof (void*) != 8 || sizeof (AEffect) == 192);
// The total size alone would not notice two fields trading places, so single offsets are checked
// too. Here 40 is the 4-byte magic padded to 8 plus four 8-byte pointers; five 4-byte integers
// then end at 60, and alignment moves the next pointer-sized field to 64.
static_assert (sizeof (void*) != 8 || offsetof (AEffect, numPrograms) == 40);
static_assert (sizeof (void*) != 8 || offsetof (AEffect, resvd1) == 64);
static_assert (sizeof (void*) != 8 || offsetof (AEffect, initialDelay) == 80);
static_assert (sizeof (void*) != 8 || offsetof (AEffect, object) == 96);
static_assert (sizeof (void*) != 8 || offsetof (AEffect, uniqueID) == 112);
static_assert (sizeof (void*) != 8 || offsetof (AEffect, processReplacing) == 120);
// These three sizes are required whatever the pointer width, so they carry no pointer-size
// condition.
static_assert (sizeof (VstPinProperties) == 128);
static_assert (sizeof (VstTimeInfo) == 88);
static_assert (sizeof (VstSpeakerProperties) == 112);

namespace
{
using EntryPoint = AEffect* (*) (audioMasterCallback);

// Plug-ins call back from inside their entry point, before the host has
// the effect record in hand; those calls go to the instance being loaded.
thread_local PluginInstance* instanceBeingLoaded = nullptr;

// Plug-ins routinely write more than the interface's text limits, so
// every text buffer handed out is far larger than any limit.
constexpr size_t textBufferSize = 512;

// dlerror describes the latest dl failure and clears it, so this must run before any other dl
// call. It gives null when no failure is pending, and a std::string must not be built from null.
std::string describeDlError()
{
    const char* message = dlerror();
    return message != nullptr ? message : "unknown error";
}
} // namespace

PluginInstance::PluginInstance (const std::string& libraryPath)
    : path (libraryPath)
{
    struct stat info
    {
    };

    // stat follows symbolic links, so a link to a library passes the next check while a directory
    // does not.
    if (stat (path.c_str(), &info) != 0)
        throw HostError ("no such file: " + path);

    if (! S_ISREG (info.st_mode))
        throw HostError ("not a file: " + path);

    // Without a slash the dynamic loader would search its library path, not
    // the file named here.
    const auto loadPath = path.find ('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW resolves every undefined function at load, so a missing one fails here with a
    // message and not in the middle of a later call. RTLD_LOCAL keeps the plug-in's symbols from
    // satisfying those of libraries loaded afterwards.
    library = dlopen (loadPath.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
        throw HostError ("cannot load " + path + ": " + describeDlError());

    auto entry = reinterpret_cast<EntryPoint> (dlsym (library, "VSTPluginMain"));

    // Plug-ins from before 2.4 only have the old entry point name.
    if (entry == nullptr)
        entry = reinterpret_cast<EntryPoint> (dlsym (library, "main"));

    if (entry == nullptr)
    {
        // A constructor that throws gets no destructor call, so each failing path has to release
        // the library itself.
        dlclose (library);
        throw HostError ("not a VST 2 plug-in (no VSTPluginMain): " + path);
    }

    // Set only around the entry call. Being thread-local, it keeps plug-ins loading on different
    // threads apart. The effect member is assigned once the entry point returns, so callbacks
    // handled during the call cannot rely on it.
    instanceBeingLoaded = this;
    effect = entry (&PluginInstance::hostCallback);
    instanceBeingLoaded = nullptr;

    if (effect == nullptr || effect->magic != kEffectMagic)
    {
        // Both facts are copied out before the library is closed, because the record may lie in
        // memory that goes away with it.
        const bool noEffect = effect == nullptr;
        const auto magic = noEffect ? 0 : effect->magic;
        effect = nullptr;

        // A record with a wrong magic is not ours to close, only to abandon.
        dlclose (library);

        if (noEffect)
            throw HostError ("plug-in returned no effect: " + path);

        // "0x", eight digits and the terminator take 11 of the 16 bytes.
        char hex[16];
        std::snprintf (hex, sizeof (hex), "0x%08x", (unsigned) magic);
        throw HostError ("plug-in returned an effect with bad magic " + std::string (hex) + ": " + path);
    }

    // The first reserved field belongs to the host: it maps later callbacks
    // back to this instance.
    effect->resvd1 = reinterpret_cast<VstIntPtr> (this);
    // effOpen must come after the field above is set: plug-ins call back while opening, and
    // instanceBeingLoaded is already null again, so those calls would find no instance.
    dispatch (effOpen);
}

// Teardown runs in the reverse order of use: editor, processing, mains, effect, library. The
// library goes last because the dispatcher that answers effClose is code inside it. The effect
// record belongs to the plug-in and must not be touched after effClose.
PluginInstance::~PluginInstance()
{
    if (editorOpen)
        closeEditor();

    if (processing)
        stopProcess();

    if (resumed)
        suspend();

    dispatch (effClose);
    effect = nullptr;
    dlclose (library);
}

VstIntPtr PluginInstance::dispatch (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

// The opcode's answer is ignored; the text alone counts. The buffer starts zeroed, so a plug-in
// that writes nothing yields an empty string, and the forced final zero limits the result to 511
// characters.
std::string PluginInstance::getString (VstInt32 opcode, VstInt32 index)
{
    char text[textBufferSize] = {};
    dispatch (opcode, index, 0, text);
    text[textBufferSize - 1] = 0;
    return text;
}

//==============================================================================
std::string PluginInstance::getEffectName() { return getString (effGetEffectName); }
std::string PluginInstance::getVendorString() { return getString (effGetVendorString); }
std::string PluginInstance::getProductString() { return getString (effGetProductString); }
VstInt32 PluginInstance::getVendorVersion() { return (VstInt32) dispatch (effGetVendorVersion); }
VstInt32 PluginInstance::getCategory() { return (VstInt32) dispatch (effGetPlugCategory); }
VstInt32 PluginInstance::getTailSize() { return (VstInt32) dispatch (effGetTailSize); }

VstInt32 PluginInstance::getVstVersion()
{
    // Plug-ins older than 2.0 do not answer, and are 1.0 by definition.
    const auto version = (VstInt32) dispatch (effGetVstVersion);
    return version == 0 ? 1000 : version;
}

// Reduces the answer to its sign: 1 for yes, -1 for no, 0 for don't know. A plug-in that answers 5
// is reported as 1.
int PluginInstance::canDo (const std::string& feature)
{
    const auto answer = dispatch (effCanDo, 0, 0, const_cast<char*> (feature.c_str()));
    return answer > 0 ? 1 : (answer < 0 ? -1 : 0);
}

bool PluginInstance::getInputProperties (int pin, VstPinProperties& properties)
{
    // Cleared first, so fields the plug-in leaves alone read as zero and not as the caller's
    // earlier values.
    properties = {};
    return dispatch (effGetInputProperties, pin, 0, &properties) != 0;
}

bool PluginInstance::getOutputProperties (int pin, VstPinProperties& properties)
{
    properties = {};
    return dispatch (effGetOutputProperties, pin, 0, &properties) != 0;
}

bool PluginInstance::getSpeakerArrangement (VstSpeakerArrangement& input, VstSpeakerArrangement& output)
{
    // The plug-in hands out pointers to arrangements it owns.
    VstSpeakerArrangement* pluginInput = nullptr;
    VstSpeakerArrangement* pluginOutput = nullptr;

    // The input pointer's address travels in the integer argument and the output pointer's in ptr.
    // On failure neither of the caller's records has been changed.
    if (dispatch (effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr> (&pluginInput), &pluginOutput) == 0
        || pluginInput == nullptr || pluginOutput == nullptr)
        return false;

    // Copies, so the caller's result does not depend on the plug-in's memory. numChannels is kept
    // as reported but at most 8 speakers are copied: 12 channels give numChannels 12 with 8
    // speakers filled, and a negative count fills none.
    const auto copyOf = [] (const VstSpeakerArrangement& source, VstSpeakerArrangement& target)
    {
        target = {};
        target.type = source.type;
        target.numChannels = source.numChannels;
        const auto numSpeakers = std::clamp (source.numChannels, 0, 8);
        std::copy (source.speakers, source.speakers + numSpeakers, target.speakers);
    };

    copyOf (*pluginInput, input);
    copyOf (*pluginOutput, output);
    return true;
}

bool PluginInstance::setSpeakerArrangement (VstSpeakerArrangement& input, VstSpeakerArrangement& output)
{
    return dispatch (effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr> (&input), &output) != 0;
}

//==============================================================================
void PluginInstance::setSampleRate (double newSampleRate)
{
    // Stored before the dispatch, so a plug-in that asks for the sample rate during the call
    // already gets the new one. The block size below follows the same order.
    sampleRate = newSampleRate;
    dispatch (effSetSampleRate, 0, 0, nullptr, (float) newSampleRate);
}

void PluginInstance::setBlockSize (int newBlockSize)
{
    blockSize = newBlockSize;
    dispatch (effSetBlockSize, 0, newBlockSize);
}

bool PluginInstance::setProcessPrecision (bool doublePrecision)
{
    // A plug-in without the double precision flag is refused without being asked.
    if (doublePrecision && ! hasFlag (effFlagsCanDoubleReplacing))
        return false;

    const auto precision = doublePrecision ? kVstProcessPrecision64 : kVstProcessPrecision32;

    // Plug-ins that never heard of the opcode answer 0 yet process single
    // precision, which is all the host asks of them then.
    return dispatch (effSetProcessPrecision, 0, precision) != 0 || ! doublePrecision;
}

void PluginInstance::resume()
{
    if (! resumed)
    {
        dispatch (effMainsChanged, 0, 1);
        resumed = true;
    }
}

// Processing is stopped before the mains go off, so a caller may suspend directly from the running
// state.
void PluginInstance::suspend()
{
    if (resumed)
    {
        if (processing)
            stopProcess();

        dispatch (effMainsChanged, 0, 0);
        resumed = false;
    }
}

// Does not resume by itself; the caller resumes first, as startPlayback does.
void PluginInstance::startProcess()
{
    if (! processing)
    {
        dispatch (effStartProcess);
        processing = true;
    }
}

void PluginInstance::stopProcess()
{
    if (processing)
    {
        dispatch (effStopProcess);
        processing = false;
    }
}

// Calls the record's pointer unchecked, so the caller must have made sure of effFlagsCanReplacing,
// as startPlayback does. The flag around the call lets a callback made during it learn that
// processing is under way.
void PluginInstance::processFloat (float** inputs, float** outputs, int numFrames)
{
    inProcessCall = true;
    effect->processReplacing (effect, inputs, outputs, numFrames);
    inProcessCall = false;
}

// The same contract with effFlagsCanDoubleReplacing.
void PluginInstance::processDouble (double** inputs, double** outputs, int numFrames)
{
    inProcessCall = true;
    effect->processDoubleReplacing (effect, inputs, outputs, numFrames);
    inProcessCall = false;
}

bool PluginInstance::setBypass (bool shouldBeBypassed)
{
    return dispatch (effSetBypass, 0, shouldBeBypassed ? 1 : 0) != 0;
}

//==============================================================================
float PluginInstance::getParameter (int index) { return effect->getParameter (effect, index); }
// The value goes through without a range check; applyParameterValue rejects bare numbers outside
// 0..1 beforehand.
void PluginInstance::setParameter (int index, float normalisedValue) { effect->setParameter (effect, index, normalisedValue); }
std::string PluginInstance::getParameterName (int index) { return getString (effGetParamName, index); }
std::string PluginInstance::getParameterDisplay (int index) { return getString (effGetParamDisplay, index); }
std::string PluginInstance::getParameterLabel (int index) { return getString (effGetParamLabel, index); }
bool PluginInstance::canBeAutomated (int index) { return dispatch (effCanBeAutomated, index) != 0; }

// True means only that the plug-in answered, not that it understood the text. applyParameterValue
// compares the display afterwards for that reason.
bool PluginInstance::setParameterFromText (int index, const std::string& text)
{
    return dispatch (effString2Parameter, index, 0, const_cast<char*> (text.c_str())) != 0;
}

//==============================================================================
int PluginInstance::getCurrentProgram() { return (int) dispatch (effGetProgram); }
void PluginInstance::setCurrentProgram (int index) { dispatch (effSetProgram, 0, index); }
std::string PluginInstance::getCurrentProgramName() { return getString (effGetProgramName); }

void PluginInstance::setCurrentProgramName (const std::string& name)
{
    char text[kVstMaxProgNameLen] = {};
    // Copies at most one character less than the buffer holds; the zeroed last byte remains as
    // terminator and longer names are cut.
    std::strncpy (text, name.c_str(), sizeof (text) - 1);
    dispatch (effSetProgramName, 0, 0, text);
}

std::string PluginInstance::getProgramName (int index)
{
    char text[textBufferSize] = {};

    if (dispatch (effGetProgramNameIndexed, index, -1, text) != 0)
        return text;

    // Without an indexed answer, only the current program's name can be had without switching
    // programs. With program 0 current, asking for 3 gives an empty string, and findProgram can
    // then reach that program by index only.
    return index == getCurrentProgram() ? getCurrentProgramName() : std::string();
}

//==============================================================================
std::vector<uint8_t> PluginInstance::getChunk (bool programOnly)
{
    void* data = nullptr;
    const auto size = dispatch (effGetChunk, programOnly ? 1 : 0, 0, &data);

    if (size <= 0 || data == nullptr)
        return {};

    // The memory is the plug-in's, so the bytes are copied at once. startPlayback relies on this
    // when it compares a state taken before a restore with one taken after.
    const auto* bytes = static_cast<const uint8_t*> (data);
    return { bytes, bytes + size };
}

void PluginInstance::setChunk (const std::vector<uint8_t>& data, bool programOnly)
{
    // The plug-in reads the chunk during the call; it gets its own copy so
    // nothing it does can touch the caller's buffer.
    auto copy = data;
    dispatch (effSetChunk, programOnly ? 1 : 0, (VstIntPtr) copy.size(), copy.data());
}

//==============================================================================
bool PluginInstance::getEditorRect (ERect& rect)
{
    // The rectangle stays the plug-in's property; the caller gets a copy, and its own is untouched
    // when the answer is false.
    ERect* pluginRect = nullptr;

    if (dispatch (effEditGetRect, 0, 0, &pluginRect) == 0 || pluginRect == nullptr)
        return false;

    rect = *pluginRect;
    return true;
}

// False means there is no editor or one is already open, so each opening pairs with one
// effEditClose. True means the request was sent.
bool PluginInstance::openEditor (void* parentWindow)
{
    if (! hasEditor() || editorOpen)
        return false;

    // The answer is not trusted: editors built on the interface's old base
    // class answer 0 even though they opened, and still need effEditClose.
    dispatch (effEditOpen, 0, 0, parentWindow);
    editorOpen = true;
    return true;
}

void PluginInstance::idleEditor()
{
    if (editorOpen)
        dispatch (effEditIdle);
}

void PluginInstance::closeEditor()
{
    if (editorOpen)
    {
        dispatch (effEditClose);
        editorOpen = false;
    }
}

// The same mutex is held while a resizer runs, so once this returns the previous resizer is no
// longer executing. A resizer must therefore not call this function itself, as the mutex is not
// recursive.
void PluginInstance::setWindowResizer (WindowResizer newResizer)
{
    const std::lock_guard<std::mutex> lock (resizerLock);
    windowResizer = std::move (newResizer);
}

//==============================================================================
std::vector<CallbackEvent> PluginInstance::getCallbackEvents() const
{
    // Returns a copy made under the lock, so the caller can walk it while the plug-in adds events.
    const std::lock_guard<std::mutex> lock (eventLock);
    return events;
}

void PluginInstance::clearCallbackEvents()
{
    const std::lock_guard<std::mutex> lock (eventLock);
    events.clear();
}

int PluginInstance::countCallbackEvents (VstInt32 opcode) const
{
    const std::lock_guard<std::mutex> lock (eventLock);
    return (int) std::count_if (events.begin(), events.end(), [opcode] (const auto& e)
                                { return e.opcode == opcode; });
}

// Events accumulate in order of arrival until clearCallbackEvents.
void PluginInstance::record (VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt)
{
    const std::lock_guard<std::mutex> lock (eventLock);
    events.push_back ({ opcode, index, value, opt });
}

// Offline rendering takes precedence: it is reported both inside and outside a process call.
// Otherwise the level is realtime inside one and user outside.
VstInt32 PluginInstance::currentProcessLevel() const noexcept
{
    if (inProcessCall)
        return offlineRendering ? kVstProcessLevelOffline : kVstProcessLevelRealtime;

    return offlineRendering ? kVstProcessLevelOffline : kVstProcessLevelUser;
}

VstIntPtr PluginInstance::hostCallback (AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // The reserved field stays unset until the constructor has the record, so earlier calls fall
    // back to the instance being loaded on this thread.
    auto* instance = effect != nullptr && effect->resvd1 != 0 ? reinterpret_cast<PluginInstance*> (effect->resvd1)
                                                              : instanceBeingLoaded;

    // With no instance to ask, the version is still answered, because plug-ins commonly query it
    // first and give up on 0.
    if (instance == nullptr)
        return opcode == audioMasterVersion ? kVstVersion : 0;

    return instance->handleCallback (opcode, index, value, ptr, opt);
}

VstIntPtr PluginInstance::handleCallback (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // The limit includes the terminator: with a limit of 8, "abcdefghij" arrives as "abcdefg".
    // strncpy pads shorter texts with zeros, so the whole limit is written each time.
    const auto copyText = [ptr] (const char* text, size_t limit)
    {
        if (ptr == nullptr)
            return (VstIntPtr) 0;

        std::strncpy (static_cast<char*> (ptr), text, limit - 1);
        static_cast<char*> (ptr)[limit - 1] = 0;
        return (VstIntPtr) 1;
    };

    switch (opcode)
    {
        case audioMasterVersion:
            return kVstVersion;

        case audioMasterCurrentId:
            // Still 0 while the entry point runs, as no effect is known yet.
            return effect != nullptr ? effect->uniqueID : 0;

        case audioMasterAutomate:
            record (opcode, index, value, opt);
            return 0;

        case audioMasterBeginEdit:
        case audioMasterEndEdit:
        case audioMasterIOChanged:
        case audioMasterUpdateDisplay:
            record (opcode, index, value, opt);
            return 1;

        // The editor's new width and height.
        case audioMasterSizeWindow:
        {
            // Recorded before the resizer decides, so refused requests count as events too.
            // Without a resizer the answer is 0.
            record (opcode, index, value, opt);
            const std::lock_guard<std::mutex> lock (resizerLock);
            return windowResizer && windowResizer (index, (int) value) ? 1 : 0;
        }

        // No transport here: time information is absent.
        case audioMasterGetTime:
            return 0;

        case audioMasterGetSampleRate:
            // The answer is an integer, so a fractional rate is cut: 44100.5 is reported as 44100.
            return (VstIntPtr) sampleRate;

        case audioMasterGetBlockSize:
            return blockSize;

        case audioMasterGetCurrentProcessLevel:
            return currentProcessLevel();

        case audioMasterGetVendorString:
            return copyText (hostVendor, kVstMaxVendorStrLen);

        case audioMasterGetProductString:
            return copyText (hostProduct, kVstMaxProductStrLen);

        case audioMasterGetVendorVersion:
            return hostVersion;

        case audioMasterCanDo:
        {
            if (ptr == nullptr)
                return 0;

            const std::string feature (static_cast<const char*> (ptr));

            // Names must match exactly, including case. Listed abilities answer 1, listed refusals
            // -1, and anything else 0, meaning don't know.
            for (const auto* yes : { "sizeWindow", "acceptIOChanges", "startStopProcess" })
                if (feature == yes)
                    return 1;

            for (const auto* no : { "sendVstTimeInfo", "sendVstEvents", "sendVstMidiEvent", "receiveVstEvents",
                                    "receiveVstMidiEvent", "supportShell", "shellCategory", "offline",
                                    "openFileSelector", "closeFileSelector", "editFile" })
                if (feature == no)
                    return -1;

            return 0;
        }

        default:
            return 0;
    }
}

} // namespace QVL::Host
