// Small triangles and spans eight pixels at a time, for processors with AVX2: the functions here
// are built for AVX2 alone and chosen at start by a check of the processor, so the rest
// of the board keeps to the baseline instruction set. Each step is the baseline's
// arithmetic on wider registers (the same operations in the same order on each pixel),
// so both paths give the same pixels; the tests draw their scenes on both.
#include "platform/board/board_internal.h"
#include "platform/board/board_pixel.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BRD_WIDE_PATHS 1
#include <immintrin.h>
#endif

namespace brd {
namespace {

std::atomic<bool> g_bWideOn{true};

#if defined(BRD_WIDE_PATHS)
#define BRD_AVX2 __attribute__((target("avx2")))
#define BRD_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// Keeps a stored vector in memory: its lanes are then read by plain loads, which the
// compiler would otherwise turn into lane extractions (two operations each).
#define BRD_IN_MEMORY(a) __asm__("" : "+m"(a))

// Eight lanes 0..7.
BRD_AVX2_INLINE __m256i fn_yLanes() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
// v + lane d for the eight lanes, modulo 2^32.
BRD_AVX2_INLINE __m256i fn_yAddLanes(int32_t v, int32_t d) {
  return _mm256_add_epi32(_mm256_set1_epi32(v), _mm256_mullo_epi32(fn_yLanes(), _mm256_set1_epi32(d)));
}

// Wrap or clamp of texel indices (the baseline's fn_xWrap).
BRD_AVX2_INLINE __m256i fn_yWrap(__m256i y, __m256i yMask, bool bClamp) {
  if (!bClamp) return _mm256_and_si256(y, yMask);
  return _mm256_min_epi32(_mm256_max_epi32(y, _mm256_setzero_si256()), yMask);
}

// Floor of floats that may be anything, saturated to +-2^30; NaN gives 0.
BRD_AVX2_INLINE __m256i fn_yFloorSat(__m256 y) {
  y = _mm256_and_ps(y, _mm256_cmp_ps(y, y, _CMP_ORD_Q));
  y = _mm256_min_ps(_mm256_max_ps(y, _mm256_set1_ps(-1073741824.0f)), _mm256_set1_ps(1073741824.0f));
  const __m256i t = _mm256_cvttps_epi32(y);
  return _mm256_add_epi32(t, _mm256_castps_si256(_mm256_cmp_ps(y, _mm256_cvtepi32_ps(t), _CMP_LT_OS)));
}

// The 16-bit depth value from w (0 up to w = 1, saturated at the top).
BRD_AVX2_INLINE __m256i fn_yDepthOfW(__m256 yW) {
  const __m256i yBits = _mm256_castps_si256(yW);
  __m256i yD = _mm256_sub_epi32(_mm256_srli_epi32(yBits, 11), _mm256_set1_epi32(127 << 12));
  yD = _mm256_or_si256(yD, _mm256_cmpgt_epi32(yBits, _mm256_set1_epi32((143 << 23) - 1)));
  const __m256i yAbove = _mm256_castps_si256(_mm256_cmp_ps(yW, _mm256_set1_ps(1.0f), _CMP_GT_OS));
  return _mm256_and_si256(yD, _mm256_and_si256(yAbove, _mm256_set1_epi32(0xFFFF)));
}

// Eight table entries at the indices given (scalar loads: faster here than gathers).
template <typename T> BRD_AVX2_INLINE __m256i fn_yLookUp(const T *p_t, __m256i yIndex) {
  alignas(32) uint32_t a_l[8];
  _mm256_store_si256((__m256i *)a_l, yIndex);
  BRD_IN_MEMORY(a_l);
  return _mm256_setr_epi32((int)p_t[a_l[0]], (int)p_t[a_l[1]], (int)p_t[a_l[2]], (int)p_t[a_l[3]], (int)p_t[a_l[4]],
                           (int)p_t[a_l[5]], (int)p_t[a_l[6]], (int)p_t[a_l[7]]);
}

// A weight 0..256 in both 16-bit halves of each lane.
BRD_AVX2_INLINE __m256i fn_yBoth(__m256i y) { return _mm256_or_si256(y, _mm256_slli_epi32(y, 16)); }
// (a w0 + b w1) >> 8 on 16-bit lanes: each product and their sum stay below 65536.
BRD_AVX2_INLINE __m256i fn_yMix(__m256i a, __m256i b, __m256i w0, __m256i w1) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, w0), _mm256_mullo_epi16(b, w1)), 8);
}
// Bilinear weighting of eight pixels, as the baseline's: across then down, each step
// (a (256 - f) + b f) >> 8 per channel; red and blue share a lane, green has its own.
BRD_AVX2_INLINE __m256i fn_yBilerp(__m256i y00, __m256i y10, __m256i y01, __m256i y11, __m256i yFu, __m256i yFv) {
  const __m256i y256 = _mm256_set1_epi32(256), yRB = _mm256_set1_epi32(0x00FF00FF), yG = _mm256_set1_epi32(0xFF00);
  const __m256i yWu = fn_yBoth(yFu), yWu0 = fn_yBoth(_mm256_sub_epi32(y256, yFu));
  const __m256i yWv = fn_yBoth(yFv), yWv0 = fn_yBoth(_mm256_sub_epi32(y256, yFv));
  const __m256i yRb = fn_yMix(fn_yMix(_mm256_and_si256(y00, yRB), _mm256_and_si256(y10, yRB), yWu0, yWu),
                              fn_yMix(_mm256_and_si256(y01, yRB), _mm256_and_si256(y11, yRB), yWu0, yWu), yWv0, yWv);
  const __m256i yGg = fn_yMix(fn_yMix(_mm256_srli_epi32(_mm256_and_si256(y00, yG), 8),
                                      _mm256_srli_epi32(_mm256_and_si256(y10, yG), 8), yWu0, yWu),
                              fn_yMix(_mm256_srli_epi32(_mm256_and_si256(y01, yG), 8),
                                      _mm256_srli_epi32(_mm256_and_si256(y11, yG), 8), yWu0, yWu),
                              yWv0, yWv);
  return _mm256_or_si256(yRb, _mm256_slli_epi32(yGg, 8));
}

// 32-bit lanes (values within 16 bits, signed) to eight 16-bit lanes.
BRD_AVX2_INLINE __m128i fn_xPacked(__m256i y) {
  return _mm_packs_epi32(_mm256_castsi256_si128(y), _mm256_extracti128_si256(y, 1));
}

// A batch's per-pixel values between its passes.
struct stWideChunk {
  alignas(32) int32_t a_lOff[C_lBatch];    // offsets, lanes past n on their group's first pixel's
  alignas(32) int32_t a_lDepth[C_lBatch];  // depth value from w
  alignas(32) int32_t a_lStored[C_lBatch]; // depth the buffer holds (with a depth test)
  alignas(32) uint32_t a_ulI[4][C_lBatch]; // texel indices: first row's two columns, second row's
  alignas(32) int32_t a_lFu[C_lBatch], a_lFv[C_lBatch];
  alignas(32) int32_t a_lTex[C_lBatch]; // texels 0x00RRGGBB
  uint32_t a_ulPass[C_lBatch / 8];      // each group's lanes that pass the depth test
};

// Eight texels at the indices given, palette applied.
template <int kFmt> BRD_AVX2_INLINE __m256i fn_yTexelsAt(const stCompiled &c, const uint32_t *p_ul) {
  const uint8_t *p_uc = c.p_ucTexels;
  if constexpr (kFmt == 1) {
    const uint32_t *p_ulPal = c.p_stPalette->a_ulColour.data();
    return _mm256_setr_epi32((int)p_ulPal[p_uc[p_ul[0]]], (int)p_ulPal[p_uc[p_ul[1]]], (int)p_ulPal[p_uc[p_ul[2]]],
                             (int)p_ulPal[p_uc[p_ul[3]]], (int)p_ulPal[p_uc[p_ul[4]]], (int)p_ulPal[p_uc[p_ul[5]]],
                             (int)p_ulPal[p_uc[p_ul[6]]], (int)p_ulPal[p_uc[p_ul[7]]]);
  } else if constexpr (kFmt == 2) {
    return _mm256_mullo_epi32(_mm256_setr_epi32(p_uc[p_ul[0]], p_uc[p_ul[1]], p_uc[p_ul[2]], p_uc[p_ul[3]],
                                                p_uc[p_ul[4]], p_uc[p_ul[5]], p_uc[p_ul[6]], p_uc[p_ul[7]]),
                              _mm256_set1_epi32(0x010101));
  } else {
    // Little-endian pairs of bytes, as the baseline reads them.
    uint16_t a_uw[8];
    for (int q = 0; q < 8; ++q) std::memcpy(&a_uw[q], p_uc + 2 * (size_t)p_ul[q], 2);
    const __m256i yP = _mm256_setr_epi32(a_uw[0], a_uw[1], a_uw[2], a_uw[3], a_uw[4], a_uw[5], a_uw[6], a_uw[7]);
    const __m256i yR = _mm256_srli_epi32(yP, 11),
                  yG = _mm256_and_si256(_mm256_srli_epi32(yP, 5), _mm256_set1_epi32(63));
    const __m256i yB = _mm256_and_si256(yP, _mm256_set1_epi32(31));
    const __m256i yR8 = _mm256_or_si256(_mm256_slli_epi32(yR, 3), _mm256_srli_epi32(yR, 2));
    const __m256i yG8 = _mm256_or_si256(_mm256_slli_epi32(yG, 2), _mm256_srli_epi32(yG, 4));
    const __m256i yB8 = _mm256_or_si256(_mm256_slli_epi32(yB, 3), _mm256_srli_epi32(yB, 2));
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(yR8, 16), _mm256_slli_epi32(yG8, 8)), yB8);
  }
}

