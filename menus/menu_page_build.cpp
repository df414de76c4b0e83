// Pages on screen: building the selected page from the loaded script, destroying the page
// left behind, the page history, the auto-scroll registry, the geometry that places areas
// and objects, and the marks that keep the resources the next page shares.
#include <cstdio>
#include <cstring>

#include "menus/game/menu_mode.h"
#include "menus/menu_2d.h"
#include "menus/menu_desc_access.h"
#include "menus/menu_engine.h"
#include "menus/menu_graph.h"
#include "menus/menu_module.h"
#include "menus/menu_objects.h"
#include "menus/menu_remembered.h"
#include "menus/menu_resources.h"
#include "menus/menu_action.h"
#include "menus/menu_ops.h"

// Turns the page selected in the loaded script into live page, area and object records, and takes
// down the page it replaces. Building moves the current page to the previous-page pointer: the
// creating functions work on the current page, the destroying ones on the previous. Resources the
// new page shares are marked first, the others released and the table compacted; then the old
// page's objects go, the new areas and objects are created, and the objects' Get functions run
// last. Page ids for going back sit in a fixed stack, and auto-scrolling objects in a list
// restarted with each build.
int32_t g_a_lMenuPageHistory[C_lMenuNbMaxHistory];
int32_t g_lMenuNbPageHistory;
// Borrowed pointers into the current page's objects; the count below goes back to 0 when a page is
// built, before new objects can register.
stMenuObject *g_a_p_stMenuAutoScroll[C_lMenuNbMaxAutoScroll];
int32_t g_lMenuNbAutoScroll;
// Only the first g_lMenuNbResources entries count, and an entry whose lKey is 0 is a hole that
// compaction may fill.
stMenuResource g_a_stMenuResources[C_lMenuNbMaxResources];
int32_t g_lMenuNbResources;
int32_t g_lMenuNbMarkedResources;

// ---- history and auto-scroll registry ----

bool Menu_fn_bPushPageHistory(int32_t lPageId) {
  // A full history refuses the new id and keeps the older ones, so the caller learns from false
  // that the page was not recorded.
  if (g_lMenuNbPageHistory >= C_lMenuNbMaxHistory) return false;
  g_a_lMenuPageHistory[g_lMenuNbPageHistory++] = lPageId;
  return true;
}

// Last in, first out; -1 stands for an empty history, so it cannot also serve as a stored page id.
int32_t Menu_fn_lPopPageHistory() {
  if (g_lMenuNbPageHistory <= 0) return -1;
  return g_a_lMenuPageHistory[--g_lMenuNbPageHistory];
}

bool Menu_fn_bIsInPageHistory(int32_t lPageId) {
  for (int32_t i = 0; i < g_lMenuNbPageHistory; ++i)
    if (g_a_lMenuPageHistory[i] == lPageId) return true;
  return false;
}

// Stores the pointer without checking for duplicates: an object registered twice takes two places.
// A full registry raises a warning and leaves the object out.
bool Menu_fn_bRegisterAutoScroll(stMenuObject *p_stObject) {
  if (g_lMenuNbAutoScroll >= C_lMenuNbMaxAutoScroll) {
    Menu_fn_vRaiseWarning(C_uwMenuEngineErrAlloc);
    return false;
  }
  g_a_p_stMenuAutoScroll[g_lMenuNbAutoScroll++] = p_stObject;
  return true;
}

// ---- geometry ----

void Menu_fn_vSetQuadFromRect(float *a8_fQuad, float fX, float fY, float fWidth, float fHeight) {
  // Corner order is top left, top right, bottom left, bottom right. For x 10, y 20, width 100,
  // height 50 the quad is 10,20, 110,20, 10,70, 110,70, which is why the size is later read from
  // elements 6 and 7.
  const float a8_f[8] = {fX, fY, fX + fWidth, fY, fX, fY + fHeight, fX + fWidth, fY + fHeight};
  std::memcpy(a8_fQuad, a8_f, sizeof a8_f);
}

