// Display matrices of the car body and wheels; tyre marks and smoke.
#include "sim/display.h"

#include <cstdlib>

#include "core/shell_util.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "sim/carbank.h"
#include "sim/damage.h"
#include "sim/integrate.h"
#include "render/skidmarks.h"
#include "render/smoke.h"
#include "render/wheel_effects.h"
#include "sim/physics_race.h"
#include "sim/physics_util.h"

namespace {

// Turns a car's physics state into what is drawn: the body matrix and position, the wheel offsets
// and orientations, and the tyre marks and smoke of player cars. fn_vUpdateCarDisplayMatrix places
// the body and the wheel centres, while fn_lBuildWheelMatrices fills only the wheel orientations
// and advances the spin angles. Both take their wheel count from the model's first description,
// held between 0 and 4, or 4 when there is none. fn_vEmitTyreMarks works on the wheel contacts
// directly and remembers each wheel's sector from one call to the next.
int32_t fn_lModelWheelCount(const stCar *p_stCar) {
  const st3DCar *p_stModel = p_stCar->p_st3DCar;
  if (p_stModel && p_stModel->p_stOODDesc && p_stModel->lNbDesc > 0) {
    const int32_t n = p_stModel->p_stOODDesc[0].wNbWheel;
    return n < 0 ? 0 : (n > 4 ? 4 : n);
  }
  return 4;
}

// A wheel in the air or without a surface record counts as off the road, which makes
// fn_vEmitTyreMarks close its strip.
bool fn_bRoadSurface(const stWheel &w) {
  if (!w.ucInContact || !w.p_stSurface) return false;
  const int32_t k = w.p_stSurface->lKind;
  return k == 0 || k == 1 || k == 4;
}

} // namespace

// How far the drawn body stands above the body record's point, along the car's up axis.
static tdrReal fn_rDisplayLift(const stCar *p_stCar) {
  const stMeca &m = p_stCar->stMeca_;
  tdrReal ez = 0, cz = 0;
  if (p_stCar->p_st3DCar && p_stCar->p_st3DCar->p_stPrisme) {
    ez = p_stCar->p_st3DCar->p_stPrisme[0].rHalfZ;
    cz = p_stCar->p_st3DCar->p_stPrisme[0].stCentre.z;
  }
  // Cancelling the model box out of the lift puts the box's underside at -(stLocalOffset.z +
  // rBodyHeight) along the up axis, whatever the box's size. With half height 0.5, centre 0.1,
  // offset -0.2 and body height 0.3 the lift is 0.3, and the underside ends at 0.3 + 0.1 - 0.5 =
  // -0.1. The sum is made in 64 bits and then saturated.
  return fn_rSat(int64_t{ez} - m.ax_stWheel[C_lBodyRecord].stLocalOffset.z - m.rBodyHeight - cz);
}

// The display position for a lift: the body record's point raised along the up axis.
static stVector fn_stLiftedBody(const stMeca &m, tdrReal rLift) {
  return fn_stAdd(m.ax_stWheel[C_lBodyRecord].stContactPoint, fn_stScale(m.stOrientation.a_stRow[2], rLift));
}

stVector fn_stCurrentDisplayPosition(const stCar *p_stCar) {
  return fn_stLiftedBody(p_stCar->stMeca_, fn_rDisplayLift(p_stCar));
}

void fn_vUpdateCarDisplayMatrix(stCar *p_stCar) {
  stMeca &m = p_stCar->stMeca_;
  // Writes the transpose: the three orientation rows become the columns of the display matrix.
  // Indexing from x relies on x, y and z lying next to each other in stVector.
  for (int32_t r = 0; r < 3; ++r) {
    p_stCar->stDisplayMatrix[r * 3 + 0] = (&m.stOrientation.a_stRow[0].x)[r];
    p_stCar->stDisplayMatrix[r * 3 + 1] = (&m.stOrientation.a_stRow[1].x)[r];
    p_stCar->stDisplayMatrix[r * 3 + 2] = (&m.stOrientation.a_stRow[2].x)[r];
  }
  const stWheel &b = m.ax_stWheel[C_lBodyRecord];
  const tdrReal a = fn_rDisplayLift(p_stCar);
  p_stCar->stDisplayPosition = fn_stLiftedBody(m, a);
  const int32_t n = fn_lModelWheelCount(p_stCar);
  for (int32_t i = 0; i < n; ++i) {
    const stVector &l = m.ax_stWheel[i].stLocalOffset;
    // Wheel offsets are measured from the drawn origin. That origin stands a above the body
    // record's point, so a comes off z as well.
    p_stCar->ax_stWheelDisplay[i].stOffset = {fn_rSat(int64_t{l.x} - b.stLocalOffset.x),
                                              fn_rSat(int64_t{l.y} - b.stLocalOffset.y),
                                              fn_rSat(int64_t{l.z} - b.stLocalOffset.z - a)};
  }
}

