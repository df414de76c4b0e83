// Damage reaching the physics: an impact raises a wheel's level through the damage
// model, and the tyre forces and wheel frames read that level; the chassis drag at a
// runaway speed; the sparks of a scraping chassis.
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "collisions_fixture.h"
#include "render/particles.h"
#include "sim/contact.h"
#include "sim/tyre.h"

namespace {

class DamageEffectsTest : public CollisionTest {
protected:
  // Wheels touching flat ground with no load left on them: an intact wheel gives no force.
  static void fn_vOnGroundUnloaded(stCar &c, std::initializer_list<int> a_iWheels) {
    for (stWheel &w : c.stMeca_.ax_stWheel) w.ucInContact = 0;
    for (int i : a_iWheels) {
      stWheel &w = c.stMeca_.ax_stWheel[i];
      w.ucInContact = 1;
      w.stGroundNormal = {0, 0, C_rOne};
      w.rWeight = 0;
      w.p_stSurface = nullptr; // road
    }
  }
};

TEST_F(DamageEffectsTest, StruckWheelLosesGripAndSteering) {
  // Wheel 2 with four levels, so its third is not the last (the wheel stays on).
  fn_vEntry(m_a_stWheel[2], 5, 4);
  stCompetitor *A = fn_p_stAddCar({0, 0, R(0.6)}, 0, {0, 0, 0});
  stCar &c = *A->p_stCar;
  fn_vCreateDamage();
  stMeca &m = c.stMeca_;
  fn_vOnGroundUnloaded(c, {0, 2});
  m.ax_stWheel[2].stContactSpeed = {R(10), 0, 0};
  m.ax_stWheel[0].rSteerAngle = 8000;
  m.ax_stWheel[2].rSteerAngle = 8000;
  g_aucSparkMask[0] = 0;
  g_aucReplayEffects[0] = 0;

  // An impact of 30.0 on wheel 2 (bit 1) accumulates; the level is still 0.
  fn_vDamageHitParts(A, C_lPartWheel2, R(30));
  stVector a_stF[5] = {}, a_stL[5] = {};
  fn_vComputeTyreForces(&c, a_stF, a_stL);
  EXPECT_EQ(a_stF[2].x, 0);
  EXPECT_EQ(a_stF[2].y, 0);
  fn_vBuildWheelFrames(A);
  const stMatrix stSteered = m.ax_stWheel[0].stWheelMatrix;
  // Intact axle: wheel 2 shares wheel 0's steered frame.
  EXPECT_NE(stSteered.a_stRow[0].y, 0);
  EXPECT_EQ(std::memcmp(&m.ax_stWheel[2].stWheelMatrix, &stSteered, sizeof stSteered), 0);

  // T = 10.0: 30.0 gives three levels at once.
  fn_vUpdateCarDamage(A, 0);
  ASSERT_NE(fn_p_stWheelPart(0, 2), nullptr);
  EXPECT_EQ(fn_p_stWheelPart(0, 2)->lLevel, 3);

  // Level 3: the hub drags, -100 x 10 m/s = -1000 N, and sparks on the road (bit 2).
  fn_vComputeTyreForces(&c, a_stF, a_stL);
  EXPECT_EQ(a_stF[2].x, -1000);
  EXPECT_EQ(a_stF[2].y, 0);
  EXPECT_EQ(a_stF[2].z, 0);
  EXPECT_EQ(g_aucSparkMask[0], 1 << 2);
  // Wheel 2 no longer steers: the body's frame (identity at yaw 0); wheel 0 keeps its own.
  fn_vBuildWheelFrames(A);
  const stMatrix &w2 = m.ax_stWheel[2].stWheelMatrix;
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(fn_rComp(w2.a_stRow[r], k), r == k ? C_rOne : 0) << r << k;
  EXPECT_EQ(std::memcmp(&m.ax_stWheel[0].stWheelMatrix, &stSteered, sizeof stSteered), 0);
}

TEST_F(DamageEffectsTest, TyreScrapeDragAtRunawaySpeedSaturates) {
  stCompetitor *A = fn_p_stAddCar({0, 0, R(0.6)}, 0, {0, 0, 0});
  stCar &c = *A->p_stCar;
  fn_vCreateDamage();
  stMeca &m = c.stMeca_;
  fn_vOnGroundUnloaded(c, {0, 1, 2, 3});
  // Wheels shown 2.0 - 0.3 = 1.7 above the car's origin: the prism's bottom (z 0.1 at
  // most) is below them, so both axles scrape.
  for (int w = 0; w < 4; ++w) c.ax_stWheelDisplay[w].stOffset.z = R(2.0);
  struct stCase {
    tdrReal rSpeed;
    int32_t lDrag;
  };
  // -(50 x v): 20 m/s gives -1000 N; INT32_MAX gives -(50 x 2147483647) / 65536 =
  // -1638399.99..., truncated to -1638399.
  const stCase a_stCases[] = {{R(20), -1000}, {INT32_MAX, -1638399}};
  for (const stCase &k : a_stCases) {
    m.ax_rFreeMotion[C_lFreeSpeed] = k.rSpeed;
    stVector a_stF[5] = {}, a_stL[5] = {};
    fn_vComputeTyreForces(&c, a_stF, a_stL);
    for (int w = 0; w < 4; ++w) {
      EXPECT_EQ(a_stF[w].x, k.lDrag) << w;
      EXPECT_EQ(a_stF[w].y, 0) << w;
      EXPECT_EQ(a_stF[w].z, 0) << w;
    }
  }
}

// Sparks bursts thrown by a car's scraping chassis so far.
int32_t fn_lScrapeBursts(int32_t lCar) {
  int32_t n = 0;
  for (const stSparkEmitter &e : g_a_stSparkEmitters) n += e.bBusy && e.lCar == lCar && e.lKind == C_lSparkBurst;
  return n;
}

TEST_F(DamageEffectsTest, ScrapeSparksFollowEachCarsOwnTime) {
  // Two cars at 20 m/s with wheels shown high, so both would scrape: car 0 on the ground,
  // car 1 airborne (a scrape needs both rear wheels down).
  stCompetitor *A = fn_p_stAddCar({0, 0, R(0.6)}, 0, {0, 0, 0});
  stCompetitor *B = fn_p_stAddCar({R(50), 0, R(0.6)}, 0, {0, 0, 0});
  fn_vCreateDamage();
  fn_vResetBodyParticles();
  for (stCompetitor *p : {A, B}) {
    stCar &c = *p->p_stCar;
    fn_vOnGroundUnloaded(c, {0, 1, 2, 3});
    for (int w = 0; w < 4; ++w) c.ax_stWheelDisplay[w].stOffset.z = R(2.0);
    c.stMeca_.ax_rFreeMotion[C_lFreeSpeed] = R(20);
  }
  for (stWheel &w : B->p_stCar->stMeca_.ax_stWheel) w.ucInContact = 0;
  auto fn_vStep = [](stCompetitor *p, int32_t lSteps) {
    for (int32_t k = 0; k < lSteps; ++k) {
      stVector a_stF[5] = {}, a_stL[5] = {};
      fn_vComputeTyreForces(p->p_stCar, a_stF, a_stL);
    }
  };
  // 30 steps of 1/60 s: 0.5 s of car 0's scraping (30 x 1092 = 32760, not above 32768)
  // throw nothing, however long car 1 drives beside it.
  for (int32_t k = 0; k < 30; ++k) fn_vStep(B, 1), fn_vStep(A, 1);
  EXPECT_EQ(fn_lScrapeBursts(0), 0);
  fn_vStep(A, 1);
  EXPECT_EQ(fn_lScrapeBursts(0), 1);
  EXPECT_EQ(fn_lScrapeBursts(1), 0);

  // Car 1 drives without scraping far longer than a 32-bit count of its time holds (72000
  // steps of 0.46 s: 2.16e9 > INT32_MAX); its first scrape then throws sparks at once.
  g_lDeltaTime = 30000;
  fn_vStep(B, 72000);
  EXPECT_EQ(fn_lScrapeBursts(1), 0);
  for (stWheel &w : B->p_stCar->stMeca_.ax_stWheel) w.ucInContact = 1;
  fn_vStep(B, 1);
  EXPECT_EQ(fn_lScrapeBursts(1), 1);
}

TEST_F(DamageEffectsTest, GroundImpactAtTheLowestClosingSpeed) {
  stCompetitor *A = fn_p_stAddCar({0, 0, R(0.6)}, 0, {0, 0, 0});
  fn_vCreateDamage();
  stWheel &w = A->p_stCar->stMeca_.ax_stWheel[0];
  w.rPenetration = 100;
  w.lPenetrationKind = C_rOne;
  w.stPushDirection = {0, 0, C_rOne};
  w.stGroundNormal = {0, 0, C_rOne};
  // Closing speed saturated at INT32_MIN. An upward push is square to the car's length
  // (row 0 . n = 0 < 0.7071), so wheel 0's own part takes the impact: INT32_MAX.
  w.stContactSpeed = {0, 0, INT32_MIN};
  fn_vApplyGroundImpacts(A, 0);
  const stPartDamage *p_stW0 = fn_p_stWheelPart(0, 0);
  ASSERT_NE(p_stW0, nullptr);
  EXPECT_EQ(p_stW0->rAccumulated, INT32_MAX);
  EXPECT_EQ(p_stW0->lHitState, C_lHitBoth);
  EXPECT_EQ(fn_p_stBodyPart(0, 1)->rAccumulated, 0);
}

// The wheel frames tilted onto the ground: wheels sharing an axle and a ground normal share
// the rows worked out once, and each wheel's frame is the one it gets when it alone touches
// the ground. Cases: steered and straight axles, shared and distinct normals, a normal along
// the axle (the frame stays as turned), a broken wheel's tilted frame, the body record.
TEST_F(DamageEffectsTest, WheelFramesOnTheGroundMatchThoseOfEachWheelAlone) {
  const auto fn_stUnit = [](double x, double y, double z) {
    stVector v = {R(x), R(y), R(z)};
    fn_rNormalizeVectorPrecise(&v);
    return v;
  };
  const stVector stFlat = {0, 0, C_rOne}, stA = fn_stUnit(0.1, 0.2, 0.97), stB = fn_stUnit(-0.3, 0.05, 0.95);
  const stVector stC = fn_stUnit(0.02, -0.4, 0.9);
  struct stCase {
    tdrReal rYaw, rSteerFront, rSteerRear;
    stVector a_stNormal[5];
    uint8_t a_ucContact[5];
    int32_t lBroken; // -1 none
  };
  const stCase a_stCases[] = {
      {0, 0, 0, {stFlat, stFlat, stFlat, stFlat, stFlat}, {1, 1, 1, 1, 1}, -1},
      {0, 8000, 0, {stA, stA, stA, stA, stB}, {1, 1, 1, 1, 1}, -1},
      {20000, -5000, 0, {stA, stA, stB, stB, stA}, {1, 1, 1, 1, 0}, -1},
      {0, 0, 0, {{0, C_rOne, 0}, stA, {0, C_rOne, 0}, stA, stA}, {1, 1, 1, 1, 1}, -1},
      {0, 3000, 0, {stB, stC, stB, stC, stC}, {1, 1, 1, 1, 1}, 2},
      {-30000, 3000, -2000, {stC, stB, stC, stA, stFlat}, {1, 0, 1, 1, 1}, -1},
  };
  for (size_t k = 0; k < std::size(a_stCases); ++k) {
    SCOPED_TRACE(k);
    const stCase &stK = a_stCases[k];
    g_lNbCompetitors = 0;
    stCompetitor *A = fn_p_stAddCar({0, 0, R(0.6)}, stK.rYaw, {0, 0, 0});
    stMeca &m = A->p_stCar->stMeca_;
    for (int w = 0; w < 4; ++w) A->aucWheelBroken[w] = w == stK.lBroken ? 1 : 0;
    for (int w = 0; w < 5; ++w) {
      m.ax_stWheel[w].stGroundNormal = stK.a_stNormal[w];
      m.ax_stWheel[w].rSteerAngle = (w & 1) ? stK.rSteerRear : stK.rSteerFront;
      m.ax_stWheel[w].ucInContact = stK.a_ucContact[w];
    }
    fn_vBuildWheelFrames(A);
    stMatrix a_stAll[5];
    for (int w = 0; w < 5; ++w) a_stAll[w] = m.ax_stWheel[w].stWheelMatrix;
    for (int w = 0; w < 5; ++w) {
      for (int o = 0; o < 5; ++o) m.ax_stWheel[o].ucInContact = o == w ? stK.a_ucContact[w] : 0;
      fn_vBuildWheelFrames(A);
      EXPECT_EQ(std::memcmp(&m.ax_stWheel[w].stWheelMatrix, &a_stAll[w], sizeof(stMatrix)), 0) << "wheel " << w;
    }
    // A tilted wheel's up row leans with its ground (the rows are not merely the body's).
    for (int w = 0; w < 5; ++w) {
      const stVector &n = stK.a_stNormal[w];
      if (stK.a_ucContact[w] && n.x != 0 && n.y != 0 && n.z != C_rOne) {
        EXPECT_NE(a_stAll[w].a_stRow[2].z, C_rOne) << "wheel " << w;
      }
    }
  }
}

} // namespace
