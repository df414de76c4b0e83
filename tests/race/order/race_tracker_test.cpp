// The car tracker in the race's simulation step: it follows the cars of the player views,
// view k's own competitor k, and in a network race the car view k follows, which may be a
// car another machine drives, or none.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/shell.h"
#include "race/race_frame.h"
#include "race/race_state.h"
#include "race/trackcursor.h"
#include "race/views.h"
#include "tests/support/test_folder.h"
#include "tools/drive/drive_world.h"

namespace {

constexpr int32_t C_lCars = 4;
// A place no car is near: a tracker left there was not updated.
constexpr tdrReal C_rFar = 1000 * 65536;

class RaceTrackerTest : public ::testing::Test {
protected:
  static inline stDriveWorld s_stWorld;
  uint8_t m_ucSavedRaceMode = 0;
  uint8_t m_bSavedSplit = 0;
  int32_t m_a_lSavedFollowed[C_lNbPlayerViews] = {};

  void SetUp() override {
    m_ucSavedRaceMode = g_ucRaceMode.load();
    m_bSavedSplit = g_bSplitScreen;
    for (int32_t v = 0; v < C_lNbPlayerViews; ++v) m_a_lSavedFollowed[v] = Table_Joueurs[v].lFollowed;
    const std::string szInstall = TST_fn_szFreshFolder("tracker_");
    ASSERT_TRUE(DRV_fn_bWriteData(szInstall, C_lCars));
    // Two players (cars 0 and 1), two computer cars.
    DRV_fn_vLoadWorld(&s_stWorld, szInstall, C_lCars, 2);
    ASSERT_TRUE(g_bArcsLoaded);
  }
  void TearDown() override {
    g_ucRaceMode = m_ucSavedRaceMode;
    g_bSplitScreen = m_bSavedSplit;
    for (int32_t v = 0; v < C_lNbPlayerViews; ++v) Table_Joueurs[v].lFollowed = m_a_lSavedFollowed[v];
    for (int32_t i = 0; i < C_lCars; ++i) {
      g_ax_stCars[i] = stCar{};
      g_a_stCompetitor[i] = stCompetitor{};
      g_a_stCarTrackers[i] = stCarTracker{};
    }
    g_lNbCompetitors = g_lNbRaceHumans = g_lNbRaceComputers = 0;
    fn_vResetCircuit();
  }
};

TEST_F(RaceTrackerTest, TheStepTracksEachViewsCarAndInANetworkRaceTheCarTheViewFollows) {
  struct {
    const char *szCase;
    bool bNetwork;
    bool bSplit;
    int32_t a_lFollowed[2]; // views 0 and 1; 0xFF follows nothing
    std::vector<int32_t> a_lTracked;
  } a_stCases[] = {
      {"network race, the view follows another machine's car", true, false, {3, 0}, {3}},
      {"network race, the view follows this machine's player", true, false, {0, 1}, {0}},
      {"network race, the view follows a computer car", true, false, {2, 0}, {2}},
      {"network race, the view follows nothing", true, false, {0xFF, 1}, {}},
      {"network race, split screen", true, true, {3, 2}, {2, 3}},
      {"network race, split screen, view 1 follows nothing", true, true, {1, 0xFF}, {1}},
      {"race on one machine, the view follows another car", false, false, {3, 2}, {0}},
      {"race on one machine, split screen", false, true, {3, 2}, {0, 1}},
  };
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(c.szCase);
    if (c.bNetwork) g_ucRaceMode.fetch_or(4);
    else g_ucRaceMode.fetch_and(static_cast<uint8_t>(~4));
    g_bSplitScreen = c.bSplit ? 1 : 0;
    Table_Joueurs[0].lFollowed = c.a_lFollowed[0];
    Table_Joueurs[1].lFollowed = c.a_lFollowed[1];
    stVector a_stAt[C_lCars];
    for (int32_t i = 0; i < C_lCars; ++i) {
      a_stAt[i] = g_ax_stCars[i].stMeca_.stPosition;
      g_a_stCarTrackers[i].stLastPosition = {a_stAt[i].x + C_rFar, a_stAt[i].y, a_stAt[i].z};
    }
    fn_vSimulationStep(0, 0, 0, 1);
    for (int32_t i = 0; i < C_lCars; ++i) {
      const bool bTracked = std::find(c.a_lTracked.begin(), c.a_lTracked.end(), i) != c.a_lTracked.end();
      const stVector &stLast = g_a_stCarTrackers[i].stLastPosition;
      // A tracked car's tracker took the car's place as the step found it.
      const stVector stExpected = bTracked ? a_stAt[i] : stVector{a_stAt[i].x + C_rFar, a_stAt[i].y, a_stAt[i].z};
      EXPECT_EQ(stLast.x, stExpected.x) << "car " << i;
      EXPECT_EQ(stLast.y, stExpected.y) << "car " << i;
      EXPECT_EQ(stLast.z, stExpected.z) << "car " << i;
    }
  }
}

} // namespace
