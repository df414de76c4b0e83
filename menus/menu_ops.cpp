// Operations on the objects and areas of the current page: lookups, values and instances,
// list scrolling, scrolling texts, object texts, the partial image, states and areas, and
// the dictionary calls.
#include "menus/menu_ops.h"

#include <algorithm>
#include <cstdio>

#include "core/erm.h"
#include "menus/menu_2d.h"
#include "menus/menu_engine.h"
#include "menus/menu_kinds.h"
#include "menus/menu_ops_internal.h"

// Works on the objects and areas of g_p_stMenuCurrentPage. The lookups walk that page's areas and
// their objects by id and return null when nothing matches, and the operations taking a
// stMenuObject accept that null, so a lookup can be passed straight on. Where an operation depends
// on the kind, eKind is checked before the cast to the kind's record; another kind is either left
// alone silently or reported through the warning raised here. Changing a value or the current
// instance ends in a reprint of the object's own text buffer, which keeps number and text in step.
void Menu_fn_vRaiseOpsWarning(uint16_t uwError) {
  Erm_fn_vRaiseError(g_ucMenuScriptModuleId, uwError, C_uwMenuScriptFatalBelow);
}

// The buffer must hold C_lMenuValueTextSize characters; a longer number is cut there and still
// terminated. The precision is limited to 0 to 9 decimals, so 3.14159 prints as 3.14 with
// precision 2, and a precision of 12 prints nine decimals.
void Menu_fn_vPrintObjectValue(char *szText, float fValue, int32_t lPrecision) {
  if (szText == nullptr) return;
  std::snprintf(szText, C_lMenuValueTextSize, "%.*f", std::clamp(lPrecision, 0, 9), static_cast<double>(fValue));
}

// ============================================================================
// Lookups
// ============================================================================

stMenuArea *Menu_fn_p_stFindArea(int32_t lAreaId) {
  const stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  if (p_stPage == nullptr || p_stPage->a_p_stAreas == nullptr) return nullptr;
  for (int32_t n = 0; n < p_stPage->lNbAreas; ++n) {
    stMenuArea *p_stArea = p_stPage->a_p_stAreas[n];
    // Area slots can be null and are skipped. If two areas carry the same id, the one in the lower
    // slot is returned.
    if (p_stArea != nullptr && p_stArea->lId == lAreaId) return p_stArea;
  }
  return nullptr;
}

stMenuObject *Menu_fn_p_stFindObjectInArea(int32_t lObjectId, stMenuArea *p_stArea) {
  if (p_stArea == nullptr || p_stArea->a_p_stObjects == nullptr) return nullptr;
  for (int32_t k = 0; k < p_stArea->lNbObjects; ++k) {
    stMenuObject *p_stObject = p_stArea->a_p_stObjects[k];
    if (p_stObject != nullptr && p_stObject->lId == lObjectId) return p_stObject;
  }
  return nullptr;
}

// An unknown area id needs no test here, because the search within an area returns null for a null
// area.
stMenuObject *Menu_fn_p_stFindObject(int32_t lObjectId, int32_t lAreaId) {
  return Menu_fn_p_stFindObjectInArea(lObjectId, Menu_fn_p_stFindArea(lAreaId));
}

// The page is searched for the area first and that area is then searched again for the object, so
// the result is the same object that made the area match.
stMenuObject *Menu_fn_p_stFindObjectInPage(int32_t lObjectId) {
  stMenuArea *p_stArea = Menu_fn_p_stFindAreaOfObject(lObjectId);
  return Menu_fn_p_stFindObjectInArea(lObjectId, p_stArea);
}

// Areas are tried in slot order, so an object id present in several areas resolves to the first of
// them.
stMenuArea *Menu_fn_p_stFindAreaOfObject(int32_t lObjectId) {
  const stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  if (p_stPage == nullptr || p_stPage->a_p_stAreas == nullptr) return nullptr;
  for (int32_t n = 0; n < p_stPage->lNbAreas; ++n) {
    stMenuArea *p_stArea = p_stPage->a_p_stAreas[n];
    if (Menu_fn_p_stFindObjectInArea(lObjectId, p_stArea) != nullptr) return p_stArea;
  }
  return nullptr;
}

