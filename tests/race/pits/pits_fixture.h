// Shared by the animation and pit tests: an open board (the anim file's texture project
// downloads its textures), empty texture tables, an installation in a fresh folder, the
// event registry and the game's animation block.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/maths.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "race/anim.h"
#include "race/events.h"
#include "race/game_thread.h"
#include "tests/support/test_folder.h"
#include "tests/support/texture_board.h"
#include "tools/writers/anim_writer.h"
#include "tools/writers/settings_writer.h"

class AnimTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static bool s_bOnce = false;
    if (!s_bOnce) {
      MEM_fn_vInitModule();
      fn_vInitMathTables();
      s_bOnce = true;
    }
  }
  std::string m_szRoot;
  void SetUp() override {
    TST_fn_vOpenTextureBoard();
    m_szRoot = TST_fn_szFreshFolder("zarn_pits_");
    ASSERT_TRUE(WRT_fn_bPrepareInstallation(m_szRoot));
    fn_vInitEventTypes();
    if (!g_a_stMemoryBlocks[C_ucGameBlockAnimations].p_ucBegin)
      MEM_fn_vCreateBlock(&g_a_stMemoryBlocks[C_ucGameBlockAnimations], C_a_ulGameBlockSize[C_ucGameBlockAnimations]);
    MEM_fn_vResetBlock(&g_a_stMemoryBlocks[C_ucGameBlockAnimations]);
    fn_vResetAnims();
    fn_vForgetAnimModels();
  }
  void TearDown() override {
    fn_vResetAnims();
    fn_vForgetAnimModels();
    MEM_fn_vSelectDynamic();
  }
  static std::vector<std::string> fn_a_szTeams() { return {"Red Arrows", "Blue Comets", "Green Line"}; }
};