namespace {

// Width, height and centre of a quad, every coordinate truncated, halves divided by 2.
void fn_vQuadSize(const float *a8_fQuad, int32_t *p_lX, int32_t *p_lY, int32_t *p_lW, int32_t *p_lH) {
  *p_lX = static_cast<int32_t>(a8_fQuad[0]);
  *p_lY = static_cast<int32_t>(a8_fQuad[1]);
  *p_lW = static_cast<int32_t>(a8_fQuad[6]) - *p_lX;
  *p_lH = static_cast<int32_t>(a8_fQuad[7]) - *p_lY;
}

// Null covers a missing page, a missing area array, a slot out of range and an area that was not
// created, so callers need a single test.
stMenuArea *fn_p_stArea(const stMenuPage *p_stPage, int32_t lSlot) {
  if (p_stPage == nullptr || p_stPage->a_p_stAreas == nullptr || lSlot < 0 || lSlot >= p_stPage->lNbAreas)
    return nullptr;
  return p_stPage->a_p_stAreas[lSlot];
}

} // namespace

// Writes width, height, then the centre's offset from the middle of the screen. The area must
// already be stored in the current page with its quad filled in; otherwise all four values stay 0.
void Menu_fn_vGetAreaCentre(int32_t lAreaSlot, float *a4_fOut) {
  std::memset(a4_fOut, 0, 4 * sizeof(float));
  const stMenuArea *p_stArea = fn_p_stArea(g_p_stMenuCurrentPage, lAreaSlot);
  if (p_stArea == nullptr) return;
  int32_t lX, lY, lW, lH;
  fn_vQuadSize(p_stArea->a_fQuad, &lX, &lY, &lW, &lH);
  a4_fOut[0] = static_cast<float>(lW);
  a4_fOut[1] = static_cast<float>(lH);
  // Integer halves: an area from x 100 to 201 has width 101, so its centre is taken as 50 + 100 =
  // 150 before half the screen width comes off.
  a4_fOut[2] = static_cast<float>(lW / 2 + lX - C_lMenuScreenWidth / 2);
  a4_fOut[3] = static_cast<float>(lH / 2 + lY - C_lMenuScreenHeight / 2);
}

// Same four values as for an area, but the offset is measured from the middle of the object's
// area. All are 0 when the area or object is missing.
void Menu_fn_vGetObjectCentre(int32_t lAreaSlot, int32_t lObject, float *a4_fOut) {
  std::memset(a4_fOut, 0, 4 * sizeof(float));
  const stMenuArea *p_stArea = fn_p_stArea(g_p_stMenuCurrentPage, lAreaSlot);
  if (p_stArea == nullptr || p_stArea->a_p_stObjects == nullptr || lObject < 0 || lObject >= p_stArea->lNbObjects ||
      p_stArea->a_p_stObjects[lObject] == nullptr)
    return;
  int32_t lAX, lAY, lAW, lAH, lX, lY, lW, lH;
  fn_vQuadSize(p_stArea->a_fQuad, &lAX, &lAY, &lAW, &lAH);
  fn_vQuadSize(p_stArea->a_p_stObjects[lObject]->a_fQuad, &lX, &lY, &lW, &lH);
  a4_fOut[0] = static_cast<float>(lW);
  a4_fOut[1] = static_cast<float>(lH);
  // From the object's place in its area: its quad is on the screen, its area's corner added.
  a4_fOut[2] = static_cast<float>(lX - lAX + 1 + lW / 2 - lAW / 2);
  // Worked on x, with an area from 100 to 300 and an object from 150 to 190: 150 - 100 + 1 + 20 -
  // 100 = -29, the distance between the centres (-30) plus the one pixel added.
  a4_fOut[3] = static_cast<float>(lY - lAY + 1 + lH / 2 - lAH / 2);
}

// ---- resource marks ----

void Menu_fn_vClearResourceMarks() {
  for (int32_t i = 0; i < g_lMenuNbResources; ++i) g_a_stMenuResources[i].lUsed = 0;
}

// Marks the loaded entry with that key; false means it is not in the table. The counter grows on
// each successful call, so a key named twice counts twice: it is good for a test against 0, not as
// a number of entries.
bool Menu_fn_bMarkResource(int32_t lKey) {
  for (int32_t i = 0; i < g_lMenuNbResources; ++i) {
    if (g_a_stMenuResources[i].lKey == lKey) {
      g_a_stMenuResources[i].lUsed = 1;
      ++g_lMenuNbMarkedResources;
      return true;
    }
  }
  return false;
}

