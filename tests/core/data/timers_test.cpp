// Timer services: slots and their errors, chronometers, periodic callbacks on
// the virtual and the real clock, calibration in 64 bits, profiling slots.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/erm.h"
#include "core/shell.h"
#include "core/timers.h"
#include "platform/plat_clock.h"

namespace {

// The callbacks run on the timer thread while the test thread reads the counters, so they must be
// atomic.
std::atomic<int> g_lTicks{0};
void fn_vTick() { ++g_lTicks; }
// A second counter tells the callback of a reused slot from that of the timer which held the slot
// before.
std::atomic<int> g_lOtherTicks{0};
void fn_vOtherTick() { ++g_lOtherTicks; }

class TimerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // No test waits a real second: the clock only moves when told.
    PLT_fn_vEnableVirtualClock(true);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a timer library
    // that did not start.
    ASSERT_EQ(TMR_fn_uwInit(), 0);
    fn_vFreeAll();
    Erm_fn_vClearError(0);
    g_lTicks = 0;
    g_lOtherTicks = 0;
  }
  // The slots are freed while the clock is still virtual, so a periodic timer left by a test does
  // not go on running once the real clock is back.
  void TearDown() override {
    fn_vFreeAll();
    Erm_fn_vClearError(0);
    PLT_fn_vEnableVirtualClock(false);
  }
  static void fn_vFreeAll() {
    // Free slots are passed over because freeing one raises TMR_C_uwErrBadSlot, which would leave
    // an error pending for the test.
    for (uint16_t i = 0; i < TMR_C_uwNbSlots; ++i)
      if (g_a_stTimerSlot[i].wState != TMR_C_wStateFree) TMR_fn_uwFreeSlot(i);
  }
  // Lets the timer thread run every callback due at the current virtual time.
  static void fn_vSettle() {
    // The target time is read once, then compared with the time the timer thread reports having
    // reached. The wait is bounded: 20000 sleeps of at least 250 microseconds, so about 5 seconds
    // or more before the assertion fails. That assertion returns from this helper and marks the
    // test failed, but the test body goes on.
    const uint32_t ulNow = PLT_fn_ulGetMilliseconds();
    for (int i = 0; i < 20000 && TMR_fn_ulTimerThreadTime() != ulNow; ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    ASSERT_EQ(TMR_fn_ulTimerThreadTime(), ulNow);
  }
  // Reading and clearing go together, so a case that raises nothing sees 0 and not the code of the
  // case before it.
  static uint16_t fn_uwPendingError() {
    const uint16_t uwError = Erm_fn_uwGetLastError(g_ucTmrModuleId, 0);
    Erm_fn_vClearError(0);
    return uwError;
  }
};

TEST_F(TimerTest, ClocksHaveTheirFrequencies) {
  EXPECT_EQ(TMR_fn_ulGetClockFrequency(TMR_C_uwClockMilliseconds), 1000u);
  EXPECT_GT(TMR_fn_ulGetClockFrequency(TMR_C_uwClockPerformance), 0u);
  EXPECT_GE(TMR_fn_ulGetClockFrequency(TMR_C_uwClockCycles), 60000000u);
  uint32_t ulResolution = 0;
  EXPECT_EQ(TMR_fn_uwGetResolution(&ulResolution), 0);
  EXPECT_EQ(ulResolution, 1000u);
}

