// HUD overlay elements, the overlay file and its text form.
#include "overlay/hud_elements.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/error.h"
#include "core/ksbf.h"
#include "core/settings.h"
#include "core/shell.h"
#include "platform/board.h"
#include "overlay/font.h"
#include "platform/plat_path.h"
#include "race/race_pending.h"
#include "sim/damage_services.h"
#include "race/race_state.h"
#include "render/tex_names.h"
#include "render/viewport.h"

// Keeps the HUD's texts, frames, boxes, fades and clips in fixed tables, fills them from a binary
// overlay file or a sectioned script, and turns their coordinates into pixels. An element's index
// is shared by its name table and by the record tables of both viewports, and the loaders write
// the same record to each viewport. Fades and frames must be loaded before the elements that refer
// to them by index or name. Layout then runs in a fixed order: viewport rectangles, frames, texts.
// It works from the stored values, not from earlier pixels, so it can be repeated when the screen
// window changes.
stHudViewport g_a_stHudViewports[C_lNbHudViewports];
char g_a_szHudTextNames[C_lNbMaxHudTexts][C_lHudNameSize];
char g_a_szHudFrameNames[C_lNbMaxHudFrames][C_lHudNameSize];
char g_a_szHudBoxNames[C_lNbMaxHudBoxes][C_lHudNameSize];
char g_a_szHudFadeNames[C_lNbMaxHudFades][C_lHudNameSize];
char g_a_szHudClipNames[C_lNbMaxHudClips][C_lHudNameSize];
// Number of live entries per kind, and also the index of the next free slot while a script is
// being read. Entries at or above the count are stale and must not be used.
int32_t g_lNbHudTexts, g_lNbHudFrames, g_lNbHudBoxes, g_lNbHudFades, g_lNbHudClips;
// First index is the viewport, second the element. The copies start equal but can drift apart,
// since texts and boxes can be given another frame in one viewport alone.
stHudText g_a_a_stHudTexts[C_lNbHudViewports][C_lNbMaxHudTexts];
stHudFrame g_a_a_stHudFrames[C_lNbHudViewports][C_lNbMaxHudFrames];
stHudBox g_a_a_stHudBoxes[C_lNbHudViewports][C_lNbMaxHudBoxes];
stHudFade g_a_a_stHudFades[C_lNbHudViewports][C_lNbMaxHudFades];
stHudClip g_a_a_stHudClips[C_lNbHudViewports][C_lNbMaxHudClips];
// Handed out by HAB_fn_szGetTextBuffer for a bad index, so that callers get a writable buffer
// instead of null. Its content belongs to no element.
char g_szHudScratchText[C_lHudScratchSize];

namespace {

constexpr const char *C_szOverlayFile = "forgrnd.rsb";
// Region and mode are joined into the section header of a script, so region 0 with mode 1 selects
// "[EUROPE_SPLIT]". Adding an entry is enough to widen the accepted index range.
constexpr const char *C_a_szRegions[] = {"europe"};
constexpr const char *C_a_szModes[] = {"full", "split"};
// Accepted first parts of an element name, compared without regard to case by
// HAB_fn_lCheckElementName.
constexpr const char *C_a_szPrefixes[] = {"xst", "frm", "box", "fad", "win"};
uint32_t g_ulWipeSeed = 1;

// A random wipe direction 0..5 from the standard generator.
int32_t fn_lRandomWipe() {
  // Unsigned arithmetic wraps by definition, which the generator relies on. From seed 1 the first
  // step gives 2745024, whose upper half is 41, and 41 % 6 yields wipe 5. The seed starts at 1 on
  // each run, so the sequence repeats from run to run.
  g_ulWipeSeed = g_ulWipeSeed * 214013u + 2531011u;
  return (int32_t)((g_ulWipeSeed >> 16) & 0x7FFF) % 6;
}

// Mend: names and texts are copied bounded to their fields, always terminated.
void fn_vCopyBounded(char *szDest, size_t ulSize, const char *szSource) {
  size_t i = 0;
  // Stops one short of ulSize to leave room for the terminator: with size 4, "abcdef" becomes
  // "abc". A null source gives an empty string. ulSize must be at least 1, as the terminator is
  // written in any case.
  for (; szSource != nullptr && i + 1 < ulSize && szSource[i] != 0; ++i) szDest[i] = szSource[i];
  szDest[i] = 0;
}

// Linear search without regard to case. With duplicate names the entry loaded first wins; a null
// or unknown name gives -1.
int32_t fn_lFind(const char (*a_szNames)[C_lHudNameSize], int32_t lCount, const char *szName) {
  if (szName == nullptr) return -1;
  for (int32_t i = 0; i < lCount; ++i)
    if (fn_bSameNameNoCase(a_szNames[i], szName)) return i;
  return -1;
}

bool fn_bValidViewport(int32_t lViewport) { return lViewport >= 0 && lViewport < C_lNbHudViewports; }

// Converts towards zero and clamps, because casting a double outside the int32_t range is
// undefined in C++. NaN, the one value that differs from itself, becomes 0.
int32_t fn_lTrunc(double d) {
  if (!(d == d)) return 0;
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483648.0) return -2147483647 - 1;
  return (int32_t)d;
}

// One coordinate measured from the near (sign +1) or far (-1) base over a span.
int32_t fn_lPlace(const stHudCoord &st, int32_t lNear, int32_t lFar, int32_t lSpan) {
  // Any sign but -1 measures from the near edge. Far-edge values are expected to be negative,
  // since the value is added to the base and not subtracted.
  const int32_t lBase = st.lSign == -1 ? lFar : lNear;
  if (st.bIsPixels) return fn_lTrunc((double)lBase + (double)st.fValue);
  // Proportional values are rounded by the added half. With edges 0 and 639, span 639, sign -1 and
  // value -0.25, the sum is 639 - 159.75 + 0.5 = 479.75, so the pixel is 479.
  return fn_lTrunc((double)lBase + (double)lSpan * (double)st.fValue + 0.5);
}

// ---- binary reading ----

[[noreturn]] void fn_vBadFile(stKSBFFile *p_stFile) { fn_vFatalError("FILEIO", "READ", p_stFile->szName); }

int32_t fn_lReadI32(stKSBFFile *p_stFile) { return (int32_t)KSBF_fn_ulReadU32(p_stFile); }

// Copies the bit pattern through memcpy, as reading the integer through a float pointer would
// break the aliasing rules.
float fn_fReadF32(stKSBFFile *p_stFile) {
  const uint32_t ul = KSBF_fn_ulReadU32(p_stFile);
  float f;
  std::memcpy(&f, &ul, sizeof f);
  return f;
}

