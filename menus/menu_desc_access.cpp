// Accessors of the selected page, its areas and the fields of object descriptions that
// the page builder, the constructors and the text functions read.
#include "menus/menu_desc_access.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "menus/menu_2d.h"
#include "menus/menu_engine.h"
#include "menus/menu_resources.h"
#include "menus/menu_script_access.h"
#include "menus/menu_script_reader.h"
#include "menus/menu_action.h"
#include "menus/menu_ops.h"

namespace {

// Gives null both for an index outside 0..g_lMenuNbPageSlots - 1 and for a slot that holds no
// page, so the result needs a test before use. This is also where g_lMenuSelectedPage gets
// range-checked for the code below, which then uses it to index the per-page tables directly.
const stMenuPageDesc *fn_p_stPage() {
  const int32_t p = g_lMenuSelectedPage;
  return p >= 0 && p < g_lMenuNbPageSlots ? g_a_p_stMenuPages[p] : nullptr;
}

// A slot of the selected page: true when the page has it (its per-page tables can be read).
bool fn_bSlot(int32_t lAreaSlot) {
  // The page index is checked through fn_p_stPage, so after a true result g_lMenuSelectedPage and
  // lAreaSlot are both in range. The page's entry in a given table may still be null, which
  // callers test on their own.
  const stMenuPageDesc *p_st = fn_p_stPage();
  return p_st != nullptr && lAreaSlot >= 0 && lAreaSlot < p_st->lNbPlacements;
}

// A slot is a position on the selected page, while g_a_p_stMenuAreas is indexed by area.
// Menu_fn_lGetAreaIndex turns one into the other, and a negative result means there is no area.
// The array entry is returned as it is, so callers still test for null.
const stMenuAreaDesc *fn_p_stArea(int32_t lAreaSlot) {
  const int32_t a = Menu_fn_lGetAreaIndex(lAreaSlot);
  return a >= 0 ? g_a_p_stMenuAreas[a] : nullptr;
}

void fn_vPath(char *szOut, const char *szName) { Menu_fn_vMakeMenuPath(szOut, szName); }

// The area's position on the selected page, each coordinate truncated.
void fn_vAreaOrigin(int32_t lAreaSlot, int32_t *p_lX, int32_t *p_lY) {
  *p_lX = *p_lY = 0;
  // fn_bSlot has to come first: it validates the page index that the second test uses as a
  // subscript. Both outputs are already zero here, so an unplaced area simply adds no offset.
  if (!fn_bSlot(lAreaSlot) || g_a_p_fMenuPlacedPositions[g_lMenuSelectedPage] == nullptr) return;
  // Positions are stored as x, y pairs, one pair per slot: slot 3 reads entries 6 and 7. The casts
  // truncate toward zero, so 10.9 gives 10 and -0.5 gives 0.
  const float *a_f = g_a_p_fMenuPlacedPositions[g_lMenuSelectedPage];
  *p_lX = static_cast<int32_t>(a_f[2 * lAreaSlot]);
  *p_lY = static_cast<int32_t>(a_f[2 * lAreaSlot + 1]);
}

// lWhich picks left, right, up or down as 0 to 3 and is not range-checked; the four callers pass
// constants. The result is -1 when the slot is invalid, the page has no neighbour table or the
// slot has no entry in it.
int32_t fn_lNeighbour(int32_t lAreaSlot, int32_t lWhich) {
  if (!fn_bSlot(lAreaSlot) || g_a_p_p_stMenuNeighbours[g_lMenuSelectedPage] == nullptr) return -1;
  const stMenuNeighbours *p_st = g_a_p_p_stMenuNeighbours[g_lMenuSelectedPage][lAreaSlot];
  if (p_st == nullptr) return -1;
  const int32_t a_l[4] = {p_st->lLeft, p_st->lRight, p_st->lUp, p_st->lDown};
  return a_l[lWhich];
}

// A text rectangle of the description moved by the area's truncated position.
void fn_vMovedBox(const int32_t *a4_lBox, int32_t lAreaSlot, int32_t *a4_lOut) {
  // The box is x, y, x, y, so entries 0 and 2 move by the area's x and entries 1 and 3 by its y.
  // With the area at (100.7, 50.2), the box {10, 5, 90, 25} becomes {110, 55, 190, 75}. With no
  // placed position the offset stays 0 and the box comes out unchanged.
  int32_t lX = 0, lY = 0;
  fn_vAreaOrigin(lAreaSlot, &lX, &lY);
  a4_lOut[0] = a4_lBox[0] + lX;
  a4_lOut[1] = a4_lBox[1] + lY;
  a4_lOut[2] = a4_lBox[2] + lX;
  a4_lOut[3] = a4_lBox[3] + lY;
}

} // namespace

