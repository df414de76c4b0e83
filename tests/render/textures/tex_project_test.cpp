// Texture projects: cutting, padding, classification, reading both stored forms, binding
// faces, and the malformed files.
#include "tex_fixture.h"

#include <string>
#include <vector>

#include "core/ksbf.h"
#include "tools/writers/texture_project.h"

namespace {

// Page texel of a test page: distinct values over the rectangle at (10, 20).
uint8_t fn_ucTexel(int c, int r) { return (uint8_t)(1 + c + 3 * r); }

// Palette entry i: red 16i, green 8i, blue 16(15 - i), all exact in 565 for i <= 15.
tdaWrtPalette fn_aTestPalette() {
  // Zero-filling leaves the entries from 16 up black, so test texels must stay at 15 or below to
  // be told apart. The largest that fn_ucTexel gives in the 3 x 5 rectangle is 1 + 2 + 3 x 4 = 15.
  tdaWrtPalette a{};
  for (int i = 0; i < 16; i++) {
    a[3 * i] = (uint8_t)(16 * i);
    a[3 * i + 1] = (uint8_t)(8 * i);
    a[3 * i + 2] = (uint8_t)(16 * (15 - i));
  }
  return a;
}

// The colour of fn_aTestPalette's entry i packed as 0x00RRGGBB, valid for i from 0 to 15. Entry 7
// is red 112, green 56, blue 128, which gives 0x703880. The two functions must change together,
// since expected keys and pixels come from this one.
uint32_t fn_ulPaletteColour(int i) {
  return (uint32_t)(16 * i) << 16 | (uint32_t)(8 * i) << 8 | (uint32_t)(16 * (15 - i));
}

// Mode-0 project: page 0 holds a 3 x 5 rectangle of distinct texels at (10, 20) and a
// uniform 8 x 8 rectangle at (100, 100) of index 7.
stWrtTextureProject fn_stProject8(const std::string &szName) {
  stWrtTextureProject st;
  st.szName = szName;
  st.lMode = 0;
  st.a_aPalettes.push_back(fn_aTestPalette());
  // The whole page starts at index 7, which is what makes the second rectangle uniform without
  // writing any of its texels.
  stWrtTexturePage stPage = WRT_fn_stMakePage8(7);
  for (int r = 0; r < 5; r++)
    for (int c = 0; c < 3; c++) WRT_fn_vSetTexel8(stPage, 10 + c, 20 + r, fn_ucTexel(c, r));
  // Corners are inclusive: 10 to 12 is 3 columns and 20 to 24 is 5 rows. The order matters too, as
  // the tests expect texture 0 to be the 3 x 5 rectangle and texture 1 the uniform one.
  stPage.a_stRects = {fn_stRect(10, 20, 12, 24), fn_stRect(100, 100, 107, 107)};
  st.a_stPages.push_back(stPage);
  return st;
}

// Returns void because gtest's ASSERT macros need it. A failed assertion leaves this helper but
// not the calling test, which then goes on to its own read.
void fn_vWriteFile(const char *szName, const std::vector<stWrtTextureProject> &a_stProjects) {
  stKSBFFile stFile;
  ASSERT_TRUE(KSBF_fn_bCreateFormat(szName, KSBF_eFormatCircuit, 1, &stFile));
  for (const stWrtTextureProject &st : a_stProjects) WRT_fn_vWriteTextureProject(&stFile, st);
  KSBF_fn_vClose(&stFile);
}

// Leaves the file open, so a test can read several projects in a row from one handle; the caller
// closes it.
void fn_vOpen(const char *szName, stKSBFFile *p_stFile) {
  ASSERT_NE(KSBF_fn_lOpenFormat(szName, KSBF_eFormatCircuit, p_stFile), -1);
}

// Opens the file afresh, so it reads the file's first project. A failed open gives -100, which can
// be mistaken neither for a project index nor for the -1 of KSBF_fn_lOpenFormat. The default
// capacity of 1 suits callers that pass the address of a single int32_t; car-bank callers pass an
// array and its length.
int32_t fn_lReadOne(const char *szName, int32_t lMode, int32_t *p_lPalette, int32_t lFlags,
                    int32_t lPaletteCapacity = 1) {
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat(szName, KSBF_eFormatCircuit, &stFile) == -1) return -100;
  int32_t lProject = Lis_Projet_Texture(lMode, p_lPalette, lFlags, &stFile, lPaletteCapacity);
  KSBF_fn_vClose(&stFile);
  return lProject;
}

} // namespace

