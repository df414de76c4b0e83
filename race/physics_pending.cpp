// Stand-ins for what the physics reads of the game flow until it is built: the
// competitor's callbacks, cursor and aid fields, the race switches, the least of the
// track cursor (nearest point, stepping, advancing and retreating), and the computer
// driver, which only steers towards the ideal line so that cars can be driven.
#include <cmath>
#include <cstdlib>

#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/control.h"
#include "sim/physics.h"
#include "sim/physics_race.h"
#include "sim/physics_util.h"

// Moves a track cursor, an arc plus one of its points, along the circuit's line and steers
// computer cars by it. The nearest-point search seats a cursor by scanning arcs; advance and
// retreat then walk it on a copy and write it back only if it moved. The tracker and the computer
// driver share the cursor in the competitor's record, found through fn_p_stRaceOf. Search,
// tracking and driving do nothing until g_bArcsLoaded is set, and a cursor must hold a point
// before it can be walked.
stCompetitorRace g_a_stCompetitorRace[C_lNbMaxCompetitors];
uint8_t g_bSpeedLimitOption;
uint8_t g_bSelfGuidingOption;
uint8_t g_ucDamageMode;
uint8_t g_ucReplayStepBack;
uint8_t g_bSkidMarksEnabled = 1;
stVector g_stPitExitPoint;
stVector g_stPitExitDirection = {C_rOne, 0, 0};
// The largest 32-bit signed value, so no ordinary section index lies beyond it.
int32_t g_lFirstPitSection = 0x7fffffff;

stCompetitorRace *fn_p_stRaceOf(const stCompetitor *p_stComp) {
  int32_t lIndex = fn_lCompetitorIndex(p_stComp);
  // An index outside the table falls back to slot 0, so the result is never null, but writes
  // through it then land in that slot.
  if (lIndex < 0 || lIndex >= C_lNbMaxCompetitors) lIndex = 0;
  return &g_a_stCompetitorRace[lIndex];
}

// Works on the whole point array, regardless of arcs; at either end of the array this and its
// counterpart return the point they were given.
const stArcPoint *fn_p_stPointBefore(const stArcPoint *p_stPoint) {
  return p_stPoint > p_stAllPoints ? p_stPoint - 1 : p_stPoint;
}
const stArcPoint *fn_p_stPointAfter(const stArcPoint *p_stPoint) {
  return p_stPoint < p_stAllPoints + g_lNbArcPoints - 1 ? p_stPoint + 1 : p_stPoint;
}

// Past an arc's last point the cursor enters the next arc at its first, so point and arc stay
// matched. With no next arc it stays put, so a loop that waits for movement needs its own bound.
stTrackCursor *fn_p_stCursorStepForward(stTrackCursor *p_stCursor) {
  if (p_stCursor->p_stPoint < p_stCursor->p_stArc->p_stLast) {
    ++p_stCursor->p_stPoint;
  } else if (p_stCursor->p_stArc->p_stNext) {
    p_stCursor->p_stArc = p_stCursor->p_stArc->p_stNext;
    p_stCursor->p_stPoint = p_stCursor->p_stArc->p_stFirst;
  }
  return p_stCursor;
}

stTrackCursor *fn_p_stCursorStepBack(stTrackCursor *p_stCursor) {
  if (p_stCursor->p_stPoint > p_stCursor->p_stArc->p_stFirst) {
    --p_stCursor->p_stPoint;
  } else if (p_stCursor->p_stArc->p_stPrev) {
    p_stCursor->p_stArc = p_stCursor->p_stArc->p_stPrev;
    p_stCursor->p_stPoint = p_stCursor->p_stArc->p_stLast;
  }
  return p_stCursor;
}

void fn_vFindNearestPathPoint(const stVector *p_stPosition, stTrackCursor *p_stCursor, int32_t lFirstArc, int32_t lCount) {
  if (!g_bArcsLoaded) return;
  // Also the search limit: with nothing nearer than this the cursor keeps its old value.
  uint32_t ulBest = 10000;
  for (int32_t a = lFirstArc; a < lFirstArc + lCount && a < g_lNbArcs; ++a) {
    stArc &stA = g_p_stArcs[a];
    for (stArcPoint *p = stA.p_stFirst; p && p <= stA.p_stLast; ++p) {
      const int64_t dx = std::llabs(int64_t{p->stPosition.x} - p_stPosition->x);
      const int64_t dy = std::llabs(int64_t{p->stPosition.y} - p_stPosition->y);
      // The larger axis difference in whole units, height ignored. Two 32-bit coordinates differ
      // by less than 2^32, so the shifted value fits 16 bits. Fractions are dropped: 3.9 and 3.1
      // both give 3, and the first point found wins.
      const uint32_t d = static_cast<uint16_t>((dx > dy ? dx : dy) >> 16);
      if (d < ulBest) {
        ulBest = d;
        *p_stCursor = {&stA, p};
      }
    }
  }
}

