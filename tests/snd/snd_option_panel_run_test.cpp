// velmo with the option panel, headless from an input script: the sample installation
// (the panel copied into its Qvx/dll, its page written) with a menu page of the game that
// has a "Sound" button; Sound opens the panel's page, Mono reaches the driver (its box),
// Back comes back to the game's page, Quit ends the game. The stereo state is then in the ini.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/snd/option_panel_game_page.h"
#include "tests/support/game_log.h"
#include "tests/support/run_program.h"
#include "tests/support/test_folder.h"
#include "tools/writers/menu_panel_sample.h"

namespace {

namespace fs = std::filesystem;

// A click given iTimes, a second apart (a loaded machine may start slowly).
std::string fn_sClicks(int32_t lX, int32_t lY, uint32_t ulFirstMs, int iTimes) {
  std::string sOut;
  const std::string sXY = " mouse " + std::to_string(lX) + " " + std::to_string(lY);
  for (int i = 0; i < iTimes; ++i) {
    const uint32_t ulAt = ulFirstMs + 1000u * static_cast<uint32_t>(i);
    sOut += std::to_string(ulAt) + sXY + " move\n" + std::to_string(ulAt) + sXY + " ldown\n" +
            std::to_string(ulAt + 150) + sXY + " lup\n";
  }
  return sOut;
}

size_t fn_ulCount(const std::string &s, const std::string &sWhat) {
  size_t ulCount = 0;
  for (size_t ul = s.find(sWhat); ul != std::string::npos; ul = s.find(sWhat, ul + 1)) ++ulCount;
  return ulCount;
}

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
  std::ofstream(xScript) << fn_sClicks(C_lSoundX, C_lSoundY, 300, 3)
                         << fn_sClicks(C_lPanelMonoX, C_lPanelMonoY, 4000, 1)
                         << fn_sClicks(C_lPanelBackX, C_lPanelBackY, 6000, 3)
                         << fn_sClicks(C_lQuitX, C_lQuitY, 10000, 5);
  const TST_stRun stR = TST_fn_stRunProgram({"velmo"},
                                            {"ZARN_BACKEND=headless", "ZARN_INPUT_SCRIPT=" + xScript.string(),
                                             "ZARN_AUDIO=null", "ZARN_CONFIG_DIR=" + (xInstall / "config").string(),
                                             "XDG_RUNTIME_DIR=" + xDir.string(), "ZARN_GAME_LOG=" + xLog.string()},
                                            xInstall.string(), nullptr, 300);
  EXPECT_EQ(stR.iExit, 0) << stR.sErr;
  // The panel was found: no line about a missing one; Mono showed its box once.
  EXPECT_EQ(stR.sErr.find("no option panel"), std::string::npos) << stR.sErr;
  EXPECT_EQ(fn_ulCount(stR.sErr, "[box] Menu pour WinMM: SetOption2"), 1u) << stR.sErr;
  EXPECT_EQ(fn_ulCount(stR.sErr, "[box] Menu pour WinMM: "), 1u) << stR.sErr;
  EXPECT_EQ(stR.sErr.find("Problem with Menu data"), std::string::npos) << stR.sErr;
  // Back returned to the game's page, whose Quit ended the game.
  EXPECT_NE(TST_fn_sKeyLog(TST_fn_sReadFile(xLog.string())).find("quit\nended\n"), std::string::npos)
      << TST_fn_sReadFile(xLog.string());
  // The driver's stereo state after the panel's page, as the driver answers it.
  const std::string sIni = TST_fn_sReadFile((xInstall / "config/Orvane/Orvan.ini").string());
  EXPECT_NE(sIni.find("Z9OPT_STEREO="), std::string::npos) << sIni;
}

// The frames of a 16-bit stereo capture, as (left, right) pairs.
std::vector<std::pair<int16_t, int16_t>> fn_a_stCaptureFrames(const fs::path &xWav) {
  const std::string s = TST_fn_sReadFile(xWav.string());
  std::vector<std::pair<int16_t, int16_t>> a_st;
  if (s.size() < 44 || s.compare(0, 4, "RIFF") != 0) return a_st;
  auto fn_sw = [&](size_t i) { return static_cast<int16_t>(uint8_t(s[i]) | uint8_t(s[i + 1]) << 8); };
  for (size_t i = 44; i + 3 < s.size(); i += 4) a_st.emplace_back(fn_sw(i), fn_sw(i + 2));
  return a_st;
}