// ---- Cutting, without the board ----

struct CutCase {
  // Mode 0 pages hold one-byte palette indices and are cut to one byte a texel; mode 2 pages hold
  // four bytes a texel and are cut to 16-bit 565.
  int32_t lMode;
  bool bUniform;
};

// Derives from the plain gtest parameter class, so nothing resets the palette slots between cases;
// the test does that itself at both ends.
class TextureCut : public ::testing::TestWithParam<CutCase> {};

// A 3 x 5 rectangle becomes 4 x 8: column 3 repeats column 0, rows 5 to 7 repeat 0 to 2.
TEST_P(TextureCut, ThreeByFiveWrapsToFourByEight) {
  const CutCase &c = GetParam();
  int32_t lTexel = c.lMode == 0 ? 1 : 4;
  // The 0xCD fill shows up texels the cut never wrote, because no expected value in either mode
  // equals 0xCD or 0xCDCD.
  std::vector<uint8_t> a_ucPage(256 * 256 * lTexel, 0), a_ucOut(8 * 8 * 2, 0xCD);
  auto fn_ulSource = [&](int col, int row) -> uint32_t {
    // The mode-2 colour has zeros in the bits that 565 drops (0xA0 and 0xC8 are multiples of 8,
    // 0xB0 of 4), so the key can be compared exactly after the round trip.
    if (c.bUniform) return c.lMode == 0 ? 9 : 0x00A0B0C8u;
    // Red rises by 8 a column and green by 4 a row, one 565 step each, so the fifteen texels
    // remain distinct after conversion.
    return c.lMode == 0 ? fn_ucTexel(col, row) : (uint32_t)(8 * col + 8) << 16 | (uint32_t)(4 * row + 4) << 8 | 0x10;
  };
  for (int r = 0; r < 5; r++)
    for (int col = 0; col < 3; col++) {
      // Page rows are 256 texels apart. The rectangle's first texel is 20 x 256 + 10 = 5130, and
      // mode 2 multiplies that by 4 to get the byte offset.
      size_t i = (size_t)(20 + r) * 256 + 10 + col;
      uint32_t ul = fn_ulSource(col, r);
      if (c.lMode == 0) {
        a_ucPage[i] = (uint8_t)ul;
      } else {
        a_ucPage[4 * i] = (uint8_t)ul;             // blue
        a_ucPage[4 * i + 1] = (uint8_t)(ul >> 8);  // green
        a_ucPage[4 * i + 2] = (uint8_t)(ul >> 16); // red
      }
    }
  stTextureAttribute stAttr{};
  // Words 8 to 11 carry the left, top, right and bottom corners, inclusive as in the project
  // rectangles.
  stAttr.a_ulWords[8] = 10;
  stAttr.a_ulWords[9] = 20;
  stAttr.a_ulWords[10] = 12;
  stAttr.a_ulWords[11] = 24;
  g_lNextPaletteToLoad = 0;
  tdaWrtPalette aPal = fn_aTestPalette();
  int32_t lSlot = fn_lAllocPaletteSlot(aPal.data(), "test");
  // Neither 55 nor the key's pattern is a possible result, so the checks below can tell a value
  // that was written from one that was left alone.
  int32_t lFlags = 55;
  uint32_t ulKey = 0x5A5A5A5A;
  // The 3 and 5 are the real size; the 1 and 3 equal the padding, 4 - 3 columns and 8 - 5 rows.
  // The one-texel call in ConversionTruncates passes 0 and 0 there.
  fn_vCutTextureRectangle(a_ucPage.data(), a_ucOut.data(), &stAttr, 3, 5, 1, 3, lSlot, &lFlags, &ulKey, 256, c.lMode);
  for (int r = 0; r < 8; r++)
    for (int col = 0; col < 4; col++) {
      // The modulo expresses the wrap: output texel (3, 7) must equal source texel (0, 2).
      uint32_t ulSrc = fn_ulSource(col % 3, r % 5);
      uint32_t ulGot;
      if (c.lMode == 0) {
        ulGot = a_ucOut[r * 4 + col];
      } else {
        ulGot = a_ucOut[2 * (r * 4 + col)] | a_ucOut[2 * (r * 4 + col) + 1] << 8;
        // Keeps the top 5, 6 and 5 bits of red, green and blue. 0xA0B0C8 gives 20, 44 and 25,
        // packed as 0xA599; the output stores the low byte first.
        ulSrc = (ulSrc >> 19 & 31) << 11 | (ulSrc >> 10 & 63) << 5 | (ulSrc >> 3 & 31);
      }
      EXPECT_EQ(ulGot, ulSrc) << "texel " << col << "," << r;
    }
  if (!c.bUniform) {
    // A rectangle of several colours must have its flags cleared from 55 and its key left
    // untouched.
    EXPECT_EQ(lFlags, 0);
    EXPECT_EQ(ulKey, 0x5A5A5A5Au);
  } else {
    EXPECT_EQ(lFlags, 1);
    // Mode 0: the palette colour; mode 2: the 565 value widened back.
    EXPECT_EQ(ulKey, c.lMode == 0 ? fn_ulPaletteColour(9) : 0x00A0B0C8u);
  }
  g_lNextPaletteToLoad = 0;
}