// ============================================================================
// Values and instances
// ============================================================================

namespace {

// Adds the step and holds the sum within the limits: with a range of 0 to 1, 0.75 plus 0.5 gives
// 1, and 0.75 minus 1 gives 0.
float fn_fClampedValue(float fValue, float fStep, float fMin, float fMax) {
  const float fNew = fValue + fStep;
  if (fNew >= fMax) return fMax;
  if (fNew <= fMin) return fMin;
  return fNew;
}

// The instance count and the current instance of the three instance kinds; false for
// another kind.
bool fn_bInstanceFields(stMenuObject *p_stObject, int32_t **pp_lCount, int32_t **pp_lCurrent) {
  // Hands back pointers into the object itself, so a write through them changes its current
  // instance. They are set only when the result is true.
  switch (p_stObject->eKind) {
  case eMenuKindInstStObject:
  case eMenuKindInstStValue: {
    // Both kinds are read through stMenuInstanceObject, which holds only while the INST.ST.VALUE
    // record derives from that type.
    auto *p_st = static_cast<stMenuInstanceObject *>(p_stObject);
    *pp_lCount = &p_st->lNbInstances;
    *pp_lCurrent = &p_st->lCurrent;
    return true;
  }
  case eMenuKindInstScrollText: {
    auto *p_st = static_cast<stMenuInstanceScrollTextObject *>(p_stObject);
    *pp_lCount = &p_st->lNbInstances;
    *pp_lCurrent = &p_st->lCurrent;
    return true;
  }
  default: return false;
  }
}

// The current instance of an INST.ST.VALUE, null when none is current or its record is missing.
stMenuInstance *fn_p_stCurrentInstance(stMenuInstanceValueObject *p_st) {
  // The index is checked before the array is read, which also covers -1. A null entry is returned
  // as it is, so callers need a single null test for every case.
  if (p_st->a_p_stInstance == nullptr || p_st->lCurrent < 0 || p_st->lCurrent >= p_st->lNbInstances) return nullptr;
  return p_st->a_p_stInstance[p_st->lCurrent];
}

// Applies a new current instance; an INST.ST.VALUE reprints its text from it.
void fn_vSetCurrentInstance(stMenuObject *p_stObject, int32_t *p_lCurrent, int32_t lIndex) {
  *p_lCurrent = lIndex;
  // The new index has to be stored before this call, since the formatter finds the instance
  // through lCurrent.
  if (p_stObject->eKind == eMenuKindInstStValue) Menu_fn_vFormatInstanceValue(p_stObject);
}

} // namespace

// A static value keeps its number in the object, while an INST.ST.VALUE keeps one in each instance
// and shares the limits, precision and text buffer among them. Only the current instance is
// changed.
void Menu_fn_vAddToObjectValue(stMenuObject *p_stObject, float fStep) {
  if (p_stObject == nullptr) return;
  if (p_stObject->eKind == eMenuKindStValue) {
    auto *p_st = static_cast<stMenuStaticValueObject *>(p_stObject);
    p_st->fValue = fn_fClampedValue(p_st->fValue, fStep, p_st->fMin, p_st->fMax);
    Menu_fn_vPrintObjectValue(p_st->szText, p_st->fValue, p_st->lPrecision);
    return;
  }
  if (p_stObject->eKind == eMenuKindInstStValue) {
    auto *p_st = static_cast<stMenuInstanceValueObject *>(p_stObject);
    // Mend: a current instance outside the instances (or without its record) is treated as none.
    stMenuInstance *p_stInstance = fn_p_stCurrentInstance(p_st);
    if (p_stInstance == nullptr) return;
    p_stInstance->fValue = fn_fClampedValue(p_stInstance->fValue, fStep, p_st->fMin, p_st->fMax);
    Menu_fn_vPrintObjectValue(p_st->szText, p_stInstance->fValue, p_st->lPrecision);
    return;
  }
  Menu_fn_vRaiseOpsWarning(C_uwMenuErrWrongKind);
}

