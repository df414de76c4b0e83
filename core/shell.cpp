// The platform shell: the program's entry and main thread. It keeps one copy
// running, opens the window and the board, starts the game thread, then pumps
// messages, turns keyboard records into the key table and shows the boxes the
// game thread asks for.
#include "core/shell.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include "core/debugtools.h"
#include "core/error.h"
#include "core/input.h"
#include "core/settings.h"
#include "core/shell_util.h"
#include "platform/board.h"
#include "platform/plat_clock.h"
#include "platform/plat_path.h"
#include "platform/plat_process.h"

std::atomic<uint8_t> g_a_ucKeyState[256];
std::atomic<uint8_t> g_ucLastKey;
std::atomic<int32_t> g_bMenuKeyRefresh;
std::atomic<int32_t> g_lMouseX;
std::atomic<int32_t> g_lMouseY;
std::atomic<uint8_t> g_ucMouseButtons;
std::atomic<int32_t> g_bWindowActive;
std::atomic<int32_t> g_bWindowClosing;
PLT_tdhWindow g_hMainWindow;
int32_t g_bUseCycleCounter;

uint8_t g_a_ucTypedKeys[C_lNbTypedKeys];
long g_lNbTypedKeys;
int32_t g_lRepeatDelay;
int32_t g_lRepeatCounter;

PLT_stThread *g_hGameThread;
PLT_stSemaphore *g_hDisplaySemaphore;
int32_t g_bGameThreadSuspended;
uint8_t g_bNoSuspend;
std::atomic<uint8_t> g_bSwitchAwayAllowed;
int32_t g_bPowerQueryPending;
int32_t g_bPowerSuspended;
float g_fRaceGamma = 1.0f;
float g_fMenuGamma = 1.4f;
std::atomic<uint8_t> g_bScreenshotRequest;
uint8_t g_ucGraphicsMode;

