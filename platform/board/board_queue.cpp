// Rasteriser threads. Every worker walks all queued commands in order and draws only the
// rows of its own bands, so each pixel sees the same operations in the same order as with
// one thread: the result is identical, pixel for pixel.
#include "platform/board/board_internal.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace brd {
namespace {

constexpr uint32_t C_ulMaxCommands = 65536;
constexpr uint32_t C_ulPublishBatch = 16;

struct stPool {
  std::mutex m;
  std::condition_variable cvWork, cvDone;
  std::unique_ptr<stCommand[]> a_stCmds{new stCommand[C_ulMaxCommands]};
  uint32_t ulSubmitted = 0;  // producer side
  uint32_t ulPublished = 0;  // guarded by m
  uint64_t ullGeneration = 0;
  bool bStop = false;
  std::vector<uint32_t> v_ulDone;
  std::vector<std::thread> v_thWorkers;
  int iThreads = 1;

  ~stPool() { fn_vStopAll(); }

  void fn_vWorker(int iPart) {
    uint32_t ulMine = 0;
    std::unique_lock<std::mutex> lk(m);
    uint64_t ullGen = ullGeneration;
    for (;;) {
      if (bStop) return;
      if (ullGen != ullGeneration) {
        ullGen = ullGeneration;
        ulMine = 0;
      }
      if (ulMine < ulPublished) {
        const uint32_t ulUpTo = ulPublished;
        const int iParts = iThreads;
        lk.unlock();
        for (; ulMine < ulUpTo; ++ulMine) fn_vExecute(a_stCmds[ulMine], iPart, iParts);
        lk.lock();
        v_ulDone[iPart] = ulMine;
        cvDone.notify_all();
        continue;
      }
      cvWork.wait(lk);
    }
  }

  void fn_vStopAll() {
    {
      std::lock_guard<std::mutex> lk(m);
      bStop = true;
    }
    cvWork.notify_all();
    for (auto &t : v_thWorkers) t.join();
    v_thWorkers.clear();
    bStop = false;
  }

  void fn_vPublish() {
    {
      std::lock_guard<std::mutex> lk(m);
      ulPublished = ulSubmitted;
    }
    cvWork.notify_all();
  }

  void fn_vFlush() {
    if (v_thWorkers.empty()) {
      ulSubmitted = 0;
      return;
    }
    std::unique_lock<std::mutex> lk(m);
    ulPublished = ulSubmitted;
    cvWork.notify_all();
    cvDone.wait(lk, [&] {
      return std::all_of(v_ulDone.begin(), v_ulDone.end(), [&](uint32_t u) { return u == ulPublished; });
    });
    ++ullGeneration;
    ulPublished = 0;
    ulSubmitted = 0;
    std::fill(v_ulDone.begin(), v_ulDone.end(), 0);
  }

  void fn_vSetThreads(int iCount) {
    fn_vFlush();
    fn_vStopAll();
    iThreads = std::clamp(iCount, 1, 64);
    ullGeneration = 0;
    ulPublished = 0;
    ulSubmitted = 0;
    v_ulDone.assign((size_t)iThreads, 0);
    if (iThreads > 1)
      for (int i = 0; i < iThreads; ++i) v_thWorkers.emplace_back([this, i] { fn_vWorker(i); });
  }
};

int fn_iDefaultThreads() {
  if (const char *sz = std::getenv("ZARN_BOARD_THREADS")) {
    const long l = std::strtol(sz, nullptr, 10);
    if (l >= 1) return (int)l;
  }
  const unsigned u = std::thread::hardware_concurrency();
  return u == 0 ? 1 : (int)std::min(u, 16u);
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

}  // namespace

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
  if (P.ulSubmitted - P.ulPublished >= C_ulPublishBatch) P.fn_vPublish();
}

void fn_vQueueFlush() { fn_stPool().fn_vFlush(); }

}  // namespace brd
