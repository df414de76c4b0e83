// Stand-ins for the menu system until it is built.
//
// The menu function dictionary (a table a test may point at); the action executor, which
// records the verbs it is given, runs a Call's function with the acting object and counts
// a GoTo, GoBack or Exit as the end of the page; the object constructors, the resource
// cache, the graph record and the draw pass, reduced to what the page builder needs.
//
// The game's start of the menus answers the game-state machine as a player would: it
// chooses, when it starts, a single race from the ini race settings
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
#include "race/race_choice.h"
#include "menus/menu_2d.h"
#include "menus/menu_desc_access.h"
#include "menus/menu_engine.h"
#include "menus/menu_script_reader.h"
#include "platform/plat_path.h"
#include "menus/menu_services.h"
#include "platform/plat_profile.h"
#include "race/competitor.h"
#include "race/game_state.h"
#include "race/race_state.h"
#include "race/roster.h"

stCircuitEntry g_a_stCircuitEntries[C_lNbMaxCircuitEntries];
int32_t g_lSelectedCircuit;
uint8_t g_ucMenuTrajectoryOption;
uint8_t g_a_ucMenuSpeedUnit[2];
uint8_t g_a_ucMenuAutomaticGearbox[2] = {1, 1};
int32_t g_lPendingMenuStarts;
int32_t g_lPendingRacesChosen;
int32_t g_lPendingMenuRaces = 1;
int32_t g_lPendingMenuHumans = 1;

namespace {
// The sample menu's "Race" button calls the race choice of the ini settings.
void fn_vChooseIniRaceFunction(stMenuObject *) { fn_vChooseIniRace(g_lPendingMenuHumans); }
const stMenuFunctionEntry a_stDefaultFunctions[] = {{fn_vChooseIniRaceFunction, "ChooseIniRace"}, {nullptr, ""}};
} // namespace
const stMenuFunctionEntry *g_p_stPendingMenuFunctions = a_stDefaultFunctions;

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

// The start of the menus makes its choice at once: a race while races remain, else
// quitting; the click it makes hands the choice over at the game's next menu frame.
bool Menu_fn_bInit(const char *, const char *, const char *) {
  ++g_lPendingMenuStarts;
  if (g_lPendingRacesChosen < g_lPendingMenuRaces) {
    fn_vChooseIniRace(g_lPendingMenuHumans);
    ++g_lPendingRacesChosen;
    g_ucMenuExitCode = 2;
  } else {
    g_ucMenuExitCode = 3;
  }
  g_ucMouseButtons.fetch_or(C_ucMouseLeftEvent);
  return true;
}

uint32_t fn_ulPlayerRowFlags(int32_t lRow) { return lRow < g_lNbHumans ? 1u : 0u; }
// The stand-in's race has one human player, or none when a test asks for none.
int32_t fn_lMenuHumanPlayers() { return g_lPendingMenuHumans > 0 ? 1 : 0; }
