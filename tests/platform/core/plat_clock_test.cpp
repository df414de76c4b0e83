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

} // namespace
