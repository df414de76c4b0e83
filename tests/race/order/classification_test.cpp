// Classification: entries built from the grid, timing points in order, the race order,
// finishing, gaps, the leaders' board, retire and reinstate, the time-attack form and
// the tables' limits.
#include "tests/race/order/order_fixture.h"

#include <gtest/gtest.h>

#include "overlay/overlay_pending.h"
#include "race/roster.h"

using namespace order_test;

namespace {

// Feeds hand-written timing crossings into the race classification and checks what they leave in
// the entries, the linked race order, the leaders' board and the one-shot flags. A test makes its
// field first with fn_vMakeField(humans, computers), which builds the entries, then sends
// crossings through fn_lRecord or fn_vLap with times in seconds. The results are read from global
// tables, so cases share state within a test. The grid slots must be filled before the field is
// made, while a race length written straight into g_stClassification has to come after it.
class ClassificationTest : public RaceOrderTest {
protected:
  void SetUp() override {
    // Slots left over from another test would still point at roster drivers and so decide this
    // test's starting positions.
    for (stGridSlot &s : g_a_stGridSlots) s = stGridSlot{};
    g_ucGameMode = 1;
  }
  void TearDown() override {
    // The slots point into the roster table, so they are emptied before the base class tears down,
    // and tests on other fixtures start without a grid.
    for (stGridSlot &s : g_a_stGridSlots) s = stGridSlot{};
    RaceOrderTest::TearDown();
  }
  // Competitor i drives roster driver i, on the grid slot with the given position.
  void fn_vGrid(const std::vector<int32_t> &a_lPositions) {
    // Competitor and slot are tied together by pointing at the same roster driver. Slots beyond
    // the given list stay as SetUp left them. Call this before fn_vMakeField, which places the
    // cars.
    for (size_t i = 0; i < a_lPositions.size(); ++i) {
      g_a_stCompetitor[i].p_stRosterDriver = &g_a_stRosterDrivers[i];
      g_a_stGridSlots[i].p_stRosterDriver = &g_a_stRosterDrivers[i];
      g_a_stGridSlots[i].lGridPosition = a_lPositions[i];
    }
  }
  // Point 0 is the lap line, 1 and 2 are the intermediates. The result is 0 when the crossing is
  // taken and -1 when it is refused.
  static int32_t fn_lRecord(int32_t lComp, int32_t lPoint, double dTime) {
    return fn_lDispatchTimingLine(lComp, lPoint, fn_rFromFloat(dTime));
  }
  // Competitors in race order.
  static std::vector<int32_t> fn_a_lOrder() {
    std::vector<int32_t> a_l;
    // The limit of 26 ends the walk if the links ever form a loop, so a broken list shows up as a
    // wrong order instead of a hang. An empty list gives an empty vector.
    for (const stClassificationEntry *p = g_stClassification.p_stHead; p && a_l.size() < 26; p = p->p_stNext)
      a_l.push_back(p->lCompetitor);
    return a_l;
  }
  // A full lap of competitor c ending at the lap line at time t (intermediates before it).
  static void fn_vLap(int32_t lComp, double dTime) {
    // For a time of 100 the crossings fall at 80, 90 and 100. The car must already have crossed
    // the lap line once, because a fresh entry refuses the intermediates. The results are dropped,
    // so a refused lap shows only in the checks that follow.
    fn_lRecord(lComp, 1, dTime - 20);
    fn_lRecord(lComp, 2, dTime - 10);
    fn_lRecord(lComp, 0, dTime);
  }
};

} // namespace

