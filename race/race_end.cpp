// Race end, game phases run at the start and the end, and the results.
#include "race/race_end.h"

#include <algorithm>
#include <cstring>

#include "core/settings.h"
#include "core/shell.h"
#include "core/shell_util.h"
#include "core/typedcodes.h"
#include "platform/plat_clock.h"
#include "race/competitor.h"
#include "race/driver.h"
#include "race/events.h"
#include "race/game_phase.h"
#include "race/game_state.h"
#include "race/game_thread.h"
#include "race/network_hook.h"
#include "overlay/hud_actions.h"
#include "race/pit.h"
#include "race/race_frame.h"
#include "race/race_ops.h"
#include "race/race_pending.h"
#include "race/classification.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "replay/replay_ghost.h"
#include "replay/replay_records.h"
#include "sim/circuit.h"
#include "sim/collide.h"
#include "sim/damage.h"
#include "sim/display.h"
#include "sim/recovery.h"

int32_t g_a_lRaceResult[C_lNbMaxResults];
int32_t g_lNbRaceResults;
uint8_t g_bRaceResultsReady;
int32_t g_lFinishRunSteps;
int32_t g_lOverlayKeepMask;

namespace {

constexpr uint32_t C_ulOptionTimeAttack = 1u << 2, C_ulOptionGhosts = 1u << 8, C_ulOptionNetwork = 1u << 1;
constexpr uint32_t C_ulWindowClosingWaitMs = 5000;

int32_t fn_lNbRaceCars() {
  const int32_t n = g_lNbRaceHumans + g_lNbRaceComputers;
  return std::clamp(n, 0, C_lNbMaxCompetitors);
}

// Finished cars first in finishing order, then the others by their race position.
void fn_vBuildResultOrder() {
  const int32_t n = fn_lNbRaceCars();
  g_lNbRaceResults = 0;
  for (int32_t i = 0; i < n; ++i) g_a_lRaceResult[g_lNbRaceResults++] = i;
  std::stable_sort(g_a_lRaceResult, g_a_lRaceResult + g_lNbRaceResults, [](int32_t a, int32_t b) {
    const bool bA = fn_bCompetitorFinished(a), bB = fn_bCompetitorFinished(b);
    if (bA != bB) return bA;
    return fn_lRacePosition(a) < fn_lRacePosition(b);
  });
  g_bRaceResultsReady = 1;
}

} // namespace

void fn_vRunGamePhase(const char *szName) {
  for (int32_t p = 0; p < g_wNbGamePhases; ++p) {
    if (std::strcmp(g_a_stGamePhases[p].szName, szName) != 0) continue;
    stEventAction *p_stHead = g_a_stGamePhases[p].p_stHead;
    if (g_ucReplayPlaying) {
      // During playback only the first "Camera Vue" action runs.
      if (stEventAction *p_stCamera = fn_p_stFindCameraViewNode(p_stHead))
        p_stCamera->p_fnAction(p_stCamera->p_vParam, nullptr, p_stCamera);
    } else {
      fn_vRunEventList(p_stHead, nullptr);
    }
  }
}

bool fn_bCompetitorOut(int32_t lComp) {
  if (lComp < 0 || lComp >= C_lNbMaxCompetitors) return false;
  const stCompetitor &c = g_a_stCompetitor[lComp];
  // Mend: a car another machine drives is out when that machine says so (its classification
  // entry, fn_vRetireRemoteFromClassification), not by what this machine's physics of the
  // car shown made of it: a player's car taken for out here ended the race here alone.
  if (c.ulFlags & C_ulCompRemote) return fn_bTimingOut(lComp);
  return (c.aucFlags[1] & 1) != 0 || c.lFailureLevel >= 3 || fn_bTimingOut(lComp);
}

bool fn_bCompetitorFinished(int32_t lComp) {
  return lComp >= 0 && lComp < C_lNbMaxCompetitors && fn_bTimingFinished(lComp);
}

