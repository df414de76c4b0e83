// The option panel in a window under a private X server: a click on the game page's
// "Sound" opens the panel's page, its "Back" returns to the game's page (whose way back
// writes the driver's stereo state to the ini), and "Quit" there ends the game.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/snd/option_panel_game_page.h"
#include "tests/support/game_log.h"
#include "tests/support/run_program.h"
#include "tests/support/menu_positions.h"
#include "tests/support/test_folder.h"
#include "tests/support/x_display.h"
#include "tools/writers/menu_panel_sample.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A click at (lX, lY) of the game's window, held a while.
void fn_vClick(const TST_stXServer &stX, int32_t lX, int32_t lY) {
  stX.fn_sRun("xdotool search --name '^Corvanta$' mousemove --window %1 " + std::to_string(lX) + " " +
              std::to_string(lY) + " mousedown 1 sleep 0.3 mouseup 1");
}

TEST(VelmoOptionPanelWindow, SoundOpensThePanelsPageAndBackReturnsToTheGamesPage) {
  for (const char *szTool : {"Xvfb", "xdotool"})
    if (!TST_fn_bHaveProgram(szTool)) GTEST_SKIP() << szTool << " is not installed";
  const fs::path xDir = TST_fn_szFreshFolder("option_panel_window_");
  const fs::path xInstall = xDir / "install";
  const TST_stRun stSample = TST_fn_stRunProgram({"sampledata", xInstall.string()}, {}, xDir.string());
  ASSERT_EQ(stSample.iExit, 0) << stSample.sErr;
  const std::string szMenus = (xInstall / "Z9DATA/Menus/").string();
  ASSERT_TRUE(TST_fn_bWritePanelGamePage(szMenus, false));

  TST_stXServer stX;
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
  stX.fn_sRun("xdotool search --sync --name '^Corvanta$' windowfocus --sync");
  // Space takes the intro picture away (pressed until the game has seen it).
  for (int i = 0; i < 200 && TST_fn_sReadFile(xLog.string()).find("key down 0x39") == std::string::npos; ++i)
    stX.fn_sRun("xdotool keydown space sleep 0.3 keyup space sleep 0.2");
  EXPECT_EQ(TST_fn_sReadFile(xIni.string()).find("Z9OPT_STEREO="), std::string::npos) << "nothing kept yet";
  // Sound, then Back, until the way back from the panel's page has written the stereo state.
  // Neither click hits anything on the other page, so a click that comes early does nothing.
  bool bBack = false;
  for (int i = 0; i < 60 && !bBack; ++i) {
    fn_vClick(stX, C_lSoundX, C_lSoundY);
    std::this_thread::sleep_for(1s);
    fn_vClick(stX, C_lPanelBackX, C_lPanelBackY);
    std::this_thread::sleep_for(1s);
    bBack = TST_fn_sReadFile(xIni.string()).find("Z9OPT_STEREO=1") != std::string::npos;
  }
  EXPECT_TRUE(bBack) << TST_fn_sReadFile(xIni.string()) << TST_fn_sReadFile((xDir / "velmo.err").string());
  // The game's page is back: its Quit ends the game.
  for (int i = 0; i < 60 && TST_fn_sReadFile(xLog.string()).find("quit\n") == std::string::npos; ++i) {
    fn_vClick(stX, C_lQuitX, C_lQuitY);
    std::this_thread::sleep_for(1s);
  }
  EXPECT_EQ(TST_fn_iStopProgram(iVelmo), 0);
  const std::string sErr = TST_fn_sReadFile((xDir / "velmo.err").string());
  EXPECT_NE(TST_fn_sKeyLog(TST_fn_sReadFile(xLog.string())).find("quit\nended\n"), std::string::npos)
      << TST_fn_sReadFile(xLog.string()) << sErr;
  EXPECT_EQ(sErr.find("no option panel"), std::string::npos) << sErr;
  EXPECT_EQ(sErr.find("Problem with Menu data"), std::string::npos) << sErr;
}

