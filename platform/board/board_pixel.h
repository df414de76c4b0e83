// Colour stage shared by the board's pixel paths: the combine, fog and blending of eight
// pixels in 16-bit lanes, and the band test of a row. Every file that includes this gets
// its own copy, so a file may build these into functions for other instruction sets.
#pragma once
#include "platform/board/board_internal.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brd {
namespace {

// Turns the corners (positions in 1/16 pixel) so the inside is positive, then bounds the
// triangle by the pixels whose centre (16 p + 8) lies within the corners' range, clipped.
// False for no area or no pixel. (An arithmetic shift right by 4 is the floor of a division
// by 16.)
inline bool fn_bWindAndBound(const stState &st, int64_t X[3], int64_t Y[3], const GrVertex *v[3], stTriangle *p_t) {
  const int64_t llArea = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (llArea == 0) return false;
  if (llArea < 0) {
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    std::swap(v[1], v[2]);
  }
  const int64_t llMinX = std::min({X[0], X[1], X[2]}), llMaxX = std::max({X[0], X[1], X[2]});
  const int64_t llMinY = std::min({Y[0], Y[1], Y[2]}), llMaxY = std::max({Y[0], Y[1], Y[2]});
  p_t->lMinX = (int32_t)std::max<int64_t>(st.lClipMinX, -((8 - llMinX) >> 4));
  p_t->lMaxX = (int32_t)std::min<int64_t>(st.lClipMaxX, ((llMaxX - 8) >> 4) + 1);
  p_t->lMinY = (int32_t)std::max<int64_t>(st.lClipMinY, -((8 - llMinY) >> 4));
  p_t->lMaxY = (int32_t)std::min<int64_t>(st.lClipMaxY, ((llMaxY - 8) >> 4) + 1);
  if (p_t->lMinX >= p_t->lMaxX || p_t->lMinY >= p_t->lMaxY) return false;
  p_t->bEdges32 = fn_bEdges32(llMaxX - llMinX, llMaxY - llMinY);
  return true;
}

#if defined(__SSE2__)
// (x (256 - f) + y f) >> 8 on 16-bit lanes of 0..255 values, f 0..256: each product and
// their sum stay below 65536, so the unsigned 16-bit arithmetic is exact.
inline __m128i fn_xMix16(__m128i x, __m128i y, __m128i f) {
  const __m128i xG = _mm_sub_epi16(_mm_set1_epi16(256), f);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, xG), _mm_mullo_epi16(y, f)), 8);
}
// (x f) >> 8 with x 0..255 and f 0..256, on 16-bit lanes.
inline __m128i fn_xScale16(__m128i x, __m128i f) { return _mm_srli_epi16(_mm_mullo_epi16(x, f), 8); }
// f + (f >> 7): a 0..255 value as a factor where 255 means one.
inline __m128i fn_xFactor16(__m128i x) { return _mm_add_epi16(x, _mm_srli_epi16(x, 7)); }
// 16.16 values of eight pixels (two groups of four 32-bit lanes) to their integer parts
// in 16-bit lanes; lanes outside 0..255 only belong to pixels never written.
inline __m128i fn_xInt16(__m128i lo, __m128i hi) {
  return _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16));
}

