// The option panel in a window under a private X server: a click on the game page's
// "Sound" opens the panel's page, its "Back" returns to the game's page (whose way back
// writes the driver's stereo state to the ini), and "Quit" there ends the game.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/snd/option_panel_game_page.h"
#include "tests/support/game_log.h"
#include "tests/support/run_program.h"
#include "tests/support/test_folder.h"
#include "tools/writers/menu_panel_sample.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool fn_bHaveProgram(const char *szName) {
  return std::system((std::string("command -v ") + szName + " >/dev/null 2>&1").c_str()) == 0;
}

// A private X server, stopped with the test.
struct stXServer {
  pid_t iPid = -1;
  std::string sDisplay;
  ~stXServer() {
    if (iPid > 0) {
      kill(iPid, SIGTERM);
      waitpid(iPid, nullptr, 0);
    }
  }
  bool fn_bStart() {
    int a_iPipe[2];
    if (pipe(a_iPipe) != 0) return false;
    posix_spawn_file_actions_t stActions;
    posix_spawn_file_actions_init(&stActions);
    posix_spawn_file_actions_addclose(&stActions, a_iPipe[0]);
    std::vector<std::string> a_s = {"Xvfb",      "-displayfd", std::to_string(a_iPipe[1]), "-screen", "0", "800x600x24",
                                    "-nolisten", "tcp"};
    std::vector<char *> a_p;
    for (auto &s : a_s) a_p.push_back(s.data());
    a_p.push_back(nullptr);
    const int iRc = posix_spawnp(&iPid, "Xvfb", &stActions, nullptr, a_p.data(), environ);
    posix_spawn_file_actions_destroy(&stActions);
    close(a_iPipe[1]);
    if (iRc != 0) {
      iPid = -1;
      close(a_iPipe[0]);
      return false;
    }
    char c;
    while (read(a_iPipe[0], &c, 1) == 1 && c != '\n') sDisplay += c;
    close(a_iPipe[0]);
    if (sDisplay.empty()) return false;
    sDisplay = ":" + sDisplay;
    return true;
  }
  int fn_iRun(const std::string &sCmd) const {
    return std::system(("DISPLAY=" + sDisplay + " " + sCmd + " >/dev/null 2>&1").c_str());
  }
  void fn_vClick(int32_t lX, int32_t lY) const {
    fn_iRun("xdotool search --name '^Corvanta$' mousemove --window %1 " + std::to_string(lX) + " " +
            std::to_string(lY) + " mousedown 1 sleep 0.3 mouseup 1");
  }
};

TEST(VelmoOptionPanelWindow, SoundOpensThePanelsPageAndBackReturnsToTheGamesPage) {
  for (const char *szTool : {"Xvfb", "xdotool"})
    if (!fn_bHaveProgram(szTool)) GTEST_SKIP() << szTool << " is not installed";
  const fs::path xDir = TST_fn_szFreshFolder("option_panel_window_");
  const fs::path xInstall = xDir / "install";
  const TST_stRun stSample = TST_fn_stRunProgram({"sampledata", xInstall.string()}, {}, xDir.string());
  ASSERT_EQ(stSample.iExit, 0) << stSample.sErr;
  const std::string szMenus = (xInstall / "Z9DATA/Menus/").string();
  ASSERT_TRUE(TST_fn_bWritePanelGamePage(szMenus, false));

  stXServer stX;
  ASSERT_TRUE(stX.fn_bStart());
  const fs::path xLog = xDir / "game.log", xIni = xInstall / "config/Orvane/Orvan.ini";
  const int iVelmo =
      TST_fn_iStartProgram({"velmo"},
                           {"ZARN_BACKEND=sdl", "DISPLAY=" + stX.sDisplay, "ZARN_INPUT_SCRIPT", "ZARN_AUDIO=null",
                            "ZARN_CONFIG_DIR=" + (xInstall / "config").string(), "XDG_RUNTIME_DIR=" + xDir.string(),
                            "ZARN_GAME_LOG=" + xLog.string()},
                           xInstall.string(), (xDir / "velmo.out").string(), (xDir / "velmo.err").string());
  ASSERT_GT(iVelmo, 0);
  ASSERT_TRUE(TST_fn_bWaitForText(xLog.string(), "started")) << TST_fn_sReadFile((xDir / "velmo.err").string());
  stX.fn_iRun("xdotool search --sync --name '^Corvanta$' windowfocus --sync");
  // Space takes the intro picture away (pressed until the game has seen it).
  for (int i = 0; i < 200 && TST_fn_sReadFile(xLog.string()).find("key down 0x39") == std::string::npos; ++i)
    stX.fn_iRun("xdotool keydown space sleep 0.3 keyup space sleep 0.2");
  EXPECT_EQ(TST_fn_sReadFile(xIni.string()).find("Z9OPT_STEREO="), std::string::npos) << "nothing kept yet";
  // Sound, then Back, until the way back from the panel's page has written the stereo state.
  // Neither click hits anything on the other page, so a click that comes early does nothing.
  bool bBack = false;
  for (int i = 0; i < 60 && !bBack; ++i) {
    stX.fn_vClick(C_lSoundX, C_lSoundY);
    std::this_thread::sleep_for(1s);
    stX.fn_vClick(C_lPanelBackX, C_lPanelBackY);
    std::this_thread::sleep_for(1s);
    bBack = TST_fn_sReadFile(xIni.string()).find("Z9OPT_STEREO=1") != std::string::npos;
  }
  EXPECT_TRUE(bBack) << TST_fn_sReadFile(xIni.string()) << TST_fn_sReadFile((xDir / "velmo.err").string());
  // The game's page is back: its Quit ends the game.
  for (int i = 0; i < 60 && TST_fn_sReadFile(xLog.string()).find("quit\n") == std::string::npos; ++i) {
    stX.fn_vClick(C_lQuitX, C_lQuitY);
    std::this_thread::sleep_for(1s);
  }
  EXPECT_EQ(TST_fn_iStopProgram(iVelmo), 0);
  const std::string sErr = TST_fn_sReadFile((xDir / "velmo.err").string());
  EXPECT_NE(TST_fn_sKeyLog(TST_fn_sReadFile(xLog.string())).find("quit\nended\n"), std::string::npos)
      << TST_fn_sReadFile(xLog.string()) << sErr;
  EXPECT_EQ(sErr.find("no option panel"), std::string::npos) << sErr;
  EXPECT_EQ(sErr.find("Problem with Menu data"), std::string::npos) << sErr;
}

} // namespace
