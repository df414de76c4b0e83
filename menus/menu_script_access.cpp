// Accessors of the loaded object descriptions for the object constructors.
#include "menus/menu_script_access.h"

#include <cstdio>
#include <cstring>

#include "menus/menu_action.h"
#include "menus/menu_script_reader.h"
#include "menus/menu_services.h"

// Looks up the loaded descriptions of menu objects and hands their fields to the object
// constructors one at a time. Nearly every accessor starts from an area slot and an object index,
// goes through fn_p_stKind to reach the record of the expected kind, then returns a field or fills
// a buffer owned by the caller. The MENU_ macros generate the accessors that differ only in name,
// type and field, while groups, curves, list lines and action lists have helpers of their own. The
// lookups read g_a_p_stMenuAreas and g_szMenuFolder, so the script must be loaded first.
// g_ucMenuStateMode stands apart and plays no part in them.
uint8_t g_ucMenuStateMode;

// Two steps lead to the description: the slot gives an area index, negative when the slot has no
// area, and that index selects the area whose object table is read. Any non-negative index is
// taken as an existing area. The result points at the loaded description itself, not at a copy.
stMenuObjectDesc *Menu_fn_p_stGetObjectDesc(int32_t lAreaSlot, int32_t lObject) {
  const int32_t lArea = Menu_fn_lGetAreaIndex(lAreaSlot);
  if (lArea < 0) return nullptr;
  const stMenuAreaDesc *p_stArea = g_a_p_stMenuAreas[lArea];
  // The object index is checked against the area's own count, so with 5 objects the indices 0 to 4
  // pass and 5 gives null. An entry within range may itself be null, which is why callers test the
  // result again.
  if (p_stArea->a_p_stObjects == nullptr || lObject < 0 || lObject >= p_stArea->lNbObjects) return nullptr;
  return p_stArea->a_p_stObjects[lObject];
}

