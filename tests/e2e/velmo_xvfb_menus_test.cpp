// The sample installation's menus in a real window under a private X server, worked with
// xdotool's pointer at the middle of the objects the page sources place (read from
// tools/sampledata/menus/, never typed again). Before each click the test waits until
// the game log names the page it means to click on, so a click never lands on a page
// that happens to have another object there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/game_log.h"
#include "tests/support/menu_positions.h"
#include "tests/support/png_frame.h"
#include "tests/support/run_program.h"
#include "tests/support/test_driver.h"
#include "tests/support/test_folder.h"
#include "tests/support/x_display.h"

namespace {

namespace fs = std::filesystem;

constexpr const char *C_szMenus = " Z9menu.bme";

std::string fn_sPage(int iPage) { return std::to_string(iPage) + C_szMenus; }

class VelmoMenusUnderXvfb : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *szTool : {"Xvfb", "xdotool", "xwd"})
      if (!TST_fn_bHaveProgram(szTool)) GTEST_SKIP() << szTool << " is not installed";
    m_xDir = TST_fn_szFreshFolder("xvfb_menus_");
    m_xInstall = m_xDir / "install";
    const TST_stRun stSample = TST_fn_stRunProgram({"sampledata", m_xInstall.string()}, {}, m_xDir.string());
    ASSERT_EQ(stSample.iExit, 0) << stSample.sErr;
    ASSERT_TRUE(m_stX.fn_bStart());
  }
  std::vector<std::string> fn_a_sEnv() const {
    return {"ZARN_AUDIO=null", "ZARN_CONFIG_DIR=" + (m_xInstall / "config").string()};
  }
  std::string fn_sIni() const { return TST_fn_sReadFile((m_xInstall / "config/Orvane/Orvan.ini").string()); }

  fs::path m_xDir, m_xInstall;
  TST_stXServer m_stX;
};

// A click at stAt on page iFrom (which must be the one shown), then the wait for page iTo.
::testing::AssertionResult fn_bGo(const TST_stGameWindow &stW, int iFrom, const stTstMenuPoint &stAt, int iTo) {
  return stW.fn_bGo(fn_sPage(iFrom), stAt, fn_sPage(iTo));
}

// A click on page iOn that stays on it (a list line, a value, a radio).
::testing::AssertionResult fn_bClickOn(const TST_stGameWindow &stW, int iOn, const stTstMenuPoint &stAt) {
  return stW.fn_bClickOn(fn_sPage(iOn), stAt);
}

// A corner of the frame where no page has an object: the pointer waits there while the
// window is dumped, so no object shows itself under the pointer.
constexpr int32_t C_lRestX = 4, C_lRestY = 4;

