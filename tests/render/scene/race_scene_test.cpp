// The scene of a race frame: the sample circuit with 22 cars on the grid drawn headless
// from the chase view, the cockpit with its mirrors and a far view with sprites, each
// compared with its reference picture; the same frame with one and with several
// rasteriser threads; a damaged car.
#include "race_scene_fixture.h"

#include <algorithm>
#include <vector>

#include "core/shell_util.h"
#include "render/car_sprite.h"
#include "render/fog.h"
#include "render/halo.h"
#include "render/tex_project.h"
#include "sim/circuit.h"
#include "sim/damage.h"
#include "sim/movable.h"

namespace {

class RaceScene : public ::testing::Test {
protected:
  std::string m_szFolder;
  void SetUp() override {
    ASSERT_TRUE(TST_fn_bRaceOnGrid());
    m_szFolder = TST_fn_szFreshFolder("race_scene_");
  }
};

struct stViewCase {
  const char *szName;
  eSceneView eView;
};

TEST_F(RaceScene, GridViewsMatchTheirReferences) {
  ASSERT_EQ(g_lNbRaceHumans + g_lNbRaceComputers, 22);
  // The far view shows the gantry lit, as the start sequence switches it.
  ASSERT_GE(g_lStartLightSector, 0);
  stSecteur &stGantry = Liste_Secteurs[g_lStartLightSector];
  const stViewCase a_stCases[] = {{"grid_chase", eViewChase}, {"grid_cockpit", eViewCockpit}, {"grid_far", eViewFar}};
  for (const stViewCase &c : a_stCases) {
    for (int32_t k = 0; k < stGantry.Nb_Halos; ++k) stGantry.Halo[k].lOn = c.eView == eViewFar;
    BRD_fn_vTraceClear();
    TST_fn_vDrawGridView(c.eView);
    EXPECT_GT(BRD_fn_ulTraceCount("grDrawTriangle"), 100u) << c.szName;
    EXPECT_TRUE(
        TST_fn_xBackBufferMatches(C_szSceneReferences + c.szName + ".png", m_szFolder + "/" + c.szName + "_actual.png"))
        << c.szName;
  }
  for (int32_t k = 0; k < stGantry.Nb_Halos; ++k) stGantry.Halo[k].lOn = 0;
}

TEST_F(RaceScene, OneAndSeveralDrawingThreadsGiveTheSameFrame) {
  const int iSaved = BRD_fn_iGetThreadCount();
  std::vector<uint16_t> a_uwOne, a_uwMany;
  for (int iThreads : {1, 8}) {
    BRD_fn_vSetThreadCount(iThreads);
    TST_fn_vDrawGridView(eViewChase);
    const uint16_t *p_uw = BRD_fn_p_uwBuffer(BRD_eBufferBack);
    (iThreads == 1 ? a_uwOne : a_uwMany).assign(p_uw, p_uw + BRD_C_lWidth * 480);
  }
  BRD_fn_vSetThreadCount(iSaved);
  EXPECT_EQ(BRD_fn_iGetThreadCount(), iSaved);
  ASSERT_EQ(a_uwOne.size(), a_uwMany.size());
  EXPECT_TRUE(a_uwOne == a_uwMany);
}

// A car is seen end on when its forward axis and the view's direction agree by more
// than 58982 / 65536 (about 26 degrees); never in view type 1.
TEST(CarSprite, ACarIsSeenEndOnWithinItsAngleOfTheViewDirection) {
  stTransform stCam = {};
  stCam.stOrientation.a_stRow[2] = {C_rOne, 0, 0};
  const struct {
    tdrReal rAlong;
    int32_t lViewType;
    bool bEndOn;
  } a_stCases[] = {{C_rOne, 0, true},   {58983, 0, true},   {58982, 0, false}, {50000, 0, false},
                   {-C_rOne, 0, false}, {C_rOne, 1, false}, {C_rOne, 3, true}};
  const int32_t lSavedType = g_lViewType;
  for (const auto &c : a_stCases) {
    stCar stC = {};
    stC.stDisplayMatrix[0] = c.rAlong;
    g_lViewType = c.lViewType;
    EXPECT_EQ(fn_bCarSeenEndOn(&stC, &stCam), c.bEndOn) << c.rAlong << " type " << c.lViewType;
  }
  g_lViewType = lSavedType;
}

TEST_F(RaceScene, FarCarsSeenEndOnBecomeOneSpriteAndNearCarsModels) {
  ASSERT_EQ(g_lNbCarSpriteTextures, 11);
  // Each car shows its team's sprite: the model's first word is the team's palette name.
  for (int32_t i = 0; i < g_lNbRaceHumans + g_lNbRaceComputers; ++i) {
    const stRosterDriver *p_stDriver = g_a_stCompetitor[i].p_stRosterDriver;
    ASSERT_NE(p_stDriver, nullptr);
    ASSERT_NE(p_stDriver->p_stTeam, nullptr);
    const int32_t lTeam = static_cast<int32_t>(p_stDriver->p_stTeam - g_a_stRosterTeams);
    EXPECT_EQ(fn_lFindCarSprite(i), lTeam) << p_stDriver->szCarModel;
    EXPECT_EQ(g_a_lCarSpriteTexture[i], g_a_lCarSpriteTextures[lTeam]) << i;
  }
  g_lViewType = 0;
  fn_vSelectViewport(0);
  fn_vSetFieldOfView(C_lDefaultFieldOfView, 0);
  fn_vSelectViewport(0);
  // A camera 120 units behind a car, looking along the grid.
  stCar *p_stCar = g_a_stCompetitor[0].p_stCar;
  const double x = p_stCar->stDisplayPosition.x / 65536.0, y = p_stCar->stDisplayPosition.y / 65536.0;
  struct stCase {
    double dBack;
    int32_t lResult;
    size_t ulTriangles; // 0: more than two
  } a_stCases[] = {{120.0, 1, 2}, {20.0, 1, 0}, {-10.0, 0, 0}};
  for (const stCase &c : a_stCases) {
    const stTransform stCam = TST_fn_stCamera(x - c.dBack, y, 1.5, 0.0, 0.0);
    BRD_fn_vTraceClear();
    EXPECT_EQ(fn_vDrawCar(p_stCar->stMeca_.lSectorIndex, p_stCar, &stCam), c.lResult) << c.dBack;
    const size_t ulDrawn = BRD_fn_ulTraceCount("grDrawTriangle");
    if (c.lResult == 0) {
      EXPECT_EQ(ulDrawn, 0u) << c.dBack;
    } else if (c.ulTriangles) {
      EXPECT_EQ(ulDrawn, c.ulTriangles) << c.dBack;
    } else {
      EXPECT_GT(ulDrawn, 20u) << c.dBack;
    }
  }
}

// A car's rolling part leans with speed times yaw rate, at most 17157 (about 15 degrees),
// and swings towards it by at most the frame time times 68730 per drawing.
TEST_F(RaceScene, TheRollingPartLeansWithTheTurnWithinItsLimitAndSwingRate) {
  g_lViewType = 0;
  fn_vSelectViewport(0);
  fn_vSetFieldOfView(C_lDefaultFieldOfView, 0);
  stCar *p_stCar = g_a_stCompetitor[0].p_stCar;
  st3DCar *p_stModel = p_stCar->p_st3DCar;
  ASSERT_GT(p_stModel->lNbDesc, 0);
  ASSERT_GT(p_stModel->lNbStructures, 0);
  std::vector<uint32_t> a_ulSaved;
  for (int32_t k = 0; k < p_stModel->lNbDesc; ++k) {
    a_ulSaved.push_back(p_stModel->p_stOODDesc[k].ulValue);
    p_stModel->p_stOODDesc[k].ulValue = 0;
  }
  const stMeca stSaved = p_stCar->stMeca_;
  const int32_t lSavedDelta = g_lDeltaTime;
  g_lDeltaTime = 1092; // a 60th of a second
  const tdrReal rStep = fn_rMul(1092, 68730);
  const double x = p_stCar->stDisplayPosition.x / 65536.0, y = p_stCar->stDisplayPosition.y / 65536.0;
  const stTransform stCam = TST_fn_stCamera(x - 20.0, y, 1.5, 0.0, 0.0);
  g_a_rCarBodyRoll[0] = 0;
  // 50 units a second at a yaw rate of 1: 50 >> 6 is far past the limit, both ways.
  p_stCar->stMeca_.stVelocity = {50 * C_rOne, 0, 0};
  for (const tdrReal rYaw : {C_rOne, -C_rOne}) {
    p_stCar->stMeca_.stAngularVelocity.z = rYaw;
    tdrReal rExpected = g_a_rCarBodyRoll[0];
    const tdrReal rTarget = rYaw > 0 ? 17157 : -17157;
    for (int32_t lFrame = 0; lFrame < 40; ++lFrame) {
      ASSERT_EQ(fn_vDrawCar(p_stCar->stMeca_.lSectorIndex, p_stCar, &stCam), 1);
      rExpected = rTarget > rExpected ? std::min(rTarget, rExpected + rStep) : std::max(rTarget, rExpected - rStep);
      ASSERT_EQ(g_a_rCarBodyRoll[0], rExpected) << "frame " << lFrame << " yaw " << rYaw;
    }
    EXPECT_EQ(g_a_rCarBodyRoll[0], rTarget);
  }
  g_a_rCarBodyRoll[0] = 0;
  g_lDeltaTime = lSavedDelta;
  p_stCar->stMeca_ = stSaved;
  for (int32_t k = 0; k < p_stModel->lNbDesc; ++k) p_stModel->p_stOODDesc[k].ulValue = a_ulSaved[k];
}

TEST_F(RaceScene, TheMirrorWindowsShowTheViewBehindAndNothingElseChanges) {
  std::vector<uint16_t> a_uwOff, a_uwOn;
  for (bool bMirror : {false, true}) {
    TST_fn_vDrawGridView(eViewCockpit, bMirror);
    EXPECT_EQ(RVM_g_lNextVertexToStore, 0);
    const uint16_t *p_uw = BRD_fn_p_uwBuffer(BRD_eBufferBack);
    (bMirror ? a_uwOn : a_uwOff).assign(p_uw, p_uw + BRD_C_lWidth * 480);
  }
  int32_t lInsideChanged = 0, lOutsideChanged = 0;
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x) {
      const bool bWindow = y >= 480 - 124 && y < 480 - 88 && (x < 46 || x >= 640 - 46);
      const bool bChanged = a_uwOn[y * BRD_C_lWidth + x] != a_uwOff[y * BRD_C_lWidth + x];
      (bWindow ? lInsideChanged : lOutsideChanged) += bChanged;
    }
  EXPECT_EQ(lOutsideChanged, 0);
  EXPECT_GT(lInsideChanged, 46 * 36);
  // The road is seen behind: below the mirror's centre line the windows are not all fog.
  const uint32_t ulFog = g_ulRainFogColour;
  const uint16_t uwFog = (uint16_t)((((ulFog >> 19) & 31) << 11) | (((ulFog >> 10) & 63) << 5) | ((ulFog >> 3) & 31));
  int32_t lRoad = 0;
  for (int32_t x = 0; x < 46; ++x) lRoad += a_uwOn[(480 - 92) * BRD_C_lWidth + x] != uwFog;
  EXPECT_GT(lRoad, 20);
}

