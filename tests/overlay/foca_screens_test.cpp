// TV timing panel screens: the retired list and its pages, the classification pages, the
// pit-stop chrono, and the texts written when panels open.
#include "screens_fixture.h"

namespace {

// These tests fill the timing panels directly with HAB_fn_vFillFocaPanel, without going through
// the queue, then read back the overlay's texts. Panels that change over time are stepped by hand:
// each pass runs one fixture frame, which moves the clock and fades on, then the pager or chrono
// update for viewport 0. The fill has to come first because it sets up the state those updates
// work on. SetUp resets the race screens before each test, as the retired list, pagers and chronos
// are globals.
class FocaScreens : public ScreensTest {
protected:
  void SetUp() override {
    ScreensTest::SetUp();
    HAB_fn_vInitRaceScreens();
    g_lViewType = 1;
  }
  // The names of the retired rows shown on each page, page after page.
  std::vector<std::vector<std::string>> fn_a_aPages() {
    std::vector<std::vector<std::string>> a;
    HAB_fn_vFillFocaPanel(104, 0, 0);
    int32_t lPage = -1;
    // Phase 2 is the pager's end. The limit of 3600 frames, a minute at 60 a second, keeps a pager
    // that never gets there from hanging the test.
    for (int32_t i = 0; i < 60 * 60 && g_a_stRetiredPager[0].lPhase != 2; ++i) {
      fn_vFrame();
      HAB_fn_lUpdateRetiredPager(0);
      // Phase 0 lasts many frames, so a page is recorded only when its number differs from the
      // last one recorded.
      if (g_a_stRetiredPager[0].lPhase == 0 && g_a_stRetiredPager[0].lPage != lPage) {
        lPage = g_a_stRetiredPager[0].lPage;
        std::vector<std::string> a_sz;
        for (int32_t k = 1; k <= 6; ++k) {
          const std::string szRow = "Xst_Focab4_CarsNotRun" + std::to_string(k);
          // A row's text can outlive its display, so only rows whose fade is held in count. This
          // is what makes a short last page come out with fewer than six names.
          if (HAB_fn_lGetFadeState(HAB_fn_lFindFade(("Fad_Focab4_CarsNotRun" + std::to_string(k)).c_str()), 0) ==
              C_lFadeInHold)
            a_sz.push_back(fn_szText(szRow.c_str()));
        }
        a.push_back(a_sz);
      }
    }
    return a;
  }
};

TEST_F(FocaScreens, RetiredCarsArePagedNewestFirst) {
  fn_vMakeField(23);
  HAB_fn_vClearRetiredList();
  // Car 0 is given -1 laps, to exercise the clamp to 0, and cars 1 to 6 get 0 to 5.
  for (int32_t c = 0; c < 7; ++c) HAB_fn_vAddRetiredCar(c, c - 1);
  EXPECT_EQ(g_stRetiredList.a_stCars[0].lLaps, 0) << "negative laps stored as 0";
  // Taking the flag clears it for viewport 0 alone; viewport 1 still has the list to show.
  EXPECT_EQ(HAB_fn_bTakeRetiredListNew(0), 1);
  EXPECT_EQ(HAB_fn_bIsRetiredListNew(0), 0);
  EXPECT_EQ(HAB_fn_bIsRetiredListNew(1), 1);
  const auto a = fn_a_aPages();
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0], (std::vector<std::string>{"Racerg", "Racerf", "Racere", "Racerd", "Racerc", "Racerb"}));
  EXPECT_EQ(a[1], (std::vector<std::string>{"Racera"}));
  // Row 1 now holds the last page's only car, Racera with 0 laps, and 0 takes the singular word.
  EXPECT_STREQ(fn_szText("Xst_Focab4_LapWord1"), "Lap");
  EXPECT_STREQ(fn_szText("Xst_Focab4_LapNum1"), "0");
  // Twenty-two fill four pages; the twenty-third is ignored.
  HAB_fn_vClearRetiredList();
  for (int32_t c = 0; c < 23; ++c) HAB_fn_vAddRetiredCar(c, 3);
  EXPECT_EQ(g_stRetiredList.lCount, 22);
  const auto b = fn_a_aPages();
  ASSERT_EQ(b.size(), 4u);
  // 22 cars at six a page leave 22 - 3 * 6 = 4 for the last one.
  EXPECT_EQ(b[3].size(), 4u);
  EXPECT_EQ(b[0][0], "Racerv") << "the 22nd added comes first";
  EXPECT_STREQ(fn_szText("Xst_Focab4_LapWord1"), "Laps");
}

