// Driving on the sample circuit: top speed, braking distance and turn radius against
// values worked out by hand from the car's data.
#include <cmath>

#include "core/input.h"
#include "platform/plat_input.h"
#include "race/race_state.h"
#include "sim/aero.h"
#include "sim/collide.h"
#include "sim/control.h"
#include "tests/sim/physics/physics_fixture.h"

namespace {

class DrivingTest : public PhysicsWorldTest {};

// Net engine torque at full throttle of the driving set-up (its curve before the
// friction is added): 350 (1 - 0.6 ((rpm - 11000) / 9000)^2) N m.
double fn_dSetupTorque(double dRpm) {
  const double d = (dRpm - 11000.0) / 9000.0;
  return 350.0 * (1.0 - 0.6 * d * d);
}

TEST_F(DrivingTest, FullThrottleClimbsTheGearsToTheRevLimitedTopSpeed) {
  fn_vLoad(1);
  // Past the hump of the start straight: 390 m of flat road ahead.
  fn_vPlace(0, 210.0, 0.0, 1.0, 0.0);
  const stMeca &m = g_ax_stCars[0].stMeca_;
  int32_t lHighest = 0;
  bool bOrdered = true;
  g_a_stCompetitor[0].ulControl = C_ulFullThrottle;
  fn_vRun(9.0, [&](int32_t) {
    if (m.ucGear >= 1 && m.ucGear <= 6) {
      bOrdered = bOrdered && m.ucGear >= lHighest - 1; // never drops more than one below its best
      lHighest = std::max<int32_t>(lHighest, m.ucGear);
    }
  });
  EXPECT_EQ(lHighest, 6);
  EXPECT_TRUE(bOrdered);
  // Rev limit: 15000 rpm x 6863 >> 16 = 1570.8 rad/s; sixth gear 30 / 2.8 = 10.714;
  // rear radius 0.34: 1570.8 x 0.34 / 10.714 = 49.85 m/s.
  const double dLimit = D(m.rMaxEngineSpeed), dRatio = D(m.a_rGearRatio[6]), dRadius = D(m.ax_stWheel[1].rRadius);
  const double dTop = dLimit * dRadius / dRatio;
  EXPECT_NEAR(dTop, 49.85, 0.05);
  // It is the limiter, not the drag, that stops it: at 49.85 m/s the drive force
  // 10.714 x 308.5 / 0.34 = 9722 N exceeds the drag (A0 + 0.21 + A3 + ground effect < 1.2) v^2.
  const double dDragCoef = m.ax_fAero[2] + 0.21 + m.ax_fAero[5] + 0.2;
  ASSERT_LT(dDragCoef * dTop * dTop, dRatio * fn_dSetupTorque(15000.0) / dRadius);
  EXPECT_NEAR(fn_dSpeed(0), dTop, 0.02 * dTop);
  EXPECT_LT(D(m.stPosition.x), 600.0);
}

TEST_F(DrivingTest, ReverseGearDrivesTheCarBackwards) {
  fn_vLoad(1);
  fn_vPlace(0, 230.0, 0.0, 1.0, 0.0);
  stMeca &m = g_ax_stCars[0].stMeca_;
  ASSERT_LT(m.a_rGearRatio[8], 0);
  // A down-shift from neutral engages reverse; the gearbox never leaves it by itself.
  m.ucGear = 0;
  g_a_stCompetitor[0].ulControl = C_ulCtrlShiftDown;
  fn_vRun(0.5);
  ASSERT_EQ(m.ucGear, 8);
  const double dStartX = D(m.stPosition.x);
  g_a_stCompetitor[0].ulControl = C_ulFullThrottle;
  fn_vRun(2.0);
  EXPECT_EQ(m.ucGear, 8);
  // Reverse ratio -10 on the 0.34 m rear wheels: it pulls backwards, several metres in 2 s.
  EXPECT_LT(D(m.stPosition.x), dStartX - 2.0);
  EXPECT_LT(D(m.stVelocity.x), -1.0);
}

TEST_F(DrivingTest, BrakingFromTopSpeedStopsInTheDistanceOfItsBrakes) {
  fn_vLoad(1);
  fn_vPlace(0, 215.0, 0.0, 1.0, 0.0);
  stMeca &m = g_ax_stCars[0].stMeca_;
  // Launched at the top speed of the test above (49.85 m/s), clutch out: the brakes
  // alone (and the air) stop the car.
  m.stVelocity = {fn_rFromFloat(49.85), 0, 0};
  m.ax_rFreeMotion[C_lFreeSpeed] = fn_rFromFloat(49.85);
  m.ucGearboxMode = 0;
  m.ucGear = 0;
  const double v0 = fn_dSpeed(0);
  const double x0 = D(m.stPosition.x);
  g_a_stCompetitor[0].ulControl = C_ulFullBrake;
  fn_vRun(8.0);
  const double dDistance = D(m.stPosition.x) - x0;
  EXPECT_LT(fn_dSpeed(0), 0.2);
  // By hand: pedal b ramps to 1 over the ramp time; torque D(b) by the knee curve
  // (k = 0.75: D = maxT (1 - k) / k b below the knee, maxT - maxT k / (1 - k) (1 - b)
  // above); per wheel the front share over the front radius, the rear share over
  // the rear radius; drag (A0 + 0.21 + A3) v^2; 600 kg dry plus 60 kg fuel only for
  // player cars (car 0 is one). Integrated in 1/60 s steps.
  const double dMaxT = m.lMaxBrakeTorque, k = D(m.rBrakeKnee), dRamp = D(m.rBrakeRampTime), dBal = D(m.rBrakeBalance);
  const double dPerTorque = 2 * dBal / D(m.ax_stWheel[0].rRadius) + 2 * (1 - dBal) / D(m.ax_stWheel[1].rRadius);
  const double dMass = D(m.rMass), C = m.ax_fAero[2] + 0.21 + m.ax_fAero[5];
  double v = v0, s = 0, t = 0;
  while (v > 0) {
    t += 1.0 / 60;
    const double b = std::min(1.0, t / dRamp);
    const double dTorque = b < k ? dMaxT * (1 - k) / k * b : dMaxT - dMaxT * k / (1 - k) * (1 - b);
    v -= (dTorque * dPerTorque + C * v * v) / dMass / 60;
    s += std::max(v, 0.0) / 60;
  }
  // The ground effect adds a little drag, so the car may stop up to 8 % short.
  EXPECT_LT(dDistance, s * 1.02);
  EXPECT_GT(dDistance, s * 0.92);
}

TEST_F(DrivingTest, SteeringAtConstantSpeedTurnsOnTheRadiusOfTheGeometryOrTheGrip) {
  struct stCase {
    const char *szName;
    double dSpeed, dSteerDeg;
    bool bGripLimited;
  };
  const stCase a_stCases[] = {
      {"small angle, kinematic", 15.0, 2.0, false},
      {"full lock, grip-limited", 22.0, 20.0, true},
  };
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(c.szName);
    fn_vLoad(1);
    fn_vPlace(0, 230.0, 4.0, 1.0, 0.0);
    stMeca &m = g_ax_stCars[0].stMeca_;
    // Launched at the speed, in neutral, on its wheels.
    m.stVelocity = {fn_rFromFloat(c.dSpeed), 0, 0};
    m.ax_rFreeMotion[C_lFreeSpeed] = fn_rFromFloat(c.dSpeed);
    m.ucGearboxMode = 0;
    m.ucGear = 0;
    g_a_stCompetitor[0].pfn_vDriver = nullptr;
    g_a_stCompetitor[0].ulControl = 0;
    const tdrReal rAngle = fn_rFromFloat(c.dSteerDeg * M_PI / 180.0);
    double dSumRate = 0, dSumSpeed = 0;
    int32_t n = 0;
    fn_vRun(1.2, [&](int32_t s) {
      fn_vStoreSteerAngle(&m, rAngle);
      if (s >= 30) {
        dSumRate += std::fabs(D(m.stAngularVelocity.z));
        dSumSpeed += fn_dSpeed(0);
        ++n;
      }
    });
    const double dRate = dSumRate / n, dSpeed = dSumSpeed / n;
    const double dRadius = dSpeed / dRate;
    const double dWheelbase = D(m.ax_stWheel[0].stLocalOffset.x - m.ax_stWheel[1].stLocalOffset.x);
    if (!c.bGripLimited) {
      // Rolling without sliding: R = wheelbase / tan(angle) = 3.0 / tan 2 deg = 85.9 m.
      const double dExpected = dWheelbase / std::tan(c.dSteerDeg * M_PI / 180.0);
      EXPECT_NEAR(dRadius, dExpected, 0.12 * dExpected);
    } else {
      // The geometry asks for 3.0 / tan 20 deg = 8.2 m; the tyres cannot give
      // v^2 / 8.2 = 59 m/s^2. The lateral acceleration stays within the peak of the
      // grip curves (1.6 sin(atan(a / 8) 1.6) + 0.05 <= 1.65) times g, with the
      // downforce of at most 0.2 v^2 N on 660 kg, and the turn is wider.
      const double dLateral = dSpeed * dRate;
      const double dPeak = 1.65 * 9.81 * (1.0 + 0.2 * dSpeed * dSpeed / (660 * 9.81));
      EXPECT_LT(dLateral, dPeak * 1.05);
      EXPECT_GT(dLateral, 0.4 * dPeak);
      EXPECT_GT(dRadius, 1.5 * dWheelbase / std::tan(c.dSteerDeg * M_PI / 180.0));
    }
  }
}

} // namespace

