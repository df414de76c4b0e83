// The garage's choice of player and set-up, shared by the game's menu pages: the human
// player whose settings the pages show (0 or 1) and the set-up they edit (0 before-race,
// 1 race) in the set-up pages of race/sim.
#pragma once
#include <cstdint>

#include "race/race_state.h" // g_lCurrentPlayer

extern int32_t g_lEditedSetup;
