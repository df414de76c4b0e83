// Cockpit screen and lap panels: the instruments of the cockpit view (speed, revs and
// shift lights, gear, fuel, pit limiter, damage marks) and the lap panel of every human
// view (race mode: lap time, laps, place and the gaps at the timing lines; time attack:
// lap time, splits, best lap and the delta to the best).
#pragma once
#include <cstdint>

constexpr int32_t C_lNbCockpitItems = 24;
constexpr int32_t C_lNbMaxCockpitTeams = 16;
enum eCockpitItem : int32_t {
  C_lCkSpeed,
  C_lCkRevCounter,
  C_lCkGear,
  C_lCkPitLed,
  C_lCkFuel,
  C_lCkRevFuel,
  C_lCkFrontWing,
  C_lCkNose,
  C_lCkFrontLeftWheel,
  C_lCkFrontRightWheel,
  C_lCkChassis,
  C_lCkRearLeftWheel,
  C_lCkRearRightWheel,
  C_lCkBackWing,
  C_lCkRadio,
  C_lCkFuelUnit,
  C_lCkRevFuelUnit,
  C_lCkRevUnit,
  C_lCkSpeedUnit,
  C_lCkRevCoef,
  C_lCkRevCLedY1,
  C_lCkRevCLedY2,
  C_lCkRevCLedR1,
  C_lCkRevCLedR2
};
struct stCockpitTexts {
  int32_t a_lText[C_lNbCockpitItems];
};
extern stCockpitTexts g_a_stCockpitTexts[C_lNbMaxCockpitTeams];
extern int32_t g_a_lRaceModePanelOn[2];
extern int32_t g_lTimeAttackViewType;
extern uint8_t g_ucReplayRevLeds;

void HAB_fn_vBindCockpitScreen();
void HAB_fn_vBindCockpitTexts(int32_t lTeam);
void HAB_fn_vDrawCockpitInstruments(int32_t lCompetitor, int32_t lViewport);
void HAB_fn_vDrawPartDamage(int32_t lText, int32_t lViewport, uint8_t ucLevel);
void HAB_fn_vDrawLapPanel(int32_t lCompetitor, int32_t lViewport);
void HAB_fn_vDrawRaceModePanel(int32_t lCompetitor, int32_t lViewport);
void HAB_fn_vDrawTimeAttackPanel(int32_t lCompetitor, int32_t lViewport);
void HAB_fn_vPlaceTimeAttackPanel(int32_t lViewport, int32_t bCockpit);
void HAB_fn_vShowRaceGapsIfRace(int32_t lLine, int32_t lCompetitor);
void HAB_fn_vShowRaceGaps(int32_t lLine, int32_t lCompetitor);
void HAB_fn_vShowTimeAttackSplit(int32_t lLine, int32_t lCompetitor);
void HAB_fn_vSetSpeedUnitTexts(int32_t lUnitCode, int32_t lViewport);
void HAB_fn_vEnableRaceModePanel(int32_t lFlag, int32_t lViewport);
void HAB_fn_vResetRaceModePanels();
// The team row of a competitor's cockpit, -1 none.
int32_t HAB_fn_lCompetitorTeam(int32_t lCompetitor);
