// The menuscript tool: asm and dump through files, its usage and its errors.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/menus/scripts/menu_fixture.h"

namespace {

// Runs the menuscript program as a separate process and compares its files, printed text and exit
// status with what the writer functions give when called directly. fn_iRun sends all output of a
// run to one file, and fn_szRead brings that file back for the checks. The statuses expected are 0
// for success, 1 for input that cannot be handled and 2 for a call without arguments.
std::string fn_szRead(const std::string &szPath) {
  std::ifstream xIn(szPath, std::ios::binary);
  std::ostringstream xOut;
  xOut << xIn.rdbuf();
  return xOut.str();
}

int fn_iRun(const std::string &szArgs, const std::string &szOut) {
  // The output is redirected before 2>&1, so error messages land in the same file. The shell
  // splits the arguments, so paths must hold no spaces.
  const std::string szCommand = std::string(ZARN_BIN_DIR) + "/menuscript " + szArgs + " >" + szOut + " 2>&1";
  const int iStatus = std::system(szCommand.c_str());
  // A run that did not end by a normal exit gives -1, which no expected status equals.
  return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}

TEST_F(MenuScriptTest, TheToolAssemblesAndDumps) {
  const std::string szText = WRT_fn_a_stSampleMenuTexts()[2].second; // Area2.scp
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // tool starts.
  std::ofstream(m_szFolder + "/a.txt") << szText;
  ASSERT_EQ(fn_iRun("asm " + m_szFolder + "/a.txt " + m_szFolder + "/a.scp", m_szFolder + "/log"), 0);
  tdaWrtBytes a_ucExpected;
  std::string szError;
  ASSERT_TRUE(WRT_fn_bAssembleMenuText(szText, &a_ucExpected, &szError));
  const std::string szFile = fn_szRead(m_szFolder + "/a.scp");
  EXPECT_EQ(tdaWrtBytes(szFile.begin(), szFile.end()), a_ucExpected);
  ASSERT_EQ(fn_iRun("dump " + m_szFolder + "/a.scp", m_szFolder + "/dump.txt"), 0);
  EXPECT_EQ(fn_szRead(m_szFolder + "/dump.txt"), WRT_fn_szDumpMenuScript(a_ucExpected));
  EXPECT_EQ(fn_iRun("--help", m_szFolder + "/help"), 0);
  EXPECT_NE(fn_szRead(m_szFolder + "/help").find("menuscript asm TEXT OUT"), std::string::npos);
  std::ofstream(m_szFolder + "/bad.txt") << "AREA\nNOSUCH 1\n";
  EXPECT_EQ(fn_iRun("asm " + m_szFolder + "/bad.txt " + m_szFolder + "/b.scp", m_szFolder + "/err"), 1);
  EXPECT_NE(fn_szRead(m_szFolder + "/err").find("line 2: unknown record NOSUCH"), std::string::npos);
  EXPECT_EQ(fn_iRun("", m_szFolder + "/usage"), 2);
}

// A damaged file (cut short, or bytes that are no script) is not dumped: one line naming
// it, exit status 1.
TEST_F(MenuScriptTest, TheDumpOfADamagedFileSaysSoAndFails) {
  tdaWrtBytes a_uc;
  std::string szError;
  ASSERT_TRUE(WRT_fn_bAssembleMenuText(WRT_fn_a_stSampleMenuTexts()[2].second, &a_uc, &szError));
  const std::string szWhole(a_uc.begin(), a_uc.end());
  // The first case begins as a good script and breaks off halfway; the second is wrong from its
  // start.
  const std::pair<const char *, std::string> a_stCases[] = {
      {"cut.scp", szWhole.substr(0, szWhole.size() / 2)},
      {"noise.scp", std::string("\x13\x57\x9B\xDF\x02\x46\x8A\xCE\x11\x22\x33\x44\x55\x66\x77\x88", 16)}};
  for (const auto &[szName, szBytes] : a_stCases) {
    SCOPED_TRACE(szName);
    const std::string szPath = m_szFolder + "/" + szName;
    std::ofstream(szPath, std::ios::binary) << szBytes;
    EXPECT_EQ(fn_iRun("dump " + szPath, m_szFolder + "/out"), 1);
    const std::string szOut = fn_szRead(m_szFolder + "/out");
    // The whole output is compared, so a partial dump printed before the message would fail too.
    EXPECT_EQ(szOut, "menuscript: " + szPath + ": damaged script file (its blocks do not read to their end mark)\n");
  }
}

} // namespace
