// The race load as the game runs it, with rain chosen for the race: the display set-up
// leaves the clamp tables of the full screen, so the first view's sky covers the top of
// the screen; the race starts at the rainy level, its rain around the first view's camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/shell.h"
#include "core/shell_util.h"
#include "core/timers.h"
#include "race/race_choice.h"
#include "platform/board.h"
#include "platform/plat_clock.h"
#include "platform/plat_profile.h"
#include "race/game_state.h"
#include "race/classification.h"
#include "race/race_setup.h"
#include "race/race_frame.h"
#include "race/game_thread.h"
#include "race/race_end.h"
#include "race/race_state.h"
#include "race/views.h"
#include "render/fog.h"
#include "render/rain.h"
#include "render/skidmarks.h"
#include "render/sky.h"
#include "render/tex_display.h"
#include "render/tex_memory.h"
#include "render/view_distance.h"
#include "render/viewport.h"
#include "render/weather.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/lod.h"
#include "sim/trigger.h"
#include "tests/support/test_folder.h"
#include "tools/race/race_report.h"

namespace {

// Writes the sample installation into a test folder, starts the game in it and runs the
// game states until the race's first frame is due.
void fn_vLoadSampleRace(const char *szPrefix, int32_t lHumans, int32_t lWeather, const char *szComputers = "22",
                        const char *szLaps = "3", uint32_t ulRaceOptions = 1) {
  const std::string szSample = TST_fn_szTestFolder(szPrefix) + "sample";
  std::filesystem::create_directories(szSample);
  const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  ASSERT_EQ(std::system(("\"" + szTool + "\" \"" + szSample + "\" > /dev/null").c_str()), 0);
  setenv("ZARN_CONFIG_DIR", (szSample + "/config").c_str(), 1);
  std::filesystem::current_path(szSample);
  RAC_fn_vStartGame(false);
  g_ulRaceOptions = ulRaceOptions;
  if (ulRaceOptions & 4) g_lTimeAttackCounter = 2;
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", szComputers, g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", szLaps, g_szIniFile);
  fn_vRaceWithoutMenus(1, lHumans);
  g_ulRaceSeed = 5;
  g_stRaceOptions.ucWeatherOption = lWeather;
  fn_vStartGameLoop();
  for (int i = 0; i < 100000 && g_ucGameState != C_ucStateRaceFrame; ++i) fn_vGameStatePass();
}

TEST(RaceLoad, TheFirstViewsSkyCoversTheTopOfTheScreenAndTheRainyChoiceRainsAroundIt) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  fn_vLoadSampleRace("race_load_", 0, 2);
  // The first race frame steps the weather before the cameras move.
  const stTransform stCamera = Table_Joueurs[0].stCamera;
  PLT_fn_vAdvanceVirtualClock(16);
  fn_vGameStatePass();
  std::filesystem::current_path(xHere);
  ASSERT_EQ(g_ucGameState, C_ucStateRaceFrame);

  // The clamp tables hold every coordinate of the 640x480 screen and clamp beyond it.
  for (int32_t i : {0, 100, 479, 480, 639, 640, 1023}) {
    EXPECT_EQ(g_a_lScreenClampX[i], i < 639 ? i : 639) << i;
    EXPECT_EQ(g_a_lScreenClampY[i], i < 479 ? i : 479) << i;
  }

  EXPECT_EQ(g_lRaceWeather, 2);
  EXPECT_EQ(g_lWeatherLevel, 470);
  EXPECT_EQ(g_bFogOn, 1);
  EXPECT_EQ(g_stRain.bOn, 1);
  EXPECT_EQ(g_lRainTarget, 75);
  EXPECT_NE(stCamera.stPosition.x, 0);
  EXPECT_EQ(g_stRain.stLastCamera.x, stCamera.stPosition.x);
  EXPECT_EQ(g_stRain.stLastCamera.y, stCamera.stPosition.y);
  EXPECT_EQ(g_stRain.stLastCamera.z, stCamera.stPosition.z);

  // The sky alone, drawn as a view draws it into the full screen cleared with a marker.
  ASSERT_NE(g_lSkyFlags, 0);
  fn_vSelectViewport(0);
  constexpr uint16_t C_uwMarker = 0xF81F;
  grBufferClear(0x00FF00FF, 0, 0xFFFF);
  fn_vDrawSkyInView(&stCamera);
  BRD_fn_vFlush();
  const uint16_t *p_uw = BRD_fn_p_uwBuffer(BRD_eBufferBack);
  auto fn_iSkyPixels = [&](int iRow) {
    int n = 0;
    for (int x = 0; x < 640; ++x) n += p_uw[iRow * BRD_C_lWidth + x] != C_uwMarker;
    return n;
  };
  // The plane's screen mapping truncates the half window to whole pixels: the sky spans
  // columns 1..637 below the top row.
  EXPECT_GE(fn_iSkyPixels(1), 637);
  EXPECT_GE(fn_iSkyPixels(20), 637);
  EXPECT_EQ(fn_iSkyPixels(479), 0);
}

