// The game's window destroyed from outside (a window manager's kill, xdotool windowclose)
// under a private X server: the game ends as after its close box, with status 0 and no X
// error on stderr, in the menus and in a race, every time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/test_folder.h"
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;

TEST(VelmoWindowDestroyed, InTheMenusAndInARaceTheGameEndsAsAfterItsCloseBox) {
  for (const char *szTool : {"Xvfb", "xdotool"})
    if (!TST_fn_bHaveProgram(szTool)) GTEST_SKIP() << szTool << " is not installed";
  const fs::path xDir = TST_fn_szFreshFolder("window_destroyed_");
  const fs::path xInstall = xDir / "install";
  const TST_stRun stSample = TST_fn_stRunProgram({"sampledata", xInstall.string()}, {}, xDir.string());
  ASSERT_EQ(stSample.iExit, 0) << stSample.sErr;
  TST_stXServer stX;
  ASSERT_TRUE(stX.fn_bStart());
  for (const bool bRace : {false, true})
    for (int iRun = 0; iRun < 5; ++iRun) {
      const std::string sTag = std::string(bRace ? "race" : "menus") + std::to_string(iRun);
      SCOPED_TRACE(sTag);
      TST_stGameWindow stW(stX);
      ASSERT_TRUE(stW.fn_bStart(xInstall.string(), xDir.string(), sTag,
                                {"ZARN_AUDIO=null", "ZARN_CONFIG_DIR=" + (xInstall / "config").string()}))
          << TST_fn_sReadFile(stW.sErr);
      ASSERT_TRUE(TST_fn_bWaitForText(stW.sLog, "menu page ", 300)) << TST_fn_sReadFile(stW.sLog);
      if (bRace) {
        // QUICK RACE on the title page; the game logs the race it starts.
        stW.fn_vClick(320, 210);
        ASSERT_TRUE(TST_fn_bWaitForText(stW.sLog, "\nrace ", 600)) << TST_fn_sReadFile(stW.sLog);
      }
      stX.fn_sRun("xdotool windowclose " + stW.sWindow);
      const int iExit = TST_fn_iWaitProgram(stW.iPid, 300);
      stW.iPid = -1;
      EXPECT_EQ(iExit, 0) << TST_fn_sReadFile(stW.sErr);
      EXPECT_EQ(TST_fn_sReadFile(stW.sErr).find("X Error"), std::string::npos) << TST_fn_sReadFile(stW.sErr);
      EXPECT_NE(TST_fn_sReadFile(stW.sLog).find("\nended\n"), std::string::npos) << TST_fn_sReadFile(stW.sLog);
    }
}

} // namespace
