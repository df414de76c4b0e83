// Fixed-point maths: tables, scalar functions, kernels and their rounding,
// normalisations, face normals, round trips and the conversion helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/maths.h"

namespace {

class MathTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { fn_vInitMathTables(); }
};

constexpr tdrReal R(double d) { return static_cast<tdrReal>(d * 65536.0); }

TEST_F(MathTest, TableEntries) {
  EXPECT_EQ(g_a_lSinTable[0], 0);
  EXPECT_EQ(g_a_lSinTable[1], 8);
  EXPECT_EQ(g_a_lSinTable[1000], 7980);
  EXPECT_EQ(g_a_lSinTable[4096], 31420);
  EXPECT_EQ(g_a_lSinTable[6434], 46341);
  EXPECT_EQ(g_a_lSinTable[12868], 65536);
  EXPECT_EQ(g_a_lSqrtTable[8192 - 8192], 5931641);
  EXPECT_EQ(g_a_lSqrtTable[16384 - 8192], 8388608);
  EXPECT_EQ(g_a_lSqrtTable[32767 - 8192], 11863102);
  // Square and reciprocal tables, indexed by x / 256 around the middle entry.
  EXPECT_EQ(g_a_lSquareTable[16384 + 256], 65536);   // 1.0^2
  EXPECT_EQ(g_a_lSquareTable[16384 - 768], 589824);  // (-3.0)^2 = 9.0
  EXPECT_EQ(g_a_lSquareTable[0], 1 << 28);           // (-64.0)^2
  EXPECT_EQ(g_a_lInverseTable[16384], 0);            // k = 0
  EXPECT_EQ(g_a_lInverseTable[16384 + 256], 65536);  // 1 / 1.0
  EXPECT_EQ(g_a_lInverseTable[16384 - 512], -32768); // 1 / -2.0
  EXPECT_EQ(g_a_lInverseTable[16384 + 3], 5592405);  // 2^32 / 768, truncated
  EXPECT_EQ(g_a_lInverseTable[16384 - 3], -5592405); // toward zero
}

TEST_F(MathTest, SineAndCosine) {
  const struct {
    tdrReal rAngle, rSin, rCos;
  } a_stCases[] = {
      {0, 0, 65536},
      {102944, 65536, 0},
      {205887, 0, -65536},
      {-102944, -65536, 0},
      {411775, 0, 65536},
      {51472, 46341, 46341}, // pi/4
      {-51472, -46341, 46341},
      {51472 + 411775, 46341, 46341}, // one turn further
      {154415, 46341, -46341},        // 3pi/4
      {51472 - 3 * 411775, 46341, 46341},
  };
  EXPECT_EQ(C_rPi, 205887);
  EXPECT_EQ(C_rTwoPi, 411775);
  for (const auto &stC : a_stCases) {
    EXPECT_EQ(fn_rSin(stC.rAngle), stC.rSin) << stC.rAngle;
    EXPECT_EQ(fn_rCos(stC.rAngle), stC.rCos) << stC.rAngle;
  }
  // Extreme angles fold without overflow.
  EXPECT_EQ(fn_rSin(INT32_MAX), fn_rSin(INT32_MAX % 411775));
  EXPECT_EQ(fn_rCos(INT32_MAX), fn_rSin(static_cast<tdrReal>((int64_t{INT32_MAX} + 102944) % 411775)));
}

// The table holds every eighth angle; an angle takes the entry of (m + 4) >> 3, from
// either end of the half turn.
// The sine and cosine of one angle together are those of fn_rSin and fn_rCos. Each reads the
// angle modulo a turn with the signs of the angle and of the angle + pi/2: the angles within
// two turns and a quarter either side of zero take every such case, and the ends of the
// range are taken too.
TEST_F(MathTest, SineAndCosineTogether) {
  const int64_t llTurn = 411775;
  const int64_t a_llFrom[3] = {-2 * llTurn - 102944 - 2, INT32_MIN, INT32_MAX - 2 * llTurn};
  const int64_t a_llTo[3] = {2 * llTurn + 102944 + 2, INT32_MIN + 2 * llTurn, INT32_MAX};
  int64_t llWrong = 0, llFirst = 0;
  for (int k = 0; k < 3; ++k) {
    for (int64_t a = a_llFrom[k]; a <= a_llTo[k]; ++a) {
      tdrReal rSin = 0, rCos = 0;
      fn_vSinCos(static_cast<tdrReal>(a), &rSin, &rCos);
      if ((rSin != fn_rSin(static_cast<tdrReal>(a)) || rCos != fn_rCos(static_cast<tdrReal>(a))) && llWrong++ == 0)
        llFirst = a;
    }
  }
  EXPECT_EQ(llWrong, 0) << "first at " << llFirst;
}

