// Classification: entries, race order, gaps, the leaders' board, the time-attack form
// and the queries of the HUD and the race keys.
#include "race/classification.h"

#include <cstring>

#include "overlay/overlay_pending.h"
#include "race/race_pending.h"
#include "race/roster.h"
#include "race/timing.h"
#include "sim/car.h"
#include "sim/damage_services.h"
#include "sim/physics.h"
#include "sim/physics_race.h"

// Turns timing-point crossings into lap times, a race order, gaps and finishing states, and
// answers questions about them. A race crossing stores its time, updates the best times, moves the
// entry in the linked list, does the finish and gap work if it was the lap line, and then informs
// the HUD. The list, the track-order table and the leaders' board all point into the one entry
// array, which is indexed by competitor. fn_vInitClassification must run first, because it sets
// the links and the entry count that guards the lookups. Time attack keeps separate state, which
// fn_vResetSplitRecords must prepare.
stClassificationEntry g_a_stClassificationEntry[C_lNbClassEntries];
stClassification g_stClassification;
stTimeTrialState g_stTimeTrial;

namespace {

// Event flags of the timing panels queued after each timing point: lap line, split 1, split 2.
constexpr int32_t C_a_lPanelKind[C_lNbLapPoints] = {1, 2, 4};
constexpr int32_t C_lNbMaxInitialised = 21; // entries the second reinstate form covers

// The bound is the current field, not the array size, so slots beyond this race's cars are
// refused.
bool fn_bIsEntry(int32_t lComp) { return lComp >= 0 && lComp < g_stClassification.lNbEntries; }

bool fn_bHasLocalDriver(const stCompetitor &stComp) {
  return fn_bIsHumanCar(&stComp) && !(stComp.ulFlags & C_ulCompRemote);
}

// A competitor without a car counts as having 0 fuel.
tdrReal fn_rFuelOf(int32_t lComp) {
  const stCar *p_stCar = g_a_stCompetitor[lComp].p_stCar;
  return p_stCar ? p_stCar->stMeca_.rFuel : 0;
}

// List order becomes lPosition, with the head at 0. The count limit also ends the walk if the
// links should ever form a ring.
void fn_vRenumber() {
  int32_t lPosition = 0;
  for (stClassificationEntry *p = g_stClassification.p_stHead; p && lPosition < g_stClassification.lNbEntries;
       p = p->p_stNext)
    p->lPosition = lPosition++;
}

// Reads the competitor's own flag, which fn_vParkCompetitor sets, and not the entry's lState.
bool fn_bRetired(int32_t lComp) { return (g_a_stCompetitor[lComp].aucFlags[1] & 1u) != 0; }

// The previous or next competitor of the followed car in track order, wrapping.
int32_t fn_lTrackNeighbour(int32_t lView, int32_t lStep) {
  const int32_t lFollowed = fn_lViewFollowedCar(lView);
  const stClassificationEntry *p_stEntry = fn_p_stEntryOf(lFollowed);
  const int32_t n = g_stClassification.lNbEntries;
  if (!p_stEntry || n <= 0) return lFollowed;
  int32_t lPosition = p_stEntry->lTrackOrder;
  // At most n - 1 steps, so the search covers the other cars and stops before coming back to the
  // followed one.
  for (int32_t k = 1; k < n; ++k) {
    // The remainder of a negative number is negative in C++, hence the added n. With n = 5,
    // position 0 and step -1, -1 % 5 is -1, and adding 5 gives 4, the last position.
    lPosition = ((lPosition + lStep) % n + n) % n;
    const stClassificationEntry *p_stOther = fn_p_stTrackOrderEntry(lPosition);
    if (p_stOther && !fn_bRetired(p_stOther->lCompetitor)) return p_stOther->lCompetitor;
  }
  return lFollowed;
}

// Parks a car: no physics, no driver, retired.
void fn_vParkCompetitor(stCompetitor *p_stComp) {
  p_stComp->pfn_vPhysics = fn_vNoMechanics;
  p_stComp->pfn_vDriver = fn_vEmptyDriverCallback;
  // The flags must be cleared before the retired bit is set, or the clearing would wipe it.
  std::memset(p_stComp->aucFlags, 0, sizeof p_stComp->aucFlags);
  p_stComp->aucFlags[1] = 1;
}

} // namespace

stClassificationEntry *fn_p_stTrackOrderEntry(int32_t lPosition) {
  if (lPosition < 0 || lPosition >= g_stClassification.lNbEntries) return nullptr;
  // Position p lives in slot p + 1, because slot 0 is the empty one in front.
  return g_stClassification.a_p_stTrackOrderSlots[lPosition + 1];
}

