// The input behaviour of the objects: state changes, text colours, the two menu sounds,
// the action lists and the page changes of GO and GOBACK.
#include "menus/menu_behaviour.h"

#include <cstring>

#include "core/erm.h"
#include "menus/menu_2d.h"
#include "menus/menu_engine.h"
#include "menus/menu_ops.h"
#include "menus/menu_pointer.h"

namespace {

// Text colour n: only when the object highlights its text and has a text.
void fn_vTextColour(stMenuObject *p_st, int32_t bHighlightText, uint8_t ucColour) {
  // The text is tested before its 2D object, and a missing one of either is skipped, so the state
  // changes below can ask for a colour without checking first.
  if (bHighlightText != 0 && p_st->szText != nullptr && p_st->szText[0] != 0 && p_st->stText.p_st2D != nullptr)
    Menu_fn_vSetTextColourState(p_st->stText.p_st2D, ucColour);
}

void fn_vSelectSound(const stMenuObject *p_st) { Menu_fn_bPlayObjectSound(p_st->lSoundSelect); }
void fn_vValidateSound(const stMenuObject *p_st) { Menu_fn_bPlayObjectSound(p_st->lSoundValidate); }

// ---- GO, GOBACK and ACTION share their states and looks ----

template <class T> void fn_vButtonMove(stMenuObject *p_stObject) {
  // Acts only on the step from NotSelected to Selected. Further moves over the same object find it
  // Selected and return, so the select sound plays once per entry and a pressed object is not
  // disturbed.
  auto *p_st = static_cast<T *>(p_stObject);
  if (p_st->ucState != C_ucMenuButtonNotSelected) return;
  p_st->ucState = C_ucMenuButtonSelected;
  fn_vSelectSound(p_st);
  fn_vTextColour(p_st, p_st->bHighlightText, 0);
}

// Unlike the move handler it does not look whether the object is already Selected: each call with
// a nonzero flag plays the sound again. It also takes a Validated object back to Selected, after
// which the release handler finds nothing to do.
template <class T> void fn_vButtonSetHover(stMenuObject *p_stObject, int32_t lFlag) {
  auto *p_st = static_cast<T *>(p_stObject);
  if (p_st->ucState == C_ucMenuButtonNotSelectable) return;
  if (lFlag != 0) {
    p_st->ucState = C_ucMenuButtonSelected;
    fn_vSelectSound(p_st);
  } else {
    p_st->ucState = C_ucMenuButtonNotSelected;
  }
  fn_vTextColour(p_st, p_st->bHighlightText, 0);
}

// The press and release half of the state machine: Selected becomes Validated with the sound and
// colour 1, Validated goes back to Selected with colour 0. A press on an object that is not
// hovered, or a release of one not pressed, changes nothing.
template <class T> void fn_vButtonSetSelected(stMenuObject *p_stObject, int32_t lFlag) {
  auto *p_st = static_cast<T *>(p_stObject);
  if (p_st->ucState == C_ucMenuButtonNotSelectable) return;
  if (lFlag != 0) {
    if (p_st->ucState != C_ucMenuButtonSelected) return;
    p_st->ucState = C_ucMenuButtonValidated;
    fn_vValidateSound(p_st);
    fn_vTextColour(p_st, p_st->bHighlightText, 1);
  } else if (p_st->ucState == C_ucMenuButtonValidated) {
    // Back to Selected and not to NotSelected: the object is still the hovered one after the
    // release.
    p_st->ucState = C_ucMenuButtonSelected;
    fn_vTextColour(p_st, p_st->bHighlightText, 0);
  }
}

// Overwrites whatever state was there, so making a hovered or pressed object selectable again also
// drops its hover or press. Neither sound nor colour follows; the caller passes the state field
// because each kind has its own.
void fn_vButtonSetSelectable(stMenuObject *p_stObject, uint8_t *p_ucState, int32_t lFlag) {
  (void)p_stObject;
  *p_ucState = lFlag != 0 ? C_ucMenuButtonNotSelected : C_ucMenuButtonNotSelectable;
}

// ---- RADIO, TAB and CHECK ----

uint8_t *fn_p_ucToggleState(stMenuObject *p_st) {
  // The state sits in each derived type, so the kind decides the cast. Null for any other kind,
  // which every user of this function tests for before reading.
  switch (p_st->eKind) {
  case eMenuKindRadio: return &static_cast<stMenuRadioObject *>(p_st)->ucState;
  case eMenuKindTab: return &static_cast<stMenuTabObject *>(p_st)->ucState;
  case eMenuKindCheck: return &static_cast<stMenuCheckObject *>(p_st)->ucState;
  default: return nullptr;
  }
}

// The other members of a RADIO or TAB group: the objects at the first lNbGroup - 1
// indices of the group list in the area at that slot (indices outside it name nothing).
template <class tdFn>
void fn_vForOtherMembers(stMenuObject *p_stSelf, int32_t lAreaSlot, int32_t lNbGroup, const int32_t *a_lGroup,
                         tdFn fnEach) {
  // The page, its area table and the slot are checked first, so a slot of -1 from fn_lAreaSlotOf
  // simply visits nobody.
  const stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  if (p_stPage == nullptr || p_stPage->a_p_stAreas == nullptr || lAreaSlot < 0 || lAreaSlot >= p_stPage->lNbAreas)
    return;
  const stMenuArea *p_stArea = p_stPage->a_p_stAreas[lAreaSlot];
  if (p_stArea == nullptr || p_stArea->a_p_stObjects == nullptr) return;
  // lNbGroup counts the object itself, the list does not: a group of 4 reads a_lGroup[0] to
  // a_lGroup[2]. A group of 1 or 0 visits nobody, and the second bound keeps a larger count inside
  // the array.
  for (int32_t i = 0; i + 1 < lNbGroup && i < C_lMenuNbMaxGroup; ++i) {
    const int32_t lIndex = a_lGroup[i];
    if (lIndex < 0 || lIndex >= p_stArea->lNbObjects) continue;
    stMenuObject *p_stMember = p_stArea->a_p_stObjects[lIndex];
    // Members of another kind are passed over, which is what lets the callbacks cast a member to
    // the kind of p_stSelf.
    if (p_stMember == nullptr || p_stMember == p_stSelf || p_stMember->eKind != p_stSelf->eKind) continue;
    // The callback answers false to stop at once. That matters when it has run actions that
    // destroyed the page, since p_stArea and the group list would then be gone.
    if (!fnEach(p_stMember)) return;
  }
}

// The slot in the page of the area that holds the object (the TAB keeps none of its own).
int32_t fn_lAreaSlotOf(const stMenuObject *p_stObject) {
  // Searches area by area and compares pointers. The first area that holds the object wins, and -1
  // means that the current page does not have it.
  const stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  for (int32_t a = 0; p_stPage != nullptr && p_stPage->a_p_stAreas != nullptr && a < p_stPage->lNbAreas; ++a) {
    const stMenuArea *p_stArea = p_stPage->a_p_stAreas[a];
    for (int32_t o = 0; p_stArea != nullptr && p_stArea->a_p_stObjects != nullptr && o < p_stArea->lNbObjects; ++o)
      if (p_stArea->a_p_stObjects[o] == p_stObject) return a;
  }
  return -1;
}

// Runs a list of the object's; false when the page went during it (the object with it).
bool fn_bRunList(const stMenuActionList &stList, stMenuObject *p_stObject) {
  // The serial is read before the run because afterwards the object may no longer exist to ask.
  // With 7 before and 8 after, the answer is false, and the caller must not touch the object or
  // its page again.
  const uint32_t ulSerial = g_ulMenuPageSerial;
  Menu_fn_vRunActionList(&stList, p_stObject);
  return g_ulMenuPageSerial == ulSerial;
}

// ---- LISTBOX lines ----

template <class tdFn> void fn_vForShownLines(stMenuListBoxObject *p_st, tdFn fnEach) {
  // Visits the lines on display in rising order until the callback returns false; null entries are
  // skipped without a call.
  if (p_st->a_p_stLine == nullptr) return;
  const int64_t llFirst = static_cast<int64_t>(p_st->lTopRow) * (p_st->lNbColumns > 0 ? p_st->lNbColumns : 1);
  for (int64_t i = llFirst < 0 ? 0 : llFirst; i < llFirst + p_st->lNbShown && i < p_st->lNbLines; ++i) {
    stMenuListLine *p_stLine = p_st->a_p_stLine[i];
    if (p_stLine != nullptr && !fnEach(static_cast<int32_t>(i), p_stLine)) return;
  }
}

// A hover line of -1 means none and gives null. A line within range can still be a null entry, so
// callers test the result in both cases.
stMenuListLine *fn_p_stHoverLine(stMenuListBoxObject *p_st) {
  if (p_st->lHoverLine < 0 || p_st->lHoverLine >= p_st->lNbLines || p_st->a_p_stLine == nullptr) return nullptr;
  return p_st->a_p_stLine[p_st->lHoverLine];
}

} // namespace

