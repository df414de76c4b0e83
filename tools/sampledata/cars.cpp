// The sample roster, car bank and car set-ups of the installation.
#include <string>

#include "core/settings.h"
#include "overlay/cockpit.h"
#include "race/race_circuits.h"
#include "race/roster.h"
#include "sim/carbank.h"
#include "tools/writers/car_bank_writer.h"
#include "tools/writers/car_model_sample.h"
#include "tools/writers/circuit_sample.h"
#include "tools/writers/circuit_table_writer.h"
#include "tools/writers/cockpit_writer.h"
#include "tools/writers/roster_writer.h"
#include "tools/writers/settings_writer.h"
#include "tools/writers/setup_writer.h"
#include "tools/writers/texture_samples.h"

// The roster's teams, two drivers each (sampledata --teams): at most one per car livery.
int32_t g_lSampleTeams = C_iSampleNbCars;

// The set-up file of a circuit ("<circuit>.CRS"): one racing set-up per driver, all with
// the circuit's wing level; the teams differ a little in power and engine friction.
bool fn_bWriteSampleSetups(const std::string &szInstall, const std::string &szCircuit, eWrtWingLevel eWings) {
  return WRT_fn_bWriteSetupFile(WRT_fn_szDataPath(szInstall, szCircuit + ".CRS", eDataKindVoitures),
                                WRT_fn_a_stFieldSetups(WRT_fn_stSampleRoster(g_lSampleTeams), eWings, true));
}

// Roster of 11 teams (or fewer) and two drivers each, the car bank (the drawn car, a livery
// per team, one model-table record per driver), a cockpit per team and the set-up files of
// the sample circuits.
bool fn_bWriteSampleCars(const std::string &szInstall) {
  const int32_t lDrivers = 2 * g_lSampleTeams;
  stWrtTextureProject stCarTextures = WRT_fn_stSampleCarTextures();
  // The car bank's project names a palette per team of the roster.
  stCarTextures.a_szCarPaletteNames.resize(static_cast<size_t>(g_lSampleTeams));
  stWrtRoster stRoster = WRT_fn_stSampleRoster(g_lSampleTeams);
  stRoster.szCarProject = "CARS";
  // A car model's first word is its team's palette name: the far-car sprites are found by it.
  for (stWrtRosterDriver &stDriver : stRoster.a_stDrivers)
    stDriver.a_szText[3] = stCarTextures.a_szCarPaletteNames[stDriver.ulTeam] + " " + stDriver.a_szText[3];
  if (!WRT_fn_bWriteRoster(WRT_fn_szDataPath(szInstall, C_szRosterFile, eDataKindScripts), stRoster)) return false;
  // The circuit table beside the roster: the sample circuits the menus offer.
  if (!WRT_fn_bWriteCircuitTable(WRT_fn_szDataPath(szInstall, C_szCircuitTableFile, eDataKindScripts),
                                 WRT_fn_a_stSampleCircuitTable()))
    return false;

  stWrtCarBank stBank = WRT_fn_stSampleCarBank(lDrivers, g_lSampleTeams, stRoster.szCarProject);
  stBank.stProject = stCarTextures;
  for (int32_t d = 0; d < lDrivers; ++d) stBank.a_stRecords[d].szName = stRoster.a_stDrivers[d].a_szText[3];
  // The drawn car: closed boxes, shadows, three levels, a livery per team.
  stBank.a_stModels = {WRT_fn_stDrawnCarModel("F1")};
  stBank.a_stSets.clear();
  for (int32_t j = 0; j < g_lSampleTeams; ++j)
    stBank.a_stSets.push_back(WRT_fn_stDrawnCarTextureSet(stBank.a_stModels[0], j));
  if (!WRT_fn_bWriteCarBank(C_szCarBankFile, stBank)) return false;

  // A cockpit picture per team, named after it, each in the team's colour.
  std::vector<stWrtCockpit> a_stCockpits;
  for (int32_t t = 0; t < g_lSampleTeams; ++t)
    a_stCockpits.push_back(WRT_fn_stSampleCockpit(WRT_fn_szSampleTeamName(t),
                                                  static_cast<uint16_t>(0x2000 + 0x1863 * (t % 7) + 0x0010 * t)));
  if (!WRT_fn_bWriteCockpitBank(WRT_fn_szDataPath(szInstall, C_szCockpitBank, eDataKindVoitures), a_stCockpits))
    return false;

  // The oval is taken with the low-drag wings, the Grand Prix circuit with the high-downforce ones.
  return fn_bWriteSampleSetups(szInstall, C_szSampleCircuitName, eWrtWingsLowDrag) &&
         fn_bWriteSampleSetups(szInstall, C_szGrandPrixCircuitName, eWrtWingsHighDownforce);
}
