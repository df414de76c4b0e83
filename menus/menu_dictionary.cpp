// The menu function dictionary: the table made from the one list of names in slot order,
// and the lookup that resolves a script's names while the script is read.
#include "menus/menu_dictionary.h"

#include <cstring>

#include "menus/menu_function_list.h"
#include "menus/menu_functions.h"

#define MENU_FUNCTION_RECORD(NAME, FUNCTION) {FUNCTION, #NAME},
stMenuFunctionEntry g_a_stMenuFunctions[C_lMenuNbFunctions + 1] = {
    MENU_FUNCTION_LIST(MENU_FUNCTION_RECORD){nullptr, ""}};
#undef MENU_FUNCTION_RECORD

// Every name has a record of its own: the list holds exactly the table's records.
#define MENU_COUNT_RECORD(NAME, FUNCTION) +1
static_assert(0 MENU_FUNCTION_LIST(MENU_COUNT_RECORD) == C_lMenuNbFunctions);
#undef MENU_COUNT_RECORD

// The three functions of the list that do nothing, each bound to several names.
void GetOK15(stMenuObject *) {}
void GetOptions(stMenuObject *) {}
void GetOK25GoButton(stMenuObject *) {}

tdpfnMenuFunction Menu_fn_p_fnFindFunction(const char *szName) {
  if (szName == nullptr) return nullptr;
  for (const stMenuFunctionEntry *p_st = g_a_stMenuFunctions; p_st->p_fnFunction != nullptr; ++p_st) {
    // Mend: a record copied in whose name fills its field unterminated matches nothing.
    if (std::memchr(p_st->szName, 0, sizeof p_st->szName) == nullptr) continue;
    if (std::strcmp(p_st->szName, szName) == 0) return p_st->p_fnFunction;
  }
  return nullptr;
}

int32_t Menu_fn_lCountFunctionRecords(const stMenuFunctionEntry *a_stTable) {
  if (a_stTable == nullptr) return 0;
  int32_t lCount = 1;
  while (a_stTable[lCount - 1].p_fnFunction != nullptr) ++lCount;
  return lCount;
}

size_t Menu_fn_ulFunctionTableSize(const stMenuFunctionEntry *a_stTable) {
  return static_cast<size_t>(Menu_fn_lCountFunctionRecords(a_stTable)) * sizeof(stMenuFunctionEntry);
}