namespace {

constexpr int32_t C_lRepeatReleased = 16384;
constexpr int32_t C_lRepeatDelay = 2048;
constexpr float C_fGammaStep = 0.1f;
constexpr float C_fGammaMax = 2.5f;
// Mend: float steps of 0.1 drift; 2.5 itself must still count as "not above".
constexpr float C_fGammaSlack = 0.001f;
// Mend: the main thread never waits for the display semaphore without end: the game thread
// may hold it while it waits for the main thread.
constexpr uint32_t C_ulSemaphoreWaitMs = 2000;
constexpr uint32_t C_ulGameThreadStopWaitMs = 10000;
constexpr size_t C_ulCommandLineSize = 1024;
constexpr size_t C_ulFatalTextBound = 4096;
constexpr size_t C_ulBoxTextSize = 1024;
constexpr const char *C_szInputSwitch = "-input:";

// Set once a fatal box has been shown (or the insert-CD box cancelled): its sender waits
// for the process to end and will not reach a pause point.
std::atomic<bool> g_bFatalBoxShown;

bool fn_bTakeDisplaySemaphore() {
  return g_hDisplaySemaphore && PLT_fn_ulWaitSemaphore(g_hDisplaySemaphore, C_ulSemaphoreWaitMs) == PLT_C_ulWaitObject0;
}

void fn_vGiveDisplaySemaphore(bool bTaken) {
  if (bTaken) PLT_fn_bReleaseSemaphore(g_hDisplaySemaphore, 1);
}

bool fn_bIsArrowKey(uint8_t ucScan) {
  return ucScan == DIK_UP || ucScan == DIK_LEFT || ucScan == DIK_RIGHT || ucScan == DIK_DOWN;
}

bool fn_bIsJapanese() { return std::strcmp(g_szLanguage, "Japanese") == 0; }

void fn_vStoreMousePosition(intptr_t lParam) {
  g_lMouseX = static_cast<int16_t>(static_cast<uint32_t>(lParam) & 0xFFFF);
  g_lMouseY = static_cast<int16_t>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
}

// In demonstration mode a click ends a video and, during a race, the race.
void fn_vDemoClick() {
  if (!(g_ucRaceMode & C_ucRaceModeDemo)) return;
  if (g_bVideoPlaying) g_bVideoPlaying = 0;
  if (g_bInRace) g_ucRaceEndRequest.fetch_or(1);
}

void fn_vGrControlUnlessReopening(GrControl_t eCode) {
  if (!g_bGlideReopening) grSstControl(eCode);
}

// A fatal box (1078 narrow, 1079 narrow or wide): show it, then end the program.
intptr_t fn_lFatalBox(PLT_tdhWindow hWnd, uintptr_t wParam, intptr_t lParam, bool bMayBeWide) {
  char szText[C_ulBoxTextSize], szCaption[C_ulBoxTextSize];
  const char *p_cText = reinterpret_cast<const char *>(wParam);
  const char *p_cCaption = reinterpret_cast<const char *>(lParam);
  if (bMayBeWide && fn_bIsJapanese()) {
    fn_ulWideToUtf8(p_cText, C_ulFatalTextSize, szText, sizeof szText);
    fn_ulWideToUtf8(p_cCaption, C_ulFatalCaptionSize, szCaption, sizeof szCaption);
  } else {
    const size_t ulTextBound = bMayBeWide ? C_ulFatalTextSize : C_ulFatalTextBound;
    const size_t ulCaptionBound = bMayBeWide ? C_ulFatalCaptionSize : C_ulFatalTextBound;
    fn_ulNarrowToUtf8(p_cText, ulTextBound, szText, sizeof szText);
    fn_ulNarrowToUtf8(p_cCaption, ulCaptionBound, szCaption, sizeof szCaption);
  }
  fn_vMarkFatalEnd();
  PLT_fn_lMessageBox(hWnd, szText, szCaption, MB_ICONERROR);
  PLT_fn_lSendMessage(hWnd, WM_DESTROY, 0, 0);
  return 0;
}

intptr_t fn_lWarningBox(PLT_tdhWindow hWnd, uintptr_t wParam, intptr_t lParam) {
  const char *p_cBlock = reinterpret_cast<const char *>(lParam);
  if (!p_cBlock) return 0;
  char szText[C_ulBoxTextSize], szCaption[C_ulBoxTextSize];
  uint32_t ulStyle = MB_ICONWARNING;
  if (fn_bIsJapanese()) {
    fn_ulWideToUtf8(p_cBlock, C_ulWarningHalfSize, szText, sizeof szText);
    fn_ulWideToUtf8(p_cBlock + C_ulWarningHalfSize, C_ulWarningHalfSize, szCaption, sizeof szCaption);
    ulStyle = static_cast<uint32_t>(wParam);
  } else {
    fn_ulNarrowToUtf8(p_cBlock, C_ulWarningHalfSize, szText, sizeof szText);
    fn_ulNarrowToUtf8(p_cBlock + C_ulWarningHalfSize, C_ulWarningHalfSize, szCaption, sizeof szCaption);
  }
  return PLT_fn_lMessageBox(hWnd, szText, szCaption, ulStyle);
}

// Suspend or standby asked: refused during a race, else the game is minimised once.
intptr_t fn_lPowerQuery(PLT_tdhWindow hWnd, uint32_t ulMsg, uintptr_t wParam, intptr_t lParam, intptr_t lRefusal) {
  g_bPowerQueryPending = 1;
  if (g_bInRace) return lRefusal;
  if (!g_bPowerSuspended) {
    if (g_bWindowActive) fn_bToggleMinimized();
    fn_vClearKeyTable();
    g_bPowerSuspended = 1;
  }
  return PLT_fn_lDefWindowProc(hWnd, ulMsg, wParam, lParam);
}

void fn_vStepGamma(float *p_fGamma) {
  *p_fGamma += C_fGammaStep;
  if (*p_fGamma > C_fGammaMax + C_fGammaSlack) *p_fGamma = 1.0f;
  grGammaCorrectionValue(*p_fGamma);
}

void fn_vGameThreadEntry(void *) { fn_vGameThreadMain(0, nullptr); }

} // namespace

// ---- keyboard --------------------------------------------------------------------------

namespace {

// Taps: the game reads the key table once a pass, so a key pressed and released between
// two reads would never be seen. While the game loop runs, a release comes into the table
// only once a whole pass has begun after the press (as a queued press is never lost).
std::mutex s_xKeyTapLock;
bool s_bKeepKeyTaps;
uint32_t s_ulKeyPasses;
uint32_t s_a_ulPressPass[256];
bool s_a_bReleaseHeld[256];

} // namespace