void fn_vFindNearestCursorPoint(const stVector *p_stPosition, stTrackCursor *p_stCursor) {
  if (!g_bArcsLoaded) return;
  // A cursor without an arc counts as on the main arcs. The search stays within the cursor's own
  // group, so a car in the pit lane does not jump to the track alongside.
  const int32_t lArc = p_stCursor->p_stArc ? static_cast<int32_t>(p_stCursor->p_stArc - g_p_stArcs) : 0;
  if (lArc < g_lNbMainArcs) fn_vFindNearestPathPoint(p_stPosition, p_stCursor, 0, g_lNbMainArcs);
  else fn_vFindNearestPathPoint(p_stPosition, p_stCursor, g_lNbMainArcs, g_lNbArcs - g_lNbMainArcs);
}

namespace {
// Widened to 64 bits before subtracting, so distant points cannot overflow. The sum exceeds the
// straight distance off-axis: offsets of 3 and 4 give 7, not 5.
int64_t fn_llManhattan(const stVector &a, const stVector &b) {
  return std::llabs(int64_t{a.x} - b.x) + std::llabs(int64_t{a.y} - b.y);
}
} // namespace

int32_t fn_bAdvanceTrackCursor(int32_t lComp, stTrackCursor *p_stCursor, const stVector *p_stPosition) {
  if (!g_bArcsLoaded || !p_stCursor->p_stPoint) return 0;
  stTrackCursor stCopy = *p_stCursor;
  int32_t lSteps = 0;
  if (lComp < g_lNbRaceHumans) {
    int64_t d = fn_llManhattan(*p_stPosition, stCopy.p_stPoint->stPosition);
    for (int32_t k = 0; k < g_lNbArcPoints; ++k) {
      const int64_t dn = fn_llManhattan(*p_stPosition, fn_p_stPointAfter(stCopy.p_stPoint)->stPosition);
      // A point within 3 units is accepted even if farther than the present one; beyond that each
      // step must bring the cursor nearer.
      if (!(dn < 3 * C_rOne || dn < d)) break;
      fn_p_stCursorStepForward(&stCopy);
      d = dn;
      ++lSteps;
    }
  } else {
    for (int32_t k = 0; k < g_lNbArcPoints; ++k) {
      fn_p_stCursorStepForward(&stCopy);
      ++lSteps;
      const stVector v = fn_stSub(stCopy.p_stPoint->stPosition, *p_stPosition);
      // A positive dot product with the point's direction means the point lies ahead of the car.
      if ((int64_t{v.x} * stCopy.p_stPoint->stDirection.x + int64_t{v.y} * stCopy.p_stPoint->stDirection.y) > 0) break;
    }
    // Steps back to the last point not ahead. With following points at -1.5, -0.5 and +0.5 along
    // the line, three steps and one back leave the cursor at -0.5. If the very first step is
    // already ahead, nothing moves.
    if (lSteps > 1) fn_p_stCursorStepBack(&stCopy);
    else lSteps = 0;
  }
  if (lSteps == 0) return 0;
  *p_stCursor = stCopy;
  return 1;
}

// Mirrors the distance walk of the advance, backwards and for every competitor; the index is not
// used.
int32_t fn_bRetreatTrackCursor(int32_t, stTrackCursor *p_stCursor, const stVector *p_stPosition) {
  if (!g_bArcsLoaded || !p_stCursor->p_stPoint) return 0;
  stTrackCursor stCopy = *p_stCursor;
  int64_t d = fn_llManhattan(*p_stPosition, stCopy.p_stPoint->stPosition);
  int32_t lSteps = 0;
  for (int32_t k = 0; k < g_lNbArcPoints; ++k) {
    const int64_t dp = fn_llManhattan(*p_stPosition, fn_p_stPointBefore(stCopy.p_stPoint)->stPosition);
    if (!(dp < 3 * C_rOne || dp < d)) break;
    fn_p_stCursorStepBack(&stCopy);
    d = dp;
    ++lSteps;
  }
  if (lSteps == 0) return 0;
  *p_stCursor = stCopy;
  return 1;
}

