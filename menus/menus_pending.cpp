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

// ---- the game's menu functions not built yet: none is left; a stand-in records its name
// and the call here ----

const char *g_szPendingMenuFunction;
int32_t g_lPendingMenuFunctionCalls;
