// Bitmap fonts and text drawing.
#include "overlay/font.h"

#include <cstring>

#include "core/error.h"
#include "core/ksbf.h"
#include "overlay/hud_actions.h"
#include "overlay/hud_fade.h"
#include "platform/board.h"
#include "race/race_pending.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/tex_memory.h"
#include "render/tex_names.h"
#include "render/tex_project.h"
#include "render/tex_scratch.h"
#include "sim/loadpics.h"

namespace {
// A race bank's fonts land here and are reached through g_p_stFonts and g_lFontCount, which the
// reader sets after each font.
stFont g_a_stRaceFonts[C_lNbMaxFonts];
// Bytes of one glyph entry in a bank: code, texture, four rectangle words.
constexpr uint64_t C_ullGlyphEntryBytes = 21;
// Software glyph rows are 256 bytes; the blit goes into the 2D buffer, whose rows are as
// wide as the screen the display type opened (640 pixels before any screen is set).
constexpr int32_t C_lGlyphSourcePitch = 256;
// In bytes: 640 pixels of two bytes each.
constexpr int32_t C_lFontBlitPitch = 1280;
// Kept in bytes; the blits halve it to step 16-bit pixels. FNT_fn_vDrawText sets it again on each
// call, before any glyph is blitted.
int32_t g_lGlyphBlitPitch = C_lFontBlitPitch;

int32_t fn_lScreenW() { return g_lScreenWidth > 0 ? g_lScreenWidth : C_lFontBlitPitch / 2; }
int32_t fn_lScreenH() { return g_lScreenHeight > 0 ? g_lScreenHeight : 480; }

uint32_t fn_ulGlyphWidth(const stGlyph *p_st) { return p_st->ulWidth & C_ulGlyphWidthMask; }
// The width word also says how to read p_vData: with the whole mark set it points at a
// stGlyphTexture, otherwise at 8-bit pixel rows.
bool fn_bTextureGlyph(const stGlyph *p_st) { return (p_st->ulWidth & C_ulGlyphTextureMark) == C_ulGlyphTextureMark; }

// Two triangles for the quad (x0, y0)-(x1, y1) showing the texel rectangle from (s0, t0),
// fW x fH texels, with one alpha on every vertex.
void fn_vDrawGlyphQuad(const stGlyphTexture *p_stTex, float fX0, float fY0, float fX1, float fY1, float fW, float fH,
                       float fAlpha) {
  if (!g_bDrawRaceFrames) return; // a race run without frames draws nothing
  fn_vSelectTexture(p_stTex->lTexture);
  GrVertex a_st[4] = {};
  // Corners run round the quad. Texture coordinates are in texels from the glyph's corner on the
  // page, so a scaled glyph keeps its full texel size and only its screen size shrinks.
  const float a_f[4][4] = {{fX0, fY0, p_stTex->fS0, p_stTex->fT0},
                           {fX1, fY0, p_stTex->fS0 + fW, p_stTex->fT0},
                           {fX1, fY1, p_stTex->fS0 + fW, p_stTex->fT0 + fH},
                           {fX0, fY1, p_stTex->fS0, p_stTex->fT0 + fH}};
  for (int i = 0; i < 4; ++i) {
    a_st[i].x = a_f[i][0];
    a_st[i].y = a_f[i][1];
    a_st[i].a = fAlpha;
    a_st[i].ooz = 1.0f;
    // With 1/w at 1 on each vertex there is no perspective, so sow and tow are plain texel
    // coordinates.
    a_st[i].oow = 1.0f;
    a_st[i].tmuvtx[0].sow = a_f[i][2];
    a_st[i].tmuvtx[0].tow = a_f[i][3];
    a_st[i].tmuvtx[0].oow = 1.0f;
  }
  grDrawTriangle(&a_st[0], &a_st[1], &a_st[2]);
  grDrawTriangle(&a_st[0], &a_st[2], &a_st[3]);
}

// Null stands for an index outside the fonts read so far; both text drawing paths then draw
// nothing.
const stFont *fn_p_stRaceFont(int32_t lFont) {
  if (lFont < 0 || lFont >= g_lFontCount || g_p_stFonts == nullptr) return nullptr;
  return &g_p_stFonts[lFont];
}

// Fills font lFont of the race table from the bank; its name was just read by the bank.
void fn_vReadRaceBankFont(stKSBFFile *p_stFile, int32_t lFont) {
  if (lFont < 0 || lFont >= C_lNbMaxFonts) fn_vFatalError("FILEIO", "READ", p_stFile->szName);
  FNT_fn_vReadFont(p_stFile, &g_a_stRaceFonts[lFont]);
  // The name is stored under the same index as the font, because FNT_fn_lFindFont returns the
  // name's index as the font's. The copy takes the full field, so the last byte is forced to zero
  // to end a name that fills it.
  std::memcpy(g_a_szFontNames[lFont], g_a_szBankFontNames[lFont], C_lFontNameLength);
  g_a_szFontNames[lFont][C_lFontNameLength - 1] = 0;
  g_p_stFonts = g_a_stRaceFonts;
  // The count follows the font just read, not the highest one: after font 2 it is 3. Fonts have to
  // arrive in ascending order for the earlier ones to stay within the count.
  g_lFontCount = lFont + 1;
  // The glyphs' page came with the bank's first palette.
  g_lHudPalette = g_lBankFirstPalette;
}
// Fills font lFont of the menus' fixed table from the menu form of a bank.
void fn_vReadMenuBankFont(stKSBFFile *p_stFile, int32_t lFont) {
  if (lFont < 0 || lFont >= C_lNbMaxFonts) fn_vFatalError("FILEIO", "READ", p_stFile->szName);
  // Menu fonts go into their own table and leave the race names, count and palette alone.
  FNT_fn_vReadFont(p_stFile, &g_a_stMenuFonts[lFont]);
}
} // namespace

