// Pit stops: the pit actions, the boxes, the pit-lane target of a computer driver and
// the final approach into the box.
#include "race/pit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/error.h"
#include "core/logs.h"
#include "core/settings.h"
#include "race/classification.h"
#include "race/competitor.h"
#include "race/driver.h"
#include "race/events.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "race/trackcursor.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/control.h"
#include "sim/physics.h"
#include "sim/physics_race.h"
#include "sim/physics_util.h"

uint8_t g_ucPitSide;
uint8_t g_bPitBoxesReady;
stVector g_stPitExitPoint;
stVector g_stPitExitDirection = {C_rOne, 0, 0};
int32_t g_lFirstPitSection = 0x7fffffff;

namespace {

constexpr const char *C_szPitOrderFile = "PitOrder.txt";
// Fuel the race start gave each car, to measure what a lap takes.
tdrReal g_a_rStartFuel[C_lNbMaxCompetitors];
// The fuel of each car's last two measured laps and the lap count of the last.
struct stLapFuel {
  int32_t lLaps;
  tdrReal rLast, rBefore;
};
stLapFuel g_a_stLapFuel[C_lNbMaxCompetitors];

stCompetitor *fn_p_stContextCompetitor(void *p_vContext) {
  const stTriggerContext *p_stContext = static_cast<const stTriggerContext *>(p_vContext);
  if (!p_stContext || !p_stContext->p_stCar) return nullptr;
  for (int32_t i = 0; i < g_lNbCompetitors; ++i)
    if (g_a_stCompetitor[i].p_stCar == p_stContext->p_stCar) return &g_a_stCompetitor[i];
  return nullptr;
}

stEventAction *fn_p_stNext(stEventAction *p_stNode) { return p_stNode ? p_stNode->p_stNext : nullptr; }

uint32_t fn_ulFlags(const stCompetitor *p_stComp) { return fn_ulDriverState(p_stComp); }
void fn_vSetFlags(stCompetitor *p_stComp, uint32_t ul) { fn_vSetDriverState(p_stComp, ul); }

// The cursor onto the nearest point of the pit-lane arcs.
void fn_vCursorToPitLane(stCompetitor *p_stComp) {
  if (!p_stComp->p_stCar) return;
  fn_vFindNearestPathPoint(&p_stComp->p_stCar->stMeca_.stPosition, &p_stComp->stCursor, g_lNbMainArcs,
                           g_lNbArcs - g_lNbMainArcs);
  if (p_stComp->stCursor.p_stPoint)
    p_stComp->lPitPathPoint = static_cast<int32_t>(p_stComp->stCursor.p_stPoint - p_stAllPoints);
  p_stComp->lArcSpeed = 0;
}

// First word of a text, for the box labels.
size_t fn_ulFirstWord(const char *sz, char *szOut, size_t ulSize) {
  while (*sz == ' ') ++sz;
  size_t n = 0;
  while (sz[n] && sz[n] != ' ' && n + 1 < ulSize) {
    szOut[n] = sz[n];
    ++n;
  }
  szOut[n] = 0;
  return n;
}

bool fn_bSameNoCase(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

// Distance along the lane between two points (stamps count down along the lap).
int32_t fn_lStampGap(const stArcPoint *p_stFrom, const stArcPoint *p_stTo) {
  int32_t l = static_cast<int32_t>(p_stFrom->uwStamp) - static_cast<int32_t>(p_stTo->uwStamp);
  const int32_t lLap = g_uwLapStamp > 0 ? g_uwLapStamp : 0x10000;
  if (l > lLap / 2) l -= lLap;
  if (l < -lLap / 2) l += lLap;
  return l;
}

} // namespace

bool fn_bTeamMates(const stCompetitor *p_stA, const stCompetitor *p_stB) {
  const stRosterTeam *p_stTeamA = p_stA->p_stRosterDriver ? p_stA->p_stRosterDriver->p_stTeam : nullptr;
  const stRosterTeam *p_stTeamB = p_stB->p_stRosterDriver ? p_stB->p_stRosterDriver->p_stTeam : nullptr;
  if (p_stTeamA && p_stTeamB) return p_stTeamA == p_stTeamB;
  return p_stA->lTeamIndex == p_stB->lTeamIndex;
}

// The boxes are prepared at race start; until then (and without a pit lane) no pit action acts.
bool fn_bCircuitHasPitLane() { return g_bPitBoxesReady != 0; }

// ---- boxes ----

int32_t fn_lGetPitBox(const stCompetitor *p_stComp) {
  const int32_t lTeam = p_stComp->lTeamIndex;
  const char *szTeam = nullptr;
  if (p_stComp->p_stRosterDriver && p_stComp->p_stRosterDriver->p_stTeam)
    szTeam = p_stComp->p_stRosterDriver->p_stTeam->szName;
  else if (lTeam >= 0 && lTeam < g_lNbRosterTeams) szTeam = g_a_stRosterTeams[lTeam].szName;
  if (!szTeam) return 0;
  // Mend: teams whose names share their first word ("Team 1", "Team 2") would share a
  // box; the whole name is tried first.
  for (int32_t b = 0; b < g_lNbPitBoxes; ++b)
    if (g_a_stPitBoxes[b].szTeam[0] && fn_bSameNoCase(g_a_stPitBoxes[b].szTeam, szTeam)) return b;
  char szWord[32];
  fn_ulFirstWord(szTeam, szWord, sizeof szWord);
  // Else the box labelled with the name's first word.
  for (int32_t b = 0; b < g_lNbPitBoxes; ++b)
    if (g_a_stPitBoxes[b].szTeam[0] && fn_bSameNoCase(g_a_stPitBoxes[b].szTeam, szWord)) return b;
  return 0;
}

void fn_vReadPitOrder() {
  char szInstall[C_ulSettingPathSize], szCd[C_ulSettingPathSize];
  fn_vBuildDataPaths(C_szPitOrderFile, szInstall, szCd, eDataKindScripts);
  tdhDataFile hFile = szInstall[0] ? fn_hOpenFilePath(szInstall, GENERIC_READ, OPEN_EXISTING) : C_hInvalidDataFile;
  if (hFile == C_hInvalidDataFile && szCd[0]) hFile = fn_hOpenFilePath(szCd, GENERIC_READ, OPEN_EXISTING);
  // The name, not the path: a long installation path would cut it out of the box.
  if (hFile == C_hInvalidDataFile) fn_vFatalError("FILEIO", "OPEN", C_szPitOrderFile);
  stFileReadScope stScope(C_szPitOrderFile);
  FILE *p_xFile = fn_p_xDataFileStream(hFile);
  char szLine[512];
  // One line per box: "name : number"; a number that names no box is a file error.
  for (int32_t n = 0; n < C_lNbMaxPitBoxes + 1 && fn_szReadConfigLine(szLine, p_xFile); ++n) {
    char *p_cColon = std::strrchr(szLine, ':');
    if (!p_cColon) fn_vFatalError("FILEIO", "READ", C_szPitOrderFile);
    *p_cColon = 0;
    char *p_cEnd = nullptr;
    const long lBox = std::strtol(p_cColon + 1, &p_cEnd, 10);
    if (p_cEnd == p_cColon + 1 || lBox < 0 || lBox >= g_lNbPitBoxes) fn_vFatalError("FILEIO", "READ", C_szPitOrderFile);
    size_t ulLen = std::strlen(szLine);
    while (ulLen > 0 && szLine[ulLen - 1] == ' ') szLine[--ulLen] = 0;
    const char *szName = szLine;
    while (*szName == ' ') ++szName;
    char *szLabel = g_a_stPitBoxes[lBox].szTeam;
    std::strncpy(szLabel, szName, sizeof g_a_stPitBoxes[lBox].szTeam - 1);
    szLabel[sizeof g_a_stPitBoxes[lBox].szTeam - 1] = 0;
  }
  fn_bCloseDataFile(hFile);
}

void fn_vPreparePitBoxes() {
  g_lFirstPitSection = 0x7fffffff;
  g_bPitBoxesReady = 0;
  if (!g_bArcsLoaded || g_lNbArcs <= g_lNbMainArcs || g_lNbPitBoxes <= 0) return;
  g_bPitBoxesReady = 1;
  g_lFirstPitSection = g_lNbMainArcs;
  const stArc &stFirst = g_p_stArcs[g_lNbMainArcs];
  const stArcPoint *p_stFirst = stFirst.p_stFirst;
  const stArcPoint *p_stLast = g_p_stArcs[g_lNbArcs - 1].p_stLast;
  g_stPitExitPoint = p_stLast->stPosition;
  g_stPitExitDirection = p_stLast->stDirection;
  for (int32_t b = 0; b < g_lNbPitBoxes; ++b) {
    stPitBox &stB = g_a_stPitBoxes[b];
    int64_t llBest = INT64_MAX;
    for (const stArcPoint *p = p_stFirst; p <= p_stLast; ++p) {
      const int64_t d = std::llabs(int64_t{p->stPosition.x} - stB.stPosition.x) +
                        std::llabs(int64_t{p->stPosition.y} - stB.stPosition.y);
      if (d < llBest) {
        llBest = d;
        stB.lPitPoint = static_cast<int32_t>(p - p_stAllPoints);
      }
    }
    // The approach starts this far before the box (the guide value).
    stB.lGuide = 8 * C_rOne;
  }
  // The side of the lane the boxes lie on, from the first box: left of its point's direction.
  const stArcPoint &stP = p_stAllPoints[g_a_stPitBoxes[0].lPitPoint];
  const int64_t llSide = int64_t{-stP.stDirection.y} * (g_a_stPitBoxes[0].stPosition.x - stP.stPosition.x) +
                         int64_t{stP.stDirection.x} * (g_a_stPitBoxes[0].stPosition.y - stP.stPosition.y);
  g_ucPitSide = llSide > 0 ? 1 : 0;
}

void fn_vPitBoxFrame(int32_t lBox, stTransform *p_stFrame) {
  const stPitBox &stB = g_a_stPitBoxes[lBox];
  stVector f = {stB.stDirection.x, stB.stDirection.y, 0};
  if (!fn_bNormalizeSafe(&f)) f = {C_rOne, 0, 0};
  p_stFrame->stPosition = stB.stPosition;
  p_stFrame->stOrientation.a_stRow[0] = f;
  p_stFrame->stOrientation.a_stRow[1] = {-f.y, f.x, 0};
  p_stFrame->stOrientation.a_stRow[2] = {0, 0, C_rOne};
}

void fn_vMakeDifficultyFileName(char *szName, uint32_t ulFlags) {
  char szOut[16] = "________";
  szOut[7] = (ulFlags & 4) ? 'H' : ((ulFlags & 2) ? 'M' : 'E');
  const char *p_cDot = std::strrchr(szName, '.');
  const size_t ulStem = p_cDot ? static_cast<size_t>(p_cDot - szName) : std::strlen(szName);
  for (size_t i = 0; i < ulStem && i < 7; ++i) szOut[i] = szName[i];
  if (p_cDot) std::strncat(szOut, p_cDot, 4);
  std::memcpy(szName, szOut, std::strlen(szOut) + 1);
}

// ---- decisions and lines ----

bool fn_bWantsPitStop(const stCompetitor *p_stComp) {
  // Mend: a car out of the race (level 3: a breakdown, heavy damage) stays out: brought in,
  // mended and sent off again it raced on without its laps ever counting.
  if (p_stComp->lFailureLevel >= 3) return false;
  if (p_stComp->lFailureLevel > 0) return true;
  // Mend: a punctured tyre is damage too: the car comes in for its wheels.
  for (uint8_t uc : p_stComp->aucPuncture)
    if (uc) return true;
  const int32_t lComp = fn_lCompetitorIndex(p_stComp);
  const int32_t lDone = fn_lLapsCompleted(lComp);
  if (!p_stComp->p_stCar) return false;
  const tdrReal rFuel = p_stComp->p_stCar->stMeca_.rFuel;
  const int64_t llRate = fn_rLapFuelUse(p_stComp);
  // The decision line comes before the lap line: the laps after the one the car ends.
  const int64_t llLeft = g_lRaceLaps - lDone - 1;
  if (llRate <= 0 || llLeft <= 0) return false;
  // What the laps left take, with a tenth to spare: no stop.
  if (int64_t{rFuel} * 10 >= llRate * llLeft * 11) return false;
  // Mend: the stop comes when the fuel, with a tenth to spare, will not last two more laps
  // (this one to the next decision line and the next), not as soon as it cannot last the race:
  // with the race's fuel projected from the laps since the start every car stopped after its
  // first lap, and with a full load at every stop again and again.
  return int64_t{rFuel} * 10 < llRate * 2 * 11;
}

tdrReal fn_rLapFuelUse(const stCompetitor *p_stComp) {
  // Mend: the fuel of the last laps, measured at the lap line, not the average since the
  // start: the standing start's lap projected over the race and a refuelled tank both misled
  // the average. The larger of the last two: a lap through the pit lane (or behind a slow car)
  // takes little, and judged by it alone a car ran dry in the lane and blocked it. Before the
  // first whole lap: what the car used since the start.
  const int32_t lComp = fn_lCompetitorIndex(p_stComp);
  if (lComp < 0 || lComp >= C_lNbMaxCompetitors) return 0;
  const stClassificationEntry *p_stEntry = fn_p_stEntryOf(lComp);
  if (p_stEntry && p_stEntry->lLaps > 0) {
    stLapFuel &f = g_a_stLapFuel[lComp];
    if (f.lLaps != p_stEntry->lLaps) {
      f.rBefore = f.lLaps > 0 ? f.rLast : 0;
      f.rLast = p_stEntry->rFuelUsed;
      f.lLaps = p_stEntry->lLaps;
    }
    return std::max(f.rLast, f.rBefore);
  }
  if (!p_stComp->p_stCar) return 0;
  const int64_t llUsed = int64_t{g_a_rStartFuel[lComp]} - p_stComp->p_stCar->stMeca_.rFuel;
  return llUsed > 0 ? static_cast<tdrReal>(llUsed) : 0;
}

tdrReal fn_rPlannedPitFuel(const stCompetitor *p_stComp) {
  if (!p_stComp->p_stCar) return 0;
  const int64_t llRate = fn_rLapFuelUse(p_stComp);
  const int64_t llLeft = g_lRaceLaps - fn_lLapsCompleted(fn_lCompetitorIndex(p_stComp));
  if (llRate <= 0 || llLeft <= 0) return 0;
  // The laps left with a tenth to spare and half a lap more, within the crew's full load.
  const int64_t llNeed = std::min<int64_t>(llRate * llLeft * 11 / 10 + llRate / 2, C_rPitFullLoad);
  return llNeed > p_stComp->p_stCar->stMeca_.rFuel ? static_cast<tdrReal>(llNeed) : 0;
}

void fn_vPitDecision(stCompetitor *p_stComp) {
  if (!fn_bCircuitHasPitLane()) return;
  if (g_ucGameMode == 6) {
    p_stComp->lPitRequest = 0;
    return;
  }
  if (fn_bIsHumanCar(p_stComp)) {
    p_stComp->lPitDecisionZone = 1;
    if (p_stComp->lPitRequest) {
      fn_vCursorToPitLane(p_stComp);
      if (p_stComp->stCursor.p_stPoint) p_stComp->stPitTarget = p_stComp->stCursor.p_stPoint->stPosition;
      p_stComp->lInPitLane = 1;
      p_stComp->lState = C_lPitLane;
    }
    return;
  }
  if (!fn_bIsComputerCar(p_stComp) || p_stComp->lState != C_lPitTrack) return;
  const int32_t lComp = fn_lCompetitorIndex(p_stComp);
  if (!fn_bWantsPitStop(p_stComp) || fn_lLapsCompleted(lComp) + 1 >= g_lRaceLaps) return;
  // A team-mate on its way to the box keeps the car out; once its stop is under way the car
  // may come in and waits short of the box until the team-mate has left it.
  for (int32_t i = 0; i < g_lNbCompetitors; ++i) {
    const stCompetitor &o = g_a_stCompetitor[i];
    if (i != lComp && fn_bTeamMates(&o, p_stComp) && o.lInPitLane && !(fn_ulFlags(&o) & C_ulPitStopUnderWay)) return;
  }
  fn_vCursorToPitLane(p_stComp);
  if (!p_stComp->stCursor.p_stPoint) return;
  p_stComp->stPitTarget = p_stComp->stCursor.p_stPoint->stPosition;
  p_stComp->lState = C_lPitLane;
  p_stComp->lInPitLane = 1;
  p_stComp->lPitRequest = 1;
}

void fn_vPitAutoGuide(stCompetitor *p_stComp) {
  if (!fn_bIsHumanCar(p_stComp) || !p_stComp->lPitRequest || !g_a_stPlayerDrivingOptions[0].lSelfGuiding) return;
  fn_vHandPlayerCarToComputer(p_stComp);
  p_stComp->lInPitLane = 1;
}

void fn_vPitEntry(stCompetitor *p_stComp) {
  if (!fn_bCircuitHasPitLane()) return;
  if (g_ucGameMode == 6) {
    p_stComp->lPitRequest = 0;
    return;
  }
  if (fn_bIsHumanCar(p_stComp)) {
    // Only a car whose player asked for the stop is taken in.
    if (p_stComp->lState != C_lPitTrack || !p_stComp->lPitRequest) return;
    p_stComp->lState = C_lPitLane;
    fn_vCursorToPitLane(p_stComp);
    if (p_stComp->stCursor.p_stPoint) p_stComp->stPitTarget = p_stComp->stCursor.p_stPoint->stPosition;
    if (!p_stComp->lWrongDirection) fn_vHandPlayerCarToComputer(p_stComp);
    p_stComp->lInPitLane = 1;
  }
  if (p_stComp->lState == C_lPitTrack) return;
  p_stComp->lPitRequest = 1;
  uint32_t S = fn_ulFlags(p_stComp) & ~C_ulPitApproachBits;
  // The lane's speed limit for the car the computer drives.
  S |= C_ulDrvPitLimit;
  fn_vSetFlags(p_stComp, S);
  p_stComp->lPitStopWord0 = 1; // the guidance word
  p_stComp->lPitStopWord1 = 0; // the exit word
  p_stComp->lPitStopWord2 = 1; // a human may leave the guidance by the race key
}

void fn_vPitExit(stCompetitor *p_stComp) {
  if (!fn_bCircuitHasPitLane()) return;
  if (p_stComp->lState > C_lPitTrack) p_stComp->lState = C_lPitLeaving;
  if (p_stComp->lComputerDrivesPlayer || fn_bIsHumanCar(p_stComp)) {
    if (p_stComp->p_stCar)
      fn_vFindNearestPathPoint(&p_stComp->p_stCar->stMeca_.stPosition, &p_stComp->stCursor, 0, g_lNbMainArcs);
  }
  if (p_stComp->lComputerDrivesPlayer) {
    fn_vInstallPlayerCallbacks(p_stComp);
    fn_vSetDriverState(p_stComp, C_ulDrvDrive);
  }
  p_stComp->lPitRequest = 0;
  p_stComp->lInPitLane = 0;
  p_stComp->lPitStopWord0 = 0;
  p_stComp->lPitStopWord2 = 0;
  fn_vSetFlags(p_stComp, fn_ulFlags(p_stComp) & ~C_ulPitExitClearBits);
}

stEventAction *fn_p_stActionPitDecision(void *, void *p_vContext, stEventAction *p_stNode) {
  if (stCompetitor *p_stComp = fn_p_stContextCompetitor(p_vContext)) fn_vPitDecision(p_stComp);
  return fn_p_stNext(p_stNode);
}
stEventAction *fn_p_stActionPitDecisionEnd(void *, void *p_vContext, stEventAction *p_stNode) {
  if (stCompetitor *p_stComp = fn_p_stContextCompetitor(p_vContext)) p_stComp->lPitDecisionZone = 0;
  return fn_p_stNext(p_stNode);
}
stEventAction *fn_p_stActionPitAutoGuide(void *, void *p_vContext, stEventAction *p_stNode) {
  if (stCompetitor *p_stComp = fn_p_stContextCompetitor(p_vContext)) fn_vPitAutoGuide(p_stComp);
  return fn_p_stNext(p_stNode);
}
stEventAction *fn_p_stActionPitEntry(void *, void *p_vContext, stEventAction *p_stNode) {
  if (stCompetitor *p_stComp = fn_p_stContextCompetitor(p_vContext)) fn_vPitEntry(p_stComp);
  return fn_p_stNext(p_stNode);
}
stEventAction *fn_p_stActionPitExit(void *, void *p_vContext, stEventAction *p_stNode) {
  if (stCompetitor *p_stComp = fn_p_stContextCompetitor(p_vContext)) fn_vPitExit(p_stComp);
  return fn_p_stNext(p_stNode);
}
stEventAction *fn_p_stActionPitEntryWrongWay(void *, void *, stEventAction *p_stNode) { return fn_p_stNext(p_stNode); }

// ---- approach ----

namespace {

// Along-box distance d and lateral offset l of a point (right-hand normal).
void fn_vBoxOffsetsOf(const stVector &p, const stPitBox &stB, tdrReal *p_rD, tdrReal *p_rL) {
  stTransform stF;
  fn_vPitBoxFrame(static_cast<int32_t>(&stB - g_a_stPitBoxes), &stF);
  const stVector v = {p.x - stB.stPosition.x, p.y - stB.stPosition.y, 0};
  const stVector &f = stF.stOrientation.a_stRow[0];
  *p_rD = fn_rDotProduct(&v, &f);
  const stVector r = {f.y, -f.x, 0};
  *p_rL = fn_rDotProduct(&v, &r);
}

// The same for the car.
void fn_vBoxOffsets(const stCompetitor *p_stComp, const stPitBox &stB, tdrReal *p_rD, tdrReal *p_rL) {
  fn_vBoxOffsetsOf(p_stComp->p_stCar->stMeca_.stPosition, stB, p_rD, p_rL);
}

} // namespace

bool fn_bPitBoxTaken(const stCompetitor *p_stComp) {
  const int32_t lBox = fn_lGetPitBox(p_stComp);
  for (int32_t i = 0; i < g_lNbCompetitors; ++i) {
    const stCompetitor &o = g_a_stCompetitor[i];
    // In the box from its arrival until, released, it is out on the lane's line.
    // Mend: a car the crew has just released still stands in the box; one that came in
    // behind it and drove in at once would run into it.
    const uint32_t S = fn_ulFlags(&o);
    if (&o != p_stComp && o.lInPitLane && (S & C_ulPitBoxReached) && !(S & (C_ulPitAligned | C_ulPitPastBox)) &&
        fn_lGetPitBox(&o) == lBox)
      return true;
  }
  return false;
}

namespace {

// A released car leaves its box for the lane's line a little ahead, not for a point far down
// the lane: that line would cut across the boxes after its own and the cars standing in them.
// Once on the lane's line it drives on as on the track.
int32_t fn_bLeavingTarget(stCompetitor *p_stComp, uint32_t S, stVector *p_stTarget) {
  // The lane's point nearest the car: from its box's point on along the lane.
  const stVector &stAt = p_stComp->p_stCar->stMeca_.stPosition;
  auto fn_llFrom = [&](const stArcPoint *q) {
    return std::llabs(int64_t{q->stPosition.x} - stAt.x) + std::llabs(int64_t{q->stPosition.y} - stAt.y);
  };
  const stArcPoint *P = &p_stAllPoints[g_a_stPitBoxes[fn_lGetPitBox(p_stComp)].lPitPoint];
  for (int32_t k = 0; k < 64; ++k) {
    const stArcPoint *p_stNext = fn_p_stPointAfter(P);
    if (!p_stNext || p_stNext == P || fn_llFrom(p_stNext) >= fn_llFrom(P)) break;
    P = p_stNext;
  }
  stVector u = {P->stDirection.x, P->stDirection.y, 0};
  if (!fn_bNormalizeSafe(&u)) return 0;
  const stVector &p = p_stComp->p_stCar->stMeca_.stPosition;
  const stVector v = {p.x - P->stPosition.x, p.y - P->stPosition.y, 0};
  const stVector stLeft = {-u.y, u.x, 0};
  const tdrReal rAlong = fn_rDotProduct(&v, &u), rSide = fn_rDotProduct(&v, &stLeft);
  if (std::abs(rSide) < C_rPitOnLaneLine) {
    // Mend: on the lane's line, aside of its box's line: past the box, as a car that leaves
    // its box at least 0.9 to the side. The aligned bit is also the driver's pit throttle cap,
    // under which a car at a standstill never got its engine above idle and crawled the rest of
    // the lane at 5 km/h.
    tdrReal d = 0, l = 0;
    fn_vBoxOffsets(p_stComp, g_a_stPitBoxes[fn_lGetPitBox(p_stComp)], &d, &l);
    fn_vSetFlags(p_stComp, S | (std::abs(l) >= C_rPitSideTolerance ? C_ulPitPastBox : C_ulPitAligned));
    return 0;
  }
  *p_stTarget = fn_stAdd(P->stPosition, fn_stScale(u, rAlong + C_rPitLeaveAhead));
  p_stTarget->z = p.z;
  return 1;
}

} // namespace

int32_t fn_bGetPitLaneTarget(stCompetitor *p_stComp, stVector *p_stTarget) {
  if (!p_stComp->lInPitLane || !p_stComp->lPitRequest || !fn_bCircuitHasPitLane()) return 0;
  if (!p_stComp->p_stCar || !p_stComp->stCursor.p_stPoint) return 0;
  uint32_t S = fn_ulFlags(p_stComp);
  // Released by its crew, still in the lane.
  if ((p_stComp->lState == C_lPitTrack || p_stComp->lState == C_lPitLeaving) && (S & C_ulPitBoxReached) &&
      !(S & (C_ulPitAligned | C_ulPitPastBox)))
    return fn_bLeavingTarget(p_stComp, S, p_stTarget);
  if (p_stComp->lState < C_lPitLane) return 0;
  const stPitBox &stB = g_a_stPitBoxes[fn_lGetPitBox(p_stComp)];
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  tdrReal d = 0, l = 0;
  fn_vBoxOffsets(p_stComp, stB, &d, &l);
  stTransform stF;
  fn_vPitBoxFrame(static_cast<int32_t>(&stB - g_a_stPitBoxes), &stF);
  if (S & C_ulPitInStop) {
    *p_stTarget = stB.stPosition;
    return 1;
  }
  if (S & C_ulPitBoxReached) {
    if (S & (C_ulPitAligned | C_ulPitPastBox)) return 0;
    if (d >= C_rPitPastDistance) {
      fn_vSetFlags(p_stComp, S | (std::abs(l) >= C_rPitSideTolerance ? C_ulPitPastBox : C_ulPitAligned));
      return 0;
    }
    *p_stTarget = fn_stAdd(stB.stPosition, fn_stScale(stF.stOrientation.a_stRow[0], C_rPitAheadDistance));
    return 1;
  }
  // Remaining distance: along the lane from the car's point to the box's, then along the box.
  const stArcPoint *p_stBoxPoint = &p_stAllPoints[stB.lPitPoint];
  const int64_t llLane = int64_t{fn_lStampGap(p_stComp->stCursor.p_stPoint, p_stBoxPoint)} * C_rOne;
  int64_t llRemaining = llLane > 0 ? llLane : -int64_t{d};
  if (llRemaining < 0) llRemaining = 0;
  const tdrReal v = m.ax_rFreeMotion[C_lFreeSpeed];
  int64_t llAllowance = 0;
  if (v > C_rPitLimitSpeed)
    llAllowance = int64_t{fn_rPitStoppingDistance(p_stComp, v)} - fn_rPitStoppingDistance(p_stComp, C_rPitLimitSpeed);
  if (llRemaining > int64_t{stB.lGuide} + llAllowance + C_rPitApproachMargin) return 0;
  // Within the approach: the lane's slow speed along the boxes before this one, a crawl from
  // just before the turn-in, then aim past the box along its direction.
  // Mend: the crawl starts at the turn-in less the braking from the slow speed, not at the
  // start of the approach: a car crawling twenty metres holds every car behind it in the lane,
  // and with the whole field stopping the lane jams for laps.
  // Mend: the car keeps the lane's limit until its crawl brake, from the speed it has, brings
  // it to the crawl where the crawl starts; it no longer slows to 20 km/h twenty metres out and
  // crawls the last ten at 5 km/h (some 8 s for the last 20 m of a stop).
  const int64_t llV = std::abs(int64_t{v}), llCrawl = C_rPitCrawlSpeed;
  const int64_t llBrake =
      llV > llCrawl ? ((llV * llV - llCrawl * llCrawl) >> 16) / (2 * C_rPitCrawlBraking / C_rOne) : 0;
  S &= ~(C_ulDrvPitCrawl | C_ulDrvPitSlow);
  if (int64_t{d} >= int64_t{C_rPitCrawlDistance} - llBrake) S |= C_ulDrvPitCrawl;
  // Mend: two cars of a team share a box: a car held short of the turn-in while the other
  // is still in it, so the two never stand in it at once.
  if (d < C_rPitTurnInDistance) S = fn_bPitBoxTaken(p_stComp) ? S | C_ulPitQueueHold : S & ~C_ulPitQueueHold;
  fn_vSetFlags(p_stComp, S);
  const stVector &stFrom = d < C_rPitTurnInDistance ? p_stBoxPoint->stPosition : stB.stPosition;
  *p_stTarget = fn_stAdd(stFrom, fn_stScale(stF.stOrientation.a_stRow[0], C_rPitAheadDistance));
  return 1;
}

stVector fn_stPitSteerTarget(const stVector &h, const stVector &f, tdrReal d) {
  if (d >= 0) return f;
  if (d < C_rPitAlignDistance) d = C_rPitAlignDistance;
  const tdrReal w = fn_rSin(fn_rMul(-d, C_rPitSteerBlend));
  stVector t = fn_stAdd(fn_stScale(f, C_rOne - w), fn_stScale(h, w));
  t.z = 0;
  return fn_bNormalizeSafe(&t) ? t : f;
}

tdrReal fn_rPitSteerOnto(const stCompetitor *p_stComp, const stVector &stTo) {
  const stMeca &m = p_stComp->p_stCar->stMeca_;
  stVector h = {m.stOrientation.a_stRow[0].x, m.stOrientation.a_stRow[0].y, 0};
  if (!fn_bNormalizeSafe(&h) || m.rSteerAngleMax <= 0) return 0;
  const stVector stLeft = {-h.y, h.x, 0};
  const tdrReal a = fn_rDotProduct(&stTo, &h), b = fn_rDotProduct(&stTo, &stLeft);
  // The turn's tangent (negative to the left), a half-turn or more at full lock.
  tdrReal rTurn;
  if (a > 1024) rTurn = static_cast<tdrReal>(std::clamp<int64_t>((-int64_t{b} << 16) / a, -C_rOne, C_rOne));
  else rTurn = b > 0 ? -C_rOne : C_rOne;
  return static_cast<tdrReal>(std::clamp<int64_t>((int64_t{rTurn} << 16) / m.rSteerAngleMax, -C_rOne, C_rOne));
}

bool fn_bPitLaneClear(const stCompetitor *p_stComp) {
  if (!p_stComp->p_stCar) return true;
  const stPitBox &stB = g_a_stPitBoxes[fn_lGetPitBox(p_stComp)];
  // The lane's side of the box: where the lane's point lies.
  tdrReal dL = 0, lL = 0;
  fn_vBoxOffsetsOf(p_stAllPoints[stB.lPitPoint].stPosition, stB, &dL, &lL);
  for (int32_t i = 0; i < g_lNbCompetitors; ++i) {
    const stCompetitor &o = g_a_stCompetitor[i];
    if (&o == p_stComp || !o.p_stCar || !o.lInPitLane || fn_bPitCrewHolds(&o)) continue;
    tdrReal d = 0, l = 0;
    fn_vBoxOffsets(&o, stB, &d, &l);
    const bool bLaneSide = lL >= 0 ? l >= C_rPitTrafficSide : l <= -C_rPitTrafficSide;
    if (!bLaneSide || d < C_rPitTrafficBehind || d > C_rPitTrafficAhead) continue;
    // Behind the box a car standing or barely moving (as one waiting for this box) is no
    // traffic; beside it and ahead every car is in the way out.
    if (d < C_rPitTrafficBeside && std::abs(o.p_stCar->stMeca_.ax_rFreeMotion[C_lFreeSpeed]) < C_rPitTrafficSpeed)
      continue;
    return false;
  }
  return true;
}

bool fn_bPitCrewHolds(const stCompetitor *p_stComp) {
  return p_stComp->lInPitLane && p_stComp->lState >= 2 && p_stComp->lState <= 16 &&
         (fn_ulFlags(p_stComp) & (C_ulPitBoxReached | C_ulPitAligning)) == (C_ulPitBoxReached | C_ulPitAligning);
}

bool fn_bGuideIntoPitBox(stCompetitor *p_stComp) {
  if (!p_stComp->lInPitLane || !p_stComp->p_stCar || !fn_bCircuitHasPitLane()) return false;
  uint32_t S = fn_ulFlags(p_stComp);
  if (S & C_ulPitBoxReached) {
    S &= ~(C_ulPitOffset | C_ulPitSteer);
    p_stComp->stGuidanceOffset = {0, 0, 0};
    if (fn_bPitCrewHolds(p_stComp)) {
      stTransform stF;
      fn_vPitBoxFrame(fn_lGetPitBox(p_stComp), &stF);
      // Mend: the crew holds the car on its box's point: a car that touches it moves it
      // no further than that step, and it is back on its point the next.
      const stVector &p = p_stComp->p_stCar->stMeca_.stPosition;
      p_stComp->stGuidanceOffset = {stF.stPosition.x - p.x, stF.stPosition.y - p.y, 0};
      if (p_stComp->stGuidanceOffset.x || p_stComp->stGuidanceOffset.y) S |= C_ulPitOffset;
      // In the box the steering target is the box's direction.
      p_stComp->rGuidanceSteer = fn_rPitSteerOnto(p_stComp, stF.stOrientation.a_stRow[0]);
      p_stComp->lGuidanceSign = 1;
      S |= C_ulPitSteer;
    }
    fn_vSetFlags(p_stComp, S);
    return (S & C_ulPitAligning) != 0;
  }
  if (p_stComp->lState < C_lPitLane || p_stComp->lState == C_lPitLeaving) return false;
  const stPitBox &stB = g_a_stPitBoxes[fn_lGetPitBox(p_stComp)];
  tdrReal d = 0, l = 0;
  fn_vBoxOffsets(p_stComp, stB, &d, &l);
  if (d < C_rPitFinalApproach || d > C_rPitPastDistance) return false;
  stTransform stF;
  fn_vPitBoxFrame(static_cast<int32_t>(&stB - g_a_stPitBoxes), &stF);
  const stVector &f = stF.stOrientation.a_stRow[0];
  const stVector r = {f.y, -f.x, 0};
  const stVector &p = p_stComp->p_stCar->stMeca_.stPosition;
  const stMatrix &o = p_stComp->p_stCar->stMeca_.stOrientation;
  S &= ~C_ulPitSteer;
  if (d >= C_rPitAlignDistance) {
    // The last two metres and the box: the steering target turns the car onto the box's
    // direction.
    p_stComp->rGuidanceSteer =
        fn_rPitSteerOnto(p_stComp, fn_stPitSteerTarget({o.a_stRow[0].x, o.a_stRow[0].y, 0}, f, d));
    S |= C_ulPitSteer;
  } else {
    p_stComp->rGuidanceSteer = 0;
  }
  if (d >= 0 && (std::abs(l) > C_rPitSnapSide || d > C_rPitSnapSide)) {
    // Mend: in the box but still aside of (or past) its point, as when another car kept it
    // out: the car is held and moved onto the point a step at a time, never in one jump.
    S |= C_ulPitArriving | C_ulPitAligning | C_ulPitOffset;
    const tdrReal rSide = std::clamp(-l, -C_rPitLateralStep, C_rPitLateralStep);
    const tdrReal rBack = std::clamp(-d, -C_rPitLateralStep, C_rPitLateralStep);
    p_stComp->stGuidanceOffset = fn_stAdd(fn_stScale(r, rSide), fn_stScale(f, rBack));
  } else if (d < 0) {
    S |= C_ulPitArriving | C_ulPitOffset;
    // Sideways onto the box line, a step at a time.
    tdrReal rSide = -l;
    if (rSide > C_rPitLateralStep) rSide = C_rPitLateralStep;
    if (rSide < -C_rPitLateralStep) rSide = -C_rPitLateralStep;
    stVector stOff = fn_stScale(r, rSide);
    if (d >= C_rPitAlignDistance) {
      // The last two metres: the car is held and crept in, slower as it nears the box.
      S |= C_ulPitAligning;
      tdrReal rCreep = fn_rMul(-d, 15000);
      if (rCreep < C_rPitCreepStep / 4) rCreep = C_rPitCreepStep / 4;
      if (rCreep > C_rPitCreepStep) rCreep = C_rPitCreepStep;
      if (rCreep > -d) rCreep = -d;
      stOff = fn_stAdd(stOff, fn_stScale(f, rCreep));
    }
    p_stComp->stGuidanceOffset = stOff;
    stOff.z = 0;
  } else {
    // In the box: onto its point.
    p_stComp->stGuidanceOffset = {stB.stPosition.x - p.x, stB.stPosition.y - p.y, 0};
    S |= C_ulPitAligning | C_ulPitOffset | C_ulPitBoxReached | C_ulDrvPitHold;
  }
  p_stComp->lGuidanceSign = 1;
  fn_vSetFlags(p_stComp, S);
  return true;
}

bool fn_bPitSpeedLimitApplies(const stCompetitor *p_stComp) {
  if (!g_stRaceOptions.lSpeedLimit || !p_stComp->lInPitLane || !p_stComp->p_stCar) return false;
  const stTrackCursor &c = p_stComp->stCursor;
  // The point's limit flag and its arc's limit speed.
  if (!c.p_stPoint || !c.p_stArc || !(c.p_stPoint->lValue11 & 1)) return false;
  const tdrReal L = c.p_stArc->a_lValues[3];
  return L != 0 && fn_rVectorLength(&p_stComp->p_stCar->stMeca_.stVelocity) > L;
}

bool fn_bPitGuidanceConfirmed(const stCompetitor *p_stComp) {
  return fn_bGuideIntoPitBox(const_cast<stCompetitor *>(p_stComp));
}

void fn_vResetPitTables() {
  g_bPitBoxesReady = 0;
  fn_vRecordPitStartFuel();
}

void fn_vRecordPitStartFuel() {
  for (int32_t i = 0; i < C_lNbMaxCompetitors; ++i) {
    g_a_rStartFuel[i] = g_a_stCompetitor[i].p_stCar ? g_a_stCompetitor[i].p_stCar->stMeca_.rFuel : 0;
    g_a_stLapFuel[i] = stLapFuel{};
  }
}
