// The menus' GDI fonts and their text drawing.
#include "menus/menu_gdi.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "menus/menu_face.h"
#include "menus/menu_image.h"

namespace {

struct stFontSlot {
  bool bUsed;
  stMenuGdiFontDesc stDesc;
};
// A font handle is the slot index plus 1, which leaves 0 free to mean no font.
stFontSlot s_a_stFonts[C_lMenuNbGdiFonts];

// The dot size of a font: its height over the 8 rows of a cell.
int32_t fn_lDotSize(const stMenuGdiFontDesc *p_stDesc) {
  // Heights may be negative, so the size is taken. Widening to 64 bits first keeps the lowest
  // 32-bit value from overflowing.
  int64_t llHeight = p_stDesc ? std::llabs(static_cast<int64_t>(p_stDesc->lHeight)) : 0;
  if (llHeight == 0) llHeight = C_lMenuGdiDefaultHeight;
  // A height of -20 gives 20 / 8 = 2 pixels a dot. The lower bound of 1 keeps tiny fonts visible.
  return static_cast<int32_t>(std::clamp<int64_t>(llHeight / 8, 1, 64));
}

// The length is capped at 2^20 characters: with the largest advance, 6 * 64 = 384, the product
// still fits in 32 bits.
int32_t fn_lLineWidth(const std::string &sz, int32_t lAdvance) {
  return static_cast<int32_t>(std::min<size_t>(sz.size(), 1u << 20)) * lAdvance;
}

} // namespace

// Copies the description into the first free slot. Returns 0 for a null description or when all
// slots are taken.
int32_t Menu_fn_hCreateFont(const stMenuGdiFontDesc *p_stDesc) {
  if (!p_stDesc) return 0;
  for (int32_t i = 0; i < C_lMenuNbGdiFonts; ++i)
    if (!s_a_stFonts[i].bUsed) {
      s_a_stFonts[i].bUsed = true;
      s_a_stFonts[i].stDesc = *p_stDesc;
      return i + 1;
    }
  return 0;
}

// The slot is only marked free, so the next font created may get the same handle. Handles out of
// range are ignored.
void Menu_fn_vDeleteFont(int32_t hFont) {
  if (hFont >= 1 && hFont <= C_lMenuNbGdiFonts) s_a_stFonts[hFont - 1].bUsed = false;
}

// The pointer leads into the font table itself, so its contents change once the slot is deleted
// and reused.
const stMenuGdiFontDesc *Menu_fn_p_stGetFontDesc(int32_t hFont) {
  if (hFont < 1 || hFont > C_lMenuNbGdiFonts || !s_a_stFonts[hFont - 1].bUsed) return nullptr;
  return &s_a_stFonts[hFont - 1].stDesc;
}

// A cell is the 5 x 7 face plus one blank column and one blank row. An unknown handle still gets a
// cell, that of the default height, though drawing with it shows nothing.
void Menu_fn_vGetFontCell(int32_t hFont, int32_t *p_lAdvance, int32_t *p_lLineHeight) {
  const int32_t s = fn_lDotSize(Menu_fn_p_stGetFontDesc(hFont));
  *p_lAdvance = 6 * s;
  *p_lLineHeight = 8 * s;
}

