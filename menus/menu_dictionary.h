// The menu function dictionary: the names scripts give their Get, Set, Call and RemoteCall
// functions, bound to the game's functions. One writable table in slot order, closed by a
// record whose function is null; the sound-option panel copies its own records over its
// start while its menu runs (the game loop saves and restores the table around it).
#pragma once
#include <cstddef>
#include <cstdint>

#include "menus/menu_action.h"
#include "menus/menu_script.h"

// One record: the function (null ends the table) and its name, NUL-padded.
struct stMenuFunctionEntry {
  tdpfnMenuFunction p_fnFunction;
  char szName[C_ulMenuNameSize];
};

constexpr int32_t C_lMenuNbFunctions = 604;
// The table: 604 records and the terminator.
extern stMenuFunctionEntry g_a_stMenuFunctions[C_lMenuNbFunctions + 1];

// The number of records up to and including the first one with a null function.
int32_t Menu_fn_lCountFunctionRecords(const stMenuFunctionEntry *a_stTable);
// The byte size of a table: its records up to and including the terminator times the
// size of a record.
size_t Menu_fn_ulFunctionTableSize(const stMenuFunctionEntry *a_stTable);

// The function of the first record whose name equals szName exactly, the scan ending at
// the first record with a null function; null for a null name or when none matches.
tdpfnMenuFunction Menu_fn_p_fnFindFunction(const char *szName);
