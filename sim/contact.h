// Wheel and body contact with the track: incremental face tracking of the five
// contact records, seating through the suspension, body probes against walls,
// push-out and ground impacts, the wheel frames and the surface table.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "sim/sector.h"

struct stCar;
struct stMeca;
struct stWheel;
struct stCompetitor;
struct stSurface;

constexpr int32_t C_lNbSurfaces = 6;
// Grip factor and kind of each surface byte (0, 1, 4 road; 2, 3 off-road).
extern stSurface g_ax_stSurfaces[C_lNbSurfaces];
// Steps of each car's contact search, staggering the wide searches.
extern int32_t g_a_lContactStepCounter[26];

constexpr tdrReal C_rSeatMinCosine = 42768; // a face steeper than about 49 degrees is not seated
constexpr tdrReal C_rSquareMargin = 150000; // 2.29

// Sets every surface's grip factor to 1.0 (race set-up).
void fn_vResetSurfaceTable();
void fn_vUpdateWheelContacts(stCar *p_stCar);
int32_t fn_lRetestQuad(stMeca *p_stMeca, stWheel *p_stRec);
int32_t fn_lRetestTriangle(stMeca *p_stMeca, stWheel *p_stRec);
int32_t fn_lFollowFaceNeighbour(stMeca *p_stMeca, stWheel *p_stRec);
int32_t fn_lFindQuadUnderRecord(stMeca *p_stMeca, stWheel *p_stRec, stSecteur *p_stSector);
int32_t fn_lFindTriangleUnderRecord(stMeca *p_stMeca, stWheel *p_stRec, stSecteur *p_stSector);
void fn_vSeatWheelOnFace(stMeca *p_stMeca, stWheel *p_stRec, const stVector *p_stNormal, tdrReal rHeight);
void fn_vRecordPenetration(stWheel *p_stRec, tdrReal rDepth, const stVector *p_stDirection, int32_t lKind);
int32_t fn_lProbeBodyAgainstWalls(stCar *p_stCar, const stContactSectors *p_stSectors, int32_t lWithRoof);
int32_t fn_bMustTestBodyRecord(const stMeca *p_stMeca);
int32_t fn_lMergeSectorLists(stContactSectors *p_stInto, const stContactSectors *p_stFrom);
void fn_vPushOutOfGround(stMeca *p_stMeca);
void fn_vApplyGroundImpacts(stCompetitor *p_stComp, int32_t lHuman);
tdrReal fn_rImpactAngularTerm(const stMeca *p_stMeca, const stWheel *p_stRec);
// The rotational part of a record's impact mass before the step's time (1/kg, never negative).
tdrReal fn_rImpactAngularRate(const stMeca *p_stMeca, const stWheel *p_stRec);
// Newtons that cancel the closing speed rClosing (< 0) of a record over one step.
int64_t fn_llImpactForce(const stMeca *p_stMeca, const stWheel *p_stRec, tdrReal rClosing);
void fn_vBuildWheelFrames(stCompetitor *p_stComp);
