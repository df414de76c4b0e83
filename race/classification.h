// Classification: the live record of a race for the timing screens. One entry per
// competitor with its completed laps, the race clock at every timing point of every
// lap, best times, state and gap to the car ahead; the race order as a doubly linked
// list (laps, then timing point), the track-order table that the track cursor keeps,
// the leaders' lap-line board, and the single-car form of a time-attack race.
//
// The race start builds it with fn_vInitClassification() once the competitors are
// created and placed on the grid (after fn_vInitRaceTiming), so a race without a HUD
// is classified too. The timing actions feed it through fn_lDispatchTimingLine().
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stCompetitor;

constexpr int32_t C_lNbClassEntries = 26;
constexpr int32_t C_lNbClassRows = 90;        // lap rows of point times; later laps are counted, not timed
constexpr int32_t C_lNbLapPoints = 3;         // the lap line and two intermediates
constexpr int32_t C_lNbLeaderSlots = 6;       // race positions 0 to 5 of the leaders' board
constexpr tdrReal C_rNoBestTime = 0x38400000; // 14400 s
constexpr tdrReal C_rNoTime = -1;

enum eEntryState : int32_t { C_lEntryFinished = 1, C_lEntryOut = 2, C_lEntryRunning = 3 };

struct stClassificationEntry {
  int32_t lCompetitor;
  int32_t lMark;      // 1 once past the finish camera; cleared at each lap line
  int32_t lLaps;      // completed laps, -1 before the first lap line
  int32_t lPosition;  // place in the race order, 0 the leader
  int32_t lLastPoint; // last timing point crossed, 2 at the start
  int32_t lState;     // eEntryState
  tdrReal rLapLineTime;
  int32_t lTrackOrder;                  // index in the track-order table
  tdrReal a_rBestTimes[C_lNbLapPoints]; // lap, lap line to intermediate 1, to intermediate 2
  tdrReal aa_rPointTimes[C_lNbClassRows][C_lNbLapPoints];
  tdrReal rGapTime; // to the car ahead at the last lap line, -1 none
  int32_t lGapLaps;
  int32_t lGapCar;
  tdrReal rPrevGapTime;
  int32_t lPrevGapLaps;
  int32_t lPrevGapCar;
  stClassificationEntry *p_stPrev; // the car ahead in the race order
  stClassificationEntry *p_stNext;
  tdrReal rFuelUsed;  // on the last lap
  tdrReal rFuelLevel; // at the last lap line
};
extern stClassificationEntry g_a_stClassificationEntry[C_lNbClassEntries];

struct stLeaderSlot {
  stClassificationEntry *p_stEntry;
  tdrReal rGapTime; // to the leader, -1 none
  int32_t lGapLaps;
};

struct stClassification {
  int32_t lRaceLaps; // at least 1
  int32_t lNbRunning;
  int32_t lNbEntries;
  int32_t lLocalPlayer; // first human competitor with a local driver, -1 none
  stClassificationEntry *p_stHead;
  stClassificationEntry *p_stFastest;
  // Entries by track-order position, with one empty slot before and after.
  stClassificationEntry *a_p_stTrackOrderSlots[C_lNbClassEntries + 2];
  stLeaderSlot a_stLeaders[C_lNbLeaderSlots];
  uint8_t a_ucNewFastestLap[2]; // per human view, taken by the HUD
  uint8_t a_ucWinner[2];
  uint8_t ucFinalLap;
};
extern stClassification g_stClassification;

// The track-order table: entry at a position (null outside 0 .. entries - 1).
stClassificationEntry *fn_p_stTrackOrderEntry(int32_t lPosition);
void fn_vSetTrackOrderEntry(int32_t lPosition, stClassificationEntry *p_stEntry);
// Classification entry of a competitor, null when the index is not an entry.
stClassificationEntry *fn_p_stEntryOf(int32_t lComp);

// Grid positions (0 first) of the race's competitors, from the starting-grid slot that
// holds each driver; a position that is missing, outside the field or taken twice is
// replaced by the first free one, so every position indexes a table safely.
void fn_vComputeGridPositions(int32_t a_lPositions[C_lNbClassEntries]);

struct stTimeTrialState {
  int32_t lLaps; // -1 after a reset
  int32_t lLastPoint;
  tdrReal rLapStartTime;
  tdrReal a_rCurrent[C_lNbLapPoints];
  tdrReal a_rPrevious[C_lNbLapPoints];
  tdrReal rBestLap; // C_rNoBestTime none
  tdrReal a_rBestSplit[2];
  tdrReal rLastLap;
  tdrReal rLastLapDiff; // last lap against the best one
};
extern stTimeTrialState g_stTimeTrial;

