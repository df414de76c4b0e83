// A headless main window with the shell's procedure and fresh shell state.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/input.h"
#include "core/settings.h"
#include "core/shell.h"
#include "platform/plat_clock.h"
#include "platform/plat_window_internal.h"

// Gives each test a real main window on the headless backend and puts the shell's globals, which
// outlive a test, back to known values. SetUp clears state first and then creates the window,
// whose queued activation messages must be dispatched before the window counts as active. Tests
// post messages or queue key records and call fn_bDispatchAll to have them handled on the calling
// thread. TearDown stops a game thread before it destroys the window that thread may still send
// to.
class ShellWindow : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("ZARN_BACKEND", "headless", 1);
    unsetenv("ZARN_BOX_ANSWER");
    PLT_fn_eSelectBackend();
    PLT_fn_vUnloadInputScript();
    fn_vClearKeyTable();
    fn_vClearTypedKeys();
    g_lRepeatDelay = g_lRepeatCounter = 0;
    g_ucLastKey = 0;
    g_bMenuKeyRefresh = 0;
    g_ucMouseButtons = 0;
    g_lMouseX = g_lMouseY = 0;
    g_ucRaceMode = 0;
    g_bInRace = 0;
    g_ucRaceEndRequest = 0;
    g_bVideoPlaying = g_bVideoPaused = g_bVideoOpen = 0;
    g_bNoSuspend = 0;
    g_bWindowClosing = 0;
    g_bGameThreadSuspended = 0;
    g_bSwitchAwayAllowed = 0;
    g_bPowerQueryPending = g_bPowerSuspended = 0;
    std::strcpy(g_szLanguage, "English");
    if (!g_hDisplaySemaphore) g_hDisplaySemaphore = PLT_fn_p_stCreateSemaphore(nullptr, 1, 1);
    ASSERT_TRUE(fn_bCreateMainWindow());
    fn_vDispatchAll();
    ASSERT_EQ(g_bWindowActive.load(), 1) << "the first focus restores the window";
  }
  void TearDown() override {
    // Tap keeping is a global mode, so a test that ends early must not pass it on.
    fn_vKeepKeyTaps(false);
    if (g_hGameThread) fn_vShutdownShell();
    PLT_fn_vDestroyWindow(g_hMainWindow);
    PLT_fn_vUnloadInputScript();
    // Later tests get the real clock back.
    PLT_fn_vEnableVirtualClock(false);
    PLT_fn_vExpectFrames(true);
  }
  // Handles everything queued so far, reading keyboard records as the loop does.
  // Returns true when WM_QUIT was seen.
  bool fn_bDispatchAll() {
    int iCode = 0;
    while (PLT_fn_bMessagesWaiting() || PLT_fn_bKeyRecordsWaiting()) {
      const PLT_eWake eWake = PLT_fn_eWaitAndDispatch(&iCode);
      // Stops at the quit at once, leaving whatever is still queued.
      if (eWake == PLT_eWakeQuit) return true;
      if (eWake == PLT_eWakeKeyboard) fn_ulReadKeyboard();
    }
    return false;
  }
  void fn_vDispatchAll() { fn_bDispatchAll(); }
  static std::filesystem::path fn_xWriteTemp(const std::string &sName, const std::string &sText) {
    // The process id in the name keeps test programs running side by side from writing the same
    // file.
    const std::filesystem::path xPath =
        std::filesystem::temp_directory_path() / ("zarn_shell_" + std::to_string(getpid()) + "_" + sName);
    std::ofstream(xPath) << sText;
    return xPath;
  }
};