// ---- areas ----

void Menu_fn_vGetAreaImagePath(char *szOut, int32_t lAreaSlot) {
  // An area with no background name gives an empty string and skips the path maker, so an empty
  // result means there is no image to load.
  const stMenuAreaDesc *p_st = fn_p_stArea(lAreaSlot);
  if (p_st == nullptr || p_st->szBackground[0] == 0) szOut[0] = 0;
  else fn_vPath(szOut, p_st->szBackground);
}

// Keeps the fractional position, unlike fn_vAreaOrigin: an area placed at x 10.5 has its quad
// built from 10.5, while its text boxes are moved by 10.
void Menu_fn_vGetAreaQuad(float *a8_fOut, int32_t lAreaSlot) {
  const stMenuAreaDesc *p_st = fn_p_stArea(lAreaSlot);
  float fX = 0, fY = 0, fW = 0, fH = 0;
  // When the area, its slot or the position table is missing, all four values stay 0 and the quad
  // is still written, from an empty rectangle at the origin.
  if (p_st != nullptr && fn_bSlot(lAreaSlot) && g_a_p_fMenuPlacedPositions[g_lMenuSelectedPage] != nullptr) {
    fX = g_a_p_fMenuPlacedPositions[g_lMenuSelectedPage][2 * lAreaSlot];
    fY = g_a_p_fMenuPlacedPositions[g_lMenuSelectedPage][2 * lAreaSlot + 1];
    fW = static_cast<float>(p_st->lWidth);
    fH = static_cast<float>(p_st->lHeight);
  }
  Menu_fn_vSetQuadFromRect(a8_fOut, fX, fY, fW, fH);
}

// A missing area and a negative count both give 0, so the result can bound a loop directly.
int32_t Menu_fn_lGetAreaNbObjects(int32_t lAreaSlot) {
  const stMenuAreaDesc *p_st = fn_p_stArea(lAreaSlot);
  return p_st != nullptr && p_st->lNbObjects > 0 ? p_st->lNbObjects : 0;
}

// The layer belongs to the placement on the page, not to the area description, so it is read from
// the per-page table. Without an entry the layer is 0.
int32_t Menu_fn_lGetAreaLayer(int32_t lAreaSlot) {
  if (!fn_bSlot(lAreaSlot) || g_a_p_lMenuAreaLayers[g_lMenuSelectedPage] == nullptr) return 0;
  return g_a_p_lMenuAreaLayers[g_lMenuSelectedPage][lAreaSlot];
}

int32_t Menu_fn_lGetAreaId(int32_t lAreaSlot) {
  const stMenuAreaDesc *p_st = fn_p_stArea(lAreaSlot);
  return p_st != nullptr ? p_st->lId : -1;
}

// Neighbours 1 to 4 are left, right, up and down, in the order of the array in fn_lNeighbour.
int32_t Menu_fn_lGetAreaNeighbour1(int32_t lAreaSlot) { return fn_lNeighbour(lAreaSlot, 0); }
int32_t Menu_fn_lGetAreaNeighbour2(int32_t lAreaSlot) { return fn_lNeighbour(lAreaSlot, 1); }
int32_t Menu_fn_lGetAreaNeighbour3(int32_t lAreaSlot) { return fn_lNeighbour(lAreaSlot, 2); }
int32_t Menu_fn_lGetAreaNeighbour4(int32_t lAreaSlot) { return fn_lNeighbour(lAreaSlot, 3); }

int32_t Menu_fn_lGetAreaBackgroundKey(int32_t lAreaSlot) {
  const stMenuAreaDesc *p_st = fn_p_stArea(lAreaSlot);
  return p_st != nullptr ? p_st->lBackgroundId : -1;
}

int32_t Menu_fn_lGetAreaActive(int32_t lAreaSlot) {
  const stMenuAreaDesc *p_st = fn_p_stArea(lAreaSlot);
  return p_st != nullptr ? p_st->lActive : 0;
}

// ---- objects ----

#define MENU_DESC_OR(value)                                                                                            \
  const stMenuObjectDesc *p_st = Menu_fn_p_stGetObjectDesc(lAreaSlot, lObject);                                        \
  if (p_st == nullptr) return value

uint8_t Menu_fn_ucGetObjectKind(int32_t lAreaSlot, int32_t lObject) {
  // The macro declares p_st and returns the given value when the object doesn't exist, so the
  // lines after it can use p_st without a test. Because it expands to two statements, it must
  // stand on its own in a block, not as the body of an if. Here 255 stands for no such object.
  MENU_DESC_OR(255);
  return p_st->ucKind;
}

