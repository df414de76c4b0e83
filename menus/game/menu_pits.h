// The fuel and pit-stop page of the garage: the fuel the car starts with (the edited
// set-up of the player the pages show) and up to four planned stops of that player's pit
// plan, which only the race set-up has. The dictionary functions are declared in
// menus/menu_functions.h.
#pragma once
#include <cstdint>

#include "core/maths.h"

// The fuel's bounds, 5.0 and 120.0 litres (16.16).
constexpr tdrReal C_rMenuFuelMin = 327680;
constexpr tdrReal C_rMenuFuelMax = 7864320;

// The largest number of stops the plan can have: 4, or fewer when the laps left after the
// last stop are too few.
int32_t fn_lMaxPitStops();
// Shows every remembered object of the page again.
void fn_vRefreshPitPage();
