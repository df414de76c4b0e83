// Track cursor and car tracker.
#include "race/trackcursor.h"

#include <cstdlib>

#include "core/shell.h"
#include "race/classification.h"
#include "race/events.h"
#include "race/race_pending.h"
#include "race/roster.h"
#include "race/timing.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/damage_services.h"

// Keeps a competitor's cursor, an arc and one of its points, beside the car as it drives, and
// updates the track order as cars pass one another. fn_vUpdateCarTracker weighs the car's motion
// against the directions of the points around the cursor, then advances the cursor, retreats it or
// seats it afresh by a nearest-point search. Advancing leads to the move-up routine and retreating
// to the move-down one; both read the cursors of the two cars, so a cursor is written before the
// order is touched. Point stamps fall along the racing direction, so the lower stamp is further
// on.
stCarTracker g_a_stCarTrackers[C_lNbCarTrackers];

namespace {

constexpr tdrReal C_rNear = 3 * C_rOne;   // a point this close is passed
constexpr tdrReal C_rLost = 60 * C_rOne;  // the car has left its cursor behind
constexpr tdrReal C_rAhead = 30 * C_rOne; // ... and is this far ahead of its point
constexpr tdrReal C_rSearchReach = 100 * C_rOne;
// In whole units, not 16.16: a point this far away or further is not taken, and the cursor then
// stays as it was.
constexpr int32_t C_lNoPoint = 10000;     // nearest-point searches start here
constexpr uint32_t C_ulStartStamps = 500; // the grid lies on points with stamps up to this
constexpr int32_t C_lStampSteps = 10;
constexpr int32_t C_lBendStampGap = 30;

stTrackCursor *fn_p_stCursorOf(int32_t lComp) { return &g_a_stCompetitor[lComp].stCursor; }

bool fn_bValid(const stTrackCursor *p_stCursor) { return p_stCursor && p_stCursor->p_stArc && p_stCursor->p_stPoint; }

// Walks are bounded by one lap of points.
int32_t fn_lWalkBound() { return g_lNbArcPoints > 0 ? g_lNbArcPoints : 0; }

// Ground distance as the sum of both axes, without height. The sum can exceed 32 bits, so callers
// keep it in 64.
int64_t fn_llManhattan(const stVector &a, const stVector &b) {
  return std::llabs(int64_t{a.x} - b.x) + std::llabs(int64_t{a.y} - b.y);
}

// Ground-plane dot product, 16.16 products shifted right by 16.
int64_t fn_llDot2D(const stVector &a, const stVector &b) { return (int64_t{a.x} * b.x + int64_t{a.y} * b.y) >> 16; }

// Differences clamp at the 32-bit limits, since a wrapped one would change sign and turn a dot
// product round.
stVector fn_stDiff(const stVector &a, const stVector &b) {
  return {fn_lSaturateTo32(int64_t{a.x} - b.x), fn_lSaturateTo32(int64_t{a.y} - b.y),
          fn_lSaturateTo32(int64_t{a.z} - b.z)};
}

// Squared 3D length of a - b against a squared limit, exact in 128 bits.
bool fn_bCloserThan(const stVector &a, const stVector &b, tdrReal rLimit) {
  // A difference can need 33 bits and its square 66, which is why 64 bits would not do. A distance
  // equal to the limit is not closer.
  const __int128 dx = int64_t{a.x} - b.x, dy = int64_t{a.y} - b.y, dz = int64_t{a.z} - b.z;
  return dx * dx + dy * dy + dz * dz < static_cast<__int128>(rLimit) * rLimit;
}

// Bits 5 and 6 of the flags, giving 0 to 3: flags 0x20 give 1, flags 0x60 give 3.
int32_t fn_lArcKind(const stArc *p_stArc) { return (p_stArc->ucFlags >> 5) & 3; }

bool fn_bFollowedByView(int32_t lComp) {
  return fn_lViewFollowedCar(0) == lComp || (g_bSplitScreen && fn_lViewFollowedCar(1) == lComp);
}

const stVector *fn_p_stCarPosition(int32_t lComp) {
  const stCar *p_stCar = g_a_stCompetitor[lComp].p_stCar;
  return p_stCar ? &p_stCar->stMeca_.stPosition : nullptr;
}

bool fn_bIsCompetitor(int32_t lComp) { return lComp >= 0 && lComp < C_lNbMaxCompetitors; }

// Gives -1 when the context, its car or a valid index is lacking, so the actions need only test
// for a result of 0 or more.
int32_t fn_lContextCompetitor(void *p_vContext) {
  const stTriggerContext *p_stContext = static_cast<const stTriggerContext *>(p_vContext);
  if (!p_stContext || !p_stContext->p_stCar) return -1;
  const int32_t lComp = p_stContext->p_stCar->lCarIndex;
  return fn_bIsCompetitor(lComp) ? lComp : -1;
}

// The arc whose slice of the points array holds the point, or null.
stArc *fn_p_stArcOfPoint(const stArcPoint *p_stPoint) {
  // A cursor needs both arc and point, and this linear scan finds the arc for a bare point. The
  // pointer comparison relies on an arc's points lying in one run from first to last, both
  // included.
  for (int32_t a = 0; a < g_lNbArcs; ++a) {
    stArc &stA = g_p_stArcs[a];
    if (stA.p_stFirst && stA.p_stLast && p_stPoint >= stA.p_stFirst && p_stPoint <= stA.p_stLast) return &stA;
  }
  return nullptr;
}

// Progress of an entry: laps, then the last timing point; -1, 0 or 1.
int32_t fn_lCompareProgress(const stClassificationEntry &a, const stClassificationEntry &b) {
  if (a.lLaps != b.lLaps) return a.lLaps < b.lLaps ? -1 : 1;
  if (a.lLastPoint != b.lLastPoint) return a.lLastPoint < b.lLastPoint ? -1 : 1;
  return 0;
}

// The ahead test of E against O (lSense 1), or the behind test (lSense -1).
bool fn_bPlaceTest(int32_t lE, int32_t lO, int32_t lSense) {
  const stTrackCursor *p_stE = fn_p_stCursorOf(lE), *p_stO = fn_p_stCursorOf(lO);
  if (!fn_bValid(p_stE) || !fn_bValid(p_stO)) return false;
  const int32_t mE = p_stE->p_stPoint->uwStamp, mO = p_stO->p_stPoint->uwStamp;
  const int32_t L = g_uwLapStamp;
  const stVector *p_stPosE = fn_p_stCarPosition(lE), *p_stPosO = fn_p_stCarPosition(lO);
  const stArc *p_stArcE = p_stE->p_stArc;
  const bool bNeighbourArcs =
      p_stO->p_stArc == p_stArcE || p_stO->p_stArc == p_stArcE->p_stPrev || p_stO->p_stArc == p_stArcE->p_stNext;
  // With a followed car involved, two close cars are compared by their real positions, because
  // stamps change only from point to point. The stamp gap and the neighbouring arcs keep out cars
  // that are near across the ground but elsewhere on the lap.
  if ((fn_bFollowedByView(lE) || fn_bFollowedByView(lO)) && std::abs(mE - mO) <= 200 && bNeighbourArcs && p_stPosE &&
      p_stPosO && fn_bCloserThan(*p_stPosE, *p_stPosO, C_rLost)) {
    const stVector &dE = p_stE->p_stPoint->stDirection, &dO = p_stO->p_stPoint->stDirection;
    const stVector stDiff = fn_stDiff(*p_stPosE, *p_stPosO);
    const stVector stTwice = {fn_lSaturateTo32(2 * int64_t{dE.x}), fn_lSaturateTo32(2 * int64_t{dE.y}), 0};
    const int64_t llAlong = fn_llDot2D(stDiff, stTwice);
    // Opposed directions, as on two sides of a hairpin, decide nothing. Otherwise the offset from
    // O to E along E's direction must be positive for ahead and negative for behind.
    return fn_llDot2D(dE, dO) > 0 && (lSense > 0 ? llAlong > 0 : llAlong < 0);
  }
  if (g_ucRaceMode.load() & 4) {
    // In this mode a lead must exceed 100 stamps, and both cars must be at least 100 stamps from
    // either end of the lap, where stamps wrap. With L = 5000, mE = 900 and mO = 1050, E is ahead
    // by 150; with mO = 980 nothing changes.
    const bool bInside = mE >= 100 && mE <= L - 100 && mO >= 100 && mO <= L - 100;
    return bInside && (lSense > 0 ? mO - mE > 100 : mE - mO > 100);
  }
  // Equal stamps give false for both senses, so cars on level points keep their order.
  return lSense > 0 ? mO > mE : mE > mO;
}

// Swaps E into track-order position i and O into position p.
void fn_vSwapOrder(stClassificationEntry *p_stE, int32_t i, stClassificationEntry *p_stO, int32_t p) {
  fn_vSetTrackOrderEntry(p, p_stO);
  fn_vSetTrackOrderEntry(i, p_stE);
}

// The braking-zone speed memory of the computer drivers forgets an arc's speed.
void fn_vForgetArcSpeed(int32_t lComp, const stArc *p_stOld, const stArc *p_stNew) {
  // Leaving an arc of kind 0 clears the speed whatever comes next. From another kind it is cleared
  // only on entering an arc of non-zero kind whose group differs from that of its linked arc.
  const bool bGroupsDiffer = p_stNew->p_stLinked && p_stNew->lGroup != p_stNew->p_stLinked->lGroup;
  if (fn_lArcKind(p_stOld) == 0 || (fn_lArcKind(p_stNew) != 0 && bGroupsDiffer)) g_a_stCompetitor[lComp].lArcSpeed = 0;
}

// A negative count means counting is switched off by fn_p_stActionWrongWayOff, and it must survive
// this reset.
void fn_vResetWrongWay(stTimingRecord &r) {
  if (r.lWrongWayCount >= 0) r.lWrongWayCount = 0;
}

} // namespace

