// The sections of the index, the pages, the placements, the areas, the objects and their
// events.
#include <cctype>
#include <cstring>

#include "menus/menu_script_reader.h"
#include "menus/menu_services.h"

namespace {

// The table an add record fills, by code (112 to 122), or -1.
int32_t fn_lAddTable(uint16_t uwCode) {
  // The even codes add a name and the odd ones just above them declare the table's size, so the
  // two switches must stay paired. The result indexes g_a_stMenuNameTables directly; -1 tells
  // Menu_fn_lReadResourceNames that the record is not an add.
  switch (uwCode) {
  case 112: return eMenuTableAreaFiles;
  case 114: return eMenuTablePageFiles;
  case 116: return eMenuTableImages;
  case 118: return eMenuTableSounds;
  case 120: return eMenuTableFonts;
  case 122: return eMenuTableTextFiles;
  default: return -1;
  }
}

// The table a declaring record declares (148, 113, 115, ... 121), or -1.
int32_t fn_lDeclaredTable(uint16_t uwCode) {
  // Area files break the odd-number pattern with 148. The same number counts placements inside a
  // page section, so this lookup is only meaningful for records of the index.
  switch (uwCode) {
  case 148: return eMenuTableAreaFiles;
  case 113: return eMenuTablePageFiles;
  case 115: return eMenuTableImages;
  case 117: return eMenuTableSounds;
  case 119: return eMenuTableFonts;
  case 121: return eMenuTableTextFiles;
  default: return -1;
  }
}

// Fixed-size copy for the name fields of descriptions: a longer name is cut to C_ulMenuNameSize -
// 1 characters.
void fn_vCopyName(char *szOut, const char *szName) {
  // A name the table lacks reads as empty.
  if (szName == nullptr) szName = "";
  std::strncpy(szOut, szName, C_ulMenuNameSize - 1);
  // strncpy writes no terminator when the source fills the whole space, so the last byte is set by
  // hand.
  szOut[C_ulMenuNameSize - 1] = 0;
}

stMenuPageDesc *fn_p_stCurrentPage() {
  // The cursor stands at -1 until the first page section. Besides that case, the slot itself is
  // null when the page's memory could not be had, so callers must test the result.
  const int32_t p = g_stMenuScriptCursor.wPage;
  if (p < 0 || p >= g_lMenuNbPageSlots) return nullptr;
  return g_a_p_stMenuPages[p];
}

// The event numbers of a kind, C_ucMenuNoEvent after the last; null for kinds without events.
const uint8_t *fn_a_ucKindEvents(uint8_t ucKind) {
  // The readers walk these lists up to C_ucMenuNoEvent, so each list must keep it as its last
  // element. A kind listed here also needs a case in fn_p_ucEventSelector, because
  // Menu_fn_lReadObjectEvents drops the record unless both give a result.
  static const uint8_t a_ucTwo[] = {eMenuEventOnValidate, eMenuEventOnInvalidate, C_ucMenuNoEvent};
  static const uint8_t a_ucEdit[] = {eMenuEventOnBeginEdit, eMenuEventOnEndEdit, eMenuEventOnTextChange,
                                     C_ucMenuNoEvent};
  static const uint8_t a_ucSlider[] = {eMenuEventOnValidate, eMenuEventOnInvalidate, eMenuEventOnDrag, C_ucMenuNoEvent};
  static const uint8_t a_ucList[] = {eMenuEventOnChangeInstance, C_ucMenuNoEvent};
  static const uint8_t a_ucAction[] = {eMenuEventOnValidate, eMenuEventOnInvalidate, eMenuEventOnRepeatValidation,
                                       C_ucMenuNoEvent};
  switch (ucKind) {
  case eMenuKindRadio:
  case eMenuKindCheck: return a_ucTwo;
  case eMenuKindEditBox: return a_ucEdit;
  case eMenuKindSlider: return a_ucSlider;
  case eMenuKindListBox: return a_ucList;
  case eMenuKindAction: return a_ucAction;
  default: return nullptr;
  }
}

// Indexed by event number, so the order must follow the event enumerators: OnDrag stands at index
// 3 because the slider's drag event is 3. The script's spelling is compared exactly, case
// included.
const char *const a_szEventNames[C_lMenuNbEvents] = {"OnValidate", "OnInvalidate",     "OnRepeatValidation",
                                                     "OnDrag",     "OnChangeInstance", "OnBeginEdit",
                                                     "OnEndEdit",  "OnTextChange"};

// The event selector of a description with events, null for other kinds.
uint8_t *fn_p_ucEventSelector(stMenuObjectDesc *p_stDesc) {
  // Each kind keeps its selector at its own place in its own structure, so the kind decides which
  // layout to read. The byte remembers which event the following action records belong to.
  switch (p_stDesc->ucKind) {
  case eMenuKindRadio: return &Menu_fn_p_stKindDesc<stMenuRadioDesc>(p_stDesc)->ucEvent;
  case eMenuKindEditBox: return &Menu_fn_p_stKindDesc<stMenuEditDesc>(p_stDesc)->ucEvent;
  case eMenuKindSlider: return &Menu_fn_p_stKindDesc<stMenuSliderDesc>(p_stDesc)->ucEvent;
  case eMenuKindListBox: return &Menu_fn_p_stKindDesc<stMenuListDesc>(p_stDesc)->ucEvent;
  case eMenuKindCheck: return &Menu_fn_p_stKindDesc<stMenuCheckDesc>(p_stDesc)->ucEvent;
  case eMenuKindAction: return &Menu_fn_p_stKindDesc<stMenuActionDesc>(p_stDesc)->ucEvent;
  default: return nullptr;
  }
}

// One row per object kind: the word the script uses and the number of bytes its description takes.
// The size must be that of the full kind structure, since later code reads the allocation through
// that type.
struct stKindEntry {
  const char *szKeyword;
  size_t ulSize;
};
// The row number becomes the description's ucKind, so the rows must stay in the order of the kind
// enumerators. RADIO is found at index 2, for instance, and its object gets kind 2.
const stKindEntry a_stKinds[C_lMenuNbKinds] = {
    {"GO", sizeof(stMenuGoDesc)},
    {"GOBACK", sizeof(stMenuGoBackDesc)},
    {"RADIO", sizeof(stMenuRadioDesc)},
    {"TAB", sizeof(stMenuTabDesc)},
    {"EDITBOX", sizeof(stMenuEditDesc)},
    {"ST.OBJECT", sizeof(stMenuStObjectDesc)},
    {"ST.VALUE", sizeof(stMenuStValueDesc)},
    {"SLIDER", sizeof(stMenuSliderDesc)},
    {"SCROLLTXT", sizeof(stMenuScrollTextDesc)},
    {"INST.ST.OBJECT", sizeof(stMenuInstObjectDesc)},
    {"INST.ST.VALUE", sizeof(stMenuInstValueDesc)},
    {"INST.SCROLLTXT", sizeof(stMenuInstTextDesc)},
    {"LISTBOX", sizeof(stMenuListDesc)},
    {"CHECK", sizeof(stMenuCheckDesc)},
    {"ACTION", sizeof(stMenuActionDesc)},
    {"GRAPH", sizeof(stMenuGraphDesc)},
};

// The fields a kind sets when its description is created (the description is clear).
void fn_vSetCreationFields(stMenuObjectDesc *p_stDesc) {
  // ucKind must be stored before this runs, as both the switch and the selector lookup depend on
  // it. The selector needs an explicit C_ucMenuNoEvent at the end because a cleared byte would be
  // 0, which is the number of OnValidate.
  switch (p_stDesc->ucKind) {
  case eMenuKindGo: Menu_fn_p_stKindDesc<stMenuGoDesc>(p_stDesc)->lFlag225 = 1; break;
  case eMenuKindGoBack: Menu_fn_p_stKindDesc<stMenuGoBackDesc>(p_stDesc)->lFlag225 = 1; break;
  case eMenuKindScrollText: {
    stMenuScrollTextDesc *p_st = Menu_fn_p_stKindDesc<stMenuScrollTextDesc>(p_stDesc);
    p_st->lVertical = 0;
    p_st->lValue320 = 0;
    break;
  }
  case eMenuKindInstStObject: {
    stMenuInstObjectDesc *p_st = Menu_fn_p_stKindDesc<stMenuInstObjectDesc>(p_stDesc);
    p_st->lCurrent = p_st->lNbAllocated = -1;
    break;
  }
  case eMenuKindInstStValue: {
    stMenuInstValueDesc *p_st = Menu_fn_p_stKindDesc<stMenuInstValueDesc>(p_stDesc);
    p_st->lCurrent = p_st->lNbAllocated = -1;
    break;
  }
  case eMenuKindInstScrollText: {
    stMenuInstTextDesc *p_st = Menu_fn_p_stKindDesc<stMenuInstTextDesc>(p_stDesc);
    p_st->lCurrent = p_st->lNbAllocated = -1;
    break;
  }
  case eMenuKindListBox: Menu_fn_p_stKindDesc<stMenuListDesc>(p_stDesc)->lCurrent = -1; break;
  case eMenuKindGraph: {
    stMenuGraphDesc *p_st = Menu_fn_p_stKindDesc<stMenuGraphDesc>(p_stDesc);
    p_st->lCurrent = p_st->lNbAllocated = -1;
    break;
  }
  default: break;
  }
  // Items are refused until record 354 allocates them (-1: not yet).
  // Flags of record 226 and the action counts are 0 already; no event is selected yet.
  if (uint8_t *p_ucEvent = fn_p_ucEventSelector(p_stDesc)) *p_ucEvent = C_ucMenuNoEvent;
}

// Carries the object id from the section record to record 192. The description cannot be allocated
// earlier because its size depends on the kind, which only record 192 names.
int32_t s_lPendingObjectId;

} // namespace

