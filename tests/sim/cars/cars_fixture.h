// Shared by the car tests: an installation folder of its own for each test.
#pragma once
#include <gtest/gtest.h>

#include "tests/support/test_folder.h"

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "core/error.h"
#include "core/maths.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "platform/board.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/palette.h"
#include "render/tex_memory.h"
#include "render/tex_project.h"
#include "tools/writers/settings_writer.h"

// An open board with empty texture tables for the car bank to load its textures into.
inline void fn_vOpenCarTextureBoard() {
  BRD_fn_vSetBoardAbsent(false);
  grGlideInit();
  fn_vOpenDefaultGlideWindow();
  fn_vSetTextureDefaults();
  g_lNbGlideTextures = 0;
  g_lNextPaletteToLoad = 0;
  g_lNbTextureProjects = 0;
  g_lNbCarSpriteTextures = 0;
}

class CarFilesTest : public ::testing::Test {
protected:
  std::string m_szInstall;
  stMemoryBlock m_stRaceBlock{};

  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fn_vInitMathTables();
    std::random_device xRandom;
    m_szInstall = (std::filesystem::temp_directory_path() /
                   ("zarn_cars_" + std::to_string(xRandom()) + std::to_string(xRandom())))
                      .string();
    // Death tests end without TearDown: the folder goes at the end of the program too.
    TST_fn_vRemoveAtExit(m_szInstall);
    ASSERT_TRUE(WRT_fn_bPrepareInstallation(m_szInstall));
    std::strcpy(g_szLanguage, "English");
    std::strcpy(g_szCdRoot, "NULL");
    g_bCdFound = 0;
    g_p_fnErrorTextLookup.store(nullptr);
    // The readers allocate in the race block, as during a race load.
    MEM_fn_vCreateBlock(&m_stRaceBlock, C_a_ulGameBlockSize[C_ucGameBlockRace]);
    MEM_fn_vSelectBlock(C_ucGameBlockRace, &m_stRaceBlock);
  }
  void TearDown() override {
    MEM_fn_vSelectDynamic();
    MEM_fn_vFreeBlockStorage(&m_stRaceBlock);
    std::error_code xError;
    std::filesystem::remove_all(m_szInstall, xError);
  }
  std::string fn_szPath(const std::string &szName, int32_t lKind) const {
    return WRT_fn_szDataPath(m_szInstall, szName, lKind, g_szLanguage);
  }
};
