// The main window's message queue, keyboard records, the input script, boxes and frames
// on the headless back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/plat_clock.h"
#include "platform/plat_input.h"
#include "platform/plat_window.h"
#include "platform/plat_window_internal.h"

namespace {

namespace fs = std::filesystem;

// Exercises the main window's message queue, keyboard buffer, input script, message boxes and
// frames without a display. The window procedure logs the messages it gets in a global list, which
// the tests read back to check order and parameters. Opening the window brings messages of its
// own, so a test that wants an exact list pumps the queue empty and clears the log first. Keys,
// script events and window messages come through the same wait call, whose result tells the kind
// of wake. The log has no lock: the main thread dispatches, while the other threads only post or
// send.
struct stSeen {
  uint32_t ulMsg;
  uintptr_t wParam;
  intptr_t lParam;
};
// Global because the window procedure is a plain function with no link to the fixture. SetUp
// clears it before the window is created, so WM_CREATE stays the first entry.
std::vector<stSeen> g_a_stSeen;

// Logs before acting, so a message raised by the default handling lands after its cause, as
// WM_DESTROY does after WM_CLOSE. WM_USER + 1 answers with twice wParam, which gives senders a
// result to check, and WM_DESTROY posts quit with code 7.
intptr_t fn_lTestProc(PLT_tdhWindow hWnd, uint32_t ulMsg, uintptr_t wParam, intptr_t lParam) {
  g_a_stSeen.push_back({ulMsg, wParam, lParam});
  if (ulMsg == WM_USER + 1) return static_cast<intptr_t>(wParam) * 2;
  if (ulMsg == WM_DESTROY) PLT_fn_vPostQuitMessage(7);
  return PLT_fn_lDefWindowProc(hWnd, ulMsg, wParam, lParam);
}

class WindowQueue : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("ZARN_BACKEND", "headless", 1);
    // An answer set in the caller's environment would otherwise replace the default answers that
    // the box tests expect.
    unsetenv("ZARN_BOX_ANSWER");
    ASSERT_EQ(PLT_fn_eSelectBackend(), PLT_eBackendHeadless);
    PLT_fn_vUnloadInputScript();
    g_a_stSeen.clear();
    m_hWnd = PLT_fn_hCreateMainWindow("Test", "Test", 640, 480, fn_lTestProc);
    ASSERT_NE(m_hWnd, nullptr);
    // Keys make records only while the keyboard is acquired. The loop below then reads until
    // nothing comes back, so records left by an earlier test are not counted in this one.
    PLT_fn_vAcquireKeyboard(true);
    PLT_stKeyRecord a_stDrain[64];
    while (PLT_fn_ulReadKeyRecords(a_stDrain, 64)) {}
  }
  void TearDown() override {
    PLT_fn_vDestroyWindow(m_hWnd);
    PLT_fn_vUnloadInputScript();
    PLT_fn_vEnableVirtualClock(false);
  }
  // Dispatches until nothing is queued; the keyboard is read as the shell would.
  void fn_vPumpAll() {
    int iCode = 0;
    // The marker goes in behind whatever is already queued, so once it has been dispatched the
    // earlier posts have been too. The inner loop leaves only by return, so this condition is
    // tested once; a failed post means the window is gone and there is nothing to pump.
    while (PLT_fn_bPostMessage(m_hWnd, WM_NULL_MARK, 0, 0)) {
      for (;;) {
        const PLT_eWake eWake = PLT_fn_eWaitAndDispatch(&iCode);
        if (eWake == PLT_eWakeKeyboard) {
          // The records are thrown away, so a test that wants to look at its keys must read them
          // before it pumps.
          PLT_stKeyRecord a_st[20];
          while (PLT_fn_ulReadKeyRecords(a_st, 20)) {}
          continue;
        }
        // Taking the marker off again keeps it out of the lists that tests compare.
        if (!g_a_stSeen.empty() && g_a_stSeen.back().ulMsg == WM_NULL_MARK) {
          g_a_stSeen.pop_back();
          return;
        }
        // After a quit the marker may never arrive, so waiting on for it could hang the test.
        if (eWake == PLT_eWakeQuit) return;
      }
    }
  }
  std::vector<uint32_t> fn_a_ulMessages() const {
    std::vector<uint32_t> a_ul;
    for (const auto &st : g_a_stSeen) a_ul.push_back(st.ulMsg);
    return a_ul;
  }
  // Must differ from the WM_USER numbers the tests send, or the pump would stop at one of their
  // messages and delete it from the log.
  static constexpr uint32_t WM_NULL_MARK = WM_USER + 99;
  PLT_tdhWindow m_hWnd = nullptr;
};

