// Car drawing on the sample grid: the level of detail by distance and damage, the mirror's
// levels, the parts a pit stop hides, the cockpit car, and the ambient light taken from
// the ground under a car.
#include "race_scene_fixture.h"

#include <memory>
#include <numbers>
#include <vector>

#include "race/competitor.h"
#include "race/race_pending.h"
#include "race/views.h"
#include "render/object_prep.h"
#include "render/lighting.h"
#include "sim/circuit.h"
#include "sim/damage.h"
#include "sim/simplified.h"

namespace {

class CarDrawing : public ::testing::Test {
protected:
  stCar *m_p_stCar = nullptr;
  stCompetitor m_stSavedComp{};
  uint8_t m_ucSavedDamageMode = 0;
  int32_t m_a_lSavedFollowed[2] = {};
  stPartDamage m_a_stSavedParts[3] = {};
  void SetUp() override {
    ASSERT_TRUE(TST_fn_bRaceOnGrid());
    g_lViewType = 0;
    fn_vSelectViewport(0);
    fn_vSetFieldOfView(C_lDefaultFieldOfView, 0);
    m_p_stCar = g_a_stCompetitor[0].p_stCar;
    m_stSavedComp = g_a_stCompetitor[0];
    m_ucSavedDamageMode = g_stRaceOptions.ucDamageMode;
    for (int v = 0; v < 2; ++v) m_a_lSavedFollowed[v] = Table_Joueurs[v].lFollowed;
    for (int k = 0; k < 3; ++k) m_a_stSavedParts[k] = *fn_p_stBodyPart(0, k);
    RVM_fn_vResetVertexStore();
  }
  void TearDown() override {
    g_a_stCompetitor[0] = m_stSavedComp;
    for (int v = 0; v < 2; ++v) Table_Joueurs[v].lFollowed = m_a_lSavedFollowed[v];
    // The damage update puts the shared part entries back to the intact parts.
    for (int k = 0; k < 3; ++k) *fn_p_stBodyPart(0, k) = m_a_stSavedParts[k];
    g_stRaceOptions.ucDamageMode = C_ucDamageRealistic;
    fn_vUpdateCarDamage(&g_a_stCompetitor[0], 0);
    g_stRaceOptions.ucDamageMode = m_ucSavedDamageMode;
    RVM_fn_vResetVertexStore();
  }
  // A camera level with the car, lDistance (16.16) to its side along -y, looking at it
  // (or away from it), so the Manhattan distance is lDistance exactly.
  stTransform fn_stSideCamera(int32_t lDistance, bool bLookAway = false) const {
    const stVector &p = m_p_stCar->stDisplayPosition;
    const double dHeading = bLookAway ? -std::numbers::pi / 2 : std::numbers::pi / 2;
    stTransform st = TST_fn_stCamera(p.x / 65536.0, (p.y - lDistance) / 65536.0, p.z / 65536.0, dHeading, 0.0);
    st.stPosition = {p.x, p.y - lDistance, p.z};
    return st;
  }
  size_t fn_ulTrianglesOfCar(const stTransform &stCam) {
    BRD_fn_vTraceClear();
    EXPECT_EQ(fn_vDrawCar(m_p_stCar->stMeca_.lSectorIndex, m_p_stCar, &stCam), 1);
    return BRD_fn_ulTraceCount("grDrawTriangle");
  }
};

TEST_F(CarDrawing, TheLevelOfDetailFollowsTheManhattanDistanceUnlessTheBodyIsWrecked) {
  ASSERT_EQ(g_lCarLodDistance[0], 36 * C_rOne);
  ASSERT_EQ(g_lCarLodDistance[1], 80 * C_rOne);
  ASSERT_EQ(g_lCarLodDistance[2], 150 * C_rOne);
  struct stCase {
    int32_t lDistance;
    int32_t lLevel;
  } a_stCases[] = {
      {20 * C_rOne, 0},     {36 * C_rOne, 0},  {36 * C_rOne + 1, 1}, {80 * C_rOne, 1},
      {80 * C_rOne + 1, 2}, {140 * C_rOne, 2}, // beyond the sprite switch but seen from the side: still a model
  };
  for (const stCase &c : a_stCases) {
    m_p_stCar->lDisplayLod = -1;
    const size_t ulTriangles = fn_ulTrianglesOfCar(fn_stSideCamera(c.lDistance));
    EXPECT_EQ(m_p_stCar->lDisplayLod, c.lLevel) << c.lDistance / 65536.0;
    EXPECT_GT(ulTriangles, 2u) << c.lDistance / 65536.0;
  }
  // Beyond the last distance: one sprite of two triangles, level 0.
  EXPECT_EQ(fn_ulTrianglesOfCar(fn_stSideCamera(150 * C_rOne + 1)), 2u);
  EXPECT_EQ(m_p_stCar->lDisplayLod, 0);
  // A wrecked first body part keeps the finest level at every model distance (the damage
  // state is set by hand: the damage steps are not under test here).
  g_stRaceOptions.ucDamageMode = C_ucDamageIndestructible;
  fn_p_stBodyPart(0, 0)->lLevel = 2;
  for (const int32_t lDistance : {20 * C_rOne, 60 * C_rOne, 140 * C_rOne}) {
    fn_ulTrianglesOfCar(fn_stSideCamera(lDistance));
    EXPECT_EQ(m_p_stCar->lDisplayLod, 0) << lDistance / 65536.0;
  }
  fn_p_stBodyPart(0, 0)->lLevel = 1;
  fn_ulTrianglesOfCar(fn_stSideCamera(60 * C_rOne));
  EXPECT_EQ(m_p_stCar->lDisplayLod, 1);
}

TEST_F(CarDrawing, TheMirrorStoresNearCarsAtTheGivenLevelAndSkipsFarOnes) {
  struct stCase {
    int32_t lDistance;
    bool bLookAway;
    int32_t lLevelGiven, lResult, lLevel;
    int iStored; // -1: too small to say
  } a_stCases[] = {
      {20 * C_rOne, true, 0, 1, 0, 1},     {40 * C_rOne, true, 1, 1, 1, 1},  {80 * C_rOne, true, 1, 1, 1, -1},
      {80 * C_rOne + 1, true, 1, 1, 3, 0}, {20 * C_rOne, false, 0, 0, 0, 0}, // in front of the camera: not in the mirror
  };
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(c.lDistance / 65536.0);
    RVM_fn_vResetVertexStore();
    const stTransform stCam = fn_stSideCamera(c.lDistance, c.bLookAway);
    EXPECT_EQ(fn_lDrawCarInMirror(0, m_p_stCar, &stCam, c.lLevelGiven), c.lResult);
    if (c.lResult) { EXPECT_EQ(m_p_stCar->lDisplayLod, c.lLevel); }
    if (c.iStored >= 0) { EXPECT_EQ(RVM_g_lNextVertexToStore > 0, c.iStored == 1); }
    if (c.lLevel == 3 && g_p_stFarSpriteObject) {
      EXPECT_EQ(g_p_stFarSpriteObject->Position.x, m_p_stCar->stDisplayPosition.x);
      EXPECT_EQ(g_p_stFarSpriteObject->Position.y, m_p_stCar->stDisplayPosition.y);
    }
  }
}

