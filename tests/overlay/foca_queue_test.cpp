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
    g_lCurrentViewType = 1;
    g_lRaceStartState = 0;
    // Every car crosses the start line.
    for (int32_t c = 0; c < 6; ++c) fn_lDispatchTimingLine(c, 0, fn_rFromFloat(0.1 * c));
    g_stClassification.a_ucNewFastestLap[0] = g_stClassification.a_ucNewFastestLap[1] = 0;
  }
  // Frames until a panel other than the one showing shows (or none), at most lMax.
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
    int32_t lCode;
    double dFrom, dTo; // seconds after the event
  };
  struct stCase {
    const char *szName;
    void (*pfnEvent)();
    std::vector<stShown> a_stShown; // panels in the order shown (0: nothing)
  } a_stCases[] = {
      // The watched car 0 completes a lap and is overtaken on the way: the summary, then
      // the gap panel queued for the car ahead's follower goes to nobody (no viewport).
      {"lap summary",
       [] {
         fn_vLap(0, 90);
       },
       {{100, 0, 0.05}, {0, 5.9, 6.3}}},
      // Car 0 sets the fastest lap: the race-wide panel comes first (its flag), the
      // summary is not queued for the holder of the fastest lap.
      {"fastest lap",
       [] {
         fn_vLap(0, 80);
       },
       {{106, 0, 0.05}, {0, 5.9, 6.3}}},
      // A car retires: at the next split line of the watched car the title, then the list.
      {"retirement",
       [] {
         fn_vRetireFromClassification(&g_a_stCompetitor[3]);
         fn_lDispatchTimingLine(0, 1, g_rRaceTime);
       },
       {{103, 0, 0.05}, {104, 5.9, 6.3}, {0, 15.0, 17.0}}},
  };
  for (const stCase &c : a_stCases) {
    HAB_fn_vInitRaceScreens();
    g_stClassification.a_ucNewFastestLap[0] = 0;
    c.pfnEvent();
    if (std::string(c.szName) != "fastest lap") g_stClassification.a_ucNewFastestLap[0] = 0;
    const auto a = fn_a_stRun(60 * 20);
    ASSERT_GE(a.size(), c.a_stShown.size()) << c.szName;
    for (size_t k = 0; k < c.a_stShown.size(); ++k) {
      EXPECT_EQ(a[k].first, c.a_stShown[k].lCode) << c.szName << " #" << k;
      EXPECT_GE(a[k].second, c.a_stShown[k].dFrom) << c.szName << " #" << k;
      EXPECT_LE(a[k].second, c.a_stShown[k].dTo) << c.szName << " #" << k;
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
