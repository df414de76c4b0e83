// The menus' colour toolbox: the colour cube, the pixel formats, the texture palette
// around the menus, the level extension, the menu fonts and PCX pictures.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "core/erm.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "menus/menu_palette.h"
#include "overlay/font.h"
#include "render/palette.h"
#include "render/tex_project.h"
#include "tests/support/test_folder.h"
#include "tools/writers/menu_picture_writer.h"

namespace {

// Checks the menus' colour helpers by setting the global palettes, pixel format and mode flags
// directly, calling the helpers and reading the globals back. That state outlives a test, so the
// fixture saves the pixel format before a body runs, then puts it back and releases the texture
// tables afterwards. PCX pictures are written into a fresh folder and read back, which also fills
// the DAC array. Calls expected to end the program run in a child process.
class MenuPalette : public ::testing::Test {
protected:
  void SetUp() override {
    m_szFolder = TST_fn_szFreshFolder("menupal_");
    MEM_fn_vSelectDynamic();
    m_ucFormat = g_ucPixelFormat;
  }
  void TearDown() override {
    g_ucPixelFormat = m_ucFormat;
    // The next test must start with no project, so the pointer and the count are cleared too; a
    // stale pointer would be freed twice.
    if (g_p_vTextureTables) MEM_fn_vFree(g_p_vTextureTables);
    g_p_vTextureTables = nullptr;
    g_lNbTextureProjects = 0;
  }
  std::string m_szFolder;
  uint8_t m_ucFormat = 1;
};

TEST_F(MenuPalette, TheColourCubeStepsBy42AndLeavesTheEntriesAfterIt) {
  std::memset(g_a_ucMenuPalette, 7, sizeof g_a_ucMenuPalette);
  fn_vBuildColourCube();
  // Entry 1 + 36r + 6g + b holds (42r, 42g, 42b) for r, g and b from 0 to 5. So 7 is one green
  // step, 37 one red step, and 216 = 1 + 180 + 30 + 5 is the last. Entries 217 and 255 keep the 7
  // of the fill.
  const struct {
    int iEntry;
    uint8_t r, g, b;
  } a_st[] = {{0, 0, 0, 0},   {1, 0, 0, 0},         {2, 0, 0, 42},  {7, 0, 42, 0},
              {37, 42, 0, 0}, {216, 210, 210, 210}, {217, 7, 7, 7}, {255, 7, 7, 7}};
  for (const auto &c : a_st) {
    EXPECT_EQ(g_a_ucMenuPalette[3 * c.iEntry], c.r) << c.iEntry;
    EXPECT_EQ(g_a_ucMenuPalette[3 * c.iEntry + 1], c.g) << c.iEntry;
    EXPECT_EQ(g_a_ucMenuPalette[3 * c.iEntry + 2], c.b) << c.iEntry;
  }
  uint8_t a_ucOut[768];
  EXPECT_EQ(fn_lGetMenuPalette(a_ucOut), 768);
  EXPECT_EQ(std::memcmp(a_ucOut, g_a_ucMenuPalette, 768), 0);
  a_ucOut[5] = 99;
  fn_vSetMenuPalette(a_ucOut);
  EXPECT_EQ(g_a_ucMenuPalette[5], 99);
}

TEST_F(MenuPalette, ColoursTakeTheLayoutOfEachPixelFormat) {
  // The single-bit rows show which component has six bits: red in format 0, green in 1, blue in 2;
  // format 3 gives five to each. 0x040000 thus becomes bit 10 in format 0, and 0x080808 in format
  // 3 becomes 0x0400 + 0x0020 + 0x0001 = 0x0421.
  const struct {
    uint8_t ucFormat;
    uint32_t ulColour;
    int32_t lPixel;
  } a_st[] = {{0, 0xFFFFFF, 0xFFFF}, {1, 0xFFFFFF, 0xFFFF}, {2, 0xFFFFFF, 0xFFFF}, {3, 0xFFFFFF, 0x7FFF},
              {0, 0x040000, 0x0400}, {1, 0x000400, 0x0020}, {2, 0x000004, 0x0001}, {3, 0x080808, 0x0421},
              {1, 0xF80000, 0xF800}, {3, 0xF80000, 0x7C00}};
  // The format changes between calls: each call sees the new one.
  for (const auto &c : a_st) {
    g_ucPixelFormat = c.ucFormat;
    EXPECT_EQ(fn_lConvertRGBToPixel16(c.ulColour), c.lPixel) << int(c.ucFormat) << " " << std::hex << c.ulColour;
  }
  uint8_t a_ucPalette[768] = {};
  a_ucPalette[3] = 255, a_ucPalette[4] = 127, a_ucPalette[5] = 31;
  uint16_t a_uw[256];
  for (uint8_t ucFormat : {0, 1, 2, 3}) {
    g_ucPixelFormat = ucFormat;
    fn_vConvertPaletteTo16(a_uw, a_ucPalette);
    EXPECT_EQ(a_uw[0], 0);
    // The per-component form and the packed form agree.
    EXPECT_EQ(a_uw[1], fn_lConvertRGBToPixel16(0xFF7F1F)) << int(ucFormat);
  }
  g_ucPixelFormat = 1;
  long lFirst = 0, lSecond = 0;
  fn_vInstallMenuPalette(&lFirst, &lSecond);
  EXPECT_EQ(lFirst, 45);
  EXPECT_EQ(lSecond, 181);
  // 0xFBE3 is 31, 31 and 3 in five, six and five bits, the same pixel as 0xFF7F1F in format 1.
  EXPECT_EQ(g_a_uwMenuColours[0], 0xFBE3);
  EXPECT_EQ(g_a_uwMenuColours[1], fn_lConvertRGBToPixel16(0xBDBDBD));
  EXPECT_EQ(g_a_uwMenuColours[2], fn_lConvertRGBToPixel16(0x3F3F3F));
}

TEST_F(MenuPalette, AFormatBeyondThreeIsFatal) {
  g_ucPixelFormat = 4;
  EXPECT_EXIT(fn_lConvertRGBToPixel16(0xFFFFFF), ::testing::ExitedWithCode(1), "MEMORY");
  uint16_t a_uw[256];
  uint8_t a_uc[768] = {};
  EXPECT_EXIT(fn_vConvertPaletteTo16(a_uw, a_uc), ::testing::ExitedWithCode(1), "MEMORY");
}

TEST_F(MenuPalette, PaletteEntriesComeFromTheSelectorsRow) {
  for (int lRow : {0, 4, 5}) {
    g_a_ucTextureSetPalettes[lRow][3 * 9] = static_cast<uint8_t>(lRow + 1);
    g_a_ucTextureSetPalettes[lRow][3 * 9 + 1] = 0x22;
    g_a_ucTextureSetPalettes[lRow][3 * 9 + 2] = 0x33;
  }
  // Selector 2 reads row 4, selector 4 reads row 5, and 0, 1 and 3 read row 0. Red differs per
  // row, so selector 2 must give 0x052233.
  const struct { int32_t lSelector, lRow; } a_st[] = {{2, 4}, {4, 5}, {3, 0}, {0, 0}, {1, 0}};
  for (const auto &c : a_st)
    EXPECT_EQ(fn_lGetPaletteEntryRGB(9, c.lSelector), (c.lRow + 1) << 16 | 0x2233) << c.lSelector;
  EXPECT_EQ(fn_lGetPaletteEntryRGB(256, 0), 0);
  fn_vBuildColourCube();
  fn_vInstallMenuPaletteRow();
  EXPECT_EQ(std::memcmp(g_a_ucTextureSetPalettes[2], g_a_ucMenuPalette, 768), 0);
}

TEST_F(MenuPalette, TheTexturePaletteAndModeFlagAreKeptAroundTheMenus) {
  // No project yet: the bookkeeping buffer is made, cleared.
  fn_vSaveTexturePalette();
  ASSERT_NE(g_p_vTextureTables, nullptr);
  uint8_t *p_ucPalette = static_cast<uint8_t *>(g_p_vTextureTables) + 776;
  EXPECT_EQ(p_ucPalette[100], 0);
  p_ucPalette[100] = 55;
  g_lNbTextureProjects = 1;
  fn_vSaveTexturePalette();
  EXPECT_EQ(g_a_ucSavedTexturePalette[100], 55);
  long lFirst, lSecond;
  // Installing overwrites the live texture palette as well, so the save has to come before it for
  // the restore to bring 55 back.
  g_a_ucMenuPalette[100] = 77;
  fn_vInstallMenuPalette(&lFirst, &lSecond);
  EXPECT_EQ(p_ucPalette[100], 77);
  fn_vRestoreTexturePalette();
  EXPECT_EQ(p_ucPalette[100], 55);

  // Writing mode 0 clears the second flag, whether by set or by restore; writing 1 leaves it. In
  // the first row the restore of 1 keeps the fresh 9; in the second the restore of 0 clears it.
  const struct {
    uint8_t ucSaved, ucSet;
    uint8_t ucFlag2After;
  } a_st[] = {{1, 0, 9}, {0, 1, 0}};
  for (const auto &c : a_st) {
    g_ucTextureModeFlag = c.ucSaved;
    fn_vSaveTextureModeFlag();
    g_ucTextureModeFlag2 = 9;
    fn_vSetTextureModeFlag(c.ucSet);
    EXPECT_EQ(g_ucTextureModeFlag2, c.ucSet == 0 ? 0 : 9);
    g_ucTextureModeFlag2 = 9;
    fn_vRestoreTextureModeFlag();
    EXPECT_EQ(g_ucTextureModeFlag, c.ucSaved);
    EXPECT_EQ(g_ucTextureModeFlag2, c.ucFlag2After);
  }
}

TEST_F(MenuPalette, ScreenConstantsAndTheLevelExtension) {
  EXPECT_EQ(fn_lGetScreenConstOne(), 1);
  EXPECT_EQ(fn_lGetScreenMaxX(), 639);
  EXPECT_EQ(fn_lGetScreenWidth(), 640);
  EXPECT_EQ(fn_lGetScreenMaxY(), 479);
  EXPECT_EQ(fn_lGetScreenHeight(), 480);
  // A dot before a backslash belongs to a folder, so it stays and the extension is appended after
  // Oval.
  const struct {
    const char *szIn, *szOut;
  } a_st[] = {
      {"Korvanta", "Korvanta.lev"}, {"Ovalia.tr6", "Ovalia.lev"}, {"dir.x\\Oval", "dir.x\\Oval.lev"}, {"a.b", "a.lev"}};
  for (const auto &c : a_st) {
    char sz[32];
    std::strcpy(sz, c.szIn);
    fn_vSetLevelExtension(sz);
    EXPECT_STREQ(sz, c.szOut);
  }
  // With its terminator ab.lev needs seven bytes; an array of six gets ab.le and stays terminated.
  char szSmall[6] = "ab.c";
  fn_vSetLevelExtension(szSmall);
  EXPECT_STREQ(szSmall, "ab.le");
}

TEST_F(MenuPalette, CheckedAllocationsAndTheGameBlock) {
  EXPECT_EQ(fn_p_vAllocChecked(0), nullptr);
  void *p_v = fn_p_vAllocChecked(16);
  ASSERT_NE(p_v, nullptr);
  MEM_fn_vFree(p_v);
  fn_vRaceStartMenuStub();
  fn_vMenuEmptyHook();
  uint8_t a_ucPalette[768];
  for (int i = 0; i < 768; ++i) a_ucPalette[i] = static_cast<uint8_t>(i);
  fn_vWriteVgaDacColours(a_ucPalette);
  // The DAC takes six bits per component, hence the shift: 255 becomes 63 and 3 becomes 0.
  EXPECT_EQ(g_a_ucVgaDacColours[255], 255 >> 2);
  EXPECT_EQ(g_a_ucVgaDacColours[3], 0);
}

// A PCX of w x h pixels whose lines carry bytes-per-line bytes, pixel (x, y) = x + 10 y.
stWrtPcx fn_stPcx(uint16_t uwWidth, uint16_t uwHeight, uint16_t uwBytesPerLine) {
  stWrtPcx st;
  // The origin is not zero, so the size has to come from both corners: width 5 spans 3 to 7.
  st.uwXMin = 3;
  st.uwYMin = 5;
  st.uwXMax = static_cast<uint16_t>(3 + uwWidth - 1);
  st.uwYMax = static_cast<uint16_t>(5 + uwHeight - 1);
  st.uwBytesPerLine = uwBytesPerLine;
  // Bytes past the width are 0xEE, so padding that leaks into the picture shows.
  for (int y = 0; y < uwHeight; ++y)
    for (int x = 0; x < uwBytesPerLine; ++x)
      st.a_ucLines.push_back(x < uwWidth ? static_cast<uint8_t>(x + 10 * y) : 0xEE);
  for (int i = 0; i < 768; ++i) st.a_ucPalette[i] = static_cast<uint8_t>(255 - i % 256);
  return st;
}

TEST_F(MenuPalette, APcxDropsItsLinePaddingAndSendsItsPalette) {
  // Runs of one pixel, of repeated pixels and of pixels with both top bits set.
  stWrtPcx st = fn_stPcx(5, 3, 8);
  // In PCX run coding a byte with both top bits set is a run count, so a pixel of 0xD0 must be
  // stored behind a count.
  st.a_ucLines[1] = 0xD0;
  st.a_ucLines[2] = 0xD0;
  const std::string szPath = m_szFolder + "/pic.pcx";
  ASSERT_TRUE(WRT_fn_bWritePcx(szPath, st));
  uint16_t uwWidth = 0, uwHeight = 0;
  uint8_t *p_uc = fn_p_ucReadPCX(szPath.c_str(), &uwWidth, &uwHeight);
  ASSERT_NE(p_uc, nullptr);
  EXPECT_EQ(uwWidth, 5);
  EXPECT_EQ(uwHeight, 3);
  // Rows are read 5 apart, not 8: kept padding would put 0xEE at index 5, where row 1 must start
  // with 10.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const uint8_t ucWant = y == 0 && (x == 1 || x == 2) ? 0xD0 : static_cast<uint8_t>(x + 10 * y);
      EXPECT_EQ(p_uc[y * 5 + x], ucWant) << x << "," << y;
    }
  EXPECT_EQ(g_a_ucVgaDacColours[0], 255 >> 2);
  EXPECT_EQ(g_a_ucVgaDacColours[767], (255 - 767 % 256) >> 2);
  MEM_fn_vFree(p_uc);
}

