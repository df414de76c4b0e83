// The constructors of the run-time objects of kinds 0 to 14, from the loaded descriptions
// of the page being built: the common header, the kind's fields, its graphics through the
// resource cache, its action lists.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/error.h"
#include "menus/menu_2d.h"
#include "menus/menu_behaviour.h"
#include "menus/menu_desc_access.h"
#include "menus/menu_engine.h"
#include "menus/menu_graph.h"
#include "menus/menu_kinds.h"
#include "menus/menu_objects.h"
#include "menus/menu_resources.h"
#include "menus/menu_script_access.h"
#include "menus/menu_action.h"
#include "menus/menu_ops.h"
#include "platform/plat_path.h"

namespace {

// Turns the loaded descriptions of the current page into run-time objects and later releases what
// those objects own. Each constructor has fn_p_stMakeHeader allocate the record and fill the
// common header under a rule for its kind, then reads its own fields, builds its graphics and
// takes over its action lists where it has them. The page, the area and the area's object array
// must exist before a constructor runs. Menu_fn_vDestroyKindGraphics is the counterpart by kind;
// it leaves the object's record and the header's own text graphic alone.
stMenuArea *fn_p_stArea(int32_t lAreaSlot) {
  stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  // A slot outside the page gives null, and so does a slot whose area was not created, so callers
  // need one test for both.
  if (p_stPage == nullptr || p_stPage->a_p_stAreas == nullptr || lAreaSlot < 0 || lAreaSlot >= p_stPage->lNbAreas)
    return nullptr;
  return p_stPage->a_p_stAreas[lAreaSlot];
}

// What of the common header a kind takes from its description.
struct stHeaderRule {
  bool bNeighbours;  // else -1
  bool bName;        // else empty
  bool bFlagsSounds; // else flag 0 and sounds -1
  bool bObjectText;  // the text of Menu_fn_szGetObjectText
  // When false, the header step does not write lFocusFlag at all.
  bool bFocusFlag;
};

// Steps common to every kind: allocation (stored in the area at once), quad, ids, name,
// sounds, Get and Set, the text (without its graphic), the focus flag.
template <class T>
T *fn_p_stMakeHeader(int32_t lAreaSlot, int32_t lObject, uint8_t ucKind, const stHeaderRule &stRule) {
  // The template lets one body serve all these kinds: sizeof(T) sets the size of the block, and
  // the header fields are reached through T.
  stMenuArea *p_stArea = fn_p_stArea(lAreaSlot);
  if (p_stArea == nullptr || p_stArea->a_p_stObjects == nullptr || lObject < 0 || lObject >= p_stArea->lNbObjects)
    return nullptr;
  auto *p_st = static_cast<T *>(Menu_fn_p_vBlockAlloc(C_ucMenuPageBlockId, sizeof(T)));
  // The area's slot is written before the test, so a failed allocation leaves it null.
  p_stArea->a_p_stObjects[lObject] = p_st;
  if (p_st == nullptr) return nullptr;
  float a8_fQuad[8];
  Menu_fn_vGetObjectQuad(a8_fQuad, lAreaSlot, lObject);
  // The description gives corners relative to the area; adding the area's first corner, x to even
  // entries and y to odd ones, makes them page coordinates.
  for (int32_t i = 0; i < 8; ++i) p_st->a_fQuad[i] = a8_fQuad[i] + p_stArea->a_fQuad[i & 1];
  p_st->lId = Menu_fn_lGetObjectId(lAreaSlot, lObject);
  if (stRule.bNeighbours) {
    p_st->a_lNeighbour[0] = Menu_fn_lGetObjectNeighbour1(lAreaSlot, lObject);
    p_st->a_lNeighbour[1] = Menu_fn_lGetObjectNeighbour2(lAreaSlot, lObject);
    p_st->a_lNeighbour[2] = Menu_fn_lGetObjectNeighbour3(lAreaSlot, lObject);
    p_st->a_lNeighbour[3] = Menu_fn_lGetObjectNeighbour4(lAreaSlot, lObject);
  } else {
    // -1 is the id for "no neighbour"; 0 could be taken for an object's id.
    std::fill(p_st->a_lNeighbour, p_st->a_lNeighbour + 4, -1);
  }
  p_st->eKind = ucKind;
  Menu_fn_vInstallObjectHandlers(p_st);
  p_st->p_fnGet = Menu_fn_p_fnGetObjectGet(lAreaSlot, lObject);
  p_st->p_fnSet = Menu_fn_p_fnGetObjectSet(lAreaSlot, lObject);
  p_st->lLayer = Menu_fn_lGetObjectLayer(lAreaSlot, lObject);
  if (stRule.bName) Menu_fn_vGetObjectName(p_st->szName, lAreaSlot, lObject);
  if (stRule.bFlagsSounds) {
    p_st->lFlag = Menu_fn_lGetObjectFlag(lAreaSlot, lObject);
    Menu_fn_vGetSelectSound(&p_st->lSoundSelect, lAreaSlot, lObject);
    Menu_fn_vGetValidateSound(&p_st->lSoundValidate, lAreaSlot, lObject);
  } else {
    p_st->lFlag = 0;
    p_st->lSoundSelect = p_st->lSoundValidate = -1;
  }
  // The slot starts empty because the header step obtains at most the string. The constructor
  // builds the graphic later, once the string is final.
  p_st->stText = stMenuGraphicSlot{nullptr, -1};
  if (stRule.bObjectText) Menu_fn_szGetObjectText(p_st, lAreaSlot, lObject);
  if (stRule.bFocusFlag) p_st->lFocusFlag = Menu_fn_lGetFocusFlag(lAreaSlot, lObject);
  return p_st;
}

// Takes everything from the description. The buttons, RADIO, TAB and CHECK use it; the values
// follow the order of the fields in stHeaderRule.
constexpr stHeaderRule C_stButtonRule{true, true, true, true, true};

} // namespace