// Updates the table and the new entry's lTrackOrder together. The entry that held the position
// before keeps its old lTrackOrder, so exchanging two cars takes one call for each of them.
void fn_vSetTrackOrderEntry(int32_t lPosition, stClassificationEntry *p_stEntry) {
  if (lPosition < 0 || lPosition >= C_lNbClassEntries) return;
  g_stClassification.a_p_stTrackOrderSlots[lPosition + 1] = p_stEntry;
  if (p_stEntry) p_stEntry->lTrackOrder = lPosition;
}

stClassificationEntry *fn_p_stEntryOf(int32_t lComp) {
  return fn_bIsEntry(lComp) ? &g_a_stClassificationEntry[lComp] : nullptr;
}

// Works in two passes: valid grid wishes first, then the first free positions for the rest. The
// result is a permutation of 0 to n - 1. Three cars whose slots say 2, 2 and nothing get positions
// 1, 0 and 2: the first takes 1, the second is refused and later gets 0, the third gets what
// remains.
void fn_vComputeGridPositions(int32_t a_lPositions[C_lNbClassEntries]) {
  int32_t n = g_lNbCompetitors < C_lNbClassEntries ? g_lNbCompetitors : C_lNbClassEntries;
  if (n < 0) n = 0;
  bool a_bTaken[C_lNbClassEntries] = {};
  for (int32_t i = 0; i < C_lNbClassEntries; ++i) a_lPositions[i] = -1;
  for (int32_t i = 0; i < n; ++i) {
    const stRosterDriver *p_stDriver = g_a_stCompetitor[i].p_stRosterDriver;
    if (!p_stDriver) continue;
    for (const stGridSlot &s : g_a_stGridSlots) {
      if (s.p_stRosterDriver != p_stDriver) continue;
      // Mend: a grid position from data indexes the tables only when it is inside the field and free.
      const int32_t lPosition = s.lGridPosition - 1;
      if (lPosition >= 0 && lPosition < n && !a_bTaken[lPosition]) {
        a_lPositions[i] = lPosition;
        a_bTaken[lPosition] = true;
      }
      // The first slot holding the driver decides; a later slot with the same driver is not
      // consulted, even if this one was unusable.
      break;
    }
  }
  // The cursor need not restart for each car, since everything below it is already taken. It
  // cannot run past n, because each car still unplaced leaves one position below n free.
  int32_t lFree = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (a_lPositions[i] >= 0) continue;
    while (a_bTaken[lFree]) ++lFree;
    a_lPositions[i] = lFree;
    a_bTaken[lFree] = true;
  }
}

void fn_vInitClassification() {
  stClassification &c = g_stClassification;
  c.ucFinalLap = 0;
  int32_t n = g_lNbCompetitors < C_lNbClassEntries ? g_lNbCompetitors : C_lNbClassEntries;
  if (n < 0) n = 0;
  c.lNbEntries = n;
  c.lNbRunning = n;
  c.p_stFastest = nullptr;
  c.lLocalPlayer = -1;
  // Mend: a race of 0 laps would finish nobody; it is a race of one lap.
  c.lRaceLaps = g_lRaceLaps > 0 ? g_lRaceLaps : 1;
  std::memset(c.a_p_stTrackOrderSlots, 0, sizeof c.a_p_stTrackOrderSlots);
  int32_t a_lGrid[C_lNbClassEntries];
  fn_vComputeGridPositions(a_lGrid);
  stClassificationEntry *a_p_stByPosition[C_lNbClassEntries] = {};
  for (int32_t i = 0; i < n; ++i) {
    stClassificationEntry &e = g_a_stClassificationEntry[i];
    e.lCompetitor = i;
    // With -1 laps and last point 2, the first crossing accepted is the lap line, and it raises
    // the count to 0: the first lap has begun and none is complete.
    e.lLaps = -1;
    e.lLastPoint = 2;
    e.lState = C_lEntryRunning;
    e.rFuelUsed = 0;
    // The starting fuel is the baseline that the first lap-line crossing compares with.
    e.rFuelLevel = fn_rFuelOf(i);
    e.lPosition = a_lGrid[i];
    fn_vSetTrackOrderEntry(a_lGrid[i], &e);
    a_p_stByPosition[a_lGrid[i]] = &e;
    e.rLapLineTime = 0;
    e.lMark = 0;
    e.p_stPrev = e.p_stNext = nullptr;
    e.rGapTime = e.rPrevGapTime = C_rNoTime;
    e.lGapLaps = e.lPrevGapLaps = -1;
    e.lGapCar = e.lPrevGapCar = -1;
    for (auto &a_rRow : e.aa_rPointTimes)
      for (tdrReal &rT : a_rRow) rT = C_rNoTime;
    // The "none" value is a very large time, so the first real time beats it without a special
    // case.
    for (tdrReal &rB : e.a_rBestTimes) rB = C_rNoBestTime;
    // The first match is kept; later local drivers do not replace it.
    if (c.lLocalPlayer < 0 && fn_bHasLocalDriver(g_a_stCompetitor[i])) c.lLocalPlayer = i;
  }
  c.p_stHead = n > 0 ? a_p_stByPosition[0] : nullptr;
  // Linking needs a second pass, because a neighbour on the grid may have a higher competitor
  // index. The positions are a permutation, so no element of a_p_stByPosition below n is null.
  for (int32_t p = 0; p < n; ++p) {
    a_p_stByPosition[p]->p_stPrev = p > 0 ? a_p_stByPosition[p - 1] : nullptr;
    a_p_stByPosition[p]->p_stNext = p + 1 < n ? a_p_stByPosition[p + 1] : nullptr;
  }
  std::memset(c.a_ucNewFastestLap, 0, sizeof c.a_ucNewFastestLap);
  std::memset(c.a_ucWinner, 0, sizeof c.a_ucWinner);
  HAB_fn_vClearRetiredList();
  for (stLeaderSlot &s : c.a_stLeaders) s = {nullptr, C_rNoTime, -1};
}