TEST_F(WindowQueue, CreationDeliversCreateThenFocus) {
  fn_vPumpAll();
  // At least three, not exactly three: the order of the first messages is fixed here, and others
  // may follow.
  ASSERT_GE(g_a_stSeen.size(), 3u);
  EXPECT_EQ(g_a_stSeen[0].ulMsg, WM_CREATE);
  EXPECT_EQ(g_a_stSeen[1].ulMsg, WM_ACTIVATE);
  EXPECT_EQ(g_a_stSeen[1].wParam, WA_ACTIVE);
  EXPECT_EQ(g_a_stSeen[2].ulMsg, WM_SETFOCUS);
}

TEST_F(WindowQueue, SendFromAnotherThreadWaitsForTheMainThreadAndGetsTheResult) {
  fn_vPumpAll();
  // Atomic because the main thread reads it while the sender is still running. The plain lResult
  // is read after the join, which makes the sender's write visible.
  std::atomic<bool> bReturned{false};
  intptr_t lResult = 0;
  std::thread xSender([&] {
    lResult = PLT_fn_lSendMessage(m_hWnd, WM_USER + 1, 21, 0);
    bReturned = true;
  });
  // Nothing is dispatched yet, so the sender cannot have its answer.
  while (!PLT_fn_bPostMessage(m_hWnd, WM_USER + 2, 0, 0)) {}
  EXPECT_FALSE(bReturned.load());
  int iCode = 0;
  // The sender's message and the WM_USER + 2 post can arrive in either order, so the loop below
  // looks for the message itself instead of counting wakes.
  auto fn_bHandled = [] {
    for (const auto &st : g_a_stSeen)
      if (st.ulMsg == WM_USER + 1) return true;
    return false;
  };
  while (!fn_bHandled()) PLT_fn_eWaitAndDispatch(&iCode);
  xSender.join();
  EXPECT_EQ(lResult, 42);
  // On the main thread a send calls the procedure directly.
  EXPECT_EQ(PLT_fn_lSendMessage(m_hWnd, WM_USER + 1, 5, 0), 10);
}

TEST_F(WindowQueue, PostedMessagesKeepTheirOrderAndQuitCarriesItsCode) {
  fn_vPumpAll();
  g_a_stSeen.clear();
  std::thread xPoster([&] {
    for (uintptr_t i = 0; i < 5; ++i) PLT_fn_bPostMessage(m_hWnd, WM_USER + 3, i, 0);
    PLT_fn_bPostMessage(m_hWnd, WM_CLOSE, 0, 0);
  });
  // Joining first means the six posts are queued before any is dispatched, so the order checked is
  // that of the queue and not of thread timing.
  xPoster.join();
  int iCode = 0;
  // WM_CLOSE destroys the window by default handling, WM_DESTROY posts quit, and the wait hands
  // its code back through iCode.
  while (PLT_fn_eWaitAndDispatch(&iCode) != PLT_eWakeQuit) {}
  EXPECT_EQ(iCode, 7);
  // Five posts, the close and the destroy; the creation messages were cleared above.
  ASSERT_EQ(g_a_stSeen.size(), 7u);
  for (uintptr_t i = 0; i < 5; ++i) EXPECT_EQ(g_a_stSeen[i].wParam, i);
  EXPECT_EQ(g_a_stSeen[5].ulMsg, WM_CLOSE);
  EXPECT_EQ(g_a_stSeen[6].ulMsg, WM_DESTROY);
  // The window is gone: posts fail, sends give 0 at once.
  EXPECT_FALSE(PLT_fn_bPostMessage(m_hWnd, WM_USER + 3, 0, 0));
  // Sent from another thread because a send on the main thread takes the direct path. The get
  // would hang if the send waited for a window that is gone.
  EXPECT_EQ(std::async(std::launch::async, [&] { return PLT_fn_lSendMessage(m_hWnd, WM_USER + 1, 1, 0); }).get(), 0);
}

