// Engine, gearbox, throttle, brakes and fuel of a car on full mechanics.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stMeca;
struct stCompetitor;

// Engine speed above which a down-shift request over-revs (12000 rpm).
constexpr tdrReal C_rMissedShiftSpeed = 82354966;
// Engine speed above which the engine wears (about 16500 rpm).
constexpr int32_t C_lOverRevSpeed = 113239000;
constexpr tdrReal C_rShiftTime = 15000;       // 0.229 s
constexpr tdrReal C_rFailedShiftTime = 60000; // 0.916 s

void fn_vAutoGearbox(stMeca *p_stMeca, uint32_t *p_ulControl, int32_t lComp);
void fn_vChangeGear(stMeca *p_stMeca, uint32_t ulControl, int32_t lComp);
void fn_vApplyThrottleAndBrake(stCompetitor *p_stComp, int32_t lPlayer, uint32_t ulControl);
tdrReal fn_rThrottlePedal(stCompetitor *p_stComp, int32_t lPlayer, uint32_t ulControl);
tdrReal fn_rBrakePedal(stCompetitor *p_stComp, int32_t lPlayer, uint32_t ulControl);
void fn_vUpdateEngine(stMeca *p_stMeca, int32_t *p_lDriveTorque, uint32_t ulControl, int32_t lHuman, int32_t lComp);
void fn_vBurnFuel(stMeca *p_stMeca, int32_t lComp);
void fn_vComputeBrakeTorques(stCompetitor *p_stComp, int32_t a_lTorque[5], int32_t lPlayer, uint32_t ulControl);

// The car's sound slot played on its sound object (handle: the mechanics address with bit 28).
void fn_vPlayCarSound(stMeca *p_stMeca, int32_t lSlot, int32_t lVolume);
// Seed of the standard generator drawing the throttle-cut times.
void fn_vSeedThrottleCut(uint32_t ulSeed);
