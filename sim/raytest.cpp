// Ray tests and surface height: 16.16 integer arithmetic with 64-bit products;
// only the bump patch works in single-precision floats.
#include "sim/raytest.h"

#include <cstdint>
#include <cstdlib>

namespace {

// c = ex.py - ey.px for the edge a -> b: negative when the point lies right of it.
inline int64_t fn_llEdgeSide(const stVector &a, const stVector &b, const stVector *p_stP) {
  // Only x and y enter, so this is a test seen from above. For a = (0,0), b = (4,0) and p = (1,-1)
  // it gives 4 * -1 - 0 * 1 = -4, the right side.
  const int64_t ex = int64_t{b.x} - a.x, ey = int64_t{b.y} - a.y;
  const int64_t px = int64_t{p_stP->x} - a.x, py = int64_t{p_stP->y} - a.y;
  return ex * py - ey * px;
}

inline int64_t fn_llSaturate64(__int128 x) {
  return x > INT64_MAX ? INT64_MAX : (x < INT64_MIN ? INT64_MIN : static_cast<int64_t>(x));
}

// Height of the point above the plane through v0 with normal n (the normal may
// come from a file: products are kept in 128 bits).
inline int64_t fn_llHeightAbovePlane(const stVector *p_stP, const stVector &v0, const stVector &n) {
  const int64_t px = int64_t{p_stP->x} - v0.x, py = int64_t{p_stP->y} - v0.y, pz = int64_t{p_stP->z} - v0.z;
  // A nearly level plane needs no slope correction, so the height is just the difference in z.
  if (std::llabs(n.x) + std::llabs(n.y) < 6) return pz;
  const __int128 xNum = (static_cast<__int128>(n.x) * px + static_cast<__int128>(n.y) * py) >> 16;
  // The slope term is divided by n.z through a table of reciprocals, indexed in steps of 1/256
  // around its middle, up to 8192 entries either way. With n = (0.6, 0, 0.8), px = 4 and pz = 0,
  // the term is 2.4 * 1.25 = 3: the plane lies 3 below the point.
  if (n.z >= -32 * C_rOne && n.z <= 32 * C_rOne) {
    const int64_t llInverse = g_a_lInverseTable[(n.z >> 8) + static_cast<int32_t>(C_ulSquareTableSize / 2)];
    return fn_llSaturate64(pz + ((xNum * llInverse) >> 16));
  }
  // Reached only when n.z is beyond 32 in size, so the divisor cannot be zero.
  return fn_llSaturate64(pz + (xNum * 65536) / n.z);
}

inline int64_t fn_llBump(uint8_t ucBump, const stVector *p_stP) {
  if (ucBump == 2) return (int64_t{fn_lRoadBumpHeight(p_stP)} * C_lBumpFactorLight) >> 16;
  if (ucBump == 3) return (int64_t{fn_lRoadBumpHeight(p_stP)} * C_lBumpFactorStrong) >> 16;
  return 0;
}

// -1 means over the face but too high or too far below. Otherwise the result is how far the point
// lies below the probe's upper limit: depth 1.0 and height -0.5 give 1.5, and a height equal to
// the depth gives 0.
inline int32_t fn_lGroundResult(int64_t llH, tdrReal rDepth) {
  if (llH > rDepth || llH < -C_rProbeBelow) return -1;
  return static_cast<int32_t>(rDepth - llH);
}

// Signed distance of the point to the plane through v0 along n.
inline int64_t fn_llPlaneDistance(const stVector *p_stP, const stVector &v0, const stVector &n) {
  const int64_t px = int64_t{p_stP->x} - v0.x, py = int64_t{p_stP->y} - v0.y, pz = int64_t{p_stP->z} - v0.z;
  return fn_llSaturate64(
      (static_cast<__int128>(n.x) * px + static_cast<__int128>(n.y) * py + static_cast<__int128>(n.z) * pz) >> 16);
}

// (b - a) x (p - a) . n not negative.
inline bool fn_bWallEdgeInside(const stVector &a, const stVector &b, const stVector *p_stP, const stVector &n) {
  // The triple product multiplies three coordinate-sized factors, hence 128 bits. A point exactly
  // on an edge counts as inside, so neighbouring faces leave no gap.
  const __int128 ex = int64_t{b.x} - a.x, ey = int64_t{b.y} - a.y, ez = int64_t{b.z} - a.z;
  const __int128 px = int64_t{p_stP->x} - a.x, py = int64_t{p_stP->y} - a.y, pz = int64_t{p_stP->z} - a.z;
  const __int128 cx = ey * pz - ez * py, cy = ez * px - ex * pz, cz = ex * py - ey * px;
  return cx * n.x + cy * n.y + cz * n.z >= 0;
}

// Vertices must run counter-clockwise as seen from the tip of n, or inside points fail the edge
// tests. A miss gives 0, and so does a point exactly rDepth away.
int32_t fn_lWallTest(const stVector *p_stP, tdrReal rDepth, const stVector &n, const stVector *const a_p_stV[],
                     int32_t lNb) {
  const int64_t llS = fn_llPlaneDistance(p_stP, *a_p_stV[0], n);
  if (llS > rDepth || llS < -C_rProbeBelow) return 0;
  for (int32_t i = 0; i < lNb; ++i)
    if (!fn_bWallEdgeInside(*a_p_stV[i], *a_p_stV[(i + 1) % lNb], p_stP, n)) return 0;
  return static_cast<int32_t>(rDepth - llS);
}

// A NaN fails the first comparison and becomes 0, so a bad root or a 0/0 in the patch formula
// still ends in range.
inline float fn_fClamp01(float f) { return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f; }

} // namespace

