// The sky plane: a textured cloud plane above the circuit drawn first in every view, in
// screen space, with the weather's palette; it also places the sun on the screen for the
// lens flare.
#pragma once
#include <cstdint>

#include "core/maths.h"

constexpr int32_t C_lSkyDome = 16;

extern int32_t g_lSkyFlags;
extern tdrReal g_lSkyHeight;
extern int32_t g_lSkyTextureShift;
extern tdrReal g_lSkyScrollSpeed;
extern tdrReal g_lSkyFadeSlope;
extern int32_t g_lSkyFadeStart;
extern int32_t g_lSkyTexture;
extern tdrReal g_lSkyScroll;
extern tdrReal g_lSkyUpLimit;
extern int32_t g_lSkyIntensityBase;
extern int32_t g_lSkyIntensityMax;
extern int32_t g_lSkyMinDistance;
extern int32_t g_lSkyMaxDistance;
extern int32_t g_lSunScreenX;
extern int32_t g_lSunScreenY;
extern int32_t g_bSunInView;
// The game flow's display mode flag (1 from the start of the game thread).
extern uint8_t g_ucDisplayModeFlag;

// Takes the circuit's sky settings and the sky project's texture.
void fn_vInitSky();
void fn_vDrawSkyPlane(const stTransform *p_stCamera);
// The sky pass of a view: weather palette, texture w, wrapping texture, no depth written.
void fn_vDrawSkyInView(const stTransform *p_stCamera);
void fn_vClipSkyEdge(stVector *p_stResult, const stVector *p_stA, const stVector *p_stB);
int32_t fn_vMinLong(int32_t a, int32_t b);