stFont g_a_stMenuFonts[C_lNbMaxFonts];
stFont *g_p_stFonts = g_a_stRaceFonts;
char g_a_szFontNames[C_lNbMaxFonts][C_lFontNameLength];
int32_t g_lFontCount = 0;
// Colours for the software blits, indexed by glyph pixel. Entry 0 is not used, as a zero pixel is
// skipped.
uint16_t g_a_uwGlyphColours[256];

// With the count at zero, name searches and index lookups find nothing until a bank is read again.
// The menu table is not touched.
void FNT_fn_vClearFonts() {
  std::memset(g_a_stRaceFonts, 0, sizeof g_a_stRaceFonts);
  std::memset(g_a_szFontNames, 0, sizeof g_a_szFontNames);
  g_p_stFonts = g_a_stRaceFonts;
  g_lFontCount = 0;
}

void FNT_fn_vInstallBankFontReader() {
  g_p_fnReadBankFont = fn_vReadRaceBankFont;
  g_p_fnReadMenuBankFont = fn_vReadMenuBankFont;
}

// Builds a glyph from two allocations, the glyph and the texture record its p_vData points at.
// lTexture counts from the first texture of the page's project.
stGlyph *FNT_fn_p_stCreateGlyph(const char *szPage, int32_t lTexture, int32_t lX0, int32_t lY0, int32_t lX1,
                                int32_t lY1) {
  if (szPage == nullptr || std::strcmp(szPage, C_szFontPage) != 0) { fn_vFatalUnreachable(); }
  // The page's project is named without the page extension.
  char szProject[C_lProjectNameSize + 1] = {};
  // Stops at the dot or at the size limit; the zeroed extra byte ends the name in either case.
  for (size_t i = 0; i < (size_t)C_lProjectNameSize && szPage[i] != 0 && szPage[i] != '.'; ++i)
    szProject[i] = szPage[i];
  const int32_t lFirst = fn_lFindTextureInProject(szProject, 0, nullptr, 0);
  stGlyph *p_stGlyph = (stGlyph *)fn_p_vAllocOrDie(sizeof(stGlyph), "p_stGlyph", "FNT_fn_p_stCreateGlyph");
  stGlyphTexture *p_stTex =
      (stGlyphTexture *)fn_p_vAllocOrDie(sizeof(stGlyphTexture), "p_stTexture", "FNT_fn_p_stCreateGlyph");
  // Both corners belong to the rectangle, hence the + 1: columns 10 to 17 give a width of 8.
  p_stGlyph->ulWidth = (uint32_t)(lX1 - lX0 + 1) | C_ulGlyphTextureMark;
  p_stGlyph->ulHeight = (uint32_t)(lY1 - lY0 + 1);
  p_stGlyph->p_vData = p_stTex;
  p_stTex->lTexture = lFirst + lTexture;
  p_stTex->fS0 = (float)lX0;
  p_stTex->fT0 = (float)lY0;
  return p_stGlyph;
}

