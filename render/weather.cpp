// The weather step and its blends, the weather file's fog table and the evolution curves.
#include "render/weather.h"

#include <cstdio>
#include <cstring>

#include "core/error.h"
#include "core/ksbf.h"
#include "core/logs.h"
#include "core/settings.h"
#include "core/shell_util.h"
#include "platform/plat_path.h"
#include "race/competitor.h"
#include "race/race_state.h"
#include "race/views.h"
#include "render/fog.h"
#include "render/palette.h"
#include "render/picture.h"
#include "render/polygon.h"
#include "render/rain.h"
#include "sim/damage.h"

// Turns a single weather level into fog, sky palette, light intensities, car shadows, rain and
// road wetness. fn_vUpdateWeather runs the steps on one reading of the level; they mostly blend
// between two end states by the level's place in a band. g_stWeatherCache remembers what was last
// built, so tables are redone just on a change or when g_bWeatherRefresh asks for it. In evolving
// weather the level then follows a curve, read earlier from a picture, for the next update.
// fn_vLoadWeatherTable supplies the fog table and palette slot and must come first.
int32_t g_lWeatherLevel = C_lWeatherReset;
uint8_t g_ucCurrentWeather;
uint8_t g_bWeatherRefresh = 1;
uint8_t g_a_ucWeatherFogTable[64];
int32_t g_lWeatherPalette = -1;
int32_t g_lSkyPalette = -1;
uint32_t g_ulSkyBaseColour = 0x000508FF;
uint32_t g_ulClearColour;
float g_fBackgroundBrightness = 255.0f;
int32_t g_bBackgroundVisible = 1;
float g_fSunIntensity = 1.0f;
float g_fCarShadowAlpha = 127.0f;
float g_fWetness;
tdrReal g_rWetness;
stWeatherCurve g_a_stWeatherCurve[C_lNbWeatherCurves];
int32_t g_lNbWeatherCurves;
int32_t g_lWeatherCurve;
stWeatherCache g_stWeatherCache = {-1, -1, -1, 0, 0, 0, 0};

namespace {
constexpr uint32_t C_ulFogGrey = 0x00A0A0A0;
constexpr uint32_t C_ulRainBlue = 0x007070FF;
constexpr uint32_t C_ulDarkGrey = 0x00505050;
constexpr uint32_t C_ulOvercastGrey = 0x00707070;
} // namespace

// ---- small operations ----

int32_t fn_bWeatherBand(int32_t lLevel, int32_t lLow, int32_t lHigh, int32_t *p_lT) {
  // Both ends belong to the band, and *p_lT is left alone outside it. The result is 0 at lLow and
  // 1024 at lHigh, which must differ: level 250 in 175 to 400 gives 75 * 1024 / 225 = 341.
  if (lLevel < lLow || lLevel > lHigh) return 0;
  *p_lT = static_cast<int32_t>(static_cast<int64_t>(lLevel - lLow) * 1024 / (lHigh - lLow));
  return 1;
}

// lT runs from 0 (all ulA) to 1024 (all ulB). Red is shifted down first, while green is blended in
// place and its mask drops the fraction bits that fall into blue. The top byte of the result is 0.
// Halfway from 0xA0 to 0x50 gives 0x78.
void fn_vBlendColour(uint32_t *p_ulOut, uint32_t ulA, uint32_t ulB, int32_t lT) {
  const int32_t lRa = static_cast<int32_t>(ulA & 0xFF0000), lRb = static_cast<int32_t>(ulB & 0xFF0000);
  const int32_t lGa = static_cast<int32_t>(ulA & 0xFF00), lGb = static_cast<int32_t>(ulB & 0xFF00);
  const int32_t lBa = static_cast<int32_t>(ulA & 0xFF), lBb = static_cast<int32_t>(ulB & 0xFF);
  const int64_t llR = ((lRa >> 16) + ((static_cast<int64_t>((lRb >> 16) - (lRa >> 16)) * lT) >> 10)) & 0xFF;
  const int64_t llG = (lGa + ((static_cast<int64_t>(lGb - lGa) * lT) >> 10)) & 0xFF00;
  const int64_t llB = (lBa + ((static_cast<int64_t>(lBb - lBa) * lT) >> 10)) & 0xFF;
  *p_ulOut = static_cast<uint32_t>(llR << 16 | llG | llB);
}

