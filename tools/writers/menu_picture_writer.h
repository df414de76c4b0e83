// Writers of the menus' picture files: menu images (from pixels or a PNG), bitmap fonts
// (also the sample one from the game's dot face), GDI font files, cursor files, 8-bit
// PCX pictures and the menu font bank "Fnt_Menu.Bft"; and a menu image dumped as a PNG.
// Each writes what it is given, so damaged files can be made too.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A menu image: 5-5-5 pixels top row first (0 is transparent); the file stores the rows
// bottom row first.
struct stWrtMenuImage {
  uint16_t uwWidth = 0;
  uint16_t uwHeight = 0;
  uint16_t uwKey = 0;
  std::vector<uint16_t> a_uwPixels;
};
std::vector<uint8_t> WRT_fn_aBuildMenuImage(const stWrtMenuImage &stImage);
// ulTruncateTo non-zero: the file is cut to that many bytes.
bool WRT_fn_bWriteMenuImage(const std::string &szPath, const stWrtMenuImage &stImage, size_t ulTruncateTo = 0);
// An 8-bit RGB PNG as a menu image: each colour to 5-5-5, the key colour to 0.
bool WRT_fn_bMenuImageFromPng(const std::string &szPng, uint32_t ulKeyRgb, stWrtMenuImage *p_stImage);
// 5-6-5 pixels (top row first) as an 8-bit RGB PNG.
bool WRT_fn_bWritePng565(const std::string &szPath, int32_t lWidth, int32_t lHeight, const uint16_t *p_uwPixels);
// Reads an 8-bit RGB PNG (filters 0 to 4) into 3 bytes a pixel.
bool WRT_fn_bReadPngRgb(const std::string &szPath, int32_t *p_lWidth, int32_t *p_lHeight, std::vector<uint8_t> *p_a_uc);

// A bitmap font: per character 32 to 255 a baseline offset (0x8000: no glyph) and an image.
struct stWrtMenuGlyph {
  uint16_t uwOffset = 0x8000;
  stWrtMenuImage stImage;
};
struct stWrtBitmapFont {
  std::array<stWrtMenuGlyph, 224> a_stGlyphs;
  bool bSpacings = true; // the two spacing words at the end
  uint16_t uwCharSpacing = 1;
  uint16_t uwLineSpacing = 2;
};
std::vector<uint8_t> WRT_fn_aBuildBitmapFont(const stWrtBitmapFont &stFont);
bool WRT_fn_bWriteBitmapFont(const std::string &szPath, const stWrtBitmapFont &stFont, size_t ulTruncateTo = 0);
// The game's dot face as a bitmap font: glyphs of 5 x 7 dots of iScale pixels for the
// codes 32 to 126 in uwInk on transparent pixels, a caret (code 128) of iScale x 9 dots.
stWrtBitmapFont WRT_fn_stSampleBitmapFont(int iScale, uint16_t uwInk, uint16_t uwKey);

// A GDI font file: the description field by field, then the colour 0x00BBGGRR.
struct stWrtGdiFont {
  int32_t lHeight = 16, lWidth = 0, lEscapement = 0, lOrientation = 0, lWeight = 400;
  uint8_t ucItalic = 0, ucUnderline = 0, ucStrikeOut = 0, ucCharSet = 0, ucOutPrecision = 0, ucClipPrecision = 0,
          ucQuality = 0, ucPitchAndFamily = 0;
  std::string szFace = "Arial";
  uint32_t ulColour = 0x00FFFFFF;
};
std::vector<uint8_t> WRT_fn_aBuildGdiFont(const stWrtGdiFont &stFont);
bool WRT_fn_bWriteGdiFont(const std::string &szPath, const stWrtGdiFont &stFont, size_t ulTruncateTo = 0);

// A cursor file: the lines, scrambled with the menu text key, each ended by a line feed
// (but the last when bLastNewline is false). bTextMode: a raw carriage return is written
// before every stored line feed byte, as a text-mode write does.
struct stWrtCursorFile {
  std::vector<std::string> a_szLines;
  bool bLastNewline = true;
  bool bTextMode = false;
};
std::vector<uint8_t> WRT_fn_aBuildCursorFile(const stWrtCursorFile &stFile);
bool WRT_fn_bWriteCursorFile(const std::string &szPath, const stWrtCursorFile &stFile);

// An 8-bit PCX picture: the header's window and bytes per line, the pixels of each line
// (bytes per line of them, top line first) run-length encoded, then the marker and the
// palette.
struct stWrtPcx {
  uint16_t uwXMin = 0, uwYMin = 0, uwXMax = 0, uwYMax = 0;
  uint16_t uwBytesPerLine = 0;
  std::vector<uint8_t> a_ucLines; // bytes per line x height
  std::vector<uint8_t> a_ucPalette = std::vector<uint8_t>(768, 0);
  uint8_t ucPaletteMark = 0x0C;
  size_t ulTruncateTo = 0;
};
std::vector<uint8_t> WRT_fn_aBuildPcx(const stWrtPcx &stPcx);
bool WRT_fn_bWritePcx(const std::string &szPath, const stWrtPcx &stPcx);

// The menu font bank "Fnt_Menu.BP3" in the fonts folder (menus' form): one project and the
// three fonts of the overlay screens, cut from the sample overlay page.
bool WRT_fn_bWriteMenuFontBank();