INSTANTIATE_TEST_SUITE_P(Modes, TextureCut,
                         ::testing::Values(CutCase{0, false}, CutCase{0, true}, CutCase{2, false}, CutCase{2, true}));

// The values separate truncation from rounding: red 12 / 8 = 1.5 and green 7 / 4 = 1.75 must both
// become 1. With blue 31 the result is 0x083F. The zeroed attribute selects the single texel at
// (0, 0), and mode 2 is given -1 for the palette slot.
TEST(TextureCutMode2, ConversionTruncates) {
  std::vector<uint8_t> a_ucPage(256 * 256 * 4, 0), a_ucOut(2, 0);
  a_ucPage[0] = 0xFF; // blue
  a_ucPage[1] = 0x07; // green
  a_ucPage[2] = 0x0C; // red
  stTextureAttribute stAttr{};
  int32_t lFlags = 0;
  uint32_t ulKey = 0;
  fn_vCutTextureRectangle(a_ucPage.data(), a_ucOut.data(), &stAttr, 1, 1, 0, 0, -1, &lFlags, &ulKey, 256, 2);
  EXPECT_EQ(a_ucOut[0] | a_ucOut[1] << 8, (0x0C >> 3) << 11 | (0x07 >> 2) << 5 | 0xFF >> 3);
}

// ---- Reading projects ----

using TextureProject = TextureBoardTest;

TEST_F(TextureProject, Mode0ProjectDrawsItsTexels) {
  fn_vWriteFile("proj8.TR6", {fn_stProject8("CIRCUIT")});
  // Starts at -1 so that the 0 expected below proves the reader stored the palette slot.
  int32_t lPalette = -1;
  int32_t lProject = fn_lReadOne("proj8.TR6", 0, &lPalette, 0);
  ASSERT_EQ(lProject, 0);
  EXPECT_EQ(lPalette, 0);
  const stTextureProject &stProj = g_ax_stTextureProjects[0];
  EXPECT_STREQ(stProj.szName, "CIRCUIT");
  EXPECT_EQ(stProj.lFirstTexture, 0);
  ASSERT_EQ(stProj.lNbTextures, 2);
  const stGlideTexture &stTex = g_ax_stGlideTextures[0];
  EXPECT_EQ(stTex.wWidth, 3);
  EXPECT_EQ(stTex.wHeight, 5);
  EXPECT_EQ(stTex.wPaddedWidth, 4);
  EXPECT_EQ(stTex.wPaddedHeight, 8);
  EXPECT_EQ(stTex.ucFlags, 0);
  EXPECT_EQ(stTex.stInfo.aspectRatio, GR_ASPECT_1x2);
  EXPECT_EQ(stTex.stInfo.format, GR_TEXFMT_P_8);
  // The uniform rectangle takes a slot, no memory, and keeps its colour.
  EXPECT_EQ(g_ax_stGlideTextures[1].ucFlags, C_ucTexUniform);
  EXPECT_EQ(g_ax_stGlideTextures[1].ulKey, fn_ulPaletteColour(7));
  EXPECT_EQ(BRD_fn_ulTraceCount("grTexDownloadMipMap"), 1u);

  // The texels are palette indices, so the palette has to be selected as well as the texture
  // before drawing.
  fn_vSelectPalette(lPalette);
  fn_vSelectTexture(0);
  grBufferClear(0, 0, 0xFFFF);
  // 4 x 8 texels, each 8 x 8 pixels; width 4 is half the larger side.
  fn_vDrawTexturedRect(100, 100, 32, 64, 128, 256);
  // Samples the middle of each 8 x 8 pixel block, away from the edges between texels: texel (0, 0)
  // is read at pixel (104, 104).
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 4; c++)
      EXPECT_EQ(fn_uwBackPixel(100 + 8 * c + 4, 100 + 8 * r + 4),
                fn_uwTo565(fn_ulPaletteColour(fn_ucTexel(c % 3, r % 5))))
          << "texel " << c << "," << r;
}

