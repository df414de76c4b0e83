// Keyboard focus walks: the arrow keys move the hovered object to the neighbour each
// object names in that direction, passing over objects that cannot be selected, or to the
// entry object of the area in that direction.
#pragma once

#include "menus/menu_object.h"

// The first selectable object with a pointer handler in an active area gets the focus.
void Menu_fn_vFocusFirst();
void Menu_fn_vFocusLeft();
void Menu_fn_vFocusRight();
void Menu_fn_vFocusUp();
void Menu_fn_vFocusDown();
// The walk of the four: from the hovered object in one direction.
void Menu_fn_vFocusMove(eMenuDirection eDirection);