void Menu_fn_vGetObjectName(char *szOut, int32_t lAreaSlot, int32_t lObject) {
  // The macro below may return, so the default result has to be written before it. The other
  // getters with an output parameter that set a default first follow the same order.
  szOut[0] = 0;
  // With an empty argument the macro ends in a plain return, which is the form void functions use.
  MENU_DESC_OR();
  // The precision limits the copy to 99 characters of szName, and the size argument limits it
  // further to what szOut can hold, terminator included.
  std::snprintf(szOut, C_ulMenuNameSize, "%.99s", p_st->szName);
}

void Menu_fn_vGetObjectQuad(float *a8_fOut, int32_t lAreaSlot, int32_t lObject) {
  std::memset(a8_fOut, 0, 8 * sizeof(float));
  MENU_DESC_OR();
  std::memcpy(a8_fOut, p_st->a8_fQuad, 8 * sizeof(float));
}

void Menu_fn_vGetObjectScreenBox(int32_t *a4_lOut, int32_t lAreaSlot, int32_t lObject) {
  std::memset(a4_lOut, 0, 4 * sizeof(int32_t));
  MENU_DESC_OR();
  int32_t lX = 0, lY = 0;
  fn_vAreaOrigin(lAreaSlot, &lX, &lY);
  // The area position and the corner are truncated separately before they are added: 10.6 and 5.6
  // give 15, where truncating the sum would give 16.
  a4_lOut[0] = lX + static_cast<int32_t>(p_st->a8_fQuad[0]);
  a4_lOut[1] = lY + static_cast<int32_t>(p_st->a8_fQuad[1]);
  a4_lOut[2] = lX + static_cast<int32_t>(p_st->a8_fQuad[6]);
  a4_lOut[3] = lY + static_cast<int32_t>(p_st->a8_fQuad[7]);
}

// The text box is taken from a4_lTextExtent and the clip box below from a4_lTextBox, so the field
// names don't match the function names. Check which one is meant before changing either.
void Menu_fn_vGetTextBox(int32_t *a4_lOut, int32_t lAreaSlot, int32_t lObject) {
  std::memset(a4_lOut, 0, 4 * sizeof(int32_t));
  MENU_DESC_OR();
  fn_vMovedBox(p_st->a4_lTextExtent, lAreaSlot, a4_lOut);
}

void Menu_fn_vGetClipBox(int32_t *a4_lOut, int32_t lAreaSlot, int32_t lObject) {
  std::memset(a4_lOut, 0, 4 * sizeof(int32_t));
  MENU_DESC_OR();
  fn_vMovedBox(p_st->a4_lTextBox, lAreaSlot, a4_lOut);
}

void Menu_fn_vGetTextFormat(int32_t *p_lOut, int32_t lAreaSlot, int32_t lObject) {
  *p_lOut = 0;
  MENU_DESC_OR();
  *p_lOut = p_st->lTextFlags;
}

int32_t Menu_fn_lGetObjectLayer(int32_t lAreaSlot, int32_t lObject) {
  MENU_DESC_OR(0);
  return p_st->lLayer;
}

// Text sits four layers above its object's own layer: an object on layer 2 has its text on 6. A
// missing object counts as layer 0 and so gives 4.
void Menu_fn_vGetTextLayer(int32_t *p_lOut, int32_t lAreaSlot, int32_t lObject) {
  *p_lOut = Menu_fn_lGetObjectLayer(lAreaSlot, lObject) + 4;
}

int32_t Menu_fn_lGetObjectId(int32_t lAreaSlot, int32_t lObject) {
  MENU_DESC_OR(-1);
  return p_st->lId;
}

int32_t Menu_fn_lGetObjectNeighbour1(int32_t lAreaSlot, int32_t lObject) {
  MENU_DESC_OR(-1);
  return p_st->a4_lNeighbours[0];
}
int32_t Menu_fn_lGetObjectNeighbour2(int32_t lAreaSlot, int32_t lObject) {
  MENU_DESC_OR(-1);
  return p_st->a4_lNeighbours[1];
}
int32_t Menu_fn_lGetObjectNeighbour3(int32_t lAreaSlot, int32_t lObject) {
  MENU_DESC_OR(-1);
  return p_st->a4_lNeighbours[2];
}
int32_t Menu_fn_lGetObjectNeighbour4(int32_t lAreaSlot, int32_t lObject) {
  MENU_DESC_OR(-1);
  return p_st->a4_lNeighbours[3];
}

