// The property section of an object (one reader per kind) and its item sections, with
// the allocators of the items.
#include <cstring>

#include "menus/menu_script_reader.h"
#include "menus/menu_services.h"

namespace {

// What a kind does with the records its kinds share.
struct stShared {
  // Each flag lets the record of that number through. A shared record whose flag is off, whose
  // pointer is null or whose count is 0 is turned away by fn_bReadShared, and then has no effect
  // unless the reader has a case of its own for it.
  bool b224, b227, b244, b260;
  int32_t lNbImages228; // 0: record 228 not accepted
  char cMapping;        // 'A', 'B' or 0: record 230 not accepted
  uint8_t *p_ucState;   // record 230
  int32_t *p_lFlag225;  // null: not accepted
  int32_t *p_lFlag226;  // null: not accepted
  int32_t *p_lOption;   // record 240, null: not accepted
  bool bGo;             // record 260 with -1 only clears the text-from-file flag
};

void fn_vCopyName(char *szOut, const char *szName) {
  // A name the table lacks reads as empty.
  if (szName == nullptr) szName = "";
  // strncpy writes no terminator when the name fills the space, so the last byte is set by hand; a
  // longer name is cut to C_ulMenuNameSize - 1 characters.
  std::strncpy(szOut, szName, C_ulMenuNameSize - 1);
  szOut[C_ulMenuNameSize - 1] = 0;
}

// Record 230's keyword under mapping A or B; false when the mapping lacks it.
bool fn_bStateOf(const char *szKeyword, char cMapping, uint8_t *p_ucState) {
  // The keywords and both value tables share one index. SELECTED is at index 2, which gives 1
  // under mapping A and 2 under mapping B.
  static const char *const a_szKeywords[4] = {"NOTSELECTABLE", "NOTSELECTED", "SELECTED", "VALIDATED"};
  static const uint8_t a_ucA[4] = {2, 0, 1, 3};
  static const uint8_t a_ucB[4] = {0, 1, 2, 255};
  for (int32_t i = 0; i < 4; ++i) {
    if (std::strcmp(szKeyword, a_szKeywords[i]) != 0) continue;
    const uint8_t uc = cMapping == 'A' ? a_ucA[i] : a_ucB[i];
    // 255 marks a keyword the mapping does not have: VALIDATED gives 3 under A but is refused
    // under B, and *p_ucState then keeps its former value.
    if (uc == 255) return false;
    *p_ucState = uc;
    return true;
  }
  return false;
}

// N image ids into ids and names of the same rank.
void fn_vReadImageIds(uint8_t **a_p_ucArgs, int32_t lCount, int32_t *a_lIds, char (*a_szNames)[C_ulMenuNameSize]) {
  // There is room for six ids, so lCount must not go above 6; the callers pass 1, 4 or 6.
  int32_t a_lRead[6];
  for (int32_t i = 0; i < lCount; ++i) a_lRead[i] = Menu_fn_lArgInt(a_p_ucArgs, i);
  for (int32_t i = 0; i < lCount; ++i) {
    a_lIds[i] = a_lRead[i];
    fn_vCopyName(a_szNames[i], Menu_fn_szFindName(eMenuTableImages, a_lRead[i]));
  }
}

// Record 244 (and 352, 387): the font id and its name.
void fn_vReadFont(stMenuObjectDesc *p_stDesc, uint8_t **a_p_ucArgs) {
  // The id is kept even if the font table has no name for it; szFontFile is then empty.
  p_stDesc->lFontId = Menu_fn_lArgInt(a_p_ucArgs, 0);
  fn_vCopyName(p_stDesc->szFontFile, Menu_fn_szFindName(eMenuTableFonts, p_stDesc->lFontId));
}

// Bundles pointers to the object's own text fields, so that Menu_fn_vReadTextRecord can fill
// objects and items through the same code. They point into p_stDesc and are good only as long as
// it exists.
stMenuTextFields fn_stObjectText(stMenuObjectDesc *p_stDesc) {
  return {&p_stDesc->lTextFromFile, &p_stDesc->lTextIndex, &p_stDesc->lTextFileId, p_stDesc->szTextFile};
}

// The shared records a kind accepts; true when the record was one of them.
bool fn_bReadShared(stMenuObjectDesc *p_stDesc, uint16_t uwCode, uint8_t **a_p_ucArgs, const stShared &st) {
  // False covers two cases, a number that is not shared at all and a shared number this kind
  // refuses, and the caller can't tell them apart. After true the readers leave the record alone.
  switch (uwCode) {
  case 224:
    if (!st.b224) return false;
    // Only an exact 1 sets this flag, so a 2 reads as 0, whereas records 225 and 226 take any
    // value but 0 as 1.
    p_stDesc->lTransparentPick = Menu_fn_lArgInt(a_p_ucArgs, 0) == 1 ? 1 : 0;
    return true;
  case 225:
    if (st.p_lFlag225 == nullptr) return false;
    *st.p_lFlag225 = Menu_fn_lArgInt(a_p_ucArgs, 0) != 0 ? 1 : 0;
    return true;
  case 226:
    if (st.p_lFlag226 == nullptr) return false;
    *st.p_lFlag226 = Menu_fn_lArgInt(a_p_ucArgs, 0) != 0 ? 1 : 0;
    return true;
  case 227:
    if (!st.b227) return false;
    // The count is stored as read, without a bound; Menu_fn_vBuildPageAreaList clamps it before it
    // walks the images.
    p_stDesc->lNbImages = Menu_fn_lArgInt(a_p_ucArgs, 0);
    return true;
  case 228:
    if (st.lNbImages228 == 0) return false;
    // Reads the fixed number of ids set for the kind, whatever count record 227 gave.
    fn_vReadImageIds(a_p_ucArgs, st.lNbImages228, p_stDesc->a6_lImageIds, p_stDesc->a6_szImages);
    return true;
  case 230:
    if (st.cMapping == 0 || st.p_ucState == nullptr) return false;
    // A keyword the mapping lacks leaves the state as it was, yet the record still counts as
    // handled.
    fn_bStateOf(Menu_fn_szArgString(a_p_ucArgs, 0), st.cMapping, st.p_ucState);
    return true;
  case 240:
    if (st.p_lOption == nullptr) return false;
    *st.p_lOption = Menu_fn_lArgInt(a_p_ucArgs, 0);
    return true;
  case 244:
    if (!st.b244) return false;
    fn_vReadFont(p_stDesc, a_p_ucArgs);
    return true;
  case 260:
    if (!st.b260) return false;
    Menu_fn_vReadTextRecord(fn_stObjectText(p_stDesc), a_p_ucArgs, st.bGo);
    return true;
  default: return false;
  }
}

// Record 241/242 (or 148/243): a group's size and its ids; the size counts the object.
void fn_vReadGroupSize(int32_t *p_lSize, uint8_t **a_p_ucArgs) {
  // The limit is tested before the size is stored, because fn_vReadGroupIds later goes by the
  // stored size to decide how many ids it writes.
  const int32_t lSize = Menu_fn_lArgInt(a_p_ucArgs, 0);
  if (lSize > C_lMenuNbMaxGroup) Menu_fn_vBadScript("group above 100");
  *p_lSize = lSize;
}

void fn_vReadGroupIds(int32_t *a_lIds, int32_t lSize, uint8_t **a_p_ucArgs) {
  // The object itself is part of the size, so one id fewer is read: a size of 4 takes 3 ids, and a
  // size of 1 or below takes none. The size record has to come before the id record, since the
  // size held at that moment sets the number read.
  for (int32_t i = 0; i + 1 < lSize; ++i) {
    // Each argument must be an integer, and its type is looked at before its value is read.
    if (Menu_fn_ucArgType(a_p_ucArgs, i) != C_ucMenuArgInt) Menu_fn_vBadScript("group short of ids");
    a_lIds[i] = Menu_fn_lArgInt(a_p_ucArgs, i);
  }
}

// Record 353 of the kinds with items: the item count, never above the allocated items.
void fn_vReadItemCount(int32_t *p_lCount, int32_t lAllocated, uint8_t **a_p_ucArgs) {
  // A negative lAllocated means that record 354 has not come yet, so there is nothing to compare
  // with; fn_lReadItemAllocation makes the same comparison when it does come. Both orders of the
  // two records are covered: 5 items against 3 allocated is refused either way.
  const int32_t lCount = Menu_fn_lArgInt(a_p_ucArgs, 0);
  if (lAllocated >= 0 && lCount > lAllocated) Menu_fn_vBadScript("item count above the items allocated");
  *p_lCount = lCount;
}

// Record 354: the allocated count, given once and never below the item count.
int32_t fn_lReadItemAllocation(int32_t lItems, int32_t lAllocated, uint8_t **a_p_ucArgs) {
  // The readers store 0 or the allocated count after a record 354, so a value that is not negative
  // shows that one was read already, even if it asked for no items.
  if (lAllocated >= 0) Menu_fn_vBadScript("items allocated twice");
  const int32_t lCount = Menu_fn_lArgInt(a_p_ucArgs, 0);
  if (lCount > 0) Menu_fn_vCheckCount(lCount, "more items than the file holds");
  // A negative allocation counts as 0 here: with 2 items already counted, a request for -1 is
  // refused, while an item count of 0 or below passes.
  if (lItems > (lCount > 0 ? lCount : 0)) Menu_fn_vBadScript("item count above the items allocated");
  return lCount;
}

void fn_vPair(float *a2_f, uint8_t **a_p_ucArgs) {
  const int32_t lX = Menu_fn_lArgInt(a_p_ucArgs, 0), lY = Menu_fn_lArgInt(a_p_ucArgs, 1);
  a2_f[0] = static_cast<float>(lX);
  a2_f[1] = static_cast<float>(lY);
}

// ---- the sixteen readers ----

uint8_t fn_lGo(stMenuObjectDesc *p_stDesc, uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuGoDesc *p_st = Menu_fn_p_stKindDesc<stMenuGoDesc>(p_stDesc);
  // Accepts each shared record but 240. This is the one kind that passes true for bGo, so a -1 in
  // record 260 turns text from file off instead of being taken as a file id.
  const stShared st{true, true, true, true, 4, 'A', &p_st->ucState, &p_st->lFlag225, &p_st->lFlag226, nullptr, true};
  if (!fn_bReadShared(p_stDesc, uwCode, a_p_ucArgs, st) && uwCode == 144)
    p_st->lTargetPage = Menu_fn_lArgInt(a_p_ucArgs, 0);
  return 0;
}

uint8_t fn_lGoBack(stMenuObjectDesc *p_stDesc, uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuGoBackDesc *p_st = Menu_fn_p_stKindDesc<stMenuGoBackDesc>(p_stDesc);
  // Takes the same shared records as fn_lGo, but here a -1 in record 260 is stored as a text file
  // id.
  const stShared st{true, true, true, true, 4, 'A', &p_st->ucState, &p_st->lFlag225, &p_st->lFlag226, nullptr, false};
  fn_bReadShared(p_stDesc, uwCode, a_p_ucArgs, st);
  return 0;
}

uint8_t fn_lRadio(stMenuObjectDesc *p_stDesc, uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuRadioDesc *p_st = Menu_fn_p_stKindDesc<stMenuRadioDesc>(p_stDesc);
  // Record 225 has no field in this kind and is refused. Record 228 brings six images, and the
  // state goes by mapping B, which does not know VALIDATED.
  const stShared st{true, true, true, true, 6, 'B', &p_st->ucState, nullptr, &p_st->lFlag226, &p_st->lOption, false};
  if (fn_bReadShared(p_stDesc, uwCode, a_p_ucArgs, st)) return 0;
  if (uwCode == 241) fn_vReadGroupSize(&p_st->lGroupSize, a_p_ucArgs);
  if (uwCode == 242) fn_vReadGroupIds(p_st->a_lGroupIds, p_st->lGroupSize, a_p_ucArgs);
  return 0;
}

uint8_t fn_lTab(stMenuObjectDesc *p_stDesc, uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuTabDesc *p_st = Menu_fn_p_stKindDesc<stMenuTabDesc>(p_stDesc);
  const stShared st{true, true, true, true, 6, 'B', &p_st->ucState, nullptr, &p_st->lFlag226, &p_st->lOption, false};
  if (fn_bReadShared(p_stDesc, uwCode, a_p_ucArgs, st)) return 0;
  if (uwCode == 241) fn_vReadGroupSize(&p_st->lGroupSize, a_p_ucArgs);
  if (uwCode == 242) fn_vReadGroupIds(p_st->a_lGroupIds, p_st->lGroupSize, a_p_ucArgs);
  // A tab keeps two separate groups: 148 sizes the one that 243 fills, just as 241 sizes the one
  // that 242 fills.
  if (uwCode == 148) fn_vReadGroupSize(&p_st->lSecondGroupSize, a_p_ucArgs);
  if (uwCode == 243) fn_vReadGroupIds(p_st->a_lSecondIds, p_st->lSecondGroupSize, a_p_ucArgs);
  return 0;
}

uint8_t fn_lEdit(stMenuObjectDesc *p_stDesc, uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuEditDesc *p_st = Menu_fn_p_stKindDesc<stMenuEditDesc>(p_stDesc);
  const stShared st{true, true, true, true, 4, 'A', &p_st->ucState, nullptr, nullptr, nullptr, false};
  if (fn_bReadShared(p_stDesc, uwCode, a_p_ucArgs, st)) return 0;
  switch (uwCode) {
  case 256: p_st->lValue256 = Menu_fn_lArgInt(a_p_ucArgs, 0); break;
  case 259:
    p_st->lSecondFontId = Menu_fn_lArgInt(a_p_ucArgs, 0);
    fn_vCopyName(p_st->szSecondFont, Menu_fn_szFindName(eMenuTableFonts, Menu_fn_lArgInt(a_p_ucArgs, 0)));
    break;
  // The index is written as a string in brackets, so <12> gives 12.
  case 261: p_st->lSecondTextIndex = Menu_fn_lBracketedIndex(Menu_fn_szArgString(a_p_ucArgs, 0)); break;
  default: break;
  }
  return 0;
}

uint8_t fn_lStObject(stMenuObjectDesc *p_stDesc, uint16_t uwCode, uint8_t **a_p_ucArgs) {
  // This kind keeps no state, flags or option, so records 224, 225, 226, 230 and 240 are refused,
  // and record 228 brings a single image.
  const stShared st{false, true, true, true, 1, 0, nullptr, nullptr, nullptr, nullptr, false};
  fn_bReadShared(p_stDesc, uwCode, a_p_ucArgs, st);
  return 0;
}

uint8_t fn_lStValue(stMenuObjectDesc *p_stDesc, uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuStValueDesc *p_st = Menu_fn_p_stKindDesc<stMenuStValueDesc>(p_stDesc);
  const stShared st{false, true, true, true, 1, 0, nullptr, nullptr, nullptr, nullptr, false};
  if (fn_bReadShared(p_stDesc, uwCode, a_p_ucArgs, st)) return 0;
  switch (uwCode) {
  case 464: p_st->fInitial = static_cast<float>(Menu_fn_lArgInt(a_p_ucArgs, 0)); break;
  case 465: p_st->lPrecision = Menu_fn_lArgInt(a_p_ucArgs, 0); break;
  case 466: p_st->fMinimum = static_cast<float>(Menu_fn_lArgInt(a_p_ucArgs, 0)); break;
  case 467: p_st->fMaximum = static_cast<float>(Menu_fn_lArgInt(a_p_ucArgs, 0)); break;
  default: break;
  }
  return 0;
}

uint8_t fn_lSlider(stMenuObjectDesc *p_stDesc, uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuSliderDesc *p_st = Menu_fn_p_stKindDesc<stMenuSliderDesc>(p_stDesc);
  // Font and text records are refused, and record 228 brings one image; the four further images
  // come through record 295 into arrays of the slider's own.
  const stShared st{true, true, false, false, 1, 'A', &p_st->ucState, nullptr, nullptr, nullptr, false};
  if (fn_bReadShared(p_stDesc, uwCode, a_p_ucArgs, st)) return 0;
  switch (uwCode) {
  case 288: fn_vPair(p_st->a2_fPair288, a_p_ucArgs); break;
  case 289: fn_vPair(p_st->a2_fPair289, a_p_ucArgs); break;
  case 290: fn_vPair(p_st->a2_fPair290, a_p_ucArgs); break;
  case 292: p_st->lValue292 = Menu_fn_lArgInt(a_p_ucArgs, 0); break;
  case 293: p_st->lValue293 = Menu_fn_lArgInt(a_p_ucArgs, 0); break;
  case 294: p_st->lValue294 = Menu_fn_lArgInt(a_p_ucArgs, 0); break;
  case 295: fn_vReadImageIds(a_p_ucArgs, 4, p_st->a4_lImageIds, p_st->a4_szImages); break;
  default: break;
  }
  return 0;
}

// Records 293, 320, 322 and 323 of the scrolling texts.
void fn_vReadScrollRecord(uint16_t uwCode, uint8_t **a_p_ucArgs, int32_t *p_lVertical, int32_t *p_lValue320,
                          int32_t *p_lLineStep, float *p_fPosition) {
  // Both scrolling kinds come here with pointers to their own fields, since they use different
  // structs. The position in record 322 is given as text, so it can carry a fraction; the other
  // three are integers.
  switch (uwCode) {
  case 293: *p_lVertical = Menu_fn_lArgInt(a_p_ucArgs, 0); break;
  case 320: *p_lValue320 = Menu_fn_lArgInt(a_p_ucArgs, 0); break;
  case 322: *p_fPosition = Menu_fn_fDecimalText(Menu_fn_szArgString(a_p_ucArgs, 0)); break;
  case 323: *p_lLineStep = Menu_fn_lArgInt(a_p_ucArgs, 0); break;
  default: break;
  }
}

uint8_t fn_lScrollText(stMenuObjectDesc *p_stDesc, uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuScrollTextDesc *p_st = Menu_fn_p_stKindDesc<stMenuScrollTextDesc>(p_stDesc);
  // Of the shared records only the font and the text pass; an image count of 0 refuses record 228.
  const stShared st{false, false, true, true, 0, 0, nullptr, nullptr, nullptr, nullptr, false};
  if (fn_bReadShared(p_stDesc, uwCode, a_p_ucArgs, st)) return 0;
  fn_vReadScrollRecord(uwCode, a_p_ucArgs, &p_st->lVertical, &p_st->lValue320, &p_st->lLineStep, &p_st->fPosition);
  return 0;
}

uint8_t fn_lInstObject(stMenuObjectDesc *p_stDesc, uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuInstObjectDesc *p_st = Menu_fn_p_stKindDesc<stMenuInstObjectDesc>(p_stDesc);
  switch (uwCode) {
  // Opening the section puts the item index back to -1, so that the first item section, which adds
  // one, lands on item 0.
  case C_uwMenuSectionProperties: p_st->lCurrent = -1; break;
  case 352: fn_vReadFont(p_stDesc, a_p_ucArgs); break;
  case 353: fn_vReadItemCount(&p_st->lNbItems, p_st->lNbAllocated, a_p_ucArgs); break;
  case 354: {
    // The checks run while lNbAllocated still has its old value, which is how a second record 354
    // is noticed; allocating again would overwrite the pointer to the first block.
    const int32_t lCount = fn_lReadItemAllocation(p_st->lNbItems, p_st->lNbAllocated, a_p_ucArgs);
    Menu_fn_vAllocObjectInstances(p_stDesc, lCount);
    // Follows the pointer, not the request: when the allocation fails, or the count is 0 or less
    // and nothing was allocated, this becomes 0 and item sections are refused, so a null a_stItems
    // is not indexed.
    p_st->lNbAllocated = p_st->a_stItems != nullptr ? lCount : 0;
    break;
  }
  default: break;
  }
  return 0;
}

uint8_t fn_lInstValue(stMenuObjectDesc *p_stDesc, uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuInstValueDesc *p_st = Menu_fn_p_stKindDesc<stMenuInstValueDesc>(p_stDesc);
  switch (uwCode) {
  case C_uwMenuSectionProperties: p_st->lCurrent = -1; break;
  case 352: fn_vReadFont(p_stDesc, a_p_ucArgs); break;
  case 353: fn_vReadItemCount(&p_st->lNbItems, p_st->lNbAllocated, a_p_ucArgs); break;
  case 354: {
    const int32_t lCount = fn_lReadItemAllocation(p_st->lNbItems, p_st->lNbAllocated, a_p_ucArgs);
    Menu_fn_vAllocValueInstances(p_stDesc, lCount);
    p_st->lNbAllocated = p_st->a_stItems != nullptr ? lCount : 0;
    break;
  }
  case 417: p_st->lPrecision = Menu_fn_lArgInt(a_p_ucArgs, 0); break;
  case 418: p_st->fMinimum = static_cast<float>(Menu_fn_lArgInt(a_p_ucArgs, 0)); break;
  // The maximum is given as decimal text and can carry a fraction, while the minimum in record 418
  // is an integer argument.
  case 419: p_st->fMaximum = Menu_fn_fDecimalText(Menu_fn_szArgString(a_p_ucArgs, 0)); break;
  default: break;
  }
  return 0;
}

uint8_t fn_lInstScrollText(stMenuObjectDesc *p_stDesc, uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuInstTextDesc *p_st = Menu_fn_p_stKindDesc<stMenuInstTextDesc>(p_stDesc);
  switch (uwCode) {
  case C_uwMenuSectionProperties: p_st->lCurrent = -1; break;
  case 352: fn_vReadFont(p_stDesc, a_p_ucArgs); break;
  case 353: fn_vReadItemCount(&p_st->lNbItems, p_st->lNbAllocated, a_p_ucArgs); break;
  case 354: {
    const int32_t lCount = fn_lReadItemAllocation(p_st->lNbItems, p_st->lNbAllocated, a_p_ucArgs);
    Menu_fn_vAllocTextInstances(p_stDesc, lCount);
    p_st->lNbAllocated = p_st->a_stItems != nullptr ? lCount : 0;
    break;
  }
  default:
    // A number without a case above goes on to the scroll reader, which ignores those it does not
    // know.
    fn_vReadScrollRecord(uwCode, a_p_ucArgs, &p_st->lVertical, &p_st->lValue320, &p_st->lLineStep, &p_st->fPosition);
    break;
  }
  return 0;
}

uint8_t fn_lList(stMenuObjectDesc *p_stDesc, uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuListDesc *p_st = Menu_fn_p_stKindDesc<stMenuListDesc>(p_stDesc);
  // Only records 224 and 226 are taken from the shared set. Images and font have numbers of their
  // own in this kind: 384 and 394 in place of 227 and 228, and 387 in place of 244.
  const stShared st{true, false, false, false, 0, 0, nullptr, nullptr, &p_st->lFlag226, nullptr, false};
  if (fn_bReadShared(p_stDesc, uwCode, a_p_ucArgs, st)) return 0;
  switch (uwCode) {
  case C_uwMenuSectionProperties: p_st->lCurrent = -1; break;
  case 354: {
    // There is no lNbAllocated in this kind, so lines already present, or a line count other than
    // 0, stand for an earlier record 354.
    if (p_st->a_stLines != nullptr || p_st->lNbLines != 0) Menu_fn_vBadScript("items allocated twice");
    const int32_t lCount = Menu_fn_lArgInt(a_p_ucArgs, 0);
    if (lCount > 0) Menu_fn_vCheckCount(lCount, "more items than the file holds");
    Menu_fn_vAllocListLines(p_stDesc, lCount);
    break;
  }
  case 384:
    p_stDesc->lNbImages = Menu_fn_lArgInt(a_p_ucArgs, 0);
    // Marks the first image as absent until record 394 names one, so 394 has to come after 384 for
    // its image to stay.
    p_stDesc->a6_lImageIds[0] = -1;
    break;
  case 394: fn_vReadImageIds(a_p_ucArgs, 1, p_stDesc->a6_lImageIds, p_stDesc->a6_szImages); break;
  case 385: p_st->lValue385 = Menu_fn_lArgInt(a_p_ucArgs, 0); break;
  case 389: p_st->lValue389 = Menu_fn_lArgInt(a_p_ucArgs, 0); break;
  case 386: fn_vPair(p_st->a2_fPair386, a_p_ucArgs); break;
  case 390: fn_vPair(p_st->a2_fPair390, a_p_ucArgs); break;
  case 387: fn_vReadFont(p_stDesc, a_p_ucArgs); break;
  case 432: fn_bStateOf(Menu_fn_szArgString(a_p_ucArgs, 0), 'B', &p_st->ucLineState); break;
  default: break;
  }
  return 0;
}

uint8_t fn_lCheck(stMenuObjectDesc *p_stDesc, uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuCheckDesc *p_st = Menu_fn_p_stKindDesc<stMenuCheckDesc>(p_stDesc);
  // The shared records are set up as in fn_lRadio, but this kind has no group records.
  const stShared st{true, true, true, true, 6, 'B', &p_st->ucState, nullptr, &p_st->lFlag226, &p_st->lOption, false};
  fn_bReadShared(p_stDesc, uwCode, a_p_ucArgs, st);
  return 0;
}

uint8_t fn_lAction(stMenuObjectDesc *p_stDesc, uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuActionDesc *p_st = Menu_fn_p_stKindDesc<stMenuActionDesc>(p_stDesc);
  const stShared st{true, true, true, true, 4, 'A', &p_st->ucState, nullptr, &p_st->lFlag226, nullptr, false};
  fn_bReadShared(p_stDesc, uwCode, a_p_ucArgs, st);
  return 0;
}

uint8_t fn_lGraph(stMenuObjectDesc *p_stDesc, uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuGraphDesc *p_st = Menu_fn_p_stKindDesc<stMenuGraphDesc>(p_stDesc);
  switch (uwCode) {
  case C_uwMenuSectionProperties: p_st->lCurrent = -1; break;
  case 227:
    p_stDesc->lNbImages = Menu_fn_lArgInt(a_p_ucArgs, 0);
    // The graph reads 227 and 228 itself instead of through fn_bReadShared, because its 227 also
    // clears the first image id. A later 228 then sets that id, so the order of the two matters.
    p_stDesc->a6_lImageIds[0] = -1;
    break;
  case 228: fn_vReadImageIds(a_p_ucArgs, 1, p_stDesc->a6_lImageIds, p_stDesc->a6_szImages); break;
  case 353: fn_vReadItemCount(&p_st->lNbCurves, p_st->lNbAllocated, a_p_ucArgs); break;
  case 354: {
    const int32_t lCount = fn_lReadItemAllocation(p_st->lNbCurves, p_st->lNbAllocated, a_p_ucArgs);
    Menu_fn_vAllocCurves(p_stDesc, lCount);
    p_st->lNbAllocated = p_st->a_stCurves != nullptr ? lCount : 0;
    break;
  }
  case 468: p_st->lValue468 = Menu_fn_lArgInt(a_p_ucArgs, 0); break;
  case 469: p_st->lValue469 = Menu_fn_lArgInt(a_p_ucArgs, 0); break;
  // Only the low 16 bits are kept, so -1 is stored as 65535 and 65536 as 0.
  case 470: p_st->uwValue470 = static_cast<uint16_t>(Menu_fn_lArgInt(a_p_ucArgs, 0) & 0xFFFF); break;
  default: break;
  }
  return 0;
}

typedef uint8_t (*tdpfnKindReader)(stMenuObjectDesc *, uint16_t, uint8_t **);

// Adapts a reader that wants the object description to the handler signature, which has only the
// record code and the arguments. The reader is a template argument, so each instance is a plain
// function that a table can point to. Without a current object the record is skipped.
template <tdpfnKindReader p_fnReader> uint8_t fn_lCurrent(uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuObjectDesc *p_stDesc = Menu_fn_p_stCurrentObject();
  return p_stDesc != nullptr ? p_fnReader(p_stDesc, uwCode, a_p_ucArgs) : 0;
}

// ---- items ----

void fn_vItemSection(stMenuObjectDesc *p_stDesc, int32_t *p_lCurrent, int32_t lAllocated) {
  // The count is 0 or below when record 354 has not come, asked for nothing or got no memory, and
  // in none of these cases is there an item to open.
  if (lAllocated <= 0) Menu_fn_vBadScript("item before record 354");
  // The index may move only while another item exists. With 3 allocated it goes from -1 to 0, 1
  // and 2; a fourth section finds 2 + 1 >= 3 and is refused.
  if (*p_lCurrent + 1 >= lAllocated) Menu_fn_vBadScript("more items than record 354 allocated");
  (void)p_stDesc;
  ++*p_lCurrent;
}

void fn_vItemString(char *szOut, uint8_t **a_p_ucArgs) { Menu_fn_vArgName(szOut, a_p_ucArgs, 0); }

} // namespace