TEST_F(TimerTest, SlotErrorsRaiseTheirCodesAndReturnTheFailureValue) {
  std::vector<uint16_t> a_uwSlots;
  // Slots are handed out from 0 upwards, so creation i must return i. The loop leaves the table
  // full, which the first group of cases depends on.
  for (uint16_t i = 0; i < TMR_C_uwNbSlots; ++i) {
    a_uwSlots.push_back(TMR_fn_uwCreateChrono(TMR_C_uwClockMilliseconds));
    ASSERT_EQ(a_uwSlots.back(), i);
  }
  struct {
    const char *szCase;
    uint16_t (*p_fnCall)();
    uint16_t uwCode;
  } a_stCases[] = {
      {"17th timer", [] { return TMR_fn_uwCreateChrono(0); }, TMR_C_uwErrNoFreeSlot},
      // A full table is reported before a bad clock kind.
      {"17th timer of kind 3", [] { return TMR_fn_uwCreateChrono(3); }, TMR_C_uwErrNoFreeSlot},
      {"17th periodic", [] { return TMR_fn_uwCreatePeriodicTimer(10, fn_vTick, 0, TIME_PERIODIC); },
       TMR_C_uwErrNoFreeSlot},
      {"free slot 16", [] { return TMR_fn_uwFreeSlot(16); }, TMR_C_uwErrBadSlot},
      {"start slot 99", [] { return TMR_fn_uwStartChrono(99); }, TMR_C_uwErrBadSlot},
  };
  // The call has to come before the error is read, and the return value is checked apart from the
  // code: a function could fail without raising, or raise and still return a slot.
  for (const auto &stCase : a_stCases) {
    EXPECT_EQ(stCase.p_fnCall(), TMR_C_uwFailure) << stCase.szCase;
    EXPECT_EQ(fn_uwPendingError(), stCase.uwCode) << stCase.szCase;
  }
  // With the table full, the creations below would report TMR_C_uwErrNoFreeSlot before looking at
  // their arguments. Emptying it also makes slot 3 a valid number that is not in use.
  fn_vFreeAll();
  struct {
    const char *szCase;
    uint16_t (*p_fnCall)();
    uint16_t uwCode;
  } a_stFree[] = {
      {"clock kind 3", [] { return TMR_fn_uwCreateChrono(3); }, TMR_C_uwErrBadClockKind},
      {"periodic on kind 1", [] { return TMR_fn_uwCreatePeriodicTimer(10, fn_vTick, 1, TIME_PERIODIC); },
       TMR_C_uwErrClockUnavailable},
      {"free a free slot", [] { return TMR_fn_uwFreeSlot(3); }, TMR_C_uwErrBadSlot},
      {"stop a free slot", [] { return TMR_fn_uwStopChrono(3); }, TMR_C_uwErrBadSlot},
  };
  for (const auto &stCase : a_stFree) {
    EXPECT_EQ(stCase.p_fnCall(), TMR_C_uwFailure) << stCase.szCase;
    EXPECT_EQ(fn_uwPendingError(), stCase.uwCode) << stCase.szCase;
  }
  // A periodic slot is not a chronometer.
  const uint16_t uwPeriodic = TMR_fn_uwCreatePeriodicTimer(10, fn_vTick, 0, TIME_PERIODIC);
  ASSERT_NE(uwPeriodic, TMR_C_uwFailure);
  EXPECT_EQ(TMR_fn_uwStartChrono(uwPeriodic), TMR_C_uwFailure);
  EXPECT_EQ(fn_uwPendingError(), TMR_C_uwErrNotChrono);
  uint32_t ulFrequency = 0;
  // Unlike the chronometer calls, the frequency query accepts a periodic slot. Clock kind 0 gives
  // 1000, a count in milliseconds.
  EXPECT_EQ(TMR_fn_uwGetSlotFrequency(uwPeriodic, &ulFrequency), 0);
  EXPECT_EQ(ulFrequency, 1000u);
}

TEST_F(TimerTest, ChronometerCountsRunningTimeAndNotThePause) {
  const uint16_t uwSlot = TMR_fn_uwCreateChrono(TMR_C_uwClockMilliseconds);
  ASSERT_NE(uwSlot, TMR_C_uwFailure);
  // Starts at a value no check expects, so a call that leaves the count unwritten cannot pass.
  uint64_t ullCount = 99;
  ASSERT_EQ(TMR_fn_uwStartChrono(uwSlot), 0);
  PLT_fn_vAdvanceVirtualClock(100);
  EXPECT_EQ(TMR_fn_uwGetChronoCount(uwSlot, &ullCount), 0);
  EXPECT_EQ(ullCount, 100u);
  ASSERT_EQ(TMR_fn_uwPauseChrono(uwSlot), 0);
  PLT_fn_vAdvanceVirtualClock(50);
  TMR_fn_uwGetChronoCount(uwSlot, &ullCount);
  EXPECT_EQ(ullCount, 100u);
  ASSERT_EQ(TMR_fn_uwStartChrono(uwSlot), 0); // resumes
  PLT_fn_vAdvanceVirtualClock(30);
  ASSERT_EQ(TMR_fn_uwStopChrono(uwSlot), 0);
  PLT_fn_vAdvanceVirtualClock(1000);
  TMR_fn_uwGetChronoCount(uwSlot, &ullCount);
  // 100 ms before the pause plus 30 after it. The 50 paused and the 1000 after the stop are left
  // out.
  EXPECT_EQ(ullCount, 130u);
  // Stopping a paused chronometer keeps what it gathered.
  TMR_fn_uwStartChrono(uwSlot);
  PLT_fn_vAdvanceVirtualClock(20);
  TMR_fn_uwPauseChrono(uwSlot);
  TMR_fn_uwStopChrono(uwSlot);
  TMR_fn_uwGetChronoCount(uwSlot, &ullCount);
  // 20 and not 150: a start after a stop begins a new count, whereas a start after a pause goes on
  // with the old one.
  EXPECT_EQ(ullCount, 20u);
  ASSERT_EQ(TMR_fn_uwResetChrono(uwSlot), 0);
  // A reset puts the slot back to its created state, not to running, so the 10 ms that follow are
  // not counted.
  EXPECT_EQ(g_a_stTimerSlot[uwSlot].wState, TMR_C_wStateCreated);
  PLT_fn_vAdvanceVirtualClock(10);
  TMR_fn_uwGetChronoCount(uwSlot, &ullCount);
  EXPECT_EQ(ullCount, 0u);
}

