// Frame time, file-name routines, the menu mouse cursor and box text conversion.
#include "core/shell_util.h"

#include <algorithm>
#include <cstring>

#include "platform/plat_clock.h"
#include "platform/plat_process.h"
#include "platform/plat_window.h"

// Turns the millisecond clock into a bounded frame step, edits and searches file names, draws the
// menu cursor into a 16-bit screen buffer, and converts box texts to UTF-8. The cursor code keeps
// one save area per buffer: a draw first puts back what the last cursor covered in that buffer,
// then saves the new background, then draws. The own-module test chains the command line's first
// word, the name-tail search and a case-blind search of the module's path. Both text converters
// end their output with a zero and never cut a character in two.
int32_t g_lDeltaTime;
// Sum of the clamped steps, not of real time: a frame longer than the upper limit adds only that
// limit.
int32_t g_lElapsedTime;
// Written by fn_szFindNameTail, and so by fn_bIsOwnModule as well: read it before either runs
// again.
int32_t g_lFindTailPrefix;
// Nonzero makes fn_vDrawMouseCursor take its position from g_lCursorX and g_lCursorY instead of
// the system pointer.
uint8_t g_bCursorKeyMode;
int32_t g_lCursorX;
int32_t g_lCursorY;

namespace {

// Limits in time units of 65 per millisecond: 700 is just under 11 ms and 30000 about 461 ms.
constexpr int32_t C_lMinDelta = 700;
constexpr int32_t C_lMaxDelta = 30000;
constexpr uint32_t C_ulFirstFrameMs = 100;
constexpr long C_lCursorBaseLine = 40;
constexpr long C_lCursorLeftMargin = 5;
// Bounds the glyph part that is drawn and is also the row stride of the save area, so the two
// cannot disagree.
constexpr int C_iMaxCursorSide = 64;

bool g_bFrameClockStarted;
uint32_t g_ulLastFrameMs;

// One save area per screen buffer: what lay under the cursor glyph.
struct stCursorSave {
  // The other fields mean something only while this is true; clearing it is enough to drop the
  // save.
  bool bSaved;
  char cGlyph;
  long lX, lY; // top-left of the saved rectangle
  long lWidth, lHeight;
  long lGlyphX, lGlyphY; // where in the glyph the rectangle starts (clipped part)
  // Rows are always C_iMaxCursorSide apart, whatever lWidth is.
  uint16_t a_uwPixels[C_iMaxCursorSide * C_iMaxCursorSide];
};
stCursorSave g_a_stCursorSave[2];
// Position of the last draw, reused when the system pointer cannot be read. The Y value is the
// glyph's bottom line, not its top.
long g_lLastCursorX, g_lLastCursorY;

// A hyphen, a space, a colon and both slashes are not name characters, so they end the backward
// search in fn_szFindNameTail.
bool fn_bIsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '&' || c == '.' || c == '_';
}

// Appends one character at *p_ulLen and advances it; on false nothing is written. The size test
// keeps one byte free for the caller's terminator. Example: 0x20AC takes the three-byte branch and
// gives E2 82 AC.
bool fn_bPutUtf8(uint32_t ulCode, char *szOut, size_t ulOutSize, size_t *p_ulLen) {
  char a_c[4];
  size_t ulN;
  if (ulCode < 0x80) {
    a_c[0] = static_cast<char>(ulCode);
    ulN = 1;
  } else if (ulCode < 0x800) {
    a_c[0] = static_cast<char>(0xC0 | (ulCode >> 6));
    a_c[1] = static_cast<char>(0x80 | (ulCode & 0x3F));
    ulN = 2;
  } else if (ulCode < 0x10000) {
    a_c[0] = static_cast<char>(0xE0 | (ulCode >> 12));
    a_c[1] = static_cast<char>(0x80 | ((ulCode >> 6) & 0x3F));
    a_c[2] = static_cast<char>(0x80 | (ulCode & 0x3F));
    ulN = 3;
  } else {
    a_c[0] = static_cast<char>(0xF0 | (ulCode >> 18));
    a_c[1] = static_cast<char>(0x80 | ((ulCode >> 12) & 0x3F));
    a_c[2] = static_cast<char>(0x80 | ((ulCode >> 6) & 0x3F));
    a_c[3] = static_cast<char>(0x80 | (ulCode & 0x3F));
    ulN = 4;
  }
  // The text ends before a character that does not fit whole.
  if (*p_ulLen + ulN >= ulOutSize) return false;
  std::memcpy(szOut + *p_ulLen, a_c, ulN);
  *p_ulLen += ulN;
  return true;
}