namespace {

// Mend: a slot, object or kind that does not match gives nothing instead of a read past
// the description (the kinds' records differ in size).
template <class T> const T *fn_p_stKind(int32_t lAreaSlot, int32_t lObject, uint8_t ucKind) {
  // T and ucKind must name the same kind, since the compiler cannot check that they belong
  // together. The comparison with the stored ucKind is what makes the conversion to T valid, so it
  // has to come first.
  const stMenuObjectDesc *p_stDesc = Menu_fn_p_stGetObjectDesc(lAreaSlot, lObject);
  if (p_stDesc == nullptr || p_stDesc->ucKind != ucKind) return nullptr;
  return Menu_fn_p_stKindDesc<T>(p_stDesc);
}

// szOut must hold C_ulMenuPathSize characters. An empty name still gives the folder on its own, so
// callers that want an empty path for a missing image have to test for it beforehand.
void fn_vPath(char *szOut, const char *szName) { Menu_fn_vMakeMenuPath(szOut, szName); }

// The first image as a path when the image count is above 0, else an empty string.
void fn_vFirstPath(const stMenuObjectDesc *p_stDesc, char *szPath) {
  // A missing description and one without images end alike, so an empty path does not tell the
  // caller which of the two it met.
  if (p_stDesc == nullptr || p_stDesc->lNbImages <= 0) szPath[0] = 0;
  else fn_vPath(szPath, p_stDesc->a6_szImages[0]);
}

// Unlike fn_vFirstPath this does not look at the image count: with a description, each of the
// lCount names is joined with the folder, even an empty one. lCount must not exceed 6, the size of
// the name table, and a_szPaths needs lCount entries.
void fn_vPaths(const stMenuObjectDesc *p_stDesc, int32_t lCount, tdszMenuPath *a_szPaths) {
  for (int32_t i = 0; i < lCount; ++i) {
    if (p_stDesc == nullptr) a_szPaths[i][0] = 0;
    else fn_vPath(a_szPaths[i], p_stDesc->a6_szImages[i]);
  }
}

// A missing description gives 0 in each entry here, while fn_lFirstId gives -1, so the two results
// cannot be tested for absence in the same way. The limit of 6 entries applies to lCount here too.
void fn_vValues(const stMenuObjectDesc *p_stDesc, int32_t lCount, int32_t *a_lValues) {
  for (int32_t i = 0; i < lCount; ++i) a_lValues[i] = p_stDesc != nullptr ? p_stDesc->a6_lImageIds[i] : 0;
}

// The id is delivered twice, as the result and through p_lId, which is written in both cases and
// so must not be null. The image count is not consulted: the first id is returned as stored.
int32_t fn_lFirstId(const stMenuObjectDesc *p_stDesc, int32_t *p_lId) {
  const int32_t lId = p_stDesc != nullptr ? p_stDesc->a6_lImageIds[0] : -1;
  *p_lId = lId;
  return lId;
}

// For each of the first s - 1 ids: the index of the first object of the area with that id.
void fn_vGroupIndices(int32_t lAreaSlot, int32_t lSize, const int32_t *a_lIds, int32_t *a_lIndices) {
  // The callers have already found an object in this slot, so its area and object table exist by
  // the time they are walked here.
  const int32_t lArea = Menu_fn_lGetAreaIndex(lAreaSlot);
  if (lArea < 0) return;
  const stMenuAreaDesc *p_stArea = g_a_p_stMenuAreas[lArea];
  // The size comes straight from the description, so it is limited before it serves as a bound on
  // the id array. At most C_lMenuNbMaxGroup - 1 indices are therefore written, whatever the script
  // says.
  if (lSize > C_lMenuNbMaxGroup) lSize = C_lMenuNbMaxGroup;
  // The size is one more than the number of ids: a size of 4 reads ids 0 to 2, and a size of 0 or
  // 1 reads none. Writing the test as i + 1 < lSize keeps those small sizes out of the loop.
  for (int32_t i = 0; i + 1 < lSize; ++i) {
    for (int32_t o = 0; o < p_stArea->lNbObjects; ++o) {
      const stMenuObjectDesc *p_stObject = p_stArea->a_p_stObjects[o];
      // With object ids 5, 9, 7 in the area and group ids 7, 9, the indices become 2 and 1. An id
      // that no object carries leaves its entry as the caller set it, so the array should be
      // preset with a value that marks a missing member.
      if (p_stObject != nullptr && p_stObject->lId == a_lIds[i]) {
        a_lIndices[i] = o;
        // Stopping here makes the lowest index win when several objects share an id; without it
        // the last one would be kept.
        break;
      }
    }
  }
}

// A copy of a SLIDER's list: the verb and the operands it uses, in records of its own.
int32_t fn_lCopyList(const stMenuActionList *p_stList, stMenuActionList *p_stOut) {
  // No source list, which is what a wrong slot, object or kind leads to, gives a valid empty list,
  // so the caller need not clear p_stOut first.
  if (p_stList == nullptr) {
    p_stOut->lNbActions = 0;
    p_stOut->p_stActions = nullptr;
    return 0;
  }
  p_stOut->lNbActions = p_stList->lNbActions;
  // The pointer is cleared before the early return below, so a list with no actions never keeps an
  // old record pointer.
  p_stOut->p_stActions = nullptr;
  if (p_stList->lNbActions <= 0) return p_stList->lNbActions;
  // The copy gets records of its own, so changing them later does not touch the loaded
  // description. They come from the script allocator and nothing here releases them.
  p_stOut->p_stActions =
      static_cast<stMenuAction *>(Menu_fn_p_vScriptAlloc(sizeof(stMenuAction) * p_stList->lNbActions));
  // The count has been stored already and is returned even when there are no records to copy into,
  // so a caller must test p_stActions as well as the count before walking the list.
  if (p_stOut->p_stActions == nullptr || p_stList->p_stActions == nullptr) return p_stList->lNbActions;
  for (int32_t i = 0; i < p_stList->lNbActions; ++i) {
    const stMenuAction &stFrom = p_stList->p_stActions[i];
    stMenuAction &stTo = p_stOut->p_stActions[i];
    stTo.ucVerb = stFrom.ucVerb;
    // The verb decides how many operands have a meaning. Only those are copied: a verb with 2
    // operands fills a_lOperand[0] and [1], and this code writes nothing to the others, so they
    // must not be read.
    const int32_t lOperands = Menu_fn_lVerbOperandCount(stFrom.ucVerb);
    for (int32_t k = 0; k < lOperands; ++k) stTo.a_lOperand[k] = stFrom.a_lOperand[k];
    // The function pointer belongs to the two calling verbs alone. For any other verb p_fnCall is
    // not written here and must not be relied on.
    if (stFrom.ucVerb == eMenuVerbCall || stFrom.ucVerb == eMenuVerbRemoteCall) stTo.p_fnCall = stFrom.p_fnCall;
  }
  return p_stList->lNbActions;
}

// Shared by the curve accessors: it checks the GRAPH kind first and the curve index next. The
// bound is lNbAllocated, the number of curves the record has room for, and the result points into
// the loaded description.
const stMenuCurve *fn_p_stCurve(int32_t lAreaSlot, int32_t lObject, int32_t lCurve) {
  const stMenuGraphDesc *p_st = fn_p_stKind<stMenuGraphDesc>(lAreaSlot, lObject, eMenuKindGraph);
  if (p_st == nullptr || lCurve < 0 || lCurve >= p_st->lNbAllocated) return nullptr;
  return &p_st->a_stCurves[lCurve];
}

// The LISTBOX counterpart of fn_p_stCurve, with one more test because the lines sit behind a
// pointer that can be null. The range check uses lNbLines, so with 3 lines the index 3 gives null.
const stMenuListLineDesc *fn_p_stLine(int32_t lAreaSlot, int32_t lObject, int32_t lLine) {
  const stMenuListDesc *p_st = fn_p_stKind<stMenuListDesc>(lAreaSlot, lObject, eMenuKindListBox);
  if (p_st == nullptr || p_st->a_stLines == nullptr || lLine < 0 || lLine >= p_st->lNbLines) return nullptr;
  return &p_st->a_stLines[lLine];
}

} // namespace

