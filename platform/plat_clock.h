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

// Virtual clock: once enabled, time advances only through PLT_fn_vAdvanceVirtualClock,
// and PLT_fn_vSleep advances it instead of waiting.
void PLT_fn_vEnableVirtualClock(bool bEnable);
bool PLT_fn_bVirtualClockEnabled();
void PLT_fn_vAdvanceVirtualClock(uint32_t ulMs);
