// The one-player start, the split-screen choice and the player's driver and team on the
// driver pages, on hand-made objects and the roster and grid records.
#include "menus/game/menu_race_options.h"
#include "race/race_options.h"
#include "tests/menus/game/players_fixture.h"

namespace {

using PlayersDrivers = PlayersMenuTest;

int32_t fn_lHumanSlots() {
  int32_t n = 0;
  for (const stGridSlot &st : g_a_stGridSlots) n += (st.ucState & C_ucGridHuman) != 0 ? 1 : 0;
  return n;
}

TEST_F(PlayersDrivers, OnePlayerTwiceLeavesOneHumanOnTheFifthDriver) {
  g_bSplitScreen = 1;
  g_ucNetworkGame = 1;
  g_lNbRemotePlayers = 3;
  g_lCurrentPlayer = 1;
  g_ucGameType = 0;
  g_ucSkillLevel = 0;
  g_ucTimeAttackMode = 1;
  g_stRaceOptions.lTyreLimit = 1;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    SetOnePlayer(nullptr);
    EXPECT_EQ(fn_lHumanSlots(), 1);
    EXPECT_EQ(g_a_stGridSlots[0].ucState, C_ucGridHuman);
    EXPECT_STREQ(g_a_stGridSlots[0].szName, "PLAYER 1");
    EXPECT_EQ(g_a_stGridSlots[0].p_stRosterDriver, &g_a_stRosterDrivers[4]);
    EXPECT_EQ(g_a_stGridSlots[1].ucState, C_ucGridEmpty);
    EXPECT_EQ(g_a_stGridSlots[1].p_stRosterDriver, nullptr);
    EXPECT_EQ(g_a_stGridSlots[1].lGridPosition, -1);
    EXPECT_EQ(g_lPlayerGridSlot[0], 0);
    EXPECT_EQ(g_lCurrentPlayer, 0);
    EXPECT_EQ(g_bSplitScreen, 0);
    EXPECT_EQ(g_ucNetworkGame, 0);
    EXPECT_EQ(g_lNbRemotePlayers, 0);
    EXPECT_EQ(g_lNbHumans, 1);
    EXPECT_EQ(g_ucGameType, 1);
    EXPECT_EQ(g_ucGameMode, 1);
    EXPECT_EQ(g_ucSkillLevel, 2);
    EXPECT_EQ(g_ucTimeAttackMode, 0);
    EXPECT_EQ(g_stRaceOptions.lTyreLimit, 0);
    EXPECT_EQ(g_stRaceOptions.lSpeedLimit, 1);
    EXPECT_EQ(g_stDisplayOptions.ucResolution, 0);
    EXPECT_EQ(g_stDisplayOptions.lSky + g_stDisplayOptions.lBackground + g_stDisplayOptions.lMirrors +
                  g_stDisplayOptions.lSceneryTextures + g_stDisplayOptions.lRoadTextures +
                  g_stDisplayOptions.lTrajectory,
              6);
    EXPECT_EQ(g_stDisplayOptions.lEngineVolume + g_stDisplayOptions.lCommentVolume + g_stDisplayOptions.lOtherVolume,
              300);
    for (int32_t l = 0; l < 3; ++l) EXPECT_EQ(fn_lLine(l), 100) << l;
  }
}

TEST_F(PlayersDrivers, OnePlayerOnAShortRosterTakesItsLastDriver) {
  struct {
    int32_t lDrivers;
    int32_t lIndex; // -1 no driver
  } const a_stCases[] = {{3, 2}, {5, 4}, {1, 0}, {0, -1}};
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(c.lDrivers);
    fn_vResetRoster();
    g_lNbRosterDrivers = c.lDrivers;
    SetOnePlayer(nullptr);
    EXPECT_EQ(g_a_stGridSlots[0].p_stRosterDriver, c.lIndex < 0 ? nullptr : &g_a_stRosterDrivers[c.lIndex]);
    EXPECT_EQ(fn_lHumanSlots(), 1);
  }
}

