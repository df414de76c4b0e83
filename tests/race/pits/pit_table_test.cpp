// The pit table: races of ten computer cars on the oval, five laps, seed 3, failures and damage
// off. With fuel for the whole race nobody stops; with fuel for two laps every car stops once
// and none runs dry, team-mates sharing a box included (the second waits for the first); a car
// that runs dry is reported out of fuel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/plat_profile.h"
#include "race/classification.h"
#include "race/failures.h"
#include "race/game_state.h"
#include "race/pit.h"
#include "race/race_choice.h"
#include "race/race_frame.h"
#include "tests/support/test_folder.h"
#include "tools/race/race_report.h"

namespace {

constexpr int32_t C_lCars = 10;

const std::string &fn_szSample() {
  static std::string s_szSample;
  if (s_szSample.empty()) {
    s_szSample = TST_fn_szTestFolder("pit_table_") + "sample";
    std::filesystem::create_directories(s_szSample);
    const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
    if (std::system(("\"" + szTool + "\" \"" + s_szSample + "\" > /dev/null").c_str()) != 0) s_szSample.clear();
  }
  return s_szSample;
}

struct stCarResult {
  bool bFinished = false;
  bool bDry = false; // its tank ran empty before it finished
  int32_t lStops = 0;
  double dTime = 0; // finish time
  std::string szStatus;
};

// One race with a_dFuel[i] in car i's tank at the start.
std::vector<stCarResult> fn_a_stRace(const std::vector<double> &a_dFuel) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  setenv("ZARN_CONFIG_DIR", (fn_szSample() + "/config").c_str(), 1);
  std::filesystem::current_path(fn_szSample());
  RAC_fn_vStartGame(false);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", std::to_string(C_lCars).c_str(), g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "5", g_szIniFile);
  g_ulRaceSeed = 3;
  fn_vRaceWithoutMenus(1, 0);
  fn_vStartGameLoop();
  std::vector<stCarResult> a_stR(C_lCars);
  bool bSet = false;
  uint64_t ullFrames = 0;
  while (g_ucGameState != C_ucStateQuit && ullFrames < 60 * 60 * 20) {
    if (g_ucGameState == C_ucStateRaceFrame) {
      if (!bSet) {
        bSet = true;
        for (int32_t i = 0; i < C_lCars; ++i)
          g_a_stCompetitor[i].p_stCar->stMeca_.rFuel = fn_rFromFloat(a_dFuel[static_cast<size_t>(i)]);
        fn_vRecordPitStartFuel();
      }
      g_rNextFailureRoll = 0x7FFFFFFF;
      g_stRaceOptions.ucDamageMode = 0;
      for (int32_t i = 0; i < C_lCars; ++i)
        if (g_a_stCompetitor[i].p_stCar->stMeca_.rFuel <= 0 && !fn_bCompetitorFinished(i))
          a_stR[static_cast<size_t>(i)].bDry = true;
      PLT_fn_vAdvanceVirtualClock(ullFrames % 3 == 0 ? 16 : 17);
      ++ullFrames;
    }
    fn_vGameStatePass();
  }
  std::filesystem::current_path(xHere);
  EXPECT_EQ(g_ucGameState, C_ucStateQuit) << "the race ended";
  for (int32_t i = 0; i < C_lCars; ++i) {
    stCarResult &r = a_stR[static_cast<size_t>(i)];
    r.bFinished = fn_bCompetitorFinished(i);
    r.lStops = g_a_stPitStops[i].lStops;
    r.dTime = fn_dFromReal(fn_rFinishTime(i));
    r.szStatus = RAC_fn_szStatus(i);
  }
  return a_stR;
}

} // namespace

TEST(PitTable, FuelForTwoOfFiveLapsStopsEveryCarOnceAndNoneRunsDry) {
  ASSERT_FALSE(fn_szSample().empty());
  const std::vector<stCarResult> a_stFull = fn_a_stRace(std::vector<double>(C_lCars, 12.0));
  const std::vector<stCarResult> a_stShort = fn_a_stRace(std::vector<double>(C_lCars, 3.4));
  // Some cars share their team's box with a team-mate who needs fuel on the same lap.
  int32_t lPairs = 0;
  for (int32_t i = 0; i < C_lCars; ++i)
    for (int32_t j = i + 1; j < C_lCars; ++j)
      lPairs += fn_lGetPitBox(&g_a_stCompetitor[i]) == fn_lGetPitBox(&g_a_stCompetitor[j]);
  EXPECT_GE(lPairs, 2);
  std::printf("car box  full tanks: stops time   fuel for 2 laps: stops time   lost (s)\n");
  for (int32_t i = 0; i < C_lCars; ++i) {
    const stCarResult &f = a_stFull[static_cast<size_t>(i)], &s = a_stShort[static_cast<size_t>(i)];
    std::printf("%3d %3d  %d %9.3f   %d %9.3f %s  %6.1f\n", i, fn_lGetPitBox(&g_a_stCompetitor[i]), f.lStops, f.dTime,
                s.lStops, s.dTime, s.szStatus.c_str(), s.dTime - f.dTime);
    SCOPED_TRACE("car " + std::to_string(i));
    EXPECT_EQ(f.lStops, 0) << "full tanks: no stop";
    EXPECT_TRUE(f.bFinished);
    EXPECT_EQ(s.lStops, 1) << "fuel for two laps: one stop";
    EXPECT_FALSE(s.bDry) << "ran dry";
    EXPECT_TRUE(s.bFinished);
  }
}

TEST(PitTable, ACarThatRunsDryIsReportedOutOfFuel) {
  ASSERT_FALSE(fn_szSample().empty());
  // Car 0 has fuel for a third of a lap: it runs dry before the decision line.
  std::vector<double> a_dFuel(C_lCars, 12.0);
  a_dFuel[0] = 0.6;
  const std::vector<stCarResult> a_stR = fn_a_stRace(a_dFuel);
  EXPECT_TRUE(a_stR[0].bDry);
  EXPECT_FALSE(a_stR[0].bFinished);
  EXPECT_EQ(a_stR[0].szStatus, "retired: out of fuel");
  EXPECT_EQ(a_stR[1].szStatus, "finished");
}
