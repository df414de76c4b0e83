// Mechanical failures: rates from reliability and wear, the 10-second rolls, the
// effects of each kind, the gearbox's progressive failure and whole races with failures.
#include "tests/race/order/order_fixture.h"

#include <gtest/gtest.h>

#include "race/failures.h"
#include "race/race_state.h"

using namespace order_test;

namespace {

// Makes cars fail on demand by setting the rate of chosen failure records and moving the race
// clock from one roll to the next, then checks the records, the retirements, the commentary and
// the sounds. A roll adds a record's rate to its accumulator, and the accumulator is the chance of
// firing out of 2^30. Tests usually call fn_vQuietField, which sets all rates to 0, raise the
// rates they need and then call fn_vRoll. Options, clock, seed and competitors are globals, so the
// order of these calls matters.
class FailuresTest : public RaceOrderTest {
protected:
  // The cars' sound pointers refer to this record, so it is a fixture member and lives as long as
  // the test body that rolls the failures.
  stCarBruit m_stSound{};
  void SetUp() override {
    // A human car fails only if the general option and the option of the kind are both on, so
    // everything is switched on here and a test turns off what it studies.
    g_ucFailuresOption = 1;
    for (uint8_t &uc : g_a_ucFailureKindOptions) uc = 1;
    g_lWearSetting = 100;
    g_ucGameMode = 1;
    g_rRaceTime = 0;
  }
  void TearDown() override {
    g_ucGameMode = 1;
    RaceOrderTest::TearDown();
  }
  // A field whose failures are all at rate 0 (they never fire) unless set otherwise.
  void fn_vQuietField(int32_t lHumans, int32_t lComputers) {
    // The order counts: making the field resets the cars, the initialisation works out rates and
    // seeds the draws from the race seed, and only then can the fixed seed and the zero rates
    // replace them.
    fn_vMakeField(lHumans, lComputers);
    fn_vInitMechanicalFailures();
    fn_vSeedFailureRandom(12345);
    for (int32_t i = 0; i < g_lNbCompetitors; ++i)
      for (stFailureRecord &f : g_a_stCompetitor[i].astPartFailures) f.lRate = 0;
    for (stCar &c : s_a_stCars) c.stMeca_.Bruit = &m_stSound;
    // The cars are near the listener: they are heard.
    fn_vResetAudibleCars();
    // The audible table has C_lNbAudibleCars places, so in a larger field the remaining cars are
    // not added.
    for (int32_t i = 0; i < g_lNbCompetitors && i < C_lNbAudibleCars; ++i) fn_bAddAudibleCar(&g_a_stCompetitor[i], 0);
  }
  // Rolls once more: the clock moves to the next roll time.
  static void fn_vRoll() {
    // Reaching the roll time exactly is enough to trigger a roll, and the roll then moves the next
    // time on by ten seconds, so repeated calls give one roll each.
    g_rRaceTime = g_rNextFailureRoll;
    fn_vRollMechanicalFailures();
  }
};

} // namespace

TEST_F(FailuresTest, RatesFollowReliabilityAndWear) {
  fn_vMakeField(0, 1);
  struct stCase {
    int32_t lReliability, lWear, lRate;
  };
  // With reliability 0 the rate follows the wear setting in proportion: 50 gives 400, 75 gives 600
  // and 100 gives 800.
  const stCase a_stCases[] = {{50, 100, 400},  {40, 100, 800}, {25, 100, 600}, {0, 100, 800}, {100, 100, 800},
                              {150, 100, 800}, {0, 50, 400},   {50, 50, 800},  {0, 75, 600}};
  stCompetitor &c = g_a_stCompetitor[0];
  for (const stCase &s : a_stCases) {
    c.aucSkill[3] = static_cast<uint8_t>(s.lReliability);
    g_lWearSetting = s.lWear;
    // The wheel flag and the brake record are dirtied first, so that the checks below show the
    // initialisation clearing them.
    c.aucWheelLost[2] = 1;
    c.astPartFailures[C_lFailBrakes] = {77, 0, 1};
    fn_vInitCompetitorReliability(&c);
    for (const stFailureRecord &f : c.astPartFailures) {
      EXPECT_EQ(f.lRate, s.lRate) << s.lReliability << " " << s.lWear;
      EXPECT_EQ(f.lAccumulator, 0);
      EXPECT_EQ(f.ucFired, 0);
    }
    EXPECT_EQ(c.aucWheelLost[2], 0);
  }
}

