// velmo started headless where it cannot run: each failure gives its exit status and one
// message naming the file, folder or setting, and leaves the installation as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/plat_version.h"
#include "tests/support/input_script.h"
#include "tests/support/run_program.h"
#include "tests/support/test_folder.h"
#include "tools/writers/menu_sample_run.h"

namespace {

namespace fs = std::filesystem;

// Every file of a folder with its content: what a run must leave as it found it. The sound
// engine's own reports (SNDdbg0.txt, sndmemrp.txt), written in the current folder on every
// run, are not the installation's.
std::map<std::string, std::string> fn_mapTree(const fs::path &xRoot) {
  std::map<std::string, std::string> map;
  for (const auto &xEntry : fs::recursive_directory_iterator(xRoot))
    if (xEntry.is_regular_file() && xEntry.path().filename() != "SNDdbg0.txt" &&
        xEntry.path().filename() != "sndmemrp.txt")
      map[fs::relative(xEntry.path(), xRoot).string()] = TST_fn_sReadFile(xEntry.path().string());
    else if (xEntry.is_directory()) // a folder made is a change too
      map[fs::relative(xEntry.path(), xRoot).string() + "/"] = "";
  return map;
}

size_t fn_ulCount(const std::string &s, const std::string &sPart) {
  size_t ulN = 0;
  for (size_t ulAt = s.find(sPart); ulAt != std::string::npos; ulAt = s.find(sPart, ulAt + 1)) ++ulN;
  return ulN;
}

struct stFailCase {
  const char *szName;
  // Spoils the installation (or not); returns extra environment entries.
  std::function<std::vector<std::string>(const fs::path &xInstall, const fs::path &xDir)> fn_Prepare;
  int iExit;
  const char *szMessage;    // found exactly once on stderr
  bool bSecondCopy = false; // started while a first copy runs on the same installation
};

const stFailCase C_a_stCases[] = {
    {"no_ini",
     [](const fs::path &, const fs::path &xDir) {
       return std::vector<std::string>{"ZARN_CONFIG_DIR=" + (xDir / "elsewhere").string()};
     },
     1, "velmo: no installation: the ini file"},
    {"no_directory_line",
     [](const fs::path &xInstall, const fs::path &) {
       std::ofstream(xInstall / "config" / "Orvane" / "Orvan.ini") << "[Z9]\nZ9TMP_NBTOURS=1\n";
       return std::vector<std::string>{};
     },
     1, "has no Directory= line in its [Z9] section; run ./run.sh"},
    {"installation_folder_gone",
     [](const fs::path &xInstall, const fs::path &) {
       std::ofstream(xInstall / "config" / "Orvane" / "Orvan.ini")
           << "[Z9]\nDirectory=" << xInstall.string() << "-gone/\n";
       return std::vector<std::string>{};
     },
     1, "-gone/ (Directory= in "},
    {"intro_picture_deleted",
     [](const fs::path &xInstall, const fs::path &) {
       fs::remove(xInstall / "Z9Data" / "Images" / "intro.bmp");
       return std::vector<std::string>{};
     },
     1, "lacks Z9Data\\Images\\intro.bmp; run ./run.sh, or write an installation with \"sampledata FOLDER\""},
    {"intro_picture_empty",
     [](const fs::path &xInstall, const fs::path &) {
       fs::resize_file(xInstall / "Z9Data" / "Images" / "intro.bmp", 0);
       return std::vector<std::string>{};
     },
     1,
     "holds an empty Z9Data\\Images\\intro.bmp; run ./run.sh, or write an installation with \"sampledata FOLDER\" and "
     "start "
     "again\n"},
    {"damaged_circuit",
     [](const fs::path &xInstall, const fs::path &xDir) {
       fs::resize_file(xInstall / "Z9DataB" / "Circuits" / "Ovalia.TR6", 100);
       // The race is started from the menu: a click on "Race", given again for a slow start.
       std::ofstream(xDir / "race.txt") << TST_fn_sClicks(C_lSampleMenuRaceX, C_lSampleMenuRaceY, 300, 5);
       return std::vector<std::string>{"ZARN_INPUT_SCRIPT=" + (xDir / "race.txt").string()};
     },
     1, "[box] Corvanta Fatal error: The data file Ovalia.TR6 is damaged"},
    {"cancel_on_the_cd_prompt",
     [](const fs::path &xInstall, const fs::path &) {
       fs::remove(xInstall / "Z9DataB" / "Dicos" / "English" / "DIC_ERR.BMD");
       return std::vector<std::string>{"ZARN_BOX_ANSWER=cancel"};
     },
     1, "velmo: Z9DataB\\Dicos\\English\\DIC_ERR.BMD is neither in the installation"},
    {"second_copy", [](const fs::path &, const fs::path &) { return std::vector<std::string>{}; }, 1,
     "/config; this one leaves (a second copy runs with a folder of its own: ZARN_CONFIG_DIR)\n", true},
    {"bad_audio_setting", [](const fs::path &, const fs::path &) { return std::vector<std::string>{"ZARN_AUDIO=foo"}; },
     2, "velmo: ZARN_AUDIO=foo is not valid: use sdl, null, capture or manual"},
    {"game_log_in_a_missing_folder",
     [](const fs::path &, const fs::path &xDir) {
       return std::vector<std::string>{"ZARN_GAME_LOG=" + (xDir / "no" / "game.log").string()};
     },
     2, "/no/game.log is not valid: its folder does not exist"},
    {"audio_capture_into_a_missing_folder",
     [](const fs::path &, const fs::path &) {
       return std::vector<std::string>{"ZARN_AUDIO=capture", "ZARN_AUDIO_CAPTURE=no/such/sound.wav"};
     },
     2, "ZARN_AUDIO_CAPTURE=no/such/sound.wav is not valid: its folder does not exist"},
    {"game_log_in_a_file_of_the_system",
     [](const fs::path &, const fs::path &) { return std::vector<std::string>{"ZARN_GAME_LOG=/proc/version"}; }, 2,
     "velmo: ZARN_GAME_LOG=/proc/version is not valid: it is a file of the system"},
    {"missing_input_script",
     [](const fs::path &, const fs::path &xDir) {
       return std::vector<std::string>{"ZARN_INPUT_SCRIPT=" + (xDir / "none.txt").string()};
     },
     2, "/none.txt: cannot be read: No such file or directory; name an input script with -input:FILE"},
    {"input_script_with_a_line_that_is_no_event",
     [](const fs::path &, const fs::path &xDir) {
       std::ofstream(xDir / "bad.txt") << "100 key down 0x1E\n300 key sideways 0x1E\n";
       return std::vector<std::string>{"ZARN_INPUT_SCRIPT=" + (xDir / "bad.txt").string()};
     },
     2, "/bad.txt:2: not an event line: 300 key sideways 0x1E; name an input script"},
};

class VelmoFailedStart : public ::testing::TestWithParam<stFailCase> {};

TEST_P(VelmoFailedStart, EndsWithItsStatusAndOneMessageAndTouchesNothing) {
  const stFailCase &stCase = GetParam();
  const fs::path xDir = TST_fn_szFreshFolder("failed_start_");
  const fs::path xInstall = xDir / "install";
  const TST_stRun stSample = TST_fn_stRunProgram({"sampledata", xInstall.string()}, {}, xDir.string());
  ASSERT_EQ(stSample.iExit, 0) << stSample.sErr;
  std::vector<std::string> a_sEnv = {"ZARN_BACKEND=headless",
                                     "ZARN_INPUT_SCRIPT",
                                     "ZARN_BOX_ANSWER",
                                     "ZARN_AUDIO",
                                     "ZARN_GAME_LOG",
                                     "XDG_RUNTIME_DIR=" + xDir.string(),
                                     "ZARN_CONFIG_DIR=" + (xInstall / "config").string()};
  for (const std::string &s : stCase.fn_Prepare(xInstall, xDir)) {
    const std::string sName = s.substr(0, s.find('='));
    std::erase_if(a_sEnv, [&](const std::string &sOld) { return sOld.substr(0, sOld.find('=')) == sName; });
    a_sEnv.push_back(s);
  }
  // A first copy holds the lock until it is stopped; its output goes to a folder of its own.
  const std::string szFirst = TST_fn_szFreshFolder("failed_start_first_");
  int iFirst = -1;
  if (stCase.bSecondCopy) {
    iFirst = TST_fn_iStartProgram({"velmo"}, a_sEnv, xInstall.string(), szFirst + "/out", szFirst + "/err");
    ASSERT_GT(iFirst, 0);
    ASSERT_TRUE(TST_fn_bWaitForText(szFirst + "/err", "running headless")) << TST_fn_sReadFile(szFirst + "/err");
  }
  const auto mapBefore = fn_mapTree(xDir);

  const TST_stRun stR = TST_fn_stRunProgram({"velmo"}, a_sEnv, xInstall.string(), nullptr, 60);
  if (stCase.bSecondCopy) { EXPECT_EQ(TST_fn_iStopProgram(iFirst), 0) << TST_fn_sReadFile(szFirst + "/err"); }
  EXPECT_EQ(stR.iExit, stCase.iExit) << stR.sErr;
  EXPECT_EQ(fn_ulCount(stR.sErr, stCase.szMessage), 1u) << stR.sErr;
  // A wrong setting is said in one line, before the program says what it runs.
  if (stCase.iExit == 2) { EXPECT_EQ(std::count(stR.sErr.begin(), stR.sErr.end(), '\n'), 1) << stR.sErr; }
  EXPECT_EQ(stR.sErr.find("error box before the error texts are loaded"), std::string::npos) << stR.sErr;
  EXPECT_EQ(stR.sOut, "");
  // Nothing written, nothing lost: the ini and the sample are as they were (but for what a
  // running first copy writes as it plays).
  if (stCase.bSecondCopy) return;
  const auto mapAfter = fn_mapTree(xDir);
  std::string sChanged;
  for (const auto &[sName, sContent] : mapAfter)
    if (!mapBefore.contains(sName) || mapBefore.at(sName) != sContent) sChanged += sName + " ";
  for (const auto &[sName, sContent] : mapBefore)
    if (!mapAfter.contains(sName)) sChanged += sName + " (gone) ";
  EXPECT_EQ(sChanged, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, VelmoFailedStart, ::testing::ValuesIn(C_a_stCases),
                         [](const auto &xInfo) { return std::string(xInfo.param.szName); });

// sampledata on a disk that takes no more (a file-size limit stands for it) and over a file
// standing where a folder goes: one line names the file and the system's reason.
TEST(SampledataWriteFailure, NamesTheFileAndTheSystemsReason) {
  const fs::path xDir = TST_fn_szFreshFolder("sampledata_full_");
  struct stCase {
    const char *szName;
    std::string sCommand;
    std::string sReason;
  };
  const std::string sTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  std::ofstream(xDir / "plain_file") << "not a folder\n";
  const stCase a_stCases[] = {
      {"full", "ulimit -f 1; trap '' XFSZ; exec '" + sTool + "' '" + (xDir / "full").string() + "'", "File too large"},
      {"file_for_a_folder", "exec '" + sTool + "' '" + (xDir / "plain_file" / "install").string() + "'",
       "Not a directory"},
  };
  for (const stCase &stC : a_stCases) {
    const TST_stRun stR = TST_fn_stRunProgram({"/bin/sh", "-c", stC.sCommand}, {}, xDir.string());
    EXPECT_EQ(stR.iExit, 1) << stC.szName << ": " << stR.sErr;
    EXPECT_EQ(std::count(stR.sErr.begin(), stR.sErr.end(), '\n'), 1) << stC.szName << ": " << stR.sErr;
    EXPECT_EQ(stR.sErr.rfind("sampledata: cannot ", 0), 0u) << stR.sErr;
    // "...: <the file>: <reason>", the file inside the folder it was asked to write.
    const std::string sFolder = (xDir / stC.szName).string();
    const size_t ulFile = stR.sErr.find(": " + (stC.szName == std::string("full") ? sFolder : xDir.string()) + "/");
    EXPECT_NE(ulFile, std::string::npos) << stC.szName << ": " << stR.sErr;
    EXPECT_NE(stR.sErr.find(": " + stC.sReason + "\n"), std::string::npos) << stC.szName << ": " << stR.sErr;
  }
}

// An installation whose sound drivers come from another kind of build (written by another
// build's sampledata): velmo takes the drivers of its own build beside it and says so in one
// line, instead of stopping at their load.
TEST(VelmoDrivers, OfAnotherBuildTheProgramsOwnAreTaken) {
  const fs::path xDir = TST_fn_szFreshFolder("drivers_kind_");
  const fs::path xInstall = xDir / "install";
  const TST_stRun stSample = TST_fn_stRunProgram({"sampledata", xInstall.string()}, {}, xDir.string());
  ASSERT_EQ(stSample.iExit, 0) << stSample.sErr;
  const fs::path xDriver = xInstall / "Qvx" / "dll" / "mmsndbvd.dll";
  std::string sBytes = TST_fn_sReadFile(xDriver.string());
  const std::string sMark = std::string("zarn-build-kind:") + PLT_fn_szBuildKind();
  std::string sOther = "zarn-build-kind:other";
  sOther.resize(sMark.size(), '\0');
  size_t ulMarks = 0;
  for (size_t ulAt = sBytes.find(sMark + '\0'); ulAt != std::string::npos; ulAt = sBytes.find(sMark + '\0', ulAt))
    sBytes.replace(ulAt, sMark.size(), sOther), ++ulMarks;
  ASSERT_GE(ulMarks, 1u) << "the installed driver carries its build's mark";
  std::ofstream(xDriver, std::ios::binary | std::ios::trunc) << sBytes;
  std::ofstream(xDir / "close.txt") << "300 close\n";

  const TST_stRun stR =
      TST_fn_stRunProgram({"velmo", "-input:" + (xDir / "close.txt").string()},
                          {"ZARN_BACKEND=headless", "ZARN_INPUT_SCRIPT", "ZARN_AUDIO=null",
                           "XDG_RUNTIME_DIR=" + xDir.string(), "ZARN_CONFIG_DIR=" + (xInstall / "config").string()},
                          xInstall.string(), nullptr, 60);
  EXPECT_EQ(stR.iExit, 0) << stR.sErr;
  const std::string sLine = xDriver.string() + " is of the other build and this program of the " +
                            PLT_fn_szBuildKind() + " build: " + ZARN_BIN_DIR + "/mmsndbvd.dll is loaded instead";
  EXPECT_EQ(fn_ulCount(stR.sErr, sLine), 1u) << stR.sErr;
  EXPECT_EQ(stR.sErr.find("cannot load"), std::string::npos) << stR.sErr;
}

// Drivers of a build that differs from velmo's only in its configuration or its profile (a
// plain build's sampledata, a profile-guided velmo) are the same code for the loader: they
// are loaded as they are, without a line.
TEST(VelmoDrivers, OfABuildWithTheSameSanitizersTheyAreLoadedAsTheyAre) {
  const fs::path xDir = TST_fn_szFreshFolder("drivers_same_kind_");
  const fs::path xInstall = xDir / "install";
  const TST_stRun stSample = TST_fn_stRunProgram({"sampledata", xInstall.string()}, {}, xDir.string());
  ASSERT_EQ(stSample.iExit, 0) << stSample.sErr;
  const std::string sOwn = PLT_fn_szBuildKind();
  // The configuration's name becomes "plain" (no longer than any other), the rest is kept.
  const std::string sMark = "zarn-build-kind:" + sOwn;
  std::string sPlain = "zarn-build-kind:plain" + sOwn.substr(std::min(sOwn.find('+'), sOwn.size()));
  ASSERT_NE(sPlain, sMark) << "the build is a plain one already";
  ASSERT_LE(sPlain.size(), sMark.size());
  sPlain.resize(sMark.size(), '\0');
  for (const char *szDriver : {"mmsndbvd.dll", "cardsndbvd.dll", "SNDPNLwm.dll"}) {
    const fs::path xDriver = xInstall / "Qvx" / "dll" / szDriver;
    std::string sBytes = TST_fn_sReadFile(xDriver.string());
    size_t ulMarks = 0;
    for (size_t ulAt = sBytes.find(sMark + '\0'); ulAt != std::string::npos; ulAt = sBytes.find(sMark + '\0', ulAt))
      sBytes.replace(ulAt, sMark.size(), sPlain), ++ulMarks;
    ASSERT_GE(ulMarks, 1u) << szDriver << " carries its build's mark";
    std::ofstream(xDriver, std::ios::binary | std::ios::trunc) << sBytes;
  }
  std::ofstream(xDir / "close.txt") << "300 close\n";
  const TST_stRun stR =
      TST_fn_stRunProgram({"velmo", "-input:" + (xDir / "close.txt").string()},
                          {"ZARN_BACKEND=headless", "ZARN_INPUT_SCRIPT", "ZARN_AUDIO=null",
                           "XDG_RUNTIME_DIR=" + xDir.string(), "ZARN_CONFIG_DIR=" + (xInstall / "config").string()},
                          xInstall.string(), nullptr, 60);
  EXPECT_EQ(stR.iExit, 0) << stR.sErr;
  // The headless start line alone.
  EXPECT_EQ(std::count(stR.sErr.begin(), stR.sErr.end(), '\n'), 1) << stR.sErr;
  EXPECT_EQ(stR.sErr.find(" build: "), std::string::npos) << stR.sErr;
}

// A display that was there and is gone (DISPLAY left set after its X server ended): velmo
// says so and ends with status 1 at once, instead of racing in an invisible window.
TEST(VelmoDisplay, AStaleDisplayIsSaidAndTheStartFails) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  const fs::path xDir = TST_fn_szFreshFolder("stale_display_");
  const fs::path xInstall = xDir / "install";
  const TST_stRun stSample = TST_fn_stRunProgram({"sampledata", xInstall.string()}, {}, xDir.string());
  ASSERT_EQ(stSample.iExit, 0) << stSample.sErr;
  // An X server that gives its display number, then ends: the number is stale from then on.
  const std::string sNumberFile = (xDir / "display").string();
  const TST_stRun stX = TST_fn_stRunProgram({"/bin/sh", "-c",
                                             "Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>'" + sNumberFile +
                                                 "' & X=$!; "
                                                 "while [ ! -s '" +
                                                 sNumberFile + "' ]; do sleep 0.05; done; kill $X; wait $X; true"},
                                            {}, xDir.string(), nullptr, 60);
  ASSERT_EQ(stX.iExit, 0) << stX.sErr;
  std::string sNumber = TST_fn_sReadFile(sNumberFile);
  while (!sNumber.empty() && std::isspace(static_cast<unsigned char>(sNumber.back()))) sNumber.pop_back();
  ASSERT_FALSE(sNumber.empty());

  // The requirement: the message and the end within 5 s (the guard kills it after that); with
  // or without a runtime folder, no other library's line.
  for (const std::string &sRuntime : {"XDG_RUNTIME_DIR=" + xDir.string(), std::string("XDG_RUNTIME_DIR")}) {
    const TST_stRun stR = TST_fn_stRunProgram({"velmo"},
                                              {"ZARN_BACKEND=sdl", "DISPLAY=:" + sNumber, "WAYLAND_DISPLAY",
                                               "SDL_VIDEODRIVER", "ZARN_INPUT_SCRIPT", "ZARN_AUDIO=null", sRuntime,
                                               "ZARN_CONFIG_DIR=" + (xInstall / "config").string()},
                                              xInstall.string(), nullptr, 5);
    EXPECT_EQ(stR.iExit, 1) << sRuntime << ": " << stR.sErr;
    EXPECT_EQ(fn_ulCount(stR.sErr, "window: the display DISPLAY=:" + sNumber +
                                       " cannot be opened: no display server answers there\n"),
              1u)
        << sRuntime << ": " << stR.sErr;
    EXPECT_NE(stR.sErr.find("try ZARN_BACKEND=headless"), std::string::npos) << stR.sErr;
    EXPECT_EQ(std::count(stR.sErr.begin(), stR.sErr.end(), '\n'), 2) << sRuntime << ": " << stR.sErr;
  }
}

// A start with the system's sound output asked for and no sound device (a card that is not
// there): one line says that the game runs without sound and why; the sound library's own
// lines are not shown. The game runs on and ends normally.
TEST(VelmoSound, WithoutASoundDeviceOneLineSaysSo) {
  const fs::path xDir = TST_fn_szFreshFolder("no_sound_device_");
  const fs::path xInstall = xDir / "install";
  const TST_stRun stSample = TST_fn_stRunProgram({"sampledata", xInstall.string()}, {}, xDir.string());
  ASSERT_EQ(stSample.iExit, 0) << stSample.sErr;
  std::ofstream(xDir / "close.txt") << "1500 close\n";
  const TST_stRun stR =
      TST_fn_stRunProgram({"velmo", "-input:" + (xDir / "close.txt").string()},
                          {"ZARN_BACKEND=headless", "ZARN_INPUT_SCRIPT", "ZARN_AUDIO=sdl", "SDL_AUDIODRIVER=alsa",
                           "AUDIODEV=hw:97,0", "ZARN_AUDIO_NO_SYSTEM_OUTPUT", "XDG_RUNTIME_DIR=" + xDir.string(),
                           "ZARN_CONFIG_DIR=" + (xInstall / "config").string()},
                          xInstall.string(), nullptr, 60);
  EXPECT_EQ(stR.iExit, 0) << stR.sErr;
  EXPECT_EQ(fn_ulCount(stR.sErr, "velmo: running without sound: no system sound output ("), 1u) << stR.sErr;
  // The headless start line and the sound line, nothing else.
  EXPECT_EQ(std::count(stR.sErr.begin(), stR.sErr.end(), '\n'), 2) << stR.sErr;
  EXPECT_EQ(stR.sErr.find("ALSA lib"), std::string::npos) << stR.sErr;
}

} // namespace
