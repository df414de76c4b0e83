// Action lists of the object descriptions and of the run-time objects: the readers of the
// text form of the action lines, with their dispatch by kind and event, and the copy of
// one event's list from a loaded description into the run-time object being built.
#pragma once
#include <cstdint>

#include "menus/menu_action.h"

struct stMenuObjectDesc;

// One text action line into one list of an EDITBOX description: "NbActions" or
// "NbAction" with the count (records allocated from the script block), "Action" with the
// index, the verb name and its operands; other keywords change nothing. The keyword is
// compared exactly, the verb without regard to case. One reader per list: OnBeginEdit,
// OnEndEdit, OnTextChange. A description of another kind is left as it is. Returns 0.
int32_t Menu_fn_lReadActionLine(stMenuObjectDesc *p_stDesc, const char *szKeyword, const char *const *a_szArgs,
                                int32_t lNbArgs);
int32_t Menu_fn_lReadEndEditActionLine(stMenuObjectDesc *p_stDesc, const char *szKeyword, const char *const *a_szArgs,
                                       int32_t lNbArgs);
int32_t Menu_fn_lReadTextChangeActionLine(stMenuObjectDesc *p_stDesc, const char *szKeyword,
                                          const char *const *a_szArgs, int32_t lNbArgs);
// The reader of that kind and event: EDITBOX events 5, 6 and 7 above; RADIO 0 and 1,
// SLIDER 0, 1 and 3, LISTBOX 4, CHECK 0 and 1, ACTION 0, 1 and 2 through the script
// reader's own; any other pair does nothing. Returns 0.
int32_t Menu_fn_lDispatchActionLine(stMenuObjectDesc *p_stDesc, const char *szKeyword, const char *const *a_szArgs,
                                    int32_t lNbArgs, uint8_t ucKind, uint8_t ucEvent);

// Copies the list of one event of object lObject of the area in slot lAreaSlot of the
// selected page into *p_stOut (records of its own from the script block): the verb and
// the operands the verb takes, and the function of Call and RemoteCall. A count of 0 or
// less copies no records; a failed allocation leaves the count 0 (warning 5). A kind the
// event's copier does not accept, or OnDrag, copies nothing.
void Menu_fn_vCopyActionList(int32_t lAreaSlot, int32_t lObject, int32_t lEvent, stMenuActionList *p_stOut,
                             uint8_t ucKind);
// The copiers of each event: OnValidate and OnInvalidate for ACTION, CHECK and RADIO,
// OnRepeatValidation for ACTION, OnChangeInstance for LISTBOX, the three edit events for
// EDITBOX.
void Menu_fn_vCopyValidateList(int32_t lAreaSlot, int32_t lObject, stMenuActionList *p_stOut, uint8_t ucKind);
void Menu_fn_vCopyInvalidateList(int32_t lAreaSlot, int32_t lObject, stMenuActionList *p_stOut, uint8_t ucKind);
void Menu_fn_vCopyRepeatValidationList(int32_t lAreaSlot, int32_t lObject, stMenuActionList *p_stOut, uint8_t ucKind);
void Menu_fn_vCopyChangeInstanceList(int32_t lAreaSlot, int32_t lObject, stMenuActionList *p_stOut, uint8_t ucKind);
void Menu_fn_vCopyBeginEditList(int32_t lAreaSlot, int32_t lObject, stMenuActionList *p_stOut, uint8_t ucKind);
void Menu_fn_vCopyEndEditList(int32_t lAreaSlot, int32_t lObject, stMenuActionList *p_stOut, uint8_t ucKind);
void Menu_fn_vCopyTextChangeList(int32_t lAreaSlot, int32_t lObject, stMenuActionList *p_stOut, uint8_t ucKind);