// The folder and the name (the loader keeps the folder short enough for every name); a
// copy rather than a format, which the release build's truncation check refuses.
void Menu_fn_vMakeMenuPath(char *szOut, const char *szName) {
  // n runs on through both loops, so the name starts right where the folder stopped. No separator
  // is added: the folder "Menu/" and the name "a.tga" give "Menu/a.tga", and without the slash the
  // two would run together.
  size_t n = 0;
  // Testing n + 1 rather than n keeps one character free for the closing zero. A text that is too
  // long is cut at C_ulMenuPathSize - 1 characters, with no sign of it to the caller.
  for (const char *p = g_szMenuFolder; *p != 0 && n + 1 < C_ulMenuPathSize; ++p) szOut[n++] = *p;
  for (const char *p = szName; *p != 0 && n + 1 < C_ulMenuPathSize; ++p) szOut[n++] = *p;
  szOut[n] = 0;
}

// One field of one kind, or the default when the description is not of that kind.
#define MENU_FIELD(NAME, RET, TYPE, KIND, FIELD, DEFAULT)                                                              \
  RET NAME(int32_t lAreaSlot, int32_t lObject) {                                                                       \
    const TYPE *p_st = fn_p_stKind<TYPE>(lAreaSlot, lObject, KIND);                                                    \
    return p_st != nullptr ? static_cast<RET>(p_st->FIELD) : DEFAULT;                                                  \
  }
// Defines a pair of accessors over the same record, one for the paths and one for the ids. A
// mismatch passes null to the helpers, which then fill COUNT entries with empty paths or zeros, so
// the caller's arrays are written in either case. COUNT must match the array size callers provide,
// 4 or 6 in the uses below.
#define MENU_IMAGES(PATHS, VALUES, TYPE, KIND, COUNT)                                                                  \
  void PATHS(int32_t lAreaSlot, int32_t lObject, tdszMenuPath *a_szPaths) {                                            \
    const TYPE *p_st = fn_p_stKind<TYPE>(lAreaSlot, lObject, KIND);                                                    \
    fn_vPaths(p_st != nullptr ? &p_st->stCommon : nullptr, COUNT, a_szPaths);                                          \
  }                                                                                                                    \
  void VALUES(int32_t lAreaSlot, int32_t lObject, int32_t *a_lValues) {                                                \
    const TYPE *p_st = fn_p_stKind<TYPE>(lAreaSlot, lObject, KIND);                                                    \
    fn_vValues(p_st != nullptr ? &p_st->stCommon : nullptr, COUNT, a_lValues);                                         \
  }
// For kinds read through their first image only. The path becomes empty when the kind does not
// match or the image count is 0, whereas the id becomes -1 only on a mismatch.
#define MENU_FIRST_IMAGE(PATH, ID, TYPE, KIND)                                                                         \
  void PATH(int32_t lAreaSlot, int32_t lObject, char *szPath) {                                                        \
    const TYPE *p_st = fn_p_stKind<TYPE>(lAreaSlot, lObject, KIND);                                                    \
    fn_vFirstPath(p_st != nullptr ? &p_st->stCommon : nullptr, szPath);                                                \
  }                                                                                                                    \
  int32_t ID(int32_t lAreaSlot, int32_t lObject, int32_t *p_lId) {                                                     \
    const TYPE *p_st = fn_p_stKind<TYPE>(lAreaSlot, lObject, KIND);                                                    \
    return fn_lFirstId(p_st != nullptr ? &p_st->stCommon : nullptr, p_lId);                                            \
  }

// ---- GO, GOBACK ----
MENU_IMAGES(Menu_fn_vGetGoImagePaths, Menu_fn_vGetGoImageValues, stMenuGoDesc, eMenuKindGo, 4)
MENU_FIELD(Menu_fn_lGetGoTargetPage, int32_t, stMenuGoDesc, eMenuKindGo, lTargetPage, 0)
MENU_FIELD(Menu_fn_lGetGoFlag225, int32_t, stMenuGoDesc, eMenuKindGo, lFlag225, 0)
MENU_FIELD(Menu_fn_lGetGoFlag, int32_t, stMenuGoDesc, eMenuKindGo, lFlag226, 0)
MENU_FIELD(Menu_fn_ucGetGoState, uint8_t, stMenuGoDesc, eMenuKindGo, ucState, 0)
MENU_IMAGES(Menu_fn_vGetGoBackImagePaths, Menu_fn_vGetGoBackImageValues, stMenuGoBackDesc, eMenuKindGoBack, 4)
MENU_FIELD(Menu_fn_lGetGoBackFlag225, int32_t, stMenuGoBackDesc, eMenuKindGoBack, lFlag225, 0)
MENU_FIELD(Menu_fn_lGetGoBackFlag, int32_t, stMenuGoBackDesc, eMenuKindGoBack, lFlag226, 0)
MENU_FIELD(Menu_fn_ucGetGoBackState, uint8_t, stMenuGoBackDesc, eMenuKindGoBack, ucState, 0)

