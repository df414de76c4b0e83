// The circuit lists and bend types on hand-made lists and buttons, the game's circuit
// table and race circuit list.
#include "menus/game/menu_circuits.h"
#include "tests/menus/game/game_menu_fixture.h"

namespace {

class GameCircuits : public GameMenuTest {
protected:
  void SetUp() override {
    GameMenuTest::SetUp();
    fn_p_stAddCircuit("Oval Park", "oval");
    fn_p_stAddCircuit("Future Ring", "NYI");
    fn_p_stAddCircuit("Harbour", "harbour");
    fn_p_stAddCircuit("Hill Climb", "hill");
  }
};

TEST_F(GameCircuits, TheListFollowsTheGameMode) {
  struct {
    uint8_t ucMode;
    bool bRefill;
    int32_t lBefore;
    const char *szExpected;
  } const a_stCases[] = {
      // Championships list every circuit of the table, the one not offered too.
      {3, false, 1, "oval,NYI,harbour,hill"},
      {5, false, 0, "oval,NYI,harbour,hill"},
      // One-circuit modes keep the current circuit.
      {1, false, 3, "hill"},
      {6, false, 2, "hill"},
      // The custom championship is cut to its first circuit.
      {4, false, 3, "hill"},
      // Refilled: the first circuits of the table, then cut.
      {2, true, 3, "oval"},
      // Refilled from an empty list: entry 0 becomes the first circuit.
      {0, true, 0, "oval"},
  };
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(static_cast<int>(c.ucMode));
    g_ucGameMode = c.ucMode;
    for (stCircuitDesc *&p : g_a_p_stRaceCircuits) p = nullptr;
    g_a_p_stRaceCircuits[0] = &g_a_stCircuitDesc[3];
    g_a_p_stRaceCircuits[1] = &g_a_stCircuitDesc[2];
    g_a_p_stRaceCircuits[2] = &g_a_stCircuitDesc[0];
    g_lNbRaceCircuits = c.lBefore;
    g_ucBendType = 5;
    fn_vBuildRaceCircuitList(c.bRefill);
    EXPECT_EQ(fn_szRaceKeys(), c.szExpected);
    EXPECT_EQ(g_ucBendType, c.bRefill ? 0 : 5);
  }
}

TEST_F(GameCircuits, AnEmptyTableLeavesTheListEmpty) {
  g_lNbCircuits = 0;
  g_ucGameMode = 1;
  fn_vBuildRaceCircuitList(true);
  EXPECT_EQ(g_lNbRaceCircuits, 0);
  EXPECT_EQ(g_a_p_stRaceCircuits[0], nullptr);
}

TEST_F(GameCircuits, ARefilledListLongerThanTheTableIsCutToIt) {
  g_ucGameMode = 7; // a mode that changes nothing further
  g_lNbRaceCircuits = 10;
  fn_vBuildRaceCircuitList(true);
  EXPECT_EQ(fn_szRaceKeys(), "oval,NYI,harbour,hill");
}

TEST_F(GameCircuits, TheSingleRaceListShowsOfferedCircuitsAndTheCurrentOne) {
  g_ucGameMode = 1;
  g_a_p_stRaceCircuits[0] = &g_a_stCircuitDesc[2];
  g_lNbRaceCircuits = 1;
  stMenuListBoxObject *p_stList = fn_p_stList({"OVAL", "desert", "Harbour"});
  GetCircuitListBox(p_stList);
  EXPECT_EQ(p_stList->a_p_stLine[0]->ucState, 1);
  EXPECT_EQ(p_stList->a_p_stLine[1]->ucState, 0);
  EXPECT_EQ(p_stList->a_p_stLine[2]->ucState, 1);
  EXPECT_EQ(p_stList->lCurrent, 2);
  // No line of the current circuit: no line selected.
  g_a_p_stRaceCircuits[0] = &g_a_stCircuitDesc[3];
  GetCircuitListBox(p_stList);
  EXPECT_EQ(p_stList->lCurrent, -1);
  // Choosing a line makes its circuit current; a line of no circuit takes the first.
  Menu_fn_vSelectListLine(p_stList, 2);
  SetCircuitListBox(p_stList);
  EXPECT_EQ(g_a_p_stRaceCircuits[0], &g_a_stCircuitDesc[2]);
  Menu_fn_vSelectListLine(p_stList, 1);
  SetCircuitListBox(p_stList);
  EXPECT_EQ(g_a_p_stRaceCircuits[0], &g_a_stCircuitDesc[0]);
  // In a championship the list is neither shown nor read.
  g_ucGameMode = 3;
  Menu_fn_vSelectListLine(p_stList, 2);
  SetCircuitListBox(p_stList);
  EXPECT_EQ(g_a_p_stRaceCircuits[0], &g_a_stCircuitDesc[0]);
  GetCircuitListBox(p_stList);
  EXPECT_EQ(p_stList->lCurrent, 2);
}

