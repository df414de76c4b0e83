// Bitmap fonts: glyphs are rectangles of a texture page drawn as textured, alpha-blended
// quads; a font is read from a texture bank. Also the race font table and the blitters
// of software glyphs.
#pragma once
#include <cstddef>
#include <cstdint>

struct stKSBFFile;

constexpr int32_t C_lNbMaxFonts = 50;
constexpr int32_t C_lFontNameLength = 256;
// Top four bits of a glyph width: the glyph is held in a texture.
constexpr uint32_t C_ulGlyphTextureMark = 0xF0000000u;
constexpr uint32_t C_ulGlyphWidthMask = 0x0FFFFFFFu;
// The only page fonts are cut from.
inline constexpr const char *C_szFontPage = "habiz9.PAG";

struct stGlyphTexture {
  int32_t lTexture;
  float fS0;
  float fT0;
};

struct stGlyph {
  uint32_t ulWidth; // with C_ulGlyphTextureMark for a texture glyph
  uint32_t ulHeight;
  void *p_vData; // stGlyphTexture, or 8-bit pixels in rows of 256 bytes
};

struct stFont {
  uint8_t ucFirst;
  uint8_t ucLast;
  stGlyph **a_p_stGlyphs; // ucLast - ucFirst + 1 entries, null: no glyph
};

// Race font table, filled by the race texture bank in bank order.
extern stFont *g_p_stFonts;
// The fonts of the menu form of the banks.
extern stFont g_a_stMenuFonts[C_lNbMaxFonts];
extern char g_a_szFontNames[C_lNbMaxFonts][C_lFontNameLength];
extern int32_t g_lFontCount;
// Colours of software glyph pixels (index 0 is transparent); the 2D layer's table.
extern uint16_t g_a_uwGlyphColours[256];

void FNT_fn_vReadFont(stKSBFFile *p_stFile, stFont *p_stFont);
stGlyph *FNT_fn_p_stCreateGlyph(const char *szPage, int32_t lTexture, int32_t lX0, int32_t lY0, int32_t lX1,
                                int32_t lY1);
// x is the left end, y the bottom line; size 0 full, 1 half, other values draw nothing.
void FNT_fn_vDrawText(const stFont *p_stFont, int32_t lX, int32_t lY, const char *szText, int32_t lSize);
// The same with a font of the race font table (nothing for an index outside it).
void FNT_fn_vDrawText(int32_t lFont, int32_t lX, int32_t lY, const char *szText, int32_t lSize);
// Alignment 1 left, 2 right, 3 centred; alpha 0..255 given by its float bits. Returns
// the x reached (right end, or left end for right-aligned text); 0 without glyph table.
int32_t FNT_fn_lDrawTextAligned(int32_t lX, int32_t lY, int32_t lAlignment, int32_t lFont, const char *szText,
                                uint32_t ulAlphaBits, int32_t lScale);
void FNT_fn_vMeasureText(const stFont *p_stFont, const char *szText, int32_t lScale, int32_t *p_lHeight,
                         int32_t *p_lWidth);
int32_t FNT_fn_lFindFont(const char *szName);
int32_t FNT_fn_lGetFontIndex(const char *szName);
// The glyph of a character, null when the font has none.
const stGlyph *FNT_fn_p_stGetFontGlyph(const stFont *p_stFont, uint8_t ucChar);

// Empties the race font table (a new bank replaces it).
void FNT_fn_vClearFonts();
// Installs the banks' font readers, which fill the race and the menu font tables.
void FNT_fn_vInstallBankFontReader();

// Software glyph blitters into a 16-bit buffer, source rows 256 bytes apart, destination
// rows g_lBlitPitch bytes apart, index 0 skipped.
void BLT_fn_vBlit8To16(int32_t lRows, int32_t lColumns, const uint8_t *p_ucSource, uint16_t *p_uwDest);
void BLT_fn_vBlitHalf8To16(int32_t lRows, int32_t lColumns, const uint8_t *p_ucSource, uint16_t *p_uwDest);
