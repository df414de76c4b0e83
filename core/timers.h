// Timer services: 16 slots, each a chronometer on one of three clocks or a
// periodic timer whose callback runs on the timer thread; the processor-clock
// calibration of the profiler and its 16-byte profiling slots. Errors are
// warnings of the timer module; failing entry points return 0x7fff.
#pragma once
#include <cstdint>

constexpr uint16_t TMR_C_uwNbSlots = 16;
constexpr uint16_t TMR_C_uwFailure = 0x7fff;

// Clock kinds.
constexpr uint16_t TMR_C_uwClockMilliseconds = 0;
constexpr uint16_t TMR_C_uwClockPerformance = 1;
constexpr uint16_t TMR_C_uwClockCycles = 2;
constexpr uint16_t TMR_C_uwNbClockKinds = 3;
// A periodic timer's slot kind is this plus its clock kind.
constexpr int16_t TMR_C_wPeriodicKindBase = 5;

// Slot states.
constexpr int16_t TMR_C_wStateFree = 0;
constexpr int16_t TMR_C_wStateCreated = 1;
constexpr int16_t TMR_C_wStateRunning = 2;
constexpr int16_t TMR_C_wStateStopped = 3;
constexpr int16_t TMR_C_wStatePaused = 4;

// Error numbers of the timer module (fatal below 1: all warnings).
extern uint8_t g_ucTmrModuleId;
constexpr uint16_t TMR_C_uwFatalBelow = 1;
constexpr uint16_t TMR_C_uwErrNotInitialised = 2;
constexpr uint16_t TMR_C_uwErrBadClockKind = 3;
constexpr uint16_t TMR_C_uwErrClockUnavailable = 4;
constexpr uint16_t TMR_C_uwErrBadSlot = 5;
constexpr uint16_t TMR_C_uwErrNotChrono = 6;
constexpr uint16_t TMR_C_uwErrNoFreeSlot = 7;
constexpr uint16_t TMR_C_uwErrSystemTimer = 9;

// Event flags of the periodic timer call.
constexpr uint32_t TIME_ONESHOT = 0x0000;
constexpr uint32_t TIME_PERIODIC = 0x0001;

typedef void (*TMR_tdpfnCallback)();

struct stTimerSlot {
  int16_t wKind;
  int16_t wState;
  uint64_t ullStartCount;
  uint64_t ullStopCount;
  uint64_t ullAccumulatedCount;
  uint32_t ulSystemTimerId;
  TMR_tdpfnCallback p_fnCallback;
};
extern stTimerSlot g_a_stTimerSlot[TMR_C_uwNbSlots];

uint16_t TMR_fn_uwInit();
uint16_t TMR_fn_uwDeInit();
uint16_t TMR_fn_uwCreateChrono(uint16_t uwClockKind);
uint16_t TMR_fn_uwStartChrono(uint16_t uwSlot);
uint16_t TMR_fn_uwStopChrono(uint16_t uwSlot);
uint16_t TMR_fn_uwPauseChrono(uint16_t uwSlot);
uint16_t TMR_fn_uwResetChrono(uint16_t uwSlot);
uint16_t TMR_fn_uwGetChronoCount(uint16_t uwSlot, uint64_t *p_ullCount);
uint16_t TMR_fn_uwGetSlotFrequency(uint16_t uwSlot, uint32_t *p_ulFrequency);
uint16_t TMR_fn_uwCreatePeriodicTimer(uint32_t ulPeriodMs, TMR_tdpfnCallback p_fnCallback, uint16_t uwClockKind,
                                      uint32_t ulFlags);
uint16_t TMR_fn_uwFreeSlot(uint16_t uwSlot);
uint16_t TMR_fn_uwWait(uint32_t ulMs);
uint16_t TMR_fn_uwGetResolution(uint32_t *p_ulResolution);
uint32_t TMR_fn_ulMonitorFrequency();
uint32_t TMR_fn_ulCpuCyclesPerTick();

// Internal operations.
void TMR_fn_vReadClock(uint16_t uwClockKind, uint64_t *p_ullReading);
uint32_t TMR_fn_ulGetClockFrequency(uint16_t uwClockKind);
uint32_t TMR_fn_ulGetClockResolution(uint16_t uwClockKind);
void TMR_fn_vBeginTimerPeriod();
uint32_t TMR_fn_ulMeasureCpuClock();
// Rounds a cycle count measured over one second down to its clock class (60 to 300 MHz).
uint32_t TMR_fn_ulRoundCpuClock(uint64_t ullCycles);
uint32_t TMR_fn_ulCyclesPerTick();
uint32_t TMR_fn_ulGetMonitorFrequency(uint32_t ulProcessorClock);
uint32_t TMR_fn_ulBusyWait(uint32_t ulMs);
uint16_t TMR_fn_uwSetSystemTimer(uint32_t ulPeriodMs, uint32_t ulResolution, void (*p_fnDispatcher)(uint32_t),
                                 uint32_t ulFlags, uint32_t *p_ulTimerId);
void TMR_fn_vTimerDispatcher(uint32_t ulTimerId);
void TMR_fn_vKillAllTimers();
void TMR_fn_vAdd64(uint64_t *p_ullA, const uint64_t *p_ullB);
void TMR_fn_vSub64(uint64_t *p_ullA, const uint64_t *p_ullB);
// The millisecond reading up to which the timer thread has run every due callback
// (under the virtual clock, tests wait for it to reach the clock).
uint32_t TMR_fn_ulTimerThreadTime();
// How many times the timer thread has woken since the program started.
uint32_t TMR_fn_ulTimerThreadWakeups();

// ---- calibration and profiling ----
struct stProfileClock {
  uint32_t ulAccumulated;
  uint32_t ulStart;
  uint32_t ulPublished;
  uint32_t ulSpare;
};
constexpr long C_lNbProfileClocks = 16;
extern stProfileClock g_a_stProfileClock[C_lNbProfileClocks];
// Measured processor clock in hertz (64 bits: modern clocks pass 2^32).
extern int64_t g_llCpuClockHz;
// trunc(60 x 2^32 / processor clock in hertz).
extern int64_t g_lCyclesToSixtieths;

// The processor clock from one measurement per process, from the program's load to the
// first call (at least 20 ms; a call sooner spins the rest), shared with
// TMR_fn_ulMeasureCpuClock; also stored in g_llCpuClockHz.
int64_t fn_lMeasureCpuClock();
void fn_vCalibrateCpuClock();
// trunc(60 x 2^32 / hertz) computed in 64 bits; 0 for a clock of 0.
int64_t fn_llCyclesToSixtieths(int64_t llHertz);
// Hertz from cycles counted over ulElapsedMs (integer division first), 64 bits.
int64_t fn_llHertzFromCycles(uint64_t ullCycles, uint32_t ulElapsedMs);
void fn_vStartProfileSlot(long lSlot);
long fn_lStopProfileSlot(long lSlot);
long fn_lGetProfileSlot(long lSlot);
void fn_vSetTwoBitLevel(long lValue);
void fn_vDecrementTwoBitLevel();
long fn_lGetTwoBitLevel();
