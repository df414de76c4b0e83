// Camera transform, frustum test and the vertex kernels. The kernels compute exact
// 16.16 results: sums of raw products rounded once to the nearest unit, ties to even,
// the low 32 bits kept, as the float-bias technique gives.
#include "render/transform.h"

#include <cstring>

#include "core/debugtools.h"
#include "render/view_distance.h"
#include "render/viewport.h"

// Takes object vertices through camera space to screen positions and clip codes, held in shared
// arrays indexed by vertex number. fn_vComputeObjectToCamera comes first for each object, as it
// leaves the translation that fn_vTransformVertices adds. Projection then reads the camera depths,
// and the clip codes read both depths and screen positions, so the stages must run in that order.
// The mirror path fills the same arrays from its own tables and centre. The sphere and plane tests
// do not use these arrays.
alignas(16) int32_t g_a_lVertexCamX[C_lNbWorkVertices];
alignas(16) int32_t g_a_lVertexCamY[C_lNbWorkVertices];
alignas(16) int32_t g_a_lVertexCamZ[C_lNbWorkVertices];
alignas(16) float g_a_fVertexScreenX[C_lNbWorkVertices];
alignas(16) float g_a_fVertexScreenY[C_lNbWorkVertices];
alignas(16) float g_a_fVertexOow[C_lNbWorkVertices];
alignas(16) uint32_t g_a_ulVertexClipCode[C_lNbWorkVertices];

stVector g_stCameraTranslation;
// The translation times 65536, which brings it to the 2^32 scale of the raw products it is added
// to.
int64_t g_a_llCameraTranslation[3];
stVector g_a_stFrustumPlanes[4];

float g_a_fMirrorTableX[1024];
float g_a_fMirrorTableY[1024];
float g_a_fMirrorTableDepth[1024];
double g_dMirrorCentreX;
double g_dMirrorCentreY;

namespace {

// A sum at scale 2^32 to 16.16, nearest, ties to even; low 32 bits.
inline int32_t fn_lRound64(int64_t llSum) {
  // The shift rounds down and the remainder is never negative, for negative sums too. 0x18000 is
  // 1.5 units and goes to 2, 0x28000 is 2.5 and also goes to 2, and -0x8000 goes to 0.
  const int64_t llFloor = llSum >> 16;
  const int64_t llRest = llSum & 0xFFFF;
  const int64_t llUp = (llRest > 0x8000) | ((llRest == 0x8000) & (llFloor & 1));
  return fn_lWrapTo32(llFloor + llUp);
}
// Same rounding for sums that can leave 64 bits: three products of full 32-bit values may reach 3
// * 2^62.
inline int32_t fn_lRound128(__int128 xSum) {
  const __int128 xFloor = xSum >> 16;
  const int64_t llRest = (int64_t)(xSum & 0xFFFF);
  const __int128 xUp = (llRest > 0x8000) || (llRest == 0x8000 && (xFloor & 1));
  return (int32_t)(uint32_t)(unsigned __int128)(xFloor + xUp);
}

// Rows of a rotation stay near 65536: their products with any 32-bit vertex fit 64 bits.
constexpr int32_t C_lSmallRow = 1 << 24;
// Below 2^24 each product stays under 2^55 and the scaled translation within 2^47, so the sum of
// all four terms cannot overflow 64 bits.
bool fn_bSmall(const stVector &v) {
  return v.x > -C_lSmallRow && v.x < C_lSmallRow && v.y > -C_lSmallRow && v.y < C_lSmallRow && v.z > -C_lSmallRow &&
         v.z < C_lSmallRow;
}

inline uint32_t fn_ulBits(float f) {
  uint32_t ul;
  std::memcpy(&ul, &f, 4);
  return ul;
}
inline float fn_fFromBits(uint32_t ul) {
  float f;
  std::memcpy(&f, &ul, 4);
  return f;
}
inline int32_t fn_lBitsAsInt(float f) { return (int32_t)fn_ulBits(f); }

// One vertex through a set of tables: screen position and oow.
inline void fn_vProjectOne(int32_t i, int32_t lDepth, const float *a_fX, const float *a_fY, const float *a_fD,
                           double dCx, double dCy) {
  // Division by table: the top ten mantissa bits of the depth choose the entry, and subtracting
  // the exponent field from the entry's bits scales it by a power of two. Depth 98304 is 1.5 *
  // 2^16 and picks entry 512; 196608 picks the same entry with an exponent one higher, so the
  // result is halved. The depth must be above 0.
  const uint32_t ulF = fn_ulBits((float)lDepth);
  const uint32_t k = (ulF >> 13) & 1023;
  const uint32_t ulE = ulF & 0x7F800000;
  const double dFx = fn_fFromBits(fn_ulBits(a_fX[k]) - ulE);
  const double dFy = fn_fFromBits(fn_ulBits(a_fY[k]) - ulE);
  const float fW = fn_fFromBits(fn_ulBits(a_fD[k]) - ulE);
  const double dBias = g_fSnapBias;
  g_a_fVertexScreenX[i] = (float)(dCx - (dFx * g_a_lVertexCamX[i] + dBias));
  g_a_fVertexScreenY[i] = (float)(dCy - (dFy * g_a_lVertexCamY[i] + dBias));
  g_a_fVertexOow[i] = fW;
}

// Vertices beyond the limit are dropped without notice, and a negative count does nothing.
int32_t fn_lClampCount(int32_t lCount) {
  return lCount < 0 ? 0 : (lCount > C_lNbMaxTransformVertices ? C_lNbMaxTransformVertices : lCount);
}

} // namespace