// Goes by the marks as they stand, so they must be cleared and set again for the coming page
// first; a stale mark would keep an entry loaded.
void Menu_fn_vReleaseUnmarkedResources() {
  for (int32_t i = 0; i < g_lMenuNbResources; ++i) {
    const stMenuResource &st = g_a_stMenuResources[i];
    if (st.lUsed != 0 || st.ucKind == C_ucMenuResFree) continue;
    switch (st.ucKind) {
    case C_ucMenuResImage: Menu_fn_vReleaseImage(st.lKey); break;
    case C_ucMenuResBitmapFont: Menu_fn_vReleaseBitmapFont(st.lKey); break;
    case C_ucMenuResGdiFont: Menu_fn_vReleaseGdiFont(st.lKey); break;
    case C_ucMenuResTextFile: Menu_fn_vReleaseTextFile(st.lKey); break;
    default: break;
    }
  }
}

// Returns the count, one past the last entry, when there is no hole.
int32_t Menu_fn_lFirstFreeResource() {
  for (int32_t i = 0; i < g_lMenuNbResources; ++i)
    if (g_a_stMenuResources[i].lKey == 0) return i;
  return g_lMenuNbResources;
}

// Also returns the count when nothing is in use, which compaction must tell apart from a real
// index.
int32_t Menu_fn_lLastUsedResource() {
  for (int32_t i = g_lMenuNbResources - 1; i >= 0; --i)
    if (g_a_stMenuResources[i].lKey != 0) return i;
  return g_lMenuNbResources;
}

// The two indices must differ: the source is wiped after the copy, so moving an entry onto itself
// would lose it.
void Menu_fn_vMoveResource(int32_t lFrom, int32_t lTo) {
  g_a_stMenuResources[lTo] = g_a_stMenuResources[lFrom];
  g_a_stMenuResources[lTo].lUsed = 1;
  g_a_stMenuResources[lFrom] = stMenuResource{C_ucMenuResFree, 0, 0, nullptr};
}

// Fills the first hole with the last used entry until no hole lies before a used one. Keys
// 5,0,7,0,9 become 5,9,7,0,0, then the first hole (3) is past the last used entry (2) and the
// count becomes 3. The order of entries is not kept.
void Menu_fn_vCompactResources() {
  for (;;) {
    const int32_t lFree = Menu_fn_lFirstFreeResource();
    const int32_t lUsed = Menu_fn_lLastUsedResource();
    // With no used entry the "last used" is the count: nothing to move.
    if (lUsed == g_lMenuNbResources || lFree >= lUsed) break;
    Menu_fn_vMoveResource(lUsed, lFree);
  }
  int32_t lCount = 0;
  for (int32_t i = 0; i < g_lMenuNbResources; ++i)
    if (g_a_stMenuResources[i].lKey != 0) ++lCount;
  g_lMenuNbResources = lCount;
}

// ---- building ----

