// Threads and synchronisation objects of the platform layer.
// Nothing here suspends or kills a thread from outside: pausing and ending
// are cooperative (see PLT_fn_bPausePoint).
#pragma once
#include <cstdint>
#include <cstddef>

struct PLT_stThread;
struct PLT_stMutex;
struct PLT_stSemaphore;
struct PLT_stEvent;

typedef void (*PLT_tdpfnThreadEntry)(void *p_vArg);

enum PLT_eThreadPriority {
  PLT_ePriorityIdle,
  PLT_ePriorityBelowNormal,
  PLT_ePriorityNormal,
  PLT_ePriorityAboveNormal,
  PLT_ePriorityTimeCritical
};

constexpr uint32_t PLT_C_ulInfinite = 0xFFFFFFFFu;
// Wait results, as the game code tests them.
constexpr uint32_t PLT_C_ulWaitObject0 = 0;
constexpr uint32_t PLT_C_ulWaitTimeout = 258;
constexpr uint32_t PLT_C_ulWaitFailed = 0xFFFFFFFFu;

// Creates and starts a thread with the given stack size (bytes, 0 = default) and priority hint.
PLT_stThread *PLT_fn_p_stCreateThread(PLT_tdpfnThreadEntry p_fnEntry, void *p_vArg, size_t ulStackSize,
                                      PLT_eThreadPriority ePriority, const char *szName);
// Waits for the thread to end (ms, or PLT_C_ulInfinite); true when it ended.
bool PLT_fn_bJoinThread(PLT_stThread *p_stThread, uint32_t ulTimeoutMs);
// Frees the record; the thread must have ended (joined).
void PLT_fn_vDestroyThread(PLT_stThread *p_stThread);
bool PLT_fn_bIsCurrentThread(const PLT_stThread *p_stThread);
uint64_t PLT_fn_ullCurrentThreadId();
// Changes the priority hint of a running thread (best effort, like the creation hint).
void PLT_fn_vSetThreadPriority(PLT_stThread *p_stThread, PLT_eThreadPriority ePriority);

// Cooperative pause/stop. The owner asks; the thread obeys at its next pause point.
void PLT_fn_vRequestPause(PLT_stThread *p_stThread, bool bPause);
void PLT_fn_vRequestStop(PLT_stThread *p_stThread);
bool PLT_fn_bStopRequested(const PLT_stThread *p_stThread);
// True while the thread is blocked in its pause point.
bool PLT_fn_bIsPaused(const PLT_stThread *p_stThread);
// Waits until the thread has reached its pause point (ms, or PLT_C_ulInfinite);
// false on time-out or when the thread ended first.
bool PLT_fn_bWaitThreadPaused(PLT_stThread *p_stThread, uint32_t ulTimeoutMs);
// Called by a thread at a safe point: blocks while a pause is requested (and no stop);
// returns false when a stop is requested.
bool PLT_fn_bPausePoint();

// Mutexes (recursive, like the originals). Named objects (mutexes, semaphores, events) are
// shared within the process by name: creating an existing name gives the same object, and
// each create is matched by one destroy.
PLT_stMutex *PLT_fn_p_stCreateMutex(const char *szName);
void PLT_fn_vDestroyMutex(PLT_stMutex *p_stMutex);
void PLT_fn_vLockMutex(PLT_stMutex *p_stMutex);
bool PLT_fn_bTryLockMutex(PLT_stMutex *p_stMutex, uint32_t ulTimeoutMs);
void PLT_fn_vUnlockMutex(PLT_stMutex *p_stMutex);

// Counting semaphores.
PLT_stSemaphore *PLT_fn_p_stCreateSemaphore(const char *szName, long lInitial, long lMaximum);
void PLT_fn_vDestroySemaphore(PLT_stSemaphore *p_stSem);
// Returns PLT_C_ulWaitObject0 or PLT_C_ulWaitTimeout.
uint32_t PLT_fn_ulWaitSemaphore(PLT_stSemaphore *p_stSem, uint32_t ulTimeoutMs);
bool PLT_fn_bReleaseSemaphore(PLT_stSemaphore *p_stSem, long lCount);

// Events, auto-reset (one waiter released, then cleared) or manual-reset.
PLT_stEvent *PLT_fn_p_stCreateEvent(const char *szName, bool bManualReset, bool bInitialState);
void PLT_fn_vDestroyEvent(PLT_stEvent *p_stEvent);
void PLT_fn_vSetEvent(PLT_stEvent *p_stEvent);
void PLT_fn_vResetEvent(PLT_stEvent *p_stEvent);
uint32_t PLT_fn_ulWaitEvent(PLT_stEvent *p_stEvent, uint32_t ulTimeoutMs);
// Waits for any of the events; returns PLT_C_ulWaitObject0 + index, or PLT_C_ulWaitTimeout.
uint32_t PLT_fn_ulWaitAnyEvent(PLT_stEvent *const *a_p_stEvents, size_t ulCount, uint32_t ulTimeoutMs);

// Single-instance rule: a lock file in the runtime directory. Returns false when another
// process holds the lock named szName. The lock is held until PLT_fn_vReleaseInstanceLock.
bool PLT_fn_bAcquireInstanceLock(const char *szName);
void PLT_fn_vReleaseInstanceLock(const char *szName);
