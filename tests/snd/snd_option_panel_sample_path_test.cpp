// The option panel reached through the sample installation's own menus, headless from an
// input script with the capture output: title -> START -> OPTIONS -> SOUND (the sound
// options page) -> SOUND CARD, which the page offers once the panel is found and which
// opens the panel's page -> Mono or Stereo -> Back, which starts the game's menus again at
// the title -> RACE or QUIT. Every click lands on the middle of the object the page sources
// place there; the panel's buttons are where its page writer puts them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/snd/option_panel_capture.h"
#include "tests/support/game_log.h"
#include "tests/support/menu_positions.h"
#include "tests/support/run_program.h"
#include "tests/support/test_folder.h"
#include "tools/writers/menu_panel_sample.h"

namespace {

namespace fs = std::filesystem;

// An input script of single clicks, each ulGap milliseconds of the run's clock after the
// last: the headless run follows the script's clock frame by frame, so a page that takes
// long to load holds the clicks after it back.
struct stSamplePathScript {
  std::string sText;
  uint32_t ulAt = 500;
  void fn_vClick(const stTstMenuPoint &stAt, uint32_t ulGap = 1000) {
    sText += TST_fn_sClicks(stAt.lX, stAt.lY, ulAt, 1);
    ulAt += ulGap;
  }
  void fn_vLine(uint32_t ulAfter, const std::string &sWhat) {
    ulAt += ulAfter;
    sText += std::to_string(ulAt) + " " + sWhat + "\n";
  }
};

// Title -> the panel's page, the panel's button at stChoice, Back: the title again. With a
// file to wait for, the panel's page stays up until that file appears before the choice.
stSamplePathScript fn_stToPanelAndBack(const stTstMenuPoint &stChoice, const fs::path &xWaitFor = {}) {
  stSamplePathScript st;
  st.fn_vClick(TST_fn_stMenuObjectCentre("Title.scp.txt", 1000103));       // START
  st.fn_vClick(TST_fn_stMenuObjectCentre("Main.scp.txt", 1000206));        // OPTIONS
  st.fn_vClick(TST_fn_stMenuObjectCentre("Options.scp.txt", 1000604));     // SOUND: page 8
  st.fn_vClick(TST_fn_stMenuObjectCentre("Sound.scp.txt", 1000841), 1500); // SOUND CARD: the panel
  if (!xWaitFor.empty()) {
    st.fn_vLine(0, "wait " + xWaitFor.string());
    st.ulAt += 300;
  }
  st.fn_vClick(stChoice, 1500);
  st.fn_vClick({C_lPanelBackX, C_lPanelBackY}, 1500); // Back: the game's title
  return st;
}

// The game's sounds are placed near the middle, where the mixer's left gain is one step
// above its right, so in stereo the capture's two sides differ and in mono they agree.
// 1) Mono, then RACE, Escape and the window closed: the sides differ only
//    before Mono (the title's sound in stereo), and the rest, most of it the race, is even;
//    the ini keeps mono. 2) From that ini, Stereo, then QUIT: the sides differ again to the
//    end; the ini keeps stereo.
TEST(VelmoOptionPanelSamplePath, TheSoundPagesCardButtonOpensThePanelWhoseMonoIsHeardInTheRaceAndKept) {
  const fs::path xDir = TST_fn_szFreshFolder("option_panel_sample_path_");
  const fs::path xInstall = xDir / "install";
  const TST_stRun stSample = TST_fn_stRunProgram({"sampledata", xInstall.string()}, {}, xDir.string());
  ASSERT_EQ(stSample.iExit, 0) << stSample.sErr;
  auto fn_sIni = [&] { return TST_fn_sReadFile((xInstall / "config/Orvane/Orvan.ini").string()); };
  ASSERT_EQ(fn_sIni().find("Z9OPT_STEREO="), std::string::npos) << "nothing kept yet\n" << fn_sIni();
  // The title's RACE races what the menus hold: a light single race against 2 computers
  // over a fifth of the laps (the field driven to the finish after Escape is quick).
  std::ofstream(xInstall / "config/Orvane/Orvan.ini", std::ios::app)
      << "Z9_GAMEMODE=1\nZ9_OPPONENTS=2\nZ9_RACELENGTH=20\n";

  // The capture follows the wall clock and the script's clock runs far faster: the panel's
  // page waits for a file made two seconds into the run, so the menus' sound is heard in
  // stereo before Mono on any machine.
  const fs::path xStereoHeard = xDir / "stereo_heard";
  stSamplePathScript stMonoScript = fn_stToPanelAndBack({C_lPanelMonoX, C_lPanelMonoY}, xStereoHeard);
  stMonoScript.fn_vClick(TST_fn_stMenuObjectCentre("Title.scp.txt", 1000104)); // RACE
  // The race (its load holds the script's clock) for 2 s, then Escape; the window is closed
  // while the rest of the field is driven to the finish.
  stMonoScript.fn_vLine(2000, "key down 0x01");
  stMonoScript.fn_vLine(100, "key up 0x01");
  stMonoScript.fn_vLine(1000, "close");
  // The title is heard in stereo a while: QUIT waits for a file made three seconds into the run.
  const fs::path xTitleHeard = xDir / "title_heard";
  stSamplePathScript stStereoScript = fn_stToPanelAndBack({C_lPanelStereoX, C_lPanelStereoY});
  stStereoScript.fn_vLine(0, "wait " + xTitleHeard.string());
  stStereoScript.ulAt += 300;
  stStereoScript.fn_vClick(TST_fn_stMenuObjectCentre("Title.scp.txt", 1000105)); // QUIT
  ASSERT_EQ((stMonoScript.sText + stStereoScript.sText).find("mouse -1"), std::string::npos)
      << "every object is in the sources";

  std::thread xHeard([&] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::ofstream(xStereoHeard) << "heard\n";
  });
  const TST_stRun stMono = TST_fn_stRunCapturedVelmo(xInstall, xDir, "mono", stMonoScript.sText);
  xHeard.join();
  EXPECT_EQ(stMono.iExit, 0) << stMono.sErr;
  const std::string sMonoLog = TST_fn_sReadFile((xDir / "mono.log").string());
  // The panel was found and its page shown: Mono's box once, no other of its boxes.
  EXPECT_EQ(stMono.sErr.find("no option panel"), std::string::npos) << stMono.sErr;
  EXPECT_EQ(TST_fn_ulCountText(stMono.sErr, "[box] Menu pour WinMM: SetOption2"), 1u) << stMono.sErr;
  EXPECT_EQ(TST_fn_ulCountText(stMono.sErr, "[box] Menu pour WinMM: "), 1u) << stMono.sErr;
  EXPECT_EQ(stMono.sErr.find("Problem with Menu data"), std::string::npos) << stMono.sErr;
  // Back led to the title, whose RACE raced; Escape reached the race.
  EXPECT_NE(sMonoLog.find("player car "), std::string::npos) << sMonoLog;
  EXPECT_NE(sMonoLog.find("key down 0x01"), std::string::npos) << sMonoLog;
  EXPECT_NE(fn_sIni().find("Z9OPT_STEREO=0"), std::string::npos) << fn_sIni();