// The products are summed at full width and rounded once, not one by one: 1.5 times 2.0 is 98304 *
// 131072, which gives 196608, or 3.0.
tdrReal fn_rKernelDot(const stVector *p_stA, const stVector *p_stB) {
  return fn_lRound128((__int128)p_stA->x * p_stB->x + (__int128)p_stA->y * p_stB->y + (__int128)p_stA->z * p_stB->z);
}

void fn_vPrepareCameraTranslation() {
  g_a_llCameraTranslation[0] = (int64_t)g_stCameraTranslation.x * 65536;
  g_a_llCameraTranslation[1] = (int64_t)g_stCameraTranslation.y * 65536;
  g_a_llCameraTranslation[2] = (int64_t)g_stCameraTranslation.z * 65536;
}

void fn_vComputeObjectToCamera(const stMatrix *p_stObjectMatrix, const stVector *p_stObjectPosition,
                               const stTransform *p_stCamera, stTransform *p_stOut) {
  for (int i = 0; i < 3; ++i)
    fn_vRotateVectorTransposed(&p_stOut->stOrientation.a_stRow[i], p_stObjectMatrix,
                               &p_stCamera->stOrientation.a_stRow[i]);
  // Wrapping subtraction still gives the right offset across the ends of the 32-bit range,
  // provided the true difference fits.
  const stVector stD = {fn_lWrapSub(p_stObjectPosition->x, p_stCamera->stPosition.x),
                        fn_lWrapSub(p_stObjectPosition->y, p_stCamera->stPosition.y),
                        fn_lWrapSub(p_stObjectPosition->z, p_stCamera->stPosition.z)};
  p_stOut->stPosition.x = fn_rKernelDot(&p_stCamera->stOrientation.a_stRow[0], &stD);
  p_stOut->stPosition.y = fn_rKernelDot(&p_stCamera->stOrientation.a_stRow[1], &stD);
  p_stOut->stPosition.z = fn_rKernelDot(&p_stCamera->stOrientation.a_stRow[2], &stD);
  // The vertex kernels take the translation from these globals, so preparing a second object
  // before the first one's vertices are transformed would misplace the first.
  g_stCameraTranslation = p_stOut->stPosition;
  fn_vPrepareCameraTranslation();
}

