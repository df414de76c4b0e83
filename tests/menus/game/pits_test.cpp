// The fuel and pit-stop page on hand-made objects, the players' set-up pages and pit plans.
#include "menus/game/menu_pits.h"
#include "tests/menus/game/game_menu_fixture.h"

namespace {

class GamePits : public GameMenuTest {
protected:
  void SetUp() override {
    GameMenuTest::SetUp();
    g_lEditedSetup = 1;
  }
  static stPitPlan &fn_stPlan() { return g_a_stPlayerTireSets[0].stPitPlan_; }
  static std::string fn_szLaps() {
    std::string sz;
    for (int32_t i = 0; i < fn_stPlan().lNbStops; ++i)
      sz += std::string(i ? "," : "") + std::to_string(fn_stPlan().a_lLap[i]);
    return sz;
  }
  // The stop count set through its field.
  void fn_vSetStops(float fCount) {
    stMenuStaticValueObject *p_st = fn_p_stValue();
    p_st->fValue = fCount;
    SetNbPitStops(p_st);
  }
};

TEST_F(GamePits, NewStopsAreSpreadOverTheLapsLeft) {
  struct {
    int32_t lLaps;
    std::vector<int32_t> a_lStops;
    float fCount;
    const char *szLaps;
    int32_t lMaxBefore;
  } const a_stCases[] = {
      {5, {}, 3.0f, "1,2,3", 4},
      // Laps counted from the start of the race: (i - 2 + 1) x 3 / 3.
      {10, {3, 6}, 4.0f, "3,6,1,2", 4},
      // Too few laps left: cut to what remains.
      {4, {2}, 4.0f, "2,0", 2},
      // Fewer stops: the dropped ones are cleared.
      {10, {2, 5, 7}, 1.0f, "2", 4},
      // Outside 0..4: nothing.
      {10, {2}, 5.0f, "2", 4},
      {10, {2}, -1.0f, "2", 4},
  };
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(c.szLaps);
    g_lNbLaps = c.lLaps;
    fn_stPlan() = stPitPlan{};
    fn_stPlan().lNbStops = static_cast<int32_t>(c.a_lStops.size());
    for (size_t i = 0; i < c.a_lStops.size(); ++i) {
      fn_stPlan().a_lLap[i] = c.a_lStops[i];
      fn_stPlan().a_rAmount[i] = 50 * 65536;
    }
    EXPECT_EQ(fn_lMaxPitStops(), c.lMaxBefore);
    stMenuStaticValueObject *p_stCount = fn_p_stValue();
    GetNbPitStops(p_stCount);
    EXPECT_FLOAT_EQ(p_stCount->fMax, static_cast<float>(c.lMaxBefore));
    EXPECT_FLOAT_EQ(p_stCount->fMin, 0.0f);
    fn_vSetStops(c.fCount);
    EXPECT_EQ(fn_szLaps(), c.szLaps);
    for (int32_t i = static_cast<int32_t>(c.a_lStops.size()); i < fn_stPlan().lNbStops; ++i)
      EXPECT_EQ(fn_stPlan().a_rAmount[i], 100 * 65536);
    for (int32_t i = fn_stPlan().lNbStops; i < 4; ++i) {
      EXPECT_EQ(fn_stPlan().a_rAmount[i], 0);
      EXPECT_EQ(fn_stPlan().a_lLap[i], 0);
    }
  }
}

TEST_F(GamePits, ALastStopBeyondTheRaceAddsNoStops) {
  g_lNbLaps = 3;
  fn_stPlan().lNbStops = 2;
  fn_stPlan().a_lLap[0] = 1;
  fn_stPlan().a_lLap[1] = 6;
  fn_vSetStops(4.0f);
  EXPECT_EQ(fn_stPlan().lNbStops, 2);
}

