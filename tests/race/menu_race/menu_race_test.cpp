// Races through the game-state machine on what the menus chose: the circuit chosen in the
// circuit list is kept in the ini file for the next start; the launch races the circuit,
// competitors and laps set through the menu functions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "menus/game/menu_circuits.h"
#include "menus/menu_engine.h"
#include "menus/menu_functions.h"
#include "menus/menu_kinds.h"
#include "menus/menu_ops.h"
#include "race/game_state.h"
#include "race/race_choice.h"
#include "race/race_end.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "platform/plat_profile.h"
#include "race/race_circuits.h"
#include "tests/support/test_folder.h"
#include "tools/race/race_report.h"

namespace {

// A circuit list of two lines, the second chosen.
struct stTwoCircuitList {
  char szFirst[16], szSecond[16];
  stMenuListLine a_stLines[2]{};
  stMenuListLine *a_p_stLines[2] = {&a_stLines[0], &a_stLines[1]};
  stMenuListBoxObject stList{};
  stTwoCircuitList(const char *szA, const char *szB) {
    std::snprintf(szFirst, sizeof szFirst, "%s", szA);
    std::snprintf(szSecond, sizeof szSecond, "%s", szB);
    a_stLines[0].szText = szFirst;
    a_stLines[1].szText = szSecond;
    stList.eKind = eMenuKindListBox;
    stList.lNbLines = 2;
    stList.lCurrent = 1;
    stList.a_p_stLine = a_p_stLines;
  }
};

TEST(MenuChosenRace, TheCircuitChosenInTheListIsTheOneRaced) {
  const std::string szSample = TST_fn_szTestFolder("menu_race_") + "sample";
  std::filesystem::create_directories(szSample);
  ASSERT_EQ(std::system(("\"" + std::string(ZARN_BIN_DIR) + "/sampledata\" \"" + szSample + "\" > /dev/null").c_str()),
            0);
  const std::filesystem::path xHere = std::filesystem::current_path();
  setenv("ZARN_CONFIG_DIR", (szSample + "/config").c_str(), 1);
  std::filesystem::current_path(szSample);
  RAC_fn_vStartGame(false);
  // The circuit table beside the roster was read at the initialisation.
  ASSERT_GE(g_lNbCircuits, 2);
  EXPECT_STREQ(g_a_stCircuitDesc[0].szKeyName, "Ovalia");
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_CIRCUIT", "Korvanta.lev", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", "3", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "1", g_szIniFile);

  // The single-race page: the list of circuits with the oval's line chosen, committed.
  g_ucGameMode = 1;
  fn_vBuildRaceCircuitList(true);
  stTwoCircuitList stCircuits("Korvanta", "Ovalia");
  stMenuListBoxObject &stList = stCircuits.stList;
  stList.p_fnSet = SetCircuitListBox;
  stMenuObject *a_p_stObjects[1] = {&stList};
  stMenuArea stArea{};
  stArea.lNbObjects = 1;
  stArea.a_p_stObjects = a_p_stObjects;
  stMenuArea *a_p_stAreas[1] = {&stArea};
  stMenuPage stPage{};
  stPage.lNbAreas = 1;
  stPage.a_p_stAreas = a_p_stAreas;
  g_p_stMenuCurrentPage = &stPage;
  Menu_fn_vCommitPageValues(nullptr);
  g_p_stMenuCurrentPage = nullptr;
  EXPECT_STREQ(g_a_p_stRaceCircuits[0]->szKeyName, "Ovalia");
  char szKept[64];
  PLT_fn_ulGetProfileString("Z9", "Z9TMP_CIRCUIT", "", szKept, sizeof szKept, g_szIniFile);
  EXPECT_STREQ(szKept, "Ovalia.lev");

  // The game started again: the menus' race is run through the state machine.
  for (stCircuitDesc *&p : g_a_p_stRaceCircuits) p = nullptr;
  g_lNbRaceCircuits = 0;
  g_ulRaceSeed = 5;
  fn_vRaceWithoutMenus(1, 0);
  fn_vStartGameLoop();
  EXPECT_STREQ(g_a_p_stRaceCircuits[0] ? g_a_p_stRaceCircuits[0]->szKeyName : "", "Ovalia");
  std::string szRaced;
  uint64_t ullFrames = 0;
  while (g_ucGameState != C_ucStateQuit && ullFrames < 100000) {
    if (g_ucGameState == C_ucStateRaceFrame) {
      if (szRaced.empty()) szRaced = g_szCircuitFile;
      PLT_fn_vAdvanceVirtualClock(ullFrames % 3 == 0 ? 16 : 17);
      ++ullFrames;
    }
    fn_vGameStatePass();
  }
  std::filesystem::current_path(xHere);
  ASSERT_EQ(g_ucGameState, C_ucStateQuit);
  EXPECT_EQ(szRaced, "Ovalia.lev");
  // Its classification: three cars over one lap.
  ASSERT_EQ(g_lNbRaceResults, 3);
  EXPECT_EQ(g_lRaceLaps, 1);
}

