// The race screens in a headless race of the sample installation (three computer cars, one
// lap): the frames shown at the start lights, mid-race in cockpit view and in an outside
// view with a TV panel, each compared with its reference; the start lights release the cars.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/input.h"
#include "core/shell.h"
#include "menus/menus_pending.h"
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
#include "sim/car.h"
#include "tests/support/png_frame.h"
#include "tests/support/test_folder.h"
#include "tools/race/race_report.h"

namespace {

const std::string C_szReferences = std::string(ZARN_SOURCE_DIR) + "/tests/overlay/references/";

// Writes the sample installation into a fresh folder, goes into it and starts a headless
// race of computer cars with its frames drawn; returns the folder.
std::string fn_szStartRace(const char *szComputers, const char *szLaps, uint32_t ulSeed) {
  const std::string szFolder = TST_fn_szFreshFolder("zarn_screens_race_");
  const std::string szSample = szFolder + "/sample";
  std::filesystem::create_directories(szSample);
  const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  EXPECT_EQ(std::system(("\"" + szTool + "\" \"" + szSample + "\" > /dev/null").c_str()), 0);
  setenv("ZARN_CONFIG_DIR", (szSample + "/config").c_str(), 1);
  std::filesystem::current_path(szSample);
  BRD_fn_vSetThreadCount(1);
  RAC_fn_vStartGame(true);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", szComputers, g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", szLaps, g_szIniFile);
  g_ulRaceSeed = ulSeed;
  g_lPendingMenuHumans = 0;
  g_lPendingRacesChosen = 0;
  fn_vStartGameLoop();
  return szFolder;
}

// One race frame at the virtual 60 frames a second; the grid presentation is skipped with its key.
void fn_vRaceFramePass(uint64_t *p_ullFrames) {
  if (g_ucGameState == C_ucStateRaceFrame) {
    g_a_ucKeyState[g_a_ucLayoutKeys[eLayoutSlotM]] = g_stStartSequence.lPhase == 7 ? 0x80 : 0;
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

TEST(ScreensRace, FramesAtTheStartAndMidRaceMatchTheirReferences) {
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

} // namespace
