// What the object operations' files share among themselves.
#pragma once
#include <cstdint>

struct stMenuObject;
struct stMenuListBoxObject;
struct stMenuText;

// A warning of the menu script module (the menu goes on).
void Menu_fn_vRaiseOpsWarning(uint16_t uwError);
// "%.*f" of the value into a 100-byte value text, the decimals within 0..9; nothing without a text.
void Menu_fn_vPrintObjectValue(char *szText, float fValue, int32_t lPrecision);
// Rows of a LISTBOX: its lines over its lines per row, rounded up; 0 without columns.
int32_t Menu_fn_lListRows(const stMenuListBoxObject *p_stList);
// The text record of an object's text graphic, with its text rectangle and frame; null when
// it has none.
stMenuText *Menu_fn_p_stObjectTextRecord(const stMenuObject *p_stObject);
