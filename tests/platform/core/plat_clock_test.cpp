#include "platform/plat_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(Clock, RealClocksMoveForward) {
  ASSERT_FALSE(PLT_fn_bVirtualClockEnabled());
  EXPECT_EQ(PLT_fn_llQueryPerformanceFrequency(), 1000000000);
  uint32_t ulMs0 = PLT_fn_ulGetMilliseconds();
  int64_t llPc0 = PLT_fn_llQueryPerformanceCounter();
  uint64_t ullCy0 = PLT_fn_ullReadCycleCounter();
  PLT_fn_vSleep(15);
  EXPECT_GE(static_cast<uint32_t>(PLT_fn_ulGetMilliseconds() - ulMs0), 15u);
  EXPECT_GE(PLT_fn_llQueryPerformanceCounter() - llPc0, 15 * 1000000);
  EXPECT_GT(PLT_fn_ullReadCycleCounter(), ullCy0);
}

TEST(Clock, VirtualClockMovesOnlyWhenTold) {
  PLT_fn_vEnableVirtualClock(true);
  ASSERT_TRUE(PLT_fn_bVirtualClockEnabled());
  uint32_t ulMs0 = PLT_fn_ulGetMilliseconds();
  int64_t llPc0 = PLT_fn_llQueryPerformanceCounter();

  std::this_thread::sleep_for(std::chrono::milliseconds(20)); // real time passes
  EXPECT_EQ(PLT_fn_ulGetMilliseconds(), ulMs0);
  EXPECT_EQ(PLT_fn_llQueryPerformanceCounter(), llPc0);

  PLT_fn_vAdvanceVirtualClock(40);
  EXPECT_EQ(static_cast<uint32_t>(PLT_fn_ulGetMilliseconds() - ulMs0), 40u);
  EXPECT_EQ(PLT_fn_llQueryPerformanceCounter() - llPc0, 40 * 1000000);

  // Sleeping advances virtual time instead of waiting; advances from threads add up.
  PLT_fn_vSleep(1000000);
  std::thread xA([] {
    for (int i = 0; i < 1000; ++i) PLT_fn_vAdvanceVirtualClock(1);
  });
  std::thread xB([] {
    for (int i = 0; i < 1000; ++i) PLT_fn_vSleep(2);
  });
  xA.join();
  xB.join();
  EXPECT_EQ(static_cast<uint32_t>(PLT_fn_ulGetMilliseconds() - ulMs0), 40u + 1000000u + 1000u + 2000u);

  // Back on the real clock, readings never go backwards.
  uint32_t ulVirtual = PLT_fn_ulGetMilliseconds();
  PLT_fn_vEnableVirtualClock(false);
  EXPECT_FALSE(PLT_fn_bVirtualClockEnabled());
  EXPECT_GE(static_cast<int32_t>(PLT_fn_ulGetMilliseconds() - ulVirtual), 0);
}

// The wait for a date: on the virtual clock it moves the clock on to the date, never past
// it; a date passed, or more than 2^31 ms ahead (across the clock's wrap), ends it at once.
TEST(Clock, WaitingForADateOnTheVirtualClockMovesItToTheDate) {
  PLT_fn_vEnableVirtualClock(true);
  struct {
    const char *szCase;
    uint32_t ulAhead; // ms from the reading, wrapping
    uint32_t ulMoved;
  } a_stCases[] = {
      {"a date ahead", 250, 250},
      {"the date now", 0, 0},
      {"a date passed", 0xFFFFFFFFu - 9, 0},
      {"more than 2^31 ms ahead", 0x80000010u, 0},
      {"just under 2^31 ms ahead", 0x7FFFFFF0u, 0x7FFFFFF0u},
  };
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(c.szCase);
    // The clock stands anywhere inside a millisecond (it took over the real clock's reading).
    const int64_t llBefore = PLT_fn_llQueryPerformanceCounter();
    const uint32_t ulFrom = PLT_fn_ulGetMilliseconds();
    PLT_fn_vWaitUntilMilliseconds(ulFrom + c.ulAhead);
    EXPECT_EQ(PLT_fn_ulGetMilliseconds() - ulFrom, c.ulMoved);
    EXPECT_EQ(PLT_fn_llQueryPerformanceCounter() - llBefore, static_cast<int64_t>(c.ulMoved) * 1000000)
        << "moved by whole milliseconds";
  }
  PLT_fn_vEnableVirtualClock(false);
}

// On the real clock the wait sleeps until the date, here with the millisecond clock running
// ahead of the monotonic one as after a stretch on the virtual clock: it never ends before
// the date, and a date 30 ms away is met long before a loaded machine's worst delays.
TEST(Clock, WaitingForADateOnTheRealClockEndsAtTheDateNeverBefore) {
  ASSERT_FALSE(PLT_fn_bVirtualClockEnabled());
  PLT_fn_vEnableVirtualClock(true);
  PLT_fn_vAdvanceVirtualClock(45000);
  PLT_fn_vEnableVirtualClock(false);
  for (const uint32_t ulAhead : {30u, 1u, 0u}) {
    SCOPED_TRACE(ulAhead);
    const uint32_t ulDate = PLT_fn_ulGetMilliseconds() + ulAhead;
    PLT_fn_vWaitUntilMilliseconds(ulDate);
    const int32_t lPast = static_cast<int32_t>(PLT_fn_ulGetMilliseconds() - ulDate);
    EXPECT_GE(lPast, 0);
    EXPECT_LE(lPast, 2000);
  }
}

} // namespace