// Takes the entry out of the list and walks from the head to its new place. Entries that are out
// or finished stay in the list and are ranked by the same comparison.
void fn_vReplaceInRaceOrder(stClassificationEntry *p_stEntry) {
  stClassification &c = g_stClassification;
  if (c.lNbEntries < 2 || !p_stEntry) return;
  // Unlink.
  if (p_stEntry->p_stPrev) p_stEntry->p_stPrev->p_stNext = p_stEntry->p_stNext;
  else if (c.p_stHead == p_stEntry) c.p_stHead = p_stEntry->p_stNext;
  if (p_stEntry->p_stNext) p_stEntry->p_stNext->p_stPrev = p_stEntry->p_stPrev;
  // Cleared links matter when the entry ends up last, since p_stNext must then be null.
  p_stEntry->p_stPrev = p_stEntry->p_stNext = nullptr;
  // Before the first entry that has fewer laps, or as many and an earlier point.
  stClassificationEntry *p_stLast = nullptr;
  stClassificationEntry *p = c.p_stHead;
  for (int32_t k = 0; p && k < c.lNbEntries; ++k, p = p->p_stNext) {
    // Both comparisons are strict, so on a tie the walk goes on and the entry lands behind the
    // cars that reached that point before it. An entry at lap 3, point 1 goes behind another at
    // lap 3, point 1 and in front of one at lap 3, point 0.
    if (p->lLaps < p_stEntry->lLaps || (p->lLaps == p_stEntry->lLaps && p->lLastPoint < p_stEntry->lLastPoint)) break;
    p_stLast = p;
  }
  if (p) {
    p_stEntry->p_stNext = p;
    p_stEntry->p_stPrev = p->p_stPrev;
    if (p->p_stPrev) p->p_stPrev->p_stNext = p_stEntry;
    else c.p_stHead = p_stEntry;
    p->p_stPrev = p_stEntry;
  } else if (p_stLast) {
    p_stLast->p_stNext = p_stEntry;
    p_stEntry->p_stPrev = p_stLast;
  } else {
    c.p_stHead = p_stEntry;
  }
  fn_vRenumber();
}

// Expects B to rank ahead of A. Both outputs are set to "none" first, so each early return leaves
// a defined result.
void fn_vComputeEntryGap(const stClassificationEntry *p_stA, const stClassificationEntry *p_stB, int32_t lPoint,
                         tdrReal *p_rTimeGap, int32_t *p_lLapGap) {
  *p_rTimeGap = C_rNoTime;
  *p_lLapGap = -1;
  if (!p_stA || !p_stB || lPoint < 0 || lPoint >= C_lNbLapPoints) return;
  const int32_t d = p_stB->lLaps - p_stA->lLaps;
  const bool bNotReached = p_stB->lLastPoint < p_stA->lLastPoint;
  // A time gap needs B less than a full lap ahead: on the same lap, or one lap up but at an
  // earlier point of it. If A has 5 laps and point 1, and B has 6 laps and point 0, the times in
  // row 5 are compared. If A has 4 laps and point 2, and B has 6 and point 0, the difference of 2
  // is reduced to 1 full lap.
  if (d == 0 || (d == 1 && bNotReached)) {
    const int32_t lRow = p_stA->lLaps;
    // Mend: rows past the table hold no times, so no time gap is given there.
    if (lRow < 0 || lRow >= C_lNbClassRows) return;
    const tdrReal rA = p_stA->aa_rPointTimes[lRow][lPoint], rB = p_stB->aa_rPointTimes[lRow][lPoint];
    // C_rNoTime is -1, so subtracting a missing time would give a plausible but false gap.
    if (rA == C_rNoTime || rB == C_rNoTime) return;
    *p_rTimeGap = rA - rB;
  } else {
    *p_lLapGap = d > 1 && bNotReached ? d - 1 : d;
  }
}

