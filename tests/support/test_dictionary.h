// Dictionaries loaded by tests. The game loads each of its dictionaries once, into its game
// block, for the life of the process; a test loads them again and again. Each load made
// here takes a memory block of its own, and gives back the block of the load before into
// the same dictionary, so nothing is lost to the leak check.
#pragma once
#include <cstddef>

#include "core/dict.h"

// DIC_fn_vLoad into a fresh block of ulBlockSize bytes; the caller's memory mode is kept.
void TST_fn_vLoadDictionary(stDictionary *p_stDictionary, const char *szBaseName, size_t ulBlockSize = 4u << 20);