TEST_F(PlayersDrivers, SplitScreenFollowsOnlyTheExactKeys) {
  struct {
    const char *szKey;
    uint8_t ucBefore, ucAfter;
  } const a_stCases[] = {{"Yes", 0, 1}, {"No", 1, 0}, {"yes", 0, 0}, {"yes", 1, 1},
                         {"YES", 0, 0}, {"no", 1, 1}, {"", 1, 1}};
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(c.szKey);
    g_bSplitScreen = c.ucBefore;
    SetSplittedScreen(fn_p_stKeyedList({"x", c.szKey}, 1));
    EXPECT_EQ(g_bSplitScreen, c.ucAfter);
  }
  // No current line, or another kind: nothing.
  g_bSplitScreen = 0;
  SetSplittedScreen(fn_p_stKeyedList({"Yes"}));
  stMenuListBoxObject *p_stList = fn_p_stKeyedList({"Yes"}, 0);
  p_stList->eKind = eMenuKindStObject;
  SetSplittedScreen(p_stList);
  EXPECT_EQ(g_bSplitScreen, 0);
}

TEST_F(PlayersDrivers, PlayerAndTeamDriverButtonsShowTheTeam) {
  stMenuObject *p_stOne = fn_p_stObject<stMenuActionObject>(eMenuKindAction);
  stMenuObject *p_stTwo = fn_p_stObject<stMenuActionObject>(eMenuKindAction);
  GetPlayerOne(p_stOne);
  GetPlayerTwo(p_stTwo);
  EXPECT_EQ(fn_lSelected(p_stOne), 1);
  EXPECT_EQ(fn_lSelectable(p_stOne), 0);
  EXPECT_EQ(fn_lSelected(p_stTwo), 0);
  EXPECT_EQ(fn_lSelectable(p_stTwo), 0);
  // Player 2 drives driver 103, the second driver of team 11.
  g_lCurrentPlayer = 1;
  GetPilotOne(p_stOne);
  GetPilotTwo(p_stTwo);
  EXPECT_EQ(fn_szText(p_stOne), "LEE2");
  EXPECT_EQ(fn_szText(p_stTwo), "LEE3");
  EXPECT_EQ(fn_lSelected(p_stOne), 1);
  EXPECT_EQ(fn_lSelected(p_stTwo), 0);
  stMenuObject *p_stName = fn_p_stObject<stMenuActionObject>(eMenuKindAction);
  GetPilotName41(p_stName);
  EXPECT_EQ(fn_szText(p_stName), "ANN3 LEE3");
  // Team 14 has one driver: the second button shows no name and nothing is read.
  g_a_stGridSlots[1].p_stRosterDriver = &g_a_stRosterDrivers[8];
  GetPilotTwo(p_stTwo);
  EXPECT_EQ(fn_szText(p_stTwo), "");
  EXPECT_EQ(fn_lSelectable(p_stTwo), 0);
}

TEST_F(PlayersDrivers, DriverAndTeamPicturesShowTheirNumbers) {
  struct {
    std::vector<std::string> a_szNames;
    void (*p_fnGet)(stMenuObject *);
    int32_t lExpected;
  } const a_stCases[] = {
      {{"99", "100", "101"}, GetPilot41, 1}, {{"7", "8"}, GetPilot41, 0},    {{"10", "12", "10"}, GetTeam41, 0},
      {{"11", "10"}, GetTeam41, 1},          {{"abc", "010"}, GetTeam41, 1},
  };
  for (const auto &c : a_stCases) {
    stMenuInstanceObject *p_st = fn_p_stInstances(c.a_szNames, 2 < c.a_szNames.size() ? 2 : 0);
    p_st->lCurrent = static_cast<int32_t>(c.a_szNames.size()) - 1;
    c.p_fnGet(p_st);
    EXPECT_EQ(p_st->lCurrent, c.lExpected) << c.a_szNames[0];
  }
  // The pictures are found by their names, whatever number their shown texts start with.
  for (void (*p_fnGet)(stMenuObject *) : {GetPilot41, GetTeam41}) {
    stMenuInstanceObject *p_stNamed = fn_p_stInstances({"12", "100", "10"}, 0);
    char a_szShown[3][16] = {"100 TEN", "10 HUNDRED", "12 TWELVE"};
    for (int32_t i = 0; i < 3; ++i) p_stNamed->a_p_stInstance[i]->szText = a_szShown[i];
    p_fnGet(p_stNamed);
    EXPECT_EQ(p_stNamed->lCurrent, p_fnGet == GetPilot41 ? 1 : 2);
  }
  // Another kind: nothing.
  stMenuInstanceObject *p_st = fn_p_stInstances({"5", "100"}, 0);
  p_st->eKind = eMenuKindInstStValue;
  GetPilot41(p_st);
  EXPECT_EQ(p_st->lCurrent, 0);
}

