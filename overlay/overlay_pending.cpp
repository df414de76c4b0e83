// Stand-ins for the menus' cursor font and the race screens until they are built: the
// cursor font is a small built-in one, and the race overlay's timing services record their
// calls.
#include <algorithm>
#include <array>
#include <cstring>

#include "core/shell.h"
#include "core/shell_util.h"
#include "overlay/overlay_pending.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "sim/damage_services.h"

int32_t g_lCursorFont = 0;

namespace {

constexpr int32_t C_lGlyphW = 8, C_lGlyphH = 10;
// '#' and '+' of the cursor font, one row per string, 'x' = white.
constexpr const char *C_a_szHash[C_lGlyphH] = {"..x..x..", "..x..x..", "xxxxxxxx", "..x..x..", "..x..x..",
                                               "..x..x..", "xxxxxxxx", "..x..x..", "..x..x..", "........"};
constexpr const char *C_a_szPlus[C_lGlyphH] = {"........", "...xx...", "...xx...", "...xx...", "xxxxxxxx",
                                               "xxxxxxxx", "...xx...", "...xx...", "...xx...", "........"};

std::array<uint16_t, C_lGlyphW * C_lGlyphH> fn_a_uwBuild(const char *const *a_szRows) {
  std::array<uint16_t, C_lGlyphW * C_lGlyphH> a_uwPixels{};
  for (int32_t y = 0; y < C_lGlyphH; ++y)
    for (int32_t x = 0; x < C_lGlyphW; ++x) a_uwPixels[y * C_lGlyphW + x] = a_szRows[y][x] == 'x' ? 0xFFFF : 0;
  return a_uwPixels;
}

const std::array<uint16_t, C_lGlyphW *C_lGlyphH> g_a_uwHash = fn_a_uwBuild(C_a_szHash);
const std::array<uint16_t, C_lGlyphW *C_lGlyphH> g_a_uwPlus = fn_a_uwBuild(C_a_szPlus);
const FNT_stGlyph g_stHash{C_lGlyphW, C_lGlyphH, C_lGlyphW, g_a_uwHash.data()};
const FNT_stGlyph g_stPlus{C_lGlyphW, C_lGlyphH, C_lGlyphW, g_a_uwPlus.data()};

} // namespace

const FNT_stGlyph *FNT_fn_p_stGetGlyph(int32_t lFont, char cChar) {
  if (lFont != 0) return nullptr;
  if (cChar == '#') return &g_stHash;
  if (cChar == '+') return &g_stPlus;
  return nullptr;
}

void FNT_fn_vMeasureText(int32_t lFont, const char *szText, int32_t *p_lWidth, int32_t *p_lHeight) {
  int32_t lW = 0, lH = 0;
  for (const char *p_c = szText ? szText : ""; *p_c; ++p_c) {
    if (const FNT_stGlyph *p_stG = FNT_fn_p_stGetGlyph(lFont, *p_c)) {
      lW += p_stG->lWidth;
      lH = std::max(lH, p_stG->lHeight);
    }
  }
  if (p_lWidth) *p_lWidth = lW;
  if (p_lHeight) *p_lHeight = lH;
}

void FNT_fn_vDrawGlyph(uint16_t *p_uwBuffer, long lPitch, long lX, long lY, const FNT_stGlyph *p_stGlyph) {
  if (!p_uwBuffer || !p_stGlyph) return;
  for (long y = 0; y < p_stGlyph->lHeight; ++y)
    for (long x = 0; x < p_stGlyph->lWidth; ++x) {
      const uint16_t uwPixel = p_stGlyph->p_uwPixels[y * p_stGlyph->lPitch + x];
      if (uwPixel) p_uwBuffer[(lY + y) * lPitch + lX + x] = uwPixel;
    }
}

// ---- race overlay services of the timing and classification ----

char g_szHudMessage[256];
uint8_t g_bHudMessage;
uint8_t g_bHudRecord;
uint8_t g_bHudPositionChanged;
uint8_t g_bHudLostPosition;
uint8_t g_bHudBestLap;
stPendingHudCalls g_stPendingHudCalls;

int32_t HAB_fn_lQueueTimingPanels(int32_t lPanelKind, int32_t) {
  ++g_stPendingHudCalls.lTimingPanels;
  g_stPendingHudCalls.lLastPanelKind = lPanelKind;
  return 0;
}
void HAB_fn_vShowRaceGapsIfRace(int32_t, int32_t) { ++g_stPendingHudCalls.lRaceGaps; }
void HAB_fn_vShowTimeAttackSplit(int32_t, int32_t) { ++g_stPendingHudCalls.lTimeAttackSplits; }
void HAB_fn_vCountFinishedCar() { ++g_stPendingHudCalls.lFinished; }
void HAB_fn_vAddRetiredCar(int32_t lComp, int32_t lLaps) {
  ++g_stPendingHudCalls.lRetired;
  g_stPendingHudCalls.lLastRetiredCar = lComp;
  g_stPendingHudCalls.lLastRetiredLaps = lLaps;
}
void HAB_fn_vClearRetiredList() { ++g_stPendingHudCalls.lRetiredListClears; }
// Videos of the game flow play nothing yet; the start countdown puts the lights out 3 s into
// the race.
void VID_fn_vPlayVideo(const char *, int32_t) {}
void fn_vDrawStartCountdown(int32_t) {
  if (g_lRaceStartState != 0 && g_rRaceTime >= 3 * C_rOne) g_lRaceStartState = 0;
}
void fn_vToggleHudTimes() {}
void fn_vRequestHudMenu() {}

// No pit menu yet: nobody asked for new tyres.
void HAB_fn_vGetPitMenuChoice(int32_t, stPitMenuChoice *p_stChoice) { p_stChoice->lChangeTyres = 0; }
