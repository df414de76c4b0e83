// What a computer driver sees of the other cars (the neighbour list), the steering
// intervals it chooses from, its watch over its own progress (a stuck car reverses out)
// and the operations that retire a car or hand a finished player's car over.
#include <algorithm>
#include <cstdlib>

#include "race/driver.h"
#include "core/shell_util.h"
#include "race/race_pending.h"
#include "render/backfire.h"
#include "render/smoke.h"
#include "render/tread.h"
#include "render/wheel_effects.h"
#include "sim/physics_race.h"
#include "sim/car.h"
#include "sim/physics_util.h"
#include "sim/damage.h"
#include "sim/damage_services.h"
#include "sim/physics.h"

// Keeps two shared tables for the car being decided: the cars near it and the steering ranges open
// to it. fn_vDetectNeighbourCars fills the first and ends it with a null competitor.
// fn_vResetSteerIntervals starts the second as one full-lock range, which is then split, weighed
// or cut before fn_rChooseSteer picks an interval. Both tables are rebuilt for the next car, so
// their contents must be used before its turn. The stuck watch reads the same list to move a
// halted car between driving, reversing and waiting, and the closing functions take a car out of
// the race or quieten it.
stNeighbour g_a_stNeighbours[C_lNbMaxCompetitors];
// Sorted by angle without overlap; a deletion leaves a gap between neighbouring entries.
stSteerInterval g_a_stSteerIntervals[C_lNbMaxSteerIntervals];
int32_t g_lNbSteerIntervals;
int32_t g_lStuckReversals;
int32_t g_lStuckRetirements;

namespace {

int32_t fn_lSign(tdrReal r) { return r > 0 ? 1 : (r < 0 ? -1 : 0); }

} // namespace

stTransform fn_stCarFrame(const stCar *p_stCar) {
  return {p_stCar->stMeca_.stPosition, p_stCar->stMeca_.stOrientation};
}

// Sideways over forward distance, negative to the left and clamped to rLimit: a target 20.0 ahead
// and 5.0 to the left gives -0.25, or -16384. A target not more than 1024 ahead gives full lock
// towards its side. With lReverse a target behind keeps the same sign, while one that is not
// behind gives the opposite lock.
tdrReal fn_lSteerRatioToPoint(const stVector *p_stPoint, const stTransform *p_stFrame, tdrReal rLimit,
                              int32_t lReverse) {
  const stVector d = fn_stSub(*p_stPoint, p_stFrame->stPosition);
  const tdrReal a = fn_rDotProduct(&d, &p_stFrame->stOrientation.a_stRow[0]);
  const tdrReal b = fn_rDotProduct(&d, &p_stFrame->stOrientation.a_stRow[1]);
  tdrReal r;
  if (!lReverse) {
    // Taken in 64 bits and saturated, since a forward distance just over 1024 can push the
    // quotient past 32 bits.
    if (a > 1024) r = fn_lSaturateTo32((-int64_t{b} * 65536) / a);
    else return -b < 0 ? -rLimit : rLimit;
  } else {
    if (a < -1024) r = fn_lSaturateTo32((int64_t{b} * 65536) / a);
    else return -b < 0 ? rLimit : -rLimit;
  }
  if (r < -rLimit) r = -rLimit;
  if (r > rLimit) r = rLimit;
  return r;
}

