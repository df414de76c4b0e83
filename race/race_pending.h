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
#include "race/audible.h"
#include "race/camera.h"
#include "race/views.h"
#include "render/particles.h"
#include "sim/surface.h"
#include "snd/src/car_sound.h"
#include "snd/src/game_sound.h"

struct stCar;
struct stRosterDriver;
struct stStartPosition;

// ---- sound, commentary, replay ----

// The car sound record, car sounds and commentary: snd/src/game_sound.h; whether a car
// is heard: race/audible.h.
void REPLAY_fn_vAddCarEvent(int32_t lCar, int32_t lCode);
extern uint8_t g_ucReplayPlaying;
// The recorder's per-frame masks of cars that started a crash, respectively a hit and scrape sound (bit = 1 << car).
extern uint32_t g_ulReplayCrashMask;
extern uint32_t g_ulReplayScrapeMask;
// Calls seen by the stand-ins (last replay code).
extern int32_t g_lPendingLastReplayEvent;

// ---- rendering and damage ----

extern int32_t g_aa_lTreadTrailActive[C_lNbMaxCompetitors][4];
// Spark mask (one bit per wheel) and the body particles of a car.
extern uint8_t g_aucSparkMask[C_lNbMaxCompetitors];
extern uint8_t g_aucReplayEffects[C_lNbMaxCompetitors];

// ---- classification, track cursor, placement ----

// ---- timing and views (event actions) ----

// Display state.

extern uint8_t g_ucView0EnvDisplay; // view 0's current environment-display flag

// Replay playback flag of the replays.
extern uint8_t g_ucReplayPlaying;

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

// HUD (overlay): the start countdown of a view (ends the start sequence).
void fn_vDrawStartCountdown(int32_t lView);

// Replays: the recorder's frame step (0 live race).
uint8_t REPLAY_fn_ucStepRecorder();

// 0 keeps the race frame from drawing (headless races, benchmarks).
extern uint8_t g_bDrawRaceFrames;

// Computer drivers: their start.
void fn_vPrepareComputerDriversStart();
