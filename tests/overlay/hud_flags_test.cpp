// Race display flags and blinking messages.
#include "hud_fixture.h"

#include "core/shell_util.h"
#include "core/typedcodes.h"
#include "overlay/hud_flags.h"

namespace {

// Checks how the race options become the display-flag words and how blinking texts are timed, cut
// and placed. The first test works directly on the globals. The blink tests use the HUD fixture,
// because a text needs a loaded font and a board to draw on. They set up a slot by its index, step
// it through race time in 16.16 seconds, and judge it by back buffer pixels or by the slot's
// fields.
TEST(HudFlags, WordsFromTheRaceOptions) {
  struct stCase {
    uint32_t ulOptions, ulWord;
  } a_stCases[] = {{0, 0x87}, {0x04, 0x187}, {0x204, 0x2C9}, {0x200, 0x87}, {0xFFFFFFFF, 0x2C9}, {0x03, 0x87}};
  for (const stCase &c : a_stCases) {
    // Bit 0x200 counts only together with 0x04: alone it leaves 0x87, with 0x04 it gives 0x2C9.
    g_ulRaceOptions = c.ulOptions;
    HAB_fn_vInitDisplayFlags();
    EXPECT_EQ(g_stHudDisplayFlags.ulBase, c.ulWord) << std::hex << c.ulOptions;
    for (uint32_t ul : g_stHudDisplayFlags.a_ulView) EXPECT_EQ(ul, c.ulWord);
  }
  g_ulRaceOptions = 0;
  uint32_t ulView = 0xFFFFFFFF;
  g_a_stBlinkTexts[2].lPhase = -5;
  HAB_fn_vResetBlinkTexts(&ulView);
  // The reset clears just the bits 0x4030 of the view's word.
  EXPECT_EQ(ulView, 0xFFFFBFCFu);
  EXPECT_EQ(g_a_stBlinkTexts[2].lPhase, 0);
}

using BlinkTexts = HudTest;

TEST_F(BlinkTexts, OnAndOffPhasesForALimitedTime) {
  fn_vLoadSampleFonts();
  // 3 s of 0.5 s on, 0.25 s off, steps of 0.125 s.
  HAB_fn_vInitBlinkText(0, 3 << 16, 1 << 15, 1 << 14, "PIT", &g_p_stFonts[0], 0, 0, 100, 100);
  g_lDeltaTime = 1 << 13;
  std::string szShown;
  for (int i = 0; i < 14; ++i) {
    // Without this clear, the pixels of a lit step would still be found in the dark steps after
    // it.
    grBufferClear(0, 0, 0xFFFF);
    EXPECT_EQ(HAB_fn_bUpdateBlinkText(0, i << 13), 1);
    BRD_fn_vFlush();
    bool bLit = false;
    for (int x = 100; x < 136; ++x) bLit = bLit || BRD_fn_p_uwBuffer(BRD_eBufferBack)[95 * BRD_C_lWidth + x] != 0;
    szShown += bLit ? '#' : '.';
  }
  // On from the first update, off once past 0.5 s, on again once past 0.25 s off.
  EXPECT_EQ(szShown, "####..####..##");
  EXPECT_EQ(HAB_fn_bUpdateBlinkText(0, 3 << 16), 0);
  EXPECT_EQ(g_a_stBlinkTexts[0].bVisible, 0);
  // Duration 0: invisible from the first update.
  HAB_fn_vInitBlinkText(1, 0, 1 << 15, 1 << 14, "PIT", &g_p_stFonts[0], 0, 0, 100, 100);
  EXPECT_EQ(HAB_fn_bUpdateBlinkText(1, 0), 0);
}

TEST_F(BlinkTexts, TextsAreCutAndPlaced) {
  fn_vLoadSampleFonts();
  const std::string szLong(60, 'W');
  HAB_fn_vInitBlinkText(0, 1 << 16, 1 << 15, 1 << 14, szLong.c_str(), &g_p_stFonts[0], 0, 1, 0, 50);
  EXPECT_EQ(std::string(g_a_stBlinkTexts[0].szText), std::string(39, 'W'));
  EXPECT_EQ(g_a_stBlinkTexts[0].lX, 320 - 2 * (39 * 12 / 4));
  HAB_fn_vInitBlinkText(1, 1 << 16, 1 << 15, 1 << 14, "AB", &g_p_stFonts[0], 1, 2, 200, 50);
  EXPECT_EQ(g_a_stBlinkTexts[1].lX, 200 - 12);
  HAB_fn_vSetBlinkText(1, "ABC", 0, 5);
  // The new text is wider, yet the x worked out for "AB" stays.
  EXPECT_EQ(g_a_stBlinkTexts[1].lX, 188);
  EXPECT_EQ(g_a_stBlinkTexts[1].lStartTime, 5);
}

} // namespace
