// Timer services, processor-clock calibration and profiling slots.
#include "core/timers.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/erm.h"
#include "core/shell.h"
#include "platform/plat_clock.h"
#include "platform/plat_thread.h"

uint8_t g_ucTmrModuleId = ERM_C_ucNotRegistered;
stTimerSlot g_a_stTimerSlot[TMR_C_uwNbSlots];
stProfileClock g_a_stProfileClock[C_lNbProfileClocks];
int64_t g_llCpuClockHz;
int64_t g_lCyclesToSixtieths;

namespace {

int16_t g_wInitLevel;
int16_t g_wSlotsInUse;
uint32_t g_a_ulClockFrequency[TMR_C_uwNbClockKinds];
uint32_t g_a_ulClockResolution[TMR_C_uwNbClockKinds];
uint32_t g_ulTimerPeriod;
uint8_t g_ucTwoBitLevel = 3;

// The system timer: one thread runs the callbacks of every periodic event.
constexpr uint32_t C_ulNbSystemEvents = TMR_C_uwNbSlots;
struct stSystemEvent {
  bool bActive;
  bool bPeriodic;
  uint32_t ulId;
  uint32_t ulPeriodMs;
  uint32_t ulNextMs;
  void (*p_fnDispatcher)(uint32_t);
};
stSystemEvent g_a_stSystemEvent[C_ulNbSystemEvents];
uint32_t g_ulNextTimerId = 1;
PLT_stMutex *g_p_stEventLock;    // the event table
PLT_stMutex *g_p_stDispatchLock; // held while callbacks run
PLT_stEvent *g_p_stWake;
PLT_stThread *g_p_stTimerThread;
std::atomic<bool> g_bTimerThreadStop{false};
std::atomic<uint64_t> g_ullTimerThreadId{0};
std::atomic<uint32_t> g_ulTimerThreadTime{0};
std::atomic<uint32_t> g_ulTimerThreadWakeups{0};
// While the thread sleeps under the virtual clock: C_ullIdle and the date it sleeps until
// (every callback due before it has run); else 0.
constexpr uint64_t C_ullIdle = 1ull << 32;
std::atomic<uint64_t> g_ullIdleUntil{0};

constexpr int16_t C_wNotInitialised = 0;

uint16_t fn_uwRaise(uint16_t uwError) {
  Erm_fn_vRaiseError(g_ucTmrModuleId, uwError, TMR_C_uwFatalBelow);
  return TMR_C_uwFailure;
}

bool fn_bDue(uint32_t ulNow, uint32_t ulDeadline) {
  // Millisecond readings wrap at 2^32.
  return static_cast<int32_t>(ulNow - ulDeadline) >= 0;
}

void fn_vTimerThread(void *) {
  g_ullTimerThreadId.store(PLT_fn_ullCurrentThreadId());
  uint32_t a_ulDue[64];
  void (*a_p_fnDue[64])(uint32_t);
  while (!g_bTimerThreadStop.load()) {
    g_ulTimerThreadWakeups.fetch_add(1);
    g_ullIdleUntil.store(0);
    PLT_fn_vLockMutex(g_p_stDispatchLock);
    const uint32_t ulNow = PLT_fn_ulGetMilliseconds();
    const bool bVirtual = PLT_fn_bVirtualClockEnabled();
    uint32_t ulWait = 100;
    bool bMore = true;
    while (bMore) {
      // Under the virtual clock time jumps: every elapsed period is run, in order.
      uint32_t ulDueCount = 0;
      bMore = false;
      PLT_fn_vLockMutex(g_p_stEventLock);
      for (stSystemEvent &stEvent : g_a_stSystemEvent) {
        if (!stEvent.bActive || !fn_bDue(ulNow, stEvent.ulNextMs)) continue;
        if (ulDueCount == 64) {
          bMore = true;
          break;
        }
        a_ulDue[ulDueCount] = stEvent.ulId;
        a_p_fnDue[ulDueCount++] = stEvent.p_fnDispatcher;
        if (!stEvent.bPeriodic) {
          stEvent.bActive = false;
          continue;
        }
        stEvent.ulNextMs += stEvent.ulPeriodMs;
        if (fn_bDue(ulNow, stEvent.ulNextMs)) {
          if (bVirtual) bMore = true;
          else stEvent.ulNextMs = ulNow + stEvent.ulPeriodMs; // late on the real clock: no burst
        }
      }
      PLT_fn_vUnlockMutex(g_p_stEventLock);
      for (uint32_t i = 0; i < ulDueCount; ++i) a_p_fnDue[i](a_ulDue[i]);
    }
    PLT_fn_vLockMutex(g_p_stEventLock);
    // The next date due: none ahead is as far as the clock's readings reach.
    uint32_t ulNext = ulNow + 0x7fffffffu;
    for (const stSystemEvent &stEvent : g_a_stSystemEvent)
      if (stEvent.bActive) {
        const uint32_t ulUntil = stEvent.ulNextMs - ulNow;
        if (static_cast<int32_t>(ulUntil) > 0 && ulUntil < ulWait) ulWait = ulUntil;
        if (static_cast<int32_t>(ulUntil) > 0 && ulUntil < ulNext - ulNow) ulNext = stEvent.ulNextMs;
      }
    // Under the virtual clock every callback due before ulNext has run until the clock
    // gets there (a new timer clears this).
    if (bVirtual) g_ullIdleUntil.store(C_ullIdle | ulNext);
    PLT_fn_vUnlockMutex(g_p_stEventLock);
    g_ulTimerThreadTime.store(ulNow);
    PLT_fn_vUnlockMutex(g_p_stDispatchLock);
    if (bVirtual) {
      // The virtual clock wakes the thread when it gets to the next date (or is switched
      // off); a new timer or the stop sets the event too.
      PLT_fn_vWakeOnVirtualDate(g_p_stWake, ulNext);
      PLT_fn_ulWaitEvent(g_p_stWake, PLT_C_ulInfinite);
    } else {
      PLT_fn_ulWaitEvent(g_p_stWake, ulWait);
    }
  }
}

// At exit the thread must not wait on objects being torn down: it is stopped first
// (bounded, in case a callback is stuck; never from the thread itself).
void fn_vStopAtExit() {
  g_bTimerThreadStop.store(true);
  if (g_p_stTimerThread == nullptr || PLT_fn_ullCurrentThreadId() == g_ullTimerThreadId.load()) return;
  PLT_fn_vSetEvent(g_p_stWake);
  if (PLT_fn_bJoinThread(g_p_stTimerThread, 1000)) {
    PLT_fn_vDestroyThread(g_p_stTimerThread);
    g_p_stTimerThread = nullptr;
    PLT_fn_vWakeOnVirtualDate(nullptr, 0);
  }
}

void fn_vStartTimerThread() {
  if (g_p_stTimerThread != nullptr) return;
  if (g_p_stEventLock == nullptr) {
    g_p_stEventLock = PLT_fn_p_stCreateMutex(nullptr);
    g_p_stDispatchLock = PLT_fn_p_stCreateMutex(nullptr);
    g_p_stWake = PLT_fn_p_stCreateEvent(nullptr, false, false);
    std::atexit(fn_vStopAtExit);
  }
  g_bTimerThreadStop.store(false);
  g_ulTimerThreadTime.store(PLT_fn_ulGetMilliseconds() - 1);
  g_p_stTimerThread = PLT_fn_p_stCreateThread(fn_vTimerThread, nullptr, 0, PLT_ePriorityTimeCritical, "timer");
}

void fn_vStopTimerThread() {
  if (g_p_stTimerThread == nullptr) return;
  g_bTimerThreadStop.store(true);
  PLT_fn_vSetEvent(g_p_stWake);
  PLT_fn_bJoinThread(g_p_stTimerThread, PLT_C_ulInfinite);
  PLT_fn_vDestroyThread(g_p_stTimerThread);
  g_p_stTimerThread = nullptr;
  // The clock no longer wakes the thread's event.
  PLT_fn_vWakeOnVirtualDate(nullptr, 0);
}

void fn_vKillSystemTimer(uint32_t ulTimerId) {
  if (g_p_stEventLock == nullptr) return;
  PLT_fn_vLockMutex(g_p_stEventLock);
  for (stSystemEvent &stEvent : g_a_stSystemEvent)
    if (stEvent.bActive && stEvent.ulId == ulTimerId) stEvent.bActive = false;
  PLT_fn_vUnlockMutex(g_p_stEventLock);
}

// The timer thread scans the slot table while it runs callbacks: slots change
// kind or state only while it does not (the lock is recursive, so a callback may
// free its own slot).
void fn_vLockSlots() {
  if (g_p_stDispatchLock != nullptr) PLT_fn_vLockMutex(g_p_stDispatchLock);
}

void fn_vUnlockSlots() {
  if (g_p_stDispatchLock != nullptr) PLT_fn_vUnlockMutex(g_p_stDispatchLock);
}

uint64_t fn_ullNow(uint16_t uwClockKind) {
  uint64_t ullReading;
  TMR_fn_vReadClock(uwClockKind, &ullReading);
  return ullReading;
}

// Checks shared by the chronometer operations; returns 0 or the raised failure.
uint16_t fn_uwCheckChrono(uint16_t uwSlot) {
  if (uwSlot >= TMR_C_uwNbSlots || g_a_stTimerSlot[uwSlot].wState == TMR_C_wStateFree)
    return fn_uwRaise(TMR_C_uwErrBadSlot);
  if (g_a_stTimerSlot[uwSlot].wKind < 0 || g_a_stTimerSlot[uwSlot].wKind >= static_cast<int16_t>(TMR_C_uwNbClockKinds))
    return fn_uwRaise(TMR_C_uwErrNotChrono);
  return 0;
}

int16_t fn_wFirstFreeSlot() {
  for (int16_t i = 0; i < static_cast<int16_t>(TMR_C_uwNbSlots); ++i)
    if (g_a_stTimerSlot[i].wState == TMR_C_wStateFree) return i;
  return -1;
}

} // namespace

