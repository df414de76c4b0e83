// Car damage: per-part damage records and levels, the part hit tests and the
// damage an impact brings, detached parts, repair, the damage levels of the
// displays and the damage state word of replays and network cars.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "sim/car.h"

struct stCompetitor;
struct stOODEntry;
struct stPrismContact;

// ---- part bits of hit tests and contacts ----
constexpr int32_t C_lPartWheel2 = 1;
constexpr int32_t C_lPartWheel3 = 2;
constexpr int32_t C_lPartWheel0Bit = 4;
constexpr int32_t C_lPartWheel1 = 8;
constexpr int32_t C_lPartFrontPlusY = 16;
constexpr int32_t C_lPartFrontMinusY = 32;
constexpr int32_t C_lPartMainPlusY = 64;
constexpr int32_t C_lPartMainMinusY = 128;
constexpr int32_t C_lPartRearPlusY = 256;
constexpr int32_t C_lPartRearMinusY = 512;
constexpr int32_t C_lPartWheelMask = 15;

// Hit states of a part record.
constexpr int32_t C_lHitPlusY = 1;
constexpr int32_t C_lHitMinusY = 2;
constexpr int32_t C_lHitBoth = 4;

constexpr tdrReal C_rDamageMinSpeed = 655360; // 10.0: slower impacts do no damage

struct stPartDamage {
  int32_t lLevel;
  int32_t lSubObject;
  int32_t lHitState;
  tdrReal rAccumulated;
};
static_assert(sizeof(stPartDamage) == 16);

struct stCarDamage {
  stPartDamage *p_stMainObjDom;
  stPartDamage *p_stWheelDom;
  stVector a_stSavedWheelOffset[4];
  tdrReal a_rSavedWheelRadius[4];
  float a_fSavedAero[4];
};
extern stCarDamage g_ax_stAllCarDamage[C_lNbMaxCars];

// Detached parts, in detachment order: the last g_lNbDetachedParts movable objects.
constexpr int32_t C_lNbMaxDetachedParts = 10;
struct stDetachedPart {
  int16_t wCar;
  int16_t wStructure;
  tdrReal rTime;
  stVector stAttachPoint; // the part's position in the car's frame when it came off
  uint8_t ucWheel;        // byte 20
  uint8_t a_ucPad[3];
};
static_assert(sizeof(stDetachedPart) == 24);
extern stDetachedPart g_a_stDetachedParts[C_lNbMaxDetachedParts];
extern int32_t g_lNbDetachedParts;
// The world positions of the detached parts' attachment points, as a replay shows them.
extern stVector g_a_stDetachedPartPositions[C_lNbMaxDetachedParts];
extern tdrReal g_rDamageThreshold;
// Damage modes.
constexpr uint8_t C_ucDamageIndestructible = 0;
constexpr uint8_t C_ucDamageSemi = 1;
constexpr uint8_t C_ucDamageRealistic = 2;

