// Lap-record tables: insertion order and refusals, the look-ups, the default tables, the
// records file's name for every race kind, its round trip, malformed files and a save
// interrupted by the end of the process.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/ksbf.h"
#include "core/settings.h"
#include "core/typedcodes.h"
#include "race/race_state.h"
#include "replay/replay_records.h"
#include "platform/plat_path.h"
#include "sim/circuit.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_folder.h"
#include "tools/writers/settings_writer.h"

namespace {

// Exercises the lap-record tables in memory and the records file that stores them. Loading fills
// the global g_stRecords, insertions and look-ups work on its tables, and saving writes it to a
// file whose name follows from the circuit, the race options, the difficulty and the variant, and
// whose folder follows from ZARN_RECORDS_DIR. The fixture puts all of these in a known state, so a
// test must set them before it asks for a path, a load or a save. Times are integers with 65,536
// to the second: 100 s is 6,553,600.
constexpr int32_t C_lSecond = 65536;

// Works on a fresh installation folder per test. The environment setting, the installation folder
// and the number of timing points are saved and put back; the other globals are reset to fixed
// values.
class RecordsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Each test chooses its own records folder; the environment's one is put back after.
    const char *szOwn = std::getenv("ZARN_RECORDS_DIR");
    m_bHadRecordsDir = szOwn != nullptr;
    // Copied into a string because the pointer from getenv may no longer be valid after the
    // unsetenv below.
    if (szOwn) m_szRecordsDir = szOwn;
    unsetenv("ZARN_RECORDS_DIR");
    // Has to be taken before the preparation, which points the global at the fresh folder.
    std::memcpy(m_szInstall, g_szInstallDir, sizeof m_szInstall);
    ASSERT_TRUE(WRT_fn_bPrepareInstallation(TST_fn_szFreshFolder("records_")));
    std::memset(&g_stRecords, 0, sizeof g_stRecords);
    std::memset(g_a_lCircuitRecordReference, 0, sizeof g_a_lCircuitRecordReference);
    g_lRecordsDisabled = 0;
    // Options 1 with difficulty 2 give the .BRM file name that most tests here expect.
    g_ulRaceOptions = 1;
    g_lDifficulty = 2;
    g_lRecordsVariant = 0;
    m_lTimingPoints = g_lNbTimingPoints;
    // Three timing points are what the tests with three splits, laps or sectors per entry rely on.
    g_lNbTimingPoints = 3;
    g_ulRaceSeed = 7;
  }
  void TearDown() override {
    if (m_bHadRecordsDir) setenv("ZARN_RECORDS_DIR", m_szRecordsDir.c_str(), 1);
    else unsetenv("ZARN_RECORDS_DIR");
    std::memcpy(g_szInstallDir, m_szInstall, sizeof m_szInstall);
    std::memset(&g_stRecords, 0, sizeof g_stRecords);
    std::memset(g_a_lCircuitRecordReference, 0, sizeof g_a_lCircuitRecordReference);
    g_lRecordsDisabled = 0;
    g_ulRaceOptions = 1;
    g_lDifficulty = 2;
    g_lNbTimingPoints = m_lTimingPoints;
    g_ulRaceSeed = 1;
  }
  // Follows the current globals and environment: the same circuit gives another path after a
  // change of race options, variant or ZARN_RECORDS_DIR. The file need not exist, so a test can
  // ask for the path before the first save.
  static std::string fn_szPath(const char *szCircuit) {
    char szName[256], szPath[C_ulSettingPathSize];
    RECORDS_fn_vBuildRecordsFileName(szName, sizeof szName, szCircuit, g_lRecordsVariant > 0 ? 1 : 0);
    fn_vBuildDataPaths(szName, szPath, nullptr, eDataKindRecords);
    char szResolved[PLT_C_ulMaxPath];
    // A path that cannot be resolved gives an empty string.
    return PLT_fn_bResolvePath(szPath, szResolved, sizeof szResolved) ? szResolved : "";
  }
  // An absent file reads as an empty vector, so callers that need content check the size first.
  static std::vector<uint8_t> fn_aReadFile(const std::string &szPath) {
    std::ifstream xIn(szPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(xIn), std::istreambuf_iterator<char>());
  }
  static void fn_vWriteFile(const std::string &szPath, const std::vector<uint8_t> &a_uc) {
    std::ofstream xOut(szPath, std::ios::binary | std::ios::trunc);
    xOut.write(reinterpret_cast<const char *>(a_uc.data()), static_cast<std::streamsize>(a_uc.size()));
  }
  // A block with recognisable content in every table.
  static void fn_vFillSample(stRecordsFile *p_st) {
    // Clears the bytes after the names and any padding as well, because tests compare whole blocks
    // with memcmp.
    std::memset(p_st, 0, sizeof *p_st);
    // Four races of 100 to 103 s, four laps of 30 to 33 s, and one entry in each of the first four
    // sector tables; the fifth stays empty.
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t a_lSplits[3] = {i + 1, i + 2, i + 3};
      std::snprintf(p_st->stRaces.a_stEntries[i].szName, C_lRecordNameSize, "Racer%d", i);
      p_st->stRaces.a_stEntries[i].lTime = (100 + i) * C_lSecond;
      std::memcpy(p_st->stBestLaps.a_stEntries[i].a_lSplits, a_lSplits, sizeof a_lSplits);
      p_st->stBestLaps.a_stEntries[i].lTime = (30 + i) * C_lSecond;
      p_st->a_stSectors[i].a_stEntries[0].lTime = (10 + i) * C_lSecond;
      p_st->a_stSectors[i].ucCount = 1;
    }
    p_st->stRaces.ucCount = 4;
    p_st->stRaces.ucNbSplits = 3;
    p_st->stBestLaps.ucCount = 4;
    p_st->stBestLaps.ucNbSplits = 3;
    // Content outside the counted entries, which a round trip has to keep as well.
    p_st->a_stBestRaceLaps[2].a_lSplits[4] = 0x12345678;
  }

private:
  bool m_bHadRecordsDir = false;
  std::string m_szRecordsDir;
  char m_szInstall[C_ulSettingPathSize];
  int32_t m_lTimingPoints = 0;
};