bool fn_bEndRuleHolds(int32_t lNbCars, const stCarEndState *a_stCars) {
  if (lNbCars <= 0) return false;
  int32_t lHumans = 0, lHumansDone = 0, lDone = 0;
  for (int32_t i = 0; i < lNbCars; ++i) {
    const stCarEndState &s = a_stCars[i];
    if (s.bHuman) {
      ++lHumans;
      // Mend: a player's car that is out can never finish; the race would wait for it for ever.
      if (s.bFinished || s.bOut) ++lHumansDone;
    }
    if (s.bFinished || s.bOut) ++lDone;
  }
  return lHumans > 0 ? lHumansDone == lHumans : lDone == lNbCars;
}

bool fn_bRaceEndReached() {
  const int32_t n = fn_lNbRaceCars();
  stCarEndState a_stCars[C_lNbMaxCompetitors];
  for (int32_t i = 0; i < n; ++i) {
    const stCompetitor &c = g_a_stCompetitor[i];
    a_stCars[i] = {fn_bIsHumanCar(&c) || c.lComputerDrivesPlayer != 0, fn_bCompetitorFinished(i), fn_bCompetitorOut(i)};
  }
  return fn_bEndRuleHolds(n, a_stCars);
}

int32_t fn_lListHumanRows(int32_t *a_lOut) {
  if (g_ulRaceOptions & C_ulOptionTimeAttack) return 0;
  int32_t lCount = 0;
  for (int32_t r = 0; r < 2 && r < g_lNbRaceHumans; ++r) {
    const uint32_t ulFlags = fn_ulPlayerRowFlags(r);
    if ((ulFlags & 1) && !(ulFlags & 4)) a_lOut[lCount++] = r;
  }
  return lCount;
}

void fn_vFinishRemainingCars() {
  const int32_t n = fn_lNbRaceCars();
  // Mend: a computer car another machine drives has no driver here (the network moved it
  // during the race, and nothing does now): it coasted through the whole run and ended not
  // classified. This machine's computer driver takes it to the line like its own cars,
  // and, no longer moved over the network, it is timed as they are.
  for (int32_t i = 0; i < n; ++i) {
    stCompetitor &c = g_a_stCompetitor[i];
    if ((c.ulFlags & C_ulCompRemote) && fn_bIsComputerCar(&c) && !fn_bCompetitorFinished(i)) {
      c.ulFlags &= ~C_ulCompRemote;
      c.pfn_vDriver = fn_vComputerDriverCallback;
    }
  }
  int32_t lRunning = 0;
  for (int32_t i = 0; i < n; ++i)
    if (fn_bIsComputerCar(&g_a_stCompetitor[i]) && !fn_bCompetitorFinished(i)) ++lRunning;
  const tdrReal rLeader = fn_rFirstFinishTime();
  const tdrReal rLimit =
      (g_ucRaceMode & 4) && rLeader > 0 ? rLeader + 60 * C_rOne : g_rRaceTime + C_rFinishRemainingLimit;
  const int32_t lStep = 2 * (g_lNominalStep > 0 ? g_lNominalStep : 1092);
  const int32_t lSavedDelta = g_lDeltaTime;
  g_lDeltaTime = lStep;
  g_lFinishRunSteps = 0;
  // Mend: the cars go on with their decisions, the neighbour masks and collisions, so
  // they race each other to the line instead of driving through one another.
  while (lRunning > 0 && g_rRaceTime < rLimit) {
    for (int32_t i = 0; i < n; ++i)
      if (g_a_stCompetitor[i].pfn_vDecision) g_a_stCompetitor[i].pfn_vDecision(&g_a_stCompetitor[i]);
    for (int32_t i = 0; i < n; ++i) {
      stCompetitor &c = g_a_stCompetitor[i];
      if (!fn_bIsComputerCar(&c) && !fn_bCompetitorFinished(i)) continue;
      if (c.pfn_vDriver) c.pfn_vDriver(&c);
      if (c.pfn_vPhysics && !fn_bInPitStop(c)) c.pfn_vPhysics(&c);
      fn_lUpdateCarRecoveryTimer(c.p_stCar);
      fn_vPitGuidance(c);
      fn_vUpdateCarDisplayMatrix(c.p_stCar);
    }
    fn_vUpdateNeighbourMasks();
    if (!g_bCollisionsOff) fn_vCollideAllCars();
    for (int32_t i = 0; i < n; ++i) fn_vUpdateDamageAndDebris(&g_a_stCompetitor[i]);
    g_rRaceTime += lStep;
    // Mend: the pit crews work on as in a race frame: a car in its box when the players left
    // was never released and ended the race not classified.
    fn_vPitStopStepAll();
    ++g_lFinishRunSteps;
    lRunning = 0;
    for (int32_t i = 0; i < n; ++i)
      if (fn_bIsComputerCar(&g_a_stCompetitor[i]) && !fn_bCompetitorFinished(i) && !fn_bCompetitorOut(i)) ++lRunning;
  }
  g_lDeltaTime = lSavedDelta;
  for (int32_t i = 0; i < n; ++i)
    if (!fn_bCompetitorFinished(i)) fn_vMarkNotClassified(i);
}

