// Trackside cameras and camera sets: set requests, stepping by distance, the nearest
// entry, the remembered car-bound camera, the zoom camera, "Camera Vue" at the lines,
// and a car driven round the sample circuit under each trackside set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "race/classification.h"
#include "race/race_pending.h"
#include "sim/physics_util.h"
#include "sim/trigger.h"
#include "tests/race/views/views_fixture.h"
#include "tests/sim/circuit/circuit_fixture.h"
#include "tools/writers/circuit_sample.h"

using namespace views_test;

namespace {

class TrackCameraTest : public ViewsTest {
protected:
  // Camera k at (100 k, 0, 5); set s gets the entries given (mode, kind, forward, backward).
  static void fn_vCameras(int32_t n) {
    g_lNbTrackCameras = n;
    for (int32_t k = 0; k < n; ++k) {
      g_a_stTrackCameras[k] = stTrackCamera{};
      g_a_stTrackCameras[k].stPosition = V(100.0 * k, 0, 5);
      fn_vSetIdentityMatrix(&g_a_stTrackCameras[k].stOrientation);
      g_a_stTrackCameras[k].lFieldOfView = 100000;
      g_a_stTrackCameras[k].rZoomDistance = 40 * C_rOne;
    }
  }
  static void fn_vSet(int32_t s, const std::vector<std::array<int16_t, 4>> &a_aEntries) {
    stCameraSet &stS = g_a_stCameraSets[s];
    stS = stCameraSet{};
    stS.wNbEntries = static_cast<int16_t>(a_aEntries.size());
    for (size_t e = 0; e < a_aEntries.size(); ++e) {
      stS.a_wCamera[e] = static_cast<int16_t>(e);
      stS.a_wMode[e] = a_aEntries[e][0];
      stS.a_wViewType[e] = a_aEntries[e][1];
      stS.a_wForward[e] = a_aEntries[e][2];
      stS.a_wBackward[e] = a_aEntries[e][3];
    }
    for (int32_t l = 0; l < C_lCameraColumns; ++l) stS.a_wFirstSide[l] = stS.a_wSecondSide[l] = -1;
  }
};

TEST_F(TrackCameraTest, SetRequestsWaitForTheNextUpdate) {
  fn_vCameras(3);
  fn_vSet(0, {{1, 0, 1, 1}, {1, 0, 1, 1}, {1, 0, 1, 1}});
  fn_vSet(1, {});
  fn_vPlaceCar(0, V(190, 0, 0), 0);
  Table_Joueurs[0].lFollowed = 0;
  Table_Joueurs[0].lViewType = 6;
  fn_vSetFieldOfView(110000, 0);
  auto fn_vUpdate = [] { fn_vUpdateRaceViewCameras(); };
  struct stCase {
    const char *szName;
    int32_t lRequest, lAnswer; // -2: no request this step
    bool bPresentation;        // the view shows the presentation camera
    int32_t lSetAfter, lModeAfter, lTypeAfter;
    bool bPendingAfter;
  };
  const stCase a_stCases[] = {
      {"a set without entries is refused", 1, -1, false, 3, 0, 6, false},
      {"a set past the table is refused", 4, -1, false, 3, 0, 6, false},
      {"the current set stays pending", 3, 3, false, 3, 0, 6, true},
      {"a later request replaces it: the nearest entry is taken", 0, 0, false, 0, 1, 0, false},
      {"the presentation camera holds a request", 3, 3, true, 0, 1, 2, true},
      {"carried out once another camera is set", -2, 0, false, 3, 0, 6, false},
  };
  for (const stCase &c : a_stCases) {
    if (c.lRequest != -2) { EXPECT_EQ(fn_lRequestCameraSet(c.lRequest), c.lAnswer) << c.szName; }
    if (c.bPresentation) {
      Table_Joueurs[0].lCameraMode = 1;
      Table_Joueurs[0].lViewType = C_lTrackPresentation;
    } else if (c.lRequest == -2) {
      Table_Joueurs[0].lViewType = 0;
    }
    fn_vUpdate();
    EXPECT_EQ(fn_lCurrentCameraSet(), c.lSetAfter) << c.szName;
    EXPECT_EQ(Table_Joueurs[0].lCameraMode, c.lModeAfter) << c.szName;
    EXPECT_EQ(Table_Joueurs[0].lViewType, c.lTypeAfter) << c.szName;
    EXPECT_EQ(g_bCameraSetPending != 0, c.bPendingAfter) << c.szName;
  }
  // Entering set 0 took the nearest camera (2, at 200) and showed it with its field of view;
  // back in set 3 the car-bound type and field of view came back once.
  EXPECT_EQ(g_a_lCarCameraEntry[0][0], 2);
  EXPECT_EQ(fn_lGetFieldOfView(), 110000);
  EXPECT_EQ(g_lSavedCameraMode, -1);
}

TEST_F(TrackCameraTest, CarsStepByDistanceToTheNextCamera) {
  fn_vCameras(4);
  struct stCase {
    const char *szName;
    std::vector<std::array<int16_t, 4>> a_aEntries;
    int32_t lEntry;    // the car's entry
    double dCarX;      // the car on the x axis
    int32_t lWrongWay; // timing record's wrong-way count
    int32_t lResult, lEntryAfter;
  };
  const std::vector<std::array<int16_t, 4>> a_aAll = {{1, 0, 1, 1}, {1, 0, 1, 1}, {1, 0, 1, 1}, {1, 0, 1, 1}};
  const std::vector<stCase> a_stCases = {
      {"forward to a nearer camera", a_aAll, 1, 160, 0, 1, 2},
      {"not when only as near", a_aAll, 1, 150, 0, 0, 1},
      {"the last entry steps on to entry 0", a_aAll, 3, 20, 0, 1, 0},
      {"entry 0 reached only by its line", {{1, 0, 0, 1}, {1, 0, 1, 1}, {1, 0, 1, 1}, {1, 0, 1, 1}}, 3, 20, 0, 0, 3},
      {"wrong way: backward", a_aAll, 2, 120, 1, -1, 1},
      {"watch off: backward only", a_aAll, 2, 290, -1, 0, 2},
      {"backward from entry 0 to the last", a_aAll, 0, 280, -1, -1, 3},
      {"a car-bound entry never steps", {{1, 0, 1, 1}, {0, 3, 1, 1}, {1, 0, 1, 1}, {1, 0, 1, 1}}, 1, 190, 0, 0, 1},
  };
  for (const stCase &c : a_stCases) {
    fn_vSet(0, c.a_aEntries);
    fn_vPlaceCar(0, V(c.dCarX, 0, 0), 0);
    g_a_stTimingRecord[0].lWrongWayCount = c.lWrongWay;
    fn_vSwitchTrackCamera(0, c.lEntry, 0);
    EXPECT_EQ(fn_lStepTrackCamera(0, 0), c.lResult) << c.szName;
    EXPECT_EQ(g_a_lCarCameraEntry[0][0], c.lEntryAfter) << c.szName;
    const int32_t lMode = g_a_stCameraSets[0].a_wMode[c.lEntryAfter];
    EXPECT_EQ(g_a_p_stCarTrackCamera[0][0], lMode == 1 ? &g_a_stTrackCameras[c.lEntryAfter] : nullptr) << c.szName;
  }
}

TEST_F(TrackCameraTest, NearestEntryAndRememberedCamera) {
  fn_vCameras(4);
  struct stCase {
    const char *szName;
    std::vector<std::array<int16_t, 4>> a_aEntries;
    double dCarX;
    int32_t lNearest;
  };
  const std::vector<stCase> a_stCases = {
      {"the nearest", {{1, 0, 1, 1}, {1, 0, 1, 1}, {1, 0, 1, 1}, {1, 0, 1, 1}}, 230, 2},
      {"equals: the first wins", {{1, 0, 1, 1}, {1, 0, 1, 1}, {1, 0, 1, 1}, {1, 0, 1, 1}}, 150, 1},
      {"car-bound entries are passed over", {{1, 0, 1, 1}, {0, 3, 1, 1}, {0, 3, 1, 1}, {1, 0, 1, 1}}, 120, 0},
      {"no trackside entry", {{0, 3, 1, 1}}, 0, -1},
  };
  for (const stCase &c : a_stCases) {
    fn_vSet(0, c.a_aEntries);
    fn_vPlaceCar(0, V(c.dCarX, 0, 0), 0);
    EXPECT_EQ(fn_lNearestTrackCamera(0, 0), c.lNearest) << c.szName;
  }
  // The car-bound camera is remembered once, from set 3 only, and recalled once.
  int32_t m, t, f;
  g_lCurrentCameraSet = 0;
  fn_vRememberCarCamera(0, 6, 124000);
  fn_vRecallCarCamera(&m, &t, &f);
  EXPECT_EQ(m, -1);
  EXPECT_EQ(f, 110000);
  g_lCurrentCameraSet = 3;
  fn_vRememberCarCamera(0, 6, 124000);
  fn_vRememberCarCamera(0, 1, 99000);
  fn_vRecallCarCamera(&m, &t, &f);
  EXPECT_EQ(t, 6);
  EXPECT_EQ(f, 124000);
  fn_vRecallCarCamera(&m, &t, &f);
  EXPECT_EQ(m, -1);
}

// The zoom camera's field of view grows with the distance; beyond the limits it leaves
// its mount toward (or away from) the car.
TEST_F(TrackCameraTest, ZoomCameraKeepsTheCarsSize) {
  fn_vCameras(1);
  fn_vSet(0, {{1, 1, 1, 1}});
  g_lCurrentCameraSet = 0;
  fn_vSwitchTrackCamera(0, 0, 0);
  struct stCase {
    const char *szName;
    double dDistance; // car from the camera along +x
    int32_t lFov;
    double dCameraX; // where the camera ends
  };
  const stCase a_stCases[] = {
      {"at the zoom distance: the camera's own value", 40, 100000, 0},
      {"twice as far: twice the value", 80, 200000, 0},
      {"at four times: 400000", 160, 400000, 0},
      {"beyond: held at 400000, the camera moves toward the car", 200, 400000, 40},
      {"near: 30000 at 12.0", 12, 30000, 0},
      {"nearer: held at 30000, the camera backs away", 6, 30000, -6},
  };
  for (const stCase &c : a_stCases) {
    fn_vPlaceCar(0, V(c.dDistance, 0, 5), 0);
    stTransform K{};
    fn_vPlaceViewCamera(&fn_stMeca(0), 1, 1, &K, 0);
    EXPECT_NEAR(fn_lGetFieldOfView(), c.lFov, 2) << c.szName;
    EXPECT_NEAR(D(K.stPosition.x), c.dCameraX, 0.01) << c.szName;
    EXPECT_NEAR(D(K.stOrientation.a_stRow[2].x), 1, 0.001) << c.szName;
  }
}

TEST_F(TrackCameraTest, CameraViewSwitchesAtTheLinesBySide) {
  fn_vCameras(4);
  stTriggerLine a_stLines[3]{};
  g_p_stTriggerLines = a_stLines;
  g_lNbTriggerLines = 3;
  struct stCase {
    const char *szName;
    int8_t cDirection;
    int8_t cSide;
    int16_t wForward, wBackward; // flags of the entries
    int32_t lEntryAfter;         // the car starts on entry 0
  };
  const stCase a_stCases[] = {
      {"crossed in the line's direction: first-side entry", 1, 1, 0, 0, 2},
      {"crossed the other way: second-side entry", 1, -1, 0, 0, 3},
      {"a reversed line swaps the sides", -1, -1, 0, 0, 2},
      {"direction 0: every crossing counts as the other way", 0, 1, 0, 0, 3},
      {"an entry reached by distance is not switched by the line", 1, 1, 1, 0, 0},
      {"the backward flag for the other way", 1, -1, 0, 1, 0},
  };
  for (const stCase &c : a_stCases) {
    for (int32_t s = 0; s < 3; ++s) {
      fn_vSet(s, {{1, 0, c.wForward, c.wBackward},
                  {1, 0, c.wForward, c.wBackward},
                  {1, 0, c.wForward, c.wBackward},
                  {1, 0, c.wForward, c.wBackward}});
      g_a_stCameraSets[s].a_wFirstSide[1] = 2;
      g_a_stCameraSets[s].a_wSecondSide[1] = 3;
      g_a_stCameraSets[s].a_cDirection[1] = c.cDirection;
      g_a_lCarCameraEntry[0][s] = 0;
    }
    stTriggerContext stContext{};
    stContext.p_stLine = &a_stLines[1];
    stContext.cSide = c.cSide;
    stContext.p_stCar = &g_ax_stCars[0];
    fn_p_stActionCameraVue(nullptr, &stContext, nullptr);
    for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(g_a_lCarCameraEntry[0][s], c.lEntryAfter) << c.szName << " set " << s;
  }
  // A line no set lists switches nothing.
  stTriggerContext stContext{};
  stContext.p_stLine = &a_stLines[2];
  stContext.cSide = 1;
  stContext.p_stCar = &g_ax_stCars[0];
  fn_p_stActionCameraVue(nullptr, &stContext, nullptr);
  EXPECT_EQ(g_a_lCarCameraEntry[0][0], 0);
  g_p_stTriggerLines = nullptr;
  g_lNbTriggerLines = 0;
}

// ---- the sample circuit ----

// Each sample circuit: its layout and the farthest its TV camera may be from the car.
struct stLapCase {
  stWrtTrackLayout (*p_fnLayout)();
  double dFarthest;
};

class SampleLapTest : public CircuitFileTest, public ::testing::WithParamInterface<stLapCase> {
protected:
  void SetUp() override {
    CircuitFileTest::SetUp();
    TST_fn_vSetUpProjection();
    const stWrtTrackLayout stL = GetParam().p_fnLayout();
    const std::string szFile = std::string(stL.szName) + ".TR6";
    ASSERT_TRUE(WRT_fn_bWriteCircuit(szFile.c_str(), WRT_fn_stMakeCircuit(stL)));
    fn_vRead(szFile.c_str());
    g_lNbCompetitors = 1;
    g_lNbRaceHumans = 1;
    g_lNbRaceComputers = 0;
    g_ax_stCars[0] = stCar{};
    g_a_stCompetitor[0] = stCompetitor{};
    g_a_stCompetitor[0].p_stCar = &g_ax_stCars[0];
    g_a_stCompetitor[0].ulFlags = C_ulCompHuman;
    fn_vInitRaceTiming();
    fn_vInitClassification();
    g_a_stTimingRecord[0].lWrongWayCount = 0;
    fn_vResetCarEventStates();
    for (stPlayerView &stV : Table_Joueurs) stV = stPlayerView{};
    g_bSplitScreen = 0;
    g_lCurrentCameraSet = C_lCarBoundCameraSet;
    fn_vInitRaceCameras();
  }
  void TearDown() override {
    g_a_stCompetitor[0] = stCompetitor{};
    g_ax_stCars[0] = stCar{};
    g_lNbCompetitors = g_lNbRaceHumans = 0;
    g_lCurrentCameraSet = C_lCarBoundCameraSet;
    fn_vForgetCarCamera();
    CircuitFileTest::TearDown();
  }
  // The side of a line's gate the point lies on (2D).
  static bool fn_bLeftOf(const stTriggerLine &stL, const stVector &p) {
    const double ax = D(stL.stBottom0.x), ay = D(stL.stBottom0.y);
    return (D(stL.stBottom1.x) - ax) * (D(p.y) - ay) - (D(stL.stBottom1.y) - ay) * (D(p.x) - ax) > 0;
  }
  static bool fn_bCrosses(const stTriggerLine &stL, const stVector &a, const stVector &b) {
    if (fn_bLeftOf(stL, a) == fn_bLeftOf(stL, b)) return false;
    // Within the gate's ends: the ends lie on either side of the segment.
    const auto fn_dSide = [&](const stVector &q) {
      return (D(b.x) - D(a.x)) * (D(q.y) - D(a.y)) - (D(b.y) - D(a.y)) * (D(q.x) - D(a.x));
    };
    return (fn_dSide(stL.stBottom0) > 0) != (fn_dSide(stL.stBottom1) > 0);
  }
};

// Round one lap of the ideal line, point by point, under each trackside set: the TV set
// switches exactly at the lines to the entry of that line and keeps its zoom camera on
// the car, never farther from it than the case allows; the distance sets hand the car
// on camera after camera in order.
TEST_P(SampleLapTest, TheTrackSetsFollowACarForAWholeLap) {
  ASSERT_EQ(g_lNbCameraSets, 3);
  // The timing lines carry "Camera Vue"; the pit lane's lines follow them, then any
  // other lines of the TV set.
  ASSERT_GE(g_lNbTriggerLines, 3);
  const int32_t lStretches = g_a_stCameraSets[2].wNbEntries, lCameras = 2 * lStretches;
  ASSERT_GE(lStretches, 3);
  ASSERT_EQ(g_a_stCameraSets[0].wNbEntries, lCameras);
  // The TV set's entries name the cameras in the middle of the stretches.
  for (int32_t e = 0; e < lStretches; ++e) EXPECT_EQ(g_a_stCameraSets[2].a_wCamera[e], 2 * e + 1);
  for (int32_t e = 0; e < lCameras; ++e) EXPECT_EQ(g_a_stCameraSets[0].a_wCamera[e], e);
  std::vector<stVector> a_stPoints;
  for (int32_t a = 0; a < g_lNbMainArcs; ++a)
    for (stArcPoint *p = g_p_stArcs[a].p_stFirst; p <= g_p_stArcs[a].p_stLast; ++p) a_stPoints.push_back(p->stPosition);
  ASSERT_GT(a_stPoints.size(), 100u);
  // The car goes through the middles of the ideal line's steps, so that it never stops on a line.
  std::vector<stVector> a_stPath;
  for (size_t k = 0; k < a_stPoints.size(); ++k) {
    const stVector &a = a_stPoints[k], &b = a_stPoints[(k + 1) % a_stPoints.size()];
    a_stPath.push_back({a.x / 2 + b.x / 2, a.y / 2 + b.y / 2, a.z / 2 + b.z / 2 + C_rOne / 2});
  }
  a_stPath.push_back(a_stPath[0]);
  for (int32_t lSet : {2, 0, 1}) {
    SCOPED_TRACE("set " + std::to_string(lSet));
    Table_Joueurs[0] = stPlayerView{};
    Table_Joueurs[0].lViewType = 3;
    g_lCurrentCameraSet = C_lCarBoundCameraSet;
    fn_vForgetCarCamera();
    stMeca &m = g_ax_stCars[0].stMeca_;
    m.stPosition = a_stPath[0];
    fn_vSetIdentityMatrix(&m.stOrientation);
    ASSERT_EQ(fn_lRequestCameraSet(lSet), lSet);
    fn_vUpdateRaceViewCameras();
    ASSERT_EQ(fn_lCurrentCameraSet(), lSet);
    // Before the lap line the TV set shows the last stretch.
    if (lSet == 2) fn_vSwitchTrackCamera(2, lStretches - 1, 0);
    std::set<int32_t> a_lSeen;
    int32_t lSwitches = 0;
    double dFarthest = 0;
    for (size_t k = 1; k < a_stPath.size(); ++k) {
      const stVector stFrom = a_stPath[k - 1], stTo = a_stPath[k];
      const int32_t lBefore = g_a_lCarCameraEntry[0][lSet];
      m.stPosition = stTo;
      fn_vDispatchTriggerLines(&g_ax_stCars[0], &stFrom, &stTo);
      // The TV entry of a line crossed forwards.
      int32_t lCrossed = -1;
      for (int32_t l = 0; l < g_lNbTriggerLines && l < C_lCameraColumns; ++l)
        if (g_a_stCameraSets[2].a_wFirstSide[l] >= 0 && fn_bCrosses(g_p_stTriggerLines[l], stFrom, stTo))
          lCrossed = g_a_stCameraSets[2].a_wFirstSide[l];
      fn_vUpdateRaceViewCameras();
      const int32_t lEntry = g_a_lCarCameraEntry[0][lSet];
      a_lSeen.insert(lEntry);
      const stPlayerView &stV = Table_Joueurs[0];
      ASSERT_EQ(stV.lCameraMode, 1) << k;
      ASSERT_EQ(stV.lViewType, g_a_stCameraSets[lSet].a_wViewType[lEntry]) << k;
      if (lEntry != lBefore) {
        ++lSwitches;
        if (lSet == 2) EXPECT_EQ(lCrossed, lEntry) << "point " << k << ": switched away from a line";
        else EXPECT_EQ(lEntry, (lBefore + 1) % lCameras) << "point " << k;
      } else if (lSet == 2) {
        EXPECT_TRUE(lCrossed < 0 || lCrossed == lEntry) << "point " << k << ": a line left the camera";
      }
      const stTrackCamera &stCam = g_a_stTrackCameras[g_a_stCameraSets[lSet].a_wCamera[lEntry]];
      dFarthest = std::max(dFarthest, std::hypot(D(stCam.stPosition.x) - D(stTo.x), D(stCam.stPosition.y) - D(stTo.y)));
      if (stV.lViewType == C_lTrackZoom) {
        // The zoom camera looks straight at the car from its mount or along that line.
        stVector stToCar = fn_stSub(stTo, stV.stCamera.stPosition);
        fn_rNormalizeVector(&stToCar);
        EXPECT_GT(fn_rDotProduct(&stToCar, &stV.stCamera.stOrientation.a_stRow[2]), C_rOne * 99 / 100) << k;
        const stVector stMount = fn_stSub(stCam.stPosition, stTo);
        EXPECT_LT(fn_rDotProduct(&stMount, &stToCar), 1) << k;
      } else {
        EXPECT_EQ(stV.stCamera.stPosition.x, stCam.stPosition.x) << k;
        EXPECT_EQ(stV.stCamera.stOrientation.a_stRow[2].y, stCam.stOrientation.a_stRow[2].y) << k;
      }
    }
    EXPECT_EQ(a_lSeen.size(), static_cast<size_t>(lSet == 2 ? lStretches : lCameras));
    EXPECT_EQ(lSwitches, lSet == 2 ? lStretches : lCameras);
    if (lSet == 2) { EXPECT_LT(dFarthest, GetParam().dFarthest); }
  }
}

INSTANTIATE_TEST_SUITE_P(SampleCircuits, SampleLapTest,
                         ::testing::Values(stLapCase{WRT_fn_stSampleLayout, 500},
                                           stLapCase{WRT_fn_stGrandPrixLayout, 500}),
                         [](const ::testing::TestParamInfo<stLapCase> &stI) {
                           return std::string(stI.param.p_fnLayout().szName);
                         });

} // namespace