// ---- lookups ----

void *Menu_fn_p_vFindById(void **a_p_vValues, const int32_t *a_lKeys, int32_t lCount, int32_t lKey) {
  // Keys and values are parallel arrays. The first match wins when a key occurs twice, and a count
  // of zero or less finds nothing.
  for (int32_t i = 0; i < lCount; ++i)
    if (a_lKeys[i] == lKey) return a_p_vValues[i];
  return nullptr;
}

const char *Menu_fn_szFindName(eMenuNameTable eTable, int32_t lId) {
  const stMenuNameTable &st = g_a_stMenuNameTables[eTable];
  // Only entries already filled are searched. With a last used index of 3 in a table of 10, the
  // first 4 are compared; at -1 the count is 0. The limit uwCount also covers a table whose memory
  // failed, where it is 0 and the arrays must not be touched.
  const int32_t lCount = st.wLastUsed + 1 < st.uwCount ? st.wLastUsed + 1 : st.uwCount;
  for (int32_t i = 0; i < lCount; ++i)
    if (st.a_lIds[i] == lId) return st.a_szNames[i];
  return nullptr;
}

stMenuAreaDesc *Menu_fn_p_stCurrentArea() {
  // Area sections are numbered in the order they are read, so this is a slot number and not the
  // area's id. It is -1 before the first area section.
  const int32_t a = g_stMenuScriptCursor.wArea;
  if (a < 0 || a >= g_lMenuNbAreaSlots) return nullptr;
  return g_a_p_stMenuAreas[a];
}

stMenuObjectDesc *Menu_fn_p_stCurrentObject() {
  stMenuAreaDesc *p_stArea = Menu_fn_p_stCurrentArea();
  const int32_t o = g_stMenuScriptCursor.wObject;
  // Before record 178 the object count is -1, so every index is refused. A valid index can still
  // give null when record 192 has not come yet or named an unknown kind.
  if (p_stArea == nullptr || p_stArea->a_p_stObjects == nullptr || o < 0 || o >= p_stArea->lNbObjects) return nullptr;
  return p_stArea->a_p_stObjects[o];
}

