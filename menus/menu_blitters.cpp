// The menus' 16-bit blitters and sprite draws.
#include "menus/menu_blitters.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/maths.h"
#include "menus/menu_2d.h"
#include "menus/menu_image.h"

namespace {

// Corners and sizes held as floats turn into pixel counts and indices here; the polygon code calls
// the cast itself because it first scales to 16.16 in double.
int32_t fn_lTrunc(float f) { return fn_tSaturateCast<int32_t>(static_cast<double>(f)); }

} // namespace

// ---- row blitters ----

void Menu_fn_vBlitCopy(uint32_t ulWidth, uint32_t ulHeight, int32_t lDestSkip, const uint16_t *p_uwSource,
                       uint16_t *p_uwDest) {
  // The source is tightly packed, so it advances by ulWidth alone, while the destination also
  // steps over lDestSkip pixels to reach the next row. The sum is unsigned, so a negative skip
  // works only while ulWidth + lDestSkip stays at or above zero.
  for (uint32_t y = 0; y < ulHeight; ++y, p_uwSource += ulWidth, p_uwDest += ulWidth + lDestSkip)
    std::copy(p_uwSource, p_uwSource + ulWidth, p_uwDest);
}

void Menu_fn_vBlitKey(uint32_t ulWidth, uint32_t ulHeight, int32_t lDestSkip, uint16_t uwKey,
                      const uint16_t *p_uwSource, uint16_t *p_uwDest) {
  // With a packed source the row advance equals the width, so the clip form does the work. The key
  // and the skip swap places between the two signatures, and both are integers that convert
  // silently, so check the order when editing a call.
  Menu_fn_vBlitKeyClip(ulWidth, ulHeight, static_cast<int32_t>(ulWidth), uwKey, lDestSkip, p_uwSource, p_uwDest);
}

void Menu_fn_vBlitInvert(uint32_t ulWidth, uint32_t ulHeight, int32_t lDestSkip, uint16_t uwKey,
                         const uint16_t *p_uwSource, uint16_t *p_uwDest) {
  Menu_fn_vBlitInvertClip(ulWidth, ulHeight, static_cast<int32_t>(ulWidth), uwKey, lDestSkip, p_uwSource, p_uwDest);
}

void Menu_fn_vBlitInvertKey(uint32_t ulWidth, uint32_t ulHeight, int32_t lDestSkip, uint16_t uwKey,
                            const uint16_t *p_uwSource, uint16_t *p_uwDest) {
  Menu_fn_vBlitInvertKeyClip(ulWidth, ulHeight, static_cast<int32_t>(ulWidth), uwKey, lDestSkip, p_uwSource, p_uwDest);
}

// lSourceAdvance is the full row length of the source in pixels and ulWidth the part copied.
// Copying 10 columns of a 32-pixel image takes 10 pixels per row and moves the source on by 32.
void Menu_fn_vBlitCopyClip(uint32_t ulWidth, uint32_t ulHeight, int32_t lSourceAdvance, int32_t lDestSkip,
                           const uint16_t *p_uwSource, uint16_t *p_uwDest) {
  for (uint32_t y = 0; y < ulHeight; ++y, p_uwSource += lSourceAdvance, p_uwDest += ulWidth + lDestSkip)
    std::copy(p_uwSource, p_uwSource + ulWidth, p_uwDest);
}

void Menu_fn_vBlitKeyClip(uint32_t ulWidth, uint32_t ulHeight, int32_t lSourceAdvance, uint16_t uwKey,
                          int32_t lDestSkip, const uint16_t *p_uwSource, uint16_t *p_uwDest) {
  // Pixels equal to the key leave the destination as it was, so what lies underneath shows
  // through.
  for (uint32_t y = 0; y < ulHeight; ++y, p_uwSource += lSourceAdvance, p_uwDest += ulWidth + lDestSkip)
    for (uint32_t x = 0; x < ulWidth; ++x)
      if (p_uwSource[x] != uwKey) p_uwDest[x] = p_uwSource[x];
}

// Key pixels are written unchanged here, not skipped: the whole rectangle is overwritten and the
// background keeps its key colour while the rest is complemented.
void Menu_fn_vBlitInvertClip(uint32_t ulWidth, uint32_t ulHeight, int32_t lSourceAdvance, uint16_t uwKey,
                             int32_t lDestSkip, const uint16_t *p_uwSource, uint16_t *p_uwDest) {
  for (uint32_t y = 0; y < ulHeight; ++y, p_uwSource += lSourceAdvance, p_uwDest += ulWidth + lDestSkip)
    for (uint32_t x = 0; x < ulWidth; ++x)
      p_uwDest[x] = p_uwSource[x] == uwKey ? p_uwSource[x] : static_cast<uint16_t>(~p_uwSource[x]);
}

// Differs from Menu_fn_vBlitInvertClip only on key pixels, which leave the destination untouched.
// With key 0, a source pixel 0x1234 is written as 0xEDCB and a source pixel 0 is not written.
void Menu_fn_vBlitInvertKeyClip(uint32_t ulWidth, uint32_t ulHeight, int32_t lSourceAdvance, uint16_t uwKey,
                                int32_t lDestSkip, const uint16_t *p_uwSource, uint16_t *p_uwDest) {
  for (uint32_t y = 0; y < ulHeight; ++y, p_uwSource += lSourceAdvance, p_uwDest += ulWidth + lDestSkip)
    for (uint32_t x = 0; x < ulWidth; ++x)
      if (p_uwSource[x] != uwKey) p_uwDest[x] = static_cast<uint16_t>(~p_uwSource[x]);
}

// ---- rectangle draws ----

