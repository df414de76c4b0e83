// Fuzz targets of the menus' picture files and text layout: menu images, bitmap fonts,
// GDI font files, the cursor file (with two frame images beside it), PCX pictures, and
// the layout and drawing of texts of any string, box and flags (every layout must end).
#include <cstring>
#include <string>
#include <vector>

#include "core/mmg.h"
#include "fuzz/fuzz_harness.h"
#include "menus/menu_gdi.h"
#include "menus/menu_image.h"
#include "menus/menu_palette.h"
#include "menus/menu_text.h"
#include "platform/plat_path.h"
#include "tools/writers/menu_picture_writer.h"

namespace {

// Feeds input bytes to the menu readers through files in the harness's installation folder, and to
// the text layout directly. A run function writes its input under a fixed name, loads it and frees
// the result; its seed function builds well-formed files with the writers. Guards free what fonts
// and cursors hold even when a fatal error unwinds the run. The cursor run and the layout run keep
// static state, so their helper files are made on the first input only.
std::string fn_szPath(const char *szName) { return FZ_fn_szInstall() + "/" + szName; }

void fn_vWrite(const char *szName, const uint8_t *p_uc, size_t ul) { FZ_fn_bWriteBytes(fn_szPath(szName), p_uc, ul); }

stWrtMenuImage fn_stImage(uint16_t w, uint16_t h) {
  stWrtMenuImage st;
  st.uwWidth = w;
  st.uwHeight = h;
  st.uwKey = 0x1234;
  // Gives the repeating values 0, 2, 4, 1, 3: neighbours in a row differ, and no pixel equals
  // uwKey.
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) st.a_uwPixels.push_back(static_cast<uint16_t>(i * 37 % 5));
  return st;
}

// What a load left behind is given back whatever way the run ends.
struct stFontGuard {
  // Not owned: only the glyphs are freed, so the font must outlive the guard.
  stMenuGlyphFont *p_st;
  ~stFontGuard() { Menu_fn_vFreeFontGlyphs(p_st); }
};
// Shared by the cursor runs; the guard empties it after each, so no frame of one input is seen by
// the next.
stMenuCursorFrame s_stCursor;
struct stCursorGuard {
  ~stCursorGuard() {
    Menu_fn_vFreeAnimation(&s_stCursor);
    s_stCursor = stMenuCursorFrame{};
  }
};

} // namespace

void FZ_fn_vRunMenuImage(const uint8_t *p_uc, size_t ul) {
  fn_vWrite("fuzz.img", p_uc, ul);
  stMenuImage stImage{};
  // The pixels are freed only after a successful load.
  if (Menu_fn_bLoadImageFile(fn_szPath("fuzz.img").c_str(), &stImage)) Menu_fn_vFreeImagePixels(&stImage);
}

void FZ_fn_vSeedMenuImage(std::vector<tdaFzBytes> *p_a) {
  p_a->push_back(WRT_fn_aBuildMenuImage(fn_stImage(3, 2)));
  p_a->push_back(WRT_fn_aBuildMenuImage(fn_stImage(1, 1)));
}

void FZ_fn_vRunMenuFont(const uint8_t *p_uc, size_t ul) {
  fn_vWrite("fuzz.mbf", p_uc, ul);
  stMenuGlyphFont stFont{};
  // Set up before the load, so that glyphs read before a fatal error are freed too. Being declared
  // after stFont, it is destroyed first.
  const stFontGuard stGuard{&stFont};
  Menu_fn_bLoadBitmapFont(fn_szPath("fuzz.mbf").c_str(), &stFont);
}

void FZ_fn_vSeedMenuFont(std::vector<tdaFzBytes> *p_a) {
  p_a->push_back(WRT_fn_aBuildBitmapFont(WRT_fn_stSampleBitmapFont(1, 0x7FFF, 0)));
  stWrtBitmapFont stFew;
  // A font with few glyphs and no spacings, for the paths the full sample does not take.
  stFew.a_stGlyphs[1] = {3, fn_stImage(2, 4)};
  stFew.bSpacings = false;
  p_a->push_back(WRT_fn_aBuildBitmapFont(stFew));
}

