// The game's menu functions that the menu function dictionary binds to its names: one
// declaration for each function of the list, each taking the menu object it runs for.
#pragma once
#include "menus/menu_function_list.h"

struct stMenuObject;

#define MENU_DECLARE_FUNCTION(NAME, FUNCTION) void FUNCTION(stMenuObject *p_stObject);
MENU_FUNCTION_LIST(MENU_DECLARE_FUNCTION)
#undef MENU_DECLARE_FUNCTION
