// The run-time records of each object kind: the common header followed by the kind's own
// fields, and the list lines of a LISTBOX.
#pragma once
#include <cstdint>

#include "menus/menu_action.h"
#include "menus/menu_object.h"

// Object states of the button kinds (GO, GOBACK, EDITBOX, SLIDER, ACTION).
constexpr uint8_t C_ucMenuButtonNotSelected = 0, C_ucMenuButtonSelected = 1, C_ucMenuButtonNotSelectable = 2,
                  C_ucMenuButtonValidated = 3;
// Object states of the toggle kinds (RADIO, TAB, CHECK); the chosen state is bValidated.
constexpr uint8_t C_ucMenuToggleNotSelectable = 0, C_ucMenuToggleNotSelected = 1, C_ucMenuToggleSelected = 2;
constexpr int32_t C_lMenuValueTextSize = 100;

struct stMenuGoObject : stMenuObject {
  uint8_t ucState;
  stMenuGraphicSlot a4_stStateGraphic[4];
  int32_t lTargetPage;
  int32_t bCommitOnGoTo;
  int32_t bHighlightText;
};

struct stMenuGoBackObject : stMenuObject {
  uint8_t ucState;
  stMenuGraphicSlot a4_stStateGraphic[4];
  int32_t bCommitOnGoTo;
  int32_t bHighlightText;
};

struct stMenuRadioObject : stMenuObject {
  uint8_t ucState;
  int32_t bValidated;
  stMenuGraphicSlot a6_stStateGraphic[6];
  int32_t lNbGroup;
  int32_t a_lGroup[C_lMenuNbMaxGroup];
  int32_t lAreaIndex;
  stMenuActionList stOnValidate, stOnInvalidate;
  int32_t bHighlightText;
};

struct stMenuTabObject : stMenuObject {
  uint8_t ucState;
  int32_t bValidated;
  stMenuGraphicSlot a6_stStateGraphic[6];
  int32_t lNbGroup;
  int32_t a_lGroup[C_lMenuNbMaxGroup];
  int32_t lNbLinked;
  int32_t a_lLinked[C_lMenuNbMaxGroup];
};

struct stMenuEditBoxObject : stMenuObject {
  uint8_t ucState;
  stMenuGraphicSlot a4_stStateGraphic[4];
  stMenuGraphicSlot stEditText;
  int32_t lMaxLength;
  char szSavedText[100];
  char szEditText[108];
  stMenuActionList stOnBeginEdit, stOnEndEdit, stOnTextChange;
};

struct stMenuStaticObject : stMenuObject {
  stMenuGraphicSlot stGraphic;
  uint8_t ucStyle;
};

struct stMenuStaticValueObject : stMenuObject {
  stMenuGraphicSlot stGraphic;
  float fValue, fMin, fMax;
  int32_t lPrecision;
  char *szValueText; // the printed value's buffer (page block), freed with the object
};

struct stMenuSliderObject : stMenuObject {
  uint8_t ucState;
  stMenuGraphicSlot stTrack;
  stMenuGraphicSlot a4_stKnob[4];
  int32_t lFlags;
  int32_t bVertical;
  float fTrackStartX, fTrackStartY, fTrackEndX, fTrackEndY;
  float fKnobX, fKnobY;
  int32_t lSliderParam;
  stMenuActionList stOnValidate, stOnInvalidate, stOnDrag;
  float a8_fKnobQuad[8]; // the knob's hit rectangle, written by the scene linking
  int32_t lDragDelta;    // the knob's last move along its axis while dragged (old - new)
};

struct stMenuScrollTextObject : stMenuObject {
  int32_t bWordWrap;
  int32_t bAutoScroll;
  int32_t lScrollParam;
  float fScrollSpeed;
};

// One instance of an INST.ST.OBJECT, INST.ST.VALUE or INST.SCROLLTXT.
struct stMenuInstance {
  char *szText;
  // INST.ST.OBJECT: the instance's string in its description, the name the game's
  // functions find it by (the text shown is another matter).
  char szName[100];
  stMenuGraphicSlot stImage;
  float fValue;        // INST.ST.VALUE only
  int32_t lTextSource; // 0 a cached text file, 1 an entry of the text table
};

struct stMenuInstanceObject : stMenuObject {
  int32_t lNbInstances;
  int32_t lCurrent;
  stMenuInstance **a_p_stInstance;
};

struct stMenuInstanceValueObject : stMenuInstanceObject {
  float fMin, fMax;
  int32_t lPrecision;
  char *szValueText; // the printed value's buffer (page block), freed with the object
};

struct stMenuInstanceScrollTextObject : stMenuObject {
  int32_t lNbInstances;
  int32_t lCurrent;
  int32_t bWordWrap;
  int32_t bAutoScroll;
  int32_t lScrollParam;
  float fScrollSpeed;
  stMenuInstance **a_p_stInstance;
};

