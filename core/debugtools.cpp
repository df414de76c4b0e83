// Debug tools kept in the program: profiler, raster statistics, screenshots, debug
// text and lines, texture-page log, key waits, settings text.
#include "core/debugtools.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/error.h"
#include "core/input.h"
#include "core/shell.h"
#include "core/shell_util.h"
#include "core/timers.h"
#include "platform/board.h"
#include "platform/plat_clock.h"
#include "platform/plat_input.h"
#include "platform/plat_path.h"
#include "platform/plat_window.h"
#include "render/palette.h"
#include "render/tex_memory.h"

// The renderer's screen size.
extern int32_t g_lScreenWidth;
extern int32_t g_lScreenHeight;
// Services of the race overlay: its bitmap fonts.
int32_t FNT_fn_lFindFont(const char *szName);
void FNT_fn_vDrawText(int32_t lFont, int32_t lX, int32_t lY, const char *szText, int32_t lSize);
// Counters of the level-of-detail selection and the race frame, shown by the statistics.
extern int32_t g_lSimplifiedBatch;
extern int32_t g_lNbMechanicsCars;
extern int32_t g_lNbSimplifiedCars;

// Zero turns every start and stop into a no-op. Mode 1 draws the bars from the raw totals, and
// mode 2 draws them from the smoothed totals when the slots count cycles.
int32_t g_lProfilerMode;
// Indexed by slot number plus one, because slot numbers begin at -1: slot -1 is record 0, slot 5
// is record 6.
stProfileSlot g_a_stProfileSlot[NB_PROFILE_RECORDS];
// Counted at each start and cleared by fn_vPrintRasterStats once shown, so the printed figures
// cover the time since the last print. fn_vResetProfiler leaves them alone.
int32_t g_a_lProfileCalls[NB_PROFILE_RECORDS];
// Running averages behind the bars of mode 2. The last record gets no bar, hence one entry fewer.
int32_t g_a_lProfileSmoothed[NB_PROFILE_RECORDS - 1];
int32_t g_a_lRasterAverage[NB_PROFILE_RECORDS];
int32_t g_lScreenshotCounter;
uint8_t g_a_ucDebugFont[C_ulDebugFontSize];
uint8_t g_ucDebugTextColour;
// The start and stop pointers must be changed as a pair: lStart holds whichever clock the start
// function read, and the stop function subtracts the same clock. Other code here compares the
// start pointer with fn_vProfilerStartTsc to learn the unit of the totals.
void (*g_p_fnProfilerStart)(long lSlot) = fn_vProfilerStartMs;
long (*g_p_fnProfilerStop)(long lSlot) = fn_lProfilerStopMs;

namespace {

// Starts at 1 so that the first call of fn_vSetProfilerMode makes it 2, which selects mode 1; the
// next call makes it 3 and selects mode 2.
int32_t g_lProfilerModeCalls = 1;
int32_t g_a_a_lRasterSamples[NB_PROFILE_RECORDS][NB_RASTER_SAMPLES];
int32_t g_lRasterWriteIndex;
int32_t g_bRasterResetPending = 1;
int32_t g_bRasterDisplay = 1;
int32_t g_lDebugFont = -2; // not looked up yet
bool g_bLineColourSet = false;
uint32_t g_ulLineColour;

// Slots above 39 (and below -1) are not profiled.
stProfileSlot *fn_p_stSlot(long lSlot) {
  // Callers must accept a null result, which is also the normal answer while the profiler is off.
  if (g_lProfilerMode == 0 || lSlot > C_lLastProfileSlot || lSlot < C_lFirstProfileSlot) return nullptr;
  return &g_a_stProfileSlot[lSlot + 1];
}

void fn_vStart(long lSlot, uint32_t ulNow) {
  stProfileSlot *p_stSlot = fn_p_stSlot(lSlot);
  if (p_stSlot == nullptr) return;
  p_stSlot->bRunning = 1;
  p_stSlot->lStart = static_cast<int32_t>(ulNow);
  ++g_a_lProfileCalls[lSlot + 1];
}

} // namespace

