// Action lists: the text-form readers of the EDITBOX lists, the dispatch of a text line to
// the reader of its kind and event, and the copies of one event's list for the run-time
// objects.
#include "menus/menu_action_lists.h"

#include "menus/menu_script.h"
#include "menus/menu_script_access.h"
#include "menus/menu_script_reader.h"

namespace {

// The list of an EDITBOX description at one of its three list positions; null for a
// description of another kind.
stMenuActionList *fn_p_stEditList(stMenuObjectDesc *p_stDesc, stMenuActionList stMenuEditDesc::*p_stField) {
  // The kind is tested before the cast, because the member pointer is only meaningful inside a
  // stMenuEditDesc; the three readers below hand the result on as it is, null included.
  if (p_stDesc == nullptr || p_stDesc->ucKind != eMenuKindEditBox) return nullptr;
  return &(Menu_fn_p_stKindDesc<stMenuEditDesc>(p_stDesc)->*p_stField);
}

// Makes a deep copy: the output gets records of its own and shares only the function pointers with
// the source. What *p_stOut held before is overwritten without being released.
void fn_vCopyRecords(const stMenuActionList *p_stFrom, stMenuActionList *p_stOut) {
  // The count is taken over even when it is 0 or negative: a source count of -3 gives a copy with
  // count -3 and null records, which the list's own rule reads as nothing to run.
  p_stOut->lNbActions = p_stFrom->lNbActions;
  p_stOut->p_stActions = nullptr;
  if (p_stFrom->lNbActions <= 0) return;
  // Mend: a description whose records were never allocated has nothing to copy; the copy is empty.
  if (p_stFrom->p_stActions == nullptr) {
    p_stOut->lNbActions = 0;
    return;
  }
  // One block for all the records, from the script allocator: a list of 4 actions asks for 4 *
  // sizeof(stMenuAction) bytes.
  p_stOut->p_stActions = static_cast<stMenuAction *>(
      Menu_fn_p_vScriptAlloc(sizeof(stMenuAction) * static_cast<size_t>(p_stFrom->lNbActions)));
  // With no records the count must go back to 0; otherwise a later run would index a null array.
  if (p_stOut->p_stActions == nullptr) {
    p_stOut->lNbActions = 0;
    return;
  }
  // Field by field, and only what the verb uses. SyncObjectInstance takes 2 operands, so
  // a_lOperand[2] of the copy is not written and keeps what the allocation left there. An unknown
  // verb takes 0 operands, so its number alone is copied.
  for (int32_t i = 0; i < p_stFrom->lNbActions; ++i) {
    const stMenuAction &stFrom = p_stFrom->p_stActions[i];
    stMenuAction &stTo = p_stOut->p_stActions[i];
    stTo.ucVerb = stFrom.ucVerb;
    const int32_t lOperands = Menu_fn_lVerbOperandCount(stFrom.ucVerb);
    // The operand count must stay within the 3 cells of a_lOperand; a new verb with more operands
    // needs a larger array first.
    for (int32_t k = 0; k < lOperands; ++k) stTo.a_lOperand[k] = stFrom.a_lOperand[k];
    // Call and RemoteCall count the function name as their one operand, so the loop above copies
    // cell 0 while the function itself travels in this separate field.
    if (stFrom.ucVerb == eMenuVerbCall || stFrom.ucVerb == eMenuVerbRemoteCall) stTo.p_fnCall = stFrom.p_fnCall;
  }
}

// The list of that description field when the kind is one the copier accepts.
template <class T>
const stMenuActionList *fn_p_stSourceList(int32_t lAreaSlot, int32_t lObject, uint8_t ucKind,
                                          stMenuActionList T::*p_stField) {
  // Looks the description up first; the result is null for a slot or object that has none, and
  // then the copier above it does nothing.
  const stMenuObjectDesc *p_stDesc = Menu_fn_p_stGetObjectDesc(lAreaSlot, lObject);
  // Mend: the list is read in the layout of the description's own kind only, never of another.
  if (p_stDesc == nullptr || p_stDesc->ucKind != ucKind) return nullptr;
  return &(Menu_fn_p_stKindDesc<T>(p_stDesc)->*p_stField);
}

// A null source leaves *p_stOut exactly as the caller had it, not emptied, so the caller must have
// set it to an empty list beforehand.
void fn_vCopyFrom(const stMenuActionList *p_stFrom, stMenuActionList *p_stOut) {
  if (p_stFrom != nullptr && p_stOut != nullptr) fn_vCopyRecords(p_stFrom, p_stOut);
}

} // namespace

