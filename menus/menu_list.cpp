// The LISTBOX: its constructor and the operations on its lines.
#include <algorithm>
#include <cstring>

#include "menus/menu_2d.h"
#include "menus/menu_behaviour.h"
#include "menus/menu_desc_access.h"
#include "menus/menu_engine.h"
#include "menus/menu_kinds.h"
#include "menus/menu_objects.h"
#include "menus/menu_resources.h"
#include "menus/menu_script_access.h"
#include "menus/menu_action.h"
#include "menus/menu_ops.h"

namespace {

// Builds a list box from its description and keeps its lines consistent while they are added,
// removed, selected and switched on or off. The line pointers sit in an exactly sized array that
// is allocated anew for each insertion or removal, and the callers set the line count themselves.
// After a change of lines the shown count is recomputed first, because the selection pass walks
// the shown lines. A removed line is chained on the list, not freed, and goes when the list's
// graphics are destroyed. The constructor works on the current page, whose area and object array
// must exist by then.
char *fn_szCopy(const char *sz) {
  // A null string is copied as an empty one, so a null result means that the allocation failed.
  if (sz == nullptr) sz = "";
  const size_t ulSize = std::strlen(sz) + 1;
  auto *szCopy = static_cast<char *>(Menu_fn_p_vBlockAlloc(C_ucMenuListBlockId, ulSize));
  if (szCopy != nullptr) std::memcpy(szCopy, sz, ulSize);
  return szCopy;
}

// The list takes the text layout of a line's text graphic.
void fn_vTakeLayout(stMenuListBoxObject *p_stList, const stMenuListLine *p_stLine) {
  // The constructor passes its first line unchecked, which is null when that line could not be
  // allocated.
  const stMenu2DObject *p_st2D = p_stLine != nullptr ? p_stLine->stText.p_st2D : nullptr;
  // Without a text graphic the layout the list already has stays as it is.
  if (p_st2D == nullptr || p_st2D->ucKind != C_ucMenu2DText || p_st2D->p_vData == nullptr) return;
  const auto *p_stText = static_cast<const stMenuText *>(p_st2D->p_vData);
  stMenuListLayout &st = p_stList->stLayout;
  st.lFontKey = p_stLine->stText.lKey;
  st.lLayer = p_st2D->wLayer;
  st.ucFontKind = p_stText->ucFontKind;
  st.p_vFont = p_stText->p_vFont;
  st.lFlags = p_stText->lFlags;
  // The numbers are copied, not the pointer, so the layout does not depend on the line's text
  // record staying alive.
  if (p_stText->a8_fExtent != nullptr) std::memcpy(st.a8_fExtent, p_stText->a8_fExtent, sizeof(st.a8_fExtent));
  if (p_stText->a8_fBox != nullptr) std::memcpy(st.a8_fBox, p_stText->a8_fBox, sizeof(st.a8_fBox));
}

// A line is highlighted when it is selected and the list also asks for highlighted text. Otherwise
// it gets colour state 0, which is how a line loses its highlight.
void fn_vLineColour(const stMenuListBoxObject *p_stList, stMenuListLine *p_stLine) {
  if (p_stLine->stText.p_st2D != nullptr)
    Menu_fn_vSetTextColourState(p_stLine->stText.p_st2D,
                                p_stLine->bSelected != 0 && p_stList->bHighlightText != 0 ? 1 : 0);
}

// The line pointer array with room for lCount lines, the old lines kept.
bool fn_bResizeLines(stMenuListBoxObject *p_stList, int32_t lCount) {
  // A count of 0 skips the allocation: the old array is freed and the list is left with a null
  // one.
  stMenuListLine **a_p_stNew = nullptr;
  if (lCount > 0) {
    a_p_stNew = static_cast<stMenuListLine **>(
        Menu_fn_p_vBlockAlloc(C_ucMenuListBlockId, sizeof(stMenuListLine *) * static_cast<size_t>(lCount)));
    // Failure returns before the old array is touched, so the list is still whole and the caller
    // can carry on with it.
    if (a_p_stNew == nullptr) return false;
    // Growing from 5 to 6 lines copies 5 pointers, shrinking from 5 to 4 copies 4. A slot gained
    // by growing is not filled here; the caller has to do it.
    const int32_t lKeep = std::min(lCount, p_stList->lNbLines);
    if (p_stList->a_p_stLine != nullptr && lKeep > 0)
      std::memcpy(a_p_stNew, p_stList->a_p_stLine, sizeof(stMenuListLine *) * static_cast<size_t>(lKeep));
  }
  Menu_fn_vBlockFree(C_ucMenuListBlockId, p_stList->a_p_stLine);
  p_stList->a_p_stLine = a_p_stNew;
  return true;
}

} // namespace