// Mend: a count above the kind's capacity would overrun the tables.
int32_t fn_lReadCount(stKSBFFile *p_stFile, int32_t lCapacity) {
  // Compared as unsigned, so a negative count shows up as a huge one and is refused as well. A
  // count equal to the capacity is allowed.
  const uint32_t ul = KSBF_fn_ulReadU32(p_stFile);
  if (ul > (uint32_t)lCapacity) fn_vBadFile(p_stFile);
  return (int32_t)ul;
}

// Takes the string into a buffer of the format's full string size first and only then cuts it to
// the name field.
void fn_vReadName(stKSBFFile *p_stFile, char *szName) {
  char szRead[C_ulKsbfStringSize];
  KSBF_fn_vReadString(szRead, p_stFile);
  fn_vCopyBounded(szName, C_lHudNameSize, szRead);
}

// The order of the four reads is the file's layout and must not change. The stored pixel is
// provisional: layout recomputes it from the value, the unit flag and the sign.
stHudCoord fn_stReadCoord(stKSBFFile *p_stFile) {
  stHudCoord st;
  st.lPixel = fn_lReadI32(p_stFile);
  st.fValue = fn_fReadF32(p_stFile);
  st.bIsPixels = fn_lReadI32(p_stFile);
  st.lSign = fn_lReadI32(p_stFile);
  // Mend: a value that is not a finite number cannot be placed.
  if (!std::isfinite(st.fValue)) fn_vBadFile(p_stFile);
  return st;
}

// Mend: fade and frame indices must name elements read before them.
int32_t fn_lCheckIndex(stKSBFFile *p_stFile, int32_t lIndex, int32_t lCount, int32_t lLowest) {
  // lLowest decides whether a negative marker is accepted: with 3 fades and a lowest of -1, the
  // valid range is -1 to 2, while a lowest of 0 demands a real element.
  if (lIndex < lLowest || lIndex >= lCount) fn_vBadFile(p_stFile);
  return lIndex;
}

} // namespace

// Must run before the readers of boxes, clips and texts, which check their fade index against the
// count set at the end here.
void HAB_fn_vReadFadesBinary(stKSBFFile *p_stFile) {
  const int32_t n = fn_lReadCount(p_stFile, C_lNbMaxHudFades);
  for (int32_t i = 0; i < n; ++i) {
    fn_vReadName(p_stFile, g_a_szHudFadeNames[i]);
    stHudFade st{};
    st.lDuration = fn_lReadI32(p_stFile);
    st.lDelay = fn_lReadI32(p_stFile);
    st.lFadeIn = fn_lReadI32(p_stFile);
    st.lFadeOut = fn_lReadI32(p_stFile);
    // The test that follows is phrased as "not inside the range" so that NaN, which fails every
    // ordered comparison, is refused too.
    st.fMaxAlpha = fn_fReadF32(p_stFile);
    // Mend: an alpha outside 0..255 would reach the board's vertices as it stands.
    if (!(st.fMaxAlpha >= 0.0f && st.fMaxAlpha <= 255.0f)) fn_vBadFile(p_stFile);
    // State, current alpha and clock are not part of the file; a loaded fade starts switched off
    // and at rest.
    st.lState = C_lFadeOff;
    st.fAlpha = 0.0f;
    st.lClock = C_lFadeRestClock;
    for (auto &a_st : g_a_a_stHudFades) a_st[i] = st;
  }
  g_lNbHudFades = n;
}

// Fills in definitions only. Pixel edges, width and height are not usable until
// HAB_fn_vPlaceAllFrames has run for the current viewports.
void HAB_fn_vReadFramesBinary(stKSBFFile *p_stFile) {
  const int32_t n = fn_lReadCount(p_stFile, C_lNbMaxHudFrames);
  for (int32_t i = 0; i < n; ++i) {
    fn_vReadName(p_stFile, g_a_szHudFrameNames[i]);
    stHudFrame st{};
    st.stX0 = fn_stReadCoord(p_stFile);
    st.stY0 = fn_stReadCoord(p_stFile);
    st.stX1 = fn_stReadCoord(p_stFile);
    st.stY1 = fn_stReadCoord(p_stFile);
    st.bX1Relative = fn_lReadI32(p_stFile);
    st.bY1Relative = fn_lReadI32(p_stFile);
    for (auto &a_st : g_a_a_stHudFrames) a_st[i] = st;
  }
  g_lNbHudFrames = n;
}

void HAB_fn_vReadBoxesBinary(stKSBFFile *p_stFile) {
  const int32_t n = fn_lReadCount(p_stFile, C_lNbMaxHudBoxes);
  for (int32_t i = 0; i < n; ++i) {
    fn_vReadName(p_stFile, g_a_szHudBoxNames[i]);
    stHudBox st{};
    // A box may do without a fade (-1) but must have a frame, hence the different lowest values.
    st.lFade = fn_lCheckIndex(p_stFile, fn_lReadI32(p_stFile), g_lNbHudFades, -1);
    st.lFrame = fn_lCheckIndex(p_stFile, fn_lReadI32(p_stFile), g_lNbHudFrames, 0);
    for (auto &a_st : g_a_a_stHudBoxes) a_st[i] = st;
  }
  g_lNbHudBoxes = n;
}

void HAB_fn_vReadClipsBinary(stKSBFFile *p_stFile) {
  const int32_t n = fn_lReadCount(p_stFile, C_lNbMaxHudClips);
  for (int32_t i = 0; i < n; ++i) {
    fn_vReadName(p_stFile, g_a_szHudClipNames[i]);
    stHudClip st{};
    // Unlike a box, a clip needs both a fade and a frame, so -1 is refused for either.
    st.lFade = fn_lCheckIndex(p_stFile, fn_lReadI32(p_stFile), g_lNbHudFades, 0);
    st.lFrame = fn_lCheckIndex(p_stFile, fn_lReadI32(p_stFile), g_lNbHudFrames, 0);
    // Drawn once per clip and copied to both viewports, so they start with the same wipe.
    st.lWipe = fn_lRandomWipe();
    for (auto &a_st : g_a_a_stHudClips) a_st[i] = st;
  }
  g_lNbHudClips = n;
}

