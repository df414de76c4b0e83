// Loose-file projects, description files and the statistics of the texture tools.
#include "tex_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "render/tex_describe.h"
#include "tools/writers/texture_project.h"

namespace {

// Page 0: a striped 8 x 4 rectangle and a uniform 4 x 4 one; page 1: a striped 16 x 16.
stWrtTextureProject fn_stLoose(const std::string &szName) {
  stWrtTextureProject st;
  st.szName = szName;
  tdaWrtPalette aPal = WRT_fn_aMakeRampPalette();
  // Palette entry 250 becomes magenta. The load test expects that index in the top byte of the
  // keyed texture's ulKey.
  aPal[3 * 250] = 255;
  aPal[3 * 250 + 1] = 0;
  aPal[3 * 250 + 2] = 255;
  st.a_aPalettes = {aPal};
  stWrtTexturePage stPage0 = WRT_fn_stMakePage8(5);
  // A row of 9s on a page of 5s keeps the first rectangle from being uniform. The second one, at
  // (20, 20), stays all 5.
  for (int x = 0; x < 8; x++) WRT_fn_vSetTexel8(stPage0, x, 1, 9);
  // Corners are inclusive, so 0..7 by 0..3 is 8 x 4 texels.
  stPage0.a_stRects = {fn_stRect(0, 0, 7, 3), fn_stRect(20, 20, 23, 23)};
  stWrtTexturePage stPage1 = WRT_fn_stMakePage8(6);
  // One differing texel is enough to keep this rectangle from counting as uniform.
  WRT_fn_vSetTexel8(stPage1, 3, 3, 7);
  stPage1.a_stRects = {fn_stRect(0, 0, 15, 15)};
  st.a_stPages = {stPage0, stPage1};
  return st;
}

void fn_vWriteText(const std::string &szPath, const std::string &szText) {
  ASSERT_TRUE(PLT_fn_bWriteFileAtomic(szPath.c_str(), szText.data(), szText.size()));
}

// Each block gives the page and the texture's index on it, the rectangle, the key id with its
// colour, the substitute flag with its colour, and the listed flag. Key id 2 has no colour line,
// so in the second block the substitute flag comes straight after it.
const char *const C_szDescription = "; File description project texture\n"
                                    "-2\n3\n"
                                    "; Texture\n0 0\n0 0 7 3\n1\n1 2 3\n0\n0 0 0\n1\n"
                                    "; Texture\n0 1\n20 20 23 23\n2\n1\n9 8 7\n0\n"
                                    "; Texture\n1 0\n0 0 15 15\n0\n0 0 0\n0\n0 0 0\n0\n";

} // namespace

using TextureDescription = TextureBoardTest;

// Loads the three textures of fn_stLoose and checks how each block of C_szDescription turns into
// flags and a key.
TEST_F(TextureDescription, LooseProjectWithDescription) {
  std::string szFolder = m_szRoot + "/Z9Data/Textures";
  ASSERT_TRUE(WRT_fn_bWriteLooseTextureProject(szFolder, fn_stLoose("LOOSE")));
  fn_vWriteText(szFolder + "/LOOSE.DPT", C_szDescription);
  int32_t lPalette = -1;
  ASSERT_EQ(fn_lLoadTextureProjectFiles("LOOSE", 0, &lPalette, 0), 0);
  EXPECT_EQ(lPalette, 0);
  EXPECT_EQ(g_lTextureExtrasLevel, 2);
  ASSERT_EQ(g_lNbGlideTextures, 3);
  EXPECT_EQ(g_ax_stGlideTextures[0].ucFlags, C_ucTexChromaKey | C_ucTexListed);
  // The top byte is the palette entry to key, 250, and the low 24 bits are the colour 1 2 3 from
  // the description.
  EXPECT_EQ(g_ax_stGlideTextures[0].ulKey, 250u << 24 | 0x010203u);
  // All its texels are equal, yet the substitute colour takes the place of the uniform flag.
  // OldDescriptionCarriesTheKeyOnly loads the same rectangle without a substitute and gets
  // C_ucTexUniform.
  EXPECT_EQ(g_ax_stGlideTextures[1].ucFlags, C_ucTexSubstitute);
  EXPECT_EQ(g_ax_stGlideTextures[1].ulKey, 0x090807u);
  EXPECT_EQ(g_ax_stGlideTextures[2].ucFlags, 0);
  EXPECT_EQ(g_ax_stGlideTextures[2].wPage, 1);
  // Only the first block ends with a listed flag of 1.
  EXPECT_EQ(g_lNbCarSpriteTextures, 1);
  // Loaded already: the index comes back and nothing is read.
  EXPECT_EQ(fn_lLoadTextureProjectFiles("loose", 0, &lPalette, 0), 0);
  // The lower-case name found the loaded project, so names match whatever their case, and no
  // texture was added.
  EXPECT_EQ(g_lNbGlideTextures, 3);
}