uint16_t TMR_fn_uwInit() {
  if (g_wInitLevel != C_wNotInitialised) return 0;
  std::memset(g_a_stTimerSlot, 0, sizeof g_a_stTimerSlot);
  g_wSlotsInUse = 0;
  g_a_ulClockFrequency[TMR_C_uwClockMilliseconds] = 1000;
  TMR_fn_vBeginTimerPeriod();
  g_a_ulClockFrequency[TMR_C_uwClockPerformance] =
      static_cast<uint32_t>(static_cast<uint64_t>(PLT_fn_llQueryPerformanceFrequency()));
  g_a_ulClockFrequency[TMR_C_uwClockCycles] = PLT_fn_bHasCycleCounter() ? TMR_fn_ulMeasureCpuClock() : 0;
  g_a_ulClockResolution[TMR_C_uwClockMilliseconds] = 1000;
  g_a_ulClockResolution[TMR_C_uwClockPerformance] = 0;
  g_a_ulClockResolution[TMR_C_uwClockCycles] = 0;
  Erm_fn_vInitModuleId(&g_ucTmrModuleId);
  g_wInitLevel = 1;
  return 0;
}

uint16_t TMR_fn_uwDeInit() {
  TMR_fn_vKillAllTimers();
  if (g_wInitLevel > 0) --g_wInitLevel;
  return 0;
}