tdpfnMenuFunction Menu_fn_p_fnGetObjectGet(int32_t lAreaSlot, int32_t lObject) {
  MENU_DESC_OR(nullptr);
  return p_st->p_fnGet;
}

tdpfnMenuFunction Menu_fn_p_fnGetObjectSet(int32_t lAreaSlot, int32_t lObject) {
  MENU_DESC_OR(nullptr);
  return p_st->p_fnSet;
}

// The select sound is the description's lHoverSound; its lSelectSound is what
// Menu_fn_vGetValidateSound returns.
void Menu_fn_vGetSelectSound(int32_t *p_lOut, int32_t lAreaSlot, int32_t lObject) {
  *p_lOut = -1;
  MENU_DESC_OR();
  *p_lOut = p_st->lHoverSound;
}

void Menu_fn_vGetValidateSound(int32_t *p_lOut, int32_t lAreaSlot, int32_t lObject) {
  *p_lOut = -1;
  MENU_DESC_OR();
  *p_lOut = p_st->lSelectSound;
}

bool Menu_fn_bTextFromFile(int32_t lAreaSlot, int32_t lObject) {
  MENU_DESC_OR(false);
  return p_st->lTextFromFile != 0;
}

// A text comes either from a file or from an index. This returns -1 for file text and
// Menu_fn_lGetTextFileKey returns -1 for indexed text, so at most one of the two yields a real
// value.
int32_t Menu_fn_lGetTextIndex(int32_t lAreaSlot, int32_t lObject) {
  MENU_DESC_OR(-1);
  return p_st->lTextFromFile != 0 ? -1 : p_st->lTextIndex;
}

void Menu_fn_vGetTextFilePath(char *szOut, int32_t lAreaSlot, int32_t lObject) {
  szOut[0] = 0;
  MENU_DESC_OR();
  // Indexed text leaves the empty string written above, even if the description holds a file name.
  if (p_st->lTextFromFile != 0) fn_vPath(szOut, p_st->szTextFile);
}

int32_t Menu_fn_lGetTextFileKey(int32_t lAreaSlot, int32_t lObject) {
  MENU_DESC_OR(-1);
  return p_st->lTextFromFile != 0 ? p_st->lTextFileId : -1;
}

void Menu_fn_vGetFontKey(int32_t *p_lOut, int32_t lAreaSlot, int32_t lObject) {
  *p_lOut = -1;
  MENU_DESC_OR();
  *p_lOut = p_st->lFontId;
}

void Menu_fn_vGetFontPath(char *szOut, int32_t lAreaSlot, int32_t lObject) {
  szOut[0] = 0;
  MENU_DESC_OR();
  // An empty font name still goes through the path maker, so only a missing object gives an empty
  // string here.
  fn_vPath(szOut, p_st->szFontFile);
}

int32_t Menu_fn_lGetFocusFlag(int32_t lAreaSlot, int32_t lObject) {
  MENU_DESC_OR(0);
  return p_st->lFlag198;
}

int32_t Menu_fn_lGetObjectFlag(int32_t lAreaSlot, int32_t lObject) {
  MENU_DESC_OR(0);
  return p_st->lTransparentPick;
}

// The further word of a description: no record of the script gives it, so it keeps its
// default of 0.
int32_t Menu_fn_lGetObjectWord(int32_t, int32_t) { return 0; }

void Menu_fn_vBuildFontPath(int32_t lAreaSlot, int32_t lObject) {
  char szPath[C_ulMenuPathSize];
  Menu_fn_vGetFontPath(szPath, lAreaSlot, lObject);
}

// ---- graphic slots ----

void Menu_fn_vReleaseImageSlot(stMenuGraphicSlot *p_stSlot) {
  // A key of -1 means the slot holds no image. The slot is put back to null and -1 at the end, so
  // releasing it a second time finds nothing to do.
  if (p_stSlot == nullptr) return;
  if (p_stSlot->p_st2D != nullptr) Menu_fn_vFree2DObject(&p_stSlot->p_st2D);
  if (p_stSlot->lKey != -1) Menu_fn_vReleaseImage(p_stSlot->lKey);
  *p_stSlot = stMenuGraphicSlot{nullptr, -1};
}

