// Stand-ins for the menu system until it is built.
//
// The engine's memory blocks, error modules and menu folder; the menu function dictionary
// (a table a test may point at); the action executor, which records the verbs it is given,
// runs a Call's function with the acting object and counts a GoTo, GoBack or Exit as the
// end of the page.
//
// The menu engine answers the game-state machine as a player would: the first frame
// after the menus start chooses a single race from the ini race settings
// ("Z9TMP_CIRCUIT", "Z9TMP_NBCONC", "Z9TMP_NBTOURS", the first player's car model) and
// clicks "race"; after the last race it clicks "quit". The circuit list holds the
// chosen circuit only.
#include "menus/menus_pending.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/erm.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "core/shell.h"
#include "menus/circuit_entry.h"
#include "menus/menu_script_reader.h"
#include "menus/menu_services.h"
#include "platform/plat_profile.h"
#include "race/competitor.h"
#include "race/game_state.h"
#include "race/race_state.h"
#include "race/roster.h"

stCircuitEntry g_a_stCircuitEntries[C_lNbMaxCircuitEntries];
int32_t g_lSelectedCircuit;
uint8_t g_ucMenuExitCode = 1;
uint8_t g_ucMenuTrajectoryOption;
uint8_t g_a_ucMenuSpeedUnit[2];
uint8_t g_a_ucMenuAutomaticGearbox[2] = {1, 1};
int32_t g_lPendingMenuStarts;
int32_t g_lPendingMenuFrames;
int32_t g_lPendingRacesChosen;
int32_t g_lPendingMenuRaces = 1;
int32_t g_lPendingMenuHumans = 1;

namespace {

bool g_bMenusOpen;
bool g_bClickSent;

// The race the menus would set up: counts, circuit, grid with the player at the back.
void fn_vChooseRace() {
  char szCircuit[64];
  PLT_fn_ulGetProfileString("Z9", "Z9TMP_CIRCUIT", g_szCircuitFile[0] ? g_szCircuitFile : "Ovalia.lev", szCircuit,
                            sizeof szCircuit, g_szIniFile);
  if (char *p_cDot = std::strrchr(szCircuit, '.')) *p_cDot = 0;
  std::memset(g_a_stCircuitEntries, 0, sizeof g_a_stCircuitEntries);
  std::snprintf(g_a_stCircuitEntries[0].szName, sizeof g_a_stCircuitEntries[0].szName, "%.31s", szCircuit);
  g_lSelectedCircuit = 0;
  long lComputers = PLT_fn_lGetProfileInt("Z9", "Z9TMP_NBCONC", 21, g_szIniFile);
  long lLaps = PLT_fn_lGetProfileInt("Z9", "Z9TMP_NBTOURS", 3, g_szIniFile);
  const long lHumans = g_lPendingMenuHumans > 0 ? 1 : 0;
  const long lMaxComputers = g_lNbRosterDrivers - lHumans;
  if (lComputers < 0) lComputers = 0;
  if (lComputers > lMaxComputers) lComputers = lMaxComputers;
  if (lComputers > C_lNbMaxCompetitors - lHumans) lComputers = C_lNbMaxCompetitors - lHumans;
  if (lLaps < 1) lLaps = 1;
  g_a_stCircuitEntries[0].lLaps = static_cast<int32_t>(lLaps);
  g_lNbHumans = g_lPendingMenuHumans > 0 ? 1 : 0;
  g_lNbComputerDrivers = static_cast<int32_t>(lComputers);
  g_lNbLaps = static_cast<int32_t>(lLaps);
  g_lNbCompetitors = g_lNbHumans + g_lNbComputerDrivers;
  g_lNbRaceHumans = g_lNbHumans;
  g_lNbRaceComputers = g_lNbComputerDrivers;
  g_ucGameMode = 1;
  g_lRaceLengthPercent = 100;
  // The player's grid slot holds the roster driver of his car model, at the back.
  for (stGridSlot &s : g_a_stGridSlots) s = stGridSlot{nullptr, -1, C_ucGridEmpty, {}};
  char szModel[64];
  PLT_fn_ulGetProfileString("Z9", "Z9TMP_KEY_PMODELE0", g_a_stPlayerSetup[0].szCarModel, szModel, sizeof szModel,
                            g_szIniFile);
  stRosterDriver *p_stPlayer = g_lNbRosterDrivers > 0 ? &g_a_stRosterDrivers[0] : nullptr;
  for (int32_t d = 0; d < g_lNbRosterDrivers; ++d)
    if (std::strcmp(g_a_stRosterDrivers[d].szCarModel, szModel) == 0) p_stPlayer = &g_a_stRosterDrivers[d];
  g_lPlayerGridSlot[0] = g_lNbHumans > 0 ? 0 : -1;
  if (g_lNbHumans > 0) {
    g_a_stGridSlots[0].p_stRosterDriver = p_stPlayer;
    g_a_stGridSlots[0].ucState = C_ucGridHuman;
    g_a_stGridSlots[0].lGridPosition = g_lNbCompetitors;
  }
  fn_vBuildStartingGrid();
  g_lNbLaps = g_lRaceLaps;
  ++g_lPendingRacesChosen;
}

} // namespace

