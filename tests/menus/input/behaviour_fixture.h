// Objects of the pointable kinds made by hand on a page of two areas, with their handlers
// installed as the constructors install them, their sounds off and action lists that
// write which event ran for which object into a log.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/erm.h"
#include "menus/menu_behaviour.h"
#include "menus/menu_engine.h"
#include "menus/menu_pointer.h"
#include "menus/menu_action.h"
#include "menus/menu_ops.h"

inline std::vector<std::string> g_aEventLog;

#define ZARN_EVENT_RECORDER(NAME)                                                                                      \
  inline void fn_vOn##NAME(stMenuObject *p_st) { g_aEventLog.push_back(#NAME " " + std::to_string(p_st->lId)); }
ZARN_EVENT_RECORDER(Validate)
ZARN_EVENT_RECORDER(Invalidate)
ZARN_EVENT_RECORDER(Drag)
ZARN_EVENT_RECORDER(Change)
ZARN_EVENT_RECORDER(BeginEdit)
ZARN_EVENT_RECORDER(EndEdit)
ZARN_EVENT_RECORDER(TextChange)
#undef ZARN_EVENT_RECORDER

class MenuBehaviourTest : public ::testing::Test {
protected:
  void SetUp() override {
    Menu_fn_vCreateMemoryBlocks();
    Menu_fn_vResetState();
    g_ucMenuExitCode = 0;
    g_lMenuNbPageHistory = 0;
    g_bMenuCapture = false;
    g_p_stMenuCaptureObject = nullptr;
    g_aEventLog.clear();
    for (int i = 0; i < 3; ++i) Erm_fn_vClearError(ERM_C_ulOwnerGame);
    for (int32_t a = 0; a < 2; ++a) {
      m_a_stArea[a] = stMenuArea{};
      m_a_stArea[a].lId = a + 1;
      m_a_stArea[a].lActive = a == 0 ? 1 : 0;
      m_a_stArea[a].a_p_stObjects = m_a_p_stObjects[a];
      m_a_p_stAreas[a] = &m_a_stArea[a];
    }
    m_stPage = stMenuPage{};
    m_stPage.lPageId = 1;
    m_stPage.lNbAreas = 2;
    m_stPage.a_p_stAreas = m_a_p_stAreas;
    g_p_stMenuCurrentPage = &m_stPage;
  }
  void TearDown() override {
    g_p_stMenuCurrentPage = nullptr;
    g_bMenuCapture = false;
    g_p_stMenuCaptureObject = nullptr;
    Menu_fn_vResetState();
    g_lMenuNbPageHistory = 0;
    g_aEventLog.clear();
    for (int i = 0; i < 3; ++i) Erm_fn_vClearError(ERM_C_ulOwnerGame);
  }

  // A new object of the kind in area 0 (or the area given), handlers installed.
  template <class T> T *fn_p_stAdd(uint8_t ucKind, int32_t lId, int32_t lArea = 0) {
    auto p_st = std::make_shared<T>();
    m_a_pKeep.push_back(p_st);
    p_st->eKind = ucKind;
    p_st->lId = lId;
    p_st->lSoundSelect = p_st->lSoundValidate = -1;
    p_st->stText = stMenuGraphicSlot{nullptr, -1};
    std::fill(p_st->a_lNeighbour, p_st->a_lNeighbour + 4, -1);
    Menu_fn_vInstallObjectHandlers(p_st.get());
    stMenuArea &stArea = m_a_stArea[lArea];
    m_a_p_stObjects[lArea][stArea.lNbObjects++] = p_st.get();
    return p_st.get();
  }
  // A list of one Call action of that recorder.
  stMenuActionList fn_stList(tdpfnMenuFunction p_fn) {
    auto p_stAction = std::make_shared<stMenuAction>();
    m_a_pKeep.push_back(p_stAction);
    p_stAction->ucVerb = eMenuVerbCall;
    p_stAction->p_fnCall = p_fn;
    return stMenuActionList{1, p_stAction.get()};
  }
  static std::string fn_szEvent(const char *szName, int32_t lId) {
    return std::string(szName) + " " + std::to_string(lId);
  }

  stMenuPage m_stPage{};
  stMenuArea m_a_stArea[2]{};
  stMenuArea *m_a_p_stAreas[2]{};
  stMenuObject *m_a_p_stObjects[2][16]{};
  std::vector<std::shared_ptr<void>> m_a_pKeep;
};