// Walks the bits of ulNeighbours and returns the union of the kept cars' flags. It also writes
// into other cars: one behind has its rGapAhead lowered to its distance from this car, so the
// nearest car ahead sets the value.
uint32_t fn_vDetectNeighbourCars(stCompetitor *p_stComp) {
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  const tdrReal A = fn_rBrakingDistance(p_stComp, m.ax_rFreeMotion[C_lFreeSpeed]) + 10 * C_rOne;
  const stVector &X = m.stOrientation.a_stRow[0], &Y = m.stOrientation.a_stRow[1];
  stNeighbour *e = g_a_stNeighbours;
  // The last slot is held back for the null entry that ends the list.
  const stNeighbour *p_stEnd = g_a_stNeighbours + C_lNbMaxCompetitors - 1;
  uint32_t ulResult = 0;
  const int32_t lSelf = fn_lCompetitorIndex(p_stComp);
  // The neighbours' bits, below the field's count and without the car's own, taken in
  // increasing order.
  static_assert(C_lNbMaxCompetitors <= 32, "a competitor's neighbours are the bits of a 32-bit mask");
  const int32_t lEnd = std::min(g_lNbCompetitors, C_lNbMaxCompetitors);
  // Shifting a 32-bit value by 32 is undefined, so a full field takes the mask of ones directly.
  uint32_t ulLeft = p_stComp->ulNeighbours & (lEnd <= 0 ? 0u : (lEnd >= 32 ? ~0u : (1u << lEnd) - 1));
  if (lSelf >= 0 && lSelf < 32) ulLeft &= ~(1u << lSelf);
  while (ulLeft != 0 && e < p_stEnd) {
    const int32_t j = __builtin_ctz(ulLeft);
    ulLeft &= ulLeft - 1;
    stCompetitor *p_stO = &g_a_stCompetitor[j];
    e->p_stCompetitor = p_stO;
    e->ulFlags = 0;
    e->rDistance = p_stComp->arNeighbourDistance[j];
    const stVector v = fn_stSub(p_stO->p_stCar->stMeca_.stPosition, m.stPosition);
    // A car more than 5.0 higher or lower is dropped. As e has not moved on, the next car
    // overwrites this slot.
    if (std::abs(v.z) > 5 * C_rOne) continue;
    uint32_t f = 0;
    // Under 1/64 the direction would mean little and a zero distance could not be divided by, so
    // the car is marked close without a side.
    if (e->rDistance < 1024) {
      f = C_ulNbClose;
      e->stDirection = {0, 0, 0};
      e->rLongitudinal = e->rLateral = 0;
    } else {
      e->stDirection = {fn_rDiv(v.x, e->rDistance), fn_rDiv(v.y, e->rDistance), fn_rDiv(v.z, e->rDistance)};
      const tdrReal cf = fn_rDotProduct(&e->stDirection, &X), cl = fn_rDotProduct(&e->stDirection, &Y);
      const tdrReal Lg = fn_rMul(cf, e->rDistance), Lt = fn_rMul(cl, e->rDistance);
      e->rLongitudinal = Lg;
      e->rLateral = Lt;
      if (Lg < 0 && std::abs(cl) <= C_rOne && p_stO->rGapAhead > -Lg) p_stO->rGapAhead = -Lg;
      // A cosine above 0.5 means within 60 degrees of the nose. With a braking distance of 30.0, A
      // is 40.0: nearly straight ahead, a car at 35.0 is close, one at 60.0 is far ahead and one
      // at 90.0 has C_ulNbAhead alone.
      if (cf > C_rOne / 2) {
        f |= C_ulNbAhead;
        if (std::abs(Lg) < A && std::abs(Lt) < 10 * C_rOne) f |= C_ulNbClose;
        else if (Lg < 2 * int64_t{A} && std::abs(Lt) < 7 * C_rOne && Lg > A) f |= C_ulNbFarAhead;
      } else if (std::abs(Lt) <= 17 * C_rOne) {
        // The sides are tested before the rear, so a car more than 30 degrees off the tail counts
        // as beside, not behind.
        if (cl > C_rOne / 2) f = C_ulNbLeft;
        else if (cl < -C_rOne / 2) f = C_ulNbRight;
        else if (cf < -3952) {
          f = C_ulNbBehind;
          if (e->rDistance <= 12 * C_rOne) f |= C_ulNbClose;
        }
      }
      if ((f & (C_ulNbLeft | C_ulNbRight)) && std::abs(Lg) < A && std::abs(Lt) < 6 * C_rOne) f |= C_ulNbClose;
    }
    e->ulFlags = f;
    // A car without flags gives up its slot to the next one.
    if (f) {
      ulResult |= f;
      ++e;
    }
  }
  e->p_stCompetitor = nullptr;
  e->ulFlags = 0;
  return ulResult;
}

