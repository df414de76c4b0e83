// Camera transform and vertex kernels: projected positions, oow and clip codes of
// vertices at hand-worked places, the object-to-camera transform, sphere tests and
// plane distances.
#include <gtest/gtest.h>

#include "projection_fixture.h"

namespace {

class Kernels : public ::testing::Test {
protected:
  void SetUp() override { TST_fn_vSetUpProjection(); }

  // Transforms with an identity camera at the origin: camera space = object space.
  static void fn_vTransform(const std::vector<stVector> &v_stV, int32_t lFlags = C_lTransformAll) {
    stTransform st = TST_fn_stIdentityCamera();
    g_stCameraTranslation = st.stPosition;
    fn_vPrepareCameraTranslation();
    fn_vTransformObject((int32_t)v_stV.size(), v_stV.data(), st, lFlags);
  }
};

TEST_F(Kernels, ProjectionOfHandWorkedPoints) {
  // Viewport 0: centre (320, 240), 463.257 pixels at unit depth for x and (x table) y.
  // Offsets are rounded to whole pixels before they leave the centre.
  struct stCase {
    double x, y, z;
    float fX, fY, fOow;
  } a_stCases[] = {
      {0, 0, 10, 320, 240, 0.1f},       // on the axis
      {1, 0, 10, 274, 240, 0.1f},       // 46.33 pixels left of centre
      {0, 1, 10, 320, 194, 0.1f},       // 46.33 pixels above
      {-1, -1, 10, 366, 286, 0.1f},     // right and below
      {1, 0, 1, -143, 240, 1.0f},       // on the near plane, 463.26 pixels
      {0.5, 0.25, 2, 204, 182, 0.5f},   // 115.81 and 57.91
      {100, 0, 1000, 274, 240, 0.001f}, // same direction, far
  };
  std::vector<stVector> v_stV;
  for (const stCase &c : a_stCases) v_stV.push_back({R(c.x), R(c.y), R(c.z)});
  fn_vTransform(v_stV);
  for (size_t i = 0; i < v_stV.size(); ++i) {
    const stCase &c = a_stCases[i];
    EXPECT_EQ(g_a_lVertexCamZ[i], R(c.z));
    EXPECT_EQ(g_a_fVertexScreenX[i], c.fX) << "case " << i;
    EXPECT_EQ(g_a_fVertexScreenY[i], c.fY) << "case " << i;
    EXPECT_NEAR(g_a_fVertexOow[i], c.fOow, c.fOow / 1024) << "case " << i;
  }
  // Depths whose fraction bits index the table exactly give an exact oow.
  EXPECT_EQ(g_a_fVertexOow[0], 0.1f);
  EXPECT_EQ(g_a_fVertexOow[4], 1.0f);
}

TEST_F(Kernels, QuarterPixelSnapping) {
  g_ucSubPixelSnap = 1;
  g_lCurrentViewport += 8;
  fn_vSelectViewport(0);
  fn_vTransform({{R(1), R(0.5), R(10)}});
  // 46.3257 and 23.1628 to the nearest quarter: 46.25 and 23.25.
  EXPECT_EQ(g_a_fVertexScreenX[0], 320 - 46.25f);
  EXPECT_EQ(g_a_fVertexScreenY[0], 240 - 23.25f);
  g_ucSubPixelSnap = 0;
}

TEST_F(Kernels, ClipCodesAtTheEdges) {
  struct stCase {
    int32_t lZ;
    float fX, fY;
    uint32_t ulCode;
  } a_stCases[] = {
      {R(10), 320, 240, 0x111111},             // inside
      {C_rOne, 320, 240, 0x111111},            // exactly on the near plane: projected
      {C_rOne - 1, 320, 240, 0x100000},        // one unit nearer
      {-R(5), 320, 240, 0x100000},             // behind the eye
      {C_lFarDistanceMax, 320, 240, 0x111111}, // exactly at the far distance
      {C_lFarDistanceMax + 1, 320, 240, 0},    // one unit beyond
      {R(10), 0, 240, 0x111111},               // on the left edge
      {R(10), -1, 240, 0x111110},              // left of it
      {R(10), 639, 479, 0x111111},             // bottom-right corner
      {R(10), 640, 240, 0x111101},             // right of the window
      {R(10), 320, -0.5f, 0x111011},           // above the top
      {R(10), 320, 480, 0x110111},             // below the bottom
      {R(10), -5, -5, 0x111010},               // above and left
  };
  int32_t i = 0;
  for (const stCase &c : a_stCases) {
    g_a_lVertexCamZ[i] = c.lZ;
    g_a_fVertexScreenX[i] = c.fX;
    g_a_fVertexScreenY[i] = c.fY;
    ++i;
  }
  fn_vComputeClipCodes(i);
  for (int32_t k = 0; k < i; ++k) EXPECT_EQ(g_a_ulVertexClipCode[k], a_stCases[k].ulCode) << "case " << k;
  // Codes of a fully visible triangle sum to 0x333333.
  EXPECT_EQ(g_a_ulVertexClipCode[0] + g_a_ulVertexClipCode[1] + g_a_ulVertexClipCode[4], 0x333333u);
}

TEST_F(Kernels, NearVerticesKeepTheirOldScreenEntries) {
  g_a_fVertexScreenX[0] = 12345.0f;
  g_a_fVertexOow[0] = 7.0f;
  fn_vTransform({{0, 0, C_rOne - 1}});
  EXPECT_EQ(g_a_fVertexScreenX[0], 12345.0f);
  EXPECT_EQ(g_a_fVertexOow[0], 7.0f);
  EXPECT_EQ(g_a_ulVertexClipCode[0], C_ulClipFar);
}

TEST_F(Kernels, FarDistanceFollowsTheControl) {
  g_lFarDistance = R(200);
  fn_vTransform({{0, 0, R(200)}, {0, 0, R(200) + 1}});
  EXPECT_EQ(g_a_ulVertexClipCode[0], C_ulClipVisible);
  EXPECT_EQ(g_a_ulVertexClipCode[1], 0u);
  g_lFarDistance = C_lFarDistanceMax;
}

TEST_F(Kernels, ObjectToCameraTransform) {
  // Camera at (10, 0, 0) looking along -x (row 2 = -x), up = z (row 1), row 0 = -y... rows
  // are the camera axes in world coordinates.
  stTransform stCam{};
  stCam.stPosition = {R(10), 0, 0};
  stCam.stOrientation.a_stRow[0] = {0, C_rOne, 0};
  stCam.stOrientation.a_stRow[1] = {0, 0, C_rOne};
  stCam.stOrientation.a_stRow[2] = {-C_rOne, 0, 0};
  // Object at the origin turned a quarter about z: its x axis is world y.
  stMatrix stObj{};
  stObj.a_stRow[0] = {0, -C_rOne, 0};
  stObj.a_stRow[1] = {C_rOne, 0, 0};
  stObj.a_stRow[2] = {0, 0, C_rOne};
  const stVector stPos = {0, 0, R(1)};
  stTransform stOut;
  fn_vComputeObjectToCamera(&stObj, &stPos, &stCam, &stOut);
  // d = (-10, 0, 1): translation = rows . d = (0, 1, 10).
  EXPECT_EQ(stOut.stPosition.x, 0);
  EXPECT_EQ(stOut.stPosition.y, R(1));
  EXPECT_EQ(stOut.stPosition.z, R(10));
  EXPECT_EQ(g_stCameraTranslation.z, R(10));
  // Object vertex (2, 0, 0) lies at world (0, 2, 1)... its camera x is world y: 2.
  const stVector stV = {R(2), 0, 0};
  fn_vTransformObject(1, &stV, stOut, C_lTransformCamera);
  EXPECT_EQ(g_a_lVertexCamX[0], R(2));
  EXPECT_EQ(g_a_lVertexCamY[0], R(1));
  EXPECT_EQ(g_a_lVertexCamZ[0], R(10));
}

TEST_F(Kernels, TransformRoundsToNearestWithTiesToEven) {
  stTransform st{};
  st.stOrientation.a_stRow[0] = {1, 0, 0}; // 1/65536
  st.stOrientation.a_stRow[1] = {3, 0, 0};
  st.stOrientation.a_stRow[2] = {C_rOne, 0, 0};
  g_stCameraTranslation = {0, 0, 0};
  fn_vPrepareCameraTranslation();
  // x/65536 with x = 0x8000 (a half): ties to even gives 0; 0x18000 * 1 / 65536 = 1.5 -> 2.
  const stVector a_stV[3] = {{0x8000, 0, 0}, {0x18000, 0, 0}, {-0x8001, 0, 0}};
  fn_vTransformObject(3, a_stV, st, C_lTransformCamera);
  EXPECT_EQ(g_a_lVertexCamX[0], 0);
  EXPECT_EQ(g_a_lVertexCamX[1], 2);
  EXPECT_EQ(g_a_lVertexCamX[2], -1);
  EXPECT_EQ(g_a_lVertexCamY[0], 2); // 0x8000 * 3: 1.5 -> 2
  EXPECT_EQ(g_a_lVertexCamY[1], 4); // 0x18000 * 3: 4.5 -> 4
  EXPECT_EQ(g_a_lVertexCamZ[1], 0x18000);
}

TEST_F(Kernels, SphereTests) {
  // A 90-degree view: side planes through the eye with normals (+-s, 0, -s) and (0, +-s, -s).
  const int32_t s = 46341;
  g_a_stFrustumPlanes[0] = {s, 0, -s};
  g_a_stFrustumPlanes[1] = {-s, 0, -s};
  g_a_stFrustumPlanes[2] = {0, s, -s};
  g_a_stFrustumPlanes[3] = {0, -s, -s};
  const stTransform stCam = TST_fn_stIdentityCamera();
  struct stCase {
    double x, y, z, r;
    int32_t lFlags, lResult;
  } a_stCases[] = {
      {0, 0, 10, 1, 3, 1},    // ahead
      {0, 0, 0, 0, 3, 3},     // centred on the eye, radius 0
      {0, 0, 0, 100, 3, 3},   // centred on the eye, large
      {0, 0, -10, 1, 3, 2},   // behind: only the backward view
      {0, 0, -10, 1, 1, 0},   // behind, forward test only
      {0, 0, -0.5, 1, 1, 1},  // behind by less than its radius
      {100, 0, 10, 1, 3, 0},  // far to the side: d0 = 63.6 > r
      {11, 0, 10, 1, 3, 1},   // touching the side plane: d0 = 0.707 <= 1
      {12.5, 0, 10, 1, 3, 0}, // d0 = 1.77 > 1
      {0, 0, 10, 1, 2, 0},    // ahead, backward test only
  };
  for (const stCase &c : a_stCases)
    EXPECT_EQ(fn_lSphereInFrustum({R(c.x), R(c.y), R(c.z)}, R(c.r), &stCam, c.lFlags), c.lResult)
        << c.x << "," << c.y << "," << c.z << " r " << c.r << " flags " << c.lFlags;
}

TEST_F(Kernels, PlaneDistances) {
  const stVector a_stV[3] = {{R(1), R(2), R(3)}, {R(-1), 0, R(0.5)}, {0, 0, 0}};
  const stVector stN = {0, 0, C_rOne};
  int32_t a_lOut[4] = {-7, -7, -7, -7};
  fn_vPlaneDistances(3, a_stV, &stN, R(2), a_lOut);
  EXPECT_EQ(a_lOut[0], R(5));
  EXPECT_EQ(a_lOut[1], R(2.5));
  EXPECT_EQ(a_lOut[2], R(2));
  EXPECT_EQ(a_lOut[3], -7);
  int32_t a_lEven[4] = {-7, -7, -7, -7};
  fn_vPlaneDistancesEven(2, a_stV, &stN, 0, a_lEven);
  EXPECT_EQ(a_lEven[0], R(3));
  EXPECT_EQ(a_lEven[1], R(0.5));
  EXPECT_EQ(a_lEven[2], -7);
}

TEST_F(Kernels, MirrorProjectionUsesTheMirrorTables) {
  // The mirror set-up copies viewport 4; here the main tables and centre stand in.
  std::memcpy(g_a_fMirrorTableX, g_a_fProjectionTableX, sizeof g_a_fMirrorTableX);
  std::memcpy(g_a_fMirrorTableY, g_a_fProjectionTableY, sizeof g_a_fMirrorTableY);
  std::memcpy(g_a_fMirrorTableDepth, g_a_fProjectionTableDepth, sizeof g_a_fMirrorTableDepth);
  g_dMirrorCentreX = g_dCentreX + 100;
  g_dMirrorCentreY = g_dCentreY;
  const stVector a_stV[2] = {{R(1), 0, -R(10)}, {R(1), 0, R(10)}};
  g_a_fVertexScreenX[1] = -3.0f;
  fn_vTransformMirrorObject(2, a_stV, TST_fn_stIdentityCamera());
  EXPECT_EQ(g_a_fVertexScreenX[0], 374.0f);
  EXPECT_EQ(g_a_fVertexOow[0], 0.1f);
  EXPECT_EQ(g_a_fVertexScreenX[1], -3.0f); // in front: not a mirror vertex
}

} // namespace