TEST_F(MathTest, SineIndexRounding) {
  const struct {
    tdrReal rAngle, rSin;
  } a_stCases[] = {
      {3, 0},      {4, 8},      {11, 8},      {12, 16},      {-4, -8},        {-3, 0}, {205884, 0},
      {205883, 8}, {205876, 8}, {205875, 16}, {-205883, -8}, {102945, 65536}, // past the quarter the table is read from the other end
  };
  for (const auto &stC : a_stCases) EXPECT_EQ(fn_rSin(stC.rAngle), stC.rSin) << stC.rAngle;
  EXPECT_EQ(g_a_lSinTable[0], 0);
  EXPECT_EQ(g_a_lSinTable[12868], 65536);
}

TEST_F(MathTest, TableSquareRoot) {
  const struct {
    int32_t lX, lRoot;
  } a_stCases[] = {
      {0, 0},
      {1, 0},
      {-5, 0},
      {2, 362},
      {65536, 65536},
      {4 * 65536, 131072},
      {3 * 65536, 113511}, // sqrt(3) = 1.73203 (exact 113511.0)
      {25 * 65536, 5 * 65536},
      {INT32_MAX, 11863102},
  };
  for (const auto &stC : a_stCases) EXPECT_EQ(fn_lTableSqrt(stC.lX), stC.lRoot) << stC.lX;
}

TEST_F(MathTest, ProductsAndQuotientsWithNegativeOperands) {
  const struct {
    tdrReal a, b, rFloor, rRound, rDiv;
  } a_stCases[] = {
      {R(1.5), R(2.0), R(3.0), R(3.0), R(0.75)},
      {R(-1.5), R(2.0), R(-3.0), R(-3.0), R(-0.75)},
      {R(-1.5), 65537, -98306, -98306, -98302}, // -98305.5: floor and tie to even agree
      {-1, 32768, -1, 0, -2},                   // -0.5 raw: floor -1, tie to even 0
      {3, 32768, 1, 2, 6},                      // 1.5 raw: tie to even 2
      {1, 32768, 0, 0, 2},
      {R(-1.0), R(3.0), R(-3.0), R(-3.0), -21845},
      {7, -2 * 65536, -14, -14, -3}, // -3.5 truncated toward zero
  };
  for (const auto &stC : a_stCases) {
    SCOPED_TRACE(testing::Message() << stC.a << " , " << stC.b);
    EXPECT_EQ(fn_rMul(stC.a, stC.b), stC.rFloor);
    EXPECT_EQ(fn_rMulRound(stC.a, stC.b), stC.rRound);
    EXPECT_EQ(fn_rDiv(stC.a, stC.b), stC.rDiv);
  }
  // Guarded quotients: a zero divisor from data, and quotients that do not fit.
  EXPECT_EQ(fn_rDiv(R(1.0), 0), INT32_MAX);
  EXPECT_EQ(fn_rDiv(R(-1.0), 0), INT32_MIN);
  EXPECT_EQ(fn_rDiv(0, 0), 0);
  EXPECT_EQ(fn_rDiv(INT32_MAX, 1), INT32_MAX);
  EXPECT_EQ(fn_rDiv(INT32_MIN, 1), INT32_MIN);
  EXPECT_EQ(fn_lDiv(INT32_MIN, -1), INT32_MAX);
  EXPECT_EQ(fn_lDiv(INT64_MIN, -1), INT32_MAX);
  EXPECT_EQ(fn_lDiv(-7, 2), -3);
}

