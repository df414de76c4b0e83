// The script writer's text form: assemble, dump and assemble again give the same bytes.
#include <string>

#include "tests/menus/scripts/menu_fixture.h"

namespace {

// Checks the menu script assembler and dumper against each other by round trips, then the
// assembler's error texts and the lookups between names and codes. The round trips go through
// fn_aAssemble, which records a refused text as a non-fatal failure and still returns the bytes it
// has, so the comparison after it runs too.
tdaWrtBytes fn_aAssemble(const std::string &szText) {
  tdaWrtBytes a_uc;
  std::string szError;
  EXPECT_TRUE(WRT_fn_bAssembleMenuText(szText, &a_uc, &szError)) << szError;
  return a_uc;
}

TEST(MenuScriptWriter, AssembleDumpAssembleKeepsEveryByte) {
  for (const auto &[szName, szText] : WRT_fn_a_stSampleMenuTexts()) {
    SCOPED_TRACE(szName);
    const tdaWrtBytes a_uc = fn_aAssemble(szText);
    const std::string szDump = WRT_fn_szDumpMenuScript(a_uc);
    // Bytes are compared, not texts, so a dump may spell a script differently from its sample.
    EXPECT_EQ(fn_aAssemble(szDump), a_uc) << szDump;
  }
  for (const auto &[szName, stFile] : WRT_fn_a_stLargeMenuSet(3, 5)) {
    SCOPED_TRACE(szName);
    // Here the first dump reads bytes that did not come from the assembler.
    const tdaWrtBytes a_uc = WRT_fn_aMenuScramble(WRT_fn_aMenuPlainBytes(stFile));
    EXPECT_EQ(fn_aAssemble(WRT_fn_szDumpMenuScript(a_uc)), a_uc);
  }
}

TEST(MenuScriptWriter, DamagedFilesDumpAsTheyStand) {
  const char *const a_szTexts[] = {
      "AREA\nraw B0 00 01 00 05\nnoend\n",  "nolead\nnoend\nraw 01\n",
      "lead 7\nPAGE\nend\nraw 01 02\n",     "AREA\nraw B0 00 01 03 00\n",
      "{\n{\nID b:3 -1 \"\\x01q\"\n}\n}\n", "nolead\nnoend\n",
  };
  for (const char *sz : a_szTexts) {
    SCOPED_TRACE(sz);
    const tdaWrtBytes a_uc = fn_aAssemble(sz);
    EXPECT_EQ(fn_aAssemble(WRT_fn_szDumpMenuScript(a_uc)), a_uc);
  }
}

TEST(MenuScriptWriter, TextErrorsNameTheirLine) {
  struct stCase {
    const char *szText, *szError;
  };
  const stCase a_stCases[] = {
      {"PAGE\nNOSUCH 1\n", "line 2: unknown record NOSUCH"},
      {"PAGE\nID \"open\n", "line 2: unterminated string"},
      {"{\nPAGE\n", "line 2: { without }"},
      {"}\n", "line 1: } without {"},
      {"raw 1\n", "line 1: raw takes two-digit hex bytes"},
      {"ID b:300\n", "line 1: bad argument b:300"},
      {"end\nPAGE\n", "line 2: only raw after end"},
  };
  for (const stCase &st : a_stCases) {
    tdaWrtBytes a_uc;
    std::string szError;
    EXPECT_FALSE(WRT_fn_bAssembleMenuText(st.szText, &a_uc, &szError)) << st.szText;
    EXPECT_EQ(szError, st.szError);
  }
  uint16_t uwCode = 0;
  EXPECT_TRUE(WRT_fn_bMenuCodeOfName("kind", &uwCode));
  EXPECT_EQ(uwCode, 192);
  EXPECT_TRUE(WRT_fn_bMenuCodeOfName("0x0F04", &uwCode));
  EXPECT_EQ(uwCode, 0x0F04);
  // Code 148 has two names, picked by the first argument; 999 comes back as its decimal digits.
  EXPECT_EQ(WRT_fn_szMenuNameOfCode(0x0F01, 148), "PLACEMENTS");
  EXPECT_EQ(WRT_fn_szMenuNameOfCode(0x0F05, 148), "SECONDGROUP");
  EXPECT_EQ(WRT_fn_szMenuNameOfCode(0x0F05, 999), "999");
}

} // namespace
