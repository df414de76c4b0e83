// The car on the ground of the sample circuit: seated on flat, banked and bumpy
// faces, stopped or deflected by walls, put back when upside down or stuck; values
// that are never finite reach no integer.
#include <cmath>
#include <limits>

#include "sim/physics_util.h"
#include "tests/sim/physics/physics_fixture.h"

namespace {

class GroundTest : public PhysicsWorldTest {};

TEST_F(GroundTest, StaysSeatedOnFlatBankedAndBumpyGround) {
  const double dC = std::cos(M_PI / 4), dS = std::sin(M_PI / 4);
  struct stCase {
    const char *szName;
    double x, y, dx, dy;
    double dSpeed;      // launched along its heading
    double dMinContact; // share of wheel-steps in contact
    double dMaxDrift;   // metres across its heading in 3 s
  };
  const stCase a_stCases[] = {
      {"flat, at rest, braked", 300, 0, 1, 0, 0, 0.95, 0.05},
      // Fast bend, centre (520, 290), radius 120, banked 0.06 up to the outside.
      {"banked, at rest, braked", 520 + 122 * dC, 290 + 122 * dS, -dS, dC, 0, 0.95, 0.10},
      // The kerb (strong bumps) from 6 to 7 m right of the centreline.
      {"kerb at 20 m/s", 240, -6.5, 1, 0, 20, 0.85, 0.8},
  };
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(c.szName);
    fn_vLoad(1);
    fn_vPlace(0, c.x, c.y, c.dx, c.dy);
    stMeca &m = g_ax_stCars[0].stMeca_;
    const stVector stStart = m.stPosition;
    if (c.dSpeed > 0) {
      m.stVelocity = {fn_rFromFloat(c.dSpeed * c.dx), fn_rFromFloat(c.dSpeed * c.dy), 0};
      m.ax_rFreeMotion[C_lFreeSpeed] = fn_rFromFloat(c.dSpeed);
      m.ucGearboxMode = 0;
      m.ucGear = 0;
    }
    g_a_stCompetitor[0].ulControl = c.dSpeed > 0 ? 0 : C_ulFullBrake;
    int32_t lContacts = 0, lSteps = 0;
    bool bTravel = true, bBody = true;
    fn_vRun(3.0, [&](int32_t) {
      for (int32_t i = 0; i < 4; ++i) {
        const stWheel &w = m.ax_stWheel[i];
        lContacts += w.ucInContact;
        bTravel = bTravel && w.stLocalOffset.z >= w.rTravelLow && w.stLocalOffset.z <= w.rTravelHigh;
      }
      bBody = bBody && !m.ax_stWheel[C_lBodyRecord].ucInContact && m.stOrientation.a_stRow[2].z > 60000;
      lSteps += 4;
    });
    EXPECT_GE(static_cast<double>(lContacts) / lSteps, c.dMinContact);
    EXPECT_TRUE(bTravel);
    EXPECT_TRUE(bBody);
    // Across the heading (the left normal of the heading).
    const double dAcross = -c.dy * D(m.stPosition.x - stStart.x) + c.dx * D(m.stPosition.y - stStart.y);
    EXPECT_LT(std::fabs(dAcross), c.dMaxDrift);
    // Resting height above the ground: about the ride height measured at the start
    // (on the kerb the bumps under the body point move the ground itself).
    if (c.dSpeed > 0) continue;
    const double dGround = D(fn_fGroundZ(D(m.stPosition.x), D(m.stPosition.y)));
    EXPECT_NEAR(D(m.stPosition.z) - dGround, D(g_a_rRideHeight[0]), 0.06);
  }
}