bool Menu_fn_bCreateArea(int32_t lAreaSlot, int32_t lNbObjects) {
  // Fills the area from the script's description. False leaves nothing to put objects in, and the
  // page build then skips that slot.
  stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  if (p_stPage == nullptr || p_stPage->a_p_stAreas == nullptr || lAreaSlot < 0 || lAreaSlot >= p_stPage->lNbAreas)
    return false;
  char szImage[C_ulMenuPathSize];
  Menu_fn_vGetAreaImagePath(szImage, lAreaSlot);
  const int32_t lId = Menu_fn_lGetAreaId(lAreaSlot);
  const int32_t lKey = Menu_fn_lGetAreaBackgroundKey(lAreaSlot);
  auto *p_stArea = static_cast<stMenuArea *>(Menu_fn_p_vBlockAlloc(C_ucMenuPageBlockId, sizeof(stMenuArea)));
  // Stored in the page before the rest is filled in, because Menu_fn_vGetAreaCentre below finds
  // the area through the current page.
  p_stPage->a_p_stAreas[lAreaSlot] = p_stArea;
  if (p_stArea == nullptr) return false;
  p_stArea->lLayer = Menu_fn_lGetAreaLayer(lAreaSlot);
  Menu_fn_vGetAreaQuad(p_stArea->a_fQuad, lAreaSlot);
  p_stArea->lActive = Menu_fn_lGetAreaActive(lAreaSlot);
  p_stArea->a_lNeighbour[0] = Menu_fn_lGetAreaNeighbour1(lAreaSlot);
  p_stArea->a_lNeighbour[1] = Menu_fn_lGetAreaNeighbour2(lAreaSlot);
  p_stArea->a_lNeighbour[2] = Menu_fn_lGetAreaNeighbour3(lAreaSlot);
  p_stArea->a_lNeighbour[3] = Menu_fn_lGetAreaNeighbour4(lAreaSlot);
  for (int32_t &l : p_stArea->a_lEntry) l = -1;
  std::snprintf(p_stArea->szNumber, sizeof p_stArea->szNumber, "%d", static_cast<int>(lAreaSlot));
  p_stArea->lId = lId;
  float a4_fCentre[4];
  Menu_fn_vGetAreaCentre(lAreaSlot, a4_fCentre);
  p_stArea->stBackground = stMenuGraphicSlot{nullptr, -1};
  Menu_fn_vBuildImageSprite(&p_stArea->stBackground, p_stArea->lLayer, a4_fCentre[2], a4_fCentre[3], lAreaSlot, -1,
                            szImage, lKey);
  p_stArea->lNbObjects = lNbObjects;
  // At least one pointer is requested, so an area without objects does not ask for a block of size
  // 0.
  p_stArea->a_p_stObjects = static_cast<stMenuObject **>(
      Menu_fn_p_vBlockAlloc(C_ucMenuPageBlockId, sizeof(stMenuObject *) * (lNbObjects > 0 ? lNbObjects : 1)));
  // Mend: without its object array the area holds no objects, rather than writing through null.
  if (p_stArea->a_p_stObjects == nullptr) p_stArea->lNbObjects = 0;
  return true;
}

// Picks the creating function by the kind the script gives. An unknown kind creates nothing and
// still returns true.
bool Menu_fn_bCreateObject(int32_t lAreaSlot, int32_t lObject) {
  const uint8_t ucKind = Menu_fn_ucGetObjectKind(lAreaSlot, lObject);
  if (fn_p_stArea(g_p_stMenuCurrentPage, lAreaSlot) == nullptr) return false;
  switch (ucKind) {
  case eMenuKindGo: return Menu_fn_bCreateGoObject(lAreaSlot, lObject);
  case eMenuKindGoBack: return Menu_fn_bCreateGoBackObject(lAreaSlot, lObject);
  case eMenuKindRadio: return Menu_fn_bCreateRadioObject(lAreaSlot, lObject);
  case eMenuKindTab: return Menu_fn_bCreateTabObject(lAreaSlot, lObject);
  case eMenuKindEditBox: return Menu_fn_bCreateEditBoxObject(lAreaSlot, lObject);
  case eMenuKindStObject: return Menu_fn_bCreateStaticObject(lAreaSlot, lObject);
  case eMenuKindStValue: return Menu_fn_bCreateStaticValueObject(lAreaSlot, lObject);
  case eMenuKindSlider: return Menu_fn_bCreateSliderObject(lAreaSlot, lObject);
  case eMenuKindScrollText: return Menu_fn_bCreateScrollTextObject(lAreaSlot, lObject);
  case eMenuKindInstStObject: return Menu_fn_bCreateInstanceObject(lAreaSlot, lObject);
  case eMenuKindInstStValue: return Menu_fn_bCreateInstanceValueObject(lAreaSlot, lObject);
  case eMenuKindInstScrollText: return Menu_fn_bCreateInstanceScrollTextObject(lAreaSlot, lObject);
  case eMenuKindListBox: return Menu_fn_bCreateListBoxObject(lAreaSlot, lObject);
  case eMenuKindCheck: return Menu_fn_bCreateCheckObject(lAreaSlot, lObject);
  case eMenuKindAction: return Menu_fn_bCreateActionObject(lAreaSlot, lObject);
  case eMenuKindGraph: return Menu_fn_bCreateGraphObject(lAreaSlot, lObject);
  default: return true;
  }
}

