// Race screens: chronos and blink clocks, the per-frame update's watched car and the
// one-frame delay of the cockpit instruments, the speed unit, and the cockpit screen's
// instruments and lap panel texts.
#include "screens_fixture.h"

#include "render/car_draw.h"
#include "sim/damage.h"

namespace {

using RaceScreens = ScreensTest;

TEST_F(RaceScreens, ChronosCountUpToTheirLimitAndThenAnswerStopped) {
  struct stCase {
    const char *szName;
    int32_t lLimit;
    // A call tests the limit before adding its frame, so -1 comes one call after the limit is
    // reached: with 1093 the calls find 0, 1092 and 2184 elapsed and answer 0, 0 and -1.
    std::vector<int32_t> a_lAnswers;
  } a_stCases[] = {{"limit 0 stops at once", 0, {-1, -1}},
                   {"two frames", 2 * C_lTestFrame, {0, 0, -1, -1}},
                   {"a frame and a bit", C_lTestFrame + 1, {0, 0, -1}}};
  for (const stCase &c : a_stCases) {
    stHudChrono st{};
    HAB_fn_vStartChrono(&st, c.lLimit);
    // Starting does not stop even a limit of 0; the first advance does.
    EXPECT_EQ(HAB_fn_bIsChronoStopped(&st), 0) << c.szName;
    std::vector<int32_t> a_l;
    for (size_t i = 0; i < c.a_lAnswers.size(); ++i) a_l.push_back(HAB_fn_lAdvanceChrono(&st));
    EXPECT_EQ(a_l, c.a_lAnswers) << c.szName;
    EXPECT_EQ(HAB_fn_bIsChronoStopped(&st), 1) << c.szName;
    const int32_t lElapsed = st.lElapsed;
    HAB_fn_lAdvanceChrono(&st);
    EXPECT_EQ(st.lElapsed, lElapsed) << c.szName << ": a stopped chrono does not count";
  }
}

TEST_F(RaceScreens, BlinkClocksAlternateAtTheirRates) {
  HAB_fn_vInitBlinkClocks();
  g_lDeltaTime = 4096; // 1/16 s
  std::string szFast, szSlow;
  for (int32_t i = 0; i < 16; ++i) {
    // Both phases start at 1 and flip on the update that completes a period: the fast one on the
    // 2nd update (2 x 4096 is 0.125 s) and every second one after, the slow one on the 8th and
    // 16th, every 0.5 s.
    HAB_fn_vUpdateBlinkClocks();
    szFast += g_stFastBlink.lPhase ? '1' : '0';
    szSlow += g_stSlowBlink.lPhase ? '1' : '0';
  }
  EXPECT_EQ(szFast, "1001100110011001") << "0.125 s on, 0.125 s off";
  EXPECT_EQ(szSlow, "1111111000000001");
}

TEST_F(RaceScreens, WatchedCarChangeSkipsTheCockpitInstrumentsForAFrame) {
  HAB_fn_vInitRaceScreens();
  g_lViewType = 1;
  HAB_fn_vUpdateRaceScreens(1);
  EXPECT_EQ(g_a_lWatchedCompetitor[0], 0) << "the first frame records the car";
  EXPECT_EQ(HAB_fn_p_stShowingPanel(0), nullptr) << "and queues no presentation";
  g_lViewType = C_lViewTypeCockpit;
  const int32_t lSpeed = HAB_fn_lFindText("Xst_Arvel_Speed");
  ASSERT_GE(lSpeed, 0);
  g_ax_stCars[0].stMeca_.ax_rFreeMotion[C_lFreeSpeed] = 50 * C_rOne;
  // Empties the text first, so a 180 can only come from this update; 50 m/s x 3.6 is 180 km/h.
  auto fn_bDrawn = [&] {
    HAB_fn_vSetText(lSpeed, 0, "%s", "");
    HAB_fn_vUpdateRaceScreens(1);
    return std::string(HAB_fn_szGetTextBuffer(lSpeed, 0)) == "180";
  };
  // Entering the cockpit view costs a frame too, though the watched car has not changed.
  EXPECT_FALSE(fn_bDrawn()) << "first cockpit frame";
  EXPECT_TRUE(fn_bDrawn()) << "second cockpit frame";
  fn_vFollow(0, 1); // same team, same texts
  // Same speed as car 0, so a false answer means the instruments were skipped, not that the value
  // differed.
  g_ax_stCars[1].stMeca_.ax_rFreeMotion[C_lFreeSpeed] = 50 * C_rOne;
  EXPECT_FALSE(fn_bDrawn()) << "the frame the car changes";
  EXPECT_EQ(g_a_lWatchedCompetitor[0], 1);
  EXPECT_TRUE(fn_bDrawn());
  HAB_fn_vSetSpeedUnit(0, 0);
  EXPECT_EQ(g_a_lSpeedFactor[0], C_lSpeedFactorMph);
  EXPECT_STREQ(fn_szText("Xst_Foca_KmH"), "Mph");
  EXPECT_STREQ(fn_szText("Xst_Arvel_SpeedUnit"), "MPH");
  // False here although the text is drawn, because the lambda compares with 180; the next line
  // reads the new value.
  EXPECT_TRUE(fn_bDrawn() == false) << "50 m/s is 112 mph";
  EXPECT_STREQ(HAB_fn_szGetTextBuffer(lSpeed, 0), "112");
}

TEST_F(RaceScreens, CockpitInstrumentTexts) {
  HAB_fn_vInitRaceScreens();
  stMeca &m = g_ax_stCars[0].stMeca_;
  struct stCase {
    const char *szName;
    double dSpeed, dEngine;
    uint8_t ucGear;
    // Numbers are padded on the left with '!' to three characters. Revs are hundreds of rpm, cut
    // to a whole number plus one: 1500 rad/s is 14324 rpm, so 143 + 1 = 144, and 0 shows 1. Speed
    // drops its sign and fraction: -2 m/s is 7.2 km/h, shown as 7.
    const char *szSpeed, *szRevs, *szGear, *szLeds;
  } a_stCases[] = {
      {"998.9 km/h shows 998", 998.9 / 3.6, 0, 3, "998", "!!1", "3", "----"},
      {"999 km/h is not drawn", 999.5 / 3.6, 0, 3, "", "!!1", "3", "----"},
      {"reverse gear", -2.0, 300, 8, "!!7", "!29", "R", "----"},
      {"max minus 63 exactly: Y1 unlit", 10, 1500 - 63, 4, "!36", "138", "4", "----"},
      {"just above: Y1 lit", 10, 1500 - 62.9, 4, "!36", "138", "4", "*---"},
      {"all four", 10, 1500, 4, "!36", "144", "4", "****"},
  };
  const int32_t lSpeed = HAB_fn_lFindText("Xst_Arvel_Speed"), lRevs = HAB_fn_lFindText("Xst_Arvel_RevCounter"),
                lGear = HAB_fn_lFindText("Xst_Arvel_Gear");
  for (const stCase &c : a_stCases) {
    m.ax_rFreeMotion[C_lFreeSpeed] = fn_rFromFloat(c.dSpeed);
    m.rEngineSpeed = fn_rFromFloat(c.dEngine);
    m.ucGear = c.ucGear;
    // A speed that is not drawn leaves the text untouched, so without this the second row would
    // still read 998 from the first.
    HAB_fn_vSetText(lSpeed, 0, "%s", "");
    HAB_fn_vDrawCockpitInstruments(0, 0);
    EXPECT_STREQ(HAB_fn_szGetTextBuffer(lSpeed, 0), c.szSpeed) << c.szName;
    EXPECT_STREQ(HAB_fn_szGetTextBuffer(lRevs, 0), c.szRevs) << c.szName;
    EXPECT_STREQ(HAB_fn_szGetTextBuffer(lGear, 0), c.szGear) << c.szName;
    std::string szLeds;
    // Bit 0 comes first; it lights strictly above the maximum minus 63, so 1437 leaves it dark and
    // 1437.1 lights it.
    for (int32_t k = 0; k < 4; ++k) szLeds += (g_ucReplayRevLeds >> k) & 1 ? '*' : '-';
    EXPECT_EQ(szLeds, c.szLeds) << c.szName;
  }
  // Fuel rounds up; time attack leaves fuel and the pit light out.
  m.rFuel = fn_rFromFloat(41.2);
  HAB_fn_vDrawCockpitInstruments(0, 0);
  EXPECT_STREQ(fn_szText("Xst_Arvel_Fuel"), "!42");
  g_ucGameMode = 6;
  m.rFuel = fn_rFromFloat(12.0);
  HAB_fn_vDrawCockpitInstruments(0, 0);
  // A fuel of 12 would have read !12; the old !42 shows the text was not written.
  EXPECT_STREQ(fn_szText("Xst_Arvel_Fuel"), "!42");
}

// A text set as it is holds what the "%s" format gives it: cut to the text's buffer.
TEST_F(RaceScreens, TextSetAsItIsEqualsTheFormattedText) {
  HAB_fn_vInitRaceScreens();
  const int32_t lGear = HAB_fn_lFindText("Xst_Arvel_Gear");
  const std::string szLong(40, 'L');
  // Lengths on both sides of the cut: size - 1 characters fit beside the terminator, size
  // characters lose the last one.
  const std::string a_szTexts[] = {"", "R", std::string(C_lHudTextSize - 1, 'a'), std::string(C_lHudTextSize, 'b'),
                                   szLong};
  for (int32_t lViewport : {0, 1})
    for (const std::string &sz : a_szTexts) {
      HAB_fn_vSetText(lGear, lViewport, "%s", sz.c_str());
      const std::string szFormatted = HAB_fn_szGetTextBuffer(lGear, lViewport);
      // Overwrites the formatted result, so a call that wrote nothing could not pass the
      // comparison.
      HAB_fn_vSetText(lGear, lViewport, "%s", "previous");
      HAB_fn_vSetTextString(lGear, lViewport, sz.c_str());
      EXPECT_EQ(HAB_fn_szGetTextBuffer(lGear, lViewport), szFormatted) << sz.size() << " characters";
      EXPECT_LE(szFormatted.size(), static_cast<size_t>(C_lHudTextSize - 1));
    }
}

TEST_F(RaceScreens, RaceModePanelLapsPlaceAndGaps) {
  HAB_fn_vInitRaceScreens();
  HAB_fn_vEnableRaceModePanel(1, 0);
  g_lViewType = C_lViewTypeCockpit;
  for (int32_t c = 0; c < 6; ++c) fn_lDispatchTimingLine(c, 0, fn_rFromFloat(0.1 * c));
  g_rRaceTime = fn_rFromFloat(30.0);
  HAB_fn_vDrawLapPanel(0, 0);
  EXPECT_STREQ(fn_szText("Xst_Cockpit_RmLapNum"), "0/5 Laps");
  EXPECT_STREQ(fn_szText("Xst_Cockpit_RmPosition"), "POS 1/6");
  EXPECT_STREQ(fn_szText("Xst_Cockpit_RmLapTime"), "0'30\"000");
  // Car 1 passes car 0 at the first intermediate and leads by 2.5 s: the gap texts of
  // viewport 0 (car 0 follows car 1).
  fn_lDispatchTimingLine(1, 1, fn_rFromFloat(40.0));
  fn_lDispatchTimingLine(0, 1, fn_rFromFloat(42.5));
  // The timing line dispatch writes the gap texts itself, with no draw in between: 42.5 - 40.0 is
  // 2.5 s.
  EXPECT_STREQ(fn_szText("Xst_Cockpit_RmDeltaTimeFront"), "+0'02\"500");
  EXPECT_STREQ(fn_szText("Xst_Cockpit_RmNameFront"), "Rac");
  EXPECT_STREQ(fn_szText("Xst_Cockpit_RmInterFront"), "INTER1");
  EXPECT_EQ(HAB_fn_lGetFadeState(HAB_fn_lFindFade("Fad_Cockpit_RmFront"), 0), C_lFadeCycle);
  // A lap down shows the lap count.
  for (int32_t k = 0; k < 2; ++k) fn_vLap(1, 100.0 + 60 * k);
  // Car 1 passed intermediate 2 for the second time at 150, and car 0 gets there for the first
  // time now, one lap behind, so the text counts laps instead of seconds.
  fn_lDispatchTimingLine(0, 2, fn_rFromFloat(170.0));
  EXPECT_STREQ(fn_szText("Xst_Cockpit_RmDeltaTimeFront"), "+1 Lap");
  g_rRaceTime = fn_rFromFloat(171.0);
  HAB_fn_vDrawLapPanel(0, 0);
  EXPECT_STREQ(fn_szText("Xst_Cockpit_RmPosition"), "POS 2/6");
}

} // namespace
