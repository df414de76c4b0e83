// The resource cache: one entry per kind and key, releases, text files, the full table,
// and the font kind of a path.
#include <cstdio>
#include <fstream>

#include "menus/menu_2d.h"
#include "menus/menu_image.h"
#include "menus/menu_module.h"
#include "tests/menus/objects/objects_fixture.h"
#include "tools/writers/menu_picture_writer.h"

namespace {

using MenuResources = MenuObjectsTest;

// Exercises the resource cache through its load and release functions, using small files written
// to the test folder. The caller supplies the key with each load, and the cache finds an entry by
// kind and key, not by path. The tests follow this in the global table g_a_stMenuResources and its
// count g_lMenuNbResources. One test fills the table by hand to reach its limit, and others build
// sprites from cached images or sort font paths by their ending. The helper here writes a 2 by 2
// image and returns its path, so a call can stand where a path is needed.
std::string fn_szWriteImage(const std::string &szPath, uint16_t uwFill) {
  stWrtMenuImage st;
  st.uwWidth = 2;
  st.uwHeight = 2;
  st.uwKey = 0x7FFF;
  st.a_uwPixels.assign(4, uwFill);
  EXPECT_TRUE(WRT_fn_bWriteMenuImage(szPath, st));
  return szPath;
}

// Binary mode keeps line ends and zero bytes exactly as given. The temporary stream closes at the
// end of the statement, so the file is complete before it is loaded.
void fn_vWriteText(const std::string &szPath, const std::string &szText) {
  std::ofstream(szPath, std::ios::binary) << szText;
}

TEST_F(MenuResources, OneEntryPerKindAndKey) {
  const std::string szA = fn_szWriteImage(fn_szPath("a.img"), 0x001F);
  const std::string szB = fn_szWriteImage(fn_szPath("b.img"), 0x03E0);
  stMenuImage *p_stFirst = Menu_fn_p_stLoadImage(szA.c_str(), 7);
  ASSERT_NE(p_stFirst, nullptr);
  // The same key shares the first file loaded, even given another file.
  EXPECT_EQ(Menu_fn_p_stLoadImage(szB.c_str(), 7), p_stFirst);
  EXPECT_EQ(g_lMenuNbResources, 1);
  // A font of the same key is another entry.
  ASSERT_TRUE(WRT_fn_bWriteBitmapFont(fn_szPath("f.mbf"), WRT_fn_stSampleBitmapFont(1, 0xFFFF, 0)));
  EXPECT_NE(Menu_fn_p_stLoadBitmapFont(fn_szPath("f.mbf").c_str(), 7), nullptr);
  ASSERT_TRUE(WRT_fn_bWriteGdiFont(fn_szPath("g.mtf"), stWrtGdiFont{}));
  EXPECT_NE(Menu_fn_p_stLoadGdiFont(fn_szPath("g.mtf").c_str(), 7), nullptr);
  EXPECT_EQ(g_lMenuNbResources, 3);
  // A release leaves a free slot; the next load appends after it.
  Menu_fn_vReleaseImage(7);
  // The count covers the slots used so far, free ones included: it stays at 3 although only two
  // entries still hold data.
  EXPECT_EQ(g_lMenuNbResources, 3);
  EXPECT_EQ(g_a_stMenuResources[0].ucKind, C_ucMenuResFree);
  EXPECT_EQ(g_a_stMenuResources[0].lKey, 0);
  EXPECT_NE(Menu_fn_p_stLoadImage(szB.c_str(), 7), nullptr);
  EXPECT_EQ(g_lMenuNbResources, 4);
  EXPECT_EQ(g_a_stMenuResources[3].ucKind, C_ucMenuResImage);
  // Releasing what is absent does nothing.
  Menu_fn_vReleaseGdiFont(99);
  // Key 7 is held here by an image and two fonts but by no text file, so a release has to match
  // the kind as well as the key.
  Menu_fn_vReleaseTextFile(7);
  EXPECT_EQ(g_lMenuNbResources, 4);
}

TEST_F(MenuResources, AMissingFileGivesNullAndNoEntry) {
  EXPECT_EQ(Menu_fn_p_stLoadImage(fn_szPath("none.img").c_str(), 3), nullptr);
  EXPECT_EQ(Menu_fn_p_stLoadBitmapFont(fn_szPath("none.mbf").c_str(), 3), nullptr);
  EXPECT_EQ(Menu_fn_szLoadTextFile(fn_szPath("none.txt").c_str(), 3), nullptr);
  EXPECT_EQ(g_lMenuNbResources, 0);
}

TEST_F(MenuResources, TextFilesAreWholeAndAnEmptyOneIsRefused) {
  // The length 18 is given because the text has a zero byte at index 14, where a plain C string
  // would end: 8 + 2 + 4 + 1 + 3 = 18.
  fn_vWriteText(fn_szPath("story.txt"), std::string("line one\r\nline\0two", 18));
  fn_vWriteText(fn_szPath("empty.txt"), "");
  const char *sz = Menu_fn_szLoadTextFile(fn_szPath("story.txt").c_str(), 40);
  ASSERT_NE(sz, nullptr);
  EXPECT_STREQ(sz, "line one\r\nline");
  // The string comparison stops at the inner zero, so this looks at the ending zero placed after
  // all 18 bytes.
  EXPECT_EQ(sz[18], 0);
  // No other.txt was written; key 40 is already held, so the first text comes back.
  EXPECT_EQ(Menu_fn_szLoadTextFile(fn_szPath("other.txt").c_str(), 40), sz);
  EXPECT_EQ(Menu_fn_szLoadTextFile(fn_szPath("empty.txt").c_str(), 41), nullptr);
  EXPECT_EQ(g_lMenuNbResources, 1);
  Menu_fn_vReleaseTextFile(40);
  EXPECT_EQ(g_a_stMenuResources[0].p_vData, nullptr);
}

TEST_F(MenuResources, AFullTableRefusesTheNextEntryWithAWarning) {
  fn_vWriteText(fn_szPath("t.txt"), "x");
  g_lMenuNbResources = C_lMenuNbMaxResources;
  // Keys start at 1000 so that key 5, used below, matches no entry and needs a new slot.
  for (int32_t i = 0; i < C_lMenuNbMaxResources; ++i)
    g_a_stMenuResources[i] = stMenuResource{C_ucMenuResGdiFont, 0, 1000 + i, nullptr};
  EXPECT_EQ(Menu_fn_szLoadTextFile(fn_szPath("t.txt").c_str(), 5), nullptr);
  EXPECT_EQ(Erm_fn_uwGetLastError(g_ucMenuEngineModuleId, ERM_C_ulOwnerGame), C_uwMenuEngineErrCacheFull);
  const std::string szImage = fn_szWriteImage(fn_szPath("a.img"), 1);
  // Cleared so that the error checked below must come from building the sprite, not from the text
  // file above.
  Erm_fn_vClearError(ERM_C_ulOwnerGame);
  stMenuGraphicSlot stSlot{};
  Menu_fn_vBuildImageSprite(&stSlot, 3, 1.0f, 2.0f, 0, 1, szImage.c_str(), 5);
  EXPECT_EQ(stSlot.lKey, -1);
  ASSERT_NE(stSlot.p_st2D, nullptr);
  EXPECT_EQ(stSlot.p_st2D->ucKind, C_ucMenu2DNone);
  EXPECT_EQ(Erm_fn_uwGetLastError(g_ucMenuEngineModuleId, ERM_C_ulOwnerGame), C_uwMenuEngineErrCacheFull);
  // The slot receives a 2D object even when there is no image to show, so it has to be freed here
  // too.
  Menu_fn_vFree2DObject(&stSlot.p_st2D);
  // A key already held is still found.
  EXPECT_EQ(Menu_fn_p_stLoadGdiFont("", 1000), nullptr);
  // A null result could also mean a failed load, so slot 5 gets a recognisable address. Its key is
  // 1000 + 5.
  g_a_stMenuResources[5].p_vData = &stSlot;
  EXPECT_EQ(static_cast<void *>(Menu_fn_p_stLoadGdiFont("", 1005)), static_cast<void *>(&stSlot));
  // Drops the entries made by hand, one of which points at a local variable, before any later
  // clean-up can walk them.
  g_lMenuNbResources = 0;
}

TEST_F(MenuResources, FontKindByTheLastFourCharacters) {
  // Letter case does not matter but the dot does. ".mbf" is just long enough, "mtf" is too short,
  // and "x.mtfx" ends in "mtfx".
  const struct {
    const char *szPath;
    int32_t lKind;
  } a_st[] = {{"a\\b.mtf", C_lMenuFontGdi}, {"x.MbF", C_lMenuFontBitmap}, {"x.MBF", C_lMenuFontBitmap},
              {"x.fnt", C_lMenuFontNone},   {"mtf", C_lMenuFontNone},     {"", C_lMenuFontNone},
              {".mbf", C_lMenuFontBitmap},  {"x_mbf", C_lMenuFontNone},   {"x.mtfx", C_lMenuFontNone}};
  for (const auto &c : a_st) EXPECT_EQ(Menu_fn_lFontFileKind(c.szPath), c.lKind) << c.szPath;
}

TEST_F(MenuResources, ImageSpritesShowTheImageOrNothing) {
  const std::string szImage = fn_szWriteImage(fn_szPath("a.img"), 0x001F);
  const struct {
    const char *szPath;
    int32_t lKey;
    uint8_t ucKind;
  } a_st[] = {{"a.img", 12, C_ucMenu2DSprite}, {"", -1, C_ucMenu2DNone}, {"none.img", -1, C_ucMenu2DNone}};
  int32_t lKey = 12;
  for (const auto &c : a_st) {
    // An empty path stays empty; adding the folder would turn it into a different case.
    const std::string szPath = c.szPath[0] != 0 ? fn_szPath(c.szPath) : std::string();
    stMenuGraphicSlot stSlot{};
    // The keys run 12, 13, 14, but the slot keeps its key only when an image was loaded and holds
    // -1 otherwise.
    Menu_fn_vBuildImageSprite(&stSlot, 6, 10.0f, 20.0f, 2, 3, szPath.c_str(), lKey++);
    ASSERT_NE(stSlot.p_st2D, nullptr) << c.szPath;
    EXPECT_EQ(stSlot.lKey, c.lKey) << c.szPath;
    EXPECT_EQ(stSlot.p_st2D->ucKind, c.ucKind) << c.szPath;
    EXPECT_EQ(stSlot.p_st2D->wLayer, 6);
    EXPECT_EQ(stSlot.p_st2D->stLocal.fX, 10.0f);
    EXPECT_EQ(stSlot.p_st2D->lOwnerArea, 2);
    EXPECT_EQ(stSlot.p_st2D->lOwnerObject, 3);
    Menu_fn_vFree2DObject(&stSlot.p_st2D);
  }
}

} // namespace