// An older file starts with a positive number and has no substitute or listed fields. The blocks
// end after the key, and key id 2 again has no colour line and sets no flag.
TEST_F(TextureDescription, OldDescriptionCarriesTheKeyOnly) {
  std::string szFolder = m_szRoot + "/Z9Data/Textures";
  ASSERT_TRUE(WRT_fn_bWriteLooseTextureProject(szFolder, fn_stLoose("OLD")));
  fn_vWriteText(szFolder + "/OLD.DPT", "12\n; Texture\n0 0\n0 0 7 3\n1\n1 2 3\n"
                                       "; Texture\n0 1\n20 20 23 23\n0\n0 0 0\n"
                                       "; Texture\n1 0\n0 0 15 15\n2\n");
  int32_t lPalette;
  ASSERT_EQ(fn_lLoadTextureProjectFiles("OLD", 0, &lPalette, 0), 0);
  EXPECT_EQ(g_lTextureExtrasLevel, 0);
  EXPECT_EQ(g_ax_stGlideTextures[0].ucFlags, C_ucTexChromaKey);
  EXPECT_EQ(g_ax_stGlideTextures[1].ucFlags, C_ucTexUniform);
  EXPECT_EQ(g_ax_stGlideTextures[2].ucFlags, 0);
}

TEST_F(TextureDescription, RectangleOffByOneFailsTheIntegrityCheck) {
  std::string szFolder = m_szRoot + "/Z9Data/Textures";
  ASSERT_TRUE(WRT_fn_bWriteLooseTextureProject(szFolder, fn_stLoose("SHIFT")));
  std::string szBad = C_szDescription;
  // One corner moves by a texel, so the description no longer agrees with the project's own
  // rectangle.
  szBad.replace(szBad.find("20 20 23 23"), 11, "20 20 23 24");
  fn_vWriteText(szFolder + "/SHIFT.DPT", szBad);
  int32_t lPalette;
  // Runs in a process of its own: this one's tables stay empty, so the project can still be loaded
  // below as index 0.
  EXPECT_EXIT(fn_lLoadTextureProjectFiles("SHIFT", 0, &lPalette, 0), ::testing::ExitedWithCode(1),
              "Integrity check failed for");
  // Without the description the project loads; the tool reader then refuses the file.
  ASSERT_TRUE(PLT_fn_bDeleteFile((szFolder + "/SHIFT.DPT").c_str()));
  ASSERT_EQ(fn_lLoadTextureProjectFiles("SHIFT", 0, &lPalette, 0), 0);
  fn_vWriteText(szFolder + "/SHIFT.DPT", szBad);
  // One slot for each texture of the fullest page, times the two pages.
  std::vector<stTextureDescription> a_st(fn_lLargestPageTextureCount(0) * 2);
  // Values the file can't produce, so the zeros checked below must come from the reader.
  for (stTextureDescription &st : a_st) st.lKeyFlag = st.lSubstitute = 7;
  int32_t a_lListed[2] = {-1, -1};
  // The tool reader reports the mismatch by returning 0 instead of ending the program. The key
  // flag is 0 afterwards although the first block is valid and carries 1, so a refused file leaves
  // no partial result.
  EXPECT_EQ(fn_bReadTextureDescriptionFile(0, "SHIFT", a_st.data(), a_lListed), 0);
  EXPECT_EQ(a_st[0].lKeyFlag, 0);
  EXPECT_EQ(a_st[1].lSubstitute, 0);
}