void TMR_fn_vBeginTimerPeriod() {
  // The timer thread wakes to the millisecond: the smallest period is 1.
  if (g_ulTimerPeriod == 0) g_ulTimerPeriod = 1;
}

void TMR_fn_vReadClock(uint16_t uwClockKind, uint64_t *p_ullReading) {
  switch (uwClockKind) {
  case TMR_C_uwClockMilliseconds: *p_ullReading = PLT_fn_ulGetMilliseconds(); break;
  case TMR_C_uwClockPerformance: *p_ullReading = static_cast<uint64_t>(PLT_fn_llQueryPerformanceCounter()); break;
  default: *p_ullReading = PLT_fn_ullReadCycleCounter(); break;
  }
}

namespace {

// The cycle counter's rate, measured once against the real clock from the moment the
// program was loaded, and shared by the timer library and the profiler; the virtual
// clock of tests plays no part. By the time it is asked for, start-up has usually run
// the 20 ms it needs; otherwise it spins the rest.
constexpr int64_t C_llCalibrationNs = 20000000;
struct stClockPair {
  std::chrono::steady_clock::time_point tWhen;
  uint64_t ullCycles;
};
const stClockPair g_stLoadTime = {std::chrono::steady_clock::now(), PLT_fn_ullReadCycleCounter()};

uint64_t fn_ullCycleHertz() {
  static const uint64_t s_ullHertz = [] {
    using namespace std::chrono;
    steady_clock::time_point tNow;
    do tNow = steady_clock::now();
    while (tNow - g_stLoadTime.tWhen < nanoseconds(C_llCalibrationNs));
    const uint64_t ullCycles = PLT_fn_ullReadCycleCounter() - g_stLoadTime.ullCycles;
    const uint64_t ullNs = static_cast<uint64_t>(duration_cast<nanoseconds>(tNow - g_stLoadTime.tWhen).count());
    // Below 2^64 for a counter of 300 GHz over a minute.
    return static_cast<uint64_t>(static_cast<unsigned __int128>(ullCycles) * 1000000000u / ullNs);
  }();
  return s_ullHertz;
}

} // namespace