namespace {

enum class eBlit : uint8_t { Copy, Key, Invert, InvertKey };

// Draws from the source's first pixel to the quad's top left corner. Without bClip the size is
// that of the source; with bClip it is that of the quad, and the source width serves only as row
// advance. Nothing is tested against the buffer or the source size, so the caller must pass a quad
// that fits both.
void fn_vDrawRect(const stMenuBlitSource *p_stSource, const stMenuQuad *p_stQuad, eBlit eMode, bool bClip) {
  const float *a8_f = p_stQuad->a8_fCorners;
  // The quad's stride counts pixels, since it is added to a uint16_t pointer. A surface's lStride
  // is halved before such use.
  uint16_t *p_uwDest = p_stQuad->p_uwBuffer + fn_lTrunc(a8_f[1]) * p_stQuad->lStride + fn_lTrunc(a8_f[0]);
  const int32_t lSourceWidth = fn_lTrunc(p_stSource->fWidth);
  // Corners are inclusive, hence the + 1: a left edge of 10 and a right edge of 19 give 10 pixels.
  const int32_t lWidth = bClip ? fn_lTrunc(a8_f[2] - a8_f[0] + 1.0f) : lSourceWidth;
  const int32_t lHeight = bClip ? fn_lTrunc(a8_f[7] - a8_f[1] + 1.0f) : fn_lTrunc(p_stSource->fHeight);
  // Must come before the conversion to unsigned, where a negative size would become a huge row or
  // column count.
  if (lWidth <= 0 || lHeight <= 0) return;
  const auto ulWidth = static_cast<uint32_t>(lWidth), ulHeight = static_cast<uint32_t>(lHeight);
  const int32_t lSkip = p_stQuad->lStride - lWidth;
  const uint16_t uwKey = p_stSource->uwKey;
  const uint16_t *p_uwSource = p_stSource->p_uwPixels;
  switch (eMode) {
  case eBlit::Copy:
    if (bClip) Menu_fn_vBlitCopyClip(ulWidth, ulHeight, lSourceWidth, lSkip, p_uwSource, p_uwDest);
    else Menu_fn_vBlitCopy(ulWidth, ulHeight, lSkip, p_uwSource, p_uwDest);
    break;
  case eBlit::Key:
    if (bClip) Menu_fn_vBlitKeyClip(ulWidth, ulHeight, lSourceWidth, uwKey, lSkip, p_uwSource, p_uwDest);
    else Menu_fn_vBlitKey(ulWidth, ulHeight, lSkip, uwKey, p_uwSource, p_uwDest);
    break;
  case eBlit::Invert:
    if (bClip) Menu_fn_vBlitInvertClip(ulWidth, ulHeight, lSourceWidth, uwKey, lSkip, p_uwSource, p_uwDest);
    else Menu_fn_vBlitInvert(ulWidth, ulHeight, lSkip, uwKey, p_uwSource, p_uwDest);
    break;
  case eBlit::InvertKey:
    if (bClip) Menu_fn_vBlitInvertKeyClip(ulWidth, ulHeight, lSourceWidth, uwKey, lSkip, p_uwSource, p_uwDest);
    else Menu_fn_vBlitInvertKey(ulWidth, ulHeight, lSkip, uwKey, p_uwSource, p_uwDest);
    break;
  }
}

} // namespace

void Menu_fn_vDrawCopy(const stMenuBlitSource *p_st, const stMenuQuad *p_q) {
  fn_vDrawRect(p_st, p_q, eBlit::Copy, false);
}
void Menu_fn_vDrawKey(const stMenuBlitSource *p_st, const stMenuQuad *p_q) {
  fn_vDrawRect(p_st, p_q, eBlit::Key, false);
}
void Menu_fn_vDrawInvert(const stMenuBlitSource *p_st, const stMenuQuad *p_q) {
  fn_vDrawRect(p_st, p_q, eBlit::Invert, false);
}
void Menu_fn_vDrawInvertKey(const stMenuBlitSource *p_st, const stMenuQuad *p_q) {
  fn_vDrawRect(p_st, p_q, eBlit::InvertKey, false);
}
void Menu_fn_vDrawCopyClip(const stMenuBlitSource *p_st, const stMenuQuad *p_q) {
  fn_vDrawRect(p_st, p_q, eBlit::Copy, true);
}
void Menu_fn_vDrawKeyClip(const stMenuBlitSource *p_st, const stMenuQuad *p_q) {
  fn_vDrawRect(p_st, p_q, eBlit::Key, true);
}
void Menu_fn_vDrawInvertClip(const stMenuBlitSource *p_st, const stMenuQuad *p_q) {
  fn_vDrawRect(p_st, p_q, eBlit::Invert, true);
}
void Menu_fn_vDrawInvertKeyClip(const stMenuBlitSource *p_st, const stMenuQuad *p_q) {
  fn_vDrawRect(p_st, p_q, eBlit::InvertKey, true);
}

// ---- quad operations ----

void Menu_fn_vQuadFromRect(stMenuQuad *p_stQuad, float fX, float fY, float fWidth, float fHeight) {
  // The corners name the last pixel covered, not the one after it: x = 10 with width 4 gives a
  // right edge of 13. They run top left, top right, bottom right, bottom left, as x, y pairs, and
  // the clip and copy routines below index them in that order.
  const float fRight = fX + fWidth - 1.0f, fBottom = fY + fHeight - 1.0f;
  const float a8_f[8] = {fX, fY, fRight, fY, fRight, fBottom, fX, fBottom};
  std::copy(a8_f, a8_f + 8, p_stQuad->a8_fCorners);
}

void Menu_fn_vObjectQuadFromRect(stMenuQuad *p_stQuad, float fX, float fY, float fWidth, float fHeight) {
  Menu_fn_vQuadFromRect(p_stQuad, fX, fY, fWidth, fHeight);
}

// Scales about the origin, so the quad's position changes along with its size unless its first
// corner is at (0, 0).
void Menu_fn_vScaleQuad(stMenuQuad *p_stQuad, float fScaleX, float fScaleY) {
  for (int32_t i = 0; i < 8; i += 2) {
    p_stQuad->a8_fCorners[i] *= fScaleX;
    p_stQuad->a8_fCorners[i + 1] *= fScaleY;
  }
}

void Menu_fn_vTranslateQuad(stMenuQuad *p_stQuad, float fDx, float fDy) {
  for (int32_t i = 0; i < 8; i += 2) {
    p_stQuad->a8_fCorners[i] += fDx;
    p_stQuad->a8_fCorners[i + 1] += fDy;
  }
}