// ============================================================================
// GO, GOBACK, ACTION
// ============================================================================

void Menu_fn_vGoMove(stMenuObject *p_st, int32_t, int32_t) { fn_vButtonMove<stMenuGoObject>(p_st); }
void Menu_fn_vGoSetHover(stMenuObject *p_st, int32_t lFlag) { fn_vButtonSetHover<stMenuGoObject>(p_st, lFlag); }
void Menu_fn_vGoSetSelected(stMenuObject *p_st, int32_t lFlag) { fn_vButtonSetSelected<stMenuGoObject>(p_st, lFlag); }
void Menu_fn_vGoSetSelectable(stMenuObject *p_st, int32_t lFlag) {
  fn_vButtonSetSelectable(p_st, &static_cast<stMenuGoObject *>(p_st)->ucState, lFlag);
}
// The press counts only while the object is hovered; it just sets the Validated state, and the
// page change waits for the release.
void Menu_fn_vGoButtonDown(stMenuObject *p_st, int32_t, int32_t) {
  if (static_cast<stMenuGoObject *>(p_st)->ucState == C_ucMenuButtonSelected) Menu_fn_vGoSetSelected(p_st, 1);
}
// Needs a press on the same object first: without the Validated state the release is ignored.
void Menu_fn_vGoButtonUp(stMenuObject *p_stObject, int32_t, int32_t) {
  auto *p_st = static_cast<stMenuGoObject *>(p_stObject);
  if (p_st->ucState != C_ucMenuButtonValidated) return;
  // The state is put back before the page change, since the page may take this object with it;
  // nothing reads p_st after that call.
  Menu_fn_vGoSetSelected(p_st, 0);
  Menu_fn_vGoTo(p_st->lTargetPage, p_st->bCommitOnGoTo, p_st);
}

void Menu_fn_vGoBackMove(stMenuObject *p_st, int32_t, int32_t) { fn_vButtonMove<stMenuGoBackObject>(p_st); }
void Menu_fn_vGoBackSetHover(stMenuObject *p_st, int32_t lFlag) { fn_vButtonSetHover<stMenuGoBackObject>(p_st, lFlag); }
void Menu_fn_vGoBackSetSelected(stMenuObject *p_st, int32_t lFlag) {
  fn_vButtonSetSelected<stMenuGoBackObject>(p_st, lFlag);
}
void Menu_fn_vGoBackSetSelectable(stMenuObject *p_st, int32_t lFlag) {
  fn_vButtonSetSelectable(p_st, &static_cast<stMenuGoBackObject *>(p_st)->ucState, lFlag);
}
void Menu_fn_vGoBackButtonDown(stMenuObject *p_st, int32_t, int32_t) {
  if (static_cast<stMenuGoBackObject *>(p_st)->ucState == C_ucMenuButtonSelected) Menu_fn_vGoBackSetSelected(p_st, 1);
}
// Follows the release of GO step by step: the state first, then the page change as the last use of
// the object.
void Menu_fn_vGoBackButtonUp(stMenuObject *p_stObject, int32_t, int32_t) {
  auto *p_st = static_cast<stMenuGoBackObject *>(p_stObject);
  if (p_st->ucState != C_ucMenuButtonValidated) return;
  Menu_fn_vGoBackSetSelected(p_st, 0);
  Menu_fn_vGoBack(p_st->bCommitOnGoTo, p_st);
}

