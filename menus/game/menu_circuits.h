// The circuit pages: the circuit of a single race, the circuit list of a custom
// championship, the bend types; and the race circuit list kept in step with the game mode.
// The dictionary functions are declared in menus/menu_functions.h.
#pragma once

struct stMenuObject;

// Shows every remembered bend-type button again (those not remembered are skipped).
void fn_vRefreshBendTypeButtons();
// RADIO: bend types 0-2, 3-5, 6-8. In the group: selected, area 10231 active and areas
// 10234 and 10235 inactive; otherwise only not selected.
void fn_vShowBendGroupA(stMenuObject *p_stObject);
void fn_vShowBendGroupB(stMenuObject *p_stObject);
void fn_vShowBendGroupC(stMenuObject *p_stObject);
// LISTBOX: the circuit of the current line joins the race circuit list; the line is
// disabled and no longer selected.
void fn_vAddSelectedCircuit(stMenuObject *p_stObject);
// LISTBOX, remembered: the line of each race circuit (by display name) is disabled; at the
// first circuit without a line the list has no current line and the walk stops.
void fn_vMarkSelectedCircuits(stMenuObject *p_stObject);
// Refilled from the first circuits of the table when asked (and the bend type reset), then
// made to fit the game mode: one circuit, or every circuit for the championships.
void fn_vBuildRaceCircuitList(bool bRefill);