TEST_F(ClassificationTest, EntriesAreBuiltFromTheGridWithCheckedPositions) {
  struct stCase {
    const char *szName;
    std::vector<int32_t> a_lSlots;     // grid positions in the slots (1-based)
    std::vector<int32_t> a_lPositions; // expected positions
  };
  // Valid claims are honoured before the other cars are placed. In the third case cars 1 and 3 get
  // positions 1 and 0 from slots 2 and 1; cars 0 and 2, with 0 and a huge value, then fill the
  // free positions 2 and 3 in turn. In the second case car 0 keeps position 0, and cars 1, 2 and 3
  // take 1, 2 and 3.
  const stCase a_stCases[] = {
      {"grid order", {3, 1, 2, 4}, {2, 0, 1, 3}},
      {"taken twice, outside the field, not dealt", {1, 1, 9, -1}, {0, 1, 2, 3}},
      {"zero and a huge value", {0, 2, 2147483647, 1}, {2, 1, 3, 0}},
  };
  for (const stCase &s : a_stCases) {
    fn_vGrid(s.a_lSlots);
    fn_vMakeField(1, 3);
    for (int32_t i = 0; i < 4; ++i) {
      const stClassificationEntry &e = g_a_stClassificationEntry[i];
      EXPECT_EQ(e.lPosition, s.a_lPositions[static_cast<size_t>(i)]) << s.szName << i;
      EXPECT_EQ(e.lTrackOrder, e.lPosition) << s.szName;
      EXPECT_EQ(fn_p_stTrackOrderEntry(e.lPosition), &e) << s.szName;
      // Ranks count from 1 and positions from 0, so the ranking table is indexed with the position
      // plus one.
      EXPECT_EQ(g_a_stTimingRecord[i].ulRank, static_cast<uint32_t>(e.lPosition + 1)) << s.szName;
      EXPECT_EQ(g_a_p_stRanking[e.lPosition + 1], &g_a_stTimingRecord[i]) << s.szName;
      // Laps start at -1 so that the first crossing of the lap line, at the start, brings the
      // count to 0 instead of scoring a lap.
      EXPECT_EQ(e.lLaps, -1);
      // The entry starts as if the last intermediate had just been passed, which makes the lap
      // line the next point it will take.
      EXPECT_EQ(e.lLastPoint, 2);
      EXPECT_EQ(e.lState, C_lEntryRunning);
      EXPECT_EQ(e.a_rBestTimes[0], C_rNoBestTime);
      EXPECT_EQ(e.aa_rPointTimes[0][0], C_rNoTime);
    }
    // The list runs in grid order.
    const std::vector<int32_t> a_lOrder = fn_a_lOrder();
    // The loop below reads four elements, so a short list has to end the test here.
    ASSERT_EQ(a_lOrder.size(), 4u) << s.szName;
    for (int32_t p = 0; p < 4; ++p)
      EXPECT_EQ(g_a_stClassificationEntry[a_lOrder[static_cast<size_t>(p)]].lPosition, p) << s.szName;
  }
  EXPECT_EQ(g_stClassification.lLocalPlayer, 0);
  EXPECT_EQ(g_stClassification.lNbRunning, 4);
  // A race of 0 laps is a race of one lap.
  g_lRaceLaps = 0;
  fn_vInitClassification();
  EXPECT_EQ(g_stClassification.lRaceLaps, 1);
}

TEST_F(ClassificationTest, TimingPointsAreTakenOnlyInOrder) {
  fn_vMakeField(0, 1);
  const stClassificationEntry &e = g_a_stClassificationEntry[0];
  struct stStep {
    int32_t lPoint;
    double dTime;
    int32_t lResult, lLaps, lLastPoint;
  };
  // A refused crossing must change neither the lap count nor the last point. After the lap line at
  // 10, point 2 is refused for skipping the first intermediate, and a second lap line is refused
  // too. Point 1 is taken at 30 and refused at 31.
  const stStep a_stSteps[] = {
      {1, 1, -1, -1, 2}, {2, 1, -1, -1, 2}, {3, 1, -1, -1, 2}, {-1, 1, -1, -1, 2}, // only the lap line first
      {0, 10, 0, 0, 0},  {2, 20, -1, 0, 0}, {0, 20, -1, 0, 0},                     // the first intermediate next
      {1, 30, 0, 0, 1},  {1, 31, -1, 0, 1}, {2, 40, 0, 0, 2},  {0, 70, 0, 1, 0},
  };
  for (const stStep &s : a_stSteps) {
    EXPECT_EQ(fn_lRecord(0, s.lPoint, s.dTime), s.lResult) << s.lPoint << " at " << s.dTime;
    EXPECT_EQ(e.lLaps, s.lLaps) << s.lPoint << " at " << s.dTime;
    EXPECT_EQ(e.lLastPoint, s.lLastPoint) << s.lPoint << " at " << s.dTime;
  }
  // Rows of the time table are lap counts and columns are points. The first lap line therefore
  // lands in row 0, and the one at 70, which completes a lap, in row 1. The refused crossing at 31
  // has not overwritten the 30.
  EXPECT_EQ(e.aa_rPointTimes[0][0], fn_rFromFloat(10));
  EXPECT_EQ(e.aa_rPointTimes[0][1], fn_rFromFloat(30));
  EXPECT_EQ(e.aa_rPointTimes[1][0], fn_rFromFloat(70));
  // The best lap is the difference between two lap lines, 70 - 10 = 60.
  EXPECT_EQ(e.a_rBestTimes[0], fn_rFromFloat(60));
  EXPECT_EQ(e.a_rBestTimes[1], C_rNoBestTime); // intermediates of lap row 0 are not timed
  EXPECT_EQ(e.rLapLineTime, fn_rFromFloat(70));
  EXPECT_EQ(g_stClassification.p_stFastest, &e);
  // Reading the flag clears it, so the second call finds nothing.
  EXPECT_TRUE(fn_bTakeFastestLapFlag(0));
  EXPECT_FALSE(fn_bTakeFastestLapFlag(0));
}