TEST_F(TextureProject, Mode2ProjectDrawsItsTexels) {
  stWrtTextureProject st;
  st.szName = "TRUE";
  st.lMode = 2;
  stWrtTexturePage stPage = WRT_fn_stMakePage32(0, 0, 0);
  // Multiples of 64 and the constant 0xF8 lose nothing in 565, so the drawn pixels can be compared
  // exactly.
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) WRT_fn_vSetTexel32(stPage, 40 + c, 60 + r, (uint8_t)(64 * c), (uint8_t)(64 * r), 0xF8);
  stPage.a_stRects = {fn_stRect(40, 60, 43, 63)};
  st.a_stPages.push_back(stPage);
  fn_vWriteFile("proj32.TR6", {st});
  int32_t lPalette = -1;
  ASSERT_EQ(fn_lReadOne("proj32.TR6", 2, &lPalette, 0), 0);
  // The project has no palettes, so the caller's palette value must stay as it was.
  EXPECT_EQ(lPalette, -1);
  EXPECT_EQ(g_ax_stGlideTextures[0].stInfo.format, GR_TEXFMT_RGB_565);
  fn_vSelectTexture(0);
  grBufferClear(0, 0, 0xFFFF);
  fn_vDrawTexturedRect(0, 0, 32, 32, 256, 256);
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
      EXPECT_EQ(fn_uwBackPixel(8 * c + 4, 8 * r + 4), fn_uwTo565((uint32_t)(64 * c) << 16 | (64 * r) << 8 | 0xF8))
          << "texel " << c << "," << r;
}

TEST_F(TextureProject, ExtrasKeySubstituteAndListed) {
  stWrtTextureProject st = fn_stProject8("EXTRAS");
  st.bExtras = true;
  // No other entry of this palette is magenta. Its index, 200, is what the key's top byte must
  // hold, above the 24-bit key colour: 0xC8112233.
  st.a_aPalettes[0][3 * 200] = 0xFF; // magenta at entry 200
  st.a_aPalettes[0][3 * 200 + 1] = 0;
  st.a_aPalettes[0][3 * 200 + 2] = 0xFF;
  st.a_stPages[0].a_stRects[0].lKeyId = 1;
  st.a_stPages[0].a_stRects[0].a_ucKey = {0x11, 0x22, 0x33};
  st.a_stPages[0].a_stRects[0].bListed = true;
  st.a_stPages[0].a_stRects[1].lKeyId = 2;
  st.a_stPages[0].a_stRects[1].bSubstitute = true;
  st.a_stPages[0].a_stRects[1].a_ucSubstitute = {1, 2, 3};
  fn_vWriteFile("extras.TR6", {st});
  int32_t lPalette = -1;
  ASSERT_EQ(fn_lReadOne("extras.TR6", 0, &lPalette, 0), 0);
  EXPECT_EQ(g_ax_stGlideTextures[0].ucFlags, C_ucTexChromaKey | C_ucTexListed);
  EXPECT_EQ(g_ax_stGlideTextures[0].ulKey, 200u << 24 | 0x112233u);
  // A uniform rectangle with a substitute colour is downloaded as flags 4.
  EXPECT_EQ(g_ax_stGlideTextures[1].ucFlags, C_ucTexSubstitute);
  EXPECT_EQ(g_ax_stGlideTextures[1].ulKey, 0x010203u);
  // Without extras the same project downloads one texture; the substitute colour makes the uniform
  // rectangle a real texture too.
  EXPECT_EQ(BRD_fn_ulTraceCount("grTexDownloadMipMap"), 2u);
  ASSERT_EQ(g_lNbCarSpriteTextures, 1);
  EXPECT_EQ(g_a_lCarSpriteTextures[0], 0);
}