// Reads the counted entries alone, so leftovers behind the count do not matter.
std::vector<int32_t> fn_aTimes(const stLapRecordTable &t) {
  std::vector<int32_t> a_l;
  for (int32_t i = 0; i < t.ucCount; ++i) a_l.push_back(t.a_stEntries[i].lTime);
  return a_l;
}

TEST_F(RecordsTest, InsertionKeepsRisingTimesAndRefusesWhatDoesNotFit) {
  struct stCase {
    const char *szWhat;
    std::vector<int32_t> a_lBefore; // names "A", "B", ... in order
    int32_t lTime;
    const char *szName;
    int32_t bDuplicates;
    int32_t lRank;
    std::vector<int32_t> a_lAfter;
  };
  std::vector<int32_t> a_lFull, a_lFullAfter;
  // A full table: 10, 20 and so on up to 150.
  for (int32_t i = 0; i < 15; ++i) a_lFull.push_back(10 * (i + 1));
  a_lFullAfter = a_lFull;
  // 25 goes in at index 2, between 20 and 30, and 150 drops off the end, which keeps the length at
  // 15.
  a_lFullAfter.insert(a_lFullAfter.begin() + 2, 25);
  a_lFullAfter.pop_back();
  std::vector<int32_t> a_lFullLast = a_lFull;
  a_lFullLast.back() = 149;
  // Ranks count from 1, and 0 means refused. Without duplicates, {10, 20, 40} refuses a second 20
  // by "B", because the equal entry is met while looking for the place before 40. In {10, 20} the
  // same time finds no slower entry and there is room at the end, so it is appended as rank 3
  // without a test of the name. In a full table, a time equal to the last is refused.
  const stCase a_stCases[] = {
      {"first entry", {}, 50, "X", 1, 1, {50}},
      {"at the end of a table with room", {10, 20}, 30, "X", 1, 3, {10, 20, 30}},
      {"in the middle", {10, 20, 40}, 30, "X", 1, 3, {10, 20, 30, 40}},
      {"before all", {10, 20}, 5, "X", 1, 1, {5, 10, 20}},
      {"equal time goes after the older entry", {10, 20, 40}, 20, "X", 1, 3, {10, 20, 20, 40}},
      {"equal time and name refused without duplicates", {10, 20, 40}, 20, "B", 0, 0, {10, 20, 40}},
      {"equal time and name accepted with duplicates", {10, 20, 40}, 20, "B", 1, 3, {10, 20, 20, 40}},
      {"equal time, other name, without duplicates", {10, 20, 40}, 20, "Q", 0, 3, {10, 20, 20, 40}},
      {"appended at the end without the duplicate test", {10, 20}, 20, "B", 0, 3, {10, 20, 20}},
      {"full table: a better time drops rank 15", a_lFull, 25, "X", 1, 3, a_lFullAfter},
      {"full table: not better than the last", a_lFull, 150, "X", 1, 0, a_lFull},
      {"full table: better than the last only", a_lFull, 149, "X", 1, 15, a_lFullLast},
  };
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(c.szWhat);
    stLapRecordTable t{};
    stSectorRecordTable s{};
    for (size_t i = 0; i < c.a_lBefore.size(); ++i) {
      // The name follows from the index, so "B" in the cases above is the second entry.
      const char szName[2] = {static_cast<char>('A' + i), 0};
      std::strcpy(t.a_stEntries[i].szName, szName);
      t.a_stEntries[i].lTime = c.a_lBefore[i];
      std::strcpy(s.a_stEntries[i].szName, szName);
      s.a_stEntries[i].lTime = c.a_lBefore[i];
    }
    // The tables are filled by hand, so the count must be set before the insertion reads it.
    t.ucCount = s.ucCount = static_cast<uint8_t>(c.a_lBefore.size());
    const int32_t a_lSplits[3] = {1, 2, 3};
    EXPECT_EQ(RECORDS_fn_lInsertLapRecord(c.lTime, a_lSplits, 3, c.szName, &t, c.bDuplicates), c.lRank);
    EXPECT_EQ(fn_aTimes(t), c.a_lAfter);
    // The sector table goes through the same cases and has to give the same ranks and times as the
    // lap table.
    EXPECT_EQ(RECORDS_fn_lInsertSectorRecord(c.lTime, c.szName, &s, c.bDuplicates), c.lRank);
    // A wrong count stops here, before the loop compares entry by entry.
    ASSERT_EQ(s.ucCount, c.a_lAfter.size());
    for (size_t i = 0; i < c.a_lAfter.size(); ++i) EXPECT_EQ(s.a_stEntries[i].lTime, c.a_lAfter[i]) << i;
    // A refused insertion has no entry to look at; otherwise rank r is index r - 1.
    if (c.lRank > 0) {
      const stLapRecord &e = t.a_stEntries[c.lRank - 1];
      EXPECT_STREQ(e.szName, c.szName);
      EXPECT_EQ(e.a_lSplits[2], 3);
      EXPECT_EQ(t.ucNbSplits, 3);
      EXPECT_STREQ(s.a_stEntries[c.lRank - 1].szName, c.szName);
    }
  }
}

TEST_F(RecordsTest, InsertedEntriesKeepAtMostEightSplitsAndNineteenCharacters) {
  stLapRecordTable t{};
  int32_t a_lSplits[12];
  for (int32_t i = 0; i < 12; ++i) a_lSplits[i] = 100 + i;
  const char *szLong = "A name longer than nineteen characters";
  // Twelve splits go in and eight are kept, so the last one stored is index 7 with the value 107.
  // The name is cut to 19 characters, which leaves room for its end.
  EXPECT_EQ(RECORDS_fn_lInsertLapRecord(5, a_lSplits, 12, szLong, &t, 1), 1);
  EXPECT_EQ(t.ucNbSplits, 8);
  EXPECT_EQ(t.a_stEntries[0].a_lSplits[7], 107);
  EXPECT_EQ(std::string(t.a_stEntries[0].szName), std::string(szLong, 19));
  // The table's split count is the last caller's; a missing split table writes none.
  EXPECT_EQ(RECORDS_fn_lInsertLapRecord(4, nullptr, 2, "B", &t, 1), 1);
  EXPECT_EQ(t.ucNbSplits, 2);
  EXPECT_EQ(t.a_stEntries[0].a_lSplits[0], 0);
  // The cut name still matches what callers pass in full.
  g_stRecords.stBestLaps = t;
  // The look-up takes no table and reads the global one, hence the copy. The faster time 4 has
  // pushed this entry to rank 2.
  EXPECT_EQ(RECORDS_fn_lFindBestLapEntry(5, szLong), 2);
}

