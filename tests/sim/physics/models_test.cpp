// The simplified model against full mechanics, switching between them, the level of
// detail, and the determinism of the whole step.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/debugtools.h"
#include "race/race_state.h"
#include "sim/physics.h"
#include "sim/simplified.h"
#include "tests/sim/physics/physics_fixture.h"

namespace {

class ModelsTest : public PhysicsWorldTest {
protected:
  // Car 1 (a computer car) from rest on the start straight at full throttle.
  std::vector<double> fn_aRun(bool bSimplified, std::vector<double> *p_aX) {
    fn_vLoad(2);
    // Arcs without speeds: the computer driver keeps full throttle and only steers.
    for (int32_t a = 0; a < g_lNbArcs; ++a) g_p_stArcs[a].a_lValues[3] = 0;
    fn_vPlace(0, 110, 4, 1, 0, 0.2); // the human car waits out of the way
    fn_vPlace(1, 215, 0, 1, 0);
    g_rRaceTime = 60 * C_rOne;
    // Launched at 25 m/s in fourth gear, where the tyres no longer limit the drive.
    stMeca &m = g_ax_stCars[1].stMeca_;
    m.stVelocity = {fn_rFromFloat(25.0), 0, 0};
    m.ax_rFreeMotion[C_lFreeSpeed] = fn_rFromFloat(25.0);
    m.ucGear = 4;
    if (bSimplified) { EXPECT_EQ(fn_bSetSimplifiedMechanics(&g_a_stCompetitor[1]), 1); }
    std::vector<double> a_dSpeed;
    g_a_stCompetitor[1].ulControl = C_ulFullThrottle;
    fn_vRun(6.0, [&](int32_t s) {
      g_a_stCompetitor[1].ulControl = C_ulFullThrottle;
      if ((s + 1) % 30 == 0) {
        a_dSpeed.push_back(fn_dSpeed(1));
        p_aX->push_back(D(g_ax_stCars[1].stMeca_.stPosition.x));
      }
    });
    return a_dSpeed;
  }
};

TEST_F(ModelsTest, SimplifiedAndFullModelsAgreeOnTheStraight) {
  std::vector<double> a_dFullX, a_dSimpX;
  const std::vector<double> a_dFull = fn_aRun(false, &a_dFullX);
  const std::vector<double> a_dSimp = fn_aRun(true, &a_dSimpX);
  ASSERT_EQ(a_dFull.size(), a_dSimp.size());
  // Measure. The simplified model caps its drive at twice its grip on all four wheels,
  // the full model at the two driven rear tyres, so it accelerates harder: its speed
  // stays within 30 % of the full model's at every half second, both reach the same
  // rev-limited top speed within 1 %, and after 6 s they have covered the same
  // distance within 12 %.
  for (size_t k = 0; k < a_dFull.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(a_dSimp[k], a_dFull[k], 0.30 * a_dFull[k]);
    EXPECT_GE(a_dSimp[k], a_dFull[k] - 0.5);
  }
  EXPECT_NEAR(a_dSimp.back(), a_dFull.back(), 0.01 * a_dFull.back());
  EXPECT_NEAR(a_dSimpX.back() - 215, a_dFullX.back() - 215, 0.12 * (a_dFullX.back() - 215));
}

TEST_F(ModelsTest, SwitchingModelsMidRunCausesNoJump) {
  fn_vLoad(2);
  fn_vPlace(0, 110, 4, 1, 0, 0.2);
  fn_vPlace(1, 215, 0, 1, 0);
  g_rRaceTime = 60 * C_rOne;
  stCompetitor *p_stC = &g_a_stCompetitor[1];
  const stMeca &m = g_ax_stCars[1].stMeca_;
  struct stSample {
    stVector stPos;
    double dSpeed;
  };
  auto fn_stNow = [&]() { return stSample{m.stPosition, fn_dSpeed(1)}; };
  auto fn_vDrive = [&](double dSeconds) { fn_vRun(dSeconds, [&](int32_t) { p_stC->ulControl = C_ulFullThrottle; }); };
  for (int32_t lSwitch = 0; lSwitch < 2; ++lSwitch) {
    SCOPED_TRACE(lSwitch == 0 ? "full to simplified" : "simplified to full");
    fn_vDrive(1.5);
    const stSample a = fn_stNow();
    fn_vDrive(1.0 / 60);
    const stSample b = fn_stNow();
    if (lSwitch == 0) {
      ASSERT_EQ(fn_bSetSimplifiedMechanics(p_stC), 1);
    } else {
      fn_vSetFullMechanics(p_stC);
    }
    EXPECT_EQ(fn_bIsSimplified(p_stC), lSwitch == 0);
    fn_vDrive(1.0 / 60);
    const stSample c = fn_stNow();
    // The step across the switch moves the car as the step before it did.
    const double dBefore = D(b.stPos.x - a.stPos.x), dAcross = D(c.stPos.x - b.stPos.x);
    EXPECT_NEAR(dAcross, dBefore, 0.03);
    EXPECT_NEAR(D(c.stPos.y), D(b.stPos.y), 0.03);
    EXPECT_NEAR(D(c.stPos.z), D(b.stPos.z), 0.03);
    EXPECT_NEAR(c.dSpeed, b.dSpeed, 0.5);
  }
  // Back on full mechanics it runs on: wheels on the ground, speed rising.
  const double dSpeed = fn_dSpeed(1);
  fn_vDrive(0.5);
  EXPECT_GT(fn_dSpeed(1), dSpeed);
  for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(m.ax_stWheel[i].ucInContact) << i;
}

TEST_F(ModelsTest, LevelOfDetailKeepsViewedRecentlyHitAndNearestCarsOnFullMechanics) {
  struct stCase {
    const char *szName;
    int32_t lLimit;
    int32_t lRecentlyHit; // -1 none
    int32_t lSimplified, lMechanics;
  };
  // Six cars: car 0 human (the view's car), five computer cars.
  const stCase a_stCases[] = {
      {"no budget", 0, -1, 0, 6},
      {"budget 3", 3, -1, 3, 3},
      {"large budget", 10, -1, 5, 1},
      {"large budget, car 4 just hit", 10, 4, 4, 2},
  };
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(c.szName);
    fn_vLoad(6);
    g_rRaceTime = 60 * C_rOne;
    // Car j is (j x 10) from the view's car.
    stCompetitor &r0 = g_a_stCompetitor[0];
    r0.ulNeighbours = 0x3E;
    for (int32_t j = 1; j < 6; ++j) r0.arNeighbourDistance[j] = j * 10 * C_rOne;
    if (c.lRecentlyHit >= 0) g_a_stCompetitor[c.lRecentlyHit].rLastImpactTime = g_rRaceTime - C_rOne;
    fn_vSelectMechanicsLevel(c.lLimit);
    EXPECT_EQ(g_lNbSimplifiedCars, c.lSimplified);
    EXPECT_EQ(g_lNbMechanicsCars, c.lMechanics);
    int32_t lActual = 0;
    for (int32_t j = 0; j < 6; ++j) lActual += fn_bIsSimplified(&g_a_stCompetitor[j]) ? 1 : 0;
    EXPECT_EQ(lActual, c.lSimplified);
    EXPECT_FALSE(fn_bIsSimplified(&g_a_stCompetitor[0]));
    if (c.lRecentlyHit >= 0) { EXPECT_FALSE(fn_bIsSimplified(&g_a_stCompetitor[c.lRecentlyHit])); }
    // With a budget of 3 the two nearest computer cars (1 and 2) keep full mechanics.
    if (c.lLimit == 3) {
      EXPECT_FALSE(fn_bIsSimplified(&g_a_stCompetitor[1]));
      EXPECT_FALSE(fn_bIsSimplified(&g_a_stCompetitor[2]));
    }
  }
}