// Where the graphics of an object sit, relative to its area's centre: x = trunc(x0) + 1 +
// w / 2 - W / 2 (y likewise) from the description's first corner, the object's size w
// and its area's size W, all whole pixels.
void Menu_fn_vGetGraphicPlace(int32_t lAreaSlot, int32_t lObject, float *p_fX, float *p_fY) {
  *p_fX = *p_fY = 0.0f;
  const stMenuArea *p_stArea = fn_p_stArea(lAreaSlot);
  // The place stays at 0, 0 when the area is missing, as both results were set before this test.
  if (p_stArea == nullptr) return;
  float a8_f[8];
  Menu_fn_vGetObjectQuad(a8_f, lAreaSlot, lObject);
  // Entries 0, 1 and 6, 7 are opposite corners, so their differences are the size. With x from
  // 10.5 to 50.5 in an area 200 wide, w is 40 and the result is 10 + 1 + 20 - 100 = -69.
  const int32_t lW = static_cast<int32_t>(a8_f[6] - a8_f[0]), lH = static_cast<int32_t>(a8_f[7] - a8_f[1]);
  // The area's quad is in page coordinates and the object's is relative to the area, but each size
  // is a difference within one quad, so the two can be combined.
  const int32_t lAreaW = static_cast<int32_t>(p_stArea->a_fQuad[6] - p_stArea->a_fQuad[0]);
  const int32_t lAreaH = static_cast<int32_t>(p_stArea->a_fQuad[7] - p_stArea->a_fQuad[1]);
  *p_fX = static_cast<float>(static_cast<int32_t>(a8_f[0]) + 1 + lW / 2 - lAreaW / 2);
  *p_fY = static_cast<float>(static_cast<int32_t>(a8_f[1]) + 1 + lH / 2 - lAreaH / 2);
}

namespace {

void fn_vGraphicPlace(int32_t lAreaSlot, int32_t lObject, float *p_fX, float *p_fY) {
  Menu_fn_vGetGraphicPlace(lAreaSlot, lObject, p_fX, p_fY);
}

// Paths and keys are parallel arrays of lCount entries, one pair for each slot. The images of an
// object share one place, so its states lie exactly over one another.
void fn_vBuildSprites(stMenuGraphicSlot *a_stSlots, int32_t lCount, const stMenuObject *p_st, int32_t lAreaSlot,
                      int32_t lObject, const tdszMenuPath *a_szPaths, const int32_t *a_lKeys) {
  float fX = 0.0f, fY = 0.0f;
  fn_vGraphicPlace(lAreaSlot, lObject, &fX, &fY);
  for (int32_t i = 0; i < lCount; ++i)
    Menu_fn_vBuildImageSprite(&a_stSlots[i], p_st->lLayer, fX, fY, lAreaSlot, lObject, a_szPaths[i], a_lKeys[i]);
}

// Does nothing without a text graphic or with an empty string, so constructors must build the text
// before they call it.
void fn_vTextColour(stMenuObject *p_st, bool bHighlighted) {
  if (p_st->stText.p_st2D != nullptr && p_st->szText != nullptr && p_st->szText[0] != 0)
    Menu_fn_vSetTextColourState(p_st->stText.p_st2D, bHighlighted ? 1 : 0);
}

// The action list of a description, shared with it (the script block outlives the pages).
void fn_vCopyList(const stMenuActionList &stFrom, stMenuActionList *p_stTo) { *p_stTo = stFrom; }

// The kind is compared before the description is read as T, since a record of another kind would
// be laid out differently. Callers skip their action lists on null.
template <class T> const T *fn_p_stDesc(int32_t lAreaSlot, int32_t lObject, uint8_t ucKind) {
  const stMenuObjectDesc *p_st = Menu_fn_p_stGetObjectDesc(lAreaSlot, lObject);
  return p_st != nullptr && p_st->ucKind == ucKind ? Menu_fn_p_stKindDesc<T>(p_st) : nullptr;
}

// The group of a RADIO or TAB: the indices in the area of the ids its description lists;
// an index outside the area is the fatal file error naming the area's script file.
void fn_vCheckGroup(int32_t lAreaSlot, int32_t lNbGroup, const int32_t *a_lGroup) {
  // Runs after the constructor has filled the group. An entry still at -1 counts as outside the
  // area too.
  const stMenuArea *p_stArea = fn_p_stArea(lAreaSlot);
  for (int32_t i = 0; i + 1 < lNbGroup && i < C_lMenuNbMaxGroup; ++i) {
    if (a_lGroup[i] >= 0 && p_stArea != nullptr && a_lGroup[i] < p_stArea->lNbObjects) continue;
    const int32_t lArea = Menu_fn_lGetAreaIndex(lAreaSlot);
    const stMenuNameTable &stTable = g_a_stMenuNameTables[eMenuTableAreaFiles];
    // wLastUsed is itself a valid index, hence the <=. An area index outside the table gives an
    // empty name, not a read past the table.
    const char *szFile = lArea >= 0 && lArea <= stTable.wLastUsed ? stTable.a_szNames[lArea] : "";
    // The file is there but inconsistent: damaged, named as it is on disk (its own name
    // only: a long folder would cut it from the box).
    char szPath[PLT_C_ulMaxPath];
    char szOnDisk[PLT_C_ulMaxPath];
    std::snprintf(szPath, sizeof szPath, "%s\\%s", g_szMenuFolder, szFile);
    // When the path cannot be resolved, the bare name from the table is reported instead.
    if (!PLT_fn_bResolvePath(szPath, szOnDisk, sizeof szOnDisk)) std::snprintf(szOnDisk, sizeof szOnDisk, "%s", szFile);
    // A resolved path is cut after its last slash; a name without one is shown whole.
    const char *szName = std::strrchr(szOnDisk, '/');
    fn_vFatalError("BINARY", "GROUP", static_cast<const char *>(szName != nullptr ? szName + 1 : szOnDisk));
  }
}

// The group arrays hold C_lMenuNbMaxGroup entries, so a larger count from a description is cut to
// that and a negative one becomes 0.
int32_t fn_lGroupSize(int32_t lSize) { return std::clamp(lSize, 0, C_lMenuNbMaxGroup); }

// "%.*f" of the value into a text buffer of the object's, the precision within 0..9.
void fn_vPrintValue(char *szText, float fValue, int32_t lPrecision) {
  // The buffer must have C_lMenuValueTextSize bytes; longer output is cut. A value of 0.5 with
  // precision 2 prints as "0.50", and a precision of 12 is treated as 9.
  std::snprintf(szText, C_lMenuValueTextSize, "%.*f", std::clamp(lPrecision, 0, 9), static_cast<double>(fValue));
}

} // namespace