TEST_F(FocaScreens, PitStopChronoStopsAtItsLimitAndHolds) {
  HAB_fn_vFillFocaPanel(105, 0, 0);
  EXPECT_STREQ(fn_szText("Xst_Foca5_Name"), "RACERA");
  HAB_fn_vStartPitStopChrono(0);
  int32_t i = 0;
  // 90 s of frames leave room for the chrono to reach its 80 s limit, shown as 1:20.0, and leave
  // state 1 by itself.
  for (; i < 60 * 90 && g_a_stPitStopChrono[0].lState == 1; ++i) {
    fn_vFrame();
    HAB_fn_vUpdatePitStopChrono(0);
  }
  EXPECT_EQ(g_a_stPitStopChrono[0].lState, 2);
  EXPECT_STREQ(fn_szText("Xst_Foca5_Chrono"), "1:20.0");
  EXPECT_LE(g_a_stPitStopChrono[0].stChrono.lElapsed, 2 * C_lTestFrame) << "the hold chrono runs";
  int32_t lFrames = 0;
  for (; lFrames < 60 * 3 && g_a_stPitStopChrono[0].lState == 2; ++lFrames) {
    fn_vFrame();
    HAB_fn_vUpdatePitStopChrono(0);
  }
  EXPECT_EQ(g_a_stPitStopChrono[0].lState, 3);
  // Times are in 1/65536 s, so 2 * 65536 is the two-second hold, give or take two frames.
  EXPECT_NEAR(lFrames * C_lTestFrame, 2 * 65536, 2 * C_lTestFrame) << "after the 2 s hold";
  // A car without viewport starts nothing.
  g_a_stPitStopChrono[0].lState = 3;
  HAB_fn_vStartPitStopChrono(4);
  EXPECT_EQ(g_a_stPitStopChrono[0].lState, 3);
}

TEST_F(FocaScreens, PanelTextsFromTheRace) {
  for (int32_t c = 0; c < 6; ++c) fn_lDispatchTimingLine(c, 0, fn_rFromFloat(0.5 * c));
  // Car 1 must complete its lap before car 0: that makes it the leader, and the gap is 61.25 - 60
  // = 1.250.
  fn_vLap(1, 60.0); // car 1 passes car 0 at the first intermediate
  fn_vLap(0, 61.25);
  HAB_fn_vFillFocaPanel(100, 0, 0);
  EXPECT_STREQ(fn_szText("Xst_Foca1_Name"), "PilotA Racera");
  EXPECT_STREQ(fn_szText("Xst_Foca1_Team"), "ARVEL");
  EXPECT_STREQ(fn_szText("Xst_Foca1_Chrono"), "1:01.250");
  EXPECT_STREQ(fn_szText("Xst_Foca1_LapNum"), "1");
  HAB_fn_vFillFocaPanel(101, 0, 0);
  EXPECT_STREQ(fn_szText("Xst_Foca2_LeftName"), "Racerb");
  EXPECT_STREQ(fn_szText("Xst_Foca2_LeftClassNum"), "1");
  EXPECT_STREQ(fn_szText("Xst_Foca2_RightClassNum"), "2");
  EXPECT_STREQ(fn_szText("Xst_Foca2_DiffNum"), "1.250");
  EXPECT_STREQ(fn_szText("Xst_Foca2_LastDiffNum"), "") << "no earlier gap to that car";
  HAB_fn_vFillFocaPanel(102, 0, 0);
  EXPECT_STREQ(fn_szText("Xst_Foca3_LapsRemaining"), "4 LAPS REMAINING");
  HAB_fn_vFillFocaPanel(111, 0, 0);
  EXPECT_STREQ(fn_szText("Xst_Foca10_LapNum"), "AFTER 1 LAP");
  // The second argument is the car the panel presents, here car 2, which is third behind the two
  // cars that have done a lap.
  HAB_fn_vFillFocaPanel(114, 2, 0);
  EXPECT_STREQ(fn_szText("Xst_Foca13_Name"), "P RACERC");
  EXPECT_STREQ(fn_szText("Xst_Foca13_Placing"), "3");
  // 3725.5 s is 3600 + 2 * 60 + 5.5, and the panel drops the half second.
  g_rRaceTime = fn_rFromFloat(3725.5);
  g_stClassification.p_stHead->rLapLineTime = g_rRaceTime;
  HAB_fn_vFillFocaPanel(107, 0, 0);
  EXPECT_STREQ(fn_szText("Xst_Foca7_GlobalTime"), "1h02mn05s");
  EXPECT_STREQ(fn_szText("Xst_Foca7_Name"), "PilotB Racerb");
  // The classification pages list the cars in race order, six a page.
  HAB_fn_vFillFocaPanel(110, 0, 0);
  fn_vFrame();
  // The rows are read after one pager update; Racerb leads Racera because car 1 finished the lap
  // first.
  HAB_fn_lUpdateClassPager(0);
  EXPECT_STREQ(fn_szText("Xst_Focab10_Name1"), "Racerb");
  EXPECT_STREQ(fn_szText("Xst_Focab10_Name2"), "Racera");
  EXPECT_STREQ(fn_szText("Xst_Focab10_Placing6"), "6");
}

} // namespace