TEST_F(WindowQueue, DestroyingTheWindowReleasesAWaitingSender) {
  fn_vPumpAll();
  std::atomic<bool> bQueued{false};
  // Starts at a value that is neither the answer 42 nor the release value 0, so a result that was
  // never written fails the check.
  intptr_t lResult = -1;
  std::thread xSender([&] {
    // Set just before the send, so it shows no more than that the thread has got this far. That is
    // why the check at the end takes either result.
    bQueued = true;
    lResult = PLT_fn_lSendMessage(m_hWnd, WM_USER + 1, 21, 0);
  });
  while (!bQueued.load()) std::this_thread::yield();
  // Let the send reach the queue: a later post lands behind it.
  while (!PLT_fn_bPostMessage(m_hWnd, WM_USER + 2, 0, 0)) {}
  PLT_fn_vDestroyWindow(m_hWnd);
  xSender.join();
  EXPECT_TRUE(lResult == 0 || lResult == 42) << "either answered before or released with 0";
  EXPECT_EQ(fn_a_ulMessages().back(), WM_DESTROY);
}

TEST_F(WindowQueue, KeyBurstIsReadTwentyAtATimeAndNothingIsLost) {
  // Twenty-five keys are more than one read of 20 takes: the first read gives codes 1 to 20, the
  // second 21 to 25, so its index 4 holds 25.
  for (uint8_t uc = 1; uc <= 25; ++uc) PLT_fn_vQueueKeyEvent(uc, true);
  int iCode = 0;
  ASSERT_EQ(PLT_fn_eWaitAndDispatch(&iCode), PLT_eWakeKeyboard);
  PLT_stKeyRecord a_st[32];
  ASSERT_EQ(PLT_fn_ulReadKeyRecords(a_st, 20), 20u);
  EXPECT_EQ(a_st[0].ulOffset, 1u);
  EXPECT_NE(a_st[0].ulData, 0u);
  EXPECT_LT(a_st[0].ulSequence, a_st[19].ulSequence);
  // The rest waits for the next wake.
  ASSERT_EQ(PLT_fn_eWaitAndDispatch(&iCode), PLT_eWakeKeyboard);
  ASSERT_EQ(PLT_fn_ulReadKeyRecords(a_st, 20), 5u);
  EXPECT_EQ(a_st[4].ulOffset, 25u);
}

TEST_F(WindowQueue, UnacquiredKeyboardMakesNoRecords) {
  PLT_fn_vQueueKeyEvent(DIK_SPACE, true);
  // Drops the press recorded above, and the release queued next makes no record, so the read finds
  // 0 for both reasons. After acquiring again, only the new press is there.
  PLT_fn_vAcquireKeyboard(false);
  PLT_fn_vQueueKeyEvent(DIK_SPACE, false);
  PLT_stKeyRecord a_st[4];
  EXPECT_EQ(PLT_fn_ulReadKeyRecords(a_st, 4), 0u) << "unacquiring empties the buffer";
  PLT_fn_vAcquireKeyboard(true);
  PLT_fn_vQueueKeyEvent(DIK_SPACE, true);
  EXPECT_EQ(PLT_fn_ulReadKeyRecords(a_st, 4), 1u);
}

