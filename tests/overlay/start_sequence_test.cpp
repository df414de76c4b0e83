// Start sequence: the timeline of the lights and the release against the race clock, the
// skip key, the flight over the grid, the presentation panels, the gantry halos and the
// countdown's start state.
#include "screens_fixture.h"

#include <vector>

#include "core/input.h"
#include "race/camera.h"
#include "render/halo.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/viewport.h"
#include "sim/circuit.h"

namespace {

class StartSequence : public ScreensTest {
protected:
  void SetUp() override {
    ScreensTest::SetUp();
    HAB_fn_vInitRaceScreens();
  }
  // One race frame as the race runs it: clocks, the screens' lights step, the countdown.
  void fn_vStep() {
    fn_vFrame();
    HAB_fn_lUpdateStartLights(1);
    if (g_lRaceStartState != 0) HAB_fn_vDrawStartCountdown();
  }
  void fn_vSkipPresentation() {
    g_a_ucKeyState[g_a_ucLayoutKeys[eLayoutSlotM]] = 1;
    fn_vStep();
    g_a_ucKeyState[g_a_ucLayoutKeys[eLayoutSlotM]] = 0;
  }
};

TEST_F(StartSequence, LightsAndReleaseFollowTheTimelineFromTheStartSound) {
  fn_vSkipPresentation();
  ASSERT_EQ(g_stStartSequence.lPhase, 1);
  EXPECT_EQ(g_lRaceStartState, 2) << "the countdown holds the race";
  // Run to the start sound, then time every change from it on the frame clock.
  int32_t lFrames = 0;
  while (g_stStartSequence.lPhase == 1 && lFrames++ < 200) fn_vStep();
  ASSERT_EQ(g_stStartSequence.lPhase, 2);
  struct stEvent {
    const char *szWhat;
    double dNominal; // seconds after the start sound
    int32_t lSteps;  // chrono steps before it (each may end up to two frames late)
    double dSeen = -1;
  } a_stEvents[] = {{"light 1", 5, 1}, {"light 2", 6, 2},  {"light 3", 7, 3},      {"light 4", 8, 4},
                    {"light 5", 9, 5}, {"release", 13, 7}, {"lights fade", 16, 8}, {"over", 18, 9}};
  int32_t lLit = 0, lFrame = 0;
  bool bReleased = false;
  while (g_stStartSequence.lActive == 1 && lFrame < 60 * 30) {
    fn_vStep();
    ++lFrame;
    const double t = lFrame * C_lTestFrame / 65536.0;
    if (g_stStartSequence.lLightsLit > lLit) a_stEvents[g_stStartSequence.lLightsLit - 1].dSeen = t;
    lLit = g_stStartSequence.lLightsLit;
    if (!bReleased && g_lRaceStartState == 0) {
      bReleased = true;
      a_stEvents[5].dSeen = t;
      EXPECT_EQ(g_rRaceTime, 0) << "the race clock starts at the release";
      EXPECT_EQ(g_stStartSequence.lLightsLit, 0) << "all lights out together";
      EXPECT_EQ(g_a_lRaceModePanelOn[0], 1);
      EXPECT_EQ(g_a_lCarParamPanelOn[0], 1);
    }
    if (g_stStartSequence.lPhase == 6 && a_stEvents[6].dSeen < 0) a_stEvents[6].dSeen = t;
  }
  a_stEvents[7].dSeen = lFrame * C_lTestFrame / 65536.0;
  for (const stEvent &e : a_stEvents) {
    EXPECT_GE(e.dSeen, e.dNominal) << e.szWhat;
    EXPECT_LE(e.dSeen, e.dNominal + e.lSteps * 2.0 / 60.0 + 1e-6) << e.szWhat;
  }
  EXPECT_EQ(g_stStartSequence.lActive, 2);
}

TEST_F(StartSequence, TheCountdownMovesTheRaceStartState) {
  struct stCase {
    const char *szName;
    uint8_t ucGameMode;
    uint32_t ulOptions;
    int32_t lAfterFirstCall;
  } a_stCases[] = {{"race: held by the countdown", 1, 0, 2},
                   {"skip-start option: cars frozen", 1, 4, 3},
                   {"time attack: released at once", 6, 0, 0}};
  for (const stCase &c : a_stCases) {
    g_ucGameMode = c.ucGameMode;
    g_ulRaceOptions = c.ulOptions;
    g_lRaceStartState = 1;
    g_rRaceTime = 5 * C_rOne;
    HAB_fn_vResetStartSequence();
    HAB_fn_vDrawStartCountdown();
    EXPECT_EQ(g_lRaceStartState, c.lAfterFirstCall) << c.szName;
    EXPECT_EQ(g_rRaceTime == 0, c.lAfterFirstCall == 0) << c.szName;
    if (c.lAfterFirstCall == 0) EXPECT_STREQ(g_szCountdownText, "GO!") << c.szName;
    else EXPECT_TRUE(g_lCountdownFigure == 5 || g_lCountdownFigure == 6) << c.szName << " " << g_lCountdownFigure;
  }
  g_ulRaceOptions = 0;
}

TEST_F(StartSequence, SkipKeyGoesToTheLightsInCockpitViewWithDistancesRestored) {
  fn_vStep();
  EXPECT_EQ(g_stStartSequence.lPhase, 7);
  EXPECT_EQ(Table_Joueurs[0].lViewType, 2);
  fn_vSkipPresentation();
  EXPECT_EQ(g_stStartSequence.lPhase, 1);
  EXPECT_EQ(Table_Joueurs[0].lViewType, C_lViewCockpit);
  EXPECT_EQ(Table_Joueurs[0].lCameraMode, C_lCameraCarBound);
  // Back to the cockpit camera's own distances.
  EXPECT_EQ(g_lCarLodDistance[0], 30 * C_rOne);
  EXPECT_EQ(g_lCarLodDistance[1], 80 * C_rOne);
}

TEST_F(StartSequence, TheCameraFliesOverTheGridAndEndsAfterTheLastRow) {
  fn_vStep();
  ASSERT_EQ(g_stGridPath.lKeys, 4) << "6 cars: start, rows 1 and 2 (row 3 thinned out), final";
  EXPECT_EQ(g_stGridPath.a_fKeyParam[1], 655360.0f);
  // Holding Down early still flies forward until 1 s before the second key.
  g_a_ucKeyState[C_ucGridBackward] = 1;
  for (int32_t i = 0; i < 60 * 10; ++i) fn_vStep();
  EXPECT_GE(g_stGridPath.lPosition, 9 * C_rOne - 2 * C_lTestFrame);
  const int32_t lHeld = g_stGridPath.lPosition;
  for (int32_t i = 0; i < 60; ++i) fn_vStep();
  EXPECT_LE(std::abs(g_stGridPath.lPosition - lHeld), 2 * C_lTestFrame) << "back and forth at the limit";
  g_a_ucKeyState[C_ucGridBackward] = 0;
  g_a_ucKeyState[C_ucGridForward] = 1;
  int32_t lFrames = 0;
  while (g_stStartSequence.lPhase == 7 && lFrames++ < 60 * 60) fn_vStep();
  g_a_ucKeyState[C_ucGridForward] = 0;
  EXPECT_EQ(g_stStartSequence.lPhase, 1);
  EXPECT_GT(g_stGridPath.lPosition, 25 * C_rOne) << "the last segment passed its middle";
  EXPECT_EQ(Table_Joueurs[0].lViewType, C_lViewCockpit);
  // The path starts ahead of the first row and looks back down the grid.
  g_stGridPath.lPosition = 0;
  float a_fPoint[3], a_fDir[3];
  HAB_fn_lEvalGridPath(a_fPoint, a_fDir);
  EXPECT_GT(a_fPoint[0], 0.0f);
  EXPECT_LT(a_fDir[0], -0.9f);
}

TEST_F(StartSequence, PresentationPanelsShowTheCircuitAndTheCarsOfARow) {
  g_stGridPanel.lRequested = 0;
  std::snprintf(g_szCircuitName, sizeof g_szCircuitName, "Valdrena");
  HAB_fn_lDrawGridPanel();
  EXPECT_EQ(g_stGridPanel.lKind, 0);
  EXPECT_STREQ(fn_szText("Xst_StartUpC_CircuitWord"), "Valdrena") << "the circuit being raced";
  // Closing, then the front row once the box has faded.
  HAB_fn_vCloseGridPanel(1);
  for (int32_t i = 0; i < 120 && g_stGridPanel.lShown != 1; ++i) {
    fn_vFrame();
    HAB_fn_lDrawGridPanel();
  }
  ASSERT_EQ(g_stGridPanel.lShown, 1);
  EXPECT_STREQ(fn_szText("Xst_StartUp2_P2Name"), "Racerb");
  EXPECT_STREQ(fn_szText("Xst_StartUp2_P1Team"), "ARVEL");
  EXPECT_STREQ(fn_szText("Xst_StartUp2_P2ClassNum"), "2");
  EXPECT_STREQ(fn_szText("Xst_StartUp2_P1Chrono"), "0:00.000");
  // Seven cars: the panel of row 4 (places 7 to 10) holds one car.
  fn_vMakeField(7);
  HAB_fn_vInitRaceScreens();
  g_stGridPanel.lRequested = 4;
  HAB_fn_lDrawGridPanel();
  ASSERT_EQ(g_stGridPanel.lKind, 2);
  EXPECT_STREQ(fn_szText("Xst_StartUp4_P1Name"), "Racerg");
  EXPECT_STREQ(fn_szText("Xst_StartUp4_P2Name"), "");
  EXPECT_EQ(HAB_fn_lGetFadeState(HAB_fn_lFindFade("Fad_StartUp4_P1"), 0), C_lFadeInHold);
  EXPECT_EQ(HAB_fn_lGetFadeState(HAB_fn_lFindFade("Fad_StartUp4_P2"), 0), C_lFadeOff);
}

// Along the flight the panels change at fixed places: the circuit's panel is asked for 1 s
// in and closed at 3 s and 7 s; each row's panel is asked for 3 s before its key and
// closed 3 s after it, and the other way round when the camera flies back.
TEST_F(StartSequence, ThePanelsOpenAndCloseAtTheirPlacesAlongTheFlight) {
  const stGridPath stSavedPath = g_stGridPath;
  const int32_t lSavedDelta = g_lDeltaTime;
  g_stGridPath = stGridPath{};
  g_stGridPath.lKeys = 4;
  for (int32_t k = 0; k < 4; ++k) g_stGridPath.a_fKeyParam[k] = static_cast<float>(20 * k * C_rOne);
  g_lDeltaTime = C_rOne / 4;
  struct stEvent {
    bool bClose;
    int32_t lRow;
    int32_t lAt; // quarter seconds
    bool operator==(const stEvent &o) const { return bClose == o.bClose && lRow == o.lRow && lAt == o.lAt; }
  };
  auto fn_a_stFly = [&](uint8_t ucKey, int32_t lFrom, int32_t lSteps) {
    std::vector<stEvent> a_st;
    g_stGridPath.lPosition = lFrom;
    g_a_ucKeyState[ucKey] = 1;
    for (int32_t i = 0; i < lSteps; ++i) {
      g_stGridPanel.lPhase = 1; // a panel is showing: a close takes effect
      g_stGridPanel.lRequested = -9;
      HAB_fn_lStepGridCamera();
      if (g_stGridPanel.lPhase == 2)
        a_st.push_back({true, g_stGridPanel.lRequested, g_stGridPath.lPosition / (C_rOne / 4)});
      else if (g_stGridPanel.lRequested != -9)
        a_st.push_back({false, g_stGridPanel.lRequested, g_stGridPath.lPosition / (C_rOne / 4)});
    }
    g_a_ucKeyState[ucKey] = 0;
    return a_st;
  };
  const std::vector<stEvent> a_stForward = {{false, 0, 4}, {true, 0, 12},   {true, 0, 28},  {false, 1, 68},
                                            {true, 1, 92}, {false, 2, 148}, {true, 2, 172}, {false, 4, 228}};
  EXPECT_EQ(fn_a_stFly(C_ucGridForward, 0, 260), a_stForward);
  // Back from near the end: the camera turns forward again a second before the second key.
  const std::vector<stEvent> a_stBack = {{true, 4, 228}, {false, 2, 172}, {true, 2, 148}, {false, 1, 92}};
  EXPECT_EQ(fn_a_stFly(C_ucGridBackward, 60 * C_rOne - C_rOne / 4, 200), a_stBack);
  g_stGridPath = stSavedPath;
  g_lDeltaTime = lSavedDelta;
  g_stGridPanel = {-1, -1, -1, 0};
}

TEST_F(StartSequence, GantryHalosSwitchInPairs) {
  stHalo a_stHalos[12] = {};
  stSecteur a_stSectors[2] = {};
  a_stSectors[1].Halo = a_stHalos;
  a_stSectors[1].Nb_Halos = 12;
  stSecteur *p_stSaved = Liste_Secteurs;
  const int32_t lSavedCount = g_lNbSecteurs;
  Liste_Secteurs = a_stSectors;
  g_lNbSecteurs = 2;
  g_lStartLightSector = 1;
  g_lStartLightHalo = 2;
  HAB_fn_vToggleStartLight(0);
  HAB_fn_vToggleStartLight(4);
  const int32_t a_lExpected[12] = {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1};
  for (int32_t k = 0; k < 12; ++k) EXPECT_EQ(a_stHalos[k].lOn, a_lExpected[k]) << k;
  HAB_fn_vToggleStartLight(5); // past the table: nothing
  HAB_fn_vToggleStartLight(0);
  EXPECT_EQ(a_stHalos[2].lOn, 0);
  g_lStartLightSector = g_lStartLightHalo = -1;
  Liste_Secteurs = p_stSaved;
  g_lNbSecteurs = lSavedCount;
}

// While the lights show, the sequence gives the clip window back as the whole open screen,
// on an 800x600 screen as on a 640x480 one.
TEST_F(StartSequence, TheLightsGiveTheWholeScreenBackToTheClipWindow) {
  fn_vSkipPresentation();
  int32_t lFrames = 0;
  while (g_stStartSequence.lPhase == 1 && lFrames++ < 200) fn_vStep();
  ASSERT_EQ(g_stStartSequence.lPhase, 2);
  fn_vOpenGlideWindow(GR_RESOLUTION_800x600, GR_REFRESH_60Hz);
  BRD_fn_vTraceClear();
  fn_vStep();
  const std::vector<int64_t> a_llLarge = fn_a_llLastClipWindow();
  fn_vOpenGlideWindow(GR_RESOLUTION_640x480, GR_REFRESH_60Hz);
  BRD_fn_vTraceClear();
  fn_vStep();
  EXPECT_EQ(a_llLarge, (std::vector<int64_t>{0, 0, 800, 600}));
  EXPECT_EQ(fn_a_llLastClipWindow(), (std::vector<int64_t>{0, 0, 640, 480}));
}

} // namespace