TEST_F(GamePits, TheBeforeRaceSetupShowsEmptyStopsAndKeepsThePlan) {
  g_lEditedSetup = 0;
  g_lNbLaps = 10;
  fn_stPlan().lNbStops = 2;
  fn_stPlan().a_lLap[0] = 3;
  fn_stPlan().a_lLap[1] = 6;
  fn_stPlan().a_rAmount[0] = 80 * 65536;
  stMenuStaticValueObject *p_stCount = fn_p_stValue(0, GetNbPitStops);
  stMenuStaticValueObject *p_stLap = fn_p_stValue(0, GetPitStop2Lap);
  stMenuStaticValueObject *p_stAmount = fn_p_stValue(0, GetPitStop1Amount);
  GetNbPitStops(p_stCount);
  GetPitStop2Lap(p_stLap);
  GetPitStop1Amount(p_stAmount);
  EXPECT_STREQ(p_stCount->szText, "");
  EXPECT_STREQ(p_stLap->szText, "");
  EXPECT_STREQ(p_stAmount->szText, "");
  // The bounds are still those of the plan.
  EXPECT_FLOAT_EQ(p_stLap->fMin, 3.0f);
  EXPECT_FLOAT_EQ(p_stLap->fMax, 9.0f);
  EXPECT_FLOAT_EQ(p_stAmount->fMin, 327680.0f);
  EXPECT_FLOAT_EQ(p_stAmount->fMax, 7864320.0f);
  // The count only refreshes.
  std::strcpy(p_stLap->szText, "x");
  fn_vSetStops(4.0f);
  EXPECT_EQ(fn_stPlan().lNbStops, 2);
  EXPECT_STREQ(p_stLap->szText, "");
  // Switching to the race set-up shows the plan on every remembered field.
  SetRace70(fn_p_stRadio(1));
  EXPECT_EQ(g_lEditedSetup, 1);
  EXPECT_STREQ(p_stCount->szText, "2");
  EXPECT_STREQ(p_stLap->szText, "6");
  EXPECT_STREQ(p_stAmount->szText, "5242880");
  SetBeforeRace70(fn_p_stRadio(0));
  EXPECT_EQ(g_lEditedSetup, 1);
}

TEST_F(GamePits, StopFieldsShowTheirBoundsAndItemsTheirStops) {
  g_lNbLaps = 10;
  fn_stPlan().lNbStops = 2;
  fn_stPlan().a_lLap[0] = 3;
  fn_stPlan().a_lLap[1] = 6;
  const tdpfnMenuFunction a_p_fnLap[4] = {GetPitStop1Lap, GetPitStop2Lap, GetPitStop3Lap, GetPitStop4Lap};
  const float a_fMin[4] = {0, 3, 6, 0}, a_fMax[4] = {6, 9, 9, 9};
  const char *a_szText[4] = {"3", "6", "", ""};
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    stMenuStaticValueObject *p_st = fn_p_stValue();
    a_p_fnLap[i](p_st);
    EXPECT_STREQ(p_st->szText, a_szText[i]);
    EXPECT_FLOAT_EQ(p_st->fMax, a_fMax[i]);
    EXPECT_FLOAT_EQ(p_st->fMin, a_fMin[i]);
  }
  const tdpfnMenuFunction a_p_fnStatus[4] = {GetPitStop1Status3, GetPitStop2Status1, GetPitStop3Status4,
                                             GetPitStop4Status2};
  for (int32_t i = 0; i < 4; ++i) {
    stMenuObject *p_st = fn_p_stRadio(0);
    a_p_fnStatus[i](p_st);
    EXPECT_EQ(fn_lSelectable(p_st), i < 2 ? 1 : 0);
  }
  // A lap and an amount set through their fields; another kind sets nothing.
  stMenuStaticValueObject *p_st = fn_p_stValue();
  p_st->fValue = 4.7f;
  SetPitStop2Lap(p_st);
  EXPECT_EQ(fn_stPlan().a_lLap[1], 4);
  p_st->fValue = 3276800.0f;
  SetPitStop4Amount(p_st);
  EXPECT_EQ(fn_stPlan().a_rAmount[3], 3276800);
  SetPitStop2Lap(fn_p_stSlider());
  EXPECT_EQ(fn_stPlan().a_lLap[1], 4);
}