namespace {

// The lap-line work of Algorithms 2 step 6: fuel, finishing, gaps and the leaders' board.
void fn_vLapLineCrossed(stClassificationEntry &e) {
  stClassification &c = g_stClassification;
  const int32_t lComp = e.lCompetitor;
  stCompetitor &stComp = g_a_stCompetitor[lComp];
  const tdrReal rFuel = fn_rFuelOf(lComp);
  const tdrReal rUsed = e.rFuelLevel - rFuel;
  // Reports 0 at the first crossing, when no lap is complete, and after a lap on which the fuel
  // level rose.
  e.rFuelUsed = e.lLaps > 0 && rUsed >= 0 ? rUsed : 0;
  e.rFuelLevel = rFuel;
  // The entry has already been re-placed in the race order, so the head and lPosition are current
  // here.
  const bool bLeaderDone = c.p_stHead && c.p_stHead->lState == C_lEntryFinished;
  // Once the leader has finished, any running car finishes at its next lap line, whatever its lap
  // count. In a 10-lap race, a car completing lap 8 after the winner is home is finished too.
  if (e.lLaps >= c.lRaceLaps || bLeaderDone) {
    if (e.lPosition == 0) c.a_ucWinner[0] = c.a_ucWinner[1] = 1;
    e.lState = C_lEntryFinished;
    // Happens once per car, because fn_lRecordTimingLine refuses entries that are no longer
    // running.
    --c.lNbRunning;
    HAB_fn_vCountFinishedCar();
    // A local driver's car is handed to the computer and its sound events are stopped; other cars
    // get a flag bit instead.
    if (fn_bHasLocalDriver(stComp)) {
      fn_vSetComputerDriver(&stComp);
      SND_fn_vStopObjectEvents(static_cast<uint32_t>(lComp));
    } else {
      stComp.aucFlags[0] |= 0x80;
    }
  }
  // The old gap must be saved before the next call overwrites it.
  e.rPrevGapTime = e.rGapTime;
  e.lPrevGapLaps = e.lGapLaps;
  e.lPrevGapCar = e.lGapCar;
  fn_vComputeEntryGap(&e, e.p_stPrev, 0, &e.rGapTime, &e.lGapLaps);
  e.lGapCar = e.p_stPrev ? e.p_stPrev->lCompetitor : -1;
  // The leader's crossing opens a new board: the slots are emptied and fill again as the followers
  // cross the line.
  if (e.lPosition == 0) {
    for (stLeaderSlot &s : c.a_stLeaders) s = {nullptr, C_rNoTime, -1};
    c.a_stLeaders[0].p_stEntry = &e;
  } else if (e.lPosition < C_lNbLeaderSlots) {
    stLeaderSlot &s = c.a_stLeaders[e.lPosition];
    s.p_stEntry = &e;
    fn_vComputeEntryGap(&e, c.p_stHead, 0, &s.rGapTime, &s.lGapLaps);
  }
}

// Points must come in the order 0, 1, 2, 0. A repeated crossing is refused, and after a missed
// intermediate nothing is accepted until the car passes that one.
bool fn_bExpectedPoint(int32_t lLastPoint, int32_t lPoint) {
  if (lPoint < 0 || lPoint >= C_lNbLapPoints) return false;
  return lPoint == (lLastPoint == 2 ? 0 : lLastPoint + 1);
}

} // namespace

int32_t fn_lRecordTimingLine(int32_t lComp, int32_t lPoint, tdrReal rTime) {
  stClassification &c = g_stClassification;
  if (!fn_bIsEntry(lComp)) return -1;
  stClassificationEntry &e = g_a_stClassificationEntry[lComp];
  if (e.lState != C_lEntryRunning || !fn_bExpectedPoint(e.lLastPoint, lPoint)) return -1;
  // The lap count rises before the row is chosen, so row n starts with the line crossing that
  // completed lap n, followed by the intermediates of the next lap.
  if (lPoint == 0) {
    e.rLapLineTime = rTime;
    e.lMark = 0;
    ++e.lLaps;
  }
  const bool bInTable = e.lLaps >= 0 && e.lLaps < C_lNbClassRows;
  if (bInTable) e.aa_rPointTimes[e.lLaps][lPoint] = rTime;
  e.lLastPoint = lPoint;
  // Mend: laps past the table are counted and ranked but no longer timed.
  if (e.lLaps > 0 && bInTable) {
    // A lap is measured from the line time in the row before, an intermediate from the line time
    // in its own row. With line times of 100 s in row 1 and 190 s in row 2, the lap took 90 s;
    // intermediate 1 at 220 s then gives 30 s.
    const tdrReal rStart = lPoint == 0 ? e.aa_rPointTimes[e.lLaps - 1][0] : e.aa_rPointTimes[e.lLaps][0];
    const tdrReal rTimeTaken = rTime - rStart;
    if (rStart != C_rNoTime && rTimeTaken < e.a_rBestTimes[lPoint]) {
      // Must be decided before the best time is overwritten. If this car already holds the fastest
      // lap, the comparison would otherwise be between the new time and itself, and the
      // improvement would be missed.
      const bool bFastest = lPoint == 0 && (!c.p_stFastest || rTimeTaken < c.p_stFastest->a_rBestTimes[0]);
      e.a_rBestTimes[lPoint] = rTimeTaken;
      if (bFastest) {
        c.p_stFastest = &e;
        c.a_ucNewFastestLap[0] = c.a_ucNewFastestLap[1] = 1;
      }
    }
  }
  // The order has to be updated before the lap-line work, which reads the position and the car
  // ahead; the HUD calls come last so that they find finished data.
  fn_vReplaceInRaceOrder(&e);
  if (lPoint == 0) fn_vLapLineCrossed(e);
  HAB_fn_vShowRaceGapsIfRace(lPoint, lComp);
  HAB_fn_lQueueTimingPanels(C_a_lPanelKind[lPoint], lComp);
  return 0;
}

