// The engine's face towards the game: micros (listeners) and sound-object types described
// by callbacks, volume lines, sound events turned into active events bound to voices,
// the per-frame update, and the engine's start-up and shutdown.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "snd/src/snd_bank.h"
#include "snd/src/snd_types.h"

// The sound-object handle of a sound that has no place (commentary, crowd, menus).
constexpr int32_t C_lSndObjectNotPlaced = -1;
// The active-event list refuses a node once it holds this many.
constexpr int32_t C_lSndMaxActiveEvents = 65;

struct stMicroList;
struct stMicroNode {
  tdlSndMicro hDriver;
  stMicroNode *p_stNext, *p_stPrev;
  stMicroList *p_stList;
};
struct stMicroList {
  stMicroNode *p_stHead, *p_stTail;
  int32_t lCount;
};

// The micro callbacks: each answers a 16.16 value for a micro.
typedef tdrReal (*SND_tdpfnMicroReal)(const stMicroNode *p_stMicro);
struct stRetMicroSound {
  SND_tdpfnMicroReal X, Y, Z, VX, VY, VZ, DNX, DNY, DNZ, DTX, DTY, DTZ, Filtre;
};

// The callbacks of a sound-object type.
typedef tdrReal (*SND_tdpfnObjectReal)(int32_t lObject);
typedef uint8_t (*SND_tdpfnObjectReverb)(int32_t lObject);
typedef void (*SND_tdpfnObjectExtraCoef)(int32_t lObject, const stSoundEvent *p_stEvent, tdrReal *p_rPitch,
                                         tdrReal *p_rPan, tdrReal *p_rVolume);
typedef int32_t (*SND_tdpfnObjectSwitch)(int32_t lObject, int32_t lKind);
typedef int32_t (*SND_tdpfnObjectMicroLink)(int32_t lObject, const stMicroNode *p_stMicro);
struct stSoundObjectType {
  SND_tdpfnObjectReal X, Y, Z, VX, VY, VZ;
  SND_tdpfnObjectReverb REVERB;
  SND_tdpfnObjectExtraCoef ExtraCoef;
  SND_tdpfnObjectSwitch Switch;
  SND_tdpfnObjectMicroLink MicroLink;
  int32_t lVolumeLine; // -1: none
};

struct stActiveEventList;
struct stActiveEvent {
  int32_t lObject;
  int32_t lType;
  const stSoundEvent *p_stEvent;
  int32_t lPriority;
  intptr_t hVoice;
  stSoundResource *p_stResource; // as the event names it
  stSoundResource *p_stResolved; // after the switch
  std::atomic<int32_t> bActive;  // the voice clears it when it ends
  tdrReal rPitchFactor;
  int32_t lPlayId;
  stActiveEvent *p_stNext, *p_stPrev;
  stActiveEventList *p_stList;
};
struct stActiveEventList {
  stActiveEvent *p_stHead, *p_stTail;
  int32_t lCount;
};

extern stRetMicroSound g_st_pfnRetMicroSound;
extern stMicroList g_stSndMicros;
extern int32_t g_iNbActiveMicros;
extern stActiveEventList g_stSndActiveEvents;
extern stSoundObjectType *g_p_stSndObjectTypes;
extern int32_t g_lSndNbObjectTypes;
extern int32_t *g_p_lSndVolumeLines;
extern int32_t g_lSndNbVolumeLines;
extern std::atomic<int32_t> g_bSndEngineUp;
extern int32_t g_lSndPlayId;
// The stops of an object's events asked for, and the last object (the report and tests).
extern int32_t g_lSndObjectStops;
extern uint32_t g_ulSndLastStoppedObject;

// ---- public operations ---------------------------------------------------------------------
int32_t SND_fn_iInitSnd(const stSndInitRecord *p_stInit);
void SND_fn_vDesInitSnd();
void SND_fn_vSetMicroCallbacks(const stRetMicroSound *p_stSet);
stMicroNode *SND_fn_p_stCreateMicro();
void SND_fn_vDestroyMicro(stMicroNode *p_stMicro);
void SND_fn_vDestroyAllMicros();
int32_t SND_fn_lNewVolumeLine();
int32_t SND_fn_lGetVolumeLine(int32_t lLine);
void SND_fn_vSetVolumeLine(int32_t lLine, int32_t lValue);
int32_t SND_fn_lRegisterObjectType(const stSoundObjectType *p_stCallbacks, int32_t lLine);
int32_t SND_fn_lSendSoundEvent(int32_t lObject, int32_t lType, const stSoundEvent *p_stEvent, int32_t lPriority,
                               SND_tdpfnVoiceEnd p_fnEnd);
