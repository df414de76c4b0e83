// The page builder's and the constructors' view of the loaded script: one field of the
// selected page, of an area placed in a slot of it, or of an object of that area. Paths
// are the menu folder followed by the stored name, in buffers of C_ulMenuPathSize.
// Slots and objects outside the page give 0, -1 or an empty path.
#pragma once
#include <cstdint>

#include "menus/menu_object.h"
#include "menus/menu_script.h"

// ---- areas ----
void Menu_fn_vGetAreaImagePath(char *szOut, int32_t lAreaSlot);
// No length is passed, so the caller must supply the whole array; the a8 prefix marks room for
// eight floats.
void Menu_fn_vGetAreaQuad(float *a8_fOut, int32_t lAreaSlot);
int32_t Menu_fn_lGetAreaNbObjects(int32_t lAreaSlot);
int32_t Menu_fn_lGetAreaLayer(int32_t lAreaSlot);
// lAreaSlot is a position in the selected page, so the same slot can give another id once another
// page is selected.
int32_t Menu_fn_lGetAreaId(int32_t lAreaSlot);
int32_t Menu_fn_lGetAreaNeighbour1(int32_t lAreaSlot);
int32_t Menu_fn_lGetAreaNeighbour2(int32_t lAreaSlot);
int32_t Menu_fn_lGetAreaNeighbour3(int32_t lAreaSlot);
int32_t Menu_fn_lGetAreaNeighbour4(int32_t lAreaSlot);
int32_t Menu_fn_lGetAreaBackgroundKey(int32_t lAreaSlot);
int32_t Menu_fn_lGetAreaActive(int32_t lAreaSlot);

