// The 2.x extensions of the VST 2.4 plug-in binary interface, written for this
// project from the published layout: the further opcodes, time information,
// events, pin and speaker descriptions. Values and layouts are fixed by the
// interface; only the set of names is trimmed to what the plug-in and the host
// of this project use.

#ifndef VELDT_VST2_AEFFECTX_H
#define VELDT_VST2_AEFFECTX_H

#include "aeffect.h"

// Host callback opcodes added by 2.x; an enum type of its own, as JUCE's
// client names it.
enum AudioMasterOpcodesX
{
    // Continues the numbering of AudioMasterOpcodes in the same opcode argument, so one callback
    // has to handle values from both enums. The numbers have gaps and cannot be used as a dense
    // table index.
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterIOChanged = 13,
    // Width travels in index and height in value; a non-zero answer means the window was resized.
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterUpdateDisplay = 42,
    // Begin and end bracket the audioMasterAutomate calls of one gesture, with the parameter
    // number in index.
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44
};

// Dispatcher opcodes added by 2.x.
enum AEffectXOpcodes
{
    // Equals effNumOpcodes, the end marker of the 1.0 opcodes, so that marker is no upper bound
    // for what a dispatcher receives.
    effProcessEvents = effSetChunk + 1, // 25
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    // The feature name is passed as text in ptr. The answer has three states, so a test for
    // non-zero would take -1, a refusal, for a yes.
    effCanDo = 51,
    effGetTailSize = 52,
    effKeysRequired = 57,
    effGetVstVersion = 58,
    effGetCurrentMidiProgram = 63,
    effGetSpeakerArrangement = 69,
    // Start and stop enclose a run of process calls, inside the resumed state that effMainsChanged
    // switches on and off.
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    // Takes a VstProcessPrecision in value, and is sent while the plug-in is suspended.
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79
};

// Text limits added by 2.x, terminator included.
enum VstStringConstantsX
{
    // These sizes are part of the struct layouts below, where they dimension the label and name
    // arrays; changing one moves each field after it.
    kVstMaxNameLen = 64,
    kVstMaxLabelLen = 64,
    kVstMaxShortLabelLen = 8,
    kVstMaxCategLabelLen = 24,
    kVstMaxFileNameLen = 100
};

// Answers to effGetPlugCategory.
enum VstPlugCategory
{
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    kPlugCategRoomFx = 6,
    kPlugSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell = 10,
    kPlugCategGenerator = 11
};

// Selects which process function the host will call: processReplacing for 32 bit,
// processDoubleReplacing for 64 bit. The latter needs effFlagsCanDoubleReplacing in the effect's
// flags.
enum VstProcessPrecision
{
    kVstProcessPrecision32 = 0,
    kVstProcessPrecision64 = 1
};

// Answers to audioMasterGetCurrentProcessLevel, which tell the plug-in the context it is being
// called from.
enum VstProcessLevels
{
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser = 1,
    kVstProcessLevelRealtime = 2,
    kVstProcessLevelPrefetch = 3,
    kVstProcessLevelOffline = 4
};

//==============================================================================
// Events

enum VstEventTypes
{
    kVstMidiType = 1,
    kVstSysExType = 6
};

// Common form of all events. A receiver reads type through it first, then casts to the matching
// struct, so the first four fields must stay identical in each event type. For this struct
// byteSize is 32 - 8 = 24.
struct VstEvent
{
    VstInt32 type;
    VstInt32 byteSize; // size of the event after these first two fields
    VstInt32 deltaFrames;
    VstInt32 flags;
    char data[16];
};

// Variable-length list: the sender allocates room for the pointers beyond the declared two. With
// 8-byte pointers the array starts at offset 16, so three events need 16 + 3 * 8 = 40 bytes, while
// sizeof gives 32.
struct VstEvents
{
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[2]; // really numEvents entries
};

