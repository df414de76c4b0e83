// The menus' 16-bit blitters: row blitters that copy rectangles of RGB565 pixels (plain,
// colour-keyed, inverted), the quad operations that clip them, and the sprite draws.
#pragma once
#include <cstdint>

#include "menus/menu_scene.h"

// A rectangle as four corners with inclusive bounds (top-left, top-right, bottom-right,
// bottom-left), then the target's stride in pixels and its buffer.
struct stMenuQuad {
  float a8_fCorners[8];
  int32_t lStride;
  uint16_t *p_uwBuffer;
};

// Clipped row blitters: the source row start advances by lSourceAdvance pixels after each
// row, the destination by the width plus lDestSkip.
void Menu_fn_vBlitCopyClip(int16_t wWidth, int16_t wHeight, int16_t wSourceAdvance, int16_t wDestSkip,
                           const uint16_t *p_uwSource, uint16_t *p_uwDest);
void Menu_fn_vBlitKeyClip(int16_t wWidth, int16_t wHeight, int16_t wSourceAdvance, uint16_t uwKey, int16_t wDestSkip,
                          const uint16_t *p_uwSource, uint16_t *p_uwDest);
// A key pixel copied unchanged, any other written as its complement.
void Menu_fn_vBlitInvertClip(int16_t wWidth, int16_t wHeight, int16_t wSourceAdvance, uint16_t uwKey, int16_t wDestSkip,
                             const uint16_t *p_uwSource, uint16_t *p_uwDest);
// A key pixel skipped, any other written as its complement.
void Menu_fn_vBlitInvertKeyClip(int16_t wWidth, int16_t wHeight, int16_t wSourceAdvance, uint16_t uwKey,
                                int16_t wDestSkip, const uint16_t *p_uwSource, uint16_t *p_uwDest);

// (x, y, w, h) to the inclusive quad (x, y), (x + w - 1, y), (x + w - 1, y + h - 1), (x, y + h - 1).
void Menu_fn_vQuadFromRect(stMenuQuad *p_stQuad, float fX, float fY, float fWidth, float fHeight);
// Intersection with a clip quad, written to both corners that carry each edge.
void Menu_fn_vClipQuad(stMenuQuad *p_stQuad, const stMenuQuad *p_stClip);

// A sprite's image centred on its world position, clipped to the clip quad (and to the
// surface): colour-keyed when the image has transparency, else copied.
void Menu_fn_vDrawSprite(stMenuSurface *p_stContext, stMenu2DObject *p_stObject, const float *a8_fClip);
// The same with the inverted blitters. The clip is 8 corner floats as a quad has them.
void Menu_fn_vDrawSpriteInverted(stMenuSurface *p_stContext, stMenu2DObject *p_stObject, const float *a8_fClip);
