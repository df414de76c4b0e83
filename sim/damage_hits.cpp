// Part hit tests and the damage an impact brings to the parts it touched.
#include <cstdlib>

#include "race/race_pending.h"
#include "sim/carbank.h"
#include "sim/damage.h"
#include "sim/physics_race.h"
#include "sim/prism.h"

// Turns world points into a mask of part bits, and a mask with an impact speed into damage on the
// part records. The hit tests read a part's level and sub-object to decide whether it can still be
// touched, while the damage path adds only to the accumulated amount and the hit state. Levels are
// not changed here, so a part stays hittable until other code raises its level.
stCarDamage g_ax_stAllCarDamage[C_lNbMaxCars];

namespace {
constexpr tdrReal C_rBoxSlack = 655; // 0.01

// Only the plus-Y bit is kept, because the minus-Y bit of the same part is the next higher one: 16
// and 32, 64 and 128, 256 and 512.
struct stBodyBits {
  int32_t lPart, lPlusY;
};
} // namespace

// The height is ignored, so a point far above or below the box still counts as inside.
uint8_t fn_bInsideBoxXY(tdrReal rX, tdrReal rY, tdrReal, tdrReal rHalfX, tdrReal rHalfY) {
  return std::abs(rX) < rHalfX + C_rBoxSlack && std::abs(rY) < rHalfY + C_rBoxSlack;
}

int32_t fn_lGetHitParts(const stCar *p_stCar, const stVector *p_stPoint, tdrReal rMarginX, tdrReal rMarginY) {
  const st3DCar *p_stModel = p_stCar->p_st3DCar;
  const int32_t lCar = p_stCar->lCarIndex;
  const stMatrix stM = fn_stDisplayMatrixOf(p_stCar);
  const stVector stRel = {p_stPoint->x - p_stCar->stDisplayPosition.x, p_stPoint->y - p_stCar->stDisplayPosition.y,
                          p_stPoint->z - p_stCar->stDisplayPosition.z};
  stVector stLocal;
  // The transposed matrix undoes the car's rotation, which brings the world offset into the car's
  // frame.
  fn_vRotateVectorTransposed(&stLocal, &stM, &stRel);
  int32_t lMask = 0;
  static constexpr stBodyBits a_stBody[3] = {{0, C_lPartMainPlusY}, {1, C_lPartFrontPlusY}, {2, C_lPartRearPlusY}};
  for (const stBodyBits &stB : a_stBody) {
    const stOODEntry *p_stEntry = fn_p_stBodyEntry(p_stCar, stB.lPart);
    const stPartDamage *p_stPart = fn_p_stBodyPart(lCar, stB.lPart);
    if (!p_stEntry || !p_stPart) continue;
    // The main body is still tested at a level equal to lNbLevels, while the other parts drop out
    // there. With two levels, a main body at level 2 can be hit but a front part at level 2
    // cannot.
    if (stB.lPart == 0 ? p_stPart->lLevel > p_stEntry->lNbLevels : p_stPart->lLevel >= p_stEntry->lNbLevels) continue;
    const int32_t s = p_stPart->lSubObject;
    if (s < 0 || s >= p_stModel->lNbStructures || !p_stModel->pp_stStructure[s]->Englobant) continue;
    const stObjet *p_stS = p_stModel->pp_stStructure[s];
    const stPrisme *p_stP = p_stS->Englobant;
    const stVector q = {stLocal.x - p_stS->Position.x - p_stP->stCentre.x,
                        stLocal.y - p_stS->Position.y - p_stP->stCentre.y,
                        stLocal.z - p_stS->Position.z - p_stP->stCentre.z};
    // A point gives at most one side per part, and a y of exactly 0 counts as the minus side.
    if (fn_bInsideBoxXY(q.x, q.y, q.z, p_stP->rHalfX + rMarginX, p_stP->rHalfY + rMarginY))
      lMask |= q.y > 0 ? stB.lPlusY : stB.lPlusY << 1;
  }
  static constexpr int32_t a_lWheelBit[4] = {C_lPartWheel0Bit, C_lPartWheel1, C_lPartWheel2, C_lPartWheel3};
  for (int32_t i = 0; i < 4; ++i) {
    const stOODEntry *p_stEntry = fn_p_stWheelEntry(p_stCar, i);
    const stPartDamage *p_stPart = fn_p_stWheelPart(lCar, i);
    if (!p_stEntry || !p_stPart || p_stPart->lLevel >= p_stEntry->lNbLevels) continue;
    const int32_t s = p_stPart->lSubObject;
    if (s < 0 || s >= p_stModel->lNbStructures || !p_stModel->pp_stStructure[s]->Englobant) continue;
    const stPrisme *p_stP = p_stModel->pp_stStructure[s]->Englobant;
    // Wheels are tested around their current display offset, not the structure's position.
    const stVector &o = p_stCar->ax_stWheelDisplay[i].stOffset;
    const stVector q = {stLocal.x - o.x, stLocal.y - o.y, stLocal.z - o.z};
    if (fn_bInsideBoxXY(q.x, q.y, q.z, p_stP->rHalfX + rMarginX, p_stP->rHalfY + rMarginY)) lMask |= a_lWheelBit[i];
  }
  return lMask;
}

