// A menu run on the headless window driven by an input script: a host loop hands the
// window's pointer messages and the keyboard's records to the menus, as a player would
// use them; a click on a GO object, or the arrows and Enter, change the page.
#include <fstream>

#include "menus/menu_keys.h"
#include "menus/menu_kinds.h"
#include "menus/menu_pointer.h"
#include "platform/plat_input.h"
#include "platform/plat_window.h"
#include "tests/menus/engine/engine_fixture.h"

namespace {

// Area 1 holds two GO objects to page 2, side by side (Left names Right as its right
// neighbour); area 2 a label.
const char *const C_szGoArea = R"(AREA
RECT 0 0 200 100
ID 1
ACTIVE 1
OBJECTS 2
AREAIMAGE 11
{
  OBJECT 100
  KIND "GO" "Left"
  RECT 10 10 110 60
  LAYER 5
  RIGHT 101
}
{
  PROPERTIES
  STATEIMAGES 12 12 12 12
  STATE "NOTSELECTED"
  TARGET 2
}
{
  OBJECT 101
  KIND "GO" "Right"
  RECT 110 10 190 60
  LAYER 5
  LEFT 100
}
{
  PROPERTIES
  STATEIMAGES 12 12 12 12
  STATE "NOTSELECTED"
  TARGET 2
}
)";

intptr_t fn_lMenuProc(PLT_tdhWindow hWnd, uint32_t ulMsg, uintptr_t wParam, intptr_t lParam) {
  const auto uwX = static_cast<uint16_t>(lParam & 0xFFFF), uwY = static_cast<uint16_t>((lParam >> 16) & 0xFFFF);
  switch (ulMsg) {
  case WM_MOUSEMOVE: Menu_fn_vMouseMove(uwX, uwY); break;
  case WM_LBUTTONDOWN: Menu_fn_vMouseButtonDown(uwX, uwY); break;
  case WM_LBUTTONUP: Menu_fn_vMouseButtonUp(uwX, uwY); break;
  case WM_DESTROY: PLT_fn_vPostQuitMessage(0); break;
  default: break;
  }
  return PLT_fn_lDefWindowProc(hWnd, ulMsg, wParam, lParam);
}

class MenuHeadlessInput : public MenuEngineTest {
protected:
  void SetUp() override {
    MenuEngineTest::SetUp();
    setenv("ZARN_BACKEND", "headless", 1);
    ASSERT_EQ(PLT_fn_eSelectBackend(), PLT_eBackendHeadless);
    PLT_fn_vUnloadInputScript();
    m_hWnd = PLT_fn_hCreateMainWindow("Menus", "Menus", 640, 480, fn_lMenuProc);
    ASSERT_NE(m_hWnd, nullptr);
    PLT_fn_vAcquireKeyboard(true);
    tdaEngineTexts a_stTexts = fn_aEngineTexts();
    for (auto &st : a_stTexts)
      if (st.first == "A1.scp") st.second = C_szGoArea;
    fn_vWriteMenus(a_stTexts);
    ASSERT_TRUE(fn_bStart());
    ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
    ASSERT_EQ(g_p_stMenuCurrentPage->lPageId, 1);
  }
  void TearDown() override {
    PLT_fn_vAcquireKeyboard(false);
    PLT_fn_vUnloadInputScript();
    if (g_p_stMenuCurrentPage != nullptr) fn_vEndRun();
    PLT_fn_vDestroyWindow(m_hWnd);
    MenuEngineTest::TearDown();
  }
  void fn_vScript(const std::string &szText) {
    const std::string szPath = m_szFolder + "input.keys";
    std::ofstream(szPath) << szText;
    ASSERT_TRUE(PLT_fn_bLoadInputScript(szPath.c_str()));
  }
  // The host loop: messages to the window, frames between them, keyboard records to the
  // menus as virtual keys; until the page is no longer page 1 or the script and
  // its messages are done. bStillPointer keeps the re-hover of the page build, as the
  // game's menu frames do while the pointer stays still.
  void fn_vRun(bool bStillPointer = false) {
    Menu_fn_vDisplayFrame();
    // As the engine's own loop: the pointer moved since the page was built.
    if (!bStillPointer) g_bMenuRehover = false;
    for (int32_t lTurn = 0; lTurn < 20000 && g_ucMenuExitCode == 0; ++lTurn) {
      bool bQuit = false;
      const bool bDispatched = PLT_fn_bPeekAndDispatch(&bQuit);
      if (!bDispatched) Menu_fn_vDisplayFrame();
      if (bQuit) return;
      PLT_stKeyRecord a_stKeys[20];
      const size_t ulCount = PLT_fn_ulReadKeyRecords(a_stKeys, 20);
      for (size_t i = 0; i < ulCount; ++i) {
        const uint32_t ulKey = Menu_fn_ulVirtualKeyOfScanCode(static_cast<uint8_t>(a_stKeys[i].ulOffset & 0xFF));
        if (a_stKeys[i].ulData != 0) Menu_fn_vKeyDown(ulKey);
        else Menu_fn_vKeyUp(ulKey);
      }
      if (g_p_stMenuCurrentPage == nullptr || g_p_stMenuCurrentPage->lPageId != 1) return;
      if (!bDispatched && !PLT_fn_bScriptedInputPending()) return;
    }
  }
  PLT_tdhWindow m_hWnd = nullptr;
};