// The first corner is the reference: it lands exactly on (fX, fY) and the other three keep their
// distance from it.
void Menu_fn_vMoveQuad(stMenuQuad *p_stQuad, float fX, float fY) {
  Menu_fn_vTranslateQuad(p_stQuad, fX - p_stQuad->a8_fCorners[0], fY - p_stQuad->a8_fCorners[1]);
}

void Menu_fn_vRotateQuadCorners(const stMenuQuad *p_stSource, stMenuQuad *p_stOut, int32_t lQuarterTurns) {
  // The input is copied first, so p_stSource and p_stOut may be the same quad. The whole copy into
  // the output also carries over the buffer and the stride.
  const stMenuQuad stIn = *p_stSource;
  *p_stOut = stIn;
  // The remainder of a negative number is negative in C++, so 4 is added and the remainder taken
  // again: -1 becomes 3 and 5 becomes 1.
  const int32_t lTurns = ((lQuarterTurns % 4) + 4) % 4;
  for (int32_t i = 0; i < 4; ++i) {
    // The corner positions stay where they are and only their order shifts: with one turn, entry 0
    // takes the old corner 1, and entry 3 the old corner 0.
    p_stOut->a8_fCorners[2 * i] = stIn.a8_fCorners[2 * ((i + lTurns) % 4)];
    p_stOut->a8_fCorners[2 * i + 1] = stIn.a8_fCorners[2 * ((i + lTurns) % 4) + 1];
  }
}

// Each coordinate is clamped by itself, so a quad wholly outside collapses onto the border instead
// of becoming empty. The limits are themselves allowed values, and std::clamp needs them to be at
// least 0.
void Menu_fn_vClipQuadToScreen(stMenuQuad *p_stQuad, float fWidth, float fHeight) {
  for (int32_t i = 0; i < 8; i += 2) {
    p_stQuad->a8_fCorners[i] = std::clamp(p_stQuad->a8_fCorners[i], 0.0f, fWidth);
    p_stQuad->a8_fCorners[i + 1] = std::clamp(p_stQuad->a8_fCorners[i + 1], 0.0f, fHeight);
  }
}

// Intersects two upright rectangles, reading left and top from corner 0, right from corner 1 and
// bottom from corner 2. Without overlap the result has its right edge before its left, or its
// bottom above its top, and the caller has to test for that.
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

// Writes all eight entries, so the quad comes out as an upright rectangle whatever it was before.
void fn_vSetEdges(float *a8_f, float fLeft, float fTop, float fRight, float fBottom) {
  a8_f[0] = a8_f[6] = fLeft;
  a8_f[2] = a8_f[4] = fRight;
  a8_f[1] = a8_f[3] = fTop;
  a8_f[5] = a8_f[7] = fBottom;
}

} // namespace

// Cuts the destination to the surface and takes the matching share off the source, so the picture
// keeps its scale and is not squeezed into the visible part.
void Menu_fn_vClipQuadPair(stMenuQuad *p_stDest, stMenuQuad *p_stSource, float fWidth, float fHeight) {
  const float *a8_fD = p_stDest->a8_fCorners, *a8_fS = p_stSource->a8_fCorners;
  // These copies are needed because the corner pointers alias the quads that are overwritten
  // below.
  const float fL = a8_fD[0], fT = a8_fD[1], fR = a8_fD[2], fB = a8_fD[5];
  const float fSpanX = fR - fL + 1.0f, fSpanY = fB - fT + 1.0f;
  // An empty or reversed destination leaves both quads untouched, and it avoids a division by zero
  // in the ratios.
  if (fSpanX <= 0.0f || fSpanY <= 0.0f) return;
  // Source pixels per destination pixel. A source of 0 to 99 drawn at -50 to 149 has ratio 0.5; on
  // a surface 100 wide the destination becomes 0 to 99 and the source 25 to 74.
  const float fRatioX = (a8_fS[2] - a8_fS[0] + 1.0f) / fSpanX, fRatioY = (a8_fS[5] - a8_fS[1] + 1.0f) / fSpanY;
  // Mend: the right and bottom bounds are the last pixel (inclusive), not one past it.
  const float fNewL = std::max(fL, 0.0f), fNewT = std::max(fT, 0.0f);
  const float fNewR = std::min(fR, fWidth - 1.0f), fNewB = std::min(fB, fHeight - 1.0f);
  fn_vSetEdges(p_stSource->a8_fCorners, a8_fS[0] + (fNewL - fL) * fRatioX, a8_fS[1] + (fNewT - fT) * fRatioY,
               a8_fS[2] - (fR - fNewR) * fRatioX, a8_fS[5] - (fB - fNewB) * fRatioY);
  // A destination entirely off the surface ends up with a span of zero or less, which
  // fn_vBlitScaled rejects.
  fn_vSetEdges(p_stDest->a8_fCorners, fNewL, fNewT, fNewR, fNewB);
}

// ---- scaled and blended copies ----

namespace {

// Nearest-pixel scaling. The source position advances in 16.16 steps and its whole part picks the
// pixel; fnBlend receives the destination by reference and decides whether and what to write.
// Nothing is clipped here, so both quads must already lie within their buffers.
template <class tdBlend>
void fn_vBlitScaled(const stMenuQuad *p_stSource, const stMenuQuad *p_stDest, tdBlend fnBlend) {
  const float *a8_fS = p_stSource->a8_fCorners, *a8_fD = p_stDest->a8_fCorners;
  const int32_t lSourceW = fn_lTrunc(a8_fS[2] - a8_fS[0] + 1.0f), lSourceH = fn_lTrunc(a8_fS[5] - a8_fS[1] + 1.0f);
  const int32_t lDestW = fn_lTrunc(a8_fD[2] - a8_fD[0] + 1.0f), lDestH = fn_lTrunc(a8_fD[5] - a8_fD[1] + 1.0f);
  if (lSourceW <= 0 || lSourceH <= 0 || lDestW <= 0 || lDestH <= 0) return;
  // The step is rounded down, so the last position stays below the source width. Going from 3 to 4
  // pixels the step is 49152 and the columns read are 0, 0, 1, 2. The 64-bit type keeps the shift
  // from overflowing with large sizes.
  const uint64_t ullStepX = (static_cast<uint64_t>(lSourceW) << 16) / static_cast<uint64_t>(lDestW);
  const uint64_t ullStepY = (static_cast<uint64_t>(lSourceH) << 16) / static_cast<uint64_t>(lDestH);
  const uint16_t *p_uwSource = p_stSource->p_uwBuffer + fn_lTrunc(a8_fS[1]) * p_stSource->lStride + fn_lTrunc(a8_fS[0]);
  uint16_t *p_uwDest = p_stDest->p_uwBuffer + fn_lTrunc(a8_fD[1]) * p_stDest->lStride + fn_lTrunc(a8_fD[0]);
  uint64_t ullY = 0;
  for (int32_t y = 0; y < lDestH; ++y, ullY += ullStepY, p_uwDest += p_stDest->lStride) {
    // The row is derived from the running position each time, so enlarging repeats source rows and
    // shrinking skips some.
    const uint16_t *p_uwRow = p_uwSource + static_cast<int64_t>(ullY >> 16) * p_stSource->lStride;
    uint64_t ullX = 0;
    for (int32_t x = 0; x < lDestW; ++x, ullX += ullStepX) fnBlend(p_uwDest[x], p_uwRow[ullX >> 16]);
  }
}

} // namespace