// Has to run after any change of the line count, the top row, or the numbers of rows and columns.
// With 10 lines in 3 columns and 2 rows, a top row of 7 is pulled back to (10 - 1) / 3 = 3, and
// the shown count is min(10 - 9, 6) = 1.
void Menu_fn_vUpdateListShownCount(stMenuListBoxObject *p_stList) {
  const int32_t lColumns = std::max(p_stList->lNbColumns, 1);
  const int32_t lLastTop = p_stList->lNbLines > 0 ? (p_stList->lNbLines - 1) / lColumns : 0;
  p_stList->lTopRow = std::clamp(p_stList->lTopRow, 0, lLastTop);
  const int32_t lCells = std::max(p_stList->lNbRows, 0) * lColumns;
  p_stList->lNbShown = std::max(std::min(p_stList->lNbLines - p_stList->lTopRow * lColumns, lCells), 0);
}

// Makes a line that belongs to no list yet: p_stList serves for the text and the colour, and
// Menu_fn_vInsertListLine does the attaching.
stMenuListLine *Menu_fn_p_stCreateListLine(stMenuListLine **pp_stOut, stMenuListBoxObject *p_stList, const char *szKey,
                                           const char *szText, int32_t bSelected) {
  auto *p_st = static_cast<stMenuListLine *>(Menu_fn_p_vBlockAlloc(C_ucMenuListBlockId, sizeof(stMenuListLine)));
  // The out pointer is written before the test, so it becomes null on failure and does not keep an
  // old value.
  if (pp_stOut != nullptr) *pp_stOut = p_st;
  if (p_st == nullptr) return nullptr;
  // A key longer than the field is cut, and stays terminated.
  std::snprintf(p_st->szKey, sizeof(p_st->szKey), "%s", szKey != nullptr ? szKey : "");
  p_st->szText = fn_szCopy(szText);
  // Keeps hold of the allocated block: this is the pointer freed with the line, whatever szText
  // points to by then.
  p_st->szTextCopy = p_st->szText;
  p_st->ucState = 1;
  for (stMenuGraphicSlot &st : p_st->a6_stStateGraphic) st = stMenuGraphicSlot{nullptr, -1};
  // There is no description behind this line, hence -1 for both the area slot and the object.
  Menu_fn_vBuildListLineText(p_st, p_stList, -1, -1);
  p_st->bSelected = bSelected;
  // Needs both steps above: it colours the text graphic just built and reads bSelected to choose
  // the colour.
  fn_vLineColour(p_stList, p_st);
  p_st->lImageKey = -1;
  return p_st;
}

// Positions run from 0 to the line count, the latter meaning an append. A bad position or a failed
// allocation leaves the list as it was, without telling the caller.
void Menu_fn_vInsertListLine(stMenuListBoxObject *p_stList, stMenuListLine *p_stLine, int32_t lPosition) {
  if (p_stList == nullptr || p_stLine == nullptr || lPosition < 0 || lPosition > p_stList->lNbLines) return;
  if (!fn_bResizeLines(p_stList, p_stList->lNbLines + 1)) return;
  // Goes from the end downwards so that no pointer is overwritten before it has moved: inserting
  // at 1 into A B C moves C to 3, then B to 2.
  for (int32_t i = p_stList->lNbLines; i > lPosition; --i) p_stList->a_p_stLine[i] = p_stList->a_p_stLine[i - 1];
  p_stList->a_p_stLine[lPosition] = p_stLine;
  ++p_stList->lNbLines;
  // Comes before the selection, which uses the top row and shown count to find the lines it
  // updates.
  Menu_fn_vUpdateListShownCount(p_stList);
  Menu_fn_vSelectListLine(p_stList, p_stLine->bSelected != 0 ? lPosition : p_stList->lCurrent);
  // The count is 1 just after the first line enters an empty list, the moment when there is a line
  // to take the layout from.
  if (p_stList->lNbLines == 1) fn_vTakeLayout(p_stList, p_stLine);
}

