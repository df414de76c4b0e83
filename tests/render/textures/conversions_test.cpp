// Pure conversions of the texture and picture code: padding, levels of detail, aspect
// ratios, palette matching, ramps, strip transposition, pixel conversions.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "render/palette.h"
#include "render/picture.h"
#include "render/tex_memory.h"
#include "render/tex_project.h"

// Checks size, palette and pixel conversions against small tables of worked inputs and expected
// results. Fatal sizes are tested as death tests, which run the call in a child process and expect
// exit code 1 with the given message. The palette tests build their input with a shared helper
// that starts from an all-white palette. The ramp and slot tests work on global tables, so each
// sets the global state it depends on before its first call.
TEST(Padding, PowerOfTwoTable) {
  // The pad is the distance to the next power of two: 100 needs 28 to reach 128, 257 needs 255 to
  // reach 512, and a power of two needs 0.
  struct Case {
    int32_t lSide, lPad;
  } a_stCases[] = {{1, 0}, {2, 0}, {3, 1}, {5, 3}, {64, 0}, {100, 28}, {129, 127}, {256, 0}, {257, 255}, {511, 1}};
  for (const Case &c : a_stCases) {
    // No expected pad is -1, so an output left unwritten fails the check.
    int32_t lPw = -1, lPh = -1;
    fn_vGetPowerOfTwoPadding(c.lSide, c.lSide, &lPw, &lPh);
    EXPECT_EQ(lPw, c.lPad) << "side " << c.lSide;
    EXPECT_EQ(lPh, c.lPad) << "side " << c.lSide;
  }
  // Width and height are padded separately: 3 goes to 4 and 5 to 8.
  int32_t lPw, lPh;
  fn_vGetPowerOfTwoPadding(3, 5, &lPw, &lPh);
  EXPECT_EQ(lPw, 1);
  EXPECT_EQ(lPh, 3);
}

// 511 is still padded up to 512, but a side that is already 512 ends the program.
TEST(PaddingDeath, SideOf512IsFatal) {
  int32_t lPw, lPh;
  EXPECT_EXIT(fn_vGetPowerOfTwoPadding(512, 4, &lPw, &lPh), ::testing::ExitedWithCode(1), "Bizarre");
}

// The longer side decides the level: 256 gives 0 and each halving adds 1, so 4x128 gives 1 and
// 32x8 gives 3.
TEST(GlideCodes, LevelOfDetailTable) {
  struct Case {
    int32_t w, h, lLod;
  } a_stCases[] = {{256, 1, 0}, {4, 128, 1}, {64, 64, 2}, {32, 8, 3}, {16, 16, 4},
                   {8, 8, 5},   {4, 4, 6},   {2, 1, 7},   {1, 1, 8}};
  for (const Case &c : a_stCases) EXPECT_EQ(fn_lGetGlideLod(c.w, c.h), c.lLod) << c.w << "x" << c.h;
}

TEST(GlideCodesDeath, UnknownSizes) {
  EXPECT_EXIT(fn_lGetGlideLod(100, 4), ::testing::ExitedWithCode(1), "LOD inconnu");
  // The size counts here and not just the ratio: 2x2 and 4x2 are refused, although 4x4 and 8x4
  // have the same ratios and are accepted.
  EXPECT_EXIT(fn_lGetGlideAspectRatio(2, 2), ::testing::ExitedWithCode(1), "Taille non reconnue");
  EXPECT_EXIT(fn_lGetGlideAspectRatio(64, 4), ::testing::ExitedWithCode(1), "Taille non reconnue");
  EXPECT_EXIT(fn_lGetGlideAspectRatio(4, 2), ::testing::ExitedWithCode(1), "Taille non reconnue");
}

// Square is 3; each doubling of width against height takes 1 off, each doubling of height adds 1,
// so 256x64 gives 1 and 64x128 gives 4. The sizes one texel high get the code that rule gives for
// a height of 2: 8x1 gives 1, as 4:1 does.
TEST(GlideCodes, AspectRatioTable) {
  struct Case {
    int32_t w, h, lAspect;
  } a_stCases[] = {{4, 1, 2},    {8, 1, 1},     {16, 1, 0},   {4, 4, 3},    {4, 32, 6},   {8, 4, 2},
                   {8, 64, 6},   {16, 128, 6},  {32, 4, 0},   {32, 256, 6}, {64, 8, 0},   {64, 128, 4},
                   {128, 16, 0}, {128, 256, 4}, {256, 32, 0}, {256, 64, 1}, {256, 256, 3}};
  for (const Case &c : a_stCases) EXPECT_EQ(fn_lGetGlideAspectRatio(c.w, c.h), c.lAspect) << c.w << "x" << c.h;
}