TEST_F(GroundTest, WallsStopOrDeflectTheCarWithoutLettingItThrough) {
  struct stCase {
    const char *szName;
    double dAngleDeg; // heading against the right wall (y = -15): 90 straight at it
    double dSpeed;
    bool bKeepsGoing; // a glancing hit keeps most of the speed along the wall
  };
  const stCase a_stCases[] = {
      {"head-on at 20 m/s", 90, 20, false},
      {"glancing at 40 m/s", 20, 40, true},
  };
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(c.szName);
    fn_vLoad(1);
    const double a = c.dAngleDeg * M_PI / 180.0;
    fn_vPlace(0, 300, -3, std::cos(a), -std::sin(a), 0.3);
    stMeca &m = g_ax_stCars[0].stMeca_;
    m.stVelocity = {fn_rFromFloat(c.dSpeed * std::cos(a)), fn_rFromFloat(-c.dSpeed * std::sin(a)), 0};
    m.ax_rFreeMotion[C_lFreeSpeed] = fn_rFromFloat(c.dSpeed);
    m.ucGearboxMode = 0;
    m.ucGear = 0;
    g_a_stCompetitor[0].ulControl = 0;
    double dLowest = 0;
    fn_vRun(2.5, [&](int32_t) { dLowest = std::min(dLowest, D(m.stPosition.y)); });
    // The car's half width is 0.95: its centre never gets closer than that to the wall plane.
    EXPECT_GT(dLowest, -15.0 + 0.5);
    EXPECT_GT(D(m.stPosition.y), -15.0);
    EXPECT_LT(std::fabs(D(m.stVelocity.y)), 3.0);
    if (c.bKeepsGoing) {
      EXPECT_GT(D(m.stVelocity.x), 0.5 * c.dSpeed * std::cos(a));
    } else {
      EXPECT_LT(fn_dSpeed(0), 0.5 * c.dSpeed);
    }
  }
}

TEST_F(GroundTest, ACarOnItsRoofOrStuckIsPutBackOnItsWheels) {
  fn_vLoad(1);
  fn_vPlace(0, 320, 2, 1, 0, 0.3);
  stMeca &m = g_ax_stCars[0].stMeca_;
  // Upside down, a metre over the road.
  m.stOrientation.a_stRow[1] = {0, -C_rOne, 0};
  m.stOrientation.a_stRow[2] = {0, 0, -C_rOne};
  m.stPosition.z += C_rOne;
  fn_vUpdateWheelPositions(&m);
  g_a_stCompetitor[0].ulControl = 0;
  int32_t lFirstUpright = -1;
  fn_vRun(4.0, [&](int32_t s) {
    if (lFirstUpright < 0 && m.stOrientation.a_stRow[2].z > 60000) lFirstUpright = s;
  });
  // 2.5 s on its roof, then back on the track at its body face or cursor point.
  EXPECT_GE(lFirstUpright, 150);
  EXPECT_LE(lFirstUpright, 170);
  EXPECT_GT(m.stOrientation.a_stRow[2].z, 60000);
  EXPECT_LT(std::fabs(D(m.stPosition.y)), 8.0);
  EXPECT_EQ(m.ulRecoveryTimer, 0u);
}