void FZ_fn_vRunGdiFont(const uint8_t *p_uc, size_t ul) {
  fn_vWrite("fuzz.mtf", p_uc, ul);
  stMenuGdiFont stFont{};
  if (!Menu_fn_bLoadGdiFont(fn_szPath("fuzz.mtf").c_str(), &stFont)) return;
  stMenuSurface stSurface{};
  std::vector<uint16_t> a_uw(64 * 32);
  // The pitch is in bytes: 64 pixels of 2 bytes each.
  stSurface = {a_uw.data(), 64 * 2, 64, 32, nullptr};
  // Reaches past the surface's left and right edges (-3 and 70 against 0 and 64), so the drawing
  // has to clip.
  const int32_t a4_lRect[4] = {-3, 2, 70, 30};
  Menu_fn_vDrawTextInRect(&stSurface, stFont.hFont, stFont.ulColour, "Wg\nx y", a4_lRect, C_lDtWordBreak);
  Menu_fn_vDeleteFont(stFont.hFont);
}

void FZ_fn_vSeedGdiFont(std::vector<tdaFzBytes> *p_a) {
  stWrtGdiFont st;
  p_a->push_back(WRT_fn_aBuildGdiFont(st));
  st.lHeight = -40;
  st.lWeight = 700;
  st.ucItalic = st.ucUnderline = st.ucStrikeOut = 1;
  p_a->push_back(WRT_fn_aBuildGdiFont(st));
}

void FZ_fn_vRunMenuCursor(const uint8_t *p_uc, size_t ul) {
  const std::string szFolder = FZ_fn_szInstall() + "/";
  static bool s_bImages = false;
  // The images do not depend on the input, so they are written once; only cursor.txt changes from
  // run to run.
  if (!s_bImages) {
    PLT_fn_bCreateDirectories((szFolder + "CURSOR").c_str());
    WRT_fn_bWriteMenuImage(szFolder + "a.img", fn_stImage(2, 2));
    WRT_fn_bWriteMenuImage(szFolder + "b.img", fn_stImage(3, 1));
    WRT_fn_bWriteMenuImage(szFolder + "bad.img", fn_stImage(4, 4), 9);
    s_bImages = true;
  }
  fn_vWrite("CURSOR/cursor.txt", p_uc, ul);
  const stCursorGuard stGuard;
  s_stCursor = stMenuCursorFrame{};
  Menu_fn_bLoadAnimationFile(szFolder.c_str(), C_szMenuCursorFile, &s_stCursor);
}

void FZ_fn_vSeedMenuCursor(std::vector<tdaFzBytes> *p_a) {
  // The seeds name the images written by the run function, so their frames can be found; a.img
  // appears twice to cover a repeated frame.
  p_a->push_back(WRT_fn_aBuildCursorFile({{"0", "16", "8", "a.img", "b.img", "a.img"}, true, false}));
  p_a->push_back(WRT_fn_aBuildCursorFile({{"0", "1.5", "2e1", "b.img"}, true, true}));
}

void FZ_fn_vRunPcx(const uint8_t *p_uc, size_t ul) {
  fn_vWrite("fuzz.pcx", p_uc, ul);
  uint16_t uwWidth = 0, uwHeight = 0;
  // The harness has selected the race block; the picture is to come from dynamic memory instead.
  MEM_fn_vSelectDynamic();
  if (uint8_t *p_ucPixels = fn_p_ucReadPCX(fn_szPath("fuzz.pcx").c_str(), &uwWidth, &uwHeight)) {
    // Selected again because the reader may have changed the selection, and the pixels must go
    // back to the memory they came from.
    MEM_fn_vSelectDynamic();
    MEM_fn_vFree(p_ucPixels);
  }
}

void FZ_fn_vSeedPcx(std::vector<tdaFzBytes> *p_a) {
  stWrtPcx st;
  st.uwXMax = 4;
  st.uwYMax = 2;
  st.uwBytesPerLine = 6;
  // Three lines of 6 bytes. The first 9 bytes are 7, the others run from 0xCA to 0xD2: PCX uses
  // values with both top bits set as run counts, so such pixels have to be stored as runs.
  for (int i = 0; i < 18; ++i) st.a_ucLines.push_back(static_cast<uint8_t>(i < 9 ? 7 : 0xC1 + i));
  p_a->push_back(WRT_fn_aBuildPcx(st));
}