void fn_vSortRaceResults() {
  int32_t a_lRows[2];
  fn_lListHumanRows(a_lRows);
  fn_vFinishRemainingCars();
  if (g_bIniConfiguration) RECORDS_fn_vSaveRecordsFile(g_szCircuitName);
  if (!(g_ulRaceOptions & C_ulOptionNetwork) && (g_ulRaceOptions & C_ulOptionGhosts)) fn_vAccumulateLapTimes();
  fn_vBuildResultOrder();
  MULTI_fn_vNoteRaceResultsForRace();
}

void fn_vRunRaceEndPhase() {
  g_bCollisionsOff = 0;
  g_bRepairAllCars = 0;
  if ((g_ulRaceOptions & C_ulOptionTimeAttack) && (g_ulRaceOptions & C_ulOptionGhosts) && g_bIniConfiguration)
    REPLAY_fn_vSaveBestGhosts();
  fn_vRunGamePhase("FinCourse");
  fn_vSortRaceResults();
  SND_fn_vRaceSoundEvent(C_lSoundRaceEnd);
}

void fn_vEndRace(const char *szCircuitFile) {
  g_bInRace = 0;
  if (g_bWindowClosing) PLT_fn_vSleep(C_ulWindowClosingWaitMs);
  if (g_ulRaceOptions & C_ulOptionTimeAttack) fn_vRestoreTimeAttackCounter();
  SND_fn_vRaceSoundEvent(C_lSoundAllCarsStop);
  g_lOverlayKeepMask = HAB_fn_lGetOverlayKeepMask();
  if (!g_ucRaceEndRequest) fn_vRunRaceEndPhase();
  // A ghost race whose run was not kept (left early, or without the ini configuration)
  // still ends its recording and puts its ghost cars away.
  if (g_bGhostRecording) GHOST_fn_lEndGhostRecording();
  // The car sound hook of the race cars, then of the current sound object but on the
  // test circuit.
  SND_fn_vRaceSoundEvent(C_lSoundCarHook);
  if (!szCircuitFile || std::strcmp(szCircuitFile, "Test.lev") != 0) SND_fn_vRaceSoundEvent(C_lSoundCarHook);
}

void fn_vQuitRace() {
  g_bInRace = 0;
  if (g_ulRaceOptions & C_ulOptionGhosts) fn_vRestoreTimeAttackCounter();
  SND_fn_vRaceSoundEvent(C_lSoundAllCarsStop);
  g_lOverlayKeepMask = HAB_fn_lGetOverlayKeepMask();
  if (g_bGhostRecording) GHOST_fn_lEndGhostRecording();
}

void fn_vRaceOneFrameAndEnd() {
  fn_vStartRace();
  if (g_bIniConfiguration && !(g_ucRaceMode & C_ucRaceModeDemo)) fn_vSetStartViewTypes();
  fn_vRaceFrame();
  if (!g_ucRaceEndRequest) fn_vRunRaceEndPhase();
  // A ghost race whose run was not kept (left early, or without the ini configuration)
  // still ends its recording and puts its ghost cars away.
  if (g_bGhostRecording) GHOST_fn_lEndGhostRecording();
}