// Height of a pattern of 4 x 4 unit cells, each a tent that peaks in the middle and falls to 0 at
// the corners, scaled by a cosine that changes from cell to cell. Absolute coordinates mirror it
// about both axes. At x = y = 2.0 the cell is 0,0, u and v are 0 and the cosine is 1, so the
// height is 1.0.
tdrReal fn_lRoadBumpHeight(const stVector *p_stPoint) {
  const int64_t X = std::llabs(int64_t{p_stPoint->x}), Y = std::llabs(int64_t{p_stPoint->y});
  const int64_t cx = X >> 18, cy = Y >> 18;
  const tdrReal a = fn_rCos(static_cast<tdrReal>((96 * cx + 56 * cy) & 0x1FFFF));
  // Maps the position within the cell to -0.5 up to just under 0.5, so |u| + |v| stays within 1
  // and the tent never goes negative before scaling.
  const int64_t u = ((X - (cx << 18)) / 16) * 4 - 0x8000;
  const int64_t v = ((Y - (cy << 18)) / 16) * 4 - 0x8000;
  return fn_rMul(static_cast<tdrReal>(C_rOne - std::llabs(u) - std::llabs(v)), a);
}

// A patch requires ucBump to be 0, so a face never gets both a patch and road bumps.
bool fn_bFaceHasBumpPatch(const stQuadrilatere *p_stFace) {
  return (p_stFace->ucContactFlags & C_ucContactGround) && !(p_stFace->ucContactFlags & C_ucContactNoPatch) &&
         p_stFace->ucBump == 0;
}

