// What the physics, control, aids and level-of-detail code call of race services not
// built yet: replay step-back, skid marks, the pit exit, the track cursor and the
// drivers. The definitions are stand-ins in race/race_pending.cpp.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "race/race_pending.h"

// Race services not built yet that the physics reads.
extern uint8_t g_ucReplayStepBack;
extern uint8_t g_bSkidMarksEnabled;
extern stVector g_stPitExitPoint;
extern stVector g_stPitExitDirection;
extern int32_t g_lFirstPitSection; // index of the first arc of the pit lane's speed-limited run

// Track cursor (least of it).
stTrackCursor *fn_p_stCursorStepForward(stTrackCursor *p_stCursor);
stTrackCursor *fn_p_stCursorStepBack(stTrackCursor *p_stCursor);
void fn_vFindNearestPathPoint(const stVector *p_stPosition, stTrackCursor *p_stCursor, int32_t lFirstArc,
                              int32_t lCount);
void fn_vFindNearestCursorPoint(const stVector *p_stPosition, stTrackCursor *p_stCursor);
int32_t fn_bAdvanceTrackCursor(int32_t lComp, stTrackCursor *p_stCursor, const stVector *p_stPosition);
int32_t fn_bRetreatTrackCursor(int32_t lComp, stTrackCursor *p_stCursor, const stVector *p_stPosition);
void fn_vUpdateCarTracker(stCompetitor *p_stComp);
// The points stored before and after a point in the points array (clamped to the array).
const stArcPoint *fn_p_stPointBefore(const stArcPoint *p_stPoint);
const stArcPoint *fn_p_stPointAfter(const stArcPoint *p_stPoint);

// Look-ahead cursor of the computer drivers, placed from the track cursor by steps.
typedef stTrackCursor *(*tdpfnCursorStep)(stTrackCursor *p_stCursor);
const stArcPoint *fn_p_stPlaceLookAheadCursor(stCompetitor *p_stComp, tdpfnCursorStep pfn_Step, tdrReal rSquared);
void fn_vInitCarTracker(stCompetitor *p_stComp);
// Services the computer drivers call: audible cars, the pit stop's target, the
// classification's refresh.
void fn_vRemoveAudibleCar(stCompetitor *p_stComp);
extern int32_t g_lPendingAudibleRemovals;
int32_t fn_bGetPitLaneTarget(stCompetitor *p_stComp, stVector *p_stTarget);
extern uint8_t g_bClassificationRefresh;

#include "race/driver.h"

// Cameras that follow a car put back on the track.
void fn_vReinitCamerasOfCar(const stCar *p_stCar);
