// Track cursor on hand-made arc networks: stepping, seating, advancing and retreating,
// the race order and the look-ahead, with the walks that must stay bounded.
#include "tests/race/order/order_fixture.h"

#include <gtest/gtest.h>

#include "core/shell.h"

using namespace order_test;

namespace {

class TrackCursorTest : public RaceOrderTest {};

// Position at a fractional point index of a ring (on the chord between two points).
stVector fn_stAlongRing(double dIndex) {
  const int32_t n = g_lNbArcPoints;
  const int32_t k = static_cast<int32_t>(std::floor(dIndex));
  const double f = dIndex - k;
  const stVector &a = p_stAllPoints[((k % n) + n) % n].stPosition,
                 &b = p_stAllPoints[(((k + 1) % n) + n) % n].stPosition;
  return {static_cast<tdrReal>(a.x + (b.x - a.x) * f), static_cast<tdrReal>(a.y + (b.y - a.y) * f), 0};
}

} // namespace

TEST_F(TrackCursorTest, StepsCrossArcEndsThroughTheLinks) {
  fn_vMakeRing(&m_stNet, 12, 50, {4, 4, 4});
  stArc *a = g_p_stArcs;
  stTrackCursor c = {&a[2], a[2].p_stLast};
  EXPECT_EQ(fn_p_stCursorStepForward(&c), &c);
  EXPECT_EQ(c.p_stArc, &a[0]);
  EXPECT_EQ(c.p_stPoint, a[0].p_stFirst);
  fn_p_stCursorStepBack(&c);
  EXPECT_EQ(c.p_stArc, &a[2]);
  EXPECT_EQ(c.p_stPoint, a[2].p_stLast);
  struct stCase {
    tdpfnCursorStep p_fnStep;
    int32_t lFlag;
    bool bInverse;
    int32_t lExpected; // point index after one step from point 5
  };
  const stCase a_stCases[] = {
      {nullptr, 1, false, 6}, {nullptr, 0, false, 4}, {nullptr, 1, true, 4}, {nullptr, 0, true, 6}};
  for (const stCase &s : a_stCases) {
    stTrackCursor d = {&a[1], &p_stAllPoints[5]};
    if (s.bInverse) fn_p_stCursorStepInverse(&d, s.lFlag);
    else fn_p_stCursorStep(&d, s.lFlag);
    EXPECT_EQ(d.p_stPoint - p_stAllPoints, s.lExpected) << s.lFlag << s.bInverse;
  }
  // Points before and after follow the links across the ends of the array.
  EXPECT_EQ(fn_p_stPointAfter(&p_stAllPoints[11]), &p_stAllPoints[0]);
  EXPECT_EQ(fn_p_stPointBefore(&p_stAllPoints[0]), &p_stAllPoints[11]);
}

TEST_F(TrackCursorTest, NearestPointSearches) {
  fn_vMakeRing(&m_stNet, 100, 200, {50, 50});
  stTrackCursor c{};
  fn_vFindNearestPathPoint(&p_stAllPoints[30].stPosition, &c, 0, g_lNbMainArcs);
  EXPECT_EQ(c.p_stPoint, &p_stAllPoints[30]);
  EXPECT_EQ(c.p_stArc, &g_p_stArcs[0]);
  // The start search only takes points with stamps up to 500: points 50 and on.
  fn_vFindNearestStartPoint(&p_stAllPoints[30].stPosition, &c);
  EXPECT_EQ(c.p_stPoint, &p_stAllPoints[50]);
  EXPECT_LE(c.p_stPoint->uwStamp, 500);
  // Nothing within 10000: the cursor stays.
  const stTrackCursor stBefore = c;
  const stVector stFar = V(20000, 20000);
  fn_vFindNearestCursorPoint(&stFar, &c);
  EXPECT_EQ(c.p_stPoint, stBefore.p_stPoint);
  // A search given more arcs than exist stays inside the table.
  fn_vFindNearestPathPoint(&p_stAllPoints[80].stPosition, &c, 1, 1000);
  EXPECT_EQ(c.p_stPoint, &p_stAllPoints[80]);
}

