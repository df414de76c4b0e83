// Text dictionaries: loading from block files and lookups.
#include "core/dict.h"

#include <cstdio>
#include <cstring>

#include "core/erm.h"
#include "core/error.h"
#include "core/ksbf.h"
#include "core/mmg.h"

// Loads dictionary files into memory and answers lookups by section and key. DIC_fn_vLoad reads
// the counts, text pool, head, sections and entries in file order, turns stored offsets into
// pointers, and fills the caller's dictionary only after the checks have passed. Both getters go
// through fn_szLookup, which searches the sections, then the entries of the section found, and
// falls back to a default text. Loading DIC_ERR also installs DIC_fn_bErrorTextLookup as the
// lookup for error texts.
stDictionary DIC_ERR;
stDictionary DIC_GAM;
stDictionary DIC_MNU;

namespace {

constexpr const char *C_szAllocError = "Dictionnary allocation error";

// Compares a zero-padded 8-byte field with a zero-terminated name, in byte order.
int fn_iCompareName(const char *a_cField, const char *szName) {
  for (size_t i = 0; i < C_ulDicNameSize; ++i) {
    // Bytes are compared unsigned, so those above 0x7F sort after ASCII whether or not plain char
    // is signed.
    const unsigned char ucField = static_cast<unsigned char>(a_cField[i]);
    const unsigned char ucName = static_cast<unsigned char>(szName[i]);
    if (ucField != ucName) return ucField < ucName ? -1 : 1;
    // Both texts end here; going on would read past the terminator of szName.
    if (ucField == 0) return 0;
  }
  // The field is full: it is shorter than a longer name.
  return szName[C_ulDicNameSize] == '\0' ? 0 : -1;
}

// Needs the sections in ascending byte order of their names; loading keeps the file's order.
const stDictionarySection *fn_p_stFindSection(const stDictionary *p_stDic, const char *szName) {
  size_t ulLow = 0, ulHigh = p_stDic->ulSectionCount;
  while (ulLow < ulHigh) {
    // The range is half-open: with 5 sections the first probe is 2, and a smaller name there
    // leaves 3..5 and probes 4.
    const size_t ulMid = ulLow + (ulHigh - ulLow) / 2;
    const int iCmp = fn_iCompareName(p_stDic->p_stSections[ulMid].a_cName, szName);
    if (iCmp == 0) return &p_stDic->p_stSections[ulMid];
    if (iCmp < 0) ulLow = ulMid + 1;
    else ulHigh = ulMid;
  }
  return nullptr;
}

// Searches only this section's run of entries, so the keys need to be sorted within a section, not
// across the whole array.
const stDictionaryEntry *fn_p_stFindEntry(const stDictionarySection *p_stSection, const char *szKey) {
  size_t ulLow = 0, ulHigh = p_stSection->ulEntryCount;
  while (ulLow < ulHigh) {
    const size_t ulMid = ulLow + (ulHigh - ulLow) / 2;
    const int iCmp = fn_iCompareName(p_stSection->p_stFirstEntry[ulMid].a_cKey, szKey);
    if (iCmp == 0) return &p_stSection->p_stFirstEntry[ulMid];
    if (iCmp < 0) ulLow = ulMid + 1;
    else ulHigh = ulMid;
  }
  return nullptr;
}

// Lookup shared by both getters; *p_bEntry tells whether an entry was found.
const char *fn_szLookup(const stDictionary *p_stDic, const char *szSection, const char *szKey, bool *p_bEntry) {
  *p_bEntry = false;
  if (p_stDic == nullptr || p_stDic->ulSectionCount == 0 || szSection == nullptr || szKey == nullptr) return "";
  const stDictionarySection *p_stSection = fn_p_stFindSection(p_stDic, szSection);
  if (p_stSection == nullptr) return p_stDic->szDefault;
  const stDictionaryEntry *p_stEntry = fn_p_stFindEntry(p_stSection, szKey);
  if (p_stEntry == nullptr) return p_stSection->szDefault;
  *p_bEntry = true;
  return p_stEntry->szText;
}

// Cuts szText to ulOutSize - 1 bytes without splitting a UTF-8 character.
void fn_vCopyCut(char *szOut, size_t ulOutSize, const char *szText) {
  size_t ulLen = std::strlen(szText);
  if (ulLen >= ulOutSize) {
    // Steps back from the cut while the first dropped byte is a continuation byte. For 61 C3 A9
    // and a size of 3 the cut falls at 2, on A9, moves to 1, on C3, and only 61 is kept. A size of
    // 0 would wrap, so callers exclude it.
    ulLen = ulOutSize - 1;
    while (ulLen > 0 && (static_cast<unsigned char>(szText[ulLen]) & 0xC0) == 0x80) --ulLen;
  }
  std::memmove(szOut, szText, ulLen);
  szOut[ulLen] = '\0';
}

void fn_vSetBmdExtension(char *szOut, size_t ulOutSize, const char *szBaseName) {
  // Room is kept for the extension, so a long name is cut, never its extension.
  size_t ulLen = std::strlen(szBaseName);
  // The 5 bytes are ".BMD" and its terminator; a 16-byte buffer leaves 11 for the name.
  if (ulLen + 5 > ulOutSize) ulLen = ulOutSize - 5;
  const char *p_cEnd = szBaseName + ulLen;
  // Looks backwards for an extension to replace, stopping at a path separator so that a dot in a
  // folder name is left alone: "a.b/menu" becomes "a.b/menu.BMD", and "menu.txt" becomes
  // "menu.BMD".
  for (const char *p_c = p_cEnd; p_c > szBaseName; --p_c) {
    if (p_c[-1] == '\\' || p_c[-1] == '/') break;
    if (p_c[-1] == '.') {
      p_cEnd = p_c - 1;
      break;
    }
  }
  const size_t ulStem = static_cast<size_t>(p_cEnd - szBaseName);
  std::memcpy(szOut, szBaseName, ulStem);
  std::memcpy(szOut + ulStem, ".BMD", 5);
}

// A size of 0 counts as a failed allocation, so a file without sections or entries also ends up in
// the error box. The translated code 7 is not below the threshold 6, so it only warns; the null
// test does the rest.
void *fn_p_vAllocOrDie(size_t ulSize) {
  void *p_vMemory = ulSize != 0 ? MEM_fn_p_vAlloc(ulSize) : nullptr;
  Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrAlloc, GAME_C_uwFatalBelow);
  if (p_vMemory == nullptr) fn_vFatalErrorBox(C_szAllocError);
  return p_vMemory;
}

} // namespace