uint32_t TMR_fn_ulGetClockFrequency(uint16_t uwClockKind) {
  return uwClockKind < TMR_C_uwNbClockKinds ? g_a_ulClockFrequency[uwClockKind] : 0;
}

uint32_t TMR_fn_ulGetClockResolution(uint16_t uwClockKind) {
  return uwClockKind < TMR_C_uwNbClockKinds ? g_a_ulClockResolution[uwClockKind] : 0;
}

uint32_t TMR_fn_ulRoundCpuClock(uint64_t ullCycles) {
  static const uint64_t a_ullBound[] = {64000000,  70000000,  80000000,  95000000,  110000000, 127000000, 140000000,
                                        158000000, 175000000, 192000000, 215000000, 250000000, 285000000};
  static const uint32_t a_ulClass[] = {60000000,  66000000,  75000000,  90000000,  100000000, 120000000, 133000000,
                                       150000000, 166000000, 180000000, 200000000, 233000000, 266000000, 300000000};
  size_t i = 0;
  while (i < sizeof a_ullBound / sizeof a_ullBound[0] && ullCycles >= a_ullBound[i]) ++i;
  return a_ulClass[i];
}

uint32_t TMR_fn_ulMeasureCpuClock() {
  // Mend: the cycles of one second come from the one brief measurement, not a second's spin.
  const uint64_t ullSecond = fn_ullCycleHertz();
  // 64 bits: a second of a modern processor passes 2^32 cycles.
  const uint64_t ullCycles = ullSecond > 110 ? ullSecond - 110 : 0;
  return TMR_fn_ulRoundCpuClock(ullCycles);
}

uint32_t TMR_fn_ulBusyWait(uint32_t ulMs) {
  const uint32_t ulStart = PLT_fn_ulGetMilliseconds();
  uint32_t ulElapsed = 0;
  while (ulElapsed < ulMs) {
    // The virtual clock only moves when someone moves it.
    if (PLT_fn_bVirtualClockEnabled()) PLT_fn_vSleep(ulMs - ulElapsed);
    ulElapsed = PLT_fn_ulGetMilliseconds() - ulStart;
  }
  return ulElapsed;
}