// The id, kind, name and Get/Set functions are not touched, so they may be set before or after
// this call.
void Menu_fn_vSetObjectDescDefaults(stMenuObjectDesc *p_stDesc) {
  p_stDesc->lHoverSound = -1;
  p_stDesc->lSelectSound = -1;
  // With -1 in place, a direction for which the script has no record stays distinct from a
  // neighbour whose number is 0.
  for (int32_t &l : p_stDesc->a4_lNeighbours) l = -1;
  p_stDesc->lNbImages = 0;
  // Only the first five slots are written. The sixth keeps what the allocation left there, which
  // is why the description has to be cleared beforehand.
  for (int32_t i = 0; i < 5; ++i) {
    p_stDesc->a6_szImages[i][0] = 0;
    p_stDesc->a6_lImageIds[i] = -1;
  }
  p_stDesc->lTextFromFile = 1;
  p_stDesc->szTextFile[0] = 0;
  p_stDesc->szFontFile[0] = 0;
}

// ---- index ----

uint8_t Menu_fn_lReadResourceNames(uint16_t uwCode, uint8_t **a_p_ucArgs) {
  // A record is either a declaration or an addition, and the declaration is tried first. Any other
  // code falls through both tests and is ignored.
  const int32_t lDeclared = fn_lDeclaredTable(uwCode);
  if (lDeclared >= 0) {
    stMenuNameTable &st = g_a_stMenuNameTables[lDeclared];
    // The check uses a flag of its own because a table declared with 0 names has no arrays to
    // recognise it by. The code after such checks counts on Menu_fn_vBadScript not returning.
    if (g_a_ucMenuTableDeclared[lDeclared]) Menu_fn_vBadScript("name table declared twice");
    // The count is kept in 16 bits, so only the low half of the argument matters: 65537 would
    // declare 1 name.
    const uint16_t uwCount = static_cast<uint16_t>(Menu_fn_lArgInt(a_p_ucArgs, 0) & 0xFFFF);
    Menu_fn_vCheckCount(uwCount, "name table larger than its file");
    // Set ahead of the early return for an empty table, so that a second declaration is refused
    // even when the first one gave 0.
    g_a_ucMenuTableDeclared[lDeclared] = 1;
    st.uwCount = uwCount;
    if (uwCount == 0) return 0;
    // Names and ids are two parallel arrays: entry i of one belongs to entry i of the other, and
    // both are filled together by the add records.
    st.a_szNames = static_cast<char(*)[C_ulMenuNameSize]>(Menu_fn_p_vScriptAlloc(C_ulMenuNameSize * uwCount));
    st.a_lIds = static_cast<int32_t *>(Menu_fn_p_vScriptAlloc(sizeof(int32_t) * uwCount));
    // A table that could not be had takes no entry.
    if (st.a_szNames == nullptr || st.a_lIds == nullptr) st.uwCount = 0;
    return 0;
  }
  const int32_t lAdded = fn_lAddTable(uwCode);
  if (lAdded >= 0) {
    stMenuNameTable &st = g_a_stMenuNameTables[lAdded];
    // wLastUsed starts at -1, so a table of 2 accepts names at 0 and 1 and refuses the third,
    // where 1 + 1 >= 2. A table that was not declared or got no memory has count 0 and refuses its
    // first name, which keeps the writes below off null arrays.
    if (st.wLastUsed + 1 >= st.uwCount) Menu_fn_vBadScript("more names than the table declares");
    char szName[C_ulMenuNameSize];
    Menu_fn_vArgName(szName, a_p_ucArgs, 0);
    // Both arguments are fetched before wLastUsed moves, so the index advances only once the name
    // and its id are at hand.
    const int32_t lId = Menu_fn_lArgInt(a_p_ucArgs, 1);
    ++st.wLastUsed;
    std::memcpy(st.a_szNames[st.wLastUsed], szName, C_ulMenuNameSize);
    st.a_lIds[st.wLastUsed] = lId;
  }
  return 0;
}

// ---- pages ----