// The text graphic is built ahead of the colour call at the end, which would otherwise find
// nothing to colour.
bool Menu_fn_bCreateGoObject(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stMakeHeader<stMenuGoObject>(lAreaSlot, lObject, eMenuKindGo, C_stButtonRule);
  if (p_st == nullptr) return false;
  Menu_fn_vBuildObjectText(p_st, lAreaSlot, lObject);
  p_st->ucState = Menu_fn_ucGetGoState(lAreaSlot, lObject);
  tdszMenuPath a4_szPaths[4] = {};
  // -1 stands for "no image", so a state for which the call below writes no key stays without one.
  int32_t a4_lKeys[4] = {-1, -1, -1, -1};
  Menu_fn_vGetGoImagePaths(lAreaSlot, lObject, a4_szPaths);
  Menu_fn_vGetGoImageValues(lAreaSlot, lObject, a4_lKeys);
  fn_vBuildSprites(p_st->a4_stStateGraphic, 4, p_st, lAreaSlot, lObject, a4_szPaths, a4_lKeys);
  p_st->lTargetPage = Menu_fn_lGetGoTargetPage(lAreaSlot, lObject);
  p_st->bCommitOnGoTo = Menu_fn_lGetGoFlag225(lAreaSlot, lObject);
  p_st->bHighlightText = Menu_fn_lGetGoFlag(lAreaSlot, lObject);
  fn_vTextColour(p_st, false);
  return true;
}

// Built like the GO kind but without a target page: Menu_fn_vGoBack takes the page from the
// history at the time of the press.
bool Menu_fn_bCreateGoBackObject(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stMakeHeader<stMenuGoBackObject>(lAreaSlot, lObject, eMenuKindGoBack, C_stButtonRule);
  if (p_st == nullptr) return false;
  Menu_fn_vBuildObjectText(p_st, lAreaSlot, lObject);
  p_st->ucState = Menu_fn_ucGetGoBackState(lAreaSlot, lObject);
  tdszMenuPath a4_szPaths[4] = {};
  int32_t a4_lKeys[4] = {-1, -1, -1, -1};
  Menu_fn_vGetGoBackImagePaths(lAreaSlot, lObject, a4_szPaths);
  Menu_fn_vGetGoBackImageValues(lAreaSlot, lObject, a4_lKeys);
  fn_vBuildSprites(p_st->a4_stStateGraphic, 4, p_st, lAreaSlot, lObject, a4_szPaths, a4_lKeys);
  p_st->bCommitOnGoTo = Menu_fn_lGetGoBackFlag225(lAreaSlot, lObject);
  p_st->bHighlightText = Menu_fn_lGetGoBackFlag(lAreaSlot, lObject);
  // The text starts in its normal colour even when bHighlightText is set; that flag is just stored
  // here.
  fn_vTextColour(p_st, false);
  return true;
}

bool Menu_fn_bCreateRadioObject(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stMakeHeader<stMenuRadioObject>(lAreaSlot, lObject, eMenuKindRadio, C_stButtonRule);
  if (p_st == nullptr) return false;
  Menu_fn_vBuildObjectText(p_st, lAreaSlot, lObject);
  p_st->ucState = Menu_fn_ucGetRadioState(lAreaSlot, lObject);
  p_st->bValidated = Menu_fn_bGetRadioOption(lAreaSlot, lObject) ? 1 : 0;
  // The group holds indices of objects within an area, so the object has to remember which area
  // slot they refer to.
  p_st->lAreaIndex = lAreaSlot;
  p_st->bHighlightText = Menu_fn_lGetRadioFlag(lAreaSlot, lObject);
  // Unlike the plain buttons, a RADIO can start out validated, so its first colour depends on both
  // flags read above.
  fn_vTextColour(p_st, p_st->bValidated != 0 && p_st->bHighlightText != 0);
  tdszMenuPath a6_szPaths[6] = {};
  int32_t a6_lKeys[6] = {-1, -1, -1, -1, -1, -1};
  Menu_fn_vGetRadioImagePaths(lAreaSlot, lObject, a6_szPaths);
  Menu_fn_vGetRadioImageValues(lAreaSlot, lObject, a6_lKeys);
  fn_vBuildSprites(p_st->a6_stStateGraphic, 6, p_st, lAreaSlot, lObject, a6_szPaths, a6_lKeys);
  // Clamped before use, so that loops over the group stay within the array.
  p_st->lNbGroup = fn_lGroupSize(Menu_fn_lGetGroupCount(lAreaSlot, lObject));
  // Filled first, so that entries the next call does not write read as "no object".
  std::fill(p_st->a_lGroup, p_st->a_lGroup + C_lMenuNbMaxGroup, -1);
  Menu_fn_vGetGroupIndices(lAreaSlot, lObject, p_st->a_lGroup);
  fn_vCheckGroup(lAreaSlot, p_st->lNbGroup, p_st->a_lGroup);
  // The lists are shared with the description, not duplicated, so destroying the object must not
  // free them.
  if (const auto *p_stDesc = fn_p_stDesc<stMenuRadioDesc>(lAreaSlot, lObject, eMenuKindRadio)) {
    fn_vCopyList(p_stDesc->stOnValidate, &p_st->stOnValidate);
    fn_vCopyList(p_stDesc->stOnInvalidate, &p_st->stOnInvalidate);
  }
  return true;
}

