// Loading pictures, display pictures and texture banks read from files the writers made.
#include "tests/render/textures/tex_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/ksbf.h"
#include "core/shell.h"
#include "render/tex_display.h"
#include "sim/loadpics.h"
#include "tools/writers/picture_files.h"
#include "tools/writers/texture_project.h"
#include "tools/writers/hud_font.h"
#include "tools/writers/texture_samples.h"

namespace {

// Shifts x into the top five bits of a 5-6-5 texel and y into the green field, with blue fixed at
// 1. Within 32 x 64 texels no two places share a value, so a swapped row or column shows: (3, 1)
// gives 6144 + 32 + 1 = 6177.
uint16_t fn_uwGradient(int32_t x, int32_t y) { return (uint16_t)(x * 2048 + y * 32 + 1); }

// Builds a flat picture by setting bytes, not texels. A two-byte format therefore holds ucFill in
// both halves, and a test can recognise the picture from a single byte in either byte order.
stWrtPicture fn_stPicture(uint8_t ucFormat, int32_t w, int32_t h, uint8_t ucFill) {
  stWrtPicture st;
  st.ucFormat = ucFormat;
  st.lWidth = w;
  st.lHeight = h;
  st.a_ucPixels.assign((size_t)w * h * fn_lBytesPerPixel(ucFormat), ucFill);
  return st;
}

// One palette and one 8-bit page per project, so the loaded texture and palette counts rise by
// exactly one for each project that is really loaded.
stWrtTextureProject fn_stBankProject(const std::string &szName, uint8_t ucFill) {
  stWrtTextureProject st;
  st.szName = szName;
  st.a_aPalettes = {WRT_fn_aMakeRampPalette()};
  st.a_stPages = {WRT_fn_stMakePage8(ucFill)};
  return st;
}

// A decor model's texture block: the packed Decor project, then a word that follows it.
bool fn_bWriteDecorBlock() {
  stKSBFFile stFile;
  if (!KSBF_fn_bCreateFormat("Decor.BP3", KSBF_eFormatTextureBank, 1, &stFile)) return false;
  WRT_fn_vWritePackedTextureProject(&stFile, fn_stBankProject("Decor", 4));
  // These bytes read back as the little-endian word 0x12345678. A reader that stops short of the
  // block's end or runs past it gets a different value.
  const uint8_t a_ucAfter[4] = {0x78, 0x56, 0x34, 0x12};
  KSBF_fn_vWrite(a_ucAfter, 4, &stFile);
  KSBF_fn_vClose(&stFile);
  return true;
}

} // namespace

using LoadPictures = TextureBoardTest;

TEST_F(LoadPictures, LoadingPictureAndGauge) {
  stWrtPicture stGauge = WRT_fn_stMakePicture565(4, 2, fn_uwGradient);
  // Six bytes are two colours of three bytes each, which is where the expected colour count of 2
  // comes from.
  stGauge.a_ucPalette = {1, 2, 3, 4, 5, 6};
  stWrtPicture stLoading = WRT_fn_stMakePicture565(8, 3, fn_uwGradient);
  stLoading.szTag = "bmp"; // the marker is compared without case
  ASSERT_TRUE(WRT_fn_bWriteLoadingPictures(stGauge, stLoading));
  fn_vReadLoadingImage();
  ASSERT_EQ(g_Jauge.lWidth, 4);
  ASSERT_EQ(g_Jauge.lHeight, 2);
  ASSERT_EQ(g_Jauge.lNbColours, 2);
  const uint16_t *p_uwGauge = (const uint16_t *)g_Jauge.p_vAddress;
  // Texels are stored row by row: (3, 1) in a picture 4 wide is index 7, the last one, so this
  // also shows that the whole gauge was copied.
  EXPECT_EQ(p_uwGauge[1 * 4 + 3], fn_uwGradient(3, 1));
  ASSERT_NE(g_Jauge.p_vPalette, nullptr);
  EXPECT_EQ(((const uint8_t *)g_Jauge.p_vPalette)[5], 6);
  for (int32_t y = 0; y < 3; y++)
    for (int32_t x = 0; x < 8; x++) EXPECT_EQ(g_p_wLoadingImage[y * 8 + x], fn_uwGradient(x, y));
  // Both copies live in the loading picture's own block.
  EXPECT_GE((uint8_t *)g_p_wLoadingImage, g_stLoadingPictureBlock.p_ucBegin);
  EXPECT_LE((uint8_t *)g_p_wLoadingImage, g_stLoadingPictureBlock.p_ucEnd);

  // A gauge without a palette leaves the palette pointer null.
  stGauge.a_ucPalette.clear();
  // The second read happens in the same process, so a palette pointer or colour count left over
  // from the first read would be caught here.
  ASSERT_TRUE(WRT_fn_bWriteLoadingPictures(stGauge, stLoading));
  fn_vReadLoadingImage();
  EXPECT_EQ(g_Jauge.p_vPalette, nullptr);
  EXPECT_EQ(g_Jauge.lNbColours, 0);
}

