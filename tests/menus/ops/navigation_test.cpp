// Page navigation on a started menu run: going to a page, back, out of the menus, and the
// commit that comes before leaving a page.
#include <string>
#include <vector>

#include "menus/menu_ops.h"
#include "tests/menus/engine/engine_fixture.h"

namespace {

// Drives a started menu run through Menu_fn_vGoTo, Menu_fn_vGoBack and Menu_fn_vExit, and reads
// the result from globals: the current and previous page, the page history, the page serial and
// the exit code. SetUp starts the run on page 1 and puts a recording function on objects 100 and
// 101. A commit calls it, so this list shows which objects were committed and in what order. The
// two object pointers belong to page 1 and must not be used once that page is destroyed.
std::vector<int32_t> s_a_lSets;
void fn_vRecordSet(stMenuObject *p_st) { s_a_lSets.push_back(p_st->lId); }

class MenuNavigation : public MenuEngineTest {
protected:
  void SetUp() override {
    MenuEngineTest::SetUp();
    // The list outlives each test's fixture, so it is emptied before every test.
    s_a_lSets.clear();
    fn_vWriteMenus();
    ASSERT_TRUE(fn_bStart());
    ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
    m_p_stAction = Menu_fn_p_stFindObjectInPage(100);
    m_p_stStory = Menu_fn_p_stFindObjectInPage(101);
    ASSERT_NE(m_p_stAction, nullptr);
    ASSERT_NE(m_p_stStory, nullptr);
    m_p_stAction->p_fnSet = fn_vRecordSet;
    m_p_stStory->p_fnSet = fn_vRecordSet;
  }
  stMenuObject *m_p_stAction = nullptr;
  stMenuObject *m_p_stStory = nullptr;
};

TEST_F(MenuNavigation, GoingToTheCurrentPageDoesNothingNotEvenACommit) {
  const stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  const uint32_t ulSerial = g_ulMenuPageSerial;
  g_bMenuCursorInside = true;
  // Asks for a commit with the second argument, so the empty list below shows that the check for
  // the current page comes first.
  Menu_fn_vGoTo(1, 1, m_p_stAction);
  EXPECT_EQ(g_p_stMenuCurrentPage, p_stPage);
  EXPECT_EQ(g_ulMenuPageSerial, ulSerial);
  EXPECT_EQ(g_lMenuNbPageHistory, 0);
  EXPECT_TRUE(s_a_lSets.empty());
  EXPECT_TRUE(g_bMenuCursorInside);
  EXPECT_EQ(g_ucMenuExitCode, 0);
}

TEST_F(MenuNavigation, GoingToAPageCommitsWhenAskedRemembersThePageAndComesBack) {
  // A new page may be built at the address of the old one, so the serial, not the pointer, tells
  // that a page was destroyed.
  const uint32_t ulSerial = g_ulMenuPageSerial;
  g_bMenuCursorInside = true;
  Menu_fn_vGoTo(2, 1, m_p_stAction);
  EXPECT_EQ(s_a_lSets, (std::vector<int32_t>{101, 100})) << "the values first, the acting ACTION last";
  ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
  EXPECT_EQ(g_p_stMenuCurrentPage->lPageId, 2);
  EXPECT_GT(g_ulMenuPageSerial, ulSerial) << "the page left is destroyed";
  ASSERT_EQ(g_lMenuNbPageHistory, 1);
  EXPECT_EQ(g_a_lMenuPageHistory[0], 1);
  EXPECT_TRUE(g_bMenuCursorInside) << "the pointer state comes back with the new page";
  EXPECT_EQ(g_ucMenuExitCode, 0);
  EXPECT_EQ(Menu_fn_p_stFindObjectInPage(100), nullptr);
  EXPECT_NE(Menu_fn_p_stFindObjectInPage(200), nullptr);

  s_a_lSets.clear();
  Menu_fn_vGoBack(0, nullptr);
  ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
  EXPECT_EQ(g_p_stMenuCurrentPage->lPageId, 1);
  // Going back takes page 1 off the history and does not put page 2 on it; otherwise the next step
  // back would return to page 2.
  EXPECT_EQ(g_lMenuNbPageHistory, 0);
  EXPECT_TRUE(s_a_lSets.empty()) << "no commit unless asked";
  EXPECT_EQ(g_ucMenuExitCode, 0);

  // An empty history ends the run like page -1.
  Menu_fn_vGoBack(0, nullptr);
  EXPECT_EQ(g_ucMenuExitCode, 2);
  EXPECT_EQ(g_p_stMenuCurrentPage, nullptr);
  EXPECT_EQ(g_p_stMenuPreviousPage, nullptr);
}

TEST_F(MenuNavigation, PageMinusOneEndsTheRunAndDestroysThePage) {
  const uint32_t ulSerial = g_ulMenuPageSerial;
  // A commit is asked for here too, but ending the run skips it.
  Menu_fn_vGoTo(-1, 1, m_p_stAction);
  EXPECT_EQ(g_ucMenuExitCode, 2);
  EXPECT_EQ(g_p_stMenuCurrentPage, nullptr);
  EXPECT_EQ(g_p_stMenuPreviousPage, nullptr);
  EXPECT_GT(g_ulMenuPageSerial, ulSerial);
  EXPECT_TRUE(s_a_lSets.empty()) << "nothing else happens";
  EXPECT_EQ(g_lMenuNbResources, 0) << "the resource cache is emptied";
  Menu_fn_vClose();
  // No bytes left in use in the page block means that the page's memory was all given back.
  EXPECT_EQ(fn_ulUsedBytes(&g_stMenuPageBlock), 0u);
}

TEST_F(MenuNavigation, APageThatDoesNotExistSetsExitCodeTwoAndKeepsTheCurrentPage) {
  const stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  g_bMenuCursorInside = true;
  // No page is built for 99, yet leaving page 1 still shows: it is in the history and the pointer
  // flag is cleared.
  Menu_fn_vGoTo(99, 0, m_p_stAction);
  EXPECT_EQ(g_ucMenuExitCode, 2);
  EXPECT_EQ(g_p_stMenuCurrentPage, p_stPage);
  EXPECT_EQ(Menu_fn_p_stFindObjectInPage(100), m_p_stAction) << "the page being left stays usable";
  EXPECT_FALSE(g_bMenuCursorInside);
  ASSERT_EQ(g_lMenuNbPageHistory, 1);
  EXPECT_EQ(g_a_lMenuPageHistory[0], 1);
}

TEST_F(MenuNavigation, ExitTakesCodesOneToThreeAndIgnoresTheOthers) {
  const stMenuPage *p_stPage = g_p_stMenuCurrentPage;
  // The values just outside 1 to 3 on both sides, and one far above. They are printed as int
  // because a uint8_t would print as a character.
  for (uint8_t ucCode : {0, 4, 200}) {
    Menu_fn_vExit(ucCode);
    EXPECT_EQ(g_ucMenuExitCode, 0) << int(ucCode);
    EXPECT_EQ(g_p_stMenuCurrentPage, p_stPage) << int(ucCode);
  }
  // Ends the run begun by SetUp, since the loop starts and closes one of its own for each code.
  fn_vEndRun();
  for (uint8_t ucCode : {1, 2, 3}) {
    ASSERT_TRUE(fn_bStart()) << int(ucCode);
    const uint32_t ulSerial = g_ulMenuPageSerial;
    Menu_fn_vExit(ucCode);
    EXPECT_EQ(g_ucMenuExitCode, ucCode);
    EXPECT_EQ(g_p_stMenuCurrentPage, nullptr) << int(ucCode);
    EXPECT_GT(g_ulMenuPageSerial, ulSerial) << int(ucCode);
    Menu_fn_vClose();
  }
}

TEST_F(MenuNavigation, LeavingTheRunFromAPageWithoutAreasGivesBackThePageLeftBeforeIt) {
  // Page 3 has no areas, so page 1 is still held as the previous page after the change. The exit
  // then has two pages to give back, and the byte count at the end covers both.
  Menu_fn_vGoTo(3, 0, nullptr);
  ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
  EXPECT_EQ(g_p_stMenuCurrentPage->lPageId, 3);
  ASSERT_NE(g_p_stMenuPreviousPage, nullptr) << "a page without areas leaves the previous one waiting";
  Menu_fn_vExit(3);
  EXPECT_EQ(g_p_stMenuPreviousPage, nullptr);
  Menu_fn_vClose();
  EXPECT_EQ(fn_ulUsedBytes(&g_stMenuPageBlock), 0u);
}

TEST_F(MenuNavigation, AGoToAfterTheRunEndedBuildsThePageWithoutAHistoryEntry) {
  Menu_fn_vExit(1);
  ASSERT_EQ(g_p_stMenuCurrentPage, nullptr);
  // Set back by hand after the exit, so that the last check shows that building page 2 leaves the
  // code at 0.
  g_ucMenuExitCode = 0;
  Menu_fn_vGoTo(2, 0, nullptr);
  ASSERT_NE(g_p_stMenuCurrentPage, nullptr);
  EXPECT_EQ(g_p_stMenuCurrentPage->lPageId, 2);
  // There was no current page to leave, so there is no id to remember.
  EXPECT_EQ(g_lMenuNbPageHistory, 0);
  EXPECT_EQ(g_ucMenuExitCode, 0);
}

} // namespace