void Menu_fn_vActionMove(stMenuObject *p_st, int32_t, int32_t) { fn_vButtonMove<stMenuActionObject>(p_st); }
void Menu_fn_vActionSetHover(stMenuObject *p_st, int32_t lFlag) { fn_vButtonSetHover<stMenuActionObject>(p_st, lFlag); }
void Menu_fn_vActionSetSelected(stMenuObject *p_st, int32_t lFlag) {
  fn_vButtonSetSelected<stMenuActionObject>(p_st, lFlag);
}
void Menu_fn_vActionSetSelectable(stMenuObject *p_st, int32_t lFlag) {
  fn_vButtonSetSelectable(p_st, &static_cast<stMenuActionObject *>(p_st)->ucState, lFlag);
}
// The OnValidate list runs at the press and OnInvalidate at the release. The press runs its list
// in every state except NotSelectable, even when the call before it found the object not hovered
// and changed nothing.
void Menu_fn_vActionButtonDown(stMenuObject *p_stObject, int32_t, int32_t) {
  auto *p_st = static_cast<stMenuActionObject *>(p_stObject);
  if (p_st->ucState == C_ucMenuButtonNotSelectable) return;
  Menu_fn_vActionSetSelected(p_st, 1);
  fn_bRunList(p_st->stOnValidate, p_st);
}
// Only a release that ends a real press runs OnInvalidate. The list comes last because one of its
// actions may destroy the page; the result of fn_bRunList can be dropped, as nothing is read
// afterwards.
void Menu_fn_vActionButtonUp(stMenuObject *p_stObject, int32_t, int32_t) {
  auto *p_st = static_cast<stMenuActionObject *>(p_stObject);
  if (p_st->ucState != C_ucMenuButtonValidated) return;
  Menu_fn_vActionSetSelected(p_st, 0);
  fn_bRunList(p_st->stOnInvalidate, p_st);
}

// Answers whether the object is free to be picked now, not whether it is enabled: a hovered or
// pressed object gives false just as a NotSelectable one does.
bool Menu_fn_bButtonIsSelectable(stMenuObject *p_stObject) {
  switch (p_stObject->eKind) {
  case eMenuKindGo: return static_cast<stMenuGoObject *>(p_stObject)->ucState == C_ucMenuButtonNotSelected;
  case eMenuKindGoBack: return static_cast<stMenuGoBackObject *>(p_stObject)->ucState == C_ucMenuButtonNotSelected;
  case eMenuKindEditBox: return static_cast<stMenuEditBoxObject *>(p_stObject)->ucState == C_ucMenuButtonNotSelected;
  case eMenuKindSlider: return static_cast<stMenuSliderObject *>(p_stObject)->ucState == C_ucMenuButtonNotSelected;
  case eMenuKindAction: return static_cast<stMenuActionObject *>(p_stObject)->ucState == C_ucMenuButtonNotSelected;
  default: return false;
  }
}

// ============================================================================
// EDITBOX
// ============================================================================

void Menu_fn_vEditBoxMove(stMenuObject *p_stObject, int32_t, int32_t) {
  // Same single step as the buttons' move, so the sound plays on entry only; no text colour is
  // touched here.
  auto *p_st = static_cast<stMenuEditBoxObject *>(p_stObject);
  if (p_st->ucState != C_ucMenuButtonNotSelected) return;
  p_st->ucState = C_ucMenuButtonSelected;
  fn_vSelectSound(p_st);
}

// A nonzero flag sets Selected even on a box that is being edited, while flag 0 clears the shared
// edit pointer along with the hover.
void Menu_fn_vEditBoxSetHover(stMenuObject *p_stObject, int32_t lFlag) {
  auto *p_st = static_cast<stMenuEditBoxObject *>(p_stObject);
  if (p_st->ucState == C_ucMenuButtonNotSelectable) return;
  if (lFlag != 0) {
    p_st->ucState = C_ucMenuButtonSelected;
    fn_vSelectSound(p_st);
  } else {
    p_st->ucState = C_ucMenuButtonNotSelected;
    g_p_stMenuEditObject = nullptr;
  }
}

void Menu_fn_vEditBoxSetSelectable(stMenuObject *p_st, int32_t lFlag) {
  fn_vButtonSetSelectable(p_st, &static_cast<stMenuEditBoxObject *>(p_st)->ucState, lFlag);
}

void Menu_fn_vEditBoxButtonDown(stMenuObject *p_stObject, int32_t, int32_t) {
  auto *p_st = static_cast<stMenuEditBoxObject *>(p_stObject);
  if (p_st->ucState == C_ucMenuButtonNotSelectable) return;
  // Must come before the list: a started edit stores this box in g_p_stMenuEditObject, and the
  // begin list below is taken from there. The kind is checked before that pointer is cast.
  Menu_fn_vEditBoxEdit(p_st, 1);
  if (g_p_stMenuEditObject != nullptr && g_p_stMenuEditObject->eKind == eMenuKindEditBox)
    fn_bRunList(static_cast<stMenuEditBoxObject *>(g_p_stMenuEditObject)->stOnBeginEdit, p_st);
}

// Letting the button go does not end an edit. The box stays Validated until Menu_fn_vEditBoxEdit
// with flag 0 or one of the state setters changes it.
void Menu_fn_vEditBoxButtonUp(stMenuObject *, int32_t, int32_t) {}