TEST_F(LoadPictures, WrongFormatWordIsFatal) {
  stWrtPicture stGauge = WRT_fn_stMakePicture565(4, 2, fn_uwGradient);
  ASSERT_TRUE(WRT_fn_bWriteLoadingPictures(stGauge, stGauge, 230));
  // EXPECT_EXIT runs the call in a child process, because the reader ends the program. The message
  // must appear on the child's stderr and the exit code must be 1.
  EXPECT_EXIT(fn_vReadLoadingImage(), ::testing::ExitedWithCode(1), "BINARY CHEKSUM: TownImg.BIS");
}

TEST_F(LoadPictures, SevenDisplayPicturesBecomeTextures) {
  // The order matters, since each position has its own expected format and its own user. The fills
  // 10 to 16 tell the pictures apart once they are in texture memory.
  std::vector<stWrtPicture> a_st = {
      fn_stPicture(C_ucBmpIntensity, 64, 16, 10), fn_stPicture(C_ucBmpIntensity, 16, 16, 11),
      fn_stPicture(C_ucBmp565, 32, 32, 12),       fn_stPicture(C_ucBmp565, 32, 32, 13),
      fn_stPicture(C_ucBmp565, 32, 32, 14),       fn_stPicture(C_ucBmpIntensity, 128, 32, 15),
      fn_stPicture(C_ucBmpPalette, 256, 256, 16),
  };
  ASSERT_TRUE(WRT_fn_bWriteTextGameImages(a_st));
  fn_vReadTextGameImages();
  ASSERT_EQ(g_lNbGlideTextures, 7);
  const int32_t a_lFormats[7] = {GR_TEXFMT_INTENSITY_8, GR_TEXFMT_INTENSITY_8, GR_TEXFMT_RGB_565, GR_TEXFMT_RGB_565,
                                 GR_TEXFMT_RGB_565,     GR_TEXFMT_INTENSITY_8, GR_TEXFMT_P_8};
  size_t ulSize;
  const uint8_t *p_ucMem = BRD_fn_p_ucTextureMemory(&ulSize);
  for (int i = 0; i < 7; i++) {
    const stGlideTexture &st = g_ax_stGlideTextures[g_a_lTextGameTextures[i]];
    EXPECT_EQ(st.stInfo.format, a_lFormats[i]) << i;
    // All the widths here are powers of two, so padding must leave them unchanged.
    EXPECT_EQ(st.wPaddedWidth, a_st[i].lWidth) << i;
    // Checks the upload itself: the byte at the texture's start address must be the fill of
    // picture i, which fails if two pictures are swapped or overlap there.
    EXPECT_EQ(p_ucMem[st.ulStartAddress], 10 + i) << i;
  }
  // The first picture is 64 x 16, hence the 4:1 aspect.
  EXPECT_EQ(g_ax_stGlideTextures[0].stInfo.aspectRatio, GR_ASPECT_4x1);
  // From here on the picture's place in the file decides its use: the first is the ideal line, the
  // second the skid marks, the fifth the third backfire texture and the seventh the overlay.
  EXPECT_EQ(g_lIdealLinePicture, g_a_lTextGameTextures[0]);
  EXPECT_EQ(g_wSkidTexture, g_a_lTextGameTextures[1]);
  EXPECT_EQ(g_a_lBackfireTextures[2], g_a_lTextGameTextures[4]);
  EXPECT_EQ(g_lOverlayPictureTexture, g_a_lTextGameTextures[6]);
}