TEST_F(CarDrawing, APitStopHidesWheelsShadowsAndDamagedPanelsOfTheFollowedCarOnly) {
  const stTransform stCam = fn_stSideCamera(10 * C_rOne);
  g_stRaceOptions.ucDamageMode = C_ucDamageRealistic;
  stCompetitor &c = g_a_stCompetitor[0];
  auto fn_ulAt = [&](int32_t lState, bool bFollowed) {
    c.lState = lState;
    Table_Joueurs[0].lFollowed = bFollowed ? 0 : 5;
    Table_Joueurs[1].lFollowed = 6;
    return fn_ulTrianglesOfCar(stCam);
  };
  const size_t ulOnTrack = fn_ulAt(0, true);
  const size_t ulNoWheelShadows = fn_ulAt(5, true);
  EXPECT_LT(ulNoWheelShadows, ulOnTrack);
  EXPECT_EQ(fn_ulAt(4, false), ulNoWheelShadows);
  EXPECT_EQ(fn_ulAt(15, false), ulNoWheelShadows);
  EXPECT_EQ(fn_ulAt(16, true), ulOnTrack);
  EXPECT_EQ(fn_ulAt(3, true), ulOnTrack);
  // Tyres being changed (a computer car always has them changed): no wheels at all, but
  // only in the followed car's view.
  const size_t ulNoWheels = fn_ulAt(11, true);
  EXPECT_LT(ulNoWheels, ulNoWheelShadows);
  EXPECT_EQ(fn_ulAt(10, true), ulNoWheels);
  EXPECT_EQ(fn_ulAt(12, true), ulNoWheels);
  EXPECT_EQ(fn_ulAt(11, false), ulNoWheelShadows);
  EXPECT_EQ(fn_ulAt(13, true), ulNoWheelShadows);
  // State 6: the damaged second and third body panels are taken off the followed car.
  fn_p_stBodyPart(0, 1)->lLevel = 1;
  fn_p_stBodyPart(0, 2)->lLevel = 1;
  const size_t ulPanelsOn = fn_ulAt(6, false);
  EXPECT_LT(fn_ulAt(6, true), ulPanelsOn);
  // Without damage nothing is hidden in the main view.
  g_stRaceOptions.ucDamageMode = C_ucDamageIndestructible;
  EXPECT_EQ(fn_ulAt(11, true), fn_ulAt(0, true));
}

