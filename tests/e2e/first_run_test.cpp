// What a new user meets: --help and wrong switches or settings of every program, the
// installation checks of the tools, the headless start line, boardview's PNG frame and
// its prompt end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts the built programs as child processes and checks their exit status, their two output
// streams and the files they leave behind. Each test makes a folder with fn_xFreshDir, hands it to
// fn_stRun as the child's working folder and judges the stRun that comes back. The switch cases
// run from one table; the tests that need an installation run sampledata first and point the next
// program at what it wrote. The folder is removed on a test's last line, so a test that stops at a
// failed ASSERT leaves its folder behind.
extern char **environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The texts are filled only for a child that ended within the time limit; with iExit -1 both stay
// empty.
struct stRun {
  int iExit = -1; // -1: had to be killed
  std::string sOut, sErr;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string fn_sRead(const fs::path &xPath) {
  std::ifstream xIn(xPath, std::ios::binary);
  std::stringstream xS;
  xS << xIn.rdbuf();
  return xS.str();
}

// The process id keeps test processes running at the same time apart. Within one process the same
// tag gives the same folder and wipes it, so each test needs a tag of its own.
fs::path fn_xFreshDir(const std::string &sTag) {
  const fs::path xDir = fs::temp_directory_path() / ("zarn_first_" + sTag + "_" + std::to_string(getpid()));
  fs::remove_all(xDir);
  fs::create_directories(xDir);
  return xDir;
}

// Runs a program of the build in xDir with extra environment entries ("NAME=value"
// replaces, "NAME" removes); once its stderr shows szTermAfter (when given) it gets SIGTERM.
stRun fn_stRun(const std::vector<std::string> &a_sArgs, const std::vector<std::string> &a_sEnv, const fs::path &xDir,
               const char *szTermAfter = nullptr) {
  std::vector<std::string> a_sFull;
  for (char **p = environ; *p; ++p) {
    const std::string sEntry = *p;
    bool bDrop = false;
    for (const auto &sOver : a_sEnv) {
      const std::string sName = sOver.substr(0, sOver.find('='));
      // The "=" is part of the comparison, so that an override of ZARN_AUDIO drops
      // "ZARN_AUDIO=sdl" but keeps "ZARN_AUDIO_CAPTURE=x.wav".
      if (sEntry.compare(0, sName.size() + 1, sName + "=") == 0) bDrop = true;
    }
    if (!bDrop) a_sFull.push_back(sEntry);
  }
  // Overrides are not compared with each other: a name given twice would reach the child twice.
  for (const auto &sOver : a_sEnv)
    if (sOver.find('=') != std::string::npos) a_sFull.push_back(sOver);
  const std::string sProgram = std::string(ZARN_BIN_DIR) + "/" + a_sArgs[0];
  std::vector<char *> a_pArgs{const_cast<char *>(sProgram.c_str())}, a_pEnv;
  for (size_t i = 1; i < a_sArgs.size(); ++i) a_pArgs.push_back(const_cast<char *>(a_sArgs[i].c_str()));
  a_pArgs.push_back(nullptr);
  // The pointers refer into the strings of a_sFull, so the list must be complete before this loop
  // and stay unchanged until the spawn; adding an entry later could move the strings.
  for (auto &s : a_sFull) a_pEnv.push_back(s.data());
  a_pEnv.push_back(nullptr);
  const fs::path xOut = xDir / "run.out", xErr = xDir / "run.err";
  posix_spawn_file_actions_t stActions;
  posix_spawn_file_actions_init(&stActions);
  // Output goes to files and not to pipes, so a child that writes much never blocks while the loop
  // below only waits for its end.
  posix_spawn_file_actions_addopen(&stActions, 1, xOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&stActions, 2, xErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The working folder is xDir: whatever a program writes by mistake lands there.
  const fs::path xOld = fs::current_path();
  // The child inherits the current folder at the moment of the spawn. The change holds for the
  // whole test process, so it is undone right after, and fn_stRun must not run on two threads at
  // once.
  fs::current_path(xDir);
  pid_t iPid = -1;
  const int iRc = posix_spawn(&iPid, sProgram.c_str(), &stActions, nullptr, a_pArgs.data(), a_pEnv.data());
  fs::current_path(xOld);
  posix_spawn_file_actions_destroy(&stActions);
  stRun stR;
  // A failed spawn leaves no child to wait for; it is reported as -1 too.
  if (iRc != 0) return stR;
  const auto xStart = std::chrono::steady_clock::now();
  bool bTermSent = false;
  int iStatus = 0;
  // With WNOHANG the call returns 0 as long as the child runs, and its process id once it has
  // ended and iStatus is set.
  while (waitpid(iPid, &iStatus, WNOHANG) == 0) {
    const auto xNow = std::chrono::steady_clock::now();
    // The error file is read again on each pass until the text appears; the flag then keeps the
    // signal to a single one. If the text never comes, no SIGTERM is sent and a child that does
    // not end by itself runs into the guard.
    if (szTermAfter && !bTermSent && fn_sRead(xErr).find(szTermAfter) != std::string::npos) {
      kill(iPid, SIGTERM);
      bTermSent = true;
    }
    // Only a guard against a hung child; nothing here measures speed.
    if (xNow - xStart > 120s) {
      // SIGKILL cannot be caught, so the blocking wait that follows returns and reaps the child.
      // This way out keeps run.out and run.err in xDir.
      kill(iPid, SIGKILL);
      waitpid(iPid, &iStatus, 0);
      return stR;
    }
    std::this_thread::sleep_for(10ms);
  }
  // An end by signal gets a value no exit status can have: SIGTERM (15) left unhandled gives
  // -1015, while a normal end gives 0 to 255.
  stR.iExit = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1000 - WTERMSIG(iStatus);
  stR.sOut = fn_sRead(xOut);
  stR.sErr = fn_sRead(xErr);
  // The switch test lists what is left in the folder, so the two capture files must be gone by
  // then.
  fs::remove(xOut);
  fs::remove(xErr);
  return stR;
}

// szName goes into both the test's name and its folder's, so it must be unique and hold only
// letters, digits and underscores. The first of a_sArgs is the program, without its folder.
struct stSwitchCase {
  const char *szName;
  std::vector<std::string> a_sArgs;
  std::vector<std::string> a_sEnv;
  int iExit;
  const char *szOut; // found in stdout ("" = stdout empty)
  const char *szErr; // found in stderr, which is one line ("" = stderr empty)
};

// Status 0 goes with help and version, 2 with a wrong switch or setting, 1 with a missing
// installation. Some values sit just past the limit: 12 teams where 11 are allowed, and a seed of
// 4294967296, which is 2^32 and one more than 32 bits hold.
const stSwitchCase C_a_stSwitchCases[] = {
    {"velmo_help", {"velmo", "--help"}, {}, 0, "usage: velmo", ""},
    {"velmo_unknown", {"velmo", "--fullscreen"}, {}, 2, "", "velmo: unknown switch \"--fullscreen\""},
    {"velmo_empty_input", {"velmo", "-input:"}, {}, 2, "", "-input: needs a file name"},
    {"velmo_bad_backend", {"velmo"}, {"ZARN_BACKEND=window"}, 2, "", "ZARN_BACKEND=window is not valid"},
    {"velmo_sdl_no_display", {"velmo"}, {"ZARN_BACKEND=sdl", "DISPLAY", "WAYLAND_DISPLAY"}, 2, "", "needs a display"},
    {"velmo_bad_threads", {"velmo"}, {"ZARN_BOARD_THREADS=many"}, 2, "", "ZARN_BOARD_THREADS=many is not valid"},
    {"velmo_bad_layout", {"velmo"}, {"ZARN_KEYBOARD_LAYOUT=dvorak"}, 2, "", "ZARN_KEYBOARD_LAYOUT=dvorak"},
    {"velmo_bad_answer", {"velmo"}, {"ZARN_BOX_ANSWER=maybe"}, 2, "", "ZARN_BOX_ANSWER=maybe"},
    {"velmo_missing_frame_dir", {"velmo"}, {"ZARN_FRAME_DIR=no/such/folder"}, 2, "", "ZARN_FRAME_DIR=no/such/folder"},
    {"velmo_bad_seed", {"velmo"}, {"ZARN_RACE_SEED=4294967296"}, 2, "", "ZARN_RACE_SEED=4294967296 is not valid"},
    {"sampledata_help", {"sampledata", "--help"}, {}, 0, "usage: sampledata [switches] FOLDER", ""},
    {"sampledata_unknown", {"sampledata", "--force", "x"}, {}, 2, "", "unknown switch \"--force\""},
    {"sampledata_bad_teams",
     {"sampledata", "--teams", "12", "x"},
     {},
     2,
     "",
     "--teams takes a whole number from 1 to 11"},
    {"sampledata_no_teams", {"sampledata", "x", "--teams"}, {}, 2, "", "--teams takes a whole number from 1 to 11"},
    {"sampledata_two_folders", {"sampledata", "x", "y"}, {}, 2, "", "give one folder"},
    {"sampledata_no_folder", {"sampledata"}, {}, 2, "", "give one folder"},
    {"drive_help", {"drive", "--help"}, {}, 0, "hash of the final state", ""},
    {"drive_unknown", {"drive", "--fast"}, {}, 2, "", "unknown switch \"--fast\""},
    {"drive_bad_cars", {"drive", "--cars", "40"}, {}, 2, "", "--cars takes a whole number from 1 to 22"},
    {"drive_missing_value", {"drive", "--seconds"}, {}, 2, "", "--seconds needs a value"},
    {"drive_no_installation", {"drive", "--install", "empty"}, {}, 1, "", "holds no complete sample installation"},
    {"boardview_help", {"boardview", "--help"}, {}, 0, "--frame FILE.png", ""},
    {"boardview_unknown", {"boardview", "--fullscreen"}, {}, 2, "", "unknown switch \"--fullscreen\""},
    {"velmo_version", {"velmo", "--version"}, {}, 0, "velmo 0.1.0 (", ""},
    {"sampledata_version", {"sampledata", "--version"}, {}, 0, "sampledata 0.1.0 (", ""},
    {"drive_version", {"drive", "--version"}, {}, 0, "drive 0.1.0 (", ""},
    {"race_version", {"race", "--version"}, {}, 0, "race 0.1.0 (", ""},
    {"boardview_version", {"boardview", "--version"}, {}, 0, "boardview 0.1.0 (", ""},
    {"boardview_bad_hold", {"boardview", "--hold-ms", "soon"}, {}, 2, "", "--hold-ms takes a number"},
    {"boardview_frame_missing_folder",
     {"boardview", "--frame", "no/such/scene.png"},
     {},
     2,
     "",
     "boardview: --frame no/such/scene.png cannot be written: its folder does not exist"},
};

class FirstRunSwitches : public ::testing::TestWithParam<stSwitchCase> {};

// The configuration folder named here is not created beforehand, so a program that made it would
// show up in the listing at the end.
TEST_P(FirstRunSwitches, AnswerWithUsageOrOneLineAndTheExitStatus) {
  const stSwitchCase &stCase = GetParam();
  const fs::path xDir = fn_xFreshDir(stCase.szName);
  fs::create_directories(xDir / "empty");
  std::vector<std::string> a_sEnv = stCase.a_sEnv;
  a_sEnv.push_back("XDG_RUNTIME_DIR=" + xDir.string());
  a_sEnv.push_back("ZARN_CONFIG_DIR=" + (xDir / "config").string());
  const stRun stR = fn_stRun(stCase.a_sArgs, a_sEnv, xDir);
  EXPECT_EQ(stR.iExit, stCase.iExit) << stR.sErr;
  // An empty expectation needs its own branch: a search for "" succeeds in every text and would
  // let unexpected output pass.
  if (*stCase.szOut) EXPECT_NE(stR.sOut.find(stCase.szOut), std::string::npos) << stR.sOut;
  else EXPECT_EQ(stR.sOut, "");
  if (*stCase.szErr) {
    EXPECT_NE(stR.sErr.find(stCase.szErr), std::string::npos) << stR.sErr;
    EXPECT_EQ(std::count(stR.sErr.begin(), stR.sErr.end(), '\n'), 1) << stR.sErr;
  } else {
    EXPECT_EQ(stR.sErr, "");
  }
  // Nothing was written where the program ran (a switch is never taken for a folder)
  // and the empty folder stays empty (no data folders created, no CD asked for).
  std::vector<std::string> a_sLeft;
  for (const auto &xEntry : fs::directory_iterator(xDir)) a_sLeft.push_back(xEntry.path().filename().string());
  // The directory iterator gives no fixed order, which does not matter with a single expected
  // name.
  EXPECT_EQ(a_sLeft, std::vector<std::string>{"empty"});
  EXPECT_TRUE(fs::is_empty(xDir / "empty"));
  fs::remove_all(xDir);
}

INSTANTIATE_TEST_SUITE_P(Programs, FirstRunSwitches, ::testing::ValuesIn(C_a_stSwitchCases),
                         [](const auto &xInfo) { return std::string(xInfo.param.szName); });

TEST(FirstRun, HeadlessVelmoSaysWhatItRunsAndHowToStop) {
  const fs::path xDir = fn_xFreshDir("headless_line");
  ASSERT_EQ(fn_stRun({"sampledata", (xDir / "install").string()}, {}, xDir).iExit, 0);
  const std::vector<std::string> a_sEnv = {
      "ZARN_BACKEND=headless", "ZARN_INPUT_SCRIPT", "XDG_RUNTIME_DIR=" + xDir.string(),
      "ZARN_CONFIG_DIR=" + (xDir / "install" / "config").string(), "ZARN_GAME_LOG=" + (xDir / "game.log").string()};
  // The awaited words are part of the start line itself, so SIGTERM goes out only after that line
  // is written. Status 0 then shows that the program handled the signal; being killed by it would
  // give -1015.
  const stRun stR = fn_stRun({"velmo"}, a_sEnv, xDir, "until stopped");
  EXPECT_EQ(stR.iExit, 0) << stR.sErr;
  EXPECT_NE(stR.sErr.find("velmo: running headless (no window, no input) until stopped with Ctrl-C or SIGTERM"),
            std::string::npos)
      << stR.sErr;
  fs::remove_all(xDir);
}

TEST(FirstRun, SampledataKeepsTheUsersConfigurationAndDriveReadsTheInstallation) {
  const fs::path xDir = fn_xFreshDir("sample");
  const fs::path xInstall = xDir / "install";
  ASSERT_EQ(fn_stRun({"sampledata", xInstall.string()}, {}, xDir).iExit, 0);
  EXPECT_TRUE(fs::exists(xInstall / ".sampledata-complete"));
  const fs::path xIni = xInstall / "config" / "Orvane" / "Orvan.ini";
  ASSERT_TRUE(fs::exists(xIni));
  // A line the user added and a language they chose survive a second write.
  std::ofstream(xIni, std::ios::app) << "; my note\n";
  // Opened without append, so the whole content becomes this one line and can be compared exactly
  // after the second write.
  std::ofstream(xInstall / "Langue.CFG") << "French\n";
  ASSERT_EQ(fn_stRun({"sampledata", xInstall.string()}, {}, xDir).iExit, 0);
  EXPECT_NE(fn_sRead(xIni).find("; my note"), std::string::npos) << fn_sRead(xIni);
  EXPECT_NE(fn_sRead(xIni).find("Directory=" + xInstall.string() + "/"), std::string::npos) << fn_sRead(xIni);
  EXPECT_EQ(fn_sRead(xInstall / "Langue.CFG"), "French\n");
  const stRun stDrive = fn_stRun({"drive", "--install", xInstall.string(), "--seconds", "2", "--quiet"}, {}, xDir);
  EXPECT_EQ(stDrive.iExit, 0) << stDrive.sErr;
  // A reverse search limited to position 0 gives 0 only if the output begins with "hash=".
  EXPECT_EQ(stDrive.sOut.rfind("hash=", 0), 0u) << stDrive.sOut;
  fs::remove_all(xDir);
}

TEST(FirstRun, BoardviewWritesAPngAndEndsPromptlyOnSigterm) {
  const fs::path xDir = fn_xFreshDir("boardview");
  const std::vector<std::string> a_sEnv = {"ZARN_BACKEND=headless", "XDG_RUNTIME_DIR=" + xDir.string()};
  // No text to wait for is given: the program has to end by itself after its 600 ms. The relative
  // file name lands in xDir, the child's working folder.
  const stRun stHold = fn_stRun({"boardview", "--frame", "scene.png", "--hold-ms", "600"}, a_sEnv, xDir);
  EXPECT_EQ(stHold.iExit, 0) << stHold.sErr;
  const std::string sPng = fn_sRead(xDir / "scene.png");
  ASSERT_GE(sPng.size(), 8u);
  // The eight bytes of the PNG signature: 0x89, the letters PNG, CR LF, 0x1A and LF.
  EXPECT_EQ(sPng.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // No hold: it runs until told to stop, and SIGTERM closes it like its close box.
  const stRun stTerm = fn_stRun({"boardview"}, a_sEnv, xDir, "boardview: showing");
  EXPECT_EQ(stTerm.iExit, 0) << stTerm.sErr;
  fs::remove_all(xDir);
}

} // namespace
