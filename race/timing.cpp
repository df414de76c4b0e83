// Race timing: the timing records, the ranking array and the timing actions.
#include "race/timing.h"

#include <cstring>

#include "core/dict.h"
#include "core/error.h"
#include "core/typedcodes.h"
#include "overlay/overlay_pending.h"
#include "race/classification.h"
#include "race/events.h"
#include "race/race_pending.h"
#include "race/roster.h"
#include "race/trackcursor.h"
#include "replay/replay_records.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/damage_services.h"
#include "sim/trigger.h"

// Keeps the running order and times of a race in one record per competitor and a ranking array of
// pointers into those records. A record's rank and its index in the array have to change together,
// so moves go through one swap helper. fn_vInitRaceTiming has to run first, once the competitors
// exist and are placed. During the race the event actions turn a trigger context into a competitor
// number and pass it on with the line and race clock; the recording functions then move the record
// up the ranking and note best laps and finishes. The gap functions only read this state.
stTimingRecord g_a_stTimingRecord[C_lNbTimingRecords];
stTimingRecord *g_a_p_stRanking[C_lNbTimingRecords + 1];
stRaceTimingState g_stRaceTiming;
int32_t g_a_lLastTimingLine[C_lNbTimingRecords];
uint8_t g_a_ucTimingDisplayBytes[3];
int32_t g_lTimingDisplayWord;

// Clamped to 0 to 26, so a loop up to this count stays inside the record table: 30 competitors
// give 26, a negative count gives 0.
int32_t fn_lNbTimedCars() {
  if (g_lNbCompetitors < 0) return 0;
  return g_lNbCompetitors < C_lNbTimingRecords ? g_lNbCompetitors : C_lNbTimingRecords;
}

namespace {

bool fn_bTimedCar(int32_t lComp) { return lComp >= 0 && lComp < fn_lNbTimedCars(); }

// Gives -1 for a missing context, a missing car or a car without a timing record. The actions then
// time nothing but still go on to the next node.
int32_t fn_lContextCompetitor(void *p_vContext) {
  const stTriggerContext *p_stContext = static_cast<const stTriggerContext *>(p_vContext);
  if (!p_stContext || !p_stContext->p_stCar) return -1;
  const int32_t lComp = p_stContext->p_stCar->lCarIndex;
  return fn_bTimedCar(lComp) ? lComp : -1;
}

stEventAction *fn_p_stNextNode(stEventAction *p_stNode) { return p_stNode ? p_stNode->p_stNext : nullptr; }

// Kept within 1 to 4, so this value minus one is a valid column of a split row even when the
// circuit has no timing points.
int32_t fn_lNbSplitColumns() {
  if (g_lNbTimingPoints < 1) return 1;
  return g_lNbTimingPoints < NB_MAX_INTER_PAR_TOUR ? g_lNbTimingPoints : NB_MAX_INTER_PAR_TOUR;
}

bool fn_bFollowedByView(int32_t lComp) {
  return fn_lViewFollowedCar(0) == lComp || (g_bSplitScreen && fn_lViewFollowedCar(1) == lComp);
}

// Swaps the record at rank r with the one at rank r - 1.
void fn_vSwapWithAhead(uint32_t ulRank) {
  // The caller must make sure that ulRank is above 1, otherwise a car would land in entry 0.
  // Pointers and ranks change together, because fn_lMoveUpRanking refuses a record whose rank and
  // entry disagree.
  stTimingRecord *p_stMe = g_a_p_stRanking[ulRank], *p_stAhead = g_a_p_stRanking[ulRank - 1];
  g_a_p_stRanking[ulRank - 1] = p_stMe;
  g_a_p_stRanking[ulRank] = p_stAhead;
  p_stMe->ulRank = ulRank - 1;
  if (p_stAhead) p_stAhead->ulRank = ulRank;
}

// True when the record r should pass the record o ahead of it: by laps, then by split,
// then (bTimes) by an earlier crossing at equal laps and split.
bool fn_bPasses(const stTimingRecord &r, const stTimingRecord &o, bool bTimes) {
  // A finished car can't be passed here, however far the other has driven. Otherwise laps decide
  // before splits: lap 4 split 0 passes lap 3 split 3.
  if (o.ulFlags & C_ulTimingFinished) return false;
  if (r.ucLapCounter != o.ucLapCounter) return r.ucLapCounter > o.ucLapCounter;
  if (r.ucSplitCounter != o.ucSplitCounter) return r.ucSplitCounter > o.ucSplitCounter;
  // The comparison is strict, so two cars with the same crossing time keep their order.
  return bTimes && o.rLastCrossingTime > r.rLastCrossingTime;
}

// Moves a record up the ranking; the number of places gained.
int32_t fn_lMoveUpRanking(int32_t lComp, bool bTimes) {
  stTimingRecord &r = g_a_stTimingRecord[lComp];
  const uint32_t ulCount = static_cast<uint32_t>(fn_lNbTimedCars());
  // A record that isn't the one its rank's entry points at stays where it is. When the cars all
  // start ranked 1, this holds back all but the last of them.
  if (r.ulRank < 1 || r.ulRank > ulCount || g_a_p_stRanking[r.ulRank] != &r) return 0;
  int32_t lGained = 0;
  // Climbs one place at a time and stops at the first car it may not pass, so the cars it
  // overtakes keep their order among themselves.
  while (r.ulRank > 1 && g_a_p_stRanking[r.ulRank - 1] && fn_bPasses(r, *g_a_p_stRanking[r.ulRank - 1], bTimes)) {
    fn_vSwapWithAhead(r.ulRank);
    ++lGained;
  }
  return lGained;
}

// Never gives null, so the result can go straight into a message or a record entry.
const char *fn_szDriverName(int32_t lComp) {
  const stRosterDriver *p_stDriver = g_a_stCompetitor[lComp].p_stRosterDriver;
  return p_stDriver ? p_stDriver->szName : "";
}

} // namespace

