// The ideal-track construction: Bezier smoothing at bends of 5 to 25 degrees, the
// ribbon's edges 2.0 m either side of the ideal line, and its intensities from a logged lap.
#include <algorithm>
#include <cstring>

#include "ideal_fixture.h"
#include "race/ideal_geometry.h"

using namespace ideal_test;

namespace {

using IdealBuild = IdealFolder;

// Four ideal points: along x, then a bend of dDegrees at the third point, so the bend
// shows at points 1 and 3 (the arriving and leaving directions differ by it).
int32_t fn_lInstallBend(double dDegrees) {
  const double a = dDegrees * M_PI / 180.0;
  g_a_stIdealTrackPoints[0] = V(0, 0);
  g_a_stIdealTrackPoints[1] = V(100, 0);
  g_a_stIdealTrackPoints[2] = V(200, 0);
  g_a_stIdealTrackPoints[3] = V(200 + 100 * std::cos(a), 100 * std::sin(a));
  return 4;
}

TEST_F(IdealBuild, BendsFromFiveToTwentyFiveDegreesAreSmoothed) {
  struct stCase {
    double dDegrees;
    bool bSmoothed;
  } a_stCases[] = {{4.9, false}, {5.0, true}, {12.0, true}, {25.0, true}, {25.1, false}};
  for (const stCase &c : a_stCases) {
    const int32_t n = fn_lInstallBend(c.dDegrees);
    ASSERT_EQ(fn_lBezierSmoothIdealTrack(n), 0);
    // Two points copied alone, two bends of four points each or copied alone.
    EXPECT_EQ(g_lNbBezierPoints, c.bSmoothed ? 10 : 4) << c.dDegrees;
  }
}

TEST_F(IdealBuild, ASmoothedBendRunsFromItsPointUpToTheNext) {
  const int32_t n = fn_lInstallBend(12.0);
  ASSERT_EQ(fn_lBezierSmoothIdealTrack(n), 0);
  ASSERT_EQ(g_lNbBezierPoints, 10);
  // Point 0 alone, then the curve from point 1 (t = 0 is the point itself) toward point 2.
  EXPECT_EQ(g_a_stBezierPoints[0].x, 0);
  EXPECT_EQ(g_a_stBezierPoints[1].x, g_a_stIdealTrackPoints[1].x);
  EXPECT_EQ(g_a_stBezierPoints[1].y, g_a_stIdealTrackPoints[1].y);
  for (int i = 2; i <= 4; ++i) {
    EXPECT_GT(g_a_stBezierPoints[i].x, g_a_stBezierPoints[i - 1].x) << i;
    EXPECT_LT(g_a_stBezierPoints[i].x, g_a_stIdealTrackPoints[2].x) << i;
  }
  // Control points (115, 0) and (200, 0) - 15.33 (cos 12, sin 12): the curve leaves along x
  // and comes up into the bend from below, y(t) = 3 t^2 (1 - t) (-15 / cos 12) sin 12.
  const double dArm = -15.0 / std::cos(12.0 * M_PI / 180.0) * std::sin(12.0 * M_PI / 180.0);
  for (int i = 2; i <= 4; ++i) {
    const double t = 0.25 * (i - 1);
    EXPECT_NEAR(X(g_a_stBezierPoints[i].y), 3 * t * t * (1 - t) * dArm, 1e-4) << i;
  }
  EXPECT_EQ(g_a_stBezierPoints[5].x, g_a_stIdealTrackPoints[2].x);
}

TEST_F(IdealBuild, ArmsSquareToTheChordOrWithoutDirectionStayDefined) {
  g_lNbBezierPoints = 0;
  const stVector P0 = V(0, 0), P3 = V(10, 0);
  // The start direction square to the chord: a zero dot product.
  const stVector P1 = V(0, 5), P2 = V(9, 0);
  ASSERT_EQ(fn_lCreateBezierPoints(&P0, &P1, &P2, &P3), 0);
  ASSERT_EQ(g_lNbBezierPoints, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_GE(g_a_stBezierPoints[i].x, 0) << i;
    EXPECT_LE(g_a_stBezierPoints[i].x, 10 * C_rOne) << i;
    EXPECT_LE(std::abs(g_a_stBezierPoints[i].y), 2 * C_rOne) << i;
  }
  // No start direction at all (P1 on P0): reported, and the points stay on the chord's span.
  const int32_t lTraces = fn_lTraces();
  ASSERT_EQ(fn_lCreateBezierPoints(&P0, &P0, &P2, &P3), 0);
  EXPECT_GT(fn_lTraces(), lTraces);
  EXPECT_EQ(g_lNbBezierPoints, 8);
  for (int i = 4; i < 8; ++i) EXPECT_LE(g_a_stBezierPoints[i].x, 10 * C_rOne) << i;
  // A full list: the last point is taken and the call fails with its report.
  g_lNbBezierPoints = C_lNumberOfIdealTrackPoints - 2;
  EXPECT_EQ(fn_lCreateBezierPoints(&P0, &P1, &P2, &P3), -1);
  EXPECT_EQ(g_lNbBezierPoints, C_lNumberOfIdealTrackPoints);
  EXPECT_STREQ(g_szTraceMessage,
               "fn_lCreateBezierPoints : Maximum of Ideal Track Point : modify C_lNumberOfIdealTrackPoints");
  EXPECT_EQ(fn_lCreateBezierPoints(&P0, &P1, &P2, &P3), -1);
  EXPECT_EQ(g_lNbBezierPoints, C_lNumberOfIdealTrackPoints);
}

TEST_F(IdealBuild, IntensitiesFromSpeedChanges) {
  struct stCase {
    double dChange; // m/s from one edge point to the next
    int iWant;
  } a_stCases[] = {{2.9, 32},    {-2.9, 32}, {-3.0, 90}, {-9.0, 109}, {-15.0, 128}, {15.0, 38},
                   {-20.0, 128}, {20.0, 38}, {30.5, 32}, {-30.5, 32}, {6.0, 29}};
  for (const stCase &c : a_stCases) {
    g_lNbEdgePoints = 2;
    g_a_lEdgeSpeed[1] = fn_rFromFloat(40.0);
    g_a_lEdgeSpeed[2] = fn_rFromFloat(40.0) + static_cast<int32_t>(std::lround(c.dChange * 65536.0));
    g_a_lEdgeSpeed[0] = g_a_lEdgeSpeed[2];
    fn_vIntensitiesFromSpeeds();
    EXPECT_EQ(g_a_ucLeftIntensity[1], c.iWant) << c.dChange;
    EXPECT_EQ(g_a_ucRightIntensity[1], c.iWant) << c.dChange;
  }
}

TEST_F(IdealBuild, MovingAverageOverTheClosedLoop) {
  g_lNbEdgePoints = 4;
  const uint8_t a_ucIn[4] = {32, 128, 32, 90};
  std::copy(a_ucIn, a_ucIn + 4, g_a_ucLeftIntensity);
  std::copy(a_ucIn, a_ucIn + 4, g_a_ucRightIntensity);
  g_a_ucRightIntensity[0] = 128;
  fn_vSmoothIntensities();
  fn_vCopySmoothedIntensities();
  EXPECT_EQ(g_a_ucLeftIntensity[0], (90 + 32 + 128) / 3);
  EXPECT_EQ(g_a_ucLeftIntensity[1], (32 + 128 + 32) / 3);
  EXPECT_EQ(g_a_ucLeftIntensity[3], (32 + 90 + 32) / 3);
  EXPECT_EQ(g_a_ucRightIntensity[1], (128 + 128 + 32) / 3);
}

// Signed distance of P to the right of the racing direction d at O.
double fn_dRightOf(const stVector &P, const stVector &O, double dx, double dy) {
  return (X(P.x) - X(O.x)) * dy - (X(P.y) - X(O.y)) * dx;
}

TEST_F(IdealBuild, EdgesLieTwoMetresEitherSideOfTheIdealLineWhicheverSideTheFileStartsWith) {
  for (bool bReversed : {false, true}) {
    std::vector<stWrtGuidePair> a_stGuides = fn_a_stCircleGuides(72, 100.0, 6.0);
    // Reversed files give the right end first; the first pair decides for all.
    if (bReversed)
      for (stWrtGuidePair &p : a_stGuides) std::swap(p.stLeft, p.stRight);
    ASSERT_TRUE(WRT_fn_bWriteGuideFile(fn_szPath("Ring.GUI"), a_stGuides));
    // An ideal point on every cross-section: the edges are 2.0 m from the chords there.
    ASSERT_TRUE(WRT_fn_bWriteIdealTrackFile(fn_szPath("Ring.RSO"), fn_a_stCirclePoints(72, 100.0)));
    ASSERT_EQ(fn_vDefineIdealTrack("Ring", 0), 0);
    ASSERT_EQ(g_lNbEdgePoints, 72);
    for (int32_t i = 0; i < 72; ++i) {
      // Anticlockwise: the racing direction at angle a is (-sin a, cos a); right is outward.
      const double a = 2 * M_PI * i / 72;
      const stVector O = V(100 * std::cos(a), 100 * std::sin(a));
      const double dR = fn_dRightOf(g_a_stRightEdge[i], O, -std::sin(a), std::cos(a));
      const double dL = fn_dRightOf(g_a_stLeftEdge[i], O, -std::sin(a), std::cos(a));
      EXPECT_NEAR(dR, 2.0, 0.05) << i << (bReversed ? " reversed" : "");
      EXPECT_NEAR(dL, -2.0, 0.05) << i << (bReversed ? " reversed" : "");
    }
    // No log: every intensity is the low one.
    EXPECT_EQ(g_a_ucLeftIntensity[0], 32);
    EXPECT_EQ(g_a_ucRightIntensity[71], 32);
  }
}

TEST_F(IdealBuild, AStillRightEndUsesTheLeftSideAndFarIdealLinesFail) {
  std::vector<stWrtGuidePair> a_stGuides = fn_a_stCircleGuides(72, 100.0, 6.0);
  // The right end of pair 11 stays where pair 10's was: the road's normal comes from the left side.
  a_stGuides[11].stRight = a_stGuides[10].stRight;
  ASSERT_TRUE(WRT_fn_bWriteGuideFile(fn_szPath("Ring.GUI"), a_stGuides));
  ASSERT_TRUE(WRT_fn_bWriteIdealTrackFile(fn_szPath("Ring.RSO"), fn_a_stCirclePoints(36, 100.0)));
  ASSERT_EQ(fn_vDefineIdealTrack("Ring", 0), 0);
  EXPECT_EQ(g_lNbEdgePoints, 72);
  const double r = std::hypot(X(g_a_stRightEdge[10].x), X(g_a_stRightEdge[10].y));
  EXPECT_NEAR(r, 102.0, 0.1);
  // Ideal line 50 m away from the road: no ideal point within 30 x 30 x 2 of a middle.
  ASSERT_TRUE(WRT_fn_bWriteIdealTrackFile(fn_szPath("Ring.RSO"), fn_a_stCirclePoints(36, 150.0)));
  EXPECT_EQ(fn_vDefineIdealTrack("Ring", 0), -1);
  EXPECT_NE(std::strstr(g_szTraceMessage, "Invalid Ideal Trajectory Point"), nullptr) << g_szTraceMessage;
}

TEST_F(IdealBuild, SmoothedBuildOfARingKeepsItsEdgesOnTheRoad) {
  ASSERT_TRUE(WRT_fn_bWriteGuideFile(fn_szPath("Ring.GUI"), fn_a_stCircleGuides(72, 100.0, 6.0)));
  // A point every 10 degrees: arriving at a point and leaving the next differ by 20 degrees,
  // so every stretch is smoothed; with a point every 20 degrees (40) none is.
  ASSERT_TRUE(WRT_fn_bWriteIdealTrackFile(fn_szPath("Ring.RSO"), fn_a_stCirclePoints(18, 100.0)));
  ASSERT_EQ(fn_vDefineIdealTrack("Ring", 1), 0);
  EXPECT_EQ(g_lNbBezierPoints, 18);
  ASSERT_TRUE(WRT_fn_bWriteIdealTrackFile(fn_szPath("Ring.RSO"), fn_a_stCirclePoints(36, 100.0)));
  ASSERT_EQ(fn_vDefineIdealTrack("Ring", 1), 0);
  EXPECT_EQ(g_lNbBezierPoints, 36 * 4);
  ASSERT_EQ(g_lNbEdgePoints, 72);
  for (int32_t i = 0; i < 72; ++i) {
    const double r = std::hypot(X(g_a_stRightEdge[i].x), X(g_a_stRightEdge[i].y));
    const double l = std::hypot(X(g_a_stLeftEdge[i].x), X(g_a_stLeftEdge[i].y));
    EXPECT_GT(r, l) << i;
    EXPECT_NEAR(r - l, 4.0, 0.3) << i;
    // The smoothed line keeps within the sagitta of the 10-degree chords (0.38 m).
    EXPECT_NEAR((r + l) / 2, 99.8, 0.25) << i;
  }
}

TEST_F(IdealBuild, ALoggedLapBrightensWhereTheCarSlows) {
  ASSERT_TRUE(WRT_fn_bWriteGuideFile(fn_szPath("Ring.GUI"), fn_a_stCircleGuides(72, 100.0, 6.0)));
  ASSERT_TRUE(WRT_fn_bWriteIdealTrackFile(fn_szPath("Ring.RSO"), fn_a_stCirclePoints(36, 100.0)));
  // 40 m/s everywhere but a braking from 40 to 25 between 90 and 100 degrees.
  std::vector<stWrtSpeedSample> a_stLog;
  for (int32_t i = 0; i < 360; ++i) {
    const double a = i * M_PI / 180.0;
    const double v = i >= 100 && i < 200 ? 25.0 : 40.0;
    a_stLog.push_back({V(100 * std::cos(a), 100 * std::sin(a)), fn_rFromFloat(v), 4, 0});
  }
  ASSERT_TRUE(WRT_fn_bWriteSpeedLogFile(fn_szPath("Ring.SPE"), "Ring", a_stLog));
  ASSERT_EQ(fn_vDefineIdealTrack("Ring", 0), 0);
  ASSERT_EQ(g_lNbEdgePoints, 72);
  // Edge point 20 is at 100 degrees: the slowing of 15 m/s gives 128 there, averaged
  // with its neighbours (32 each): 64; the speeding up at 200 degrees (point 40) 38.
  EXPECT_EQ(g_a_lEdgeSpeed[21], fn_rFromFloat(25.0));
  EXPECT_EQ(g_a_ucLeftIntensity[20], (32 + 128 + 32) / 3);
  EXPECT_EQ(g_a_ucRightIntensity[20], (32 + 128 + 32) / 3);
  EXPECT_EQ(g_a_ucLeftIntensity[40], (32 + 38 + 32) / 3);
  EXPECT_EQ(g_a_ucLeftIntensity[5], 32);
}

TEST_F(IdealBuild, EmptyLogLeavesTheRibbonDimAndPitBranchesShadeOneSide) {
  ASSERT_TRUE(WRT_fn_bWriteGuideFile(fn_szPath("Ring.GUI"), fn_a_stCircleGuides(72, 100.0, 6.0)));
  std::vector<stWrtIdealPoint> a_stPoints = fn_a_stCirclePoints(36, 100.0);
  // A pit branch outside the ring between points 2 and 5 (right side).
  a_stPoints[2].lMark = 1;
  a_stPoints[5].lMark = 1;
  a_stPoints.insert(a_stPoints.begin() + 3, {V(112 * std::cos(0.6), 112 * std::sin(0.6)), 2});
  ASSERT_TRUE(WRT_fn_bWriteIdealTrackFile(fn_szPath("Ring.RSO"), a_stPoints));
  ASSERT_TRUE(WRT_fn_bWriteSpeedLogFile(fn_szPath("Ring.SPE"), "Ring", {}));
  ASSERT_EQ(fn_vDefineIdealTrack("Ring", 0), 0);
  ASSERT_EQ(g_lNbPitGuidePoints, 1);
  // Points 4 to 9 (20 to 45 degrees) lie between the marked points: brighter right.
  for (int32_t i = 5; i < 9; ++i) {
    EXPECT_EQ(g_a_ucRightIntensity[i], 32 + 35) << i;
    EXPECT_EQ(g_a_ucLeftIntensity[i], 32) << i;
  }
  EXPECT_EQ(g_a_ucRightIntensity[20], 32);
}

TEST_F(IdealBuild, AKinkOfTheRightEdgeIsHalvedAndItsNeighboursLeftAlone) {
  // A straight right edge along x with point 1 pushed 0.5 m sideways (a kink of ~11 degrees).
  g_lNbEdgePoints = 6;
  for (int32_t i = 0; i < 6; ++i) {
    g_a_stRightEdge[i] = V(i * 5.0, i < 3 ? 0 : -100);
    g_a_stLeftEdge[i] = V(i * 5.0, 4.0);
  }
  g_a_stRightEdge[3] = V(15, 0);
  g_a_stRightEdge[4] = V(20, 0);
  g_a_stRightEdge[5] = V(25, 0);
  g_a_stRightEdge[1] = V(5, 0.5);
  const stVector stRight2 = g_a_stRightEdge[2];
  fn_vSmoothIdealTrackEdges();
  // Kink at 1 (seen from 0) is halved: the chord 0-2 crosses its cross-section at y = 0.
  EXPECT_NEAR(X(g_a_stRightEdge[1].y), 0.25, 0.01);
  EXPECT_NEAR(X(g_a_stLeftEdge[1].y), 4.0 - 0.25, 0.01);
  EXPECT_EQ(g_a_stRightEdge[2].y, stRight2.y);
}

} // namespace
