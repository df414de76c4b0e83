// Flat box tests: two rectangles intersected in the horizontal plane of the first,
// and the part-by-part contacts of two level cars.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "sim/carbank.h"
#include "sim/collide.h"
#include "sim/damage.h"
#include "sim/prism.h"

uint8_t fn_bCornerInBox2D(tdrReal rX, tdrReal rY, tdrReal rRefX, tdrReal rRefY, tdrReal rHalfX, tdrReal rHalfY,
                          tdrReal *p_rDepthX, tdrReal *p_rDepthY, uint16_t *p_uwCode) {
  uint16_t uwCode = 0;
  if (rX > rHalfX) {
    uwCode |= 2;
    *p_rDepthX = 0;
  } else if (rX < -rHalfX) {
    uwCode |= 1;
    *p_rDepthX = 0;
  } else *p_rDepthX = rX < rRefX ? rX - rHalfX : rX + rHalfX;
  if (rY > rHalfY) {
    uwCode |= 4;
    *p_rDepthY = 0;
  } else if (rY < -rHalfY) {
    uwCode |= 8;
    *p_rDepthY = 0;
  } else *p_rDepthY = rY < rRefY ? rY - rHalfY : rY + rHalfY;
  *p_uwCode = uwCode;
  return *p_rDepthX != 0 && *p_rDepthY != 0;
}

void fn_vBoxOverlap2D(tdrReal rCX, tdrReal rCY, tdrReal rExtX, tdrReal rExtY, tdrReal rHalfX, tdrReal rHalfY,
                      tdrReal *p_rSepX, tdrReal *p_rSepY, tdrReal *p_rContX, tdrReal *p_rContY) {
  *p_rContX = rCX >> 1;
  *p_rContY = rCY >> 1;
  tdrReal rSX = rExtX + rHalfX - std::abs(rCX);
  tdrReal rSY = rExtY + rHalfY - std::abs(rCY);
  if (rSX < 0) rSX = 0;
  if (rSY < 0) rSY = 0;
  *p_rSepX = rCX > 0 ? -rSX : rSX;
  *p_rSepY = rCY > 0 ? -rSY : rSY;
}

