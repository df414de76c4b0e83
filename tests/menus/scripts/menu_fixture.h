// A fresh menu state per test, and menu sets written into the test's folder.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/mmg.h"
#include "menus/menu_services.h"
#include "menus/menu_action.h"
#include "menus/menu_ops.h"
#include "tests/support/menu_function_table.h"
#include "tests/support/test_folder.h"
#include "tools/writers/menu_script_writer.h"

// Gives the menu script tests their common ground: a fresh folder, an emptied script block, a
// reset menu state and a small function table in place of the usual one. Menu sets are lists of
// file name and text; fn_aSampleWith alters the sample set, and fn_bLoad writes a set into the
// folder and loads it from there. Tests then look at the loaded descriptions through fn_p_stObject
// or the menu globals.
typedef std::vector<std::pair<std::string, std::string>> tdaMenuTexts;

class MenuScriptTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_szFolder = TST_fn_szFreshFolder("menus_");
    Menu_fn_vCreateMemoryBlocks();
    MEM_fn_vResetBlock(&g_stMenuScriptBlock);
    Menu_fn_vResetState();
    TST_fn_vInstallMenuFunctions(s_a_stFunctions);
  }
  // Runs even after a failed assertion, so the usual function table comes back whatever the test
  // did.
  void TearDown() override {
    Menu_fn_vResetState();
    MEM_fn_vResetBlock(&g_stMenuScriptBlock);
    TST_fn_vRestoreMenuFunctions();
  }

  // The sample set with some files replaced (a name given an empty text is left out).
  static tdaMenuTexts fn_aSampleWith(const tdaMenuTexts &a_stChanged) {
    tdaMenuTexts a_st = WRT_fn_a_stSampleMenuTexts();
    for (const auto &[szName, szText] : a_stChanged) {
      bool bFound = false;
      for (auto &st : a_st)
        if (st.first == szName) {
          // A replaced text keeps its place in the list; a name the sample lacks goes to the end.
          st.second = szText;
          bFound = true;
        }
      if (!bFound) a_st.push_back({szName, szText});
    }
    return a_st;
  }

  bool fn_bLoad(const tdaMenuTexts &a_stTexts) {
    // A failed write is reported but does not stop the load, whose result is returned.
    EXPECT_TRUE(WRT_fn_bWriteMenuTexts(m_szFolder, a_stTexts));
    return Menu_fn_bLoadMenuScript((m_szFolder + "/").c_str(), (m_szFolder + "/Z9menu.bme").c_str());
  }
  bool fn_bLoadSample() { return fn_bLoad(WRT_fn_a_stSampleMenuTexts()); }

  // The description of the object with that id in the loaded area of that id.
  static stMenuObjectDesc *fn_p_stObject(int32_t lAreaId, int32_t lObjectId) {
    // Area slots and object entries can be null and are skipped. Both arguments are ids, not
    // indices; null comes back when no loaded area holds the object.
    for (int32_t a = 0; a < g_lMenuNbAreaSlots; ++a) {
      stMenuAreaDesc *p_stArea = g_a_p_stMenuAreas[a];
      if (p_stArea == nullptr || p_stArea->lId != lAreaId) continue;
      for (int32_t o = 0; o < p_stArea->lNbObjects; ++o)
        if (p_stArea->a_p_stObjects[o] != nullptr && p_stArea->a_p_stObjects[o]->lId == lObjectId)
          return p_stArea->a_p_stObjects[o];
    }
    return nullptr;
  }

  static void fn_vFunctionA(stMenuObject *) { ++s_lCallsA; }
  static void fn_vFunctionB(stMenuObject *) { ++s_lCallsB; }
  static inline int32_t s_lCallsA = 0, s_lCallsB = 0;
  // Two names share fn_vFunctionA, so s_lCallsA counts both. The entry with a null function closes
  // the table.
  static inline const stMenuFunctionEntry s_a_stFunctions[] = {
      {fn_vFunctionA, "SetEasy"}, {fn_vFunctionB, "SetVolume"}, {fn_vFunctionA, "SetPlay"}, {nullptr, ""}};

  std::string m_szFolder;
};
