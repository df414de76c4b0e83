// Debug tools: frame profiler, screenshots, debug text and lines.
#pragma once
#include <cstdint>

// The profiler's clock pair, chosen by the shell from the processor class:
// the cycle-counter pair or the millisecond pair.
void fn_vProfilerStartTsc(long lSlot);
long fn_lProfilerStopTsc(long lSlot);
void fn_vProfilerStartMs(long lSlot);
long fn_lProfilerStopMs(long lSlot);
extern void (*g_p_fnProfilerStart)(long lSlot);
extern long (*g_p_fnProfilerStop)(long lSlot);