TEST_F(GroundTest, RecoveryTimerCountsTimeOnTheRoofWithItsGrace) {
  fn_vLoad(1);
  stCar *p_stCar = &g_ax_stCars[0];
  stMeca &m = p_stCar->stMeca_;
  g_lDeltaTime = 0x1000; // 1/16 s
  auto fn_lSteps = [&](int32_t n, bool bOnRoof) {
    int32_t lCount = 0;
    for (int32_t k = 0; k < n; ++k) {
      m.ax_stWheel[C_lBodyRecord].ucInContact = bOnRoof ? 1 : 0;
      m.stOrientation.a_stRow[2].z = bOnRoof ? -C_rOne : C_rOne;
      lCount = fn_lUpdateCarRecoveryTimer(p_stCar);
      if (m.ulRecoveryTimer == 0 && lCount == 0 && bOnRoof) return -1; // put back
    }
    return lCount;
  };
  // 2.4 s on the roof, 0.5 s on its wheels, then the roof again: put back 0.1 s later.
  m.ulRecoveryTimer = 0;
  EXPECT_EQ(fn_lSteps(38, true), 38 * 0x1000);
  EXPECT_EQ(fn_lSteps(8, false), 38 * 0x1000);
  // The 0.5 s off the roof counts once the car is back on it: 2.4 + 0.5 + 0.1 > 2.5.
  const int32_t lAfter = fn_lSteps(1, true);
  EXPECT_EQ(m.ulRecoveryTimer & 0xFFFF, 0u);
  (void)lAfter;
  // With a 0.7 s pause the grace runs out and the count starts again.
  fn_vLoad(1);
  m.ulRecoveryTimer = 0;
  g_lDeltaTime = 0x1000;
  fn_lSteps(38, true);
  fn_lSteps(12, false);
  EXPECT_EQ(m.ulRecoveryTimer, 0u);
  EXPECT_EQ(fn_lSteps(1, true), 0x1000);
  g_lDeltaTime = C_lDriveStep;
}

TEST_F(GroundTest, GroundImpactSoundsStartAndStopWithTheirFlagsAndReplayMasks) {
  fn_vLoad(1);
  fn_vPlace(0, 230, 0, 1, 0);
  stMeca &m = g_ax_stCars[0].stMeca_;
  m.ucMecaFlags &= static_cast<uint8_t>(~0x60);
  // Closing speed of wheel 0 against the floor (0: no penetration at all), for a computer car.
  struct {
    double dClosing;
    uint8_t ucFlags; // bits 5 and 6 after the call
    int32_t lEvent;  // last replay event (-1 none)
    uint32_t ulCrash, ulScrape;
  } a_stSteps[] = {
      {5, 0x40, 10, 0, 1},  // hit and scrape loop
      {0, 0x00, 19, 0, 0},  // nothing penetrates: the scrape stops
      {15, 0x20, 25, 1, 0}, // crash
      {15, 0x20, -1, 0, 0}, // crash sound already played
      {0, 0x00, -1, 0, 0},  // nothing penetrates: the crash bit clears silently
      {15, 0x20, 25, 1, 0}, // so the next crash sounds again
      {1, 0x60, 10, 0, 0},  // a slow scrape while moving
  };
  m.ax_rFreeMotion[C_lFreeSpeed] = 2 * C_rOne;
  for (size_t k = 0; k < std::size(a_stSteps); ++k) {
    const auto &c = a_stSteps[k];
    for (stWheel &w : m.ax_stWheel) w.rPenetration = 0;
    stWheel &w = m.ax_stWheel[0];
    if (c.dClosing > 0) {
      w.rPenetration = 655;
      w.lPenetrationKind = C_rOne;
      w.stPushDirection = {0, 0, C_rOne};
      w.stContactSpeed = {0, 0, fn_rFromFloat(-c.dClosing)};
    }
    g_lPendingLastReplayEvent = -1;
    g_ulReplayCrashMask = g_ulReplayScrapeMask = 0;
    fn_vApplyGroundImpacts(&g_a_stCompetitor[0], 0);
    EXPECT_EQ(m.ucMecaFlags & 0x60, c.ucFlags) << k;
    EXPECT_EQ(g_lPendingLastReplayEvent, c.lEvent) << k;
    EXPECT_EQ(g_ulReplayCrashMask, c.ulCrash) << k;
    EXPECT_EQ(g_ulReplayScrapeMask, c.ulScrape) << k;
  }
}

