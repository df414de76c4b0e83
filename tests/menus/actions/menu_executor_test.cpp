// The action executor: each verb on a hand-made page of objects, the warnings for missing
// areas and objects, the scrolling of texts, the zero divisors, and the page changes on a
// built page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/erm.h"
#include "menus/menu_engine.h"
#include "menus/menu_executor.h"
#include "menus/menu_kinds.h"
#include "menus/menu_scene.h"
#include "menus/menu_services.h"
#include "menus/menu_text.h"
#include "tests/menus/engine/engine_fixture.h"

namespace {

int32_t s_lCalls;
stMenuObject *s_p_stCalledWith;
void fn_vCount(stMenuObject *p_stObject) {
  ++s_lCalls;
  s_p_stCalledWith = p_stObject;
}

int32_t s_lSelectable = -1, s_lSelected = -1;
void fn_vSetSelectable(stMenuObject *, int32_t lFlag) { s_lSelectable = lFlag; }
void fn_vSetSelected(stMenuObject *, int32_t lFlag) { s_lSelected = lFlag; }

uint16_t fn_uwLastWarning() { return Erm_fn_uwGetLastError(g_ucMenuScriptModuleId, ERM_C_ulOwnerGame); }
void fn_vClearWarnings() {
  for (int i = 0; i < 3; ++i) Erm_fn_vClearError(ERM_C_ulOwnerGame);
}

stMenuAction fn_stAction(uint8_t ucVerb, int32_t l0 = 0, int32_t l1 = 0, int32_t l2 = 0,
                         tdpfnMenuFunction p_fn = nullptr) {
  return stMenuAction{ucVerb, {l0, l1, l2}, p_fn};
}

// Page 7: area 1 holds an ST.VALUE (10), a GO (11), an INST.ST.OBJECT (12), a LISTBOX
// (13), a SCROLLTXT (14), a SLIDER (15) and a CHECK (16); area 2, inactive, an ACTION (20).
class MenuExecutor : public ::testing::Test {
protected:
  void SetUp() override {
    Menu_fn_vCreateMemoryBlocks();
    fn_vClearWarnings();
    s_lCalls = 0;
    s_p_stCalledWith = nullptr;
    s_lSelectable = s_lSelected = -1;
    g_ucMenuExitCode = 0;
    fn_vHeader(&m_stValue, eMenuKindStValue, 10);
    m_stValue.fMin = 0.0f;
    m_stValue.fMax = 10.0f;
    m_stValue.fValue = 9.5f;
    m_stValue.lPrecision = 2;
    m_stValue.szText = m_szValueText;
    fn_vHeader(&m_stGo, eMenuKindGo, 11);
    m_stGo.lTargetPage = 5;
    fn_vHeader(&m_stInst, eMenuKindInstStObject, 12);
    m_stInst.lNbInstances = 4;
    m_stInst.lCurrent = 2;
    fn_vHeader(&m_stList, eMenuKindListBox, 13);
    m_stList.lNbLines = 10;
    m_stList.lNbColumns = 2;
    m_stList.lNbRows = 3;
    m_stList.lTopRow = 1;
    m_stList.lCurrent = 3;
    fn_vHeader(&m_stText, eMenuKindScrollText, 14);
    m_stText.bWordWrap = 1;
    m_stText.lScrollParam = 8;
    m_stText.fScrollSpeed = 0.5f;
    // A laid-out text 210 pixels high in a box 10 high: a range of 200.
    fn_vRectangle(m_a8_fExtent, 0.0f, 0.0f, 100.0f, 210.0f);
    fn_vRectangle(m_a8_fBox, 0.0f, 0.0f, 100.0f, 10.0f);
    m_stTextRecord.a8_fExtent = m_a8_fExtent;
    m_stTextRecord.a8_fBox = m_a8_fBox;
    m_stText2D.ucKind = C_ucMenu2DText;
    m_stText2D.p_vData = &m_stTextRecord;
    m_stText.stText.p_st2D = &m_stText2D;
    fn_vHeader(&m_stSlider, eMenuKindSlider, 15);
    m_stSlider.bVertical = 1;
    m_stSlider.fTrackEndY = 100.0f;
    m_stSlider.fKnobY = 50.0f;
    fn_vHeader(&m_stCheck, eMenuKindCheck, 16);
    m_stCheck.p_fnSetSelectable = fn_vSetSelectable;
    m_stCheck.p_fnSetSelected = fn_vSetSelected;
    fn_vHeader(&m_stAction, eMenuKindAction, 20);
    m_a_p_stArea1[0] = &m_stValue;
    m_a_p_stArea1[1] = &m_stGo;
    m_a_p_stArea1[2] = &m_stInst;
    m_a_p_stArea1[3] = &m_stList;
    m_a_p_stArea1[4] = &m_stText;
    m_a_p_stArea1[5] = &m_stSlider;
    m_a_p_stArea1[6] = &m_stCheck;
    m_a_p_stArea2[0] = &m_stAction;
    m_stArea1 = stMenuArea{};
    m_stArea1.lActive = 1;
    m_stArea1.lId = 1;
    m_stArea1.lNbObjects = 7;
    m_stArea1.a_p_stObjects = m_a_p_stArea1;
    m_stArea2 = stMenuArea{};
    m_stArea2.lId = 2;
    m_stArea2.lNbObjects = 1;
    m_stArea2.a_p_stObjects = m_a_p_stArea2;
    m_a_p_stAreas[0] = &m_stArea1;
    m_a_p_stAreas[1] = &m_stArea2;
    m_stPage = stMenuPage{};
    m_stPage.lPageId = 7;
    m_stPage.lNbAreas = 2;
    m_stPage.a_p_stAreas = m_a_p_stAreas;
    g_p_stMenuCurrentPage = &m_stPage;
  }
  void TearDown() override {
    g_p_stMenuCurrentPage = nullptr;
    g_p_stMenuToggleObject = nullptr;
    g_ucMenuExitCode = 0;
    fn_vClearWarnings();
  }
  static void fn_vHeader(stMenuObject *p_st, uint8_t ucKind, int32_t lId) {
    p_st->eKind = ucKind;
    p_st->lId = lId;
  }
  static void fn_vRectangle(float *a8_f, float fLeft, float fTop, float fRight, float fBottom) {
    const float a8[8] = {fLeft, fTop, fRight, fTop, fRight, fBottom, fLeft, fBottom};
    std::memcpy(a8_f, a8, sizeof a8);
  }
  void fn_vRun(const stMenuAction &stAction, stMenuObject *p_stActing = nullptr) {
    Menu_fn_vExecuteAction(&stAction, p_stActing != nullptr ? p_stActing : &m_stAction);
  }

