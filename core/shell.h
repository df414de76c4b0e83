// The platform shell: start-up, main window, message pump, game thread.
// The key table, mouse bits and flags are written by the main thread and read
// by the game thread: they are atomic.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "platform/plat_input.h"
#include "platform/plat_thread.h"
#include "platform/plat_window.h"

extern std::atomic<uint8_t> g_a_ucKeyState[256];
extern std::atomic<uint8_t> g_ucLastKey;
extern std::atomic<int32_t> g_bMenuKeyRefresh;
extern std::atomic<int32_t> g_lMouseX;
extern std::atomic<int32_t> g_lMouseY;
extern std::atomic<uint8_t> g_ucMouseButtons;
extern std::atomic<int32_t> g_bWindowActive;
extern std::atomic<int32_t> g_bWindowClosing;
extern PLT_tdhWindow g_hMainWindow;
// Set at start-up when the profiler uses the processor's cycle counter.
extern int32_t g_bUseCycleCounter;

// Mouse bits of g_ucMouseButtons; the game-state machine consumes the two event bits.
constexpr uint8_t C_ucMouseLeftDown = 0x01;
constexpr uint8_t C_ucMouseRightDown = 0x02;
constexpr uint8_t C_ucMouseLeftEvent = 0x04;
constexpr uint8_t C_ucMouseRightEvent = 0x08;

// User messages of the main window.
constexpr uint32_t C_ulMsgVideoStop = WM_USER + 40;    // 1064
constexpr uint32_t C_ulMsgVideoDone = WM_USER + 41;    // 1065
constexpr uint32_t C_ulMsgVideoMessage = WM_USER + 52; // 1076
constexpr uint32_t C_ulMsgAskForCd = WM_USER + 53;     // 1077
// 1078 to 1080, the error boxes, are in core/error.h.

constexpr long C_lNbTypedKeys = 20;
constexpr size_t C_ulKeyRecordsPerWake = 20;
constexpr size_t C_ulGameThreadStack = 512000;
constexpr const char *C_szInstanceName = "Z9EXE";
// The single-copy lock's name: C_szInstanceName scoped to the configuration folder.
const char *fn_szInstanceName();
constexpr const char *C_szWindowClass = "Fenetre Z9";
constexpr const char *C_szWindowTitle = "Corvanta";

// Typed-key queue, oldest first, and its repeat gate (main thread).
extern uint8_t g_a_ucTypedKeys[C_lNbTypedKeys];
extern long g_lNbTypedKeys;
extern int32_t g_lRepeatDelay;
extern int32_t g_lRepeatCounter;

extern PLT_stThread *g_hGameThread;
extern PLT_stSemaphore *g_hDisplaySemaphore;
extern int32_t g_bGameThreadSuspended;
// While 1, losing the focus does not pause the game thread.
extern uint8_t g_bNoSuspend;
// Alt+Enter may drop the focus; set and cleared by the game thread.
extern std::atomic<uint8_t> g_bSwitchAwayAllowed;
extern int32_t g_bPowerQueryPending;
extern int32_t g_bPowerSuspended;
extern float g_fRaceGamma;
extern float g_fMenuGamma;
// Asked by the screenshot key, consumed by the buffer swap.
extern std::atomic<uint8_t> g_bScreenshotRequest;
// Display-mode byte for the renderer.
extern uint8_t g_ucGraphicsMode;

// Runs the whole program (start-up, message loop, shutdown); returns the exit code.
int fn_iVelmoMain(int argc, char **argv);
// A thread that ends the program after a fatal error (a fatal box, Cancel in the
// insert-CD box) says so before the main window goes: the program then ends with status
// 1, and the shell does not wait for that thread, which never reaches a pause point.
void fn_vMarkFatalEnd();
// --help, unknown switches and bad settings: the exit status to leave with, or -1 to
// start the game (core/velmo_usage.cpp).
int fn_iCheckVelmoArguments(int argc, char **argv);

intptr_t fn_lMainWindowProc(PLT_tdhWindow hWnd, uint32_t ulMsg, uintptr_t wParam, intptr_t lParam);
// Single-instance rule: false when another copy holds the name.
bool fn_bCreateInstanceMutex(const char *szName);
void fn_vCloseInstanceMutex(const char *szName);
// Window and keyboard; false when the window cannot be created.
bool fn_bCreateMainWindow();
// The other window set-up: a maximised borderless window at the screen's corner with the
// pointer kept inside it, the keyboard as above. A window that cannot be created is fatal.
bool fn_bCreateMainWindowMaximized();
// The program runs in the scheduler's high class where the system permits it.
void fn_vRaiseProcessPriority();
void fn_vStartGameThread();
// Pause and resume of the game thread: it stops at its next pause point.
void fn_vSuspendGameThread();
void fn_vResumeGameThread();
// Minimises or restores; returns the new g_bWindowActive.
int32_t fn_bToggleMinimized();
void fn_vPushTypedKey(uint8_t ucScanCode);
uint8_t fn_ucPopTypedKey();
void fn_vClearTypedKeys();
void fn_vOnKeyRelease(uint8_t ucScanCode);
// One keyboard record as the message loop handles it, and one read of up to 20 records.
void fn_vHandleKeyRecord(const PLT_stKeyRecord &stRecord);
size_t fn_ulReadKeyboard();
// Stops the game thread (cooperatively, waiting for it), shuts the game sound down,
// closes the instance lock and releases the keyboard.
void fn_vShutdownShell();
uint8_t fn_ucGetGraphicsMode();
// Clears the whole key table.
void fn_vClearKeyTable();
// While kept, a key's release reaches the table only after a whole game pass has begun
// since its press (a tap between two reads is seen once); fn_vNextKeyPass marks the start
// of a pass, or of a turn of a loop that waits on the table.
void fn_vKeepKeyTaps(bool bKeep);
void fn_vNextKeyPass();

// ---- Services of other subsystems that the shell uses (their owners provide them) ----

// Game flow: the game thread's body; the in-race flag, race mode bits (bit 3:
// demonstration) and the race-end request bits.
long fn_vGameThreadMain(long lArgc, char **a_szArgv);
// Menus: the human players of the race the menus start.
int32_t fn_lMenuHumanPlayers();
extern std::atomic<int32_t> g_bInRace;
extern std::atomic<uint8_t> g_ucRaceMode;
extern std::atomic<uint8_t> g_ucRaceEndRequest;
constexpr uint8_t C_ucRaceModeDemo = 0x08;

// Renderer: opens the board; the reopening flag; the two true-colour flags.
void fn_vInitGlide();
extern std::atomic<uint8_t> g_bGlideReopening;
extern uint8_t g_bTrueColour;
extern uint8_t g_bTrueColourTextures;

// Video player: its flags (clearing "playing" from any thread stops the video at its
// next frame) and the operations the window procedure runs.
extern std::atomic<int32_t> g_bVideoPlaying;
extern std::atomic<int32_t> g_bVideoPaused;
extern std::atomic<int32_t> g_bVideoOpen;
void VID_fn_vStopVideo();
void VID_fn_vAbortVideo();
void VID_fn_vVideoDone();
void VID_fn_vGetVideoWindow();
void VID_fn_vRedrawLastFrame();
void VID_fn_vPauseVideo();
void VID_fn_vResumeVideo();
long VID_fn_lShowVideoMessage(uint8_t ucMessage);
// The player's default file name and the copy of its default mode.
void VID_fn_vSetDefaultVideo(const char *szFileName);

// Sound: the game's sound shutdown.
void fn_vDesInitGameSound();
