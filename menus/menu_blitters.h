// The menus' 16-bit blitters: row blitters that copy rectangles of RGB565 pixels (plain,
// colour-keyed, inverted), the rectangle draws over them, the quad operations that clip
// them, the sprite draws, and the scaled and blended copies the module offers.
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

// What a rectangle draw copies: pixels (rows of exactly the width), size, colour key.
struct stMenuBlitSource {
  const uint16_t *p_uwPixels;
  float fWidth, fHeight;
  uint16_t uwKey;
};

// Row blitters. Widths and heights are pixel counts; the destination start advances by the
// width plus the destination skip after each row. The unclipped ones read the source row
// after row; the clipped ones advance the source row start by the source advance.
void Menu_fn_vBlitCopy(uint32_t ulWidth, uint32_t ulHeight, int32_t lDestSkip, const uint16_t *p_uwSource,
                       uint16_t *p_uwDest);
void Menu_fn_vBlitKey(uint32_t ulWidth, uint32_t ulHeight, int32_t lDestSkip, uint16_t uwKey,
                      const uint16_t *p_uwSource, uint16_t *p_uwDest);
// A key pixel copied unchanged, any other written as its complement.
void Menu_fn_vBlitInvert(uint32_t ulWidth, uint32_t ulHeight, int32_t lDestSkip, uint16_t uwKey,
                         const uint16_t *p_uwSource, uint16_t *p_uwDest);
// A key pixel skipped, any other written as its complement.
void Menu_fn_vBlitInvertKey(uint32_t ulWidth, uint32_t ulHeight, int32_t lDestSkip, uint16_t uwKey,
                            const uint16_t *p_uwSource, uint16_t *p_uwDest);
void Menu_fn_vBlitCopyClip(uint32_t ulWidth, uint32_t ulHeight, int32_t lSourceAdvance, int32_t lDestSkip,
                           const uint16_t *p_uwSource, uint16_t *p_uwDest);
void Menu_fn_vBlitKeyClip(uint32_t ulWidth, uint32_t ulHeight, int32_t lSourceAdvance, uint16_t uwKey,
                          int32_t lDestSkip, const uint16_t *p_uwSource, uint16_t *p_uwDest);
void Menu_fn_vBlitInvertClip(uint32_t ulWidth, uint32_t ulHeight, int32_t lSourceAdvance, uint16_t uwKey,
                             int32_t lDestSkip, const uint16_t *p_uwSource, uint16_t *p_uwDest);
void Menu_fn_vBlitInvertKeyClip(uint32_t ulWidth, uint32_t ulHeight, int32_t lSourceAdvance, uint16_t uwKey,
                                int32_t lDestSkip, const uint16_t *p_uwSource, uint16_t *p_uwDest);

// Rectangle draws: the destination is the quad's buffer at its first corner. Unclipped:
// the whole source; clipped: the quad's size, the source advancing by its width per row.
void Menu_fn_vDrawCopy(const stMenuBlitSource *p_stSource, const stMenuQuad *p_stQuad);
void Menu_fn_vDrawKey(const stMenuBlitSource *p_stSource, const stMenuQuad *p_stQuad);
void Menu_fn_vDrawInvert(const stMenuBlitSource *p_stSource, const stMenuQuad *p_stQuad);
void Menu_fn_vDrawInvertKey(const stMenuBlitSource *p_stSource, const stMenuQuad *p_stQuad);
void Menu_fn_vDrawCopyClip(const stMenuBlitSource *p_stSource, const stMenuQuad *p_stQuad);
void Menu_fn_vDrawKeyClip(const stMenuBlitSource *p_stSource, const stMenuQuad *p_stQuad);
void Menu_fn_vDrawInvertClip(const stMenuBlitSource *p_stSource, const stMenuQuad *p_stQuad);
void Menu_fn_vDrawInvertKeyClip(const stMenuBlitSource *p_stSource, const stMenuQuad *p_stQuad);

// (x, y, w, h) to the inclusive quad (x, y), (x + w - 1, y), (x + w - 1, y + h - 1), (x, y + h - 1).
void Menu_fn_vQuadFromRect(stMenuQuad *p_stQuad, float fX, float fY, float fWidth, float fHeight);
void Menu_fn_vObjectQuadFromRect(stMenuQuad *p_stQuad, float fX, float fY, float fWidth, float fHeight);
void Menu_fn_vScaleQuad(stMenuQuad *p_stQuad, float fScaleX, float fScaleY);
void Menu_fn_vTranslateQuad(stMenuQuad *p_stQuad, float fDx, float fDy);
// Moves the quad so that its first corner is (x, y), keeping its size.
void Menu_fn_vMoveQuad(stMenuQuad *p_stQuad, float fX, float fY);
// Corner i of the result is corner (i + turns) mod 4 of the source (0 copies it).
void Menu_fn_vRotateQuadCorners(const stMenuQuad *p_stSource, stMenuQuad *p_stOut, int32_t lQuarterTurns);
// Clamps every corner to [0, width] x [0, height].
void Menu_fn_vClipQuadToScreen(stMenuQuad *p_stQuad, float fWidth, float fHeight);
// Intersection with a clip quad, written to both corners that carry each edge.
void Menu_fn_vClipQuad(stMenuQuad *p_stQuad, const stMenuQuad *p_stClip);
// Clips the destination to [0, width] x [0, height] and cuts the source by the same
// proportion on each side.
void Menu_fn_vClipQuadPair(stMenuQuad *p_stDest, stMenuQuad *p_stSource, float fWidth, float fHeight);

