// Cameras: the view-type table, the placement chosen by mode and type, the chase camera
// behind a standing car, the sector, cockpit and pit cameras, the side planes of the
// view, and the chase-camera ceilings of the event scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "race/game_thread.h"
#include "render/transform.h"
#include "tests/race/views/views_fixture.h"

using namespace views_test;

namespace {

constexpr tdrReal C_rMarker = 0x12345;
constexpr int32_t C_lMarkerFov = 99999;

TEST_F(ViewsTest, ViewTypesSetTheirChaseValuesAndFieldOfView) {
  struct stCase {
    const char *szName;
    int32_t lPrevMode, lMode, lType;
    tdrReal rDistance, rHeight; // C_rMarker: kept
    int32_t lFov;               // C_lMarkerFov: not set
    bool bParamCleared;
    int32_t lPrevType; // type before the change, or 7 after type 7
  };
  const stCase a_stCases[] = {
      {"rigid", 0, 0, 0, 268691, 52436, C_lMarkerFov, true, 5},
      {"chase sets 124000 with the mode unchanged", 0, 0, 1, 268697, 151496, 124000, true, 5},
      {"sector keeps the chase values", 0, 0, 2, C_rMarker, C_rMarker, C_lMarkerFov, true, 5},
      {"cockpit keeps everything", 0, 0, 3, C_rMarker, C_rMarker, C_lMarkerFov, false, 5},
      {"cockpit from a trackside camera: standard field", 1, 0, 3, C_rMarker, C_rMarker, 110000, false, 5},
      {"near chase", 0, 0, 4, 314574, 52430, C_lMarkerFov, true, 5},
      {"far chase", 0, 0, 5, 589800, 78654, C_lMarkerFov, true, 5},
      {"low chase", 0, 0, 6, 235926, 59748, C_lMarkerFov, true, 5},
      {"chase from in front: previous type 7 too", 0, 0, 7, 229373, 32771, C_lMarkerFov, true, 7},
      {"pit", 0, 0, 8, 268691, 52436, C_lMarkerFov, true, 5},
      {"unknown type: default chase values", 0, 0, 9, 268691, 52436, C_lMarkerFov, false, 5},
      {"chase from a trackside camera: 124000 wins", 1, 0, 1, 268697, 151496, 124000, true, 5},
      {"trackside: only mode, type and state change", 0, 1, 2, C_rMarker, C_rMarker, C_lMarkerFov, false, 5},
  };
  for (const stCase &c : a_stCases) {
    g_lCameraMode = c.lPrevMode;
    g_lViewType = 5;
    g_rChaseDistance = g_rChaseHeight = C_rMarker;
    g_lCameraParam = 77;
    g_lCameraState = 9;
    fn_vSetFieldOfView(C_lMarkerFov, 0);
    fn_vSetCameraView(c.lMode, c.lType);
    EXPECT_EQ(g_lCameraMode, c.lMode) << c.szName;
    EXPECT_EQ(g_lViewType, c.lType) << c.szName;
    EXPECT_EQ(g_lPrevCameraMode, c.lPrevMode) << c.szName;
    EXPECT_EQ(g_lPrevViewType, c.lPrevType) << c.szName;
    EXPECT_EQ(g_lCameraState, 0) << c.szName;
    EXPECT_EQ(g_rChaseDistance, c.rDistance) << c.szName;
    EXPECT_EQ(g_rChaseHeight, c.rHeight) << c.szName;
    EXPECT_EQ(fn_lGetFieldOfView(), c.lFov) << c.szName;
    EXPECT_EQ(g_lCameraParam, c.bParamCleared ? 0 : 77) << c.szName;
  }
}

// Where each mode and type puts the camera of a car standing at (100, 50, 2) heading +x.
TEST_F(ViewsTest, ModeAndTypeChooseThePlacement) {
  const stVector P = V(100, 50, 2);
  fn_vPlaceCar(0, P, 0);
  g_a_stPitBoxes[0].stPosition = V(60, 20, 0);
  g_lNbTrackCameras = 1;
  g_a_stTrackCameras[0] = stTrackCamera{};
  g_a_stTrackCameras[0].stPosition = V(90, 30, 8);
  fn_vSetIdentityMatrix(&g_a_stTrackCameras[0].stOrientation);
  g_a_stTrackCameras[0].lFieldOfView = 150000;
  g_a_stTrackCameras[0].rZoomDistance = 40 * C_rOne;
  g_lCurrentCameraSet = 0;
  g_a_p_stCarTrackCamera[0][0] = &g_a_stTrackCameras[0];
  const double d = 4.0, h = 1.0;
  struct stCase {
    const char *szName;
    int32_t lMode, lType;
    stVector stAt;   // expected position
    stVector stLook; // expected viewing direction (0: not checked)
  };
  const stVector stFar = V(-7, -7, -7); // where the camera stands before: unchanged cases keep it
  const std::vector<stCase> a_stCases = {
      {"rigid", 0, 0, V(100 - 2 * d, 50, 2 + 2 * h), V(1, 0, 0)},
      {"cockpit", 0, 3, V(100 + 23464 / 65536.0, 50, 2 + 43000 / 65536.0), V(1, 0, 0)},
      {"pit camera, box on the left", 0, 8, V(60, 26, 3), V(0, -6 / std::sqrt(45.0), -3 / std::sqrt(45.0))},
      {"type 9: no placement", 0, 9, stFar, {}},
      {"fixed trackside camera", 1, 0, V(90, 30, 8), V(0, 0, 1)},
      {"trackside kind 3: no placement", 1, 3, stFar, {}},
      {"mode 2: no placement", 2, 0, stFar, {}},
  };
  for (const stCase &c : a_stCases) {
    stTransform K{};
    K.stPosition = stFar;
    g_rChaseDistance = fn_rFromFloat(d);
    g_rChaseHeight = fn_rFromFloat(h);
    fn_vPlaceViewCamera(&fn_stMeca(0), c.lMode, c.lType, &K, 0);
    EXPECT_NEAR(D(K.stPosition.x), D(c.stAt.x), 0.01) << c.szName;
    EXPECT_NEAR(D(K.stPosition.y), D(c.stAt.y), 0.01) << c.szName;
    EXPECT_NEAR(D(K.stPosition.z), D(c.stAt.z), 0.01) << c.szName;
    if (c.stLook.x || c.stLook.y || c.stLook.z) {
      const stVector &W = K.stOrientation.a_stRow[2];
      // The cockpit camera is pitched by the tuning angle.
      const double dTol = c.lType == 3 ? 0.08 : 0.01;
      EXPECT_NEAR(D(W.x), D(c.stLook.x), dTol) << c.szName;
      EXPECT_NEAR(D(W.y), D(c.stLook.y), dTol) << c.szName;
      EXPECT_NEAR(D(W.z), D(c.stLook.z), dTol) << c.szName;
    }
  }
  // The pit side flag puts the camera on the car's other side.
  g_ucPitSide = 1;
  stTransform K{};
  fn_vPlaceViewCamera(&fn_stMeca(0), 0, 8, &K, 0);
  EXPECT_NEAR(D(K.stPosition.y), 14, 0.01);
  g_ucPitSide = 0;
}

// A car standing still: the chase camera, from wherever it starts, settles 2d behind the
// target point (never farther than 1.125 x 2d) and 2h above it, never below the target
// point nor above 4000.0; type 7 settles 2d in front.
TEST_F(ViewsTest, ChaseCameraBehindAStandingCarSettles) {
  struct stCase {
    const char *szName;
    int32_t lType;
    double dCarZ;
    stVector stStart;   // camera before the first frame
    double dSide;       // -1 behind the car, +1 in front
    double dFinalAbove; // expected height above the target point at the end
  };
  const double h1 = 151496 / 65536.0;
  const std::vector<stCase> a_stCases = {
      {"chase from above and far", 1, 0, V(30, 40, 60), -1, 2 * h1},
      {"chase from below the ground", 1, 5, V(-5, -3, -50), -1, 2 * h1},
      {"far chase from beside the car", 5, 0, V(0, 20, 1), -1, 2 * 78654 / 65536.0},
      // Exactly behind, the pull toward the front is in line with the car: start beside it.
      {"chase from in front", 7, 0, V(1, 20, 1), 1, 2 * 0.5},
      {"under the ceiling: held at 4000", 1, 3998, V(-10, 0, 3998), -1, 4000 - 3998 - 0.0},
      {"above the ceiling: held at the car", 1, 4001, V(-10, 0, 4001), -1, 0},
  };
  for (const stCase &c : a_stCases) {
    fn_vPlaceCar(0, V(0, 0, c.dCarZ), 0);
    fn_vSetCameraView(0, c.lType);
    const double d2 = 2 * D(g_rChaseDistance);
    stTransform K{};
    K.stPosition = c.stStart;
    g_stCameraVector = V(0, 0, c.dCarZ);
    const stVector T = V(1, 0, c.dCarZ); // the target point P + F
    for (int32_t f = 0; f < 3000; ++f) {
      fn_vPlaceViewCamera(&fn_stMeca(0), 0, c.lType, &K, 0);
      ASSERT_GE(K.stPosition.z, T.z) << c.szName << " frame " << f;
      // Above the ceiling only when the car itself is.
      ASSERT_LE(K.stPosition.z, std::max(C_rCameraCeiling, T.z)) << c.szName << " frame " << f;
      ASSERT_LE(fn_dHorizontal(K.stPosition, T), 1.01 * 1.125 * std::fabs(d2)) << c.szName << " frame " << f;
    }
    // Each frame the horizontal direction is renormalised a hair short of unit length and
    // only 1 - e^-dt of the remaining way is closed: the camera rests within 1% of 2d.
    EXPECT_NEAR(fn_dHorizontal(K.stPosition, T), std::fabs(d2), 0.01 * std::fabs(d2)) << c.szName;
    EXPECT_NEAR(D(K.stPosition.z) - D(T.z), c.dFinalAbove, 0.05) << c.szName;
    EXPECT_NEAR((D(K.stPosition.x) - D(T.x)) / std::fabs(d2), c.dSide, 0.02) << c.szName;
    EXPECT_EQ(g_stCameraVector.x, T.x) << c.szName;
    // It looks toward the point 2.0 above the car, a metre ahead.
    const stVector &W = K.stOrientation.a_stRow[2];
    const double dx = 1 - D(K.stPosition.x), dz = c.dCarZ + 2 - D(K.stPosition.z);
    const double n = std::hypot(dx, dz);
    EXPECT_NEAR(D(W.x), dx / n, 0.01) << c.szName;
    EXPECT_NEAR(D(W.z), dz / n, 0.01) << c.szName;
    // The distance is the view type's: placing restores it after type 7's turn round.
    EXPECT_GT(g_rChaseDistance, 0) << c.szName;
  }
}

TEST_F(ViewsTest, SectorCameraStandsTenMetresFromTheCarTowardTheSectorCentre) {
  stVector a_stVertices[1] = {V(0, 0, 3)};
  stObjet stRoad{};
  stRoad.P_Sommet = a_stVertices;
  stRoad.Nb_Sommets = 1;
  stSecteur a_stSectors[2]{};
  a_stSectors[1].Route = &stRoad;
  a_stSectors[1].Boite_Min = V(-40, 20, 0);
  a_stSectors[1].Boite_Max = V(40, 60, 5);
  Liste_Secteurs = a_stSectors;
  g_lNbSecteurs = 2;
  fn_vPlaceCar(0, V(0, 0, 0), 0);
  fn_stMeca(0).lSectorIndex = 1;
  stTransform K{};
  K.stPosition = V(-10, 0, 5);
  fn_vPlaceViewCamera(&fn_stMeca(0), 0, 2, &K, 0);
  // Centre (0, 40, 13): w = (0, 40, 14) normalised.
  const double n = std::hypot(40.0, 14.0);
  EXPECT_NEAR(D(K.stPosition.x), 0, 0.01);
  EXPECT_NEAR(D(K.stPosition.y), 10 * 40 / n, 0.01);
  EXPECT_NEAR(D(K.stPosition.z), 10 * 14 / n, 0.01);
  // The rows were aimed from the camera's previous place at the car.
  const double m = std::hypot(10.0, 5.0);
  EXPECT_NEAR(D(K.stOrientation.a_stRow[2].x), 10 / m, 0.001);
  EXPECT_NEAR(D(K.stOrientation.a_stRow[2].z), -5 / m, 0.001);
  // A car outside the sector table leaves the camera where it is.
  fn_stMeca(0).lSectorIndex = 7;
  const stVector stBefore = K.stPosition;
  fn_vPlaceViewCamera(&fn_stMeca(0), 0, 2, &K, 0);
  EXPECT_EQ(K.stPosition.y, stBefore.y);
  Liste_Secteurs = nullptr;
  g_lNbSecteurs = 0;
}

TEST_F(ViewsTest, CockpitLookingBackMovesTheEyeBackwards) {
  fn_vPlaceCar(0, V(0, 0, 0), 0);
  stTransform K{};
  g_ucCockpitLook = 2;
  fn_vPlaceViewCamera(&fn_stMeca(0), 0, 3, &K, 0);
  EXPECT_NEAR(D(K.stPosition.x), -g_a_lCameraTuning[0] / 65536.0, 0.001);
  EXPECT_LT(K.stOrientation.a_stRow[2].x, -C_rOne * 9 / 10);
  EXPECT_EQ(fn_lGetFieldOfView(), g_a_lCameraTuning[3]);
}

TEST_F(ViewsTest, ViewPlanesBoundWhatTheCameraSees) {
  // Camera at the origin looking along +x; its "right" row is the lateral row of a car
  // heading +x (+y), up +z.
  stTransform K{};
  K.stOrientation.a_stRow[0] = V(0, 1, 0);
  K.stOrientation.a_stRow[1] = V(0, 0, 1);
  K.stOrientation.a_stRow[2] = V(1, 0, 0);
  fn_vComputeViewPlanes(&K);
  for (const stVector &stN : g_a_stViewPlanes) {
    const double n = std::sqrt(D(stN.x) * D(stN.x) + D(stN.y) * D(stN.y) + D(stN.z) * D(stN.z));
    EXPECT_NEAR(n, 1.0, 0.001);
  }
  struct stCase {
    const char *szName;
    stVector stPoint;
    int32_t lVisible; // fn_lSphereInFrustum, front test
  };
  const stCase a_stCases[] = {
      {"straight ahead", V(50, 0, 0), 1},
      {"a little right", V(50, -10, 3), 1},
      {"far to the right", V(50, -200, 0), 0},
      {"far to the left", V(50, 200, 0), 0},
      {"far above", V(50, 0, 200), 0},
      {"far below", V(50, 0, -200), 0},
      {"behind", V(-50, 0, 0), 0},
  };
  for (const stCase &c : a_stCases) EXPECT_EQ(fn_lSphereInFrustum(c.stPoint, C_rOne, &K, 1), c.lVisible) << c.szName;
  // Top, right, bottom, left: a point beyond each edge is outside that plane only.
  const stVector a_stBeyond[4] = {V(50, 0, 200), V(50, 200, 0), V(50, 0, -200), V(50, -200, 0)};
  for (int32_t i = 0; i < 4; ++i)
    for (int32_t j = 0; j < 4; ++j)
      EXPECT_EQ(fn_rDotProduct(&g_a_stViewPlanes[j], &a_stBeyond[i]) > 0, i == j) << i << " " << j;
}

TEST_F(ViewsTest, CeilingActionsLowerAndRestoreTheChaseHeight) {
  struct stStep {
    int32_t lCar;     // context car
    int32_t lCeiling; // "Camera Plafond" parameter, or -1 for "Camera Libre"
    tdrReal rCeiling; // car's ceiling after
    tdrReal rHeight;  // view 0's chase height after
    tdrReal rSaved;   // view 0's saved height after
  };
  struct stCase {
    const char *szName;
    std::vector<stStep> a_stSteps;
  };
  const tdrReal h = 151496; // 2.3116
  const std::vector<stCase> a_stCases = {
      {"a ceiling above the height leaves it", {{0, 3, 3 * C_rOne, h, h}}},
      {"a lower ceiling lowers it, the free action restores it",
       {{0, 2, 2 * C_rOne, 2 * C_rOne, h}, {0, -1, C_rNoCeiling, h, h}}},
      {"two ceilings: the second saves the lowered height",
       {{0, 2, 2 * C_rOne, 2 * C_rOne, h},
        {0, 1, C_rOne, C_rOne, 2 * C_rOne},
        {0, -1, C_rNoCeiling, 2 * C_rOne, 2 * C_rOne}}},
      {"a car no view follows: only its ceiling", {{3, 1, C_rOne, h, 0}, {3, -1, C_rNoCeiling, h, 0}}},
      {"a ceiling beyond the 16.16 range is clamped",
       {{0, 40000, 0x7fffffff, h, h}, {0, -40000, INT32_MIN, INT32_MIN, h}}},
  };
  int32_t lParam = 0;
  stEventAction stNext{};
  for (const stCase &c : a_stCases) {
    fn_vResetCarEventStates();
    Table_Joueurs[0] = stPlayerView{};
    Table_Joueurs[0].lFollowed = 0;
    Table_Joueurs[0].rChaseHeight = h;
    Table_Joueurs[0].rChaseDistance = 268697;
    for (const stStep &s : c.a_stSteps) {
      stTriggerContext stContext{};
      stContext.p_stCar = &g_ax_stCars[s.lCar];
      stEventAction stNode{nullptr, &lParam, &stNext};
      lParam = s.lCeiling;
      stEventAction *p_stResult = s.lCeiling == -1 ? fn_p_stActionCameraLibre(nullptr, &stContext, &stNode)
                                                   : fn_p_stActionCameraPlafond(&lParam, &stContext, &stNode);
      EXPECT_EQ(p_stResult, &stNext) << c.szName;
      EXPECT_EQ(g_a_stCarEventState[s.lCar].rCeiling, s.rCeiling) << c.szName;
      EXPECT_EQ(Table_Joueurs[0].rChaseHeight, s.rHeight) << c.szName;
      EXPECT_EQ(Table_Joueurs[0].rSavedHeight, s.rSaved) << c.szName;
      EXPECT_EQ(Table_Joueurs[0].rChaseDistance, 268697) << c.szName;
    }
  }
  // View 1 is concerned only with split screen.
  fn_vResetCarEventStates();
  Table_Joueurs[1] = stPlayerView{};
  Table_Joueurs[1].lFollowed = 2;
  Table_Joueurs[1].rChaseHeight = h;
  stTriggerContext stContext{};
  stContext.p_stCar = &g_ax_stCars[2];
  lParam = 1;
  fn_p_stActionCameraPlafond(&lParam, &stContext, nullptr);
  EXPECT_EQ(Table_Joueurs[1].rChaseHeight, h);
  g_bSplitScreen = 1;
  fn_p_stActionCameraPlafond(&lParam, &stContext, nullptr);
  EXPECT_EQ(Table_Joueurs[1].rChaseHeight, C_rOne);
}

} // namespace