void FNT_fn_vReadFont(stKSBFFile *p_stFile, stFont *p_stFont) {
  char szPage[C_ulKsbfStringSize];
  KSBF_fn_vReadString(szPage, p_stFile);
  // The count is checked against the bytes left at 21 per entry, so 10 glyphs need 210 bytes. The
  // product is taken in 64 bits because a large count would wrap in 32.
  const uint32_t ulCount = KSBF_fn_ulReadU32(p_stFile);
  // Mend: a glyph count beyond the bytes left would read past the file.
  if ((uint64_t)ulCount * C_ullGlyphEntryBytes > KSBF_fn_ullBytesRemaining(p_stFile))
    fn_vFatalError("FILEIO", "READ", p_stFile->szName);
  // Glyphs are gathered by code first, since entries may come in any order and the table's size is
  // known only after the last one. A repeated code keeps the later glyph.
  stGlyph *a_p_stSlots[256] = {};
  // Starting beyond both ends lets the first entry set both limits.
  int32_t lFirst = 256, lLast = -1;
  for (uint32_t i = 0; i < ulCount; ++i) {
    uint8_t ucCode = KSBF_fn_ucReadU8(p_stFile);
    const uint32_t ulTexture = KSBF_fn_ulReadU32(p_stFile);
    uint32_t a_ul[4];
    for (uint32_t &ul : a_ul) ul = KSBF_fn_ulReadU32(p_stFile);
    // Mend: a rectangle off the page or reversed, or a texture past the page's project,
    // would point the glyph at texels or textures that are not there.
    if (a_ul[0] > a_ul[2] || a_ul[1] > a_ul[3] || a_ul[2] >= (uint32_t)C_lPageSide ||
        a_ul[3] >= (uint32_t)C_lPageSide || ulTexture >= (uint32_t)GR_NB_MAX_TEXTURES)
      fn_vFatalError("FILEIO", "READ", p_stFile->szName);
    // The bank's '@' entry serves as the space. Renaming it before the slot and the limits are set
    // makes both use the space's code.
    if (ucCode == '@') ucCode = ' ';
    stGlyph *p_stGlyph = FNT_fn_p_stCreateGlyph(szPage, (int32_t)ulTexture, (int32_t)a_ul[0], (int32_t)a_ul[1],
                                                (int32_t)a_ul[2], (int32_t)a_ul[3]);
    // The absolute texture index exists only once the project's first texture has been added, so
    // this range check has to follow the glyph's creation.
    const int32_t lTex = ((stGlyphTexture *)p_stGlyph->p_vData)->lTexture;
    if (lTex < 0 || lTex >= g_lNbGlideTextures) fn_vFatalError("FILEIO", "READ", p_stFile->szName);
    a_p_stSlots[ucCode] = p_stGlyph;
    if (ucCode < lFirst) lFirst = ucCode;
    if (ucCode > lLast) lLast = ucCode;
  }
  // An empty font becomes the range 255 to 255 with one null slot, so the table still exists and
  // lookups return null.
  if (lLast < 0) lFirst = lLast = 255;
  // Codes 65 to 67 take three entries; a code missing inside the range stays null.
  const size_t ulEntries = (size_t)(lLast - lFirst + 1);
  stGlyph **a_p_st = (stGlyph **)fn_p_vAllocOrDie(ulEntries * sizeof(stGlyph *), "a_p_stGlyphs", "FNT_fn_vReadFont");
  for (size_t i = 0; i < ulEntries; ++i) a_p_st[i] = a_p_stSlots[(size_t)lFirst + i];
  p_stFont->ucFirst = (uint8_t)lFirst;
  p_stFont->ucLast = (uint8_t)lLast;
  p_stFont->a_p_stGlyphs = a_p_st;
}

// Returns null for an unread font, a code outside the range or a gap within it. Callers skip such
// a character, which then takes no width.
const stGlyph *FNT_fn_p_stGetFontGlyph(const stFont *p_stFont, uint8_t ucChar) {
  if (p_stFont == nullptr || p_stFont->a_p_stGlyphs == nullptr) return nullptr;
  if (ucChar < p_stFont->ucFirst || ucChar > p_stFont->ucLast) return nullptr;
  return p_stFont->a_p_stGlyphs[ucChar - p_stFont->ucFirst];
}