// The first part descriptor of the car's model, or null when it has none.
inline stOODDesc *fn_p_stFirstDesc(const stCar *p_stCar) {
  const st3DCar *p_stModel = p_stCar->p_st3DCar;
  return p_stModel && p_stModel->lNbDesc > 0 && p_stModel->p_stOODDesc ? &p_stModel->p_stOODDesc[0] : nullptr;
}
// Entries of the first part descriptor of the car's model (null when absent). Defined
// here: the physics asks for them several times per wheel and step.
inline stOODEntry *fn_p_stBodyEntry(const stCar *p_stCar, int32_t lPart) {
  stOODDesc *p_stDesc = fn_p_stFirstDesc(p_stCar);
  return p_stDesc && lPart >= 0 && lPart < p_stDesc->wNbMainObj ? &p_stDesc->OODMainObj[lPart] : nullptr;
}
inline stOODEntry *fn_p_stWheelEntry(const stCar *p_stCar, int32_t lWheel) {
  stOODDesc *p_stDesc = fn_p_stFirstDesc(p_stCar);
  return p_stDesc && lWheel >= 0 && lWheel < p_stDesc->wNbWheel ? &p_stDesc->OODWheel[lWheel] : nullptr;
}
// Body part record k (0 main, 1 front, 2 rear, ...) and wheel record k, or null
// when the car's model has no such part or no damage state yet.
inline stPartDamage *fn_p_stBodyPart(int32_t lCar, int32_t lPart) {
  if (lCar < 0 || lCar >= C_lNbMaxCars) return nullptr;
  const stCarDamage &stD = g_ax_stAllCarDamage[lCar];
  if (!stD.p_stMainObjDom || !fn_p_stBodyEntry(&g_ax_stCars[lCar], lPart)) return nullptr;
  return &stD.p_stMainObjDom[lPart];
}
inline stPartDamage *fn_p_stWheelPart(int32_t lCar, int32_t lWheel) {
  if (lCar < 0 || lCar >= C_lNbMaxCars) return nullptr;
  const stCarDamage &stD = g_ax_stAllCarDamage[lCar];
  if (!stD.p_stWheelDom || !fn_p_stWheelEntry(&g_ax_stCars[lCar], lWheel)) return nullptr;
  return &stD.p_stWheelDom[lWheel];
}

// ---- hit tests and collision damage ----
int32_t fn_lGetHitParts(const stCar *p_stCar, const stVector *p_stPoint, tdrReal rMarginX, tdrReal rMarginY);
int32_t fn_lGetContactHitParts(const stCar *p_stCar, const stPrismContact *p_stContact);
uint8_t fn_bInsideBoxXY(tdrReal rX, tdrReal rY, tdrReal rZ, tdrReal rHalfX, tdrReal rHalfY);
void fn_vDamageHitParts(stCompetitor *p_stComp, int32_t lMask, tdrReal rSpeed);
void fn_vDamagePart(int32_t lBit, tdrReal rAmount, stCompetitor *p_stComp);
uint8_t fn_ucWheelIndexOfPart(int32_t lBit);

// ---- damage model ----
void fn_vCreateAllCarDamage();
void fn_vUpdateCarDamage(stCompetitor *p_stComp, int32_t lSeat);
int32_t fn_lUpdatePartLevel(stOODEntry *p_stEntry, stPartDamage *p_stPart);
void fn_vSpreadHeavyDamage(stCarDamage *p_stDamage, stCompetitor *p_stComp);
void fn_vDetachWheel(stCompetitor *p_stComp, int32_t lWheel);
void fn_vDetachBodyPiece(stCompetitor *p_stComp, int32_t lStructure, int32_t lKind);
void fn_vRefreshLowDetailPart(stOODEntry *p_stEntry, const stPartDamage *p_stPart);
void fn_vRepairCar(int32_t lCar, int32_t lWheels, tdrReal rFuel);
// Puts a car out of the race: failure level 3, a computer car parks; it leaves the
// classification.
void fn_vCarOut(stCompetitor *p_stComp, bool bComments);
void fn_vGetDamageLevels(int32_t lCar, uint8_t a_ucOut[8]);
// Removes detached-part entry k (later entries move down one place).
void fn_vRemoveDetachedEntry(int32_t lEntry);

// ---- damage state word and remote damage ----
// Main-body levels above 1 are recorded as 1 (the word's one-bit field).
void fn_vPackDamageState(int32_t lCar, uint16_t *p_uwWord);
void fn_vUnpackDamageState(int32_t lCar, uint16_t uwWord);
void fn_vApplyRemoteDamage(stCompetitor *p_stComp);
void fn_vShowRemotePart(stOODEntry *p_stEntry, const stPartDamage *p_stPart, int32_t lMissing);

// Headless order of the drawing's per-car work: the damage update, then the debris
// advance (while a burst runs). The simulation step calls it for every car while no
// renderer draws the cars.
void fn_vUpdateDamageAndDebris(stCompetitor *p_stComp);
