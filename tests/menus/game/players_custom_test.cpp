// The custom championship's driver list: adding drivers and teams from the source list,
// the chosen-drivers list, removing a driver, and the marking of the source list.
#include "menus/game/menu_custom.h"
#include "tests/menus/game/players_fixture.h"

namespace {

class PlayersCustom : public PlayersMenuTest {
protected:
  void SetUp() override {
    PlayersMenuTest::SetUp();
    m_p_stChosen = fn_p_stList();
    GetSelectedPilotsListBox(m_p_stChosen);
    m_p_stSource = fn_p_stKeyedList({"T10", "P105", "P999", "T99", "T14", "P100"});
  }
  void fn_vAdd(int32_t lLine) {
    Menu_fn_vSelectListLine(m_p_stSource, lLine);
    AddPilotIntoPersoListBox(m_p_stSource);
  }
  stMenuListBoxObject *m_p_stChosen = nullptr, *m_p_stSource = nullptr;
};

TEST_F(PlayersCustom, AddingDriversAndTeamsAddsEachDriverOnce) {
  struct {
    int32_t lLine;
    const char *szChosen;
    int32_t lCurrentAfter;
  } const a_stCases[] = {
      {0, "100,101", -1},         // team 10
      {0, "100,101", -1},         // again: nothing more
      {2, "100,101", -1},         // P999: no such driver, the list still deselected
      {3, "100,101", 3},          // T99: no such team: the add stops before deselecting
      {1, "100,101,105", -1},     // driver 105
      {4, "100,101,105,108", -1}, // team 14 has one driver
      {5, "100,101,105,108", -1}, // driver 100 already chosen
  };
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(c.lLine);
    fn_vAdd(c.lLine);
    EXPECT_EQ(fn_szChosen(), c.szChosen);
    EXPECT_EQ(fn_szKeys(m_p_stChosen), c.szChosen);
    EXPECT_EQ(m_p_stSource->lCurrent, c.lCurrentAfter);
  }
  EXPECT_EQ(fn_szLineTexts(m_p_stChosen), "ANN0 LEE0,ANN1 LEE1,ANN5 LEE5,ANN8 LEE8");
}

TEST_F(PlayersCustom, AtMostThirtyTwoDriversAreChosen) {
  std::vector<int32_t> a_l;
  for (int32_t i = 0; i < 32; ++i) a_l.push_back(500 + i);
  fn_vChoose(a_l);
  fn_vAdd(1);
  EXPECT_EQ(g_lNbCompetitors, 32);
  EXPECT_EQ(g_a_lCustomDrivers[31], 531);
  EXPECT_EQ(m_p_stChosen->lNbLines, 0);
}

TEST_F(PlayersCustom, RemovingAMiddleDriverKeepsTheOrder) {
  fn_vChoose({100, 102, 104, 106});
  stMenuListBoxObject *p_stList = fn_p_stList();
  GetSelectedPilotsListBox(p_stList);
  EXPECT_EQ(fn_szLineTexts(p_stList), "ANN0 LEE0,ANN2 LEE2,ANN4 LEE4,ANN6 LEE6");
  // No current line: nothing.
  RemoveSelectedPilotListBox(nullptr);
  EXPECT_EQ(fn_szChosen(), "100,102,104,106");
  Menu_fn_vSelectListLine(p_stList, 1);
  RemoveSelectedPilotListBox(nullptr);
  EXPECT_EQ(fn_szChosen(), "100,104,106");
  EXPECT_EQ(g_a_lCustomDrivers[3], -1);
  EXPECT_EQ(fn_szKeys(p_stList), "100,104,106");
  // The page shown again lists the same drivers.
  stMenuListBoxObject *p_stAgain = fn_p_stList();
  GetSelectedPilotsListBox(p_stAgain);
  EXPECT_EQ(fn_szLineTexts(p_stAgain), "ANN0 LEE0,ANN4 LEE4,ANN6 LEE6");
  // A line whose key is not chosen: nothing.
  Menu_fn_vInsertListLine(p_stAgain, Menu_fn_p_stCreateListLine(nullptr, p_stAgain, "777", "X", 0), 0);
  Menu_fn_vSelectListLine(p_stAgain, 0);
  RemoveSelectedPilotListBox(nullptr);
  EXPECT_EQ(fn_szChosen(), "100,104,106");
  EXPECT_EQ(p_stAgain->lNbLines, 4);
}

TEST_F(PlayersCustom, MarkingDisablesChosenDriversAndFullTeams) {
  stMenuListBoxObject *p_stSource = fn_p_stKeyedList({"P100", "P101", "T10", "T11", "P102"});
  fn_vChoose({100, 101, 102});
  fn_vMarkChosenPilotLines(p_stSource);
  EXPECT_EQ(fn_szStates(p_stSource), "00010");
  EXPECT_EQ(fn_p_stRememberedTeamList(), p_stSource);
  // A chosen driver without a line: the list is deselected and the marking stops there.
  stMenuListBoxObject *p_stShort = fn_p_stKeyedList({"P100", "T10", "P102"}, 2);
  fn_vMarkChosenPilotLines(p_stShort);
  EXPECT_EQ(fn_szStates(p_stShort), "011");
  EXPECT_EQ(p_stShort->lCurrent, -1);
}

TEST_F(PlayersCustom, ALineAddedToTheChosenShowsThePageAgain) {
  stMenuListBoxObject *p_stSource = fn_p_stKeyedList({"P100", "P101", "T10", "T11"});
  fn_vMarkChosenPilotLines(p_stSource);
  fn_vAddListLineToChosen(p_stSource->a_p_stLine[2]);
  EXPECT_EQ(fn_szChosen(), "100,101");
  EXPECT_EQ(fn_szStates(p_stSource), "0001");
  EXPECT_EQ(fn_szKeys(m_p_stChosen), "100,101");

  stMenuInstanceObject *p_stPicture = fn_p_stInstances({"12", "11", "10"}, 0);
  // Found by its name, not by the number its shown text starts with.
  char szShown[] = "11 ELEVEN";
  p_stPicture->a_p_stInstance[0]->szText = szShown;
  fn_vSelectTeamInstance(p_stPicture, &g_a_stRosterTeams[1]);
  EXPECT_EQ(p_stPicture->lCurrent, 1);
}

TEST_F(PlayersCustom, ACompetitorCountBeyondTheTableReadsOnlyItsEntries) {
  fn_vChoose({100, 101});
  g_lNbCompetitors = 50;
  stMenuListBoxObject *p_stList = fn_p_stList();
  GetSelectedPilotsListBox(p_stList);
  EXPECT_EQ(p_stList->lNbLines, 32);
  fn_vAdd(1);
  EXPECT_EQ(g_lNbCompetitors, 50);
  g_lNbCompetitors = -4;
  fn_vAdd(1);
  EXPECT_EQ(fn_szChosen(), "105");
}

} // namespace
