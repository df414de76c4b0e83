// Span functions: the per-pixel colour path (texel fetch, chroma key, colour combine,
// fog, depth test, blending) specialised by texture format, filter, fog and blending,
// and the compiled state that picks one.
#include "platform/board/board_internal.h"
#include "platform/board/board_pixel.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brd {
namespace {

// Floor of a float that may be anything, as a 32-bit integer within +-2^30.
[[maybe_unused]] inline int32_t fn_lFloorSat(float f) {
  // Adding 2^31 makes the clamped value positive, so the truncating cast rounds down instead of
  // towards zero: -1.5 becomes 2147483646.5, is cut to 2147483646 and comes back as -2. NaN is
  // replaced first because the clamp and the cast need an ordered value.
  double d = f;
  if (!(d == d)) d = 0.0;
  d = std::min(std::max(d, -1073741824.0), 1073741824.0);
  return (int32_t)((int64_t)(d + 2147483648.0) - 2147483648LL);
}

// Clamps while the value is still 64 bits wide, so a colour far out of range ends at 0 or 255
// rather than wrapping when it is narrowed.
inline int32_t fn_lClamp255(int64_t v) { return v < 0 ? 0 : (v > 255 ? 255 : (int32_t)v); }

// Scales x (may be negative) by a factor 0..255 where 255 means one.
inline int32_t fn_lScale(int32_t x, int32_t f) {
  // Adding the factor's top bit stretches 0..255 to 0..256, so 255 returns x unchanged: 200 by 255
  // is 200 x 256 >> 8 = 200, and 200 by 128 is 200 x 129 >> 8 = 100. Negative x is scaled by its
  // magnitude, which rounds towards zero; a plain shift of the negative product would round down
  // and make -1 by 128 come out as -1 instead of 0.
  int32_t f1 = f + (f >> 7);
  return x >= 0 ? (x * f1) >> 8 : -((-x * f1) >> 8);
}

// Callers pass the incoming depth as a and the stored depth as b, so GR_CMP_LESS keeps the pixel
// with the smaller depth value. A code without a case here passes, and the vector switch in
// fn_vSpanFast has to treat such a code the same way.
inline bool fn_bCompare(int32_t eFunc, int32_t a, int32_t b) {
  switch (eFunc) {
  case GR_CMP_NEVER: return false;
  case GR_CMP_LESS: return a < b;
  case GR_CMP_EQUAL: return a == b;
  case GR_CMP_LEQUAL: return a <= b;
  case GR_CMP_GREATER: return a > b;
  case GR_CMP_NOTEQUAL: return a != b;
  case GR_CMP_GEQUAL: return a >= b;
  default: return true;
  }
}

// The top bits of each field are repeated in its empty low bits, so full scale stays full scale:
// red 31 becomes 248 | 7 = 255, and red 16 becomes 128 | 4 = 132. The result is 0xRRGGBB with an
// empty top byte.
inline uint32_t fn_ulExpand565(uint32_t p) {
  uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
  return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

[[maybe_unused]] inline int32_t fn_lWrap(int32_t i, uint32_t ulMask, bool bClamp) {
  // ulMask is the side less one. With mask 255, index -1 clamps to 0 and 256 clamps to 255, while
  // the wrapping branch turns them into 255 and 0. The mask works as a wrap only for sides that
  // are powers of two.
  if (bClamp) return i < 0 ? 0 : (i > (int32_t)ulMask ? (int32_t)ulMask : i);
  return (int32_t)((uint32_t)i & ulMask);
}

// Bilinear weighting: across then down, each step (a (256 - f) + b f) >> 8 per channel.
inline uint32_t fn_ulBilerp(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t fu, uint32_t fv) {
#if defined(__SSE2__)
  // All four texels are weighted in 16-bit lanes. Weights run 0..256, so the largest weighted sum
  // is 255 x 256 = 65280: it fits an unsigned lane, and the shifts must be logical because the top
  // bit can be set. With t00 = 100, t10 = 200 and fu = 64 the upper row is (100 x 192 + 200 x 64)
  // >> 8 = 125.
  const __m128i xZero = _mm_setzero_si128();
  const __m128i xT = _mm_set_epi32((int)t11, (int)t01, (int)t10, (int)t00);
  const __m128i xTop = _mm_unpacklo_epi8(xT, xZero); // t00 | t10 in 16-bit lanes
  const __m128i xBot = _mm_unpackhi_epi8(xT, xZero); // t01 | t11
  // The low half holds the left texels' weight 256 - fu and the high half the right texels' weight
  // fu. One multiply therefore weights both texels of a row, and adding the high half to the low
  // half completes the step across.
  const __m128i xWu = _mm_unpacklo_epi64(_mm_set1_epi16((short)(256 - fu)), _mm_set1_epi16((short)fu));
  const __m128i xTopW = _mm_mullo_epi16(xTop, xWu), xBotW = _mm_mullo_epi16(xBot, xWu);
  // Rows: left + right halves, then down with fv; every sum stays within 16 bits.
  const __m128i xRow0 = _mm_srli_epi16(_mm_add_epi16(xTopW, _mm_unpackhi_epi64(xTopW, xTopW)), 8);
  const __m128i xRow1 = _mm_srli_epi16(_mm_add_epi16(xBotW, _mm_unpackhi_epi64(xBotW, xBotW)), 8);
  const __m128i xSum = _mm_add_epi16(_mm_mullo_epi16(xRow0, _mm_set1_epi16((short)(256 - fv))),
                                     _mm_mullo_epi16(xRow1, _mm_set1_epi16((short)fv)));
  return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(_mm_srli_epi16(xSum, 8), xZero));
#else
  // Each channel goes through the same two truncating steps as the vector version. The shift after
  // the first step matters: joining both steps into one final shift would round differently and
  // change pixels.
  uint32_t ulOut = 0;
  for (int iShift = 0; iShift < 24; iShift += 8) {
    auto fn_ulC = [&](uint32_t t) { return (t >> iShift) & 255u; };
    const uint32_t r0 = (fn_ulC(t00) * (256 - fu) + fn_ulC(t10) * fu) >> 8;
    const uint32_t r1 = (fn_ulC(t01) * (256 - fu) + fn_ulC(t11) * fu) >> 8;
    ulOut |= ((r0 * (256 - fv) + r1 * fv) >> 8) << iShift;
  }
  return ulOut;
#endif
}

// Factors run 0..256 so the caller can finish with a shift by 8: alpha 255 becomes 256 and leaves
// a colour whole, alpha 100 stays 100. The one-minus forms subtract the stretched value from 256,
// so a factor and its complement sum to exactly 256. Here s and d are the same channel of the
// source and the destination, and a is the source alpha; an unknown code gives 0.
inline int32_t fn_lBlendFactor(int32_t eFactor, bool bSrcSide, int32_t s, int32_t d, int32_t a) {
  switch (eFactor) {
  case GR_BLEND_ZERO: return 0;
  case GR_BLEND_SRC_ALPHA: return a + (a >> 7);
  case GR_BLEND_SRC_COLOR: { // as a source factor this code is the destination colour
    int32_t x = bSrcSide ? d : s;
    return x + (x >> 7);
  }
  case GR_BLEND_DST_ALPHA: return 256; // no alpha buffer: destination alpha is full
  case GR_BLEND_ONE: return 256;
  case GR_BLEND_ONE_MINUS_SRC_ALPHA: return 256 - (a + (a >> 7));
  case GR_BLEND_ONE_MINUS_SRC_COLOR: {
    int32_t x = bSrcSide ? d : s;
    return 256 - (x + (x >> 7));
  }
  case GR_BLEND_ONE_MINUS_DST_ALPHA: return 0;
  default: return 0;
  }
}

// The general colour combine on one pixel.
inline void fn_vCombine(const stCompiled &c, uint32_t ulTex, int32_t ta, int32_t ir, int32_t ig, int32_t ib, int32_t ia,
                        int32_t la, int32_t lDepth, int32_t *p_r, int32_t *p_g, int32_t *p_b) {
  // Works in stages: pick the local colour, the other colour with its alpha, and the factor; apply
  // the function; clamp; then perhaps invert. la arrives already chosen by the caller between
  // constant and iterated alpha. The shortcut cases in fn_vSpanT must keep giving what these
  // stages give, so a change in the arithmetic here has to be made there as well.
  const stState &st = c.st;
  int32_t lr, lg, lb;
  if (st.eCcLocal == GR_COMBINE_LOCAL_CONSTANT) {
    lr = c.cr;
    lg = c.cg;
    lb = c.cb;
  } else if (st.eCcLocal == GR_COMBINE_LOCAL_DEPTH) {
    // The 16-bit depth value is cut to its top eight bits to serve as a grey level: 0x8040 gives
    // 0x80 in all three channels.
    lr = lg = lb = lDepth >> 8;
  } else {
    lr = ir;
    lg = ig;
    lb = ib;
  }
  int32_t orr, og, ob, oa;
  switch (st.eCcOther) {
  case GR_COMBINE_OTHER_TEXTURE:
    orr = (int32_t)(ulTex >> 16) & 255;
    og = (int32_t)(ulTex >> 8) & 255;
    ob = (int32_t)ulTex & 255;
    // ta is 255 for a fetched texel and 0 when the texture combine is set to zero, so a factor
    // taken from the texture's alpha means either the whole colour or none of it.
    oa = ta;
    break;
  case GR_COMBINE_OTHER_CONSTANT:
    orr = c.cr;
    og = c.cg;
    ob = c.cb;
    oa = c.ca;
    break;
  default:
    orr = ir;
    og = ig;
    ob = ib;
    oa = ia;
    break;
  }
  const int32_t eFactor = st.eCcFactor;
  int32_t fr, fg, fb;
  // The low three bits pick the source of the factor, and bit 8 then turns f into 255 - f, so 40
  // becomes 215. Codes not listed start from 0. Only the local colour gives a separate factor per
  // channel; the alphas are spread over all three.
  switch (eFactor & 7) {
  case GR_COMBINE_FACTOR_LOCAL:
    fr = lr;
    fg = lg;
    fb = lb;
    break;
  case GR_COMBINE_FACTOR_OTHER_ALPHA: fr = fg = fb = oa; break;
  case GR_COMBINE_FACTOR_LOCAL_ALPHA: fr = fg = fb = la; break;
  case GR_COMBINE_FACTOR_TEXTURE_ALPHA: fr = fg = fb = ta; break;
  default: fr = fg = fb = 0; break;
  }
  if (eFactor == GR_COMBINE_FACTOR_ONE) fr = fg = fb = 255;
  else if (eFactor & 8) {
    fr = 255 - fr;
    fg = 255 - fg;
    fb = 255 - fb;
  }
  int32_t cr, cg, cb;
  switch (st.eCcFunction) {
  case GR_COMBINE_FUNCTION_ZERO: cr = cg = cb = 0; break;
  case GR_COMBINE_FUNCTION_LOCAL:
    cr = lr;
    cg = lg;
    cb = lb;
    break;
  case GR_COMBINE_FUNCTION_LOCAL_ALPHA: cr = cg = cb = la; break;
  case GR_COMBINE_FUNCTION_SCALE_OTHER:
    cr = fn_lScale(orr, fr);
    cg = fn_lScale(og, fg);
    cb = fn_lScale(ob, fb);
    break;
  case GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL:
    cr = fn_lScale(orr, fr) + lr;
    cg = fn_lScale(og, fg) + lg;
    cb = fn_lScale(ob, fb) + lb;
    break;
  case GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA:
    cr = fn_lScale(orr, fr) + la;
    cg = fn_lScale(og, fg) + la;
    cb = fn_lScale(ob, fb) + la;
    break;
  case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL:
    // The difference can be negative, which is why fn_lScale handles both signs. The result may
    // stay below 0 until the clamp after the switch.
    cr = fn_lScale(orr - lr, fr);
    cg = fn_lScale(og - lg, fg);
    cb = fn_lScale(ob - lb, fb);
    break;
  case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL:
    // Blends from local towards other by the factor. With other 50, local 200 and factor 128, the
    // difference -150 scales to -(150 x 129 >> 8) = -75, and adding local gives 125.
    cr = fn_lScale(orr - lr, fr) + lr;
    cg = fn_lScale(og - lg, fg) + lg;
    cb = fn_lScale(ob - lb, fb) + lb;
    break;
  case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL_ALPHA:
    cr = fn_lScale(orr - lr, fr) + la;
    cg = fn_lScale(og - lg, fg) + la;
    cb = fn_lScale(ob - lb, fb) + la;
    break;
  case GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL:
    // The same blend with an other colour of zero: local is scaled down by the factor, as -local x
    // f + local. Factor 255 gives 0 and factor 0 leaves local unchanged.
    cr = fn_lScale(-lr, fr) + lr;
    cg = fn_lScale(-lg, fg) + lg;
    cb = fn_lScale(-lb, fb) + lb;
    break;
  case GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL_ALPHA:
    cr = fn_lScale(-lr, fr) + la;
    cg = fn_lScale(-lg, fg) + la;
    cb = fn_lScale(-lb, fb) + la;
    break;
  default: cr = cg = cb = 0; break;
  }
  // Sums can reach 510 and differences -255, so the clamp comes before the inversion. 255 - c
  // stays within 0..255 only if c already does, and the fog and blend steps that follow count on
  // that range.
  cr = std::clamp(cr, 0, 255);
  cg = std::clamp(cg, 0, 255);
  cb = std::clamp(cb, 0, 255);
  if (st.bCcInvert) {
    cr = 255 - cr;
    cg = 255 - cg;
    cb = 255 - cb;
  }
  *p_r = cr;
  *p_g = cg;
  *p_b = cb;
}

// Texel addresses for a chunk: columns and row offsets after wrap or clamp, and the
// bilinear fractions (texel centres at +0.5, so the fraction is taken after -128).
#if defined(__SSE2__)
inline __m128i fn_xWrap(__m128i x, __m128i xMask, bool bClamp) {
  // The mask also wraps negative indices, because two's complement -1 has all its low bits set and
  // lands on the last texel.
  if (!bClamp) return _mm_and_si128(x, xMask);
  // SSE2 has no minimum or maximum for signed 32-bit lanes, so the clamp is built from compares:
  // negative lanes are cleared to 0, then lanes above the mask are replaced by the mask.
  x = _mm_andnot_si128(_mm_cmplt_epi32(x, _mm_setzero_si128()), x);
  const __m128i xOver = _mm_cmpgt_epi32(x, xMask);
  return _mm_or_si128(_mm_and_si128(xOver, xMask), _mm_andnot_si128(xOver, x));
}
#endif

#if defined(__SSE2__)
// A state's texture addressing, set up once per chunk.
struct stAddress {
  // The masks are width and height less one, and xShift is the power of two of the width that
  // turns a row number into an offset. The shift count sits in the low 64 bits of its register,
  // the form _mm_sll_epi32 reads. With both masks 0, as fn_vCompile leaves them for an unusable
  // texture, every address becomes texel 0.
  __m128i xMaskW, xMaskH, xShift;
  bool bClampS, bClampT;
  explicit stAddress(const stCompiled &c)
      : xMaskW(_mm_set1_epi32((int)c.ulTexMaskW)), xMaskH(_mm_set1_epi32((int)c.ulTexMaskH)),
        xShift(_mm_cvtsi32_si128(c.lTexShiftW)), bClampS(c.st.eClampS == GR_TEXTURECLAMP_CLAMP),
        bClampT(c.st.eClampT == GR_TEXTURECLAMP_CLAMP) {}
};
// Pixels j .. j + 3 of a chunk from their texel U and V in 1/256.
template <bool kBilinear>
inline void fn_vAddress4(const stAddress &ad, __m128i xU, __m128i xV, stChunk *p_k, int32_t j) {
  // The results are whole texel indices, row x width + column, not separate coordinates: a_lU is
  // the upper left texel, a_lU1 the upper right, a_lV the lower left and a_lV1 the lower right.
  // Point sampling writes a_lU alone. The stores are aligned and fill four slots, so j must be a
  // multiple of four.
  const __m128i xOne = _mm_set1_epi32(1);
  if constexpr (kBilinear) {
    const __m128i xHalf = _mm_set1_epi32(128), xFrac = _mm_set1_epi32(255);
    // Half a texel is taken off so that a sample at a texel's centre gets that texel alone: U =
    // 384, or 1.5 texels, becomes 256, column 1 with fraction 0. U = 64 becomes -64, which the
    // arithmetic shift floors to column -1 and the mask turns into fraction 192.
    xU = _mm_sub_epi32(xU, xHalf);
    xV = _mm_sub_epi32(xV, xHalf);
    _mm_store_si128((__m128i *)(p_k->a_lFu + j), _mm_and_si128(xU, xFrac));
    _mm_store_si128((__m128i *)(p_k->a_lFv + j), _mm_and_si128(xV, xFrac));
  }
  const __m128i xU0 = _mm_srai_epi32(xU, 8), xV0 = _mm_srai_epi32(xV, 8);
  const __m128i xCol0 = fn_xWrap(xU0, ad.xMaskW, ad.bClampS);
  const __m128i xRow0 = _mm_sll_epi32(fn_xWrap(xV0, ad.xMaskH, ad.bClampT), ad.xShift);
  _mm_store_si128((__m128i *)(p_k->a_lU + j), _mm_add_epi32(xRow0, xCol0));
  if constexpr (kBilinear) {
    // The neighbour is wrapped or clamped on its own instead of adding 1 to the finished address.
    // At the last column of a 256-wide texture it becomes column 0 when wrapping and column 255
    // again when clamping; adding 1 afterwards would step into the next row.
    const __m128i xCol1 = fn_xWrap(_mm_add_epi32(xU0, xOne), ad.xMaskW, ad.bClampS);
    const __m128i xRow1 = _mm_sll_epi32(fn_xWrap(_mm_add_epi32(xV0, xOne), ad.xMaskH, ad.bClampT), ad.xShift);
    _mm_store_si128((__m128i *)(p_k->a_lV + j), _mm_add_epi32(xRow1, xCol0));
    _mm_store_si128((__m128i *)(p_k->a_lU1 + j), _mm_add_epi32(xRow0, xCol1));
    _mm_store_si128((__m128i *)(p_k->a_lV1 + j), _mm_add_epi32(xRow1, xCol1));
  }
}
#else
// Pixel j of a chunk from its texel U and V in 1/256.
template <bool kBilinear> void fn_vAddress1(const stCompiled &c, int32_t U, int32_t V, stChunk *p_k, int32_t j) {
  // One pixel through the same steps as the vector form, with the same meaning for each index
  // array: half a texel off for bilinear, floor by arithmetic shift, then wrap or clamp. A row
  // shift of 8 puts row 3 at offset 768.
  const bool bClampS = c.st.eClampS == GR_TEXTURECLAMP_CLAMP;
  const bool bClampT = c.st.eClampT == GR_TEXTURECLAMP_CLAMP;
  if constexpr (kBilinear) {
    U -= 128;
    V -= 128;
    p_k->a_lFu[j] = U & 255;
    p_k->a_lFv[j] = V & 255;
  }
  const int32_t lCol0 = fn_lWrap(U >> 8, c.ulTexMaskW, bClampS);
  const int32_t lRow0 = fn_lWrap(V >> 8, c.ulTexMaskH, bClampT) << c.lTexShiftW;
  p_k->a_lU[j] = lRow0 + lCol0;
  if constexpr (kBilinear) {
    const int32_t lCol1 = fn_lWrap((U >> 8) + 1, c.ulTexMaskW, bClampS);
    const int32_t lRow1 = fn_lWrap((V >> 8) + 1, c.ulTexMaskH, bClampT) << c.lTexShiftW;
    p_k->a_lV[j] = lRow1 + lCol0;
    p_k->a_lU1[j] = lRow0 + lCol1;
    p_k->a_lV1[j] = lRow1 + lCol1;
  }
}
#endif

// ulIndex counts texels, so the 16-bit format doubles it to get a byte offset and copies the two
// bytes out, which needs no alignment of the texel address. Intensity repeats its byte in all
// three channels, 0x40 giving 0x404040. The palette form reads c.p_stPalette, which has to be set
// whenever this format is drawn.
template <int kFmt> inline uint32_t fn_ulTexelAt(const stCompiled &c, uint32_t ulIndex) {
  if constexpr (kFmt == 1) {
    return c.p_stPalette->a_ulColour[c.p_ucTexels[ulIndex]];
  } else if constexpr (kFmt == 2) {
    return c.p_ucTexels[ulIndex] * 0x010101u;
  } else {
    uint16_t p;
    std::memcpy(&p, c.p_ucTexels + 2 * ulIndex, 2);
    return fn_ulExpand565(p);
  }
}

// The texel of pixel j of a chunk from its indices and fractions, palette applied.
template <int kFmt, bool kBilinear> inline uint32_t fn_ulTexelOf(const stCompiled &c, const stChunk &k, int32_t j) {
  // The right and lower indices and the fractions are written only by bilinear addressing, so they
  // may be read only in this branch; after point sampling those slots hold nothing useful.
  if constexpr (kBilinear)
    return fn_ulBilerp(fn_ulTexelAt<kFmt>(c, (uint32_t)k.a_lU[j]), fn_ulTexelAt<kFmt>(c, (uint32_t)k.a_lU1[j]),
                       fn_ulTexelAt<kFmt>(c, (uint32_t)k.a_lV[j]), fn_ulTexelAt<kFmt>(c, (uint32_t)k.a_lV1[j]),
                       (uint32_t)k.a_lFu[j], (uint32_t)k.a_lFv[j]);
  else return fn_ulTexelAt<kFmt>(c, (uint32_t)k.a_lU[j]);
}

#if defined(__SSE2__)
inline __m128i fn_xFloorSat(__m128 x) {
  x = _mm_and_ps(x, _mm_cmpord_ps(x, x)); // NaN gives 0
  // The limit of 2^30 keeps the conversion inside 32 bits and leaves room for the half texel and
  // the neighbour column that fn_vAddress4 subtracts and adds later.
  x = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-1073741824.0f)), _mm_set1_ps(1073741824.0f));
  const __m128i t = _mm_cvttps_epi32(x);
  return _mm_add_epi32(t, _mm_castps_si128(_mm_cmplt_ps(x, _mm_cvtepi32_ps(t))));
}
#endif