namespace {

// 16.16 cross product of two plane vectors.
int64_t fn_llCross2D(tdrReal rAX, tdrReal rAY, tdrReal rBX, tdrReal rBY) {
  return static_cast<int64_t>(fn_rMul(rAX, rBY)) - fn_rMul(rAY, rBX);
}

int fn_iSign(int64_t ll) { return ll > 0 ? 1 : (ll < 0 ? -1 : 0); }

// Side of the diagonal through K0 with direction (dX, dY) on which a point lies.
int fn_iSideOf(tdrReal rDX, tdrReal rDY, tdrReal rK0X, tdrReal rK0Y, tdrReal rPX, tdrReal rPY) {
  return fn_iSign(fn_llCross2D(rDX, rDY, rPX - rK0X, rPY - rK0Y));
}

// Whether B's diagonal K0-K2 (no corner of either rectangle inside the other) crosses A.
bool fn_bDiagonalCrosses(uint16_t uwCode0, uint16_t uwCode2, tdrReal rK0X, tdrReal rK0Y, tdrReal rCX, tdrReal rCY,
                         tdrReal rHalfXA, tdrReal rHalfYA) {
  if (uwCode0 & uwCode2) return false;
  if (uwCode0 == 0 || uwCode2 == 0) return false;
  const bool bTwo0 = (uwCode0 & 3) && (uwCode0 & 12), bTwo2 = (uwCode2 & 3) && (uwCode2 & 12);
  const uint16_t uwBoth = uwCode0 | uwCode2;
  // Two one-sided codes on opposite sides: the diagonal spans A.
  if (!bTwo0 && !bTwo2 && ((uwBoth & 3) == 3 || (uwBoth & 12) == 12)) return true;
  const tdrReal rDX = rK0X - rCX, rDY = rK0Y - rCY;
  if (bTwo0 && bTwo2) {
    // Both two-sided: the diagonal crosses A when it splits the two corners between the codes.
    const int iFirst =
        fn_iSideOf(rDX, rDY, rK0X, rK0Y, uwCode0 & 1 ? -rHalfXA : rHalfXA, uwCode2 & 4 ? rHalfYA : -rHalfYA);
    const int iSecond =
        fn_iSideOf(rDX, rDY, rK0X, rK0Y, uwCode2 & 1 ? -rHalfXA : rHalfXA, uwCode0 & 4 ? rHalfYA : -rHalfYA);
    return iFirst != 0 && iSecond != 0 && iFirst != iSecond;
  }
  // One corner between the codes: the one-sided code's side on its axis, the other code's side on the other
  // axis. It must lie strictly on the far side of the diagonal from A's centre.
  const uint16_t uwOne = bTwo0 ? uwCode2 : uwCode0, uwOther = bTwo0 ? uwCode0 : uwCode2;
  const uint16_t uwX = uwOne & 3 ? uwOne & 3 : uwOther & 3, uwY = uwOne & 12 ? uwOne & 12 : uwOther & 12;
  const int iCorner = fn_iSideOf(rDX, rDY, rK0X, rK0Y, uwX & 1 ? -rHalfXA : rHalfXA, uwY & 4 ? rHalfYA : -rHalfYA);
  const int iCentre = fn_iSideOf(rDX, rDY, rK0X, rK0Y, 0, 0);
  return iCorner != 0 && iCentre != 0 && iCorner != iCentre;
}

// Box B turned by (c, s): its half axes and the half extents of its bounds, which depend
// only on B's size and the turn, so a caller testing B against several boxes works them
// out once.
struct stTurnedBox {
  tdrReal rUX, rUY, rVX, rVY, rExtX, rExtY;
};

stTurnedBox fn_stTurnBox(tdrReal rHalfXB, tdrReal rHalfYB, tdrReal rC, tdrReal rS) {
  stTurnedBox T;
  T.rUX = fn_rMul(rC, rHalfXB);
  T.rUY = fn_rMul(rS, rHalfXB);
  T.rVX = -fn_rMul(rS, rHalfYB);
  T.rVY = fn_rMul(rC, rHalfYB);
  T.rExtX = std::abs(T.rUX) + std::abs(fn_rMul(rS, rHalfYB));
  T.rExtY = std::abs(T.rUY) + std::abs(T.rVY);
  return T;
}

// Whether box A (half sizes rHalfXA, rHalfYA) lies apart from B at (rCX, rCY) by the bounds alone.
inline bool fn_bBoundsApart(const stTurnedBox &T, tdrReal rCX, tdrReal rCY, tdrReal rHalfXA, tdrReal rHalfYA) {
  return T.rExtX + rHalfXA < std::abs(rCX) || T.rExtY + rHalfYA < std::abs(rCY);
}

// The box test past the bounds check (the bounds overlap).
int32_t fn_lCollideTurnedBox(tdrReal rCX, tdrReal rCY, const stTurnedBox &T, tdrReal rHalfXB, tdrReal rHalfYB,
                             tdrReal rC, tdrReal rS, tdrReal rHalfXA, tdrReal rHalfYA, tdrReal *p_rSepX,
                             tdrReal *p_rSepY, tdrReal *p_rContX, tdrReal *p_rContY) {
  *p_rSepX = *p_rSepY = *p_rContX = *p_rContY = 0;
  const tdrReal rUX = T.rUX, rUY = T.rUY, rVX = T.rVX, rVY = T.rVY, rExtX = T.rExtX, rExtY = T.rExtY;

  tdrReal a_rX[8], a_rY[8], a_rDX[8], a_rDY[8];
  bool a_bIn[8];
  uint16_t a_uwCode[8];
  // B's corners in A.
  a_rX[0] = rCX + rUX + rVX;
  a_rY[0] = rCY + rUY + rVY;
  a_rX[1] = a_rX[0] - 2 * rUX;
  a_rY[1] = a_rY[0] - 2 * rUY;
  a_rX[2] = a_rX[1] - 2 * rVX;
  a_rY[2] = a_rY[1] - 2 * rVY;
  a_rX[3] = a_rX[2] + 2 * rUX;
  a_rY[3] = a_rY[2] + 2 * rUY;
  int32_t nA = 0, nB = 0;
  for (int i = 0; i < 4; ++i) {
    a_bIn[i] = fn_bCornerInBox2D(a_rX[i], a_rY[i], rCX, rCY, rHalfXA, rHalfYA, &a_rDX[i], &a_rDY[i], &a_uwCode[i]);
    nA += a_bIn[i];
  }
  // A's corners in B's frame.
  const tdrReal rMX = -(fn_rMul(rC, rCX) + fn_rMul(rS, rCY)), rMY = fn_rMul(rS, rCX) - fn_rMul(rC, rCY);
  const tdrReal rU2X = fn_rMul(rC, rHalfXA), rU2Y = -fn_rMul(rS, rHalfXA);
  const tdrReal rV2X = fn_rMul(rS, rHalfYA), rV2Y = fn_rMul(rC, rHalfYA);
  a_rX[4] = rMX + rU2X + rV2X;
  a_rY[4] = rMY + rU2Y + rV2Y;
  a_rX[5] = a_rX[4] - 2 * rU2X;
  a_rY[5] = a_rY[4] - 2 * rU2Y;
  a_rX[6] = a_rX[5] - 2 * rV2X;
  a_rY[6] = a_rY[5] - 2 * rV2Y;
  a_rX[7] = a_rX[6] + 2 * rU2X;
  a_rY[7] = a_rY[6] + 2 * rU2Y;
  for (int i = 4; i < 8; ++i) {
    a_bIn[i] = fn_bCornerInBox2D(a_rX[i], a_rY[i], rMX, rMY, rHalfXB, rHalfYB, &a_rDX[i], &a_rDY[i], &a_uwCode[i]);
    nB += a_bIn[i];
  }
  if (nA == 0 && nB == 0) {
    if (!fn_bDiagonalCrosses(a_uwCode[0], a_uwCode[2], a_rX[0], a_rY[0], rCX, rCY, rHalfXA, rHalfYA)) return 0;
    fn_vBoxOverlap2D(rCX, rCY, rExtX, rExtY, rHalfXA, rHalfYA, p_rSepX, p_rSepY, p_rContX, p_rContY);
    return 1;
  }
  // A's corners at their places in A's own frame.
  static constexpr int a_iSignX[4] = {1, -1, -1, 1}, a_iSignY[4] = {1, 1, -1, -1};
  int64_t llSumX = 0, llSumY = 0;
  tdrReal rBest = 0;
  for (int i = 0; i < 8; ++i) {
    if (!a_bIn[i]) continue;
    if (i < 4) {
      llSumX += a_rX[i];
      llSumY += a_rY[i];
    } else {
      llSumX += a_iSignX[i - 4] * rHalfXA;
      llSumY += a_iSignY[i - 4] * rHalfYA;
    }
    const bool bX = std::abs(a_rDX[i]) < std::abs(a_rDY[i]);
    const tdrReal d = bX ? a_rDX[i] : a_rDY[i];
    if (std::abs(d) <= rBest) continue;
    rBest = std::abs(d);
    if (i < 4) {
      *p_rSepX = bX ? d : 0;
      *p_rSepY = bX ? 0 : d;
    } else if (bX) {
      *p_rSepX = -fn_rMul(rC, d);
      *p_rSepY = -fn_rMul(rS, d);
    } else {
      *p_rSepX = fn_rMul(rS, d);
      *p_rSepY = -fn_rMul(rC, d);
    }
  }
  const int32_t n = nA + nB;
  *p_rContX = static_cast<tdrReal>(llSumX / n);
  *p_rContY = static_cast<tdrReal>(llSumY / n);
  return 1;
}

} // namespace