// The pixels of a batch, eight at a time: the arithmetic of the baseline batch
// (fn_vBatchT) for states whose depth test, if any, is less-than without bias. Like the
// baseline it runs in passes over the whole batch (addresses and the depth test, texels,
// then colours), which keeps many independent loads in flight; a group of eight where no
// pixel passes the depth test reads no texels. The pixels of a batch are all different,
// so the depth each reads first is still the buffer's when it is written.
template <int kFmt, bool kBilinear, bool kFog, int kBlend>
BRD_AVX2 void fn_vBatchWide(const stCompiled &c, const stBatch &bt, int32_t n, const stTarget &tg) {
  const stState &st = c.st;
  const bool bDepth = st.eDepthMode != GR_DEPTHBUFFER_DISABLE;
  const bool bDepthWrite = bDepth && st.bDepthMask;
  const bool bChroma = kFmt != 0 && st.bChroma;
  const bool bTexZero = kFmt != 0 && st.eTexCombine == GR_COMBINE_FUNCTION_ZERO;
  const bool bAlphaConst = st.eAlphaSource == GR_ALPHASOURCE_CC_ALPHA;
  const bool bTmuOow = c.needs.bTmuOow;
  const bool bClampS = st.eClampS == GR_TEXTURECLAMP_CLAMP, bClampT = st.eClampT == GR_TEXTURECLAMP_CLAMP;
  uint16_t *p_uwColour = tg.p_uwColour, *p_uwDepth = tg.p_uwDepth;
  stWideChunk k;
  // Depth values, the depth test and texel addresses. Lanes past n take their group's
  // first pixel's values: they are written back unchanged before that pixel.
  {
    const __m256 yOne = _mm256_set1_ps(1.0f), yL = _mm256_set1_ps((float)st.lTexLarge);
    const __m256i yMaskW = _mm256_set1_epi32((int)c.ulTexMaskW), yMaskH = _mm256_set1_epi32((int)c.ulTexMaskH);
    const __m128i xShift = _mm_cvtsi32_si128(c.lTexShiftW);
    const __m256i yOneI = _mm256_set1_epi32(1);
    for (int32_t j = 0; j < n; j += 8) {
      const __m256i yValid = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - j), fn_yLanes());
#define BRD_WIDE_LOADF(a)                                                                                              \
  _mm256_blendv_ps(_mm256_set1_ps(bt.a[j]), _mm256_loadu_ps(bt.a + j), _mm256_castsi256_ps(yValid))
      const __m256i yOff = _mm256_blendv_epi8(_mm256_set1_epi32(bt.a_lOffset[j]),
                                              _mm256_loadu_si256((const __m256i *)(bt.a_lOffset + j)), yValid);
      _mm256_store_si256((__m256i *)(k.a_lOff + j), yOff);
      const __m256 yW = _mm256_div_ps(yOne, BRD_WIDE_LOADF(a_fOow));
      const __m256i yDepth = fn_yDepthOfW(yW);
      _mm256_store_si256((__m256i *)(k.a_lDepth + j), yDepth);
      __m256i yPass = yValid;
      if (bDepth) {
        const __m256i yStored = fn_yLookUp(p_uwDepth, yOff);
        _mm256_store_si256((__m256i *)(k.a_lStored + j), yStored);
        yPass = _mm256_and_si256(yPass, _mm256_cmpgt_epi32(yStored, yDepth));
      }
      const uint32_t ulPass = (uint32_t)_mm256_movemask_ps(_mm256_castsi256_ps(yPass));
      k.a_ulPass[j / 8] = ulPass;
      if (ulPass == 0) continue;
      if constexpr (kFmt != 0) {
        const __m256 yTw = bTmuOow ? _mm256_div_ps(yOne, BRD_WIDE_LOADF(a_fToow)) : yW;
        __m256i yU = fn_yFloorSat(_mm256_mul_ps(_mm256_mul_ps(BRD_WIDE_LOADF(a_fSow), yTw), yL));
        __m256i yV = fn_yFloorSat(_mm256_mul_ps(_mm256_mul_ps(BRD_WIDE_LOADF(a_fTow), yTw), yL));
        if constexpr (kBilinear) {
          const __m256i yHalf = _mm256_set1_epi32(128), yFrac = _mm256_set1_epi32(255);
          yU = _mm256_sub_epi32(yU, yHalf);
          yV = _mm256_sub_epi32(yV, yHalf);
          _mm256_store_si256((__m256i *)(k.a_lFu + j), _mm256_and_si256(yU, yFrac));
          _mm256_store_si256((__m256i *)(k.a_lFv + j), _mm256_and_si256(yV, yFrac));
        }
        const __m256i yU0 = _mm256_srai_epi32(yU, 8), yV0 = _mm256_srai_epi32(yV, 8);
        const __m256i yCol0 = fn_yWrap(yU0, yMaskW, bClampS);
        const __m256i yRow0 = _mm256_sll_epi32(fn_yWrap(yV0, yMaskH, bClampT), xShift);
        _mm256_store_si256((__m256i *)(k.a_ulI[0] + j), _mm256_add_epi32(yRow0, yCol0));
        if constexpr (kBilinear) {
          const __m256i yCol1 = fn_yWrap(_mm256_add_epi32(yU0, yOneI), yMaskW, bClampS);
          const __m256i yRow1 = _mm256_sll_epi32(fn_yWrap(_mm256_add_epi32(yV0, yOneI), yMaskH, bClampT), xShift);
          _mm256_store_si256((__m256i *)(k.a_ulI[1] + j), _mm256_add_epi32(yRow0, yCol1));
          _mm256_store_si256((__m256i *)(k.a_ulI[2] + j), _mm256_add_epi32(yRow1, yCol0));
          _mm256_store_si256((__m256i *)(k.a_ulI[3] + j), _mm256_add_epi32(yRow1, yCol1));
        }
      }
#undef BRD_WIDE_LOADF
    }
  }
  // Texels of the groups where some pixel passes.
  if constexpr (kFmt != 0) {
    for (int32_t j = 0; j < n; j += 8) {
      if (k.a_ulPass[j / 8] == 0) continue;
      __m256i yTex;
      if constexpr (kBilinear)
        yTex = fn_yBilerp(fn_yTexelsAt<kFmt>(c, k.a_ulI[0] + j), fn_yTexelsAt<kFmt>(c, k.a_ulI[1] + j),
                          fn_yTexelsAt<kFmt>(c, k.a_ulI[2] + j), fn_yTexelsAt<kFmt>(c, k.a_ulI[3] + j),
                          _mm256_load_si256((const __m256i *)(k.a_lFu + j)),
                          _mm256_load_si256((const __m256i *)(k.a_lFv + j)));
      else yTex = fn_yTexelsAt<kFmt>(c, k.a_ulI[0] + j);
      _mm256_store_si256((__m256i *)(k.a_lTex + j), yTex);
    }
  }
  // Chroma key, fog, colour and the writes.
  const __m256i yKey = _mm256_set1_epi32((int)(st.ulChromaKey & 0xFFFFFFu));
  const __m128i xCa = _mm_set1_epi16((short)c.ca);
  for (int32_t j = 0; j < n; j += 8) {
    if (k.a_ulPass[j / 8] == 0) continue;
    const __m256i yValid = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - j), fn_yLanes());
    const __m256i yOff = _mm256_load_si256((const __m256i *)(k.a_lOff + j));
    const __m256i yDepth = _mm256_load_si256((const __m256i *)(k.a_lDepth + j));
    __m256i yTex = _mm256_setzero_si256();
    if constexpr (kFmt != 0) yTex = _mm256_load_si256((const __m256i *)(k.a_lTex + j));
    __m256i yPass = yValid, yStored = _mm256_setzero_si256();
    if (bDepth) {
      yStored = _mm256_load_si256((const __m256i *)(k.a_lStored + j));
      yPass = _mm256_and_si256(yPass, _mm256_cmpgt_epi32(yStored, yDepth));
    }
    if (bChroma) yPass = _mm256_andnot_si256(_mm256_cmpeq_epi32(yTex, yKey), yPass);
    if (bTexZero) yTex = _mm256_setzero_si256();
    uint32_t ulPass = (uint32_t)_mm256_movemask_ps(_mm256_castsi256_ps(yPass));
    if (ulPass == 0) continue;
    __m128i xFog = _mm_setzero_si128();
    if constexpr (kFog) {
      // The table's slot value in the low 16 bits, its step to the next (signed) in the high.
      const __m256i yE = fn_yLookUp(c.p_stFog->a_lStep.data(), _mm256_srli_epi32(yDepth, 10));
      const __m256i yFrac = _mm256_and_si256(_mm256_srli_epi32(yDepth, 2), _mm256_set1_epi32(255));
      const __m256i yF = _mm256_add_epi32(_mm256_and_si256(yE, _mm256_set1_epi32(0xFFFF)),
                                          _mm256_srai_epi32(_mm256_madd_epi16(_mm256_srai_epi32(yE, 16), yFrac), 8));
      xFog = fn_xPacked(_mm256_add_epi32(yF, _mm256_srli_epi32(yF, 7)));
    }
#define BRD_WIDE_INT16(a) fn_xPacked(_mm256_loadu_si256((const __m256i *)(bt.a + j)))
    const __m128i xIr = BRD_WIDE_INT16(a_lR), xIg = BRD_WIDE_INT16(a_lG), xIb = BRD_WIDE_INT16(a_lB);
    const __m128i xLa = bAlphaConst ? xCa : BRD_WIDE_INT16(a_lA);
#undef BRD_WIDE_INT16
    // Old colours (0..65535 through the signed pack), read by the blend and written back
    // where a pixel does not pass.
    const __m128i xOld =
        _mm_xor_si128(fn_xPacked(_mm256_sub_epi32(fn_yLookUp(p_uwColour, yOff), _mm256_set1_epi32(32768))),
                      _mm_set1_epi16((short)0x8000));
    const __m128i xNew = fn_x565<kFmt, kFog, kBlend>(c, xIr, xIg, xIb, xLa, _mm256_castsi256_si128(yTex),
                                                     _mm256_extracti128_si256(yTex, 1), xFog, xOld);
    alignas(16) uint16_t a_uw565[8];
    _mm_store_si128((__m128i *)a_uw565, _mm_blendv_epi8(xOld, xNew, fn_xPacked(yPass)));
    alignas(32) int32_t a_lDepth[8];
    if (bDepthWrite) _mm256_store_si256((__m256i *)a_lDepth, _mm256_blendv_epi8(yStored, yDepth, yPass));
    // Every lane is written, without branches: the ones that do not pass keep their
    // values. Lanes past n repeat the group's first pixel, which is written last.
    const int32_t *p_lOff = k.a_lOff + j;
    for (int q = 7; q >= 0; --q) {
      p_uwColour[p_lOff[q]] = a_uw565[q];
      if (bDepthWrite) p_uwDepth[p_lOff[q]] = (uint16_t)a_lDepth[q];
    }
  }
}