// In process: the sample data of the fixture, car 0 at full throttle from its grid slot.
uint64_t fn_ullInProcessHash(PhysicsWorldTest *, stDriveWorld *p_stW, const std::string &szInstall, double dSeconds) {
  DRV_fn_vLoadWorld(p_stW, szInstall, 1, 1);
  const int32_t n = static_cast<int32_t>(dSeconds * 60.0);
  for (int32_t s = 0; s < n; ++s) {
    g_a_stCompetitor[0].ulControl = C_ulFullThrottle;
    DRV_fn_vStep(p_stW);
  }
  return DRV_fn_ullHashCar(g_ax_stCars[0]);
}

std::string fn_szRunDrive(const std::string &szBinDir) {
  const std::string szCommand = szBinDir + "/drive --seconds 20 --quiet 2>/dev/null";
  FILE *p_xPipe = popen(szCommand.c_str(), "r");
  if (!p_xPipe) return "";
  char a_cLine[128] = {};
  std::string szOut;
  while (std::fgets(a_cLine, sizeof a_cLine, p_xPipe)) szOut += a_cLine;
  pclose(p_xPipe);
  return szOut;
}

TEST_F(ModelsTest, TheSameScriptGivesBitIdenticalStates) {
  const uint64_t h1 = fn_ullInProcessHash(this, &fn_stWorld(), fn_szInstall(), 20.0);
  const uint64_t h2 = fn_ullInProcessHash(this, &fn_stWorld(), fn_szInstall(), 20.0);
  EXPECT_EQ(h1, h2);
  char a_cHash[40];
  std::snprintf(a_cHash, sizeof a_cHash, "hash=%016llx\n", static_cast<unsigned long long>(h1));
  // The driving program of this build, on data it writes itself, gives the same state.
  const std::string szOut = fn_szRunDrive(ZARN_BIN_DIR);
  EXPECT_EQ(szOut, a_cHash);
  // And so does the release build's, when its folder is given.
  if (const char *szRelease = std::getenv("ZARN_RELEASE_BIN")) { EXPECT_EQ(fn_szRunDrive(szRelease), a_cHash); }
}