// Writes a description with the tool side, reads it back with the tool reader, then loads it with
// the game's loader, which is stricter about mismatches.
TEST_F(TextureDescription, WriteThenReadBack) {
  std::string szFolder = m_szRoot + "/Z9Data/Textures";
  ASSERT_TRUE(WRT_fn_bWriteLooseTextureProject(szFolder, fn_stLoose("ROUND")));
  int32_t lPalette;
  ASSERT_EQ(fn_lLoadTextureProjectFiles("ROUND", 0, &lPalette, 0), 0);
  EXPECT_EQ(fn_bTextureDescriptionExists("ROUND"), 0);
  // The arrays are indexed by page x stride + texture. Page 0 has two textures and page 1 one, so
  // the stride is 2, page 1 starts at slot 2, and slot 3 belongs to no texture.
  int32_t lStride = fn_lLargestPageTextureCount(0);
  ASSERT_EQ(lStride, 2);
  std::vector<stTextureDescription> a_stOut(2 * lStride), a_stIn(2 * lStride);
  a_stOut[0] = {1, {1, 2, 3}, 0, {0, 0, 0}};
  a_stOut[1] = {2, {0, 0, 0}, 1, {9, 8, 7}}; // key id 2 carries no colour line
  a_stOut[lStride] = {1, {4, 5, 6}, 1, {7, 7, 7}};
  int32_t a_lListedOut[2] = {1, 0}, a_lListedIn[2] = {-1, -1};
  ASSERT_EQ(fn_bWriteTextureDescription(0, "ROUND", a_stOut.data(), a_lListedOut), 1);
  EXPECT_EQ(fn_bTextureDescriptionExists("ROUND"), 1);
  ASSERT_EQ(fn_bReadTextureDescriptionFile(0, "ROUND", a_stIn.data(), a_lListedIn), 1);
  // Slot 3 is left out because it stands for no texture.
  for (int i : {0, 1, lStride}) {
    EXPECT_EQ(a_stIn[i].lKeyFlag, a_stOut[i].lKeyFlag) << i;
    EXPECT_EQ(a_stIn[i].a_lKey[2], a_stOut[i].a_lKey[2]) << i;
    EXPECT_EQ(a_stIn[i].lSubstitute, a_stOut[i].lSubstitute) << i;
    EXPECT_EQ(a_stIn[i].a_lSubstitute[0], a_stOut[i].a_lSubstitute[0]) << i;
  }
  EXPECT_EQ(a_lListedIn[0], 1);
  EXPECT_EQ(a_lListedIn[1], 0);
  // The game's loader reads the written file without failing its checks.
  TST_fn_vResetTextureTables();
  // The tables were just emptied because a project already loaded is returned by name without its
  // files being read.
  ASSERT_EQ(fn_lLoadTextureProjectFiles("ROUND", 0, &lPalette, 0), 0);
  EXPECT_EQ(g_lTextureExtrasLevel, 2);
  EXPECT_EQ(g_ax_stGlideTextures[1].ucFlags & C_ucTexSubstitute, C_ucTexSubstitute);
  // A project with no textures gets no description.
  int32_t lEmpty = fn_lAddTextureProject("EMPTY", g_lNbGlideTextures, "none");
  // Returns 0 and leaves no file on the disk.
  EXPECT_EQ(fn_bWriteTextureDescription(lEmpty, "EMPTY", a_stOut.data(), a_lListedOut), 0);
  EXPECT_EQ(fn_bTextureDescriptionExists("EMPTY"), 0);
}

