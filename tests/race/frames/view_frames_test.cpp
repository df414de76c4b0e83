// The race's views drawn headless on the sample circuit, 22 cars waiting on the grid:
// a frame of every view type and trackside kind, cleared, drawn through the views in
// their viewports from their cameras and compared with its reference picture; the two
// halves of split screen; the viewport each view takes.
#include "tests/render/scene/race_scene_fixture.h"

#include <algorithm>

#include "race/anim.h"
#include "race/anim_position.h"
#include "race/camera.h"
#include "race/pit.h"
#include "race/race_pending.h"
#include "race/trackcamera.h"
#include "overlay/cockpit.h"
#include "overlay/start_sequence.h"
#include "platform/board.h"
#include "race/views.h"
#include "render/display_type.h"
#include "render/sky.h"
#include "render/weather.h"
#include "sim/display.h"
#include "sim/simplified.h"

namespace {

const std::string C_szFrameReferences = std::string(ZARN_SOURCE_DIR) + "/tests/race/references/";

// Moves a car rigidly into a level frame standing on the ground there: its position, its
// wheels' contact points and its sector, then its display matrices.
void TST_fn_vMoveCarTo(stCar *p_stCar, const stTransform &stTo) {
  stMeca &m = p_stCar->stMeca_;
  const stMatrix &R = m.stOrientation, &Q = stTo.stOrientation;
  auto fn_dLocal = [&](const stVector &p, int r) {
    const stVector &a = R.a_stRow[r];
    return (double(p.x - m.stPosition.x) * a.x + double(p.y - m.stPosition.y) * a.y +
            double(p.z - m.stPosition.z) * a.z) /
           65536.0 / 65536.0;
  };
  auto fn_dTurned = [&](const double a_d[3], int k) {
    return a_d[0] * (&Q.a_stRow[0].x)[k] / 65536.0 + a_d[1] * (&Q.a_stRow[1].x)[k] / 65536.0 +
           a_d[2] * (&Q.a_stRow[2].x)[k] / 65536.0;
  };
  double a_dLocal[C_lNbContactRecords][3], dLowest = 0;
  for (int32_t w = 0; w < C_lNbContactRecords; ++w) {
    for (int r = 0; r < 3; ++r) a_dLocal[w][r] = fn_dLocal(m.ax_stWheel[w].stContactPoint, r);
    if (w < 4) dLowest = std::min(dLowest, fn_dTurned(a_dLocal[w], 2));
  }
  m.stPosition = {stTo.stPosition.x, stTo.stPosition.y, stTo.stPosition.z + fn_rFromFloat(-dLowest)};
  m.stOrientation = Q;
  for (int32_t w = 0; w < C_lNbContactRecords; ++w)
    m.ax_stWheel[w].stContactPoint = {m.stPosition.x + fn_rFromFloat(fn_dTurned(a_dLocal[w], 0)),
                                      m.stPosition.y + fn_rFromFloat(fn_dTurned(a_dLocal[w], 1)),
                                      m.stPosition.z + fn_rFromFloat(fn_dTurned(a_dLocal[w], 2))};
  m.lSectorIndex = fn_lSectorOfPoint(m.stPosition.x, m.stPosition.y, m.stPosition.z);
  p_stCar->lDisplayLod = 0;
  fn_vUpdateCarDisplayMatrix(p_stCar);
  fn_lBuildWheelMatrices(&m, p_stCar);
}

// What the views and the sky carry from one frame to the next.
struct stViewState {
  tdrReal rSkyScroll;
  int32_t lSkyMin, lSkyMax;
  stPlayerView a_stViews[C_lNbPlayerViews];
  stTransform stCamera, stPrevCamera;
  stVector stCameraVector, stPrevCameraVector;
  int32_t lCameraMode, lViewType, lCameraParam, lPrevCameraMode, lPrevViewType, lCameraState, lFollowed;
  tdrReal rChaseDistance, rChaseHeight;
  uint8_t ucCockpitLook;
  int32_t a_lCarLod[C_lNbMaxCompetitors];
  stSecteur *a_p_stCarSector[C_lNbMaxCompetitors];
  stCarGroundPose a_stGroundPose[std::size(g_a_stCarGroundPose)];
};

stViewState fn_stSaveViewState() {
  stViewState st{};
  st.rSkyScroll = g_lSkyScroll;
  st.lSkyMin = g_lSkyMinDistance;
  st.lSkyMax = g_lSkyMaxDistance;
  std::copy(std::begin(Table_Joueurs), std::end(Table_Joueurs), st.a_stViews);
  st.stCamera = g_stCamera;
  st.stPrevCamera = g_stPrevCamera;
  st.stCameraVector = g_stCameraVector;
  st.stPrevCameraVector = g_stPrevCameraVector;
  st.lCameraMode = g_lCameraMode;
  st.lViewType = g_lViewType;
  st.lCameraParam = g_lCameraParam;
  st.lPrevCameraMode = g_lPrevCameraMode;
  st.lPrevViewType = g_lPrevViewType;
  st.lCameraState = g_lCameraState;
  st.lFollowed = g_lFollowedCompetitor;
  st.rChaseDistance = g_rChaseDistance;
  st.rChaseHeight = g_rChaseHeight;
  st.ucCockpitLook = g_ucCockpitLook;
  for (int32_t c = 0; c < C_lNbMaxCompetitors; ++c)
    if (const stCar *p_stCar = g_a_stCompetitor[c].p_stCar) {
      st.a_lCarLod[c] = p_stCar->lDisplayLod;
      st.a_p_stCarSector[c] = p_stCar->p_stCurrentSector;
    }
  std::copy(std::begin(g_a_stCarGroundPose), std::end(g_a_stCarGroundPose), st.a_stGroundPose);
  return st;
}

void fn_vRestoreViewState(const stViewState &st) {
  g_lSkyScroll = st.rSkyScroll;
  g_lSkyMinDistance = st.lSkyMin;
  g_lSkyMaxDistance = st.lSkyMax;
  std::copy(std::begin(st.a_stViews), std::end(st.a_stViews), Table_Joueurs);
  g_stCamera = st.stCamera;
  g_stPrevCamera = st.stPrevCamera;
  g_stCameraVector = st.stCameraVector;
  g_stPrevCameraVector = st.stPrevCameraVector;
  g_lCameraMode = st.lCameraMode;
  g_lViewType = st.lViewType;
  g_lCameraParam = st.lCameraParam;
  g_lPrevCameraMode = st.lPrevCameraMode;
  g_lPrevViewType = st.lPrevViewType;
  g_lCameraState = st.lCameraState;
  g_lFollowedCompetitor = st.lFollowed;
  g_rChaseDistance = st.rChaseDistance;
  g_rChaseHeight = st.rChaseHeight;
  g_ucCockpitLook = st.ucCockpitLook;
  for (int32_t c = 0; c < C_lNbMaxCompetitors; ++c)
    if (stCar *p_stCar = g_a_stCompetitor[c].p_stCar) {
      p_stCar->lDisplayLod = st.a_lCarLod[c];
      p_stCar->p_stCurrentSector = st.a_p_stCarSector[c];
    }
  std::copy(std::begin(st.a_stGroundPose), std::end(st.a_stGroundPose), g_a_stCarGroundPose);
}

class ViewFrames : public ::testing::Test {
protected:
  std::string m_szFolder;
  void SetUp() override {
    ASSERT_TRUE(TST_fn_bRaceOnGrid());
    m_szFolder = TST_fn_szFreshFolder("view_frames_");
    g_bDrawRaceFrames = 1;
    // Every test starts from the same screen whatever ran before it in this process: the
    // graphics mode's first clear done once, no cockpit shown, the viewports as the race
    // display set them up.
    // The sky scrolls with every frame drawn and keeps the distance extremes it has seen,
    // and a camera starts from the one before it: their state after the load is put back.
    static bool s_bSaved = false;
    static stViewState s_stLoaded;
    if (!s_bSaved) {
      fn_vClearFrame();
      s_stLoaded = fn_stSaveViewState();
      s_bSaved = true;
    }
    fn_vRestoreViewState(s_stLoaded);
    COCK_fn_lUpdateCockpit(nullptr, 0);
    fn_vSetNearDistance(C_rOne, 0);
    fn_vSetFieldOfView(C_lDefaultFieldOfView, 0);
    fn_vResetViewports(640, 480);
    fn_vSelectViewport(0);
    g_bSplitScreen = 0;
    g_bLetterboxView = 0;
    g_ucReplayPlaying = 0;
    g_bRearMirrorOn = 0;
    fn_vForgetCarCamera();
    g_lCurrentCameraSet = C_lCarBoundCameraSet;
    g_bCameraSetPending = 0;
  }
  void TearDown() override {
    g_bDrawRaceFrames = 0;
    g_bSplitScreen = 0;
    g_lCurrentCameraSet = C_lCarBoundCameraSet;
    g_bCameraSetPending = 0;
    fn_vForgetCarCamera();
  }
  // View v follows car lCar with the camera of the mode and type; the cameras then run
  // lFrames frames (the chase camera settles behind the standing car).
  static void fn_vSetView(int32_t v, int32_t lCar, int32_t lMode, int32_t lType, int32_t lFrames) {
    fn_vFollowCar(lCar, v, 0);
    fn_vLoadViewCamera(v);
    fn_vSetCameraView(lMode, lType);
    fn_vStoreViewCamera(v, C_lStoreCamera | C_lStoreParameters);
    for (int32_t k = 0; k < lFrames; ++k) fn_vUpdateRaceViewCameras();
  }
  static void fn_vDrawFrame() {
    fn_vClearFrame();
    fn_vDrawRaceViews();
    BRD_fn_vFlush();
  }
};

struct stFrameCase {
  const char *szName;
  int32_t lCar;
  int32_t lMode;
  int32_t lType;
};

TEST_F(ViewFrames, EveryViewTypeDrawsItsReferenceFrame) {
  ASSERT_EQ(g_lNbRaceHumans + g_lNbRaceComputers, 22);
  const stFrameCase a_stCases[] = {
      {"view_rigid", 3, C_lCameraCarBound, C_lViewRigid},
      {"view_chase", 3, C_lCameraCarBound, C_lViewChase},
      {"view_sector", 3, C_lCameraCarBound, C_lViewSector},
      {"view_cockpit", 0, C_lCameraCarBound, C_lViewCockpit},
      {"view_chase_near", 3, C_lCameraCarBound, C_lViewChaseNear},
      {"view_chase_far", 3, C_lCameraCarBound, C_lViewChaseFar},
      {"view_chase_low", 3, C_lCameraCarBound, C_lViewChaseLow},
      {"view_chase_front", 3, C_lCameraCarBound, C_lViewChaseFront},
  };
  for (const stFrameCase &c : a_stCases) {
    fn_vSetView(0, c.lCar, c.lMode, c.lType, 180);
    ASSERT_EQ(fn_lViewType(0), c.lType) << c.szName;
    BRD_fn_vTraceClear();
    fn_vDrawFrame();
    EXPECT_GT(BRD_fn_ulTraceCount("grDrawTriangle"), 100u) << c.szName;
    EXPECT_EQ(BRD_fn_ulTraceCount("grBufferSwap"), 0u) << c.szName;
    EXPECT_TRUE(
        TST_fn_xBackBufferMatches(C_szFrameReferences + c.szName + ".png", m_szFolder + "/" + c.szName + "_actual.png"))
        << c.szName;
  }
}

// The pit camera looks at the box of the followed car's team from beside the lane: the car
// is put in its box, its stop starts and its crew comes out and is drawn; then the crew
// goes and the car is put back on the grid.
TEST_F(ViewFrames, ThePitViewShowsTheCrewAroundTheCarInItsBox) {
  ASSERT_TRUE(g_bPitBoxesReady);
  ASSERT_TRUE(g_bAnimsLoaded);
  stCompetitor &stComp = g_a_stCompetitor[3];
  stCar *p_stCar = stComp.p_stCar;
  const stMeca stGrid = p_stCar->stMeca_;
  const int32_t lState = stComp.lState, lLogged = g_a_lPitStateLogCount[3];
  const stPitStopRecord stStop = g_a_stPitStops[3];
  stTransform stBox;
  fn_vPitBoxFrame(fn_lGetPitBox(&stComp), &stBox);
  TST_fn_vMoveCarTo(p_stCar, stBox);
  fn_vSetView(0, 3, C_lCameraCarBound, C_lViewPit, 1);
  BRD_fn_vTraceClear();
  fn_vDrawFrame();
  const size_t ulWithoutCrew = BRD_fn_ulTraceCount("grDrawTriangle");
  // The stop's first step brings the crew to the box; a few frames walk them out.
  stComp.lState = 1;
  fn_vPitStopStep(&stComp);
  ASSERT_EQ(stComp.lState, 2);
  for (int32_t k = 0; k < 20; ++k) fn_vUpdateAnims();
  int32_t lCrewSeen = 0;
  for (int32_t i = 0; i < g_lNbAnims; ++i)
    if (g_a_stAnims[i].cOwner == 3 && g_a_stAnims[i].stPit.ucRole && (g_a_stAnims[i].ucFlags & C_ucAnimVisible))
      ++lCrewSeen;
  // Four wheel changers, two at the jacks, the worker and the one who lets the car go.
  EXPECT_EQ(lCrewSeen, 8);
  BRD_fn_vTraceClear();
  fn_vDrawFrame();
  // Each member's boxes turn at least 12 triangles to the camera.
  EXPECT_GT(BRD_fn_ulTraceCount("grDrawTriangle"), ulWithoutCrew + 8 * 12);
  EXPECT_TRUE(TST_fn_xBackBufferMatches(C_szFrameReferences + std::string("view_pit.png"),
                                        m_szFolder + "/view_pit_actual.png"));
  stComp.lState = C_lPitLeaving;
  fn_vPitStopStep(&stComp);
  EXPECT_EQ(g_lNbAnims, 0);
  stComp.lState = lState;
  g_a_lPitStateLogCount[3] = lLogged;
  g_a_stPitStops[3] = stStop;
  p_stCar->stMeca_ = stGrid;
  p_stCar->lDisplayLod = 0;
  fn_vUpdateCarDisplayMatrix(p_stCar);
  fn_lBuildWheelMatrices(&p_stCar->stMeca_, p_stCar);
  fn_vSetView(0, 3, C_lCameraCarBound, C_lViewCockpit, 1);
}

// Asking for a trackside set puts the car's nearest camera of that set on the view: a
// fixed camera of set 0 and a zooming one of set 1; the presentation camera shows what
// the start sequence placed.
TEST_F(ViewFrames, TracksideKindsDrawTheirReferenceFrames) {
  struct stCase {
    const char *szName;
    int32_t lSet;
    int32_t lKind;
  } a_stCases[] = {{"view_track_fixed", 0, C_lTrackFixed}, {"view_track_zoom", 1, C_lTrackZoom}};
  for (const stCase &c : a_stCases) {
    fn_vSetView(0, 3, C_lCameraCarBound, C_lViewCockpit, 1);
    ASSERT_EQ(fn_lRequestCameraSet(c.lSet), c.lSet);
    fn_vUpdateRaceViewCameras();
    ASSERT_EQ(Table_Joueurs[0].lCameraMode, C_lCameraTrackside) << c.szName;
    ASSERT_EQ(Table_Joueurs[0].lViewType, c.lKind) << c.szName;
    fn_vDrawFrame();
    EXPECT_TRUE(
        TST_fn_xBackBufferMatches(C_szFrameReferences + c.szName + ".png", m_szFolder + "/" + c.szName + "_actual.png"))
        << c.szName;
    ASSERT_EQ(fn_lRequestCameraSet(C_lCarBoundCameraSet), C_lCarBoundCameraSet);
    fn_vUpdateRaceViewCameras();
    EXPECT_EQ(Table_Joueurs[0].lCameraMode, C_lCameraCarBound) << c.szName;
  }
  // The presentation camera: high above the grid, looking down the cars' way.
  const stCar *p_stPole = g_a_stCompetitor[0].p_stCar;
  const double x = p_stPole->stDisplayPosition.x / 65536.0, y = p_stPole->stDisplayPosition.y / 65536.0;
  g_stPresentationCamera = TST_fn_stCamera(x - 40.0, y + 6.0, 12.0, -0.15, 0.25);
  fn_vSetView(0, 3, C_lCameraTrackside, C_lTrackPresentation, 1);
  EXPECT_EQ(Table_Joueurs[0].stCamera.stPosition.x, g_stPresentationCamera.stPosition.x);
  fn_vDrawFrame();
  EXPECT_TRUE(TST_fn_xBackBufferMatches(C_szFrameReferences + std::string("view_track_presentation.png"),
                                        m_szFolder + "/view_track_presentation_actual.png"));
  fn_vSetView(0, 3, C_lCameraCarBound, C_lViewCockpit, 1);
}

// The grid presentation's flight ends over the back rows looking back down the track,
// while the view follows the pole car at the other end of the grid: the road and the
// cars there are drawn, not an empty plane of the clear colour.
TEST_F(ViewFrames, ThePresentationOverTheBackRowsShowsRoadAndCars) {
  int32_t lPole = -1;
  for (int32_t c = 0; c < 22; ++c)
    if (g_a_stGridSlots[c].lGridPosition == 1) lPole = c;
  ASSERT_GE(lPole, 0);
  ASSERT_GE(HAB_fn_lBuildGridPath(), 4);
  g_stGridPath.lPosition = (int32_t)g_stGridPath.a_fKeyParam[g_stGridPath.lKeys - 2];
  g_stGridPath.lDirection = 0;
  HAB_fn_lStepGridCamera();
  fn_vSetView(0, lPole, C_lCameraTrackside, C_lTrackPresentation, 1);
  ASSERT_EQ(Table_Joueurs[0].stCamera.stPosition.x, g_stPresentationCamera.stPosition.x);
  fn_vDrawFrame();
  const uint16_t uwClear = static_cast<uint16_t>(((g_ulClearColour >> 8) & 0xF800) | ((g_ulClearColour >> 5) & 0x07E0) |
                                                 ((g_ulClearColour >> 3) & 0x001F));
  const uint16_t *p_uw = BRD_fn_p_uwBuffer(BRD_eBufferBack);
  int32_t lClear = 0;
  for (int32_t i = 0; i < 640 * 480; ++i) lClear += p_uw[i] == uwClear ? 1 : 0;
  EXPECT_LT(lClear, 640 * 480 / 50) << "an empty plane where the track lies";
  EXPECT_TRUE(TST_fn_xBackBufferMatches(C_szFrameReferences + std::string("view_track_presentation_back.png"),
                                        m_szFolder + "/view_track_presentation_back_actual.png"));
  fn_vSetView(0, 3, C_lCameraCarBound, C_lViewCockpit, 1);
}

// With split screen view 0 fills the upper half and view 1 the lower one, each from its
// own car and camera.
TEST_F(ViewFrames, SplitScreenDrawsEachViewInItsHalf) {
  g_bSplitScreen = 1;
  fn_vSetView(0, 0, C_lCameraCarBound, C_lViewChaseNear, 180);
  fn_vSetView(1, 5, C_lCameraCarBound, C_lViewChaseNear, 180);
  fn_vDrawFrame();
  EXPECT_EQ(g_ucCurrentView, 1);
  EXPECT_TRUE(TST_fn_xBackBufferMatches(C_szFrameReferences + std::string("view_split.png"),
                                        m_szFolder + "/view_split_actual.png"));
  g_bSplitScreen = 0;
  fn_vSetView(1, 0, C_lCameraCarBound, C_lViewCockpit, 0);
}

TEST_F(ViewFrames, EachViewTakesItsViewport) {
  struct stCase {
    uint8_t bSplit, bReplay, bLetterbox;
    int32_t a_lViewport[2];
  } a_stCases[] = {{0, 0, 0, {0, 0}}, {0, 1, 0, {3, 3}}, {0, 0, 1, {5, 5}},
                   {0, 1, 1, {3, 3}}, {1, 0, 0, {1, 2}}, {1, 1, 1, {1, 2}}};
  for (const stCase &c : a_stCases) {
    g_bSplitScreen = c.bSplit;
    g_ucReplayPlaying = c.bReplay;
    g_bLetterboxView = c.bLetterbox;
    for (int32_t v = 0; v < 2; ++v)
      EXPECT_EQ(fn_lViewportOfView(v), c.a_lViewport[v]) << int(c.bSplit) << int(c.bReplay) << int(c.bLetterbox);
  }
  // The letterbox view draws nothing outside its band.
  g_bSplitScreen = 0;
  g_ucReplayPlaying = 0;
  g_bLetterboxView = 1;
  fn_vSetView(0, 3, C_lCameraCarBound, C_lViewChase, 180);
  fn_vDrawFrame();
  EXPECT_EQ(g_lCurrentViewport, 5);
  const uint16_t *p_uw = BRD_fn_p_uwBuffer(BRD_eBufferBack);
  const uint16_t uwClear = static_cast<uint16_t>(((g_ulClearColour >> 8) & 0xF800) | ((g_ulClearColour >> 5) & 0x07E0) |
                                                 ((g_ulClearColour >> 3) & 0x001F));
  int32_t lOutside = 0, lInside = 0;
  for (int32_t y = 0; y < 480; ++y)
    for (int32_t x = 0; x < 640; ++x) {
      const bool bBand = y >= g_a_stViewports[5].lClipTop && y <= g_a_stViewports[5].lClipBottom;
      if (p_uw[y * BRD_C_lWidth + x] != uwClear) ++(bBand ? lInside : lOutside);
    }
  EXPECT_EQ(lOutside, 0);
  EXPECT_GT(lInside, 640 * 100);
  g_bLetterboxView = 0;
  fn_vSelectViewport(0);
}

// The same moment in the cockpit of the pole car on a 640x480 and on an 800x600 screen,
// the display set up as a race load and a race start do it: the sky reaches the right
// edge, the dashboard spans the bottom, and each frame matches its reference.
TEST_F(ViewFrames, EveryDisplayTypeDrawsTheWholeFrame) {
  struct stCase {
    uint8_t ucType;
    const char *szName;
  } a_stCases[] = {{9, "view_cockpit_800x600"}, {1, "view_cockpit_640x480"}};
  const uint16_t uwClear = static_cast<uint16_t>(((g_ulClearColour >> 8) & 0xF800) | ((g_ulClearColour >> 5) & 0x07E0) |
                                                 ((g_ulClearColour >> 3) & 0x001F));
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(c.szName);
    int32_t lW = 0, lH = 0;
    ASSERT_TRUE(fn_bDisplayTypeSize(c.ucType, &lW, &lH));
    g_ucDisplayType = c.ucType;
    fn_vSetResolutionFromDisplayType();
    fn_vSelectViewport(0);
    fn_vComputeScreenScaleTables();
    fn_vResetViewports(lW, lH);
    fn_vSelectViewport(0);
    COCK_fn_lUpdateCockpit(nullptr, 0);
    fn_vSetView(0, 0, C_lCameraCarBound, C_lViewCockpit, 180);
    // The first frame on a new screen clears it whole; the cockpit then goes into both
    // buffers over two frames.
    fn_vDrawFrame();
    fn_vDrawFrame();
    fn_vDrawFrame();
    ASSERT_EQ(BRD_fn_lScreenWidth(), lW);
    const uint16_t *p_uw = BRD_fn_p_uwBuffer(BRD_eBufferBack);
    int32_t lClearTop = 0, lClearBottom = 0;
    for (int32_t x = 0; x < lW; ++x) {
      // The sky keeps the screen margin of a few pixels at both sides.
      lClearTop += x >= 8 && x < lW - 8 && p_uw[(size_t)10 * lW + x] == uwClear ? 1 : 0;
      const uint16_t uwBottom = p_uw[(size_t)(lH - 1) * lW + x];
      lClearBottom += uwBottom == uwClear || uwBottom == 0 ? 1 : 0;
    }
    EXPECT_EQ(lClearTop, 0) << "the sky covers the screen's width";
    EXPECT_EQ(lClearBottom, 0) << "the dashboard covers the bottom row";
    EXPECT_TRUE(TST_fn_xBackBufferMatches(C_szFrameReferences + c.szName + ".png",
                                          m_szFolder + "/" + c.szName + "_actual.png"));
  }
  COCK_fn_lUpdateCockpit(nullptr, 0);
}

