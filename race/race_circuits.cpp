// The circuit table, the race circuit list and the circuit entries the race reads.
#include "race/race_circuits.h"

#include <cstdio>
#include <cstring>

#include "core/error.h"
#include "core/ksbf.h"
#include "core/settings.h"
#include "menus/circuit_entry.h"
#include "platform/plat_path.h"
#include "sim/object3d.h"

// Loads the circuit table from its file and turns the race circuit list into the entries a race
// reads. The reader fills the descriptors and their count; the list holds pointers into that
// table, so reading the table again changes what they point at. The fill step then copies key
// name, laps and lap length out by value.
stCircuitDesc g_a_stCircuitDesc[C_lNbMaxCircuits];
int32_t g_lNbCircuits;
stCircuitDesc *g_a_p_stRaceCircuits[C_lNbMaxCircuits];
int32_t g_lNbRaceCircuits;
uint8_t g_ucBendType;
// The circuit entries the race reads: the launch fills them from the race circuit list.
stCircuitEntry g_a_stCircuitEntries[C_lNbMaxCircuitEntries];
int32_t g_lSelectedCircuit;

namespace {

// A text of the file into a field of its size, refused when it does not fit.
void fn_vReadCircuitText(char *szField, size_t ulSize, stKSBFFile *p_stFile) {
  char szText[C_ulKsbfStringSize];
  KSBF_fn_vReadString(szText, p_stFile);
  // The end mark needs a byte too: in a 32-byte field 31 characters pass and 32 are refused.
  if (std::strlen(szText) >= ulSize) fn_vBadFile(p_stFile, "READBUF");
  std::memcpy(szField, szText, std::strlen(szText) + 1);
}

// One hit is enough, in the install path or the CD path; an empty path counts as no file.
bool fn_bCircuitTableExists() {
  char szInstall[C_ulSettingPathSize], szCd[C_ulSettingPathSize];
  fn_vBuildDataPaths(C_szCircuitTableFile, szInstall, szCd, eDataKindScripts);
  return (szInstall[0] != '\0' && PLT_fn_bFileExists(szInstall)) || (szCd[0] != '\0' && PLT_fn_bFileExists(szCd));
}

} // namespace

void fn_vReadCircuitTable() {
  for (stCircuitDesc &st : g_a_stCircuitDesc) st = stCircuitDesc{};
  g_lNbCircuits = 0;
  // Tested before opening, so that an absent file just leaves zero circuits, while one that exists
  // but fails to open is fatal.
  if (!fn_bCircuitTableExists()) return;
  stKSBFFile stFile;
  if (KSBF_fn_lOpenFormat(C_szCircuitTableFile, KSBF_eFormatRoster, &stFile) == -1)
    fn_vFatalError("BINARY", "OPEN", C_szCircuitTableFile);
  if (KSBF_fn_ulReadU32(&stFile) != C_ulCircuitTableFormatWord) fn_vBadFile(&stFile, "CHEKSUM");
  const uint32_t ulCount = KSBF_fn_ulReadU32(&stFile);
  // Checked before the loop, since the count bounds the writes into the fixed array.
  if (ulCount > static_cast<uint32_t>(C_lNbMaxCircuits)) fn_vBadFile(&stFile, "WRITBUF");
  for (uint32_t i = 0; i < ulCount; ++i) {
    stCircuitDesc &st = g_a_stCircuitDesc[i];
    st.lId = static_cast<int32_t>(KSBF_fn_ulReadU32(&stFile));
    fn_vReadCircuitText(st.szName, sizeof st.szName, &stFile);
    fn_vReadCircuitText(st.szCountry, sizeof st.szCountry, &stFile);
    fn_vReadCircuitText(st.szKeyName, sizeof st.szKeyName, &stFile);
    st.lLaps = static_cast<int32_t>(KSBF_fn_ulReadU32(&stFile));
    st.rLapLength = static_cast<tdrReal>(KSBF_fn_ulReadU32(&stFile));
    // The words are read unsigned, so one above 0x7FFFFFFF turns negative in the cast and is
    // refused here with zero.
    if (st.lLaps <= 0 || st.rLapLength <= 0) fn_vBadFile(&stFile, "BADVALUE");
  }
  g_lNbCircuits = static_cast<int32_t>(ulCount);
  KSBF_fn_vClose(&stFile);
  KSBF_fn_vSelectVariant(KSBF_eVariantFirst);
}

void fn_vFillCircuitEntriesFromRaceList() {
  const int32_t lNb = g_lNbRaceCircuits < C_lNbMaxCircuitEntries ? g_lNbRaceCircuits : C_lNbMaxCircuitEntries;
  // Leaving before the memset keeps entries already set another way, such as the one
  // fn_vChooseIniRace writes after emptying the list.
  if (lNb <= 0 || g_a_p_stRaceCircuits[0] == nullptr) return;
  std::memset(g_a_stCircuitEntries, 0, sizeof g_a_stCircuitEntries);
  for (int32_t i = 0; i < lNb; ++i) {
    const stCircuitDesc *p_st = g_a_p_stRaceCircuits[i];
    if (p_st == nullptr) continue;
    std::snprintf(g_a_stCircuitEntries[i].szName, sizeof g_a_stCircuitEntries[i].szName, "%s", p_st->szKeyName);
    g_a_stCircuitEntries[i].lLaps = p_st->lLaps;
    g_a_stCircuitEntries[i].rLapLength = p_st->rLapLength;
  }
  g_lSelectedCircuit = 0;
}
