// The lines of a LISTBOX: making, inserting, removing, selecting and switching them.
#include <string>

#include "tests/menus/objects/objects_fixture.h"

namespace {

// Exercises the line functions of a LISTBOX on a record held by the fixture, with no script or
// page behind it. A line is first made on its own and then inserted, which places it in the
// record's array and may move the current index. The tests read the order back as a string of
// joined keys and check that the current, hovered, shown and top-row values stay consistent with
// the array.
class MenuListLines : public MenuObjectsTest {
protected:
  void SetUp() override {
    MenuObjectsTest::SetUp();
    m_st = stMenuListBoxObject{};
    m_st.eKind = eMenuKindListBox;
    m_st.lCurrent = -1;
    m_st.lHoverLine = -1;
    m_st.lNbRows = 3;
    m_st.lNbColumns = 1;
    m_st.stLayout.lFontKey = -1;
  }
  // The strings passed here are temporaries that end with the statement, so the line has to keep
  // its own copies.
  stMenuListLine *fn_p_stLine(const std::string &szKey, int32_t bSelected = 0) {
    return Menu_fn_p_stCreateListLine(nullptr, &m_st, szKey.c_str(), ("text " + szKey).c_str(), bSelected);
  }
  // Index i equals the count just when the list starts empty; on a filled list the new lines would
  // go in front of the old ones.
  void fn_vFill(int32_t lCount) {
    for (int32_t i = 0; i < lCount; ++i) Menu_fn_vInsertListLine(&m_st, fn_p_stLine(std::to_string(i)), i);
  }
  // The joined keys can be told apart because the tests use keys of one character.
  std::string fn_szKeys() const {
    std::string sz;
    for (int32_t i = 0; i < m_st.lNbLines; ++i) sz += m_st.a_p_stLine[i]->szKey;
    return sz;
  }
  stMenuListBoxObject m_st;
};

TEST_F(MenuListLines, AMadeLineOwnsItsTextAndIsNotInTheList) {
  stMenuListLine *p_stOut = nullptr;
  const std::string szText = "Oval";
  stMenuListLine *p_st = Menu_fn_p_stCreateListLine(&p_stOut, &m_st, "k1", szText.c_str(), 1);
  ASSERT_NE(p_st, nullptr);
  EXPECT_EQ(p_stOut, p_st);
  EXPECT_STREQ(p_st->szKey, "k1");
  EXPECT_STREQ(p_st->szText, "Oval");
  EXPECT_NE(p_st->szText, szText.c_str());
  EXPECT_EQ(p_st->bSelected, 1);
  EXPECT_EQ(p_st->lImageKey, -1);
  // A list without a text layout gives its lines no text graphic.
  EXPECT_EQ(p_st->stText.p_st2D, nullptr);
  EXPECT_EQ(m_st.lNbLines, 0);
}

TEST_F(MenuListLines, InsertingAtTheCountAppendsAndBeyondIsIgnored) {
  fn_vFill(3);
  EXPECT_EQ(fn_szKeys(), "012");
  Menu_fn_vInsertListLine(&m_st, fn_p_stLine("x"), 3);
  EXPECT_EQ(fn_szKeys(), "012x");
  // The list now has 4 lines, so 4 would still append and 5 is already outside.
  Menu_fn_vInsertListLine(&m_st, fn_p_stLine("y"), 5);
  Menu_fn_vInsertListLine(&m_st, fn_p_stLine("z"), -1);
  Menu_fn_vInsertListLine(&m_st, nullptr, 0);
  EXPECT_EQ(fn_szKeys(), "012x");
  // Four lines, but three rows of one column show 3.
  EXPECT_EQ(m_st.lNbShown, 3);
}

TEST_F(MenuListLines, AnUnselectedInsertKeepsTheCurrentIndexAndASelectedOneTakesIt) {
  fn_vFill(3);
  Menu_fn_vSelectListLine(&m_st, 2);
  Menu_fn_vInsertListLine(&m_st, fn_p_stLine("a"), 0);
  // The index stays and the line under it changes: "2" moves on to index 3, and the selected flag
  // passes to "1", now at index 2.
  EXPECT_EQ(m_st.lCurrent, 2);
  EXPECT_EQ(fn_szKeys(), "a012");
  EXPECT_EQ(m_st.a_p_stLine[2]->bSelected, 1); // line "1" now at index 2
  EXPECT_EQ(m_st.a_p_stLine[1]->bSelected, 0);
  Menu_fn_vInsertListLine(&m_st, fn_p_stLine("s", 1), 1);
  EXPECT_EQ(m_st.lCurrent, 1);
}

TEST_F(MenuListLines, RemovalsLeaveValidIndices) {
  const struct {
    int32_t lRemove;
    int32_t lCurrentAfter, lHoverAfter;
    const char *szKeys;
  } a_st[] = {
      {0, 1, 2, "1234"},  // the first: both move down
      {2, -1, 2, "0134"}, // the current one: none is current
      {3, 2, -1, "0124"}, // the hovered one: none is hovered
      {4, 2, 3, "0123"},  // the last
      {5, 2, 3, "01234"}, // outside: nothing
  };
  for (const auto &c : a_st) {
    // A fresh list for each row of the table, since a removal changes the indices. The framework's
    // own TearDown closes the last SetUp.
    TearDown();
    SetUp();
    fn_vFill(5);
    m_st.lCurrent = 2;
    m_st.lHoverLine = 3;
    Menu_fn_lRemoveListLine(&m_st, c.lRemove);
    EXPECT_EQ(fn_szKeys(), c.szKeys) << c.lRemove;
    EXPECT_EQ(m_st.lCurrent, c.lCurrentAfter) << c.lRemove;
    EXPECT_EQ(m_st.lHoverLine, c.lHoverAfter) << c.lRemove;
    EXPECT_LE(m_st.lNbShown, m_st.lNbLines);
  }
  // Down to an empty list, the top row within the lines.
  m_st.lTopRow = 4;
  while (m_st.lNbLines > 0) Menu_fn_lRemoveListLine(&m_st, m_st.lNbLines - 1);
  // The last row of the table removed nothing, so five lines were left to take away. The array
  // pointer becomes null with the last of them.
  EXPECT_EQ(m_st.a_p_stLine, nullptr);
  EXPECT_EQ(m_st.lNbShown, 0);
  EXPECT_EQ(m_st.lTopRow, 0);
  EXPECT_EQ(m_st.lCurrent, -1);
}

TEST_F(MenuListLines, SelectingALineBeyondTheShownOnesClearsThem) {
  fn_vFill(5);
  Menu_fn_vSelectListLine(&m_st, 1);
  Menu_fn_vSelectListLine(&m_st, 4);
  EXPECT_EQ(m_st.lCurrent, 4);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(m_st.a_p_stLine[i]->bSelected, 0) << i;
  // INST.ST.OBJECT: only the current instance; another kind: nothing.
  stMenuInstanceObject stInst{};
  stInst.eKind = eMenuKindInstStObject;
  Menu_fn_vSelectListLine(&stInst, 3);
  EXPECT_EQ(stInst.lCurrent, 3);
  stMenuInstanceObject stOther{};
  stOther.eKind = eMenuKindStValue;
  Menu_fn_vSelectListLine(&stOther, 3);
  EXPECT_EQ(stOther.lCurrent, 0);
}

TEST_F(MenuListLines, SwitchingALine) {
  fn_vFill(3);
  m_st.lHoverLine = 1;
  Menu_fn_vSetListLineState(&m_st, 0, 1);
  EXPECT_EQ(m_st.a_p_stLine[1]->ucState, 0);
  Menu_fn_vSetListLineState(&m_st, 1, 1);
  EXPECT_EQ(m_st.a_p_stLine[1]->ucState, 2);
  Menu_fn_vSetListLineState(&m_st, 1, 2);
  EXPECT_EQ(m_st.a_p_stLine[2]->ucState, 1);
  Menu_fn_vSetListLineState(&m_st, 0, 7); // outside: nothing
}

} // namespace
