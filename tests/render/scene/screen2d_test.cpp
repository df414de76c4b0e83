// The 2D screen layer: the loading screen's gauge as the race loads, the colour table,
// the debug colours and the billboard's clipping.
#include "race_scene_fixture.h"
#include "tests/render/projection/draw_fixture.h"

#include <vector>

#include "render/screen2d.h"
#include "sim/loadpics.h"

namespace {

TEST(LoadingScreen, TheGaugeGrowsAtEachLoadStepAndTheScreenEndsWithTheLoad) {
  ASSERT_TRUE(TST_fn_bRaceOnGrid());
  // The race load ended its loading screen.
  EXPECT_EQ(g_stLoadingScreen.bHideCursor, 0);
  EXPECT_EQ(g_stLoadingScreen.lStep, 0);
  EXPECT_EQ(g_p_wLoadingImage, nullptr);

  // The 2D buffer the board start-up gives the game.
  static std::vector<uint16_t> s_a_uwScreen(800 * 600);
  if (!g_p_wScreenBuffer) g_p_wScreenBuffer = s_a_uwScreen.data();
  const std::filesystem::path xHere = std::filesystem::current_path();
  std::filesystem::current_path(TST_fn_szSceneSample());
  fn_vStartLoadingScreen(50, "Ovalia.lev");
  EXPECT_EQ(g_stLoadingScreen.bHideCursor, 1);
  EXPECT_EQ(g_lCursorSelector, -1);
  EXPECT_EQ(g_stLoadingScreen.lTotal, 50);
  ASSERT_NE(g_p_wLoadingImage, nullptr);
  const int32_t lWidth = g_Jauge.lWidth;
  ASSERT_EQ(lWidth, 256);
  const uint16_t *p_uwGauge = static_cast<const uint16_t *>(g_Jauge.p_vAddress);
  int32_t lSteps = 0;
  for (int32_t lPercent : {8, 20, 55, 65, 100}) {
    fn_vDrawLoadingProgress(lPercent);
    EXPECT_EQ(g_stLoadingScreen.lStep, 32 * ++lSteps);
    const int32_t n = lWidth * lPercent / 100;
    const uint16_t *p_uwShown = BRD_fn_p_uwBuffer(BRD_eBufferFront);
    for (int32_t y : {0, g_Jauge.lHeight - 1}) {
      const uint16_t *p_uwRow = p_uwShown + (C_lGaugeY + y) * BRD_C_lWidth;
      // The gauge's first n pixels, then the loading picture.
      for (int32_t x = 0; x < n; ++x) ASSERT_EQ(p_uwRow[C_lGaugeX + x], p_uwGauge[y * lWidth + x]) << lPercent;
      if (n < lWidth) {
        EXPECT_EQ(p_uwRow[C_lGaugeX + n], g_p_wLoadingImage[(C_lGaugeY + y) * 640 + C_lGaugeX + n]) << lPercent;
      }
    }
  }
  // The gauge's corner sits at (103, 360) of the screen, the picture left of it.
  const uint16_t *p_uwFull = BRD_fn_p_uwBuffer(BRD_eBufferFront);
  EXPECT_EQ(p_uwFull[360 * BRD_C_lWidth + 103], p_uwGauge[0]);
  EXPECT_EQ(p_uwFull[360 * BRD_C_lWidth + 102], g_p_wLoadingImage[360 * 640 + 102]);
  EXPECT_EQ(p_uwFull[359 * BRD_C_lWidth + 103], g_p_wLoadingImage[359 * 640 + 103]);
  // At 0 percent nothing of the gauge is drawn.
  fn_vDrawLoadingProgress(0);
  EXPECT_EQ(BRD_fn_p_uwBuffer(BRD_eBufferFront)[C_lGaugeY * BRD_C_lWidth + C_lGaugeX],
            g_p_wLoadingImage[C_lGaugeY * 640 + C_lGaugeX]);
  fn_vEndLoadingScreen();
  EXPECT_EQ(g_stLoadingScreen.bHideCursor, 0);
  EXPECT_EQ(g_stLoadingScreen.lStep, 0);
  std::filesystem::current_path(xHere);
}

struct stShadeCase {
  int32_t lBrightness;
  uint8_t ucIn;
  uint8_t ucOut;
};

TEST(ColourTable, BrightnessScalesTowardsBlackOrWhite) {
  const stShadeCase a_stCases[] = {{128, 200, 200}, {128, 8, 8},     {0, 200, 0},    {64, 200, 100},
                                   {255, 0, 253},   {255, 200, 254}, {192, 100, 177}};
  for (const stShadeCase &c : a_stCases) {
    std::vector<uint8_t> a_ucPalette(768, 0);
    a_ucPalette[3 * 5] = a_ucPalette[3 * 5 + 1] = a_ucPalette[3 * 5 + 2] = c.ucIn;
    fn_vBuildShadedPalette16(a_ucPalette.data(), 0, c.lBrightness, c.lBrightness, c.lBrightness);
    const uint32_t ul = (uint32_t)(c.ucOut >> 3) << 11 | (uint32_t)(c.ucOut >> 2) << 5 | (c.ucOut >> 3);
    EXPECT_EQ(g_a_ulColourTable16[5], ul | ul << 16) << c.lBrightness << " " << int(c.ucIn);
  }
}

TEST(PackedColours, TrueColourGivesTheSixBitColoursTimesFour) {
  const uint8_t ucSaved = g_bTrueColour;
  g_bTrueColour = 1;
  fn_vInitPackedColours(nullptr);
  EXPECT_EQ(g_ulPackedColours[0], 0u);
  EXPECT_EQ(g_ulPackedColours[2], (37u * 4) << 16 | (30u * 4) << 8 | 45u * 4);
  EXPECT_EQ(g_ulPackedColours[15], (45u * 4) << 8);
  // Palettised: the nearest entry of the palette.
  g_bTrueColour = 0;
  std::vector<uint8_t> a_ucPalette(768, 0);
  a_ucPalette[3 * 9] = 252;
  fn_vInitPackedColours(a_ucPalette.data());
  EXPECT_EQ(g_ulPackedColours[6], 9u);
  // Entry 0 is never chosen: black is the first black entry after it.
  EXPECT_EQ(g_ulPackedColours[0], 1u);
  g_bTrueColour = ucSaved;
}

TEST(Billboard, AGlowAcrossTheLeftEdgeIsCutThereWithItsTextureAndAtTheNearAndFarDistancesIsDrawn) {
  TST_fn_vSetUpProjection();
  BRD_fn_vTraceClear();
  // Vertex 0 at screen x 5, y 240 (its half width 20 pixels), depth 10.
  g_a_lVertexCamZ[0] = 10 * C_rOne;
  g_a_fVertexScreenX[0] = 5.0f;
  g_a_fVertexScreenY[0] = 240.0f;
  g_a_fVertexOow[0] = 0.1f;
  const float fHalf = 20.0f / (g_fScaleXPixels * 0.1f);
  fn_vDrawBillboard(0, fHalf, fHalf, 0, 0, 100, 100, 255, 0, 0, 255, 255, 0, 200);
  // Four quads of two triangles; the left ones start at x 0.
  ASSERT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 8u);
  float fMinX = 1e9f, fMaxX = -1e9f;
  for (const std::vector<stXY> &t : TST_fn_v_v_stTriangles())
    for (const stXY &p : t) fMinX = std::min(fMinX, p.x), fMaxX = std::max(fMaxX, p.x);
  EXPECT_EQ(fMinX, 0.0f);
  EXPECT_EQ(fMaxX, 25.0f);
  // Beyond the far distance nothing; exactly at it, drawn.
  BRD_fn_vTraceClear();
  g_a_lVertexCamZ[0] = g_lFarDistance + 1;
  fn_vDrawBillboard(0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 0u);
  g_a_lVertexCamZ[0] = g_lFarDistance;
  fn_vDrawBillboard(0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 8u);
  // Nearer than the near distance nothing; exactly at it, drawn.
  BRD_fn_vTraceClear();
  g_a_lVertexCamZ[0] = g_lNearDistance - 1;
  fn_vDrawBillboard(0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 0u);
  g_a_lVertexCamZ[0] = g_lNearDistance;
  fn_vDrawBillboard(0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 8u);
}

} // namespace
