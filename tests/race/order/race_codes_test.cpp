// What the typed codes change in a race: a race won at once by a chosen car, every car
// repaired, and the frame's run of the effects the code check has chosen.
#include "tests/race/order/order_fixture.h"

#include <gtest/gtest.h>

#include "core/typedcodes.h"
#include "race/failures.h"
#include "race/race_codes.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "replay/replay_records.h"
#include "platform/plat_path.h"
#include "core/settings.h"
#include "tests/support/test_folder.h"
#include "tools/writers/settings_writer.h"

#include <cstring>
#include <filesystem>

namespace {

using namespace order_test;

// These tests write a ranking by hand, apply a code's effect and read back the order, flags and
// counters. Some call the win directly; others set the request globals and let
// fn_vApplyTypedCodeEffects act on them, with -1 and 0 standing for no request. fn_vRank has to
// follow fn_vMakeField, which initialises the classification. TearDown clears the requests and the
// records lock, since they are globals that would carry over into the next test.
class RaceCodesTest : public RaceOrderTest {
protected:
  // Ranking from the leader: the competitors in the given order.
  static void fn_vRank(std::initializer_list<int32_t> a_lOrder) {
    uint32_t r = 1;
    for (int32_t lComp : a_lOrder) {
      // Ranks start at 1, and slot and record must agree: for {3, 1, 2, 0}, slot 1 points to
      // record 3 and record 3 holds rank 1.
      g_a_p_stRanking[r] = &g_a_stTimingRecord[lComp];
      g_a_stTimingRecord[lComp].ulRank = r++;
    }
  }
  static std::vector<int32_t> fn_a_lRanking(int32_t n) {
    std::vector<int32_t> a_l;
    for (int32_t r = 1; r <= n; ++r) {
      // The distance from the start of the record table is the competitor's number.
      a_l.push_back(static_cast<int32_t>(g_a_p_stRanking[r] - g_a_stTimingRecord));
      EXPECT_EQ(g_a_p_stRanking[r]->ulRank, static_cast<uint32_t>(r));
    }
    return a_l;
  }
  void TearDown() override {
    g_lRecordsDisabled = 0;
    g_lWinAtOnceCar = -1;
    g_bRepairAllCars = 0;
    RaceOrderTest::TearDown();
  }
};

TEST_F(RaceCodesTest, TheChosenCarWinsAtOnce) {
  struct stCase {
    int32_t lChosen;
    std::vector<int32_t> a_lExpected;
  };
  const stCase a_stCases[] = {
      {2, {2, 3, 1, 0}}, // third: the two ahead move down a place
      {3, {3, 1, 2, 0}}, // already leading
      {0, {0, 3, 1, 2}}, // last
  };
  for (const stCase &c : a_stCases) {
    // A win marks every car finished, so each case needs a new field.
    fn_vMakeField(1, 3);
    fn_vRank({3, 1, 2, 0});
    g_lRecordsDisabled = 0;
    fn_vWinRaceAtOnce(c.lChosen);
    SCOPED_TRACE(c.lChosen);
    EXPECT_EQ(fn_a_lRanking(4), c.a_lExpected);
    for (int32_t i = 0; i < 4; ++i) {
      // Comparing both low bits at once also fails a record that has the other one set beside the
      // finished flag.
      EXPECT_EQ(g_a_stTimingRecord[i].ulFlags & 3u, C_ulTimingFinished);
      EXPECT_TRUE(fn_bTimingFinished(i)) << "the race end sees every car finished";
    }
    EXPECT_EQ(g_stRaceTiming.ucNbFinished, 4);
    EXPECT_EQ(g_stRaceTiming.lKeysWord, 1);
    EXPECT_EQ(g_lRecordsDisabled, 1) << "no records from a race won this way";
  }
  // A car outside the race changes nothing.
  fn_vMakeField(0, 2);
  // Competitor 2 still has a car, because fn_vMakeField fills four whatever the counts, so a null
  // car is not what puts it outside this race of two.
  fn_vRank({1, 0});
  g_lRecordsDisabled = 0;
  fn_vWinRaceAtOnce(2);
  EXPECT_EQ(fn_a_lRanking(2), (std::vector<int32_t>{1, 0}));
  EXPECT_FALSE(fn_bTimingFinished(0));
  EXPECT_EQ(g_lRecordsDisabled, 0);
}

TEST_F(RaceCodesTest, RepairAllPutsEveryCarBackInTheRaceAndTheFrameRunsTheEffectsOnce) {
  fn_vMakeField(1, 3);
  g_a_stCompetitor[1].lFailureLevel = 3;
  g_a_stCompetitor[1].astPartFailures[4] = {7, 1, 1};
  fn_vRetireFromClassification(&g_a_stCompetitor[1]);
  ASSERT_TRUE(fn_bTimingOut(1));
  // Taken after the retirement, so reinstating the car must raise it by one.
  const int32_t lRunning = g_stClassification.lNbRunning;
  g_bRepairAllCars = 1;
  g_lWinAtOnceCar = -1;
  fn_vApplyTypedCodeEffects();
  EXPECT_EQ(g_bRepairAllCars, 0);
  EXPECT_FALSE(fn_bTimingOut(1)) << "reinstated";
  EXPECT_EQ(g_stClassification.lNbRunning, lRunning + 1);
  EXPECT_EQ(g_a_stCompetitor[1].lFailureLevel, 0);
  EXPECT_EQ(g_a_stCompetitor[1].astPartFailures[4].ucFired, 0) << "failures start again";
  // The chosen car's win runs once and is cleared.
  fn_vRank({3, 1, 2, 0});
  // Car 1 moves from second to first and only car 3, which was ahead, drops a place: {3, 1, 2, 0}
  // becomes {1, 3, 2, 0}.
  g_lWinAtOnceCar = 1;
  fn_vApplyTypedCodeEffects();
  EXPECT_EQ(g_lWinAtOnceCar, -1);
  EXPECT_EQ(fn_a_lRanking(4), (std::vector<int32_t>{1, 3, 2, 0}));
}

TEST_F(RaceCodesTest, TheChampionshipFormMovesTheChampionshipToItsLastRace) {
  struct stCase {
    uint8_t bChampionship;
    // Races count from 0, so the last of 8 is 7; without the championship form the race stays at
    // 2.
    int32_t lExpected;
  } a_stCases[] = {{1, 7}, {0, 2}};
  for (const stCase &c : a_stCases) {
    fn_vMakeField(1, 3);
    fn_vRank({3, 1, 2, 0});
    g_lChampionshipRaces = 8;
    g_lChampionshipRace = 2;
    g_bWinAtOnceChampionship = c.bChampionship;
    // Set again for each case, because applying the effects puts it back to -1.
    g_lWinAtOnceCar = 1;
    fn_vApplyTypedCodeEffects();
    EXPECT_EQ(g_lChampionshipRace, c.lExpected);
    EXPECT_EQ(fn_a_lRanking(4)[0], 1);
  }
  g_bWinAtOnceChampionship = 0;
  g_lChampionshipRace = g_lChampionshipRaces = 0;
}

TEST_F(RaceCodesTest, TheRecordsOfARaceWonByACodeAreNotWritten) {
  ASSERT_TRUE(WRT_fn_bPrepareInstallation(TST_fn_szFreshFolder("codes_")));
  char szName[64], szBuilt[C_ulSettingPathSize], szPath[PLT_C_ulMaxPath];
  RECORDS_fn_vBuildRecordsFileName(szName, sizeof szName, "circuit", g_lRecordsVariant > 0 ? 1 : 0);
  fn_vBuildDataPaths(szName, szBuilt, nullptr, eDataKindRecords);
  ASSERT_TRUE(PLT_fn_bResolvePath(szBuilt, szPath, sizeof szPath));
  g_lRecordsDisabled = 0;
  std::memset(&g_stRecords, 0, sizeof g_stRecords);
  // This first save shows that szPath is where the file really goes. Without it, a wrong path
  // would let the final check pass.
  RECORDS_fn_vSaveRecordsFile("circuit");
  ASSERT_TRUE(std::filesystem::exists(szPath)) << szPath;
  std::filesystem::remove(szPath);
  fn_vMakeField(1, 3);
  fn_vRank({3, 1, 2, 0});
  fn_vWinRaceAtOnce(2);
  RECORDS_fn_vSaveRecordsFile("circuit");
  EXPECT_FALSE(std::filesystem::exists(szPath)) << "no records from a race won this way";
}

} // namespace
