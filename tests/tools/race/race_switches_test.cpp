// The race program as a user meets it: each wrong switch or value is one line naming it and
// its range (status 2), --help goes to stdout (status 0), a missing or damaged installation
// is status 1 with the file named, and a refused run leaves the installation's ini as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// eSplitScreen: the sample with a split screen for two players in its ini.
enum eInstall { eNoFolder, eEmptyFolder, eSample, eDamagedSample, eSplitScreen };

struct stSwitchCase {
  const char *szName;
  eInstall eWhere;
  std::vector<std::string> a_sArgs; // after the installation
  int iExit;
  const char *szErr; // the one line of stderr holds it ("" = stderr empty)
  const char *szOut; // found in stdout ("" = stdout empty)
};

const stSwitchCase C_a_stCases[] = {
    {"help", eNoFolder, {"--help"}, 0, "", "usage: race INSTALLATION"},
    {"no_installation_given", eNoFolder, {}, 2, "race: give the installation folder first", ""},
    {"unknown_switch", eNoFolder, {"--fast"}, 2, "race: unknown switch \"--fast\"; see race --help", ""},
    {"laps_without_value", eNoFolder, {"--laps"}, 2, "race: --laps needs a value", ""},
    {"laps_0", eNoFolder, {"--laps", "0"}, 2, "race: --laps takes a whole number from 1 to 90, not \"0\"", ""},
    {"laps_91", eNoFolder, {"--laps", "91"}, 2, "race: --laps takes a whole number from 1 to 90, not \"91\"", ""},
    {"laps_word", eNoFolder, {"--laps", "3x"}, 2, "race: --laps takes a whole number from 1 to 90, not \"3x\"", ""},
    {"seed_negative", eNoFolder, {"--seed", "-1"}, 2, "race: --seed takes a whole number from 0 to 4294967295", ""},
    {"seed_too_big", eNoFolder, {"--seed", "4294967296"}, 2, "not \"4294967296\"", ""},
    {"max_seconds_0",
     eNoFolder,
     {"--max-seconds", "0"},
     2,
     "race: --max-seconds takes a number of seconds above 0",
     ""},
    {"keys_missing", eNoFolder, {"--keys", "no_such_keys.txt"}, 2, "race: --keys no_such_keys.txt cannot be read", ""},
    {"computers_0",
     eSample,
     {"--computers", "0"},
     2,
     "race: --computers takes a whole number from 1 to 22 (the roster has 22 drivers), not \"0\"",
     ""},
    {"computers_minus_1",
     eSample,
     {"--computers", "-1"},
     2,
     "from 1 to 22 (the roster has 22 drivers), not \"-1\"",
     ""},
    {"computers_23", eSample, {"--computers", "23"}, 2, "from 1 to 22 (the roster has 22 drivers), not \"23\"", ""},
    {"computers_22_with_a_human",
     eSample,
     {"--human", "--computers", "22"},
     2,
     "race: --computers takes a whole number from 0 to 21 with --human",
     ""},
    {"installation_missing", eNoFolder, {"--laps", "1"}, 1, "race: no installation at ", ""},
    // The advice names what this tool reads (not ZARN_CONFIG_DIR, which it sets itself).
    {"installation_empty",
     eEmptyFolder,
     {"--laps", "1"},
     1,
     "/install/config/Orvane/Orvan.ini does not exist; write one with \"sampledata ",
     ""},
    {"installation_damaged", eDamagedSample, {"--laps", "1"}, 1, "The data file Ovalia.TR6 is damaged", ""},
    {"split_screen_for_one_human",
     eSplitScreen,
     {"--human", "--laps", "1"},
     2,
     "race: the settings disagree: Z9TMP_NBVIEWS=1",
     ""},
    {"split_screen_without_humans", eSplitScreen, {"--laps", "1"}, 2, "but the race has 0 human players", ""},
};

class RaceSwitches : public ::testing::TestWithParam<stSwitchCase> {};

