// A headless race with the sound supervisor switched on in the sound configuration: its
// thread opens the first dialog, and each refresh asked for during the race writes the rows
// of the micros, sound objects, voices and event history to the log. (Switched off, the
// supervisor keeps nothing and starts no thread: see the supervisor's own tests.)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/settings.h"
#include "core/shell.h"
#include "race/race_choice.h"
#include "platform/plat_clock.h"
#include "platform/plat_profile.h"
#include "race/game_state.h"
#include "race/game_thread.h"
#include "race/race_pending.h"
#include "snd/src/game_sound.h"
#include "snd/src/snd_supervisor.h"
#include "snd/src/snd_supervisor_dialogs.h"
#include "tests/support/test_folder.h"
#include "tools/race/race_report.h"

namespace {

// The race, in a process of its own (the game's state stays there); what it found is the
// last line it writes, and its exit status 0 says the supervisor's thread ran and ended.
void fn_vRaceWithSupervisor(const std::string &szSample) {
  setenv("ZARN_AUDIO", "null", 1);
  setenv("ZARN_CONFIG_DIR", (szSample + "/config").c_str(), 1);
  std::filesystem::current_path(szSample);
  ::testing::internal::CaptureStderr();
  RAC_fn_vStartGame(false);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", "3", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "1", g_szIniFile);
  g_ulRaceSeed = 3;
  fn_vRaceWithoutMenus(1, 0);
  fn_vStartGameLoop();
  // Three seconds of race frames (the grid presentation: engines idle, the crowd).
  int32_t lRaceFrames = 0;
  for (int32_t i = 0; i < 20000 && g_ucGameState != C_ucStateQuit && lRaceFrames < 180; ++i) {
    if (g_ucGameState == C_ucStateRaceFrame) {
      PLT_fn_vAdvanceVirtualClock(17);
      ++lRaceFrames;
    }
    fn_vGameStatePass();
  }
  bool bOk = SND_fn_bSupervisorThreadRunning() && SND_fn_iSupervisorDialog() == 101;
  // What a user of the supervisor does mid-race: refresh the first dialog, then look at the
  // voices and refresh them, then the history.
  for (const int iControl : {C_iSupAutoOff, C_iSupToVoices, C_iSupAutoOff, C_iSupToHistory}) {
    SND_fn_vSupervisorCommand(iControl);
    bOk = SND_fn_bSupervisorSync(5000) && bOk;
  }
  fn_vDesInitGameSound();
  bOk = !SND_fn_bSupervisorThreadRunning() && bOk;
  const std::string szLog = ::testing::internal::GetCapturedStderr();
  std::string szFound = "found:";
  for (const char *szRows : {"supervisor micros: 0x", "supervisor objects: 0x", "supervisor voices: 0x",
                             "supervisor history: ", "EVT_SON_PLAY"})
    if (szLog.find(szRows) != std::string::npos) szFound += std::string(" [") + szRows + "]";
  std::fprintf(stderr, "%s\n", szFound.c_str());
  std::exit(bOk ? 0 : 1);
}

TEST(SupervisorRace, RowsOfEveryListReachTheLog) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string szFolder = TST_fn_szFreshFolder("supervisor_race_") + "/";
  const std::string szSample = szFolder + "sample";
  std::filesystem::create_directories(szSample);
  const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  ASSERT_EQ(std::system(("\"" + szTool + "\" \"" + szSample + "\" > /dev/null").c_str()), 0);
  std::ofstream(szSample + "/Qvx/dll/SND_Qvx.INI")
      << "[Options]\nSound_ON_OFF=ON\nSUPERVISATER_ON_OFF=ON\n[DLL_Sxd]\nUnconditionnal=mmsnd\n";
  EXPECT_EXIT(fn_vRaceWithSupervisor(szSample), ::testing::ExitedWithCode(0),
              "found: \\[supervisor micros: 0x\\] \\[supervisor objects: 0x\\] \\[supervisor voices: 0x\\] "
              "\\[supervisor history: \\] \\[EVT_SON_PLAY\\]");
}

} // namespace
