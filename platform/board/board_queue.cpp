// Rasteriser threads. Worker w owns the 8-row bands b with b % n == w. The drawing
// thread sets every command up once and appends it to the list of each worker whose
// bands it touches, so a worker reads only its own commands, in submission order: each
// pixel sees the same operations in the same order as with one thread, and the result
// is identical, pixel for pixel. Idle workers sleep on a futex; nobody spins.
#include "platform/board/board_internal.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace brd {
namespace {

constexpr int C_iMaxThreads = 64;
constexpr uint32_t C_ulPublishBatch = 64; // commands a worker gets before it is told
// Commands a sleeping worker gets before it is woken (a flush wakes it at once): a wake
// is a system call, and a worker woken for a few small triangles sleeps again at once.
constexpr uint32_t C_ulWakeBatch = 1024;

void fn_vFutexWait(std::atomic<uint32_t> *p_ul, uint32_t ulExpected) {
  syscall(SYS_futex, reinterpret_cast<uint32_t *>(p_ul), FUTEX_WAIT_PRIVATE, ulExpected, nullptr, nullptr, 0);
}
void fn_vFutexWakeAll(std::atomic<uint32_t> *p_ul) {
  syscall(SYS_futex, reinterpret_cast<uint32_t *>(p_ul), FUTEX_WAKE_PRIVATE, 0x7FFFFFFF, nullptr, nullptr, 0);
}

// A sleeper waits for the word to change after finding nothing to do; the other side
// changes the word after making work visible and wakes it only when someone sleeps.
struct alignas(64) stSignal {
  std::atomic<uint32_t> ulWord{0};
  std::atomic<int> iSleepers{0};
  void fn_vRaise() {
    ulWord.fetch_add(1);
    if (iSleepers.load() > 0) fn_vFutexWakeAll(&ulWord);
  }
  // Sleeps unless fn_bReady (checked after announcing the sleep) says there is work.
  template <typename F> void fn_vSleepUnless(F fn_bReady) {
    const uint32_t ulSeen = ulWord.load();
    iSleepers.fetch_add(1);
    if (!fn_bReady()) fn_vFutexWait(&ulWord, ulSeen);
    iSleepers.fetch_sub(1);
  }
};

struct alignas(64) stWorker {
  stBlockList<stCommand, 12> l_stCmds; // written by the drawing thread only
  uint32_t ulTold = 0;                 // drawing thread: the count last published
  uint32_t ulWoken = 0;                // drawing thread: the count at the last wake
  // Published count in the low 32 bits, the queue's generation in the high 32 bits: a
  // worker that sees a new generation starts its list again from the top.
  alignas(64) std::atomic<uint64_t> ullPublished{0};
  alignas(64) std::atomic<uint32_t> ulDone{0};
  stSignal sigWork;
};

struct stPool;
stPool &fn_stPool();

struct stPool {
  std::unique_ptr<stWorker[]> a_stWorkers;
  std::vector<std::thread> v_thWorkers;
  int iThreads = 1;
  uint32_t ulGeneration = 0;
  std::atomic<bool> bStop{false};
  stSignal sigDone; // raised by a worker that has caught up
  bool bFixed = false;

  ~stPool() { fn_vStopAll(); }

  // A forked child (a death test, say) has copies of the workers' records but not their
  // threads: joining them would crash it. It finishes the work they still held, on its
  // own thread, and leaves the thread handles unjoined; from then on it draws alone.
  void fn_vForgetThreadsAfterFork() {
    if (v_thWorkers.empty()) return;
    for (int i = 0; i < iThreads; ++i) {
      stWorker &W = a_stWorkers[(size_t)i];
      for (uint32_t ul = W.ulDone.load(); ul < W.l_stCmds.ulSize; ++ul) fn_vExecute(W.l_stCmds[ul], i, iThreads);
    }
    static std::vector<std::thread> *s_p_vOrphans = nullptr; // never joined, never destroyed
    if (!s_p_vOrphans) s_p_vOrphans = new std::vector<std::thread>;
    for (auto &t : v_thWorkers) s_p_vOrphans->push_back(std::move(t));
    v_thWorkers.clear();
    iThreads = 1;
    ulGeneration = 0;
    a_stWorkers.reset(new stWorker[1]);
  }

