// The game-state machine: one state byte that the game thread's main loop runs until
// it becomes 0 (quit), the player-setup table and the race defaults of the menus.
#pragma once
#include <cstdint>

// The option panel's entry (g_p_fnGetMenuInfo) and the request values.
#include "snd/src/snd_option_panel.h"

enum eGameState : uint8_t {
  C_ucStateQuit = 0,
  C_ucStateMenuFrame = 1,
  C_ucStateRaceFrame = 2,
  C_ucStateLeftDown = 4,
  C_ucStateLeftUp = 5,
  C_ucStateLaunch = 6,
  C_ucStateEndRace = 7,
  C_ucStateQuitRace = 8,
  C_ucStateLoadMenus = 9,
  C_ucStateRightDown = 11,
  C_ucStateRightUp = 12,
  C_ucStateSoundPanel = 25,
  C_ucStateSoundPanelBack = 26,
};
extern uint8_t g_ucGameState;

constexpr int32_t C_lNbPlayerSetups = 26;
struct stPlayerSetup {
  char szName[64];
  char szName2[64];
  char szCarModel[64];
  int32_t lValue;
  uint8_t ucKind;
  int32_t lNumber;
  int32_t lIndex;
  int32_t lDriver;  // 1 human, 2 computer
  int32_t lControl; // player-control record: 0 or 1 humans, 2 computers
  int32_t lValue2;
};
extern stPlayerSetup g_a_stPlayerSetup[C_lNbPlayerSetups];

// Race defaults kept by the state machine.
extern int32_t g_lNbHumans;
extern int32_t g_lNbComputerDrivers;
extern int32_t g_lNbLaps;
extern int32_t g_lSoundMenuRequest; // 0 none, 1 open the panel, 2 close it, 3 no panel bound
extern uint8_t g_ucSavedGraphicsMode;
// Player devices: 0 keyboard, 1 first joystick, 2 second; and each one's device-kind choice.
extern uint8_t g_a_ucDeviceKindChoice[2];

void fn_vMainGameLoop();
// The start of the loop (ini defaults, players' devices) and one pass over the state.
void fn_vStartGameLoop();
void fn_vGameStatePass();
void fn_vReturnToMenu();
// The state a click in the menus leads to, from the menu exit code and the sound request.
uint8_t fn_ucStateAfterClick(uint8_t ucExitCode, int32_t lSoundRequest);
void fn_vConfigureInput();
void fn_vAssignPlayerDevices();
void fn_vApplyResolutionSetting();
// Table operations.
void fn_vCopyNamesToSecondField();
int32_t fn_lFirstHumanRow();
// The status flags of a player row the race's end reads: bit 0 the row takes part (the
// human rows), bit 2 disqualified (never set).
uint32_t fn_ulPlayerRowFlags(int32_t lRow);
void fn_vBuildCircuitFileName(int32_t lKey);
void fn_szGetCircuitName(int32_t lKey, char *szOut, int32_t lOutSize);
void fn_vSetBudget();
void fn_vSpendBudget(int32_t lAmount);
extern int32_t g_lBudget;
void fn_vRestoreJoystickReadings();
// The moment the intro picture was shown (milliseconds); the first menu load waits
// up to 60 s after it unless Space is down.
extern uint32_t g_ulIntroStartMs;