TEST_F(PlayersDrivers, TeamListShowsOnlyThePlayersTeam) {
  stMenuListBoxObject *p_stList = fn_p_stKeyedList({"10", "11", "12"});
  g_lCurrentPlayer = 1;
  GetTeamListBox(p_stList);
  EXPECT_EQ(p_stList->lCurrent, 1);
  EXPECT_EQ(fn_szStates(p_stList), "000");
  // No line of the player's team: nothing changes.
  stMenuListBoxObject *p_stOther = fn_p_stKeyedList({"12", "13"});
  GetTeamListBox(p_stOther);
  EXPECT_EQ(p_stOther->lCurrent, -1);
  EXPECT_EQ(fn_szStates(p_stOther), "11");
}

class PlayersTeamPage53 : public PlayersMenuTest {
protected:
  void SetUp() override {
    PlayersMenuTest::SetUp();
    g_ucGameMode = 4;
    fn_vChoose({100, 101, 102, 103, 104});
    m_p_stList = fn_p_stKeyedList({"10", "11", "12", "13", "99"});
    m_p_stOne = fn_p_stObject<stMenuActionObject>(eMenuKindAction);
    m_p_stTwo = fn_p_stObject<stMenuActionObject>(eMenuKindAction);
    GetTeamListBox53(m_p_stList);
    GetPilotOne53(m_p_stOne);
    GetPilotTwo53(m_p_stTwo);
  }
  void fn_vPick(int32_t lLine) {
    Menu_fn_vSelectListLine(m_p_stList, lLine);
    SetTeamListBox53(m_p_stList);
  }
  stMenuListBoxObject *m_p_stList = nullptr;
  stMenuObject *m_p_stOne = nullptr, *m_p_stTwo = nullptr;
};

TEST_F(PlayersTeamPage53, TeamLinesAndDriverButtonsFollowTheChosenDrivers) {
  // Teams 10, 11 and 12 have a chosen driver, team 13 none; line 99 names no team.
  EXPECT_EQ(fn_szStates(m_p_stList), "11101");
  EXPECT_EQ(m_p_stList->lCurrent, 0);
  EXPECT_EQ(fn_szText(m_p_stOne), "LEE0");
  EXPECT_EQ(fn_szText(m_p_stTwo), "LEE1");
  EXPECT_EQ(fn_lSelected(m_p_stOne), 1);
  EXPECT_EQ(fn_lSelected(m_p_stTwo), 0);
  EXPECT_EQ(fn_lSelectable(m_p_stOne), 1);
  EXPECT_EQ(fn_lSelectable(m_p_stTwo), 1);
  // Team 14 has no second driver: its button shows no name and cannot be chosen.
  fn_vChoose({100, 108});
  g_a_stGridSlots[0].p_stRosterDriver = &g_a_stRosterDrivers[8];
  GetPilotOne53(m_p_stOne);
  GetPilotTwo53(m_p_stTwo);
  EXPECT_EQ(fn_szText(m_p_stOne), "LEE8");
  EXPECT_EQ(fn_szText(m_p_stTwo), "");
  EXPECT_EQ(fn_lSelectable(m_p_stOne), 1);
  EXPECT_EQ(fn_lSelectable(m_p_stTwo), 0);
  EXPECT_EQ(fn_lSelected(m_p_stTwo), 0);
}

