// Car against car: the three contact methods, separation, momentum and damage.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "collisions_fixture.h"

namespace {

struct stPairCase {
  const char *szName;
  stVector stPosA, stVelA;
  tdrReal rYawA;
  stVector stPosB, stVelB;
  tdrReal rYawB;
  tdrReal rRollB; // B turned about its x axis (prism method)
};

double fn_dMomentum(const stCar &a, const stCar &b, int k) {
  return fn_dFromReal(a.stMeca_.rMass) * fn_dFromReal(fn_rComp(a.stMeca_.stVelocity, k)) +
         fn_dFromReal(b.stMeca_.rMass) * fn_dFromReal(fn_rComp(b.stMeca_.stVelocity, k));
}

// Penetration of B into A: the prism depth, or for level cars the larger separation
// component of the whole cars' rectangles (as the rectangle method sees them).
tdrReal fn_rOverlap(const stCar &a, const stCar &b) {
  const stMatrix stMA = fn_stDisplayMatrixOf(&a), stMB = fn_stDisplayMatrixOf(&b);
  const stPrisme *p = a.p_st3DCar->p_stPrisme;
  stPrismContact stC{};
  const tdrReal rDepth = fn_lCollidePrismes(p, &stMA, &a.stDisplayPosition, p, &stMB, &b.stDisplayPosition, &stC);
  stVector stBc, c;
  fn_vTransformPoint(&stBc, &stMB, &p->stCentre, &b.stDisplayPosition);
  stBc = {stBc.x - a.stDisplayPosition.x, stBc.y - a.stDisplayPosition.y, stBc.z - a.stDisplayPosition.z};
  fn_vRotateVectorTransposed(&c, &stMA, &stBc);
  c = {c.x - p->stCentre.x, c.y - p->stCentre.y, c.z - p->stCentre.z};
  stVector stCS = {fn_rMul(stMA.a_stRow[0].x, stMB.a_stRow[0].x) + fn_rMul(stMA.a_stRow[1].x, stMB.a_stRow[1].x),
                   fn_rMul(stMA.a_stRow[0].y, stMB.a_stRow[0].x) + fn_rMul(stMA.a_stRow[1].y, stMB.a_stRow[1].x), 0};
  fn_rNormalizeVector(&stCS);
  tdrReal sx = 0, sy = 0, kx, ky;
  const bool bLevel = std::abs(a.stMeca_.stOrientation.a_stRow[2].z - b.stMeca_.stOrientation.a_stRow[2].z) < 100;
  if (bLevel)
    fn_lCollideBoxes2D(c.x, c.y, p->rHalfX, p->rHalfY, stCS.x, stCS.y, p->rHalfX, p->rHalfY, &sx, &sy, &kx, &ky);
  return std::max(rDepth, std::max(std::abs(sx), std::abs(sy)));
}

} // namespace

