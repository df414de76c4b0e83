// Services that the physics calls in the renderer, not built yet: wheel particles,
// smoke and tyre marks (stand-ins in render/render_pending.cpp).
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
// What the stand-ins saw, for the tests and the driving program.
struct stRenderRequests {
  int32_t lSmoke;
  int32_t lMarkPoints;
  int32_t lMarkCloses;
  int32_t lWheelParticles;
};
extern stRenderRequests g_stRenderRequests;
// Per-car effects of the race (22 cars): rear lights and rain spray, and the tyre marks
// of a car dropped.
constexpr int32_t C_lNbRenderCars = 22;
extern uint8_t g_aucRearLightOn[C_lNbRenderCars];
extern uint8_t g_aucRainSprayOn[C_lNbRenderCars];
void fn_vResetCarTyreMarks(int32_t lCar);
