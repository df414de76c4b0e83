// The menus' picture files: 16-bit menu images, bitmap fonts made of them, GDI font
// files and the cursor animation file. Images, glyphs and frames are allocated in the
// dynamic mode of the memory manager.
#pragma once
#include <cstdint>
#include <cstdio>

#include "menus/menu_scene.h"

// Sides of a menu image, in pixels.
constexpr int32_t C_lMenuImageMinSide = 1, C_lMenuImageMaxSide = 2048;
// A bitmap font: the characters 32 to 255, an entry without glyph, the default spacings.
constexpr int32_t C_lMenuFontFirstChar = 32;
constexpr int32_t C_lMenuFontNbGlyphs = 224;
constexpr uint16_t C_uwMenuNoGlyph = 0x8000;
constexpr uint16_t C_uwMenuDefaultSpacing = 3;
constexpr uint8_t C_ucMenuCaretChar = 128;
// A GDI font file: the font description, then the text colour.
constexpr size_t C_ulGdiFontRecordSize = 60;
constexpr size_t C_ulGdiFontFileSize = 64;
constexpr size_t C_ulGdiFaceSize = 32;
// The cursor file under the menu folder.
constexpr const char *C_szMenuCursorFile = "CURSOR\\cursor.txt";

struct stMenuImage {
  float fWidth;
  float fHeight;
  uint16_t uwColourKey; // 5-6-5
  uint16_t *p_uwPixels; // width x height 5-6-5 pixels, top row first
  uint8_t bHasTransparency;
};

// A glyph: a sprite whose data is the glyph's image, and the glyph's descent.
struct stMenuGlyph {
  stMenu2DObject stSprite;
  int32_t lOffset;
};

struct stMenuGlyphFont {
  stMenuGlyph *a_p_stGlyphs[C_lMenuFontNbGlyphs]; // characters 32 to 255, null: no glyph
  uint16_t uwAscent;
  uint16_t uwDescent;
  uint16_t uwCharSpacing;
  uint16_t uwLineSpacing;
};

// A GDI font file's description, field for field.
struct stMenuGdiFontDesc {
  int32_t lHeight, lWidth, lEscapement, lOrientation, lWeight;
  uint8_t ucItalic, ucUnderline, ucStrikeOut, ucCharSet, ucOutPrecision, ucClipPrecision, ucQuality, ucPitchAndFamily;
  char szFace[C_ulGdiFaceSize];
};

struct stMenuGdiFont {
  int32_t hFont;     // an index of the font table (menus/menu_gdi.h), 0 for none
  uint32_t ulColour; // 0x00BBGGRR
};

struct stMenuCursorFrame {
  float fHotSpotX; // first frame only
  float fHotSpotY; // first frame only
  stMenuImage stImage;
  stMenuCursorFrame *p_stNext;
};

// Reads an image at the file's position; 1 on success. A short file is warning 4, a
// failed allocation warning 3; both give 0 and leave the record unfilled.
uint8_t Menu_fn_bReadImage(FILE *p_xFile, stMenuImage *p_stImage);
// The loaders: a missing file is warning 5 and 0; a failed allocation warning 3 and 0; a
// damaged file (short, or a side outside 1 to 2048) is the fatal file error naming it.
bool Menu_fn_bLoadImageFile(const char *szPath, stMenuImage *p_stImage);
bool Menu_fn_bLoadBitmapFont(const char *szPath, stMenuGlyphFont *p_stFont);
bool Menu_fn_bLoadGdiFont(const char *szPath, stMenuGdiFont *p_stFont);
bool Menu_fn_bLoadAnimationFile(const char *szFolder, const char *szName, stMenuCursorFrame *p_stFirst);
void Menu_fn_vFreeAnimation(stMenuCursorFrame *p_stFirst);
// Frees the pixels of an image (the record stays, empty).
void Menu_fn_vFreeImagePixels(stMenuImage *p_stImage);
// Frees every glyph of a font with its image (the record stays, without glyphs).
void Menu_fn_vFreeFontGlyphs(stMenuGlyphFont *p_stFont);
// The glyph of a character, null when the font has none.
stMenuGlyph *Menu_fn_p_stGetGlyph(const stMenuGlyphFont *p_stFont, uint8_t ucChar);
// A 5-5-5 pixel as 5-6-5 (green's low bit 0).
constexpr uint16_t Menu_fn_uw555To565(uint16_t uw) {
  return static_cast<uint16_t>(((uw >> 10) & 31) << 11 | ((uw >> 5) & 31) << 6 | (uw & 31));
}