// A small triangle (at most 16 pixels wide) whose colours stay in range: each row's
// covered run from the three edge values eight pixels at a time, its values as the
// baseline (fn_bRunSmall) starts and steps them, into batches. False, with nothing
// drawn, when the edge values could leave 32 bits or the wide paths are off.
template <int kFmt, bool kBilinear, bool kFog, int kBlend>
BRD_AVX2 bool fn_bSmallWide(const stCompiled &c, const stTriangle &t, const stTarget &tg, int32_t lRow0,
                            int32_t lRow1) {
  if (!g_bWideOn.load(std::memory_order_relaxed) || !t.bEdges32) return false;
  const int32_t lW = t.lMaxX - t.lMinX;
  if (lW > 16) return false;
  const int32_t lGroups = (lW + 7) / 8;
  const __m256i yLanes = fn_yLanes();
  // Edge k at the box's pixels of a row, less its bias: lanes of group g are pixels
  // 8 g .. 8 g + 7 from the box's left.
  const __m256i yStepY0 = _mm256_set1_epi32((int32_t)t.a_llB[0]), yStepY1 = _mm256_set1_epi32((int32_t)t.a_llB[1]);
  const __m256i yStepY2 = _mm256_set1_epi32((int32_t)t.a_llB[2]);
  __m256i yE0 = _mm256_setzero_si256(), yE1 = yE0, yE2 = yE0, yE0h = yE0, yE1h = yE0, yE2h = yE0;
  const uint32_t ulBoxMask = (1u << lW) - 1;
  // Float planes and steps (oow, sow, tow, tmu oow), as fn_vRowStart sums them.
  const __m256d yF0 = _mm256_loadu_pd(t.a_dF0);
  const __m256d yFx = _mm256_cvtps_pd(_mm_loadu_ps(t.a_fFx)), yFy = _mm256_cvtps_pd(_mm_loadu_ps(t.a_fFy));
  const bool bTmuOow = c.needs.bTmuOow;
  const __m256 yDo = _mm256_set1_ps(t.a_fFx[0]), yDs = _mm256_set1_ps(t.a_fFx[1]);
  const __m256 yDt = _mm256_set1_ps(t.a_fFx[2]), yDq = _mm256_set1_ps(t.a_fFx[3]);
  // Colour planes' low 32 bits (in range, the 16.16 values never wrap where a covered
  // pixel reads them), one lane per channel (r g b a), and each channel's lane steps.
  auto fn_xLow32 = [](const int64_t *p_ll) {
    return _mm_setr_epi32((int)p_ll[0], (int)p_ll[1], (int)p_ll[2], (int)p_ll[3]);
  };
  const __m128i xC0 = fn_xLow32(t.a_llC0), xCx = fn_xLow32(t.a_llCx), xCy = fn_xLow32(t.a_llCy);
  __m256i a_yLaneStep[4], a_yStep8[4];
  for (int k = 0; k < 4; ++k) {
    const __m256i yCx = _mm256_set1_epi32((int32_t)t.a_llCx[k]);
    a_yLaneStep[k] = _mm256_mullo_epi32(yLanes, yCx);
    a_yStep8[k] = _mm256_slli_epi32(yCx, 3);
  }
  const __m256 yI0 = _mm256_cvtepi32_ps(yLanes), y8 = _mm256_set1_ps(8.0f);
  stBatch b;
  int32_t lBatch = 0;
  int32_t lNext = INT32_MIN; // the row the edge values belong to
  if (lGroups == 1) {
    // A box at most eight pixels wide: each row is one group of eight lanes. The lane
    // products step x index are the same for every row, so they are made once.
    const __m256 yOowI = _mm256_mul_ps(yDo, yI0), ySowI = _mm256_mul_ps(yDs, yI0);
    const __m256 yTowI = _mm256_mul_ps(yDt, yI0), yToowI = _mm256_mul_ps(yDq, yI0);
    for (int32_t y = lRow0; y < lRow1; ++y) {
      if (y != lNext) {
#define BRD_WIDE_EDGE(k)                                                                                               \
  fn_yAddLanes((int32_t)(t.a_llA[k] * t.lMinX + t.a_llB[k] * y + t.a_llC[k] - t.a_llBias[k]), (int32_t)t.a_llA[k])
        yE0 = BRD_WIDE_EDGE(0);
        yE1 = BRD_WIDE_EDGE(1);
        yE2 = BRD_WIDE_EDGE(2);
#undef BRD_WIDE_EDGE
      }
      lNext = y + 1;
      // Inside where none of the three edge values has its sign bit set.
      uint32_t ulMask =
          ~(uint32_t)_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(_mm256_or_si256(yE0, yE1), yE2))) &
          ulBoxMask;
      yE0 = _mm256_add_epi32(yE0, yStepY0);
      yE1 = _mm256_add_epi32(yE1, yStepY1);
      yE2 = _mm256_add_epi32(yE2, yStepY2);
      if (ulMask == 0) continue;
      const int32_t lSkip = __builtin_ctz(ulMask), xl = t.lMinX + lSkip;
      const int32_t lRow = 32 - __builtin_clz(ulMask) - lSkip;
      // The row's four float planes and four colour channels, each then read back whole
      // into eight lanes (loads that broadcast, no shuffles).
      alignas(16) float a_fRow[4];
      alignas(16) int32_t a_lRowC[4];
      _mm_store_ps(a_fRow,
                   _mm256_cvtpd_ps(_mm256_add_pd(_mm256_add_pd(yF0, _mm256_mul_pd(yFx, _mm256_set1_pd((double)xl))),
                                                 _mm256_mul_pd(yFy, _mm256_set1_pd((double)y)))));
      _mm_store_si128((__m128i *)a_lRowC, _mm_add_epi32(_mm_add_epi32(xC0, _mm_mullo_epi32(xCx, _mm_set1_epi32(xl))),
                                                        _mm_mullo_epi32(xCy, _mm_set1_epi32(y))));
      BRD_IN_MEMORY(a_fRow);
      BRD_IN_MEMORY(a_lRowC);
      if (lBatch > C_lBatch - 8) {
        fn_vBatchWide<kFmt, kBilinear, kFog, kBlend>(c, b, lBatch, tg);
        lBatch = 0;
      }
      // Lanes past the row's end are left to be overwritten or ignored. The batch's lists
      // are reached from one address, each at its own distance.
      char *p_c = reinterpret_cast<char *>(&b) + 4 * (size_t)lBatch;
#define BRD_WIDE_AT(a) (p_c + offsetof(stBatch, a))
      _mm256_storeu_si256((__m256i *)BRD_WIDE_AT(a_lOffset),
                          _mm256_add_epi32(_mm256_set1_epi32(y * C_lW + xl), yLanes));
      _mm256_storeu_ps((float *)BRD_WIDE_AT(a_fOow), _mm256_add_ps(_mm256_broadcast_ss(&a_fRow[0]), yOowI));
      if constexpr (kFmt != 0) {
        _mm256_storeu_ps((float *)BRD_WIDE_AT(a_fSow), _mm256_add_ps(_mm256_broadcast_ss(&a_fRow[1]), ySowI));
        _mm256_storeu_ps((float *)BRD_WIDE_AT(a_fTow), _mm256_add_ps(_mm256_broadcast_ss(&a_fRow[2]), yTowI));
        if (bTmuOow)
          _mm256_storeu_ps((float *)BRD_WIDE_AT(a_fToow), _mm256_add_ps(_mm256_broadcast_ss(&a_fRow[3]), yToowI));
      }
      _mm256_storeu_si256((__m256i *)BRD_WIDE_AT(a_lR),
                          _mm256_srai_epi32(_mm256_add_epi32(_mm256_set1_epi32(a_lRowC[0]), a_yLaneStep[0]), 16));
      _mm256_storeu_si256((__m256i *)BRD_WIDE_AT(a_lG),
                          _mm256_srai_epi32(_mm256_add_epi32(_mm256_set1_epi32(a_lRowC[1]), a_yLaneStep[1]), 16));
      _mm256_storeu_si256((__m256i *)BRD_WIDE_AT(a_lB),
                          _mm256_srai_epi32(_mm256_add_epi32(_mm256_set1_epi32(a_lRowC[2]), a_yLaneStep[2]), 16));
      _mm256_storeu_si256((__m256i *)BRD_WIDE_AT(a_lA),
                          _mm256_srai_epi32(_mm256_add_epi32(_mm256_set1_epi32(a_lRowC[3]), a_yLaneStep[3]), 16));
#undef BRD_WIDE_AT
      lBatch += lRow;
    }
    if (lBatch > 0) fn_vBatchWide<kFmt, kBilinear, kFog, kBlend>(c, b, lBatch, tg);
    return true;
  }
  for (int32_t y = lRow0; y < lRow1; ++y) {
    if (y != lNext) {
#define BRD_WIDE_EDGE(k, iGroup)                                                                                       \
  fn_yAddLanes((int32_t)(t.a_llA[k] * (t.lMinX + 8 * (iGroup)) + t.a_llB[k] * y + t.a_llC[k] - t.a_llBias[k]),         \
               (int32_t)t.a_llA[k])
      yE0 = BRD_WIDE_EDGE(0, 0);
      yE1 = BRD_WIDE_EDGE(1, 0);
      yE2 = BRD_WIDE_EDGE(2, 0);
      if (lGroups > 1) {
        yE0h = BRD_WIDE_EDGE(0, 1);
        yE1h = BRD_WIDE_EDGE(1, 1);
        yE2h = BRD_WIDE_EDGE(2, 1);
      }
#undef BRD_WIDE_EDGE
    }
    lNext = y + 1;
    // Inside where none of the three edge values has its sign bit set.
    auto fn_ulInside = [](__m256i a, __m256i b, __m256i c) __attribute__((target("avx2"))) {
      return ~(uint32_t)_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(_mm256_or_si256(a, b), c))) & 0xFFu;
    };
    uint32_t ulMask = fn_ulInside(yE0, yE1, yE2);
    yE0 = _mm256_add_epi32(yE0, yStepY0);
    yE1 = _mm256_add_epi32(yE1, yStepY1);
    yE2 = _mm256_add_epi32(yE2, yStepY2);
    if (lGroups > 1) {
      ulMask |= fn_ulInside(yE0h, yE1h, yE2h) << 8;
      yE0h = _mm256_add_epi32(yE0h, yStepY0);
      yE1h = _mm256_add_epi32(yE1h, yStepY1);
      yE2h = _mm256_add_epi32(yE2h, yStepY2);
    }
    ulMask &= ulBoxMask;
    if (ulMask == 0) continue;
    const int32_t xl = t.lMinX + __builtin_ctz(ulMask), lRow = t.lMinX + 32 - __builtin_clz(ulMask) - xl;
    const __m128 xRow =
        _mm256_cvtpd_ps(_mm256_add_pd(_mm256_add_pd(yF0, _mm256_mul_pd(yFx, _mm256_set1_pd((double)xl))),
                                      _mm256_mul_pd(yFy, _mm256_set1_pd((double)y))));
    const __m256 yOow = _mm256_set1_ps(_mm_cvtss_f32(xRow));
    const __m256 ySow = _mm256_set1_ps(_mm_cvtss_f32(_mm_shuffle_ps(xRow, xRow, 0x55)));
    const __m256 yTow = _mm256_set1_ps(_mm_cvtss_f32(_mm_shuffle_ps(xRow, xRow, 0xAA)));
    const __m256 yToow = _mm256_set1_ps(_mm_cvtss_f32(_mm_shuffle_ps(xRow, xRow, 0xFF)));
    const __m128i xC = _mm_add_epi32(_mm_add_epi32(xC0, _mm_mullo_epi32(xCx, _mm_set1_epi32(xl))),
                                     _mm_mullo_epi32(xCy, _mm_set1_epi32(y)));
    __m256i yR = _mm256_add_epi32(_mm256_broadcastd_epi32(xC), a_yLaneStep[0]);
    __m256i yG = _mm256_add_epi32(_mm256_broadcastd_epi32(_mm_shuffle_epi32(xC, 0x55)), a_yLaneStep[1]);
    __m256i yB = _mm256_add_epi32(_mm256_broadcastd_epi32(_mm_shuffle_epi32(xC, 0xAA)), a_yLaneStep[2]);
    __m256i yA = _mm256_add_epi32(_mm256_broadcastd_epi32(_mm_shuffle_epi32(xC, 0xFF)), a_yLaneStep[3]);
    __m256i yOffset = _mm256_add_epi32(_mm256_set1_epi32(y * C_lW + xl), yLanes);
    __m256 yI = yI0;
    // Eight at a time; lanes past the row's end are left to be overwritten or ignored.
    for (int32_t i = 0; i < lRow; i += 8) {
      if (lBatch > C_lBatch - 8) {
        fn_vBatchWide<kFmt, kBilinear, kFog, kBlend>(c, b, lBatch, tg);
        lBatch = 0;
      }
      _mm256_storeu_si256((__m256i *)(b.a_lOffset + lBatch), yOffset);
      _mm256_storeu_ps(b.a_fOow + lBatch, _mm256_add_ps(yOow, _mm256_mul_ps(yDo, yI)));
      if constexpr (kFmt != 0) {
        _mm256_storeu_ps(b.a_fSow + lBatch, _mm256_add_ps(ySow, _mm256_mul_ps(yDs, yI)));
        _mm256_storeu_ps(b.a_fTow + lBatch, _mm256_add_ps(yTow, _mm256_mul_ps(yDt, yI)));
        if (bTmuOow) _mm256_storeu_ps(b.a_fToow + lBatch, _mm256_add_ps(yToow, _mm256_mul_ps(yDq, yI)));
      }
      _mm256_storeu_si256((__m256i *)(b.a_lR + lBatch), _mm256_srai_epi32(yR, 16));
      _mm256_storeu_si256((__m256i *)(b.a_lG + lBatch), _mm256_srai_epi32(yG, 16));
      _mm256_storeu_si256((__m256i *)(b.a_lB + lBatch), _mm256_srai_epi32(yB, 16));
      _mm256_storeu_si256((__m256i *)(b.a_lA + lBatch), _mm256_srai_epi32(yA, 16));
      yR = _mm256_add_epi32(yR, a_yStep8[0]);
      yG = _mm256_add_epi32(yG, a_yStep8[1]);
      yB = _mm256_add_epi32(yB, a_yStep8[2]);
      yA = _mm256_add_epi32(yA, a_yStep8[3]);
      yOffset = _mm256_add_epi32(yOffset, _mm256_set1_epi32(8));
      yI = _mm256_add_ps(yI, y8);
      lBatch += std::min(8, lRow - i);
    }
  }
  if (lBatch > 0) fn_vBatchWide<kFmt, kBilinear, kFog, kBlend>(c, b, lBatch, tg);
  return true;
}