// The single race set up through the menu functions (one player, Korvanta chosen in the
// list, 3 opponents, the race page's OK) is what the launch races: Korvanta, 4 cars, a
// tenth of its 20 laps; the classification lists the 4 cars with 2 laps for each finisher.
TEST(MenuChosenRace, TheLaunchRacesTheCircuitLapsAndOpponentsOfTheMenus) {
  const std::string szSample = TST_fn_szTestFolder("menu_launch_") + "sample";
  std::filesystem::create_directories(szSample);
  ASSERT_EQ(std::system(("\"" + std::string(ZARN_BIN_DIR) + "/sampledata\" \"" + szSample + "\" > /dev/null").c_str()),
            0);
  const std::filesystem::path xHere = std::filesystem::current_path();
  setenv("ZARN_CONFIG_DIR", (szSample + "/config").c_str(), 1);
  std::filesystem::current_path(szSample);
  RAC_fn_vStartGame(false);
  // The ini's race keys say otherwise: the launch does not read them.
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_CIRCUIT", "Ovalia.lev", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", "7", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "5", g_szIniFile);
  fn_vRaceWithMenus();
  g_ulRaceSeed = 5;
  fn_vStartGameLoop();
  fn_vGameStatePass();
  ASSERT_EQ(g_ucGameState, C_ucStateMenuFrame) << "the menus started";

  SetOnePlayer(nullptr);
  fn_vBuildRaceCircuitList(true);
  stTwoCircuitList stCircuits("Ovalia", "Korvanta");
  SetCircuitListBox(&stCircuits.stList);
  stMenuStaticValueObject stOpponents{};
  stOpponents.eKind = eMenuKindStValue;
  stOpponents.fValue = 3.0f;
  stOpponents.fMax = 21.0f;
  SetNbCompetitors(&stOpponents);
  stMenuGoObject stOk{};
  stOk.eKind = eMenuKindGo;
  SetOK39(&stOk);
  EXPECT_EQ(g_stRaceOptions.lRaceLength, 10) << "the default race length";

  // The race page's OK ends the menu run with the race's exit code.
  g_ucGameState = fn_ucStateAfterClick(2, 0);
  ASSERT_EQ(g_ucGameState, C_ucStateLaunch);
  std::string szRaced;
  int32_t lRaceLaps = 0, lCars = 0;
  bool bBack = false;
  uint64_t ullFrames = 0;
  while (!bBack && ullFrames < 200000) {
    if (g_ucGameState == C_ucStateRaceFrame) {
      if (szRaced.empty()) {
        szRaced = g_szCircuitFile;
        lRaceLaps = g_lRaceLaps;
        lCars = g_lNbCompetitors;
      }
      RAC_fn_lKeepHumansWithComputer();
      PLT_fn_vAdvanceVirtualClock(ullFrames % 3 == 0 ? 16 : 17);
      ++ullFrames;
    }
    RAC_fn_vEscapeOnceRaceIsOver();
    fn_vGameStatePass();
    // Back in the menus after the race.
    bBack = !szRaced.empty() && g_ucGameState == C_ucStateMenuFrame;
  }
  Menu_fn_vClose();
  std::filesystem::current_path(xHere);
  ASSERT_TRUE(bBack) << "the race ended and the menus came back";
  EXPECT_EQ(szRaced, "Korvanta.lev");
  EXPECT_EQ(lRaceLaps, 2);
  EXPECT_EQ(lCars, 4);
  ASSERT_EQ(g_lNbRaceResults, 4);
  int32_t lFinished = 0;
  for (int32_t i = 0; i < 4; ++i)
    if (fn_bCompetitorFinished(i)) {
      ++lFinished;
      EXPECT_EQ(fn_lLapsCompleted(i), 2) << "car " << i;
    }
  EXPECT_GT(lFinished, 0);
}

} // namespace
