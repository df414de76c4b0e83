// What the renderer's stand-ins (render/render_pending.cpp) saw, for the tests and the
// driving program.
#pragma once
#include <cstdint>

struct stRenderRequests {
  int32_t lWheelParticles;
};
extern stRenderRequests g_stRenderRequests;
// The tyre dirt of a car dropped.
void fn_vResetCarTyreMarks(int32_t lCar);
// Wetness of the track (0..1) until the weather is built: dry.
extern float g_fWetness;

// Weather and fog until they are built: the shadow alpha of the cars, the rain fog
// colour of the mirror windows, the flare texture of the halos (-1 none: glows are drawn
// untextured), and the fog switches (no fog).
extern float g_fCarShadowAlpha;
extern uint32_t g_ulRainFogColour;
extern int32_t g_lFlareTexture;
void fn_vFogOn();
void fn_vFogOff();
void fn_vRainFogOn();
