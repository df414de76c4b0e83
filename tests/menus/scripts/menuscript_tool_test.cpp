// The menuscript tool: asm and dump through files, its usage and its errors.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/menus/scripts/menu_fixture.h"

namespace {

std::string fn_szRead(const std::string &szPath) {
  std::ifstream xIn(szPath, std::ios::binary);
  std::ostringstream xOut;
  xOut << xIn.rdbuf();
  return xOut.str();
}

int fn_iRun(const std::string &szArgs, const std::string &szOut) {
  const std::string szCommand = std::string(ZARN_BIN_DIR) + "/menuscript " + szArgs + " >" + szOut + " 2>&1";
  const int iStatus = std::system(szCommand.c_str());
  return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}

TEST_F(MenuScriptTest, TheToolAssemblesAndDumps) {
  const std::string szText = WRT_fn_a_stSampleMenuTexts()[2].second; // Area2.scp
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

} // namespace
