// Records and handle types shared by the sound engine, the driver libraries and the
// option panel. Every function crossing a library boundary passes these native records;
// the byte-exact forms exist only in the bank files (snd/src/snd_bank.h).
#pragma once
#include <cstdint>

#include "core/maths.h"

// One run-time binding entry: the bound function (null until its family is bound) and
// the decorated export name "_Name@N" (N = 4 x the argument count).
typedef void (*SND_tdpfnAny)();
struct stSndDriverFunctions {
  SND_tdpfnAny p_fnFunction;
  const char *szName;
};

// Handles handed out by the driver families: the address of the family's own record,
// -1 for none. They are pointer-sized here.
typedef intptr_t tdlSndVoice;      // voice of a family (sample, MIDI, CD, MPEG)
typedef intptr_t tdlSndMicro;      // driver-side listener
typedef intptr_t tdlSndBuffer;     // buffer voice of a sample driver
typedef intptr_t tdlSndTransition; // transition of a sample driver or of MPEG
typedef intptr_t tdxSndMpegRes;    // the MPEG driver's own description of a voice's resource
// A file of the engine's file services: a small positive number, -1 when invalid.
typedef intptr_t tdhSndFile;
constexpr tdhSndFile C_hSndInvalidFile = -1;
constexpr tdlSndVoice C_lSndNoVoice = -1;

// End of a voice (called on a driver thread, or on the caller's thread during a stop).
typedef void (*SND_tdpfnVoiceEnd)(intptr_t lUser);
// Refill of a buffer voice: frames [ulFirstFrame, ulFirstFrame + ulFrameCount) of the
// buffer at p_vDestination are to be written.
typedef void (*SND_tdpfnBufferRefill)(intptr_t lUser, uint32_t ulFirstFrame, uint32_t ulFrameCount,
                                      void *p_vDestination);
// End of the current part of a transition (theme player).
typedef void (*SND_tdpfnTransitionEnd)(tdlSndTransition hTransition);

// Start-up record of the engine, passed unchanged to every driver family.
struct stSndInitRecord {
  void *p_vHostModule;  // module of the program (its services are bound by name from it)
  void *p_vMainWindow;  // main window handle
  void *p_vDeviceMutex; // taken by a backend around device access, or null
};

// Wave format record of the capability test.
struct stSndWaveFormat {
  uint16_t uwFormatTag;
  uint16_t uwChannels;
  uint32_t ulSamplesPerSec;
  uint32_t ulAvgBytesPerSec;
  uint16_t uwBlockAlign;
  uint16_t uwBitsPerSample;
};

// Listener parameters: position, speed, normal and tangent, 16.16.
struct stMicroParam {
  stVector stPos;
  stVector stSpeed;
  stVector stDirNor;
  stVector stDirTan;
};

// Play parameters. Flag bits of ulFlags:
constexpr uint32_t C_ulSndParamDirect = 0x1;    // pitch, volume, pan, front/back as they stand
constexpr uint32_t C_ulSndParamNotPlaced = 0x2; // no position
constexpr uint32_t C_ulSndParamVolume = 0x4;    // scale the spatial volume by ucVolume
constexpr uint32_t C_ulSndParamSplit = 0x8;     // built by a split for one of its ranges
struct stSndMicroLink {
  tdlSndMicro hMicro;
  int32_t lLink; // 0: not heard by that micro
};
struct stSoundParam {
  tdrReal rPitch;
  uint8_t ucVolume;
  uint8_t ucPan; // 64 = centre
  uint8_t ucFrontBack;
  uint8_t ucReverb;
  stVector stPos;
  stVector stSpeed;
  uint32_t ulFlags;
  int32_t lNbLinks;
  stSndMicroLink a_stLinks[1]; // lNbLinks slots (the record is allocated with its links)
};

// Resolved parameters of a sample-driver voice.
struct stSxdVoiceParam {
  tdrReal rPitch;
  uint8_t ucVolume;    // 0..127
  uint8_t ucPan;       // 0..128, 64 = centre
  uint8_t ucFrontBack; // 0..127
  uint8_t ucSpare;
};

// Resource types and sample encodings.
enum eSndResourceType : int32_t {
  TYPE_INVALID = 0,
  TYPE_SAMPLE = 1,
  TYPE_MIDI = 2,
  TYPE_CD = 3,
  TYPE_SEQUENCE = 4,
  TYPE_SWITCH = 5,
  TYPE_SPLIT = 6,
  TYPE_THEME = 7
};
constexpr int32_t SAMPLE_PCM = 1;
constexpr int32_t SAMPLE_MPEG = 2;
constexpr int32_t SAMPLE_AIFF = 3;
constexpr int32_t C_lSndNbBodyWords = 21; // the 84-byte body of a bank resource
constexpr int32_t C_lSndSampleNameSize = 20;