// Starts an edit with a nonzero flag and ends it with 0. A start needs a hovered box; an end
// returns early only for a box that is NotSelected.
void Menu_fn_vEditBoxEdit(stMenuObject *p_stObject, int32_t lFlag) {
  auto *p_st = static_cast<stMenuEditBoxObject *>(p_stObject);
  if (p_st->ucState == C_ucMenuButtonNotSelected) return;
  if (lFlag != 0) {
    if (p_st->ucState != C_ucMenuButtonSelected) return;
    p_st->ucState = C_ucMenuButtonValidated;
    fn_vValidateSound(p_st);
    g_p_stMenuEditObject = p_st;
    // The caret cell after the last character (the buffer leaves room for it).
    const size_t ulLength = strnlen(p_st->szEditText, sizeof(p_st->szEditText) - 2);
    // For "abc" the length is 3: the blank goes to cell 3, the terminator to cell 4 and the caret
    // to position 3. The bound of size - 2 puts the terminator in the last cell at worst, and a
    // longer text is cut there.
    p_st->szEditText[ulLength] = ' ';
    p_st->szEditText[ulLength + 1] = 0;
    Menu_fn_vSetCaretMode(p_st->stEditText.p_st2D, C_ucMenuTextCaret);
    Menu_fn_vSetCaretPosition(p_st->stEditText.p_st2D, static_cast<int32_t>(ulLength));
  } else {
    // The box returns to Selected, so it can be pressed again without a new hover; a state other
    // than Validated is kept.
    if (p_st->ucState == C_ucMenuButtonValidated) p_st->ucState = C_ucMenuButtonSelected;
    Menu_fn_vSetCaretMode(p_st->stEditText.p_st2D, C_ucMenuTextPlain);
    g_p_stMenuEditObject = nullptr;
  }
}

// ============================================================================
// SLIDER
// ============================================================================

bool Menu_fn_bPointInQuad(int32_t lX, int32_t lY, const float *a8_fQuad) {
  // Reads the quad as an upright rectangle: cells 0 and 2 are the left and right x, 1 and 7 the
  // top and bottom y, borders included. For corners (10,20) (50,20) (50,40) (10,40) the point
  // (50,40) is inside and (51,40) is not. A tilted quad would be judged wrongly.
  const float fX = static_cast<float>(lX), fY = static_cast<float>(lY);
  return a8_fQuad[0] <= fX && fX <= a8_fQuad[2] && a8_fQuad[1] <= fY && fY <= a8_fQuad[7];
}

// Has two jobs: it follows the hover of the knob, and while lFlags is 1 it drags the knob to the
// pointer.
void Menu_fn_vSliderMove(stMenuObject *p_stObject, int32_t lX, int32_t lY) {
  auto *p_st = static_cast<stMenuSliderObject *>(p_stObject);
  if (p_st->ucState == C_ucMenuButtonNotSelectable) return;
  // The hover belongs to the knob alone, not to the whole track. A knob already hovered or pressed
  // keeps its state, so the sound is not repeated.
  if (Menu_fn_bPointInQuad(lX, lY, p_st->a8_fKnobQuad)) {
    if (p_st->ucState == C_ucMenuButtonNotSelected) {
      p_st->ucState = C_ucMenuButtonSelected;
      fn_vSelectSound(p_st);
    }
  } else {
    p_st->ucState = C_ucMenuButtonNotSelected;
  }
  // lFlags is 1 from a press on the knob until the release; at any other time a move ends here.
  if (p_st->lFlags != 1) return;
  const bool bVertical = p_st->bVertical != 0;
  const float fStart = bVertical ? p_st->fTrackStartY : p_st->fTrackStartX;
  const float fEnd = bVertical ? p_st->fTrackEndY : p_st->fTrackEndX;
  float fAt = static_cast<float>(bVertical ? lY : lX);
  // Keeps the knob on the track, with the limit cut to a whole number: on a track from 10.5 to
  // 200, a pointer at 4 gives 10. The comparison expects the start to be the smaller end.
  if (fAt < fStart) fAt = static_cast<float>(static_cast<int32_t>(fStart));
  else if (fAt > fEnd) fAt = static_cast<float>(static_cast<int32_t>(fEnd));
  float *p_fKnob = bVertical ? &p_st->fKnobY : &p_st->fKnobX;
  // Old position minus new, so it must be taken before the knob moves. A knob at 150 dragged to
  // 180 gives -30: the delta is negative towards the track end.
  p_st->lDragDelta = static_cast<int32_t>(*p_fKnob - fAt);
  *p_fKnob = fAt;
  // The hover test above may have set NotSelected when the pointer outran the knob. Setting
  // Validated again keeps the drag alive as a press, so that the release runs OnInvalidate.
  p_st->ucState = C_ucMenuButtonValidated;
  // Runs on each move of a drag, even when the knob stays where it was, and comes last because its
  // actions may destroy the page.
  fn_bRunList(p_st->stOnDrag, p_st);
}

void Menu_fn_vSliderPress(stMenuObject *p_stObject, int32_t lFlag) {
  auto *p_st = static_cast<stMenuSliderObject *>(p_stObject);
  if (lFlag != 0) {
    if (p_st->ucState != C_ucMenuButtonSelected) return;
    p_st->ucState = C_ucMenuButtonValidated;
    fn_vValidateSound(p_st);
  } else if (p_st->ucState == C_ucMenuButtonValidated) {
    // A slider drops to NotSelected here, where the buttons go back to Selected; the next move
    // over the knob selects it again, with the sound.
    p_st->ucState = C_ucMenuButtonNotSelected;
  }
}