TEST_F(RecordsTest, DisabledRecordsInsertAndFindNothing) {
  stLapRecordTable t{};
  // Inserted while records are enabled, so the zeros from the look-ups below come from the flag
  // and not from an empty table.
  ASSERT_EQ(RECORDS_fn_lInsertLapRecord(5, nullptr, 0, "A", &g_stRecords.stBestLaps, 1), 1);
  g_lRecordsDisabled = 1;
  EXPECT_EQ(RECORDS_fn_lInsertLapRecord(5, nullptr, 0, "A", &t, 1), 0);
  EXPECT_EQ(t.ucCount, 0);
  EXPECT_EQ(RECORDS_fn_lInsertSectorRecord(5, "A", &g_stRecords.a_stSectors[0], 1), 0);
  EXPECT_EQ(RECORDS_fn_lFindLapTimeRank(5, &g_stRecords.stBestLaps), 0);
  EXPECT_EQ(RECORDS_fn_lFindBestLapEntry(5, "A"), 0);
  // With an empty race table this would store the splits; the flag makes it return 0, here with
  // null pointers.
  EXPECT_EQ(RECORDS_fn_bStoreBestSplits(1, nullptr, nullptr, nullptr), 0);
  // The save does nothing and the load enables them again.
  RECORDS_fn_vSaveRecordsFile("Dune");
  EXPECT_FALSE(std::filesystem::exists(fn_szPath("Dune")));
  // There is no file to load, yet the flag is cleared all the same.
  RECORDS_fn_vLoadRecordsFile("Dune", 0);
  EXPECT_EQ(g_lRecordsDisabled, 0);
}

TEST_F(RecordsTest, LookUpsFindTheEntriesByTimeAndName) {
  stLapRecordTable &t = g_stRecords.stBestLaps;
  const int32_t a_lA[3] = {7, 8, 9}, a_lB[3] = {7, 5, 9};
  RECORDS_fn_lInsertLapRecord(10, a_lA, 3, "Ann", &t, 1);
  RECORDS_fn_lInsertLapRecord(20, a_lB, 3, "Bob", &t, 1);
  // Equal to Bob's time, so it goes after Bob and takes rank 3.
  RECORDS_fn_lInsertLapRecord(20, a_lA, 3, "Ann", &t, 1);
  RECORDS_fn_lInsertLapRecord(30, a_lB, 3, "Ann", &t, 1);
  // Ranks: 1 Ann 10, 2 Bob 20, 3 Ann 20, 4 Ann 30.
  EXPECT_EQ(RECORDS_fn_lFindLapTimeRank(20, &t), 3) << "the last entry with the time";
  EXPECT_EQ(RECORDS_fn_lFindLapTimeRank(25, &t), 0);
  EXPECT_EQ(RECORDS_fn_lFindBestLapEntry(20, "Ann"), 3);
  EXPECT_EQ(RECORDS_fn_lFindBestLapEntry(20, "Cid"), 0);
  // Ann has a 20 and a 30, but the search ends at the first entry slower than 15, which is Bob's
  // 20.
  EXPECT_EQ(RECORDS_fn_lFindBestLapEntry(15, "Ann"), 0) << "stops at the first slower entry";
  // Split 1 is 8 in Ann's entries at ranks 1 and 3 and 5 in her entry at rank 4, so the earlier
  // ones do not match. Bob holds the same split at rank 2.
  EXPECT_EQ(RECORDS_fn_lFindBestLapSplitEntry(1, 5, "Ann"), 4);
  EXPECT_EQ(RECORDS_fn_lFindBestLapSplitEntry(1, 5, "Bob"), 2);
  EXPECT_EQ(RECORDS_fn_lFindBestLapSplitEntry(0, 7, "Cid"), 0);
  // Valid split indices run from 0 to 7.
  EXPECT_EQ(RECORDS_fn_lFindBestLapSplitEntry(8, 0, "Ann"), 0) << "outside the split table";
  EXPECT_EQ(RECORDS_fn_lFindBestLapSplitEntry(-1, 0, "Ann"), 0);
  stSectorRecordTable &s = g_stRecords.a_stSectors[4];
  RECORDS_fn_lInsertSectorRecord(3, "Ann", &s, 1);
  RECORDS_fn_lInsertSectorRecord(3, "Bob", &s, 1);
  // Both sectors have the time 3; as with laps, the look-up by time alone gives the last of them.
  EXPECT_EQ(RECORDS_fn_lFindSectorTimeRank(3, &s), 2);
  EXPECT_EQ(RECORDS_fn_lFindSectorEntry(4, 3, "Bob"), 2);
  EXPECT_EQ(RECORDS_fn_lFindSectorEntry(4, 3, "Cid"), 0);
  EXPECT_EQ(RECORDS_fn_lFindSectorEntry(5, 3, "Bob"), 0) << "outside the five sector tables";
}

