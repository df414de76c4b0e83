#include "core/shell.h"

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

int fn_iVelmoMain(int, char **) { return 0; }
