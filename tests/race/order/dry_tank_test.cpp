// A player's car whose tank runs dry: it may still roll into the pit lane, where the crew
// refuels it; once it stands still outside the lane it is out of the race, and the race,
// which waits for its players, can end.
#include "tests/race/order/order_fixture.h"

#include <gtest/gtest.h>

#include "race/race_end.h"
#include "race/race_state.h"
#include "sim/engine.h"

using namespace order_test;

namespace {

TEST_F(RaceOrderTest, APlayersDryCarIsOutOnceItStandsOutsideThePitLaneAndTheRaceCanEnd) {
  struct stCase {
    const char *szName;
    bool bComputerDrives;
    int32_t lInPitLane, lState;
    double dSpeed; // m/s
    bool bOut;
  } a_stCases[] = {
      {"rolling on the circuit", false, 0, 0, 3.0, false},
      {"standing on the circuit", false, 0, 0, 0.2, true},
      {"standing in the pit lane", false, 1, 1, 0.0, false},
      {"standing in its box", false, 1, 5, 0.0, false},
      {"driven by the computer, standing on the circuit", true, 0, 0, 0.0, true},
      {"driven by the computer, rolling on the circuit", true, 0, 0, 1.0, false},
  };
  g_bStartSettling = 0;
  g_ucGameType = 1;
  g_ucGameMode = 1;
  for (const stCase &k : a_stCases) {
    SCOPED_TRACE(k.szName);
    fn_vMakeField(1, 1);
    stCompetitor &c = g_a_stCompetitor[0];
    c.lComputerDrivesPlayer = k.bComputerDrives ? 1 : 0;
    if (k.bComputerDrives) c.ulFlags = C_ulCompComputer;
    c.lInPitLane = k.lInPitLane;
    c.lState = k.lState;
    stMeca &m = s_a_stCars[0].stMeca_;
    m.rFuel = -1;
    m.stVelocity = {fn_rFromFloat(k.dSpeed), 0, 0};
    ASSERT_FALSE(fn_bRaceEndReached()) << "the race waits for its player";
    fn_vBurnFuel(&m, 0);
    EXPECT_EQ(m.rFuel, -1) << "a dry tank burns nothing";
    EXPECT_EQ(fn_bCompetitorOut(0), k.bOut);
    EXPECT_EQ(c.lFailureLevel, k.bOut ? 3 : 0);
    EXPECT_EQ(fn_bRaceEndReached(), k.bOut) << "the computer car is still running";
    c.lComputerDrivesPlayer = c.lInPitLane = c.lState = 0;
  }
}

} // namespace