uint8_t Menu_fn_lReadGoProperties(uint16_t uwCode, uint8_t **a) { return fn_lCurrent<fn_lGo>(uwCode, a); }
uint8_t Menu_fn_lReadGoBackProperties(uint16_t uwCode, uint8_t **a) { return fn_lCurrent<fn_lGoBack>(uwCode, a); }
uint8_t Menu_fn_lReadRadioProperties(uint16_t uwCode, uint8_t **a) { return fn_lCurrent<fn_lRadio>(uwCode, a); }
uint8_t Menu_fn_lReadTabProperties(uint16_t uwCode, uint8_t **a) { return fn_lCurrent<fn_lTab>(uwCode, a); }
uint8_t Menu_fn_lReadEditProperties(uint16_t uwCode, uint8_t **a) { return fn_lCurrent<fn_lEdit>(uwCode, a); }
uint8_t Menu_fn_lReadStObjectProperties(uint16_t uwCode, uint8_t **a) { return fn_lCurrent<fn_lStObject>(uwCode, a); }
uint8_t Menu_fn_lReadStValueProperties(uint16_t uwCode, uint8_t **a) { return fn_lCurrent<fn_lStValue>(uwCode, a); }
uint8_t Menu_fn_lReadSliderProperties(uint16_t uwCode, uint8_t **a) { return fn_lCurrent<fn_lSlider>(uwCode, a); }
uint8_t Menu_fn_lReadScrollTextProperties(uint16_t uwCode, uint8_t **a) {
  return fn_lCurrent<fn_lScrollText>(uwCode, a);
}
uint8_t Menu_fn_lReadInstObjectProperties(uint16_t uwCode, uint8_t **a) {
  return fn_lCurrent<fn_lInstObject>(uwCode, a);
}
uint8_t Menu_fn_lReadInstValueProperties(uint16_t uwCode, uint8_t **a) { return fn_lCurrent<fn_lInstValue>(uwCode, a); }
uint8_t Menu_fn_lReadInstScrollTextProperties(uint16_t uwCode, uint8_t **a) {
  return fn_lCurrent<fn_lInstScrollText>(uwCode, a);
}
uint8_t Menu_fn_lReadListProperties(uint16_t uwCode, uint8_t **a) { return fn_lCurrent<fn_lList>(uwCode, a); }
uint8_t Menu_fn_lReadCheckProperties(uint16_t uwCode, uint8_t **a) { return fn_lCurrent<fn_lCheck>(uwCode, a); }
uint8_t Menu_fn_lReadActionProperties(uint16_t uwCode, uint8_t **a) { return fn_lCurrent<fn_lAction>(uwCode, a); }
uint8_t Menu_fn_lReadGraphProperties(uint16_t uwCode, uint8_t **a) { return fn_lCurrent<fn_lGraph>(uwCode, a); }