void fn_vProfilerStartTsc(long lSlot) { fn_vStart(lSlot, static_cast<uint32_t>(PLT_fn_ullReadCycleCounter())); }

// Adds the time since the matching start to the slot's total, in units of 64 cycles: 6400 cycles
// add 100. The unsigned subtraction of the low 32 bits stays right when the counter wraps between
// start and stop.
long fn_lProfilerStopTsc(long lSlot) {
  stProfileSlot *p_stSlot = fn_p_stSlot(lSlot);
  if (p_stSlot == nullptr) return 0;
  p_stSlot->bRunning = 0;
  uint32_t ulNow = static_cast<uint32_t>(PLT_fn_ullReadCycleCounter());
  int32_t lAdded = static_cast<int32_t>(ulNow - static_cast<uint32_t>(p_stSlot->lStart)) >> 6;
  // Added as unsigned numbers so that an overflowing total wraps instead of being undefined
  // behaviour.
  p_stSlot->lTotal = static_cast<int32_t>(static_cast<uint32_t>(p_stSlot->lTotal) + static_cast<uint32_t>(lAdded));
  return lAdded;
}

void fn_vProfilerStartMs(long lSlot) { fn_vStart(lSlot, PLT_fn_ulGetMilliseconds()); }

// Same as the cycle version but in whole milliseconds without scaling, so a stretch that begins
// and ends within one millisecond adds 0.
long fn_lProfilerStopMs(long lSlot) {
  stProfileSlot *p_stSlot = fn_p_stSlot(lSlot);
  if (p_stSlot == nullptr) return 0;
  p_stSlot->bRunning = 0;
  int32_t lAdded = static_cast<int32_t>(PLT_fn_ulGetMilliseconds() - static_cast<uint32_t>(p_stSlot->lStart));
  p_stSlot->lTotal = static_cast<int32_t>(static_cast<uint32_t>(p_stSlot->lTotal) + static_cast<uint32_t>(lAdded));
  return lAdded;
}

void fn_vResetProfiler() {
  if (g_lProfilerMode == 0) return;
  // Slots -1 to 38.
  for (int i = 0; i < NB_PROFILE_RECORDS - 1; ++i) g_a_stProfileSlot[i] = stProfileSlot{};
  // Slot -1 is left running, so it measures from this reset until someone stops it. Until then the
  // bars skip it and the statistics count it as 0.
  g_p_fnProfilerStart(C_lFirstProfileSlot);
}

void fn_vSetProfilerMode() {
  ++g_lProfilerModeCalls;
  g_lProfilerMode = (g_lProfilerModeCalls & 1) + 1;
  fn_vResetProfiler();
}

void fn_vStopProfiler() { g_lProfilerMode = 0; }

// Smoothed totals are used for cycle counts alone, so the cycle clock steps through modes 0, 1, 2
// and the millisecond clock just switches between 0 and 1.
void fn_vCycleProfilerMode() {
  if (g_p_fnProfilerStart == fn_vProfilerStartTsc) g_lProfilerMode = (g_lProfilerMode + 1) % 3;
  else g_lProfilerMode ^= 1;
  if (g_lProfilerMode != 0) fn_vResetProfiler();
}