#if defined(__SSE2__)
// The 16-bit depth value of four pixels from their w (0 up to w = 1, saturated at the top).
inline __m128i fn_xDepthOfW(__m128 xW) {
  // Reads the depth straight from the float's bits: shifting by 11 leaves the exponent above 12
  // mantissa bits, and taking off 127 << 12 makes w = 1 the zero point. So w = 2 gives 4096, w = 3
  // gives 6144, and each doubling of w adds another 4096.
  const __m128i xBits = _mm_castps_si128(xW);
  __m128i xD = _mm_sub_epi32(_mm_srli_epi32(xBits, 11), _mm_set1_epi32(127 << 12));
  // 143 << 23 is the bit pattern of 65536.0. From there up, infinity included, the compare sets
  // all bits and the mask below cuts them to 0xFFFF. Values of w that are negative, NaN or not
  // above 1 fail the float compare and give 0.
  xD = _mm_or_si128(xD, _mm_cmpgt_epi32(xBits, _mm_set1_epi32((143 << 23) - 1)));
  return _mm_and_si128(xD,
                       _mm_and_si128(_mm_castps_si128(_mm_cmpgt_ps(xW, _mm_set1_ps(1.0f))), _mm_set1_epi32(0xFFFF)));
}
// Texel addresses of pixels j .. j + 3 from s/w, t/w, the texture's w and the larger side.
template <bool kBilinear>
inline void fn_vTexel4(const stAddress &ad, __m128 xS, __m128 xT, __m128 xTw, __m128 xL, stChunk *p_k, int32_t j) {
  // Multiplying s/w by w gives back s, and the texture's larger side turns it into 1/256 texel: s
  // = 128 on a side of 64 gives 8192, which is texel 32. Both axes use the larger side, so a
  // texture that is not square keeps one scale.
  fn_vAddress4<kBilinear>(ad, fn_xFloorSat(_mm_mul_ps(_mm_mul_ps(xS, xTw), xL)),
                          fn_xFloorSat(_mm_mul_ps(_mm_mul_ps(xT, xTw), xL)), p_k, j);
}
#endif