TEST_F(TrackCursorTest, HumanAdvanceAndRetreatFollowTheArcLinksNotTheArray) {
  // Main loop: arc 0 holds points 0-3 and arc 1 points 8-11; points 4-7 are the pit arc,
  // stored between them in the array and far from the loop.
  fn_vMakeRing(&m_stNet, 12, 50, {4, 4, 4});
  std::vector<stArcPoint> &p = m_stNet.a_stPoints;
  for (int32_t k = 0; k < 8; ++k) {
    const double a = 2 * 3.14159265358979 * k / 8;
    stArcPoint &stP = p[static_cast<size_t>(k < 4 ? k : k + 4)];
    stP.stPosition = V(50 * std::cos(a), 50 * std::sin(a));
    stP.stDirection = V(-std::sin(a), std::cos(a));
  }
  for (int32_t k = 4; k < 8; ++k) p[static_cast<size_t>(k)].stPosition = V(900, 900 + k);
  stArc *a = g_p_stArcs;
  std::swap(a[1].p_stFirst, a[2].p_stFirst);
  std::swap(a[1].p_stLast, a[2].p_stLast);
  a[0].p_stNext = &a[1];
  a[1].p_stPrev = &a[0];
  a[1].p_stNext = &a[0];
  a[0].p_stPrev = &a[1];
  a[2].p_stNext = a[2].p_stPrev = &a[2];
  m_stNet.fn_vInstall(2, 80);
  fn_vMakeField(1, 0);
  s_a_stCars[0].stMeca_.stPosition = p[8].stPosition;
  stTrackCursor &c = g_a_stCompetitor[0].stCursor;
  c = {&a[0], &p[3]};
  EXPECT_EQ(fn_bAdvanceTrackCursor(0, &c, &p[8].stPosition), 1);
  EXPECT_EQ(c.p_stPoint, &p[8]);
  EXPECT_EQ(c.p_stArc, &a[1]);
  EXPECT_EQ(fn_bRetreatTrackCursor(0, &c, &p[3].stPosition), 1);
  EXPECT_EQ(c.p_stPoint, &p[3]);
  EXPECT_EQ(c.p_stArc, &a[0]);
}

TEST_F(TrackCursorTest, ComputerAdvanceStopsOnTheLastPointNotAhead) {
  fn_vMakeRing(&m_stNet, 36, 100, {12, 12, 12});
  fn_vMakeField(0, 2);
  struct stCase {
    const char *szName;
    double dCar;   // fractional point index of the car
    int32_t lFrom; // cursor point
    int32_t lMoved;
    int32_t lTo;
  };
  const stCase a_stCases[] = {
      {"several points on", 5.5, 1, 1, 5},
      {"exactly on a point", 7.0, 1, 1, 7},
      {"first point already ahead", 1.5, 1, 0, 1},
      {"across the arc end", 13.2, 10, 1, 13},
      {"across the end of the loop", 37.5, 34, 1, 1},
  };
  for (const stCase &s : a_stCases) {
    stTrackCursor &c = g_a_stCompetitor[1].stCursor;
    c = {&g_p_stArcs[s.lFrom / 12], &p_stAllPoints[s.lFrom]};
    const stVector stCar = fn_stAlongRing(s.dCar);
    EXPECT_EQ(fn_bAdvanceTrackCursor(1, &c, &stCar), s.lMoved) << s.szName;
    EXPECT_EQ(c.p_stPoint - p_stAllPoints, s.lTo) << s.szName;
    EXPECT_EQ(c.p_stArc, &g_p_stArcs[s.lTo / 12]) << s.szName;
  }
}