// Slots the physics step opened and closed.
int32_t g_a_lStarted[NB_PROFILE_RECORDS], g_a_lStopped[NB_PROFILE_RECORDS];
void fn_vCountStart(long lSlot) { ++g_a_lStarted[lSlot + 1]; }
long fn_lCountStop(long lSlot) {
  ++g_a_lStopped[lSlot + 1];
  return 0;
}

// The full step of every car runs inside profiler slot 18, opened and closed once per call.
TEST_F(ModelsTest, PhysicsStepRunsInItsProfilerSlot) {
  fn_vLoad(2);
  std::fill(std::begin(g_a_lStarted), std::end(g_a_lStarted), 0);
  std::fill(std::begin(g_a_lStopped), std::end(g_a_lStopped), 0);
  void (*p_fnStart)(long) = g_p_fnProfilerStart;
  long (*p_fnStop)(long) = g_p_fnProfilerStop;
  g_p_fnProfilerStart = fn_vCountStart;
  g_p_fnProfilerStop = fn_lCountStop;
  for (int32_t i = 0; i < 2; ++i) fn_vStepCarMechanics(&g_a_stCompetitor[i]);
  g_p_fnProfilerStart = p_fnStart;
  g_p_fnProfilerStop = p_fnStop;
  EXPECT_EQ(g_a_lStarted[C_lPhysicsProfileSlot + 1], 2);
  EXPECT_EQ(g_a_lStopped[C_lPhysicsProfileSlot + 1], 2);
}