uint8_t Menu_fn_lReadPageHeader(uint16_t uwCode, uint8_t **a_p_ucArgs) {
  // The section record opens a new page and makes it the current one; the other records handled
  // here fill that page. The index must have been read before, since ids are turned into names
  // through its tables.
  if (uwCode == C_uwMenuSectionPage) {
    // Placements are counted per page, so the first placement section of this page must advance
    // from -1 to 0.
    for (int16_t &w : g_stMenuScriptCursor.a3_wPlacement) w = -1;
    if (g_stMenuScriptCursor.wPage + 1 >= g_lMenuNbPageSlots) Menu_fn_vBadScript("more pages than declared");
    ++g_stMenuScriptCursor.wPage;
    // The index has already moved, so a page without memory still takes its slot and later pages
    // keep their numbers. Its own records are then dropped by the null test below.
    g_a_p_stMenuPages[g_stMenuScriptCursor.wPage] =
        static_cast<stMenuPageDesc *>(Menu_fn_p_vScriptAlloc(sizeof(stMenuPageDesc)));
    return 0;
  }
  stMenuPageDesc *p_stPage = fn_p_stCurrentPage();
  if (p_stPage == nullptr) return 0;
  switch (uwCode) {
  case 144: {
    p_stPage->lId = Menu_fn_lArgInt(a_p_ucArgs, 0);
    const char *szName = Menu_fn_szFindName(eMenuTablePageFiles, p_stPage->lId);
    // A page must have a name, so an unknown id stops the reading here, whereas an unknown area
    // background in record 179 only gives an empty name.
    if (szName == nullptr) Menu_fn_vBadScript("page id not in the page-file table");
    fn_vCopyName(p_stPage->szName, szName);
    break;
  }
  case 145: {
    p_stPage->lBackgroundId = Menu_fn_lArgInt(a_p_ucArgs, 0);
    const char *szFound = Menu_fn_szFindName(eMenuTableImages, p_stPage->lBackgroundId);
    // Images are searched first, so an id present in both tables is taken as an image.
    if (szFound == nullptr) szFound = Menu_fn_szFindName(eMenuTableSounds, p_stPage->lBackgroundId);
    if (szFound == nullptr) Menu_fn_vBadScript("background id in neither the image nor the sound table");
    // Lower-cased in the table itself, as the page sees it.
    char *szName = const_cast<char *>(szFound);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which accented characters can have where char is signed. The change stays in the table, so
    // later lookups of this id see the lower-case name too.
    for (char *p_c = szName; *p_c; ++p_c) *p_c = static_cast<char>(std::tolower(static_cast<unsigned char>(*p_c)));
    // The search for .wav works on the lowered name: INTRO.WAV has become intro.wav and goes to
    // szSound, while a name without .wav goes to szBackground. Two records 145 can therefore give
    // a page both a picture and a sound.
    fn_vCopyName(std::strstr(szName, ".wav") ? p_stPage->szSound : p_stPage->szBackground, szName);
    break;
  }
  case 148: {
    const int32_t p = g_stMenuScriptCursor.wPage;
    // The id array doubles as the mark that this page already has its placement tables.
    if (g_a_p_lMenuPlacedAreaIds[p] != nullptr) Menu_fn_vBadScript("placements declared twice");
    const int32_t lCount = Menu_fn_lArgInt(a_p_ucArgs, 0);
    // The count is checked before it enters any size computation below.
    Menu_fn_vCheckCount(lCount, "more placements than the file holds");
    int32_t *a_lIds = static_cast<int32_t *>(Menu_fn_p_vScriptAlloc(sizeof(int32_t) * lCount));
    int32_t *a_lLayers = static_cast<int32_t *>(Menu_fn_p_vScriptAlloc(sizeof(int32_t) * lCount));
    // This table holds pointers, and each neighbour record is allocated separately. One of them
    // may be null while the table itself exists, which Menu_fn_lReadAreaValues tests before
    // writing.
    auto **a_p_stNeighbours =
        static_cast<stMenuNeighbours **>(Menu_fn_p_vScriptAlloc(sizeof(stMenuNeighbours *) * lCount));
    if (a_p_stNeighbours != nullptr)
      for (int32_t i = 0; i < lCount; ++i)
        a_p_stNeighbours[i] = static_cast<stMenuNeighbours *>(Menu_fn_p_vScriptAlloc(sizeof(stMenuNeighbours)));
    // Two floats per placement, x then y: placement 3 has its x at index 6 and its y at index 7.
    float *a_fPositions = static_cast<float *>(Menu_fn_p_vScriptAlloc(2 * sizeof(float) * lCount));
    g_a_p_lMenuPlacedAreaIds[p] = a_lIds;
    g_a_p_lMenuAreaLayers[p] = a_lLayers;
    g_a_p_p_stMenuNeighbours[p] = a_p_stNeighbours;
    g_a_p_fMenuPlacedPositions[p] = a_fPositions;
    // Placements that could not be had are refused when they come.
    const bool bAll = a_lIds && a_lLayers && a_p_stNeighbours && a_fPositions;
    // A count of 0 makes the next placement section fail its range check, so a placement index is
    // accepted only when all four tables exist. The individual neighbour records are not part of
    // this test.
    p_stPage->lNbPlacements = bAll ? lCount : 0;
    break;
  }
  default: break;
  }
  return 0;
}

uint8_t Menu_fn_lReadAreaValues(uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuPageDesc *p_stPage = fn_p_stCurrentPage();
  if (uwCode == C_uwMenuSectionPlacement) {
    // The three placement indices move in step, and element 0 serves as the reference for reading
    // them back.
    const int32_t lNext = g_stMenuScriptCursor.a3_wPlacement[0] + 1;
    if (p_stPage == nullptr || lNext >= p_stPage->lNbPlacements) Menu_fn_vBadScript("more placements than declared");
    for (int16_t &w : g_stMenuScriptCursor.a3_wPlacement) w = static_cast<int16_t>(lNext);
    return 0;
  }
  const int32_t i = g_stMenuScriptCursor.a3_wPlacement[0];
  // Records that come before the page's first placement section have nothing to fill and are
  // ignored. Past this point the page's tables are known to exist.
  if (p_stPage == nullptr || i < 0 || i >= p_stPage->lNbPlacements) return 0;
  const int32_t p = g_stMenuScriptCursor.wPage;
  stMenuNeighbours *p_stN = g_a_p_p_stMenuNeighbours[p][i];
  switch (uwCode) {
  case 149: g_a_p_lMenuPlacedAreaIds[p][i] = Menu_fn_lArgInt(a_p_ucArgs, 0); break;
  case 150:
    g_a_p_fMenuPlacedPositions[p][2 * i] = static_cast<float>(Menu_fn_lArgInt(a_p_ucArgs, 0));
    g_a_p_fMenuPlacedPositions[p][2 * i + 1] = static_cast<float>(Menu_fn_lArgInt(a_p_ucArgs, 1));
    break;
  case 151:
  case 152:
  case 153:
  case 154: {
    const int32_t lId = Menu_fn_lArgInt(a_p_ucArgs, 0);
    if (p_stN == nullptr) break;
    // The array turns the code into a field, so its order must match the codes: 153 - 151 = 2
    // selects lUp.
    int32_t *a_l[4] = {&p_stN->lLeft, &p_stN->lRight, &p_stN->lUp, &p_stN->lDown};
    *a_l[uwCode - 151] = lId;
    break;
  }
  case 155: g_a_p_lMenuAreaLayers[p][i] = Menu_fn_lArgInt(a_p_ucArgs, 0); break;
  default: break;
  }
  return 0;
}

