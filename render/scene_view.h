// The drawing of one view of a race: the passes of the 3D scene, in order, from a camera
// the view drawing has loaded into the selected viewport.
#pragma once
#include <cstdint>

#include "core/maths.h"

struct stSceneView {
  stTransform stCamera;
  int32_t lView;     // 0 or 1 (split screen)
  int32_t lFollowed; // competitor the view follows: its sector is the current sector
  uint8_t bCockpit;  // the followed car is drawn as the cockpit car
};

// Draws the scene of one view into the current viewport (the caller selected it, set the
// view type, the field of view and the frustum planes of the camera).
void fn_vDrawRaceScene(const stSceneView *p_stView);
