// .bmp pictures decoded from memory and from files written by the picture writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/mmg.h"
#include "render/picture.h"
#include "tools/writers/picture_files.h"

namespace {

// Puts the pixel together from its two bytes, low byte first. Decoded rows follow each other
// without padding, so the row step is the width alone.
uint16_t fn_uwAt16(const stBitmap &st, int x, int y) {
  const uint8_t *p = (const uint8_t *)st.p_vAddress + 2 * (y * st.lWidth + x);
  return (uint16_t)(p[0] | p[1] << 8);
}

// One byte per pixel, again with no padding between rows.
uint8_t fn_ucAt8(const stBitmap &st, int x, int y) { return ((const uint8_t *)st.p_vAddress)[y * st.lWidth + x]; }

// A 3 x 2 24-bit picture: pixel (x, y) is red 8x + 8, green 4y + 4 (exact in 565), blue 0.
stWrtBmpFile fn_stPicture24(int w, int h) {
  stWrtBmpFile st;
  st.lBits = 24;
  st.lWidth = w;
  st.lHeight = h;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // Blue, green, red: the byte order of 24-bit .bmp pixels. Rows are pushed top row first and
      // without padding, since row order and padding are left to the writer.
      st.a_ucPixels.push_back(0);
      st.a_ucPixels.push_back((uint8_t)(4 * y + 4));
      st.a_ucPixels.push_back((uint8_t)(8 * x + 8));
    }
  return st;
}

// The 565 form of fn_stPicture24's pixel. Red 8x + 8 loses three bits and becomes x + 1, green 4y
// + 4 loses two and becomes y + 1. Pixel (2, 1) is red 24, green 8, which gives 3 << 11 | 2 << 5 =
// 0x1840.
uint16_t fn_uwExpected(int x, int y) { return (uint16_t)((x + 1) << 11 | (y + 1) << 5); }

// One file layout to decode. szWhat serves only to name the case in a failure message.
struct DecodeCase {
  const char *szWhat;
  uint32_t ulHeaderSize;
  bool bTopDown;
  int w, h;
};

} // namespace

class PictureDecode : public ::testing::TestWithParam<DecodeCase> {};

// Rows come out top row first whatever the file's row order, padding and header size.
TEST_P(PictureDecode, RowsTopFirst24To565) {
  const DecodeCase &c = GetParam();
  stWrtBmpFile stFile = fn_stPicture24(c.w, c.h);
  stFile.ulInfoHeaderSize = c.ulHeaderSize;
  stFile.bTopDown = c.bTopDown;
  std::vector<uint8_t> a_ucFile = WRT_fn_aBuildBmpFile(stFile);
  stBitmap st;
  fn_vDecodeBMP(a_ucFile.data(), a_ucFile.size(), "pic.bmp", &st, C_ucBmp565);
  // The pixel loop reads through this pointer, and the sizes checked next bound its reads, so all
  // three stop the test on failure.
  ASSERT_NE(st.p_vAddress, nullptr);
  ASSERT_EQ(st.lWidth, c.w);
  ASSERT_EQ(st.lHeight, c.h);
  EXPECT_EQ(st.ucFormat, C_ucBmp565);
  for (int y = 0; y < c.h; y++)
    for (int x = 0; x < c.w; x++)
      EXPECT_EQ(fn_uwAt16(st, x, y), fn_uwExpected(x, y)) << c.szWhat << " " << x << "," << y;
  fn_vFreeBitmap(&st);
}

// Rows in a .bmp file are padded to a multiple of 4 bytes. Width 3 takes 9 bytes padded to 12,
// width 5 takes 15 padded to 16, and width 4 fills its 12 bytes exactly. The larger headers check
// that the pixels are found from the file's own sizes and not at a fixed offset.
INSTANTIATE_TEST_SUITE_P(
    Files, PictureDecode,
    ::testing::Values(DecodeCase{"3x2 padded rows", 40, false, 3, 2}, DecodeCase{"5x3 padded rows", 40, false, 5, 3},
                      DecodeCase{"4x2 unpadded", 40, false, 4, 2}, DecodeCase{"top-down", 40, true, 3, 2},
                      DecodeCase{"oldest header", 12, false, 3, 2}, DecodeCase{"header of 124 bytes", 124, false, 5, 2},
                      DecodeCase{"header of 108 bytes", 108, true, 3, 3}));

