// The input behaviour of each pointable kind: states, presses, releases, the lists they
// run and the page changes of GO.
#include <cstring>

#include "menus/menu_kinds.h"
#include "menus/menu_ops.h"
#include "tests/menus/input/behaviour_fixture.h"

namespace {

using tdaLog = std::vector<std::string>;

// Installs the handlers for fifteen kinds and compares them with a table. The kinds from GO to
// LISTBOX take mouse handlers, while the static and scrolling ones leave every pointer checked
// here null. A null p_fnSetSelected in a row with a p_fnMove is expected too: an edit box, slider,
// tab or list box has no such handler.
TEST_F(MenuBehaviourTest, EachKindGetsTheHandlersOfItsOwn) {
  struct stCase {
    uint8_t ucKind;
    tdpfnMenuPointHandler p_fnMove;
    tdpfnMenuFlagHandler p_fnSetSelected;
    tdpfnMenuQueryHandler p_fnIsSelectable;
  };
  const stCase a_stCases[] = {
      {eMenuKindGo, Menu_fn_vGoMove, Menu_fn_vGoSetSelected, Menu_fn_bButtonIsSelectable},
      {eMenuKindGoBack, Menu_fn_vGoBackMove, Menu_fn_vGoBackSetSelected, Menu_fn_bButtonIsSelectable},
      {eMenuKindAction, Menu_fn_vActionMove, Menu_fn_vActionSetSelected, Menu_fn_bButtonIsSelectable},
      {eMenuKindEditBox, Menu_fn_vEditBoxMove, nullptr, Menu_fn_bButtonIsSelectable},
      {eMenuKindSlider, Menu_fn_vSliderMove, nullptr, Menu_fn_bButtonIsSelectable},
      {eMenuKindRadio, Menu_fn_vRadioMove, Menu_fn_vRadioSetSelected, Menu_fn_bToggleIsSelectable},
      {eMenuKindTab, Menu_fn_vTabMove, nullptr, Menu_fn_bToggleIsSelectable},
      {eMenuKindCheck, Menu_fn_vCheckMove, Menu_fn_vCheckSetSelected, Menu_fn_bToggleIsSelectable},
      {eMenuKindListBox, Menu_fn_vListBoxMove, nullptr, Menu_fn_bListBoxIsSelectable},
      {eMenuKindStObject, nullptr, nullptr, nullptr},
      {eMenuKindStValue, nullptr, nullptr, nullptr},
      {eMenuKindScrollText, nullptr, nullptr, nullptr},
      {eMenuKindInstStObject, nullptr, nullptr, nullptr},
      {eMenuKindInstStValue, nullptr, nullptr, nullptr},
      {eMenuKindInstScrollText, nullptr, nullptr, nullptr},
  };
  for (const stCase &c : a_stCases) {
    // A bare base object is enough, because only handler pointers of the base type are compared.
    // An installer that wrote a field of a derived kind here would write past the end of this
    // object.
    stMenuObject st{};
    st.eKind = c.ucKind;
    // The second button handler starts non-null on purpose. The null check below then proves that
    // the installer clears the pointer, which a zeroed object would pass without any work being
    // done.
    st.p_fnSecondButton = Menu_fn_vGoMove;
    Menu_fn_vInstallObjectHandlers(&st);
    EXPECT_EQ(st.p_fnMove, c.p_fnMove) << int(c.ucKind);
    EXPECT_EQ(st.p_fnSetSelected, c.p_fnSetSelected) << int(c.ucKind);
    EXPECT_EQ(st.p_fnIsSelectable, c.p_fnIsSelectable) << int(c.ucKind);
    // All mouse handlers or none.
    EXPECT_EQ(st.p_fnButtonDown != nullptr, c.p_fnMove != nullptr) << int(c.ucKind);
    // The move column decides what is expected of the other mouse handlers, so a kind that gets a
    // move handler without, say, a release handler fails here. The cast to int in the message
    // makes the kind print as a number, since a uint8_t would print as a character.
    EXPECT_EQ(st.p_fnButtonUp != nullptr, c.p_fnMove != nullptr) << int(c.ucKind);
    EXPECT_EQ(st.p_fnSetHover != nullptr, c.p_fnMove != nullptr) << int(c.ucKind);
    EXPECT_EQ(st.p_fnSetSelectable != nullptr, c.p_fnMove != nullptr) << int(c.ucKind);
    EXPECT_EQ(st.p_fnSecondButton, nullptr);
    EXPECT_EQ(st.p_fnCheckAction != nullptr, c.ucKind == eMenuKindCheck) << int(c.ucKind);
  }
}

// The release looks at the state the button has by then, not at the earlier press. Moving takes it
// to Selected, pressing to Validated, and losing the hover back to NotSelected, from where the
// release neither leaves the menus nor adds to the history.
TEST_F(MenuBehaviourTest, AGoPressedAndReleasedOverItselfGoesButNotOnceLeftBetween) {
  auto *p_stGo = fn_p_stAdd<stMenuGoObject>(eMenuKindGo, 30);
  p_stGo->lTargetPage = 9; // no such page: the menus are left with exit code 2
  p_stGo->p_fnMove(p_stGo, 0, 0);
  EXPECT_EQ(p_stGo->ucState, C_ucMenuButtonSelected);
  p_stGo->p_fnButtonDown(p_stGo, 0, 0);
  EXPECT_EQ(p_stGo->ucState, C_ucMenuButtonValidated);
  p_stGo->p_fnSetHover(p_stGo, 0); // the pointer leaves
  EXPECT_EQ(p_stGo->ucState, C_ucMenuButtonNotSelected);
  p_stGo->p_fnButtonUp(p_stGo, 0, 0); // released elsewhere
  EXPECT_EQ(g_ucMenuExitCode, 0);
  EXPECT_EQ(g_lMenuNbPageHistory, 0);
  // Pressed and released over itself it goes.
  p_stGo->p_fnMove(p_stGo, 0, 0);
  p_stGo->p_fnButtonDown(p_stGo, 0, 0);
  p_stGo->p_fnButtonUp(p_stGo, 0, 0);
  EXPECT_EQ(g_ucMenuExitCode, 2);
  // The count is 1 although page 9 does not exist: the current page goes into the history even
  // when the change of page fails and ends in exit code 2.
  EXPECT_EQ(g_lMenuNbPageHistory, 1) << "the page left is remembered";
}

// Walks one button through its four states by calling its handlers directly. NotSelectable holds
// against hover, move and press until SetSelectable(1), which leads to NotSelected whatever came
// before it.
TEST_F(MenuBehaviourTest, ButtonStatesFollowHoverSelectionAndSelectability) {
  auto *p_st = fn_p_stAdd<stMenuGoBackObject>(eMenuKindGoBack, 31);
  EXPECT_TRUE(p_st->p_fnIsSelectable(p_st));
  p_st->p_fnSetSelectable(p_st, 0);
  EXPECT_EQ(p_st->ucState, C_ucMenuButtonNotSelectable);
  EXPECT_FALSE(p_st->p_fnIsSelectable(p_st));
  p_st->p_fnSetHover(p_st, 1);
  p_st->p_fnMove(p_st, 0, 0);
  p_st->p_fnButtonDown(p_st, 0, 0);
  EXPECT_EQ(p_st->ucState, C_ucMenuButtonNotSelectable) << "nothing moves a button that cannot be selected";
  p_st->p_fnSetSelectable(p_st, 1);
  EXPECT_EQ(p_st->ucState, C_ucMenuButtonNotSelected);
  // SetSelected(1) works from the pointed-at state alone: from NotSelected it is ignored, and
  // after SetHover(1) the same call gives Validated. SetSelected(0) then steps back to Selected,
  // not to NotSelected, because the hover was not taken away.
  p_st->p_fnSetSelected(p_st, 1);
  EXPECT_EQ(p_st->ucState, C_ucMenuButtonNotSelected) << "only a pointed-at button is pressed";
  p_st->p_fnSetHover(p_st, 1);
  p_st->p_fnSetSelected(p_st, 1);
  EXPECT_EQ(p_st->ucState, C_ucMenuButtonValidated);
  p_st->p_fnSetSelected(p_st, 0);
  EXPECT_EQ(p_st->ucState, C_ucMenuButtonSelected);
}

// The two lists have different conditions. OnValidate runs at a press in any selectable state,
// while OnInvalidate needs the button to be in Validated at the release, which in turn needs it to
// have been pointed at before the press.
TEST_F(MenuBehaviourTest, AnActionRunsOnValidateAtEveryPressAndOnInvalidateOnlyFromPressed) {
  auto *p_st = fn_p_stAdd<stMenuActionObject>(eMenuKindAction, 32);
  p_st->stOnValidate = fn_stList(fn_vOnValidate);
  p_st->stOnInvalidate = fn_stList(fn_vOnInvalidate);
  // State 0: the press runs OnValidate though the state stays; the release runs nothing.
  p_st->p_fnButtonDown(p_st, 0, 0);
  p_st->p_fnButtonUp(p_st, 0, 0);
  // The extra parentheses around the expected log are needed once it has several entries: the
  // preprocessor does not treat braces as grouping and would split the macro's arguments at the
  // commas.
  EXPECT_EQ(g_aEventLog, (tdaLog{"Validate 32"}));
  EXPECT_EQ(p_st->ucState, C_ucMenuButtonNotSelected);
  // Pointed at: pressed (state 3), then released.
  g_aEventLog.clear();
  p_st->p_fnMove(p_st, 0, 0);
  p_st->p_fnButtonDown(p_st, 0, 0);
  EXPECT_EQ(p_st->ucState, C_ucMenuButtonValidated);
  p_st->p_fnButtonUp(p_st, 0, 0);
  EXPECT_EQ(g_aEventLog, (tdaLog{"Validate 32", "Invalidate 32"}));
  EXPECT_EQ(p_st->ucState, C_ucMenuButtonSelected);
  // Not selectable: nothing.
  g_aEventLog.clear();
  // The button is in Selected at this point, so the same press and release would log two events.
  // The empty log therefore comes from the NotSelectable state and not from a missing hover.
  p_st->p_fnSetSelectable(p_st, 0);
  p_st->p_fnButtonDown(p_st, 0, 0);
  p_st->p_fnButtonUp(p_st, 0, 0);
  EXPECT_TRUE(g_aEventLog.empty());
}

// Three radios with ids 40 to 42 stand at positions 0 to 2 of area 0, the first one chosen. Tests
// press them without moving onto them first, since a radio takes a press in its NotSelected state,
// unlike a GO.
class MenuRadioGroup : public MenuBehaviourTest {
protected:
  void SetUp() override {
    MenuBehaviourTest::SetUp();
    for (int32_t i = 0; i < 3; ++i) {
      m_a_p_st[i] = fn_p_stAdd<stMenuRadioObject>(eMenuKindRadio, 40 + i);
      m_a_p_st[i]->ucState = C_ucMenuToggleNotSelected;
      m_a_p_st[i]->lAreaIndex = 0;
      m_a_p_st[i]->lNbGroup = 3;
      // The group names the other members by their position in the area, not by id, which works
      // because objects are appended in creation order. Radio 1, for example, gets {0, 2}.
      // lNbGroup is 3 because it counts the radio itself, so the list holds one entry fewer.
      for (int32_t k = 0, n = 0; k < 3; ++k)
        if (k != i) m_a_p_st[i]->a_lGroup[n++] = k;
      m_a_p_st[i]->stOnValidate = fn_stList(fn_vOnValidate);
      m_a_p_st[i]->stOnInvalidate = fn_stList(fn_vOnInvalidate);
    }
    // Written directly into the field, so that the first radio starts chosen without its
    // OnValidate list running and leaving an entry in the log.
    m_a_p_st[0]->bValidated = 1;
  }
  void fn_vClick(stMenuRadioObject *p_st) {
    p_st->p_fnButtonDown(p_st, 0, 0);
    p_st->p_fnButtonUp(p_st, 0, 0);
  }
  stMenuRadioObject *m_a_p_st[3]{};
};

// Press and release share the work: the press moves the choice at once, and the release runs the
// lists. The others come first in group order, then the radio itself, so the one becoming chosen
// has the last word.
TEST_F(MenuRadioGroup, ChoosingOneUnchoosesTheOthersAndTheReleaseRunsTheirListsFirst) {
  m_a_p_st[1]->p_fnButtonDown(m_a_p_st[1], 0, 0);
  EXPECT_EQ(m_a_p_st[0]->bValidated, 0);
  EXPECT_EQ(m_a_p_st[1]->bValidated, 1);
  EXPECT_EQ(g_p_stMenuPressedObject, nullptr);
  EXPECT_TRUE(g_aEventLog.empty()) << "the press runs no list";
  m_a_p_st[1]->p_fnButtonUp(m_a_p_st[1], 0, 0);
  // Radio 42 was not chosen before, yet its OnInvalidate runs as well. The release goes through
  // the whole group and does not look for the member that lost the choice, so these lists must
  // bear being run repeatedly.
  EXPECT_EQ(g_aEventLog, (tdaLog{"Invalidate 40", "Invalidate 42", "Validate 41"}));
  // Pressing the chosen one again changes nothing at the press; the release runs the
  // same lists again.
  g_aEventLog.clear();
  m_a_p_st[1]->p_fnButtonDown(m_a_p_st[1], 0, 0);
  EXPECT_TRUE(g_aEventLog.empty());
  EXPECT_EQ(m_a_p_st[1]->bValidated, 1);
  m_a_p_st[1]->p_fnButtonUp(m_a_p_st[1], 0, 0);
  EXPECT_EQ(g_aEventLog, (tdaLog{"Invalidate 40", "Invalidate 42", "Validate 41"}));
}

TEST_F(MenuRadioGroup, ARadioThatCannotBeSelectedIgnoresClicks) {
  // The choice stays with radio 0, so a refused click must not clear the group either. The hover
  // at the end shows that pointing does not lift NotSelectable.
  m_a_p_st[2]->p_fnSetSelectable(m_a_p_st[2], 0);
  EXPECT_FALSE(m_a_p_st[2]->p_fnIsSelectable(m_a_p_st[2]));
  fn_vClick(m_a_p_st[2]);
  EXPECT_EQ(m_a_p_st[2]->bValidated, 0);
  EXPECT_EQ(m_a_p_st[0]->bValidated, 1);
  EXPECT_TRUE(g_aEventLog.empty());
  m_a_p_st[2]->p_fnSetHover(m_a_p_st[2], 1);
  EXPECT_EQ(m_a_p_st[2]->ucState, C_ucMenuToggleNotSelectable);
}

// A check flips its own tick at each press and has no group. The tick after the flip picks the
// list: 0 to 1 gives OnValidate, 1 to 0 gives OnInvalidate. The toggle object is set by the press
// and must be null again after the release.
TEST_F(MenuBehaviourTest, ACheckPressedTwiceRunsOnValidateThenOnInvalidate) {
  auto *p_st = fn_p_stAdd<stMenuCheckObject>(eMenuKindCheck, 50);
  p_st->ucState = C_ucMenuToggleNotSelected;
  p_st->stOnValidate = fn_stList(fn_vOnValidate);
  p_st->stOnInvalidate = fn_stList(fn_vOnInvalidate);
  p_st->p_fnButtonDown(p_st, 0, 0);
  EXPECT_EQ(p_st->bValidated, 1);
  EXPECT_TRUE(p_st->p_fnCheckAction(p_st));
  EXPECT_EQ(g_p_stMenuToggleObject, p_st) << "the look follows the tick while the button is held";
  p_st->p_fnButtonUp(p_st, 0, 0);
  EXPECT_EQ(g_p_stMenuToggleObject, nullptr);
  p_st->p_fnButtonDown(p_st, 0, 0);
  p_st->p_fnButtonUp(p_st, 0, 0);
  EXPECT_EQ(p_st->bValidated, 0);
  EXPECT_EQ(g_aEventLog, (tdaLog{"Validate 50", "Invalidate 50"}));
  // ValidateObject on a CHECK clears the toggle object its SetSelected set.
  Menu_fn_vValidateObject(p_st, 1);
  EXPECT_EQ(p_st->bValidated, 1);
  EXPECT_EQ(g_p_stMenuToggleObject, nullptr);
}

// The knob follows the pointer along the track and is held between the ends cut to whole numbers,
// so 110.7 gives 110. lDragDelta is the old position minus the new one, which makes a move towards
// the end negative.
TEST_F(MenuBehaviourTest, ASliderDraggedPastItsEndStopsAtTheTruncatedEnd) {
  auto *p_st = fn_p_stAdd<stMenuSliderObject>(eMenuKindSlider, 60);
  p_st->fTrackStartX = 10.0f;
  p_st->fTrackEndX = 110.7f;
  p_st->fTrackStartY = p_st->fTrackEndY = 80.0f;
  p_st->fKnobX = 60.0f;
  p_st->fKnobY = 80.0f;
  // Four corners as x, y pairs: the knob covers 55 to 65 across and 75 to 85 down, centred on
  // fKnobX and fKnobY. A press has to land in this quad to start a drag, as the one at 60, 80
  // does.
  const float a8_fKnob[8] = {55, 75, 65, 75, 65, 85, 55, 85};
  std::memcpy(p_st->a8_fKnobQuad, a8_fKnob, sizeof a8_fKnob);
  p_st->stOnValidate = fn_stList(fn_vOnValidate);
  p_st->stOnInvalidate = fn_stList(fn_vOnInvalidate);
  p_st->stOnDrag = fn_stList(fn_vOnDrag);
  p_st->p_fnMove(p_st, 60, 80);
  EXPECT_EQ(p_st->ucState, C_ucMenuButtonSelected);
  p_st->p_fnButtonDown(p_st, 60, 80);
  EXPECT_TRUE(g_bMenuCapture);
  EXPECT_EQ(g_p_stMenuCaptureObject, p_st);
  EXPECT_EQ(p_st->lFlags, 1);
  EXPECT_EQ(p_st->ucState, C_ucMenuButtonValidated);
  // 150 is cut to 110, and 60 - 110 gives -50; the y of 300 has no effect on a horizontal track.
  // The next move stays at 110, so its delta is 110 - 110 = 0, and going back to 10 gives 110 - 10
  // = 100.
  p_st->p_fnMove(p_st, 150, 300);
  EXPECT_EQ(p_st->fKnobX, 110.0f);
  EXPECT_EQ(p_st->lDragDelta, -50);
  p_st->p_fnMove(p_st, 400, 80);
  EXPECT_EQ(p_st->fKnobX, 110.0f);
  EXPECT_EQ(p_st->lDragDelta, 0) << "the last step only";
  p_st->p_fnMove(p_st, -20, 80);
  EXPECT_EQ(p_st->fKnobX, 10.0f);
  EXPECT_EQ(p_st->lDragDelta, 100);
  EXPECT_EQ(p_st->ucState, C_ucMenuButtonValidated);
  p_st->p_fnButtonUp(p_st, -20, 80);
  EXPECT_FALSE(g_bMenuCapture);
  EXPECT_EQ(g_p_stMenuCaptureObject, p_st) << "the release keeps the capture object";
  EXPECT_EQ(p_st->lFlags, 0);
  EXPECT_EQ(p_st->ucState, C_ucMenuButtonNotSelected);
  // The drag list runs once for each captured move, including the one where the knob stood still
  // at the end. A handler of OnDrag must therefore accept a delta of 0.
  EXPECT_EQ(g_aEventLog, (tdaLog{"Validate 60", "Drag 60", "Drag 60", "Drag 60", "Invalidate 60"}));
  // A press beside the knob runs OnValidate without a drag.
  g_aEventLog.clear();
  // The release left the slider in NotSelected, so the hover is given back first. The knob now
  // stands at 10, so x = 100 misses it: no capture starts, and the later move to 30 leaves the
  // knob alone.
  p_st->p_fnSetHover(p_st, 1);
  p_st->p_fnButtonDown(p_st, 100, 80);
  EXPECT_FALSE(g_bMenuCapture);
  EXPECT_EQ(p_st->lFlags, 0);
  p_st->p_fnMove(p_st, 30, 80);
  EXPECT_EQ(p_st->fKnobX, 10.0f);
  EXPECT_EQ(g_aEventLog, (tdaLog{"Validate 60"}));
}

// With bVertical set, y drives the knob and x is ignored. The start of 20.5 is cut to 20, so
// dragging to y = 0 stops there and the delta is 70 - 20 = 50. No lists are set, so the drag also
// has to work with empty ones.
TEST_F(MenuBehaviourTest, AVerticalSliderDragsAlongY) {
  auto *p_st = fn_p_stAdd<stMenuSliderObject>(eMenuKindSlider, 61);
  p_st->bVertical = 1;
  p_st->fTrackStartY = 20.5f;
  p_st->fTrackEndY = 120.0f;
  p_st->fKnobX = 5.0f;
  p_st->fKnobY = 70.0f;
  const float a8_fKnob[8] = {0, 65, 10, 65, 10, 75, 0, 75};
  std::memcpy(p_st->a8_fKnobQuad, a8_fKnob, sizeof a8_fKnob);
  p_st->p_fnSetHover(p_st, 1);
  p_st->p_fnButtonDown(p_st, 5, 70);
  p_st->p_fnMove(p_st, 500, 0);
  EXPECT_EQ(p_st->fKnobY, 20.0f);
  EXPECT_EQ(p_st->fKnobX, 5.0f);
  EXPECT_EQ(p_st->lDragDelta, 50);
  p_st->p_fnButtonUp(p_st, 500, 0);
  EXPECT_FALSE(g_bMenuCapture);
}

class MenuListBox : public MenuBehaviourTest {
protected:
  void SetUp() override {
    MenuBehaviourTest::SetUp();
    m_p_st = fn_p_stAdd<stMenuListBoxObject>(eMenuKindListBox, 70);
    m_p_st->lNbLines = 4;
    m_p_st->lNbColumns = 1;
    m_p_st->lNbRows = 3;
    m_p_st->lNbShown = 3;
    m_p_st->lTopRow = 1;
    m_p_st->lCurrent = 2;
    m_p_st->lHoverLine = -1;
    m_p_st->a_p_stLine = m_a_p_stLines;
    m_p_st->stOnChangeInstance = fn_stList(fn_vOnChange);
    for (int32_t i = 0; i < 4; ++i) {
      m_a_stLines[i] = stMenuListLine{};
      m_a_stLines[i].ucState = 1;
      m_a_stLines[i].bSelected = i == 2 ? 1 : 0;
      // Lines 1 to 3 are shown in rows 0 to 2, 20 pixels high.
      const float fTop = static_cast<float>((i - 1) * 20);
      const float a8_f[8] = {0, fTop, 100, fTop, 100, fTop + 19, 0, fTop + 19};
      std::memcpy(m_a_stLines[i].a_fQuad, a8_f, sizeof a8_f);
      m_a_p_stLines[i] = &m_a_stLines[i];
    }
  }
  stMenuListBoxObject *m_p_st = nullptr;
  stMenuListLine m_a_stLines[4]{};
  stMenuListLine *m_a_p_stLines[4]{};
};

TEST_F(MenuListBox, TheLineUnderThePointerIsHoveredPressedAndChosen) {
  m_p_st->p_fnMove(m_p_st, 50, 10); // line 1
  EXPECT_EQ(m_p_st->lHoverLine, 1);
  EXPECT_EQ(m_a_stLines[1].ucState, 2);
  EXPECT_EQ(m_a_stLines[2].ucState, 1);
  EXPECT_EQ(m_a_stLines[0].ucState, 1) << "a line not shown is left as it was";
  // The press marks the hovered line, and after the release lCurrent has followed and the old line
  // has lost its mark. OnChange has run once for the whole click.
  m_p_st->p_fnButtonDown(m_p_st, 50, 10);
  EXPECT_EQ(m_a_stLines[1].bSelected, 1);
  m_p_st->p_fnButtonUp(m_p_st, 50, 10);
  EXPECT_EQ(m_p_st->lCurrent, 1);
  EXPECT_EQ(m_a_stLines[2].bSelected, 0);
  EXPECT_EQ(g_aEventLog, (tdaLog{"Change 70"}));
}

// The change list depends on the hovered line differing from lCurrent. Here both are 2, so a
// complete click leaves the log empty.
TEST_F(MenuListBox, AReleaseOnTheCurrentLineRunsNothing) {
  m_p_st->p_fnMove(m_p_st, 50, 20); // the edge of line 2, inclusive
  EXPECT_EQ(m_p_st->lHoverLine, 2);
  m_p_st->p_fnButtonDown(m_p_st, 50, 20);
  m_p_st->p_fnButtonUp(m_p_st, 50, 20);
  EXPECT_EQ(m_p_st->lCurrent, 2);
  EXPECT_TRUE(g_aEventLog.empty());
}

TEST_F(MenuListBox, DisabledLinesAreNeitherHoveredNorChosen) {
  m_a_stLines[3].ucState = 0;
  m_p_st->p_fnMove(m_p_st, 50, 45);
  EXPECT_EQ(m_p_st->lHoverLine, -1);
  // Forces the disabled line to be the hover line, which the move above refused to do. This shows
  // that the press and release test the line's state themselves and do not rely on the move having
  // filtered it.
  m_p_st->lHoverLine = 3;
  m_p_st->p_fnButtonDown(m_p_st, 50, 45);
  m_p_st->p_fnButtonUp(m_p_st, 50, 45);
  EXPECT_EQ(m_a_stLines[3].bSelected, 0);
  EXPECT_EQ(m_p_st->lCurrent, 2);
  EXPECT_TRUE(g_aEventLog.empty());
  // Selectable off disables every shown line; on enables them again, the hover line 2.
  m_p_st->p_fnSetSelectable(m_p_st, 0);
  for (int32_t i = 1; i < 4; ++i) EXPECT_EQ(m_a_stLines[i].ucState, 0) << i;
  m_p_st->p_fnSetSelectable(m_p_st, 1);
  EXPECT_EQ(m_a_stLines[3].ucState, 2);
  EXPECT_EQ(m_a_stLines[1].ucState, 1);
  EXPECT_TRUE(m_p_st->p_fnIsSelectable(m_p_st));
}

TEST_F(MenuListBox, LosingTheHoverMarksTheCurrentLineOnly) {
  m_p_st->p_fnMove(m_p_st, 50, 10);
  m_p_st->p_fnButtonDown(m_p_st, 50, 10);
  m_p_st->p_fnSetHover(m_p_st, 0);
  EXPECT_EQ(m_p_st->lHoverLine, -1);
  EXPECT_EQ(m_a_stLines[1].ucState, 1);
  EXPECT_EQ(m_a_stLines[1].bSelected, 0);
  EXPECT_EQ(m_a_stLines[2].bSelected, 1);
  Menu_fn_vMarkShownLines(m_p_st, 0);
  for (int32_t i = 1; i < 4; ++i) EXPECT_EQ(m_a_stLines[i].bSelected, 0) << i;
  Menu_fn_vMarkShownLines(m_p_st, 1);
  EXPECT_EQ(m_a_stLines[2].bSelected, 1);
  EXPECT_EQ(m_a_stLines[3].bSelected, 0);
}

// The press sets the tab and remembers it as the pressed object; the release unchooses the other
// tab and activates the linked areas in list order. The links are area ids, 1 and 2 on this page,
// while the group holds object positions.
TEST_F(MenuBehaviourTest, ATabActivatesItsLinkedAreasUntilOneIsMissing) {
  stMenuTabObject *a_p_st[2];
  for (int32_t i = 0; i < 2; ++i) {
    a_p_st[i] = fn_p_stAdd<stMenuTabObject>(eMenuKindTab, 80 + i);
    a_p_st[i]->ucState = C_ucMenuToggleNotSelected;
    a_p_st[i]->lNbGroup = 2;
    a_p_st[i]->a_lGroup[0] = 1 - i;
  }
  a_p_st[1]->bValidated = 1;
  // Area 2 is inactive; area 1 is made active again though it already is; 5 is missing.
  m_a_stArea[0].lActive = 0;
  a_p_st[0]->lNbLinked = 3;
  a_p_st[0]->a_lLinked[0] = 1;
  a_p_st[0]->a_lLinked[1] = 5;
  a_p_st[0]->a_lLinked[2] = 2;
  a_p_st[0]->p_fnMove(a_p_st[0], 0, 0);
  a_p_st[0]->p_fnButtonDown(a_p_st[0], 0, 0);
  EXPECT_EQ(a_p_st[0]->bValidated, 1);
  EXPECT_EQ(g_p_stMenuPressedObject, a_p_st[0]);
  a_p_st[0]->p_fnButtonUp(a_p_st[0], 0, 0);
  EXPECT_EQ(a_p_st[1]->bValidated, 0) << "the other tab is no longer chosen";
  EXPECT_EQ(m_a_stArea[0].lActive, 1);
  // The list is {1, 5, 2}: area 1 is activated, 5 raises the error and ends the walk, so area 2 is
  // not reached. Areas already activated are not rolled back.
  EXPECT_EQ(m_a_stArea[1].lActive, 0) << "the areas after the missing one stay";
  EXPECT_EQ(Erm_fn_uwGetLastError(g_ucMenuScriptModuleId, ERM_C_ulOwnerGame), C_uwMenuErrNoArea);
  // With every linked area there the press ends with no pressed object.
  Erm_fn_vClearError(ERM_C_ulOwnerGame);
  // The list becomes {1, 2, 2}, so each id is found, and naming an area twice does no harm. The
  // release is called again without a new press, and the error was cleared first so that the final
  // 0 belongs to this call.
  a_p_st[0]->a_lLinked[1] = 2;
  a_p_st[0]->p_fnButtonUp(a_p_st[0], 0, 0);
  EXPECT_EQ(m_a_stArea[1].lActive, 1);
  EXPECT_EQ(g_p_stMenuPressedObject, nullptr);
  EXPECT_EQ(Erm_fn_uwGetLastError(g_ucMenuScriptModuleId, ERM_C_ulOwnerGame), 0);
}

} // namespace