// Draws one horizontal bar per finished slot straight into the back buffer, then updates the
// raster statistics. It reads the totals without clearing them; fn_vResetProfiler does that.
void fn_vDrawProfilerBars() {
  if (g_lProfilerMode == 0) return;
  grDepthBufferFunction(GR_CMP_ALWAYS);
  grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
                 GR_COMBINE_OTHER_ITERATED, FXFALSE);
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
  GrLfbInfo_t stInfo{};
  stInfo.size = sizeof(stInfo);
  if (!grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXFALSE, &stInfo))
    fn_vFatalErrorBox("Cliquez sur le mulot!");
  // Each pass drops 1/64 of the average and adds 1/64 of the new total. A steady total of 6400
  // adds 100 a pass, and the average climbs from 0 until it loses 100 as well, at 6400.
  for (int r = 0; r < NB_PROFILE_RECORDS - 1; ++r)
    g_a_lProfileSmoothed[r] =
        g_a_lProfileSmoothed[r] - (g_a_lProfileSmoothed[r] >> 6) + (g_a_stProfileSlot[r].lTotal >> 6);

  const int64_t llWidth = g_lScreenWidth;
  const int32_t lHeight = g_lScreenHeight;
  // On a 480-line screen the bars are 4 rows thick and start 6 rows apart, so record 39 covers
  // rows 234 to 237.
  const int32_t lThickness = lHeight > 200 ? 4 : 2;
  const int32_t lSpacing = lHeight > 200 ? 6 : 4;
  const bool bCycles = g_p_fnProfilerStart == fn_vProfilerStartTsc;
  // One frame of 1/60 s in the slots' units fills the width.
  const int64_t llFrameUnits = (g_llCpuClockHz / 60) >> 6;
  // Number of times the scale was halved to make the bar of slot -1 fit. It is found at record 0
  // and applied to all later bars, so the loop must begin there.
  int32_t lShift = 0;
  uint8_t *p_ucRows = static_cast<uint8_t *>(stInfo.lfbPtr);
  for (int i = 0; i < NB_PROFILE_RECORDS - 1; ++i) {
    const stProfileSlot &stSlot = g_a_stProfileSlot[i];
    // A slot still running has an incomplete total.
    if (stSlot.bRunning != 0) continue;
    int64_t llLength;
    if (bCycles) {
      int64_t llValue = g_lProfilerMode == 2 ? g_a_lProfileSmoothed[i] : stSlot.lTotal;
      // With a 600 MHz clock a frame is 10,000,000 cycles, or 156,250 units; a total of 78,125
      // then gives 320 pixels on a 640-pixel screen. The product is taken in 64 bits because width
      // times total can exceed 32.
      llLength = llFrameUnits != 0 ? llWidth * llValue / llFrameUnits : 0;
    } else {
      // Milliseconds to pixels, with about 16.67 ms filling the width: 10 ms on a 640-pixel screen
      // gives 383 pixels. The raw total is used here in either mode.
      llLength = static_cast<int64_t>(static_cast<double>(llWidth) * stSlot.lTotal * 0.059988);
    }
    if (llLength < 0) llLength = -llLength;
    // A length of 1500 on a 640-pixel screen is halved to 750 and then 375, leaving a shift of 2
    // that keeps the other bars in proportion.
    if (i == 0) {
      while (lShift < 8 && llLength > llWidth) {
        llLength >>= 1;
        ++lShift;
      }
    } else {
      llLength >>= lShift;
    }
    // A bar as long as the screen is wide, or longer, is left out rather than cut, which also
    // keeps the pixel writes inside the row.
    if (llLength >= llWidth) continue;
    // One segment stands for one 1/60 s frame at the current scale, 160 pixels after two halvings
    // of 640. The colour is inverted in every second segment so that whole frames can be counted.
    const int64_t llSegment = llWidth >> lShift;
    const uint16_t uwColour = static_cast<uint16_t>(0x7FFF / (i + 1));
    for (int32_t y = i * lSpacing; y < i * lSpacing + lThickness && y < lHeight; ++y) {
      // Rows are stepped by the stride the lock returned, which need not equal the width times two
      // bytes.
      uint8_t *p_ucRow = p_ucRows + static_cast<size_t>(y) * stInfo.strideInBytes;
      for (int64_t x = 0; x < llLength; ++x) {
        uint16_t uwPixel = (x / llSegment) % 2 == 0 ? uwColour : static_cast<uint16_t>(~uwColour);
        std::memcpy(p_ucRow + x * 2, &uwPixel, sizeof(uwPixel));
      }
    }
  }
  grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
  grChromakeyMode(GR_CHROMAKEY_DISABLE);
  grDepthBufferFunction(GR_CMP_LESS);
  // fn_vPrintRasterStats, reached through this call, leaves the mode at 1, so mode 2 would be lost
  // without saving it.
  int32_t lMode = g_lProfilerMode;
  fn_vUpdateRasterStats();
  g_lProfilerMode = lMode;
}

