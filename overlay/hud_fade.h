// HUD fades (timed envelopes giving each element its alpha) and the drawing of boxes,
// clip windows, texts, highlights and frame outlines over the 3D views.
#pragma once
#include <cstdint>

// Highlight pulse shared by every highlight drawn.
extern float g_fHighlightPulse;
extern int32_t g_bHighlightRising;
// Palette slot of the HUD page, recorded when the race bank's fonts are read.
extern int32_t g_lHudPalette;

// Render state of the HUD: depth test always, chroma key on 0xFF00FF, point-sampled
// textures drawn as they are, HUD palette.
void HAB_fn_vBeginHudDrawing();

void HAB_fn_vUpdateFades(int32_t lViewportCount);
// One step of one fade by lDelta.
void HAB_fn_vStepFade(int32_t lFade, int32_t lViewport, int32_t lDelta);
int32_t HAB_fn_lStartFade(int32_t lFade, int32_t lViewport, int32_t lType);
int32_t HAB_fn_lGetFadeAlpha(int32_t lFade, int32_t lViewport, float *p_fAlpha);
int32_t HAB_fn_lIsFadeOff(int32_t lFade, int32_t lViewport);
int32_t HAB_fn_lGetFadeState(int32_t lFade, int32_t lViewport);
void HAB_fn_vResetFades();
void HAB_fn_vRestartFadeClock(int32_t lFade, int32_t lViewport);

int32_t HAB_fn_vSetClipWindow(int32_t lClip, int32_t lViewport);
// The window the clip opens now (minimum x, minimum y, maximum x, maximum y).
int32_t HAB_fn_lGetClipWindow(int32_t lClip, int32_t lViewport, int32_t *p_lX0, int32_t *p_lY0, int32_t *p_lX1,
                              int32_t *p_lY1);
int32_t HAB_fn_vNextClipWipe(int32_t lClip, int32_t lViewport, int32_t lFadeType);
void HAB_fn_vSetClipWipe(int32_t lClip, int32_t lViewport, int32_t lDirection);

int32_t HAB_fn_lDrawBox(int32_t lBox, int32_t lViewport);
int32_t HAB_fn_lDrawText(int32_t lText, int32_t lViewport);
int32_t HAB_fn_lDrawTextAt(int32_t lText, int32_t lViewport, int32_t lX);
int32_t HAB_fn_lDrawTextCharacter(int32_t lText, int32_t lViewport, int32_t bSecond);
int32_t HAB_fn_lDrawTextHighlight(int32_t lText, int32_t lViewport, uint32_t ulColour);
int32_t HAB_fn_vDrawFrameOutline(int32_t lFrame, int32_t lViewport, uint32_t ulColour);
