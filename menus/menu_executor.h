// The action executor: carries out one action of a list for the acting object, the object
// whose event runs the list. Verbs that name an object find it on the current page by
// object id and area id; a missing area (warning 10) or object (warning 9) drops the
// action and the list goes on. The object operations (menus/menu_ops.h) do the work.
//
//   Menu_fn_vExecuteAction(action, acting object) is declared in menus/menu_services.h.
#pragma once
#include <cstdint>

struct stMenuObject;

// ScrollText on its own: a SCROLLTXT or INST.SCROLLTXT target scrolled by lPixels, or,
// when the acting object is a SLIDER, by the knob's last drag step; other targets are
// ignored. The text moves by whole line steps while dragged.
void Menu_fn_vScrollTextAction(stMenuObject *p_stTarget, stMenuObject *p_stActing, int32_t lPixels);
