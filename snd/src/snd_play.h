// Sound playback core: the voice table, the per-type operations, switches and splits,
// and (snd_sequence.cpp) sequences and themes. Voices are addressed by the address of
// their record (-1 none).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "snd/src/snd_types.h"

constexpr int32_t C_lSndNbVoices = 64;
constexpr int32_t C_lSndNbSplits = 32;
constexpr int32_t C_lSndSplitWorkingRanges = 10;
constexpr int32_t C_lSndNbSequences = 10;
constexpr intptr_t C_lSndPlayFailed = -1;

typedef void (*SND_tdpfnFamilyVoice)(intptr_t hFamily);
typedef int32_t (*SND_tdpfnFamilySetParam)(intptr_t hFamily, stSoundParam *p_stParam);
typedef tdrReal (*SND_tdpfnFamilyGetPos)(intptr_t hFamily);

struct stSndVoice {
  intptr_t hFamily; // what the family returned; -1 while being filled
  stSoundResource *p_stResource;
  int32_t lPriority;
  int32_t bFree;
  int32_t bFilling;
  std::atomic<int32_t> bAlive;
  std::atomic<int32_t> *p_bOwnerAlive;
  SND_tdpfnFamilyVoice p_fnPause, p_fnResume, p_fnStop;
  SND_tdpfnFamilySetParam p_fnSetParam;
  SND_tdpfnFamilyGetPos p_fnGetPos;
};
extern stSndVoice g_a_stSndVoices[C_lSndNbVoices];

struct stSndSplitNode {
  intptr_t hVoice;
  const stSndSplitRange *p_stRange;
  std::atomic<int32_t> bAlive;
  int32_t bUsed;
};
struct stSndSplit {
  stSoundResource *p_stResource;
  int32_t lPriority;
  std::atomic<int32_t> *p_bOwnerAlive;
  int32_t bFree;
  stSndSplitNode a_stNodes[C_lSndSplitWorkingRanges];
  int32_t lNbNodes;
};
extern stSndSplit g_a_stSndSplits[C_lSndNbSplits];

// The Switch callback of an object type: the value of switch kind lKind for an object.
// The 3D event layer installs its own; until then every switch reads 0 (the default type).
typedef int32_t (*SND_tdpfnSwitchValue)(int32_t lObject, int32_t lType, int32_t lKind);
extern SND_tdpfnSwitchValue g_p_fnSndSwitchValue;

int32_t SND_fn_iInitPlay(const stSndInitRecord *p_stInit);
void SND_fn_vDesInitPlay();
intptr_t SND_fn_lPlayResource(stSoundResource *p_stRes, stSoundParam *p_stParam, int32_t lPriority,
                              SND_tdpfnVoiceEnd p_fnEnd, intptr_t lId, std::atomic<int32_t> *p_bOwnerAlive);
int32_t SND_fn_bSetVoiceParam(intptr_t hVoice, stSoundParam *p_stParam);
void SND_fn_vStopVoice(intptr_t hVoice);
int32_t SND_fn_bIsVoicePlaying(intptr_t hVoice);
tdrReal SND_fn_rGetVoicePos(intptr_t hVoice);
tdrReal SND_fn_rGetVoiceLength(intptr_t hVoice);
void SND_fn_vPauseVoice(intptr_t hVoice);
void SND_fn_vResumeVoice(intptr_t hVoice);
void SND_fn_vRemoveVoiceCallback(intptr_t hVoice);
void SND_fn_vPauseAllVoices();
void SND_fn_vResumeAllVoices();
void SND_fn_vReleaseVoice(stSndVoice *p_stVoice);
// The voice stops reporting its end to p_bOwner (its owner record goes away).
void SND_fn_vForgetVoiceOwner(intptr_t hVoice, const std::atomic<int32_t> *p_bOwner);

int32_t SND_fn_bLoadResBinary(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData);
int32_t SND_fn_bLoadResScript(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes);
void SND_fn_vConvertResDiskToMem(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData);
void SND_fn_vUnLoadRes(stSoundResource *p_stRes);
stSoundResource *SND_fn_p_stResolveSwitch(stSoundResource *p_stRes, int32_t lObject, int32_t lType);

// Play-parameter records with n link slots.
stSoundParam *SND_fn_p_stNewParam(int32_t lNbLinks);
void SND_fn_vCopyParam(stSoundParam *p_stTo, const stSoundParam *p_stFrom);
void SND_fn_vFreeParam(stSoundParam *p_stParam);
size_t SND_fn_ulParamSize(int32_t lNbLinks);