void fn_vResetSplitRecords() {
  stTimeTrialState &t = g_stTimeTrial;
  t.lLaps = -1;
  t.lLastPoint = 2;
  t.rLapStartTime = 0;
  for (int32_t i = 0; i < C_lNbLapPoints; ++i) t.a_rCurrent[i] = t.a_rPrevious[i] = 0;
  t.rBestLap = C_rNoBestTime;
  t.a_rBestSplit[0] = t.a_rBestSplit[1] = C_rNoBestTime;
  t.rLastLap = 0;
  t.rLastLapDiff = 0;
}

int32_t fn_lRecordTimeTrialSplit(int32_t lComp, int32_t lPoint, tdrReal rTime) {
  stTimeTrialState &t = g_stTimeTrial;
  // Time attack follows competitor 0 alone, with the same point sequence as a race.
  if (lComp != 0 || !fn_bExpectedPoint(t.lLastPoint, lPoint)) return -1;
  if (lPoint == 0) {
    t.rLapStartTime = rTime;
    ++t.lLaps;
  }
  // The old value moves to a_rPrevious before it is replaced; the lap time below is the difference
  // between the two line times.
  t.a_rPrevious[lPoint] = t.a_rCurrent[lPoint];
  t.a_rCurrent[lPoint] = rTime;
  t.lLastPoint = lPoint;
  if (t.lLaps > 0 && lPoint == 0) {
    const bool bFirst = t.lLaps == 1 || t.rBestLap == C_rNoBestTime;
    t.rLastLap = rTime - t.a_rPrevious[0];
    // Compared with the best before this lap can replace it, so a negative value means an
    // improvement of that size.
    t.rLastLapDiff = bFirst ? 0 : t.rLastLap - t.rBestLap;
    if (bFirst || t.rLastLapDiff < 0) {
      t.rBestLap = t.rLastLap;
      // At the line, a_rCurrent[1] and [2] still belong to the lap just ended, and a_rPrevious[0]
      // is its start. Line at 10 s, intermediates at 40 and 70 s and line again at 100 s give a 90
      // s lap with splits of 30 and 60 s, both measured from the line.
      t.a_rBestSplit[0] = t.a_rCurrent[1] - t.a_rPrevious[0];
      t.a_rBestSplit[1] = t.a_rCurrent[2] - t.a_rPrevious[0];
    }
  }
  HAB_fn_vShowTimeAttackSplit(lPoint, lComp);
  return 0;
}

int32_t fn_lDispatchTimingLine(int32_t lComp, int32_t lPoint, tdrReal rTime) {
  return g_ucGameMode == 6 ? fn_lRecordTimeTrialSplit(lComp, lPoint, rTime)
                           : fn_lRecordTimingLine(lComp, lPoint, rTime);
}

void fn_vRetireFromClassification(stCompetitor *p_stComp) {
  // Mend: a car another machine drives leaves the race on that machine's word alone
  // (fn_vRetireRemoteFromClassification). This machine's own physics of the car shown
  // (its suspension, its fuel, drawn from where it is shown) took such cars out here and
  // nowhere else, and the machines classified them apart.
  if (p_stComp && (p_stComp->ulFlags & C_ulCompRemote)) return;
  fn_vRetireRemoteFromClassification(p_stComp);
}

void fn_vRetireRemoteFromClassification(stCompetitor *p_stComp) {
  const int32_t lComp = p_stComp ? fn_lCompetitorIndex(p_stComp) : -1;
  if (!fn_bIsEntry(lComp)) return;
  stClassificationEntry &e = g_a_stClassificationEntry[lComp];
  // This check keeps lNbRunning right when a car is reported out twice or has already finished.
  // The entry stays in the race order.
  if (e.lState != C_lEntryRunning) return;
  e.lState = C_lEntryOut;
  HAB_fn_vAddRetiredCar(lComp, e.lLaps);
  --g_stClassification.lNbRunning;
  e.lMark = 0;
}

