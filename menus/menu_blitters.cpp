// The menus' 16-bit blitters and sprite draws.
#include "menus/menu_blitters.h"

#include <algorithm>

#include "core/maths.h"
#include "menus/menu_image.h"

void Menu_fn_vBlitCopyClip(int16_t wWidth, int16_t wHeight, int16_t wSourceAdvance, int16_t wDestSkip,
                           const uint16_t *p_uwSource, uint16_t *p_uwDest) {
  for (int16_t y = 0; y < wHeight; ++y, p_uwSource += wSourceAdvance, p_uwDest += wWidth + wDestSkip)
    std::copy(p_uwSource, p_uwSource + wWidth, p_uwDest);
}

void Menu_fn_vBlitKeyClip(int16_t wWidth, int16_t wHeight, int16_t wSourceAdvance, uint16_t uwKey, int16_t wDestSkip,
                          const uint16_t *p_uwSource, uint16_t *p_uwDest) {
  for (int16_t y = 0; y < wHeight; ++y, p_uwSource += wSourceAdvance, p_uwDest += wWidth + wDestSkip)
    for (int16_t x = 0; x < wWidth; ++x)
      if (p_uwSource[x] != uwKey) p_uwDest[x] = p_uwSource[x];
}

void Menu_fn_vBlitInvertClip(int16_t wWidth, int16_t wHeight, int16_t wSourceAdvance, uint16_t uwKey, int16_t wDestSkip,
                             const uint16_t *p_uwSource, uint16_t *p_uwDest) {
  for (int16_t y = 0; y < wHeight; ++y, p_uwSource += wSourceAdvance, p_uwDest += wWidth + wDestSkip)
    for (int16_t x = 0; x < wWidth; ++x)
      p_uwDest[x] = p_uwSource[x] == uwKey ? p_uwSource[x] : static_cast<uint16_t>(~p_uwSource[x]);
}

void Menu_fn_vBlitInvertKeyClip(int16_t wWidth, int16_t wHeight, int16_t wSourceAdvance, uint16_t uwKey,
                                int16_t wDestSkip, const uint16_t *p_uwSource, uint16_t *p_uwDest) {
  for (int16_t y = 0; y < wHeight; ++y, p_uwSource += wSourceAdvance, p_uwDest += wWidth + wDestSkip)
    for (int16_t x = 0; x < wWidth; ++x)
      if (p_uwSource[x] != uwKey) p_uwDest[x] = static_cast<uint16_t>(~p_uwSource[x]);
}

void Menu_fn_vQuadFromRect(stMenuQuad *p_stQuad, float fX, float fY, float fWidth, float fHeight) {
  const float fRight = fX + fWidth - 1.0f, fBottom = fY + fHeight - 1.0f;
  const float a8_f[8] = {fX, fY, fRight, fY, fRight, fBottom, fX, fBottom};
  std::copy(a8_f, a8_f + 8, p_stQuad->a8_fCorners);
}

void Menu_fn_vClipQuad(stMenuQuad *p_stQuad, const stMenuQuad *p_stClip) {
  float *a8_f = p_stQuad->a8_fCorners;
  const float *a8_fClip = p_stClip->a8_fCorners;
  const float fLeft = std::max(a8_f[0], a8_fClip[0]), fRight = std::min(a8_f[2], a8_fClip[2]);
  const float fTop = std::max(a8_f[1], a8_fClip[1]), fBottom = std::min(a8_f[5], a8_fClip[5]);
  a8_f[0] = a8_f[6] = fLeft;
  a8_f[2] = a8_f[4] = fRight;
  a8_f[1] = a8_f[3] = fTop;
  a8_f[5] = a8_f[7] = fBottom;
}