// Three approaches (head-on, side by side, from behind) and a tilted car: after the
// pass the cars no longer overlap (within 2/65536 m), and the collision forces applied over one
// step (the physics' dv = F dt / m, done here) conserve momentum within 1 kg m/s per axis
// (forces are equal and opposite; each scaled component may differ by 1 N, 1092/65536 s).
TEST_F(CollisionTest, CarPairsSeparateAndConserveMomentum) {
  const stPairCase a_stCases[] = {
      // Closing 30 m/s: 0.5 m per step > 0.3, rectangle method.
      {"head-on", {0, 0, 0}, {R(15), 0, 0}, 0, {R(4.3), R(0.2), 0}, {R(-15), 0, 0}, C_rPi, 0},
      // Closing 1 m/s sideways: part method.
      {"side by side", {0, 0, 0}, {R(10), R(0.5), 0}, 0, {R(0.3), R(1.9), 0}, {R(10), R(-0.5), 0}, 0, 0},
      // From behind at 10 m/s closing: part method.
      {"from behind slow", {0, 0, 0}, {R(30), 0, 0}, 0, {R(4.2), R(0.2), 0}, {R(20), 0, 0}, 0, 0},
      // From behind at 30 m/s closing: rectangle method.
      {"from behind fast", {0, 0, 0}, {R(40), 0, 0}, 0, {R(4.2), R(0.2), 0}, {R(10), 0, 0}, 0, 0},
      // B rolled 40 degrees: up axes more than 25 degrees apart, prism method.
      {"tilted", {0, 0, 0}, {R(3), R(2), 0}, 0, {R(0.5), R(1.8), R(0.3)}, {R(3), R(-2), 0}, 0, R(0.698)},
  };
  for (const stPairCase &c : a_stCases) {
    SCOPED_TRACE(c.szName);
    g_lNbCompetitors = 0;
    stCompetitor *A = fn_p_stAddCar(c.stPosA, c.rYawA, c.stVelA);
    stCompetitor *B = fn_p_stAddCar(c.stPosB, c.rYawB, c.stVelB);
    if (c.rRollB) {
      stMeca &m = B->p_stCar->stMeca_;
      const tdrReal co = fn_rCos(c.rRollB), si = fn_rSin(c.rRollB);
      m.stOrientation.a_stRow[1] = {0, co, si};
      m.stOrientation.a_stRow[2] = {0, -si, co};
      fn_vUpdateWheelPositions(&m);
      fn_vUpdateCarDisplayMatrix(B->p_stCar);
    }
    fn_vCreateDamage();
    stCar &a = *A->p_stCar, &b = *B->p_stCar;
    ASSERT_GT(fn_rOverlap(a, b), 100) << "the case must start overlapping";
    const double a_dP0[3] = {fn_dMomentum(a, b, 0), fn_dMomentum(a, b, 1), fn_dMomentum(a, b, 2)};
    const stVector stRel0 = {a.stMeca_.stVelocity.x - b.stMeca_.stVelocity.x,
                             a.stMeca_.stVelocity.y - b.stMeca_.stVelocity.y, 0};
    uint8_t ucKind = 9;
    fn_lCollideCars(A, B, &ucKind);
    EXPECT_NE(ucKind, 9) << "contact kind written";
    // Nothing set the velocities: only forces were added.
    EXPECT_EQ(a.stMeca_.stVelocity.x, c.stVelA.x);
    EXPECT_EQ(b.stMeca_.stVelocity.x, c.stVelB.x);
    EXPECT_TRUE(a.stMeca_.stImpulse1.x || a.stMeca_.stImpulse1.y || a.stMeca_.stImpulse1.z);
    fn_vUpdateCarDisplayMatrix(&a);
    fn_vUpdateCarDisplayMatrix(&b);
    if (!c.rRollB) {
      // Halving the push may leave the last 1/65536 m of an odd separation.
      EXPECT_LE(fn_rOverlap(a, b), 2) << "still overlapping after the pass";
    } else {
      // The prism push is the mean depth over the corners inside, so the deepest corners
      // come out over the next passes: every pass reduces the overlap.
      const tdrReal rFirst = fn_rOverlap(a, b);
      tdrReal rLast = rFirst;
      for (int32_t lPasses = 1; rLast > 2 && lPasses < 10; ++lPasses) {
        a.stMeca_.stImpulse1 = b.stMeca_.stImpulse1 = {0, 0, 0};
        fn_lCollideCars(A, B, &ucKind);
        const tdrReal rNow = fn_rOverlap(a, b);
        EXPECT_LT(rNow, rLast);
        rLast = rNow;
      }
      EXPECT_LT(rLast, rFirst / 2);
      a.stMeca_.stImpulse1 = b.stMeca_.stImpulse1 = {0, 0, 0};
      a.stMeca_.stVelocity = c.stVelA;
      b.stMeca_.stVelocity = c.stVelB;
      fn_lCollideCars(A, B, &ucKind);
    }
    fn_vApplyImpulseMinimal(a);
    fn_vApplyImpulseMinimal(b);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(fn_dMomentum(a, b, k), a_dP0[k], 1.0) << "axis " << k;
    // The closing speed along the original relative velocity went down.
    const stVector stRel1 = {a.stMeca_.stVelocity.x - b.stMeca_.stVelocity.x,
                             a.stMeca_.stVelocity.y - b.stMeca_.stVelocity.y, 0};
    EXPECT_LT(fn_rDotProduct(&stRel1, &stRel0), fn_rDotProduct(&stRel0, &stRel0));
  }
}

TEST_F(CollisionTest, MethodChoiceAtTheClosingLimit) {
  // 0.300003 per step is 19661 / 1092 per second (about 18.0): 18.0 m/s closes by
  // 19656 per step (part method, which brings the display up to date); 18.5 by 20202
  // (rectangle method, which leaves the display where it was).
  struct {
    tdrReal rClosing;
    bool bRectangle;
  } a_stCases[] = {{R(18.0), false}, {R(18.5), true}};
  for (const auto &c : a_stCases) {
    g_lNbCompetitors = 0;
    stCompetitor *A = fn_p_stAddCar({0, 0, 0}, 0, {c.rClosing, 0, 0});
    stCompetitor *B = fn_p_stAddCar({R(4.3), 0, 0}, C_rPi, {0, 0, 0});
    fn_vCreateDamage();
    uint8_t ucKind = 0;
    const tdrReal rDisplayX = A->p_stCar->stDisplayPosition.x;
    const tdrReal s = fn_lCollideCars(A, B, &ucKind);
    EXPECT_GT(s, 0);
    EXPECT_LT(A->p_stCar->stMeca_.stPosition.x, 0) << "pushed back";
    if (c.bRectangle) {
      EXPECT_NEAR(s, c.rClosing, 64);
      EXPECT_EQ(A->p_stCar->stDisplayPosition.x, rDisplayX);
    } else {
      EXPECT_EQ(A->p_stCar->stDisplayPosition.x, A->p_stCar->stMeca_.stPosition.x);
    }
  }
}