TEST_F(RecordsTest, TheBestRaceKeepsItsSectorTimes) {
  const int32_t a_l1[3] = {1, 2, 3}, a_l2[3] = {4, 5, 6}, a_l3[3] = {7, 8, 9};
  // With no race to beat, any time is stored.
  EXPECT_EQ(RECORDS_fn_bStoreBestSplits(100, a_l1, a_l2, a_l3), 1) << "an empty race table";
  EXPECT_EQ(g_stRecords.a_stBestRaceLaps[1].a_lSplits[2], 6);
  RECORDS_fn_lInsertLapRecord(100, nullptr, 3, "A", &g_stRecords.stRaces, 1);
  // An equal time is refused. The splits of a new best race therefore have to be stored before the
  // race itself goes into the table, or its own time would block them.
  EXPECT_EQ(RECORDS_fn_bStoreBestSplits(100, a_l3, a_l3, a_l3), 0) << "not better than rank 1";
  EXPECT_EQ(g_stRecords.a_stBestRaceLaps[0].a_lSplits[0], 1);
  EXPECT_EQ(RECORDS_fn_bStoreBestSplits(99, a_l3, a_l3, a_l3), 1);
  EXPECT_EQ(g_stRecords.a_stBestRaceLaps[0].a_lSplits[0], 7);
  // The arrays passed in hold three values, as many as the timing points the fixture set; the
  // fourth place keeps the zero from the start.
  EXPECT_EQ(g_stRecords.a_stBestRaceLaps[0].a_lSplits[3], 0) << "only the circuit's three sectors";
}

TEST_F(RecordsTest, TheFileNameNamesTheRaceKind) {
  struct stCase {
    const char *szCircuit;
    uint32_t ulOptions;
    int32_t lDifficulty;
    int32_t bVariant;
    const char *szExpected;
  };
  // Options 4 and 5 give .BRT whatever the difficulty. With options 1, difficulty 4 gives .BRH, 1
  // gives .BRE, and 0, 2 and 3 give .BRM. The variant puts '-' in place of the first letter.
  // Folders before a slash or a backslash are dropped, and so is the circuit's own extension.
  const stCase a_stCases[] = {
      {"Dune.lev", 4, 2, 0, "Dune.BRT"},   {"Dune.lev", 5, 4, 0, "Dune.BRT"},
      {"Dune.lev", 1, 4, 0, "Dune.BRH"},   {"Dune.lev", 1, 4, 1, "-une.BRH"},
      {"Dune.lev", 1, 1, 0, "Dune.BRE"},   {"Dune", 1, 2, 0, "Dune.BRM"},
      {"Dune", 1, 3, 0, "Dune.BRM"},       {"Dune", 4, 3, 1, "-une.BRT"},
      {"Dune", 1, 0, 0, "Dune.BRM"},       {"Tracks\\Dune.lev", 1, 2, 0, "Dune.BRM"},
      {"../up/Dune", 1, 2, 0, "Dune.BRM"}, {"", 1, 2, 0, ".BRM"},
  };
  for (const stCase &c : a_stCases) {
    g_ulRaceOptions = c.ulOptions;
    g_lDifficulty = c.lDifficulty;
    char szName[64];
    RECORDS_fn_vBuildRecordsFileName(szName, sizeof szName, c.szCircuit, c.bVariant);
    EXPECT_STREQ(szName, c.szExpected) << c.szCircuit << " " << c.ulOptions << " " << c.lDifficulty;
  }
}

TEST_F(RecordsTest, SaveAndLoadGiveBackTheSameBlock) {
  fn_vFillSample(&g_stRecords);
  std::vector<uint8_t> a_ucSaved(C_lRecordsFileSize);
  std::memcpy(a_ucSaved.data(), &g_stRecords, C_lRecordsFileSize);
  // fn_szPath reads this global, while the load below is told the variant by its argument; both
  // have to name the same file.
  g_lRecordsVariant = 1;
  RECORDS_fn_vSaveRecordsFile("Dune.lev");
  ASSERT_TRUE(std::filesystem::exists(fn_szPath("Dune.lev")));
  EXPECT_NE(fn_szPath("Dune.lev").find("-une.BRM"), std::string::npos);
  // Filled with other bytes, so a load that does nothing cannot pass the comparison.
  std::memset(&g_stRecords, 0xEE, sizeof g_stRecords);
  RECORDS_fn_vLoadRecordsFile("Dune.lev", 1);
  EXPECT_EQ(std::memcmp(&g_stRecords, a_ucSaved.data(), C_lRecordsFileSize), 0);
  // The file is one scrambled block: the plain content is not in it.
  const std::vector<uint8_t> a_ucFile = fn_aReadFile(fn_szPath("Dune.lev"));
  // The stored file is one block of 4,096 bytes.
  EXPECT_EQ(a_ucFile.size(), 4096u);
  EXPECT_EQ(std::search(a_ucFile.begin(), a_ucFile.end(), a_ucSaved.begin(), a_ucSaved.begin() + 6), a_ucFile.end());
}

TEST_F(RecordsTest, EachCopyKeepsItsRecordsFileInTheFolderItsSettingNames) {
  const std::string szCopies = TST_fn_szFreshFolder("records_copies_");
  // Taken while the setting is unset, so this is the installation's path.
  const std::string szShared = fn_szPath("Dune");
  ASSERT_NE(szShared.find("/Z9DataB/Records/Dune.BRM"), std::string::npos) << szShared;
  struct stCase {
    const char *szSetting; // nullptr: unset
    std::string szExpected;
  };
  // An empty setting counts as unset, and slashes at the end make no difference to the path.
  const stCase a_stCases[] = {
      {nullptr, szShared},
      {"", szShared},
      {"a", szCopies + "/a/Dune.BRM"},
      {"b/", szCopies + "/b/Dune.BRM"},
      {"c/deeper//", szCopies + "/c/deeper/Dune.BRM"},
  };
  for (const stCase &c : a_stCases) {
    // The empty case must reach the environment as an empty string, not as the copies' folder
    // followed by nothing.
    if (c.szSetting) setenv("ZARN_RECORDS_DIR", c.szSetting[0] ? (szCopies + "/" + c.szSetting).c_str() : "", 1);
    else unsetenv("ZARN_RECORDS_DIR");
    EXPECT_EQ(fn_szPath("Dune"), c.szExpected) << (c.szSetting ? c.szSetting : "unset");
    // The folder exists once named, so the first save can write into it.
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(c.szExpected).parent_path()));
    // Records never come from the game CD.
    char szInstall[C_ulSettingPathSize], szCd[C_ulSettingPathSize];
    // The CD path must be written as an empty string, since the buffer starts without content.
    fn_vBuildDataPaths("Dune.BRM", szInstall, szCd, eDataKindRecords);
    EXPECT_STREQ(szCd, "");
    // The sequence folder (ghosts and saved laps) follows the same rule.
    char szScope[C_ulSettingPathSize];
    fn_vBuildDataPaths("", szScope, nullptr, eDataKindScope);
    if (c.szSetting != nullptr && c.szSetting[0] != '\0') {
      EXPECT_EQ(std::string(szScope), std::filesystem::path(c.szExpected).parent_path().string() + "/");
    } else {
      EXPECT_NE(std::string(szScope).find("Z9DataB"), std::string::npos) << szScope;
    }
    // rfind from position 0 tests for a prefix. The two sides must agree: the folder lies in the
    // installation exactly when the setting is unset or empty.
    EXPECT_EQ(std::string(szScope).rfind(g_szInstallDir, 0) == 0, c.szSetting == nullptr || c.szSetting[0] == '\0')
        << szScope;
  }
  // Other kinds of data stay in the installation.
  setenv("ZARN_RECORDS_DIR", (szCopies + "/a").c_str(), 1);
  char szScripts[C_ulSettingPathSize];
  fn_vBuildDataPaths("x.BSS", szScripts, nullptr, eDataKindScripts);
  EXPECT_EQ(std::string(szScripts).rfind(g_szInstallDir, 0), 0u) << szScripts;
}

