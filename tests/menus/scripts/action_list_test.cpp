// Action lines become action records; a list runs in order and stops with its page.
#include <string>

#include "menus/menu_action.h"
#include "menus/menu_object.h"
#include "menus/menu_script_reader.h"
#include "tests/menus/scripts/menu_fixture.h"

namespace {

// Checks three steps of the action code: a verb with its operand texts becomes a stMenuAction
// record, a list of records is run, and text event lines size and fill the list of a check
// description. The run test counts calls through s_lCallsA of the fixture and s_lPageChanges here.
// Both are static and outlive a test, so a test that reads them sets them to 0 first.
struct stLineCase {
  const char *szVerb;
  const char *a_szOperand[3];
  uint8_t ucVerb;
  int32_t a_lOperand[3];
};

TEST_F(MenuScriptTest, ActionLinesBecomeRecords) {
  // Verbs match whatever their case. An operand is read as a number up to the first character that
  // does not fit: " 1" gives 1, "+5x" gives 5, "abc" and a null pointer give 0. RemoteCall's first
  // operand is a name, so its number stays 0.
  const stLineCase a_stCases[] = {
      {"goto", {"7", nullptr, nullptr}, eMenuVerbGoTo, {7, 0, 0}},
      {"SyncValue", {"4", "2", nullptr}, eMenuVerbSyncValue, {4, 2, 0}},
      {"INCREMENTVALUE", {"3", "-2", "+5x"}, eMenuVerbIncrementValue, {3, -2, 5}},
      {"ActivateArea", {"9", "1", nullptr}, eMenuVerbActivateArea, {9, 1, 0}},
      {"SetGoTo", {" 1", "2", "abc"}, eMenuVerbSetGoTo, {1, 2, 0}},
      {"GoBack", {nullptr, nullptr, nullptr}, eMenuVerbGoBack, {0, 0, 0}},
      {"exit", {"3", nullptr, nullptr}, eMenuVerbExit, {3, 0, 0}},
      {"RemoteCall", {"SetEasy", "12", "4"}, eMenuVerbRemoteCall, {0, 12, 4}},
      {"Jump", {"1", "2", "3"}, eMenuVerbNone, {0, 0, 0}},
  };
  for (const stLineCase &st : a_stCases) {
    SCOPED_TRACE(st.szVerb);
    stMenuAction stAction{};
    Menu_fn_vReadActionLine(&stAction, st.szVerb, st.a_szOperand);
    EXPECT_EQ(stAction.ucVerb, st.ucVerb);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(stAction.a_lOperand[i], st.a_lOperand[i]) << i;
  }
  // Call keeps the dictionary's function, null for a name it lacks; an unknown verb changes nothing.
  stMenuAction stAction{};
  const char *a_szCall[3] = {"SetVolume", nullptr, nullptr};
  Menu_fn_vReadActionLine(&stAction, "Call", a_szCall);
  EXPECT_EQ(stAction.ucVerb, eMenuVerbCall);
  EXPECT_EQ(stAction.p_fnCall, &fn_vFunctionB);
  EXPECT_EQ(stAction.a_lOperand[0], 0);
  const char *a_szNone[3] = {"NoSuchFunction", nullptr, nullptr};
  // The record still holds fn_vFunctionB from the call above, so the null proves that a failed
  // lookup overwrites the pointer.
  Menu_fn_vReadActionLine(&stAction, "call", a_szNone);
  EXPECT_EQ(stAction.p_fnCall, nullptr);
  // A verb other than None is set first, or an unknown verb that cleared the record would go
  // unnoticed. "Scroll" is only the beginning of a known verb and must not match it.
  stAction.ucVerb = eMenuVerbScrollList;
  Menu_fn_vReadActionLine(&stAction, "Scroll", a_szNone);
  EXPECT_EQ(stAction.ucVerb, eMenuVerbScrollList);
  // Verb numbers run from 1 to C_lMenuNbVerbs inclusive, and each name must lead back to its own
  // number.
  for (int32_t v = 1; v <= C_lMenuNbVerbs; ++v)
    EXPECT_EQ(Menu_fn_ucFindVerb(Menu_fn_szVerbName(static_cast<uint8_t>(v))), v);
}

int32_t s_lPageChanges = 0;
// Raising the page serial is all it takes for a running list to see its page as gone; no page is
// really changed here.
void fn_vLeavePage(stMenuObject *) {
  ++g_ulMenuPageSerial;
  ++s_lPageChanges;
}

TEST_F(MenuScriptTest, AListStopsWhenItsPageGoes) {
  stMenuObject stActing{};
  s_lCallsA = 0;
  s_lPageChanges = 0;
  // A Call whose function leaves the page ends the list; one that does not, not.
  stMenuAction a_st[3] = {stMenuAction{eMenuVerbCall, {0, 0, 0}, fn_vFunctionA},
                          stMenuAction{eMenuVerbCall, {0, 0, 0}, fn_vFunctionA},
                          stMenuAction{eMenuVerbCall, {0, 0, 0}, fn_vLeavePage}};
  // The list points at a_st, so entries changed below count in the next run.
  stMenuActionList stList{3, a_st};
  Menu_fn_vRunActionList(&stList, &stActing);
  EXPECT_EQ(s_lCallsA, 2);
  EXPECT_EQ(s_lPageChanges, 1);
  // The third record leaves the page too: a run that went on after the first would bring
  // s_lPageChanges to 3 instead of 2.
  a_st[0].p_fnCall = fn_vLeavePage;
  Menu_fn_vRunActionList(&stList, &stActing);
  EXPECT_EQ(s_lCallsA, 2);
  EXPECT_EQ(s_lPageChanges, 2);
  // An Exit whose code is ignored keeps the page: the list goes on.
  a_st[0] = stMenuAction{eMenuVerbExit, {0, 0, 0}, nullptr};
  a_st[1].p_fnCall = fn_vFunctionA;
  Menu_fn_vRunActionList(&stList, &stActing);
  EXPECT_EQ(s_lCallsA, 3);
  EXPECT_EQ(s_lPageChanges, 3);
  // A count of 0 or less runs nothing.
  a_st[0] = stMenuAction{eMenuVerbCall, {0, 0, 0}, fn_vFunctionA};
  stList.lNbActions = 0;
  Menu_fn_vRunActionList(&stList, &stActing);
  stList.lNbActions = -3;
  Menu_fn_vRunActionList(&stList, &stActing);
  EXPECT_EQ(s_lCallsA, 3);
  EXPECT_EQ(s_lPageChanges, 3);
}

} // namespace

