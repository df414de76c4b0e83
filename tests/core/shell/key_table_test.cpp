// The key table as every reader sees it: each key is pressed and released through the
// headless input script and the shell's message loop (which store 1 for a held key), and
// each place of the game that tests a key's state must see it down, then up again.
#include "tests/overlay/screens_fixture.h"

#include <fstream>
#include <functional>
#include <vector>

#include "core/input.h"
#include "core/shell.h"
#include "platform/plat_clock.h"
#include "platform/plat_window_internal.h"
#include "race/ideal_track.h"
#include "race/race_frame.h"
#include "render/fog.h"
#include "render/viewport.h"

namespace {

// Checks readers of the key table one by one with a table of small set-up and run functions. SetUp
// gives a headless window that has taken the focus, a known keyboard layout and the race screens.
// The test runs a reader with its keys up, sends the keys down through fn_vScriptKeys, runs the
// reader again and then lets the keys up. The readers share the game's globals and are prepared
// once for two runs, so a run has to leave its state fit for the next one.
class KeyTable : public ScreensTest {
protected:
  void SetUp() override {
    ScreensTest::SetUp();
    setenv("ZARN_BACKEND", "headless", 1);
    PLT_fn_eSelectBackend();
    PLT_fn_vUnloadInputScript();
    fn_vClearKeyTable();
    g_bWindowActive = 0;
    g_bInRace = 0;
    g_bNoSuspend = 0;
    g_bWindowClosing = 0;
    // The semaphore is a global that outlives a test, so it is created just once, and before the
    // window.
    if (!g_hDisplaySemaphore) g_hDisplaySemaphore = PLT_fn_p_stCreateSemaphore(nullptr, 1, 1);
    ASSERT_TRUE(fn_bCreateMainWindow());
    fn_vDispatchAll();
    // The activation arrives as a message, so this holds only after the dispatch above.
    ASSERT_EQ(g_bWindowActive.load(), 1);
    fn_vDetectKeyboardLayout();
    // The first reader presses the key of this slot; a zero here would leave it without a usable
    // scan code.
    ASSERT_NE(g_a_ucLayoutKeys[eLayoutSlotM], 0);
    HAB_fn_vInitRaceScreens();
  }
  void TearDown() override {
    PLT_fn_vDestroyWindow(g_hMainWindow);
    PLT_fn_vUnloadInputScript();
    fn_vClearKeyTable();
    ScreensTest::TearDown();
  }
  static void fn_vDispatchAll() {
    int iCode = 0;
    // A keyboard wake only announces records: fn_ulReadKeyboard has to take them out, or this
    // condition would stay true and the loop would not end.
    while (PLT_fn_bMessagesWaiting() || PLT_fn_bKeyRecordsWaiting())
      if (PLT_fn_eWaitAndDispatch(&iCode) == PLT_eWakeKeyboard) fn_ulReadKeyboard();
  }
  // The keys go down (or up) through a one-line-a-key input script read by the shell.
  void fn_vScriptKeys(const std::vector<uint8_t> &a_ucKeys, bool bDown) {
    std::string sScript;
    // A line for scan code 0xCD going down reads "0 key down 205": the leading 0 is its time, so
    // it is due at once.
    for (uint8_t uc : a_ucKeys) sScript += "0 key " + std::string(bDown ? "down " : "up ") + std::to_string(uc) + "\n";
    const std::string szPath = m_szInstall + "/keys.txt";
    std::ofstream(szPath) << sScript;
    ASSERT_TRUE(PLT_fn_bLoadInputScript(szPath.c_str()));
    // Delivery queues the key records; the table changes only when the dispatch below reads them.
    while (PLT_fn_bDeliverDueScriptEvent(PLT_fn_ulGetMilliseconds())) {}
    fn_vDispatchAll();
    // Unloaded here so that the next call starts with a fresh script.
    PLT_fn_vUnloadInputScript();
    for (uint8_t uc : a_ucKeys) ASSERT_EQ(g_a_ucKeyState[uc].load(), bDown ? 1 : 0) << "the table stores 1 when down";
  }
  // One frame of the start sequence as the race runs it.
  static void fn_vStartFrame() {
    fn_vFrame();
    HAB_fn_lUpdateStartLights(1);
  }
};

// A reader: its keys, what it is set up with, and what it does in a frame, giving a value
// that tells whether it saw the keys down.
struct stReader {
  const char *szName;
  std::vector<uint8_t> a_ucKeys;
  std::function<void()> fn_vPrepare;
  std::function<int64_t()> fn_llRun;
  // The two values must differ, or a reader blind to its keys would pass.
  int64_t llWhenUp, llWhenDown;
};

TEST_F(KeyTable, EveryReaderSeesTheKeysTheShellStores) {
  // Read after SetUp has detected the layout, because the scan code depends on it.
  const uint8_t ucSkip = g_a_ucLayoutKeys[eLayoutSlotM];
  const stReader a_stReaders[] = {
      {"start sequence: the skip key ends the presentation",
       {ucSkip},
       [] { fn_vStartFrame(); },
       [] {
         fn_vStartFrame();
         return (int64_t)g_stStartSequence.lPhase;
       },
       7,
       1},
      {"grid flight: Down flies back",
       {C_ucGridBackward},
       [] {
         HAB_fn_lBuildGridPath();
         // Starts past key 1 of the path and flying forward, so a lower position after one step
         // can come only from the Down key.
         g_stGridPath.lPosition = (int32_t)g_stGridPath.a_fKeyParam[1] + 5 * C_rOne;
         g_stGridPath.lDirection = C_ucGridForward;
       },
       [] {
         const int32_t lBefore = g_stGridPath.lPosition;
         HAB_fn_lStepGridCamera();
         return (int64_t)(g_stGridPath.lPosition < lBefore);
       },
       0,
       1},
      {"grid flight: Up flies on",
       {C_ucGridForward},
       [] {
         HAB_fn_lBuildGridPath();
         g_stGridPath.lPosition = (int32_t)g_stGridPath.a_fKeyParam[1] + 5 * C_rOne;
         g_stGridPath.lDirection = C_ucGridBackward;
       },
       [] {
         const int32_t lBefore = g_stGridPath.lPosition;
         HAB_fn_lStepGridCamera();
         // The step may have turned the flight; set back so that the second run also starts
         // backward and a gain in position is due to the Up key.
         g_stGridPath.lDirection = C_ucGridBackward;
         return (int64_t)(g_stGridPath.lPosition > lBefore);
       },
       0,
       1},
      {"pit menu: Right adds fuel",
       {0xCD},
       [] {
         g_stPitMenuKeys = {1, -1, 0, 0, 0};
         g_lViewType = 1;
         HAB_fn_vResetPitMenus();
         HAB_fn_lOpenPitMenu(0);
         // Clears what an earlier reader may have left as the last key.
         g_ucLastKey = 0;
       },
       [] {
         // Compared with the value just before the frame, so the fuel the menu opens with does not
         // matter.
         const int32_t lBefore = g_a_stPitMenu[0].lFuel;
         fn_vFrame();
         HAB_fn_vUpdatePitMenus(1);
         return (int64_t)(g_a_stPitMenu[0].lFuel > lBefore);
       },
       0,
       1},
      {"race keys: Escape asks to quit",
       {DIK_ESCAPE},
       [] { g_bQuitRequest = 0; },
       [] {
         fn_vHandleRaceKeys();
         // Taken before the flag is cleared; a request left standing would make the next run look
         // as if it saw the key.
         const int64_t ll = g_bQuitRequest;
         g_bQuitRequest = 0;
         return ll;
       },
       0,
       1},
      {"Ctrl+I: the ideal line's display",
       {DIK_LCONTROL, 0x17},
       [] { fn_vSetIdealTrackDisplay(0); },
       [] {
         const int64_t ll = fn_bToggleIdealTrackDisplay();
         // A toggle depends on the state before it, so the display is switched off again for the
         // second run.
         fn_vSetIdealTrackDisplay(0);
         return ll;
       },
       0,
       1},
      {"fog editor: Ctrl+P switches the fog",
       {DIK_LCONTROL, 0x19},
       [] { g_bFogOn = 0; },
       [] {
         fn_vFogEditor();
         const int64_t ll = g_bFogOn;
         g_bFogOn = 0;
         return ll;
       },
       0,
       1},
      {"viewport editor: Ctrl+U moves the left side",
       {DIK_LCONTROL, 0x16},
       [] {
         fn_vInitViewports(640, 480);
         fn_vResetViewports(640, 480);
         g_stViewportEditor = {0, 0, {0, 0, 639, 479}};
       },
       [] {
         // The editor's state is set anew for both runs; 639 and 479 are the last column and row
         // of 640 by 480. With the keys held, the two calls together must bring the left side from
         // 0 to 1.
         g_stViewportEditor = {0, 0, {0, 0, 639, 479}};
         fn_vViewportEditor();
         fn_vViewportEditor();
         return (int64_t)g_a_stViewports[0].lClipLeft;
       },
       0,
       1},
  };
  for (const stReader &r : a_stReaders) {
    SCOPED_TRACE(r.szName);
    r.fn_vPrepare();
    // The run with the keys up comes first, to show that the prepared state alone does not give
    // the pressed result.
    EXPECT_EQ(r.fn_llRun(), r.llWhenUp);
    fn_vScriptKeys(r.a_ucKeys, true);
    EXPECT_EQ(r.fn_llRun(), r.llWhenDown);
    // Released again so that the next reader, which may use other keys, starts from an empty
    // table.
    fn_vScriptKeys(r.a_ucKeys, false);
  }
}

} // namespace