// Starts from ulBase at 0 and reaches the source at 1024. The old contents of the destination are
// not read, so with a separate source repeated calls do not accumulate.
void fn_vBlendPalette(uint32_t *a_ulDest, const uint32_t *a_ulSource, uint32_t ulBase, int32_t lCount, int32_t lT) {
  for (int32_t i = 0; i < lCount; ++i) fn_vBlendColour(&a_ulDest[i], ulBase, a_ulSource[i], lT);
}

// The division truncates towards zero, unlike the shift in fn_vBlendColour, which rounds down. lT
// must stay within 0 to 1024 or the cast to a byte may wrap.
void fn_vScaleByteTable(const uint8_t *a_ucSource, int32_t lBase, uint8_t *a_ucDest, int32_t lCount, int32_t lT) {
  for (int32_t i = 0; i < lCount; ++i)
    a_ucDest[i] = static_cast<uint8_t>(lBase + (static_cast<int32_t>(a_ucSource[i]) - lBase) * lT / 1024);
}

void fn_vFillBytes(uint8_t *a_ucDest, uint8_t ucValue, int32_t lCount) {
  // A negative count would become a huge size_t, so it is stopped here along with zero.
  if (lCount > 0) std::memset(a_ucDest, ucValue, static_cast<size_t>(lCount));
}

void fn_vCopyLongs(int32_t *a_lDest, const int32_t *a_lSource, int32_t lCount) {
  if (lCount > 0) std::memcpy(a_lDest, a_lSource, static_cast<size_t>(lCount) * sizeof(int32_t));
}

// The colours are passed by value, so the output may be either input table.
void fn_vBlendColourTables(uint32_t *a_ulOut, const uint32_t *a_ulA, const uint32_t *a_ulB, int32_t lCount,
                           int32_t lT) {
  for (int32_t i = 0; i < lCount; ++i) fn_vBlendColour(&a_ulOut[i], a_ulA[i], a_ulB[i], lT);
}

void fn_vBlendByteTables(uint8_t *a_ucOut, const uint8_t *a_ucA, const uint8_t *a_ucB, int32_t lCount, int32_t lT) {
  for (int32_t i = 0; i < lCount; ++i)
    a_ucOut[i] = static_cast<uint8_t>(a_ucA[i] + (static_cast<int32_t>(a_ucB[i]) - a_ucA[i]) * lT / 1024);
}

// fT is a fraction from 0 to 1 here, not the 0 to 1024 of the integer blends.
void fn_vBlendFloatTables(float *a_fOut, const float *a_fA, const float *a_fB, int32_t lCount, float fT) {
  for (int32_t i = 0; i < lCount; ++i) a_fOut[i] = a_fA[i] + fT * (a_fB[i] - a_fA[i]);
}

// ---- loading and reset ----

void fn_vLoadWeatherTable() {
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat(C_szWeatherFile, KSBF_eFormatWeather, &stFile) != 0)
    fn_vFatalError("FILEIO", "READ", C_szWeatherFile);
  KSBF_fn_vSeekEntry(1, &stFile);
  // The first word of the entry tells whether a table follows. Without one the table is zeroed,
  // and the fog built from it has no density.
  if (KSBF_fn_ulReadU32(&stFile) != 0) KSBF_fn_vRead(g_a_ucWeatherFogTable, sizeof g_a_ucWeatherFogTable, &stFile);
  else std::memset(g_a_ucWeatherFogTable, 0, sizeof g_a_ucWeatherFogTable);
  KSBF_fn_vClose(&stFile);
  static const uint8_t s_a_ucBlack[768] = {};
  // The slot starts black, 256 colours of three bytes; fn_vStepSky later writes the blended sky
  // into it.
  g_lWeatherPalette = fn_lAllocPaletteSlot(s_a_ucBlack, "fn_vLoadWeatherTable");
  fn_vBuildIntensityTables();
}

void fn_vResetWeather() {
  g_lWeatherLevel = C_lWeatherReset;
  g_stWeatherCache.rTime = 0;
  g_stWeatherCache.lSeconds = 0;
  g_ucCurrentWeather = 0;
  // Forces the next update to rebuild its tables even where the cached values happen to match.
  g_bWeatherRefresh = 1;
}