namespace {

class EasyTypeTest : public PhysicsWorldTest {};

// In the EASY type the computer's pass only helps: the player's car stands while no pedal is pressed and
// moves off when the accelerator is held.
TEST_F(EasyTypeTest, TheCarMovesOnlyUnderThePlayersPedals) {
  fn_vLoad(1);
  fn_vPlace(0, 230.0, 0.0, 1.0, 0.0);
  stCompetitor &c = g_a_stCompetitor[0];
  c.pfn_vDriver = fn_vHumanDriverCallback;
  g_a_stPlayerControl[0].ucDeviceKind = 0;
  const uint8_t a_ucKeys[NB_CONTROL_KEYS] = {72, 80, 75, 77, 0, 0, 0, 30, 44};
  std::copy(std::begin(a_ucKeys), std::end(a_ucKeys), g_a_ucControlKeys);
  PLT_fn_vAcquireKeyboard(true);
  g_bEasyDriving = 1;
  const double dStartX = D(g_ax_stCars[0].stMeca_.stPosition.x);
  fn_vRun(2.0);
  const double dStill = D(g_ax_stCars[0].stMeca_.stPosition.x) - dStartX;
  PLT_fn_vQueueKeyEvent(g_a_ucControlKeys[0], true);
  fn_vRun(3.0);
  PLT_fn_vQueueKeyEvent(g_a_ucControlKeys[0], false);
  const double dMoved = D(g_ax_stCars[0].stMeca_.stPosition.x) - dStartX;
  g_bEasyDriving = 0;
  PLT_fn_vAcquireKeyboard(false);
  EXPECT_LT(std::fabs(dStill), 0.5);
  EXPECT_GT(dMoved, 10.0);
}

} // namespace

