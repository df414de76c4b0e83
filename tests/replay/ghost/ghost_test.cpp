// Ghost files: their names, times and checks, the ranks of a circuit's ghosts and their
// sorting, the records they feed, the personal best, malformed extra blocks and a ghost
// car following its recording.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/maths.h"
#include "core/mmg.h"
#include "core/shell_util.h"
#include "core/typedcodes.h"
#include "menus/circuit_entry.h"
#include "race/classification.h"
#include "race/competitor.h"
#include "race/driver.h"
#include "race/game_state.h"
#include "race/race_state.h"
#include "race/timing.h"
#include "replay/recorder/seq_file.h"
#include "replay/recorder/seq_fs.h"
#include "replay/recorder/seq_heap.h"
#include "replay/recorder/seq_memory.h"
#include "replay/replay_ghost.h"
#include "replay/replay_records.h"
#include "replay/seq_game.h"
#include "replay/seq_types.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "tests/support/test_folder.h"

namespace {

constexpr int32_t C_lSecond = 65536;
constexpr int32_t C_lFrame = 6554;

class GhostTest : public ::testing::Test {
protected:
  void SetUp() override {
    fn_vInitMathTables();
    if (g_p_lSeqHeap == nullptr) {
      g_ulSeqHeapSize = 8u << 20;
      MEM_fn_vSelectDynamic();
      SEQ_fn_p_stCreateHeap();
    } else {
      SEQ_fn_lResetHeap();
    }
    SEQ_g_p_stFileSystem = &SEQ_g_stMemoryFiles;
    SEQ_fn_vClearMemoryFiles();
    ASSERT_EQ(SEQ_fn_lInitGameRecorder(), 0);
    std::strcpy(g_szSeqFolder, "seq/");
    std::memset(g_a_stCircuitEntries, 0, sizeof g_a_stCircuitEntries);
    std::strcpy(g_a_stCircuitEntries[0].szName, "Dun");
    std::strcpy(g_a_stCircuitEntries[1].szName, "Longcircuit");
    g_lNbCompetitors = 1;
    g_lNbRaceHumans = 0;
    g_lNbRaceComputers = 1;
    g_lNbGhostCars = 0;
    g_lNbLaps = 3;
    g_lNbTimingPoints = 3;
    std::strcpy(g_a_stPlayerSetup[0].szName, "Ann");
    std::strcpy(g_a_stPlayerSetup[0].szCarModel, "Blue");
    g_ulRaceOptions = 1;
    std::memset(&g_stRecords, 0, sizeof g_stRecords);
    g_lRecordsDisabled = 0;
    std::memset(g_a_stTimingRecord, 0, sizeof g_a_stTimingRecord);
    g_stClassification.lNbEntries = 1;
    g_a_stClassificationEntry[0] = stClassificationEntry{};
    g_a_stClassificationEntry[0].lLaps = -1;
    for (int32_t &l : g_a_lGhostChoice) l = 0;
    g_ax_stCars[0] = stCar{};
    g_ax_stCars[1] = stCar{};
  }
  void TearDown() override {
    GHOST_fn_lEndGhostRecording();
    SEQ_fn_lCloseGameRecorder();
    SEQ_g_p_stFileSystem = &SEQ_g_stSystemFiles;
    SEQ_fn_vClearMemoryFiles();
    g_ulRaceOptions = 1;
    g_lNbGhostCars = 0;
    g_lNbCompetitors = 0;
    g_lNbRaceComputers = 0;
    std::memset(g_a_stTimingRecord, 0, sizeof g_a_stTimingRecord);
    g_stClassification.lNbEntries = 0;
    g_a_stClassificationEntry[0] = stClassificationEntry{};
    std::memset(&g_stRecords, 0, sizeof g_stRecords);
    std::memset(g_a_stCircuitEntries, 0, sizeof g_a_stCircuitEntries);
  }