// Strict check: one bad sequence makes the whole text invalid, and fn_ulNarrowToUtf8 then reads it
// as Windows-1252. Empty text is valid.
bool fn_bIsValidUtf8(const unsigned char *p_ucText, size_t ulLen) {
  size_t i = 0;
  while (i < ulLen) {
    const unsigned char uc = p_ucText[i];
    size_t ulMore;
    uint32_t ulCode;
    if (uc < 0x80) {
      ++i;
      continue;
    }
    if ((uc & 0xE0) == 0xC0) {
      ulMore = 1;
      ulCode = uc & 0x1F;
    } else if ((uc & 0xF0) == 0xE0) {
      ulMore = 2;
      ulCode = uc & 0x0F;
    } else if ((uc & 0xF8) == 0xF0) {
      ulMore = 3;
      ulCode = uc & 0x07;
    } else return false;
    // A sequence that runs past the end is invalid; this test also keeps the loop below inside the
    // text.
    if (i + ulMore >= ulLen) return false;
    for (size_t k = 1; k <= ulMore; ++k) {
      if ((p_ucText[i + k] & 0xC0) != 0x80) return false;
      ulCode = (ulCode << 6) | (p_ucText[i + k] & 0x3F);
    }
    // Smallest code for each number of following bytes. It refuses overlong forms: C0 80 decodes
    // to 0, below 0x80. Surrogate codes and codes above 0x10FFFF are refused too.
    static const uint32_t a_ulMin[4] = {0, 0x80, 0x800, 0x10000};
    if (ulCode < a_ulMin[ulMore] || ulCode > 0x10FFFF || (ulCode >= 0xD800 && ulCode <= 0xDFFF)) return false;
    i += ulMore + 1;
  }
  return true;
}

// Windows-1252 0x80..0x9F; 0 where the code page has no character.
constexpr uint16_t C_a_uwCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

// ---- frame time ------------------------------------------------------------------------

int32_t fn_lUpdateFrameTime() {
  // Example: 16 ms gives 1040; 5 ms gives 325, raised to 700; 1000 ms gives 65000, cut to 30000.
  const uint32_t ulNow = PLT_fn_ulGetMilliseconds();
  if (!g_bFrameClockStarted) {
    g_bFrameClockStarted = true;
    // There is no earlier frame to measure from, so the first step is set to 100 ms, or 6500
    // units.
    g_ulLastFrameMs = ulNow - C_ulFirstFrameMs;
  }
  const uint32_t ulDelta = ulNow - g_ulLastFrameMs; // wraps with the clock
  g_ulLastFrameMs = ulNow;
  // The product is made in 64 bits because a long gap times 65 would overflow 32 bits before the
  // clamp.
  const int64_t llTime = static_cast<int64_t>(ulDelta) * 65;
  g_lDeltaTime = static_cast<int32_t>(std::clamp<int64_t>(llTime, C_lMinDelta, C_lMaxDelta));
  g_lElapsedTime += g_lDeltaTime;
  return g_lDeltaTime;
}

void fn_vResetElapsedTime() { g_lElapsedTime = 0; }

// The next update counts as a first frame of 100 ms, so the time spent before it does not enter
// the step. g_lElapsedTime is kept.
void fn_vRestartFrameTime() { g_bFrameClockStarted = false; }

// ---- file names ------------------------------------------------------------------------