TEST_F(MenuHeadlessInput, AClickOnAGoObjectChangesThePage) {
  // "Left" shows its image over page pixels 31..130, 41..90.
  fn_vScript("20 mouse 60 60 move\n60 mouse 60 60 ldown\n100 mouse 60 60 lup\n");
  fn_vRun();
  ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
  EXPECT_EQ(g_p_stMenuCurrentPage->lPageId, 2);
  EXPECT_EQ(g_ucMenuExitCode, 0);
  EXPECT_EQ(g_lMenuNbPageHistory, 1);
}

// A new page under a pointer that does not move: the next frame gives the object under it
// its hover, so that a click there acts.
TEST_F(MenuHeadlessInput, AStillPointerHoversTheNewPagesObjectAndItsClickActs) {
  PLT_fn_vSetCursorPos(60, 60);
  ASSERT_TRUE(g_bMenuRehover);
  Menu_fn_vDisplayFrame();
  ASSERT_NE(g_p_stMenuHoverObject, nullptr);
  Menu_fn_vMouseButtonDown(60, 60);
  Menu_fn_vMouseButtonUp(60, 60);
  ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
  EXPECT_EQ(g_p_stMenuCurrentPage->lPageId, 2);
}

TEST_F(MenuHeadlessInput, APressLeftBeforeItsReleaseDoesNotChangeThePage) {
  fn_vScript("20 mouse 60 60 move\n60 mouse 60 60 ldown\n100 mouse 400 400 move\n140 mouse 400 400 lup\n");
  fn_vRun();
  ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
  EXPECT_EQ(g_p_stMenuCurrentPage->lPageId, 1);
  EXPECT_EQ(g_p_stMenuHoverObject, nullptr);
}

TEST_F(MenuHeadlessInput, ArrowsAndEnterChangeThePageToo) {
  // Right focuses the first object, Right again its right neighbour; Enter presses it.
  fn_vScript("20 key down 0xCD\n40 key up 0xCD\n60 key down 0xCD\n80 key up 0xCD\n"
             "100 key down 0x1C\n140 key up 0x1C\n");
  fn_vRun();
  ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
  EXPECT_EQ(g_p_stMenuCurrentPage->lPageId, 2);
}

TEST_F(MenuHeadlessInput, ArrowsAloneMoveTheFocusWithoutChangingThePage) {
  fn_vScript("20 key down 0xCD\n40 key up 0xCD\n60 key down 0xCD\n80 key up 0xCD\n");
  fn_vRun();
  ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
  EXPECT_EQ(g_p_stMenuCurrentPage->lPageId, 1);
  ASSERT_NE(g_p_stMenuFocusObject, nullptr);
  EXPECT_EQ(g_p_stMenuFocusObject->lId, 101);
  EXPECT_EQ(static_cast<stMenuGoObject *>(g_p_stMenuFocusObject)->ucState, C_ucMenuButtonSelected);
}

// The pointer resting over the background is met again after each frame; the keys' focus
// stays drawn as hovered and Enter presses it.
TEST_F(MenuHeadlessInput, AStillPointerLeavesTheKeysFocusHoveredAndEnterPressesIt) {
  fn_vScript("10 mouse 400 400 move\n20 key down 0xCD\n40 key up 0xCD\n60 key down 0xCD\n80 key up 0xCD\n");
  fn_vRun(true);
  ASSERT_NE(g_p_stMenuFocusObject, nullptr);
  EXPECT_EQ(g_p_stMenuFocusObject->lId, 101);
  EXPECT_EQ(static_cast<stMenuGoObject *>(g_p_stMenuFocusObject)->ucState, C_ucMenuButtonSelected);
  fn_vScript("10 key down 0x1C\n50 key up 0x1C\n");
  fn_vRun(true);
  ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
  EXPECT_EQ(g_p_stMenuCurrentPage->lPageId, 2);
}

} // namespace