TEST_F(ClassificationTest, RaceOrderByLapsThenPointFirstComeFirst) {
  fn_vMakeField(0, 3);
  fn_lRecord(2, 0, 1);
  fn_lRecord(0, 0, 2);
  fn_lRecord(1, 0, 3);
  EXPECT_EQ(fn_a_lOrder(), (std::vector<int32_t>{2, 0, 1}));
  // All three cars have 0 laps, so car 1 moves from last to first by having the further point.
  // Cars 0 and 2 then draw level with it but stay behind, in the order they arrive.
  fn_lRecord(1, 1, 10); // the last one reaches the intermediate first
  EXPECT_EQ(fn_a_lOrder(), (std::vector<int32_t>{1, 2, 0}));
  fn_lRecord(0, 1, 11);
  fn_lRecord(2, 1, 12);
  EXPECT_EQ(fn_a_lOrder(), (std::vector<int32_t>{1, 0, 2}));
  // The position stored in each entry has to agree with its place in the linked list after the
  // moves.
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(g_a_stClassificationEntry[fn_a_lOrder()[static_cast<size_t>(i)]].lPosition, i);
  EXPECT_EQ(fn_lGetFirstRunningCar(), 1);
}

TEST_F(ClassificationTest, WhenTheLeaderHasFinishedEveryCarFinishesAtItsNextLapLine) {
  fn_vMakeField(2, 1); // 0 and 1 human, 2 computer
  // Written after fn_vMakeField, since initialising the classification sets the race length again.
  g_stClassification.lRaceLaps = 2;
  for (int32_t c = 0; c < 3; ++c) fn_lRecord(c, 0, 1 + c);
  fn_vLap(0, 100);
  fn_vLap(0, 200); // car 0 wins
  EXPECT_EQ(g_a_stClassificationEntry[0].lState, C_lEntryFinished);
  // Each index has its own flag: taking it for 0 leaves the one for 1, and a second take for 0
  // finds it gone.
  EXPECT_TRUE(fn_bTakeWinnerFlag(0));
  EXPECT_TRUE(fn_bTakeWinnerFlag(1));
  EXPECT_FALSE(fn_bTakeWinnerFlag(0));
  fn_vLap(2, 210); // one lap only, a lap down: finished all the same
  EXPECT_EQ(g_a_stClassificationEntry[2].lLaps, 1);
  EXPECT_EQ(g_a_stClassificationEntry[2].lState, C_lEntryFinished);
  EXPECT_EQ(g_a_stCompetitor[2].aucFlags[0] & 0x80, 0x80);
  // Three cars were running; the winner and the lapped car 2 have each been taken off the count.
  EXPECT_EQ(g_stClassification.lNbRunning, 1);
  EXPECT_EQ(fn_lRecord(0, 1, 220), -1); // a finished car is no longer recorded
  fn_vLap(1, 230);
  EXPECT_EQ(g_a_stClassificationEntry[1].lState, C_lEntryFinished);
  EXPECT_EQ(g_stClassification.lNbRunning, 0);
  // Cars 2 and 1 both end with one lap, and car 2 is ahead because it crossed at 210 against 230.
  EXPECT_EQ(fn_a_lOrder(), (std::vector<int32_t>{0, 2, 1}));
  EXPECT_EQ(fn_lGetLastFinishedCar(), 1);
  const int32_t *p_lFlags = fn_p_lGetEntryFlags(0);
  EXPECT_EQ(p_lFlags[C_lFlagWinner], 1);
  EXPECT_EQ(p_lFlags[C_lFlagFinished], 1);
  EXPECT_EQ(fn_p_lGetEntryFlags(1)[C_lFlagWinner], 0);
}

