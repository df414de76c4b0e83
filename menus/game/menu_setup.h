// The car set-up pages of the garage: the values they edit, which set-up of which player
// is edited, left/right symmetry and the page controls (race or before-race set-up, copies
// between the two, the defaults). The values are the players' set-up pages that the set-up
// reader fills and the race start applies to the cars (sim/setup.h): the pages edit those
// pages in place. The dictionary functions are declared in menus/menu_functions.h.
#pragma once
#include <cstdint>

#include "sim/setup.h"

// The menu values of one set-up: 37 signed 32-bit fields, numbered 0..36 in the order of
// the record (tyre set, damper steepness x4, anti-roll front/rear, bump x4, rebound x4,
// body angles x4, gears 1-6, steering angle, front brake share, fuel, wings front/rear,
// engine speed limit, ride heights front/rear, bump-stop lengths x4). Wheels in the order
// front right, rear right, front left, rear left.
using stCarSetupValues = stSetupPage;
constexpr int32_t C_lNbCarSetupFields = 37;
static_assert(sizeof(stCarSetupValues) == C_lNbCarSetupFields * sizeof(int32_t), "37 fields of 32 bits");

// [player][0 before race, 1 race, 2 defaults]: the set-up pages themselves.
inline stCarSetupValues (&g_a_stCarSetupValues)[2][3] = g_aa_stSetupPages;

// 1 while editing a right or left wheel also writes the other wheel of its axle.
extern uint8_t g_bSetupSymmetry;
// 4 when the race has no before-race set-up to choose (game modes 0, 1 and 6), else 0.
extern uint8_t g_ucBeforeRaceState;

// Field lField (0..36) of a set-up; null for a number outside the record.
int32_t *fn_p_lCarSetupField(stCarSetupValues *p_stValues, int32_t lField);
// The set-up the pages edit: set-up g_lEditedSetup (0 or 1) of the player they show.
stCarSetupValues &fn_stEditedCarSetup();
// Field lField of the edited set-up (a scratch zero for a number outside the record).
int32_t &fn_lEditedSetupField(int32_t lField);
// The first and last field of a page's values (false for a page without values here).
bool fn_bSetupPageFields(int32_t lPage, int32_t *p_lFirst, int32_t *p_lLast);
// Copies a page's fields of the shown player from one of his set-ups to another.
void fn_vCopySetupPage(int32_t lPage, int32_t lFrom, int32_t lTo);

// Shows every remembered item of a page again, in the page's order.
void fn_vRefreshSetupPage64();
void fn_vRefreshSetupPage65();
void fn_vRefreshSetupPage66();
void fn_vRefreshSetupPage67();
void fn_vRefreshSetupPage68();
void fn_vRefreshSetupPage69();
void fn_vRefreshSetupPage71();
void fn_vRefreshSetupPage72();
void fn_vRefreshSetupPage73();
void fn_vRefreshSetupPage74();
