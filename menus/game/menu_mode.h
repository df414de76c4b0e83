// The menu functions of the game type, game mode, skill level and time-attack pages, of the
// race page 39 (circuit, country, weather, garages, the button that goes on), the texts
// several pages show for the mode (circuit, driver, mode name) and a blinking area. The
// dictionary functions are declared in menus/menu_functions.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/maths.h"
#include "menus/game/menu_circuits.h"
#include "race/race_circuits.h"

struct stMenuObject;
struct stMenuArea;

// After a game-type change: EASY cannot train or play the challenge (single race instead,
// circuits and competitors rebuilt); the race options are reset and the mode texts shown
// again.
void fn_vApplyGameType();
// Calls the Get of the remembered circuit-name, driver-name and mode-text objects.
void fn_vRefreshGameModeTexts();
// Selects the remembered game-mode button of the mode (the buttons of modes 1 to 4, kept by
// their Gets until the page goes) and deselects the other three.
void fn_vSelectGameModeButtons(int32_t lMode);
// Calls the Get of each remembered time-attack object.
void fn_vRefreshTimeAttack();
// Timer callback: asks for a flip of the remembered area's active flag, which the next menu
// frame makes (fn_vApplyLightBlinks, on the game thread).
void fn_vBlinkLightArea();
void fn_vApplyLightBlinks();
// The page whose objects were remembered is gone: forgets them and stops the blinking.
void fn_vForgetGameModeObjects();
// The blinking area and its timer handle (TMR_C_uwFailure while none runs).
extern stMenuArea *g_p_stLightArea;
extern uint16_t g_uwLightTimer;

// ---- conventions shared by the game's menu functions ----

// A RADIO that is the chosen one of its group.
bool GM_fn_bChosenRadio(const stMenuObject *p_stObject);
// A RADIO Get: selected when the setting holds the button's constant.
void GM_fn_vShowRadio(stMenuObject *p_stObject, bool bSelected);
// A fixed-choice Get: SetSelected(s) then SetSelectable(0).
void GM_fn_vShowFixedChoice(stMenuObject *p_stObject, int32_t lShown);
// INST.ST.OBJECT Set: the current instance's text looked up in the names (closed by an
// empty name); its code (codes closed by 0xFF) stored. Nothing for a text not in the table.
void GM_fn_vSetFromInstanceName(stMenuObject *p_stObject, const char *const *a_szNames, const uint8_t *a_ucCodes,
                                uint8_t *p_ucSetting);
// INST.ST.OBJECT Get: the instance bearing the code's name becomes current.
void GM_fn_vShowInstanceName(stMenuObject *p_stObject, const char *const *a_szNames, const uint8_t *a_ucCodes,
                             uint8_t ucSetting);
// Calls the object's Get when the object and its Get exist.
void GM_fn_vRefreshObject(stMenuObject *p_stObject);
// Copies the text in capitals ('a'-'z' only), bounded by the buffer.
void GM_fn_vCopyUpper(char *szOut, size_t ulSize, const char *szIn);
// Writes the kept race choices (mode, opponents, race length, weather) and the driving
// options to the ini file; reads them back at start-up (a value out of range keeps the
// default).
void GM_fn_vKeepRaceChoices();
void GM_fn_vKeepDrivingOptions();
void GM_fn_vReadKeptChoices();

// ---- services of other subsystems ----

// The network lobby (net/multi_state.cpp).
extern uint8_t g_bInNetworkSession;
bool MULTI_fn_bIsMaster();