void Menu_fn_vBlitScaled(const stMenuQuad *p_stSource, const stMenuQuad *p_stDest) {
  fn_vBlitScaled(p_stSource, p_stDest, [](uint16_t &uwDest, uint16_t uwSource) { uwDest = uwSource; });
}

// fAlpha weights the destination, not the source: a larger level keeps more of what is already
// there. With 0.5 the level is 32, so the destination goes through table row 32 and the source
// through row 31.
void Menu_fn_vBlitScaledAlpha(const stMenuQuad *p_stSource, const stMenuQuad *p_stDest, float fAlpha) {
  const int32_t lLevel = fn_lTrunc(fAlpha * 64.0f) & 63;
  fn_vBlitScaled(p_stSource, p_stDest, [lLevel](uint16_t &uwDest, uint16_t uwSource) {
    // Source pixels of value 0 are transparent in the blended copy, unlike in Menu_fn_vBlitScaled,
    // which writes them.
    if (uwSource == 0) return;
    // The pixel is split into 5, 6 and 5 bits, blended per field and packed again without
    // clamping. The two table values must therefore add up to no more than 31, or 63 for green, or
    // they would carry into the neighbouring field.
    const int32_t lRed = g_a2_ucMenuBlend32[lLevel][uwDest >> 11] + g_a2_ucMenuBlend32[63 - lLevel][uwSource >> 11];
    const int32_t lGreen =
        g_a2_ucMenuBlend64[lLevel][(uwDest >> 5) & 63] + g_a2_ucMenuBlend64[63 - lLevel][(uwSource >> 5) & 63];
    const int32_t lBlue = g_a2_ucMenuBlend32[lLevel][uwDest & 31] + g_a2_ucMenuBlend32[63 - lLevel][uwSource & 31];
    uwDest = static_cast<uint16_t>((lRed << 11) | (lGreen << 5) | lBlue);
  });
}

void Menu_fn_vBlitKeyZero(uint32_t ulWidth, uint32_t ulHeight, int32_t lDestSkip, const uint16_t *p_uwSource,
                          uint16_t *p_uwDest) {
  Menu_fn_vBlitKey(ulWidth, ulHeight, lDestSkip, 0, p_uwSource, p_uwDest);
}

// ---- sprite draws ----

namespace {

// Draws an image at its own size, centred on the object's world position and cut to the surface
// and to at most one clip rectangle. a8_fClipCorners may be null, which leaves the surface as the
// only limit unless the object has its own clip.
void fn_vDrawSprite(stMenuSurface *p_stContext, stMenu2DObject *p_stObject, const float *a8_fClipCorners,
                    bool bInverted) {
  const stMenuImage *p_stImage = static_cast<const stMenuImage *>(Menu_fn_p_vLoadData(p_stObject));
  if (!p_stImage || !p_stImage->p_uwPixels || !p_stContext->p_uwBuffer) return;
  const float w = p_stImage->fWidth, h = p_stImage->fHeight;
  // The position is the centre. With x = 100 and a width of 20 the edges are 90.5 and 109.5, which
  // truncate to columns 90 to 109, exactly 20 of them.
  const float fLeft = p_stObject->stWorld.fX - 0.5f * w + 0.5f, fTop = p_stObject->stWorld.fY - 0.5f * h + 0.5f;
  stMenuQuad stSprite;
  Menu_fn_vQuadFromRect(&stSprite, fLeft, fTop, w, h);
  // Mend: the clip is also bounded by the surface, whatever rectangle the caller gives.
  stMenuQuad stClip;
  Menu_fn_vQuadFromRect(&stClip, 0.0f, 0.0f, static_cast<float>(p_stContext->lWidth),
                        static_cast<float>(p_stContext->lHeight));
  // The object's own clip replaces the caller's; the two are not intersected with each other.
  const float *a8_fOwnOrGiven = p_stObject->p_fClip ? p_stObject->p_fClip : a8_fClipCorners;
  if (a8_fOwnOrGiven) {
    stMenuQuad stGiven;
    // Only the corners are filled in; Menu_fn_vClipQuad reads nothing else of the clip quad.
    std::copy(a8_fOwnOrGiven, a8_fOwnOrGiven + 8, stGiven.a8_fCorners);
    Menu_fn_vClipQuad(&stClip, &stGiven);
  }
  const float *a8_fClip = stClip.a8_fCorners;
  // The test is made on truncated pixels, so a sprite that shares just the border column or row
  // with the clip still goes on to the cut.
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
  // The offset into the image is the distance between truncated edges, so it counts whole pixels:
  // a sprite starting at 90.5 and cut at 95 begins at image column 5.
  const int32_t lSourceX = lLeft - fn_lTrunc(fLeft), lSourceY = lTop - fn_lTrunc(fTop);
  // Rounding at the edges never reads or writes beyond the image or the surface.
  const int32_t lDrawWidth = std::min({lWidth, lImageWidth - lSourceX, p_stContext->lWidth - lLeft});
  // Each extent is the smallest of the cut, what is left of the image and what is left of the
  // surface.
  const int32_t lDrawHeight = std::min({lHeight, lImageHeight - lSourceY, p_stContext->lHeight - lTop});
  // Negative offsets would start the pointers before the image or the surface, so they are refused
  // before any pointer is formed.
  if (lDrawWidth <= 0 || lDrawHeight <= 0 || lSourceX < 0 || lSourceY < 0 || lLeft < 0 || lTop < 0) return;
  // The surface's stride is in bytes and the pixels are 16 bits wide, hence the halving.
  const int32_t lStride = p_stContext->lStride / 2;
  const uint16_t *p_uwSource = p_stImage->p_uwPixels + lSourceY * lImageWidth + lSourceX;
  uint16_t *p_uwDest = p_stContext->p_uwBuffer + lTop * lStride + lLeft;
  const auto ulW = static_cast<uint32_t>(lDrawWidth), ulH = static_cast<uint32_t>(lDrawHeight);
  const int32_t lSkip = lStride - lDrawWidth;
  const uint16_t uwKey = p_stImage->uwColourKey;
  if (bInverted) {
    // The key matters even for an image without transparency: Menu_fn_vBlitInvertClip then writes
    // key pixels uninverted instead of leaving them out.
    if (p_stImage->bHasTransparency)
      Menu_fn_vBlitInvertKeyClip(ulW, ulH, lImageWidth, uwKey, lSkip, p_uwSource, p_uwDest);
    else Menu_fn_vBlitInvertClip(ulW, ulH, lImageWidth, uwKey, lSkip, p_uwSource, p_uwDest);
  } else {
    if (p_stImage->bHasTransparency) Menu_fn_vBlitKeyClip(ulW, ulH, lImageWidth, uwKey, lSkip, p_uwSource, p_uwDest);
    else Menu_fn_vBlitCopyClip(ulW, ulH, lImageWidth, lSkip, p_uwSource, p_uwDest);
  }
}

} // namespace

