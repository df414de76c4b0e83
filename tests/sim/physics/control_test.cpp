// Steering models, driving-aid terms and the edge cases of the body integration and
// the contact records, on cars set up by hand.
#include <gtest/gtest.h>

#include <cstring>

#include "core/input.h"
#include "core/shell_util.h"
#include "race/race_pending.h"
#include "sim/aids.h"
#include "sim/car.h"
#include "sim/contact.h"
#include "sim/control.h"
#include "sim/integrate.h"
#include "sim/physics.h"
#include "sim/physics_race.h"

namespace {

constexpr tdrReal R(double d) { return static_cast<tdrReal>(d * 65536.0); }

class ControlTest : public ::testing::Test {
protected:
  stCar *p_stCar = &g_ax_stCars[0];
  stMeca *m = &g_ax_stCars[0].stMeca_;
  void SetUp() override {
    fn_vInitMathTables();
    *p_stCar = stCar{};
    m->rSteerAngleMax = R(0.35);
    m->rSteerAngle2 = R(1.0); // 1 rad/s
    m->lSteerSetup3 = R(2.0); // centring twice as fast
    fn_vSetIdentityMatrix(&m->stOrientation);
    g_lDeltaTime = 1092;
  }
  void fn_vSteer(uint32_t ulControl, int32_t n) {
    for (int32_t k = 0; k < n; ++k) fn_vSteerDigital(p_stCar, ulControl);
  }
  tdrReal fn_rAngle() const { return m->ax_stWheel[0].rSteerAngle; }
};

TEST_F(ControlTest, DigitalSteeringTurnsCentresAndFreezes) {
  // Left for 0.2 s, then right: the angle restarts from 0 and turns at the rate.
  fn_vSteer(C_ulCtrlLeft, 12);
  EXPECT_EQ(fn_rAngle(), -12 * fn_rMul(R(1.0), 1092));
  fn_vSteer(C_ulCtrlRight, 1);
  EXPECT_EQ(fn_rAngle(), fn_rMul(R(1.0), 1092));
  EXPECT_EQ(m->rSteerHoldTime, 1092);
  fn_vSteer(C_ulCtrlRight, 9);
  const tdrReal rHeld = fn_rAngle();
  // Both keys: frozen.
  fn_vSteer(C_ulCtrlRight | C_ulCtrlLeft, 5);
  EXPECT_EQ(fn_rAngle(), rHeld);
  // Released: back to exactly 0, without overshoot.
  tdrReal rLast = rHeld;
  for (int32_t k = 0; k < 60; ++k) {
    fn_vSteer(0, 1);
    EXPECT_GE(fn_rAngle(), 0);
    EXPECT_LE(fn_rAngle(), rLast);
    rLast = fn_rAngle();
  }
  EXPECT_EQ(fn_rAngle(), 0);
  // Front wheels together, rear wheels still without a rear-steer ratio.
  EXPECT_EQ(m->ax_stWheel[2].rSteerAngle, m->ax_stWheel[0].rSteerAngle);
  EXPECT_EQ(m->ax_stWheel[1].rSteerAngle, 0);
}

TEST_F(ControlTest, SteeringLockShrinksWithSpeed) {
  struct stCase {
    double dSpeed;
    double dLock; // 0.35 (1 - (v 624 / 65536)^2)
  };
  const stCase a_stCases[] = {{0, 0.35}, {50, 0.35 * (1 - (50 * 624 / 65536.0) * (50 * 624 / 65536.0))}, {110, 0}};
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(c.dSpeed);
    m->ax_rFreeMotion[C_lFreeSpeed] = R(c.dSpeed);
    m->ax_stWheel[0].rSteerAngle = 0;
    fn_vSteer(C_ulCtrlRight, 60);
    EXPECT_NEAR(fn_rAngle() / 65536.0, c.dLock, 2e-4);
  }
  // A rear-steer ratio turns the rear wheels the other way.
  m->ax_rFreeMotion[C_lFreeSpeed] = 0;
  m->rRearSteerRatio = R(0.5);
  fn_vSteer(C_ulCtrlRight, 6);
  EXPECT_EQ(m->ax_stWheel[1].rSteerAngle, -fn_rMul(fn_rAngle(), R(0.5)));
  EXPECT_LT(m->ax_stWheel[3].rSteerAngle, 0);
}

