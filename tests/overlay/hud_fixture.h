// Shared set-up of the HUD tests: an open board with empty texture tables, the font
// reader installed and a fresh installation folder; helpers that load the sample bank.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/settings.h"
#include "overlay/font.h"
#include "overlay/hud_actions.h"
#include "overlay/hud_elements.h"
#include "overlay/hud_fade.h"
#include "platform/board.h"
#include "render/tex_memory.h"
#include "sim/loadpics.h"
#include "tests/overlay/kept_textures.h"
#include "tests/support/png_frame.h"
#include "tests/support/test_folder.h"
#include "tests/support/texture_board.h"
#include "tools/writers/hud_writer.h"
#include "tools/writers/settings_writer.h"
#include "tools/writers/texture_samples.h"

inline const std::string C_szHudReferences = std::string(ZARN_SOURCE_DIR) + "/tests/overlay/references/";

class HudTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  std::string m_szInstall;

  void SetUp() override {
    BRD_fn_vSetThreadCount(1);
    m_stKeptTextures.fn_vKeep();
    TST_fn_vOpenTextureBoard();
    WRT_fn_vForgetLoadedTextures();
    FNT_fn_vClearFonts();
    FNT_fn_vInstallBankFontReader();
    g_lCurrentOverlayAction = C_lNoOverlayAction;
    m_szInstall = TST_fn_szFreshFolder("zarn_hud_");
    ASSERT_TRUE(WRT_fn_bPrepareInstallation(m_szInstall));
    std::strcpy(g_szLanguage, "English");
    std::strcpy(g_szCdRoot, "NULL");
    g_bCdFound = 0;
    grBufferClear(0x000000, 0, 0xFFFF);
  }

  // The palette slots and textures the test loaded are given back, and the tables are as the
  // test found them: a game started in the same program counts its palette slots from there
  // and keeps its weather palette.
  void TearDown() override { m_stKeptTextures.fn_vGiveBack(); }
  stKeptTextures m_stKeptTextures;

  // The sample bank: the overlay pages and the fonts "typo018", "typo012" and the
  // instruments' face.
  void fn_vLoadSampleFonts() {
    ASSERT_TRUE(WRT_fn_bWriteSampleTextureFiles());
    fn_vReadTexturePagesAndFonts("Habilage.Bft", 2);
    ASSERT_EQ(g_lFontCount, 3);
    HAB_fn_vBeginHudDrawing();
  }
};
