// The tyre page: new and used sets under the tyre limit, the counts, the fitted set's
// type, laps, temperatures and wear, and the copies between the two set-ups, on the
// current player's sets and set-up pages.
#include "menus/game/menu_tyres.h"
#include "race/competitor.h"
#include "race/race_options.h"
#include "sim/car.h"
#include "tests/menus/game/game_menu_fixture.h"

namespace {

class TyresSets : public GameMenuTest {
protected:
  void SetUp() override {
    GameMenuTest::SetUp();
    m_stSavedOptions = g_stRaceOptions;
    g_stRaceOptions.lTyreLimit = 1;
    g_lEditedSetup = 1;
  }
  void TearDown() override {
    g_stRaceOptions = m_stSavedOptions;
    GameMenuTest::TearDown();
  }
  static stPlayerTireSets &fn_stSets(int32_t lPlayer = 0) { return g_a_stPlayerTireSets[lPlayer]; }
  static int32_t &fn_lFitted(int32_t lSetup, int32_t lPlayer = 0) {
    return g_aa_stSetupPages[lPlayer][lSetup].lTireType;
  }
  // The dry sets of the list: type and usage of every wheel, and laps.
  static void fn_vSetList(const std::vector<std::pair<int32_t, int32_t>> &a_stTypeUsage, int32_t lPlayer = 0) {
    stPlayerTireSets &st = fn_stSets(lPlayer);
    for (size_t i = 0; i < a_stTypeUsage.size(); ++i) {
      fn_vInitTireSet(&st.a_stSets[i], a_stTypeUsage[i].first);
      for (stTireWheel &w : st.a_stSets[i].a_stWheel) w.lUsage = a_stTypeUsage[i].second;
      st.a_stSets[i].lLaps = a_stTypeUsage[i].second > 0 ? 4 : 0;
    }
    st.lNbDrySets = static_cast<int32_t>(a_stTypeUsage.size());
  }
  // The list as type letters with their usage ("A0,C20").
  static std::string fn_szList(int32_t lPlayer = 0) {
    std::string sz;
    const stPlayerTireSets &st = fn_stSets(lPlayer);
    for (int32_t i = 0; i < st.lNbDrySets; ++i)
      sz += std::string(i ? "," : "") + static_cast<char>('A' + st.a_stSets[i].ucType) +
            std::to_string(st.a_stSets[i].a_stWheel[0].lUsage);
    return sz;
  }
  static std::string fn_szText(const stMenuObject *p_st) { return p_st->szText ? p_st->szText : "<null>"; }
  stMenuActionObject *fn_p_stButton() { return fn_p_stObject<stMenuActionObject>(eMenuKindAction); }

