// A replay watched in the window: a headless race of the sample installation (three computer
// cars) is recorded from its first frame; at 12 s the replay key shows it, and the frames of
// the showing in the cockpit view and in the chase view are compared with their references.
// A second press of the key ends the showing and the race goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/input.h"
#include "core/shell.h"
#include "race/race_choice.h"
#include "overlay/start_sequence.h"
#include "platform/board.h"
#include "platform/plat_clock.h"
#include "platform/plat_profile.h"
#include "race/game_state.h"
#include "race/race_frame.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "race/views.h"
#include "replay/replay_control.h"
#include "sim/car.h"
#include "tests/support/png_frame.h"
#include "tests/support/test_folder.h"
#include "tools/race/race_report.h"

namespace {

const std::string C_szReferences = std::string(ZARN_SOURCE_DIR) + "/tests/replay/references/";

std::string fn_szStartRace() {
  const std::string szFolder = TST_fn_szFreshFolder("zarn_replay_window_");
  const std::string szSample = szFolder + "/sample";
  std::filesystem::create_directories(szSample);
  const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  EXPECT_EQ(std::system(("\"" + szTool + "\" \"" + szSample + "\" > /dev/null").c_str()), 0);
  setenv("ZARN_CONFIG_DIR", (szSample + "/config").c_str(), 1);
  std::filesystem::current_path(szSample);
  BRD_fn_vSetThreadCount(1);
  RAC_fn_vStartGame(true);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", "3", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "1", g_szIniFile);
  g_ulRaceSeed = 11;
  fn_vRaceWithoutMenus(1, 0);
  fn_vStartGameLoop();
  return szFolder;
}

// One race frame at the virtual 60 frames a second, with the keys held in it; the grid
// presentation is skipped with its key.
void fn_vRaceFramePass(uint64_t *p_ullFrames, uint8_t ucKey = 0) {
  if (g_ucGameState == C_ucStateRaceFrame) {
    g_a_ucKeyState[g_a_ucLayoutKeys[eLayoutSlotM]] = g_stStartSequence.lPhase == 7 ? 1 : 0;
    g_a_ucKeyState[g_ucReplayKey] = ucKey == g_ucReplayKey ? 1 : 0;
    PLT_fn_vAdvanceVirtualClock(*p_ullFrames % 3 == 0 ? 16 : 17);
    ++*p_ullFrames;
  }
  fn_vGameStatePass();
  g_a_ucKeyState[g_ucReplayKey] = 0;
}

} // namespace

TEST(ReplayWindow, AReplayShownInTheCockpitAndTheChaseViewMatchesItsReferences) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  const std::string szFolder = fn_szStartRace();
  uint64_t ullFrames = 0;
  // Race to 12 s after the lights.
  while (g_ucGameState != C_ucStateQuit && ullFrames < 60 * 120) {
    fn_vRaceFramePass(&ullFrames);
    if (g_ucGameState == C_ucStateRaceFrame && g_lRaceStartState == 0 && g_rRaceTime > 12 * C_rOne) break;
  }
  ASSERT_EQ(g_ucGameState, C_ucStateRaceFrame);
  ASSERT_TRUE(g_ucReplayRecording);
  const tdrReal rRaceTime = g_rRaceTime;
  // The key shows the replay: the race clock stands while it plays.
  fn_vRaceFramePass(&ullFrames, g_ucReplayKey);
  ASSERT_TRUE(g_ucReplayPlaying);
  fn_vSetViewType(0, 3);
  for (int32_t k = 0; k < 6 * 60; ++k) fn_vRaceFramePass(&ullFrames);
  ASSERT_TRUE(g_ucReplayPlaying);
  EXPECT_EQ(g_rRaceTime, rRaceTime);
  EXPECT_GT(g_lReplayTime, 5 * C_rOne);
  EXPECT_TRUE(TST_fn_xBufferMatches(BRD_eBufferFront, C_szReferences + "replay_cockpit.png",
                                    szFolder + "/replay_cockpit_actual.png"));
  fn_vSetViewType(0, 1);
  fn_vFollowCar(2, 0, 0);
  for (int32_t k = 0; k < 60; ++k) fn_vRaceFramePass(&ullFrames);
  ASSERT_TRUE(g_ucReplayPlaying);
  EXPECT_TRUE(TST_fn_xBufferMatches(BRD_eBufferFront, C_szReferences + "replay_chase.png",
                                    szFolder + "/replay_chase_actual.png"));
  // A second press ends the showing and the race goes on.
  fn_vRaceFramePass(&ullFrames, g_ucReplayKey);
  EXPECT_FALSE(g_ucReplayPlaying);
  EXPECT_TRUE(g_ucReplayRecording);
  const stVector stAfter = g_ax_stCars[1].stMeca_.stPosition;
  for (int32_t k = 0; k < 60; ++k) fn_vRaceFramePass(&ullFrames);
  EXPECT_GT(g_rRaceTime, rRaceTime);
  EXPECT_NE(g_ax_stCars[1].stMeca_.stPosition.x, stAfter.x);
  if (g_ucGameState == C_ucStateRaceFrame) g_bQuitRequest = 1;
  for (int32_t k = 0; k < 600 && g_ucGameState != C_ucStateQuit; ++k) fn_vRaceFramePass(&ullFrames);
  std::filesystem::current_path(xHere);
}
