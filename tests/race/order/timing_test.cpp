// Race timing: the race start, the timing-line table and actions, finishing crossings,
// the ranking and the gaps.
#include "tests/race/order/order_fixture.h"

#include <gtest/gtest.h>

#include "core/typedcodes.h"
#include "overlay/overlay_pending.h"
#include "race/events.h"
#include "race/roster.h"
#include "sim/trigger.h"

using namespace order_test;

namespace {

class TimingTest : public RaceOrderTest {
protected:
  stTriggerLine m_a_stLines[4]{};
  stTimingPoint m_a_stPoints[3]{};
  void SetUp() override {
    for (stGridSlot &s : g_a_stGridSlots) s = stGridSlot{};
    for (int32_t i = 0; i < 3; ++i) m_a_stPoints[i].p_stLine = &m_a_stLines[i];
    g_p_stTimingPoints = m_a_stPoints;
    g_lNbTimingPoints = 3;
    g_ucGameMode = 1;
  }
  void TearDown() override {
    g_p_stTimingPoints = nullptr;
    g_lNbTimingPoints = 0;
    for (stGridSlot &s : g_a_stGridSlots) s = stGridSlot{};
    RaceOrderTest::TearDown();
  }
  stTriggerContext fn_stContext(int32_t lCar, int32_t lLine) {
    stTriggerContext c{};
    c.p_stCar = &s_a_stCars[lCar];
    c.p_stLine = &m_a_stLines[lLine];
    c.cSide = 1;
    return c;
  }
};

} // namespace

TEST_F(TimingTest, RaceStartClearsTheRecordsAndRanksByGrid) {
  g_a_stTimingRecord[1].ulFlags = 7;
  g_a_stTimingRecord[1].ucLapCounter = 9;
  g_a_stTimingRecord[1].lWrongWayCount = -1;
  g_rRaceTime = 55 * C_rOne;
  for (int32_t i = 0; i < 3; ++i) {
    g_a_stCompetitor[i].p_stRosterDriver = &g_a_stRosterDrivers[i];
    g_a_stGridSlots[i].p_stRosterDriver = &g_a_stRosterDrivers[i];
    g_a_stGridSlots[i].lGridPosition = 3 - i;
  }
  fn_vMakeField(1, 2);
  EXPECT_EQ(g_rRaceTime, 0);
  EXPECT_EQ(g_stRaceTiming.ucNextFinishPosition, 1);
  EXPECT_EQ(g_stRaceTiming.lBestLapHolder, -1);
  EXPECT_EQ(g_stRaceTiming.p_rBestLap, nullptr);
  for (int32_t i = 0; i < 3; ++i) {
    const stTimingRecord &r = g_a_stTimingRecord[i];
    EXPECT_EQ(r.ulRank, static_cast<uint32_t>(3 - i));
    EXPECT_EQ(g_a_p_stRanking[3 - i], &r);
    EXPECT_EQ(r.ulFlags, 0u);
    EXPECT_EQ(r.ucLapCounter, 0);
    EXPECT_EQ(r.lWrongWayCount, 0); // the wrong-way watch is on
    EXPECT_EQ(r.p_a_rSplitTable, r.aa_rSplitTimes);
    EXPECT_EQ(g_a_lLastTimingLine[i], -1);
  }
  EXPECT_EQ(g_a_p_stRanking[0], nullptr); // never a car
  // With race-option bit 2 every car starts first.
  const uint32_t ulOptions = g_ulRaceOptions;
  g_ulRaceOptions |= 4;
  fn_vInitRaceTiming();
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(g_a_stTimingRecord[i].ulRank, 1u);
  g_ulRaceOptions = ulOptions;
}

TEST_F(TimingTest, MoreThanFourTimingLinesIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  g_lNbTimingPoints = 5;
  EXPECT_EXIT(fn_vInitRaceTiming(), ::testing::ExitedWithCode(1), "NB_MAX_INTER_PAR_TOUR");
}