// Without a current instance the text buffer keeps what it last held.
void Menu_fn_vFormatInstanceValue(stMenuObject *p_stObject) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindInstStValue) return;
  auto *p_st = static_cast<stMenuInstanceValueObject *>(p_stObject);
  const stMenuInstance *p_stInstance = fn_p_stCurrentInstance(p_st);
  if (p_stInstance != nullptr) Menu_fn_vPrintObjectValue(p_st->szText, p_stInstance->fValue, p_st->lPrecision);
}

// Moves relative to the current instance and stops at either end. An object whose current instance
// is -1 stays that way here; the two functions that take an index can give it one.
void Menu_fn_vIncrementObjectInstance(stMenuObject *p_stObject, stMenuObject *, int32_t lStep) {
  if (p_stObject == nullptr) return;
  int32_t *p_lCount = nullptr, *p_lCurrent = nullptr;
  if (!fn_bInstanceFields(p_stObject, &p_lCount, &p_lCurrent)) {
    Menu_fn_vRaiseOpsWarning(C_uwMenuErrWrongKind);
    return;
  }
  // Mend: an object without instances has no instance to make current.
  if (*p_lCurrent == -1 || *p_lCount <= 0) return;
  // The sum is taken in 64 bits so that a large step cannot overflow. With instance 2 of 5
  // current, a step of 10 gives 12 and ends at 4, and a step of -10 gives -8 and ends at 0.
  int64_t llNew = static_cast<int64_t>(*p_lCurrent) + lStep;
  if (llNew >= *p_lCount) llNew = *p_lCount - 1;
  if (llNew < 0) llNew = 0;
  fn_vSetCurrentInstance(p_stObject, p_lCurrent, static_cast<int32_t>(llNew));
}

// Takes an absolute index and ignores one out of range: with 5 instances, index 7 changes nothing,
// whereas the synchronising function would select 4.
void Menu_fn_vChangeObjectInstance(stMenuObject *p_stObject, stMenuObject *, int32_t lIndex) {
  if (p_stObject == nullptr) return;
  int32_t *p_lCount = nullptr, *p_lCurrent = nullptr;
  if (!fn_bInstanceFields(p_stObject, &p_lCount, &p_lCurrent)) {
    Menu_fn_vRaiseOpsWarning(C_uwMenuErrWrongKind);
    return;
  }
  if (lIndex < 0 || lIndex >= *p_lCount) return;
  fn_vSetCurrentInstance(p_stObject, p_lCurrent, lIndex);
}

// Takes an absolute index like the function above but brings it into range. Only -1 is treated as
// no request; another negative index, such as -3, selects instance 0.
void Menu_fn_vSyncObjectInstance(stMenuObject *p_stObject, stMenuObject *, int32_t lIndex) {
  if (p_stObject == nullptr) return;
  int32_t *p_lCount = nullptr, *p_lCurrent = nullptr;
  if (!fn_bInstanceFields(p_stObject, &p_lCount, &p_lCurrent)) {
    Menu_fn_vRaiseOpsWarning(C_uwMenuErrWrongKind);
    return;
  }
  // Mend: an object without instances has no instance to make current.
  if (lIndex == -1 || *p_lCount <= 0) return;
  // The count is above zero here, which std::clamp needs: its upper bound must not lie below its
  // lower one.
  fn_vSetCurrentInstance(p_stObject, p_lCurrent, std::clamp(lIndex, 0, *p_lCount - 1));
}

// ============================================================================
// Lists and scrolling texts
// ============================================================================