// Each pair is an entry index and its red, green and blue bytes, stored from byte 3 * index. An
// index listed twice keeps the later colour.
static std::array<uint8_t, 768> fn_aPalette(std::initializer_list<std::pair<int, std::array<uint8_t, 3>>> a_xEntries) {
  std::array<uint8_t, 768> a{};
  // Far from every test colour unless set.
  for (int i = 0; i < 256; i++) {
    a[3 * i] = 255;
    a[3 * i + 1] = 255;
    a[3 * i + 2] = 255;
  }
  for (auto &e : a_xEntries) std::memcpy(&a[3 * e.first], e.second.data(), 3);
  return a;
}

TEST(Palette, NearestIndexTable) {
  // Entry 9 is only 2 away from entry 0 in blue, so it is the next best match once entry 0 is
  // passed over.
  auto aPal = fn_aPalette({{0, {10, 10, 10}}, {3, {100, 0, 0}}, {7, {120, 0, 0}}, {9, {10, 10, 12}}});
  struct Case {
    int r, g, b;
    uint8_t ucIndex;
  } a_stCases[] = {
      {110, 0, 0, 3}, // equidistant from 3 and 7: the lower index
      {119, 0, 0, 7},
      {10, 10, 10, 9}, // entry 0 matches exactly but is never chosen
      {100, 0, 0, 3},
  };
  for (const Case &c : a_stCases)
    EXPECT_EQ(fn_ucNearestPaletteIndex(aPal.data(), c.r, c.g, c.b), c.ucIndex) << c.r << "," << c.g << "," << c.b;
}

TEST(Palette, RemapKeepsZeroAndMatchesColours) {
  auto aSource = fn_aPalette({{0, {1, 2, 3}}, {1, {100, 0, 0}}, {2, {0, 200, 0}}});
  auto aTarget = fn_aPalette({{0, {1, 2, 3}}, {5, {0, 199, 0}}, {6, {101, 0, 0}}});
  std::array<uint8_t, 256> aTable{};
  // The 77 shows that entry 0 of the table is really written as 0, not just left alone.
  aTable[0] = 77;
  fn_vBuildPaletteRemap(aSource.data(), aTarget.data(), aTable.data());
  EXPECT_EQ(aTable[0], 0);
  EXPECT_EQ(aTable[1], 6);
  EXPECT_EQ(aTable[2], 5);
}

TEST(Palette, ExpandIsRgbWords) {
  auto aPal = fn_aPalette({{0, {0x12, 0x34, 0x56}}, {255, {1, 2, 3}}});
  std::array<uint32_t, 256> aBoard{};
  fn_vExpandPalette(aPal.data(), aBoard.data());
  // Red lands in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the top byte stays 0.
  EXPECT_EQ(aBoard[0], 0x123456u);
  EXPECT_EQ(aBoard[255], 0x010203u);
}

TEST(Palette, RampsSkipTheFifthWithFlagZero) {
  // The 0xEE fill tells untouched bytes from written ones. Byte 768, just past the 256 three-byte
  // colours, is cleared in every set, even the one whose ramp is skipped.
  std::memset(g_a_ucTextureSetPalettes, 0xEE, sizeof(g_a_ucTextureSetPalettes));
  fn_vInitRampPalettes(0);
  for (int p = 0; p < C_lNbTextureSetPalettes; p++) {
    EXPECT_EQ(g_a_ucTextureSetPalettes[p][768], 0) << p;
    if (p == 4) {
      EXPECT_EQ(g_a_ucTextureSetPalettes[p][3 * 10], 0xEE);
      continue;
    }
    EXPECT_EQ(g_a_ucTextureSetPalettes[p][3 * 10], 10);
    EXPECT_EQ(g_a_ucTextureSetPalettes[p][3 * 10 + 1], 127);
    EXPECT_EQ(g_a_ucTextureSetPalettes[p][3 * 10 + 2], 245);
  }
  fn_vInitRampPalettes(1);
  EXPECT_EQ(g_a_ucTextureSetPalettes[4][3 * 10], 10);
}

TEST(Palette, PageAlphaIsChannelMean) {
  // The page is 65536 pixels of four bytes, alpha last. The mean is cut, not rounded: 62 / 3 gives
  // 20 and 764 / 3 gives 254. The second sum also needs more than a byte.
  std::vector<uint8_t> a_ucPage(262144, 0);
  a_ucPage[0] = 10;
  a_ucPage[1] = 20;
  a_ucPage[2] = 32;
  a_ucPage[4 * 65535] = 255;
  a_ucPage[4 * 65535 + 1] = 255;
  a_ucPage[4 * 65535 + 2] = 254;
  fn_vComputePageAlpha(a_ucPage.data());
  EXPECT_EQ(a_ucPage[3], 20);
  EXPECT_EQ(a_ucPage[4 * 65535 + 3], 254);
  EXPECT_EQ(a_ucPage[7], 0);
}