TEST_F(GameCircuits, TheCustomChampionshipIsComposedWithTwoLists) {
  g_ucGameMode = 4;
  g_a_p_stRaceCircuits[0] = &g_a_stCircuitDesc[0];
  g_lNbRaceCircuits = 1;
  stMenuListBoxObject *p_stSelection = fn_p_stList({"stale"});
  GetSelectedCircuitsListBox(p_stSelection);
  EXPECT_EQ(fn_szLineTexts(p_stSelection), "OVAL PARK");
  stMenuListBoxObject *p_stEvery = fn_p_stList({"oval", "harbour", "hill", "nowhere"});
  // A new circuit joins both lists; the list of all circuits is deselected.
  Menu_fn_vSelectListLine(p_stEvery, 2);
  EveryCircuitListBox(p_stEvery);
  EXPECT_EQ(fn_szRaceKeys(), "oval,hill");
  EXPECT_EQ(fn_szLineTexts(p_stSelection), "OVAL PARK,HILL CLIMB");
  EXPECT_EQ(p_stEvery->lCurrent, -1);
  // A circuit already chosen only deselects.
  Menu_fn_vSelectListLine(p_stEvery, 0);
  EveryCircuitListBox(p_stEvery);
  EXPECT_EQ(fn_szRaceKeys(), "oval,hill");
  EXPECT_EQ(fn_szLineTexts(p_stSelection), "OVAL PARK,HILL CLIMB");
  EXPECT_EQ(p_stEvery->lCurrent, -1);
  // A line naming no circuit changes nothing, not even the selection.
  Menu_fn_vSelectListLine(p_stEvery, 3);
  EveryCircuitListBox(p_stEvery);
  EXPECT_EQ(p_stEvery->lCurrent, 3);
  EXPECT_EQ(fn_szRaceKeys(), "oval,hill");
  // Removing the selected line takes its circuit out; later circuits move down.
  Menu_fn_vSelectListLine(p_stEvery, 1);
  EveryCircuitListBox(p_stEvery);
  Menu_fn_vSelectListLine(p_stSelection, 0);
  RemoveSelectedCircuitsListBox(nullptr);
  EXPECT_EQ(fn_szRaceKeys(), "hill,harbour");
  EXPECT_EQ(fn_szLineTexts(p_stSelection), "HILL CLIMB,HARBOUR");
  // No valid current line: nothing.
  p_stSelection->lCurrent = 5;
  RemoveSelectedCircuitsListBox(nullptr);
  EXPECT_EQ(fn_szRaceKeys(), "hill,harbour");
}

TEST_F(GameCircuits, AllNoneSelectsEveryOfferedCircuitThenNone) {
  g_a_p_stRaceCircuits[0] = &g_a_stCircuitDesc[2];
  g_lNbRaceCircuits = 1;
  stMenuListBoxObject *p_stSelection = fn_p_stList();
  GetSelectedCircuitsListBox(p_stSelection);
  AllNoneCircuitsSelect(nullptr);
  EXPECT_EQ(fn_szRaceKeys(), "oval,harbour,hill");
  EXPECT_EQ(fn_szLineTexts(p_stSelection), "OVAL PARK,HARBOUR,HILL CLIMB");
  AllNoneCircuitsSelect(nullptr);
  EXPECT_EQ(g_lNbRaceCircuits, 0);
  EXPECT_EQ(p_stSelection->lNbLines, 0);
}

TEST_F(GameCircuits, AForgottenSelectionListIsNotTouched) {
  g_a_p_stRaceCircuits[0] = &g_a_stCircuitDesc[0];
  g_a_p_stRaceCircuits[1] = &g_a_stCircuitDesc[2];
  g_lNbRaceCircuits = 2;
  {
    // The selection list of a page that is then destroyed.
    auto *p_stGone = new stMenuListBoxObject{};
    p_stGone->eKind = eMenuKindListBox;
    p_stGone->lNbRows = 4;
    p_stGone->stLayout.lFontKey = -1;
    GetSelectedCircuitsListBox(p_stGone);
    Menu_fn_vSelectListLine(p_stGone, 1);
    Menu_fn_vDestroyPage();
    delete p_stGone;
  }
  stMenuListBoxObject *p_stOther = fn_p_stList({"oval"}, 0);
  RemoveSelectedCircuitsListBox(p_stOther);
  AllNoneCircuitsSelect(p_stOther);
  EveryCircuitListBox(fn_p_stList({"hill"}, 0));
  // The new circuit joins the race list only; no list line is added anywhere.
  EXPECT_EQ(fn_szRaceKeys(), "oval,harbour,hill");
  EXPECT_EQ(p_stOther->lNbLines, 1);
}