// Builds the entries from the competitors and the grid (race start).
void fn_vInitClassification();
// Time-attack form in game mode 6, else the race form; 0 recorded, -1 refused.
int32_t fn_lDispatchTimingLine(int32_t lComp, int32_t lPoint, tdrReal rTime);
int32_t fn_lRecordTimingLine(int32_t lComp, int32_t lPoint, tdrReal rTime);
int32_t fn_lRecordTimeTrialSplit(int32_t lComp, int32_t lPoint, tdrReal rTime);
void fn_vResetSplitRecords();

// A running entry goes out (damage, failures, broken suspension); others are left alone.
void fn_vRetireFromClassification(stCompetitor *p_stComp);
// The same for a car another machine drives, when that machine has taken it out of the race.
void fn_vRetireRemoteFromClassification(stCompetitor *p_stComp);
// An entry that has not finished runs again; the second form for the first 21 entries.
void fn_vReinstateInClassification(stCompetitor *p_stComp);
void fn_vReinstateAllInClassification();
int32_t fn_lSetEntryMark(int32_t lComp, int32_t lValue);
// Gap of A to the car B ahead at a timing point: a time (laps -1) or laps (time -1).
void fn_vComputeEntryGap(const stClassificationEntry *p_stA, const stClassificationEntry *p_stB, int32_t lPoint,
                         tdrReal *p_rTimeGap, int32_t *p_lLapGap);
// Re-places an entry in the race order and renumbers the positions.
void fn_vReplaceInRaceOrder(stClassificationEntry *p_stEntry);

// Queries of the HUD.
enum eEntryFlag : int32_t { C_lFlagLastLap, C_lFlagFastest, C_lFlagNoLap, C_lFlagWinner, C_lFlagFinished };
const int32_t *fn_p_lGetEntryFlags(int32_t lComp);
enum eLapDisplayFlag : int32_t { C_lFlagMilestone, C_lFlagLeaderRecent, C_lFlagLeaderHasLap, C_lFlagGapDue };
const int32_t *fn_p_lGetLapDisplayFlags(int32_t lComp);
bool fn_bGetRunningCarAhead(int32_t lComp, int32_t *p_lAhead, int32_t *p_lViewport);
bool fn_bGetCarAhead(int32_t lComp, int32_t *p_lAhead, int32_t *p_lViewport);
int32_t fn_lGetFirstRunningCar();
int32_t fn_lGetLastFinishedCar();
bool fn_bIsAnyEntryMarked();
struct stCarList {
  int32_t lCount;
  int32_t a_lCompetitors[C_lNbClassEntries];
};
void fn_vListClassifiedCars(stCarList *p_stList);
void fn_vListCarsByDistanceShare(stCarList *p_stList, int32_t lAbove);
// Distance in metres and average speed (unit 0 km/h, 1 mph), both 16.16.
void fn_vComputeRaceProgress(const stClassificationEntry *p_stEntry, int32_t lUnit, tdrReal *p_rDistance,
                             tdrReal *p_rSpeed);
int32_t fn_lGetFastestLapFlag(int32_t lView);
bool fn_bTakeFastestLapFlag(int32_t lView);
bool fn_bTakeWinnerFlag(int32_t lView);
// Race keys: the competitor before / after the followed car in track order, wrapping,
// skipping retired competitors; the followed car itself when no other qualifies.
int32_t fn_lGetPreviousTrackCar(int32_t lView);
int32_t fn_lGetNextTrackCar(int32_t lView);
// Parks every finished entry ahead of the last finished one (no caller).
void fn_vParkFinishers();

// Results of the race end, read from the entries and the timing records: finished and
// out, the race position (1 the leader), laps, best lap (0 none), finishing time and the
// first finishing time of any car (0 none), the car at a race position (-1 none), and
// the mark of a car that does not reach the line.
bool fn_bTimingFinished(int32_t lComp);
bool fn_bTimingOut(int32_t lComp);
void fn_vMarkNotClassified(int32_t lComp);
int32_t fn_lRacePosition(int32_t lComp);
int32_t fn_lLapsCompleted(int32_t lComp);
tdrReal fn_rBestLapTime(int32_t lComp);
tdrReal fn_rFinishTime(int32_t lComp);
tdrReal fn_rFirstFinishTime();
int32_t fn_lCarAtPosition(int32_t lPosition);