// ---- steering intervals ----

void fn_vResetSteerIntervals(const stCar *p_stCar) {
  const tdrReal rLock = p_stCar->stMeca_.rSteerAngleMax;
  g_a_stSteerIntervals[0] = {-rLock, rLock, C_rOne, 0, nullptr};
  g_lNbSteerIntervals = 1;
}

int32_t fn_lCountSteerIntervals() { return g_lNbSteerIntervals; }

namespace {

// Splits interval i at r into [low, r] and [r, high]; false when the table is full.
bool fn_bSplitAt(int32_t i, tdrReal r) {
  // Mend: a split that does not fit the table is dropped.
  if (g_lNbSteerIntervals >= C_lNbMaxSteerIntervals) return false;
  // Entries move from the top down so that none is overwritten before it is copied. The upper part
  // then starts as a copy, so both parts keep the weight, pedal and action.
  for (int32_t k = g_lNbSteerIntervals; k > i + 1; --k) g_a_stSteerIntervals[k] = g_a_stSteerIntervals[k - 1];
  g_a_stSteerIntervals[i + 1] = g_a_stSteerIntervals[i];
  g_a_stSteerIntervals[i].rHigh = r;
  g_a_stSteerIntervals[i + 1].rLow = r;
  ++g_lNbSteerIntervals;
  return true;
}

// Returning true tells fn_vApplyToSteerRange that the next interval has slid into slot i, so it
// must not step past it.
bool fn_bDeleteInterval(int32_t i, const stSteerInterval *) {
  for (int32_t k = i; k < g_lNbSteerIntervals - 1; ++k) g_a_stSteerIntervals[k] = g_a_stSteerIntervals[k + 1];
  --g_lNbSteerIntervals;
  return true;
}

// Weights multiply, so weighing 1.0 twice by a half gives 0.25. A pedal of 0 counts as unset and
// takes the new value; otherwise the larger one wins. A later non-null action replaces an earlier
// one.
bool fn_bWeighInterval(int32_t i, const stSteerInterval *p_stSource) {
  stSteerInterval &I = g_a_stSteerIntervals[i];
  I.rWeight = fn_rMul(I.rWeight, p_stSource->rWeight);
  if (I.lPedal == 0 || I.lPedal < p_stSource->lPedal) I.lPedal = p_stSource->lPedal;
  if (p_stSource->pfn_vAction) I.pfn_vAction = p_stSource->pfn_vAction;
  return false;
}

} // namespace

void fn_vSplitSteerInterval(int32_t lIndex) {
  if (lIndex < 0 || lIndex >= g_lNbSteerIntervals) return;
  const stSteerInterval &I = g_a_stSteerIntervals[lIndex];
  fn_bSplitAt(lIndex, I.rLow + ((I.rHigh - I.rLow) >> 1));
}

// Expects rA no greater than rB and cuts at both ends so that pfn_bOp gets whole intervals. For an
// interval of -10 to 10 and a range of 2 to 5, the first cut leaves -10 to 2 and 2 to 10, the
// second splits off 2 to 5, and the operation gets that piece alone.
void fn_vApplyToSteerRange(tdrReal rA, tdrReal rB, tdpfnIntervalOp pfn_bOp, const stSteerInterval *p_stSource) {
  for (int32_t i = 0; i < g_lNbSteerIntervals;) {
    stSteerInterval &I = g_a_stSteerIntervals[i];
    if (rA > I.rLow) {
      if (rA < I.rHigh) fn_bSplitAt(i, rA);
      ++i;
      continue;
    }
    if (rB <= I.rLow) return;
    if (rB >= I.rHigh) {
      if (!pfn_bOp(i, p_stSource)) ++i;
      continue;
    }
    // With the table full the whole interval takes the operation rather than none of it.
    fn_bSplitAt(i, rB);
    pfn_bOp(i, p_stSource);
    return;
  }
}

