/*
 * Holds the pages' shared set-up choice, which starts at 0.
 */
#include "menus/game/menu_records.h"

int32_t g_lEditedSetup;
