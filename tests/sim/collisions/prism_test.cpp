// Prism intersection and flat box tests.
#include "collisions_fixture.h"

namespace {

stPrisme fn_stBox(double hx, double hy, double hz) {
  stPrisme p{R(hx), R(hy), R(hz), 0, {0, 0, 0}};
  const stVector h = {p.rHalfX, p.rHalfY, p.rHalfZ};
  p.rRadius = fn_rVectorLength(&h);
  return p;
}

struct stPrismCase {
  const char *szName;
  stPrisme stB;
  stVector stPosB;
  tdrReal rDepth; // expected, +-2
  int32_t lCount;
};

} // namespace

TEST_F(CollisionTest, PrismIntersectionCases) {
  stMatrix stI;
  fn_vSetIdentityMatrix(&stI);
  const stPrisme stA = fn_stBox(1, 1, 1);
  const stVector stOrigin = {0, 0, 0};
  const stPrismCase a_stCases[] = {
      // Identical boxes at the same place: no corner strictly inside.
      {"identical", fn_stBox(1, 1, 1), {0, 0, 0}, 0, 0},
      // B's corners exactly on A's face x = 1: not inside.
      {"on face", fn_stBox(0.5, 0.5, 0.5), {R(1.5), 0, 0}, 0, 0},
      // B enters from +x: corners at x = 0.8, depth 1 - 0.8 = 0.2 each, mean 0.2 (13107).
      {"from +x", fn_stBox(1, 0.5, 0.5), {R(1.8), 0, 0}, 13107, 4},
      // Far on y alone: rejected before any product.
      {"far on y", fn_stBox(1, 0.5, 0.5), {0, R(10), 0}, 0, 0},
  };
  for (const stPrismCase &c : a_stCases) {
    stPrismContact stC{};
    const tdrReal rDepth = fn_lCollidePrismes(&stA, &stI, &stOrigin, &c.stB, &stI, &c.stPosB, &stC);
    EXPECT_NEAR(rDepth, c.rDepth, 2) << c.szName;
    if (c.lCount) {
      EXPECT_EQ(stC.lCount, c.lCount) << c.szName;
      EXPECT_NEAR(stC.stNormal.x, C_rOne, 2) << c.szName;
      EXPECT_EQ(stC.stNormal.y, 0) << c.szName;
      // Every stored point lies at the face B entered through, x = 0.8.
      for (int32_t i = 0; i < stC.lCount; ++i) EXPECT_NEAR(stC.a_stPoint[i].x, R(0.8), 2) << c.szName;
    }
  }
}

TEST_F(CollisionTest, PrismDeepOverlapStoresCornersOfBothBoxes) {
  stMatrix stI, stRot;
  fn_vSetIdentityMatrix(&stI);
  // B: the same cube turned 45 degrees about z (columns are its axes), 1.2 along x and 0.5 up.
  const tdrReal c = 46341;
  stRot.a_stRow[0] = {c, -c, 0};
  stRot.a_stRow[1] = {c, c, 0};
  stRot.a_stRow[2] = {0, 0, C_rOne};
  const stPrisme stA = fn_stBox(1, 1, 1), stB = fn_stBox(1, 1, 1);
  const stVector stPA = {0, 0, 0}, stPB = {R(1.2), 0, R(0.5)};
  stPrismContact stC{};
  const tdrReal rDepth = fn_lCollidePrismes(&stA, &stI, &stPA, &stB, &stRot, &stPB, &stC);
  // B's -x lower corner (-0.21, 0, -0.5) lies in A; A's corners (1, +-1, 1) lie in B.
  ASSERT_EQ(stC.lCount, 3);
  EXPECT_GT(rDepth, 0);
  EXPECT_NEAR(stC.a_stPoint[0].x, R(1.2 - 1.41421), 4);
  EXPECT_NEAR(stC.a_stPoint[0].z, R(-0.5), 4);
  EXPECT_NEAR(stC.a_stPoint[1].x, R(1), 4);
  EXPECT_NEAR(stC.a_stPoint[2].x, R(1), 4);
  EXPECT_NEAR(stC.a_stPoint[1].z, R(1), 4);
  // Normal from A towards B: positive x, up in z.
  EXPECT_GT(stC.stNormal.x, 0);
}

TEST_F(CollisionTest, CarPrismEnclosesEveryStructure) {
  fn_p_stAddCar({0, 0, 0}, 0, {0, 0, 0});
  const stPrisme *p = m_stModel.p_stPrisme;
  ASSERT_NE(p, nullptr);
  // x: front part to 2.2, rear part to -2.2; y: wheels at 0.9 + 0.12; z: wheels 0..0.6, body to 0.9.
  EXPECT_NEAR(p->rHalfX, R(2.2), 2);
  EXPECT_NEAR(p->rHalfY, R(1.02), 2);
  EXPECT_NEAR(p->rHalfZ, R(0.45), 2);
  EXPECT_NEAR(p->stCentre.z, R(0.45), 2);
  // Wheel structures now sit at the wheels' local offsets.
  EXPECT_EQ(m_a_p_stStruct[3]->Position.x, C_a_stWheelOffset[0].x);
  EXPECT_EQ(m_a_p_stStruct[6]->Position.y, C_a_stWheelOffset[3].y);
}

TEST_F(CollisionTest, CornerInBox2DDepthsAndCodes) {
  struct {
    double x, y, refx, refy;
    uint8_t bIn;
    uint16_t uwCode;
  } a_stCases[] = {
      {0.5, 0.5, 2, 0, 1, 0}, // inside
      {1.0, 0.5, 2, 0, 0, 0}, // exactly on x = half extent, below the reference: depth 0
      {1.5, 0.5, 2, 0, 0, 2}, // right of the box
      {-1.5, 1.5, 2, 0, 0, 1 | 4}, {0.2, -1.5, 0, 0, 0, 8},
  };
  for (const auto &c : a_stCases) {
    tdrReal dx, dy;
    uint16_t uwCode;
    EXPECT_EQ(fn_bCornerInBox2D(R(c.x), R(c.y), R(c.refx), R(c.refy), R(1), R(1), &dx, &dy, &uwCode), c.bIn);
    EXPECT_EQ(uwCode, c.uwCode);
  }
}

