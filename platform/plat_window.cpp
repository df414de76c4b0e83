// The main window, the main thread's message queue, message boxes and frame
// presentation, shared by both back ends.
#include "platform/plat_window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_clock.h"
#include "platform/plat_input.h"
#include "platform/plat_window_internal.h"

// Runs one window at a time: g_stMainWindow is the single instance, and its address is the handle.
// The thread that creates it becomes the main thread, which takes entries from g_dqQueue and calls
// the window procedure; other threads post entries, or send one and sleep until its result is
// filled in. Frames go from a presenting thread into a shared buffer or kept pointer, after which
// the presenter is paced by the real clock or by virtual time in step with the main loop. Back-end
// work goes through the table behind g_p_stOps, and queue, frames, idle time and boxes each have
// their own lock.
struct PLT_stWindow {
  PLT_tdpfnWindowProc p_fnProc;
  std::atomic<bool> bAlive; // read by presenting and sending threads
  bool bDestroyDelivered;   // main thread only
};

namespace {

using tdClock = std::chrono::steady_clock;

// A message sent from another thread: the sender waits on it.
struct stSendRequest {
  intptr_t lResult;
  bool bDone;
};

struct stQueued {
  uint32_t ulMsg;
  uintptr_t wParam;
  intptr_t lParam;
  // Points into the stack frame of the blocked sender, so it may be used only until bDone is set
  // and g_xQueueLock is let go.
  stSendRequest *p_stSend; // NULL for a posted message
};

constexpr uint32_t C_ulFrameRate = 60;
constexpr int C_iMaxFrameSide = 4096;
// While frames are expected the main thread moves the virtual clock on by itself only
// after this long without one, so a blocked game thread cannot stall the script. A race's
// load shows no frame for several seconds on a slow or busy machine (a sanitizer build
// with other work beside it): a shorter wait let the script's later events fire during the
// load, and the run was no longer the same every time.
constexpr uint64_t C_ullIdleAdvanceMs = 30000;
// A presenter never waits longer than this for the main thread in lock-step.
constexpr uint32_t C_ulLockstepWaitMs = 1000;

bool g_bBackendChosen;
PLT_eBackend g_eBackend = PLT_eBackendHeadless;
// Starts on the headless table so that calls made before a back end is chosen, such as
// PLT_fn_vExpectFrames, still have functions to go through.
const PLT_stBackendOps *g_p_stOps = &PLT_g_stHeadlessOps;

PLT_stWindow g_stMainWindow;
std::thread::id g_xMainThread;

// Guards the queue, the quit flags and the result fields of waiting sends. bAlive is also changed
// under it, so a message is either queued before the window dies or refused.
std::mutex g_xQueueLock;
std::condition_variable g_xSendDone;
std::deque<stQueued> g_dqQueue;
bool g_bQuitSeen;
int g_iQuitCode;

// Frames.
std::mutex g_xFrameLock;
// Tightly packed copy of the newest frame, without stride padding. It is out of date while
// g_p_uwKept is set, so readers call fn_vTakeKeptFrame first.
std::vector<uint16_t> g_a_uwFrame;
int g_iFrameWidth, g_iFrameHeight;
uint64_t g_ullFrameSerial;
// The newest frame when its presenter keeps its pixels (PLT_fn_vPresentKeptFrame) and no
// window shows frames: it is copied into g_a_uwFrame only when someone reads it.
const uint16_t *g_p_uwKept;
int g_iKeptStride;
std::atomic<uint64_t> g_ullFrameCount{0};
tdClock::time_point g_xNextFrameAt;
bool g_bPacingStarted;
uint32_t g_ulFrameFraction;
std::atomic<int64_t> g_llLastPresentNs{0};
std::atomic<bool> g_bFramesExpected{true};

// Lock-step with the main thread (headless script on the virtual clock).
std::mutex g_xIdleLock;
std::condition_variable g_xIdleCond;
// Clock time up to which the main thread has handled everything due; a presenter in lock-step
// waits for it to reach its own frame's time.
uint32_t g_ulIdleAtMs;
bool g_bIdleKnown;

// Boxes.
std::mutex g_xBoxLock;
uint32_t g_ulBoxCount;
std::string g_sLastBoxText, g_sLastBoxCaption;

bool fn_bOnMainThread() { return std::this_thread::get_id() == g_xMainThread; }

bool fn_bWindowUsable(PLT_tdhWindow hWnd) { return hWnd == &g_stMainWindow && g_stMainWindow.bAlive; }

// Needs both the virtual clock and a loaded script; with either missing, presenters are paced by
// the real clock.
bool fn_bLockstep() { return PLT_fn_bVirtualClockEnabled() && PLT_fn_bScriptLoaded(); }

int64_t fn_llNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(tdClock::now().time_since_epoch()).count();
}