TEST_F(WindowQueue, AltAndF10GiveSystemKeyMessages) {
  fn_vPumpAll();
  g_a_stSeen.clear();
  PLT_fn_vQueueKeyEvent(DIK_RETURN, true); // plain key: no system message
  PLT_fn_vQueueKeyEvent(DIK_RETURN, false);
  PLT_fn_vQueueKeyEvent(DIK_LMENU, true);
  PLT_fn_vQueueKeyEvent(DIK_RETURN, true);
  PLT_fn_vQueueKeyEvent(DIK_RETURN, false);
  PLT_fn_vQueueKeyEvent(DIK_LMENU, false);
  PLT_fn_vQueueKeyEvent(DIK_F10, true);
  PLT_fn_vQueueKeyEvent(DIK_F10, false);
  fn_vPumpAll();
  // Enter gives system messages only while Alt is held, and F10 gives them by itself. The eight
  // key events therefore make six messages, the plain Enter pair adding none.
  const std::vector<std::pair<uint32_t, uintptr_t>> a_xWant = {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, VK_RETURN},
                                                               {WM_SYSKEYUP, VK_RETURN}, {WM_SYSKEYUP, VK_MENU},
                                                               {WM_SYSKEYDOWN, VK_F10},  {WM_SYSKEYUP, VK_F10}};
  ASSERT_EQ(g_a_stSeen.size(), a_xWant.size());
  for (size_t i = 0; i < a_xWant.size(); ++i) {
    EXPECT_EQ(g_a_stSeen[i].ulMsg, a_xWant[i].first) << i;
    EXPECT_EQ(g_a_stSeen[i].wParam, a_xWant[i].second) << i;
  }
}

// The process number keeps parallel runs apart and the counter keeps the scripts of one run apart.
// The caller removes the file.
fs::path fn_xWriteScript(const std::string &sText) {
  static int s_iCount = 0;
  const fs::path xPath =
      fs::temp_directory_path() / ("zarn_window_script_" + std::to_string(getpid()) + "_" + std::to_string(++s_iCount));
  // The unnamed stream closes at the end of this statement, so the text is on disk before the path
  // is returned.
  std::ofstream(xPath) << sText;
  return xPath;
}

TEST_F(WindowQueue, ScriptEventsArriveInTimeOrderOnTheVirtualClock) {
  fn_vPumpAll();
  g_a_stSeen.clear();
  PLT_fn_vEnableVirtualClock(true);
  // The lines are out of time order on purpose, with the close at 300 written first. The comment
  // and the blank line are skipped, and the joystick line is accepted but adds no window message.
  const fs::path xScript = fn_xWriteScript("# a comment\n"
                                           "300 close\n"
                                           "100 mouse 10 20 ldown\n"
                                           "200 focus out\n"
                                           "100 key down 0x1e\n"
                                           "   \n"
                                           "150 joy 0 button 1 down\n");
  ASSERT_TRUE(PLT_fn_bLoadInputScript(xScript.c_str()));
  PLT_fn_vExpectFrames(false); // no game thread: the clock goes from event to event
  int iCode = 0;
  std::vector<uint8_t> a_ucKeys;
  PLT_eWake eWake;
  // Ends by itself: the close at 300 destroys the window, which posts quit.
  while ((eWake = PLT_fn_eWaitAndDispatch(&iCode)) != PLT_eWakeQuit) {
    PLT_stKeyRecord a_st[20];
    if (eWake == PLT_eWakeKeyboard)
      for (size_t n = PLT_fn_ulReadKeyRecords(a_st, 20), i = 0; i < n; ++i) a_ucKeys.push_back(a_st[i].ulOffset);
  }
  // The setting outlives the window, so it is put back for the tests that follow.
  PLT_fn_vExpectFrames(true);
  fs::remove(xScript);
  EXPECT_EQ(a_ucKeys, std::vector<uint8_t>{0x1E});
  // Losing the focus makes two messages, WM_ACTIVATE and then WM_KILLFOCUS. The plain key makes
  // none and shows up as a record instead.
  const std::vector<uint32_t> a_ulWant = {WM_LBUTTONDOWN, WM_ACTIVATE, WM_KILLFOCUS, WM_CLOSE, WM_DESTROY};
  EXPECT_EQ(fn_a_ulMessages(), a_ulWant);
  // The position is packed with y in the high 16 bits and x in the low ones: y 20 and x 10 give
  // 1310730.
  EXPECT_EQ(g_a_stSeen[0].lParam, (20 << 16) | 10);
}