void fn_vResetRasterStats() {
  std::memset(g_a_a_lRasterSamples, 0, sizeof(g_a_a_lRasterSamples));
  std::memset(g_a_lRasterAverage, 0, sizeof(g_a_lRasterAverage));
}

// Stores this pass's totals in a ring of samples and averages each record over the ring. Until the
// ring has filled after a reset, the empty samples count as 0 and the averages read low.
void fn_vUpdateRasterStats() {
  if (g_bRasterResetPending != 0) {
    g_bRasterResetPending = 0;
    fn_vResetRasterStats();
  }
  for (int r = 0; r < NB_PROFILE_RECORDS; ++r) {
    const stProfileSlot &stSlot = g_a_stProfileSlot[r];
    g_a_a_lRasterSamples[r][g_lRasterWriteIndex] = stSlot.bRunning != 0 ? 0 : stSlot.lTotal;
    int32_t lSum = 0;
    // Samples are divided by 16 before they are summed, which keeps the sum small; a steady total
    // of 1600 is therefore shown as 100.
    for (int s = 0; s < NB_RASTER_SAMPLES; ++s) lSum += g_a_a_lRasterSamples[r][s] >> 4;
    g_a_lRasterAverage[r] = lSum / NB_RASTER_SAMPLES;
  }
  g_lRasterWriteIndex = (g_lRasterWriteIndex + 1) % NB_RASTER_SAMPLES;
  if (g_bRasterDisplay != 0) fn_vPrintRasterStats();
}

void fn_vPrintRasterStats() {
  char szText[128];
  // Profiling is off while the text is drawn, so profiled calls made by the drawing do not enter
  // the figures. It ends at mode 1, whatever it was before.
  g_lProfilerMode = 0;
  grChromakeyMode(GR_CHROMAKEY_ENABLE);
  grChromakeyValue(0);
  std::snprintf(szText, sizeof(szText), "Surgranularite   : %ld", static_cast<long>(g_lSimplifiedBatch));
  fn_vDrawDebugText(500, 100, szText);
  std::snprintf(szText, sizeof(szText), "Voit Mecanique : %ld", static_cast<long>(g_lNbMechanicsCars));
  fn_vDrawDebugText(500, 110, szText);
  std::snprintf(szText, sizeof(szText), "Voit Simplifie    : %ld", static_cast<long>(g_lNbSimplifiedCars));
  fn_vDrawDebugText(500, 120, szText);
  long lY = 150;
  for (int r = 0; r < NB_PROFILE_RECORDS; ++r) {
    // Records with a zero average take no line, so the list stays packed.
    if (g_a_lRasterAverage[r] == 0) continue;
    std::snprintf(szText, sizeof(szText), "Raster %ld: %ld (%ld calls)", static_cast<long>(r - 1),
                  static_cast<long>(g_a_lRasterAverage[r]), static_cast<long>(g_a_lProfileCalls[r]));
    fn_vDrawDebugText(350, lY, szText);
    lY += 16;
  }
  std::memset(g_a_lProfileCalls, 0, sizeof(g_a_lProfileCalls));
  grChromakeyMode(GR_CHROMAKEY_DISABLE);
  g_lProfilerMode = 1;
}