// ---- stepping ----

stTrackCursor *fn_p_stCursorStepBack(stTrackCursor *p_stCursor) {
  // An invalid cursor comes back unchanged. So does one on the first point of an arc with no
  // usable previous arc, and walkers recognise that end by the point not having moved.
  if (!fn_bValid(p_stCursor)) return p_stCursor;
  if (p_stCursor->p_stPoint > p_stCursor->p_stArc->p_stFirst) {
    --p_stCursor->p_stPoint;
  } else if (stArc *p_stPrev = p_stCursor->p_stArc->p_stPrev; p_stPrev && p_stPrev->p_stLast) {
    p_stCursor->p_stArc = p_stPrev;
    p_stCursor->p_stPoint = p_stPrev->p_stLast;
  }
  return p_stCursor;
}

stTrackCursor *fn_p_stCursorStep(stTrackCursor *p_stCursor, int32_t lForward) {
  return lForward ? fn_p_stCursorStepForward(p_stCursor) : fn_p_stCursorStepBack(p_stCursor);
}

// The flag has the opposite sense to the one in fn_p_stCursorStep: non-zero goes back here.
stTrackCursor *fn_p_stCursorStepInverse(stTrackCursor *p_stCursor, int32_t lBack) {
  return lBack ? fn_p_stCursorStepBack(p_stCursor) : fn_p_stCursorStepForward(p_stCursor);
}