// Compares addresses, so the caller must pass the very line object the timing point refers to, not
// a copy.
int32_t fn_lFindTimingLine(const stTriggerLine *p_stLine) {
  if (!p_stLine || !g_p_stTimingPoints) return -1;
  for (int32_t i = 0; i < g_lNbTimingPoints && i < NB_MAX_INTER_PAR_TOUR; ++i)
    if (g_p_stTimingPoints[i].p_stLine == p_stLine) return i;
  return -1;
}

void fn_vInitRaceTiming() {
  g_stRaceTiming.lRaceOver = 0;
  g_stRaceTiming.lCodesWord = 0;
  // A fifth timing line would have no column in the split rows, so the race stops here instead of
  // starting.
  if (g_lNbTimingPoints > NB_MAX_INTER_PAR_TOUR) fn_vFatalError("MEMORY", "STATIC", "NB_MAX_INTER_PAR_TOUR");
  g_stRaceTiming.ucNbFinished = 0;
  g_stRaceTiming.ucNbHumansFinished = 0;
  g_stRaceTiming.rFirstFinishTime = 0;
  g_rRaceTime = 0;
  g_stRaceTiming.ucNextFinishPosition = 1;
  g_stRaceTiming.lKeysWord = 0;
  std::memset(g_a_stTimingRecord, 0, sizeof g_a_stTimingRecord);
  // Entries without a car must be null, because the ranking and gap functions test for that before
  // they follow a neighbour.
  std::memset(g_a_p_stRanking, 0, sizeof g_a_p_stRanking);
  int32_t a_lGrid[C_lNbClassEntries];
  fn_vComputeGridPositions(a_lGrid);
  // With this option the cars share rank 1 and each pass of the loop overwrites entry 1, which
  // ends up holding the last car. Otherwise grid position 0 becomes rank 1, position 1 rank 2 and
  // so on.
  const bool bAllFirst = (g_ulRaceOptions & 4u) != 0;
  for (int32_t i = 0; i < fn_lNbTimedCars(); ++i) {
    stTimingRecord &r = g_a_stTimingRecord[i];
    r.ucSplitCounter = 0;
    r.p_a_rSplitTable = r.aa_rSplitTimes;
    r.ulRank = bAllFirst ? 1u : static_cast<uint32_t>(a_lGrid[i] + 1);
    g_a_p_stRanking[r.ulRank] = &r;
    g_a_lLastTimingLine[i] = -1;
  }
  g_stRaceTiming.lBestLapHolder = -1;
  // This points into the record table cleared above. Kept from the previous race, it would lead to
  // a time of 0 that no lap could beat.
  g_stRaceTiming.p_rBestLap = nullptr;
  std::memset(g_stRaceTiming.a_ucBestSplits, 0, sizeof g_stRaceTiming.a_ucBestSplits);
  RECORDS_fn_vLoadRecordsFile(g_szCircuitName, g_lRecordsVariant > 0 ? 1 : 0);
  std::memset(g_a_ucTimingDisplayBytes, 0, sizeof g_a_ucTimingDisplayBytes);
  g_lTimingDisplayWord = 0;
}