TEST(Palette, SlotsUpToThirty) {
  // The next slot is a global counter, so it is set to 0 here for the indices to match, and again
  // at the end to leave the slots free for later tests.
  g_lNextPaletteToLoad = 0;
  auto aPal = fn_aPalette({{1, {9, 8, 7}}});
  for (int i = 0; i < GR_NB_MAX_PALETTES; i++) EXPECT_EQ(fn_lAllocPaletteSlot(aPal.data(), "test"), i);
  EXPECT_EQ(palGlidePalettes[29][1], 0x090807u);
  EXPECT_EXIT(fn_lAllocPaletteSlot(aPal.data(), "test"), ::testing::ExitedWithCode(1),
              "Trop de palettes; augmenter GR_NB_MAX_PALETTES");
  g_lNextPaletteToLoad = 0;
}

TEST(Palette, StripTranspositionMovesBandsToRows) {
  const int n = 256, q = n / 4;
  // Mode 0: texel j of band b carries its destination encoded as (row, column).
  std::vector<uint8_t> a_ucTex(n * n), a_ucScratch(n * n);
  std::vector<uint16_t> a_uwRow(n * n), a_uwCol(n * n);
  for (int b = 0; b < 4; b++)
    for (int j = 0; j < n * q; j++) {
      // Each band holds its texels column by column, from the bottom row up. With q = 64, texel 65
      // of band 1 belongs at row 126, column 1, and carries (126 * 7 + 13) mod 256 = 127.
      int lRow = b * q + (q - 1 - j % q), lCol = j / q;
      a_ucTex[b * n * q + j] = (uint8_t)(lRow * 7 + lCol * 13);
    }
  fn_vTransposeTextureStrips(n, a_ucTex.data(), a_ucScratch.data(), 0);
  for (int r = 0; r < n; r += 37)
    for (int c = 0; c < n; c += 11) EXPECT_EQ(a_ucTex[r * n + c], (uint8_t)(r * 7 + c * 13)) << r << "," << c;
  // The first texel of band 0 is the band's bottom row, column 0.
  std::vector<uint8_t> a_ucTex2(2 * n * n, 0), a_ucScratch2(2 * n * n);
  a_ucTex2[0] = 0x34;
  a_ucTex2[1] = 0x12;
  // Mode 2 moves two-byte texels, so the offsets double and the two bytes must stay in order: the
  // first texel goes to row 63, byte 32256.
  fn_vTransposeTextureStrips(n, a_ucTex2.data(), a_ucScratch2.data(), 2);
  EXPECT_EQ(a_ucTex2[2 * (q - 1) * n], 0x34);
  EXPECT_EQ(a_ucTex2[2 * (q - 1) * n + 1], 0x12);
  EXPECT_EQ(a_ucTex2[0], 0);
}

// Red and blue round up from a remainder of 4 out of 8, green only from 3 out of 4, and full
// channels stay at their top value. Magenta comes out as red 31, green 1, blue 0, one above the
// key colour.
TEST(PixelConversion, TwentyFourBitTo565Table) {
  struct Case {
    uint8_t r, g, b;
    uint16_t uw;
  } a_stCases[] = {
      {255, 0, 255, 0xF820},                  // magenta never gives the key colour 0xF81F
      {0, 255, 0, 0x07E0},                    // green 255 stays 63
      {0, 7, 0, 2 << 5},                      // green 7 becomes 2
      {0, 6, 0, 1 << 5},     {0, 0, 4, 1},    // blue 4: rounded up
      {0, 0, 3, 0},          {0, 0, 252, 31}, // blue at or above 248 is not rounded past the top
      {12, 0, 0, 0x1000},                     // red 12: 8 + 4 rounds up
      {251, 0, 0, 0xF800},   {248, 252, 248, 0xFFFF},
      {0, 0, 0, 0},
  };
  for (const Case &c : a_stCases)
    EXPECT_EQ(fn_uw24To565(c.r, c.g, c.b), c.uw) << (int)c.r << "," << (int)c.g << "," << (int)c.b;
}

TEST(PixelConversion, FifteenAndSixteenBits) {
  // Green gains a low bit of 0 on the way to 565, so 31 becomes 62 and white gives 0xFFDF. The way
  // back drops that bit.
  EXPECT_EQ(fn_uw555To565(0x7FFF), 0xFFDF);
  EXPECT_EQ(fn_uw555To565(0x001F), 0x001F);
  EXPECT_EQ(fn_uw555To565(0x03E0), 0x07C0);
  EXPECT_EQ(fn_uw565To555(0xFFFF), 0x7FFF);
  EXPECT_EQ(fn_uw24To555(255, 0, 8), (31 << 10) | 1);
}