TEST_F(GameCircuits, AddingAndMarkingChosenCircuits) {
  stMenuListBoxObject *p_stList = fn_p_stList({"harbour", "oval"}, 0);
  Menu_fn_vSetListLineState(p_stList, 1, 0);
  p_stList->a_p_stLine[0]->bSelected = 1;
  fn_vAddSelectedCircuit(p_stList);
  EXPECT_EQ(fn_szRaceKeys(), "harbour");
  EXPECT_EQ(p_stList->a_p_stLine[0]->ucState, 0);
  EXPECT_EQ(p_stList->a_p_stLine[0]->bSelected, 0);
  fn_vAddSelectedCircuit(p_stList);
  EXPECT_EQ(fn_szRaceKeys(), "harbour");
  // Marking finds the lines by display name and stops at the first circuit without one.
  g_a_p_stRaceCircuits[1] = &g_a_stCircuitDesc[0];
  g_a_p_stRaceCircuits[2] = &g_a_stCircuitDesc[3];
  g_lNbRaceCircuits = 3;
  stMenuListBoxObject *p_stShown = fn_p_stList({"OVAL PARK", "HARBOUR", "Desert"}, 2);
  for (int32_t l = 0; l < 3; ++l) Menu_fn_vSetListLineState(p_stShown, 1, l);
  fn_vMarkSelectedCircuits(p_stShown);
  EXPECT_EQ(p_stShown->a_p_stLine[0]->ucState, 0);
  EXPECT_EQ(p_stShown->a_p_stLine[1]->ucState, 0);
  EXPECT_EQ(p_stShown->a_p_stLine[2]->ucState, 1);
  EXPECT_EQ(p_stShown->lCurrent, -1);
}

TEST_F(GameCircuits, ChoosingABendTypeLeavesExactlyOneButtonSelected) {
  const tdpfnMenuFunction a_p_fnGet[C_lNbBendTypes] = {
      GetBendTypeWide,      GetBendTypeParabolic,  GetBendTypeFastTight, GetBendTypeOpen, GetBendTypeHairpin,
      GetBendTypeSlowTight, GetBendTypeDoubleEdge, GetBendTypeFastSlow,  GetBendTypeInans};
  const tdpfnMenuFunction a_p_fnSet[C_lNbBendTypes] = {
      SetBendTypeWide,      SetBendTypeParabolic,  SetBendTypeFastTight, SetBendTypeOpen, SetBendTypeHairpin,
      SetBendTypeSlowTight, SetBendTypeDoubleEdge, SetBendTypeFastSlow,  SetBendTypeInans};
  stMenuRadioObject *a_p_stButton[C_lNbBendTypes];
  for (int32_t t = 0; t < C_lNbBendTypes; ++t) {
    a_p_stButton[t] = fn_p_stRadio(0, a_p_fnGet[t]);
    a_p_fnGet[t](a_p_stButton[t]);
  }
  EXPECT_EQ(a_p_stButton[0]->bValidated, 1);
  for (int32_t t = 0; t < C_lNbBendTypes; ++t) {
    SCOPED_TRACE(t);
    a_p_stButton[t]->bValidated = 1; // the user's click
    a_p_fnSet[t](a_p_stButton[t]);
    EXPECT_EQ(g_ucBendType, t);
    int32_t lNbSelected = 0;
    for (stMenuRadioObject *p_st : a_p_stButton) lNbSelected += p_st->bValidated;
    EXPECT_EQ(lNbSelected, 1);
    EXPECT_EQ(a_p_stButton[t]->bValidated, 1);
  }
  // An unchosen button, or another kind, sets nothing.
  SetBendTypeOpen(fn_p_stRadio(0));
  SetBendTypeOpen(fn_p_stList());
  EXPECT_EQ(g_ucBendType, 8);
  // The page gone, a refresh touches no button.
  Menu_fn_vForgetRememberedObjects();
  a_p_stButton[8]->bValidated = 7;
  fn_vRefreshBendTypeButtons();
  EXPECT_EQ(a_p_stButton[8]->bValidated, 7);
}

TEST_F(GameCircuits, BendGroupsSwitchTheirAreas) {
  stMenuArea *p_stA = fn_p_stAddArea(10231, {}), *p_stB = fn_p_stAddArea(10234, {}), *p_stC = fn_p_stAddArea(10235, {});
  const tdpfnMenuFunction a_p_fnGroup[3] = {fn_vShowBendGroupA, fn_vShowBendGroupB, fn_vShowBendGroupC};
  for (int32_t lType = 0; lType < C_lNbBendTypes; ++lType)
    for (int32_t g = 0; g < 3; ++g) {
      SCOPED_TRACE(lType * 10 + g);
      g_ucBendType = static_cast<uint8_t>(lType);
      p_stA->lActive = 0;
      p_stB->lActive = p_stC->lActive = 1;
      stMenuRadioObject *p_st = fn_p_stRadio(0);
      a_p_fnGroup[g](p_st);
      const bool bIn = lType / 3 == g;
      EXPECT_EQ(fn_lSelected(p_st), bIn ? 1 : 0);
      EXPECT_EQ(p_stA->lActive, bIn ? 1 : 0);
      EXPECT_EQ(p_stB->lActive, bIn ? 0 : 1);
      EXPECT_EQ(p_stC->lActive, bIn ? 0 : 1);
    }
}

} // namespace