void Menu_fn_vDrawSprite(stMenuSurface *p_stContext, stMenu2DObject *p_stObject, const float *a8_fClip) {
  fn_vDrawSprite(p_stContext, p_stObject, a8_fClip, false);
}

void Menu_fn_vDrawSpriteInverted(stMenuSurface *p_stContext, stMenu2DObject *p_stObject, const float *a8_fClip) {
  fn_vDrawSprite(p_stContext, p_stObject, a8_fClip, true);
}

// Takes 0 as the transparent value whatever the image's own colour key is, and consults neither
// the object's clip nor bHasTransparency.
void Menu_fn_vDrawSpriteKeyZero(stMenuSurface *p_stContext, stMenu2DObject *p_stObject) {
  const stMenuImage *p_stImage = static_cast<const stMenuImage *>(Menu_fn_p_vLoadData(p_stObject));
  if (!p_stImage || !p_stImage->p_uwPixels || !p_stContext->p_uwBuffer) return;
  const int32_t lImageWidth = fn_lTrunc(p_stImage->fWidth), lImageHeight = fn_lTrunc(p_stImage->fHeight);
  // Centred on the position times the render context's scale (that of its base transform).
  const stMenu2DTransform *p_stBase = p_stContext->p_stBaseTransform;
  // Only the position is scaled, not the image, which is drawn at its own size. Without a base
  // transform the scale counts as 1.
  const float fX = p_stObject->stWorld.fX * (p_stBase ? p_stBase->fScaleX : 1.0f);
  const float fY = p_stObject->stWorld.fY * (p_stBase ? p_stBase->fScaleY : 1.0f);
  const int32_t lLeft = fn_lTrunc(fX - 0.5f * p_stImage->fWidth + 0.5f);
  const int32_t lTop = fn_lTrunc(fY - 0.5f * p_stImage->fHeight + 0.5f);
  // Mend: the copy is cut to the surface rather than written past it.
  const int32_t lX0 = std::max(lLeft, 0), lY0 = std::max(lTop, 0);
  // The right and bottom bounds here are one past the last pixel, unlike a quad's inclusive
  // corners, so the size is a plain difference.
  const int32_t lX1 = std::min(lLeft + lImageWidth, p_stContext->lWidth);
  const int32_t lY1 = std::min(lTop + lImageHeight, p_stContext->lHeight);
  if (lX1 <= lX0 || lY1 <= lY0) return;
  const int32_t lStride = p_stContext->lStride / 2;
  // Skips the rows and columns that were cut off: with lTop = -3 the copy starts at image row 3
  // and surface row 0.
  const uint16_t *p_uwSource = p_stImage->p_uwPixels + (lY0 - lTop) * lImageWidth + (lX0 - lLeft);
  uint16_t *p_uwDest = p_stContext->p_uwBuffer + lY0 * lStride + lX0;
  Menu_fn_vBlitKeyClip(static_cast<uint32_t>(lX1 - lX0), static_cast<uint32_t>(lY1 - lY0), lImageWidth, 0,
                       lStride - (lX1 - lX0), p_uwSource, p_uwDest);
}

// ---- scaled and turned sprites ----