// Splits.
intptr_t SND_fn_lPlaySplit(stSoundResource *p_stRes, stSoundParam *p_stParam, int32_t lPriority,
                           std::atomic<int32_t> *p_bOwnerAlive);
int32_t SND_fn_lEvaluateSplit(stSndSplit *p_stSplit, const stSoundParam *p_stParam);
void SND_fn_vRangeParam(const stSndSplitRange *p_stRange, const stSoundParam *p_stIn, stSoundParam *p_stOut);

// Sequences and themes (snd_sequence.cpp).
struct stSndSequenceSlot {
  int32_t bActive;
  std::atomic<int32_t> bElementAlive;
  std::atomic<int32_t> *p_bOwnerAlive;
  int32_t bPaused;
  int32_t lCleared;
  stSoundResource *p_stResource;
  stSndSequenceElement *p_stElement;
  int32_t lIndex;
  intptr_t hVoice;
  int32_t lLoops;
  int32_t lLoopStart, lLoopEnd;
  stSoundParam *p_stParam;
  int32_t lPriority;
  SND_tdpfnVoiceEnd p_fnEnd;
  intptr_t lValue;
  std::atomic<int32_t> bBusy;
};
extern stSndSequenceSlot g_a_stSndSequences[C_lSndNbSequences];
void SND_fn_vInitSequences();
void SND_fn_vDesInitSequences();
intptr_t SND_fn_lStartSequence(stSoundResource *p_stRes, stSoundParam *p_stParam, int32_t lPriority,
                               SND_tdpfnVoiceEnd p_fnEnd, intptr_t lId, std::atomic<int32_t> *p_bOwnerAlive);
void SND_fn_vSequenceElementEnd(intptr_t lSlot);
void SND_fn_vStopSequence(intptr_t lSlot);
void SND_fn_vPauseSequence(intptr_t lSlot);
void SND_fn_vResumeSequence(intptr_t lSlot);
int32_t SND_fn_bSetParamSequence(intptr_t lSlot, stSoundParam *p_stParam);
int32_t SND_fn_bIsSequencePlaying(intptr_t lSlot);
void SND_fn_vRemoveSequenceCallback(intptr_t lSlot);
int32_t SND_fn_bConvertSequence(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData);

struct stSndThemeState {
  int32_t bActive;
  stSoundResource *p_stTheme;
  int32_t lPart; // -1 while the first resource plays
  stSoundResource *p_stCurrent;
  tdlSndTransition hTransition;
  int32_t lNextPart;
  stSoundResource *p_stNext;
  int32_t bChangeRequested;
  stSoundResource *p_stRequested;
  int32_t bChanging; // a change is under way towards p_stTarget
  stSoundResource *p_stTarget;
  const stSndThemePart *p_stTable; // the part whose transition table was used
  std::atomic<int32_t> *p_bOwnerAlive;
  SND_tdpfnVoiceEnd p_fnEnd;
  intptr_t lValue;
  std::atomic<int32_t> bBusy;
};
extern stSndThemeState g_stSndTheme;
intptr_t SND_fn_lPlayTheme(intptr_t lChannel, stSoundResource *p_stRes, stSoundParam *p_stParam, int32_t lPriority,
                           SND_tdpfnVoiceEnd p_fnEnd, intptr_t lValue, std::atomic<int32_t> *p_bOwnerAlive);
void SND_fn_vThemeTransitionEnd(tdlSndTransition hTransition);
void SND_fn_vStopTheme(intptr_t lChannel);
void SND_fn_vPauseTheme(intptr_t lChannel);
void SND_fn_vResumeTheme(intptr_t lChannel);
int32_t SND_fn_bSetParamTheme(intptr_t lChannel, stSoundParam *p_stParam);
int32_t SND_fn_bConvertTheme(const stSoundResourceDisk *p_stDisk, stSoundResource *p_stRes, void *p_vData);

// A resource of the bank being converted, by its handle (-1: none); a handle that names
// no resource is the bank's file error.
stSoundResource *SND_fn_p_stBankResource(int32_t lHandle);
// Checks a list of ulCount records of ulRecord bytes at ulOffset of the data area; false
// (and the bank's file error) when it does not lie inside.
const uint8_t *SND_fn_p_ucBankList(uint32_t ulOffset, uint32_t ulCount, uint32_t ulRecord, uint32_t ulMaxCount);
inline int32_t SND_fn_lBankWord(const uint8_t *p_uc) {
  return static_cast<int32_t>(uint32_t(p_uc[0]) | uint32_t(p_uc[1]) << 8 | uint32_t(p_uc[2]) << 16 |
                              uint32_t(p_uc[3]) << 24);
}