// Calls the procedure for one queued entry (main thread, queue unlocked).
void fn_vDispatch(const stQueued &stMsg) {
  intptr_t lResult = 0;
  // With the window gone the procedure is skipped, but a sender still gets its answer of 0 below,
  // or it would wait for ever.
  if (g_stMainWindow.bAlive) {
    if (stMsg.ulMsg == WM_DESTROY) {
      // The procedure sees WM_DESTROY once per window, whether it came through the queue, a direct
      // send or PLT_fn_vDestroyWindow; the shared flag is set before the call so that a nested
      // destroy does not repeat it.
      if (g_stMainWindow.bDestroyDelivered) {
        lResult = 0;
      } else {
        g_stMainWindow.bDestroyDelivered = true;
        lResult = g_stMainWindow.p_fnProc(&g_stMainWindow, stMsg.ulMsg, stMsg.wParam, stMsg.lParam);
      }
    } else {
      lResult = g_stMainWindow.p_fnProc(&g_stMainWindow, stMsg.ulMsg, stMsg.wParam, stMsg.lParam);
    }
  }
  if (stMsg.p_stSend) {
    // Result and flag are written under the lock the sender waits with, so it cannot miss them.
    // After the unlock the request may no longer exist.
    std::lock_guard<std::mutex> xLock(g_xQueueLock);
    stMsg.p_stSend->lResult = lResult;
    stMsg.p_stSend->bDone = true;
    g_xSendDone.notify_all();
  }
}

// Releases every waiting sender with 0 (the window is gone).
void fn_vReleaseSenders() {
  std::lock_guard<std::mutex> xLock(g_xQueueLock);
  // Only sent entries are taken out. Posted ones stay, so a WM_QUIT posted while handling
  // WM_DESTROY still reaches the main loop.
  for (auto it = g_dqQueue.begin(); it != g_dqQueue.end();) {
    if (it->p_stSend) {
      it->p_stSend->lResult = 0;
      it->p_stSend->bDone = true;
      it = g_dqQueue.erase(it);
    } else {
      ++it;
    }
  }
  g_xSendDone.notify_all();
}

int32_t fn_lDefaultAnswer(uint32_t ulStyle) {
  // The low four bits hold the button set and the icon bits are ignored: MB_YESNO with
  // MB_ICONERROR is 0x14, which masks to 4 and gives IDNO.
  switch (ulStyle & 0xF) {
  case MB_OKCANCEL:
  case MB_RETRYCANCEL: return IDCANCEL;
  case MB_YESNO: return IDNO;
  default: return IDOK;
  }
}

bool fn_bAnswerFits(uint32_t ulStyle, int32_t lAnswer) {
  switch (ulStyle & 0xF) {
  case MB_OK: return lAnswer == IDOK;
  case MB_OKCANCEL: return lAnswer == IDOK || lAnswer == IDCANCEL;
  case MB_RETRYCANCEL: return lAnswer == IDRETRY || lAnswer == IDCANCEL;
  case MB_YESNO: return lAnswer == IDYES || lAnswer == IDNO;
  default: return lAnswer == IDOK;
  }
}

int32_t fn_lAnswerFromWord(const char *szWord) {
  // The match is exact and in lower case. 0 means no answer, which cannot clash with a button
  // since the results start at IDOK = 1.
  if (!szWord) return 0;
  if (!std::strcmp(szWord, "ok")) return IDOK;
  if (!std::strcmp(szWord, "cancel")) return IDCANCEL;
  if (!std::strcmp(szWord, "retry")) return IDRETRY;
  if (!std::strcmp(szWord, "yes")) return IDYES;
  if (!std::strcmp(szWord, "no")) return IDNO;
  return 0;
}

} // namespace

// ---- back end choice -------------------------------------------------------------------

PLT_eBackend PLT_fn_eSelectBackend() {
  const char *szWant = std::getenv("ZARN_BACKEND");
  PLT_eBackend eBackend;
  if (szWant && !std::strcmp(szWant, "sdl")) eBackend = PLT_eBackendSdl;
  else if (szWant && !std::strcmp(szWant, "headless")) eBackend = PLT_eBackendHeadless;
  else {
    // An empty ZARN_BACKEND counts as unset and brings no warning; only a non-empty unknown word
    // is reported before the display variables decide.
    if (szWant && *szWant) std::fprintf(stderr, "ZARN_BACKEND=%s is unknown; choosing by display\n", szWant);
    const char *szDisplay = std::getenv("DISPLAY");
    const char *szWayland = std::getenv("WAYLAND_DISPLAY");
    eBackend = ((szDisplay && *szDisplay) || (szWayland && *szWayland)) ? PLT_eBackendSdl : PLT_eBackendHeadless;
  }
  g_eBackend = eBackend;
  g_p_stOps = eBackend == PLT_eBackendSdl ? &PLT_g_stSdlOps : &PLT_g_stHeadlessOps;
  g_bBackendChosen = true;
  return eBackend;
}

