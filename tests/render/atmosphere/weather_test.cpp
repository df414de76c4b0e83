// The weather step: every output at the levels that bound its bands, the caches, the
// wetness, the rain lamps, the evolving level, the colour blend and the weather file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/settings.h"
#include "core/shell_util.h"
#include "race/competitor.h"
#include "race/race_state.h"
#include "render/fog.h"
#include "render/palette.h"
#include "render/polygon.h"
#include "render/rain.h"
#include "render/weather.h"
#include "sim/car.h"
#include "tests/support/test_folder.h"
#include "tests/support/texture_board.h"
#include "tools/writers/settings_writer.h"
#include "tools/writers/weather_writer.h"

namespace {

// Steps the weather at chosen levels and checks the globals it leaves behind. Each test starts
// from a known state: an open texture board, a grey sky palette and a black weather palette, a fog
// table of 200s, stopped rain, a dry road and no cars in the race. Most tests then go through
// fn_vStepAt, which resets, sets a level and takes one step. Tests of caching, wetness or
// evolution call fn_vUpdateWeather again without a reset, because they depend on what earlier
// steps left.
class Weather : public ::testing::Test {
protected:
  void SetUp() override {
    TST_fn_vOpenTextureBoard();
    uint8_t a_ucSky[768];
    for (int i = 0; i < 256; ++i) a_ucSky[3 * i] = a_ucSky[3 * i + 1] = a_ucSky[3 * i + 2] = 0x80;
    g_lSkyPalette = fn_lAllocPaletteSlot(a_ucSky, "test");
    const uint8_t a_ucBlack[768] = {};
    // The weather palette starts black, so the greys and blues expected later can only come from a
    // step that wrote them.
    g_lWeatherPalette = fn_lAllocPaletteSlot(a_ucBlack, "test");
    fn_vBuildIntensityTables();
    std::memset(g_a_ucWeatherFogTable, 200, sizeof g_a_ucWeatherFogTable);
    fn_vInitRain();
    fn_vStopRain();
    // No level is -1, so nothing cached from an earlier test can match the first step.
    g_stWeatherCache = {-1, -1, -1, 0, 0, 0, 0};
    g_fWetness = 0.0f;
    g_lRainAmount = 10;
    // With no cars counted, the lamp part of the step has no competitor to visit; the lamp test
    // sets its own count.
    g_lNbRaceHumans = 0;
    g_lNbRaceComputers = 0;
  }
  // The level is written after the reset because the reset puts it back to 128. The reset also
  // forces a refresh, so the outputs don't depend on the level stepped before.
  void fn_vStepAt(int32_t lLevel) {
    fn_vResetWeather();
    g_lWeatherLevel = lLevel;
    fn_vUpdateWeather();
  }
};

struct stLevelCase {
  int32_t lLevel;
  int32_t bFogOn;
  uint8_t ucFogEntry; // of a weather table of 200s
  uint32_t ulFogColour, ulClearColour, ulRainFogColour;
  uint32_t ulSkyEntry; // of a sky palette of greys 0x80
  float fBrightness, fSun;
  int32_t bBackground;
  float fShadowAlpha;
  int32_t lRainTarget;
  int32_t bRainOn;
  int32_t lIntensityCache;
};

// Most outputs blend over a band of levels with a whole fraction of 1024, rounded down. Fog
// density runs from 175 to 400: at 300 the fraction is 125 * 1024 / 225 = 568, and 200 * 568 /
// 1024 gives 110.
TEST_F(Weather, EachLevelSetsItsOutputs) {
  const stLevelCase a_stCases[] = {
      {0, 0, 0, 0xA0A0A0, 0xA0A0A0, 0x7070FF, 0x0508FF, 255.0f, 1.0f, 1, 127.0f, 5, 0, -1},
      {16, 0, 0, 0xA0A0A0, 0xA0A0A0, 0x7070FF, 0x0508FF, 255.0f, 1.0f, 1, 127.0f, 5, 0, -1},
      {128, 0, 0, 0xA0A0A0, 0xA0A0A0, 0x7070FF, 0x3E3FC3, 255.0f, 1.0f, 1, 120.453125f, 5, 0, 128},
      {175, 1, 0, 0xA0A0A0, 0xA0A0A0, 0x7070FF, 0x5657AA, 255.0f, 1.0f, 1, 107.65625f, 5, 0, 175},
      {256, 1, 71, 0xA0A0A0, 0xA0A0A0, 0x8181DC, 0x808080, 255.0f, 1.0f, 1, 85.671875f, 5, 0, 256},
      {257, 1, 72, 0xA0A0A0, 0xA0A0A0, 0x8181DC, 0x7F7F7F, 255.0f, 0.99609375f, 1, 85.34375f, 5, 0, 257},
      {300, 1, 110, 0xA0A0A0, 0xA0A0A0, 0x8A8ACA, 0x7C7C7C, 205.75f, 0.8037109375f, 1, 73.640625f, 5, 0, 300},
      {350, 1, 155, 0xA0A0A0, 0xA0A0A0, 0x9595B5, 0x797979, 148.75f, 0.5810546875f, 1, 60.078125f, 5, 1, 350},
      {400, 1, 200, 0xA0A0A0, 0xA0A0A0, 0xA0A0A0, 0x757575, 91.5f, 0.357421875f, 1, 46.515625f, 34, 1, 400},
      {401, 1, 200, 0x9F9F9F, 0x9F9F9F, 0x9F9F9F, 0x757575, 90.5f, 0.353515625f, 1, 46.1875f, 34, 1, 401},
      {450, 1, 200, 0x7C7C7C, 0x7C7C7C, 0x7C7C7C, 0x727272, 34.5f, 0.134765625f, 1, 32.953125f, 63, 1, 450},
      {480, 1, 200, 0x666666, 0x666666, 0x666666, 0x707070, 0.0f, 0.0f, 1, 24.75f, 81, 1, 480},
      {481, 1, 200, 0x666666, 0x666666, 0x666666, 0x707070, 0.0f, 0.0f, 0, 24.53125f, 81, 1, 481},
      {512, 1, 200, 0x505050, 0x505050, 0x505050, 0x707070, 0.0f, 0.0f, 0, 16.0f, 100, 1, 512},
  };
  for (const stLevelCase &c : a_stCases) {
    fn_vStepAt(c.lLevel);
    EXPECT_EQ(g_bFogOn, c.bFogOn) << c.lLevel;
    EXPECT_EQ(g_a_ucFogTable[10], c.ucFogEntry) << c.lLevel;
    // The fog colour darkens from 0xA0 to 0x50 between 400 and 512: at 450 the fraction is 457,
    // and 160 - 80 * 457 / 1024 rounds down to 124, or 0x7C.
    EXPECT_EQ(g_ulFogColour, c.ulFogColour) << c.lLevel;
    EXPECT_EQ(g_ulClearColour, c.ulClearColour) << c.lLevel;
    EXPECT_EQ(g_ulRainFogColour, c.ulRainFogColour) << c.lLevel;
    EXPECT_EQ(palGlidePalettes[g_lWeatherPalette][7], c.ulSkyEntry) << c.lLevel;
    EXPECT_FLOAT_EQ(g_fBackgroundBrightness, c.fBrightness) << c.lLevel;
    // The sun fades between 256 and 480: at 300 the fraction is 201, leaving 823 / 1024 = 0.8037.
    // The background brightness is a quarter of that same 823, 205.75, and stays at 255 where the
    // quarter would be more.
    EXPECT_FLOAT_EQ(g_fSunIntensity, c.fSun) << c.lLevel;
    EXPECT_EQ(g_bBackgroundVisible, c.bBackground) << c.lLevel;
    EXPECT_EQ(g_lRainTarget, c.lRainTarget) << c.lLevel;
    EXPECT_EQ(g_stRain.bOn, c.bRainOn) << c.lLevel;
    EXPECT_EQ(g_stWeatherCache.lIntensity, c.lIntensityCache) << c.lLevel;
    EXPECT_EQ(g_bWeatherRefresh, 0) << c.lLevel;
    // The shadow goes from 128 to 16 between 100 and 512, held to at most 127: at 128 the fraction
    // is 69, and 128 - 112 * 69 / 1024 = 120.453125.
    EXPECT_FLOAT_EQ(g_fCarShadowAlpha, c.fShadowAlpha) << c.lLevel;
  }
}

TEST_F(Weather, AboveTheTopLevelOnlyTheShadowsAndTheRainChange) {
  fn_vStepAt(450);
  const uint32_t ulFog = g_ulFogColour;
  const float fGrey = g_a_stIntensityTable[700].fGrey;
  // The level is changed without a reset, so the fog and intensities of level 450 should survive,
  // while the shadow and rain target return to their values below the bands.
  g_lWeatherLevel = 513;
  fn_vUpdateWeather();
  EXPECT_EQ(g_ulFogColour, ulFog);
  EXPECT_EQ(g_bFogOn, 1);
  EXPECT_FLOAT_EQ(g_a_stIntensityTable[700].fGrey, fGrey);
  EXPECT_EQ(g_fCarShadowAlpha, 127.0f);
  EXPECT_EQ(g_lRainTarget, 0 + 5);
  EXPECT_EQ(g_stWeatherCache.bRainStarted, 0);
}

TEST_F(Weather, CachesKeepOutputsUntilTheirInputChanges) {
  fn_vStepAt(300);
  // The same level again: the table and the palette are left as they are.
  g_a_ucFogTable[3] = 1;
  // A step at 300 would write 110 to the table and a grey to the palette, so a surviving 1 proves
  // that neither was recomputed.
  palGlidePalettes[g_lWeatherPalette][3] = 1;
  fn_vUpdateWeather();
  EXPECT_EQ(g_a_ucFogTable[3], 1);
  EXPECT_EQ(palGlidePalettes[g_lWeatherPalette][3], 1u);
  // One level more changes the fraction: both are recomputed.
  g_lWeatherLevel = 301;
  fn_vUpdateWeather();
  EXPECT_EQ(g_a_ucFogTable[3], (200 * 573) >> 10);
  EXPECT_NE(palGlidePalettes[g_lWeatherPalette][3], 1u);
  // A reset refreshes everything once.
  g_a_ucFogTable[3] = 1;
  fn_vResetWeather();
  EXPECT_EQ(g_lWeatherLevel, 128);
  // This is the level already stepped, so only the refresh asked for by the reset can replace the
  // 1.
  g_lWeatherLevel = 301;
  fn_vUpdateWeather();
  EXPECT_EQ(g_a_ucFogTable[3], (200 * 573) >> 10);
  // The intensity table follows the level: clear below 100, 69/1024 of the way at 128.
  fn_vStepAt(50);
  EXPECT_FLOAT_EQ(g_a_stIntensityTable[800].fGrey, g_a_stIntensityClear[800].fGrey);
  fn_vStepAt(128);
  const stIntensityEntry &a = g_a_stIntensityClear[600], &b = g_a_stIntensityOvercast[600];
  EXPECT_FLOAT_EQ(g_a_stIntensityTable[600].fAlpha, a.fAlpha + 69.0f / 1024.0f * (b.fAlpha - a.fAlpha));
}

TEST_F(Weather, WetnessFollowsTheRainAmount) {
  // Outside the rain band: reset to 0, then one step with the amount at 10.
  fn_vStepAt(128);
  // One step covers a hundredth of the way to amount / 100: 0.1 / 100 = 0.001, which is 65 in
  // 16.16 fixed point. A second step gives 65 again because the road is dried first.
  EXPECT_EQ(g_rWetness, 65);
  fn_vUpdateWeather();
  EXPECT_EQ(g_rWetness, 65);
  for (uint8_t uc : g_a_ucRainSprayOn) EXPECT_EQ(uc, 0);
  // In the rain band with the amount at 5 the road never gets past 0.05.
  fn_vStepAt(450);
  g_lRainAmount = 5;
  for (int i = 0; i < 500; ++i) fn_vUpdateWeather();
  EXPECT_LT(g_fWetness, 0.05f);
  EXPECT_EQ(g_a_ucRainSprayOn[0], 0);
  // With 10 it passes 0.05 after about 70 frames and tends to 0.1.
  g_fWetness = 0.0f;
  g_lRainAmount = 10;
  int iFrames = 0;
  while (g_a_ucRainSprayOn[21] == 0 && iFrames < 1000) fn_vUpdateWeather(), ++iFrames;
  // The gap to 0.1 shrinks by a hundredth per frame and halves after about 69 frames, so the
  // bounds leave some room.
  EXPECT_GE(iFrames, 60);
  EXPECT_LE(iFrames, 80);
  // The rain target at level 450 is 63, but the step leaves the amount at 10, so the wetness
  // settles at 0.1.
  for (int i = 0; i < 2000; ++i) fn_vUpdateWeather();
  EXPECT_NEAR(g_fWetness, 0.1f, 0.001f);
  EXPECT_EQ(g_rWetness, static_cast<int32_t>(g_fWetness * 65536.0));
  EXPECT_EQ(g_rTrackWetness, g_rWetness) << "the tyres and drivers see the same road";
}

TEST_F(Weather, TheRaceWeatherChoiceSetsTheStartingLevelAndEachRainyRaceStartsItsRain) {
  struct stCase {
    int32_t lChoice, lLevel;
    uint8_t ucKind;
    int32_t bFog, bRain, lRainTarget;
  } a_stCases[] = {{0, 128, 0, 0, 0, 5},  {1, 300, 1, 1, 0, 5}, {2, 470, 2, 1, 1, 75},
                   {2, 470, 2, 1, 1, 75}, {3, 128, 0, 0, 0, 5}, {-1, 128, 0, 0, 0, 5}};
  // One race after the other, a rainy one right after a rainy one: each is loaded (reset,
  // then the choice), started (rain stopped) and takes its first step.
  for (const stCase &c : a_stCases) {
    fn_vResetWeather();
    fn_vSetRaceWeather(c.lChoice);
    // Stopping the rain between two races at 470 means the second must start it again, although
    // its level is unchanged.
    fn_vStopRain();
    EXPECT_EQ(g_lWeatherLevel, c.lLevel) << c.lChoice;
    EXPECT_EQ(g_ucCurrentWeather, c.ucKind) << c.lChoice;
    fn_vUpdateWeather();
    EXPECT_EQ(g_bFogOn, c.bFog) << c.lChoice;
    EXPECT_EQ(g_stRain.bOn, c.bRain) << c.lChoice;
    // From 350 to 512 the target climbs from 5 to 100: at 470 the fraction is 758, and 5 + 95 *
    // 758 / 1024 gives 75.
    EXPECT_EQ(g_lRainTarget, c.lRainTarget) << c.lChoice;
    EXPECT_EQ(g_lWeatherLevel, c.lLevel) << c.lChoice;
  }
}

TEST_F(Weather, RainLampsLightAboveLevel350) {
  stCar a_stCars[3]{};
  for (int i = 0; i < 3; ++i) g_a_stCompetitor[i].p_stCar = &a_stCars[i];
  g_lNbRaceComputers = 3;
  fn_vStepAt(351);
  EXPECT_EQ(g_a_ucCarRearLamp[0], 1);
  EXPECT_EQ(g_a_ucCarRearLamp[2], 1);
  EXPECT_EQ(g_a_ucCarRearLamp[3], 0);
  // At exactly 350 the rain is already on, but the lamps stay dark: their limit is strict.
  fn_vStepAt(350);
  EXPECT_EQ(g_a_ucCarRearLamp[0], 0);
  // The cars are local to this test, so the global table must not keep pointing at them.
  for (int i = 0; i < 3; ++i) g_a_stCompetitor[i].p_stCar = nullptr;
  g_lNbRaceComputers = 0;
}

TEST_F(Weather, TheEvolvingLevelFollowsItsCurveAcrossTenSecondSteps) {
  int32_t a_lLevels[3] = {100, 200, 400};
  g_a_stWeatherCurve[0] = {3, a_lLevels};
  g_lNbWeatherCurves = 1;
  g_lWeatherCurve = 0;
  fn_vResetWeather();
  g_ucCurrentWeather = C_ucWeatherEvolving;
  const int32_t lSavedDelta = g_lDeltaTime;
  // Each step lasts half a second, so twenty steps cross one segment of the curve: two steps give
  // 100 + 100 * 1 / 10 = 110. Past the last point the level holds at 400.
  g_lDeltaTime = C_rOne / 2;
  struct stCase {
    int32_t lFrames;
    int32_t lLevel;
  } a_stCases[] = {{2, 110}, {10, 150}, {20, 200}, {30, 300}, {40, 400}, {80, 400}};
  int32_t lDone = 0;
  for (const stCase &c : a_stCases) {
    // The frame counts are totals since the reset, so each case continues from the one before.
    for (; lDone < c.lFrames; ++lDone) fn_vUpdateWeather();
    EXPECT_EQ(g_lWeatherLevel, c.lLevel) << c.lFrames;
  }
  // No curve: the level stays.
  g_lNbWeatherCurves = 0;
  g_lWeatherLevel = 222;
  fn_vUpdateWeather();
  EXPECT_EQ(g_lWeatherLevel, 222);
  g_lDeltaTime = lSavedDelta;
  g_ucCurrentWeather = 0;
}

TEST_F(Weather, BandsAndBlends) {
  int32_t t = -1;
  EXPECT_EQ(fn_bWeatherBand(174, 175, 400, &t), 0);
  // Outside the band the fraction is left untouched; both ends belong to the band.
  EXPECT_EQ(t, -1);
  EXPECT_EQ(fn_bWeatherBand(400, 175, 400, &t), 1);
  EXPECT_EQ(t, 1024);
  uint32_t ul = 0;
  struct stCase {
    uint32_t a, b;
    int32_t t;
    uint32_t ulOut;
  } a_stCases[] = {{0x102030, 0xF0E0D0, 0, 0x102030},
                   {0x102030, 0xF0E0D0, 1024, 0xF0E0D0},
                   {0xF0E0D0, 0x102030, 512, 0x808080},
                   {0x0000FF, 0x000000, 1, 0x0000FE}};
  for (const stCase &c : a_stCases) {
    // Channels round down: one 1024th of the way from 255 to 0 is 254.75, giving 0xFE.
    fn_vBlendColour(&ul, c.a, c.b, c.t);
    EXPECT_EQ(ul, c.ulOut) << std::hex << c.a << " " << c.b << " " << std::dec << c.t;
  }
  uint8_t a_ucSrc[2] = {200, 0}, a_ucDst[2];
  fn_vScaleByteTable(a_ucSrc, 100, a_ucDst, 2, 512);
  EXPECT_EQ(a_ucDst[0], 150);
  EXPECT_EQ(a_ucDst[1], 50);
}

TEST_F(Weather, TheWeatherFileGivesTheFogTableOrZeros) {
  const std::string szFolder = TST_fn_szFreshFolder("weather_file_");
  char szSaved[sizeof g_szInstallDir];
  // Preparing the installation redirects this global folder, so it is saved here and put back at
  // the end.
  std::memcpy(szSaved, g_szInstallDir, sizeof szSaved);
  ASSERT_TRUE(WRT_fn_bPrepareInstallation(szFolder));
  stWrtWeather stW = WRT_fn_stSampleWeather();
  for (int i = 0; i < 64; ++i) stW.a_ucFogTable[i] = static_cast<uint8_t>(i * 3);
  ASSERT_TRUE(WRT_fn_bWriteWeatherFile(stW));
  const int32_t lSlots = g_lNextPaletteToLoad;
  fn_vLoadWeatherTable();
  EXPECT_EQ(g_a_ucWeatherFogTable[63], 189);
  EXPECT_EQ(g_lWeatherPalette, lSlots);
  EXPECT_EQ(g_lNextPaletteToLoad, lSlots + 1);
  stW.bFogTable = false;
  ASSERT_TRUE(WRT_fn_bWriteWeatherFile(stW));
  fn_vLoadWeatherTable();
  // The table still held 189 from the first load, so a zero shows that it was cleared, not just
  // left alone.
  EXPECT_EQ(g_a_ucWeatherFogTable[63], 0);
  std::memcpy(g_szInstallDir, szSaved, sizeof szSaved);
}

} // namespace