void fn_vRemoveSteerRange(tdrReal rA, tdrReal rB) {
  // An empty range is ignored, and the bounds may come in either order.
  if (rA == rB) return;
  fn_vApplyToSteerRange(rA < rB ? rA : rB, rA < rB ? rB : rA, fn_bDeleteInterval, nullptr);
}

// lExponent is a power of two: -2 gives a weight of 0.25 and 3 gives 8.0. Below -16 the shifted
// 1.0 would reach 0, so the range is deleted; above 14 it would overflow, so the weight saturates.
void fn_vWeighSteerRange(tdrReal rA, tdrReal rB, int32_t lExponent, int32_t lPedal, tdpfnSteerAction pfn_vAction) {
  if (rA == rB) return;
  const tdrReal rLo = rA < rB ? rA : rB, rHi = rA < rB ? rB : rA;
  if (lExponent < -16) {
    fn_vApplyToSteerRange(rLo, rHi, fn_bDeleteInterval, nullptr);
    return;
  }
  const tdrReal rWeight = lExponent >= 0 ? (lExponent > 14 ? 0x7FFFFFFF : C_rOne << lExponent) : C_rOne >> -lExponent;
  const stSteerInterval stSource{0, 0, rWeight, lPedal, pfn_vAction};
  fn_vApplyToSteerRange(rLo, rHi, fn_bWeighInterval, &stSource);
}

// s is the wanted angle. With no interval left, a car above 10.0 gets the full pedal and the
// previous angle is held, except in the pit, reverse or against-line states, where s stands.
tdrReal fn_rChooseSteer(stCompetitor *p_stComp, int32_t *p_lPedal, tdrReal s, tdrReal rPrevious) {
  const uint32_t S = fn_ulDriverState(p_stComp);
  const bool bPit = (S & C_ulDrvPitBits) != 0;
  if (g_lNbSteerIntervals == 0) {
    if (p_stComp->p_stCar->stMeca_.ax_rFreeMotion[C_lFreeSpeed] > 10 * C_rOne) *p_lPedal = 0xFFFF;
    return (bPit || (S & (C_ulDrvReverse | C_ulDrvAgainstLine))) ? s : rPrevious;
  }
  const stSteerInterval *B = nullptr;
  if (bPit) {
    // In the pit states weights do not count: the interval holding s supplies the pedal and the
    // action, and s is not forced into another interval.
    for (int32_t i = 0; i < g_lNbSteerIntervals; ++i)
      if (g_a_stSteerIntervals[i].rLow <= s && s <= g_a_stSteerIntervals[i].rHigh) B = &g_a_stSteerIntervals[i];
  } else {
    for (int32_t i = 0; i < g_lNbSteerIntervals; ++i) {
      const stSteerInterval *I = &g_a_stSteerIntervals[i];
      // The highest weight wins. On a tie the scan, going from left to right, moves on while
      // intervals start below s and then compares the gaps: between -10 to -4 and 3 to 10 with s
      // at 0, the second wins by 3 against 4. With s on a shared border the smaller pedal decides.
      if (!B || I->rWeight > B->rWeight ||
          (I->rWeight == B->rWeight &&
           (s > I->rLow || std::abs(int64_t{s} - I->rLow) < std::abs(int64_t{B->rHigh} - s) ||
            (s == I->rLow && B->lPedal > I->lPedal))))
        B = I;
    }
  }
  if (!B) return s;
  // When the interval asks for more pedal than is already set, the wheel stays at the previous
  // angle instead of turning to s.
  if (B->lPedal > *p_lPedal) {
    *p_lPedal = B->lPedal;
    s = rPrevious;
  }
  if (B->pfn_vAction) B->pfn_vAction(p_stComp, *p_lPedal);
  if (bPit) return s;
  if (B->rLow <= s && s <= B->rHigh) {
    // A change of side is taken at once. On the same side the wheel goes half way, so 1000 towards
    // 3000 gives 2000, kept within the interval.
    if (fn_lSign(s) != fn_lSign(rPrevious)) return s;
    tdrReal rMid = rPrevious + ((s - rPrevious) >> 1);
    if (rMid < B->rLow) rMid = B->rLow;
    if (rMid > B->rHigh) rMid = B->rHigh;
    return rMid;
  }
  // A wanted angle outside the chosen interval becomes that interval's nearest end.
  return s < B->rLow ? B->rLow : B->rHigh;
}