void Menu_fn_vDrawTextInRect(stMenuSurface *p_stContext, int32_t hFont, uint32_t ulColour, const char *szText,
                             const int32_t *a4_lRect, int32_t lFlags) {
  const stMenuGdiFontDesc *p_stDesc = Menu_fn_p_stGetFontDesc(hFont);
  if (!p_stDesc || !szText || !p_stContext->p_uwBuffer) return;
  const int32_t s = fn_lDotSize(p_stDesc);
  const int32_t lAdvance = 6 * s, lLineHeight = 8 * s;
  const int32_t lLeft = a4_lRect[0], lTop = a4_lRect[1], lRight = a4_lRect[2], lBottom = a4_lRect[3];
  const int64_t llBoxWidth = static_cast<int64_t>(lRight) - lLeft, llBoxHeight = static_cast<int64_t>(lBottom) - lTop;
  // The lines: cut at line feeds (carriage returns dropped) unless single-line, and with
  // word break also at the last space that keeps a line inside the box.
  std::vector<std::string> a_szLines(1);
  for (const char *p_c = szText; *p_c; ++p_c) {
    if (*p_c == '\r') continue;
    if (*p_c == '\n' && !(lFlags & C_lDtSingleLine)) {
      a_szLines.emplace_back();
      continue;
    }
    a_szLines.back() += *p_c;
    std::string &szLine = a_szLines.back();
    // Tested after each character. With an advance of 12 and a box of 60, "abc de" is 72 wide, so
    // it splits into "abc" and "de", and the following letters join "de". A word with no space
    // before it stays whole and is clipped when drawn.
    if ((lFlags & C_lDtWordBreak) && !(lFlags & C_lDtSingleLine) && fn_lLineWidth(szLine, lAdvance) > llBoxWidth) {
      const size_t ulSpace = szLine.find_last_of(' ');
      if (ulSpace != std::string::npos && ulSpace > 0) {
        // The rest is copied and the line cut before push_back, which may move the strings and
        // leave szLine dangling.
        std::string szRest = szLine.substr(ulSpace + 1);
        szLine.erase(ulSpace);
        a_szLines.push_back(szRest);
      }
    }
  }
  // The colour holds red in its low byte, then green, then blue, and is packed to RGB565:
  // 0x0000FF, pure red, becomes 0xF800.
  const uint16_t uwPixel = static_cast<uint16_t>(((ulColour & 0xFF) >> 3) << 11 | ((ulColour >> 8 & 0xFF) >> 2) << 5 |
                                                 (ulColour >> 16 & 0xFF) >> 3);
  // The stride is in bytes and a pixel takes two, so 1280 gives 640.
  const int32_t lPitch = p_stContext->lStride / 2;
  const int64_t llClipLeft = std::max<int64_t>(lLeft, 0), llClipTop = std::max<int64_t>(lTop, 0);
  const int64_t llClipRight = std::min<int64_t>(lRight, p_stContext->lWidth),
                llClipBottom = std::min<int64_t>(lBottom, p_stContext->lHeight);
  // Every pixel goes through this test against both the rectangle and the surface, so the loops
  // below may run past either.
  auto fn_vPlot = [&](int64_t x, int64_t y) {
    if (x < llClipLeft || x >= llClipRight || y < llClipTop || y >= llClipBottom) return;
    p_stContext->p_uwBuffer[y * lPitch + x] = uwPixel;
  };
  const bool bBold = p_stDesc->lWeight >= 600, bItalic = p_stDesc->ucItalic != 0;
  int64_t llY = lTop;
  // Vertical alignment applies to single-line text only; centring wins when both flags are set.
  if (lFlags & C_lDtSingleLine) {
    if (lFlags & C_lDtVCenter) llY = lTop + (llBoxHeight - lLineHeight) / 2;
    else if (lFlags & C_lDtBottom) llY = static_cast<int64_t>(lBottom) - lLineHeight;
  }
  for (const std::string &szLine : a_szLines) {
    if (llY >= llClipBottom) break;
    const int64_t llWidth = fn_lLineWidth(szLine, lAdvance);
    int64_t llX = lLeft;
    // Text wider than the box gets a negative offset here, so both of its ends are clipped.
    if (lFlags & C_lDtCenter) llX = lLeft + (llBoxWidth - llWidth) / 2;
    else if (lFlags & C_lDtRight) llX = lRight - llWidth;
    const int64_t llStart = llX;
    for (size_t i = 0; i < szLine.size() && llX < llClipRight; ++i, llX += lAdvance) {
      // The extra dot size covers the slant and the bold pixel, which can reach 7 * s to the right
      // of llX.
      if (llX + lAdvance + s < llClipLeft) continue;
      // The cast keeps bytes above 127 from turning into negative codes.
      const int iCode = static_cast<uint8_t>(szLine[i]);
      for (int r = 0; r < C_iMenuFaceRows; ++r) {
        // Italic pushes higher rows further right: with s = 3 the top row moves 6 pixels and the
        // bottom row none.
        const int64_t llShear = bItalic ? (C_iMenuFaceRows - 1 - r) * s / 3 : 0;
        for (int c = 0; c < C_iMenuFaceColumns; ++c) {
          if (!Menu_fn_bFaceDot(iCode, c, r)) continue;
          // Bold widens each dot by one pixel to the right, whatever the font size.
          for (int32_t dy = 0; dy < s; ++dy)
            for (int32_t dx = 0; dx < s + (bBold ? 1 : 0); ++dx) fn_vPlot(llX + c * s + dx + llShear, llY + r * s + dy);
        }
      }
    }
    const int32_t lThickness = std::max(1, s / 2);
    for (int32_t t = 0; t < lThickness; ++t) {
      // The underline lies in the blank eighth row, the strike-out starts at the middle of the
      // fourth. Both span the whole line, spaces included, without the italic slant.
      for (int64_t x = std::max(llClipLeft, llStart); x < std::min(llClipRight, llStart + llWidth); ++x) {
        if (p_stDesc->ucUnderline) fn_vPlot(x, llY + 7 * s + t);
        if (p_stDesc->ucStrikeOut) fn_vPlot(x, llY + 3 * s + s / 2 + t);
      }
    }
    llY += lLineHeight;
  }
}