int32_t fn_lBuildWheelMatrices(stMeca *p_stMeca, stCar *p_stCar) {
  // At the coarser levels of detail nothing is built, and the spin angles do not advance either.
  if (p_stCar->lDisplayLod > 1) return 0;
  stMeca &m = *p_stMeca;
  const int32_t n = fn_lModelWheelCount(p_stCar);
  const int32_t lCar = p_stCar->lCarIndex >= 0 && p_stCar->lCarIndex < C_lNbMaxCompetitors ? p_stCar->lCarIndex : 0;
  const stCompetitor &c = g_a_stCompetitor[lCar];
  auto fn_lLevel = [&](int32_t w) {
    const stPartDamage *p_stPart = fn_p_stWheelPart(lCar, w);
    return p_stPart ? p_stPart->lLevel : 0;
  };
  // Sets only the steering part, the x and y entries. The z entries and the rest of row 2 are
  // filled by the spin loop further down, so a matrix is complete only after both loops.
  auto fn_vSteer = [](stMatrix *p_stM, tdrReal a) {
    tdrReal si = 0, co = C_rOne;
    if (a != 0) fn_vSinCos(a, &si, &co);
    p_stM->a_stRow[0].x = p_stM->a_stRow[1].y = co;
    p_stM->a_stRow[0].y = si;
    p_stM->a_stRow[1].x = -si;
    p_stM->a_stRow[2].y = 0;
  };
  for (int32_t i = 0; i < n / 2; ++i) {
    // Wheels are handled in pairs, 0 with 2 and 1 with 3. An undamaged pair takes the angle of its
    // first wheel; once either is damaged or broken, each wheel is posed from its own state.
    const int32_t a_lW[2] = {i, i + 2};
    bool bIntact = true;
    for (int32_t w : a_lW) bIntact = bIntact && fn_lLevel(w) <= 1 && !c.aucWheelBroken[w];
    if (bIntact) {
      for (int32_t w : a_lW) fn_vSteer(&p_stCar->ax_stWheelDisplay[w].stOrientation, m.ax_stWheel[i].rSteerAngle);
      continue;
    }
    for (int32_t k = 0; k < 2; ++k) {
      const int32_t w = a_lW[k];
      stMatrix &M = p_stCar->ax_stWheelDisplay[w].stOrientation;
      if (c.aucWheelBroken[w]) {
        // A 15 degree tilt, outward on each side.
        const tdrReal s = k == 0 ? 16962 : -16962;
        M.a_stRow[0] = {C_rOne, 0, 0};
        M.a_stRow[1] = {0, 63303, s};
        M.a_stRow[2] = {0, -s, 63303};
      } else if (fn_lLevel(w) <= 1) {
        fn_vSteer(&M, m.ax_stWheel[w].rSteerAngle);
      } else if (fn_lLevel(w) == 2) {
        // 25080 and 60547 are the sine and cosine of 22.5 degrees: a wheel at damage level 2
        // stands at a fixed toe angle and no longer follows the steering. The signs turn the two
        // wheels of a pair opposite ways.
        const tdrReal s = (w == 0 || w == 3) ? -25080 : 25080;
        M.a_stRow[0].x = M.a_stRow[1].y = 60547;
        M.a_stRow[2].y = 0;
        M.a_stRow[0].y = s;
        M.a_stRow[1].x = -s;
      } else {
        M.a_stRow[0].x = M.a_stRow[1].y = C_rOne;
        M.a_stRow[0].y = M.a_stRow[1].x = M.a_stRow[2].y = 0;
      }
    }
  }
  for (int32_t w = 0; w < n; ++w) {
    stWheel &wh = m.ax_stWheel[w];
    // Wrapping at a full turn keeps the angle from growing without limit as the wheel rolls.
    wh.rSpinAngle = fn_rWrapAngle(fn_rSat(int64_t{wh.rSpinAngle} + fn_rMul(wh.rSpinSpeed, g_lDeltaTime)), C_rTwoPi);
    tdrReal si, co;
    fn_vSinCos(wh.rSpinAngle, &si, &co);
    stMatrix &M = p_stCar->ax_stWheelDisplay[w].stOrientation;
    if (c.aucWheelBroken[w]) {
      // The tilted matrix has entries outside the steering pattern, so the whole of it is rotated.
      // The first loop rewrites it in full on every call, so the rotation does not build up.
      fn_vRotateMatrixColumnsAboutY(wh.rSpinAngle, &M);
    } else if (wh.rSteerAngle != 0 || fn_lLevel(w) == 2) {
      // Copies are needed because x is overwritten before z is worked out from the same value.
      const tdrReal m00 = M.a_stRow[0].x, m10 = M.a_stRow[1].x;
      M.a_stRow[0].x = fn_rMul(co, m00);
      M.a_stRow[0].z = fn_rMul(si, m00);
      M.a_stRow[1].x = fn_rMul(co, m10);
      M.a_stRow[1].z = fn_rMul(si, m10);
      M.a_stRow[2].x = -si;
      M.a_stRow[2].z = co;
    } else {
      // The same product for a wheel without yaw, where m00 is 1 and m10 is 0.
      M.a_stRow[0].x = co;
      M.a_stRow[0].z = si;
      M.a_stRow[1].x = 0;
      M.a_stRow[1].z = 0;
      M.a_stRow[2].x = -si;
      M.a_stRow[2].z = co;
    }
  }
  return n;
}