void Menu_fn_vReleaseTextSlot(stMenuGraphicSlot *p_stSlot) {
  if (p_stSlot == nullptr || p_stSlot->p_st2D == nullptr) return;
  stMenu2DObject *p_st2D = p_stSlot->p_st2D;
  if (p_st2D->ucKind == C_ucMenu2DText && p_st2D->p_vData != nullptr) {
    auto *p_stText = static_cast<stMenuText *>(p_st2D->p_vData);
    // The key alone doesn't tell which kind of font it refers to. That is recorded in ucFontKind
    // of the text record, so the font has to be released before the record is freed.
    if (p_stSlot->lKey != -1) {
      if (p_stText->ucFontKind == C_ucMenuFontBitmap) Menu_fn_vReleaseBitmapFont(p_stSlot->lKey);
      else if (p_stText->ucFontKind == C_ucMenuFontGdi) Menu_fn_vReleaseGdiFont(p_stSlot->lKey);
    }
    Menu_fn_vFreeTextRecord(&p_stText);
    // Menu_fn_vFreeTextRecord was given the address of the local pointer, so the object still
    // holds the old one. It must be cleared before the object is freed below, or the freed
    // record's address would be passed on with it.
    p_st2D->p_vData = nullptr;
  }
  Menu_fn_vFree2DObject(&p_stSlot->p_st2D);
  *p_stSlot = stMenuGraphicSlot{nullptr, -1};
}

// ---- instances and lines ----

namespace {

// The text source of instance i: from-file flag, text index, file name, file key.
struct stTextSource {
  // The accessors below test this in two ways: any non-zero value counts as file text and hides
  // the index, but only 1 gives a file key or a file path.
  int32_t lFromFile;
  int32_t lIndex;
  // Points into the description's own storage instead of copying the name, so it is valid only as
  // long as that description.
  const char *szFile;
  int32_t lKey;
  // Set for list box lines only; Menu_fn_vGetInstanceTextFile treats their empty file names
  // differently.
  bool bList;
};

// Brings the three kinds that carry a text source into one shape, so the accessors below needn't
// know the kind. On false *p_stOut is left as it was.
bool fn_bTextSource(int32_t lAreaSlot, int32_t lObject, int32_t i, stTextSource *p_stOut) {
  const stMenuObjectDesc *p_st = Menu_fn_p_stGetObjectDesc(lAreaSlot, lObject);
  if (p_st == nullptr || i < 0) return false;
  switch (p_st->ucKind) {
  case eMenuKindInstStObject: {
    const auto *p = Menu_fn_p_stKindDesc<stMenuInstObjectDesc>(p_st);
    // The index is bounded by lNbAllocated, while Menu_fn_lGetNbInstances reports lNbItems. With 3
    // items and 8 allocated, index 5 is still answered. The same bound applies to the other
    // instance lookups; list boxes use lNbLines for both.
    if (p->a_stItems == nullptr || i >= p->lNbAllocated) return false;
    const stMenuObjectInstance &s = p->a_stItems[i];
    *p_stOut = stTextSource{s.lTextFromFile, s.lTextIndex, s.szTextFile, s.lTextFileId, false};
    return true;
  }
  case eMenuKindInstScrollText: {
    const auto *p = Menu_fn_p_stKindDesc<stMenuInstTextDesc>(p_st);
    if (p->a_stItems == nullptr || i >= p->lNbAllocated) return false;
    const stMenuTextInstance &s = p->a_stItems[i];
    *p_stOut = stTextSource{s.lTextFromFile, s.lTextIndex, s.szTextFile, s.lTextFileId, false};
    return true;
  }
  case eMenuKindListBox: {
    const auto *p = Menu_fn_p_stKindDesc<stMenuListDesc>(p_st);
    if (p->a_stLines == nullptr || i >= p->lNbLines) return false;
    const stMenuListLineDesc &s = p->a_stLines[i];
    *p_stOut = stTextSource{s.lTextFromFile, s.lTextIndex, s.szTextFile, s.lTextFileId, true};
    return true;
  }
  // Value instances and graph curves end up here too: they have strings or names, but no text
  // source through this function.
  default: return false;
  }
}

const stMenuListLineDesc *fn_p_stLine(int32_t lAreaSlot, int32_t lObject, int32_t lLine) {
  const stMenuObjectDesc *p_st = Menu_fn_p_stGetObjectDesc(lAreaSlot, lObject);
  // The kind must be checked before the description is read as a list box, since
  // Menu_fn_p_stKindDesc is told the type by its caller.
  if (p_st == nullptr || p_st->ucKind != eMenuKindListBox) return nullptr;
  const auto *p = Menu_fn_p_stKindDesc<stMenuListDesc>(p_st);
  if (p->a_stLines == nullptr || lLine < 0 || lLine >= p->lNbLines) return nullptr;
  return &p->a_stLines[lLine];
}

} // namespace