// The three EDITBOX readers differ only in the member pointer they pass; parsing the keyword and
// its arguments is left to the shared text reader.
int32_t Menu_fn_lReadActionLine(stMenuObjectDesc *p_stDesc, const char *szKeyword, const char *const *a_szArgs,
                                int32_t lNbArgs) {
  return Menu_fn_lReadTextActionLine(fn_p_stEditList(p_stDesc, &stMenuEditDesc::stOnBeginEdit), szKeyword, a_szArgs,
                                     lNbArgs);
}

int32_t Menu_fn_lReadEndEditActionLine(stMenuObjectDesc *p_stDesc, const char *szKeyword, const char *const *a_szArgs,
                                       int32_t lNbArgs) {
  return Menu_fn_lReadTextActionLine(fn_p_stEditList(p_stDesc, &stMenuEditDesc::stOnEndEdit), szKeyword, a_szArgs,
                                     lNbArgs);
}

int32_t Menu_fn_lReadTextChangeActionLine(stMenuObjectDesc *p_stDesc, const char *szKeyword,
                                          const char *const *a_szArgs, int32_t lNbArgs) {
  return Menu_fn_lReadTextActionLine(fn_p_stEditList(p_stDesc, &stMenuEditDesc::stOnTextChange), szKeyword, a_szArgs,
                                     lNbArgs);
}

// ucKind picks the reader, while the EDITBOX readers check the kind stored in the description as
// well. If the two disagree, they get no list to fill.
int32_t Menu_fn_lDispatchActionLine(stMenuObjectDesc *p_stDesc, const char *szKeyword, const char *const *a_szArgs,
                                    int32_t lNbArgs, uint8_t ucKind, uint8_t ucEvent) {
  if (ucKind == eMenuKindEditBox) {
    switch (ucEvent) {
    case eMenuEventOnBeginEdit: return Menu_fn_lReadActionLine(p_stDesc, szKeyword, a_szArgs, lNbArgs);
    case eMenuEventOnEndEdit: return Menu_fn_lReadEndEditActionLine(p_stDesc, szKeyword, a_szArgs, lNbArgs);
    case eMenuEventOnTextChange: return Menu_fn_lReadTextChangeActionLine(p_stDesc, szKeyword, a_szArgs, lNbArgs);
    // An EDITBOX event other than its three ends here and never reaches the general reader below.
    default: return 0;
    }
  }
  return Menu_fn_lReadTextEventLine(p_stDesc, szKeyword, a_szArgs, lNbArgs, ucKind, ucEvent);
}

// Each kind keeps its stOnValidate in its own description type, so the case picks the member
// pointer and with it the type the description is read as. A kind not named here, SLIDER for
// example, leaves *p_stOut alone.
void Menu_fn_vCopyValidateList(int32_t lAreaSlot, int32_t lObject, stMenuActionList *p_stOut, uint8_t ucKind) {
  switch (ucKind) {
  case eMenuKindAction:
    fn_vCopyFrom(fn_p_stSourceList(lAreaSlot, lObject, ucKind, &stMenuActionDesc::stOnValidate), p_stOut);
    break;
  case eMenuKindCheck:
    fn_vCopyFrom(fn_p_stSourceList(lAreaSlot, lObject, ucKind, &stMenuCheckDesc::stOnValidate), p_stOut);
    break;
  case eMenuKindRadio:
    fn_vCopyFrom(fn_p_stSourceList(lAreaSlot, lObject, ucKind, &stMenuRadioDesc::stOnValidate), p_stOut);
    break;
  default: break;
  }
}

