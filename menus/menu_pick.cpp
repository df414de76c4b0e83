// Picking and hit tests of the menus' scene.
#include "menus/menu_pick.h"

#include "core/maths.h"
#include "menus/menu_image.h"

// Collects the sprites under a point, walking the layers from first to last and each layer's list
// in link order, so a sprite met later ends up earlier in the hit list. Each object's world
// transform goes into the shared pick transform, from which the sprite test takes its centre. That
// test fetches the pixel first, then confirms the point with the quad test, built on the triangle
// test.
stMenu2DTransform g_stMenuPickTransform;

namespace {

int32_t fn_lTrunc(float f) { return fn_tSaturateCast<int32_t>(static_cast<double>(f)); }

} // namespace

int32_t Menu_fn_lPickObjects(stMenuSurface *, const float *a2_fPoint, stMenuHitList *p_stHits) {
  p_stHits->lCount = 0;
  for (int32_t lLayer = 0; lLayer < C_lMenuNbLayers; ++lLayer)
    for (stMenu2DObject *p_st = g_a_p_stMenuLayers[lLayer]; p_st; p_st = p_st->p_stNextInLayer) {
      // Must be set before the sprite test, which receives only the point and the image.
      g_stMenuPickTransform = p_st->stWorld;
      const stMenuImage *p_stImage = static_cast<const stMenuImage *>(Menu_fn_p_vLoadData(p_st));
      if (p_st->ucKind != C_ucMenu2DSprite || !p_stImage) continue;
      uint16_t uwPixel = 0;
      if (!Menu_fn_bHitSprite(a2_fPoint, p_stImage, &uwPixel)) continue;
      // The newest hit goes first; the one pushed past the end is dropped.
      const int32_t lMoved = p_stHits->lCount < C_lMenuNbMaxHits ? p_stHits->lCount : C_lMenuNbMaxHits - 1;
      // Runs from the end down so no entry is overwritten before it is copied; with 20 hits held,
      // entries 0 to 18 move to 1 to 19.
      for (int32_t i = lMoved; i > 0; --i) p_stHits->a_stEntries[i] = p_stHits->a_stEntries[i - 1];
      p_stHits->a_stEntries[0] = {p_st, uwPixel};
      if (p_stHits->lCount < C_lMenuNbMaxHits) ++p_stHits->lCount;
    }
  return p_stHits->lCount != 0 ? 1 : 0;
}

uint8_t Menu_fn_bHitSprite(const float *a2_fPoint, const stMenuImage *p_stImage, uint16_t *p_uwPixel) {
  *p_uwPixel = 0;
  // Sizes are whole pixels.
  const int32_t w = fn_lTrunc(p_stImage->fWidth), h = fn_lTrunc(p_stImage->fHeight);
  if (w <= 0 || h <= 0 || !p_stImage->p_uwPixels) return 0;
  const float fW = static_cast<float>(w), fH = static_cast<float>(h);
  const float fLeft = g_stMenuPickTransform.fX - 0.5f * fW, fTop = g_stMenuPickTransform.fY - 0.5f * fH;
  // Widened to 64 bits so that subtracting two extreme 32-bit values cannot overflow.
  const int64_t llRow = static_cast<int64_t>(fn_lTrunc(a2_fPoint[1])) - fn_lTrunc(fTop);
  const int64_t llColumn = fn_lTrunc(a2_fPoint[0] - static_cast<float>(fn_lTrunc(fLeft)));
  // Mend: a point beside the sprite reads no pixel of the next or the previous row.
  if (llRow < 0 || llRow >= h || llColumn < 0 || llColumn >= w) return 0;
  *p_uwPixel = p_stImage->p_uwPixels[llRow * w + llColumn];
  // The far edges lie on the last pixel: centre 10 and width 4 give left 8 and right 11, columns 0
  // to 3.
  const float fRight = fLeft + fW - 1.0f, fBottom = fTop + fH - 1.0f;
  const float a2_fQ1[2] = {fLeft, fTop}, a2_fQ2[2] = {fRight, fTop}, a2_fQ3[2] = {fRight, fBottom},
              a2_fQ4[2] = {fLeft, fBottom};
  return Menu_fn_bPointInQuad(a2_fPoint, a2_fQ1, a2_fQ2, a2_fQ3, a2_fQ4);
}

uint8_t Menu_fn_bPointInQuad(const float *a2_fPoint, const float *a2_fQ1, const float *a2_fQ2, const float *a2_fQ3,
                             const float *a2_fQ4) {
  // The quad is split along each diagonal in turn, and the point must lie in both splits.
  const bool bFirst = Menu_fn_bPointInTriangle(a2_fPoint, a2_fQ1, a2_fQ2, a2_fQ3) ||
                      Menu_fn_bPointInTriangle(a2_fPoint, a2_fQ1, a2_fQ3, a2_fQ4);
  const bool bSecond = Menu_fn_bPointInTriangle(a2_fPoint, a2_fQ4, a2_fQ1, a2_fQ2) ||
                       Menu_fn_bPointInTriangle(a2_fPoint, a2_fQ4, a2_fQ2, a2_fQ3);
  return bFirst && bSecond ? 1 : 0;
}

uint8_t Menu_fn_bPointInTriangle(const float *a2_fPoint, const float *a2_fA, const float *a2_fB, const float *a2_fC) {
  const float ux = a2_fB[0] - a2_fA[0], uy = a2_fB[1] - a2_fA[1];
  const float vx = a2_fC[0] - a2_fA[0], vy = a2_fC[1] - a2_fA[1];
  const float wx = a2_fPoint[0] - a2_fA[0], wy = a2_fPoint[1] - a2_fA[1];
  const float fDet = ux * vy - uy * vx;
  if (fDet == 0.0f) return 0;
  // Solves w = s*u + t*v; dividing by the signed determinant makes the winding irrelevant. With A
  // (0,0), B (4,0), C (0,4), point (1,2) gives s 0.25 and t 0.5, inside.
  const float s = (wx * vy - wy * vx) / fDet, t = (ux * wy - uy * wx) / fDet;
  return s >= 0.0f && t >= 0.0f && s + t <= 1.0f ? 1 : 0;
}