// Doubles that hold integers (|t| < 2^51) to int64 lanes: t + 1.5 2^52 is exact and
// keeps t in its low mantissa bits.
BRD_AVX2_INLINE __m256i fn_yInt64(__m256d yT) {
  const __m256d yMagic = _mm256_set1_pd(6755399441055744.0);
  return _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(yT, yMagic)), _mm256_castpd_si256(yMagic));
}

// Four doubles to int64 as fn_llSat makes them of d 65536: NaN to 0, saturated at
// +-dLimit, truncated; the lanes are stored at p_ll (four of them).
BRD_AVX2_INLINE __m256i fn_ySat16(__m256d y, double dLimit) {
  y = _mm256_mul_pd(y, _mm256_set1_pd(65536.0));
  y = _mm256_and_pd(y, _mm256_cmp_pd(y, y, _CMP_ORD_Q));
  y = _mm256_max_pd(_mm256_min_pd(y, _mm256_set1_pd(dLimit)), _mm256_set1_pd(-dLimit));
  const __m256d yT = _mm256_round_pd(y, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m256d yAbs = _mm256_andnot_pd(_mm256_set1_pd(-0.0), yT);
  if (_mm256_movemask_pd(_mm256_cmp_pd(yAbs, _mm256_set1_pd(2251799813685248.0), _CMP_GE_OQ)) == 0)
    return fn_yInt64(yT);
  alignas(32) double a_d[4];
  _mm256_store_pd(a_d, yT);
  return _mm256_setr_epi64x((int64_t)a_d[0], (int64_t)a_d[1], (int64_t)a_d[2], (int64_t)a_d[3]);
}

// |ll| > llLimit in each int64 lane, as all ones.
BRD_AVX2_INLINE __m256i fn_yOutside(__m256i y, int64_t llLimit) {
  return _mm256_or_si256(_mm256_cmpgt_epi64(y, _mm256_set1_epi64x(llLimit)),
                         _mm256_cmpgt_epi64(_mm256_set1_epi64x(-llLimit), y));
}

// What every attribute plane of a triangle shares: the corners relative to the first,
// the reciprocal of the area and the offsets to pixel (0, 0)'s centre.
struct stWidePlaneBase {
  __m256d yX1, yY1, yX2, yY2, yInv, yOx, yOy;
};
// Four planes with the operations of the baseline's, one per lane; values the state does
// not read are zeroed before any arithmetic, so their planes are zero.
BRD_AVX2_INLINE void fn_vPlanesWide(const stWidePlaneBase &pb, __m256d yKeep, __m256d yA0, __m256d yA1, __m256d yA2,
                                    __m256d *p_yDx, __m256d *p_yDy, __m256d *p_y00) {
  yA0 = _mm256_and_pd(yA0, yKeep);
  yA1 = _mm256_and_pd(yA1, yKeep);
  yA2 = _mm256_and_pd(yA2, yKeep);
  const __m256d yD1 = _mm256_sub_pd(yA1, yA0), yD2 = _mm256_sub_pd(yA2, yA0);
  *p_yDx = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(yD1, pb.yY2), _mm256_mul_pd(yD2, pb.yY1)), pb.yInv);
  *p_yDy = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(yD2, pb.yX1), _mm256_mul_pd(yD1, pb.yX2)), pb.yInv);
  *p_y00 = _mm256_add_pd(_mm256_add_pd(yA0, _mm256_mul_pd(*p_yDx, pb.yOx)), _mm256_mul_pd(*p_yDy, pb.yOy));
}
BRD_AVX2_INLINE __m256d fn_yKeep(bool b0, bool b1, bool b2, bool b3) {
  return _mm256_castsi256_pd(_mm256_setr_epi64x(-(int64_t)b0, -(int64_t)b1, -(int64_t)b2, -(int64_t)b3));
}
// r g b a: r g b and the unread ooz from one load, a put in the fourth lane.
BRD_AVX2_INLINE __m256d fn_yColour(const GrVertex *p_v) {
  return _mm256_cvtps_pd(_mm_blend_ps(_mm_loadu_ps(&p_v->r), _mm_set1_ps(p_v->a), 8));
}
// oow, s/w, t/w and the texture unit's oow lie one after another.
BRD_AVX2_INLINE __m256d fn_yFloats(const GrVertex *p_v) { return _mm256_cvtps_pd(_mm_loadu_ps(&p_v->oow)); }
// Snapped to 1/16 pixel: p 16 + (p >= 0 ? 0.5 : -0.5), saturated to +-2^24, truncated.
BRD_AVX2_INLINE __m128i fn_xSnap(__m256d yP) {
  const __m256d yRound =
      _mm256_blendv_pd(_mm256_set1_pd(-0.5), _mm256_set1_pd(0.5), _mm256_cmp_pd(yP, _mm256_setzero_pd(), _CMP_GE_OQ));
  const __m256d yS = _mm256_add_pd(_mm256_mul_pd(yP, _mm256_set1_pd(16.0)), yRound);
  return _mm256_cvttpd_epi32(_mm256_max_pd(_mm256_min_pd(yS, _mm256_set1_pd(16777216.0)), _mm256_set1_pd(-16777216.0)));
}

