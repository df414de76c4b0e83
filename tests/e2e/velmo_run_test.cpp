// End-to-end runs of velmo: headless from an input script, a second copy, and a real
// window under Xvfb driven through the X server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/game_log.h"
#include "tests/support/input_script.h"
#include "tests/support/run_program.h"
#include "tests/support/test_driver.h"
#include "tests/support/menu_positions.h"
#include "tools/writers/menu_sample_run.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Only a guard against a hung child; nothing here measures speed. (A race with Escape's end
// phase took over 120 s on a machine running the whole test suite beside other builds.)
constexpr auto C_xGiveUp = 300s;

struct stChild {
  pid_t iPid = -1;
  fs::path xOut, xErr;
};

// The folder of the programs a driven race runs (fn_sRunMenuScript with a circuit): the
// release build's when the test run has built one (ZARN_RELEASE_BIN), else this build's. On
// the virtual clock a race second is 60 frames, and a sanitizer build draws one in about
// 0.1 s of processor time: a driven race of 2 laps of the Grand Prix circuit took it half an
// hour, the release build a few minutes.
std::string fn_sDrivenBinDir() {
  const char *szRelease = std::getenv("ZARN_RELEASE_BIN");
  if (szRelease && *szRelease && fs::exists(fs::path(szRelease) / "velmo") &&
      fs::exists(fs::path(szRelease) / "sampledata"))
    return szRelease;
  return ZARN_BIN_DIR;
}

// A sample installation written into xDir by the sampledata of sBinDir.
void fn_vWriteSample(const fs::path &xDir, const std::string &sBinDir = ZARN_BIN_DIR) {
  const std::string sTool = sBinDir + "/sampledata";
  EXPECT_EQ(std::system(("\"" + sTool + "\" \"" + xDir.string() + "\" > /dev/null").c_str()), 0) << sTool;
}

// bQuickRace keeps a light race for the title's QUICK RACE, which races what the menus
// hold: a single race against 2 computers over a fifth of the oval's 5 laps (the end phase
// that follows an Escape drives them to the finish before the menus come back).
// The installation is written by the sampledata of sBinDir.
fs::path fn_xTempDir(const char *szTag, bool bQuickRace = true, const std::string &sBinDir = ZARN_BIN_DIR) {
  fs::path xDir = fs::temp_directory_path() / ("zarn_e2e_" + std::string(szTag) + "_" + std::to_string(getpid()));
  fs::remove_all(xDir);
  fs::create_directories(xDir);
  // The game starts a race on the sample installation, written into the folder.
  fn_vWriteSample(xDir, sBinDir);
  if (bQuickRace)
    std::ofstream(xDir / "config" / "Orvane" / "Orvan.ini", std::ios::app)
        << "Z9_GAMEMODE=1\nZ9_OPPONENTS=2\nZ9_RACELENGTH=20\n";
  return xDir;
}

std::string fn_sRead(const fs::path &xPath) {
  std::ifstream xIn(xPath);
  std::stringstream xS;
  xS << xIn.rdbuf();
  return xS.str();
}

