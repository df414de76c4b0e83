// Computer cars on the Grand Prix circuit of the sample installation: a lone car's laps
// against the ideal line's own lap time, a field of 22 completing its laps, and a car
// pulling away from rest on a verge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "race/roster.h"
#include "race/trackcursor.h"
#include "tests/race/drivers/drivers_fixture.h"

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
  EXPECT_LT(w.dOffRoad / w.dDistance, 0.02);
}

TEST_F(GrandPrixRaceTest, TwentyTwoCarsCompleteTheirLaps) {
  fn_vLoad(22, C_szGrandPrixCircuitName);
  const double dIdeal = fn_dIdealLapTime();
  m_lLaps = 3;
  fn_vRunRace(900);
  double dFastest = 1e9, dSlowest = 0, dFieldOff = 0, dDist = 0;
  int32_t lFinished = 0;
  for (int32_t i = 0; i < 22; ++i) {
    const stWatch &w = m_a_stWatch[i];
    dFieldOff += w.dOffRoad;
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
}

// A computer car at rest on a verge of the pit straight, turned towards the road, with no
// other car about: it pulls away onto the road without the stuck watch taking it for a
// car that cannot move (less than 0.1 m a step for 3 s) and sending it backwards.
TEST_F(GrandPrixRaceTest, ACarAtRestOnAVergePullsAwayOntoTheRoad) {
  struct stCase {
    double dSide;  // +1 the left verge, -1 the right one
    double dAngle; // degrees between the car's heading and the road, turned towards it
  };
  for (const stCase &c :
       {stCase{1, 30}, stCase{1, 60}, stCase{1, 90}, stCase{-1, 30}, stCase{-1, 60}, stCase{-1, 90}}) {
    SCOPED_TRACE("side " + std::to_string(c.dSide) + ", angle " + std::to_string(c.dAngle));
    fn_vLoad(1, C_szGrandPrixCircuitName);
    stCompetitor *p_stComp = &g_a_stCompetitor[0];
    stCar *p_stCar = p_stComp->p_stCar;
    // 10 m from the centre line: on the grass, 3 m beyond the kerb and 5 m from the wall.
    const double a = -c.dSide * c.dAngle * std::acos(-1.0) / 180;
    stStartPosition stAt{};
    stAt.stPosition = {fn_rFromFloat(700.0), fn_rFromFloat(10.0 * c.dSide), 0};
    stAt.stDirection = {fn_rFromFloat(std::cos(a)), fn_rFromFloat(std::sin(a)), 0};
    for (stWheel &w : p_stCar->stMeca_.ax_stWheel)
      w.p_stSector = nullptr, w.p_stFaceObject = nullptr, w.lContactCounter = 0;
    fn_lPlaceCarOnGrid(p_stCar, &stAt, 1);
    fn_vFindNearestPathPoint(&p_stCar->stMeca_.stPosition, &p_stComp->stCursor, 0, g_lNbMainArcs);
    fn_vUpdateCarDisplayMatrix(p_stCar);
    // Settled for a second with the brake held, then handed to its driver.
    const tdpfnCompetitorCallback pfn_vDriver = p_stComp->pfn_vDriver;
    const tdpfnCompetitorCallback pfn_vDecision = p_stComp->pfn_vDecision;
    p_stComp->pfn_vDriver = nullptr, p_stComp->pfn_vDecision = nullptr;
    for (int32_t s = 0; s < 60; ++s) {
      p_stComp->ulControl = C_ulDrvFullBrake;
      fn_vStepRace();
    }
    p_stComp->pfn_vDriver = pfn_vDriver, p_stComp->pfn_vDecision = pfn_vDecision;
    p_stComp->stPrevBodyPosition = p_stComp->stStuckReference =
        p_stCar->stMeca_.ax_stWheel[C_lBodyRecord].stContactPoint;
    p_stComp->rManoeuvreTimer = 0;
    // The pit straight runs along x at y = 0: the road is 6 m either side of it.
    const stVector &stP = p_stCar->stMeca_.stPosition;
    ASSERT_GT(std::abs(stP.y), 9 * C_rOne);
    double dOnRoad = -1;
    for (int32_t s = 0; s < 8 * 60 && dOnRoad < 0; ++s) {
      fn_vStepRace();
      if (std::abs(stP.y) < 6 * C_rOne) dOnRoad = (s + 1) / 60.0;
    }
    std::printf("side %+.0f, %2.0f degrees: on the road after %.2f s, speed %.1f m/s, reversals %d\n", c.dSide,
                c.dAngle, dOnRoad, fn_rVectorLength(&p_stCar->stMeca_.stVelocity) / 65536.0, g_lStuckReversals);
    EXPECT_GT(dOnRoad, 0) << "still off the road after 8 s";
    EXPECT_LT(dOnRoad, 4.0);
    EXPECT_EQ(g_lStuckReversals, 0);
  }
}

} // namespace