TEST_F(FailuresTest, NothingRollsBeforeTenSecondsThenEveryTenSeconds) {
  fn_vQuietField(0, 1);
  stFailureRecord &f = g_a_stCompetitor[0].astPartFailures[C_lFailKind8];
  f.lRate = 1000;
  // One unit of the clock short of ten seconds: nothing may be rolled yet.
  g_rRaceTime = 10 * C_rOne - 1;
  fn_vRollMechanicalFailures();
  EXPECT_EQ(f.lAccumulator, 0);
  g_rRaceTime = 10 * C_rOne;
  fn_vRollMechanicalFailures();
  // The single roll has added the rate of 1000 once. At 15 s, halfway to the next roll, the value
  // must not have moved.
  EXPECT_EQ(f.lAccumulator, 1000);
  EXPECT_EQ(g_rNextFailureRoll, 20 * C_rOne);
  g_rRaceTime = 15 * C_rOne;
  fn_vRollMechanicalFailures();
  EXPECT_EQ(f.lAccumulator, 1000);
}

TEST_F(FailuresTest, EachKindFiresWithItsEffects) {
  struct stCase {
    const char *szName;
    eFailureSlot eSlot;
    int32_t lComment; // queued for the human car, -1 none
    int32_t lTerminalAccumulator;
    bool bRetires;
  };
  // Kinds 3, 4 and 5 do not retire the car themselves but raise the accumulator of the terminal
  // failure, kind 5 by far the most: 500,000,000 in 2^30 is nearly an even chance at each roll.
  const stCase a_stCases[] = {
      {"brakes", C_lFailBrakes, 18, 0, false},
      {"terminal", C_lFailTerminal, 15, C_lFailureCeiling, true},
      {"kind 3", C_lFailKind3, -1, 20000000, false},
      {"kind 4", C_lFailKind4, 17, 20000000, false},
      {"kind 5", C_lFailKind5, 16, 500000000, false},
      {"kind 6", C_lFailKind6, 14, 0, false},
      {"throttle cut", C_lFailThrottleCut, 7, 0, false},
      {"kind 8", C_lFailKind8, 5, 0, false},
      {"kind 9", C_lFailKind9, -1, 0, false},
      {"gears", C_lFailGears, -2, 0, false}, // -2: commentary 8 + the failed item
  };
  // The field is one car each time, first human, then computer. The failures must be identical for
  // both, but the computer car queues no commentary.
  for (int32_t lHuman = 1; lHuman >= 0; --lHuman) {
    for (const stCase &s : a_stCases) {
      fn_vQuietField(lHuman, 1 - lHuman);
      stCompetitor &c = g_a_stCompetitor[0];
      c.astPartFailures[s.eSlot].lRate = C_lFailureCeiling; // a draw is always below it
      fn_vResetCommentQueue();
      // The sound counter runs on through the cases, so each case looks at its own difference.
      const int32_t lSounds = g_lCarSoundsSent;
      fn_vRoll();
      const stFailureRecord &f = c.astPartFailures[s.eSlot];
      EXPECT_NE(f.ucFired, 0) << s.szName;
      EXPECT_EQ(c.astPartFailures[C_lFailTerminal].lAccumulator, s.lTerminalAccumulator) << s.szName;
      EXPECT_EQ(c.lFailureLevel, s.bRetires ? 3 : 0) << s.szName;
      EXPECT_EQ(g_a_stClassificationEntry[0].lState, s.bRetires ? C_lEntryOut : C_lEntryRunning) << s.szName;
      EXPECT_EQ(g_lCarSoundsSent - lSounds, s.bRetires ? 2 : 0) << s.szName;
      int32_t lComment = s.lComment;
      if (s.eSlot == C_lFailGears) {
        // One bit stands for one gear. The assertion also protects the next line, since
        // __builtin_ctz is undefined for 0.
        ASSERT_EQ(__builtin_popcount(f.ucFired), 1) << s.szName;
        // The commentary follows the gear that failed: a mask of 4 has bit 2 set and gives 8 + 2 =
        // 10.
        lComment = 8 + __builtin_ctz(f.ucFired);
        EXPECT_EQ(f.lAccumulator, 10000000);
      }
      // The stamp equals the roll's own time because fn_vRoll sets the clock before rolling.
      if (s.eSlot == C_lFailThrottleCut) { EXPECT_EQ(c.rThrottleCutStamp, g_rRaceTime); }
      EXPECT_EQ(g_a_stCommentQueue[0].lComment, lHuman ? lComment : -1) << s.szName;
      // Every other kind stays as it was.
      for (int32_t k = 0; k < C_lNbFailureSlots; ++k) {
        if (k != s.eSlot) { EXPECT_EQ(c.astPartFailures[k].ucFired, 0) << s.szName << k; }
      }
    }
  }
}

