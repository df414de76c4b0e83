// Every program of the build answers the same switches alike: --help and -h print the
// usage on stdout (status 0), --version the version (status 0), and a wrong switch gets one
// line on stderr naming the program and where the usage is (status 2).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/plat_version.h"
#include "tests/support/run_program.h"
#include "tests/support/test_folder.h"

namespace {

// Runs each listed program once per switch and checks its exit status, stdout and stderr against
// one shared pattern. The loop adds the switch to the program's arguments, and sCase gathers the
// whole outcome so that a failed check shows it. Line counts come from fn_lLines, which counts
// line breaks, so a message without a final one counts as no line.
long fn_lLines(const std::string &s) { return std::count(s.begin(), s.end(), '\n'); }

TEST(ToolSwitches, HelpVersionAndAWrongSwitch) {
  const std::string sDir = TST_fn_szFreshFolder("tool_switches_");
  const std::vector<std::vector<std::string>> a_aPrograms = {
      {"velmo"},      {"sampledata"}, {"drive"},     {"race"},     {"boardview"},         {"seqdump"},
      {"menuscript"}, {"menuimage"},  {"nullmodem"}, {"netprobe"}, {"netprobe", "cable"},
  };
  for (const auto &a_sProgram : a_aPrograms) {
    // The name is the first word alone: netprobe cable must still call itself netprobe, in its
    // version line as in its error.
    const std::string sName = a_sProgram[0];
    const std::string sShown = a_sProgram.size() > 1 ? sName + " " + a_sProgram[1] : sName;
    for (const char *szSwitch : {"--help", "-h", "--version", "--no-such-switch"}) {
      std::vector<std::string> a_sArgs = a_sProgram;
      a_sArgs.push_back(szSwitch);
      const TST_stRun stR = TST_fn_stRunProgram(a_sArgs, {"ZARN_BACKEND=headless"}, sDir, nullptr, 60);
      const std::string sCase = sShown + " " + szSwitch + ": status " + std::to_string(stR.iExit) + "\nstdout:\n" +
                                stR.sOut + "stderr:\n" + stR.sErr;
      if (std::string(szSwitch) == "--version") {
        EXPECT_EQ(stR.iExit, 0) << sCase;
        EXPECT_EQ(stR.sOut, sName + " " + PLT_fn_szVersion() + " (" + PLT_fn_szBuildKind() + " build)\n") << sCase;
        EXPECT_EQ(stR.sErr, "") << sCase;
      } else if (szSwitch[1] == 'h' || std::string(szSwitch) == "--help") {
        // Only -h has an h as its second character; --help has a dash there, hence the second
        // comparison.
        EXPECT_EQ(stR.iExit, 0) << sCase;
        EXPECT_NE(stR.sOut.find(sName), std::string::npos) << sCase;
        EXPECT_GE(fn_lLines(stR.sOut), 1) << sCase;
        EXPECT_EQ(stR.sErr, "") << sCase;
      } else {
        EXPECT_EQ(stR.iExit, 2) << sCase;
        EXPECT_EQ(stR.sOut, "") << sCase;
        EXPECT_EQ(fn_lLines(stR.sErr), 1) << sCase;
        // With start position 0, rfind can match at the very beginning and nowhere else, so this
        // is a starts-with test.
        EXPECT_EQ(stR.sErr.rfind(sName + ": ", 0), 0u) << sCase;
        EXPECT_NE(stR.sErr.find("see " + sName + " --help"), std::string::npos) << sCase;
      }
    }
  }
}

} // namespace