// Width is the sum of the glyph widths and height the tallest glyph, both divided by 2 to the
// power lScale. Unusable input gives zeros, and either output pointer may be null.
void FNT_fn_vMeasureText(const stFont *p_stFont, const char *szText, int32_t lScale, int32_t *p_lHeight,
                         int32_t *p_lWidth) {
  int32_t lW = 0, lH = 0;
  if (p_stFont != nullptr && p_stFont->a_p_stGlyphs != nullptr && szText != nullptr && lScale >= 0 && lScale < 31) {
    for (const char *p_c = szText; *p_c; ++p_c) {
      const stGlyph *p_st = FNT_fn_p_stGetFontGlyph(p_stFont, (uint8_t)*p_c);
      if (p_st == nullptr) continue;
      // Each glyph is rounded down by itself, as in drawing: widths 9 and 7 at scale 1 give 4 + 3
      // = 7, not 8.
      lW += (int32_t)(fn_ulGlyphWidth(p_st) >> lScale);
      const int32_t lGh = (int32_t)((p_st->ulHeight & C_ulGlyphWidthMask) >> lScale);
      if (lGh > lH) lH = lGh;
    }
  }
  if (p_lHeight) *p_lHeight = lH;
  if (p_lWidth) *p_lWidth = lW;
}

int32_t FNT_fn_lFindFont(const char *szName) {
  if (szName == nullptr) return -1;
  for (int32_t i = 0; i < g_lFontCount && i < C_lNbMaxFonts; ++i)
    if (fn_bSameNameNoCase(g_a_szFontNames[i], szName)) return i;
  return -1;
}

int32_t FNT_fn_lGetFontIndex(const char *szName) {
  const int32_t l = FNT_fn_lFindFont(szName);
  // An unknown name gives the index just past the last font, which the drawing functions reject as
  // long as no further font is read.
  return l < 0 ? g_lFontCount : l;
}

// lY is the bottom edge of the text. Alignment 2 ends the text at lX, 3 centres it on lX and other
// values start it there. The result is the pen position after the last glyph drawn, which for
// alignment 2 is the left end.
int32_t FNT_fn_lDrawTextAligned(int32_t lX, int32_t lY, int32_t lAlignment, int32_t lFont, const char *szText,
                                uint32_t ulAlphaBits, int32_t lScale) {
  const stFont *p_stFont = fn_p_stRaceFont(lFont);
  if (p_stFont == nullptr || p_stFont->a_p_stGlyphs == nullptr || szText == nullptr) return 0;
  if (lScale < 0 || lScale > 30) return lX;
  float fAlpha;
  // The alpha arrives as the bit pattern of a float, so it is copied, not converted: 0x437F0000 is
  // 255.0.
  std::memcpy(&fAlpha, &ulAlphaBits, sizeof fAlpha);
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
  guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
  const size_t ulLen = std::strlen(szText);
  const bool bRight = lAlignment == 2;
  if (lAlignment == 3) {
    int32_t lH = 0, lW = 0;
    FNT_fn_vMeasureText(p_stFont, szText, lScale, &lH, &lW);
    // A text 50 wide centred on 320 starts at 295 and returns 345.
    lX -= lW / 2;
  }
  for (size_t k = 0; k < ulLen; ++k) {
    // Right alignment walks the text backwards, moving the pen left before each glyph. With widths
    // 8 then 10 and lX at 100, the last glyph covers 90 to 100, the first 82 to 90, and 82 is
    // returned.
    const uint8_t uc = (uint8_t)szText[bRight ? ulLen - 1 - k : k];
    const stGlyph *p_st = FNT_fn_p_stGetFontGlyph(p_stFont, uc);
    if (p_st == nullptr) continue;
    const int32_t lFullW = (int32_t)fn_ulGlyphWidth(p_st), lFullH = (int32_t)p_st->ulHeight;
    const int32_t lW = lFullW >> lScale, lH = lFullH >> lScale;
    if (bRight) lX -= lW;
    if (fn_bTextureGlyph(p_st))
      fn_vDrawGlyphQuad((const stGlyphTexture *)p_st->p_vData, (float)lX, (float)(lY - lH), (float)(lX + lW), (float)lY,
                        (float)lFullW, (float)lFullH, fAlpha);
    if (!bRight) lX += lW;
  }
  // Puts back opaque blending, so what is drawn next does not inherit the text's.
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
  return lX;
}