// Title -> START -> SINGLE RACE -> NEXT -> Korvanta -> NEXT -> 3 opponents -> DRIVER AND
// CAR -> the second team's line -> NEXT -> OK: the race runs on Korvanta with 4 cars over
// the race length's 2 laps (the menus have no laps of their own to choose: the laps value
// of the race options is shown, not kept). The test driver drives the race to the finish
// through the driver channel (the input script's only line), on the real clock, and presses
// Escape once the results board shows: the race ends and the game comes back to the title.
// Then OPTIONS: sky off on the display page and the engine volume to 64 on the sound page,
// QUIT from the main menu: exit status 0, the ini holds both.
TEST_F(VelmoMenusUnderXvfb, ClicksRaceTheChoicesAndTheOptionsAreKept) {
  // The release build's game when the test run has built one (ZARN_RELEASE_BIN), in an
  // installation its sampledata writes: it draws its frames at the full rate, where a
  // sanitizer build on a loaded machine draws a few a second, and a key held for one frame
  // then turns the wheels to the lock. On the real clock under Xvfb even the release build
  // drew 8-10 frames a second on a loaded machine, where the headless speeds swerved into a
  // wall: the driver keeps to a gentle speed, and may be lapped by the leader (his race then
  // ends at the first line after the leader's finish, a lap short). Without a release build
  // the race is left with Escape before the finish, without results: the sanitizer build drew
  // too few frames a second there for the driver to keep the car on the road.
  std::string sVelmo = "velmo";
  std::vector<std::string> a_sEnv = fn_a_sEnv();
  std::unique_ptr<TST_cDriverChannel> p_xDriver;
  const char *szRelease = std::getenv("ZARN_RELEASE_BIN");
  if (szRelease && *szRelease && fs::exists(fs::path(szRelease) / "velmo")) {
    sVelmo = (fs::path(szRelease) / "velmo").string();
    const TST_stRun stSample =
        TST_fn_stRunProgram({(fs::path(szRelease) / "sampledata").string(), m_xInstall.string()}, {}, m_xDir.string());
    ASSERT_EQ(stSample.iExit, 0) << stSample.sErr;
    TST_stDriverTuning stGentle;
    stGentle.dSpeedShare = 0.5;
    stGentle.dTopSpeed = 24.0;
    stGentle.dLookAheadMin = 20.0;
    stGentle.dLookAheadTime = 1.0;
    p_xDriver = std::make_unique<TST_cDriverChannel>(m_xDir.string(), WRT_fn_stGrandPrixLayout(), true, stGentle);
    const fs::path xScript = m_xDir / "drive.txt";
    std::ofstream(xScript) << "0 drive " << p_xDriver->fn_sSocket() << "\n";
    a_sEnv.push_back("ZARN_INPUT_SCRIPT=" + xScript.string());
  }
  TST_stGameWindow stW(m_stX);
  ASSERT_TRUE(stW.fn_bStart(m_xInstall.string(), m_xDir.string(), "first", a_sEnv, sVelmo))
      << TST_fn_sReadFile(stW.sErr);
  ASSERT_TRUE(stW.fn_bWaitPage(fn_sPage(1))) << TST_fn_sReadFile(stW.sLog);
  ASSERT_TRUE(fn_bGo(stW, 1, TST_fn_stMenuObjectCentre("Title.scp.txt", 1000103), 2));           // START
  ASSERT_TRUE(fn_bGo(stW, 2, TST_fn_stMenuObjectCentre("Main.scp.txt", 1000203), 3));            // SINGLE RACE
  ASSERT_TRUE(fn_bGo(stW, 3, TST_fn_stMenuObjectCentre("Game.scp.txt", 1000341), 4));            // NEXT
  ASSERT_TRUE(fn_bClickOn(stW, 4, TST_fn_stMenuListLineCentre("Circuits.scp.txt", 1000403, 1))); // Korvanta
  ASSERT_TRUE(fn_bGo(stW, 4, TST_fn_stMenuObjectCentre("Circuits.scp.txt", 1000441), 5));        // NEXT
  // A single race offers every roster driver but the player (21): 18 fewer.
  for (int i = 0; i < 18; ++i)
    ASSERT_TRUE(fn_bClickOn(stW, 5, TST_fn_stMenuObjectCentre("RaceOptions.scp.txt", 1000511)));
  ASSERT_TRUE(fn_bGo(stW, 5, TST_fn_stMenuObjectCentre("RaceOptions.scp.txt", 1000542), 41));   // DRIVER AND CAR
  ASSERT_TRUE(fn_bClickOn(stW, 41, TST_fn_stMenuListLineCentre("Driver.scp.txt", 1004104, 1))); // team 2
  ASSERT_TRUE(fn_bGo(stW, 41, TST_fn_stMenuObjectCentre("Driver.scp.txt", 1004142), 39));       // NEXT
  ASSERT_TRUE(fn_bClickOn(stW, 39, TST_fn_stMenuObjectCentre("Race.scp.txt", 1003941)));        // OK: the race
  ASSERT_TRUE(TST_fn_bWaitForText(stW.sLog, "player car ", 300)) << TST_fn_sReadFile(stW.sLog);
  const std::string sLog = TST_fn_sReadFile(stW.sLog);
  // The race page was the last page before the race: the click on OK started it.
  const size_t ulRace = sLog.find("menu page 39 Z9menu.bme\nrace ");
  ASSERT_NE(ulRace, std::string::npos) << sLog;
  const size_t ulLine = sLog.find("race ", ulRace);
  EXPECT_EQ(sLog.substr(ulLine, sLog.find('\n', ulLine) - ulLine), "race Korvanta.lev laps 2 cars 4 humans 1");
  if (p_xDriver) {
    // The finish, the results board, then the driver's Escape: the rest of the field is
    // driven to the finish without a frame, then the title.
    ASSERT_TRUE(TST_fn_bWaitForText(stW.sLog, "race results shown", 1000))
        << p_xDriver->fn_stSummary().fn_sText() << "\n"
        << TST_fn_sReadFile(stW.sLog);
    ASSERT_TRUE(stW.fn_bWaitPage(fn_sPage(1), 420)) << TST_fn_sReadFile(stW.sLog);
    const std::string sRaced = TST_fn_sReadFile(stW.sLog);
    const TST_stDriveSummary stDrive = p_xDriver->fn_stSummary();
    std::printf("%s\n", stDrive.fn_sText().c_str());
    EXPECT_TRUE(stDrive.bEscaped) << stDrive.fn_sText();
    // The player finished: a lap or both (lapped or not) before the board.
    EXPECT_LT(sRaced.find("race player laps 1\n"), sRaced.find("race results shown\n")) << sRaced;
    EXPECT_GT(stDrive.lMaxLaps, 0) << stDrive.fn_sText();
  } else {
    // Escape: the rest of the field is driven to the finish without a frame, then the title.
    ASSERT_TRUE(stW.fn_bKey("Escape", "0x01")) << TST_fn_sReadFile(stW.sLog);
    ASSERT_TRUE(stW.fn_bWaitPage(fn_sPage(1), 420)) << TST_fn_sReadFile(stW.sLog);
    EXPECT_EQ(TST_fn_sReadFile(stW.sLog).find("race results shown"), std::string::npos);
  }
  EXPECT_NE(fn_sIni().find("Z9_OPPONENTS=3"), std::string::npos) << fn_sIni();
  EXPECT_NE(fn_sIni().find("Z9TMP_CIRCUIT=Korvanta.lev"), std::string::npos) << fn_sIni();

  ASSERT_TRUE(fn_bGo(stW, 1, TST_fn_stMenuObjectCentre("Title.scp.txt", 1000103), 2));     // START
  ASSERT_TRUE(fn_bGo(stW, 2, TST_fn_stMenuObjectCentre("Main.scp.txt", 1000206), 6));      // OPTIONS
  ASSERT_TRUE(fn_bGo(stW, 6, TST_fn_stMenuObjectCentre("Options.scp.txt", 1000603), 7));   // DISPLAY
  ASSERT_TRUE(fn_bClickOn(stW, 7, TST_fn_stMenuObjectCentre("Display.scp.txt", 1000711))); // sky off
  ASSERT_TRUE(fn_bGo(stW, 7, TST_fn_stMenuObjectCentre("Display.scp.txt", 1000740), 6));   // BACK keeps it
  ASSERT_TRUE(fn_bGo(stW, 6, TST_fn_stMenuObjectCentre("Options.scp.txt", 1000604), 8));   // SOUND
  // The engine's knob from its volume 100 to 64 of 0..127.
  const stTstMenuPoint stFrom = TST_fn_stMenuSliderPoint("Sound.scp.txt", 1000812, 100.0f, 0.0f, 127.0f),
                       stTo = TST_fn_stMenuSliderPoint("Sound.scp.txt", 1000812, 64.0f, 0.0f, 127.0f);
  ASSERT_GE(stFrom.lX, 0);
  ASSERT_EQ(stW.fn_sPage(), fn_sPage(8));
  stW.fn_vDrag(stFrom.lX, stFrom.lY, stTo.lX, stTo.lY);
  ASSERT_TRUE(fn_bGo(stW, 8, TST_fn_stMenuObjectCentre("Sound.scp.txt", 1000840), 6));   // BACK keeps it
  ASSERT_TRUE(fn_bGo(stW, 6, TST_fn_stMenuObjectCentre("Options.scp.txt", 1000640), 2)); // BACK
  ASSERT_TRUE(fn_bClickOn(stW, 2, TST_fn_stMenuObjectCentre("Main.scp.txt", 1000208)));  // QUIT
  const int iExit = TST_fn_iWaitProgram(stW.iPid, 180);
  stW.iPid = -1;
  EXPECT_EQ(iExit, 0) << TST_fn_sReadFile(stW.sErr);
  EXPECT_NE(TST_fn_sKeyLog(TST_fn_sReadFile(stW.sLog)).find("quit\nended\n"), std::string::npos)
      << TST_fn_sReadFile(stW.sLog);
  const std::string sIni = fn_sIni();
  EXPECT_NE(sIni.find("Z9OPT_SKY=0"), std::string::npos) << sIni;
  EXPECT_NE(sIni.find("Z9OPT_ENGINEVOLUME=64"), std::string::npos) << sIni;
}