// Mend: the reset leaves every race at level 128, so the weather chosen for the race would
// never show; each choice starts its race at its own level, the rain to be started anew.
void fn_vSetRaceWeather(int32_t lWeather) {
  // 300 lies in the fog band but under 350, where the rain begins. 470 gives a rain factor of 758
  // and so a rain target of 5 + 70 = 75.
  constexpr int32_t C_a_lLevels[3] = {C_lWeatherReset, 300, 470};
  if (lWeather < 0 || lWeather > 2) return;
  g_ucCurrentWeather = static_cast<uint8_t>(lWeather);
  g_lWeatherLevel = C_a_lLevels[lWeather];
  // Lets the next update at a level of 350 or more call fn_vStartRain again.
  g_stWeatherCache.bRainStarted = 0;
}

// ---- the step ----

namespace {

// Redone at every update above 350, because damage can put a lamp out during the race.
void fn_vStepRearLamps(int32_t lLevel, bool bRefresh) {
  stWeatherCache &c = g_stWeatherCache;
  if (lLevel > 350) {
    const int32_t n = g_lNbRaceHumans + g_lNbRaceComputers;
    for (int32_t i = 0; i < C_lNbBackfireCars; ++i) {
      uint8_t ucLit = 0;
      // The count is tested before the competitor is read. Slots past the last car still get a 0,
      // as the loop covers the whole lamp array.
      if (i < n && g_a_stCompetitor[i].p_stCar) {
        const stPartDamage *p_st0 = fn_p_stBodyPart(i, 0), *p_st2 = fn_p_stBodyPart(i, 2);
        // A part that is absent counts as intact; damage to either part 0 or part 2 puts the lamp
        // out.
        ucLit = (!p_st0 || p_st0->lLevel < 1) && (!p_st2 || p_st2->lLevel < 1) ? 1 : 0;
      }
      g_a_ucCarRearLamp[i] = ucLit;
    }
    c.bLightsSet = 1;
  } else {
    if (c.bLightsSet || bRefresh) std::memset(g_a_ucCarRearLamp, 0, sizeof g_a_ucCarRearLamp);
    c.bLightsSet = 0;
  }
}

// c.lFog holds the blend factor within the lower band, -1 below it and -2 above it, so the table
// is rebuilt when the factor or the band changes. Above level 512 no branch applies and the last
// fog stays.
void fn_vStepFog(int32_t lLevel, bool bRefresh) {
  stWeatherCache &c = g_stWeatherCache;
  int32_t t = 0;
  if (fn_bWeatherBand(lLevel, 175, 400, &t)) {
    if (t != c.lFog || bRefresh)
      for (int32_t i = 0; i < C_lNbFogEntries; ++i)
        g_a_ucFogTable[i] = static_cast<uint8_t>((g_a_ucWeatherFogTable[i] * t) >> 10);
    g_bFogOn = 1;
    g_ulFogColour = C_ulFogGrey;
    g_ulClearColour = C_ulFogGrey;
    c.lFog = t;
    fn_vBlendColour(&g_ulRainFogColour, C_ulRainBlue, C_ulFogGrey, t);
  } else if (lLevel < 175) {
    if (c.lFog != -1 || bRefresh) std::memset(g_a_ucFogTable, 0, C_lNbFogEntries);
    g_ulFogColour = C_ulFogGrey;
    g_ulClearColour = C_ulFogGrey;
    g_ulRainFogColour = C_ulRainBlue;
    c.lFog = -1;
    g_bFogOn = 0;
  } else if (fn_bWeatherBand(lLevel, 401, 512, &t)) {
    // The call above just tests the band. Measuring again from 400 makes the colour carry on from
    // the lower band: level 401 gives 9 instead of starting at 0.
    fn_bWeatherBand(lLevel, 400, 512, &t);
    if (c.lFog != -2 || bRefresh) std::memcpy(g_a_ucFogTable, g_a_ucWeatherFogTable, C_lNbFogEntries);
    fn_vBlendColour(&g_ulFogColour, C_ulFogGrey, C_ulDarkGrey, t);
    g_ulRainFogColour = g_ulFogColour;
    g_ulClearColour = g_ulFogColour;
    g_bFogOn = 1;
    c.lFog = -2;
  }
}

void fn_vStepSky(int32_t lLevel, bool bRefresh) {
  // lPalette is written by fn_vUpdateWeather after all the steps. Setting it before this call
  // would make the sky skip its own change.
  if (lLevel == g_stWeatherCache.lPalette && !bRefresh) return;
  // Without a valid slot the palette writes are skipped, but brightness, sun and visibility are
  // still set.
  uint32_t *a_ulDest =
      g_lWeatherPalette >= 0 && g_lWeatherPalette < GR_NB_MAX_PALETTES ? palGlidePalettes[g_lWeatherPalette] : nullptr;
  const uint32_t *a_ulSky =
      g_lSkyPalette >= 0 && g_lSkyPalette < GR_NB_MAX_PALETTES ? palGlidePalettes[g_lSkyPalette] : nullptr;
  static const uint32_t s_a_ulBlack[256] = {};
  if (!a_ulSky) a_ulSky = s_a_ulBlack;
  int32_t t = 0;
  if (fn_bWeatherBand(lLevel, 16, 256, &t)) {
    if (a_ulDest) fn_vBlendPalette(a_ulDest, a_ulSky, g_ulSkyBaseColour, 256, t);
    g_fBackgroundBrightness = 255.0f;
    g_fSunIntensity = 1.0f;
    g_bBackgroundVisible = 1;
  } else if (fn_bWeatherBand(lLevel, 257, 480, &t)) {
    // Blends from 256, where the sky palette is complete, to full grey at 480. The factor is
    // reversed because the sky is the source.
    fn_bWeatherBand(lLevel, 256, 480, &t);
    if (a_ulDest) fn_vBlendPalette(a_ulDest, a_ulSky, C_ulOvercastGrey, 256, 1024 - t);
    // Level 257 gives t = 4 and 1020 / 4 = 255, which joins the brightness of the band below
    // without a step; level 480 gives 0.
    g_fBackgroundBrightness = static_cast<float>(1024 - t) * 0.25f;
    g_fSunIntensity = static_cast<float>(1024 - t) / 1024.0f;
    g_bBackgroundVisible = 1;
  } else if (lLevel < 16) {
    if (a_ulDest)
      for (int32_t i = 0; i < 256; ++i) a_ulDest[i] = g_ulSkyBaseColour;
    g_fBackgroundBrightness = 255.0f;
    g_fSunIntensity = 1.0f;
    g_bBackgroundVisible = 1;
  } else {
    if (a_ulDest)
      for (int32_t i = 0; i < 256; ++i) a_ulDest[i] = C_ulOvercastGrey;
    g_fBackgroundBrightness = 0.0f;
    g_fSunIntensity = 0.0f;
    g_bBackgroundVisible = 0;
  }
}

// lIntensity holds the level last built, or -1 once the clear table has been copied. A level above
// 512 leaves the table as it is.
void fn_vStepIntensities(int32_t lLevel, bool bRefresh) {
  stWeatherCache &c = g_stWeatherCache;
  int32_t t = 0;
  if (fn_bWeatherBand(lLevel, 100, 512, &t)) {
    if (lLevel != c.lIntensity || bRefresh) {
      const float f = static_cast<float>(t) / 1024.0f;
      for (int32_t i = 0; i < C_lNbIntensities; ++i) {
        const stIntensityEntry &a = g_a_stIntensityClear[i], &b = g_a_stIntensityOvercast[i];
        g_a_stIntensityTable[i].fGrey = a.fGrey + f * (b.fGrey - a.fGrey);
        g_a_stIntensityTable[i].fAlpha = a.fAlpha + f * (b.fAlpha - a.fAlpha);
      }
      c.lIntensity = lLevel;
    }
  } else if (lLevel < 100) {
    if (c.lIntensity != -1 || bRefresh) {
      std::memcpy(g_a_stIntensityTable, g_a_stIntensityClear, sizeof g_a_stIntensityTable);
      c.lIntensity = -1;
    }
  }
}

void fn_vStepEvolution() {
  stWeatherCache &c = g_stWeatherCache;
  // The clock runs before the curve is checked, so time passes even when there is no curve. At
  // most one whole unit is carried per call; a longer step leaves the rest for later calls.
  c.rTime = fn_lWrapAdd(c.rTime, g_lDeltaTime);
  if (c.rTime >= C_rOne) {
    c.rTime -= C_rOne;
    ++c.lSeconds;
  }
  // Mend: with no curve loaded (or a curve without points) the level stays as it is.
  if (g_lWeatherCurve < 0 || g_lWeatherCurve >= g_lNbWeatherCurves) return;
  const stWeatherCurve &stC = g_a_stWeatherCurve[g_lWeatherCurve];
  if (stC.lNbPoints <= 0 || !stC.a_lLevels) return;
  // Points are ten seconds apart. At 13 seconds k is 1 and r is 3, so points of 100 and 200 give
  // 130. From the last point on its level is held, which also keeps v[k + 1] inside the array.
  const int32_t k = c.lSeconds / 10, r = c.lSeconds % 10;
  const int32_t *v = stC.a_lLevels;
  if (k < stC.lNbPoints - 1) g_lWeatherLevel = v[k] + (v[k + 1] - v[k]) * r / 10;
  else g_lWeatherLevel = v[stC.lNbPoints - 1];
}

} // namespace

