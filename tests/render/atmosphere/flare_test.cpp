// Lens flare: the sun's free points counted against a depth buffer painted with known
// values, the visible centre and the glare, what is drawn, the weather file's description
// and its limits, and the failed lock.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/settings.h"
#include "platform/board.h"
#include "render/flare.h"
#include "render/screen2d.h"
#include "render/tex_memory.h"
#include "render/transform.h"
#include "render/viewport.h"
#include "render/weather.h"
#include "tests/support/test_folder.h"
#include "tests/support/texture_board.h"
#include "tools/writers/settings_writer.h"
#include "tools/writers/weather_writer.h"

namespace {

class Flare : public ::testing::Test {
protected:
  void SetUp() override {
    TST_fn_vOpenTextureBoard();
    fn_vInitViewports(640, 480);
    fn_vResetViewports(640, 480);
    fn_vSelectViewport(0);
    fn_vComputeScreenScaleTables();
    g_stSunGlare = {};
    g_bLensFlareOn = 1;
    g_fSunIntensity = 1.0f;
    g_stLensFlare = {};
    g_stLensFlare.lNbDisks = 2;
    g_stLensFlare.a_stDisks[0] = {0, 0, 20.0f, 0.0f, 200.0f, 255.0f, 255.0f, 255.0f};
    g_stLensFlare.a_stDisks[1] = {1, 0, 10.0f, -1.0f, 200.0f, 255.0f, 128.0f, 0.0f};
    g_stLensFlare.lNbRays = 3;
    g_stLensFlare.fRayAlphaCentre = 100.0f;
    g_stLensFlare.a_stRays[0] = {40.0f, 0.0f};
    g_stLensFlare.a_stRays[1] = {0.0f, 40.0f};
    g_stLensFlare.a_stRays[2] = {-30.0f, -30.0f};
    // A flare picture of grey texels everywhere (black ones would be keyed out).
    static std::vector<uint8_t> s_a_ucTexels(256 * 256, 200);
    g_lFlareTexture =
        fn_lDownloadTexture(0, 0, 0, 0, 0, 256, 256, fn_lGetGlideLod(256, 256), fn_lGetGlideLod(256, 256),
                            fn_lGetGlideAspectRatio(256, 256), GR_TEXFMT_INTENSITY_8, 0, 0, s_a_ucTexels.data());
    g_a_stFlareRects[0] = {1, 1, 127, 127};
    g_a_stFlareRects[1] = {129, 1, 255, 127};
    grClipWindow(0, 0, 640, 480);
    // A strongly red frame: the glare of every sample is the same.
    grBufferClear(0x00FF0000, 0, 0xFFFF);
  }
  // Depth of a rectangle of the buffer set to a drawn value.
  void fn_vPaintDepth(int x, int y, int w, int h, uint16_t uwDepth) {
    std::vector<uint16_t> a_uw(static_cast<size_t>(w) * h, uwDepth);
    ASSERT_TRUE(grLfbWriteRegion(GR_BUFFER_AUXBUFFER, x, y, GR_LFB_SRC_FMT_ZA16, w, h, w * 2, a_uw.data()));
  }
};

TEST_F(Flare, FreePointsOfTheSunAgainstAPaintedDepthBuffer) {
  struct stCase {
    const char *szWhat;
    int32_t lSunX, lSunY;
    int a_iPaint[4]; // x, y, w, h; w 0 paints nothing
    int32_t lFree, lCentreX, lCentreY;
  } a_stCases[] = {
      {"clear", 300, 200, {0, 0, 0, 0}, 17, 300, 200},
      {"left half hidden", 300, 200, {0, 0, 300, 480}, 9, 304, 199},
      {"right half hidden", 300, 200, {301, 0, 339, 480}, 9, 295, 200},
      {"all hidden", 300, 200, {280, 180, 40, 40}, 0, 0, 0},
      {"centre only hidden", 300, 200, {300, 200, 1, 1}, 16, 300, 200},
      {"top left corner", 0, 0, {0, 0, 0, 0}, 5, 4, 4},
      {"right edge", 639, 100, {0, 0, 0, 0}, 9, 634, 100},
  };
  for (const stCase &c : a_stCases) {
    grBufferClear(0x00FF0000, 0, 0xFFFF);
    if (c.a_iPaint[2] > 0) fn_vPaintDepth(c.a_iPaint[0], c.a_iPaint[1], c.a_iPaint[2], c.a_iPaint[3], 0x1234);
    g_stSunGlare = {};
    fn_vDrawLensFlare(c.lSunX, c.lSunY, 1);
    EXPECT_EQ(g_stFlareResult.lFreePoints, c.lFree) << c.szWhat;
    EXPECT_EQ(g_stFlareResult.lCentreX, c.lCentreX) << c.szWhat;
    EXPECT_EQ(g_stFlareResult.lCentreY, c.lCentreY) << c.szWhat;
    if (c.lFree > 0) { EXPECT_FLOAT_EQ(g_stFlareResult.fSize, g_stFlareResult.fGlare * c.lFree) << c.szWhat; }
  }
}

TEST_F(Flare, GlareComesFromTheColourOfTheVisibleSun) {
  struct stCase {
    uint32_t ulColour;
    float fGlare;
  } a_stCases[] = {{0x00808080, 0.0f}, {0x00FF0000, (41.0f / 37.0f * 0.75f) / (1.0f + 41.0f / 37.0f)}};
  for (const stCase &c : a_stCases) {
    grBufferClear(c.ulColour, 0, 0xFFFF);
    g_stSunGlare = {};
    EXPECT_FLOAT_EQ(fn_fMeasureSunGlare(100, 100), c.fGlare) << std::hex << c.ulColour;
  }
  // After 16 samples the average runs over the last ones: a grey frame lowers it slowly.
  grBufferClear(0x00FF0000, 0, 0xFFFF);
  g_stSunGlare = {};
  for (int i = 0; i < 16; ++i) fn_fMeasureSunGlare(100, 100);
  EXPECT_EQ(g_stSunGlare.lAverage, 41);
  grBufferClear(0x00808080, 0, 0xFFFF);
  fn_fMeasureSunGlare(100, 100);
  EXPECT_EQ(g_stSunGlare.lCount, 16);
  EXPECT_EQ(g_stSunGlare.lAverage, (41 * 16 - 41) >> 4);
}

TEST_F(Flare, DisksAndRaysAreDrawnOnlyWhenTheSunShows) {
  BRD_fn_vTraceClear();
  fn_vDrawLensFlare(300, 200, 0);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 0u);
  g_bLensFlareOn = 0;
  fn_vDrawLensFlare(300, 200, 1);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 0u);
  EXPECT_EQ(BRD_fn_ulTraceCount("grLfbLock"), 0u);
  g_bLensFlareOn = 1;
  fn_vDrawLensFlare(300, 200, 1);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 4u);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawLine"), 3u);
  // The disk at coordinate 0 sits at the middle of the window, the one at -1 on the sun.
  BRD_fn_vFlush();
  const uint16_t *p_uw = BRD_fn_p_uwBuffer(BRD_eBufferBack);
  EXPECT_NE(p_uw[239 * BRD_C_lWidth + 319], 0xF800);
  EXPECT_EQ(p_uw[20 * BRD_C_lWidth + 20], 0xF800);
}

