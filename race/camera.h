// Cameras of the race views: the current-camera globals that a view's record is loaded
// into, the view types of the car-bound mode with their parameters, the placements for
// the followed car (rigid, chase, sector, cockpit, pit), the four side planes of the
// view, and the two chase-camera ceiling actions of the event scripts.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stMeca;
struct stEventAction;

// Camera modes: bound to the followed car, or a trackside camera of the camera sets.
constexpr int32_t C_lCameraCarBound = 0;
constexpr int32_t C_lCameraTrackside = 1;

// View types of the car-bound mode.
enum eViewType : int32_t {
  C_lViewRigid = 0,
  C_lViewChase = 1,
  C_lViewSector = 2,
  C_lViewCockpit = 3,
  C_lViewChaseNear = 4,
  C_lViewChaseFar = 5,
  C_lViewChaseLow = 6,
  C_lViewChaseFront = 7,
  C_lViewPit = 8,
  C_lNbViewTypes = 9
};

constexpr int32_t C_lStandardFieldOfView = 110000;
constexpr int32_t C_lChaseFieldOfView = 124000;
// Highest point a chase camera may reach.
constexpr tdrReal C_rCameraCeiling = 0xFA00000; // 4000.0

// The current camera: position and rows right, up, viewing direction.
extern stTransform g_stCamera;
extern int32_t g_lCameraMode;
extern int32_t g_lViewType;
extern tdrReal g_rChaseDistance;
extern tdrReal g_rChaseHeight;
extern int32_t g_lCameraParam;
extern stVector g_stCameraVector; // the chase camera's last target point
// Unit normals of the top, right, bottom and left side planes (the renderer's culling planes).
extern stVector (&g_a_stViewPlanes)[4];
extern int32_t g_lPrevCameraMode;
extern int32_t g_lPrevViewType;
extern int32_t g_lCameraState;
// The previous camera and camera vector of the current view.
extern stTransform g_stPrevCamera;
extern stVector g_stPrevCameraVector;
// Two words a view record hands to the camera and never takes back.
extern int32_t g_a_lCameraLoadOnly[2];

extern uint8_t g_ucCockpitLook; // 2 looks backwards
extern uint8_t g_ucPitSide;     // the pit boxes lie on the car's other side (set by the pit lane)

void fn_vSetCameraView(int32_t lMode, int32_t lType);
void fn_vInitRaceCameras();
void fn_vInitCameraFromCar(const stMeca *p_stMeca);
void fn_vPlaceViewCamera(const stMeca *p_stMeca, int32_t lMode, int32_t lType, stTransform *p_stCamera,
                         int32_t lCompetitor);
void fn_vComputeViewPlanes(const stTransform *p_stCamera);

// The placements of the car-bound view types.
void fn_vPlaceRigidCamera(const stMeca *p_stMeca, stTransform *p_stCamera);
void fn_vPlaceChaseCamera(const stMeca *p_stMeca, stTransform *p_stCamera);
void fn_vPlaceSectorCamera(const stMeca *p_stMeca, stTransform *p_stCamera);
void fn_vPlaceCockpitCamera(const stMeca *p_stMeca, stTransform *p_stCamera);
void fn_vPlacePitCamera(const stMeca *p_stMeca, stTransform *p_stCamera, int32_t lCompetitor);

// Event actions "Camera Plafond" (one whole number: the ceiling) and "Camera Libre".
stEventAction *fn_p_stActionCameraPlafond(void *p_vParam, void *p_vContext, stEventAction *p_stNode);
stEventAction *fn_p_stActionCameraLibre(void *p_vParam, void *p_vContext, stEventAction *p_stNode);
