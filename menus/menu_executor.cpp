// The action executor: one action of a list, for the acting object.
#include "menus/menu_executor.h"

#include <algorithm>
#include <cstdint>

#include "core/erm.h"
#include "menus/menu_kinds.h"
#include "menus/menu_ops.h"
#include "menus/menu_ops_internal.h"
#include "menus/menu_services.h"
#include "menus/menu_text.h"

namespace {

// A warning of the menu script module, any pending error cleared first.
void fn_vWarn(uint16_t uwError) {
  Erm_fn_vClearError(ERM_C_ulOwnerGame);
  Erm_fn_vRaiseError(g_ucMenuScriptModuleId, uwError, C_uwMenuScriptFatalBelow);
}

// The object of that id in the area of that id on the current page: warning 10 when the
// area is missing, 9 when the object is.
stMenuObject *fn_p_stTarget(int32_t lObjectId, int32_t lAreaId) {
  stMenuArea *p_stArea = Menu_fn_p_stFindArea(lAreaId);
  if (p_stArea == nullptr) {
    fn_vWarn(C_uwMenuErrNoArea);
    return nullptr;
  }
  stMenuObject *p_stObject = Menu_fn_p_stFindObjectInArea(lObjectId, p_stArea);
  if (p_stObject == nullptr) fn_vWarn(C_uwMenuErrNoObject);
  return p_stObject;
}

// The acting object's current instance (a LISTBOX: its current line); -1 for none and
// for kinds that have none.
int32_t fn_lCurrentInstance(const stMenuObject *p_stObject) {
  switch (p_stObject->eKind) {
  case eMenuKindInstStObject:
  case eMenuKindInstStValue: return static_cast<const stMenuInstanceObject *>(p_stObject)->lCurrent;
  case eMenuKindInstScrollText: return static_cast<const stMenuInstanceScrollTextObject *>(p_stObject)->lCurrent;
  case eMenuKindListBox: return static_cast<const stMenuListBoxObject *>(p_stObject)->lCurrent;
  default: return -1;
  }
}

// The scroll position (0..1) of a SCROLLTXT or INST.SCROLLTXT; null for other kinds.
float *fn_p_fScrollPosition(stMenuObject *p_stObject) {
  if (p_stObject->eKind == eMenuKindScrollText) return &static_cast<stMenuScrollTextObject *>(p_stObject)->fScrollSpeed;
  if (p_stObject->eKind == eMenuKindInstScrollText)
    return &static_cast<stMenuInstanceScrollTextObject *>(p_stObject)->fScrollSpeed;
  return nullptr;
}

int32_t fn_lTruncate(double d) {
  if (!(d > -2147483648.0 && d < 2147483648.0)) return d > 0.0 ? INT32_MAX : INT32_MIN;
  return static_cast<int32_t>(d);
}

// A pixel offset cut to a whole number of line steps (towards zero).
int32_t fn_lCutToStep(int32_t lPixels, int32_t lStep) {
  // Mend: a line step of 0 or less cuts nothing (no division by zero).
  if (lStep <= 0) return lPixels;
  return lPixels / lStep * lStep;
}

} // namespace

void Menu_fn_vScrollTextAction(stMenuObject *p_stTarget, stMenuObject *p_stActing, int32_t lPixels) {
  if (p_stTarget == nullptr || p_stActing == nullptr) return;
  float *p_fPosition = fn_p_fScrollPosition(p_stTarget);
  stMenuText *p_stText = p_fPosition != nullptr ? Menu_fn_p_stObjectTextRecord(p_stTarget) : nullptr;
  if (p_stText == nullptr) return;
  const float *a8_fExtent = p_stText->a8_fExtent, *a8_fBox = p_stText->a8_fBox;
  const bool bVertical = Menu_fn_lGetScrollTextDirection(p_stTarget) != 0;
  // The room the text has to move in, in pixels.
  const int32_t lRange =
      bVertical ? fn_lTruncate(a8_fExtent[5] - a8_fExtent[1] + 1.0f) - fn_lTruncate(a8_fBox[5] - a8_fBox[1] + 1.0f)
                : fn_lTruncate(a8_fExtent[2] - a8_fExtent[0] + 1.0f) - fn_lTruncate(a8_fBox[2] - a8_fBox[0] + 1.0f) + 1;
  if (p_stActing->eKind == eMenuKindSlider) {
    // A drag: the position follows the knob's last step, the text whole line steps.
    const auto *p_stSlider = static_cast<const stMenuSliderObject *>(p_stActing);
    const float fTrack = p_stSlider->bVertical != 0 ? p_stSlider->fTrackEndY - p_stSlider->fTrackStartY
                                                    : p_stSlider->fTrackEndX - p_stSlider->fTrackStartX;
    const int32_t lTrack = fn_lTruncate(fTrack);
    // Mend: a track shorter than a pixel moves nothing (no division by zero).
    if (lTrack == 0) return;
    const int32_t lLineStep = Menu_fn_lGetScrollTextStep(p_stTarget);
    const float fStep = static_cast<float>(p_stSlider->lDragDelta) / static_cast<float>(lTrack);
    const int32_t lOld = fn_lCutToStep(fn_lTruncate(static_cast<float>(lRange) * *p_fPosition), lLineStep);
    *p_fPosition -= fStep;
    const int32_t lNew = fn_lCutToStep(fn_lTruncate(static_cast<float>(lRange) * *p_fPosition), lLineStep);
    const int64_t llMove = static_cast<int64_t>(lOld) - lNew;
    Menu_fn_vMoveScrollText(p_stTarget, static_cast<int32_t>(std::clamp<int64_t>(llMove, INT32_MIN, INT32_MAX)));
    return;
  }
  // Mend: a text with no room to move keeps its position and place (no division by zero).
  if (lRange == 0) return;
  float fPosition = *p_fPosition + static_cast<float>(lPixels) / static_cast<float>(lRange);
  if (fPosition < 0.001f) fPosition = 0.0f;
  if (fPosition > 1.0f) fPosition = 1.0f;
  *p_fPosition = fPosition;
  Menu_fn_vMoveScrollText(p_stTarget, lPixels);
}

