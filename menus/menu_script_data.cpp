// The loaded script's lookups: a page by its name, the key stream of the selected page, an
// object description by its id; and the freeing of all script data at the end of a run.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/erm.h"
#include "menus/menu_engine.h"
#include "menus/menu_module.h"
#include "menus/menu_script_reader.h"

// Walks the areas and objects placed on the selected page, either to gather the resource keys they
// need or to locate one object, and tears the script data down. Menu_fn_vBuildPageAreaList fills
// the key array through Menu_fn_vPushPageKey and Menu_fn_lNextPageKey reads it from the front,
// with the two counters below as their shared state. Both walks start from g_lMenuSelectedPage and
// skip empty slots. The teardown works from the innermost blocks outwards, because the lengths of
// some blocks are kept in others, and it resets the counters and the selection last.
int32_t g_a_lMenuPageKeys[C_lMenuNbMaxPageKeys];
int32_t g_lMenuNbPageKeys;
int32_t g_lMenuPageKeyRead;

namespace {

// Gives null for a selection outside the page slots, such as the -1 left by the teardown, and also
// for a slot that holds no page.
const stMenuPageDesc *fn_p_stSelectedPage() {
  const int32_t p = g_lMenuSelectedPage;
  if (p < 0 || p >= g_lMenuNbPageSlots) return nullptr;
  return g_a_p_stMenuPages[p];
}

// A negative index from Menu_fn_lGetAreaIndex becomes null, and an empty area slot gives null too,
// so callers need one test for both.
const stMenuAreaDesc *fn_p_stAreaOfSlot(int32_t lSlot) {
  const int32_t a = Menu_fn_lGetAreaIndex(lSlot);
  return a >= 0 ? g_a_p_stMenuAreas[a] : nullptr;
}

} // namespace

// Compares without regard to case and returns the page's lId, not its slot in the table. A miss
// puts up a message box before returning -1, so this is no silent test for whether a page exists.
int32_t Menu_fn_lFindPageByName(const char *szName) {
  for (int32_t p = 0; p < g_lMenuNbPageSlots; ++p)
    if (g_a_p_stMenuPages[p] != nullptr && strcasecmp(g_a_p_stMenuPages[p]->szName, szName) == 0)
      return g_a_p_stMenuPages[p]->lId;
  // The whole name is said, however long.
  char szText[C_ulMenuPathSize + 64];
  std::snprintf(szText, sizeof szText, "Cannot find the script page file %s", szName);
  PLT_fn_lMessageBox(g_hMenuWindow, szText, "Script Error", MB_OK);
  return -1;
}

void Menu_fn_vPushPageKey(int32_t lKey) {
  if (g_lMenuNbPageKeys >= C_lMenuNbMaxPageKeys) {
    // Mend: the stream is full; the key is dropped (its resource is loaded again on use).
    Menu_fn_vRaiseWarning(C_uwMenuEngineErrAlloc);
    return;
  }
  g_a_lMenuPageKeys[g_lMenuNbPageKeys++] = lKey;
}

// Hands out the keys in the order they were pushed, one per call, and gives 0 once the cursor
// reaches the count.
int32_t Menu_fn_lNextPageKey() {
  if (g_lMenuPageKeyRead >= g_lMenuNbPageKeys) return 0;
  return g_a_lMenuPageKeys[g_lMenuPageKeyRead++];
}

// Appends without resetting either counter, so keys already in the stream stay ahead of these. The
// order is the page background, then for each area its background followed by the images and font
// of each object.
void Menu_fn_vBuildPageAreaList() {
  const stMenuPageDesc *p_stPage = fn_p_stSelectedPage();
  if (p_stPage == nullptr) return;
  Menu_fn_vPushPageKey(p_stPage->lBackgroundId);
  for (int32_t lSlot = 0; lSlot < p_stPage->lNbPlacements; ++lSlot) {
    const stMenuAreaDesc *p_stArea = fn_p_stAreaOfSlot(lSlot);
    if (p_stArea == nullptr) continue;
    Menu_fn_vPushPageKey(p_stArea->lBackgroundId);
    for (int32_t o = 0; o < p_stArea->lNbObjects; ++o) {
      const stMenuObjectDesc *p_stDesc = p_stArea->a_p_stObjects[o];
      if (p_stDesc == nullptr) continue;
      // The script's count is stored unbounded, so it is held to 0..6 before it indexes
      // a6_lImageIds: a count of 9 gives 6 keys and -1 gives none.
      const int32_t lNbImages = p_stDesc->lNbImages < 0 ? 0 : (p_stDesc->lNbImages > 6 ? 6 : p_stDesc->lNbImages);
      for (int32_t i = 0; i < lNbImages; ++i) Menu_fn_vPushPageKey(p_stDesc->a6_lImageIds[i]);
      // Mend: an object without a font (key 0) adds no key; a 0 would end the stream before
      // the keys of the objects and areas that follow.
      if (p_stDesc->lFontId != 0) Menu_fn_vPushPageKey(p_stDesc->lFontId);
    }
  }
}