TEST_F(CollisionTest, Boxes2DAlignedOverlapAlongX) {
  tdrReal sx, sy, kx, ky;
  // B (half 1 x 0.5) at x = 1.5 in A (half 1 x 1): B's left corners at x = 0.5, depth 0.5 - 1 = -0.5.
  ASSERT_EQ(fn_lCollideBoxes2D(R(1.5), 0, R(1), R(0.5), C_rOne, 0, R(1), R(1), &sx, &sy, &kx, &ky), 1);
  EXPECT_EQ(sx, R(-0.5));
  EXPECT_EQ(sy, 0);
  // Mean of B's two inside corners (0.5, +-0.5).
  EXPECT_EQ(kx, R(0.5));
  EXPECT_EQ(ky, 0);
  // Extents equal to the offset are not rejected early; one more is.
  EXPECT_EQ(fn_lCollideBoxes2D(R(3), 0, R(1), R(0.5), C_rOne, 0, R(1), R(1), &sx, &sy, &kx, &ky), 0);
  EXPECT_EQ(fn_lCollideBoxes2D(R(2) + 1, 0, R(1), R(0.5), C_rOne, 0, R(1), R(1), &sx, &sy, &kx, &ky), 0);
  EXPECT_EQ(sx, 0);
}

TEST_F(CollisionTest, Boxes2DPlusSignTouchesWithoutCorners) {
  tdrReal sx, sy, kx, ky;
  // A long along x (3 x 0.5), B long along y (turned 90 degrees: c = 0, s = 1), centre (0.2, 0.1).
  ASSERT_EQ(fn_lCollideBoxes2D(R(0.2), R(0.1), R(3), R(0.5), 0, C_rOne, R(3), R(0.5), &sx, &sy, &kx, &ky), 1);
  // Halfway between the centres; both separation components set.
  EXPECT_EQ(kx, R(0.1));
  EXPECT_EQ(ky, R(0.05));
  // x: 0.5 + 3 - 0.2 = 3.3, away from B (negative); y: 3 + 0.5 - 0.1 = 3.4, negative.
  EXPECT_NEAR(sx, R(-3.3), 2);
  EXPECT_NEAR(sy, R(-3.4), 2);
}

TEST_F(CollisionTest, Boxes2DDiagonalRuleWithoutCorners) {
  // A: half 2 x 1. B: a thin rod (half width 0.1) of direction (0.6, 0.8); no corner of either lies in the other,
  // so B's diagonal K0-K2 decides. K0 = centre + 5 or 6 along the rod.
  struct {
    const char *szName;
    double cx, cy, c, s, hx;
    int32_t lHit;
  } a_stCases[] = {
      // Codes 4 and 1|8: the one corner between them (-2, 1) lies below the rod, on A's side: apart.
      {"above the corner, one code two-sided", -2.5, 2, 0.6, 0.8, 5, 0},
      // Codes 2|4 and 1|8: corners (-2, 1) and (2, -1) on the same side of the rod: apart.
      {"above both corners, two codes two-sided", -1, 3.5, 0.6, 0.8, 6, 0},
      // Codes 2|4 and 1|8 with the rod through A's centre: the corners lie on both sides.
      {"across both corners", 0, 0, 0.6, 0.8, 5, 1},
      // Codes 4 and 1|8, the rod through (-2, 0): corner (-2, 1) beyond it.
      {"across one corner", -2, 0, 0.6, 0.8, 5, 1},
      // Codes 2 and 1: straight across.
      {"opposite one-sided codes", 0, 0.5, 1, 0, 5, 1},
  };
  for (const auto &c : a_stCases) {
    tdrReal sx, sy, kx, ky;
    EXPECT_EQ(fn_lCollideBoxes2D(R(c.cx), R(c.cy), R(c.hx), R(0.1), R(c.c), R(c.s), R(2), R(1), &sx, &sy, &kx, &ky),
              c.lHit)
        << c.szName;
    if (!c.lHit) EXPECT_EQ(sx | sy, 0) << c.szName;
    else {
      // The overlap fallback: contact halfway to B's centre.
      EXPECT_EQ(kx, R(c.cx) >> 1) << c.szName;
      EXPECT_EQ(ky, R(c.cy) >> 1) << c.szName;
    }
  }
}

TEST_F(CollisionTest, AveragedContactPointFarFromTheOrigin) {
  // Four points near x = 9000 m: their sum (36000 m) passes 32 bits in 16.16, the mean does not.
  stPrismContact stC{};
  stC.lCount = 4;
  for (int i = 0; i < 4; ++i) stC.a_stPoint[i] = {R(9000) + R(i), R(-9000), R(1)};
  fn_vAverageContactPoints(&stC);
  // Mean x = 9000 + (0 + 1 + 2 + 3) / 4 = 9001.5; the scale 65536 / 4 is exact.
  EXPECT_EQ(stC.a_stPoint[0].x, R(9001.5));
  EXPECT_EQ(stC.a_stPoint[0].y, R(-9000));
  EXPECT_EQ(stC.a_stPoint[0].z, R(1));
  // One point: left as it is.
  stC.lCount = 1;
  stC.a_stPoint[0] = {5, 6, 7};
  fn_vAverageContactPoints(&stC);
  EXPECT_EQ(stC.a_stPoint[0].x, 5);
}
