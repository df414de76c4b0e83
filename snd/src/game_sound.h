// The game's side of the sound engine: its set-up and shutdown, the listeners of the
// views, the game's sound-object kinds and types, the volume lines of the menus, the
// car sound record, the wheel-surface sounds, the commentary queue and the crowd.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "snd/src/car_sound.h"
#include "snd/src/snd_event.h"

struct stMeca;
struct stCompetitor;

// Sound-object handles: the top 4 bits are the kind, the low 28 bits name the record.
constexpr uint32_t C_ulSndKindShift = 28;
constexpr uint32_t C_ulSndIndexMask = 0x0FFFFFFFu;
constexpr uint32_t C_ulSndKindCar = 1;    // index into g_ax_stCars
constexpr uint32_t C_ulSndKindRecord = 2; // a registered position (kinds 2, 3, 4 and 6)
constexpr uint32_t C_ulSndKindRecord2 = 3;
constexpr uint32_t C_ulSndKindVector = 4;
constexpr uint32_t C_ulSndKindListener = 5; // at the listener
constexpr uint32_t C_ulSndKindLocal = 6;
constexpr int32_t C_lSndNbPositions = 64; // registered positions per kind

// The kind-1 handle of a car, from its mechanics part (-1 when it is no car of the table).
uint32_t fn_ulCarSoundHandle(const stMeca *p_stMeca);
// The mechanics part of a kind-1 handle, or null.
stMeca *fn_p_stCarOfSoundHandle(int32_t lObject);
// Positions of kinds 2, 3, 4 and 6: slot lIndex of the kind reads *p_stPos (null clears).
void fn_vSetSoundObjectPosition(uint32_t ulKind, int32_t lIndex, const stVector *p_stPos);

// The listener of a view: the followed competitor's car (camera mode 3) until the views
// keep cameras of their own; camera mode 2 gives it no speed.
struct stSoundListener {
  int32_t lCompetitor;
  int32_t lCameraMode;
  stVector stPos, stSpeed, stNormal, stTangent;
};
constexpr int32_t C_lSndNbViews = 2;
extern stSoundListener g_a_stSoundListener[C_lSndNbViews];
extern stMicroNode *g_a_p_stGameMicro[C_lSndNbViews];
// Listener modes: on the followed car (the cockpit), and standing still (a sector camera).
constexpr int32_t C_lListenerOnCar = 3;
constexpr int32_t C_lListenerStill = 2;
// Reads a view's listener: its camera's place and axes (rows right, up, viewing direction),
// the followed car's place in mode 3 and the car's speed except in mode 2. The engine pans
// toward the tangent and takes the normal as the front, so the tangent is the camera's left.
void fn_vUpdateSoundListener(int32_t lView, int32_t lCompetitor, int32_t lCameraMode, const stTransform &stCamera);
// Installs the views' listeners as the engine's micro callbacks.
void fn_vSetSoundListenerCallbacks();
// One micro per view shown: a second view gets its own micro, and loses it again.
void fn_vSetSoundViews(int32_t lNbViews);

// Set-up, shutdown, the game's types and lines.
void fn_vInitGameSound();
void fn_vDesInitGameSound();
extern int32_t g_a_lGameSoundType[3]; // other, motor, comment
extern int32_t g_a_lGameVolumeLine[3];
// The car sounds' type indices as the simulation passes them (other and motor types).
extern int32_t g_lImpactSoundVolume;
extern int32_t g_lEngineSoundVolume;
extern int32_t g_a_lEffectEvents[39];
extern stSoundEvent *g_a_p_stEffects[39];
extern int32_t g_a_lCommentEvents[52];
extern stSoundEvent *g_a_p_stComments[52];
constexpr int32_t C_lNbEffects = 39;
constexpr int32_t C_lNbComments = 52;
// Reads an id list ("0x%lx" count, then the ids); entries past the count are -1.
void fn_vReadSoundIdList(const char *szName, int32_t *a_lIds, int32_t lNbIds);

