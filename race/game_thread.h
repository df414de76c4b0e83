// The game thread's body and the one-time initialisation of the game.
#pragma once
#include <cstdint>

#include "core/mmg.h"

// The game's static memory blocks by number (block 2 belongs to the loading screen).
extern stMemoryBlock g_a_stMemoryBlocks[C_ucGameNbBlocks];
// Camera tuning of one view type: two offsets, an angle and a field of view.
extern int32_t g_a_lCameraTuning[4];

void fn_vPlayIntro();
void fn_vPlayEnding();
void fn_vInitMemoryBlocks();
void fn_vInitGameOnce();
void fn_vInitInputAndSound();
void fn_vResetRaceSettings();
void fn_vInitPlayerSetupTable();
void fn_vClearLowKeyStates();
void fn_vReadCameraTuning();
// The game log (ZARN_GAME_LOG): key changes seen once a pass, the first player's car
// (speed and steering) whenever its pedals or steering keys change and once a second in a
// race, his completed laps ("race player laps <n>") at each change, "race results shown" when
// the ending screen's results board comes up, and the player's quit.
void fn_vTraceGameKeys();
void fn_vTracePlayerCar();
void fn_vTraceGameQuit();
// "intro over": the intro picture's wait has ended and the menus take over.
void fn_vTraceIntroEnd();
// One line of the game log as it stands (nothing while the game log is off).
void fn_vTraceLine(const char *szLine);
// The game log's line of the menu page on screen ("menu page <id> <menu file>"), once per
// change, written once a menu frame showing it has been presented; lPageId -1 while no page
// is shown.
void fn_vTraceMenuPage(int32_t lPageId, const char *szMenuFile);
// The game log's line of a launched race: its circuit file, laps, cars and human players.
void fn_vTraceRaceLaunch();
// Warnings of the game module (codes 8, 9, 10).
void fn_vRaiseGameError(int32_t lCode);
// Default player controls and names, ini volumes, detail defaults.
void fn_vSetDefaultPlayerControls();
void fn_vReadVolumesFromIni();
void fn_vSetDetailDefaults(const char *szFile);
extern int32_t g_lMusicVolume;
extern int32_t g_lSoundFxVolume;

// Detail defaults: the projection constant and two values nothing reads.
extern int32_t g_lProjectionConstant;
extern int32_t g_a_lDetailSpare[2];
// The race-setting value and the time-attack counter set with the player defaults; a time
// attack sets the counter aside at its launch and puts it back at its end.
extern int32_t g_lRaceSetting;
extern int32_t g_lTimeAttackCounter;
extern int32_t g_lSavedTimeAttackCounter;
void fn_vSetTimeAttackCounterAside();
void fn_vRestoreTimeAttackCounter();