// Builds a temporary cursor round the point so that the step can cross into the previous arc. A
// null point, or one in no arc, is returned as it is. The const_cast only fits the cursor's type;
// the point is not written.
const stArcPoint *fn_p_stPointBefore(const stArcPoint *p_stPoint) {
  stArc *p_stArc = p_stPoint ? fn_p_stArcOfPoint(p_stPoint) : nullptr;
  if (!p_stArc) return p_stPoint;
  stTrackCursor c = {p_stArc, const_cast<stArcPoint *>(p_stPoint)};
  return fn_p_stCursorStepBack(&c)->p_stPoint;
}

const stArcPoint *fn_p_stPointAfter(const stArcPoint *p_stPoint) {
  stArc *p_stArc = p_stPoint ? fn_p_stArcOfPoint(p_stPoint) : nullptr;
  if (!p_stArc) return p_stPoint;
  stTrackCursor c = {p_stArc, const_cast<stArcPoint *>(p_stPoint)};
  return fn_p_stCursorStepForward(&c)->p_stPoint;
}

// ---- seating ----

namespace {
void fn_vFindNearest(const stVector *p_stPosition, stTrackCursor *p_stCursor, int32_t lFirstArc, int32_t lCount,
                     bool bStartOnly) {
  if (!g_bArcsLoaded || !g_p_stArcs) return;
  const int32_t lFrom = lFirstArc < 0 ? 0 : lFirstArc;
  const int64_t llTo = int64_t{lFirstArc} + lCount;
  // Summed in 64 bits and cut to the arc count, so a large count cannot overflow or run past the
  // array.
  const int32_t lEnd = llTo < g_lNbArcs ? static_cast<int32_t>(llTo) : g_lNbArcs;
  uint32_t ulBest = C_lNoPoint;
  for (int32_t a = lFrom; a < lEnd; ++a) {
    stArc &stA = g_p_stArcs[a];
    if (!stA.p_stFirst || !stA.p_stLast) continue;
    for (stArcPoint *p = stA.p_stFirst; p <= stA.p_stLast; ++p) {
      if (bStartOnly && p->uwStamp > C_ulStartStamps) continue;
      const int64_t dx = std::llabs(int64_t{p->stPosition.x} - p_stPosition->x);
      const int64_t dy = std::llabs(int64_t{p->stPosition.y} - p_stPosition->y);
      // The larger axis difference in whole units. A 32-bit difference shifted by 16 is at most
      // 65535, so the cast loses nothing. Points 3.2 and 3.9 units away both give 3, and the
      // strict comparison below keeps the first one found.
      const uint32_t d = static_cast<uint16_t>((dx > dy ? dx : dy) >> 16);
      if (d < ulBest) {
        ulBest = d;
        *p_stCursor = {&stA, p};
      }
    }
  }
}
} // namespace