void SND_fn_vStopObjectEvents(uint32_t ulObject);
void SND_fn_vUpdateSound3D();
tdrReal SND_fn_rGetEventPos(int32_t lPlayId);
tdrReal SND_fn_rGetEventLength(int32_t lPlayId);
void SND_fn_vReleaseDrivers();
void SND_fn_vRestoreDrivers();
void SND_fn_vGetTargetLabel(char *szBuffer, int32_t lLength);
void SND_fn_vSetupTarget();
int32_t SND_fn_bCanSetupTarget();
int32_t SND_fn_lGetMusicVolume();
int32_t SND_fn_lGetFxVolume();
void SND_fn_vSetMusicVolume(int32_t lValue);
void SND_fn_vSetFxVolume(int32_t lValue);

// ---- inside the engine ------------------------------------------------------------------------
// The send with the engine lock already held (stop-and-go, and the end handlers that took
// the lock through SND_fn_bEnterFromCallbackSnd).
int32_t SND_fn_lSendSoundEventLocked(int32_t lObject, int32_t lType, const stSoundEvent *p_stEvent, int32_t lPriority,
                                     SND_tdpfnVoiceEnd p_fnEnd);
void SND_fn_vReadMicroParam(const stMicroNode *p_stMicro, stMicroParam *p_stParam);
void SND_fn_vComputeSoundParam(int32_t lObject, int32_t lType, const stSoundEvent *p_stEvent, stSoundParam *p_stParam,
                               tdrReal rPitch);
tdrReal SND_fn_rRandomPitchSpread(const stSoundEvent *p_stEvent);
stActiveEvent *SND_fn_p_stNewActiveEvent();
void SND_fn_vLinkActiveEvent(stActiveEvent *p_stNode, int32_t lObject, int32_t lType, int32_t lPriority,
                             intptr_t hVoice, const stSoundEvent *p_stEvent, stSoundResource *p_stResource,
                             stSoundResource *p_stResolved, tdrReal rPitchFactor, int32_t lPlayId);
void SND_fn_vUnlinkActiveEvent(stActiveEvent *p_stNode);
stActiveEvent *SND_fn_p_stFindActiveEvent(int32_t lObject, const stSoundEvent *p_stEvent);
void SND_fn_vStopAllActiveEvents();
void SND_fn_vSetDefaultMicroCallbacks();
void SND_fn_vRegisterDefaultObjectType();
void SND_fn_vFreeObjectTypes();
void SND_fn_vFreeVolumeLines();
// Without caller: stop every instance of an object, or of an object and one event, as the
// stop events do, without taking the lock; and a query that answers 1.
void SND_fn_vStopObjectNoLock(int32_t lObject);
void SND_fn_vStopObjectEventNoLock(int32_t lObject, const stSoundEvent *p_stEvent);
int32_t SND_fn_bEventLayerReady();
// Word k (2..7) of an event.
inline int32_t SND_fn_lEventWord(const stSoundEvent *p_stEvent, int32_t lWord) {
  return p_stEvent->a_lWords[lWord - 2];
}

// The option panel's binding (see snd_pending.cpp).
void SND_fn_vBindOptionPanel();

// Enters the engine lock from an end handler running on a driver's callback thread: waits
// for it (entered: the handler leaves it), gives up once the engine is going down (down),
// and answers held when the calling thread holds it already (the handler works under it
// and does not leave it).
constexpr int32_t C_lSndCallbackDown = 0;
constexpr int32_t C_lSndCallbackEntered = 1;
constexpr int32_t C_lSndCallbackHeld = 2;
int32_t SND_fn_lEnterFromCallbackSnd();

// The lock of a public operation, with the caller's file and line for the dead-lock box.
#define SND_LOCK()                                                                                                     \
  do {                                                                                                                 \
    SND_fn_vEnterCriticalSectionThreadSnd_();                                                                          \
    SND_fn_vMouchardThreadsnd(__FILE__, __LINE__);                                                                     \
  } while (0)
#define SND_UNLOCK() SND_fn_vQuitCriticalSectionThreadSnd()
