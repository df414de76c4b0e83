// A menu run: start, frames on the board, timers and cursor on the virtual clock, close;
// a start that fails leaves nothing behind.
#include <atomic>
#include <chrono>
#include <thread>

#include "menus/menu_2d.h"
#include "menus/menu_image.h"
#include "platform/board.h"
#include "platform/plat_clock.h"
#include "race/race_pending.h"
#include "tests/menus/engine/engine_fixture.h"

namespace {

// Runs the menu engine from start to close and checks what it leaves in its globals, its memory
// blocks, the frame buffer and the recorded board calls. A test writes the menu set, starts a
// page, draws frames or advances time, then ends the run. Timer callbacks run on their own thread,
// so a test that moves the virtual clock must wait for that thread before it looks at the result.
// Failed starts are held to the same standard as a close: no periodic timer and no used bytes in
// the script, frame and page blocks.
class MenuRun : public MenuEngineTest {
protected:
  // The base class closes the run while the clock is still virtual; the real clock returns last,
  // so a leftover timer does not see time jump during the close.
  void TearDown() override {
    g_ucReplayPlaying = 0;
    MenuEngineTest::TearDown();
    PLT_fn_vEnableVirtualClock(false);
  }
  // Slots whose kind lies below the periodic base are ignored, even when they are in use.
  static bool fn_bAnyTimerRuns() {
    for (uint16_t i = 0; i < TMR_C_uwNbSlots; ++i)
      if (g_a_stTimerSlot[i].wState != TMR_C_wStateFree && g_a_stTimerSlot[i].wKind >= TMR_C_wPeriodicKindBase)
        return true;
    return false;
  }
  // Lets the timer thread run every callback due at the current virtual time.
  static void fn_vSettle() {
    const uint32_t ulNow = PLT_fn_ulGetMilliseconds();
    for (int i = 0; i < 20000 && TMR_fn_ulTimerThreadTime() != ulNow; ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    ASSERT_EQ(TMR_fn_ulTimerThreadTime(), ulNow);
  }
  // The stride is in bytes and a pixel takes two, so half of it is the row length in pixels.
  static uint16_t fn_uwPixel(int32_t lX, int32_t lY) {
    return g_p_uwMenuFrameBuffer[lY * (C_lMenuFrameStride / 2) + lX];
  }
};

TEST_F(MenuRun, TheExitCodeIsOneAfterTheResetAndZeroAfterAStart) {
  fn_vWriteMenus();
  Menu_fn_vResetState();
  EXPECT_EQ(g_ucMenuExitCode, 1);
  ASSERT_TRUE(fn_bStart());
  EXPECT_EQ(g_ucMenuExitCode, 0);
  EXPECT_FALSE(g_bMenuCursorInside);
  ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
  EXPECT_EQ(g_p_stMenuCurrentPage->lPageId, 1);
  EXPECT_NE(g_p_stMenuCursor, nullptr);
  EXPECT_TRUE(fn_bAnyTimerRuns());
  fn_vEndRun();
  EXPECT_FALSE(fn_bAnyTimerRuns());
  EXPECT_EQ(g_p_stMenuCursor, nullptr);
  for (const stMemoryBlock *p : {&g_stMenuScriptBlock, &g_stMenuFrameBlock, &g_stMenuPageBlock})
    EXPECT_EQ(fn_ulUsedBytes(p), 0u) << "a closed run gives its blocks back";
}

TEST_F(MenuRun, ASecondRunReusesTheBlocks) {
  fn_vWriteMenus();
  // Taken before the first run: a run that created its blocks or registered its module anew would
  // change the address or the number.
  const uint8_t *p_ucBegin = g_stMenuPageBlock.p_ucBegin;
  const uint8_t ucModule = g_ucMenuEngineModuleId;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(fn_bStart()) << "run " << i;
    fn_vEndRun();
  }
  EXPECT_EQ(g_stMenuPageBlock.p_ucBegin, p_ucBegin);
  EXPECT_EQ(g_ucMenuEngineModuleId, ucModule);
}

TEST_F(MenuRun, AnUnknownStartPageFailsWithItsBoxAndLeavesNothingRunning) {
  fn_vWriteMenus();
  // Null buffers fetch just the running count of boxes; one more afterwards means the failure
  // showed exactly one.
  const uint32_t ulBoxes = PLT_fn_ulGetLastMessageBox(nullptr, 0, nullptr, 0);
  EXPECT_FALSE(fn_bStart("Nowhere.bsp"));
  char szText[256], szCaption[64];
  EXPECT_EQ(PLT_fn_ulGetLastMessageBox(szText, sizeof szText, szCaption, sizeof szCaption), ulBoxes + 1);
  EXPECT_STREQ(szText, "Cannot find the script page file Nowhere.bsp");
  EXPECT_EQ(g_ucMenuExitCode, 1);
  EXPECT_FALSE(fn_bAnyTimerRuns());
  for (const stMemoryBlock *p : {&g_stMenuScriptBlock, &g_stMenuFrameBlock, &g_stMenuPageBlock})
    EXPECT_EQ(fn_ulUsedBytes(p), 0u);
}

TEST_F(MenuRun, AMissingTextTableOrCursorFailsTheStartAndUndoesIt) {
  for (const char *szMissing : {"DATA/GLOBAL.TXT", "CURSOR/cursor.txt"}) {
    // All files are written again in each round, which restores the one removed before, so a
    // single file is missing at a time.
    fn_vWriteMenus();
    ASSERT_EQ(std::remove((m_szFolder + szMissing).c_str()), 0);
    EXPECT_FALSE(fn_bStart()) << szMissing;
    EXPECT_EQ(g_ucMenuExitCode, 1);
    EXPECT_FALSE(fn_bAnyTimerRuns());
    EXPECT_EQ(g_p_stMenuCurrentPage, nullptr);
    for (const stMemoryBlock *p : {&g_stMenuScriptBlock, &g_stMenuFrameBlock, &g_stMenuPageBlock})
      EXPECT_EQ(fn_ulUsedBytes(p), 0u) << szMissing;
  }
}

TEST_F(MenuRun, ALongInstallationFolderStartsTheMenus) {
  // Adds 212 characters. The path changes before anything is written, so the script, images, text
  // table and cursor all lie behind the long name.
  m_szFolder += std::string(120, 'd') + "/" + std::string(90, 'e') + "/";
  ASSERT_GT(m_szFolder.size(), 200u);
  ASSERT_TRUE(PLT_fn_bCreateDirectories(m_szFolder.c_str()));
  fn_vWriteMenus();
  ASSERT_TRUE(fn_bStart());
  EXPECT_STREQ(Menu_fn_szMenuText(1), "Race");
  fn_vEndRun();
}

TEST_F(MenuRun, EachFrameWritesTheWholeBufferToTheBoardAndDrawsThePage) {
  fn_vWriteMenus();
  ASSERT_TRUE(fn_bStart());
  // Drops the calls made by the start, so the three entries belong to this one frame. The array
  // has room for more than three, so extra calls would show in the count.
  BRD_fn_vTraceClear();
  Menu_fn_vDisplayFrame();
  BRD_stTraceEntry a_st[16];
  const size_t ulCount = BRD_fn_ulTraceCopy(a_st, 16);
  ASSERT_EQ(ulCount, 3u);
  EXPECT_STREQ(a_st[0].szCall, "grBufferClear");
  EXPECT_EQ(a_st[0].a_llArgs[2], 0xFFFF);
  EXPECT_STREQ(a_st[1].szCall, "grLfbWriteRegion");
  EXPECT_EQ(a_st[1].a_llArgs[0], GR_BUFFER_BACKBUFFER);
  EXPECT_EQ(a_st[1].a_llArgs[1], GR_LFB_SRC_FMT_565);
  EXPECT_EQ(a_st[1].a_llArgs[2], 0);
  // Width and height share one argument, 640 in the upper 32 bits and 480 in the lower.
  EXPECT_EQ(a_st[1].a_llArgs[3], (int64_t{640} << 32) | 480);
  EXPECT_STREQ(a_st[2].szCall, "grBufferSwap");
  // The page background (the sprite draw's half-pixel centring leaves the last column and
  // row to the buffer), area 1's image over (20, 30) to (219, 129).
  EXPECT_EQ(fn_uwPixel(0, 0), Menu_fn_uw555To565(0x1234));
  EXPECT_EQ(fn_uwPixel(638, 478), Menu_fn_uw555To565(0x1234));
  EXPECT_EQ(fn_uwPixel(20, 30), Menu_fn_uw555To565(0x0421));
  EXPECT_EQ(fn_uwPixel(219, 129), Menu_fn_uw555To565(0x0421));
  // One pixel right of area 1, whose last column is 20 + 200 - 1 = 219, so the background shows
  // again.
  EXPECT_EQ(fn_uwPixel(220, 129), Menu_fn_uw555To565(0x1234));
  fn_vEndRun();
}

TEST_F(MenuRun, TheCursorIsDrawnOnlyInsideWithoutAnEditOrAReplay) {
  fn_vWriteMenus();
  ASSERT_TRUE(fn_bStart());
  Menu_fn_vSetObjectPosition(g_p_stMenuCursor, 400.0f, 400.0f);
  const uint16_t uwCursor = Menu_fn_uw555To565(0x03E0), uwBack = Menu_fn_uw555To565(0x1234);
  // Whichever frame is on screen, its first column covers (400, 399) to (400, 400).
  const auto fn_bCursorShown = [&]() {
    // Draws a new frame for each question, so the answer reflects the flags as they are at that
    // moment. Two rows are accepted because the half-pixel centring can shift the two-row image up
    // by one.
    Menu_fn_vDisplayFrame();
    return fn_uwPixel(400, 400) == uwCursor || fn_uwPixel(400, 399) == uwCursor;
  };
  EXPECT_FALSE(fn_bCursorShown()) << "outside the menu area";
  g_bMenuCursorInside = true;
  EXPECT_TRUE(fn_bCursorShown());
  stMenuObject stEdit{};
  // Points at a local object, so it is set back to null before the test goes on and the object
  // goes out of scope.
  g_p_stMenuEditObject = &stEdit;
  EXPECT_FALSE(fn_bCursorShown()) << "an edit box is being edited";
  EXPECT_EQ(fn_uwPixel(400, 400), uwBack);
  g_p_stMenuEditObject = nullptr;
  g_ucReplayPlaying = 1;
  EXPECT_FALSE(fn_bCursorShown()) << "a replay plays";
  g_ucReplayPlaying = 0;
  EXPECT_TRUE(fn_bCursorShown());
  fn_vEndRun();
}

TEST_F(MenuRun, OnTheVirtualClockTheCursorCyclesAndTheCaretBlinksUntilTheClose) {
  // Switched on before the start, so that the cursor and blink timers count from virtual time and
  // fire at exact multiples of their periods.
  PLT_fn_vEnableVirtualClock(true);
  fn_vWriteMenus();
  ASSERT_TRUE(fn_bStart());
  fn_vSettle();
  const stMenuCursorFrame *a_p_st[3] = {&g_stMenuCursorAnim, g_stMenuCursorAnim.p_stNext,
                                        g_stMenuCursorAnim.p_stNext->p_stNext};
  ASSERT_NE(a_p_st[2], nullptr);
  EXPECT_EQ(g_p_stMenuCursor->p_vData, &a_p_st[0]->stImage);
  // One tick per 30 ms, settled each time so that no frame is skipped. The three frames form a
  // cycle: tick 3 is back at frame 0 and tick 4 shows frame 1.
  for (int i = 1; i <= 4; ++i) {
    PLT_fn_vAdvanceVirtualClock(30);
    fn_vSettle();
    EXPECT_EQ(g_p_stMenuCursor->p_vData, &a_p_st[i % 3]->stImage) << "tick " << i;
  }
  const uint8_t ucBlink = g_ucMenuBlink.load();
  g_bMenuAnimationTick.store(false);
  // The four ticks used 120 ms, so 80 more reach the first blink at 200 ms, which also sets the
  // animation flag.
  PLT_fn_vAdvanceVirtualClock(200 - 120); // 200 ms since the start
  fn_vSettle();
  EXPECT_EQ(g_ucMenuBlink.load(), 1 - ucBlink);
  EXPECT_TRUE(g_bMenuAnimationTick.load());
  PLT_fn_vAdvanceVirtualClock(200);
  fn_vSettle();
  EXPECT_EQ(g_ucMenuBlink.load(), ucBlink);
  fn_vEndRun();
  g_bMenuAnimationTick.store(false);
  // 400 ms would hold two blinks, which cancel out in g_ucMenuBlink; the animation flag, cleared
  // just before, would still reveal them.
  PLT_fn_vAdvanceVirtualClock(400);
  fn_vSettle();
  EXPECT_EQ(g_ucMenuBlink.load(), ucBlink) << "no callback after the close";
  EXPECT_FALSE(g_bMenuAnimationTick.load());
}

} // namespace