// Head-on impacts through the rectangle method: the impact speed reaches both front
// parts; levels are floor(speed / T) with T = 10.0 (REALISTIC) or 20.0 (SEMI), the front
// part having three levels; INDESTRUCTIBLE changes nothing.
TEST_F(CollisionTest, HeadOnImpactSpeedsGiveFrontLevelsPerDamageMode) {
  struct {
    uint8_t ucMode;
    double dSpeed;
    int32_t lFront;
  } a_stCases[] = {
      {C_ucDamageRealistic, 19.5, 1},    {C_ucDamageRealistic, 25, 2}, {C_ucDamageRealistic, 35, 3},
      {C_ucDamageSemi, 19.5, 0},         {C_ucDamageSemi, 25, 1},      {C_ucDamageSemi, 45, 2},
      {C_ucDamageIndestructible, 35, 0},
  };
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(c.dSpeed);
    g_stRaceOptions.ucDamageMode = c.ucMode;
    g_lNbCompetitors = 0;
    stCompetitor *A = fn_p_stAddCar({0, 0, 0}, 0, {R(c.dSpeed / 2), 0, 0});
    stCompetitor *B = fn_p_stAddCar({R(4.3), 0, 0}, C_rPi, {R(-c.dSpeed / 2), 0, 0});
    fn_vCreateDamage();
    uint8_t ucKind;
    EXPECT_NEAR(fn_lCollideCars(A, B, &ucKind), R(c.dSpeed), 64);
    // The impact lands on the fronts: no wheel of either car (kind 0), no main body.
    EXPECT_EQ(ucKind, 0);
    EXPECT_EQ(fn_p_stBodyPart(0, 0)->rAccumulated, 0);
    fn_vUpdateCarDamage(A, 0);
    fn_vUpdateCarDamage(B, 0);
    EXPECT_EQ(fn_p_stBodyPart(0, 1)->lLevel, c.lFront);
    EXPECT_EQ(fn_p_stBodyPart(1, 1)->lLevel, c.lFront);
    EXPECT_EQ(fn_p_stBodyPart(0, 2)->lLevel, 0);
    EXPECT_EQ(fn_p_stBodyPart(0, 0)->lLevel, 0);
  }
}

TEST_F(CollisionTest, ImpulseMagnitudeFormula) {
  // mu = 800 * 800 / 1600 = 400; d = 30; J = 30 * (400 * 65536 >> 9) * 65536 / (1092 * 256)
  // = 1966080 * 51200 / 279552 = 360087 (about half of mu d / dt).
  const stVector vA = {R(15), 0, 0}, vB = {R(-15), 0, 0}, n = {C_rOne, 0, 0};
  tdrReal rClosing;
  EXPECT_EQ(fn_lImpulseMagnitude(&vA, R(800), &vB, R(800), &n, &rClosing), 360087);
  EXPECT_EQ(rClosing, R(30));
  // Moving apart: no impulse, closing 0.
  const stVector stBack = {-C_rOne, 0, 0};
  EXPECT_EQ(fn_lImpulseMagnitude(&vA, R(800), &vB, R(800), &stBack, &rClosing), 0);
  EXPECT_EQ(rClosing, 0);
}

TEST_F(CollisionTest, NetworkCarIsStillPushedApart) {
  stCompetitor *A = fn_p_stAddCar({0, 0, 0}, 0, {R(15), 0, 0});
  stCompetitor *B = fn_p_stAddCar({R(4.3), 0, 0}, C_rPi, {R(-15), 0, 0}, C_ulCompComputer | C_ulCompRemote);
  fn_vCreateDamage();
  const tdrReal rBx = B->p_stCar->stMeca_.stPosition.x;
  uint8_t ucKind;
  fn_lCollideCars(A, B, &ucKind);
  EXPECT_GT(B->p_stCar->stMeca_.stPosition.x, rBx);
  EXPECT_EQ(A->rLastImpactTime, 0); // rectangle method stamps no time
}