void fn_vFindNearestPathPoint(const stVector *p_stPosition, stTrackCursor *p_stCursor, int32_t lFirstArc,
                              int32_t lCount) {
  fn_vFindNearest(p_stPosition, p_stCursor, lFirstArc, lCount, false);
}

void fn_vFindNearestStartPoint(const stVector *p_stPosition, stTrackCursor *p_stCursor) {
  fn_vFindNearest(p_stPosition, p_stCursor, 0, g_lNbMainArcs, true);
}

void fn_vFindNearestCursorPoint(const stVector *p_stPosition, stTrackCursor *p_stCursor) {
  if (!g_bArcsLoaded || !g_p_stArcs) return;
  // Arcs below g_lNbMainArcs form one group and the rest another, and the search stays in the
  // group the cursor is in. A nearby arc of the other group therefore cannot capture it. A cursor
  // without an arc searches the main ones.
  const int64_t llArc = p_stCursor->p_stArc ? p_stCursor->p_stArc - g_p_stArcs : 0;
  if (llArc < g_lNbMainArcs) fn_vFindNearestPathPoint(p_stPosition, p_stCursor, 0, g_lNbMainArcs);
  else fn_vFindNearestPathPoint(p_stPosition, p_stCursor, g_lNbMainArcs, g_lNbArcs - g_lNbMainArcs);
}

// Does nothing while the countdown is above zero, which spaces out the full searches. Otherwise
// the wait restarts even if the search finds the same point, and the result is 1 only when the arc
// or the point changed.
int32_t fn_bReseatTrackCursor(const stVector *p_stPosition, stTrackCursor *p_stCursor, int16_t *p_wCountdown) {
  if (*p_wCountdown > 0) return 0;
  const stTrackCursor stBefore = *p_stCursor;
  fn_vFindNearestCursorPoint(p_stPosition, p_stCursor);
  *p_wCountdown = C_wReseatDelay;
  return stBefore.p_stArc != p_stCursor->p_stArc || stBefore.p_stPoint != p_stCursor->p_stPoint;
}

void fn_vSeatTrackCursor(stCar *p_stCar, const stStartPosition *p_stStart, int32_t lStartForm) {
  if (!p_stCar || !fn_bIsCompetitor(p_stCar->lCarIndex) || !g_bArcsLoaded) return;
  stTrackCursor *p_stCursor = fn_p_stCursorOf(p_stCar->lCarIndex);
  // The start position, when given, takes precedence over where the car stands.
  const stVector &stAt = p_stStart ? p_stStart->stPosition : p_stCar->stMeca_.stPosition;
  if (lStartForm) fn_vFindNearestStartPoint(&stAt, p_stCursor);
  else fn_vFindNearestCursorPoint(&stAt, p_stCursor);
}

// ---- race order ----

int32_t fn_lMoveUpRaceOrder(int32_t lComp) {
  // Walks from the car's slot towards slot 0 and returns the slot reached, or -1 without an entry.
  // A rival with equal progress that fails the place test does not end the walk; one with more
  // progress does.
  stClassificationEntry *p_stE = fn_p_stEntryOf(lComp);
  if (!p_stE) return -1;
  int32_t p = p_stE->lTrackOrder;
  if (p <= 0) return p;
  for (int32_t i = p - 1; i >= 0; --i) {
    stClassificationEntry *p_stO = fn_p_stTrackOrderEntry(i);
    if (!p_stO) continue;
    // Mend: progress compares laps first, then the timing point, so a car a lap ahead passes.
    const int32_t lProgress = fn_lCompareProgress(*p_stE, *p_stO);
    if (lProgress < 0) break;
    if (lProgress > 0 || fn_bPlaceTest(lComp, p_stO->lCompetitor, 1)) {
      fn_vSwapOrder(p_stE, i, p_stO, p);
      // The slot must follow the car, or the next swap would start from the place it has just
      // left.
      p = i;
    }
  }
  return p;
}

