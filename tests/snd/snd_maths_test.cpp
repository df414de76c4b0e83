// Sound fixed point and spatialisation: each operation's rounding as a table of cases.
#include <gtest/gtest.h>

#include "platform/plat_window.h"
#include "snd/src/snd_kernel.h"

namespace {
// Checks the sound arithmetic, vector helpers and spatialisation against exact 16.16 values, with
// no tolerance, so a change of rounding shows as a failure. This helper turns a decimal into that
// format, 1.5 becoming 98304, and cuts further digits off towards zero. Failed assertions in the
// maths are observed through the platform's record of its last message box. The volume distances
// are globals, which the distance test changes and sets again at its end.
constexpr tdrReal R(double d) { return static_cast<tdrReal>(d * 65536.0); }

struct stBinaryCase {
  // A pointer, so that one table can drive the exact product, the quick product and the quotient.
  tdrReal (*p_fn)(tdrReal, tdrReal);
  const char *szName;
  tdrReal rA, rB, rExpected;
};

TEST(SndMaths, ProductsAndQuotientsFollowTheirRanges) {
  // Plain hexadecimal entries are raw units: 0x100 x 0x100 is 65536, and shifted down by 16 it
  // gives 1. The quick product of 0x1FF by itself gives 1 where the full product, 261121 / 65536,
  // would give 3. For -1.0 / 3.0 the exact raw quotient is -21845.33, so -21845 tells truncation
  // from flooring, which would give -21846.
  const stBinaryCase a_stCases[] = {
      {SND_fn_rMulRealRealSnd, "mul, split product", R(2.0), R(3.0), R(6.0)},
      {SND_fn_rMulRealRealSnd, "mul, split product, one negative", R(-2.0), R(3.0), R(-6.0)},
      {SND_fn_rMulRealRealSnd, "mul, both small", 0x100, 0x100, 1},
      {SND_fn_rMulRealRealSnd, "mul, a below 127", 0x80, R(3.0), 384},
      {SND_fn_rMulRealRealSnd, "mul, b below 127", R(3.0), 0x10, 48},
      {SND_fn_rMulRealRealSnd, "mul, fractions", R(1.5), R(-0.25), R(-0.375)},
      {SND_fn_rMulRealRealQuickSnd, "quick", R(2.0), R(3.0), R(6.0)},
      {SND_fn_rMulRealRealQuickSnd, "quick drops the low bits", 0x1FF, 0x1FF, 1},
      {SND_fn_rDivRealRealSnd, "div, small dividend", R(0.25), R(2.0), R(0.125)},
      {SND_fn_rDivRealRealSnd, "div, middle range", R(1.0), R(4.0), R(0.25)},
      {SND_fn_rDivRealRealSnd, "div, large by large", R(200.0), R(4.0), R(50.0)},
      {SND_fn_rDivRealRealSnd, "div, large by small", R(256.0), R(0.5), R(512.0)},
      {SND_fn_rDivRealRealSnd, "div, rounds towards zero", -R(1.0), R(3.0), -21845},
  };
  for (const stBinaryCase &st : a_stCases) EXPECT_EQ(st.p_fn(st.rA, st.rB), st.rExpected) << st.szName;
  EXPECT_EQ(SND_fn_rAbsRealSnd(R(-5.0)), R(5.0));
}

TEST(SndMaths, ADivisionByZeroIsAnAssertionAndGivesZero) {
  // With no buffers the call only returns the number of boxes so far, the base for the count
  // below.
  uint32_t ulBoxes = PLT_fn_ulGetLastMessageBox(nullptr, 0, nullptr, 0);
  EXPECT_EQ(SND_fn_rDivRealRealSnd(R(0.25), 0), 0);
  // The divisor is not zero itself, but 0x80 >> 8 is, and this larger dividend takes the path that
  // divides by the shifted value.
  EXPECT_EQ(SND_fn_rDivRealRealSnd(R(4.0), 0x80), 0); // divisor >> 8 is zero
  char szText[64], szCaption[128];
  EXPECT_EQ(PLT_fn_ulGetLastMessageBox(szText, sizeof szText, szCaption, sizeof szCaption), ulBoxes + 2);
  EXPECT_STREQ(szText, "r2>>8");
  // rfind from position 0 is a prefix test, which leaves the line number in the caption free to
  // change.
  EXPECT_EQ(std::string(szCaption).rfind("Sound-Assertion failed in sndmath (Line n", 0), 0u) << szCaption;
}

TEST(SndMaths, VectorOperations) {
  stVector stA{R(1.0), R(2.0), R(2.0)}, stB{R(3.0), R(4.0), 0}, stU{R(1.0), R(2.0), R(3.0)},
      stV{R(4.0), R(5.0), R(6.0)};
  EXPECT_EQ(SND_fn_rNormeVectorSnd(&stA), R(9.0)); // squared length
  // An estimate, not the true length of 5: the result equals 4 + 3 / 2.
  EXPECT_EQ(SND_fn_rPseudoNormeVectorSnd(&stB), R(5.5));
  EXPECT_EQ(SND_fn_rScalaireVectorSnd(&stU, &stV), R(32.0));
  EXPECT_EQ(SND_fn_rPseudoScalaireNormeVectorSnd(&stU, &stV), R(32.0));
  stVector stX{R(1.0), 0, 0}, stY{0, R(1.0), 0}, stOut;
  // Operand order matters: x by y gives +z, the reverse would give -z.
  SND_fn_vProduitVectorSnd(&stX, &stY, &stOut);
  EXPECT_EQ(stOut.x, 0);
  EXPECT_EQ(stOut.y, 0);
  EXPECT_EQ(stOut.z, R(1.0));
}

TEST(SndMaths, DistanceGivesTheVolume) {
  // These values fit a saturation distance of 3.0 and a fade of 8.0: full volume up to 3.0,
  // silence from 11.0, and at 7.0 half of 127, cut to 63. They must run before the distances
  // change below.
  for (auto [rDistance, ucVolume] : {std::pair{R(2.0), 127}, {R(11.5), 0}, {R(7.0), 63}, {R(3.0), 127}})
    EXPECT_EQ(SND_fn_ucDistanceToVolume(rDistance), ucVolume) << rDistance;
  tdrReal rSat = R(5.0), rFade = R(4.0), rZero = 0;
  SND_fn_vSetDistanceForVolume(&rSat, &rZero); // a fade of 0 keeps the distances
  EXPECT_EQ(g_rSndSaturationDistance, R(3.0));
  SND_fn_vSetDistanceForVolume(&rSat, &rFade);
  EXPECT_EQ(g_rSndSaturationDistance, R(5.0));
  // The stored length is not the 4.0 passed in, but one raw unit above the new saturation
  // distance: 327681.
  EXPECT_EQ(g_rSndFadeLength, R(5.0) + 1);
  tdrReal rOldSat = R(3.0), rOldFade = R(8.0);
  SND_fn_vSetDistanceForVolume(&rOldSat, &rOldFade);
}

TEST(SndMaths, DopplerPanAndFrontBack) {
  const stVector stZero{0, 0, 0}, stAhead{R(10.0), 0, 0}, stBehind{R(-10.0), 0, 0}, stSide{R(10.0), R(10.0), 0};
  const stVector stFar{R(100.0), 0, 0}, stApproach{R(-10.0), 0, 0}, stTan{R(1.0), 0, 0}, stNor{R(1.0), 0, 0};
  // With both at one point there is no direction to project the speed on, so the pitch stays at
  // 1.0 despite the movement.
  EXPECT_EQ(SND_fn_rDopplerPitch(&stAhead, &stApproach, &stAhead, &stZero), R(1.0)); // same point
  EXPECT_EQ(SND_fn_rDopplerPitch(&stFar, &stZero, &stZero, &stZero), R(1.0));        // no speed
  EXPECT_EQ(SND_fn_rDopplerPitch(&stFar, &stApproach, &stZero, &stZero), 67720);     // coming closer: higher
  struct {
    const stVector *p_stSound;
    // Normal and tangent are both the x axis here, so one position drives both results in opposite
    // directions. For (10, 10, 0) the values fit 10 over an estimated length of 15: the pan is 64
    // + 64 x 2/3, cut to 106. A sound at the micro itself gives the middle values.
    uint8_t ucPan, ucFrontBack;
  } a_stCases[] = {{&stZero, 64, 63}, {&stAhead, 128, 0}, {&stBehind, 0, 127}, {&stSide, 106, 21}};
  for (const auto &st : a_stCases) {
    EXPECT_EQ(SND_fn_ucPositionToPan(st.p_stSound, &stZero, &stNor, &stTan), st.ucPan) << st.p_stSound->y;
    EXPECT_EQ(SND_fn_ucPositionToDolby(st.p_stSound, &stZero, &stNor), st.ucFrontBack) << st.p_stSound->y;
  }
  char szText[96];
  // A null normal has no front or back; only the assertion's text is checked, not the value
  // returned.
  SND_fn_ucPositionToDolby(&stAhead, &stZero, &stZero);
  PLT_fn_ulGetLastMessageBox(szText, sizeof szText, nullptr, 0);
  EXPECT_STREQ(szText, "(mic_nor->x!=0)||(mic_nor->y!=0)||(mic_nor->z!=0)");
}

} // namespace