void fn_vTransformVertices(int32_t lCount, const stVector *a_stVertices, const stMatrix *p_stMatrix) {
  lCount = fn_lClampCount(lCount);
  const stVector &r0 = p_stMatrix->a_stRow[0], &r1 = p_stMatrix->a_stRow[1], &r2 = p_stMatrix->a_stRow[2];
  const int64_t t0 = g_a_llCameraTranslation[0], t1 = g_a_llCameraTranslation[1], t2 = g_a_llCameraTranslation[2];
  // Decided once per call. Both loops round alike, so the wide one is only needed when a row is
  // too large for 64-bit sums.
  if (fn_bSmall(r0) && fn_bSmall(r1) && fn_bSmall(r2)) {
    for (int32_t i = 0; i < lCount; ++i) {
      const int64_t x = a_stVertices[i].x, y = a_stVertices[i].y, z = a_stVertices[i].z;
      g_a_lVertexCamX[i] = fn_lRound64(r0.x * x + r0.y * y + r0.z * z + t0);
      g_a_lVertexCamY[i] = fn_lRound64(r1.x * x + r1.y * y + r1.z * z + t1);
      g_a_lVertexCamZ[i] = fn_lRound64(r2.x * x + r2.y * y + r2.z * z + t2);
    }
    return;
  }
  for (int32_t i = 0; i < lCount; ++i) {
    const __int128 x = a_stVertices[i].x, y = a_stVertices[i].y, z = a_stVertices[i].z;
    g_a_lVertexCamX[i] = fn_lRound128(r0.x * x + r0.y * y + r0.z * z + t0);
    g_a_lVertexCamY[i] = fn_lRound128(r1.x * x + r1.y * y + r1.z * z + t1);
    g_a_lVertexCamZ[i] = fn_lRound128(r2.x * x + r2.y * y + r2.z * z + t2);
  }
}

void fn_vProjectVertices(int32_t lCount) {
  lCount = fn_lClampCount(lCount);
  // Mend: a depth of 0 or below has no table entry; such vertices are never projected.
  const int32_t lNear = g_lNearDistance > 0 ? g_lNearDistance : 1;
  const double dCx = g_dCentreX, dCy = g_dCentreY;
  for (int32_t i = 0; i < lCount; ++i) {
    const int32_t lZ = g_a_lVertexCamZ[i];
    // A skipped vertex keeps whatever screen position and oow the arrays held before; its clip
    // code shows that they are not to be read.
    if (lZ < lNear) continue;
    fn_vProjectOne(i, lZ, g_a_fProjectionTableX, g_a_fProjectionTableY, g_a_fProjectionTableDepth, dCx, dCy);
  }
}

void fn_vProjectMirrorVertices(int32_t lCount) {
  lCount = fn_lClampCount(lCount);
  const int32_t lNear = g_lNearDistance > 0 ? g_lNearDistance : 1;
  for (int32_t i = 0; i < lCount; ++i) {
    const int32_t lZ = g_a_lVertexCamZ[i];
    // The mirror view looks along negative depth: a vertex at -131072 is projected with depth
    // 131072, and one in front of the camera is skipped.
    if (lZ > -lNear) continue;
    fn_vProjectOne(i, -lZ, g_a_fMirrorTableX, g_a_fMirrorTableY, g_a_fMirrorTableDepth, g_dMirrorCentreX,
                   g_dMirrorCentreY);
  }
}

// A set bit means inside that limit. A vertex beyond the far distance gets 0, and one nearer than
// the near distance gets only the far bit, since it has no usable screen position.
void fn_vComputeClipCodes(int32_t lCount) {
  lCount = fn_lClampCount(lCount);
  const int32_t lNear = g_lNearDistance, lFar = g_lFarDistance;
  // Window bounds are never negative, so float order is integer order of the bits.
  const int32_t lLeft = fn_lBitsAsInt(g_stScreenWindow.fLeft), lRight = fn_lBitsAsInt(g_stScreenWindow.fRight);
  const int32_t lTop = fn_lBitsAsInt(g_stScreenWindow.fTop), lBottom = fn_lBitsAsInt(g_stScreenWindow.fBottom);
  for (int32_t i = 0; i < lCount; ++i) {
    const int32_t lZ = g_a_lVertexCamZ[i];
    uint32_t ulCode = 0;
    if (lZ <= lFar) {
      ulCode = C_ulClipFar;
      if (lZ >= lNear) {
        // A negative coordinate has its sign bit set and reads as a negative integer, below every
        // bound, so it fails the left or top test as it should.
        const int32_t lX = fn_lBitsAsInt(g_a_fVertexScreenX[i]), lY = fn_lBitsAsInt(g_a_fVertexScreenY[i]);
        ulCode |= C_ulClipNear;
        ulCode |= (uint32_t)(lY <= lBottom) << 12;
        ulCode |= (uint32_t)(lY >= lTop) << 8;
        ulCode |= (uint32_t)(lX <= lRight) << 4;
        ulCode |= (uint32_t)(lX >= lLeft);
      }
    }
    g_a_ulVertexClipCode[i] = ulCode;
  }
}