// Writes the back buffer as a headerless file of four bytes a pixel: red, green, blue and zero. A
// 640x480 screen gives 1,228,800 bytes.
void fn_vSaveScreenshot() {
  char szName[32];
  std::snprintf(szName, sizeof(szName), "capt%ld.raw", static_cast<long>(g_lScreenshotCounter));
  // Counted before the lock is tried, so a failed screenshot uses up its number.
  ++g_lScreenshotCounter;
  GrLfbInfo_t stInfo{};
  stInfo.size = sizeof(stInfo);
  if (!grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE, &stInfo)) {
    // A lost screenshot is no reason to end the game.
    std::fprintf(stderr, "%s: the frame buffer cannot be locked, no screenshot taken\n", szName);
    return;
  }
  int32_t lWidth = g_lScreenWidth < 0 ? 0 : g_lScreenWidth;
  int32_t lHeight = g_lScreenHeight < 0 ? 0 : g_lScreenHeight;
  std::vector<uint8_t> a_ucFile(static_cast<size_t>(lWidth) * static_cast<size_t>(lHeight) * 4);
  const uint8_t *p_ucRows = static_cast<const uint8_t *>(stInfo.lfbPtr);
  size_t ulOut = 0;
  for (int32_t y = 0; y < lHeight; ++y) {
    const uint8_t *p_ucRow = p_ucRows + static_cast<size_t>(y) * stInfo.strideInBytes;
    for (int32_t x = 0; x < lWidth; ++x) {
      uint16_t uwPixel;
      std::memcpy(&uwPixel, p_ucRow + static_cast<size_t>(x) * 2, sizeof(uwPixel));
      // The 5- and 6-bit components are moved to the top of their bytes with the low bits left 0,
      // so white (0xFFFF) becomes 248, 252, 248.
      a_ucFile[ulOut++] = static_cast<uint8_t>((uwPixel >> 11) << 3);
      a_ucFile[ulOut++] = static_cast<uint8_t>(((uwPixel >> 5) & 0x3F) << 2);
      a_ucFile[ulOut++] = static_cast<uint8_t>((uwPixel & 0x1F) << 3);
      a_ucFile[ulOut++] = 0;
    }
  }
  // The pixels are already copied, so the buffer is released before the slower file writing.
  grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER);
  if (!PLT_fn_bWriteFileAtomic(szName, a_ucFile.data(), a_ucFile.size()))
    std::fprintf(stderr, "%s: cannot be written\n", szName);
}

void fn_vDrawDebugText(long lX, long lY, const char *szText) {
  // The font is looked up at the first text drawn. When it is missing, font 0 is kept, so the
  // search is not repeated on each call.
  if (g_lDebugFont == -2) {
    g_lDebugFont = FNT_fn_lFindFont("typo018");
    if (g_lDebugFont < 0) g_lDebugFont = 0;
  }
  // Debug text ignores depth to stay in front of the scene. The depth test is put back afterwards,
  // but the colour combine and chroma key settings stay as set here.
  grDepthBufferFunction(GR_CMP_ALWAYS);
  guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
  grChromakeyMode(GR_CHROMAKEY_ENABLE);
  grChromakeyValue(0xFF00FF);
  FNT_fn_vDrawText(g_lDebugFont, static_cast<int32_t>(lX), static_cast<int32_t>(lY), szText, 1);
  grDepthBufferFunction(GR_CMP_LESS);
}

void fn_vDrawDebugLine(long lX1, long lY1, long lX2, long lY2, uint32_t ulColour) {
  grDepthBufferFunction(GR_CMP_ALWAYS);
  guColorCombineFunction(GR_COLORCOMBINE_CCRGB);
  // The constant colour is sent when it differs from the last one sent from here. A colour set
  // elsewhere is not noticed, so this relies on nobody else changing it between lines.
  if (!g_bLineColourSet || ulColour != g_ulLineColour) {
    grConstantColorValue(ulColour);
    g_ulLineColour = ulColour;
    g_bLineColourSet = true;
  }
  grChromakeyMode(GR_CHROMAKEY_DISABLE);
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
  GrVertex stA{};
  GrVertex stB{};
  stA.x = static_cast<float>(lX1);
  stA.y = static_cast<float>(lY1);
  stA.oow = 1.0f;
  stB.x = static_cast<float>(lX2);
  stB.y = static_cast<float>(lY2);
  stB.oow = 1.0f;
  grDrawLine(&stA, &stB);
  // Goes back to the textured, chroma-keyed state that fn_vDrawDebugText uses; the blend function
  // stays opaque.
  grDepthBufferFunction(GR_CMP_LESS);
  guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
  grChromakeyMode(GR_CHROMAKEY_ENABLE);
}

