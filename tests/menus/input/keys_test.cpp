// The keyboard: focus moves and presses with the arrows and Enter, and the editing of an
// edit box's text.
#include <cstring>
#include <string>

#include "core/shell.h"
#include "menus/menu_2d.h"
#include "menus/menu_keys.h"
#include "menus/menu_kinds.h"
#include "menus/menu_text.h"
#include "race/game_state.h"
#include "tests/menus/input/behaviour_fixture.h"

namespace {

using tdaLog = std::vector<std::string>;

// An edit box that is already pointed at, with "AB" as both its edited and its saved text. The
// caret and typing mode live in the text object, not in the box, which is why the tests read and
// set them through m_stText.
class MenuEditBox : public MenuBehaviourTest {
protected:
  void SetUp() override {
    MenuBehaviourTest::SetUp();
    m_p_st = fn_p_stAdd<stMenuEditBoxObject>(eMenuKindEditBox, 90);
    m_p_st->ucState = C_ucMenuButtonSelected;
    m_p_st->lMaxLength = 10;
    std::strcpy(m_p_st->szSavedText, "AB");
    std::strcpy(m_p_st->szEditText, "AB");
    // The drawn text points into the box's own edit buffer, so typing changes what is shown
    // without a copy. The fixture keeps the box alive, which keeps this pointer valid for the
    // whole test.
    m_stText.szText = m_p_st->szEditText;
    m_stSprite.ucKind = C_ucMenu2DText;
    m_stSprite.p_vData = &m_stText;
    m_p_st->stEditText = stMenuGraphicSlot{&m_stSprite, -1};
    m_p_st->stOnBeginEdit = fn_stList(fn_vOnBeginEdit);
    m_p_st->stOnEndEdit = fn_stList(fn_vOnEndEdit);
    m_p_st->stOnTextChange = fn_stList(fn_vOnTextChange);
  }
  // Starts an edit the way a click does, then empties the log, so that the BeginEdit entry does
  // not get in the way of what a test expects from its keys.
  void fn_vBegin() {
    m_p_st->p_fnButtonDown(m_p_st, 0, 0);
    g_aEventLog.clear();
  }
  std::string fn_szText() const { return m_p_st->szEditText; }
  int32_t fn_lCaret() const { return m_stText.lCaret; }

