// Text dictionaries (.BMD): named sections of keyed texts with defaults,
// looked up by binary search. A missing section or key gives the nearest
// default; an unloaded dictionary gives the empty text.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/error.h"

constexpr size_t C_ulDicNameSize = 8;
constexpr size_t C_ulDicDefaultSize = 64;
// Sizes in the file.
constexpr size_t C_ulDicHeadSize = 80;
constexpr size_t C_ulDicSectionSize = 20;
constexpr size_t C_ulDicEntrySize = 12;

struct stDictionaryEntry {
  char a_cKey[C_ulDicNameSize]; // zero-padded, not terminated when 8 long
  const char *szText;
};

struct stDictionarySection {
  uint32_t ulEntryCount;
  char a_cName[C_ulDicNameSize];
  const char *szDefault;
  stDictionaryEntry *p_stFirstEntry;
};

struct stDictionary {
  uint8_t a_ucUnused[4];
  char szDefault[C_ulDicDefaultSize];
  uint32_t ulSectionCount; // 0: not loaded
  stDictionarySection *p_stSections;
  stDictionaryEntry *p_stEntries;
};

// The three dictionaries of the process.
extern stDictionary DIC_ERR;
extern stDictionary DIC_GAM;
extern stDictionary DIC_MNU;
constexpr const char *C_szDicErrFile = "DIC_ERR";
constexpr const char *C_szDicGamFile = "DIC_GAM";
constexpr const char *C_szDicMnuFile = "DIC_MNU";

// Loads "<base name>.BMD" from the language's dictionary folder, in the caller's
// current memory mode. Loading DIC_ERR plugs it into the error boxes.
void DIC_fn_vLoad(stDictionary *p_stDictionary, const char *szBaseName);
// Copies the text into szOut (ulOutSize bytes, cut at a character boundary when too
// long); with arguments an entry's text is a format (defaults are not), filled as
// the error boxes fill theirs: a text from a file never acts as a printf format.
void DIC_fn_vGetText(const stDictionary *p_stDictionary, const char *szSection, const char *szKey,
                     const stErrorArg *a_stArgs, size_t ulArgCount, char *szOut, size_t ulOutSize);
template <class... T>
void DIC_fn_vGetTextArgs(const stDictionary *p_stDictionary, const char *szSection, const char *szKey, char *szOut,
                         size_t ulOutSize, const T &...xArgs) {
  const stErrorArg a_stArgs[sizeof...(T) + 1] = {fn_stMakeErrorArg(xArgs)..., stErrorArg{}};
  DIC_fn_vGetText(p_stDictionary, szSection, szKey, a_stArgs, sizeof...(T), szOut, ulOutSize);
}
// The text inside the dictionary, never NULL.
const char *DIC_fn_szGetText(const stDictionary *p_stDictionary, const char *szSection, const char *szKey);
// The error boxes' lookup into DIC_ERR (raw text); false while it is not loaded.
bool DIC_fn_bErrorTextLookup(const char *szSection, const char *szKey, char *szOut, size_t ulOutSize);
