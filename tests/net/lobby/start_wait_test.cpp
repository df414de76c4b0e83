// The wait for the start date: every machine returns from it at its date by its own clock,
// so the machines start together; it never waits longer than its limit.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "net/multi_start.h"
#include "net/multi_state.h"
#include "platform/plat_clock.h"

namespace {

// How late the platform's millisecond clock is past ulDate now, in ns (negative: before it).
int64_t fn_llNsPast(uint32_t ulDate) {
  const int64_t llNs = PLT_fn_llQueryPerformanceCounter();
  const uint32_t ulMs = static_cast<uint32_t>(static_cast<uint64_t>(llNs / 1000000));
  return static_cast<int64_t>(static_cast<int32_t>(ulMs - ulDate)) * 1000000 + llNs % 1000000;
}

// The injected clock: 1 ms later at each read.
uint32_t g_ulStepClock = 0;
uint32_t fn_ulStepClock() { return g_ulStepClock++; }

class StartDateWaitTest : public ::testing::Test {
protected:
  void TearDown() override {
    MULTI_fn_vSetClock(nullptr);
    PLT_fn_vEnableVirtualClock(false);
  }
};

TEST_F(StartDateWaitTest, TheWaitEndsAtItsDateOrItsLimitComparingDatesAcrossTheClocksWrap) {
  struct {
    const char *szCase;
    uint32_t ulFrom;
    uint32_t ulDate;
    uint32_t ulLimit;
    uint32_t ulEnd; // the clock's reading that ends the wait
  } a_stCases[] = {
      {"a date ahead", 1000, 5000, 6000, 5000},
      {"a date beyond the limit", 1000, 30000, 6000, 7000},
      {"a date passed", 1000, 990, 6000, 1000},
      {"the date now", 1000, 1000, 6000, 1000},
      {"a date past the clock's wrap", 0xFFFFF000u, 0x00000400u, 6000, 0x00000400u},
      {"the limit past the clock's wrap", 0xFFFFF000u, 0x00100000u, 6000, 0x00000770u},
      {"a date just passed before the wrap", 0x00000010u, 0xFFFFFFF0u, 6000, 0x00000010u},
      {"more than 2^31 ms ahead counts as passed", 1000, 1000u + 0x90000000u, 6000, 1000},
  };
  // The session code's own clock, a test's (1 ms later at each read), and the platform's
  // virtual clock, which the wait moves on by sleeping. On the virtual clock the cases
  // start from its reading.
  for (const bool bVirtual : {false, true}) {
    if (bVirtual) PLT_fn_vEnableVirtualClock(true);
    else MULTI_fn_vSetClock(fn_ulStepClock);
    for (const auto &c : a_stCases) {
      SCOPED_TRACE(std::string(c.szCase) + (bVirtual ? ", virtual clock" : ", test clock"));
      const uint32_t ulShift = bVirtual ? PLT_fn_ulGetMilliseconds() - c.ulFrom : 0;
      g_ulStepClock = c.ulFrom;
      MULTI_fn_vWaitForDate(c.ulDate + ulShift, c.ulLimit);
      const uint32_t ulEnd = c.ulEnd + ulShift;
      if (bVirtual) {
        EXPECT_EQ(PLT_fn_ulGetMilliseconds(), ulEnd);
      } else {
        // The wait reads the clock once or twice more after the reading that ends it.
        const int32_t lPast = static_cast<int32_t>(g_ulStepClock - 1 - ulEnd);
        EXPECT_GE(lPast, 0) << g_ulStepClock - 1;
        EXPECT_LE(lPast, 2) << g_ulStepClock - 1;
      }
    }
    if (bVirtual) PLT_fn_vEnableVirtualClock(false);
    else MULTI_fn_vSetClock(nullptr);
  }
}

// On the real clock the wait sleeps until its end: it never returns before it, and a date or
// limit some tens of ms away is met well within a loaded machine's delays. The clock runs
// 30 s ahead of the monotonic one here, as after a stretch on the virtual clock.
TEST_F(StartDateWaitTest, OnTheRealClockTheWaitEndsAtItsDateOrLimitNeverBefore) {
  PLT_fn_vEnableVirtualClock(true);
  PLT_fn_vAdvanceVirtualClock(30000);
  PLT_fn_vEnableVirtualClock(false);
  struct {
    const char *szCase;
    int32_t lDate; // ms from now
    uint32_t ulLimit;
    int32_t lEnd; // ms from now
  } a_stCases[] = {
      {"a date ahead", 40, 6000, 40},
      {"a date beyond the limit", 10000, 40, 40},
      {"a date passed", -5, 6000, 0},
  };
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(c.szCase);
    const uint32_t ulFrom = PLT_fn_ulGetMilliseconds();
    const uint32_t ulEnd = ulFrom + static_cast<uint32_t>(c.lEnd);
    MULTI_fn_vWaitForDate(ulFrom + static_cast<uint32_t>(c.lDate), c.ulLimit);
    const int64_t llLateNs = fn_llNsPast(ulEnd);
    EXPECT_GE(llLateNs, 0);
    EXPECT_LE(llLateNs, 2000000000) << "a loaded machine's delays are far shorter";
  }
}

} // namespace