TEST_F(FailuresTest, ACarAnotherMachineDrivesHasNoFailureDrawnHere) {
  // Two players and two computer cars; one of each is driven by the other machine of a
  // network race. Every failure of every car is certain to fire.
  fn_vQuietField(2, 2);
  // Cars 0 and 1 are the players, 2 and 3 the computers, so the remote flag falls on one of each.
  for (int32_t i : {1, 3}) g_a_stCompetitor[i].ulFlags |= C_ulCompRemote;
  for (int32_t i = 0; i < 4; ++i)
    for (stFailureRecord &f : g_a_stCompetitor[i].astPartFailures) f.lRate = C_lFailureCeiling;
  fn_vRoll();
  fn_vRoll();
  for (int32_t i = 0; i < 4; ++i) {
    const stCompetitor &c = g_a_stCompetitor[i];
    const bool bRemote = i == 1 || i == 3;
    EXPECT_EQ(c.lFailureLevel, bRemote ? 0 : 3) << i;
    EXPECT_EQ(g_a_stClassificationEntry[i].lState, bRemote ? C_lEntryRunning : C_lEntryOut) << i;
    int32_t lFired = 0;
    // Accumulators are counted as well as fired failures: a remote car must be left out of the
    // roll altogether, not just spared the effects.
    for (const stFailureRecord &f : c.astPartFailures) lFired += f.ucFired != 0 || f.lAccumulator != 0 ? 1 : 0;
    EXPECT_EQ(lFired == 0, bRemote) << i;
  }
}

TEST_F(FailuresTest, HumanCarsFailOnlyWhenTheOptionsAllowIt) {
  struct stCase {
    const char *szName;
    uint8_t ucGameMode, ucOption, ucKindOption;
    bool bFires;
  };
  const stCase a_stCases[] = {{"single race", 1, 1, 1, true},
                              {"time attack", 6, 1, 1, false},
                              {"failures off", 1, 0, 1, false},
                              {"this kind off", 1, 1, 0, false}};
  for (const stCase &s : a_stCases) {
    fn_vQuietField(1, 1);
    g_ucGameMode = s.ucGameMode;
    g_ucFailuresOption = s.ucOption;
    g_a_ucFailureKindOptions[C_lOptionEngineFaults] = s.ucKindOption;
    // Every record is certain to fire, so if kind 5 stays quiet on the human car the options are
    // the reason.
    for (int32_t i = 0; i < 2; ++i)
      for (stFailureRecord &f : g_a_stCompetitor[i].astPartFailures) f.lRate = C_lFailureCeiling;
    for (int32_t r = 0; r < 10; ++r) fn_vRoll();
    EXPECT_EQ(g_a_stCompetitor[0].astPartFailures[C_lFailKind5].ucFired != 0, s.bFires) << s.szName;
    // Car 1 shows that neither the mode nor the options hold back a computer car.
    EXPECT_NE(g_a_stCompetitor[1].astPartFailures[C_lFailKind5].ucFired, 0) << s.szName; // computers always roll
    // The next case sets these again, but later tests share the same globals.
    g_a_ucFailureKindOptions[C_lOptionEngineFaults] = 1;
    g_ucFailuresOption = 1;
  }
}