// ---- ST.OBJECT, ST.VALUE ----
MENU_FIRST_IMAGE(Menu_fn_vGetStObjectImagePath, Menu_fn_lGetStObjectImageId, stMenuStObjectDesc, eMenuKindStObject)
void Menu_fn_vGetStObjectByte(int32_t lAreaSlot, int32_t lObject, uint8_t *p_ucByte) {
  // Hands the byte back through a pointer instead of as a result, so p_ucByte must be valid; it is
  // written on a mismatch as well.
  const stMenuStObjectDesc *p_st = fn_p_stKind<stMenuStObjectDesc>(lAreaSlot, lObject, eMenuKindStObject);
  *p_ucByte = p_st != nullptr ? p_st->ucStyle : 0;
}
MENU_FIRST_IMAGE(Menu_fn_vGetStValueImagePath, Menu_fn_lGetStValueImageId, stMenuStValueDesc, eMenuKindStValue)
MENU_FIELD(Menu_fn_fGetStValueInitial, float, stMenuStValueDesc, eMenuKindStValue, fInitial, 0.0f)
MENU_FIELD(Menu_fn_fGetStValueMinimum, float, stMenuStValueDesc, eMenuKindStValue, fMinimum, 0.0f)
MENU_FIELD(Menu_fn_fGetStValueMaximum, float, stMenuStValueDesc, eMenuKindStValue, fMaximum, 0.0f)
MENU_FIELD(Menu_fn_lGetStValuePrecision, int32_t, stMenuStValueDesc, eMenuKindStValue, lPrecision, 0)

// ---- TAB ----
MENU_IMAGES(Menu_fn_vGetTabImagePaths, Menu_fn_vGetTabImageValues, stMenuTabDesc, eMenuKindTab, 6)
MENU_FIELD(Menu_fn_lGetTabGroupSize, int32_t, stMenuTabDesc, eMenuKindTab, lGroupSize, 0)
MENU_FIELD(Menu_fn_lGetTabSecondGroupSize, int32_t, stMenuTabDesc, eMenuKindTab, lSecondGroupSize, 0)
MENU_FIELD(Menu_fn_lGetTabFlag, int32_t, stMenuTabDesc, eMenuKindTab, lFlag226, 0)
MENU_FIELD(Menu_fn_ucGetTabState, uint8_t, stMenuTabDesc, eMenuKindTab, ucState, 0)
bool Menu_fn_bGetTabOption(int32_t lAreaSlot, int32_t lObject) {
  const stMenuTabDesc *p_st = fn_p_stKind<stMenuTabDesc>(lAreaSlot, lObject, eMenuKindTab);
  // Only a stored 1 counts as set: 0, 2 or any other value gives false, as does an object of
  // another kind.
  return p_st != nullptr && p_st->lOption == 1;
}
void Menu_fn_vGetTabGroupIndices(int32_t lAreaSlot, int32_t lObject, int32_t *a_lIndices) {
  // A mismatch leaves a_lIndices untouched, the same as for an id that is not found. The array
  // needs room for the group size less one, up to C_lMenuNbMaxGroup - 1 entries.
  const stMenuTabDesc *p_st = fn_p_stKind<stMenuTabDesc>(lAreaSlot, lObject, eMenuKindTab);
  if (p_st != nullptr) fn_vGroupIndices(lAreaSlot, p_st->lGroupSize, p_st->a_lGroupIds, a_lIndices);
}
void Menu_fn_vGetTabSecondGroupIndices(int32_t lAreaSlot, int32_t lObject, int32_t *a_lIndices) {
  // Works as for the first group but with the second size and second id list, so the two groups
  // may differ in length and need separate arrays.
  const stMenuTabDesc *p_st = fn_p_stKind<stMenuTabDesc>(lAreaSlot, lObject, eMenuKindTab);
  if (p_st != nullptr) fn_vGroupIndices(lAreaSlot, p_st->lSecondGroupSize, p_st->a_lSecondIds, a_lIndices);
}