uint32_t TMR_fn_ulCyclesPerTick() {
  // No retrace port here: the display is paced at 60 Hz.
  if (g_a_ulClockFrequency[TMR_C_uwClockCycles] == 0) return 0;
  return g_a_ulClockFrequency[TMR_C_uwClockCycles] / 60;
}

uint32_t TMR_fn_ulGetMonitorFrequency(uint32_t ulProcessorClock) {
  const uint32_t ulCyclesPerTick = TMR_fn_ulCyclesPerTick();
  return ulCyclesPerTick != 0 ? ulProcessorClock / ulCyclesPerTick : 0;
}

uint32_t TMR_fn_ulMonitorFrequency() {
  if (g_wInitLevel == C_wNotInitialised) return fn_uwRaise(TMR_C_uwErrNotInitialised);
  return TMR_fn_ulGetMonitorFrequency(g_a_ulClockFrequency[TMR_C_uwClockCycles]);
}

uint32_t TMR_fn_ulCpuCyclesPerTick() {
  if (g_wInitLevel == C_wNotInitialised) return fn_uwRaise(TMR_C_uwErrNotInitialised);
  return TMR_fn_ulCyclesPerTick();
}

uint16_t TMR_fn_uwCreateChrono(uint16_t uwClockKind) {
  if (g_wInitLevel == C_wNotInitialised) return fn_uwRaise(TMR_C_uwErrNotInitialised);
  const int16_t wSlot = fn_wFirstFreeSlot();
  if (wSlot < 0) return fn_uwRaise(TMR_C_uwErrNoFreeSlot);
  if (uwClockKind >= TMR_C_uwNbClockKinds) return fn_uwRaise(TMR_C_uwErrBadClockKind);
  if (g_a_ulClockFrequency[uwClockKind] == 0) return fn_uwRaise(TMR_C_uwErrClockUnavailable);
  stTimerSlot &stSlot = g_a_stTimerSlot[wSlot];
  fn_vLockSlots();
  std::memset(&stSlot, 0, sizeof stSlot);
  stSlot.wKind = static_cast<int16_t>(uwClockKind);
  stSlot.wState = TMR_C_wStateCreated;
  fn_vUnlockSlots();
  ++g_wSlotsInUse;
  return static_cast<uint16_t>(wSlot);
}

uint16_t TMR_fn_uwStartChrono(uint16_t uwSlot) {
  if (uint16_t uwFail = fn_uwCheckChrono(uwSlot)) return uwFail;
  stTimerSlot &stSlot = g_a_stTimerSlot[uwSlot];
  // Starting a paused chronometer resumes it.
  if (stSlot.wState != TMR_C_wStatePaused) stSlot.ullAccumulatedCount = 0;
  stSlot.ullStartCount = fn_ullNow(static_cast<uint16_t>(stSlot.wKind));
  stSlot.wState = TMR_C_wStateRunning;
  return 0;
}

uint16_t TMR_fn_uwPauseChrono(uint16_t uwSlot) {
  if (uint16_t uwFail = fn_uwCheckChrono(uwSlot)) return uwFail;
  stTimerSlot &stSlot = g_a_stTimerSlot[uwSlot];
  if (stSlot.wState == TMR_C_wStateRunning)
    stSlot.ullAccumulatedCount += fn_ullNow(static_cast<uint16_t>(stSlot.wKind)) - stSlot.ullStartCount;
  stSlot.wState = TMR_C_wStatePaused;
  return 0;
}