// Follows the RADIO steps but keeps two groups and takes over no action lists. Nor does it set a
// text colour.
bool Menu_fn_bCreateTabObject(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stMakeHeader<stMenuTabObject>(lAreaSlot, lObject, eMenuKindTab, C_stButtonRule);
  if (p_st == nullptr) return false;
  Menu_fn_vBuildObjectText(p_st, lAreaSlot, lObject);
  p_st->ucState = Menu_fn_ucGetTabState(lAreaSlot, lObject);
  p_st->bValidated = Menu_fn_bGetTabOption(lAreaSlot, lObject) ? 1 : 0;
  tdszMenuPath a6_szPaths[6] = {};
  int32_t a6_lKeys[6] = {-1, -1, -1, -1, -1, -1};
  Menu_fn_vGetTabImagePaths(lAreaSlot, lObject, a6_szPaths);
  Menu_fn_vGetTabImageValues(lAreaSlot, lObject, a6_lKeys);
  fn_vBuildSprites(p_st->a6_stStateGraphic, 6, p_st, lAreaSlot, lObject, a6_szPaths, a6_lKeys);
  p_st->lNbGroup = fn_lGroupSize(Menu_fn_lGetTabGroupSize(lAreaSlot, lObject));
  std::fill(p_st->a_lGroup, p_st->a_lGroup + C_lMenuNbMaxGroup, -1);
  Menu_fn_vGetTabGroupIndices(lAreaSlot, lObject, p_st->a_lGroup);
  fn_vCheckGroup(lAreaSlot, p_st->lNbGroup, p_st->a_lGroup);
  // The second group gets the same clamp and the same fill with -1 as the first, since its array
  // has the same capacity.
  p_st->lNbLinked = fn_lGroupSize(Menu_fn_lGetTabSecondGroupSize(lAreaSlot, lObject));
  std::fill(p_st->a_lLinked, p_st->a_lLinked + C_lMenuNbMaxGroup, -1);
  Menu_fn_vGetTabSecondGroupIndices(lAreaSlot, lObject, p_st->a_lLinked);
  return true;
}

// Has two text graphics: the header's and the one in stEditText, which is why the edit text has
// steps of its own here and a release of its own on destruction.
bool Menu_fn_bCreateEditBoxObject(int32_t lAreaSlot, int32_t lObject) {
  // The first false leaves the four neighbours at -1; everything else comes from the description.
  auto *p_st = fn_p_stMakeHeader<stMenuEditBoxObject>(lAreaSlot, lObject, eMenuKindEditBox,
                                                      stHeaderRule{false, true, true, true, true});
  if (p_st == nullptr) return false;
  Menu_fn_vBuildObjectText(p_st, lAreaSlot, lObject);
  Menu_fn_vSetEditText(p_st, lAreaSlot, lObject);
  Menu_fn_vBuildEditText(p_st, lAreaSlot, lObject);
  p_st->lMaxLength = Menu_fn_lGetEditBoxMaxLength(lAreaSlot, lObject);
  p_st->ucState = Menu_fn_ucGetEditBoxState(lAreaSlot, lObject);
  tdszMenuPath a4_szPaths[4] = {};
  // The defaults are 0 here, not the -1 of the other kinds, and they reach the sprite builder as
  // they are when there are no image names.
  int32_t a4_lKeys[4] = {0, 0, 0, 0};
  // The keys are asked for when at least one image name was found.
  if (Menu_fn_lGetEditBoxImageNames(lAreaSlot, lObject, a4_szPaths) > 0) {
    Menu_fn_vGetEditBoxImageKeys(lAreaSlot, lObject, a4_lKeys);
  } else {
    // Clears whatever the failed call may have written, so that the sprites are built from empty
    // paths.
    for (tdszMenuPath &sz : a4_szPaths) sz[0] = 0;
  }
  fn_vBuildSprites(p_st->a4_stStateGraphic, 4, p_st, lAreaSlot, lObject, a4_szPaths, a4_lKeys);
  if (const auto *p_stDesc = fn_p_stDesc<stMenuEditDesc>(lAreaSlot, lObject, eMenuKindEditBox)) {
    fn_vCopyList(p_stDesc->stOnBeginEdit, &p_st->stOnBeginEdit);
    fn_vCopyList(p_stDesc->stOnEndEdit, &p_st->stOnEndEdit);
    fn_vCopyList(p_stDesc->stOnTextChange, &p_st->stOnTextChange);
  }
  return true;
}

bool Menu_fn_bCreateStaticObject(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stMakeHeader<stMenuStaticObject>(lAreaSlot, lObject, eMenuKindStObject,
                                                     stHeaderRule{true, true, true, true, false});
  if (p_st == nullptr) return false;
  Menu_fn_vBuildObjectText(p_st, lAreaSlot, lObject);
  // Arrays of one entry let a single picture go through the same builder as the sets of state
  // images.
  tdszMenuPath a1_szPath[1] = {};
  int32_t a1_lKey[1] = {-1};
  Menu_fn_vGetStObjectImagePath(lAreaSlot, lObject, a1_szPath[0]);
  Menu_fn_lGetStObjectImageId(lAreaSlot, lObject, &a1_lKey[0]);
  fn_vBuildSprites(&p_st->stGraphic, 1, p_st, lAreaSlot, lObject, a1_szPath, a1_lKey);
  Menu_fn_vGetStObjectByte(lAreaSlot, lObject, &p_st->ucStyle);
  return true;
}

// The header rule leaves the object text out because the text is the printed value, for which the
// object allocates a buffer of its own.
bool Menu_fn_bCreateStaticValueObject(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stMakeHeader<stMenuStaticValueObject>(lAreaSlot, lObject, eMenuKindStValue,
                                                          stHeaderRule{false, true, true, false, false});
  if (p_st == nullptr) return false;
  p_st->szText = static_cast<char *>(Menu_fn_p_vBlockAlloc(C_ucMenuPageBlockId, C_lMenuValueTextSize));
  // Marks the buffer as the object's property: on destruction this pointer is freed, and szText is
  // dropped if it still points to the same place.
  p_st->szValueText = p_st->szText;
  p_st->lTextSource = 1;
  p_st->fValue = Menu_fn_fGetStValueInitial(lAreaSlot, lObject);
  p_st->fMin = Menu_fn_fGetStValueMinimum(lAreaSlot, lObject);
  p_st->fMax = Menu_fn_fGetStValueMaximum(lAreaSlot, lObject);
  p_st->lPrecision = Menu_fn_lGetStValuePrecision(lAreaSlot, lObject);
  // The value and the precision must have been read by now, and the text graphic below is built
  // once the digits are in the buffer. If the buffer could not be allocated, nothing is printed.
  if (p_st->szText != nullptr) fn_vPrintValue(p_st->szText, p_st->fValue, p_st->lPrecision);
  Menu_fn_vBuildObjectText(p_st, lAreaSlot, lObject);
  tdszMenuPath a1_szPath[1] = {};
  int32_t a1_lKey[1] = {-1};
  Menu_fn_vGetStValueImagePath(lAreaSlot, lObject, a1_szPath[0]);
  Menu_fn_lGetStValueImageId(lAreaSlot, lObject, &a1_lKey[0]);
  fn_vBuildSprites(&p_st->stGraphic, 1, p_st, lAreaSlot, lObject, a1_szPath, a1_lKey);
  return true;
}