void Menu_fn_vSliderButtonDown(stMenuObject *p_stObject, int32_t lX, int32_t lY) {
  auto *p_st = static_cast<stMenuSliderObject *>(p_stObject);
  if (p_st->ucState == C_ucMenuButtonNotSelectable) return;
  // Only a press on the knob itself starts a drag: the capture globals name this slider and lFlags
  // makes later moves drag it. A press elsewhere on the slider skips this but still goes on to the
  // lines below.
  if (Menu_fn_bPointInQuad(lX, lY, p_st->a8_fKnobQuad)) {
    g_p_stMenuCaptureObject = p_st;
    g_bMenuCapture = true;
    p_st->lFlags = 1;
  }
  Menu_fn_vSliderPress(p_st, 1);
  // Runs whether or not the press was accepted, as long as the slider is selectable.
  fn_bRunList(p_st->stOnValidate, p_st);
}

void Menu_fn_vSliderButtonUp(stMenuObject *p_stObject, int32_t, int32_t) {
  auto *p_st = static_cast<stMenuSliderObject *>(p_stObject);
  if (p_st->ucState == C_ucMenuButtonNotSelectable) return;
  // Capture and drag flag are dropped before the state is tested, so a release ends the drag even
  // if the slider is no longer Validated.
  g_bMenuCapture = false;
  p_st->lFlags = 0;
  if (p_st->ucState != C_ucMenuButtonValidated) return;
  Menu_fn_vSliderPress(p_st, 0);
  fn_bRunList(p_st->stOnInvalidate, p_st);
}

// Selects the slider without looking at the pointer or the knob, unlike the move handler; flag 0
// also takes away a Validated state, though not the drag flag.
void Menu_fn_vSliderSetHover(stMenuObject *p_stObject, int32_t lFlag) {
  auto *p_st = static_cast<stMenuSliderObject *>(p_stObject);
  if (p_st->ucState == C_ucMenuButtonNotSelectable) return;
  if (lFlag != 0) {
    p_st->ucState = C_ucMenuButtonSelected;
    fn_vSelectSound(p_st);
  } else {
    p_st->ucState = C_ucMenuButtonNotSelected;
  }
}

void Menu_fn_vSliderSetSelectable(stMenuObject *p_st, int32_t lFlag) {
  fn_vButtonSetSelectable(p_st, &static_cast<stMenuSliderObject *>(p_st)->ucState, lFlag);
}

// ============================================================================
// RADIO, TAB, CHECK
// ============================================================================

void Menu_fn_vToggleSetSelectable(stMenuObject *p_stObject, int32_t lFlag) {
  // Only ucState is reset. The on or off value is kept apart in bValidated, so a ticked CHECK
  // stays ticked while it cannot be selected.
  if (uint8_t *p_ucState = fn_p_ucToggleState(p_stObject))
    *p_ucState = lFlag != 0 ? C_ucMenuToggleNotSelected : C_ucMenuToggleNotSelectable;
}

// As with the buttons, a toggle that is already hovered answers false; whether it is on plays no
// part.
bool Menu_fn_bToggleIsSelectable(stMenuObject *p_stObject) {
  const uint8_t *p_ucState = fn_p_ucToggleState(p_stObject);
  return p_ucState != nullptr && *p_ucState == C_ucMenuToggleNotSelected;
}

namespace {

// Move and SetHover of the three toggle kinds.
void fn_vToggleMove(stMenuObject *p_st) {
  // For toggles ucState tells only hover and selectability, never on or off, so this works alike
  // on a toggle that is on.
  uint8_t *p_ucState = fn_p_ucToggleState(p_st);
  if (p_ucState == nullptr || *p_ucState != C_ucMenuToggleNotSelected) return;
  *p_ucState = C_ucMenuToggleSelected;
  fn_vSelectSound(p_st);
}

// A nonzero flag plays the sound on every call, also when the toggle was hovered before;
// bValidated is not touched.
void fn_vToggleSetHover(stMenuObject *p_st, int32_t lFlag) {
  uint8_t *p_ucState = fn_p_ucToggleState(p_st);
  if (p_ucState == nullptr || *p_ucState == C_ucMenuToggleNotSelectable) return;
  if (lFlag != 0) {
    *p_ucState = C_ucMenuToggleSelected;
    fn_vSelectSound(p_st);
  } else {
    *p_ucState = C_ucMenuToggleNotSelected;
  }
}

// A TAB has no highlight flag of its own: its text follows its state whenever it has one.
constexpr int32_t C_bTabHighlights = 1;

} // namespace

void Menu_fn_vRadioMove(stMenuObject *p_st, int32_t, int32_t) { fn_vToggleMove(p_st); }
void Menu_fn_vRadioSetHover(stMenuObject *p_st, int32_t lFlag) { fn_vToggleSetHover(p_st, lFlag); }

// Turning one member on turns the others of its group off. The off branch never walks the group,
// so the calls go one level deep and cannot circle. No action list runs here; that is left to the
// release.
void Menu_fn_vRadioSetSelected(stMenuObject *p_stObject, int32_t lFlag) {
  auto *p_st = static_cast<stMenuRadioObject *>(p_stObject);
  if (lFlag == 0) {
    if (p_st->bValidated != 1) return;
    p_st->bValidated = 0;
    fn_vTextColour(p_st, p_st->bHighlightText, 0);
    return;
  }
  // A radio that is already on returns here, with no second sound and no walk through its group.
  if (p_st->bValidated != 0) return;
  p_st->bValidated = 1;
  fn_vValidateSound(p_st);
  // Names this radio as the pressed object for the length of the group change; it is cleared again
  // at the end of the function.
  g_p_stMenuPressedObject = p_st;
  fn_vTextColour(p_st, p_st->bHighlightText, 1);
  // With A on and B pressed in a group of A, B and C, B is on first, then A is set off, while C
  // was off and returns at once. The handler is tested because not every kind has one installed.
  fn_vForOtherMembers(p_st, p_st->lAreaIndex, p_st->lNbGroup, p_st->a_lGroup, [](stMenuObject *p_stMember) {
    if (p_stMember->p_fnSetSelected != nullptr) p_stMember->p_fnSetSelected(p_stMember, 0);
    return true;
  });
  g_p_stMenuPressedObject = nullptr;
}