// Copies the source quad (in its own buffer) onto the destination quad of another size,
// stepping through the source in 16.16 fixed point.
void Menu_fn_vBlitScaled(const stMenuQuad *p_stSource, const stMenuQuad *p_stDest);
// The same, mixing every non-zero source pixel with the destination through the weighting
// tables at level trunc(alpha * 64) & 63 (the destination's weight).
void Menu_fn_vBlitScaledAlpha(const stMenuQuad *p_stSource, const stMenuQuad *p_stDest, float fAlpha);
// A contiguous source rectangle with colour 0 transparent.
void Menu_fn_vBlitKeyZero(uint32_t ulWidth, uint32_t ulHeight, int32_t lDestSkip, const uint16_t *p_uwSource,
                          uint16_t *p_uwDest);

// A sprite's image centred on its world position, clipped to the clip quad (and to the
// surface): colour-keyed when the image has transparency, else copied.
void Menu_fn_vDrawSprite(stMenuSurface *p_stContext, stMenu2DObject *p_stObject, const float *a8_fClip);
// The same with the inverted blitters. The clip is 8 corner floats as a quad has them.
void Menu_fn_vDrawSpriteInverted(stMenuSurface *p_stContext, stMenu2DObject *p_stObject, const float *a8_fClip);
// The image's quad centred on the object's world position times the render context's scale
// (no transform), copied pixel for pixel with colour 0 transparent (clipped to the surface).
void Menu_fn_vDrawSpriteKeyZero(stMenuSurface *p_stContext, stMenu2DObject *p_stObject);

// ---- scaled and turned sprites ----
// Their object's data is a full image record (menus/menu_2d.h), whose attributes they read:
// the two-bit mode is the number of quarter turns, a non-zero byte asks for the alpha blend
// at the record's float, the block's float is the image's own scale (0, never set, is 1).
// The render context's scale is that of its base transform.

// The sprite quad scaled about the sprite's centre by the context's and the image's scale,
// through the object's world transform, copied scaled (blended when asked) and clipped to
// the surface.
void Menu_fn_vDrawSpriteScaled(stMenuSurface *p_stContext, stMenu2DObject *p_stObject);
// The same with the quad's corners turned by the image's quarter turns.
void Menu_fn_vDrawSpriteTurned(stMenuSurface *p_stContext, stMenu2DObject *p_stObject);

// ---- turned polygons ----

// A polygon vertex: position and texture coordinates, all 16.16 fixed point.
struct stMenuPolyVertex {
  int32_t lX, lY, lU, lV;
};
constexpr int32_t C_lMenuPolyMaxVertices = 16;
constexpr int32_t C_lMenuEdgeTableRows = 768;
// One row of the edge table: the leftmost crossing (x, u, v), the rightmost (x, u, v), the
// number of edges that crossed the row, and a spare entry.
constexpr int32_t C_lMenuEdgeLeftX = 0, C_lMenuEdgeLeftU = 1, C_lMenuEdgeLeftV = 2, C_lMenuEdgeRightX = 3,
                  C_lMenuEdgeRightU = 4, C_lMenuEdgeRightV = 5, C_lMenuEdgeCount = 6, C_lMenuEdgeEntries = 8;
extern int32_t g_a2_lMenuEdgeTable[C_lMenuEdgeTableRows][C_lMenuEdgeEntries];

// The vertex at llNum / llDen of the way from A to B (the fraction kept within 0..1), all
// four values interpolated exactly to the 16.16 unit (rounded toward A); A itself when
// llDen is not positive.
void Menu_fn_vLerpVertex(const stMenuPolyVertex *p_stA, const stMenuPolyVertex *p_stB, int64_t llNum, int64_t llDen,
                         stMenuPolyVertex *p_stOut);
// Cuts the polygon (lNbIn vertices, 3 to C_lMenuPolyMaxVertices - 4) to 0 <= x <= width and
// 0 <= y <= height (pixels, 0 to 32767); writes the cut polygon to a_stOut (room for
// C_lMenuPolyMaxVertices; a convex one has at most lNbIn + 4) and returns its count: 0 when
// nothing is left, the count is outside that range or the cut would need more room.
int32_t Menu_fn_lClipPolygon(const stMenuPolyVertex *a_stIn, int32_t lNbIn, stMenuPolyVertex *a_stOut, int32_t lWidth,
                             int32_t lHeight);
// Writes the edge from A to B into the rows it crosses: row y is crossed when its centre
// (y + 0.5) lies in [top, bottom), at the edge's x, u and v interpolated there; rows
// outside the table and horizontal edges are left alone.
void Menu_fn_vFillEdgeSpan(const stMenuPolyVertex *p_stA, const stMenuPolyVertex *p_stB);
void Menu_fn_vClearEdgeTable();
// The sprite's image turned by the object's world transform about its world position,
// filled as a textured quad from the edge table's spans (pixels whose centres lie inside),
// cut to the surface; texels equal to 0 are transparent. Unturned, it covers the pixels the
// sprite draw would.
void Menu_fn_vDrawTexturedPolygon(stMenuSurface *p_stContext, stMenu2DObject *p_stObject);
