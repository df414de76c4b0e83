// Fresh menu blocks and an empty resource cache per test, in the test's own folder.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/erm.h"
#include "core/mmg.h"
#include "menus/menu_engine.h"
#include "menus/menu_resources.h"
#include "tests/support/test_folder.h"

// Gives each test a folder of its own, reset memory blocks and an empty resource table, and
// releases what the test loaded when it ends. A derived class that overrides SetUp must call this
// one before it uses the menu functions.
class MenuObjectsTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_szFolder = TST_fn_szFreshFolder("menuobj_") + "/";
    Menu_fn_vCreateMemoryBlocks();
    for (stMemoryBlock *p : {&g_stMenuScriptBlock, &g_stMenuFrameBlock, &g_stMenuPageBlock, &g_stMenuListBlock})
      MEM_fn_vResetBlock(p);
    Menu_fn_vResetState();
    g_lMenuNbResources = 0;
    for (int i = 0; i < 3; ++i) Erm_fn_vClearError(ERM_C_ulOwnerGame);
  }
  // Resources are released while the table still holds their kinds and keys; the count, the menu
  // state and the blocks are reset after that.
  void TearDown() override {
    for (int32_t i = 0; i < g_lMenuNbResources; ++i) {
      // A copy, so the four tests below keep seeing the same kind and key whatever a release does
      // to the table entry.
      const stMenuResource st = g_a_stMenuResources[i];
      if (st.ucKind == C_ucMenuResImage) Menu_fn_vReleaseImage(st.lKey);
      if (st.ucKind == C_ucMenuResBitmapFont) Menu_fn_vReleaseBitmapFont(st.lKey);
      if (st.ucKind == C_ucMenuResGdiFont) Menu_fn_vReleaseGdiFont(st.lKey);
      if (st.ucKind == C_ucMenuResTextFile) Menu_fn_vReleaseTextFile(st.lKey);
    }
    g_lMenuNbResources = 0;
    Menu_fn_vResetState();
    for (stMemoryBlock *p : {&g_stMenuScriptBlock, &g_stMenuFrameBlock, &g_stMenuPageBlock, &g_stMenuListBlock})
      MEM_fn_vResetBlock(p);
    for (int i = 0; i < 3; ++i) Erm_fn_vClearError(ERM_C_ulOwnerGame);
  }
  std::string fn_szPath(const char *szName) const { return m_szFolder + szName; }
  std::string m_szFolder;
};