void Menu_fn_vRadioButtonDown(stMenuObject *p_stObject, int32_t, int32_t) {
  if (static_cast<stMenuRadioObject *>(p_stObject)->ucState == C_ucMenuToggleNotSelectable) return;
  Menu_fn_vRadioSetSelected(p_stObject, 1);
}

void Menu_fn_vRadioButtonUp(stMenuObject *p_stObject, int32_t, int32_t) {
  auto *p_st = static_cast<stMenuRadioObject *>(p_stObject);
  // bValidated is also 1 when the press hit a radio that was already on, so releasing on it runs
  // the lists again.
  if (p_st->ucState == C_ucMenuToggleNotSelectable || p_st->bValidated != 1) return;
  bool bPageKept = true;
  // The other members' OnInvalidate lists go before this radio's OnValidate. All of them are run,
  // without asking which member was on before, and the walk stops as soon as one destroys the
  // page.
  fn_vForOtherMembers(p_st, p_st->lAreaIndex, p_st->lNbGroup, p_st->a_lGroup, [&bPageKept](stMenuObject *p_stMember) {
    bPageKept = fn_bRunList(static_cast<stMenuRadioObject *>(p_stMember)->stOnInvalidate, p_stMember);
    return bPageKept;
  });
  // p_st lives on the same page as the members, so its list may be read only if the page outlived
  // theirs.
  if (bPageKept) fn_bRunList(p_st->stOnValidate, p_st);
}

void Menu_fn_vTabMove(stMenuObject *p_stObject, int32_t, int32_t) {
  auto *p_st = static_cast<stMenuTabObject *>(p_stObject);
  // Repeats the test inside fn_vToggleMove, which does not report whether it changed anything;
  // without it the colour would be reset on every move.
  if (p_st->ucState != C_ucMenuToggleNotSelected) return;
  fn_vToggleMove(p_st);
  fn_vTextColour(p_st, C_bTabHighlights, 0);
}

void Menu_fn_vTabSetHover(stMenuObject *p_stObject, int32_t lFlag) {
  auto *p_st = static_cast<stMenuTabObject *>(p_stObject);
  if (p_st->ucState == C_ucMenuToggleNotSelectable) return;
  fn_vToggleSetHover(p_st, lFlag);
  fn_vTextColour(p_st, C_bTabHighlights, 0);
}

// Turns one TAB on or off without touching its group. Switching on needs the hover as well,
// switching off does not, so the other members can be turned off while the pointer is elsewhere.
void Menu_fn_vTabValidate(stMenuObject *p_stObject, int32_t lFlag) {
  auto *p_st = static_cast<stMenuTabObject *>(p_stObject);
  if (lFlag != 0) {
    if (p_st->ucState != C_ucMenuToggleSelected || p_st->bValidated != 0) return;
    p_st->bValidated = 1;
    fn_vValidateSound(p_st);
    // Stays set after the press; the release handler clears it once the tabs and areas have been
    // switched.
    g_p_stMenuPressedObject = p_st;
    fn_vTextColour(p_st, C_bTabHighlights, 1);
  } else {
    if (p_st->ucState == C_ucMenuToggleNotSelectable || p_st->bValidated != 1) return;
    p_st->bValidated = 0;
    fn_vTextColour(p_st, C_bTabHighlights, 0);
  }
}

void Menu_fn_vTabButtonDown(stMenuObject *p_stObject, int32_t, int32_t) {
  if (static_cast<stMenuTabObject *>(p_stObject)->ucState == C_ucMenuToggleNotSelectable) return;
  Menu_fn_vTabValidate(p_stObject, 1);
}

void Menu_fn_vTabButtonUp(stMenuObject *p_stObject, int32_t, int32_t) {
  auto *p_st = static_cast<stMenuTabObject *>(p_stObject);
  if (p_st->ucState == C_ucMenuToggleNotSelectable || p_st->bValidated != 1) return;
  // The group is switched at the release, where RADIO does it at the press. Members are turned off
  // by a direct call because a TAB has no p_fnSetSelected installed.
  fn_vForOtherMembers(p_st, fn_lAreaSlotOf(p_st), p_st->lNbGroup, p_st->a_lGroup, [](stMenuObject *p_stMember) {
    Menu_fn_vTabValidate(p_stMember, 0);
    return true;
  });
  // Shows what belongs to the tab: each linked area is looked up and made active, in list order,
  // with the count held to the array size.
  for (int32_t i = 0; i < p_st->lNbLinked && i < C_lMenuNbMaxGroup; ++i) {
    stMenuArea *p_stArea = Menu_fn_p_stFindArea(p_st->a_lLinked[i]);
    // A linked area that cannot be found raises the error and ends the handler; the areas earlier
    // in the list are active by then.
    if (p_stArea == nullptr) {
      Erm_fn_vRaiseError(g_ucMenuScriptModuleId, C_uwMenuErrNoArea, C_uwMenuScriptFatalBelow);
      return;
    }
    Menu_fn_vSetAreaActive(p_stArea, 1);
  }
  g_p_stMenuPressedObject = nullptr;
}

void Menu_fn_vCheckMove(stMenuObject *p_st, int32_t, int32_t) { fn_vToggleMove(p_st); }
void Menu_fn_vCheckSetHover(stMenuObject *p_st, int32_t lFlag) { fn_vToggleSetHover(p_st, lFlag); }

