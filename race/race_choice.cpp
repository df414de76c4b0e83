// The race the launch runs: the menus' choice, or one from the ini race settings for races
// run without the menus.
#include "race/race_choice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "core/shell.h"
#include "core/typedcodes.h"
#include "menus/circuit_entry.h"
#include "menus/game/menu_circuits.h"
#include "menus/menu_engine.h"
#include "platform/plat_profile.h"
#include "race/competitor.h"
#include "race/game_state.h"
#include "race/race_circuits.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "replay/replay_ghost.h"

namespace {
// Slot 0 becomes the player's, in the roster driver of his car model (the ini's first model,
// else the setup table's), starting from lGridPosition.
void fn_vSeatPlayerOfCarModel(int32_t lGridPosition) {
  char szModel[64];
  PLT_fn_ulGetProfileString("Z9", "Z9TMP_KEY_PMODELE0", g_a_stPlayerSetup[0].szCarModel, szModel, sizeof szModel,
                            g_szIniFile);
  stRosterDriver *p_stPlayer = g_lNbRosterDrivers > 0 ? &g_a_stRosterDrivers[0] : nullptr;
  for (int32_t d = 0; d < g_lNbRosterDrivers; ++d)
    if (std::strcmp(g_a_stRosterDrivers[d].szCarModel, szModel) == 0) p_stPlayer = &g_a_stRosterDrivers[d];
  g_lPlayerGridSlot[0] = 0;
  g_a_stGridSlots[0].p_stRosterDriver = p_stPlayer;
  g_a_stGridSlots[0].ucState = C_ucGridHuman;
  g_a_stGridSlots[0].lGridPosition = lGridPosition;
}
} // namespace

void fn_vChooseIniRace(int32_t lPlayers) {
  char szCircuit[64];
  PLT_fn_ulGetProfileString("Z9", "Z9TMP_CIRCUIT", g_szCircuitFile[0] ? g_szCircuitFile : "Ovalia.lev", szCircuit,
                            sizeof szCircuit, g_szIniFile);
  if (char *p_cDot = std::strrchr(szCircuit, '.')) *p_cDot = 0;
  // The ini's circuit, not a list composed in the menus.
  g_lNbRaceCircuits = 0;
  std::memset(g_a_stCircuitEntries, 0, sizeof g_a_stCircuitEntries);
  std::snprintf(g_a_stCircuitEntries[0].szName, sizeof g_a_stCircuitEntries[0].szName, "%.31s", szCircuit);
  g_lSelectedCircuit = 0;
  long lComputers = PLT_fn_lGetProfileInt("Z9", "Z9TMP_NBCONC", 21, g_szIniFile);
  long lLaps = PLT_fn_lGetProfileInt("Z9", "Z9TMP_NBTOURS", 3, g_szIniFile);
  const long lHumans = lPlayers > 0 ? 1 : 0;
  const long lMaxComputers = g_lNbRosterDrivers - lHumans;
  if (lComputers < 0) lComputers = 0;
  if (lComputers > lMaxComputers) lComputers = lMaxComputers;
  if (lComputers > C_lNbMaxCompetitors - lHumans) lComputers = C_lNbMaxCompetitors - lHumans;
  if (lLaps < 1) lLaps = 1;
  // "Z9TMP_GHOSTS": 1 a time attack against the circuit's best ghost, 2 against the
  // player's own best run; the player drives alone (a computer car when there is no player).
  const long lGhosts = PLT_fn_lGetProfileInt("Z9", "Z9TMP_GHOSTS", 0, g_szIniFile);
  if (lGhosts == 1 || lGhosts == 2) {
    g_ulRaceOptions |= C_ulGhostOptionTimeAttack | C_ulGhostOptionGhosts;
    if (lGhosts == 2) g_ulRaceOptions |= C_ulGhostOptionPersonal;
    else g_ulRaceOptions &= ~C_ulGhostOptionPersonal;
    for (int32_t &lChoice : g_a_lGhostChoice) lChoice = 0;
    g_a_lGhostChoice[0] = 1;
    lComputers = lHumans > 0 ? 0 : 1;
  }
  g_a_stCircuitEntries[0].lLaps = static_cast<int32_t>(lLaps);
  g_lNbHumans = lPlayers > 0 ? 1 : 0;
  g_lNbComputerDrivers = static_cast<int32_t>(lComputers);
  g_lNbLaps = static_cast<int32_t>(lLaps);
  g_lNbCompetitors = g_lNbHumans + g_lNbComputerDrivers;
  g_lNbRaceHumans = g_lNbHumans;
  g_lNbRaceComputers = g_lNbComputerDrivers;
  g_ucGameMode = 1;
  g_stRaceOptions.lRaceLength = 100;
  // The player's grid slot holds the roster driver of his car model, at the back.
  for (stGridSlot &s : g_a_stGridSlots) s = stGridSlot{nullptr, -1, C_ucGridEmpty, {}};
  g_lPlayerGridSlot[0] = g_lNbHumans > 0 ? 0 : -1;
  if (g_lNbHumans > 0) fn_vSeatPlayerOfCarModel(g_lNbCompetitors);
  fn_vBuildStartingGrid();
  g_lNbLaps = g_lRaceLaps;
}