// The least of the car tracker: forward or back along the line, re-seated when lost.
void fn_vUpdateCarTracker(stCompetitor *p_stComp) {
  if (!g_bArcsLoaded) return;
  stCompetitorRace &r = *fn_p_stRaceOf(p_stComp);
  const stVector &p = p_stComp->p_stCar->stMeca_.stPosition;
  // Beyond 60 units, walking could stall on a local minimum, so the main arcs are searched afresh.
  if (!r.stCursor.p_stPoint || fn_llManhattan(p, r.stCursor.p_stPoint->stPosition) > 60 * int64_t{C_rOne}) {
    fn_vFindNearestPathPoint(&p, &r.stCursor, 0, g_lNbMainArcs);
    return;
  }
  // Retreat is tried only when the advance did not move the cursor.
  if (!fn_bAdvanceTrackCursor(fn_lCompetitorIndex(p_stComp), &r.stCursor, &p))
    fn_bRetreatTrackCursor(fn_lCompetitorIndex(p_stComp), &r.stCursor, &p);
}

// Steers towards a point of the ideal line about 12 m ahead; throttle and brake stay
// as the control word has them.
void fn_vComputerDriverCallback(stCompetitor *p_stComp) {
  stCompetitorRace &r = *fn_p_stRaceOf(p_stComp);
  stMeca &m = p_stComp->p_stCar->stMeca_;
  if (!g_bArcsLoaded) return;
  if (!r.stCursor.p_stPoint) fn_vFindNearestPathPoint(&m.stPosition, &r.stCursor, 0, g_lNbMainArcs);
  if (!r.stCursor.p_stPoint) return;
  // Passing g_lNbRaceHumans as the index fails the human test and so selects the walk by
  // direction.
  fn_bAdvanceTrackCursor(g_lNbRaceHumans, &r.stCursor, &m.stPosition);
  stTrackCursor stAim = r.stCursor;
  // Looks ahead on a copy, leaving the car's own cursor in place. The cap of 64 steps ends the
  // loop where the line has no next arc.
  for (int32_t k = 0; k < 64 && fn_llManhattan(stAim.p_stPoint->stPosition, m.stPosition) < 12 * int64_t{C_rOne}; ++k)
    fn_p_stCursorStepForward(&stAim);
  const stVector d = fn_stSub(stAim.p_stPoint->stPosition, m.stPosition);
  const stVector &f = m.stOrientation.a_stRow[0], &l = m.stOrientation.a_stRow[1];
  // Only the ratio of the two products matters, so their fixed-point scale cancels. A target 10
  // ahead and 1 to the left gives about 0.1 rad, negated below to steer left.
  const double dAngle = std::atan2(static_cast<double>(fn_rDot(d, l)), static_cast<double>(fn_rDot(d, f)));
  // Positive angles steer right, towards -lateral.
  tdrReal rAngle = fn_rFromFloat(-dAngle);
  const tdrReal rLock = m.rSteerAngleMax;
  if (rAngle > rLock) rAngle = rLock;
  if (rAngle < -rLock) rAngle = -rLock;
  r.rSteerDemand = rAngle;
  fn_vStoreSteerAngle(&m, rAngle);
}

void fn_vDetectNeighbourCars(stCompetitor *) {}
void fn_vEmptyDriverCallback(stCompetitor *) {}

void fn_vSetComputerDriver(stCompetitor *p_stComp) {
  stCompetitorRace &r = *fn_p_stRaceOf(p_stComp);
  r.pfn_vDriver = fn_vComputerDriverCallback;
  // A physics callback already installed is kept here, whereas the human setter replaces it.
  if (!r.pfn_vPhysics) r.pfn_vPhysics = fn_vStepCarMechanics;
  // Both low bits are cleared first, so no earlier driver kind remains beside the new one.
  p_stComp->ulFlags = (p_stComp->ulFlags & ~3u) | C_ulCompComputer;
}

void fn_vSetHumanDriver(stCompetitor *p_stComp) {
  stCompetitorRace &r = *fn_p_stRaceOf(p_stComp);
  r.pfn_vDriver = fn_vHumanDriverCallback;
  r.pfn_vPhysics = fn_vStepCarMechanics;
  p_stComp->ulFlags = (p_stComp->ulFlags & ~3u) | C_ulCompHuman;
}

void fn_vReinitCamerasOfCar(const stCar *) {}
