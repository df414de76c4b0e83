// Text dictionaries.
#include "tools/writers/dictionary_writer.h"

#include <cstring>
#include <vector>

#include "core/dict.h"

namespace {

// The field is zero-filled, so a short name is followed by zeros. A longer name is cut at
// C_ulDicNameSize bytes, and one that fills the field has no terminating zero, so names must
// already differ within that length to stay distinct in the stream.
void fn_vPutName(stWrtKsbf &stFile, const std::string &szName) {
  char a_cField[C_ulDicNameSize] = {};
  std::memcpy(a_cField, szName.data(), szName.size() < C_ulDicNameSize ? szName.size() : C_ulDicNameSize);
  WRT_fn_vKsbfBytes(stFile, a_cField, C_ulDicNameSize);
}

} // namespace

// Works in two steps. The pool, sections and entries are first gathered in memory, because the
// stream gives their counts before the pool and the records hold pool offsets. The parts then go
// out in a fixed order: counts, pool, head, sections, entries.
stWrtKsbf WRT_fn_stBuildDictionary(const stWrtDictionary &stDic, stWrtDicLayout *p_stLayout) {
  // Pool: every text once, zero-terminated; offsets in order of appearance.
  std::string szPool;
  std::map<std::string, uint32_t> a_ulOffset;
  // Returns the pool offset of a text, adding the text when it is new. In the error dictionary
  // "Unknown error." takes offset 0; its 14 characters and zero put the next text at 15. A
  // repeated text gets the offset it already has.
  auto fn_ulText = [&](const std::string &szText) {
    auto it = a_ulOffset.find(szText);
    if (it != a_ulOffset.end()) return it->second;
    const uint32_t ulOffset = static_cast<uint32_t>(szPool.size());
    szPool += szText;
    szPool += '\0';
    a_ulOffset.emplace(szText, ulOffset);
    return ulOffset;
  };
  struct stSec {
    std::string szName;
    uint32_t ulCount, ulDefault, ulFirst;
  };
  std::vector<stSec> a_stSec;
  std::vector<std::pair<std::string, uint32_t>> a_stEnt;
  for (const auto &[szName, stSection] : stDic.a_stSections) {
    // The first-entry index is taken before this section's texts are added, so it points into the
    // one flat entry table. In the error dictionary ERROR holds 12 texts from index 0, and WARNING
    // follows from index 12.
    a_stSec.push_back({szName, static_cast<uint32_t>(stSection.a_szTexts.size()), fn_ulText(stSection.szDefault),
                       static_cast<uint32_t>(a_stEnt.size())});
    for (const auto &[szKey, szText] : stSection.a_szTexts) a_stEnt.emplace_back(szKey, fn_ulText(szText));
  }

  stWrtKsbf stFile = WRT_fn_stNewKsbf(KSBF_eFormatDictionary, 1);
  WRT_fn_vKsbfU32(stFile, static_cast<uint32_t>(a_stSec.size()));
  WRT_fn_vKsbfU32(stFile, static_cast<uint32_t>(a_stEnt.size()));
  WRT_fn_vKsbfU32(stFile, static_cast<uint32_t>(szPool.size()));
  const uint64_t ullPool = stFile.a_ucData.size();
  WRT_fn_vKsbfBytes(stFile, szPool.data(), szPool.size());
  const uint64_t ullHead = stFile.a_ucData.size();
  WRT_fn_vKsbfU32(stFile, 0); // the 4 bytes without use
  char a_cDefault[C_ulDicDefaultSize] = {};
  // At most 63 bytes are copied when the field is 64 long: the last byte is left alone and stays
  // the terminating zero, unlike in the name fields.
  std::memcpy(a_cDefault, stDic.szDefault.data(),
              stDic.szDefault.size() < C_ulDicDefaultSize - 1 ? stDic.szDefault.size() : C_ulDicDefaultSize - 1);
  WRT_fn_vKsbfBytes(stFile, a_cDefault, sizeof a_cDefault);
  // Repeats the section count already written ahead of the pool; both come from a_stSec and must
  // agree.
  WRT_fn_vKsbfU32(stFile, static_cast<uint32_t>(a_stSec.size()));
  WRT_fn_vKsbfU32(stFile, 0);
  WRT_fn_vKsbfU32(stFile, 0);
  const uint64_t ullSections = stFile.a_ucData.size();
  for (const stSec &stS : a_stSec) {
    WRT_fn_vKsbfU32(stFile, stS.ulCount);
    fn_vPutName(stFile, stS.szName);
    WRT_fn_vKsbfU32(stFile, stS.ulDefault);
    WRT_fn_vKsbfU32(stFile, stS.ulFirst);
  }
  const uint64_t ullEntries = stFile.a_ucData.size();
  for (const auto &[szKey, ulText] : a_stEnt) {
    fn_vPutName(stFile, szKey);
    WRT_fn_vKsbfU32(stFile, ulText);
  }
  // These are offsets into a_ucData, noted just before each part was written, so a new field needs
  // no change here as long as it stays inside its part.
  if (p_stLayout != nullptr) *p_stLayout = {ullPool, ullHead, ullSections, ullEntries};
  return stFile;
}

