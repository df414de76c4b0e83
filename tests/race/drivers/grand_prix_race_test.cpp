// Computer cars on the Grand Prix circuit of the sample installation: a lone car's laps
// against the ideal line's own lap time, a field of 22 completing its laps, and the same
// field on equal cars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tests/race/drivers/drivers_fixture.h"
#include "tools/writers/roster_writer.h"
#include "tools/writers/settings_writer.h"
#include "tools/writers/setup_writer.h"

namespace {

class GrandPrixRaceTest : public DriversTest {};

TEST_F(GrandPrixRaceTest, ALoneCarLapsNearTheIdealLine) {
  fn_vLoad(1, C_szGrandPrixCircuitName);
  ASSERT_STREQ(g_szCircuitName, C_szGrandPrixCircuitName);
  m_lLaps = 3;
  fn_vRunRace(600);
  const stWatch &w = m_a_stWatch[0];
  const double dIdeal = fn_dIdealLapTime(), dBuilt = WRT_fn_dIdealLapTime(WRT_fn_stGrandPrixLayout());
  std::printf("lone car: best lap %.2f s, ideal line %.2f s (builder %.2f s), finished %.1f s, off road %.1f of "
              "%.0f m, reversals %d\n",
              w.dBestLap, dIdeal, dBuilt, w.dFinish, w.dOffRoad, w.dDistance, g_lStuckReversals);
  ASSERT_GE(w.dFinish, 0) << "the lone car did not finish 3 laps";
  // The line's points sample the builder's speeds every 10 m.
  EXPECT_LT(std::abs(dIdeal - dBuilt) / dBuilt, 0.01);
  EXPECT_LT(std::abs(w.dBestLap - dIdeal) / dIdeal, 0.10);
  // The car follows its line: no more than 2 % slower than the line's own lap (braking
  // for the first entry arc of each bend instead of the bend, it was 7 % slower).
  EXPECT_LT(w.dBestLap / dIdeal, 1.02);
  EXPECT_LT(w.dOffRoad / w.dDistance, 0.02);
}

// A computer car stopped on the grass of the pit straight's outer verge (4 m beyond the
// kerb), turned towards the road by 30, 60 and 90 degrees, as a push leaves it: it pulls
// away forwards and is back on the road at 50 km/h, heading along it, within 6 s, never
// reversing (it used to crawl from the engine's idle torque until the stuck watch sent it
// backwards).
TEST_F(GrandPrixRaceTest, ACarStoppedOnTheGrassRejoinsForwards) {
  constexpr double C_dPi = 3.14159265358979;
  for (const double dDegrees : {30.0, 60.0, 90.0}) {
    SCOPED_TRACE(dDegrees);
    fn_vLoad(1, C_szGrandPrixCircuitName);
    const double a = dDegrees * C_dPi / 180;
    stStartPosition stAt{};
    stAt.stPosition = {fn_rFromFloat(600), fn_rFromFloat(-11), 0};
    stAt.stDirection = {fn_rFromFloat(std::cos(a)), fn_rFromFloat(std::sin(a)), 0};
    stCar *p_stCar = &g_ax_stCars[0];
    for (stWheel &w : p_stCar->stMeca_.ax_stWheel) w.p_stSector = nullptr, w.p_stFaceObject = nullptr;
    fn_lPlaceCarOnGrid(p_stCar, &stAt, 1);
    stCompetitor &c = g_a_stCompetitor[0];
    c.stCursor = {};
    fn_vFindNearestPathPoint(&p_stCar->stMeca_.stPosition, &c.stCursor, 0, g_lNbMainArcs);
    c.stPrevBodyPosition = c.stStuckReference = p_stCar->stMeca_.ax_stWheel[C_lBodyRecord].stContactPoint;
    fn_vUpdateCarDisplayMatrix(p_stCar);
    const stMeca &m = p_stCar->stMeca_;
    double dRejoined = -1;
    int32_t lReverseSteps = 0;
    while (g_rRaceTime < 15 * C_rOne && dRejoined < 0) {
      fn_vStepAndWatch();
      if (m.ucGear == C_ucGearReverse) ++lReverseSteps;
      // On the road, its outline inside both edges, heading along it at 50 km/h or more.
      const double v = m.ax_rFreeMotion[C_lFreeSpeed] / 65536.0;
      if (c.rLeftMargin >= 0 && c.rRightMargin >= 0 && c.ucAligned && v > 50 / 3.6) dRejoined = g_rRaceTime / 65536.0;
    }
    std::printf("stopped on the grass turned %.0f deg: back on the road at speed after %.2f s, %d steps in "
                "reverse, %d reversals\n",
                dDegrees, dRejoined, lReverseSteps, g_lStuckReversals);
    EXPECT_GE(dRejoined, 0);
    EXPECT_LT(dRejoined, 6.0);
    EXPECT_EQ(g_lStuckReversals, 0);
    EXPECT_EQ(lReverseSteps, 0);
  }
}

TEST_F(GrandPrixRaceTest, TwentyTwoCarsCompleteTheirLaps) {
  fn_vLoad(22, C_szGrandPrixCircuitName);
  const double dIdeal = fn_dIdealLapTime();
  m_lLaps = 3;
  fn_vRunRace(900);
  double dFastest = 1e9, dSlowest = 0, dFieldOff = 0, dDist = 0;
  int32_t lFinished = 0, lLeftTheRoad = 0;
  double dMostOffRoad = 0;
  for (int32_t i = 0; i < 22; ++i) {
    const stWatch &w = m_a_stWatch[i];
    dFieldOff += w.dOffRoad;
    lLeftTheRoad += w.dOffRoad > 0 ? 1 : 0;
    dMostOffRoad = std::max(dMostOffRoad, w.dOffRoad);
    dDist += w.dDistance;
    std::printf("car %2d: finish %7.2f s best lap %6.2f s off road %5.1f m laps %d\n", i, w.dFinish, w.dBestLap,
                w.dOffRoad, w.lCrossings - 1);
    if (w.dFinish < 0) continue;
    ++lFinished;
    dFastest = std::min(dFastest, w.dBestLap);
    dSlowest = std::max(dSlowest, w.dBestLap);
  }
  std::printf("22 cars: %d finished, their best laps %.2f to %.2f s (%.1f %%), ideal line %.2f s, overtakes %d, "
              "reversals %d, retired %d, field off road %.3f\n",
              lFinished, dFastest, dSlowest, 100 * (dSlowest / dFastest - 1), dIdeal, m_lOvertakes, g_lStuckReversals,
              g_lStuckRetirements, dFieldOff / dDist);
  // Cars the stuck watch gives up on (parked on a verge of a long straight after traffic
  // pushed them there) are retired: not every car finishes yet. The finishers lap near
  // the ideal line's time, within the spread of the field's teams and skills.
  EXPECT_GE(lFinished, 16);
  EXPECT_LT(std::abs(dFastest - dIdeal) / dIdeal, 0.10);
  EXPECT_LT(dSlowest / dFastest, 1.15);
  EXPECT_LT(dFieldOff / dDist, 0.05);
  // In traffic the cars keep to the road and none spins: a car close behind another swerves
  // no harder than a 1.5 g swerve from its aim (choosing freely among the gaps beside the
  // car ahead, 12 of the 22 ran off the road, one for 140 m, and three were backed out by
  // the stuck watch).
  EXPECT_LE(lLeftTheRoad, 2);
  EXPECT_LE(dMostOffRoad, 20.0);
  EXPECT_EQ(g_lStuckReversals, 0);
}

// The same field with every car on the same set-up and engine (the sample teams differ
// by 1 % of power each): the drivers' best laps lie within 5 % of each other.
class GrandPrixEqualCarsTest : public DriversTest {
protected:
  static void SetUpTestSuite() {
    DriversTest::SetUpTestSuite();
    ASSERT_TRUE(WRT_fn_bWriteSetupFile(
        WRT_fn_szDataPath(fn_szInstall(), std::string(C_szGrandPrixCircuitName) + ".CRS", eDataKindVoitures),
        WRT_fn_a_stFieldSetups(WRT_fn_stSampleRoster(11), eWrtWingsHighDownforce, false)));
  }
};

// Each of the 22 drivers alone on the circuit in the same car: their best laps lie within
// 5 % of each other (the drivers differ in braking skill, from 30 down to 10).
TEST_F(GrandPrixEqualCarsTest, EachDriverAloneLapsWithinFivePercentOfTheOthers) {
  double dFastest = 1e9, dSlowest = 0;
  for (int32_t k = 0; k < 22; ++k) {
    fn_vLoad(1, C_szGrandPrixCircuitName);
    ASSERT_GE(g_lNbCircuitProfiles, 22);
    const stComputerDriverProfile &stP = g_a_stComputerDriverProfile[k];
    stCompetitor &stComp = g_a_stCompetitor[0];
    stComp.lProfile0 = stP.lProfile0;
    stComp.aucSkill[0] = stP.ucStyle, stComp.aucSkill[1] = stP.ucStyle2;
    stComp.aucSkill[2] = stP.ucBrakingSkill, stComp.aucSkill[3] = stP.ucReliability;
    stComp.lProfile1 = stP.lProfile1;
    m_lLaps = 3;
    fn_vRunRace(600);
    const stWatch &w = m_a_stWatch[0];
    std::printf("driver %2d (braking skill %2d) alone: best lap %6.2f s, finished %7.2f s\n", k, stP.ucBrakingSkill,
                w.dBestLap, w.dFinish);
    EXPECT_GE(w.dFinish, 0) << "driver " << k << " did not finish 3 laps";
    dFastest = std::min(dFastest, w.dBestLap);
    dSlowest = std::max(dSlowest, w.dBestLap);
  }
  std::printf("drivers alone: best laps %.2f to %.2f s (%.1f %%)\n", dFastest, dSlowest,
              100 * (dSlowest / dFastest - 1));
  EXPECT_LT(dSlowest / dFastest, 1.05);
}

TEST_F(GrandPrixEqualCarsTest, BestLapsLieWithinFivePercentOfEachOther) {
  fn_vLoad(22, C_szGrandPrixCircuitName);
  // The cars are equal: the same engine curve and friction as car 0.
  const stMeca &m0 = g_ax_stCars[0].stMeca_;
  ASSERT_NE(m0.p_curEngineCurve, nullptr);
  for (int32_t i = 1; i < 22; ++i) {
    const stMeca &m = g_ax_stCars[i].stMeca_;
    ASSERT_NE(m.p_curEngineCurve, nullptr);
    EXPECT_EQ(m.lEngineFriction, m0.lEngineFriction) << "car " << i;
    for (size_t k = 0; k < std::size(m0.p_curEngineCurve->a_fSample); ++k)
      EXPECT_EQ(m.p_curEngineCurve->a_fSample[k], m0.p_curEngineCurve->a_fSample[k]) << "car " << i << " sample " << k;
  }
  const double dIdeal = fn_dIdealLapTime();
  m_lLaps = 3;
  fn_vRunRace(900);
  double dFastest = 1e9, dSlowest = 0;
  int32_t lFinished = 0;
  for (int32_t i = 0; i < 22; ++i) {
    const stWatch &w = m_a_stWatch[i];
    std::printf("car %2d: finish %7.2f s best lap %6.2f s laps %d\n", i, w.dFinish, w.dBestLap, w.lCrossings - 1);
    if (w.dFinish < 0) continue;
    ++lFinished;
    dFastest = std::min(dFastest, w.dBestLap);
    dSlowest = std::max(dSlowest, w.dBestLap);
  }
  const double dLap = g_uwLapStamp; // metres
  std::printf("equal cars: %d finished, best laps %.2f to %.2f s (%.1f %%), fastest %.1f km/h on %.0f m; ideal line "
              "%.2f s; reversals %d, retired %d\n",
              lFinished, dFastest, dSlowest, 100 * (dSlowest / dFastest - 1), 3.6 * dLap / dFastest, dLap, dIdeal,
              g_lStuckReversals, g_lStuckRetirements);
  EXPECT_EQ(lFinished, 22);
  EXPECT_EQ(g_lStuckReversals, 0) << "no car spun or stopped off the road";
  EXPECT_LT(dSlowest / dFastest, 1.05);
  EXPECT_LT(std::abs(dFastest - dIdeal) / dIdeal, 0.10);
}

} // namespace
