// Stand-ins for the race subsystem until it is built.
//
// The least of the track cursor and a computer driver that only steers towards the
// ideal line, so that cars can be driven; the car the first view follows (car 0).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/error.h"
#include "core/input.h"
#include "core/ksbf.h"
#include "core/shell.h"
#include "race/race_pending.h"
#include "race/game_state.h"
#include "race/trackcursor.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/control.h"
#include "sim/damage_services.h"
#include "sim/object3d.h"
#include "sim/physics.h"
#include "sim/physics_race.h"
#include "sim/physics_util.h"

// ---- computer driver ----

// ---- services the computer drivers call ----

uint8_t g_bClassificationRefresh;

// ---- event actions, game phases, animation positions ----

uint8_t g_ucView0EnvDisplay = 0;

// ---- computer drivers, menus ----

void fn_vPrepareComputerDriversStart() {}