void DIC_fn_vLoad(stDictionary *p_stDictionary, const char *szBaseName) {
  char a_cFile[C_ulKsbfNameSize];
  fn_vSetBmdExtension(a_cFile, sizeof a_cFile, szBaseName != nullptr ? szBaseName : "");
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat(a_cFile, KSBF_eFormatDictionary, &stFile) == -1) fn_vFatalError("FILEIO", "OPEN", a_cFile);

  const uint32_t ulSections = KSBF_fn_ulReadU32(&stFile);
  const uint32_t ulEntries = KSBF_fn_ulReadU32(&stFile);
  const uint32_t ulPoolSize = KSBF_fn_ulReadU32(&stFile);
  if (ulPoolSize == 0) fn_vFatalErrorBox(C_szAllocError);
  // Counts from the file must describe bytes the file really holds (64-bit sums).
  const uint64_t ullNeeded = static_cast<uint64_t>(ulPoolSize) + C_ulDicHeadSize +
                             static_cast<uint64_t>(ulSections) * C_ulDicSectionSize +
                             static_cast<uint64_t>(ulEntries) * C_ulDicEntrySize;
  // With a pool of 100 bytes, 2 sections and 10 entries, 100 + 80 + 40 + 120 = 340 bytes must
  // remain. Checking before the allocations keeps a corrupt count from requesting huge blocks.
  if (ullNeeded > KSBF_fn_ullBytesRemaining(&stFile)) fn_vFatalError("BINARY", "COUNT", a_cFile);

  // One more byte keeps the last text terminated whatever the file holds.
  char *p_cPool = static_cast<char *>(fn_p_vAllocOrDie(static_cast<size_t>(ulPoolSize) + 1));
  KSBF_fn_vRead(p_cPool, ulPoolSize, &stFile);
  p_cPool[ulPoolSize] = '\0';

  // The head is read field by field: 4 + 64 + 4 + 8 bytes make up C_ulDicHeadSize.
  stDictionary stHead{};
  KSBF_fn_vRead(stHead.a_ucUnused, sizeof stHead.a_ucUnused, &stFile);
  KSBF_fn_vRead(stHead.szDefault, sizeof stHead.szDefault, &stFile);
  stHead.szDefault[sizeof stHead.szDefault - 1] = '\0';
  const uint32_t ulHeadSections = KSBF_fn_ulReadU32(&stFile);
  KSBF_fn_vSkip(8, &stFile); // the two placeholder words
  // The searches use the head's count: it must be the array's.
  if (ulHeadSections != ulSections) fn_vFatalError("BINARY", "COUNT", a_cFile);

  // The arrays are sized with sizeof because the structures hold pointers where the file has
  // 4-byte offsets.
  stDictionarySection *a_stSections = static_cast<stDictionarySection *>(
      fn_p_vAllocOrDie(static_cast<size_t>(ulSections) * sizeof(stDictionarySection)));
  stDictionaryEntry *a_stEntries =
      static_cast<stDictionaryEntry *>(fn_p_vAllocOrDie(static_cast<size_t>(ulEntries) * sizeof(stDictionaryEntry)));

  // The entry array is already allocated, though still unread, so sections can point into it. With
  // 7 entries, a first index of 4 and a count of 3 pass; 5 and 3 do not.
  for (uint32_t i = 0; i < ulSections; ++i) {
    stDictionarySection &stSection = a_stSections[i];
    stSection.ulEntryCount = KSBF_fn_ulReadU32(&stFile);
    KSBF_fn_vRead(stSection.a_cName, C_ulDicNameSize, &stFile);
    const uint32_t ulDefault = KSBF_fn_ulReadU32(&stFile);
    const uint32_t ulFirst = KSBF_fn_ulReadU32(&stFile);
    // Mend: offsets and counts from the file are checked, in 64 bits, before use.
    if (ulDefault >= ulPoolSize || static_cast<uint64_t>(ulFirst) + stSection.ulEntryCount > ulEntries)
      fn_vFatalError("BINARY", "RELOC", a_cFile);
    stSection.szDefault = p_cPool + ulDefault;
    stSection.p_stFirstEntry = a_stEntries + ulFirst;
  }
  for (uint32_t i = 0; i < ulEntries; ++i) {
    stDictionaryEntry &stEntry = a_stEntries[i];
    KSBF_fn_vRead(stEntry.a_cKey, C_ulDicNameSize, &stFile);
    const uint32_t ulText = KSBF_fn_ulReadU32(&stFile);
    if (ulText >= ulPoolSize) fn_vFatalError("BINARY", "RELOC", a_cFile);
    stEntry.szText = p_cPool + ulText;
  }
  KSBF_fn_vClose(&stFile);

  std::memcpy(p_stDictionary->a_ucUnused, stHead.a_ucUnused, sizeof stHead.a_ucUnused);
  std::memcpy(p_stDictionary->szDefault, stHead.szDefault, sizeof stHead.szDefault);
  p_stDictionary->p_stSections = a_stSections;
  p_stDictionary->p_stEntries = a_stEntries;
  p_stDictionary->ulSectionCount = ulSections;
  // Installed last, so a lookup made through the pointer finds the fields already filled.
  if (p_stDictionary == &DIC_ERR) g_p_fnErrorTextLookup.store(DIC_fn_bErrorTextLookup);
}