TEST_F(MathTest, WrappingAndSaturatingHelpers) {
  EXPECT_EQ(fn_lWrapAdd(INT32_MAX, 1), INT32_MIN);
  EXPECT_EQ(fn_lWrapSub(INT32_MIN, 1), INT32_MAX);
  EXPECT_EQ(fn_lWrapMul(0x10000, 0x10000), 0);
  EXPECT_EQ(fn_lWrapNeg(INT32_MIN), INT32_MIN);
  EXPECT_EQ(fn_lWrapShl(-1, 31), INT32_MIN);
  EXPECT_EQ(fn_lAbs(-5), 5);
  EXPECT_EQ(fn_lAbs(INT32_MIN), INT32_MIN);
  const double dNaN = std::numeric_limits<double>::quiet_NaN();
  const double dInf = std::numeric_limits<double>::infinity();
  const struct {
    double d;
    int32_t l;
  } a_stCases[] = {{dNaN, 0},
                   {dInf, INT32_MAX},
                   {-dInf, INT32_MIN},
                   {1e20, INT32_MAX},
                   {-1e20, INT32_MIN},
                   {2147483647.9, INT32_MAX},
                   {2147483648.0, INT32_MAX},
                   {-2147483648.5, INT32_MIN},
                   {3.99, 3},
                   {-3.99, -3},
                   {-0.0, 0}};
  for (const auto &stC : a_stCases) EXPECT_EQ(fn_lSaturateToLong(stC.d), stC.l) << stC.d;
  EXPECT_EQ(fn_tSaturateCast<uint8_t>(300.0), 255);
  EXPECT_EQ(fn_tSaturateCast<uint8_t>(-5.0), 0);
  EXPECT_EQ(fn_tSaturateCast<uint32_t>(dNaN), 0u);
  EXPECT_EQ(fn_tSaturateCast<uint32_t>(4294967296.0), UINT32_MAX);
  EXPECT_EQ(fn_tSaturateCast<int64_t>(1e19), INT64_MAX);
  EXPECT_EQ(fn_tSaturateCast<int64_t>(-1e19), INT64_MIN);
  EXPECT_EQ(fn_tSaturateCast<int16_t>(-40000.0), INT16_MIN);
  EXPECT_EQ(fn_rFromFloat(1.5), 98304);
  EXPECT_EQ(fn_rFromFloat(-40000.0), INT32_MIN);
  EXPECT_EQ(fn_rFromFloat(dNaN), 0);
}

TEST_F(MathTest, ExpApproximation) {
  EXPECT_EQ(fn_rExpApprox(0), 65536);
  EXPECT_EQ(fn_rExpApprox(R(-0.5)), 40960); // 1 - 0.5 + 0.125
  EXPECT_EQ(fn_rExpApprox(-1), 65535);      // x^2 floors to 0
  EXPECT_EQ(fn_rExpApprox(R(1.0)), R(2.5));
}

TEST_F(MathTest, VectorKernelsRoundOnceToNearest) {
  const stVector stA = {R(1.5), R(-2.25), 1}, stB = {R(2.0), R(0.25), 32768};
  // 3.0 - 0.5625 + (1 x 32768 = 0.5 raw): 2.4375 + 0.5 raw -> tie to even
  EXPECT_EQ(fn_rDotProduct(&stA, &stB), R(2.4375));
  stVector stC;
  fn_vCrossProduct(&stC, &stA, &stB);
  // (ay bz - az by, az bx - ax bz, ax by - ay bx)
  EXPECT_EQ(stC.x, fn_rRoundProducts(int64_t{R(-2.25)} * 32768 - int64_t{1} * R(0.25)));
  EXPECT_EQ(stC.y, fn_rRoundProducts(int64_t{1} * R(2.0) - int64_t{R(1.5)} * 32768));
  EXPECT_EQ(stC.z, R(1.5 * 0.25 + 2.25 * 2.0));
  stVector stS;
  fn_vScaleVectorTo(&stS, &stA, R(-2.0));
  EXPECT_EQ(stS.x, R(-3.0));
  EXPECT_EQ(stS.y, R(4.5));
  EXPECT_EQ(stS.z, -2);
  fn_vScaleVector(&stS, 32768); // halves: -1.5, 2.25, -1 raw (-2 x 0.5 exact)
  EXPECT_EQ(stS.x, R(-1.5));
  EXPECT_EQ(stS.z, -1);
}

// The exact sum of products rounded to the nearest real (ties to even), low 32 bits kept.
tdrReal fn_rRoundExact(__int128 xSum) {
  __int128 xFloor = xSum >> 16;
  const int64_t llRest = static_cast<int64_t>(xSum & 0xFFFF);
  if (llRest > 0x8000 || (llRest == 0x8000 && (xFloor & 1))) ++xFloor;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned __int128>(xFloor)));
}
__int128 fn_xExact(int32_t a, int32_t b) { return static_cast<__int128>(a) * b; }