TEST_F(ClassificationTest, GapsAndTheLeadersBoard) {
  fn_vMakeField(0, 3);
  for (int32_t c = 0; c < 3; ++c) fn_lRecord(c, 0, 1 + c);
  fn_vLap(0, 100);
  fn_vLap(1, 104);
  // The leader's second lap line clears the board; then car 1 comes by 6 s down.
  fn_vLap(0, 190);
  fn_vLap(1, 196);
  const stClassification &c = g_stClassification;
  EXPECT_EQ(c.a_stLeaders[0].p_stEntry, &g_a_stClassificationEntry[0]);
  EXPECT_EQ(c.a_stLeaders[1].p_stEntry, &g_a_stClassificationEntry[1]);
  EXPECT_EQ(c.a_stLeaders[1].rGapTime, fn_rFromFloat(6));
  // Car 2 has not passed since the leader's second lap line cleared the board, so its row is
  // empty.
  EXPECT_EQ(c.a_stLeaders[2].p_stEntry, nullptr);
  const stClassificationEntry &e1 = g_a_stClassificationEntry[1];
  EXPECT_EQ(e1.rGapTime, fn_rFromFloat(6));
  EXPECT_EQ(e1.lGapCar, 0);
  // The gap of the lap before, 104 - 100 = 4, is kept beside the new one of 196 - 190 = 6.
  EXPECT_EQ(e1.rPrevGapTime, fn_rFromFloat(4));
  // Car 2 has one lap to the leader's two: a lap gap.
  fn_vLap(2, 300); // one lap to the two of the cars ahead: gaps in laps
  EXPECT_EQ(g_a_stClassificationEntry[2].lGapLaps, 1);
  EXPECT_EQ(g_a_stClassificationEntry[2].rGapTime, C_rNoTime);
  EXPECT_EQ(c.a_stLeaders[2].lGapLaps, 1);
  struct stCase {
    int32_t lLapsA, lPointA, lLapsB, lPointB;
    bool bTime;
    int32_t lLapGap;
  };
  // Entry b is the car ahead. Counting three points to a lap, the lap gap is the number of whole
  // laps between the two: (3,2) is 11 and (5,1) is 16, five points apart, so 1 lap; (3,1) to (5,2)
  // is seven points, so 2. Under three points the gap is given as a time and the laps are -1.
  const stCase a_stCases[] = {{3, 0, 3, 1, true, -1},
                              {3, 2, 4, 1, true, -1},
                              {3, 1, 4, 1, false, 1},
                              {3, 2, 5, 1, false, 1},
                              {3, 1, 5, 2, false, 2}};
  for (const stCase &s : a_stCases) {
    stClassificationEntry a{}, b{};
    a.lLaps = s.lLapsA, a.lLastPoint = s.lPointA, b.lLaps = s.lLapsB, b.lLastPoint = s.lPointB;
    // Zeros would pass for real crossings at time 0, so the unused points are marked as having no
    // time.
    for (auto &r : a.aa_rPointTimes) r[0] = r[1] = r[2] = C_rNoTime;
    for (auto &r : b.aa_rPointTimes) r[0] = r[1] = r[2] = C_rNoTime;
    // Only the lap line of row 3 has a time in both entries, which makes 500 - 490 = 10 s the one
    // possible time gap.
    a.aa_rPointTimes[3][0] = 500 * C_rOne;
    b.aa_rPointTimes[3][0] = 490 * C_rOne;
    tdrReal rTime;
    int32_t lLaps;
    fn_vComputeEntryGap(&a, &b, 0, &rTime, &lLaps);
    EXPECT_EQ(rTime, s.bTime ? 10 * C_rOne : C_rNoTime) << s.lLapsA << s.lPointA << s.lLapsB << s.lPointB;
    EXPECT_EQ(lLaps, s.lLapGap) << s.lLapsA << s.lPointA << s.lLapsB << s.lPointB;
  }
}