void Menu_fn_vResetState() {
  g_ucMenuExitCode = 1;
  Menu_fn_vResetScriptState();
}

stMemoryBlock g_stMenuScriptBlock;
uint8_t g_ucMenuScriptModuleId = ERM_C_ucNotRegistered;
uint8_t g_ucMenuEngineModuleId = ERM_C_ucNotRegistered;
char g_szMenuFolder[C_ulMenuPathSize];
uint32_t g_ulMenuPageSerial;

void Menu_fn_vCreateMemoryBlocks() {
  if (g_stMenuScriptBlock.p_ucBegin == nullptr) MEM_fn_vCreateBlock(&g_stMenuScriptBlock, C_ulMenuScriptBlockSize);
  if (g_ucMenuScriptModuleId == ERM_C_ucNotRegistered) Erm_fn_vInitModuleId(&g_ucMenuScriptModuleId);
  if (g_ucMenuEngineModuleId == ERM_C_ucNotRegistered) Erm_fn_vInitModuleId(&g_ucMenuEngineModuleId);
}

namespace {
const stMenuFunctionEntry a_stNoFunctions[1] = {{nullptr, ""}};
} // namespace
const stMenuFunctionEntry *g_p_stPendingMenuFunctions = a_stNoFunctions;

tdpfnMenuFunction Menu_fn_p_fnFindFunction(const char *szName) {
  for (const stMenuFunctionEntry *p_st = g_p_stPendingMenuFunctions; p_st->p_fnFunction != nullptr; ++p_st)
    if (std::strcmp(p_st->szName, szName) == 0) return p_st->p_fnFunction;
  return nullptr;
}

std::vector<stMenuAction> g_a_stPendingActionsRun;

void Menu_fn_vExecuteAction(const stMenuAction *p_stAction, stMenuObject *p_stActing) {
  if (p_stAction == nullptr || p_stActing == nullptr || p_stAction->ucVerb < 1 || p_stAction->ucVerb > 19) return;
  g_a_stPendingActionsRun.push_back(*p_stAction);
  if (p_stAction->ucVerb == eMenuVerbCall && p_stAction->p_fnCall != nullptr) p_stAction->p_fnCall(p_stActing);
  if (p_stAction->ucVerb == eMenuVerbGoTo || p_stAction->ucVerb == eMenuVerbGoBack ||
      p_stAction->ucVerb == eMenuVerbExit)
    ++g_ulMenuPageSerial;
}
uint8_t fn_ucGetMenuInput(int32_t) { return 0; }

bool Menu_fn_bInit(const char *, const char *, const char *) {
  ++g_lPendingMenuStarts;
  g_bMenusOpen = true;
  g_bClickSent = false;
  return true;
}

void Menu_fn_vClose() { g_bMenusOpen = false; }

// The first frame of the menus clicks: "race" while races remain, else "quit".
void Menu_fn_vDisplayFrame() {
  ++g_lPendingMenuFrames;
  if (!g_bMenusOpen || g_bClickSent) return;
  g_bClickSent = true;
  g_ucMouseButtons.fetch_or(C_ucMouseLeftEvent);
}

void Menu_fn_vMouseMove(int32_t, int32_t) {}
void Menu_fn_vMouseButtonDown(int32_t, int32_t) {}

void Menu_fn_vMouseButtonUp(int32_t, int32_t) {
  if (g_lPendingRacesChosen < g_lPendingMenuRaces) {
    fn_vChooseRace();
    g_ucMenuExitCode = 2;
  } else {
    g_ucMenuExitCode = 3;
  }
}

uint32_t fn_ulPlayerRowFlags(int32_t lRow) { return lRow < g_lNbHumans ? 1u : 0u; }
// The stand-in's race has one human player, or none when a test asks for none.
int32_t fn_lMenuHumanPlayers() { return g_lPendingMenuHumans > 0 ? 1 : 0; }