  stMenuEditBoxObject *m_p_st = nullptr;
  stMenuText m_stText{};
  stMenu2DObject m_stSprite{};
};

// While editing, the text carries one extra space at its end, the cell the caret stands on behind
// the last character: "AB" becomes "AB " with the caret at 2. A second press adds no second cell,
// but the BeginEdit list runs again.
TEST_F(MenuEditBox, APressBeginsTheEditWithTheCaretOnItsCell) {
  m_p_st->p_fnButtonDown(m_p_st, 0, 0);
  EXPECT_EQ(m_p_st->ucState, C_ucMenuButtonValidated);
  EXPECT_EQ(g_p_stMenuEditObject, m_p_st);
  EXPECT_EQ(fn_szText(), "AB ");
  EXPECT_EQ(fn_lCaret(), 2);
  EXPECT_EQ(m_stText.ucMode, C_ucMenuTextCaret);
  EXPECT_EQ(g_aEventLog, (tdaLog{"BeginEdit 90"}));
  // A second press while editing begins nothing more; the release does nothing.
  m_p_st->p_fnButtonDown(m_p_st, 0, 0);
  m_p_st->p_fnButtonUp(m_p_st, 0, 0);
  EXPECT_EQ(fn_szText(), "AB ");
  EXPECT_EQ(g_aEventLog, (tdaLog{"BeginEdit 90", "BeginEdit 90"}));
}

TEST_F(MenuEditBox, KeysEditTheTextAtTheCaret) {
  struct stCase {
    const char *szWhat;
    int32_t lCaret;
    uint8_t ucMode;
    int32_t lMax;
    unsigned long ulKey;
    const char *szText;
    int32_t lCaretAfter;
    bool bTextChange;
  };
  // The texts include the caret cell, while the maximum does not count it: with a maximum of 2,
  // "AB " is full. Mode 1 inserts and mode 2 overwrites; overwriting on the cell adds a character
  // and so obeys the maximum too. TextChange runs for typed characters but not for Backspace or
  // Delete.
  const stCase a_stCases[] = {
      {"insert at the end", 2, 1, 10, 'X', "ABX ", 3, true},
      {"insert in front", 0, 1, 10, '7', "7AB ", 1, true},
      {"a space", 1, 1, 10, ' ', "A B ", 2, true},
      {"insert over the maximum", 2, 1, 2, 'X', "AB ", 2, false},
      {"insert up to the maximum", 2, 1, 3, 'X', "ABX ", 3, true},
      {"overwrite inside", 0, 2, 10, 'Z', "ZB ", 1, true},
      {"overwrite on the cell grows", 2, 2, 10, 'Z', "ABZ ", 3, true},
      {"overwrite on the cell at the maximum", 2, 2, 2, 'Z', "AB ", 2, false},
      {"lower case never types", 2, 1, 10, 'a', "AB ", 2, false},
      {"a function key", 2, 1, 10, C_ulMenuKeyF1, "AB ", 2, false},
      {"up", 1, 1, 10, C_ulMenuKeyUp, "AB ", 1, false},
      {"backspace at 0", 0, 1, 10, C_ulMenuKeyBackspace, "AB ", 0, false},
      {"backspace", 2, 1, 10, C_ulMenuKeyBackspace, "A ", 1, false},
      {"delete on the cell", 2, 1, 10, C_ulMenuKeyDelete, "AB ", 2, false},
      {"delete", 0, 1, 10, C_ulMenuKeyDelete, "B ", 0, false},
      {"left at 0", 0, 1, 10, C_ulMenuKeyLeft, "AB ", 0, false},
      {"left", 2, 1, 10, C_ulMenuKeyLeft, "AB ", 1, false},
      {"right on the cell", 2, 1, 10, C_ulMenuKeyRight, "AB ", 2, false},
      {"right", 1, 1, 10, C_ulMenuKeyRight, "AB ", 2, false},
  };
  for (const stCase &c : a_stCases) {
    // The text is reset without its cell, because beginning the edit adds it. Caret and mode are
    // set after fn_vBegin, since beginning places the caret itself and would overwrite them.
    std::strcpy(m_p_st->szEditText, "AB");
    m_p_st->ucState = C_ucMenuButtonSelected;
    m_p_st->lMaxLength = c.lMax;
    fn_vBegin();
    m_stText.lCaret = c.lCaret;
    m_stText.ucMode = c.ucMode;
    Menu_fn_vKeyDown(c.ulKey);
    EXPECT_EQ(fn_szText(), c.szText) << c.szWhat;
    EXPECT_EQ(fn_lCaret(), c.lCaretAfter) << c.szWhat;
    EXPECT_EQ(g_aEventLog, c.bTextChange ? tdaLog{"TextChange 90"} : tdaLog{}) << c.szWhat;
    EXPECT_EQ(g_p_stMenuEditObject, m_p_st) << c.szWhat;
    // Ends the edit so that the next case begins a fresh one. Without it the next press would find
    // an edit under way and add no caret cell to the reset text.
    Menu_fn_vEditBoxEdit(m_p_st, 0);
  }
}

// Escape copies the saved text back over the typing, while Enter makes the typing the new saved
// text. After Enter stores "ABY", typing Z and pressing Escape returns to "ABY", not to the first
// "AB". Both drop the caret cell and end the edit.
TEST_F(MenuEditBox, EscapeRestoresTheSavedTextAndEnterSavesTheTyping) {
  fn_vBegin();
  Menu_fn_vKeyDown('X');
  Menu_fn_vKeyDown(C_ulMenuKeyEscape);
  EXPECT_EQ(fn_szText(), "AB");
  EXPECT_EQ(g_p_stMenuEditObject, nullptr);
  EXPECT_EQ(m_p_st->ucState, C_ucMenuButtonSelected);
  EXPECT_EQ(m_stText.ucMode, C_ucMenuTextPlain);
  EXPECT_EQ(g_aEventLog, (tdaLog{"TextChange 90", "EndEdit 90"}));
  // Enter keeps the typing, without its caret cell, as the text Escape goes back to.
  fn_vBegin();
  Menu_fn_vKeyDown('Y');
  Menu_fn_vKeyDown(C_ulMenuKeyEnter);
  EXPECT_EQ(fn_szText(), "ABY");
  EXPECT_STREQ(m_p_st->szSavedText, "ABY");
  EXPECT_EQ(g_p_stMenuEditObject, nullptr);
  fn_vBegin();
  Menu_fn_vKeyDown('Z');
  Menu_fn_vKeyDown(C_ulMenuKeyEscape);
  EXPECT_EQ(fn_szText(), "ABY");
}

TEST_F(MenuEditBox, InsertSwitchesBetweenOverwritingAndInserting) {
  fn_vBegin();
  Menu_fn_vKeyDown(C_ulMenuKeyInsert);
  EXPECT_EQ(m_stText.ucMode, 2);
  Menu_fn_vKeyDown(C_ulMenuKeyInsert);
  EXPECT_EQ(m_stText.ucMode, 1);
  // Mode 2 goes to 1, and both 1 and 0 go to 2. The switch is thus not a plain swap of two values:
  // a text in plain mode starts overwriting.
  m_stText.ucMode = 0;
  Menu_fn_vKeyDown(C_ulMenuKeyInsert);
  EXPECT_EQ(m_stText.ucMode, 2);
}

TEST_F(MenuEditBox, AScriptMaximumBeyondTheBuffersTakesNinetyEightCharacters) {
  m_p_st->lMaxLength = 200;
  std::strcpy(m_p_st->szEditText, "");
  std::strcpy(m_p_st->szSavedText, "");
  fn_vBegin();
  // The first 98 keys are taken and the other 52 are refused without a TextChange, hence 98 log
  // entries. With the caret cell and the terminating zero the text then fills 100 bytes, whatever
  // larger maximum the script asks for.
  for (int32_t i = 0; i < 150; ++i) Menu_fn_vKeyDown('Q');
  EXPECT_EQ(fn_szText(), std::string(98, 'Q') + " ");
  EXPECT_EQ(g_aEventLog.size(), 98u);
  // Overwriting at the end stops at the same length.
  m_stText.ucMode = 2;
  Menu_fn_vKeyDown('W');
  EXPECT_EQ(fn_szText().size(), 99u);
  Menu_fn_vKeyDown(C_ulMenuKeyEnter);
  EXPECT_EQ(std::string(m_p_st->szSavedText), std::string(98, 'Q'));
}

// Losing the hover ends the edit and leaves the box in state 0, where neither a direct begin nor a
// press starts a new one. The log stays empty throughout, so leaving this way does not run the
// OnEndEdit list, as Escape does.
TEST_F(MenuEditBox, AnEditEndsOnLeavingTheHoverAndNotInStateZero) {
  fn_vBegin();
  m_p_st->p_fnSetHover(m_p_st, 0);
  EXPECT_EQ(g_p_stMenuEditObject, nullptr);
  EXPECT_EQ(m_p_st->ucState, C_ucMenuButtonNotSelected);
  Menu_fn_vEditBoxEdit(m_p_st, 1);
  EXPECT_EQ(g_p_stMenuEditObject, nullptr) << "an edit begins only when pointed at";
  m_p_st->p_fnButtonDown(m_p_st, 0, 0);
  EXPECT_EQ(g_p_stMenuEditObject, nullptr);
  EXPECT_TRUE(g_aEventLog.empty());
}

// The edit object is one global shared by all boxes. Ending an edit on a box in state 0 must
// return before touching it, or a box that merely loses its hover would stop the typing in
// another.
TEST_F(MenuEditBox, AnEndOfEditInStateZeroLeavesAnotherBoxsEditAlone) {
  auto *p_stOther = fn_p_stAdd<stMenuEditBoxObject>(eMenuKindEditBox, 91);
  g_p_stMenuEditObject = p_stOther;
  m_p_st->ucState = C_ucMenuButtonNotSelected;
  m_stText.ucMode = C_ucMenuTextCaret;
  Menu_fn_vEditBoxEdit(m_p_st, 0);
  EXPECT_EQ(g_p_stMenuEditObject, p_stOther);
  EXPECT_EQ(m_stText.ucMode, C_ucMenuTextCaret);
  EXPECT_EQ(m_p_st->ucState, C_ucMenuButtonNotSelected);
  // The other box is freed with the fixture, so the global is emptied here and does not keep
  // pointing at it.
  g_p_stMenuEditObject = nullptr;
}

// ---- focus moves and presses ----

class MenuKeyFocus : public MenuBehaviourTest {
protected:
  void SetUp() override {
    MenuBehaviourTest::SetUp();
    for (int32_t i = 0; i < 3; ++i) {
      m_a_p_st[i] = fn_p_stAdd<stMenuGoObject>(eMenuKindGo, 100 + i);
      // Neighbours are named by object id. Object 100 has 101 on its right and 99 on its left, and
      // 102 has 103 on its right; 99 and 103 do not exist, so the row ends there.
      m_a_p_st[i]->a_lNeighbour[eMenuRight] = 101 + i;
      m_a_p_st[i]->a_lNeighbour[eMenuLeft] = 99 + i;
      m_a_p_st[i]->lTargetPage = 9; // no such page: exit code 2
    }
    m_a_p_st[1]->ucState = C_ucMenuButtonNotSelectable;
  }
  stMenuGoObject *m_a_p_st[3]{};
};

TEST_F(MenuKeyFocus, ArrowsMoveTheFocusAndEnterPressesAndReleasesIt) {
  Menu_fn_vKeyDown(C_ulMenuKeyRight);
  EXPECT_EQ(g_p_stMenuFocusObject, m_a_p_st[0]) << "without a focus the first object takes it";
  EXPECT_EQ(m_a_p_st[0]->ucState, C_ucMenuButtonSelected);
  // The walk goes from 100 to 101, finds it not selectable and continues from that object's own
  // right neighbour to 102. The focus left behind loses its hovered look, so one object at a time
  // is drawn as selected.
  Menu_fn_vKeyDown(C_ulMenuKeyRight);
  EXPECT_EQ(g_p_stMenuFocusObject, m_a_p_st[2]) << "the object that cannot be selected is passed";
  EXPECT_EQ(m_a_p_st[0]->ucState, C_ucMenuButtonNotSelected);
  EXPECT_EQ(m_a_p_st[2]->ucState, C_ucMenuButtonSelected);
  // The pointer over the background leaves no hover; the walk starts from the focus.
  g_p_stMenuHoverObject = nullptr;
  Menu_fn_vKeyDown(C_ulMenuKeyLeft);
  EXPECT_EQ(g_p_stMenuFocusObject, m_a_p_st[0]);
  // Enter acts like the mouse button: key down presses the focused GO and key up releases it, and
  // the page change comes with the release.
  Menu_fn_vKeyDown(C_ulMenuKeyEnter);
  EXPECT_EQ(m_a_p_st[0]->ucState, C_ucMenuButtonValidated);
  EXPECT_EQ(g_ucMenuExitCode, 0);
  Menu_fn_vKeyUp('A');
  EXPECT_EQ(g_ucMenuExitCode, 0) << "only Enter releases";
  Menu_fn_vKeyUp(C_ulMenuKeyEnter);
  EXPECT_EQ(g_ucMenuExitCode, 2);
}

// Two small rules without focus: only Enter's release clears the latch, and a quit request gives
// exit code 3 when quitting is allowed and is otherwise ignored. The permission is a global, so it
// is taken back before the test ends.
TEST_F(MenuKeyFocus, TheLatchAndTheQuitRequest) {
  g_lMenuEnterLatch = 1;
  Menu_fn_vKeyUpLatch(C_ulMenuKeyEscape);
  EXPECT_EQ(g_lMenuEnterLatch, 1);
  Menu_fn_vKeyUpLatch(C_ulMenuKeyEnter);
  EXPECT_EQ(g_lMenuEnterLatch, 0);
  g_bMenuQuitAllowed = false;
  Menu_fn_vQuitRequest();
  EXPECT_EQ(g_ucMenuExitCode, 0);
  g_bMenuQuitAllowed = true;
  Menu_fn_vQuitRequest();
  g_bMenuQuitAllowed = false;
  EXPECT_EQ(g_ucMenuExitCode, 3);
}

TEST_F(MenuKeyFocus, TheGameLoopsMenuFrameHandsKeyChangesToTheMenus) {
  g_bWindowActive = 1;
  g_ucMouseButtons = 0;
  // Sets one key in the key table and runs one pass of the game loop. The state is written before
  // each pass so that each one is a menu frame, whatever state the pass before it left.
  const auto fn_vPass = [](uint8_t ucScan, uint8_t ucDown) {
    g_a_ucKeyState[ucScan] = ucDown;
    g_ucGameState = C_ucStateMenuFrame;
    fn_vGameStatePass();
  };
  fn_vPass(DIK_RIGHT, 1);
  EXPECT_EQ(g_p_stMenuFocusObject, m_a_p_st[0]);
  // The menus get changes between passes, not the held state. If a held key counted as a new
  // press, the focus would already have moved on to object 102 here.
  fn_vPass(DIK_RIGHT, 1); // still held: no new press
  EXPECT_EQ(g_p_stMenuFocusObject, m_a_p_st[0]);
  fn_vPass(DIK_RIGHT, 0);
  fn_vPass(DIK_RIGHT, 1);
  EXPECT_EQ(g_p_stMenuFocusObject, m_a_p_st[2]);
  fn_vPass(DIK_RIGHT, 0);
  fn_vPass(DIK_RETURN, 1);
  EXPECT_EQ(m_a_p_st[2]->ucState, C_ucMenuButtonValidated);
  EXPECT_EQ(g_ucMenuExitCode, 0);
  fn_vPass(DIK_RETURN, 0);
  EXPECT_EQ(g_ucMenuExitCode, 2);
  // The key table outlives the test, so it is emptied to keep the next one from starting with a
  // key already down.
  fn_vClearKeyTable();
  g_ucGameState = C_ucStateMenuFrame;
}

TEST_F(MenuKeyFocus, EscapeInTheGameMenusGoesBackOnlyWithAPageBeforeAndNoEdit) {
  g_bWindowActive = 1;
  g_ucMouseButtons = 0;
  const auto fn_vPress = [](uint8_t ucScan) {
    // Two passes, one with the key down and one with it up, so that each call counts as a new
    // press and the next call is not taken for a held key.
    for (uint8_t ucDown : {1, 0}) {
      g_a_ucKeyState[ucScan] = ucDown;
      g_ucGameState = C_ucStateMenuFrame;
      fn_vGameStatePass();
    }
  };
  fn_vPress(DIK_ESCAPE);
  EXPECT_EQ(g_ucMenuExitCode, 0) << "no page before";
  // Page 4 is put in the history as the page to go back to. With an edit object set, Escape leaves
  // the count at 1; with it cleared, the same key takes the entry out, giving 0, and tries to open
  // the page.
  ASSERT_TRUE(Menu_fn_bPushPageHistory(4));
  g_p_stMenuEditObject = m_a_p_st[0];
  fn_vPress(DIK_ESCAPE);
  EXPECT_EQ(g_lMenuNbPageHistory, 1) << "an edit under way keeps its Escape";
  g_p_stMenuEditObject = nullptr;
  fn_vPress(DIK_ESCAPE);
  EXPECT_EQ(g_lMenuNbPageHistory, 0);
  EXPECT_EQ(g_ucMenuExitCode, 2) << "page 4 does not exist here: the menus are left";
  g_ucGameState = C_ucStateMenuFrame;
}

// Letters, digits and space map to their character codes, and both Enter keys, 0x1C and 0x9C, give
// 13. Of the function keys the map covers 0x3B to 0x3E at its ends, while 0x3F gives 0 like the
// other keys the menus do not know.
TEST(MenuScanCodes, TheKeysTheMenusKnowHaveTheirVirtualKeys) {
  const std::pair<uint8_t, uint32_t> a_stCases[] = {
      {0x10, 'Q'}, {0x19, 'P'}, {0x1E, 'A'}, {0x26, 'L'}, {0x2C, 'Z'}, {0x32, 'M'}, {0x02, '1'},
      {0x0A, '9'}, {0x0B, '0'}, {0x39, ' '}, {0x1C, 13},  {0x9C, 13},  {0x01, 27},  {0x0E, 8},
      {0xCB, 37},  {0xC8, 38},  {0xCD, 39},  {0xD0, 40},  {0xD2, 45},  {0xD3, 46},  {0x3B, 112},
      {0x3E, 115}, {0x3F, 0},   {0x0F, 0},   {0x1A, 0},   {0x27, 0},   {0x33, 0},   {0x2A, 0}};
  for (const auto &c : a_stCases) EXPECT_EQ(Menu_fn_ulVirtualKeyOfScanCode(c.first), c.second) << int(c.first);
}

} // namespace
