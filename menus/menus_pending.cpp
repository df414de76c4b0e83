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
MENU_PENDING_FUNCTION(GetRace)
MENU_PENDING_FUNCTION(GetBeforeRace)
MENU_PENDING_FUNCTION(GetCopyBeforeRaceRace)
MENU_PENDING_FUNCTION(GetCopyRaceBeforeRace)
MENU_PENDING_FUNCTION(GetSymmetryOn)
MENU_PENDING_FUNCTION(SetSymmetryOn)
MENU_PENDING_FUNCTION(GetSymmetryOff)
MENU_PENDING_FUNCTION(SetSymmetryOff)
MENU_PENDING_FUNCTION(GetDamperSteepnessFrontRight)
MENU_PENDING_FUNCTION(SetDamperSteepnessFrontRight)
MENU_PENDING_FUNCTION(GetDamperSteepnessFrontLeft)
MENU_PENDING_FUNCTION(SetDamperSteepnessFrontLeft)
MENU_PENDING_FUNCTION(GetDamperSteepnessRearRight)
MENU_PENDING_FUNCTION(SetDamperSteepnessRearRight)
MENU_PENDING_FUNCTION(GetDamperSteepnessRearLeft)
MENU_PENDING_FUNCTION(SetDamperSteepnessRearLeft)
MENU_PENDING_FUNCTION(GetRollSteepnessFront)
MENU_PENDING_FUNCTION(SetRollSteepnessFront)
MENU_PENDING_FUNCTION(GetRollSteepnessRear)
MENU_PENDING_FUNCTION(SetRollSteepnessRear)
MENU_PENDING_FUNCTION(GetValueSteepnessFrontRight)
MENU_PENDING_FUNCTION(GetValueSteepnessFrontLeft)
MENU_PENDING_FUNCTION(GetValueSteepnessRearLeft)
MENU_PENDING_FUNCTION(GetValueSteepnessRearRight)
MENU_PENDING_FUNCTION(GetValueRollSteepnessRear)
MENU_PENDING_FUNCTION(GetValueRollSteepnessFront)
MENU_PENDING_FUNCTION(SetRace64)
MENU_PENDING_FUNCTION(SetBeforeRace64)
MENU_PENDING_FUNCTION(SetCopyBeforeRaceRace64)
MENU_PENDING_FUNCTION(SetCopyRaceBeforeRace64)
MENU_PENDING_FUNCTION(SetDefault64)
MENU_PENDING_FUNCTION(GetDamperBumpFrontRight)
MENU_PENDING_FUNCTION(SetDamperBumpFrontRight)
MENU_PENDING_FUNCTION(GetDamperBumpFrontLeft)
MENU_PENDING_FUNCTION(SetDamperBumpFrontLeft)
MENU_PENDING_FUNCTION(GetDamperBumpRearLeft)
MENU_PENDING_FUNCTION(SetDamperBumpRearLeft)
MENU_PENDING_FUNCTION(GetDamperBumpRearRight)
MENU_PENDING_FUNCTION(SetDamperBumpRearRight)
MENU_PENDING_FUNCTION(GetDamperReboundRearLeft)
MENU_PENDING_FUNCTION(SetDamperReboundRearLeft)
MENU_PENDING_FUNCTION(GetDamperReboundRearRight)
MENU_PENDING_FUNCTION(SetDamperReboundRearRight)
MENU_PENDING_FUNCTION(GetDamperReboundFrontLeft)
MENU_PENDING_FUNCTION(SetDamperReboundFrontLeft)
MENU_PENDING_FUNCTION(GetDamperReboundFrontRight)
MENU_PENDING_FUNCTION(SetDamperReboundFrontRight)
MENU_PENDING_FUNCTION(GetValueDamperBumpFrontLeft)
MENU_PENDING_FUNCTION(GetValueDamperBumpFrontRight)
MENU_PENDING_FUNCTION(GetValueDamperBumpRearLeft)
MENU_PENDING_FUNCTION(GetValueDamperBumpRearRight)
MENU_PENDING_FUNCTION(GetValueDamperReboundFrontLeft)
MENU_PENDING_FUNCTION(GetValueDamperReboundFrontRight)
MENU_PENDING_FUNCTION(GetValueDamperReboundRearLeft)
MENU_PENDING_FUNCTION(GetValueDamperReboundRearRight)
MENU_PENDING_FUNCTION(SetRace65)
MENU_PENDING_FUNCTION(SetBeforeRace65)
MENU_PENDING_FUNCTION(SetCopyBeforeRaceRace65)
MENU_PENDING_FUNCTION(SetCopyRaceBeforeRace65)
MENU_PENDING_FUNCTION(SetDefault65)
MENU_PENDING_FUNCTION(GetBodyAngleFrontLeftValue)
MENU_PENDING_FUNCTION(SetBodyAngleFrontLeftValue)
MENU_PENDING_FUNCTION(GetBodyAngleFrontRightValue)
MENU_PENDING_FUNCTION(SetBodyAngleFrontRightValue)
MENU_PENDING_FUNCTION(GetBodyAngleFrontLeft)
MENU_PENDING_FUNCTION(GetBodyAngleFrontRight)
MENU_PENDING_FUNCTION(GetBodyAngleRearLeftValue)
MENU_PENDING_FUNCTION(SetBodyAngleRearLeftValue)
MENU_PENDING_FUNCTION(GetBodyAngleRearRightValue)
MENU_PENDING_FUNCTION(SetBodyAngleRearRightValue)
MENU_PENDING_FUNCTION(GetBodyAngleRearLeft)
MENU_PENDING_FUNCTION(GetBodyAngleRearRight)
MENU_PENDING_FUNCTION(GetBodyAngleFrontLeftPlus)
MENU_PENDING_FUNCTION(GetBodyAngleFrontLeftMinus)
MENU_PENDING_FUNCTION(GetBodyAngleRearLeftPlus)
MENU_PENDING_FUNCTION(GetBodyAngleRearLeftMinus)
MENU_PENDING_FUNCTION(GetBodyAngleFrontRightPlus)
MENU_PENDING_FUNCTION(GetBodyAngleFrontRightMinus)
MENU_PENDING_FUNCTION(GetBodyAngleRearRightPlus)
MENU_PENDING_FUNCTION(GetBodyAngleRearRightMinus)
MENU_PENDING_FUNCTION(SetRace66)
MENU_PENDING_FUNCTION(SetBeforeRace66)
MENU_PENDING_FUNCTION(SetCopyBeforeRaceRace66)
MENU_PENDING_FUNCTION(SetCopyRaceBeforeRace66)
MENU_PENDING_FUNCTION(SetDefault66)
MENU_PENDING_FUNCTION(GetGearBoxRatio1)
MENU_PENDING_FUNCTION(SetGearBoxRatio1)
MENU_PENDING_FUNCTION(GetGearBoxRatio2)
MENU_PENDING_FUNCTION(SetGearBoxRatio2)
MENU_PENDING_FUNCTION(GetGearBoxRatio3)
MENU_PENDING_FUNCTION(SetGearBoxRatio3)
MENU_PENDING_FUNCTION(GetGearBoxRatio4)
MENU_PENDING_FUNCTION(SetGearBoxRatio4)
MENU_PENDING_FUNCTION(GetGearBoxRatio5)
MENU_PENDING_FUNCTION(SetGearBoxRatio5)
MENU_PENDING_FUNCTION(GetGearBoxRatio6)
MENU_PENDING_FUNCTION(SetGearBoxRatio6)
MENU_PENDING_FUNCTION(GetValueGear1)
MENU_PENDING_FUNCTION(GetValueGear2)
MENU_PENDING_FUNCTION(GetValueGear3)
MENU_PENDING_FUNCTION(GetValueGear4)
MENU_PENDING_FUNCTION(GetValueGear5)
MENU_PENDING_FUNCTION(GetValueGear6)
MENU_PENDING_FUNCTION(SetRace67)
MENU_PENDING_FUNCTION(SetBeforeRace67)
MENU_PENDING_FUNCTION(SetCopyBeforeRaceRace67)
MENU_PENDING_FUNCTION(SetCopyRaceBeforeRace67)
MENU_PENDING_FUNCTION(SetDefault67)
MENU_PENDING_FUNCTION(GetSteeringAngleValue)
MENU_PENDING_FUNCTION(SetSteeringAngleValue)
MENU_PENDING_FUNCTION(GetSteeringAngle)
MENU_PENDING_FUNCTION(GetSteeringAnglePlus)
MENU_PENDING_FUNCTION(GetSteeringAngleMinus)
MENU_PENDING_FUNCTION(SetRace68)
MENU_PENDING_FUNCTION(SetBeforeRace68)
MENU_PENDING_FUNCTION(SetCopyBeforeRaceRace68)
MENU_PENDING_FUNCTION(SetCopyRaceBeforeRace68)
MENU_PENDING_FUNCTION(SetDefault68)
MENU_PENDING_FUNCTION(GetBrakingDistribution)
MENU_PENDING_FUNCTION(SetBrakingDistribution)
MENU_PENDING_FUNCTION(GetValueBrakingDistribution)
MENU_PENDING_FUNCTION(GetValue100BrakingDistribution)
MENU_PENDING_FUNCTION(SetRace69)
MENU_PENDING_FUNCTION(SetBeforeRace69)
MENU_PENDING_FUNCTION(SetCopyBeforeRaceRace69)
MENU_PENDING_FUNCTION(SetCopyRaceBeforeRace69)
MENU_PENDING_FUNCTION(SetDefault69)
MENU_PENDING_FUNCTION(GetAileronInclineFrontValue)
MENU_PENDING_FUNCTION(SetAileronInclineFrontValue)
MENU_PENDING_FUNCTION(GetAileronInclineFront)
MENU_PENDING_FUNCTION(GetAileronInclineRearValue)
MENU_PENDING_FUNCTION(SetAileronInclineRearValue)
MENU_PENDING_FUNCTION(GetAileronInclineRear)
MENU_PENDING_FUNCTION(GetAileronInclineFrontPlus)
MENU_PENDING_FUNCTION(GetAileronInclineFrontMinus)
MENU_PENDING_FUNCTION(GetAileronInclineRearPlus)
MENU_PENDING_FUNCTION(GetAileronInclineRearMinus)
MENU_PENDING_FUNCTION(SetRace71)
MENU_PENDING_FUNCTION(SetBeforeRace71)
MENU_PENDING_FUNCTION(SetCopyBeforeRaceRace71)
MENU_PENDING_FUNCTION(SetCopyRaceBeforeRace71)
MENU_PENDING_FUNCTION(SetDefault71)
MENU_PENDING_FUNCTION(GetEngineSpeed)
MENU_PENDING_FUNCTION(SetEngineSpeed)
MENU_PENDING_FUNCTION(GetValueEngineSpeed)
MENU_PENDING_FUNCTION(GetEnginePower)
MENU_PENDING_FUNCTION(GetEngineReliability)
MENU_PENDING_FUNCTION(SetRace72)
MENU_PENDING_FUNCTION(SetBeforeRace72)
MENU_PENDING_FUNCTION(SetCopyBeforeRaceRace72)
MENU_PENDING_FUNCTION(SetCopyRaceBeforeRace72)
MENU_PENDING_FUNCTION(SetDefault72)
MENU_PENDING_FUNCTION(GetCaseHeightFront)
MENU_PENDING_FUNCTION(SetCaseHeightFront)
MENU_PENDING_FUNCTION(GetCaseHeightRear)
MENU_PENDING_FUNCTION(SetCaseHeightRear)
MENU_PENDING_FUNCTION(GetValueCaseHeightFront)
MENU_PENDING_FUNCTION(GetValueCaseHeightRear)
MENU_PENDING_FUNCTION(SetRace73)
MENU_PENDING_FUNCTION(SetBeforeRace73)
MENU_PENDING_FUNCTION(SetCopyBeforeRaceRace73)
MENU_PENDING_FUNCTION(SetCopyRaceBeforeRace73)
MENU_PENDING_FUNCTION(SetDefault73)
MENU_PENDING_FUNCTION(GetStopLengthFrontRight)
MENU_PENDING_FUNCTION(SetStopLengthFrontRight)
MENU_PENDING_FUNCTION(GetStopLengthFrontLeft)
MENU_PENDING_FUNCTION(SetStopLengthFrontLeft)
MENU_PENDING_FUNCTION(GetStopLengthRearRight)
MENU_PENDING_FUNCTION(SetStopLengthRearRight)
MENU_PENDING_FUNCTION(GetStopLengthRearLeft)
MENU_PENDING_FUNCTION(SetStopLengthRearLeft)
MENU_PENDING_FUNCTION(GetValueStopLengthFrontRight)
MENU_PENDING_FUNCTION(GetValueStopLengthFrontLeft)
MENU_PENDING_FUNCTION(GetValueStopLengthRearRight)
MENU_PENDING_FUNCTION(GetValueStopLengthRearLeft)
MENU_PENDING_FUNCTION(SetRace74)
MENU_PENDING_FUNCTION(SetBeforeRace74)
MENU_PENDING_FUNCTION(SetCopyBeforeRaceRace74)
MENU_PENDING_FUNCTION(SetCopyRaceBeforeRace74)
MENU_PENDING_FUNCTION(SetDefault74)
#undef MENU_PENDING_FUNCTION
// clang-format on