// The mirror of fn_lMoveUpRaceOrder: walks towards the last entry, and stops at the first one with
// less progress. With equal laps and timing points the behind test decides.
int32_t fn_lMoveDownRaceOrder(int32_t lComp) {
  stClassificationEntry *p_stE = fn_p_stEntryOf(lComp);
  if (!p_stE) return -1;
  int32_t p = p_stE->lTrackOrder;
  if (p < 0) return p;
  for (int32_t i = p + 1; i < g_stClassification.lNbEntries; ++i) {
    stClassificationEntry *p_stO = fn_p_stTrackOrderEntry(i);
    if (!p_stO) continue;
    const int32_t lProgress = fn_lCompareProgress(*p_stE, *p_stO);
    if (lProgress > 0) break;
    if (lProgress < 0 || fn_bPlaceTest(lComp, p_stO->lCompetitor, -1)) {
      fn_vSwapOrder(p_stE, i, p_stO, p);
      p = i;
    }
  }
  return p;
}

// ---- moving a competitor's cursor ----

int32_t fn_bAdvanceTrackCursor(int32_t lComp, stTrackCursor *p_stCursor, const stVector *p_stPosition) {
  if (!g_bArcsLoaded || !fn_bValid(p_stCursor) || !fn_bIsCompetitor(lComp)) return 0;
  // The walk runs on a copy, so the old arc is still there to compare when the result is written
  // back.
  stTrackCursor stCopy = *p_stCursor;
  bool bMoved = false;
  const int32_t lBound = fn_lWalkBound();
  if (lComp < g_lNbRaceHumans) {
    int64_t d = fn_llManhattan(*p_stPosition, stCopy.p_stPoint->stPosition);
    for (int32_t k = 0; k < lBound; ++k) {
      // Mend: the next point is the one along the arc links, not the next one in the array.
      stTrackCursor stNext = stCopy;
      fn_p_stCursorStepForward(&stNext);
      if (stNext.p_stPoint == stCopy.p_stPoint) break;
      const int64_t dn = fn_llManhattan(*p_stPosition, stNext.p_stPoint->stPosition);
      // Goes on while the next point is within 3 units or nearer than the present one. The first
      // condition carries the cursor over closely spaced points even where the distance grows
      // slightly.
      if (!(dn < C_rNear || dn < d)) break;
      stCopy = stNext;
      d = dn;
      bMoved = true;
    }
  } else {
    int32_t lSteps = 0;
    bool bAhead = false;
    for (int32_t k = 0; k < lBound && !bAhead; ++k) {
      fn_p_stCursorStepForward(&stCopy);
      ++lSteps;
      const stVector v = fn_stDiff(stCopy.p_stPoint->stPosition, *p_stPosition);
      // Positive when the point lies in front of the car, seen along the point's own direction.
      bAhead = fn_llDot2D(v, stCopy.p_stPoint->stDirection) > 0;
    }
    // Mend: when no point lies ahead within a lap (degenerate directions, a car at the
    // centre of a loop), the cursor stays.
    if (bAhead && lSteps > 1) {
      fn_p_stCursorStepBack(&stCopy);
      bMoved = true;
    }
  }
  if (!bMoved) {
    // A followed car may pass a close rival between two points, since the place test then compares
    // positions, so the order is tried even with an unmoved cursor.
    if (fn_bFollowedByView(lComp)) fn_lMoveUpRaceOrder(lComp);
    return 0;
  }
  // Must come before the cursor is overwritten, as it needs the arc being left.
  if (stCopy.p_stArc != p_stCursor->p_stArc) fn_vForgetArcSpeed(lComp, p_stCursor->p_stArc, stCopy.p_stArc);
  *p_stCursor = stCopy;
  fn_lMoveUpRaceOrder(lComp);
  return 1;
}

// Walks back by the same nearness rule for humans and computer drivers alike. Unlike the advance,
// it leaves the order alone when the cursor has not moved.
int32_t fn_bRetreatTrackCursor(int32_t lComp, stTrackCursor *p_stCursor, const stVector *p_stPosition) {
  if (!g_bArcsLoaded || !fn_bValid(p_stCursor) || !fn_bIsCompetitor(lComp)) return 0;
  stTrackCursor stCopy = *p_stCursor;
  int64_t d = fn_llManhattan(*p_stPosition, stCopy.p_stPoint->stPosition);
  bool bMoved = false;
  const int32_t lBound = fn_lWalkBound();
  for (int32_t k = 0; k < lBound; ++k) {
    // Mend: the previous point is the one along the arc links.
    stTrackCursor stPrev = stCopy;
    fn_p_stCursorStepBack(&stPrev);
    if (stPrev.p_stPoint == stCopy.p_stPoint) break;
    const int64_t dp = fn_llManhattan(*p_stPosition, stPrev.p_stPoint->stPosition);
    if (!(dp < C_rNear || dp < d)) break;
    stCopy = stPrev;
    d = dp;
    bMoved = true;
  }
  if (!bMoved) return 0;
  *p_stCursor = stCopy;
  fn_lMoveDownRaceOrder(lComp);
  return 1;
}