TEST_F(TextureDescription, CarBankPalettesFromTheList) {
  std::string szFolder = m_szRoot + "/Z9Data/Textures";
  stWrtTextureProject st = fn_stLoose("LIVERY");
  st.bCarBank = true;
  st.a_szCarPaletteNames = {"RED", "BLUE"};
  tdaWrtPalette aBlue = WRT_fn_aMakeRampPalette();
  // Byte 2 of a colour is its blue, so entry 5 of the second palette ends in 0xEE. That marks it
  // apart from the first palette.
  aBlue[3 * 5 + 2] = 0xEE;
  st.a_aPalettes.push_back(aBlue);
  ASSERT_TRUE(WRT_fn_bWriteLooseTextureProject(szFolder, st));
  int32_t a_lPalettes[4] = {-1, -1, -1, -1};
  ASSERT_EQ(fn_lLoadTextureProjectFiles("LIVERY", 0, a_lPalettes, C_lProjCarBank, 4), 0);
  EXPECT_EQ(g_lNbPLSNames, 2);
  EXPECT_STREQ(pp_cPLSNames[1], "BLUE");
  // Palettes take the order of the name list, so the second name fills the second element.
  EXPECT_EQ(a_lPalettes[1], 1);
  EXPECT_EQ(palGlidePalettes[1][5] & 0xFF, 0xEEu);
  // Missing palette file of a name of the list. The box's text holds 127 characters, which a
  // long temporary folder would fill before the file's name: the installation folder is made
  // short (in the death test's own process).
  fn_vWriteText(szFolder + "/LIVERY.IPT", "RED GREEN\n");
  // Forgets LIVERY, which would otherwise be found as loaded before its palette list was read
  // again.
  g_lNbTextureProjects = 0;
  // The pattern runs to the line's end, so a shortened path would not match. If chdir fails, the
  // exit code is the same 1 but the message is missing, and the test still fails.
  EXPECT_EXIT(
      {
        if (chdir(m_szRoot.c_str()) != 0) std::_Exit(1);
        std::snprintf(g_szInstallDir, sizeof(g_szInstallDir), "./");
        fn_lLoadTextureProjectFiles("LIVERY", 0, a_lPalettes, C_lProjCarBank, 4);
      },
      ::testing::ExitedWithCode(1), "^[a-z_]+: Fatal error: FILEIO OPEN: \\./Z9Data\\\\Textures\\\\GREEN\\.PLS\n$");
}

TEST(TextureStatistics, Table) {
  const uint8_t a_ucTexels[2 * 3] = {4, 4, 9, 9, 1, 9};
  int32_t bPresent = -1;
  // Three of the six texels are 9, hence 50 percent below.
  EXPECT_EQ(fn_lCountByteValue(a_ucTexels, 3, 2, 9), 3);
  EXPECT_FLOAT_EQ(fn_fValuePercentage(a_ucTexels, 3, 2, 9, &bPresent), 50.0f);
  EXPECT_EQ(bPresent, 1);
  // An empty rectangle gives 0 percent and not present, with no division by its zero area.
  EXPECT_FLOAT_EQ(fn_fValuePercentage(a_ucTexels, 0, 4, 9, &bPresent), 0.0f);
  EXPECT_EQ(bPresent, 0);
  EXPECT_EQ(fn_ucMostFrequentByte(a_ucTexels, 3, 2), 9);
  const uint8_t a_ucTie[4] = {7, 3, 7, 3};
  // Both values occur twice. The lower one wins, although 7 comes first.
  EXPECT_EQ(fn_ucMostFrequentByte(a_ucTie, 4, 1), 3);
  std::vector<uint8_t> a_ucPal(768, 0);
  const uint8_t a_ucColours[3][3] = {{10, 20, 30}, {30, 40, 50}, {255, 0, 255}};
  // The colours go to entries 1 to 3, so entry 2 is (30, 40, 50) and entry 3 is the magenta to
  // leave out.
  for (int i = 0; i < 3; i++) std::memcpy(&a_ucPal[3 * (i + 1)], a_ucColours[i], 3);
  const uint8_t a_ucRect[4] = {1, 2, 3, 3};
  const uint8_t a_ucMagenta[3] = {255, 0, 255};
  uint8_t a_ucMean[3];
  fn_vMeanColourExcluding(a_ucRect, 4, 1, a_ucPal.data(), a_ucMagenta, a_ucMean);
  // Both magenta texels are left out of the sum and the count: (10 + 30) / 2 = 20 for red and (30
  // + 50) / 2 = 40 for blue.
  EXPECT_EQ(a_ucMean[0], 20);
  EXPECT_EQ(a_ucMean[2], 40);
  const uint8_t a_ucAllKey[2] = {3, 3};
  fn_vMeanColourExcluding(a_ucAllKey, 2, 1, a_ucPal.data(), a_ucMagenta, a_ucMean);
  // With each texel excluded, nothing is left to average and the colour is 0.
  EXPECT_EQ(a_ucMean[1], 0);
  uint8_t ucIndex = 0;
  EXPECT_EQ(fn_bFindExactPaletteColour(a_ucPal.data(), 30, 40, 50, &ucIndex), 1);
  EXPECT_EQ(ucIndex, 2);
  // One step off in blue is no match, as the search doesn't settle for the nearest colour.
  EXPECT_EQ(fn_bFindExactPaletteColour(a_ucPal.data(), 30, 40, 51, &ucIndex), 0);
}