// The triangle set-up of fn_bSetupTriangle with the same arithmetic in wider lanes: the
// three edges in int64 lanes, the colour planes and the float planes four at a time.
BRD_AVX2 int fn_iSetupWide(const stCompiled &c, const GrVertex *p0, const GrVertex *p1, const GrVertex *p2,
                           stTriangle *p_t) {
  const GrVertex *v[3] = {p0, p1, p2};
  // Positions snapped to 1/16 pixel: x, y of corners 0 and 1, then of corner 2.
  const __m256d yP01 = _mm256_cvtps_pd(
      _mm_castpd_ps(_mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64((const __m128i *)&p0->x)), (const double *)&p1->x)));
  const __m128d xP2 = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i *)&p2->x)));
  if (_mm256_movemask_pd(_mm256_cmp_pd(yP01, yP01, _CMP_UNORD_Q)) != 0 || _mm_movemask_pd(_mm_cmpunord_pd(xP2, xP2)))
    return 0;
  const __m128i xS01 = fn_xSnap(yP01), xS2 = fn_xSnap(_mm256_castpd128_pd256(xP2));
  int64_t X[3] = {_mm_extract_epi32(xS01, 0), _mm_extract_epi32(xS01, 2), _mm_extract_epi32(xS2, 0)};
  int64_t Y[3] = {_mm_extract_epi32(xS01, 1), _mm_extract_epi32(xS01, 3), _mm_extract_epi32(xS2, 1)};
  const stState &st = c.st;
  if (!fn_bWindAndBound(st, X, Y, v, p_t)) return 0;
  // Edge k from corner k to corner k + 1, one lane each (the fourth repeats edge 0).
  {
    const __m256i yXi = _mm256_setr_epi64x(X[0], X[1], X[2], X[0]), yXj = _mm256_setr_epi64x(X[1], X[2], X[0], X[1]);
    const __m256i yYi = _mm256_setr_epi64x(Y[0], Y[1], Y[2], Y[0]), yYj = _mm256_setr_epi64x(Y[1], Y[2], Y[0], Y[1]);
    const __m256i yDx = _mm256_sub_epi64(yXj, yXi), yDy = _mm256_sub_epi64(yYj, yYi);
    const __m256i y8 = _mm256_set1_epi64x(8), yZero = _mm256_setzero_si256();
    // The differences lie within +-2^25: their products with the low 32 bits are exact.
    const __m256i yC = _mm256_sub_epi64(_mm256_mul_epi32(yDx, _mm256_sub_epi64(y8, yYi)),
                                        _mm256_mul_epi32(yDy, _mm256_sub_epi64(y8, yXi)));
    const __m256i yTopLeft =
        _mm256_or_si256(_mm256_cmpgt_epi64(yZero, yDy),
                        _mm256_and_si256(_mm256_cmpeq_epi64(yDy, yZero), _mm256_cmpgt_epi64(yDx, yZero)));
    const __m256i yThree = _mm256_setr_epi64x(-1, -1, -1, 0);
    _mm256_maskstore_epi64((long long *)p_t->a_llA, yThree, _mm256_sub_epi64(yZero, _mm256_slli_epi64(yDy, 4)));
    _mm256_maskstore_epi64((long long *)p_t->a_llB, yThree, _mm256_slli_epi64(yDx, 4));
    _mm256_maskstore_epi64((long long *)p_t->a_llC, yThree, yC);
    _mm256_maskstore_epi64((long long *)p_t->a_llBias, yThree, _mm256_andnot_si256(yTopLeft, _mm256_set1_epi64x(1)));
  }
  // Attribute planes from the snapped positions.
  const double x0 = X[0] / 16.0, y0 = Y[0] / 16.0;
  const double x1 = X[1] / 16.0 - x0, y1 = Y[1] / 16.0 - y0;
  const double x2 = X[2] / 16.0 - x0, y2 = Y[2] / 16.0 - y0;
  const double dInv = 1.0 / (x1 * y2 - x2 * y1);
  const stNeeds &n = c.needs;
  const stWidePlaneBase pb{_mm256_set1_pd(x1),   _mm256_set1_pd(y1),       _mm256_set1_pd(x2),      _mm256_set1_pd(y2),
                           _mm256_set1_pd(dInv), _mm256_set1_pd(0.5 - x0), _mm256_set1_pd(0.5 - y0)};
  __m256d yCx, yCy, yC00, yFx, yFy, yF00;
  fn_vPlanesWide(pb, fn_yKeep(n.bColour, n.bColour, n.bColour, n.bAlpha), fn_yColour(v[0]), fn_yColour(v[1]),
                 fn_yColour(v[2]), &yCx, &yCy, &yC00);
  const __m256d yKeepF = fn_yKeep(n.bOow, n.bTex, n.bTex, n.bTmuOow);
  fn_vPlanesWide(pb, yKeepF, fn_yFloats(v[0]), fn_yFloats(v[1]), fn_yFloats(v[2]), &yFx, &yFy, &yF00);
  // Colour planes to 16.16, saturated as fn_llSat does.
  const __m256i yLC0 = fn_ySat16(yC00, 4.0e15), yLCx = fn_ySat16(yCx, 4.0e12), yLCy = fn_ySat16(yCy, 4.0e12);
  _mm256_storeu_si256((__m256i *)p_t->a_llC0, yLC0);
  _mm256_storeu_si256((__m256i *)p_t->a_llCx, yLCx);
  _mm256_storeu_si256((__m256i *)p_t->a_llCy, yLCy);
  // Float planes, zero where the state does not read them.
  _mm256_storeu_pd(p_t->a_dF0, _mm256_and_pd(yF00, yKeepF));
  const __m128 xKeepF = _mm_castsi128_ps(_mm_setr_epi32(-(int)n.bOow, -(int)n.bTex, -(int)n.bTex, -(int)n.bTmuOow));
  _mm_storeu_ps(p_t->a_fFx, _mm_and_ps(_mm256_cvtpd_ps(yFx), xKeepF));
  _mm_storeu_ps(p_t->a_fFy, _mm_and_ps(_mm256_cvtpd_ps(yFy), xKeepF));
  // Colour range as the baseline tests it, the four channels in lanes: corners within
  // +-2^16, planes within +-2^40 (steps +-2^31, so their products with the corners are
  // exact in 64 bits), each corner's value 16 C0 + Cx (X - 8) + Cy (Y - 8) in 0..2^28.
  __m256i yOut =
      _mm256_or_si256(fn_yOutside(yLC0, (1LL << 40) - 1),
                      _mm256_or_si256(fn_yOutside(yLCx, (1LL << 31) - 1), fn_yOutside(yLCy, (1LL << 31) - 1)));
  yOut = _mm256_or_si256(yOut, fn_yOutside(_mm256_setr_epi64x(X[0], X[1], X[2], Y[0]), (1 << 16) - 1));
  yOut = _mm256_or_si256(yOut, fn_yOutside(_mm256_setr_epi64x(Y[1], Y[2], 0, 0), (1 << 16) - 1));
  const __m256i yC16 = _mm256_slli_epi64(yLC0, 4);
  for (int k = 0; k < 3; ++k) {
    const __m256i yV = _mm256_add_epi64(yC16, _mm256_add_epi64(_mm256_mul_epi32(yLCx, _mm256_set1_epi64x(X[k] - 8)),
                                                               _mm256_mul_epi32(yLCy, _mm256_set1_epi64x(Y[k] - 8))));
    yOut = _mm256_or_si256(yOut, _mm256_srli_epi64(yV, 28));
  }
  p_t->bColourInRange = _mm256_testz_si256(yOut, yOut) != 0;
  return 1;
}

// The small triangles' wide path for one set of state values.
struct stSmallWidePath {
  template <int kFmt, bool kBilinear, bool kFog, int kBlend> static tdpfnSmall fn_p() {
    return &fn_bSmallWide<kFmt, kBilinear, kFog, kBlend>;
  }
};

// The first pass of a span's chunk (the baseline's fn_vFirstPass) eight pixels at a
// time: each pixel's index i as a float, w = 1 / (oow + doow i), its depth value and,
// with a texture, its texel addresses from (s/w + ds/w i) w L, the operations of the
// baseline in the same order. The arrays take whole groups of eight (a chunk holds 64).
template <bool kTex, bool kBilinear>
BRD_AVX2 bool fn_bFirstPassWide(const stCompiled &c, const stSpan &s, int32_t i0, int32_t n, stChunk *p_k) {
  if (!g_bWideOn.load(std::memory_order_relaxed)) return false;
  const __m256 yStep = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
  const __m256 yOne = _mm256_set1_ps(1.0f), yL = _mm256_set1_ps((float)c.st.lTexLarge);
  const __m256 yOow0 = _mm256_set1_ps(s.oow), yDoow = _mm256_set1_ps(s.doow);
  const __m256 ySow0 = _mm256_set1_ps(s.sow), yDsow = _mm256_set1_ps(s.dsow);
  const __m256 yTow0 = _mm256_set1_ps(s.tow), yDtow = _mm256_set1_ps(s.dtow);
  const __m256 yToow0 = _mm256_set1_ps(s.toow), yDtoow = _mm256_set1_ps(s.dtoow);
  const bool bTmuOow = c.needs.bTmuOow;
  const bool bClampS = c.st.eClampS == GR_TEXTURECLAMP_CLAMP, bClampT = c.st.eClampT == GR_TEXTURECLAMP_CLAMP;
  const __m256i yMaskW = _mm256_set1_epi32((int)c.ulTexMaskW), yMaskH = _mm256_set1_epi32((int)c.ulTexMaskH);
  const __m128i xShift = _mm_cvtsi32_si128(c.lTexShiftW);
  const __m256i yOneI = _mm256_set1_epi32(1), yHalf = _mm256_set1_epi32(128), yFrac = _mm256_set1_epi32(255);
  for (int32_t j = 0; j < n; j += 8) {
    const __m256 yI = _mm256_add_ps(_mm256_set1_ps((float)(i0 + j)), yStep);
    const __m256 yW = _mm256_div_ps(yOne, _mm256_add_ps(yOow0, _mm256_mul_ps(yDoow, yI)));
    _mm256_storeu_si256((__m256i *)(p_k->a_lDepth + j), fn_yDepthOfW(yW));
    if constexpr (kTex) {
      const __m256 yTw = bTmuOow ? _mm256_div_ps(yOne, _mm256_add_ps(yToow0, _mm256_mul_ps(yDtoow, yI))) : yW;
      __m256i yU = fn_yFloorSat(_mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(ySow0, _mm256_mul_ps(yDsow, yI)), yTw), yL));
      __m256i yV = fn_yFloorSat(_mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(yTow0, _mm256_mul_ps(yDtow, yI)), yTw), yL));
      if constexpr (kBilinear) {
        yU = _mm256_sub_epi32(yU, yHalf);
        yV = _mm256_sub_epi32(yV, yHalf);
        _mm256_storeu_si256((__m256i *)(p_k->a_lFu + j), _mm256_and_si256(yU, yFrac));
        _mm256_storeu_si256((__m256i *)(p_k->a_lFv + j), _mm256_and_si256(yV, yFrac));
      }
      const __m256i yU0 = _mm256_srai_epi32(yU, 8), yV0 = _mm256_srai_epi32(yV, 8);
      const __m256i yCol0 = fn_yWrap(yU0, yMaskW, bClampS);
      const __m256i yRow0 = _mm256_sll_epi32(fn_yWrap(yV0, yMaskH, bClampT), xShift);
      _mm256_storeu_si256((__m256i *)(p_k->a_lU + j), _mm256_add_epi32(yRow0, yCol0));
      if constexpr (kBilinear) {
        const __m256i yCol1 = fn_yWrap(_mm256_add_epi32(yU0, yOneI), yMaskW, bClampS);
        const __m256i yRow1 = _mm256_sll_epi32(fn_yWrap(_mm256_add_epi32(yV0, yOneI), yMaskH, bClampT), xShift);
        _mm256_storeu_si256((__m256i *)(p_k->a_lV + j), _mm256_add_epi32(yRow1, yCol0));
        _mm256_storeu_si256((__m256i *)(p_k->a_lU1 + j), _mm256_add_epi32(yRow0, yCol1));
        _mm256_storeu_si256((__m256i *)(p_k->a_lV1 + j), _mm256_add_epi32(yRow1, yCol1));
      }
    }
  }
  return true;
}

// The palette colours of four texels in 16-bit lanes (blue first), one pixel a quarter.
BRD_AVX2_INLINE __m256i fn_yPaletteQuad(const uint64_t *p_ullPal, const uint8_t *p_ucTexels, const int32_t *p_l) {
  return _mm256_setr_epi64x(
      (long long)p_ullPal[p_ucTexels[(uint32_t)p_l[0]]], (long long)p_ullPal[p_ucTexels[(uint32_t)p_l[1]]],
      (long long)p_ullPal[p_ucTexels[(uint32_t)p_l[2]]], (long long)p_ullPal[p_ucTexels[(uint32_t)p_l[3]]]);
}
// Four pixels' weights, each spread over its quarter's four 16-bit lanes.
BRD_AVX2_INLINE __m256i fn_yQuadWeights(const int32_t *p_l) {
  const __m256i y = _mm256_cvtepu32_epi64(_mm_load_si128((const __m128i *)p_l));
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(y, 0), 0);
}

// Two texels in a row from one 16-bit load: the first column's in the low byte.
BRD_AVX2_INLINE uint32_t fn_ulTexelPair(const uint8_t *p_uc) {
  uint16_t uw;
  std::memcpy(&uw, p_uc, 2);
  return uw;
}
// Eight pixels' two texels in a row (fn_ulTexelPair), one pixel a lane, at the first's
// indices from p_uc.
BRD_AVX2_INLINE __m256i fn_yTexelPairs(const uint8_t *p_uc, const uint32_t *p_ul) {
  return _mm256_setr_epi32((int)fn_ulTexelPair(p_uc + p_ul[0]), (int)fn_ulTexelPair(p_uc + p_ul[1]),
                           (int)fn_ulTexelPair(p_uc + p_ul[2]), (int)fn_ulTexelPair(p_uc + p_ul[3]),
                           (int)fn_ulTexelPair(p_uc + p_ul[4]), (int)fn_ulTexelPair(p_uc + p_ul[5]),
                           (int)fn_ulTexelPair(p_uc + p_ul[6]), (int)fn_ulTexelPair(p_uc + p_ul[7]));
}
// The palette colours of four pixels' two texels in a row (fn_yPaletteQuad) from their
// pairs (fn_ulTexelPair).
BRD_AVX2_INLINE void fn_vPaletteQuadPairs(const uint64_t *p_ullPal, const uint32_t *p_ulPair, __m256i *p_yFirst,
                                          __m256i *p_ySecond) {
  *p_yFirst = _mm256_setr_epi64x((long long)p_ullPal[p_ulPair[0] & 255], (long long)p_ullPal[p_ulPair[1] & 255],
                                 (long long)p_ullPal[p_ulPair[2] & 255], (long long)p_ullPal[p_ulPair[3] & 255]);
  *p_ySecond = _mm256_setr_epi64x((long long)p_ullPal[p_ulPair[0] >> 8], (long long)p_ullPal[p_ulPair[1] >> 8],
                                  (long long)p_ullPal[p_ulPair[2] >> 8], (long long)p_ullPal[p_ulPair[3] >> 8]);
}

