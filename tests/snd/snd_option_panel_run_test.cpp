// velmo with the option panel, headless from an input script: the sample installation
// (the panel copied into its Qvx/dll, its page written) with a menu page of the game that
// has a "Sound" button; Sound opens the panel's page, Mono reaches the driver (its box),
// Back comes back to the game's page, Quit ends the game. The stereo state is then in the ini.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/snd/option_panel_capture.h"
#include "tests/snd/option_panel_game_page.h"
#include "tests/support/game_log.h"
#include "tests/support/run_program.h"
#include "tests/support/test_folder.h"
#include "tools/writers/menu_panel_sample.h"

namespace {

namespace fs = std::filesystem;

TEST(VelmoOptionPanel, SoundOpensThePanelsPageMonoReachesTheDriverAndBackReturns) {
  const fs::path xDir = TST_fn_szFreshFolder("option_panel_run_");
  const fs::path xInstall = xDir / "install";
  const TST_stRun stSample = TST_fn_stRunProgram({"sampledata", xInstall.string()}, {}, xDir.string());
  ASSERT_EQ(stSample.iExit, 0) << stSample.sErr;
  ASSERT_TRUE(fs::exists(xInstall / "Qvx/dll/SNDPNLwm.dll"));
  for (const char *szFile : {"sndpanel.med", "P1.scp", "Buttons.scp", "CURSOR/cursor.txt"})
    EXPECT_TRUE(fs::exists(xInstall / C_szPanelMenuFolder / szFile)) << szFile;
  // The game's menus become the one-page menu, whose page then gets the Sound button.
  const std::string szMenus = (xInstall / "Z9DATA/Menus/").string();
  ASSERT_TRUE(TST_fn_bWritePanelGamePage(szMenus, false));

  const fs::path xScript = xDir / "input.txt", xLog = xDir / "game.log";
  std::ofstream(xScript) << TST_fn_sClicks(C_lSoundX, C_lSoundY, 300, 3)
                         << TST_fn_sClicks(C_lPanelMonoX, C_lPanelMonoY, 4000, 1)
                         << TST_fn_sClicks(C_lPanelBackX, C_lPanelBackY, 6000, 3)
                         << TST_fn_sClicks(C_lQuitX, C_lQuitY, 10000, 5);
  const TST_stRun stR = TST_fn_stRunProgram({"velmo"},
                                            {"ZARN_BACKEND=headless", "ZARN_INPUT_SCRIPT=" + xScript.string(),
                                             "ZARN_AUDIO=null", "ZARN_CONFIG_DIR=" + (xInstall / "config").string(),
                                             "XDG_RUNTIME_DIR=" + xDir.string(), "ZARN_GAME_LOG=" + xLog.string()},
                                            xInstall.string(), nullptr, 300);
  EXPECT_EQ(stR.iExit, 0) << stR.sErr;
  // The panel was found: no line about a missing one; Mono showed its box once.
  EXPECT_EQ(stR.sErr.find("no option panel"), std::string::npos) << stR.sErr;
  EXPECT_EQ(TST_fn_ulCountText(stR.sErr, "[box] Menu pour WinMM: SetOption2"), 1u) << stR.sErr;
  EXPECT_EQ(TST_fn_ulCountText(stR.sErr, "[box] Menu pour WinMM: "), 1u) << stR.sErr;
  EXPECT_EQ(stR.sErr.find("Problem with Menu data"), std::string::npos) << stR.sErr;
  // Back returned to the game's page, whose Quit ended the game.
  EXPECT_NE(TST_fn_sKeyLog(TST_fn_sReadFile(xLog.string())).find("quit\nended\n"), std::string::npos)
      << TST_fn_sReadFile(xLog.string());
  // The driver's stereo state after the panel's page, as the driver answers it.
  const std::string sIni = TST_fn_sReadFile((xInstall / "config/Orvane/Orvan.ini").string());
  EXPECT_NE(sIni.find("Z9OPT_STEREO="), std::string::npos) << sIni;
}

// Heard and kept: a sample installation with the capture page, run three times with the
// capture output. The game's sounds (the menus' and the race's) are placed near the middle,
// where the mixer's left gain is one step above its right (pan gains 64 and 63), so in
// stereo the two sides of the capture differ and in mono they are the same.
// 1) Sound, Mono, Back, Race, Escape in the race, Quit: even from Mono on, through the race;
//    the ini keeps mono. 2) The next start, Quit after a while: even from its first sound.
// 3) Sound, Stereo, Back, Quit: the sides differ again; the ini keeps stereo.
class VelmoOptionPanelCapture : public ::testing::Test {
protected:
  fs::path m_xDir, m_xInstall;
  void SetUp() override {
    m_xDir = TST_fn_szFreshFolder("option_panel_capture_");
    m_xInstall = m_xDir / "install";
    const TST_stRun stSample = TST_fn_stRunProgram({"sampledata", m_xInstall.string()}, {}, m_xDir.string());
    ASSERT_EQ(stSample.iExit, 0) << stSample.sErr;
    const std::string szMenus = (m_xInstall / "Z9DATA/Menus/").string();
    ASSERT_TRUE(TST_fn_bWritePanelGamePage(szMenus, true));
  }
  // One run of velmo with the given script; with a race, "Race" at ulEndMs and Escape 2 s
  // after its last click (the race ends, the game's page comes back); then "Quit". Its
  // capture's frames.
  std::vector<std::pair<int16_t, int16_t>> fn_a_stRun(const std::string &sName, const std::string &sScript, bool bRace,
                                                      uint32_t ulEndMs) {
    std::string sFull = sScript;
    if (bRace) {
      sFull += TST_fn_sClicks(C_lRaceX, C_lRaceY, ulEndMs, 3) + std::to_string(ulEndMs + 5000) + " key down 0x01\n" +
               std::to_string(ulEndMs + 5100) + " key up 0x01\n";
      ulEndMs += 6000;
    }
    // The capture follows the wall clock, and the script's clock runs far faster: Quit waits
    // for a file made three seconds into the run, so every run is heard a while on any machine.
    const fs::path xHeld = m_xDir / (sName + "_held");
    sFull += std::to_string(ulEndMs) + " wait " + xHeld.string() + "\n";
    sFull += TST_fn_sClicks(C_lQuitX, C_lQuitY, ulEndMs + 300, 10);
    std::thread xHold([&] {
      std::this_thread::sleep_for(std::chrono::seconds(3));
      std::ofstream(xHeld) << "held\n";
    });
    const TST_stRun stR = TST_fn_stRunCapturedVelmo(m_xInstall, m_xDir, sName, sFull);
    xHold.join();
    EXPECT_EQ(stR.iExit, 0) << sName << "\n" << stR.sErr;
    const std::string sLog = TST_fn_sReadFile((m_xDir / (sName + ".log")).string());
    EXPECT_NE(TST_fn_sKeyLog(sLog).find("quit\nended\n"), std::string::npos) << sName << "\n" << sLog;
    EXPECT_EQ(sLog.find("player car ") != std::string::npos, bRace) << sName << ": the race ran or not\n" << sLog;
    return TST_fn_a_stCaptureFrames((m_xDir / (sName + ".wav")).string());
  }
  std::string fn_sIni() { return TST_fn_sReadFile((m_xInstall / "config/Orvane/Orvan.ini").string()); }
};

TEST_F(VelmoOptionPanelCapture, MonoIsHeardKeptForTheNextStartAndStereoIsHeardAgain) {
  const std::string sToPanel = TST_fn_sClicks(C_lSoundX, C_lSoundY, 300, 3);
  const std::string sBack = TST_fn_sClicks(C_lPanelBackX, C_lPanelBackY, 6000, 3);
  const TST_stCaptureCounts stMono = TST_fn_stCountCapture(
      fn_a_stRun("mono", sToPanel + TST_fn_sClicks(C_lPanelMonoX, C_lPanelMonoY, 4000, 1) + sBack, true, 10000));
  EXPECT_NE(fn_sIni().find("Z9OPT_STEREO=0"), std::string::npos) << fn_sIni();
  const TST_stCaptureCounts stKept = TST_fn_stCountCapture(fn_a_stRun("kept", "", false, 20000));
  EXPECT_NE(fn_sIni().find("Z9OPT_STEREO=0"), std::string::npos) << fn_sIni();
  const TST_stCaptureCounts stStereo = TST_fn_stCountCapture(
      fn_a_stRun("stereo", sToPanel + TST_fn_sClicks(C_lPanelStereoX, C_lPanelStereoY, 4000, 1) + sBack, false, 20000));
  EXPECT_NE(fn_sIni().find("Z9OPT_STEREO=1"), std::string::npos) << fn_sIni();
  // Each run was heard: a tenth of a second of sound at least (without the three seconds'
  // hold, a quiet machine ran the menus-only runs through in about a second of the wall
  // clock and recorded 1,760-2,200 sounding frames of them).
  for (const TST_stCaptureCounts &st : {stMono, stKept, stStereo}) EXPECT_GT(st.ulSounding, 2205u) << st;
  // Uneven only before Mono took effect, then even to the end, through the race.
  EXPECT_LT(stMono.ulLastUneven, stMono.ulFrames / 5) << stMono;
  // The next start, mono from the ini, is even from its first sound.
  EXPECT_EQ(stKept.ulUneven, 0u) << stKept;
  // Back to stereo: the sides differ again, to the end of the run.
  EXPECT_GT(stStereo.ulUneven, stStereo.ulSounding / 2) << stStereo;
  EXPECT_GT(stStereo.ulLastUneven, stStereo.ulFrames - stStereo.ulFrames / 10) << stStereo;
}

} // namespace