stEventAction *fn_p_stActionChronoInter(void *, void *p_vContext, stEventAction *p_stNode) {
  const int32_t lComp = fn_lContextCompetitor(p_vContext);
  if (lComp >= 0) {
    // The context can be read without another test, since a competitor number from 0 up is given
    // only for a context with a car. A line that isn't a timing line is stored and passed on as
    // -1.
    const int32_t lLine = fn_lFindTimingLine(static_cast<const stTriggerContext *>(p_vContext)->p_stLine);
    g_a_lLastTimingLine[lComp] = lLine;
    fn_lDispatchTimingLine(lComp, lLine, g_rRaceTime);
  }
  return fn_p_stNextNode(p_stNode);
}

stEventAction *fn_p_stActionChronoLap(void *, void *p_vContext, stEventAction *p_stNode) {
  const int32_t lComp = fn_lContextCompetitor(p_vContext);
  if (lComp >= 0) {
    // The lap line is passed as number 0 without a search, and g_a_lLastTimingLine is left alone.
    // The cursor hook follows the dispatch and receives 1 here, while fn_p_stActionChronoLapHook
    // passes 0.
    fn_lDispatchTimingLine(lComp, 0, g_rRaceTime);
    if (g_bArcsLoaded) fn_vCursorLineHook(lComp, 1);
  }
  return fn_p_stNextNode(p_stNode);
}

stEventAction *fn_p_stActionChronoLapHook(void *, void *p_vContext, stEventAction *p_stNode) {
  const int32_t lComp = fn_lContextCompetitor(p_vContext);
  if (lComp >= 0 && g_bArcsLoaded) fn_vCursorLineHook(lComp, 0);
  return fn_p_stNextNode(p_stNode);
}

