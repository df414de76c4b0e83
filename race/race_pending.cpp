// Stand-ins for the race subsystem until it is built.
//
// The least of the track cursor and a computer driver that only steers towards the
// ideal line, so that cars can be driven; the event actions of timing,
// classification, pits, cameras and the wrong-way watch (they record the call and
// pass on); the animation positions of the circuit; the car the first view follows
// (car 0).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/error.h"
#include "core/input.h"
#include "core/ksbf.h"
#include "core/shell.h"
#include "race/race_pending.h"
#include "race/game_state.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/control.h"
#include "sim/damage_services.h"
#include "sim/object3d.h"
#include "sim/physics.h"
#include "sim/physics_race.h"
#include "sim/physics_util.h"

int32_t g_lPendingTyreSetCalls;
void fn_vInitTyreSets(int32_t, int32_t) { ++g_lPendingTyreSetCalls; }
bool fn_bPitSpeedLimitApplies(const stCompetitor *) { return false; }

// ---- classification, track cursor, placement, views ----

void fn_vRetireFromClassification(stCompetitor *p_stComp) { p_stComp->aucFlags[1] |= 1; }
int32_t g_a_lWrongWayCounter[C_lNbMaxCompetitors];
int32_t g_lPendingSeatCount;
void fn_vSeatTrackCursor(stCar *, const stStartPosition *, int32_t) { ++g_lPendingSeatCount; }

int32_t fn_lStartAnimsNearCar(stCompetitor *) { return 0; }
int32_t fn_lViewFollowedCar(int32_t lView) { return lView >= 0 && lView < 2 ? g_a_lViewCar[lView] : -1; }

// ---- competitor race fields, track cursor, computer driver ----

uint8_t g_bSkidMarksEnabled = 1;
stVector g_stPitExitPoint;
stVector g_stPitExitDirection = {C_rOne, 0, 0};
int32_t g_lFirstPitSection = 0x7fffffff;

const stArcPoint *fn_p_stPointBefore(const stArcPoint *p_stPoint) {
  return p_stPoint > p_stAllPoints ? p_stPoint - 1 : p_stPoint;
}
const stArcPoint *fn_p_stPointAfter(const stArcPoint *p_stPoint) {
  return p_stPoint < p_stAllPoints + g_lNbArcPoints - 1 ? p_stPoint + 1 : p_stPoint;
}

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

void fn_vFindNearestPathPoint(const stVector *p_stPosition, stTrackCursor *p_stCursor, int32_t lFirstArc,
                              int32_t lCount) {
  if (!g_bArcsLoaded) return;
  uint32_t ulBest = 10000;
  for (int32_t a = lFirstArc; a < lFirstArc + lCount && a < g_lNbArcs; ++a) {
    stArc &stA = g_p_stArcs[a];
    for (stArcPoint *p = stA.p_stFirst; p && p <= stA.p_stLast; ++p) {
      const int64_t dx = std::llabs(int64_t{p->stPosition.x} - p_stPosition->x);
      const int64_t dy = std::llabs(int64_t{p->stPosition.y} - p_stPosition->y);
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
  const int32_t lArc = p_stCursor->p_stArc ? static_cast<int32_t>(p_stCursor->p_stArc - g_p_stArcs) : 0;
  if (lArc < g_lNbMainArcs) fn_vFindNearestPathPoint(p_stPosition, p_stCursor, 0, g_lNbMainArcs);
  else fn_vFindNearestPathPoint(p_stPosition, p_stCursor, g_lNbMainArcs, g_lNbArcs - g_lNbMainArcs);
}

namespace {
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
      if ((int64_t{v.x} * stCopy.p_stPoint->stDirection.x + int64_t{v.y} * stCopy.p_stPoint->stDirection.y) > 0) break;
    }
    if (lSteps > 1) fn_p_stCursorStepBack(&stCopy);
    else lSteps = 0;
  }
  if (lSteps == 0) return 0;
  *p_stCursor = stCopy;
  return 1;
}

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
  stCompetitor &r = *p_stComp;
  const stVector &p = p_stComp->p_stCar->stMeca_.stPosition;
  if (!r.stCursor.p_stPoint || fn_llManhattan(p, r.stCursor.p_stPoint->stPosition) > 60 * int64_t{C_rOne}) {
    fn_vFindNearestPathPoint(&p, &r.stCursor, 0, g_lNbMainArcs);
    return;
  }
  if (!fn_bAdvanceTrackCursor(fn_lCompetitorIndex(p_stComp), &r.stCursor, &p))
    fn_bRetreatTrackCursor(fn_lCompetitorIndex(p_stComp), &r.stCursor, &p);
}

void fn_vReinitCamerasOfCar(const stCar *) {}

// ---- services the computer drivers call ----

