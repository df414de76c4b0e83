// Services of subsystems not built yet, as the car mechanics, the set-up readers, the
// grid and the event actions need them: the least of the competitor record and of
// the race state, the car sounds and commentary, replay events, weather, rear
// lights, tread trails, sparks, classification, the track
// cursor, surfaces, timing, views, game phases and animation positions. The
// stand-ins are in each owner's *_pending.cpp (race, render, snd/src, replay, net);
// each goes when its owner lands.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "race/events.h"

struct stCar;
struct stRosterDriver;
struct stStartPosition;

// ---- competitor record (the fields the car code reads) ----

struct stFailureRecord {
  int32_t lAccumulator;
  int32_t lRate;
  uint8_t ucFired; // kind 7: on/off; kind 10: the failed-gear mask
};
// Failure records in the record's order: kinds 1, 6, 2, 3, 4, 5, 7, 8, 9, 10.
enum eFailureSlot : int32_t {
  C_lFailBrakes,
  C_lFailKind6,
  C_lFailTerminal,
  C_lFailKind3,
  C_lFailKind4,
  C_lFailKind5,
  C_lFailThrottleCut,
  C_lFailKind8,
  C_lFailKind9,
  C_lFailGears,
  C_lNbFailureSlots
};

// ulFlags: bits 0-1 1 human, 2 computer; bit 2 remote; bit 3 ghost.
constexpr uint32_t C_ulCompHuman = 1;
constexpr uint32_t C_ulCompComputer = 2;
constexpr uint32_t C_ulCompRemote = 4;

struct stCompetitor {
  stCar *p_stCar;
  stRosterDriver *p_stRosterDriver;
  int32_t lTeamIndex;
  uint32_t ulControl;
  int32_t lState;
  uint32_t ulFlags;
  int32_t lPlayerIndex;
  int32_t lComputerDrivesPlayer;
  int32_t lWrongDirection;
  uint8_t aucFlags[4];
  tdrReal rGapAhead;
  tdrReal rLateralOffset;
  int32_t lFailureLevel;
  uint8_t aucPuncture[4];
  uint8_t aucWheelFlag2[4];
  uint8_t aucWheelLost[4];
  uint8_t aucWheelBroken[4];
  stFailureRecord astPartFailures[C_lNbFailureSlots];
  tdrReal rThrottleCutStamp; // time stamp of kind 7
};
constexpr int32_t C_lNbMaxCompetitors = 26;
extern stCompetitor g_a_stCompetitor[C_lNbMaxCompetitors];
// 1 human, 2 computer, bit 2 remote, from the competitor's flags.
inline bool fn_bIsHumanCar(const stCompetitor *p_stComp) { return (p_stComp->ulFlags & 3u) == C_ulCompHuman; }
inline bool fn_bIsComputerCar(const stCompetitor *p_stComp) { return (p_stComp->ulFlags & 3u) == C_ulCompComputer; }

// ---- race state ----

