// The computer driver callback: speed control by arc kind, the failure cut, the start
// sequence, the pit lane and the steering output; the decision's road margins and
// aim point and the bounded road-edge walk, on a hand-made straight arc network.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/shell_util.h"
#include "race/driver.h"
#include "sim/car.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "sim/physics.h"
#include "sim/physics_race.h"

namespace {

constexpr tdrReal R(double d) { return static_cast<tdrReal>(std::lround(d * 65536.0)); }

// Four arcs of 10 points 5 m apart along +x (a straight, a braking zone, an entry and
// a corner), stamps falling 5 a point, widths 6 m either side.
class DriverTest : public ::testing::Test {
protected:
  std::vector<stArcPoint> m_a_stPoints;
  stArc m_a_stArcs[4]{};
  void SetUp() override {
    fn_vInitMathTables();
    m_a_stPoints.assign(40, stArcPoint{});
    for (int32_t i = 0; i < 40; ++i) {
      stArcPoint &p = m_a_stPoints[i];
      p.stPosition = {R(5.0 * i), 0, 0};
      p.stDirection = {C_rOne, 0, 0};
      p.uwStamp = static_cast<uint16_t>(1000 - 5 * i);
      p.lValue7 = R(30);
      p.a_ucBytes[0] = p.a_ucBytes[1] = 24;
      p.a_ucBytes[2] = p.a_ucBytes[3] = 40;
    }
    const int32_t a_lKind[4] = {2, 3, 1, 0};
    for (int32_t a = 0; a < 4; ++a) {
      stArc &A = m_a_stArcs[a];
      A.ucNbPoints = 10;
      A.ucFlags = static_cast<uint8_t>(a_lKind[a] << 5);
      A.p_stFirst = &m_a_stPoints[10 * a];
      A.p_stLast = &m_a_stPoints[10 * a + 9];
      A.p_stNext = a < 3 ? &m_a_stArcs[a + 1] : nullptr;
      A.p_stPrev = a > 0 ? &m_a_stArcs[a - 1] : nullptr;
      A.p_stLinked = &m_a_stArcs[a == 1 ? 2 : (a == 2 ? 3 : a)];
      A.a_lValues[3] = R(20);
      A.lGroup = -1;
    }
    g_p_stArcs = m_a_stArcs;
    p_stAllPoints = m_a_stPoints.data();
    g_lNbArcs = g_lNbMainArcs = 4;
    g_lNbArcPoints = 40;
    g_uwLapStamp = 60000;
    g_bArcsLoaded = 1;
    g_lNbCompetitors = 1;
    g_lNbRaceHumans = 0;
    g_lRaceStartState = 0;
    g_lDeltaTime = 1092;
    g_rTrackWetness = 0;
    g_ax_stCars[0] = stCar{};
    stMeca &m = g_ax_stCars[0].stMeca_;
    m.stOrientation.a_stRow[0] = {C_rOne, 0, 0};
    m.stOrientation.a_stRow[1] = {0, C_rOne, 0};
    m.stOrientation.a_stRow[2] = {0, 0, C_rOne};
    m.rSteerAngleMax = R(0.5);
    m.ucGear = 3;
    g_a_stCompetitor[0] = stCompetitor{};
    g_a_stCompetitor[0].p_stCar = &g_ax_stCars[0];
    g_a_stCompetitor[0].ulFlags = C_ulCompComputer;
    g_a_stCompetitor[0].pfn_vPhysics = fn_vNoMechanics;
    fn_vSetDriverState(&g_a_stCompetitor[0], C_ulDrvDrive);
  }
  void TearDown() override {
    g_bArcsLoaded = 0;
    g_p_stArcs = nullptr;
    p_stAllPoints = nullptr;
    g_lNbArcs = g_lNbMainArcs = g_lNbArcPoints = 0;
  }
  stCompetitor &c() { return g_a_stCompetitor[0]; }
  stMeca &m() { return g_ax_stCars[0].stMeca_; }
  // Puts the car at x with speed v along +x and seats its cursor.
  void fn_vAt(double x, double v, double y = 0) {
    m().stPosition = {R(x), R(y), 0};
    m().ax_rFreeMotion[C_lFreeSpeed] = R(v);
    m().stVelocity = {R(v), 0, 0};
    c().stCursor = {};
    fn_vFindNearestPathPoint(&m().stPosition, &c().stCursor, 0, 4);
  }
  static tdrReal fn_rThrottle(uint32_t w) { return (w & 1u) ? static_cast<tdrReal>((w >> 16) & 0xFFF0u) : -1; }
};

TEST_F(DriverTest, SpeedControlByArcKind) {
  // Straight: full throttle.
  fn_vAt(20, 40);
  EXPECT_EQ(fn_ulSpeedControl(&c(), 0), C_ulDrvFullThrottle);
  // Braking zone: the braking is judged to the corner its entry arc leads to (x = 150),
  // not to the entry arc (x = 100), which holds the braking beyond the formula's. Far
  // from it: full throttle; close: the braking speed latches.
  fn_vAt(50, 25);
  c().aucSkill[2] = 38;
  EXPECT_EQ(fn_ulSpeedControl(&c(), 0), C_ulDrvFullThrottle); // 0.0143 (625 - 400) = 3.2 m < 100 m
  fn_vAt(95, 40);
  EXPECT_EQ(fn_ulSpeedControl(&c(), 0), C_ulDrvFullThrottle); // 17.1 m < 55 m (5 m to the entry arc)
  EXPECT_EQ(c().lArcSpeed, 0);
  fn_vAt(95, 70);
  EXPECT_EQ(fn_ulSpeedControl(&c(), 0), C_ulDrvFullBrake); // 0.0143 (4900 - 400) = 64.3 m > 55 m
  EXPECT_EQ(c().lArcSpeed, R(20));
  // A car 1/16 above its latched speed gets full brake on any arc.
  fn_vAt(170, 21.3);
  EXPECT_EQ(fn_ulSpeedControl(&c(), 0), C_ulDrvFullBrake);
  // Below it on the entry arc the latch is cleared and the throttle heads for the target.
  fn_vAt(120, 18);
  const uint32_t w = fn_ulSpeedControl(&c(), 0x80000001u);
  EXPECT_EQ(c().lArcSpeed, 0);
  EXPECT_GT(fn_rThrottle(w), 0x8000);
  // Corner: too fast lifts.
  fn_vAt(170, 25);
  EXPECT_LT(fn_rThrottle(fn_ulSpeedControl(&c(), 0x80000001u)), 0x8000);
  // Failure level 2: a third of the arc speeds.
  c().lFailureLevel = 2;
  EXPECT_EQ(fn_rArcSpeed(&c(), &m_a_stArcs[3]), fn_rMul(R(20), 21626));
  c().lFailureLevel = 1;
  EXPECT_EQ(fn_rArcSpeed(&c(), &m_a_stArcs[3]), R(10));
  EXPECT_EQ(fn_rArcSpeed(&c(), nullptr), 0);
}

TEST_F(DriverTest, BrakingZoneDistanceGrowsAsSkillFalls) {
  // At 60 m/s for 20 m/s, 55 m before the corner: a skill of 38 needs 45.7 m (go on),
  // a skill of 0 needs 45.7 + 0.543 x 40 = 67.4 m: only the skill-0 driver brakes.
  fn_vAt(95, 60);
  c().aucSkill[2] = 38;
  EXPECT_EQ(fn_ulSpeedControl(&c(), 0), C_ulDrvFullThrottle);
  c().lArcSpeed = 0;
  c().aucSkill[2] = 0;
  EXPECT_EQ(fn_ulSpeedControl(&c(), 0), C_ulDrvFullBrake);
}

// The arc a braking zone brakes for: past entry arcs (kind 1) to the arc they lead to,
// whatever their number; a zone linked straight to a corner, or an entry arc linked to
// itself, ends the walk there. The speed latched is that arc's.
TEST_F(DriverTest, ABrakingZoneIsJudgedToTheArcItsEntryArcsLeadTo) {
  stArc *A = m_a_stArcs;
  EXPECT_EQ(fn_p_stBrakingTarget(&A[1]), &A[3]); // zone -> entry -> corner
  A[1].p_stLinked = &A[3];
  EXPECT_EQ(fn_p_stBrakingTarget(&A[1]), &A[3]); // zone -> corner
  A[1].p_stLinked = &A[2];
  A[2].p_stLinked = &A[2];
  EXPECT_EQ(fn_p_stBrakingTarget(&A[1]), &A[2]); // an entry linked to itself
  // Two entry arcs in a row (the straight made a second entry arc): zone -> entry -> entry -> corner.
  A[0].ucFlags = static_cast<uint8_t>(1 << 5);
  A[1].p_stLinked = &A[0];
  A[0].p_stLinked = &A[2];
  A[2].p_stLinked = &A[3];
  EXPECT_EQ(fn_p_stBrakingTarget(&A[1]), &A[3]);
  // A corner slower than its entry arc: the braking is judged and latched for the corner.
  A[1].p_stLinked = &A[2];
  A[3].a_lValues[3] = R(15);
  fn_vAt(95, 70);
  c().aucSkill[2] = 38;
  EXPECT_EQ(fn_ulSpeedControl(&c(), 0), C_ulDrvFullBrake); // 0.0143 (4900 - 225) = 66.8 m > 55 m
  EXPECT_EQ(c().lArcSpeed, R(15));
}

TEST_F(DriverTest, StartSequenceLeavesTheCarAlone) {
  fn_vAt(20, 0);
  g_lRaceStartState = 1;
  c().ulControl = 0x10;
  m().ax_stWheel[0].rSteerAngle = R(0.1);
  fn_vComputerDriverCallback(&c());
  EXPECT_EQ(c().ulControl, 0x10u);
  EXPECT_EQ(m().ax_stWheel[0].rSteerAngle, R(0.1));
}

TEST_F(DriverTest, FailureCutsTheThrottle) {
  fn_vAt(20, 20);
  fn_vDecisionCallback(&c());
  c().lFailureLevel = 2; // 60 km/h
  c().ulControl = C_ulDrvFullThrottle;
  fn_vComputerDriverCallback(&c());
  EXPECT_FALSE(c().ulControl & 1u);
  c().lFailureLevel = 0;
  fn_vAt(20, 20);
  fn_vDecisionCallback(&c());
  fn_vComputerDriverCallback(&c());
  EXPECT_TRUE(c().ulControl & 1u);
}

TEST_F(DriverTest, PitLaneSpeedControl) {
  fn_vAt(20, 15); // 54 km/h
  tdrReal rSteer = R(0.1);
  fn_vSetDriverState(&c(), C_ulDrvDrive | C_ulDrvPitLimit);
  fn_vPitLaneSpeedControl(&c(), &rSteer, 0x80000001u);
  EXPECT_EQ(c().ulControl, C_ulDrvFullBrake); // braked fully once
  fn_vSetDriverState(&c(), C_ulDrvDrive | C_ulDrvPitLimit | C_ulDrvPitLimitReached);
  fn_vPitLaneSpeedControl(&c(), &rSteer, 0x80000001u);
  const int64_t llExpect = 0x8000 - fn_rDiv(R(15) - 728177, 728177);
  EXPECT_EQ(fn_rThrottle(c().ulControl), llExpect & 0xFFF0);
  fn_vSetDriverState(&c(), C_ulDrvPitHold);
  fn_vPitLaneSpeedControl(&c(), &rSteer, 0);
  EXPECT_EQ(rSteer, 0);
  EXPECT_EQ(c().ulControl, C_ulDrvFullBrake);
  fn_vSetDriverState(&c(), C_ulDrvPitCrawl);
  fn_vPitLaneSpeedControl(&c(), &rSteer, 0);
  EXPECT_EQ(c().ulControl, C_ulDrvPitCrawlBrake);
}

TEST_F(DriverTest, SteeringOutputIsRateLimitedAndNotAtWalkingPace) {
  fn_vAt(20, 20, 1.0); // 1 m left of the line: steer right
  fn_vDecisionCallback(&c());
  EXPECT_GT(c().rAimSteer, 0);
  m().ax_stWheel[0].rSteerAngle = 0;
  fn_vComputerDriverCallback(&c());
  const tdrReal rFirst = m().ax_stWheel[0].rSteerAngle;
  EXPECT_GT(rFirst, 0);
  EXPECT_LT(rFirst, c().rSteerDemand); // a third of the way per step
  EXPECT_EQ(m().ax_stWheel[2].rSteerAngle, rFirst);
  EXPECT_EQ(m().ax_stWheel[1].rSteerAngle, 0);
  // At exactly 30000 without throttle the steering stays.
  fn_vAt(20, 30000 / 65536.0, 1.0);
  m().stVelocity = {30000, 0, 0};
  fn_vDecisionCallback(&c());
  c().ulControl = 0;
  m().ax_stWheel[0].rSteerAngle = R(-0.2);
  fn_rDecideSteerAndPedals(&c(), &c().ulControl);
  EXPECT_EQ(m().ax_stWheel[0].rSteerAngle, R(-0.2));
}

TEST_F(DriverTest, MarginsAndLowSpeedHysteresis) {
  fn_vAt(20, 1.9, 2.0);
  m().stOrientation.a_stRow[0] = {C_rOne, 0, 0};
  fn_vDecisionCallback(&c());
  EXPECT_NEAR(c().rLateralOffset / 65536.0, 2.0, 1e-3);
  EXPECT_NEAR(c().rLeftMargin / 65536.0, 6 - 2 - 1, 1e-3); // 2 wide: a metre each side
  EXPECT_NEAR(c().rRightMargin / 65536.0, 6 + 2 - 1, 1e-3);
  EXPECT_EQ(c().ucLowSpeed, 1);
  EXPECT_TRUE(c().ucInsideRoad);
  EXPECT_FALSE(c().ucCentred);
  fn_vAt(20, 9.0, 0);
  fn_vDecisionCallback(&c());
  EXPECT_EQ(c().ucLowSpeed, 1);
  fn_vAt(20, 10.5, 0);
  fn_vDecisionCallback(&c());
  EXPECT_EQ(c().ucLowSpeed, 0);
  EXPECT_TRUE(c().ucCentred);
}

// Mend: the road-edge walk stops at the end of a chain of arcs that never reaches its
// distance, and never runs more steps than there are points.
TEST_F(DriverTest, RoadEdgeWalkIsBounded) {
  fn_vAt(180, 20);
  c().rSteerLimitLeft = -102944;
  c().rSteerLimitRight = 102944;
  fn_vRoadEdgeLimits(&c(), &c().stCursor, 5000);
  EXPECT_LT(c().rSteerLimitLeft, 0);
  EXPECT_GT(c().rSteerLimitRight, 0);
  // A loop of one arc whose stamps never grow apart.
  m_a_stArcs[3].p_stNext = &m_a_stArcs[3];
  for (int32_t i = 30; i < 40; ++i) m_a_stPoints[i].uwStamp = 7;
  c().rSteerLimitLeft = -102944;
  c().rSteerLimitRight = 102944;
  fn_vRoadEdgeLimits(&c(), &c().stCursor, 50);
  EXPECT_LT(c().rSteerLimitLeft, 0);
  EXPECT_GT(c().rSteerLimitRight, 0);
}

// A computer car's cursor advance over a loop of points with no point ahead of the car
// ends: the advance is bounded by the points of the network.
TEST_F(DriverTest, ComputerCursorAdvanceIsBounded) {
  m_a_stArcs[3].p_stNext = &m_a_stArcs[0];
  m_a_stArcs[0].p_stPrev = &m_a_stArcs[3];
  fn_vAt(20, 20);
  m().stPosition = {R(-1000), R(500), 0}; // no point of the loop ever lies ahead of it
  for (stArcPoint &p : m_a_stPoints) p.stDirection = {-C_rOne, 0, 0};
  fn_vDecisionCallback(&c());
  EXPECT_NE(c().stCursor.p_stPoint, nullptr);
}

TEST_F(DriverTest, AimPointAheadOnTheLine) {
  fn_vAt(20, 20, 0);
  fn_vDecisionCallback(&c());
  // q = 20 x 0.305 + 8 (field A 0) = 14.1 m: the first point at least that far.
  EXPECT_NEAR(c().stAimPoint.x / 65536.0, 35.0, 0.01);
  EXPECT_EQ(c().stAimPoint.y, 0);
  EXPECT_EQ(c().stLookAhead.p_stPoint, &m_a_stPoints[7]);
  EXPECT_EQ(c().rAimSteer, 0);
}

} // namespace
