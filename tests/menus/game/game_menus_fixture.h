// The game's records the menu functions work on, set to a known state for each test;
// objects of each kind made by hand with handlers that record the calls made on them; a
// page of areas made current; a menu text table whose entry n reads "Tn".
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "menus/game/menu_mode.h"
#include "menus/game/menu_race_options.h"
#include "menus/menu_engine.h"
#include "menus/menu_functions.h"
#include "menus/menu_kinds.h"
#include "menus/menu_ops.h"
#include "menus/menu_services.h"
#include "menus/menu_action.h"
#include "net/multi_state.h"
#include "net/netlib/netlib.h"
#include "race/competitor.h"
#include "race/game_state.h"
#include "race/race_options.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "core/settings.h"
#include "render/weather.h"
#include "tests/support/test_folder.h"
#include "tools/writers/menu_text_table_writer.h"

// This machine the session's master (the session library up, its own id the master's)
// or not.
inline void fn_vSetSessionMaster(bool bMaster) {
  g_stMultiSession.bNetLibUp = bMaster ? 1 : 0;
  g_stMultiSession.ucMasterId = bMaster ? NetLib_fn_ucGetLocalPlayerId() : C_ucMultiNoId;
}

// One call made on an object: 'S' SetSelected, 'A' SetSelectable, with its flag.
struct stGmCall {
  const stMenuObject *p_stObject;
  char cWhat;
  int32_t lFlag;
  bool operator==(const stGmCall &o) const {
    return p_stObject == o.p_stObject && cWhat == o.cWhat && lFlag == o.lFlag;
  }
};
inline std::vector<stGmCall> g_a_stGmCalls;
inline void GMT_fn_vSetSelected(stMenuObject *p_st, int32_t l) { g_a_stGmCalls.push_back({p_st, 'S', l}); }
inline void GMT_fn_vSetSelectable(stMenuObject *p_st, int32_t l) { g_a_stGmCalls.push_back({p_st, 'A', l}); }
inline void PrintTo(const stGmCall &st, std::ostream *p_os) { *p_os << st.cWhat << st.lFlag; }

class GameMenusTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_szFolder = TST_fn_szFreshFolder("gamemenus_") + "/";
    Menu_fn_vCreateMemoryBlocks();
    MEM_fn_vResetBlock(&g_stMenuFrameBlock);
    std::snprintf(g_szMenuFolder, sizeof g_szMenuFolder, "%s", m_szFolder.c_str());
    stWrtMenuTextTable stTable;
    for (int i = 0; i < 500; ++i) stTable.a_szLines.push_back("T" + std::to_string(i));
    ASSERT_TRUE(WRT_fn_bWriteMenuTextTable(m_szFolder, stTable));
    ASSERT_TRUE(Menu_fn_bLoadTextTable());
    g_a_stGmCalls.clear();
    m_stPage = stMenuPage{};
    g_p_stMenuCurrentPage = &m_stPage;
    fn_vResetRecords();
  }
  void TearDown() override {
    fn_vForgetGameModeObjects();
    g_p_stMenuCurrentPage = nullptr;
    Menu_fn_vFreeTextTable();
    MEM_fn_vResetBlock(&g_stMenuFrameBlock);
    fn_vResetRecords();
    g_szIniFile[0] = '\0';
  }

  // 20 roster drivers numbered 100.., one human in grid slot 0 driving the first; a single
  // race of 20 cars, REALISTIC, start position 8; the circuit list two circuits.
  void fn_vResetRecords() {
    g_ucGameType = 1;
    g_ucGameMode = 1;
    g_ucSkillLevel = 0;
    g_ucTimeAttackMode = 0;
    g_lRaceIndex = 0;
    g_lCurrentPlayer = 0;
    g_bSplitScreen = 0;
    g_bInNetworkSession = 0;
    g_ucNetworkGame = 0;
    fn_vSetSessionMaster(true);
    g_ucCurrentWeather = 0;
    g_stRaceOptions = stRaceOptions{};
    g_stRaceOptions.lRaceLength = 100;
    g_a_stPlayerDrivingOptions[0] = g_a_stPlayerDrivingOptions[1] = stPlayerDrivingOptions{0, 1, 0, 0, 0};
    g_lNbRosterDrivers = 20;
    for (int32_t i = 0; i < NB_MAX_ROSTER_DRIVERS; ++i) {
      g_a_stRosterDrivers[i] = stRosterDriver{};
      g_a_stRosterDrivers[i].ulId = static_cast<uint32_t>(100 + i);
      std::snprintf(g_a_stRosterDrivers[i].szFirstName, 32, "first%d", i);
      std::snprintf(g_a_stRosterDrivers[i].szName, 32, "Last%d", i);
    }
    for (stGridSlot &s : g_a_stGridSlots) s = stGridSlot{nullptr, -1, C_ucGridEmpty, {}};
    g_a_stGridSlots[0] = stGridSlot{&g_a_stRosterDrivers[0], 8, C_ucGridHuman, {}};
    g_lPlayerGridSlot[0] = 0;
    g_lPlayerGridSlot[1] = 1;
    g_lNbHumans = 1;
    g_lNbComputerDrivers = 19;
    g_lNbCompetitors = 20;
    for (int32_t &l : g_a_lCustomDrivers) l = -1;
    m_a_stCircuits[0] = stCircuitDesc{1, "Korvanta ring", "Velmoria", "KORVANTA", 60, 0};
    m_a_stCircuits[1] = stCircuitDesc{2, "ovalia", "the plains", "Ovalia", 90, 0};
    for (stCircuitDesc *&p : g_a_p_stRaceCircuits) p = nullptr;
    g_a_p_stRaceCircuits[0] = &m_a_stCircuits[0];
    g_a_p_stRaceCircuits[1] = &m_a_stCircuits[1];
    g_lNbRaceCircuits = 2;
  }

  // Whether the race circuit list was rebuilt since the last call: a rebuild always sets
  // its count, which this leaves at -1.
  static bool fn_bRebuilt() {
    const bool bRebuilt = g_lNbRaceCircuits != -1;
    g_lNbRaceCircuits = -1;
    return bRebuilt;
  }

  // An object of kind T owned by the fixture, with the recording handlers.
  template <class T> T *fn_p_stMake(uint8_t ucKind, int32_t lId = 1) {
    auto p_st = std::make_shared<T>();
    *p_st = T{};
    p_st->eKind = ucKind;
    p_st->lId = lId;
    p_st->p_fnSetSelected = GMT_fn_vSetSelected;
    p_st->p_fnSetSelectable = GMT_fn_vSetSelectable;
    m_a_stObjects.push_back(p_st);
    return p_st.get();
  }
  stMenuRadioObject *fn_p_stRadio(bool bChosen) {
    stMenuRadioObject *p_st = fn_p_stMake<stMenuRadioObject>(eMenuKindRadio);
    p_st->bValidated = bChosen ? 1 : 0;
    return p_st;
  }
  stMenuStaticValueObject *fn_p_stValue(float fValue = 0) {
    stMenuStaticValueObject *p_st = fn_p_stMake<stMenuStaticValueObject>(eMenuKindStValue);
    m_a_szTexts.push_back(std::make_unique<char[]>(C_lMenuValueTextSize));
    p_st->szText = m_a_szTexts.back().get();
    p_st->szText[0] = '\0';
    p_st->fValue = fValue;
    return p_st;
  }
  // An INST.ST.OBJECT with those instance texts, the first current.
  stMenuInstanceObject *fn_p_stInstances(const std::vector<std::string> &a_sz) {
    stMenuInstanceObject *p_st = fn_p_stMake<stMenuInstanceObject>(eMenuKindInstStObject);
    auto p_a = std::make_shared<std::vector<stMenuInstance>>(a_sz.size());
    auto p_aP = std::make_shared<std::vector<stMenuInstance *>>();
    auto p_aText = std::make_shared<std::vector<std::string>>(a_sz);
    for (size_t i = 0; i < a_sz.size(); ++i) {
      (*p_a)[i] = stMenuInstance{};
      (*p_a)[i].szText = (*p_aText)[i].data();
      p_aP->push_back(&(*p_a)[i]);
    }
    p_st->lNbInstances = static_cast<int32_t>(a_sz.size());
    p_st->a_p_stInstance = p_aP->data();
    m_a_stObjects.insert(m_a_stObjects.end(), {p_a, p_aP, p_aText});
    return p_st;
  }
  // A LISTBOX with those line texts, none current.
  stMenuListBoxObject *fn_p_stList(const std::vector<std::string> &a_sz) {
    stMenuListBoxObject *p_st = fn_p_stMake<stMenuListBoxObject>(eMenuKindListBox);
    auto p_a = std::make_shared<std::vector<stMenuListLine>>(a_sz.size());
    auto p_aP = std::make_shared<std::vector<stMenuListLine *>>();
    auto p_aText = std::make_shared<std::vector<std::string>>(a_sz);
    for (size_t i = 0; i < a_sz.size(); ++i) {
      (*p_a)[i] = stMenuListLine{};
      (*p_a)[i].szText = (*p_aText)[i].data();
      p_aP->push_back(&(*p_a)[i]);
    }
    p_st->lNbLines = static_cast<int32_t>(a_sz.size());
    p_st->lCurrent = -1;
    p_st->a_p_stLine = p_aP->data();
    m_a_stObjects.insert(m_a_stObjects.end(), {p_a, p_aP, p_aText});
    return p_st;
  }
  // An area with that id on the page.
  stMenuArea *fn_p_stAddArea(int32_t lId, int32_t lActive = 1) {
    auto p_st = std::make_unique<stMenuArea>();
    *p_st = stMenuArea{};
    p_st->lId = lId;
    p_st->lActive = lActive;
    m_a_p_stAreas.push_back(p_st.get());
    m_a_stAreaStore.push_back(std::move(p_st));
    m_stPage.lNbAreas = static_cast<int32_t>(m_a_p_stAreas.size());
    m_stPage.a_p_stAreas = m_a_p_stAreas.data();
    return m_a_p_stAreas.back();
  }
  static std::string fn_szText(const stMenuObject *p_st) { return p_st->szText ? p_st->szText : "<null>"; }

  std::string m_szFolder;
  stMenuPage m_stPage{};
  stCircuitDesc m_a_stCircuits[2]{};
  std::vector<stMenuArea *> m_a_p_stAreas;
  std::vector<std::unique_ptr<stMenuArea>> m_a_stAreaStore;
  std::vector<std::shared_ptr<void>> m_a_stObjects;
  std::vector<std::unique_ptr<char[]>> m_a_szTexts;
};