TEST_F(FailuresTest, KindFourMakesTheTerminalFailureLikely) {
  // Twenty minutes of racing (120 rolls), 22 computer cars at the highest rate: alone
  // the terminal failure almost never fires; after kind 4 (odds 20,000,000 in 2^30 a
  // roll) most cars retire.
  for (int32_t lForceKind4 = 0; lForceKind4 < 2; ++lForceKind4) {
    fn_vQuietField(0, 22);
    for (int32_t i = 0; i < 22; ++i) {
      // At 800 a roll the accumulator reaches 96,000 after 120 rolls. The chances add up to 800 *
      // 7260 = 5,808,000 in 2^30, about 0.5 % a car, so a retirement is rare even among 22.
      g_a_stCompetitor[i].astPartFailures[C_lFailTerminal].lRate = 800;
      if (lForceKind4) g_a_stCompetitor[i].astPartFailures[C_lFailKind4].lRate = C_lFailureCeiling;
    }
    for (int32_t r = 0; r < 120; ++r) fn_vRoll();
    int32_t lRetired = 0;
    for (int32_t i = 0; i < 22; ++i) lRetired += g_a_stCompetitor[i].astPartFailures[C_lFailTerminal].ucFired;
    // At 20,000,000 in 2^30 a roll is a chance of about 1.9 %, which over 120 rolls retires
    // roughly nine cars in ten. The limit of 14 leaves a wide margin below that.
    if (lForceKind4) EXPECT_GE(lRetired, 14);
    else EXPECT_LE(lRetired, 1);
    // A terminal failure takes its car off the running count once, even though the rolls go on
    // afterwards.
    EXPECT_EQ(g_stClassification.lNbRunning, 22 - lRetired);
  }
}

TEST_F(FailuresTest, TheGearboxFailsGearByGearThenRetiresTheCar) {
  fn_vQuietField(0, 1);
  stCompetitor &c = g_a_stCompetitor[0];
  stFailureRecord &f = c.astPartFailures[C_lFailGears];
  f.lRate = C_lFailureCeiling;
  for (int32_t lFailed = 1; lFailed <= 6; ++lFailed) {
    fn_vRoll();
    ASSERT_EQ(__builtin_popcount(f.ucFired), lFailed);
    // The failed gears are always next to one another.
    const uint32_t ulShifted = f.ucFired >> __builtin_ctz(f.ucFired);
    // Shifting out the low zeros leaves a plain run of ones when the gears are adjacent, and
    // adding one to such a run shares no bit with it: mask 28 becomes 7, and 7 & 8 is 0. A mask of
    // 5 would give 5 & 6 = 4.
    EXPECT_EQ(ulShifted & (ulShifted + 1), 0u) << static_cast<int>(f.ucFired);
    // Five failed gears leave the car in the race; the sixth retires it.
    EXPECT_EQ(c.lFailureLevel, lFailed == 6 ? 3 : 0);
    f.lAccumulator = C_lFailureCeiling; // the next roll fails one more
  }
  EXPECT_EQ(f.ucFired, 63);
  EXPECT_EQ(g_a_stClassificationEntry[0].lState, C_lEntryOut);
  fn_vRoll();
  // With all six bits set there is no gear left to fail, so a further roll changes nothing.
  EXPECT_EQ(f.ucFired, 63);
}