// A result of -1 means a missing object or a kind without instances, which differs from 0 for one
// that has none at present. For a graph the instances are its curves.
int32_t Menu_fn_lGetNbInstances(int32_t lAreaSlot, int32_t lObject) {
  MENU_DESC_OR(-1);
  switch (p_st->ucKind) {
  case eMenuKindInstStObject: return Menu_fn_p_stKindDesc<stMenuInstObjectDesc>(p_st)->lNbItems;
  case eMenuKindInstStValue: return Menu_fn_p_stKindDesc<stMenuInstValueDesc>(p_st)->lNbItems;
  case eMenuKindInstScrollText: return Menu_fn_p_stKindDesc<stMenuInstTextDesc>(p_st)->lNbItems;
  case eMenuKindListBox: return Menu_fn_p_stKindDesc<stMenuListDesc>(p_st)->lNbLines;
  case eMenuKindGraph: return Menu_fn_p_stKindDesc<stMenuGraphDesc>(p_st)->lNbCurves;
  default: return -1;
  }
}

int32_t Menu_fn_lGetCurrentInstance(int32_t lAreaSlot, int32_t lObject) {
  MENU_DESC_OR(-1);
  switch (p_st->ucKind) {
  case eMenuKindInstStObject: return Menu_fn_p_stKindDesc<stMenuInstObjectDesc>(p_st)->lCurrent;
  case eMenuKindInstStValue: return Menu_fn_p_stKindDesc<stMenuInstValueDesc>(p_st)->lCurrent;
  case eMenuKindInstScrollText: return Menu_fn_p_stKindDesc<stMenuInstTextDesc>(p_st)->lCurrent;
  case eMenuKindListBox: return Menu_fn_p_stKindDesc<stMenuListDesc>(p_st)->lCurrent;
  case eMenuKindGraph: return Menu_fn_p_stKindDesc<stMenuGraphDesc>(p_st)->lCurrent;
  default: return -1;
  }
}

// szOut is written only when a string is found. For a missing object, another kind or an index out
// of range it keeps its earlier content, so the caller should initialise it.
void Menu_fn_vGetInstanceText(int32_t lAreaSlot, int32_t lObject, int32_t i, char *szOut) {
  MENU_DESC_OR();
  const char *sz = nullptr;
  switch (p_st->ucKind) {
  case eMenuKindInstStObject: {
    const auto *p = Menu_fn_p_stKindDesc<stMenuInstObjectDesc>(p_st);
    if (p->a_stItems != nullptr && i >= 0 && i < p->lNbAllocated) sz = p->a_stItems[i].szString;
    break;
  }
  case eMenuKindInstStValue: {
    const auto *p = Menu_fn_p_stKindDesc<stMenuInstValueDesc>(p_st);
    if (p->a_stItems != nullptr && i >= 0 && i < p->lNbAllocated) sz = p->a_stItems[i].szString;
    break;
  }
  case eMenuKindInstScrollText: {
    const auto *p = Menu_fn_p_stKindDesc<stMenuInstTextDesc>(p_st);
    if (p->a_stItems != nullptr && i >= 0 && i < p->lNbAllocated) sz = p->a_stItems[i].szString;
    break;
  }
  case eMenuKindListBox: {
    const stMenuListLineDesc *p_stLine = fn_p_stLine(lAreaSlot, lObject, i);
    if (p_stLine != nullptr) sz = p_stLine->szString;
    break;
  }
  case eMenuKindGraph: {
    const auto *p = Menu_fn_p_stKindDesc<stMenuGraphDesc>(p_st);
    if (p->a_stCurves != nullptr && i >= 0 && i < p->lNbAllocated) sz = p->a_stCurves[i].szName;
    break;
  }
  default: break;
  }
  // The limit is C_ulMenuNameSize whatever the kind, so szOut needs room for that many characters.
  if (sz != nullptr) std::snprintf(szOut, C_ulMenuNameSize, "%s", sz);
}

void Menu_fn_vGetInstanceImageName(int32_t lAreaSlot, int32_t lObject, int32_t i, char *szOut) {
  // This is the result for a missing object, another kind or a bad index: the path built from an
  // empty name, not an empty string.
  fn_vPath(szOut, "");
  MENU_DESC_OR();
  if (p_st->ucKind == eMenuKindInstStObject) {
    const auto *p = Menu_fn_p_stKindDesc<stMenuInstObjectDesc>(p_st);
    // An object instance whose description has no images gives an empty string, whatever the
    // index. Value instances have no such test.
    if (p_st->lNbImages <= 0) szOut[0] = 0;
    else if (p->a_stItems != nullptr && i >= 0 && i < p->lNbAllocated) fn_vPath(szOut, p->a_stItems[i].szImage);
  } else if (p_st->ucKind == eMenuKindInstStValue) {
    const auto *p = Menu_fn_p_stKindDesc<stMenuInstValueDesc>(p_st);
    if (p->a_stItems != nullptr && i >= 0 && i < p->lNbAllocated) fn_vPath(szOut, p->a_stItems[i].szImage);
  }
}