void Menu_fn_vExecuteAction(const stMenuAction *p_stAction, stMenuObject *p_stActing) {
  if (p_stAction == nullptr || p_stActing == nullptr) return;
  const int32_t *a_l = p_stAction->a_lOperand;
  stMenuObject *p_stTarget = nullptr;
  switch (p_stAction->ucVerb) {
  case eMenuVerbIncrementValue:
    // Found in one step: a missing area or object is the same warning.
    p_stTarget = Menu_fn_p_stFindObject(a_l[0], a_l[1]);
    if (p_stTarget == nullptr) {
      fn_vWarn(C_uwMenuErrNoObject);
      return;
    }
    Menu_fn_vAddToObjectValue(p_stTarget, static_cast<float>(a_l[2]));
    return;
  case eMenuVerbChangeObjectInstance:
    if ((p_stTarget = fn_p_stTarget(a_l[0], a_l[1])) != nullptr)
      Menu_fn_vChangeObjectInstance(p_stTarget, p_stActing, a_l[2]);
    return;
  case eMenuVerbIncrementObjectInstance:
    if ((p_stTarget = fn_p_stTarget(a_l[0], a_l[1])) != nullptr)
      Menu_fn_vIncrementObjectInstance(p_stTarget, p_stActing, a_l[2]);
    return;
  case eMenuVerbSyncObjectInstance:
    if ((p_stTarget = fn_p_stTarget(a_l[0], a_l[1])) != nullptr)
      Menu_fn_vSyncObjectInstance(p_stTarget, p_stActing, fn_lCurrentInstance(p_stActing));
    return;
  case eMenuVerbScrollList:
    if ((p_stTarget = fn_p_stTarget(a_l[0], a_l[1])) != nullptr) Menu_fn_vScrollList(p_stTarget, a_l[2]);
    return;
  case eMenuVerbScrollText:
    if ((p_stTarget = fn_p_stTarget(a_l[0], a_l[1])) != nullptr)
      Menu_fn_vScrollTextAction(p_stTarget, p_stActing, a_l[2]);
    return;
  case eMenuVerbSyncScrollList:
    if ((p_stTarget = fn_p_stTarget(a_l[0], a_l[1])) != nullptr) Menu_fn_vSyncScrollList(p_stActing, p_stTarget);
    return;
  case eMenuVerbSyncScrollText:
    if ((p_stTarget = fn_p_stTarget(a_l[0], a_l[1])) != nullptr) Menu_fn_vSyncScrollText(p_stActing, p_stTarget);
    return;
  case eMenuVerbSyncValue:
    if ((p_stTarget = fn_p_stTarget(a_l[0], a_l[1])) != nullptr) Menu_fn_vSyncValue(p_stActing, p_stTarget);
    return;
  case eMenuVerbSyncSlider:
    if ((p_stTarget = fn_p_stTarget(a_l[0], a_l[1])) != nullptr) Menu_fn_vSyncSlider(p_stActing, p_stTarget);
    return;
  case eMenuVerbActivateObject:
    if ((p_stTarget = fn_p_stTarget(a_l[0], a_l[1])) != nullptr) Menu_fn_vActivateObject(p_stTarget, a_l[2]);
    return;
  case eMenuVerbValidateObject:
    if ((p_stTarget = fn_p_stTarget(a_l[0], a_l[1])) != nullptr) Menu_fn_vValidateObject(p_stTarget, a_l[2]);
    return;
  case eMenuVerbActivateArea: {
    stMenuArea *p_stArea = Menu_fn_p_stFindArea(a_l[0]);
    if (p_stArea == nullptr) {
      fn_vWarn(C_uwMenuErrNoArea);
      return;
    }
    Menu_fn_vSetAreaActive(p_stArea, a_l[1]);
    return;
  }
  case eMenuVerbCall: Menu_fn_vCallObjectFunction(p_stAction->p_fnCall, p_stActing); return;
  case eMenuVerbRemoteCall:
    if ((p_stTarget = fn_p_stTarget(a_l[1], a_l[2])) != nullptr)
      Menu_fn_vCallObjectFunction(p_stAction->p_fnCall, p_stTarget);
    return;
  case eMenuVerbSetGoTo:
    if ((p_stTarget = fn_p_stTarget(a_l[0], a_l[1])) != nullptr) Menu_fn_vSetGoToTarget(p_stTarget, a_l[2]);
    return;
  // GoTo and GoBack take their commit flag from an operand no action line gives: 0.
  case eMenuVerbGoTo: Menu_fn_vGoTo(a_l[0], a_l[1], p_stActing); return;
  case eMenuVerbGoBack: Menu_fn_vGoBack(a_l[0], p_stActing); return;
  case eMenuVerbExit: Menu_fn_vExit(static_cast<uint8_t>(a_l[0])); return;
  default: return;
  }
}