TEST_F(RecordsTest, TwoCopiesSaveTheirOwnRecordsFiles) {
  const std::string szCopies = TST_fn_szFreshFolder("records_copies_");
  const std::string szA = szCopies + "/a", szB = szCopies + "/b";
  // Resolved before the loop sets the environment, so it names the installation's file.
  const std::string szShared = fn_szPath("Dune");
  // Copy A saves a race of 100 s, copy B one of 90 s, one after the other as two
  // copies would.
  const int32_t a_lLaps[3] = {33 * C_lSecond, 33 * C_lSecond, 34 * C_lSecond};
  for (const auto &[szFolder, lTime, szName] : {std::tuple<std::string, int32_t, const char *>{szA, 100, "Anna"},
                                                std::tuple<std::string, int32_t, const char *>{szB, 90, "Bert"}}) {
    setenv("ZARN_RECORDS_DIR", szFolder.c_str(), 1);
    RECORDS_fn_vLoadRecordsFile("Dune", 0);
    // On the second pass this also shows that Bert's copy does not see the race Anna's copy has
    // just saved.
    ASSERT_EQ(g_stRecords.stRaces.ucCount, 0) << szFolder;
    ASSERT_EQ(RECORDS_fn_lInsertLapRecord(lTime * C_lSecond, a_lLaps, 3, szName, &g_stRecords.stRaces, 0), 1);
    RECORDS_fn_vSaveRecordsFile("Dune");
  }
  EXPECT_TRUE(std::filesystem::exists(szA + "/Dune.BRM"));
  EXPECT_TRUE(std::filesystem::exists(szB + "/Dune.BRM"));
  // Had a save gone to the installation as well, the second copy would have found that race above.
  EXPECT_FALSE(std::filesystem::exists(szShared)) << "the installation's file is not written";
  for (const auto &[szFolder, lTime, szName] : {std::tuple<std::string, int32_t, const char *>{szA, 100, "Anna"},
                                                std::tuple<std::string, int32_t, const char *>{szB, 90, "Bert"}}) {
    setenv("ZARN_RECORDS_DIR", szFolder.c_str(), 1);
    // Wipes what the previous pass loaded, so the entry must come from this folder's file.
    std::memset(&g_stRecords, 0xEE, sizeof g_stRecords);
    RECORDS_fn_vLoadRecordsFile("Dune", 0);
    ASSERT_EQ(g_stRecords.stRaces.ucCount, 1) << szFolder;
    EXPECT_EQ(g_stRecords.stRaces.a_stEntries[0].lTime, lTime * C_lSecond) << szFolder;
    EXPECT_STREQ(g_stRecords.stRaces.a_stEntries[0].szName, szName);
  }
}

TEST_F(RecordsTest, ACopyReadsTheInstallationsRecordsUntilItWritesItsOwn) {
  // Records made before the copy had a folder of its own.
  fn_vFillSample(&g_stRecords);
  // The setting is still unset, so this writes the installation's file.
  RECORDS_fn_vSaveRecordsFile("Dune");
  const std::string szShared = fn_szPath("Dune");
  const std::vector<uint8_t> a_ucShared = fn_aReadFile(szShared);
  ASSERT_EQ(a_ucShared.size(), 4096u);
  const std::string szOwn = TST_fn_szFreshFolder("records_copies_") + "/own";
  setenv("ZARN_RECORDS_DIR", szOwn.c_str(), 1);
  std::memset(&g_stRecords, 0, sizeof g_stRecords);
  // The copy's folder has no records file yet, so the load falls back to the installation's.
  RECORDS_fn_vLoadRecordsFile("Dune", 0);
  ASSERT_EQ(g_stRecords.stRaces.ucCount, 4);
  EXPECT_STREQ(g_stRecords.stRaces.a_stEntries[0].szName, "Racer0");
  // A better race goes into the copy's file; the installation's file stays as it was.
  ASSERT_EQ(RECORDS_fn_lInsertLapRecord(50 * C_lSecond, nullptr, 0, "Mine", &g_stRecords.stRaces, 0), 1);
  // The source of the load does not decide the target of the save: the block goes to the folder
  // the setting names.
  RECORDS_fn_vSaveRecordsFile("Dune");
  EXPECT_TRUE(std::filesystem::exists(szOwn + "/Dune.BRM"));
  EXPECT_EQ(fn_aReadFile(szShared), a_ucShared);
  std::memset(&g_stRecords, 0, sizeof g_stRecords);
  RECORDS_fn_vLoadRecordsFile("Dune", 0);
  // The four shared races and the new one; 50 s beats Racer0's 100 s, so "Mine" comes first.
  ASSERT_EQ(g_stRecords.stRaces.ucCount, 5);
  EXPECT_STREQ(g_stRecords.stRaces.a_stEntries[0].szName, "Mine");
  // A copy without the setting still reads and writes the installation's file.
  unsetenv("ZARN_RECORDS_DIR");
  RECORDS_fn_vLoadRecordsFile("Dune", 0);
  ASSERT_EQ(g_stRecords.stRaces.ucCount, 4);
  EXPECT_STREQ(g_stRecords.stRaces.a_stEntries[0].szName, "Racer0");
}