// The table is indexed by ucKind, so its order has to follow the kind values; an entry out of
// place would read one kind's records into another kind's struct.
const tdpfnMenuSectionHandler g_a_p_fnMenuPropertyReaders[C_lMenuNbKinds] = {
    Menu_fn_lReadGoProperties,         Menu_fn_lReadGoBackProperties,    Menu_fn_lReadRadioProperties,
    Menu_fn_lReadTabProperties,        Menu_fn_lReadEditProperties,      Menu_fn_lReadStObjectProperties,
    Menu_fn_lReadStValueProperties,    Menu_fn_lReadSliderProperties,    Menu_fn_lReadScrollTextProperties,
    Menu_fn_lReadInstObjectProperties, Menu_fn_lReadInstValueProperties, Menu_fn_lReadInstScrollTextProperties,
    Menu_fn_lReadListProperties,       Menu_fn_lReadCheckProperties,     Menu_fn_lReadActionProperties,
    Menu_fn_lReadGraphProperties,
};

uint8_t Menu_fn_lReadObjectProperties(uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuObjectDesc *p_stDesc = Menu_fn_p_stCurrentObject();
  // The kind is checked against the table size before it serves as an index; a kind beyond it, or
  // no current object, means that the record is skipped.
  if (p_stDesc == nullptr || p_stDesc->ucKind >= C_lMenuNbKinds) return 0;
  return g_a_p_fnMenuPropertyReaders[p_stDesc->ucKind](uwCode, a_p_ucArgs);
}

