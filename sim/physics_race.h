// What the physics, control, aids and level-of-detail code call of race services not
// built yet: replay step-back, skid marks, the pit exit, the track cursor and the
// drivers. The definitions are stand-ins in race/race_pending.cpp.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "race/race_pending.h"
#include "race/trackcursor.h"

// Race services not built yet that the physics reads.
extern uint8_t g_ucReplayStepBack;
extern uint8_t g_bSkidMarksEnabled;
extern stVector g_stPitExitPoint;
extern stVector g_stPitExitDirection;
extern int32_t g_lFirstPitSection; // index of the first arc of the pit lane's speed-limited run

// Services the computer drivers call: audible cars, the pit stop's target, the
// classification's refresh.
void fn_vRemoveAudibleCar(stCompetitor *p_stComp);
extern int32_t g_lPendingAudibleRemovals;
int32_t fn_bGetPitLaneTarget(stCompetitor *p_stComp, stVector *p_stTarget);
extern uint8_t g_bClassificationRefresh;

#include "race/driver.h"

// Cameras that follow a car put back on the track.
void fn_vReinitCamerasOfCar(const stCar *p_stCar);