// Reads all of a text but its name, which the caller has already taken from the file. Fonts must
// be loaded beforehand: the font index is checked against g_lFontCount, and with no fonts every
// text would be refused.
void HAB_fn_vReadTextRecord(stKSBFFile *p_stFile, stHudText *p_st) {
  p_st->stX = fn_stReadCoord(p_stFile);
  p_st->stY = fn_stReadCoord(p_stFile);
  p_st->lAlignment = fn_lReadI32(p_stFile);
  p_st->lFont = fn_lCheckIndex(p_stFile, fn_lReadI32(p_stFile), g_lFontCount, 0);
  char szText[C_ulKsbfStringSize];
  KSBF_fn_vReadString(szText, p_stFile);
  fn_vCopyBounded(p_st->szText, C_lHudTextSize, szText);
  // Goes down to C_lHudFadeUnknown because the script reader stores that marker for a fade name it
  // cannot find. The frame index allows -1, which places the text against the whole viewport.
  p_st->lFade = fn_lCheckIndex(p_stFile, fn_lReadI32(p_stFile), g_lNbHudFades, C_lHudFadeUnknown);
  p_st->lFrame = fn_lCheckIndex(p_stFile, fn_lReadI32(p_stFile), g_lNbHudFrames, -1);
}

void HAB_fn_vReadTextsBinary(stKSBFFile *p_stFile) {
  const int32_t n = fn_lReadCount(p_stFile, C_lNbMaxHudTexts);
  for (int32_t i = 0; i < n; ++i) {
    fn_vReadName(p_stFile, g_a_szHudTextNames[i]);
    stHudText st{};
    HAB_fn_vReadTextRecord(p_stFile, &st);
    for (auto &a_st : g_a_a_stHudTexts) a_st[i] = st;
  }
  g_lNbHudTexts = n;
}

namespace {

// ---- text form ----

// The n-th blank-separated word (0 first), at most ulSize - 1 characters; false when absent.
bool fn_bWord(const char *szLine, int32_t lN, char *szWord, size_t ulSize) {
  // Scans from the start of the line on each call and keeps no state between calls. Runs of blanks
  // and tabs count as one separator, so word 2 of "a bb  c" is "c".
  const char *p = szLine;
  for (int32_t k = 0;; ++k) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == 0) return false;
    const char *p_szStart = p;
    while (*p != 0 && *p != ' ' && *p != '\t') ++p;
    if (k == lN) {
      size_t ulLen = (size_t)(p - p_szStart);
      // An overlong word is cut but still counts as found. ulSize must be at least 1, or the
      // subtraction would wrap.
      if (ulLen > ulSize - 1) ulLen = ulSize - 1;
      std::memcpy(szWord, p_szStart, ulLen);
      szWord[ulLen] = 0;
      return true;
    }
  }
}

// Asks for word after word until one is absent, so n ends as the count; an empty or blank line
// gives 0.
int32_t fn_lCountWords(const char *szLine) {
  char szWord[C_lHudScriptLineSize];
  int32_t n = 0;
  while (fn_bWord(szLine, n, szWord, sizeof szWord)) ++n;
  return n;
}

void fn_vUpper(char *sz) {
  // The cast matters: toupper is undefined for negative values, which a plain char above 127 can
  // have.
  for (; *sz; ++sz) *sz = (char)std::toupper((unsigned char)*sz);
}

// Appends to the name table and to both viewports under the same index. The caller must have
// checked that g_lNbHudTexts is below C_lNbMaxHudTexts.
void fn_vStoreText(const char *szName, const stHudText &st) {
  fn_vCopyBounded(g_a_szHudTextNames[g_lNbHudTexts], C_lHudNameSize, szName);
  for (auto &a_st : g_a_a_stHudTexts) a_st[g_lNbHudTexts] = st;
  ++g_lNbHudTexts;
}

} // namespace

// ---- tables and layout ----

void HAB_fn_vClearTexts() { g_lNbHudTexts = 0; }
// Clearing resets the count alone; the old records stay in place until they are overwritten, and
// lookups stop at the count.
void HAB_fn_vClearFrames() { g_lNbHudFrames = 0; }
void HAB_fn_vClearBoxes() { g_lNbHudBoxes = 0; }
void HAB_fn_vClearFades() { g_lNbHudFades = 0; }
void HAB_fn_vClearClips() { g_lNbHudClips = 0; }

// Reading comes first, since layout walks the loaded counts and records.
void HAB_fn_vLoadOverlay() {
  HAB_fn_vReadOverlayBinary();
  HAB_fn_vLayoutOverlay();
}

void HAB_fn_vReadOverlayBinary() {
  // All five tables are emptied before the file is opened, so that no index check below can pass
  // against counts from an earlier load.
  HAB_fn_vClearBoxes();
  HAB_fn_vClearFrames();
  HAB_fn_vClearTexts();
  HAB_fn_vClearFades();
  HAB_fn_vClearClips();
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat(C_szOverlayFile, KSBF_eFormatHud, &stFile) == -1)
    fn_vFatalError("FILEIO", "OPEN", C_szOverlayFile);
  // This is the order of the blocks in the file as well as the order of dependence: boxes, clips
  // and texts are checked against the fade and frame counts set by the first two calls.
  HAB_fn_vReadFadesBinary(&stFile);
  HAB_fn_vReadFramesBinary(&stFile);
  HAB_fn_vReadBoxesBinary(&stFile);
  HAB_fn_vReadClipsBinary(&stFile);
  HAB_fn_vReadTextsBinary(&stFile);
  KSBF_fn_vClose(&stFile);
}

void HAB_fn_vLayoutOverlay() {
  // The window edges are floating point and are cut to whole pixels before the viewports are set.
  // Call this again after the window or the split mode changes, or the texts keep their old
  // pixels.
  const stScreenWindow &st = g_stScreenWindow;
  HAB_fn_vSetViewports(fn_lTrunc(st.fLeft), fn_lTrunc(st.fTop), fn_lTrunc(st.fRight), fn_lTrunc(st.fBottom));
  HAB_fn_vPlaceAllTexts();
}

// The four edges are used only without split screen, where both viewports get the same rectangle.
// In split screen the halves come from the screen size instead.
void HAB_fn_vSetViewports(int32_t lLeft, int32_t lTop, int32_t lRight, int32_t lBottom) {
  if (g_bSplitScreen) {
    // Mend: the halves of the open screen, whatever its size, not those of 640x480.
    const int32_t W = BRD_fn_lScreenWidth(), H = BRD_fn_lScreenHeight();
    // For a height of 480 the upper half covers rows 0 to 239 and the lower 241 to 479; row 240
    // belongs to neither.
    HAB_fn_vSetViewportRect(0, 0, 0, W - 1, H / 2 - 1);
    HAB_fn_vSetViewportRect(1, 0, H / 2 + 1, W - 1, H - 1);
    return;
  }
  HAB_fn_vSetViewportRect(0, lLeft, lTop, lRight, lBottom);
  HAB_fn_vSetViewportRect(1, lLeft, lTop, lRight, lBottom);
}