// ---- areas ----

uint8_t Menu_fn_lReadAreaGeometry(uint16_t uwCode, uint8_t **a_p_ucArgs) {
  if (uwCode == C_uwMenuSectionArea) {
    // Objects are counted per area, so the new area has to start again before its first object.
    g_stMenuScriptCursor.wObject = -1;
    if (g_stMenuScriptCursor.wArea + 1 >= g_lMenuNbAreaSlots) Menu_fn_vBadScript("more areas than declared");
    ++g_stMenuScriptCursor.wArea;
    auto *p_stArea = static_cast<stMenuAreaDesc *>(Menu_fn_p_vScriptAlloc(sizeof(stMenuAreaDesc)));
    g_a_p_stMenuAreas[g_stMenuScriptCursor.wArea] = p_stArea;
    if (p_stArea != nullptr) {
      p_stArea->lActive = 1;
      // -1 means that record 178 has not come yet, which is different from an area declared with 0
      // objects. Both the duplicate check of record 178 and the object section rely on it.
      p_stArea->lNbObjects = -1;
    }
    return 0;
  }
  stMenuAreaDesc *p_stArea = Menu_fn_p_stCurrentArea();
  if (p_stArea == nullptr) return 0;
  switch (uwCode) {
  case 150:
    // The arguments are two corners, x1 y1 x2 y2, and the size is their plain difference: 10 20
    // 110 70 gives 100 by 50. The subtraction is done unsigned so that extreme values wrap around
    // instead of overflowing a signed integer.
    p_stArea->lWidth = static_cast<int32_t>(static_cast<uint32_t>(Menu_fn_lArgInt(a_p_ucArgs, 2)) -
                                            static_cast<uint32_t>(Menu_fn_lArgInt(a_p_ucArgs, 0)));
    p_stArea->lHeight = static_cast<int32_t>(static_cast<uint32_t>(Menu_fn_lArgInt(a_p_ucArgs, 3)) -
                                             static_cast<uint32_t>(Menu_fn_lArgInt(a_p_ucArgs, 1)));
    break;
  case 176: p_stArea->lId = Menu_fn_lArgInt(a_p_ucArgs, 0); break;
  // Only the value 1 switches the area on; any other number turns it off. Without this record the
  // area keeps the 1 it was created with.
  case 177: p_stArea->lActive = Menu_fn_lArgInt(a_p_ucArgs, 0) == 1 ? 1 : 0; break;
  case 178: {
    if (p_stArea->lNbObjects >= 0) Menu_fn_vBadScript("object count declared twice");
    const int32_t lCount = Menu_fn_lArgInt(a_p_ucArgs, 0);
    Menu_fn_vCheckCount(lCount, "more objects than the file holds");
    p_stArea->a_p_stObjects =
        static_cast<stMenuObjectDesc **>(Menu_fn_p_vScriptAlloc(sizeof(stMenuObjectDesc *) * lCount));
    // Without memory the count becomes 0, so the next object section is refused as one too many
    // and no null array is written.
    p_stArea->lNbObjects = p_stArea->a_p_stObjects != nullptr ? lCount : 0;
    break;
  }
  case 179:
    p_stArea->lBackgroundId = Menu_fn_lArgInt(a_p_ucArgs, 0);
    fn_vCopyName(p_stArea->szBackground, Menu_fn_szFindName(eMenuTableImages, p_stArea->lBackgroundId));
    break;
  default: break;
  }
  return 0;
}

// ---- objects ----

