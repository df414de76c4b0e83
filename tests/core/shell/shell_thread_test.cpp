// The game thread against the main thread: pause on focus loss, cooperative stop, and
// boxes asked from the game thread.
#include "tests/core/shell/shell_fixture.h"
#include "tests/support/game_log.h"
#include "tests/support/test_folder.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/error.h"

namespace {

using namespace std::chrono_literals;

// Waits for a condition that another thread makes true; the limit only guards a hang.
template <class tdPred> bool fn_bEventually(tdPred bDone) {
  // Uses the steady clock, so that a change of the system time cannot cut the wait short or
  // stretch it.
  const auto xEnd = std::chrono::steady_clock::now() + 60s;
  while (!bDone()) {
    if (std::chrono::steady_clock::now() > xEnd) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

TEST_F(ShellWindow, FocusLossPausesTheGameThreadAtItsFrameAndFocusResumesIt) {
  const auto xLog = fn_xWriteTemp("pause.log", "");
  // Set before the game thread starts, since the events it logs are compared at the end.
  setenv("ZARN_GAME_LOG", xLog.c_str(), 1);
  // The game thread runs the game, which starts a race: it needs the sample
  // installation, its settings and the board, as the shell's start-up gives them.
  const std::string szSample = TST_fn_szTestFolder("shell_") + "sample";
  std::filesystem::create_directories(szSample);
  // Builds the sample installation with the project's own tool; the quotes let paths with spaces
  // through the command shell, and a non-zero status ends the test here.
  ASSERT_EQ(std::system(("\"" + std::string(ZARN_BIN_DIR) + "/sampledata\" \"" + szSample + "\" > /dev/null").c_str()),
            0);
  setenv("ZARN_CONFIG_DIR", (szSample + "/config").c_str(), 1);
  // The working directory belongs to the whole process, so the old one is kept and restored at the
  // end.
  const std::filesystem::path xHere = std::filesystem::current_path();
  std::filesystem::current_path(szSample);
  char szCommandLine[2] = "";
  fn_vReadStartupSettings(szCommandLine);
  fn_vInitGlide();
  fn_vStartGameThread();
  ASSERT_NE(g_hGameThread, nullptr);
  const uint64_t ullStart = PLT_fn_ullPresentedFrameCount();
  // At least three new frames show that the game thread is running and not merely created; without
  // this the pause below would prove nothing.
  ASSERT_TRUE(fn_bEventually([&] { return PLT_fn_ullPresentedFrameCount() > ullStart + 2; }));

  PLT_fn_bPostMessage(g_hMainWindow, WM_KILLFOCUS, 0, 0);
  fn_vDispatchAll();
  EXPECT_EQ(g_bGameThreadSuspended, 1);
  // The flag above is only a request: the thread pauses when it gets to its next frame, so the
  // test has to wait for it.
  ASSERT_TRUE(fn_bEventually([] { return PLT_fn_bIsPaused(g_hGameThread); }));
  // Read after the pause is confirmed; earlier, a last frame could still raise the count.
  const uint64_t ullPaused = PLT_fn_ullPresentedFrameCount();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(PLT_fn_ullPresentedFrameCount(), ullPaused) << "no frame while paused";

  PLT_fn_bPostMessage(g_hMainWindow, WM_SETFOCUS, 0, 0);
  fn_vDispatchAll();
  EXPECT_EQ(g_bGameThreadSuspended, 0);
  // Counting on from the paused value shows that frames are produced again, not just that the flag
  // changed.
  EXPECT_TRUE(fn_bEventually([&] { return PLT_fn_ullPresentedFrameCount() > ullPaused + 2; }));

  // While a box of message 1076 is up the focus loss does not pause.
  g_bNoSuspend = 1;
  PLT_fn_bPostMessage(g_hMainWindow, WM_KILLFOCUS, 0, 0);
  fn_vDispatchAll();
  EXPECT_EQ(g_bGameThreadSuspended, 0);
  // The window still loses its active state; g_bNoSuspend holds back just the pause.
  EXPECT_EQ(g_bWindowActive.load(), 0);

  // Shutdown stops the paused or running thread and waits for it before the sound goes.
  fn_vSuspendGameThread();
  fn_vShutdownShell();
  EXPECT_EQ(g_hGameThread, nullptr);
  std::ifstream xIn(xLog);
  std::string sLog((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
  // The order matters: "ended" before "sound shut down" shows that the thread had finished before
  // the sound was closed.
  EXPECT_EQ(TST_fn_sKeyLog(sLog), "started\nended\nsound shut down\n");
  unsetenv("ZARN_GAME_LOG");
  unsetenv("ZARN_CONFIG_DIR");
  std::filesystem::current_path(xHere);
  std::filesystem::remove(xLog);
}

TEST_F(ShellWindow, FatalBoxFromTheGameThreadBlocksItUntilTheMainThreadHasShownIt) {
  const auto xScript = fn_xWriteTemp("fatal.txt", "0 box ok\n");
  ASSERT_TRUE(PLT_fn_bLoadInputScript(xScript.c_str()));
  // Boxes are counted, so the sender can tell a new box from one that an earlier test left behind.
  const uint32_t ulBoxesBefore = PLT_fn_ulGetLastMessageBox(nullptr, 0, nullptr, 0);
  std::atomic<uint32_t> ulBoxesSeenBySender{0};
  std::atomic<bool> bReturned{false};
  std::thread xGame([&] {
    // This call blocks until the main thread has handled the message, so the text and caption
    // pointers stay valid for as long as they are needed.
    PLT_fn_lSendMessage(g_hMainWindow, C_ulMsgFatalErrorBox, reinterpret_cast<uintptr_t>("Disk on fire"),
                        reinterpret_cast<intptr_t>(C_szFatalErrorBoxCaption));
    // Read right after the send returns: a count still at the old value would mean that the sender
    // was let go too early.
    ulBoxesSeenBySender = PLT_fn_ulGetLastMessageBox(nullptr, 0, nullptr, 0);
    bReturned = true;
  });
  int iCode = -1;
  while (PLT_fn_eWaitAndDispatch(&iCode) != PLT_eWakeQuit) {}
  // Joined only after the loop: joining first would hang, as the sender waits for this thread to
  // handle its message.
  xGame.join();
  // Starts at -1, so 0 is the code that the quit brought.
  EXPECT_EQ(iCode, 0);
  EXPECT_EQ(ulBoxesSeenBySender.load(), ulBoxesBefore + 1) << "the sender went on only after the box";
  char szText[64], szCaption[64];
  PLT_fn_ulGetLastMessageBox(szText, sizeof szText, szCaption, sizeof szCaption);
  EXPECT_STREQ(szText, "Disk on fire");
  EXPECT_STREQ(szCaption, "Corvanta Fatal error");
  std::filesystem::remove(xScript);
}

TEST_F(ShellWindow, WarningBoxReturnsTheAnswerAndTheProgramGoesOn) {
  // One answer for each of the two boxes below: ok for the first, cancel for the Japanese one.
  const auto xScript = fn_xWriteTemp("warn.txt", "0 box ok\n0 box cancel\n");
  ASSERT_TRUE(PLT_fn_bLoadInputScript(xScript.c_str()));
  char a_cBlock[C_ulWarningBlockSize] = {};
  std::strcpy(a_cBlock, "Vid\xe9o absente"); // Windows-1252 text
  // One block carries both strings: the text at its start and the caption at the middle.
  std::strcpy(a_cBlock + C_ulWarningHalfSize, "Avertissement");
  std::atomic<intptr_t> lResult{-1};
  const uint32_t ulBoxesBefore = PLT_fn_ulGetLastMessageBox(nullptr, 0, nullptr, 0);
  std::thread xGame([&] {
    lResult = PLT_fn_lSendMessage(g_hMainWindow, C_ulMsgWarning, MB_OKCANCEL, reinterpret_cast<intptr_t>(a_cBlock));
  });
  int iCode = 0;
  // A warning posts no quit, so the loop watches the box count to learn when it is finished.
  while (PLT_fn_ulGetLastMessageBox(nullptr, 0, nullptr, 0) == ulBoxesBefore) {
    ASSERT_NE(PLT_fn_eWaitAndDispatch(&iCode), PLT_eWakeQuit);
  }
  // The box may be counted before the sender has stored its result, so the join has to come before
  // the check.
  xGame.join();
  EXPECT_EQ(lResult.load(), IDOK) << "not Japanese: the style is the plain warning box";
  char szText[64], szCaption[64];
  PLT_fn_ulGetLastMessageBox(szText, sizeof szText, szCaption, sizeof szCaption);
  // The single byte 0xE9 becomes the two UTF-8 bytes 0xC3 0xA9.
  EXPECT_STREQ(szText, "Vid\xc3\xa9o absente");
  EXPECT_STREQ(szCaption, "Avertissement");

  // Japanese: wide halves, wParam as the style; a half without terminator stays inside it.
  std::strcpy(g_szLanguage, "Japanese");
  // Fills the text half to its last byte, low byte first, so that a reader looking for a
  // terminator would run on into the caption.
  for (size_t i = 0; i < C_ulWarningHalfSize; i += 2) {
    a_cBlock[i] = '\xa2'; // U+30A2
    a_cBlock[i + 1] = '\x30';
  }
  const char a_cCaption[] = {'\x66', '\x5b', 0, 0}; // U+5B66
  std::memcpy(a_cBlock + C_ulWarningHalfSize, a_cCaption, sizeof a_cCaption);
  // Sent from the window's own thread, so it is handled within the call and needs no message loop.
  EXPECT_EQ(PLT_fn_lSendMessage(g_hMainWindow, C_ulMsgWarning, MB_OKCANCEL, reinterpret_cast<intptr_t>(a_cBlock)),
            IDCANCEL);
  char szWide[512];
  PLT_fn_ulGetLastMessageBox(szWide, sizeof szWide, szCaption, sizeof szCaption);
  std::string sWant;
  // 128 characters of two bytes fill the half exactly. In UTF-8 they take three bytes each, 384 in
  // all, which fits the 512 of szWide.
  for (int i = 0; i < 128; ++i) sWant += "\xe3\x82\xa2";
  EXPECT_EQ(std::string(szWide), sWant);
  EXPECT_STREQ(szCaption, "\xe5\xad\xa6");
  std::filesystem::remove(xScript);
}

TEST_F(ShellWindow, JapaneseFatalBoxReadsBoundedWideText) {
  std::strcpy(g_szLanguage, "Japanese");
  // 128 bytes of text without a terminator, followed by bytes that must not be read.
  char a_cText[C_ulFatalTextSize + 8];
  for (size_t i = 0; i < sizeof a_cText; i += 2) {
    a_cText[i] = 'A';
    a_cText[i + 1] = 0;
  }
  // The first byte past the limit: reading one character too many would put a Z after the 64
  // letters.
  a_cText[C_ulFatalTextSize] = 'Z';
  const char a_cCaption[C_ulFatalCaptionSize] = {'E', 0, 0, 0};
  PLT_fn_lSendMessage(g_hMainWindow, C_ulMsgFatalError, reinterpret_cast<uintptr_t>(a_cText),
                      reinterpret_cast<intptr_t>(a_cCaption));
  char szText[256], szCaption[64];
  PLT_fn_ulGetLastMessageBox(szText, sizeof szText, szCaption, sizeof szCaption);
  // 128 bytes at two bytes a character give 64 letters.
  EXPECT_EQ(std::string(szText), std::string(64, 'A'));
  EXPECT_STREQ(szCaption, "E");
  EXPECT_TRUE(fn_bDispatchAll()) << "a fatal box ends the loop";
}

} // namespace
