// The couplings of a SLIDER with a list, a scrolling text or a value.
//
// R is the track's length along the slider's direction (end - start of y for a vertical
// slider, of x otherwise) and P the knob's coordinate along it. Each coupling checks the
// kinds of both objects (warning 11 and nothing written otherwise); a division by 0 (a
// single-row list, a track shorter than 1 where it is truncated, an empty range, a text
// the size of its frame, a track of length 0) changes nothing.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "menus/menu_kinds.h"
#include "menus/menu_ops.h"
#include "menus/menu_ops_internal.h"
#include "menus/menu_text.h"

namespace {

stMenuSliderObject *fn_p_stSlider(stMenuObject *p_stObject) {
  return p_stObject != nullptr && p_stObject->eKind == eMenuKindSlider ? static_cast<stMenuSliderObject *>(p_stObject)
                                                                       : nullptr;
}

float fn_fTrackLength(const stMenuSliderObject *p_st) {
  return p_st->bVertical != 0 ? p_st->fTrackEndY - p_st->fTrackStartY : p_st->fTrackEndX - p_st->fTrackStartX;
}

float &fn_rfKnob(stMenuSliderObject *p_st) { return p_st->bVertical != 0 ? p_st->fKnobY : p_st->fKnobX; }

// The truncation toward zero of a float as an integer, saturated to the 32-bit range (a
// value beyond it, or not a number, cannot be converted as such).
int32_t fn_lTruncate(float fValue) {
  if (!(fValue > -2147483648.0f)) return fValue < 0.0f ? INT32_MIN : 0;
  if (fValue >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(fValue);
}

bool fn_bIsScrollText(const stMenuObject *p_stObject) {
  return p_stObject != nullptr &&
         (p_stObject->eKind == eMenuKindScrollText || p_stObject->eKind == eMenuKindInstScrollText);
}

} // namespace

void Menu_fn_vSyncScrollList(stMenuObject *p_stSlider, stMenuObject *p_stList) {
  stMenuSliderObject *p_st = fn_p_stSlider(p_stSlider);
  if (p_st == nullptr || p_stList == nullptr || p_stList->eKind != eMenuKindListBox) {
    Menu_fn_vRaiseOpsWarning(C_uwMenuErrWrongKind);
    return;
  }
  auto *p_stBox = static_cast<stMenuListBoxObject *>(p_stList);
  const int32_t lTrack = fn_lTruncate(fn_fTrackLength(p_st));
  if (lTrack == 0 || p_stBox->lNbColumns <= 0) return;
  const int32_t lRows = Menu_fn_lListRows(p_stBox);
  const float fT = static_cast<float>(lRows - 1) * fn_rfKnob(p_st) * (1.0f / static_cast<float>(lTrack));
  const int32_t lK = fn_lTruncate(fT > 0.0f ? fT + 0.5f : fT - 0.5f);
  const int64_t llStep = std::llabs(static_cast<int64_t>(lK)) - p_stBox->lTopRow;
  if (llStep < INT32_MIN || llStep > INT32_MAX) return;
  Menu_fn_vScrollList(p_stBox, static_cast<int32_t>(llStep));
}

void Menu_fn_vSyncScrollText(stMenuObject *p_stSlider, stMenuObject *p_stText) {
  stMenuSliderObject *p_st = fn_p_stSlider(p_stSlider);
  if (p_st == nullptr || !fn_bIsScrollText(p_stText)) {
    Menu_fn_vRaiseOpsWarning(C_uwMenuErrWrongKind);
    return;
  }
  stMenuText *p_stRecord = Menu_fn_p_stObjectTextRecord(p_stText);
  const float fR = fn_fTrackLength(p_st);
  if (p_stRecord == nullptr || fR == 0.0f) return;
  float *a8_fText = p_stRecord->a8_fExtent;
  const float *a8_fFrame = p_stRecord->a8_fBox;
  const float fLeft = a8_fText[0], fTop = a8_fText[1], fRight = a8_fText[2], fBottom = a8_fText[5];
  // The text's own axis: a wrapped text scrolls vertically.
  const bool bVertical = Menu_fn_lGetScrollTextDirection(p_stText) != 0;
  const float fH =
      bVertical ? (fBottom - fTop) - (a8_fFrame[5] - a8_fFrame[1]) : (fRight - fLeft) - (a8_fFrame[2] - a8_fFrame[0]);
  const float fOffset = fH * fn_rfKnob(p_st) / fR;
  const float fWidth = fRight - fLeft + 1.0f, fHeight = fBottom - fTop + 1.0f;
  if (bVertical) Menu_fn_vMakeRectangle(a8_fText, fLeft, fOffset, fWidth, fHeight);
  else Menu_fn_vMakeRectangle(a8_fText, fOffset, fTop, fWidth, fHeight);
}

void Menu_fn_vSyncValue(stMenuObject *p_stSlider, stMenuObject *p_stValue) {
  stMenuSliderObject *p_st = fn_p_stSlider(p_stSlider);
  if (p_st == nullptr || p_stValue == nullptr || p_stValue->eKind != eMenuKindStValue) {
    Menu_fn_vRaiseOpsWarning(C_uwMenuErrWrongKind);
    return;
  }
  const float fR = fn_fTrackLength(p_st);
  if (fR == 0.0f) return;
  auto *p_stTarget = static_cast<stMenuStaticValueObject *>(p_stValue);
  p_stTarget->fValue = p_stTarget->fMin + (p_stTarget->fMax - p_stTarget->fMin) * fn_rfKnob(p_st) / fR;
}

void Menu_fn_vSyncSlider(stMenuObject *p_stObject, stMenuObject *p_stSlider) {
  stMenuSliderObject *p_st = fn_p_stSlider(p_stSlider);
  if (p_st == nullptr || p_stObject == nullptr) {
    Menu_fn_vRaiseOpsWarning(C_uwMenuErrWrongKind);
    return;
  }
  const float fR = fn_fTrackLength(p_st);
  switch (p_stObject->eKind) {
  case eMenuKindStValue: {
    const auto *p_stValue = static_cast<const stMenuStaticValueObject *>(p_stObject);
    const float fRange = p_stValue->fMax - p_stValue->fMin;
    if (fRange == 0.0f) return;
    fn_rfKnob(p_st) = (p_stValue->fValue - p_stValue->fMin) / fRange * fR;
    return;
  }
  case eMenuKindScrollText: {
    const stMenuText *p_stRecord = Menu_fn_p_stObjectTextRecord(p_stObject);
    if (p_stRecord == nullptr) return;
    const float *a8_fText = p_stRecord->a8_fExtent, *a8_fFrame = p_stRecord->a8_fBox;
    if (Menu_fn_lGetScrollTextDirection(p_stObject) != 0) {
      const float fDivisor = (a8_fText[1] - a8_fText[5]) - (a8_fFrame[1] - a8_fFrame[5]);
      if (fDivisor == 0.0f) return;
      fn_rfKnob(p_st) = fR * a8_fText[1] / fDivisor;
    } else {
      // The horizontal position does not take the frame's width off (as the text is placed).
      const float fDivisor = a8_fText[2] - a8_fText[0];
      if (fDivisor == 0.0f) return;
      fn_rfKnob(p_st) = fR * a8_fText[0] / fDivisor;
    }
    return;
  }
  case eMenuKindListBox: {
    const auto *p_stBox = static_cast<const stMenuListBoxObject *>(p_stObject);
    const int32_t lRows = Menu_fn_lListRows(p_stBox);
    if (lRows <= 1) return;
    const int64_t llP = static_cast<int64_t>(p_stBox->lTopRow) * fn_lTruncate(fR) / (lRows - 1);
    fn_rfKnob(p_st) = static_cast<float>(llP);
    return;
  }
  default: Menu_fn_vRaiseOpsWarning(C_uwMenuErrWrongKind); return;
  }
}