TEST_F(MathTest, KernelsGiveTheRoundedExactSumWhenItPassesSixtyFourBits) {
  constexpr int32_t lMin = std::numeric_limits<int32_t>::min(), lMax = std::numeric_limits<int32_t>::max();
  struct stCase {
    stVector stA, stB;
  };
  const stCase a_stCases[] = {
      {{lMin, lMin, lMin}, {lMin, lMin, lMin}},            // 3 x 2^62: past 2^63
      {{lMax, lMax, lMax}, {lMin, lMin, lMin}},            // past -2^63
      {{lMin, lMax, lMin}, {lMin, lMin, lMax}},            // mixed signs
      {{lMin, lMin, 32768}, {lMin, lMin, 1}},              // above 2^63, a tie kept (even)
      {{lMin, lMin, 3 * 32768}, {lMin, lMin, 1}},          // above 2^63, a tie rounded up (odd)
      {{lMax, lMax, 32768}, {lMax, lMax, 1}},              // just below 2^63, past a half
      {{lMax, -lMax, 0x12345}, {lMax - 7, -lMax + 3, -9}}, // low bits everywhere
      {{R(1.5), R(-2.25), 1}, {R(2.0), R(0.25), 32768}},   // small, a tie
  };
  for (const stCase &c : a_stCases) {
    const stVector &A = c.stA, &B = c.stB;
    SCOPED_TRACE(testing::Message() << A.x << " " << A.y << " " << A.z << " / " << B.x << " " << B.y << " " << B.z);
    EXPECT_EQ(fn_rDotProduct(&A, &B), fn_rRoundExact(fn_xExact(A.x, B.x) + fn_xExact(A.y, B.y) + fn_xExact(A.z, B.z)));
    stVector stC;
    fn_vCrossProduct(&stC, &A, &B);
    EXPECT_EQ(stC.x, fn_rRoundExact(fn_xExact(A.y, B.z) - fn_xExact(A.z, B.y)));
    EXPECT_EQ(stC.y, fn_rRoundExact(fn_xExact(A.z, B.x) - fn_xExact(A.x, B.z)));
    EXPECT_EQ(stC.z, fn_rRoundExact(fn_xExact(A.x, B.y) - fn_xExact(A.y, B.x)));
    fn_vScaleVectorTo(&stC, &A, B.y);
    EXPECT_EQ(stC.x, fn_rRoundExact(fn_xExact(A.x, B.y)));
    EXPECT_EQ(stC.z, fn_rRoundExact(fn_xExact(A.z, B.y)));
    // Matrices with the two vectors as rows and columns.
    const stMatrix M = {{A, B, A}}, N = {{B, A, B}};
    stMatrix P;
    fn_vMatrixProduct(&P, &M, &N);
    const stVector a_stCol[3] = {{B.x, A.x, B.x}, {B.y, A.y, B.y}, {B.z, A.z, B.z}};
    for (int r = 0; r < 3; ++r) {
      const stVector &stRow = M.a_stRow[r];
      const tdrReal a_rGot[3] = {P.a_stRow[r].x, P.a_stRow[r].y, P.a_stRow[r].z};
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(a_rGot[k], fn_rRoundExact(fn_xExact(stRow.x, a_stCol[k].x) + fn_xExact(stRow.y, a_stCol[k].y) +
                                            fn_xExact(stRow.z, a_stCol[k].z)));
    }
    fn_vRotateVector(&stC, &M, &B);
    EXPECT_EQ(stC.y, fn_rRoundExact(fn_xExact(B.x, B.x) + fn_xExact(B.y, B.y) + fn_xExact(B.z, B.z)));
    fn_vRotateVectorTransposed(&stC, &M, &B);
    EXPECT_EQ(stC.x, fn_rRoundExact(fn_xExact(A.x, B.x) + fn_xExact(B.x, B.y) + fn_xExact(A.x, B.z)));
    EXPECT_EQ(stC.z, fn_rRoundExact(fn_xExact(A.z, B.x) + fn_xExact(B.z, B.y) + fn_xExact(A.z, B.z)));
  }
}

TEST_F(MathTest, Lengths) {
  const stVector stSmall = {R(3.0), R(-4.0), 0}, stLarge = {R(300.0), R(400.0), 0};
  EXPECT_EQ(fn_rVectorLength(&stSmall), R(5.0));
  EXPECT_EQ(fn_rVectorLength(&stLarge), R(500.0)); // beyond 2^31 as a square: full range
  EXPECT_EQ(fn_rFastVectorLength(&stSmall), R(5.0));
  EXPECT_EQ(fn_rFastVectorLength(&stLarge), R(500.0));
  EXPECT_EQ(fn_r2DLength(R(3.0), R(-4.0)), R(5.0));
  EXPECT_EQ(fn_r2DLength(R(-300.0), R(400.0)), R(500.0));
  const stVector stHuge = {R(10000.0), R(-10000.0), R(10000.0)}; // the square needs 64 bits
  EXPECT_NEAR(fn_rVectorLength(&stHuge) / 65536.0, 17320.508, 2.0);
}

