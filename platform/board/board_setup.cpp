// Triangle and line set-up: positions snapped to 1/16 pixel, edge equations and
// attribute planes, then the edge walk that cuts a triangle into spans for this worker's
// bands.
#include "platform/board/board_internal.h"
#include "platform/board/board_pixel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brd {
namespace {

// Float to integer conversions saturate; NaN gives 0.
inline int64_t fn_llSat(double d, double dLimit) {
  if (!(d == d)) return 0;
  if (d > dLimit) d = dLimit;
  if (d < -dLimit) d = -dLimit;
  return (int64_t)d;
}

inline int64_t fn_llFloorDiv(int64_t n, int64_t d) { // d > 0
  int64_t q = n / d;
  if ((n % d) != 0 && n < 0) --q;
  return q;
}

} // namespace

// ---- Triangles ----

bool fn_bSetupTriangle(const stCompiled &c, const GrVertex *p0, const GrVertex *p1, const GrVertex *p2,
                       stTriangle *p_t) {
  const int iWide = fn_iSetupTriangleWide(c, p0, p1, p2, p_t);
  if (iWide >= 0) return iWide != 0;
  const GrVertex *v[3] = {p0, p1, p2};
  // Positions snapped to 1/16 pixel.
  int64_t X[3], Y[3];
#if defined(__SSE2__)
  {
    // x and y of a corner in two lanes: p 16 + (p >= 0 ? 0.5 : -0.5), saturated to
    // +-2^24 and truncated, as fn_llSat does; no corner may be NaN.
    const __m128d xZero = _mm_setzero_pd(), xLimit = _mm_set1_pd(16777216.0);
    __m128d xNan = xZero;
    for (int k = 0; k < 3; ++k) {
      const __m128d xP = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i *)&v[k]->x)));
      xNan = _mm_or_pd(xNan, _mm_cmpunord_pd(xP, xP));
      const __m128d xRound = _mm_or_pd(_mm_and_pd(_mm_cmpge_pd(xP, xZero), _mm_set1_pd(0.5)),
                                       _mm_andnot_pd(_mm_cmpge_pd(xP, xZero), _mm_set1_pd(-0.5)));
      __m128d xS = _mm_add_pd(_mm_mul_pd(xP, _mm_set1_pd(16.0)), xRound);
      xS = _mm_max_pd(_mm_min_pd(xS, xLimit), _mm_sub_pd(xZero, xLimit));
      const __m128i xI = _mm_cvttpd_epi32(xS);
      X[k] = _mm_cvtsi128_si32(xI);
      Y[k] = _mm_cvtsi128_si32(_mm_srli_si128(xI, 4));
    }
    if (_mm_movemask_pd(xNan) != 0) return false;
  }
#else
  for (int k = 0; k < 3; ++k) {
    if (std::isnan(v[k]->x) || std::isnan(v[k]->y)) return false;
    X[k] = fn_llSat((double)v[k]->x * 16.0 + (v[k]->x >= 0 ? 0.5 : -0.5), 16777216.0);
    Y[k] = fn_llSat((double)v[k]->y * 16.0 + (v[k]->y >= 0 ? 0.5 : -0.5), 16777216.0);
  }
#endif
  const stState &st = c.st;
  if (!fn_bWindAndBound(st, X, Y, v, p_t)) return false;
  for (int k = 0; k < 3; ++k) {
    const int i = k, j = (k + 1) % 3;
    const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
    p_t->a_llA[k] = -16 * dy;
    p_t->a_llB[k] = 16 * dx;
    p_t->a_llC[k] = dx * (8 - Y[i]) - dy * (8 - X[i]);
    const bool bTopLeft = dy < 0 || (dy == 0 && dx > 0);
    p_t->a_llBias[k] = bTopLeft ? 0 : 1;
  }
  // Attribute planes from the snapped positions.
  const double x0 = X[0] / 16.0, y0 = Y[0] / 16.0;
  const double x1 = X[1] / 16.0 - x0, y1 = Y[1] / 16.0 - y0;
  const double x2 = X[2] / 16.0 - x0, y2 = Y[2] / 16.0 - y0;
  const double dInv = 1.0 / (x1 * y2 - x2 * y1);
  const stNeeds &n = c.needs;
  // Planes in pairs, as the vertex holds them: r g, b a, oow sow, tow tmu-oow; the values
  // a state does not read are 0.
  const bool a_bNeeded[8] = {n.bColour, n.bColour, n.bColour, n.bAlpha, n.bOow, n.bTex, n.bTex, n.bTmuOow};
  double a_d00[8], a_dDx[8], a_dDy[8];
