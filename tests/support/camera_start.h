// The current camera and the human views' records back to their values at the program's
// start. The game keeps them from one race to the next (the chase distance and height the
// cockpit view keeps, the chase target, the followed car of a view no human takes); a test
// that races starts from them as a race run alone in its own process does.
#pragma once
#include "race/camera.h"
#include "race/views.h"

inline void TST_fn_vForgetCurrentCamera() {
  g_stCamera = stTransform{};
  g_lCameraMode = g_lViewType = 0;
  g_rChaseDistance = g_rChaseHeight = 0;
  g_lCameraParam = 0;
  g_stCameraVector = stVector{};
  g_lPrevCameraMode = g_lPrevViewType = g_lCameraState = 0;
  g_stPrevCamera = stTransform{};
  g_stPrevCameraVector = stVector{};
  g_a_lCameraLoadOnly[0] = g_a_lCameraLoadOnly[1] = 0;
  g_ucCockpitLook = 0;
  for (stPlayerView &stV : Table_Joueurs) stV = stPlayerView{};
}
