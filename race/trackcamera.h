// Trackside cameras and camera sets: each car keeps its own entry in every set; a set's
// cameras hand a car on by distance or at trigger lines with the "Camera Vue" action.
// Set 3 stands for the car-bound cameras. The trackside placements (camera mode 1).
#pragma once
#include <cstdint>

#include "core/maths.h"
#include "race/competitor.h"
#include "sim/circuit.h"

struct stMeca;
struct stEventAction;

// Trackside kinds (the view type of camera mode 1).
constexpr int32_t C_lTrackFixed = 0;
constexpr int32_t C_lTrackZoom = 1;
constexpr int32_t C_lTrackPresentation = 2;
// The car-bound cameras as a set.
constexpr int32_t C_lCarBoundCameraSet = 3;
constexpr int32_t C_lZoomFieldOfViewMax = 400000;
constexpr int32_t C_lZoomFieldOfViewMin = 30000;

extern int32_t g_a_lCarCameraEntry[C_lNbMaxCompetitors][C_lNbCameraSets];
extern stTrackCamera *g_a_p_stCarTrackCamera[C_lNbMaxCompetitors][C_lNbCameraSets];
extern int32_t g_lCurrentCameraSet;
extern int32_t g_lRequestedCameraSet;
extern uint8_t g_bCameraSetPending;
extern int32_t g_lSavedCameraMode; // -1: no car-bound camera remembered
extern int32_t g_lSavedViewType;
extern int32_t g_lSavedFieldOfView;
// Written every frame of the grid presentation by the start sequence.
extern stTransform g_stPresentationCamera;

void fn_vBuildTVCameraMatrix(tdrReal rAngle1, tdrReal rAngle2, tdrReal rAngle3, int32_t lCamera);
void fn_vResetCarTrackCameras();
int32_t fn_lRequestCameraSet(int32_t lSet);
int32_t fn_lCurrentCameraSet();
// Forgets the remembered car-bound camera and any waiting set request (race load).
void fn_vForgetCarCamera();
void fn_vUpdateTrackCameras(const stTransform *p_stCamera, int32_t lCompetitor);
void fn_vSwitchTrackCamera(int32_t lSet, int32_t lEntry, int32_t lCompetitor);
int32_t fn_lStepTrackCamera(int32_t lSet, int32_t lCompetitor);
int32_t fn_lNearestTrackCamera(int32_t lSet, int32_t lCompetitor);
void fn_vRememberCarCamera(int32_t lMode, int32_t lType, int32_t lFieldOfView);
void fn_vRecallCarCamera(int32_t *p_lMode, int32_t *p_lType, int32_t *p_lFieldOfView);
void fn_vPlaceTrackCamera(const stMeca *p_stMeca, stTransform *p_stCamera, int32_t lCompetitor);
void fn_vPlaceZoomTrackCamera(const stMeca *p_stMeca, stTransform *p_stCamera, int32_t lCompetitor);
void fn_vPlacePresentationCamera(const stMeca *p_stMeca, stTransform *p_stCamera, int32_t lCompetitor);

// Event action "Camera Vue" (an 8-byte parameter record it does not read).
stEventAction *fn_p_stActionCameraVue(void *p_vParam, void *p_vContext, stEventAction *p_stNode);
