// The platform shell: start-up, main window, message pump, game thread.
// The key table, mouse bits and flags are written by the main thread and read
// by the game thread: they are atomic.
#pragma once
#include <atomic>
#include <cstdint>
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

// Runs the whole program (start-up, message loop, shutdown); returns the exit code.
int fn_iVelmoMain(int argc, char **argv);
