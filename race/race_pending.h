// Services of subsystems not built yet, as the car mechanics, the set-up readers, the
// grid and the event actions need them: tyre sets, pit-lane limits, car sounds and
// commentary, replay events, rear lights, tread trails, sparks, classification,
// track-cursor seating, timing and views. The stand-ins are in each owner's
// *_pending.cpp (race, render, snd/src, replay, net); each goes when its owner lands.
// The lasting records these services use have their own headers, included here.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "menus/circuit_entry.h"
#include "race/anim_position.h"
#include "race/competitor.h"
#include "race/events.h"
#include "race/game_phase.h"
#include "race/pit.h"
#include "race/race_state.h"
#include "sim/surface.h"
#include "snd/src/car_sound.h"
#include "snd/src/game_sound.h"

struct stCar;
struct stRosterDriver;
struct stStartPosition;

// ---- sound, commentary, replay ----

// The car sound record, car sounds and commentary: snd/src/game_sound.h.
// Whether a car's sounds are heard (subject: its mechanics part); the stand-in hears the
// cars of the first five competitors, until the audible-car list exists.
bool fn_bIsCarAudible(const void *p_vSubject);
void REPLAY_fn_vAddCarEvent(int32_t lCar, int32_t lCode);
extern uint8_t g_ucReplayPlaying;
// The records module's default record block, filled by the circuit module's default-record reader.
constexpr int32_t C_lDefaultRecordSize = 56;
extern uint8_t g_a_ucDefaultRecord[C_lDefaultRecordSize];
// The recorder's per-frame masks of cars that started a crash, respectively a hit and scrape sound (bit = 1 << car).
extern uint32_t g_ulReplayCrashMask;
extern uint32_t g_ulReplayScrapeMask;
// Calls seen by the stand-ins (last replay code).
extern int32_t g_lPendingLastReplayEvent;

// ---- rendering and damage ----

extern uint8_t g_aucRearLightFrames[C_lNbMaxCompetitors];
extern int32_t g_aa_lTreadTrailActive[C_lNbMaxCompetitors][4];
// Spark mask (one bit per wheel) and the body particles of a car.
extern uint8_t g_aucSparkMask[C_lNbMaxCompetitors];
extern uint8_t g_aucReplayEffects[C_lNbMaxCompetitors];
int32_t fn_lSpawnBodyParticles(int32_t lCar, int32_t lIntensity, const stVector *p_stPosition);
int32_t fn_lSpawnBodyParticlesUp(int32_t lCar, int32_t lIntensity, const stVector *p_stPosition);
void fn_vStopBodyParticles(int32_t lCar);

// ---- classification, track cursor, placement ----

// ---- timing and views (event actions) ----

// Display state.

extern int32_t g_lView0Competitor;  // competitor followed by view 0, -1 none
extern uint8_t g_ucView0EnvDisplay; // the view's current environment-display flag
// View type of the current camera (3 = cockpit), set by the cameras.
extern int32_t g_lCurrentViewType;

// Replay playback flag of the replays.
extern uint8_t g_ucReplayPlaying;

// Calls recorded by the stand-in actions, by kind.
enum ePendingAction : int32_t {
  C_lPendingCameraFinish,
  C_lPendingCameraFree,
  C_lPendingCameraCeiling,
  C_lPendingCameraView,
  C_lNbPendingActions
};
extern int32_t g_a_lPendingActionCalls[C_lNbPendingActions];

// ---- services the game flow calls in subsystems not built yet ----

// Sound engine (snd/src/game_sound_race.cpp): the race's sound events (crowd, car loops,
// start, end, volumes).
enum eRaceSound : int32_t {
  C_lSoundStartEngine,
  C_lSoundVolumes,
  C_lSoundCrowdStart,
  C_lSoundCrowdStop,
  C_lSoundAllCarsStop,
  C_lSoundCarLoopsStart,
  C_lSoundLoadCarSounds,
  C_lSoundRaceStart,
  C_lSoundRaceEnd,
  C_lSoundRaceMusicEnd,
  C_lSoundCarHook,
  C_lSoundDriverSetup,
  C_lNbRaceSounds
};
void SND_fn_vRaceSoundEvent(int32_t lEvent);

// Video player (overlay): plays a video file; the stand-in plays nothing.
void VID_fn_vPlayVideo(const char *szFile, int32_t lMode);
// HUD (overlay): the start countdown of a view (ends the start sequence), the time
// display toggle of time attack, the HUD menu request.
void fn_vDrawStartCountdown(int32_t lView);
void fn_vToggleHudTimes();
void fn_vRequestHudMenu();

// Replays: the recorder's frame step (0 live race), records and best ghosts.
uint8_t REPLAY_fn_ucStepRecorder();
void REPLAY_fn_vUpdateRecords();
void REPLAY_fn_vSaveBestGhosts();

// Rendering: race effects, rain, and the drawing of a race frame (clear, views, swap).
void fn_vInitRaceEffectsPending();
void fn_vRespawnRain();
void fn_vClearFrame();
void fn_vDrawRaceViews();
void fn_vSwapFrame();
// 0 keeps the race frame from drawing (headless races, benchmarks).
extern uint8_t g_bDrawRaceFrames;

// Views and cameras: which car each view follows, view types, camera sets.
void fn_vAssignPlayerViews();
void fn_vFollowCar(int32_t lCar, int32_t lView, uint8_t ucKey);
int32_t fn_lViewType(int32_t lView);
void fn_vSetViewType(int32_t lView, int32_t lType);
void fn_vUpdateViewCamera(int32_t lView);
void fn_vSkipBufferSwaps(int32_t lCount);
int32_t fn_lCurrentCameraSet();
int32_t fn_lRequestCameraSet(int32_t lSet);
extern int32_t g_a_lViewCar[2];

// Computer drivers: their start.
void fn_vPrepareComputerDriversStart();

// Menus: the status flags of a player row (bit 0 taking part, bit 2 disqualified).
uint32_t fn_ulPlayerRowFlags(int32_t lRow);