void fn_vReinstateInClassification(stCompetitor *p_stComp) {
  const int32_t lComp = p_stComp ? fn_lCompetitorIndex(p_stComp) : -1;
  if (!fn_bIsEntry(lComp)) return;
  stClassificationEntry &e = g_a_stClassificationEntry[lComp];
  // A finished entry is left as it is; one that is out goes back into the running count that its
  // retirement lowered.
  if (e.lState != C_lEntryOut) return;
  e.lState = C_lEntryRunning;
  ++g_stClassification.lNbRunning;
}

void fn_vReinstateAllInClassification() {
  for (int32_t i = 0; i < C_lNbMaxInitialised && i < g_stClassification.lNbEntries; ++i)
    fn_vReinstateInClassification(&g_a_stCompetitor[i]);
}

int32_t fn_lSetEntryMark(int32_t lComp, int32_t lValue) {
  if (!fn_bIsEntry(lComp)) return -1;
  stClassificationEntry &e = g_a_stClassificationEntry[lComp];
  if (e.lState != C_lEntryRunning) {
    e.lMark = 0;
    return 0;
  }
  e.lMark = lValue;
  // The first car in track order raises the final-lap flag when it is marked with one lap or less
  // to go. In a 10-lap race that holds from 9 completed laps, as 9 + 1 >= 10.
  if (lValue != 0 && e.lTrackOrder == 0 && e.lLaps + 1 >= g_stClassification.lRaceLaps)
    g_stClassification.ucFinalLap = 1;
  return 0;
}

// ---- queries ----

const int32_t *fn_p_lGetEntryFlags(int32_t lComp) {
  // The array is shared between calls: the next call overwrites it, so flags for two cars cannot
  // be held through two returned pointers.
  static int32_t s_a_lFlags[5];
  std::memset(s_a_lFlags, 0, sizeof s_a_lFlags);
  const stClassificationEntry *p_stE = fn_p_stEntryOf(lComp);
  if (!p_stE) return s_a_lFlags;
  s_a_lFlags[C_lFlagLastLap] = g_stClassification.lRaceLaps - p_stE->lLaps == 1;
  s_a_lFlags[C_lFlagFastest] = g_stClassification.p_stFastest == p_stE;
  s_a_lFlags[C_lFlagNoLap] = p_stE->lLaps <= 0;
  s_a_lFlags[C_lFlagWinner] = p_stE->lState == C_lEntryFinished && p_stE->lPosition == 0;
  s_a_lFlags[C_lFlagFinished] = p_stE->lState == C_lEntryFinished;
  return s_a_lFlags;
}

const int32_t *fn_p_lGetLapDisplayFlags(int32_t lComp) {
  static int32_t s_a_lFlags[4];
  std::memset(s_a_lFlags, 0, sizeof s_a_lFlags);
  const stClassificationEntry *p_stE = fn_p_stEntryOf(lComp);
  if (!p_stE) return s_a_lFlags;
  const int32_t lLaps = g_stClassification.lRaceLaps, lLeft = lLaps - p_stE->lLaps;
  bool bMilestone = p_stE->lLaps == 0 || lLeft <= 3;
  // Halving marks the laps left at which the display is due. A 60-lap race gives 30, 15, 7 and 3,
  // besides the start and the last three laps.
  for (int32_t lHalf = lLaps / 2; lHalf >= 3 && !bMilestone; lHalf /= 2) bMilestone = lLeft == lHalf;
  s_a_lFlags[C_lFlagMilestone] = bMilestone;
  const stClassificationEntry *p_stLeader = g_stClassification.p_stHead;
  if (p_stLeader && p_stLeader->lLaps >= 1) {
    s_a_lFlags[C_lFlagLeaderHasLap] = 1;
    s_a_lFlags[C_lFlagLeaderRecent] = g_rRaceTime - p_stLeader->rLapLineTime < 45 * C_rOne;
  }
  // Both this car and the one ahead need two completed laps.
  s_a_lFlags[C_lFlagGapDue] = p_stE->lLaps >= 2 && p_stE->p_stPrev && p_stE->p_stPrev->lLaps >= 2;
  return s_a_lFlags;
}

// The outputs are written only when true is returned.
bool fn_bGetCarAhead(int32_t lComp, int32_t *p_lAhead, int32_t *p_lViewport) {
  const stClassificationEntry *p_stE = fn_p_stEntryOf(lComp);
  if (!p_stE || !p_stE->p_stPrev) return false;
  *p_lAhead = p_stE->p_stPrev->lCompetitor;
  *p_lViewport = HAB_fn_lGetViewportOfCompetitor(*p_lAhead);
  return true;
}