// Per-chunk first pass: depth value from w and, with a texture, the texel addresses.
template <bool kTex, bool kBilinear>
void fn_vFirstPass(const stCompiled &c, const stSpan &s, int32_t i0, int32_t n, stChunk *p_k) {
  // The wide version may be absent or may decline by returning false; the code below then does the
  // whole chunk, so a decline must not count as partly done. i0 is the chunk's first pixel counted
  // from the span's start, not a screen column.
  if (c.p_fnFirstPassWide != nullptr && c.p_fnFirstPassWide(c, s, i0, n, p_k)) return;
  const float fL = (float)c.st.lTexLarge;
  const bool bTmuOow = c.needs.bTmuOow;
#if defined(__SSE2__)
  // The span's values held here: the chunk's stores could alias them otherwise.
  const __m128 xStep = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
  const __m128 xOne = _mm_set1_ps(1.0f), xL = _mm_set1_ps(fL);
  const __m128 xOow0 = _mm_set1_ps(s.oow), xDoow = _mm_set1_ps(s.doow);
  const __m128 xSow0 = _mm_set1_ps(s.sow), xDsow = _mm_set1_ps(s.dsow);
  const __m128 xTow0 = _mm_set1_ps(s.tow), xDtow = _mm_set1_ps(s.dtow);
  const __m128 xToow0 = _mm_set1_ps(s.toow), xDtoow = _mm_set1_ps(s.dtoow);
  const stAddress ad(c);
  // Runs in fours, so the last round may fill up to three slots past n. The chunk arrays need that
  // room, and the bilinear texel pass relies on those extra addresses when n is odd.
  for (int32_t j = 0; j < n; j += 4) {
    // Each pixel's values come from the start plus step times index, not from repeated adding, so
    // rounding errors do not pile up and the place where a chunk begins does not change a pixel.
    const __m128 xI = _mm_add_ps(_mm_set1_ps((float)(i0 + j)), xStep);
    const __m128 xW = _mm_div_ps(xOne, _mm_add_ps(xOow0, _mm_mul_ps(xDoow, xI)));
    _mm_store_si128((__m128i *)(p_k->a_lDepth + j), fn_xDepthOfW(xW));
    if constexpr (kTex) {
      // Only when bTmuOow is set does the texture divide by its own 1/w; otherwise it shares the w
      // used for depth and a second division is saved.
      const __m128 xTw = bTmuOow ? _mm_div_ps(xOne, _mm_add_ps(xToow0, _mm_mul_ps(xDtoow, xI))) : xW;
      fn_vTexel4<kBilinear>(ad, _mm_add_ps(xSow0, _mm_mul_ps(xDsow, xI)), _mm_add_ps(xTow0, _mm_mul_ps(xDtow, xI)), xTw,
                            xL, p_k, j);
    }
  }
#else
  for (int32_t j = 0; j < n; ++j) {
    const float fI = (float)(i0 + j);
    // The scalar form uses the same order of operations: the index times the step first, then the
    // start, then one division per pixel.
    const float w = 1.0f / (s.oow + s.doow * fI);
    p_k->a_lDepth[j] = fn_uwDepthFromW(w);
    if constexpr (kTex) {
      const float tw = bTmuOow ? 1.0f / (s.toow + s.dtoow * fI) : w;
      fn_vAddress1<kBilinear>(c, fn_lFloorSat((s.sow + s.dsow * fI) * tw * fL),
                              fn_lFloorSat((s.tow + s.dtow * fI) * tw * fL), p_k, j);
    }
  }
#endif
}

#if defined(__SSE2__)
// A texel in the low 64 bits, one 16-bit lane per channel (blue first): the palette
// already holds its colours that way.
template <int kFmt> inline __m128i fn_xTexel16(const stCompiled &c, uint32_t ulIndex) {
  if constexpr (kFmt == 1)
    return _mm_loadl_epi64((const __m128i *)(c.p_stPalette->a_ullPal16.data() + c.p_ucTexels[ulIndex]));
  else return _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)fn_ulTexelAt<kFmt>(c, ulIndex)), _mm_setzero_si128());
}
// Weights of the pixels j and j + 1, each spread over its half's four 16-bit lanes.
inline __m128i fn_xPairWeights(const int32_t *p_l) {
  // Each weight is doubled into two 32-bit lanes, then its lowest 16-bit word is spread over its
  // half. Only that word is kept, which is enough for fractions 0..255.
  const __m128i x = _mm_loadl_epi64((const __m128i *)p_l);
  const __m128i xAABB = _mm_unpacklo_epi32(x, x);
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(xAABB, 0), 0);
}

// Texels of a chunk, palette applied; bilinear runs pixels in pairs.
template <int kFmt, bool kBilinear> void fn_vTexelPass(const stCompiled &c, int32_t n, stChunk *p_k) {
  // Only the palette format with bilinear filtering has a wide version to try. As with the first
  // pass, a false return leaves the whole chunk to the code below.
  if constexpr (kFmt == 1 && kBilinear)
    if (c.p_fnTexelPassWide != nullptr && c.p_fnTexelPassWide(c, n, p_k)) return;
  stChunk &k = *p_k;
  int32_t j = 0;
  if constexpr (kBilinear) {
    // Pairs of pixels; the arrays run in fours, so a pair past n only fills spare slots.
    // The arithmetic of fn_ulBilerp on both pixels at once.
    const __m128i x256 = _mm_set1_epi16(256);
    for (; j < n; j += 2) {
      auto fn_xPair = [&](const int32_t *p_l) {
        return _mm_unpacklo_epi64(fn_xTexel16<kFmt>(c, (uint32_t)p_l[j]), fn_xTexel16<kFmt>(c, (uint32_t)p_l[j + 1]));
      };
      const __m128i x00 = fn_xPair(k.a_lU), x10 = fn_xPair(k.a_lU1), x01 = fn_xPair(k.a_lV), x11 = fn_xPair(k.a_lV1);
      const __m128i xFu = fn_xPairWeights(k.a_lFu + j), xFv = fn_xPairWeights(k.a_lFv + j);
      const __m128i xGu = _mm_sub_epi16(x256, xFu), xGv = _mm_sub_epi16(x256, xFv);
      const __m128i xRow0 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x00, xGu), _mm_mullo_epi16(x10, xFu)), 8);
      const __m128i xRow1 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x01, xGu), _mm_mullo_epi16(x11, xFu)), 8);
      const __m128i xSum = _mm_add_epi16(_mm_mullo_epi16(xRow0, xGv), _mm_mullo_epi16(xRow1, xFv));
      _mm_storel_epi64((__m128i *)(k.a_ulTex + j), _mm_packus_epi16(_mm_srli_epi16(xSum, 8), _mm_setzero_si128()));
    }
  }
  // After the bilinear loop j has already reached n, so this loop does work only for point
  // sampling, where each pixel is a single read through a_lU.
  for (; j < n; ++j) k.a_ulTex[j] = fn_ulTexelOf<kFmt, kBilinear>(c, k, j);
}

#endif

#if defined(__SSE2__)
// 32-bit lanes (values 0..65535) to 16-bit lanes.
inline __m128i fn_xPack16(__m128i lo, __m128i hi) {
  // SSE2 can only narrow 32-bit lanes with signed saturation, so the range 0..65535 is moved down
  // by 32768 for the pack and moved back by flipping the top bit: 40000 goes in as 7232 and comes
  // out as 40000 again. Without the shift all values above 32767 would saturate.
  const __m128i xBias = _mm_set1_epi32(32768);
  return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(lo, xBias), _mm_sub_epi32(hi, xBias)),
                       _mm_set1_epi16((short)0x8000));
}