void fn_vChooseMenuRace() {
  g_lNbHumans = 1;
  // The player's slot as the menus left it; a race launched before any player was set up
  // (the title's quick race) seats him as the ini race does.
  const int32_t lSlot = g_lPlayerGridSlot[0];
  if (lSlot < 0 || lSlot >= NB_GRID_SLOTS || (g_a_stGridSlots[lSlot].ucState & C_ucGridHuman) == 0 ||
      g_a_stGridSlots[lSlot].p_stRosterDriver == nullptr) {
    for (stGridSlot &s : g_a_stGridSlots) s = stGridSlot{nullptr, -1, C_ucGridEmpty, {}};
    fn_vSeatPlayerOfCarModel(-1);
  }
  if (g_lNbRaceCircuits <= 0 || g_a_p_stRaceCircuits[0] == nullptr) fn_vBuildRaceCircuitList(false);
  int32_t lComputers = g_lNbComputerDrivers;
  const int32_t lMaxComputers = std::min(g_lNbRosterDrivers, C_lNbMaxCompetitors) - g_lNbHumans;
  if (lComputers > lMaxComputers) lComputers = lMaxComputers;
  if (lComputers < 0) lComputers = 0;
  g_lNbComputerDrivers = lComputers;
  g_lNbCompetitors = g_lNbHumans + g_lNbComputerDrivers;
  g_lNbRaceHumans = g_lNbHumans;
  g_lNbRaceComputers = g_lNbComputerDrivers;
  // The grid filled with the computer drivers; the circuit entries, the weather and the
  // laps from the race options.
  fn_vBuildStartingGrid();
  g_lNbLaps = g_lRaceLaps;
}

// ---- races without the menus ----

int32_t g_lStartsWithoutMenus;
int32_t g_lRacesChosenWithoutMenus;

namespace {
bool g_bWithoutMenus;
int32_t g_lRacesWithoutMenus;
int32_t g_lHumansWithoutMenus = 1;
} // namespace

void fn_vRaceWithoutMenus(int32_t lRaces, int32_t lHumans) {
  g_bWithoutMenus = true;
  g_lRacesWithoutMenus = lRaces;
  g_lHumansWithoutMenus = lHumans;
  g_lStartsWithoutMenus = 0;
  g_lRacesChosenWithoutMenus = 0;
}

void fn_vRaceWithMenus() {
  g_bWithoutMenus = false;
  g_lRacesWithoutMenus = 0;
  g_lHumansWithoutMenus = 1;
}

bool fn_bRacesWithoutMenus() { return g_bWithoutMenus; }

void fn_vStartWithoutMenus() {
  ++g_lStartsWithoutMenus;
  if (g_lRacesChosenWithoutMenus < g_lRacesWithoutMenus) {
    ++g_lRacesChosenWithoutMenus;
    g_ucMenuExitCode = 2;
  } else {
    g_ucMenuExitCode = 3;
  }
  g_ucMouseButtons.fetch_or(C_ucMouseLeftEvent);
}

// The menus' race has one human player; races without the menus have one or none.
int32_t fn_lMenuHumanPlayers() { return !g_bWithoutMenus || g_lHumansWithoutMenus > 0 ? 1 : 0; }