uint8_t Menu_fn_lReadObjectDescription(uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuAreaDesc *p_stArea = Menu_fn_p_stCurrentArea();
  if (uwCode == C_uwMenuSectionObject) {
    // The area is dereferenced right after this line, so the check relies on Menu_fn_vBadScript
    // not coming back.
    if (p_stArea == nullptr || p_stArea->lNbObjects < 0) Menu_fn_vBadScript("object before its area or record 178");
    if (g_stMenuScriptCursor.wObject + 1 >= p_stArea->lNbObjects) Menu_fn_vBadScript("more objects than declared");
    s_lPendingObjectId = Menu_fn_lArgInt(a_p_ucArgs, 0);
    // The object becomes current although it has no description yet. Until record 192 fills the
    // slot, its other records find null and are dropped.
    ++g_stMenuScriptCursor.wObject;
    return 0;
  }
  if (uwCode == 192) {
    const int32_t o = g_stMenuScriptCursor.wObject;
    // The range test is repeated here because Menu_fn_p_stCurrentObject returns the slot's
    // content, and at this moment the slot is still to be filled.
    if (p_stArea == nullptr || p_stArea->a_p_stObjects == nullptr || o < 0 || o >= p_stArea->lNbObjects) return 0;
    const char *szKeyword = Menu_fn_szArgString(a_p_ucArgs, 0);
    int32_t lKind = 0;
    while (lKind < C_lMenuNbKinds && std::strcmp(a_stKinds[lKind].szKeyword, szKeyword) != 0) ++lKind;
    // A keyword of no kind (they are matched case and all) creates nothing: the slot stays
    // empty and the object's later records find no object to fill.
    if (lKind == C_lMenuNbKinds) return 0;
    // The name argument is optional. The initializer clears the whole buffer, so copying all its
    // bytes later is well defined even when no name was given.
    char szName[C_ulMenuNameSize] = "";
    if (Menu_fn_lArgCount(a_p_ucArgs) > 1) Menu_fn_vArgName(szName, a_p_ucArgs, 1);
    // The base description sits in a larger block sized for its kind, which is what lets
    // Menu_fn_p_stKindDesc reach the fields of that kind.
    auto *p_stDesc = static_cast<stMenuObjectDesc *>(Menu_fn_p_vScriptAlloc(a_stKinds[lKind].ulSize));
    p_stArea->a_p_stObjects[o] = p_stDesc;
    if (p_stDesc == nullptr) return 0;
    p_stDesc->lId = s_lPendingObjectId;
    Menu_fn_vSetObjectDescDefaults(p_stDesc);
    // The row found in a_stKinds is the kind number. It must be stored before
    // fn_vSetCreationFields, which chooses its fields by it.
    p_stDesc->ucKind = static_cast<uint8_t>(lKind);
    fn_vSetCreationFields(p_stDesc);
    std::memcpy(p_stDesc->szName, szName, C_ulMenuNameSize);
    return 0;
  }
  stMenuObjectDesc *p_stDesc = Menu_fn_p_stCurrentObject();
  if (p_stDesc == nullptr) return 0;
  switch (uwCode) {
  case 150: {
    const float fX1 = static_cast<float>(Menu_fn_lArgInt(a_p_ucArgs, 0));
    const float fY1 = static_cast<float>(Menu_fn_lArgInt(a_p_ucArgs, 1));
    const float fX2 = static_cast<float>(Menu_fn_lArgInt(a_p_ucArgs, 2));
    const float fY2 = static_cast<float>(Menu_fn_lArgInt(a_p_ucArgs, 3));
    // Two corners are expanded to four, row by row and not around the outline: 10 20 110 70
    // becomes (10,20), (110,20), (10,70), (110,70). Menu_fn_vMakeRectangle uses a different corner
    // order, so the two layouts cannot be exchanged.
    const float a8_f[8] = {fX1, fY1, fX2, fY1, fX1, fY2, fX2, fY2};
    std::memcpy(p_stDesc->a8_fQuad, a8_f, sizeof a8_f);
    break;
  }
  case 151:
  case 152:
  case 153:
  // The code selects the element, so 151 fills element 0 and 154 fills element 3. A direction
  // without a record keeps its default of -1.
  case 154: p_stDesc->a4_lNeighbours[uwCode - 151] = Menu_fn_lArgInt(a_p_ucArgs, 0); break;
  case 193:
  case 194: {
    int32_t a4_l[4];
    for (int32_t i = 0; i < 4; ++i) a4_l[i] = Menu_fn_lArgInt(a_p_ucArgs, i);
    // Both records carry four numbers of the same form and differ only in the array they fill.
    std::memcpy(uwCode == 193 ? p_stDesc->a4_lTextExtent : p_stDesc->a4_lTextBox, a4_l, sizeof a4_l);
    break;
  }
  case 195: p_stDesc->lTextFlags = Menu_fn_lArgInt(a_p_ucArgs, 0); break;
  case 198: p_stDesc->lFlag198 = Menu_fn_lArgInt(a_p_ucArgs, 0) == 1 ? 1 : 0; break;
  case 199: p_stDesc->lLayer = Menu_fn_lArgInt(a_p_ucArgs, 0); break;
  // The name is resolved while the script is read and only the function pointer is kept. A name
  // the dictionary lacks leaves null here.
  case 200: p_stDesc->p_fnGet = Menu_fn_p_fnFindFunction(Menu_fn_szArgString(a_p_ucArgs, 0)); break;
  case 201: p_stDesc->p_fnSet = Menu_fn_p_fnFindFunction(Menu_fn_szArgString(a_p_ucArgs, 0)); break;
  case 202:
    // A record without argument is allowed and keeps the default of -1.
    if (Menu_fn_lArgCount(a_p_ucArgs) > 0) p_stDesc->lHoverSound = Menu_fn_lArgInt(a_p_ucArgs, 0);
    break;
  case 203:
    if (Menu_fn_lArgCount(a_p_ucArgs) > 0) p_stDesc->lSelectSound = Menu_fn_lArgInt(a_p_ucArgs, 0);
    break;
  default: break;
  }
  return 0;
}

// ---- events ----

uint8_t Menu_fn_lReadObjectEvents(uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuObjectDesc *p_stDesc = Menu_fn_p_stCurrentObject();
  if (p_stDesc == nullptr) return 0;
  const uint8_t *a_ucEvents = fn_a_ucKindEvents(p_stDesc->ucKind);
  uint8_t *p_ucSelector = fn_p_ucEventSelector(p_stDesc);
  // Objects of kinds without events ignore both the event sections and the action records inside
  // them.
  if (a_ucEvents == nullptr || p_ucSelector == nullptr) return 0;
  if (uwCode == C_uwMenuSectionEvent) {
    const char *szName = Menu_fn_szArgString(a_p_ucArgs, 0);
    // Only the events of this object's kind are compared. OnDrag in a CHECK therefore matches
    // nothing, and the selector keeps its previous value.
    for (const uint8_t *p_uc = a_ucEvents; *p_uc != C_ucMenuNoEvent; ++p_uc)
      if (std::strcmp(a_szEventNames[*p_uc], szName) == 0) *p_ucSelector = *p_uc;
    return 0;
  }
  // While the selector is still C_ucMenuNoEvent, no reader matches and the record has no effect.
  return Menu_fn_lReadEventRecord(p_stDesc, uwCode, a_p_ucArgs, p_stDesc->ucKind, *p_ucSelector);
}

// The fourteen readers of one event's list each.
#define MENU_EVENT_READER(NAME, TYPE, FIELD)                                                                           \
  uint8_t NAME(stMenuObjectDesc *p_stDesc, uint16_t uwCode, uint8_t **a_p_ucArgs) {                                    \
    Menu_fn_vReadListRecord(&Menu_fn_p_stKindDesc<TYPE>(p_stDesc)->FIELD, uwCode, a_p_ucArgs);                         \
    return 0;                                                                                                          \
  }
