// The same frame of the sample circuit in clear, cloudy and rainy weather, each compared
// with its reference picture: sky, background rings, fog, lighting, rain and lens flare.
#include "race_scene_fixture.h"

#include "core/shell_util.h"
#include "race/views.h"
#include "render/background.h"
#include "render/flare.h"
#include "render/fog.h"
#include "render/rain.h"
#include "render/sky.h"
#include "render/weather.h"

namespace {

class WeatherScene : public ::testing::Test {
protected:
  std::string m_szFolder;
  void SetUp() override {
    ASSERT_TRUE(TST_fn_bRaceOnGrid());
    m_szFolder = TST_fn_szFreshFolder("weather_scene_");
  }
  void TearDown() override {
    fn_vStopRain();
    fn_vResetWeather();
    fn_vUpdateWeather();
  }
};

TEST_F(WeatherScene, TheGridInEachWeatherMatchesItsReference) {
  struct stCase {
    const char *szName;
    int32_t lLevel;
    bool bRain, bFog, bBackground;
  } a_stCases[] = {{"weather_clear", 0, false, false, true},
                   {"weather_cloudy", 300, false, true, true},
                   {"weather_rain", 470, true, true, true}};
  const int32_t lLast = g_lNbRaceHumans + g_lNbRaceComputers - 1;
  const stCar *p_stCar = g_a_stCompetitor[lLast].p_stCar;
  const double x = p_stCar->stDisplayPosition.x / 65536.0, y = p_stCar->stDisplayPosition.y / 65536.0,
               z = p_stCar->stDisplayPosition.z / 65536.0;
  ASSERT_NE(g_lSkyFlags, 0);
  ASSERT_NE(g_ucBackgroundOn, 0);
  for (const stCase &c : a_stCases) {
    g_lDeltaTime = C_rOne / 60;
    g_lViewType = 0;
    fn_vSelectViewport(0);
    fn_vSetFieldOfView(C_lDefaultFieldOfView, 0);
    fn_vSelectViewport(0);
    // The sky and the flare place their points through the clamp tables of the viewport.
    fn_vComputeScreenScaleTables();
    stSceneView stView{};
    stView.lFollowed = lLast;
    // Looking up the grid towards the low sun.
    stView.stCamera = TST_fn_stCamera(x - 7.0, y, z + 2.5, 0.0, -0.02);
    Table_Joueurs[0].stCamera = stView.stCamera;
    fn_vSeedRainRandom(11);
    fn_vInitRain();
    fn_vResetWeather();
    g_lWeatherLevel = c.lLevel;
    fn_vUpdateWeather();
    EXPECT_EQ(g_bFogOn, c.bFog ? 1 : 0) << c.szName;
    EXPECT_EQ(g_stRain.bOn, c.bRain ? 1 : 0) << c.szName;
    if (c.bRain) {
      fn_vSeedRain(200, &stView.stCamera);
      g_lRainAmount = g_lRainTarget = 80;
    }
    grClipWindow(0, 0, 640, 480);
    grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    grDepthBufferFunction(GR_CMP_LESS);
    grDepthMask(FXTRUE);
    grBufferClear(g_ulClearColour, 0, 0xFFFF);
    BRD_fn_vTraceClear();
    fn_vDrawRaceScene(&stView);
    EXPECT_GT(BRD_fn_ulTraceCount("grDrawTriangle"), 100u) << c.szName;
    fn_vDrawLensFlare(g_lSunScreenX, g_lSunScreenY, g_bSunInView);
    BRD_fn_vFlush();
    EXPECT_TRUE(
        TST_fn_xBackBufferMatches(C_szSceneReferences + c.szName + ".png", m_szFolder + "/" + c.szName + "_actual.png"))
        << c.szName;
  }
}

} // namespace