// The RGB565 colour of eight pixels (16-bit lanes) from their iterated colour and alpha
// (16-bit lanes), texels (0x00RRGGBB, two groups of four), fog weight (16-bit lanes) and
// old colours: combine, fog, blend (kBlend as the span's: 0 opaque, 1 source alpha over,
// 3 source alpha added, 4 destination times source alpha, 5 destination times one less
// the source colour).
template <int kFmt, bool kFog, int kBlend>
inline __m128i fn_x565(const stCompiled &c, __m128i xIr, __m128i xIg, __m128i xIb, __m128i xLa, __m128i xT0,
                       __m128i xT1, __m128i xFog, __m128i xOld) {
  const __m128i x255 = _mm_set1_epi16(255);
  (void)xT0;
  (void)xT1;
  (void)xFog;
  (void)xOld;
  __m128i xTr = _mm_setzero_si128(), xTg = xTr, xTb = xTr;
  if constexpr (kFmt != 0) {
    xTr = _mm_packs_epi32(_mm_srli_epi32(xT0, 16), _mm_srli_epi32(xT1, 16));
    const __m128i xGB = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(xT0, 16), 16),
                                        _mm_srai_epi32(_mm_slli_epi32(xT1, 16), 16)); // 0xGGBB
    xTg = _mm_srli_epi16(xGB, 8);
    xTb = _mm_and_si128(xGB, x255);
  }
  __m128i xOr, xOg, xOb;
  switch (c.eCombineKind) {
  case C_lCombineDecal:
    xOr = xTr;
    xOg = xTg;
    xOb = xTb;
    break;
  case C_lCombineTexGouraud: {
    const __m128i xF = fn_xFactor16(xLa);
    xOr = _mm_min_epi16(_mm_add_epi16(fn_xScale16(xTr, xF), xIr), x255);
    xOg = _mm_min_epi16(_mm_add_epi16(fn_xScale16(xTg, xF), xIg), x255);
    xOb = _mm_min_epi16(_mm_add_epi16(fn_xScale16(xTb, xF), xIb), x255);
    break;
  }
  case C_lCombineTexTimesIter:
    xOr = fn_xScale16(xTr, fn_xFactor16(xIr));
    xOg = fn_xScale16(xTg, fn_xFactor16(xIg));
    xOb = fn_xScale16(xTb, fn_xFactor16(xIb));
    break;
  case C_lCombineConstGouraud: {
    const __m128i xF = fn_xFactor16(xLa);
    xOr = _mm_min_epi16(_mm_add_epi16(fn_xScale16(_mm_set1_epi16((short)c.cr), xF), xIr), x255);
    xOg = _mm_min_epi16(_mm_add_epi16(fn_xScale16(_mm_set1_epi16((short)c.cg), xF), xIg), x255);
    xOb = _mm_min_epi16(_mm_add_epi16(fn_xScale16(_mm_set1_epi16((short)c.cb), xF), xIb), x255);
    break;
  }
  case C_lCombineTexTimesAlpha: {
    const __m128i xF = fn_xFactor16(xLa);
    xOr = fn_xScale16(xTr, xF);
    xOg = fn_xScale16(xTg, xF);
    xOb = fn_xScale16(xTb, xF);
    break;
  }
  case C_lCombineConstant:
    xOr = _mm_set1_epi16((short)c.cr);
    xOg = _mm_set1_epi16((short)c.cg);
    xOb = _mm_set1_epi16((short)c.cb);
    break;
  default:
    xOr = xIr;
    xOg = xIg;
    xOb = xIb;
    break;
  }
  if constexpr (kFog) {
    xOr = fn_xMix16(xOr, _mm_set1_epi16((short)c.fr), xFog);
    xOg = fn_xMix16(xOg, _mm_set1_epi16((short)c.fg), xFog);
    xOb = fn_xMix16(xOb, _mm_set1_epi16((short)c.fb), xFog);
  }
  if constexpr (kBlend == 1 || kBlend == 3 || kBlend == 4 || kBlend == 5) {
    const __m128i xR5 = _mm_srli_epi16(xOld, 11);
    const __m128i xG6 = _mm_and_si128(_mm_srli_epi16(xOld, 5), _mm_set1_epi16(63));
    const __m128i xB5 = _mm_and_si128(xOld, _mm_set1_epi16(31));
    const __m128i xDr = _mm_or_si128(_mm_slli_epi16(xR5, 3), _mm_srli_epi16(xR5, 2));
    const __m128i xDg = _mm_or_si128(_mm_slli_epi16(xG6, 2), _mm_srli_epi16(xG6, 4));
    const __m128i xDb = _mm_or_si128(_mm_slli_epi16(xB5, 3), _mm_srli_epi16(xB5, 2));
    const __m128i xFs = fn_xFactor16(xLa);
    if constexpr (kBlend == 1) {
      // (c fs + d (256 - fs)) >> 8 is the mix from d towards c by fs.
      xOr = fn_xMix16(xDr, xOr, xFs);
      xOg = fn_xMix16(xDg, xOg, xFs);
      xOb = fn_xMix16(xDb, xOb, xFs);
    } else if constexpr (kBlend == 3) {
      // min(255, (c fs + d 256) >> 8) = min(255, ((c fs) >> 8) + d).
      xOr = _mm_min_epi16(_mm_add_epi16(fn_xScale16(xOr, xFs), xDr), x255);
      xOg = _mm_min_epi16(_mm_add_epi16(fn_xScale16(xOg, xFs), xDg), x255);
      xOb = _mm_min_epi16(_mm_add_epi16(fn_xScale16(xOb, xFs), xDb), x255);
    } else if constexpr (kBlend == 5) {
      // (c 0 + d (256 - (c + (c >> 7)))) >> 8, never above 255.
      const __m128i x256 = _mm_set1_epi16(256);
      xOr = fn_xScale16(xDr, _mm_sub_epi16(x256, fn_xFactor16(xOr)));
      xOg = fn_xScale16(xDg, _mm_sub_epi16(x256, fn_xFactor16(xOg)));
      xOb = fn_xScale16(xDb, _mm_sub_epi16(x256, fn_xFactor16(xOb)));
    } else {
      // (c 0 + d fs) >> 8, never above 255.
      xOr = fn_xScale16(xDr, xFs);
      xOg = fn_xScale16(xDg, xFs);
      xOb = fn_xScale16(xDb, xFs);
    }
  }
  // (r >> 3) << 11 | (g >> 2) << 5 | b >> 3, with r and g below 256.
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(xOr, _mm_set1_epi16(0xF8)), 8),
                                   _mm_slli_epi16(_mm_and_si128(xOg, _mm_set1_epi16(0xFC)), 3)),
                      _mm_srli_epi16(xOb, 3));
}
#endif

} // namespace
} // namespace brd