TEST_F(PlayersTeamPage53, SwitchingTeamTakesTheFreeChosenDriver) {
  struct {
    int32_t lDriverIndex; // the player's driver before
    int32_t lLine;        // the team picked
    int32_t lExpected;    // his driver number after
  } const a_stCases[] = {
      // First driver of his team: the picked team's first driver when free and chosen.
      {0, 2, 104},
      // Second driver of his team; the second driver of team 11 (103) is player 2's:
      // he gets the first (102).
      {1, 1, 102},
      // Team 13: neither driver chosen: he keeps his.
      {0, 3, 100},
      // Second driver of his team picking team 12: 105 not chosen, 104 is.
      {1, 2, 104},
      // A line naming no team: nothing.
      {0, 4, 100},
  };
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(c.lExpected);
    g_a_stGridSlots[0].p_stRosterDriver = &g_a_stRosterDrivers[c.lDriverIndex];
    fn_vPick(c.lLine);
    EXPECT_EQ(fn_lDriverOfSlot(0), c.lExpected);
    EXPECT_EQ(fn_lDriverOfSlot(1), 103);
  }
  // The page was shown again: the buttons name the drivers of the new team, team 12.
  g_a_stGridSlots[0].p_stRosterDriver = &g_a_stRosterDrivers[0];
  fn_vPick(2);
  EXPECT_EQ(fn_szText(m_p_stOne), "LEE4");
  EXPECT_EQ(fn_szText(m_p_stTwo), "LEE5");
  EXPECT_EQ(fn_lSelected(m_p_stOne), 1);
  EXPECT_EQ(fn_lSelectable(m_p_stTwo), 0); // 105 is not chosen
  EXPECT_EQ(m_p_stList->lCurrent, 2);
}

// Both drivers of team 12 chosen and free: a second driver takes its second driver, a
// first driver its first.
TEST_F(PlayersTeamPage53, ADriverTakesThePickedTeamsDriverOfHisOwnRank) {
  fn_vChoose({100, 101, 102, 103, 104, 105});
  for (const auto &[lDriverIndex, lExpected] : {std::pair{1, 105}, std::pair{0, 104}}) {
    g_a_stGridSlots[0].p_stRosterDriver = &g_a_stRosterDrivers[lDriverIndex];
    fn_vPick(2);
    EXPECT_EQ(fn_lDriverOfSlot(0), lExpected);
  }
}

TEST_F(PlayersTeamPage53, OutsideTheCustomChampionshipNothingHappens) {
  g_ucGameMode = 1;
  fn_vPick(2);
  EXPECT_EQ(fn_lDriverOfSlot(0), 100);
  stMenuObject *p_st = fn_p_stObject<stMenuActionObject>(eMenuKindAction);
  GetPilotOne53(p_st);
  EXPECT_EQ(fn_szText(p_st), "<null>");
}

TEST_F(PlayersDrivers, DriverChoiceTakesAFreeDriverAndRefillsTheGrid) {
  g_lNbRaceHumans = 2;
  g_lNbRaceComputers = 3;
  g_lNbCompetitors = 5;
  auto fn_lComputers = [] {
    int32_t n = 0;
    for (const stGridSlot &st : g_a_stGridSlots) n += st.ucState == C_ucGridComputer ? 1 : 0;
    return n;
  };
  // Player 2 (driver 103 of team 11) picks his team's first driver, free: taken.
  g_lCurrentPlayer = 1;
  GetPilotOne55(fn_p_stRadio(1));
  EXPECT_EQ(fn_lDriverOfSlot(1), 102);
  EXPECT_EQ(fn_lComputers(), 3);
  // Player 1 picks the driver player 2 drives: nothing changes, the grid is refilled.
  g_lCurrentPlayer = 0;
  g_a_stGridSlots[0].p_stRosterDriver = &g_a_stRosterDrivers[3];
  for (stGridSlot &st : g_a_stGridSlots)
    if (st.ucState == C_ucGridComputer) st = stGridSlot{nullptr, -1, C_ucGridEmpty, {}};
  GetPilotOne55(fn_p_stRadio(1));
  EXPECT_EQ(fn_lDriverOfSlot(0), 103);
  EXPECT_EQ(fn_lDriverOfSlot(1), 102);
  EXPECT_EQ(fn_lComputers(), 3);
  // A button not chosen: nothing at all.
  for (stGridSlot &st : g_a_stGridSlots)
    if (st.ucState == C_ucGridComputer) st = stGridSlot{nullptr, -1, C_ucGridEmpty, {}};
  GetPilotTwo55(fn_p_stRadio(0));
  EXPECT_EQ(fn_lDriverOfSlot(0), 103);
  EXPECT_EQ(fn_lComputers(), 0);
  // His team's second driver is free now.
  GetPilotTwo55(fn_p_stRadio(1));
  EXPECT_EQ(fn_lDriverOfSlot(0), 103);
  g_a_stGridSlots[0].p_stRosterDriver = &g_a_stRosterDrivers[0];
  GetPilotTwo55(fn_p_stRadio(1));
  EXPECT_EQ(fn_lDriverOfSlot(0), 101);
}

