// Keyboard focus walks of the menu pages.
#include "menus/menu_focus.h"

namespace {

// An object can take the focus only when it has both a move handler and a selectable test, and the
// test passes. A missing test counts as not selectable.
bool fn_bAcceptable(stMenuObject *p_st) {
  return p_st->p_fnMove && p_st->p_fnIsSelectable && p_st->p_fnIsSelectable(p_st);
}

// The old object is told it lost the hover before the shared pointer changes, the new one after.
// p_st must not be null.
void fn_vHover(stMenuObject *p_st) {
  if (g_p_stMenuHoverObject && g_p_stMenuHoverObject->p_fnSetHover)
    g_p_stMenuHoverObject->p_fnSetHover(g_p_stMenuHoverObject, 0);
  g_p_stMenuHoverObject = p_st;
  if (p_st->p_fnSetHover) p_st->p_fnSetHover(p_st, 1);
}

// An id of -1 means no link, so it never matches, even an object whose own id is -1.
stMenuObject *fn_p_stFindInArea(const stMenuArea *p_stArea, int32_t lId) {
  if (!p_stArea || lId == -1) return nullptr;
  for (int32_t o = 0; o < p_stArea->lNbObjects; ++o)
    if (p_stArea->a_p_stObjects[o] && p_stArea->a_p_stObjects[o]->lId == lId) return p_stArea->a_p_stObjects[o];
  return nullptr;
}

// The first object of the page with that id, in area order.
stMenuObject *fn_p_stFindOnPage(int32_t lId) {
  const stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  for (int32_t a = 0; p_stPage && a < p_stPage->lNbAreas; ++a)
    if (stMenuObject *p_st = fn_p_stFindInArea(p_stPage->a_p_stAreas[a], lId)) return p_st;
  return nullptr;
}

// Compares pointers, not ids, so a repeated id cannot give the wrong area. Null when the object is
// not on the current page.
const stMenuArea *fn_p_stAreaOf(const stMenuObject *p_stObject) {
  const stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  for (int32_t a = 0; p_stPage && a < p_stPage->lNbAreas; ++a) {
    const stMenuArea *p_stArea = p_stPage->a_p_stAreas[a];
    for (int32_t o = 0; p_stArea && o < p_stArea->lNbObjects; ++o)
      if (p_stArea->a_p_stObjects[o] == p_stObject) return p_stArea;
  }
  return nullptr;
}

// Empty object slots count too, so the sum is an upper bound, which is enough to limit the walk.
int32_t fn_lPageObjects() {
  int32_t lCount = 0;
  const stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  for (int32_t a = 0; p_stPage && a < p_stPage->lNbAreas; ++a)
    if (p_stPage->a_p_stAreas[a]) lCount += p_stPage->a_p_stAreas[a]->lNbObjects;
  return lCount;
}

} // namespace

// When no object qualifies, the hover stays as it was.
void Menu_fn_vFocusFirst() {
  const stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  for (int32_t a = 0; p_stPage && a < p_stPage->lNbAreas; ++a) {
    const stMenuArea *p_stArea = p_stPage->a_p_stAreas[a];
    if (!p_stArea || p_stArea->lActive == 0) continue;
    for (int32_t o = 0; o < p_stArea->lNbObjects; ++o) {
      stMenuObject *p_st = p_stArea->a_p_stObjects[o];
      if (p_st && fn_bAcceptable(p_st)) {
        fn_vHover(p_st);
        return;
      }
    }
  }
}

void Menu_fn_vFocusMove(eMenuDirection eDirection) {
  stMenuObject *p_st = g_p_stMenuHoverObject;
  if (!p_st) return;
  stMenuObject *p_stNext = fn_p_stFindOnPage(p_st->a_lNeighbour[eDirection]);
  // An object that names itself as neighbour holds the focus in that direction.
  if (p_stNext == p_st) return;
  // Mend: the walk ends after as many steps as the page has objects (an unselectable cycle).
  for (int32_t lSteps = fn_lPageObjects(); lSteps >= 0; --lSteps) {
    // No neighbour on the page: the walk tries the entry object for this direction in the area of
    // p_st, the last object reached, and gives up with the hover unchanged if there is none.
    if (!p_stNext) {
      const stMenuArea *p_stArea = fn_p_stAreaOf(p_st);
      p_stNext = p_stArea ? fn_p_stFindInArea(p_stArea, p_stArea->a_lEntry[eDirection]) : nullptr;
      if (!p_stNext) return;
    }
    if (fn_bAcceptable(p_stNext)) {
      fn_vHover(p_stNext);
      return;
    }
    // The candidate cannot be selected, so its own neighbour in the same direction is tried next.
    // One that links to itself ends the walk.
    stMenuObject *p_stAfter = fn_p_stFindOnPage(p_stNext->a_lNeighbour[eDirection]);
    if (p_stAfter == p_stNext) return;
    p_st = p_stNext;
    p_stNext = p_stAfter;
  }
}

void Menu_fn_vFocusLeft() { Menu_fn_vFocusMove(eMenuLeft); }
void Menu_fn_vFocusRight() { Menu_fn_vFocusMove(eMenuRight); }
void Menu_fn_vFocusUp() { Menu_fn_vFocusMove(eMenuUp); }
void Menu_fn_vFocusDown() { Menu_fn_vFocusMove(eMenuDown); }