  // A ghost file of car 0 in the ghost folder: frames every 0.1 s from lStart, the car at
  // x = frame metres; the user area as given (format word, total time, laps, sectors).
  static void fn_vMakeGhost(const char *szName, std::vector<int32_t> a_lWords, int32_t lFrames = 5,
                            int32_t lStart = 2 * C_lSecond, int32_t lUserSize = C_lGhostUserSize,
                            int32_t (*p_fnX)(int32_t) = nullptr) {
    std::strcpy(g_szSeqFolder, "seq/Fantome\\");
    std::snprintf(g_szRecordingName, sizeof g_szRecordingName, "%s", szName);
    g_szRecordingFolder[0] = '\0';
    ASSERT_EQ(SEQ_fn_lStartRecording(C_lGameKindReplay, 0, lUserSize), 0) << szName;
    int32_t lSize = 0;
    int32_t *a_l = static_cast<int32_t *>(SEQ_fn_p_vGetUserArea(&g_stRecordingSequence, &lSize));
    ASSERT_EQ(lSize, lUserSize);
    a_lWords.resize(static_cast<size_t>(lUserSize / 4));
    if (lUserSize > 0) std::memcpy(a_l, a_lWords.data(), static_cast<size_t>(lUserSize));
    int32_t lClock = lStart;
    int32_t *p_lSaved = g_p_lClockStart;
    g_p_lClockStart = &lClock;
    const int32_t lDelta = g_lDeltaTime;
    for (int32_t f = 0; f < lFrames; ++f) {
      g_lDeltaTime = C_lFrame;
      g_ax_stCars[0].stMeca_.stPosition = {p_fnX ? p_fnX(f) : f * C_lSecond, 7 * C_lSecond, 0};
      ASSERT_EQ(SEQ_fn_lRecordFrame(&g_stRecordingSequence), 0);
    }
    g_lDeltaTime = lDelta;
    g_p_lClockStart = p_lSaved;
    SEQ_fn_lStopRecording();
    std::strcpy(g_szSeqFolder, "seq/");
  }
  static std::vector<int32_t> fn_aWords(int32_t lTotal, std::vector<int32_t> a_lRest = {}) {
    std::vector<int32_t> a_l = {4, lTotal, 2 * C_lSecond};
    a_l.insert(a_l.end(), a_lRest.begin(), a_lRest.end());
    return a_l;
  }
  static std::string fn_szRanked(int32_t lRank) {
    char sz[16];
    EXPECT_EQ(GHOST_fn_lBuildGhostName(0, lRank, sz), 0);
    return sz;
  }
  static std::vector<int32_t> fn_aRankTimes() {
    std::vector<int32_t> a_l;
    for (int32_t r = 1; r <= 5; ++r) a_l.push_back(GHOST_fn_lGetRankedGhostTime(0, r));
    return a_l;
  }
};

TEST_F(GhostTest, NamesPadTheCircuitShortNameToEightCharactersAndTheRankDigit) {
  char sz[16];
  ASSERT_EQ(GHOST_fn_lBuildGhostName(0, 3, sz), 0);
  EXPECT_STREQ(sz, "Dun_____3") << "three characters and five \"_\"";
  ASSERT_EQ(GHOST_fn_lBuildGhostName(1, 5, sz), 0);
  EXPECT_STREQ(sz, "Longcirc5") << "cut to eight";
  EXPECT_EQ(GHOST_fn_lBuildGhostName(-1, 1, sz), -1);
  EXPECT_EQ(GHOST_fn_lBuildGhostName(0, 0, sz), -1);
  EXPECT_EQ(GHOST_fn_lBuildGhostName(0, 1, nullptr), -1);
  EXPECT_EQ(GHOST_fn_lBuildGhostName(C_lNbMaxCircuitEntries, 1, sz), -1);
  char szPath[256];
  ASSERT_EQ(GHOST_fn_lBuildGhostPath("Joueur", szPath), 0);
  EXPECT_STREQ(szPath, "Fantome\\Joueur");
  EXPECT_EQ(GHOST_fn_lBuildGhostPath(nullptr, szPath), -1);
}

TEST_F(GhostTest, TimesComparisonsAndChecksReadTheUserArea) {
  fn_vMakeGhost("Fast", fn_aWords(100 * C_lSecond));
  fn_vMakeGhost("Slow", fn_aWords(120 * C_lSecond));
  fn_vMakeGhost("Unfinished", fn_aWords(0));
  fn_vMakeGhost("Old", {2, 90 * C_lSecond});
  fn_vMakeGhost("NoArea", {}, 3, 0, 0);
  EXPECT_NE(SEQ_fn_p_ucGetMemoryFile("seq/Fantome\\Fast.seq", nullptr), nullptr) << "in the ghost folder";
  struct stCase {
    const char *szName;
    int32_t lTime, lCheck;
  };
  const stCase a_stCases[] = {{"Fast", 100 * C_lSecond, 0}, {"Slow", 120 * C_lSecond, 0},
                              {"Unfinished", 0, -15},       {"Old", -14, -14},
                              {"NoArea", -15, -15},         {"Missing", -7, -7}};
  for (const stCase &c : a_stCases) {
    EXPECT_EQ(GHOST_fn_lGetGhostTime(c.szName, 0), c.lTime) << c.szName;
    EXPECT_EQ(GHOST_fn_lCheckGhostFile(nullptr, c.szName, 0, 0), c.lCheck) << c.szName;
  }
  EXPECT_EQ(GHOST_fn_lCheckGhostFile("ANN", "Fast", 0, 0), 0) << "names match whatever their case";
  EXPECT_EQ(GHOST_fn_lCheckGhostFile("Bob", "Fast", 0, 0), -1);
  EXPECT_EQ(GHOST_fn_lCompareGhosts("Fast", "Slow"), 1);
  EXPECT_EQ(GHOST_fn_lCompareGhosts("Slow", "Fast"), 2);
  EXPECT_EQ(GHOST_fn_lCompareGhosts("Fast", "Fast"), 0);
  EXPECT_EQ(GHOST_fn_lCompareGhosts("Fast", "Unfinished"), -1);
  EXPECT_EQ(GHOST_fn_lCompareGhosts("Missing", "Fast"), -1);
}

TEST_F(GhostTest, RanksFollowTheTimesAndInsertionMovesTheSlowerDown) {
  for (int32_t r = 1; r <= 3; ++r) fn_vMakeGhost(fn_szRanked(r).c_str(), fn_aWords(10 * r * C_lSecond));
  fn_vMakeGhost("Equal", fn_aWords(20 * C_lSecond));
  fn_vMakeGhost("Best", fn_aWords(5 * C_lSecond));
  fn_vMakeGhost("Worst", fn_aWords(35 * C_lSecond));
  EXPECT_EQ(GHOST_fn_lFindGhostRank("Equal", 0), 3) << "as fast as rank 2 ranks after it";
  EXPECT_EQ(GHOST_fn_lFindGhostRank("Best", 0), 1);
  EXPECT_EQ(GHOST_fn_lFindGhostRank("Worst", 0), 4);
  EXPECT_EQ(GHOST_fn_lFindGhostRank("Best", 1), 1) << "a circuit without ghosts";
  fn_vMakeGhost(fn_szRanked(4).c_str(), fn_aWords(40 * C_lSecond));
  fn_vMakeGhost(fn_szRanked(5).c_str(), fn_aWords(50 * C_lSecond));
  fn_vMakeGhost("Slowest", fn_aWords(60 * C_lSecond));
  EXPECT_EQ(GHOST_fn_lFindGhostRank("Slowest", 0), 6) << "slower than all five: not kept";
  fn_vMakeGhost("Mid", fn_aWords(15 * C_lSecond));
  ASSERT_EQ(GHOST_fn_lInsertGhost("Mid", 2, 0), 0);
  EXPECT_EQ(fn_aRankTimes(),
            (std::vector<int32_t>{10 * C_lSecond, 15 * C_lSecond, 20 * C_lSecond, 30 * C_lSecond, 40 * C_lSecond}));
  EXPECT_FALSE(GHOST_fn_bGhostExists("Mid")) << "the candidate took its rank's name";
  EXPECT_EQ(GHOST_fn_lInsertGhost("Best", 6, 0), -1);
  char szText[16];
  EXPECT_EQ(GHOST_fn_lGetRankedGhostTimeText(0, 2, szText), 0);
  char szExpected[16];
  SEQ_fn_lFormatRaceTime(15 * C_lSecond, szExpected);
  EXPECT_STREQ(szText, szExpected);
  EXPECT_LT(GHOST_fn_lGetRankedGhostTimeText(1, 2, szText), 0);
  EXPECT_STREQ(szText, "");
  char szName[64];
  EXPECT_EQ(GHOST_fn_lGetRankedGhostName(0, 1, szName, sizeof szName), 0);
  EXPECT_STREQ(szName, "Ann");
  EXPECT_EQ(GHOST_fn_lGetRankedGhostName(1, 1, szName, sizeof szName), -7);
  EXPECT_STREQ(szName, "");
}

TEST_F(GhostTest, SortingPutsTheGhostsInOrderWithoutGaps) {
  fn_vMakeGhost(fn_szRanked(1).c_str(), fn_aWords(30 * C_lSecond));
  fn_vMakeGhost(fn_szRanked(3).c_str(), fn_aWords(10 * C_lSecond));
  fn_vMakeGhost(fn_szRanked(5).c_str(), fn_aWords(20 * C_lSecond));
  GHOST_fn_vSortGhosts(0);
  EXPECT_EQ(fn_aRankTimes(), (std::vector<int32_t>{10 * C_lSecond, 20 * C_lSecond, 30 * C_lSecond, -7, -7}));
  EXPECT_FALSE(GHOST_fn_bGhostExists("FantBuf"));
}

std::vector<int32_t> fn_aLapTimes(const stLapRecordTable &t) {
  std::vector<int32_t> a_l;
  for (int32_t i = 0; i < t.ucCount; ++i) a_l.push_back(t.a_stEntries[i].lTime);
  return a_l;
}

TEST_F(GhostTest, ARankedGhostFeedsTheRecordTables) {
  std::vector<int32_t> a_lRest = {30 * C_lSecond, 31 * C_lSecond, 32 * C_lSecond};
  for (int32_t l = 0; l < 3; ++l)
    for (int32_t s = 0; s < 4; ++s) a_lRest.push_back((10 * l + s + 1) * C_lSecond);
  fn_vMakeGhost(fn_szRanked(1).c_str(), fn_aWords(93 * C_lSecond, a_lRest));
  ASSERT_EQ(GHOST_fn_lFeedRecords(0, 1), 0);
  const stLapRecordTable &stLaps = g_stRecords.stBestLaps;
  ASSERT_EQ(stLaps.ucCount, 3);
  EXPECT_EQ(stLaps.a_stEntries[0].lTime, 30 * C_lSecond);
  EXPECT_EQ(stLaps.a_stEntries[2].a_lSplits[1], 22 * C_lSecond);
  EXPECT_STREQ(stLaps.a_stEntries[0].szName, "Ann");
  EXPECT_EQ(stLaps.ucNbSplits, 3);
  for (int32_t s = 0; s < 4; ++s) EXPECT_EQ(g_stRecords.a_stSectors[s].ucCount, 3) << s;
  EXPECT_EQ(g_stRecords.a_stSectors[3].a_stEntries[2].lTime, 24 * C_lSecond);
  ASSERT_EQ(g_stRecords.stRaces.ucCount, 1);
  EXPECT_EQ(g_stRecords.stRaces.a_stEntries[0].lTime, 93 * C_lSecond);
  EXPECT_EQ(g_stRecords.stRaces.a_stEntries[0].a_lSplits[2], 32 * C_lSecond);
  EXPECT_EQ(g_stRecords.a_stBestRaceLaps[1].a_lSplits[0], 11 * C_lSecond);
  // Fed again: an entry that would come before the end is refused as a duplicate; the
  // slowest of each table goes to the end of the table unchecked.
  ASSERT_EQ(GHOST_fn_lFeedRecords(0, 1), 0);
  EXPECT_EQ(fn_aLapTimes(g_stRecords.stBestLaps),
            (std::vector<int32_t>{30 * C_lSecond, 31 * C_lSecond, 32 * C_lSecond, 32 * C_lSecond}));
  EXPECT_EQ(g_stRecords.a_stSectors[0].ucCount, 4);
  EXPECT_EQ(g_stRecords.a_stSectors[0].a_stEntries[3].lTime, 21 * C_lSecond);
  EXPECT_EQ(g_stRecords.stRaces.ucCount, 2);
  EXPECT_EQ(GHOST_fn_lFeedRecords(0, 2), -7);
}

TEST_F(GhostTest, ThePersonalBestIsReplacedOnlyByAFasterRun) {
  g_ulRaceOptions = 1 | C_ulGhostOptionTimeAttack | C_ulGhostOptionGhosts | C_ulGhostOptionPersonal;
  struct stCase {
    const char *szWhat;
    int32_t lBest, lPlayer;
    uint32_t ulReset;
    int32_t lKept;
  };
  const stCase a_stCases[] = {
      {"faster", 50, 40, 0, 40},
      {"slower", 50, 60, 0, 50},
      {"no personal best yet", 0, 60, 0, 60},
      {"reset: any finished run", 50, 60, C_ulGhostOptionReset, 60},
      {"an unfinished run", 50, 0, 0, 50},
  };
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(c.szWhat);
    SEQ_fn_vClearMemoryFiles();
    g_ulRaceOptions |= c.ulReset;
    if (c.lBest > 0) fn_vMakeGhost("FaJoueur", fn_aWords(c.lBest * C_lSecond));
    fn_vMakeGhost("Joueur", fn_aWords(c.lPlayer * C_lSecond));
    GHOST_fn_lSaveBestGhosts();
    EXPECT_EQ(GHOST_fn_lGetGhostTime("FaJoueur", 0), c.lKept * C_lSecond);
    EXPECT_EQ(g_ulRaceOptions & C_ulGhostOptionReset, 0u);
    EXPECT_FALSE(GHOST_fn_bGhostExists("FaJoueur~"));
    // A finished run also takes the circuit's first rank.
    EXPECT_EQ(GHOST_fn_lGetRankedGhostTime(0, 1), c.lPlayer > 0 ? c.lPlayer * C_lSecond : -7);
  }
}