bool Menu_fn_bCreateSliderObject(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stMakeHeader<stMenuSliderObject>(lAreaSlot, lObject, eMenuKindSlider,
                                                     stHeaderRule{true, true, true, false, false});
  if (p_st == nullptr) return false;
  // A slider has no text of its own; the header rule does not fetch one either.
  p_st->szText = nullptr;
  tdszMenuPath a1_szTrack[1] = {};
  // The track's key starts out as the description's value, not as -1, and goes with the single
  // path read next.
  int32_t a1_lTrackKey[1] = {Menu_fn_lGetSliderValue228(lAreaSlot, lObject)};
  Menu_fn_vGetSliderFirstPath(lAreaSlot, lObject, a1_szTrack[0]);
  fn_vBuildSprites(&p_st->stTrack, 1, p_st, lAreaSlot, lObject, a1_szTrack, a1_lTrackKey);
  tdszMenuPath a4_szPaths[4] = {};
  int32_t a4_lKeys[4] = {-1, -1, -1, -1};
  Menu_fn_vGetSliderImagePaths(lAreaSlot, lObject, a4_szPaths);
  Menu_fn_vGetSliderImageValues(lAreaSlot, lObject, a4_lKeys);
  fn_vBuildSprites(p_st->a4_stKnob, 4, p_st, lAreaSlot, lObject, a4_szPaths, a4_lKeys);
  p_st->ucState = Menu_fn_ucGetSliderState(lAreaSlot, lObject);
  Menu_fn_lCopySliderOnValidate(lAreaSlot, lObject, &p_st->stOnValidate);
  Menu_fn_lCopySliderOnInvalidate(lAreaSlot, lObject, &p_st->stOnInvalidate);
  Menu_fn_lCopySliderOnDrag(lAreaSlot, lObject, &p_st->stOnDrag);
  p_st->bVertical = Menu_fn_lGetSliderValue293(lAreaSlot, lObject);
  // One buffer serves the track's start, its end and the knob in turn, so each pair has to be
  // copied out before the next call overwrites it.
  float a2_f[2] = {0.0f, 0.0f};
  Menu_fn_vGetSliderPair288(lAreaSlot, lObject, a2_f);
  p_st->fTrackStartX = a2_f[0];
  p_st->fTrackStartY = a2_f[1];
  Menu_fn_vGetSliderPair289(lAreaSlot, lObject, a2_f);
  p_st->fTrackEndX = a2_f[0];
  p_st->fTrackEndY = a2_f[1];
  Menu_fn_vGetSliderPair290(lAreaSlot, lObject, a2_f);
  p_st->fKnobX = a2_f[0];
  p_st->fKnobY = a2_f[1];
  p_st->lSliderParam = Menu_fn_lGetSliderValue292(lAreaSlot, lObject);
  p_st->lFlags = 0;
  return true;
}

// The header rule leaves the flag at 0 and both sounds at -1, so this kind makes no sound on
// selection or validation.
bool Menu_fn_bCreateScrollTextObject(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stMakeHeader<stMenuScrollTextObject>(lAreaSlot, lObject, eMenuKindScrollText,
                                                         stHeaderRule{true, true, false, true, false});
  if (p_st == nullptr) return false;
  p_st->bWordWrap = Menu_fn_lGetScrollTextVertical(lAreaSlot, lObject);
  p_st->bAutoScroll = Menu_fn_lGetScrollTextValue320(lAreaSlot, lObject);
  p_st->lScrollParam = Menu_fn_lGetScrollTextLineStep(lAreaSlot, lObject);
  p_st->fScrollSpeed = Menu_fn_fGetScrollTextPosition(lAreaSlot, lObject);
  Menu_fn_vBuildScrollText(p_st, lAreaSlot, lObject);
  // Registered last, when the scroll settings are stored and the text has been built.
  if (p_st->bAutoScroll != 0) Menu_fn_bRegisterAutoScroll(p_st);
  return true;
}

namespace {

// The instance records of an INST kind, without their texts; null entries when an
// allocation fails.
stMenuInstance **fn_a_p_stMakeInstances(int32_t lNbInstances) {
  // A count of 0 gives a null array just as a failed allocation does, so users of the array test
  // the pointer and not the count alone.
  if (lNbInstances <= 0) return nullptr;
  auto **a_p_st = static_cast<stMenuInstance **>(
      Menu_fn_p_vBlockAlloc(C_ucMenuPageBlockId, sizeof(stMenuInstance *) * static_cast<size_t>(lNbInstances)));
  if (a_p_st == nullptr) return nullptr;
  for (int32_t i = 0; i < lNbInstances; ++i) {
    a_p_st[i] = static_cast<stMenuInstance *>(Menu_fn_p_vBlockAlloc(C_ucMenuPageBlockId, sizeof(stMenuInstance)));
    // A failed record leaves its slot null and the others are still made, so instance numbers keep
    // matching the description.
    if (a_p_st[i] == nullptr) continue;
    // The image slot is emptied at once, so that freeing it is valid even if no image is ever
    // built for the instance.
    a_p_st[i]->stImage = stMenuGraphicSlot{nullptr, -1};
    a_p_st[i]->szName[0] = 0;
  }
  return a_p_st;
}

void fn_vInstanceImages(stMenuObject *p_st, stMenuInstance **a_p_stInstance, int32_t lNbInstances, int32_t lAreaSlot,
                        int32_t lObject) {
  if (a_p_stInstance == nullptr) return;
  float fX = 0.0f, fY = 0.0f;
  // Computed once: the instances' images share the object's place, and lCurrent tells which
  // instance is the current one.
  fn_vGraphicPlace(lAreaSlot, lObject, &fX, &fY);
  for (int32_t i = 0; i < lNbInstances; ++i) {
    if (a_p_stInstance[i] == nullptr) continue;
    // Declared inside the loop, so that an instance without an image name does not inherit the
    // path of the one before.
    char szPath[C_ulMenuPathSize] = "";
    Menu_fn_vGetInstanceImageName(lAreaSlot, lObject, i, szPath);
    Menu_fn_vBuildImageSprite(&a_p_stInstance[i]->stImage, p_st->lLayer, fX, fY, lAreaSlot, lObject, szPath,
                              Menu_fn_lGetInstanceImageKey(lAreaSlot, lObject, i));
  }
}

} // namespace

