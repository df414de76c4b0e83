// Stand-ins for the menu system until it is built: the circuit list.
#include "menus/circuit_entry.h"

stCircuitEntry g_a_stCircuitEntries[C_lNbMaxCircuitEntries];
int32_t g_lSelectedCircuit;