TEST_F(MathTest, NormalisationEdgeCases) {
  const struct {
    stVector stIn;
    stVector stOut;
    tdrReal rLength;
  } a_stCases[] = {
      {{0, 0, 0}, {0, 0, 65536}, 0},
      {{0, 1, 1}, {65536, 0, 0}, 0},
      {{1, 0, 0}, {65536, 0, 0}, 0},
      {{0, 1, 0}, {0, 65536, 0}, 0},
      {{R(3.0), R(4.0), 0}, {R(0.6), 52428, 0}, R(5.0)},
  };
  for (const auto &stC : a_stCases) {
    stVector stV = stC.stIn;
    EXPECT_EQ(fn_rNormalizeVector(&stV), stC.rLength);
    EXPECT_EQ(stV.x, stC.stOut.x);
    EXPECT_EQ(stV.y, stC.stOut.y);
    EXPECT_EQ(stV.z, stC.stOut.z);
  }
  stVector stTiny = {1, 0, 0};
  EXPECT_EQ(fn_rNormalizeVectorPrecise(&stTiny), 1); // scaled up twice, length 1 raw unit
  EXPECT_EQ(stTiny.x, 65536);
  EXPECT_EQ(stTiny.y, 0);
  stVector stFar = {R(3000.0), R(-4000.0), 0};
  EXPECT_NEAR(fn_rNormalizeVectorPrecise(&stFar), R(5000.0), 512); // scaled down by 8 bits
  EXPECT_NEAR(stFar.x, R(0.6), 8);
  EXPECT_NEAR(stFar.y, R(-0.8), 8);
  stVector stLarge = {R(300.0), 0, R(-400.0)};
  EXPECT_EQ(fn_rNormalizeVectorLarge(&stLarge), R(500.0));
  EXPECT_EQ(stLarge.x, 39321);
  EXPECT_EQ(stLarge.z, -52428);
  stVector stShort = {R(0.3), R(0.4), 0}; // short: through the reciprocal table
  const tdrReal rShort = fn_rNormalizeVectorLarge(&stShort);
  EXPECT_NEAR(rShort, R(0.5), 300);
  EXPECT_NEAR(stShort.x, R(0.6), 400);
  stVector stZero = {0, 0, 0};
  EXPECT_EQ(fn_rNormalizeVectorLarge(&stZero), 0);
  EXPECT_EQ(stZero.z, 65536);
}

TEST_F(MathTest, PreciseNormalisationOfAZeroVectorIsFatal) {
  auto fn_vNormalizeZero = [] {
    stVector stV = {0, 0, 0};
    fn_rNormalizeVectorPrecise(&stV);
  };
  EXPECT_EXIT(fn_vNormalizeZero(), ::testing::ExitedWithCode(1), "3D NORM");
}

