// The headless replay race (see replay_race.h).
#include "tests/support/replay_race.h"

#include <cstdlib>
#include <filesystem>

#include "core/shell.h"
#include "core/shell_util.h"
#include "race/race_choice.h"
#include "platform/plat_profile.h"
#include "race/competitor.h"
#include "race/game_state.h"
#include "race/game_thread.h"
#include "race/race_frame.h"
#include "race/race_state.h"
#include "race/views.h"
#include "replay/recorder/seq_fs.h"
#include "replay/recorder/seq_recorder.h"
#include "sim/car.h"
#include "tests/support/test_folder.h"
#include "tools/race/race_report.h"

// The ASSERT_EQ checks return from this function only, so a caller has to look for a fatal failure
// before it steps the race.
void TST_fn_vLoadReplayRace(const char *szPrefix, const char *szComputers) {
  const std::string szSample = TST_fn_szFreshFolder(szPrefix) + "sample";
  std::filesystem::create_directories(szSample);
  const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  ASSERT_EQ(std::system(("\"" + szTool + "\" \"" + szSample + "\" > /dev/null").c_str()), 0);
  // The variable and the current folder belong to the whole process and stay changed after the
  // load, as does the file system pointer set below.
  setenv("ZARN_CONFIG_DIR", (szSample + "/config").c_str(), 1);
  std::filesystem::current_path(szSample);
  SEQ_g_p_stFileSystem = &SEQ_g_stMemoryFiles;
  SEQ_fn_vClearMemoryFiles();
  RAC_fn_vStartGame(false);
  g_ulRaceOptions = 1;
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", szComputers, g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "3", g_szIniFile);
  fn_vRaceWithoutMenus(1, 0);
  g_ulRaceSeed = 5;
  g_stRaceOptions.ucWeatherOption = 0;
  fn_vStartGameLoop();
  // The limit on passes makes a game that never reaches the race frame fail the assertion below
  // instead of hanging the test.
  for (int i = 0; i < 100000 && g_ucGameState != C_ucStateRaceFrame; ++i) fn_vGameStatePass();
  ASSERT_EQ(g_ucGameState, C_ucStateRaceFrame);
}

// The race time moves on after the simulation, so a frame runs with the time at its start.
void TST_fn_vStepRace(int32_t lDelta) {
  g_lDeltaTime = lDelta;
  fn_vSimulateRaceFrame(0);
  g_rRaceTime += lDelta;
}

tdaFrameLog TST_fn_aLogCars() {
  tdaFrameLog a;
  for (int32_t i = 0; i < g_lNbCompetitors; ++i) {
    const stCar &c = g_ax_stCars[i];
    stCarLog st{};
    st.stPosition = c.stMeca_.stPosition;
    st.stOrientation = c.stMeca_.stOrientation;
    const tdrReal r = c.stMeca_.ax_stWheel[0].rSteerAngle;
    st.a_lWheels[0] = c.stMeca_.ax_stWheel[0].rSpinAngle;
    // The first g_lNbRaceHumans cars log the steering angle itself, the ones after them its
    // negated sine.
    st.a_lWheels[1] = i < g_lNbRaceHumans ? r : -fn_rSin(r);
    for (int32_t w = 0; w < 4; ++w) st.a_lWheels[2 + w] = c.stMeca_.ax_stWheel[w].stLocalOffset.z;
    // Only the lowest flag bit is kept, so the logged value is 0 or 1.
    st.ulRetired = g_a_stCompetitor[i].aucFlags[1] & 1u;
    a.push_back(st);
  }
  return a;
}

// Returns a copy of the bytes. A file that is not found gives an empty vector, just as an empty
// file does.
std::vector<uint8_t> TST_fn_aSeqFile(const char *szName) {
  const std::string szPath = std::string(g_szSeqFolder) + szName + ".seq";
  size_t ulSize = 0;
  const uint8_t *p_uc = SEQ_fn_p_ucGetMemoryFile(szPath.c_str(), &ulSize);
  return p_uc != nullptr ? std::vector<uint8_t>(p_uc, p_uc + ulSize) : std::vector<uint8_t>{};
}
