// Time attack against the player's own ghost on the sample installation, three one-lap
// races asked for by the ini file, a computer car standing in for the player. The first
// run becomes the personal best and the circuit's rank 1; the second race has it as a
// ghost car whose pose is the first run's at the same race times; an equal run changes no
// best; a faster third run replaces the personal best and takes rank 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "core/settings.h"
#include "core/typedcodes.h"
#include "race/race_choice.h"
#include "platform/plat_clock.h"
#include "platform/plat_profile.h"
#include "race/competitor.h"
#include "race/driver.h"
#include "race/game_state.h"
#include "race/race_state.h"
#include "race/timing.h"
#include "replay/recorder/seq_fs.h"
#include "replay/replay_control.h"
#include "replay/replay_ghost.h"
#include "replay/seq_game.h"
#include "sim/car.h"
#include "sim/control.h"
#include "tests/support/test_folder.h"
#include "tools/race/race_report.h"

namespace {

struct stPose {
  stVector stPosition;
  stVector stRow0;
  stVector stRow1;
  bool operator==(const stPose &o) const {
    auto fn_bSame = [](const stVector &a, const stVector &b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    return fn_bSame(stPosition, o.stPosition) && fn_bSame(stRow0, o.stRow0) && fn_bSame(stRow1, o.stRow1);
  }
};

stPose fn_stPoseOf(int32_t lCar) {
  const stMeca &m = g_ax_stCars[lCar].stMeca_;
  return {m.stPosition, m.stOrientation.a_stRow[0], m.stOrientation.a_stRow[1]};
}

// The first two runs lose their first seconds: the car is held on its brakes.
bool g_bHandicap = true;
void fn_vHandicappedDriver(stCompetitor *p_stComp) {
  fn_vComputerDriverCallback(p_stComp);
  if (g_bHandicap && g_rRaceTime < 4 * C_rOne) p_stComp->ulControl = C_ulCtrlBrake;
}

TEST(GhostRace, TheFirstRunIsRacedAsAGhostAndAFasterRunReplacesTheBest) {
  const std::string szSample = TST_fn_szFreshFolder("ghost_race_") + "sample";
  std::filesystem::create_directories(szSample);
  const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  ASSERT_EQ(std::system(("\"" + szTool + "\" \"" + szSample + "\" > /dev/null").c_str()), 0);
  const std::filesystem::path xHere = std::filesystem::current_path();
  setenv("ZARN_CONFIG_DIR", (szSample + "/config").c_str(), 1);
  std::filesystem::current_path(szSample);
  SEQ_g_p_stFileSystem = &SEQ_g_stMemoryFiles;
  SEQ_fn_vClearMemoryFiles();
  RAC_fn_vStartGame(false);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "1", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_GHOSTS", "2", g_szIniFile);
  fn_vRaceWithoutMenus(3, 0);
  g_ulRaceSeed = 5;
  g_bIniConfiguration = 1;
  fn_vStartGameLoop();

  std::map<int32_t, stPose> a_stFirstRun; // race time at the end of a recorded frame -> the car's pose
  int32_t lRace = -1, lCompared = 0, lDifferent = 0;
  int32_t a_lBest[3] = {}, aa_lRanks[3][3] = {};
  bool bInRace = false;
  uint64_t ullFrames = 0, ullRaceFrames = 0;
  auto fn_vAfterRace = [&]() {
    a_lBest[lRace] = GHOST_fn_lGetGhostTime("FaJoueur", 0);
    for (int32_t r = 0; r < 3; ++r) aa_lRanks[lRace][r] = GHOST_fn_lGetRankedGhostTime(0, r + 1);
  };
  while (g_ucGameState != C_ucStateQuit && ullFrames < 400000) {
    const bool bRaceFrame = g_ucGameState == C_ucStateRaceFrame;
    // A race's files are complete once the next race starts (or the game has quit).
    if (bRaceFrame && !bInRace) {
      if (lRace >= 0) fn_vAfterRace();
      ++lRace;
      bInRace = true;
      ullRaceFrames = 0; // every race has the same frame times
      g_bHandicap = lRace < 2;
    }
    if (!bRaceFrame && bInRace) bInRace = false;
    if (bRaceFrame) {
      stCompetitor &c = g_a_stCompetitor[0];
      if (c.pfn_vDriver == fn_vComputerDriverCallback) c.pfn_vDriver = fn_vHandicappedDriver;
      PLT_fn_vAdvanceVirtualClock(ullRaceFrames % 3 == 0 ? 16 : 17);
      ++ullFrames;
      ++ullRaceFrames;
    }
    const int32_t lRecorded = g_stRecordingSequence.lNbFrames;
    fn_vGameStatePass();
    if (!bRaceFrame || g_ucGameState != C_ucStateRaceFrame || g_lRaceStartState != 0) continue;
    // The pose at the end of the frame, by the race time it shows.
    // Only the frames the player's recording kept: the ghost's keyframes.
    if (lRace == 0 && g_stRecordingSequence.lNbFrames != lRecorded) a_stFirstRun[g_rRaceTime] = fn_stPoseOf(0);
    if (lRace == 1) {
      ASSERT_EQ(g_lNbGhostCars, 1) << "the personal best races as a ghost";
      // The ghost's time is a race time of the first run: its car has that run's pose.
      const auto it = a_stFirstRun.find(g_a_stGhosts[0].lTime);
      if (g_a_stGhosts[0].bActive && it != a_stFirstRun.end() && g_a_stGhosts[0].lTime < g_a_stGhosts[0].lTotalTime) {
        ++lCompared;
        if (!(fn_stPoseOf(1) == it->second)) ++lDifferent;
      }
    }
  }
  if (lRace >= 0) fn_vAfterRace();
  std::filesystem::current_path(xHere);
  g_bIniConfiguration = 0;
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_GHOSTS", "0", g_szIniFile);
  g_ulRaceOptions = 1;
  REPLAY_fn_vCloseAll();
  SEQ_g_p_stFileSystem = &SEQ_g_stSystemFiles;
  SEQ_fn_vClearMemoryFiles();
  ASSERT_EQ(g_ucGameState, C_ucStateQuit);
  ASSERT_EQ(lRace, 2);
  // First run: the personal best and rank 1.
  EXPECT_GT(a_lBest[0], 0);
  EXPECT_EQ(aa_lRanks[0][0], a_lBest[0]);
  EXPECT_LT(aa_lRanks[0][1], 0) << "one ghost so far";
  // Second run, the same car and handicap, raced beside the ghost: the same time; the
  // ghost car was where the first run's car was at every keyframe's race time.
  EXPECT_GT(lCompared, 50) << "the ghost's keyframes met";
  EXPECT_EQ(lDifferent, 0) << "of " << lCompared;
  std::printf("ghost keyframes compared: %d\n", lCompared);
  EXPECT_EQ(a_lBest[1], a_lBest[0]) << "an equal run keeps the best";
  EXPECT_EQ(aa_lRanks[1][0], a_lBest[0]);
  EXPECT_EQ(aa_lRanks[1][1], a_lBest[0]) << "the equal run ranks after the older one";
  // Third run without the handicap: faster, the new best and rank 1.
  EXPECT_LT(a_lBest[2], a_lBest[0]);
  EXPECT_GT(a_lBest[2], 0);
  EXPECT_EQ(aa_lRanks[2][0], a_lBest[2]);
  EXPECT_EQ(aa_lRanks[2][1], a_lBest[0]);
  EXPECT_EQ(aa_lRanks[2][2], a_lBest[0]);
}

// Without the ini configuration the run is not kept, yet the race's end closes the
// player's recording and the next race has no ghost car left over.
TEST(GhostRace, ARunNotKeptStillEndsItsRecording) {
  const std::string szSample = TST_fn_szFreshFolder("ghost_race_") + "sample";
  std::filesystem::create_directories(szSample);
  const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  ASSERT_EQ(std::system(("\"" + szTool + "\" \"" + szSample + "\" > /dev/null").c_str()), 0);
  const std::filesystem::path xHere = std::filesystem::current_path();
  setenv("ZARN_CONFIG_DIR", (szSample + "/config").c_str(), 1);
  std::filesystem::current_path(szSample);
  SEQ_g_p_stFileSystem = &SEQ_g_stMemoryFiles;
  SEQ_fn_vClearMemoryFiles();
  RAC_fn_vStartGame(false);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_GHOSTS", "1", g_szIniFile);
  fn_vRaceWithoutMenus(1, 0);
  g_ulRaceSeed = 5;
  g_bIniConfiguration = 0;
  fn_vStartGameLoop();
  bool bRecorded = false;
  uint64_t ullFrames = 0;
  while (g_ucGameState != C_ucStateQuit && ullFrames < 400000) {
    if (g_ucGameState == C_ucStateRaceFrame) {
      PLT_fn_vAdvanceVirtualClock(ullFrames % 3 == 0 ? 16 : 17);
      ++ullFrames;
      bRecorded = bRecorded || (g_bGhostRecording && g_stRecordingSequence.lNbFrames > 0);
    }
    fn_vGameStatePass();
  }
  std::filesystem::current_path(xHere);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_GHOSTS", "0", g_szIniFile);
  const int32_t lPlayer = GHOST_fn_lGetGhostTime("Joueur", 0), lRank1 = GHOST_fn_lGetRankedGhostTime(0, 1);
  g_ulRaceOptions = 1;
  REPLAY_fn_vCloseAll();
  SEQ_g_p_stFileSystem = &SEQ_g_stSystemFiles;
  SEQ_fn_vClearMemoryFiles();
  ASSERT_EQ(g_ucGameState, C_ucStateQuit);
  EXPECT_TRUE(bRecorded) << "the run was recorded";
  EXPECT_EQ(g_bGhostRecording, 0);
  EXPECT_EQ(g_lNbGhostCars, 0);
  EXPECT_GT(lPlayer, 0) << "the run's file is complete";
  EXPECT_LT(lRank1, 0) << "but not kept";
}

} // namespace
