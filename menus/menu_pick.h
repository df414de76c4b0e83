// Picking: which sprites of the page scene lie under a point, topmost first, with the
// image pixel under the point so that clicks on transparent pixels can be passed over.
#pragma once
#include <cstdint>

#include "menus/menu_scene.h"

struct stMenuImage;

constexpr int32_t C_lMenuNbMaxHits = 20;

struct stMenuHit {
  stMenu2DObject *p_stObject;
  uint16_t uwPixel;
};

struct stMenuHitList {
  int32_t lCount;
  stMenuHit a_stEntries[C_lMenuNbMaxHits];
};

// The world transform of the object under test while the picking runs.
extern stMenu2DTransform g_stMenuPickTransform;

// Walks the page scene's layers as last flattened; 1 when something was hit.
int32_t Menu_fn_lPickObjects(stMenuSurface *p_stSurface, const float *a2_fPoint, stMenuHitList *p_stHits);
// The sprite's rectangle around the pick transform's translation; the pixel under the
// point, 0 outside the image.
uint8_t Menu_fn_bHitSprite(const float *a2_fPoint, const stMenuImage *p_stImage, uint16_t *p_uwPixel);
uint8_t Menu_fn_bPointInQuad(const float *a2_fPoint, const float *a2_fQ1, const float *a2_fQ2, const float *a2_fQ3,
                             const float *a2_fQ4);
// Points on the edges are inside; a triangle of no area holds no point.
uint8_t Menu_fn_bPointInTriangle(const float *a2_fPoint, const float *a2_fA, const float *a2_fB, const float *a2_fC);
