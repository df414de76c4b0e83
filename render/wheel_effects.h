// The renderer's effects of the wheels, which the physics requests: wheel particles and
// the tyre-dirt pick-up. Tyre smoke and skid marks: render/smoke.h, render/skidmarks.h.
#pragma once
#include <cstdint>

#include "core/maths.h"

int32_t fn_lSpawnWheelParticles(int32_t lCar, int32_t lWheel, const stVector *p_stPosition);
void fn_vStopWheelParticles(int32_t lCar, int32_t lWheel);
void fn_vSetWheelMarking(int32_t lCar, int32_t lWheel, int32_t lValue);