TEST_F(RecordsTest, DefaultTablesAreGeneratedOnlyForTimeAttack) {
  g_a_lCircuitRecordReference[0] = 1;
  // Must not be zero for default tables to be built, as the end of this test shows.
  g_a_lCircuitRecordReference[3] = 1;
  g_a_lCircuitRecordReference[C_lReferenceLapWord] = 60 * C_lSecond;
  // Sectors of 10, 20 and 30 s add up to the reference lap of 60 s, so they take 1/6, 2/6 and 3/6
  // of a lap.
  g_a_lCircuitRecordReference[C_lReferenceSectorWord + 0] = 10 * C_lSecond;
  g_a_lCircuitRecordReference[C_lReferenceSectorWord + 1] = 20 * C_lSecond;
  g_a_lCircuitRecordReference[C_lReferenceSectorWord + 2] = 30 * C_lSecond;
  // Outside time attack a missing file gives empty tables.
  std::memset(&g_stRecords, 0xEE, sizeof g_stRecords);
  RECORDS_fn_vLoadRecordsFile("Nowhere", 0);
  // Every byte is checked, not just the counts, so nothing of the 0xEE fill may remain.
  for (size_t i = 0; i < sizeof g_stRecords; ++i) ASSERT_EQ(reinterpret_cast<const uint8_t *>(&g_stRecords)[i], 0) << i;
  // With option bit 4 set, the same absent file gives generated tables.
  g_ulRaceOptions = 5;
  RECORDS_fn_vLoadRecordsFile("Nowhere", 0);
  const stLapRecordTable &stLaps = g_stRecords.stBestLaps, &stRaces = g_stRecords.stRaces;
  ASSERT_EQ(stLaps.ucCount, 15);
  ASSERT_EQ(stRaces.ucCount, 15);
  EXPECT_EQ(stRaces.ucNbSplits, 3);
  EXPECT_EQ(stLaps.ucNbSplits, 3);
  // A sixtieth of the reference lap, here one second or 65,536.
  const int32_t lStep = 60 * C_lSecond / 60;
  for (int32_t l = 0; l < 15; ++l) {
    // A race is three laps plus 3/16 of a lap. For l = 0 the lap is 3,932,160 and lap >> 4 is
    // 245,760, so the race is 11,796,480 + 737,280 = 12,533,760, or 191.25 s.
    const int32_t lLap = 60 * C_lSecond + l * lStep, lRace = 3 * lLap + 3 * (lLap >> 4);
    EXPECT_EQ(stLaps.a_stEntries[l].lTime, lLap) << l;
    EXPECT_EQ(stRaces.a_stEntries[l].lTime, lRace) << l;
    const int32_t *a_lS = stRaces.a_stEntries[l].a_lSplits;
    EXPECT_EQ(a_lS[0], lRace / 3);
    // The shares are rounded down, so the exact sum shows that the last one takes what is left
    // over.
    EXPECT_EQ(a_lS[0] + a_lS[1] + a_lS[2], lRace);
    const int32_t *a_lT = stLaps.a_stEntries[l].a_lSplits;
    EXPECT_EQ(a_lT[0] + a_lT[1] + a_lT[2], lLap);
    // The first sector of the 60 s lap is 10 s, or 655,360.
    EXPECT_EQ(a_lT[0], static_cast<int32_t>(lLap / 6.0)) << "in proportion to the reference sectors";
    EXPECT_NE(stLaps.a_stEntries[l].szName[0], 0);
  }
  for (int32_t s = 0; s < 5; ++s) {
    const stSectorRecordTable &t = g_stRecords.a_stSectors[s];
    // The circuit has three timing points, so the last two sector tables stay empty.
    ASSERT_EQ(t.ucCount, s < 3 ? 15 : 0) << s;
    if (s < 3) {
      const int32_t lRef = (s + 1) * 10 * C_lSecond;
      // The last of 15 entries lies 14 steps above the reference. For the first sector the step is
      // 655,360 / 60 = 10,922 after rounding down, and the time 655,360 + 152,908 = 808,268.
      EXPECT_EQ(t.a_stEntries[14].lTime, lRef + 14 * (lRef / 60));
    }
  }
  // Twelve bytes are the three sector times of the best default lap, repeated as the third lap of
  // the best race.
  EXPECT_EQ(std::memcmp(g_stRecords.a_stBestRaceLaps[2].a_lSplits, stLaps.a_stEntries[0].a_lSplits, 12), 0);
  // The same race seed gives the same tables; a circuit without reference times none.
  std::vector<uint8_t> a_ucFirst(C_lRecordsFileSize);
  std::memcpy(a_ucFirst.data(), &g_stRecords, C_lRecordsFileSize);
  // Called a second time with the same g_ulRaceSeed; an equal result means that earlier random
  // draws have no influence.
  RECORDS_fn_vBuildDefaultRecords();
  EXPECT_EQ(std::memcmp(a_ucFirst.data(), &g_stRecords, C_lRecordsFileSize), 0);
  g_a_lCircuitRecordReference[3] = 0;
  RECORDS_fn_vBuildDefaultRecords();
  // The tables were full a moment ago, so the build also has to clear them when it generates none.
  EXPECT_EQ(g_stRecords.stBestLaps.ucCount, 0);
}

