// A test's own menu functions at the start of the menu function dictionary, as the
// sound-option panel puts its own there, and the dictionary put back afterwards.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "menus/menu_dictionary.h"

inline std::vector<stMenuFunctionEntry> &TST_fn_aSavedMenuFunctions() {
  static std::vector<stMenuFunctionEntry> s_a_st;
  return s_a_st;
}

// Copies the table (closed by a null function) over the start of the dictionary; only its
// names resolve until the restore.
inline void TST_fn_vInstallMenuFunctions(const stMenuFunctionEntry *a_stOwn) {
  std::vector<stMenuFunctionEntry> &a_stSaved = TST_fn_aSavedMenuFunctions();
  if (a_stSaved.empty()) a_stSaved.assign(g_a_stMenuFunctions, g_a_stMenuFunctions + C_lMenuNbFunctions + 1);
  const int32_t lCount = std::min(Menu_fn_lCountFunctionRecords(a_stOwn), C_lMenuNbFunctions + 1);
  std::copy(a_stOwn, a_stOwn + lCount, g_a_stMenuFunctions);
}

inline void TST_fn_vRestoreMenuFunctions() {
  std::vector<stMenuFunctionEntry> &a_stSaved = TST_fn_aSavedMenuFunctions();
  if (a_stSaved.empty()) return;
  std::copy(a_stSaved.begin(), a_stSaved.end(), g_a_stMenuFunctions);
  a_stSaved.clear();
}