  void fn_vWorker(int iPart, int iParts) {
    stWorker &W = a_stWorkers[(size_t)iPart];
    uint32_t ulMine = 0, ulGen = 0;
    for (;;) {
      const uint64_t ullPub = W.ullPublished.load(std::memory_order_acquire);
      if ((uint32_t)(ullPub >> 32) != ulGen) { // the lists were emptied and restarted
        ulGen = (uint32_t)(ullPub >> 32);
        ulMine = 0;
      }
      const uint32_t ulPub = (uint32_t)ullPub;
      if (ulMine < ulPub) {
        for (; ulMine < ulPub; ++ulMine) fn_vExecute(W.l_stCmds[ulMine], iPart, iParts);
        W.ulDone.store(ulMine, std::memory_order_release);
        sigDone.fn_vRaise();
        continue;
      }
      if (bStop.load(std::memory_order_acquire)) return;
      W.sigWork.fn_vSleepUnless([&] { return W.ullPublished.load() != ullPub || bStop.load(); });
    }
  }

  void fn_vStopAll() {
    bStop.store(true);
    for (int i = 0; i < (int)v_thWorkers.size(); ++i) a_stWorkers[(size_t)i].sigWork.fn_vRaise();
    for (auto &t : v_thWorkers) t.join();
    v_thWorkers.clear();
    bStop.store(false);
  }

  // A worker that is awake sees the new count by itself; one that went to sleep is
  // woken once enough has gathered, or when bWake (the flush) says so.
  void fn_vPublish(stWorker &W, bool bWake) {
    W.ulTold = W.l_stCmds.ulSize;
    W.ullPublished.store((uint64_t)ulGeneration << 32 | W.ulTold, std::memory_order_release);
    if (bWake || W.ulTold - W.ulWoken >= C_ulWakeBatch) {
      W.ulWoken = W.ulTold;
      W.sigWork.fn_vRaise();
    }
  }

  void fn_vSubmit(const stCommand &cmd, int32_t lBand0, int32_t lBand1) {
    auto fn_vTo = [&](stWorker &W) {
      W.l_stCmds.fn_ulPush(cmd);
      if (W.l_stCmds.ulSize - W.ulTold >= C_ulPublishBatch) fn_vPublish(W, false);
    };
    if (lBand1 - lBand0 + 1 >= iThreads) {
      for (int i = 0; i < iThreads; ++i) fn_vTo(a_stWorkers[(size_t)i]);
    } else {
      for (int32_t b = lBand0; b <= lBand1; ++b) fn_vTo(a_stWorkers[(size_t)(b % iThreads)]);
    }
  }

  bool fn_bRoom() const {
    for (int i = 0; i < (int)v_thWorkers.size(); ++i)
      if (a_stWorkers[(size_t)i].l_stCmds.fn_bFull()) return false;
    return true;
  }

  void fn_vFlush() {
    if (v_thWorkers.empty()) return;
    bool bAny = false;
    for (int i = 0; i < iThreads; ++i) {
      stWorker &W = a_stWorkers[(size_t)i];
      if (W.l_stCmds.ulSize != W.ulWoken) fn_vPublish(W, true);
      bAny |= W.l_stCmds.ulSize != 0;
    }
    if (!bAny) return;
    auto fn_bAllDone = [&] {
      for (int i = 0; i < iThreads; ++i) {
        const stWorker &W = a_stWorkers[(size_t)i];
        if (W.ulDone.load(std::memory_order_acquire) != W.l_stCmds.ulSize) return false;
      }
      return true;
    };
    while (!fn_bAllDone()) sigDone.fn_vSleepUnless(fn_bAllDone);
    // Every worker has caught up: empty the lists and start a new generation.
    ++ulGeneration;
    for (int i = 0; i < iThreads; ++i) {
      stWorker &W = a_stWorkers[(size_t)i];
      W.l_stCmds.fn_vClear();
      W.ulTold = 0;
      W.ulWoken = 0;
      W.ulDone.store(0, std::memory_order_relaxed);
      W.ullPublished.store((uint64_t)ulGeneration << 32, std::memory_order_release);
    }
  }

