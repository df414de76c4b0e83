// Services of the menu system that the game flow uses; the stand-ins are in
// menus/menus_pending.cpp until the menus are built.
#pragma once
#include <cstdint>

#include "menus/menu_action.h"
#include "menus/menu_ops.h"

// The game's menu functions of the dictionary not built yet: the name of the last one
// called and the number of calls.
extern const char *g_szPendingMenuFunction;
extern int32_t g_lPendingMenuFunctionCalls;

struct stMenuObject;