TEST_F(MenuPalette, ThePaletteMarkerByteIsNotRead) {
  stWrtPcx st = fn_stPcx(2, 2, 2);
  st.ucPaletteMark = 0x0B;
  const std::string szPath = m_szFolder + "/mark.pcx";
  ASSERT_TRUE(WRT_fn_bWritePcx(szPath, st));
  // Cleared first, so values left by an earlier read cannot satisfy the check below.
  std::memset(g_a_ucVgaDacColours, 0, sizeof g_a_ucVgaDacColours);
  uint16_t w = 0, h = 0;
  uint8_t *p_uc = fn_p_ucReadPCX(szPath.c_str(), &w, &h);
  ASSERT_NE(p_uc, nullptr);
  EXPECT_EQ(p_uc[3], 11);
  EXPECT_EQ(g_a_ucVgaDacColours[100], (255 - 100) >> 2);
  MEM_fn_vFree(p_uc);
}

TEST_F(MenuPalette, AMissingOrEmptyPcxIsNull) {
  uint16_t w = 0, h = 0;
  EXPECT_EQ(fn_p_ucReadPCX((m_szFolder + "/none.pcx").c_str(), &w, &h), nullptr);
  stWrtPcx st = fn_stPcx(2, 2, 2);
  // Width is maximum - minimum + 1, here 1 - 2 + 1 = 0, which gives null and not a fatal error.
  st.uwXMax = 1;
  st.uwXMin = 2; // width 0
  ASSERT_TRUE(WRT_fn_bWritePcx(m_szFolder + "/empty.pcx", st));
  EXPECT_EQ(fn_p_ucReadPCX((m_szFolder + "/empty.pcx").c_str(), &w, &h), nullptr);
}