// Sets the tick, not the hover. A call that would not change the value does nothing, and the sound
// belongs to ticking only. Both directions record the object in g_p_stMenuToggleObject, which the
// release handler clears.
void Menu_fn_vCheckSetSelected(stMenuObject *p_stObject, int32_t lFlag) {
  auto *p_st = static_cast<stMenuCheckObject *>(p_stObject);
  if (p_st->ucState == C_ucMenuToggleNotSelectable) return;
  if (lFlag != 0) {
    if (p_st->bValidated != 0) return;
    p_st->bValidated = 1;
    fn_vValidateSound(p_st);
    g_p_stMenuToggleObject = p_st;
    fn_vTextColour(p_st, p_st->bHighlightText, 1);
  } else if (p_st->bValidated == 1) {
    g_p_stMenuToggleObject = p_st;
    p_st->bValidated = 0;
    fn_vTextColour(p_st, p_st->bHighlightText, 0);
  }
}

void Menu_fn_vCheckButtonDown(stMenuObject *p_stObject, int32_t, int32_t) {
  auto *p_st = static_cast<stMenuCheckObject *>(p_stObject);
  if (p_st->ucState == C_ucMenuToggleNotSelectable) return;
  // The value is flipped before the list runs, so the actions already find the new one: a ticked
  // box is cleared and then runs OnInvalidate, an empty one is ticked and then runs OnValidate.
  if (p_st->bValidated == 1) {
    Menu_fn_vCheckSetSelected(p_st, 0);
    fn_bRunList(p_st->stOnInvalidate, p_st);
  } else {
    Menu_fn_vCheckSetSelected(p_st, 1);
    fn_bRunList(p_st->stOnValidate, p_st);
  }
}

void Menu_fn_vCheckButtonUp(stMenuObject *p_stObject, int32_t, int32_t) {
  if (static_cast<stMenuCheckObject *>(p_stObject)->ucState != C_ucMenuToggleNotSelectable)
    g_p_stMenuToggleObject = nullptr;
}

bool Menu_fn_bCheckIsTicked(stMenuObject *p_stObject) {
  return static_cast<stMenuCheckObject *>(p_stObject)->bValidated != 0;
}

// ============================================================================
// LISTBOX
// ============================================================================

void Menu_fn_vSetListHoverLine(stMenuListBoxObject *p_st, int32_t lLine) {
  p_st->lHoverLine = lLine;
  fn_vForShownLines(p_st, [lLine](int32_t i, stMenuListLine *p_stLine) {
    if (p_stLine->ucState != 0) p_stLine->ucState = i == lLine ? 2 : 1;
    return true;
  });
}

// Puts the selected mark on lCurrent and takes it off the other lines on display; with flag 0 no
// shown line keeps it.
void Menu_fn_vMarkShownLines(stMenuListBoxObject *p_st, int32_t lFlag) {
  fn_vForShownLines(p_st, [p_st, lFlag](int32_t i, stMenuListLine *p_stLine) {
    p_stLine->bSelected = lFlag != 0 && i == p_st->lCurrent ? 1 : 0;
    return true;
  });
}

void Menu_fn_vListBoxMove(stMenuObject *p_stObject, int32_t lX, int32_t lY) {
  auto *p_st = static_cast<stMenuListBoxObject *>(p_stObject);
  const float fX = static_cast<float>(lX), fY = static_cast<float>(lY);
  // Finds the first selectable line under the pointer. When there is none, the last hover line is
  // kept.
  fn_vForShownLines(p_st, [p_st, fX, fY](int32_t i, stMenuListLine *p_stLine) {
    if (p_stLine->ucState == 0) return true;
    const float *a8_f = p_stLine->a_fQuad;
    // Cells 0 and 1 are one corner of the line and 4 and 5 the opposite one, so the line is tested
    // as an upright rectangle with its borders inside.
    if (fX < a8_f[0] || fX > a8_f[4] || fY < a8_f[1] || fY > a8_f[5]) return true;
    // A line already at 2 is the hovered one, so the sound is not repeated while the pointer stays
    // on it.
    if (p_stLine->ucState == 1) {
      Menu_fn_vSetListHoverLine(p_st, i);
      fn_vSelectSound(p_st);
    }
    return false;
  });
}

// Marks the hovered line at once as feedback; lCurrent stays as it was until the release.
void Menu_fn_vListBoxButtonDown(stMenuObject *p_stObject, int32_t, int32_t) {
  auto *p_st = static_cast<stMenuListBoxObject *>(p_stObject);
  stMenuListLine *p_stLine = fn_p_stHoverLine(p_st);
  if (p_stLine == nullptr || p_stLine->ucState == 0 || p_stLine->bSelected != 0) return;
  p_stLine->bSelected = 1;
  fn_vValidateSound(p_st);
}

void Menu_fn_vListBoxButtonUp(stMenuObject *p_stObject, int32_t, int32_t) {
  auto *p_st = static_cast<stMenuListBoxObject *>(p_stObject);
  stMenuListLine *p_stLine = fn_p_stHoverLine(p_st);
  // A release on the line that is already current changes nothing, so OnChangeInstance runs only
  // for a real change of line.
  if (p_stLine == nullptr || p_stLine->ucState == 0 || p_st->lHoverLine == p_st->lCurrent) return;
  Menu_fn_vSelectListLine(p_st, p_st->lHoverLine);
  // Comes after the new line has been selected, so its actions work on the new choice, and last
  // because they may destroy the page.
  fn_bRunList(p_st->stOnChangeInstance, p_st);
}

void Menu_fn_vListBoxSetSelectable(stMenuObject *p_stObject, int32_t lFlag) {
  auto *p_st = static_cast<stMenuListBoxObject *>(p_stObject);
  fn_vForShownLines(p_st, [p_st, lFlag](int32_t i, stMenuListLine *p_stLine) {
    // Flag 0 closes every shown line; otherwise the hover line gets its 2 back and the rest become
    // 1. The selected marks are not touched.
    p_stLine->ucState = lFlag == 0 ? 0 : i == p_st->lHoverLine ? 2 : 1;
    return true;
  });
}