namespace {

class SlipstreamTest : public PhysicsWorldTest {};

// The gap ahead is what the race's neighbour scan measures: the car behind gets the distance to the car ahead,
// the leader none. The sample set-up's slipstream (minimum 0.5 within 20 m) then scales the speed the drag is
// worked from by 0.5 + 0.5 gap / 20, so the drag by its square. A record never measured (gap 0) gets none.
TEST_F(SlipstreamTest, DragFollowsTheMeasuredGapAhead) {
  fn_vLoad(2, 0);
  fn_vPlace(1, 240, 0, 1, 0, 0.1);
  fn_vPlace(0, 230, 0, 1, 0, 0.1);
  fn_vUpdateNeighbourMasks();
  DRV_fn_vStep(&fn_stWorld());
  const stMeca &m0 = g_ax_stCars[0].stMeca_, &m1 = g_ax_stCars[1].stMeca_;
  const double dGap = D(m1.stPosition.x - m0.stPosition.x);
  ASSERT_LT(dGap, 15.0);
  EXPECT_NEAR(D(g_a_stCompetitor[0].rGapAhead), dGap, 0.2);
  EXPECT_EQ(g_a_stCompetitor[1].rGapAhead, 0x7fffffff);
  // Drag of car 0 at 30 m/s with the measured gap, with none, and never measured.
  g_ax_stCars[0].stMeca_.stVelocity = {fn_rFromFloat(30.0), 0, 0};
  const auto fn_dDrag = [](tdrReal rGap) {
    g_a_stCompetitor[0].rGapAhead = rGap;
    stVector stF{}, stT{};
    fn_vComputeAeroForces(&g_ax_stCars[0], &stF, &stT);
    return static_cast<double>(stF.x);
  };
  const tdrReal rGap = g_a_stCompetitor[0].rGapAhead;
  const double dFactor = 0.5 + 0.5 * D(rGap) / 20.0;
  const double dFree = fn_dDrag(0x7fffffff);
  ASSERT_LT(dFree, -100.0);
  EXPECT_NEAR(fn_dDrag(rGap) / dFree, dFactor * dFactor, 0.01);
  EXPECT_EQ(fn_dDrag(0), dFree);
}

} // namespace