void fn_vSetFileExtension(char *szOut, size_t ulOutSize, const char *szName, const char *szExt) {
  // The result is cut to fit ulOutSize and always terminated. szExt comes without its dot and
  // gives at most three characters; an empty one still leaves the dot after the stem.
  if (!szOut || ulOutSize == 0) return;
  if (!szName) szName = "";
  if (!szExt) szExt = "";
  size_t ulEnd = 0;
  size_t ulDot = static_cast<size_t>(-1);
  // A line feed ends the name like a zero. A slash forgets earlier dots, so only a dot in the last
  // path part counts: "a.b/car" with "tga" gives "a.b/car.tga".
  for (; szName[ulEnd] && szName[ulEnd] != '\n'; ++ulEnd) {
    if (szName[ulEnd] == '.') ulDot = ulEnd;
    else if (szName[ulEnd] == '/' || szName[ulEnd] == '\\') ulDot = static_cast<size_t>(-1);
  }
  const size_t ulStem = ulDot != static_cast<size_t>(-1) ? ulDot : ulEnd;
  size_t ulLen = std::min(ulStem, ulOutSize - 1);
  std::memcpy(szOut, szName, ulLen);
  if (ulLen + 1 < ulOutSize) szOut[ulLen++] = '.';
  for (size_t i = 0; i < 3 && szExt[i] && ulLen + 1 < ulOutSize; ++i) szOut[ulLen++] = szExt[i];
  szOut[ulLen] = '\0';
}

// Returns a pointer into szText, not a copy. "data/car.bin" stops at the slash, index 4, and gives
// "car.bin". When the search reaches index 0 the whole text comes back and the prefix is 0; a null
// text leaves the prefix as it was.
const char *fn_szFindNameTail(const char *szText) {
  if (!szText) return szText;
  long lIndex = static_cast<long>(std::strlen(szText)) - 1;
  while (lIndex > 0 && fn_bIsNameChar(szText[lIndex])) --lIndex;
  if (lIndex <= 0) {
    g_lFindTailPrefix = 0;
    return szText;
  }
  g_lFindTailPrefix = static_cast<int32_t>(lIndex); // the index of the character that ended the search
  return szText + lIndex + 1;
}

// ---- menu mouse cursor -----------------------------------------------------------------

namespace {

// Puts back the pixels the glyph covered at the last call for this buffer.
void fn_vRestoreCursorBackground(uint16_t *p_uwBuffer, stCursorSave &stSave, long lW, long lH) {
  // Clearing the flag at once means a background is put back a single time.
  if (!stSave.bSaved) return;
  stSave.bSaved = false;
  const FNT_stGlyph *p_stGlyph = FNT_fn_p_stGetGlyph(g_lCursorFont, stSave.cGlyph);
  for (long y = 0; y < stSave.lHeight; ++y) {
    for (long x = 0; x < stSave.lWidth; ++x) {
      const long lSx = stSave.lX + x, lSy = stSave.lY + y;
      // The screen size may have changed since the save, so positions are checked against the
      // present one.
      if (lSx < 0 || lSy < 0 || lSx >= lW || lSy >= lH) continue;
      // Only pixels the glyph painted are put back; a zero glyph pixel left the screen alone, and
      // whatever was drawn there since must stay. Without the glyph the whole rectangle is
      // restored.
      const bool bCovered =
          !p_stGlyph || p_stGlyph->p_uwPixels[(stSave.lGlyphY + y) * p_stGlyph->lPitch + stSave.lGlyphX + x] != 0;
      if (bCovered) p_uwBuffer[lSy * lW + lSx] = stSave.a_uwPixels[y * C_iMaxCursorSide + x];
    }
  }
}

} // namespace