// The draws of a race start from the race seed: the same seed, the same draws.
TEST_F(FailuresTest, TheDrawsStartFromTheRaceSeed) {
  fn_vMakeField(0, 2);
  // The race seed is shared with other tests, so it is put back at the end.
  const uint32_t ulSaved = g_ulRaceSeed;
  auto fn_llFirstDraws = [](uint32_t ulSeed) {
    g_ulRaceSeed = ulSeed;
    fn_vInitMechanicalFailures();
    const int64_t llFirst = fn_lRandom30();
    // Two 30-bit draws are packed into one 60-bit value, which makes it very unlikely that
    // different seeds agree by chance.
    return (llFirst << 30) | fn_lRandom30();
  };
  const int64_t ll99 = fn_llFirstDraws(99);
  EXPECT_EQ(fn_llFirstDraws(99), ll99);
  EXPECT_NE(fn_llFirstDraws(100), ll99);
  // Seeding directly with 99 must give the same draws as an initialisation with race seed 99, so
  // the initialisation may not use up draws of its own.
  fn_vSeedFailureRandom(99);
  const int64_t llFirst = fn_lRandom30();
  EXPECT_EQ((llFirst << 30) | fn_lRandom30(), ll99);
  g_ulRaceSeed = ulSaved;
}

TEST_F(FailuresTest, ARaceWithFailuresIsTheSameWithTheSameSeed) {
  struct stOutcome {
    uint8_t aa_ucFired[22][C_lNbFailureSlots];
    int32_t a_lLevel[22];
    int32_t a_lState[22];
    bool operator==(const stOutcome &o) const { return std::memcmp(this, &o, sizeof o) == 0; }
  };
  auto fn_stRace = [this](uint32_t ulSeed) {
    fn_vQuietField(0, 22);
    // Replaces the fixed seed that fn_vQuietField has just set; before that call it would be lost.
    fn_vSeedFailureRandom(ulSeed);
    // Over 180 rolls a rate of 20,000 adds up to 20,000 * 16,290 = 325,800,000 in 2^30, about 0.3
    // for each record, so a race should see some cars retire and others survive.
    for (int32_t i = 0; i < 22; ++i)
      for (stFailureRecord &f : g_a_stCompetitor[i].astPartFailures) f.lRate = 20000;
    for (int32_t r = 0; r < 180; ++r) fn_vRoll();
    stOutcome o{};
    for (int32_t i = 0; i < 22; ++i) {
      const stCompetitor &c = g_a_stCompetitor[i];
      for (int32_t k = 0; k < C_lNbFailureSlots; ++k) o.aa_ucFired[i][k] = c.astPartFailures[k].ucFired;
      o.a_lLevel[i] = c.lFailureLevel;
      o.a_lState[i] = g_a_stClassificationEntry[i].lState;
      // A car is out exactly when its engine gave up or its last gear failed.
      const bool bReason = c.astPartFailures[C_lFailTerminal].ucFired || c.astPartFailures[C_lFailGears].ucFired == 63;
      EXPECT_EQ(c.lFailureLevel == 3, bReason) << i;
      EXPECT_EQ(o.a_lState[i] == C_lEntryOut, bReason) << i;
    }
    return o;
  };
  const stOutcome stA = fn_stRace(2024), stB = fn_stRace(2024), stC = fn_stRace(77);
  EXPECT_TRUE(stA == stB);
  EXPECT_FALSE(stA == stC);
  int32_t lOut = 0;
  for (int32_t i = 0; i < 22; ++i) lOut += stA.a_lState[i] == C_lEntryOut;
  // If no car or every car retired, equal outcomes would prove little, so the race must lie
  // between the two.
  EXPECT_GT(lOut, 0);
  EXPECT_LT(lOut, 22);
}
