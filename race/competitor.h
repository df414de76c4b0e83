// The race record of one car: its car object, roster driver and team, its three
// callbacks (physics, driver, decision), its place on the ideal track, its control
// word and state, the pit, driving-aid and computer-driver fields, its neighbours, its
// per-wheel fault bytes and its failure table. Every part of the game that touches a
// car during a race goes through it.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stArc;
struct stArcPoint;
struct stCar;
struct stRosterDriver;

// A car's place on the ideal-track polyline.
struct stTrackCursor {
  stArc *p_stArc;
  stArcPoint *p_stPoint;
};

struct stCompetitor;
typedef void (*tdpfnCompetitorCallback)(stCompetitor *p_stComp);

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

// ulFlags: bits 0-1 1 human, 2 computer; bit 2 no local driver (network); bit 3 ghost.
constexpr uint32_t C_ulCompHuman = 1;
constexpr uint32_t C_ulCompComputer = 2;
constexpr uint32_t C_ulCompRemote = 4;
constexpr uint32_t C_ulCompGhost = 8;
// The bits a grid slot's driver kind gives the flags of a network race's competitor.
constexpr uint32_t C_ulCompKindBits = C_ulCompHuman | C_ulCompComputer | C_ulCompRemote;

constexpr int32_t C_lNbMaxCompetitors = 26;

struct stCompetitor {
  stCar *p_stCar;
  stRosterDriver *p_stRosterDriver;
  int32_t lTeamIndex;
  tdpfnCompetitorCallback pfn_vPhysics;
  tdpfnCompetitorCallback pfn_vDriver;
  tdpfnCompetitorCallback pfn_vDecision;
  int32_t lCleared0; // cleared at creation
  // Pit-stop state.
  int32_t lPitStopWord0;
  int32_t lPitStopWord1;
  int32_t lPitStopWord2; // cleared at creation
  stVector stPitTarget;  // guide record copied where the car joined the pit lane
  int32_t lPitPathPoint;
  stTrackCursor stCursor;
  stTrackCursor stLookAhead;
  uint32_t ulControl;
  int32_t lState; // 0 track, 1 pit lane, 3..15 stop, 17 leaving
  uint32_t ulFlags;
  int32_t lFlags2;
  int32_t lPlayerIndex; // 0 or 1 human players, 2 computer drivers
  int32_t lPitRequest;
  int32_t lInPitLane;
  int32_t lComputerDrivesPlayer;
  int32_t lPitDecisionZone;
  int32_t lSavedPlayerIndex;
  int32_t lWrongDirection;
  // Driving-aid state of a player's car: pit mode and the values saved under it.
  int32_t lAidPitField;
  int32_t lPitMode;
  float a_fSavedAero[4];
  tdrReal a_rSavedRadius[4];
  int32_t a_lSavedWear[4];
  tdrReal rSavedLock;
  // Computer-driver profile.
  int32_t lProfile0;
  uint8_t aucSkill[4]; // the last is the reliability
  int32_t lProfile1;
  stVector stPrevBodyPosition;
  stVector stAimPoint;
  stVector stGuidanceOffset; // also the parking driver's stop point
  tdrReal rGuidanceSteer;    // -1.0..1.0
  int32_t lGuidanceSign;
  int32_t lGuidanceWord2;
  int32_t lArcSpeed; // 0 none, >0 latched braking-zone speed, -1 following
  int32_t a_lDriverRoom[3];
  tdrReal rManoeuvreTimer;
  stVector stStuckReference;
  uint8_t aucFlags[4]; // driver-state bits, read as one word
  uint32_t ulNeighbourFlags;
  tdrReal rGapAhead;
  tdrReal rLeftMargin;
  tdrReal rRightMargin;
  tdrReal rLateralOffset;
  tdrReal rCrossExtent;
  tdrReal rHeadingCos;
  uint8_t ucLowSpeed;
  uint8_t ucCentred;
  uint8_t ucAligned;
  uint8_t ucMisaligned;
  uint8_t ucInsideRoad;
  uint8_t ucRecoveryCode;
  tdrReal rSteerLimitLeft;
  tdrReal rSteerLimitRight;
  tdrReal rAimSteer;
  tdrReal rLaneSteer;
  tdrReal rSteerDemand;
  int32_t lFailureLevel; // 0 none, 1 front damage, 2 rear damage, 3 out of the race
  tdrReal rLastImpactTime;
  tdrReal rWheelSideSpeed;
  int32_t a_lDecisionRoom[7];
  uint32_t ulNeighbours;
  tdrReal arNeighbourDistance[C_lNbMaxCompetitors];
  uint8_t aucPuncture[4];
  uint8_t aucWheelFlag2[4];
  uint8_t aucWheelLost[4];
  uint8_t aucWheelBroken[4];
  stFailureRecord astPartFailures[C_lNbFailureSlots];
  tdrReal rThrottleCutStamp; // time stamp of kind 7
};

extern stCompetitor g_a_stCompetitor[C_lNbMaxCompetitors];
extern int32_t g_lNbCompetitors;

// 1 human, 2 computer, bit 2 remote, from the competitor's flags.
inline bool fn_bIsHumanCar(const stCompetitor *p_stComp) { return (p_stComp->ulFlags & 3u) == C_ulCompHuman; }
inline bool fn_bIsComputerCar(const stCompetitor *p_stComp) { return (p_stComp->ulFlags & 3u) == C_ulCompComputer; }
inline int32_t fn_lCompetitorIndex(const stCompetitor *p_stComp) {
  return static_cast<int32_t>(p_stComp - g_a_stCompetitor);
}