TEST_F(TimerTest, AFreedSlotIsTheNextOneTaken) {
  const uint16_t uw0 = TMR_fn_uwCreateChrono(0);
  const uint16_t uw1 = TMR_fn_uwCreatePeriodicTimer(50, fn_vTick, 0, TIME_PERIODIC);
  const uint16_t uw2 = TMR_fn_uwCreateChrono(1);
  ASSERT_EQ(uw0, 0);
  ASSERT_EQ(uw1, 1);
  ASSERT_EQ(uw2, 2);
  ASSERT_EQ(TMR_fn_uwFreeSlot(1), 0);
  // The lowest free slot is taken, so the new timer gets number 1 although slot 3 is free as well.
  // Over 100 ms its period of 20 falls due at 20, 40, 60, 80 and 100, hence 5 calls. The freed
  // timer would have run at 50 and 100.
  EXPECT_EQ(TMR_fn_uwCreatePeriodicTimer(20, fn_vOtherTick, 0, TIME_PERIODIC), 1);
  PLT_fn_vAdvanceVirtualClock(100);
  fn_vSettle();
  EXPECT_EQ(g_lTicks.load(), 0); // the freed timer never runs again
  EXPECT_EQ(g_lOtherTicks.load(), 5);
}

TEST_F(TimerTest, PeriodicCallbacksRunExactlyAtTheirPeriodOnTheVirtualClock) {
  const uint16_t uwSlot = TMR_fn_uwCreatePeriodicTimer(10, fn_vTick, 0, TIME_PERIODIC);
  ASSERT_NE(uwSlot, TMR_C_uwFailure);
  for (int i = 1; i <= 50; ++i) {
    PLT_fn_vAdvanceVirtualClock(9);
    fn_vSettle();
    // At 10 * i - 1 ms callback i is not due yet. One more millisecond makes it due, so a callback
    // that came early or late by a millisecond would be caught.
    ASSERT_EQ(g_lTicks.load(), i - 1);
    PLT_fn_vAdvanceVirtualClock(1);
    fn_vSettle();
    ASSERT_EQ(g_lTicks.load(), i);
  }
  // A jump of several periods runs each of them.
  PLT_fn_vAdvanceVirtualClock(35);
  fn_vSettle();
  // The clock went from 500 to 535, so the callbacks of 510, 520 and 530 ran: 50 + 3.
  EXPECT_EQ(g_lTicks.load(), 53);
  PLT_fn_vAdvanceVirtualClock(5);
  fn_vSettle();
  // At 540 the next one is due. The 5 ms left over from the jump still count, as due times stay on
  // multiples of the period and do not restart from the late wake-up.
  EXPECT_EQ(g_lTicks.load(), 54);
  ASSERT_EQ(TMR_fn_uwFreeSlot(uwSlot), 0);
  PLT_fn_vAdvanceVirtualClock(100);
  fn_vSettle();
  EXPECT_EQ(g_lTicks.load(), 54);
}

// Under the virtual clock the timer thread sleeps until a callback falls due: a second of
// virtual time in 100 steps, with a callback every 100 ms, wakes it about once a callback,
// not at every step (nor every millisecond of real time).
TEST_F(TimerTest, OnTheVirtualClockTheThreadWakesOnlyForCallbacksDue) {
  const uint16_t uwSlot = TMR_fn_uwCreatePeriodicTimer(100, fn_vTick, 0, TIME_PERIODIC);
  ASSERT_NE(uwSlot, TMR_C_uwFailure);
  // Lets the thread finish with the new timer first, so that wake-ups caused by creating it are
  // not in the count.
  fn_vSettle();
  const uint32_t ulBefore = TMR_fn_ulTimerThreadWakeups();
  for (int i = 1; i <= 100; ++i) {
    PLT_fn_vAdvanceVirtualClock(10);
    fn_vSettle();
    ASSERT_EQ(g_lTicks.load(), i / 10) << "step " << i;
  }
  const uint32_t ulWakeups = TMR_fn_ulTimerThreadWakeups() - ulBefore;
  // Ten callbacks at ten different times need at least ten wake-ups. The upper bound leaves room
  // for one extra per callback, yet stays far below the 100 clock steps.
  EXPECT_GE(ulWakeups, 10u);
  EXPECT_LE(ulWakeups, 20u);
  std::printf("%u wake-ups over a virtual second of 10 callbacks\n", ulWakeups);
  ASSERT_EQ(TMR_fn_uwFreeSlot(uwSlot), 0);
}