// Turns the point into patch parameters t and s, then blends two cubics in t as first + s *
// second. The face must have a Patch. The result is compared directly with the point's z; O.z is
// not added, so the coefficients carry the elevation themselves.
tdrReal fn_lBumpPatchHeight(const stVector *a_stVertices, const stQuadrilatere *p_stFace, tdrReal rX, tdrReal rY) {
  const float *c = p_stFace->Patch->a_fCoef;
  const int32_t lMode = fn_tSaturateCast<int32_t>(c[20]);
  const stVector &O = a_stVertices[p_stFace->a_wVertex[(lMode & 1) ? 0 : 3]];
  const float u = static_cast<float>(int64_t{rX} - O.x) / 65536.0f;
  const float v = static_cast<float>(int64_t{rY} - O.y) / 65536.0f;
  float t;
  // Three ways to find t: linear, a ratio of linear forms, or a root of a quadratic. Bit 2 wins if
  // bit 8 is set as well.
  if (lMode & 2) {
    t = c[1] * u + c[2] * v;
  } else if (lMode & 8) {
    t = (c[0] * u + c[1] * v) / (c[2] * u + c[3] * v + c[4]);
  } else {
    const float E = c[0] + c[1] * u + c[2] * v;
    const float R = __builtin_sqrtf(c[3] + c[4] * u + c[5] * u * u + c[6] * v + c[7] * u * v + c[8] * v * v);
    // Takes the larger root if it falls on the patch, with a small tolerance, else the smaller
    // one: E = 0.9 and R = 0.4 give 1.3, which is rejected, so t = 0.5.
    t = (E + R >= -0.01f && E + R <= 1.01f) ? E + R : E - R;
  }
  t = fn_fClamp01(t);
  const float w = (lMode & 4) ? u : v;
  const float s = fn_fClamp01((w + c[9] * t) / (c[10] + c[11] * t));
  const float fHeight =
      ((c[15] * t + c[14]) * t + c[13]) * t + c[12] + s * (((c[19] * t + c[18]) * t + c[17]) * t + c[16]);
  return fn_tSaturateCast<int32_t>(65536.0f * fHeight);
}

int32_t fn_bRayHitsTriangle(const stVector *p_stPoint, tdrReal rDepth, const stTriangle *p_stFace,
                            const stVector *a_stVertices) {
  const stVector &v0 = a_stVertices[p_stFace->a_wVertex[0]];
  const stVector &v1 = a_stVertices[p_stFace->a_wVertex[1]];
  const stVector &v2 = a_stVertices[p_stFace->a_wVertex[2]];
  if (!(p_stFace->ucContactFlags & C_ucContactGround)) {
    const stVector *a_p_stV[3] = {&v0, &v1, &v2};
    return fn_lWallTest(p_stPoint, rDepth, p_stFace->stNormal, a_p_stV, 3);
  }
  // The result is 0 outside the outline, but -1 from fn_lGroundResult when the point is over the
  // face at the wrong height, so callers can tell the two apart.
  if (fn_llEdgeSide(v0, v1, p_stPoint) < 0 || fn_llEdgeSide(v1, v2, p_stPoint) < 0 ||
      fn_llEdgeSide(v2, v0, p_stPoint) < 0)
    return 0;
  const int64_t llH = fn_llHeightAbovePlane(p_stPoint, v0, p_stFace->stNormal) - fn_llBump(p_stFace->ucBump, p_stPoint);
  return fn_lGroundResult(llH, rDepth);
}