// Takes the fewest header parts of all the kinds here: neighbours and sounds are -1, the flag is
// 0, and the texts belong to the instances.
bool Menu_fn_bCreateInstanceObject(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stMakeHeader<stMenuInstanceObject>(lAreaSlot, lObject, eMenuKindInstStObject,
                                                       stHeaderRule{false, false, false, false, false});
  if (p_st == nullptr) return false;
  // A negative count becomes 0, which the loops and the array maker treat as no instances.
  p_st->lNbInstances = std::max(Menu_fn_lGetNbInstances(lAreaSlot, lObject), 0);
  p_st->lCurrent = Menu_fn_lGetCurrentInstance(lAreaSlot, lObject);
  p_st->a_p_stInstance = fn_a_p_stMakeInstances(p_st->lNbInstances);
  for (int32_t i = 0; i < p_st->lNbInstances; ++i) {
    // The name is written into the record, so the record must exist; the text call after it runs
    // for every index.
    if (p_st->a_p_stInstance != nullptr && p_st->a_p_stInstance[i] != nullptr)
      Menu_fn_vGetInstanceText(lAreaSlot, lObject, i, p_st->a_p_stInstance[i]->szName);
    Menu_fn_vSetInstObjectText(p_st, lAreaSlot, lObject, i);
  }
  fn_vInstanceImages(p_st, p_st->a_p_stInstance, p_st->lNbInstances, lAreaSlot, lObject);
  // Comes after the loop, once the text of each instance has been set.
  Menu_fn_vBuildInstanceText(p_st, lAreaSlot, lObject);
  return true;
}

// The object text is fetched by the header step, and further down its presence decides whether the
// value is printed at all.
bool Menu_fn_bCreateInstanceValueObject(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stMakeHeader<stMenuInstanceValueObject>(lAreaSlot, lObject, eMenuKindInstStValue,
                                                            stHeaderRule{false, false, false, true, false});
  if (p_st == nullptr) return false;
  p_st->lNbInstances = std::max(Menu_fn_lGetNbInstances(lAreaSlot, lObject), 0);
  p_st->lCurrent = Menu_fn_lGetCurrentInstance(lAreaSlot, lObject);
  p_st->a_p_stInstance = fn_a_p_stMakeInstances(p_st->lNbInstances);
  for (int32_t i = 0; i < p_st->lNbInstances; ++i) Menu_fn_vSetInstObjectText(p_st, lAreaSlot, lObject, i);
  // The values must be in the records before the current one is printed below.
  for (int32_t i = 0; i < p_st->lNbInstances && p_st->a_p_stInstance != nullptr; ++i)
    if (p_st->a_p_stInstance[i] != nullptr)
      p_st->a_p_stInstance[i]->fValue = Menu_fn_fGetInstanceValue(lAreaSlot, lObject, i);
  fn_vInstanceImages(p_st, p_st->a_p_stInstance, p_st->lNbInstances, lAreaSlot, lObject);
  p_st->fMin = Menu_fn_fGetInstValueMinimum(lAreaSlot, lObject);
  p_st->fMax = Menu_fn_fGetInstValueMaximum(lAreaSlot, lObject);
  p_st->lPrecision = Menu_fn_lGetInstValuePrecision(lAreaSlot, lObject);
  // The value is printed into a buffer of the object's own, never into a shared text.
  if (p_st->szText != nullptr && p_st->a_p_stInstance != nullptr && p_st->lCurrent >= 0 &&
      p_st->lCurrent < p_st->lNbInstances && p_st->a_p_stInstance[p_st->lCurrent] != nullptr) {
    // szText may point to a string shared with others, so the number goes to a new block. If that
    // cannot be allocated, the fetched text stays in use.
    auto *szValue = static_cast<char *>(Menu_fn_p_vBlockAlloc(C_ucMenuPageBlockId, C_lMenuValueTextSize));
    if (szValue != nullptr) {
      fn_vPrintValue(szValue, p_st->a_p_stInstance[p_st->lCurrent]->fValue, p_st->lPrecision);
      p_st->szText = szValue;
      // Records ownership as in the static value object: this buffer, and not a shared text, is
      // what destruction frees.
      p_st->szValueText = szValue;
      p_st->lTextSource = 1;
    }
  }
  // Has to follow the switch to the printed buffer, so that the graphic shows the number.
  Menu_fn_vBuildObjectText(p_st, lAreaSlot, lObject);
  return true;
}

// The instances hold texts and no images, which is why destruction frees their records without
// looking at the image slots.
bool Menu_fn_bCreateInstanceScrollTextObject(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stMakeHeader<stMenuInstanceScrollTextObject>(lAreaSlot, lObject, eMenuKindInstScrollText,
                                                                 stHeaderRule{false, true, false, false, false});
  if (p_st == nullptr) return false;
  p_st->bWordWrap = Menu_fn_lGetInstTextVertical(lAreaSlot, lObject);
  p_st->bAutoScroll = Menu_fn_lGetInstTextValue320(lAreaSlot, lObject);
  p_st->lScrollParam = Menu_fn_lGetInstTextLineStep(lAreaSlot, lObject);
  p_st->fScrollSpeed = Menu_fn_fGetInstTextPosition(lAreaSlot, lObject);
  p_st->lNbInstances = std::max(Menu_fn_lGetNbInstances(lAreaSlot, lObject), 0);
  p_st->lCurrent = Menu_fn_lGetCurrentInstance(lAreaSlot, lObject);
  p_st->a_p_stInstance = fn_a_p_stMakeInstances(p_st->lNbInstances);
  for (int32_t i = 0; i < p_st->lNbInstances; ++i) Menu_fn_vSetInstScrollText(p_st, lAreaSlot, lObject, i);
  Menu_fn_vBuildInstanceScrollText(p_st, lAreaSlot, lObject);
  // As with the plain scroll text, the object is registered after its text has been built.
  if (p_st->bAutoScroll != 0) Menu_fn_bRegisterAutoScroll(p_st);
  return true;
}