TEST_P(RaceSwitches, OneLineAndTheStatusNothingWritten) {
  const stSwitchCase &stCase = GetParam();
  const fs::path xDir = TST_fn_szFreshFolder("race_switches_");
  const fs::path xInstall = xDir / "install";
  if (stCase.eWhere == eEmptyFolder) fs::create_directories(xInstall);
  if (stCase.eWhere == eSample || stCase.eWhere == eDamagedSample || stCase.eWhere == eSplitScreen) {
    const TST_stRun stSample = TST_fn_stRunProgram({"sampledata", xInstall.string()}, {}, xDir.string());
    ASSERT_EQ(stSample.iExit, 0) << stSample.sErr;
  }
  if (stCase.eWhere == eDamagedSample) fs::resize_file(xInstall / "Z9DataB" / "Circuits" / "Ovalia.TR6", 100);
  const fs::path xIni = xInstall / "config" / "Orvane" / "Orvan.ini";
  if (stCase.eWhere == eSplitScreen) {
    std::string sIni = TST_fn_sReadFile(xIni.string());
    ASSERT_EQ(sIni.rfind("[Z9]\n", 0), 0u) << sIni;
    sIni.insert(5, "Z9TMP_NBVIEWS=1\n");
    std::ofstream(xIni) << sIni;
  }
  const std::string sIniBefore = TST_fn_sReadFile(xIni.string());

  std::vector<std::string> a_sArgs = {"race"};
  if (stCase.szName != std::string("no_installation_given")) a_sArgs.push_back(xInstall.string());
  a_sArgs.insert(a_sArgs.end(), stCase.a_sArgs.begin(), stCase.a_sArgs.end());
  // A refused count ends at once; the guard only catches a run that never ends.
  const TST_stRun stR = TST_fn_stRunProgram(a_sArgs, {"ZARN_AUDIO=null"}, xDir.string(), nullptr, 60);
  EXPECT_EQ(stR.iExit, stCase.iExit) << stR.sErr;
  if (*stCase.szErr) {
    EXPECT_NE(stR.sErr.find(stCase.szErr), std::string::npos) << stR.sErr;
    EXPECT_EQ(std::count(stR.sErr.begin(), stR.sErr.end(), '\n'), 1) << stR.sErr;
  } else {
    EXPECT_EQ(stR.sErr, "");
  }
  if (*stCase.szOut) EXPECT_NE(stR.sOut.find(stCase.szOut), std::string::npos) << stR.sOut;
  else EXPECT_EQ(stR.sOut, "");
  EXPECT_EQ(TST_fn_sReadFile(xIni.string()), sIniBefore) << "the ini file is left as it was";
}

INSTANTIATE_TEST_SUITE_P(Cases, RaceSwitches, ::testing::ValuesIn(C_a_stCases),
                         [](const auto &xInfo) { return std::string(xInfo.param.szName); });

} // namespace

namespace {

// The ini's "Configuration" key has the game write its race settings back when it starts: a
// race run without the menus keeps the cars and laps it was given and ends.
TEST(RaceTool, ALapWithTheConfigurationKeyRacesTheCarsGivenAndEnds) {
  const fs::path xDir = TST_fn_szFreshFolder("race_configuration_");
  const fs::path xInstall = xDir / "install";
  const TST_stRun stSample = TST_fn_stRunProgram({"sampledata", xInstall.string()}, {}, xDir.string());
  ASSERT_EQ(stSample.iExit, 0) << stSample.sErr;
  const fs::path xIni = xInstall / "config" / "Orvane" / "Orvan.ini";
  std::string sIni = TST_fn_sReadFile(xIni.string());
  ASSERT_EQ(sIni.rfind("[Z9]\n", 0), 0u) << sIni;
  sIni.insert(5, "Configuration=1\n");
  std::ofstream(xIni) << sIni;
  // A lap of three cars takes under a minute of race time; the guard only catches a run that
  // never ends.
  const TST_stRun stR = TST_fn_stRunProgram({"race", xInstall.string(), "--laps", "1", "--computers", "3"},
                                            {"ZARN_AUDIO=null"}, xDir.string(), nullptr, 300);
  ASSERT_EQ(stR.iExit, 0) << stR.sErr;
  EXPECT_EQ(stR.sErr, "");
  size_t ulFinished = 0;
  for (size_t ul = stR.sOut.find("finished"); ul != std::string::npos; ul = stR.sOut.find("finished", ul + 1))
    ++ulFinished;
  EXPECT_EQ(ulFinished, 3u) << stR.sOut;
  EXPECT_EQ(TST_fn_sReadFile(xIni.string()), sIni) << "the ini file is left as it was";
}

} // namespace