TEST_F(TextureProject, ExtrasIdThreeIsFatal) {
  stWrtTextureProject st = fn_stProject8("BADID");
  st.bExtras = true;
  st.a_stPages[0].a_stRects[0].lKeyId = 3;
  fn_vWriteFile("badid.TR6", {st});
  int32_t lPalette;
  // EXPECT_EXIT runs the read in a child process, so the fatal exit ends the child alone, and it
  // matches the message against the child's stderr.
  EXPECT_EXIT(fn_lReadOne("badid.TR6", 0, &lPalette, 0), ::testing::ExitedWithCode(1), "Unknown Id 3 into");
}

TEST_F(TextureProject, CarBankPalettesAndNames) {
  stWrtTextureProject st;
  st.szName = "CARS";
  st.bCarBank = true;
  // The car count must match the number of palette names in the file: 2 here, 1 and 0 in the two
  // failing car-bank tests below.
  g_lNbGameCars = 2;
  st.a_szCarPaletteNames = {"RED", "BLUE"};
  tdaWrtPalette aRed{}, aBlue{};
  // Byte 3 is the red of entry 1 and byte 5 its blue. The pages are filled with index 1, so the
  // uniform keys reveal which palette each page used.
  aRed[3] = 0xF8;  // entry 1 red
  aBlue[5] = 0xF8; // entry 1 blue
  st.a_aPalettes = {aRed, aBlue};
  for (int p = 0; p < 3; p++) {
    stWrtTexturePage stPage = WRT_fn_stMakePage8(1);
    stPage.a_stRects = {fn_stRect(0, 0, 3, 3)};
    st.a_stPages.push_back(stPage);
  }
  fn_vWriteFile("cars.TR6", {st});
  int32_t a_lPalettes[4] = {-1, -1, -1, -1};
  ASSERT_EQ(fn_lReadOne("cars.TR6", 0, a_lPalettes, C_lProjCarBank, 4), 0);
  EXPECT_EQ(a_lPalettes[0], 0);
  EXPECT_EQ(a_lPalettes[1], 1);
  EXPECT_EQ(g_lNbPLSNames, 2);
  EXPECT_STREQ(pp_cPLSNames[0], "RED");
  EXPECT_STREQ(pp_cPLSNames[1], "BLUE");
  // Uniform textures keep their palette's colour: pages 0 and 1 use the first palette.
  EXPECT_EQ(g_ax_stGlideTextures[0].ulKey, 0xF80000u);
  EXPECT_EQ(g_ax_stGlideTextures[1].ulKey, 0xF80000u);
  EXPECT_EQ(g_ax_stGlideTextures[2].ulKey, 0x0000F8u);
  // The count is a global that outlives the test; the tests that change it leave it at 11.
  g_lNbGameCars = 11;
}

TEST_F(TextureProject, CarPaletteNameLongerThanItsFieldIsAFileError) {
  stWrtTextureProject st = fn_stProject8("CARS");
  st.bCarBank = true;
  g_lNbGameCars = 1;
  // Sixteen characters need 17 bytes with the terminator.
  st.a_szCarPaletteNames = {"SIXTEEN_CHARS_XX"};
  fn_vWriteFile("longname.TR6", {st});
  int32_t a_lPalettes[2];
  EXPECT_EXIT(fn_lReadOne("longname.TR6", 0, a_lPalettes, C_lProjCarBank, 2), ::testing::ExitedWithCode(1),
              "FILEIO READ: longname.TR6");
  g_lNbGameCars = 11;
}

TEST_F(TextureProject, PaletteIndexPastThePalettesReadIsAFileError) {
  stWrtTextureProject st;
  st.szName = "CARS";
  st.bCarBank = true;
  // With no cars the file carries no palette names, so the failure comes from the missing second
  // palette and not from a name.
  g_lNbGameCars = 0;
  st.a_aPalettes = {fn_aTestPalette()};
  for (int p = 0; p < 3; p++) {
    stWrtTexturePage stPage = WRT_fn_stMakePage8(1);
    stPage.a_stRects = {fn_stRect(0, 0, 3, 3)};
    st.a_stPages.push_back(stPage);
  }
  fn_vWriteFile("fewpal.TR6", {st});
  int32_t a_lPalettes[4];
  // Page 2 wants the second palette; only one was read.
  EXPECT_EXIT(fn_lReadOne("fewpal.TR6", 0, a_lPalettes, C_lProjCarBank, 4), ::testing::ExitedWithCode(1),
              "FILEIO READ: fewpal.TR6");
  g_lNbGameCars = 11;
}