// A heading turned about the vertical axis: a positive angle turns it to the right (a quarter turn takes x to -y),
// the sense in which the step prediction measures its turn.
TEST_F(ModelsTest, HeadingRotationTurnsAboutTheVertical) {
  struct {
    double hx, hy, dAngle, ox, oy;
  } a_stCases[] = {{1, 0, M_PI / 2, 0, -1},
                   {0, 1, M_PI / 2, 1, 0},
                   {0.6, 0.8, -M_PI / 2, -0.8, 0.6},
                   {0.6, 0.8, M_PI, -0.6, -0.8},
                   {1, 0, 0, 1, 0}};
  for (const auto &c : a_stCases) {
    const stVector stH = {fn_rFromFloat(c.hx), fn_rFromFloat(c.hy), 0};
    stVector stOut;
    fn_vRotateHeading(&stOut, &stH, fn_rFromFloat(c.dAngle));
    EXPECT_NEAR(D(stOut.x), c.ox, 1e-3) << c.hx << " " << c.hy << " " << c.dAngle;
    EXPECT_NEAR(D(stOut.y), c.oy, 1e-3) << c.hx << " " << c.hy << " " << c.dAngle;
    EXPECT_EQ(stOut.z, 0);
  }
}

} // namespace

namespace {

// The simplified model's speed formulas against values worked from them. Aero a0 + a2 + a5 = 0.4 (S0 = 26214),
// a1 + a3 + a6 = 1.0 (S1 = 65536); grip G = 5886.0 + v^2 S1; mass 600.0; g = 642908.
TEST(SimplifiedModelTest, SpeedFormulas) {
  stMeca m{};
  m.ax_fAero[0] = 0.2f;
  m.ax_fAero[2] = 0.1f;
  m.ax_fAero[5] = 0.1f;
  m.ax_fAero[1] = 0.5f;
  m.ax_fAero[3] = 0.25f;
  m.ax_fAero[6] = 0.25f;
  struct {
    const char *szName;
    double dSpeed, dTorque;
    tdrReal rSlope, rAmount;
    int32_t lWake;
    tdrReal rDrive;
  } a_stDrive[] = {
      // v = 10: D = 100.0 x 26214 = 2621400; F = 1000.0 x 3.0303 = 198594000; (F - D) / 600.0 = 326621.
      {"level", 10, 1000, 0, C_rOne, 0, 326621},
      // In a wake D x 0.8 = 2097088: (198594000 - 2097088) / 600.0 = 327494.
      {"wake", 10, 1000, 0, C_rOne, 1, 327494},
      // Uphill 0.1 at half throttle: (326621 - 642908 x 6554 >> 16) x 0.5 = 131163.
      {"slope", 10, 1000, 6554, C_rOne / 2, 0, 131163},
      // F = 15151.5 is cut to 2G = 11972.0: (784596992 - 2621400) / 600.0 = 1303292.
      {"grip", 10, 5000, 0, C_rOne, 0, 1303292},
  };
  for (const auto &c : a_stDrive) {
    m.ax_rFreeMotion[C_lFreeSpeed] = fn_rFromFloat(c.dSpeed);
    m.ax_rFreeMotion[C_lFreeCourse] = fn_rFromFloat(c.dTorque);
    EXPECT_EQ(fn_rSimplifiedDriveAccel(&m, c.rSlope, c.rAmount, c.lWake), c.rDrive) << c.szName;
  }
  // Brake: B = G x 218 / 65536, at most 40.0, plus g x slope. v = 10: G = 5986.0, B = 1304948, half: 652474;
  // downhill 0.1: 1304948 - 64295 = 1240653. v = 100: G = 15886.0, B = 52.8, cut to 40.0.
  m.ax_rFreeMotion[C_lFreeSpeed] = 10 * C_rOne;
  EXPECT_EQ(fn_rSimplifiedBrakeDecel(&m, 0, C_rOne / 2), 652474);
  EXPECT_EQ(fn_rSimplifiedBrakeDecel(&m, -6554, C_rOne), 1240653);
  // Coast: v^2 S0 / 600.0 = 4369, uphill 0.1 adds 64294.
  EXPECT_EQ(fn_rSimplifiedCoastDecel(&m, 0), 4369);
  EXPECT_EQ(fn_rSimplifiedCoastDecel(&m, 6554), 68663);
  m.ax_rFreeMotion[C_lFreeSpeed] = 100 * C_rOne;
  EXPECT_EQ(fn_rSimplifiedBrakeDecel(&m, 0, C_rOne), 40 * C_rOne);
}

// The turn of a simplified car towards its target: rate (0xFFFA - c) x 60 + 0x1770 up to pi/3 (0x10C15), none
// from c = 0xFFFA, scaled by |v| / 6 below 6 m/s; angle = rate x dt, negative towards the left (lateral) side.
TEST(SimplifiedModelTest, TurnRate) {
  fn_vInitMathTables();
  g_lDeltaTime = 1092;
  struct {
    tdrReal rCosine;
    double dSpeed;
    int32_t lSide; // +1 target on the left (lateral) side
    tdrReal rAngle;
  } a_stCases[] = {
      {65500, 10, 1, -129},  // rate 30 x 60 + 6000 = 7800; 7800 x 1092 >> 16 = 129
      {65500, 3, 1, -64},    // 7800 x 3 / 6 = 3900 -> 64
      {65500, 10, -1, 129},  // to the right: positive
      {52428, 10, 1, -1143}, // rate capped at 0x10C15: 68629 x 1092 >> 16 = 1143
      {20000, 10, 1, -1143}, // below 0x7530: pi/3
      {65533, 10, 1, 0},     // straight on
  };
  for (const auto &c : a_stCases) {
    stMeca m{};
    fn_vSetIdentityMatrix(&m.stOrientation);
    m.ax_rFreeMotion[C_lFreeSpeed] = fn_rFromFloat(c.dSpeed);
    const double dSin = std::sqrt(1.0 - (c.rCosine / 65536.0) * (c.rCosine / 65536.0));
    stVector stTarget = {c.rCosine, c.lSide * fn_rFromFloat(dSin), 0};
    tdrReal rCosine = 0;
    EXPECT_EQ(fn_rTurnSimplifiedCar(&m, &stTarget, &rCosine, 0), c.rAngle) << c.rCosine << " " << c.dSpeed;
    EXPECT_EQ(rCosine, c.rCosine);
  }
}

} // namespace