// Takes components of 0 to 63, one per byte from the low byte up, and multiplies them by 4 for the
// palette search: 63 becomes 252.
uint8_t fn_ucNearestPaletteIndexRgb6(uint32_t ulColour, const uint8_t *p_ucPalette) {
  return fn_ucNearestPaletteIndex(p_ucPalette, static_cast<int32_t>(ulColour & 0xFF) * 4,
                                  static_cast<int32_t>((ulColour >> 8) & 0xFF) * 4,
                                  static_cast<int32_t>((ulColour >> 16) & 0xFF) * 4);
}

// A missing font file ends the program here, so callers get no failure to handle.
void fn_vLoadDebugFont() {
  const char *szName = "FONTE.DAT";
  FILE *p_xFile = PLT_fn_p_xOpenFile(szName, "rb");
  if (p_xFile == nullptr) {
    std::printf("Le fichier %s est introuvable.\n", szName);
    std::exit(1);
  }
  size_t ulRead = std::fread(g_a_ucDebugFont, 1, sizeof(g_a_ucDebugFont), p_xFile);
  // A short file leaves the rest of the font blank.
  std::memset(g_a_ucDebugFont + ulRead, 0, sizeof(g_a_ucDebugFont) - ulRead);
  std::fclose(p_xFile);
  g_ucDebugTextColour = 7;
}

void fn_vDebugCHP() {
  FILE *p_xFile = PLT_fn_p_xOpenFile("Z9_CHP.LOG", "w+");
  if (p_xFile == nullptr) return;
  std::fprintf(p_xFile, "'CHP in memory' log file - Genearted by fn_vDebugCHP\n\n");
  const stTextureTables *p_stTables = g_p_ucTextureTables;
  // Without texture tables the log holds just its heading. The page count is capped so that a bad
  // count cannot run the loop past the maximum number of pages.
  long lPages = p_stTables != nullptr ? static_cast<long>(p_stTables->a_ulWords[0]) : 0;
  if (lPages > C_lNbMaxTexturePages) lPages = C_lNbMaxTexturePages;
  for (long p = 0; p < lPages; ++p) {
    std::fprintf(p_xFile, "Page %ld/%ld\n", p, lPages - 1);
    const stTexturePageMaps &stMaps = p_stTables->a_stPageMaps[p];
    long lMaps = stMaps.p_ucMaps != nullptr ? stMaps.lNbMaps : 0;
    for (long m = 0; m < lMaps; ++m) {
      // A map record: 13 words, the name at its start, four values in words 8 to 11.
      const uint8_t *p_ucMap = stMaps.p_ucMaps + m * 52;
      char szName[33];
      // The name may fill all 32 bytes without a terminator, hence the extra byte.
      std::memcpy(szName, p_ucMap, 32);
      szName[32] = 0;
      int32_t a_lValue[4];
      std::memcpy(a_lValue, p_ucMap + 32, sizeof(a_lValue));
      std::fprintf(p_xFile, "Map %ld/%ld", m, lMaps - 1);
      std::fprintf(p_xFile, " (%s) :", szName);
      std::fprintf(p_xFile, " %ld %ld %ld %ld\n", static_cast<long>(a_lValue[0]), static_cast<long>(a_lValue[1]),
                   static_cast<long>(a_lValue[2]), static_cast<long>(a_lValue[3]));
    }
    std::fprintf(p_xFile, "\n");
  }
  std::fclose(p_xFile);
}