TEST_F(GamePits, FuelIsHeldWithinItsRangeOnTheSliderAndGauge) {
  stSetupPage &stPage = g_aa_stSetupPages[0][1];
  stPage.rFuel = 2 * 65536;
  stMenuSliderObject *p_stSlider = fn_p_stSlider(GetFuel0);
  stMenuStaticValueObject *p_stText = fn_p_stValue(1, GetValueFuel);
  stMenuStaticValueObject *p_stGauge = fn_p_stValue(0, GetFuelBarGraph);
  GetFuel0(p_stSlider);
  GetValueFuel(p_stText);
  GetFuelBarGraph(p_stGauge);
  EXPECT_EQ(stPage.rFuel, 5 * 65536);
  EXPECT_STREQ(p_stText->szText, "5.0");
  EXPECT_FLOAT_EQ(p_stGauge->fMin, 0.0f);
  // The slider at its end: 120 litres, shown on the remembered text and gauge.
  fn_vMoveKnob(p_stSlider, 1.0f, 0.0f, 1.0f);
  SetFuel0(p_stSlider);
  EXPECT_EQ(stPage.rFuel, 120 * 65536);
  EXPECT_STREQ(p_stText->szText, "120.0");
  EXPECT_FLOAT_EQ(p_stGauge->fMin, 1.0f);
  // The other set-up and the other player are untouched.
  EXPECT_EQ(g_aa_stSetupPages[0][0].rFuel, 0);
  EXPECT_EQ(g_aa_stSetupPages[1][1].rFuel, 0);
  // Copies between the set-ups.
  SetCopyRaceBeforeRace70(nullptr);
  EXPECT_EQ(g_aa_stSetupPages[0][0].rFuel, 120 * 65536);
  g_aa_stSetupPages[0][0].rFuel = 60 * 65536;
  SetCopyBeforeRaceRace70(nullptr);
  EXPECT_EQ(stPage.rFuel, 60 * 65536);
  SetDefault70(nullptr);
  EXPECT_EQ(stPage.rFuel, 60 * 65536);
  // The average use as whole litres.
  fn_stPlan().rAverageUse = 3 * 65536 + 40000;
  stMenuStaticValueObject *p_stAverage = fn_p_stValue();
  GetFuelAverage(p_stAverage);
  EXPECT_STREQ(p_stAverage->szText, "3");
}

TEST_F(GamePits, OutOfRangeSetupAndStopCountsStayWithinTheRecords) {
  // An edited set-up other than 0 or 1 edits the race set-up.
  g_lEditedSetup = 5;
  g_aa_stSetupPages[0][1].rFuel = 30 * 65536;
  stMenuStaticValueObject *p_stFuel = fn_p_stValue();
  GetValueFuel(p_stFuel);
  EXPECT_STREQ(p_stFuel->szText, "30");
  // A stop count beyond four shows the four stops the plan holds.
  g_lEditedSetup = 1;
  g_lNbLaps = 20;
  fn_stPlan().lNbStops = 9;
  for (int32_t i = 0; i < 4; ++i) fn_stPlan().a_lLap[i] = 3 * (i + 1);
  stMenuStaticValueObject *p_stCount = fn_p_stValue();
  GetNbPitStops(p_stCount);
  EXPECT_STREQ(p_stCount->szText, "4");
  EXPECT_FLOAT_EQ(p_stCount->fMax, 4.0f);
  stMenuObject *p_stItem = fn_p_stRadio(0);
  GetPitStop4Status4(p_stItem);
  EXPECT_EQ(fn_lSelectable(p_stItem), 1);
  // A negative count has no stops.
  fn_stPlan().lNbStops = -2;
  GetNbPitStops(p_stCount);
  EXPECT_STREQ(p_stCount->szText, "0");
  GetPitStop1Status1(p_stItem);
  EXPECT_EQ(fn_lSelectable(p_stItem), 0);
}

TEST_F(GamePits, AFieldOfADestroyedPageIsNotRefreshed) {
  stMenuStaticValueObject *p_stText = fn_p_stValue(0, GetValueFuel);
  GetValueFuel(p_stText);
  Menu_fn_vForgetRememberedObjects();
  std::strcpy(p_stText->szText, "kept");
  fn_vRefreshPitPage();
  EXPECT_STREQ(p_stText->szText, "kept");
}

} // namespace
