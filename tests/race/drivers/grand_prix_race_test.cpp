// Computer cars on the Grand Prix circuit of the sample installation: a lone car's laps
// against the ideal line's own lap time, and a field of 22 completing its laps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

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
  m_lLaps = 3;
  fn_vRunRace(900);
  double dFastest = 1e9, dSlowest = 0, dFieldOff = 0, dDist = 0;
  int32_t lFinished = 0;
  for (int32_t i = 0; i < 22; ++i) {
    const stWatch &w = m_a_stWatch[i];
    if (w.dFinish >= 0) ++lFinished;
    dFastest = std::min(dFastest, w.dBestLap);
    dSlowest = std::max(dSlowest, w.dBestLap);
    dFieldOff += w.dOffRoad;
    dDist += w.dDistance;
    std::printf("car %2d: finish %7.2f s best lap %6.2f s off road %5.1f m laps %d\n", i, w.dFinish, w.dBestLap,
                w.dOffRoad, w.lCrossings - 1);
  }
  std::printf("22 cars: %d finished, best laps %.2f to %.2f s (%.1f %%), overtakes %d, reversals %d, retired %d, "
              "field off road %.3f\n",
              lFinished, dFastest, dSlowest, 100 * (dSlowest / dFastest - 1), m_lOvertakes, g_lStuckReversals,
              g_lStuckRetirements, dFieldOff / dDist);
  // A car the stuck watch gives up on (it parks on a verge of the long straight after
  // traffic pushed it there) is retired: every car completes two laps, all but one three.
  int32_t lFewest = 1000;
  for (const stWatch &w : m_a_stWatch) lFewest = std::min(lFewest, w.lCrossings - 1);
  EXPECT_GE(lFewest, 2);
  EXPECT_GE(lFinished, 21);
  EXPECT_LT(dFieldOff / dDist, 0.05);
}

} // namespace
