// Operations around a race's set-up and results: orders, best laps, the championship,
// the car object pool, copies of mechanics and the vertex-list writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/mmg.h"
#include "race/classification.h"
#include "race/game_thread.h"
#include "race/race_ops.h"
#include "race/race_state.h"
#include "race/timing.h"
#include "sim/car.h"
#include "tests/support/test_folder.h"

namespace {

// Checks the helpers that order cars, find best laps, add up a championship, build the car object
// pool, copy mechanics and write vertices. The tests fill the global race tables by hand, call a
// helper and compare what it returns or leaves in those tables. Because the tables are shared,
// set-up zeroes the timing records and the championship before each test, and tear-down restores
// the competitor count and empties the classification.
class RaceOpsTest : public ::testing::Test {
protected:
  int32_t m_lCompetitors = 0;
  void SetUp() override {
    m_lCompetitors = g_lNbCompetitors;
    std::memset(g_a_stTimingRecord, 0, sizeof g_a_stTimingRecord);
    g_stChampionship = stChampionship{};
  }
  void TearDown() override {
    g_lNbCompetitors = m_lCompetitors;
    g_stClassification = stClassification{};
  }
};

TEST_F(RaceOpsTest, SmallQueries) {
  struct stCase {
    const char *szText;
    char cA, cB;
    int32_t lExpected;
  };
  // The character met first in the text decides: in "x-y+" the '-' comes before the '+', and as
  // the second choice it gives 1; the first choice gives -1, neither gives 0.
  const stCase a_stCases[] = {{"x-y+", '+', '-', 1}, {"x+y-", '+', '-', -1}, {"xyz", '+', '-', 0}, {"", 'a', 'b', 0}};
  for (const stCase &c : a_stCases) EXPECT_EQ(fn_lFirstOfTwoChars(c.szText, c.cA, c.cB), c.lExpected) << c.szText;
  EXPECT_EQ(fn_lFirstOfTwoChars(nullptr, 'a', 'b'), 0);
  const int32_t a_lOrder[] = {4, 2, 7};
  // Positions count from 1, which leaves 0 to mean absent: 2 is at index 1, so the result is 2.
  EXPECT_EQ(fn_lPositionOf(2, a_lOrder, 3), 2);
  EXPECT_EQ(fn_lPositionOf(7, a_lOrder, 3), 3);
  EXPECT_EQ(fn_lPositionOf(5, a_lOrder, 3), 0);
  g_lNbCompetitors = 4;
  // Starting from 9, an entry left unwritten would fail the check.
  int32_t a_lIdentity[4] = {9, 9, 9, 9};
  fn_vIdentityOrder(a_lIdentity);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(a_lIdentity[i], i);
}

TEST_F(RaceOpsTest, BestLapAndTimingOrder) {
  g_lNbCompetitors = 3;
  stTimingRecord &r = g_a_stTimingRecord[1];
  r.ucLapCounter = 4; // laps 1 to 3 driven
  r.a_rLapTimes[1] = 70 * C_rOne;
  r.a_rLapTimes[2] = 65 * C_rOne;
  r.a_rLapTimes[3] = 66 * C_rOne;
  r.a_rLapTimes[4] = 10 * C_rOne; // the lap being driven does not count
  tdrReal rBest = 0;
  EXPECT_EQ(fn_lGetBestLapNumber(1, &rBest), 2);
  EXPECT_EQ(rBest, 65 * C_rOne);
  // The -1 shows that the output is left untouched when there is no best lap.
  rBest = -1;
  EXPECT_EQ(fn_lGetBestLapNumber(0, &rBest), 0) << "no lap driven";
  EXPECT_EQ(rBest, -1);
  EXPECT_EQ(fn_lGetBestLapNumber(5, &rBest), 0) << "not in the race";
  // Ranks 3, 1, 2 for cars 0, 1, 2 must give the order 1, 2, 0.
  g_a_stTimingRecord[0].ulRank = 3;
  g_a_stTimingRecord[1].ulRank = 1;
  g_a_stTimingRecord[2].ulRank = 2;
  int32_t a_lOrder[3];
  ASSERT_EQ(fn_lSortByTiming(a_lOrder), 3);
  EXPECT_EQ(a_lOrder[0], 1);
  EXPECT_EQ(a_lOrder[1], 2);
  EXPECT_EQ(a_lOrder[2], 0);
  EXPECT_EQ(fn_lCompareByTiming(0, 1), 1);
  EXPECT_EQ(fn_lCompareByTiming(2, 2), 0);
}

TEST_F(RaceOpsTest, ChampionshipAddsPointsAndTimesOverRaces) {
  // Three classified cars: car 2 wins, car 0 second, car 1 out.
  g_lNbCompetitors = 3;
  g_stClassification.lNbEntries = 3;
  // These positions count from 0, indexed by car: car 2 holds 0 and wins.
  const int32_t a_lPosition[3] = {1, 2, 0};
  const int32_t a_lState[3] = {C_lEntryFinished, C_lEntryOut, C_lEntryFinished};
  for (int32_t i = 0; i < 3; ++i) {
    g_a_stClassificationEntry[i] = stClassificationEntry{};
    g_a_stClassificationEntry[i].lCompetitor = i;
    g_a_stClassificationEntry[i].lPosition = a_lPosition[i];
    g_a_stClassificationEntry[i].lState = a_lState[i];
    g_a_stClassificationEntry[i].rLapLineTime = (100 + i) * C_rOne;
  }
  int32_t a_lOrder[3];
  ASSERT_EQ(fn_lSortChampionship(a_lOrder), 3);
  EXPECT_EQ(g_stChampionship.a_lPoints[2], 10);
  EXPECT_EQ(g_stChampionship.a_lPoints[0], 6);
  EXPECT_EQ(g_stChampionship.a_lPoints[1], 0) << "no points when out";
  EXPECT_EQ(a_lOrder[0], 2);
  EXPECT_EQ(a_lOrder[1], 0);
  EXPECT_EQ(a_lOrder[2], 1);
  // Each sort also adds the current classification to the totals, so a second call counts as a
  // second race: 10 + 10 points, and 102 + 102 = 204 for car 2's time.
  fn_lSortChampionship(a_lOrder);
  EXPECT_EQ(g_stChampionship.a_lPoints[2], 20);
  EXPECT_EQ(g_stChampionship.a_rTime[2], 204 * C_rOne);
  // Lap times add up race after race.
  g_a_stTimingRecord[1].a_rLapTimes[2] = 60 * C_rOne;
  fn_vAccumulateLapTimes();
  fn_vAccumulateLapTimes();
  EXPECT_EQ(g_stChampionship.aa_rLapTimes[1][2], 120 * C_rOne);
}

TEST_F(RaceOpsTest, ObjectPoolMechanicsCopyAndVertexList) {
  stMemoryBlock &stBlock = g_a_stMemoryBlocks[C_ucGameBlockRaceSetup];
  // The block's descriptor is kept so that the shared table gets it back after the test's own
  // storage is freed.
  const stMemoryBlock stSaved = stBlock;
  MEM_fn_vCreateBlock(&stBlock, C_a_ulGameBlockSize[C_ucGameBlockRaceSetup]);
  stCarObjectPool stPool;
  fn_vCreateCarObjectPool(&stPool);
  EXPECT_EQ(stPool.lNbCars, 10);
  EXPECT_EQ(stPool.lNbShadows, 2);
  for (int32_t i = 0; i < 10; ++i) {
    ASSERT_NE(stPool.a_p_vCars[i], nullptr);
    // Neighbouring cars must lie at least 220 bytes apart; the first has no predecessor to measure
    // from.
    if (i) { EXPECT_GE(static_cast<char *>(stPool.a_p_vCars[i]) - static_cast<char *>(stPool.a_p_vCars[i - 1]), 220); }
  }
  fn_vCreateCarObjectPoolN(&stPool, 40);
  EXPECT_EQ(stPool.lNbCars, 10) << "no more than the pool's room";
  EXPECT_EQ(stPool.a_p_vShadows[0], nullptr);
  MEM_fn_vFreeBlockStorage(&stBlock);
  stBlock = stSaved;
  MEM_fn_vSelectDynamic();

  // Static storage starts zeroed, so the values found in the target can only come from the copy.
  static stMeca s_stFrom, s_stTo;
  static stEngineCurve s_stCurve;
  s_stCurve.a_fSample[5] = 42.0f;
  s_stFrom.p_curEngineCurve = &s_stCurve;
  s_stFrom.ax_stWheel[4].lSpringSteepness = 7;
  s_stFrom.rFuel = 9;
  fn_vCopyCarMechanics(&s_stTo, &s_stFrom, nullptr);
  EXPECT_EQ(s_stTo.ax_stWheel[4].lSpringSteepness, 7);
  EXPECT_EQ(s_stTo.rFuel, 9);
  ASSERT_NE(s_stTo.p_curEngineCurve, nullptr);
  EXPECT_NE(s_stTo.p_curEngineCurve, &s_stCurve) << "a curve of its own";
  EXPECT_EQ(s_stTo.p_curEngineCurve->a_fSample[5], 42.0f);
  // The copy allocated its own curve, so the caller has to free it.
  MEM_fn_vFree(s_stTo.p_curEngineCurve);

  const std::string szFile = TST_fn_szFreshFolder("race_ops_") + "vertices.txt";
  FILE *p_xFile = std::fopen(szFile.c_str(), "w");
  ASSERT_NE(p_xFile, nullptr);
  const stVector a_stV[2] = {{1, -2, 3}, {65536, 0, -70000}};
  fn_vWriteVertexList(p_xFile, a_stV, 2);
  // Closing flushes the text to disk before it is read back.
  std::fclose(p_xFile);
  std::ifstream xIn(szFile);
  std::stringstream xText;
  xText << xIn.rdbuf();
  // The count comes first, then one line per vertex with raw integers, 65536 staying unscaled;
  // each line ends in a space before the newline.
  EXPECT_EQ(xText.str(), "2 \n1 -2 3 \n65536 0 -70000 \n");
}

} // namespace