uint16_t TMR_fn_uwStopChrono(uint16_t uwSlot) {
  if (uint16_t uwFail = fn_uwCheckChrono(uwSlot)) return uwFail;
  stTimerSlot &stSlot = g_a_stTimerSlot[uwSlot];
  if (stSlot.wState == TMR_C_wStateRunning) {
    stSlot.ullStopCount = fn_ullNow(static_cast<uint16_t>(stSlot.wKind));
  } else if (stSlot.wState == TMR_C_wStatePaused) {
    stSlot.ullStopCount = stSlot.ullAccumulatedCount;
    stSlot.ullAccumulatedCount = 0;
    stSlot.ullStartCount = 0;
  }
  stSlot.wState = TMR_C_wStateStopped;
  return 0;
}

uint16_t TMR_fn_uwResetChrono(uint16_t uwSlot) {
  if (uint16_t uwFail = fn_uwCheckChrono(uwSlot)) return uwFail;
  stTimerSlot &stSlot = g_a_stTimerSlot[uwSlot];
  stSlot.wState = TMR_C_wStateCreated;
  stSlot.ullStartCount = 0;
  stSlot.ullStopCount = 0;
  stSlot.ullAccumulatedCount = 0;
  return 0;
}

uint16_t TMR_fn_uwGetChronoCount(uint16_t uwSlot, uint64_t *p_ullCount) {
  if (uint16_t uwFail = fn_uwCheckChrono(uwSlot)) return uwFail;
  const stTimerSlot &stSlot = g_a_stTimerSlot[uwSlot];
  switch (stSlot.wState) {
  case TMR_C_wStateRunning:
    *p_ullCount = fn_ullNow(static_cast<uint16_t>(stSlot.wKind)) - stSlot.ullStartCount + stSlot.ullAccumulatedCount;
    break;
  case TMR_C_wStateStopped:
    *p_ullCount = stSlot.ullStopCount - stSlot.ullStartCount + stSlot.ullAccumulatedCount;
    break;
  default: *p_ullCount = stSlot.ullAccumulatedCount; break;
  }
  return 0;
}

uint16_t TMR_fn_uwGetSlotFrequency(uint16_t uwSlot, uint32_t *p_ulFrequency) {
  if (uwSlot >= TMR_C_uwNbSlots || g_a_stTimerSlot[uwSlot].wState == TMR_C_wStateFree)
    return fn_uwRaise(TMR_C_uwErrBadSlot);
  const int16_t wKind = g_a_stTimerSlot[uwSlot].wKind;
  const int16_t wClock = wKind >= TMR_C_wPeriodicKindBase ? wKind - TMR_C_wPeriodicKindBase : wKind;
  *p_ulFrequency = TMR_fn_ulGetClockFrequency(static_cast<uint16_t>(wClock));
  return 0;
}

uint16_t TMR_fn_uwSetSystemTimer(uint32_t ulPeriodMs, uint32_t, void (*p_fnDispatcher)(uint32_t), uint32_t ulFlags,
                                 uint32_t *p_ulTimerId) {
  if (ulPeriodMs == 0 || p_fnDispatcher == nullptr) return TMR_C_uwFailure;
  fn_vStartTimerThread();
  if (g_p_stTimerThread == nullptr) return TMR_C_uwFailure;
  PLT_fn_vLockMutex(g_p_stEventLock);
  stSystemEvent *p_stFree = nullptr;
  for (stSystemEvent &stEvent : g_a_stSystemEvent)
    if (!stEvent.bActive) {
      p_stFree = &stEvent;
      break;
    }
  if (p_stFree == nullptr) {
    PLT_fn_vUnlockMutex(g_p_stEventLock);
    return TMR_C_uwFailure;
  }
  p_stFree->bActive = true;
  p_stFree->bPeriodic = (ulFlags & TIME_PERIODIC) != 0;
  p_stFree->ulId = g_ulNextTimerId++;
  if (g_ulNextTimerId == 0) g_ulNextTimerId = 1;
  p_stFree->ulPeriodMs = ulPeriodMs;
  p_stFree->ulNextMs = PLT_fn_ulGetMilliseconds() + ulPeriodMs;
  p_stFree->p_fnDispatcher = p_fnDispatcher;
  *p_ulTimerId = p_stFree->ulId;
  g_ullIdleUntil.store(0);
  PLT_fn_vUnlockMutex(g_p_stEventLock);
  PLT_fn_vSetEvent(g_p_stWake);
  return 0;
}