// Returns the number of lines left, or -1 for a position outside the list, so 0 means that the
// last line has gone.
int32_t Menu_fn_lRemoveListLine(stMenuListBoxObject *p_stList, int32_t lPosition) {
  if (p_stList == nullptr || lPosition < 0 || lPosition >= p_stList->lNbLines) return -1;
  // The record is pushed on the removed chain and its memory stays valid until the list is
  // destroyed. An empty slot has nothing to chain.
  if (stMenuListLine *p_stGone = p_stList->a_p_stLine != nullptr ? p_stList->a_p_stLine[lPosition] : nullptr) {
    p_stGone->p_stNextRemoved = p_stList->p_stRemovedLines;
    p_stList->p_stRemovedLines = p_stGone;
  }
  for (int32_t i = lPosition; i + 1 < p_stList->lNbLines; ++i) p_stList->a_p_stLine[i] = p_stList->a_p_stLine[i + 1];
  // If the smaller array cannot be had, the old one stays, one slot too long. Its last slot still
  // holds the pointer that was moved down, so it is cleared to keep the line from being listed
  // twice.
  if (!fn_bResizeLines(p_stList, p_stList->lNbLines - 1)) p_stList->a_p_stLine[p_stList->lNbLines - 1] = nullptr;
  --p_stList->lNbLines;
  // Mend: the current and hovered lines follow the lines that moved down, and name no line
  // once theirs is gone; the shown count is recomputed from the lines left.
  for (int32_t *p_l : {&p_stList->lCurrent, &p_stList->lHoverLine}) {
    if (*p_l == lPosition) *p_l = -1;
    else if (*p_l > lPosition) --*p_l;
    if (*p_l >= p_stList->lNbLines) *p_l = -1;
  }
  // May also pull the top row back: going from 7 lines to 6 in 3 columns lowers the last possible
  // top row from 2 to 1.
  Menu_fn_vUpdateListShownCount(p_stList);
  return p_stList->lNbLines;
}

// Serves two kinds: an instance object just records the index, a list box also updates its shown
// lines. The index is not checked, so -1 deselects every shown line.
void Menu_fn_vSelectListLine(stMenuObject *p_stObject, int32_t lLine) {
  if (p_stObject == nullptr) return;
  if (p_stObject->eKind == eMenuKindInstStObject) {
    static_cast<stMenuInstanceObject *>(p_stObject)->lCurrent = lLine;
    return;
  }
  if (p_stObject->eKind != eMenuKindListBox) return;
  auto *p_stList = static_cast<stMenuListBoxObject *>(p_stObject);
  p_stList->lCurrent = lLine;
  const int32_t lFirst = p_stList->lTopRow * std::max(p_stList->lNbColumns, 1);
  for (int32_t i = lFirst; i < lFirst + p_stList->lNbShown && i < p_stList->lNbLines; ++i) {
    stMenuListLine *p_stLine = p_stList->a_p_stLine != nullptr ? p_stList->a_p_stLine[i] : nullptr;
    if (p_stLine == nullptr) continue;
    p_stLine->bSelected = i == lLine ? 1 : 0;
    if (p_stList->bHighlightText != 0 && p_stLine->szText != nullptr && p_stLine->szText[0] != 0)
      fn_vLineColour(p_stList, p_stLine);
  }
}

void Menu_fn_vSetListLineState(stMenuListBoxObject *p_stList, int32_t bOn, int32_t lLine) {
  if (p_stList == nullptr || p_stList->a_p_stLine == nullptr || lLine < 0 || lLine >= p_stList->lNbLines ||
      p_stList->a_p_stLine[lLine] == nullptr)
    return;
  // Off is 0 whatever the pointer does; on is 2 for the line under the pointer and 1 for the
  // others.
  p_stList->a_p_stLine[lLine]->ucState = bOn == 0 ? 0 : lLine == p_stList->lHoverLine ? 2 : 1;
}

// ---- the constructor ----