void fn_vTransformObject(int32_t lCount, const stVector *a_stVertices, stTransform stTransform, int32_t lFlags) {
  g_p_fnProfilerStart(C_lTransformProfileSlot);
  // Only the orientation of stTransform is used; its position must already be in the prepared
  // camera translation.
  if (lFlags & C_lTransformCamera) fn_vTransformVertices(lCount, a_stVertices, &stTransform.stOrientation);
  if (lFlags & C_lTransformProject) fn_vProjectVertices(lCount);
  if (lFlags & C_lTransformClip) fn_vComputeClipCodes(lCount);
  g_p_fnProfilerStop(C_lTransformProfileSlot);
}

// No clip codes are computed here, so g_a_ulVertexClipCode still describes the previous ordinary
// pass.
void fn_vTransformMirrorObject(int32_t lCount, const stVector *a_stVertices, stTransform stTransform) {
  fn_vTransformVertices(lCount, a_stVertices, &stTransform.stOrientation);
  fn_vProjectMirrorVertices(lCount);
}

void fn_vWorldToCamera(const stVector *p_stOrigin, const stMatrix *p_stMatrix, const stVector *p_stPoint,
                       stVector *p_stOut) {
  const stVector stD = {fn_lWrapSub(p_stPoint->x, p_stOrigin->x), fn_lWrapSub(p_stPoint->y, p_stOrigin->y),
                        fn_lWrapSub(p_stPoint->z, p_stOrigin->z)};
  fn_vRotateVectorTransposed(p_stOut, p_stMatrix, &stD);
}

// Bit 0 tests the view ahead and bit 1 its reflection through the camera, with the signs of the
// forward distance and the four planes reversed. The planes face outwards, so a sphere is kept
// while no distance exceeds its radius. One that surrounds the camera can earn both bits.
int32_t fn_lSphereInFrustum(stVector stCentreOffset, tdrReal rRadius, const stTransform *p_stCamera, int32_t lFlags) {
  tdrReal a_rD[4];
  for (int i = 0; i < 4; ++i) a_rD[i] = fn_rDotProduct(&g_a_stFrustumPlanes[i], &stCentreOffset);
  const tdrReal rF = fn_rDotProduct(&p_stCamera->stOrientation.a_stRow[2], &stCentreOffset);
  // Widened so that negating the radius cannot overflow.
  const int64_t llR = rRadius;
  int32_t lResult = 0;
  if (lFlags & 1) {
    bool bIn = rF >= -llR;
    for (tdrReal rD : a_rD) bIn = bIn && rD <= llR;
    if (bIn) lResult |= 1;
  }
  if (lFlags & 2) {
    bool bIn = rF <= llR;
    for (tdrReal rD : a_rD) bIn = bIn && rD >= -llR;
    if (bIn) lResult |= 2;
  }
  return lResult;
}

// The count is not clamped here: a_lOut must have room for lCount results.
void fn_vPlaneDistances(int32_t lCount, const stVector *a_stVertices, const stVector *p_stNormal, tdrReal rOffset,
                        int32_t *a_lOut) {
  const __int128 nx = p_stNormal->x, ny = p_stNormal->y, nz = p_stNormal->z, d = (__int128)rOffset * 65536;
  for (int32_t i = 0; i < lCount; ++i)
    a_lOut[i] = fn_lRound128(nx * a_stVertices[i].x + ny * a_stVertices[i].y + nz * a_stVertices[i].z + d);
}

// With 5 vertices four distances are written and a_lOut[4] keeps its old value; with 1 nothing is
// written.
void fn_vPlaneDistancesEven(int32_t lCount, const stVector *a_stVertices, const stVector *p_stNormal, tdrReal rOffset,
                            int32_t *a_lOut) {
  // Two vertices a step: an odd count leaves its last vertex out, as the kernel does.
  fn_vPlaneDistances(lCount & ~1, a_stVertices, p_stNormal, rOffset, a_lOut);
}