int32_t fn_lCollideBoxes2D(tdrReal rCX, tdrReal rCY, tdrReal rHalfXB, tdrReal rHalfYB, tdrReal rC, tdrReal rS,
                           tdrReal rHalfXA, tdrReal rHalfYA, tdrReal *p_rSepX, tdrReal *p_rSepY, tdrReal *p_rContX,
                           tdrReal *p_rContY) {
  const stTurnedBox T = fn_stTurnBox(rHalfXB, rHalfYB, rC, rS);
  if (fn_bBoundsApart(T, rCX, rCY, rHalfXA, rHalfYA)) {
    *p_rSepX = *p_rSepY = *p_rContX = *p_rContY = 0;
    return 0;
  }
  return fn_lCollideTurnedBox(rCX, rCY, T, rHalfXB, rHalfYB, rC, rS, rHalfXA, rHalfYA, p_rSepX, p_rSepY, p_rContX,
                              p_rContY);
}

uint8_t fn_bTouchBox2D(tdrReal rPX, tdrReal rPY, tdrReal rCX, tdrReal rCY, tdrReal rDX, tdrReal rDY,
                       tdrReal rHalfLength, tdrReal rHalfWidth, tdrReal *p_rOut) {
  const tdrReal rX = rPX - rCX, rY = rPY - rCY;
  const tdrReal rAlong = fn_rMul(rX, rDX) + fn_rMul(rY, rDY);
  const tdrReal rAcross = fn_rMul(rY, rDX) - fn_rMul(rX, rDY);
  if (std::abs(rAlong) >= rHalfLength || std::abs(rAcross) >= rHalfWidth) return 0;
  *p_rOut = rHalfLength + rAlong;
  return 1;
}