// A wait holds the later events until its file exists; they then keep their distances
// from the moment it was seen.
TEST_F(WindowQueue, AWaitHoldsTheLaterEventsUntilItsFileExists) {
  PLT_fn_vEnableVirtualClock(true);
  const fs::path xGo = fs::temp_directory_path() / ("zarn_window_go_" + std::to_string(getpid()));
  // A file left by an earlier run with the same process number would end the wait at once.
  fs::remove(xGo);
  const fs::path xScript = fn_xWriteScript("100 wait " + xGo.string() + "\n150 key down 0x1e\n");
  ASSERT_TRUE(PLT_fn_bLoadInputScript(xScript.c_str()));
  // Far past both times in the script, yet nothing may be delivered: the key at 150 stands behind
  // the wait at 100.
  PLT_fn_vAdvanceVirtualClock(5000);
  uint32_t ulNext = 0;
  EXPECT_FALSE(PLT_fn_bDeliverDueScriptEvent(PLT_fn_ulGetMilliseconds()));
  EXPECT_FALSE(PLT_fn_bNextScriptEventTime(&ulNext)); // a due wait has no time
  EXPECT_TRUE(PLT_fn_bScriptedInputPending());
  EXPECT_FALSE(PLT_fn_bKeyRecordsWaiting());
  std::ofstream(xGo) << "go\n";
  const uint32_t ulSeen = PLT_fn_ulGetMilliseconds();
  EXPECT_TRUE(PLT_fn_bDeliverDueScriptEvent(ulSeen));
  ASSERT_TRUE(PLT_fn_bNextScriptEventTime(&ulNext));
  // The key was written 50 ms after the wait (150 - 100) and keeps that distance from the moment
  // the file was seen: seen at 5000, it is due at 5050.
  EXPECT_EQ(ulNext, ulSeen + 50);
  // The time is passed in, so 49 and 50 ms can be tried without stepping the clock.
  EXPECT_FALSE(PLT_fn_bDeliverDueScriptEvent(ulSeen + 49));
  EXPECT_FALSE(PLT_fn_bKeyRecordsWaiting());
  EXPECT_TRUE(PLT_fn_bDeliverDueScriptEvent(ulSeen + 50));
  PLT_stKeyRecord a_st[4];
  ASSERT_EQ(PLT_fn_ulReadKeyRecords(a_st, 4), 1u);
  EXPECT_EQ(a_st[0].ulOffset, 0x1Eu);
  EXPECT_FALSE(PLT_fn_bScriptedInputPending());
  fs::remove(xGo);
  fs::remove(xScript);
}

TEST_F(WindowQueue, MalformedScriptLinesAreRefused) {
  // Among the faults are times that are negative or not numbers, a missing scan code, one above
  // 0xFF, a negative coordinate, unknown words, and extra words after a line that is already
  // complete.
  const char *a_szBad[] = {"abc key down 1\n",
                           "100 key down\n",
                           "100 key down 0x100\n",
                           "100 key sideways 1\n",
                           "100 mouse 1 2 x\n",
                           "100 mouse -1 2 move\n",
                           "100 focus maybe\n",
                           "100 box later\n",
                           "100 close now\n",
                           "100 wait\n",
                           "100 wait /a /b\n",
                           "100 fly\n",
                           "-5 close\n"};
  for (const char *szBad : a_szBad) {
    // The first line is valid, so the refusal must come from the second, and one bad line is
    // enough to refuse the script.
    const fs::path xScript = fn_xWriteScript(std::string("10 close\n") + szBad);
    EXPECT_FALSE(PLT_fn_bLoadInputScript(xScript.c_str())) << szBad;
    fs::remove(xScript);
  }
  EXPECT_FALSE(PLT_fn_bLoadInputScript("/nonexistent/zarn/script"));
}