// Expects the page to be already selected in the script, since lPageId is only stored in the
// record while the contents come from the description calls. The result is true on every path, so
// it does not tell whether the page was really built.
bool Menu_fn_bBuildPage(int32_t lPageId) {
  g_bMenuRehover = true;
  g_bMenuRelink = true;
  // From here to Menu_fn_vDestroyPageObjects both pages exist, the old one reachable only through
  // this pointer.
  g_p_stMenuPreviousPage = g_p_stMenuCurrentPage;
  g_lMenuNbAutoScroll = 0;
  auto *p_stPage = static_cast<stMenuPage *>(Menu_fn_p_vBlockAlloc(C_ucMenuPageBlockId, sizeof(stMenuPage)));
  g_p_stMenuCurrentPage = p_stPage;
  // Mend: without its record the new page is not built (the previous page stays to be
  // destroyed by the next change).
  if (p_stPage == nullptr) return true;
  p_stPage->lFlags = 0;
  p_stPage->lPageId = lPageId;
  p_stPage->lNbAreas = Menu_fn_lGetPageNbAreas();
  Menu_fn_vSetQuadFromRect(p_stPage->a_fQuad, 0.0f, 0.0f, 1.0f, 1.0f);
  p_stPage->stBackground = stMenuGraphicSlot{nullptr, -1};
  char szBackground[C_ulMenuPathSize];
  Menu_fn_vGetPageBackgroundPath(szBackground);
  const int32_t lBackgroundKey = Menu_fn_lGetPageBackgroundKey();
  const auto fn_vBackground = [&]() {
    Menu_fn_vBuildImageSprite(&p_stPage->stBackground, 0, C_lMenuScreenWidth / 2, C_lMenuScreenHeight / 2, -1, -1,
                              szBackground, lBackgroundKey);
  };
  if (p_stPage->lNbAreas <= 0) {
    fn_vBackground();
    return true;
  }
  p_stPage->a_p_stAreas =
      static_cast<stMenuArea **>(Menu_fn_p_vBlockAlloc(C_ucMenuPageBlockId, sizeof(stMenuArea *) * p_stPage->lNbAreas));
  // With no array the count drops to 0, so the loops below never index it.
  if (p_stPage->a_p_stAreas == nullptr) p_stPage->lNbAreas = 0;
  if (g_lMenuNbResources > 0) {
    Menu_fn_vClearResourceMarks();
    g_lMenuNbMarkedResources = 0;
    // Key 0 ends the list of the new page's resources. Marking them before the release keeps
    // shared images, fonts and texts loaded.
    for (int32_t lKey = Menu_fn_lNextPageKey(); lKey != 0; lKey = Menu_fn_lNextPageKey()) Menu_fn_bMarkResource(lKey);
    Menu_fn_vReleaseUnmarkedResources();
    // No mark means that every entry was up for release, so the table is simply emptied; otherwise
    // the survivors are packed to the front.
    if (g_lMenuNbMarkedResources == 0) g_lMenuNbResources = 0;
    else Menu_fn_vCompactResources();
  }
  // Must come before the new objects are created, since it also clears the hover and focus
  // pointers and the remembered objects.
  Menu_fn_vDestroyPageObjects();
  fn_vBackground();
  for (int32_t n = 0; n < p_stPage->lNbAreas; ++n) {
    const int32_t lNbObjects = Menu_fn_lGetAreaNbObjects(n);
    if (!Menu_fn_bCreateArea(n, lNbObjects)) continue;
    // Reads the area's own count, not lNbObjects, because it is 0 when the object array could not
    // be allocated.
    for (int32_t k = 0; k < p_stPage->a_p_stAreas[n]->lNbObjects; ++k) Menu_fn_bCreateObject(n, k);
  }
  // A separate pass, so that each Get function runs when the objects of all areas exist and can
  // look up or change any of them.
  for (int32_t n = 0; n < p_stPage->lNbAreas; ++n) {
    stMenuArea *p_stArea = p_stPage->a_p_stAreas[n];
    if (p_stArea == nullptr) continue;
    for (int32_t k = 0; k < p_stArea->lNbObjects; ++k) {
      stMenuObject *p_stObject = p_stArea->a_p_stObjects[k];
      if (p_stObject != nullptr) Menu_fn_vCallObjectFunction(p_stObject->p_fnGet, p_stObject);
    }
  }
  return true;
}

// ---- destruction ----