TEST_F(TextureProject, RectangleOutsideItsPageIsAFileError) {
  stWrtTextureProject st = fn_stProject8("OUTSIDE");
  // Pages are 256 texels wide, so column 260 lies past the last one, 255. The two good rectangles
  // before it stay in the file.
  st.a_stPages[0].a_stRects.push_back(fn_stRect(250, 10, 260, 12));
  fn_vWriteFile("outside.TR6", {st});
  int32_t lPalette;
  EXPECT_EXIT(fn_lReadOne("outside.TR6", 0, &lPalette, 0), ::testing::ExitedWithCode(1), "FILEIO READ: outside.TR6");
  stWrtTextureProject stBackwards = fn_stProject8("BACKWARDS");
  // Right is less than left, so the width would come out as 20 - 30 + 1 = -9.
  stBackwards.a_stPages[0].a_stRects.push_back(fn_stRect(30, 10, 20, 12));
  fn_vWriteFile("backwards.TR6", {stBackwards});
  EXPECT_EXIT(fn_lReadOne("backwards.TR6", 0, &lPalette, 0), ::testing::ExitedWithCode(1),
              "FILEIO READ: backwards.TR6");
}

TEST_F(TextureProject, MissingMarkerIsFatal) {
  stKSBFFile stFile;
  ASSERT_TRUE(KSBF_fn_bCreateFormat("nomark.TR6", KSBF_eFormatCircuit, 1, &stFile));
  KSBF_fn_vWriteString("PROJECT", &stFile);
  KSBF_fn_vWriteString("X", &stFile);
  KSBF_fn_vClose(&stFile);
  int32_t lPalette;
  EXPECT_EXIT(fn_lReadOne("nomark.TR6", 0, &lPalette, 0), ::testing::ExitedWithCode(1),
              "Was expecting a texture project");
}

TEST_F(TextureProject, TransposedStripsWithFlagOne) {
  stWrtTextureProject st;
  st.szName = "BACKGND";
  st.a_aPalettes = {fn_aTestPalette()};
  stWrtTexturePage stPage = WRT_fn_stMakePage8(0);
  // Band 0, column 0 stored bottom row up: its first texel lands on row 63.
  stPage.a_ucTexels[0] = 5;
  stPage.a_stRects = {fn_stRect(0, 0, 255, 255)};
  st.a_stPages.push_back(stPage);
  fn_vWriteFile("strips.TR6", {st});
  int32_t lPalette;
  ASSERT_EQ(fn_lReadOne("strips.TR6", 0, &lPalette, C_lProjTransposeStrips), 0);
  size_t ulSize = 0;
  const uint8_t *p_ucMem = BRD_fn_p_ucTextureMemory(&ulSize);
  const uint8_t *p_ucTex = p_ucMem + g_ax_stGlideTextures[0].ulStartAddress;
  // The 256 x 256 rectangle needs no padding, so rows are 256 bytes apart and row 63 starts at
  // byte 16128. The zero at byte 0 shows the texel was moved, not copied.
  EXPECT_EQ(p_ucTex[63 * 256], 5);
  EXPECT_EQ(p_ucTex[0], 0);
}

// ---- Binding faces ----

