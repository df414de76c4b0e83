// The race screens in a headless race of the sample installation (three computer cars, one
// lap): the frames shown at the start lights, mid-race in cockpit view and in an outside
// view with a TV panel, each compared with its reference; the start lights release the cars.
// In a race with a player, the ending screen's frame and speeds, shown until he leaves it.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/input.h"
#include "core/shell.h"
#include "race/race_choice.h"
#include "overlay/cockpit.h"
#include "overlay/ending_screen.h"
#include "overlay/foca_queue.h"
#include "overlay/hud_elements.h"
#include "overlay/start_sequence.h"
#include "platform/board.h"
#include "platform/plat_clock.h"
#include "platform/plat_profile.h"
#include "race/classification.h"
#include "race/game_state.h"
#include "race/race_frame.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "race/views.h"
#include "render/sky.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/control.h"
#include "tests/support/camera_start.h"
#include "tests/support/png_frame.h"
#include "tests/support/test_folder.h"
#include "tools/race/race_report.h"

namespace {

const std::string C_szReferences = std::string(ZARN_SOURCE_DIR) + "/tests/overlay/references/";

// Writes the sample installation into a fresh folder, goes into it and starts a headless
// race of computer cars (and players) with its frames drawn; returns the folder.
std::string fn_szStartRace(const char *szComputers, const char *szLaps, uint32_t ulSeed, int32_t lHumans = 0) {
  const std::string szFolder = TST_fn_szFreshFolder("zarn_screens_race_");
  const std::string szSample = szFolder + "/sample";
  std::filesystem::create_directories(szSample);
  const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  EXPECT_EQ(std::system(("\"" + szTool + "\" \"" + szSample + "\" > /dev/null").c_str()), 0);
  setenv("ZARN_CONFIG_DIR", (szSample + "/config").c_str(), 1);
  std::filesystem::current_path(szSample);
  BRD_fn_vSetThreadCount(1);
  // The sky's nearest and farthest distances are kept for the whole run and cut the sky into
  // its depth bands: each race here starts from the program's first values, as run alone.
  g_lSkyMinDistance = INT32_MAX;
  g_lSkyMaxDistance = 0;
  RAC_fn_vStartGame(true);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", szComputers, g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", szLaps, g_szIniFile);
  g_ulRaceSeed = ulSeed;
  fn_vRaceWithoutMenus(1, lHumans);
  fn_vStartGameLoop();
  return szFolder;
}

// The races here start from the camera of a fresh program, whatever test raced before.
class ScreensRace : public ::testing::Test {
protected:
  void SetUp() override { TST_fn_vForgetCurrentCamera(); }
};

// One race frame at the virtual 60 frames a second; the grid presentation is skipped with its key.
void fn_vRaceFramePass(uint64_t *p_ullFrames) {
  if (g_ucGameState == C_ucStateRaceFrame) {
    g_a_ucKeyState[g_a_ucLayoutKeys[eLayoutSlotM]] = g_stStartSequence.lPhase == 7 ? 1 : 0;
    PLT_fn_vAdvanceVirtualClock(*p_ullFrames % 3 == 0 ? 16 : 17);
    ++*p_ullFrames;
  }
  fn_vGameStatePass();
}

// Leaves a running race as Escape does and lets the game quit from the menus.
void fn_vLeaveRace(uint64_t *p_ullFrames) {
  if (g_ucGameState == C_ucStateRaceFrame) g_bQuitRequest = 1;
  for (int32_t k = 0; k < 600 && g_ucGameState != C_ucStateQuit; ++k) fn_vRaceFramePass(p_ullFrames);
}

TEST_F(ScreensRace, FramesAtTheStartAndMidRaceMatchTheirReferences) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  const std::string szFolder = fn_szStartRace("3", "1", 11);
  enum { eStart, eCockpit, eOutside, eNbFrames };
  const char *a_szFrames[eNbFrames] = {"race_start", "race_cockpit", "race_outside"};
  bool a_bTaken[eNbFrames] = {};
  uint64_t ullFrames = 0;
  bool bHeld = false, bReleased = false, bMovedBeforeRelease = false;
  tdrReal rReleaseTime = -1;
  double dSpeedAfter = 0;
  auto fn_vTake = [&](int32_t k) {
    a_bTaken[k] = true;
    EXPECT_TRUE(TST_fn_xBufferMatches(BRD_eBufferFront, C_szReferences + a_szFrames[k] + ".png",
                                      szFolder + "/" + a_szFrames[k] + "_actual.png"))
        << a_szFrames[k];
  };
  while (g_ucGameState != C_ucStateQuit && ullFrames < 60 * 400 && !a_bTaken[eOutside]) {
    const bool bRacing = g_ucGameState == C_ucStateRaceFrame;
    if (bRacing) bHeld = bHeld || g_lRaceStartState != 0;
    fn_vRaceFramePass(&ullFrames);
    if (!bRacing || !bHeld) continue;
    const stMeca &m = g_a_stCompetitor[1].p_stCar->stMeca_;
    const double dSpeed = m.ax_rFreeMotion[C_lFreeSpeed] / 65536.0;
    if (!bReleased && g_lRaceStartState != 0 && dSpeed > 1.0) bMovedBeforeRelease = true;
    if (!bReleased && g_lRaceStartState == 0) {
      bReleased = true;
      rReleaseTime = g_rRaceTime;
    }
    if (!a_bTaken[eStart] && g_stStartSequence.lLightsLit == 3) fn_vTake(eStart);
    if (bReleased && g_rRaceTime > 8 * C_rOne) dSpeedAfter = std::max(dSpeedAfter, dSpeed);
    // Mid-race: cockpit view of the followed car, then an outside view with the panel that
    // presents a newly watched car.
    if (bReleased && !a_bTaken[eCockpit] && g_rRaceTime > 20 * C_rOne) {
      if (fn_lViewType(0) != 3) fn_vSetViewType(0, 3);
      else if (g_rRaceTime > 21 * C_rOne) {
        EXPECT_EQ(g_stCockpitState.bShown, 1) << "the frame clear keeps the followed car's cockpit";
        fn_vTake(eCockpit);
      }
    }
    if (a_bTaken[eCockpit] && !a_bTaken[eOutside]) {
      if (fn_lViewType(0) == 3) {
        fn_vSetViewType(0, 1);
        fn_vFollowCar(2, 0, 0);
      }
      const stFocaPanel *p = HAB_fn_p_stShowingPanel(0);
      if (p && (p->lCode == 113 || p->lCode == 114) && g_rRaceTime > 24 * C_rOne) {
        EXPECT_EQ(g_stCockpitState.bShown, 0) << "the cockpit goes with the cockpit view";
        fn_vTake(eOutside);
      }
    }
  }
  fn_vLeaveRace(&ullFrames);
  std::filesystem::current_path(xHere);
  for (int32_t k = 0; k < eNbFrames; ++k) EXPECT_TRUE(a_bTaken[k]) << a_szFrames[k] << " not reached";
  EXPECT_EQ(rReleaseTime, 0) << "the race clock starts when the lights go out";
  EXPECT_FALSE(bMovedBeforeRelease) << "computer cars wait for the lights";
  EXPECT_GT(dSpeedAfter, 20.0) << "and leave the grid when they go out";
}