// The span for the common states, four or eight pixels at a time: the same arithmetic as
// fn_vSpanT (which handles every other case), so either gives the same pixels.
template <int kFmt, bool kBilinear, bool kFog, int kBlend>
void fn_vSpanFast(const stCompiled &c, const stSpan &s, uint16_t *p_uwColour, uint16_t *p_uwDepth) {
  // Relies on what fn_vSpanT checked before the call and tests none of it again: colours within
  // 0..255 over the whole span, a combine kind other than general, and a depth mode that compares
  // the pixel's own depth. Each chunk runs addresses, texels, the pass mask, then colour in groups
  // of eight.
  const stState &st = c.st;
  const bool bDepth = st.eDepthMode != GR_DEPTHBUFFER_DISABLE;
  const bool bDepthWrite = bDepth && st.bDepthMask;
  const bool bOow = c.needs.bOow;
  const int32_t lBias = st.lBias, eDepthFunc = st.eDepthFunc;
  const bool bChroma = kFmt != 0 && st.bChroma;
  // Only the low 24 bits of the key take part, matching intensity and RGB565 texels, whose top
  // byte is empty.
  const uint32_t ulKey = st.ulChromaKey & 0xFFFFFFu;
  const bool bTexZero = kFmt != 0 && st.eTexCombine == GR_COMBINE_FUNCTION_ZERO;
  const bool bAlphaConst = st.eAlphaSource == GR_ALPHASOURCE_CC_ALPHA;
  const __m128i x255 = _mm_set1_epi32(255);
  // The span's lines of both buffers are asked for at once: they come in side by side
  // rather than one after the other as the pixels reach them.
  fn_vPrefetchPixels(p_uwColour + s.x0, p_uwColour + s.x1);
  if (bDepth) fn_vPrefetchPixels(p_uwDepth + s.x0, p_uwDepth + s.x1);
  stChunk k;
  // In range, a 16.16 colour is below 256 << 16, or 2^24, so 32-bit lanes can carry what fn_vSpanT
  // steps in 64 bits.
  int32_t r = (int32_t)s.r, g = (int32_t)s.g, b = (int32_t)s.b, a = (int32_t)s.a;
  const int32_t dr = (int32_t)s.dr, dg = (int32_t)s.dg, db = (int32_t)s.db, da = (int32_t)s.da;
  for (int32_t x0 = s.x0; x0 < s.x1; x0 += C_lChunk) {
    const int32_t n = std::min(C_lChunk, s.x1 - x0);
    // A texture implies 1/w: the first pass addresses its texels.
    if (bOow) fn_vFirstPass<kFmt != 0, kBilinear>(c, s, x0 - s.x0, n, &k);
    // Needs the addresses the first pass has just written. That pass runs for each textured state
    // because fn_stNeeds sets bOow whenever it sets bTex.
    if constexpr (kFmt != 0) fn_vTexelPass<kFmt, kBilinear>(c, n, &k);
    // Depth test, chroma key and fog weight, four pixels at a time; the pixels past the
    // last four one at a time below, with the same arithmetic.
    int32_t lAny = 0;
    int32_t jScalar = 0;
    {
      const __m128i xKey = _mm_set1_epi32((int)ulKey), xBias = _mm_set1_epi32(lBias);
      const __m128i xTop = _mm_set1_epi32(0xFFFF), xOnes = _mm_set1_epi32(-1);
      // Without 1/w every pixel's depth is 0: its biased depth is the same for all.
      const __m128i xDvFlat = _mm_set1_epi32(std::clamp(lBias, 0, 0xFFFF));
      __m128i xAny = _mm_setzero_si128();
      for (; jScalar + 4 <= n; jScalar += 4) {
        __m128i xDv = xDvFlat;
        if (bOow) {
          xDv = _mm_load_si128((const __m128i *)(k.a_lDepth + jScalar));
          if (lBias != 0) { // clamped to 0..0xFFFF
            xDv = _mm_add_epi32(xDv, xBias);
            xDv = _mm_andnot_si128(_mm_cmplt_epi32(xDv, _mm_setzero_si128()), xDv);
            const __m128i xOver = _mm_cmpgt_epi32(xDv, xTop);
            xDv = _mm_or_si128(_mm_and_si128(xOver, xTop), _mm_andnot_si128(xOver, xDv));
          }
        }
        __m128i xPass = xOnes;
        if (bDepth) {
          const __m128i xStored =
              _mm_unpacklo_epi16(_mm_loadl_epi64((const __m128i *)(p_uwDepth + x0 + jScalar)), _mm_setzero_si128());
          // SSE2 compares signed lanes for less, equal and greater only, so the other tests invert
          // the opposite one: less-or-equal is not greater. Signed compares suit these values
          // because a 16-bit depth widened to 32 bits is never negative. A code without a case
          // leaves every lane passing, as fn_bCompare does.
          switch (eDepthFunc) {
          case GR_CMP_NEVER: xPass = _mm_setzero_si128(); break;
          case GR_CMP_LESS: xPass = _mm_cmplt_epi32(xDv, xStored); break;
          case GR_CMP_EQUAL: xPass = _mm_cmpeq_epi32(xDv, xStored); break;
          case GR_CMP_LEQUAL: xPass = _mm_xor_si128(_mm_cmpgt_epi32(xDv, xStored), xOnes); break;
          case GR_CMP_GREATER: xPass = _mm_cmpgt_epi32(xDv, xStored); break;
          case GR_CMP_NOTEQUAL: xPass = _mm_xor_si128(_mm_cmpeq_epi32(xDv, xStored), xOnes); break;
          case GR_CMP_GEQUAL: xPass = _mm_xor_si128(_mm_cmplt_epi32(xDv, xStored), xOnes); break;
          default: break;
          }
        }
        if constexpr (kFmt != 0) {
          const __m128i xT = _mm_load_si128((const __m128i *)(k.a_ulTex + jScalar));
          // The key is compared with the fetched texel, and only afterwards is the texel cleared
          // for a zero texture combine. In the other order each pixel would be tested as black.
          if (bChroma) xPass = _mm_andnot_si128(_mm_cmpeq_epi32(xT, xKey), xPass);
          if (bTexZero) _mm_store_si128((__m128i *)(k.a_ulTex + jScalar), _mm_setzero_si128());
        }
        _mm_store_si128((__m128i *)(k.a_lPass + jScalar), xPass);
        _mm_store_si128((__m128i *)(k.a_lDv + jScalar), xDv);
        xAny = _mm_or_si128(xAny, xPass);
      }
      lAny = _mm_movemask_epi8(xAny);
      if constexpr (kFog) {
        // The fog weight as below, four at a time: one table read per pixel (fog by the
        // table reads 1/w, so the depth values are there).
        const int32_t *p_lFog = c.p_stFog->a_lStep.data();
        const __m128i xLow = _mm_set1_epi32(0xFFFF);
        // Depth bits 10 to 15 choose one of 64 slots and bits 2 to 9 the fraction between slots.
        // Depth 5000 is slot 4 with fraction 226; entries 40 and 60 give 40 + (20 x 226 >> 8) =
        // 57.
        for (int32_t j = 0; j < jScalar; j += 4) {
          const __m128i xD = _mm_load_si128((const __m128i *)(k.a_lDepth + j));
          const __m128i xE = _mm_set_epi32(p_lFog[k.a_lDepth[j + 3] >> 10], p_lFog[k.a_lDepth[j + 2] >> 10],
                                           p_lFog[k.a_lDepth[j + 1] >> 10], p_lFog[k.a_lDepth[j] >> 10]);
          const __m128i xFrac = _mm_and_si128(_mm_srli_epi32(xD, 2), x255);
          // madd: the step's high half (its sign) meets the fraction's zero high half.
          const __m128i xF =
              _mm_add_epi32(_mm_and_si128(xE, xLow), _mm_srai_epi32(_mm_madd_epi16(_mm_srai_epi32(xE, 16), xFrac), 8));
          // Adding the weight's top bit turns 255 into 256, so full fog replaces the colour
          // completely and none of it is left over.
          _mm_store_si128((__m128i *)(k.a_lFog + j), _mm_add_epi32(xF, _mm_srli_epi32(xF, 7)));
        }
      }
    }
    // Takes the last one to three pixels of the chunk singly, so the depth buffer is not read past
    // the span's end. It must leave the same masks, depths and fog weights as the vector loop,
    // since the colour stage does not know which loop filled a slot.
    for (int32_t j = jScalar; j < n; ++j) {
      int32_t lDepth = 0, lDv = 0;
      if (bOow) {
        lDepth = k.a_lDepth[j];
        lDv = std::clamp(lDepth + lBias, 0, 0xFFFF);
      }
      bool bPass = true;
      if (bDepth) {
        const int32_t lStored = p_uwDepth[x0 + j];
        bPass = eDepthFunc == GR_CMP_LESS ? lDv < lStored : fn_bCompare(eDepthFunc, lDv, lStored);
      }
      if constexpr (kFmt != 0) {
        if (bChroma && k.a_ulTex[j] == ulKey) bPass = false;
        if (bTexZero) k.a_ulTex[j] = 0;
      }
      k.a_lPass[j] = bPass ? -1 : 0;
      lAny |= (int32_t)bPass;
      k.a_lDv[j] = lDv;
      if constexpr (kFog) {
        const int32_t lSlot = lDepth >> 10, lFrac = (lDepth >> 2) & 255;
        // Slot 63 has no right neighbour and uses itself, which keeps the weight flat over the
        // last slot.
        const int32_t t0 = c.p_stFog->a_ucTable[lSlot], t1 = c.p_stFog->a_ucTable[lSlot < 63 ? lSlot + 1 : 63];
        const int32_t f = t0 + (((t1 - t0) * lFrac) >> 8);
        k.a_lFog[j] = f + (f >> 7);
      }
    }
    // When no pixel of the chunk passes, combine, fog and blending are skipped, but the colours at
    // the bottom of the loop still move on for the next chunk.
    if (lAny) {
      // Interpolants: start + step x lane for lanes 0..3 and 4..7, then eight steps per
      // group (exact integers).
      auto fn_xStart = [&](int32_t v, int32_t d) { return _mm_set_epi32(v + 3 * d, v + 2 * d, v + d, v); };
      __m128i xR = fn_xStart(r, dr), xG = fn_xStart(g, dg), xB = fn_xStart(b, db), xA = fn_xStart(a, da);
      const __m128i xR4 = _mm_set1_epi32(4 * dr), xG4 = _mm_set1_epi32(4 * dg), xB4 = _mm_set1_epi32(4 * db),
                    xA4 = _mm_set1_epi32(4 * da);
      const __m128i xCa = _mm_set1_epi16((short)c.ca);
      for (int32_t j = 0; j < n; j += 8) {
        const __m128i xRh = _mm_add_epi32(xR, xR4), xGh = _mm_add_epi32(xG, xG4), xBh = _mm_add_epi32(xB, xB4),
                      xAh = _mm_add_epi32(xA, xA4);
        const __m128i xIr = fn_xInt16(xR, xRh), xIg = fn_xInt16(xG, xGh), xIb = fn_xInt16(xB, xBh);
        const __m128i xLa = bAlphaConst ? xCa : fn_xInt16(xA, xAh);
        // The colours advance eight pixels before the group can be skipped. Moving this below the
        // test would leave later groups with the colours of earlier pixels.
        xR = _mm_add_epi32(xRh, xR4);
        xG = _mm_add_epi32(xGh, xG4);
        xB = _mm_add_epi32(xBh, xB4);
        xA = _mm_add_epi32(xAh, xA4);
        // The 32-bit masks are 0 or -1, and the saturating pack keeps both values, so each becomes
        // a full 16-bit mask that lines up with its 565 pixel.
        const __m128i xMask16 = _mm_packs_epi32(_mm_load_si128((const __m128i *)(k.a_lPass + j)),
                                                _mm_load_si128((const __m128i *)(k.a_lPass + j + 4)));
        if (_mm_movemask_epi8(xMask16) == 0) continue;
        __m128i xT0 = _mm_setzero_si128(), xT1 = xT0, xFog = xT0;
        if constexpr (kFmt != 0) {
          xT0 = _mm_load_si128((const __m128i *)(k.a_ulTex + j));
          xT1 = _mm_load_si128((const __m128i *)(k.a_ulTex + j + 4));
        }
        if constexpr (kFog)
          xFog = _mm_packs_epi32(_mm_load_si128((const __m128i *)(k.a_lFog + j)),
                                 _mm_load_si128((const __m128i *)(k.a_lFog + j + 4)));
        // The last group of a span may be partial: never touch pixels past its end.
        const int32_t lCount = std::min(8, n - j);
        alignas(16) uint16_t a_uwOld[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        __m128i xOld;
        if (lCount == 8) {
          xOld = _mm_loadu_si128((const __m128i *)(p_uwColour + x0 + j));
        } else {
          for (int32_t q = 0; q < lCount; ++q) a_uwOld[q] = p_uwColour[x0 + j + q];
          xOld = _mm_load_si128((const __m128i *)a_uwOld);
        }
        const __m128i xNew = fn_x565<kFmt, kFog, kBlend>(c, xIr, xIg, xIb, xLa, xT0, xT1, xFog, xOld);
        // Pixels that failed get their old value back, which lets a full group be written in one
        // store without changing them.
        const __m128i xOut = _mm_or_si128(_mm_and_si128(xMask16, xNew), _mm_andnot_si128(xMask16, xOld));
        if (lCount == 8) {
          _mm_storeu_si128((__m128i *)(p_uwColour + x0 + j), xOut);
          if (bDepthWrite) {
            // The depth of the passing pixels, eight at a time (values 0..65535).
            const __m128i xNewD = fn_xPack16(_mm_load_si128((const __m128i *)(k.a_lDv + j)),
                                             _mm_load_si128((const __m128i *)(k.a_lDv + j + 4)));
            const __m128i xOldD = _mm_loadu_si128((const __m128i *)(p_uwDepth + x0 + j));
            _mm_storeu_si128((__m128i *)(p_uwDepth + x0 + j),
                             _mm_or_si128(_mm_and_si128(xMask16, xNewD), _mm_andnot_si128(xMask16, xOldD)));
          }
        } else {
          alignas(16) uint16_t a_uw[8];
          _mm_store_si128((__m128i *)a_uw, xOut);
          for (int32_t q = 0; q < lCount; ++q) p_uwColour[x0 + j + q] = a_uw[q];
          // A partial group writes depth pixel by pixel under the same pass flags, because an
          // eight-wide load or store would reach past the span's end.
          if (bDepthWrite)
            for (int32_t q = 0; q < lCount; ++q)
              if (k.a_lPass[j + q]) p_uwDepth[x0 + j + q] = (uint16_t)k.a_lDv[j + q];
        }
      }
    }
    // The start values move by a whole chunk here, as the loop above stepped only its own lane
    // copies. This happens for chunks that drew nothing too.
    r += dr * n;
    g += dg * n;
    b += db * n;
    a += da * n;
  }
}
#endif

#if defined(__SSE2__)
// The pixels of a small triangle in one pass, four at a time, with the arithmetic of
// fn_vSpanFast (so the pixels are the same as drawn span by span). Pixels come from
// any rows: depth and colour are read and written by offset.
template <int kFmt, bool kBilinear, bool kFog, int kBlend>
void fn_vBatchT(const stCompiled &c, stBatch *p_b, int32_t n, const stTarget &tg) {
  // Depth is tested for the whole batch before anything is written, so one pixel may appear only
  // once among the n entries; a second copy would be tested against the old depth. The runs of a
  // single triangle meet this. n must be at least 1, since the padding copies entry n - 1.
  const stState &st = c.st;
  stBatch &bt = *p_b;
  const bool bDepth = st.eDepthMode != GR_DEPTHBUFFER_DISABLE;
  const bool bDepthWrite = bDepth && st.bDepthMask;
  const bool bOow = c.needs.bOow;
  const int32_t lBias = st.lBias, eDepthFunc = st.eDepthFunc;
  const bool bChroma = kFmt != 0 && st.bChroma;
  const uint32_t ulKey = st.ulChromaKey & 0xFFFFFFu;
  const bool bTexZero = kFmt != 0 && st.eTexCombine == GR_COMBINE_FUNCTION_ZERO;
  const bool bAlphaConst = st.eAlphaSource == GR_ALPHASOURCE_CC_ALPHA;
  uint16_t *p_uwColour = tg.p_uwColour, *p_uwDepth = tg.p_uwDepth;
  // The last group of four is filled up with copies of the last pixel, never written.
  const int32_t n4 = (n + 3) & ~3;
  for (int32_t j = n; j < n4; ++j) {
    // The padding needs a real offset, because the depth test below reads the buffer at each of
    // the four offsets before it rejects the lanes past n.
    bt.a_lOffset[j] = bt.a_lOffset[n - 1];
    bt.a_fOow[j] = bt.a_fOow[n - 1];
    bt.a_fSow[j] = bt.a_fSow[n - 1];
    bt.a_fTow[j] = bt.a_fTow[n - 1];
    bt.a_fToow[j] = bt.a_fToow[n - 1];
    bt.a_lR[j] = bt.a_lR[n - 1];
    bt.a_lG[j] = bt.a_lG[n - 1];
    bt.a_lB[j] = bt.a_lB[n - 1];
    bt.a_lA[j] = bt.a_lA[n - 1];
  }
  stChunk k;
  if (bOow) {
    // Depth value and texel addresses, as fn_vFirstPass.
    const __m128 xOne = _mm_set1_ps(1.0f), xL = _mm_set1_ps((float)st.lTexLarge);
    const stAddress ad(c);
    for (int32_t j = 0; j < n4; j += 4) {
      // The batch already holds 1/w for each pixel, so there is no start and step to evaluate
      // here, unlike in fn_vFirstPass. The aligned loads need the batch arrays on 16-byte
      // boundaries.
      const __m128 xW = _mm_div_ps(xOne, _mm_load_ps(bt.a_fOow + j));
      _mm_store_si128((__m128i *)(k.a_lDepth + j), fn_xDepthOfW(xW));
      if constexpr (kFmt != 0) {
        const __m128 xTw = c.needs.bTmuOow ? _mm_div_ps(xOne, _mm_load_ps(bt.a_fToow + j)) : xW;
        fn_vTexel4<kBilinear>(ad, _mm_load_ps(bt.a_fSow + j), _mm_load_ps(bt.a_fTow + j), xTw, xL, &k, j);
      }
    }
  }
  if constexpr (kFmt != 0) fn_vTexelPass<kFmt, kBilinear>(c, n4, &k);
  // Depth test, chroma key and fog weight: the plain less-than test four at a time, as
  // the fast span; any other per pixel, as the span's scalar part.
  int32_t lAny = 0;
  int32_t jScalar = 0;
  // When this path is taken it covers all n4 entries, and the scalar loop below finds nothing
  // left. A zero bias means the depth values go into the comparison as they are, without a clamp.
  if (bOow && bDepth && eDepthFunc == GR_CMP_LESS && lBias == 0) {
    const __m128i xKey = _mm_set1_epi32((int)ulKey), xLane = _mm_set_epi32(3, 2, 1, 0), xN = _mm_set1_epi32(n);
    // Fetched even for states without fog; fn_vCompile points p_stFog at an empty table in that
    // case, so the pointer is never null.
    const int32_t *p_lFog = c.p_stFog->a_lStep.data();
    const __m128i xLow = _mm_set1_epi32(0xFFFF), x255 = _mm_set1_epi32(255);
    __m128i xAny = _mm_setzero_si128();
    for (; jScalar < n4; jScalar += 4) {
      const int32_t j = jScalar, *p_lOff = bt.a_lOffset + j;
      const __m128i xD = _mm_load_si128((const __m128i *)(k.a_lDepth + j));
      const __m128i xStored =
          _mm_set_epi32(p_uwDepth[p_lOff[3]], p_uwDepth[p_lOff[2]], p_uwDepth[p_lOff[1]], p_uwDepth[p_lOff[0]]);
      // The second compare is the lane's index against n, which stops the padding from passing.
      // With n = 5 and j = 4, only the first lane of the group can draw.
      __m128i xPass =
          _mm_and_si128(_mm_cmplt_epi32(xD, xStored), _mm_cmplt_epi32(_mm_add_epi32(_mm_set1_epi32(j), xLane), xN));
      if constexpr (kFmt != 0) {
        const __m128i xT = _mm_load_si128((const __m128i *)(k.a_ulTex + j));
        if (bChroma) xPass = _mm_andnot_si128(_mm_cmpeq_epi32(xT, xKey), xPass);
        if (bTexZero) _mm_store_si128((__m128i *)(k.a_ulTex + j), _mm_setzero_si128());
      }
      _mm_store_si128((__m128i *)(k.a_lPass + j), xPass);
      _mm_store_si128((__m128i *)(k.a_lDv + j), xD);
      xAny = _mm_or_si128(xAny, xPass);
      if constexpr (kFog) {
        const __m128i xE = _mm_set_epi32(p_lFog[k.a_lDepth[j + 3] >> 10], p_lFog[k.a_lDepth[j + 2] >> 10],
                                         p_lFog[k.a_lDepth[j + 1] >> 10], p_lFog[k.a_lDepth[j] >> 10]);
        const __m128i xFrac = _mm_and_si128(_mm_srli_epi32(xD, 2), x255);
        const __m128i xF =
            _mm_add_epi32(_mm_and_si128(xE, xLow), _mm_srai_epi32(_mm_madd_epi16(_mm_srai_epi32(xE, 16), xFrac), 8));
        _mm_store_si128((__m128i *)(k.a_lFog + j), _mm_add_epi32(xF, _mm_srli_epi32(xF, 7)));
      }
    }
    lAny = _mm_movemask_epi8(xAny);
  }
  for (int32_t j = jScalar; j < n4; ++j) {
    int32_t lDepth = 0, lDv = 0;
    if (bOow) {
      lDepth = k.a_lDepth[j];
      lDv = std::clamp(lDepth + lBias, 0, 0xFFFF);
    }
    // Starting from j < n keeps padded entries out, whatever the depth function says.
    bool bPass = j < n;
    if (bDepth) {
      const int32_t lStored = p_uwDepth[bt.a_lOffset[j]];
      bPass = bPass && (eDepthFunc == GR_CMP_LESS ? lDv < lStored : fn_bCompare(eDepthFunc, lDv, lStored));
    }
    if constexpr (kFmt != 0) {
      if (bChroma && k.a_ulTex[j] == ulKey) bPass = false;
      if (bTexZero) k.a_ulTex[j] = 0;
    }
    k.a_lPass[j] = bPass ? -1 : 0;
    lAny |= (int32_t)bPass;
    k.a_lDv[j] = lDv;
    if constexpr (kFog) {
      const int32_t lSlot = lDepth >> 10, lFrac = (lDepth >> 2) & 255;
      const int32_t t0 = c.p_stFog->a_ucTable[lSlot], t1 = c.p_stFog->a_ucTable[lSlot < 63 ? lSlot + 1 : 63];
      const int32_t f = t0 + (((t1 - t0) * lFrac) >> 8);
      k.a_lFog[j] = f + (f >> 7);
    }
  }
  if (!lAny) return;
  const __m128i xCa = _mm_set1_epi16((short)c.ca);
  auto fn_xLoad16 = [](const int32_t *p_l) {
    return _mm_packs_epi32(_mm_load_si128((const __m128i *)p_l), _mm_load_si128((const __m128i *)(p_l + 4)));
  };
  for (int32_t j = 0; j < n4; j += 8) {
    // Two bits a pixel; pixels past n (the second half of a last group of four) never pass.
    const int32_t lCount = std::min(8, n - j);
    // The pack gives two mask bits a pixel. With five pixels left the constant is (1 << 10) - 1,
    // which keeps their ten bits and drops the rest; this matters because the last four slots may
    // never have been filled.
    const int iMask = _mm_movemask_epi8(fn_xLoad16(k.a_lPass + j)) & ((1 << (2 * lCount)) - 1);
    if (iMask == 0) continue;
    const __m128i xIr = fn_xLoad16(bt.a_lR + j), xIg = fn_xLoad16(bt.a_lG + j), xIb = fn_xLoad16(bt.a_lB + j);
    const __m128i xLa = bAlphaConst ? xCa : fn_xLoad16(bt.a_lA + j);
    __m128i xT0 = _mm_setzero_si128(), xT1 = xT0, xFog = xT0;
    if constexpr (kFmt != 0) {
      xT0 = _mm_load_si128((const __m128i *)(k.a_ulTex + j));
      xT1 = _mm_load_si128((const __m128i *)(k.a_ulTex + j + 4));
    }
    if constexpr (kFog) xFog = fn_xLoad16(k.a_lFog + j);
    const int32_t *p_lOff = bt.a_lOffset + j;
    __m128i xOld = _mm_setzero_si128();
    // Opaque states skip reading the colour buffer: passing pixels are stored one by one below, so
    // no old value is needed to merge with.
    if constexpr (kBlend != 0) {
      alignas(16) uint16_t a_uwOld[8] = {0, 0, 0, 0, 0, 0, 0, 0};
      for (int32_t q = 0; q < lCount; ++q) a_uwOld[q] = p_uwColour[p_lOff[q]];
      xOld = _mm_load_si128((const __m128i *)a_uwOld);
    }
    alignas(16) uint16_t a_uw565[8];
    _mm_store_si128((__m128i *)a_uw565, fn_x565<kFmt, kFog, kBlend>(c, xIr, xIg, xIb, xLa, xT0, xT1, xFog, xOld));
    for (int32_t q = 0; q < lCount; ++q)
      if (iMask & (1 << (2 * q))) {
        // The offsets may lie on different rows, so each passing pixel is stored on its own.
        // Failed pixels are not touched at all, unlike in the span version, which writes their old
        // colour back.
        p_uwColour[p_lOff[q]] = a_uw565[q];
        if (bDepthWrite) p_uwDepth[p_lOff[q]] = (uint16_t)k.a_lDv[j + q];
      }
  }
}

// The default stands for kind 5. Kind 2, the free factor pair, must not come here; fn_vCompile
// gives such states no batch function at all.
template <int kFmt, bool kBilinear, bool kFog> tdpfnBatch fn_p_fnPickBatchBlend(int iBlend) {
  switch (iBlend) {
  case 0: return &fn_vBatchT<kFmt, kBilinear, kFog, 0>;
  case 1: return &fn_vBatchT<kFmt, kBilinear, kFog, 1>;
  case 3: return &fn_vBatchT<kFmt, kBilinear, kFog, 3>;
  case 4: return &fn_vBatchT<kFmt, kBilinear, kFog, 4>;
  default: return &fn_vBatchT<kFmt, kBilinear, kFog, 5>;
  }
}
template <int kFmt, bool kBilinear> tdpfnBatch fn_p_fnPickBatch(bool bFog, int iBlend) {
  return bFog ? fn_p_fnPickBatchBlend<kFmt, kBilinear, true>(iBlend)
              : fn_p_fnPickBatchBlend<kFmt, kBilinear, false>(iBlend);
}
#endif

// kFmt: 0 no texture, 1 palette index, 2 intensity, 3 RGB565.
// kBlend: 0 opaque, 1 source alpha over, 2 any factor pair, 3 source alpha added
// (SRC_ALPHA, ONE), 4 destination times source alpha (ZERO, SRC_ALPHA), 5 destination times
// one less the source colour (ZERO, ONE_MINUS_SRC_COLOR).
template <int kFmt, bool kBilinear, bool kFog, int kBlend>
void fn_vSpanT(const stCompiled &c, const stSpan &s, uint16_t *p_uwColour, uint16_t *p_uwDepth) {
  // Handles every state, and hands the span to a faster path when its conditions allow. The loop
  // below goes pixel by pixel in the order depth test, texel, chroma key, combine, fog, blend,
  // write; a failed test leaves both buffers alone.
  const stState &st = c.st;
  const bool bDepth = st.eDepthMode != GR_DEPTHBUFFER_DISABLE;
  // In this mode the clamped bias, the same for all pixels, is compared with the stored depth,
  // while a depth write still stores the pixel's own biased depth. The faster paths compare the
  // pixel's depth only and are therefore bypassed.
  const bool bCompareBias = st.eDepthMode == GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS;
  const bool bDepthWrite = bDepth && st.bDepthMask;
  const bool bOow = c.needs.bOow;
  const int32_t lBias = st.lBias;
  const int32_t lBiasClamped = std::clamp(lBias, 0, 0xFFFF);
  const int32_t eDepthFunc = st.eDepthFunc;
  const bool bChroma = kFmt != 0 && st.bChroma;
  const uint32_t ulKey = st.ulChromaKey & 0xFFFFFFu;
  const bool bTexZero = kFmt != 0 && st.eTexCombine == GR_COMBINE_FUNCTION_ZERO;
  const int32_t eKind = c.eCombineKind;
  const bool bAlphaConst = st.eAlphaSource == GR_ALPHASOURCE_CC_ALPHA;
  stChunk k;
  int64_t r = s.r, g = s.g, b = s.b, a = s.a;
  // Linear interpolants peak at the span's ends: when both ends lie in 0..255 no pixel
  // needs clamping.
  auto fn_bIn = [&](int64_t v0, int64_t dv) {
    // The last pixel lies width - 1 steps from the first: start 10 and step 1 over 20 pixels end
    // at 29. Counting the full width would reject spans whose last pixel is still in range.
    const int64_t v1 = v0 + dv * (int64_t)(s.x1 - s.x0 - 1);
    return v0 >= 0 && v1 >= 0 && v0 < (256 << 16) && v1 < (256 << 16);
  };
  // A triangle already found in range saves the four end checks. Otherwise each span decides for
  // itself, so a single steep triangle can still have spans that need no clamping.
  const bool bInRange =
      s.bInRange || (fn_bIn(s.r, s.dr) && fn_bIn(s.g, s.dg) && fn_bIn(s.b, s.db) && fn_bIn(s.a, s.da));
#if defined(__SSE2__)
  if constexpr (kBlend != 2) {
    if (bInRange && eKind != C_lCombineGeneral && !bCompareBias) {
      // The wide span may be absent, or return false to decline; the span then goes on to the next
      // choice as if nothing had been tried.
      if (c.p_fnSpanWide != nullptr && c.p_fnSpanWide(c, s, p_uwColour, p_uwDepth)) return;
      // Short spans (small triangles) run faster one pixel at a time.
      if (s.x1 - s.x0 >= 12) {
        fn_vSpanFast<kFmt, kBilinear, kFog, kBlend>(c, s, p_uwColour, p_uwDepth);
        return;
      }
    }
  }
#endif
  for (int32_t x0 = s.x0; x0 < s.x1; x0 += C_lChunk) {
    const int32_t n = std::min(C_lChunk, s.x1 - x0);
    if (bOow) fn_vFirstPass<kFmt != 0, kBilinear>(c, s, x0 - s.x0, n, &k);
    // The colours step in the loop header, so the continue statements of a failed depth test or
    // chroma key still move them on to the next pixel.
    for (int32_t j = 0; j < n; ++j, r += s.dr, g += s.dg, b += s.db, a += s.da) {
      const int32_t x = x0 + j;
      int32_t lDepth = 0, lDv = 0;
      if (bOow) {
        lDepth = k.a_lDepth[j];
        lDv = std::clamp(lDepth + lBias, 0, 0xFFFF);
      }
      if (bDepth) {
        const int32_t lCmp = bCompareBias ? lBiasClamped : lDv;
        if (eDepthFunc == GR_CMP_LESS) {
          if (lCmp >= p_uwDepth[x]) continue;
        } else if (!fn_bCompare(eDepthFunc, lCmp, p_uwDepth[x])) {
          continue;
        }
      }
      // Texel fetch (palette applied now), then the chroma key on the texel.
      uint32_t ulTex = 0;
      int32_t ta = 255;
      if constexpr (kFmt != 0) {
        // The fetch comes after the depth test, so hidden pixels cost no texel reads or filtering.
        ulTex = fn_ulTexelOf<kFmt, kBilinear>(c, k, j);
        if (bChroma && ulTex == ulKey) continue;
        if (bTexZero) {
          ulTex = 0;
          ta = 0;
        }
      }
      int32_t ir, ig, ib, ia;
      if (bInRange) {
        ir = (int32_t)(r >> 16);
        ig = (int32_t)(g >> 16);
        ib = (int32_t)(b >> 16);
        ia = (int32_t)(a >> 16);
      } else {
        // The clamp applies to the value read, not to the running colour, which keeps its exact
        // sum. A colour that leaves the range and returns is right again at the pixel where it
        // returns.
        ir = fn_lClamp255(r >> 16);
        ig = fn_lClamp255(g >> 16);
        ib = fn_lClamp255(b >> 16);
        ia = fn_lClamp255(a >> 16);
      }
      const int32_t la = bAlphaConst ? c.ca : ia;
      const int32_t tr = (int32_t)(ulTex >> 16) & 255, tg = (int32_t)(ulTex >> 8) & 255, tb = (int32_t)ulTex & 255;
      int32_t cr, cg, cb;
      switch (eKind) { // the same results as the general combine, without its branches
      case C_lCombineDecal:
        cr = tr;
        cg = tg;
        cb = tb;
        break;
      case C_lCombineTexGouraud: {
        // The stretched alpha makes this the general scale-other-add-local by local alpha. With
        // texel 200, alpha 128 and iterated colour 50 it is (200 x 129 >> 8) + 50 = 150; only the
        // upper limit needs checking because both terms are positive.
        const int32_t f = la + (la >> 7);
        cr = std::min(255, ((tr * f) >> 8) + ir);
        cg = std::min(255, ((tg * f) >> 8) + ig);
        cb = std::min(255, ((tb * f) >> 8) + ib);
        break;
      }
      case C_lCombineTexTimesIter:
        // No upper clamp is needed: the largest product is 255 x 256 >> 8 = 255.
        cr = (tr * (ir + (ir >> 7))) >> 8;
        cg = (tg * (ig + (ig >> 7))) >> 8;
        cb = (tb * (ib + (ib >> 7))) >> 8;
        break;
      case C_lCombineConstGouraud: {
        const int32_t f = la + (la >> 7);
        cr = std::min(255, ((c.cr * f) >> 8) + ir);
        cg = std::min(255, ((c.cg * f) >> 8) + ig);
        cb = std::min(255, ((c.cb * f) >> 8) + ib);
        break;
      }
      case C_lCombineTexTimesAlpha: {
        const int32_t f = la + (la >> 7);
        cr = (tr * f) >> 8;
        cg = (tg * f) >> 8;
        cb = (tb * f) >> 8;
        break;
      }
      case C_lCombineConstant:
        cr = c.cr;
        cg = c.cg;
        cb = c.cb;
        break;
      case C_lCombineIterated:
        cr = ir;
        cg = ig;
        cb = ib;
        break;
      default: fn_vCombine(c, ulTex, ta, ir, ig, ib, ia, la, lDepth, &cr, &cg, &cb); break;
      }
      // Table fog by the pixel's w.
      if constexpr (kFog) {
        const int32_t lSlot = lDepth >> 10, lFrac = (lDepth >> 2) & 255;
        const int32_t t0 = c.p_stFog->a_ucTable[lSlot], t1 = c.p_stFog->a_ucTable[lSlot < 63 ? lSlot + 1 : 63];
        int32_t f = t0 + (((t1 - t0) * lFrac) >> 8);
        f += f >> 7;
        // Mixes towards the fog colour with weights that sum to 256: colour 100, fog 200 and f =
        // 64 give (100 x 192 + 200 x 64) >> 8 = 125. Fog comes after the combine and before
        // blending, so the destination pixel is not fogged again.
        cr = (cr * (256 - f) + c.fr * f) >> 8;
        cg = (cg * (256 - f) + c.fg * f) >> 8;
        cb = (cb * (256 - f) + c.fb * f) >> 8;
      }
      if constexpr (kBlend != 0) {
        const uint32_t p = p_uwColour[x];
        const int32_t r5 = (int32_t)(p >> 11) & 31, g6 = (int32_t)(p >> 5) & 63, b5 = (int32_t)p & 31;
        // The stored pixel is widened to eight bits by repeating its top bits, so both sides of
        // the blend share one scale and a full 31 or 63 counts as 255.
        const int32_t dr = (r5 << 3) | (r5 >> 2), dg = (g6 << 2) | (g6 >> 4), db = (b5 << 3) | (b5 >> 2);
        if constexpr (kBlend == 1) {
          // The weights sum to 256, so the result cannot exceed 255 and needs no clamp, unlike the
          // free pairs below, where ONE with ONE can give 200 + 100 = 300.
          const int32_t fs = la + (la >> 7), fd = 256 - fs;
          cr = (cr * fs + dr * fd) >> 8;
          cg = (cg * fs + dg * fd) >> 8;
          cb = (cb * fs + db * fd) >> 8;
        } else {
          const int32_t eS = st.eBlendSrc, eD = st.eBlendDst;
          // Both factors are worked out from the channel's old cr before the assignment replaces
          // it. Each channel reads only itself, so the order of the three statements does not
          // matter.
          cr = std::min(
              255, (cr * fn_lBlendFactor(eS, true, cr, dr, la) + dr * fn_lBlendFactor(eD, false, cr, dr, la)) >> 8);
          cg = std::min(
              255, (cg * fn_lBlendFactor(eS, true, cg, dg, la) + dg * fn_lBlendFactor(eD, false, cg, dg, la)) >> 8);
          cb = std::min(
              255, (cb * fn_lBlendFactor(eS, true, cb, db, la) + db * fn_lBlendFactor(eD, false, cb, db, la)) >> 8);
        }
      }
      // The low bits are cut off, not rounded. This undoes the widening exactly: 17 widens to 140,
      // and 140 >> 3 is 17, so a destination carried through unchanged keeps its value.
      p_uwColour[x] = (uint16_t)(((cr >> 3) << 11) | ((cg >> 2) << 5) | (cb >> 3));
      if (bDepthWrite) p_uwDepth[x] = (uint16_t)lDv;
    }
  }
}

// Turns the runtime blend kind into a template argument. Unknown kinds fall to 2, the form that
// reads both factors from the state and so handles any pair; the batch picker has no such form.
template <int kFmt, bool kBilinear, bool kFog> tdpfnSpan fn_p_fnPickBlend(int iBlend) {
  switch (iBlend) {
  case 0: return &fn_vSpanT<kFmt, kBilinear, kFog, 0>;
  case 1: return &fn_vSpanT<kFmt, kBilinear, kFog, 1>;
  case 3: return &fn_vSpanT<kFmt, kBilinear, kFog, 3>;
  case 4: return &fn_vSpanT<kFmt, kBilinear, kFog, 4>;
  case 5: return &fn_vSpanT<kFmt, kBilinear, kFog, 5>;
  default: return &fn_vSpanT<kFmt, kBilinear, kFog, 2>;
  }
}
template <int kFmt, bool kBilinear> tdpfnSpan fn_p_fnPick3(bool bFog, int iBlend) {
  return bFog ? fn_p_fnPickBlend<kFmt, kBilinear, true>(iBlend) : fn_p_fnPickBlend<kFmt, kBilinear, false>(iBlend);
}

// Which inputs each combine function reads.
bool fn_bReadsLocal(int32_t f) { return f == 1 || f == 4 || (f >= 6 && f <= 9) || f == 0x10; }
// These tests take eCcFunction values and must agree with the switch in fn_vCombine. If an input
// is missed here, set-up leaves it at 0 and the combine quietly works with that 0.
bool fn_bReadsLocalAlpha(int32_t f) { return f == 2 || f == 5 || f == 8 || f == 0x10; }
bool fn_bReadsOther(int32_t f) { return f >= 3 && f <= 8; }
bool fn_bUsesFactor(int32_t f) { return (f >= 3 && f <= 9) || f == 0x10; }

} // namespace