// ---- text records ----

int32_t Menu_fn_lBracketedIndex(const char *szText) {
  // Brackets are dropped wherever they stand, and what is left is read as a decimal number. At
  // most 255 characters are kept, which leaves room for the terminator.
  char szDigits[256];
  size_t ulOut = 0;
  for (const char *p_c = szText; *p_c && ulOut + 1 < sizeof szDigits; ++p_c)
    if (*p_c != '<' && *p_c != '>') szDigits[ulOut++] = *p_c;
  szDigits[ulOut] = 0;
  return Menu_fn_lDecimalText(szDigits);
}

void Menu_fn_vReadTextRecord(const stMenuTextFields &stFields, uint8_t **a_p_ucArgs, bool bGoMinusOne) {
  // The type of the argument picks the meaning: a string such as <12> sets the index to 12 and
  // turns text from file off, while an integer is a text file id and turns it on. Neither path
  // clears the fields that only the other one fills.
  if (Menu_fn_ucArgType(a_p_ucArgs, 0) == C_ucMenuArgString) {
    *stFields.p_lTextFromFile = 0;
    *stFields.p_lTextIndex = Menu_fn_lBracketedIndex(Menu_fn_szArgString(a_p_ucArgs, 0));
    return;
  }
  const int32_t lValue = Menu_fn_lArgInt(a_p_ucArgs, 0);
  if (bGoMinusOne && lValue == -1) {
    *stFields.p_lTextFromFile = 0;
    return;
  }
  *stFields.p_lTextFromFile = 1;
  *stFields.p_lTextFileId = lValue;
  fn_vCopyName(stFields.szTextFile, Menu_fn_szFindName(eMenuTableTextFiles, lValue));
}