TEST_F(MathTest, TriangleAndQuadNormals) {
  const stVector stO = {0, 0, 0}, stX = {R(1.0), 0, 0}, stY = {0, R(1.0), 0}, stX2 = {R(2.0), 0, 0};
  stVector stN;
  EXPECT_EQ(fn_bTriangleNormal(&stN, &stO, &stX, &stY), 1);
  EXPECT_EQ(stN.x, 0);
  EXPECT_EQ(stN.y, 0);
  EXPECT_EQ(stN.z, 65536);
  EXPECT_EQ(fn_bTriangleNormal(&stN, &stO, &stX, &stX2), 0); // collinear
  EXPECT_EQ(stN.x | stN.y | stN.z, 0);

  // Corners 0, 1, 2 collinear but distinct: the three other corners still give the normal.
  const stVector a_stVertices[] = {{0, 0, 0}, {R(1.0), 0, 0}, {R(2.0), 0, 0}, {R(1.0), R(1.0), 0}, {R(3.0), 0, 0}};
  const int16_t a_wOneBad[4] = {0, 1, 2, 3};
  stVector stHalf1, stHalf2;
  EXPECT_NEAR(fn_lQuadFaceNormal(&stN, &stHalf1, &stHalf2, a_wOneBad, a_stVertices), R(3.0), 8);
  EXPECT_EQ(stN.x, 0);
  EXPECT_EQ(stN.y, 0);
  EXPECT_NEAR(stN.z, 65536, 1);
  EXPECT_EQ(stHalf1.x | stHalf1.y | stHalf1.z, 0); // (0, 1, 2) is degenerate
  EXPECT_NEAR(stHalf2.z, 65536, 1);
  // All on one line: no corner gives a normal.
  const int16_t a_wAllBad[4] = {0, 1, 2, 4};
  EXPECT_EQ(fn_lQuadFaceNormal(&stN, &stHalf1, &stHalf2, a_wAllBad, a_stVertices), 0);
  EXPECT_EQ(stN.x | stN.y | stN.z, 0);
  // A unit square: the sum of four unit normals has length 4.0.
  const stVector stXY = {R(1.0), R(1.0), 0};
  EXPECT_NEAR(fn_lQuadNormal(&stN, &stO, &stX, &stXY, &stY), R(4.0), 8);
  EXPECT_NEAR(stN.z, 65536, 1);
  const int16_t a_wTri[3] = {0, 1, 3};
  EXPECT_EQ(fn_bFaceNormal(&stN, a_wTri, a_stVertices), 1);
  EXPECT_NEAR(stN.z, 65536, 1);
}

TEST_F(MathTest, CoincidentVerticesAreFatal) {
  const stVector stO = {0, 0, 0}, stX = {R(1.0), 0, 0};
  auto fn_vCoincident = [&] {
    stVector stN;
    fn_bTriangleNormal(&stN, &stO, &stO, &stX);
  };
  EXPECT_EXIT(fn_vCoincident(), ::testing::ExitedWithCode(1), "3D NORM");
}

TEST_F(MathTest, PlaneRotationsAndTheirRoundTrip) {
  stMatrix stM;
  fn_vSetIdentityMatrix(&stM);
  fn_vRotateMatrixRowsAboutZ(C_rHalfPi, &stM); // exact: sin 1, cos 0
  EXPECT_EQ(stM.a_stRow[0].y, -65536);
  EXPECT_EQ(stM.a_stRow[1].x, 65536);
  fn_vSetIdentityMatrix(&stM);
  fn_vRotateMatrixColumnsAboutX(C_rHalfPi, &stM);
  EXPECT_EQ(stM.a_stRow[1].y, 0);
  EXPECT_EQ(stM.a_stRow[1].z, 65536);
  EXPECT_EQ(stM.a_stRow[2].y, -65536);

  // A quarter turn is exact both ways.
  const stVector stP = {R(0.5), R(-0.25), 123};
  stVector stRot, stBack;
  fn_vRotateVector(&stRot, &stM, &stP);
  fn_vRotateVectorTransposed(&stBack, &stM, &stRot);
  EXPECT_EQ(stBack.x, stP.x);
  EXPECT_EQ(stBack.y, stP.y);
  EXPECT_EQ(stBack.z, stP.z);
}

// Orientation from three angles, each element rounded to the nearest real.
stMatrix fn_stOrientation(double dA, double dB, double dC) {
  const double ca = std::cos(dA), sa = std::sin(dA), cb = std::cos(dB), sb = std::sin(dB), cc = std::cos(dC),
               sc = std::sin(dC);
  const double aa_d[3][3] = {{cb * cc, -cb * sc, sb},
                             {sa * sb * cc + ca * sc, -sa * sb * sc + ca * cc, -sa * cb},
                             {-ca * sb * cc + sa * sc, ca * sb * sc + sa * cc, ca * cb}};
  stMatrix stM;
  for (int r = 0; r < 3; ++r) {
    stM.a_stRow[r] = {static_cast<tdrReal>(std::lround(aa_d[r][0] * 65536)),
                      static_cast<tdrReal>(std::lround(aa_d[r][1] * 65536)),
                      static_cast<tdrReal>(std::lround(aa_d[r][2] * 65536))};
  }
  return stM;
}