namespace {

struct stCarPart {
  int32_t lBit; // +y bit for a body part
  bool bBody;
  stVector stCentre; // in the car's frame
  tdrReal rHalfX, rHalfY;
};

// The parts of a car that can collide, in the order body 0, 1, 2, wheel 3, 1, 2, 0. A part
// needs its entry in the model's descriptor and its damage record (the damage records of
// the car of the same index, present when that car's model has the part).
int32_t fn_lCarParts(const stCar *p_stCar, stCarPart a_stOut[7]) {
  static constexpr int32_t a_lOrder[7] = {0, 1, 2, 3, 1, 2, 0};
  static constexpr int32_t a_lBit[7] = {C_lPartMainPlusY, C_lPartFrontPlusY, C_lPartRearPlusY, C_lPartWheel3,
                                        C_lPartWheel1,    C_lPartWheel2,     C_lPartWheel0Bit};
  // Looked up once for the seven parts.
  const stOODDesc *p_stDesc = fn_p_stFirstDesc(p_stCar);
  const int32_t lCar = p_stCar->lCarIndex;
  if (!p_stDesc || lCar < 0 || lCar >= C_lNbMaxCars) return 0;
  const stOODDesc *p_stDamageDesc = fn_p_stFirstDesc(&g_ax_stCars[lCar]);
  if (!p_stDamageDesc) return 0;
  const stCarDamage &stD = g_ax_stAllCarDamage[lCar];
  const st3DCar *p_stModel = p_stCar->p_st3DCar;
  const int32_t lNbStructures = p_stModel->lNbStructures;
  stObjet *const *pp_stStructure = p_stModel->pp_stStructure;
  int32_t n = 0;
  for (int32_t k = 0; k < 7; ++k) {
    const bool bBody = k < 3;
    const int32_t lIdx = a_lOrder[k];
    const stOODEntry *p_stEntry;
    const stPartDamage *p_stPart;
    if (bBody) {
      p_stEntry = lIdx < p_stDesc->wNbMainObj ? &p_stDesc->OODMainObj[lIdx] : nullptr;
      p_stPart = stD.p_stMainObjDom && lIdx < p_stDamageDesc->wNbMainObj ? &stD.p_stMainObjDom[lIdx] : nullptr;
    } else {
      p_stEntry = lIdx < p_stDesc->wNbWheel ? &p_stDesc->OODWheel[lIdx] : nullptr;
      p_stPart = stD.p_stWheelDom && lIdx < p_stDamageDesc->wNbWheel ? &stD.p_stWheelDom[lIdx] : nullptr;
    }
    if (!p_stEntry || !p_stPart) continue;
    if (bBody && lIdx == 0 ? p_stPart->lLevel > p_stEntry->lNbLevels : p_stPart->lLevel >= p_stEntry->lNbLevels)
      continue;
    const int32_t s = p_stPart->lSubObject;
    if (s < 0 || s >= lNbStructures || !pp_stStructure[s]->Englobant) continue;
    const stPrisme *p_stP = pp_stStructure[s]->Englobant;
    stCarPart &stOut = a_stOut[n++];
    stOut.lBit = a_lBit[k];
    stOut.bBody = bBody;
    stOut.stCentre = bBody ? p_stP->stCentre : p_stCar->ax_stWheelDisplay[lIdx].stOffset;
    stOut.rHalfX = p_stP->rHalfX;
    stOut.rHalfY = p_stP->rHalfY;
  }
  return n;
}

} // namespace

