// Debug tools: frame profiler, raster statistics, screenshots, debug text and lines,
// the texture-page log, key waits and the TRUE/FALSE settings text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Profiler slots -1..39; record index = slot + 1.
constexpr int32_t C_lFirstProfileSlot = -1;
constexpr int32_t C_lLastProfileSlot = 39;
constexpr int NB_PROFILE_RECORDS = 41;
constexpr int NB_RASTER_SAMPLES = 32;

struct stProfileSlot {
  int32_t lStart; // low 32 bits of the clock at the start
  int32_t lTotal;
  int32_t bRunning;
};

extern int32_t g_lProfilerMode; // 0 off, 1 bars of the totals, 2 bars of the smoothed values
extern stProfileSlot g_a_stProfileSlot[NB_PROFILE_RECORDS];
extern int32_t g_a_lProfileCalls[NB_PROFILE_RECORDS];
extern int32_t g_a_lProfileSmoothed[NB_PROFILE_RECORDS - 1];
extern int32_t g_a_lRasterAverage[NB_PROFILE_RECORDS];
extern int32_t g_lScreenshotCounter;
constexpr size_t C_ulDebugFontSize = 2048;
extern uint8_t g_a_ucDebugFont[C_ulDebugFontSize];
extern uint8_t g_ucDebugTextColour;

// The profiler's clock pair, chosen by the shell from the processor class:
// the cycle-counter pair or the millisecond pair. Callers go through the pointers.
void fn_vProfilerStartTsc(long lSlot);
long fn_lProfilerStopTsc(long lSlot);
void fn_vProfilerStartMs(long lSlot);
long fn_lProfilerStopMs(long lSlot);
extern void (*g_p_fnProfilerStart)(long lSlot);
extern long (*g_p_fnProfilerStop)(long lSlot);

void fn_vResetProfiler();
void fn_vSetProfilerMode();
void fn_vStopProfiler();
void fn_vCycleProfilerMode();
// Bars of the slot totals on the back buffer, then the raster statistics.
void fn_vDrawProfilerBars();
void fn_vUpdateRasterStats();
void fn_vResetRasterStats();
void fn_vPrintRasterStats();

// Writes the back buffer to "capt<n>.raw" (4 bytes a pixel: red << 3, green << 2,
// blue << 3, 0). A failed frame-buffer lock is reported and no file is written.
void fn_vSaveScreenshot();
void fn_vDrawDebugText(long lX, long lY, const char *szText);
void fn_vDrawDebugLine(long lX1, long lY1, long lX2, long lY2, uint32_t ulColour);
// The palette index nearest to a colour of 6 bits a channel (red in the low byte).
uint8_t fn_ucNearestPaletteIndexRgb6(uint32_t ulColour, const uint8_t *p_ucPalette);
// Reads "FONTE.DAT" into the debug font; a missing file ends the program (exit code 1).
void fn_vLoadDebugFont();
// The texture pages in memory, written to "Z9_CHP.LOG".
void fn_vDebugCHP();

void fn_vWaitKeyRelease(uint8_t ucScanCode);
void fn_vWaitAnyKey();
void fn_vPauseOnKeyCombination();
void fn_vDebugTrace(const char *szText);

void fn_vWriteBoolSetting(FILE *p_xFile, const char *szName, bool bFlag);
// Turns the blanks of szList into commas (in place) and writes the setting.
void fn_vWriteListSetting(FILE *p_xFile, const char *szName, char *szList);
// 0 for "TRUE" (flag 1), "FALSE" (flag 0) and no text (flag unchanged); non-zero otherwise.
long fn_lParseBoolSetting(const char *szText, uint8_t *p_bFlag);
// Joins the texts of a list ending with nullptr, one blank between, cut to fit szOut.
void fn_vJoinWords(const char *const *a_szWords, char *szOut, size_t ulOutSize);
