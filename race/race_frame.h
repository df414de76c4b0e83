// The race frame: one call advances the race by the measured frame time in steps of
// at most two nominal frames, presents the frame drawn by the previous call and draws
// the next; the race keys.
#pragma once
#include <cstdint>

#include "core/maths.h"

extern uint8_t g_ucReplayState; // 0 live, 1 cars moved by the recording, 2 recording without cars
extern uint8_t g_bFirstRaceFrame;
extern uint8_t g_bQuitRequest;
extern tdrReal g_rDemoTime;
extern tdrReal g_rDemoCameraTimer;
extern uint32_t g_lNetRaceStartTime;
extern uint8_t g_bRainRespawnRequest;

void fn_vRaceFrame();
void fn_vSimulateRaceFrame(int32_t lReplay);
void fn_vSimulationStep(int32_t lReplay, int32_t lStep, int32_t lBudget, int32_t lBatch);
void fn_vReplayCarsStep();
struct stCompetitor;
// The pit guidance of one car in a step: hold it, move it by the guidance offset, turn it.
void fn_vPitGuidance(stCompetitor &c);
// The crew holds the car in its box: its physics step stands (pit states 6 to 14).
bool fn_bInPitStop(const stCompetitor &c);
// After the pass between cars: a car its crew holds goes back where it stood before the pass
// (positions of the race's n cars), the car that pushed it taking the push.
void fn_vKeepHeldCarsInPlace(const stVector *a_stBefore, int32_t n);
// Number of steps a frame of lDelta is cut into: one below two nominal steps, else
// ceil(lDelta / (2 nominal)).
int32_t fn_lFrameStepCount(int32_t lDelta, int32_t lNominal);
// The race's generator of the frame (demonstration cameras).
void fn_vSeedRaceFrameRandom(uint32_t ulSeed);
int32_t fn_lRaceRandom();

// Race keyboard commands, once a frame.
void fn_vHandleRaceKeys();
extern int32_t g_bDemoArmed;