  void fn_vSetThreads(int iCount) {
    fn_vFlush();
    fn_vStopAll();
    iThreads = std::clamp(iCount, 1, C_iMaxThreads);
    ulGeneration = 0;
    a_stWorkers.reset(new stWorker[(size_t)iThreads]);
    static const bool s_bAtFork =
        pthread_atfork(nullptr, nullptr, [] { fn_stPool().fn_vForgetThreadsAfterFork(); }) == 0;
    (void)s_bAtFork;
    if (iThreads > 1)
      for (int i = 0; i < iThreads; ++i) v_thWorkers.emplace_back([this, i, n = iThreads] { fn_vWorker(i, n); });
  }
};

// Cores this process may run on, less those busy with other work now (the running
// count of /proc/loadavg, which includes the calling thread).
int fn_iFreeCores() {
  cpu_set_t set;
  int iCores = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) iCores = CPU_COUNT(&set);
  if (iCores <= 0) iCores = (int)std::max(1u, std::thread::hardware_concurrency());
  int iRunning = 1;
  if (FILE *f = std::fopen("/proc/loadavg", "r")) {
    double d1, d5, d15;
    int iRun = 0, iTotal = 0;
    if (std::fscanf(f, "%lf %lf %lf %d/%d", &d1, &d5, &d15, &iRun, &iTotal) == 5 && iRun >= 1) iRunning = iRun;
    std::fclose(f);
  }
  return std::max(1, iCores - (iRunning - 1));
}

// One core is left to the drawing thread, which sets up and queues the work.
int fn_iThreadsForFreeCores() {
  const int iFree = fn_iFreeCores();
  return iFree <= 2 ? 1 : std::min(iFree - 1, 16);
}

stPool &fn_stPool() {
  static stPool s_stPool;
  static bool s_bStarted = false;
  if (!s_bStarted) {
    s_bStarted = true;
    int iThreads = 0;
    if (const char *sz = std::getenv("ZARN_BOARD_THREADS")) {
      const long l = std::strtol(sz, nullptr, 10);
      if (l >= 1) iThreads = (int)std::min<long>(l, C_iMaxThreads);
    }
    s_stPool.bFixed = iThreads > 0;
    s_stPool.fn_vSetThreads(iThreads > 0 ? iThreads : fn_iThreadsForFreeCores());
  }
  return s_stPool;
}

} // namespace

void fn_vQueueSetThreads(int iThreads) { fn_stPool().fn_vSetThreads(iThreads); }

int fn_iQueueThreads() { return fn_stPool().iThreads; }

void fn_vQueueFixThreads(bool bFixed) { fn_stPool().bFixed = bFixed; }

void fn_vQueueFollowFreeCores(bool bNow) {
  stPool &P = fn_stPool();
  if (P.bFixed) return;
  const int iWanted = fn_iThreadsForFreeCores();
  // The running count moves from one moment to the next: between frames only a clear
  // change restarts the threads.
  if (iWanted == P.iThreads) return;
  if (bNow || iWanted >= P.iThreads + 2 || iWanted <= P.iThreads - 2 || iWanted == 1 || P.iThreads == 1)
    P.fn_vSetThreads(iWanted);
}

void fn_vQueueSubmit(const stCommand &cmd, int32_t lBand0, int32_t lBand1) {
  stPool &P = fn_stPool();
  if (P.v_thWorkers.empty()) {
    fn_vExecute(cmd, 0, 1);
    return;
  }
  if (lBand0 > lBand1) return; // no rows
  P.fn_vSubmit(cmd, lBand0, lBand1);
}

bool fn_bQueueRoom() { return fn_stPool().fn_bRoom(); }

void fn_vQueueFlush() { fn_stPool().fn_vFlush(); }

} // namespace brd