void HAB_fn_vSetViewportRect(int32_t lViewport, int32_t lLeft, int32_t lTop, int32_t lRight, int32_t lBottom) {
  if (!fn_bValidViewport(lViewport)) return;
  stHudViewport &st = g_a_stHudViewports[lViewport];
  // Edges may arrive in either order and are sorted, so width and height are never negative for
  // ordinary screen sizes.
  st.lLeft = lLeft < lRight ? lLeft : lRight;
  st.lRight = lLeft < lRight ? lRight : lLeft;
  st.lTop = lTop < lBottom ? lTop : lBottom;
  st.lBottom = lTop < lBottom ? lBottom : lTop;
  // Width is the distance between the edges, not a pixel count: edges 0 and 639 give 639. A
  // proportion of 1.0 therefore lands on the far edge itself.
  st.lWidth = st.lRight - st.lLeft;
  st.lHeight = st.lBottom - st.lTop;
}

void HAB_fn_vPlaceAllTexts() {
  // Frames go first because a text attached to a frame is placed from that frame's pixel edges.
  HAB_fn_vPlaceAllFrames();
  for (int32_t v = 0; v < C_lNbHudViewports; ++v)
    for (int32_t i = 0; i < g_lNbHudTexts; ++i) HAB_fn_vPlaceTextInViewport(i, v);
}

void HAB_fn_vPlaceAllFrames() {
  for (int32_t v = 0; v < C_lNbHudViewports; ++v)
    for (int32_t i = 0; i < g_lNbHudFrames; ++i) HAB_fn_vPlaceFrame(i, v);
}

// Writes only the two lPixel fields; value, unit and sign stay as loaded. HAB_fn_vPlaceFrame uses
// it for frame corners too.
void HAB_fn_vPlaceText(stHudCoord *p_stX, stHudCoord *p_stY, int32_t lViewport) {
  if (!fn_bValidViewport(lViewport)) return;
  const stHudViewport &st = g_a_stHudViewports[lViewport];
  p_stX->lPixel = fn_lPlace(*p_stX, st.lLeft, st.lRight, st.lWidth);
  p_stY->lPixel = fn_lPlace(*p_stY, st.lTop, st.lBottom, st.lHeight);
}

void HAB_fn_vPlaceTextInFrame(stHudCoord *p_stX, stHudCoord *p_stY, int32_t lFrame, int32_t lViewport) {
  // An unknown frame leaves the coordinates as they were. The frame must already have been placed
  // in the same viewport.
  if (!fn_bValidViewport(lViewport) || lFrame < 0 || lFrame >= g_lNbHudFrames) return;
  const stHudFrame &st = g_a_a_stHudFrames[lViewport][lFrame];
  const int32_t lX0 = st.stX0.lPixel, lX1 = st.stX1.lPixel, lY0 = st.stY0.lPixel, lY1 = st.stY1.lPixel;
  // A sign other than +1 or -1 measures from 0.
  const stHudCoord stX = *p_stX, stY = *p_stY;
  const int32_t lBaseX = stX.lSign == 1 ? lX0 : (stX.lSign == -1 ? lX1 : 0);
  const int32_t lBaseY = stY.lSign == 1 ? lY0 : (stY.lSign == -1 ? lY1 : 0);
  p_stX->lPixel = stX.bIsPixels ? fn_lTrunc((double)lBaseX + stX.fValue)
                                : fn_lTrunc((double)lBaseX + (double)st.lWidth * stX.fValue + 0.5);
  p_stY->lPixel = stY.bIsPixels ? fn_lTrunc((double)lBaseY + stY.fValue)
                                : fn_lTrunc((double)lBaseY + (double)st.lHeight * stY.fValue + 0.5);
}

void HAB_fn_vPlaceTextInViewport(int32_t lText, int32_t lViewport) {
  if (!fn_bValidViewport(lViewport) || lText < 0 || lText >= g_lNbHudTexts) return;
  stHudText &st = g_a_a_stHudTexts[lViewport][lText];
  // A negative frame index means the text is measured from the viewport itself.
  if (st.lFrame >= 0) HAB_fn_vPlaceTextInFrame(&st.stX, &st.stY, st.lFrame, lViewport);
  else HAB_fn_vPlaceText(&st.stX, &st.stY, lViewport);
}

// Places both corners against the viewport, replaces a relative second corner, sorts the edges and
// then derives the size. The steps depend on one another in that order.
void HAB_fn_vPlaceFrame(int32_t lFrame, int32_t lViewport) {
  if (!fn_bValidViewport(lViewport) || lFrame < 0 || lFrame >= g_lNbHudFrames) return;
  stHudFrame &st = g_a_a_stHudFrames[lViewport][lFrame];
  HAB_fn_vPlaceText(&st.stX0, &st.stY0, lViewport);
  HAB_fn_vPlaceText(&st.stX1, &st.stY1, lViewport);
  // A relative second corner is a size counted from the first one, both edges included: X0 at 10
  // with a value of 100 gives 10 + 100 - 1 = 109. This overrides the pixel computed just above.
  if (st.bX1Relative) st.stX1.lPixel = fn_lTrunc((double)st.stX0.lPixel + st.stX1.fValue - 1.0);
  if (st.bY1Relative) st.stY1.lPixel = fn_lTrunc((double)st.stY0.lPixel + st.stY1.fValue - 1.0);
  // A negative relative size puts the second corner before the first: X0 at 100 with -20 gives 79,
  // and the swap leaves 79 to 100. Only pixels are swapped, so the next layout starts again from
  // the untouched definitions.
  if (st.stX0.lPixel > st.stX1.lPixel) {
    const int32_t l = st.stX0.lPixel;
    st.stX0.lPixel = st.stX1.lPixel;
    st.stX1.lPixel = l;
  }
  if (st.stY0.lPixel > st.stY1.lPixel) {
    const int32_t l = st.stY0.lPixel;
    st.stY0.lPixel = st.stY1.lPixel;
    st.stY1.lPixel = l;
  }
  st.lWidth = st.stX1.lPixel - st.stX0.lPixel;
  st.lHeight = st.stY1.lPixel - st.stY0.lPixel;
}

// ---- lookups and access ----

