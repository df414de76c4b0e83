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

// WM_ACTIVATE: state in the low word of wParam, minimised flag in the high word.
constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t WA_ACTIVE = 1;
// WM_SYSCOMMAND commands (wParam & 0xFFF0).
constexpr uint32_t SC_MINIMIZE = 0xF020;
constexpr uint32_t SC_RESTORE = 0xF120;
constexpr uint32_t SC_SCREENSAVE = 0xF140;
constexpr uint32_t SC_MONITORPOWER = 0xF170;
// WM_POWER events and results.
constexpr uint32_t PWR_SUSPENDREQUEST = 1;
constexpr uint32_t PWR_SUSPENDRESUME = 2;
constexpr intptr_t PWR_OK = 1;
constexpr intptr_t PWR_FAIL = -1;
// WM_POWERBROADCAST events and the refusal.
constexpr uint32_t PBT_APMQUERYSUSPEND = 0x0000;
constexpr uint32_t PBT_APMQUERYSTANDBY = 0x0001;
constexpr uint32_t PBT_APMQUERYSUSPENDFAILED = 0x0002;
constexpr uint32_t PBT_APMQUERYSTANDBYFAILED = 0x0003;
constexpr uint32_t PBT_APMRESUMESUSPEND = 0x0007;
constexpr uint32_t PBT_APMRESUMESTANDBY = 0x0008;
constexpr intptr_t BROADCAST_QUERY_DENY = 0x424D5144;
// Virtual-key codes carried by WM_SYSKEYDOWN/WM_SYSKEYUP.
constexpr uint32_t VK_TAB = 0x09;
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_MENU = 0x12;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_F1 = 0x70;
constexpr uint32_t VK_F4 = 0x73;
constexpr uint32_t VK_F5 = 0x74;
constexpr uint32_t VK_F7 = 0x76;
constexpr uint32_t VK_F8 = 0x77;
constexpr uint32_t VK_F9 = 0x78;
constexpr uint32_t VK_F10 = 0x79;
constexpr uint32_t VK_F12 = 0x7B;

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
// Whether SDL2 is in the process now (asked of the dynamic loader): the sdl back end,
// the sticks and the system's sound output load it at their first use.
bool PLT_fn_bSdlLibraryLoaded();

// Default handling of a message (DefWindowProc): WM_CLOSE destroys the window, Alt+F4
// closes it, SC_MINIMIZE/SC_RESTORE minimise and restore, power queries are granted;
// the rest gives 0.
intptr_t PLT_fn_lDefWindowProc(PLT_tdhWindow hWnd, uint32_t ulMsg, uintptr_t wParam, intptr_t lParam);

// Creates the main window (client area iWidth x iHeight). The window procedure receives
// WM_CREATE before this returns. Returns NULL when the window cannot be created.
PLT_tdhWindow PLT_fn_hCreateMainWindow(const char *szClass, const char *szTitle, int iWidth, int iHeight,
                                       PLT_tdpfnWindowProc p_fnProc);
// The same as a borderless window maximised over the screen at its top-left corner (the
// client area still iWidth x iHeight of game pixels, scaled to the screen).
PLT_tdhWindow PLT_fn_hCreateMaximizedWindow(const char *szClass, const char *szTitle, int iWidth, int iHeight,
                                            PLT_tdpfnWindowProc p_fnProc);
// True while the main window is open maximised.
bool PLT_fn_bWindowMaximized();
// Sends WM_DESTROY (unless the procedure already had it) and closes the window. Sends and
// posts to a destroyed window fail; senders still waiting are released with 0.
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

// One turn of a loop that draws between messages (main thread): dispatches one queued
// message or delivers one due scripted event and returns true; false when nothing was
// waiting (window-system events are then fetched without waiting). *p_bQuit is set once
// WM_QUIT has been taken.
bool PLT_fn_bPeekAndDispatch(bool *p_bQuit);

// Message box: a real dialog on sdl; on headless the text goes to stderr and the answer
// comes from the input script (or ZARN_BOX_ANSWER), IDOK/IDCANCEL by default.
// Texts are UTF-8. Without an answer the box gives IDOK for a plain box, else the negative
// button (IDCANCEL, IDNO), so that a prompt never loops in an unattended run.
int32_t PLT_fn_lMessageBox(PLT_tdhWindow hWnd, const char *szText, const char *szCaption, uint32_t ulStyle);
// How many boxes have been shown, and the texts of the last one (bounded copies).
uint32_t PLT_fn_ulGetLastMessageBox(char *szText, size_t ulTextSize, char *szCaption, size_t ulCaptionSize);

// Presents a 640x480 RGB565 frame (stride in pixels) in the window, scaled to its size.
// Any thread. While the main window exists this also paces the caller to 60 frames a
// second; on a headless run with an input script the virtual clock advances one frame
// instead and the call waits until the main thread has handled what became due.
void PLT_fn_vPresentFrame(const uint16_t *p_uwPixels, int iWidth, int iHeight, int iStride);
// The same for a presenter that keeps the pixels unchanged until its next present or its
// PLT_fn_vReleaseKeptFrame: without a window that shows frames they are not copied then,
// only when PLT_fn_p_uwLastFrame reads them.
void PLT_fn_vPresentKeptFrame(const uint16_t *p_uwPixels, int iWidth, int iHeight, int iStride);
// Before the presenter changes or frees those pixels: the frame, if still the kept one, is
// copied now.
void PLT_fn_vReleaseKeptFrame(const uint16_t *p_uwPixels);
// The last presented frame (headless and tests); NULL before the first. Valid until the
// next present.
const uint16_t *PLT_fn_p_uwLastFrame(int *p_iWidth, int *p_iHeight);
uint64_t PLT_fn_ullPresentedFrameCount();
// Whether frames are coming (false while the game thread is paused). On a headless
// script run the clock moves with the frames while they are expected, and by itself from
// one scripted event to the next while they are not (or after 5 s without a frame).
void PLT_fn_vExpectFrames(bool bExpected);

// Client-area size and the pointer position in client coordinates.
void PLT_fn_vGetClientSize(int *p_iWidth, int *p_iHeight);
bool PLT_fn_bGetCursorPos(int *p_iX, int *p_iY);
void PLT_fn_vClipCursor(bool bClip);
// True while the pointer is kept inside the client area.
bool PLT_fn_bCursorClipped();
// Shows or hides the pointer over the window (shown when the window opens); a message box
// shows it while it is up and puts the state back after.
void PLT_fn_vShowCursor(bool bShow);
bool PLT_fn_bCursorShown();
// Moves the pointer to a client position.
void PLT_fn_vSetCursorPos(int iX, int iY);
