// A race chosen without the menus: the race tool, the benchmarks and the race tests run
// races through it.
#pragma once
#include <cstdint>

// Sets up a single race from the ini race settings ("Z9TMP_CIRCUIT", "Z9TMP_NBCONC",
// "Z9TMP_NBTOURS", the first player's car model "Z9TMP_KEY_PMODELE0"): the circuit list
// holds the chosen circuit only; lPlayers above 0 puts the first player at the back of the
// grid, else the computers race alone.
void fn_vChooseIniRace(int32_t lPlayers);