namespace {

// B's parts with their centres brought into A's car frame (R x centre + D).
int32_t fn_lPlacedParts(const stCar *p_stB, const stMatrix *p_stR, const stVector *p_stD, stCarPart a_stOut[7]) {
  const int32_t n = fn_lCarParts(p_stB, a_stOut);
  for (int32_t k = 0; k < n; ++k) {
    stVector stC;
    fn_vRotateVector(&stC, p_stR, &a_stOut[k].stCentre);
    a_stOut[k].stCentre = {stC.x + p_stD->x, stC.y + p_stD->y, stC.z + p_stD->z};
  }
  return n;
}

// B's parts turned by (c, s), one box each.
void fn_vTurnParts(const stCarPart *a_stB, int32_t nB, tdrReal rC, tdrReal rS, stTurnedBox a_stOut[7]) {
  for (int32_t k = 0; k < nB; ++k) a_stOut[k] = fn_stTurnBox(a_stB[k].rHalfX, a_stB[k].rHalfY, rC, rS);
}

int32_t fn_lCollidePartWithParts(const stCarPart *a_stB, const stTurnedBox *a_stTurned, int32_t nB, tdrReal rC,
                                 tdrReal rS, const stVector *p_stCentreA, tdrReal rHalfXA, tdrReal rHalfYA,
                                 int32_t lBitA, stPartContact2D *a_stOut, int32_t lCount) {
  const bool bBodyA = lBitA >= C_lPartFrontPlusY;
  for (int32_t k = 0; k < nB && lCount < C_lNbMaxPartContacts; ++k) {
    const stCarPart &stB = a_stB[k];
    const stVector stCentre = {stB.stCentre.x - p_stCentreA->x, stB.stCentre.y - p_stCentreA->y,
                               stB.stCentre.z - p_stCentreA->z};
    if (fn_bBoundsApart(a_stTurned[k], stCentre.x, stCentre.y, rHalfXA, rHalfYA)) continue;
    tdrReal rSX, rSY, rKX, rKY;
    if (!fn_lCollideTurnedBox(stCentre.x, stCentre.y, a_stTurned[k], stB.rHalfX, stB.rHalfY, rC, rS, rHalfXA, rHalfYA,
                              &rSX, &rSY, &rKX, &rKY))
      continue;
    stPartContact2D &stOut = a_stOut[lCount++];
    stOut.rX = rKX + p_stCentreA->x;
    stOut.rY = rKY + p_stCentreA->y;
    stOut.rSepX = rSX;
    stOut.rSepY = rSY;
    stOut.wBitA = static_cast<int16_t>(bBodyA && rKY < 0 ? lBitA << 1 : lBitA);
    if (!stB.bBody) {
      stOut.wBitB = static_cast<int16_t>(stB.lBit);
    } else {
      const int64_t llL = static_cast<int64_t>(fn_rMul(rKX - stCentre.x, rS));
      const int64_t llR = fn_rMul(rKY - stCentre.y, rC);
      stOut.wBitB = static_cast<int16_t>(llL < llR ? stB.lBit : stB.lBit << 1);
    }
  }
  return lCount;
}

// Whether every part of A lies apart from every part of B by the bounds alone: the box
// around all of A's parts and the box around all of B's turned parts are apart on an axis.
// Then no pair of parts passes fn_bBoundsApart.
bool fn_bAllPartsApart(const stCarPart *a_stA, int32_t nA, const stCarPart *a_stB, const stTurnedBox *a_stTurned,
                       int32_t nB) {
  if (nA == 0 || nB == 0) return true;
  int64_t llLowXA = INT64_MAX, llHighXA = INT64_MIN, llLowYA = INT64_MAX, llHighYA = INT64_MIN;
  for (int32_t k = 0; k < nA; ++k) {
    const stCarPart &a = a_stA[k];
    llLowXA = std::min(llLowXA, int64_t{a.stCentre.x} - a.rHalfX);
    llHighXA = std::max(llHighXA, int64_t{a.stCentre.x} + a.rHalfX);
    llLowYA = std::min(llLowYA, int64_t{a.stCentre.y} - a.rHalfY);
    llHighYA = std::max(llHighYA, int64_t{a.stCentre.y} + a.rHalfY);
  }
  int64_t llLowXB = INT64_MAX, llHighXB = INT64_MIN, llLowYB = INT64_MAX, llHighYB = INT64_MIN;
  for (int32_t k = 0; k < nB; ++k) {
    const stCarPart &b = a_stB[k];
    llLowXB = std::min(llLowXB, int64_t{b.stCentre.x} - a_stTurned[k].rExtX);
    llHighXB = std::max(llHighXB, int64_t{b.stCentre.x} + a_stTurned[k].rExtX);
    llLowYB = std::min(llLowYB, int64_t{b.stCentre.y} - a_stTurned[k].rExtY);
    llHighYB = std::max(llHighYB, int64_t{b.stCentre.y} + a_stTurned[k].rExtY);
  }
  return llHighXA < llLowXB || llHighXB < llLowXA || llHighYA < llLowYB || llHighYB < llLowYA;
}

} // namespace