#if defined(__SSE2__)
  // Each lane with the operations of the scalar planes below. A pair is loaded whole and
  // the value the state does not read is zeroed before any arithmetic.
  const __m128d xX1 = _mm_set1_pd(x1), xY1 = _mm_set1_pd(y1), xX2 = _mm_set1_pd(x2), xY2 = _mm_set1_pd(y2);
  const __m128d xInv = _mm_set1_pd(dInv), xOx = _mm_set1_pd(0.5 - x0), xOy = _mm_set1_pd(0.5 - y0);
  auto fn_vPlanes = [&](int k, __m128d xKeep, __m128d xA0, __m128d xA1, __m128d xA2) {
    xA0 = _mm_and_pd(xA0, xKeep);
    xA1 = _mm_and_pd(xA1, xKeep);
    xA2 = _mm_and_pd(xA2, xKeep);
    const __m128d xD1 = _mm_sub_pd(xA1, xA0), xD2 = _mm_sub_pd(xA2, xA0);
    const __m128d xDx = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(xD1, xY2), _mm_mul_pd(xD2, xY1)), xInv);
    const __m128d xDy = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(xD2, xX1), _mm_mul_pd(xD1, xX2)), xInv);
    _mm_storeu_pd(a_dDx + k, xDx);
    _mm_storeu_pd(a_dDy + k, xDy);
    _mm_storeu_pd(a_d00 + k, _mm_add_pd(_mm_add_pd(xA0, _mm_mul_pd(xDx, xOx)), _mm_mul_pd(xDy, xOy)));
  };
  auto fn_xKeep = [](bool b0, bool b1) { return _mm_castsi128_pd(_mm_set_epi64x(-(int64_t)b1, -(int64_t)b0)); };
  auto fn_xLoad2 = [](const float *p_f) { // two adjacent floats
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i *)p_f)));
  };
  fn_vPlanes(0, fn_xKeep(n.bColour, n.bColour), fn_xLoad2(&v[0]->r), fn_xLoad2(&v[1]->r), fn_xLoad2(&v[2]->r));
  fn_vPlanes(2, fn_xKeep(n.bColour, n.bAlpha), _mm_set_pd(v[0]->a, v[0]->b), _mm_set_pd(v[1]->a, v[1]->b),
             _mm_set_pd(v[2]->a, v[2]->b));
  fn_vPlanes(4, fn_xKeep(n.bOow, n.bTex), fn_xLoad2(&v[0]->oow), fn_xLoad2(&v[1]->oow), fn_xLoad2(&v[2]->oow));
  fn_vPlanes(6, fn_xKeep(n.bTex, n.bTmuOow), fn_xLoad2(&v[0]->tmuvtx[0].tow), fn_xLoad2(&v[1]->tmuvtx[0].tow),
             fn_xLoad2(&v[2]->tmuvtx[0].tow));
  // Colour planes to 16.16, saturated as fn_llSat does, two at a time.
  for (int k = 0; k < 4; k += 2) {
    auto fn_vSat = [&](const double *p_d, double dLimit, int64_t *p_ll) {
      __m128d x = _mm_mul_pd(_mm_loadu_pd(p_d + k), _mm_set1_pd(65536.0));
      x = _mm_and_pd(x, _mm_cmpord_pd(x, x));
      x = _mm_max_pd(_mm_min_pd(x, _mm_set1_pd(dLimit)), _mm_set1_pd(-dLimit));
      p_ll[k] = _mm_cvttsd_si64(x);
      p_ll[k + 1] = _mm_cvttsd_si64(_mm_unpackhi_pd(x, x));
    };
    fn_vSat(a_d00, 4.0e15, p_t->a_llC0);
    fn_vSat(a_dDx, 4.0e12, p_t->a_llCx);
    fn_vSat(a_dDy, 4.0e12, p_t->a_llCy);
  }
#else
  auto fn_dAttr = [&](const GrVertex &w, int k) -> double {
    if (!a_bNeeded[k]) return 0.0;
    const float a_f[8] = {w.r, w.g, w.b, w.a, w.oow, w.tmuvtx[0].sow, w.tmuvtx[0].tow, w.tmuvtx[0].oow};
    return a_f[k];
  };
  for (int k = 0; k < 8; ++k) {
    const double a0 = fn_dAttr(*v[0], k), da1 = fn_dAttr(*v[1], k) - a0, da2 = fn_dAttr(*v[2], k) - a0;
    a_dDx[k] = (da1 * y2 - da2 * y1) * dInv;
    a_dDy[k] = (da2 * x1 - da1 * x2) * dInv;
    a_d00[k] = a0 + a_dDx[k] * (0.5 - x0) + a_dDy[k] * (0.5 - y0);
  }
  for (int k = 0; k < 4; ++k) {
    p_t->a_llC0[k] = fn_llSat(a_d00[k] * 65536.0, 4.0e15);
    p_t->a_llCx[k] = fn_llSat(a_dDx[k] * 65536.0, 4.0e12);
    p_t->a_llCy[k] = fn_llSat(a_dDy[k] * 65536.0, 4.0e12);
  }