// Also returns when no further key event can come, so a run without input does not hang. Unlike
// fn_vWaitAnyKey, it does not refresh the frame time.
void fn_vWaitKeyRelease(uint8_t ucScanCode) {
  while (g_a_ucKeyState[ucScanCode].load() != 0 && !fn_bNoKeyCanCome()) {
    PLT_fn_vSleep(1);
    fn_vNextKeyPass();
  }
}

// Waits first for all keys to be up and then for a new press, so the key that led here does not
// end the wait at once. Escape is ignored in both stages.
void fn_vWaitAnyKey() {
  auto fn_bAnyDown = [] {
    for (int i = 0; i < 128; ++i)
      if (i != DIK_ESCAPE && g_a_ucKeyState[i].load() != 0) return true;
    return false;
  };
  while (fn_bAnyDown()) {
    if (fn_bNoKeyCanCome()) return;
    PLT_fn_vSleep(1);
    fn_vNextKeyPass();
  }
  while (!fn_bAnyDown()) {
    if (fn_bNoKeyCanCome()) return;
    PLT_fn_vSleep(1);
  }
  // The wait is not a frame step.
  fn_lUpdateFrameTime();
}

// Key 25 pauses when neither Ctrl key is held. It must be released before a further press can end
// the pause.
void fn_vPauseOnKeyCombination() {
  if (g_a_ucKeyState[25].load() != 0 && g_a_ucKeyState[DIK_LCONTROL].load() == 0 &&
      g_a_ucKeyState[DIK_RCONTROL].load() == 0)
    fn_vWaitAnyKey();
}

void fn_vDebugTrace(const char *) {}

void fn_vWriteBoolSetting(FILE *p_xFile, const char *szName, bool bFlag) {
  std::fprintf(p_xFile, bFlag ? "\t%s(TRUE)\n" : "\t%s(FALSE)\n", szName);
}

// Changes the caller's text in place, so it must be writable: "12 34" becomes "12,34", and two
// spaces in a row give two commas.
void fn_vWriteListSetting(FILE *p_xFile, const char *szName, char *szList) {
  for (char *p_c = szList; *p_c != 0; ++p_c)
    if (*p_c == ' ') *p_c = ',';
  std::fprintf(p_xFile, "\t%s(%s)\n", szName, szList);
}

// Returns 1 for text that is neither TRUE nor FALSE, compared exactly with case. Null counts as
// success; in both cases the flag keeps its earlier value.
long fn_lParseBoolSetting(const char *szText, uint8_t *p_bFlag) {
  if (szText == nullptr) return 0;
  if (std::strcmp(szText, "TRUE") == 0) {
    *p_bFlag = 1;
    return 0;
  }
  if (std::strcmp(szText, "FALSE") == 0) {
    *p_bFlag = 0;
    return 0;
  }
  return 1;
}

// The word list must end with a null pointer. The result is terminated whenever the buffer has any
// room, and is cut short when it does not fit.
void fn_vJoinWords(const char *const *a_szWords, char *szOut, size_t ulOutSize) {
  if (ulOutSize == 0) return;
  size_t ulLen = 0;
  szOut[0] = 0;
  for (size_t i = 0; a_szWords[i] != nullptr; ++i) {
    int iWritten = std::snprintf(szOut + ulLen, ulOutSize - ulLen, i == 0 ? "%s" : " %s", a_szWords[i]);
    // snprintf returns the length it wanted to write, so a value that reaches the remaining room
    // means a cut. With 4 bytes, "a" and "bc" give "a b": the second piece needs 3 characters and
    // a terminator, but 3 bytes remain.
    if (iWritten < 0 || static_cast<size_t>(iWritten) >= ulOutSize - ulLen) {
      szOut[ulOutSize - 1] = 0;
      return;
    }
    ulLen += static_cast<size_t>(iWritten);
  }
}
