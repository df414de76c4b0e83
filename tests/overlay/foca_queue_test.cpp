// TV timing panel queue: what is shown and when for an overtake, a fastest lap, a
// retirement, a pit stop over a lap summary, the winner and the race end; the priority
// and sequence rules and the opening styles.
#include "screens_fixture.h"

#include "race/competitor.h"

namespace {

class FocaQueue : public ScreensTest {
protected:
  void SetUp() override {
    ScreensTest::SetUp();
    HAB_fn_vInitRaceScreens();
    g_lViewType = 1;
    g_lRaceStartState = 0;
    fn_vStartRace();
  }
  // The screens reset, a fresh classification and every car across the start line.
  static void fn_vStartRace() {
    HAB_fn_vInitRaceScreens();
    g_lFocaRotation = 0; // the rotation runs on across races

    for (int32_t c = 0; c < 6; ++c) fn_lDispatchTimingLine(c, 0, fn_rFromFloat(0.1 * c));
    g_stClassification.a_ucNewFastestLap[0] = g_stClassification.a_ucNewFastestLap[1] = 0;
  }
  // The code of the panel showing in viewport 0, 0 none.
  int32_t fn_lShowing() {
    const stFocaPanel *p = HAB_fn_p_stShowingPanel(0);
    return p ? p->lCode : 0;
  }
  // Runs frames of the screens for lFrames, recording each change of the panel shown.
  std::vector<std::pair<int32_t, double>> fn_a_stRun(int32_t lFrames) {
    std::vector<std::pair<int32_t, double>> a;
    int32_t lLast = fn_lShowing();
    for (int32_t i = 0; i < lFrames; ++i) {
      fn_vFrame();
      HAB_fn_vUpdateRaceScreens(1);
      const int32_t lNow = fn_lShowing();
      if (lNow != lLast) a.push_back({lNow, (i + 1) / 60.0});
      lLast = lNow;
    }
    return a;
  }
};

TEST_F(FocaQueue, ScenariosShowTheirPanelsInTurn) {
  struct stShown {
    int32_t lCode;     // 0: nothing
    double dFrom, dTo; // seconds after the events
  };
  struct stCase {
    const char *szName;
    void (*pfnEvents)();
    std::vector<stShown> a_stShown; // every change of the panel shown, in order
  } a_stCases[] = {
      // Car 1 sets the fastest lap and passes car 0, whose own lap follows: the summary of
      // that lap first (priority 10), then the laps remaining queued at its first split (9),
      // then the classification title and pages offered at its second split (3, 2).
      {"lap summary",
       [] {
         fn_vLap(1, 85);
         g_stClassification.a_ucNewFastestLap[0] = 0;
         fn_vLap(0, 90);
       },
       {{100, 0, 0.05},
        {0, 6.0, 6.1},
        {102, 6.0, 6.1},
        {0, 12.0, 12.2},
        {111, 12.0, 12.2},
        {0, 18.0, 18.3},
        {110, 18.0, 18.3}}},
      // Car 0 sets the fastest lap: the race-wide panel instead of the summary.
      {"fastest lap", [] { fn_vLap(0, 80); }, {{106, 0, 0.05}, {0, 6.0, 6.1}, {102, 6.0, 6.1}, {0, 12.0, 12.2}}},
      // A car retires before car 0's first split: the title, then the list paged for 8 s.
      {"retirement",
       [] {
         fn_vRetireFromClassification(&g_a_stCompetitor[3]);
         fn_lDispatchTimingLine(0, 1, fn_rFromFloat(30));
       },
       {{103, 0, 0.05}, {0, 6.0, 6.1}, {104, 6.0, 6.1}, {0, 14.0, 14.7}, {102, 14.0, 14.7}, {0, 20.0, 20.8}}},
  };
  for (const stCase &c : a_stCases) {
    fn_vStartRace();
    c.pfnEvents();
    const auto a = fn_a_stRun(60 * 21);
    std::string szSeen;
    for (const auto &st : a) szSeen += " " + std::to_string(st.first) + "@" + std::to_string(st.second);
    EXPECT_EQ(a.size(), c.a_stShown.size()) << c.szName << ":" << szSeen;
    for (size_t k = 0; k < c.a_stShown.size() && k < a.size(); ++k) {
      EXPECT_EQ(a[k].first, c.a_stShown[k].lCode) << c.szName << ":" << szSeen;
      EXPECT_GE(a[k].second, c.a_stShown[k].dFrom) << c.szName << ":" << szSeen;
      EXPECT_LE(a[k].second, c.a_stShown[k].dTo) << c.szName << ":" << szSeen;
    }
  }
}

TEST_F(FocaQueue, PitStopReplacesTheLapSummaryOnceItHasFaded) {
  ASSERT_EQ(HAB_fn_lQueuePanel(100, 0, 0, C_lFocaLapLine), 0);
  fn_a_stRun(30);
  ASSERT_EQ(fn_lShowing(), 100);
  HAB_fn_vStartPitStopDisplay(0);
  auto a = fn_a_stRun(60);
  // 100 closes with its fade-out, then 105 opens.
  ASSERT_GE(a.size(), 2u);
  EXPECT_EQ(a[0].first, 0);
  EXPECT_EQ(a[1].first, 105);
  EXPECT_LT(a[1].second, 0.7);
  // The crew works 3.5 s: the chrono counts, holds 2 s, and the panel closes.
  HAB_fn_vStartPitStopChrono(0);
  fn_a_stRun(210);
  HAB_fn_vStopPitStopChrono(0);
  const std::string szChrono = fn_szText("Xst_Foca5_Chrono");
  EXPECT_TRUE(szChrono == "3.4" || szChrono == "3.5") << szChrono;
  a = fn_a_stRun(60 * 4);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a.back().first, 0);
  EXPECT_GT(a.back().second, 2.0);
}

