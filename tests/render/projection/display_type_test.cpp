// Display types: the board window opens at each one's size, drawing stays inside it, and
// the viewports, the 2D screen buffer and its row pitch follow.
#include "draw_fixture.h"

#include <filesystem>

#include "render/display_type.h"
#include "tests/support/png_frame.h"

namespace {

using DisplayTypes = DrawTest;

TEST_F(DisplayTypes, EveryTypeOpensItsScreenAndDrawsInsideIt) {
  fn_vInitGlide();
  const std::string szFolder = TST_fn_szTestFolder("zarn_display_");
  std::filesystem::create_directories(szFolder);
  struct stCase {
    uint8_t ucType;
    int32_t lW, lH;
  } a_stCases[] = {{0, 320, 200}, {1, 640, 480}, {2, 160, 200}, {3, 320, 240}, {4, 640, 480}, {5, 320, 200},
                   {6, 640, 400}, {7, 512, 384}, {8, 640, 400}, {9, 800, 600}, {12, 800, 600}};
  for (const stCase &c : a_stCases) {
    g_ucDisplayType = c.ucType;
    g_lNearDistance = 5 * C_rOne;
    g_lFieldOfView = 50000;
    fn_vSetResolutionFromDisplayType();
    EXPECT_EQ(g_lScreenWidth, c.lW) << (int)c.ucType;
    EXPECT_EQ(g_lScreenHeight, c.lH) << (int)c.ucType;
    EXPECT_EQ(BRD_fn_lScreenWidth(), c.lW) << (int)c.ucType;
    EXPECT_EQ(BRD_fn_lScreenHeight(), c.lH) << (int)c.ucType;
    EXPECT_EQ(g_lBlitPitch, 2 * c.lW) << (int)c.ucType;
    EXPECT_EQ(g_lNearDistance, C_rOne);
    EXPECT_EQ(g_lFieldOfView, C_lDefaultFieldOfView);
    // The 2D screen buffer holds a whole screen at its pitch (the sanitizer checks the rows).
    for (int32_t y = 0; y < c.lH; ++y)
      for (int32_t x = 0; x < c.lW; ++x) g_p_wScreenBuffer[y * (g_lBlitPitch / 2) + x] = 0x1234;
    // A clear and a triangle larger than any screen draw inside the open one only.
    grClipWindow(0, 0, 5000, 5000);
    grBufferClear(0x00FF00, 0, 0xFFFF);
    GrVertex a_stV[3] = {};
    const float a_fXY[3][2] = {{-500, -500}, {3000, -500}, {-500, 3000}};
    for (int i = 0; i < 3; ++i) {
      a_stV[i].x = a_fXY[i][0];
      a_stV[i].y = a_fXY[i][1];
      a_stV[i].r = 255;
      a_stV[i].oow = 1;
    }
    guColorCombineFunction(GR_COLORCOMBINE_ITRGB);
    grDrawTriangle(&a_stV[0], &a_stV[1], &a_stV[2]);
    const std::string szPng = szFolder + "/type" + std::to_string(c.ucType) + ".png";
    ASSERT_TRUE(BRD_fn_bWritePng(BRD_eBufferBack, szPng.c_str()));
    int iW = 0, iH = 0;
    std::vector<uint8_t> v_ucRgb;
    ASSERT_TRUE(TST_fn_bReadPng(szPng, &iW, &iH, &v_ucRgb));
    EXPECT_EQ(iW, c.lW);
    EXPECT_EQ(iH, c.lH);
    // Every pixel of the screen is the triangle's red, the clear's green being covered.
    const uint16_t *p_uw = BRD_fn_p_uwBuffer(BRD_eBufferBack);
    EXPECT_EQ(p_uw[0], 0xF800);
    EXPECT_EQ(p_uw[(size_t)c.lW * c.lH - 1], 0xF800);
    // The viewports of the size: the letterbox and the full view.
    fn_vInitViewports(c.lW, c.lH);
    fn_vResetViewports(c.lW, c.lH);
    fn_vSelectViewport(0);
    EXPECT_EQ(g_stScreenWindow.fRight, (float)(c.lW - 1));
    EXPECT_EQ(g_stScreenWindow.fBottom, (float)(c.lH - 1));
    // The split-screen halves share the whole screen between them.
    EXPECT_EQ(g_a_stViewports[1].lClipRight, c.lW - 1) << (int)c.ucType;
    EXPECT_EQ(g_a_stViewports[1].lClipBottom, c.lH / 2 - 1) << (int)c.ucType;
    EXPECT_EQ(g_a_stViewports[2].lClipTop, c.lH / 2 + 1) << (int)c.ucType;
    EXPECT_EQ(g_a_stViewports[2].lClipBottom, c.lH - 1) << (int)c.ucType;
  }
  // Back to the default screen for the other tests.
  g_ucDisplayType = 1;
  fn_vSetResolutionFromDisplayType();
  EXPECT_EQ(BRD_fn_lScreenWidth(), 640);
}

TEST_F(DisplayTypes, SizeTable) {
  int32_t lW = -1, lH = -1;
  EXPECT_FALSE(fn_bDisplayTypeSize(10, &lW, &lH));
  EXPECT_EQ(lW, -1);
  ASSERT_TRUE(fn_bDisplayTypeSize(7, &lW, &lH));
  EXPECT_EQ(lW, 512);
  EXPECT_EQ(lH, 384);
}

} // namespace
