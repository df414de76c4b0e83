// Services of the race overlay that the race and render code call before the overlay is built:
// the timing panels, the retired list and the finished count of the result screens and
// the on-screen message. The stand-ins in overlay/overlay_pending.cpp record the calls.
// The viewport that shows a car is the HUD elements' (overlay/hud_elements.h).
#pragma once
#include <cstdint>

#include "overlay/hud_elements.h"

int32_t HAB_fn_lQueueTimingPanels(int32_t lPanelKind, int32_t lComp);
void HAB_fn_vShowRaceGapsIfRace(int32_t lPoint, int32_t lComp);
void HAB_fn_vShowTimeAttackSplit(int32_t lPoint, int32_t lComp);
void HAB_fn_vCountFinishedCar();
void HAB_fn_vAddRetiredCar(int32_t lComp, int32_t lLaps);
void HAB_fn_vClearRetiredList();

// The on-screen message and the HUD flags raised by the timing.
extern char g_szHudMessage[256];
extern uint8_t g_bHudMessage;
extern uint8_t g_bHudRecord;
extern uint8_t g_bHudPositionChanged;
extern uint8_t g_bHudLostPosition;
extern uint8_t g_bHudBestLap;

// Calls seen by the stand-ins.
struct stPendingHudCalls {
  int32_t lTimingPanels;
  int32_t lLastPanelKind;
  int32_t lRaceGaps;
  int32_t lTimeAttackSplits;
  int32_t lFinished;
  int32_t lRetired;
  int32_t lLastRetiredCar;
  int32_t lLastRetiredLaps;
  int32_t lRetiredListClears;
};
extern stPendingHudCalls g_stPendingHudCalls;

// The pit-menu choice of a competitor (the car drawing reads the tyre change).
struct stPitMenuChoice {
  int32_t lChangeTyres;
};
void HAB_fn_vGetPitMenuChoice(int32_t lCompetitor, stPitMenuChoice *p_stChoice);
