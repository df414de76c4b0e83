// Tyre tread dirt: the tread analysis of a wheel mesh, collecting and fading dirt, the
// six colour slots, the surface change, the level cap, the wheel in the air, the palette.
#include <cmath>
#include <vector>

#include "effects_fixture.h"
#include "render/polygon.h"
#include "render/tread.h"
#include "sim/object3d.h"

namespace {

class TreadTest : public EffectsTest {
protected:
  // Ground: quadrilaterals whose textures are the surfaces (handles 100 + i).
  std::vector<stQuadrilatere> m_a_stGround;
  std::vector<stFaceTexture> m_a_stGroundTex;
  stObjet m_stGround{};

  void SetUp() override {
    EffectsTest::SetUp();
    fn_vSetCompetitors(2, 1);
    fn_vInitTyreMarks();
    m_a_stGround.resize(10);
    m_a_stGroundTex.resize(10);
    for (int32_t i = 0; i < 10; ++i) {
      m_a_stGroundTex[i].wTexture = (int16_t)(100 + i);
      m_a_stGround[i].Des_T.T_Des = &m_a_stGroundTex[i];
      m_a_stGround[i].ucRenderFlags = C_ucShadeTexGouraud;
      // Surfaces 0 to 7 leave dirt of their own colour; 8 and 9 are clean road.
      fn_vSetSurfaceDirt(100 + i, i < 8 ? C_ucSurfaceLeavesDirt : 0, 0x00101010u * (uint32_t)(i + 1));
    }
    m_stGround.Nb_Quadrilateres = 10;
    m_stGround.P_Quadrilatere = m_a_stGround.data();
    // Eight tread segments, the first at rest.
    for (stTreadLayout &l : g_a_stTreadLayout) {
      l = stTreadLayout{};
      l.lNbSegments = 8;
      for (int16_t k = 0; k < 8; ++k) l.a_wFaces[k] = k;
    }
    fn_vResetCarTyreMarks(0);
    stWheel &w = g_ax_stCars[0].stMeca_.ax_stWheel[0];
    w.ucInContact = 1;
    w.p_stFaceObject = &m_stGround;
    w.ucFaceIsQuad = 1;
    w.lFaceIndex = 0;
    w.rSpinSpeed = 10 * C_rOne;
    w.rSpinAngle = -C_rPi; // segment 0
    fn_vSetWheelMarking(0, 0, 1);
  }
  void TearDown() override {
    for (stTreadLayout &l : g_a_stTreadLayout) l = stTreadLayout{};
    for (int32_t i = 0; i < 10; ++i) fn_vSetSurfaceDirt(100 + i, 0, 0);
    fn_vInitTyreMarks();
    stWheel &w = g_ax_stCars[0].stMeca_.ax_stWheel[0];
    w.p_stFaceObject = nullptr;
    w.ucInContact = 0;
    EffectsTest::TearDown();
  }
  static stWheel &fn_stWheel() { return g_ax_stCars[0].stMeca_.ax_stWheel[0]; }
  static stTyreDirtSegment &fn_stSeg(int32_t k) { return g_a_stTyreDirt[0][0][k]; }
  // Turns the wheel to the middle of segment k and runs one update.
  static void fn_vTurnTo(int32_t k) {
    fn_stWheel().rSpinAngle = -C_rPi + (int32_t)((2 * k + 1) * (int64_t)C_rTwoPi / 16);
    fn_vUpdateCarTyreDirt(0);
  }
};

TEST_F(TreadTest, TheTreadRingIsFoundOrderedAndItsRestSegmentIsTheLowest) {
  // An octagonal tyre: 8 tread faces round two rings of vertices, plus two side faces on
  // vertices of their own (the shorter list); listed out of ring order.
  std::vector<stVector> a_stV;
  const double a_dY[8] = {1, 0.7, 0, -0.7, -1, -0.7, 0, 0.7}, a_dZ[8] = {0, 0.7, 1, 0.7, 0, -0.7, -1, -0.7};
  for (int32_t i = 0; i < 8; ++i)
    for (double x : {-0.1, 0.1}) a_stV.push_back({fn_rFromFloat(x), fn_rFromFloat(a_dY[i]), fn_rFromFloat(a_dZ[i])});
  for (int32_t i = 0; i < 8; ++i) a_stV.push_back({fn_rFromFloat(i < 4 ? -0.2 : 0.2), i, 5 * C_rOne});
  const int32_t a_lRing[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  std::vector<stQuadrilatere> a_stQ(10);
  // Stored as ring faces 0, 1, 7, 2, 6, 3, 5, 4: each joins a face before it.
  const int32_t a_lOrder[8] = {0, 1, 3, 5, 7, 6, 4, 2}; // stored index of ring face r
  for (int32_t r = 0; r < 8; ++r) {
    const int32_t i = a_lRing[r], j = (i + 1) % 8;
    int16_t *a_w = a_stQ[a_lOrder[r]].a_wVertex;
    a_w[0] = (int16_t)(2 * i), a_w[1] = (int16_t)(2 * j), a_w[2] = (int16_t)(2 * j + 1), a_w[3] = (int16_t)(2 * i + 1);
  }
  for (int32_t s = 0; s < 2; ++s)
    for (int k = 0; k < 4; ++k) a_stQ[8 + s].a_wVertex[k] = (int16_t)(16 + 4 * s + k);
  stObjet stMesh{};
  stMesh.Nb_Sommets = (int16_t)a_stV.size();
  stMesh.P_Sommet = a_stV.data();
  stMesh.Nb_Quadrilateres = 10;
  stMesh.P_Quadrilatere = a_stQ.data();
  stTreadLayout stL;
  fn_vAnalyseTreadMesh(&stMesh, &stL);
  ASSERT_EQ(stL.lNbSegments, 8);
  // The ring follows shared vertices from face 0.
  for (int32_t r = 0; r < 8; ++r) EXPECT_EQ(stL.a_wFaces[r], a_lOrder[r]) << r;
  // Ring faces 5 and 6 hold the lowest vertices (angles 225, 270 and 315 degrees): the
  // face between 225 and 270 and the one between 270 and 315 tie; the later one wins.
  EXPECT_EQ(stL.lRest, 6);
  EXPECT_TRUE(fn_bQuadsShareVertex(a_stQ[0].a_wVertex, a_stQ[2].a_wVertex));
  EXPECT_FALSE(fn_bQuadsShareVertex(a_stQ[0].a_wVertex, a_stQ[8].a_wVertex));
}

TEST_F(TreadTest, PassedSegmentsCollectTheSurfaceColourUpToTheCap) {
  fn_vUpdateCarTyreDirt(0);
  EXPECT_EQ(g_lNbDirtColours, 1);
  EXPECT_EQ(g_a_ulDirtColours[0], 0x00101010u);
  EXPECT_EQ(fn_stSeg(0).lMask, 1);
  EXPECT_FLOAT_EQ(fn_stSeg(0).a_fLevel[0], 0.1f);
  EXPECT_EQ(fn_stSeg(0).lTexture, 100);
  EXPECT_EQ(g_a_stWheelDirt[0][0].bDirty, 1);
  // Turning on to segment 3 passes 0 to 3; 4 onwards stay clean.
  fn_vTurnTo(3);
  EXPECT_EQ(g_a_stWheelDirt[0][0].lCurrent, 3);
  for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(fn_stSeg(k).lMask, k <= 3 ? 1 : 0) << k;
  EXPECT_FLOAT_EQ(fn_stSeg(0).a_fLevel[0], 0.2f);
  EXPECT_FLOAT_EQ(fn_stSeg(2).a_fLevel[0], 0.1f);
  // Round and round on the same spot: the level stops at 0.85.
  for (int32_t n = 0; n < 20; ++n) fn_vTurnTo(3);
  EXPECT_FLOAT_EQ(fn_stSeg(3).a_fLevel[0], C_fDirtLevelMax);
  // Wrapping past the end of the ring: 6, 7, 0, 1.
  fn_vTurnTo(6);
  fn_vTurnTo(1);
  EXPECT_EQ(fn_stSeg(7).lMask, 1);
  EXPECT_EQ(g_a_stWheelDirt[0][0].lCurrent, 1);
  // Its first pass met a new texture (intensity restarted), the second added 2.0.
  EXPECT_FLOAT_EQ(fn_stSeg(1).fIntensity, 2.0f);
}

TEST_F(TreadTest, ASlowWheelNeitherCollectsNorLoses) {
  fn_vTurnTo(2);
  const stTyreDirtSegment stBefore = fn_stSeg(2);
  fn_stWheel().rSpinSpeed = -C_lDirtMinSpin;
  fn_stWheel().lFaceIndex = 9; // clean road
  fn_vTurnTo(5);
  EXPECT_EQ(g_a_stWheelDirt[0][0].lCurrent, 2);
  EXPECT_EQ(fn_stSeg(2).a_fLevel[0], stBefore.a_fLevel[0]);
  EXPECT_EQ(fn_stSeg(5).lMask, 0);
  // Faster on clean road: the passed segments' levels fade and their texture changes.
  fn_stWheel().rSpinSpeed = -(C_lDirtMinSpin + 1);
  fn_vTurnTo(2);
  EXPECT_FLOAT_EQ(fn_stSeg(2).a_fLevel[0], stBefore.a_fLevel[0] - 0.1f);
  EXPECT_EQ(fn_stSeg(2).lTexture, 109);
}

TEST_F(TreadTest, SixColoursARaceAndASurfaceChangeRestartsTheIntensity) {
  for (int32_t c = 0; c < 6; ++c) {
    fn_stWheel().lFaceIndex = c;
    fn_vTurnTo(c);
  }
  EXPECT_EQ(g_lNbDirtColours, 6);
  // A seventh colour is not registered and leaves no dirt.
  fn_stWheel().lFaceIndex = 6;
  fn_vTurnTo(6);
  EXPECT_EQ(g_lNbDirtColours, 6);
  EXPECT_EQ(fn_stSeg(6).lMask, 0);
  EXPECT_EQ(fn_stSeg(6).lTexture, 106);
  fn_vResetTyreMarks();
  EXPECT_EQ(g_lNbDirtColours, 0);

  // Grass (surface 0) then sand (surface 1) on the same segment.
  fn_vResetCarTyreMarks(0);
  fn_stWheel().lFaceIndex = 0;
  for (int32_t n = 0; n < 4; ++n) fn_vTurnTo(0);
  const float fGrass = fn_stSeg(0).a_fLevel[0];
  EXPECT_GT(fn_stSeg(0).fIntensity, 0.0f);
  fn_stWheel().lFaceIndex = 1;
  fn_vTurnTo(0);
  EXPECT_EQ(fn_stSeg(0).fIntensity, 0.0f);
  EXPECT_EQ(fn_stSeg(0).lTexture, 101);
  EXPECT_EQ(fn_stSeg(0).lMask, 3);
  EXPECT_FLOAT_EQ(fn_stSeg(0).a_fLevel[0], fGrass - 0.1f);
  EXPECT_FLOAT_EQ(fn_stSeg(0).a_fLevel[1], 0.1f);
}

TEST_F(TreadTest, AWheelInTheAirLosesDirtAtItsSpinRate) {
  for (int32_t k = 0; k < 8; ++k) fn_vTurnTo(k);
  fn_stWheel().ucInContact = 0;
  const float fLevel = fn_stSeg(4).a_fLevel[0];
  ASSERT_GT(fLevel, 0.0f);
  // Stopped: keeps its dirt.
  fn_stWheel().rSpinSpeed = 0;
  fn_vUpdateCarTyreDirt(0);
  EXPECT_FLOAT_EQ(fn_stSeg(4).a_fLevel[0], fLevel);
  // Turning: all levels fade, and once none is left the wheel is clean.
  fn_stWheel().rSpinSpeed = 200; // half the full fade
  fn_vUpdateCarTyreDirt(0);
  EXPECT_FLOAT_EQ(fn_stSeg(4).a_fLevel[0], fLevel - 0.05f);
  EXPECT_EQ(g_a_stWheelDirt[0][0].bDirty, 1);
  for (int32_t n = 0; n < 10; ++n) fn_vUpdateCarTyreDirt(0);
  EXPECT_EQ(g_a_stWheelDirt[0][0].bDirty, 0);
  for (int32_t k = 0; k < C_lNbDirtSegments; ++k) EXPECT_EQ(fn_stSeg(k).lTexture, -1) << k;
  // The pick-up switch off acts as the air.
  fn_stWheel().ucInContact = 1;
  fn_vSetWheelMarking(0, 0, 0);
  fn_vTurnTo(3);
  EXPECT_EQ(fn_stSeg(3).lMask, 0);
  // Mend: only the cars and wheels the tables hold.
  fn_vSetWheelMarking(C_lNbDirtCars, 0, 1);
  fn_vSetWheelMarking(0, 4, 1);
  fn_vResetCarTyreMarks(-1);
}

TEST_F(TreadTest, ThePaletteCarriesTheLevelledColours) {
  g_lNbDirtColours = 2;
  g_a_ulDirtColours[0] = 0x00C86432;
  g_a_ulDirtColours[1] = 0x00FFFFFF;
  const float a_fLevels[6] = {0.5f, 0.85f, 0, 0, 0, 0};
  BRD_fn_vTraceClear();
  fn_vDownloadDirtPalette(1, a_fLevels);
  EXPECT_EQ(BRD_fn_ulTraceCount("grTexDownloadTablePartial"), 1u);
}

} // namespace
