// A speed unit chosen in the menus is kept in the ini file: the next start of the game
// reads it back and the race's HUD counts in that unit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "menus/game/menu_mode.h"
#include "menus/menu_functions.h"
#include "menus/menu_kinds.h"
#include "menus/menu_action.h"
#include "menus/menu_ops.h"
#include "overlay/race_screens.h"
#include "platform/plat_profile.h"
#include "race/game_state.h"
#include "race/race_choice.h"
#include "race/race_options.h"
#include "race/race_state.h"
#include "tests/support/test_folder.h"
#include "tools/race/race_report.h"

namespace {

// The whole game in a child: 0 when the HUD counts in mph, 2 when the start did not read
// the unit back, 3 when the race did not show it.
[[noreturn]] void fn_vChooseMphAndRace(const std::string &szSample) {
  setenv("ZARN_CONFIG_DIR", (szSample + "/config").c_str(), 1);
  std::filesystem::current_path(szSample);
  RAC_fn_vStartGame(true);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", "1", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "1", g_szIniFile);
  stMenuRadioObject stMph{};
  stMph.eKind = eMenuKindRadio;
  stMph.bValidated = 1;
  g_lCurrentPlayer = 0;
  SetSpeedUnitMPH(&stMph);
  // The game starts again: its records hold the defaults until the ini file is read.
  g_a_stPlayerDrivingOptions[0].ucSpeedUnit = 0;
  // The menus answer "Race" at once, as a click would.
  fn_vRaceWithoutMenus(1, 1);
  fn_vStartGameLoop();
  if (g_a_stPlayerDrivingOptions[0].ucSpeedUnit != 1) std::_Exit(2);
  for (int32_t i = 0; i < 2000 && g_ucGameState != C_ucStateRaceFrame && g_ucGameState != C_ucStateQuit; ++i)
    fn_vGameStatePass();
  std::_Exit(g_ucGameState == C_ucStateRaceFrame && g_a_lSpeedFactor[0] == C_lSpeedFactorMph ? 0 : 3);
}

TEST(KeptSpeedUnit, MphChosenInTheMenusIsShownByTheNextGamesHud) {
  const std::string szSample = TST_fn_szFreshFolder("zarn_kept_mph_") + "/sample";
  std::filesystem::create_directories(szSample);
  const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  ASSERT_EQ(std::system(("\"" + szTool + "\" \"" + szSample + "\" > /dev/null").c_str()), 0);
  EXPECT_EXIT(fn_vChooseMphAndRace(szSample), ::testing::ExitedWithCode(0), "");
}

} // namespace