TEST_F(RecordsTest, DefaultTimesAreShared) {
  int32_t lFirst = -1, lStep = -1;
  RECORDS_fn_vGetDefaultTimeRange(6000, 15, &lFirst, &lStep);
  EXPECT_EQ(lFirst, 6000);
  // The step is a sixtieth of the first time, 6000 / 60 = 100; with a count of 0 it is 0.
  EXPECT_EQ(lStep, 100);
  RECORDS_fn_vGetDefaultTimeRange(6000, 0, &lFirst, &lStep);
  EXPECT_EQ(lStep, 0);
  struct stCase {
    int32_t lCount, lTotal;
    std::vector<int32_t> a_lRefs, a_lIn, a_lOut;
  };
  // In the third case the total is 0, so 40 + 60 = 100 is shared out as 1 to 3, giving 25 and 75.
  // In the last one the references give no proportion and the last sector takes all 90.
  const stCase a_stCases[] = {
      {1, 777, {5}, {0}, {777}},                    // one sector takes the whole lap
      {3, 100, {1, 1, 1}, {0, 0, 0}, {33, 33, 34}}, // the last takes the rest
      {2, 0, {1, 3}, {40, 60}, {25, 75}},           // no total: the sum of the values
      {3, 90, {0, 0, 0}, {0, 0, 0}, {0, 0, 90}},    // references adding up to nothing
  };
  for (const stCase &c : a_stCases) {
    // The values are read and then overwritten in place, so each case works on a copy.
    std::vector<int32_t> a_l = c.a_lIn;
    RECORDS_fn_vDistributeTime(c.lCount, c.lTotal, c.a_lRefs.data(), a_l.data());
    EXPECT_EQ(a_l, c.a_lOut) << c.lCount << " " << c.lTotal;
  }
}

TEST_F(RecordsTest, DefaultNamesArePickedAmongTheFreeOnes) {
  RECORDS_fn_vSeedRandom(3);
  for (int32_t i = 0; i < 50; ++i) {
    // Set bits mark names already taken. Only bit 6 is clear here, so the draw has a single
    // possible result.
    const char *szName = RECORDS_fn_p_szPickDefaultName(~(1u << 6), g_a_szDefaultRecordNames);
    EXPECT_EQ(szName, g_a_szDefaultRecordNames[6]);
  }
  // All 21 low bits are set: no name is free, and the answer is null instead of an endless search.
  EXPECT_EQ(RECORDS_fn_p_szPickDefaultName(0x1FFFFF, g_a_szDefaultRecordNames), nullptr);
  std::vector<int32_t> a_lSeen(21);
  for (int32_t i = 0; i < 2000; ++i) {
    const char *szName = RECORDS_fn_p_szPickDefaultName(1u << 20, g_a_szDefaultRecordNames);
    ASSERT_NE(szName, nullptr);
    // The names lie one after another in equal slots, so the distance to the first name divided by
    // the slot size is the index.
    ++a_lSeen[static_cast<size_t>((szName - g_a_szDefaultRecordNames[0]) / C_lRecordNameSize)];
  }
  EXPECT_EQ(a_lSeen[20], 0);
  // 2,000 draws over 20 free names average 100 each; more than 40 is a loose bound, and the fixed
  // seed keeps the result repeatable.
  for (int32_t i = 0; i < 20; ++i) EXPECT_GT(a_lSeen[static_cast<size_t>(i)], 40) << i;
  for (const auto &szName : g_a_szDefaultRecordNames) EXPECT_LT(std::strlen(szName), 20u);
}

TEST_F(RecordsTest, MalformedFilesLoadAsAbsentOrInRange) {
  fn_vFillSample(&g_stRecords);
  RECORDS_fn_vSaveRecordsFile("Dune");
  const std::string szPath = fn_szPath("Dune");
  const std::vector<uint8_t> a_ucGood = fn_aReadFile(szPath);
  ASSERT_EQ(a_ucGood.size(), 4096u);
  // A content with bad counts, split counts and names, written through the block layer.
  auto fn_aWithContent = [](void (*p_fnSpoil)(stRecordsFile *)) {
    stRecordsFile st;
    // Starts from valid content, so what the callback spoils is the one thing wrong with it.
    fn_vFillSample(&st);
    p_fnSpoil(&st);
    std::vector<uint8_t> a_ucImage;
    stKSBFFile stFile;
    const stKsbfFormat &f = KSBF_C_a_stFormats[KSBF_eFormatRecords];
    KSBF_fn_bCreateImage(1, f.ulKey, f.ulBlockSize, f.eVariant, &a_ucImage, &stFile);
    // The block layer writes the image, so the file opens as intact and the bad values reach the
    // checks on the content.
    KSBF_fn_vWrite(&st, sizeof st, &stFile);
    KSBF_fn_vClose(&stFile);
    return a_ucImage;
  };
  std::vector<uint8_t> a_ucFlipped = a_ucGood, a_ucCut(a_ucGood.begin(), a_ucGood.begin() + 2048),
                       a_ucLonger = a_ucGood, a_ucOtherKey = a_ucGood;
  // A single bit in the middle of the block.
  a_ucFlipped[1000] ^= 0x10;
  // The added half is zeros, and the header still describes the shorter file.
  a_ucLonger.resize(8192);
  a_ucOtherKey[4] ^= 0x01; // the entry count
  struct stCase {
    const char *szWhat;
    std::vector<uint8_t> a_ucFile;
    bool bAbsent;
  };
  // Damage to the file itself counts as an absent file and gives empty tables. Values out of range
  // in an intact file are brought into range and the rest of the content is kept.
  const stCase a_stCases[] = {
      {"damaged block", a_ucFlipped, true},
      {"cut file", a_ucCut, true},
      {"empty file", {}, true},
      {"size not in the header", a_ucLonger, true},
      {"entry count changed", a_ucOtherKey, true},
      {"counts above 15",
       fn_aWithContent([](stRecordsFile *p) { p->stRaces.ucCount = 200, p->a_stSectors[2].ucCount = 16; }), false},
      {"split count above 8", fn_aWithContent([](stRecordsFile *p) { p->stBestLaps.ucNbSplits = 255; }), false},
      {"names without their end", fn_aWithContent([](stRecordsFile *p) {
         std::memset(p->stRaces.a_stEntries[0].szName, 'x', 20);
         std::memset(p->a_stSectors[0].a_stEntries[0].szName, 'y', 20);
       }),
       false},
  };
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(c.szWhat);
    fn_vWriteFile(szPath, c.a_ucFile);
    std::memset(&g_stRecords, 0xEE, sizeof g_stRecords);
    // Set before each load to show that even a malformed file leaves records enabled.
    g_lRecordsDisabled = 1;
    RECORDS_fn_vLoadRecordsFile("Dune", 0);
    EXPECT_EQ(g_lRecordsDisabled, 0);
    if (c.bAbsent) {
      EXPECT_EQ(g_stRecords.stRaces.ucCount, 0);
      EXPECT_EQ(g_stRecords.stBestLaps.ucCount, 0);
      continue;
    }
    EXPECT_LE(g_stRecords.stRaces.ucCount, 15);
    EXPECT_LE(g_stRecords.stBestLaps.ucNbSplits, 8);
    // This table holds one entry in the sample; bringing other fields into range must leave it
    // alone.
    EXPECT_EQ(g_stRecords.a_stSectors[0].ucCount, 1);
    // The sample's fourth race, 103 s, is still in its place.
    EXPECT_EQ(g_stRecords.stRaces.a_stEntries[3].lTime, 103 * C_lSecond);
    EXPECT_LT(std::strlen(g_stRecords.stRaces.a_stEntries[0].szName), 20u);
    EXPECT_LT(std::strlen(g_stRecords.a_stSectors[0].a_stEntries[0].szName), 20u);
    for (const stSectorRecordTable &t : g_stRecords.a_stSectors) EXPECT_LE(t.ucCount, 15);
    // The tables stay usable: an insertion into the clamped table keeps it at 15.
    EXPECT_EQ(RECORDS_fn_lInsertLapRecord(-1, nullptr, 3, "N", &g_stRecords.stRaces, 1), 1);
    EXPECT_LE(g_stRecords.stRaces.ucCount, 15);
  }
}