namespace {

void fn_vDrawScaled(stMenuSurface *p_stContext, stMenu2DObject *p_stObject, bool bTurned) {
  if (!p_stObject || p_stObject->ucKind != C_ucMenu2DSprite || !p_stContext->p_uwBuffer) return;
  const auto *p_stRecord = static_cast<const stMenuImageRecord *>(Menu_fn_p_vLoadData(p_stObject));
  if (!p_stRecord || !p_stRecord->stImage.p_uwPixels) return;
  const stMenuImage &stImage = p_stRecord->stImage;
  // A truncated size of at least 1 also guarantees that the limits of width - 1 and height - 1
  // used for the final clamp are not negative.
  if (fn_lTrunc(stImage.fWidth) <= 0 || fn_lTrunc(stImage.fHeight) <= 0) return;
  const stMenu2DTransform *p_stBase = p_stContext->p_stBaseTransform;
  float fOwnScale = 0.0f;
  // The integer slot holds the bits of a float, so they are copied, not converted. A value of 0
  // means that no scale of its own is set and counts as 1.
  std::memcpy(&fOwnScale, &p_stRecord->a5_lBlock[2], sizeof fOwnScale);
  if (fOwnScale == 0.0f) fOwnScale = 1.0f;
  const float fHalfW = 0.5f * stImage.fWidth * (p_stBase ? p_stBase->fScaleX : 1.0f) * fOwnScale;
  const float fHalfH = 0.5f * stImage.fHeight * (p_stBase ? p_stBase->fScaleY : 1.0f) * fOwnScale;
  // The inclusive corners about the centre, through the world transform; placed as the
  // sprite draw places an image (its left edge at x - w / 2 + 0.5).
  const float a8_fLocal[8] = {-fHalfW,       -fHalfH,       fHalfW - 1.0f, -fHalfH,
                              fHalfW - 1.0f, fHalfH - 1.0f, -fHalfW,       fHalfH - 1.0f};
  stMenuQuad stDest{};
  stDest.lStride = p_stContext->lStride / 2;
  stDest.p_uwBuffer = p_stContext->p_uwBuffer;
  for (int32_t i = 0; i < 8; i += 2) {
    // The clip and the copy below read only the left, top, right and bottom edges from these
    // corners, so a matrix can move or stretch the picture here but a free rotation is not drawn.
    // Menu_fn_vDrawTexturedPolygon handles that case.
    Menu_fn_vTransformVector(p_stObject->stWorld.a4_fMatrix, &a8_fLocal[i], &stDest.a8_fCorners[i]);
    stDest.a8_fCorners[i] += p_stObject->stWorld.fX + 0.5f;
    stDest.a8_fCorners[i + 1] += p_stObject->stWorld.fY + 0.5f;
  }
  if (bTurned) {
    stMenuQuad stTurned{};
    Menu_fn_vRotateQuadCorners(&stDest, &stTurned, p_stRecord->ucMode & 3);
    stDest = stTurned;
  }
  stMenuQuad stSource{};
  Menu_fn_vQuadFromRect(&stSource, 0.0f, 0.0f, stImage.fWidth, stImage.fHeight);
  stSource.lStride = fn_lTrunc(stImage.fWidth);
  stSource.p_uwBuffer = stImage.p_uwPixels;
  // Mend: the scaled draw is cut to the surface as the turned one is, never written past it;
  // the source stays within the image whatever the rounding of the cut.
  Menu_fn_vClipQuadPair(&stDest, &stSource, static_cast<float>(p_stContext->lWidth),
                        static_cast<float>(p_stContext->lHeight));
  Menu_fn_vClipQuadToScreen(&stSource, stImage.fWidth - 1.0f, stImage.fHeight - 1.0f);
  // A nonzero ucByte selects blending with fFloat as the weight, where zero pixels are
  // transparent. Otherwise the copy is opaque and writes zero pixels too.
  if (p_stRecord->ucByte != 0) Menu_fn_vBlitScaledAlpha(&stSource, &stDest, p_stRecord->fFloat);
  else Menu_fn_vBlitScaled(&stSource, &stDest);
}

} // namespace

void Menu_fn_vDrawSpriteScaled(stMenuSurface *p_stContext, stMenu2DObject *p_stObject) {
  fn_vDrawScaled(p_stContext, p_stObject, false);
}

void Menu_fn_vDrawSpriteTurned(stMenuSurface *p_stContext, stMenu2DObject *p_stObject) {
  fn_vDrawScaled(p_stContext, p_stObject, true);
}

// ---- turned polygons ----

int32_t g_a2_lMenuEdgeTable[C_lMenuEdgeTableRows][C_lMenuEdgeEntries];

namespace {

// Half a pixel in 16.16, the distance from a pixel's edge to its centre. In the function below,
// 98304 (1.5) gives pixel 1, whose centre lies exactly there, while 98305 gives pixel 2.
constexpr int64_t C_llHalf = 32768;

// The first whole number n with n * 65536 + 32768 >= l (a pixel whose centre is at or after l).
int64_t fn_llFirstCentre(int64_t l) { return (l - C_llHalf + 65535) >> 16; }

// The vertex where the coordinate lAt lies on the way from lFrom (at A) to lTo (at B).
void fn_vLerpAt(const stMenuPolyVertex *p_stA, const stMenuPolyVertex *p_stB, int64_t lFrom, int64_t lTo, int64_t lAt,
                stMenuPolyVertex *p_stOut) {
  // Menu_fn_vLerpVertex takes a denominator of 0 or less as a degenerate edge, so a falling
  // coordinate is negated to make the distance positive. From 10 to 4 at 7 this becomes -10 to -4
  // at -7, which is 3 of 6.
  if (lTo < lFrom) {
    lFrom = -lFrom;
    lTo = -lTo;
    lAt = -lAt;
  }
  Menu_fn_vLerpVertex(p_stA, p_stB, lAt - lFrom, lTo - lFrom, p_stOut);
}

int32_t &fn_rlCoordinate(stMenuPolyVertex &st, int32_t lAxis) { return lAxis == 0 ? st.lX : st.lY; }

// One cut of the polygon: keeps the side where the coordinate is >= the limit (or <= it
// with bMax). Returns -1 when the result needs more than lRoom vertices.
int32_t fn_lClipPlane(const stMenuPolyVertex *a_stIn, int32_t lNb, stMenuPolyVertex *a_stOut, int32_t lRoom,
                      int32_t lAxis, int32_t lLimit, bool bMax) {
  // The vertex is taken by value because fn_rlCoordinate hands out a reference to a member that
  // can be written.
  auto fn_bInside = [&](stMenuPolyVertex st) {
    return bMax ? fn_rlCoordinate(st, lAxis) <= lLimit : fn_rlCoordinate(st, lAxis) >= lLimit;
  };
  int32_t lOut = 0;
  for (int32_t i = 0; i < lNb; ++i) {
    // The index wraps, so the last vertex is joined to the first and the closing edge is cut as
    // well.
    stMenuPolyVertex stA = a_stIn[i], stB = a_stIn[(i + 1) % lNb];
    const bool bA = fn_bInside(stA), bB = fn_bInside(stB);
    // The room is checked for everything this edge may add before anything is written, so the
    // output array is not overrun. An edge adds its start if that is inside, and a cut point if
    // its ends lie on different sides.
    if (lOut + (bA ? 1 : 0) + (bA != bB ? 1 : 0) > lRoom) return -1;
    if (bA) a_stOut[lOut++] = stA;
    if (bA == bB) continue;
    stMenuPolyVertex stCut{};
    fn_vLerpAt(&stA, &stB, fn_rlCoordinate(stA, lAxis), fn_rlCoordinate(stB, lAxis), lLimit, &stCut);
    fn_rlCoordinate(stCut, lAxis) = lLimit; // exactly on the cut
    a_stOut[lOut++] = stCut;
  }
  return lOut;
}

} // namespace

