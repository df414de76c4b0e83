// The main window, its message queue and message boxes.
// Two back ends, chosen at start-up: "sdl" (a real window) and "headless"
// (frames kept in memory, input from a script). ZARN_BACKEND=sdl|headless forces one.
#pragma once
#include <cstdint>
#include <cstddef>

struct PLT_stWindow;
typedef PLT_stWindow *PLT_tdhWindow;
typedef intptr_t (*PLT_tdpfnWindowProc)(PLT_tdhWindow hWnd, uint32_t ulMsg, uintptr_t wParam, intptr_t lParam);

enum PLT_eBackend { PLT_eBackendHeadless, PLT_eBackendSdl };

// Message numbers the game code relies on.
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_POWER = 0x0048;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_POWERBROADCAST = 0x0218;
constexpr uint32_t WM_USER = 0x0400;

// Message-box styles and results.
constexpr uint32_t MB_OK = 0x0000;
constexpr uint32_t MB_OKCANCEL = 0x0001;
constexpr uint32_t MB_RETRYCANCEL = 0x0005;
constexpr uint32_t MB_YESNO = 0x0004;
constexpr uint32_t MB_ICONERROR = 0x0010;
constexpr uint32_t MB_ICONWARNING = 0x0030;
constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;
constexpr int32_t IDRETRY = 4;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;

// Back end: from ZARN_BACKEND, else sdl when a display exists, else headless.
PLT_eBackend PLT_fn_eSelectBackend();
PLT_eBackend PLT_fn_eGetBackend();

// Creates the main window (client area iWidth x iHeight). The window procedure receives
// WM_CREATE before this returns. Returns NULL when the window cannot be created.
PLT_tdhWindow PLT_fn_hCreateMainWindow(const char *szClass, const char *szTitle, int iWidth, int iHeight,
                                       PLT_tdpfnWindowProc p_fnProc);
void PLT_fn_vDestroyWindow(PLT_tdhWindow hWnd);
// Minimise/restore as the game asks; focus changes come back as WM_KILLFOCUS/WM_SETFOCUS.
void PLT_fn_vShowMinimized(PLT_tdhWindow hWnd, bool bMinimized);
// Gives the focus away (as SetFocus(NULL)).
void PLT_fn_vDropFocus(PLT_tdhWindow hWnd);

// Message queue of the main thread. Post returns at once; Send blocks the calling thread
// until the main thread's window procedure has handled the message and returns its result
// (called on the main thread, it calls the procedure directly).
bool PLT_fn_bPostMessage(PLT_tdhWindow hWnd, uint32_t ulMsg, uintptr_t wParam, intptr_t lParam);
intptr_t PLT_fn_lSendMessage(PLT_tdhWindow hWnd, uint32_t ulMsg, uintptr_t wParam, intptr_t lParam);
void PLT_fn_vPostQuitMessage(int iExitCode);

// One turn of the main loop: waits until keyboard data is ready or a message is queued,
// then dispatches every queued message (and window-system events) to the window procedure.
// Returns PLT_eWakeKeyboard when keyboard records wait (read them with
// PLT_fn_ulReadKeyRecords), PLT_eWakeMessages after dispatching, PLT_eWakeQuit once WM_QUIT
// has been seen (*p_iExitCode receives its code).
enum PLT_eWake { PLT_eWakeKeyboard, PLT_eWakeMessages, PLT_eWakeQuit };
PLT_eWake PLT_fn_eWaitAndDispatch(int *p_iExitCode);

// Message box: a real dialog on sdl; on headless the text goes to stderr and the answer
// comes from the input script (or ZARN_BOX_ANSWER), IDOK/IDCANCEL by default.
int32_t PLT_fn_lMessageBox(PLT_tdhWindow hWnd, const char *szText, const char *szCaption, uint32_t ulStyle);

// Presents a 640x480 RGB565 frame (stride in pixels) in the window, scaled to its size.
void PLT_fn_vPresentFrame(const uint16_t *p_uwPixels, int iWidth, int iHeight, int iStride);
// The last presented frame (headless and tests); NULL before the first.
const uint16_t *PLT_fn_p_uwLastFrame(int *p_iWidth, int *p_iHeight);

// Client-area size and the pointer position in client coordinates.
void PLT_fn_vGetClientSize(int *p_iWidth, int *p_iHeight);
bool PLT_fn_bGetCursorPos(int *p_iX, int *p_iY);
void PLT_fn_vClipCursor(bool bClip);
