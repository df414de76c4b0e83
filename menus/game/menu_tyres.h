// The tyre page of the garage: the set of tyres fitted with each of the current player's
// two set-ups (field lTireType of his set-up pages: an index into his sets, 7 the wet set,
// -1 none while a set is replaced), chosen new (types A to D, or W the wet set) or used
// from his stock of at most seven dry sets when the tyre limit is on. The sets are the
// player's records of race/player_setups.h. The dictionary functions are declared in
// menus/menu_functions.h.
#pragma once
#include <cstdint>

struct stTireSet;

constexpr int32_t C_lNbMaxDrySets = 7;

// The highest usage of the set's four wheels.
int32_t fn_lGetTireSetMaxUsage(const stTireSet *p_stSet);
// No usage on any wheel and no lap run.
bool fn_bIsTireSetNew(const stTireSet *p_stSet);
// The current player's used sets of that type that can be fitted: sets of the list of
// that type, except the edited set-up's and the other set-up's while it is new.
int32_t fn_lCountUsedTireSets(int32_t lType);
// The least worn of them (the first on equal wear); -1 when none.
int32_t fn_lFindBestUsedTireSet(int32_t lType);
// Copies the current player's set lSource over his set lDestination.
void fn_vCopyTireSet(int32_t lDestination, int32_t lSource);
// -1 when the tyre limit is off; else 7 minus the dry sets of the list, the new sets
// fitted with the two set-ups not counted.
int32_t fn_lGetNbNewTireSetsLeft();
// With the tyre limit on, takes the new dry set of set-up lSetup out of the list (the
// other set-up's index following the sets that move down); a set both set-ups share is
// kept when bKeep is set, else the other set-up loses it too.
void fn_vReleaseNewTireSet(int32_t lSetup, bool bKeep);
// A new set of that type (4 the wet set) fitted with the edited set-up.
void fn_vTakeNewTireSet(int32_t lType);
// The least worn used set of that type fitted with the edited set-up.
void fn_vTakeUsedTireSet(int32_t lType);
// The fill fraction of a used-set wear gauge: (100 - wear of the best used set of that
// type) / 100, 0 when the tyre limit is off or there is none.
float fn_fUsedSetGauge(int32_t lType);
// The fill fraction of a wheel's gauge (0 front left, 1 front right, 2 rear left, 3 rear
// right) for the fitted set; false while the edited set-up has no set.
bool fn_bWheelGauge(int32_t lWheel, float *p_fFraction);
// Shows every remembered object of the page again.
void fn_vRefreshTirePage63();