#endif
  for (int k = 0; k < 4; ++k) {
    const bool b = a_bNeeded[4 + k];
    p_t->a_dF0[k] = b ? a_d00[4 + k] : 0.0;
    p_t->a_fFx[k] = b ? (float)a_dDx[4 + k] : 0.0f;
    p_t->a_fFy[k] = b ? (float)a_dDy[4 + k] : 0.0f;
  }
  // Colour range, once per triangle: a plane is linear, so over the covered pixel centres
  // (all inside the triangle) it lies between its values at the corners. Those are
  // exact integers here (in 1/16 of 16.16); planes too steep to check exactly count as
  // out of range, and the spans then check their ends. Steps are held within +-2^31 (in
  // range, a step that large, 32768 levels a pixel, belongs to a sliver under 1/128 pixel
  // across), so the wide set-up multiplies them in 32-bit lanes and tests what this tests.
  // The bounds are tested together, their failures gathered in one word, and only then
  // the corners' values (from bounded inputs, so without overflow). |ll| > limit in one
  // comparison.
  auto fn_ullOut = [](int64_t ll, int64_t llLimit) -> uint64_t {
    return (uint64_t)(ll + llLimit) > (uint64_t)(2 * llLimit) ? 1 : 0;
  };
  uint64_t ullOut = 0;
  for (int k = 0; k < 3; ++k) ullOut |= fn_ullOut(X[k], (1 << 16) - 1) | fn_ullOut(Y[k], (1 << 16) - 1);
  for (int i = 0; i < 4; ++i) {
    const int64_t llC0 = p_t->a_llC0[i], llCx = p_t->a_llCx[i], llCy = p_t->a_llCy[i];
    ullOut |= fn_ullOut(llC0, (1LL << 40) - 1) | fn_ullOut(llCx, (1LL << 31) - 1) | fn_ullOut(llCy, (1LL << 31) - 1);
  }
  if (ullOut == 0) {
    for (int i = 0; i < 4; ++i) {
      const int64_t llC0 = p_t->a_llC0[i], llCx = p_t->a_llCx[i], llCy = p_t->a_llCy[i];
      for (int k = 0; k < 3; ++k)
        ullOut |= (uint64_t)(16 * llC0 + llCx * (X[k] - 8) + llCy * (Y[k] - 8)) >= (uint64_t)16 * (256 << 16);
    }
  }
  p_t->bColourInRange = ullOut == 0;
  return true;
}

// Span start values at (xl, y): colours exact in 64 bits; the float planes as the sum
// (F0 + Fx xl) + Fy y in double, rounded once to float, so every path starts a row on
// the same value. The two float planes of each pair go through one SSE2 register.
struct stRowStart {
  int64_t a_ll[4];
  float a_f[4];
};
inline void fn_vRowStart(const stTriangle &t, int64_t xl, int32_t y, bool bFloats, stRowStart *p_rs) {
  for (int k = 0; k < 4; ++k) p_rs->a_ll[k] = t.a_llC0[k] + t.a_llCx[k] * xl + t.a_llCy[k] * y;
  if (!bFloats) {
    p_rs->a_f[0] = p_rs->a_f[1] = p_rs->a_f[2] = p_rs->a_f[3] = 0.0f;
    return;
  }
  const double dX = (double)xl, dY = (double)y;
#if defined(__SSE2__)
  const __m128d xX = _mm_set1_pd(dX), xY = _mm_set1_pd(dY);
  for (int k = 0; k < 4; k += 2) {
    const __m128d xFx = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i *)(t.a_fFx + k))));
    const __m128d xFy = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i *)(t.a_fFy + k))));
    const __m128d xV = _mm_add_pd(_mm_add_pd(_mm_loadu_pd(t.a_dF0 + k), _mm_mul_pd(xFx, xX)), _mm_mul_pd(xFy, xY));
    _mm_storel_epi64((__m128i *)(p_rs->a_f + k), _mm_castps_si128(_mm_cvtpd_ps(xV)));
  }