int32_t fn_bRayHitsQuad(const stVector *p_stPoint, tdrReal rDepth, const stQuadrilatere *p_stFace,
                        const stVector *a_stVertices) {
  const stVector &v0 = a_stVertices[p_stFace->a_wVertex[0]];
  const stVector &v1 = a_stVertices[p_stFace->a_wVertex[1]];
  const stVector &v2 = a_stVertices[p_stFace->a_wVertex[2]];
  const stVector &v3 = a_stVertices[p_stFace->a_wVertex[3]];
  if (!(p_stFace->ucContactFlags & C_ucContactGround)) {
    const stVector &n = p_stFace->stNormal;
    const __int128 ex = int64_t{v2.x} - v0.x, ey = int64_t{v2.y} - v0.y, ez = int64_t{v2.z} - v0.z;
    const __int128 px = int64_t{p_stPoint->x} - v0.x, py = int64_t{p_stPoint->y} - v0.y,
                   pz = int64_t{p_stPoint->z} - v0.z;
    // The sign tells on which side of the diagonal v0-v2 the point lies, seen along the normal;
    // negative selects the half v0, v1, v2. Each half is tested with its own normal, as the four
    // corners need not be coplanar.
    const __int128 c = (ey * pz - ez * py) * n.x + (ez * px - ex * pz) * n.y + (ex * py - ey * px) * n.z;
    if (c < 0) {
      const stVector &h = p_stFace->stNormal012;
      // A zero normal would give distance 0 and pass every edge test, reporting a hit anywhere, so
      // such a half is refused.
      if (h.x == 0 && h.y == 0 && h.z == 0) return 0;
      const stVector *a_p_stV[3] = {&v0, &v1, &v2};
      return fn_lWallTest(p_stPoint, rDepth, h, a_p_stV, 3);
    }
    const stVector &h = p_stFace->stNormal023;
    if (h.x == 0 && h.y == 0 && h.z == 0) return 0;
    const stVector *a_p_stV[3] = {&v0, &v2, &v3};
    return fn_lWallTest(p_stPoint, rDepth, h, a_p_stV, 3);
  }
  if (fn_llEdgeSide(v0, v1, p_stPoint) < 0 || fn_llEdgeSide(v1, v2, p_stPoint) < 0 ||
      fn_llEdgeSide(v2, v3, p_stPoint) < 0 || fn_llEdgeSide(v3, v0, p_stPoint) < 0)
    return 0;
  int64_t llH;
  if (p_stFace->Patch && fn_bFaceHasBumpPatch(p_stFace)) {
    llH = int64_t{p_stPoint->z} - fn_lBumpPatchHeight(a_stVertices, p_stFace, p_stPoint->x, p_stPoint->y);
  } else {
    // Both halves contain v0, so only the normal changes. For a square (0,0), (4,0), (4,4), (0,4)
    // the point (3,1) gives 4 * 1 - 4 * 3 = -8, the first half.
    const bool bFirstHalf = fn_llEdgeSide(v0, v2, p_stPoint) < 0;
    llH = fn_llHeightAbovePlane(p_stPoint, v0, bFirstHalf ? p_stFace->stNormal012 : p_stFace->stNormal023);
  }
  llH -= fn_llBump(p_stFace->ucBump, p_stPoint);
  return fn_lGroundResult(llH, rDepth);
}

// Depth is measured along the face's single normal, while the outline is checked from above.
// Bumps, patches and half normals play no part, and every kind of miss gives 0.
int32_t fn_lQuadDistanceAlongNormal(const stVector *p_stPoint, tdrReal rDepth, const stQuadrilatere *p_stFace,
                                    const stVector *a_stVertices) {
  const stVector *a_p_stV[4];
  for (int32_t i = 0; i < 4; ++i) a_p_stV[i] = &a_stVertices[p_stFace->a_wVertex[i]];
  const int64_t llS = fn_llPlaneDistance(p_stPoint, *a_p_stV[0], p_stFace->stNormal);
  if (llS > rDepth || llS < -C_rProbeBelow) return 0;
  for (int32_t i = 0; i < 4; ++i)
    if (fn_llEdgeSide(*a_p_stV[i], *a_p_stV[(i + 1) % 4], p_stPoint) < 0) return 0;
  return static_cast<int32_t>(rDepth - llS);
}

// Same scheme as fn_lQuadDistanceAlongNormal, with three edges.
int32_t fn_lTriangleDistanceAlongNormal(const stVector *p_stPoint, tdrReal rDepth, const stTriangle *p_stFace,
                                        const stVector *a_stVertices) {
  const stVector *a_p_stV[3];
  for (int32_t i = 0; i < 3; ++i) a_p_stV[i] = &a_stVertices[p_stFace->a_wVertex[i]];
  const int64_t llS = fn_llPlaneDistance(p_stPoint, *a_p_stV[0], p_stFace->stNormal);
  if (llS > rDepth || llS < -C_rProbeBelow) return 0;
  for (int32_t i = 0; i < 3; ++i)
    if (fn_llEdgeSide(*a_p_stV[i], *a_p_stV[(i + 1) % 3], p_stPoint) < 0) return 0;
  return static_cast<int32_t>(rDepth - llS);
}
