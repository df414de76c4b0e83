// Simplified car model: a point mass that follows its track cursor along the ideal
// line with a speed model built from the engine torque and the aerodynamics, turns
// towards its steering target at a bounded rate and rides above the ideal line;
// seating a car on the face under it, and the prediction of several steps at once.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stCar;
struct stMeca;
struct stCompetitor;
struct stSecteur;
struct stObjet;
struct stTrackCursor;
struct stArcPoint;

constexpr tdrReal C_rSimplifiedMass = 600 << 16;
constexpr int32_t C_lNbMaxPredictedSteps = 8;

struct stPredictedStep {
  stVector stPosition;
  stVector stHeading;
  tdrReal rSpeed;
};
struct stStepPrediction {
  int32_t lIndex;
  int32_t lCount;
  stPredictedStep a_stStep[C_lNbMaxPredictedSteps];
};
// Where a car stands: the ground frame (columns forward, lateral, up, like the display
// matrix), the ground point and the face under it (index, bit 16 for a quadrilateral).
struct stCarGroundPose {
  int32_t a_lMatrix[9];
  stVector stPoint;
  int32_t lFace;
  stObjet *p_stObject;
};
// A probe looking for the face under a point.
struct stFaceProbe {
  stVector stPosition;
  int32_t lFoundQuad;     // -1 none
  int32_t lFoundTriangle; // -1 none
};

extern tdrReal g_a_rRideHeight[26];
extern uint8_t g_bPredictingSteps;
extern stStepPrediction g_a_stStepPrediction[26];
extern stCarGroundPose g_a_stCarGroundPose[26];

void fn_vStepSimplifiedCar(stCompetitor *p_stComp);
void fn_vNoDriverCallback(stCompetitor *p_stComp);
tdrReal fn_rSimplifiedDriveAccel(const stMeca *p_stMeca, tdrReal rSlope, tdrReal rThrottle, int32_t lWake);
tdrReal fn_rSimplifiedBrakeDecel(const stMeca *p_stMeca, tdrReal rSlope, tdrReal rBrake);
tdrReal fn_rSimplifiedCoastDecel(const stMeca *p_stMeca, tdrReal rSlope);
const stArcPoint *fn_p_stFindAimPoint(stTrackCursor *p_stCursor, const stCar *p_stCar, stVector *p_stDirection,
                                      tdrReal *p_rDistance);
tdrReal fn_rTurnSimplifiedCar(stMeca *p_stMeca, stVector *p_stTarget, tdrReal *p_rCosine, tdrReal rBank);
tdrReal fn_rSimplifiedGroundHeight(const stTrackCursor *p_stCursor, const stMeca *p_stMeca, tdrReal rRideHeight);
void fn_vRebuildSimplifiedPose(stCar *p_stCar);
int32_t fn_lFindFaceUnderPoint(stFaceProbe *p_stProbe, const stObjet *p_stObject);
void fn_vSeatCarOnFaces(stCar *p_stCar, stSecteur *p_stSector);
void fn_vPredictCarSteps(stCompetitor *p_stComp, stStepPrediction *p_stSlot, int32_t lSteps);
// The heading turned about the vertical axis by an angle (a positive angle turns it to the right).
void fn_vRotateHeading(stVector *p_stOut, const stVector *p_stHeading, tdrReal rAngle);
// Ride height of a settled car: body z - wheel 0 contact z + wheel 0 radius.
void fn_vMeasureRideHeight(stCar *p_stCar);