#else
  for (int k = 0; k < 4; ++k) p_rs->a_f[k] = (float)(t.a_dF0[k] + (double)t.a_fFx[k] * dX + (double)t.a_fFy[k] * dY);
#endif
}

inline int32_t fn_lClampColour(int64_t v) {
  v >>= 16;
  return v < 0 ? 0 : (v > 255 ? 255 : (int32_t)v);
}

// Triangles at most this wide go pixel by pixel through one batch instead of row spans.
constexpr int32_t C_lSmallWidth = 16;

#if defined(__SSE2__)
namespace {
// A small triangle whose colours stay in range, pixel by pixel into batches. Each row's
// covered run comes from the three edge values at the box's pixels, four at a time in
// 32 bits (the same test E >= bias the quotients of fn_vRunTriangle solve); its values
// start as fn_vRowStart starts them and step as the batch path steps them. False, with
// nothing drawn, when the edge values could leave 32 bits.
bool fn_bRunSmall(const stCompiled &c, const stTriangle &t, const stTarget &tg, int32_t lRow0, int32_t lRow1) {
  if (!t.bEdges32) return false;
  const int32_t lW = t.lMaxX - t.lMinX, lGroups = (lW + 3) / 4;
  // Edge k at the box's pixels of a row, less its bias: lanes of group g are pixels
  // 4 g .. 4 g + 3 from the box's left.
  __m128i a_xE[3][4], a_xStepY[3];
  auto fn_vEdgesAt = [&](int32_t y) {
    for (int k = 0; k < 3; ++k) {
      const int32_t lA = (int32_t)t.a_llA[k];
      const int32_t lE = (int32_t)(t.a_llA[k] * t.lMinX + t.a_llB[k] * y + t.a_llC[k] - t.a_llBias[k]);
      __m128i x = _mm_add_epi32(_mm_set1_epi32(lE), _mm_set_epi32(3 * lA, 2 * lA, lA, 0));
      for (int g = 0; g < lGroups; ++g, x = _mm_add_epi32(x, _mm_set1_epi32(4 * lA))) a_xE[k][g] = x;
    }
  };
  for (int k = 0; k < 3; ++k) a_xStepY[k] = _mm_set1_epi32((int32_t)t.a_llB[k]);
  const uint32_t ulBoxMask = (1u << lW) - 1;
  // Float planes and steps, and the colours' planes (their low 32 bits: in range, the
  // 16.16 values never wrap where a covered pixel reads them).
  const __m128d xF0a = _mm_loadu_pd(t.a_dF0), xF0b = _mm_loadu_pd(t.a_dF0 + 2);
  const __m128d xFxa = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i *)t.a_fFx)));
  const __m128d xFxb = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i *)(t.a_fFx + 2))));
  const __m128d xFya = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i *)t.a_fFy)));
  const __m128d xFyb = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64((const __m128i *)(t.a_fFy + 2))));
  const bool bFloats = c.needs.bOow, bTmuOow = c.needs.bTmuOow;
  const __m128 xDo = _mm_set1_ps(t.a_fFx[0]), xDs = _mm_set1_ps(t.a_fFx[1]);
  const __m128 xDt = _mm_set1_ps(t.a_fFx[2]), xDq = _mm_set1_ps(t.a_fFx[3]);
  // Colour planes with one lane per channel (r g b a).
  auto fn_xLow32 = [](const int64_t *p_ll) {
    return _mm_set_epi32((int)p_ll[3], (int)p_ll[2], (int)p_ll[1], (int)p_ll[0]);
  };
  const __m128i xC0 = fn_xLow32(t.a_llC0), xCx = fn_xLow32(t.a_llCx), xCy = fn_xLow32(t.a_llCy);
  // Lane-wise product of a vector and a scalar, modulo 2^32.
  auto fn_xTimes = [](__m128i x, uint32_t ul) {
    const __m128i xS = _mm_set1_epi32((int)ul);
    const __m128i x02 = _mm_mul_epu32(x, xS), x13 = _mm_mul_epu32(_mm_srli_epi64(x, 32), xS);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(x02, 0x08), _mm_shuffle_epi32(x13, 0x08));
  };
  __m128i a_xLaneStep[4], a_xStep4[4];
  {
    const __m128i xCx2 = _mm_add_epi32(xCx, xCx), xCx3 = _mm_add_epi32(xCx2, xCx);
    // Transposed: lane i of channel k's step is i Cx_k.
    const __m128i x01 = _mm_unpacklo_epi32(_mm_setzero_si128(), xCx), x23 = _mm_unpacklo_epi32(xCx2, xCx3);
    const __m128i x01h = _mm_unpackhi_epi32(_mm_setzero_si128(), xCx), x23h = _mm_unpackhi_epi32(xCx2, xCx3);
    a_xLaneStep[0] = _mm_unpacklo_epi64(x01, x23);
    a_xLaneStep[1] = _mm_unpackhi_epi64(x01, x23);
    a_xLaneStep[2] = _mm_unpacklo_epi64(x01h, x23h);
    a_xLaneStep[3] = _mm_unpackhi_epi64(x01h, x23h);
    const __m128i xCx4 = _mm_add_epi32(xCx2, xCx2);
    a_xStep4[0] = _mm_shuffle_epi32(xCx4, 0x00);
    a_xStep4[1] = _mm_shuffle_epi32(xCx4, 0x55);
    a_xStep4[2] = _mm_shuffle_epi32(xCx4, 0xAA);
    a_xStep4[3] = _mm_shuffle_epi32(xCx4, 0xFF);
  }
  const __m128i xLane = _mm_set_epi32(3, 2, 1, 0);
  stBatch b;
  int32_t lBatch = 0;
  int32_t lNext = INT32_MIN; // the row the edge values belong to
  for (int32_t y = lRow0; y < lRow1; ++y) {
    if (y != lNext) fn_vEdgesAt(y);
    lNext = y + 1;
    uint32_t ulMask = 0;
    for (int g = 0; g < lGroups; ++g) {
      const __m128i xM1 = _mm_set1_epi32(-1);
      const __m128i xIn =
          _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(a_xE[0][g], xM1), _mm_cmpgt_epi32(a_xE[1][g], xM1)),
                        _mm_cmpgt_epi32(a_xE[2][g], xM1));
      ulMask |= (uint32_t)_mm_movemask_ps(_mm_castsi128_ps(xIn)) << (4 * g);
      for (int k = 0; k < 3; ++k) a_xE[k][g] = _mm_add_epi32(a_xE[k][g], a_xStepY[k]);
    }
    ulMask &= ulBoxMask;
    if (ulMask == 0) continue;
    const int32_t xl = t.lMinX + __builtin_ctz(ulMask), lRow = t.lMinX + 32 - __builtin_clz(ulMask) - xl;
    // Row start values: the floats as fn_vRowStart computes them, the colours exact in
    // their low 32 bits.
    __m128 xOow = _mm_setzero_ps(), xSow = xOow, xTow = xOow, xToow = xOow;
    if (bFloats) {
      const __m128d xX = _mm_set1_pd((double)xl), xY = _mm_set1_pd((double)y);
      const __m128 xLo = _mm_cvtpd_ps(_mm_add_pd(_mm_add_pd(xF0a, _mm_mul_pd(xFxa, xX)), _mm_mul_pd(xFya, xY)));
      const __m128 xHi = _mm_cvtpd_ps(_mm_add_pd(_mm_add_pd(xF0b, _mm_mul_pd(xFxb, xX)), _mm_mul_pd(xFyb, xY)));
      xOow = _mm_shuffle_ps(xLo, xLo, 0x00);
      xSow = _mm_shuffle_ps(xLo, xLo, 0x55);
      xTow = _mm_shuffle_ps(xHi, xHi, 0x00);
      xToow = _mm_shuffle_ps(xHi, xHi, 0x55);
    }
    const __m128i xC = _mm_add_epi32(_mm_add_epi32(xC0, fn_xTimes(xCx, (uint32_t)xl)), fn_xTimes(xCy, (uint32_t)y));
    __m128i xR = _mm_add_epi32(_mm_shuffle_epi32(xC, 0x00), a_xLaneStep[0]);
    __m128i xG = _mm_add_epi32(_mm_shuffle_epi32(xC, 0x55), a_xLaneStep[1]);
    __m128i xB = _mm_add_epi32(_mm_shuffle_epi32(xC, 0xAA), a_xLaneStep[2]);
    __m128i xA = _mm_add_epi32(_mm_shuffle_epi32(xC, 0xFF), a_xLaneStep[3]);
    const int32_t lOffset = y * C_lW + xl;
    // Four at a time; lanes past the row's end are left to be overwritten or padded.
    for (int32_t i = 0; i < lRow; i += 4) {
      if (lBatch > C_lBatch - 4) {
        c.p_fnBatch(c, &b, lBatch, tg);
        lBatch = 0;
      }
      const __m128i xIdx = _mm_add_epi32(_mm_set1_epi32(i), xLane);
      const __m128 xI = _mm_cvtepi32_ps(xIdx);
      _mm_storeu_si128((__m128i *)(b.a_lOffset + lBatch), _mm_add_epi32(_mm_set1_epi32(lOffset), xIdx));
      _mm_storeu_ps(b.a_fOow + lBatch, _mm_add_ps(xOow, _mm_mul_ps(xDo, xI)));
      _mm_storeu_ps(b.a_fSow + lBatch, _mm_add_ps(xSow, _mm_mul_ps(xDs, xI)));
      _mm_storeu_ps(b.a_fTow + lBatch, _mm_add_ps(xTow, _mm_mul_ps(xDt, xI)));
      if (bTmuOow) _mm_storeu_ps(b.a_fToow + lBatch, _mm_add_ps(xToow, _mm_mul_ps(xDq, xI)));
      _mm_storeu_si128((__m128i *)(b.a_lR + lBatch), _mm_srai_epi32(xR, 16));
      _mm_storeu_si128((__m128i *)(b.a_lG + lBatch), _mm_srai_epi32(xG, 16));
      _mm_storeu_si128((__m128i *)(b.a_lB + lBatch), _mm_srai_epi32(xB, 16));
      _mm_storeu_si128((__m128i *)(b.a_lA + lBatch), _mm_srai_epi32(xA, 16));
      xR = _mm_add_epi32(xR, a_xStep4[0]);
      xG = _mm_add_epi32(xG, a_xStep4[1]);
      xB = _mm_add_epi32(xB, a_xStep4[2]);
      xA = _mm_add_epi32(xA, a_xStep4[3]);
      lBatch += std::min(4, lRow - i);
    }
  }
  if (lBatch > 0) c.p_fnBatch(c, &b, lBatch, tg);
  return true;
}
} // namespace
#endif