// The screen changes size between two races while the graphics mode stays: the cockpit of the
// next race is drawn again on the new screen (it was kept as shown, though the new screen's
// buffers never held it, and the dashboard was missing for the whole race).
TEST_F(ViewFrames, AScreenSizeChangeBetweenRacesKeepsTheCockpit) {
  COCK_fn_lUpdateCockpit(nullptr, 0);
  const uint8_t ucMode = g_ucGraphicsMode;
  for (uint8_t ucType : {1, 9, 1}) {
    SCOPED_TRACE(static_cast<int>(ucType));
    int32_t lW = 0, lH = 0;
    ASSERT_TRUE(fn_bDisplayTypeSize(ucType, &lW, &lH));
    g_ucDisplayType = ucType;
    fn_vSetResolutionFromDisplayType();
    fn_vSelectViewport(0);
    fn_vComputeScreenScaleTables();
    fn_vResetViewports(lW, lH);
    fn_vSelectViewport(0);
    fn_vSetView(0, 0, C_lCameraCarBound, C_lViewCockpit, 180);
    fn_vDrawFrame();
    fn_vDrawFrame();
    ASSERT_EQ(g_ucGraphicsMode, ucMode);
    ASSERT_EQ(BRD_fn_lScreenWidth(), lW);
    const uint16_t *p_uw = BRD_fn_p_uwBuffer(BRD_eBufferBack);
    const uint16_t uwClear = static_cast<uint16_t>(
        ((g_ulClearColour >> 8) & 0xF800) | ((g_ulClearColour >> 5) & 0x07E0) | ((g_ulClearColour >> 3) & 0x001F));
    int32_t lClearBottom = 0;
    for (int32_t x = 0; x < lW; ++x) {
      const uint16_t uwBottom = p_uw[(size_t)(lH - 1) * lW + x];
      lClearBottom += uwBottom == uwClear || uwBottom == 0 ? 1 : 0;
    }
    EXPECT_EQ(lClearBottom, 0) << "the dashboard covers the bottom row";
    EXPECT_EQ(g_stCockpitState.bShown, 1);
  }
  COCK_fn_lUpdateCockpit(nullptr, 0);
}

} // namespace
