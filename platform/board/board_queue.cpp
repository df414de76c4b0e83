// Rasteriser threads. Every worker walks all queued commands in order and draws only the
// rows of its own bands, so each pixel sees the same operations in the same order as with
// one thread: the result is identical, pixel for pixel.
#include "platform/board/board_internal.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brd {
namespace {

constexpr uint32_t C_ulMaxCommands = 65536;
constexpr uint32_t C_ulPublishBatch = 256;
constexpr int C_iSpins = 4000;

inline void fn_vPause() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

struct alignas(64) stWorkerSlot {
  std::atomic<uint32_t> ulDone{0};
};

struct stPool {
  std::unique_ptr<stCommand[]> a_stCmds{new stCommand[C_ulMaxCommands]};
  uint32_t ulSubmitted = 0; // producer only
  alignas(64) std::atomic<uint32_t> ulPublished{0};
  std::atomic<uint64_t> ullGeneration{0};
  std::atomic<int> iSleepers{0};
  std::atomic<bool> bStop{false};
  std::mutex m;
  std::condition_variable cv;
  std::unique_ptr<stWorkerSlot[]> a_stSlots;
  std::vector<std::thread> v_thWorkers;
  int iThreads = 1;

  ~stPool() { fn_vStopAll(); }

  void fn_vWorker(int iPart, int iParts) {
    uint32_t ulMine = 0;
    uint64_t ullGen = ullGeneration.load(std::memory_order_acquire);
    int iSpin = 0;
    for (;;) {
      const uint32_t ulPub = ulPublished.load(std::memory_order_acquire);
      const uint64_t ullNow = ullGeneration.load(std::memory_order_acquire);
      if (ullNow != ullGen) { // the queue was emptied and restarted
        ullGen = ullNow;
        ulMine = 0;
        continue;
      }
      if (ulMine < ulPub) {
        for (; ulMine < ulPub; ++ulMine) fn_vExecute(a_stCmds[ulMine], iPart, iParts);
        a_stSlots[iPart].ulDone.store(ulMine, std::memory_order_release);
        iSpin = 0;
        continue;
      }
      if (bStop.load(std::memory_order_acquire)) return;
      if (++iSpin < C_iSpins) {
        fn_vPause();
        continue;
      }
      // Nothing for a while: sleep until the producer publishes or stops.
      std::unique_lock<std::mutex> lk(m);
      iSleepers.fetch_add(1);
      cv.wait(lk, [&] { return bStop.load() || ulPublished.load() > ulMine || ullGeneration.load() != ullGen; });
      iSleepers.fetch_sub(1);
      iSpin = 0;
    }
  }

  void fn_vWake() {
    if (iSleepers.load() > 0) {
      { std::lock_guard<std::mutex> lk(m); }
      cv.notify_all();
    }
  }

  void fn_vStopAll() {
    bStop.store(true);
    { std::lock_guard<std::mutex> lk(m); }
    cv.notify_all();
    for (auto &t : v_thWorkers) t.join();
    v_thWorkers.clear();
    bStop.store(false);
  }

  void fn_vPublish() {
    ulPublished.store(ulSubmitted);
    fn_vWake();
  }

  void fn_vFlush() {
    if (v_thWorkers.empty()) {
      ulSubmitted = 0;
      return;
    }
    if (ulSubmitted == 0) return;
    fn_vPublish();
    for (int i = 0; i < iThreads; ++i) {
      int iSpin = 0;
      while (a_stSlots[i].ulDone.load(std::memory_order_acquire) != ulSubmitted) {
        if (++iSpin < C_iSpins) fn_vPause();
        else std::this_thread::yield();
      }
    }
    // Every worker is idle at the end of the queue: restart it empty. The generation
    // moves last, so a worker that sees it also sees the emptied counters.
    ulPublished.store(0);
    for (int i = 0; i < iThreads; ++i) a_stSlots[i].ulDone.store(0);
    ullGeneration.fetch_add(1);
    ulSubmitted = 0;
    fn_vWake();
  }

  void fn_vSetThreads(int iCount) {
    fn_vFlush();
    fn_vStopAll();
    iThreads = std::clamp(iCount, 1, 64);
    ulPublished.store(0);
    ulSubmitted = 0;
    a_stSlots.reset(new stWorkerSlot[(size_t)iThreads]);
    if (iThreads > 1)
      for (int i = 0; i < iThreads; ++i) v_thWorkers.emplace_back([this, i, n = iThreads] { fn_vWorker(i, n); });
  }
};

int fn_iDefaultThreads() {
  if (const char *sz = std::getenv("ZARN_BOARD_THREADS")) {
    const long l = std::strtol(sz, nullptr, 10);
    if (l >= 1) return (int)std::min(l, 64L);
  }
  // One core is left to the drawing thread, which sets up and queues the work.
  const unsigned u = std::thread::hardware_concurrency();
  return u <= 2 ? 1 : (int)std::min(u - 1, 16u);
}

stPool &fn_stPool() {
  static stPool s_stPool;
  static bool s_bStarted = false;
  if (!s_bStarted) {
    s_bStarted = true;
    s_stPool.fn_vSetThreads(fn_iDefaultThreads());
  }
  return s_stPool;
}

} // namespace

void fn_vQueueSetThreads(int iThreads) { fn_stPool().fn_vSetThreads(iThreads); }

int fn_iQueueThreads() { return fn_stPool().iThreads; }

void fn_vQueueSubmit(const stCommand &cmd) {
  stPool &P = fn_stPool();
  if (P.v_thWorkers.empty()) {
    fn_vExecute(cmd, 0, 1);
    return;
  }
  if (P.ulSubmitted >= C_ulMaxCommands) P.fn_vFlush();
  P.a_stCmds[P.ulSubmitted++] = cmd;
  if (P.ulSubmitted - P.ulPublished.load(std::memory_order_relaxed) >= C_ulPublishBatch) P.fn_vPublish();
}

void fn_vQueueFlush() { fn_stPool().fn_vFlush(); }

} // namespace brd