// Expects the record to be up to date already: lap time stored, lap counter advanced and split
// counter back at 0.
void fn_vRecordLapCrossing(int32_t lComp) {
  if (!fn_bTimedCar(lComp)) return;
  stTimingRecord &r = g_a_stTimingRecord[lComp];
  // The old rank is kept because, after the climb, its entry holds the car that was directly
  // ahead. With A, B, C in order and C climbing to first, the order is C, A, B and entry 3 gives
  // B.
  const uint32_t ulBefore = r.ulRank;
  const int32_t lGained = fn_lMoveUpRanking(lComp, true);
  if (lGained > 0 && fn_bFollowedByView(lComp)) g_bHudPositionChanged = 1;
  // The car just passed is the followed one: it lost a place.
  if (lGained > 0 && ulBefore <= static_cast<uint32_t>(fn_lNbTimedCars()) && g_a_p_stRanking[ulBefore]) {
    const int32_t lPassed = static_cast<int32_t>(g_a_p_stRanking[ulBefore] - g_a_stTimingRecord);
    if (fn_bFollowedByView(lPassed)) {
      g_bHudPositionChanged = 1;
      g_bHudLostPosition = 1;
    }
  }
  // The counter gives the lap being driven, so the lap just completed is one less: counter 3 reads
  // lap 2. Counter 1 means the first lap has only begun and there is nothing to compare.
  if (r.ucSplitCounter != 0 || r.ucLapCounter <= 1) return;
  // Mend: laps beyond the lap table are driven but no longer timed.
  const int32_t lLap = r.ucLapCounter - 1;
  if (lLap >= C_lNbTimingLaps) return;
  const tdrReal *p_rLap = &r.a_rLapTimes[lLap];
  if (!g_stRaceTiming.p_rBestLap || *p_rLap < *g_stRaceTiming.p_rBestLap) {
    g_stRaceTiming.lBestLapHolder = lComp;
    // Keeps the address of the time inside the record rather than a copy. An equal lap later
    // doesn't take the best lap from its holder.
    g_stRaceTiming.p_rBestLap = p_rLap;
    g_bHudBestLap = 1;
  }
  RECORDS_fn_lInsertLapRecord(*p_rLap, r.aa_rSplitTimes[lLap], RECORDS_fn_lNbTimingSectors(), fn_szDriverName(lComp),
                              &g_stRecords.stBestLaps, 1);
}

void fn_vInsertInRanking(int32_t lComp) {
  // Crossing times are left out here, so a car level on laps and split stays behind.
  if (fn_bTimedCar(lComp)) fn_lMoveUpRanking(lComp, false);
}

void fn_vRecordTimingCrossing(int32_t lComp, tdrReal rTime) {
  if (!fn_bTimedCar(lComp)) return;
  stTimingRecord &r = g_a_stTimingRecord[lComp];
  const int32_t lLaps = g_stClassification.lRaceLaps > 0 ? g_stClassification.lRaceLaps : 1;
  // Mend: the last lap is timed only while it fits the tables.
  if (lLaps < C_lNbTimingLaps) {
    // Both durations are measured from the previous crossing and lap start, so they must be worked
    // out before the two assignments below overwrite these.
    r.a_rLapTimes[lLaps] = rTime - r.rLastCrossingTime;
    r.aa_rSplitTimes[lLaps][fn_lNbSplitColumns() - 1] = rTime - r.rLapStartTime;
  }
  r.rLastCrossingTime = rTime;
  r.rLapStartTime = rTime;
  r.ucSplitCounter = 0;
  // One more than the race laps, held at 255 because the counter is a byte. After a 5-lap race it
  // is 6, so the call below finds lap 5 as the one completed.
  r.ucLapCounter = static_cast<uint8_t>(lLaps + 1 < 255 ? lLaps + 1 : 255);
  fn_vRecordLapCrossing(lComp);
  // Among the finishers the earlier crossing ranks first.
  while (r.ulRank > 1 && g_a_p_stRanking[r.ulRank - 1] &&
         (g_a_p_stRanking[r.ulRank - 1]->ulFlags & C_ulTimingFinished) &&
         g_a_p_stRanking[r.ulRank - 1]->rLastCrossingTime > rTime)
    fn_vSwapWithAhead(r.ulRank);
  // From here on fn_bPasses lets nobody past this record. Only the loop above can still move it
  // back, when a later call brings an earlier time: a finish at 100 s goes ahead of one at 101 s.
  r.ulFlags |= C_ulTimingFinished;
  ++g_stRaceTiming.ucNbFinished;
  ++g_stRaceTiming.ucNextFinishPosition;
  // Computer cars stop here: they count as finished, but give no message or race record and don't
  // help to end the race. The first finish time is therefore that of the first human.
  if (!fn_bIsHumanCar(&g_a_stCompetitor[lComp])) return;
  const stErrorArg a_stArgs[] = {fn_stMakeErrorArg(fn_szDriverName(lComp)), fn_stMakeErrorArg(r.ulRank)};
  fn_ulFormatErrorText(g_szHudMessage, sizeof g_szHudMessage, DIC_fn_szGetText(&DIC_GAM, "AFFICH", "PRANKED"), a_stArgs,
                       2);
  g_bHudMessage = 1;
  if (g_stRaceTiming.rFirstFinishTime == 0) g_stRaceTiming.rFirstFinishTime = rTime;
  ++g_stRaceTiming.ucNbHumansFinished;
  // The race is over once the humans are in, even if computer cars are still driving.
  if (g_stRaceTiming.ucNbHumansFinished >= g_lNbRaceHumans) g_stRaceTiming.lRaceOver = 1;
  const tdrReal rLap = lLaps < C_lNbTimingLaps ? r.a_rLapTimes[lLaps] : 0;
  // The race table keeps the lap times of laps 1 onwards as the entry's splits.
  const int32_t lTimedLaps = lLaps < C_lNbTimingLaps - 1 ? lLaps : C_lNbTimingLaps - 1;
  // The times start at row 1 of an 80-row table, so at most 79 can be passed; a 5-lap race passes
  // 5.
  if (RECORDS_fn_lInsertLapRecord(rTime, &r.a_rLapTimes[1], lTimedLaps, fn_szDriverName(lComp), &g_stRecords.stRaces,
                                  1) == 1 &&
      rLap >= 0)
    g_bHudRecord = 1;
}