  stRaceOptions m_stSavedOptions{};
};

// A new dry set fitted with a set-up is not counted in the list, once when both set-ups
// share it; a used one is.
TEST_F(TyresSets, TheNewSetsLeftCountASharedNewSetOnce) {
  fn_vSetList({{0, 0}, {1, 0}, {2, 30}});
  const struct { int32_t l0, l1, lLeft; } a_stCases[] = {{0, 0, 5}, {0, 1, 6}, {2, 2, 4}, {2, 0, 5}};
  for (const auto &c : a_stCases) {
    fn_lFitted(0) = c.l0;
    fn_lFitted(1) = c.l1;
    EXPECT_EQ(fn_lGetNbNewTireSetsLeft(), c.lLeft) << c.l0 << "," << c.l1;
  }
}

TEST_F(TyresSets, SevenUsedDrySetsLeaveNoNewSet) {
  fn_vSetList({{0, 10}, {1, 10}, {2, 10}, {3, 10}, {0, 20}, {1, 20}, {2, 20}});
  fn_lFitted(0) = 0;
  fn_lFitted(1) = 1;
  EXPECT_EQ(fn_lGetNbNewTireSetsLeft(), 0);
  void (*const a_p_fnGet[4])(stMenuObject *) = {GetNewTireSetA, GetNewTireSetB, GetNewTireSetC, GetNewTireSetD};
  for (auto p_fnGet : a_p_fnGet) {
    stMenuActionObject *p_st = fn_p_stButton();
    p_fnGet(p_st);
    EXPECT_EQ(fn_lSelectable(p_st), 0);
  }
  stMenuStaticValueObject *p_stCount = fn_p_stValue();
  GetNbNewTires(p_stCount);
  EXPECT_EQ(fn_szText(p_stCount), "0");
  // The wet button is only remembered: nothing makes it unusable.
  stMenuActionObject *p_stWet = fn_p_stButton();
  GetNewTireSetW(p_stWet);
  EXPECT_EQ(fn_lSelectable(p_stWet), -1);
  // A new dry set changes nothing; the wet set is fitted without touching the list.
  SetNewTireSetA(nullptr);
  EXPECT_EQ(fn_szList(), "A10,B10,C10,D10,A20,B20,C20");
  EXPECT_EQ(fn_lFitted(1), 1);
  SetNewTireSetW(nullptr);
  EXPECT_EQ(fn_lFitted(1), 7);
  EXPECT_EQ(fn_stSets().a_stSets[7].ucType, 4);
  EXPECT_EQ(fn_stSets().lNbDrySets, 7);
  // The used sets of a type: set 1 (B) is no longer fitted.
  EXPECT_EQ(fn_lCountUsedTireSets(1), 2);
  // The before-race set-up's set 0 is used, not new: it counts.
  EXPECT_EQ(fn_lCountUsedTireSets(0), 2);
}

TEST_F(TyresSets, NewSetReplacesAFittedNewSet) {
  fn_vSetList({{0, 0}, {0, 0}});
  fn_lFitted(0) = 0;
  fn_lFitted(1) = 1;
  stMenuStaticValueObject *p_stCount = fn_p_stValue();
  GetNbNewTires(p_stCount);
  EXPECT_EQ(fn_szText(p_stCount), "28");
  SetNewTireSetB(nullptr);
  EXPECT_EQ(fn_szList(), "A0,B0");
  EXPECT_EQ(fn_lFitted(1), 1);
  EXPECT_EQ(fn_lFitted(0), 0);
  EXPECT_EQ(fn_szText(p_stCount), "28"); // shown again by the page's refresh
}

TEST_F(TyresSets, ASharedNewSetStaysWithTheOtherSetup) {
  fn_vSetList({{0, 0}});
  fn_lFitted(0) = fn_lFitted(1) = 0;
  g_lEditedSetup = 0;
  SetNewTireSetC(nullptr);
  EXPECT_EQ(fn_szList(), "A0,C0");
  EXPECT_EQ(fn_lFitted(0), 1);
  EXPECT_EQ(fn_lFitted(1), 0);
}

TEST_F(TyresSets, AFullListWithASharedNewSetIsSharedAgain) {
  fn_vSetList({{0, 5}, {1, 5}, {2, 5}, {3, 5}, {0, 5}, {1, 5}, {2, 0}});
  fn_lFitted(0) = fn_lFitted(1) = 6;
  SetNewTireSetD(nullptr);
  EXPECT_EQ(fn_szList(), "A5,B5,C5,D5,A5,B5,D0");
  EXPECT_EQ(fn_lFitted(0), 6);
  EXPECT_EQ(fn_lFitted(1), 6);
}

TEST_F(TyresSets, TheLeastWornUsedSetIsFitted) {
  // The race set-up's own set is new and lies first; the before-race set-up has set 4.
  fn_vSetList({{0, 0}, {2, 40}, {2, 20}, {2, 20}, {0, 30}});
  fn_lFitted(1) = 0;
  fn_lFitted(0) = 4;
  EXPECT_EQ(fn_lFindBestUsedTireSet(2), 2);
  EXPECT_EQ(fn_lCountUsedTireSets(2), 3);
  EXPECT_EQ(fn_lFindBestUsedTireSet(3), -1);
  stMenuActionObject *p_stUsedC = fn_p_stButton();
  stMenuActionObject *p_stUsedD = fn_p_stButton();
  GetUsedTireSetC(p_stUsedC);
  GetUsedTireSetD(p_stUsedD);
  EXPECT_EQ(fn_lSelectable(p_stUsedC), 1);
  EXPECT_EQ(fn_lSelectable(p_stUsedD), 0);
  SetUsedTireSetC(nullptr);
  EXPECT_EQ(fn_szList(), "C40,C20,C20,A30");
  EXPECT_EQ(fn_lFitted(1), 1);
  EXPECT_EQ(fn_lFitted(0), 3);
  EXPECT_FLOAT_EQ(fn_fUsedSetGauge(2), 0.8f); // set 2, the other C20, is left
  SetUsedTireSetD(nullptr);
  EXPECT_EQ(fn_lFitted(1), 1);
}

TEST_F(TyresSets, WithoutTheTyreLimitANewSetReplacesTheFittedOne) {
  g_stRaceOptions.lTyreLimit = 0;
  fn_vSetList({{0, 30}, {2, 10}});
  fn_lFitted(1) = 0;
  fn_lFitted(0) = 1;
  EXPECT_EQ(fn_lGetNbNewTireSetsLeft(), -1);
  stMenuStaticValueObject *p_stCount = fn_p_stValue();
  GetNbNewTires(p_stCount);
  EXPECT_EQ(fn_szText(p_stCount), "");
  EXPECT_FLOAT_EQ(p_stCount->fValue, 0.0f);
  void (*const a_p_fnGet[4])(stMenuObject *) = {GetUsedTireSetA, GetUsedTireSetB, GetUsedTireSetC, GetUsedTireSetD};
  for (int32_t t = 0; t < 4; ++t) {
    stMenuActionObject *p_st = fn_p_stButton();
    a_p_fnGet[t](p_st);
    EXPECT_EQ(fn_lSelectable(p_st), 0) << t;
    EXPECT_FLOAT_EQ(fn_fUsedSetGauge(t), 0.0f) << t;
  }
  SetUsedTireSetC(nullptr);
  EXPECT_EQ(fn_lFitted(1), 0);
  SetNewTireSetD(nullptr);
  EXPECT_EQ(fn_szList(), "D0,C10");
  EXPECT_EQ(fn_lFitted(1), 0);
}

TEST_F(TyresSets, TheFittedSetIsShown) {
  fn_vSetList({{2, 0}});
  fn_lFitted(1) = 0;
  stTireSet &st = fn_stSets().a_stSets[0];
  st.lLaps = 12;
  // Wheels in the set's order: front right, rear right, front left, rear left; zones
  // right, middle, left.
  for (int32_t w = 0; w < 4; ++w) {
    st.a_stWheel[w].lUsage = 10 * (w + 1);
    for (int32_t z = 0; z < 3; ++z) st.a_stWheel[w].a_rTemperature[z] = (100 * w + 10 * z) * 65536 + 32768;
  }
  st.a_stWheel[3].a_rTemperature[1] = -(3 * 65536 + 32768); // -3.5: its integer part toward minus infinity
  struct {
    void (*p_fnGet)(stMenuObject *);
    const char *szText;
  } const a_stCases[] = {
      {GetTemperatureFrontLeftLeft, "220"},
      {GetTemperatureFrontLeftMiddle, "210"},
      {GetTemperatureFrontLeftRight, "200"},
      {GetTemperatureFrontRightLeft, "20"},
      {GetTemperatureFrontRightRight, "0"},
      {GetTemperatureRearLeftMiddle, "-4"},
      {GetTemperatureRearRightLeft, "120"},
      {GetTemperatureRearRightMiddle, "110"},
      {GetTireNbLaps, "12"},
  };
  for (const auto &c : a_stCases) {
    stMenuStaticValueObject *p_st = fn_p_stValue();
    c.p_fnGet(p_st);
    EXPECT_EQ(fn_szText(p_st), c.szText) << c.szText;
  }
  float fFraction = -1;
  const float a_fWheel[4] = {0.7f, 0.9f, 0.6f, 0.8f}; // front left, front right, rear left, rear right
  for (int32_t w = 0; w < 4; ++w) {
    ASSERT_TRUE(fn_bWheelGauge(w, &fFraction));
    EXPECT_FLOAT_EQ(fFraction, a_fWheel[w]) << w;
  }
  EXPECT_EQ(fn_lGetTireSetMaxUsage(&st), 40);
  EXPECT_FALSE(fn_bIsTireSetNew(&st));
  // The type picture: only an object of five instances.
  stMenuInstanceObject *p_stFive = fn_p_stInstances({"A", "B", "C", "D", "W"}, 0);
  stMenuInstanceObject *p_stFour = fn_p_stInstances({"A", "B", "C", "D"}, 0);
  GetTireType(p_stFive);
  GetTireType(p_stFour);
  EXPECT_EQ(p_stFive->lCurrent, 2);
  EXPECT_EQ(p_stFour->lCurrent, 0);
}

TEST_F(TyresSets, NoFittedSetShowsNothing) {
  fn_vSetList({{2, 10}});
  for (int32_t lIndex : {-1, 8, 1000, -7}) {
    SCOPED_TRACE(lIndex);
    fn_lFitted(1) = lIndex;
    stMenuStaticValueObject *p_stLaps = fn_p_stValue();
    stMenuStaticValueObject *p_stTemp = fn_p_stValue();
    GetTireNbLaps(p_stLaps);
    GetTemperatureRearRightRight(p_stTemp);
    EXPECT_EQ(fn_szText(p_stLaps), "unset");
    EXPECT_EQ(fn_szText(p_stTemp), "unset");
    float fFraction = -1;
    EXPECT_FALSE(fn_bWheelGauge(0, &fFraction));
  }
}

TEST_F(TyresSets, CopiesGiveTheTyreChoiceToTheOtherSetup) {
  fn_vSetList({{0, 10}, {1, 0}});
  fn_lFitted(0) = 0;
  fn_lFitted(1) = 1;
  // Tyre limit: the race set-up's new set goes back, the race set-up shares set 0.
  SetCopyBeforeRaceRace63(nullptr);
  EXPECT_EQ(fn_szList(), "A10");
  EXPECT_EQ(fn_lFitted(1), 0);
  // Without it the set's values are copied.
  g_stRaceOptions.lTyreLimit = 0;
  fn_vSetList({{0, 10}, {3, 0}});
  fn_lFitted(0) = 0;
  fn_lFitted(1) = 1;
  SetCopyRaceBeforeRace63(nullptr);
  EXPECT_EQ(fn_szList(), "D0,D0");
  EXPECT_EQ(fn_lFitted(0), 0);
}

TEST_F(TyresSets, RaceAndBeforeRaceButtonsChooseTheEditedSetupAndShowItsSet) {
  fn_vSetList({{0, 0}, {3, 0}});
  fn_lFitted(0) = 0;
  fn_lFitted(1) = 1;
  stMenuInstanceObject *p_stType = fn_p_stInstances({"A", "B", "C", "D", "W"}, 4);
  GetTireType(p_stType);
  EXPECT_EQ(p_stType->lCurrent, 3);
  SetBeforeRace63(fn_p_stRadio(0));
  EXPECT_EQ(g_lEditedSetup, 1);
  SetBeforeRace63(fn_p_stRadio(1));
  EXPECT_EQ(g_lEditedSetup, 0);
  EXPECT_EQ(p_stType->lCurrent, 0);
  SetRace63(fn_p_stRadio(1));
  EXPECT_EQ(g_lEditedSetup, 1);
  EXPECT_EQ(p_stType->lCurrent, 3);
  // The second player's sets when he is the current player.
  g_lCurrentPlayer = 1;
  fn_vSetList({{1, 0}}, 1);
  fn_lFitted(1, 1) = 0;
  SetRace63(fn_p_stRadio(1));
  EXPECT_EQ(p_stType->lCurrent, 1);
}

TEST_F(TyresSets, TheSetChosenOnThePageIsTheOneTheCarDrives) {
  // A car of simple, symmetric build for the player's competitor.
  static stCar s_stCar;
  stMeca &m = s_stCar.stMeca_;
  m = stMeca{};
  for (int32_t i = 0; i < 4; ++i) {
    stWheel &w = m.ax_stWheel[i];
    w.stLocalOffset = {(i & 1) ? -3 * C_rOne / 2 : 3 * C_rOne / 2, i < 2 ? -C_rOne * 4 / 5 : C_rOne * 4 / 5, 0};
    w.lSpringSteepness = 60000;
    w.rRadius = C_rOne / 3;
    w.rMass = 10 * C_rOne;
  }
  m.rDryMass = 600 * C_rOne;
  m.rGravityFactor = C_rOne;
  m.rBodyHeight = C_rOne / 10;
  for (int32_t k = 0; k <= 6; ++k) m.a_rGearRatio[k] = 3 * C_rOne;
  stCompetitor &c = g_a_stCompetitor[0];
  const stCompetitor stSaved = c;
  const int32_t lSavedCompetitors = g_lNbCompetitors;
  const uint8_t bSavedSplit = g_bSplitScreen;
  c.p_stCar = &s_stCar;
  c.lPlayerIndex = 0;
  c.ulFlags = C_ulCompHuman;
  g_lNbCompetitors = 1;
  g_bSplitScreen = 0;
  for (stSetupPage &st : g_aa_stSetupPages[0]) st.a_lDamperSteepness[0] = 60000;

  fn_vSetList({{0, 0}});
  fn_lFitted(0) = fn_lFitted(1) = 0;
  struct {
    void (*p_fnSet)(stMenuObject *);
    int32_t lType;
  } const a_stCases[] = {{SetNewTireSetW, 4}, {SetNewTireSetC, 2}, {SetNewTireSetB, 1}};
  for (const auto &st : a_stCases) {
    SCOPED_TRACE(st.lType);
    st.p_fnSet(nullptr);
    g_aa_stSetupPages[0][1].rFuel = 77 * C_rOne + st.lType;
    fn_vApplyPlayerSetups();
    EXPECT_EQ(m.rFuel, 77 * C_rOne + st.lType);
    for (int32_t i = 0; i < 4; ++i)
      EXPECT_EQ(m.ax_stWheel[i].p_stTyreTable,
                &g_aa_stTyreCompounds[C_lTyreTablePlayers][fn_lCompoundOfTireType(st.lType)]);
  }
  c = stSaved;
  g_lNbCompetitors = lSavedCompetitors;
  g_bSplitScreen = bSavedSplit;
}

TEST_F(TyresSets, OddCountsAndSetupsStayWithinTheSets) {
  fn_vSetList({{2, 10}, {2, 20}, {2, 30}, {2, 40}, {2, 50}, {2, 60}, {2, 70}});
  fn_lFitted(0) = fn_lFitted(1) = 7;
  // A dry count beyond the seven of the list counts as seven, below zero as none.
  fn_stSets().lNbDrySets = 20;
  EXPECT_EQ(fn_lCountUsedTireSets(2), 7);
  fn_stSets().lNbDrySets = -3;
  EXPECT_EQ(fn_lCountUsedTireSets(2), 0);
  EXPECT_EQ(fn_lGetNbNewTireSetsLeft(), 7);
  // An edited set-up other than 0 or 1 is the race set-up.
  fn_stSets().lNbDrySets = 7;
  fn_lFitted(1) = 3;
  g_lEditedSetup = 5;
  EXPECT_EQ(fn_lCountUsedTireSets(2), 6);
  stMenuStaticValueObject *p_stLaps = fn_p_stValue();
  GetTireNbLaps(p_stLaps);
  EXPECT_EQ(fn_szText(p_stLaps), "4");
}

} // namespace