PLT_eBackend PLT_fn_eGetBackend() {
  if (!g_bBackendChosen) PLT_fn_eSelectBackend();
  return g_eBackend;
}

// ---- window ----------------------------------------------------------------------------

bool PLT_g_bOpenMaximized = false;

namespace {
bool g_bCursorClipped = false;
std::atomic<bool> g_bCursorShown{true};
} // namespace

PLT_tdhWindow PLT_fn_hCreateMaximizedWindow(const char *szClass, const char *szTitle, int iWidth, int iHeight,
                                            PLT_tdpfnWindowProc p_fnProc) {
  // Checked before the flag is touched, so a refused second call leaves the state of the open
  // window as it was. The flag must be set before the creation, because the back end opens its
  // window inside that call.
  if (g_stMainWindow.bAlive) return nullptr;
  PLT_g_bOpenMaximized = true;
  PLT_tdhWindow hWnd = PLT_fn_hCreateMainWindow(szClass, szTitle, iWidth, iHeight, p_fnProc);
  if (!hWnd) PLT_g_bOpenMaximized = false;
  return hWnd;
}

void PLT_fn_vWakeMainThread() {
  if (g_stMainWindow.bAlive) g_p_stOps->p_fnWake();
}

bool PLT_fn_bMainWindowAlive() { return g_stMainWindow.bAlive; }

bool PLT_fn_bWindowMaximized() { return g_stMainWindow.bAlive && PLT_g_bOpenMaximized; }

bool PLT_fn_bCursorClipped() { return g_stMainWindow.bAlive && g_bCursorClipped; }

PLT_tdhWindow PLT_fn_hCreateMainWindow(const char *szClass, const char *szTitle, int iWidth, int iHeight,
                                       PLT_tdpfnWindowProc p_fnProc) {
  // Nothing has been changed yet when a bad size, a null procedure or a window already open is
  // refused here.
  if (!p_fnProc || iWidth <= 0 || iHeight <= 0 || iWidth > C_iMaxFrameSide || iHeight > C_iMaxFrameSide ||
      g_stMainWindow.bAlive)
    return nullptr;
  PLT_fn_eGetBackend();
  {
    std::lock_guard<std::mutex> xLock(g_xQueueLock);
    g_dqQueue.clear();
    g_bQuitSeen = false;
    g_iQuitCode = 0;
  }
  {
    std::lock_guard<std::mutex> xLock(g_xIdleLock);
    // Forgets the idle time reported for an earlier window, which could otherwise let the first
    // presenter through before this main loop has run.
    g_bIdleKnown = false;
  }
  // Whoever creates the window must also run the message loop: sends from this thread call the
  // procedure directly, and its presents are not paced.
  g_xMainThread = std::this_thread::get_id();
  g_stMainWindow.p_fnProc = p_fnProc;
  g_stMainWindow.bDestroyDelivered = false;
  {
    // Alive first: opening already queues the first focus messages.
    std::lock_guard<std::mutex> xLock(g_xQueueLock);
    g_stMainWindow.bAlive = true;
  }
  if (!g_p_stOps->p_fnOpenWindow(szClass ? szClass : "", szTitle ? szTitle : "", iWidth, iHeight)) {
    std::lock_guard<std::mutex> xLock(g_xQueueLock);
    g_stMainWindow.bAlive = false;
    g_dqQueue.clear();
    return nullptr;
  }
  g_bCursorClipped = false;
  g_bPacingStarted = false;
  // Counts the opening as a frame, so the wait of C_ullIdleAdvanceMs starts now and not from an
  // earlier window's last present.
  g_llLastPresentNs.store(fn_llNowNs());
  p_fnProc(&g_stMainWindow, WM_CREATE, 0, 0);
  return &g_stMainWindow;
}

void PLT_fn_vDestroyWindow(PLT_tdhWindow hWnd) {
  if (!fn_bWindowUsable(hWnd)) return;
  // Marked before the call, so if the procedure destroys the window again while handling
  // WM_DESTROY, the inner call does the closing and the check below ends the outer one.
  if (!g_stMainWindow.bDestroyDelivered) {
    g_stMainWindow.bDestroyDelivered = true;
    g_stMainWindow.p_fnProc(hWnd, WM_DESTROY, 0, 0);
  }
  if (!g_stMainWindow.bAlive) return;
  {
    std::lock_guard<std::mutex> xLock(g_xQueueLock);
    // Cleared under the queue lock before the senders are released: a send queued earlier is found
    // by fn_vReleaseSenders, and a later one is refused. The other order could leave a sender
    // waiting with nobody to answer.
    g_stMainWindow.bAlive = false;
  }
  PLT_g_bOpenMaximized = false;
  g_p_stOps->p_fnCloseWindow();
  fn_vReleaseSenders();
  { std::lock_guard<std::mutex> xLock(g_xIdleLock); }
  // Taking and dropping g_xIdleLock just before means a presenter either sees bAlive false or is
  // already asleep when notified. Without it the wake-up could fall between its check and its
  // sleep, costing up to C_ulLockstepWaitMs.
  g_xIdleCond.notify_all();
}