// ---- ways ahead and behind ----

int32_t fn_bIsWayAheadClear(const stCompetitor *p_stComp, tdrReal rLimit) {
  for (const stNeighbour *e = g_a_stNeighbours; e->p_stCompetitor; ++e)
    if ((e->ulFlags & (C_ulNbFarAhead | C_ulNbClose)) && (e->ulFlags & C_ulNbAhead) && rLimit > e->rLongitudinal)
      return 0;
  const stArcPoint *P = p_stComp->stCursor.p_stPoint;
  if (!P) return 1;
  const stVector &Y = p_stComp->p_stCar->stMeca_.stOrientation.a_stRow[1];
  // c is positive when the line points to the car's left, so its nose is turned to the right. On
  // the half of the road it points towards, the car needs twice c as margin: with c at 0.5, that
  // is 1.0.
  const tdrReal c = fn_rMul(P->stDirection.x, Y.x) + fn_rMul(P->stDirection.y, Y.y);
  if (c >= 0 && p_stComp->rLateralOffset < 0 && 2 * int64_t{std::abs(c)} > p_stComp->rRightMargin) return 0;
  if (c < 0 && p_stComp->rLateralOffset >= 0 && 2 * int64_t{std::abs(c)} > p_stComp->rLeftMargin) return 0;
  return 1;
}

// Gives 0 for blocked, 2 for a car behind but off to the side, and 1 for clear. The shared
// neighbour list must still be the one built for this car.
uint8_t fn_ucCheckWayBehind(const stCompetitor *p_stComp) {
  if (p_stComp->ulNeighbourFlags == 0) return 1;
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  tdrReal D = fn_rBrakingDistance(p_stComp, std::abs(m.ax_rFreeMotion[C_lFreeSpeed]));
  if (D < 8 * C_rOne) D = 8 * C_rOne;
  const stVector &X = m.stOrientation.a_stRow[0], &Y = m.stOrientation.a_stRow[1];
  constexpr tdrReal C_rSide = 6 * C_rOne, C_rNarrow = 0x207D0;
  uint8_t r = 1;
  for (const stNeighbour *e = g_a_stNeighbours; e->p_stCompetitor && r != 0; ++e) {
    const tdrReal Lg = e->rLongitudinal, Lt = e->rLateral;
    // Within D behind, a car up to 0x207D0 (about 2.03) sideways blocks the way. From there to 6.0
    // it gives 2, which the prediction below can still turn into 0.
    if (std::abs(Lt) <= C_rSide && Lg < 0 && -D < Lg) r = std::abs(Lt) > C_rNarrow ? 2 : 0;
    if (r == 0) break;
    const stVector &w = e->p_stCompetitor->p_stCar->stMeca_.stVelocity;
    const tdrReal vf = fn_rDotProduct(&w, &X), vl = fn_rDotProduct(&w, &Y);
    // Where the other car will be 3.0 later, in this car's present axes. One 10.0 behind and
    // moving up at 2.0 reaches -4.0, inside the smallest D of 8.0.
    const int64_t pf = int64_t{Lg} + 3 * int64_t{vf}, pl = int64_t{Lt} + 3 * int64_t{vl};
    const bool bLong = (Lg >= 0 && pf < 0) || (Lg < 0 && (Lg > -D || pf > -D));
    const bool bLat = (Lt >= C_rSide && pl < C_rSide) || (Lt <= -C_rSide && pl > -C_rSide) ||
                      (Lt > -C_rSide && Lt < C_rSide && std::abs(pl) < C_rNarrow);
    if (bLong && bLat) r = 0;
  }
  return r;
}

