// Action lists: the text form of the lines into the lists of a description, and the copy
// of one event's list from a loaded description for a run-time object.
#include <string>

#include "core/erm.h"
#include "menus/menu_action_lists.h"
#include "menus/menu_script_access.h"
#include "tests/menus/scripts/menu_fixture.h"

namespace {

typedef MenuScriptTest MenuActionLists;

void fn_vRead(stMenuObjectDesc *p_stDesc, uint8_t ucKind, uint8_t ucEvent, std::initializer_list<const char *> a_sz) {
  std::vector<const char *> a_szWords(a_sz);
  Menu_fn_lDispatchActionLine(p_stDesc, a_szWords[0], a_szWords.data() + 1, static_cast<int32_t>(a_szWords.size()) - 1,
                              ucKind, ucEvent);
}

TEST_F(MenuActionLists, TextLinesFillTheListOfTheirKindAndEvent) {
  stMenuEditDesc stEdit{};
  stEdit.stCommon.ucKind = eMenuKindEditBox;
  stMenuObjectDesc *p_stEdit = &stEdit.stCommon;
  // Each of the three edit events fills its own list.
  fn_vRead(p_stEdit, eMenuKindEditBox, eMenuEventOnBeginEdit, {"NbActions", "1"});
  fn_vRead(p_stEdit, eMenuKindEditBox, eMenuEventOnEndEdit, {"NbAction", "2"});
  fn_vRead(p_stEdit, eMenuKindEditBox, eMenuEventOnTextChange, {"NbActions", "0"});
  EXPECT_EQ(stEdit.stOnBeginEdit.lNbActions, 1);
  ASSERT_NE(stEdit.stOnBeginEdit.p_stActions, nullptr);
  EXPECT_EQ(stEdit.stOnEndEdit.lNbActions, 2);
  ASSERT_NE(stEdit.stOnEndEdit.p_stActions, nullptr);
  EXPECT_EQ(stEdit.stOnTextChange.lNbActions, 0);
  EXPECT_EQ(stEdit.stOnTextChange.p_stActions, nullptr);
  // The verb in any case; the keyword exactly.
  fn_vRead(p_stEdit, eMenuKindEditBox, eMenuEventOnBeginEdit, {"Action", "0", "gOtO", "4"});
  EXPECT_EQ(stEdit.stOnBeginEdit.p_stActions[0].ucVerb, eMenuVerbGoTo);
  EXPECT_EQ(stEdit.stOnBeginEdit.p_stActions[0].a_lOperand[0], 4);
  fn_vRead(p_stEdit, eMenuKindEditBox, eMenuEventOnBeginEdit, {"action", "0", "Exit", "3"});
  EXPECT_EQ(stEdit.stOnBeginEdit.p_stActions[0].ucVerb, eMenuVerbGoTo);
  fn_vRead(p_stEdit, eMenuKindEditBox, eMenuEventOnEndEdit, {"Action", "1", "SyncValue", "4", "2"});
  EXPECT_EQ(stEdit.stOnEndEdit.p_stActions[1].ucVerb, eMenuVerbSyncValue);
  EXPECT_EQ(stEdit.stOnEndEdit.p_stActions[1].a_lOperand[0], 4);
  EXPECT_EQ(stEdit.stOnEndEdit.p_stActions[1].a_lOperand[1], 2);
  // Call: the dictionary's function, null for a name it lacks.
  fn_vRead(p_stEdit, eMenuKindEditBox, eMenuEventOnEndEdit, {"Action", "0", "Call", "NoSuchName"});
  EXPECT_EQ(stEdit.stOnEndEdit.p_stActions[0].ucVerb, eMenuVerbCall);
  EXPECT_EQ(stEdit.stOnEndEdit.p_stActions[0].p_fnCall, nullptr);
  fn_vRead(p_stEdit, eMenuKindEditBox, eMenuEventOnEndEdit, {"Action", "0", "RemoteCall", "SetVolume", "7", "2"});
  EXPECT_EQ(stEdit.stOnEndEdit.p_stActions[0].ucVerb, eMenuVerbRemoteCall);
  EXPECT_EQ(stEdit.stOnEndEdit.p_stActions[0].p_fnCall, &fn_vFunctionB);
  EXPECT_EQ(stEdit.stOnEndEdit.p_stActions[0].a_lOperand[1], 7);
  EXPECT_EQ(stEdit.stOnEndEdit.p_stActions[0].a_lOperand[2], 2);
  // An edit event of another kind, another event of an EDITBOX, an EDITBOX reader given
  // another kind's description: nothing.
  stMenuCheckDesc stCheck{};
  stCheck.stCommon.ucKind = eMenuKindCheck;
  fn_vRead(&stCheck.stCommon, eMenuKindCheck, eMenuEventOnEndEdit, {"NbActions", "3"});
  fn_vRead(p_stEdit, eMenuKindEditBox, eMenuEventOnValidate, {"NbActions", "3"});
  const char *a_szCount[1] = {"3"};
  Menu_fn_lReadEndEditActionLine(&stCheck.stCommon, "NbActions", a_szCount, 1);
  EXPECT_EQ(stCheck.stOnValidate.lNbActions, 0);
  EXPECT_EQ(stCheck.stOnInvalidate.lNbActions, 0);
  EXPECT_EQ(stEdit.stOnEndEdit.lNbActions, 2);
  // The other kinds go to the script reader's own readers.
  fn_vRead(&stCheck.stCommon, eMenuKindCheck, eMenuEventOnInvalidate, {"NbActions", "1"});
  fn_vRead(&stCheck.stCommon, eMenuKindCheck, eMenuEventOnInvalidate, {"Action", "0", "ActivateArea", "9", "1"});
  ASSERT_EQ(stCheck.stOnInvalidate.lNbActions, 1);
  EXPECT_EQ(stCheck.stOnInvalidate.p_stActions[0].ucVerb, eMenuVerbActivateArea);
  EXPECT_EQ(stCheck.stOnInvalidate.p_stActions[0].a_lOperand[0], 9);
}

class MenuListCopy : public MenuScriptTest {
protected:
  void SetUp() override {
    MenuScriptTest::SetUp();
    ASSERT_TRUE(fn_bLoadSample());
    ASSERT_TRUE(Menu_fn_bSelectPage(1));
  }
  // The sample's first page: area slot 0 holds the RADIO "Easy" at index 2 and the
  // EDITBOX at 4; area slot 1 the LISTBOX at 4 and the ACTION "Start" at 6.
  static constexpr int32_t C_lRadio = 2, C_lEdit = 4, C_lList = 4, C_lAction = 6;
  static stMenuActionList fn_stUntouched() { return {-77, reinterpret_cast<stMenuAction *>(&s_lSentinel)}; }
  static bool fn_bUntouched(const stMenuActionList &st) {
    return st.lNbActions == -77 && st.p_stActions == reinterpret_cast<stMenuAction *>(&s_lSentinel);
  }
  static inline int32_t s_lSentinel = 0;
};

TEST_F(MenuListCopy, EachEventsListIsCopiedForTheKindsThatOwnIt) {
  stMenuActionList stOut = fn_stUntouched();
  Menu_fn_vCopyActionList(1, C_lAction, eMenuEventOnValidate, &stOut, eMenuKindAction);
  ASSERT_EQ(stOut.lNbActions, 2);
  const stMenuActionList &stSource =
      Menu_fn_p_stKindDesc<stMenuActionDesc>(Menu_fn_p_stGetObjectDesc(1, C_lAction))->stOnValidate;
  EXPECT_NE(stOut.p_stActions, stSource.p_stActions);
  EXPECT_EQ(stOut.p_stActions[0].ucVerb, eMenuVerbIncrementValue);
  EXPECT_EQ(stOut.p_stActions[0].a_lOperand[0], 202);
  EXPECT_EQ(stOut.p_stActions[0].a_lOperand[1], 2);
  EXPECT_EQ(stOut.p_stActions[0].a_lOperand[2], 1);
  EXPECT_EQ(stOut.p_stActions[1].ucVerb, eMenuVerbGoTo);
  EXPECT_EQ(stOut.p_stActions[1].a_lOperand[0], 1);
  // An ACTION's repeat list is copied; a RADIO has none.
  stOut = fn_stUntouched();
  Menu_fn_vCopyActionList(1, C_lAction, eMenuEventOnRepeatValidation, &stOut, eMenuKindAction);
  ASSERT_EQ(stOut.lNbActions, 1);
  EXPECT_EQ(stOut.p_stActions[0].ucVerb, eMenuVerbExit);
  EXPECT_EQ(stOut.p_stActions[0].a_lOperand[0], 2);
  stOut = fn_stUntouched();
  Menu_fn_vCopyActionList(0, C_lRadio, eMenuEventOnRepeatValidation, &stOut, eMenuKindRadio);
  EXPECT_TRUE(fn_bUntouched(stOut));
  // The RADIO's lists keep the dictionary function of their Call.
  Menu_fn_vCopyActionList(0, C_lRadio, eMenuEventOnValidate, &stOut, eMenuKindRadio);
  ASSERT_EQ(stOut.lNbActions, 2);
  EXPECT_EQ(stOut.p_stActions[1].ucVerb, eMenuVerbCall);
  EXPECT_EQ(stOut.p_stActions[1].p_fnCall, &fn_vFunctionA);
  Menu_fn_vCopyActionList(0, C_lRadio, eMenuEventOnInvalidate, &stOut, eMenuKindRadio);
  ASSERT_EQ(stOut.lNbActions, 1);
  EXPECT_EQ(stOut.p_stActions[0].ucVerb, eMenuVerbValidateObject);
  // The LISTBOX and EDITBOX lists.
  Menu_fn_vCopyActionList(1, C_lList, eMenuEventOnChangeInstance, &stOut, eMenuKindListBox);
  ASSERT_EQ(stOut.lNbActions, 1);
  EXPECT_EQ(stOut.p_stActions[0].ucVerb, eMenuVerbSyncSlider);
  EXPECT_EQ(stOut.p_stActions[0].a_lOperand[0], 108);
  Menu_fn_vCopyActionList(0, C_lEdit, eMenuEventOnEndEdit, &stOut, eMenuKindEditBox);
  ASSERT_EQ(stOut.lNbActions, 1);
  EXPECT_EQ(stOut.p_stActions[0].ucVerb, eMenuVerbCall);
  Menu_fn_vCopyActionList(0, C_lEdit, eMenuEventOnBeginEdit, &stOut, eMenuKindEditBox);
  EXPECT_EQ(stOut.lNbActions, 0);
  EXPECT_EQ(stOut.p_stActions, nullptr);
  // OnDrag has no copier here; a kind the copier does not accept, or one that is not the
  // description's own, copies nothing.
  const struct {
    int32_t lArea, lObject, lEvent;
    uint8_t ucKind;
  } a_stRefused[] = {
      {1, C_lAction, eMenuEventOnDrag, eMenuKindAction},
      {1, C_lAction, eMenuEventOnValidate, eMenuKindGo},
      {1, C_lAction, eMenuEventOnValidate, eMenuKindSlider},
      {0, C_lRadio, eMenuEventOnValidate, eMenuKindCheck},
      {1, C_lList, eMenuEventOnChangeInstance, eMenuKindCheck},
      {0, C_lEdit, eMenuEventOnEndEdit, eMenuKindAction},
      {1, C_lAction, 8, eMenuKindAction},
      {1, 99, eMenuEventOnValidate, eMenuKindAction},
  };
  for (const auto &st : a_stRefused) {
    SCOPED_TRACE(testing::Message() << st.lArea << "/" << st.lObject << " event " << st.lEvent);
    stOut = fn_stUntouched();
    Menu_fn_vCopyActionList(st.lArea, st.lObject, st.lEvent, &stOut, st.ucKind);
    EXPECT_TRUE(fn_bUntouched(stOut));
  }
}

TEST_F(MenuListCopy, ACopyCarriesTheOperandsItsVerbTakes) {
  stMenuActionList &stSource =
      Menu_fn_p_stKindDesc<stMenuActionDesc>(Menu_fn_p_stGetObjectDesc(1, C_lAction))->stOnRepeatValidation;
  stMenuAction a_stRecords[21] = {};
  for (int32_t v = 0; v <= 20; ++v) a_stRecords[v] = stMenuAction{static_cast<uint8_t>(v), {11, 22, 33}, nullptr};
  stSource = {21, a_stRecords};
  stMenuActionList stOut{};
  Menu_fn_vCopyRepeatValidationList(1, C_lAction, &stOut, eMenuKindAction);
  ASSERT_EQ(stOut.lNbActions, 21);
  const int32_t a_lTaken[21] = {0, 3, 3, 3, 2, 3, 3, 2, 2, 2, 2, 3, 3, 2, 1, 3, 3, 1, 0, 1, 0};
  for (int32_t v = 0; v <= 20; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(stOut.p_stActions[v].ucVerb, v);
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(stOut.p_stActions[v].a_lOperand[k], k < a_lTaken[v] ? 11 * (k + 1) : 0);
  }
  stSource = {};
}

TEST_F(MenuListCopy, EmptyBrokenAndOversizedListsCopyNoRecords) {
  stMenuActionList &stSource =
      Menu_fn_p_stKindDesc<stMenuActionDesc>(Menu_fn_p_stGetObjectDesc(1, C_lAction))->stOnRepeatValidation;
  stMenuAction a_stTwo[2] = {};
  struct stCase {
    int32_t lCount;
    stMenuAction *p_stRecords;
    int32_t lCopied;
    uint16_t uwError;
  } a_stCases[] = {
      {0, a_stTwo, 0, 0},
      {-4, a_stTwo, -4, 0},
      // Records never allocated behind a count: nothing to read.
      {2, nullptr, 0, 0},
      // More than the script block holds: warning 5 and an empty copy.
      {200000, a_stTwo, 0, C_uwMenuErrAlloc},
  };
  for (const stCase &st : a_stCases) {
    SCOPED_TRACE(st.lCount);
    for (int i = 0; i < 3; ++i) Erm_fn_vClearError(ERM_C_ulOwnerGame);
    stSource = {st.lCount, st.p_stRecords};
    stMenuActionList stOut = fn_stUntouched();
    Menu_fn_vCopyActionList(1, C_lAction, eMenuEventOnRepeatValidation, &stOut, eMenuKindAction);
    EXPECT_EQ(stOut.lNbActions, st.lCopied);
    EXPECT_EQ(stOut.p_stActions, nullptr);
    EXPECT_EQ(Erm_fn_uwGetLastError(g_ucMenuScriptModuleId, ERM_C_ulOwnerGame), st.uwError);
  }
  stSource = {};
}

} // namespace