// Works out which interpolated values the state really reads, so triangle and line set-up can
// leave the rest at 0 and the spans can skip passes. It looks at function, factor, sources,
// blending, depth and fog together, because an input selected by one setting may be ignored by
// another.
stNeeds fn_stNeeds(const stState &st) {
  stNeeds n{};
  const int32_t fn = st.eCcFunction;
  // Dropping the inverting bit is enough here, since 255 less a value reads the same input as the
  // value itself.
  const int32_t f = st.eCcFactor & 7;
  const bool bFactorLocal = fn_bUsesFactor(fn) && f == GR_COMBINE_FACTOR_LOCAL && st.eCcFactor != GR_COMBINE_FACTOR_ONE;
  const bool bFactorLocalAlpha = fn_bUsesFactor(fn) && f == GR_COMBINE_FACTOR_LOCAL_ALPHA;
  const bool bFactorOtherAlpha = fn_bUsesFactor(fn) && f == GR_COMBINE_FACTOR_OTHER_ALPHA;
  const bool bFactorTexAlpha = fn_bUsesFactor(fn) && f == GR_COMBINE_FACTOR_TEXTURE_ALPHA;
  const bool bLocalRgb = fn_bReadsLocal(fn) || bFactorLocal;
  const bool bLocalAlpha = fn_bReadsLocalAlpha(fn) || bFactorLocalAlpha;
  const bool bOtherRgb = fn_bReadsOther(fn);
  auto fn_bAlphaBlend = [](int32_t e) { return e == GR_BLEND_SRC_ALPHA || e == GR_BLEND_ONE_MINUS_SRC_ALPHA; };
  const bool bBlendAlpha = fn_bAlphaBlend(st.eBlendSrc) || fn_bAlphaBlend(st.eBlendDst);
  n.bColour = (st.eCcLocal == GR_COMBINE_LOCAL_ITERATED && bLocalRgb) ||
              (st.eCcOther == GR_COMBINE_OTHER_ITERATED && bOtherRgb);
  // Local alpha and blending go through the chosen alpha source, so they need the iterated alpha
  // only when that source is iterated. The alpha of an iterated other colour is read directly,
  // even when the alpha source is the constant.
  n.bAlpha = (st.eAlphaSource == GR_ALPHASOURCE_ITERATED_ALPHA && (bLocalAlpha || bBlendAlpha)) ||
             (st.eCcOther == GR_COMBINE_OTHER_ITERATED && bFactorOtherAlpha);
  n.bTex = (st.eCcOther == GR_COMBINE_OTHER_TEXTURE && (bOtherRgb || bFactorOtherAlpha)) || bFactorTexAlpha;
  // Depth, table fog, a texture and depth used as local colour all start from w. The bTex term
  // must stay: the first pass that computes texel addresses runs only when bOow is set.
  n.bOow = st.eDepthMode != GR_DEPTHBUFFER_DISABLE || st.eFogMode == GR_FOG_WITH_TABLE || n.bTex ||
           (st.eCcLocal == GR_COMBINE_LOCAL_DEPTH && bLocalRgb);
  n.bTmuOow = n.bTex && (st.ulStwHint & GR_STWHINT_W_DIFF_TMU0) != 0;
  return n;
}