uint8_t fn_ucCarLapCounter(const stCar *p_stCar) {
  if (!p_stCar || p_stCar->lCarIndex < 0 || p_stCar->lCarIndex >= C_lNbTimingRecords) return 0;
  return g_a_stTimingRecord[p_stCar->lCarIndex].ucLapCounter;
}

tdrReal fn_rRunningTotal(int32_t lComp) {
  if (!fn_bTimedCar(lComp)) return 0;
  return g_a_stTimingRecord[lComp].rLastCrossingTime;
}

namespace {

// Race clock at the car's split s of lap l, summed from its split table (the lap start
// plus the split), -1 when that lap is outside the table.
tdrReal fn_rTimeAtSplit(const stTimingRecord &r, int32_t lLap, int32_t lSplit) {
  // The start of a lap is the sum of the laps before it. With laps of 60 s and 58 s, lap 3 at
  // split 0 gives 118 s.
  if (lLap < 1 || lLap >= C_lNbTimingLaps || lSplit < 0 || lSplit >= NB_MAX_INTER_PAR_TOUR) return -1;
  tdrReal rTotal = 0;
  for (int32_t l = 1; l < lLap; ++l) rTotal += r.a_rLapTimes[l];
  return rTotal + (lSplit == 0 ? 0 : r.aa_rSplitTimes[lLap][lSplit]);
}

// Gap of record r to record o ahead of it, counted by laps then by time.
void fn_vGapByLaps(const stTimingRecord &r, const stTimingRecord &o, stTimingGap *p_stGap) {
  p_stGap->lLaps = 0;
  p_stGap->rTime = 0;
  if (r.ucLapCounter == 0) return;
  if (o.ulFlags & C_ulTimingFinished) {
    // For two finishers this is the distance between their arrivals: 101.5 s against 100 s gives
    // 1.5 s.
    p_stGap->rTime = r.rLastCrossingTime - o.rLastCrossingTime;
    return;
  }
  const int32_t lAhead = o.ucLapCounter - r.ucLapCounter;
  // A lap counts only once the car ahead has also reached the other's split. Lap 5 split 1 against
  // lap 3 split 2 is one lap, while lap 4 split 0 against lap 3 split 2 is less than a lap and is
  // given as a time.
  if (lAhead > 1 || (lAhead == 1 && o.ucSplitCounter >= r.ucSplitCounter)) {
    p_stGap->lLaps = o.ucSplitCounter < r.ucSplitCounter ? lAhead - 1 : lAhead;
    return;
  }
  // Both cars are timed at the last line the car behind has crossed, which the one ahead has
  // normally crossed too. If that lap is outside the table, the gap stays 0.
  const tdrReal rMine = fn_rTimeAtSplit(r, r.ucLapCounter, r.ucSplitCounter);
  const tdrReal rTheirs = fn_rTimeAtSplit(o, r.ucLapCounter, r.ucSplitCounter);
  if (rMine >= 0 && rTheirs >= 0) p_stGap->rTime = rMine - rTheirs;
}

} // namespace