TEST_F(PlayersDrivers, TimeAttackPageSetsPlayerOnesTeamAndName) {
  g_ucGameMode = 6;
  g_lCurrentPlayer = 1; // the page acts on player 1's slot whoever is current
  stMenuListBoxObject *p_stList = fn_p_stKeyedList({"10", "12", "77"});
  GetTeamListBox56(p_stList);
  EXPECT_EQ(p_stList->lCurrent, -1); // player 2's team 11 has no line
  g_lCurrentPlayer = 0;
  Menu_fn_vSelectListLine(p_stList, 1);
  SetTeamListBox56(p_stList);
  EXPECT_EQ(fn_lDriverOfSlot(0), 104);
  EXPECT_EQ(p_stList->lCurrent, 1);
  // A key naming no team: nothing.
  Menu_fn_vSelectListLine(p_stList, 2);
  SetTeamListBox56(p_stList);
  EXPECT_EQ(fn_lDriverOfSlot(0), 104);

  auto *p_stEdit = fn_p_stObject<stMenuEditBoxObject>(eMenuKindEditBox);
  std::snprintf(g_a_stGridSlots[0].szName, sizeof g_a_stGridSlots[0].szName, "%s", "KIM");
  GetNameEditBox56(p_stEdit);
  EXPECT_STREQ(p_stEdit->szEditText, "KIM");
  EXPECT_STREQ(p_stEdit->szSavedText, "KIM");
  // A name longer than the slot's field is cut to 34 characters.
  std::snprintf(p_stEdit->szEditText, sizeof p_stEdit->szEditText, "%s", std::string(60, 'n').c_str());
  SetNameEditBox56(p_stEdit);
  EXPECT_EQ(std::string(g_a_stGridSlots[0].szName), std::string(34, 'n'));
  EXPECT_STREQ(g_a_stGridSlots[1].szName, "");
  // Another mode: nothing.
  g_ucGameMode = 1;
  std::snprintf(p_stEdit->szEditText, sizeof p_stEdit->szEditText, "%s", "ZED");
  SetNameEditBox56(p_stEdit);
  EXPECT_EQ(std::string(g_a_stGridSlots[0].szName), std::string(34, 'n'));
}

TEST_F(PlayersDrivers, APlayerSlotOutsideTheGridNamesNoDriver) {
  for (int32_t lSlot : {-1, 32, 1000}) {
    SCOPED_TRACE(lSlot);
    g_lPlayerGridSlot[0] = lSlot;
    stMenuObject *p_stName = fn_p_stObject<stMenuActionObject>(eMenuKindAction);
    GetPilotName41(p_stName);
    EXPECT_EQ(fn_szText(p_stName), "");
    stMenuInstanceObject *p_stPicture = fn_p_stInstances({"5", "100"}, 1);
    GetPilot41(p_stPicture);
    EXPECT_EQ(p_stPicture->lCurrent, 0);
    g_ucGameMode = 6;
    SetTeamListBox56(fn_p_stKeyedList({"12"}, 0));
    g_ucGameMode = 1;
    GetPilotOne55(fn_p_stRadio(1));
    EXPECT_EQ(fn_lDriverOfSlot(0), 100);
  }
}

} // namespace