TEST_F(LoadPictures, DisplayPictureOfTheWrongPixelSizeIsAFileError) {
  // Seven 5-6-5 pictures have two bytes per texel throughout, while the file accepted in the test
  // above has one-byte formats at places 0, 1, 5 and 6.
  std::vector<stWrtPicture> a_st(7, fn_stPicture(C_ucBmp565, 16, 16, 1));
  ASSERT_TRUE(WRT_fn_bWriteTextGameImages(a_st));
  EXPECT_EXIT(fn_vReadTextGameImages(), ::testing::ExitedWithCode(1), "FILEIO READ: TextGame.BTX");
}

TEST_F(LoadPictures, BankProjectsLoadOnceAndFontsAreRead) {
  std::vector<stWrtBankFont> a_stFonts(2);
  a_stFonts[0].szName = "typo018";
  a_stFonts[0].a_stGlyphs.resize(3);
  a_stFonts[1].szName = "big";
  a_stFonts[1].a_stGlyphs.resize(1);
  ASSERT_TRUE(WRT_fn_bWriteTextureBank("Habilage.BP3", {fn_stBankProject("HABIZ9", 3), fn_stBankProject("Decor", 4)},
                                       a_stFonts));
  // The .Bft extension is replaced: mode 2 turns this name into Habilage.BP3, the file just
  // written.
  fn_vReadTexturePagesAndFonts("Habilage.Bft", 2);
  EXPECT_EQ(g_lNbTextureProjects, 2);
  EXPECT_EQ(g_lNbGlideTextures, 2);
  EXPECT_EQ(g_lBankFirstPalette, 0);
  ASSERT_EQ(g_lNbBankFonts, 2);
  EXPECT_STREQ(g_a_szBankFontNames[0], "typo018");
  EXPECT_STREQ(g_a_szBankFontNames[1], "big");
  // The same projects again, names in another case: skipped, nothing downloaded, and
  // the fonts after them are still read.
  ASSERT_TRUE(WRT_fn_bWriteTextureBank("Habilage.BP3", {fn_stBankProject("habiz9", 3), fn_stBankProject("DECOR", 4)},
                                       {a_stFonts[1]}));
  fn_vReadTexturePagesAndFonts("Habilage.Bft", 2);
  EXPECT_EQ(g_lNbTextureProjects, 2);
  EXPECT_EQ(g_lNbGlideTextures, 2);
  // The index moved from 0 to 2 because the two projects of the first read left one palette each,
  // so this bank's palettes would start after them.
  EXPECT_EQ(g_lBankFirstPalette, 2);
  ASSERT_EQ(g_lNbBankFonts, 1);
  EXPECT_STREQ(g_a_szBankFontNames[0], "big");
  // No fonts at all.
  ASSERT_TRUE(WRT_fn_bWriteTextureBank("Habilage.BP3", {}, {}));
  fn_vReadTexturePagesAndFonts("Habilage.Bft", 2);
  EXPECT_EQ(g_lNbBankFonts, 0);
}

TEST_F(LoadPictures, MoreFontsThanTheNameTableIsAFileError) {
  // The bank holds no projects, so the font count of 51 is what the reader rejects. Mode 1 makes
  // the name Fonts.BP5.
  ASSERT_TRUE(WRT_fn_bWriteTextureBank("Fonts.BP5", {}, std::vector<stWrtBankFont>(51)));
  EXPECT_EXIT(fn_vReadTexturePagesAndFonts("Fonts", 1), ::testing::ExitedWithCode(1), "FILEIO READ: Fonts.BP5");
}