bool Menu_fn_bCreateListBoxObject(int32_t lAreaSlot, int32_t lObject) {
  stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  stMenuArea *p_stArea =
      p_stPage != nullptr && p_stPage->a_p_stAreas != nullptr && lAreaSlot >= 0 && lAreaSlot < p_stPage->lNbAreas
          ? p_stPage->a_p_stAreas[lAreaSlot]
          : nullptr;
  if (p_stArea == nullptr || p_stArea->a_p_stObjects == nullptr || lObject < 0 || lObject >= p_stArea->lNbObjects)
    return false;
  auto *p_st =
      static_cast<stMenuListBoxObject *>(Menu_fn_p_vBlockAlloc(C_ucMenuPageBlockId, sizeof(stMenuListBoxObject)));
  // Stored before the test, so a failed allocation leaves a null slot in the area.
  p_stArea->a_p_stObjects[lObject] = p_st;
  if (p_st == nullptr) return false;
  float a8_fQuad[8];
  Menu_fn_vGetObjectQuad(a8_fQuad, lAreaSlot, lObject);
  // Even entries are x and odd ones y, so i & 1 picks the matching coordinate of the area's first
  // corner. With that corner at (100, 50), an x of 30 becomes 130 and a y of 30 becomes 80.
  for (int32_t i = 0; i < 8; ++i) p_st->a_fQuad[i] = a8_fQuad[i] + p_stArea->a_fQuad[i & 1];
  p_st->lId = Menu_fn_lGetObjectId(lAreaSlot, lObject);
  p_st->a_lNeighbour[0] = Menu_fn_lGetObjectNeighbour1(lAreaSlot, lObject);
  p_st->a_lNeighbour[1] = Menu_fn_lGetObjectNeighbour2(lAreaSlot, lObject);
  p_st->a_lNeighbour[2] = Menu_fn_lGetObjectNeighbour3(lAreaSlot, lObject);
  p_st->a_lNeighbour[3] = Menu_fn_lGetObjectNeighbour4(lAreaSlot, lObject);
  p_st->eKind = eMenuKindListBox;
  Menu_fn_vInstallObjectHandlers(p_st);
  p_st->p_fnGet = Menu_fn_p_fnGetObjectGet(lAreaSlot, lObject);
  p_st->p_fnSet = Menu_fn_p_fnGetObjectSet(lAreaSlot, lObject);
  p_st->lLayer = Menu_fn_lGetObjectLayer(lAreaSlot, lObject);
  Menu_fn_vGetObjectName(p_st->szName, lAreaSlot, lObject);
  p_st->lFlag = Menu_fn_lGetObjectFlag(lAreaSlot, lObject);
  Menu_fn_vGetSelectSound(&p_st->lSoundSelect, lAreaSlot, lObject);
  Menu_fn_vGetValidateSound(&p_st->lSoundValidate, lAreaSlot, lObject);
  p_st->stText = stMenuGraphicSlot{nullptr, -1};
  p_st->stLayout.lFontKey = -1;
  // Index 0 is a real line, so "none" has to be -1.
  p_st->lHoverLine = -1;
  p_st->bHighlightText = Menu_fn_lGetListFlag(lAreaSlot, lObject);
  float a4_fCentre[4] = {};
  Menu_fn_vGetGraphicPlace(lAreaSlot, lObject, &a4_fCentre[2], &a4_fCentre[3]);
  char szBackground[C_ulMenuPathSize] = "";
  Menu_fn_vGetListFirstPath(lAreaSlot, lObject, szBackground);
  Menu_fn_vBuildImageSprite(&p_st->stBackground, p_st->lLayer, a4_fCentre[2], a4_fCentre[3], lAreaSlot, lObject,
                            szBackground, Menu_fn_lGetListValue394(lAreaSlot, lObject));
  const int32_t lNbLines = std::max(Menu_fn_lGetNbInstances(lAreaSlot, lObject), 0);
  p_st->bColumns = Menu_fn_lGetListValue389(lAreaSlot, lObject);
  p_st->lTopRow = Menu_fn_lGetListValue385(lAreaSlot, lObject);
  float a2_f[2] = {0.0f, 0.0f};
  Menu_fn_vGetListPair386(lAreaSlot, lObject, a2_f);
  p_st->fCellW = a2_f[0];
  p_st->fCellH = a2_f[1];
  a2_f[0] = a2_f[1] = 0.0f;
  Menu_fn_vGetListPair390(lAreaSlot, lObject, a2_f);
  p_st->fGapW = a2_f[0];
  p_st->fGapH = a2_f[1];
  // A cell plus gap of 0 gives one row or column.
  const float fStepH = p_st->fCellH + p_st->fGapH, fStepW = p_st->fCellW + p_st->fGapW;
  const float fHeight = p_st->a_fQuad[7] - p_st->a_fQuad[1], fWidth = p_st->a_fQuad[2] - p_st->a_fQuad[0];
  // A height of 100 with a step of 30 gives 3 full rows; the rest is dropped. The cap at a million
  // keeps the quotient of a tiny step within what the integer can hold.
  p_st->lNbRows = fStepH > 0.0f ? static_cast<int32_t>(std::min(fHeight / fStepH, 1.0e6f)) : 1;
  p_st->lNbColumns =
      p_st->bColumns != 0 ? (fStepW > 0.0f ? static_cast<int32_t>(std::min(fWidth / fStepW, 1.0e6f)) : 1) : 1;
  // A box narrower than one step would give 0 columns, and line indices are computed by dividing
  // by this number.
  p_st->lNbColumns = std::max(p_st->lNbColumns, 1);
  p_st->lCurrent = -1;
  // The resize reads the line pointer and count of the fresh record, which this function has not
  // set, so it counts on the block coming cleared.
  if (lNbLines > 0 && fn_bResizeLines(p_st, lNbLines)) {
    p_st->lNbLines = lNbLines;
    for (int32_t i = 0; i < lNbLines; ++i) {
      auto *p_stLine =
          static_cast<stMenuListLine *>(Menu_fn_p_vBlockAlloc(C_ucMenuListBlockId, sizeof(stMenuListLine)));
      // A line that could not be allocated leaves a null slot and the others keep their index;
      // code that walks the lines has to test for it.
      p_st->a_p_stLine[i] = p_stLine;
      if (p_stLine == nullptr) continue;
      // The line's string in its description is its key, the name the game's functions
      // compare; the text shown comes from the text table or a text file.
      p_stLine->szKey[0] = 0;
      Menu_fn_vGetInstanceText(lAreaSlot, lObject, i, p_stLine->szKey);
      Menu_fn_vSetListLineText(p_st, lAreaSlot, lObject, i);
      p_stLine->lImageKey = -1;
      p_stLine->ucState = 1;
      // The state 1 set above holds unless the description has a record for this line.
      if (const stMenuObjectDesc *p_stDesc = Menu_fn_p_stGetObjectDesc(lAreaSlot, lObject)) {
        const auto *p_stList = Menu_fn_p_stKindDesc<stMenuListDesc>(p_stDesc);
        if (p_stDesc->ucKind == eMenuKindListBox && p_stList->a_stLines != nullptr && i < p_stList->lNbLines)
          p_stLine->ucState = p_stList->a_stLines[i].ucState;
      }
      p_stLine->bSelected = Menu_fn_bIsListLineSelected(lAreaSlot, lObject, i) ? 1 : 0;
      // When several lines are marked as selected, the last one gives the current index.
      if (p_stLine->bSelected != 0) p_st->lCurrent = i;
      Menu_fn_vBuildListLineText(p_stLine, p_st, lAreaSlot, lObject);
      fn_vLineColour(p_st, p_stLine);
      tdszMenuPath a6_szPaths[6] = {};
      int32_t a6_lKeys[6] = {-1, -1, -1, -1, -1, -1};
      Menu_fn_vGetListLinePaths(lAreaSlot, lObject, i, a6_szPaths);
      Menu_fn_vGetListLineValues(lAreaSlot, lObject, i, a6_lKeys);
      for (int32_t k = 0; k < 6; ++k) {
        // Emptied before the key is tested, so a state without an image still has a slot that can
        // be freed.
        p_stLine->a6_stStateGraphic[k] = stMenuGraphicSlot{nullptr, -1};
        if (a6_lKeys[k] == -1) continue;
        Menu_fn_vBuildImageSprite(&p_stLine->a6_stStateGraphic[k], p_st->lLayer, 0.0f, 0.0f, lAreaSlot, lObject,
                                  a6_szPaths[k], a6_lKeys[k]);
        // A line shows images when one of them loaded.
        if (p_stLine->a6_stStateGraphic[k].lKey != -1) p_stLine->lImageKey = p_stLine->a6_stStateGraphic[k].lKey;
      }
      p_stLine->ucStyle = Menu_fn_ucGetListLineStyle(lAreaSlot, lObject, i);
    }
    fn_vTakeLayout(p_st, p_st->a_p_stLine[0]);
  }
  if (const stMenuObjectDesc *p_stDesc = Menu_fn_p_stGetObjectDesc(lAreaSlot, lObject))
    if (p_stDesc->ucKind == eMenuKindListBox)
      p_st->stOnChangeInstance = Menu_fn_p_stKindDesc<stMenuListDesc>(p_stDesc)->stOnChangeInstance;
  // Comes last, as it needs the lines, rows and columns, and it also brings the top row read from
  // the description into range.
  Menu_fn_vUpdateListShownCount(p_st);
  return true;
}