// Has the same 32 bytes as VstEvent, with everything from noteLength on lying over its data array.
struct VstMidiEvent
{
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// Larger than VstEvent, so it must not be copied as one. The message bytes stay outside the
// struct: sysexDump points to them and dumpBytes gives their count.
struct VstMidiSysexEvent
{
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 dumpBytes;
    VstIntPtr resvd1;
    char* sysexDump;
    VstIntPtr resvd2;
};

//==============================================================================
// Time information, answered by the host to audioMasterGetTime

struct VstTimeInfo
{
    // The two sample fields have no validity bit in flags; the musical, cycle, SMPTE and clock
    // fields count only when theirs is set.
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    // Position in quarter notes: at a steady 120 BPM and 44100 Hz, one second from the start is
    // sample 44100 and position 2.0.
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    VstInt32 flags;
};

// The low bits describe the transport and automation state, those from bit 8 up mark which fields
// are filled in. Playing with a known tempo is 2 + 1024 = 1026.
enum VstTimeInfoFlags
{
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15
};

// Codes, not rates, for smpteFrameRate; 8 and 9 are unassigned, so a lookup table needs to allow
// for the gap.
enum VstSmpteFrameRate
{
    kVstSmpte24fps = 0,
    kVstSmpte25fps = 1,
    kVstSmpte2997fps = 2,
    kVstSmpte30fps = 3,
    kVstSmpte2997dfps = 4,
    kVstSmpte30dfps = 5,
    kVstSmpteFilm16mm = 6,
    kVstSmpteFilm35mm = 7,
    kVstSmpte239fps = 10,
    kVstSmpte249fps = 11,
    kVstSmpte599fps = 12,
    kVstSmpte60fps = 13
};

//==============================================================================
// Pins and speakers

struct VstPinProperties
{
    // The plug-in writes into this fixed array, so a label has at most 63 characters plus the
    // terminator.
    char label[kVstMaxLabelLen];
    VstInt32 flags;
    VstInt32 arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};

// arrangementType holds meaning only when kVstPinUseSpeaker is set. kVstPinIsStereo marks the
// first pin of a pair.
enum VstPinPropertiesFlags
{
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2
};

struct VstSpeakerProperties
{
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[kVstMaxNameLen];
    VstInt32 type;
    char future[28];
};

// Another variable-length record. Each speaker takes 112 bytes after an 8-byte head, so sizeof is
// 904 for eight, but a twelve-channel layout such as 10.2 needs 8 + 12 * 112 = 1352 bytes.
struct VstSpeakerArrangement
{
    VstInt32 type;
    VstInt32 numChannels;
    VstSpeakerProperties speakers[8]; // really numChannels entries
};

enum VstSpeakerType
{
    kSpeakerUndefined = 0x7fffffff,
    kSpeakerM = 0,
    kSpeakerL = 1,
    kSpeakerR = 2,
    kSpeakerC = 3,
    kSpeakerLfe = 4,
    kSpeakerLs = 5,
    kSpeakerRs = 6,
    kSpeakerLc = 7,
    kSpeakerRc = 8,
    kSpeakerS = 9,
    // An alias with the same value, so one switch cannot have a case for both names.
    kSpeakerCs = kSpeakerS,
    kSpeakerSl = 10,
    kSpeakerSr = 11,
    kSpeakerTm = 12,
    kSpeakerTfl = 13,
    kSpeakerTfc = 14,
    kSpeakerTfr = 15,
    kSpeakerTrl = 16,
    kSpeakerTrc = 17,
    kSpeakerTrr = 18,
    kSpeakerLfe2 = 19
};

// Values for the type field of VstSpeakerArrangement. Two of them are negative, so the type has to
// stay signed and be checked before it indexes a table.
enum VstSpeakerArrangementType
{
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo = 1,
    kSpeakerArrStereoSurround = 2,
    kSpeakerArrStereoCenter = 3,
    kSpeakerArrStereoSide = 4,
    kSpeakerArrStereoCLfe = 5,
    kSpeakerArr30Cine = 6,
    kSpeakerArr30Music = 7,
    kSpeakerArr31Cine = 8,
    kSpeakerArr31Music = 9,
    kSpeakerArr40Cine = 10,
    kSpeakerArr40Music = 11,
    kSpeakerArr41Cine = 12,
    kSpeakerArr41Music = 13,
    kSpeakerArr50 = 14,
    kSpeakerArr51 = 15,
    kSpeakerArr60Cine = 16,
    kSpeakerArr60Music = 17,
    kSpeakerArr61Cine = 18,
    kSpeakerArr61Music = 19,
    kSpeakerArr70Cine = 20,
    kSpeakerArr70Music = 21,
    kSpeakerArr71Cine = 22,
    kSpeakerArr71Music = 23,
    kSpeakerArr80Cine = 24,
    kSpeakerArr80Music = 25,
    kSpeakerArr81Cine = 26,
    kSpeakerArr81Music = 27,
    kSpeakerArr102 = 28,
    // Evaluates to 29, the number of layouts from 0 to 28; the two negative values are not
    // counted.
    kNumSpeakerArr
};

#endif