void fn_vUpdateWeather() {
  // Read once so that all the steps see the same level; fn_vStepEvolution changes the global at
  // the end.
  const int32_t L = g_lWeatherLevel;
  const bool bRefresh = g_bWeatherRefresh != 0;
  stWeatherCache &c = g_stWeatherCache;
  fn_vStepRearLamps(L, bRefresh);
  fn_vStepFog(L, bRefresh);
  fn_vStepSky(L, bRefresh);
  fn_vStepIntensities(L, bRefresh);
  int32_t t = 0;
  // Falls from 128 at level 100 to 16 at level 512.
  if (fn_bWeatherBand(L, 100, 512, &t)) g_fCarShadowAlpha = static_cast<float>((1024 - t) * 112) / 1024.0f + 16.0f;
  else g_fCarShadowAlpha = 127.0f;
  if (fn_bWeatherBand(L, 350, 512, &t)) {
    // Starts the rain once on entering the band; the flag is cleared on leaving it, so a later
    // return starts it again.
    if (!c.bRainStarted) {
      c.bRainStarted = 1;
      fn_vStartRain(&Table_Joueurs[0].stCamera);
    }
    // Rises from 5 at level 350 to 100 at level 512.
    g_lRainTarget = 5 + ((95 * t) >> 10);
  } else {
    if (c.bRainStarted) {
      c.bRainStarted = 0;
      fn_vClearRainTarget();
    }
    g_lRainTarget = 5;
    g_fWetness = 0.0f;
  }
  // Moves a hundredth of the way towards a hundredth of the rain amount at each update: a steady
  // amount of 100 settles at 1.0 and one of 50 at 0.5. The pace thus depends on how often this
  // runs.
  float fW = 0.99f * g_fWetness + 0.0001f * static_cast<float>(g_lRainAmount);
  fW = fW < 0.0f ? 0.0f : (fW > 1.0f ? 1.0f : fW);
  g_fWetness = fW;
  std::memset(g_a_ucRainSprayOn, fW > 0.05f ? 1 : 0, sizeof g_a_ucRainSprayOn);
  c.lPalette = L;
  g_rWetness = fn_lSaturateToLong(static_cast<double>(fW) * 65536.0);
  g_rTrackWetness = g_rWetness; // the tyres and the computer drivers read the road's wetness there
  // Comes last, so the new level is used from the next update on.
  if (g_ucCurrentWeather == C_ucWeatherEvolving) fn_vStepEvolution();
  // A value of 1 asks for one refresh; another non-zero value stays and refreshes at every update.
  if (g_bWeatherRefresh == 1) g_bWeatherRefresh = 0;
}

