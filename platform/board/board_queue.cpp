// Rasteriser threads. The drawing thread appends each command to the list of every
// band of rows it may touch. A worker takes a band that has work and nobody holding it,
// runs its new commands in submission order and lets it go: every pixel sees the same
// operations in the same order as with one thread, so the result is identical, pixel for
// pixel, whoever runs a band. A worker tries its own bands first (b % n == w) and then
// any other, so a worker held up by the system delays nobody else. Idle workers sleep on
// a futex; nobody spins.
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
constexpr int C_iBands = (C_lH + C_lBandRows - 1) / C_lBandRows;
constexpr uint32_t C_ulPublishBatch = 16; // commands a band gathers before workers see them
// Commands published before sleeping workers are woken (a flush wakes them at once): a
// wake is a system call on the drawing thread.
constexpr uint32_t C_ulWakeBatch = 512;

void fn_vFutexWait(std::atomic<uint32_t> *p_ul, uint32_t ulExpected) {
  syscall(SYS_futex, reinterpret_cast<uint32_t *>(p_ul), FUTEX_WAIT_PRIVATE, ulExpected, nullptr, nullptr, 0);
}
void fn_vFutexWake(std::atomic<uint32_t> *p_ul, int iCount) {
  syscall(SYS_futex, reinterpret_cast<uint32_t *>(p_ul), FUTEX_WAKE_PRIVATE, iCount, nullptr, nullptr, 0);
}

// A sleeper waits for the word to change after finding nothing to do; the other side
// makes work visible, then changes the word and wakes it only when someone sleeps (the
// fences make one of the two see the other).
struct alignas(64) stSignal {
  std::atomic<uint32_t> ulWord{0};
  std::atomic<int> iSleepers{0};
  bool fn_bSleepers() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return iSleepers.load(std::memory_order_relaxed) > 0;
  }
  void fn_vRaise(int iCount = 0x7FFFFFFF) {
    if (!fn_bSleepers()) return;
    ulWord.fetch_add(1);
    fn_vFutexWake(&ulWord, iCount);
  }
  // Sleeps unless fn_bReady (checked after announcing the sleep) says there is work.
  template <typename F> void fn_vSleepUnless(F fn_bReady) {
    const uint32_t ulSeen = ulWord.load();
    iSleepers.fetch_add(1);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!fn_bReady()) fn_vFutexWait(&ulWord, ulSeen);
    iSleepers.fetch_sub(1);
  }
};

// Counts carry the queue's generation in their high 32 bits: a band's list starts again
// from the top after every flush, and a count of an older generation counts as none.
inline uint64_t fn_ullCount(uint32_t ulGen, uint32_t ulCount) { return (uint64_t)ulGen << 32 | ulCount; }

struct alignas(64) stBand {
  stBlockList<stCommand, 10> l_stCmds; // written by the drawing thread only
  uint32_t ulTold = 0;                 // drawing thread: the count last published
  alignas(64) std::atomic<uint64_t> ullPublished{0};
  // Written by the worker holding the band.
  alignas(64) std::atomic<uint64_t> ullDone{0};
  std::atomic<bool> bHeld{false};

  // Commands published and not yet run, as a worker sees them now.
  uint32_t fn_ulWaiting() const {
    const uint64_t ullPub = ullPublished.load(std::memory_order_acquire);
    const uint64_t ullDn = ullDone.load(std::memory_order_acquire);
    const uint32_t ulDone = (ullDn >> 32) == (ullPub >> 32) ? (uint32_t)ullDn : 0;
    return (uint32_t)ullPub - ulDone;
  }
};

struct stPool;
stPool &fn_stPool();

struct stPool {
  std::unique_ptr<stBand[]> a_stBands{new stBand[C_iBands]};
  std::vector<std::thread> v_thWorkers;
  int iThreads = 1;
  uint32_t ulGeneration = 0;
  uint32_t ulSubmitted = 0; // commands since the last flush
  uint32_t ulUnwoken = 0;   // commands published since sleepers were last woken
  std::atomic<bool> bStop{false};
  stSignal sigWork; // raised by the drawing thread when work is published
  stSignal sigDone; // raised by a worker that has emptied a band
  bool bFixed = false;

  ~stPool() { fn_vStopAll(); }

  // A forked child (a death test, say) has copies of the bands but not the workers: it
  // runs what they still held on its own thread, leaves the thread handles unjoined and
  // from then on draws alone.
  void fn_vForgetThreadsAfterFork() {
    if (v_thWorkers.empty()) return;
    for (int b = 0; b < C_iBands; ++b) {
      stBand &B = a_stBands[(size_t)b];
      const uint32_t ulWaiting = B.fn_ulWaiting();
      for (uint32_t ul = B.ulTold - ulWaiting; ul < B.l_stCmds.ulSize; ++ul) fn_vExecute(B.l_stCmds[ul], b, C_iBands);
      B.bHeld.store(false); // by a worker the child does not have
    }
    static std::vector<std::thread> *s_p_vOrphans = nullptr; // never joined, never destroyed
    if (!s_p_vOrphans) s_p_vOrphans = new std::vector<std::thread>;
    for (auto &t : v_thWorkers) s_p_vOrphans->push_back(std::move(t));
    v_thWorkers.clear();
    iThreads = 1;
    fn_vResetBands();
  }

