// The input behaviour of the objects that the pointer can reach: the handlers each
// constructor installs (pointer move, button down and up at a point relative to the
// object, SetSelectable, SetHover, SetSelected, IsSelectable, CHECK's ticked-state query),
// and the operations they share (a TAB chosen, an edit begun or ended, a SLIDER pressed,
// a LISTBOX's hover line and shown lines).
//
// Object states (ucState): the button kinds GO, GOBACK, EDITBOX, SLIDER and ACTION go
// 0 pointable, 1 pointed at, 2 not selectable, 3 pressed (an EDITBOX: being edited); the
// toggle kinds RADIO, TAB and CHECK go 0 not selectable, 1 pointable, 2 pointed at, and
// keep their chosen or ticked state in bValidated.
#pragma once
#include <cstdint>

#include "menus/menu_kinds.h"

// The handlers of the object's kind (every slot the kind has none for is left null);
// ST.OBJECT, ST.VALUE, SCROLLTXT and the three INST kinds get none. GRAPH is not handled
// here.
void Menu_fn_vInstallObjectHandlers(stMenuObject *p_stObject);

// ---- button kinds ----
void Menu_fn_vGoMove(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vGoButtonDown(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vGoButtonUp(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vGoSetSelectable(stMenuObject *p_stObject, int32_t lFlag);
void Menu_fn_vGoSetHover(stMenuObject *p_stObject, int32_t lFlag);
void Menu_fn_vGoSetSelected(stMenuObject *p_stObject, int32_t lFlag);
void Menu_fn_vGoBackMove(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vGoBackButtonDown(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vGoBackButtonUp(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vGoBackSetSelectable(stMenuObject *p_stObject, int32_t lFlag);
void Menu_fn_vGoBackSetHover(stMenuObject *p_stObject, int32_t lFlag);
void Menu_fn_vGoBackSetSelected(stMenuObject *p_stObject, int32_t lFlag);
void Menu_fn_vActionMove(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vActionButtonDown(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vActionButtonUp(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vActionSetSelectable(stMenuObject *p_stObject, int32_t lFlag);
void Menu_fn_vActionSetHover(stMenuObject *p_stObject, int32_t lFlag);
void Menu_fn_vActionSetSelected(stMenuObject *p_stObject, int32_t lFlag);
// True in state 0 (pointable).
bool Menu_fn_bButtonIsSelectable(stMenuObject *p_stObject);

// ---- EDITBOX ----
void Menu_fn_vEditBoxMove(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vEditBoxButtonDown(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vEditBoxButtonUp(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vEditBoxSetSelectable(stMenuObject *p_stObject, int32_t lFlag);
void Menu_fn_vEditBoxSetHover(stMenuObject *p_stObject, int32_t lFlag);
// Begins an edit (from state 1: state 3, the caret cell appended and the caret shown at
// it, the box becomes g_p_stMenuEditObject) or ends it (state 3 back to 1, caret hidden,
// no edit object). Nothing in state 0.
void Menu_fn_vEditBoxEdit(stMenuObject *p_stObject, int32_t lFlag);

// ---- SLIDER ----
void Menu_fn_vSliderMove(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vSliderButtonDown(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vSliderButtonUp(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vSliderSetSelectable(stMenuObject *p_stObject, int32_t lFlag);
void Menu_fn_vSliderSetHover(stMenuObject *p_stObject, int32_t lFlag);
// On: from state 1 to 3 with the validate sound; off: from state 3 to 0.
void Menu_fn_vSliderPress(stMenuObject *p_stObject, int32_t lFlag);
// The knob's hit test: x0 <= x <= x1 and y0 <= y <= y3 of the quad's corners
// (x0, y0), (x1, y1), (x2, y2), (x3, y3).
bool Menu_fn_bPointInQuad(int32_t lX, int32_t lY, const float *a8_fQuad);

// ---- toggle kinds ----
void Menu_fn_vToggleSetSelectable(stMenuObject *p_stObject, int32_t lFlag);
// True in state 1 (pointable).
bool Menu_fn_bToggleIsSelectable(stMenuObject *p_stObject);
void Menu_fn_vRadioMove(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vRadioButtonDown(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vRadioButtonUp(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vRadioSetHover(stMenuObject *p_stObject, int32_t lFlag);
void Menu_fn_vRadioSetSelected(stMenuObject *p_stObject, int32_t lFlag);
void Menu_fn_vTabMove(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vTabButtonDown(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vTabButtonUp(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vTabSetHover(stMenuObject *p_stObject, int32_t lFlag);
// On: chosen when pointed at and not chosen yet; off: no longer chosen.
void Menu_fn_vTabValidate(stMenuObject *p_stObject, int32_t lFlag);
void Menu_fn_vCheckMove(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vCheckButtonDown(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vCheckButtonUp(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vCheckSetHover(stMenuObject *p_stObject, int32_t lFlag);
void Menu_fn_vCheckSetSelected(stMenuObject *p_stObject, int32_t lFlag);
// The ticked state (bValidated).
bool Menu_fn_bCheckIsTicked(stMenuObject *p_stObject);

// ---- LISTBOX ----
void Menu_fn_vListBoxMove(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vListBoxButtonDown(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vListBoxButtonUp(stMenuObject *p_stObject, int32_t lX, int32_t lY);
void Menu_fn_vListBoxSetSelectable(stMenuObject *p_stObject, int32_t lFlag);
void Menu_fn_vListBoxSetHover(stMenuObject *p_stObject, int32_t lFlag);
// Always true.
bool Menu_fn_bListBoxIsSelectable(stMenuObject *p_stObject);
// lHoverLine = n; every shown line that is not disabled is 2 when it is line n, else 1.
void Menu_fn_vSetListHoverLine(stMenuListBoxObject *p_stList, int32_t lLine);
// On: the shown lines' selected flags follow the current line; off: all cleared.
void Menu_fn_vMarkShownLines(stMenuListBoxObject *p_stList, int32_t lFlag);