// WM_CLOSE destroys the window at once, while Alt+F4 only posts WM_CLOSE, so the window procedure
// can still handle it its own way. Bit 29 of lParam tells that Alt was held.
intptr_t PLT_fn_lDefWindowProc(PLT_tdhWindow hWnd, uint32_t ulMsg, uintptr_t wParam, intptr_t lParam) {
  if (ulMsg == WM_CLOSE) {
    PLT_fn_vDestroyWindow(hWnd);
  } else if (ulMsg == WM_POWER) {
    return PWR_OK;
  } else if (ulMsg == WM_POWERBROADCAST) {
    return 1; // granted
  } else if (ulMsg == WM_SYSKEYDOWN && wParam == VK_F4 && (static_cast<uint32_t>(lParam) & (1u << 29))) {
    // Alt+F4 closes the window.
    PLT_fn_bPostMessage(hWnd, WM_CLOSE, 0, 0);
  } else if (ulMsg == WM_SYSCOMMAND && fn_bWindowUsable(hWnd)) {
    // The low four bits are not part of the command: 0xF023 masks to 0xF020, SC_MINIMIZE.
    const uint32_t ulCmd = static_cast<uint32_t>(wParam) & 0xFFF0u;
    if (ulCmd == SC_MINIMIZE) g_p_stOps->p_fnShowMinimized(true);
    else if (ulCmd == SC_RESTORE) g_p_stOps->p_fnShowMinimized(false);
  }
  return 0;
}

void PLT_fn_vShowMinimized(PLT_tdhWindow hWnd, bool bMinimized) {
  if (fn_bWindowUsable(hWnd)) g_p_stOps->p_fnShowMinimized(bMinimized);
}

void PLT_fn_vDropFocus(PLT_tdhWindow hWnd) {
  if (fn_bWindowUsable(hWnd)) g_p_stOps->p_fnDropFocus();
}

void PLT_fn_vGetClientSize(int *p_iWidth, int *p_iHeight) {
  int iW = 0, iH = 0;
  if (g_stMainWindow.bAlive) g_p_stOps->p_fnGetClientSize(&iW, &iH);
  if (p_iWidth) *p_iWidth = iW;
  if (p_iHeight) *p_iHeight = iH;
}

bool PLT_fn_bGetCursorPos(int *p_iX, int *p_iY) {
  int iX = 0, iY = 0;
  if (!g_stMainWindow.bAlive || !g_p_stOps->p_fnGetCursorPos(&iX, &iY)) return false;
  if (p_iX) *p_iX = iX;
  if (p_iY) *p_iY = iY;
  return true;
}

void PLT_fn_vClipCursor(bool bClip) {
  if (!g_stMainWindow.bAlive) return;
  g_p_stOps->p_fnClipCursor(bClip);
  g_bCursorClipped = bClip;
}

void PLT_fn_vShowCursor(bool bShow) {
  // Remembered even without a window, so PLT_fn_bCursorShown reports the last request either way.
  g_bCursorShown = bShow;
  if (g_stMainWindow.bAlive) g_p_stOps->p_fnShowCursor(bShow);
}

bool PLT_fn_bCursorShown() { return g_bCursorShown; }

void PLT_fn_vSetCursorPos(int iX, int iY) {
  if (g_stMainWindow.bAlive) g_p_stOps->p_fnSetCursorPos(iX, iY);
}

// ---- message queue ---------------------------------------------------------------------

bool PLT_fn_bQueueWindowMessage(uint32_t ulMsg, uintptr_t wParam, intptr_t lParam) {
  // Unlike PLT_fn_bPostMessage this does not wake the main thread; the entry is taken when the
  // loop next looks at the queue.
  std::lock_guard<std::mutex> xLock(g_xQueueLock);
  if (!g_stMainWindow.bAlive) return false;
  g_dqQueue.push_back({ulMsg, wParam, lParam, nullptr});
  return true;
}

bool PLT_fn_bMessagesWaiting() {
  std::lock_guard<std::mutex> xLock(g_xQueueLock);
  return !g_dqQueue.empty();
}

