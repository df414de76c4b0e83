// The circuits of the game (the circuit table read at start-up, beside the roster) and the
// race circuit list the menus compose: pointers to table circuits in race order, entry 0
// the current circuit. Also the bend type the menus' bend page chooses.
#pragma once
#include <cstdint>

#include "core/maths.h"

constexpr int32_t C_lNbMaxCircuits = 32;
constexpr int32_t C_lCircuitTextSize = 32; // 31 characters and the end
// The key name of a circuit that is listed but cannot be chosen.
constexpr const char *C_szCircuitNotOffered = "NYI";

struct stCircuitDesc {
  int32_t lId;
  char szName[C_lCircuitTextSize];    // display name
  char szCountry[C_lCircuitTextSize]; // country
  char szKeyName[C_lCircuitTextSize]; // the circuit file's base name; "NYI" not offered
  int32_t lLaps;                      // laps of a full-length race, > 0
  tdrReal rLapLength;                 // 16.16 metres, > 0
};
extern stCircuitDesc g_a_stCircuitDesc[C_lNbMaxCircuits];
extern int32_t g_lNbCircuits;

// The circuit table file beside the roster (data kind 7, the roster's block format): the
// format word, the number of circuits (at most C_lNbMaxCircuits), then per circuit its id,
// display name, country and key name (texts of at most 31 characters), laps (> 0) and lap
// length (16.16 metres, > 0).
constexpr const char *C_szCircuitTableFile = "Circuits.BSS";
constexpr uint32_t C_ulCircuitTableFormatWord = 7;
// Reads the table into g_a_stCircuitDesc at the one-time initialisation. No file: no
// circuits (the race then takes its circuit from the ini race settings). A damaged file is
// the fatal file error naming it.
void fn_vReadCircuitTable();

// The race circuit list: room for every circuit of the table, no circuit twice.
extern stCircuitDesc *g_a_p_stRaceCircuits[C_lNbMaxCircuits];
extern int32_t g_lNbRaceCircuits;

// 0 Wide, 1 Parabolic, 2 FastTight, 3 Open, 4 Hairpin, 5 SlowTight, 6 DoubleEdge,
// 7 FastSlow, 8 Inans.
extern uint8_t g_ucBendType;
constexpr int32_t C_lNbBendTypes = 9;

// The circuit entries the race launch reads, filled from the race circuit list: entry i is
// race circuit i (key name, laps, lap length), the selected entry the current one (0).
// Nothing when the list is empty.
void fn_vFillCircuitEntriesFromRaceList();