// ---- evolution curves ----

void fn_vReadWeatherCurves(const char *szName, int32_t lLowest, int32_t lHighest, int32_t lNbPoints) {
  if (g_lNbWeatherCurves >= C_lNbWeatherCurves) fn_vFatalErrorBox("Too much weather curves.");
  // Mend: a curve needs at least one point, and no more than a picture column each.
  if (lNbPoints <= 0 || lNbPoints > 4096) fn_vFatalErrorBox("Allocation of weather evolution table failed");
  char szPath[PLT_C_ulMaxPath];
  std::snprintf(szPath, sizeof szPath, "%sZ9Data\\Images\\Weather\\%s", g_szInstallDir, szName);
  stBitmap stPicture{};
  fn_vLoadBMP(szPath, &stPicture, C_ucBmpIntensity);
  if (!stPicture.p_vAddress || stPicture.lWidth <= 0 || stPicture.lHeight <= 0)
    fn_vFatalErrorBox("Allocation of weather evolution table failed");
  int32_t *a_lLevels = new (std::nothrow) int32_t[static_cast<size_t>(lNbPoints)];
  if (!a_lLevels) fn_vFatalErrorBox("Allocation of weather evolution table failed");
  const uint8_t *p_uc = static_cast<const uint8_t *>(stPicture.p_vAddress);
  for (int32_t k = 0; k < lNbPoints; ++k) {
    // Spreads the points evenly from column 0: a 512-column picture with 4 points reads columns 0,
    // 128, 256 and 384. More points than columns read some columns twice.
    const int32_t x = static_cast<int32_t>(static_cast<int64_t>(stPicture.lWidth) * k / lNbPoints);
    int32_t c = -1;
    // Does not stop at the first lit pixel, so the one with the greatest row index counts.
    for (int32_t y = 0; y < stPicture.lHeight; ++y)
      if (p_uc[static_cast<size_t>(y) * stPicture.lWidth + x] != 0) c = y;
    if (c < 0) {
      char szText[300];
      std::snprintf(szText, sizeof szText, "There is one column without curve pixel in %s.", szName);
      fn_vFatalErrorBox(szText);
    }
    // Row 0 gives lHighest, and larger rows lie lower: with 100 rows and levels 0 to 512, row 25
    // gives 75 * 512 / 100 = 384. The last row stays a hundredth of the range above lLowest.
    a_lLevels[k] = lLowest + static_cast<int32_t>(static_cast<int64_t>(stPicture.lHeight - c) * (lHighest - lLowest) /
                                                  stPicture.lHeight);
  }
  fn_vFreeBitmap(&stPicture);
  g_a_stWeatherCurve[g_lNbWeatherCurves].lNbPoints = lNbPoints;
  g_a_stWeatherCurve[g_lNbWeatherCurves].a_lLevels = a_lLevels;
  // Counted once the record is filled. The level array is now held by that record and must outlive
  // the picture freed above.
  ++g_lNbWeatherCurves;
}