void PLT_fn_vQueueFocusChange(bool bFocused) {
  if (bFocused) {
    PLT_fn_bQueueWindowMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    PLT_fn_bQueueWindowMessage(WM_SETFOCUS, 0, 0);
  } else {
    PLT_fn_bQueueWindowMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    PLT_fn_bQueueWindowMessage(WM_KILLFOCUS, 0, 0);
  }
}

bool PLT_fn_bPostMessage(PLT_tdhWindow hWnd, uint32_t ulMsg, uintptr_t wParam, intptr_t lParam) {
  {
    std::lock_guard<std::mutex> xLock(g_xQueueLock);
    if (!fn_bWindowUsable(hWnd)) return false;
    g_dqQueue.push_back({ulMsg, wParam, lParam, nullptr});
  }
  g_p_stOps->p_fnWake();
  return true;
}

intptr_t PLT_fn_lSendMessage(PLT_tdhWindow hWnd, uint32_t ulMsg, uintptr_t wParam, intptr_t lParam) {
  // The main thread must not wait for itself, so it calls the procedure directly, ahead of
  // anything still queued.
  if (fn_bOnMainThread()) {
    if (!fn_bWindowUsable(hWnd)) return 0;
    if (ulMsg == WM_DESTROY) {
      if (g_stMainWindow.bDestroyDelivered) return 0;
      g_stMainWindow.bDestroyDelivered = true;
    }
    return g_stMainWindow.p_fnProc(hWnd, ulMsg, wParam, lParam);
  }
  // Lives on this stack, which is sound because the function does not return until bDone is set by
  // fn_vDispatch or fn_vReleaseSenders.
  stSendRequest stReq{0, false};
  {
    std::lock_guard<std::mutex> xLock(g_xQueueLock);
    if (!fn_bWindowUsable(hWnd)) return 0;
    g_dqQueue.push_back({ulMsg, wParam, lParam, &stReq});
  }
  g_p_stOps->p_fnWake();
  std::unique_lock<std::mutex> xLock(g_xQueueLock);
  // The main thread may have answered before this wait begins; testing bDone under the lock
  // catches that case as well as spurious wake-ups.
  g_xSendDone.wait(xLock, [&] { return stReq.bDone; });
  return stReq.lResult;
}

void PLT_fn_vPostQuitMessage(int iExitCode) {
  {
    std::lock_guard<std::mutex> xLock(g_xQueueLock);
    // Queued without a window check, so a quit posted while or after the window closes is still
    // delivered.
    g_dqQueue.push_back({WM_QUIT, static_cast<uintptr_t>(iExitCode), 0, nullptr});
  }
  g_p_stOps->p_fnWake();
}

void PLT_fn_vMainThreadIdleAt(uint32_t ulMs) {
  {
    std::lock_guard<std::mutex> xLock(g_xIdleLock);
    g_ulIdleAtMs = ulMs;
    g_bIdleKnown = true;
  }
  g_xIdleCond.notify_all();
}

void PLT_fn_vExpectFrames(bool bExpected) {
  g_bFramesExpected = bExpected;
  g_p_stOps->p_fnWake();
}

void PLT_fn_vRestartFrameWatch() { g_llLastPresentNs.store(fn_llNowNs()); }

uint64_t PLT_fn_ullMsSinceLastPresent() {
  // Whole milliseconds, rounded down: 2,500,000 ns gives 2. A present on another thread just after
  // the clock was read makes the difference negative, which counts as 0.
  const int64_t llNs = fn_llNowNs() - g_llLastPresentNs.load();
  return llNs > 0 ? static_cast<uint64_t>(llNs / 1000000) : 0;
}