TEST_F(TextureProject, FaceBindingRewritesCoordinates) {
  stWrtTextureProject st = fn_stProject8("FACES");
  stWrtTexturePage stPage = WRT_fn_stMakePage8(0);
  // A diagonal of index 3 makes the 64 x 100 rectangle non-uniform, so it becomes a real texture.
  // It is number 2, after the two on page 0.
  for (int i = 0; i < 100; i++) stPage.a_ucTexels[i * 256 + (i % 64)] = 3;
  stPage.a_stRects = {fn_stRect(0, 0, 63, 99)};
  st.a_stPages.push_back(stPage);
  fn_vWriteFile("faces.TR6", {st});
  int32_t lPalette;
  ASSERT_EQ(fn_lReadOne("faces.TR6", 0, &lPalette, 0), 0);
  struct Case {
    const char *szName;
    int32_t lPage;
    std::vector<int32_t> a_lIn, a_lOut;
    // The texture's index, -1 when no texture holds the face, or -2 when the face becomes a plain
    // coloured one whose first coordinate is replaced by the colour.
    int32_t lResult;
  } a_stCases[] = {
      // 64 x 100 padded to 64 x 128: u in {0, 127}, v in {0, 199}.
      {"FACES", 1, {0, 0, 64, 0, 64, 100, 0, 100}, {0, 0, 127, 0, 127, 199, 0, 199}, 2},
      // The 3 x 5 rectangle: su = 3 x 255 / 4 = 191, divided by du = 2; sv = 5 x 255 / 8.
      {"textures\\faces", 0, {10, 20, 13, 20, 13, 25}, {0, 0, 95, 0, 95, 159}, 0},
      // A face on the uniform rectangle becomes a coloured face.
      {"Faces", 0, {100, 100, 104, 100, 104, 104}, {(int32_t)fn_ulPaletteColour(7), 100, 104, 100, 104, 104}, -2},
      // No texture holds it.
      {"FACES", 0, {0, 0, 200, 0, 200, 200}, {0, 0, 200, 0, 200, 200}, -1},
  };
  for (const Case &c : a_stCases) {
    // Works on a copy because the call rewrites the coordinates in place. The count passed is in
    // points, half the number of values; comparing the whole list also shows that a failed search
    // changes nothing.
    std::vector<int32_t> a_l = c.a_lIn;
    EXPECT_EQ(fn_lFindTextureInProject(c.szName, c.lPage, a_l.data(), (int32_t)a_l.size() / 2), c.lResult) << c.szName;
    EXPECT_EQ(a_l, c.a_lOut) << c.szName;
  }
  // With no points there is nothing to rewrite, and the result is the project's first texture: 0
  // here, 2 in the twelve-character test, where another project's two textures come first.
  EXPECT_EQ(fn_lFindTextureInProject("faces", 0, nullptr, 0), 0);
  // The faces that bind to this rectangle have x at 10 or 13, its left edge or one past its right
  // column. Here 11 and 12 lie inside, which is fatal.
  std::vector<int32_t> a_lMid = {10, 20, 11, 20, 12, 24};
  EXPECT_EXIT(fn_lFindTextureInProject("FACES", 0, a_lMid.data(), 3), ::testing::ExitedWithCode(1),
              "Ben mince alors... X");
  EXPECT_EXIT(fn_lFindTextureInProject("OTHER", 0, nullptr, 0), ::testing::ExitedWithCode(1), "Projet OTHER non charg");
}

TEST_F(TextureProject, NamesLongerThanTwelveAreNotFoundAgain) {
  fn_vWriteFile("longproj.TR6", {fn_stProject8("THIRTEENCHARS")});
  int32_t lPalette;
  ASSERT_EQ(fn_lReadOne("longproj.TR6", 0, &lPalette, 0), 0);
  // Compares exactly twelve characters, so the check does not depend on a terminator after a name
  // that fills the field.
  EXPECT_EQ(std::string(g_ax_stTextureProjects[0].szName, 12), "THIRTEENCHAR");
  EXPECT_EXIT(fn_lFindTextureInProject("THIRTEENCHARS", 0, nullptr, 0), ::testing::ExitedWithCode(1),
              "Projet THIRTEENCHARS non charg");
  fn_vWriteFile("twelve.TR6", {fn_stProject8("TWELVE_CHARS")});
  // The first project is still loaded, so this one gets index 1 and its textures start at 2.
  ASSERT_EQ(fn_lReadOne("twelve.TR6", 0, &lPalette, 0), 1);
  EXPECT_EQ(fn_lFindTextureInProject("twelve_chars", 0, nullptr, 0), 2);
}

// ---- Packed form ----

