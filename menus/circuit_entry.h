// The circuit entries the race reads (name, lap count and lap length of each), filled by the
// launch from the circuits the menus chose (race/race_circuits.cpp).
#pragma once
#include <cstdint>

#include "core/maths.h"

constexpr int32_t C_lNbMaxCircuitEntries = 16;
struct stCircuitEntry {
  char szName[32];
  int32_t lLaps;
  tdrReal rLapLength;
};
extern stCircuitEntry g_a_stCircuitEntries[C_lNbMaxCircuitEntries];
extern int32_t g_lSelectedCircuit;