void Menu_fn_vListBoxSetHover(stMenuObject *p_stObject, int32_t lFlag) {
  auto *p_st = static_cast<stMenuListBoxObject *>(p_stObject);
  if (lFlag != 0) {
    // Gaining the hover also opens lines that were at 0, as the setter overwrites every shown
    // state.
    Menu_fn_vListBoxSetSelectable(p_st, 1);
    return;
  }
  // With no hover line left, a later press or release finds no line and does nothing.
  p_st->lHoverLine = -1;
  fn_vForShownLines(p_st, [p_st](int32_t i, stMenuListLine *p_stLine) {
    if (p_stLine->ucState != 0) p_stLine->ucState = 1;
    p_stLine->bSelected = i == p_st->lCurrent ? 1 : 0;
    return true;
  });
}

// A list box has no state of its own to ask; whether something can be picked is decided line by
// line.
bool Menu_fn_bListBoxIsSelectable(stMenuObject *) { return true; }

// ============================================================================
// Installation
// ============================================================================

namespace {

// Filled by position in the installer below, so the order of these members must match every braced
// list there; two handlers of the same type swapped by mistake would still compile.
struct stHandlerSet {
  tdpfnMenuPointHandler p_fnMove, p_fnDown, p_fnUp;
  tdpfnMenuFlagHandler p_fnSetSelectable, p_fnSetHover, p_fnSetSelected;
  tdpfnMenuQueryHandler p_fnIsSelectable;
};

} // namespace

void Menu_fn_vInstallObjectHandlers(stMenuObject *p_st) {
  // Starts with all handlers null, and a kind without a case keeps them so.
  stHandlerSet st{};
  switch (p_st->eKind) {
  case eMenuKindGo:
    st = {Menu_fn_vGoMove,     Menu_fn_vGoButtonDown,  Menu_fn_vGoButtonUp,        Menu_fn_vGoSetSelectable,
          Menu_fn_vGoSetHover, Menu_fn_vGoSetSelected, Menu_fn_bButtonIsSelectable};
    break;
  case eMenuKindGoBack:
    st = {Menu_fn_vGoBackMove,     Menu_fn_vGoBackButtonDown,  Menu_fn_vGoBackButtonUp,    Menu_fn_vGoBackSetSelectable,
          Menu_fn_vGoBackSetHover, Menu_fn_vGoBackSetSelected, Menu_fn_bButtonIsSelectable};
    break;
  case eMenuKindAction:
    st = {Menu_fn_vActionMove,     Menu_fn_vActionButtonDown,  Menu_fn_vActionButtonUp,    Menu_fn_vActionSetSelectable,
          Menu_fn_vActionSetHover, Menu_fn_vActionSetSelected, Menu_fn_bButtonIsSelectable};
    break;
  case eMenuKindEditBox:
    // The null in sixth place means that there is no SetSelected: EDITBOX, SLIDER, TAB and LISTBOX
    // change that state through their own functions. Code that calls p_fnSetSelected must test it
    // first, as the RADIO group walk does.
    st = {Menu_fn_vEditBoxMove,          Menu_fn_vEditBoxButtonDown, Menu_fn_vEditBoxButtonUp,
          Menu_fn_vEditBoxSetSelectable, Menu_fn_vEditBoxSetHover,   nullptr,
          Menu_fn_bButtonIsSelectable};
    break;
  case eMenuKindSlider:
    st = {Menu_fn_vSliderMove,          Menu_fn_vSliderButtonDown, Menu_fn_vSliderButtonUp,
          Menu_fn_vSliderSetSelectable, Menu_fn_vSliderSetHover,   nullptr,
          Menu_fn_bButtonIsSelectable};
    break;
  case eMenuKindRadio:
    st = {Menu_fn_vRadioMove,     Menu_fn_vRadioButtonDown,  Menu_fn_vRadioButtonUp,     Menu_fn_vToggleSetSelectable,
          Menu_fn_vRadioSetHover, Menu_fn_vRadioSetSelected, Menu_fn_bToggleIsSelectable};
    break;
  case eMenuKindTab:
    st = {Menu_fn_vTabMove,           Menu_fn_vTabButtonDown,
          Menu_fn_vTabButtonUp,       Menu_fn_vToggleSetSelectable,
          Menu_fn_vTabSetHover,       nullptr,
          Menu_fn_bToggleIsSelectable};
    break;
  case eMenuKindCheck:
    st = {Menu_fn_vCheckMove,     Menu_fn_vCheckButtonDown,  Menu_fn_vCheckButtonUp,     Menu_fn_vToggleSetSelectable,
          Menu_fn_vCheckSetHover, Menu_fn_vCheckSetSelected, Menu_fn_bToggleIsSelectable};
    break;
  case eMenuKindListBox:
    st = {Menu_fn_vListBoxMove,          Menu_fn_vListBoxButtonDown, Menu_fn_vListBoxButtonUp,
          Menu_fn_vListBoxSetSelectable, Menu_fn_vListBoxSetHover,   nullptr,
          Menu_fn_bListBoxIsSelectable};
    break;
  default: break;
  }
  // Every handler field is written, null ones too, so installing again leaves nothing from an
  // earlier kind.
  p_st->p_fnMove = st.p_fnMove;
  p_st->p_fnButtonDown = st.p_fnDown;
  p_st->p_fnButtonUp = st.p_fnUp;
  p_st->p_fnSecondButton = nullptr;
  p_st->p_fnSetSelectable = st.p_fnSetSelectable;
  p_st->p_fnSetHover = st.p_fnSetHover;
  p_st->p_fnSetSelected = st.p_fnSetSelected;
  p_st->p_fnIsSelectable = st.p_fnIsSelectable;
  // Only a CHECK can be asked whether it is ticked; for the other kinds the field is null and has
  // to be tested before use.
  p_st->p_fnCheckAction = p_st->eKind == eMenuKindCheck ? Menu_fn_bCheckIsTicked : nullptr;
}