// ---- tracker searches ----

void fn_vStepForwardByStamps(stTrackCursor *p_stCursor, int32_t lMinimum) {
  if (!fn_bValid(p_stCursor)) return;
  int32_t s0 = p_stCursor->p_stPoint->uwStamp;
  for (int32_t k = 0; k < C_lStampSteps; ++k) {
    fn_p_stCursorStepForward(p_stCursor);
    int32_t lGap = s0 - p_stCursor->p_stPoint->uwStamp;
    // Stamps fall going forward, so a gap of zero or less means the lap has wrapped. With a lap of
    // 1000, from stamp 20 to 990 the gap is -970, corrected to 30. Raising s0 to 1020 keeps later
    // steps right: stamp 980 then gives 40.
    if (lGap <= 0) {
      s0 += g_uwLapStamp;
      lGap += g_uwLapStamp;
    }
    if (lGap >= lMinimum) break;
  }
}

void fn_vStepBackByStamps(stTrackCursor *p_stCursor, int32_t lMinimum) {
  if (!fn_bValid(p_stCursor)) return;
  int32_t s0 = p_stCursor->p_stPoint->uwStamp;
  for (int32_t k = 0; k < C_lStampSteps; ++k) {
    fn_p_stCursorStepBack(p_stCursor);
    int32_t lGap = p_stCursor->p_stPoint->uwStamp - s0;
    // Going back, stamps rise and wrap to low values. With a lap of 1000, from 990 to 10 the gap
    // is -980, corrected to 20, and s0 becomes -10 for the steps after it.
    if (lGap <= 0) {
      lGap += g_uwLapStamp;
      s0 -= g_uwLapStamp;
    }
    if (lGap >= lMinimum) break;
  }
}

// Looks for a stretch beyond a bend where the car may have cut across. It hops along the track by
// at least 30 stamps where the step limit allows, until the track no longer lies on the far side
// of the cursor point, measured along the reference direction. The cursor is written only on
// success.
int32_t fn_bSearchCursorAcrossBend(const stVector *p_stPosition, stTrackCursor *p_stCursor, tdrReal rDistance,
                                   int32_t lForward) {
  if (!g_bArcsLoaded || !fn_bValid(p_stCursor)) return 0;
  const stArcPoint *p_stR = p_stCursor->p_stPoint;
  const stVector stReference = lForward ? fn_p_stPointBefore(p_stR)->stDirection : p_stR->stDirection;
  stTrackCursor stCopy = *p_stCursor;
  int64_t llDot = 0, dq = 0;
  const stArcPoint *p_stQ = p_stR;
  for (int32_t k = 0; k < C_lStampSteps; ++k) {
    if (lForward) fn_vStepForwardByStamps(&stCopy, C_lBendStampGap);
    else fn_vStepBackByStamps(&stCopy, C_lBendStampGap);
    p_stQ = stCopy.p_stPoint;
    dq = fn_llManhattan(*p_stPosition, p_stQ->stPosition);
    const stVector w =
        lForward ? fn_stDiff(p_stQ->stPosition, p_stR->stPosition) : fn_stDiff(p_stR->stPosition, p_stQ->stPosition);
    llDot = fn_llDot2D(w, stReference);
    // Stops once the track has turned back, or once it is 100 units or more from the car. In the
    // second case a still positive dot product means no bend was found.
    if (!(llDot > 0 && dq < C_rSearchReach)) break;
  }
  if (llDot > 0) return 0;
  const int64_t llHeight = std::llabs(int64_t{p_stQ->stPosition.z} - p_stPosition->z);
  // The new point must be less than half as far as the old one, with height counted twice, so that
  // a road on another level is refused. For a distance of 40 the limit is 20: 12 away and 3 in
  // height gives 18 and passes, 5 in height gives 22 and fails.
  if (dq + 2 * llHeight >= (rDistance >> 1)) return 0;
  *p_stCursor = stCopy;
  return 1;
}