TEST(Picture, EightBitsWithSixteenColours) {
  stWrtBmpFile stFile;
  stFile.lBits = 8;
  stFile.lWidth = 3;
  stFile.lHeight = 2;
  // Fewer than 256 colours, so the palette is shorter and the pixels start earlier in the file.
  stFile.ulColoursUsed = 16;
  for (int i = 0; i < 16; i++) {
    stFile.a_ucPalette.push_back((uint8_t)(i * 16));  // red
    stFile.a_ucPalette.push_back((uint8_t)(i * 4));   // green
    stFile.a_ucPalette.push_back((uint8_t)(255 - i)); // blue
  }
  // Indices, top row first: pixel (0, 0) is 1 and pixel (2, 1) is 15.
  stFile.a_ucPixels = {1, 2, 3, 13, 14, 15};
  std::vector<uint8_t> a_ucFile = WRT_fn_aBuildBmpFile(stFile);
  // The pixels start 16 x 4 = 64 bytes after the 40-byte info header.
  ASSERT_EQ(a_ucFile[10] | a_ucFile[11] << 8, 14 + 40 + 64);

  stBitmap st;
  fn_vDecodeBMP(a_ucFile.data(), a_ucFile.size(), "p8.bmp", &st, C_ucBmpPalette);
  EXPECT_EQ(st.lNbColours, 16);
  EXPECT_EQ(fn_ucAt8(st, 0, 0), 1);
  EXPECT_EQ(fn_ucAt8(st, 2, 1), 15);
  const uint8_t *p_ucPal = (const uint8_t *)st.p_vPalette;
  // Entry 15 is red 15 x 16 = 240, green 15 x 4 = 60, blue 255 - 15 = 240. The decoded palette
  // keeps three bytes per colour, red first.
  EXPECT_EQ(p_ucPal[3 * 15], 240);
  EXPECT_EQ(p_ucPal[3 * 15 + 1], 60);
  EXPECT_EQ(p_ucPal[3 * 15 + 2], 240);
  fn_vFreeBitmap(&st);

  // The same file decoded to three other formats, with the palette looked up for each pixel. Index
  // 2 gives 4 << 11 | 2 << 5 | 31 = 8287 in 565, and the intensity is the mean 293 / 3 = 97,
  // rounded down.
  struct Case {
    uint8_t ucCode;
    uint32_t ulPixel10; // expected value of pixel (1, 0) = index 2: (32, 8, 253)
  } a_stCases[] = {{C_ucBmp565, (32 >> 3) << 11 | (8 >> 2) << 5 | 253 >> 3},
                   {C_ucBmp32, 32u << 16 | 8u << 8 | 253},
                   {C_ucBmpIntensity, (32 + 8 + 253) / 3}};
  for (const Case &c : a_stCases) {
    fn_vDecodeBMP(a_ucFile.data(), a_ucFile.size(), "p8.bmp", &st, c.ucCode);
    // One pixel further than the start, which is pixel (1, 0).
    const uint8_t *p = (const uint8_t *)st.p_vAddress + fn_lBytesPerPixel(c.ucCode);
    // Zeroed first because the copy fills only 1 or 2 of the 4 bytes for the smaller formats. The
    // comparison counts on a little-endian machine, where those are the low bytes.
    uint32_t ulGot = 0;
    std::memcpy(&ulGot, p, fn_lBytesPerPixel(c.ucCode));
    EXPECT_EQ(ulGot, c.ulPixel10) << (int)c.ucCode;
    fn_vFreeBitmap(&st);
  }
}

// A 16-bit .bmp holds 5 bits of green where 565 has 6. White 0x7FFF has green 31, which becomes 62
// with the low bit clear, hence 0xFFDF and not 0xFFFF. Blue sits in the same bits in both formats
// and is unchanged.
TEST(Picture, SixteenBitsAre555) {
  stWrtBmpFile stFile;
  stFile.lBits = 16;
  stFile.lWidth = 1;
  stFile.lHeight = 2;
  stFile.a_ucPixels = {0xFF, 0x7F, 0x1F, 0x00}; // white, then blue
  std::vector<uint8_t> a_ucFile = WRT_fn_aBuildBmpFile(stFile);
  stBitmap st;
  fn_vDecodeBMP(a_ucFile.data(), a_ucFile.size(), "p16.bmp", &st, C_ucBmp565);
  EXPECT_EQ(fn_uwAt16(st, 0, 0), 0xFFDF);
  EXPECT_EQ(fn_uwAt16(st, 0, 1), 0x001F);
  fn_vFreeBitmap(&st);
}