int32_t HAB_fn_lFindText(const char *szName) { return fn_lFind(g_a_szHudTextNames, g_lNbHudTexts, szName); }
// These lookups search the names shared by both viewports, so the index returned is valid in
// either one.
int32_t HAB_fn_lFindFrame(const char *szName) { return fn_lFind(g_a_szHudFrameNames, g_lNbHudFrames, szName); }
int32_t HAB_fn_lFindBox(const char *szName) { return fn_lFind(g_a_szHudBoxNames, g_lNbHudBoxes, szName); }
int32_t HAB_fn_lFindFade(const char *szName) { return fn_lFind(g_a_szHudFadeNames, g_lNbHudFades, szName); }
int32_t HAB_fn_lFindClip(const char *szName) { return fn_lFind(g_a_szHudClipNames, g_lNbHudClips, szName); }

int32_t HAB_fn_lFindTextByScreen(const char *szScreen, const char *szItem) {
  char szName[C_lHudNameSize];
  // Builds names such as "Xst_Race_Lap" from "Race" and "Lap". A name that does not fit is
  // reported as not found, so that its cut form cannot match another element.
  const int lLength = std::snprintf(szName, sizeof szName, "Xst_%s_%s", szScreen, szItem);
  if (lLength < 0 || lLength >= static_cast<int>(sizeof szName)) return -1;
  return HAB_fn_lFindText(szName);
}

// Gives direct access to the text of one viewport; the other keeps its own. Writers must stay
// within C_lHudTextSize, terminator included.
char *HAB_fn_szGetTextBuffer(int32_t lText, int32_t lViewport) {
  if (lText < 0 || lText >= g_lNbHudTexts || !fn_bValidViewport(lViewport)) return g_szHudScratchText;
  return g_a_a_stHudTexts[lViewport][lText].szText;
}

// Returns 0, or -2 for a bad index, in which case the outputs are left untouched. Either output
// pointer may be null. The position is the one from the last layout.
int32_t HAB_fn_lGetTextPosition(int32_t lText, int32_t lViewport, int32_t *p_lX, int32_t *p_lY) {
  if (lText < 0 || lText >= g_lNbHudTexts || !fn_bValidViewport(lViewport)) return -2;
  const stHudText &st = g_a_a_stHudTexts[lViewport][lText];
  if (p_lX) *p_lX = st.stX.lPixel;
  if (p_lY) *p_lY = st.stY.lPixel;
  return 0;
}

void HAB_fn_vSetTextFrame(int32_t lText, int32_t lFrame, int32_t lViewport) {
  if (lText < 0 || lText >= g_lNbHudTexts || !fn_bValidViewport(lViewport) || lFrame >= g_lNbHudFrames) return;
  // Any negative frame is stored as -1, which detaches the text. It is placed again at once
  // because its coordinates now have another base.
  g_a_a_stHudTexts[lViewport][lText].lFrame = lFrame < 0 ? -1 : lFrame;
  HAB_fn_vPlaceTextInViewport(lText, lViewport);
}

void HAB_fn_vSetBoxFrame(int32_t lBox, int32_t lFrame, int32_t lViewport) {
  // A negative frame is refused here, whereas a text accepts it: a box has to keep a frame.
  // Nothing is placed, as the pixels belong to the frame.
  if (lBox < 0 || lBox >= g_lNbHudBoxes || !fn_bValidViewport(lViewport) || lFrame < 0 || lFrame >= g_lNbHudFrames)
    return;
  g_a_a_stHudBoxes[lViewport][lBox].lFrame = lFrame;
}

// Returns the sorted edges of the last layout, with the same -2 and null-pointer rules as
// HAB_fn_lGetTextPosition.
int32_t HAB_fn_vGetFrameRect(int32_t lFrame, int32_t lViewport, int32_t *p_lX0, int32_t *p_lY0, int32_t *p_lX1,
                             int32_t *p_lY1) {
  if (lFrame < 0 || lFrame >= g_lNbHudFrames || !fn_bValidViewport(lViewport)) return -2;
  const stHudFrame &st = g_a_a_stHudFrames[lViewport][lFrame];
  if (p_lX0) *p_lX0 = st.stX0.lPixel;
  if (p_lY0) *p_lY0 = st.stY0.lPixel;
  if (p_lX1) *p_lX1 = st.stX1.lPixel;
  if (p_lY1) *p_lY1 = st.stY1.lPixel;
  return 0;
}

int32_t HAB_fn_lGetViewportOfCompetitor(int32_t lCompetitor) {
  // Turned away first, so that a negative competitor can never match a view whose followed car is
  // negative.
  if (lCompetitor < 0) return -1;
  if (fn_lViewFollowedCar(0) == lCompetitor) return 0;
  // The second viewport counts only when one of the two low bits of the race mode is set. If both
  // views follow the same car, viewport 0 is returned.
  if ((g_ucRaceMode & 3) != 0 && fn_lViewFollowedCar(1) == lCompetitor) return 1;
  return -1;
}

// ---- text form ----

void HAB_fn_vMakeScriptPath(char *szOut, int32_t lSize, const char *szScript, bool bBinary) {
  // No separator is added after the install folder, so g_szInstallDir has to end with one. A
  // script "hud" in text form gives "Z9Data\Scripts\hud.rst" below that folder.
  std::snprintf(szOut, (size_t)lSize, "%s%s%s.%s", g_szInstallDir, bBinary ? "Z9Datab\\Scripts\\" : "Z9Data\\Scripts\\",
                szScript, bBinary ? "rsb" : "rst");
}

// Delivers the next useful line, skipping empty ones and those with ';' in the first column.
// szBuffer must hold C_lHudScriptLineSize characters and p_xFile must be an open FILE. Returns 0,
// or -1 at the end.
int32_t HAB_fn_lReadScriptLine(char *szBuffer, void *p_xFile) {
  FILE *p_x = (FILE *)p_xFile;
  char szLine[1024];
  while (std::fgets(szLine, sizeof szLine, p_x) != nullptr) {
    // The script is opened in binary mode, so a carriage return can still be present and has to be
    // cut along with the line feed.
    size_t ulLen = std::strcspn(szLine, "\r\n");
    szLine[ulLen] = 0;
    if (ulLen == 0 || szLine[0] == ';') continue;
    fn_vCopyBounded(szBuffer, C_lHudScriptLineSize, szLine);
    return 0;
  }
  return -1;
}