struct stCaptureCounts {
  size_t ulFrames = 0, ulSounding = 0, ulUneven = 0; // all, not silent, left and right differ
  size_t ulLastUneven = 0;                           // the frame after the last uneven one
};
stCaptureCounts fn_stCount(const std::vector<std::pair<int16_t, int16_t>> &a_st) {
  stCaptureCounts st;
  st.ulFrames = a_st.size();
  for (size_t i = 0; i < a_st.size(); ++i) {
    if (a_st[i].first != 0 || a_st[i].second != 0) ++st.ulSounding;
    if (a_st[i].first != a_st[i].second) {
      ++st.ulUneven;
      st.ulLastUneven = i + 1;
    }
  }
  return st;
}
std::ostream &operator<<(std::ostream &x, const stCaptureCounts &st) {
  return x << st.ulFrames << " frames, " << st.ulSounding << " sounding, " << st.ulUneven << " uneven, the last before "
           << st.ulLastUneven;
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
    const fs::path xScript = m_xDir / (sName + ".txt"), xLog = m_xDir / (sName + ".log"),
                   xWav = m_xDir / (sName + ".wav");
    std::ofstream xOut(xScript);
    xOut << sScript;
    if (bRace) {
      xOut << fn_sClicks(C_lRaceX, C_lRaceY, ulEndMs, 3) << ulEndMs + 5000 << " key down 0x01\n"
           << ulEndMs + 5100 << " key up 0x01\n";
      ulEndMs += 6000;
    }
    xOut << fn_sClicks(C_lQuitX, C_lQuitY, ulEndMs, 10);
    xOut.close();
    const TST_stRun stR = TST_fn_stRunProgram({"velmo"},
                                              {"ZARN_BACKEND=headless", "ZARN_INPUT_SCRIPT=" + xScript.string(),
                                               "ZARN_AUDIO=capture", "ZARN_AUDIO_CAPTURE=" + xWav.string(),
                                               "ZARN_CONFIG_DIR=" + (m_xInstall / "config").string(),
                                               "XDG_RUNTIME_DIR=" + m_xDir.string(), "ZARN_GAME_LOG=" + xLog.string()},
                                              m_xInstall.string(), nullptr, 300);
    EXPECT_EQ(stR.iExit, 0) << sName << "\n" << stR.sErr;
    const std::string sLog = TST_fn_sReadFile(xLog.string());
    EXPECT_NE(TST_fn_sKeyLog(sLog).find("quit\nended\n"), std::string::npos) << sName << "\n" << sLog;
    EXPECT_EQ(sLog.find("player car ") != std::string::npos, bRace) << sName << ": the race ran or not\n" << sLog;
    return fn_a_stCaptureFrames(xWav);
  }
  std::string fn_sIni() { return TST_fn_sReadFile((m_xInstall / "config/Orvane/Orvan.ini").string()); }
};

TEST_F(VelmoOptionPanelCapture, MonoIsHeardKeptForTheNextStartAndStereoIsHeardAgain) {
  const std::string sToPanel = fn_sClicks(C_lSoundX, C_lSoundY, 300, 3);
  const std::string sBack = fn_sClicks(C_lPanelBackX, C_lPanelBackY, 6000, 3);
  const stCaptureCounts stMono =
      fn_stCount(fn_a_stRun("mono", sToPanel + fn_sClicks(C_lPanelMonoX, C_lPanelMonoY, 4000, 1) + sBack, true, 10000));
  EXPECT_NE(fn_sIni().find("Z9OPT_STEREO=0"), std::string::npos) << fn_sIni();
  const stCaptureCounts stKept = fn_stCount(fn_a_stRun("kept", "", false, 20000));
  EXPECT_NE(fn_sIni().find("Z9OPT_STEREO=0"), std::string::npos) << fn_sIni();
  const stCaptureCounts stStereo = fn_stCount(
      fn_a_stRun("stereo", sToPanel + fn_sClicks(C_lPanelStereoX, C_lPanelStereoY, 4000, 1) + sBack, false, 20000));
  EXPECT_NE(fn_sIni().find("Z9OPT_STEREO=1"), std::string::npos) << fn_sIni();
  // Each run was heard: a tenth of a second of sound at least (the capture follows the
  // wall clock, and a loaded machine gives the menus' runs little of it: 6,377 sounding
  // frames were seen at the end of a full parallel test run, 4,398 in a run alone).
  for (const stCaptureCounts &st : {stMono, stKept, stStereo}) EXPECT_GT(st.ulSounding, 2205u) << st;
  // Uneven only before Mono took effect, then even to the end, through the race.
  EXPECT_LT(stMono.ulLastUneven, stMono.ulFrames / 5) << stMono;
  // The next start, mono from the ini, is even from its first sound.
  EXPECT_EQ(stKept.ulUneven, 0u) << stKept;
  // Back to stereo: the sides differ again, to the end of the run.
  EXPECT_GT(stStereo.ulUneven, stStereo.ulSounding / 2) << stStereo;
  EXPECT_GT(stStereo.ulLastUneven, stStereo.ulFrames - stStereo.ulFrames / 10) << stStereo;
}

} // namespace