// ---- SLIDER lists ----
int32_t Menu_fn_lCopySliderOnValidate(int32_t lAreaSlot, int32_t lObject, stMenuActionList *p_stOut) {
  // The null passed on a mismatch is deliberate input for fn_lCopyList, which turns it into an
  // empty list and a result of 0. The other two slider lists rely on the same path.
  const stMenuSliderDesc *p_st = fn_p_stKind<stMenuSliderDesc>(lAreaSlot, lObject, eMenuKindSlider);
  return fn_lCopyList(p_st != nullptr ? &p_st->stOnValidate : nullptr, p_stOut);
}
int32_t Menu_fn_lCopySliderOnInvalidate(int32_t lAreaSlot, int32_t lObject, stMenuActionList *p_stOut) {
  const stMenuSliderDesc *p_st = fn_p_stKind<stMenuSliderDesc>(lAreaSlot, lObject, eMenuKindSlider);
  return fn_lCopyList(p_st != nullptr ? &p_st->stOnInvalidate : nullptr, p_stOut);
}
int32_t Menu_fn_lCopySliderOnDrag(int32_t lAreaSlot, int32_t lObject, stMenuActionList *p_stOut) {
  const stMenuSliderDesc *p_st = fn_p_stKind<stMenuSliderDesc>(lAreaSlot, lObject, eMenuKindSlider);
  return fn_lCopyList(p_st != nullptr ? &p_st->stOnDrag : nullptr, p_stOut);
}
int32_t Menu_fn_lCopySliderActionList(int32_t lAreaSlot, int32_t lObject, int32_t lEvent, stMenuActionList *p_stOut) {
  // An event outside these three returns 0 without touching p_stOut, while a wrong object under a
  // known event empties it. A caller that may pass other events must therefore prepare the list
  // itself.
  switch (lEvent) {
  case eMenuEventOnValidate: return Menu_fn_lCopySliderOnValidate(lAreaSlot, lObject, p_stOut);
  case eMenuEventOnInvalidate: return Menu_fn_lCopySliderOnInvalidate(lAreaSlot, lObject, p_stOut);
  case eMenuEventOnDrag: return Menu_fn_lCopySliderOnDrag(lAreaSlot, lObject, p_stOut);
  default: return 0;
  }
}

// ---- SCROLLTXT, INST.ST.VALUE, INST.SCROLLTXT ----
MENU_FIELD(Menu_fn_lGetScrollTextVertical, int32_t, stMenuScrollTextDesc, eMenuKindScrollText, lVertical, 0)
MENU_FIELD(Menu_fn_lGetScrollTextValue320, int32_t, stMenuScrollTextDesc, eMenuKindScrollText, lValue320, 0)
MENU_FIELD(Menu_fn_lGetScrollTextLineStep, int32_t, stMenuScrollTextDesc, eMenuKindScrollText, lLineStep, 0)
MENU_FIELD(Menu_fn_fGetScrollTextPosition, float, stMenuScrollTextDesc, eMenuKindScrollText, fPosition, 0.0f)
float Menu_fn_fGetInstanceValue(int32_t lAreaSlot, int32_t lObject, int32_t lInstance) {
  const stMenuInstValueDesc *p_st = fn_p_stKind<stMenuInstValueDesc>(lAreaSlot, lObject, eMenuKindInstStValue);
  // An instance outside the allocated items gives the same 0.0f as a wrong kind or a stored 0.
  if (p_st == nullptr || lInstance < 0 || lInstance >= p_st->lNbAllocated) return 0.0f;
  // The value is stored as lInitial and converted here, so a stored 5 comes back as 5.0f. Whole
  // numbers beyond 16777216 may be rounded by the conversion.
  return static_cast<float>(p_st->a_stItems[lInstance].lInitial);
}
MENU_FIELD(Menu_fn_fGetInstValueMinimum, float, stMenuInstValueDesc, eMenuKindInstStValue, fMinimum, 0.0f)
MENU_FIELD(Menu_fn_fGetInstValueMaximum, float, stMenuInstValueDesc, eMenuKindInstStValue, fMaximum, 0.0f)
MENU_FIELD(Menu_fn_lGetInstValuePrecision, int32_t, stMenuInstValueDesc, eMenuKindInstStValue, lPrecision, 0)
MENU_FIELD(Menu_fn_lGetInstTextVertical, int32_t, stMenuInstTextDesc, eMenuKindInstScrollText, lVertical, 0)
MENU_FIELD(Menu_fn_lGetInstTextValue320, int32_t, stMenuInstTextDesc, eMenuKindInstScrollText, lValue320, 0)
MENU_FIELD(Menu_fn_lGetInstTextLineStep, int32_t, stMenuInstTextDesc, eMenuKindInstScrollText, lLineStep, 0)
MENU_FIELD(Menu_fn_fGetInstTextPosition, float, stMenuInstTextDesc, eMenuKindInstScrollText, fPosition, 0.0f)

