// The sample installation's one-page menu starts the engine: a "Race" button that calls
// the race choice and launches the race, a "Quit" button that quits.
#include "menus/menu_image.h"
#include "menus/menu_script_access.h"
#include "tests/menus/engine/engine_fixture.h"
#include "tests/support/menu_function_table.h"
#include "tools/writers/menu_sample_run.h"

namespace {

int32_t g_lRaceChoices;
void fn_vChoose(stMenuObject *) { ++g_lRaceChoices; }
const stMenuFunctionEntry a_stFunctions[] = {{fn_vChoose, "ChooseIniRace"}, {nullptr, ""}};

class SampleMenu : public MenuEngineTest {
protected:
  void SetUp() override {
    MenuEngineTest::SetUp();
    TST_fn_vInstallMenuFunctions(a_stFunctions);
  }
  void TearDown() override {
    MenuEngineTest::TearDown();
    TST_fn_vRestoreMenuFunctions();
  }
};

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
  const auto *p_stRace = Menu_fn_p_stKindDesc<stMenuActionDesc>(Menu_fn_p_stGetObjectDesc(0, 0));
  ASSERT_EQ(p_stRace->stOnValidate.lNbActions, 2);
  const stMenuAction &stCall = p_stRace->stOnValidate.p_stActions[0];
  const stMenuAction &stGoTo = p_stRace->stOnValidate.p_stActions[1];
  EXPECT_EQ(stCall.ucVerb, eMenuVerbCall);
  EXPECT_EQ(stCall.p_fnCall, &fn_vChoose);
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

} // namespace