bool fn_bGetRunningCarAhead(int32_t lComp, int32_t *p_lAhead, int32_t *p_lViewport) {
  const stClassificationEntry *p_stE = fn_p_stEntryOf(lComp);
  if (!p_stE || !p_stE->p_stPrev || p_stE->p_stPrev->lState != C_lEntryRunning || p_stE->p_stPrev->lLaps < 1)
    return false;
  return fn_bGetCarAhead(lComp, p_lAhead, p_lViewport);
}

int32_t fn_lGetFirstRunningCar() {
  int32_t k = 0;
  for (const stClassificationEntry *p = g_stClassification.p_stHead; p && k < C_lNbClassEntries; p = p->p_stNext, ++k)
    if (p->lState == C_lEntryRunning) return p->lCompetitor;
  return -1;
}

int32_t fn_lGetLastFinishedCar() {
  const stClassificationEntry *p_stLast = nullptr;
  int32_t k = 0;
  for (const stClassificationEntry *p = g_stClassification.p_stHead; p && k < C_lNbClassEntries; p = p->p_stNext, ++k)
    if (p->lState == C_lEntryFinished) p_stLast = p;
  // With no finisher the head is returned instead, so a caller that needs a finished car must
  // check the state, as fn_vParkFinishers does.
  if (!p_stLast) p_stLast = g_stClassification.p_stHead;
  return p_stLast ? p_stLast->lCompetitor : -1;
}

bool fn_bIsAnyEntryMarked() {
  for (int32_t i = 0; i < g_stClassification.lNbEntries; ++i)
    if (g_a_stClassificationEntry[i].lMark) return true;
  return false;
}

// Leaves out retired cars that are more than 4 laps behind the leader. With the leader on 20 laps,
// a car out after 16 is listed and one out after 15 is not.
void fn_vListClassifiedCars(stCarList *p_stList) {
  p_stList->lCount = 0;
  const stClassificationEntry *p_stLeader = g_stClassification.p_stHead;
  int32_t k = 0;
  for (const stClassificationEntry *p = p_stLeader; p && k < C_lNbClassEntries; p = p->p_stNext, ++k)
    if (p->lState != C_lEntryOut || p_stLeader->lLaps - p->lLaps <= 4)
      p_stList->a_lCompetitors[p_stList->lCount++] = p->lCompetitor;
}

void fn_vListCarsByDistanceShare(stCarList *p_stList, int32_t lAbove) {
  p_stList->lCount = 0;
  const stClassificationEntry *p_stLeader = g_stClassification.p_stHead;
  int32_t k = 0;
  for (const stClassificationEntry *p = p_stLeader; p && k < C_lNbClassEntries; p = p->p_stNext, ++k) {
    // Tests for nine tenths of the leader's laps without a division. With the leader on 50 laps,
    // 45 qualifies (450 >= 450) and 44 does not. The leader counts as above in any case.
    const bool bAbove = p->lPosition == 0 || int64_t{p->lLaps} * 10 >= int64_t{p_stLeader->lLaps} * 9;
    // Calls with lAbove zero and non-zero split the field into two lists that share no car.
    if (bAbove == (lAbove != 0)) p_stList->a_lCompetitors[p_stList->lCount++] = p->lCompetitor;
  }
}

void fn_vComputeRaceProgress(const stClassificationEntry *p_stEntry, int32_t lUnit, tdrReal *p_rDistance,
                             tdrReal *p_rSpeed) {
  *p_rDistance = 0;
  *p_rSpeed = 0;
  if (!p_stEntry || p_stEntry->lLaps <= 0) return;
  const int32_t lCircuit =
      g_lSelectedCircuit >= 0 && g_lSelectedCircuit < C_lNbMaxCircuitEntries ? g_lSelectedCircuit : 0;
  // The product is kept in 64 bits, and the speed below is worked out from it rather than from the
  // saturated distance.
  const int64_t llDistance = int64_t{p_stEntry->lLaps} * g_a_stCircuitEntries[lCircuit].rLapLength;
  *p_rDistance = fn_lSaturateTo32(llDistance);
  // The factors are 16.16 values. 50000 m in 1000 s is 50 m/s, which comes out as about 180 km/h.
  const int64_t llFactor = lUnit == 0 ? 235930 : 147456; // 3.6 km/h, 2.25 mph per m/s
  if (p_stEntry->rLapLineTime > 0) *p_rSpeed = fn_lSaturateTo32(llDistance * llFactor / p_stEntry->rLapLineTime);
}

int32_t fn_lGetFastestLapFlag(int32_t lView) {
  return lView >= 0 && lView < 2 ? g_stClassification.a_ucNewFastestLap[lView] : 0;
}