// A RADIO without a group: the same six state images and the same starting colour, but no other
// objects to keep in step with.
bool Menu_fn_bCreateCheckObject(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stMakeHeader<stMenuCheckObject>(lAreaSlot, lObject, eMenuKindCheck, C_stButtonRule);
  if (p_st == nullptr) return false;
  Menu_fn_vBuildObjectText(p_st, lAreaSlot, lObject);
  p_st->ucState = Menu_fn_ucGetCheckState(lAreaSlot, lObject);
  p_st->bHighlightText = Menu_fn_lGetCheckFlag(lAreaSlot, lObject);
  p_st->bValidated = Menu_fn_bGetCheckOption(lAreaSlot, lObject) ? 1 : 0;
  // Reads both flags stored just above, so it cannot move before them.
  fn_vTextColour(p_st, p_st->bValidated != 0 && p_st->bHighlightText != 0);
  tdszMenuPath a6_szPaths[6] = {};
  int32_t a6_lKeys[6] = {-1, -1, -1, -1, -1, -1};
  Menu_fn_vGetCheckImagePaths(lAreaSlot, lObject, a6_szPaths);
  Menu_fn_vGetCheckImageValues(lAreaSlot, lObject, a6_lKeys);
  fn_vBuildSprites(p_st->a6_stStateGraphic, 6, p_st, lAreaSlot, lObject, a6_szPaths, a6_lKeys);
  if (const auto *p_stDesc = fn_p_stDesc<stMenuCheckDesc>(lAreaSlot, lObject, eMenuKindCheck)) {
    fn_vCopyList(p_stDesc->stOnValidate, &p_st->stOnValidate);
    fn_vCopyList(p_stDesc->stOnInvalidate, &p_st->stOnInvalidate);
  }
  return true;
}

// Has no validated state to start from, so its text begins in the normal colour. It carries one
// list more than a CHECK, for repeated validation.
bool Menu_fn_bCreateActionObject(int32_t lAreaSlot, int32_t lObject) {
  auto *p_st = fn_p_stMakeHeader<stMenuActionObject>(lAreaSlot, lObject, eMenuKindAction, C_stButtonRule);
  if (p_st == nullptr) return false;
  Menu_fn_vBuildObjectText(p_st, lAreaSlot, lObject);
  p_st->ucState = Menu_fn_ucGetActionState(lAreaSlot, lObject);
  p_st->bHighlightText = Menu_fn_lGetActionFlag(lAreaSlot, lObject);
  fn_vTextColour(p_st, false);
  tdszMenuPath a4_szPaths[4] = {};
  int32_t a4_lKeys[4] = {-1, -1, -1, -1};
  Menu_fn_vGetActionImagePaths(lAreaSlot, lObject, a4_szPaths);
  Menu_fn_vGetActionImageValues(lAreaSlot, lObject, a4_lKeys);
  fn_vBuildSprites(p_st->a4_stStateGraphic, 4, p_st, lAreaSlot, lObject, a4_szPaths, a4_lKeys);
  if (const auto *p_stDesc = fn_p_stDesc<stMenuActionDesc>(lAreaSlot, lObject, eMenuKindAction)) {
    fn_vCopyList(p_stDesc->stOnValidate, &p_st->stOnValidate);
    fn_vCopyList(p_stDesc->stOnInvalidate, &p_st->stOnInvalidate);
    fn_vCopyList(p_stDesc->stOnRepeatValidation, &p_st->stOnRepeatValidation);
  }
  return true;
}

// ---- destruction ----

namespace {

// Each slot is reset after its object is freed, so a second pass over the same slots finds them
// empty.
void fn_vFreeSprites(stMenuGraphicSlot *a_stSlots, int32_t lCount) {
  for (int32_t i = 0; i < lCount; ++i) {
    Menu_fn_vFree2DObject(&a_stSlots[i].p_st2D);
    a_stSlots[i] = stMenuGraphicSlot{nullptr, -1};
  }
}

// A text graphic and its record; its font stays in the cache (the page sweep decides).
void fn_vFreeText(stMenuGraphicSlot *p_stSlot) {
  // The text record hangs on the 2D object, so it is freed first and p_vData is cleared; the
  // object is then freed without a stale pointer in it.
  stMenu2DObject *p_st2D = p_stSlot->p_st2D;
  // p_vData is read as a text record when the object is of the text kind, and is otherwise left to
  // the 2D object's own release.
  if (p_st2D != nullptr && p_st2D->ucKind == C_ucMenu2DText && p_st2D->p_vData != nullptr) {
    auto *p_stText = static_cast<stMenuText *>(p_st2D->p_vData);
    Menu_fn_vFreeTextRecord(&p_stText);
    p_st2D->p_vData = nullptr;
  }
  Menu_fn_vFree2DObject(&p_stSlot->p_st2D);
  *p_stSlot = stMenuGraphicSlot{nullptr, -1};
}

// Has to run before fn_vFreeInstances, because the image slots lie inside the records freed there.
void fn_vFreeInstanceImages(stMenuInstance **a_p_st, int32_t lNb) {
  for (int32_t i = 0; a_p_st != nullptr && i < lNb; ++i)
    if (a_p_st[i] != nullptr) fn_vFreeSprites(&a_p_st[i]->stImage, 1);
}

// Each instance record, then the array (page block).
void fn_vFreeInstances(stMenuInstance ***pa_p_st, int32_t lNb) {
  // The array is passed by address so that the owner's pointer can be cleared once the memory is
  // gone. Null records are passed on to the block free as they are.
  for (int32_t i = 0; *pa_p_st != nullptr && i < lNb; ++i) Menu_fn_vBlockFree(C_ucMenuPageBlockId, (*pa_p_st)[i]);
  Menu_fn_vBlockFree(C_ucMenuPageBlockId, *pa_p_st);
  *pa_p_st = nullptr;
}

// A line's graphics, its own copy of its text and its record (list block).
void fn_vFreeListLine(stMenuListLine *p_stLine) {
  // The graphics go first because their slots are fields of the record freed at the end.
  fn_vFreeText(&p_stLine->stText);
  fn_vFreeSprites(p_stLine->a6_stStateGraphic, 6);
  // Frees the line's own copy and not szText, which can point to a string the line does not own.
  Menu_fn_vBlockFree(C_ucMenuListBlockId, p_stLine->szTextCopy);
  Menu_fn_vBlockFree(C_ucMenuListBlockId, p_stLine);
}

} // namespace

