// Stand-ins for the menu system until it is built.
//
// The game's menu functions of the menu function dictionary, which record that they were
// called; the circuit list and the player rows the race reads.
#include "menus/menus_pending.h"

#include "menus/circuit_entry.h"
#include "menus/menu_functions.h"
#include "race/game_state.h"
#include "race/race_pending.h"

stCircuitEntry g_a_stCircuitEntries[C_lNbMaxCircuitEntries];
int32_t g_lSelectedCircuit;

uint32_t fn_ulPlayerRowFlags(int32_t lRow) { return lRow < g_lNbHumans ? 1u : 0u; }

// ---- the game's menu functions: each records its name and the call ----

const char *g_szPendingMenuFunction;
int32_t g_lPendingMenuFunctionCalls;

namespace {
void fn_vPendingMenuFunction(const char *szName) {
  g_szPendingMenuFunction = szName;
  ++g_lPendingMenuFunctionCalls;
}
} // namespace

// clang-format off
#define MENU_PENDING_FUNCTION(NAME) void NAME(stMenuObject *) { fn_vPendingMenuFunction(#NAME); }
MENU_PENDING_FUNCTION(ExtraSoundOption)
MENU_PENDING_FUNCTION(GetExtraSoundOption)
#undef MENU_PENDING_FUNCTION
// clang-format on