void fn_vRunTriangle(const stCompiled &c, const stTriangle &t, const stTarget &tg, int32_t lRow0, int32_t lRow1) {
  // The triangle's rows within the window: every path below draws rows lRow0..lRow1.
  lRow0 = std::max(lRow0, t.lMinY);
  lRow1 = std::min(lRow1, t.lMaxY);
  if (lRow0 >= lRow1) return;
  const bool bBatch = c.p_fnBatch != nullptr && t.lMaxX - t.lMinX <= C_lSmallWidth;
#if defined(__SSE2__)
  if (bBatch && t.bColourInRange) {
    if (c.p_fnSmallWide != nullptr && c.p_fnSmallWide(c, t, tg, lRow0, lRow1)) return;
    if (fn_bRunSmall(c, t, tg, lRow0, lRow1)) return;
  }
#endif
  // Edge k bounds x through floor((B y + C - bias) / D) with D = |a|; the quotient and
  // remainder step exactly from row to row, so only a band's first row divides, here.
  int64_t a_llD[3], a_llQs[3] = {}, a_llRs[3] = {}, a_llQ[3] = {}, a_llR[3] = {};
  for (int k = 0; k < 3; ++k) {
    a_llD[k] = t.a_llA[k] < 0 ? -t.a_llA[k] : t.a_llA[k];
    if (a_llD[k] != 0) {
      a_llQs[k] = fn_llFloorDiv(t.a_llB[k], a_llD[k]);
      a_llRs[k] = t.a_llB[k] - a_llQs[k] * a_llD[k];
      const int64_t N = t.a_llB[k] * lRow0 + t.a_llC[k] - t.a_llBias[k];
      a_llQ[k] = fn_llFloorDiv(N, a_llD[k]);
      a_llR[k] = N - a_llQ[k] * a_llD[k];
    }
  }
  const bool bFloats = c.needs.bOow;
  const bool bDepth = c.st.eDepthMode != GR_DEPTHBUFFER_DISABLE;
  // Rows whose colours stay in range go straight to the state's one-pass wide spans where
  // it has them: its span function would hand each on to them after its own checks, which
  // the wide span's choice (fn_p_fnSpanWide) already made. They are gathered and drawn a
  // run at a time, in order.
  const tdpfnSpansWide p_fnWide = t.bColourInRange && !bBatch ? c.p_fnSpansWide : nullptr;
  constexpr int32_t C_lRun = 32;
  stSpan a_stRun[C_lRun];
  int32_t lRun = 0;
  auto fn_vDrawRun = [&]() {
    if (!p_fnWide(c, a_stRun, lRun, tg))
      for (int32_t i = 0; i < lRun; ++i) {
        const size_t ulRow = (size_t)a_stRun[i].y * C_lW;
        c.p_fnSpan(c, a_stRun[i], tg.p_uwColour + ulRow, tg.p_uwDepth + ulRow);
      }
    lRun = 0;
  };
  stBatch b;
  int32_t lBatch = 0;
  for (int32_t y = lRow0; y < lRow1; ++y) {
    int64_t xl = t.lMinX, xr = t.lMaxX;
    for (int k = 0; k < 3; ++k) {
      const int64_t D = a_llD[k];
      if (D == 0) {
        if (t.a_llB[k] * y + t.a_llC[k] < t.a_llBias[k]) xr = xl; // a horizontal edge: all or nothing
        continue;
      }
      if (t.a_llA[k] > 0) xl = std::max(xl, -a_llQ[k]);
      else xr = std::min(xr, a_llQ[k] + 1);
      // Step to the next row.
      a_llQ[k] += a_llQs[k];
      a_llR[k] += a_llRs[k];
      if (a_llR[k] >= D) {
        a_llR[k] -= D;
        ++a_llQ[k];
      }
    }
    if (xl >= xr) continue;
    stRowStart rs;
    fn_vRowStart(t, xl, y, bFloats, &rs);
    if (bBatch) {
      // Each pixel's values as the span would step them: start + step x index.
      const int32_t lRow = (int32_t)(xr - xl);
      for (int32_t i = 0; i < lRow; ++i) {
        if (lBatch == C_lBatch) {
          c.p_fnBatch(c, &b, lBatch, tg);
          lBatch = 0;
        }
        const float fI = (float)i;
        b.a_lOffset[lBatch] = y * C_lW + (int32_t)xl + i;
        b.a_fOow[lBatch] = rs.a_f[0] + t.a_fFx[0] * fI;
        b.a_fSow[lBatch] = rs.a_f[1] + t.a_fFx[1] * fI;
        b.a_fTow[lBatch] = rs.a_f[2] + t.a_fFx[2] * fI;
        b.a_fToow[lBatch] = rs.a_f[3] + t.a_fFx[3] * fI;
        b.a_lR[lBatch] = fn_lClampColour(rs.a_ll[0] + t.a_llCx[0] * i);
        b.a_lG[lBatch] = fn_lClampColour(rs.a_ll[1] + t.a_llCx[1] * i);
        b.a_lB[lBatch] = fn_lClampColour(rs.a_ll[2] + t.a_llCx[2] * i);
        b.a_lA[lBatch] = fn_lClampColour(rs.a_ll[3] + t.a_llCx[3] * i);
        ++lBatch;
      }
      continue;
    }
    stSpan sRow;
    stSpan &s = p_fnWide != nullptr ? a_stRun[lRun] : sRow;
    s.y = y;
    s.x0 = (int32_t)xl;
    s.x1 = (int32_t)xr;
    s.r = rs.a_ll[0];
    s.g = rs.a_ll[1];
    s.b = rs.a_ll[2];
    s.a = rs.a_ll[3];
    s.dr = t.a_llCx[0];
    s.dg = t.a_llCx[1];
    s.db = t.a_llCx[2];
    s.da = t.a_llCx[3];
    s.oow = rs.a_f[0];
    s.doow = t.a_fFx[0];
    s.sow = rs.a_f[1];
    s.dsow = t.a_fFx[1];
    s.tow = rs.a_f[2];
    s.dtow = t.a_fFx[2];
    s.toow = rs.a_f[3];
    s.dtoow = t.a_fFx[3];
    s.bInRange = t.bColourInRange;
    if (p_fnWide != nullptr) {
      if (++lRun == C_lRun) fn_vDrawRun();
      continue;
    }
    // The next row's pixels (about this row's) are asked for while this row is drawn.
    if (y + 1 < lRow1) {
      const size_t ulNext = (size_t)(y + 1) * C_lW;
      fn_vPrefetchPixels(tg.p_uwColour + ulNext + s.x0, tg.p_uwColour + ulNext + s.x1);
      if (bDepth) fn_vPrefetchPixels(tg.p_uwDepth + ulNext + s.x0, tg.p_uwDepth + ulNext + s.x1);
    }
    c.p_fnSpan(c, s, tg.p_uwColour + (size_t)y * C_lW, tg.p_uwDepth + (size_t)y * C_lW);
  }
  if (lRun > 0) fn_vDrawRun();
  if (lBatch > 0) c.p_fnBatch(c, &b, lBatch, tg);
}

