// The trajectory ribbon of the sample circuit over the road: the race on the grid drawn
// with the display on, from above the pit branch of the start straight, compared with its
// reference picture; with the display off the frame has no ribbon.
#include "race/camera.h"
#include "race/ideal_track.h"
#include "render/polygon.h"
#include "race_scene_fixture.h"
#include "sim/circuit.h"

namespace {

class IdealTrackScene : public ::testing::Test {
protected:
  std::string m_szFolder;
  void SetUp() override {
    ASSERT_TRUE(TST_fn_bRaceOnGrid());
    m_szFolder = TST_fn_szFreshFolder("ideal_scene_");
  }
  // The pole car's view, moved over the start straight at x = 230 looking down the road.
  void fn_vDraw(int32_t lDisplay) {
    stCar *p_stCar = g_a_stCompetitor[0].p_stCar;
    const int32_t lSaved = p_stCar->stMeca_.lSectorIndex;
    // The sector holding the point (230, 0): its neighbours are what the view shows.
    for (int32_t i = 0; i < g_lNbSecteurs; ++i) {
      const stSecteur &s = Liste_Secteurs[i];
      if (s.Boite_Min.x < 230 * C_rOne && 230 * C_rOne < s.Boite_Max.x && s.Boite_Min.y < 0 && 0 < s.Boite_Max.y) {
        p_stCar->stMeca_.lSectorIndex = i;
        break;
      }
    }
    TST_fn_vClearFullScreenView(0, C_lDefaultFieldOfView);
    stSceneView stView{};
    stView.lFollowed = 0;
    stView.stCamera = TST_fn_stCamera(205.0, -4.0, 9.0, 0.1, 0.35);
    fn_vSetIdealTrackDisplay(lDisplay);
    // The clear weather's intensity table, as the weather sets it for a race; the
    // ribbon's darkening is its alpha.
    std::vector<stIntensityEntry> a_stSaved(g_a_stIntensityTable, g_a_stIntensityTable + C_lNbIntensities);
    fn_vBuildIntensityTables();
    fn_vDrawRaceScene(&stView);
    std::copy(a_stSaved.begin(), a_stSaved.end(), g_a_stIntensityTable);
    BRD_fn_vFlush();
    fn_vSetIdealTrackDisplay(0);
    p_stCar->stMeca_.lSectorIndex = lSaved;
  }
};

TEST_F(IdealTrackScene, TheRibbonLiesOverTheRoadOfTheStartStraight) {
  ASSERT_EQ(fn_lCountIdealTrackObjects(), g_lNbSecteurs);
  BRD_fn_vTraceClear();
  fn_vDraw(0);
  const size_t ulWithout = BRD_fn_ulTraceCount("grDrawTriangle");
  std::vector<uint16_t> a_uwWithout(BRD_fn_p_uwBuffer(BRD_eBufferBack),
                                    BRD_fn_p_uwBuffer(BRD_eBufferBack) + BRD_C_lWidth * 480);
  BRD_fn_vTraceClear();
  fn_vDraw(1);
  // Two triangles a quad of the ribbon in view, more than the road alone.
  EXPECT_GT(BRD_fn_ulTraceCount("grDrawTriangle"), ulWithout + 20);
  const uint16_t *p_uw = BRD_fn_p_uwBuffer(BRD_eBufferBack);
  EXPECT_FALSE(std::equal(a_uwWithout.begin(), a_uwWithout.end(), p_uw));
  EXPECT_TRUE(
      TST_fn_xBackBufferMatches(C_szSceneReferences + "ideal_track.png", m_szFolder + "/ideal_track_actual.png"));
}

} // namespace