int32_t Menu_fn_lListRows(const stMenuListBoxObject *p_stList) {
  const int32_t lColumns = p_stList->lNbColumns;
  // Guards the division below. A partly filled last row counts as a row: 10 lines in 4 columns
  // give 2 full rows plus one, so 3.
  if (lColumns <= 0) return 0;
  return p_stList->lNbLines / lColumns + (p_stList->lNbLines % lColumns != 0 ? 1 : 0);
}

void Menu_fn_vScrollList(stMenuObject *p_stObject, int32_t lStep) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindListBox) return;
  auto *p_st = static_cast<stMenuListBoxObject *>(p_stObject);
  // A list without columns has no rows to scroll.
  if (p_st->lNbColumns <= 0) return;
  const int64_t llRows = Menu_fn_lListRows(p_st);
  const int64_t llNew = static_cast<int64_t>(p_st->lTopRow) + lStep;
  // A step that leads out of range is dropped whole, not shortened. With 10 rows the top row can
  // be 0 to 7, so a step of 3 from row 6 leaves the list at 6. A list of two rows or fewer never
  // moves.
  if (llNew >= llRows - 2 || llNew < 0) return;
  p_st->lTopRow = static_cast<int32_t>(llNew);
  // lNbLines counts entries, not rows, hence the multiplication by the columns. With 20 lines in 2
  // columns, 4 visible rows and top row 7, 6 entries remain out of room for 8, so 6 are shown.
  p_st->lNbShown = std::min(p_st->lNbLines - p_st->lTopRow * p_st->lNbColumns, p_st->lNbColumns * p_st->lNbRows);
}

namespace {

// bWordWrap and lScrollParam of the two scrolling-text kinds; false for another kind.
bool fn_bScrollFields(const stMenuObject *p_stObject, int32_t *p_bWordWrap, int32_t *p_lStep) {
  // The outputs are written only for the two matching kinds, which is why callers start them at 0.
  if (p_stObject == nullptr) return false;
  if (p_stObject->eKind == eMenuKindScrollText) {
    const auto *p_st = static_cast<const stMenuScrollTextObject *>(p_stObject);
    *p_bWordWrap = p_st->bWordWrap;
    *p_lStep = p_st->lScrollParam;
    return true;
  }
  if (p_stObject->eKind == eMenuKindInstScrollText) {
    const auto *p_st = static_cast<const stMenuInstanceScrollTextObject *>(p_stObject);
    *p_bWordWrap = p_st->bWordWrap;
    *p_lStep = p_st->lScrollParam;
    return true;
  }
  return false;
}

} // namespace

// Nonzero means the text scrolls vertically, as the move function below applies it. Zero is
// returned both for a horizontal text and for an object that is no scrolling text.
int32_t Menu_fn_lGetScrollTextDirection(const stMenuObject *p_stObject) {
  int32_t bWordWrap = 0, lStep = 0;
  return fn_bScrollFields(p_stObject, &bWordWrap, &lStep) ? bWordWrap : 0;
}

int32_t Menu_fn_lGetScrollTextStep(const stMenuObject *p_stObject) {
  int32_t bWordWrap = 0, lStep = 0;
  return fn_bScrollFields(p_stObject, &bWordWrap, &lStep) ? lStep : 0;
}

stMenuText *Menu_fn_p_stObjectTextRecord(const stMenuObject *p_stObject) {
  stMenu2DObject *p_st2D = p_stObject != nullptr ? p_stObject->stText.p_st2D : nullptr;
  // The kind must be tested before p_vData is cast, since only a text's data is a stMenuText.
  if (p_st2D == nullptr || p_st2D->ucKind != C_ucMenu2DText || p_st2D->p_vData == nullptr) return nullptr;
  auto *p_stText = static_cast<stMenuText *>(p_st2D->p_vData);
  // A record lacking either its extent or its box array counts as no text, so callers may use both
  // without testing them.
  return p_stText->a8_fExtent != nullptr && p_stText->a8_fBox != nullptr ? p_stText : nullptr;
}

