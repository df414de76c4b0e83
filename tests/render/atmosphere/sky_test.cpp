// Sky plane: when it is drawn, the scroll, the sun on the screen, the edge clip against
// the up limit, the intensity limits of the display modes, and the fans it draws.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/board.h"
#include "render/lighting.h"
#include "render/sky.h"
#include "render/viewport.h"
#include "sim/circuit.h"
#include "tests/support/texture_board.h"

namespace {

stTransform fn_stLevelCamera(double z, double dPitch) {
  const double cp = std::cos(dPitch), sp = std::sin(dPitch);
  stTransform st{};
  st.stPosition = {0, 0, fn_rFromFloat(z)};
  st.stOrientation.a_stRow[2] = {fn_rFromFloat(cp), 0, fn_rFromFloat(-sp)};
  st.stOrientation.a_stRow[1] = {fn_rFromFloat(sp), 0, fn_rFromFloat(cp)};
  st.stOrientation.a_stRow[0] = {0, C_rOne, 0};
  return st;
}

class Sky : public ::testing::Test {
protected:
  void SetUp() override {
    fn_vInitMathTables();
    TST_fn_vOpenTextureBoard();
    fn_vInitViewports(640, 480);
    fn_vResetViewports(640, 480);
    fn_vSetNearDistance(C_rOne, 0);
    fn_vSetFieldOfView(C_lDefaultFieldOfView, 0);
    fn_vSelectViewport(0);
    fn_vComputeScreenScaleTables();
    g_lSkyFlags = 1;
    g_lSkyHeight = 100 * C_rOne;
    g_lSkyTextureShift = 10;
    g_lSkyScrollSpeed = 0;
    g_lSkyScroll = 0;
    g_lSkyFadeSlope = 4000;
    g_lSkyFadeStart = 2000;
    g_lSkyUpLimit = 1400;
    g_lSkyIntensityBase = 24704;
    g_lSkyIntensityMax = 28544;
    // The sun low in front of a camera looking along +x (the light travels towards -x).
    g_stSunDirection = {-fn_rFromFloat(0.9), 0, -fn_rFromFloat(0.436)};
  }
};

TEST_F(Sky, TheCameraMustBeBelowThePlaneByLessThan2560) {
  struct stCase {
    double dZ;
    bool bDrawn;
  } a_stCases[] = {{100.0, true}, {100.01, false}, {0.0, true}, {100.0 - 2559.9, true}, {100.0 - 2560.0, false}};
  for (const stCase &c : a_stCases) {
    BRD_fn_vTraceClear();
    g_bSunInView = 7;
    const stTransform st = fn_stLevelCamera(c.dZ, -0.3);
    fn_vDrawSkyPlane(&st);
    EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle") > 0, c.bDrawn) << c.dZ;
    EXPECT_EQ(g_bSunInView == 7, !c.bDrawn) << c.dZ;
  }
}

TEST_F(Sky, TheSunIsPlacedWhenItIsInFront) {
  const stTransform stUp = fn_stLevelCamera(0.0, -0.3);
  fn_vDrawSkyPlane(&stUp);
  EXPECT_EQ(g_bSunInView, 1);
  // The sun is straight ahead horizontally and above the centre line.
  EXPECT_NEAR(g_lSunScreenX, 320, 2);
  EXPECT_LT(g_lSunScreenY, 240);
  // Straight down: no sky kept, nothing drawn, the sun still placed when in front.
  g_stSunDirection = {-fn_rFromFloat(0.2), 0, fn_rFromFloat(0.98)};
  BRD_fn_vTraceClear();
  const stTransform stDown = fn_stLevelCamera(0.0, M_PI / 2);
  fn_vDrawSkyPlane(&stDown);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 0u);
  EXPECT_EQ(g_bSunInView, 1);
  // The sun behind the camera: not in view.
  g_stSunDirection = {fn_rFromFloat(0.9), 0, -fn_rFromFloat(0.436)};
  fn_vDrawSkyPlane(&stUp);
  EXPECT_EQ(g_bSunInView, 0);
  // The light must come towards the camera by more than 10000 / 65536 along its view.
  const stTransform stLevel = fn_stLevelCamera(0.0, 0.0);
  const struct {
    tdrReal rX;
    int32_t bInView;
  } a_stEdge[] = {{-10001, 1}, {-10000, 0}, {-9999, 0}};
  for (const auto &c : a_stEdge) {
    g_stSunDirection = {c.rX, 0, -fn_rFromFloat(0.98)};
    fn_vDrawSkyPlane(&stLevel);
    EXPECT_EQ(g_bSunInView, c.bInView) << c.rX;
  }
}