namespace {

// Each circuit starts from empty sets: a circuit with one set leaves no entries or line
// tables of an earlier circuit's other sets; unnumbered entries show camera k.
TEST_F(CircuitFileTest, CameraSetsAreClearedForEachCircuit) {
  ASSERT_TRUE(WRT_fn_bWriteCircuit(C_szSampleCircuitFile, WRT_fn_stMakeSampleCircuit()));
  fn_vRead(C_szSampleCircuitFile);
  ASSERT_EQ(g_a_stCameraSets[2].wNbEntries, 3);
  stWrtCircuit stC = WRT_fn_stMakeSampleCircuit();
  stC.stCameras.ulFormat = 0;
  stC.stCameras.a_stSets.resize(1);
  stC.stCameras.a_stSets[0].a_aLines = {{1, 4, -7, -3}};
  ASSERT_TRUE(WRT_fn_bWriteCircuit("OneSet.TR6", stC));
  fn_vRead("OneSet.TR6");
  EXPECT_EQ(g_lNbCameraSets, 1);
  for (int32_t e = 0; e < 6; ++e) EXPECT_EQ(g_a_stCameraSets[0].a_wCamera[e], e);
  EXPECT_EQ(g_a_stCameraSets[0].a_wFirstSide[1], 4);
  EXPECT_EQ(g_a_stCameraSets[0].a_wSecondSide[1], -1); // any negative entry is none
  EXPECT_EQ(g_a_stCameraSets[0].a_cDirection[1], -1);
  EXPECT_EQ(g_a_stCameraSets[0].a_wFirstSide[0], -1); // a line the set does not list
  for (int32_t s = 1; s < 3; ++s) {
    EXPECT_EQ(g_a_stCameraSets[s].wNbEntries, 0) << s;
    for (int32_t l = 0; l < 3; ++l) EXPECT_EQ(g_a_stCameraSets[s].a_wFirstSide[l], -1) << s;
  }
  // The cameras' rows come from their angles: the sample's look across the road, down.
  for (int32_t k = 0; k < g_lNbTrackCameras; ++k) {
    const stMatrix &R = g_a_stTrackCameras[k].stOrientation;
    const double dH = std::atan2(D(R.a_stRow[2].y), D(R.a_stRow[2].x));
    const double dHeading = D(g_a_stTrackCameraAngles[k].x) - 3.14159265358979;
    // Across the road: the left normal of the road's heading.
    EXPECT_NEAR(std::remainder(dH - (dHeading + 3.14159265358979 / 2), 2 * 3.14159265358979), 0, 0.01) << k;
    EXPECT_NEAR(D(R.a_stRow[2].z), -std::sin(0.15), 0.01) << k;
    EXPECT_NEAR(D(R.a_stRow[1].z), std::cos(0.15), 0.01) << k;
  }
}

} // namespace