void Menu_fn_vLerpVertex(const stMenuPolyVertex *p_stA, const stMenuPolyVertex *p_stB, int64_t llNum, int64_t llDen,
                         stMenuPolyVertex *p_stOut) {
  // Covers an edge of zero length, where there is nothing to divide by: the result is the start
  // vertex.
  if (llDen <= 0) {
    *p_stOut = *p_stA;
    return;
  }
  // Keeps the result between A and B, even if the caller asks for a point outside the edge.
  llNum = std::clamp<int64_t>(llNum, 0, llDen);
  // In 128 bits: exact to the 16.16 unit whatever the distances.
  auto fn_lMix = [llNum, llDen](int32_t lA, int32_t lB) {
    // The difference is widened before subtracting, as two int32_t values can lie further apart
    // than an int32_t holds. The division drops the fraction, so the result rounds towards A.
    const __int128 xDelta = static_cast<__int128>(static_cast<int64_t>(lB) - lA) * llNum / llDen;
    return static_cast<int32_t>(lA + static_cast<int64_t>(xDelta));
  };
  *p_stOut = stMenuPolyVertex{fn_lMix(p_stA->lX, p_stB->lX), fn_lMix(p_stA->lY, p_stB->lY),
                              fn_lMix(p_stA->lU, p_stB->lU), fn_lMix(p_stA->lV, p_stB->lV)};
}

// Returns the number of vertices left, or 0 if nothing with an area can remain or the input is
// refused. a_stOut must hold C_lMenuPolyMaxVertices entries. It may be the input array, since the
// input is copied first and the output written last.
int32_t Menu_fn_lClipPolygon(const stMenuPolyVertex *a_stIn, int32_t lNbIn, stMenuPolyVertex *a_stOut, int32_t lWidth,
                             int32_t lHeight) {
  // The four vertices held back are the room for the cuts, as each of the four cuts can add one
  // vertex to a convex polygon.
  if (a_stIn == nullptr || a_stOut == nullptr || lNbIn < 3 || lNbIn > C_lMenuPolyMaxVertices - 4) return 0;
  // 32767 is the largest whole number that still fits an int32_t after the shift to 16.16. The
  // limit is the outer edge of the last pixel, not the pixel itself, because vertices are
  // continuous positions.
  const int32_t lMaxX = std::clamp(lWidth, 0, 32767) << 16, lMaxY = std::clamp(lHeight, 0, 32767) << 16;
  stMenuPolyVertex a_stA[C_lMenuPolyMaxVertices], a_stB[C_lMenuPolyMaxVertices];
  std::copy(a_stIn, a_stIn + lNbIn, a_stA);
  int32_t lNb = lNbIn;
  // The cuts alternate between the two arrays, and an even number of them leaves the result in
  // a_stA. A return of 0 or -1 stops the chain and ends in the test for fewer than 3 vertices.
  lNb = fn_lClipPlane(a_stA, lNb, a_stB, C_lMenuPolyMaxVertices, 0, 0, false);
  if (lNb > 0) lNb = fn_lClipPlane(a_stB, lNb, a_stA, C_lMenuPolyMaxVertices, 0, lMaxX, true);
  if (lNb > 0) lNb = fn_lClipPlane(a_stA, lNb, a_stB, C_lMenuPolyMaxVertices, 1, 0, false);
  if (lNb > 0) lNb = fn_lClipPlane(a_stB, lNb, a_stA, C_lMenuPolyMaxVertices, 1, lMaxY, true);
  if (lNb < 3) return 0;
  std::copy(a_stA, a_stA + lNb, a_stOut);
  return lNb;
}

// Records where one polygon edge crosses each row's centre, widening that row's left and right
// ends. The edges may come in any direction, but the table must have been cleared before the first
// edge of a polygon.
void Menu_fn_vFillEdgeSpan(const stMenuPolyVertex *p_stA, const stMenuPolyVertex *p_stB) {
  const stMenuPolyVertex *p_stTop = p_stA, *p_stBottom = p_stB;
  if (p_stTop->lY > p_stBottom->lY) std::swap(p_stTop, p_stBottom);
  // A horizontal edge crosses no row centre; the edges that meet its ends supply the bounds.
  if (p_stTop->lY == p_stBottom->lY) return;
  const int64_t llFirst = std::max<int64_t>(fn_llFirstCentre(p_stTop->lY), 0);
  // The end row is excluded, so a row centre lying exactly on a vertex shared by an upper and a
  // lower edge is counted once, by the lower edge.
  const int64_t llEnd = std::min<int64_t>(fn_llFirstCentre(p_stBottom->lY), C_lMenuEdgeTableRows);
  for (int64_t y = llFirst; y < llEnd; ++y) {
    stMenuPolyVertex st{};
    fn_vLerpAt(p_stTop, p_stBottom, p_stTop->lY, p_stBottom->lY, (y << 16) + C_llHalf, &st);
    int32_t *a_l = g_a2_lMenuEdgeTable[y];
    // A count of 0 means the row's ends hold no data yet, so the first crossing sets both sides
    // without comparing.
    const bool bFirst = a_l[C_lMenuEdgeCount] == 0;
    if (bFirst || st.lX < a_l[C_lMenuEdgeLeftX]) {
      a_l[C_lMenuEdgeLeftX] = st.lX;
      a_l[C_lMenuEdgeLeftU] = st.lU;
      a_l[C_lMenuEdgeLeftV] = st.lV;
    }
    // Equality goes to the right end, so when two edges cross at the same x the left end keeps the
    // first edge's texture position and the right end takes the later one's.
    if (bFirst || st.lX >= a_l[C_lMenuEdgeRightX]) {
      a_l[C_lMenuEdgeRightX] = st.lX;
      a_l[C_lMenuEdgeRightU] = st.lU;
      a_l[C_lMenuEdgeRightV] = st.lV;
    }
    ++a_l[C_lMenuEdgeCount];
  }
}