// Reads one section, from its header to the stop mark. Returns 0 only when the stop mark was
// reached; after -1 the tables may be empty or partly filled. Coordinates are parsed but not
// placed, so a layout must follow. Fonts must be loaded, since texts look theirs up by name.
int32_t HAB_fn_lReadScriptText(const char *szScript, int32_t lRegion, int32_t lMode) {
  HAB_fn_vClearBoxes();
  HAB_fn_vClearFrames();
  HAB_fn_vClearTexts();
  HAB_fn_vClearFades();
  HAB_fn_vClearClips();
  if (lRegion < 0 || lRegion >= (int32_t)(sizeof C_a_szRegions / sizeof *C_a_szRegions) || lMode < 0 ||
      lMode >= (int32_t)(sizeof C_a_szModes / sizeof *C_a_szModes))
    return -1;
  char szHeader[64], szStop[16] = "[stop]";
  std::snprintf(szHeader, sizeof szHeader, "[%s_%s]", C_a_szRegions[lRegion], C_a_szModes[lMode]);
  // Header and stop mark are put in capitals like each line read, which makes the search ignore
  // case.
  fn_vUpper(szHeader);
  fn_vUpper(szStop);
  char szPath[PLT_C_ulMaxPath];
  HAB_fn_vMakeScriptPath(szPath, (int32_t)sizeof szPath, szScript, false);
  FILE *p_x = PLT_fn_p_xOpenFile(szPath, "rb");
  if (p_x == nullptr) return -1;
  char szLine[C_lHudScriptLineSize], szUpper[C_lHudScriptLineSize];
  int32_t lResult = -1;
  bool bInSection = false;
  while (HAB_fn_lReadScriptLine(szLine, p_x) == 0) {
    std::memcpy(szUpper, szLine, sizeof szUpper);
    fn_vUpper(szUpper);
    if (!bInSection) {
      // The header line only switches the section on and is not parsed itself. Lines of other
      // sections before it are passed over.
      bInSection = std::strstr(szUpper, szHeader) != nullptr;
      continue;
    }
    // The result is ignored on purpose of the flow: a line that cannot be parsed adds nothing and
    // reading goes on. The stop line has no second word, so parsing it has no effect.
    HAB_fn_lParseScriptLine(szLine);
    if (std::strstr(szUpper, szStop) != nullptr) {
      lResult = 0;
      break;
    }
  }
  std::fclose(p_x);
  return lResult;
}

// Requires exactly three parts joined by underscores, the first being a known prefix:
// "xst_race_lap" passes, "xst_lap" and "xst_a_b_c" do not. Runs of underscores count as one
// separator, and leading or trailing ones are ignored. Returns 0 or -1.
int32_t HAB_fn_lCheckElementName(const char *szName) {
  if (szName == nullptr) return -1;
  char a_szParts[3][C_lHudScriptLineSize];
  int32_t lParts = 0;
  const char *p = szName;
  while (*p) {
    while (*p == '_') ++p;
    if (*p == 0) break;
    const char *p_szStart = p;
    while (*p != 0 && *p != '_') ++p;
    if (lParts >= 3) return -1;
    size_t ulLen = (size_t)(p - p_szStart);
    if (ulLen >= C_lHudScriptLineSize) ulLen = C_lHudScriptLineSize - 1;
    std::memcpy(a_szParts[lParts], p_szStart, ulLen);
    a_szParts[lParts][ulLen] = 0;
    ++lParts;
  }
  if (lParts != 3) return -1;
  for (const char *szPrefix : C_a_szPrefixes)
    if (fn_bSameNameNoCase(a_szParts[0], szPrefix)) return 0;
  return -1;
}

// Checks the keyword and the name, then hands the rest of the line to the reader of that kind.
// Fades and frames must stand above the lines that name them, because those names are looked up
// immediately.
int32_t HAB_fn_lParseScriptLine(const char *szLine) {
  char szKeyword[C_lHudScriptLineSize], szName[C_lHudScriptLineSize];
  if (!fn_bWord(szLine, 0, szKeyword, sizeof szKeyword) || !fn_bWord(szLine, 1, szName, sizeof szName)) return -1;
  if (HAB_fn_lCheckElementName(szName) != 0) return -1;
  // The rest of the line after the name.
  const char *p = std::strstr(szLine, szName);
  // The readers receive the text after the name, so their word 0 is the first field of the
  // element.
  p = p ? p + std::strlen(szName) : "";
  if (fn_bSameNameNoCase(szKeyword, "xstring")) return HAB_fn_lReadTextText(szName, p);
  if (fn_bSameNameNoCase(szKeyword, "frame")) return HAB_fn_lReadFrameText(szName, p);
  if (fn_bSameNameNoCase(szKeyword, "focabox")) return HAB_fn_lReadBoxText(szName, p);
  if (fn_bSameNameNoCase(szKeyword, "fade")) return HAB_fn_lReadFadeText(szName, p);
  if (fn_bSameNameNoCase(szKeyword, "winclip")) return HAB_fn_vReadClipText(szName, p);
  return -1;
}

// Parses a word such as "+10" or "-0.25". On failure the output still holds a defined value: zero,
// measured from the near edge.
int32_t HAB_fn_lParseCoord(const char *szWord, stHudCoord *p_stCoord) {
  stHudCoord st{0, 0.0f, 0, 1};
  *p_stCoord = st;
  const char *p = szWord;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == 0) return -1;
  // The sign is mandatory because it chooses the edge. strtod reads it again, so "-0.25" keeps
  // both sign -1 and value -0.25, which placement adds to the far edge.
  if (*p == '+') st.lSign = 1;
  else if (*p == '-') st.lSign = -1;
  else return -1;
  char *p_szEnd = nullptr;
  const double d = std::strtod(p, &p_szEnd);
  if (p_szEnd == p) return -1;
  st.fValue = (float)d;
  // The decimal point alone selects the unit: "+1.0" is the whole span, "+1" is one pixel.
  // Proportions are limited to -1 to 1.
  if (std::strchr(p, '.') != nullptr) {
    if (d < -1.0 || d > 1.0) return -1;
    st.bIsPixels = 0;
  } else {
    st.bIsPixels = 1;
  }
  *p_stCoord = st;
  return 0;
}

int32_t HAB_fn_lProtectQuotedText(char *szLine) {
  // Makes a quoted text a single word for fn_bWord by turning its blanks into underscores and its
  // outer quotes into blanks, so "LAP TIME" becomes LAP_TIME. A line without quotes passes
  // unchanged; a lone quote is an error.
  char *p_szFirst = std::strchr(szLine, '"');
  if (p_szFirst == nullptr) return 0;
  char *p_szLast = std::strrchr(szLine, '"');
  if (p_szLast == p_szFirst) return -1;
  for (char *p = p_szFirst + 1; p < p_szLast; ++p)
    if (*p == ' ') *p = '_';
  *p_szFirst = ' ';
  *p_szLast = ' ';
  return 0;
}

void HAB_fn_vReplaceChar(char *szText, char cFrom, char cTo) {
  for (; *szText; ++szText)
    if (*szText == cFrom) *szText = cTo;
}

