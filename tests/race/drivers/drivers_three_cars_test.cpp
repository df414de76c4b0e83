// Three computer cars on the sample circuit: a car that closes on a slower car follows
// it, then passes it; the slower car, failing, gives way to the faster cars behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "race/roster.h"
#include "tests/race/drivers/drivers_fixture.h"

namespace {

class DriversThreeCarsTest : public DriversTest {
protected:
  // Puts car i at rest at (x, y) on the start straight, heading along it.
  static void fn_vPut(int32_t i, double x, double y) {
    stStartPosition stAt{};
    stAt.stPosition = {fn_rFromFloat(x), fn_rFromFloat(y), 0};
    stAt.stDirection = {C_rOne, 0, 0};
    stCar *p_stCar = &g_ax_stCars[i];
    fn_lPlaceCarOnGrid(p_stCar, &stAt, 1);
    stCompetitor &c = g_a_stCompetitor[i];
    c.stCursor = {};
    fn_vFindNearestPathPoint(&p_stCar->stMeca_.stPosition, &c.stCursor, 0, g_lNbMainArcs);
    c.stPrevBodyPosition = c.stStuckReference = p_stCar->stMeca_.ax_stWheel[C_lBodyRecord].stContactPoint;
    fn_vUpdateCarDisplayMatrix(p_stCar);
  }
  static double fn_dX(int32_t i) { return g_ax_stCars[i].stMeca_.stPosition.x / 65536.0; }
};

TEST_F(DriversThreeCarsTest, FollowOvertakeAndGiveWay) {
  fn_vLoad(3);
  // Car 1 ahead has a failure: its throttle is cut above 60 km/h and it keeps to a side.
  fn_vPut(1, 190, 0);
  fn_vPut(0, 140, 0);
  fn_vPut(2, 100, 0);
  g_a_stCompetitor[1].lFailureLevel = 2;
  bool bFollowed = false, bPassed = false, bGaveWay = false;
  double dFollowTime = 0;
  int32_t lPassedBy = 0;
  for (int32_t s = 0; s < 60 * 40 && !(bPassed && lPassedBy == 2); ++s) {
    fn_vStepAndWatch();
    const stWatch &w0 = m_a_stWatch[0], &w1 = m_a_stWatch[1], &w2 = m_a_stWatch[2];
    const double dGap01 = w1.dDistance - w0.dDistance;
    // Following: behind the slow car and close, with it marked ahead.
    const uint32_t ulCode = (g_a_ulCarRelations[0].ulLow >> 2) & 3;
    if (!bPassed && dGap01 > 0 && dGap01 < 30 && ulCode == 3) {
      dFollowTime += 1 / 60.0;
      bFollowed = bFollowed || g_a_stCompetitor[0].lArcSpeed == -1 || dFollowTime > 1.0;
    }
    if (dGap01 < -10) bPassed = true;
    // Giving way: the failing car keeps away from the line while a faster car closes on it.
    const double dGap12 = w1.dDistance - w2.dDistance;
    if (dGap12 > 0 && dGap12 < 15 && std::abs(g_a_stCompetitor[1].rLateralOffset) > C_rOne) bGaveWay = true;
    lPassedBy = (w0.dDistance > w1.dDistance + 10 ? 1 : 0) + (w2.dDistance > w1.dDistance + 10 ? 1 : 0);
  }
  std::printf("followed %.2f s, passed %d, gave way %d, passed by %d, impacts %.2f %.2f %.2f\n", dFollowTime, bPassed,
              bGaveWay, lPassedBy, g_a_stCompetitor[0].rLastImpactTime / 65536.0,
              g_a_stCompetitor[1].rLastImpactTime / 65536.0, g_a_stCompetitor[2].rLastImpactTime / 65536.0);
  EXPECT_TRUE(bFollowed);
  EXPECT_TRUE(bPassed);
  EXPECT_TRUE(bGaveWay);
  EXPECT_EQ(lPassedBy, 2);
  // Nobody touched.
  for (int32_t i = 0; i < 3; ++i) EXPECT_LT(g_a_stCompetitor[i].rLastImpactTime, 0) << i;
}

} // namespace
