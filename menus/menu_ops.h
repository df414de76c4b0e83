// Operations on the objects and areas of the current page: lookups by id, values,
// instances, list scrolling, scrolling texts, object texts, slider couplings, states and
// areas, dictionary calls, page navigation and the menu sounds. The action executor runs
// them for the verbs of an action list; the input behaviour of the objects and the game's
// menu functions call them directly.
//
// A value or instance operation given an object of another kind raises warning 11 of the
// menu script module and changes nothing. Every successful page change (GoTo, GoBack,
// Exit) destroys the page that was current: its objects must not be used afterwards.
#pragma once
#include <cstdint>

#include "menus/menu_action.h"

struct stMenuObject;
struct stMenuArea;

// Script module warning: a menu sound handle names no loaded event.
constexpr uint16_t C_uwMenuErrSoundHandle = 12;
struct stMenuListBoxObject;

// ---- lookups: the current page only; null entries skipped; the first match wins ----

// The area with that id; null when none.
stMenuArea *Menu_fn_p_stFindArea(int32_t lAreaId);
// The object of that area with that id; null when none (or no area).
stMenuObject *Menu_fn_p_stFindObjectInArea(int32_t lObjectId, stMenuArea *p_stArea);
// The area by id, then the object in it; null when either is missing.
stMenuObject *Menu_fn_p_stFindObject(int32_t lObjectId, int32_t lAreaId);
// The first object with that id in any area, areas in order.
stMenuObject *Menu_fn_p_stFindObjectInPage(int32_t lObjectId);
// The first area that holds an object with that id.
stMenuArea *Menu_fn_p_stFindAreaOfObject(int32_t lObjectId);

// ---- values, instances, lists and texts ----

// ST.VALUE and INST.ST.VALUE: adds the step, clamped to the object's range, and prints
// the new value with the object's decimals.
void Menu_fn_vAddToObjectValue(stMenuObject *p_stObject, float fStep);
// INST.ST.VALUE: prints the current instance's value into the object's text.
void Menu_fn_vFormatInstanceValue(stMenuObject *p_stObject);
// INST.ST.OBJECT, INST.ST.VALUE and INST.SCROLLTXT; the acting object is not used.
// Increment: current + step, clamped to the instances (nothing while none is current).
void Menu_fn_vIncrementObjectInstance(stMenuObject *p_stObject, stMenuObject *p_stActing, int32_t lStep);
// Change: an index inside the instances becomes current; others are ignored.
void Menu_fn_vChangeObjectInstance(stMenuObject *p_stObject, stMenuObject *p_stActing, int32_t lIndex);
// Sync: -1 is ignored; another index, clamped to the instances, becomes current.
void Menu_fn_vSyncObjectInstance(stMenuObject *p_stObject, stMenuObject *p_stActing, int32_t lIndex);
// LISTBOX: moves the top row by the step when the new row stays below rows - 2; other
// kinds are ignored.
void Menu_fn_vScrollList(stMenuObject *p_stObject, int32_t lStep);
// LISTBOX: the number of lines shown from the current top row.
void Menu_fn_vUpdateListShownCount(stMenuListBoxObject *p_stList);
// SCROLLTXT and INST.SCROLLTXT: the scroll axis (1 vertical: a wrapped text) and the line
// step; 0 for other kinds.
int32_t Menu_fn_lGetScrollTextDirection(const stMenuObject *p_stObject);
int32_t Menu_fn_lGetScrollTextStep(const stMenuObject *p_stObject);
// SCROLLTXT and INST.SCROLLTXT: moves the text by whole pixels along its axis and draws
// it again.
void Menu_fn_vMoveScrollText(stMenuObject *p_stObject, int32_t lOffset);
// EDITBOX: the text is copied into the saved text and the edit text shows it (null is
// returned). Other kinds: the object's text pointer becomes szText (not copied) and the
// previous pointer is returned; the caller owns it.
char *Menu_fn_szSetObjectText(stMenuObject *p_stObject, char *szText);
// ST.OBJECT: shows its image only in part (fraction 0..1), wiped from the side its style
// names (1 top, 2 bottom, 3 left, 4 right); other kinds are ignored.
void Menu_fn_vSetObjectReveal(stMenuObject *p_stObject, float fFraction);

// ---- slider couplings (the acting object first) ----

// The target follows the slider: a LISTBOX's top row, a SCROLLTXT's text, an ST.VALUE's value.
void Menu_fn_vSyncScrollList(stMenuObject *p_stSlider, stMenuObject *p_stList);
void Menu_fn_vSyncScrollText(stMenuObject *p_stSlider, stMenuObject *p_stText);
void Menu_fn_vSyncValue(stMenuObject *p_stSlider, stMenuObject *p_stValue);
// The slider follows an ST.VALUE, a SCROLLTXT or a LISTBOX.
void Menu_fn_vSyncSlider(stMenuObject *p_stObject, stMenuObject *p_stSlider);

// ---- states, areas and dictionary calls ----

void Menu_fn_vSetAreaActive(stMenuArea *p_stArea, int32_t lFlag);
// The object's SetSelectable handler with the flag (nothing without one).
void Menu_fn_vActivateObject(stMenuObject *p_stObject, int32_t lFlag);
// The object's SetSelected handler with the flag (nothing without one); a CHECK then
// clears the toggle object.
void Menu_fn_vValidateObject(stMenuObject *p_stObject, int32_t lFlag);
// GO: the page it goes to.
void Menu_fn_vSetGoToTarget(stMenuObject *p_stObject, int32_t lPageId);
// Runs the function with the object when both are non-null.
void Menu_fn_vCallObjectFunction(tdpfnMenuFunction p_fnFunction, stMenuObject *p_stObject);

// ---- navigation ----

// Page -1: exit code 2 and the page destroyed. The current page: nothing. Another page:
// the values committed when asked, the current page pushed on the history, the new page
// built; a page that does not exist sets exit code 2 and the current page stays.
void Menu_fn_vGoTo(int32_t lPageId, int32_t lCommit, stMenuObject *p_stObject);
// The page popped from the history (an empty history: exit code 2, page destroyed).
void Menu_fn_vGoBack(int32_t lCommit, stMenuObject *p_stObject);
// Codes 1 to 3: stored as the exit code, the page destroyed; other codes are ignored.
void Menu_fn_vExit(uint8_t ucCode);
// The Set functions of every object of the page except GO, GOBACK and ACTION, in order;
// then the given object's own Set function when it is one of those three kinds.
void Menu_fn_vCommitPageValues(stMenuObject *p_stObject);

// ---- sound and queries ----

// Handle bank x 65536 + event, -1 for none: true when nothing is to be played or the
// event was sent, false when the handle names no loaded event.
bool Menu_fn_bPlayObjectSound(int32_t lHandle);
// True when the object's move handler is set.
bool Menu_fn_bObjectHasMouseHandler(const stMenuObject *p_stObject);
