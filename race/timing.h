// Race timing: one timing record per car (wrong-way watch, finished and out flags,
// rank, lap and split times), the race-wide finishing counters and ranking array, and
// the timing actions that turn the crossing of a timing line into a call of the
// classification.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stTriggerLine;
struct stEventAction;

constexpr int32_t NB_MAX_INTER_PAR_TOUR = 4; // timing lines of a lap, the lap line included
constexpr int32_t C_lNbTimingLaps = 80;      // rows of the lap and split tables
constexpr int32_t C_lNbTimingRecords = 26;   // one per competitor

// Flags of a timing record.
constexpr uint32_t C_ulTimingFinished = 1;
constexpr uint32_t C_ulTimingFinishedAtStart = 2; // counted as finished from the start
constexpr uint32_t C_ulTimingOut = 4;
constexpr uint32_t C_ulTimingWrongWay = 8; // the car tracker's mark

struct stTimingRecord {
  int32_t lWrongWayCount; // -1 while the wrong-way watch is off for the car
  uint32_t ulFlags;
  uint32_t ulRank;        // position from 1 in the ranking array
  uint8_t ucLapCounter;   // lap being driven, 0 before the first lap line
  uint8_t ucSplitCounter; // last timing line crossed in the lap, 0 at the lap line
  tdrReal (*p_a_rSplitTable)[NB_MAX_INTER_PAR_TOUR];
  tdrReal rLastCrossingTime;
  tdrReal rLapStartTime;
  tdrReal a_rLapTimes[C_lNbTimingLaps];
  int32_t lGhostValue;
  tdrReal aa_rSplitTimes[C_lNbTimingLaps][NB_MAX_INTER_PAR_TOUR];
};
extern stTimingRecord g_a_stTimingRecord[C_lNbTimingRecords];

// Ranking array: entry r holds the record ranked r (1 the leader); entry 0 is never
// a car, so the entry before position 1 can always be read.
extern stTimingRecord *g_a_p_stRanking[C_lNbTimingRecords + 1];

struct stRaceTimingState {
  uint8_t ucNbFinished;
  uint8_t ucNbHumansFinished;
  uint8_t ucNextFinishPosition; // 1 at the start
  tdrReal rFirstFinishTime;     // 0 until a car has finished
  int32_t lRaceOver;            // set when every human competitor has finished
  int32_t lKeysWord;            // cleared at the start, used by the race keys
  int32_t lCodesWord;           // cleared at the start, used by the typed codes
  int32_t lBestLapHolder;       // competitor, -1 none
  const tdrReal *p_rBestLap;    // that lap's time in his record, null none
  uint8_t a_ucBestSplits[16];
};
extern stRaceTimingState g_stRaceTiming;

// Competitors that have a timing record (the race's competitors, at most the records).
int32_t fn_lNbTimedCars();

// Last timing line crossed by each competitor (-1 when the line is not a timing line),
// kept for the replay recorder.
extern int32_t g_a_lLastTimingLine[C_lNbTimingRecords];

// Timing display state of the timing screens, cleared at the start.
extern uint8_t g_a_ucTimingDisplayBytes[3];
extern int32_t g_lTimingDisplayWord;

// Resets the timing of a race: called by the race start once the competitors are
// created and placed (fatal "MEMORY" "STATIC" "NB_MAX_INTER_PAR_TOUR" beyond four lines).
void fn_vInitRaceTiming();
// Index (0 to 3) of the timing line whose record holds the trigger line, or -1.
int32_t fn_lFindTimingLine(const stTriggerLine *p_stLine);

// Event actions "P-Chrono Inter", "P-Chrono Tour" and "N-Chrono Tour".
stEventAction *fn_p_stActionChronoInter(void *p_vParam, void *p_vContext, stEventAction *p_stNode);
stEventAction *fn_p_stActionChronoLap(void *p_vParam, void *p_vContext, stEventAction *p_stNode);
stEventAction *fn_p_stActionChronoLapHook(void *p_vParam, void *p_vContext, stEventAction *p_stNode);

// How a record evolves for the timing screens: a finishing crossing, a lap crossing
// (ranking moves and best lap) and an insertion in the ranking by laps and split.
void fn_vRecordTimingCrossing(int32_t lComp, tdrReal rTime);
// The lap counter of a car's timing record (0 for a car outside the race), read by "? Tour".
struct stCar;
uint8_t fn_ucCarLapCounter(const stCar *p_stCar);
void fn_vRecordLapCrossing(int32_t lComp);
void fn_vInsertInRanking(int32_t lComp);

// A gap in whole laps or in 16.16 seconds (lLaps 0 when it is a time).
struct stTimingGap {
  int32_t lLaps;
  tdrReal rTime;
};
void fn_vComputeGapToReference(int32_t lComp, stTimingGap *p_stGap);
void fn_vComputeGapToLeader(int32_t lComp, stTimingGap *p_stGap);
// Variants: to the leader counted like the reference gap; the closest car ahead and
// behind at the car's last timing line; the car's running total.
void fn_vComputeGapToLeaderByLaps(int32_t lComp, stTimingGap *p_stGap);
void fn_vComputeClosestGaps(int32_t lComp, stTimingGap *p_stAhead, stTimingGap *p_stBehind);
tdrReal fn_rRunningTotal(int32_t lComp);