void fn_vKeepKeyTaps(bool bKeep) {
  std::lock_guard<std::mutex> xLock(s_xKeyTapLock);
  s_bKeepKeyTaps = bKeep;
  for (int32_t k = 0; k < 256; ++k) {
    if (s_a_bReleaseHeld[k]) g_a_ucKeyState[k] = 0;
    s_a_bReleaseHeld[k] = false;
  }
}

void fn_vNextKeyPass() {
  std::lock_guard<std::mutex> xLock(s_xKeyTapLock);
  ++s_ulKeyPasses;
  for (int32_t k = 0; k < 256; ++k)
    if (s_a_bReleaseHeld[k] && s_ulKeyPasses - s_a_ulPressPass[k] >= 2) {
      g_a_ucKeyState[k] = 0;
      s_a_bReleaseHeld[k] = false;
    }
}

void fn_vClearKeyTable() {
  std::lock_guard<std::mutex> xLock(s_xKeyTapLock);
  for (auto &ucKey : g_a_ucKeyState) ucKey = 0;
  for (bool &bHeld : s_a_bReleaseHeld) bHeld = false;
}

void fn_vPushTypedKey(uint8_t ucScanCode) {
  if (g_lRepeatDelay > g_lRepeatCounter) {
    // Mend: the counter saturates instead of wrapping; the gate opens once it passes the delay.
    const int64_t llSum = static_cast<int64_t>(g_lRepeatCounter) + PLT_fn_ulGetMilliseconds();
    g_lRepeatCounter = static_cast<int32_t>(std::min<int64_t>(llSum, INT32_MAX));
    return;
  }
  if (g_lNbTypedKeys < C_lNbTypedKeys) g_a_ucTypedKeys[g_lNbTypedKeys++] = ucScanCode;
  g_lRepeatDelay = C_lRepeatDelay;
  if (ucScanCode != DIK_LSHIFT && ucScanCode != DIK_RSHIFT) g_lRepeatCounter = 0;
}

uint8_t fn_ucPopTypedKey() {
  if (g_lNbTypedKeys <= 0) return 0;
  const uint8_t ucOldest = g_a_ucTypedKeys[0];
  std::memmove(g_a_ucTypedKeys, g_a_ucTypedKeys + 1, static_cast<size_t>(g_lNbTypedKeys - 1));
  g_a_ucTypedKeys[--g_lNbTypedKeys] = 0;
  return ucOldest;
}

void fn_vClearTypedKeys() {
  std::memset(g_a_ucTypedKeys, 0, sizeof g_a_ucTypedKeys);
  g_lNbTypedKeys = 0;
}

void fn_vOnKeyRelease(uint8_t ucScanCode) {
  g_ucLastKey = 0;
  {
    std::lock_guard<std::mutex> xLock(s_xKeyTapLock);
    if (s_bKeepKeyTaps && g_a_ucKeyState[ucScanCode] != 0 && s_ulKeyPasses - s_a_ulPressPass[ucScanCode] < 2)
      s_a_bReleaseHeld[ucScanCode] = true;
    else g_a_ucKeyState[ucScanCode] = 0;
  }
  g_lRepeatDelay = g_lRepeatCounter = C_lRepeatReleased;
  if (!g_bVideoPlaying) return;
  const bool bStopKey = ucScanCode == DIK_ESCAPE || ucScanCode == DIK_RETURN || ucScanCode == DIK_SPACE ||
                        ucScanCode == DIK_NUMPADENTER || ucScanCode == DIK_END;
  if ((g_ucRaceMode & C_ucRaceModeDemo) || bStopKey) g_bVideoPlaying = 0;
}