TEST(RaceLoad, TheLoadGivesThePlayersWheelsTheirStripsAndTheCircuitsClearColour) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  fn_vLoadSampleRace("race_strips_", 1, 0);
  std::filesystem::current_path(xHere);
  ASSERT_EQ(g_ucGameState, C_ucStateRaceFrame);
  // Before the first weather step: the sample circuit's colour bits 0 and 1, red and green.
  EXPECT_EQ(g_ulClearColour, 0xFFFF00u);
  const int32_t lPlayer = g_lPlayerGridSlot[0];
  ASSERT_GE(lPlayer, 0);
  ASSERT_LT(lPlayer, C_lNbSkidCars);
  for (int32_t i = 0; i < g_lNbCompetitors && i < C_lNbSkidCars; ++i)
    for (int32_t w = 0; w < 4; ++w) EXPECT_EQ(fn_p_stSkidMark(i, w) != nullptr, i == lPlayer) << i << " " << w;
  // The display pictures are downloaded once: no second copy of an intensity picture
  // takes texture memory.
  auto fn_bSameShape = [](const stGlideTexture &a, const stGlideTexture &b) {
    return a.stInfo.format == b.stInfo.format && a.wWidth == b.wWidth && a.wHeight == b.wHeight;
  };
  for (int32_t k : {0, 1, 5}) {
    const stGlideTexture &stPicture = g_ax_stGlideTextures[g_a_lTextGameTextures[k]];
    ASSERT_EQ(stPicture.stInfo.format, GR_TEXFMT_INTENSITY_8) << "picture " << k;
    int32_t lPictures = 0, lCopies = 0;
    for (int32_t j : {0, 1, 5}) lPictures += fn_bSameShape(g_ax_stGlideTextures[g_a_lTextGameTextures[j]], stPicture);
    for (int32_t t = 0; t < g_lNbGlideTextures; ++t) lCopies += fn_bSameShape(g_ax_stGlideTextures[t], stPicture);
    EXPECT_EQ(lCopies, lPictures) << "picture " << k;
  }
}

} // namespace

// The race load clears the profiling clocks; with the control on, each race frame adapts
// the far distance to the drawing time of its views: a slow frame shortens it by 8.0, a fast
// one lengthens it by 2.0, never beyond 1000.0.
TEST(RaceLoad, TheRaceFramesAdaptTheViewDistanceToTheDrawingTime) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  g_a_stProfileClock[C_lViewDrawProfileSlot].ulAccumulated = 999;
  fn_vLoadSampleRace("race_view_distance_", 0, 0);
  std::filesystem::current_path(xHere);
  ASSERT_EQ(g_ucGameState, C_ucStateRaceFrame);
  EXPECT_EQ(g_a_stProfileClock[C_lViewDrawProfileSlot].ulAccumulated, 0u) << "cleared by the load";
  const int32_t lSavedCycles = g_bUseCycleCounter;
  g_bUseCycleCounter = 0;
  ASSERT_EQ(fn_lToggleViewDistanceControl(), 1);
  g_lViewDistancePreviousTotal = 0;
  // Each frame's views take the milliseconds given (the headless views take none).
  auto fn_vFrame = [](uint32_t ulMs) {
    g_a_stProfileClock[C_lViewDrawProfileSlot].ulAccumulated = ulMs;
    PLT_fn_vAdvanceVirtualClock(16);
    fn_vGameStatePass();
  };
  fn_vFrame(30); // the mean with the cleared clock is fast: already at 1000.0
  EXPECT_EQ(g_lFarDistance, 1000 * C_rOne);
  fn_vFrame(30); // 30 ms a frame: slow
  EXPECT_EQ(g_lFarDistance, 992 * C_rOne);
  fn_vFrame(30);
  EXPECT_EQ(g_lFarDistance, 984 * C_rOne);
  fn_vFrame(0); // mean 15 ms: fast
  EXPECT_EQ(g_lFarDistance, 986 * C_rOne);
  for (int i = 0; i < 10; ++i) fn_vFrame(0);
  EXPECT_EQ(g_lFarDistance, 1000 * C_rOne);
  EXPECT_EQ(g_ucGameState, C_ucStateRaceFrame);
  EXPECT_EQ(fn_lToggleViewDistanceControl(), 0);
  g_bUseCycleCounter = lSavedCycles;
}

