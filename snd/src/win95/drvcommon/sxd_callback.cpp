// The driver's callback thread: the end of a voice is queued here and its callback runs on
// this thread, one after the other, never on the thread that stopped the voice (the engine
// calls the driver under its lock, and its end handlers take that lock) nor on a mixing or
// timer thread (which would hold the driver's own locks).
// Mend: one lasting thread for every end, not a new thread for each end nor the card's timer
// thread: run on the timer or mixing thread an end handler waits for the engine's lock while
// the engine, holding it, waits for that thread; a thread for each end could pile up without
// bound and run two ends of one voice out of order.
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "snd/src/win95/drvcommon/sxd_interface.h"

namespace {
struct stEnd {
  SND_tdpfnVoiceEnd p_fnEnd;
  intptr_t lUser;
};
std::mutex g_xLock;
std::condition_variable g_xWake, g_xIdle;
stEnd g_a_stQueue[C_lSxdCallbackQueueSize];
int32_t g_lHead = 0, g_lCount = 0;
bool g_bStop = false, g_bBusy = false;
std::thread g_xThread;

void fn_vThread() {
  std::unique_lock<std::mutex> xGuard(g_xLock);
  for (;;) {
    g_xWake.wait(xGuard, [] { return g_bStop || g_lCount > 0; });
    if (g_bStop) break;
    const stEnd st = g_a_stQueue[g_lHead];
    g_lHead = (g_lHead + 1) % C_lSxdCallbackQueueSize;
    --g_lCount;
    g_bBusy = true;
    xGuard.unlock();
    st.p_fnEnd(st.lUser);
    xGuard.lock();
    g_bBusy = false;
    if (g_lCount == 0) g_xIdle.notify_all();
  }
  g_bBusy = false;
  g_xIdle.notify_all();
}
} // namespace

void SND_fn_vStartCallbackThreadSxd() {
  std::lock_guard<std::mutex> xGuard(g_xLock);
  if (g_xThread.joinable()) return;
  g_bStop = false;
  g_lHead = g_lCount = 0;
  g_xThread = std::thread(fn_vThread);
}

void SND_fn_vStopCallbackThreadSxd() {
  {
    std::lock_guard<std::mutex> xGuard(g_xLock);
    if (!g_xThread.joinable()) return;
    g_bStop = true;
  }
  g_xWake.notify_all();
  g_xThread.join();
  // Ends still queued are dropped: the engine that would hear them is going away.
  std::lock_guard<std::mutex> xGuard(g_xLock);
  g_lHead = g_lCount = 0;
}

void SND_fn_vQueueEndCallbackSxd(SND_tdpfnVoiceEnd p_fnEnd, intptr_t lUser) {
  if (p_fnEnd == nullptr) return;
  {
    std::lock_guard<std::mutex> xGuard(g_xLock);
    if (!g_xThread.joinable()) return;
    if (g_lCount >= C_lSxdCallbackQueueSize) {
      std::fprintf(stderr, "sound driver: end-callback queue full, callback dropped\n");
      return;
    }
    g_a_stQueue[(g_lHead + g_lCount) % C_lSxdCallbackQueueSize] = {p_fnEnd, lUser};
    ++g_lCount;
  }
  g_xWake.notify_one();
}

void SND_fn_vWaitCallbacksSxd() {
  std::unique_lock<std::mutex> xGuard(g_xLock);
  g_xIdle.wait(xGuard, [] { return (g_lCount == 0 && !g_bBusy) || !g_xThread.joinable() || g_bStop; });
}

// A process that ends without shutting its sound down still ends the thread cleanly.
struct stStopAtExit {
  ~stStopAtExit() { SND_fn_vStopCallbackThreadSxd(); }
} g_stStopAtExit;

bool SND_fn_bCallbackThreadRunningSxd() {
  std::lock_guard<std::mutex> xGuard(g_xLock);
  return g_xThread.joinable();
}