// A start from an ini that keeps the sky off and the engine volume at 64 (what the test
// above sees the game write) shows them on their pages: the display page's first dump
// differs from the one after a click on sky on and equals the one after sky off again;
// the sound page's first dump differs from the one with the engine's knob at 100 and
// equals the one with the knob dragged back to 64. The pointer rests in a corner without
// objects for every dump.
TEST_F(VelmoMenusUnderXvfb, TheNextStartShowsTheKeptOptionsOnTheirPages) {
  std::ofstream(m_xInstall / "config/Orvane/Orvan.ini", std::ios::app) << "Z9OPT_SKY=0\nZ9OPT_ENGINEVOLUME=64\n";
  TST_stGameWindow stW(m_stX);
  ASSERT_TRUE(stW.fn_bStart(m_xInstall.string(), m_xDir.string(), "second", fn_a_sEnv())) << TST_fn_sReadFile(stW.sErr);
  ASSERT_TRUE(stW.fn_bWaitPage(fn_sPage(1))) << TST_fn_sReadFile(stW.sLog);
  auto fn_stDump = [&](const char *szName) {
    stW.fn_vMove(C_lRestX, C_lRestY);
    return stW.fn_stSteadyDump((m_xDir / szName).string());
  };
  ASSERT_TRUE(fn_bGo(stW, 1, TST_fn_stMenuObjectCentre("Title.scp.txt", 1000103), 2));   // START
  ASSERT_TRUE(fn_bGo(stW, 2, TST_fn_stMenuObjectCentre("Main.scp.txt", 1000206), 6));    // OPTIONS
  ASSERT_TRUE(fn_bGo(stW, 6, TST_fn_stMenuObjectCentre("Options.scp.txt", 1000603), 7)); // DISPLAY
  const TST_stXwdImage stShown = fn_stDump("display_shown.xwd");
  ASSERT_TRUE(fn_bClickOn(stW, 7, TST_fn_stMenuObjectCentre("Display.scp.txt", 1000710))); // sky on
  const TST_stXwdImage stSkyOn = fn_stDump("display_sky_on.xwd");
  ASSERT_TRUE(fn_bClickOn(stW, 7, TST_fn_stMenuObjectCentre("Display.scp.txt", 1000711))); // sky off
  const TST_stXwdImage stSkyOff = fn_stDump("display_sky_off.xwd");
  EXPECT_GT(TST_fn_lXwdDifferences(stShown, stSkyOn), 0);
  EXPECT_EQ(TST_fn_lXwdDifferences(stShown, stSkyOff), 0) << "the display page shows the sky off";
  ASSERT_TRUE(fn_bGo(stW, 7, TST_fn_stMenuObjectCentre("Display.scp.txt", 1000740), 6)); // BACK
  ASSERT_TRUE(fn_bGo(stW, 6, TST_fn_stMenuObjectCentre("Options.scp.txt", 1000604), 8)); // SOUND
  const TST_stXwdImage stEngineShown = fn_stDump("sound_shown.xwd");
  const stTstMenuPoint st64 = TST_fn_stMenuSliderPoint("Sound.scp.txt", 1000812, 64.0f, 0.0f, 127.0f),
                       st100 = TST_fn_stMenuSliderPoint("Sound.scp.txt", 1000812, 100.0f, 0.0f, 127.0f);
  ASSERT_GE(st64.lX, 0);
  ASSERT_EQ(stW.fn_sPage(), fn_sPage(8));
  stW.fn_vDrag(st64.lX, st64.lY, st100.lX, st100.lY);
  const TST_stXwdImage stEngine100 = fn_stDump("sound_100.xwd");
  ASSERT_EQ(stW.fn_sPage(), fn_sPage(8));
  stW.fn_vDrag(st100.lX, st100.lY, st64.lX, st64.lY);
  const TST_stXwdImage stEngine64 = fn_stDump("sound_64.xwd");
  EXPECT_GT(TST_fn_lXwdDifferences(stEngineShown, stEngine100), 0);
  EXPECT_EQ(TST_fn_lXwdDifferences(stEngineShown, stEngine64), 0) << "the sound page shows the engine at 64";
  ASSERT_TRUE(fn_bGo(stW, 8, TST_fn_stMenuObjectCentre("Sound.scp.txt", 1000840), 6));   // BACK
  ASSERT_TRUE(fn_bGo(stW, 6, TST_fn_stMenuObjectCentre("Options.scp.txt", 1000640), 2)); // BACK
  ASSERT_TRUE(fn_bClickOn(stW, 2, TST_fn_stMenuObjectCentre("Main.scp.txt", 1000208)));  // QUIT
  const int iExit = TST_fn_iWaitProgram(stW.iPid, 180);
  stW.iPid = -1;
  EXPECT_EQ(iExit, 0) << TST_fn_sReadFile(stW.sErr);
  EXPECT_NE(fn_sIni().find("Z9OPT_ENGINEVOLUME=64"), std::string::npos) << fn_sIni();
}