TEST(LoadPicturesNames, BankFileNameAndNewProjectTest) {
  struct Case {
    const char *szName;
    int32_t lMode;
    const char *szOut;
  } a_stCases[] = {{"Habilage.Bft", 2, "Habilage.BP3"},
                   {"Habilage", 1, "Habilage.BP5"},
                   {"menus\\bank.x", 0, "menus\\bank.BP3"},
                   {"Habilage", 4, "Habilage.BP3"}};
  for (const Case &c : a_stCases) {
    char szOut[256];
    fn_vMakeTexturePageFileName(szOut, c.szName, c.lMode);
    EXPECT_STREQ(szOut, c.szOut);
  }
  g_lNbTextureProjects = 1;
  // Clearing the entry first supplies the terminating zero, as the copy below takes just the six
  // letters.
  std::memset(&g_ax_stTextureProjects[0], 0, sizeof(stTextureProject));
  std::memcpy(g_ax_stTextureProjects[0].szName, "HABIZ9", 6);
  // 0 means already loaded. Case and a leading directory are ignored, but the whole name must
  // match: both the shorter HABIZ and the longer HABIZ9X count as new.
  EXPECT_EQ(fn_bIsTextureProjectNew("habiz9"), 0);
  EXPECT_EQ(fn_bIsTextureProjectNew("fonts\\HabiZ9"), 0);
  EXPECT_EQ(fn_bIsTextureProjectNew("HABIZ"), 1);
  EXPECT_EQ(fn_bIsTextureProjectNew("HABIZ9X"), 1);
  // This test has no fixture to reset the globals, so it removes its made-up project itself.
  g_lNbTextureProjects = 0;
}

TEST_F(LoadPictures, SampleTexturesAreReadable) {
  ASSERT_TRUE(WRT_fn_bWriteSampleTextureFiles());
  fn_vReadTexturePagesAndFonts("Habilage", 2);
  EXPECT_EQ(g_lNbTextureProjects, 1);
  ASSERT_EQ(g_lNbBankFonts, 3);
  EXPECT_STREQ(g_a_szBankFontNames[0], "typo018");
  EXPECT_STREQ(g_a_szBankFontNames[1], "typo012");
  EXPECT_STREQ(g_a_szBankFontNames[2], C_szSampleInstrumentFont);
  fn_vReadLoadingImage();
  EXPECT_EQ(g_Jauge.lWidth, 256);
  fn_vReadTextGameImages();
  EXPECT_EQ(g_lNbGlideTextures, 2 + 7) << "the overlay's two pages and the display pictures";

  stKSBFFile stFile;
  ASSERT_TRUE(KSBF_fn_bCreateFormat("sample.TR6", KSBF_eFormatCircuit, 1, &stFile));
  // The two projects follow each other in the file without an index, so they must be read below in
  // the order they are written.
  WRT_fn_vWriteTextureProject(&stFile, WRT_fn_stSampleCircuitTextures());
  WRT_fn_vWriteTextureProject(&stFile, WRT_fn_stSampleCarTextures());
  KSBF_fn_vClose(&stFile);
  ASSERT_NE(KSBF_fn_lOpenFormat("sample.TR6", KSBF_eFormatCircuit, &stFile), -1);
  int32_t lPalette = -1;
  EXPECT_EQ(Lis_Projet_Texture(0, &lPalette, 0, &stFile), 1);
  int32_t a_lCarPalettes[C_iSampleNbCars];
  // The last argument asks for one palette per car, and the array must have room for that many.
  EXPECT_EQ(Lis_Projet_Texture(0, a_lCarPalettes, C_lProjCarBank, &stFile, C_iSampleNbCars), 2);
  KSBF_fn_vClose(&stFile);
  EXPECT_EQ(g_lNbPLSNames, C_iSampleNbCars);
  EXPECT_STREQ(pp_cPLSNames[10], "CAR11");
  // One far-car sprite per car, keyed on the magenta entry.
  ASSERT_EQ(g_lNbCarSpriteTextures, C_iSampleNbCars);
  const stGlideTexture &stSprite = g_ax_stGlideTextures[g_a_lCarSpriteTextures[3]];
  EXPECT_EQ(stSprite.ucFlags, C_ucTexChromaKey | C_ucTexListed);
  EXPECT_EQ(stSprite.ulKey >> 24, 255u);
  // Four corners as x, y pairs, a square of 64 texels.
  std::vector<int32_t> a_lRoad = {0, 0, 64, 0, 64, 64, 0, 64};
  EXPECT_GE(fn_lFindTextureInProject("CIRCUIT", 0, a_lRoad.data(), 4), 0);
  // The search rewrites the corners in place as well as finding the texture: the third corner's x
  // goes from 64 to 255.
  EXPECT_EQ(a_lRoad[4], 255);
}

