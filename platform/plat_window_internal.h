// Between the common window/input code and the two back ends. Not for game code.
#pragma once
#include <cstdint>
#include <cstddef>

// What a back end does for the common code. Every member runs on the main thread
// except p_fnWake.
struct PLT_stBackendOps {
  const char *szName;
  bool (*p_fnOpenWindow)(const char *szClass, const char *szTitle, int iWidth, int iHeight);
  void (*p_fnCloseWindow)();
  // Waits up to ulTimeoutMs for window-system events or a wake, turns what came into
  // queued messages and key records. Returns at once when something is already due.
  void (*p_fnPump)(uint32_t ulTimeoutMs);
  // Any thread: makes a waiting p_fnPump return.
  void (*p_fnWake)();
  // Shows the newest presented frame (sdl); nothing on headless.
  void (*p_fnShowFrame)();
  int32_t (*p_fnMessageBox)(const char *szText, const char *szCaption, uint32_t ulStyle);
  void (*p_fnShowMinimized)(bool bMinimized);
  void (*p_fnDropFocus)();
  void (*p_fnClipCursor)(bool bClip);
  bool (*p_fnGetCursorPos)(int *p_iX, int *p_iY);
  void (*p_fnGetClientSize)(int *p_iWidth, int *p_iHeight);
  void (*p_fnShowCursor)(bool bShow);
  void (*p_fnSetCursorPos)(int iX, int iY);
  // Shows the tool panels' newest pictures in windows of their own (sdl); nothing on headless.
  void (*p_fnShowPanels)();
};

// Set while the window being opened is to be maximised (read by the back ends' open).
extern bool PLT_g_bOpenMaximized;

extern const PLT_stBackendOps PLT_g_stHeadlessOps;
extern const PLT_stBackendOps PLT_g_stSdlOps;

// Any thread: makes the main thread's wait return (a panel has a new picture).
void PLT_fn_vWakeMainThread();
bool PLT_fn_bMainWindowAlive();

// Called by the back ends (main thread).
// Focus change as the window system reports it: WM_ACTIVATE then WM_SETFOCUS, or
// WM_ACTIVATE(inactive) then WM_KILLFOCUS.
void PLT_fn_vQueueFocusChange(bool bFocused);
// Queues a message for the main window as a post would, without waking anyone.
bool PLT_fn_bQueueWindowMessage(uint32_t ulMsg, uintptr_t wParam, intptr_t lParam);
// True while posted or sent messages wait.
bool PLT_fn_bMessagesWaiting();
// The copy of the newest presented frame; p_ulSerial receives its number (0 = none).
const uint16_t *PLT_fn_p_uwFrameForShow(int *p_iWidth, int *p_iHeight, uint64_t *p_ulSerial);
void PLT_fn_vReleaseFrameForShow();
// Headless frame lock-step: the main thread tells when it has handled everything due at
// the virtual time ulMs, and learns when the game thread last presented.
void PLT_fn_vMainThreadIdleAt(uint32_t ulMs);
uint64_t PLT_fn_ullMsSinceLastPresent();
// Starts the wait for frames again (a script was loaded).
void PLT_fn_vRestartFrameWatch();

// Keyboard records (plat_input.cpp).
void PLT_fn_vResetInput();

// Input script (plat_input.cpp): the next event due at or before ulNowMs is delivered
// (keys as records, the rest as messages); returns false when none was due. The time of
// the next pending event goes to *p_ulNextMs (false from PLT_fn_bNextScriptEventTime when
// none is left, or when the next is a wait that is due: its file is looked for at each call).
bool PLT_fn_bDeliverDueScriptEvent(uint32_t ulNowMs);
bool PLT_fn_bNextScriptEventTime(uint32_t *p_ulNextMs);
bool PLT_fn_bScriptLoaded();
// The next scripted box answer (IDOK...), with the time it is given; false when none is left.
bool PLT_fn_bTakeScriptBoxAnswer(int32_t *p_lAnswer, uint32_t *p_ulAtMs);
// Mouse position of the last scripted or real mouse event, client coordinates.
void PLT_fn_vSetMousePosition(int iX, int iY);
bool PLT_fn_bGetMousePosition(int *p_iX, int *p_iY);