TEST_F(FocaQueue, PriorityAndSequenceRules) {
  // 107 (winner) is never replaced, even by the race end.
  ASSERT_EQ(HAB_fn_lQueuePanel(107, 0, 0, C_lFocaRace), 0);
  fn_a_stRun(1);
  ASSERT_EQ(fn_lShowing(), 107);
  ASSERT_EQ(HAB_fn_lQueuePanel(119, 0, 0, C_lFocaRace), 0);
  fn_a_stRun(30);
  EXPECT_EQ(fn_lShowing(), 107);
  EXPECT_EQ(HAB_fn_lQueuePanel(107, 0, 0, C_lFocaRace), -1) << "showing: not queued again";
  // Event flags outside the mask, codes without entry.
  EXPECT_EQ(HAB_fn_lQueuePanel(100, 0, 0, C_lFocaRace), -1);
  EXPECT_EQ(HAB_fn_lQueuePanel(115, 0, 0, C_lFocaRace), -1);
  // Re-queuing moves a code behind equal-priority codes queued earlier.
  HAB_fn_vInitRaceScreens();
  HAB_fn_lQueuePanel(100, 0, 0, C_lFocaLapLine);
  HAB_fn_lQueuePanel(101, 0, 0, C_lFocaLapLine);
  HAB_fn_lQueuePanel(100, 0, 0, C_lFocaLapLine);
  fn_a_stRun(1);
  EXPECT_EQ(fn_lShowing(), 101);
  // A showing panel gives way only to a higher priority: 100 (10) stays while 101 (10) or
  // 102 (9) wait, and closes for 103 (12).
  const struct {
    int32_t lCode, lFlags;
    bool bCloses;
  } a_stWaiting[] = {{101, C_lFocaLapLine, false}, {102, C_lFocaSplit1, false}, {103, C_lFocaSplit1, true}};
  for (const auto &c : a_stWaiting) {
    HAB_fn_vInitRaceScreens();
    ASSERT_EQ(HAB_fn_lQueuePanel(100, 0, 0, C_lFocaLapLine), 0);
    fn_a_stRun(1);
    ASSERT_EQ(fn_lShowing(), 100);
    ASSERT_EQ(HAB_fn_lQueuePanel(c.lCode, 0, 0, c.lFlags), 0) << c.lCode;
    fn_a_stRun(1);
    EXPECT_EQ(HAB_fn_p_stFindPanel(100, 0)->lShowStyle == 3, c.bCloses) << c.lCode;
    EXPECT_EQ(HAB_fn_p_stFindPanel(c.lCode, 0)->lState, C_lFocaQueued) << c.lCode;
  }
  // In time attack nothing is ever queued.
  g_ucGameMode = 6;
  HAB_fn_vInitRaceScreens();
  EXPECT_EQ(HAB_fn_lQueuePanel(100, 0, 0, C_lFocaLapLine), -1);
  EXPECT_EQ(g_lNbFocaPanels, -1);
}

TEST_F(FocaQueue, OpeningStylesCycleEveryFifthPanel) {
  stFocaPanel stCycling{};
  stCycling.lCycles = 1;
  stFocaPanel stPlain{};
  g_lFocaOpenings = 0;
  std::vector<int32_t> a_l;
  for (int32_t k = 0; k < 6; ++k) a_l.push_back(HAB_fn_lOpeningStyle(&stCycling));
  EXPECT_EQ(a_l, (std::vector<int32_t>{1, 1, 1, 2, 1, 1}));
  EXPECT_EQ(HAB_fn_lOpeningStyle(&stPlain), 0);
}

TEST_F(FocaQueue, AWatchedCarChangeQueuesItsPresentationInItsViewportOnly) {
  fn_a_stRun(1); // the first frame records the watched car
  EXPECT_EQ(fn_lShowing(), 0);
  HAB_fn_lQueuePanel(100, 0, 0, C_lFocaLapLine);
  fn_vFollow(0, 2);
  g_lFocaWatchedToggle = 0;
  fn_a_stRun(1);
  EXPECT_EQ(fn_lShowing(), 113);
  EXPECT_STREQ(fn_szText("Xst_Foca12_Name"), "P RACERC");
  EXPECT_EQ(HAB_fn_p_stFindPanel(100, 0)->lState, C_lFocaIdle) << "dropped with the car change";
  EXPECT_EQ(HAB_fn_p_stFindPanel(113, 1)->lState, C_lFocaIdle);
  EXPECT_EQ(g_lFocaWatchedToggle, 1);
}

} // namespace