// ---- the fields every object shares ----
uint8_t Menu_fn_ucGetObjectKind(int32_t lAreaSlot, int32_t lObject);
void Menu_fn_vGetObjectName(char *szOut, int32_t lAreaSlot, int32_t lObject);
// Coordinates come as floats here; the screen box below gives whole pixels instead.
void Menu_fn_vGetObjectQuad(float *a8_fOut, int32_t lAreaSlot, int32_t lObject);
// Whole pixels: left, top, right, bottom.
void Menu_fn_vGetObjectScreenBox(int32_t *a4_lOut, int32_t lAreaSlot, int32_t lObject);
// Fills an int32_t array marked a4, like the screen box, so one four-element buffer type serves
// all three box getters.
void Menu_fn_vGetTextBox(int32_t *a4_lOut, int32_t lAreaSlot, int32_t lObject);
void Menu_fn_vGetClipBox(int32_t *a4_lOut, int32_t lAreaSlot, int32_t lObject);
void Menu_fn_vGetTextFormat(int32_t *p_lOut, int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetObjectLayer(int32_t lAreaSlot, int32_t lObject);
void Menu_fn_vGetTextLayer(int32_t *p_lOut, int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetObjectId(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetObjectNeighbour1(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetObjectNeighbour2(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetObjectNeighbour3(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetObjectNeighbour4(int32_t lAreaSlot, int32_t lObject);
// An object outside the page gives 0, which is a null pointer here, so test the result before
// calling through it. The get and set accessors share one return type, so the compiler does not
// notice if they are swapped.
tdpfnMenuFunction Menu_fn_p_fnGetObjectGet(int32_t lAreaSlot, int32_t lObject);
tdpfnMenuFunction Menu_fn_p_fnGetObjectSet(int32_t lAreaSlot, int32_t lObject);
void Menu_fn_vGetSelectSound(int32_t *p_lOut, int32_t lAreaSlot, int32_t lObject);
void Menu_fn_vGetValidateSound(int32_t *p_lOut, int32_t lAreaSlot, int32_t lObject);
// An object outside the page also reads as false, so false alone does not prove that the object
// exists.
bool Menu_fn_bTextFromFile(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetTextIndex(int32_t lAreaSlot, int32_t lObject);
// Needs a buffer of C_ulMenuPathSize characters, as no size is passed; an empty string is the
// answer for an object outside the page.
void Menu_fn_vGetTextFilePath(char *szOut, int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetTextFileKey(int32_t lAreaSlot, int32_t lObject);
void Menu_fn_vGetFontKey(int32_t *p_lOut, int32_t lAreaSlot, int32_t lObject);
void Menu_fn_vGetFontPath(char *szOut, int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetFocusFlag(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetObjectFlag(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetObjectWord(int32_t lAreaSlot, int32_t lObject);
// Has neither an output parameter nor a return value, unlike the getters around it, so its effect
// lies in stored state.
void Menu_fn_vBuildFontPath(int32_t lAreaSlot, int32_t lObject);

// ---- graphic slots ----
void Menu_fn_vReleaseImageSlot(stMenuGraphicSlot *p_stSlot);
// Works on the graphic slot it is pointed to; this is not the lAreaSlot of the getters, which is a
// position in the page.
void Menu_fn_vReleaseTextSlot(stMenuGraphicSlot *p_stSlot);

// ---- instances, lines and the edit box ----
int32_t Menu_fn_lGetNbInstances(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetCurrentInstance(int32_t lAreaSlot, int32_t lObject);
// From here on the output pointer comes last, after the indices, while the object getters above
// take it first.
void Menu_fn_vGetInstanceText(int32_t lAreaSlot, int32_t lObject, int32_t lInstance, char *szOut);
void Menu_fn_vGetInstanceImageName(int32_t lAreaSlot, int32_t lObject, int32_t lInstance, char *szOut);
int32_t Menu_fn_lGetInstanceImageKey(int32_t lAreaSlot, int32_t lObject, int32_t lInstance);
bool Menu_fn_bIsListLineSelected(int32_t lAreaSlot, int32_t lObject, int32_t lLine);
uint8_t Menu_fn_ucGetListLineStyle(int32_t lAreaSlot, int32_t lObject, int32_t lLine);
bool Menu_fn_bInstanceTextFromFile(int32_t lAreaSlot, int32_t lObject, int32_t lInstance);
int32_t Menu_fn_lGetInstanceTextIndex(int32_t lAreaSlot, int32_t lObject, int32_t lInstance);
int32_t Menu_fn_lGetInstanceTextKey(int32_t lAreaSlot, int32_t lObject, int32_t lInstance);
void Menu_fn_vGetInstanceTextFile(int32_t lAreaSlot, int32_t lObject, int32_t lInstance, char *szOut);
// The output is an array of rows, each exactly C_ulMenuPathSize characters, so row 1 starts
// C_ulMenuPathSize bytes after row 0. Declare the caller's array with that second dimension; the
// a4 prefix marks four rows.
int32_t Menu_fn_lGetEditBoxImageNames(int32_t lAreaSlot, int32_t lObject, char (*a4_szOut)[C_ulMenuPathSize]);
// Plain integers in one array marked a4, in contrast to the rows of characters used for the names.
void Menu_fn_vGetEditBoxImageKeys(int32_t lAreaSlot, int32_t lObject, int32_t *a4_lOut);
int32_t Menu_fn_lGetEditBoxTextIndex(int32_t lAreaSlot, int32_t lObject);
int32_t Menu_fn_lGetEditBoxMaxLength(int32_t lAreaSlot, int32_t lObject);
uint8_t Menu_fn_ucGetEditBoxState(int32_t lAreaSlot, int32_t lObject);
// The edit box has its own font, layer, format and box getters, separate from the object getters
// of similar name; the argument order differs too.
void Menu_fn_vGetEditFontKey(int32_t lAreaSlot, int32_t lObject, int32_t *p_lOut);
void Menu_fn_vGetEditFontName(int32_t lAreaSlot, int32_t lObject, char *szOut);
void Menu_fn_vGetEditTextLayer(int32_t lAreaSlot, int32_t lObject, int32_t *p_lOut);
void Menu_fn_vGetEditTextFormat(int32_t lAreaSlot, int32_t lObject, int32_t *p_lOut);
void Menu_fn_vGetEditTextBox(int32_t lAreaSlot, int32_t lObject, int32_t *a4_lOut);
void Menu_fn_vGetEditClipBox(int32_t lAreaSlot, int32_t lObject, int32_t *a4_lOut);

// ---- the selected page ----
int32_t Menu_fn_lGetPageId();
// Takes no slot: the answer depends on which page is selected at the time of the call.
int32_t Menu_fn_lGetPageBackgroundKey();
// The buffer must hold C_ulMenuPathSize characters, as for the other paths.
void Menu_fn_vGetPageBackgroundPath(char *szOut);
int32_t Menu_fn_lGetPageNbAreas();