struct stBoxCase {
  uint32_t ulStyle;
  const char *szScript; // "" for no answer
  int32_t lWant;
};

TEST_F(WindowQueue, HeadlessBoxesTakeScriptedAnswersElseTheSafeDefault) {
  // Without an answer a box gives the button that agrees to nothing: Cancel where there is one, No
  // for a yes/no box, and OK when it stands alone. The icon flag does not change this.
  const stBoxCase a_stCases[] = {
      {MB_OK, "", IDOK},
      {MB_OKCANCEL, "", IDCANCEL},
      {MB_RETRYCANCEL, "", IDCANCEL},
      {MB_YESNO | MB_ICONWARNING, "", IDNO},
      {MB_OKCANCEL, "0 box ok\n", IDOK},
      {MB_YESNO, "0 box yes\n", IDYES},
      {MB_OK, "0 box cancel\n", IDOK}, // does not fit the box: default
  };
  for (const stBoxCase &stCase : a_stCases) {
    PLT_fn_vUnloadInputScript();
    if (*stCase.szScript) {
      const fs::path xScript = fn_xWriteScript(stCase.szScript);
      ASSERT_TRUE(PLT_fn_bLoadInputScript(xScript.c_str()));
      // The file can go before the box opens, because the answers are already held in memory once
      // the script is loaded.
      fs::remove(xScript);
    }
    // Null buffers of size 0 ask for the count alone. It keeps running across boxes, so the test
    // compares the difference.
    const uint32_t ulBefore = PLT_fn_ulGetLastMessageBox(nullptr, 0, nullptr, 0);
    EXPECT_EQ(PLT_fn_lMessageBox(m_hWnd, "Text", "Caption", stCase.ulStyle), stCase.lWant) << stCase.szScript;
    // Four bytes hold three characters and the terminator, so "Caption" comes back as "Cap".
    char szText[8], szCaption[4];
    EXPECT_EQ(PLT_fn_ulGetLastMessageBox(szText, sizeof szText, szCaption, sizeof szCaption), ulBefore + 1);
    EXPECT_STREQ(szText, "Text");
    EXPECT_STREQ(szCaption, "Cap") << "bounded copy";
  }
}

TEST_F(WindowQueue, EnvironmentAnswerIsUsedWithoutAScript) {
  // SetUp has unloaded any script, so the variable is the one source of an answer. Retry differs
  // from the default Cancel, which proves it was used.
  setenv("ZARN_BOX_ANSWER", "retry", 1);
  EXPECT_EQ(PLT_fn_lMessageBox(m_hWnd, "t", "c", MB_RETRYCANCEL), IDRETRY);
  unsetenv("ZARN_BOX_ANSWER");
}

TEST_F(WindowQueue, PresentedFrameIsCopiedRowByRow) {
  const uint64_t ullBefore = PLT_fn_ullPresentedFrameCount();
  std::vector<uint16_t> a_uwSource(8 * 3);
  for (size_t i = 0; i < a_uwSource.size(); ++i) a_uwSource[i] = static_cast<uint16_t>(i);
  // Each source value equals its index, so the copy shows where a pixel came from. The copy is
  // packed to 5 per row: its index 5 is source 8, the start of row 1, and its index 14 is row 2,
  // column 4, so 2 * 8 + 4 = 20.
  PLT_fn_vPresentFrame(a_uwSource.data(), 5, 3, 8); // stride wider than the frame
  int iW = 0, iH = 0;
  const uint16_t *p_uwFrame = PLT_fn_p_uwLastFrame(&iW, &iH);
  ASSERT_NE(p_uwFrame, nullptr);
  EXPECT_EQ(iW, 5);
  EXPECT_EQ(iH, 3);
  EXPECT_EQ(p_uwFrame[0], 0);
  EXPECT_EQ(p_uwFrame[4], 4);
  EXPECT_EQ(p_uwFrame[5], 8);
  EXPECT_EQ(p_uwFrame[14], 20);
  EXPECT_EQ(PLT_fn_ullPresentedFrameCount(), ullBefore + 1);
  PLT_fn_vPresentFrame(a_uwSource.data(), 5, 3, 4); // stride narrower than the width: refused
  EXPECT_EQ(PLT_fn_ullPresentedFrameCount(), ullBefore + 1);
}

} // namespace

