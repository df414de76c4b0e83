// Tyre sets, pit plans and the players' set-ups applied to their cars.
#include <gtest/gtest.h>

#include <cstring>

#include "race/competitor.h"
#include "race/game_state.h"
#include "race/player_setups.h"
#include "race/race_state.h"
#include "sim/car.h"
#include "sim/setup.h"

namespace {

// Checks how tyre sets, pit plans and set-up pages are initialised and how a player's race page
// ends up in the physics of his car. The code under test works on globals, so the fixture keeps
// mode, laps, competitor count and split-screen flag before each test and puts them back after it.
// Each test fills the globals with telling numbers, calls one function and reads the result from
// the globals or the car. Reals are fixed point with C_rOne as 1.0, so many expected values are
// exact integers, truncation included.
class PlayerSetupsTest : public ::testing::Test {
protected:
  uint8_t m_ucMode = 0;
  int32_t m_lLaps = 0, m_lCompetitors = 0;
  uint8_t m_bSplit = 0;
  void SetUp() override {
    m_ucMode = g_ucGameMode;
    m_lLaps = g_lNbLaps;
    m_lCompetitors = g_lNbCompetitors;
    m_bSplit = g_bSplitScreen;
    std::memset(g_a_stPlayerTireSets, 0, sizeof g_a_stPlayerTireSets);
    std::memset(g_aa_stSetupPages, 0, sizeof g_aa_stSetupPages);
    // Each compound gets its own value, 40.0 for index 0, 41.0 for index 1 and so on, so a wheel
    // temperature read later tells which compound it came from.
    for (int32_t k = 0; k < C_lNbTyreCompounds; ++k)
      g_aa_stTyreCompounds[C_lTyreTablePlayers][k].rCompoundValue = (40 + k) * C_rOne;
  }
  void TearDown() override {
    g_ucGameMode = m_ucMode;
    g_lNbLaps = m_lLaps;
    g_lNbCompetitors = m_lCompetitors;
    g_bSplitScreen = m_bSplit;
    g_aa_stTyreCompounds[C_lTyreTablePlayers][0] = stTyreCompound{};
  }
};

// Sets and pit plans by game mode and race length.
TEST_F(PlayerSetupsTest, TyreSetsAndPitPlanFollowTheModeAndTheLaps) {
  struct stCase {
    uint8_t ucMode;
    int32_t lLaps;
    // In these rows modes 2 and 5 give two dry sets, with set 0 on page 0 and set 1 on page 1. The
    // other modes give one set, used on page 1, and leave page 0 alone.
    int32_t lDrySets, lBeforeRaceSet, lRaceSet, lStops;
    int32_t a_lLaps[4];
  };
  const stCase a_stCases[] = {
      {1, 3, 1, -5, 0, 3, {1, 2, 3, 0}}, {2, 10, 2, 0, 1, 4, {2, 5, 7, 10}}, {5, 1, 2, 0, 1, 1, {1, 0, 0, 0}},
      {6, 0, 1, -5, 0, 0, {0, 0, 0, 0}}, {0, 7, 1, -5, 0, 4, {1, 3, 5, 7}},
  };
  for (const stCase &c : a_stCases) {
    g_ucGameMode = c.ucMode;
    g_lNbLaps = c.lLaps;
    // A marker no real set has: if -5 is still there after the call, the mode did not touch page
    // 0.
    g_aa_stSetupPages[1][0].lTireType = -5;
    // A stale type in set 1, so the rows with two dry sets prove that the set is really made new.
    g_a_stPlayerTireSets[1].a_stSets[1].ucType = 3;
    fn_vInitTyreSets(1, 1);
    const stPlayerTireSets &s = g_a_stPlayerTireSets[1];
    SCOPED_TRACE(c.ucMode);
    EXPECT_EQ(s.lNbDrySets, c.lDrySets);
    EXPECT_EQ(g_aa_stSetupPages[1][0].lTireType, c.lBeforeRaceSet);
    EXPECT_EQ(g_aa_stSetupPages[1][1].lTireType, c.lRaceSet);
    for (int32_t k = 0; k < c.lDrySets; ++k) {
      EXPECT_EQ(s.a_stSets[k].ucType, 0) << "a new set of type A";
      EXPECT_EQ(s.a_stSets[k].a_stWheel[3].a_rTemperature[2], 41 * C_rOne) << "type A's compound";
      // Five compounds, but four wear values at most, each new at 100.0.
      EXPECT_EQ(s.a_stSets[k].lNbWear, 4) << k;
      for (int32_t w = 0; w < 4; ++w) EXPECT_EQ(s.a_stSets[k].a_rWear[w], 100 * C_rOne) << k << " " << w;
    }
    // The expected stops are the lap count, capped at four.
    EXPECT_EQ(s.stPitPlan_.lNbStops, c.lStops);
    for (int32_t i = 0; i < 4; ++i) {
      // The laps in the table spread the stops evenly and round down: stop i falls on (i + 1) *
      // laps / stops. Ten laps with four stops give 2.5, 5, 7.5 and 10, hence 2, 5, 7 and 10.
      EXPECT_EQ(s.stPitPlan_.a_lLap[i], c.a_lLaps[i]) << i;
      EXPECT_EQ(s.stPitPlan_.a_rAmount[i], i < c.lStops ? 100 * C_rOne : 0) << i;
    }
  }
  // Without the reset flag the sets keep what they hold.
  g_ucGameMode = 3;
  g_a_stPlayerTireSets[0].a_stSets[1].ucType = 2;
  g_a_stPlayerTireSets[0].a_stSets[1].lLaps = 9;
  fn_vInitTyreSets(0, 0);
  EXPECT_EQ(g_a_stPlayerTireSets[0].a_stSets[1].ucType, 2);
  EXPECT_EQ(g_a_stPlayerTireSets[0].a_stSets[1].lLaps, 9);
}

TEST_F(PlayerSetupsTest, TyreTypesNameTheirCompounds) {
  // The table holds W, A, B, C, D; a type outside 0..4 is a new set of type A.
  const int32_t a_lCompound[] = {1, 2, 3, 4, 0};
  // Types 0 to 3 sit one place further on in the table, since W comes first there; type 4 is W
  // itself at index 0.
  for (int32_t t = 0; t < 5; ++t) EXPECT_EQ(fn_lCompoundOfTireType(t), a_lCompound[t]) << t;
  stTireSet s{};
  s.lLaps = 4;
  s.a_stWheel[2].lUsage = 60;
  // The set is dirtied first, so the zeros below come from the call. Type 4 leads to compound 0,
  // hence the 40.0.
  fn_vInitTireSet(&s, 4);
  EXPECT_EQ(s.ucType, 4);
  EXPECT_EQ(s.lLaps, 0);
  EXPECT_EQ(s.a_stWheel[2].lUsage, 0);
  EXPECT_EQ(s.a_stWheel[0].a_rTemperature[1], 40 * C_rOne);
  fn_vInitTireSet(&s, 9);
  EXPECT_EQ(s.ucType, 0);
}

// A car of simple, symmetric build: wheel k at (+-1.5 m, +-0.8 m), springs of 60000.
void fn_vSimpleCar(stMeca *p_stMeca) {
  stMeca &m = *p_stMeca;
  m = stMeca{};
  for (int32_t i = 0; i < 4; ++i) {
    stWheel &w = m.ax_stWheel[i];
    // Odd wheels lie at x = -1.5 and even ones at +1.5; wheels 0 and 1 share the side y = -0.8.
    // The height stays 0 until a set-up is applied.
    w.stLocalOffset = {(i & 1) ? -3 * C_rOne / 2 : 3 * C_rOne / 2, i < 2 ? -C_rOne * 4 / 5 : C_rOne * 4 / 5, 0};
    w.lSpringSteepness = 60000;
    w.rRadius = C_rOne / 3;
    w.rMass = 10 * C_rOne;
  }
  m.rDryMass = 600 * C_rOne;
  m.rGravityFactor = C_rOne;
  m.rBodyHeight = C_rOne / 10;
  for (int32_t k = 0; k <= 6; ++k) m.a_rGearRatio[k] = 3 * C_rOne;
}

TEST_F(PlayerSetupsTest, ThePlayersRaceSetUpGoesIntoHisCar) {
  static stCar s_stCar;
  static stAeroTable s_stAero;
  fn_vSimpleCar(&s_stCar.stMeca_);
  stMeca &m = s_stCar.stMeca_;
  // Wing curves: constant 2.0 (front downforce), 3.0, 5.0, 7.0 except curve 0 rising.
  s_stAero = stAeroTable{};
  s_stAero.lScale1 = 4 * C_rOne;
  s_stAero.lScale2 = 8 * C_rOne;
  const float a_fValue[6] = {0, 3, 0, 5, 7, 0};
  for (int32_t c = 0; c < 6; ++c) {
    s_stAero.a_stCurve[c].fScale = 1.0f;
    for (int32_t i = 0; i < C_lNbCurveSamples; ++i)
      s_stAero.a_stCurve[c].a_fSample[i] = c == 0 ? static_cast<float>(i) : a_fValue[c];
  }
  m.p_stAeroTable = &s_stAero;
  g_lNbCompetitors = 2;
  g_bSplitScreen = 0;
  stCompetitor &c = g_a_stCompetitor[0];
  // The competitor is a shared global that will point at this test's car, so it is copied here and
  // put back on the last line. The checks are all EXPECT, which do not leave the test early.
  const stCompetitor stSaved = c;
  c.p_stCar = &s_stCar;
  c.lPlayerIndex = 0;
  c.ulFlags = C_ulCompHuman;
  g_a_stPlayerTireSets[0].a_stSets[1].ucType = 1;
  g_a_lSetupTravelLow[2] = -C_rOne / 20;
  g_a_lSetupTravelHigh[2] = C_rOne / 20;
  stSetupPage &p = g_aa_stSetupPages[0][1];
  // This is the index of a tyre set, not a tyre type. Set 1 holds type 1, which leads to compound
  // 2.
  p.lTireType = 1;
  for (int32_t i = 0; i < 4; ++i) {
    p.a_lDamperSteepness[i] = 80000;
    // Adding the wheel number makes each wheel's value different, so a mix-up between wheels would
    // show: wheel 2 must get 1502.
    p.a_lDamperBump[i] = 1500 + i;
    p.a_lDamperRebound[i] = 2500 + i;
    p.a_rBodyAngle[i] = -2 * C_rOne;
    p.a_rStopLength[i] = C_rOne / 50;
  }
  p.lRollSteepnessFront = 3000;
  p.lRollSteepnessRear = 1000;
  const int32_t a_lGears[6] = {10, 15, 20, 25, 30, 35};
  std::memcpy(p.a_lGearBoxRatio, a_lGears, sizeof a_lGears);
  p.rSteeringAngle = 20 * C_rOne;
  p.lBrakingDistribution = 55 * C_rOne;
  p.rFuel = 80 * C_rOne;
  p.lAileronInclineFront = 10 * C_rOne + C_rOne / 2; // 10.5 on a rising curve
  p.lAileronInclineRear = 3 * C_rOne;
  p.rEngineSpeed = 15000 * C_rOne;
  p.lCaseHeightFront = C_rOne / 20;
  p.lCaseHeightRear = C_rOne / 25;
  // A moving car, so that the zero speed checked below shows the restart.
  m.stVelocity = {C_rOne, 0, 0};
  fn_vApplyPlayerSetups();
  EXPECT_EQ(m.ax_stWheel[3].p_stTyreTable, &g_aa_stTyreCompounds[C_lTyreTablePlayers][2]) << "set 1 is of type B";
  EXPECT_EQ(m.ax_stWheel[1].lSpringSteepness, 80000);
  EXPECT_EQ(m.ax_stWheel[2].a_lDamper[C_lDamperBump1], 1502);
  EXPECT_EQ(m.ax_stWheel[3].a_lDamper[C_lDamperRebound1], 2503);
  EXPECT_EQ(m.a_rCamber[0], -2 * C_rOne);
  EXPECT_EQ(m.lRollSteepnessFront, 3000);
  EXPECT_EQ(m.lRollSteepnessRear, 1000);
  for (int32_t k = 1; k <= 6; ++k) EXPECT_EQ(m.a_rGearRatio[k], 19660800 / a_lGears[k - 1]) << k; // 300 / value
  EXPECT_EQ(m.a_rGearRatio[0], 3 * C_rOne) << "reverse is not on the page";
  // 1144 is pi / 180 in fixed point, rounded: 65536 * 0.0174533 = 1143.8.
  EXPECT_EQ(m.rSteerAngleMax, 20 * 1144) << "degrees to radians";
  // 6863 is 2 * pi / 60 in fixed point, rounded.
  EXPECT_EQ(m.rMaxEngineSpeed, static_cast<tdrReal>((int64_t{15000} * 6863))) << "rpm to radians per second";
  EXPECT_EQ(m.rBrakeBalance, 55 * C_rOne / 100);
  EXPECT_EQ(m.rFuel, 80 * C_rOne);
  // Front wings on curve 0 at 10.5 (interpolated): 10.5 x S1 x 0.5 / 65536 = 21; the rest constant.
  EXPECT_FLOAT_EQ(m.ax_fAero[2], 10.5f * 4 * 0.5f);
  EXPECT_FLOAT_EQ(m.ax_fAero[3], 3.0f * 4 * 0.5f);
  EXPECT_FLOAT_EQ(m.ax_fAero[5], 5.0f * 8 * 0.5f);
  EXPECT_FLOAT_EQ(m.ax_fAero[6], 7.0f * 8 * 0.5f);
  // Ride heights: radius - case height - body height, less the static sag of the new springs.
  int32_t a_lSag[4];
  // The sag depends on the springs, so it is worked out only after the set-up has put the new ones
  // in.
  fn_vComputeStaticWheelLoads(a_lSag, &m);
  EXPECT_GT(a_lSag[0], 0);
  EXPECT_EQ(m.ax_stWheel[0].rRestPosition, C_rOne / 3 - C_rOne / 20 - C_rOne / 10 - a_lSag[0]);
  EXPECT_EQ(m.ax_stWheel[1].rRestPosition, C_rOne / 3 - C_rOne / 25 - C_rOne / 10 - a_lSag[1]);
  // The travel limit is measured from the height before sag is taken off, unlike the rest
  // position: 0.333 - 0.05 - 0.1 - 0.05 is about 0.133.
  EXPECT_EQ(m.ax_stWheel[2].rTravelLow, C_rOne / 3 - C_rOne / 20 - C_rOne / 10 - C_rOne / 20);
  EXPECT_EQ(m.ax_stWheel[0].stLocalOffset.z, m.ax_stWheel[0].rRestPosition) << "the dynamics start again";
  EXPECT_EQ(m.stVelocity.x, 0);
  // Computer cars and a second player without split screen keep their set-ups.
  c.lPlayerIndex = 2;
  c.ulFlags = 2;
  // A ratio the page would not give: applying it again would bring back 300 / 10 = 30.
  m.a_rGearRatio[1] = 4 * C_rOne;
  fn_vApplyPlayerSetups();
  EXPECT_EQ(m.a_rGearRatio[1], 4 * C_rOne);
  c = stSaved;
}

TEST_F(PlayerSetupsTest, WheelTableAndCopiedSettings) {
  stSetupPage &p = g_aa_stSetupPages[0][1];
  p.a_lDamperSteepness[0] = 4;
  p.a_lDamperSteepness[1] = 0;
  p.a_rStopLength[0] = 40;
  p.a_rStopLength[1] = 40;
  g_a_lSetupTravelLow[0] = g_a_lSetupTravelLow[1] = -20;
  g_a_lSetupTravelHigh[0] = g_a_lSetupTravelHigh[1] = 30;
  fn_vRefreshSetupWheelTable();
  // Each row is steepness, low travel, high travel and stop length, the last three divided by the
  // steepness. With 4, -20 gives -5, 30 gives 7 (7.5 cut off) and 40 gives 10. A steepness of 0
  // leaves them undivided.
  const int32_t a_lExpected[2][4] = {{4, -5, 7, 10}, {0, -20, 30, 40}};
  for (int32_t i = 0; i < 2; ++i)
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(g_aa_lSetupWheelTable[i][k], a_lExpected[i][k]) << i << " " << k;

  g_bPlayerSettingsCopied = 0;
  std::strcpy(g_a_stPlayerSetup[1].szName, "Second");
  std::strcpy(g_a_stPlayerSetup[1].szCarModel, "CAR7");
  g_a_stPlayerSetup[1].lControl = 1;
  g_aa_stSetupPages[1][1].rFuel = 55;
  fn_vCopyPlayerSettings();
  EXPECT_EQ(g_bPlayerSettingsCopied, 1);
  EXPECT_STREQ(g_stCopiedPlayerSettings.a_szName[1], "Second");
  EXPECT_STREQ(g_stCopiedPlayerSettings.a_szCarModel[1], "CAR7");
  EXPECT_EQ(g_stCopiedPlayerSettings.a_lControl[1], 1);
  // The page is copied as plain words, and the fuel set above is word 2 of player 1's race page.
  EXPECT_EQ(g_stCopiedPlayerSettings.aa_lSetupWords[1][2], 55);
}

} // namespace