void fn_vDrawMouseCursor(uint16_t *p_uwBuffer, long lBuffer) {
  if (!p_uwBuffer || g_lCursorFont == -1) return;
  const long lW = g_lScreenWidth, lH = g_lScreenHeight;
  // Only the lowest bit of lBuffer chooses the save area, so the caller must pass the number that
  // belongs to p_uwBuffer.
  stCursorSave &stSave = g_a_stCursorSave[lBuffer & 1];
  const FNT_stGlyph *p_stGlyph = FNT_fn_p_stGetGlyph(g_lCursorFont, '#');
  if (!p_stGlyph || lW <= 0 || lH <= 0) return;
  int32_t lMeasuredW = 0, lMeasuredH = 0;
  FNT_fn_vMeasureText(g_lCursorFont, "#", &lMeasuredW, &lMeasuredH);
  // The smaller of measured and stored size, at most 64, so the background fits the save area.
  const long lGw = std::clamp<long>(std::min<long>(lMeasuredW, p_stGlyph->lWidth), 0, C_iMaxCursorSide);
  const long lGh = std::clamp<long>(std::min<long>(lMeasuredH, p_stGlyph->lHeight), 0, C_iMaxCursorSide);

  long lX, lBase;
  if (g_bCursorKeyMode) {
    // Key mode keeps the glyph on the screen's width; at 480 lines the base line runs from 40 to
    // 480.
    lX = std::clamp<long>(g_lCursorX, C_lCursorLeftMargin, std::max<long>(C_lCursorLeftMargin, lW - lGw));
    lBase = std::clamp<long>(g_lCursorY, 0, std::max<long>(0, lH - C_lCursorBaseLine)) + C_lCursorBaseLine;
  } else {
    int iCw = 0, iCh = 0;
    PLT_fn_vGetClientSize(&iCw, &iCh);
    if (iCw <= 0 || iCh <= 0) return;
    int iPx = 0, iPy = 0;
    if (PLT_fn_bGetCursorPos(&iPx, &iPy)) {
      // Scales from window to screen size: x 300 in a client area 1280 wide becomes 150 on a 640
      // screen. Nothing is clamped here, hence the clipping below.
      lX = static_cast<long>(iPx) * lW / iCw;
      lBase = static_cast<long>(iPy) * lH / iCh + C_lCursorBaseLine;
    } else {
      lX = g_lLastCursorX;
      lBase = g_lLastCursorY;
    }
  }
  g_lLastCursorX = lX;
  g_lLastCursorY = lBase;

  // Clip: the glyph's bottom line is lBase.
  long lTop = lBase - lGh;
  // Example: lX = -3 with a glyph 16 wide skips 3 columns and leaves 13 visible.
  long lSkipX = 0, lSkipY = 0;
  long lVisW = std::min(lGw, lW - lX), lVisH = std::min(lGh, lH - lTop);
  if (lX < 0) {
    lSkipX = -lX;
    lVisW -= lSkipX;
  }
  if (lTop < 0) {
    lSkipY = -lTop;
    lVisH -= lSkipY;
  }

  // Must come before the save below, or the old cursor's pixels would be saved as background. It
  // also precedes the visibility test, so a cursor that has left the screen is still erased.
  fn_vRestoreCursorBackground(p_uwBuffer, stSave, lW, lH);
  if (lVisW <= 0 || lVisH <= 0) return;

  const long lRx = lX + lSkipX, lRy = lTop + lSkipY;
  for (long y = 0; y < lVisH; ++y)
    for (long x = 0; x < lVisW; ++x) stSave.a_uwPixels[y * C_iMaxCursorSide + x] = p_uwBuffer[(lRy + y) * lW + lRx + x];
  stSave.bSaved = true;
  stSave.cGlyph = '#';
  stSave.lX = lRx;
  stSave.lY = lRy;
  stSave.lWidth = lVisW;
  stSave.lHeight = lVisH;
  stSave.lGlyphX = lSkipX;
  stSave.lGlyphY = lSkipY;
  // A clipped copy of the glyph record; the font's own stays untouched.
  FNT_stGlyph stClipped = *p_stGlyph;
  stClipped.lWidth = lVisW;
  stClipped.lHeight = lVisH;
  // The start moves past the clipped rows and columns while lPitch stays the font's own, so rows
  // still line up.
  stClipped.p_uwPixels = p_stGlyph->p_uwPixels + lSkipY * p_stGlyph->lPitch + lSkipX;
  FNT_fn_vDrawGlyph(p_uwBuffer, lW, lRx, lRy, &stClipped);
}

