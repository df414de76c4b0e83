// The race the launch runs: the one the menus chose, or, for races run without the menus
// (the race tool, the benchmarks and the race tests), one from the ini race settings.
#pragma once
#include <cstdint>

// Sets up a single race from the ini race settings ("Z9TMP_CIRCUIT", "Z9TMP_NBCONC",
// "Z9TMP_NBTOURS", the first player's car model "Z9TMP_KEY_PMODELE0"): the circuit list
// holds the chosen circuit only; lPlayers above 0 puts the first player at the back of the
// grid, else the computers race alone.
void fn_vChooseIniRace(int32_t lPlayers);

// Sets up the single race the menus chose: one human player, the circuit at the head of the
// race circuit list (the game mode's list when the menus composed none), the computer
// drivers of the competitor count, and laps = the circuit's laps x the race options' race
// length percent / 100 (at least one). The player keeps the grid slot and driver the menus
// gave him; without one he races from slot 0 in the roster driver of his car model.
void fn_vChooseMenuRace();

// ---- Races without the menus ----
// The race tool, the benchmarks and the race and sound tests run races without the menus:
// while this is on, each start of the menus in the game loop answers at once as a click
// would, "Race" while fewer than lRaces races have been launched, then "Quit"; the launch
// then chooses the race from the ini race settings (fn_vChooseIniRace). lHumans 0 lets the
// computers race alone, else one human player races.
void fn_vRaceWithoutMenus(int32_t lRaces, int32_t lHumans);
// Off again: the game loop starts the menus.
void fn_vRaceWithMenus();
bool fn_bRacesWithoutMenus();
// What the game loop does in place of the menus' start while races run without them:
// counts the start, sets the menus' exit code (2 the race, 3 quit) and queues the click
// that the next menu frame hands over.
void fn_vStartWithoutMenus();
// The starts answered and the races launched since fn_vRaceWithoutMenus.
extern int32_t g_lStartsWithoutMenus;
extern int32_t g_lRacesChosenWithoutMenus;
