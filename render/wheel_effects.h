// The renderer's effects of the wheels, which the physics requests: wheel particles,
// tyre smoke and tyre marks.
#pragma once
#include <cstdint>

#include "core/maths.h"

int32_t fn_lSpawnWheelParticles(int32_t lCar, int32_t lWheel, const stVector *p_stPosition);
void fn_vStopWheelParticles(int32_t lCar, int32_t lWheel);
void fn_vSetWheelMarking(int32_t lCar, int32_t lWheel, int32_t lValue);
void fn_vEmitTyreSmoke(int32_t lCar, const stVector *p_stPosition, const stVector *p_stSpeed, uint32_t ulColour);
void fn_vAddTyreMarkPoint(int32_t lCar, int32_t lWheel, const stVector *p_stPosition, const stVector *p_stDirection,
                          int32_t lHalfWidth);
void fn_vCloseTyreMark(int32_t lCar, int32_t lWheel);
