// The objects the game's menu functions remember belong to their page: a page change
// forgets them and stops the blinking timer, so nothing touches the page that went.
#include "core/timers.h"
#include "menus/game/menu_mode.h"
#include "menus/menu_functions.h"
#include "menus/menu_ops.h"
#include "platform/plat_clock.h"
#include "tests/menus/engine/engine_fixture.h"

namespace {

using GameObjectsOfAPage = MenuEngineTest;

int32_t fn_lRunningTimers() {
  int32_t l = 0;
  for (uint16_t i = 0; i < TMR_C_uwNbSlots; ++i)
    if (g_a_stTimerSlot[i].wState != TMR_C_wStateFree && g_a_stTimerSlot[i].wKind >= TMR_C_wPeriodicKindBase) ++l;
  return l;
}

TEST_F(GameObjectsOfAPage, LeavingThePageForgetsTheObjectsAndStopsTheBlinking) {
  PLT_fn_vEnableVirtualClock(true);
  fn_vWriteMenus();
  ASSERT_TRUE(fn_bStart());
  ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
  stMenuObject *p_stObject = nullptr;
  for (int32_t n = 0; n < g_p_stMenuCurrentPage->lNbAreas && p_stObject == nullptr; ++n) {
    const stMenuArea *p_stArea = g_p_stMenuCurrentPage->a_p_stAreas[n];
    if (p_stArea != nullptr && p_stArea->lNbObjects > 0) p_stObject = p_stArea->a_p_stObjects[0];
  }
  ASSERT_NE(p_stObject, nullptr);
  p_stObject->p_fnGet = GetModeText;
  GetModeText(p_stObject);
  const int32_t lTimers = fn_lRunningTimers();
  GetLight(p_stObject);
  GetLight(p_stObject);
  EXPECT_EQ(fn_lRunningTimers(), lTimers + 1) << "one blinking timer";

  Menu_fn_vGoTo(2, 0, nullptr);
  ASSERT_EQ(g_p_stMenuCurrentPage->lPageId, 2);
  EXPECT_EQ(fn_lRunningTimers(), lTimers) << "the blinking stopped with its page";
  EXPECT_EQ(g_p_stLightArea, nullptr);
  // The mode text of the page that went is not called again (the sanitizer would see it).
  fn_vRefreshGameModeTexts();
  fn_vEndRun();
  PLT_fn_vEnableVirtualClock(false);
}

} // namespace