// The keyboard alone, each key a tap (down and up at once) with the pointer resting on the
// background: the first Down draws the title's START focused (a reference frame, against
// the title before it), and the arrows and Enter go from the title to a race on the oval
// with 5 opponents; Escape leaves it and the title comes back. There START, Enter, Escape
// back to the title, then QUICK RACE: the race runs (its player car is logged three times,
// no page between), Escape, and QUIT ends the game.
TEST_F(VelmoMenusUnderXvfb, TheKeyboardAloneRacesAndComesBackAndAnEscapeLeavesNoQuitBehind) {
  TST_stGameWindow stW(m_stX);
  ASSERT_TRUE(stW.fn_bStart(m_xInstall.string(), m_xDir.string(), "keys", fn_a_sEnv())) << TST_fn_sReadFile(stW.sErr);
  ASSERT_TRUE(stW.fn_bWaitPage(fn_sPage(1))) << TST_fn_sReadFile(stW.sLog);
  stW.fn_vMove(C_lRestX, C_lRestY);
  struct stKey {
    const char *szName, *szScan;
  };
  const stKey C_stDown{"Down", "0xD0"}, C_stUp{"Up", "0xC8"}, C_stRight{"Right", "0xCD"}, C_stEnter{"Return", "0x1C"},
      C_stEscape{"Escape", "0x01"};
  auto fn_bKeys = [&](const stKey &st, int iTimes = 1) {
    for (int i = 0; i < iTimes; ++i)
      if (!stW.fn_bTap(st.szName, st.szScan)) return false;
    return true;
  };
  auto fn_bEnterTo = [&](int iPage) { return fn_bKeys(C_stEnter) && stW.fn_bWaitPage(fn_sPage(iPage)); };
  // The title named by the log after its ulFrom-th character (a race's end phase first drives
  // the field to the finish).
  auto fn_bTitleAfter = [&](size_t ulFrom) {
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(420);
    while (TST_fn_sReadFile(stW.sLog).find("menu page 1 Z9menu.bme\n", ulFrom) == std::string::npos) {
      if (std::chrono::steady_clock::now() > xEnd) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  };
  const TST_stXwdImage stTitle = stW.fn_stSteadyDump((m_xDir / "title.xwd").string());
  ASSERT_TRUE(fn_bKeys(C_stDown)) << TST_fn_sReadFile(stW.sLog);
  const TST_stXwdImage stFocused = stW.fn_stSteadyDump((m_xDir / "title_start_focused.xwd").string());
  EXPECT_GT(TST_fn_lXwdDifferences(stTitle, stFocused), 0) << "the focus is drawn";
  EXPECT_TRUE(TST_fn_xPixelsMatch(stFocused.a_ulRgb, stFocused.iWidth, stFocused.iHeight,
                                  std::string(ZARN_SOURCE_DIR) + "/tests/e2e/references/title_start_focused.png",
                                  (m_xDir / "title_start_focused.png").string()));
  ASSERT_TRUE(fn_bEnterTo(2)) << TST_fn_sReadFile(stW.sLog); // START
  ASSERT_TRUE(fn_bKeys(C_stDown));                           // SINGLE RACE
  ASSERT_TRUE(fn_bEnterTo(3)) << TST_fn_sReadFile(stW.sLog);
  ASSERT_TRUE(fn_bKeys(C_stDown, 12) && fn_bKeys(C_stRight)); // game type and mode locked: BACK, NEXT
  ASSERT_TRUE(fn_bEnterTo(4)) << TST_fn_sReadFile(stW.sLog);
  ASSERT_TRUE(fn_bKeys(C_stDown, 2)); // the circuits' list (its current line, the oval), NEXT
  ASSERT_TRUE(fn_bEnterTo(5)) << TST_fn_sReadFile(stW.sLog);
  // Race options: 21 opponents offered, 16 fewer; down to BACK, up to BREAKDOWNS, right to
  // DRIVER AND CAR.
  ASSERT_TRUE(fn_bKeys(C_stDown) && fn_bKeys(C_stEnter, 16));
  ASSERT_TRUE(fn_bKeys(C_stDown, 12) && fn_bKeys(C_stUp) && fn_bKeys(C_stRight));
  ASSERT_TRUE(fn_bEnterTo(41)) << TST_fn_sReadFile(stW.sLog);
  ASSERT_TRUE(fn_bKeys(C_stDown, 6) && fn_bKeys(C_stRight, 2)); // BACK, DRIVER, NEXT
  ASSERT_TRUE(fn_bEnterTo(39)) << TST_fn_sReadFile(stW.sLog);
  ASSERT_TRUE(fn_bKeys(C_stDown) && fn_bKeys(C_stRight) && fn_bKeys(C_stEnter)); // BACK, OK: the race
  ASSERT_TRUE(TST_fn_bWaitForText(stW.sLog, "player car ", 300)) << TST_fn_sReadFile(stW.sLog);
  std::string sLog = TST_fn_sReadFile(stW.sLog);
  // The race page was the last page before the race (the keys of Enter are logged between).
  const size_t ulRace = sLog.find("menu page 39 Z9menu.bme\n");
  ASSERT_NE(ulRace, std::string::npos) << sLog;
  const size_t ulLine = sLog.find("\nrace ", ulRace) + 1;
  ASSERT_NE(ulLine, 0u) << sLog;
  EXPECT_EQ(sLog.find("menu page ", ulRace + 1), std::string::npos) << sLog;
  const std::string sRace = sLog.substr(ulLine, sLog.find('\n', ulLine) - ulLine);
  EXPECT_EQ(sRace.rfind("race Ovalia.lev laps ", 0), 0u) << sRace;
  EXPECT_NE(sRace.find(" cars 6 humans 1"), std::string::npos) << sRace;
  // Escape: the rest of the field is driven to the finish without a frame, then the title.
  ASSERT_TRUE(fn_bKeys(C_stEscape) && fn_bTitleAfter(ulLine)) << TST_fn_sReadFile(stW.sLog);

  ASSERT_TRUE(fn_bKeys(C_stDown));
  ASSERT_TRUE(fn_bEnterTo(2)) << TST_fn_sReadFile(stW.sLog);
  ASSERT_TRUE(fn_bKeys(C_stEscape) && stW.fn_bWaitPage(fn_sPage(1))) << TST_fn_sReadFile(stW.sLog);
  const size_t ulBefore = TST_fn_sReadFile(stW.sLog).size();
  ASSERT_TRUE(fn_bKeys(C_stDown, 2) && fn_bKeys(C_stEnter)); // START, QUICK RACE
  // Three lines of the player's car (one a second at the most while the controls rest)
  // with no menu page among them: the race runs.
  const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(600);
  std::string sQuick;
  for (;;) {
    sQuick = TST_fn_sReadFile(stW.sLog).substr(ulBefore);
    const size_t ulAt = sQuick.find("\nrace ");
    size_t ulCars = 0;
    for (size_t u = sQuick.find("player car ", ulAt == std::string::npos ? sQuick.size() : ulAt);
         u != std::string::npos; u = sQuick.find("player car ", u + 1))
      ++ulCars;
    if (ulCars >= 3 || std::chrono::steady_clock::now() > xEnd) break;
    if (ulAt != std::string::npos && sQuick.find("menu page ", ulAt) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const size_t ulQuickRace = sQuick.find("\nrace ");
  ASSERT_NE(ulQuickRace, std::string::npos) << sQuick;
  EXPECT_EQ(sQuick.find("menu page ", ulQuickRace), std::string::npos) << "the race ended at once:\n" << sQuick;
  ASSERT_TRUE(fn_bKeys(C_stEscape) && fn_bTitleAfter(ulBefore + ulQuickRace)) << TST_fn_sReadFile(stW.sLog);
  ASSERT_TRUE(fn_bKeys(C_stDown, 3) && fn_bKeys(C_stEnter)); // QUIT
  const int iExit = TST_fn_iWaitProgram(stW.iPid, 180);
  stW.iPid = -1;
  EXPECT_EQ(iExit, 0) << TST_fn_sReadFile(stW.sErr);
  EXPECT_NE(TST_fn_sKeyLog(TST_fn_sReadFile(stW.sLog)).find("quit\nended\n"), std::string::npos)
      << TST_fn_sReadFile(stW.sLog);
}

// A damaged menu file (the title's script cut short) ends the game with its fatal box, and
// the box is drawn in the game's own window whatever else the system has: its face covers
// the middle of the window (the box's background colour, 0x202C48), nothing is said of a
// missing message system, and Return on its OK ends the game with status 1.
TEST_F(VelmoMenusUnderXvfb, TheFatalBoxOfADamagedMenuFileShowsInTheGamesWindow) {
  const fs::path xTitle = m_xInstall / "Z9Data" / "Menus" / "Title.scp";
  const std::string sTitle = TST_fn_sReadFile(xTitle.string());
  ASSERT_GT(sTitle.size(), 20u);
  std::ofstream(xTitle, std::ios::binary | std::ios::trunc) << sTitle.substr(0, sTitle.size() / 2);
  TST_stGameWindow stW(m_stX);
  ASSERT_TRUE(stW.fn_bStart(m_xInstall.string(), m_xDir.string(), "box", fn_a_sEnv(), "velmo", false))
      << TST_fn_sReadFile(stW.sErr);
  // The box waits for an answer: the dump is steady while the game is still running.
  long lBoxPixels = 0;
  for (int i = 0; i < 60 && lBoxPixels < 20000; ++i) {
    const TST_stXwdImage stShot = stW.fn_stSteadyDump((m_xDir / "box.xwd").string(), 3);
    lBoxPixels = static_cast<long>(std::count(stShot.a_ulRgb.begin(), stShot.a_ulRgb.end(), 0x202C48u));
  }
  EXPECT_GE(lBoxPixels, 20000) << "the box's face in the window";
  stW.fn_vMove(C_lRestX, C_lRestY);
  m_stX.fn_sRun("xdotool key Return");
  const int iExit = TST_fn_iWaitProgram(stW.iPid, 180);
  stW.iPid = -1;
  EXPECT_EQ(iExit, 1);
  const std::string sErr = TST_fn_sReadFile(stW.sErr);
  EXPECT_EQ(sErr.find("No message system"), std::string::npos) << sErr;
  EXPECT_EQ(sErr.find("zenity"), std::string::npos) << sErr;
}

// The window grown to 1000 x 600 shows the 640 x 480 frame scaled with its aspect kept,
// black bars left and right. The dump finds the frame (the part that is not black); a click
// at the point of that frame where the title's START is drawn (its place in the frame's
// proportions) opens the main menu, and there QUIT, found the same way, ends the game.
TEST_F(VelmoMenusUnderXvfb, InAGrownWindowAClickHitsTheObjectDrawnUnderThePointer) {
  TST_stGameWindow stW(m_stX);
  ASSERT_TRUE(stW.fn_bStart(m_xInstall.string(), m_xDir.string(), "grown", fn_a_sEnv())) << TST_fn_sReadFile(stW.sErr);
  ASSERT_TRUE(stW.fn_bWaitPage(fn_sPage(1))) << TST_fn_sReadFile(stW.sLog);
  // At the screen's corner, so the whole window is on the screen (xwd dumps what is).
  m_stX.fn_sRun("xdotool windowmove --sync " + stW.sWindow + " 0 0 windowsize --sync " + stW.sWindow + " 1000 600");
  stW.fn_vMove(C_lRestX + 180, C_lRestY);
  const TST_stXwdImage stShot = stW.fn_stSteadyDump((m_xDir / "grown.xwd").string());
  ASSERT_EQ(stShot.iWidth, 1000);
  ASSERT_EQ(stShot.iHeight, 600);
  // The frame: the box around every pixel that is not black.
  int iLeft = stShot.iWidth, iTop = stShot.iHeight, iRight = -1, iBottom = -1;
  for (int y = 0; y < stShot.iHeight; ++y)
    for (int x = 0; x < stShot.iWidth; ++x)
      if (stShot.fn_ulAt(x, y) != 0) {
        iLeft = std::min(iLeft, x), iRight = std::max(iRight, x);
        iTop = std::min(iTop, y), iBottom = std::max(iBottom, y);
      }
  ASSERT_GT(iRight, iLeft);
  const int iW = iRight - iLeft + 1, iH = iBottom - iTop + 1;
  // Scaled by 600 / 480 with its aspect: 800 x 600 between bars of 100.
  EXPECT_NEAR(iW, 800, 2);
  EXPECT_NEAR(iH, 600, 2);
  EXPECT_NEAR(iLeft, 100, 2);
  auto fn_stInWindow = [&](const stTstMenuPoint &st) {
    return stTstMenuPoint{iLeft + st.lX * iW / 640, iTop + st.lY * iH / 480};
  };
  // Where START is in an unscaled window the grown one draws no object: a click there
  // stays on the title (the next click finds the title still shown).
  const stTstMenuPoint stStart = TST_fn_stMenuObjectCentre("Title.scp.txt", 1000103);
  ASSERT_TRUE(fn_bClickOn(stW, 1, stStart));
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ASSERT_TRUE(fn_bGo(stW, 1, fn_stInWindow(stStart), 2)) << iLeft << "," << iTop << " " << iW << "x" << iH;
  ASSERT_TRUE(fn_bClickOn(stW, 2, fn_stInWindow(TST_fn_stMenuObjectCentre("Main.scp.txt", 1000208)))); // QUIT
  const int iExit = TST_fn_iWaitProgram(stW.iPid, 180);
  stW.iPid = -1;
  EXPECT_EQ(iExit, 0) << TST_fn_sReadFile(stW.sErr);
  EXPECT_NE(TST_fn_sKeyLog(TST_fn_sReadFile(stW.sLog)).find("quit\nended\n"), std::string::npos)
      << TST_fn_sReadFile(stW.sLog);
}

} // namespace
