// The player views of a race: the record of each view (the car it follows and the state
// of its camera), loaded into the current-camera globals before the camera or drawing
// code runs for that view and stored back after; binding the human cars to the views,
// switching the followed car, and the drawing of a frame (clear, views, swap).
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stCar;

struct stPlayerView {
  int32_t lFollowed; // the low byte is the competitor index
  stTransform stCamera;
  int32_t lViewType;
  int32_t lCameraMode;
  tdrReal rChaseDistance;
  tdrReal rChaseHeight; // limited to the followed car's ceiling
  int32_t lCameraParam;
  stVector stCameraVector;
  stVector a_stViewPlanes[4];
  int32_t alLoadOnly[2];
  int32_t alCameraState[3]; // state word, previous mode, previous type
  stTransform stPrevious;
  stVector stPrevVector;
  tdrReal rSavedHeight, rSavedDistance; // kept while the followed car has no ceiling
};

constexpr int32_t C_lNbPlayerViews = 2;
extern stPlayerView Table_Joueurs[C_lNbPlayerViews];
// Flags of fn_vStoreViewCamera.
constexpr int32_t C_lStoreCamera = 1;
constexpr int32_t C_lStoreParameters = 2;

extern uint8_t g_ucCurrentView;
extern int32_t g_lFollowedCompetitor; // competitor of the loaded view
extern int32_t g_lSwapSkipCount;
// The letterbox option: a single view is drawn in the letterbox viewport.
extern uint8_t g_bLetterboxView;
// Frame profiler slot of the views' drawing.
constexpr long C_lViewsProfileSlot = 10;

void fn_vLoadViewCamera(int32_t lView);
void fn_vStoreViewCamera(int32_t lView, int32_t lFlags);
void fn_vAssignPlayerViews();
void fn_vInitViewCamera(int32_t lView);
void fn_vInitFirstPlayerView();
void fn_vUpdateViewCamera();
void fn_vFollowCar(int32_t lCar, int32_t lView, uint8_t ucKey);
int32_t fn_lNextRunningCar(int32_t lCar);
int32_t fn_lPreviousRunningCar(int32_t lCar);
int32_t fn_lRunningCarOrNext(int32_t lCar);
int32_t fn_lRunningCarOrPrevious(int32_t lCar);
// The next race frame clears as after a graphics-mode change: the whole screen, and the
// cockpit starts waiting.
void fn_vForgetClearedGraphicsMode();
void fn_vClearFrame();
// The viewport a view is drawn in: the halves with split screen, else the replay inset
// while a recording plays, the letterbox, or the full screen.
int32_t fn_lViewportOfView(int32_t lView);
// Each view's scene in its viewport, from its camera.
void fn_vDrawRaceViews();
void fn_vSwapFrame();
// The start countdown of the current view while the start sequence runs.
void fn_vDrawViewOverlays();

// The competitor a view follows (-1 for no such view); the view's type; a new type for
// the view's car-bound camera, its parameters stored into the record.
int32_t fn_lViewFollowedCar(int32_t lView);
int32_t fn_lViewType(int32_t lView);
void fn_vSetViewType(int32_t lView, int32_t lType);
// The view type a configured installation starts its races in: the cockpit, or the near
// chase view in both views with split screen.
void fn_vSetStartViewTypes();
// Loads, updates and stores the camera of each view of the race.
void fn_vUpdateRaceViewCameras();
// Each view's camera placed for its car as it stands (race start).
void fn_vPlaceRaceViews();
// The views that follow a car that is put back on the track start again from it.
void fn_vReinitCamerasOfCar(const stCar *p_stCar);
// Skips the next lCount buffer swaps.
void fn_vSkipBufferSwaps(int32_t lCount);
// The competitor index of a car (its place in the car table), -1 for none.
int32_t fn_lCompetitorOfCar(const stCar *p_stCar);