TEST_F(MenuPalette, ADamagedPcxIsAFileError) {
  struct {
    const char *szName;
    stWrtPcx st;
  } a_st[] = {{"short.pcx", fn_stPcx(4, 4, 4)},
              {"header.pcx", fn_stPcx(4, 4, 4)},
              {"wide.pcx", fn_stPcx(4, 1, 4)},
              {"narrow.pcx", fn_stPcx(4, 2, 3)}};
  // The damage is, in turn: 20 bytes after the 128-byte header, too few for the palette; a cut
  // inside the header; a width of 5000 - 3 + 1 = 4998 with 4 bytes a line; and lines of 3 bytes
  // for a width of 4.
  a_st[0].st.ulTruncateTo = 128 + 20;
  a_st[1].st.ulTruncateTo = 100;
  a_st[2].st.uwXMax = 5000;
  for (auto &c : a_st) {
    // Asked in lower case, stored in upper case: named as it is on disk, and damaged.
    std::string szOnDisk = c.szName;
    for (char &ch : szOnDisk) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    ASSERT_TRUE(WRT_fn_bWritePcx(m_szFolder + "/" + szOnDisk, c.st));
    const std::string szPath = m_szFolder + "/" + c.szName;
    uint16_t w, h;
    // The pattern is case-sensitive, so the message must carry the upper-case name found on disk,
    // not the one asked for.
    EXPECT_EXIT(fn_p_ucReadPCX(szPath.c_str(), &w, &h), ::testing::ExitedWithCode(1), "BINARY.*/" + szOnDisk)
        << c.szName;
  }
}

} // namespace
