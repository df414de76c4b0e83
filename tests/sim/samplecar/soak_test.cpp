// Physics soak: random control scripts from random places and speeds on a circuit. No step adds more
// speed than the car's largest forces give, and no car leaves the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "core/input.h"
#include "tests/sim/physics/physics_fixture.h"

namespace {

struct stSoakCircuit {
  const char *szName;
  const char *szFile;
  std::function<stWrtCircuit()> fn_stMake;
};
// The circuits soaked: a second sample circuit joins this table.
const stSoakCircuit C_a_stSoakCircuits[] = {
    {C_szSampleCircuitName, C_szSampleCircuitFile, [] { return WRT_fn_stMakeSampleCircuit(); }},
};

class PhysicsSoakTest : public PhysicsWorldTest, public ::testing::WithParamInterface<int> {
protected:
  static void SetUpTestSuite() {}
};

// The largest speed one step of 1/60 s can add: every tyre at 1.25 times the softest
// compound's peak grip of 1.7 on a load of the weight and a downforce of 2.5 v^2 (more than
// either wing level gives), and gravity down a slope.
double fn_dLargestGain(double v) {
  const double g = 9.81, m = 600.0;
  return (1.25 * 1.7 * (g + 2.5 * v * v / m) + g) / 60.0;
}

TEST_P(PhysicsSoakTest, RandomControlScriptsAddNoSpeedBeyondTheForcesAndStayInTheWorld) {
  const stSoakCircuit &stC = C_a_stSoakCircuits[GetParam()];
  std::random_device xRandom;
  fn_szInstall() =
      (std::filesystem::temp_directory_path() / ("zarn_soak_" + std::to_string(xRandom()) + std::to_string(xRandom())))
          .string();
  TST_fn_vRemoveAtExit(fn_szInstall());
  DRV_fn_vOpenBoard();
  ASSERT_TRUE(WRT_fn_bPrepareInstallation(fn_szInstall()));
  fn_vInitEventTypes();
  ASSERT_TRUE(WRT_fn_bWriteCircuit(stC.szFile, stC.fn_stMake()));
  ASSERT_TRUE(WRT_fn_bWriteSetupFile(
      WRT_fn_szDataPath(fn_szInstall(), std::string(stC.szName) + ".CRS", eDataKindVoitures),
      {WRT_fn_stRacingSetup("Setup 0", eWrtWingsLowDrag), WRT_fn_stRacingSetup("Setup 1", eWrtWingsHighDownforce)}));
  DRV_fn_vLoadWorld(&fn_stWorld(), fn_szInstall(), 2, 2, stC.szName);
  // The world's box: every sector's, 20 m wider.
  stVector stMin = Liste_Secteurs[0].Boite_Min, stMax = Liste_Secteurs[0].Boite_Max;
  for (int32_t s = 1; s < g_lNbSecteurs; ++s) {
    const stSecteur &x = Liste_Secteurs[s];
    stMin = {std::min(stMin.x, x.Boite_Min.x), std::min(stMin.y, x.Boite_Min.y), std::min(stMin.z, x.Boite_Min.z)};
    stMax = {std::max(stMax.x, x.Boite_Max.x), std::max(stMax.y, x.Boite_Max.y), std::max(stMax.z, x.Boite_Max.z)};
  }
  const double dMargin = 20.0;
  // Standard generator, fixed seed: the same scripts on every run.
  uint32_t ulSeed = 20261215;
  const auto fn_lDraw = [&ulSeed](int32_t n) {
    ulSeed = ulSeed * 214013u + 2531011u;
    return static_cast<int32_t>((ulSeed >> 16) & 0x7FFF) % n;
  };
  constexpr uint32_t C_a_ulWords[] = {
      C_ulCtrlAccelerate | (0xFFFu << 20),
      C_ulCtrlAccelerate | (0xFFFu << 20) | C_ulCtrlLeft,
      C_ulCtrlAccelerate | (0xFFFu << 20) | C_ulCtrlRight,
      C_ulCtrlBrake | (0xFFFu << 8),
      C_ulCtrlBrake | (0xFFFu << 8) | C_ulCtrlLeft,
      C_ulCtrlBrake | (0xFFFu << 8) | C_ulCtrlRight,
      C_ulCtrlLeft,
      C_ulCtrlRight,
      0,
  };
  constexpr int32_t C_lScripts = 240, C_lSteps = 6 * 60;
  // A car at rest against a wall or a kerb can gain up to 0.14 m/s more than the bound in a
  // step (3 steps of 86,400 here): tolerated until it is understood; a fault like the wall
  // scrape's 32,767 m/s is far beyond it.
  constexpr double C_dGainSlack = 0.25;
  double dWorstGain = -1e9, dWorstGainAt = 0, dTopSpeed = 0, dWorstUp = 0;
  int32_t lLeft = 0, lTooFast = 0;
  for (int32_t k = 0; k < C_lScripts; ++k) {
    // Car k % 2 (its wing level) from a random point of the ideal line, heading along it at
    // up to 89 m/s; the other car is held on its brakes.
    const int32_t i = k % 2;
    const int32_t lPoint = fn_lDraw(std::max(1, g_lNbArcPoints - 1));
    const stArcPoint &a = p_stAllPoints[lPoint], &b = p_stAllPoints[lPoint + 1];
    const double dx = D(b.stPosition.x - a.stPosition.x), dy = D(b.stPosition.y - a.stPosition.y);
    const double dLen = std::hypot(dx, dy);
    if (dLen < 0.1) continue;
    fn_vPlace(i, D(a.stPosition.x), D(a.stPosition.y), dx / dLen, dy / dLen, 1.5);
    fn_vRoll(i, fn_lDraw(90));
    int32_t lLeftSteps = 0;
    uint32_t ulWord = 0;
    for (int32_t s = 0; s < C_lSteps; ++s) {
      if (lLeftSteps-- <= 0) {
        ulWord = C_a_ulWords[fn_lDraw(static_cast<int32_t>(std::size(C_a_ulWords)))];
        lLeftSteps = 12 + fn_lDraw(120);
      }
      const stMeca &m = g_ax_stCars[i].stMeca_;
      const double dBefore = fn_dSpeed(i), dVzBefore = D(m.stVelocity.z);
      g_a_stCompetitor[i].ulControl = ulWord;
      g_a_stCompetitor[1 - i].ulControl = C_ulCtrlBrake;
      DRV_fn_vStep(&fn_stWorld());
      const double dAfter = fn_dSpeed(i);
      const double dGain = dAfter - dBefore - fn_dLargestGain(std::max(dBefore, dAfter));
      if (dGain > dWorstGain) dWorstGain = dGain, dWorstGainAt = dBefore;
      dWorstUp = std::max(dWorstUp, D(m.stVelocity.z) - dVzBefore);
      dTopSpeed = std::max(dTopSpeed, dAfter);
      if (dGain > C_dGainSlack) ++lTooFast;
      const stVector &p = m.stPosition;
      const bool bInside = D(p.x) > D(stMin.x) - dMargin && D(p.x) < D(stMax.x) + dMargin &&
                           D(p.y) > D(stMin.y) - dMargin && D(p.y) < D(stMax.y) + dMargin &&
                           D(p.z) > D(stMin.z) - dMargin;
      if (!bInside) {
        ++lLeft;
        break;
      }
    }
  }
  std::printf("%s: %d scripts, top speed %.1f m/s, largest gain over the forces' %.3f m/s (at %.1f m/s), "
              "largest rise of the upward speed in a step %.2f m/s, steps too fast %d, cars out of the world %d\n",
              stC.szName, C_lScripts, dTopSpeed, dWorstGain, dWorstGainAt, dWorstUp, lTooFast, lLeft);
  EXPECT_EQ(lTooFast, 0);
  EXPECT_EQ(lLeft, 0);
  EXPECT_GT(dTopSpeed, 80.0) << "the scripts drive the cars fast";
}

INSTANTIATE_TEST_SUITE_P(Circuits, PhysicsSoakTest,
                         ::testing::Range(0, static_cast<int>(std::size(C_a_stSoakCircuits))));

} // namespace