TEST_F(Sky, TheScrollKeepsOnlyItsFraction) {
  g_lSkyScrollSpeed = 0x18000;
  const stTransform st = fn_stLevelCamera(0.0, -0.3);
  const tdrReal a_rExpected[3] = {0x8000, 0, 0x8000};
  for (tdrReal r : a_rExpected) {
    fn_vDrawSkyPlane(&st);
    EXPECT_EQ(g_lSkyScroll, r);
  }
}

TEST_F(Sky, EdgesAreCutAtTheUpLimit) {
  struct stCase {
    double a[3], b[3];
  } a_stCases[] = {{{0, 0.8, 0.6}, {0, 0.8, -0.6}}, {{1, 0, -0.2}, {0.6, 0, 0.8}}, {{0.3, 0.3, 0.9}, {0.7, 0.7, 0.01}}};
  for (const stCase &c : a_stCases) {
    stVector stA = {fn_rFromFloat(c.a[0]), fn_rFromFloat(c.a[1]), fn_rFromFloat(c.a[2])};
    stVector stB = {fn_rFromFloat(c.b[0]), fn_rFromFloat(c.b[1]), fn_rFromFloat(c.b[2])};
    fn_rNormalizeVectorLarge(&stA);
    fn_rNormalizeVectorLarge(&stB);
    stVector st;
    fn_vClipSkyEdge(&st, &stA, &stB);
    EXPECT_NEAR(st.z, g_lSkyUpLimit, 300) << c.a[2] << " " << c.b[2];
    EXPECT_NEAR(std::sqrt(double(st.x) * st.x + double(st.y) * st.y + double(st.z) * st.z), 65536.0, 300.0);
  }
  EXPECT_EQ(fn_vMinLong(-3, 2), -3);
}

TEST_F(Sky, IntensityLimitsFollowTheDisplayModeAndTheDome) {
  struct stCase {
    uint8_t ucMode;
    int32_t lFlags;
    int32_t lMax, lBase;
  } a_stCases[] = {{1, 17, 24704, 24704}, {1, 1, 28544, 24704}, {0, 16, 8192, 8192}, {0, 1, 16384, 128}};
  const uint8_t ucSaved = g_ucDisplayModeFlag;
  for (const stCase &c : a_stCases) {
    g_ucDisplayModeFlag = c.ucMode;
    g_stCircuitSettings.a_lSkyValues[2] = c.lFlags;
    g_stCircuitSettings.a_lSkyValues[5] = -9000;
    fn_vInitSky();
    EXPECT_EQ(g_lSkyIntensityMax, c.lMax);
    EXPECT_EQ(g_lSkyIntensityBase, c.lBase);
    EXPECT_EQ(g_lSkyFadeSlope, -7000);
    EXPECT_EQ(g_lSkyUpLimit, 1400);
    EXPECT_EQ(g_lSkyScroll, 0);
  }
  g_ucDisplayModeFlag = ucSaved;
}

TEST_F(Sky, FansCoverTheTopOfTheWindowInBothMappings) {
  for (int32_t lFlags : {1, 1 | C_lSkyDome}) {
    g_lSkyFlags = lFlags;
    grBufferClear(0, 0, 0xFFFF);
    BRD_fn_vTraceClear();
    const stTransform st = fn_stLevelCamera(0.0, 0.0);
    fn_vDrawSkyInView(&st);
    EXPECT_GT(BRD_fn_ulTraceCount("grDrawTriangle"), 16u) << lFlags;
    // It writes no depth: the flare reads a clear depth buffer where the sky is.
    BRD_fn_vFlush();
    EXPECT_EQ(BRD_fn_p_uwBuffer(BRD_eBufferDepth)[50 * BRD_C_lWidth + 320], 0xFFFF);
  }
  EXPECT_GE(g_lSkyMaxDistance, g_lSkyMinDistance);
}

} // namespace