// Disk form of a sample body, as read from its bank record.
struct stSndSampleDisk {
  int32_t lStorage; // 1: the data lies in the bank's sample (or MPEG) section
  uint32_t ulDataSize;
  uint32_t ulDataOffset;
  uint8_t ucVolume;
  int32_t a_lCarried[5]; // the first is the resource priority
  int32_t bStream;
  int32_t bLoop;
  uint32_t ulLoopStart;  // bytes from the data start
  uint32_t ulLoopLength; // bytes
  uint32_t ulRate;
  uint16_t uwBits;
  uint16_t uwChannels;
  int32_t eZip;
  char szFileName[C_lSndSampleNameSize]; // always terminated
};

// Disk form of a resource: the common head, then the sample body parsed or the body's
// words as stored (every other type).
struct stSoundResourceDisk {
  int32_t lId;
  int32_t eType;
  union {
    stSndSampleDisk stSample;
    uint32_t a_ulWords[C_lSndNbBodyWords]; // word k = bytes 8 + 4k..11 + 4k of the record
  } uRes;
};

// Memory form of a sample, written by the sample driver's conversion.
struct stSndSampleMem {
  int32_t lStorage;
  uint8_t ucVolume;
  int32_t bValid;
  int32_t a_lCarried[5];
  int32_t bStream;
  int32_t bLoop;
  void *p_vData;         // in memory: the data (null when none)
  uint32_t ulLoopStart;  // frames
  uint32_t ulEnd;        // frames
  char szFileName[16];   // streamed: the data file
  uint32_t ulFileOffset; // streamed: data, loop start and loop end in the file
  uint32_t ulFileLoopStart;
  uint32_t ulFileLoopEnd;
  uint32_t ulBaseStep; // rate x 256 / 22050
  uint32_t ulRate;
  uint16_t uwBits;
  uint16_t uwChannels;
  int32_t eZip;    // memory kind: 1 sample, 2 MPEG
  void *p_vDriver; // the driver's own state of the resource, if any
};

struct stSoundResource;
struct stSndSwitchCase {
  stSoundResource *p_stResource;
  int32_t lValue;
};
struct stSndSwitchMem {
  uint8_t ucVolume;
  int32_t bLoaded;
  stSndSwitchCase *p_stCases;
  int32_t lNbCases;
  int32_t lKind;    // handed to the object type's Switch callback
  int32_t lDefault; // -1: none
};
struct stSndSplitRange {
  stSoundResource *p_stResource;
  tdrReal rLow, rFadeInEnd, rFadeOutStart, rHigh;
  tdrReal rPitchScale;
  int32_t lVolume; // 0..127
  tdrReal rSlopeIn, rSlopeOut;
};
struct stSndSplitMem {
  uint8_t ucVolume;
  int32_t bLoaded;
  int32_t bKeepAlive;
  stSndSplitRange *p_stRanges;
  int32_t lNbRanges;
};
struct stSndSequenceElement {
  int32_t a_lUnused[3];
  stSoundResource *p_stResource;
};
struct stSndSequenceMem {
  uint8_t ucVolume;
  int32_t bLoaded;
  int32_t bLoop;
  int32_t lLoopStart;
  int32_t lLoopEnd;
  int32_t lNbLoops;
  int32_t lNbElements;
  stSndSequenceElement *p_stElements;
};
struct stSndThemeTransition {
  stSoundResource *p_stTheme; // null: any theme
  stSoundResource *p_stResource;
};
struct stSndThemePart {
  stSoundResource *p_stResource;
  stSndThemeTransition *p_stTransitions;
  int32_t lNbTransitions;
};
struct stSndThemeMem {
  uint8_t ucVolume;
  int32_t bLoaded;
  int32_t lLoopPart; // -1: the theme ends after its last part
  int32_t lNbParts;
  stSoundResource *p_stFirst; // played before the first part, or null
  stSndThemePart *p_stParts;
};

// Memory form of a resource (converted in place by its family).
struct stSoundResource {
  int32_t lId;
  int32_t eType;
  union {
    stSndSampleMem stSample;
    stSndSwitchMem stSwitch;
    stSndSplitMem stSplit;
    stSndSequenceMem stSequence;
    stSndThemeMem stTheme;
    uint32_t a_ulWords[C_lSndNbBodyWords]; // MIDI and CD bodies, as stored
  } uRes;
};