  void fn_vResetBands() {
    ++ulGeneration;
    ulSubmitted = 0;
    ulUnwoken = 0;
    for (int b = 0; b < C_iBands; ++b) {
      stBand &B = a_stBands[(size_t)b];
      B.l_stCmds.fn_vClear();
      B.ulTold = 0;
      B.ullPublished.store(fn_ullCount(ulGeneration, 0), std::memory_order_release);
    }
  }

  // Runs the band's waiting commands if no other worker holds it; false if it had none
  // or was held.
  bool fn_bRunBand(int b) {
    stBand &B = a_stBands[(size_t)b];
    if (B.fn_ulWaiting() == 0 || B.bHeld.load(std::memory_order_relaxed) ||
        B.bHeld.exchange(true, std::memory_order_acquire))
      return false;
    // More work than this worker takes: one sleeper more, woken here rather than by the
    // drawing thread.
    if (sigWork.fn_bSleepers() && fn_bWorkFree()) sigWork.fn_vRaise(1);
    bool bRan = false;
    for (;;) {
      const uint64_t ullPub = B.ullPublished.load(std::memory_order_acquire);
      const uint64_t ullDn = B.ullDone.load(std::memory_order_relaxed);
      uint32_t ul = (ullDn >> 32) == (ullPub >> 32) ? (uint32_t)ullDn : 0;
      if (ul >= (uint32_t)ullPub) break;
      for (; ul < (uint32_t)ullPub; ++ul) fn_vExecute(B.l_stCmds[ul], b, C_iBands);
      B.ullDone.store(ullPub, std::memory_order_release);
      bRan = true;
    }
    B.bHeld.store(false, std::memory_order_release);
    if (bRan) sigDone.fn_vRaise();
    return bRan;
  }

  // A band with work that nobody holds.
  bool fn_bWorkFree() const {
    for (int b = 0; b < C_iBands; ++b) {
      const stBand &B = a_stBands[(size_t)b];
      if (B.fn_ulWaiting() != 0 && !B.bHeld.load(std::memory_order_relaxed)) return true;
    }
    return false;
  }

  void fn_vWorker(int iWorker, int iWorkers) {
    // Its own bands first, then the others from the next one on.
    std::vector<int> v_iOrder;
    for (int b = iWorker; b < C_iBands; b += iWorkers) v_iOrder.push_back(b);
    for (int k = 1; k < C_iBands; ++k) {
      const int b = (iWorker + k) % C_iBands;
      if (b % iWorkers != iWorker) v_iOrder.push_back(b);
    }
    for (;;) {
      bool bRan = false;
      for (int b : v_iOrder) bRan |= fn_bRunBand(b);
      if (bRan) continue;
      if (bStop.load(std::memory_order_acquire)) return;
      sigWork.fn_vSleepUnless([&] { return fn_bWorkFree() || bStop.load(); });
    }
  }

  void fn_vStopAll() {
    bStop.store(true);
    sigWork.fn_vRaise();
    for (auto &t : v_thWorkers) t.join();
    v_thWorkers.clear();
    bStop.store(false);
  }

  void fn_vPublish(stBand &B) {
    ulUnwoken += B.l_stCmds.ulSize - B.ulTold;
    B.ulTold = B.l_stCmds.ulSize;
    B.ullPublished.store(fn_ullCount(ulGeneration, B.ulTold), std::memory_order_release);
  }

  void fn_vSubmit(const stCommand &cmd, int32_t lBand0, int32_t lBand1) {
    ++ulSubmitted;
    for (int32_t b = std::max(lBand0, 0); b <= std::min(lBand1, C_iBands - 1); ++b) {
      stBand &B = a_stBands[(size_t)b];
      B.l_stCmds.fn_ulPush(cmd);
      if (B.l_stCmds.ulSize - B.ulTold >= C_ulPublishBatch) fn_vPublish(B);
    }
    // A worker that is awake finds the new work by itself; one that sleeps is woken once
    // enough has gathered, and wakes others if there is more.
    if (ulUnwoken >= C_ulWakeBatch) {
      ulUnwoken = 0;
      sigWork.fn_vRaise(1);
    }
  }

  // No band's list is longer than the commands submitted since the last flush.
  bool fn_bRoom() const {
    return ulSubmitted < decltype(stBand::l_stCmds)::C_ulBlock * decltype(stBand::l_stCmds)::C_ulMaxBlocks;
  }

  bool fn_bAllDone() const {
    for (int b = 0; b < C_iBands; ++b)
      if (a_stBands[(size_t)b].fn_ulWaiting() != 0) return false;
    return true;
  }

  void fn_vFlush() {
    if (v_thWorkers.empty() || ulSubmitted == 0) return;
    for (int b = 0; b < C_iBands; ++b) {
      stBand &B = a_stBands[(size_t)b];
      if (B.l_stCmds.ulSize != B.ulTold) fn_vPublish(B);
    }
    sigWork.fn_vRaise();
    while (!fn_bAllDone()) sigDone.fn_vSleepUnless([&] { return fn_bAllDone(); });
    fn_vResetBands(); // every band has caught up
  }

  void fn_vSetThreads(int iCount) {
    fn_vFlush();
    fn_vStopAll();
    iThreads = std::clamp(iCount, 1, C_iMaxThreads);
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

// One core is left to the drawing thread, which queues the work.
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