  std::thread xTitle([&] {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::ofstream(xTitleHeard) << "heard\n";
  });
  const TST_stRun stStereo = TST_fn_stRunCapturedVelmo(xInstall, xDir, "stereo", stStereoScript.sText);
  xTitle.join();
  EXPECT_EQ(stStereo.iExit, 0) << stStereo.sErr;
  const std::string sStereoLog = TST_fn_sReadFile((xDir / "stereo.log").string());
  EXPECT_EQ(TST_fn_ulCountText(stStereo.sErr, "[box] Menu pour WinMM: SetOption1"), 1u) << stStereo.sErr;
  EXPECT_EQ(sStereoLog.find("player car "), std::string::npos) << "no race\n" << sStereoLog;
  EXPECT_NE(TST_fn_sKeyLog(sStereoLog).find("quit\nended\n"), std::string::npos) << sStereoLog;
  EXPECT_NE(fn_sIni().find("Z9OPT_STEREO=1"), std::string::npos) << fn_sIni();

  // Heard. The capture follows the wall clock, not the script's: amounts are compared
  // with what each run recorded.
  const TST_stCaptureCounts stMonoHeard = TST_fn_stCountCapture(TST_fn_a_stCaptureFrames((xDir / "mono.wav").string()));
  const TST_stCaptureCounts stStereoHeard =
      TST_fn_stCountCapture(TST_fn_a_stCaptureFrames((xDir / "stereo.wav").string()));
  // The stereo run has menus only, whose frames the script's clock runs through far faster
  // than the wall clock: a quick machine records about a second of it, 1,100 sounding frames
  // in one run, so a fiftieth of a second proves it was heard.
  EXPECT_GT(stMonoHeard.ulSounding, 2205u) << stMonoHeard;
  EXPECT_GT(stStereoHeard.ulSounding, 441u) << stStereoHeard;
  // Before Mono the sides differ (the driver starts in stereo); after it they agree, through
  // the race, which is most of what the run sounded.
  EXPECT_GT(stMonoHeard.ulUneven, 0u) << stMonoHeard;
  EXPECT_GT(stMonoHeard.ulSoundingAfter, stMonoHeard.ulSounding / 2) << stMonoHeard;
  // The start from the kept mono is even until Stereo, then the sides differ to the end:
  // little sound after the last uneven frame.
  EXPECT_GT(stStereoHeard.ulUneven, 0u) << stStereoHeard;
  EXPECT_LT(stStereoHeard.ulSoundingAfter, stStereoHeard.ulSounding / 10) << stStereoHeard;
}

} // namespace