// A race with a player whose car the computer drives from the start lights on. Once it and
// the leader have finished, the ending screen opens in view 0 and lists the finishers with
// their speeds; the race goes on (the others race to the line) until the player leaves it
// with Escape, which ends the race with its results.
TEST_F(ScreensRace, TheEndingScreenShowsUntilThePlayerLeavesItWithEscape) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  const std::string szFolder = fn_szStartRace("3", "1", 11, 1);
  g_bRaceResultsReady = 0;
  uint64_t ullFrames = 0;
  tdrReal rOpened = -1, rEnded = -1;
  bool bTaken = false, bRacedOn = false;
  int32_t lRowsShown = 0, lFinishedAtFrame = 0;
  double dSpeedShown = -1, dSpeedExpected = 0;
  while (g_ucGameState != C_ucStateQuit && ullFrames < 60 * 400) {
    const bool bRacing = g_ucGameState == C_ucStateRaceFrame;
    if (bRacing && g_lRaceStartState == 0 && !g_a_stCompetitor[0].lComputerDrivesPlayer && rEnded < 0)
      fn_vHandPlayerCarToComputer(&g_a_stCompetitor[0]);
    // The player presses Escape once the frame is taken.
    g_a_ucKeyState[1] = bRacing && bTaken ? 1 : 0;
    fn_vRaceFramePass(&ullFrames);
    if (g_ucGameState != C_ucStateRaceFrame) continue;
    if (rEnded < 0 && fn_bRaceEndReached()) rEnded = g_rRaceTime;
    // The race is run without frames (the screens' states move on all the same) until just
    // before the frame taken.
    const stFocaPanel *p = HAB_fn_p_stShowingPanel(0);
    if (rOpened < 0 && p && p->lCode == 119) rOpened = g_rRaceTime;
    g_bDrawRaceFrames = rOpened >= 0 && g_rRaceTime > rOpened + 2 * C_rOne ? 1 : 0;
    if (!bTaken && rOpened >= 0 && g_rRaceTime > rOpened + 3 * C_rOne) {
      bRacedOn = rEnded >= 0 && g_rRaceTime > rEnded + 3 * C_rOne;
      const stEndingPages &e = g_a_stEndingPages[0];
      for (int32_t r = 0; r < C_lNbEndingRows; ++r) lRowsShown += e.a_bRowUsed[r] ? 1 : 0;
      for (int32_t i = 0; i < g_stClassification.lNbEntries; ++i) lFinishedAtFrame += fn_bTimingFinished(i) ? 1 : 0;
      EXPECT_GE(e.lState, 2) << "the first page is being filled";
      EXPECT_TRUE(TST_fn_xBufferMatches(BRD_eBufferFront, C_szReferences + "race_ending.png",
                                        szFolder + "/race_ending_actual.png"));
      // The winner's speed: the race distance over its time, in km/h.
      const stClassificationEntry *p_stWinner = g_stClassification.p_stHead;
      dSpeedShown = std::atof(HAB_fn_szGetTextBuffer(HAB_fn_lFindText("Xst_Ending_Speed1"), 0));
      dSpeedExpected =
          p_stWinner->lLaps * static_cast<double>(g_uwLapStamp) * 3.6 / (p_stWinner->rLapLineTime / 65536.0);
      bTaken = true;
    }
  }
  g_bDrawRaceFrames = 1;
  g_a_ucKeyState[1] = 0;
  std::filesystem::current_path(xHere);
  ASSERT_TRUE(bTaken) << "the ending screen showed for 3 s (opened at " << rOpened / 65536.0 << " s)";
  EXPECT_GT(lRowsShown, 0);
  EXPECT_EQ(lRowsShown, lFinishedAtFrame) << "one row for each car that has finished";
  EXPECT_GT(dSpeedExpected, 50.0);
  EXPECT_NEAR(dSpeedShown, dSpeedExpected, 1.0) << "the speed column";
  EXPECT_TRUE(bRacedOn) << "the race went on for 3 s after the player's finish";
  EXPECT_EQ(g_ucGameState, C_ucStateQuit) << "Escape left the race";
  EXPECT_EQ(g_bRaceResultsReady, 1) << "with its results";
  EXPECT_EQ(g_lNbRaceResults, 4);
}

} // namespace