TEST_F(ClassificationTest, RetireAndReinstate) {
  fn_vMakeField(0, 3);
  // Long enough that the five laps car 0 drives below do not finish the race.
  g_stClassification.lRaceLaps = 20;
  // The list may already hold cars, so the check is on the growth of the count.
  const int32_t lRetiredBefore = g_stRetiredList.lCount;
  for (int32_t c = 0; c < 3; ++c) fn_lRecord(c, 0, 1 + c);
  g_a_stClassificationEntry[1].lMark = 1;
  fn_vRetireFromClassification(&g_a_stCompetitor[1]);
  const stClassificationEntry &e = g_a_stClassificationEntry[1];
  EXPECT_EQ(e.lState, C_lEntryOut);
  EXPECT_EQ(e.lMark, 0);
  EXPECT_EQ(g_stClassification.lNbRunning, 2);
  ASSERT_EQ(g_stRetiredList.lCount, lRetiredBefore + 1);
  EXPECT_EQ(g_stRetiredList.a_stCars[g_stRetiredList.lCount - 1].lCompetitor, 1);
  fn_vRetireFromClassification(&g_a_stCompetitor[1]); // already out: nothing more
  EXPECT_EQ(g_stClassification.lNbRunning, 2);
  EXPECT_EQ(fn_lRecord(1, 1, 10), -1);
  // It keeps its place in the list; listed while within 4 laps of the leader.
  EXPECT_EQ(fn_a_lOrder()[1], 1);
  stCarList stList;
  fn_vListClassifiedCars(&stList);
  EXPECT_EQ(stList.lCount, 3);
  // Car 0 gets to 5 laps while cars 1 and 2 stay at 0. Car 1, which is out, is then more than 4
  // laps behind and drops off the list; car 2 is just as far behind but still running, so it
  // stays.
  for (int32_t l = 0; l < 5; ++l) fn_vLap(0, 100 + 100 * l);
  fn_vListClassifiedCars(&stList);
  EXPECT_EQ(stList.lCount, 2);
  fn_vReinstateInClassification(&g_a_stCompetitor[1]);
  EXPECT_EQ(e.lState, C_lEntryRunning);
  EXPECT_EQ(g_stClassification.lNbRunning, 3);
  // The car retired after a lap line, and its place in the sequence of points was kept, so the
  // first intermediate is the one it can take now.
  EXPECT_EQ(fn_lRecord(1, 1, 700), 0);
  fn_vReinstateInClassification(&g_a_stCompetitor[1]); // running already: unchanged
  EXPECT_EQ(g_stClassification.lNbRunning, 3);
}

TEST_F(ClassificationTest, ARaceLongerThanTheTablesKeepsRunning) {
  fn_vMakeField(0, 2);
  // More laps than the 90 rows, 0 to 89, of the point-time table.
  g_stClassification.lRaceLaps = 100;
  fn_lRecord(0, 0, 1);
  fn_lRecord(1, 0, 2);
  for (int32_t l = 1; l <= 95; ++l) {
    fn_vLap(0, 100.0 * l);
    fn_vLap(1, 100.0 * l + 1);
  }
  const stClassificationEntry &e = g_a_stClassificationEntry[1];
  EXPECT_EQ(e.lLaps, 95);
  EXPECT_EQ(e.lPosition, 1);
  EXPECT_EQ(e.lState, C_lEntryRunning);
  // The last row still written: car 1 completes lap 89 at 8900 + 1.
  EXPECT_EQ(e.aa_rPointTimes[89][0], fn_rFromFloat(8901));
  // Beyond row 89: counted and ranked, no times and no time gap.
  EXPECT_EQ(e.rGapTime, C_rNoTime);
  // The latest lap-line time is kept outside the table, so it goes on being updated at lap 95.
  EXPECT_EQ(e.rLapLineTime, fn_rFromFloat(9501));
  for (int32_t l = 96; l <= 100; ++l) fn_vLap(0, 100.0 * l);
  EXPECT_EQ(g_a_stClassificationEntry[0].lState, C_lEntryFinished);
  // The timing record's tables of 80 laps are bounded the same way.
  fn_vRecordTimingCrossing(0, fn_rFromFloat(10000));
  EXPECT_EQ(g_a_stTimingRecord[0].ucLapCounter, 101);
  EXPECT_TRUE(g_a_stTimingRecord[0].ulFlags & C_ulTimingFinished);
}

