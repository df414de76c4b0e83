// Mechanical failures: ten failure counters per competitor that grow by their rate
// every 10 seconds of race time and fire on a 30-bit draw below them. A fired failure
// is a flag the car physics reads; some kinds retire the car, start smoke, raise the
// odds of a worse failure or queue a commentary for a human car.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stCompetitor;

constexpr tdrReal C_rFailureRollPeriod = 10 * C_rOne;
constexpr int32_t C_lFailureCeiling = 1 << 30;    // an accumulator stops growing here
constexpr tdrReal C_rThrottleCutOff = 2000000000; // kind 7's stamp while the cut is off

// Per-kind options of the human players (kinds 1, 2, 6, 7, 8, 9, 10, and 3 to 5 together).
enum eFailureOption : int32_t {
  C_lOptionBrakes,
  C_lOptionTerminal,
  C_lOptionKind6,
  C_lOptionThrottleCut,
  C_lOptionKind8,
  C_lOptionKind9,
  C_lOptionGears,
  C_lOptionEngineFaults, // kinds 3, 4 and 5
  C_lNbFailureOptions
};
// Set by the menus: 0 disables the failures of human cars.
extern uint8_t g_ucFailuresOption;
extern uint8_t g_a_ucFailureKindOptions[C_lNbFailureOptions];
// The race's wear setting, a percentage.
extern int32_t g_lWearSetting;
// Race time of the next roll.
extern tdrReal g_rNextFailureRoll;

// Every competitor's reliability, the first roll at 10 s, the draws seeded from the race
// seed (the competitors' creation calls it).
void fn_vInitMechanicalFailures();
// Clears the wheel fault bytes, sets every rate from the reliability, clears the
// accumulators and flags.
void fn_vInitCompetitorReliability(stCompetitor *p_stComp);
// Once per frame: rolls every competitor when the race clock has reached the next roll.
void fn_vRollMechanicalFailures();
// A 30-bit draw of the failures' standard generator; the seed for tests.
int32_t fn_lRandom30();
void fn_vSeedFailureRandom(uint32_t ulSeed);
// Clears the low two bits of three view-state bytes, sets bit 0 of the first and bit 1
// of the second (no caller).
extern uint8_t g_a_ucViewStateBytes[3];
void fn_vResetViewFlagBits(uint8_t ucValue);