// Each line makes a function that hands one list field to Menu_fn_vReadListRecord. The structure
// named must be the real layout of the description passed in; Menu_fn_lReadEventRecord compares
// the kind before it picks one of these.
MENU_EVENT_READER(Menu_fn_lReadRadioOnValidate, stMenuRadioDesc, stOnValidate)
MENU_EVENT_READER(Menu_fn_lReadRadioOnInvalidate, stMenuRadioDesc, stOnInvalidate)
MENU_EVENT_READER(Menu_fn_lReadEditOnBeginEdit, stMenuEditDesc, stOnBeginEdit)
MENU_EVENT_READER(Menu_fn_lReadEditOnEndEdit, stMenuEditDesc, stOnEndEdit)
MENU_EVENT_READER(Menu_fn_lReadEditOnTextChange, stMenuEditDesc, stOnTextChange)
MENU_EVENT_READER(Menu_fn_lReadSliderOnValidate, stMenuSliderDesc, stOnValidate)
MENU_EVENT_READER(Menu_fn_lReadSliderOnInvalidate, stMenuSliderDesc, stOnInvalidate)
MENU_EVENT_READER(Menu_fn_lReadSliderOnDrag, stMenuSliderDesc, stOnDrag)
MENU_EVENT_READER(Menu_fn_lReadListOnChangeInstance, stMenuListDesc, stOnChangeInstance)
MENU_EVENT_READER(Menu_fn_lReadCheckOnValidate, stMenuCheckDesc, stOnValidate)
MENU_EVENT_READER(Menu_fn_lReadCheckOnInvalidate, stMenuCheckDesc, stOnInvalidate)
MENU_EVENT_READER(Menu_fn_lReadActionOnValidate, stMenuActionDesc, stOnValidate)
MENU_EVENT_READER(Menu_fn_lReadActionOnInvalidate, stMenuActionDesc, stOnInvalidate)
MENU_EVENT_READER(Menu_fn_lReadActionOnRepeatValidation, stMenuActionDesc, stOnRepeatValidation)
#undef MENU_EVENT_READER

uint8_t Menu_fn_lReadEventRecord(stMenuObjectDesc *p_stDesc, uint16_t uwCode, uint8_t **a_p_ucArgs, uint8_t ucKind,
                                 uint8_t ucEvent) {
  // The kind must be the description's own: the readers know its layout.
  if (p_stDesc == nullptr || p_stDesc->ucKind != ucKind) return 0;
  typedef uint8_t (*tdpfnReader)(stMenuObjectDesc *, uint16_t, uint8_t **);
  // Several kinds share event numbers but keep their lists at different places, so the reader is
  // chosen by kind first and event second. A pair without a reader leaves this null, and the
  // record is skipped.
  tdpfnReader p_fn = nullptr;
  switch (ucKind) {
  case eMenuKindRadio:
    if (ucEvent == eMenuEventOnValidate) p_fn = Menu_fn_lReadRadioOnValidate;
    if (ucEvent == eMenuEventOnInvalidate) p_fn = Menu_fn_lReadRadioOnInvalidate;
    break;
  case eMenuKindEditBox:
    if (ucEvent == eMenuEventOnBeginEdit) p_fn = Menu_fn_lReadEditOnBeginEdit;
    if (ucEvent == eMenuEventOnEndEdit) p_fn = Menu_fn_lReadEditOnEndEdit;
    if (ucEvent == eMenuEventOnTextChange) p_fn = Menu_fn_lReadEditOnTextChange;
    break;
  case eMenuKindSlider:
    if (ucEvent == eMenuEventOnValidate) p_fn = Menu_fn_lReadSliderOnValidate;
    if (ucEvent == eMenuEventOnInvalidate) p_fn = Menu_fn_lReadSliderOnInvalidate;
    if (ucEvent == eMenuEventOnDrag) p_fn = Menu_fn_lReadSliderOnDrag;
    break;
  case eMenuKindListBox:
    if (ucEvent == eMenuEventOnChangeInstance) p_fn = Menu_fn_lReadListOnChangeInstance;
    break;
  case eMenuKindCheck:
    if (ucEvent == eMenuEventOnValidate) p_fn = Menu_fn_lReadCheckOnValidate;
    if (ucEvent == eMenuEventOnInvalidate) p_fn = Menu_fn_lReadCheckOnInvalidate;
    break;
  case eMenuKindAction:
    if (ucEvent == eMenuEventOnValidate) p_fn = Menu_fn_lReadActionOnValidate;
    if (ucEvent == eMenuEventOnInvalidate) p_fn = Menu_fn_lReadActionOnInvalidate;
    if (ucEvent == eMenuEventOnRepeatValidation) p_fn = Menu_fn_lReadActionOnRepeatValidation;
    break;
  default: break;
  }
  return p_fn != nullptr ? p_fn(p_stDesc, uwCode, a_p_ucArgs) : 0;
}

// Reads the two records a list consists of: 448 gives the number of actions and allocates them,
// 449 fills one of them by index. The count has to come first.
void Menu_fn_vReadListRecord(stMenuActionList *p_stList, uint16_t uwCode, uint8_t **a_p_ucArgs) {
  if (uwCode == 448) {
    // The array pointer is the mark of an earlier count. A count below 1 allocates nothing, so
    // another count may still follow it.
    if (p_stList->p_stActions != nullptr) Menu_fn_vBadScript("action count given twice");
    const int32_t lCount = Menu_fn_lArgInt(a_p_ucArgs, 0);
    p_stList->lNbActions = lCount;
    if (lCount < 1) return;
    Menu_fn_vCheckCount(lCount, "more actions than the file holds");
    p_stList->p_stActions = static_cast<stMenuAction *>(Menu_fn_p_vScriptAlloc(sizeof(stMenuAction) * lCount));
    return;
  }
  if (uwCode != 449) return;
  const int32_t lIndex = Menu_fn_lArgInt(a_p_ucArgs, 0);
  // This test comes before the verb is looked at, so a wrong index stops the reading even when the
  // verb is unknown.
  if (p_stList->p_stActions == nullptr || lIndex < 0 || lIndex >= p_stList->lNbActions)
    Menu_fn_vBadScript("action index outside its list or before its count");
  const char *szVerb = Menu_fn_szArgString(a_p_ucArgs, 1);
  const uint8_t ucVerb = Menu_fn_ucFindVerb(szVerb);
  // An unknown verb leaves the entry as it was allocated, and reading goes on with the next
  // record.
  if (ucVerb == eMenuVerbNone) return;
  // The loop below writes one pointer per operand, so Menu_fn_lVerbOperandCount must not exceed 3
  // unless this array grows with it.
  const char *a_szOperand[3] = {nullptr, nullptr, nullptr};
  const int32_t lOperands = Menu_fn_lVerbOperandCount(ucVerb);
  // Argument 0 is the index and argument 1 the verb, so operands start at 2: a verb with two
  // operands takes arguments 2 and 3.
  for (int32_t i = 0; i < lOperands; ++i) a_szOperand[i] = Menu_fn_szArgString(a_p_ucArgs, 2 + i);
  Menu_fn_vReadActionLine(&p_stList->p_stActions[lIndex], szVerb, a_szOperand);
}