void TMR_fn_vTimerDispatcher(uint32_t ulTimerId) {
  for (const stTimerSlot &stSlot : g_a_stTimerSlot)
    if (stSlot.wKind >= TMR_C_wPeriodicKindBase && stSlot.wState != TMR_C_wStateFree &&
        stSlot.ulSystemTimerId == ulTimerId) {
      if (stSlot.p_fnCallback != nullptr) stSlot.p_fnCallback();
      return;
    }
}

uint16_t TMR_fn_uwCreatePeriodicTimer(uint32_t ulPeriodMs, TMR_tdpfnCallback p_fnCallback, uint16_t uwClockKind,
                                      uint32_t ulFlags) {
  if (g_wInitLevel == C_wNotInitialised) return fn_uwRaise(TMR_C_uwErrNotInitialised);
  if (uwClockKind != TMR_C_uwClockMilliseconds) return fn_uwRaise(TMR_C_uwErrClockUnavailable);
  const int16_t wSlot = fn_wFirstFreeSlot();
  if (wSlot < 0) return fn_uwRaise(TMR_C_uwErrNoFreeSlot);
  fn_vStartTimerThread();
  fn_vLockSlots();
  stTimerSlot &stSlot = g_a_stTimerSlot[wSlot];
  std::memset(&stSlot, 0, sizeof stSlot);
  uint32_t ulTimerId = 0;
  const uint16_t uwResult = TMR_fn_uwSetSystemTimer(ulPeriodMs, g_a_ulClockResolution[uwClockKind],
                                                    TMR_fn_vTimerDispatcher, ulFlags, &ulTimerId);
  if (uwResult != 0) {
    fn_vUnlockSlots();
    return fn_uwRaise(TMR_C_uwErrSystemTimer);
  }
  stSlot.wKind = static_cast<int16_t>(TMR_C_wPeriodicKindBase + uwClockKind);
  stSlot.p_fnCallback = p_fnCallback;
  stSlot.ulSystemTimerId = ulTimerId;
  stSlot.wState = TMR_C_wStateCreated;
  fn_vUnlockSlots();
  ++g_wSlotsInUse;
  return static_cast<uint16_t>(wSlot);
}

uint16_t TMR_fn_uwFreeSlot(uint16_t uwSlot) {
  if (g_wInitLevel == C_wNotInitialised) return fn_uwRaise(TMR_C_uwErrNotInitialised);
  // A slot not in use is refused, so the in-use count stays true.
  if (uwSlot >= TMR_C_uwNbSlots || g_a_stTimerSlot[uwSlot].wState == TMR_C_wStateFree)
    return fn_uwRaise(TMR_C_uwErrBadSlot);
  stTimerSlot &stSlot = g_a_stTimerSlot[uwSlot];
  // Under the lock: once freed, no callback of the slot runs any more.
  fn_vLockSlots();
  if (stSlot.wKind >= TMR_C_wPeriodicKindBase) fn_vKillSystemTimer(stSlot.ulSystemTimerId);
  stSlot.wState = TMR_C_wStateFree;
  fn_vUnlockSlots();
  --g_wSlotsInUse;
  return 0;
}

uint16_t TMR_fn_uwWait(uint32_t ulMs) {
  TMR_fn_ulBusyWait(ulMs);
  return 0;
}

uint16_t TMR_fn_uwGetResolution(uint32_t *p_ulResolution) {
  *p_ulResolution = 1000;
  return 0;
}

