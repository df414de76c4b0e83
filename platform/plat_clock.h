// Clocks. The millisecond clock and the performance counter follow a virtual
// clock when one is installed (headless runs and tests), the real one otherwise.
#pragma once
#include <cstdint>

// Milliseconds since an arbitrary origin, wrapping at 2^32 like the multimedia clock.
uint32_t PLT_fn_ulGetMilliseconds();
// High-resolution counter and its frequency (ticks per second).
int64_t PLT_fn_llQueryPerformanceCounter();
int64_t PLT_fn_llQueryPerformanceFrequency();
// The processor's cycle counter where there is one, else a nanosecond clock; see
// PLT_fn_bHasCycleCounter.
uint64_t PLT_fn_ullReadCycleCounter();
bool PLT_fn_bHasCycleCounter();
void PLT_fn_vSleep(uint32_t ulMs);
// Waits until the millisecond clock reads ulDate or later (compared wrap-safe: a date more
// than 2^31 ms ahead counts as passed), asleep on the monotonic clock until the date: a
// sleeping thread is put back on a processor soon after its date even on a loaded machine,
// where one reading the clock meanwhile has used up its share. On the virtual clock, moves
// it on to the date.
void PLT_fn_vWaitUntilMilliseconds(uint32_t ulDate);

// Virtual clock: once enabled, time advances only through PLT_fn_vAdvanceVirtualClock,
// and PLT_fn_vSleep advances it instead of waiting.
void PLT_fn_vEnableVirtualClock(bool bEnable);
bool PLT_fn_bVirtualClockEnabled();
void PLT_fn_vAdvanceVirtualClock(uint32_t ulMs);
// Sets p_stEvent once the virtual clock is moved on to ulDate or past it, or the clock is
// switched between virtual and real (at once when that is already so): a thread waiting for
// a date of the virtual clock sleeps until the clock gets there. One waiter at a time; a
// new call replaces the last; a null event takes the waiter away.
struct PLT_stEvent;
void PLT_fn_vWakeOnVirtualDate(PLT_stEvent *p_stEvent, uint32_t ulDate);