// The two outputs are written only on a hit; on false they keep their former values. If an id
// occurs twice, the first in placement order wins.
bool Menu_fn_bFindObjectDesc(int32_t lObjectId, int32_t *p_lAreaSlot, int32_t *p_lObject) {
  const stMenuPageDesc *p_stPage = fn_p_stSelectedPage();
  if (p_stPage == nullptr) return false;
  for (int32_t lSlot = 0; lSlot < p_stPage->lNbPlacements; ++lSlot) {
    const stMenuAreaDesc *p_stArea = fn_p_stAreaOfSlot(lSlot);
    if (p_stArea == nullptr) continue;
    for (int32_t o = 0; o < p_stArea->lNbObjects; ++o) {
      if (p_stArea->a_p_stObjects[o] != nullptr && p_stArea->a_p_stObjects[o]->lId == lObjectId) {
        *p_lAreaSlot = lSlot;
        *p_lObject = o;
        return true;
      }
    }
  }
  return false;
}

// ---- freeing ----

void Menu_fn_vFreeInstObjectList(stMenuObjectDesc *p_stDesc) {
  auto *p_st = Menu_fn_p_stKindDesc<stMenuInstObjectDesc>(p_stDesc);
  Menu_fn_vScriptFree(p_st->a_stItems);
  p_st->a_stItems = nullptr;
}

void Menu_fn_vFreeInstValueList(stMenuObjectDesc *p_stDesc) {
  auto *p_st = Menu_fn_p_stKindDesc<stMenuInstValueDesc>(p_stDesc);
  Menu_fn_vScriptFree(p_st->a_stItems);
  p_st->a_stItems = nullptr;
}

void Menu_fn_vFreeInstScrollList(stMenuObjectDesc *p_stDesc) {
  auto *p_st = Menu_fn_p_stKindDesc<stMenuInstTextDesc>(p_stDesc);
  Menu_fn_vScriptFree(p_st->a_stItems);
  p_st->a_stItems = nullptr;
}

void Menu_fn_vFreeListBoxLines(stMenuObjectDesc *p_stDesc) {
  auto *p_st = Menu_fn_p_stKindDesc<stMenuListDesc>(p_stDesc);
  Menu_fn_vScriptFree(p_st->a_stLines);
  p_st->a_stLines = nullptr;
}

// The points hang off the curves, so they go while the curve array can still be read. The loop
// runs over lNbAllocated, not lNbCurves, since item sections can fill any allocated curve whatever
// lNbCurves says.
void Menu_fn_vFreeGraphList(stMenuObjectDesc *p_stDesc) {
  auto *p_st = Menu_fn_p_stKindDesc<stMenuGraphDesc>(p_stDesc);
  // Mend: the points of each curve go too; the block outlives the run and would fill up.
  if (p_st->a_stCurves != nullptr)
    for (int32_t i = 0; i < p_st->lNbAllocated; ++i) Menu_fn_vScriptFree(p_st->a_stCurves[i].a_fPoints);
  Menu_fn_vScriptFree(p_st->a_stCurves);
  p_st->a_stCurves = nullptr;
}

namespace {

void fn_vFreeList(stMenuActionList &stList) {
  Menu_fn_vScriptFree(stList.p_stActions);
  stList = stMenuActionList{0, nullptr};
}

// Mend: the action lists of a description go with it; the block outlives the run.
void fn_vFreeObjectActionLists(stMenuObjectDesc *p_stDesc) {
  // The kind decides which struct belongs to the description, and each struct keeps its action
  // lists in fields of its own; a kind not named here has none freed.
  switch (p_stDesc->ucKind) {
  case eMenuKindRadio: {
    auto *p_st = Menu_fn_p_stKindDesc<stMenuRadioDesc>(p_stDesc);
    fn_vFreeList(p_st->stOnValidate);
    fn_vFreeList(p_st->stOnInvalidate);
    break;
  }
  case eMenuKindEditBox: {
    auto *p_st = Menu_fn_p_stKindDesc<stMenuEditDesc>(p_stDesc);
    fn_vFreeList(p_st->stOnBeginEdit);
    fn_vFreeList(p_st->stOnEndEdit);
    fn_vFreeList(p_st->stOnTextChange);
    break;
  }
  case eMenuKindSlider: {
    auto *p_st = Menu_fn_p_stKindDesc<stMenuSliderDesc>(p_stDesc);
    fn_vFreeList(p_st->stOnValidate);
    fn_vFreeList(p_st->stOnInvalidate);
    fn_vFreeList(p_st->stOnDrag);
    break;
  }
  case eMenuKindListBox: fn_vFreeList(Menu_fn_p_stKindDesc<stMenuListDesc>(p_stDesc)->stOnChangeInstance); break;
  case eMenuKindCheck: {
    auto *p_st = Menu_fn_p_stKindDesc<stMenuCheckDesc>(p_stDesc);
    fn_vFreeList(p_st->stOnValidate);
    fn_vFreeList(p_st->stOnInvalidate);
    break;
  }
  case eMenuKindAction: {
    auto *p_st = Menu_fn_p_stKindDesc<stMenuActionDesc>(p_stDesc);
    fn_vFreeList(p_st->stOnValidate);
    fn_vFreeList(p_st->stOnInvalidate);
    fn_vFreeList(p_st->stOnRepeatValidation);
    break;
  }
  default: break;
  }
}

// Frees every entry of a per-page table, then the table.
template <class T> void fn_vFreePerPage(T **&a_p_Table) {
  if (a_p_Table == nullptr) return;
  for (int32_t p = 0; p < g_lMenuNbPageSlots; ++p) Menu_fn_vScriptFree(a_p_Table[p]);
  Menu_fn_vScriptFree(a_p_Table);
  // The table comes in by reference, so this clears the global itself and a second call returns at
  // the top.
  a_p_Table = nullptr;
}

} // namespace

