// Collisions: car against car (prisms, rectangles, part contacts), flat box tests,
// car against movable object, object against object, the neighbour masks and the
// collision pass run after every simulation step. Collisions move bodies apart and
// add forces and torques that the next physics step applies; they never set velocities.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stCompetitor;
struct stCar;
struct stObjet;
struct stPrismContact;

// ---- flat box tests and part contacts ----
constexpr int32_t C_lNbMaxPartContacts = 30;
struct stPartContact2D {
  tdrReal rX, rY;
  tdrReal rSepX, rSepY;
  int16_t wBitA, wBitB;
};
struct stPartContact {
  stVector stPoint;
  stVector stSeparation; // the way car A must move
  int16_t wBitA, wBitB;
};
uint8_t fn_bCornerInBox2D(tdrReal rX, tdrReal rY, tdrReal rRefX, tdrReal rRefY, tdrReal rHalfX, tdrReal rHalfY,
                          tdrReal *p_rDepthX, tdrReal *p_rDepthY, uint16_t *p_uwCode);
void fn_vBoxOverlap2D(tdrReal rCX, tdrReal rCY, tdrReal rExtX, tdrReal rExtY, tdrReal rHalfX, tdrReal rHalfY,
                      tdrReal *p_rSepX, tdrReal *p_rSepY, tdrReal *p_rContX, tdrReal *p_rContY);
int32_t fn_lCollideBoxes2D(tdrReal rCX, tdrReal rCY, tdrReal rHalfXB, tdrReal rHalfYB, tdrReal rC, tdrReal rS,
                           tdrReal rHalfXA, tdrReal rHalfYA, tdrReal *p_rSepX, tdrReal *p_rSepY, tdrReal *p_rContX,
                           tdrReal *p_rContY);
int16_t fn_lCollideCarParts(const stCar *p_stA, const stCar *p_stB, stPartContact *a_stOut);
int32_t fn_lCollidePartWithCar(const stCar *p_stB, const stMatrix *p_stR, const stVector *p_stD, tdrReal rC, tdrReal rS,
                               const stVector *p_stCentreA, tdrReal rHalfXA, tdrReal rHalfYA, int32_t lBitA,
                               stPartContact2D *a_stOut, int32_t lCount);
void fn_vPartContactsToWorld(const stCar *p_stA, const stPartContact2D *a_stIn, int32_t lCount, stPartContact *a_stOut);
uint8_t fn_bTouchBox2D(tdrReal rPX, tdrReal rPY, tdrReal rCX, tdrReal rCY, tdrReal rDX, tdrReal rDY,
                       tdrReal rHalfLength, tdrReal rHalfWidth, tdrReal *p_rOut);

// ---- car against car ----
tdrReal fn_lCollideCars(stCompetitor *p_stA, stCompetitor *p_stB, uint8_t *p_ucKind);
void fn_vAverageContactPoints(stPrismContact *p_stContact);
int32_t fn_lImpulseMagnitude(const stVector *p_stVA, tdrReal rMassA, const stVector *p_stVB, tdrReal rMassB,
                             const stVector *p_stNormal, tdrReal *p_rClosing);
void fn_vVelocityImpulse(tdrReal rVX, tdrReal rVY, tdrReal rVZ, tdrReal rMassA, tdrReal rMassB, stVector *p_stOut);
void fn_vApplyContactImpulse(stCompetitor *p_stComp, const stPrismContact *p_stContact, int32_t lMagnitude);
void fn_vApplyImpulseVector(stCompetitor *p_stComp, const stVector *p_stF, const stVector *p_stP);
void fn_vApplyImpulseAt(stCompetitor *p_stComp, int32_t lMagnitude, const stVector *p_stDir, const stVector *p_stP);
// Moves the car's body by d, recomputes its contact points and, for a locally driven
// car, dispatches the trigger lines crossed by its body contact point.
void fn_vMoveCarApart(stCompetitor *p_stComp, const stVector *p_stD);

// ---- car against object, object against object ----
uint8_t fn_bCollideCarObject(stCompetitor *p_stComp, stObjet *p_stObj);
uint8_t fn_bCollideObjects(stObjet *p_stA, stObjet *p_stB);
void fn_vPushMovableObject(stObjet *p_stObj, const stPrismContact *p_stContact, int32_t lMagnitude);
// One support-normal slot per movable object, by list place.
extern stVector g_a_stSupportNormal[42];

// ---- neighbour masks and the pass ----
constexpr tdrReal C_rNearManhattan = 7414552; // about 113.137
constexpr tdrReal C_rContactDistance = 0x70000;
constexpr tdrReal C_rDetachedLifetime = 131072000; // 2000.0 s
constexpr uint8_t C_ucMecaCrashSound = 0x20;
constexpr uint8_t C_ucMecaScrapeSound = 0x40;
void fn_vUpdateNeighbourMasks();
void fn_vClearNeighbourMasks();
void fn_vCollideAllCars();
// The competitor's RETIRED bit.
bool fn_bIsRetired(const stCompetitor *p_stComp);
