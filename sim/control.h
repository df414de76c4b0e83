// Player control: the human driver callback, the steering-model dispatch, digital
// and raw-stick steering, and handing a player's car to the computer and back.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stCar;
struct stMeca;
struct stCompetitor;

extern uint8_t g_bSteeringAssist;

void fn_vHumanDriverCallback(stCompetitor *p_stComp);
void fn_vSetSteeringModel(stCompetitor *p_stComp, uint32_t ulControl, int32_t lPlayer);
void fn_vSteerDigital(stCar *p_stCar, uint32_t ulControl);
void fn_vSteerRawStick(stMeca *p_stMeca, int32_t lPlayer);
void fn_vInstallPlayerCallbacks(stCompetitor *p_stComp);
void fn_vHandPlayerCarToComputer(stCompetitor *p_stComp);
void fn_vNeighbourScanDriverCallback(stCompetitor *p_stComp);
// The steering lock at the car's speed: lock x (1 - (|speed| x 624 / 65536)^2).
tdrReal fn_rSpeedLock(const stMeca *p_stMeca);
// Front wheels at the angle, rear wheels by the rear-steer ratio.
void fn_vStoreSteerAngle(stMeca *p_stMeca, tdrReal rAngle);