PLT_eWake PLT_fn_eWaitAndDispatch(int *p_iExitCode) {
  for (;;) {
    {
      std::lock_guard<std::mutex> xLock(g_xQueueLock);
      // Once quit has been seen and nothing is left, each further call answers quit at once
      // instead of waiting for events that may not come.
      if (g_bQuitSeen && g_dqQueue.empty()) {
        if (p_iExitCode) *p_iExitCode = g_iQuitCode;
        return PLT_eWakeQuit;
      }
    }
    if (PLT_fn_bKeyRecordsWaiting()) return PLT_eWakeKeyboard;

    // Every queued message, including those queued while dispatching.
    bool bDispatched = false;
    for (;;) {
      stQueued stMsg;
      {
        std::lock_guard<std::mutex> xLock(g_xQueueLock);
        if (g_dqQueue.empty()) break;
        // Copied out and removed before dispatching with the lock free, because the procedure may
        // post messages itself and the mutex is not recursive.
        stMsg = g_dqQueue.front();
        g_dqQueue.pop_front();
        // A quit is noted but does not stop the draining: messages queued behind it are still
        // dispatched before PLT_eWakeQuit is returned. A WM_QUIT that was sent goes to the
        // procedure like any other message, since its sender needs a result.
        if (stMsg.ulMsg == WM_QUIT && !stMsg.p_stSend) {
          g_bQuitSeen = true;
          g_iQuitCode = static_cast<int>(stMsg.wParam);
          continue;
        }
      }
      fn_vDispatch(stMsg);
      bDispatched = true;
    }
    {
      std::lock_guard<std::mutex> xLock(g_xQueueLock);
      if (g_bQuitSeen) {
        if (p_iExitCode) *p_iExitCode = g_iQuitCode;
        return PLT_eWakeQuit;
      }
    }
    if (bDispatched) return PLT_eWakeMessages;

    // One scripted event at a time keeps keys and messages in script order.
    const uint32_t ulNow = PLT_fn_ulGetMilliseconds();
    if (PLT_fn_bDeliverDueScriptEvent(ulNow)) continue;

    uint32_t ulTimeout = 20;
    uint32_t ulNext = 0;
    const bool bMore = PLT_fn_bNextScriptEventTime(&ulNext);
    if (fn_bLockstep()) {
      PLT_fn_vMainThreadIdleAt(ulNow);
      // With no frames to move the clock, it jumps straight to the next event: at 1000 with an
      // event at 1500 it advances 500 and loops to deliver it. Otherwise the presenter moves the
      // time.
      if (bMore && (!g_bFramesExpected || PLT_fn_ullMsSinceLastPresent() >= C_ullIdleAdvanceMs)) {
        PLT_fn_vAdvanceVirtualClock(ulNext - ulNow);
        continue;
      }
      ulTimeout = 5;
    } else if (bMore) {
      // The signed difference survives the wrap of the 32-bit clock: now 0xFFFFFFFB and next 5
      // give 10 ms. An overdue event gives 0, and a distant one is cut to 20.
      const int32_t lUntil = static_cast<int32_t>(ulNext - ulNow);
      ulTimeout = static_cast<uint32_t>(std::clamp<int32_t>(lUntil, 0, 20));
    }
    if (g_stMainWindow.bAlive) {
      g_p_stOps->p_fnShowFrame();
      g_p_stOps->p_fnShowPanels();
    }
    g_p_stOps->p_fnPump(ulTimeout);
  }
}

bool PLT_fn_bPeekAndDispatch(bool *p_bQuit) {
  *p_bQuit = false;
  stQueued stMsg{};
  bool bHave = false;
  {
    std::lock_guard<std::mutex> xLock(g_xQueueLock);
    if (g_bQuitSeen && g_dqQueue.empty()) {
      *p_bQuit = true;
      return true;
    }
    if (!g_dqQueue.empty()) {
      stMsg = g_dqQueue.front();
      g_dqQueue.pop_front();
      // Quit is reported as soon as it is taken, unlike in PLT_fn_eWaitAndDispatch. Messages
      // behind it stay queued for later calls, and quit is reported again once they are gone.
      if (stMsg.ulMsg == WM_QUIT && !stMsg.p_stSend) {
        g_bQuitSeen = true;
        g_iQuitCode = static_cast<int>(stMsg.wParam);
        *p_bQuit = true;
        return true;
      }
      bHave = true;
    }
  }
  if (bHave) {
    fn_vDispatch(stMsg);
    return true;
  }
  if (PLT_fn_bDeliverDueScriptEvent(PLT_fn_ulGetMilliseconds())) return true;
  g_p_stOps->p_fnPump(0);
  return false;
}

// ---- boxes -----------------------------------------------------------------------------

