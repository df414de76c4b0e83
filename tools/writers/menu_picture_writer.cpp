// Writers of the menus' picture files.
#include "tools/writers/menu_picture_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "menus/menu_face.h"
#include "menus/menu_scramble.h"
#include "tools/writers/hud_font.h"
#include "tools/writers/ksbf_writer.h"
#include "tools/writers/texture_project.h"
#include "tools/writers/texture_samples.h"

namespace {

// Appends the low 16 bits, low byte first; higher bits are dropped, which fn_vPush32 and the
// PNG-free formats here rely on.
void fn_vPush16(std::vector<uint8_t> &a_uc, uint32_t ul) {
  a_uc.push_back(static_cast<uint8_t>(ul));
  a_uc.push_back(static_cast<uint8_t>(ul >> 8));
}

void fn_vPush32(std::vector<uint8_t> &a_uc, uint32_t ul) {
  fn_vPush16(a_uc, ul & 0xFFFF);
  fn_vPush16(a_uc, ul >> 16);
}

// High byte first, the order PNG uses for lengths, sizes and checksums; the menu formats use the
// low-byte-first helpers instead.
void fn_vPushBig32(std::vector<uint8_t> &a_uc, uint32_t ul) {
  for (int i = 3; i >= 0; --i) a_uc.push_back(static_cast<uint8_t>(ul >> (8 * i)));
}

// A limit of 0 means no cut, and one at or beyond the size changes nothing, so the file is never
// padded. The bytes are taken by value, so the cut leaves the caller's vector alone.
bool fn_bWriteCut(const std::string &szPath, std::vector<uint8_t> a_uc, size_t ulTruncateTo) {
  if (ulTruncateTo != 0 && ulTruncateTo < a_uc.size()) a_uc.resize(ulTruncateTo);
  return WRT_fn_bWriteFileBytes(szPath, a_uc);
}

uint32_t fn_ulBig32(const uint8_t *p) {
  // The casts come before the shifts because a byte promotes to signed int, where a top byte of
  // 0x80 or more would not fit after shifting by 24.
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

// szType must hold at least four characters, as exactly four are copied.
void fn_vPngChunk(std::vector<uint8_t> &a_uc, const char *szType, const std::vector<uint8_t> &a_ucData) {
  fn_vPushBig32(a_uc, static_cast<uint32_t>(a_ucData.size()));
  // Taken after the length is pushed, because the chunk's CRC covers the type and the data but not
  // the length.
  const size_t ulStart = a_uc.size();
  a_uc.insert(a_uc.end(), szType, szType + 4);
  a_uc.insert(a_uc.end(), a_ucData.begin(), a_ucData.end());
  fn_vPushBig32(a_uc, static_cast<uint32_t>(crc32(0, a_uc.data() + ulStart, static_cast<uInt>(a_uc.size() - ulStart))));
}

} // namespace

// The header is three words: width, height, key. The height is written as given and not compared
// with the pixels, so the two can disagree.
std::vector<uint8_t> WRT_fn_aBuildMenuImage(const stWrtMenuImage &stImage) {
  std::vector<uint8_t> a_uc;
  fn_vPush16(a_uc, stImage.uwWidth);
  fn_vPush16(a_uc, stImage.uwHeight);
  fn_vPush16(a_uc, stImage.uwKey);
  // Bottom row first; the pixels given decide how many are written.
  const size_t ulWidth = stImage.uwWidth;
  // A partial last row is dropped: 10 pixels at width 4 give 2 rows, 8 pixels. Width 0 would
  // divide by zero, so it yields the header alone.
  const size_t ulRows = ulWidth ? stImage.a_uwPixels.size() / ulWidth : 0;
  for (size_t r = ulRows; r-- > 0;)
    for (size_t x = 0; x < ulWidth; ++x) fn_vPush16(a_uc, stImage.a_uwPixels[r * ulWidth + x]);
  return a_uc;
}

bool WRT_fn_bWriteMenuImage(const std::string &szPath, const stWrtMenuImage &stImage, size_t ulTruncateTo) {
  return fn_bWriteCut(szPath, WRT_fn_aBuildMenuImage(stImage), ulTruncateTo);
}

// Gathers the chunks first, then inflates and unfilters them in one go. The size outputs are set
// only on success, but *p_a_uc may already be overwritten when a bad filter byte makes it return
// false.
bool WRT_fn_bReadPngRgb(const std::string &szPath, int32_t *p_lWidth, int32_t *p_lHeight,
                        std::vector<uint8_t> *p_a_uc) {
  std::ifstream xIn(szPath, std::ios::binary);
  if (!xIn) return false;
  const std::vector<uint8_t> a_uc((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
  static const uint8_t a_ucSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (a_uc.size() < 8 || !std::equal(a_ucSignature, a_ucSignature + 8, a_uc.begin())) return false;
  int32_t w = 0, h = 0;
  std::vector<uint8_t> a_ucZ;
  // 12 is the smallest chunk: length, type and CRC of 4 bytes each. Fewer bytes than that at the
  // end are ignored.
  for (size_t ul = 8; ul + 12 <= a_uc.size();) {
    const uint32_t ulLength = fn_ulBig32(&a_uc[ul]);
    // Must precede any use of the data: it guarantees that the whole chunk, CRC included, lies
    // inside the file.
    if (ul + 12 + static_cast<size_t>(ulLength) > a_uc.size()) return false;
    const std::string szType(reinterpret_cast<const char *>(&a_uc[ul + 4]), 4);
    const uint8_t *p_ucData = &a_uc[ul + 8];
    if (szType == "IHDR") {
      // Bytes 8, 9 and 12 are bit depth, colour type and interlace; only 8-bit RGB without
      // interlacing passes, which is what the 3-byte steps below assume.
      if (ulLength < 13 || p_ucData[8] != 8 || p_ucData[9] != 2 || p_ucData[12] != 0) return false;
      w = static_cast<int32_t>(fn_ulBig32(p_ucData));
      h = static_cast<int32_t>(fn_ulBig32(p_ucData + 4));
      // A size with its top bit set turns negative in the cast and fails here too. The upper limit
      // keeps the raw buffer to about 200 MB.
      if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return false;
    } else if (szType == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so they are joined before
      // inflating.
      a_ucZ.insert(a_ucZ.end(), p_ucData, p_ucData + ulLength);
    }
    ul += 12 + ulLength;
  }
  // The width is still 0 when no IHDR chunk was met.
  if (w == 0) return false;
  const size_t ulRow = static_cast<size_t>(w) * 3;
  // Each stored row has a filter byte before its pixels: a width of 2 takes 1 + 6 = 7 bytes.
  std::vector<uint8_t> a_ucRaw((ulRow + 1) * static_cast<size_t>(h));
  uLongf ulOut = static_cast<uLongf>(a_ucRaw.size());
  // The output must fill the buffer exactly; a short stream would leave rows that were never
  // stored.
  if (uncompress(a_ucRaw.data(), &ulOut, a_ucZ.data(), static_cast<uLong>(a_ucZ.size())) != Z_OK ||
      ulOut != a_ucRaw.size())
    return false;
  p_a_uc->assign(ulRow * static_cast<size_t>(h), 0);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t ucFilter = a_ucRaw[y * (ulRow + 1)];
    const uint8_t *p_ucSource = &a_ucRaw[y * (ulRow + 1) + 1];
    uint8_t *p_ucOut = &(*p_a_uc)[y * ulRow];
    // Filters refer to finished bytes, so the row above is read from the output, not from the raw
    // data. The first row has none.
    const uint8_t *p_ucUp = y > 0 ? &(*p_a_uc)[(y - 1) * ulRow] : nullptr;
    for (size_t i = 0; i < ulRow; ++i) {
      // The bytes at the left, above, and above left, three apart because a pixel has three bytes;
      // neighbours outside the picture count as 0.
      const int a = i >= 3 ? p_ucOut[i - 3] : 0, b = p_ucUp ? p_ucUp[i] : 0, c = p_ucUp && i >= 3 ? p_ucUp[i - 3] : 0;
      int v = p_ucSource[i];
      switch (ucFilter) {
      case 0: break;
      case 1: v += a; break;
      case 2: v += b; break;
      case 3: v += (a + b) / 2; break;
      case 4: {
        // Paeth: picks the neighbour closest to a + b - c, ties going to a, then b. For a = 10, b
        // = 20, c = 15 the estimate is 15, so c is added.
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        break;
      }
      default: return false;
      }
      // The sum wraps modulo 256, as the filters require: 250 + 10 is stored as 4.
      p_ucOut[i] = static_cast<uint8_t>(v);
    }
  }
  *p_lWidth = w;
  *p_lHeight = h;
  return true;
}

// ulKeyRgb is 0xRRGGBB. *p_stImage is untouched when the PNG cannot be read.
bool WRT_fn_bMenuImageFromPng(const std::string &szPng, uint32_t ulKeyRgb, stWrtMenuImage *p_stImage) {
  int32_t w, h;
  std::vector<uint8_t> a_ucRgb;
  if (!WRT_fn_bReadPngRgb(szPng, &w, &h, &a_ucRgb) || w > 0xFFFF || h > 0xFFFF) return false;
  p_stImage->uwWidth = static_cast<uint16_t>(w);
  p_stImage->uwHeight = static_cast<uint16_t>(h);
  // The key keeps the top five bits of each component: 0xFF00FF becomes 0x7C1F.
  p_stImage->uwKey =
      static_cast<uint16_t>((ulKeyRgb >> 19 & 31) << 10 | (ulKeyRgb >> 11 & 31) << 5 | (ulKeyRgb >> 3 & 31));
  p_stImage->a_uwPixels.assign(static_cast<size_t>(w) * h, 0);
  for (size_t i = 0; i < p_stImage->a_uwPixels.size(); ++i) {
    const uint32_t r = a_ucRgb[3 * i], g = a_ucRgb[3 * i + 1], b = a_ucRgb[3 * i + 2];
    // Compared in full 24 bits before rounding, so 0xFE00FF stays opaque under the key 0xFF00FF
    // although both round to 0x7C1F. Skipped pixels keep the 0 they were filled with.
    if ((r << 16 | g << 8 | b) == (ulKeyRgb & 0xFFFFFF)) continue;
    uint16_t uw = static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    // A colour that rounds to 0 would read as transparent: the nearest blue stands for it.
    if (uw == 0) uw = 1;
    p_stImage->a_uwPixels[i] = uw;
  }
  return true;
}

bool WRT_fn_bWritePng565(const std::string &szPath, int32_t lWidth, int32_t lHeight, const uint16_t *p_uwPixels) {
  if (lWidth <= 0 || lHeight <= 0) return false;
  std::vector<uint8_t> a_ucRaw;
  a_ucRaw.reserve((static_cast<size_t>(lWidth) * 3 + 1) * lHeight);
  for (int32_t y = 0; y < lHeight; ++y) {
    // Filter type 0: the row's bytes are stored unchanged.
    a_ucRaw.push_back(0);
    for (int32_t x = 0; x < lWidth; ++x) {
      const uint16_t uw = p_uwPixels[static_cast<size_t>(y) * lWidth + x];
      // The top bits are repeated in the low ones so that the full range is reached: red 31 gives
      // 248 | 7 = 255, and 16 gives 132.
      const uint32_t r = uw >> 11 & 31, g = uw >> 5 & 63, b = uw & 31;
      a_ucRaw.push_back(static_cast<uint8_t>(r << 3 | r >> 2));
      a_ucRaw.push_back(static_cast<uint8_t>(g << 2 | g >> 4));
      a_ucRaw.push_back(static_cast<uint8_t>(b << 3 | b >> 2));
    }
  }
  // The bound covers the worst case, so compress2 has room; it then sets ulZ to the size really
  // used, to which the buffer is cut.
  uLongf ulZ = compressBound(static_cast<uLong>(a_ucRaw.size()));
  std::vector<uint8_t> a_ucZ(ulZ);
  if (compress2(a_ucZ.data(), &ulZ, a_ucRaw.data(), static_cast<uLong>(a_ucRaw.size()), 9) != Z_OK) return false;
  a_ucZ.resize(ulZ);
  std::vector<uint8_t> a_uc = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> a_ucHeader;
  fn_vPushBig32(a_ucHeader, static_cast<uint32_t>(lWidth));
  fn_vPushBig32(a_ucHeader, static_cast<uint32_t>(lHeight));
  // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace methods 0, the form
  // WRT_fn_bReadPngRgb accepts.
  a_ucHeader.insert(a_ucHeader.end(), {8, 2, 0, 0, 0});
  fn_vPngChunk(a_uc, "IHDR", a_ucHeader);
  fn_vPngChunk(a_uc, "IDAT", a_ucZ);
  fn_vPngChunk(a_uc, "IEND", {});
  return WRT_fn_bWriteFileBytes(szPath, a_uc);
}

// The file has no index, so a glyph is found only by passing those before it, and every slot must
// write at least its offset.
std::vector<uint8_t> WRT_fn_aBuildBitmapFont(const stWrtBitmapFont &stFont) {
  std::vector<uint8_t> a_uc;
  for (const stWrtMenuGlyph &stGlyph : stFont.a_stGlyphs) {
    fn_vPush16(a_uc, stGlyph.uwOffset);
    // A missing glyph takes these two bytes alone; its image is left out even if one was filled
    // in.
    if (stGlyph.uwOffset == 0x8000) continue;
    const std::vector<uint8_t> a_ucImage = WRT_fn_aBuildMenuImage(stGlyph.stImage);
    a_uc.insert(a_uc.end(), a_ucImage.begin(), a_ucImage.end());
  }
  if (stFont.bSpacings) {
    fn_vPush16(a_uc, stFont.uwCharSpacing);
    fn_vPush16(a_uc, stFont.uwLineSpacing);
  }
  return a_uc;
}

bool WRT_fn_bWriteBitmapFont(const std::string &szPath, const stWrtBitmapFont &stFont, size_t ulTruncateTo) {
  return fn_bWriteCut(szPath, WRT_fn_aBuildBitmapFont(stFont), ulTruncateTo);
}

// Slots not filled here keep the default offset 0x8000, so they count as missing. An uwInk of 0
// would draw transparent letters.
stWrtBitmapFont WRT_fn_stSampleBitmapFont(int iScale, uint16_t uwInk, uint16_t uwKey) {
  stWrtBitmapFont stFont;
  auto fn_stCell = [&](int iColumns, int iRows) {
    stWrtMenuImage st;
    st.uwWidth = static_cast<uint16_t>(iColumns * iScale);
    st.uwHeight = static_cast<uint16_t>(iRows * iScale);
    st.uwKey = uwKey;
    st.a_uwPixels.assign(static_cast<size_t>(st.uwWidth) * st.uwHeight, 0);
    return st;
  };
  for (int iCode = C_iMenuFaceFirst; iCode <= C_iMenuFaceLast; ++iCode) {
    stWrtMenuGlyph &stGlyph = stFont.a_stGlyphs[static_cast<size_t>(iCode - 32)];
    stGlyph.uwOffset = 0;
    stGlyph.stImage = fn_stCell(C_iMenuFaceColumns, C_iMenuFaceRows);
    // Dividing by iScale maps pixels back to dots: at scale 2, pixel (7, 3) tests dot (3, 1).
    for (int y = 0; y < C_iMenuFaceRows * iScale; ++y)
      for (int x = 0; x < C_iMenuFaceColumns * iScale; ++x)
        if (Menu_fn_bFaceDot(iCode, x / iScale, y / iScale))
          stGlyph.stImage.a_uwPixels[static_cast<size_t>(y) * stGlyph.stImage.uwWidth + x] = uwInk;
  }
  // The caret: a bar from above the letters to below the baseline.
  stWrtMenuGlyph &stCaret = stFont.a_stGlyphs[128 - 32];
  stCaret.uwOffset = static_cast<uint16_t>(iScale);
  stCaret.stImage = fn_stCell(1, 9);
  std::fill(stCaret.stImage.a_uwPixels.begin(), stCaret.stImage.a_uwPixels.end(), uwInk);
  return stFont;
}

// The order of the pushes is the layout: five 32-bit fields, eight bytes, the face name at byte 28
// and the colour at byte 60, 64 bytes in all.
std::vector<uint8_t> WRT_fn_aBuildGdiFont(const stWrtGdiFont &stFont) {
  std::vector<uint8_t> a_uc;
  for (int32_t l : {stFont.lHeight, stFont.lWidth, stFont.lEscapement, stFont.lOrientation, stFont.lWeight})
    fn_vPush32(a_uc, static_cast<uint32_t>(l));
  a_uc.insert(a_uc.end(), {stFont.ucItalic, stFont.ucUnderline, stFont.ucStrikeOut, stFont.ucCharSet,
                           stFont.ucOutPrecision, stFont.ucClipPrecision, stFont.ucQuality, stFont.ucPitchAndFamily});
  // Cut to 31 so that the 32-byte field always ends in a zero.
  std::string szFace = stFont.szFace.substr(0, 31);
  szFace.resize(32, '\0');
  a_uc.insert(a_uc.end(), szFace.begin(), szFace.end());
  fn_vPush32(a_uc, stFont.ulColour);
  return a_uc;
}

bool WRT_fn_bWriteGdiFont(const std::string &szPath, const stWrtGdiFont &stFont, size_t ulTruncateTo) {
  return fn_bWriteCut(szPath, WRT_fn_aBuildGdiFont(stFont), ulTruncateTo);
}

std::vector<uint8_t> WRT_fn_aBuildCursorFile(const stWrtCursorFile &stFile) {
  std::vector<uint8_t> a_uc;
  auto fn_vStore = [&](char c) {
    const uint8_t uc = static_cast<uint8_t>(static_cast<uint8_t>(c) ^ C_ucMenuTextKey);
    // Tested after the XOR, since a text-mode write sees only stored bytes: a scrambled letter
    // that happens to equal a line feed gets the carriage return too.
    if (stFile.bTextMode && uc == '\n') a_uc.push_back('\r');
    a_uc.push_back(uc);
  };
  for (size_t i = 0; i < stFile.a_szLines.size(); ++i) {
    for (char c : stFile.a_szLines[i]) fn_vStore(c);
    if (i + 1 < stFile.a_szLines.size() || stFile.bLastNewline) fn_vStore('\n');
  }
  return a_uc;
}

bool WRT_fn_bWriteCursorFile(const std::string &szPath, const stWrtCursorFile &stFile) {
  return WRT_fn_bWriteFileBytes(szPath, WRT_fn_aBuildCursorFile(stFile));
}

// The header fields are written as given and not checked against the pixel data.
std::vector<uint8_t> WRT_fn_aBuildPcx(const stWrtPcx &stPcx) {
  std::vector<uint8_t> a_uc(128, 0);
  a_uc[0] = 10; // manufacturer
  a_uc[1] = 5;  // version
  a_uc[2] = 1;  // run-length encoding
  a_uc[3] = 8;  // bits per pixel
  auto fn_vSet16 = [&](size_t ul, uint16_t uw) {
    a_uc[ul] = static_cast<uint8_t>(uw);
    a_uc[ul + 1] = static_cast<uint8_t>(uw >> 8);
  };
  fn_vSet16(4, stPcx.uwXMin);
  fn_vSet16(6, stPcx.uwYMin);
  fn_vSet16(8, stPcx.uwXMax);
  fn_vSet16(10, stPcx.uwYMax);
  a_uc[65] = 1; // planes
  fn_vSet16(66, stPcx.uwBytesPerLine);
  // Runs never cross a line end, at most 63 long; a pixel with both top bits set is a run.
  const size_t ulLine = stPcx.uwBytesPerLine;
  // The test of ulLine prevents an endless loop when the bytes per line are 0; no pixels are
  // written then.
  for (size_t ulStart = 0; ulLine && ulStart < stPcx.a_ucLines.size(); ulStart += ulLine) {
    const size_t ulEnd = std::min(ulStart + ulLine, stPcx.a_ucLines.size());
    for (size_t i = ulStart; i < ulEnd;) {
      const uint8_t uc = stPcx.a_ucLines[i];
      size_t ulRun = 1;
      while (i + ulRun < ulEnd && ulRun < 63 && stPcx.a_ucLines[i + ulRun] == uc) ++ulRun;
      // Five bytes of 0x07 become C5 07. A single 0xC5 must become C1 C5, or it would be read as a
      // run count.
      if (ulRun > 1 || (uc & 0xC0) == 0xC0) a_uc.push_back(static_cast<uint8_t>(0xC0 | ulRun));
      a_uc.push_back(uc);
      i += ulRun;
    }
  }
  a_uc.push_back(stPcx.ucPaletteMark);
  a_uc.insert(a_uc.end(), stPcx.a_ucPalette.begin(), stPcx.a_ucPalette.end());
  // The cut is made here, so the built bytes are already short when WRT_fn_bWritePcx writes them.
  if (stPcx.ulTruncateTo != 0 && stPcx.ulTruncateTo < a_uc.size()) a_uc.resize(stPcx.ulTruncateTo);
  return a_uc;
}

bool WRT_fn_bWritePcx(const std::string &szPath, const stWrtPcx &stPcx) {
  return WRT_fn_bWriteFileBytes(szPath, WRT_fn_aBuildPcx(stPcx));
}

bool WRT_fn_bWriteMenuFontBank() {
  return WRT_fn_bWriteTextureBank("Fnt_Menu.BP3", {WRT_fn_stSampleOverlayProject()}, WRT_fn_a_stSampleHudFonts(), true);
}
