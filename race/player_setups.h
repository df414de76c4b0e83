// The human players' tyre sets and pit plans, and their car set-ups applied to their
// cars at the race start: what the set-up pages hold goes back into the mechanics.
#pragma once
#include <cstdint>

#include "core/maths.h"

// One set of four tyres: per wheel (front right, rear right, front left, rear left) its
// usage (percent of wear, 0 new) and the temperatures of the right, middle and left
// zones of the tread (16.16); the type (0 A, 1 B, 2 C, 3 D, 4 W the wet set); the laps run.
struct stTireWheel {
  int32_t lUsage;
  tdrReal a_rTemperature[3];
};
// Wear values of a set: one per tyre compound, at most four, each 100.0 when new.
constexpr int32_t C_lNbMaxWearValues = 4;
struct stTireSet {
  stTireWheel a_stWheel[4];
  uint8_t ucType;
  int32_t lLaps;
  int32_t lNbWear;
  tdrReal a_rWear[C_lNbMaxWearValues];
};
constexpr int32_t C_lNbTireSets = 8; // slots 0 to 6 the dry sets, 7 the wet set
constexpr int32_t C_lWetTireSet = 7;
constexpr uint8_t C_ucTireTypeWet = 4;

struct stPitPlan {
  int32_t lNbStops;     // 0 to 4
  tdrReal a_rAmount[4]; // fuel taken on at each stop, 16.16 litres
  int32_t a_lLap[4];    // lap of each stop
  tdrReal rAverageUse;  // 16.16 litres, written by nothing
};
constexpr int32_t C_lNbPitStopsMax = 4;
constexpr tdrReal C_rPitStopFuel = 100 * C_rOne;

struct stPlayerTireSets {
  stTireSet a_stSets[C_lNbTireSets];
  int32_t lNbDrySets;
  stPitPlan stPitPlan_;
};
extern stPlayerTireSets g_a_stPlayerTireSets[2];

// The players' compound of a tyre type: the table holds W, A, B, C, D in that order.
int32_t fn_lCompoundOfTireType(int32_t lType);
// A new set of a type: no laps, no usage, every zone at the start temperature of the
// type's compound.
void fn_vInitTireSet(stTireSet *p_stSet, int32_t lType);
// A player's sets after the set-up pages are read: two dry sets of type A in game modes
// 2 to 5 (before-race set-up on set 0, race set-up on set 1), else one (race set-up on
// set 0); with lWithReset the sets are filled anew. Then the pit plan of the race's laps.
void fn_vInitTyreSets(int32_t lWithReset, int32_t lPlayer);

// The race set-up page of each human player (one, two with split screen) applied to his
// car: tyres, springs, dampers, camber, gears, steering, brakes, fuel, engine limit,
// wings, ride heights; then the static loads and a reset of the car's dynamics.
void fn_vApplyPlayerSetups();

// Per wheel of the first player's set-up: the spring rate, and the travel limits and the
// bump-stop length divided by it (the value itself when the rate is 0).
extern int32_t g_aa_lSetupWheelTable[4][4];
void fn_vRefreshSetupWheelTable();

// The players' settings as the ghosts keep them: names, second names, car models and
// controls of the two human rows of the player-setup table, and five words of each
// player's race set-up.
struct stCopiedPlayerSettings {
  char a_szName[2][64];
  char a_szName2[2][64];
  char a_szCarModel[2][64];
  int32_t a_lControl[2];
  int32_t aa_lSetupWords[2][5];
};
extern stCopiedPlayerSettings g_stCopiedPlayerSettings;
extern uint8_t g_bPlayerSettingsCopied;
void fn_vCopyPlayerSettings();