// Size 0 draws at full size and 1 at half; other sizes draw nothing. lY is the bottom edge, and
// both texture and pixel glyphs are handled.
void FNT_fn_vDrawText(const stFont *p_stFont, int32_t lX, int32_t lY, const char *szText, int32_t lSize) {
  if (p_stFont == nullptr || p_stFont->a_p_stGlyphs == nullptr || szText == nullptr) return;
  if (lSize != 0 && lSize != 1) return;
  // Mend: rows as wide as the open screen and clipped to it; a fixed 640x480 put every glyph
  // row of a wider screen at the wrong place and clipped away the glyphs right of x 640.
  const int32_t lScreenW = fn_lScreenW(), lScreenH = fn_lScreenH();
  g_lGlyphBlitPitch = 2 * lScreenW;
  bool bBlendChanged = false;
  for (const char *p_c = szText; *p_c; ++p_c) {
    const stGlyph *p_st = FNT_fn_p_stGetFontGlyph(p_stFont, (uint8_t)*p_c);
    if (p_st == nullptr) continue;
    // A text drawn for an overlay action fades with the action over one second.
    float fAlpha = 255.0f;
    const stOverlayActionFade *p_stFade = HAB_fn_p_stCurrentActionFade();
    if (p_stFade != nullptr && (p_stFade->lState == 1 || p_stFade->lState == 2)) {
      // The clock runs in 65536ths: 0 gives 255, 32768 gives 127.5 and 65536 gives 0.
      fAlpha = (float)(255.0 * (1.0 - (double)p_stFade->lClock / 65536.0));
      // State 1 swaps the blend factors, so the same falling alpha makes the text appear, while in
      // state 2 it makes the text vanish.
      if (p_stFade->lState == 1)
        grAlphaBlendFunction(GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
      else grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
      bBlendChanged = true;
    }
    const int32_t lW = (int32_t)fn_ulGlyphWidth(p_st), lH = (int32_t)p_st->ulHeight;
    const int32_t lDrawW = lSize == 0 ? lW : lW / 2, lDrawH = lSize == 0 ? lH : lH / 2;
    const int32_t lTop = lY - lDrawH;
    if (fn_bTextureGlyph(p_st)) {
      fn_vDrawGlyphQuad((const stGlyphTexture *)p_st->p_vData, (float)lX, (float)lTop, (float)(lX + lDrawW),
                        (float)(lTop + lDrawH), (float)lW, (float)lH, fAlpha);
    } else if (g_p_wScreenBuffer != nullptr && lX >= 0 && lTop >= 0 && lX + lDrawW <= lScreenW &&
               lTop + lDrawH <= lScreenH && lW <= C_lGlyphSourcePitch) {
      // Pixel glyphs are written only when they fit wholly on the screen, as the blits do no
      // clipping. The pitch is halved because the pointer steps in 16-bit pixels.
      uint16_t *p_uwDest = g_p_wScreenBuffer + (size_t)lTop * (size_t)(g_lGlyphBlitPitch / 2) + (size_t)lX;
      if (lSize == 0) BLT_fn_vBlit8To16(lH, lW, (const uint8_t *)p_st->p_vData, p_uwDest);
      else BLT_fn_vBlitHalf8To16(lH, lW, (const uint8_t *)p_st->p_vData, p_uwDest);
    }
    // The pen also moves past a glyph that was left out at the screen's edge, so the following
    // ones keep their places.
    lX += lDrawW;
  }
  if (bBlendChanged) grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
}

void FNT_fn_vDrawText(int32_t lFont, int32_t lX, int32_t lY, const char *szText, int32_t lSize) {
  FNT_fn_vDrawText(fn_p_stRaceFont(lFont), lX, lY, szText, lSize);
}

void BLT_fn_vBlit8To16(int32_t lRows, int32_t lColumns, const uint8_t *p_ucSource, uint16_t *p_uwDest) {
  const int32_t lPitch = g_lGlyphBlitPitch / 2;
  for (int32_t y = 0; y < lRows; ++y)
    for (int32_t x = 0; x < lColumns; ++x) {
      const uint8_t uc = p_ucSource[y * C_lGlyphSourcePitch + x];
      // Pixel value 0 is transparent and leaves the screen as it was.
      if (uc != 0) p_uwDest[y * lPitch + x] = g_a_uwGlyphColours[uc];
    }
}

// Halves a glyph by taking every second pixel of every second row, without averaging. lRows and
// lColumns are the full source size; an odd last row or column is dropped, which matches the
// halved size the caller checked.
void BLT_fn_vBlitHalf8To16(int32_t lRows, int32_t lColumns, const uint8_t *p_ucSource, uint16_t *p_uwDest) {
  const int32_t lPitch = g_lGlyphBlitPitch / 2;
  for (int32_t y = 0; y < lRows / 2; ++y)
    for (int32_t x = 0; x < lColumns / 2; ++x) {
      // Destination row 3, column 5 reads source row 6, column 10, which is byte 6 * 256 + 10 =
      // 1546.
      const uint8_t uc = p_ucSource[2 * y * C_lGlyphSourcePitch + 2 * x];
      if (uc != 0) p_uwDest[y * lPitch + x] = g_a_uwGlyphColours[uc];
    }
}
