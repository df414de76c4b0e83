// A race of the sample installation loaded headless and stopped on the grid (22 computer
// cars), and cameras built for the scene tests: the chase view behind the last car, the
// cockpit of the pole car with its mirrors, and a far view down the grid.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "race/race_choice.h"
#include "platform/plat_profile.h"
#include "render/car_draw.h"
#include "render/mirror.h"
#include "render/scene.h"
#include "render/scene_view.h"
#include "render/sky.h"
#include "render/transform.h"
#include "render/viewport.h"
#include "tests/support/png_frame.h"
#include "tests/support/test_folder.h"
#include "tools/race/race_report.h"

inline const std::string C_szSceneReferences = std::string(ZARN_SOURCE_DIR) + "/tests/render/references/";

// The sample installation, written once per test program.
inline const std::string &TST_fn_szSceneSample() {
  static std::string s_szSample;
  if (s_szSample.empty()) {
    s_szSample = TST_fn_szTestFolder("scene_sample_") + "sample";
    std::filesystem::create_directories(s_szSample);
    const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
    if (std::system(("\"" + szTool + "\" \"" + s_szSample + "\" > /dev/null").c_str()) != 0) s_szSample.clear();
  }
  return s_szSample;
}

// Loads the race once, on the circuit the game takes by default unless one is named
// ("Name.lev"), and leaves it on its first race frame.
inline bool TST_fn_bRaceOnGrid(const char *szCircuit = nullptr) {
  static bool s_bReady = false;
  // The sky scrolls by one step at every drawn view and keeps the nearest and farthest
  // distance it has drawn: each test starts from the sky the load left, whatever the
  // tests before it drew.
  static tdrReal s_rSkyScroll = 0;
  static int32_t s_lSkyMin = 0, s_lSkyMax = 0;
  if (s_bReady) {
    g_lSkyScroll = s_rSkyScroll;
    g_lSkyMinDistance = s_lSkyMin;
    g_lSkyMaxDistance = s_lSkyMax;
    return true;
  }
  if (TST_fn_szSceneSample().empty()) return false;
  const std::filesystem::path xHere = std::filesystem::current_path();
  setenv("ZARN_CONFIG_DIR", (TST_fn_szSceneSample() + "/config").c_str(), 1);
  std::filesystem::current_path(TST_fn_szSceneSample());
  RAC_fn_vStartGame(false);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", "22", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "3", g_szIniFile);
  if (szCircuit) PLT_fn_bWriteProfileString("Z9", "Z9TMP_CIRCUIT", szCircuit, g_szIniFile);
  fn_vRaceWithoutMenus(1, 0);
  g_ulRaceSeed = 5;
  fn_vStartGameLoop();
  for (int i = 0; i < 100000 && g_ucGameState != C_ucStateRaceFrame; ++i) fn_vGameStatePass();
  // One race frame, which builds the wheels' display matrices; the cars wait on the grid.
  PLT_fn_vAdvanceVirtualClock(16);
  fn_vGameStatePass();
  std::filesystem::current_path(xHere);
  // The display set-up of the views: the viewports of a 640x480 screen, then the mirror.
  fn_vInitViewports(640, 480);
  fn_vResetViewports(640, 480);
  fn_vSetNearDistance(C_rOne, 0);
  fn_vSetFieldOfView(C_lDefaultFieldOfView, 0);
  RVM_fn_vInitMirror();
  fn_vSelectViewport(0);
  s_bReady = g_ucGameState == C_ucStateRaceFrame;
  s_rSkyScroll = g_lSkyScroll;
  s_lSkyMin = g_lSkyMinDistance;
  s_lSkyMax = g_lSkyMaxDistance;
  return s_bReady;
}