TEST_F(GroundTest, ValuesThatAreNotFiniteNeverReachAnInteger) {
  fn_vLoad(1);
  fn_vPlace(0, 230, 0, 1, 0);
  stMeca &m = g_ax_stCars[0].stMeca_;
  m.ax_fAero[2] = std::numeric_limits<float>::quiet_NaN();
  m.ax_fAero[3] = std::numeric_limits<float>::quiet_NaN();
  m.ax_fAero[5] = std::numeric_limits<float>::quiet_NaN();
  g_a_stCompetitor[0].ulControl = C_ulFullThrottle;
  fn_vRun(3.0);
  // NaN drag and downforce convert to no force: the car goes on along the road,
  // held by its rev limit, with plausible values.
  EXPECT_LT(fn_dSpeed(0), 60.0);
  EXPECT_GT(D(m.stPosition.x), 230.0);
  EXPECT_LT(std::fabs(D(m.stPosition.z)), 5.0);
  // Angles read from a frame whose lateral row is vertical: 1 / 0 gives no angle.
  m.stOrientation.a_stRow[0] = {C_rOne, 0, 0};
  m.stOrientation.a_stRow[1] = {0, 0, C_rOne};
  m.stOrientation.a_stRow[2] = {0, -C_rOne, 0};
  fn_vReadAnglesFromBody(&m);
  for (tdrReal r : m.ax_rFreeMotion) EXPECT_LT(std::abs(static_cast<int64_t>(r)), 100 * int64_t{C_rOne});
}

// A scrape along the wall of the first bend (full throttle, right for 0.3 s at 4 s) once
// threw the car at 32767 m/s in one step: no step may add more speed than the engine
// and a slope can give.
TEST_F(GroundTest, AWallScrapeAddsNoSpeedBeyondTheCarsForces) {
  fn_vLoad(1);
  g_a_stCompetitor[0].ulControl = C_ulFullThrottle;
  double dLast = fn_dSpeed(0), dWorstRise = 0, dTop = 0;
  bool bHitWall = false;
  fn_vRun(12.0, [&](int32_t s) {
    const double t = (s + 1) / 60.0;
    g_a_stCompetitor[0].ulControl = C_ulFullThrottle | (t >= 4.0 && t < 4.3 - 1e-9 ? C_ulCtrlRight : 0);
    const double v = fn_dSpeed(0);
    dWorstRise = std::max(dWorstRise, v - dLast);
    dTop = std::max(dTop, v);
    dLast = v;
    for (const stWheel &w : g_ax_stCars[0].stMeca_.ax_stWheel) bHitWall = bHitWall || w.rPenetration != 0;
  });
  EXPECT_TRUE(bHitWall);
  // Full throttle in first gear gives less than 2 g: 0.33 m/s a step.
  EXPECT_LT(dWorstRise, 0.5);
  EXPECT_LT(dTop, 52.0);
}