TEST_F(GhostTest, MalformedExtraBlocksGiveCodesNotReadsPastTheirEnd) {
  // A good extra block: header, user area, no race channels, one car.
  std::vector<uint8_t> a_ucGood(C_lGameExtraHeaderSize + C_lGhostUserSize);
  stGameExtraHeader stH{};
  stH.lGameKind = 5;
  stH.lUserSize = C_lGhostUserSize;
  std::memcpy(a_ucGood.data(), &stH, sizeof stH);
  const int32_t a_lUser[2] = {4, 77};
  std::memcpy(a_ucGood.data() + C_lGameExtraHeaderSize, a_lUser, sizeof a_lUser);
  auto fn_vPut = [](std::vector<uint8_t> &a, int32_t l) {
    a.insert(a.end(), reinterpret_cast<uint8_t *>(&l), reinterpret_cast<uint8_t *>(&l) + 4);
  };
  fn_vPut(a_ucGood, 0); // race channels
  fn_vPut(a_ucGood, 1); // cars
  fn_vPut(a_ucGood, 0); // slot
  fn_vPut(a_ucGood, 4);
  for (char c : {'R', 'e', 'd', '\0'}) a_ucGood.push_back(static_cast<uint8_t>(c));
  fn_vPut(a_ucGood, 4);
  for (char c : {'B', 'o', 'b', '\0'}) a_ucGood.push_back(static_cast<uint8_t>(c));
  fn_vPut(a_ucGood, 0);
  stGhostInfo st;
  ASSERT_EQ(GHOST_fn_lDecodeGhostExtra(a_ucGood.data(), static_cast<int32_t>(a_ucGood.size()), &st), 0);
  EXPECT_EQ(st.a_lWords[1], 77);
  EXPECT_EQ(st.lCarSlot, 0);
  EXPECT_STREQ(st.szCarModel, "Red");
  EXPECT_STREQ(st.szPlayer, "Bob");
  struct stCase {
    const char *szWhat;
    size_t ulCut; // bytes kept (0: all)
    size_t ulAt;  // a word replaced
    int32_t lValue;
    int32_t lResult;
    bool bCar;
  };
  const size_t ulCars = C_lGameExtraHeaderSize + C_lGhostUserSize + 4;
  const stCase a_stCases[] = {
      {"shorter than the header", 20, 0, 0, -15, false},
      {"user area past the end", 0, 32, 4000, -15, false},
      {"negative user area", 0, 32, -8, -15, false},
      {"cut in the car table", ulCars + 6, 0, 0, 0, false},
      {"race channel count too large", 0, ulCars - 4, 0x10000000, 0, false},
      {"model longer than the block", 0, ulCars + 8, 1 << 30, 0, false},
      {"model without its end", 0, ulCars + 8, 3, 0, false},
      {"name longer than the block", 0, ulCars + 16, 500, 0, true},
      {"no cars", 0, ulCars, 0, 0, false},
  };
  for (const stCase &c : a_stCases) {
    std::vector<uint8_t> a_uc = a_ucGood;
    if (c.ulAt) std::memcpy(a_uc.data() + c.ulAt, &c.lValue, 4);
    if (c.ulCut) a_uc.resize(c.ulCut);
    // An exact-size copy, so that a read past the end is caught.
    std::vector<uint8_t> a_ucExact(a_uc);
    EXPECT_EQ(GHOST_fn_lDecodeGhostExtra(a_ucExact.data(), static_cast<int32_t>(a_ucExact.size()), &st), c.lResult)
        << c.szWhat;
    EXPECT_EQ(st.lCarSlot >= 0, c.bCar) << c.szWhat;
    EXPECT_EQ(st.szPlayer[0], 0) << c.szWhat;
  }
}