// Overcast weather dims the sun, and the disks with it: a disk's picture is added in
// proportion to the sun's intensity.
TEST_F(Flare, DisksFadeWithTheSunsIntensity) {
  g_stLensFlare.lNbRays = 0;
  g_stLensFlare.lNbDisks = 1;
  g_stLensFlare.a_stDisks[0] = {0, 0, 20.0f, 0.0f, 200.0f, 0.0f, 0.0f, 0.0f};
  int32_t lPrevious = 64;
  for (const float fSun : {1.0f, 0.5f, 0.25f, 0.0f}) {
    grBufferClear(0x00FF0000, 0, 0xFFFF);
    g_stSunGlare = {};
    g_fSunIntensity = fSun;
    fn_vDrawLensFlare(300, 200, 1);
    BRD_fn_vFlush();
    // The frame is pure red: the disk's green is the picture times its alpha.
    const int32_t lGreen = (BRD_fn_p_uwBuffer(BRD_eBufferBack)[239 * BRD_C_lWidth + 319] >> 5) & 63;
    if (fSun == 0.0f) {
      EXPECT_EQ(lGreen, 0);
    } else {
      EXPECT_NEAR(lGreen, 63.0 * 200.0 / 255.0 * 200.0 / 255.0 * fSun, 1.5) << fSun;
    }
    EXPECT_LT(lGreen, lPrevious) << fSun;
    lPrevious = lGreen;
  }
}

