// Stand-ins for the menu system until it is built.
//
// The game's menu functions of the menu function dictionary, which record that they were
// called; the object constructors, the resource cache, the graph record and the draw pass,
// reduced to what the page builder needs.
//
// The game's start of the menus answers the game-state machine as a player would: it
// shows one button over the window and clicks it; the click chooses a single race from
// the ini race settings
// ("Z9TMP_CIRCUIT", "Z9TMP_NBCONC", "Z9TMP_NBTOURS", the first player's car model) and
// clicks "race"; after the last race it clicks "quit". The circuit list holds the
// chosen circuit only.
//
// The race circuit list of the circuit pages: its rebuilding records the call.
#include "menus/menus_pending.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/erm.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "core/shell.h"
#include "menus/circuit_entry.h"
#include "menus/game/menu_mode.h"
#include "race/race_choice.h"
#include "menus/menu_2d.h"
#include "menus/menu_desc_access.h"
#include "menus/menu_engine.h"
#include "menus/menu_functions.h"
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
int32_t g_lPendingMenuStarts;
int32_t g_lPendingRacesChosen;
int32_t g_lPendingMenuRaces = 1;
int32_t g_lPendingMenuHumans = 1;

namespace {

// The stand-in's menu: one page whose only object covers the window. The pointer code
// hands it the game's click; its release makes the choice.
constexpr int32_t C_lPendingWidth = 640, C_lPendingHeight = 480;
uint16_t a_uwPendingPixels[C_lPendingWidth * C_lPendingHeight];
stMenuImage s_stPendingImage;
stMenu2DObject s_stPendingSprite;
stMenuObject s_stPendingButton;
stMenuObject *a_p_stPendingObjects[1];
stMenuArea s_stPendingArea;
stMenuArea *a_p_stPendingAreas[1];
stMenuPage s_stPendingPage;

void fn_vPendingPointer(stMenuObject *, int32_t, int32_t) {}

// "race" while races remain, else "quit".
void fn_vPendingRelease(stMenuObject *, int32_t, int32_t) {
  if (g_lPendingRacesChosen < g_lPendingMenuRaces) {
    fn_vChooseIniRace(g_lPendingMenuHumans);
    ++g_lPendingRacesChosen;
    g_ucMenuExitCode = 2;
  } else {
    g_ucMenuExitCode = 3;
  }
}

} // namespace

// The start of the menus shows the stand-in's page and clicks at once; the game's next
// menu frames hand the click over.
bool Menu_fn_bInit(const char *, const char *, const char *) {
  ++g_lPendingMenuStarts;
  g_ucMenuExitCode = 0;
  s_stPendingButton = stMenuObject{};
  s_stPendingButton.lId = 1;
  s_stPendingButton.p_fnMove = fn_vPendingPointer;
  s_stPendingButton.p_fnButtonDown = fn_vPendingPointer;
  s_stPendingButton.p_fnButtonUp = fn_vPendingRelease;
  a_p_stPendingObjects[0] = &s_stPendingButton;
  s_stPendingArea = stMenuArea{};
  s_stPendingArea.lActive = 1;
  s_stPendingArea.lNbObjects = 1;
  s_stPendingArea.a_p_stObjects = a_p_stPendingObjects;
  a_p_stPendingAreas[0] = &s_stPendingArea;
  s_stPendingPage = stMenuPage{};
  s_stPendingPage.lPageId = 1;
  s_stPendingPage.lNbAreas = 1;
  s_stPendingPage.a_p_stAreas = a_p_stPendingAreas;
  s_stPendingImage =
      stMenuImage{static_cast<float>(C_lPendingWidth), static_cast<float>(C_lPendingHeight), 0, a_uwPendingPixels, 0};
  s_stPendingSprite = stMenu2DObject{};
  s_stPendingSprite.ucKind = C_ucMenu2DSprite;
  s_stPendingSprite.p_vData = &s_stPendingImage;
  s_stPendingSprite.stWorld.fX = 0.5f * C_lPendingWidth;
  s_stPendingSprite.stWorld.fY = 0.5f * C_lPendingHeight;
  s_stPendingSprite.lOwnerArea = s_stPendingSprite.lOwnerObject = 0;
  Menu_fn_vClearLayers(g_a_p_stMenuLayers);
  g_a_p_stMenuLayers[0] = &s_stPendingSprite;
  g_p_stMenuCurrentPage = &s_stPendingPage;
  g_ucMouseButtons.fetch_or(C_ucMouseLeftEvent);
  return true;
}

uint32_t fn_ulPlayerRowFlags(int32_t lRow) { return lRow < g_lNbHumans ? 1u : 0u; }
// The stand-in's race has one human player, or none when a test asks for none.
int32_t fn_lMenuHumanPlayers() { return g_lPendingMenuHumans > 0 ? 1 : 0; }

// ---- the game's menu functions: each records its name and the call ----

const char *g_szPendingMenuFunction;
int32_t g_lPendingMenuFunctionCalls;

namespace {
void fn_vPendingMenuFunction(const char *szName) {
  g_szPendingMenuFunction = szName;
  ++g_lPendingMenuFunctionCalls;
}
} // namespace

// clang-format off
#define MENU_PENDING_FUNCTION(NAME) void NAME(stMenuObject *) { fn_vPendingMenuFunction(#NAME); }
MENU_PENDING_FUNCTION(ExtraSoundOption)
MENU_PENDING_FUNCTION(GetExtraSoundOption)
#undef MENU_PENDING_FUNCTION
// clang-format on