// ---- stuck watch ----

namespace {

// The car's up axis must point above the horizontal, so a car on its roof or side is not sent
// driving or reversing.
bool fn_bUpright(const stCompetitor *p_stComp) { return p_stComp->p_stCar->stMeca_.stOrientation.a_stRow[2].z > 0; }

// The car is in a sector a human view can see: its own car's sector or one of its visible list.
bool fn_bSeenByHumanView(const stCompetitor *p_stComp) {
  const stSecteur *p_stSector = p_stComp->p_stCar->p_stCurrentSector;
  for (int32_t lView = 0; lView < 2; ++lView) {
    const int32_t lCar = fn_lViewFollowedCar(lView);
    // A player's view stays the player's while the computer drives the car it follows.
    if (lCar < 0 || lCar >= g_lNbCompetitors) continue;
    const stCompetitor &stFollowed = g_a_stCompetitor[lCar];
    if (!fn_bIsHumanCar(&stFollowed) && !stFollowed.lComputerDrivesPlayer) continue;
    if (&stFollowed == p_stComp) return true;
    const stSecteur *p_stView = stFollowed.p_stCar->p_stCurrentSector;
    // Without a sector for both cars this view cannot count as seeing the car.
    if (!p_stView || !p_stSector) continue;
    if (p_stView == p_stSector) return true;
    for (int32_t k = 0; k < p_stView->Nb_Visibles && p_stView->Visibles; ++k)
      if (p_stView->Visibles[k] == p_stSector) return true;
  }
  return false;
}

} // namespace