// ---- item allocators ----

void Menu_fn_vInitObjectInstances(stMenuObjectInstance *a_stItems, int32_t lCount) {
  for (int32_t i = 0; i < lCount; ++i) {
    // -1 in both numbers and an empty name stand for an item whose text no record 260 has set yet.
    a_stItems[i].lTextFileId = -1;
    a_stItems[i].lTextIndex = -1;
    a_stItems[i].szTextFile[0] = 0;
  }
}

void Menu_fn_vInitCurves(stMenuCurve *a_stCurves, int32_t lCount) {
  for (int32_t i = 0; i < lCount; ++i) {
    // A point count of -1 tells a curve that has seen no record 471 from one whose points could
    // not be allocated, which gets 0.
    a_stCurves[i].lNbPoints = -1;
    a_stCurves[i].wValue480 = -1;
    for (float &f : a_stCurves[i].a8_fValues) f = -1.0f;
  }
}

void Menu_fn_vAllocObjectInstances(stMenuObjectDesc *p_stDesc, int32_t lCount) {
  stMenuInstObjectDesc *p_st = Menu_fn_p_stKindDesc<stMenuInstObjectDesc>(p_stDesc);
  if (lCount <= 0) return;
  p_st->a_stItems = static_cast<stMenuObjectInstance *>(Menu_fn_p_vScriptAlloc(sizeof(stMenuObjectInstance) * lCount));
  if (p_st->a_stItems != nullptr) Menu_fn_vInitObjectInstances(p_st->a_stItems, lCount);
}

