// The engine's own message loop on the headless window with an input script.
#include <cstdlib>
#include <fstream>

#include "menus/menu_kinds.h"
#include "platform/plat_input.h"
#include "platform/plat_window.h"
#include "tests/menus/engine/engine_fixture.h"

namespace {

// Drives the menu message loop through a headless window whose input comes from a script file that
// each test writes. The window procedure turns a left button release into exit code 3, in place of
// a menu action, and a destroyed window into a quit message. One test expects the loop to return
// true with the hover, focus and cursor state set by the scripted move; the other expects a closed
// window to make the run return false.
intptr_t fn_lMenuProc(PLT_tdhWindow hWnd, uint32_t ulMsg, uintptr_t wParam, intptr_t lParam) {
  // A click stands for the action that ends the run.
  if (ulMsg == WM_LBUTTONUP) g_ucMenuExitCode = 3;
  if (ulMsg == WM_DESTROY) PLT_fn_vPostQuitMessage(0);
  return PLT_fn_lDefWindowProc(hWnd, ulMsg, wParam, lParam);
}

class MenuLoop : public MenuEngineTest {
protected:
  void SetUp() override {
    MenuEngineTest::SetUp();
    // The variable is set before the selection below, which has to answer headless or the setup
    // stops here.
    setenv("ZARN_BACKEND", "headless", 1);
    ASSERT_EQ(PLT_fn_eSelectBackend(), PLT_eBackendHeadless);
    PLT_fn_vUnloadInputScript();
    m_hWnd = PLT_fn_hCreateMainWindow("Menus", "Menus", 640, 480, fn_lMenuProc);
    ASSERT_NE(m_hWnd, nullptr);
    fn_vWriteMenus();
  }
  void TearDown() override {
    PLT_fn_vUnloadInputScript();
    PLT_fn_vDestroyWindow(m_hWnd);
    MenuEngineTest::TearDown();
  }
  void fn_vScript(const std::string &szText) {
    const std::string szPath = m_szFolder + "input.keys";
    std::ofstream(szPath) << szText;
    ASSERT_TRUE(PLT_fn_bLoadInputScript(szPath.c_str()));
  }
  PLT_tdhWindow m_hWnd = nullptr;
};

TEST_F(MenuLoop, MovesReachThePointerHandlingAndTheLoopEndsWithTheExitCode) {
  ASSERT_TRUE(Menu_fn_bInit((m_szFolder + "Z9menu.bme").c_str(), m_szFolder.c_str(), "Page1.bsp", m_hWnd, nullptr));
  // The "Race" button's image lies under (60, 50).
  fn_vScript("20 mouse 60 50 move\n60 mouse 60 50 lup\n");
  EXPECT_TRUE(Menu_fn_bMessageLoop(m_hWnd));
  EXPECT_EQ(g_ucMenuExitCode, 3);
  ASSERT_NE(g_p_stMenuHoverObject, nullptr);
  EXPECT_EQ(g_p_stMenuHoverObject->lId, 100);
  EXPECT_EQ(g_p_stMenuFocusObject, g_p_stMenuHoverObject);
  EXPECT_EQ(static_cast<stMenuActionObject *>(g_p_stMenuHoverObject)->ucState, C_ucMenuButtonSelected);
  EXPECT_TRUE(g_bMenuCursorInside);
  fn_vEndRun();
}

TEST_F(MenuLoop, AClosedWindowEndsTheRunWithFalse) {
  fn_vScript("20 close\n");
  EXPECT_FALSE(Menu_fn_bRun((m_szFolder + "Z9menu.bme").c_str(), m_szFolder.c_str(), "Page1.bsp", m_hWnd, nullptr));
  EXPECT_EQ(g_p_uwMenuFrameBuffer, nullptr) << "the run is closed";
  // Cleared so that TearDown does not hand the closed window's old handle to
  // PLT_fn_vDestroyWindow.
  m_hWnd = nullptr;
}

} // namespace