// The bilinear texels (0x00RRGGBB) of four pixels from the palette colours of their
// corners in 16-bit lanes (blue first, a pixel a quarter) and their fractions (each over
// its pixel's quarter, fn_yQuadWeights), the
// arithmetic of the baseline's fn_vTexelPass: across by the U fraction, then down by the V
// fraction. The texels are in bytes 0..7 of each half, pixels 0, 1 in the low one.
BRD_AVX2_INLINE __m256i fn_yPaletteBilerp4(__m256i y00, __m256i y10, __m256i y01, __m256i y11, __m256i yFu,
                                           __m256i yFv) {
  const __m256i y256 = _mm256_set1_epi16(256);
  const __m256i yGu = _mm256_sub_epi16(y256, yFu), yGv = _mm256_sub_epi16(y256, yFv);
  const __m256i yRow0 =
      _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(y00, yGu), _mm256_mullo_epi16(y10, yFu)), 8);
  const __m256i yRow1 =
      _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(y01, yGu), _mm256_mullo_epi16(y11, yFu)), 8);
  const __m256i ySum = _mm256_add_epi16(_mm256_mullo_epi16(yRow0, yGv), _mm256_mullo_epi16(yRow1, yFv));
  return _mm256_packus_epi16(_mm256_srli_epi16(ySum, 8), _mm256_setzero_si256());
}

// How a group of pixels reads its bilinear texels: each of the four by its own index, each
// row's two by one load (every pixel's second column follows its first), or also the
// second row's at the first row's index one row on (every pixel's second row follows
// its first).
enum eTexelPairs { eTexelsApart, eTexelsColumnPairs, eTexelsRowPairs };

// The bilinear palette texels of eight pixels from their indices (the first row's two
// columns, the second row's) and fractions, four pixels at a time; with pairs, only the
// indices of the first column (of the first row only, with row pairs) are read.
BRD_AVX2_INLINE __m256i fn_yPaletteBilerp8(const uint64_t *p_ullPal, const uint8_t *p_ucTexels, int32_t lRowStep,
                                           const uint32_t (*a_ulI)[8], eTexelPairs ePairs, __m256i yFu, __m256i yFv) {
  // Each pixel's fractions in one lane (U low, V high), then a half's four pixels spread
  // over their quarters: pixels 0 1 of the half in the low lane, 2 3 in the high.
  const __m256i yFuv = _mm256_or_si256(yFu, _mm256_slli_epi32(yFv, 16));
  const __m256i yU4 =
      _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
  const __m256i yV4 = _mm256_add_epi8(yU4, _mm256_set1_epi8(2));
  __m256i a_yFu[2], a_yFv[2];
  for (int h = 0; h < 2; ++h) {
    const __m256i yHalf =
        _mm256_permutevar8x32_epi32(yFuv, _mm256_setr_epi32(4 * h, 4 * h + 1, 0, 0, 4 * h + 2, 4 * h + 3, 0, 0));
    a_yFu[h] = _mm256_shuffle_epi8(yHalf, yU4);
    a_yFv[h] = _mm256_shuffle_epi8(yHalf, yV4);
  }
  __m256i a_yHalf[2];
  if (ePairs != eTexelsApart) {
    const uint8_t *p_ucNext = p_ucTexels + lRowStep;
    for (int h = 0; h < 2; ++h) {
      uint32_t a_ulRow0[4], a_ulRow1[4];
      for (int q = 0; q < 4; ++q) {
        a_ulRow0[q] = fn_ulTexelPair(p_ucTexels + a_ulI[0][4 * h + q]);
        a_ulRow1[q] = ePairs == eTexelsRowPairs ? fn_ulTexelPair(p_ucNext + a_ulI[0][4 * h + q])
                                                : fn_ulTexelPair(p_ucTexels + a_ulI[2][4 * h + q]);
      }
      __m256i y00, y10, y01, y11;
      fn_vPaletteQuadPairs(p_ullPal, a_ulRow0, &y00, &y10);
      fn_vPaletteQuadPairs(p_ullPal, a_ulRow1, &y01, &y11);
      a_yHalf[h] = fn_yPaletteBilerp4(y00, y10, y01, y11, a_yFu[h], a_yFv[h]);
    }
  } else {
    for (int h = 0; h < 2; ++h) {
      const __m256i y00 = fn_yPaletteQuad(p_ullPal, p_ucTexels, (const int32_t *)a_ulI[0] + 4 * h);
      const __m256i y10 = fn_yPaletteQuad(p_ullPal, p_ucTexels, (const int32_t *)a_ulI[1] + 4 * h);
      const __m256i y01 = fn_yPaletteQuad(p_ullPal, p_ucTexels, (const int32_t *)a_ulI[2] + 4 * h);
      const __m256i y11 = fn_yPaletteQuad(p_ullPal, p_ucTexels, (const int32_t *)a_ulI[3] + 4 * h);
      a_yHalf[h] = fn_yPaletteBilerp4(y00, y10, y01, y11, a_yFu[h], a_yFv[h]);
    }
  }
  // Quarters: pixels 0 1, 2 3 of the first half, then 4 5, 6 7 of the second.
  const __m256i yBoth = _mm256_unpacklo_epi64(a_yHalf[0], a_yHalf[1]); // 0 1 | 4 5 || 2 3 | 6 7
  return _mm256_permute4x64_epi64(yBoth, 0xD8);
}

// The bilinear texels of a chunk's pixels from a palette (the baseline's fn_vTexelPass),
// four at a time: each pixel's four palette colours in 16-bit lanes (blue first), weighted
// across by the U fraction and down by the V fraction with the baseline's arithmetic. The
// chunk's addresses are filled in groups of four, so a last group past n reads only
// addresses its first pass made.
BRD_AVX2 bool fn_bTexelPassPaletteWide(const stCompiled &c, int32_t n, stChunk *p_k) {
  if (!g_bWideOn.load(std::memory_order_relaxed)) return false;
  stChunk &k = *p_k;
  const uint64_t *p_ullPal = c.p_stPalette->a_ullPal16.data();
  const uint8_t *p_ucTexels = c.p_ucTexels;
  for (int32_t j = 0; j < n; j += 4) {
    const __m256i y00 = fn_yPaletteQuad(p_ullPal, p_ucTexels, k.a_lU + j);
    const __m256i y10 = fn_yPaletteQuad(p_ullPal, p_ucTexels, k.a_lU1 + j);
    const __m256i y01 = fn_yPaletteQuad(p_ullPal, p_ucTexels, k.a_lV + j);
    const __m256i y11 = fn_yPaletteQuad(p_ullPal, p_ucTexels, k.a_lV1 + j);
    // Bytes: pixels j, j + 1 in the low half's first eight, j + 2, j + 3 in the high half's.
    const __m256i yPacked =
        fn_yPaletteBilerp4(y00, y10, y01, y11, fn_yQuadWeights(k.a_lFu + j), fn_yQuadWeights(k.a_lFv + j));
    _mm_store_si128((__m128i *)(k.a_ulTex + j), _mm256_castsi256_si128(_mm256_permute4x64_epi64(yPacked, 0x08)));
  }
  return true;
}