TEST(PictureDeath, UnsupportedConversionsAndBadFiles) {
  std::vector<uint8_t> a_uc24 = WRT_fn_aBuildBmpFile(fn_stPicture24(3, 2));
  stBitmap st;
  EXPECT_EXIT(fn_vDecodeBMP(a_uc24.data(), a_uc24.size(), "x.bmp", &st, C_ucBmp32), ::testing::ExitedWithCode(1),
              "24B -> 32B");
  EXPECT_EXIT(fn_vDecodeBMP(a_uc24.data(), a_uc24.size(), "x.bmp", &st, C_ucBmpPalette), ::testing::ExitedWithCode(1),
              "Outch! La conversion en palette");
  // Sizes that need more pixels than the file holds.
  stWrtBmpFile stShort = fn_stPicture24(3, 2);
  // 54 bytes of headers and one padded row of 12: the second row is missing.
  stShort.ulTruncateTo = 54 + 12;
  std::vector<uint8_t> a_ucShort = WRT_fn_aBuildBmpFile(stShort);
  EXPECT_EXIT(fn_vDecodeBMP(a_ucShort.data(), a_ucShort.size(), "short.bmp", &st, C_ucBmp565),
              ::testing::ExitedWithCode(1), "FILEIO READ: short.bmp");
  stWrtBmpFile st4 = fn_stPicture24(3, 2);
  // Only the declared depth changes. The decoder has to refuse it by name instead of reading the
  // pixels as something else.
  st4.lBits = 4;
  std::vector<uint8_t> a_uc4 = WRT_fn_aBuildBmpFile(st4);
  EXPECT_EXIT(fn_vDecodeBMP(a_uc4.data(), a_uc4.size(), "four.bmp", &st, C_ucBmp565), ::testing::ExitedWithCode(1),
              "four.bmp : Format non reconnu");
}

// An unknown target code is not fatal here, unlike in a block file's section. The size is filled
// in, but no pixels are produced, so a caller has to check p_vAddress.
TEST(Picture, UnknownCodeConvertsNothing) {
  std::vector<uint8_t> a_uc24 = WRT_fn_aBuildBmpFile(fn_stPicture24(3, 2));
  stBitmap st;
  fn_vDecodeBMP(a_uc24.data(), a_uc24.size(), "x.bmp", &st, 3);
  EXPECT_EQ(st.p_vAddress, nullptr);
  EXPECT_EQ(st.lWidth, 3);
}

TEST(Picture, WriteThenLoadRoundTrip) {
  std::string szDir = ::testing::TempDir();
  std::string szPath8 = szDir + "/round8.bmp", szPath16 = szDir + "/round16.bmp";
  // 8-bit, width 3 (rows padded in the file).
  std::vector<uint8_t> a_ucPixels = {0, 1, 2, 3, 4, 5};
  std::vector<uint8_t> a_ucPalette(256 * 3);
  // Steps of 7 make the three bytes of a colour differ, so a mix-up of red and blue on the way out
  // or in would show.
  for (int i = 0; i < 256 * 3; i++) a_ucPalette[i] = (uint8_t)(i * 7);
  stBitmap stOut{a_ucPixels.data(), a_ucPalette.data(), 256, 3, 2, C_ucBmpPalette};
  ASSERT_EQ(fn_vWriteBMP(szPath8.c_str(), &stOut), 1);
  stBitmap stIn;
  fn_vLoadBMP(szPath8.c_str(), &stIn, C_ucBmpPalette);
  ASSERT_EQ(stIn.lNbColours, 256);
  // Six bytes in one run: the padding added to each 3-byte row in the file has to be gone again.
  EXPECT_EQ(0, std::memcmp(stIn.p_vAddress, a_ucPixels.data(), 6));
  EXPECT_EQ(0, std::memcmp(stIn.p_vPalette, a_ucPalette.data(), 768));
  fn_vFreeBitmap(&stIn);
  // 16-bit 565 goes through 555 in the file: the low green bit is lost.
  std::vector<uint8_t> a_uc16 = {0x1F, 0xF8, 0xE0, 0x07, 0x00, 0x00};
  // Three pixels, low byte first: 0xF81F, 0x07E0 and 0.
  stBitmap stOut16{a_uc16.data(), nullptr, 0, 3, 1, C_ucBmp565};
  ASSERT_EQ(fn_vWriteBMP(szPath16.c_str(), &stOut16), 1);
  fn_vLoadBMP(szPath16.c_str(), &stIn, C_ucBmp565);
  EXPECT_EQ(fn_uwAt16(stIn, 0, 0), 0xF81F);
  // Green 63 is stored as 31 and comes back as 62, which is 0x07C0. Red and blue have 5 bits in
  // both formats and survive.
  EXPECT_EQ(fn_uwAt16(stIn, 1, 0), 0x07C0);
  fn_vFreeBitmap(&stIn);
  // The writer reports a format it can't write by returning 0, where a written file returns 1.
  stBitmap stBad{a_uc16.data(), nullptr, 0, 3, 1, C_ucBmp32};
  EXPECT_EQ(fn_vWriteBMP(szPath16.c_str(), &stBad), 0);
}

// A file that can't be opened ends in the same fatal read error as a short one, with the path as
// the caller gave it.
TEST(PictureDeath, MissingFileIsAReadError) {
  stBitmap st;
  EXPECT_EXIT(fn_vLoadBMP("no/such/picture.bmp", &st, C_ucBmp565), ::testing::ExitedWithCode(1),
              "FILEIO READ: no/such/picture.bmp");
}
