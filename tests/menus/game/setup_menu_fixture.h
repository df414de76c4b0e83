// The car set-up pages' records in a known state for each test: symmetry on, a race with
// a before-race set-up, the first player's pages edited.
#pragma once
#include "menus/game/menu_setup.h"
#include "menus/game/menu_setup_items.h"
#include "tests/menus/game/game_menu_fixture.h"

class SetupMenuTest : public GameMenuTest {
protected:
  void SetUp() override {
    GameMenuTest::SetUp();
    g_bSetupSymmetry = 1;
    g_ucBeforeRaceState = 0;
    g_ucGameMode = 3;
  }
  void TearDown() override {
    GameMenuTest::TearDown();
    g_bSetupSymmetry = 1;
    g_ucBeforeRaceState = 0;
  }
  // Field lField of a player's set-up.
  static int32_t &fn_lField(int32_t lPlayer, int32_t lSetup, int32_t lField) {
    return *fn_p_lCarSetupField(&g_a_stCarSetupValues[lPlayer][lSetup], lField);
  }
  // Every field of every set-up of both players numbered by its place: 10000 x player +
  // 1000 x set-up + field.
  static void fn_vNumberFields() {
    for (int32_t p = 0; p < 2; ++p)
      for (int32_t s = 0; s < 3; ++s)
        for (int32_t f = 0; f < C_lNbCarSetupFields; ++f) fn_lField(p, s, f) = 10000 * p + 1000 * s + f;
  }
};
