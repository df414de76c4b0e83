// The HUD in a headless race: the sample installation's version caption, toggled by its
// keys, fades into the presented frames and out again.
#include "core/input.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/typedcodes.h"
#include "race/race_choice.h"
#include "overlay/hud_actions.h"
#include "platform/plat_input.h"
#include "platform/plat_profile.h"
#include "race/race_frame.h"
#include "race/views.h"
#include "tests/support/test_folder.h"
#include "tools/race/race_report.h"
#include "tools/writers/hud_font.h"

namespace {

constexpr uint8_t C_ucCtrl = 29, C_ucV = 47;

// Pixel of the frame last presented.
uint16_t fn_uwShown(int x, int y) {
  BRD_fn_vFlush();
  return BRD_fn_p_uwBuffer(BRD_eBufferFront)[y * BRD_C_lWidth + x];
}

// How many dots of the caption "Corvanta 2.0" (the small face at the sample's place,
// 8700 x 9850 of 640 x 480) are white in the frame last presented.
int32_t fn_lCaptionDotsShown(int32_t *p_lDots) {
  const std::string szCaption = "Corvanta 2.0";
  const int32_t lX = 556, lY = 472;
  int32_t lShown = 0, lDots = 0;
  for (size_t k = 0; k < szCaption.size(); ++k)
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 5; ++c) {
        if (!WRT_fn_bSampleGlyphDot(szCaption[k], c, r)) continue;
        ++lDots;
        lShown += fn_uwShown(lX + 6 * (int)k + 1 + c, lY - 8 + 1 + r) == 0xFFFF ? 1 : 0;
      }
  if (p_lDots) *p_lDots = lDots;
  return lShown;
}

TEST(HudRace, TheVersionCaptionToggledByItsKeysFadesIntoTheNextFrames) {
  const std::string szSample = TST_fn_szFreshFolder("zarn_hud_race_") + "/sample";
  std::filesystem::create_directories(szSample);
  const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  ASSERT_EQ(std::system(("\"" + szTool + "\" \"" + szSample + "\" > /dev/null").c_str()), 0);
  const std::filesystem::path xHere = std::filesystem::current_path();
  setenv("ZARN_CONFIG_DIR", (szSample + "/config").c_str(), 1);
  std::filesystem::current_path(szSample);
  RAC_fn_vStartGame(true);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", "3", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "1", g_szIniFile);
  g_ulRaceSeed = 3;
  fn_vRaceWithoutMenus(1, 0);
  fn_vStartGameLoop();
  // The caption is a debug item: the typed code that shows it has been typed.
  g_bShowVersionCaption = 1;
  int32_t lDots = 0;
  std::vector<int32_t> a_lShown; // dots shown after each frame from the first key press
  uint64_t ullFrames = 0;
  const tdrReal rPress = 4 * C_rOne, rPressAgain = 6 * C_rOne;
  int32_t lBefore = -1, lStateAfterFadeOut = -2;
  bool bHeld = false;
  while (g_ucGameState != C_ucStateQuit && ullFrames < 6000) {
    // The grid presentation is skipped; the race clock counts from the release.
    bHeld = bHeld || (g_ucGameState == C_ucStateRaceFrame && g_lRaceStartState != 0);
    const bool bReleased = bHeld && g_lRaceStartState == 0;
    g_a_ucKeyState[g_a_ucLayoutKeys[eLayoutSlotM]] = bReleased ? 0 : 1;
    if (g_ucGameState == C_ucStateRaceFrame) {
      const bool bDown = bReleased && ((g_rRaceTime >= rPress && g_rRaceTime < rPress + C_rOne / 10) ||
                                       (g_rRaceTime >= rPressAgain && g_rRaceTime < rPressAgain + C_rOne / 10));
      g_a_ucKeyState[C_ucCtrl] = g_a_ucKeyState[C_ucV] = bDown ? 1 : 0;
      if (lBefore < 0 && bDown) lBefore = fn_lCaptionDotsShown(&lDots);
      PLT_fn_vAdvanceVirtualClock(ullFrames % 3 == 0 ? 16 : 17);
      ++ullFrames;
    }
    const bool bRacing = g_ucGameState == C_ucStateRaceFrame;
    // An outside view: the cockpit picture is never cleared, so whatever is drawn over it
    // stays until the picture is drawn again.
    if (bRacing && fn_lViewType(0) == 3) fn_vSetViewType(0, 1);
    fn_vGameStatePass();
    if (bRacing && bReleased && g_rRaceTime >= rPress) a_lShown.push_back(fn_lCaptionDotsShown(nullptr));
    if (bReleased && g_rRaceTime >= rPressAgain + 2 * C_rOne) {
      lStateAfterFadeOut = HAB_fn_lGetActionState(0, 0);
      break;
    }
  }
  g_a_ucKeyState[C_ucCtrl] = g_a_ucKeyState[C_ucV] = 0;
  g_a_ucKeyState[g_a_ucLayoutKeys[eLayoutSlotM]] = 0;
  g_bShowVersionCaption = 0;
  // The race is left as Escape leaves it and the game quits from the menus: a game started
  // later in this program begins from the menus, not from this race's last frame.
  if (g_ucGameState == C_ucStateRaceFrame) g_bQuitRequest = 1;
  for (int32_t k = 0; k < 600 && g_ucGameState != C_ucStateQuit; ++k) {
    if (g_ucGameState == C_ucStateRaceFrame) PLT_fn_vAdvanceVirtualClock(16);
    fn_vGameStatePass();
  }
  std::filesystem::current_path(xHere);
  EXPECT_EQ(g_ucGameState, C_ucStateQuit) << "the game quits after the race is left";
  ASSERT_GT(lDots, 100);
  EXPECT_EQ(lBefore, 0) << "no caption before the keys";
  ASSERT_GT(a_lShown.size(), 200u);
  // The frames after the press: the caption comes in over one second (fully white only at
  // the end), stays, goes out over one second after the second press and is gone.
  const size_t ulSecond = 60;
  EXPECT_EQ(a_lShown[0], 0);
  EXPECT_EQ(a_lShown[ulSecond / 2], 0) << "half way in, dimmer than white";
  EXPECT_EQ(a_lShown[ulSecond + 10], lDots) << "in after a second";
  EXPECT_EQ(a_lShown[2 * ulSecond - 10], lDots) << "still shown before the second press";
  EXPECT_EQ(a_lShown.back(), 0) << "out after the second press";
  EXPECT_EQ(lStateAfterFadeOut, 0);
}

} // namespace