TEST_F(CarDrawing, TheCockpitCarShowsOnlyWheelsZeroAndTwoAndNothingDuringAReplayView) {
  const stTransform stCam = fn_stSideCamera(10 * C_rOne);
  const uint8_t ucSavedReplayView = g_ucReplayViewMode;
  BRD_fn_vTraceClear();
  EXPECT_EQ(fn_vDrawCockpitCar(0, m_p_stCar, &stCam), 1);
  const size_t ulCockpit = BRD_fn_ulTraceCount("grDrawTriangle");
  EXPECT_GT(ulCockpit, 0u);
  // Far fewer than the whole car: no body, no shadows.
  EXPECT_LT(ulCockpit * 2, fn_ulTrianglesOfCar(stCam));
  // Only wheels 0 and 2 count: without them nothing is drawn, without the others the same.
  stOODDesc &stD = m_p_stCar->p_st3DCar->p_stOODDesc[0];
  ASSERT_GE(stD.wNbWheel, 4);
  int16_t a_wSaved[4];
  for (int i = 0; i < 4; ++i) a_wSaved[i] = stD.OODWheel[i].wDisplayed;
  for (const int iHidden : {1, 0}) {
    for (int i = 0; i < 4; ++i) stD.OODWheel[i].wDisplayed = (i % 2 == iHidden) ? -1 : a_wSaved[i];
    BRD_fn_vTraceClear();
    fn_vDrawCockpitCar(0, m_p_stCar, &stCam);
    EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), iHidden == 1 ? ulCockpit : 0u) << iHidden;
  }
  for (int i = 0; i < 4; ++i) stD.OODWheel[i].wDisplayed = a_wSaved[i];
  g_ucReplayViewMode = 1;
  BRD_fn_vTraceClear();
  EXPECT_EQ(fn_vDrawCockpitCar(0, m_p_stCar, &stCam), 1);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 0u);
  g_ucReplayViewMode = ucSavedReplayView;
}

// The ground's baked intensity under the car, interpolated over the face (the weights
// truncated to whole numbers), times 64.
TEST(CarAmbient, TheGroundIntensityUnderTheCarPicksTheFaceHalfAndItsCorners) {
  const int32_t U = 10 * C_rOne;
  std::vector<stVector> v_stV = {{0, 0, 0}, {U, 0, 0}, {U, U, 0}, {0, U, 0}};
  std::vector<uint8_t> v_ucBaked = {10, 20, 30, 50};
  stTriangle stTri{};
  stTri.a_wVertex[0] = 0, stTri.a_wVertex[1] = 1, stTri.a_wVertex[2] = 3;
  stTri.stNormal = {0, 0, C_rOne};
  stQuadrilatere stQuad{};
  for (int16_t i = 0; i < 4; ++i) stQuad.a_wVertex[i] = i;
  stQuad.stNormal = {0, 0, C_rOne};
  stObjet stGround{};
  stGround.Nb_Sommets = 4;
  stGround.P_Sommet = v_stV.data();
  stGround.Nb_Triangles = 1;
  stGround.P_Triangle = &stTri;
  stGround.Nb_Quadrilateres = 1;
  stGround.P_Quadrilatere = &stQuad;
  stGround.Liste_Des_I = v_ucBaked.data();
  stSecteur stSector{};
  stSector.Route = &stGround;
  auto p_stCar = std::make_unique<stCar>();
  p_stCar->lCarIndex = 25;
  p_stCar->p_stCurrentSector = &stSector;
  const stCarGroundPose stSaved = g_a_stCarGroundPose[25];
  const int32_t lSavedAmbient = g_lAmbientIntensity;
  struct stCase {
    const char *szName;
    int32_t lFace;
    stVector stPoint;
    int32_t lAmbient;
  } a_stCases[] = {
      {"triangle, first corner", 0, {0, 0, 0}, 10 * 64},
      {"triangle, second corner", 0, {U, 0, 0}, 20 * 64},
      {"triangle, third corner", 0, {0, U, 0}, 50 * 64},
      {"triangle, inside: weights truncated", 0, {U / 2, U / 2, 0}, 10 * 64},
      {"quad, below the diagonal", 0x10000, {U, 0, 0}, 20 * 64},
      {"quad, above the diagonal", 0x10000, {0, U, 0}, 50 * 64},
      {"quad, far corner", 0x10000, {U, U, 0}, 30 * 64},
  };
  for (const stCase &c : a_stCases) {
    g_a_stCarGroundPose[25] = {};
    g_a_stCarGroundPose[25].lFace = c.lFace;
    g_a_stCarGroundPose[25].stPoint = c.stPoint;
    g_a_stCarGroundPose[25].p_stObject = &stGround;
    g_lAmbientIntensity = -1;
    fn_vSetCarAmbientFromGround(p_stCar.get());
    EXPECT_EQ(g_lAmbientIntensity, c.lAmbient) << c.szName;
  }
  // A face of another object than the sector's ground leaves the light alone.
  stObjet stOther = stGround;
  g_a_stCarGroundPose[25].p_stObject = &stOther;
  g_lAmbientIntensity = 7;
  fn_vSetCarAmbientFromGround(p_stCar.get());
  EXPECT_EQ(g_lAmbientIntensity, 7);
  g_a_stCarGroundPose[25] = stSaved;
  g_lAmbientIntensity = lSavedAmbient;
}

} // namespace