int32_t g_lPendingAudibleRemovals;
void fn_vRemoveAudibleCar(stCompetitor *) { ++g_lPendingAudibleRemovals; }
int32_t fn_bGetPitLaneTarget(stCompetitor *, stVector *) { return 0; }
uint8_t g_bClassificationRefresh;

void fn_vInitCarTracker(stCompetitor *) {}

const stArcPoint *fn_p_stPlaceLookAheadCursor(stCompetitor *p_stComp, tdpfnCursorStep pfn_Step, tdrReal rSquared) {
  if (!g_bArcsLoaded || !p_stComp->stCursor.p_stPoint) return nullptr;
  p_stComp->stLookAhead = p_stComp->stCursor;
  const stVector &p = p_stComp->p_stCar->stMeca_.stPosition;
  // At least one step, at most once round the points.
  for (int32_t k = 0; k < g_lNbArcPoints; ++k) {
    pfn_Step(&p_stComp->stLookAhead);
    const stVector d = fn_stSub(p_stComp->stLookAhead.p_stPoint->stPosition, p);
    if (int64_t{fn_rMul(d.x, d.x)} + fn_rMul(d.y, d.y) >= rSquared) break;
  }
  return p_stComp->stLookAhead.p_stPoint;
}

// ---- event actions, game phases, animation positions ----

uint8_t g_a_ucPendingLapCounter[C_lNbCarEventStates];
int32_t g_lView0Competitor = -1;

bool fn_bIsCarAudible(const void *p_vSubject) {
  for (int32_t i = 0; i < g_lNbCompetitors && i < 5; ++i)
    if (g_a_stCompetitor[i].p_stCar != nullptr && &g_a_stCompetitor[i].p_stCar->stMeca_ == p_vSubject) return true;
  return false;
}
uint8_t g_ucView0EnvDisplay = 0;
int32_t g_lCurrentViewType = 0;
int32_t g_a_lPendingActionCalls[C_lNbPendingActions];

uint8_t fn_ucCarLapCounter(const stCar *p_stCar) {
  if (!p_stCar || p_stCar->lCarIndex < 0 || p_stCar->lCarIndex >= C_lNbCarEventStates) return 0;
  return g_a_ucPendingLapCounter[p_stCar->lCarIndex];
}

namespace {
stEventAction *fn_p_stRecord(ePendingAction eKind, stEventAction *p_stNode) {
  ++g_a_lPendingActionCalls[eKind];
  return p_stNode ? p_stNode->p_stNext : nullptr;
}
} // namespace

stEventAction *fn_p_stActionChronoInter(void *, void *, stEventAction *p_stNode) {
  return fn_p_stRecord(C_lPendingChronoInter, p_stNode);
}
void fn_vPendingLapLine(int32_t lComp);
stEventAction *fn_p_stActionChronoLap(void *, void *p_vContext, stEventAction *p_stNode) {
  const stTriggerContext *p_stContext = static_cast<const stTriggerContext *>(p_vContext);
  if (p_stContext && p_stContext->p_stCar) fn_vPendingLapLine(p_stContext->p_stCar->lCarIndex);
  return fn_p_stRecord(C_lPendingChronoLap, p_stNode);
}
stEventAction *fn_p_stActionCameraFinish(void *, void *, stEventAction *p_stNode) {
  return fn_p_stRecord(C_lPendingCameraFinish, p_stNode);
}
stEventAction *fn_p_stActionCameraFree(void *, void *, stEventAction *p_stNode) {
  return fn_p_stRecord(C_lPendingCameraFree, p_stNode);
}
stEventAction *fn_p_stActionCameraCeiling(void *, void *, stEventAction *p_stNode) {
  return fn_p_stRecord(C_lPendingCameraCeiling, p_stNode);
}
stEventAction *fn_p_stActionCameraView(void *, void *, stEventAction *p_stNode) {
  return fn_p_stRecord(C_lPendingCameraView, p_stNode);
}
stEventAction *fn_p_stActionPitDecisionComputer(void *, void *, stEventAction *p_stNode) {
  return fn_p_stRecord(C_lPendingPitDecisionComputer, p_stNode);
}
stEventAction *fn_p_stActionPitDecisionPlayer(void *, void *, stEventAction *p_stNode) {
  return fn_p_stRecord(C_lPendingPitDecisionPlayer, p_stNode);
}
stEventAction *fn_p_stActionPitAutoGuide(void *, void *, stEventAction *p_stNode) {
  return fn_p_stRecord(C_lPendingPitAutoGuide, p_stNode);
}
stEventAction *fn_p_stActionPitEntry(void *, void *, stEventAction *p_stNode) {
  return fn_p_stRecord(C_lPendingPitEntry, p_stNode);
}
stEventAction *fn_p_stActionPitExit(void *, void *, stEventAction *p_stNode) {
  return fn_p_stRecord(C_lPendingPitExit, p_stNode);
}
stEventAction *fn_p_stActionWrongWayOff(void *, void *, stEventAction *p_stNode) {
  return fn_p_stRecord(C_lPendingWrongWayOff, p_stNode);
}
stEventAction *fn_p_stActionWrongWayOn(void *, void *, stEventAction *p_stNode) {
  return fn_p_stRecord(C_lPendingWrongWayOn, p_stNode);
}