TEST_F(MathTest, TransformRoundTrips) {
  // Each kernel rounds once (half a unit) and the matrix itself is only
  // orthonormal to its rounding: a round trip of a vector up to 1.0 long comes
  // back within 2 units.
  const double a_dAngles[][3] = {{0.3, -1.1, 2.0}, {1.0, 0.5, -0.25}, {-2.9, 0.01, 1.5}, {0.7854, 0.7854, 0.7854}};
  const stVector a_stPoints[] = {{R(1.0), 0, 0},
                                 {R(0.5), R(-0.25), R(0.75)},
                                 {-R(0.5), R(0.5), R(0.5)},
                                 {3, -7, 11},
                                 {R(-0.577), R(-0.577), R(0.577)}};
  const stVector stPosition = {R(120.5), R(-3000.25), R(7.0)};
  for (const auto &a_d : a_dAngles) {
    const stMatrix stM = fn_stOrientation(a_d[0], a_d[1], a_d[2]);
    for (const stVector &stP : a_stPoints) {
      stVector stRot, stBack, stWorld, stLocal;
      fn_vRotateVector(&stRot, &stM, &stP);
      fn_vRotateVectorTransposed(&stBack, &stM, &stRot);
      EXPECT_NEAR(stBack.x, stP.x, 2);
      EXPECT_NEAR(stBack.y, stP.y, 2);
      EXPECT_NEAR(stBack.z, stP.z, 2);
      fn_vTransformPoint(&stWorld, &stM, &stP, &stPosition);
      const stVector stRel = {stWorld.x - stPosition.x, stWorld.y - stPosition.y, stWorld.z - stPosition.z};
      EXPECT_EQ(stRel.x, stRot.x); // the translation adds exactly
      fn_vRotateVectorTransposed(&stLocal, &stM, &stRel);
      EXPECT_NEAR(stLocal.x, stP.x, 2);
      EXPECT_NEAR(stLocal.y, stP.y, 2);
      EXPECT_NEAR(stLocal.z, stP.z, 2);
    }
    // M x transpose(M) is the identity within 2 units.
    stMatrix stTr, stProduct;
    stTr.a_stRow[0] = {stM.a_stRow[0].x, stM.a_stRow[1].x, stM.a_stRow[2].x};
    stTr.a_stRow[1] = {stM.a_stRow[0].y, stM.a_stRow[1].y, stM.a_stRow[2].y};
    stTr.a_stRow[2] = {stM.a_stRow[0].z, stM.a_stRow[1].z, stM.a_stRow[2].z};
    fn_vMatrixProduct(&stProduct, &stM, &stTr);
    for (int r = 0; r < 3; ++r) {
      EXPECT_NEAR(stProduct.a_stRow[r].x, r == 0 ? 65536 : 0, 2);
      EXPECT_NEAR(stProduct.a_stRow[r].y, r == 1 ? 65536 : 0, 2);
      EXPECT_NEAR(stProduct.a_stRow[r].z, r == 2 ? 65536 : 0, 2);
    }
  }
}

TEST_F(MathTest, AxisRotationAndOrthonormalisation) {
  stTransform stT = {{1, 2, 3}, {}};
  fn_vSetIdentityMatrix(&stT.stOrientation);
  fn_vOrthonormalizeMatrix(&stT);
  EXPECT_EQ(stT.stOrientation.a_stRow[0].x, 65536);
  EXPECT_EQ(stT.stOrientation.a_stRow[1].y, 65536);
  EXPECT_EQ(stT.stOrientation.a_stRow[2].z, 65536);
  EXPECT_EQ(stT.stOrientation.a_stRow[0].y | stT.stOrientation.a_stRow[0].z | stT.stOrientation.a_stRow[1].x |
                stT.stOrientation.a_stRow[1].z | stT.stOrientation.a_stRow[2].x | stT.stOrientation.a_stRow[2].y,
            0);
  // A quarter turn about z: exact since sin = 1.0 and cos = 0.
  const stVector stAxis = {0, 0, 65536};
  fn_vRotateTransformAboutAxis(&stT, &stAxis, C_rHalfPi);
  EXPECT_EQ(stT.stOrientation.a_stRow[0].x, 0);
  EXPECT_EQ(stT.stOrientation.a_stRow[0].y, -65536);
  EXPECT_EQ(stT.stOrientation.a_stRow[1].x, 65536);
  EXPECT_EQ(stT.stOrientation.a_stRow[2].z, 65536);
  EXPECT_EQ(stT.stPosition.x, 1);
  // Turning back about the same axis returns to the identity within one unit.
  fn_vRotateTransformAboutAxis(&stT, &stAxis, 30000);
  fn_vRotateTransformAboutAxis(&stT, &stAxis, -30000 - C_rHalfPi);
  EXPECT_NEAR(stT.stOrientation.a_stRow[0].x, 65536, 1);
  EXPECT_NEAR(stT.stOrientation.a_stRow[0].y, 0, 1);
  EXPECT_NEAR(stT.stOrientation.a_stRow[1].x, 0, 1);
  EXPECT_NEAR(stT.stOrientation.a_stRow[1].y, 65536, 1);
}