// ---- the text form of the action lines ----

int32_t Menu_fn_lReadTextActionLine(stMenuActionList *p_stList, const char *szKeyword, const char *const *a_szWords,
                                    int32_t lNbWords) {
  // Text counterpart of Menu_fn_vReadListRecord. It is more lenient: lines that do not fit are
  // ignored instead of ending the reading. A null list is accepted because
  // Menu_fn_lReadTextEventLine passes one when the event has no list.
  if (p_stList == nullptr || szKeyword == nullptr || lNbWords < 1) return 0;
  if (std::strcmp(szKeyword, "NbActions") == 0 || std::strcmp(szKeyword, "NbAction") == 0) {
    const int32_t lCount = Menu_fn_lDecimalText(a_szWords[0]);
    p_stList->lNbActions = lCount;
    // Unlike record 448, a repeated count is accepted here and starts a new list; the actions read
    // before it are no longer reachable through the list.
    p_stList->p_stActions = nullptr;
    // A text line has no file to bound it: a list takes at most what a record could hold.
    if (lCount > 0 && lCount <= 0xFFFF)
      p_stList->p_stActions = static_cast<stMenuAction *>(Menu_fn_p_vScriptAlloc(sizeof(stMenuAction) * lCount));
    return 0;
  }
  // An action line needs at least its index and its verb; the operands are optional.
  if (std::strcmp(szKeyword, "Action") != 0 || lNbWords < 2) return 0;
  const int32_t lIndex = Menu_fn_lDecimalText(a_szWords[0]);
  // Mend: an index outside the list is dropped instead of written past it.
  if (p_stList->p_stActions == nullptr || lIndex < 0 || lIndex >= p_stList->lNbActions) return 0;
  const char *a_szOperand[3] = {nullptr, nullptr, nullptr};
  // Words 0 and 1 are index and verb. With four words, operands 0 and 1 are filled and the last
  // stays null; words beyond the third operand are ignored.
  for (int32_t i = 0; i < 3 && 2 + i < lNbWords; ++i) a_szOperand[i] = a_szWords[2 + i];
  Menu_fn_vReadActionLine(&p_stList->p_stActions[lIndex], a_szWords[1], a_szOperand);
  return 0;
}

int32_t Menu_fn_lReadTextEventLine(stMenuObjectDesc *p_stDesc, const char *szKeyword, const char *const *a_szWords,
                                   int32_t lNbWords, uint8_t ucKind, uint8_t ucEvent) {
  // The caller states the kind it expects, and a mismatch must end here because the casts below
  // depend on the real layout.
  if (p_stDesc == nullptr || p_stDesc->ucKind != ucKind) return 0;
  // Stays null when the kind and event lead to no list, and Menu_fn_lReadTextActionLine then
  // ignores the line.
  stMenuActionList *p_stList = nullptr;
  switch (ucKind) {
  case eMenuKindRadio: {
    stMenuRadioDesc *p_st = Menu_fn_p_stKindDesc<stMenuRadioDesc>(p_stDesc);
    if (ucEvent == eMenuEventOnValidate) p_stList = &p_st->stOnValidate;
    if (ucEvent == eMenuEventOnInvalidate) p_stList = &p_st->stOnInvalidate;
    break;
  }
  case eMenuKindSlider: {
    stMenuSliderDesc *p_st = Menu_fn_p_stKindDesc<stMenuSliderDesc>(p_stDesc);
    if (ucEvent == eMenuEventOnValidate) p_stList = &p_st->stOnValidate;
    if (ucEvent == eMenuEventOnInvalidate) p_stList = &p_st->stOnInvalidate;
    if (ucEvent == eMenuEventOnDrag) p_stList = &p_st->stOnDrag;
    break;
  }
  case eMenuKindListBox:
    if (ucEvent == eMenuEventOnChangeInstance)
      p_stList = &Menu_fn_p_stKindDesc<stMenuListDesc>(p_stDesc)->stOnChangeInstance;
    break;
  case eMenuKindCheck: {
    stMenuCheckDesc *p_st = Menu_fn_p_stKindDesc<stMenuCheckDesc>(p_stDesc);
    if (ucEvent == eMenuEventOnValidate) p_stList = &p_st->stOnValidate;
    if (ucEvent == eMenuEventOnInvalidate) p_stList = &p_st->stOnInvalidate;
    break;
  }
  case eMenuKindAction: {
    stMenuActionDesc *p_st = Menu_fn_p_stKindDesc<stMenuActionDesc>(p_stDesc);
    if (ucEvent == eMenuEventOnValidate) p_stList = &p_st->stOnValidate;
    if (ucEvent == eMenuEventOnInvalidate) p_stList = &p_st->stOnInvalidate;
    if (ucEvent == eMenuEventOnRepeatValidation) p_stList = &p_st->stOnRepeatValidation;
    break;
  }
  default: break;
  }
  return Menu_fn_lReadTextActionLine(p_stList, szKeyword, a_szWords, lNbWords);
}