// Same scheme as the OnValidate copier, on the stOnInvalidate field; a kind added to one of the
// two switches normally belongs in both.
void Menu_fn_vCopyInvalidateList(int32_t lAreaSlot, int32_t lObject, stMenuActionList *p_stOut, uint8_t ucKind) {
  switch (ucKind) {
  case eMenuKindAction:
    fn_vCopyFrom(fn_p_stSourceList(lAreaSlot, lObject, ucKind, &stMenuActionDesc::stOnInvalidate), p_stOut);
    break;
  case eMenuKindCheck:
    fn_vCopyFrom(fn_p_stSourceList(lAreaSlot, lObject, ucKind, &stMenuCheckDesc::stOnInvalidate), p_stOut);
    break;
  case eMenuKindRadio:
    fn_vCopyFrom(fn_p_stSourceList(lAreaSlot, lObject, ucKind, &stMenuRadioDesc::stOnInvalidate), p_stOut);
    break;
  default: break;
  }
}

// Events that a single kind owns need no switch: the kind is tested once here and again against
// the description inside fn_p_stSourceList.
void Menu_fn_vCopyRepeatValidationList(int32_t lAreaSlot, int32_t lObject, stMenuActionList *p_stOut, uint8_t ucKind) {
  if (ucKind == eMenuKindAction)
    fn_vCopyFrom(fn_p_stSourceList(lAreaSlot, lObject, ucKind, &stMenuActionDesc::stOnRepeatValidation), p_stOut);
}

void Menu_fn_vCopyChangeInstanceList(int32_t lAreaSlot, int32_t lObject, stMenuActionList *p_stOut, uint8_t ucKind) {
  if (ucKind == eMenuKindListBox)
    fn_vCopyFrom(fn_p_stSourceList(lAreaSlot, lObject, ucKind, &stMenuListDesc::stOnChangeInstance), p_stOut);
}

void Menu_fn_vCopyBeginEditList(int32_t lAreaSlot, int32_t lObject, stMenuActionList *p_stOut, uint8_t ucKind) {
  if (ucKind == eMenuKindEditBox)
    fn_vCopyFrom(fn_p_stSourceList(lAreaSlot, lObject, ucKind, &stMenuEditDesc::stOnBeginEdit), p_stOut);
}

void Menu_fn_vCopyEndEditList(int32_t lAreaSlot, int32_t lObject, stMenuActionList *p_stOut, uint8_t ucKind) {
  if (ucKind == eMenuKindEditBox)
    fn_vCopyFrom(fn_p_stSourceList(lAreaSlot, lObject, ucKind, &stMenuEditDesc::stOnEndEdit), p_stOut);
}

void Menu_fn_vCopyTextChangeList(int32_t lAreaSlot, int32_t lObject, stMenuActionList *p_stOut, uint8_t ucKind) {
  if (ucKind == eMenuKindEditBox)
    fn_vCopyFrom(fn_p_stSourceList(lAreaSlot, lObject, ucKind, &stMenuEditDesc::stOnTextChange), p_stOut);
}

// Chooses by event first, and the copier then chooses by kind. A pair such as OnBeginEdit with
// CHECK gets as far as the copier and is dropped there; an event without a case is dropped here.
// Both leave *p_stOut untouched.
void Menu_fn_vCopyActionList(int32_t lAreaSlot, int32_t lObject, int32_t lEvent, stMenuActionList *p_stOut,
                             uint8_t ucKind) {
  switch (lEvent) {
  case eMenuEventOnValidate: Menu_fn_vCopyValidateList(lAreaSlot, lObject, p_stOut, ucKind); break;
  case eMenuEventOnInvalidate: Menu_fn_vCopyInvalidateList(lAreaSlot, lObject, p_stOut, ucKind); break;
  case eMenuEventOnRepeatValidation: Menu_fn_vCopyRepeatValidationList(lAreaSlot, lObject, p_stOut, ucKind); break;
  case eMenuEventOnChangeInstance: Menu_fn_vCopyChangeInstanceList(lAreaSlot, lObject, p_stOut, ucKind); break;
  case eMenuEventOnBeginEdit: Menu_fn_vCopyBeginEditList(lAreaSlot, lObject, p_stOut, ucKind); break;
  case eMenuEventOnEndEdit: Menu_fn_vCopyEndEditList(lAreaSlot, lObject, p_stOut, ucKind); break;
  case eMenuEventOnTextChange: Menu_fn_vCopyTextChangeList(lAreaSlot, lObject, p_stOut, ucKind); break;
  default: break;
  }
}