  stMenuStaticValueObject m_stValue{};
  char m_szValueText[C_lMenuValueTextSize] = {};
  stMenuGoObject m_stGo{};
  stMenuInstanceObject m_stInst{};
  stMenuListBoxObject m_stList{};
  stMenuScrollTextObject m_stText{};
  float m_a8_fExtent[8] = {}, m_a8_fBox[8] = {};
  stMenuText m_stTextRecord{};
  stMenu2DObject m_stText2D{};
  stMenuSliderObject m_stSlider{};
  stMenuCheckObject m_stCheck{};
  stMenuActionObject m_stAction{};
  stMenuObject *m_a_p_stArea1[7] = {};
  stMenuObject *m_a_p_stArea2[1] = {};
  stMenuArea m_stArea1{}, m_stArea2{};
  stMenuArea *m_a_p_stAreas[2] = {};
  stMenuPage m_stPage{};
};

TEST_F(MenuExecutor, InstancesValuesAndListsThroughTheirVerbs) {
  // ChangeObjectInstance to the count changes nothing; within the instances it applies.
  fn_vRun(fn_stAction(eMenuVerbChangeObjectInstance, 12, 1, 4));
  EXPECT_EQ(m_stInst.lCurrent, 2);
  fn_vRun(fn_stAction(eMenuVerbIncrementObjectInstance, 12, 1, 5));
  EXPECT_EQ(m_stInst.lCurrent, 3);
  fn_vRun(fn_stAction(eMenuVerbChangeObjectInstance, 12, 1, 0));
  EXPECT_EQ(m_stInst.lCurrent, 0);
  // SyncObjectInstance takes the acting LISTBOX's current line, clamped; an acting object
  // with no current instance changes nothing.
  m_stList.lCurrent = 9;
  fn_vRun(fn_stAction(eMenuVerbSyncObjectInstance, 12, 1), &m_stList);
  EXPECT_EQ(m_stInst.lCurrent, 3);
  m_stList.lCurrent = -1;
  fn_vRun(fn_stAction(eMenuVerbSyncObjectInstance, 12, 1), &m_stList);
  fn_vRun(fn_stAction(eMenuVerbSyncObjectInstance, 12, 1), &m_stValue);
  EXPECT_EQ(m_stInst.lCurrent, 3);
  // IncrementValue: clamped, printed with the object's decimals.
  fn_vRun(fn_stAction(eMenuVerbIncrementValue, 10, 1, 1));
  EXPECT_EQ(m_stValue.fValue, 10.0f);
  EXPECT_STREQ(m_szValueText, "10.00");
  fn_vRun(fn_stAction(eMenuVerbIncrementValue, 10, 1, -20));
  EXPECT_EQ(m_stValue.fValue, 0.0f);
  EXPECT_STREQ(m_szValueText, "0.00");
  EXPECT_EQ(fn_uwLastWarning(), 0);
  // ScrollList: 10 lines in 2 columns are 5 rows; from row 1, +1 gives 2, +2 is refused.
  fn_vRun(fn_stAction(eMenuVerbScrollList, 13, 1, 2));
  EXPECT_EQ(m_stList.lTopRow, 1);
  fn_vRun(fn_stAction(eMenuVerbScrollList, 13, 1, 1));
  EXPECT_EQ(m_stList.lTopRow, 2);
  EXPECT_EQ(m_stList.lNbShown, 6);
  // SyncScrollList from a vertical slider at 0.5 over 5 rows: row 2.
  m_stList.lTopRow = 0;
  fn_vRun(fn_stAction(eMenuVerbSyncScrollList, 13, 1), &m_stSlider);
  EXPECT_EQ(m_stList.lTopRow, 2);
  // SyncValue and SyncSlider.
  m_stValue.fMax = 10.0f;
  fn_vRun(fn_stAction(eMenuVerbSyncValue, 10, 1), &m_stSlider);
  EXPECT_FLOAT_EQ(m_stValue.fValue, 5.0f);
  m_stValue.fValue = 2.5f;
  fn_vRun(fn_stAction(eMenuVerbSyncSlider, 15, 1), &m_stValue);
  EXPECT_FLOAT_EQ(m_stSlider.fKnobY, 25.0f);
}

TEST_F(MenuExecutor, WrongKindsAndMissingTargetsWarnAndTheListGoesOn) {
  struct stCase {
    const char *szWhat;
    stMenuAction stAction;
    uint16_t uwWarning;
  } a_stCases[] = {
      {"IncrementValue on a GO", fn_stAction(eMenuVerbIncrementValue, 11, 1, 1), C_uwMenuErrWrongKind},
      {"IncrementValue, no area", fn_stAction(eMenuVerbIncrementValue, 10, 99, 1), C_uwMenuErrNoObject},
      {"IncrementValue, no object", fn_stAction(eMenuVerbIncrementValue, 55, 1, 1), C_uwMenuErrNoObject},
      {"ChangeObjectInstance, no area", fn_stAction(eMenuVerbChangeObjectInstance, 12, 99, 0), C_uwMenuErrNoArea},
      {"ScrollList, no object", fn_stAction(eMenuVerbScrollList, 55, 1, 1), C_uwMenuErrNoObject},
      {"ChangeObjectInstance on a GO", fn_stAction(eMenuVerbChangeObjectInstance, 11, 1, 0), C_uwMenuErrWrongKind},
      {"ActivateArea, no area", fn_stAction(eMenuVerbActivateArea, 99, 1), C_uwMenuErrNoArea},
      {"RemoteCall, no area", fn_stAction(eMenuVerbRemoteCall, 0, 16, 99, fn_vCount), C_uwMenuErrNoArea},
      {"SetGoTo, object in the other area", fn_stAction(eMenuVerbSetGoTo, 11, 2, 3), C_uwMenuErrNoObject},
  };
  for (const stCase &st : a_stCases) {
    SCOPED_TRACE(st.szWhat);
    fn_vClearWarnings();
    // The faulty action, then one that must still run.
    stMenuAction a_stList[2] = {st.stAction, fn_stAction(eMenuVerbCall, 0, 0, 0, fn_vCount)};
    const stMenuActionList stList{2, a_stList};
    s_lCalls = 0;
    Menu_fn_vRunActionList(&stList, &m_stAction);
    EXPECT_EQ(fn_uwLastWarning(), st.uwWarning);
    EXPECT_EQ(s_lCalls, 1);
    EXPECT_EQ(s_p_stCalledWith, &m_stAction);
  }
  // Nothing was changed by them.
  EXPECT_EQ(m_stValue.fValue, 9.5f);
  EXPECT_EQ(m_stInst.lCurrent, 2);
  EXPECT_EQ(m_stList.lTopRow, 1);
  EXPECT_EQ(m_stGo.lTargetPage, 5);
  EXPECT_EQ(m_stArea2.lActive, 0);
}

TEST_F(MenuExecutor, StatesAreasCallsAndTargets) {
  g_p_stMenuToggleObject = &m_stCheck;
  fn_vRun(fn_stAction(eMenuVerbActivateObject, 16, 1, 0));
  EXPECT_EQ(s_lSelectable, 0);
  fn_vRun(fn_stAction(eMenuVerbValidateObject, 16, 1, 1));
  EXPECT_EQ(s_lSelected, 1);
  EXPECT_EQ(g_p_stMenuToggleObject, nullptr);
  fn_vRun(fn_stAction(eMenuVerbActivateArea, 2, 1));
  EXPECT_EQ(m_stArea2.lActive, 1);
  fn_vRun(fn_stAction(eMenuVerbSetGoTo, 11, 1, 9));
  EXPECT_EQ(m_stGo.lTargetPage, 9);
  // Call runs for the acting object, RemoteCall for its target; a null function nothing.
  fn_vRun(fn_stAction(eMenuVerbCall, 0, 0, 0, fn_vCount), &m_stList);
  EXPECT_EQ(s_p_stCalledWith, &m_stList);
  fn_vRun(fn_stAction(eMenuVerbRemoteCall, 0, 16, 1, fn_vCount));
  EXPECT_EQ(s_p_stCalledWith, &m_stCheck);
  fn_vRun(fn_stAction(eMenuVerbCall));
  fn_vRun(fn_stAction(eMenuVerbRemoteCall, 0, 16, 1));
  EXPECT_EQ(s_lCalls, 2);
  // GoTo the current page, Exit 0 and 4: nothing. A null action or acting object, a verb
  // outside 1..19: nothing.
  fn_vRun(fn_stAction(eMenuVerbGoTo, 7));
  fn_vRun(fn_stAction(eMenuVerbExit, 0));
  fn_vRun(fn_stAction(eMenuVerbExit, 4));
  EXPECT_EQ(g_p_stMenuCurrentPage, &m_stPage);
  EXPECT_EQ(g_ucMenuExitCode, 0);
  const stMenuAction stCall = fn_stAction(eMenuVerbCall, 0, 0, 0, fn_vCount);
  Menu_fn_vExecuteAction(nullptr, &m_stAction);
  Menu_fn_vExecuteAction(&stCall, nullptr);
  for (uint8_t ucVerb : {uint8_t{0}, uint8_t{20}, uint8_t{255}}) fn_vRun(fn_stAction(ucVerb, 0, 0, 0, fn_vCount));
  EXPECT_EQ(s_lCalls, 2);
  EXPECT_EQ(fn_uwLastWarning(), 0);
}

TEST_F(MenuExecutor, ScrollTextMovesThePositionAndTheText) {
  // +10 pixels over a range of 200: the position moves by 0.05, the text down by 10.
  fn_vRun(fn_stAction(eMenuVerbScrollText, 14, 1, 10));
  EXPECT_FLOAT_EQ(m_stText.fScrollSpeed, 0.55f);
  EXPECT_EQ(m_a8_fExtent[1], 10.0f);
  EXPECT_EQ(m_a8_fExtent[5], 220.0f);
  EXPECT_EQ(m_a8_fBox[1], 0.0f);
  // The position stays within 0..1 (below 0.001 is 0); the text moves all the same.
  m_stText.fScrollSpeed = 0.99f;
  fn_vRun(fn_stAction(eMenuVerbScrollText, 14, 1, 10));
  EXPECT_EQ(m_stText.fScrollSpeed, 1.0f);
  m_stText.fScrollSpeed = 0.0505f;
  fn_vRun(fn_stAction(eMenuVerbScrollText, 14, 1, -10));
  EXPECT_EQ(m_stText.fScrollSpeed, 0.0f);
  EXPECT_EQ(m_a8_fExtent[1], 10.0f);
  // A drag of 10 pixels over a track of 100: the position goes back by 0.1, the text by
  // whole line steps of 8 (old 100 -> 96, new 80 -> 80: 16 pixels).
  m_stText.fScrollSpeed = 0.5f;
  m_stSlider.lDragDelta = 10;
  fn_vRun(fn_stAction(eMenuVerbScrollText, 14, 1, 999), &m_stSlider);
  EXPECT_FLOAT_EQ(m_stText.fScrollSpeed, 0.4f);
  EXPECT_EQ(m_a8_fExtent[1], 26.0f);
  // A horizontal text: range = widths + 1 (101 - 51 + 1 = 51).
  m_stText.bWordWrap = 0;
  fn_vRectangle(m_a8_fExtent, 0.0f, 0.0f, 100.0f, 10.0f);
  fn_vRectangle(m_a8_fBox, 0.0f, 0.0f, 50.0f, 10.0f);
  m_stText.fScrollSpeed = 0.0f;
  fn_vRun(fn_stAction(eMenuVerbScrollText, 14, 1, 51));
  EXPECT_FLOAT_EQ(m_stText.fScrollSpeed, 1.0f);
  EXPECT_EQ(m_a8_fExtent[0], 51.0f);
  EXPECT_EQ(m_a8_fExtent[1], 0.0f);
  // Other kinds are ignored without a warning.
  fn_vRun(fn_stAction(eMenuVerbScrollText, 13, 1, 10));
  EXPECT_EQ(fn_uwLastWarning(), 0);
}

TEST_F(MenuExecutor, ZeroDivisorsChangeNothingAndLeaveNoNaN) {
  // A text whose extent equals its box: no range.
  fn_vRectangle(m_a8_fExtent, 0.0f, 0.0f, 100.0f, 10.0f);
  fn_vRectangle(m_a8_fBox, 0.0f, 0.0f, 100.0f, 10.0f);
  fn_vRun(fn_stAction(eMenuVerbScrollText, 14, 1, 10));
  EXPECT_EQ(m_stText.fScrollSpeed, 0.5f);
  EXPECT_EQ(m_a8_fExtent[1], 0.0f);
  fn_vRun(fn_stAction(eMenuVerbSyncScrollText, 14, 1), &m_stSlider);
  fn_vRun(fn_stAction(eMenuVerbSyncSlider, 15, 1), &m_stText);
  // A track of length 0: the drag and the couplings move nothing.
  m_stSlider.fTrackEndY = 0.0f;
  m_stSlider.lDragDelta = 10;
  fn_vRectangle(m_a8_fExtent, 0.0f, 0.0f, 100.0f, 210.0f);
  fn_vRun(fn_stAction(eMenuVerbScrollText, 14, 1, 10), &m_stSlider);
  EXPECT_EQ(m_stText.fScrollSpeed, 0.5f);
  EXPECT_EQ(m_a8_fExtent[1], 0.0f);
  fn_vRun(fn_stAction(eMenuVerbSyncValue, 10, 1), &m_stSlider);
  fn_vRun(fn_stAction(eMenuVerbSyncScrollList, 13, 1), &m_stSlider);
  // A line step of 0: the drag moves by whole pixels.
  m_stSlider.fTrackEndY = 100.0f;
  m_stText.lScrollParam = 0;
  fn_vRun(fn_stAction(eMenuVerbScrollText, 14, 1, 0), &m_stSlider);
  EXPECT_FLOAT_EQ(m_stText.fScrollSpeed, 0.4f);
  EXPECT_EQ(m_a8_fExtent[1], 20.0f);
  // A single-row list and an empty value range to set the slider from.
  m_stList.lNbLines = 2;
  fn_vRun(fn_stAction(eMenuVerbSyncSlider, 15, 1), &m_stList);
  m_stValue.fMax = m_stValue.fMin;
  fn_vRun(fn_stAction(eMenuVerbSyncSlider, 15, 1), &m_stValue);
  for (float f : {m_stSlider.fKnobX, m_stSlider.fKnobY, m_stValue.fValue, m_stText.fScrollSpeed, m_a8_fExtent[0],
                  m_a8_fExtent[1], m_a8_fExtent[5]})
    EXPECT_FALSE(std::isnan(f));
  EXPECT_EQ(m_stSlider.fKnobY, 50.0f);
  EXPECT_EQ(m_stValue.fValue, 9.5f);
}

// Page changes on the menus of a started run.
class MenuExecutorPages : public MenuEngineTest {
protected:
  void SetUp() override {
    MenuEngineTest::SetUp();
    fn_vWriteMenus();
    ASSERT_TRUE(fn_bStart());
    ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
  }
  void TearDown() override { MenuEngineTest::TearDown(); }
  // The ACTION "Race" of the first area.
  static stMenuObject *fn_p_stActing() { return g_p_stMenuCurrentPage->a_p_stAreas[0]->a_p_stObjects[0]; }
};

TEST_F(MenuExecutorPages, GoToGoBackAndExitChangeThePageAndEndTheList) {
  s_lCalls = 0;
  stMenuAction a_stList[2] = {fn_stAction(eMenuVerbGoTo, 2), fn_stAction(eMenuVerbCall, 0, 0, 0, fn_vCount)};
  stMenuActionList stList{2, a_stList};
  Menu_fn_vRunActionList(&stList, fn_p_stActing());
  ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
  EXPECT_EQ(g_p_stMenuCurrentPage->lPageId, 2);
  EXPECT_EQ(s_lCalls, 0);
  // Back to page 1 from the history.
  stMenuObject *p_stOnPage2 = g_p_stMenuCurrentPage->a_p_stAreas[0]->a_p_stObjects[0];
  const stMenuAction stBack = fn_stAction(eMenuVerbGoBack);
  Menu_fn_vExecuteAction(&stBack, p_stOnPage2);
  ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
  EXPECT_EQ(g_p_stMenuCurrentPage->lPageId, 1);
  // The current page, then a page that does not exist (exit code 2): the page stays and
  // the list goes on.
  stMenuAction a_stStay[3] = {fn_stAction(eMenuVerbGoTo, 1), fn_stAction(eMenuVerbGoTo, 99),
                              fn_stAction(eMenuVerbCall, 0, 0, 0, fn_vCount)};
  stList = {3, a_stStay};
  stMenuPage *p_stPage1 = g_p_stMenuCurrentPage;
  Menu_fn_vRunActionList(&stList, fn_p_stActing());
  EXPECT_EQ(g_p_stMenuCurrentPage, p_stPage1);
  EXPECT_EQ(g_ucMenuExitCode, 2);
  EXPECT_EQ(s_lCalls, 1);
  g_ucMenuExitCode = 0;
  // Exit 3 ends the run.
  const stMenuAction stExit = fn_stAction(eMenuVerbExit, 3);
  Menu_fn_vExecuteAction(&stExit, fn_p_stActing());
  EXPECT_EQ(g_ucMenuExitCode, 3);
  EXPECT_EQ(g_p_stMenuCurrentPage, nullptr);
}

} // namespace
