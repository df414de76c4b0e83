// Keyboard focus walks over a page of two areas.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "menus/menu_focus.h"

namespace {

// Per object: selectable or not, and the SetHover calls it got.
struct stState {
  // True by default, so resetting the table in SetUp makes each object selectable and a test names
  // just the exceptions.
  bool bSelectable = true;
  // Flags in call order: 1 for gaining the hover, 0 for losing it. An empty list means the object
  // was never told anything.
  std::vector<int32_t> a_lHover;
};
// At file scope because the handlers are plain function pointers that receive only the object.
std::array<stState, 16> s_a_stState;

// The result indexes s_a_stState, so it has to stay below 16; the ids 0 to 7 map to themselves.
int fn_iIndex(const stMenuObject *p_st) { return p_st->lId % 100; }
// Does nothing, but the slot being set matters: the first focus passes over an object whose
// p_fnMove is null.
void fn_vMove(stMenuObject *, int32_t, int32_t) {}
bool fn_bSelectable(stMenuObject *p_st) { return s_a_stState[fn_iIndex(p_st)].bSelectable; }
void fn_vSetHover(stMenuObject *p_st, int32_t lFlag) { s_a_stState[fn_iIndex(p_st)].a_lHover.push_back(lFlag); }

class MenuFocus : public ::testing::Test {
protected:
  void SetUp() override {
    s_a_stState = {};
    for (int i = 0; i < 8; ++i) {
      m_a_stObject[i] = stMenuObject{};
      m_a_stObject[i].lId = i; // ids 0..7
      // Ids start at 0 here, so a zeroed slot would name object 0; -1 stands for no neighbour.
      m_a_stObject[i].a_lNeighbour[0] = m_a_stObject[i].a_lNeighbour[1] = -1;
      m_a_stObject[i].a_lNeighbour[2] = m_a_stObject[i].a_lNeighbour[3] = -1;
      m_a_stObject[i].p_fnMove = fn_vMove;
      m_a_stObject[i].p_fnIsSelectable = fn_bSelectable;
      m_a_stObject[i].p_fnSetHover = fn_vSetHover;
    }
    // Area 0 holds objects 0 to 3, area 1 objects 4 to 7.
    for (int a = 0; a < 2; ++a) {
      m_a_stArea[a] = stMenuArea{};
      m_a_stArea[a].lActive = 1;
      m_a_stArea[a].lNbObjects = 4;
      // Each area sees a slice of one shared table: area 1 starts at element 4. Only the address
      // is taken here, so the pointers may be filled in afterwards.
      m_a_stArea[a].a_p_stObjects = &m_a_p_stObjects[4 * a];
      for (int32_t &l : m_a_stArea[a].a_lEntry) l = -1;
      m_a_p_stAreas[a] = &m_a_stArea[a];
    }
    for (int i = 0; i < 8; ++i) m_a_p_stObjects[i] = &m_a_stObject[i];
    m_stPage = stMenuPage{};
    m_stPage.lNbAreas = 2;
    m_stPage.a_p_stAreas = m_a_p_stAreas;
    g_p_stMenuCurrentPage = &m_stPage;
    g_p_stMenuHoverObject = nullptr;
  }
  void TearDown() override {
    g_p_stMenuCurrentPage = nullptr;
    g_p_stMenuHoverObject = nullptr;
  }
  stMenuObject m_a_stObject[8];
  stMenuObject *m_a_p_stObjects[8];
  stMenuArea m_a_stArea[2];
  stMenuArea *m_a_p_stAreas[2];
  stMenuPage m_stPage;
};

// Each candidate before object 6 fails for a different reason: 0 to 3 sit in an inactive area, 4
// is unselectable and 5 has no move handler.
TEST_F(MenuFocus, TheFirstFocusGoesToTheFirstSelectableObjectOfAnActiveArea) {
  m_a_stArea[0].lActive = 0;
  s_a_stState[4].bSelectable = false;
  m_a_stObject[5].p_fnMove = nullptr;
  Menu_fn_vFocusFirst();
  EXPECT_EQ(g_p_stMenuHoverObject, &m_a_stObject[6]);
  EXPECT_EQ(s_a_stState[6].a_lHover, std::vector<int32_t>{1});
  // Nothing selectable: nothing moves.
  g_p_stMenuHoverObject = nullptr;
  for (auto &st : s_a_stState) st.bSelectable = false;
  Menu_fn_vFocusFirst();
  EXPECT_EQ(g_p_stMenuHoverObject, nullptr);
}

// Each walk starts on object 1, so an expected index of 1 means the hover stayed where it was.
TEST_F(MenuFocus, TheWalksFollowNeighboursPassOverUnselectablesAndUseAreaEntries) {
  struct stCase {
    const char *szWhat;
    // The lambdas capture nothing and so convert to this pointer type; they reach s_a_stState
    // directly because it is static.
    void (*p_fnSetUp)(stMenuObject *a_st, stMenuArea *a_stArea);
    void (*p_fnWalk)();
    int iExpected; // the hovered object after the walk
  };
  const stCase a_st[] = {
      {"left neighbour is itself", [](stMenuObject *o, stMenuArea *) { o[1].a_lNeighbour[eMenuLeft] = 1; },
       Menu_fn_vFocusLeft, 1},
      {"right skips one unselectable",
       [](stMenuObject *o, stMenuArea *) {
         o[1].a_lNeighbour[eMenuRight] = 2;
         o[2].a_lNeighbour[eMenuRight] = 3;
         s_a_stState[2].bSelectable = false;
       },
       Menu_fn_vFocusRight, 3},
      {"down to the area's entry", [](stMenuObject *, stMenuArea *a) { a[0].a_lEntry[eMenuDown] = 3; },
       Menu_fn_vFocusDown, 3},
      {"up into another area by id", [](stMenuObject *o, stMenuArea *) { o[1].a_lNeighbour[eMenuUp] = 6; },
       Menu_fn_vFocusUp, 6},
      {"a neighbour id naming nothing and no entry",
       [](stMenuObject *o, stMenuArea *) { o[1].a_lNeighbour[eMenuLeft] = 42; }, Menu_fn_vFocusLeft, 1},
      {"an unselectable cycle ends",
       [](stMenuObject *o, stMenuArea *) {
         o[1].a_lNeighbour[eMenuRight] = 2;
         o[2].a_lNeighbour[eMenuRight] = 3;
         o[3].a_lNeighbour[eMenuRight] = 2;
         s_a_stState[2].bSelectable = s_a_stState[3].bSelectable = false;
       },
       Menu_fn_vFocusRight, 1},
      {"an unselectable object naming itself ends the walk",
       [](stMenuObject *o, stMenuArea *) {
         o[1].a_lNeighbour[eMenuDown] = 2;
         o[2].a_lNeighbour[eMenuDown] = 2;
         s_a_stState[2].bSelectable = false;
       },
       Menu_fn_vFocusDown, 1},
  };
  for (const stCase &c : a_st) {
    // Wipes the neighbours, entries and hover logs of the case before; otherwise one case's links
    // would steer the next walk.
    SetUp();
    c.p_fnSetUp(m_a_stObject, m_a_stArea);
    // Set directly and without a SetHover call, so object 1's log is still empty when the walk
    // starts.
    g_p_stMenuHoverObject = &m_a_stObject[1];
    c.p_fnWalk();
    EXPECT_EQ(g_p_stMenuHoverObject, &m_a_stObject[c.iExpected]) << c.szWhat;
    // A walk that moves tells the old object 0 and the new one 1, once each. Objects passed over
    // on the way are not checked here.
    if (c.iExpected != 1) {
      EXPECT_EQ(s_a_stState[1].a_lHover, std::vector<int32_t>{0}) << c.szWhat;
      EXPECT_EQ(s_a_stState[c.iExpected].a_lHover, std::vector<int32_t>{1}) << c.szWhat;
    } else {
      // A walk that finds no other target must not switch the hover off and on again.
      EXPECT_TRUE(s_a_stState[1].a_lHover.empty()) << c.szWhat;
    }
  }
}

} // namespace