TEST_F(TrackCursorTest, WalksStayBoundedOnDegenerateNetworks) {
  fn_vMakeRing(&m_stNet, 24, 20, {8, 8, 8});
  fn_vMakeField(1, 1);
  // A car at the centre of the loop has no point ahead of it: the cursor stays. (The
  // directions are exactly square to the radius, so no rounding puts a point ahead.)
  for (stArcPoint &p : m_stNet.a_stPoints) p.stDirection = {-p.stPosition.y, p.stPosition.x, 0};
  stTrackCursor &c = g_a_stCompetitor[1].stCursor;
  c = {&g_p_stArcs[0], &p_stAllPoints[2]};
  const stVector stCentre = V(0, 0);
  EXPECT_EQ(fn_bAdvanceTrackCursor(1, &c, &stCentre), 0);
  EXPECT_EQ(c.p_stPoint, &p_stAllPoints[2]);
  // Directions all zero: nothing is ever ahead either.
  for (stArcPoint &p : m_stNet.a_stPoints) p.stDirection = {0, 0, 0};
  const stVector stNear = fn_stAlongRing(6.5);
  EXPECT_EQ(fn_bAdvanceTrackCursor(1, &c, &stNear), 0);
  // A human car within 3.0 of every point (a tiny loop) walks at most one lap.
  fn_vMakeRing(&m_stNet, 24, 0.2, {8, 8, 8});
  stTrackCursor &h = g_a_stCompetitor[0].stCursor;
  h = {&g_p_stArcs[0], &p_stAllPoints[0]};
  EXPECT_EQ(fn_bAdvanceTrackCursor(0, &h, &stCentre), 1);
  EXPECT_EQ(fn_bRetreatTrackCursor(0, &h, &stCentre), 1);
  // A look-ahead farther than the whole circuit stops after one lap; the squared
  // distance (1000 m squared) does not fit 32 bits.
  s_a_stCars[0].stMeca_.stPosition = stCentre;
  const int64_t llFar = int64_t{1000} * 1000 * C_rOne;
  EXPECT_NE(fn_p_stPlaceLookAheadCursor(&g_a_stCompetitor[0], fn_p_stCursorStepForward, llFar), nullptr);
}

TEST_F(TrackCursorTest, LookAheadStepsUntilTheDistanceIsReached) {
  fn_vMakeRing(&m_stNet, 60, 100, {20, 20, 20});
  fn_vMakeField(0, 1);
  g_a_stCompetitor[0].stCursor = {&g_p_stArcs[0], &p_stAllPoints[3]};
  s_a_stCars[0].stMeca_.stPosition = p_stAllPoints[3].stPosition;
  const double dStep = 2 * 100 * std::sin(3.14159265358979 / 60); // chord between points
  struct stCase {
    tdpfnCursorStep p_fnStep;
    double dDistance;
    int32_t lExpected;
  };
  const stCase a_stCases[] = {{fn_p_stCursorStepForward, 0.0, 4},
                              {fn_p_stCursorStepForward, 2.5 * dStep, 6},
                              {fn_p_stCursorStepBack, 2.5 * dStep, 0},
                              {fn_p_stCursorStepBack, 4.5 * dStep, 58}};
  for (const stCase &s : a_stCases) {
    const int64_t llSquared = static_cast<int64_t>(s.dDistance * s.dDistance * 65536);
    const stArcPoint *p = fn_p_stPlaceLookAheadCursor(&g_a_stCompetitor[0], s.p_fnStep, llSquared);
    EXPECT_EQ(p - p_stAllPoints, s.lExpected) << s.dDistance;
    EXPECT_EQ(g_a_stCompetitor[0].stLookAhead.p_stPoint, p);
    EXPECT_EQ(g_a_stCompetitor[0].stCursor.p_stPoint, &p_stAllPoints[3]);
  }
}

