// The menu fonts: three overlay font records filled from the bank "Fnt_Menu.Bft".
#include "tests/render/textures/tex_fixture.h"

#include "core/mmg.h"
#include "menus/menu_palette.h"
#include "overlay/font.h"
#include "sim/loadpics.h"
#include "tools/writers/menu_picture_writer.h"

namespace {

using MenuFonts = TextureBoardTest;

TEST_F(MenuFonts, TheMenuFontBankFillsTheThreeOverlayFontsAndTheMenuPalette) {
  ASSERT_TRUE(WRT_fn_bWriteMenuFontBank());
  FNT_fn_vInstallBankFontReader();
  MEM_fn_vSelectDynamic();
  std::memset(g_a_ucMenuPalette, 0, sizeof g_a_ucMenuPalette);
  fn_vLoadMenuFonts();
  EXPECT_EQ(g_lNbMenuBankFonts, 3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(g_a_p_stOverlayFont[i], nullptr) << i;
    EXPECT_EQ(g_a_p_stOverlayFont[i]->a_p_stGlyphs, g_a_stMenuFonts[i].a_p_stGlyphs) << i;
    EXPECT_NE(FNT_fn_p_stGetFontGlyph(g_a_p_stOverlayFont[i], 'A'), nullptr) << i;
  }
  // The bank's palette: entry 0 the key colour, entry 1 white.
  EXPECT_EQ(g_a_ucMenuPalette[0], 255);
  EXPECT_EQ(g_a_ucMenuPalette[1], 0);
  EXPECT_EQ(g_a_ucMenuPalette[2], 255);
  EXPECT_EQ(g_a_ucMenuPalette[3], 255);
  for (stFont *&p_st : g_a_p_stOverlayFont) {
    MEM_fn_vFree(p_st);
    p_st = nullptr;
  }
}

} // namespace
