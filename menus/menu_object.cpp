// The engine's page and pointer state.
#include "menus/menu_object.h"

stMenuPage *g_p_stMenuCurrentPage;
stMenuObject *g_p_stMenuHoverObject;