// A span of the common states in one pass, eight pixels at a time: the arithmetic of the
// baseline's fast span (fn_vSpanFast: its first pass, texel pass, depth test, fog and
// colour on each pixel, in the same order), for states whose colours stay in range, whose
// depth test, if any, is less-than and whose combine and blend the colour stage takes.
// Each group of eight goes through every stage before the next, so its values stay in
// registers, and a group where no pixel passes the depth test reads no texels.
// The bits of a float.
inline uint32_t fn_ulBits(float f) {
  uint32_t ul;
  std::memcpy(&ul, &f, sizeof ul);
  return ul;
}
// v + d i modulo 2^32.
inline int32_t fn_lStepped(int32_t v, int32_t d, int32_t i) {
  return (int32_t)((uint32_t)v + (uint32_t)d * (uint32_t)i);
}
// A state's values every span of it reads, made once for a run of spans: the span's
// vector stores may alias anything, so values read from the state inside a span would be
// read again for every span.
struct stSpanWideState {
  float fL;
  uint32_t ulMaskW, ulMaskH, ulKey;
  int32_t lShiftW, lBias, lCa;
  bool bDepth, bDepthWrite, bChroma, bTexZero, bAlphaConst, bTmuOow, bClampS, bClampT;
};
template <int kFmt> BRD_AVX2_INLINE void fn_vMakeSpanWideState(const stCompiled &c, stSpanWideState *p_w) {
  const stState &st = c.st;
  p_w->bDepth = st.eDepthMode != GR_DEPTHBUFFER_DISABLE;
  p_w->bDepthWrite = p_w->bDepth && st.bDepthMask;
  p_w->lBias = st.lBias;
  p_w->bChroma = kFmt != 0 && st.bChroma;
  p_w->bTexZero = kFmt != 0 && st.eTexCombine == GR_COMBINE_FUNCTION_ZERO;
  p_w->bAlphaConst = st.eAlphaSource == GR_ALPHASOURCE_CC_ALPHA;
  p_w->bTmuOow = c.needs.bTmuOow;
  p_w->bClampS = st.eClampS == GR_TEXTURECLAMP_CLAMP;
  p_w->bClampT = st.eClampT == GR_TEXTURECLAMP_CLAMP;
  p_w->fL = (float)st.lTexLarge;
  p_w->ulMaskW = c.ulTexMaskW;
  p_w->ulMaskH = c.ulTexMaskH;
  p_w->lShiftW = c.lTexShiftW;
  p_w->ulKey = st.ulChromaKey & 0xFFFFFFu;
  p_w->lCa = c.ca;
}
// The colour lines of a span's row, and its depth lines where it tests depth, asked for
// ahead of drawing it.
inline void fn_vPrefetchSpan(const stSpan &s, const uint16_t *p_uwColour, const uint16_t *p_uwDepth, bool bDepth) {
  fn_vPrefetchPixels(p_uwColour + s.x0, p_uwColour + s.x1);
  if (bDepth) fn_vPrefetchPixels(p_uwDepth + s.x0, p_uwDepth + s.x1);
}
template <int kFmt, bool kBilinear, bool kFog, int kBlend>
BRD_AVX2_INLINE void fn_vSpanWideBody(const stCompiled &c, const stSpanWideState &w, const stSpan &s,
                                      uint16_t *p_uwColour, uint16_t *p_uwDepth) {
  const bool bDepth = w.bDepth, bDepthWrite = w.bDepthWrite;
  const int32_t lBias = w.lBias;
  const bool bChroma = w.bChroma, bTexZero = w.bTexZero, bAlphaConst = w.bAlphaConst;
  // The texture's own w is divided out apart from the pixel's only where it differs: a
  // span whose texture 1/w starts and steps as its 1/w, bit for bit, has the same w.
  const bool bTmuOow = w.bTmuOow && (fn_ulBits(s.toow) != fn_ulBits(s.oow) || fn_ulBits(s.dtoow) != fn_ulBits(s.doow));
  const bool bClampS = w.bClampS, bClampT = w.bClampT;
  const __m256 yStep = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
  const __m256 yOne = _mm256_set1_ps(1.0f), yL = _mm256_set1_ps(w.fL);
  const __m256 yOow0 = _mm256_set1_ps(s.oow), yDoow = _mm256_set1_ps(s.doow);
  const __m256 ySow0 = _mm256_set1_ps(s.sow), yDsow = _mm256_set1_ps(s.dsow);
  const __m256 yTow0 = _mm256_set1_ps(s.tow), yDtow = _mm256_set1_ps(s.dtow);
  const __m256 yToow0 = _mm256_set1_ps(s.toow), yDtoow = _mm256_set1_ps(s.dtoow);
  const __m256i yMaskW = _mm256_set1_epi32((int)w.ulMaskW), yMaskH = _mm256_set1_epi32((int)w.ulMaskH);
  const __m128i xShift = _mm_cvtsi32_si128(w.lShiftW);
  const int32_t lRowStep = 1 << w.lShiftW;
  const __m256i yRowStep = _mm256_set1_epi32(lRowStep);
  const __m256i yOneI = _mm256_set1_epi32(1), yHalf = _mm256_set1_epi32(128), yFrac = _mm256_set1_epi32(255);
  const __m256i yBias = _mm256_set1_epi32(lBias), yTop = _mm256_set1_epi32(0xFFFF);
  const __m256i yKey = _mm256_set1_epi32((int)w.ulKey);
  const __m128i xCa = _mm_set1_epi16((short)w.lCa);
  // The iterated colours of the group's pixels, exact in 32 bits (modulo 2^32, as the
  // start plus the step times the index): the first group's lanes, stepped by eight steps.
  const int32_t dr = (int32_t)s.dr, dg = (int32_t)s.dg, db = (int32_t)s.db, da = (int32_t)s.da;
  __m256i yR = fn_yAddLanes((int32_t)s.r, dr), yG = fn_yAddLanes((int32_t)s.g, dg);
  __m256i yB = fn_yAddLanes((int32_t)s.b, db), yA = fn_yAddLanes((int32_t)s.a, da);
  const __m256i yR8 = _mm256_set1_epi32(fn_lStepped(0, dr, 8)), yG8 = _mm256_set1_epi32(fn_lStepped(0, dg, 8));
  const __m256i yB8 = _mm256_set1_epi32(fn_lStepped(0, db, 8)), yA8 = _mm256_set1_epi32(fn_lStepped(0, da, 8));
  // The pixels' indices as floats, exact (a span is far shorter than 2^24 pixels).
  __m256 yI = yStep;
  const __m256 yEight = _mm256_set1_ps(8.0f);
  const int32_t n = s.x1 - s.x0;
  uint16_t *p_uwC = p_uwColour + s.x0, *p_uwD = p_uwDepth + s.x0;
  for (int32_t i = 0; i < n; i += 8, yI = _mm256_add_ps(yI, yEight), yR = _mm256_add_epi32(yR, yR8),
               yG = _mm256_add_epi32(yG, yG8), yB = _mm256_add_epi32(yB, yB8), yA = _mm256_add_epi32(yA, yA8)) {
    const int32_t lCount = std::min(8, n - i);
    // A group whose eight pixels stay within the row is read and written whole, also past
    // the span's end: those pixels never pass, so they are written back as they were (the
    // row is drawn by one thread at a time). Only a group at the row's end goes pixel by pixel.
    const bool bWhole = s.x0 + i + 8 <= C_lW;
    const __m256i yValid = _mm256_cmpgt_epi32(_mm256_set1_epi32(lCount), fn_yLanes());
    const __m256 yW = _mm256_div_ps(yOne, _mm256_add_ps(yOow0, _mm256_mul_ps(yDoow, yI)));
    const __m256i yDepth = fn_yDepthOfW(yW);
    __m256i yDv = yDepth;
    if (lBias != 0)
      yDv = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(yDepth, yBias), _mm256_setzero_si256()), yTop);
    // The buffer's depth of the group (a last group shorter than eight read pixel by pixel).
    __m128i xStored = _mm_setzero_si128();
    __m256i yPass = yValid;
    if (bDepth) {
      if (bWhole) {
        xStored = _mm_loadu_si128((const __m128i *)(p_uwD + i));
      } else {
        alignas(16) uint16_t a_uw[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (int32_t q = 0; q < lCount; ++q) a_uw[q] = p_uwD[i + q];
        xStored = _mm_load_si128((const __m128i *)a_uw);
      }
      yPass = _mm256_and_si256(yPass, _mm256_cmpgt_epi32(_mm256_cvtepu16_epi32(xStored), yDv));
    }
    if (_mm256_testz_si256(yPass, yPass)) continue;
    __m256i yTex = _mm256_setzero_si256();
    if constexpr (kFmt != 0) {
      const __m256 yTw = bTmuOow ? _mm256_div_ps(yOne, _mm256_add_ps(yToow0, _mm256_mul_ps(yDtoow, yI))) : yW;
      __m256i yU = fn_yFloorSat(_mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(ySow0, _mm256_mul_ps(yDsow, yI)), yTw), yL));
      __m256i yV = fn_yFloorSat(_mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(yTow0, _mm256_mul_ps(yDtow, yI)), yTw), yL));
      alignas(32) uint32_t a_ulI[4][8];
      if constexpr (kBilinear) {
        yU = _mm256_sub_epi32(yU, yHalf);
        yV = _mm256_sub_epi32(yV, yHalf);
      }
      // The bilinear fractions, kept in registers.
      [[maybe_unused]] const __m256i yFu = _mm256_and_si256(yU, yFrac), yFv = _mm256_and_si256(yV, yFrac);
      const __m256i yU0 = _mm256_srai_epi32(yU, 8), yV0 = _mm256_srai_epi32(yV, 8);
      const __m256i yCol0 = fn_yWrap(yU0, yMaskW, bClampS);
      const __m256i yRow0 = _mm256_sll_epi32(fn_yWrap(yV0, yMaskH, bClampT), xShift);
      _mm256_store_si256((__m256i *)a_ulI[0], _mm256_add_epi32(yRow0, yCol0));
      eTexelPairs ePairs = eTexelsApart;
      if constexpr (kBilinear) {
        const __m256i yCol1 = fn_yWrap(_mm256_add_epi32(yU0, yOneI), yMaskW, bClampS);
        const __m256i yRow1 = _mm256_sll_epi32(fn_yWrap(_mm256_add_epi32(yV0, yOneI), yMaskH, bClampT), xShift);
        _mm256_store_si256((__m256i *)a_ulI[2], _mm256_add_epi32(yRow1, yCol0));
        // Pixels of a texture of bytes read their texels in pairs where no pixel of the group
        // wraps or clamps between its columns (and between its rows).
        if constexpr (kFmt == 1 || kFmt == 2) {
          if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(yCol1, _mm256_add_epi32(yCol0, yOneI))) == -1)
            ePairs = _mm256_movemask_epi8(_mm256_cmpeq_epi32(yRow1, _mm256_add_epi32(yRow0, yRowStep))) == -1
                         ? eTexelsRowPairs
                         : eTexelsColumnPairs;
        }
        if (ePairs == eTexelsApart) {
          _mm256_store_si256((__m256i *)a_ulI[1], _mm256_add_epi32(yRow0, yCol1));
          _mm256_store_si256((__m256i *)a_ulI[3], _mm256_add_epi32(yRow1, yCol1));
        }
      }
      BRD_IN_MEMORY(a_ulI);
      if constexpr (kFmt == 1 && kBilinear) {
        yTex = fn_yPaletteBilerp8(c.p_stPalette->a_ullPal16.data(), c.p_ucTexels, lRowStep, a_ulI, ePairs, yFu, yFv);
      } else if constexpr (kFmt == 2 && kBilinear) {
        if (ePairs != eTexelsApart) {
          // Each row's two texels from one load, in lane bytes 0 and 1; an intensity i is the
          // texel i 0x010101.
          const __m256i yRow0 = fn_yTexelPairs(c.p_ucTexels, a_ulI[0]);
          const __m256i yRow1 = ePairs == eTexelsRowPairs ? fn_yTexelPairs(c.p_ucTexels + lRowStep, a_ulI[0])
                                                          : fn_yTexelPairs(c.p_ucTexels, a_ulI[2]);
          const __m256i yGrey = _mm256_set1_epi32(0x010101), yByte = _mm256_set1_epi32(255);
          yTex = fn_yBilerp(_mm256_mullo_epi32(_mm256_and_si256(yRow0, yByte), yGrey),
                            _mm256_mullo_epi32(_mm256_srli_epi32(yRow0, 8), yGrey),
                            _mm256_mullo_epi32(_mm256_and_si256(yRow1, yByte), yGrey),
                            _mm256_mullo_epi32(_mm256_srli_epi32(yRow1, 8), yGrey), yFu, yFv);
        } else {
          yTex = fn_yBilerp(fn_yTexelsAt<kFmt>(c, a_ulI[0]), fn_yTexelsAt<kFmt>(c, a_ulI[1]),
                            fn_yTexelsAt<kFmt>(c, a_ulI[2]), fn_yTexelsAt<kFmt>(c, a_ulI[3]), yFu, yFv);
        }
      } else if constexpr (kBilinear) {
        yTex = fn_yBilerp(fn_yTexelsAt<kFmt>(c, a_ulI[0]), fn_yTexelsAt<kFmt>(c, a_ulI[1]),
                          fn_yTexelsAt<kFmt>(c, a_ulI[2]), fn_yTexelsAt<kFmt>(c, a_ulI[3]), yFu, yFv);
      } else {
        yTex = fn_yTexelsAt<kFmt>(c, a_ulI[0]);
      }
      if (bChroma) yPass = _mm256_andnot_si256(_mm256_cmpeq_epi32(yTex, yKey), yPass);
      if (bTexZero) yTex = _mm256_setzero_si256();
    }
    __m128i xFog = _mm_setzero_si128();
    if constexpr (kFog) {
      const __m256i yE = fn_yLookUp(c.p_stFog->a_lStep.data(), _mm256_srli_epi32(yDepth, 10));
      const __m256i yFr = _mm256_and_si256(_mm256_srli_epi32(yDepth, 2), _mm256_set1_epi32(255));
      const __m256i yF = _mm256_add_epi32(_mm256_and_si256(yE, _mm256_set1_epi32(0xFFFF)),
                                          _mm256_srai_epi32(_mm256_madd_epi16(_mm256_srai_epi32(yE, 16), yFr), 8));
      xFog = fn_xPacked(_mm256_add_epi32(yF, _mm256_srli_epi32(yF, 7)));
    }
    const __m128i xIr = fn_xPacked(_mm256_srai_epi32(yR, 16));
    const __m128i xIg = fn_xPacked(_mm256_srai_epi32(yG, 16));
    const __m128i xIb = fn_xPacked(_mm256_srai_epi32(yB, 16));
    const __m128i xLa = bAlphaConst ? xCa : fn_xPacked(_mm256_srai_epi32(yA, 16));
    __m128i xOld;
    alignas(16) uint16_t a_uwOld[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    if (bWhole) {
      xOld = _mm_loadu_si128((const __m128i *)(p_uwC + i));
    } else {
      for (int32_t q = 0; q < lCount; ++q) a_uwOld[q] = p_uwC[i + q];
      xOld = _mm_load_si128((const __m128i *)a_uwOld);
    }
    const __m128i xNew = fn_x565<kFmt, kFog, kBlend>(c, xIr, xIg, xIb, xLa, _mm256_castsi256_si128(yTex),
                                                     _mm256_extracti128_si256(yTex, 1), xFog, xOld);
    const __m128i xMask16 = fn_xPacked(yPass);
    const __m128i xOut = _mm_blendv_epi8(xOld, xNew, xMask16);
    const __m128i xDepthOut = _mm_blendv_epi8(
        xStored, _mm_packus_epi32(_mm256_castsi256_si128(yDv), _mm256_extracti128_si256(yDv, 1)), xMask16);
    if (bWhole) {
      _mm_storeu_si128((__m128i *)(p_uwC + i), xOut);
      if (bDepthWrite) _mm_storeu_si128((__m128i *)(p_uwD + i), xDepthOut);
    } else {
      alignas(16) uint16_t a_uw[8], a_uwD[8];
      _mm_store_si128((__m128i *)a_uw, xOut);
      _mm_store_si128((__m128i *)a_uwD, xDepthOut);
      for (int32_t q = 0; q < lCount; ++q) p_uwC[i + q] = a_uw[q];
      if (bDepthWrite)
        for (int32_t q = 0; q < lCount; ++q) p_uwD[i + q] = a_uwD[q];
    }
  }
}
template <int kFmt, bool kBilinear, bool kFog, int kBlend>
BRD_AVX2 bool fn_bSpanWide(const stCompiled &c, const stSpan &s, uint16_t *p_uwColour, uint16_t *p_uwDepth) {
  if (!g_bWideOn.load(std::memory_order_relaxed)) return false;
  stSpanWideState w;
  fn_vMakeSpanWideState<kFmt>(c, &w);
  fn_vPrefetchSpan(s, p_uwColour, p_uwDepth, w.bDepth);
  fn_vSpanWideBody<kFmt, kBilinear, kFog, kBlend>(c, w, s, p_uwColour, p_uwDepth);
  return true;
}
// A triangle's spans one after the other, the next one's pixels asked for while one is
// drawn (the first one's before it). The state's values the spans share are read once for
// the run rather than once a span.
template <int kFmt, bool kBilinear, bool kFog, int kBlend>
BRD_AVX2 bool fn_bSpansWide(const stCompiled &c, const stSpan *p_s, int32_t n, const stTarget &tg) {
  if (!g_bWideOn.load(std::memory_order_relaxed)) return false;
  stSpanWideState w;
  fn_vMakeSpanWideState<kFmt>(c, &w);
  auto fn_vPrefetchRow = [&](const stSpan &s) {
    const size_t ulRow = (size_t)s.y * C_lW;
    fn_vPrefetchSpan(s, tg.p_uwColour + ulRow, tg.p_uwDepth + ulRow, w.bDepth);
  };
  if (n > 0) fn_vPrefetchRow(p_s[0]);
  for (int32_t i = 0; i < n; ++i) {
    const stSpan &s = p_s[i];
    if (i + 1 < n) fn_vPrefetchRow(p_s[i + 1]);
    fn_vSpanWideBody<kFmt, kBilinear, kFog, kBlend>(c, w, s, tg.p_uwColour + (size_t)s.y * C_lW,
                                                    tg.p_uwDepth + (size_t)s.y * C_lW);
  }
  return true;
}