// Expects a line with the number of curves, then three lines for each: the picture's name, the
// number of points, and the lowest and highest level. The order in the list gives the index that
// g_lWeatherCurve selects.
void fn_vReadWeatherList() {
  char szPath[PLT_C_ulMaxPath];
  std::snprintf(szPath, sizeof szPath, "%sZ9data\\scripts\\Weather.lst", g_szInstallDir);
  FILE *p_x = PLT_fn_p_xOpenFile(szPath, "rt");
  if (!p_x) fn_vFatalErrorBox("Couldn't open Weather.lst");
  char szLine[C_ulConfigLineSize] = "";
  long lCount = 0;
  // If the count cannot be read it stays 0 and no curve is loaded.
  if (fn_szReadConfigLine(szLine, p_x)) std::sscanf(szLine, "%ld", &lCount);
  for (long i = 0; i < lCount; ++i) {
    char szName[C_ulConfigLineSize] = "";
    long lPoints = 0, lLow = 0, lHigh = 0;
    // A missing or malformed line ends the loop, and the curves read so far are kept. The name
    // stops at the first blank, so it cannot contain spaces.
    if (!fn_szReadConfigLine(szLine, p_x) || std::sscanf(szLine, "%255s", szName) != 1) break;
    if (!fn_szReadConfigLine(szLine, p_x) || std::sscanf(szLine, "%ld", &lPoints) != 1) break;
    if (!fn_szReadConfigLine(szLine, p_x) || std::sscanf(szLine, "%ld %ld", &lLow, &lHigh) != 2) break;
    fn_vReadWeatherCurves(szName, static_cast<int32_t>(lLow), static_cast<int32_t>(lHigh),
                          static_cast<int32_t>(lPoints));
  }
  std::fclose(p_x);
}