// A time attack: no start lights, its counter set aside from the launch and given back at the
// end of the race. The end runs the cars still going for 300 s of race time at most (a race
// too long for them to finish), leaves them unclassified and lists the results.
TEST(RaceLoad, ATimeAttackRunsWithoutLightsAndItsEndGivesTheFieldAtMost300Seconds) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  fn_vLoadSampleRace("race_time_attack_", 0, 0, "3", "60", 1 | 4);
  std::filesystem::current_path(xHere);
  ASSERT_EQ(g_ucGameState, C_ucStateRaceFrame);
  EXPECT_EQ(g_lRaceStartState, 0) << "no start lights";
  EXPECT_EQ(g_lTimeAttackCounter, 0);
  EXPECT_EQ(g_lSavedTimeAttackCounter, 2);
  const tdrReal rStart = g_rRaceTime;
  g_ucGameState = C_ucStateEndRace;
  fn_vGameStatePass();
  g_ulRaceOptions = 1;
  EXPECT_EQ(g_lTimeAttackCounter, 2) << "given back at the end";
  EXPECT_EQ(g_ucGameState, C_ucStateLoadMenus);
  const tdrReal rStep = 2 * g_lNominalStep;
  EXPECT_GE(g_rRaceTime - rStart, 300 * C_rOne);
  EXPECT_LT(g_rRaceTime - rStart, 300 * C_rOne + rStep);
  ASSERT_EQ(g_lNbRaceResults, 3);
  EXPECT_EQ(g_bRaceResultsReady, 1);
  for (int32_t r = 0; r < g_lNbRaceResults; ++r) {
    const int32_t i = g_a_lRaceResult[r];
    EXPECT_FALSE(fn_bCompetitorFinished(i)) << i;
    EXPECT_TRUE(fn_bTimingOut(i)) << i << " is left unclassified";
    // The results follow the race order.
    if (r > 0) { EXPECT_GT(fn_lRacePosition(i), fn_lRacePosition(g_a_lRaceResult[r - 1])) << r; }
  }
}

// A demonstration race requests its end (bit 0 of the request) in the first frame its time
// passes 94.0 s, and goes back to the menus.
TEST(RaceLoad, ADemonstrationEndsOnceItsTimePasses94Seconds) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  fn_vLoadSampleRace("race_demo_", 0, 0, "3", "3");
  std::filesystem::current_path(xHere);
  ASSERT_EQ(g_ucGameState, C_ucStateRaceFrame);
  g_ucRaceMode.fetch_or(C_ucRaceModeDemo);
  g_rDemoCameraTimer = 100 * C_rOne; // no camera change on the way
  g_rDemoTime = 0x5E0000 - 3000;
  int32_t lFrames = 0;
  tdrReal rBefore = 0;
  while (g_ucGameState == C_ucStateRaceFrame && lFrames < 100) {
    EXPECT_EQ(g_ucRaceEndRequest.load(), 0) << lFrames;
    rBefore = g_rDemoTime;
    PLT_fn_vAdvanceVirtualClock(16);
    fn_vGameStatePass();
    ++lFrames;
  }
  g_ucRaceMode.fetch_and(static_cast<uint8_t>(~C_ucRaceModeDemo));
  EXPECT_GE(lFrames, 2);
  EXPECT_EQ(g_ucGameState, C_ucStateLoadMenus);
  EXPECT_EQ(g_ucRaceEndRequest.load(), 1);
  EXPECT_LE(rBefore, 0x5E0000);
  EXPECT_GT(g_rDemoTime, 0x5E0000);
  g_ucRaceEndRequest = 0;
}

// The simplified-car budget follows the frame time: one more car on the simplified model
// for a frame above 3.5 nominal steps, one fewer below 2.5, none of either between.
TEST(RaceLoad, TheSimplifiedCarsFollowTheFrameTimeWithItsThresholds) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  fn_vLoadSampleRace("race_simplified_", 0, 0, "3", "3");
  std::filesystem::current_path(xHere);
  ASSERT_EQ(g_ucGameState, C_ucStateRaceFrame);
  const int32_t n = g_lNominalStep;
  ASSERT_EQ(n % 2, 0);
  struct stCase {
    int32_t lBefore, lDelta, lAfter;
  };
  const stCase a_stCases[] = {
      {0, 7 * n / 2, 0}, {0, 7 * n / 2 + 1, 1}, {1, 5 * n / 2, 1}, {1, 5 * n / 2 - 1, 0}, {1, 3 * n, 1},
  };
  const int32_t lSaved = g_lDeltaTime;
  for (const stCase &c : a_stCases) {
    fn_vSelectMechanicsLevel(c.lBefore);
    ASSERT_EQ(g_lNbSimplifiedCars, c.lBefore);
    g_lDeltaTime = c.lDelta;
    fn_vSimulateRaceFrame(0);
    EXPECT_EQ(g_lNbSimplifiedCars, c.lAfter) << c.lBefore << " cars, frame " << c.lDelta;
  }
  g_lDeltaTime = lSaved;
  fn_vSelectMechanicsLevel(0);
}