// The spans' wide path for one set of state values.
struct stSpanWidePath {
  template <int kFmt, bool kBilinear, bool kFog, int kBlend> static tdpfnSpanWide fn_p() {
    return &fn_bSpanWide<kFmt, kBilinear, kFog, kBlend>;
  }
};
// The same over a run of spans.
struct stSpansWidePath {
  template <int kFmt, bool kBilinear, bool kFog, int kBlend> static tdpfnSpansWide fn_p() {
    return &fn_bSpansWide<kFmt, kBilinear, kFog, kBlend>;
  }
};

template <class tPath, int kFmt, bool kBilinear, bool kFog> auto fn_p_fnPickBlend(int iBlend) {
  switch (iBlend) {
  case 0: return tPath::template fn_p<kFmt, kBilinear, kFog, 0>();
  case 1: return tPath::template fn_p<kFmt, kBilinear, kFog, 1>();
  case 3: return tPath::template fn_p<kFmt, kBilinear, kFog, 3>();
  case 4: return tPath::template fn_p<kFmt, kBilinear, kFog, 4>();
  default: return tPath::template fn_p<kFmt, kBilinear, kFog, 5>();
  }
}
template <class tPath, int kFmt, bool kBilinear> auto fn_p_fnPickFog(bool bFog, int iBlend) {
  return bFog ? fn_p_fnPickBlend<tPath, kFmt, kBilinear, true>(iBlend)
              : fn_p_fnPickBlend<tPath, kFmt, kBilinear, false>(iBlend);
}
// A wide path's function for a compiled state's texture format, filter, fog and blend kind
// (iBlend, not the general one).
template <class tPath> auto fn_p_fnPickWide(const stCompiled &c, int iBlend) {
  const stState &st = c.st;
  const bool bFog = st.eFogMode == GR_FOG_WITH_TABLE, bBil = st.eFilter == GR_TEXTUREFILTER_BILINEAR;
  if (!c.needs.bTex) return fn_p_fnPickFog<tPath, 0, false>(bFog, iBlend);
  const int kFmt = st.eTexFormat == GR_TEXFMT_P_8 ? 1 : (st.eTexFormat == GR_TEXFMT_INTENSITY_8 ? 2 : 3);
  switch (kFmt) {
  case 1: return bBil ? fn_p_fnPickFog<tPath, 1, true>(bFog, iBlend) : fn_p_fnPickFog<tPath, 1, false>(bFog, iBlend);
  case 2: return bBil ? fn_p_fnPickFog<tPath, 2, true>(bFog, iBlend) : fn_p_fnPickFog<tPath, 2, false>(bFog, iBlend);
  default: return bBil ? fn_p_fnPickFog<tPath, 3, true>(bFog, iBlend) : fn_p_fnPickFog<tPath, 3, false>(bFog, iBlend);
  }
}

bool fn_bHasAvx2() {
  static const bool s_bAvx2 = __builtin_cpu_supports("avx2");
  return s_bAvx2;
}
#endif

} // namespace

tdpfnSmall fn_p_fnSmallWide(const stCompiled &c) {
#if defined(BRD_WIDE_PATHS)
  const stState &st = c.st;
  if (!fn_bHasAvx2() || !c.needs.bOow) return nullptr;
  // The depth test, where there is one, is the plain less-than without bias.
  const bool bDepth = st.eDepthMode != GR_DEPTHBUFFER_DISABLE;
  if (bDepth &&
      (st.eDepthMode == GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS || st.eDepthFunc != GR_CMP_LESS || st.lBias != 0))
    return nullptr;
  const int iBlend = fn_iBlendKind(st);
  if (iBlend == 2) return nullptr;
  return fn_p_fnPickWide<stSmallWidePath>(c, iBlend);
#else
  (void)c;
  return nullptr;
#endif
}

tdpfnSpanWide fn_p_fnSpanWide(const stCompiled &c) {
#if defined(BRD_WIDE_PATHS)
  const stState &st = c.st;
  if (!fn_bHasAvx2() || !c.needs.bOow || c.eCombineKind == C_lCombineGeneral) return nullptr;
  // The depth test, where there is one, is the plain less-than (with any bias).
  if (st.eDepthMode == GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS) return nullptr;
  if (st.eDepthMode != GR_DEPTHBUFFER_DISABLE && st.eDepthFunc != GR_CMP_LESS) return nullptr;
  const int iBlend = fn_iBlendKind(st);
  if (iBlend == 2) return nullptr;
  return fn_p_fnPickWide<stSpanWidePath>(c, iBlend);
#else
  (void)c;
  return nullptr;
#endif
}

tdpfnSpansWide fn_p_fnSpansWide(const stCompiled &c) {
#if defined(BRD_WIDE_PATHS)
  return fn_p_fnPickWide<stSpansWidePath>(c, fn_iBlendKind(c.st));
#else
  (void)c;
  return nullptr;
#endif
}

tdpfnFirstPass fn_p_fnFirstPassWide(const stCompiled &c) {
#if defined(BRD_WIDE_PATHS)
  if (!fn_bHasAvx2() || !c.needs.bOow) return nullptr;
  if (!c.needs.bTex) return &fn_bFirstPassWide<false, false>;
  return c.st.eFilter == GR_TEXTUREFILTER_BILINEAR ? &fn_bFirstPassWide<true, true> : &fn_bFirstPassWide<true, false>;
#else
  (void)c;
  return nullptr;
#endif
}

tdpfnTexelPass fn_p_fnTexelPassWide(const stCompiled &c) {
#if defined(BRD_WIDE_PATHS)
  if (!fn_bHasAvx2() || !c.needs.bTex || c.p_stPalette == nullptr || c.st.eFilter != GR_TEXTUREFILTER_BILINEAR)
    return nullptr;
  return &fn_bTexelPassPaletteWide;
#else
  (void)c;
  return nullptr;
#endif
}

int fn_iSetupTriangleWide(const stCompiled &c, const GrVertex *a, const GrVertex *b, const GrVertex *v,
                          stTriangle *p_t) {
#if defined(BRD_WIDE_PATHS)
  if (g_bWideOn.load(std::memory_order_relaxed) && fn_bHasAvx2()) return fn_iSetupWide(c, a, b, v, p_t);
#else
  (void)c, (void)a, (void)b, (void)v, (void)p_t;
#endif
  return -1;
}

void fn_vSetWidePaths(bool bOn) { g_bWideOn.store(bOn, std::memory_order_relaxed); }
bool fn_bWidePaths() {
#if defined(BRD_WIDE_PATHS)
  return g_bWideOn.load(std::memory_order_relaxed) && fn_bHasAvx2();
#else
  return false;
#endif
}

} // namespace brd