TEST_F(ClassificationTest, TimeAttackRecordsCompetitorZeroOnly) {
  fn_vMakeField(1, 1);
  g_ucGameMode = 6;
  // The time-trial records are global; bests from an earlier run would spoil the steps that expect
  // none.
  fn_vResetSplitRecords();
  const stTimeTrialState &t = g_stTimeTrial;
  EXPECT_EQ(fn_lRecord(1, 0, 1), -1);
  struct stStep {
    int32_t lPoint;
    double dTime;
    int32_t lResult;
    double dBestLap; // -1: none
  };
  // The first lap line starts the clock, so the laps are 65 - 5 = 60, 120 - 65 = 55 and 190 - 120
  // = 70. The crossing at 70 s is refused because point 1 has not been passed. The third lap is
  // slower and leaves the best at 55.
  const stStep a_stSteps[] = {{0, 5, 0, -1},   {1, 25, 0, -1},  {2, 45, 0, -1}, {0, 65, 0, 60},
                              {2, 70, -1, 60}, {1, 80, 0, 60},  {2, 95, 0, 60}, {0, 120, 0, 55},
                              {1, 150, 0, 55}, {2, 180, 0, 55}, {0, 190, 0, 55}};
  for (const stStep &s : a_stSteps) {
    EXPECT_EQ(fn_lRecord(0, s.lPoint, s.dTime), s.lResult) << s.dTime;
    EXPECT_EQ(t.rBestLap, s.dBestLap < 0 ? C_rNoBestTime : fn_rFromFloat(s.dBestLap)) << s.dTime;
  }
  EXPECT_EQ(t.lLaps, 3);
  EXPECT_EQ(t.rLastLap, fn_rFromFloat(70));
  // The last lap against the best one, 70 - 55.
  EXPECT_EQ(t.rLastLapDiff, fn_rFromFloat(15));
  // Both splits are measured from the lap line that began the lap, and both bests come from the
  // second lap. The other laps gave 20 and 30 to the first intermediate, 40 and 60 to the second.
  EXPECT_EQ(t.a_rBestSplit[0], fn_rFromFloat(15)); // 80 - 65
  EXPECT_EQ(t.a_rBestSplit[1], fn_rFromFloat(30)); // 95 - 65
  // The mode is a global that outlives this test.
  g_ucGameMode = 1;
}

TEST_F(ClassificationTest, MarkAndLapDisplayFlags) {
  fn_vMakeField(0, 2);
  g_stClassification.lRaceLaps = 20;
  fn_lRecord(0, 0, 1);
  // The lap count is written directly to save driving 19 laps.
  g_a_stClassificationEntry[0].lLaps = 19; // its next lap is the last
  EXPECT_EQ(fn_lSetEntryMark(0, 1), 0);
  EXPECT_EQ(g_stClassification.ucFinalLap, 1);
  EXPECT_EQ(g_a_stClassificationEntry[0].lMark, 1);
  // A car that is out takes no mark: the call below leaves it at 0.
  fn_vRetireFromClassification(&g_a_stCompetitor[1]);
  fn_lSetEntryMark(1, 1);
  EXPECT_EQ(g_a_stClassificationEntry[1].lMark, 0);
  // Milestones: laps 0, 10 and 5 to go (halving 20), and the last three.
  struct stCase {
    int32_t lLaps;
    int32_t lMilestone;
  };
  // What counts is the laps to go out of 20: 10 laps done leaves 10 and 15 leaves 5, both
  // milestones, while 12 leaves 8 and 16 leaves 4, which are not. From 17 on, three or fewer
  // remain.
  const stCase a_stCases[] = {{0, 1}, {1, 0}, {10, 1}, {12, 0}, {15, 1}, {16, 0}, {17, 1}, {19, 1}};
  for (const stCase &s : a_stCases) {
    g_a_stClassificationEntry[0].lLaps = s.lLaps;
    EXPECT_EQ(fn_p_lGetLapDisplayFlags(0)[C_lFlagMilestone], s.lMilestone) << s.lLaps;
  }
}