// A race of long frames (75 ms: the simplified model drives the cars the view does not
// follow) times every car at each timing line it drives across. The sample circuit's back
// straight rises 4 m and the next one falls again, and the lines reach from 1 m under the
// road to 6 m over it: a car passing under or over one would lose its lap. The crossings
// are counted here in plan, from the cars' body points between frames.
TEST(RaceLoad, InARaceOfLongFramesEveryCarIsTimedAtEachTimingLineItDrivesAcross) {
  const std::filesystem::path xHere = std::filesystem::current_path();
  fn_vLoadSampleRace("race_long_frames_", 1, 0, "8", "3");
  std::filesystem::current_path(xHere);
  ASSERT_EQ(g_ucGameState, C_ucStateRaceFrame);
  ASSERT_EQ(g_lNbTimingPoints, 3);
  const int32_t n = g_lNbCompetitors;
  ASSERT_EQ(n, 9);
  // The view is drawn from the start (the grid's presentation before it is not): the cars
  // it shows are seated on the road's faces.
  const uint8_t bSavedDraw = g_bDrawRaceFrames;
  auto fn_stBody = [](int32_t i) { return g_ax_stCars[i].stMeca_.ax_stWheel[C_lBodyRecord].stContactPoint; };
  // +1 when the body went across line k's foot in plan along its normal.
  auto fn_bCrossedInPlan = [](int32_t k, const stVector &a, const stVector &b) {
    const stTriggerLine &L = *g_p_stTimingPoints[k].p_stLine;
    const double ax = a.x / 65536.0, ay = a.y / 65536.0, bx = b.x / 65536.0, by = b.y / 65536.0;
    const double px = L.stBottom0.x / 65536.0, py = L.stBottom0.y / 65536.0;
    const double qx = L.stBottom1.x / 65536.0, qy = L.stBottom1.y / 65536.0;
    const double nx = L.stNormal.x / 65536.0, ny = L.stNormal.y / 65536.0;
    const double dA = nx * (ax - px) + ny * (ay - py), dB = nx * (bx - px) + ny * (by - py);
    if (!(dA <= 0 && dB > 0)) return false;
    const double t = dA / (dA - dB);
    const double cx = ax + t * (bx - ax) - px, cy = ay + t * (by - ay) - py;
    const double ex = qx - px, ey = qy - py;
    const double s = (cx * ex + cy * ey) / (ex * ex + ey * ey);
    return s >= 0 && s <= 1;
  };
  std::vector<stVector> a_stBefore(static_cast<size_t>(n));
  std::vector<int32_t> a_lCrossed(static_cast<size_t>(n), 0);
  for (int32_t i = 0; i < n; ++i) a_stBefore[i] = fn_stBody(i);
  int32_t lMostSimplified = 0, lFrames = 0;
  while (g_ucGameState == C_ucStateRaceFrame && g_rRaceTime < 55 * C_rOne && lFrames < 4000) {
    g_bDrawRaceFrames = g_lRaceStartState == 0 ? 1 : 0;
    PLT_fn_vAdvanceVirtualClock(75);
    fn_vGameStatePass();
    ++lFrames;
    lMostSimplified = std::max(lMostSimplified, g_lNbSimplifiedCars);
    for (int32_t i = 0; i < n; ++i) {
      const stVector stNow = fn_stBody(i);
      for (int32_t k = 0; k < 3; ++k) a_lCrossed[i] += fn_bCrossedInPlan(k, a_stBefore[i], stNow) ? 1 : 0;
      a_stBefore[i] = stNow;
    }
  }
  g_bDrawRaceFrames = bSavedDraw;
  ASSERT_EQ(g_ucGameState, C_ucStateRaceFrame);
  EXPECT_GE(lMostSimplified, n - 2) << "the simplified model drove most of the field";
  // The player's car (car 0, no input) stays on the grid; the computer cars race.
  for (int32_t i = 1; i < n; ++i) {
    const stClassificationEntry &e = g_a_stClassificationEntry[i];
    EXPECT_GE(a_lCrossed[i], 4) << "car " << i << " has driven over a lap";
    // Before the first lap line a car stands at 2 of lap -1: each line taken counts one.
    EXPECT_EQ(e.lLaps * 3 + e.lLastPoint + 1, a_lCrossed[i]) << "car " << i;
  }
}