namespace {

// The pointer: shown when the window opens, hidden and shown on request, and moved to a
// client position.
// A frame its presenter keeps is read as it is at the reading (no copy at the present),
// and as it was at the release once the presenter lets go of it; a later plain present
// replaces it.
TEST_F(WindowQueue, AKeptFrameIsCopiedWhenReadOrWhenItsPresenterLetsGo) {
  // The kept buffer has rows of 8 while the frame is 5 wide, so the pixel at 8 + 2 in the buffer
  // is read at 5 + 2 in the frame.
  std::vector<uint16_t> a_uwKept(8 * 3, 1), a_uwOther(4 * 2, 9);
  PLT_fn_vPresentKeptFrame(a_uwKept.data(), 5, 3, 8);
  a_uwKept[8 + 2] = 7; // changed before anyone read the frame
  int iW = 0, iH = 0;
  const uint16_t *p_uwFrame = PLT_fn_p_uwLastFrame(&iW, &iH);
  ASSERT_NE(p_uwFrame, nullptr);
  ASSERT_EQ(iW * iH, 15);
  EXPECT_EQ(p_uwFrame[5 + 2], 7);
  EXPECT_EQ(p_uwFrame[14], 1);
  PLT_fn_vPresentKeptFrame(a_uwKept.data(), 5, 3, 8);
  PLT_fn_vReleaseKeptFrame(a_uwOther.data()); // not the kept frame: nothing happens
  // Written after the release of the wrong buffer; reading 3 shows that the frame still follows
  // the kept one.
  a_uwKept[8 + 2] = 3;
  EXPECT_EQ(PLT_fn_p_uwLastFrame(nullptr, nullptr)[5 + 2], 3);
  PLT_fn_vPresentKeptFrame(a_uwKept.data(), 5, 3, 8);
  PLT_fn_vReleaseKeptFrame(a_uwKept.data());
  // After the release the presenter may reuse its memory, so this fill must not show: the frame
  // keeps the 3 and the 1 it had when it was let go.
  std::fill(a_uwKept.begin(), a_uwKept.end(), 4);
  p_uwFrame = PLT_fn_p_uwLastFrame(&iW, &iH);
  EXPECT_EQ(p_uwFrame[5 + 2], 3);
  EXPECT_EQ(p_uwFrame[0], 1);
  PLT_fn_vPresentKeptFrame(a_uwKept.data(), 5, 3, 8);
  // Replaces the kept frame without a release, so the 5s written to the old buffer afterwards do
  // not appear and the last pixel, index 7, is 9.
  PLT_fn_vPresentFrame(a_uwOther.data(), 4, 2, 4);
  a_uwKept.assign(a_uwKept.size(), 5);
  p_uwFrame = PLT_fn_p_uwLastFrame(&iW, &iH);
  EXPECT_EQ(iW, 4);
  EXPECT_EQ(iH, 2);
  EXPECT_EQ(p_uwFrame[7], 9);
}

TEST_F(WindowQueue, ThePointerShowsHidesAndMovesOnRequest) {
  EXPECT_TRUE(PLT_fn_bCursorShown());
  PLT_fn_vShowCursor(false);
  EXPECT_FALSE(PLT_fn_bCursorShown());
  // Moved while hidden: the position can be set and read back whether or not the pointer shows.
  PLT_fn_vSetCursorPos(123, 45);
  int iX = -1, iY = -1;
  ASSERT_TRUE(PLT_fn_bGetCursorPos(&iX, &iY));
  EXPECT_EQ(iX, 123);
  EXPECT_EQ(iY, 45);
  PLT_fn_vShowCursor(true);
  EXPECT_TRUE(PLT_fn_bCursorShown());
}

} // namespace