// A ghost loaded for the race follows its recording: at each keyframe time its car is the
// recorded car, between two keyframes it is interpolated.
TEST_F(GhostTest, AGhostCarFollowsItsRecordingAfterThePlayerStarts) {
  g_ulRaceOptions = 1 | C_ulGhostOptionTimeAttack | C_ulGhostOptionGhosts;
  g_a_lGhostChoice[0] = 1;
  g_lGhostCircuit = 0;
  fn_vMakeGhost(fn_szRanked(1).c_str(), fn_aWords(60 * C_lSecond, {20 * C_lSecond}), 20, 2 * C_lSecond);
  ASSERT_EQ(GHOST_fn_lPrepareGhosts(), 1);
  EXPECT_EQ(g_lNbGhostCars, 1);
  EXPECT_STREQ(g_a_stPlayerSetup[1].szName, "Fantome");
  EXPECT_STREQ(g_a_stPlayerSetup[1].szCarModel, "Blue");
  EXPECT_EQ(g_a_stPlayerSetup[1].lDriver, 8);
  g_lNbRaceComputers = 1;
  stCompetitor &c = g_a_stCompetitor[1];
  c = stCompetitor{};
  c.p_stCar = &g_ax_stCars[1];
  g_ax_stCars[1].lCarIndex = 1;
  ASSERT_EQ(GHOST_fn_lSetGhostDriver(&c), 0);
  EXPECT_EQ(c.pfn_vPhysics, GHOST_fn_vGhostPhysics);
  ASSERT_EQ(GHOST_fn_lLoadGhosts(0), 0);
  ASSERT_EQ(g_a_stGhosts[0].bActive, 1);
  EXPECT_EQ(g_a_stTimingRecord[1].a_rLapTimes[1], 20 * C_lSecond) << "the ghost's lap times";
  EXPECT_EQ(g_a_stTimingRecord[1].lGhostValue, 60 * C_lSecond);
  EXPECT_EQ(GHOST_fn_lStepGhost(0, -1), -6);
  EXPECT_EQ(GHOST_fn_lStepGhost(3, 1), -1);
  g_ax_stCars[0].stMeca_.stPosition = {-5 * C_lSecond, 0, 0};
  // First step: the recording's first frame, whatever the player does.
  g_lDeltaTime = 1000;
  GHOST_fn_vGhostPhysics(&c);
  EXPECT_EQ(g_ax_stCars[1].stMeca_.stPosition.x, 0);
  EXPECT_EQ(g_ax_stCars[1].stMeca_.stPosition.y, 7 * C_lSecond);
  EXPECT_EQ(g_ax_stCars[0].stMeca_.stPosition.x, -5 * C_lSecond) << "the player's car is not moved";
  // Until the player's car starts its first lap the ghost waits.
  GHOST_fn_lStepGhost(0, 3 * C_lFrame);
  EXPECT_EQ(g_ax_stCars[1].stMeca_.stPosition.x, 0);
  g_a_stClassificationEntry[0].lLaps = 0;
  GHOST_fn_lStepGhost(0, 3 * C_lFrame);
  EXPECT_EQ(g_ax_stCars[1].stMeca_.stPosition.x, 3 * C_lSecond) << "on keyframe 3";
  GHOST_fn_lStepGhost(0, C_lFrame / 2);
  EXPECT_NEAR(g_ax_stCars[1].stMeca_.stPosition.x, 3 * C_lSecond + C_lSecond / 2, 4) << "half way to keyframe 4";
  GHOST_fn_lStepGhost(0, 100 * C_lFrame);
  EXPECT_EQ(g_ax_stCars[1].stMeca_.stPosition.x, 19 * C_lSecond) << "held at the last keyframe";
  // The end of the player's recording puts the ghosts away.
  GHOST_fn_lEndGhostRecording();
  EXPECT_EQ(g_a_stGhosts[0].bActive, 0);
  EXPECT_EQ(g_lNbGhostCars, 0);
  EXPECT_EQ(SEQ_fn_lOpenMemoryFiles(), 0) << "the ghost file is closed";
  EXPECT_NE(SEQ_fn_lExists(g_lSeqMemoryDriver, "FantIpo0"), 0) << "its interpolation sequence is gone";
}