// The force that cancels a record's closing speed in one step, m |w| / (dt (1 + A' m)),
// against the arm and push direction: exact for an arm along the push, reduced by the
// turn the push gives otherwise, never above m |w| / dt.
TEST_F(GroundTest, GroundImpactForceIsTheMassTimesTheClosingSpeedOverTheStep) {
  fn_vLoad(1);
  stMeca &m = g_ax_stCars[0].stMeca_;
  m.stOrientation = {{{C_rOne, 0, 0}, {0, C_rOne, 0}, {0, 0, C_rOne}}};
  m.stPosition = {0, 0, 0};
  const double dMass = D(m.rMass), dDt = D(g_lDeltaTime);
  ASSERT_GT(dMass, 500.0);
  struct stCase {
    const char *szName;
    double a_dArm[3], a_dPush[3];
    double dExpectRate; // A' in 1/kg, -1 when only its sign is known
  };
  const double dS = std::sqrt(0.5);
  const stCase a_stCases[] = {
      {"under the centre", {0, 0, -0.3}, {0, 0, 1}, 0.0},
      {"arm along a slanted push", {0.6 * dS, 0, -0.6 * dS}, {-dS, 0, dS}, -1},
      {"arm along a skewed push", {0.37, -0.21, 0.11}, {-0.37 / 0.4442, 0.21 / 0.4442, -0.11 / 0.4442}, -1},
      {"side wheel, upward push", {0, 0.8, 0}, {0, 0, 1}, 0.64 / D(m.rInertiaX)},
      {"front corner, sideways push", {1.5, 0.8, 0}, {0, -1, 0}, 2.25 / D(m.rInertiaZ)},
  };
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(c.szName);
    stWheel w{};
    w.stContactPoint = {fn_rFromFloat(c.a_dArm[0]), fn_rFromFloat(c.a_dArm[1]), fn_rFromFloat(c.a_dArm[2])};
    w.stPushDirection = {fn_rFromFloat(c.a_dPush[0]), fn_rFromFloat(c.a_dPush[1]), fn_rFromFloat(c.a_dPush[2])};
    const tdrReal rRate = fn_rImpactAngularRate(&m, &w);
    EXPECT_GE(rRate, 0);
    EXPECT_GE(fn_rImpactAngularTerm(&m, &w), 0);
    const double dRate = c.dExpectRate >= 0 ? c.dExpectRate : 0.0;
    if (c.dExpectRate >= 0) { EXPECT_NEAR(D(rRate), dRate, 0.02 * dRate + 3.0 / 65536); }
    for (double dClosing : {-0.05, -1.0, -30.0}) {
      // The record alone penetrates, closing along its push.
      for (stWheel &x : m.ax_stWheel) x.rPenetration = 0, x.stCorrection = {0, 0, 0};
      stWheel &r = m.ax_stWheel[0];
      r.stContactPoint = w.stContactPoint;
      r.stPushDirection = w.stPushDirection;
      r.stContactSpeed = fn_stScale(w.stPushDirection, fn_rFromFloat(dClosing));
      r.rPenetration = 655;
      r.lPenetrationKind = C_rOne;
      fn_vApplyGroundImpacts(&g_a_stCompetitor[0], 1);
      const double dForce = fn_rDot(r.stCorrection, w.stPushDirection); // newtons
      const double dFree = dMass * -dClosing / dDt;
      EXPECT_GT(dForce, 0.0);
      EXPECT_LE(dForce, dFree * 1.001 + 1.0);
      if (c.dExpectRate >= 0) { EXPECT_NEAR(dForce, dFree / (1.0 + dRate * dMass), 0.01 * dFree); }
    }
  }
}

// In the full body step a force changes the velocity by F dt / sprung mass.
TEST_F(GroundTest, TheFullBodyStepChangesTheVelocityByForceTimesStepOverTheSprungMass) {
  fn_vLoad(1);
  stMeca &m = g_ax_stCars[0].stMeca_;
  // On its side in the air: the full step, with nothing touching.
  m.stOrientation = {{{C_rOne, 0, 0}, {0, 0, C_rOne}, {0, -C_rOne, 0}}};
  m.stPosition.z += 5 * C_rOne;
  m.stVelocity = {0, 0, 0};
  m.stAngularVelocity = {0, 0, 0};
  for (stWheel &w : m.ax_stWheel) w.ucInContact = 0, w.rPenetration = 0;
  m.stImpulse1 = m.stImpulse2 = {0, 0, 0};
  double dSprung = D(m.rMass);
  for (int32_t i = 0; i < 4; ++i) dSprung -= D(m.ax_stWheel[i].rMass);
  const stVector F = {6000, -2500, 300}, T = {0, 0, 0};
  const stVector a_stNone[5] = {};
  stVector stChange;
  fn_vIntegrateCarBody(&g_a_stCompetitor[0], &F, &T, a_stNone, 0, 1, &stChange);
  const double dDt = D(g_lDeltaTime);
  EXPECT_NEAR(D(stChange.x), 6000 * dDt / dSprung, 2.0 / 65536);
  EXPECT_NEAR(D(stChange.y), -2500 * dDt / dSprung, 2.0 / 65536);
  EXPECT_NEAR(D(stChange.z), 300 * dDt / dSprung, 2.0 / 65536);
}

} // namespace