// ---- animation positions ----

stAnimPosition *g_p_stAvailableAnimPositions = nullptr;
int32_t g_lNbAnimPosition = 0;

int32_t fn_lReadBinaryANC(stKSBFFile *p_stFile) {
  g_p_stAvailableAnimPositions = nullptr;
  g_lNbAnimPosition = 0;
  if (KSBF_fn_ulReadU32(p_stFile) == 0) return 0;
  const int32_t lCount = fn_lReadI32(p_stFile);
  fn_vCheckCount(lCount, 58, p_stFile, "ANC");
  g_p_stAvailableAnimPositions = static_cast<stAnimPosition *>(
      fn_p_vReaderAlloc(lCount * sizeof(stAnimPosition), "g_p_stAvailableAnimPositions", "fn_lReadBinaryANC"));
  for (int32_t i = 0; i < lCount; ++i) {
    stAnimPosition *p_stPos = &g_p_stAvailableAnimPositions[i];
    p_stPos->wValue = fn_wReadI16(p_stFile);
    p_stPos->ucModel = static_cast<uint8_t>(KSBF_fn_ulReadU32(p_stFile));
    p_stPos->lTrackPoint = fn_lReadI32(p_stFile);
    fn_vReadVector(&p_stPos->stPosition, p_stFile);
    fn_vReadMatrix(&p_stPos->stOrientation, p_stFile);
    p_stPos->ucInUse = 0;
  }
  g_lNbAnimPosition = lCount;
  return 1;
}

// ---- views and cameras ----

int32_t g_a_lViewCar[2] = {0, 1};
namespace {
int32_t g_a_lViewType[2] = {3, 3};
int32_t g_lCameraSet = 3;
} // namespace

void fn_vAssignPlayerViews() {
  if (g_lNbRaceHumans > 2 || g_lNbHumans > 2) fn_vFatalError("CONC", "VIEWS");
  g_a_lViewCar[0] = 0;
  g_a_lViewCar[1] = g_bSplitScreen ? 1 : 0;
}
void fn_vFollowCar(int32_t lCar, int32_t lView, uint8_t) {
  if (lView < 0 || lView > 1 || lCar < 0 || lCar >= g_lNbCompetitors) return;
  g_a_lViewCar[lView] = lCar;
}
int32_t fn_lViewType(int32_t lView) { return lView >= 0 && lView < 2 ? g_a_lViewType[lView] : 0; }
void fn_vSetViewType(int32_t lView, int32_t lType) {
  if (lView >= 0 && lView < 2) g_a_lViewType[lView] = lType;
}
void fn_vUpdateViewCamera(int32_t) {}
void fn_vSkipBufferSwaps(int32_t) {}
int32_t fn_lCurrentCameraSet() { return g_lCameraSet; }
int32_t fn_lRequestCameraSet(int32_t lSet) {
  g_lCameraSet = lSet;
  return 1;
}

// ---- the least of timing and classification ----

namespace {
struct stPendingTiming {
  int32_t lLaps; // lap line crossings
  uint8_t bFinished;
  uint8_t bOut;
  int32_t lFinishOrder; // 1 first
  tdrReal rFinishTime;
  tdrReal rLapStart;
  tdrReal rBestLap;
};
stPendingTiming g_a_stPendingTiming[C_lNbMaxCompetitors];
int32_t g_lPendingFinished;
tdrReal g_rPendingFirstFinish;
} // namespace

void fn_vInitRaceTiming() {
  std::memset(g_a_stPendingTiming, 0, sizeof g_a_stPendingTiming);
  std::memset(g_a_ucPendingLapCounter, 0, sizeof g_a_ucPendingLapCounter);
  g_lPendingFinished = 0;
  g_rPendingFirstFinish = 0;
}
void fn_vInitClassification() {}