// A ghost file whose poses are not a car's (positions at the ends of the range): its frames
// do not reach the car, and nothing overflows.
TEST_F(GhostTest, KeyframesOutOfACarsRangeAreNotShown) {
  g_ulRaceOptions = 1 | C_ulGhostOptionTimeAttack | C_ulGhostOptionGhosts;
  g_a_lGhostChoice[0] = 1;
  g_lGhostCircuit = 0;
  fn_vMakeGhost(fn_szRanked(1).c_str(), fn_aWords(60 * C_lSecond), 4, 2 * C_lSecond, C_lGhostUserSize,
                [](int32_t f) { return f % 2 ? INT32_MAX : INT32_MIN; });
  ASSERT_EQ(GHOST_fn_lPrepareGhosts(), 1);
  stCompetitor &c = g_a_stCompetitor[1];
  c = stCompetitor{};
  c.p_stCar = &g_ax_stCars[1];
  g_ax_stCars[1].lCarIndex = 1;
  GHOST_fn_lSetGhostDriver(&c);
  ASSERT_EQ(GHOST_fn_lLoadGhosts(0), 0);
  g_ax_stCars[1].stMeca_.stPosition = {5 * C_lSecond, 0, 0};
  GHOST_fn_lStepGhost(0, 0);
  g_a_stClassificationEntry[0].lLaps = 0;
  GHOST_fn_lStepGhost(0, C_lFrame / 2);
  GHOST_fn_lStepGhost(0, C_lFrame);
  EXPECT_EQ(g_ax_stCars[1].stMeca_.stPosition.x, 5 * C_lSecond) << "the car stays where it was";
}

// On the system's files the ghost folder is made inside the sequence folder when the
// player's recording starts.
TEST_F(GhostTest, ThePlayersRecordingGoesToTheGhostFolderMadeOnDemand) {
  SEQ_g_p_stFileSystem = &SEQ_g_stSystemFiles;
  const std::string szFolder = TST_fn_szFreshFolder("ghost_folder_") + "/";
  std::snprintf(g_szSeqFolder, sizeof g_szSeqFolder, "%s", szFolder.c_str());
  ASSERT_EQ(GHOST_fn_lLoadGhosts(0), 0);
  EXPECT_TRUE(std::filesystem::is_directory(szFolder + "Fantome"));
  EXPECT_EQ(GHOST_fn_lEndGhostRecording(), 0);
  EXPECT_TRUE(std::filesystem::exists(szFolder + "Fantome/Joueur.seq"));
  EXPECT_EQ(GHOST_fn_lGetGhostTime("Joueur", 0), 0) << "not finished: no time";
  EXPECT_STREQ(g_szSeqFolder, szFolder.c_str()) << "the sequence folder is left as it was";
  SEQ_g_p_stFileSystem = &SEQ_g_stMemoryFiles;
}

} // namespace