// rManoeuvreTimer counts time without progress, and what happens when it runs out depends on the
// driver state. p_stPrevious and p_stBody are the positions before and after the step.
void fn_vWatchStuckCar(stCompetitor *p_stComp, const stVector *p_stPrevious, const stVector *p_stBody) {
  tdrReal &t = p_stComp->rManoeuvreTimer;
  const int32_t dt = g_lDeltaTime;
  uint32_t S = fn_ulDriverState(p_stComp);
  stMeca &m = p_stComp->p_stCar->stMeca_;
  constexpr tdrReal C_rThree = 3 * C_rOne;
  if (S & C_ulDrvArrived) {
    t += dt;
    // Being seen restarts the count, so the car is retired after more than 3.0 unseen in a row.
    if (fn_bSeenByHumanView(p_stComp)) t = 0;
    else if (t > C_rThree) {
      ++g_lStuckRetirements;
      fn_vRetireCompetitor(p_stComp);
    }
    // S is not written back here, as that would replace the state set by fn_vRetireCompetitor. The
    // long wait below returns early for the same reason.
    return;
  }
  if (S & C_ulDrvPitBits) {
    t = 0;
    return;
  }
  const int64_t m1 =
      std::llabs(int64_t{p_stBody->x} - p_stPrevious->x) + std::llabs(int64_t{p_stBody->y} - p_stPrevious->y);
  const int64_t m2 = std::llabs(int64_t{p_stBody->x} - p_stComp->stStuckReference.x) +
                     std::llabs(int64_t{p_stBody->y} - p_stComp->stStuckReference.y);
  // The reference moves after 2.0 of travel (x plus y), so a car rocking to and fro close to it
  // makes no progress, however quick its steps.
  if (m2 >= 2 * C_rOne) p_stComp->stStuckReference = *p_stBody;
  // Mend: the step's movement is measured against a pace (2.0 m/s over the step) rather than
  // a fixed 0.1: at 60 steps a second 0.1 a step is 6 m/s, and a car turning back onto the
  // road from a verge at 4 m/s, 12 m in 3 s, was taken for stuck and sent backwards.
  constexpr tdrReal C_rProgressPace = 2 * C_rOne;
  // With dt at 1092, about 1/60, the pace asks for 2184 a step; 6554 caps the demand for long
  // steps.
  if (m1 >= std::min<int64_t>(6554, fn_rMul(C_rProgressPace, dt)) && m2 >= 2 * C_rOne) {
    t = 0;
    return;
  }
  t += dt;
  if (S & C_ulDrvDrive) {
    if (t > C_rThree && fn_bUpright(p_stComp)) {
      if (!(S & C_ulDrvParking)) {
        if (fn_ucCheckWayBehind(p_stComp) == 0) {
          // With the way behind blocked, the timer goes back to 2.0 so that the check is repeated
          // after about 1.0 more.
          t = 2 * C_rOne;
        } else {
          S &= ~(C_ulDrvDrive | C_ulDrvReverse | C_ulDrvAimOffset);
          S |= C_ulDrvReverse;
          // Records whether the reversal began with the car over a road edge.
          if (p_stComp->rLeftMargin < 0 || p_stComp->rRightMargin < 0) S |= C_ulDrvOffLineStart;
          else S &= ~C_ulDrvOffLineStart;
          t = 0;
          ++g_lStuckReversals;
        }
      } else if (std::abs(p_stComp->rLateralOffset) > (p_stComp->rCrossExtent >> 1) + 2 * C_rOne) {
        // A parking car too far from the line stops where it stands. The three guidance fields
        // take the stop direction, as in fn_p_stChooseParkingPoint.
        S |= C_ulDrvStopAtPoint;
        p_stComp->stGuidanceOffset = m.stPosition;
        if (p_stComp->stCursor.p_stPoint) {
          const stVector &d = p_stComp->stCursor.p_stPoint->stDirection;
          p_stComp->rGuidanceSteer = d.x, p_stComp->lGuidanceSign = d.y, p_stComp->lGuidanceWord2 = d.z;
        }
      }
    }
    fn_vSetDriverState(p_stComp, S);
    return;
  }
  if (S & C_ulDrvWait) {
    // Mend: a car blocked both ahead and behind (a wall in front, a stopped car behind) would
    // wait for ever and never be classified; after a long wait out of sight it is withdrawn.
    if (t > C_rStuckWaitLimit && !fn_bSeenByHumanView(p_stComp)) {
      ++g_lStuckRetirements;
      fn_vRetireCompetitor(p_stComp);
      return;
    }
    // Room behind is tried first and ends the wait. If the wait goes on, a clear way for 0x58000
    // (5.5) ahead puts the car in neutral with C_ulDrvStop set.
    if (t > C_rThree && fn_bUpright(p_stComp) && fn_ucCheckWayBehind(p_stComp) != 0) {
      t = 0;
      S &= ~C_ulDrvWait;
    }
    if ((S & C_ulDrvWait) && fn_bIsWayAheadClear(p_stComp, 0x58000)) {
      m.ucGear = C_ucGearNeutral;
      t = 0;
      S |= C_ulDrvStop;
    }
    fn_vSetDriverState(p_stComp, S);
    return;
  }
  // The timer is held at 0 so that the block below does not turn this manoeuvre back into driving.
  if (S & C_ulDrvAgainstLine) {
    t = 0;
    return;
  }
  // Reached by a car neither driving nor waiting, such as one reversing after being stuck: after
  // more than 3.0 without progress it drives forward again.
  if (t > C_rThree && fn_bUpright(p_stComp)) {
    S &= ~(C_ulDrvDrive | C_ulDrvReverse | C_ulDrvStop | C_ulDrvAimOffset | C_ulDrvOffLineStart);
    S |= C_ulDrvDrive;
    m.ucGear = 1;
    t = 0;
    fn_vSetDriverState(p_stComp, S);
  }
}

