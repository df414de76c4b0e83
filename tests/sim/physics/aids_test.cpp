// Driving aids on a small hand-made arc network: a straight racing line and a
// speed-limited pit lane beside it.
#include <gtest/gtest.h>

#include <cstring>

#include "core/input.h"
#include "core/shell_util.h"
#include "race/race_pending.h"
#include "sim/aids.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/control.h"
#include "sim/physics.h"
#include "sim/physics_race.h"

namespace {

constexpr tdrReal R(double d) { return static_cast<tdrReal>(d * 65536.0); }

class AidsTest : public ::testing::Test {
protected:
  stArc m_a_stArcs[2]{};
  stArcPoint m_a_stPoints[20]{};
  stJoystickReading m_stReading{};
  stCompetitor *c = &g_a_stCompetitor[0];
  stMeca *m = &g_ax_stCars[0].stMeca_;

  void SetUp() override {
    fn_vInitMathTables();
    // Racing line along +x at y = 0, pit lane along +x at y = 20 (every point limited).
    for (int i = 0; i < 20; ++i) {
      stArcPoint &p = m_a_stPoints[i];
      p.stPosition = {R(10.0 * (i % 10)), i < 10 ? 0 : R(20), 0};
      p.stDirection = {C_rOne, 0, 0};
      p.lValue11 = i < 10 ? 0 : 1;
    }
    m_a_stArcs[0] = {{0, 0}, 10, 0, &m_a_stArcs[0], &m_a_stArcs[0], &m_a_stPoints[0], &m_a_stPoints[9], nullptr,
                     0,      0,  {}};
    m_a_stArcs[1] = {{0, 0}, 10, 0, nullptr, nullptr, &m_a_stPoints[10], &m_a_stPoints[19], nullptr, 0, 0, {}};
    g_p_stArcs = m_a_stArcs;
    p_stAllPoints = m_a_stPoints;
    g_lNbArcs = 2;
    g_lNbMainArcs = 1;
    g_lNbArcPoints = 20;
    g_bArcsLoaded = 1;
    g_lRaceStartState = 0;
    g_ax_stCars[0] = stCar{};
    *c = stCompetitor{};
    c->p_stCar = &g_ax_stCars[0];
    c->ulFlags = C_ulCompHuman;
    fn_vSetIdentityMatrix(&m->stOrientation);
    m->rSteerAngleMax = R(0.35);
    m->rSteerAngle2 = R(1.0);
    for (int k = 0; k < 8; ++k) m->ax_fAero[k] = 0.1f * static_cast<float>(k + 1);
    for (int i = 0; i < 4; ++i) {
      m->ax_stWheel[i].rRadius = R(0.34) + i;
      m->ax_stWheel[i].lTyreWear = R(12.5) + i;
    }
    g_a_stPlayerControl[0].p_stReading = &m_stReading;
    g_a_stPlayerControl[0].lXCentre = 128;
    g_a_stPlayerControl[0].lXRight = 255;
    g_rQuarticRightLimit = -1, g_rQuarticLeftLimit = 1;
    g_lDeltaTime = 1092;
  }
  void TearDown() override {
    g_p_stArcs = nullptr;
    p_stAllPoints = nullptr;
    g_lNbArcs = g_lNbMainArcs = g_lNbArcPoints = 0;
    g_bArcsLoaded = 0;
    g_a_stPlayerControl[0].p_stReading = nullptr;
  }
};

TEST_F(AidsTest, QuarticResponseOutsideThePitLane) {
  m->stPosition = {R(35), R(1), 0};
  struct stCase {
    int32_t lX;
    tdrReal rAngle;
  };
  // (x - 128) x 256 over 127 x 256: full stick 1.0, half stick 0.5 -> 1/16.
  const tdrReal rMax = R(0.35);
  const stCase a_stCases[] = {{255, rMax}, {1, -rMax}, {128, 0}};
  for (const stCase &s : a_stCases) {
    m_stReading.lX = s.lX;
    fn_vSteerStickQuartic(c, 0);
    EXPECT_NEAR(m->ax_stWheel[0].rSteerAngle, s.rAngle, 2) << s.lX;
  }
  g_a_stPlayerControl[0].lXRight = 128 + 128;
  m_stReading.lX = 128 + 64;
  fn_vSteerStickQuartic(c, 0);
  EXPECT_NEAR(m->ax_stWheel[0].rSteerAngle, rMax / 16, 4);
  EXPECT_EQ(g_ucAidArcClass, 1);
  EXPECT_EQ(c->lWrongDirection, 0);
}

TEST_F(AidsTest, PitLaneSetUpIsWornInsideAndRestoredExactlyOutside) {
  float a_fAero[8];
  std::memcpy(a_fAero, m->ax_fAero, sizeof a_fAero);
  int32_t a_lWear[4];
  tdrReal a_rRadius[4];
  for (int i = 0; i < 4; ++i) a_lWear[i] = m->ax_stWheel[i].lTyreWear, a_rRadius[i] = m->ax_stWheel[i].rRadius;
  // In the pit lane, near its limited points, stick nearly centred: no angle from it.
  c->lInPitLane = 1;
  m->stPosition = {R(45), R(20), 0};
  m_stReading.lX = 129; // 256 / 32512 < 5000 / 65536
  fn_vSteerStickQuartic(c, 0);
  EXPECT_EQ(c->lPitMode, 1);
  EXPECT_EQ(m->ax_stWheel[0].rRadius, 21626);
  EXPECT_EQ(m->ax_stWheel[2].lTyreWear, 0);
  EXPECT_FLOAT_EQ(m->ax_fAero[2], 0.1953f);
  // Out again: everything as it was.
  c->lInPitLane = 0;
  m->stPosition = {R(45), R(0), 0};
  fn_vSteerStickQuartic(c, 0);
  EXPECT_EQ(c->lPitMode, 0);
  EXPECT_EQ(std::memcmp(a_fAero, m->ax_fAero, sizeof a_fAero), 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m->ax_stWheel[i].lTyreWear, a_lWear[i]);
    EXPECT_EQ(m->ax_stWheel[i].rRadius, a_rRadius[i]);
  }
}