// One line of a LISTBOX.
struct stMenuListLine {
  char szKey[100];
  uint8_t ucState; // 0 disabled, 1 enabled, 2 enabled and under the pointer
  int32_t lImageKey;
  int32_t bSelected;
  stMenuGraphicSlot stText;
  char *szText;
  float a_fQuad[8];
  stMenuGraphicSlot a6_stStateGraphic[6];
  uint8_t ucStyle;
  int32_t lTextSource; // 0 a cached text file, 1 an entry of the text table
  char *szTextCopy;    // a made line's copy of its text (list block), freed with the page
  stMenuListLine *p_stNextRemoved;
};

// The text layout a LISTBOX takes from its first line: the font and format of the line's
// text and its text and clipping boxes (relative to the cell).
struct stMenuListLayout {
  int32_t lFontKey; // -1 when the list has no text layout yet
  int32_t lLayer;
  uint8_t ucFontKind;
  void *p_vFont;
  int32_t lFlags;
  float a8_fExtent[8];
  float a8_fBox[8];
};

struct stMenuListBoxObject : stMenuObject {
  int32_t lNbLines;
  int32_t lCurrent;
  stMenuListLine **a_p_stLine;
  stMenuGraphicSlot stBackground;
  int32_t bColumns;
  int32_t lNbRows, lNbColumns;
  float fCellW, fCellH, fGapW, fGapH;
  int32_t bHighlightText;
  stMenuListLayout stLayout;
  int32_t lNbShown;
  int32_t lTopRow;
  int32_t lHoverLine;
  stMenuActionList stOnChangeInstance;
  // Lines taken out of the list stay allocated until the page goes (the scene may still
  // hold their graphics); they are freed with it.
  stMenuListLine *p_stRemovedLines;
};

struct stMenuCheckObject : stMenuObject {
  uint8_t ucState;
  int32_t bValidated;
  stMenuGraphicSlot a6_stStateGraphic[6];
  int32_t bHighlightText;
  stMenuActionList stOnValidate, stOnInvalidate;
};

struct stMenuActionObject : stMenuObject {
  uint8_t ucState;
  stMenuGraphicSlot a4_stStateGraphic[4];
  int32_t bHighlightText;
  stMenuActionList stOnValidate, stOnInvalidate, stOnRepeatValidation;
};

// Where the graphics of the object in that slot of the page being built sit, relative to
// its area's centre.
void Menu_fn_vGetGraphicPlace(int32_t lAreaSlot, int32_t lObject, float *p_fX, float *p_fY);

// ---- sliders: the knob's place on its track as a position from 0 to 1 ----

// Horizontal: 0 at the track's start x, 1 at its end x; vertical: 0 at the bottom (end y),
// 1 at the top. Another kind, or a track of length 0, reads 0.
float Menu_fn_fGetSliderPosition(const stMenuObject *p_stObject);
float Menu_fn_fGetSliderValue(const stMenuObject *p_stObject, float fMin, float fMax);
// Moves the knob to the position, limited to 0..1; nothing for another kind.
void Menu_fn_vSetSliderPosition(stMenuObject *p_stObject, float fPosition);
// The position of the value within fMin..fMax (0 when the range is empty).
void Menu_fn_vSetSliderValue(stMenuObject *p_stObject, float fValue, float fMin, float fMax);

// ---- LISTBOX lines ----

// A line for the list (not yet in it): key and text copied, its text graphic in the list's
// text layout, highlighted when selected and the list highlights; null when the record
// cannot be allocated. *pp_stOut receives it too.
stMenuListLine *Menu_fn_p_stCreateListLine(stMenuListLine **pp_stOut, stMenuListBoxObject *p_stList, const char *szKey,
                                           const char *szText, int32_t bSelected);
// Inserts before lPosition (0..lNbLines; lNbLines appends); a null line or a position
// beyond is ignored.
void Menu_fn_vInsertListLine(stMenuListBoxObject *p_stList, stMenuListLine *p_stLine, int32_t lPosition);
// Takes the line at lPosition out of the list (the record stays in the list block);
// returns the new line count, or -1 when the position is outside the lines.
int32_t Menu_fn_lRemoveListLine(stMenuListBoxObject *p_stList, int32_t lPosition);
// LISTBOX: the current line, the shown lines selected accordingly; INST.ST.OBJECT: the
// current instance.
void Menu_fn_vSelectListLine(stMenuObject *p_stObject, int32_t lLine);
// Line n disabled (0), or enabled (1; 2 when it is under the pointer).
void Menu_fn_vSetListLineState(stMenuListBoxObject *p_stList, int32_t bOn, int32_t lLine);
// lNbShown from the lines, the top row and the visible cells; lTopRow kept within the lines.
void Menu_fn_vUpdateListShownCount(stMenuListBoxObject *p_stList);