// Turns "[+100]" into "+100" and returns 1; any other word is left alone and gives 0. The return
// value serves as the relative flag of a frame corner.
int32_t HAB_fn_lStripBrackets(char *szWord) {
  const size_t ulLen = std::strlen(szWord);
  if (ulLen < 2 || szWord[0] != '[' || szWord[ulLen - 1] != ']') return 0;
  std::memmove(szWord, szWord + 1, ulLen - 2);
  szWord[ulLen - 2] = 0;
  return 1;
}

// Reads the first five words: x, y, alignment, font and text. Fade and frame, words 5 and 6, are
// left to the caller. The record may be partly filled when -1 is returned.
int32_t HAB_fn_lReadTextFields(const char *szLine, stHudText *p_st) {
  char szX[C_lHudScriptLineSize], szY[C_lHudScriptLineSize], szAlign[C_lHudScriptLineSize];
  char szFont[C_lHudScriptLineSize], szText[C_lHudScriptLineSize];
  if (!fn_bWord(szLine, 0, szX, sizeof szX) || !fn_bWord(szLine, 1, szY, sizeof szY) ||
      !fn_bWord(szLine, 2, szAlign, sizeof szAlign) || !fn_bWord(szLine, 3, szFont, sizeof szFont) ||
      !fn_bWord(szLine, 4, szText, sizeof szText))
    return -1;
  if (fn_bSameNameNoCase(szAlign, "left")) p_st->lAlignment = 1;
  else if (fn_bSameNameNoCase(szAlign, "middle")) p_st->lAlignment = 3;
  else if (fn_bSameNameNoCase(szAlign, "right")) p_st->lAlignment = 2;
  else return -1;
  // Undoes the underscores set by HAB_fn_lProtectQuotedText. Underscores typed in the script
  // become blanks as well.
  HAB_fn_vReplaceChar(szText, '_', ' ');
  // An empty text needs this marker, since an empty pair of quotes would leave no word to read.
  if (fn_bSameNameNoCase(szText, "[nostring]")) szText[0] = 0;
  fn_vCopyBounded(p_st->szText, C_lHudTextSize, szText);
  p_st->lFont = FNT_fn_lFindFont(szFont);
  if (p_st->lFont < 0) return -1;
  if (HAB_fn_lParseCoord(szX, &p_st->stX) != 0 || HAB_fn_lParseCoord(szY, &p_st->stY) != 0) return -1;
  return 0;
}

int32_t HAB_fn_lReadTextText(const char *szName, const char *szRest) {
  if (g_lNbHudTexts >= C_lNbMaxHudTexts) return -1;
  char szLine[C_lHudScriptLineSize];
  // Works on a copy because protecting the quotes rewrites the line.
  fn_vCopyBounded(szLine, sizeof szLine, szRest);
  if (HAB_fn_lProtectQuotedText(szLine) != 0) return -1;
  stHudText st{};
  if (HAB_fn_lReadTextFields(szLine, &st) != 0) return -1;
  char szFade[C_lHudScriptLineSize], szFrame[C_lHudScriptLineSize];
  if (!fn_bWord(szLine, 5, szFade, sizeof szFade) || !fn_bWord(szLine, 6, szFrame, sizeof szFrame)) return -1;
  if (fn_bSameNameNoCase(szFade, "[nofade]")) st.lFade = -1;
  else {
    st.lFade = HAB_fn_lFindFade(szFade);
    // An unknown fade does not reject the text; it is recorded with a marker distinct from the -1
    // of "[nofade]". An unknown frame, below, does reject it.
    if (st.lFade < 0) st.lFade = C_lHudFadeUnknown;
  }
  if (fn_bSameNameNoCase(szFrame, "[noframe]")) st.lFrame = -1;
  else {
    st.lFrame = HAB_fn_lFindFrame(szFrame);
    if (st.lFrame < 0) return -1;
  }
  fn_vStoreText(szName, st);
  return 0;
}

int32_t HAB_fn_lReadFrameText(const char *szName, const char *szRest) {
  // Exactly four words are required, so extra fields reject the frame instead of being ignored.
  if (g_lNbHudFrames >= C_lNbMaxHudFrames || fn_lCountWords(szRest) != 4) return -1;
  char a_sz[4][C_lHudScriptLineSize];
  for (int32_t i = 0; i < 4; ++i) fn_bWord(szRest, i, a_sz[i], sizeof a_sz[i]);
  stHudFrame st{};
  // The brackets have to go before parsing, as HAB_fn_lParseCoord accepts nothing but a sign at
  // the start.
  st.bX1Relative = HAB_fn_lStripBrackets(a_sz[2]);
  st.bY1Relative = HAB_fn_lStripBrackets(a_sz[3]);
  if (HAB_fn_lParseCoord(a_sz[0], &st.stX0) != 0 || HAB_fn_lParseCoord(a_sz[1], &st.stY0) != 0 ||
      HAB_fn_lParseCoord(a_sz[2], &st.stX1) != 0 || HAB_fn_lParseCoord(a_sz[3], &st.stY1) != 0)
    return -1;
  // A relative corner must be in pixels, because HAB_fn_vPlaceFrame adds its value to the first
  // corner without scaling it.
  if ((st.bX1Relative && !st.stX1.bIsPixels) || (st.bY1Relative && !st.stY1.bIsPixels)) return -1;
  fn_vCopyBounded(g_a_szHudFrameNames[g_lNbHudFrames], C_lHudNameSize, szName);
  for (auto &a_st : g_a_a_stHudFrames) a_st[g_lNbHudFrames] = st;
  ++g_lNbHudFrames;
  return 0;
}

int32_t HAB_fn_lReadBoxText(const char *szName, const char *szRest) {
  if (g_lNbHudBoxes >= C_lNbMaxHudBoxes) return -1;
  char szFade[C_lHudScriptLineSize], szFrame[C_lHudScriptLineSize];
  if (!fn_bWord(szRest, 0, szFade, sizeof szFade) || !fn_bWord(szRest, 1, szFrame, sizeof szFrame)) return -1;
  stHudBox st{};
  st.lFade = fn_bSameNameNoCase(szFade, "[nofade]") ? -1 : HAB_fn_lFindFade(szFade);
  // Separates a box that asks for no fade from one whose fade name is unknown; only the latter is
  // refused.
  if (st.lFade < 0 && !fn_bSameNameNoCase(szFade, "[nofade]")) return -1;
  st.lFrame = HAB_fn_lFindFrame(szFrame);
  if (st.lFrame < 0) return -1;
  fn_vCopyBounded(g_a_szHudBoxNames[g_lNbHudBoxes], C_lHudNameSize, szName);
  for (auto &a_st : g_a_a_stHudBoxes) a_st[g_lNbHudBoxes] = st;
  ++g_lNbHudBoxes;
  return 0;
}