// Draws '+' at the key-driven position without saving what lies under it. The clamped position is
// written back to g_lCursorX and g_lCursorY; on 640x480 they stay within 24 to 624 and 10 to 450.
void fn_vDrawCursorGlyph(uint16_t *p_uwBuffer) {
  if (!p_uwBuffer || g_lCursorFont == -1) return;
  const FNT_stGlyph *p_stGlyph = FNT_fn_p_stGetGlyph(g_lCursorFont, '+');
  if (!p_stGlyph) return;
  const long lW = g_lScreenWidth, lH = g_lScreenHeight;
  g_lCursorX = static_cast<int32_t>(std::clamp<long>(g_lCursorX, 24, std::max<long>(24, lW - 16)));
  g_lCursorY = static_cast<int32_t>(std::clamp<long>(g_lCursorY, 10, std::max<long>(10, lH - 30)));
  const long lX = g_lCursorX - 4, lTop = g_lCursorY + 10 - p_stGlyph->lHeight;
  // Inside by the clamps above on a 640x480 screen; clipped all the same.
  if (lX < 0 || lTop < 0 || lX + p_stGlyph->lWidth > lW || lTop + p_stGlyph->lHeight > lH) return;
  FNT_fn_vDrawGlyph(p_uwBuffer, lW, lX, lTop, p_stGlyph);
}

// Drops both saves without restoring. Needed when the buffers have been repainted, or the next
// draw would put old pixels over the new picture.
void fn_vForgetCursorBackgrounds() {
  g_a_stCursorSave[0].bSaved = false;
  g_a_stCursorSave[1].bSaved = false;
}

void fn_vEmpty() {}

long fn_lZero() { return 0; }

// Returns the size of the record, or 0 on failure with *p_stOut untouched.
int32_t fn_lQueryRegion(const void *p_vAddress, stMemoryRegion *p_stOut) {
  PLT_stRegion stR;
  if (p_stOut == nullptr || !PLT_fn_bQueryRegion(reinterpret_cast<uintptr_t>(p_vAddress), &stR)) return 0;
  stMemoryRegion st{stR.ulBase, stR.ulAllocationBase, stR.ulSize, stR.ulProtect, stR.bFree ? uint8_t{1} : uint8_t{0}};
  // Raises only values whose low 12 bits are all ones: 0x1FFF becomes 0x2000, while 0x1800 stays.
  const auto fn_ulRoundUp = [](uintptr_t ul) { return (ul & 0xFFF) == 0xFFF ? ul + 1 : ul; };
  st.ulRegionSize = fn_ulRoundUp(st.ulRegionSize);
  st.ulBaseAddress = fn_ulRoundUp(st.ulBaseAddress);
  st.ulAllocationBase = fn_ulRoundUp(st.ulAllocationBase);
  if (st.ulProtect == 0 && !st.bFree) st.ulProtect = C_ulRegionRead;
  // A zero base takes the value of the other one; if both are zero they stay so.
  if (st.ulBaseAddress == 0) st.ulBaseAddress = st.ulAllocationBase;
  if (st.ulAllocationBase == 0) st.ulAllocationBase = st.ulBaseAddress;
  *p_stOut = st;
  return static_cast<int32_t>(sizeof(stMemoryRegion));
}

namespace {
constexpr size_t C_ulProgramNameSize = 260;
} // namespace

// The command line up to its first space, at most 259 characters, with a to z raised to capitals.
// The buffer is static and refilled on each call, so copy the text to keep it.
const char *fn_szProgramName() {
  static char s_szName[C_ulProgramNameSize];
  const char *szLine = PLT_fn_szGetCommandLine();
  size_t i = 0;
  for (; i + 1 < sizeof s_szName && szLine[i] != 0 && szLine[i] != ' '; ++i)
    s_szName[i] = (szLine[i] >= 'a' && szLine[i] <= 'z') ? static_cast<char>(szLine[i] - 'a' + 'A') : szLine[i];
  s_szName[i] = 0;
  return s_szName;
}