namespace {

// The 65536 texels of a loaded bank page as the board holds them.
std::vector<uint8_t> fn_a_ucBoardPage(int32_t lProject) {
  size_t ulSize = 0;
  const uint8_t *p_uc = BRD_fn_p_ucTextureMemory(&ulSize);
  const stGlideTexture &st = g_ax_stGlideTextures[g_ax_stTextureProjects[lProject].lFirstTexture];
  // Returns a copy, so a page taken before a reload or a remap keeps its old texels.
  return std::vector<uint8_t>(p_uc + st.ulStartAddress, p_uc + st.ulStartAddress + 65536);
}

// The ramp palette with its entries in reverse order (entry i holds the ramp's 256 - i).
tdaWrtPalette fn_aReversedRamp() {
  const tdaWrtPalette aRamp = WRT_fn_aMakeRampPalette();
  tdaWrtPalette a = aRamp;
  // Starts at 1 because entry 0 would need the ramp's entry 256, which does not exist; entry 0
  // stays as in the ramp. The mapping is its own inverse: 3 goes to 253 and 253 back to 3.
  for (int i = 1; i < 256; i++)
    for (int c = 0; c < 3; c++) a[3 * i + c] = aRamp[3 * (256 - i) + c];
  return a;
}

// Two bank projects: HABIZ9 (texels 3) on the ramp palette, Decor (texels 4) on the
// reversed ramp.
void fn_vLoadTwoProjects() {
  stWrtTextureProject stDecor = fn_stBankProject("Decor", 4);
  stDecor.a_aPalettes = {fn_aReversedRamp()};
  ASSERT_TRUE(WRT_fn_bWriteTextureBank("Habilage.BP3", {fn_stBankProject("HABIZ9", 3), stDecor}, {}));
  // With an empty project table HABIZ9 becomes project 0 and Decor project 1, and the callers rely
  // on these numbers. They must forget loaded textures first, or the names are found and the pages
  // are skipped.
  fn_vReadTexturePagesAndFonts("Habilage.Bft", 2);
  ASSERT_EQ(g_lNbTextureProjects, 2);
}

// Holds the two globals the remap tests change. The destructor puts them back even when a failed
// ASSERT leaves the test early. Initialise it with the current values in member order, mode first.
struct stRemapState {
  uint8_t ucGraphicsMode;
  uint8_t bPaletteRemap;
  ~stRemapState() {
    g_ucGraphicsMode = ucGraphicsMode;
    g_bPaletteRemap = bPaletteRemap;
  }
};

} // namespace