// Measures the tyre as the y distance between the first and last vertex of the intact wheel
// structure, so it depends on the model's vertex order. A missing model or a result up to 13106
// (0.2) is replaced by 40000, which returns 20000.
int32_t fn_lTyreMarkHalfWidth(const stCar *p_stCar, int32_t lWheel) {
  int32_t lWidth = 0;
  const st3DCar *p_stModel = p_stCar->p_st3DCar;
  if (p_stModel && p_stModel->p_stOODDesc && p_stModel->lNbDesc > 0 && p_stModel->p_stOODDesc[0].OODWheel &&
      lWheel < p_stModel->p_stOODDesc[0].wNbWheel) {
    const int32_t lStruct = p_stModel->p_stOODDesc[0].OODWheel[lWheel].lIntact;
    if (lStruct >= 0 && lStruct < p_stModel->lNbStructures && p_stModel->pp_stStructure[lStruct]) {
      const stObjet *p_stObj = p_stModel->pp_stStructure[lStruct];
      if (p_stObj->Nb_Sommets > 0)
        lWidth = std::abs(p_stObj->P_Sommet[0].y - p_stObj->P_Sommet[p_stObj->Nb_Sommets - 1].y);
    }
  }
  if (lWidth <= 13106) lWidth = 40000;
  return lWidth / 2;
}

void fn_vEmitTyreMarks(stCar *p_stCar, const uint8_t a_ucReverse[4]) {
  stMeca &m = p_stCar->stMeca_;
  const int32_t lCar = p_stCar->lCarIndex;
  const stCompetitor *p_stComp = lCar >= 0 && lCar < C_lNbMaxCompetitors ? &g_a_stCompetitor[lCar] : nullptr;
  const bool bPlayer =
      p_stComp && fn_bIsHumanCar(p_stComp) && (p_stComp->lPlayerIndex == 0 || p_stComp->lPlayerIndex == 1);
  if (!bPlayer || g_bStartSettling) {
    // The sector memory is kept up to date even when no marks are made, so the first active call
    // does not take an old sector for a change.
    for (int32_t i = 0; i < 4; ++i) m.ax_stWheel[i].p_stPrevSector = m.ax_stWheel[i].p_stSector;
    return;
  }
  // Ends the wheel's strip and clears the state's word.
  auto fn_vCloseTyreMark = [lCar](int32_t lWheel) {
    stSkidMark *p_stMark = fn_p_stSkidMark(lCar, lWheel);
    fn_vEndSkidMark(p_stMark);
    if (p_stMark) p_stMark->lEndedWord = 0;
  };
  for (int32_t i = 0; i < 4; ++i) {
    stWheel &w = m.ax_stWheel[i];
    if (fn_bRoadSurface(w)) {
      // A strip does not run across sectors: the old one is closed first, and a point added below
      // then starts a new one.
      if (w.p_stSector != w.p_stPrevSector) fn_vCloseTyreMark(i);
      // Drops from the stored contact point by one wheel radius along the ground normal to reach
      // the ground itself.
      const stVector g = fn_stSub(w.stContactPoint, fn_stScale(w.stGroundNormal, w.rRadius));
      if (w.ucFlags & 0x02) fn_vEmitSmoke(fn_p_stWheelSmoke(lCar, i), &g, &w.stContactSpeed, 0xffffff);
      if (g_bSkidMarksOn && (w.ucMarking || (w.ucFlags & 0x02))) {
        const bool bBackwards = w.rSpinSpeed < 0;
        // A point is added only when the wheel's spin sense agrees with its reverse flag;
        // otherwise the strip ends.
        if (bBackwards == (a_ucReverse[i] == 1)) {
          // 45875 is 0.7 in 16.16, so the fallback half width of 20000 gives a mark of 13999 to
          // either side.
          const int32_t lHalf = static_cast<int32_t>((int64_t{fn_lTyreMarkHalfWidth(p_stCar, i)} * 45875) >> 16);
          stVector stDir = m.stOrientation.a_stRow[1];
          if (bBackwards) stDir = {-stDir.x, -stDir.y, -stDir.z};
          fn_vAddSkidMarkPoint(fn_p_stSkidMark(lCar, i), &g, &stDir, &w.stGroundNormal, lHalf);
        } else {
          fn_vCloseTyreMark(i);
        }
      } else {
        fn_vCloseTyreMark(i);
      }
    } else {
      fn_vCloseTyreMark(i);
    }
    w.p_stPrevSector = w.p_stSector;
  }
}