int32_t PLT_fn_lMessageBox(PLT_tdhWindow, const char *szText, const char *szCaption, uint32_t ulStyle) {
  const char *szT = szText ? szText : "";
  const char *szC = szCaption ? szCaption : "";
  {
    std::lock_guard<std::mutex> xLock(g_xBoxLock);
    ++g_ulBoxCount;
    g_sLastBoxText = szT;
    g_sLastBoxCaption = szC;
  }
  PLT_fn_eGetBackend();
  if (g_eBackend == PLT_eBackendSdl) {
    // The pointer is there to answer the box, and as it was after.
    const bool bShown = g_bCursorShown;
    // Goes to the back end directly, leaving g_bCursorShown alone, so the game's own choice is
    // unchanged while the box is up.
    if (!bShown && g_stMainWindow.bAlive) g_p_stOps->p_fnShowCursor(true);
    const int32_t lAnswer = g_p_stOps->p_fnMessageBox(szT, szC, ulStyle);
    if (!bShown && g_stMainWindow.bAlive) g_p_stOps->p_fnShowCursor(false);
    return lAnswer;
  }

  // Unattended: the text goes to stderr, the answer comes from the script or the
  // environment.
  std::fprintf(stderr, "[box] %s: %s\n", szC, szT);
  int32_t lAnswer = 0;
  uint32_t ulAt = 0;
  if (PLT_fn_bTakeScriptBoxAnswer(&lAnswer, &ulAt)) {
    // An answer at 5000 with the clock at 4200 waits 800 ms, in virtual time by moving the clock
    // or in real time by sleeping; one already due is negative and taken at once.
    const int32_t lWait = static_cast<int32_t>(ulAt - PLT_fn_ulGetMilliseconds());
    if (lWait > 0) {
      if (PLT_fn_bVirtualClockEnabled()) PLT_fn_vAdvanceVirtualClock(static_cast<uint32_t>(lWait));
      else std::this_thread::sleep_for(std::chrono::milliseconds(lWait));
    }
  } else {
    lAnswer = fn_lAnswerFromWord(std::getenv("ZARN_BOX_ANSWER"));
  }
  // A button the box does not have is dropped and falls to the default, so IDYES for an
  // MB_OKCANCEL box ends as IDCANCEL.
  if (lAnswer != 0 && !fn_bAnswerFits(ulStyle, lAnswer)) {
    std::fprintf(stderr, "[box] answer %d does not fit the box; default taken\n", static_cast<int>(lAnswer));
    lAnswer = 0;
  }
  if (lAnswer == 0) lAnswer = fn_lDefaultAnswer(ulStyle);
  std::fprintf(stderr, "[box] answer %d\n", static_cast<int>(lAnswer));
  return lAnswer;
}

uint32_t PLT_fn_ulGetLastMessageBox(char *szText, size_t ulTextSize, char *szCaption, size_t ulCaptionSize) {
  std::lock_guard<std::mutex> xLock(g_xBoxLock);
  auto fn_vCopy = [](const std::string &sFrom, char *szTo, size_t ulSize) {
    if (!szTo || ulSize == 0) return;
    // Leaves room for the terminator: a 9-byte text in an 8-byte buffer is cut to 7 bytes and a
    // zero. A null or zero-sized buffer is skipped and the count still returned.
    const size_t ulN = std::min(sFrom.size(), ulSize - 1);
    std::memcpy(szTo, sFrom.data(), ulN);
    szTo[ulN] = '\0';
  };
  fn_vCopy(g_sLastBoxText, szText, ulTextSize);
  fn_vCopy(g_sLastBoxCaption, szCaption, ulCaptionSize);
  return g_ulBoxCount;
}

// ---- frames ----------------------------------------------------------------------------

namespace {

// Under g_xFrameLock.
void fn_vCopyFrame(const uint16_t *p_uwPixels, int iWidth, int iHeight, int iStride) {
  g_a_uwFrame.resize(static_cast<size_t>(iWidth) * static_cast<size_t>(iHeight));
  // Copied row by row because the source may have padding: with width 640 and stride 704, row 2 is
  // read from pixel 1408 and written at pixel 1280.
  for (int iY = 0; iY < iHeight; ++iY)
    std::memcpy(&g_a_uwFrame[static_cast<size_t>(iY) * iWidth], p_uwPixels + static_cast<size_t>(iY) * iStride,
                static_cast<size_t>(iWidth) * sizeof(uint16_t));
}

// Under g_xFrameLock: a kept frame becomes the copy.
void fn_vTakeKeptFrame() {
  // Reads the presenter's own pixels, then forgets the pointer, so a frame is copied at most once
  // however often it is read.
  if (g_p_uwKept == nullptr) return;
  fn_vCopyFrame(g_p_uwKept, g_iFrameWidth, g_iFrameHeight, g_iKeptStride);
  g_p_uwKept = nullptr;
}

void fn_vPresent(const uint16_t *p_uwPixels, int iWidth, int iHeight, int iStride, bool bKept);

} // namespace

void PLT_fn_vPresentFrame(const uint16_t *p_uwPixels, int iWidth, int iHeight, int iStride) {
  fn_vPresent(p_uwPixels, iWidth, iHeight, iStride, false);
}

void PLT_fn_vPresentKeptFrame(const uint16_t *p_uwPixels, int iWidth, int iHeight, int iStride) {
  fn_vPresent(p_uwPixels, iWidth, iHeight, iStride, true);
}

void PLT_fn_vReleaseKeptFrame(const uint16_t *p_uwPixels) {
  std::lock_guard<std::mutex> xLock(g_xFrameLock);
  // The comparison matters because a newer present may have replaced the kept frame; then these
  // pixels are no longer referenced and nothing needs copying.
  if (p_uwPixels != nullptr && g_p_uwKept == p_uwPixels) fn_vTakeKeptFrame();
}

