// Services of the menu system that the game flow uses; the stand-ins are in
// menus/menus_pending.cpp until the menus are built.
#pragma once
#include <cstdint>
#include <vector>

#include "menus/menu_action.h"
#include "menus/menu_ops.h"

struct stMenuFunctionEntry;

// 0 stay in the menus, 1 the sound options, 2 launch the race, 3 quit.
extern uint8_t g_ucMenuExitCode;
void Menu_fn_vResetState();
// The game's start of the menus until its menu data is built: answers as a player would
// (see menus_pending.cpp). The menu engine's own start takes the window and instance too.
bool Menu_fn_bInit(const char *szDescription, const char *szFolder, const char *szStartPage);
void Menu_fn_vClose();
void Menu_fn_vDisplayFrame();
void Menu_fn_vMouseMove(int32_t lX, int32_t lY);
void Menu_fn_vMouseButtonDown(int32_t lX, int32_t lY);
void Menu_fn_vMouseButtonUp(int32_t lX, int32_t lY);
// Loading screen of a race.
// The menus' option bytes the race reads: trajectory display, speed units of the players.
extern uint8_t g_ucMenuTrajectoryOption;
extern uint8_t g_a_ucMenuSpeedUnit[2];
extern uint8_t g_a_ucMenuAutomaticGearbox[2]; // each player's automatic-gearbox option
// Calls seen by the stand-in: menu starts, races chosen.
extern int32_t g_lPendingMenuStarts;
extern int32_t g_lPendingRacesChosen;
// Races the stand-in starts before it quits (1 unless asked for more).
extern int32_t g_lPendingMenuRaces;
// Human players of the race the stand-in chooses (1 unless asked for none).
extern int32_t g_lPendingMenuHumans;
// The menu function dictionary the stand-in searches (closed by a null function): the race
// choice ("ChooseIniRace") unless a test points it at a table of its own.
extern const stMenuFunctionEntry *g_p_stPendingMenuFunctions;
// The actions the stand-in executor was given, in order.
extern std::vector<stMenuAction> g_a_stPendingActionsRun;

struct stMenuObject;
// Pointer moves the stand-in was given, and the last point.
extern int32_t g_lPendingMouseMoves;
extern int32_t g_a_lPendingLastMove[2];