namespace {

class StartProcedureTest : public PhysicsWorldTest {};

// While the start runs under the start procedure, a computer car's control word becomes the full brake (brake bit,
// amount 255, nothing else) except in start state 5; a human car's word is left as the player set it.
TEST_F(StartProcedureTest, ComputerCarsHoldTheFullBrake) {
  fn_vLoad(2);
  struct {
    int32_t lState, lProcedure;
    uint32_t ulComputer;
  } a_stCases[] = {{2, 1, C_ulCtrlBrake | (255u << 8)},
                   {5, 1, C_ulFullThrottle},
                   {2, 0, C_ulFullThrottle},
                   {0, 1, C_ulFullThrottle}};
  for (const auto &c : a_stCases) {
    g_lRaceStartState = c.lState;
    g_lStartProcedure = c.lProcedure;
    for (int32_t i = 0; i < 2; ++i) {
      g_a_stCompetitor[i].ulControl = C_ulFullThrottle;
      fn_vStepCarMechanics(&g_a_stCompetitor[i]);
    }
    EXPECT_EQ(g_a_stCompetitor[1].ulControl, c.ulComputer) << c.lState << " " << c.lProcedure;
    EXPECT_EQ(g_a_stCompetitor[0].ulControl, C_ulFullThrottle) << c.lState << " " << c.lProcedure;
  }
  g_lRaceStartState = 0;
  g_lStartProcedure = 0;
}

} // namespace