int32_t fn_lGetContactHitParts(const stCar *p_stCar, const stPrismContact *p_stContact) {
  int32_t lMask = 0;
  for (int32_t i = 0; i < p_stContact->lCount && i < C_lNbMaxPrismContacts; ++i)
    lMask |= fn_lGetHitParts(p_stCar, &p_stContact->a_stPoint[i], 0, 0);
  return lMask;
}

// An unknown bit also gives 0, the same as wheel 0, so callers must check for a wheel bit first.
uint8_t fn_ucWheelIndexOfPart(int32_t lBit) {
  switch (lBit) {
  case C_lPartWheel2: return 2;
  case C_lPartWheel3: return 3;
  case C_lPartWheel0Bit: return 0;
  case C_lPartWheel1: return 1;
  default: return 0;
  }
}

void fn_vDamagePart(int32_t lBit, tdrReal rAmount, stCompetitor *p_stComp) {
  const int32_t lCar = p_stComp->p_stCar->lCarIndex;
  // Takes single wheel bits only: 8 & 7 is 0 and passes, but a mix such as 12 fails and ends in
  // the default case below without effect.
  if (lBit & C_lPartWheelMask && (lBit & (lBit - 1)) == 0) {
    stPartDamage *p_stPart = fn_p_stWheelPart(lCar, fn_ucWheelIndexOfPart(lBit));
    if (!p_stPart) return;
    p_stPart->lHitState = C_lHitBoth;
    p_stPart->rAccumulated = fn_lWrapAdd(p_stPart->rAccumulated, rAmount);
    return;
  }
  int32_t lPart, lSide;
  switch (lBit) {
  case C_lPartFrontPlusY:
    lPart = 1;
    lSide = C_lHitPlusY;
    break;
  case C_lPartFrontMinusY:
    lPart = 1;
    lSide = C_lHitMinusY;
    break;
  case C_lPartMainPlusY:
    lPart = 0;
    lSide = C_lHitPlusY;
    break;
  case C_lPartMainMinusY:
    lPart = 0;
    lSide = C_lHitMinusY;
    break;
  case C_lPartRearPlusY:
    lPart = 2;
    lSide = C_lHitPlusY;
    break;
  case C_lPartRearMinusY:
    lPart = 2;
    lSide = C_lHitMinusY;
    break;
  default: return;
  }
  stPartDamage *p_stPart = fn_p_stBodyPart(lCar, lPart);
  if (!p_stPart) return;
  // Must run before the amount is added, since a zero total marks a fresh record whose old side
  // may be overwritten. A plus-Y hit gives 1, a later minus-Y hit gives 4, and it then stays 4
  // while the total is not zero.
  p_stPart->lHitState = p_stPart->rAccumulated != 0 && p_stPart->lHitState != lSide ? C_lHitBoth : lSide;
  p_stPart->rAccumulated = fn_lWrapAdd(p_stPart->rAccumulated, rAmount);
}

void fn_vDamageHitParts(stCompetitor *p_stComp, int32_t lMask, tdrReal rSpeed) {
  if ((p_stComp->ulFlags & 1u) && g_stRaceOptions.ucDamageMode == C_ucDamageIndestructible) return;
  if (rSpeed < C_rDamageMinSpeed) return;
  // Each part touched receives the full speed, not a share: mask 80 adds rSpeed to both the front
  // and the main body.
  for (int32_t lBit = 1; lBit <= 512; lBit <<= 1)
    if (lMask & lBit) fn_vDamagePart(lBit, rSpeed, p_stComp);
}