// The sample installation's own way to the panel in a window: title START -> OPTIONS ->
// SOUND (page 8) -> SOUND CARD opens the panel's page, its Back starts the game's menus
// again at the title (the way back keeps the stereo state in the ini), whose START ->
// OPTIONS shows the game's options page again; BACK, QUIT ends the game. Each click is at
// the middle of the object the page sources place there, made once the game log names the
// page it is meant for.
TEST(VelmoOptionPanelWindow, TheSamplePathOpensThePanelsPageAndBackLeadsToTheGamesOptions) {
  for (const char *szTool : {"Xvfb", "xdotool"})
    if (!TST_fn_bHaveProgram(szTool)) GTEST_SKIP() << szTool << " is not installed";
  const fs::path xDir = TST_fn_szFreshFolder("option_panel_window_sample_");
  const fs::path xInstall = xDir / "install";
  const TST_stRun stSample = TST_fn_stRunProgram({"sampledata", xInstall.string()}, {}, xDir.string());
  ASSERT_EQ(stSample.iExit, 0) << stSample.sErr;
  const fs::path xIni = xInstall / "config/Orvane/Orvan.ini";
  TST_stXServer stX;
  ASSERT_TRUE(stX.fn_bStart());
  TST_stGameWindow stW(stX);
  ASSERT_TRUE(stW.fn_bStart(xInstall.string(), xDir.string(), "velmo",
                            {"ZARN_AUDIO=null", "ZARN_CONFIG_DIR=" + (xInstall / "config").string()}))
      << TST_fn_sReadFile(stW.sErr);
  const std::string sTitle = "1 Z9menu.bme", sMain = "2 Z9menu.bme", sOptions = "6 Z9menu.bme", sSound = "8 Z9menu.bme",
                    sPanel = "1 sndpanel.med";
  ASSERT_TRUE(stW.fn_bWaitPage(sTitle)) << TST_fn_sReadFile(stW.sLog);
  ASSERT_TRUE(stW.fn_bGo(sTitle, TST_fn_stMenuObjectCentre("Title.scp.txt", 1000103), sMain));      // START
  ASSERT_TRUE(stW.fn_bGo(sMain, TST_fn_stMenuObjectCentre("Main.scp.txt", 1000206), sOptions));     // OPTIONS
  ASSERT_TRUE(stW.fn_bGo(sOptions, TST_fn_stMenuObjectCentre("Options.scp.txt", 1000604), sSound)); // SOUND
  EXPECT_EQ(TST_fn_sReadFile(xIni.string()).find("Z9OPT_STEREO="), std::string::npos) << "nothing kept yet";
  ASSERT_TRUE(stW.fn_bGo(sSound, TST_fn_stMenuObjectCentre("Sound.scp.txt", 1000841), sPanel)); // SOUND CARD
  ASSERT_TRUE(stW.fn_bGo(sPanel, {C_lPanelBackX, C_lPanelBackY}, sTitle));                      // Back
  EXPECT_NE(TST_fn_sReadFile(xIni.string()).find("Z9OPT_STEREO=1"), std::string::npos)
      << TST_fn_sReadFile(xIni.string());
  ASSERT_TRUE(stW.fn_bGo(sTitle, TST_fn_stMenuObjectCentre("Title.scp.txt", 1000103), sMain));     // START
  ASSERT_TRUE(stW.fn_bGo(sMain, TST_fn_stMenuObjectCentre("Main.scp.txt", 1000206), sOptions));    // OPTIONS
  ASSERT_TRUE(stW.fn_bGo(sOptions, TST_fn_stMenuObjectCentre("Options.scp.txt", 1000640), sMain)); // BACK
  ASSERT_TRUE(stW.fn_bClickOn(sMain, TST_fn_stMenuObjectCentre("Main.scp.txt", 1000208)));         // QUIT
  const int iExit = TST_fn_iWaitProgram(stW.iPid, 180);
  stW.iPid = -1;
  EXPECT_EQ(iExit, 0) << TST_fn_sReadFile(stW.sErr);
  const std::string sErr = TST_fn_sReadFile(stW.sErr);
  EXPECT_NE(TST_fn_sKeyLog(TST_fn_sReadFile(stW.sLog)).find("quit\nended\n"), std::string::npos)
      << TST_fn_sReadFile(stW.sLog);
  EXPECT_EQ(sErr.find("no option panel"), std::string::npos) << sErr;
  EXPECT_EQ(sErr.find("Problem with Menu data"), std::string::npos) << sErr;
}

} // namespace
