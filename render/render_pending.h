// Stand-ins of the renderer's services not built yet (render/render_pending.cpp).
#pragma once
#include <cstdint>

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
