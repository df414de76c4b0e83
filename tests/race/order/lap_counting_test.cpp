// Laps, timing lines and the wrong-way watch on the sample circuit: a car driven along
// its ideal line through the real trigger lines and the car tracker.
#include <gtest/gtest.h>

#include <cmath>

#include "race/classification.h"
#include "race/race_pending.h"
#include "race/timing.h"
#include "race/trackcursor.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/trigger.h"
#include "tests/sim/circuit/circuit_fixture.h"
#include "tools/writers/circuit_sample.h"

namespace {

// The one car here is moved by setting its position, with no physics run. SetUp makes it the sole
// competitor of a three-lap race before timing and classification are initialised. The lap tests
// then go through fn_vDrive, which hands each step to the trigger lines, and read the result in
// classification entry 0. The wrong-way and standing-car tests seat the cursor, initialise the
// tracker and call its update themselves, in that order, and read timing record 0.
stCar g_stTheCar;

class SampleLapTest : public CircuitFileTest {
protected:
  void SetUp() override {
    CircuitFileTest::SetUp();
    ASSERT_TRUE(WRT_fn_bWriteCircuit(C_szSampleCircuitFile, WRT_fn_stMakeSampleCircuit()));
    fn_vRead(C_szSampleCircuitFile);
    ASSERT_TRUE(g_bArcsLoaded);
    ASSERT_EQ(g_lNbTimingPoints, 3);
    g_stTheCar = stCar{};
    g_stTheCar.lCarIndex = 0;
    g_stTheCar.stMeca_.ucGear = 1;
    stCompetitor &c = g_a_stCompetitor[0];
    c.p_stCar = &g_stTheCar;
    c.p_stRosterDriver = nullptr;
    c.ulFlags = C_ulCompHuman;
    g_lNbRaceHumans = 1;
    g_lNbRaceComputers = 0;
    g_lNbCompetitors = 1;
    g_lRaceLaps = 3;
    g_ucGameMode = 1;
    g_ucReplayPlaying = 0;
    fn_vInitRaceTiming();
    fn_vInitClassification();
  }
  void TearDown() override {
    g_a_stCompetitor[0].p_stCar = nullptr;
    g_lNbCompetitors = g_lNbRaceHumans = 0;
    CircuitFileTest::TearDown();
  }
  // Position at a fractional index along the ideal line (points every 10 m, in order
  // round the loop), half a metre above it.
  static stVector fn_stAt(double dIndex) {
    const int32_t n = g_lNbArcPoints;
    // Floor, not a plain cast, keeps the fraction from 0 up to 1 below zero too: -0.5 gives point
    // -1 and fraction 0.5, where a cast would give point 0 and -0.5.
    const int32_t k = static_cast<int32_t>(std::floor(dIndex));
    const double f = dIndex - k;
    // The remainder of a negative number is negative in C++, so n is added and the remainder taken
    // again: with 100 points, -3 becomes 97 and 103 becomes 3. Legs may thus start before point 0
    // or run past the last point.
    const stVector &a = p_stAllPoints[((k % n) + n) % n].stPosition;
    const stVector &b = p_stAllPoints[(((k + 1) % n) + n) % n].stPosition;
    return {static_cast<tdrReal>(a.x + (b.x - a.x) * f), static_cast<tdrReal>(a.y + (b.y - a.y) * f),
            static_cast<tdrReal>(a.z + (b.z - a.z) * f + 32768)};
  }
  // Drives the car between two fractional indices in steps of half a point, through the
  // trigger lines on the way, one second of race time a step.
  void fn_vDrive(double dFrom, double dTo) {
    // The order of the two indices sets the direction, and equal indices drive nothing. From dLap
    // - 3 to dLap + 3 is 12 steps, so 12 s of race time.
    const double dStep = dTo > dFrom ? 0.5 : -0.5;
    for (double d = dFrom; dStep > 0 ? d < dTo : d > dTo; d += dStep) {
      // The segment starts at the index, not at the car's old position, so the jump between two
      // calls is never handed to the trigger lines.
      const stVector a = fn_stAt(d), b = fn_stAt(d + dStep);
      g_rRaceTime += C_rOne;
      g_stTheCar.stMeca_.stPosition = b;
      fn_vDispatchTriggerLines(&g_stTheCar, &a, &b);
    }
  }
  // Index of the ideal-line point nearest to a timing line.
  static double fn_dLineIndex(int32_t lLine) {
    const stTriggerLine *p_stL = g_p_stTimingPoints[lLine].p_stLine;
    // Each end is halved before the sum, so the sum stays within the range of the two coordinates.
    const stVector stMid = {(p_stL->stBottom0.x / 2 + p_stL->stBottom1.x / 2),
                            (p_stL->stBottom0.y / 2 + p_stL->stBottom1.y / 2), 0};
    stTrackCursor c{};
    fn_vFindNearestPathPoint(&stMid, &c, 0, g_lNbMainArcs);
    return static_cast<double>(c.p_stPoint - p_stAllPoints);
  }
};

} // namespace