// Stores each colour twice: as given for the scalar reads, and spread into 16-bit lanes, blue
// lowest, for fn_xTexel16. 0x123456 becomes 0x001200340056. Both copies have to be changed
// together, or the scalar and vector paths would draw different colours.
void fn_vMakePalette(stPalette *p_st, const std::array<uint32_t, 256> &a_ulColour) {
  p_st->a_ulColour = a_ulColour;
  for (size_t i = 0; i < 256; ++i) {
    const uint64_t ull = a_ulColour[i];
    p_st->a_ullPal16[i] = (ull & 0xFF) | (ull & 0xFF00) << 8 | (ull & 0xFF0000) << 16;
  }
}

// Packs each slot's value in the low half and the signed difference to the next slot in the high
// half, so the vector paths need one read per pixel. Values 40 and then 30 give 0xFFF60028. Slot
// 63 gets difference 0, and the shift is done unsigned because the difference may be negative.
void fn_vMakeFogSteps(stFogSteps *p_st, const std::array<uint8_t, 64> &a_ucTable) {
  p_st->a_ucTable = a_ucTable;
  for (size_t i = 0; i < 64; ++i) {
    const int32_t t0 = a_ucTable[i], t1 = a_ucTable[i < 63 ? i + 1 : 63];
    p_st->a_lStep[i] = t0 | (int32_t)((uint32_t)(t1 - t0) << 16);
  }
}