bool WRT_fn_bWriteDictionaryFile(const std::string &szPath, const stWrtDictionary &stDic) {
  return WRT_fn_bWriteKsbf(szPath, WRT_fn_stBuildDictionary(stDic));
}

stWrtDictionary WRT_fn_stErrorDictionary() {
  stWrtDictionary stDic;
  stDic.szDefault = "Unknown text.";
  stWrtDicSection &stError = stDic.a_stSections["ERROR"];
  stError.szDefault = "Unknown error.";
  // Only the arguments every caller passes are asked for.
  stError.a_szTexts = {
      {"BINARY", "The data file %s is damaged or cannot be read."},
      {"MEMORY", "Not enough memory for %s."},
      {"3D", "Error in the 3D data. %s"},
      {"FILEIO", "The file %s cannot be opened, read or saved."},
      {"HARD", "The hardware cannot be initialised. %s"},
      {"LAYOUT", "Error in the screen layout. %s"},
      {"CONC", "Error in the race competitors. %s"},
      {"EVENTS", "Error in the race events. %s"},
      {"MENU", "Error in the menus. %s"},
      {"SECTOR", "Error in the circuit sectors. %s"},
      {"FATAL", "Corvanta Fatal error"},
      {"WARNING", " - Corvanta Warning - "},
  };
  stWrtDicSection &stWarning = stDic.a_stSections["WARNING"];
  stWarning.szDefault = "Warning.";
  stWarning.a_szTexts = {
      {"VIDEO", "The video cannot be played: no sound buffer could be prepared."},
      {"INSCDR", "Please insert Corvanta CD-ROM."},
  };
  return stDic;
}

namespace {
// The result-page texts.
stWrtDicSection fn_stEndRaceSection() {
  // Shared by the game and menu dictionaries, so a text changed here changes in both. RBESTXL
  // takes a %u argument, PBESTLP and TRACK a %s one; a new wording has to keep them.
  stWrtDicSection stEndRace;
  stEndRace.szDefault = "";
  stEndRace.a_szTexts = {
      {"BESTLAP", "Best lap"},      {"BEST3L", "Best 3 laps"},  {"BESTINT", "Best splits"},
      {"CLASST", "Classification"}, {"DESERTD", "Retired"},     {"OVRTIME", "Out of time"},
      {"PAGHOST", "Ghost saved"},   {"RBESTL", "Lap records"},  {"RBESTXL", "Lap records (%u)"},
      {"PBESTLP", "%s best lap"},   {"TA_HOF", "Hall of fame"}, {"TRACK", "Track: %s"},
      {"VIRT1", "Virtual lap 1"},   {"VIRT2", "Virtual lap 2"}, {"YOURBST", "Your best lap"},
  };
  return stEndRace;
}
} // namespace

// Sections may repeat a text at no cost in the pool: "Best lap" is both BSTLAP in CHRONO and
// BESTLAP in ENDRACE, and is stored once.
stWrtDictionary WRT_fn_stGameDictionary() {
  stWrtDictionary stDic;
  stDic.szDefault = "";
  stDic.a_stSections["AFFICH"] = {"", {{"PRANKED", "Ranked"}}};
  stDic.a_stSections["CHRONO"] = {"",
                                  {{"LAP", "Lap"},
                                   {"LAPS", "Laps"},
                                   {"PART", "Split"},
                                   {"BSTLAP", "Best lap"},
                                   {"BSTPART", "Best split"},
                                   {"BSTTOTL", "Best total"},
                                   {"YOURBST", "Your best"}}};
  // The result pages are also said to read the game dictionary: both hold them.
  stDic.a_stSections["ENDRACE"] = fn_stEndRaceSection();
  return stDic;
}

stWrtDictionary WRT_fn_stMenuDictionary() {
  stWrtDictionary stDic;
  stDic.szDefault = "";
  stDic.a_stSections["INFOS"] = {"", {{"PLAYER", "Player"}}};
  stDic.a_stSections["ENDRACE"] = fn_stEndRaceSection();
  return stDic;
}
