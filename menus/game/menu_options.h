// The game's menu functions of the display, sound and control pages, and the conventions
// every game menu function follows: the object kind tested first, a RADIO's Set writing
// only when its button is the chosen one, Gets showing the setting on their object.
// The dictionary functions themselves are declared in menus/menu_functions.h.
#pragma once
#include <cstdint>

struct stMenuObject;

// ---- conventions ----

// A RADIO whose button is the chosen one of its group.
bool GMenu_fn_bIsChosenRadio(const stMenuObject *p_stObject);
// The object's SetSelected (and SetSelectable) handler with the flag.
void GMenu_fn_vShowSelected(stMenuObject *p_stObject, bool bSelected);
void GMenu_fn_vShowSelectable(stMenuObject *p_stObject, bool bSelectable);
// A RADIO Set: the chosen button writes its constant (true when it wrote).
bool GMenu_fn_bSetRadioLong(stMenuObject *p_stObject, int32_t *p_lSetting, int32_t lValue);
bool GMenu_fn_bSetRadioByte(stMenuObject *p_stObject, uint8_t *p_ucSetting, uint8_t ucValue);
// A SLIDER Get and Set over a range; the Set truncates toward zero. Other kinds: nothing
// (the Set returns false and leaves the setting).
void GMenu_fn_vShowOnSlider(stMenuObject *p_stObject, int32_t lValue, float fMin, float fMax);
bool GMenu_fn_bReadSlider(stMenuObject *p_stObject, int32_t *p_lSetting, float fMin, float fMax);
// An ST.VALUE Get: the value and its text with the object's decimals ("%.*f", 0..9);
// the empty form shows 0 and an empty text. Other kinds: nothing.
void GMenu_fn_vShowValue(stMenuObject *p_stObject, float fValue);
void GMenu_fn_vShowEmptyValue(stMenuObject *p_stObject);
// ST.VALUE bounds; nothing for another kind.
void GMenu_fn_vSetValueBounds(stMenuObject *p_stObject, float fMin, float fMax);
// An ST.VALUE Set: the value truncated toward zero (false for another kind).
bool GMenu_fn_bReadValue(const stMenuObject *p_stObject, int32_t *p_lSetting);
// An INST.ST.OBJECT Set with a name table: the code of the current instance's name, or
// false when the kind, the instance or the name does not match.
bool GMenu_fn_bReadInstanceCode(const stMenuObject *p_stObject, const char *const *a_szNames, const uint8_t *a_ucCodes,
                                uint8_t *p_ucCode);
// The matching Get: the instance bearing the code's name becomes current.
void GMenu_fn_vShowInstanceCode(stMenuObject *p_stObject, const char *const *a_szNames, const uint8_t *a_ucCodes,
                                uint8_t ucCode);
// The player whose settings the pages show, as an index of the two players' records.
int32_t GMenu_fn_lShownPlayer();
// Calls the object's own Get function with it (skipped for null or without one).
void GMenu_fn_vRefreshObject(stMenuObject *p_stObject);
// A text in capitals with the standard mapping of 'a'-'z'.
void GMenu_fn_vToCapitals(char *szOut, const char *szText, int32_t lOutSize);

// The control devices' names, closed by an empty entry, and their codes, closed by 0xFF.
extern const char *const g_a_szDeviceNames[];
extern const uint8_t g_a_ucDeviceCodes[];

// ---- kept options: the ini file's section of the game ----

// Writes the display, sound and control options and the current circuit to the ini file
// (when there is one); called when a page's values are committed.
void fn_vWriteKeptOptions();
// Reads them back at start-up: a missing key leaves its option, a value out of its range
// gives the option's default (flags and sounds on, volumes 100, resolution 0, keyboard,
// sensitivities and aids 0). The kept sounds set the sound engine's volume lines (0 for a
// kind that is off). The circuit is looked up by key name in the circuit table.
void fn_vReadKeptOptions();

// ---- the third resolution, which has no dictionary name ----
void fn_vSetResolutionMode3(stMenuObject *p_stObject);
void fn_vGetResolutionMode3(stMenuObject *p_stObject);
