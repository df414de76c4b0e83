// The finish run at the race end: the computer cars still running are driven on, at two
// nominal frames a step, until they finish or 300 s of race time have passed; the cars that
// have finished drive on too (they roll on past the line instead of standing where the cars
// still running would hit them), a player's car that has not finished is left where it is,
// and a car that never finishes ends not classified.
#include <gtest/gtest.h>

#include <array>

#include "core/shell.h"
#include "race/classification.h"
#include "race/race_end.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "race/timing.h"
#include "tests/race/order/order_fixture.h"

namespace {

std::array<int32_t, 4> g_a_lDriven{};
// Far more steps than 300 s take: a run without its limit is ended here, and fails.
constexpr int32_t C_lRunaway = 20000;

void fn_vCountingDriver(stCompetitor *p_stComp) {
  const int32_t i = fn_lCompetitorIndex(p_stComp);
  if (i >= 0 && i < 4 && ++g_a_lDriven[static_cast<size_t>(i)] == C_lRunaway)
    g_a_stTimingRecord[i].ulFlags |= C_ulTimingFinished;
}

class FinishRunTest : public order_test::RaceOrderTest {
protected:
  void SetUp() override { order_test::fn_vMakeRing(&m_stNet, 72, 100, {24, 24, 24}); }
};

TEST_F(FinishRunTest, DrivesTheFieldButThePlayersRunningCarsFor300SecondsAtMost) {
  // Car 0 a player's car still running, car 1 a player's car that finished, car 2 a computer
  // car that finished, car 3 a computer car that never reaches the line.
  fn_vMakeField(2, 2);
  for (int32_t i = 0; i < 4; ++i) {
    stCompetitor &c = g_a_stCompetitor[i];
    c.pfn_vDriver = fn_vCountingDriver;
    c.pfn_vPhysics = nullptr;
    c.pfn_vDecision = nullptr;
  }
  g_a_stTimingRecord[1].ulFlags |= C_ulTimingFinished;
  g_a_stTimingRecord[2].ulFlags |= C_ulTimingFinished;
  g_a_lDriven = {};
  const uint8_t ucSavedMode = g_ucRaceMode;
  const int32_t bSavedCollisions = g_bCollisionsOff, lSavedStep = g_lNominalStep;
  const tdrReal rSavedTime = g_rRaceTime;
  g_ucRaceMode = static_cast<uint8_t>(ucSavedMode & ~4); // not a network race
  g_bCollisionsOff = 1;
  g_lNominalStep = 1092;
  g_rRaceTime = 100 * C_rOne;
  fn_vFinishRemainingCars();
  const tdrReal rEnd = g_rRaceTime;
  g_ucRaceMode = ucSavedMode;
  g_bCollisionsOff = bSavedCollisions;
  g_lNominalStep = lSavedStep;
  g_rRaceTime = rSavedTime;
  // Steps of 2 x 1092 until the clock has passed 100 + 300 s: 9003 of them.
  constexpr int32_t C_lSteps = (300 * C_rOne + 2 * 1092 - 1) / (2 * 1092);
  EXPECT_EQ(g_lFinishRunSteps, C_lSteps);
  EXPECT_GE(rEnd, 400 * C_rOne);
  EXPECT_LT(rEnd, 400 * C_rOne + 2 * 1092);
  EXPECT_EQ(g_a_lDriven[0], 0) << "a player's car still running is not driven";
  EXPECT_EQ(g_a_lDriven[1], C_lSteps) << "a player's car that finished rolls on";
  EXPECT_EQ(g_a_lDriven[2], C_lSteps) << "a computer car that finished rolls on";
  EXPECT_EQ(g_a_lDriven[3], C_lSteps) << "the computer car still running is driven";
  EXPECT_TRUE(fn_bTimingOut(3)) << "never finished: not classified";
  EXPECT_TRUE(fn_bTimingOut(0));
  EXPECT_FALSE(fn_bTimingOut(2));
}

} // namespace