// Leaves g_lMenuNbPageSlots as it is. It has to run after the neighbours are freed, since their
// number is read from the page descriptions.
void Menu_fn_vFreePageDescs() {
  if (g_a_p_stMenuPages == nullptr) return;
  for (int32_t p = 0; p < g_lMenuNbPageSlots; ++p) Menu_fn_vScriptFree(g_a_p_stMenuPages[p]);
  Menu_fn_vScriptFree(g_a_p_stMenuPages);
  g_a_p_stMenuPages = nullptr;
}

void Menu_fn_vFreeAreaDescs() {
  if (g_a_p_stMenuAreas == nullptr) return;
  for (int32_t a = 0; a < g_lMenuNbAreaSlots; ++a) {
    stMenuAreaDesc *p_stArea = g_a_p_stMenuAreas[a];
    if (p_stArea == nullptr) continue;
    if (p_stArea->a_p_stObjects != nullptr) {
      for (int32_t o = 0; o < p_stArea->lNbObjects; ++o) {
        stMenuObjectDesc *p_stDesc = p_stArea->a_p_stObjects[o];
        if (p_stDesc == nullptr) continue;
        // Item lists and action lists are reached through the description, so both go before it
        // does. A list box has lines and an action list, and so is handled by this switch and by
        // the one in fn_vFreeObjectActionLists.
        switch (p_stDesc->ucKind) {
        case eMenuKindInstStObject: Menu_fn_vFreeInstObjectList(p_stDesc); break;
        case eMenuKindInstStValue: Menu_fn_vFreeInstValueList(p_stDesc); break;
        case eMenuKindInstScrollText: Menu_fn_vFreeInstScrollList(p_stDesc); break;
        case eMenuKindListBox: Menu_fn_vFreeListBoxLines(p_stDesc); break;
        case eMenuKindGraph: Menu_fn_vFreeGraphList(p_stDesc); break;
        default: break;
        }
        fn_vFreeObjectActionLists(p_stDesc);
        Menu_fn_vScriptFree(p_stDesc);
      }
      Menu_fn_vScriptFree(p_stArea->a_p_stObjects);
    }
    Menu_fn_vScriptFree(p_stArea);
  }
  Menu_fn_vScriptFree(g_a_p_stMenuAreas);
  g_a_p_stMenuAreas = nullptr;
}

void Menu_fn_vFreeMenuScript() {
  // The per-page tables are walked by g_lMenuNbPageSlots, so that count has to stay until the last
  // of them is gone.
  fn_vFreePerPage(g_a_p_lMenuPlacedAreaIds);
  fn_vFreePerPage(g_a_p_lMenuAreaLayers);
  if (g_a_p_p_stMenuNeighbours != nullptr) {
    for (int32_t p = 0; p < g_lMenuNbPageSlots; ++p) {
      stMenuNeighbours **a_p_st = g_a_p_p_stMenuNeighbours[p];
      if (a_p_st == nullptr) continue;
      // The length of a page's neighbour array is the lNbPlacements of its description, which is
      // why Menu_fn_vFreePageDescs is called further down and not first.
      const int32_t lNb =
          g_a_p_stMenuPages != nullptr && g_a_p_stMenuPages[p] != nullptr ? g_a_p_stMenuPages[p]->lNbPlacements : 0;
      for (int32_t i = 0; i < lNb; ++i) Menu_fn_vScriptFree(a_p_st[i]);
      Menu_fn_vScriptFree(a_p_st);
    }
    Menu_fn_vScriptFree(g_a_p_p_stMenuNeighbours);
    g_a_p_p_stMenuNeighbours = nullptr;
  }
  fn_vFreePerPage(g_a_p_fMenuPlacedPositions);
  for (stMenuNameTable &st : g_a_stMenuNameTables) {
    Menu_fn_vScriptFree(st.a_szNames);
    Menu_fn_vScriptFree(st.a_lIds);
    st = stMenuNameTable{0, -1, nullptr, nullptr};
  }
  Menu_fn_vFreePageDescs();
  Menu_fn_vFreeAreaDescs();
  // With no slots and a selection of -1, fn_p_stSelectedPage returns null before it touches the
  // page table, whose pointer is null by now.
  g_lMenuNbPageSlots = 0;
  g_lMenuNbAreaSlots = 0;
  g_lMenuSelectedPage = -1;
  g_lMenuNbPageKeys = 0;
  g_lMenuPageKeyRead = 0;
}