int32_t Menu_fn_lGetInstanceImageKey(int32_t lAreaSlot, int32_t lObject, int32_t i) {
  MENU_DESC_OR(-1);
  if (p_st->ucKind == eMenuKindInstStObject) {
    const auto *p = Menu_fn_p_stKindDesc<stMenuInstObjectDesc>(p_st);
    if (p->a_stItems != nullptr && i >= 0 && i < p->lNbAllocated) return p->a_stItems[i].lImageId;
  } else if (p_st->ucKind == eMenuKindInstStValue) {
    const auto *p = Menu_fn_p_stKindDesc<stMenuInstValueDesc>(p_st);
    if (p->a_stItems != nullptr && i >= 0 && i < p->lNbAllocated) return p->a_stItems[i].lImageId;
  }
  return -1;
}

// A line that doesn't exist, or an object that isn't a list box, counts as not selected.
bool Menu_fn_bIsListLineSelected(int32_t lAreaSlot, int32_t lObject, int32_t lLine) {
  const stMenuListLineDesc *p_st = fn_p_stLine(lAreaSlot, lObject, lLine);
  return p_st != nullptr && p_st->lFlag240 != 0;
}

uint8_t Menu_fn_ucGetListLineStyle(int32_t lAreaSlot, int32_t lObject, int32_t lLine) {
  const stMenuListLineDesc *p_st = fn_p_stLine(lAreaSlot, lObject, lLine);
  return p_st != nullptr ? p_st->ucState : 0;
}

bool Menu_fn_bInstanceTextFromFile(int32_t lAreaSlot, int32_t lObject, int32_t i) {
  stTextSource st{};
  return fn_bTextSource(lAreaSlot, lObject, i, &st) && st.lFromFile != 0;
}

int32_t Menu_fn_lGetInstanceTextIndex(int32_t lAreaSlot, int32_t lObject, int32_t i) {
  stTextSource st{};
  // File text has no index, so it gives -1 just as a missing instance does.
  if (!fn_bTextSource(lAreaSlot, lObject, i, &st) || st.lFromFile != 0) return -1;
  return st.lIndex;
}

int32_t Menu_fn_lGetInstanceTextKey(int32_t lAreaSlot, int32_t lObject, int32_t i) {
  stTextSource st{};
  if (!fn_bTextSource(lAreaSlot, lObject, i, &st) || st.lFromFile != 1) return -1;
  return st.lKey;
}

void Menu_fn_vGetInstanceTextFile(int32_t lAreaSlot, int32_t lObject, int32_t i, char *szOut) {
  stTextSource st{};
  // Without a text source szOut is left untouched, so a caller that may pass a bad index has to
  // initialise it.
  if (!fn_bTextSource(lAreaSlot, lObject, i, &st)) return;
  // An empty file name on a list line gives an empty string, while on an object or text instance
  // it still goes through the path maker.
  if (st.lFromFile == 1 && !(st.bList && st.szFile[0] == 0)) fn_vPath(szOut, st.szFile);
  else szOut[0] = 0;
}

// ---- the edit box ----

namespace {
// Null for a missing object or another kind, so each edit box getter that uses it falls back to
// its default instead of reading a different description as an edit box.
const stMenuEditDesc *fn_p_stEdit(int32_t lAreaSlot, int32_t lObject) {
  const stMenuObjectDesc *p_st = Menu_fn_p_stGetObjectDesc(lAreaSlot, lObject);
  if (p_st == nullptr || p_st->ucKind != eMenuKindEditBox) return nullptr;
  return Menu_fn_p_stKindDesc<stMenuEditDesc>(p_st);
}
} // namespace

// Writes the first four of the description's image paths, or four empty strings when there is no
// edit box. The returned count is lNbImages as stored, not limited to the four entries written, so
// it shouldn't be used unchecked to index a4_szOut.
int32_t Menu_fn_lGetEditBoxImageNames(int32_t lAreaSlot, int32_t lObject, char (*a4_szOut)[C_ulMenuPathSize]) {
  const stMenuEditDesc *p = fn_p_stEdit(lAreaSlot, lObject);
  for (int32_t i = 0; i < 4; ++i) {
    if (p != nullptr) fn_vPath(a4_szOut[i], p->stCommon.a6_szImages[i]);
    else a4_szOut[i][0] = 0;
  }
  return p != nullptr ? p->stCommon.lNbImages : 0;
}

