// Set-up shared by the effect tests: the projection of a 640x480 screen on an open board,
// a camera at the origin looking along +z, and competitors for the per-car tables.
#pragma once
#include <gtest/gtest.h>

#include "core/shell_util.h"
#include "platform/board.h"
#include "race/competitor.h"
#include "race/driver.h"
#include "race/roster.h"
#include "sim/car.h"
#include "tests/render/projection/projection_fixture.h"
#include "tests/support/texture_board.h"

class EffectsTest : public ::testing::Test {
protected:
  void SetUp() override {
    TST_fn_vOpenTextureBoard();
    TST_fn_vSetUpProjection();
    grClipWindow(0, 0, 640, 480);
    g_lDeltaTime = 1092;
    g_lNbGhostCars = 0;
    fn_vSetCompetitors(0, 0);
  }
  void TearDown() override { fn_vSetCompetitors(0, 0); }

  // lNb competitors whose cars are the global cars; the first lHumans are the players.
  static void fn_vSetCompetitors(int32_t lNb, int32_t lHumans) {
    for (int32_t i = 0; i < C_lNbMaxCompetitors; ++i) {
      stCompetitor &c = g_a_stCompetitor[i];
      c = stCompetitor{};
      c.p_stCar = i < lNb ? &g_ax_stCars[i] : nullptr;
      c.ulFlags = i < lHumans ? C_ulCompHuman : C_ulCompComputer;
      c.lPlayerIndex = i < lHumans ? i : 2;
    }
    for (int32_t s = 0; s < NB_GRID_SLOTS; ++s)
      g_a_stGridSlots[s].ucState = s < lHumans ? C_ucGridHuman : s < lNb ? C_ucGridComputer : C_ucGridEmpty;
    g_lNbCompetitors = lNb;
  }
  // Car i at a position with identity orientation (forward +x, sideways +y, up +z).
  static stCar *fn_p_stPlaceCar(int32_t i, stVector stAt) {
    stCar *p_st = &g_ax_stCars[i];
    p_st->stDisplayPosition = stAt;
    p_st->stMeca_.stPosition = stAt;
    fn_vSetIdentityMatrix(&p_st->stMeca_.stOrientation);
    return p_st;
  }
};
