// Braking distances of the computer drivers and the braking-table run.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/race/drivers/drivers_fixture.h"

namespace {

constexpr tdrReal R(double d) { return static_cast<tdrReal>(std::lround(d * 65536.0)); }
double D(tdrReal r) { return r / 65536.0; }

TEST(DriverBraking, FormulasAgainstTheirClosedForms) {
  stCompetitor c{};
  c.aucSkill[2] = 38;
  struct stCase {
    double v;
  };
  for (double v : {0.0, 1.0, 10.0, 25.0, 50.0, 69.444}) {
    SCOPED_TRACE(v);
    EXPECT_NEAR(D(fn_rBrakingDistance(&c, R(v))), 0.0142822 * v * v + 0.457138 * v, 0.01);
    EXPECT_NEAR(D(fn_rReverseBrakingDistance(&c, R(v))), 0.0091553 * v * v + 0.289917 * v + 0.030518, 0.01);
    EXPECT_NEAR(D(fn_rSkilledBrakingDistance(&c, R(v))), 0.0142822 * v * v, 0.01);
    EXPECT_NEAR(D(fn_rPitStoppingDistance(&c, R(v))), 0.015411 * v * v, 0.01);
  }
  EXPECT_NEAR(D(fn_rBrakingDistance(&c, R(10))), 6.0, 0.01);
  EXPECT_NEAR(D(fn_rBrakingDistance(&c, R(50))), 58.6, 0.05);
  EXPECT_EQ(fn_rBrakingDistance(&c, 0), 0);
  EXPECT_EQ(fn_rReverseBrakingDistance(&c, 0), 2000);
  // Each point of skill below 38 adds 0.0142822 v; above 38 it shortens and goes negative below s - 38.
  c.aucSkill[2] = 28;
  EXPECT_NEAR(D(fn_rSkilledBrakingDistance(&c, R(20))), 0.0142822 * 20 * (20 + 10), 0.01);
  c.aucSkill[2] = 48;
  EXPECT_LT(fn_rSkilledBrakingDistance(&c, R(20)), R(0.0142822 * 400));
  EXPECT_LT(fn_rSkilledBrakingDistance(&c, R(5)), 0);
}

TEST(DriverBraking, TestControlWords) {
  EXPECT_EQ(fn_ulTestControlWord(1, 0x1234), C_ulDrvFullBrake);
  EXPECT_EQ(fn_ulTestControlWord(2, 0x1234), C_ulDrvFullThrottle);
  EXPECT_EQ(fn_ulTestControlWord(3, 0x8000), 0x80010u);
  EXPECT_EQ(fn_ulTestControlWord(0, 0xFFFF), 0xFFF10u);
}

class BrakingTableTest : public DriversTest {};

// The run measures from 0 up to 250 km/h in steps of 4 m/s; every distance it measured
// agrees with the stopping distance of a car braking at the rate the table implies,
// and it grows with the speed.
TEST_F(BrakingTableTest, TableOfTheRun) {
  fn_vLoad(1);
  int32_t a_lTable[C_lNbBrakingTableEntries] = {};
  fn_vRunBrakingTableTest(&g_a_stCompetitor[0], a_lTable, C_lNbBrakingTableEntries);
  const int32_t lLast = a_lTable[0];
  ASSERT_GE(lLast, 8) << "fewer than 8 speeds measured";
  EXPECT_LT(D(a_lTable[1]), 0.05); // from a standstill
  for (int32_t i = 2; i <= lLast; ++i) {
    SCOPED_TRACE(i);
    const double v = 4.0 * (i - 1);
    const double d = D(a_lTable[i]);
    EXPECT_GT(d, D(a_lTable[i - 1]));
    // Braking between 15 and 35 m/s2 on this car (its tyres hold 1.25 times their peak grip
    // along the wheel).
    EXPECT_GT(d, v * v / (2 * 35.0));
    EXPECT_LT(d, v * v / (2 * 15.0) + 2.0);
  }
  // The table against the drivers' formula D(v) up to 32 m/s: the racing car stops within
  // D (the formula's 0.46 s of reaction, 0.46 v, is more than its brakes take to bite), at
  // most 2 m and two fifths of D short of it.
  for (int32_t i = 2; i <= lLast; ++i) {
    const double v = 4.0 * (i - 1), dFormula = D(fn_rBrakingDistance(&g_a_stCompetitor[0], R(v)));
    std::printf("braking table %5.1f m/s: run %7.2f m, formula %7.2f m\n", v, D(a_lTable[i]), dFormula);
    if (v <= 32.0) {
      EXPECT_LE(D(a_lTable[i]), dFormula) << v;
      EXPECT_GE(D(a_lTable[i]), dFormula - 2.0 - 0.4 * dFormula) << v;
    }
  }
}

} // namespace