// Starts a program with extra environment entries ("NAME=value", replacing inherited ones).
stChild fn_stSpawn(const std::vector<std::string> &a_sArgs, const std::vector<std::string> &a_sEnv,
                   const fs::path &xDir, const std::string &sTag) {
  std::vector<std::string> a_sFullEnv;
  for (char **p = environ; *p; ++p) {
    const std::string sEntry = *p;
    bool bReplaced = false;
    for (const auto &sOver : a_sEnv)
      if (sEntry.compare(0, sOver.find('=') + 1, sOver, 0, sOver.find('=') + 1) == 0) bReplaced = true;
    if (!bReplaced) a_sFullEnv.push_back(sEntry);
  }
  a_sFullEnv.insert(a_sFullEnv.end(), a_sEnv.begin(), a_sEnv.end());
  std::vector<char *> a_pArgs, a_pEnv;
  for (const auto &s : a_sArgs) a_pArgs.push_back(const_cast<char *>(s.c_str()));
  a_pArgs.push_back(nullptr);
  for (const auto &s : a_sFullEnv) a_pEnv.push_back(const_cast<char *>(s.c_str()));
  a_pEnv.push_back(nullptr);

  stChild stC;
  stC.xOut = xDir / (sTag + ".out");
  stC.xErr = xDir / (sTag + ".err");
  posix_spawn_file_actions_t stActions;
  posix_spawn_file_actions_init(&stActions);
  posix_spawn_file_actions_addopen(&stActions, 1, stC.xOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&stActions, 2, stC.xErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int iRc = posix_spawnp(&stC.iPid, a_pArgs[0], &stActions, nullptr, a_pArgs.data(), a_pEnv.data());
  posix_spawn_file_actions_destroy(&stActions);
  if (iRc != 0) stC.iPid = -1;
  return stC;
}

// Exit code of the child, or -1000 - signal, or -1 when it had to be killed.
int fn_iWait(const stChild &stC, std::chrono::seconds xGiveUp = C_xGiveUp) {
  const auto xEnd = std::chrono::steady_clock::now() + xGiveUp;
  int iStatus = 0;
  while (waitpid(stC.iPid, &iStatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > xEnd) {
      kill(stC.iPid, SIGKILL);
      waitpid(stC.iPid, &iStatus, 0);
      return -1;
    }
    std::this_thread::sleep_for(10ms);
  }
  if (WIFEXITED(iStatus)) return WEXITSTATUS(iStatus);
  return WIFSIGNALED(iStatus) ? -1000 - WTERMSIG(iStatus) : -2;
}

// Whether the child has ended, leaving it to fn_iWait to collect.
bool fn_bEnded(const stChild &stC) {
  siginfo_t stInfo{};
  return waitid(P_PID, static_cast<id_t>(stC.iPid), &stInfo, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         stInfo.si_pid == stC.iPid;
}

bool fn_bWaitForText(const fs::path &xFile, const std::string &sText) {
  const auto xEnd = std::chrono::steady_clock::now() + C_xGiveUp;
  while (std::chrono::steady_clock::now() < xEnd) {
    if (fn_sRead(xFile).find(sText) != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

std::string fn_sVelmo() { return std::string(ZARN_BIN_DIR) + "/velmo"; }

// The game starts on the installation's title page and comes back to it when the race
// is left: a script that races clicks QUICK RACE, where the one-page menu had "Race"
// (pointer over it, press, release), has its own events 5 s later, and clicks "Quit" from
// 1 s after its last event. The press must reach the menus before the release, so each
// click is given again, a second apart (5 times for
// "Race", 10 for "Quit"), for a slow start or a slow return on a loaded machine (clicks
// that come while a race loads or runs do nothing; those after the end go nowhere).
constexpr uint32_t C_ulAfterRaceClickMs = 5000;
std::string fn_sRaceScript(const std::string &sScript) {
  std::string sOut = TST_fn_sClicks(C_lSampleMenuRaceX, C_lSampleMenuRaceY, 300, 5);
  std::istringstream xIn(sScript);
  std::string sLine;
  unsigned long ulLast = 0;
  while (std::getline(xIn, sLine)) {
    const size_t ulSpace = sLine.find(' ');
    if (ulSpace == std::string::npos) continue;
    ulLast = std::stoul(sLine.substr(0, ulSpace)) + C_ulAfterRaceClickMs;
    sOut += std::to_string(ulLast) + sLine.substr(ulSpace) + "\n";
  }
  return sOut + TST_fn_sClicks(C_lSampleMenuQuitX, C_lSampleMenuQuitY, static_cast<uint32_t>(ulLast) + 1000, 10);
}

std::string fn_sKeyLog(const fs::path &xLog) { return TST_fn_sKeyLog(fn_sRead(xLog)); }

// The player's car as the game log gave it at each change of its pedals or steering.
struct stCarLine {
  unsigned uControls;
  double dSpeed, dSteer;
};

std::vector<stCarLine> fn_a_stPlayerCar(const fs::path &xLog) {
  std::istringstream xIn(fn_sRead(xLog));
  std::string sLine;
  std::vector<stCarLine> a_st;
  while (std::getline(xIn, sLine)) {
    stCarLine st{};
    if (std::sscanf(sLine.c_str(), "player car controls 0x%x speed %lf km/h steer %lf rad", &st.uControls, &st.dSpeed,
                    &st.dSteer) == 3)
      a_st.push_back(st);
  }
  return a_st;
}

std::vector<std::string> fn_a_sBaseEnv(const fs::path &xDir, const fs::path &xLog) {
  return {"ZARN_CONFIG_DIR=" + (xDir / "config").string(), "XDG_RUNTIME_DIR=" + xDir.string(),
          "ZARN_GAME_LOG=" + xLog.string(), "ZARN_INSTALL_DIR=" + (xDir / "install").string()};
}

bool fn_bHaveProgram(const char *szName) {
  const std::string sCmd = std::string("command -v ") + szName + " >/dev/null 2>&1";
  return std::system(sCmd.c_str()) == 0;
}

struct stScriptCase {
  const char *szName;
  const char *szScript;
  const char *szLog; // what the game thread saw, then the sound shutdown
};

const stScriptCase C_a_stScriptCases[] = {
    {"keys_then_escape",
     "100 key down 0x1E\n300 key up 0x1E\n400 key down 0xC8\n450 key up 0xC8\n600 key down 0x01\n650 key up 0x01\n",
     "started\nkey down 0x1E\nkey up 0x1E\nkey down 0xC8\nkey up 0xC8\nkey down 0x01\nkey up 0x01\nquit\nended\nsound "
     "shut down\n"},
    // Presses while the left Alt key is held never reach the key table.
    {"alt_held", "100 key down 0x38\n150 key down 0x1E\n200 key up 0x1E\n250 key up 0x38\n300 key down 0x01\n",
     "started\nkey down 0x38\nkey up 0x38\nkey down 0x01\nquit\nended\nsound shut down\n"},
    // Keys pressed without the focus are not read; the paused game thread goes on after it.
    {"focus_out_and_in", "100 focus out\n200 key down 0x1E\n250 key up 0x1E\n400 focus in\n500 key down 0x01\n",
     "started\nkey down 0x01\nquit\nended\nsound shut down\n"},
    {"window_closed", "200 close\n", "started\nended\nsound shut down\n"},
};

class VelmoHeadlessScript : public ::testing::TestWithParam<stScriptCase> {};

TEST_P(VelmoHeadlessScript, GameThreadSeesTheScriptAndTheProgramEndsCleanly) {
  const stScriptCase &stCase = GetParam();
  const fs::path xDir = fn_xTempDir(stCase.szName);
  const fs::path xLog = xDir / "game.log", xScript = xDir / "input.txt";
  std::ofstream(xScript) << fn_sRaceScript(stCase.szScript);
  auto a_sEnv = fn_a_sBaseEnv(xDir, xLog);
  a_sEnv.push_back("ZARN_BACKEND=headless");
  a_sEnv.push_back("ZARN_INPUT_SCRIPT=" + xScript.string());
  const stChild stC = fn_stSpawn({fn_sVelmo()}, a_sEnv, xDir, "velmo");
  ASSERT_GT(stC.iPid, 0);
  EXPECT_EQ(fn_iWait(stC), 0) << fn_sRead(stC.xErr);
  EXPECT_EQ(fn_sKeyLog(xLog), stCase.szLog);
  fs::remove_all(xDir);
}

INSTANTIATE_TEST_SUITE_P(Scripts, VelmoHeadlessScript, ::testing::ValuesIn(C_a_stScriptCases),
                         [](const auto &xInfo) { return std::string(xInfo.param.szName); });

TEST(VelmoHeadless, InputScriptSwitchWorksLikeTheVariable) {
  const fs::path xDir = fn_xTempDir("switch");
  const fs::path xLog = xDir / "game.log", xScript = xDir / "input.txt";
  std::ofstream(xScript) << fn_sRaceScript("50 key down 0x2C\n120 key down 0x01\n");
  auto a_sEnv = fn_a_sBaseEnv(xDir, xLog);
  a_sEnv.push_back("ZARN_BACKEND=headless");
  a_sEnv.push_back("ZARN_INPUT_SCRIPT=");
  const stChild stC = fn_stSpawn({fn_sVelmo(), "-input:" + xScript.string()}, a_sEnv, xDir, "velmo");
  ASSERT_GT(stC.iPid, 0);
  EXPECT_EQ(fn_iWait(stC), 0) << fn_sRead(stC.xErr);
  EXPECT_EQ(fn_sKeyLog(xLog), "started\nkey down 0x2C\nkey down 0x01\nquit\nended\nsound shut down\n");
  fs::remove_all(xDir);
}

// The game starts on the installation's title page: a click on QUICK RACE starts the race
// (the log speaks of the player's car), one on "Quit" ends the game without a race.
TEST(VelmoHeadless, AClickOnRaceInTheMenuRacesAndOnQuitQuits) {
  struct stCase {
    const char *szTag;
    bool bRace;
  };
  for (const stCase &c : {stCase{"menu_race", true}, stCase{"menu_quit", false}}) {
    SCOPED_TRACE(c.szTag);
    const fs::path xDir = fn_xTempDir(c.szTag);
    const fs::path xLog = xDir / "game.log", xScript = xDir / "input.txt";
    // Racing, the player holds the accelerator for 2 s (the race runs in between), then
    // Escape brings the menus back.
    std::ofstream(xScript) << (c.bRace ? fn_sRaceScript("0 key down 0x1E\n2000 key up 0x1E\n2100 key down 0x01\n")
                                       : TST_fn_sClicks(C_lSampleMenuQuitX, C_lSampleMenuQuitY, 300, 10));
    auto a_sEnv = fn_a_sBaseEnv(xDir, xLog);
    a_sEnv.push_back("ZARN_BACKEND=headless");
    a_sEnv.push_back("ZARN_INPUT_SCRIPT=" + xScript.string());
    const stChild stC = fn_stSpawn({fn_sVelmo()}, a_sEnv, xDir, "velmo");
    ASSERT_GT(stC.iPid, 0);
    EXPECT_EQ(fn_iWait(stC), 0) << fn_sRead(stC.xErr);
    const std::string sLog = fn_sRead(xLog);
    EXPECT_EQ(sLog.find("player car ") != std::string::npos, c.bRace) << sLog;
    EXPECT_NE(TST_fn_sKeyLog(sLog).find("quit\nended\n"), std::string::npos) << sLog;
    fs::remove_all(xDir);
  }
}

// A damaged title picture: the title comes without it, one line naming the file on stderr
// and in the game log, and QUIT still ends the game normally.
TEST(VelmoHeadless, ADamagedMenuPictureIsLeftOutAndTheGameGoesOn) {
  const fs::path xDir = fn_xTempDir("damaged_picture", false);
  fs::path xPicture;
  for (const auto &xEntry : fs::recursive_directory_iterator(xDir))
    if (xEntry.path().filename() == "Z9title.img") xPicture = xEntry.path();
  ASSERT_FALSE(xPicture.empty());
  fs::resize_file(xPicture, 10);
  const fs::path xLog = xDir / "game.log", xScript = xDir / "input.txt";
  std::ofstream(xScript) << TST_fn_sClicks(C_lSampleMenuQuitX, C_lSampleMenuQuitY, 300, 10);
  auto a_sEnv = fn_a_sBaseEnv(xDir, xLog);
  a_sEnv.push_back("ZARN_BACKEND=headless");
  a_sEnv.push_back("ZARN_INPUT_SCRIPT=" + xScript.string());
  const stChild stC = fn_stSpawn({fn_sVelmo()}, a_sEnv, xDir, "velmo");
  ASSERT_GT(stC.iPid, 0);
  const std::string sLine = "damaged menu file " + fs::canonical(xPicture).string() + ": left out\n";
  EXPECT_EQ(fn_iWait(stC), 0) << fn_sRead(stC.xErr);
  const std::string sErr = fn_sRead(stC.xErr), sLog = fn_sRead(xLog);
  EXPECT_NE(sErr.find("velmo: " + sLine), std::string::npos) << sErr;
  EXPECT_NE(sLog.find(sLine), std::string::npos) << sLog;
  EXPECT_NE(sLog.find("menu page 1 "), std::string::npos) << sLog;
  EXPECT_NE(TST_fn_sKeyLog(sLog).find("quit\nended\n"), std::string::npos) << sLog;
  fs::remove_all(xDir);
}

// Two runs of one input script with one race seed race the same: the game log's race hashes
// agree; another seed races otherwise.
TEST(VelmoHeadless, OneScriptWithOneSeedRacesTheSame) {
  const fs::path xDir = fn_xTempDir("seed", false);
  // The quick race against 5 computers: the seed draws them (against 2 the draws can agree).
  std::ofstream(xDir / "config" / "Orvane" / "Orvan.ini", std::ios::app)
      << "Z9_GAMEMODE=1\nZ9_OPPONENTS=5\nZ9_RACELENGTH=20\n";
  const fs::path xScript = xDir / "input.txt";
  std::ofstream(xScript) << fn_sRaceScript("3000 key down 0x01\n");
  auto fn_sRaceHash = [&](const char *szSeed, const char *szTag) {
    const fs::path xLog = xDir / (std::string(szTag) + ".log");
    auto a_sEnv = fn_a_sBaseEnv(xDir, xLog);
    a_sEnv.push_back("ZARN_BACKEND=headless");
    a_sEnv.push_back("ZARN_INPUT_SCRIPT=" + xScript.string());
    a_sEnv.push_back(std::string("ZARN_RACE_SEED=") + szSeed);
    const stChild stC = fn_stSpawn({fn_sVelmo()}, a_sEnv, xDir, szTag);
    EXPECT_GT(stC.iPid, 0);
    EXPECT_EQ(fn_iWait(stC), 0) << fn_sRead(stC.xErr);
    const std::string sLog = fn_sRead(xLog);
    const size_t ulAt = sLog.find("race hash ");
    return ulAt == std::string::npos ? std::string() : sLog.substr(ulAt, sLog.find('\n', ulAt) - ulAt);
  };
  const std::string sFirst = fn_sRaceHash("7", "first"), sSecond = fn_sRaceHash("7", "second");
  ASSERT_FALSE(sFirst.empty()) << "the game log has the race's hash";
  EXPECT_EQ(sFirst, sSecond);
  EXPECT_NE(fn_sRaceHash("8", "other"), sFirst);
  fs::remove_all(xDir);
}

// The sample menus by clicks, each on the middle of the object the page sources place
// there. A race: title -> single race -> Korvanta -> 3 opponents -> driver: the second
// driver of the player's team (the car the single race lets him choose: its team list shows
// only his team) -> race (2 laps: a tenth of Korvanta's 20), driven to the finish by the test
// driver, which presses Escape once the results board shows: the end phase, then the title.
// Then the options: sky off, engine volume 64, quit. The game log names the race, its laps
// and results; the ini keeps the options and a second start keeps them; the same path races
// the same twice.
// A script's text, each event at its time: fn_vLine puts one ulAfter milliseconds after the
// previous step.
struct stTimedScript {
  std::string sText;
  uint32_t ulAt = 500;
  void fn_vLine(uint32_t ulAfter, const std::string &sWhat) {
    ulAt += ulAfter;
    sText += std::to_string(ulAt) + " " + sWhat + "\n";
  }
  // The race (its load holds the script's clock), driven by the test driver that
  // fn_sRunMenuScript opens (its script's first line): the script goes on once the title is
  // back after the race.
  void fn_vDriveToTheTitle(const fs::path &xRun) {
    fn_vLine(1000, "wait " + (xRun / "title_back").string());
    ulAt += 500;
  }
};

struct stMenuPathScript : stTimedScript {
  void fn_vClick(const stTstMenuPoint &stAt) {
    const std::string sXY = " mouse " + std::to_string(stAt.lX) + " " + std::to_string(stAt.lY);
    sText += std::to_string(ulAt) + sXY + " move\n" + std::to_string(ulAt + 50) + sXY + " ldown\n" +
             std::to_string(ulAt + 150) + sXY + " lup\n";
    ulAt += 400;
  }
  void fn_vDrag(const stTstMenuPoint &stFrom, const stTstMenuPoint &stTo) {
    const std::string sFrom = " mouse " + std::to_string(stFrom.lX) + " " + std::to_string(stFrom.lY);
    const std::string sTo = " mouse " + std::to_string(stTo.lX) + " " + std::to_string(stTo.lY);
    sText += std::to_string(ulAt) + sFrom + " move\n" + std::to_string(ulAt + 50) + sFrom + " ldown\n" +
             std::to_string(ulAt + 150) + sTo + " move\n" + std::to_string(ulAt + 250) + sTo + " lup\n";
    ulAt += 400;
  }
};

// From the title: the options, sky off and the engine's volume, then quit.
void fn_vMenuOptions(stMenuPathScript &st) {
  st.fn_vClick(TST_fn_stMenuObjectCentre("Title.scp.txt", 1000103));   // START
  st.fn_vClick(TST_fn_stMenuObjectCentre("Main.scp.txt", 1000206));    // OPTIONS
  st.fn_vClick(TST_fn_stMenuObjectCentre("Options.scp.txt", 1000603)); // DISPLAY
  st.fn_vClick(TST_fn_stMenuObjectCentre("Display.scp.txt", 1000711)); // sky off
  st.fn_vClick(TST_fn_stMenuObjectCentre("Display.scp.txt", 1000740)); // BACK keeps it
  st.fn_vClick(TST_fn_stMenuObjectCentre("Options.scp.txt", 1000604)); // SOUND
  // The engine's knob from its volume 100 to 64 of 0..127.
  st.fn_vDrag(TST_fn_stMenuSliderPoint("Sound.scp.txt", 1000812, 100.0f, 0.0f, 127.0f),
              TST_fn_stMenuSliderPoint("Sound.scp.txt", 1000812, 64.0f, 0.0f, 127.0f));
  st.fn_vClick(TST_fn_stMenuObjectCentre("Sound.scp.txt", 1000840));   // BACK keeps it
  st.fn_vClick(TST_fn_stMenuObjectCentre("Options.scp.txt", 1000640)); // BACK
  st.fn_vClick(TST_fn_stMenuObjectCentre("Main.scp.txt", 1000208));    // QUIT
}

std::string fn_sMenuRaceScript(const fs::path &xRun) {
  stMenuPathScript st;
  st.fn_vClick(TST_fn_stMenuObjectCentre("Title.scp.txt", 1000103));         // START
  st.fn_vClick(TST_fn_stMenuObjectCentre("Main.scp.txt", 1000203));          // SINGLE RACE
  st.fn_vClick(TST_fn_stMenuObjectCentre("Game.scp.txt", 1000341));          // NEXT
  st.fn_vClick(TST_fn_stMenuListLineCentre("Circuits.scp.txt", 1000403, 1)); // Korvanta
  st.fn_vClick(TST_fn_stMenuObjectCentre("Circuits.scp.txt", 1000441));      // NEXT
  // A single race offers every roster driver but the player (21): 18 fewer.
  for (int i = 0; i < 18; ++i) st.fn_vClick(TST_fn_stMenuObjectCentre("RaceOptions.scp.txt", 1000511));
  st.fn_vClick(TST_fn_stMenuObjectCentre("RaceOptions.scp.txt", 1000542));  // DRIVER
  st.fn_vClick(TST_fn_stMenuObjectCentre("Driver.scp.txt", 1004141));       // DRIVER
  st.fn_vClick(TST_fn_stMenuObjectCentre("DriverChoice.scp.txt", 1005511)); // SECOND DRIVER
  st.fn_vClick(TST_fn_stMenuObjectCentre("DriverChoice.scp.txt", 1005541)); // OK
  st.fn_vClick(TST_fn_stMenuObjectCentre("Driver.scp.txt", 1004142));       // NEXT
  st.fn_vClick(TST_fn_stMenuObjectCentre("Race.scp.txt", 1003941));         // OK: the race
  st.fn_vDriveToTheTitle(xRun);
  fn_vMenuOptions(st);
  return st.sText;
}

// One headless start of the game in xDir (written by fn_sDrivenBinDir's sampledata) driven
// by sScript; its game log. With a circuit,
// a test driver (its socket the script's first line) drives its race, and
// the title's return after the race lets the script go on.
std::string fn_sRunMenuScript(const fs::path &xDir, const char *szTag, const std::string &sScript,
                              const stWrtTrackLayout *p_stCircuit = nullptr, TST_stDriveSummary *p_stDrive = nullptr) {
  const fs::path xLog = xDir / (std::string(szTag) + ".log"), xScript = xDir / (std::string(szTag) + ".txt");
  const fs::path xRun = xDir / szTag;
  fs::create_directories(xRun);
  std::unique_ptr<TST_cDriverChannel> p_xDriver;
  if (p_stCircuit) p_xDriver = std::make_unique<TST_cDriverChannel>(xRun.string(), *p_stCircuit);
  std::ofstream(xScript) << (p_xDriver ? "0 drive " + p_xDriver->fn_sSocket() + "\n" : std::string()) << sScript;
  TST_cLogFlag xTitleBack(xLog.string(), "race results shown\n", "menu page 1 ", (xRun / "title_back").string());
  auto a_sEnv = fn_a_sBaseEnv(xDir, xLog);
  a_sEnv.push_back("ZARN_BACKEND=headless");
  a_sEnv.push_back("ZARN_INPUT_SCRIPT=" + xScript.string());
  const auto xStart = std::chrono::steady_clock::now();
  // The installation is written by the same build's sampledata (fn_xTempDir with fn_sDrivenBinDir).
  const std::string sVelmo = fn_sDrivenBinDir() + "/velmo";
  const stChild stC = fn_stSpawn({sVelmo}, a_sEnv, xDir, szTag);
  EXPECT_GT(stC.iPid, 0);
  EXPECT_EQ(fn_iWait(stC, p_stCircuit ? 3400s : 270s), 0) << szTag << ": " << fn_sRead(stC.xErr);
  if (p_xDriver) {
    std::printf("%s (%s): %.0f s, %s\n", szTag, sVelmo.c_str(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count(),
                p_xDriver->fn_stSummary().fn_sText().c_str());
    if (p_stDrive) *p_stDrive = p_xDriver->fn_stSummary();
  }
  return fn_sRead(xLog);
}

// The line of sLog starting with sStart, or nothing.
std::string fn_sLine(const std::string &sLog, const std::string &sStart) {
  const size_t ulAt = sLog.find(sStart);
  return ulAt == std::string::npos ? std::string() : sLog.substr(ulAt, sLog.find('\n', ulAt) - ulAt);
}

// The test driver races the quick race on Ovalia through the driver channel: from the
// script's drive line the game sends it the player's car each frame and takes its keys. It
// drives to the finish; the log names each completed lap, the results board, and (Escape
// after the board) the race's hash, the same in two runs on the virtual clock.
TEST(VelmoHeadless, TheTestDriverRacesTwoLapsOfOvaliaToTheResultsTheSameTwice) {
  const fs::path xDir = fn_xTempDir("drive", false, fn_sDrivenBinDir());
  std::ofstream(xDir / "config" / "Orvane" / "Orvan.ini", std::ios::app)
      << "Z9TMP_CIRCUIT=Ovalia.lev\nZ9_GAMEMODE=1\nZ9_OPPONENTS=2\nZ9_RACELENGTH=40\n";
  const stWrtTrackLayout stOvalia = WRT_fn_stSampleLayout();
  auto fn_sRace = [&](const char *szTag, TST_stDriveSummary *p_stDrive) {
    stTimedScript st;
    st.sText = TST_fn_sClicks(C_lSampleMenuRaceX, C_lSampleMenuRaceY, 300, 5);
    st.ulAt = 5000;
    st.fn_vDriveToTheTitle(xDir / szTag);
    st.sText += TST_fn_sClicks(C_lSampleMenuQuitX, C_lSampleMenuQuitY, st.ulAt, 3);
    return fn_sRunMenuScript(xDir, szTag, st.sText, &stOvalia, p_stDrive);
  };
  TST_stDriveSummary stDrive;
  const std::string sLog = fn_sRace("first", &stDrive);
  EXPECT_EQ(fn_sLine(sLog, "race "), "race Ovalia.lev laps 2 cars 3 humans 1") << sLog;
  const size_t ulLap1 = sLog.find("race player laps 1\n"), ulLap2 = sLog.find("race player laps 2\n");
  const size_t ulResults = sLog.find("race results shown\n"), ulHash = sLog.find("race hash ");
  ASSERT_NE(ulLap2, std::string::npos) << stDrive.fn_sText() << "\n" << sLog;
  EXPECT_LT(ulLap1, ulLap2);
  EXPECT_LT(ulLap2, ulResults) << sLog;
  EXPECT_LT(ulResults, ulHash) << sLog;
  EXPECT_TRUE(stDrive.bEscaped) << stDrive.fn_sText();
  // The driver kept the car on the road: 6 m either side of the centre line.
  EXPECT_LT(stDrive.dMaxOffCentre, 6.0) << stDrive.fn_sText();
  EXPECT_NE(TST_fn_sKeyLog(sLog).find("quit\nended\n"), std::string::npos) << sLog;
  const std::string sHash = fn_sLine(sLog, "race hash ");
  ASSERT_FALSE(sHash.empty()) << sLog;
  EXPECT_EQ(fn_sLine(fn_sRace("second", nullptr), "race hash "), sHash);
  fs::remove_all(xDir);
}

TEST(VelmoHeadless, TheMenusPathRacesTheChoicesAndKeepsTheOptions) {
  const fs::path xDir = fn_xTempDir("menu_path", false, fn_sDrivenBinDir());
  const std::string sRace = fn_sMenuRaceScript(xDir / "race");
  ASSERT_EQ(sRace.find("mouse -1"), std::string::npos) << "every object is in the sources";
  const fs::path xIni = xDir / "config" / "Orvane" / "Orvan.ini";
  const stWrtTrackLayout stKorvanta = WRT_fn_stGrandPrixLayout();
  TST_stDriveSummary stDrive;
  const std::string sFirst = fn_sRunMenuScript(xDir, "race", sRace, &stKorvanta, &stDrive);
  EXPECT_EQ(fn_sLine(sFirst, "race "), "race Korvanta.lev laps 2 cars 4 humans 1") << sFirst;
  // The player starts as driver 1004, the first of team 102: now the second, in his car.
  EXPECT_EQ(fn_sLine(sFirst, "race player "), "race player driver 1005 team 102 car CAR03 CAR5") << sFirst;
  // The menus came up after the intro, and the title was on screen before the first click.
  EXPECT_LT(sFirst.find("intro over\n"), sFirst.find("menu page 1 Z9menu.bme\n")) << sFirst;
  // Driven over the line twice: the results board, Escape, the race's end, the title again,
  // then the options pages and quit.
  const size_t ulLap2 = sFirst.find("race player laps 2\n"), ulResults = sFirst.find("race results shown\n");
  const size_t ulHash = sFirst.find("race hash ");
  ASSERT_NE(ulLap2, std::string::npos) << stDrive.fn_sText() << "\n" << sFirst;
  EXPECT_LT(ulLap2, ulResults) << sFirst;
  EXPECT_LT(ulResults, ulHash) << sFirst;
  EXPECT_TRUE(stDrive.bEscaped) << stDrive.fn_sText();
  const size_t ulTitle = sFirst.find("menu page 1 Z9menu.bme\n", ulResults);
  const size_t ulOptions = sFirst.find("menu page 6 ", ulResults);
  EXPECT_LT(ulTitle, ulOptions) << sFirst;
  EXPECT_NE(ulOptions, std::string::npos) << sFirst;
  EXPECT_NE(TST_fn_sKeyLog(sFirst).find("quit\nended\n"), std::string::npos) << sFirst;
  const std::string sHash = fn_sLine(sFirst, "race hash ");
  EXPECT_FALSE(sHash.empty()) << sFirst;
  const std::string sIni = fn_sRead(xIni);
  EXPECT_NE(sIni.find("Z9_OPPONENTS=3"), std::string::npos) << sIni;
  EXPECT_NE(sIni.find("Z9TMP_CIRCUIT=Korvanta.lev"), std::string::npos) << sIni;
  EXPECT_NE(sIni.find("Z9OPT_SKY=0"), std::string::npos) << sIni;
  EXPECT_NE(sIni.find("Z9OPT_ENGINEVOLUME=64"), std::string::npos) << sIni;
  // A start that only quits keeps them.
  stMenuPathScript stQuit;
  stQuit.fn_vClick(TST_fn_stMenuObjectCentre("Title.scp.txt", 1000105));
  fn_sRunMenuScript(xDir, "quit", stQuit.sText);
  const std::string sAfter = fn_sRead(xIni);
  EXPECT_NE(sAfter.find("Z9OPT_SKY=0"), std::string::npos) << sAfter;
  EXPECT_NE(sAfter.find("Z9OPT_ENGINEVOLUME=64"), std::string::npos) << sAfter;
  // The same path from a new installation's start races the same.
  fs::remove(xIni);
  fn_vWriteSample(xDir, fn_sDrivenBinDir());
  EXPECT_EQ(fn_sLine(fn_sRunMenuScript(xDir, "again", fn_sMenuRaceScript(xDir / "again"), &stKorvanta), "race hash "),
            sHash);
  fs::remove_all(xDir);
}

// The same menus by the keyboard alone: the arrows move the focus along the neighbours the
// page sources name, Enter presses and releases the focus object, Escape goes back a page.
// Where a walk is pressed more often than it has objects it stays on the last one (an object
// with no neighbour that way keeps the focus), so a count does not hang on which objects of
// a page can be chosen. The keys give no way to pick a line of a list or to move a slider's
// knob: the circuit stays the list's current one and the volumes stay as they were.
struct stMenuKeyScript : stTimedScript {
  void fn_vKey(unsigned uScan, int iTimes = 1) {
    char szScan[8];
    std::snprintf(szScan, sizeof szScan, "0x%02X", uScan);
    for (int i = 0; i < iTimes; ++i) {
      sText +=
          std::to_string(ulAt) + " key down " + szScan + "\n" + std::to_string(ulAt + 100) + " key up " + szScan + "\n";
      ulAt += 250;
    }
  }
};
constexpr unsigned C_uEscape = 0x01, C_uEnter = 0x1C, C_uUp = 0xC8, C_uRight = 0xCD, C_uDown = 0xD0;

// From the title: the options, sky off, then quit.
void fn_vKeyOptions(stMenuKeyScript &st) {
  st.fn_vKey(C_uDown); // the title: START
  st.fn_vKey(C_uEnter);
  st.fn_vKey(C_uDown, 12); // the main menu: down to QUIT, up past LOBBY to OPTIONS
  st.fn_vKey(C_uUp, 2);
  st.fn_vKey(C_uEnter);
  st.fn_vKey(C_uDown); // options: DISPLAY
  st.fn_vKey(C_uEnter);
  st.fn_vKey(C_uDown); // display: sky on, right to sky off
  st.fn_vKey(C_uRight);
  st.fn_vKey(C_uEnter);
  st.fn_vKey(C_uDown, 8); // down to BACK, which keeps it
  st.fn_vKey(C_uEnter);
  st.fn_vKey(C_uDown, 2); // options: SOUND
  st.fn_vKey(C_uEnter);
  st.fn_vKey(C_uEscape); // back to the options, back to the main menu
  st.fn_vKey(C_uEscape);
  st.fn_vKey(C_uDown, 12); // QUIT
  st.fn_vKey(C_uEnter);
}

// The path to the race, the race driven by the test driver to the title again, then the options.
std::string fn_sKeyRaceScript(const fs::path &xRun) {
  stMenuKeyScript st;
  st.fn_vKey(C_uDown); // the title: START
  st.fn_vKey(C_uEnter);
  st.fn_vKey(C_uDown); // the main menu: SINGLE RACE
  st.fn_vKey(C_uEnter);
  st.fn_vKey(C_uDown, 12); // game type and mode, locked as shown: BACK, right to NEXT
  st.fn_vKey(C_uRight);
  st.fn_vKey(C_uEnter);
  st.fn_vKey(C_uDown, 2); // the circuits' list, then NEXT
  st.fn_vKey(C_uEnter);
  st.fn_vKey(C_uDown); // race options: one opponent fewer, 18 times
  st.fn_vKey(C_uEnter, 18);
  st.fn_vKey(C_uDown, 12); // down to BACK, up to BREAKDOWNS, right to DRIVER
  st.fn_vKey(C_uUp);
  st.fn_vKey(C_uRight);
  st.fn_vKey(C_uEnter);
  st.fn_vKey(C_uDown, 6); // the driver page: down to BACK, right to DRIVER
  st.fn_vKey(C_uRight);
  st.fn_vKey(C_uEnter);
  st.fn_vKey(C_uDown, 2); // the team's drivers: the second, then OK
  st.fn_vKey(C_uEnter);
  st.fn_vKey(C_uDown);
  st.fn_vKey(C_uEnter);
  st.fn_vKey(C_uDown, 6); // the driver page again: BACK, DRIVER, NEXT
  st.fn_vKey(C_uRight, 2);
  st.fn_vKey(C_uEnter);
  st.fn_vKey(C_uDown); // the race page: BACK, then OK
  st.fn_vKey(C_uRight);
  st.fn_vKey(C_uEnter);
  st.fn_vDriveToTheTitle(xRun);
  fn_vKeyOptions(st);
  return st.sText;
}

// The race is one lap (the kept length, a fifth of the oval's 5 laps): the log names it done
// also after the finish hands the player's car to the computer driver, before the results.
TEST(VelmoHeadless, TheKeyboardAloneTakesTheMenusPathToARaceAndKeepsTheOptions) {
  const fs::path xDir = fn_xTempDir("menu_keys", false, fn_sDrivenBinDir());
  const fs::path xIni = xDir / "config" / "Orvane" / "Orvan.ini";
  const stWrtTrackLayout stOvalia = WRT_fn_stSampleLayout();
  TST_stDriveSummary stDrive;
  const std::string sRace = fn_sRunMenuScript(xDir, "race", fn_sKeyRaceScript(xDir / "race"), &stOvalia, &stDrive);
  // The circuit list's current line (no key picks another), 3 opponents, the second driver.
  EXPECT_EQ(fn_sLine(sRace, "race "), "race Ovalia.lev laps 1 cars 4 humans 1") << sRace;
  EXPECT_EQ(fn_sLine(sRace, "race player "), "race player driver 1005 team 102 car CAR03 CAR5") << sRace;
  const size_t ulLap1 = sRace.find("race player laps 1\n"), ulResults = sRace.find("race results shown\n");
  const size_t ulHash = sRace.find("race hash ");
  ASSERT_NE(ulLap1, std::string::npos) << stDrive.fn_sText() << "\n" << sRace;
  EXPECT_LT(ulLap1, ulResults) << sRace;
  EXPECT_LT(ulResults, ulHash) << sRace;
  EXPECT_TRUE(stDrive.bEscaped) << stDrive.fn_sText();
  EXPECT_NE(sRace.find("menu page 6 ", ulResults), std::string::npos) << "the options after the race: " << sRace;
  EXPECT_NE(TST_fn_sKeyLog(sRace).find("quit\nended\n"), std::string::npos) << sRace;
  const std::string sIni = fn_sRead(xIni);
  EXPECT_NE(sIni.find("Z9_OPPONENTS=3"), std::string::npos) << sIni;
  EXPECT_NE(sIni.find("Z9OPT_SKY=0"), std::string::npos) << sIni;
  // The same keys from a new installation's start race the same.
  const std::string sHash = fn_sLine(sRace, "race hash ");
  ASSERT_FALSE(sHash.empty()) << sRace;
  fs::remove(xIni);
  fn_vWriteSample(xDir, fn_sDrivenBinDir());
  EXPECT_EQ(fn_sLine(fn_sRunMenuScript(xDir, "again", fn_sKeyRaceScript(xDir / "again"), &stOvalia), "race hash "),
            sHash);
  fs::remove_all(xDir);
}

// A key still held when the menus come back is not a press of theirs: Escape, held from
// the race it left, does not take the title back to the page before it (the race page the
// race was started from), and the title's QUIT ends the game.
TEST(VelmoHeadless, EscapeHeldFromTheRaceIsNotAPressInTheMenus) {
  const fs::path xDir = fn_xTempDir("held_escape", false, fn_sDrivenBinDir());
  stMenuPathScript st;
  st.fn_vClick(TST_fn_stMenuObjectCentre("Title.scp.txt", 1000103));       // START
  st.fn_vClick(TST_fn_stMenuObjectCentre("Main.scp.txt", 1000203));        // SINGLE RACE
  st.fn_vClick(TST_fn_stMenuObjectCentre("Game.scp.txt", 1000341));        // NEXT
  st.fn_vClick(TST_fn_stMenuObjectCentre("Circuits.scp.txt", 1000441));    // NEXT
  st.fn_vClick(TST_fn_stMenuObjectCentre("RaceOptions.scp.txt", 1000542)); // DRIVER AND CAR
  st.fn_vClick(TST_fn_stMenuObjectCentre("Driver.scp.txt", 1004142));      // NEXT
  st.fn_vClick(TST_fn_stMenuObjectCentre("Race.scp.txt", 1003941));        // OK: the race
  st.fn_vLine(2000, "key down 0x01");                                      // held from here on
  st.fn_vLine(3000, "mouse 0 0 move");                                     // the menus are back
  st.fn_vClick(TST_fn_stMenuObjectCentre("Title.scp.txt", 1000105));       // QUIT
  const std::string sLog = fn_sRunMenuScript(xDir, "held", st.sText);
  const size_t ulRace = sLog.find("menu page 39 Z9menu.bme\nrace ");
  ASSERT_NE(ulRace, std::string::npos) << sLog;
  // After the race only the title shows, and QUIT ends the game.
  const size_t ulPage = sLog.find("menu page ", ulRace + 10);
  ASSERT_NE(ulPage, std::string::npos) << sLog;
  EXPECT_EQ(fn_sLine(sLog.substr(ulPage), "menu page "), "menu page 1 Z9menu.bme") << sLog;
  EXPECT_EQ(sLog.find("menu page ", ulPage + 10), std::string::npos) << sLog;
  EXPECT_NE(TST_fn_sKeyLog(sLog).find("quit\nended\n"), std::string::npos) << sLog;
  fs::remove_all(xDir);
}

// Keys tapped within a frame (down and up a millisecond apart on the virtual clock, which a
// frame moves on by 16 or 17) still reach the menus, each once: Down focuses START, Enter
// presses it; on the main menu QUIT is clicked.
TEST(VelmoHeadless, KeysTappedWithinAFrameChangeTheMenuPage) {
  const fs::path xDir = fn_xTempDir("taps");
  stMenuPathScript st;
  st.fn_vLine(1000, "key down 0xD0");
  st.fn_vLine(1, "key up 0xD0");
  st.fn_vLine(500, "key down 0x1C");
  st.fn_vLine(1, "key up 0x1C");
  st.ulAt += 1000;
  st.fn_vClick(TST_fn_stMenuObjectCentre("Main.scp.txt", 1000208)); // QUIT
  const std::string sLog = fn_sRunMenuScript(xDir, "taps", st.sText);
  const size_t ulTitle = sLog.find("menu page 1 Z9menu.bme\n");
  ASSERT_NE(ulTitle, std::string::npos) << sLog;
  EXPECT_NE(sLog.find("menu page 2 Z9menu.bme\n", ulTitle), std::string::npos) << sLog;
  EXPECT_NE(TST_fn_sKeyLog(sLog).find("quit\nended\n"), std::string::npos) << sLog;
  fs::remove_all(xDir);
}

// Race settings of the ini file that contradict the players are refused before the game
// starts: one line naming the key, exit status 2.
TEST(VelmoHeadless, PlayerSettingsThatDisagreeAreRefused) {
  struct stCase {
    const char *szLine;
    const char *szSaid;
  };
  const stCase a_stCases[] = {
      {"Z9TMP_NBVIEWS=1", "Z9TMP_NBVIEWS=1 in "}, // a split screen, one human player
      {"Z9TMP_NBVIEWS=3", "Z9TMP_NBVIEWS=3 in "}, // not a number of views
  };
  for (const stCase &k : a_stCases) {
    SCOPED_TRACE(k.szLine);
    const fs::path xDir = fn_xTempDir("views");
    const fs::path xLog = xDir / "game.log", xIni = xDir / "config" / "Orvane" / "Orvan.ini";
    std::string sIni = fn_sRead(xIni);
    ASSERT_NE(sIni.find("[Z9]\n"), std::string::npos);
    sIni.insert(sIni.find("[Z9]\n") + 5, std::string(k.szLine) + "\n");
    std::ofstream(xIni) << sIni;
    auto a_sEnv = fn_a_sBaseEnv(xDir, xLog);
    a_sEnv.push_back("ZARN_BACKEND=headless");
    a_sEnv.push_back("ZARN_INPUT_SCRIPT=");
    const stChild stC = fn_stSpawn({fn_sVelmo()}, a_sEnv, xDir, "velmo");
    ASSERT_GT(stC.iPid, 0);
    EXPECT_EQ(fn_iWait(stC), 2);
    const std::string sErr = fn_sRead(stC.xErr);
    EXPECT_NE(sErr.find(k.szSaid), std::string::npos) << sErr;
    EXPECT_EQ(std::count(sErr.begin(), sErr.end(), '\n'), 1) << sErr;
    EXPECT_EQ(fn_sRead(xLog).find("started"), std::string::npos) << "no game thread may start";
    fs::remove_all(xDir);
  }
}

TEST(VelmoHeadless, MalformedScriptIsRefusedWithItsLine) {
  const fs::path xDir = fn_xTempDir("badscript");
  const fs::path xLog = xDir / "game.log", xScript = xDir / "input.txt";
  std::ofstream(xScript) << "100 key down 0x1E\n200 key sideways 0x1E\n";
  auto a_sEnv = fn_a_sBaseEnv(xDir, xLog);
  a_sEnv.push_back("ZARN_BACKEND=headless");
  a_sEnv.push_back("ZARN_INPUT_SCRIPT=" + xScript.string());
  const stChild stC = fn_stSpawn({fn_sVelmo()}, a_sEnv, xDir, "velmo");
  ASSERT_GT(stC.iPid, 0);
  EXPECT_EQ(fn_iWait(stC), 1);
  EXPECT_NE(fn_sRead(stC.xErr).find("input.txt:2"), std::string::npos) << fn_sRead(stC.xErr);
  EXPECT_EQ(fn_sRead(xLog).find("started"), std::string::npos) << "no game thread may start";
  fs::remove_all(xDir);
}

TEST(VelmoHeadless, SecondCopyLeavesAtOnceWithALineWhileTheFirstRuns) {
  const fs::path xDir = fn_xTempDir("second");
  const fs::path xLog1 = xDir / "first.log", xLog2 = xDir / "second.log";
  auto a_sEnv1 = fn_a_sBaseEnv(xDir, xLog1);
  a_sEnv1.push_back("ZARN_BACKEND=headless");
  a_sEnv1.push_back("ZARN_INPUT_SCRIPT=");
  const stChild stFirst = fn_stSpawn({fn_sVelmo()}, a_sEnv1, xDir, "first");
  ASSERT_GT(stFirst.iPid, 0);
  ASSERT_TRUE(fn_bWaitForText(xLog1, "started"));

  auto a_sEnv2 = fn_a_sBaseEnv(xDir, xLog2);
  a_sEnv2.push_back("ZARN_BACKEND=headless");
  a_sEnv2.push_back("ZARN_INPUT_SCRIPT=");
  const stChild stSecond = fn_stSpawn({fn_sVelmo()}, a_sEnv2, xDir, "second");
  ASSERT_GT(stSecond.iPid, 0);
  // It cannot run: the failure status, so a launcher tells it from a normal end.
  EXPECT_EQ(fn_iWait(stSecond), 1);
  EXPECT_EQ(fn_sRead(stSecond.xErr), "velmo: another copy is already running for this user; this one leaves\n")
      << "no box, one line";
  EXPECT_EQ(fn_sRead(stSecond.xOut), "");
  EXPECT_FALSE(fs::exists(xLog2)) << "the second copy started no game thread";

  // The first one is still there and ends cleanly when asked to close.
  EXPECT_EQ(waitpid(stFirst.iPid, nullptr, WNOHANG), 0);
  kill(stFirst.iPid, SIGTERM);
  EXPECT_EQ(fn_iWait(stFirst), 0) << fn_sRead(stFirst.xErr);
  EXPECT_EQ(fn_sKeyLog(xLog1), "started\nended\nsound shut down\n");
  fs::remove_all(xDir);
}

// The number of different pixels in an X window dump (big-endian header whose first word
// is its own size; 32-bit pixels after the colour map).
long fn_lXwdColours(const fs::path &xFile) {
  const std::string s = fn_sRead(xFile);
  auto fn_ulWord = [&](size_t o) {
    return o + 4 <= s.size() ? (uint32_t(uint8_t(s[o])) << 24) | (uint32_t(uint8_t(s[o + 1])) << 16) |
                                   (uint32_t(uint8_t(s[o + 2])) << 8) | uint32_t(uint8_t(s[o + 3]))
                             : 0u;
  };
  const size_t ulHeader = fn_ulWord(0), ulMapEntries = fn_ulWord(19 * 4), ulBits = fn_ulWord(11 * 4);
  if (ulHeader == 0 || ulBits != 32) return 0;
  std::vector<uint32_t> a_ulPixels;
  for (size_t o = ulHeader + ulMapEntries * 12; o + 4 <= s.size(); o += 4) a_ulPixels.push_back(fn_ulWord(o));
  std::sort(a_ulPixels.begin(), a_ulPixels.end());
  return std::unique(a_ulPixels.begin(), a_ulPixels.end()) - a_ulPixels.begin();
}

// A real window under a private X server.
class VelmoUnderXvfb : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char *szTool : {"Xvfb", "xdotool", "xwininfo"})
      if (!fn_bHaveProgram(szTool)) GTEST_SKIP() << szTool << " is not installed";
    m_xDir = fn_xTempDir("xvfb");
    int a_iPipe[2];
    ASSERT_EQ(pipe(a_iPipe), 0);
    // Xvfb writes the display number it took to the descriptor; it stays open in the child.
    posix_spawn_file_actions_t stActions;
    posix_spawn_file_actions_init(&stActions);
    posix_spawn_file_actions_addclose(&stActions, a_iPipe[0]);
    const std::string sFd = std::to_string(a_iPipe[1]);
    std::vector<std::string> a_sArgs = {"Xvfb", "-displayfd", sFd, "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
    std::vector<char *> a_pArgs;
    for (auto &s : a_sArgs) a_pArgs.push_back(s.data());
    a_pArgs.push_back(nullptr);
    const int iRc = posix_spawnp(&m_iXvfb, "Xvfb", &stActions, nullptr, a_pArgs.data(), environ);
    posix_spawn_file_actions_destroy(&stActions);
    close(a_iPipe[1]);
    ASSERT_EQ(iRc, 0);
    std::string sNumber;
    char c;
    while (read(a_iPipe[0], &c, 1) == 1 && c != '\n') sNumber += c;
    close(a_iPipe[0]);
    ASSERT_FALSE(sNumber.empty()) << "Xvfb gave no display";
    m_sDisplay = ":" + sNumber;
  }
  void TearDown() override {
    if (m_iXvfb > 0) {
      kill(m_iXvfb, SIGTERM);
      waitpid(m_iXvfb, nullptr, 0);
    }
    if (!m_xDir.empty()) fs::remove_all(m_xDir);
  }
  std::string fn_sX(const std::string &sCmd) {
    return TST_fn_sCommandOutput("DISPLAY=" + m_sDisplay + " " + sCmd + " 2>&1");
  }

  pid_t m_iXvfb = -1;
  std::string m_sDisplay;
  fs::path m_xDir;
};

TEST_F(VelmoUnderXvfb, WindowAppearsTakesKeysFromTheServerAndEndsOnEscape) {
  const fs::path xLog = m_xDir / "game.log";
  auto a_sEnv = fn_a_sBaseEnv(m_xDir, xLog);
  a_sEnv.push_back("ZARN_BACKEND=sdl");
  a_sEnv.push_back("DISPLAY=" + m_sDisplay);
  a_sEnv.push_back("ZARN_INPUT_SCRIPT=");
  const stChild stC = fn_stSpawn({fn_sVelmo()}, a_sEnv, m_xDir, "velmo");
  ASSERT_GT(stC.iPid, 0);
  ASSERT_TRUE(fn_bWaitForText(xLog, "started")) << fn_sRead(stC.xErr);

  std::string sId = fn_sX("xdotool search --sync --name '^Corvanta$' | head -n 1");
  while (!sId.empty() && std::isspace(static_cast<unsigned char>(sId.back()))) sId.pop_back();
  ASSERT_FALSE(sId.empty());
  const std::string sInfo = fn_sX("xwininfo -name Corvanta");
  EXPECT_NE(sInfo.find("Width: 640"), std::string::npos) << sInfo;
  EXPECT_NE(sInfo.find("Height: 480"), std::string::npos) << sInfo;
  EXPECT_NE(sInfo.find("IsViewable"), std::string::npos) << sInfo;
  if (fn_bHaveProgram("xprop")) {
    const std::string sClass = fn_sX("xprop -name Corvanta WM_CLASS");
    EXPECT_NE(sClass.find("Fenetre Z9"), std::string::npos) << sClass;
  }

  // Keys go to the window that has the input focus; each is held for a few frames
  // because the game reads the key table once a frame.
  fn_sX("xdotool windowfocus --sync " + sId);
  // Space takes the intro picture away and the game starts its race.
  // The start-up clears the key table once, so Space is pressed until the game sees it.
  for (int i = 0; i < 200 && fn_sRead(xLog).find("key down 0x39") == std::string::npos; ++i)
    fn_sX("xdotool keydown space sleep 0.3 keyup space sleep 0.2");
  EXPECT_TRUE(fn_bWaitForText(xLog, "key up 0x39")) << fn_sRead(xLog);
  // The installation's menu: a click on "Race" starts the race (given again until the race
  // runs: clicks while it loads do nothing).
  const std::string sRace = std::to_string(C_lSampleMenuRaceX) + " " + std::to_string(C_lSampleMenuRaceY);
  for (int i = 0; i < 60 && fn_sRead(xLog).find("player car ") == std::string::npos; ++i)
    fn_sX("xdotool mousemove --window " + sId + " " + sRace + " mousedown 1 sleep 0.3 mouseup 1 sleep 1");
  ASSERT_NE(fn_sRead(xLog).find("player car "), std::string::npos) << "the click on Race started no race";
  // The race loads first: each key is held until the game has seen it.
  fn_sX("xdotool keydown a");
  EXPECT_TRUE(fn_bWaitForText(xLog, "key down 0x1E")) << fn_sRead(xLog);
  fn_sX("xdotool keyup a");
  EXPECT_TRUE(fn_bWaitForText(xLog, "key up 0x1E")) << fn_sRead(xLog);
  fn_sX("xdotool keydown Up");
  EXPECT_TRUE(fn_bWaitForText(xLog, "key down 0xC8")) << fn_sRead(xLog);
  fn_sX("xdotool keyup Up");
  // A slow frame could see Up's release and Escape's press at once; the log would then
  // list them in scan-code order.
  EXPECT_TRUE(fn_bWaitForText(xLog, "key up 0xC8")) << fn_sRead(xLog);

  // Each key is held until the game log shows the car with its control, so a slow frame
  // cannot miss it; the lines of the press and of the release give the car then.
  auto fn_stWaitForControls = [&](size_t ulFrom, auto fn_bWanted) {
    for (int i = 0; i < 1200; ++i) {
      const std::vector<stCarLine> a_st = fn_a_stPlayerCar(xLog);
      for (size_t k = ulFrom; k < a_st.size(); ++k)
        if (fn_bWanted(a_st[k].uControls)) return std::make_pair(a_st[k], a_st.size());
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "no such line in the log:\n" << fn_sRead(xLog);
    return std::make_pair(stCarLine{}, size_t{0});
  };
  // The car's line before the press, the press's line and the release's line.
  auto fn_astPress = [&](const std::string &sKey, unsigned uBit, double dHoldSeconds) {
    const std::vector<stCarLine> a_stBefore = fn_a_stPlayerCar(xLog);
    const size_t ulBefore = a_stBefore.size();
    fn_sX("xdotool keydown " + sKey);
    const auto [stDown, ulAt] = fn_stWaitForControls(ulBefore, [&](unsigned u) { return (u & uBit) != 0; });
    std::this_thread::sleep_for(std::chrono::duration<double>(dHoldSeconds));
    fn_sX("xdotool keyup " + sKey);
    const auto [stUp, ulEnd] = fn_stWaitForControls(ulAt, [&](unsigned u) { return (u & uBit) == 0; });
    return std::make_tuple(a_stBefore.empty() ? stCarLine{} : a_stBefore.back(), stDown, stUp);
  };
  // The race runs once the log speaks of the player's car (once a second).
  fn_stWaitForControls(0, [](unsigned) { return true; });
  // With A held the car waits for the start lights, then runs until the log shows it
  // above 60 km/h.
  fn_sX("xdotool keydown a");
  bool bRunning = false;
  for (int i = 0; i < 600 && !bRunning; ++i) {
    std::this_thread::sleep_for(200ms);
    const std::vector<stCarLine> a_st = fn_a_stPlayerCar(xLog);
    bRunning = !a_st.empty() && a_st.back().dSpeed > 60;
  }
  ASSERT_TRUE(bRunning) << fn_sRead(xLog);
  // The window shows the race: the X server's copy of it holds many colours.
  if (fn_bHaveProgram("xwd")) {
    const fs::path xShot = m_xDir / "window.xwd";
    fn_sX("xwd -silent -id " + sId + " -out " + xShot.string());
    EXPECT_GT(fn_lXwdColours(xShot), 200) << "the window shows no race frame";
  }
  // Z brakes: after a second on the brake the car is much slower than when it was pressed.
  // The speed is taken from the line of A's release: the racing car sheds 20 km/h in the
  // first (slow) frame on the brake, before the press's own line is written.
  const size_t ulBeforeRelease = fn_a_stPlayerCar(xLog).size();
  fn_sX("xdotool keyup a");
  const auto [stCoast, ulCoast] = fn_stWaitForControls(ulBeforeRelease, [](unsigned u) { return (u & 17u) == 0; });
  const auto [stBrakeBefore, stBrakeDown, stBrakeUp] = fn_astPress("z", 16u, 1.0);
  EXPECT_EQ(stBrakeDown.uControls, 16u);
  EXPECT_EQ(stBrakeUp.uControls & 17u, 0u);
  EXPECT_GT(stCoast.dSpeed, 40) << fn_sRead(xLog);
  EXPECT_LT(stBrakeUp.dSpeed, stCoast.dSpeed - 15) << fn_sRead(xLog);

  // Comma and full stop each hold one steering bit and turn the front wheels their way (the
  // wheels stay where the keys leave them, so this comes last, the car stopped first).
  // The frame that first sees a key already turns the wheels by its whole time step, which
  // on a slow frame (up to 0.46 s) brings them to the lock: a turn is measured from the car's
  // line before the press to the release's line.
  fn_astPress("z", 16u, 2.0);
  const auto [stLeftBefore, stLeftDown, stLeftUp] = fn_astPress("comma", 12u, 0.3);
  const auto [stRightBefore, stRightDown, stRightUp] = fn_astPress("period", 12u, 0.3);
  const unsigned uLeft = stLeftDown.uControls & 12u, uRight = stRightDown.uControls & 12u;
  EXPECT_TRUE((uLeft == 4 && uRight == 8) || (uLeft == 8 && uRight == 4)) << uLeft << " " << uRight;
  EXPECT_EQ(stLeftBefore.uControls & 12u, 0u);
  EXPECT_EQ(stRightBefore.uControls & 12u, 0u);
  const double dLeft = stLeftUp.dSteer - stLeftBefore.dSteer, dRight = stRightUp.dSteer - stRightBefore.dSteer;
  EXPECT_GT(std::abs(dLeft), 0.01) << fn_sRead(xLog);
  EXPECT_GT(std::abs(dRight), 0.01) << fn_sRead(xLog);
  EXPECT_LT(dLeft * dRight, 0) << dLeft << " " << dRight;
  // Each key leaves the wheels on its own side.
  EXPECT_LT(stLeftUp.dSteer * stRightUp.dSteer, 0) << stLeftUp.dSteer << " " << stRightUp.dSteer;

  fn_sX("xdotool keydown Escape");
  EXPECT_TRUE(fn_bWaitForText(xLog, "key down 0x01")) << fn_sRead(xLog);
  fn_sX("xdotool keyup Escape");
  // Escape leaves the race for the menu, whose "Quit" ends the game.
  const std::string sQuit = std::to_string(C_lSampleMenuQuitX) + " " + std::to_string(C_lSampleMenuQuitY);
  for (int i = 0; i < 60 && !fn_bEnded(stC); ++i)
    fn_sX("xdotool mousemove --window " + sId + " " + sQuit + " mousedown 1 sleep 0.3 mouseup 1 sleep 0.7");
  EXPECT_EQ(fn_iWait(stC), 0) << fn_sRead(stC.xErr);
  // The game may see Escape's release on its way out.
  const std::string sLog = fn_sKeyLog(xLog);
  EXPECT_TRUE(sLog.find("key down 0x01\nquit\nended\nsound shut down\n") != std::string::npos ||
              sLog.find("key down 0x01\nkey up 0x01\nquit\nended\nsound shut down\n") != std::string::npos)
      << sLog;
}

} // namespace