// The result points into the dictionary's own storage or is a constant empty text; the caller must
// not free it.
const char *DIC_fn_szGetText(const stDictionary *p_stDictionary, const char *szSection, const char *szKey) {
  bool bEntry;
  return fn_szLookup(p_stDictionary, szSection, szKey, &bEntry);
}

void DIC_fn_vGetText(const stDictionary *p_stDictionary, const char *szSection, const char *szKey,
                     const stErrorArg *a_stArgs, size_t ulArgCount, char *szOut, size_t ulOutSize) {
  if (szOut == nullptr || ulOutSize == 0) return;
  bool bEntry;
  const char *szText = fn_szLookup(p_stDictionary, szSection, szKey, &bEntry);
  if (bEntry && a_stArgs != nullptr) {
    // Mend: a text from a file is filled by our own formatter, never handed to printf.
    char a_cFormatted[1024];
    // Formatting into a local buffer first means szOut is written only after the arguments have
    // been read.
    fn_ulFormatErrorText(a_cFormatted, sizeof a_cFormatted, szText, a_stArgs, ulArgCount);
    fn_vCopyCut(szOut, ulOutSize, a_cFormatted);
    return;
  }
  fn_vCopyCut(szOut, ulOutSize, szText);
}

// True means only that DIC_ERR is loaded: an unknown section or key still succeeds, with a default
// text.
bool DIC_fn_bErrorTextLookup(const char *szSection, const char *szKey, char *szOut, size_t ulOutSize) {
  if (DIC_ERR.ulSectionCount == 0 || szOut == nullptr || ulOutSize == 0) return false;
  fn_vCopyCut(szOut, ulOutSize, DIC_fn_szGetText(&DIC_ERR, szSection, szKey));
  return true;
}