stCarBruit *fn_p_stLoadCarSoundFile(const char *szName);
// The race's car sound record, "Z9DATAB\RESSON\Z9.FFX" of the installation.
stCarBruit *fn_p_stLoadRaceCarSounds();
void fn_vFreeCarSoundRecord(stCarBruit *p_stRecord);
stCarBruit *fn_p_stReadCarSoundBinary(stMeca *p_stCar, const char *szName, void *p_vFile);
extern stCarBruit *g_p_stRaceCarSound;
// The last car event sent to an audible car (the report and tests).
extern const void *g_p_vLastCarSoundEvent;
extern int32_t g_lCarSoundsSent;
bool fn_bPlaySoundOnObject(void *p_vSubject, uint32_t ulHandle, void *p_vEvent, int32_t lType, int32_t lPriority,
                           SND_tdpfnVoiceEnd p_fnEnd);
int32_t fn_bSoundMicroLink(int32_t lObject, const stMicroNode *p_stMicro);
void fn_vSetMotorSoundVolume(int32_t lValue);
void fn_vSetOtherSoundVolume(int32_t lValue);
void fn_vSetCommentSoundVolume(int32_t lValue);
int32_t fn_lGetMotorSoundVolume();
int32_t fn_lGetOtherSoundVolume();
int32_t fn_lGetCommentSoundVolume();
void fn_vCarSoundHook(int32_t lIgnored);
int32_t fn_lCarSoundLoopHook(int32_t lCount);
void fn_vScanCarSoundNames(const char *const *a_szNames, int32_t lNbNames);
void fn_vCarSoundNameBase(const char *szName);
// ExtraCoef of the game's types.
void fn_vGameSoundExtraCoef(int32_t lObject, const stSoundEvent *p_stEvent, tdrReal *p_rPitch, tdrReal *p_rPan,
                            tdrReal *p_rVolume);
// The slot of an event in the car's sound record, -1 when none.
int32_t fn_lCarSoundSlot(const stMeca *p_stMeca, const stSoundEvent *p_stEvent);

// ---- wheel-surface sounds, commentary, crowd -------------------------------------------------
// Per-car sound state (by car index): the wheel-sound variant and the two sound-state bits.
extern uint8_t g_a_ucWheelSoundVariant[64];
uint8_t fn_ucUpdateWheelSound(stMeca *p_stMeca, int32_t lReplaySlot);
// The wanted variant from the four wheels (skid values and surface kinds) and the speed.
uint8_t fn_ucChooseWheelSound(const tdrReal a_rSkid[4], const int32_t a_lSurface[4], tdrReal rSpeed);
bool fn_bStopCarSounds(stCompetitor *p_stComp);
void fn_vStopAllCarSounds();

constexpr int32_t C_lNbCommentRows = 20;
constexpr int32_t C_lNbCommentIds = 51;
struct stCommentRow {
  int32_t lComment; // -1: empty
  uint8_t ucFollowUp;
};
struct stCommentInfo {
  int32_t lPriority;
  int32_t lGroup; // 0 individual, 1 grouped
};
extern stCommentRow g_a_stCommentQueue[C_lNbCommentRows];
extern const stCommentInfo g_a_stCommentInfo[C_lNbCommentIds];
extern std::atomic<int32_t> g_bCommentPlaying;
extern std::atomic<int32_t> g_bCommentFollowUpPending;
extern int32_t g_lCommentPlayId;
bool fn_bQueueComment(int32_t lComment, uint8_t ucFollowUp);
bool fn_bPlayNextComment();
void fn_vCommentEndHandler(intptr_t lPlayId);
void fn_vResetCommentQueue();

constexpr uint32_t C_ulCrowdTimerId = 12;
constexpr uint32_t C_ulCrowdPeriodMs = 1000;
extern int32_t g_lLastCheer;
extern int32_t g_bCrowdTimerOn;
void fn_vStartCrowdSound();
void fn_vStopCrowdSound();
void fn_vCrowdTimer(uint32_t ulTimerId);
// The crowd timer's clock: the timer fires once for each period elapsed on the platform's
// millisecond clock (the virtual clock of headless runs).
void fn_vPollCrowdTimer();
void fn_vSeedCrowdRandom(uint32_t ulSeed);

// Once per race frame: the views' listeners, the engine's frame, the next comment, the crowd.
void fn_vUpdateRaceSound();
