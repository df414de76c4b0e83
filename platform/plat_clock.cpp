// Clocks on CLOCK_MONOTONIC, the cycle counter, and the virtual clock of headless runs.
#include "platform/plat_clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <thread>

#include "platform/plat_thread.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define PLT_HAS_RDTSC 1
#else
#define PLT_HAS_RDTSC 0
#endif

namespace {

// Virtual time in nanoseconds; only meaningful while enabled.
std::atomic<bool> g_bVirtual{false};
std::atomic<int64_t> g_llVirtualNs{0};
// Added to the real clock so that leaving the virtual clock never goes backwards.
std::atomic<int64_t> g_llRealOffsetNs{0};
// The thread waiting for a date of the virtual clock (none: null).
std::atomic<PLT_stEvent *> g_p_stVirtualWaker{nullptr};
std::atomic<uint32_t> g_ulVirtualWakeDate{0};

bool fn_bReached(uint32_t ulNowMs, uint32_t ulDate) { return static_cast<int32_t>(ulNowMs - ulDate) >= 0; }

void fn_vWakeWaiter() {
  if (PLT_stEvent *p_stEvent = g_p_stVirtualWaker.exchange(nullptr)) PLT_fn_vSetEvent(p_stEvent);
}

int64_t fn_llRealNs() {
  timespec stNow;
  clock_gettime(CLOCK_MONOTONIC, &stNow);
  return static_cast<int64_t>(stNow.tv_sec) * 1000000000 + stNow.tv_nsec;
}

int64_t fn_llNowNs() { return g_bVirtual.load() ? g_llVirtualNs.load() : fn_llRealNs() + g_llRealOffsetNs.load(); }

} // namespace

uint32_t PLT_fn_ulGetMilliseconds() {
  // Wraps at 2^32 like the multimedia clock.
  return static_cast<uint32_t>(static_cast<uint64_t>(fn_llNowNs() / 1000000));
}

int64_t PLT_fn_llQueryPerformanceCounter() { return fn_llNowNs(); }

int64_t PLT_fn_llQueryPerformanceFrequency() { return 1000000000; }

uint64_t PLT_fn_ullReadCycleCounter() {
#if PLT_HAS_RDTSC
  return __rdtsc();
#else
  return static_cast<uint64_t>(fn_llRealNs());
#endif
}

bool PLT_fn_bHasCycleCounter() { return PLT_HAS_RDTSC != 0; }

void PLT_fn_vSleep(uint32_t ulMs) {
  if (g_bVirtual.load()) {
    PLT_fn_vAdvanceVirtualClock(ulMs);
    // Let the other threads run, as a real sleep would.
    std::this_thread::yield();
    return;
  }
  timespec stWait{static_cast<time_t>(ulMs / 1000), static_cast<long>(ulMs % 1000) * 1000000};
  while (nanosleep(&stWait, &stWait) != 0 && errno == EINTR) {}
}

void PLT_fn_vWaitUntilMilliseconds(uint32_t ulDate) {
  for (;;) {
    const int64_t llNow = fn_llNowNs();
    const int32_t lLeft = static_cast<int32_t>(ulDate - static_cast<uint32_t>(static_cast<uint64_t>(llNow / 1000000)));
    if (lLeft <= 0) return;
    if (g_bVirtual.load()) {
      PLT_fn_vAdvanceVirtualClock(static_cast<uint32_t>(lLeft));
      std::this_thread::yield();
      return;
    }
    // The date's first nanosecond on the monotonic clock the millisecond clock counts from.
    const int64_t llDateNs = (llNow / 1000000 + lLeft) * 1000000 - g_llRealOffsetNs.load();
    const timespec stDate{static_cast<time_t>(llDateNs / 1000000000), static_cast<long>(llDateNs % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &stDate, nullptr) == EINTR) {}
  }
}

void PLT_fn_vEnableVirtualClock(bool bEnable) {
  if (bEnable == g_bVirtual.load()) return;
  // Each clock carries on from where the other stood, so no reading goes backwards.
  if (bEnable) {
    g_llVirtualNs.store(fn_llRealNs() + g_llRealOffsetNs.load());
  } else {
    int64_t llOffset = g_llVirtualNs.load() - fn_llRealNs();
    if (llOffset > g_llRealOffsetNs.load()) g_llRealOffsetNs.store(llOffset);
  }
  g_bVirtual.store(bEnable);
  fn_vWakeWaiter();
}

bool PLT_fn_bVirtualClockEnabled() { return g_bVirtual.load(); }

void PLT_fn_vAdvanceVirtualClock(uint32_t ulMs) {
  const int64_t llNs =
      g_llVirtualNs.fetch_add(static_cast<int64_t>(ulMs) * 1000000) + static_cast<int64_t>(ulMs) * 1000000;
  if (g_p_stVirtualWaker.load() != nullptr &&
      fn_bReached(static_cast<uint32_t>(static_cast<uint64_t>(llNs / 1000000)), g_ulVirtualWakeDate.load()))
    fn_vWakeWaiter();
}

void PLT_fn_vWakeOnVirtualDate(PLT_stEvent *p_stEvent, uint32_t ulDate) {
  g_ulVirtualWakeDate.store(ulDate);
  g_p_stVirtualWaker.store(p_stEvent);
  // The clock may have got there, or been switched, before the waiter was in place.
  if (!g_bVirtual.load() || fn_bReached(PLT_fn_ulGetMilliseconds(), ulDate)) fn_vWakeWaiter();
}
