// Services of the menu system that the game flow uses; the stand-ins are in
// menus/menus_pending.cpp until the menus are built.
#pragma once
#include <cstdint>

#include "menus/menu_action.h"
#include "menus/menu_ops.h"

// 0 stay in the menus, 1 the sound options, 2 launch the race, 3 quit.
extern uint8_t g_ucMenuExitCode;
void Menu_fn_vResetState();
// The game's start of the menus until its menu data is built: answers as a player would
// (see menus_pending.cpp). The menu engine's own start takes the window and instance too.
bool Menu_fn_bInit(const char *szDescription, const char *szFolder, const char *szStartPage);
void Menu_fn_vClose();
void Menu_fn_vDisplayFrame();
// Loading screen of a race.
// Calls seen by the stand-in: menu starts, races chosen.
extern int32_t g_lPendingMenuStarts;
extern int32_t g_lPendingRacesChosen;
// Races the stand-in starts before it quits (1 unless asked for more).
extern int32_t g_lPendingMenuRaces;
// Human players of the race the stand-in chooses (1 unless asked for none).
extern int32_t g_lPendingMenuHumans;
// The game's menu functions of the dictionary not built yet: the name of the last one
// called and the number of calls.
extern const char *g_szPendingMenuFunction;
extern int32_t g_lPendingMenuFunctionCalls;

struct stMenuObject;