TEST_F(TrackCursorTest, RaceOrderComparesLapsThenTimingPointThenPlace) {
  fn_vMakeRing(&m_stNet, 60, 100, {20, 20, 20});
  fn_vMakeField(0, 2);
  struct stCase {
    const char *szName;
    int32_t lLapsE, lPointE, lLapsO, lPointO;
    int32_t lPointIndexE, lPointIndexO; // places on the ring (higher index, smaller stamp)
    uint8_t ucRaceMode;
    int32_t lExpectedPosition; // E's track-order position after moving up from 1
  };
  const stCase a_stCases[] = {
      {"a lap more with an earlier point passes", 3, 0, 2, 2, 10, 40, 0, 0},
      {"a lap less with a later point stays", 2, 2, 3, 0, 40, 10, 0, 1},
      {"same progress, further on the track", 2, 1, 2, 1, 30, 20, 0, 0},
      {"same progress, behind on the track", 2, 1, 2, 1, 20, 30, 0, 1},
      {"later point, behind on the track", 2, 2, 2, 1, 20, 30, 0, 0},
      {"network race, stamps 100 apart", 2, 1, 2, 1, 30, 20, 4, 1},
      {"network race, stamps 110 apart", 2, 1, 2, 1, 31, 20, 4, 0},
  };
  for (const stCase &s : a_stCases) {
    fn_vInitClassification();
    g_ucRaceMode = s.ucRaceMode;
    stClassificationEntry *p_stO = fn_p_stTrackOrderEntry(0), *p_stE = fn_p_stTrackOrderEntry(1);
    p_stE->lLaps = s.lLapsE, p_stE->lLastPoint = s.lPointE;
    p_stO->lLaps = s.lLapsO, p_stO->lLastPoint = s.lPointO;
    fn_vPlace(p_stE->lCompetitor, p_stAllPoints[s.lPointIndexE].stPosition);
    fn_vPlace(p_stO->lCompetitor, p_stAllPoints[s.lPointIndexO].stPosition);
    EXPECT_EQ(fn_lMoveUpRaceOrder(p_stE->lCompetitor), s.lExpectedPosition) << s.szName;
    EXPECT_EQ(p_stE->lTrackOrder, s.lExpectedPosition) << s.szName;
    EXPECT_EQ(fn_p_stTrackOrderEntry(p_stE->lTrackOrder), p_stE) << s.szName;
    EXPECT_EQ(fn_p_stTrackOrderEntry(p_stO->lTrackOrder), p_stO) << s.szName;
    // Moving the other one down is the mirror.
    fn_vInitClassification();
    p_stO = fn_p_stTrackOrderEntry(0), p_stE = fn_p_stTrackOrderEntry(1);
    p_stE->lLaps = s.lLapsE, p_stE->lLastPoint = s.lPointE;
    p_stO->lLaps = s.lLapsO, p_stO->lLastPoint = s.lPointO;
    EXPECT_EQ(fn_lMoveDownRaceOrder(p_stO->lCompetitor), 1 - s.lExpectedPosition) << s.szName;
  }
  g_ucRaceMode = 0;
}

TEST_F(TrackCursorTest, OvertakingInAScriptedRunSwapsTheOrderAtTheRightStamp) {
  // Car 0 starts 8 points ahead at half the speed of car 1: car 1 reaches a point past
  // car 0's at step 17 (point 19 against 18), not before.
  fn_vMakeRing(&m_stNet, 60, 100, {20, 20, 20});
  fn_vMakeField(0, 2);
  fn_vPlace(0, fn_stAlongRing(10));
  fn_vPlace(1, fn_stAlongRing(2));
  ASSERT_EQ(g_a_stClassificationEntry[0].lTrackOrder, 0);
  int32_t lSwapStep = -1;
  for (int32_t t = 1; t <= 30; ++t) {
    const stVector stA = fn_stAlongRing(10 + 0.5 * t), stB = fn_stAlongRing(2 + t);
    s_a_stCars[0].stMeca_.stPosition = stA;
    s_a_stCars[1].stMeca_.stPosition = stB;
    fn_bAdvanceTrackCursor(0, &g_a_stCompetitor[0].stCursor, &stA);
    fn_bAdvanceTrackCursor(1, &g_a_stCompetitor[1].stCursor, &stB);
    const bool bSwapped = g_a_stClassificationEntry[1].lTrackOrder == 0;
    const bool bStampPast =
        g_a_stCompetitor[1].stCursor.p_stPoint->uwStamp < g_a_stCompetitor[0].stCursor.p_stPoint->uwStamp;
    EXPECT_EQ(bSwapped, bStampPast) << t;
    if (bSwapped && lSwapStep < 0) lSwapStep = t;
  }
  EXPECT_EQ(lSwapStep, 17);
  EXPECT_EQ(g_a_stClassificationEntry[0].lTrackOrder, 1);
}