// Input: flags (byte 0), mode and inverse (byte 1), caret (byte 2), the extent's and the
// box's left, top, width and height (bytes 3 to 10, signed), then the text.
void FZ_fn_vRunTextLayout(const uint8_t *p_uc, size_t ul) {
  static stMenuGlyphFont s_stFont{};
  static bool s_bFont = false;
  if (!s_bFont) {
    const std::string szPath = fn_szPath("layout.mbf");
    stWrtBitmapFont stFont = WRT_fn_stSampleBitmapFont(2, 0x7FFF, 0);
    // A glyph wider than most boxes, and a glyph whose offset passes its height.
    stFont.a_stGlyphs['~' - 32] = {0, fn_stImage(90, 3)};
    // Glyphs are indexed from the space character, so code 200 is entry 168, as '~' (126) is entry
    // 94.
    stFont.a_stGlyphs[200 - 32] = {40, fn_stImage(3, 5)};
    WRT_fn_bWriteBitmapFont(szPath, stFont);
    s_bFont = Menu_fn_bLoadBitmapFont(szPath.c_str(), &s_stFont);
  }
  // Exactly 11 bytes is enough and gives an empty text.
  if (ul < 11 || !s_bFont) return;
  const std::string szText(reinterpret_cast<const char *>(p_uc + 11), ul - 11);
  auto fn_fAt = [&](size_t i) { return static_cast<float>(static_cast<int8_t>(p_uc[i])); };
  float a8_fExtent[8], a8_fBox[8];
  // Corners in the order top left, top right, bottom right, bottom left.
  auto fn_vRect = [](float *a8, float x, float y, float w, float h) {
    const float a[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
    std::memcpy(a8, a, sizeof a);
  };
  // Adding 64 gives sizes from -64 to 191: a zero byte means 64, and 0xC0 (-64) gives an empty
  // side, so empty and reversed boxes occur as well.
  fn_vRect(a8_fExtent, fn_fAt(3), fn_fAt(4), fn_fAt(5) + 64, fn_fAt(6) + 64);
  fn_vRect(a8_fBox, fn_fAt(7), fn_fAt(8), fn_fAt(9) + 64, fn_fAt(10) + 64);
  stMenuText stText{};
  stText.a8_fExtent = a8_fExtent;
  stText.a8_fBox = a8_fBox;
  stText.p_vFont = &s_stFont;
  stText.lFlags = p_uc[0] & 0x3F;
  stText.ucMode = p_uc[1] & 3;
  stText.ucInverse = (p_uc[1] >> 2) & 1;
  stText.lCaret = p_uc[2];
  stText.szText = szText.c_str();
  // Byte 1 holds the mode in bits 0-1, inverse in bit 2 and the blink state in bit 3: 0x09 is mode
  // 1, not inverse, blink on.
  g_ucMenuBlink = (p_uc[1] >> 3) & 1;
  std::vector<uint16_t> a_uw(96 * 64);
  stMenuSurface stSurface{a_uw.data(), 96 * 2, 96, 64, nullptr};
  Menu_fn_vDrawBitmapText(&stSurface, &stText);
  Menu_fn_lMeasureText(&stText);
  Menu_fn_vMeasureTextWidth(&stText);
  // Drawn a second time, so that the drawing also runs on whatever the measuring calls left in
  // stText.
  Menu_fn_vDrawBitmapText(&stSurface, &stText);
}

void FZ_fn_vSeedTextLayout(std::vector<tdaFzBytes> *p_a) {
  const char *a_sz[] = {"abc def", "a\r\nb\rc~d", "word-break  many   spaces and a longer line of text"};
  // Four flag values with three texts make 12 seeds. Their zero position and size bytes give a 64
  // by 64 extent and box at the origin.
  for (uint8_t ucFlags : {0x10, 0x01, 0x16, 0x2A})
    for (const char *sz : a_sz) {
      tdaFzBytes a_uc = {ucFlags, 0x09, 2, 0, 0, 0, 0, 0, 0, 0, 0};
      a_uc.insert(a_uc.end(), sz, sz + std::strlen(sz));
      p_a->push_back(a_uc);
    }
}