namespace {

TEST_F(MenuScriptTest, TheTextFormOfActionLines) {
  stMenuCheckDesc stCheck{};
  stCheck.stCommon.ucKind = eMenuKindCheck;
  const char *a_szCount[1] = {"2"};
  // The count line comes first because it gives the list its array, which the Action lines then
  // fill.
  Menu_fn_lReadTextEventLine(&stCheck.stCommon, "NbAction", a_szCount, 1, eMenuKindCheck, eMenuEventOnInvalidate);
  ASSERT_EQ(stCheck.stOnInvalidate.lNbActions, 2);
  ASSERT_NE(stCheck.stOnInvalidate.p_stActions, nullptr);
  // The values are the record's index counted from 0, the verb, then its three operands.
  const char *a_szLine[5] = {"1", "scrolllist", "4", "2", "-1"};
  Menu_fn_lReadTextEventLine(&stCheck.stCommon, "Action", a_szLine, 5, eMenuKindCheck, eMenuEventOnInvalidate);
  EXPECT_EQ(stCheck.stOnInvalidate.p_stActions[1].ucVerb, eMenuVerbScrollList);
  EXPECT_EQ(stCheck.stOnInvalidate.p_stActions[1].a_lOperand[2], -1);
  // An index beyond the list, a pair the kind lacks: nothing written.
  const char *a_szBeyond[3] = {"2", "GoTo", "5"};
  Menu_fn_lReadTextEventLine(&stCheck.stCommon, "Action", a_szBeyond, 3, eMenuKindCheck, eMenuEventOnInvalidate);
  Menu_fn_lReadTextEventLine(&stCheck.stCommon, "NbActions", a_szCount, 1, eMenuKindCheck, eMenuEventOnDrag);
  EXPECT_EQ(stCheck.stOnValidate.lNbActions, 0);
  // Entry 0 was never named by a line, so it still has the verb None.
  EXPECT_EQ(stCheck.stOnInvalidate.p_stActions[0].ucVerb, eMenuVerbNone);
}

} // namespace