void fn_vComputeGapToReference(int32_t lComp, stTimingGap *p_stGap) {
  p_stGap->lLaps = 0;
  p_stGap->rTime = 0;
  if (!fn_bTimedCar(lComp)) return;
  const stTimingRecord &r = g_a_stTimingRecord[lComp];
  // The leader is its own reference and so keeps a gap of zero.
  const stTimingRecord *p_stRef = r.ulRank > 1 ? g_a_p_stRanking[r.ulRank - 1] : &r;
  if (!p_stRef || p_stRef == &r) return;
  fn_vGapByLaps(r, *p_stRef, p_stGap);
}

void fn_vComputeGapToLeaderByLaps(int32_t lComp, stTimingGap *p_stGap) {
  p_stGap->lLaps = 0;
  p_stGap->rTime = 0;
  if (!fn_bTimedCar(lComp) || !g_a_p_stRanking[1] || g_a_p_stRanking[1] == &g_a_stTimingRecord[lComp]) return;
  fn_vGapByLaps(g_a_stTimingRecord[lComp], *g_a_p_stRanking[1], p_stGap);
}

void fn_vComputeGapToLeader(int32_t lComp, stTimingGap *p_stGap) {
  p_stGap->lLaps = 0;
  p_stGap->rTime = 0;
  const stTimingRecord *p_stLeader = g_a_p_stRanking[1];
  if (!fn_bTimedCar(lComp) || !p_stLeader) return;
  const stTimingRecord &r = g_a_stTimingRecord[lComp];
  // A car still driving has no final time, so it is given the leader's plus 60 seconds in 16.16,
  // which makes its gap exactly 60 s.
  const tdrReal rTotal =
      (r.ulFlags & C_ulTimingFinished) ? r.rLastCrossingTime : p_stLeader->rLastCrossingTime + 60 * C_rOne;
  p_stGap->rTime = rTotal - p_stLeader->rLastCrossingTime;
}

void fn_vComputeClosestGaps(int32_t lComp, stTimingGap *p_stAhead, stTimingGap *p_stBehind) {
  *p_stAhead = {0, 0};
  *p_stBehind = {0, 0};
  if (!fn_bTimedCar(lComp)) return;
  const stTimingRecord &r = g_a_stTimingRecord[lComp];
  const uint32_t ulCount = static_cast<uint32_t>(fn_lNbTimedCars());
  if (r.ulRank > 1 && r.ulRank <= ulCount && g_a_p_stRanking[r.ulRank - 1])
    fn_vGapByLaps(r, *g_a_p_stRanking[r.ulRank - 1], p_stAhead);
  // The last car has nobody behind, and this test also keeps the index within the array. The gap
  // is worked out from the following car's side, so it has the same sign as the gap ahead.
  if (r.ulRank >= 1 && r.ulRank < ulCount && g_a_p_stRanking[r.ulRank + 1]) {
    const stTimingRecord &b = *g_a_p_stRanking[r.ulRank + 1];
    fn_vGapByLaps(b, r, p_stBehind);
  }
}
