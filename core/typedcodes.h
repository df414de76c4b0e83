// Typed codes: key sequences typed on the keyboard that switch hidden features on.
#pragma once
#include <atomic>
#include <cstdint>

void fn_vPrepareTypedCodes();
// Called by the message loop for every accepted key press.
void fn_vRecordTypedKey(uint8_t ucScanCode);
// Checked once per frame: by the video player with sound, and by the race frame.
void fn_vCheckTypedCodesInMenu();
void fn_vCheckTypedCodesInRace();
// Toggles the switch above and shows (or hides) the circuit action for every competitor.
void fn_vToggleOverlayActionForAll();

// Switches set by typed codes and read by the shell.
extern uint8_t g_bGammaKeyEnabled;
extern uint8_t g_bScreenshotKeyEnabled;
// Read by the simulation step; cleared at race start and race end.
extern int32_t g_bCollisionsOff;
// Read by the race overlay (outside split screen).
extern uint8_t g_bShowVersionCaption;
// Read by the video player: three times the usual sound per buffer.
extern int32_t g_bVideoSoundBoost;
// 1 while the second view follows competitor 0; the code sets it from 0 to 1 with the
// request to set view 1 up, which the race frame carries out and clears.
extern uint8_t g_ucSecondViewState;
extern uint8_t g_bSecondViewRequest;
// The overlay action shown to every competitor while set (outside split screen).
extern uint8_t g_bOverlayActionForAll;
// Requests carried out by the race timing (win at once) and the damage model, reliability
// and classification (repair all); they clear them once done.
extern int32_t g_lWinAtOnceCar; // the car that wins at once, -1 none
extern uint8_t g_bWinAtOnceChampionship;
extern uint8_t g_bRepairAllCars;

// Race state read by the race check (owned by the race set-up; the race mode byte,
// bits 0-1 split screen and bit 2 network race, is declared with the shell).
extern int32_t g_lNbCompetitors;
extern uint32_t g_ulRaceOptions;

// Length of the history of typed keys, newest first.
constexpr int NB_TYPED_HISTORY = 256;