TEST_F(MathTest, RemoveVectorComponent) {
  const stVector stV = {R(2.0), R(-3.0), R(5.0)}, stN = {0, 0, 65536};
  stVector stOut;
  fn_vRemoveVectorComponent(&stV, &stN, &stOut);
  EXPECT_EQ(stOut.x, R(2.0));
  EXPECT_EQ(stOut.y, R(-3.0));
  EXPECT_EQ(stOut.z, 0);
}

TEST_F(MathTest, SquareOverlapAndBoxScan) {
  const stVector a_stV[] = {{R(10.0), R(10.0), 0}, {R(12.0), R(10.0), 0}, {R(12.0), R(12.0), 0}, {R(10.0), R(12.0), 0}};
  const int16_t a_wQuad[4] = {0, 1, 2, 3}, a_wTri[3] = {0, 1, 2};
  const struct {
    stVector stCentre;
    tdrReal rHalf;
    uint8_t bTouches;
  } a_stCases[] = {
      {{R(11.0), R(11.0), 0}, R(0.1), 1},                                      // inside
      {{R(0.0), R(0.0), 0}, R(5.0), 0},                                        // all to the right
      {{R(0.0), R(0.0), 0}, R(10.0), 1},                                       // on the edge: not strictly outside
      {{R(20.0), R(11.0), 0}, R(7.9), 0},                                      // all to the left
      {{R(11.0), R(20.0), 0}, R(8.0), 1}, {{R(11.0), R(-5.0), 0}, R(14.9), 0}, // all above
  };
  for (const auto &stC : a_stCases) {
    EXPECT_EQ(fn_bQuadTouchesSquare(stC.rHalf, &stC.stCentre, a_wQuad, a_stV), stC.bTouches);
    EXPECT_EQ(fn_bTriangleTouchesSquare(stC.rHalf, &stC.stCentre, a_wTri, a_stV), stC.bTouches);
  }

  const tdrReal a_rX[] = {0, 10, 20, 30, 5, 8, 40, 50}, a_rY[] = {0, 10, 0, 10, 0, 10, 0, 10};
  const tdrReal *p_rX = a_rX, *p_rY = a_rY;
  int32_t lCount = 4;
  const stVector stP = {7, 5, 0};
  EXPECT_EQ(fn_bNextBoxContaining(&lCount, &p_rX, &p_rY, &stP, 0), 1); // box 0
  EXPECT_EQ(lCount, 3);
  EXPECT_EQ(fn_bNextBoxContaining(&lCount, &p_rX, &p_rY, &stP, 0), 1); // box 2 (box 1 misses)
  EXPECT_EQ(lCount, 1);
  EXPECT_EQ(fn_bNextBoxContaining(&lCount, &p_rX, &p_rY, &stP, 0), 0);
  EXPECT_EQ(lCount, 0);
  p_rX = a_rX + 2;
  p_rY = a_rY + 2;
  lCount = 1;
  EXPECT_EQ(fn_bNextBoxContaining(&lCount, &p_rX, &p_rY, &stP, 13), 1); // widened by the margin
  const stVector stUp = {0, 0, R(1.0)}, stDown = {0, 0, R(-1.0)};
  EXPECT_EQ(fn_lPlaneSide(&a_stV[0], &a_stV[1], &a_stV[3], &stUp), -1);
  EXPECT_EQ(fn_lPlaneSide(&a_stV[0], &a_stV[1], &a_stV[3], &stDown), 0);
}

int32_t g_lHandled;
void fn_vCountRecord(stHandlerRecord *p_stRecord) { g_lHandled += p_stRecord->a_ucData[0]; }

TEST_F(MathTest, CallEachHandler) {
  stHandlerRecord a_stRecords[3] = {};
  a_stRecords[0] = {{5}, fn_vCountRecord};
  a_stRecords[1] = {{7}, nullptr}; // no routine: skipped
  a_stRecords[2] = {{9}, fn_vCountRecord};
  const stHandlerList stList = {a_stRecords, 3};
  int32_t lCounter = 100;
  g_lHandled = 0;
  fn_vCallEachHandler(&stList, &lCounter, 10);
  EXPECT_EQ(g_lHandled, 14);
  EXPECT_EQ(lCounter, 130);
}

} // namespace