TEST_F(TextureProject, PackedProjectReadSkipAndDiscardBuffer) {
  stWrtTextureProject stA;
  stA.a_aPalettes = {fn_aTestPalette()};
  stWrtTexturePage stPage = WRT_fn_stMakePage8(4);
  // More attribute records than the 64 KiB buffer holds: read and discarded in pieces.
  for (int i = 0; i < 1400; i++) stPage.a_stRects.push_back(fn_stRect(0, 0, 1, 1));
  // Despite the 1400 rectangles on the first page, the packed form is expected to give one 256 x
  // 256 texture a page, two in all.
  stA.a_stPages = {stPage, WRT_fn_stMakePage8(9)};
  stKSBFFile stFile;
  ASSERT_TRUE(KSBF_fn_bCreateFormat("packed.BP3", KSBF_eFormatTextureBank, 1, &stFile));
  WRT_fn_vWritePackedTextureProject(&stFile, stA);
  // The same project twice: the first copy is read and the second skipped. Finding END afterwards
  // proves that both calls consumed exactly one project's bytes.
  WRT_fn_vWritePackedTextureProject(&stFile, stA);
  KSBF_fn_vWriteString("END", &stFile);
  KSBF_fn_vClose(&stFile);

  ASSERT_NE(KSBF_fn_lOpenFormat("packed.BP3", KSBF_eFormatTextureBank, &stFile), -1);
  EXPECT_EQ(Lis_Projet_Texture_Binaire(&stFile, "fonts\\PACKED", 7), 0);
  fn_vSkipBinaryTextureProject(&stFile, 0);
  char szEnd[C_ulKsbfStringSize];
  KSBF_fn_vReadString(szEnd, &stFile);
  KSBF_fn_vClose(&stFile);
  EXPECT_STREQ(szEnd, "END");
  EXPECT_STREQ(g_ax_stTextureProjects[0].szName, "PACKED");
  EXPECT_EQ(g_ax_stTextureProjects[0].lNbTextures, 2);
  // One palette loaded, not two: skipping a project must not take a palette slot.
  EXPECT_EQ(g_lNextPaletteToLoad, 1);
  EXPECT_EQ(palGlidePalettes[0][9], fn_ulPaletteColour(9));
  const stGlideTexture &st1 = g_ax_stGlideTextures[1];
  EXPECT_EQ(st1.wPage, 1);
  EXPECT_EQ(st1.wPaddedWidth, 256);
  EXPECT_EQ(st1.stInfo.format, GR_TEXFMT_P_8);
  size_t ulSize;
  // Byte 300 is row 1, column 44 of the second page, which was filled with 9.
  EXPECT_EQ(BRD_fn_p_ucTextureMemory(&ulSize)[st1.ulStartAddress + 300], 9);
}

TEST_F(TextureProject, PackedModeOtherThanTheBankArgumentsIsFatal) {
  stKSBFFile stFile;
  ASSERT_TRUE(KSBF_fn_bCreateFormat("mode.BP3", KSBF_eFormatTextureBank, 1, &stFile));
  WRT_fn_vWritePackedTextureProject(&stFile, stWrtTextureProject{});
  KSBF_fn_vClose(&stFile);
  ASSERT_NE(KSBF_fn_lOpenFormat("mode.BP3", KSBF_eFormatTextureBank, &stFile), -1);
  // The last argument is 0 where the successful read passes 7. The exit happens in the child, so
  // the file is still open here and has to be closed.
  EXPECT_EXIT(Lis_Projet_Texture_Binaire(&stFile, "X", 0), ::testing::ExitedWithCode(1), "A faire");
  KSBF_fn_vClose(&stFile);
}

TEST_F(TextureProject, SixtyFifthProjectIsAFileError) {
  // Projects without pages or palettes: only the project table fills up.
  std::vector<stWrtTextureProject> a_st(65);
  for (size_t i = 0; i < a_st.size(); i++) {
    a_st[i].szName = "P" + std::to_string(i);
    a_st[i].lMode = 2;
  }
  fn_vWriteFile("many.TR6", a_st);
  stKSBFFile stFile;
  fn_vOpen("many.TR6", &stFile);
  int32_t lPalette;
  // All reads share one handle, since each call continues at the next project. The limit must stay
  // one below the 65 projects written, so that the last read finds a complete project and fails on
  // the full table.
  for (int i = 0; i < C_lNbMaxTextureProjects; i++) ASSERT_EQ(Lis_Projet_Texture(2, &lPalette, 0, &stFile), i);
  EXPECT_EXIT(Lis_Projet_Texture(2, &lPalette, 0, &stFile), ::testing::ExitedWithCode(1), "FILEIO READ: many.TR6");
  KSBF_fn_vClose(&stFile);
}
