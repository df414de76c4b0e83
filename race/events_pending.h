// Stand-ins of services of parts of the race and car code not built yet, as the
// event actions need them. Each goes when its owner lands.
#pragma once
#include <cstdint>

#include "race/events.h"

// The lap counter byte of each competitor's timing record (timing not built yet).
extern uint8_t g_a_ucPendingLapCounter[C_lNbCarEventStates];
uint8_t fn_ucCarLapCounter(const stCar *p_stCar);

// Display state.

extern int32_t g_lView0Competitor;     // competitor followed by view 0, -1 none
extern uint8_t g_ucView0EnvDisplay;   // the view's current environment-display flag

// Replay playback flag of the replays.
extern uint8_t g_ucReplayPlaying;

// Sound engine: stops every event of a sound object; the stand-in counts the calls.
void SND_fn_vStopObjectEvents(uint32_t ulObjectId);
extern int32_t g_lPendingStopSoundCalls;
extern uint32_t g_ulPendingLastStoppedObject;

// Calls recorded by the stand-in actions, by kind.
enum ePendingAction : int32_t {
  C_lPendingChronoInter,
  C_lPendingChronoLap,
  C_lPendingCameraFinish,
  C_lPendingCameraFree,
  C_lPendingCameraCeiling,
  C_lPendingCameraView,
  C_lPendingPitDecisionComputer,
  C_lPendingPitDecisionPlayer,
  C_lPendingPitAutoGuide,
  C_lPendingPitEntry,
  C_lPendingPitExit,
  C_lPendingWrongWayOff,
  C_lPendingWrongWayOn,
  C_lNbPendingActions
};
extern int32_t g_a_lPendingActionCalls[C_lNbPendingActions];

// Game phases: the table the circuit's phase lists bind to.
constexpr int32_t NB_MAX_PHASES_JEU = 5;
struct stGamePhase {
  char szName[12];
  stEventAction *p_stHead;
};
extern stGamePhase g_a_stGamePhases[NB_MAX_PHASES_JEU];
extern int16_t g_wNbGamePhases;
void fn_vInitGamePhases();
stEventAction **fn_p_stAddGamePhase(const char *szName);

// Animation positions of the circuit (ANC section).
struct stKSBFFile;
struct stAnimPosition {
  int16_t wValue;
  uint8_t ucModel;
  uint8_t ucInUse;
  int32_t lTrackPoint;
  stVector stPosition;
  stMatrix stOrientation;
};
extern stAnimPosition *g_p_stAvailableAnimPositions;
extern int32_t g_lNbAnimPosition;
int32_t fn_lReadBinaryANC(stKSBFFile *p_stFile);