int32_t fn_bSearchCursorNearby(const stVector *p_stPosition, stTrackCursor *p_stCursor, tdrReal rDistance) {
  // Forward is tried first, and a success there skips the backward search, so the cursor is moved
  // at most once.
  return fn_bSearchCursorAcrossBend(p_stPosition, p_stCursor, rDistance, 1) ||
         fn_bSearchCursorAcrossBend(p_stPosition, p_stCursor, rDistance, 0);
}

// ---- tracker ----

void fn_vInitCarTracker(stCompetitor *p_stComp) {
  const int32_t lComp = fn_lCompetitorIndex(p_stComp);
  if (!fn_bIsCompetitor(lComp) || !p_stComp->p_stCar) return;
  stCarTracker &t = g_a_stCarTrackers[lComp];
  t.stLastPosition = p_stComp->p_stCar->stMeca_.stPosition;
  // Zero lets the first re-seat happen without a wait.
  t.wReseatCountdown = 0;
  t.wForward = 1;
}

void fn_vUpdateCarTracker(stCompetitor *p_stComp) {
  const int32_t lComp = fn_lCompetitorIndex(p_stComp);
  if (!g_bArcsLoaded || !fn_bIsCompetitor(lComp) || !p_stComp->p_stCar) return;
  stTrackCursor *p_stCursor = fn_p_stCursorOf(lComp);
  stCarTracker &t = g_a_stCarTrackers[lComp];
  stTimingRecord &r = g_a_stTimingRecord[lComp];
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  const stVector stCar = m.stPosition;
  // The last position is left alone here, so slow movement adds up until it reaches 3 units. The
  // countdown below thus counts such moves, not calls.
  if (fn_bCloserThan(stCar, t.stLastPosition, C_rNear)) return;
  const stVector stMotion = fn_stDiff(stCar, t.stLastPosition);
  t.stLastPosition = stCar;
  // Mend: the countdown stops at -1 rather than wrap round to a long wait after 32768 updates.
  if (t.wReseatCountdown >= 0) --t.wReseatCountdown;
  if (!fn_bValid(p_stCursor)) {
    // A cursor never seated is seated where the car is.
    fn_vFindNearestCursorPoint(&stCar, p_stCursor);
    t.wReseatCountdown = C_wReseatDelay;
    return;
  }
  const stArcPoint *p_stP = p_stCursor->p_stPoint;
  const tdrReal rD = fn_lSaturateTo32(fn_llManhattan(stCar, p_stP->stPosition));
  // The flag holds for one update only; it is raised again below if the car is still far ahead of
  // its point.
  if (r.ulFlags & C_ulTimingWrongWay) r.ulFlags = 0;
  // The bend search goes first, because a car that has merely cut a corner gets a new seat there
  // and is not treated as lost. A car that is far off but not well ahead of its point goes on to
  // the votes.
  if (!fn_bSearchCursorNearby(&stCar, p_stCursor, rD) && rD > C_rLost) {
    const stVector stOff = {fn_stDiff(stCar, p_stP->stPosition).x, fn_stDiff(stCar, p_stP->stPosition).y, 0};
    if (fn_rDotProduct(&stOff, &p_stP->stDirection) > C_rAhead) {
      if (!(r.ulFlags & C_ulTimingFinished)) r.ulFlags = C_ulTimingWrongWay;
      fn_bReseatTrackCursor(&stCar, p_stCursor, &t.wReseatCountdown);
      return;
    }
  }
  // Direction votes along the arc links: before the point, two before, the point, after it.
  stTrackCursor stBack = *p_stCursor, stBack2, stFore = *p_stCursor;
  fn_p_stCursorStepBack(&stBack);
  stBack2 = stBack;
  fn_p_stCursorStepBack(&stBack2);
  fn_p_stCursorStepForward(&stFore);
  const stVector *a_p_stVotes[4] = {&stBack.p_stPoint->stDirection, &stBack2.p_stPoint->stDirection,
                                    &p_stCursor->p_stPoint->stDirection, &stFore.p_stPoint->stDirection};
  bool bForward = false;
  int32_t n = 0;
  for (const stVector *p_stDir : a_p_stVotes) {
    // While the car counts as going forward, one vote that is not negative keeps it so. After a
    // wrong-way update the votes are counted instead, and all four are needed, which stops the
    // state from flickering at sharp bends.
    if (fn_llDot2D(stMotion, *p_stDir) < 0) continue;
    if (t.wForward) {
      bForward = true;
      break;
    }
    ++n;
  }
  if (!bForward) {
    const stVector stS = {fn_lSaturateTo32(int64_t{a_p_stVotes[0]->x} + a_p_stVotes[2]->x),
                          fn_lSaturateTo32(int64_t{a_p_stVotes[0]->y} + a_p_stVotes[2]->y), 0};
    // Four votes can be reached only from the wrong-way state, as the loop above breaks at the
    // first one otherwise. The summed direction must agree as well.
    if (n == 4 && fn_llDot2D(stMotion, stS) > 0) {
      if (t.wReseatCountdown != C_wReseatDelay) {
        // Zero overrides the wait and forces a search. If the cursor moves, the update ends and
        // the next one votes from the new seat; if not, the car counts as forward again.
        t.wReseatCountdown = 0;
        if (fn_bReseatTrackCursor(&stCar, p_stCursor, &t.wReseatCountdown)) return;
      }
      bForward = true;
    } else if (m.ucGear != C_ucGearReverse && fn_llDot2D(stS, m.stOrientation.a_stRow[0]) >= 0) {
      // Rolling back nose first along the racing direction is not driving the wrong way.
      fn_vResetWrongWay(r);
      fn_bRetreatTrackCursor(lComp, p_stCursor, &stCar);
      return;
    } else {
      // Before the first wrong-way count the seat itself is checked, since a badly placed cursor
      // would give false votes. If it moves, nothing is counted and the car still counts as going
      // forward.
      if (t.wForward && t.wReseatCountdown != C_wReseatDelay) {
        t.wReseatCountdown = 0;
        if (fn_bReseatTrackCursor(&stCar, p_stCursor, &t.wReseatCountdown)) return;
      }
      if (r.lWrongWayCount >= 0) ++r.lWrongWayCount;
      fn_bRetreatTrackCursor(lComp, p_stCursor, &stCar);
      t.wForward = 0;
      return;
    }
  }
  fn_vResetWrongWay(r);
  t.wForward = 1;
  fn_bAdvanceTrackCursor(lComp, p_stCursor, &stCar);
}