TEST_F(LoadPictures, RemappingRewritesAProjectsTexelsIntoTheTargetPalette) {
  stRemapState stKept{g_ucGraphicsMode, g_bPaletteRemap};
  // The ramp's colour i is entry 256 - i of the reversed ramp: texel 3 becomes 253.
  const tdaWrtPalette aReversed = fn_aReversedRamp();
  struct stCase {
    const char *szWhat;
    uint8_t bRemapFlag, ucGraphicsMode;
    bool bSlotReversed; // slot 5 holds the reversed ramp, else the ramp
    int32_t lProject, lMode;
    // Worked values: HABIZ9's texel 3 on the ramp sits at 253 in the reversed ramp, and Decor's
    // texel 4 on the reversed ramp sits at 252 in the ramp.
    uint8_t ucProject0, ucProject1; // texels of both projects afterwards
  } a_stCases[] = {
      {"the flag remaps to the slot", 1, 4, true, 0, 0, 253, 4},
      {"the flag remaps the other project to the slot", 1, 4, false, 1, 0, 3, 252},
      {"palette modes remap to project 0's palette", 0, 2, true, 1, 0, 3, 252},
      {"project 0 keeps its palette", 0, 2, true, 0, 0, 3, 4},
      {"true-colour modes have no table", 0, 4, true, 1, 0, 3, 4},
      {"5-6-5 texels hold no palette index", 1, 4, true, 0, 2, 3, 4},
      {"a project that is not loaded", 1, 4, true, 2, 0, 3, 4},
  };
  for (const stCase &c : a_stCases) {
    // Without this the next load would skip both names and keep texels the previous case had
    // already remapped.
    WRT_fn_vForgetLoadedTextures();
    fn_vLoadTwoProjects();
    std::memcpy(g_a_ucTextureSetPalettes[5], c.bSlotReversed ? aReversed.data() : WRT_fn_aMakeRampPalette().data(),
                768);
    g_bPaletteRemap = c.bRemapFlag;
    g_ucGraphicsMode = c.ucGraphicsMode;
    fn_vRemapTexturePages(c.lProject, c.lMode, 5);
    const std::vector<uint8_t> a0 = fn_a_ucBoardPage(0), a1 = fn_a_ucBoardPage(1);
    // Counting the full page shows that no texel was missed, and checking both projects shows that
    // the one not asked for stays as it was.
    EXPECT_EQ(std::count(a0.begin(), a0.end(), c.ucProject0), 65536) << c.szWhat;
    EXPECT_EQ(std::count(a1.begin(), a1.end(), c.ucProject1), 65536) << c.szWhat;
  }
}

TEST_F(LoadPictures, ALoadedDecorProjectIsSkippedAndMayRemapTheCircuitToTheDecorSlot) {
  stRemapState stKept{g_ucGraphicsMode, g_bPaletteRemap};
  ASSERT_TRUE(fn_bWriteDecorBlock());
  stKSBFFile stFile;
  const tdaWrtPalette aReversed = fn_aReversedRamp();
  struct stCase {
    uint8_t ucSlot0Flag;
    bool bCopied;
  } a_stCases[] = {{1, true}, {0, false}, {7, false}};
  for (const stCase &c : a_stCases) {
    WRT_fn_vForgetLoadedTextures();
    fn_vLoadTwoProjects();
    g_lFirstCircuitProject = 0;
    g_bPaletteRemap = 1;
    std::memcpy(g_a_ucTextureSetPalettes[0], aReversed.data(), 768);
    // Byte 768 follows the 256 three-byte colours and is the slot's flag.
    g_a_ucTextureSetPalettes[0][768] = c.ucSlot0Flag; // Decor is project 1
    // Cleared along with its flag, so that a match afterwards can come only from this case's copy.
    std::memset(g_a_ucTextureSetPalettes[5], 0, 769);
    const int32_t lTextures = g_lNbGlideTextures;
    ASSERT_NE(KSBF_fn_lOpenFormat("Decor.BP3", KSBF_eFormatTextureBank, &stFile), -1);
    // The directory and the capitals differ from the loaded name Decor, yet the project must be
    // recognised.
    fn_vReadDecorTextureBlock(&stFile, "models\\DECOR", 0);
    EXPECT_EQ(KSBF_fn_ulReadU32(&stFile), 0x12345678u) << "the block is passed over";
    KSBF_fn_vClose(&stFile);
    EXPECT_EQ(g_lNbGlideTextures, lTextures) << "nothing loaded twice";
    EXPECT_EQ(g_a_ucTextureSetPalettes[5][768], c.bCopied ? 1 : 0) << (int)c.ucSlot0Flag;
    EXPECT_EQ(std::memcmp(g_a_ucTextureSetPalettes[5], aReversed.data(), 768) == 0, c.bCopied);
    // Every project of the circuit moves into the decor slot's palette (or stays).
    const std::vector<uint8_t> a0 = fn_a_ucBoardPage(0), a1 = fn_a_ucBoardPage(1);
    // HABIZ9 moves from the ramp to the reversed ramp, 3 to 253. Decor already uses the reversed
    // ramp, so its 4 stays in either case. One texel is enough because the pages are flat.
    EXPECT_EQ(a0[1000], c.bCopied ? 253 : 3);
    EXPECT_EQ(a1[1000], 4);
  }
}