// Entry i is the key of the image whose path Menu_fn_lGetEditBoxImageNames writes at i, or -1 when
// there is no edit box.
void Menu_fn_vGetEditBoxImageKeys(int32_t lAreaSlot, int32_t lObject, int32_t *a4_lOut) {
  const stMenuEditDesc *p = fn_p_stEdit(lAreaSlot, lObject);
  for (int32_t i = 0; i < 4; ++i) a4_lOut[i] = p != nullptr ? p->stCommon.a6_lImageIds[i] : -1;
}

int32_t Menu_fn_lGetEditBoxTextIndex(int32_t lAreaSlot, int32_t lObject) {
  const stMenuEditDesc *p = fn_p_stEdit(lAreaSlot, lObject);
  return p != nullptr ? p->lSecondTextIndex : -1;
}

int32_t Menu_fn_lGetEditBoxMaxLength(int32_t lAreaSlot, int32_t lObject) {
  const stMenuEditDesc *p = fn_p_stEdit(lAreaSlot, lObject);
  return p != nullptr ? p->lValue256 : 0;
}

uint8_t Menu_fn_ucGetEditBoxState(int32_t lAreaSlot, int32_t lObject) {
  const stMenuEditDesc *p = fn_p_stEdit(lAreaSlot, lObject);
  return p != nullptr ? p->ucState : 0;
}

void Menu_fn_vGetEditFontKey(int32_t lAreaSlot, int32_t lObject, int32_t *p_lOut) {
  const stMenuEditDesc *p = fn_p_stEdit(lAreaSlot, lObject);
  *p_lOut = p != nullptr ? p->lSecondFontId : -1;
}

void Menu_fn_vGetEditFontName(int32_t lAreaSlot, int32_t lObject, char *szOut) {
  const stMenuEditDesc *p = fn_p_stEdit(lAreaSlot, lObject);
  // Without an edit box this gives the path of an empty name, not an empty string; the key from
  // Menu_fn_vGetEditFontKey is -1 in that case and is the clearer test.
  fn_vPath(szOut, p != nullptr ? p->szSecondFont : "");
}

void Menu_fn_vGetEditTextLayer(int32_t lAreaSlot, int32_t lObject, int32_t *p_lOut) {
  // This and the next three getters forward to the general object ones, with the output parameter
  // moved from first to last. They don't check for an edit box, so they answer for an object of
  // another kind as well.
  Menu_fn_vGetTextLayer(p_lOut, lAreaSlot, lObject);
}

void Menu_fn_vGetEditTextFormat(int32_t lAreaSlot, int32_t lObject, int32_t *p_lOut) {
  Menu_fn_vGetTextFormat(p_lOut, lAreaSlot, lObject);
}

void Menu_fn_vGetEditTextBox(int32_t lAreaSlot, int32_t lObject, int32_t *a4_lOut) {
  Menu_fn_vGetTextBox(a4_lOut, lAreaSlot, lObject);
}

void Menu_fn_vGetEditClipBox(int32_t lAreaSlot, int32_t lObject, int32_t *a4_lOut) {
  Menu_fn_vGetClipBox(a4_lOut, lAreaSlot, lObject);
}

// ---- the selected page ----

int32_t Menu_fn_lGetPageId() {
  const stMenuPageDesc *p_st = fn_p_stPage();
  return p_st != nullptr ? p_st->lId : -1;
}

int32_t Menu_fn_lGetPageBackgroundKey() {
  const stMenuPageDesc *p_st = fn_p_stPage();
  return p_st != nullptr ? p_st->lBackgroundId : -1;
}

// A page that isn't there is treated like one with an empty background name: both go through the
// path maker.
void Menu_fn_vGetPageBackgroundPath(char *szOut) {
  const stMenuPageDesc *p_st = fn_p_stPage();
  fn_vPath(szOut, p_st != nullptr ? p_st->szBackground : "");
}

// Slots 0 up to this count less one are the ones fn_bSlot accepts. No page or a negative count
// gives 0.
int32_t Menu_fn_lGetPageNbAreas() {
  const stMenuPageDesc *p_st = fn_p_stPage();
  return p_st != nullptr && p_st->lNbPlacements > 0 ? p_st->lNbPlacements : 0;
}