void TMR_fn_vKillAllTimers() {
  fn_vLockSlots();
  for (stTimerSlot &stSlot : g_a_stTimerSlot)
    if (stSlot.wState != TMR_C_wStateFree && stSlot.wKind >= TMR_C_wPeriodicKindBase) {
      fn_vKillSystemTimer(stSlot.ulSystemTimerId);
      stSlot.wState = TMR_C_wStateFree;
      --g_wSlotsInUse;
    }
  fn_vUnlockSlots();
  fn_vStopTimerThread();
  g_ulTimerPeriod = 0;
}

uint32_t TMR_fn_ulTimerThreadTime() {
  // Asleep until a date the virtual clock has not reached: it is up to the clock.
  const uint64_t ullIdle = g_ullIdleUntil.load();
  if ((ullIdle & C_ullIdle) != 0 && PLT_fn_bVirtualClockEnabled()) {
    const uint32_t ulNow = PLT_fn_ulGetMilliseconds();
    if (!fn_bDue(ulNow, static_cast<uint32_t>(ullIdle))) return ulNow;
  }
  return g_ulTimerThreadTime.load();
}

uint32_t TMR_fn_ulTimerThreadWakeups() { return g_ulTimerThreadWakeups.load(); }

void TMR_fn_vAdd64(uint64_t *p_ullA, const uint64_t *p_ullB) { *p_ullA += *p_ullB; }

void TMR_fn_vSub64(uint64_t *p_ullA, const uint64_t *p_ullB) { *p_ullA -= *p_ullB; }

// ---- calibration and profiling ----

int64_t fn_llHertzFromCycles(uint64_t ullCycles, uint32_t ulElapsedMs) {
  if (ulElapsedMs == 0) return 0;
  return static_cast<int64_t>(ullCycles / ulElapsedMs * 1000);
}

int64_t fn_llCyclesToSixtieths(int64_t llHertz) {
  if (llHertz <= 0) return 0;
  return static_cast<int64_t>((60ull << 32) / static_cast<uint64_t>(llHertz));
}

int64_t fn_lMeasureCpuClock() {
  // Mend: one brief measurement instead of two 250 ms sleeps at every call.
  g_llCpuClockHz = static_cast<int64_t>(fn_ullCycleHertz());
  return g_llCpuClockHz;
}

void fn_vCalibrateCpuClock() {
  // Mend: measured once; the 40..600 MHz window would measure again on every current processor.
  g_lCyclesToSixtieths = fn_llCyclesToSixtieths(fn_lMeasureCpuClock());
}

namespace {
uint32_t fn_ulProfileStamp() {
  return g_bUseCycleCounter ? static_cast<uint32_t>(PLT_fn_ullReadCycleCounter()) : PLT_fn_ulGetMilliseconds();
}
bool fn_bProfileSlotValid(long lSlot) { return lSlot >= 0 && lSlot < C_lNbProfileClocks; }
} // namespace

void fn_vStartProfileSlot(long lSlot) {
  if (fn_bProfileSlotValid(lSlot)) g_a_stProfileClock[lSlot].ulStart = fn_ulProfileStamp();
}

long fn_lStopProfileSlot(long lSlot) {
  if (!fn_bProfileSlotValid(lSlot)) return 0;
  const uint32_t ulMeasured = fn_ulProfileStamp() - g_a_stProfileClock[lSlot].ulStart;
  g_a_stProfileClock[lSlot].ulAccumulated += ulMeasured;
  return static_cast<long>(ulMeasured);
}

long fn_lGetProfileSlot(long lSlot) {
  return fn_bProfileSlotValid(lSlot) ? static_cast<long>(g_a_stProfileClock[lSlot].ulPublished) : 0;
}

void fn_vSetTwoBitLevel(long lValue) { g_ucTwoBitLevel = static_cast<uint8_t>(lValue & 3); }

void fn_vDecrementTwoBitLevel() { g_ucTwoBitLevel = static_cast<uint8_t>((g_ucTwoBitLevel + 3) & 3); }

long fn_lGetTwoBitLevel() { return g_ucTwoBitLevel; }