// Expects duration, delay, fade-in, fade-out and opacity, in that order. Words after the fifth are
// ignored.
int32_t HAB_fn_lReadFadeText(const char *szName, const char *szRest) {
  double a_d[5];
  char szWord[C_lHudScriptLineSize];
  for (int32_t i = 0; i < 5; ++i) {
    if (!fn_bWord(szRest, i, szWord, sizeof szWord)) return -1;
    char *p_szEnd = nullptr;
    a_d[i] = std::strtod(szWord, &p_szEnd);
    if (p_szEnd == szWord || !std::isfinite(a_d[i])) return -1;
  }
  const double dDuration = a_d[0], dDelay = a_d[1], dIn = a_d[2], dOut = a_d[3], dOpacity = a_d[4];
  // Limits also keep the conversions below in range: a duration under 40 stays under 2621440 once
  // multiplied by 65536. The table capacity is tested here too, before anything is stored.
  if (!(dDuration > 0 && dDuration < 40) || !(dDelay >= 0 && dDelay <= 20) || !(dIn >= 0 && dIn <= 2) ||
      !(dOut >= 0 && dOut <= 2) || !(dOpacity > 0 && dOpacity <= 1) || g_lNbHudFades >= C_lNbMaxHudFades)
    return -1;
  stHudFade st{};
  // Times are kept in 16.16 fixed point, so 1.5 becomes 98304. Opacity is scaled to the 0 to 255
  // alpha range, 0.5 giving 127.5.
  st.lDuration = (int32_t)(dDuration * 65536.0);
  st.lDelay = (int32_t)(dDelay * 65536.0);
  st.lFadeIn = (int32_t)(dIn * 65536.0);
  st.lFadeOut = (int32_t)(dOut * 65536.0);
  st.fMaxAlpha = (float)(dOpacity * 255.0);
  st.lState = C_lFadeOff;
  st.fAlpha = 0.0f;
  st.lClock = C_lFadeRestClock;
  fn_vCopyBounded(g_a_szHudFadeNames[g_lNbHudFades], C_lHudNameSize, szName);
  for (auto &a_st : g_a_a_stHudFades) a_st[g_lNbHudFades] = st;
  ++g_lNbHudFades;
  return 0;
}

int32_t HAB_fn_vReadClipText(const char *szName, const char *szRest) {
  if (g_lNbHudClips >= C_lNbMaxHudClips) return -1;
  char szFade[C_lHudScriptLineSize], szFrame[C_lHudScriptLineSize];
  if (!fn_bWord(szRest, 0, szFade, sizeof szFade) || !fn_bWord(szRest, 1, szFrame, sizeof szFrame)) return -1;
  stHudClip st{};
  st.lFade = HAB_fn_lFindFade(szFade);
  st.lFrame = HAB_fn_lFindFrame(szFrame);
  // Both references are required, and there is no marker for leaving one out, which matches the
  // check in HAB_fn_vReadClipsBinary.
  if (st.lFade < 0 || st.lFrame < 0) return -1;
  st.lWipe = fn_lRandomWipe();
  fn_vCopyBounded(g_a_szHudClipNames[g_lNbHudClips], C_lHudNameSize, szName);
  for (auto &a_st : g_a_a_stHudClips) a_st[g_lNbHudClips] = st;
  ++g_lNbHudClips;
  return 0;
}

// Adds the word after each "TYPO" in the script to the font-name table, skipping names already
// there. It reads the whole file, whatever the section. Returns the size of the table including
// earlier entries, even if the file cannot be opened.
int32_t HAB_fn_lCollectFontNames(const char *szScript) {
  char szPath[PLT_C_ulMaxPath];
  HAB_fn_vMakeScriptPath(szPath, (int32_t)sizeof szPath, szScript, false);
  FILE *p_x = PLT_fn_p_xOpenFile(szPath, "rb");
  if (p_x == nullptr) return g_lFontCount;
  char szWord[C_lHudScriptLineSize];
  bool bAfterTypo = false;
  // The width of 159 leaves room for the terminator, so szWord needs at least 160 characters; keep
  // the two in step.
  while (std::fscanf(p_x, "%159s", szWord) == 1) {
    // Names longer than 8 characters are skipped, and so are further names once the table is full.
    if (bAfterTypo && std::strlen(szWord) <= 8 && g_lFontCount < C_lNbMaxFonts) {
      bool bKnown = false;
      for (int32_t i = 0; i < g_lFontCount; ++i) bKnown = bKnown || std::strcmp(g_a_szFontNames[i], szWord) == 0;
      if (!bKnown) fn_vCopyBounded(g_a_szFontNames[g_lFontCount++], C_lFontNameLength, szWord);
    }
    // Set after the test above, so that it applies to the next word and not to "TYPO" itself.
    bAfterTypo = std::strcmp(szWord, "TYPO") == 0;
  }
  std::fclose(p_x);
  return g_lFontCount;
}

// Writes the block that HAB_fn_vReadFadesBinary reads, in the same field order; change both
// together. State, current alpha and clock are left out because the reader sets them.
void HAB_fn_vWriteFadesBinary(stKSBFFile *p_stFile) {
  auto fn_vPut = [p_stFile](uint32_t ul) {
    // Splits the value by shifts, low byte first whatever the host's byte order: 98304 is written
    // as 00 80 01 00.
    const uint8_t a_uc[4] = {(uint8_t)ul, (uint8_t)(ul >> 8), (uint8_t)(ul >> 16), (uint8_t)(ul >> 24)};
    KSBF_fn_vWrite(a_uc, 4, p_stFile);
  };
  fn_vPut((uint32_t)g_lNbHudFades);
  for (int32_t i = 0; i < g_lNbHudFades; ++i) {
    // Viewport 0 stands for both, as the loaders give each viewport the same definition.
    const stHudFade &st = g_a_a_stHudFades[0][i];
    KSBF_fn_vWriteString(g_a_szHudFadeNames[i], p_stFile);
    uint32_t ulAlpha;
    // Stores the bits of the float unchanged, the counterpart of fn_fReadF32.
    std::memcpy(&ulAlpha, &st.fMaxAlpha, sizeof ulAlpha);
    for (uint32_t ul :
         {(uint32_t)st.lDuration, (uint32_t)st.lDelay, (uint32_t)st.lFadeIn, (uint32_t)st.lFadeOut, ulAlpha})
      fn_vPut(ul);
  }
}