TEST_F(ControlTest, RawStickIsQuarticAndSafeWithoutARange) {
  stJoystickReading stReading{};
  g_a_stPlayerControl[0].p_stReading = &stReading;
  g_a_stPlayerControl[0].lXCentre = 128;
  g_a_stPlayerControl[0].lXRight = 255;
  struct stCase {
    int32_t lX;
    double dAngle; // 0.35 ((x - 128) / 127)^4, signed
  };
  const stCase a_stCases[] = {{255, 0.35}, {128 + 64, 0.35 * 0.0643}, {1, -0.35}, {128, 0}};
  for (const stCase &c : a_stCases) {
    stReading.lX = c.lX;
    fn_vSteerRawStick(m, 0);
    EXPECT_NEAR(fn_rAngle() / 65536.0, c.dAngle, 0.004) << c.lX;
  }
  g_a_stPlayerControl[0].lXRight = 128; // right end at the centre
  stReading.lX = 200;
  fn_vSteerRawStick(m, 0);
  EXPECT_EQ(fn_rAngle(), 0);
  g_a_stPlayerControl[0].p_stReading = nullptr;
}

TEST_F(ControlTest, CounterSteerTermsKeepTheirSignAndFarOffsetsGiveNothing) {
  int32_t lAid = 0;
  for (int32_t e : {-40000, -5000, 0, 5000, 40000})
    for (tdrReal O : {0, 150000, 500000}) {
      for (uint8_t s : {0, 1, 2}) {
        EXPECT_GE(fn_lCounterSteerRight(s, m, O, e, 3000, 1, &lAid), 0);
        EXPECT_LE(fn_lCounterSteerLeft(s, m, O, e, -3000, 2, &lAid), 0);
      }
    }
  EXPECT_EQ(fn_lCounterSteerRight(1, m, 900000, 1000, 3000, 0, &lAid), 0);
  EXPECT_EQ(lAid, 3000 >> 2);
  EXPECT_EQ(fn_lCounterSteerLeft(2, m, 950000, 1000, -3000, 0, &lAid), 0);
  EXPECT_EQ(lAid, -3000 >> 2);
}

TEST_F(ControlTest, HandingTheCarToTheComputerAndBack) {
  stCompetitor &c = g_a_stCompetitor[0];
  c = stCompetitor{};
  c.p_stCar = p_stCar;
  c.ulFlags = C_ulCompHuman;
  c.lPlayerIndex = 1;
  fn_vHandPlayerCarToComputer(&c);
  EXPECT_EQ(c.lComputerDrivesPlayer, 1);
  EXPECT_TRUE(fn_bIsComputerCar(&c));
  c.lPlayerIndex = 2;
  fn_vInstallPlayerCallbacks(&c);
  EXPECT_EQ(c.lPlayerIndex, 1);
  EXPECT_TRUE(fn_bIsHumanCar(&c));
  EXPECT_EQ(c.lComputerDrivesPlayer, 0);
  EXPECT_EQ(g_a_stCompetitor[0].pfn_vPhysics, &fn_vStepCarMechanics);
  EXPECT_EQ(g_a_stCompetitor[0].pfn_vDriver, &fn_vHumanDriverCallback);
}

TEST_F(ControlTest, FreeMotionFlipsPastTheSideAndWrapsAngles) {
  m->ax_rFreeMotion[C_lFreeRoll] = 102943 + 1000; // pi/2 + e
  m->ax_rFreeMotion[C_lFreeRollRate] = 6554;
  m->ax_rFreeMotion[C_lFreeYaw] = 1000;
  m->ax_rFreeMotion[C_lFreePitch] = -2000;
  g_lDeltaTime = 0;
  fn_vIntegrateCarFreeMotion(m, nullptr, nullptr, nullptr);
  EXPECT_EQ(m->ax_rFreeMotion[C_lFreeRoll], -(102943 + 1000 - 205886));
  EXPECT_EQ(m->ax_rFreeMotion[C_lFreeRollRate], -6554);
  EXPECT_EQ(m->ax_rFreeMotion[C_lFreeYaw], 1000 - 205886);
  EXPECT_EQ(m->ax_rFreeMotion[C_lFreePitch], -2000 + 205886);
  EXPECT_EQ(fn_rWrapAngle(205887 + 10, C_rTwoPi), 205887 + 10 - C_rTwoPi);
  EXPECT_EQ(fn_rWrapAngle(-205887, C_rTwoPi), -205887);
}

