// Start sequence of a race: the grid presentation (the camera of view 0 flies over the
// grid on a smooth path while panels present the circuit and the cars of the rows
// passed), then the start lights (five red lights, one a second, all out together) and
// the countdown that releases the race.
#pragma once
#include <cstdint>

#include "overlay/race_screens.h"

constexpr int32_t C_lNbMaxGridKeys = 26;
constexpr int32_t C_lNbMaxGridSegments = 25;
constexpr float C_fGridKeyStep = 655360.0f; // 10 s
constexpr uint8_t C_ucGridForward = 0xC8;   // up arrow
constexpr uint8_t C_ucGridBackward = 0xD0;  // down arrow

struct stStartSequence {
  int32_t lActive; // 1 running, 2 over or not used
  int32_t lPhase;
  int32_t lLightsLit;
  int32_t lCountdown; // 1 while the race is held
  int32_t lFirstCameraSet;
};
extern stStartSequence g_stStartSequence;
extern stHudChrono g_stStartChrono;

struct stGridPath {
  int32_t lKeys;
  float a_fSegments[C_lNbMaxGridSegments][12]; // per axis a3, a2, a1, a0
  float a_fKeyParam[C_lNbMaxGridKeys];
  int32_t lPosition; // 16.16 s
  int32_t lDirection;
};
extern stGridPath g_stGridPath;

struct stGridPanel {
  int32_t lRequested;
  int32_t lShown;
  int32_t lKind;  // 0 circuit, 1 front row, 2 later rows
  int32_t lPhase; // 0 idle, 1 shown, 2 closing
};
extern stGridPanel g_stGridPanel;

// The figure of the countdown last shown (-1 once released), its start on the wall clock.
extern int32_t g_lCountdownFigure;
extern uint32_t g_ulCountdownStart;
extern char g_szCountdownText[16];

void HAB_fn_vBindStartUpScreen();
void HAB_fn_vResetStartSequence();
void HAB_fn_vResetGridPanels();
int32_t HAB_fn_lUpdateStartLights(int32_t lViewCount);
void HAB_fn_vDrawStartCountdown();
void HAB_fn_vOpenStartLights();
void HAB_fn_vToggleStartLight(int32_t lLight);
void HAB_fn_vDrawStartLights(int32_t lViewCount);
// The sequence chrono, advanced by the fade update.
void HAB_fn_vAdvanceStartChrono();

int32_t HAB_fn_lBuildGridPath();
// Evaluates the path at the current position: point, unit direction; the segment index.
int32_t HAB_fn_lEvalGridPath(float a_fPoint[3], float a_fDirection[3]);
int32_t HAB_fn_lStepGridCamera();
void HAB_fn_vRequestGridPanel(int32_t lRow);
void HAB_fn_vCloseGridPanel(int32_t lRow);
int32_t HAB_fn_lDrawGridPanel();
void HAB_fn_vFillGridCar(int32_t lSlot, int32_t lKind, int32_t lGridPlace);