TEST_F(Flare, TheWeatherFileCarriesThePictureAndTheDescription) {
  const std::string szFolder = TST_fn_szFreshFolder("flare_file_");
  char szSaved[sizeof g_szInstallDir];
  std::memcpy(szSaved, g_szInstallDir, sizeof szSaved);
  ASSERT_TRUE(WRT_fn_bPrepareInstallation(szFolder));
  stWrtWeather stW = WRT_fn_stSampleWeather();
  ASSERT_TRUE(WRT_fn_bWriteWeatherFile(stW));
  fn_vLoadFlareTextures();
  EXPECT_GE(g_lFlareTexture, 0);
  EXPECT_EQ(g_ax_stGlideTextures[g_lFlareTexture].wPaddedWidth, 256);
  EXPECT_EQ(g_stLensFlare.lNbDisks, static_cast<int32_t>(stW.a_stDisks.size()));
  EXPECT_EQ(g_stLensFlare.lNbRays, static_cast<int32_t>(stW.a_stRays.size()));
  EXPECT_FLOAT_EQ(g_stLensFlare.a_stDisks[2].fCoordinate, stW.a_stDisks[2].fCoordinate);
  EXPECT_EQ(g_stLensFlare.a_stDisks[1].bProportional, 1);
  EXPECT_FLOAT_EQ(g_stLensFlare.a_stRays[5].fY, stW.a_stRays[5].fY);
  EXPECT_FLOAT_EQ(g_a_stFlareRects[3].s0, 129.0f);
  // The billboards mirror a quarter of a lamp into their four quarters: the start lights'
  // rectangle (s and t 0..129) and the halos' (129..255) are lit at their inner corner,
  // the lamp's centre, and dark at the outer one.
  size_t ulMemory = 0;
  const uint8_t *p_ucMemory = BRD_fn_p_ucTextureMemory(&ulMemory);
  const stGlideTexture &stT = g_ax_stGlideTextures[g_lFlareTexture];
  ASSERT_LE(stT.ulStartAddress + 256u * 256u, ulMemory);
  auto fn_ucTexel = [&](int x, int y) { return p_ucMemory[stT.ulStartAddress + static_cast<size_t>(y) * 256 + x]; };
  for (int k : {0, 128}) {
    EXPECT_EQ(fn_ucTexel(k + 126, k + 126), 255) << k;
    EXPECT_EQ(fn_ucTexel(k + 126, k + 100), 255) << k;
    EXPECT_EQ(fn_ucTexel(k + 1, k + 1), 0) << k;
    EXPECT_EQ(fn_ucTexel(k + 1, k + 126), 0) << k;
    EXPECT_EQ(fn_ucTexel(k + 126, k + 1), 0) << k;
  }
  // A start light drawn as the race screens draw it, on black: one round red lamp, lit
  // across its middle and dark at its corners.
  grBufferClear(0, 0, 0xFFFF);
  fn_vSelectTexture(g_lFlareTexture);
  grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                 GR_COMBINE_OTHER_TEXTURE, FXFALSE);
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ONE_MINUS_SRC_COLOR, GR_BLEND_ZERO, GR_BLEND_ZERO);
  g_a_fVertexScreenX[0] = 200.0f;
  g_a_fVertexScreenY[0] = 100.0f;
  g_a_fVertexOow[0] = 1.0f;
  g_a_lVertexCamZ[0] = g_lNearDistance;
  fn_vDrawBillboard(0, 16.0f / g_fScaleXPixels, 16.0f / g_fScaleYPixels, 0.0f, 0.0f, 129.0f, 129.0f, 255.0f, 0.0f, 0.0f,
                    255.0f, 0.0f, 0.0f, 255.0f);
  BRD_fn_vFlush();
  const uint16_t *p_uw = BRD_fn_p_uwBuffer(BRD_eBufferBack);
  auto fn_lRed = [&](int x, int y) { return (p_uw[y * 640 + x] >> 11) & 31; };
  for (int d : {0, 4, -4})
    for (int e : {0, 4, -4}) EXPECT_GE(fn_lRed(200 + d, 100 + e), 30) << d << "," << e;
  for (int dx : {-15, 14})
    for (int dy : {-15, 14}) EXPECT_EQ(fn_lRed(200 + dx, 100 + dy), 0) << dx << "," << dy;
  EXPECT_EQ(p_uw[100 * 640 + 200] & 0x07FF, 0) << "red only";
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
  // Counts beyond the tables are file errors naming the file.
  struct stBadCase {
    bool bDisks;
    const char *szText;
  } a_stBad[] = {{true, "BINARY LENSDISKS: Weather.BWE"}, {false, "BINARY LENSRAYS: Weather.BWE"}};
  for (const stBadCase &c : a_stBad) {
    // A death test's child removes the test folders as it ends: write them again.
    ASSERT_TRUE(WRT_fn_bPrepareInstallation(szFolder));
    stWrtWeather stBad = stW;
    (c.bDisks ? stBad.llDiskCount : stBad.llRayCount) = 20;
    ASSERT_TRUE(WRT_fn_bWriteWeatherFile(stBad));
    EXPECT_EXIT(fn_vLoadFlareTextures(), ::testing::ExitedWithCode(1), c.szText);
  }
  std::memcpy(g_szInstallDir, szSaved, sizeof szSaved);
}

TEST_F(Flare, AFailedLockStopsTheProgram) {
  BRD_fn_vSetLfbLockFails(true);
  EXPECT_EXIT(fn_vDrawLensFlare(300, 200, 1), ::testing::ExitedWithCode(1), "Lock failed! Cliquez sur le mulot!");
  BRD_fn_vSetLfbLockFails(false);
}

} // namespace