TEST_F(TimerTest, OneShotTimerRunsOnce) {
  ASSERT_NE(TMR_fn_uwCreatePeriodicTimer(30, fn_vTick, 0, TIME_ONESHOT), TMR_C_uwFailure);
  // 200 ms would hold six periods of 30, so a timer that repeated would give 6.
  PLT_fn_vAdvanceVirtualClock(200);
  fn_vSettle();
  EXPECT_EQ(g_lTicks.load(), 1);
}

// A plain vector without a lock: the callback fills it on the timer thread, and the test reads it
// after seeing g_bStampFull set and freeing the slot.
std::vector<std::chrono::steady_clock::time_point> g_a_xStamps;
std::atomic<bool> g_bStampFull{false};
void fn_vStamp() {
  // The 41st call raises the flag, when the vector has stopped growing at 40 entries.
  if (g_a_xStamps.size() < 40) g_a_xStamps.push_back(std::chrono::steady_clock::now());
  else g_bStampFull = true;
}

TEST_F(TimerTest, PeriodicCallbacksKeepTheirPeriodOnTheRealClock) {
  // SetUp switched to the virtual clock; this test needs real time to pass.
  PLT_fn_vEnableVirtualClock(false);
  // Room for the stamps is made beforehand, so that no reallocation in the callback disturbs the
  // measured periods.
  g_a_xStamps.reserve(41);
  const uint16_t uwSlot = TMR_fn_uwCreatePeriodicTimer(10, fn_vStamp, 0, TIME_PERIODIC);
  ASSERT_NE(uwSlot, TMR_C_uwFailure);
  // Gives up after 400 sleeps of 5 ms, about 2 seconds, where the 41 calls need about 410 ms.
  for (int i = 0; i < 400 && !g_bStampFull; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  TMR_fn_uwFreeSlot(uwSlot);
  ASSERT_TRUE(g_bStampFull.load());
  // 39 periods of 10 ms: the mean period within 2 ms; no period twice as long.
  const double dMean =
      std::chrono::duration<double, std::milli>(g_a_xStamps.back() - g_a_xStamps.front()).count() / 39.0;
  EXPECT_NEAR(dMean, 10.0, 2.0);
  int iLong = 0;
  for (size_t i = 1; i < g_a_xStamps.size(); ++i)
    if (std::chrono::duration<double, std::milli>(g_a_xStamps[i] - g_a_xStamps[i - 1]).count() > 20.0) ++iLong;
  // Up to two gaps over 20 ms are accepted, as a busy machine may delay a thread. The mean above
  // catches a steady drift.
  EXPECT_LE(iLong, 2);
}

TEST(CalibrationTest, ComputedIn64Bits) {
  // Hertz is cycles * 1000 / ms: 25000000 * 1000 / 250 = 100000000. The sixtieths are 60 * 2^32 /
  // hertz, rounded down: 257698037760 / 100000000 = 2576. An interval of 0 ms, and then a clock of
  // 0 hertz, both give 0.
  struct {
    uint64_t ullCycles;
    uint32_t ulMs;
    int64_t llHertz;
    int64_t llSixtieths;
  } a_stCases[] = {
      {25000000, 250, 100000000, 2576},                                     // 100 MHz
      {50000000, 250, 200000000, 1288},  {1250000000, 250, 5000000000, 51}, // 5 GHz: past 2^32 hertz
      {1000000000, 250, 4000000000, 64}, {999, 0, 0, 0},                    // no time measured: no division by zero
  };
  for (const auto &stCase : a_stCases) {
    EXPECT_EQ(fn_llHertzFromCycles(stCase.ullCycles, stCase.ulMs), stCase.llHertz);
    EXPECT_EQ(fn_llCyclesToSixtieths(stCase.llHertz), stCase.llSixtieths);
  }
  EXPECT_EQ(fn_llCyclesToSixtieths(1), int64_t{60} << 32);
}

// The clock is measured once against the real clock, whatever the virtual clock does,
// and the timer library's class comes from the same measurement.
TEST(CalibrationTest, MeasuresOnceAgainstTheRealClock) {
  PLT_fn_vEnableVirtualClock(true);
  fn_vCalibrateCpuClock();
  const int64_t llHertz = g_llCpuClockHz, llSixtieths = g_lCyclesToSixtieths;
  PLT_fn_vEnableVirtualClock(false);
  // The second call comes under the other clock mode and must leave both globals as they were.
  fn_vCalibrateCpuClock();
  EXPECT_EQ(g_llCpuClockHz, llHertz);
  EXPECT_EQ(g_lCyclesToSixtieths, llSixtieths);
  EXPECT_EQ(fn_lMeasureCpuClock(), llHertz);
  EXPECT_EQ(llSixtieths, fn_llCyclesToSixtieths(llHertz));
  // The cycle counter, or the nanosecond clock standing in for it, runs at least at 40 MHz.
  EXPECT_GT(llHertz, 40000000);
  EXPECT_LT(llHertz, 100000000000);
  // The class is rounded from the hertz less 110, kept in 64 bits so that a clock above 2^32 hertz
  // does not wrap.
  EXPECT_EQ(TMR_fn_ulMeasureCpuClock(), TMR_fn_ulRoundCpuClock(static_cast<uint64_t>(llHertz) - 110));
}

TEST(CalibrationTest, ProcessorClockClassesNeverWrap) {
  // The pairs around 64000000 and 285000000 pin the exact bounds between classes. From 285000000
  // up the class stays 300000000. In 32 bits 8590000000 would wrap to 65408 and land in the lowest
  // class.
  struct {
    uint64_t ullCycles;
    uint32_t ulClass;
  } a_stCases[] = {
      {0, 60000000},
      {63999999, 60000000},
      {64000000, 66000000},
      {69999999, 66000000},
      {94000000, 90000000},
      {133000000, 133000000},
      {249999999, 233000000},
      {284999999, 266000000},
      {285000000, 300000000},
      {3600000000u, 300000000},
      {4400000000ull, 300000000}, // wraps to about 105 million in 32 bits
      {8590000000ull, 300000000},
  };
  for (const auto &stCase : a_stCases)
    EXPECT_EQ(TMR_fn_ulRoundCpuClock(stCase.ullCycles), stCase.ulClass) << stCase.ullCycles;
}

TEST(ProfileSlotTest, StopAddsTheMeasuredTime) {
  PLT_fn_vEnableVirtualClock(true);
  // Without the cycle counter the slot measures in milliseconds of the virtual clock, which makes
  // the results exact.
  g_bUseCycleCounter = 0;
  g_a_stProfileClock[2] = {};
  fn_vStartProfileSlot(2);
  PLT_fn_vAdvanceVirtualClock(7);
  EXPECT_EQ(fn_lStopProfileSlot(2), 7);
  fn_vStartProfileSlot(2);
  PLT_fn_vAdvanceVirtualClock(3);
  EXPECT_EQ(fn_lStopProfileSlot(2), 3);
  // Each stop returned its own interval, 7 and then 3, while the slot keeps their sum.
  EXPECT_EQ(g_a_stProfileClock[2].ulAccumulated, 10u);
  g_a_stProfileClock[2].ulPublished = 42;
  // The getter returns the published value, not the 10 accumulated so far.
  EXPECT_EQ(fn_lGetProfileSlot(2), 42);
  // Slot numbers out of range, below or above, are ignored by the start and give 0 from the stop
  // and the getter.
  fn_vStartProfileSlot(-1);
  EXPECT_EQ(fn_lStopProfileSlot(C_lNbProfileClocks), 0);
  EXPECT_EQ(fn_lGetProfileSlot(1000), 0);
  PLT_fn_vEnableVirtualClock(false);
}

TEST(TwoBitLevelTest, KeepsTwoBitsAndWraps) {
  fn_vSetTwoBitLevel(7);
  // Just the low two bits are kept: 7 gives 3, and 6 further down gives 2.
  EXPECT_EQ(fn_lGetTwoBitLevel(), 3);
  std::vector<long> a_lSeen;
  for (int i = 0; i < 4; ++i) {
    fn_vDecrementTwoBitLevel();
    a_lSeen.push_back(fn_lGetTwoBitLevel());
  }
  // After 0 the decrement wraps to 3 and does not go negative.
  EXPECT_EQ(a_lSeen, (std::vector<long>{2, 1, 0, 3}));
  fn_vSetTwoBitLevel(6);
  EXPECT_EQ(fn_lGetTwoBitLevel(), 2);
}

} // namespace
