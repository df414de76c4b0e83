// The menu functions of the race-option pages: breakdowns, damage, weather, competitors'
// skill, injuries, early start and rule limits (most of them fixed: their Gets show the
// default and lock the button), each player's driving options, the number of computer
// competitors and the player's start position; and the resets of these options and of the
// competitors when the game mode changes. The dictionary functions are declared in
// menus/menu_functions.h.
#pragma once
#include <cstdint>

struct stMenuObject;

// Player 1's driving options to their defaults (km/h, automatic, aids off but
// self-guiding); player 2's record is left as it is.
void fn_vResetDrivingOptions();
// The nine breakdown flags off, damage realistic.
void fn_vResetBreakdownOptions();
// Injuries off, the first further value 0, race length 10 %, sunny, realistic competitors.
void fn_vResetRaceConditions();
// Speed limit on; trial, qualification, car and tyre limits and early start off.
void fn_vResetRaceRules();
// Recomputes the competitor counts, the chosen drivers and the player's start position for
// the game mode; bFull first refills the chosen drivers from the roster.
void fn_vResetCompetitorsForGameMode(bool bFull);
// True when a human grid slot drives the roster driver with that number.
bool fn_bIsDriverOnHumanSlot(int32_t lDriver);
// True when the number is among the first g_lNbCompetitors chosen drivers.
bool fn_bIsDriverChosen(int32_t lDriver);
// The start position can be chosen: a single race, neither networked nor split screen.
bool fn_bOwnStartPosition();
// Forgets the remembered competitor-count and start-position fields.
void fn_vForgetRaceOptionObjects();

// ---- services of other subsystems ----

// The network game (net/multi_state.cpp):
// non-zero while the race is played over the network.
extern uint8_t g_ucNetworkGame;
