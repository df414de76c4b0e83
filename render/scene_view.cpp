// The passes of one view.
#include "render/scene_view.h"

#include <algorithm>
#include <cstring>

#include "platform/board.h"
#include "race/driver.h"
#include "race/competitor.h"
#include "race/ideal_track.h"
#include "race/camera.h"
#include "race/race_state.h"
#include "race/trackcamera.h"
#include "render/anim_draw.h"
#include "race/views.h"
#include "render/backfire.h"
#include "render/background.h"
#include "render/car_draw.h"
#include "render/halo.h"
#include "render/ideal_track_draw.h"
#include "render/lighting.h"
#include "render/mirror.h"
#include "render/particles.h"
#include "render/polygon.h"
#include "render/rain.h"
#include "render/flare.h"
#include "render/fog.h"
#include "render/weather.h"
#include "render/scene.h"
#include "render/skidmarks.h"
#include "render/sky.h"
#include "render/smoke.h"
#include "render/tex_memory.h"
#include "render/tread.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/sector.h"

namespace {

// The first sector whose box holds the point, else the first whose box holds it seen from
// above (a camera may fly higher than the boxes reach); -1 when none does.
int32_t fn_lSectorOver(const stVector &stPoint) {
  if (const stSecteur *p_st = fn_p_stFindSector(&stPoint)) return static_cast<int32_t>(p_st - Liste_Secteurs);
  for (int32_t i = 0; i < g_lNbSecteurs; ++i) {
    const stSecteur &st = Liste_Secteurs[i];
    if (st.Nb_Visibles >= 0 && st.Boite_Min.x < stPoint.x && stPoint.x < st.Boite_Max.x && st.Boite_Min.y < stPoint.y &&
        stPoint.y < st.Boite_Max.y && st.Boite_Min.z < stPoint.z)
      return i;
  }
  return -1;
}

} // namespace

void fn_vDrawRaceScene(const stSceneView *p_stView) {
  const stTransform *p_stCamera = &p_stView->stCamera;
  const int32_t lNbCars = g_lNbRaceHumans + g_lNbRaceComputers;
  const int32_t lFollowed = p_stView->lFollowed;
  if (!Liste_Secteurs || g_lNbSecteurs <= 0 || lFollowed < 0 || lFollowed >= lNbCars) return;
  stCar *p_stFollowed = g_a_stCompetitor[lFollowed].p_stCar;
  if (!p_stFollowed) return;
  int32_t lSector = p_stFollowed->stMeca_.lSectorIndex;
  // Mend: the presentation camera flies over the whole grid, far from the car the view
  // follows, whose sector does not see where it looks (an empty plane over the back rows
  // when that car is at the front): it sees from the sector it is over.
  if (g_lCameraMode == C_lCameraTrackside && g_lViewType == C_lTrackPresentation &&
      std::memcmp(p_stCamera, &g_stPresentationCamera, sizeof g_stPresentationCamera) == 0) {
    const int32_t lOver = fn_lSectorOver(p_stCamera->stPosition);
    if (lOver >= 0) lSector = lOver;
  }
  if (lSector < 0 || lSector >= g_lNbSecteurs) lSector = 0;
  stSecteur *p_stCurrent = &Liste_Secteurs[lSector];

  g_p_fn_lDrawPolygon = fn_lDrawPolygon;
  g_ulConstantColour = 0xFFFFFFFFu;
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
  // Mend: the loading screen leaves the depth test at "always" and the first frame of a
  // race draws no overlays that would set it back, so that frame drew its cars over each
  // other in list order; every view starts with the depth test.
  grDepthBufferFunction(GR_CMP_LESS);
  grDepthMask(FXTRUE);
  fn_vTransformLightsToCamera(p_stCamera, p_stCurrent);
  fn_vFogOn();
  // The sky writes no depth; the background rings come before the circuit.
  if (g_lSkyFlags) fn_vDrawSkyInView(p_stCamera);
  if (g_ucBackgroundOn && g_bBackgroundVisible) fn_vDrawBackgroundInView(p_stCamera);
  // After the sky, which would paint over them.
  g_p_fn_lDrawPolygon = fn_lDrawPolygon;
  fn_vDrawAnims(p_stView->lView, p_stCamera);
  fn_vSelectPalette(g_lCircuitPalette);
  if (g_bRearMirrorOn) RVM_fn_p_stStorePalette(g_lCircuitPalette);
  g_p_fn_lDrawPolygon = fn_lDrawPolygon;
  fn_vDrawVisibleSectors(p_stCurrent, p_stCamera);
  RVM_fn_vCheckVertexStore();
  if (fn_bToggleIdealTrackDisplay()) fn_vDrawIdealTrackPass(p_stCurrent, p_stCamera);
  fn_vDrawSkidMarkPass(p_stCamera);

  // The ghost cars come after the race's cars.
  const int32_t lNbDrawn = std::min(lNbCars + std::max(g_lNbGhostCars, 0), C_lNbMaxCompetitors);
  for (int32_t i = 0; i < lNbDrawn; ++i) {
    stCar *p_stCar = g_a_stCompetitor[i].p_stCar;
    if (!p_stCar) continue;
    fn_vSelectPalette(fn_lCarPalette(i));
    RVM_fn_vForgetShadingMode();
    if (i == lFollowed && p_stView->bCockpit) fn_vDrawCockpitCar(lSector, p_stCar, p_stCamera);
    else fn_vDrawCar(lSector, p_stCar, p_stCamera);
  }
  if (g_bRearMirrorOn)
    for (int32_t i = 0; i < lNbDrawn; ++i) {
      stCar *p_stCar = g_a_stCompetitor[i].p_stCar;
      if (!p_stCar || i == lFollowed) continue;
      RVM_fn_p_stStorePalette(fn_lCarPalette(i));
      fn_lDrawCarInMirror(lSector, p_stCar, p_stCamera, 1);
      RVM_fn_vCheckVertexStore();
    }
  fn_vFogOff();
  fn_vDrawSmoke(p_stCamera);
  g_p_fn_lDrawPolygon = fn_vDrawNothing;
  grDepthMask(FXFALSE);
  fn_vDrawBodyParticles(lSector, p_stCamera);
  grDepthMask(FXFALSE);
  fn_vDrawWheelParticles(lSector, p_stCamera);
  grDepthMask(FXFALSE);
  fn_vDrawRain(p_stCamera, fn_lViewFollowedCar(0));
  fn_vUpdateTyreMarks(p_stCamera);
  grDepthMask(FXTRUE);

  // Glows: the halo picture times the vertex colour, added over the scene.
  g_p_fn_lDrawPolygon = fn_lDrawPolygon;
  if (g_lFlareTexture >= 0) {
    fn_vSelectTexture(g_lFlareTexture);
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
  } else {
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_ITERATED, FXFALSE);
  }
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_COLOR, GR_BLEND_ZERO, GR_BLEND_ZERO);
  grDepthBiasLevel(-512);
  grDepthMask(FXFALSE);
  fn_vDrawHalos(p_stCurrent, p_stCamera);
  grDepthBiasLevel(0);
  // Each lamp is the halo picture tinted red; the flashes are added decal pictures.
  fn_vDrawCarRearLightHalos(p_stCamera);
  guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO);
  fn_vDrawCarBackfires(p_stCamera);
  grDepthMask(FXTRUE);

  if (g_bRearMirrorOn) {
    grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
    fn_vRainFogOn();
    RVM_fn_vDrawStoredPolygons();
    fn_vFogOff();
  }
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
}
