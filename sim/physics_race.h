// What the physics, control, aids and level-of-detail code read of the game flow
// that is not built yet: the competitor's callbacks, track cursor, pit and aid
// fields, neighbour table and the race switches. The definitions are stand-ins in
// race/race_pending.cpp; the fields join the competitor record when it lands.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "race/race_pending.h"

struct stArc;
struct stArcPoint;

// A car's place on the ideal-track polyline.
struct stTrackCursor {
  stArc *p_stArc;
  stArcPoint *p_stPoint;
};

typedef void (*tdpfnCompetitorCallback)(stCompetitor *p_stComp);

// The competitor fields of the game flow that these routines read and write.
struct stCompetitorRace {
  tdpfnCompetitorCallback pfn_vPhysics;
  tdpfnCompetitorCallback pfn_vDriver;
  tdpfnCompetitorCallback pfn_vDecision;
  stTrackCursor stCursor;
  int32_t lInPitLane;
  int32_t lSavedPlayerIndex;
  stVector stPitTarget;
  // Driving-aid state: pit mode and the values saved under it.
  int32_t lPitMode;
  float a_fSavedAero[4];
  tdrReal a_rSavedRadius[4];
  int32_t a_lSavedWear[4];
  tdrReal rSavedLock;
  tdrReal rLastImpactTime;
  tdrReal rSteerDemand; // the computer driver's steering angle
  int32_t lBreakdownState;
  uint32_t ulNeighbours;
  tdrReal arNeighbourDistance[C_lNbMaxCompetitors];
  int32_t lPredictedSteps;
};
extern stCompetitorRace g_a_stCompetitorRace[C_lNbMaxCompetitors];
// The race fields of a competitor of g_a_stCompetitor.
stCompetitorRace *fn_p_stRaceOf(const stCompetitor *p_stComp);
inline int32_t fn_lCompetitorIndex(const stCompetitor *p_stComp) {
  return static_cast<int32_t>(p_stComp - g_a_stCompetitor);
}

// Race switches read by the physics.
extern uint8_t g_bSpeedLimitOption;  // race option SpeedLimit
extern uint8_t g_bSelfGuidingOption; // the first player's SelfGuiding option
extern uint8_t g_ucDamageMode;       // 0 indestructible, 1 semi, 2 realistic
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

// Drivers of the game flow.
void fn_vComputerDriverCallback(stCompetitor *p_stComp);
void fn_vDetectNeighbourCars(stCompetitor *p_stComp);
void fn_vSetComputerDriver(stCompetitor *p_stComp);
void fn_vSetHumanDriver(stCompetitor *p_stComp);
void fn_vEmptyDriverCallback(stCompetitor *p_stComp);
// Cameras that follow a car put back on the track.
void fn_vReinitCamerasOfCar(const stCar *p_stCar);