// ---- ACTION ----
MENU_IMAGES(Menu_fn_vGetActionImagePaths, Menu_fn_vGetActionImageValues, stMenuActionDesc, eMenuKindAction, 4)
MENU_FIELD(Menu_fn_lGetActionFlag, int32_t, stMenuActionDesc, eMenuKindAction, lFlag226, 0)
MENU_FIELD(Menu_fn_ucGetActionState, uint8_t, stMenuActionDesc, eMenuKindAction, ucState, 0)

// ---- GRAPH ----
MENU_FIRST_IMAGE(Menu_fn_vGetGraphImagePath, Menu_fn_lGetGraphImageId, stMenuGraphDesc, eMenuKindGraph)
MENU_FIELD(Menu_fn_lGetGraphValue468, int32_t, stMenuGraphDesc, eMenuKindGraph, lValue468, 0)
MENU_FIELD(Menu_fn_lGetGraphValue469, int32_t, stMenuGraphDesc, eMenuKindGraph, lValue469, 0)
MENU_FIELD(Menu_fn_uwGetGraphValue470, uint16_t, stMenuGraphDesc, eMenuKindGraph, uwValue470, 0)
int32_t Menu_fn_lGetCurvePointCount(int32_t lAreaSlot, int32_t lObject, int32_t lCurve) {
  const stMenuCurve *p_st = fn_p_stCurve(lAreaSlot, lObject, lCurve);
  return p_st != nullptr ? p_st->lNbPoints : 0;
}
void Menu_fn_vGetCurvePoints(float *a_fPoints, int32_t lAreaSlot, int32_t lObject, int32_t lCurve) {
  // The point count is not passed on to the caller: ask Menu_fn_lGetCurvePointCount first and
  // provide the buffer from its answer.
  const stMenuCurve *p_st = fn_p_stCurve(lAreaSlot, lObject, lCurve);
  if (p_st == nullptr || p_st->lNbPoints <= 0 || p_st->a_fPoints == nullptr) return;
  // Each point is two floats, so 3 points copy 6 floats, or 24 bytes with 4-byte floats. When the
  // curve has no points the return above leaves the buffer as it was.
  std::memcpy(a_fPoints, p_st->a_fPoints, 2 * sizeof(float) * p_st->lNbPoints);
}
uint16_t Menu_fn_uwGetCurveValue480(int32_t lAreaSlot, int32_t lObject, int32_t lCurve) {
  const stMenuCurve *p_st = fn_p_stCurve(lAreaSlot, lObject, lCurve);
  // The cast fixes the result to the range 0 to 65535; a negative stored value would wrap, -1
  // becoming 65535.
  return p_st != nullptr ? static_cast<uint16_t>(p_st->wValue480) : 0;
}
// RANK is the position in a8_fValues and must stay within 0 to 7. In the uses below it equals the
// number in the name less 481, so 485 reads position 4.
#define MENU_CURVE_VALUE(NAME, RANK)                                                                                   \
  float NAME(int32_t lAreaSlot, int32_t lObject, int32_t lCurve) {                                                     \
    const stMenuCurve *p_st = fn_p_stCurve(lAreaSlot, lObject, lCurve);                                                \
    return p_st != nullptr ? p_st->a8_fValues[RANK] : 0.0f;                                                            \
  }
MENU_CURVE_VALUE(Menu_fn_fGetCurveValue481, 0)
MENU_CURVE_VALUE(Menu_fn_fGetCurveValue482, 1)
MENU_CURVE_VALUE(Menu_fn_fGetCurveValue483, 2)
MENU_CURVE_VALUE(Menu_fn_fGetCurveValue484, 3)
MENU_CURVE_VALUE(Menu_fn_fGetCurveValue485, 4)
MENU_CURVE_VALUE(Menu_fn_fGetCurveValue486, 5)
MENU_CURVE_VALUE(Menu_fn_fGetCurveValue487, 6)
MENU_CURVE_VALUE(Menu_fn_fGetCurveValue488, 7)

// ---- CHECK ----
MENU_IMAGES(Menu_fn_vGetCheckImagePaths, Menu_fn_vGetCheckImageValues, stMenuCheckDesc, eMenuKindCheck, 6)
MENU_FIELD(Menu_fn_lGetCheckFlag, int32_t, stMenuCheckDesc, eMenuKindCheck, lFlag226, 0)
MENU_FIELD(Menu_fn_ucGetCheckState, uint8_t, stMenuCheckDesc, eMenuKindCheck, ucState, 0)
bool Menu_fn_bGetCheckOption(int32_t lAreaSlot, int32_t lObject) {
  const stMenuCheckDesc *p_st = fn_p_stKind<stMenuCheckDesc>(lAreaSlot, lObject, eMenuKindCheck);
  // Follows the same rule as the TAB option: exactly 1 is true.
  return p_st != nullptr && p_st->lOption == 1;
}

