// Shared set-up of the circuit-file tests: an open board (texture projects download
// their textures), empty texture tables, an installation in a temporary folder, the
// event registry and the race memory block the reader allocates in.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/maths.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "platform/board.h"
#include "race/events.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/palette.h"
#include "render/tex_memory.h"
#include "render/tex_project.h"
#include "sim/circuit.h"
#include "tests/support/test_folder.h"
#include "tests/support/texture_board.h"
#include "tools/writers/settings_writer.h"

class CircuitFileTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // The board's drawing threads do not survive a fork: death tests re-run the program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static bool s_bOnce = false;
    if (!s_bOnce) {
      MEM_fn_vInitModule();
      fn_vInitMathTables();
      s_bOnce = true;
    }
  }

  std::string m_szRoot;
  stMemoryBlock m_stRaceBlock{};

  void SetUp() override {
    TST_fn_vOpenTextureBoard();
    m_szRoot = TST_fn_szTestFolder("zarn_circuit_");
    ASSERT_TRUE(WRT_fn_bPrepareInstallation(m_szRoot));
    fn_vInitEventTypes();
    MEM_fn_vCreateBlock(&m_stRaceBlock, C_a_ulGameBlockSize[C_ucGameBlockRace]);
  }
  void TearDown() override {
    fn_vResetCircuit();
    MEM_fn_vSelectDynamic();
    MEM_fn_vFreeBlockStorage(&m_stRaceBlock);
  }
  // Reads a circuit in the race block, as the race loader does.
  void fn_vRead(const char *szName) {
    MEM_fn_vSelectBlock(C_ucGameBlockRace, &m_stRaceBlock);
    fn_vReadBinaryCircuit(szName, 0);
    MEM_fn_vSelectDynamic();
  }
};
