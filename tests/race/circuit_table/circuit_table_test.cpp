// The circuit table: written by its writer, read at start-up, refused when damaged; and the
// circuit entries the race launch reads, filled from the race circuit list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "menus/circuit_entry.h"
#include "race/race_circuits.h"
#include "tests/sim/cars/cars_fixture.h"
#include "tools/writers/circuit_table_writer.h"

namespace {

// Circuit tables are written to the path the game reads them from, read into the global circuit
// arrays and checked there. A valid table must come back field by field, while a damaged one must
// end the process with exit code 1 and an error naming the file. The last test goes a step
// further, from the table through the list of race circuits to the circuit entries. All of this
// state is global, so the fixture clears it before and after each test.
class CircuitTableTest : public CarFilesTest {
protected:
  void SetUp() override {
    CarFilesTest::SetUp();
    fn_vClear();
  }
  void TearDown() override {
    fn_vClear();
    CarFilesTest::TearDown();
  }
  // Resets every slot, not just the counted ones, so no name or pointer from an earlier test can
  // satisfy a check. The race list points into the descriptor array, so both are cleared together.
  static void fn_vClear() {
    for (stCircuitDesc &st : g_a_stCircuitDesc) st = stCircuitDesc{};
    g_lNbCircuits = 0;
    for (stCircuitDesc *&p : g_a_p_stRaceCircuits) p = nullptr;
    g_lNbRaceCircuits = 0;
    for (stCircuitEntry &st : g_a_stCircuitEntries) st = stCircuitEntry{};
    g_lSelectedCircuit = 0;
  }
  void fn_vWrite(const std::vector<stWrtCircuitDesc> &a_st) {
    ASSERT_TRUE(WRT_fn_bWriteCircuitTable(fn_szPath(C_szCircuitTableFile, eDataKindScripts), a_st));
  }
};

TEST_F(CircuitTableTest, TheSampleTableIsReadBack) {
  fn_vWrite(WRT_fn_a_stSampleCircuitTable());
  fn_vReadCircuitTable();
  ASSERT_EQ(g_lNbCircuits, 3);
  const stCircuitDesc &st = g_a_stCircuitDesc[1];
  EXPECT_EQ(st.lId, 2);
  EXPECT_STREQ(st.szName, "Grand Prix Park");
  EXPECT_STREQ(st.szCountry, "Estmark");
  EXPECT_STREQ(st.szKeyName, "Korvanta");
  EXPECT_EQ(st.lLaps, 20);
  // Lengths are 16.16 fixed point: 3500 * 65536 = 229376000, which still fits in 32 bits.
  EXPECT_EQ(st.rLapLength, 3500 * 65536);
  EXPECT_STREQ(g_a_stCircuitDesc[2].szKeyName, "NYI");
}

TEST_F(CircuitTableTest, NoTableMeansNoCircuits) {
  // The fixture leaves the count at 0, so a stale 5 is needed to prove that the reader itself
  // resets it.
  g_lNbCircuits = 5;
  fn_vReadCircuitTable();
  EXPECT_EQ(g_lNbCircuits, 0);
}

struct stBadTable {
  const char *szName;
  void (*p_fnBreak)(std::vector<stWrtCircuitDesc> &);
};

class CircuitTableBad : public CircuitTableTest, public ::testing::WithParamInterface<stBadTable> {};

TEST_P(CircuitTableBad, IsTheFatalFileErrorNamingIt) {
  std::vector<stWrtCircuitDesc> a_st = WRT_fn_a_stSampleCircuitTable();
  GetParam().p_fnBreak(a_st);
  fn_vWrite(a_st);
  // The read runs in a child process, so its exit does not end the test run; the text is matched
  // against the child's stderr.
  EXPECT_EXIT(fn_vReadCircuitTable(), ::testing::ExitedWithCode(1), "Circuits.BSS");
}

// Each case spoils one thing in an otherwise valid sample; indices up to 2 rely on its three
// circuits. The names become test name suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Damaged, CircuitTableBad,
    ::testing::Values(
        stBadTable{"TooMany", [](std::vector<stWrtCircuitDesc> &a) { a.resize(C_lNbMaxCircuits + 1, a[0]); }},
        stBadTable{"LongName", [](std::vector<stWrtCircuitDesc> &a) { a[1].szName = std::string(32, 'x'); }},
        stBadTable{"LongKey", [](std::vector<stWrtCircuitDesc> &a) { a[0].szKeyName = std::string(40, 'k'); }},
        stBadTable{"NoLaps", [](std::vector<stWrtCircuitDesc> &a) { a[2].lLaps = 0; }},
        stBadTable{"NegativeLaps", [](std::vector<stWrtCircuitDesc> &a) { a[2].lLaps = -3; }},
        stBadTable{"NoLapLength", [](std::vector<stWrtCircuitDesc> &a) { a[0].rLapLength = 0; }}),
    [](const ::testing::TestParamInfo<stBadTable> &x) { return std::string(x.param.szName); });

TEST_F(CircuitTableTest, ACutFileOrAWrongFormatWordIsRefused) {
  stWrtKsbf stFile = WRT_fn_stBuildCircuitTable(WRT_fn_a_stSampleCircuitTable());
  // The bytes are changed after the build, since the circuit list gives no access to the format
  // word.
  stFile.a_ucData[0] = 8;
  ASSERT_TRUE(WRT_fn_bWriteKsbf(fn_szPath(C_szCircuitTableFile, eDataKindScripts), stFile));
  EXPECT_EXIT(fn_vReadCircuitTable(), ::testing::ExitedWithCode(1), "BINARY CHEKSUM: Circuits.BSS");
  // A count larger than the circuits that follow.
  stFile = WRT_fn_stBuildCircuitTable(WRT_fn_a_stSampleCircuitTable());
  stFile.a_ucData[4] = 9;
  ASSERT_TRUE(WRT_fn_bWriteKsbf(fn_szPath(C_szCircuitTableFile, eDataKindScripts), stFile));
  EXPECT_EXIT(fn_vReadCircuitTable(), ::testing::ExitedWithCode(1), "Circuits.BSS");
}

TEST_F(CircuitTableTest, TheRaceListFillsTheCircuitEntries) {
  fn_vWrite(WRT_fn_a_stSampleCircuitTable());
  fn_vReadCircuitTable();
  // An empty list leaves the entries (the ini race choice).
  std::snprintf(g_a_stCircuitEntries[0].szName, sizeof g_a_stCircuitEntries[0].szName, "%s", "IniCircuit");
  fn_vFillCircuitEntriesFromRaceList();
  EXPECT_STREQ(g_a_stCircuitEntries[0].szName, "IniCircuit");
  // The list reverses the table order, so entry 0 must come from descriptor 1. Its name is the key
  // name "Korvanta", not "Grand Prix Park".
  g_a_p_stRaceCircuits[0] = &g_a_stCircuitDesc[1];
  g_a_p_stRaceCircuits[1] = &g_a_stCircuitDesc[0];
  g_lNbRaceCircuits = 2;
  // Starts at 1 so that the final 0 shows the fill resets the selection.
  g_lSelectedCircuit = 1;
  fn_vFillCircuitEntriesFromRaceList();
  EXPECT_STREQ(g_a_stCircuitEntries[0].szName, "Korvanta");
  EXPECT_EQ(g_a_stCircuitEntries[0].lLaps, 20);
  EXPECT_EQ(g_a_stCircuitEntries[0].rLapLength, 3500 * 65536);
  EXPECT_STREQ(g_a_stCircuitEntries[1].szName, "Ovalia");
  EXPECT_EQ(g_lSelectedCircuit, 0);
}

} // namespace
