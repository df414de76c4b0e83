// Stand-ins until their owners land: the event actions of timing, classification,
// pits, cameras and the wrong-way watch (they record the call and pass on), the
// car fields the actions read, the game-phase table, the animation positions of
// the circuit, the replay flag and the sound engine's stop call.
#include <cstring>

#include "core/error.h"
#include "core/ksbf.h"
#include "race/events_pending.h"
#include "sim/car.h"
#include "sim/object3d.h"

// Counts calls to event actions and sound stops, and holds the tables that the race code and the
// circuit loader fill and read. Each event action goes through one helper, which bumps the counter
// of its kind and hands back the next node of the list. The game-phase table must be set up by
// fn_vInitGamePhases before fn_vRunGamePhase can find a phase by name. The animation positions are
// replaced as a whole on each read of their section.
uint8_t g_a_ucPendingLapCounter[C_lNbCarEventStates];
int32_t g_lView0Competitor = -1;
uint8_t g_ucView0EnvDisplay = 0;
// Non-zero makes fn_vRunGamePhase run just the camera view action of a phase, and makes
// fn_vSimulationStep skip neighbour masks and collisions.
uint8_t g_ucReplayPlaying = 0;
int32_t g_lPendingStopSoundCalls = 0;
uint32_t g_ulPendingLastStoppedObject = 0;
int32_t g_a_lPendingActionCalls[C_lNbPendingActions];

// A null car or an index outside the table reads as lap 0, so callers need no check of their own.
uint8_t fn_ucCarLapCounter(const stCar *p_stCar) {
  if (!p_stCar || p_stCar->lCarIndex < 0 || p_stCar->lCarIndex >= C_lNbCarEventStates) return 0;
  return g_a_ucPendingLapCounter[p_stCar->lCarIndex];
}

void SND_fn_vStopObjectEvents(uint32_t ulObjectId) {
  ++g_lPendingStopSoundCalls;
  g_ulPendingLastStoppedObject = ulObjectId;
}

namespace {
// Returning the node's successor lets the list go on past this action; a null node gives null,
// which ends it.
stEventAction *fn_p_stRecord(ePendingAction eKind, stEventAction *p_stNode) {
  ++g_a_lPendingActionCalls[eKind];
  return p_stNode ? p_stNode->p_stNext : nullptr;
}
} // namespace

stEventAction *fn_p_stActionChronoInter(void *, void *, stEventAction *p_stNode) {
  return fn_p_stRecord(C_lPendingChronoInter, p_stNode);
}
stEventAction *fn_p_stActionChronoLap(void *, void *, stEventAction *p_stNode) {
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

// ---- game phases ----

stGamePhase g_a_stGamePhases[NB_MAX_PHASES_JEU];
// Entries below this count are live; fn_vRunGamePhase looks no further.
int16_t g_wNbGamePhases = 0;

stEventAction **fn_p_stAddGamePhase(const char *szName) {
  // The check comes before the increment below, which would otherwise hand out a slot past the end
  // of the table.
  if (g_wNbGamePhases >= NB_MAX_PHASES_JEU) fn_vFatalError("MEMORY", "STATIC", "NB_MAX_PHASES_JEU");
  stGamePhase *p_stPhase = &g_a_stGamePhases[g_wNbGamePhases++];
  // Clearing the slot empties its action list and leaves the last byte of the name zero, which
  // strncpy does not write for a long name.
  std::memset(p_stPhase, 0, sizeof *p_stPhase);
  std::strncpy(p_stPhase->szName, szName, sizeof p_stPhase->szName - 1);
  // The caller gets the address of the list head, so it can link actions straight into the table.
  return &p_stPhase->p_stHead;
}

// Resetting the count reuses the slots from the first. The names are matched exactly by strcmp:
// fn_vRunRaceEndPhase asks for "FinCourse".
void fn_vInitGamePhases() {
  g_wNbGamePhases = 0;
  fn_p_stAddGamePhase("Arrivee");
  fn_p_stAddGamePhase("Charge");
  fn_p_stAddGamePhase("Depart");
  fn_p_stAddGamePhase("FinCourse");
}

// ---- animation positions ----

stAnimPosition *g_p_stAvailableAnimPositions = nullptr;
int32_t g_lNbAnimPosition = 0;

// Returns 0 with an empty table when the leading word is zero, otherwise 1, even for a count of
// zero. The reads must keep the order of the fields in the file.
int32_t fn_lReadBinaryANC(stKSBFFile *p_stFile) {
  g_p_stAvailableAnimPositions = nullptr;
  g_lNbAnimPosition = 0;
  if (KSBF_fn_ulReadU32(p_stFile) == 0) return 0;
  const int32_t lCount = fn_lReadI32(p_stFile);
  // The count is checked before it sizes the allocation and drives the loop.
  fn_vCheckCount(lCount, 58, p_stFile, "ANC");
  g_p_stAvailableAnimPositions = static_cast<stAnimPosition *>(fn_p_vReaderAlloc(
      lCount * sizeof(stAnimPosition), "g_p_stAvailableAnimPositions", "fn_lReadBinaryANC"));
  for (int32_t i = 0; i < lCount; ++i) {
    stAnimPosition *p_stPos = &g_p_stAvailableAnimPositions[i];
    p_stPos->wValue = fn_wReadI16(p_stFile);
    // The file holds 32 bits but the low 8 are kept, so 256 would become 0.
    p_stPos->ucModel = static_cast<uint8_t>(KSBF_fn_ulReadU32(p_stFile));
    p_stPos->lTrackPoint = fn_lReadI32(p_stFile);
    fn_vReadVector(&p_stPos->stPosition, p_stFile);
    fn_vReadMatrix(&p_stPos->stOrientation, p_stFile);
    p_stPos->ucInUse = 0;
  }
  // Set after the loop, so the count stays 0 until every entry is filled.
  g_lNbAnimPosition = lCount;
  return 1;
}
