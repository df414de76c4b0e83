// What the renderer's stand-ins (render/render_pending.cpp) saw, for the tests and the
// driving program.
#pragma once
#include <cstdint>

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

// Weather and fog until they are built: the shadow alpha of the cars, the rain fog
// colour of the mirror windows, the flare texture of the halos (-1 none: glows are drawn
// untextured), and the fog switches (no fog).
extern float g_fCarShadowAlpha;
extern uint32_t g_ulRainFogColour;
extern int32_t g_lFlareTexture;
void fn_vFogOn();
void fn_vFogOff();
void fn_vRainFogOn();
