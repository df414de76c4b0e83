// Guide points and ideal-track points read from their text files, the pit branch
// records, the circuit paths, and where the loop of guide points closes.
#include <cstring>
#include <fstream>

#include "ideal_fixture.h"

using namespace ideal_test;

namespace {

bool fn_bSame(const stVector &a, const stVector &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

using IdealFiles = IdealFolder;

TEST_F(IdealFiles, GuideFileRoundTripDropsOnlyLinesRepeatingBothPoints) {
  const std::vector<stWrtGuidePair> a_stIn = {{V(0, 1, 2), V(3, 4, 5)},
                                              {V(0, 1, 2), V(3, 4, 5)},
                                              {V(0, 1, 2), V(3, 4, 6)},
                                              {V(7.5, -1, 0), V(3, 4, 6)},
                                              {V(-10.25, 8, 1), V(9, 9, 9)}};
  ASSERT_TRUE(WRT_fn_bWriteGuideFile(fn_szPath("Loop.GUI"), a_stIn));
  ASSERT_EQ(fn_lReadGuidePoints("Loop"), 4);
  const int a_iKept[4] = {0, 2, 3, 4};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(fn_bSame(g_a_stLeftGuidePoints[i], a_stIn[a_iKept[i]].stLeft)) << i;
    EXPECT_TRUE(fn_bSame(g_a_stRightGuidePoints[i], a_stIn[a_iKept[i]].stRight)) << i;
  }
}

TEST_F(IdealFiles, CircuitNameWithExtensionAndAnyCaseFindsTheFile) {
  std::filesystem::remove_all(m_szFolder + "/Z9DataB");
  std::filesystem::create_directories(m_szFolder + "/z9datab/circuits");
  ASSERT_TRUE(WRT_fn_bWriteGuideFile(m_szFolder + "/z9datab/circuits/loop.gui", {{V(1, 2), V(3, 4)}}));
  EXPECT_EQ(fn_lReadGuidePoints("LOOP.TR6"), 1);
  EXPECT_EQ(g_a_stRightGuidePoints[0].x, 3 * C_rOne);
}

TEST_F(IdealFiles, MissingFilesGiveMinusOneWithTheirReport) {
  g_a_stLeftGuidePoints[0] = V(42, 0);
  EXPECT_EQ(fn_lReadGuidePoints("Nowhere"), -1);
  EXPECT_STREQ(g_szTraceMessage, "Unable to open Z9DataB\\Circuits\\Nowhere.GUI Guide file");
  EXPECT_EQ(g_a_stLeftGuidePoints[0].x, 42 * C_rOne);
  g_lNbPitGuidePoints = 5;
  EXPECT_EQ(fn_lReadIdealTrackPoints("Nowhere"), -1);
  EXPECT_STREQ(g_szTraceMessage, "Unable to open Z9DataB\\Circuits\\Nowhere.RSO Ideal Track file");
  EXPECT_EQ(g_lNbPitGuidePoints, 0);
}

TEST_F(IdealFiles, NamesLeavingTheCircuitFolderOrTooLongAreRefused) {
  std::filesystem::create_directories(m_szFolder + "/Z9DataB/Other");
  ASSERT_TRUE(WRT_fn_bWriteGuideFile(m_szFolder + "/Z9DataB/Other/Loop.GUI", {{V(1, 2), V(3, 4)}}));
  ASSERT_TRUE(WRT_fn_bWriteGuideFile(fn_szPath("Loop.GUI"), {{V(1, 2), V(3, 4)}}));
  for (const char *szName : {"..\\Other\\Loop", "../Other/Loop", "C:Loop", ""}) {
    EXPECT_EQ(fn_lReadGuidePoints(szName), -1) << szName;
    EXPECT_EQ(fn_lReadIdealTrackPoints(szName), -1) << szName;
  }
  const std::string szLong(300, 'A');
  char szPath[C_ulIdealPathSize];
  EXPECT_FALSE(fn_bCircuitFilePath(szPath, sizeof szPath, szLong.c_str(), "GUI"));
  EXPECT_EQ(fn_lReadGuidePoints(szLong.c_str()), -1);
  ASSERT_TRUE(fn_bCircuitFilePath(szPath, sizeof szPath, "Loop", "GUI"));
  EXPECT_STREQ(szPath, "Z9DataB\\Circuits\\Loop.GUI");
}

TEST_F(IdealFiles, ShortFilesRepeatTheirLastLine) {
  // Declared five, two given: the missing guide lines add nothing, the missing ideal
  // lines add copies of the last point.
  ASSERT_TRUE(WRT_fn_bWriteGuideFile(fn_szPath("Short.GUI"), {{V(0, 0), V(1, 0)}, {V(0, 5), V(1, 5)}}, 5));
  EXPECT_EQ(fn_lReadGuidePoints("Short"), 2);
  ASSERT_TRUE(WRT_fn_bWriteIdealTrackFile(fn_szPath("Short.RSO"), {{V(1, 1), 0}, {V(2, 2), 0}}, 5));
  EXPECT_EQ(fn_lReadIdealTrackPoints("Short"), 5);
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(fn_bSame(g_a_stIdealTrackPoints[i], V(2, 2))) << i;
  // Ending on a branch point: the copies are branch points too.
  ASSERT_TRUE(WRT_fn_bWriteIdealTrackFile(fn_szPath("Branch.RSO"), {{V(1, 1), 0}, {V(2, 2), 2}}, 5));
  EXPECT_EQ(fn_lReadIdealTrackPoints("Branch"), 1);
}

TEST_F(IdealFiles, CountsBeyondTheTablesAreCutAfterAReport) {
  std::vector<stWrtGuidePair> a_stPairs;
  std::vector<stWrtIdealPoint> a_stPoints;
  for (int i = 0; i < C_lNumberOfGuidePoints + 100; ++i) {
    a_stPairs.push_back({V(i, 0), V(i, 10)});
    a_stPoints.push_back({V(i, 5), 0});
  }
  ASSERT_TRUE(WRT_fn_bWriteGuideFile(fn_szPath("Big.GUI"), a_stPairs));
  ASSERT_TRUE(WRT_fn_bWriteIdealTrackFile(fn_szPath("Big.RSO"), a_stPoints));
  EXPECT_EQ(fn_lReadGuidePoints("Big"), C_lNumberOfGuidePoints);
  EXPECT_STREQ(g_szTraceMessage, "fn_lReadGuidePoints : Guide Static Array too small : modify C_lNumberOfGuidePoints");
  EXPECT_EQ(g_a_stLeftGuidePoints[C_lNumberOfGuidePoints - 1].x, (C_lNumberOfGuidePoints - 1) * C_rOne);
  EXPECT_EQ(fn_lReadIdealTrackPoints("Big"), C_lNumberOfIdealTrackPoints);
  EXPECT_STREQ(g_szTraceMessage,
               "fn_lReadIdealTrackPoints : Ideal Path Static Array too small : modify C_lNumberOfIdealTrackPoints");
}

TEST_F(IdealFiles, BranchPointsMakePitRecordsBetweenMarkedPoints) {
  const std::vector<stWrtIdealPoint> a_stIn = {
      {V(0, 0), 0}, {V(10, 0), 1}, {V(15, 8), 2}, {V(16, 8), 2}, {V(20, 0), 0}, {V(30, 0), 3}, {V(40, 0), 0},
  };
  ASSERT_TRUE(WRT_fn_bWriteIdealTrackFile(fn_szPath("Pit.RSO"), a_stIn));
  ASSERT_EQ(fn_lReadIdealTrackPoints("Pit"), 5);
  const stVector a_stWant[5] = {V(0, 0), V(10, 0), V(20, 0), V(30, 0), V(40, 0)};
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(fn_bSame(g_a_stIdealTrackPoints[i], a_stWant[i])) << i;
  // The second branch point replaced the first; the record waits for the next marked point.
  ASSERT_EQ(g_lNbPitGuidePoints, 1);
  EXPECT_TRUE(fn_bSame(g_a_stPitGuidePoints[0].stPrevious, V(10, 0)));
  EXPECT_TRUE(fn_bSame(g_a_stPitGuidePoints[0].stBranch, V(16, 8)));
  EXPECT_TRUE(fn_bSame(g_a_stPitGuidePoints[0].stNext, V(30, 0)));
}

TEST_F(IdealFiles, BranchBeforeAnyMarkedPointAndTooManyBranchesStayDefined) {
  std::vector<stWrtIdealPoint> a_stIn = {{V(5, 5), 2}, {V(10, 0), 1}};
  for (int i = 0; i < C_lNumberOfPitGuidePoints + 5; ++i) {
    a_stIn.push_back({V(20 + i, 3), 2});
    a_stIn.push_back({V(20 + i, 0), 1});
  }
  ASSERT_TRUE(WRT_fn_bWriteIdealTrackFile(fn_szPath("Many.RSO"), a_stIn));
  EXPECT_EQ(fn_lReadIdealTrackPoints("Many"), C_lNumberOfPitGuidePoints + 6);
  EXPECT_EQ(g_lNbPitGuidePoints, C_lNumberOfPitGuidePoints);
  // The first branch has no marked point before it: it stands for its own previous point.
  EXPECT_TRUE(fn_bSame(g_a_stPitGuidePoints[0].stPrevious, V(5, 5)));
  EXPECT_TRUE(fn_bSame(g_a_stPitGuidePoints[0].stNext, V(10, 0)));
  EXPECT_TRUE(fn_bSame(g_a_stPitGuidePoints[1].stPrevious, V(10, 0)));
  const stPitGuidePoint &stLast = g_a_stPitGuidePoints[C_lNumberOfPitGuidePoints - 1];
  EXPECT_TRUE(fn_bSame(stLast.stBranch, V(20 + C_lNumberOfPitGuidePoints - 2, 3)));
  EXPECT_NE(std::strstr(g_szTraceMessage, "Too many pit branch points"), nullptr) << g_szTraceMessage;
}

TEST_F(IdealFiles, CommentLinesAreSkippedAnywhere) {
  std::ofstream(fn_szPath("Notes.GUI")) << "; head\n2\n; between\n0 0 0 65536 0 0\n;\n131072 0 0 196608 0 0\n";
  ASSERT_EQ(fn_lReadGuidePoints("Notes"), 2);
  EXPECT_EQ(g_a_stLeftGuidePoints[1].x, 2 * C_rOne);
  EXPECT_EQ(g_a_stRightGuidePoints[1].x, 3 * C_rOne);
}

struct stCloseCase {
  const char *szName;
  std::vector<double> a_dRightX; // right points on the x axis (left points 10 to the side)
  int32_t lWant;
};

TEST_F(IdealFiles, WhereTheGuideLoopCloses) {
  // A closed square loop, then the same with pit-lane lines after it.
  std::vector<stVector> a_stLoop;
  for (int i = 0; i < 10; ++i) a_stLoop.push_back(V(i * 5.0, 0));
  for (int i = 0; i < 10; ++i) a_stLoop.push_back(V(50, i * 5.0));
  for (int i = 0; i < 10; ++i) a_stLoop.push_back(V(50 - i * 5.0, 50));
  for (int i = 0; i < 10; ++i) a_stLoop.push_back(V(0, 50 - i * 5.0));
  struct stCase {
    const char *szName;
    std::vector<stVector> a_stRight;
    int32_t lWant;
  };
  std::vector<stVector> a_stPit = a_stLoop;
  for (int i = 0; i < 6; ++i) a_stPit.push_back(V(200 + i * 5.0, 30));
  std::vector<stVector> a_stRepeat = a_stLoop;
  a_stRepeat.push_back(V(0, 0));
  a_stRepeat.push_back(V(300, 300));
  std::vector<stVector> a_stOpen(a_stLoop.begin(), a_stLoop.begin() + 30);
  const stCase a_stCases[] = {
      {"closed loop", a_stLoop, 40},
      {"pit lane after the loop", a_stPit, 40},
      {"last line repeats the first point", a_stRepeat, 40},
      {"loop that does not close", a_stOpen, -1},
      {"first two points coincide", {V(0, 0), V(0, 0), V(5, 0), V(5, 5)}, 0},
  };
  for (const stCase &c : a_stCases) {
    for (size_t i = 0; i < c.a_stRight.size(); ++i) g_a_stRightGuidePoints[i] = c.a_stRight[i];
    EXPECT_EQ(fn_lDeletePitGuidePoint(static_cast<int32_t>(c.a_stRight.size())), c.lWant) << c.szName;
  }
  EXPECT_NE(std::strstr(g_szTraceMessage, "Unable to close the road : 29/30."), nullptr) << g_szTraceMessage;
}

} // namespace