void Menu_fn_vDestroyObject(int32_t lAreaSlot, int32_t lObject, uint8_t ucKind) {
  // Works on the previous page. Graphics and text are released first because they are reached
  // through the object; the slot is then set to null, so a second call does nothing.
  stMenuArea *p_stArea = fn_p_stArea(g_p_stMenuPreviousPage, lAreaSlot);
  if (p_stArea == nullptr || p_stArea->a_p_stObjects == nullptr || lObject < 0 || lObject >= p_stArea->lNbObjects)
    return;
  stMenuObject *p_stObject = p_stArea->a_p_stObjects[lObject];
  if (p_stObject == nullptr) return;
  Menu_fn_vDestroyKindGraphics(p_stObject, ucKind);
  if (p_stObject->stText.p_st2D != nullptr) Menu_fn_vReleaseTextSlot(&p_stObject->stText);
  Menu_fn_vBlockFree(C_ucMenuPageBlockId, p_stObject);
  p_stArea->a_p_stObjects[lObject] = nullptr;
}

// Frees the pointer array but not the objects it points to, which must have been destroyed before.
void Menu_fn_vDestroyArea(int32_t lAreaSlot) {
  stMenuPage *p_stPage = g_p_stMenuPreviousPage;
  stMenuArea *p_stArea = fn_p_stArea(p_stPage, lAreaSlot);
  if (p_stArea == nullptr) return;
  Menu_fn_vBlockFree(C_ucMenuPageBlockId, p_stArea->a_p_stObjects);
  Menu_fn_vFree2DObject(&p_stArea->stBackground.p_st2D);
  Menu_fn_vBlockFree(C_ucMenuPageBlockId, p_stArea);
  p_stPage->a_p_stAreas[lAreaSlot] = nullptr;
}

// Goes from the inside out: objects, areas, area array, background, page record. Without a
// previous page only the remembered objects are forgotten.
void Menu_fn_vDestroyPageObjects() {
  // The game's menu functions forget the objects of the page going away.
  Menu_fn_vForgetRememberedObjects();
  stMenuPage *p_stPage = g_p_stMenuPreviousPage;
  if (p_stPage == nullptr) return;
  // The game's menu functions forget the objects they remembered (and stop their timer).
  fn_vForgetGameModeObjects();
  for (int32_t n = 0; n < p_stPage->lNbAreas && p_stPage->a_p_stAreas != nullptr; ++n) {
    stMenuArea *p_stArea = p_stPage->a_p_stAreas[n];
    if (p_stArea == nullptr) continue;
    for (int32_t k = 0; k < p_stArea->lNbObjects; ++k)
      if (p_stArea->a_p_stObjects[k] != nullptr) Menu_fn_vDestroyObject(n, k, p_stArea->a_p_stObjects[k]->eKind);
    Menu_fn_vDestroyArea(n);
  }
  Menu_fn_vBlockFree(C_ucMenuPageBlockId, p_stPage->a_p_stAreas);
  p_stPage->a_p_stAreas = nullptr;
  p_stPage->lNbAreas = 0;
  Menu_fn_vFree2DObject(&p_stPage->stBackground.p_st2D);
  Menu_fn_vBlockFree(C_ucMenuPageBlockId, p_stPage);
  g_p_stMenuPreviousPage = nullptr;
  // Both may point into the blocks just freed.
  g_p_stMenuHoverObject = nullptr;
  g_p_stMenuFocusObject = nullptr;
  // Moves only when a page was really destroyed, not on the early return above.
  ++g_ulMenuPageSerial;
}

// Takes down the page held in g_p_stMenuPreviousPage, so the page to remove must have been moved
// there first; the current page pointer is not touched.
void Menu_fn_vDestroyPage() {
  Menu_fn_vDestroyPageObjects();
  Menu_fn_vFreeGraphRecord();
  g_p_stMenuPreviousPage = nullptr;
  g_p_stMenuHoverObject = nullptr;
  g_p_stMenuFocusObject = nullptr;
  // With no mark left, the release reaches every entry in use and the table can restart at 0,
  // unlike a page change, which keeps the shared ones.
  Menu_fn_vClearResourceMarks();
  Menu_fn_vReleaseUnmarkedResources();
  g_lMenuNbResources = 0;
}
