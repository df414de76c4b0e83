// Ending screen: the results board's pages (finishers ten a page, then the cars not
// classified after a separator), the winner's total time against the others' gaps, the
// finish camera, and the "Camera Fin" action marking a car.
#include "screens_fixture.h"

#include "race/events.h"

namespace {

class EndingScreen : public ScreensTest {
protected:
  void SetUp() override {
    ScreensTest::SetUp();
    g_lViewType = 1;
  }
  // Rows of the board as "placing name nat racetime" while the page shows.
  static std::vector<std::string> fn_a_szRows() {
    std::vector<std::string> a;
    for (int32_t r = 1; r <= 10; ++r) {
      const std::string R = std::to_string(r);
      if (HAB_fn_lGetFadeState(HAB_fn_lFindFade(("Fad_Ending_Pilote" + R).c_str()), 0) != C_lFadeInHold) continue;
      a.push_back(std::string(fn_szText(("Xst_Ending_Placing" + R).c_str())) + "|" +
                  fn_szText(("Xst_Ending_Name" + R).c_str()) + "|" + fn_szText(("Xst_Ending_Nat" + R).c_str()) + "|" +
                  fn_szText(("Xst_Ending_RaceTime" + R).c_str()));
    }
    return a;
  }
};

TEST_F(EndingScreen, TwelveFinishersAndThreeCarsNotClassified) {
  fn_vMakeField(15);
  HAB_fn_vInitRaceScreens();
  for (int32_t c = 0; c < 15; ++c) fn_lDispatchTimingLine(c, 0, fn_rFromFloat(0.1 * c));
  for (int32_t k = 1; k <= 5; ++k)
    for (int32_t c = 0; c < 15; ++c)
      if (c < 12 || k <= 2) fn_vLap(c, 100.0 * k + c);
  for (int32_t c = 12; c < 15; ++c) fn_vRetireFromClassification(&g_a_stCompetitor[c]);
  ASSERT_EQ(g_stClassification.lNbRunning, 0);
  ASSERT_EQ(g_a_stEndingPages[0].lFinishersWaiting, 12) << "the timing counted each finisher";
  HAB_fn_vFillEndingScreen(0, 0);
  EXPECT_STREQ(fn_szText("Xst_Ending_LapWord"), "AFTER 5 LAPS");
  HAB_fn_vStartEndingFades(0, 0);
  std::vector<std::vector<std::string>> a_aPages;
  int32_t lState = 0;
  for (int32_t i = 0; i < 60 * 40; ++i) {
    fn_vFrame();
    HAB_fn_lDrawEndingPanel(0);
    if (g_a_stEndingPages[0].lState == 3 && lState != 3) a_aPages.push_back(fn_a_szRows());
    lState = g_a_stEndingPages[0].lState;
  }
  ASSERT_GE(a_aPages.size(), 2u);
  ASSERT_EQ(a_aPages[0].size(), 10u);
  EXPECT_EQ(a_aPages[0][0], "1|P.RACERA|N0|8:20.000") << "the winner's total time";
  EXPECT_EQ(a_aPages[0][1], "2|P.RACERB|N1|1.000") << "the others' gaps";
  EXPECT_EQ(a_aPages[0][9], "10|P.RACERJ|N9|9.000");
  const std::vector<std::string> a_szSecond = {"11|P.RACERK|N0|10.000", "12|P.RACERL|N1|11.000", "||Not Classified|",
                                               "|P.RACERM|N2|3 LAPS",   "|P.RACERN|N3|3 LAPS",   "|P.RACERO|N4|3 LAPS"};
  EXPECT_EQ(a_aPages[1], a_szSecond);
  // The board starts again from its first page and lists every finisher again.
  ASSERT_GE(a_aPages.size(), 3u);
  EXPECT_EQ(a_aPages[2][0], a_aPages[0][0]);
  // No car runs: the finish camera rests on the last finisher.
  EXPECT_EQ(g_a_stEndingCamera[0].lMode, 3);
  EXPECT_EQ(g_a_stEndingCamera[0].lFollowed, 11);
  EXPECT_EQ(Table_Joueurs[0].lFollowed & 0xFF, 11);
}

// When the finish camera moves on to the next running car, the board is drawn in that
// frame too: the current camera keeps view 0's trackside type, not the follow's cockpit one.
TEST_F(EndingScreen, TheBoardStaysDrawnWhenTheFinishCameraMovesToAnotherCar) {
  HAB_fn_vInitRaceScreens();
  for (int32_t c = 0; c < 6; ++c) fn_lDispatchTimingLine(c, 0, fn_rFromFloat(0.1 * c));
  for (int32_t k = 1; k <= 5; ++k)
    for (int32_t c = 0; c < 6; ++c)
      if (c == 0 || k < 5) fn_vLap(c, 100.0 * k + c);
  HAB_fn_vFillEndingScreen(0, 0);
  HAB_fn_vStartEndingFades(0, 0);
  ASSERT_EQ(g_a_stEndingCamera[0].lMode, 1);
  const int32_t lFirst = g_a_stEndingCamera[0].lFollowed;
  ASSERT_GE(lFirst, 1);
  fn_vLap(lFirst, 505.0);
  int32_t lMoves = 0, lHidden = 0;
  for (int32_t i = 0; i < 60 * 5; ++i) {
    fn_vFrame();
    const int32_t lBefore = g_a_stEndingCamera[0].lFollowed;
    HAB_fn_lDrawEndingPanel(0);
    lMoves += g_a_stEndingCamera[0].lFollowed != lBefore ? 1 : 0;
    lHidden += HAB_fn_lCurrentViewType() == C_lViewTypeCockpit ? 1 : 0;
  }
  EXPECT_EQ(lMoves, 1) << "the camera left the car that finished";
  EXPECT_EQ(fn_lViewType(0), 6);
  EXPECT_EQ(lHidden, 0) << "frames in which the board was not drawn";
}

TEST_F(EndingScreen, CameraFinishMarksTheCarThatTriggersIt) {
  HAB_fn_vInitRaceScreens();
  stTriggerContext stContext{};
  stContext.p_stCar = g_a_stCompetitor[3].p_stCar;
  stEventAction stNext{}, stNode{};
  stNode.p_stNext = &stNext;
  EXPECT_EQ(fn_p_stActionCameraFinish(nullptr, &stContext, &stNode), &stNext);
  EXPECT_EQ(g_a_stClassificationEntry[3].lMark, 1);
  EXPECT_TRUE(fn_bIsAnyEntryMarked());
}

} // namespace
