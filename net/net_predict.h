// Motion prediction of the remote cars of a network race. A remote car has full car
// physics and no driver of its own: every frame the prediction works out where the car
// should be now from its last received state (dead reckoning over the message delay),
// keeps a moving target ahead of it and drives the car there through its control word
// and its front wheels' steering. The fresh variant runs while records keep coming
// (fewer than 3 frames since the last one), the stale variant once they have stopped.
//
// Every quotient by a speed, a section value or a distance is guarded, the delay used is
// at most 1000 ms, and every walk along the ideal track stops after one lap of points.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "race/competitor.h"

struct stNetCarShared;

// Speed references are at most 83 m/s.
constexpr tdrReal C_rNetTopSpeedRef = 83 * C_rOne;

// The two variants, called by the per-frame update with the average delay in ms.
void NETCAR_fn_vPredictFresh(stCompetitor *p_stComp, int32_t lDelayMs);
void NETCAR_fn_vPredictStale(stCompetitor *p_stComp, int32_t lDelayMs);

// The delay factor: ms x 64 as 16.16 seconds, the delay taken within 0..1000 ms.
tdrReal NETCAR_fn_rDelayFactor(int32_t lDelayMs);
// Distance along the ideal track from one cursor to another (negative when behind).
tdrReal NETCAR_fn_lPathDistance(const stTrackCursor *p_stFrom, const stTrackCursor *p_stTo);
tdrReal NETCAR_fn_rSpeedReference(const stCompetitor *p_stComp);
void NETCAR_fn_vFindTargetPoint(stCompetitor *p_stComp);
void NETCAR_fn_vControlSpeed(stCompetitor *p_stComp, tdrReal rError, tdrReal rReference);
void NETCAR_fn_vControlSpeedFresh(stCompetitor *p_stComp, tdrReal rDistance, tdrReal rForward);
tdrReal NETCAR_fn_lSteerAngleTo(const stCompetitor *p_stComp, const stVector *p_stAim);
void NETCAR_fn_vBrakeForCurve(stCompetitor *p_stComp, uint32_t *p_ulControl);
// Moves the car's track cursor to where the car is (along the ideal track, from where it
// was; from the last record's cursor when that walk leaves it far from the car), and with
// it the race order. Each walk stops after one lap of points.
void NETCAR_fn_vKeepCursorOnCar(stCompetitor *p_stComp);
// Puts the car where the prediction says (1 done, 0 when the record is too old).
int32_t NETCAR_fn_bSnapToPrediction(stCompetitor *p_stComp);
// The error allowed before a car is snapped to its prediction.
tdrReal NETCAR_fn_rSnapAllowance(const stCompetitor *p_stComp);

// Race start: the prediction defaults of a slot, and the seed from a network car.
void NETPRED_fn_vSeedDefaults(stNetCarShared *p_stShared);
void NETPRED_fn_vSeedCar(stCompetitor *p_stComp);

// Debug texts of the target search, for the car the first player's view follows and only
// while the network trace is on (ZARN_NET_TRACE=1): the section kind at (100, 150) and
// three numbers below it at y 200, 250 and 300 (predicted minus reached distance, reached
// distance, predicted distance, 16.16 metres), then "SpeedRef=" and the speed reference
// (16.16 m/s) at (100, 350), in the small race font.
struct stNetDebugText {
  int32_t lX, lY;
  char szText[40];
};
constexpr int32_t C_lNetDebugTexts = 5;
// The texts for a car (0 of them when the trace is off or another car is followed).
int32_t NETPRED_fn_lDebugTexts(const stCompetitor *p_stComp, stNetDebugText a_stTexts[C_lNetDebugTexts]);

// Control words as the speed controls write them.
uint32_t NETCAR_fn_ulThrottleWord(int32_t lAmount);
uint32_t NETCAR_fn_ulBrakeWord(int32_t lAmount);