void Menu_fn_vMoveScrollText(stMenuObject *p_stObject, int32_t lOffset) {
  int32_t bWordWrap = 0, lStep = 0;
  if (!fn_bScrollFields(p_stObject, &bWordWrap, &lStep)) return;
  stMenuText *p_stText = Menu_fn_p_stObjectTextRecord(p_stObject);
  if (p_stText == nullptr) return;
  const float fOffset = static_cast<float>(lOffset);
  // A word-wrapped text moves along the second axis and is measured again after the move; an
  // unwrapped one moves along the first axis and is not.
  if (bWordWrap != 0) {
    Menu_fn_vMoveTextBox(p_stText, 0.0f, fOffset);
    Menu_fn_lMeasureText(p_stText);
  } else {
    Menu_fn_vMoveTextBox(p_stText, fOffset, 0.0f);
  }
  // Drawn again into the page's frame, once the frame has been drawn into this run's buffer.
  if (g_stMenuRenderContext.p_uwBuffer != nullptr && g_stMenuRenderContext.p_uwBuffer == g_p_uwMenuFrameBuffer)
    Menu_fn_vDrawTextObject(&g_stMenuRenderContext, p_stObject->stText.p_st2D,
                            p_stText->ucFontKind == C_ucMenuFontBitmap ? 1 : 0);
}

// ============================================================================
// Texts and the partial image
// ============================================================================

char *Menu_fn_szSetObjectText(stMenuObject *p_stObject, char *szText) {
  // An edit box copies the string into its own buffer and returns null. Other kinds keep the
  // caller's pointer, so that string must stay valid while the object uses it, and return the
  // pointer it replaces.
  if (p_stObject == nullptr) return nullptr;
  if (p_stObject->eKind == eMenuKindEditBox) {
    auto *p_st = static_cast<stMenuEditBoxObject *>(p_stObject);
    // The saved copy is bounded by its buffer.
    std::snprintf(p_st->szSavedText, sizeof(p_st->szSavedText), "%s", szText != nullptr ? szText : "");
    if (p_st->stEditText.p_st2D != nullptr) Menu_fn_vSetTextString(p_st->stEditText.p_st2D, szText);
    return nullptr;
  }
  char *szPrevious = p_stObject->szText;
  p_stObject->szText = szText;
  if (p_stObject->stText.p_st2D != nullptr) Menu_fn_vSetTextString(p_stObject->stText.p_st2D, szText);
  return szPrevious;
}