void fn_vHandleKeyRecord(const PLT_stKeyRecord &stRecord) {
  const uint8_t ucScan = static_cast<uint8_t>(stRecord.ulOffset & 0xFF);
  if (stRecord.ulData == 0) {
    fn_vOnKeyRelease(ucScan);
    return;
  }
  // While the left Alt key is held, presses are not entered.
  if (g_a_ucKeyState[DIK_LMENU]) return;
  g_ucLastKey = ucScan;
  {
    // A press while its tap's release is held is the same press, not yet seen.
    std::lock_guard<std::mutex> xLock(s_xKeyTapLock);
    if (!s_a_bReleaseHeld[ucScan] && g_a_ucKeyState[ucScan] == 0) s_a_ulPressPass[ucScan] = s_ulKeyPasses;
    s_a_bReleaseHeld[ucScan] = false;
    g_a_ucKeyState[ucScan] = 1;
  }
  g_bMenuKeyRefresh = fn_bIsArrowKey(ucScan) ? 0 : 1;
  fn_vRecordTypedKey(ucScan);
  fn_vPushTypedKey(ucScan);
}

size_t fn_ulReadKeyboard() {
  PLT_stKeyRecord a_stRecords[C_ulKeyRecordsPerWake];
  const size_t ulCount = PLT_fn_ulReadKeyRecords(a_stRecords, C_ulKeyRecordsPerWake);
  for (size_t i = 0; i < ulCount; ++i) fn_vHandleKeyRecord(a_stRecords[i]);
  return ulCount;
}

// ---- window ----------------------------------------------------------------------------