// Expects c.st filled in, and derives the rest from it: the inputs needed, constants by channel,
// texture addressing, combine kind and the functions that draw. The arena, palette and fog
// pointers are kept rather than copied, so their data must outlive the compiled state.
void fn_vCompile(stCompiled *p_c, const uint8_t *p_ucArena, size_t ulArenaSize, const stPalette *p_stPalette,
                 const stFogSteps *p_stFog) {
  // Two bytes, because an RGB565 fetch of texel 0 reads both.
  static const uint8_t s_a_ucZero[2] = {0, 0};
  static const stFogSteps s_stNoFog{};
  stCompiled &c = *p_c;
  const stState &st = c.st;
  // Comes first, since whether a texture is read at all decides the format and addressing below.
  c.needs = fn_stNeeds(st);
  c.cr = (int32_t)(st.ulConstant >> 16) & 255;
  c.cg = (int32_t)(st.ulConstant >> 8) & 255;
  c.cb = (int32_t)st.ulConstant & 255;
  c.ca = (int32_t)(st.ulConstant >> 24) & 255;
  c.fr = (int32_t)(st.ulFogColour >> 16) & 255;
  c.fg = (int32_t)(st.ulFogColour >> 8) & 255;
  c.fb = (int32_t)st.ulFogColour & 255;
  // With table fog asked for but no table given, the empty table gives weight 0 throughout, and
  // the fog step returns each colour unchanged: c x 256 >> 8.
  c.p_stFog = st.eFogMode == GR_FOG_WITH_TABLE && p_stFog != nullptr ? p_stFog : &s_stNoFog;
  c.p_ucTexels = s_a_ucZero;
  c.ulTexMaskW = 0;
  c.ulTexMaskH = 0;
  int kFmt = 0;
  if (c.needs.bTex) {
    // Any format other than palette and intensity is read as 16-bit RGB565, two bytes a texel.
    kFmt = st.eTexFormat == GR_TEXFMT_P_8 ? 1 : (st.eTexFormat == GR_TEXFMT_INTENSITY_8 ? 2 : 3);
    const size_t ulBytes = (size_t)st.lTexW * (size_t)st.lTexH * (kFmt == 3 ? 2 : 1);
    // The whole texture must end within the arena: at start 0 a 256 x 256 RGB565 texture needs
    // 131072 bytes. The sizes are widened to size_t before multiplying and adding, so the sum is
    // not cut to 32 bits first.
    if (st.bTexValid && (size_t)st.ulTexStart + ulBytes <= ulArenaSize) {
      c.p_ucTexels = p_ucArena + st.ulTexStart;
      c.ulTexMaskW = (uint32_t)st.lTexW - 1;
      c.ulTexMaskH = (uint32_t)st.lTexH - 1;
    } else {
      // Overwrites the size in the state itself, so the shift worked out below becomes 0 and
      // agrees with the zero masks.
      c.st.lTexW = 1; // samples the zero texel
      c.st.lTexH = 1;
    }
  }
  c.p_stPalette = kFmt == 1 ? p_stPalette : nullptr;
  // Finds the smallest power of two not below the width: 256 gives a shift of 8 and 1 gives 0.
  // Rows are addressed by this shift, so a width that is not a power of two would not match the
  // rows in memory.
  c.lTexShiftW = 0;
  while ((1 << c.lTexShiftW) < c.st.lTexW) ++c.lTexShiftW;
  // Combines the game uses most, recognised so the span runs them without branches.
  c.eCombineKind = C_lCombineGeneral;
  // The shortcut kinds have no inversion step, so an inverted combine stays general.
  if (!st.bCcInvert) {
    const int32_t fn = st.eCcFunction, fa = st.eCcFactor, lo = st.eCcLocal, ot = st.eCcOther;
    const bool bIterAlpha = st.eAlphaSource == GR_ALPHASOURCE_ITERATED_ALPHA;
    // Scaling by factor one multiplies by 256 and shifts by 8, which gives the texel back
    // unchanged; the span can copy it without arithmetic.
    if (fn == GR_COMBINE_FUNCTION_SCALE_OTHER && fa == GR_COMBINE_FACTOR_ONE && ot == GR_COMBINE_OTHER_TEXTURE)
      c.eCombineKind = C_lCombineDecal;
    else if (fn == GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL && fa == GR_COMBINE_FACTOR_LOCAL_ALPHA &&
             lo == GR_COMBINE_LOCAL_ITERATED && ot == GR_COMBINE_OTHER_TEXTURE && bIterAlpha)
      c.eCombineKind = C_lCombineTexGouraud;
    else if (fn == GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL && fa == GR_COMBINE_FACTOR_LOCAL_ALPHA &&
             lo == GR_COMBINE_LOCAL_ITERATED && ot == GR_COMBINE_OTHER_CONSTANT && bIterAlpha)
      c.eCombineKind = C_lCombineConstGouraud;
    else if (fn == GR_COMBINE_FUNCTION_SCALE_OTHER && fa == GR_COMBINE_FACTOR_LOCAL &&
             lo == GR_COMBINE_LOCAL_ITERATED && ot == GR_COMBINE_OTHER_TEXTURE)
      c.eCombineKind = C_lCombineTexTimesIter;
    else if (fn == GR_COMBINE_FUNCTION_SCALE_OTHER && fa == GR_COMBINE_FACTOR_LOCAL_ALPHA &&
             ot == GR_COMBINE_OTHER_TEXTURE)
      c.eCombineKind = C_lCombineTexTimesAlpha;
    else if (fn == GR_COMBINE_FUNCTION_LOCAL && lo == GR_COMBINE_LOCAL_CONSTANT) c.eCombineKind = C_lCombineConstant;
    else if (fn == GR_COMBINE_FUNCTION_LOCAL && lo == GR_COMBINE_LOCAL_ITERATED) c.eCombineKind = C_lCombineIterated;
  }
  const bool bFog = st.eFogMode == GR_FOG_WITH_TABLE;
  int bBlend = fn_iBlendKind(st);
  const bool bBil = st.eFilter == GR_TEXTUREFILTER_BILINEAR;
  // Without a texture the filter makes no difference, so format 0 has just the one version.
  switch (kFmt) {
  case 0: c.p_fnSpan = fn_p_fnPick3<0, false>(bFog, bBlend); break;
  case 1: c.p_fnSpan = bBil ? fn_p_fnPick3<1, true>(bFog, bBlend) : fn_p_fnPick3<1, false>(bFog, bBlend); break;
  case 2: c.p_fnSpan = bBil ? fn_p_fnPick3<2, true>(bFog, bBlend) : fn_p_fnPick3<2, false>(bFog, bBlend); break;
  default: c.p_fnSpan = bBil ? fn_p_fnPick3<3, true>(bFog, bBlend) : fn_p_fnPick3<3, false>(bFog, bBlend); break;
  }
  // The one-pass path for small triangles takes the states the fast span takes.
  c.p_fnBatch = nullptr;
#if defined(__SSE2__)
  // The same conditions under which fn_vSpanT may use its fast span, except for the colour range.
  // That depends on the triangle, and fn_vRunTriangle clamps each pixel itself when it fills a
  // batch from one that is out of range.
  if (c.eCombineKind != C_lCombineGeneral && st.eDepthMode != GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS && bBlend != 2) {
    switch (kFmt) {
    case 0: c.p_fnBatch = fn_p_fnPickBatch<0, false>(bFog, bBlend); break;
    case 1:
      c.p_fnBatch = bBil ? fn_p_fnPickBatch<1, true>(bFog, bBlend) : fn_p_fnPickBatch<1, false>(bFog, bBlend);
      break;
    case 2:
      c.p_fnBatch = bBil ? fn_p_fnPickBatch<2, true>(bFog, bBlend) : fn_p_fnPickBatch<2, false>(bFog, bBlend);
      break;
    default:
      c.p_fnBatch = bBil ? fn_p_fnPickBatch<3, true>(bFog, bBlend) : fn_p_fnPickBatch<3, false>(bFog, bBlend);
      break;
    }
  }
#endif
  // Offered only beside a batch function, because fn_vRunTriangle tries it inside the batch branch
  // and falls back on batches when it declines.
  c.p_fnSmallWide = c.p_fnBatch != nullptr ? fn_p_fnSmallWide(c) : nullptr;
  c.p_fnSpanWide = fn_p_fnSpanWide(c);
  // Runs of spans need the single wide span to exist for the state. Each of these wide pointers
  // may be null, and the callers test for that before use.
  c.p_fnSpansWide = c.p_fnSpanWide != nullptr ? fn_p_fnSpansWide(c) : nullptr;
  c.p_fnFirstPassWide = fn_p_fnFirstPassWide(c);
  c.p_fnTexelPassWide = fn_p_fnTexelPassWide(c);
}

} // namespace brd