// ---- Lines ----

bool fn_bSetupLine(const stCompiled &c, const GrVertex *pa, const GrVertex *pb, stLine *p_l) {
  double ax = pa->x, ay = pa->y, bx = pb->x, by = pb->y;
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return false;
  const double dLimit = 1.0e6;
  if (std::fabs(ax) > dLimit || std::fabs(ay) > dLimit || std::fabs(bx) > dLimit || std::fabs(by) > dLimit)
    return false;
  const bool bXMajor = std::fabs(bx - ax) >= std::fabs(by - ay);
  const GrVertex *v0 = pa, *v1 = pb;
  double a0 = bXMajor ? ax : ay, a1 = bXMajor ? bx : by;
  double m0 = bXMajor ? ay : ax, m1 = bXMajor ? by : bx;
  if (a1 < a0) {
    std::swap(a0, a1);
    std::swap(m0, m1);
    std::swap(v0, v1);
  }
  if (a1 == a0) return false;
  // Pixels whose centre along the major axis lies in [a0, a1).
  p_l->bXMajor = bXMajor;
  p_l->lMajor0 = (int32_t)std::ceil(a0 - 0.5);
  p_l->lMajor1 = (int32_t)std::ceil(a1 - 0.5);
  if (p_l->lMajor0 >= p_l->lMajor1) return false;
  const double dLen = a1 - a0;
  const double dT0 = (p_l->lMajor0 + 0.5 - a0) / dLen, dTs = 1.0 / dLen;
  p_l->dMinor0 = m0 + (m1 - m0) * dT0;
  p_l->dMinorStep = (m1 - m0) * dTs;
  const stNeeds &n = c.needs;
  double A0[8] = {0}, A1[8] = {0};
  if (n.bColour) {
    A0[0] = v0->r;
    A0[1] = v0->g;
    A0[2] = v0->b;
    A1[0] = v1->r;
    A1[1] = v1->g;
    A1[2] = v1->b;
  }
  if (n.bAlpha) {
    A0[3] = v0->a;
    A1[3] = v1->a;
  }
  if (n.bOow) {
    A0[4] = v0->oow;
    A1[4] = v1->oow;
  }
  if (n.bTex) {
    A0[5] = v0->tmuvtx[0].sow;
    A1[5] = v1->tmuvtx[0].sow;
    A0[6] = v0->tmuvtx[0].tow;
    A1[6] = v1->tmuvtx[0].tow;
  }
  if (n.bTmuOow) {
    A0[7] = v0->tmuvtx[0].oow;
    A1[7] = v1->tmuvtx[0].oow;
  }
  for (int k = 0; k < 8; ++k) {
    if (!std::isfinite(A0[k]) || !std::isfinite(A1[k])) {
      A0[k] = std::isfinite(A0[k]) ? A0[k] : 0;
      A1[k] = A0[k];
    }
    p_l->a_dV0[k] = A0[k] + (A1[k] - A0[k]) * dT0;
    p_l->a_dStep[k] = (A1[k] - A0[k]) * dTs;
  }
  return true;
}