// Shows part of a static object's sprite by clipping it: 1 shows the whole image and smaller
// fractions cut more from one side, chosen by ucStyle. The fraction is not clamped, so callers
// should pass 0 to 1.
void Menu_fn_vSetObjectReveal(stMenuObject *p_stObject, float fFraction) {
  if (p_stObject == nullptr || p_stObject->eKind != eMenuKindStObject) return;
  auto *p_st = static_cast<stMenuStaticObject *>(p_stObject);
  stMenu2DObject *p_stSprite = p_st->stGraphic.p_st2D;
  if (p_stSprite == nullptr || p_stSprite->ucKind != C_ucMenu2DSprite) return;
  const auto *p_stImage = static_cast<const stMenuImage *>(Menu_fn_p_vLoadData(p_stSprite));
  if (p_stImage == nullptr) return;
  // The quad is allocated on the first call and reused afterwards.
  if (p_stSprite->p_fClip == nullptr) {
    // Block allocations raise error 5 of the script module themselves when they fail.
    p_stSprite->p_fClip = static_cast<float *>(Menu_fn_p_vBlockAlloc(C_ucMenuListBlockId, 8 * sizeof(float)));
    if (p_stSprite->p_fClip == nullptr) return;
  }
  // The clip quad was allocated here, in the list block: it is the sprite's own.
  auto *a8_fQuad = const_cast<float *>(p_stSprite->p_fClip);
  const float fW = p_stImage->fWidth, fH = p_stImage->fHeight;
  // The full rectangle, centred on the sprite's position, is rebuilt on each call, because the
  // edges below are moved relative to it; otherwise successive calls would add up. A width of 100
  // at x 50 starts at 50 - 50 + 0.5 = 0.5.
  Menu_fn_vMakeRectangle(a8_fQuad, p_stSprite->stLocal.fX - fW * 0.5f + 0.5f, p_stSprite->stLocal.fY - fH * 0.5f + 0.5f,
                         fW, fH);
  // Scaling by the size less one leaves a strip one unit wide at fraction 0. With a height of 65,
  // fraction 0.25 cuts 0.75 * 64 = 48 and leaves 17.
  const float fVertical = (1.0f - fFraction) * (fH - 1.0f);
  const float fHorizontal = (1.0f - fFraction) * (fW - 1.0f);
  // The quad is four x, y pairs, so odd indices are y and even ones x. Each style moves the two
  // corners of one edge inwards, which relies on the corner order that Menu_fn_vMakeRectangle
  // writes.
  switch (p_st->ucStyle) {
  case 1:
    a8_fQuad[1] += fVertical;
    a8_fQuad[3] += fVertical;
    break;
  case 2:
    a8_fQuad[5] -= fVertical;
    a8_fQuad[7] -= fVertical;
    break;
  case 3:
    a8_fQuad[0] += fHorizontal;
    a8_fQuad[6] += fHorizontal;
    break;
  case 4:
    a8_fQuad[2] -= fHorizontal;
    a8_fQuad[4] -= fHorizontal;
    break;
  // Another style keeps the full rectangle as its clip, whatever the fraction.
  default: break;
  }
}

// ============================================================================
// States, areas and dictionary calls
// ============================================================================

void Menu_fn_vSetAreaActive(stMenuArea *p_stArea, int32_t lFlag) {
  if (p_stArea != nullptr) p_stArea->lActive = lFlag;
}

void Menu_fn_vActivateObject(stMenuObject *p_stObject, int32_t lFlag) {
  // The change is left to the object's own handler; an object without one ignores the request.
  if (p_stObject != nullptr && p_stObject->p_fnSetSelectable != nullptr)
    p_stObject->p_fnSetSelectable(p_stObject, lFlag);
}

void Menu_fn_vValidateObject(stMenuObject *p_stObject, int32_t lFlag) {
  if (p_stObject == nullptr || p_stObject->p_fnSetSelected == nullptr) return;
  p_stObject->p_fnSetSelected(p_stObject, lFlag);
  // Done after the handler, which therefore still sees the previous toggle object. The pointer is
  // cleared for either flag value, even if it referred to another check object.
  if (p_stObject->eKind == eMenuKindCheck) g_p_stMenuToggleObject = nullptr;
}

void Menu_fn_vSetGoToTarget(stMenuObject *p_stObject, int32_t lPageId) {
  if (p_stObject == nullptr) return;
  // Mend: only a GO object has a target page; another kind is left unchanged with warning 11.
  if (p_stObject->eKind != eMenuKindGo) {
    Menu_fn_vRaiseOpsWarning(C_uwMenuErrWrongKind);
    return;
  }
  // The page id is stored as given, without checking that such a page exists.
  static_cast<stMenuGoObject *>(p_stObject)->lTargetPage = lPageId;
}

void Menu_fn_vCallObjectFunction(tdpfnMenuFunction p_fnFunction, stMenuObject *p_stObject) {
  if (p_fnFunction != nullptr && p_stObject != nullptr) p_fnFunction(p_stObject);
}

// An object counts as having a mouse handler when its p_fnMove is set.
bool Menu_fn_bObjectHasMouseHandler(const stMenuObject *p_stObject) {
  return p_stObject != nullptr && p_stObject->p_fnMove != nullptr;
}