// The legs share one race, so each row's expected values are totals that depend on the rows before
// it, and the rows can't be reordered.
TEST_F(SampleLapTest, LapsCountOnlyThroughLapLineThenBothIntermediates) {
  const double dLap = fn_dLineIndex(0), dI1 = fn_dLineIndex(1), dI2 = fn_dLineIndex(2);
  const double dLoop = g_lNbArcPoints;
  // The legs rely on this order: were the second intermediate to come first, the leg from dI1 + 3
  // to dI2 + 3 could be driven backwards.
  ASSERT_LT(dLap, dI1);
  ASSERT_LT(dI1, dI2);
  const stClassificationEntry &e = g_a_stClassificationEntry[0];
  struct stLeg {
    const char *szName;
    double dFrom, dTo; // driven (a jump between legs crosses nothing)
    int32_t lLaps, lLastPoint;
  };
  const stLeg a_stLegs[] = {
      {"first lap line", dLap - 3, dLap + 3, 0, 0},
      {"second intermediate before the first is ignored", dI2 - 3, dI2 + 3, 0, 0},
      {"lap line again out of order is ignored", dLap - 3, dLap + 3, 0, 0},
      {"first intermediate", dI1 - 3, dI1 + 3, 0, 1},
      {"second intermediate", dI1 + 3, dI2 + 3, 0, 2},
      {"lap line after both: one lap", dI2 + 3, dLoop + dLap + 3, 1, 0},
      {"a whole lap more", dLap + 3, dLoop + dLap + 3, 2, 0},
  };
  for (const stLeg &s : a_stLegs) {
    fn_vDrive(s.dFrom, s.dTo);
    EXPECT_EQ(e.lLaps, s.lLaps) << s.szName;
    EXPECT_EQ(e.lLastPoint, s.lLastPoint) << s.szName;
  }
  // Lap times exist from the second lap-line crossing on.
  EXPECT_GT(e.a_rBestTimes[0], 0);
  EXPECT_LT(e.a_rBestTimes[0], C_rNoBestTime);
}

// The lap line is crossed forwards three times in all without an intermediate between, and the
// count must stay 0 throughout. Each move starts where the one before ended.
TEST_F(SampleLapTest, ReversingPastTheLapLineNeitherGainsNorLosesALap) {
  const double dLap = fn_dLineIndex(0), dI1 = fn_dLineIndex(1);
  const stClassificationEntry &e = g_a_stClassificationEntry[0];
  fn_vDrive(dLap - 3, dLap + 3);
  ASSERT_EQ(e.lLaps, 0);
  struct stMove {
    double dFrom, dTo;
    int32_t lLaps;
  };
  // Back across the line, forward again, back and forth once more, then on round.
  const stMove a_stMoves[] = {{dLap + 3, dLap - 3, 0},
                              {dLap - 3, dLap + 3, 0},
                              {dLap + 3, dLap - 2, 0},
                              {dLap - 2, dLap + 2, 0},
                              {dLap + 2, dI1 + 2, 0}};
  for (const stMove &s : a_stMoves) {
    fn_vDrive(s.dFrom, s.dTo);
    EXPECT_EQ(e.lLaps, s.lLaps) << s.dFrom << " -> " << s.dTo;
  }
  // The first intermediate is still accepted after the reversals, so they have not upset the order
  // of the lines.
  EXPECT_EQ(e.lLastPoint, 1);
}