TEST_F(TimingTest, TimingActionsFeedTheClassification) {
  fn_vMakeField(0, 2);
  EXPECT_EQ(fn_lFindTimingLine(&m_a_stLines[1]), 1);
  EXPECT_EQ(fn_lFindTimingLine(&m_a_stLines[3]), -1);
  EXPECT_EQ(fn_lFindTimingLine(nullptr), -1);
  const stClassificationEntry &e = g_a_stClassificationEntry[0];
  stEventAction a_stNodes[2] = {{nullptr, nullptr, &a_stNodes[1]}, {nullptr, nullptr, nullptr}};
  struct stStep {
    const char *szName;
    tdpfnEventAction p_fnAction;
    int32_t lLine;
    int32_t lLastLine; // the competitor's last timing line afterwards
    int32_t lLaps, lLastPoint;
  };
  const stStep a_stSteps[] = {
      {"lap line", fn_p_stActionChronoLap, 0, -1, 0, 0},
      {"a line that is not a timing line", fn_p_stActionChronoInter, 3, -1, 0, 0},
      {"first intermediate", fn_p_stActionChronoInter, 1, 1, 0, 1},
      {"hook of the negative side", fn_p_stActionChronoLapHook, 0, 1, 0, 1},
      {"nothing on the negative side", fn_p_stActionNothing, 2, 1, 0, 1},
      {"second intermediate", fn_p_stActionChronoInter, 2, 2, 0, 2},
      {"lap line again", fn_p_stActionChronoLap, 0, 2, 1, 0},
  };
  for (const stStep &s : a_stSteps) {
    g_rRaceTime += 10 * C_rOne;
    stTriggerContext stC = fn_stContext(0, s.lLine);
    EXPECT_EQ(s.p_fnAction(nullptr, &stC, &a_stNodes[0]), &a_stNodes[1]) << s.szName;
    EXPECT_EQ(g_a_lLastTimingLine[0], s.lLastLine) << s.szName;
    EXPECT_EQ(e.lLaps, s.lLaps) << s.szName;
    EXPECT_EQ(e.lLastPoint, s.lLastPoint) << s.szName;
  }
  EXPECT_EQ(e.aa_rPointTimes[1][0], g_rRaceTime);
  // A car outside the race is passed over.
  s_a_stCars[3].lCarIndex = 40;
  stTriggerContext stC = fn_stContext(3, 0);
  EXPECT_EQ(fn_p_stActionChronoLap(nullptr, &stC, &a_stNodes[0]), &a_stNodes[1]);
  // The lap counter of "? Tour" is the timing record's.
  g_a_stTimingRecord[1].ucLapCounter = 4;
  EXPECT_EQ(fn_ucCarLapCounter(&s_a_stCars[1]), 4);
}

TEST_F(TimingTest, FinishingCrossingsRankTheCarsAndEndTheRace) {
  fn_vMakeField(1, 2);
  g_stClassification.lRaceLaps = 2;
  for (int32_t i = 0; i < 3; ++i) g_a_stTimingRecord[i].ucLapCounter = 2;
  // Car 2 (third) finishes first, then car 0 (the human, first on the grid).
  fn_vRecordTimingCrossing(2, 100 * C_rOne);
  EXPECT_EQ(g_a_stTimingRecord[2].ulRank, 1u);
  EXPECT_EQ(g_a_stTimingRecord[0].ulRank, 2u);
  EXPECT_EQ(g_a_stTimingRecord[1].ulRank, 3u);
  EXPECT_EQ(g_a_stTimingRecord[2].ucLapCounter, 3);
  EXPECT_EQ(g_stRaceTiming.ucNbFinished, 1);
  EXPECT_EQ(g_stRaceTiming.lRaceOver, 0);
  g_bHudMessage = 0;
  fn_vRecordTimingCrossing(0, 103 * C_rOne);
  EXPECT_EQ(g_a_stTimingRecord[0].ulRank, 2u);
  EXPECT_EQ(g_stRaceTiming.ucNextFinishPosition, 3);
  EXPECT_EQ(g_stRaceTiming.rFirstFinishTime, 103 * C_rOne);
  EXPECT_EQ(g_stRaceTiming.lRaceOver, 1); // every human has finished
  EXPECT_EQ(g_bHudMessage, 1);
  // Gap to the leader: the finishing times; a car still running counts 60 s more.
  stTimingGap stGap;
  fn_vComputeGapToLeader(0, &stGap);
  EXPECT_EQ(stGap.rTime, 3 * C_rOne);
  fn_vComputeGapToLeader(1, &stGap);
  EXPECT_EQ(stGap.rTime, 60 * C_rOne);
  // To the car ahead: a finished reference gives the finishing times' difference.
  fn_vComputeGapToReference(0, &stGap);
  EXPECT_EQ(stGap.lLaps, 0);
  EXPECT_EQ(stGap.rTime, 3 * C_rOne);
  // A lap crossing moves a car past those behind it by laps.
  g_a_stTimingRecord[1].ucLapCounter = 2;
  g_a_stTimingRecord[1].ucSplitCounter = 1;
  fn_vInsertInRanking(1);
  EXPECT_EQ(g_a_stTimingRecord[1].ulRank, 3u); // finished cars are never passed
}
