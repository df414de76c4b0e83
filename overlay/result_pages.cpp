// End-of-race result pages.
#include "overlay/result_pages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/dict.h"
#include "overlay/font.h"
#include "overlay/foca_screens.h"
#include "overlay/hud_format.h"
#include "overlay/race_screens.h"
#include "race/classification.h"
#include "race/competitor.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "replay/replay_records.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "sim/circuit.h"

// Draws the pages shown at the end of a race: classification, lap records, time attack and ghost.
// A page first empties the line list and measures the font, then sends its texts through
// ENDR_fn_vPutLine, which both records and draws them. Positions are given for 640x480 and scaled
// to the open screen, while line steps come from the font's measured height. Highlight bars are
// written straight into the 16-bit screen buffer. g_lEndrFont has to be set before a page begins.
stEndrLine g_a_stEndrLines[C_lNbMaxEndrLines];
int32_t g_lNbEndrLines;
int32_t g_lEndrFont;
uint16_t g_uwEndrFrameColour = 0xFFFF;

namespace {

// The pages are laid out on a 640x480 screen; a screen of another display type places
// them at the same fraction of its size (the font keeps its size).
constexpr int32_t C_lLayoutW = 640, C_lLayoutH = 480;
constexpr int32_t C_lLeft = 50, C_lRight = 560;
constexpr uint16_t C_uwHumanBar = 0x0010;
// Line metrics of the current page, replaced by ENDR_fn_vBeginPage; a page that skipped it would
// use those of the page before.
int32_t g_lLineHeight = 16, g_lCharWidth = 8;

// Falls back to the layout size while the screen size is not positive, so the scaling leaves
// positions unchanged.
int32_t fn_lScreenW() { return g_lScreenWidth > 0 ? g_lScreenWidth : C_lLayoutW; }
int32_t fn_lScreenH() { return g_lScreenHeight > 0 ? g_lScreenHeight : C_lLayoutH; }
// A page position on the open screen.
int32_t fn_lX(int32_t lX) { return static_cast<int32_t>(static_cast<int64_t>(lX) * fn_lScreenW() / C_lLayoutW); }
// The product is made in 64 bits and the division drops the fraction: 70 on a screen 600 high
// gives 42000 / 480 = 87.
int32_t fn_lY(int32_t lY) { return static_cast<int32_t>(static_cast<int64_t>(lY) * fn_lScreenH() / C_lLayoutH); }

uint16_t fn_uwTo565(uint32_t ul) {
  // Keeps the top 5, 6 and 5 bits of red, green and blue: 0xAA0000 becomes 0xA800.
  return static_cast<uint16_t>(((ul >> 8) & 0xF800) | ((ul >> 5) & 0x07E0) | ((ul >> 3) & 0x001F));
}
uint32_t fn_ulFrom565(uint16_t uw) {
  const uint32_t r = (uw >> 11) & 31, g = (uw >> 5) & 63, b = uw & 31;
  // The top bits of each channel are repeated in its low bits, so that full intensity stays full:
  // 31 gives 248 + 7 = 255, and 0 stays 0.
  return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// Mend: the 2D buffer's rows are as wide as the open screen; with rows of 640 pixels a
// wider screen showed the bars sheared and the right of the screen never drawn.
void fn_vFill(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t uw) {
  if (!g_p_wScreenBuffer) return;
  const int32_t W = fn_lScreenW(), H = fn_lScreenH();
  // The start is raised to 0 and the end stops at the screen's edge, so a rectangle partly outside
  // writes only its visible part and a zero or negative size writes nothing.
  for (int32_t j = y < 0 ? 0 : y; j < y + h && j < H; ++j)
    for (int32_t i = x < 0 ? 0 : x; i < x + w && i < W; ++i) g_p_wScreenBuffer[j * W + i] = uw;
}

// Draws four one-pixel fills lying inside the rectangle, so the frame never grows beyond the area
// given.
void fn_vOutline(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t uw) {
  fn_vFill(x, y, w, 1, uw);
  fn_vFill(x, y + h - 1, w, 1, uw);
  fn_vFill(x, y, 1, h, uw);
  fn_vFill(x + w - 1, y, 1, h, uw);
}

// The "TRACK" line with the circuit's name, centred.
void fn_vTrackLine(int32_t lY) {
  char sz[C_lEndrLineSize];
  ENDR_fn_szGetTextName("TRACK", sz, sizeof sz, g_szCircuitName);
  ENDR_fn_vPutLine(fn_lX(C_lLayoutW / 2), lY, 3, "%s", sz);
}

} // namespace

void ENDR_fn_szGetText(const char *szKey, char *szOut, int32_t lOutSize) {
  // The three text getters read the ENDRACE section of the same dictionary; they differ only in
  // the argument placed in the text.
  DIC_fn_vGetText(&DIC_GAM, "ENDRACE", szKey, nullptr, 0, szOut, static_cast<size_t>(lOutSize));
}

void ENDR_fn_szGetTextName(const char *szKey, char *szOut, int32_t lOutSize, const char *szName) {
  DIC_fn_vGetTextArgs(&DIC_GAM, "ENDRACE", szKey, szOut, static_cast<size_t>(lOutSize), szName);
}

void ENDR_fn_szGetTextNumber(const char *szKey, char *szOut, int32_t lOutSize, uint32_t ulNumber) {
  DIC_fn_vGetTextArgs(&DIC_GAM, "ENDRACE", szKey, szOut, static_cast<size_t>(lOutSize), ulNumber);
}

void ENDR_fn_vBeginPage() {
  g_lNbEndrLines = 0;
  // A font number outside the loaded fonts, or a measure of 0, leaves the default line height of
  // 16 and character width of 8.
  const stFont *p_stFont = g_lEndrFont >= 0 && g_lEndrFont < g_lFontCount ? &g_p_stFonts[g_lEndrFont] : nullptr;
  int32_t h = 0, w = 0;
  if (p_stFont) FNT_fn_vMeasureText(p_stFont, "X", 0, &h, &w);
  g_lLineHeight = h > 0 ? h : 16;
  g_lCharWidth = w > 0 ? w : 8;
}

void ENDR_fn_vPutLine(int32_t lX, int32_t lY, int32_t lAlignment, const char *szFormat, ...) {
  // Once the list is full a further line is neither recorded nor drawn.
  if (g_lNbEndrLines >= C_lNbMaxEndrLines) return;
  stEndrLine &st = g_a_stEndrLines[g_lNbEndrLines++];
  st.lX = lX;
  st.lY = lY;
  st.lAlignment = lAlignment;
  va_list xArgs;
  va_start(xArgs, szFormat);
  std::vsnprintf(st.szText, sizeof st.szText, szFormat, xArgs);
  va_end(xArgs);
  const float fAlpha = 255.0f;
  uint32_t ulBits;
  // The alpha is passed as the raw bits of a float.
  std::memcpy(&ulBits, &fAlpha, sizeof ulBits);
  FNT_fn_lDrawTextAligned(lX, lY, lAlignment, g_lEndrFont, st.szText, ulBits, 0);
}

// lY is the position of the text line and the bar rises above it. With lY 100 and lHeight 16 it
// covers rows 81 to 98. The frame is drawn after the fill, over its outer pixels.
void ENDR_fn_vDrawHighlightBar(int32_t lX, int32_t lY, int32_t lWidth, int32_t lHeight, uint16_t uwColour) {
  fn_vFill(lX - 2, lY - lHeight - 3, lWidth + 2, lHeight + 2, uwColour);
  fn_vOutline(lX - 2, lY - lHeight - 3, lWidth + 2, lHeight + 2, g_uwEndrFrameColour);
}

// Gives the colour that a black pixel takes under a tint mask; a mask not listed gets a mid grey.
uint32_t ENDR_fn_ulTintBase(uint32_t ulMask) {
  switch (ulMask) {
  case 0x2222FF: return 0x000066;
  case 0xEEFFEE: return 0x007700;
  case 0xFF2222: return 0xAA0000;
  default: return 0x666666;
  }
}

void ENDR_fn_vTintRect(int32_t lX, int32_t lY, int32_t lWidth, int32_t lHeight, uint32_t ulMask) {
  if (!g_p_wScreenBuffer) return;
  const uint32_t ulBase = ENDR_fn_ulTintBase(ulMask);
  const int32_t W = fn_lScreenW(), H = fn_lScreenH();
  for (int32_t j = lY < 0 ? 0 : lY; j < lY + lHeight && j < H; ++j)
    for (int32_t i = lX < 0 ? 0 : lX; i < lX + lWidth && i < W; ++i) {
      uint16_t &uw = g_p_wScreenBuffer[j * W + i];
      // The mask limits each channel from above and the base lifts it from below. Under mask
      // 0x2222FF a white pixel becomes 0x2222FF and a black one 0x000066, before rounding to 565.
      // Tinting reads back what is on the screen, so the picture underneath must be drawn first.
      uw = fn_uwTo565(ulBase | (ulMask & fn_ulFrom565(uw)));
    }
}

// Lists the first eight entries in classification order, then the best laps. y runs down the page
// and is moved on only after a line has been placed, so an omitted line leaves no gap.
void ENDR_fn_vDrawClassification() {
  ENDR_fn_vBeginPage();
  char sz[C_lEndrLineSize];
  const int32_t lLeft = fn_lX(C_lLeft), lRight = fn_lX(C_lRight);
  int32_t y = fn_lY(70);
  ENDR_fn_szGetText("CLASST", sz, sizeof sz);
  ENDR_fn_vPutLine(fn_lX(C_lLayoutW / 2), y, 3, "%s", sz);
  y += g_lLineHeight + 8;
  fn_vTrackLine(y);
  y += 2 * g_lLineHeight;
  const stClassificationEntry *p_stLeader = g_stClassification.p_stHead;
  int32_t k = 0;
  for (const stClassificationEntry *p = p_stLeader; p && k < 8; p = p->p_stNext, ++k) {
    const int32_t c = p->lCompetitor;
    // Human players are the competitors numbered below g_lNbRaceHumans. The bar is drawn ahead of
    // the row's texts.
    if (c >= 0 && c < g_lNbRaceHumans) ENDR_fn_vDrawHighlightBar(lLeft, y, lRight - lLeft, g_lLineHeight, C_uwHumanBar);
    ENDR_fn_vPutLine(lLeft, y, 1, "%ld) %s", (long)(k + 1), HAB_fn_szLastName(c));
    // The order of the tests matters: a car that is out or has not finished gets a word even at
    // the head of the list, the leader gets its full time, and the others get their gap to it in
    // time or laps.
    if (p->lState == C_lEntryOut) {
      ENDR_fn_szGetText("DESERTD", sz, sizeof sz);
    } else if (p->lState != C_lEntryFinished) {
      ENDR_fn_szGetText("OVRTIME", sz, sizeof sz);
    } else if (p == p_stLeader) {
      // Minutes, seconds and hundredths.
      const stHudTimeSplit st = HAB_fn_stSplitTime(p->rLapLineTime, 2, false);
      // Minutes are taken modulo 100 to keep the field at two digits.
      std::snprintf(sz, sizeof sz, "%02u.%02u.%02u", st.ulMinutes % 100u, st.ulSeconds, st.ulFraction);
    } else {
      tdrReal rGap = 0;
      int32_t lLaps = -1;
      fn_vComputeEntryGap(p, p_stLeader, 0, &rGap, &lLaps);
      HAB_fn_vFormatGapOrLaps(sz, sizeof sz, rGap, lLaps);
    }
    ENDR_fn_vPutLine(lRight, y, 2, "%s", sz);
    y += g_lLineHeight + 6;
  }
  // The race's best lap, then the player's own when it is another.
  const stClassificationEntry *p_stFast = g_stClassification.p_stFastest;
  y += g_lLineHeight;
  char szTime[32];
  if (p_stFast) {
    ENDR_fn_szGetText("BESTLAP", sz, sizeof sz);
    HAB_fn_vFormatLapTime(szTime, sizeof szTime, C_szTvLongFormat, p_stFast->a_rBestTimes[0]);
    ENDR_fn_vPutLine(lLeft, y, 1, "%s : %s %s", sz, HAB_fn_szLastName(p_stFast->lCompetitor), szTime);
    y += g_lLineHeight + 6;
  }
  for (int32_t h = 0; h < g_lNbRaceHumans && h < 2; ++h) {
    const stClassificationEntry *p_stH = fn_p_stEntryOf(h);
    // Skips a player without an entry, one who holds the fastest lap already printed above, and
    // one who has set no time.
    if (!p_stH || p_stH == p_stFast || p_stH->a_rBestTimes[0] == C_rNoBestTime) continue;
    // A split screen can show two such lines, so each one names its driver.
    if (g_bSplitScreen) ENDR_fn_szGetTextName("PBESTLP", sz, sizeof sz, HAB_fn_szLastName(h));
    else ENDR_fn_szGetText("YOURBST", sz, sizeof sz);
    HAB_fn_vFormatLapTime(szTime, sizeof szTime, C_szTvLongFormat, p_stH->a_rBestTimes[0]);
    ENDR_fn_vPutLine(lLeft, y, 1, "%s : %s", sz, szTime);
    y += g_lLineHeight + 6;
  }
}

// bWithCount puts the number of laps in the title and also turns on the highlighting of the human
// players' entries.
void ENDR_fn_vDrawRecordLaps(int32_t bWithCount) {
  ENDR_fn_vBeginPage();
  const stLapRecordTable &stLaps = g_stRecords.stBestLaps;
  // The stored count is cut to the size of the table before it is used as a loop limit.
  const int32_t lCount = stLaps.ucCount < C_lNbRecordEntries ? stLaps.ucCount : C_lNbRecordEntries;
  char sz[C_lEndrLineSize];
  if (bWithCount) ENDR_fn_szGetTextNumber("RBESTXL", sz, sizeof sz, static_cast<uint32_t>(lCount));
  else ENDR_fn_szGetText("RBESTL", sz, sizeof sz);
  const int32_t lLeft = fn_lX(C_lLeft), lRight = fn_lX(C_lRight);
  ENDR_fn_vPutLine(fn_lX(C_lLayoutW / 2), fn_lY(70), 3, "%s", sz);
  int32_t y = fn_lY(70) + g_lLineHeight + 8;
  fn_vTrackLine(y);
  y += g_lLineHeight;
  for (int32_t i = 0; i < lCount; ++i) {
    // The step comes before the row here, so the first entry is set clear of the track line.
    y += g_lLineHeight + 6;
    const stLapRecord &e = stLaps.a_stEntries[i];
    // The human players' own entries: their best lap of the race under their name.
    bool bOwn = false;
    // An entry is a player's own when looking up the player's best time and roster name gives its
    // position, counted from 1. Players without an entry, a roster driver or a time are passed
    // over, and without bWithCount the loop does not run.
    for (int32_t h = 0; bWithCount && h < g_lNbRaceHumans && h < 2; ++h) {
      const stClassificationEntry *p_stH = fn_p_stEntryOf(h);
      const stRosterDriver *p_stDriver = g_a_stCompetitor[h].p_stRosterDriver;
      if (p_stH && p_stDriver && p_stH->a_rBestTimes[0] != C_rNoBestTime &&
          RECORDS_fn_lFindBestLapEntry(p_stH->a_rBestTimes[0], p_stDriver->szName) == i + 1)
        bOwn = true;
    }
    if (bOwn) ENDR_fn_vDrawHighlightBar(lLeft, y, lRight - lLeft, g_lLineHeight, C_uwHumanBar);
    char szTime[32];
    HAB_fn_vFormatLapTime(szTime, sizeof szTime, C_szTvLongFormat, e.lTime);
    char szName[C_lRecordNameSize];
    std::snprintf(szName, sizeof szName, "%s", e.szName);
    ENDR_fn_vPutLine(lLeft, y, 1, "%2u)  %s  %s", static_cast<unsigned>(i + 1), szTime, szName);
  }
}

void ENDR_fn_vDrawTimeAttackHallOfFame() {
  ENDR_fn_vBeginPage();
  char sz[C_lEndrLineSize];
  ENDR_fn_szGetText("TA_HOF", sz, sizeof sz);
  const int32_t lLeft = fn_lX(C_lLeft);
  ENDR_fn_vPutLine(fn_lX(C_lLayoutW / 2), fn_lY(70), 3, "%s", sz);
  int32_t y = fn_lY(70) + g_lLineHeight + 8;
  fn_vTrackLine(y);
  // Without record tables every block shows its empty entry.
  for (const char *szKey : {"BESTLAP", "BESTINT", "VIRT1", "VIRT2", "BEST3L"}) {
    // Each block moves down three line heights plus 4 pixels in all: 52 pixels at a height of 16,
    // or 260 for the five blocks.
    y += 2 * g_lLineHeight;
    ENDR_fn_szGetText(szKey, sz, sizeof sz);
    ENDR_fn_vPutLine(lLeft, y, 1, "%s", sz);
    y += g_lLineHeight + 4;
    ENDR_fn_vPutLine(lLeft, y, 1, "%s", "PX XX.XX");
  }
}

void ENDR_fn_vDrawGhostPage() {
  ENDR_fn_vBeginPage();
  char sz[C_lEndrLineSize];
  ENDR_fn_szGetText("PAGHOST", sz, sizeof sz);
  // The position scales with the screen: 100, 240 becomes 125, 300 at 800x600.
  ENDR_fn_vPutLine(fn_lX(100), fn_lY(240), 1, "%s", sz);
}
