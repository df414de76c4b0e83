// The weather: one level (0..512) that drives the fog, the clear colour, the sky palette,
// the background brightness, the sun, the lighting table, the car shadows, the rain, the
// road wetness and the cars' rain lamps and spray. Stepped once per race frame.
#pragma once
#include <cstdint>

#include "core/maths.h"
// The cars' rain lamps and spray switches the step sets.
#include "render/backfire.h"
#include "render/smoke.h"

constexpr int32_t C_lNbWeatherCurves = 30;
constexpr int32_t C_lWeatherReset = 128;
constexpr uint8_t C_ucWeatherEvolving = 3;
constexpr const char *C_szWeatherFile = "Weather.BWE";

struct stWeatherCurve {
  int32_t lNbPoints;
  int32_t *a_lLevels;
};

extern int32_t g_lWeatherLevel;
extern uint8_t g_ucCurrentWeather;
extern uint8_t g_bWeatherRefresh;
extern uint8_t g_a_ucWeatherFogTable[64];
extern int32_t g_lWeatherPalette;
extern int32_t g_lSkyPalette;
extern uint32_t g_ulSkyBaseColour;
extern uint32_t g_ulClearColour;
extern float g_fBackgroundBrightness;
extern int32_t g_bBackgroundVisible;
extern float g_fSunIntensity;
extern float g_fCarShadowAlpha;
extern float g_fWetness;
extern tdrReal g_rWetness;
extern stWeatherCurve g_a_stWeatherCurve[C_lNbWeatherCurves];
extern int32_t g_lNbWeatherCurves;
extern int32_t g_lWeatherCurve;
// The change caches of the step, for the tests.
struct stWeatherCache {
  int32_t lFog;       // last band fraction, -1 clear, -2 heavy
  int32_t lPalette;   // level of the previous step
  int32_t lIntensity; // level, -1 clear
  uint8_t bLightsSet;
  uint8_t bRainStarted;
  tdrReal rTime; // 16.16 seconds of the evolving level
  int32_t lSeconds;
};
extern stWeatherCache g_stWeatherCache;

void fn_vLoadWeatherTable();
void fn_vResetWeather();
// The weather the race set-up chose (0 sunny, 1 overcast, 2 rainy): its kind and level.
void fn_vSetRaceWeather(int32_t lWeather);
void fn_vUpdateWeather();
int32_t fn_bWeatherBand(int32_t lLevel, int32_t lLow, int32_t lHigh, int32_t *p_lT);
void fn_vBlendColour(uint32_t *p_ulOut, uint32_t ulA, uint32_t ulB, int32_t lT);
void fn_vBlendPalette(uint32_t *a_ulDest, const uint32_t *a_ulSource, uint32_t ulBase, int32_t lCount, int32_t lT);
void fn_vScaleByteTable(const uint8_t *a_ucSource, int32_t lBase, uint8_t *a_ucDest, int32_t lCount, int32_t lT);
void fn_vFillBytes(uint8_t *a_ucDest, uint8_t ucValue, int32_t lCount);
void fn_vCopyLongs(int32_t *a_lDest, const int32_t *a_lSource, int32_t lCount);
void fn_vBlendColourTables(uint32_t *a_ulOut, const uint32_t *a_ulA, const uint32_t *a_ulB, int32_t lCount, int32_t lT);
void fn_vBlendByteTables(uint8_t *a_ucOut, const uint8_t *a_ucA, const uint8_t *a_ucB, int32_t lCount, int32_t lT);
void fn_vBlendFloatTables(float *a_fOut, const float *a_fA, const float *a_fB, int32_t lCount, float fT);
void fn_vReadWeatherList();
void fn_vReadWeatherCurves(const char *szName, int32_t lLowest, int32_t lHighest, int32_t lNbPoints);