// A process killed while it writes the records file, at 50 instants drawn at random,
// leaves a complete file: the old one or the new one.
TEST_F(RecordsTest, AnInterruptedSaveLeavesTheOldOrTheNewFile) {
  // The two blocks differ in one race time, and each is also complete to the last byte, so memcmp
  // can tell which one a file holds.
  stRecordsFile stOld, stNew;
  fn_vFillSample(&stOld);
  fn_vFillSample(&stNew);
  stNew.stRaces.a_stEntries[0].lTime = 1;
  g_stRecords = stOld;
  // Makes sure that the first child already has an old file to replace.
  RECORDS_fn_vSaveRecordsFile("Dune");
  const std::string szPath = fn_szPath("Dune");
  // The seed fixes the delays, but how far the child gets in that time still varies from run to
  // run.
  std::mt19937 xDraw(11);
  std::uniform_int_distribution<useconds_t> xInstant(0, 20000);
  for (int32_t lRun = 0; lRun < 50; ++lRun) {
    const pid_t iChild = fork();
    ASSERT_NE(iChild, -1);
    // The child must not leave this branch, or it would go on with the parent's loop and the
    // remaining tests.
    if (iChild == 0) {
      // Saves without end, each time the other content.
      for (uint32_t i = 0;; ++i) {
        g_stRecords = (i & 1) ? stOld : stNew;
        RECORDS_fn_vSaveRecordsFile("Dune");
      }
    }
    // Waits between 0 and 20 ms, so the kill may fall before, between or within saves.
    usleep(xInstant(xDraw));
    kill(iChild, SIGKILL);
    int iStatus = 0;
    // Collects the child before the file is read, so nothing can still be writing it.
    waitpid(iChild, &iStatus, 0);
    ASSERT_TRUE(WIFSIGNALED(iStatus));
    std::memset(&g_stRecords, 0, sizeof g_stRecords);
    const std::vector<uint8_t> a_ucFile = fn_aReadFile(szPath);
    stRecordsFile stRead;
    // A file that is absent, cut or half written fails to decode, which would be neither the old
    // nor the new content.
    ASSERT_TRUE(RECORDS_fn_bDecodeRecordsImage(a_ucFile.data(), a_ucFile.size(), &stRead)) << lRun;
    const bool bOld = std::memcmp(&stRead, &stOld, sizeof stRead) == 0;
    const bool bNew = std::memcmp(&stRead, &stNew, sizeof stRead) == 0;
    // Either is accepted, as the parent cannot know which save the kill interrupted.
    EXPECT_TRUE(bOld || bNew) << lRun;
  }
}

// A save the disk does not take (full): one line names the program, the file and the
// system's reason, the file stays as it was, and the game goes on (no fatal end).
TEST_F(RecordsTest, ASaveOnAFullDiskLeavesTheOldFileAndSaysSo) {
  const std::string szDisk = TST_fn_szFreshFolder("records_full_");
  TST_stSmallDisk stDisk;
  // Mounting may be impossible on this system; the test is then skipped with the reason given.
  if (!stDisk.fn_bMount(szDisk, 64)) GTEST_SKIP() << stDisk.sWhyNot;
  // Sends the saves to the small disk.
  setenv("ZARN_RECORDS_DIR", szDisk.c_str(), 1);
  fn_vFillSample(&g_stRecords);
  RECORDS_fn_vSaveRecordsFile("Dune");
  const std::string szPath = fn_szPath("Dune");
  const std::vector<uint8_t> a_ucOld = fn_aReadFile(szPath);
  ASSERT_EQ(a_ucOld.size(), 4096u);
  // Filled after the first save, so there is a complete old file that the next save could damage.
  ASSERT_TRUE(stDisk.fn_bFill(0));
  // Changes the block, so a save that went through would show as a difference from the old bytes.
  ASSERT_EQ(RECORDS_fn_lInsertLapRecord(50 * C_lSecond, nullptr, 0, "Mine", &g_stRecords.stRaces, 0), 1);
  ::testing::internal::CaptureStderr();
  RECORDS_fn_vSaveRecordsFile("Dune");
  const std::string szErr = ::testing::internal::GetCapturedStderr();
  // The text starts at the colon, so the program's name in front of it is left open.
  EXPECT_NE(szErr.find(": cannot write " + szPath + ": No space left on device\n"), std::string::npos) << szErr;
  EXPECT_EQ(fn_aReadFile(szPath), a_ucOld);
  // The failed save must not leave a temporary file behind on the full disk.
  for (const auto &xEntry : std::filesystem::directory_iterator(szDisk))
    EXPECT_EQ(xEntry.path().filename().string().find(".tmp"), std::string::npos) << xEntry.path();
}

} // namespace