// A lap-line crossing: the first starts lap 1; the crossing after the last lap finishes.
void fn_vPendingLapLine(int32_t lComp) {
  if (lComp < 0 || lComp >= C_lNbMaxCompetitors) return;
  stPendingTiming &t = g_a_stPendingTiming[lComp];
  if (t.bFinished) return;
  if (t.lLaps > 0) {
    const tdrReal rLap = g_rRaceTime - t.rLapStart;
    if (t.rBestLap == 0 || rLap < t.rBestLap) t.rBestLap = rLap;
  }
  t.rLapStart = g_rRaceTime;
  ++t.lLaps;
  if (lComp < C_lNbCarEventStates) g_a_ucPendingLapCounter[lComp] = static_cast<uint8_t>(t.lLaps);
  if (t.lLaps > (g_lRaceLaps > 0 ? g_lRaceLaps : 1)) {
    t.bFinished = 1;
    t.lFinishOrder = ++g_lPendingFinished;
    t.rFinishTime = g_rRaceTime;
    if (g_rPendingFirstFinish == 0) g_rPendingFirstFinish = g_rRaceTime;
    // A finished computer car is flagged for the classification.
    if (!fn_bIsHumanCar(&g_a_stCompetitor[lComp])) g_a_stCompetitor[lComp].aucFlags[0] |= 0x80;
  }
}
bool fn_bTimingFinished(int32_t lComp) {
  return lComp >= 0 && lComp < C_lNbMaxCompetitors && g_a_stPendingTiming[lComp].bFinished;
}
bool fn_bTimingOut(int32_t lComp) {
  return lComp >= 0 && lComp < C_lNbMaxCompetitors && g_a_stPendingTiming[lComp].bOut;
}
void fn_vMarkNotClassified(int32_t lComp) {
  if (lComp >= 0 && lComp < C_lNbMaxCompetitors) g_a_stPendingTiming[lComp].bOut = 1;
}
// Finished cars by finishing order, then by laps and distance along the line.
int32_t fn_lRacePosition(int32_t lComp) {
  if (lComp < 0 || lComp >= C_lNbMaxCompetitors) return 0;
  const auto fn_llKey = [](int32_t i) -> int64_t {
    const stPendingTiming &t = g_a_stPendingTiming[i];
    if (t.bFinished) return (int64_t{1} << 50) - t.lFinishOrder;
    const stTrackCursor &c = g_a_stCompetitor[i].stCursor;
    const int64_t llStamp = c.p_stPoint ? c.p_stPoint->uwStamp : 0;
    return (int64_t{t.lLaps} << 20) + llStamp;
  };
  int32_t lPosition = 1;
  const int32_t n = g_lNbRaceHumans + g_lNbRaceComputers;
  for (int32_t i = 0; i < n && i < C_lNbMaxCompetitors; ++i)
    if (i != lComp && (fn_llKey(i) > fn_llKey(lComp) || (fn_llKey(i) == fn_llKey(lComp) && i < lComp))) ++lPosition;
  return lPosition;
}
tdrReal fn_rFirstFinishTime() { return g_rPendingFirstFinish; }
tdrReal fn_rBestLapTime(int32_t lComp) {
  return lComp >= 0 && lComp < C_lNbMaxCompetitors ? g_a_stPendingTiming[lComp].rBestLap : 0;
}
int32_t fn_lLapsCompleted(int32_t lComp) {
  if (lComp < 0 || lComp >= C_lNbMaxCompetitors) return 0;
  const int32_t l = g_a_stPendingTiming[lComp].lLaps - 1;
  return l < 0 ? 0 : l;
}
tdrReal fn_rFinishTime(int32_t lComp) {
  return lComp >= 0 && lComp < C_lNbMaxCompetitors ? g_a_stPendingTiming[lComp].rFinishTime : 0;
}
int32_t fn_lCarAtPosition(int32_t lPosition) {
  const int32_t n = g_lNbRaceHumans + g_lNbRaceComputers;
  for (int32_t i = 0; i < n && i < C_lNbMaxCompetitors; ++i)
    if (fn_lRacePosition(i) == lPosition) return i;
  return 0;
}
int32_t fn_lGetPreviousTrackCar(int32_t lComp) {
  const int32_t n = g_lNbRaceHumans + g_lNbRaceComputers;
  return n > 0 ? fn_lCarAtPosition(fn_lRacePosition(lComp) > 1 ? fn_lRacePosition(lComp) - 1 : n) : 0;
}
int32_t fn_lGetNextTrackCar(int32_t lComp) {
  const int32_t n = g_lNbRaceHumans + g_lNbRaceComputers;
  return n > 0 ? fn_lCarAtPosition(fn_lRacePosition(lComp) < n ? fn_lRacePosition(lComp) + 1 : 1) : 0;
}
void fn_vAccumulateLapTimes() {}
void fn_vInitMechanicalFailures() {}
void fn_vRollMechanicalFailures() {}

// ---- computer drivers, pits, menus ----

void fn_vPrepareComputerDriversStart() {}
void fn_vSetIdealTrackDisplay(uint8_t) {}
void fn_vPitStopStepAll() {}
bool fn_bPitGuidanceConfirmed(const stCompetitor *) { return false; }
