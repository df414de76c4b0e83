// Shared set-up of the projection and drawing tests: the viewports of a 640x480 screen,
// near distance 1.0, the default field of view and far distance, viewport 0 selected.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "race/race_pending.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/transform.h"
#include "render/view_distance.h"
#include "render/viewport.h"

inline void TST_fn_vSetUpProjection(int32_t lWidth = 640, int32_t lHeight = 480) {
  fn_vInitMathTables();
  g_lViewType = 0;
  g_ucSubPixelSnap = 0;
  g_lFarDistance = C_lFarDistanceMax;
  fn_vSetScreenSize(lWidth, lHeight);
  g_lNearDistance = C_rOne;
  g_lFieldOfView = C_lDefaultFieldOfView;
  fn_vInitViewports(lWidth, lHeight);
  fn_vResetViewports(lWidth, lHeight);
  // As the display set-up does: the near plane, then the field of view on viewport 0.
  fn_vSetNearDistance(C_rOne, 0);
  fn_vSetFieldOfView(C_lDefaultFieldOfView, 0);
  fn_vSelectViewport(0);
}

// A camera at the origin looking along +z (identity axes).
inline stTransform TST_fn_stIdentityCamera() {
  stTransform st{};
  fn_vSetIdentityMatrix(&st.stOrientation);
  return st;
}

constexpr int32_t R(double d) { return (int32_t)(d * 65536.0); }
