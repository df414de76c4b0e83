// Headless back end: no window; frames stay in memory (plat_window.cpp), input comes from
// the script, boxes go to stderr. SIGINT and SIGTERM close the window like the close box.
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>

#include "platform/plat_window.h"
#include "platform/plat_window_internal.h"

namespace {

std::mutex g_xWakeLock;
std::condition_variable g_xWakeCond;
bool g_bWake;
bool g_bMinimized;
volatile std::sig_atomic_t g_iCloseSignal;
bool g_bCloseSignalled;
struct sigaction g_stOldInt, g_stOldTerm;
int g_iWidth, g_iHeight;

void fn_vOnCloseSignal(int) { g_iCloseSignal = 1; }

bool fn_bOpen(const char *, const char *, int iWidth, int iHeight) {
  g_iWidth = iWidth;
  g_iHeight = iHeight;
  g_bMinimized = false;
  g_iCloseSignal = 0;
  g_bCloseSignalled = false;
  struct sigaction stAct {};
  stAct.sa_handler = fn_vOnCloseSignal;
  sigemptyset(&stAct.sa_mask);
  sigaction(SIGINT, &stAct, &g_stOldInt);
  sigaction(SIGTERM, &stAct, &g_stOldTerm);
  // Shown and brought to the foreground: it gets the focus at once.
  PLT_fn_vQueueFocusChange(true);
  return true;
}

void fn_vClose() {
  sigaction(SIGINT, &g_stOldInt, nullptr);
  sigaction(SIGTERM, &g_stOldTerm, nullptr);
}

void fn_vPump(uint32_t ulTimeoutMs) {
  if (g_iCloseSignal && !g_bCloseSignalled) {
    g_bCloseSignalled = true;
    PLT_fn_bQueueWindowMessage(WM_CLOSE, 0, 0);
    return;
  }
  std::unique_lock<std::mutex> xLock(g_xWakeLock);
  g_xWakeCond.wait_for(xLock, std::chrono::milliseconds(ulTimeoutMs), [] { return g_bWake; });
  g_bWake = false;
}

void fn_vWake() {
  {
    std::lock_guard<std::mutex> xLock(g_xWakeLock);
    g_bWake = true;
  }
  g_xWakeCond.notify_all();
}

void fn_vShowFrame() {}

int32_t fn_lMessageBox(const char *, const char *, uint32_t) {
  // Unattended boxes are answered by the common code.
  return IDOK;
}

void fn_vShowMinimized(bool bMinimized) { g_bMinimized = bMinimized; }

void fn_vDropFocus() { PLT_fn_bQueueWindowMessage(WM_KILLFOCUS, 0, 0); }

void fn_vClipCursor(bool) {}

bool fn_bGetCursorPos(int *p_iX, int *p_iY) { return PLT_fn_bGetMousePosition(p_iX, p_iY); }

void fn_vShowCursor(bool) {}

void fn_vSetCursorPos(int iX, int iY) { PLT_fn_vSetMousePosition(iX, iY); }

void fn_vGetClientSize(int *p_iWidth, int *p_iHeight) {
  *p_iWidth = g_iWidth;
  *p_iHeight = g_iHeight;
}

// Panels stay in memory.
void fn_vShowPanels() {}

} // namespace

const PLT_stBackendOps PLT_g_stHeadlessOps = {
    "headless",       fn_bOpen,          fn_vClose,         fn_vPump,         fn_vWake,
    fn_vShowFrame,    fn_lMessageBox,    fn_vShowMinimized, fn_vDropFocus,    fn_vClipCursor,
    fn_bGetCursorPos, fn_vGetClientSize, fn_vShowCursor,    fn_vSetCursorPos, fn_vShowPanels,
};