namespace {

void fn_vPresent(const uint16_t *p_uwPixels, int iWidth, int iHeight, int iStride, bool bKept) {
  if (!p_uwPixels || iWidth <= 0 || iHeight <= 0 || iWidth > C_iMaxFrameSide || iHeight > C_iMaxFrameSide ||
      iStride < iWidth)
    return;
  {
    std::lock_guard<std::mutex> xLock(g_xFrameLock);
    // A window shows every frame from its own copy; otherwise only a reader needs one, and
    // a frame its presenter keeps is copied when read.
    if (bKept && g_p_stOps != &PLT_g_stSdlOps) {
      // Only the pointer is stored, so the pixels must stay unchanged until the next present or
      // PLT_fn_vReleaseKeptFrame.
      g_p_uwKept = p_uwPixels;
      g_iKeptStride = iStride;
    } else {
      // Drops an older kept pointer, or the next reader would copy that stale frame over this one.
      g_p_uwKept = nullptr;
      fn_vCopyFrame(p_uwPixels, iWidth, iHeight, iStride);
    }
    g_iFrameWidth = iWidth;
    g_iFrameHeight = iHeight;
    ++g_ullFrameSerial;
  }
  g_ullFrameCount.fetch_add(1);
  g_llLastPresentNs.store(fn_llNowNs());
  // The main thread must not be held here: in lock-step it would be waiting for its own idle
  // report. Without a window there is no pacing either.
  if (!g_stMainWindow.bAlive || fn_bOnMainThread()) return;
  g_p_stOps->p_fnWake();

  if (fn_bLockstep()) {
    // One frame of virtual time (16 or 17 ms, 60 a second), then wait until the main
    // thread has handled everything due by then.
    g_ulFrameFraction += 1000;
    // The remainder carries over, so the steps run 16, 17, 17: 1000/60 leaves 40, 1040/60 leaves
    // 20 and 1020/60 leaves 0. Three frames make exactly 50 ms.
    const uint32_t ulStep = g_ulFrameFraction / C_ulFrameRate;
    g_ulFrameFraction %= C_ulFrameRate;
    PLT_fn_vAdvanceVirtualClock(ulStep);
    const uint32_t ulTarget = PLT_fn_ulGetMilliseconds();
    // A second wake after the clock has moved, since the main thread may have answered the first
    // one with the old time and gone back to waiting.
    g_p_stOps->p_fnWake();
    std::unique_lock<std::mutex> xLock(g_xIdleLock);
    // The signed difference keeps the test right across the clock's wrap. A closed window ends the
    // wait early, and the time limit lets the presenter go on if the main thread is busy.
    g_xIdleCond.wait_for(xLock, std::chrono::milliseconds(C_ulLockstepWaitMs), [&] {
      return !g_stMainWindow.bAlive || (g_bIdleKnown && static_cast<int32_t>(g_ulIdleAtMs - ulTarget) >= 0);
    });
    return;
  }
  // Real pacing: 60 frames a second, no catching up after a stall.
  const auto xFrame = std::chrono::nanoseconds(1000000000 / C_ulFrameRate);
  const auto xNow = tdClock::now();
  // More than one whole frame late starts a new schedule from now. A smaller delay keeps the old
  // one: the sleep returns at once and the next frame is due at its original time.
  if (!g_bPacingStarted || xNow > g_xNextFrameAt + xFrame) {
    g_bPacingStarted = true;
    g_xNextFrameAt = xNow + xFrame;
  } else {
    std::this_thread::sleep_until(g_xNextFrameAt);
    g_xNextFrameAt += xFrame;
  }
}

} // namespace

const uint16_t *PLT_fn_p_uwLastFrame(int *p_iWidth, int *p_iHeight) {
  std::lock_guard<std::mutex> xLock(g_xFrameLock);
  if (g_ullFrameSerial == 0) return nullptr;
  fn_vTakeKeptFrame();
  if (p_iWidth) *p_iWidth = g_iFrameWidth;
  if (p_iHeight) *p_iHeight = g_iFrameHeight;
  return g_a_uwFrame.data();
}

uint64_t PLT_fn_ullPresentedFrameCount() { return g_ullFrameCount.load(); }

const uint16_t *PLT_fn_p_uwFrameForShow(int *p_iWidth, int *p_iHeight, uint64_t *p_ulSerial) {
  // Returns with g_xFrameLock held, even when the result is null, so each call must be paired with
  // PLT_fn_vReleaseFrameForShow on the same thread. Until then presenters block, and this thread
  // must not call other functions that take the lock.
  g_xFrameLock.lock();
  fn_vTakeKeptFrame();
  *p_ulSerial = g_ullFrameSerial;
  *p_iWidth = g_iFrameWidth;
  *p_iHeight = g_iFrameHeight;
  return g_ullFrameSerial ? g_a_uwFrame.data() : nullptr;
}

void PLT_fn_vReleaseFrameForShow() { g_xFrameLock.unlock(); }
