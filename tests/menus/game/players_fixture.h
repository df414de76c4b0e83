// A roster of five teams (numbers 10 to 14; team 14 has one driver) and nine drivers
// (numbers 100 to 108, first names "ann<i>", last names "Lee<i>"), the grid with player 1
// in slot 0 on driver 100 and player 2 in slot 1 on driver 103, the chosen drivers empty;
// lists whose lines carry keys.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "menus/game/menu_players.h"
#include "race/competitor.h"
#include "race/roster.h"
#include "tests/menus/game/game_menu_fixture.h"

// SetUp saves four global counts before rebuilding the records, and TearDown puts them back, so
// one test's changes to those counts do not reach the next. The other helpers write and read the
// same global tables that the menu functions use.
class PlayersMenuTest : public GameMenuTest {
protected:
  void SetUp() override {
    GameMenuTest::SetUp();
    m_lSavedRaceHumans = g_lNbRaceHumans;
    m_lSavedRaceComputers = g_lNbRaceComputers;
    m_lSavedCompetitors = g_lNbCompetitors;
    m_lSavedHumans = g_lNbHumans;
    fn_vResetRoster();
  }
  void TearDown() override {
    // The reset must come before the restores: it sets g_lNbHumans to 2 and g_lNbCompetitors to 0,
    // which would overwrite the saved values.
    fn_vResetRoster();
    g_lNbRaceHumans = m_lSavedRaceHumans;
    g_lNbRaceComputers = m_lSavedRaceComputers;
    g_lNbCompetitors = m_lSavedCompetitors;
    g_lNbHumans = m_lSavedHumans;
    GameMenuTest::TearDown();
  }
  // Tests also call this halfway through to undo a changed roster. It leaves g_lNbRaceHumans and
  // g_lNbRaceComputers as they are.
  static void fn_vResetRoster() {
    for (stRosterTeam &st : g_a_stRosterTeams) st = stRosterTeam{};
    for (stRosterDriver &st : g_a_stRosterDrivers) st = stRosterDriver{};
    g_lNbRosterTeams = 5;
    g_lNbRosterDrivers = 9;
    for (int32_t i = 0; i < 9; ++i) {
      stRosterDriver &st = g_a_stRosterDrivers[i];
      st.ulId = static_cast<uint32_t>(100 + i);
      std::snprintf(st.szFirstName, sizeof st.szFirstName, "ann%d", i);
      std::snprintf(st.szName, sizeof st.szName, "Lee%d", i);
      // Two drivers in a row share a team: driver 3 gives team index 1 (number 11), second place;
      // driver 8 gives index 4 (number 14), first place.
      stRosterTeam &stTeam = g_a_stRosterTeams[i / 2];
      stTeam.ulId = static_cast<uint32_t>(10 + i / 2);
      std::snprintf(stTeam.szName, sizeof stTeam.szName, "team%d", i / 2);
      stTeam.a_p_stDriver[i % 2] = &st;
      // The second driver raises the 1 written by the first to 2; team 14 stays at 1.
      stTeam.lNbDrivers = i % 2 + 1;
      st.p_stTeam = &stTeam;
    }
    for (stGridSlot &s : g_a_stGridSlots) s = stGridSlot{nullptr, -1, C_ucGridEmpty, {}};
    g_a_stGridSlots[0] = stGridSlot{&g_a_stRosterDrivers[0], 1, C_ucGridHuman, {}};
    g_a_stGridSlots[1] = stGridSlot{&g_a_stRosterDrivers[3], 2, C_ucGridHuman, {}};
    g_lPlayerGridSlot[0] = 0;
    g_lPlayerGridSlot[1] = 1;
    g_lNbHumans = 2;
    g_lCurrentPlayer = 0;
    for (int32_t &l : g_a_lCustomDrivers) l = -1;
    g_lNbCompetitors = 0;
    g_lNbRemotePlayers = 0;
    g_bSplitScreen = 0;
  }
  // The chosen drivers of a custom championship.
  static void fn_vChoose(const std::vector<int32_t> &a_l) {
    // Clearing every entry first keeps a shorter choice from leaving older drivers behind it. The
    // list passed in must fit the table.
    for (int32_t &l : g_a_lCustomDrivers) l = -1;
    for (size_t i = 0; i < a_l.size(); ++i) g_a_lCustomDrivers[i] = a_l[i];
    g_lNbCompetitors = static_cast<int32_t>(a_l.size());
  }
  static std::string fn_szChosen() {
    std::string sz;
    for (int32_t i = 0; i < g_lNbCompetitors; ++i)
      sz += std::string(i ? "," : "") + std::to_string(g_a_lCustomDrivers[i]);
    return sz;
  }
  // A list whose lines have those keys (texts "line<i>").
  stMenuListBoxObject *fn_p_stKeyedList(const std::vector<std::string> &a_szKeys, int32_t lCurrent = -1) {
    stMenuListBoxObject *p_st = fn_p_stList();
    for (size_t i = 0; i < a_szKeys.size(); ++i) {
      const std::string szText = "line" + std::to_string(i);
      // Inserting at the current line count appends, so key i sits on line i, as the tests' line
      // numbers expect.
      Menu_fn_vInsertListLine(p_st, Menu_fn_p_stCreateListLine(nullptr, p_st, a_szKeys[i].c_str(), szText.c_str(), 0),
                              p_st->lNbLines);
    }
    if (lCurrent >= 0) Menu_fn_vSelectListLine(p_st, lCurrent);
    return p_st;
  }
  static std::string fn_szKeys(const stMenuListBoxObject *p_st) {
    std::string sz;
    for (int32_t i = 0; i < p_st->lNbLines; ++i) sz += std::string(i ? "," : "") + p_st->a_p_stLine[i]->szKey;
    return sz;
  }
  static std::string fn_szStates(const stMenuListBoxObject *p_st) {
    std::string sz;
    for (int32_t i = 0; i < p_st->lNbLines; ++i) sz += std::to_string(p_st->a_p_stLine[i]->ucState);
    return sz;
  }
  // "<null>" keeps a text that was never set apart from one set to an empty string.
  static std::string fn_szText(const stMenuObject *p_st) { return p_st->szText ? p_st->szText : "<null>"; }
  static int32_t fn_lDriverOfSlot(int32_t lSlot) {
    const stRosterDriver *p_st = g_a_stGridSlots[lSlot].p_stRosterDriver;
    return p_st != nullptr ? static_cast<int32_t>(p_st->ulId) : -1;
  }

  int32_t m_lSavedRaceHumans = 0, m_lSavedRaceComputers = 0, m_lSavedCompetitors = 0, m_lSavedHumans = 0;
};