// ---- look-ahead ----

const stArcPoint *fn_p_stPlaceLookAheadCursor(stCompetitor *p_stComp, tdpfnCursorStep p_fnStep,
                                              int64_t llSquaredDistance) {
  // Starts afresh from the car's cursor at each call, so the result does not depend on the
  // previous look-ahead.
  p_stComp->stLookAhead = p_stComp->stCursor;
  stTrackCursor *p_stLook = &p_stComp->stLookAhead;
  if (!fn_bValid(p_stLook) || !p_stComp->p_stCar || !p_fnStep) return p_stLook->p_stPoint;
  const stVector &stCar = p_stComp->p_stCar->stMeca_.stPosition;
  // Mend: squared distances in 64 bits, and at most one lap of steps on a small circuit.
  const int32_t lBound = fn_lWalkBound() > 0 ? fn_lWalkBound() : 1;
  for (int32_t k = 0; k < lBound; ++k) {
    p_fnStep(p_stLook);
    const int64_t dx = int64_t{p_stLook->p_stPoint->stPosition.x} - stCar.x;
    const int64_t dy = int64_t{p_stLook->p_stPoint->stPosition.y} - stCar.y;
    // Both sides are squares in 16.16: 10 units is 655360, whose square shifted by 16 is 6553600,
    // or 100.0. Height is ignored. At least one step is taken, and if no point is far enough the
    // last one reached is returned.
    if (((dx * dx) >> 16) + ((dy * dy) >> 16) >= llSquaredDistance) break;
  }
  return p_stLook->p_stPoint;
}

// ---- event actions ----

stEventAction *fn_p_stActionWrongWayOff(void *, void *p_vContext, stEventAction *p_stNode) {
  const int32_t lComp = fn_lContextCompetitor(p_vContext);
  // The value -1 stays through resets and wrong-way updates until fn_p_stActionWrongWayOn sets it
  // to zero.
  if (lComp >= 0) g_a_stTimingRecord[lComp].lWrongWayCount = -1;
  return p_stNode ? p_stNode->p_stNext : nullptr;
}

stEventAction *fn_p_stActionWrongWayOn(void *, void *p_vContext, stEventAction *p_stNode) {
  const int32_t lComp = fn_lContextCompetitor(p_vContext);
  if (lComp >= 0) {
    g_a_stTimingRecord[lComp].lWrongWayCount = 0;
    // Counting resumes from a cursor seated where the car now is, so an outdated seat does not
    // produce wrong-way votes at once.
    if (const stVector *p_stAt = fn_p_stCarPosition(lComp)) fn_vFindNearestCursorPoint(p_stAt, fn_p_stCursorOf(lComp));
  }
  return p_stNode ? p_stNode->p_stNext : nullptr;
}

void fn_vCursorLineHook(int32_t, int32_t) {}