TEST_F(SampleLapTest, WrongWayCounterCountsReversingButNotRollingBackNoseFirst) {
  struct stCase {
    const char *szName;
    uint8_t ucGear;
    int32_t lNose;  // +1 along the racing direction, -1 against it
    double dMotion; // index change per update (a point is 10 m)
    bool bCounts;
    bool bSwitchedOff;
  };
  const stCase a_stCases[] = {
      {"reversing in reverse gear", C_ucGearReverse, 1, -0.5, true, false},
      {"rolling back in gear, nose first along the track", 1, 1, -0.5, false, false},
      {"driving the wrong way nose first", 1, -1, -0.5, true, false},
      {"driving on", 1, 1, 0.5, false, false},
      {"reversing with the watch switched off", C_ucGearReverse, 1, -0.5, false, true},
  };
  for (const stCase &s : a_stCases) {
    fn_vInitRaceTiming();
    const double dStart = 40;
    g_stTheCar.stMeca_.stPosition = fn_stAt(dStart);
    g_stTheCar.stMeca_.ucGear = s.ucGear;
    const stVector &stDir = p_stAllPoints[static_cast<int32_t>(dStart)].stDirection;
    g_stTheCar.stMeca_.stOrientation.a_stRow[0] = {s.lNose * stDir.x, s.lNose * stDir.y, 0};
    stCompetitor &c = g_a_stCompetitor[0];
    // The case before left the car up to five points away, so the cursor is seated afresh at the
    // new position before the tracker is initialised from it.
    c.stCursor = {nullptr, nullptr};
    fn_vFindNearestCursorPoint(&g_stTheCar.stMeca_.stPosition, &c.stCursor);
    fn_vInitCarTracker(&c);
    // Switching off comes after the initialisation and must hold the count at -1 through all ten
    // updates.
    if (s.bSwitchedOff) {
      stTriggerContext stContext{};
      stContext.p_stCar = &g_stTheCar;
      fn_p_stActionWrongWayOff(nullptr, &stContext, nullptr);
    }
    const stTimingRecord &r = g_a_stTimingRecord[0];
    int32_t lPrevious = r.lWrongWayCount, lIncrements = 0;
    const int32_t lUpdates = 10;
    for (int32_t u = 1; u <= lUpdates; ++u) {
      g_stTheCar.stMeca_.stPosition = fn_stAt(dStart + s.dMotion * u);
      fn_vUpdateCarTracker(&c);
      // The count may start late, but once it has risen it must rise by one at every update. A run
      // of 0, 0, 1, 2 up to 8 passes; a pause after the first rise fails.
      if (r.lWrongWayCount == lPrevious + 1) {
        ++lIncrements;
      } else if (lIncrements > 0) {
        ADD_FAILURE() << s.szName << ": the count stopped at update " << u;
      }
      lPrevious = r.lWrongWayCount;
    }
    const int32_t lExpectedAtLeast = s.bSwitchedOff ? -1 : s.bCounts ? lUpdates - 2 : 0;
    const int32_t lExpectedAtMost = s.bSwitchedOff ? -1 : s.bCounts ? lUpdates : 0;
    EXPECT_GE(r.lWrongWayCount, lExpectedAtLeast) << s.szName;
    EXPECT_LE(r.lWrongWayCount, lExpectedAtMost) << s.szName;
    // The cursor follows the car either way.
    const double dEnd = dStart + s.dMotion * lUpdates;
    EXPECT_LE(std::abs(static_cast<double>(c.stCursor.p_stPoint - p_stAllPoints) - dEnd), 1.0) << s.szName;
  }
}

TEST_F(SampleLapTest, AStandingCarKeepsItsCursorCounterAndCountdown) {
  stCompetitor &c = g_a_stCompetitor[0];
  g_stTheCar.stMeca_.stPosition = fn_stAt(30);
  fn_vFindNearestCursorPoint(&g_stTheCar.stMeca_.stPosition, &c.stCursor);
  fn_vInitCarTracker(&c);
  g_a_stTimingRecord[0].lWrongWayCount = 4;
  const stTrackCursor stBefore = c.stCursor;
  for (int32_t u = 0; u < 20; ++u) {
    // Even updates add 2 m and odd ones take it back. Points lie 10 m apart, so the nearest one
    // stays the same.
    g_stTheCar.stMeca_.stPosition.x += (u % 2 ? -1 : 1) * 2 * C_rOne; // 2 m to and fro
    fn_vUpdateCarTracker(&c);
  }
  EXPECT_EQ(c.stCursor.p_stPoint, stBefore.p_stPoint);
  EXPECT_EQ(g_a_stTimingRecord[0].lWrongWayCount, 4);
  EXPECT_EQ(g_a_stCarTrackers[0].wReseatCountdown, 0);
}

// A cursor holds an arc and a point, and both must change together where the loop closes. The last
// main arc is used, as g_lNbArcs may count arcs beyond the main ones.
TEST_F(SampleLapTest, ACursorOnTheLastPointStepsOntoTheFirstArc) {
  stArc &stLast = g_p_stArcs[g_lNbMainArcs - 1];
  stTrackCursor c = {&stLast, stLast.p_stLast};
  fn_p_stCursorStepForward(&c);
  EXPECT_EQ(c.p_stArc, &g_p_stArcs[0]);
  EXPECT_EQ(c.p_stPoint, g_p_stArcs[0].p_stFirst);
  fn_p_stCursorStepBack(&c);
  EXPECT_EQ(c.p_stArc, &stLast);
  EXPECT_EQ(c.p_stPoint, stLast.p_stLast);
}