namespace {

void fn_vDrawSprite(stMenuSurface *p_stContext, stMenu2DObject *p_stObject, const float *a8_fClipCorners,
                    bool bInverted) {
  const stMenuImage *p_stImage = static_cast<const stMenuImage *>(Menu_fn_p_vLoadData(p_stObject));
  if (!p_stImage || !p_stImage->p_uwPixels || !p_stContext->p_uwBuffer) return;
  const float w = p_stImage->fWidth, h = p_stImage->fHeight;
  const float fLeft = p_stObject->stWorld.fX - 0.5f * w + 0.5f, fTop = p_stObject->stWorld.fY - 0.5f * h + 0.5f;
  stMenuQuad stSprite;
  Menu_fn_vQuadFromRect(&stSprite, fLeft, fTop, w, h);
  // Mend: the clip is also bounded by the surface, whatever rectangle the caller gives.
  stMenuQuad stClip;
  Menu_fn_vQuadFromRect(&stClip, 0.0f, 0.0f, static_cast<float>(p_stContext->lWidth),
                        static_cast<float>(p_stContext->lHeight));
  const float *a8_fOwnOrGiven = p_stObject->p_fClip ? p_stObject->p_fClip : a8_fClipCorners;
  if (a8_fOwnOrGiven) {
    stMenuQuad stGiven;
    std::copy(a8_fOwnOrGiven, a8_fOwnOrGiven + 8, stGiven.a8_fCorners);
    Menu_fn_vClipQuad(&stClip, &stGiven);
  }
  auto fn_lTrunc = [](float f) { return fn_tSaturateCast<int32_t>(static_cast<double>(f)); };
  const float *a8_fClip = stClip.a8_fCorners;
  if (fn_lTrunc(stSprite.a8_fCorners[0]) > fn_lTrunc(a8_fClip[2]) ||
      fn_lTrunc(stSprite.a8_fCorners[2]) < fn_lTrunc(a8_fClip[0]) ||
      fn_lTrunc(stSprite.a8_fCorners[1]) > fn_lTrunc(a8_fClip[5]) ||
      fn_lTrunc(stSprite.a8_fCorners[5]) < fn_lTrunc(a8_fClip[1]))
    return;
  stMenuQuad stCut = stSprite;
  Menu_fn_vClipQuad(&stCut, &stClip);
  const float *a8_fCut = stCut.a8_fCorners;
  const int32_t lWidth = fn_lTrunc(a8_fCut[2] - a8_fCut[0] + 1.0f), lHeight = fn_lTrunc(a8_fCut[5] - a8_fCut[1] + 1.0f);
  const int32_t lLeft = fn_lTrunc(a8_fCut[0]), lTop = fn_lTrunc(a8_fCut[1]);
  const int32_t lImageWidth = fn_lTrunc(w), lImageHeight = fn_lTrunc(h);
  const int32_t lSourceX = lLeft - fn_lTrunc(fLeft), lSourceY = lTop - fn_lTrunc(fTop);
  // Rounding at the edges never reads or writes beyond the image or the surface.
  const int32_t lDrawWidth = std::min({lWidth, lImageWidth - lSourceX, p_stContext->lWidth - lLeft});
  const int32_t lDrawHeight = std::min({lHeight, lImageHeight - lSourceY, p_stContext->lHeight - lTop});
  if (lDrawWidth <= 0 || lDrawHeight <= 0 || lSourceX < 0 || lSourceY < 0 || lLeft < 0 || lTop < 0) return;
  const int32_t lStride = p_stContext->lStride / 2;
  const uint16_t *p_uwSource = p_stImage->p_uwPixels + lSourceY * lImageWidth + lSourceX;
  uint16_t *p_uwDest = p_stContext->p_uwBuffer + lTop * lStride + lLeft;
  const int16_t wW = static_cast<int16_t>(lDrawWidth), wH = static_cast<int16_t>(lDrawHeight);
  const int16_t wAdvance = static_cast<int16_t>(lImageWidth), wSkip = static_cast<int16_t>(lStride - lDrawWidth);
  const uint16_t uwKey = p_stImage->uwColourKey;
  if (bInverted) {
    if (p_stImage->bHasTransparency) Menu_fn_vBlitInvertKeyClip(wW, wH, wAdvance, uwKey, wSkip, p_uwSource, p_uwDest);
    else Menu_fn_vBlitInvertClip(wW, wH, wAdvance, uwKey, wSkip, p_uwSource, p_uwDest);
  } else {
    if (p_stImage->bHasTransparency) Menu_fn_vBlitKeyClip(wW, wH, wAdvance, uwKey, wSkip, p_uwSource, p_uwDest);
    else Menu_fn_vBlitCopyClip(wW, wH, wAdvance, wSkip, p_uwSource, p_uwDest);
  }
}

} // namespace

void Menu_fn_vDrawSprite(stMenuSurface *p_stContext, stMenu2DObject *p_stObject, const float *a8_fClip) {
  fn_vDrawSprite(p_stContext, p_stObject, a8_fClip, false);
}

void Menu_fn_vDrawSpriteInverted(stMenuSurface *p_stContext, stMenu2DObject *p_stObject, const float *a8_fClip) {
  fn_vDrawSprite(p_stContext, p_stObject, a8_fClip, true);
}
