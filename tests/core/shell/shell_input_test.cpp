// Key records, the typed-key queue, mouse bits, system keys, focus and power messages as
// the shell's message loop and window procedure handle them.
#include "tests/core/shell/shell_fixture.h"

#include <vector>

namespace {

// Drives the window procedure and the keyboard reader with tables of steps and compares the
// shell's globals after each step. Key records are queued and read by the fixture's dispatch loop,
// while window messages are either posted and dispatched or sent directly when their return value
// matters. In several tables the state carries over from row to row, so the order of the rows is
// part of the test. Flags that the fixture does not reset are put back at the end of the test that
// sets them.
struct stKeyStep {
  uint8_t ucScan;
  bool bDown;
  uint8_t ucStateAfter; // table entry of ucScan
  uint8_t ucLastKey;
  // A press sets this to 0 for the arrow keys of the table and to 1 for its other keys; a release
  // leaves it as it was.
  int32_t lMenuRefresh;
  std::vector<uint8_t> a_ucTyped;
};

TEST_F(ShellWindow, KeyRecordsFollowTheTableLastKeyRefreshAndTypedQueue) {
  PLT_fn_vEnableVirtualClock(true);
  PLT_fn_vAdvanceVirtualClock(100000); // a refused repeat opens the gate again at once
  // The rows form one sequence. The typed queue is not popped in between, so it grows by one entry
  // for each accepted press, and releases leave it alone.
  const stKeyStep a_stSteps[] = {
      {0x1E, true, 1, 0x1E, 1, {0x1E}},
      {0x1E, false, 0, 0, 1, {0x1E}},
      {DIK_UP, true, 1, DIK_UP, 0, {0x1E, DIK_UP}},
      {DIK_UP, false, 0, 0, 0, {0x1E, DIK_UP}},
      {DIK_RIGHT, true, 1, DIK_RIGHT, 0, {0x1E, DIK_UP, DIK_RIGHT}},
      {DIK_RIGHT, false, 0, 0, 0, {0x1E, DIK_UP, DIK_RIGHT}},
      {DIK_LMENU, true, 1, DIK_LMENU, 1, {0x1E, DIK_UP, DIK_RIGHT, DIK_LMENU}},
      // Left Alt held: presses do not enter, releases still apply.
      {0x30, true, 0, DIK_LMENU, 1, {0x1E, DIK_UP, DIK_RIGHT, DIK_LMENU}},
      {0x30, false, 0, 0, 1, {0x1E, DIK_UP, DIK_RIGHT, DIK_LMENU}},
      {DIK_LMENU, false, 0, 0, 1, {0x1E, DIK_UP, DIK_RIGHT, DIK_LMENU}},
      // Right Alt does not block.
      {DIK_RMENU, true, 1, DIK_RMENU, 1, {0x1E, DIK_UP, DIK_RIGHT, DIK_LMENU, DIK_RMENU}},
      {DIK_NUMPADENTER, true, 1, DIK_NUMPADENTER, 1, {0x1E, DIK_UP, DIK_RIGHT, DIK_LMENU, DIK_RMENU}},
      {DIK_DOWN, true, 1, DIK_DOWN, 0, {0x1E, DIK_UP, DIK_RIGHT, DIK_LMENU, DIK_RMENU, DIK_DOWN}},
  };
  int iStep = 0;
  for (const stKeyStep &stStep : a_stSteps) {
    PLT_fn_vQueueKeyEvent(stStep.ucScan, stStep.bDown);
    fn_vDispatchAll();
    SCOPED_TRACE(iStep++);
    EXPECT_EQ(g_a_ucKeyState[stStep.ucScan].load(), stStep.ucStateAfter);
    EXPECT_EQ(g_ucLastKey.load(), stStep.ucLastKey);
    EXPECT_EQ(g_bMenuKeyRefresh.load(), stStep.lMenuRefresh);
    // Compares the whole queue, so a wrong order or an extra entry shows as well as a missing one.
    EXPECT_EQ(std::vector<uint8_t>(g_a_ucTypedKeys, g_a_ucTypedKeys + g_lNbTypedKeys), stStep.a_ucTyped);
  }
}

// While the game loop keeps taps, a key pressed and released between two passes is down
// for the next pass and up for the one after; a key held across passes goes up at once
// and is never pressed again; a press again before the pass is the same press.
TEST_F(ShellWindow, ATapBetweenTwoPassesIsDownForOnePass) {
  fn_vKeepKeyTaps(true);
  // Begins a pass first, so that the tap below falls between this pass and the next.
  fn_vNextKeyPass();
  auto fn_vKey = [&](uint8_t ucScan, bool bDown) {
    PLT_fn_vQueueKeyEvent(ucScan, bDown);
    fn_vDispatchAll();
  };
  fn_vKey(DIK_DOWN, true);
  fn_vKey(DIK_DOWN, false);
  EXPECT_EQ(g_a_ucKeyState[DIK_DOWN].load(), 1) << "the pass to come sees the tap";
  // The release is still held back here: this call begins the pass that sees the key down, and the
  // following call lets the release into the table.
  fn_vNextKeyPass();
  EXPECT_EQ(g_a_ucKeyState[DIK_DOWN].load(), 1) << "the pass that sees it";
  fn_vNextKeyPass();
  EXPECT_EQ(g_a_ucKeyState[DIK_DOWN].load(), 0);
  // Pressed, seen by a whole pass, released: up at once.
  fn_vKey(0x1E, true);
  fn_vNextKeyPass();
  // The first call began the pass that sees the key and this one ends it, so no release has to be
  // held back any more.
  fn_vNextKeyPass();
  fn_vKey(0x1E, false);
  EXPECT_EQ(g_a_ucKeyState[0x1E].load(), 0);
  // Tapped twice before a pass: one press, then up after the pass that sees it.
  fn_vKey(0x1F, true);
  fn_vKey(0x1F, false);
  fn_vKey(0x1F, true);
  fn_vKey(0x1F, false);
  // The second press joined the first, so one pass uses up both taps; were they counted apart, the
  // key would still be down after the next call.
  fn_vNextKeyPass();
  EXPECT_EQ(g_a_ucKeyState[0x1F].load(), 1);
  fn_vNextKeyPass();
  EXPECT_EQ(g_a_ucKeyState[0x1F].load(), 0);
  // A held release left when taps are no longer kept goes to the table.
  fn_vKey(0x20, true);
  fn_vKey(0x20, false);
  // Ending the mode must bring the held release into the table without another pass, or the key
  // would stay down for good.
  fn_vKeepKeyTaps(false);
  EXPECT_EQ(g_a_ucKeyState[0x20].load(), 0);
  fn_vKey(0x21, true);
  fn_vKey(0x21, false);
  EXPECT_EQ(g_a_ucKeyState[0x21].load(), 0) << "without the game loop a release is at once";
}

TEST_F(ShellWindow, BurstOfMoreThanTwentyRecordsIsReadOverTwoWakes) {
  // Scan codes 0x10 to 0x28 go down, 25 records in all, and one read takes 20 at most.
  for (uint8_t uc = 0x10; uc < 0x10 + 25; ++uc) PLT_fn_vQueueKeyEvent(uc, true);
  int iCode = 0;
  ASSERT_EQ(PLT_fn_eWaitAndDispatch(&iCode), PLT_eWakeKeyboard);
  EXPECT_EQ(fn_ulReadKeyboard(), 20u);
  // 0x23 is the twentieth and last record of the first read; 0x24 still waits.
  EXPECT_EQ(g_a_ucKeyState[0x10 + 19].load(), 1);
  EXPECT_EQ(g_a_ucKeyState[0x10 + 20].load(), 0);
  // No new key is queued here: the five records left over must wake the loop by themselves.
  ASSERT_EQ(PLT_fn_eWaitAndDispatch(&iCode), PLT_eWakeKeyboard);
  EXPECT_EQ(fn_ulReadKeyboard(), 5u);
  for (uint8_t uc = 0x10; uc < 0x10 + 25; ++uc) EXPECT_EQ(g_a_ucKeyState[uc].load(), 1) << int(uc);
}

TEST_F(ShellWindow, TypedKeyQueueIsAFifoOfTwentyWithARepeatGate) {
  PLT_fn_vEnableVirtualClock(true);
  // A fixed clock makes the repeat gate independent of how fast the test runs.
  PLT_fn_vAdvanceVirtualClock(100000);
  // A press while another key is held after an accepted non-Shift key is dropped;
  // the next one gets through (the gate has grown by the clock reading).
  fn_vPushTypedKey(0x1E);
  fn_vPushTypedKey(0x30);
  fn_vPushTypedKey(0x2E);
  EXPECT_EQ(std::vector<uint8_t>(g_a_ucTypedKeys, g_a_ucTypedKeys + g_lNbTypedKeys),
            (std::vector<uint8_t>{0x1E, 0x2E}));
  // After Shift the gate stays open.
  fn_vClearTypedKeys();
  // A release opens the gate again, so the Shift press below is accepted whatever came before.
  fn_vOnKeyRelease(0x2E);
  fn_vPushTypedKey(DIK_LSHIFT);
  fn_vPushTypedKey(0x1E);
  EXPECT_EQ(std::vector<uint8_t>(g_a_ucTypedKeys, g_a_ucTypedKeys + g_lNbTypedKeys),
            (std::vector<uint8_t>{DIK_LSHIFT, 0x1E}));
  // Twenty at most; popping keeps the order of the rest.
  fn_vClearTypedKeys();
  for (uint8_t uc = 1; uc <= 22; ++uc) {
    // The release before each press keeps the gate open, so that only the queue's size can refuse
    // a key: 1 to 20 enter, 21 and 22 are dropped.
    fn_vOnKeyRelease(uc);
    fn_vPushTypedKey(uc);
  }
  ASSERT_EQ(g_lNbTypedKeys, 20);
  EXPECT_EQ(fn_ucPopTypedKey(), 1);
  EXPECT_EQ(g_lNbTypedKeys, 19);
  for (uint8_t uc = 2; uc <= 20; ++uc) EXPECT_EQ(fn_ucPopTypedKey(), uc);
  // Zero stands for an empty queue, so it cannot be told from a stored scan code 0.
  EXPECT_EQ(fn_ucPopTypedKey(), 0) << "empty";
  fn_vPushTypedKey(7);
  fn_vClearTypedKeys();
  EXPECT_EQ(g_lNbTypedKeys, 0);
  // Clearing has to zero the entry too, not just the count.
  EXPECT_EQ(g_a_ucTypedKeys[0], 0);
}

struct stMouseStep {
  uint32_t ulMsg;
  int iX, iY;
  uint8_t ucBitsAfter;
};

TEST_F(ShellWindow, MouseButtonsSetTheBitsAndThePosition) {
  // Bits 0 and 1 follow the left and right button, bits 2 and 3 record that a button went down and
  // outlast its release. Left down gives 0x05, right down then 0x0F, left up 0x0E and right up
  // 0x0C.
  const stMouseStep a_stSteps[] = {
      {WM_LBUTTONDOWN, 10, 20, 0x05}, {WM_MOUSEMOVE, 300, 300, 0x05}, {WM_RBUTTONDOWN, 30, 40, 0x0F},
      {WM_LBUTTONUP, 50, 60, 0x0E},   {WM_RBUTTONUP, 639, 479, 0x0C},
  };
  int iLastX = 0, iLastY = 0;
  for (const stMouseStep &stStep : a_stSteps) {
    // Packs y into the high and x into the low 16 bits, as mouse messages carry them: 10, 20
    // becomes 0x0014000A.
    PLT_fn_bPostMessage(g_hMainWindow, stStep.ulMsg, 0, (stStep.iY << 16) | stStep.iX);
    fn_vDispatchAll();
    // A move leaves the stored position alone: it holds the place of the last button message.
    if (stStep.ulMsg != WM_MOUSEMOVE) iLastX = stStep.iX, iLastY = stStep.iY;
    EXPECT_EQ(g_ucMouseButtons.load(), stStep.ucBitsAfter) << stStep.ulMsg;
    EXPECT_EQ(g_lMouseX.load(), iLastX);
    EXPECT_EQ(g_lMouseY.load(), iLastY);
  }
}

TEST_F(ShellWindow, ClickInDemonstrationModeEndsTheVideoAndDuringARaceTheRace) {
  g_ucRaceMode = C_ucRaceModeDemo;
  g_bVideoPlaying = 1;
  // The release of a button counts as the click; no press is sent before it.
  PLT_fn_bPostMessage(g_hMainWindow, WM_LBUTTONUP, 0, 0);
  fn_vDispatchAll();
  EXPECT_EQ(g_bVideoPlaying.load(), 0);
  EXPECT_EQ(g_ucRaceEndRequest.load(), 0) << "in the menus the click is only recorded";
  g_bInRace = 1;
  PLT_fn_bPostMessage(g_hMainWindow, WM_RBUTTONUP, 0, 0);
  fn_vDispatchAll();
  // Only bit 0 is checked, since the request is a set of bits.
  EXPECT_EQ(g_ucRaceEndRequest.load() & 1, 1);
  // Still in a race but no longer a demonstration: the same click must now end neither the video
  // nor the race.
  g_ucRaceMode = 0;
  g_ucRaceEndRequest = 0;
  g_bVideoPlaying = 1;
  PLT_fn_bPostMessage(g_hMainWindow, WM_LBUTTONUP, 0, 0);
  fn_vDispatchAll();
  EXPECT_EQ(g_bVideoPlaying.load(), 1);
  EXPECT_EQ(g_ucRaceEndRequest.load(), 0);
}

struct stReleaseCase {
  uint8_t ucScan;
  bool bDemo;
  bool bStops;
};

TEST_F(ShellWindow, KeyReleaseStopsAPlayingVideoForItsKeysOrAnyKeyInDemonstration) {
  // Outside a demonstration five keys stop the video, while 0x1E and Up do not. The last row
  // repeats 0x1E in a demonstration, where it does.
  const stReleaseCase a_stCases[] = {
      {DIK_ESCAPE, false, true}, {DIK_RETURN, false, true}, {DIK_SPACE, false, true}, {DIK_NUMPADENTER, false, true},
      {DIK_END, false, true},    {0x1E, false, false},      {DIK_UP, false, false},   {0x1E, true, true}};
  for (const stReleaseCase &stCase : a_stCases) {
    g_bVideoPlaying = 1;
    g_ucRaceMode = stCase.bDemo ? C_ucRaceModeDemo : 0;
    // Marked as held by hand, so that the release has an entry to clear.
    g_a_ucKeyState[stCase.ucScan] = 1;
    fn_vOnKeyRelease(stCase.ucScan);
    EXPECT_EQ(g_bVideoPlaying.load(), stCase.bStops ? 0 : 1) << int(stCase.ucScan);
    EXPECT_EQ(g_a_ucKeyState[stCase.ucScan].load(), 0);
    // The fixture starts both values at 0, so 16384 was written by the release.
    EXPECT_EQ(g_lRepeatDelay, 16384);
    EXPECT_EQ(g_lRepeatCounter, 16384);
  }
}

TEST_F(ShellWindow, GammaKeyStepsByATenthAndWrapsAboveTwoAndAHalf) {
  g_bGammaKeyEnabled = 0;
  g_fMenuGamma = 1.4f;
  g_fRaceGamma = 1.0f;
  PLT_fn_bPostMessage(g_hMainWindow, WM_SYSKEYUP, VK_F10, 0);
  fn_vDispatchAll();
  EXPECT_FLOAT_EQ(g_fMenuGamma, 1.4f) << "key not enabled";
  g_bGammaKeyEnabled = 1;
  // Starting at 1.4, the eleventh press reaches 2.5, which is still allowed; the twelfth would
  // give 2.6 and wraps to 1.0.
  const float a_fMenu[] = {1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f, 2.1f, 2.2f, 2.3f, 2.4f, 2.5f, 1.0f, 1.1f};
  for (float fWant : a_fMenu) {
    PLT_fn_bPostMessage(g_hMainWindow, WM_SYSKEYUP, VK_F10, 0);
    fn_vDispatchAll();
    // Adding tenths in floating point gathers small errors, so the comparison leaves some room.
    EXPECT_NEAR(g_fMenuGamma, fWant, 1e-4);
  }
  // From here on the same key steps the race value, chosen by this flag.
  g_bInRace = 1;
  for (int i = 0; i < 16; ++i) {
    PLT_fn_bPostMessage(g_hMainWindow, WM_SYSKEYUP, VK_F10, 0);
    fn_vDispatchAll();
  }
  EXPECT_NEAR(g_fRaceGamma, 1.0f, 1e-4) << "1.0 + 15 steps reaches 2.5, the 16th wraps";
  EXPECT_NEAR(g_fMenuGamma, 1.1f, 1e-4) << "the menu value is separate";
  // The fixture does not reset this flag, so it is switched off for later tests.
  g_bGammaKeyEnabled = 0;
}

TEST_F(ShellWindow, ScreenshotKeyOnlyWhenEnabledAndOtherAltKeysAreSwallowed) {
  g_bScreenshotRequest = 0;
  g_bScreenshotKeyEnabled = 0;
  // Sent and not posted, because the window procedure's own return value is checked.
  EXPECT_EQ(PLT_fn_lSendMessage(g_hMainWindow, WM_SYSKEYDOWN, VK_F12, 0), 0);
  EXPECT_EQ(g_bScreenshotRequest.load(), 0);
  g_bScreenshotKeyEnabled = 1;
  PLT_fn_lSendMessage(g_hMainWindow, WM_SYSKEYDOWN, VK_F12, 0);
  EXPECT_EQ(g_bScreenshotRequest.load(), 1);
  g_bScreenshotKeyEnabled = 0;
  g_bScreenshotRequest = 0;
}

TEST_F(ShellWindow, AltEnterDropsTheFocusOnlyWhenSwitchingIsAllowed) {
  PLT_fn_bPostMessage(g_hMainWindow, WM_SYSKEYUP, VK_RETURN, 0);
  // False means that no quit was seen: the key must not close the program.
  EXPECT_FALSE(fn_bDispatchAll());
  EXPECT_EQ(g_bWindowActive.load(), 1) << "during the initialisation nothing happens";
  g_bSwitchAwayAllowed = 1;
  PLT_fn_bPostMessage(g_hMainWindow, WM_SYSKEYUP, VK_RETURN, 0);
  fn_vDispatchAll();
  EXPECT_EQ(g_bWindowActive.load(), 0) << "minimised";
  // No game thread is started in this test; the flag records the pause regardless.
  EXPECT_EQ(g_bGameThreadSuspended, 1);
}

TEST_F(ShellWindow, FocusLossClearsTheKeyTableAndAcquireFollowsActivation) {
  g_a_ucKeyState[0x1E] = 1;
  // Losing the focus takes two messages, the deactivation and the loss of the keyboard focus, and
  // both are handled before the checks.
  PLT_fn_bPostMessage(g_hMainWindow, WM_ACTIVATE, WA_INACTIVE, 0);
  PLT_fn_bPostMessage(g_hMainWindow, WM_KILLFOCUS, 0, 0);
  fn_vDispatchAll();
  EXPECT_EQ(g_a_ucKeyState[0x1E].load(), 0);
  EXPECT_FALSE(PLT_fn_bKeyboardAcquired());
  EXPECT_EQ(g_bWindowActive.load(), 0);
  // The way back mirrors the loss: keyboard, window and game thread must all be restored.
  PLT_fn_bPostMessage(g_hMainWindow, WM_ACTIVATE, WA_ACTIVE, 0);
  PLT_fn_bPostMessage(g_hMainWindow, WM_SETFOCUS, 0, 0);
  fn_vDispatchAll();
  EXPECT_TRUE(PLT_fn_bKeyboardAcquired());
  EXPECT_EQ(g_bWindowActive.load(), 1);
  EXPECT_EQ(g_bGameThreadSuspended, 0);
}

struct stPowerCase {
  uint32_t ulMsg;
  uintptr_t wParam;
  bool bInRace;
  intptr_t lResult;
  int32_t lQueryAfter, lSuspendedAfter, lActiveAfter;
};

TEST_F(ShellWindow, PowerRequestsAreRefusedDuringARaceElseTheGameIsMinimised) {
  // The rows build on each other. A refused request still leaves the query pending, until the
  // "failed" row clears it. The accepted suspend minimises the window, and no later row gives the
  // focus back, so it stays inactive. The WM_POWER resume ends the suspension but leaves the query
  // at 1, while the last row clears both.
  const stPowerCase a_stCases[] = {
      {WM_POWER, PWR_SUSPENDREQUEST, true, PWR_FAIL, 1, 0, 1},
      {WM_POWERBROADCAST, PBT_APMQUERYSTANDBY, true, BROADCAST_QUERY_DENY, 1, 0, 1},
      {WM_POWERBROADCAST, PBT_APMQUERYSUSPENDFAILED, false, 1, 0, 0, 1},
      {WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, false, 1, 1, 1, 0},
      {WM_POWER, PWR_SUSPENDRESUME, false, PWR_OK, 1, 0, 0},
      {WM_POWER, PWR_SUSPENDREQUEST, false, PWR_OK, 1, 1, 0},
      {WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, false, 1, 0, 0, 0},
  };
  int iCase = 0;
  for (const stPowerCase &stCase : a_stCases) {
    SCOPED_TRACE(iCase++);
    g_bInRace = stCase.bInRace ? 1 : 0;
    g_a_ucKeyState[0x1E] = 1;
    EXPECT_EQ(PLT_fn_lSendMessage(g_hMainWindow, stCase.ulMsg, stCase.wParam, 0), stCase.lResult);
    EXPECT_EQ(g_bPowerQueryPending, stCase.lQueryAfter);
    EXPECT_EQ(g_bPowerSuspended, stCase.lSuspendedAfter);
    EXPECT_EQ(g_bWindowActive.load(), stCase.lActiveAfter);
  }
}

TEST_F(ShellWindow, ScreenSaverIsRefusedDuringARaceOrAVideo) {
  struct {
    uint32_t ulCmd;
    int32_t bInRace, bVideo;
    intptr_t lResult;
  } const a_stCases[] = {{SC_SCREENSAVE, 1, 0, 1}, {SC_MONITORPOWER, 0, 1, 1}, {SC_SCREENSAVE | 0x2, 0, 0, 0}};
  for (const auto &stCase : a_stCases) {
    g_bInRace = stCase.bInRace;
    g_bVideoPlaying = stCase.bVideo;
    // Set again for each case, so that the entry shows whether this request cleared the table.
    g_a_ucKeyState[0x1E] = 1;
    EXPECT_EQ(PLT_fn_lSendMessage(g_hMainWindow, WM_SYSCOMMAND, stCase.ulCmd, 0), stCase.lResult);
    EXPECT_EQ(g_a_ucKeyState[0x1E].load(), stCase.lResult ? 1 : 0) << "allowed: the key table is cleared";
  }
}

TEST_F(ShellWindow, ClosingSetsTheFlagsAndEndsTheLoop) {
  PLT_fn_bPostMessage(g_hMainWindow, WM_CLOSE, 0, 0);
  EXPECT_TRUE(fn_bDispatchAll()) << "WM_DESTROY posted the quit";
  EXPECT_EQ(g_bWindowClosing.load(), 1);
  // Keeps a focus loss during the closing from pausing the game thread.
  EXPECT_EQ(g_bNoSuspend, 1);
  // The window is gone, so a further message to it must be refused.
  EXPECT_FALSE(PLT_fn_bPostMessage(g_hMainWindow, WM_USER, 0, 0));
}

} // namespace