// Zeroing the counts is what marks rows as empty. The table is one shared global, so only one
// polygon can be in progress at a time.
void Menu_fn_vClearEdgeTable() { std::memset(g_a2_lMenuEdgeTable, 0, sizeof g_a2_lMenuEdgeTable); }

// Draws the image under the full world matrix, rotation included: the four corners become a
// polygon, the polygon is clipped, its edges fill the row table, and each row is then filled by
// interpolating texture positions.
void Menu_fn_vDrawTexturedPolygon(stMenuSurface *p_stContext, stMenu2DObject *p_stObject) {
  if (!p_stObject || !p_stContext->p_uwBuffer) return;
  const auto *p_stImage = static_cast<const stMenuImage *>(Menu_fn_p_vLoadData(p_stObject));
  if (!p_stImage || !p_stImage->p_uwPixels) return;
  const int32_t lImageW = fn_lTrunc(p_stImage->fWidth), lImageH = fn_lTrunc(p_stImage->fHeight);
  // The upper bound keeps the sizes within an int32_t once shifted to 16.16 as texture
  // coordinates.
  if (lImageW <= 0 || lImageH <= 0 || lImageW > 32767 || lImageH > 32767) return;
  const float fHalfW = 0.5f * p_stImage->fWidth, fHalfH = 0.5f * p_stImage->fHeight;
  // These corners are the true outer edges, without the - 1 of the inclusive quads, because
  // coverage is decided by pixel centres.
  const float a8_fLocal[8] = {-fHalfW, -fHalfH, fHalfW, -fHalfH, fHalfW, fHalfH, -fHalfW, fHalfH};
  const int32_t lU = lImageW << 16, lV = lImageH << 16;
  const int32_t a8_lTexture[8] = {0, 0, lU, 0, lU, lV, 0, lV};
  stMenuPolyVertex a4_stQuad[4];
  for (int32_t i = 0; i < 4; ++i) {
    float a2_f[2];
    Menu_fn_vTransformVector(p_stObject->stWorld.a4_fMatrix, &a8_fLocal[2 * i], a2_f);
    a4_stQuad[i] = stMenuPolyVertex{
        fn_tSaturateCast<int32_t>((static_cast<double>(a2_f[0]) + p_stObject->stWorld.fX + 0.5) * 65536.0),
        fn_tSaturateCast<int32_t>((static_cast<double>(a2_f[1]) + p_stObject->stWorld.fY + 0.5) * 65536.0),
        a8_lTexture[2 * i], a8_lTexture[2 * i + 1]};
  }
  const int32_t lWidth = std::clamp(p_stContext->lWidth, 0, 32767);
  // Also bounded by the table's rows, so every row visited below exists in it.
  const int32_t lHeight = std::clamp(p_stContext->lHeight, 0, C_lMenuEdgeTableRows);
  stMenuPolyVertex a_stCut[C_lMenuPolyMaxVertices];
  const int32_t lNb = Menu_fn_lClipPolygon(a4_stQuad, 4, a_stCut, lWidth, lHeight);
  if (lNb < 3) return;
  // Has to run after the clip and before the first edge, or ends left by an earlier polygon would
  // widen this one.
  Menu_fn_vClearEdgeTable();
  for (int32_t i = 0; i < lNb; ++i) Menu_fn_vFillEdgeSpan(&a_stCut[i], &a_stCut[(i + 1) % lNb]);
  const int32_t lStride = p_stContext->lStride / 2;
  for (int32_t y = 0; y < lHeight; ++y) {
    const int32_t *a_l = g_a2_lMenuEdgeTable[y];
    // A row needs two crossings to have both ends; rows the polygon misses have none.
    if (a_l[C_lMenuEdgeCount] < 2 || a_l[C_lMenuEdgeRightX] <= a_l[C_lMenuEdgeLeftX]) continue;
    const stMenuPolyVertex stLeft{a_l[C_lMenuEdgeLeftX], 0, a_l[C_lMenuEdgeLeftU], a_l[C_lMenuEdgeLeftV]};
    const stMenuPolyVertex stRight{a_l[C_lMenuEdgeRightX], 0, a_l[C_lMenuEdgeRightU], a_l[C_lMenuEdgeRightV]};
    const int64_t llFirst = std::max<int64_t>(fn_llFirstCentre(stLeft.lX), 0);
    // A centre on the left end is drawn and one on the right end is not, so two polygons sharing
    // an edge do not both draw the pixels along it.
    const int64_t llEnd = std::min<int64_t>(fn_llFirstCentre(stRight.lX), lWidth);
    uint16_t *p_uwRow = p_stContext->p_uwBuffer + static_cast<ptrdiff_t>(y) * lStride;
    for (int64_t x = llFirst; x < llEnd; ++x) {
      stMenuPolyVertex st{};
      // The texture position is taken at the pixel's centre, from the exact row ends each time, so
      // no rounding error builds up along the row.
      fn_vLerpAt(&stLeft, &stRight, stLeft.lX, stRight.lX, (x << 16) + C_llHalf, &st);
      // The right and bottom texture edges equal the full image size, one past the last texel, so
      // the clamp is needed to stay inside: a 64-wide image has an edge value of 64 but a last
      // column of 63.
      const int32_t lTexelX = std::clamp(st.lU >> 16, 0, lImageW - 1),
                    lTexelY = std::clamp(st.lV >> 16, 0, lImageH - 1);
      const uint16_t uwTexel = p_stImage->p_uwPixels[static_cast<ptrdiff_t>(lTexelY) * lImageW + lTexelX];
      // Texels of value 0 are transparent here, and the image's own colour key is not consulted.
      if (uwTexel != 0) p_uwRow[x] = uwTexel;
    }
  }
}
