// Two machines race each other over the loopback transport: a car leaves the race on the
// machine that drives it, and the other machine, which times that car itself from what it
// shows, takes it out of its own classification when the car's records say so.
#include "race/classification.h"
#include "race/race_end.h"
#include "sim/damage.h"
#include "tests/net/lobby/race_cars_fixture.h"

namespace {

// The damage states B's computer car takes one after the other, and what A holds at the end.
struct stCase {
  std::vector<int32_t> a_lLevels;
  int32_t lLevel;
  bool bOut;
};

void PrintTo(const stCase &t, std::ostream *p_os) {
  *p_os << "levels";
  for (int32_t l : t.a_lLevels) *p_os << " " << l;
}

class NetRaceClassifyTest : public NetRaceCarsTest, public ::testing::WithParamInterface<stCase> {
protected:
  void TearDown() override {
    // The classification is the process's: a race of no car leaves nothing of it behind.
    g_lNbCompetitors = 0;
    fn_vInitClassification();
    NetRaceCarsTest::TearDown();
  }
};

TEST_P(NetRaceClassifyTest, ACarItsMachineTakesOutOfTheRaceIsOutOfTheOtherMachinesClassification) {
  const stCase &t = GetParam();
  fn_vMeet();
  if (HasFatalFailure()) return;
  // A's cars are 0 and 2, B's 1 and 3; A times them all.
  fn_vStartRace(0, {10, 20, 30, 40});
  fn_vStartRace(1, {10, 20, 30, 40});
  fn_vOn(0);
  fn_vInitClassification();
  ASSERT_EQ(g_a_stClassificationEntry[3].lState, C_lEntryRunning);
  for (int32_t lLevel : t.a_lLevels) {
    fn_vOn(1);
    g_a_stCompetitor[3].lFailureLevel = lLevel;
    // A few messages: a damage state goes out in the next ones after it changed.
    for (int k = 0; k < 4; ++k) {
      fn_vOn(1);
      fn_vSetClock(g_ulNetWorldClock + 100);
      MULTI_fn_ucPollNetwork(C_ucMultiPollRace);
      fn_vPumpAll(2);
      fn_vOn(0);
      MULTI_fn_ucPollNetwork(C_ucMultiPollRace);
    }
  }
  fn_vOn(0);
  EXPECT_EQ(g_a_stCompetitor[3].lFailureLevel, t.lLevel);
  EXPECT_EQ(g_a_stClassificationEntry[3].lState, t.bOut ? C_lEntryOut : C_lEntryRunning);
  EXPECT_EQ(g_stClassification.lNbRunning, t.bOut ? 3 : 4);
  // B's other car and A's own stay in the race.
  for (int32_t k : {0, 1, 2}) EXPECT_EQ(g_a_stClassificationEntry[k].lState, C_lEntryRunning) << k;
}

// This machine's physics of a car it only shows (its suspension, its fuel) takes that car out
// of nothing: its own cars it does take out.
TEST_F(NetRaceClassifyTest, ThisMachineTakesOnlyItsOwnCarsOutOfTheRace) {
  fn_vMeet();
  if (HasFatalFailure()) return;
  fn_vStartRace(0, {10, 20, 30, 40});
  fn_vOn(0);
  fn_vInitClassification();
  // A's cars are 0 and 2, B's 1 and 3: each goes out as a car out of fuel does here.
  for (int32_t k = 0; k < C_lCars; ++k) fn_vCarOut(&g_a_stCompetitor[k], false);
  for (int32_t k = 0; k < C_lCars; ++k) {
    const bool bOwn = k == 0 || k == 2;
    EXPECT_EQ(g_a_stClassificationEntry[k].lState, bOwn ? C_lEntryOut : C_lEntryRunning) << k;
    EXPECT_EQ(fn_bCompetitorOut(k), bOwn) << k;
  }
  EXPECT_EQ(g_stClassification.lNbRunning, 2);
}

INSTANTIATE_TEST_SUITE_P(States, NetRaceClassifyTest,
                         ::testing::Values(stCase{{1}, 1, false}, stCase{{2}, 2, false}, stCase{{3}, 3, true},
                                           stCase{{1, 3}, 3, true}, stCase{{2, 3}, 3, true}, stCase{{1, 2}, 2, false}));

} // namespace
