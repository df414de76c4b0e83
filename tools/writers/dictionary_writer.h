// Text dictionaries (.BMD): sections of keyed texts with defaults, written as
// the block-file stream the game's loader reads.
#pragma once
#include <map>
#include <string>

#include "tools/writers/ksbf_writer.h"

struct stWrtDicSection {
  std::string szDefault;
  std::map<std::string, std::string> a_szTexts; // key -> text, byte order
};
struct stWrtDictionary {
  std::string szDefault;                               // at most 63 characters
  std::map<std::string, stWrtDicSection> a_stSections; // name -> section, byte order
};

// Stream layout, for tests that bend a field: data offsets of the parts.
struct stWrtDicLayout {
  uint64_t ullPool;
  uint64_t ullHead;
  uint64_t ullSections;
  uint64_t ullEntries;
};

// The block-file image; p_stLayout (optional) receives where each part starts.
stWrtKsbf WRT_fn_stBuildDictionary(const stWrtDictionary &stDic, stWrtDicLayout *p_stLayout = nullptr);
// Writes "<base name>.BMD" to a path of its own.
bool WRT_fn_bWriteDictionaryFile(const std::string &szPath, const stWrtDictionary &stDic);

// The texts of the game's three dictionaries (every error and game text in use).
stWrtDictionary WRT_fn_stErrorDictionary();
stWrtDictionary WRT_fn_stGameDictionary();
stWrtDictionary WRT_fn_stMenuDictionary();
