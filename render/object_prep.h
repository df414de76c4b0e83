// Object preparation: making an object built in memory fit for drawing (degenerate
// faces out, vertex normals, box and radius, run-time fields reset), the shading
// keywords of the older face layout, the palette colour of the pit animations, the
// far-car object and the step of the animated textures.
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "sim/object3d.h"

// Second flag byte: the face counts for the vertex normals.
constexpr uint8_t C_ucFaceLit = 0x01;

extern stObjet *g_p_stFarSpriteObject;
// Set by the graphics set-up: palettised textures even on a high-colour display.
extern uint8_t g_bPalettisedTextures;

void fn_vPrepareObject(stObjet *p_stObject);
void fn_vRemoveDegenerateFaces(stObjet *p_stObject);
void fn_vComputeVertexNormals(stObjet *p_stObject);
tdrReal fn_lComputeObjectRadius(stObjet *p_stObject);
void fn_vComputeObjectBoundingBox(const stObjet *p_stObject, stVector *p_stMin, stVector *p_stMax);
// The shading keywords are read by fn_ucGetShadingFlag (render/object_faces.h).
uint32_t fn_ucGetPaletteColour(uint32_t ulColour, int32_t lPalette);
void fn_vCreateFarSpriteObject();

// Animated textures: a sequence of steps (time, frame) over frames that replace a
// face's appearance.
struct stTextureAnimStep {
  int32_t lTime;
  int16_t wFrame; // negative: the face's default appearance
};
struct stTextureAnimSequence {
  const stTextureAnimStep *p_stSteps;
  const stFaceDesign *p_stFrames;
  int32_t lDuration;
  int16_t wNbSteps;
  int16_t wNbFrames;
};
struct stTextureAnimation {
  const stTextureAnimSequence *p_stSequence;
  stFaceDesign *p_stTarget;
  stFaceDesign stDefault;
  int32_t lElapsed;
  int16_t wStep;
  uint8_t ucState; // 2 playing
  uint8_t ucTargetKind;
  uint8_t ucAfterEnd; // 2 loop
};
constexpr uint8_t C_ucAnimPlaying = 2;
constexpr uint8_t C_ucAnimLoop = 2;
void fn_vStepTextureAnimations(stTextureAnimation *a_stAnims, int32_t lCount, int32_t lDeltaTime);