// Reading and clearing are one step, so a view gets the news once. Each view has its own byte and
// does not use up the other's.
bool fn_bTakeFastestLapFlag(int32_t lView) {
  if (!fn_lGetFastestLapFlag(lView)) return false;
  g_stClassification.a_ucNewFastestLap[lView] = 0;
  return true;
}

bool fn_bTakeWinnerFlag(int32_t lView) {
  if (lView < 0 || lView >= 2 || !g_stClassification.a_ucWinner[lView]) return false;
  g_stClassification.a_ucWinner[lView] = 0;
  return true;
}

int32_t fn_lGetPreviousTrackCar(int32_t lView) { return fn_lTrackNeighbour(lView, -1); }
int32_t fn_lGetNextTrackCar(int32_t lView) { return fn_lTrackNeighbour(lView, 1); }

void fn_vParkFinishers() {
  const int32_t lLast = fn_lGetLastFinishedCar();
  const stClassificationEntry *p_stLast = fn_p_stEntryOf(lLast);
  // Also covers the fallback to the head when nobody has finished.
  if (!p_stLast || p_stLast->lState != C_lEntryFinished) return;
  int32_t k = 0;
  for (const stClassificationEntry *p = g_stClassification.p_stHead; p && p != p_stLast && k < C_lNbClassEntries;
       p = p->p_stNext, ++k)
    if (p->lState == C_lEntryFinished) fn_vParkCompetitor(&g_a_stCompetitor[p->lCompetitor]);
}

bool fn_bTimingFinished(int32_t lComp) {
  const stClassificationEntry *p_stEntry = fn_p_stEntryOf(lComp);
  if (p_stEntry && p_stEntry->lState == C_lEntryFinished) return true;
  // A race won at once finishes the cars in their timing records.
  return lComp >= 0 && lComp < C_lNbTimingRecords && (g_a_stTimingRecord[lComp].ulFlags & C_ulTimingFinished);
}

bool fn_bTimingOut(int32_t lComp) {
  const stClassificationEntry *p_stEntry = fn_p_stEntryOf(lComp);
  if (p_stEntry && p_stEntry->lState == C_lEntryOut) return true;
  return lComp >= 0 && lComp < C_lNbTimingRecords && (g_a_stTimingRecord[lComp].ulFlags & C_ulTimingOut);
}

// Sets the flag in the timing record alone; the entry's state and the running count stay as they
// are, and fn_bTimingOut reports the car through its second test.
void fn_vMarkNotClassified(int32_t lComp) {
  if (lComp >= 0 && lComp < C_lNbTimingRecords) g_a_stTimingRecord[lComp].ulFlags |= C_ulTimingOut;
}

int32_t fn_lRacePosition(int32_t lComp) {
  const stClassificationEntry *p_stEntry = fn_p_stEntryOf(lComp);
  return p_stEntry ? p_stEntry->lPosition + 1 : 0;
}

int32_t fn_lLapsCompleted(int32_t lComp) {
  const stClassificationEntry *p_stEntry = fn_p_stEntryOf(lComp);
  return p_stEntry && p_stEntry->lLaps > 0 ? p_stEntry->lLaps : 0;
}

tdrReal fn_rBestLapTime(int32_t lComp) {
  const stClassificationEntry *p_stEntry = fn_p_stEntryOf(lComp);
  if (!p_stEntry || p_stEntry->a_rBestTimes[0] == C_rNoBestTime || p_stEntry->a_rBestTimes[0] < 0) return 0;
  return p_stEntry->a_rBestTimes[0];
}

tdrReal fn_rFinishTime(int32_t lComp) {
  const stClassificationEntry *p_stEntry = fn_p_stEntryOf(lComp);
  // A finished entry accepts no more crossings, so its last lap-line time remains the finishing
  // time.
  return p_stEntry && p_stEntry->lState == C_lEntryFinished ? p_stEntry->rLapLineTime : 0;
}

tdrReal fn_rFirstFinishTime() {
  tdrReal rFirst = 0;
  for (int32_t i = 0; i < g_stClassification.lNbEntries; ++i) {
    const tdrReal r = fn_rFinishTime(i);
    // 0 stands for "none" both in r and in rFirst, so unfinished cars are skipped and the first
    // valid time is taken as it is.
    if (r > 0 && (rFirst == 0 || r < rFirst)) rFirst = r;
  }
  return rFirst;
}

int32_t fn_lCarAtPosition(int32_t lPosition) {
  // Counting starts at 1 to match the numbering of fn_lRacePosition; position 0 or one past the
  // field yields -1.
  int32_t k = 1;
  for (const stClassificationEntry *p = g_stClassification.p_stHead; p && k <= g_stClassification.lNbEntries;
       p = p->p_stNext, ++k)
    if (k == lPosition) return p->lCompetitor;
  return -1;
}