// ---- retiring and finished cars ----

void fn_vHandOverFinishedCar(stCompetitor *p_stComp) {
  // Read before fn_vSetComputerDriver and written back after it, so the race state survives the
  // change of driver.
  const uint32_t S = fn_ulDriverState(p_stComp);
  fn_vSetComputerDriver(p_stComp);
  fn_vSetDriverState(p_stComp, S);
  p_stComp->lProfile0 = 0;
  // A first skill of 6 gives the 40 unit view in fn_vLimitSteerToRoad.
  for (uint8_t &uc : p_stComp->aucSkill) uc = 6;
  p_stComp->lProfile1 = 256;
}

// Empty callbacks replace the car's physics and driver. The state passed is C_ulDrvRetired alone,
// so a caller must not write an older copy back afterwards.
void fn_vRetireCompetitor(stCompetitor *p_stComp) {
  fn_vRemoveAudibleCar(p_stComp);
  p_stComp->pfn_vPhysics = fn_vNoMechanics;
  p_stComp->pfn_vDriver = fn_vEmptyDriverCallback;
  fn_vSetDriverState(p_stComp, C_ulDrvRetired);
  fn_vStopCarEffects(p_stComp->p_stCar->lCarIndex);
}

void fn_vSilenceFinishedCar(stCompetitor *p_stComp) {
  fn_vRemoveAudibleCar(p_stComp);
  stCar *p_stCar = p_stComp->p_stCar;
  fn_vStopCarEffects(p_stCar->lCarIndex);
  stMeca &m = p_stCar->stMeca_;
  m.rFuelConsumption = 0;
  fn_vRepairCar(fn_lCompetitorIndex(p_stComp), 1, 5 * C_rOne);
  for (int32_t w = 0; w < 4; ++w) {
    stWheel &stW = m.ax_stWheel[w];
    // The compound value is copied before the pointer changes; the other order would read it from
    // the new table.
    if (stW.p_stTyreTable) stW.rTyreValue = stW.p_stTyreTable->rCompoundValue;
    stW.p_stTyreTable = &g_aa_stTyreCompounds[C_lTyreTableComputers][0];
  }
  g_bClassificationRefresh = 1;
}

void fn_vStopCarEffects(int32_t i) {
  // The index reaches into per-car arrays below, so one out of range is ignored.
  if (i < 0 || i >= C_lNbSmokeCars) return;
  fn_vStopDamageSmoke(i);
  fn_vStopBodyParticles(i);
  for (int32_t w = 0; w < 4; ++w) fn_vStopWheelParticles(i, w);
  fn_vResetCarTyreMarks(i);
  g_a_ucCarRearLamp[i] = 0;
  g_a_ucCarBackfireEnabled[i] = 0;
  g_a_ucRainSprayOn[i] = 0;
  const stMeca &m = g_ax_stCars[i].stMeca_;
  if (m.Bruit && g_p_stRaceCarSound)
    fn_bPlaySoundOnObject(&g_ax_stCars[i].stMeca_, fn_ulCarSoundHandle(&m), m.Bruit->a_p_vEvent[50],
                          g_lImpactSoundVolume, 0, 0);
}

stVector *fn_vTriangleCentroid(const stVector *p_stP0, const stVector *p_stP1, const stVector *p_stP2,
                               stVector *p_stOut) {
  // Summed in 64 bits because three coordinates can exceed 32 bits. The division truncates towards
  // zero, so a sum of -10 gives -3.
  p_stOut->x = static_cast<int32_t>((int64_t{p_stP0->x} + p_stP1->x + p_stP2->x) / 3);
  p_stOut->y = static_cast<int32_t>((int64_t{p_stP0->y} + p_stP1->y + p_stP2->y) / 3);
  p_stOut->z = static_cast<int32_t>((int64_t{p_stP0->z} + p_stP1->z + p_stP2->z) / 3);
  return p_stOut;
}