bool fn_bIsOwnModule(void *p_vModule) {
  char szFile[201];
  if (PLT_fn_ulGetModuleFileName(p_vModule, szFile, sizeof szFile) == 0) return false;
  // Mend: the command line may name the program by another path than the module's own
  // (relative, through a link), and case aside the name itself is what both share.
  const char *szName = fn_szFindNameTail(fn_szProgramName());
  // An empty name would match at the first position of any path.
  if (*szName == 0) return false;
  for (const char *p = szFile; *p; ++p) {
    // The name is already in capitals, so only the path's letters are raised for the comparison.
    size_t k = 0;
    while (szName[k] && p[k] && (p[k] >= 'a' && p[k] <= 'z' ? p[k] - 'a' + 'A' : p[k]) == szName[k]) ++k;
    if (szName[k] == 0) return true;
  }
  return false;
}

// ---- box texts -------------------------------------------------------------------------

size_t fn_ulNarrowToUtf8(const char *szText, size_t ulMaxBytes, char *szOut, size_t ulOutSize) {
  if (!szOut || ulOutSize == 0) return 0;
  szOut[0] = '\0';
  if (!szText) return 0;
  const size_t ulLen = strnlen(szText, ulMaxBytes);
  const unsigned char *p_ucText = reinterpret_cast<const unsigned char *>(szText);
  size_t ulOut = 0;
  if (fn_bIsValidUtf8(p_ucText, ulLen)) {
    // If the copy is shortened, p_ucText[ulOut] is the first byte left out; while it is a
    // continuation byte the cut moves back to the character's start.
    ulOut = std::min(ulLen, ulOutSize - 1);
    // Do not cut a character in two.
    while (ulOut > 0 && ulOut < ulLen && (p_ucText[ulOut] & 0xC0) == 0x80) --ulOut;
    std::memcpy(szOut, szText, ulOut);
  } else {
    for (size_t i = 0; i < ulLen; ++i) {
      const unsigned char uc = p_ucText[i];
      uint32_t ulCode = uc;
      // Outside 0x80 to 0x9F the byte value is already the Unicode code; bytes with no character
      // become U+FFFD.
      if (uc >= 0x80 && uc < 0xA0) ulCode = C_a_uwCp1252High[uc - 0x80] ? C_a_uwCp1252High[uc - 0x80] : 0xFFFD;
      if (!fn_bPutUtf8(ulCode, szOut, ulOutSize, &ulOut)) break;
    }
  }
  szOut[ulOut] = '\0';
  return ulOut;
}

size_t fn_ulWideToUtf8(const void *p_vText, size_t ulMaxBytes, char *szOut, size_t ulOutSize) {
  if (!szOut || ulOutSize == 0) return 0;
  szOut[0] = '\0';
  if (!p_vText) return 0;
  const unsigned char *p_ucText = static_cast<const unsigned char *>(p_vText);
  // ulMaxBytes counts bytes, so an odd last byte is ignored.
  const size_t ulUnits = ulMaxBytes / 2;
  size_t ulOut = 0;
  for (size_t i = 0; i < ulUnits; ++i) {
    // Units are put together low byte first, so the text needs no alignment and the size of
    // wchar_t does not matter.
    uint32_t ulCode = p_ucText[2 * i] | (static_cast<uint32_t>(p_ucText[2 * i + 1]) << 8);
    if (ulCode == 0) break;
    if (ulCode >= 0xD800 && ulCode <= 0xDBFF && i + 1 < ulUnits) {
      const uint32_t ulLow = p_ucText[2 * i + 2] | (static_cast<uint32_t>(p_ucText[2 * i + 3]) << 8);
      if (ulLow >= 0xDC00 && ulLow <= 0xDFFF) {
        // Example: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i skips
        // the second half.
        ulCode = 0x10000 + ((ulCode - 0xD800) << 10) + (ulLow - 0xDC00);
        ++i;
      } else {
        // Only the lone first half is replaced; the unit after it is read again on the next turn.
        ulCode = 0xFFFD;
      }
    } else if (ulCode >= 0xD800 && ulCode <= 0xDFFF) {
      ulCode = 0xFFFD;
    }
    if (!fn_bPutUtf8(ulCode, szOut, ulOutSize, &ulOut)) break;
  }
  szOut[ulOut] = '\0';
  return ulOut;
}