// ---- LISTBOX ----
void Menu_fn_vGetListFirstPath(int32_t lAreaSlot, int32_t lObject, char *szPath) {
  const stMenuListDesc *p_st = fn_p_stKind<stMenuListDesc>(lAreaSlot, lObject, eMenuKindListBox);
  // On a mismatch szPath keeps what the caller had in it, unlike the accessors from
  // MENU_FIRST_IMAGE, which empty it. A LISTBOX without images does give an empty path.
  if (p_st != nullptr) fn_vFirstPath(&p_st->stCommon, szPath);
}
int32_t Menu_fn_lGetListValue394(int32_t lAreaSlot, int32_t lObject) {
  const stMenuListDesc *p_st = fn_p_stKind<stMenuListDesc>(lAreaSlot, lObject, eMenuKindListBox);
  // Absence is -1 here, where most value accessors use 0.
  return p_st != nullptr ? p_st->stCommon.a6_lImageIds[0] : -1;
}
void Menu_fn_vGetListLinePaths(int32_t lAreaSlot, int32_t lObject, int32_t lLine, tdszMenuPath *a6_szPaths) {
  const stMenuListLineDesc *p_st = fn_p_stLine(lAreaSlot, lObject, lLine);
  for (int32_t i = 0; i < 6; ++i) {
    // In a line an id of -1 means no image in that position, so the path is left empty instead of
    // naming the bare folder. The six positions are independent: a gap in one does not stop the
    // following ones.
    if (p_st == nullptr || p_st->a6_lImageIds[i] == -1) a6_szPaths[i][0] = 0;
    else fn_vPath(a6_szPaths[i], p_st->a6_szImages[i]);
  }
}
void Menu_fn_vGetListLineValues(int32_t lAreaSlot, int32_t lObject, int32_t lLine, int32_t *a6_lValues) {
  const stMenuListLineDesc *p_st = fn_p_stLine(lAreaSlot, lObject, lLine);
  // The missing-line value is -1, the same mark a line uses for an unused position, so paths and
  // values agree on which images are absent.
  for (int32_t i = 0; i < 6; ++i) a6_lValues[i] = p_st != nullptr ? p_st->a6_lImageIds[i] : -1;
}
MENU_FIELD(Menu_fn_lGetListFlag, int32_t, stMenuListDesc, eMenuKindListBox, lFlag226, 0)
MENU_FIELD(Menu_fn_lGetListValue385, int32_t, stMenuListDesc, eMenuKindListBox, lValue385, 0)
MENU_FIELD(Menu_fn_lGetListValue389, int32_t, stMenuListDesc, eMenuKindListBox, lValue389, 0)
void Menu_fn_vGetListPair386(int32_t lAreaSlot, int32_t lObject, float *a2_fPair) {
  const stMenuListDesc *p_st = fn_p_stKind<stMenuListDesc>(lAreaSlot, lObject, eMenuKindListBox);
  // Both floats are written on each call, so a caller never sees half a pair or an old one.
  a2_fPair[0] = p_st != nullptr ? p_st->a2_fPair386[0] : 0.0f;
  a2_fPair[1] = p_st != nullptr ? p_st->a2_fPair386[1] : 0.0f;
}
void Menu_fn_vGetListPair390(int32_t lAreaSlot, int32_t lObject, float *a2_fPair) {
  const stMenuListDesc *p_st = fn_p_stKind<stMenuListDesc>(lAreaSlot, lObject, eMenuKindListBox);
  a2_fPair[0] = p_st != nullptr ? p_st->a2_fPair390[0] : 0.0f;
  a2_fPair[1] = p_st != nullptr ? p_st->a2_fPair390[1] : 0.0f;
}