void Menu_fn_vAllocValueInstances(stMenuObjectDesc *p_stDesc, int32_t lCount) {
  if (lCount <= 0) return;
  // The result is not tested here; fn_lInstValue looks at a_stItems afterwards and stores 0
  // allocated items if it is null.
  Menu_fn_p_stKindDesc<stMenuInstValueDesc>(p_stDesc)->a_stItems =
      static_cast<stMenuValueInstance *>(Menu_fn_p_vScriptAlloc(sizeof(stMenuValueInstance) * lCount));
}

void Menu_fn_vAllocTextInstances(stMenuObjectDesc *p_stDesc, int32_t lCount) {
  if (lCount <= 0) return;
  Menu_fn_p_stKindDesc<stMenuInstTextDesc>(p_stDesc)->a_stItems =
      static_cast<stMenuTextInstance *>(Menu_fn_p_vScriptAlloc(sizeof(stMenuTextInstance) * lCount));
}

void Menu_fn_vAllocCurves(stMenuObjectDesc *p_stDesc, int32_t lCount) {
  stMenuGraphDesc *p_st = Menu_fn_p_stKindDesc<stMenuGraphDesc>(p_stDesc);
  if (lCount <= 0) return;
  p_st->a_stCurves = static_cast<stMenuCurve *>(Menu_fn_p_vScriptAlloc(sizeof(stMenuCurve) * lCount));
  if (p_st->a_stCurves != nullptr) Menu_fn_vInitCurves(p_st->a_stCurves, lCount);
}