int32_t fn_bToggleMinimized() {
  if (!g_bWindowActive) {
    PLT_fn_lSendMessage(g_hMainWindow, WM_SYSCOMMAND, SC_RESTORE, 0);
    PLT_fn_vClipCursor(true);
    fn_vGrControlUnlessReopening(GR_CONTROL_ACTIVATE);
    g_bWindowActive = 1;
  } else {
    PLT_fn_lSendMessage(g_hMainWindow, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    fn_vGrControlUnlessReopening(GR_CONTROL_DEACTIVATE);
    PLT_fn_vClipCursor(false);
    g_bWindowActive = 0;
  }
  return g_bWindowActive;
}

namespace {

// Suspend and standby requests are refused while a race or a video runs.
intptr_t fn_lPowerMessage(PLT_tdhWindow hWnd, uint32_t ulMsg, uintptr_t wParam, intptr_t lParam) {
  if (ulMsg == WM_POWER) {
    if (wParam == PWR_SUSPENDREQUEST) return fn_lPowerQuery(hWnd, ulMsg, wParam, lParam, PWR_FAIL);
    if (wParam == PWR_SUSPENDRESUME) g_bPowerSuspended = 0;
    return PLT_fn_lDefWindowProc(hWnd, ulMsg, wParam, lParam);
  }
  switch (wParam) {
  case PBT_APMQUERYSUSPEND:
  case PBT_APMQUERYSTANDBY: return fn_lPowerQuery(hWnd, ulMsg, wParam, lParam, BROADCAST_QUERY_DENY);
  case PBT_APMQUERYSUSPENDFAILED:
  case PBT_APMQUERYSTANDBYFAILED:
  case PBT_APMRESUMESUSPEND:
  case PBT_APMRESUMESTANDBY:
    g_bPowerQueryPending = 0;
    g_bPowerSuspended = 0;
    break;
  default: break;
  }
  return PLT_fn_lDefWindowProc(hWnd, ulMsg, wParam, lParam);
}

// Alt combinations: Alt+Tab lets the board go, the keys the system handles pass on, the
// others are swallowed.
intptr_t fn_lSystemKeyDown(PLT_tdhWindow hWnd, uint32_t ulMsg, uintptr_t wParam, intptr_t lParam) {
  switch (wParam) {
  case VK_TAB:
    fn_vGrControlUnlessReopening(GR_CONTROL_DEACTIVATE);
    return PLT_fn_lDefWindowProc(hWnd, ulMsg, wParam, lParam);
  case VK_RETURN:
  case VK_ESCAPE:
  case VK_F4:
  case VK_F5:
  case VK_F7:
  case VK_F8:
  case VK_F9:
  case VK_F10: return PLT_fn_lDefWindowProc(hWnd, ulMsg, wParam, lParam);
  case VK_F12:
    if (g_bScreenshotKeyEnabled) g_bScreenshotRequest = 1;
    return PLT_fn_lDefWindowProc(hWnd, ulMsg, wParam, lParam);
  default: return 0; // swallowed
  }
}

// Releasing Alt+Tab takes the board back; Alt+Return switches away; Alt+F10 steps the gamma.
void fn_vSystemKeyUp(PLT_tdhWindow hWnd, uintptr_t wParam) {
  if (wParam == VK_TAB) {
    fn_vGrControlUnlessReopening(GR_CONTROL_ACTIVATE);
  } else if (wParam == VK_RETURN) {
    if (g_bSwitchAwayAllowed) PLT_fn_vDropFocus(hWnd);
  } else if (wParam == VK_F10 && g_bGammaKeyEnabled) {
    const bool bTaken = fn_bTakeDisplaySemaphore();
    fn_vStepGamma(g_bInRace ? &g_fRaceGamma : &g_fMenuGamma);
    fn_vGiveDisplaySemaphore(bTaken);
  }
}

// Mouse buttons: the position, the held and event bits; a release also counts as a demo click.
void fn_vMouseButton(uint32_t ulMsg, intptr_t lParam) {
  fn_vStoreMousePosition(lParam);
  switch (ulMsg) {
  case WM_LBUTTONDOWN: g_ucMouseButtons.fetch_or(C_ucMouseLeftDown | C_ucMouseLeftEvent); break;
  case WM_LBUTTONUP:
    g_ucMouseButtons.fetch_and(static_cast<uint8_t>(~C_ucMouseLeftDown));
    g_ucMouseButtons.fetch_or(C_ucMouseLeftEvent);
    fn_vDemoClick();
    break;
  case WM_RBUTTONDOWN: g_ucMouseButtons.fetch_or(C_ucMouseRightDown | C_ucMouseRightEvent); break;
  case WM_RBUTTONUP:
    g_ucMouseButtons.fetch_and(static_cast<uint8_t>(~C_ucMouseRightDown));
    g_ucMouseButtons.fetch_or(C_ucMouseRightEvent);
    fn_vDemoClick();
    break;
  default: break;
  }
}

} // namespace

intptr_t fn_lMainWindowProc(PLT_tdhWindow hWnd, uint32_t ulMsg, uintptr_t wParam, intptr_t lParam) {
  switch (ulMsg) {
  case WM_CREATE: g_bWindowActive = 0; return 0;

  case WM_DESTROY:
    if (g_bVideoOpen) VID_fn_vStopVideo();
    else VID_fn_vAbortVideo();
    PLT_fn_vPostQuitMessage(0);
    return 0;

  case WM_ACTIVATE: {
    const bool bInactive = (wParam & 0xFFFF) == WA_INACTIVE;
    PLT_fn_vAcquireKeyboard(!bInactive);
    const bool bMinimised = ((wParam >> 16) & 0xFFFF) != 0;
    fn_vGrControlUnlessReopening(bInactive || bMinimised ? GR_CONTROL_DEACTIVATE : GR_CONTROL_ACTIVATE);
    return 0;
  }

  case WM_SETFOCUS:
    if (!g_bWindowActive) {
      fn_bToggleMinimized();
      fn_vResumeGameThread();
    }
    return 0;

  case WM_KILLFOCUS:
    if (g_bWindowActive) {
      fn_bToggleMinimized();
      if (!g_bNoSuspend) fn_vSuspendGameThread();
      fn_vClearKeyTable();
    }
    if (g_bVideoPlaying && !g_bVideoPaused) VID_fn_vGetVideoWindow();
    if (g_bVideoOpen) VID_fn_vRedrawLastFrame();
    return 1;

  case WM_CLOSE: {
    const bool bTaken = fn_bTakeDisplaySemaphore();
    g_bWindowClosing = 1;
    fn_vGiveDisplaySemaphore(bTaken);
    g_bNoSuspend = 1;
    PLT_fn_vDestroyWindow(hWnd);
    return 0;
  }

  case WM_POWER:
  case WM_POWERBROADCAST: return fn_lPowerMessage(hWnd, ulMsg, wParam, lParam);

  case WM_SYSCOMMAND: {
    const uint32_t ulCmd = static_cast<uint32_t>(wParam) & 0xFFF0u;
    if (ulCmd == SC_SCREENSAVE || ulCmd == SC_MONITORPOWER) {
      if (g_bInRace || g_bVideoPlaying) return 1;
      fn_vClearKeyTable();
    }
    return PLT_fn_lDefWindowProc(hWnd, ulMsg, wParam, lParam);
  }

  case WM_SYSKEYDOWN: return fn_lSystemKeyDown(hWnd, ulMsg, wParam, lParam);
  case WM_SYSKEYUP: fn_vSystemKeyUp(hWnd, wParam); return 0;

  case WM_MOUSEMOVE: return 0;
  case WM_LBUTTONDOWN:
  case WM_LBUTTONUP:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP: fn_vMouseButton(ulMsg, lParam); return 0;

  case C_ulMsgVideoStop:
    if (g_bVideoOpen) VID_fn_vStopVideo();
    VID_fn_vVideoDone();
    return 0;
  case C_ulMsgVideoDone: VID_fn_vVideoDone(); return 0;
  case C_ulMsgVideoMessage:
    g_bNoSuspend = 1;
    VID_fn_lShowVideoMessage(static_cast<uint8_t>(wParam & 0xFF));
    g_bNoSuspend = 0;
    return 0;
  case C_ulMsgAskForCd: g_bNoSuspend = 1; return fn_lAskForGameCd();
  case C_ulMsgFatalErrorBox: return fn_lFatalBox(hWnd, wParam, lParam, false);
  case C_ulMsgFatalError: return fn_lFatalBox(hWnd, wParam, lParam, true);
  case C_ulMsgWarning: return fn_lWarningBox(hWnd, wParam, lParam);

  default: return PLT_fn_lDefWindowProc(hWnd, ulMsg, wParam, lParam);
  }
}

void fn_vMarkFatalEnd() { g_bFatalBoxShown = true; }

const char *fn_szInstanceName() {
  // "Z9EXE-" and the FNV-1a hash of the configuration folder's path: one copy per folder,
  // so copies with folders of their own run side by side.
  // The folder's canonical path, so that two spellings of one folder are one copy.
  static char s_szName[32];
  std::error_code xError;
  std::string szFolder = std::filesystem::weakly_canonical(PLT_fn_szGetWindowsDirectory(), xError).string();
  if (xError || szFolder.empty()) szFolder = PLT_fn_szGetWindowsDirectory();
  uint32_t ulHash = 2166136261u;
  for (const char *p = szFolder.c_str(); *p != '\0'; ++p) ulHash = (ulHash ^ static_cast<uint8_t>(*p)) * 16777619u;
  std::snprintf(s_szName, sizeof s_szName, "%s-%08x", C_szInstanceName, static_cast<unsigned>(ulHash));
  return s_szName;
}

bool fn_bCreateInstanceMutex(const char *szName) { return PLT_fn_bAcquireInstanceLock(szName); }

void fn_vCloseInstanceMutex(const char *szName) { PLT_fn_vReleaseInstanceLock(szName); }

bool fn_bCreateMainWindow() {
  // The client area is the board's 640x480 screen.
  g_hMainWindow = PLT_fn_hCreateMainWindow(C_szWindowClass, C_szWindowTitle, 640, 480, fn_lMainWindowProc);
  if (!g_hMainWindow) return false;
  VID_fn_vSetDefaultVideo("logo.AVI");
  // Mend: the buffer keeps at least 256 records (20 read per wake), so no release is dropped.
  PLT_fn_vSetKeyBufferSize(C_ulKeyRecordsPerWake);
  PLT_fn_vAcquireKeyboard(true);
  return true;
}

bool fn_bCreateMainWindowMaximized() {
  g_hMainWindow = PLT_fn_hCreateMaximizedWindow(C_szWindowClass, C_szWindowTitle, 640, 480, fn_lMainWindowProc);
  if (!g_hMainWindow) fn_vFatalErrorBox("CreateWindowEx failed");
  PLT_fn_vClipCursor(true);
  PLT_fn_vSetKeyBufferSize(C_ulKeyRecordsPerWake);
  PLT_fn_vAcquireKeyboard(true);
  return true;
}

void fn_vRaiseProcessPriority() {
  // The program never rewrites its own code (the system keeps code pages unwritable), so
  // only the priority is raised; without the right to it the program runs as it is.
  PLT_fn_bRaiseProcessPriority();
}

// ---- game thread -----------------------------------------------------------------------

void fn_vStartGameThread() {
  g_bFatalBoxShown = false;
  g_hGameThread =
      PLT_fn_p_stCreateThread(fn_vGameThreadEntry, nullptr, C_ulGameThreadStack, PLT_ePriorityBelowNormal, "game");
}

void fn_vSuspendGameThread() {
  if (g_bGameThreadSuspended) return;
  g_bGameThreadSuspended = 1;
  // A playing video's frame loop has no pause point: the video, sound and all, pauses instead.
  if (g_bVideoPlaying && !g_bVideoPaused) VID_fn_vPauseVideo();
  const bool bTaken = fn_bTakeDisplaySemaphore();
  // Mend: paused at its next pause point, never suspended from outside.
  if (g_hGameThread) PLT_fn_vRequestPause(g_hGameThread, true);
  fn_vGiveDisplaySemaphore(bTaken);
  PLT_fn_vExpectFrames(false);
}

void fn_vResumeGameThread() {
  if (!g_bGameThreadSuspended) return;
  g_bGameThreadSuspended = 0;
  const bool bTaken = fn_bTakeDisplaySemaphore();
  PLT_fn_vExpectFrames(true);
  if (g_hGameThread) PLT_fn_vRequestPause(g_hGameThread, false);
  fn_vGiveDisplaySemaphore(bTaken);
  if (g_bVideoPaused) VID_fn_vResumeVideo();
}

void fn_vShutdownShell() {
  if (g_hGameThread) {
    // Mend: asked to stop and waited for (10 s at most), never killed.
    PLT_fn_vRequestStop(g_hGameThread);
    if (!g_bFatalBoxShown && PLT_fn_bJoinThread(g_hGameThread, C_ulGameThreadStopWaitMs)) {
      PLT_fn_vDestroyThread(g_hGameThread);
    } else if (!g_bFatalBoxShown) {
      std::fprintf(stderr, "velmo: the game thread did not stop; leaving it\n");
    }
    g_hGameThread = nullptr;
  }
  fn_vDesInitGameSound();
  fn_vCloseInstanceMutex(fn_szInstanceName());
  PLT_fn_vAcquireKeyboard(false);
}

uint8_t fn_ucGetGraphicsMode() { return g_ucGraphicsMode; }

// ---- entry -----------------------------------------------------------------------------

int fn_iVelmoMain(int argc, char **argv) {
  if (const int iExit = fn_iCheckVelmoArguments(argc, argv); iExit >= 0) return iExit;
  PLT_fn_vSetCommandLine(argc, argv);
  // The command line for the settings, without our own input-script switch.
  static char s_szCommandLine[C_ulCommandLineSize];
  const char *szScript = std::getenv("ZARN_INPUT_SCRIPT");
  size_t ulLen = 0;
  s_szCommandLine[0] = '\0';
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], C_szInputSwitch, std::strlen(C_szInputSwitch)) == 0) {
      szScript = argv[i] + std::strlen(C_szInputSwitch);
      continue;
    }
    const int iWritten =
        std::snprintf(s_szCommandLine + ulLen, sizeof s_szCommandLine - ulLen, "%s%s", ulLen ? " " : "", argv[i]);
    if (iWritten < 0 || static_cast<size_t>(iWritten) >= sizeof s_szCommandLine - ulLen) break;
    ulLen += static_cast<size_t>(iWritten);
  }

  // 1. One copy only; a second one leaves (with a line for the user).
  if (!fn_bCreateInstanceMutex(fn_szInstanceName())) {
    std::fprintf(stderr, "velmo: another copy is already running for this user; this one leaves\n");
    // Mend: a copy that cannot run ends with the failure status, as every failed start does.
    return C_iFatalBoxExitStatus;
  }

  // 2. Keyboard layout, typed codes, vertex layout.
  fn_vDetectKeyboardLayout();
  fn_vPrepareTypedCodes();
  fn_vCheckGlideVertexLayout();

  // 3. Processor class and the profiler's clock pair.
  g_bUseCycleCounter = 0;
  fn_vDetectCpuClass();
  if (g_lCpuClass < 1 || g_lCpuClass > 8) {
    fn_vCloseInstanceMutex(fn_szInstanceName());
    return C_iFatalBoxExitStatus;
  }
  if (g_lCpuClass >= 5 && g_lCpuClass <= 7) {
    g_p_fnProfilerStart = fn_vProfilerStartMs;
    g_p_fnProfilerStop = fn_lProfilerStopMs;
  } else {
    g_p_fnProfilerStart = fn_vProfilerStartTsc;
    g_p_fnProfilerStop = fn_lProfilerStopTsc;
    g_bUseCycleCounter = 1;
  }

  // 4, 5. Flags and start-up settings.
  g_bSwitchAwayAllowed = 0;
  g_bWindowClosing = 0;
  fn_vReadStartupSettings(s_szCommandLine);
  // Mend: without an installation the game would stop at its first file with an empty box
  // (or ask for the CD again and again): one line says what was looked for and what to do.
  if (char szError[1024]; !fn_bCheckInstallation(szError, sizeof szError)) {
    std::fprintf(stderr, "velmo: %s\n", szError);
    fn_vCloseInstanceMutex(fn_szInstanceName());
    return C_iFatalBoxExitStatus;
  }
  char szSettingsError[512];
  if (!fn_bCheckPlayerSettings(fn_lMenuHumanPlayers(), szSettingsError, sizeof szSettingsError)) {
    std::fprintf(stderr, "velmo: %s\n", szSettingsError);
    fn_vCloseInstanceMutex(fn_szInstanceName());
    return 2;
  }

  // 6. The display semaphore.
  g_hDisplaySemaphore = PLT_fn_p_stCreateSemaphore("SEM_AFFICHAGE", 1, 1);
  if (!g_hDisplaySemaphore) fn_vFatalErrorBox("Creation of semaphore <Sem_Affichage> has failed");

  // 7. The priority.
  fn_vRaiseProcessPriority();

  // 8. Display settings for the renderer.
  g_ucGraphicsMode = 4;
  g_bTrueColour = 1;
  g_bTrueColourTextures = 1;

  // Unattended runs: on headless the input script drives a virtual clock, so a run is
  // the same every time; ZARN_SCRIPT_CLOCK=real keeps the wall clock for runs that meet
  // other programs (two copies in one network session).
  const bool bScript = szScript && *szScript;
  const char *szScriptClock = std::getenv("ZARN_SCRIPT_CLOCK");
  const bool bRealClock = szScriptClock && std::strcmp(szScriptClock, "real") == 0;
  if (PLT_fn_eSelectBackend() == PLT_eBackendHeadless && bScript && !bRealClock) PLT_fn_vEnableVirtualClock(true);

  // 9. The window.
  if (!fn_bCreateMainWindow()) {
    std::fprintf(stderr,
                 "velmo: the main window could not be opened (see the line above); try ZARN_BACKEND=headless\n");
    fn_vCloseInstanceMutex(fn_szInstanceName());
    return 1;
  }
  if (PLT_fn_eGetBackend() == PLT_eBackendHeadless) {
    if (bScript)
      std::fprintf(stderr,
                   "velmo: running headless (no window) from the input script %s; it ends when the script "
                   "closes it, or on Ctrl-C or SIGTERM\n",
                   szScript);
    else
      std::fprintf(stderr, "velmo: running headless (no window, no input) until stopped with Ctrl-C or SIGTERM; "
                           "ZARN_BACKEND=sdl opens a window\n");
  }
  // 10, 11. The board and the pixel layout.
  fn_vInitGlide();
  g_ucPixelFormat = 1;
  fn_vBuildPixelConversionTable();

  // The script's times count from the game thread's start.
  int iExitCode = 0;
  if (bScript && !PLT_fn_bLoadInputScript(szScript)) {
    PLT_fn_vPostQuitMessage(1);
  } else {
    // 12. The game thread, then the message loop.
    fn_vStartGameThread();
  }
  for (;;) {
    const PLT_eWake eWake = PLT_fn_eWaitAndDispatch(&iExitCode);
    if (eWake == PLT_eWakeQuit) break;
    if (eWake == PLT_eWakeKeyboard) fn_ulReadKeyboard();
  }

  // Mend: a fatal error ends the program with the failure status, whatever the quit message said.
  if (g_bFatalBoxShown) iExitCode = C_iFatalBoxExitStatus;
  fn_vShutdownShell();
  PLT_fn_vClipCursor(false);
  grSstWinClose();
  grGlideShutdown();
  PLT_fn_vDestroyWindow(g_hMainWindow);
  return iExitCode;
}
