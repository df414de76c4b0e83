// The race program's sound: its races run far faster than the audio output plays, so
// they run without sound drivers, and a whole race raises no sound error and leaves at
// most one sound report file in the installation.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// A 3-lap race of 22 computer cars on the Grand Prix circuit. The audio output is the manual
// one, which never moves unless pulled: a voice given to it never ends, as for a race run
// many times faster than the audio clock. Every gear change would then ask for a new voice.
TEST(RaceSound, AWholeRaceLeavesAtMostOneReportFileAndRaisesNoSoundError) {
  const fs::path xDir = TST_fn_szFreshFolder("race_sound_");
  const fs::path xInstall = xDir / "install";
  const TST_stRun stSample = TST_fn_stRunProgram({"sampledata", xInstall.string()}, {}, xDir.string());
  ASSERT_EQ(stSample.iExit, 0) << stSample.sErr;
  const fs::path xIni = xInstall / "config" / "Orvane" / "Orvan.ini";
  std::string sIni = TST_fn_sReadFile(xIni.string());
  ASSERT_EQ(sIni.rfind("[Z9]\n", 0), 0u) << sIni;
  sIni.insert(5, "Z9TMP_CIRCUIT=Korvanta.lev\n");
  { std::ofstream(xIni) << sIni; }

  const TST_stRun stR = TST_fn_stRunProgram({"race", xInstall.string(), "--computers", "22", "--laps", "3", "--time"},
                                            {"ZARN_AUDIO=manual"}, xDir.string(), nullptr, 1200);
  ASSERT_EQ(stR.iExit, 0) << stR.sErr;
  EXPECT_NE(stR.sOut.find("\nhash "), std::string::npos) << stR.sOut;
  // --time times every race frame but the first.
  unsigned long ulFrames = 0, ulTimed = 0;
  const size_t ulAt = stR.sOut.find(" laps, ");
  ASSERT_NE(ulAt, std::string::npos) << stR.sOut;
  ASSERT_EQ(std::sscanf(stR.sOut.c_str() + ulAt, " laps, %lu frames", &ulFrames), 1) << stR.sOut;
  const size_t ulTimedAt = stR.sErr.find(" frames timed, ");
  ASSERT_NE(ulTimedAt, std::string::npos) << stR.sErr;
  const size_t ulTimeAt = stR.sErr.rfind("race: ", ulTimedAt);
  ASSERT_NE(ulTimeAt, std::string::npos) << stR.sErr;
  ASSERT_EQ(std::sscanf(stR.sErr.c_str() + ulTimeAt, "race: %lu frames timed", &ulTimed), 1) << stR.sErr;
  EXPECT_GT(ulFrames, 10000u);
  EXPECT_EQ(ulTimed, ulFrames - 1);
  EXPECT_EQ(stR.sErr.find("sound: fatal error"), std::string::npos) << stR.sErr;

  int iReports = 0;
  for (const fs::directory_entry &xEntry : fs::recursive_directory_iterator(xInstall)) {
    const std::string sName = xEntry.path().filename().string();
    if (sName.rfind("SNDdbg", 0) != 0) continue;
    ++iReports;
    // Each sound error raised adds a report to the run's file.
    const std::string sReport = TST_fn_sReadFile(xEntry.path().string());
    EXPECT_EQ(sReport.find("Report added"), std::string::npos) << xEntry.path() << ":\n" << sReport.substr(0, 2000);
  }
  EXPECT_LE(iReports, 1);
}

} // namespace