// ---- RADIO and the groups ----
MENU_IMAGES(Menu_fn_vGetRadioImagePaths, Menu_fn_vGetRadioImageValues, stMenuRadioDesc, eMenuKindRadio, 6)
MENU_FIELD(Menu_fn_lGetRadioFlag, int32_t, stMenuRadioDesc, eMenuKindRadio, lFlag226, 0)
MENU_FIELD(Menu_fn_ucGetRadioState, uint8_t, stMenuRadioDesc, eMenuKindRadio, ucState, 0)
bool Menu_fn_bGetRadioOption(int32_t lAreaSlot, int32_t lObject) {
  const stMenuRadioDesc *p_st = fn_p_stKind<stMenuRadioDesc>(lAreaSlot, lObject, eMenuKindRadio);
  return p_st != nullptr && p_st->lOption == 1;
}
int32_t Menu_fn_lGetGroupCount(int32_t lAreaSlot, int32_t lObject) {
  // An object has a single kind, so at most one of these lookups succeeds. The size is returned as
  // stored, without the limit that fn_vGroupIndices applies.
  if (const stMenuRadioDesc *p_st = fn_p_stKind<stMenuRadioDesc>(lAreaSlot, lObject, eMenuKindRadio))
    return p_st->lGroupSize;
  if (const stMenuTabDesc *p_st = fn_p_stKind<stMenuTabDesc>(lAreaSlot, lObject, eMenuKindTab)) return p_st->lGroupSize;
  return 0;
}
void Menu_fn_vGetGroupIndices(int32_t lAreaSlot, int32_t lObject, int32_t *a_lIndices) {
  // For a TAB this resolves the first group only; the second has its own accessor. Any other kind
  // leaves a_lIndices untouched.
  if (const stMenuRadioDesc *p_st = fn_p_stKind<stMenuRadioDesc>(lAreaSlot, lObject, eMenuKindRadio))
    fn_vGroupIndices(lAreaSlot, p_st->lGroupSize, p_st->a_lGroupIds, a_lIndices);
  if (const stMenuTabDesc *p_st = fn_p_stKind<stMenuTabDesc>(lAreaSlot, lObject, eMenuKindTab))
    fn_vGroupIndices(lAreaSlot, p_st->lGroupSize, p_st->a_lGroupIds, a_lIndices);
}

// ---- SLIDER ----
void Menu_fn_vGetSliderFirstPath(int32_t lAreaSlot, int32_t lObject, char *szPath) {
  const stMenuSliderDesc *p_st = fn_p_stKind<stMenuSliderDesc>(lAreaSlot, lObject, eMenuKindSlider);
  // As with the LISTBOX, a mismatch leaves szPath unchanged, so it should be set to an empty
  // string beforehand.
  if (p_st != nullptr) fn_vFirstPath(&p_st->stCommon, szPath);
}
void Menu_fn_vGetSliderImagePaths(int32_t lAreaSlot, int32_t lObject, tdszMenuPath *a4_szPaths) {
  const stMenuSliderDesc *p_st = fn_p_stKind<stMenuSliderDesc>(lAreaSlot, lObject, eMenuKindSlider);
  for (int32_t i = 0; i < 4; ++i) {
    if (p_st == nullptr) a4_szPaths[i][0] = 0;
    else fn_vPath(a4_szPaths[i], p_st->a4_szImages[i]);
  }
}
int32_t Menu_fn_lGetSliderValue228(int32_t lAreaSlot, int32_t lObject) {
  const stMenuSliderDesc *p_st = fn_p_stKind<stMenuSliderDesc>(lAreaSlot, lObject, eMenuKindSlider);
  return p_st != nullptr ? p_st->stCommon.a6_lImageIds[0] : -1;
}
void Menu_fn_vGetSliderImageValues(int32_t lAreaSlot, int32_t lObject, int32_t *a4_lValues) {
  const stMenuSliderDesc *p_st = fn_p_stKind<stMenuSliderDesc>(lAreaSlot, lObject, eMenuKindSlider);
  // These are the ids that go with the four names above, with 0 on a mismatch, in contrast to the
  // -1 of the common first id.
  for (int32_t i = 0; i < 4; ++i) a4_lValues[i] = p_st != nullptr ? p_st->a4_lImageIds[i] : 0;
}
// The default is -1 for this field but 0 for the next one, so the two need different tests for a
// missing SLIDER.
MENU_FIELD(Menu_fn_lGetSliderValue292, int32_t, stMenuSliderDesc, eMenuKindSlider, lValue292, -1)
MENU_FIELD(Menu_fn_lGetSliderValue293, int32_t, stMenuSliderDesc, eMenuKindSlider, lValue293, 0)
MENU_FIELD(Menu_fn_ucGetSliderState, uint8_t, stMenuSliderDesc, eMenuKindSlider, ucState, 0)
#define MENU_SLIDER_PAIR(NAME, FIELD)                                                                                  \
  void NAME(int32_t lAreaSlot, int32_t lObject, float *a2_fPair) {                                                     \
    const stMenuSliderDesc *p_st = fn_p_stKind<stMenuSliderDesc>(lAreaSlot, lObject, eMenuKindSlider);                 \
    a2_fPair[0] = p_st != nullptr ? p_st->FIELD[0] : 0.0f;                                                             \
    a2_fPair[1] = p_st != nullptr ? p_st->FIELD[1] : 0.0f;                                                             \
  }
MENU_SLIDER_PAIR(Menu_fn_vGetSliderPair288, a2_fPair288)
MENU_SLIDER_PAIR(Menu_fn_vGetSliderPair289, a2_fPair289)
MENU_SLIDER_PAIR(Menu_fn_vGetSliderPair290, a2_fPair290)

uint8_t Menu_fn_ucGetStateMode() { return g_ucMenuStateMode; }
