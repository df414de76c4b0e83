// Stand-ins for the menus' cursor font until it is built: a small built-in one. Also the
// HUD flags the timing raises, the HUD's time toggle and menu request, and the three
// overlay font pointers the menus can fill.
#include <algorithm>
#include <array>
#include <cstring>

#include "core/shell.h"
#include "core/shell_util.h"
#include "overlay/font.h"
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
// ---- the fonts of the overlay screens and the cursor, which the menus can load ----

stFont *g_a_p_stOverlayFont[3];
