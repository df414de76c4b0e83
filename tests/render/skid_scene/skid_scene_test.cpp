// A car braking hard and sliding on the sample circuit: the frame of its skid marks and
// tyre smoke, seen from behind, against its reference picture; the same run twice gives
// the same frame.
#include <cmath>
#include <vector>

#include "core/input.h"
#include "core/shell_util.h"
#include "race/race_setup.h"
#include "race/roster.h"
#include "render/polygon.h"
#include "render/skidmarks.h"
#include "render/smoke.h"
#include "sim/control.h"
#include "sim/display.h"
#include "tests/render/scene/race_scene_fixture.h"

namespace {

class SkidScene : public ::testing::Test {
protected:
  std::string m_szFolder;
  void SetUp() override {
    ASSERT_TRUE(TST_fn_bRaceOnGrid());
    // The weather's one-time set-up builds the intensity tables the skid marks' light
    // values index.
    fn_vBuildIntensityTables();
    m_szFolder = TST_fn_szFreshFolder("skid_scene_");
  }
};

struct stSlide {
  std::vector<uint16_t> a_uwFrame;
  int32_t lQuads;     // skid quadrilaterals written over the four wheels
  int32_t lParticles; // live smoke particles
};

// The pole car becomes the player's car, is launched along the grid at 30 units a
// second, brakes fully and steers 26 degrees for 0.75 s, one frame a step (the racing
// car's grip holds a gentler turn without a slide); then a camera behind its start looks
// down at the road.
stSlide fn_stSlide(const stCar &stStart, const stCompetitor &stStartComp) {
  stCompetitor &c = g_a_stCompetitor[0];
  stCar *p_stCar = c.p_stCar;
  *p_stCar = stStart;
  c = stStartComp;
  c.ulFlags = C_ulCompHuman;
  c.lPlayerIndex = 0;
  fn_vInitWheelSmoke();
  g_a_stGridSlots[0].ucState = C_ucGridHuman;
  fn_vReserveTyreMarkStrips();
  stMeca &m = p_stCar->stMeca_;
  const stVector f = m.stOrientation.a_stRow[0];
  const stVector stFrom = p_stCar->stDisplayPosition;
  m.stVelocity = {fn_rMul(f.x, 30 * C_rOne), fn_rMul(f.y, 30 * C_rOne), fn_rMul(f.z, 30 * C_rOne)};
  m.ax_rFreeMotion[C_lFreeSpeed] = 30 * C_rOne;
  g_lDeltaTime = 1092;
  for (int32_t s = 0; s < 45; ++s) {
    c.ulControl = C_ulCtrlBrake | (0xFFFu << 8);
    fn_vStoreSteerAngle(&m, 30000);
    c.pfn_vPhysics(&c);
    fn_vUpdateCarDisplayMatrix(p_stCar);
    fn_lBuildWheelMatrices(&m, p_stCar);
    fn_vUpdateSmokeBeforeViews();
  }
  stSlide st{};
  for (int32_t w = 0; w < 4; ++w) {
    st.lQuads += fn_p_stSkidMark(0, w) ? fn_p_stSkidMark(0, w)->lQuadIndex : 0;
    st.lParticles += fn_p_stWheelSmoke(0, w)->uwLive;
  }
  // The camera: 6 units over the first quarter of the slide, looking along it and down.
  const stVector stTo = p_stCar->stDisplayPosition;
  const double dSx = stFrom.x / 65536.0, dSy = stFrom.y / 65536.0, dEx = stTo.x / 65536.0, dEy = stTo.y / 65536.0;
  const double dHeading = std::atan2(dEy - dSy, dEx - dSx);
  const double x = dSx + 0.25 * (dEx - dSx) - 1.5 * std::cos(dHeading);
  const double y = dSy + 0.25 * (dEy - dSy) - 1.5 * std::sin(dHeading);
  TST_fn_vClearFullScreenView(0, C_lDefaultFieldOfView);
  stSceneView stView{};
  stView.lFollowed = 0;
  stView.stCamera = TST_fn_stCamera(x, y, stFrom.z / 65536.0 + 6.0, dHeading, 0.75);
  fn_vDrawRaceScene(&stView);
  BRD_fn_vFlush();
  const uint16_t *p_uw = BRD_fn_p_uwBuffer(BRD_eBufferBack);
  st.a_uwFrame.assign(p_uw, p_uw + BRD_C_lWidth * 480);
  return st;
}

TEST_F(SkidScene, ASlidingCarLeavesMarksAndSmokeTheSameOnEveryRun) {
  const stCar stStart = *g_a_stCompetitor[0].p_stCar;
  const stCompetitor stStartComp = g_a_stCompetitor[0];
  const stSlide stFirst = fn_stSlide(stStart, stStartComp);
  EXPECT_GT(stFirst.lQuads, 4);
  EXPECT_GT(stFirst.lParticles, 8);
  EXPECT_TRUE(TST_fn_xBackBufferMatches(C_szSceneReferences + "skid_slide.png", m_szFolder + "/skid_slide_actual.png"));
  const stSlide stSecond = fn_stSlide(stStart, stStartComp);
  EXPECT_EQ(stSecond.lQuads, stFirst.lQuads);
  EXPECT_EQ(stSecond.lParticles, stFirst.lParticles);
  EXPECT_TRUE(stSecond.a_uwFrame == stFirst.a_uwFrame);
}

} // namespace