TEST_F(AidsTest, FacingBackwardsIsTheWrongDirection) {
  m->stPosition = {R(35), R(1), 0};
  m->stOrientation.a_stRow[0] = {-C_rOne, 0, 0};
  m->stOrientation.a_stRow[1] = {0, -C_rOne, 0};
  stTrackCursor stC{};
  int32_t lWrong = 0;
  EXPECT_EQ(fn_lFindAidTrackPoint(c, &stC, &lWrong), 1);
  EXPECT_EQ(lWrong, 1);
  EXPECT_EQ(stC.p_stPoint, &m_a_stPoints[3]);
  // The deviation measures the side and offset against the reversed line: 1.0 to the left.
  tdrReal rOffset = 0, rError = 0;
  uint8_t ucSide = 0;
  EXPECT_EQ(fn_ucLineDeviation(c, &rOffset, &rError, &stC, &ucSide, lWrong), 0);
  EXPECT_NEAR(rOffset, C_rOne, 32); // the line direction is normalised to within 32 raw
  EXPECT_EQ(ucSide, 1);
}

TEST_F(AidsTest, AssistedDigitalSteeringReturnsToTheLineAtAFractionOfItsRate) {
  // 10 m/s along the line, pointing 0.1 rad to its left, no key: outside the pit zone
  // the angle moves by rate x 3 / 10 per second towards maxA x h / 2.
  m->stPosition = {R(35), 0, 0};
  const tdrReal rC = fn_rCos(R(0.1)), rS = fn_rSin(R(0.1));
  m->stOrientation.a_stRow[0] = {rC, rS, 0};
  m->stOrientation.a_stRow[1] = {-rS, rC, 0};
  m->stVelocity = {R(10), 0, 0};
  m->ax_stWheel[0].rSteerAngle = 0;
  fn_vSteerDigitalAssisted(c, 0);
  EXPECT_EQ(m->ax_stWheel[0].rSteerAngle, fn_rMul(R(1.0) * 3 / 10, 1092));
  // Both keys: left as it is.
  const tdrReal rAngle = m->ax_stWheel[0].rSteerAngle;
  fn_vSteerDigitalAssisted(c, C_ulCtrlLeft | C_ulCtrlRight);
  EXPECT_EQ(m->ax_stWheel[0].rSteerAngle, rAngle);
}

} // namespace

namespace {

TEST_F(AidsTest, PitLimitBrakingDependsOnTheDistanceToTheFirstLimitedPoint) {
  // The car on the racing arc, its last point limited, heading for the limited pit arc.
  m_a_stPoints[9].lValue11 = 1;
  m_a_stArcs[0].p_stNext = &m_a_stArcs[1];
  c->stCursor = {&m_a_stArcs[0], &m_a_stPoints[5]};
  m->stPosition = {R(50), 0, 0};
  m->stVelocity = {R(40), 0, 0};
  struct stCase {
    tdrReal rLimit;
    int32_t lExpected;
  };
  // First limited point of arc 0: point 9 at x = 90, 40 m ahead. s(x) = x (0.0142822 x
  // + 0.4571): s(40) = 41.1, s(10) = 6.0, so 40 < 35.1 fails and 40 < s(40) = 41.1 holds.
  const stCase a_stCases[] = {{0, 0}, {R(10), 0}, {R(1), 1}};
  for (const stCase &s : a_stCases) {
    m_a_stArcs[0].a_lValues[3] = s.rLimit;
    EXPECT_EQ(fn_bMustBrakeForLimit(c), s.lExpected) << s.rLimit;
  }
}

} // namespace