TEST_F(TrackCursorTest, ALappedCarStaysBehindTheLeader) {
  // The leader (a lap more) drives through the lapped car; the lapped car, ahead on the
  // track at first, never moves in front of it.
  fn_vMakeRing(&m_stNet, 60, 100, {20, 20, 20});
  fn_vMakeField(0, 2);
  g_a_stClassificationEntry[0].lLaps = 3, g_a_stClassificationEntry[0].lLastPoint = 1;
  g_a_stClassificationEntry[1].lLaps = 2, g_a_stClassificationEntry[1].lLastPoint = 1;
  fn_vPlace(0, fn_stAlongRing(5));
  fn_vPlace(1, fn_stAlongRing(12));
  for (int32_t t = 1; t <= 20; ++t) {
    const stVector stLeader = fn_stAlongRing(5 + t), stLapped = fn_stAlongRing(12 + 0.25 * t);
    fn_bAdvanceTrackCursor(0, &g_a_stCompetitor[0].stCursor, &stLeader);
    fn_bAdvanceTrackCursor(1, &g_a_stCompetitor[1].stCursor, &stLapped);
    EXPECT_EQ(g_a_stClassificationEntry[0].lTrackOrder, 0) << t;
    EXPECT_EQ(g_a_stClassificationEntry[1].lTrackOrder, 1) << t;
  }
}

TEST_F(TrackCursorTest, StampStepsAndTheSearchAcrossABend) {
  fn_vMakeRing(&m_stNet, 60, 100, {20, 20, 20});
  // Stamps 10 apart: a minimum of 30 takes three steps, across the lap jump too.
  stTrackCursor c = {&g_p_stArcs[0], &p_stAllPoints[5]};
  fn_vStepForwardByStamps(&c, 30);
  EXPECT_EQ(c.p_stPoint - p_stAllPoints, 8);
  c = {&g_p_stArcs[2], &p_stAllPoints[58]};
  fn_vStepForwardByStamps(&c, 30);
  EXPECT_EQ(c.p_stPoint - p_stAllPoints, 1);
  fn_vStepBackByStamps(&c, 30);
  EXPECT_EQ(c.p_stPoint - p_stAllPoints, 58);
  // Never more than ten steps.
  fn_vStepForwardByStamps(&c, 100000);
  EXPECT_EQ(c.p_stPoint - p_stAllPoints, 8);
  // On a wide ring the forward walk never turns back within 100.0: nothing is found.
  c = {&g_p_stArcs[0], &p_stAllPoints[5]};
  const stVector stCar = p_stAllPoints[8].stPosition;
  EXPECT_EQ(fn_bSearchCursorNearby(&stCar, &c, 200 * C_rOne), 0);
  EXPECT_EQ(c.p_stPoint - p_stAllPoints, 5);
  // On a small ring (a hairpin seen from point 5) the walk turns back past half the loop
  // and finds the car across it, when it lies within half the given distance.
  fn_vMakeRing(&m_stNet, 60, 10, {20, 20, 20});
  const stVector stAcross = {p_stAllPoints[35].stPosition.x, p_stAllPoints[35].stPosition.y, C_rOne};
  c = {&g_p_stArcs[0], &p_stAllPoints[5]};
  EXPECT_EQ(fn_bSearchCursorAcrossBend(&stAcross, &c, 4 * C_rOne, 1), 0); // 2 x 1.0 of height
  EXPECT_EQ(c.p_stPoint - p_stAllPoints, 5);
  EXPECT_EQ(fn_bSearchCursorAcrossBend(&stAcross, &c, 60 * C_rOne, 1), 1);
  EXPECT_EQ(c.p_stPoint - p_stAllPoints, 35);
}
