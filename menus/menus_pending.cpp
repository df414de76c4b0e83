// Stand-ins for the menu system until it is built.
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

#include "core/settings.h"
#include "core/shell.h"
#include "menus/circuit_entry.h"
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

void Menu_fn_vResetState() { g_ucMenuExitCode = 1; }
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

void fn_vRaceStartMenuStub() {}
uint32_t fn_ulPlayerRowFlags(int32_t lRow) { return lRow < g_lNbHumans ? 1u : 0u; }
// The stand-in's race has one human player, or none when a test asks for none.
int32_t fn_lMenuHumanPlayers() { return g_lPendingMenuHumans > 0 ? 1 : 0; }