extern int32_t g_lNbCompetitors;
extern int32_t g_lNbRaceHumans;
extern int32_t g_lNbRaceComputers;
extern int32_t g_lRaceStartState;
// View type of the current camera (3 = cockpit), set by the cameras.
extern int32_t g_lCurrentViewType;
extern int32_t g_lStartProcedure;
extern uint8_t g_bStartSettling; // the 2-second settling of the cars at the race start
extern tdrReal g_rRaceTime;
extern uint8_t g_ucGameType; // 0 EASY, 1 REALISTIC
extern uint8_t g_ucGameMode; // 0 TRAINING .. 6 TIMEATTACK
extern int32_t g_lRaceLengthPercent;
extern uint8_t g_bEasyDriving;
extern uint8_t g_bSuspensionBreaking; // race option SuspensionBreaking
extern uint8_t g_bFollowNetworkHost;
extern uint8_t g_bSplitScreen;
extern int32_t g_lWeatherSetting; // 0, 1, 2, 3 random
extern int32_t g_lRaceWeather;    // 0..2
extern int32_t g_lRaceLaps;
extern int32_t g_a_lModePair[2];     // the mode-dependent settings pair
extern int32_t g_lPlayerGridSlot[2]; // grid slot of each human player
extern char g_szCircuitFile[256];
constexpr int32_t C_lNbMaxCircuitEntries = 16;
struct stCircuitEntry {
  char szName[32];
  int32_t lLaps;
  tdrReal rLapLength;
};
extern stCircuitEntry g_a_stCircuitEntries[C_lNbMaxCircuitEntries];
extern int32_t g_lSelectedCircuit;
extern int32_t g_a_lCustomDrivers[32]; // custom championship's driver ids, -1 ends
// Tyre sets of a player at race set-up.
void fn_vInitTyreSets(int32_t lWithReset, int32_t lPlayer);
extern int32_t g_lPendingTyreSetCalls;
// Pit-lane speed limit in force for the car (the physics step's limit test).
bool fn_bPitSpeedLimitApplies(const stCompetitor *p_stComp);

// ---- sound, commentary, replay ----

constexpr int32_t C_lNbCarSoundSlots = 54;
struct stCarBruit {
  void *a_p_vEvent[C_lNbCarSoundSlots];
};
// The car sound record loaded with the race (the same for every car).
extern stCarBruit *g_p_stRaceCarSound;
extern int32_t g_lImpactSoundVolume;
extern int32_t g_lEngineSoundVolume;
bool fn_bPlaySoundOnObject(void *p_vObject, uint32_t ulHandle, void *p_vEvent, int32_t lVolume, int32_t, int32_t);
bool fn_bQueueComment(int32_t lEvent, uint8_t ucFollowUp);
void REPLAY_fn_vAddCarEvent(int32_t lCar, int32_t lCode);
extern uint8_t g_ucReplayPlaying;
// Calls seen by the stand-ins (last sound slot event played, last comment, last replay code).
extern void *g_p_vPendingLastSound;
extern int32_t g_lPendingSoundCount;
extern int32_t g_lPendingLastComment;
extern int32_t g_lPendingLastReplayEvent;

// ---- rendering and damage ----

extern tdrReal g_rTrackWetness;
extern uint8_t g_aucRearLightFrames[C_lNbMaxCompetitors];
extern int32_t g_aa_lTreadTrailActive[C_lNbMaxCompetitors][4];
// Spark mask (one bit per wheel) and the body particles of a car.
extern uint8_t g_aucSparkMask[C_lNbMaxCompetitors];
extern uint8_t g_aucReplayEffects[C_lNbMaxCompetitors];
int32_t fn_lSpawnBodyParticles(int32_t lCar, int32_t lIntensity, const stVector *p_stPosition);
int32_t fn_lSpawnBodyParticlesUp(int32_t lCar, int32_t lIntensity, const stVector *p_stPosition);
void fn_vStopBodyParticles(int32_t lCar);

// ---- classification, track cursor, placement ----

void fn_vRetireFromClassification(stCompetitor *p_stComp);
extern int32_t g_a_lWrongWayCounter[C_lNbMaxCompetitors];
void fn_vSeatTrackCursor(stCar *p_stCar, const stStartPosition *p_stStart, int32_t lStartForm);
extern int32_t g_lPendingSeatCount;

// Surface record under a contact: its grip factor and kind (0, 1, 4 road; 2, 3 off-road).
struct stSurface {
  tdrReal rGrip;
  int32_t lKind;
};

// ---- timing, views, game phases, animation positions (event actions) ----

// The lap counter byte of each competitor's timing record (timing not built yet).
extern uint8_t g_a_ucPendingLapCounter[C_lNbCarEventStates];
uint8_t fn_ucCarLapCounter(const stCar *p_stCar);

// Display state.

extern int32_t g_lView0Competitor;  // competitor followed by view 0, -1 none
extern uint8_t g_ucView0EnvDisplay; // the view's current environment-display flag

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
