// Races of computer cars on the sample circuit: a lone car's laps against the ideal
// line's own lap time, a 5-lap race of 22 cars, the same result for the same start,
// and three cars following, overtaking and giving way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/race/drivers/drivers_fixture.h"

namespace {

class DriversRaceTest : public DriversTest {
protected:
  static uint64_t fn_ullHashAll() {
    uint64_t h = 1469598103934665603ull;
    for (int32_t i = 0; i < g_lNbCompetitors; ++i) h = DRV_fn_ullHashCar(g_ax_stCars[i], h);
    return h;
  }
  // A lone computer car's three laps on the empty circuit.
  stWatch fn_stLoneCar() {
    fn_vLoad(1);
    m_lLaps = 3;
    fn_vRunRace(400);
    m_lLaps = 5;
    return m_a_stWatch[0];
  }
};

TEST_F(DriversRaceTest, LoneCarLapsNearTheIdealLine) {
  const stWatch w = fn_stLoneCar();
  const double dIdeal = fn_dIdealLapTime();
  std::printf("lone car: best lap %.2f s, ideal line %.2f s, finished %.1f s, off road %.1f of %.0f m, "
              "reversals %d\n",
              w.dBestLap, dIdeal, w.dFinish, w.dOffRoad, w.dDistance, g_lStuckReversals);
  ASSERT_GE(w.dFinish, 0) << "the lone car did not finish 3 laps";
  EXPECT_LT(std::abs(w.dBestLap - dIdeal) / dIdeal, 0.10);
  EXPECT_LT(w.dOffRoad / w.dDistance, 0.02);
}

TEST_F(DriversRaceTest, TwentyTwoCarsRaceFiveLaps) {
  const double dLoneBest = fn_stLoneCar().dBestLap;
  fn_vLoad(22);
  fn_vRunRace(1200);
  double dWinner = 1e9, dWinnerBest = 0, dOff = 0, dDist = 0, dFieldOff = 0;
  int32_t lFinished = 0;
  for (int32_t i = 0; i < 22; ++i) {
    const stWatch &w = m_a_stWatch[i];
    if (w.dFinish >= 0) ++lFinished;
    if (w.dFinish >= 0 && w.dFinish < dWinner) dWinner = w.dFinish, dWinnerBest = w.dBestLap;
    dOff = std::max(dOff, w.dOffRoad / std::max(w.dDistance, 1.0));
    dFieldOff += w.dOffRoad;
    dDist += w.dDistance;
    std::printf("car %2d: finish %7.2f s best lap %6.2f s off road %5.1f m laps %d\n", i, w.dFinish, w.dBestLap,
                w.dOffRoad, w.lCrossings - 1);
  }
  std::printf("22 cars: %d finished, winner %.2f s best lap %.2f s, overtakes %d, reversals %d, retired %d, "
              "worst off-road share %.3f, field %.3f\n",
              lFinished, dWinner, dWinnerBest, m_lOvertakes, g_lStuckReversals, g_lStuckRetirements, dOff,
              dFieldOff / dDist);
  // Every car finishes (this race rolls no failures) and none is retired by the stuck
  // watch; over the field, cars keep to the road.
  EXPECT_EQ(lFinished, 22);
  EXPECT_EQ(g_lStuckRetirements, 0);
  EXPECT_LT(dFieldOff / dDist, 0.05);
  EXPECT_GE(m_lOvertakes, 10);
  std::printf("lone car's best lap %.2f s\n", dLoneBest);
  EXPECT_LT(std::abs(dWinnerBest - dLoneBest) / dLoneBest, 0.08);
}

// The same start gives the same race: this test run again in two fresh processes gives
// the same state of every car and the same distances after 40 s.
TEST_F(DriversRaceTest, SameStartSameRace) {
  if (std::getenv("ZARN_DRIVERS_RACE_ONCE")) {
    fn_vLoad(22);
    while (g_rRaceTime < 40 * C_rOne) fn_vStepAndWatch();
    std::printf("hash=%016llx", static_cast<unsigned long long>(fn_ullHashAll()));
    for (const stWatch &w : m_a_stWatch) std::printf(" %.0f", w.dDistance);
    std::printf("\n");
    return;
  }
  const std::string szSelf = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string szCommand = "ZARN_DRIVERS_RACE_ONCE=1 \"" + szSelf +
                                "\" --gtest_filter=DriversRaceTest.SameStartSameRace 2>/dev/null | grep '^hash='";
  std::string a_szOut[2];
  for (std::string &szOut : a_szOut) {
    FILE *p_xPipe = popen(szCommand.c_str(), "r");
    ASSERT_NE(p_xPipe, nullptr);
    char a_cLine[512] = {};
    while (std::fgets(a_cLine, sizeof a_cLine, p_xPipe)) szOut += a_cLine;
    pclose(p_xPipe);
  }
  std::printf("%s", a_szOut[0].c_str());
  ASSERT_FALSE(a_szOut[0].empty());
  EXPECT_EQ(a_szOut[0], a_szOut[1]);
}

} // namespace