TEST_F(LoadPictures, TheMenuFormReadsEachProjectsPaletteAndItsFonts) {
  fn_vLoadTwoProjects();
  stWrtTextureProject stDecor = fn_stBankProject("decor", 4);
  // The second project gets a different palette from the first, so the buffer shows which of them
  // was read last.
  stDecor.a_aPalettes = {fn_aReversedRamp()};
  std::vector<stWrtBankFont> a_stFonts(3);
  a_stFonts[0].szName = "menu1";
  struct stCase {
    const char *szFile;
    int32_t lMode;
  } a_stCases[] = {{"Menus.BP3", 0}, {"Menus.BP3", 4}, {"Menus.BP5", 1}, {"Menus.BP5", 2}};
  for (const stCase &c : a_stCases) {
    ASSERT_TRUE(WRT_fn_bWriteTextureBank(c.szFile, {fn_stBankProject("habiz9", 3), stDecor}, a_stFonts, true));
    const int32_t lTextures = g_lNbGlideTextures;
    uint8_t a_ucPalette[768] = {};
    // Reset for each case, otherwise the 3 left by the previous case would satisfy the check.
    g_lNbMenuBankFonts = 0;
    fn_vReadMenuTexturePagesAndFonts("Menus.Bft", c.lMode, a_ucPalette);
    // Both projects are loaded already: the last palette read stays in the buffer.
    EXPECT_EQ(std::memcmp(a_ucPalette, fn_aReversedRamp().data(), 768), 0) << c.lMode;
    EXPECT_EQ(g_lNbGlideTextures, lTextures);
    EXPECT_EQ(g_lNbMenuBankFonts, 3);
  }
}

TEST_F(LoadPictures, ADecorModelOrMenuBankMeetingANewProjectLoadsIt) {
  ASSERT_TRUE(fn_bWriteDecorBlock());
  stKSBFFile stFile;
  WRT_fn_vForgetLoadedTextures();
  ASSERT_NE(KSBF_fn_lOpenFormat("Decor.BP3", KSBF_eFormatTextureBank, &stFile), -1);
  fn_vReadDecorTextureBlock(&stFile, "models\\DECOR", 0);
  EXPECT_EQ(KSBF_fn_ulReadU32(&stFile), 0x12345678u) << "the block is read to its end";
  KSBF_fn_vClose(&stFile);
  // Found under capitals although the file spells it Decor.
  EXPECT_GE(fn_lFindTextureProject("DECOR"), 0);
  EXPECT_EQ(g_lNbGlideTextures, 1);

  WRT_fn_vForgetLoadedTextures();
  ASSERT_TRUE(
      WRT_fn_bWriteTextureBank("Menus.BP3", {fn_stBankProject("habiz9", 3), fn_stBankProject("menu", 5)}, {}, true));
  uint8_t a_ucPalette[768] = {};
  fn_vReadMenuTexturePagesAndFonts("Menus.Bft", 0, a_ucPalette);
  EXPECT_GE(fn_lFindTextureProject("habiz9"), 0);
  EXPECT_GE(fn_lFindTextureProject("menu"), 0);
  // Two new projects of one page each; the count starts again from zero after the textures are
  // forgotten.
  EXPECT_EQ(g_lNbGlideTextures, 2);
}