// A level camera at a position looking along a heading with a downward pitch, and the
// side planes of the current viewport for it.
inline stTransform TST_fn_stCamera(double x, double y, double z, double dHeading, double dPitch) {
  const double cf = std::cos(dHeading), sf = std::sin(dHeading), cp = std::cos(dPitch), sp = std::sin(dPitch);
  stTransform st{};
  st.stPosition = {fn_rFromFloat(x), fn_rFromFloat(y), fn_rFromFloat(z)};
  st.stOrientation.a_stRow[2] = {fn_rFromFloat(cf * cp), fn_rFromFloat(sf * cp), fn_rFromFloat(-sp)};
  st.stOrientation.a_stRow[1] = {fn_rFromFloat(cf * sp), fn_rFromFloat(sf * sp), fn_rFromFloat(cp)};
  st.stOrientation.a_stRow[0] = {fn_rFromFloat(-sf), fn_rFromFloat(cf), 0};
  const double dTanX = 320.0 / g_fScaleXPixels, dTanY = 240.0 / g_fScaleXPixels;
  auto fn_stPlane = [&](int iRow, double dSign, double dTan) {
    const stVector &r = st.stOrientation.a_stRow[iRow], &f = st.stOrientation.a_stRow[2];
    const double dNorm = std::sqrt(1 + dTan * dTan);
    return stVector{fn_rFromFloat((dSign * r.x - dTan * f.x) / 65536.0 / dNorm),
                    fn_rFromFloat((dSign * r.y - dTan * f.y) / 65536.0 / dNorm),
                    fn_rFromFloat((dSign * r.z - dTan * f.z) / 65536.0 / dNorm)};
  };
  g_a_stFrustumPlanes[0] = fn_stPlane(0, 1, dTanX);
  g_a_stFrustumPlanes[1] = fn_stPlane(0, -1, dTanX);
  g_a_stFrustumPlanes[2] = fn_stPlane(1, 1, dTanY);
  g_a_stFrustumPlanes[3] = fn_stPlane(1, -1, dTanY);
  return st;
}

// Viewport 0 over the whole screen with a view type and field of view set as the cameras
// do, its colour and depth cleared for a frame.
inline void TST_fn_vClearFullScreenView(int32_t lViewType, int32_t lFieldOfView) {
  g_lViewType = lViewType;
  fn_vSelectViewport(0);
  fn_vSetFieldOfView(lFieldOfView, 0);
  fn_vSelectViewport(0);
  grClipWindow(0, 0, 640, 480);
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthBufferFunction(GR_CMP_LESS);
  grDepthMask(FXTRUE);
  grBufferClear(0x00406080, 0, 0xFFFF);
}

enum eSceneView { eViewChase, eViewCockpit, eViewFar, eViewDamage };

// Draws one view of the grid into a cleared back buffer: viewport 0, the view type and
// field of view set as the cameras do, the mirror on for the cockpit.
inline void TST_fn_vDrawGridView(eSceneView eView, bool bMirror = true) {
  const int32_t lLast = g_lNbRaceHumans + g_lNbRaceComputers - 1;
  // The far view has a wide field (scale 0.5): the car distances shrink with it.
  TST_fn_vClearFullScreenView(eView == eViewCockpit ? 3 : 0, eView == eViewFar ? 55000 : C_lDefaultFieldOfView);
  stSceneView stView{};
  stView.lFollowed = eView == eViewCockpit || eView == eViewDamage ? 0 : lLast;
  const stCar *p_stCar = g_a_stCompetitor[stView.lFollowed].p_stCar;
  const double x = p_stCar->stDisplayPosition.x / 65536.0, y = p_stCar->stDisplayPosition.y / 65536.0,
               z = p_stCar->stDisplayPosition.z / 65536.0;
  switch (eView) {
  case eViewChase: stView.stCamera = TST_fn_stCamera(x - 7.0, y, z + 2.5, 0.0, 0.12); break;
  case eViewCockpit: stView.stCamera = TST_fn_stCamera(x + 0.2, y, z + 0.75, 0.0, 0.02); break;
  case eViewFar: stView.stCamera = TST_fn_stCamera(x - 12.0, y - 3.0, z + 2.0, 0.0, 0.03); break;
  case eViewDamage: stView.stCamera = TST_fn_stCamera(x - 5.0, y - 4.5, z + 2.5, 0.73, 0.35); break;
  }
  stView.bCockpit = eView == eViewCockpit;
  g_bRearMirrorOn = eView == eViewCockpit && bMirror ? 1 : 0;
  fn_vDrawRaceScene(&stView);
  g_bRearMirrorOn = 0;
  BRD_fn_vFlush();
}
