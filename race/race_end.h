// Race end: the end phase, the end and quit operations of the state machine, the end
// rule of the race frame, and the results.
#pragma once
#include <cstdint>

#include "core/maths.h"

void fn_vRunRaceEndPhase();
void fn_vEndRace(const char *szCircuitFile);
void fn_vQuitRace();
void fn_vRaceOneFrameAndEnd();
void fn_vRunGamePhase(const char *szName);

// The race ends when every human has finished or is out of the race, or, without
// humans, when every car has finished or is out of the race.
bool fn_bRaceEndReached();
struct stCarEndState {
  bool bHuman; // a player's car, also while the computer drives it
  bool bFinished;
  bool bOut;
};
bool fn_bEndRuleHolds(int32_t lNbCars, const stCarEndState *a_stCars);
// A competitor has completed the distance / is out of the race (retired, broken down).
bool fn_bCompetitorFinished(int32_t lComp);
bool fn_bCompetitorOut(int32_t lComp);

// Results.
constexpr tdrReal C_rFinishRemainingLimit = 300 * C_rOne; // race time given to the rest of the field
void fn_vSortRaceResults();
int32_t fn_lListHumanRows(int32_t *a_lOut);
void fn_vFinishRemainingCars();
// The results: competitors in classified order (finished first by finishing order, then
// the rest by distance), their count.
constexpr int32_t C_lNbMaxResults = 26;
extern int32_t g_a_lRaceResult[C_lNbMaxResults];
extern int32_t g_lNbRaceResults;
extern uint8_t g_bRaceResultsReady;
// Steps of the finishing run of the last race.
extern int32_t g_lFinishRunSteps;

// The players whose overlay-action states survive a reload, reset at the end of a race.
extern int32_t g_lOverlayKeepMask;