int32_t fn_lCollidePartWithCar(const stCar *p_stB, const stMatrix *p_stR, const stVector *p_stD, tdrReal rC, tdrReal rS,
                               const stVector *p_stCentreA, tdrReal rHalfXA, tdrReal rHalfYA, int32_t lBitA,
                               stPartContact2D *a_stOut, int32_t lCount) {
  stCarPart a_stB[7];
  const int32_t nB = fn_lPlacedParts(p_stB, p_stR, p_stD, a_stB);
  stTurnedBox a_stTurned[7];
  fn_vTurnParts(a_stB, nB, rC, rS, a_stTurned);
  return fn_lCollidePartWithParts(a_stB, a_stTurned, nB, rC, rS, p_stCentreA, rHalfXA, rHalfYA, lBitA, a_stOut, lCount);
}

void fn_vPartContactsToWorld(const stCar *p_stA, const stPartContact2D *a_stIn, int32_t lCount,
                             stPartContact *a_stOut) {
  const stMatrix stM = fn_stDisplayMatrixOf(p_stA);
  for (int32_t i = 0; i < lCount; ++i) {
    const stVector stP = {a_stIn[i].rX, a_stIn[i].rY, 0}, stS = {a_stIn[i].rSepX, a_stIn[i].rSepY, 0};
    fn_vTransformPoint(&a_stOut[i].stPoint, &stM, &stP, &p_stA->stDisplayPosition);
    fn_vRotateVector(&a_stOut[i].stSeparation, &stM, &stS);
    a_stOut[i].wBitA = a_stIn[i].wBitA;
    a_stOut[i].wBitB = a_stIn[i].wBitB;
  }
}

int16_t fn_lCollideCarParts(const stCar *p_stA, const stCar *p_stB, stPartContact *a_stOut) {
  const stMatrix stMA = fn_stDisplayMatrixOf(p_stA), stMB = fn_stDisplayMatrixOf(p_stB);
  stMatrix stAT, R;
  fn_vTransposeMatrix(&stAT, &stMA);
  fn_vMatrixProduct(&R, &stAT, &stMB);
  const stVector stDiff = {p_stB->stDisplayPosition.x - p_stA->stDisplayPosition.x,
                           p_stB->stDisplayPosition.y - p_stA->stDisplayPosition.y,
                           p_stB->stDisplayPosition.z - p_stA->stDisplayPosition.z};
  stVector D;
  fn_vRotateVector(&D, &stAT, &stDiff);
  stVector stCS = {R.a_stRow[0].x, R.a_stRow[1].x, 0};
  if (stCS.x == 0 && stCS.y == 0) stCS.x = C_rOne;
  fn_rNormalizeVector(&stCS);
  stCarPart a_stA[7];
  const int32_t nA = fn_lCarParts(p_stA, a_stA);
  // B's parts are placed in A's frame once for all of A's parts.
  stCarPart a_stB[7];
  const int32_t nB = fn_lPlacedParts(p_stB, &R, &D, a_stB);
  stTurnedBox a_stTurned[7];
  fn_vTurnParts(a_stB, nB, stCS.x, stCS.y, a_stTurned);
  if (fn_bAllPartsApart(a_stA, nA, a_stB, a_stTurned, nB)) return 0;
  stPartContact2D a_st2D[C_lNbMaxPartContacts];
  int32_t lCount = 0;
  for (int32_t k = 0; k < nA && lCount < C_lNbMaxPartContacts; ++k)
    lCount = fn_lCollidePartWithParts(a_stB, a_stTurned, nB, stCS.x, stCS.y, &a_stA[k].stCentre, a_stA[k].rHalfX,
                                      a_stA[k].rHalfY, a_stA[k].lBit, a_st2D, lCount);
  fn_vPartContactsToWorld(p_stA, a_st2D, lCount, a_stOut);
  return static_cast<int16_t>(lCount);
}