// The casts follow ucKind, not the object's own eKind, so the caller must pass the kind the object
// was built with.
void Menu_fn_vDestroyKindGraphics(stMenuObject *p_st, uint8_t ucKind) {
  if (p_st == nullptr) return;
  switch (ucKind) {
  case eMenuKindGo: fn_vFreeSprites(static_cast<stMenuGoObject *>(p_st)->a4_stStateGraphic, 4); break;
  case eMenuKindGoBack: fn_vFreeSprites(static_cast<stMenuGoBackObject *>(p_st)->a4_stStateGraphic, 4); break;
  case eMenuKindAction: fn_vFreeSprites(static_cast<stMenuActionObject *>(p_st)->a4_stStateGraphic, 4); break;
  case eMenuKindRadio: fn_vFreeSprites(static_cast<stMenuRadioObject *>(p_st)->a6_stStateGraphic, 6); break;
  case eMenuKindTab: fn_vFreeSprites(static_cast<stMenuTabObject *>(p_st)->a6_stStateGraphic, 6); break;
  case eMenuKindCheck: fn_vFreeSprites(static_cast<stMenuCheckObject *>(p_st)->a6_stStateGraphic, 6); break;
  case eMenuKindEditBox: {
    auto *p_stEdit = static_cast<stMenuEditBoxObject *>(p_st);
    fn_vFreeSprites(p_stEdit->a4_stStateGraphic, 4);
    // The edit text's graphic is separate from the header's stText, so it needs its own release.
    fn_vFreeText(&p_stEdit->stEditText);
    break;
  }
  case eMenuKindStObject: {
    stMenuGraphicSlot &stGraphic = static_cast<stMenuStaticObject *>(p_st)->stGraphic;
    // A revealed picture's clip quad is its sprite's own (list block).
    if (stGraphic.p_st2D != nullptr) {
      // The clip quad is reached through the sprite, so it must be freed before the sprite is. The
      // cast is needed because the sprite holds it as const.
      Menu_fn_vBlockFree(C_ucMenuListBlockId, const_cast<float *>(stGraphic.p_st2D->p_fClip));
      // Cleared so that the sprite's release below does not see a freed quad.
      stGraphic.p_st2D->p_fClip = nullptr;
    }
    fn_vFreeSprites(&stGraphic, 1);
    break;
  }
  case eMenuKindStValue: {
    auto *p_stValue = static_cast<stMenuStaticValueObject *>(p_st);
    fn_vFreeSprites(&p_stValue->stGraphic, 1);
    // The two are equal when the object shows its own buffer; szText is then cleared so that it
    // does not point to freed memory. A text from elsewhere is left in place.
    if (p_stValue->szText == p_stValue->szValueText) p_stValue->szText = nullptr;
    Menu_fn_vBlockFree(C_ucMenuPageBlockId, p_stValue->szValueText);
    p_stValue->szValueText = nullptr;
    break;
  }
  case eMenuKindSlider: {
    auto *p_stSlider = static_cast<stMenuSliderObject *>(p_st);
    fn_vFreeSprites(&p_stSlider->stTrack, 1);
    fn_vFreeSprites(p_stSlider->a4_stKnob, 4);
    break;
  }
  case eMenuKindInstStObject:
  case eMenuKindInstStValue: {
    // Both instance kinds keep their instance array in the same fields, so one path frees the
    // images and then the records.
    auto *p_stInst = static_cast<stMenuInstanceObject *>(p_st);
    fn_vFreeInstanceImages(p_stInst->a_p_stInstance, p_stInst->lNbInstances);
    fn_vFreeInstances(&p_stInst->a_p_stInstance, p_stInst->lNbInstances);
    if (ucKind == eMenuKindInstStValue) {
      auto *p_stValue = static_cast<stMenuInstanceValueObject *>(p_st);
      // Same ownership test as for the static value. When no number was printed, szText still
      // holds the fetched text and is kept.
      if (p_stValue->szText == p_stValue->szValueText) p_stValue->szText = nullptr;
      Menu_fn_vBlockFree(C_ucMenuPageBlockId, p_stValue->szValueText);
      p_stValue->szValueText = nullptr;
    }
    break;
  }
  case eMenuKindInstScrollText: {
    auto *p_stInst = static_cast<stMenuInstanceScrollTextObject *>(p_st);
    fn_vFreeInstances(&p_stInst->a_p_stInstance, p_stInst->lNbInstances);
    break;
  }
  case eMenuKindListBox: {
    auto *p_stList = static_cast<stMenuListBoxObject *>(p_st);
    fn_vFreeSprites(&p_stList->stBackground, 1);
    // Slots can be null after a failed allocation in the constructor.
    for (int32_t i = 0; p_stList->a_p_stLine != nullptr && i < p_stList->lNbLines; ++i)
      if (p_stList->a_p_stLine[i] != nullptr) fn_vFreeListLine(p_stList->a_p_stLine[i]);
    Menu_fn_vBlockFree(C_ucMenuListBlockId, p_stList->a_p_stLine);
    p_stList->a_p_stLine = nullptr;
    // The count goes to 0 along with the array, so that nothing walks lines that are gone.
    p_stList->lNbLines = 0;
    // Lines taken out by Menu_fn_lRemoveListLine are no longer in the array, so this chain is
    // where they can still be found and freed.
    while (stMenuListLine *p_stLine = p_stList->p_stRemovedLines) {
      // The next pointer lies in the record about to be freed, so the chain's head has to move on
      // first.
      p_stList->p_stRemovedLines = p_stLine->p_stNextRemoved;
      fn_vFreeListLine(p_stLine);
    }
    break;
  }
  case eMenuKindGraph: Menu_fn_vDestroyGraph(p_st); break;
  // The scroll text has no case of its own, so nothing is released for it here.
  default: break;
  }
}