// The free motion builds its heading frame without fn_vFixFreeOrientation, which must then
// leave the frame of every yaw as it is. The sine and cosine read the yaw modulo 2 pi, with
// the signs of the yaw and of the yaw + pi/2: the yaws within two turns either side of zero
// give every frame any yaw gives.
TEST_F(ControlTest, TheHeadingFrameOfEveryYawNeedsNoFixing) {
  int64_t llChanged = 0, llFirst = 0;
  for (int64_t y = -2 * int64_t{C_rTwoPi} - 2; y <= 2 * int64_t{C_rTwoPi} + 2; ++y) {
    m->ax_rFreeMotion[C_lFreeYaw] = static_cast<tdrReal>(y);
    stVector a_stAxes[3];
    fn_lBuildHeadingFrame(m, a_stAxes);
    const stMatrix stBuilt = m->stFreeOrientation;
    fn_vFixFreeOrientation(m);
    if (std::memcmp(&stBuilt, &m->stFreeOrientation, sizeof stBuilt) != 0 && llChanged++ == 0) llFirst = y;
  }
  EXPECT_EQ(llChanged, 0) << "first changed at yaw " << llFirst;
}

TEST_F(ControlTest, ReadingTheAnglesBackLeavesTheOrientation) {
  m->ax_rFreeMotion[C_lFreeYaw] = R(0.7);
  m->ax_rFreeMotion[C_lFreeRoll] = R(0.05);
  m->ax_rFreeMotion[C_lFreePitch] = R(-0.03);
  g_lDeltaTime = 0;
  fn_vIntegrateCarFreeMotion(m, nullptr, nullptr, nullptr);
  const stMatrix stBefore = m->stOrientation;
  fn_vReadAnglesFromBody(m);
  fn_vIntegrateCarFreeMotion(m, nullptr, nullptr, nullptr);
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR(m->stOrientation.a_stRow[r].x, stBefore.a_stRow[r].x, 120) << r;
    EXPECT_NEAR(m->stOrientation.a_stRow[r].y, stBefore.a_stRow[r].y, 120) << r;
    EXPECT_NEAR(m->stOrientation.a_stRow[r].z, stBefore.a_stRow[r].z, 120) << r;
  }
}

TEST_F(ControlTest, PenetrationsKeepTheDeepestAndTheBodyIsNeverSeated) {
  stWheel &w = m->ax_stWheel[0];
  const stVector n = {0, 0, C_rOne}, n2 = {C_rOne, 0, 0};
  fn_vRecordPenetration(&w, 1000, &n, C_rOne);
  fn_vRecordPenetration(&w, 500, &n2, C_rOne);
  EXPECT_EQ(w.rPenetration, 1000);
  EXPECT_EQ(w.stPushDirection.z, C_rOne);
  fn_vRecordPenetration(&w, 2000, &n2, C_rOne);
  EXPECT_EQ(w.stPushDirection.x, C_rOne);
  // A face tilted 50 degrees to the car's up axis: penetration, not a seat.
  stWheel &w1 = m->ax_stWheel[1];
  w1.rRadius = R(0.3);
  w1.stGroundNormal = {R(0.766), 0, R(0.643)};
  const tdrReal rZ = w1.stLocalOffset.z;
  fn_vSeatWheelOnFace(m, &w1, &w1.stGroundNormal, R(0.2));
  EXPECT_EQ(w1.rPenetration, R(0.3) - R(0.2));
  EXPECT_EQ(w1.stLocalOffset.z, rZ);
  // A flat face seats the wheel through its suspension.
  stWheel &w2 = m->ax_stWheel[2];
  w2.rRadius = R(0.3);
  fn_vSeatWheelOnFace(m, &w2, &n, R(0.2));
  EXPECT_EQ(w2.rPenetration, 0);
  EXPECT_EQ(w2.stLocalOffset.z, R(0.3) - R(0.2));
  // The body record only records.
  stWheel &b = m->ax_stWheel[C_lBodyRecord];
  b.rRadius = R(0.1);
  b.stGroundNormal = n;
  fn_vSeatWheelOnFace(m, &b, &n, R(0.05));
  EXPECT_EQ(b.rPenetration, R(0.1) - R(0.05));
  // An upright car does not test its body record, even with a wheel in the air.
  m->ax_stWheel[3].ucInContact = 0;
  EXPECT_EQ(fn_bMustTestBodyRecord(m), 0);
  m->stOrientation.a_stRow[2].z = 50000;
  EXPECT_EQ(fn_bMustTestBodyRecord(m), 1);
}

} // namespace
