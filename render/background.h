// The two background layers around the circuit: a far ring of four picture bands and a
// near ring of the circuit's background picture, blended over it at the weather's
// brightness, with their segment heights, the positions file and the on-screen editor.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stKSBFFile;
struct stObjet;

constexpr int32_t C_lNbBackgroundSegments = 16;

extern stObjet *g_p_stBackgroundFar;
extern stObjet *g_p_stBackgroundNear;
extern int32_t g_a_lBackgroundTop[C_lNbBackgroundSegments];
extern int32_t g_a_lBackgroundBottom[C_lNbBackgroundSegments];
extern int32_t g_a_lBackgroundAlpha[2 * C_lNbBackgroundSegments];
extern int32_t g_lBackgroundDefaultTop;
extern int32_t g_lBackgroundDefaultBottom;
extern int32_t g_lHorizonTexture;
extern int32_t g_lBackgroundPalette;
extern int32_t g_lBackgroundTexture;
extern int32_t g_lBackgroundWidth;
extern int32_t g_lBackgroundHeight;
extern uint8_t g_ucBackgroundOn;
extern int32_t g_lBackgroundSegment;
extern float g_fBackgroundDistance;
// The debug switch that runs the editor in a race frame (never set by the renderer).
extern uint8_t g_bBackgroundEditorOn;

void fn_vReadBackgroundTexture(stKSBFFile *p_stFile);
void fn_vInitBackground();
void fn_vSetBackgroundDefaults(int32_t lTop, int32_t lBottom);
void fn_vInitBackgroundViewport();
stObjet *fn_p_stAllocBackgroundObject();
void fn_vBuildBackgroundLayer(stObjet *p_stObject, int32_t lWidth, int32_t lHeight, int32_t lBands, float fRadius,
                              float fFactor, uint8_t ucFlags);
void fn_vDrawBackground(const stTransform *p_stCamera);
// The background pass of a view: clamped bilinear textures, depth written.
void fn_vDrawBackgroundInView(const stTransform *p_stCamera);
void fn_vSaveBackgroundPositions();
int32_t fn_bReadBackgroundPositions();
void fn_vBackgroundEditor();
void fn_vDrawBackgroundSegmentLine();