TEST_F(RaceScene, ADamagedCarShowsItsDamageLevelsAndItsDetachedWheel) {
  // The race is shared by the program's tests: the car is repaired and the mode put back
  // however this test ends.
  struct stRepairAfter {
    uint8_t ucMode = g_stRaceOptions.ucDamageMode;
    ~stRepairAfter() {
      fn_vRepairCar(0, 1, 0);
      g_stRaceOptions.ucDamageMode = ucMode;
    }
  } stRepair;
  g_stRaceOptions.ucDamageMode = C_ucDamageRealistic;
  const tdrReal T = 10 * C_rOne;
  fn_p_stBodyPart(0, 0)->rAccumulated = 2 * T + 1;
  fn_p_stBodyPart(0, 1)->rAccumulated = 2 * T + 1;
  fn_p_stBodyPart(0, 2)->rAccumulated = T + 1;
  fn_p_stWheelPart(0, 1)->rAccumulated = 3 * T + 1;
  TST_fn_vDrawGridView(eViewDamage);
  EXPECT_GE(fn_p_stBodyPart(0, 0)->lLevel, 1);
  EXPECT_EQ(fn_p_stBodyPart(0, 1)->lLevel, 2);
  EXPECT_EQ(fn_p_stBodyPart(0, 2)->lLevel, 1);
  EXPECT_EQ(fn_p_stWheelPart(0, 1)->lLevel, 3);
  // The wheel came off as a movable part (it carries the hub's faces on the wheel shape).
  ASSERT_GE(g_lNbDetachedParts, 1);
  bool bWheel = false;
  for (int32_t k = 0; k < g_lNbDetachedParts; ++k)
    bWheel = bWheel || (g_a_stDetachedParts[k].wCar == 0 && g_a_stDetachedParts[k].wStructure == 21);
  EXPECT_TRUE(bWheel);
  // One step of the parts puts them where they lie; the next frame draws them.
  const int32_t lParts = g_lNbDetachedParts;
  for (int32_t k = 0; k < lParts; ++k)
    fn_vStepMovableObject(&Objets_Collisionnables[g_lNbObjetsCollisionnables - lParts + k]);
  TST_fn_vDrawGridView(eViewDamage);
  EXPECT_EQ(g_lNbDetachedParts, lParts);
  EXPECT_TRUE(
      TST_fn_xBackBufferMatches(C_szSceneReferences + "damaged_car.png", m_szFolder + "/damaged_car_actual.png"));
}

} // namespace
