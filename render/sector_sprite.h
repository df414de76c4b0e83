// Sector sprites: decor faces replaced by sprites that turn to the camera about the
// face's own axis, described per circuit in a text file beside it (extension SD).
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/maths.h"

struct stObjet;

struct stSectorSprite {
  float fHalfWidth1; // 0: a triangle sprite
  float fHalfWidth2;
  uint32_t ulFlags;
  float a_fUV[4][2];
  uint32_t ulDesign; // texture index or colour
};

constexpr float C_fSpriteFarHalfWidth = 2.0f;

void fn_vLoadSectorSprites(const char *szCircuitName);
int32_t fn_vBuildSectorSprites(FILE *p_xFile, stObjet *p_stObject, int32_t lQuadSprites, int32_t lTriangleSprites);
void fn_vComputeSpriteAxis(int32_t lAxis, const stVector *a_stPositions, stVector *a_stOut, float *p_fHalfWidth,
                           int32_t lKind);
void fn_vCopySpriteShading(stSectorSprite *p_stSprite, int32_t lAxis, const void *p_vFace, int32_t lKind);
void fn_vDrawSectorSprites(stObjet *p_stObject, const void *p_vView);
