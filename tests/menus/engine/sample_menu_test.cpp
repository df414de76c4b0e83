// The sample installation's one-page menu starts the engine: a "Race" button that launches
// the race (GoTo -1, exit code 2), a "Quit" button that quits (exit code 3).
#include "menus/menu_image.h"
#include "menus/menu_pointer.h"
#include "menus/menu_script_access.h"
#include "tests/menus/engine/engine_fixture.h"
#include "tools/writers/menu_sample_run.h"

namespace {

using SampleMenu = MenuEngineTest;

TEST_F(SampleMenu, TheOnePageMenuStartsWithARaceAndAQuitButton) {
  ASSERT_TRUE(WRT_fn_bWriteSampleOnePageMenu(m_szFolder));
  ASSERT_TRUE(fn_bStart());
  ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
  ASSERT_EQ(g_p_stMenuCurrentPage->lNbAreas, 1);
  const stMenuArea *p_stArea = g_p_stMenuCurrentPage->a_p_stAreas[0];
  ASSERT_NE(p_stArea, nullptr);
  ASSERT_EQ(p_stArea->lNbObjects, 2);
  EXPECT_STREQ(p_stArea->a_p_stObjects[0]->szText, "Race");
  EXPECT_STREQ(p_stArea->a_p_stObjects[1]->szText, "Quit");
  // "Race" only launches: the menu function dictionary holds no race choice.
  const auto *p_stRace = Menu_fn_p_stKindDesc<stMenuActionDesc>(Menu_fn_p_stGetObjectDesc(0, 0));
  ASSERT_EQ(p_stRace->stOnValidate.lNbActions, 1);
  const stMenuAction &stGoTo = p_stRace->stOnValidate.p_stActions[0];
  EXPECT_EQ(stGoTo.ucVerb, eMenuVerbGoTo);
  EXPECT_EQ(stGoTo.a_lOperand[0], -1);
  const auto *p_stQuit = Menu_fn_p_stKindDesc<stMenuActionDesc>(Menu_fn_p_stGetObjectDesc(0, 1));
  ASSERT_EQ(p_stQuit->stOnValidate.lNbActions, 1);
  EXPECT_EQ(p_stQuit->stOnValidate.p_stActions[0].ucVerb, eMenuVerbExit);
  EXPECT_EQ(p_stQuit->stOnValidate.p_stActions[0].a_lOperand[0], 3);
  // The frame shows the page's background.
  Menu_fn_vDisplayFrame();
  EXPECT_EQ(g_p_uwMenuFrameBuffer[10 * 640 + 10], Menu_fn_uw555To565(0x0010));
  fn_vEndRun();
}

// After a frame (the pointer picks among what the frame drew), a click (move, press,
// release) in the middle of each button ends the run with its exit code; a click beside
// the buttons ends nothing. A frame drawn after the end of the run draws no freed page.
TEST_F(SampleMenu, AClickOnRaceLaunchesAndOnQuitQuits) {
  ASSERT_TRUE(WRT_fn_bWriteSampleOnePageMenu(m_szFolder));
  struct stCase {
    int32_t lX, lY;
    uint8_t ucExitCode;
  };
  const stCase a_stCases[] = {
      {C_lSampleMenuRaceX, C_lSampleMenuRaceY, 2},
      {C_lSampleMenuQuitX, C_lSampleMenuQuitY, 3},
      {100, 100, 0},
  };
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(std::to_string(c.lX) + "," + std::to_string(c.lY));
    ASSERT_TRUE(fn_bStart());
    ASSERT_EQ(g_ucMenuExitCode, 0);
    Menu_fn_vDisplayFrame();
    const auto uwX = static_cast<uint16_t>(c.lX), uwY = static_cast<uint16_t>(c.lY);
    Menu_fn_vMouseMove(uwX, uwY);
    Menu_fn_vMouseButtonDown(uwX, uwY);
    Menu_fn_vMouseButtonUp(uwX, uwY);
    EXPECT_EQ(g_ucMenuExitCode, c.ucExitCode);
    // The game loop draws a frame after the click that ended the run.
    Menu_fn_vDisplayFrame();
    if (g_p_stMenuCurrentPage != nullptr) fn_vEndRun();
    else Menu_fn_vClose();
    Menu_fn_vResetState();
  }
}

} // namespace
