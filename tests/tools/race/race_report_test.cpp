// The race program's report: the status of each car names why a car that did not finish
// is out of the race.
#include <gtest/gtest.h>

#include <string>

#include "race/driver.h"
#include "race/pit.h"
#include "race/timing.h"
#include "tools/race/race_report.h"

namespace {

// The finished flag outranks everything: the last case is retired at failure level 3 and still
// reads "finished". Without it the failure level comes before the driver's state, so level 3 reads
// as a breakdown even in the drive state, while a retired car at level 0 or 2 counts as withdrawn.
TEST(RaceReport, AStatusNamesWhyACarIsOut) {
  struct stCase {
    const char *szName;
    uint32_t ulDriverState;
    int32_t lFailureLevel;
    bool bFinished;
    const char *szStatus;
  };
  const stCase a_stCases[] = {
      {"broken down, its driver retired it", C_ulDrvRetired, 3, false,
       "retired: breakdown or damage put it out of the race"},
      {"broken down, still in its driver's hands", C_ulDrvDrive, 3, false,
       "retired: breakdown or damage put it out of the race"},
      {"withdrawn while sound", C_ulDrvRetired, 0, false, "retired: withdrawn by its driver"},
      {"withdrawn with a minor fault", C_ulDrvRetired, 2, false, "retired: withdrawn by its driver"},
      {"running", C_ulDrvDrive, 0, false, "not classified: still running at the time limit"},
      {"finished, then parked", C_ulDrvRetired, 3, true, "finished"},
  };
  for (const stCase &k : a_stCases) {
    stCompetitor &c = g_a_stCompetitor[0];
    // Clear the slot before setting the state; the other way round would wipe it, and without the
    // clear a case would inherit the one before.
    c = stCompetitor{};
    fn_vSetDriverState(&c, k.ulDriverState);
    c.lFailureLevel = k.lFailureLevel;
    g_a_stTimingRecord[0] = stTimingRecord{};
    if (k.bFinished) g_a_stTimingRecord[0].ulFlags = C_ulTimingFinished;
    EXPECT_EQ(std::string(RAC_fn_szStatus(0)), k.szStatus) << k.szName;
  }
  // The tables are global, so slot 0 is emptied for whichever test runs next.
  g_a_stCompetitor[0] = stCompetitor{};
  g_a_stTimingRecord[0] = stTimingRecord{};
}

// The last two cases carry the same flags and differ only in the car's index, so the flags alone
// cannot settle the kind. With one race human, index 0 is "human" and index 1 is "computer".
TEST(RaceReport, APlayersCarIsHumanWhoeverDrivesIt) {
  struct stCase {
    const char *szName;
    int32_t lComp;
    uint32_t ulFlags;
    int32_t lComputerDrivesPlayer;
    const char *szKind;
  };
  const stCase a_stCases[] = {
      {"the player driving", 0, C_ulCompHuman, 0, "human"},
      {"the computer through the pit lane", 0, C_ulCompComputer, 1, "human"},
      {"finished, brought home by the computer", 0, C_ulCompComputer, 0, "human"},
      {"a computer driver's car", 1, C_ulCompComputer, 0, "computer"},
  };
  g_lNbRaceHumans = 1;
  for (const stCase &k : a_stCases) {
    stCompetitor &c = g_a_stCompetitor[k.lComp];
    c = stCompetitor{};
    c.ulFlags = k.ulFlags;
    c.lComputerDrivesPlayer = k.lComputerDrivesPlayer;
    EXPECT_EQ(std::string(RAC_fn_szKind(k.lComp)), k.szKind) << k.szName;
    c = stCompetitor{};
  }
  g_lNbRaceHumans = 0;
}

TEST(RaceReport, APlayersCarGivenBackAtThePitExitIsTakenAgain) {
  g_lNbRaceHumans = 1;
  g_lNbCompetitors = 1;
  g_bPitBoxesReady = 1;
  stCompetitor &c = g_a_stCompetitor[0];
  c = stCompetitor{};
  c.ulFlags = C_ulCompHuman;
  g_a_stTimingRecord[0] = stTimingRecord{};
  EXPECT_EQ(RAC_fn_lKeepHumansWithComputer(), 1);
  EXPECT_TRUE(fn_bIsComputerCar(&c));
  // A second call finds the car already with the computer and returns 0.
  EXPECT_EQ(RAC_fn_lKeepHumansWithComputer(), 0);
  // Through the lane and out: the exit gives the car back to its player.
  c.lState = 3;
  fn_vPitExit(&c);
  ASSERT_TRUE(fn_bIsHumanCar(&c));
  EXPECT_EQ(RAC_fn_lKeepHumansWithComputer(), 1);
  EXPECT_TRUE(fn_bIsComputerCar(&c));
  // A player who has finished is left alone.
  c.ulFlags = C_ulCompHuman;
  g_a_stTimingRecord[0].ulFlags = C_ulTimingFinished;
  EXPECT_EQ(RAC_fn_lKeepHumansWithComputer(), 0);
  c = stCompetitor{};
  g_a_stTimingRecord[0] = stTimingRecord{};
  g_bPitBoxesReady = 0;
  g_lNbCompetitors = 0;
  g_lNbRaceHumans = 0;
}

} // namespace