void fn_vRunLine(const stCompiled &c, const stLine &l, const stTarget &tg, int32_t lRow0, int32_t lRow1) {
  const stState &st = c.st;
  // Only the part of the major axis inside the clip window can draw.
  const int32_t lFirst = std::max(l.lMajor0, l.bXMajor ? st.lClipMinX : st.lClipMinY);
  const int32_t lEnd = std::min(l.lMajor1, l.bXMajor ? st.lClipMaxX : st.lClipMaxY);
  for (int32_t m = lFirst; m < lEnd; ++m) {
    const double k = (double)(m - l.lMajor0);
    const int32_t lMinor = (int32_t)std::floor(l.dMinor0 + l.dMinorStep * k);
    const int32_t x = l.bXMajor ? m : lMinor, y = l.bXMajor ? lMinor : m;
    if (x < st.lClipMinX || x >= st.lClipMaxX || y < st.lClipMinY || y >= st.lClipMaxY) continue;
    if (y < lRow0 || y >= lRow1) continue;
    auto fn_dV = [&](int i) { return l.a_dV0[i] + l.a_dStep[i] * k; };
    stSpan s{};
    s.y = y;
    s.x0 = x;
    s.x1 = x + 1;
    s.r = fn_llSat(fn_dV(0) * 65536.0, 4.0e15);
    s.g = fn_llSat(fn_dV(1) * 65536.0, 4.0e15);
    s.b = fn_llSat(fn_dV(2) * 65536.0, 4.0e15);
    s.a = fn_llSat(fn_dV(3) * 65536.0, 4.0e15);
    s.oow = (float)fn_dV(4);
    s.sow = (float)fn_dV(5);
    s.tow = (float)fn_dV(6);
    s.toow = (float)fn_dV(7);
    c.p_fnSpan(c, s, tg.p_uwColour + (size_t)y * C_lW, tg.p_uwDepth + (size_t)y * C_lW);
  }
}

} // namespace brd