void Menu_fn_vAllocListLines(stMenuObjectDesc *p_stDesc, int32_t lCount) {
  stMenuListDesc *p_st = Menu_fn_p_stKindDesc<stMenuListDesc>(p_stDesc);
  // The count is stored even when nothing gets allocated, so Menu_fn_lReadObjectStates also looks
  // at a_stLines before it goes by this number.
  p_st->lNbLines = lCount;
  if (lCount <= 0) return;
  p_st->a_stLines = static_cast<stMenuListLineDesc *>(Menu_fn_p_vScriptAlloc(sizeof(stMenuListLineDesc) * lCount));
  if (p_st->a_stLines == nullptr) {
    // No lines to describe: item sections are refused.
    p_st->lNbLines = 0;
    return;
  }
  for (int32_t i = 0; i < lCount; ++i) {
    p_st->a_stLines[i].lTextIndex = -1;
    p_st->a_stLines[i].lTextFileId = -1;
    p_st->a_stLines[i].szTextFile[0] = 0;
  }
}

// ---- item sections ----

uint8_t Menu_fn_lReadObjectStates(uint16_t uwCode, uint8_t **a_p_ucArgs) {
  stMenuObjectDesc *p_stDesc = Menu_fn_p_stCurrentObject();
  if (p_stDesc == nullptr) return 0;
  // Records go to the item opened by the latest item section: lCurrent is raised by that section
  // and stays put until the next one, so the section has to come before the records of its item.
  switch (p_stDesc->ucKind) {
  case eMenuKindInstStObject: {
    stMenuInstObjectDesc *p_st = Menu_fn_p_stKindDesc<stMenuInstObjectDesc>(p_stDesc);
    // The comma runs the section step first and then returns 0 from the handler.
    if (uwCode == C_uwMenuSectionItem) return fn_vItemSection(p_stDesc, &p_st->lCurrent, p_st->lNbAllocated), 0;
    // Before the first item section lCurrent is -1, so a stray item record is dropped instead of
    // indexing in front of the array.
    if (p_st->lCurrent < 0 || p_st->lCurrent >= p_st->lNbAllocated) return 0;
    stMenuObjectInstance &stItem = p_st->a_stItems[p_st->lCurrent];
    switch (uwCode) {
    case 227:
      // The count lives in the object's description, not in the item, so the value from the latest
      // record 227 is the one that remains for all items.
      p_stDesc->lNbImages = Menu_fn_lArgInt(a_p_ucArgs, 0);
      if (p_stDesc->lNbImages == 0) stItem.lImageId = -1;
      break;
    case 228: {
      const int32_t lId = Menu_fn_lArgInt(a_p_ucArgs, 0);
      // Goes by the last image count read: after a record 227 with 0 the item keeps its -1, and
      // the id given here is ignored.
      if (p_stDesc->lNbImages == 0) break;
      stItem.lImageId = lId;
      fn_vCopyName(stItem.szImage, Menu_fn_szFindName(eMenuTableImages, lId));
      break;
    }
    case 260:
      Menu_fn_vReadTextRecord({&stItem.lTextFromFile, &stItem.lTextIndex, &stItem.lTextFileId, stItem.szTextFile},
                              a_p_ucArgs, false);
      break;
    case 416: fn_vItemString(stItem.szString, a_p_ucArgs); break;
    default: break;
    }
    return 0;
  }
  case eMenuKindInstStValue: {
    stMenuInstValueDesc *p_st = Menu_fn_p_stKindDesc<stMenuInstValueDesc>(p_stDesc);
    if (uwCode == C_uwMenuSectionItem) return fn_vItemSection(p_stDesc, &p_st->lCurrent, p_st->lNbAllocated), 0;
    if (p_st->lCurrent < 0 || p_st->lCurrent >= p_st->lNbAllocated) return 0;
    stMenuValueInstance &stItem = p_st->a_stItems[p_st->lCurrent];
    switch (uwCode) {
    case 228:
      stItem.lImageId = Menu_fn_lArgInt(a_p_ucArgs, 0);
      fn_vCopyName(stItem.szImage, Menu_fn_szFindName(eMenuTableImages, stItem.lImageId));
      break;
    case 416: fn_vItemString(stItem.szString, a_p_ucArgs); break;
    case 420: stItem.lInitial = Menu_fn_lArgInt(a_p_ucArgs, 0); break;
    default: break;
    }
    return 0;
  }
  case eMenuKindInstScrollText: {
    stMenuInstTextDesc *p_st = Menu_fn_p_stKindDesc<stMenuInstTextDesc>(p_stDesc);
    if (uwCode == C_uwMenuSectionItem) return fn_vItemSection(p_stDesc, &p_st->lCurrent, p_st->lNbAllocated), 0;
    if (p_st->lCurrent < 0 || p_st->lCurrent >= p_st->lNbAllocated) return 0;
    stMenuTextInstance &stItem = p_st->a_stItems[p_st->lCurrent];
    if (uwCode == 260)
      Menu_fn_vReadTextRecord({&stItem.lTextFromFile, &stItem.lTextIndex, &stItem.lTextFileId, stItem.szTextFile},
                              a_p_ucArgs, false);
    if (uwCode == 416) fn_vItemString(stItem.szString, a_p_ucArgs);
    return 0;
  }
  case eMenuKindListBox: {
    stMenuListDesc *p_st = Menu_fn_p_stKindDesc<stMenuListDesc>(p_stDesc);
    // A null line array counts as 0 lines, so the two tests below keep it from being indexed
    // whatever lNbLines holds.
    const int32_t lLines = p_st->a_stLines != nullptr ? p_st->lNbLines : 0;
    if (uwCode == C_uwMenuSectionItem) return fn_vItemSection(p_stDesc, &p_st->lCurrent, lLines), 0;
    if (p_st->lCurrent < 0 || p_st->lCurrent >= lLines) return 0;
    stMenuListLineDesc &stLine = p_st->a_stLines[p_st->lCurrent];
    switch (uwCode) {
    case 240: stLine.lFlag240 = Menu_fn_lArgInt(a_p_ucArgs, 0) == 1 ? 1 : 0; break;
    case 260:
      Menu_fn_vReadTextRecord({&stLine.lTextFromFile, &stLine.lTextIndex, &stLine.lTextFileId, stLine.szTextFile},
                              a_p_ucArgs, false);
      break;
    case 294:
      // Only a 0 has an effect, marking the images of this line as absent; another value changes
      // nothing, and record 295 reads six ids regardless of it.
      if (Menu_fn_lArgInt(a_p_ucArgs, 0) == 0)
        for (int32_t &l : stLine.a6_lImageIds) l = -1;
      break;
    case 295: fn_vReadImageIds(a_p_ucArgs, 6, stLine.a6_lImageIds, stLine.a6_szImages); break;
    case 416: fn_vItemString(stLine.szString, a_p_ucArgs); break;
    case 432: fn_bStateOf(Menu_fn_szArgString(a_p_ucArgs, 0), 'B', &stLine.ucState); break;
    default: break;
    }
    return 0;
  }
  case eMenuKindGraph: {
    stMenuGraphDesc *p_st = Menu_fn_p_stKindDesc<stMenuGraphDesc>(p_stDesc);
    if (uwCode == C_uwMenuSectionItem) return fn_vItemSection(p_stDesc, &p_st->lCurrent, p_st->lNbAllocated), 0;
    if (p_st->lCurrent < 0 || p_st->lCurrent >= p_st->lNbAllocated) return 0;
    stMenuCurve &stCurve = p_st->a_stCurves[p_st->lCurrent];
    switch (uwCode) {
    case 416: fn_vItemString(stCurve.szName, a_p_ucArgs); break;
    case 471: {
      const int32_t lCount = Menu_fn_lArgInt(a_p_ucArgs, 0);
      // A second record 471 would overwrite the pointer to the first block, which
      // Menu_fn_vFreeGraphList needs in order to free it.
      if (stCurve.a_fPoints != nullptr) Menu_fn_vBadScript("curve points allocated twice");
      Menu_fn_vCheckCount(lCount, "more curve points than the file holds");
      // Each point takes two floats, so 10 points need room for 20.
      stCurve.a_fPoints = static_cast<float *>(Menu_fn_p_vScriptAlloc(2 * sizeof(float) * lCount));
      stCurve.lNbPoints = stCurve.a_fPoints != nullptr ? lCount : 0;
      break;
    }
    case 472: {
      // Values with no room allocated for them are skipped, so record 471 has to come before
      // record 472.
      if (stCurve.a_fPoints == nullptr || stCurve.lNbPoints <= 0) break;
      // The count is widened to 64 bits before it is doubled, so a large one can't overflow and
      // slip past the test. For 10 points at least 20 arguments are needed, and only the first 20
      // are read.
      if (Menu_fn_lArgCount(a_p_ucArgs) < 2 * int64_t{stCurve.lNbPoints})
        Menu_fn_vBadScript("curve points beyond the arguments");
      for (int32_t i = 0; i < 2 * stCurve.lNbPoints; ++i)
        stCurve.a_fPoints[i] = Menu_fn_fDecimalText(Menu_fn_szArgString(a_p_ucArgs, i));
      break;
    }
    // Keeps the low 16 bits as a signed value: 65535 becomes -1 and 40000 becomes -25536.
    case 480: stCurve.wValue480 = static_cast<int16_t>(Menu_fn_lArgInt(a_p_ucArgs, 0) & 0xFFFF); break;
    default:
      // Eight record numbers in a row fill the eight values: 481 goes to index 0 and 488 to index
      // 7.
      if (uwCode >= 481 && uwCode <= 488)
        stCurve.a8_fValues[uwCode - 481] = static_cast<float>(Menu_fn_lArgInt(a_p_ucArgs, 0));
      break;
    }
    return 0;
  }
  default: return 0;
  }
}
