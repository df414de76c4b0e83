// The object operations on a page made by hand: lookups, values, instances, list
// scrolling, scrolling texts, object texts, the partial image, the slider couplings,
// states and dictionary calls, and the page commit.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/menus/ops/ops_fixture.h"

namespace {

// ---- lookups ----

TEST_F(MenuOpsTest, LookupsSearchTheCurrentPageInArrayOrderSkippingNullEntries) {
  // Id 11 is given to two objects, one in each area, so the pointer a lookup returns shows which
  // area it searched and not only that it found something.
  auto *p_stA10 = fn_p_stMake<stMenuStaticObject>(eMenuKindStObject, 10);
  auto *p_stA11 = fn_p_stMake<stMenuStaticObject>(eMenuKindStObject, 11);
  auto *p_stB11 = fn_p_stMake<stMenuStaticObject>(eMenuKindStObject, 11);
  auto *p_stB12 = fn_p_stMake<stMenuStaticObject>(eMenuKindStObject, 12);
  fn_vAddNullArea();
  stMenuArea *p_stA = fn_p_stAddArea(1, {p_stA10, nullptr, p_stA11});
  stMenuArea *p_stB = fn_p_stAddArea(2, {nullptr, p_stB11, p_stB12});
  fn_p_stAddArea(2, {}); // a second area with id 2 is never found

  EXPECT_EQ(Menu_fn_p_stFindArea(1), p_stA);
  EXPECT_EQ(Menu_fn_p_stFindArea(2), p_stB);
  EXPECT_EQ(Menu_fn_p_stFindArea(9), nullptr);
  // A lookup within an area stays there: id 11 in area B gives B's own object although area A
  // comes first, and id 10, which only A holds, gives null. A null area also gives null.
  EXPECT_EQ(Menu_fn_p_stFindObjectInArea(11, p_stB), p_stB11);
  EXPECT_EQ(Menu_fn_p_stFindObjectInArea(10, p_stB), nullptr);
  EXPECT_EQ(Menu_fn_p_stFindObjectInArea(10, nullptr), nullptr);
  EXPECT_EQ(Menu_fn_p_stFindObject(11, 2), p_stB11);
  // Object 12 is on the page but in area 2. A lookup that names area 1 does not fall back to the
  // rest of the page.
  EXPECT_EQ(Menu_fn_p_stFindObject(12, 1), nullptr);
  EXPECT_EQ(Menu_fn_p_stFindObject(10, 9), nullptr);
  EXPECT_EQ(Menu_fn_p_stFindObjectInPage(11), p_stA11) << "the first area in order wins";
  EXPECT_EQ(Menu_fn_p_stFindObjectInPage(12), p_stB12);
  EXPECT_EQ(Menu_fn_p_stFindObjectInPage(13), nullptr);
  EXPECT_EQ(Menu_fn_p_stFindAreaOfObject(11), p_stA);
  EXPECT_EQ(Menu_fn_p_stFindAreaOfObject(12), p_stB);
  EXPECT_EQ(Menu_fn_p_stFindAreaOfObject(13), nullptr);

  // Without a current page there is nothing to search, so the lookups must answer null instead of
  // reading through the pointer.
  g_p_stMenuCurrentPage = nullptr;
  EXPECT_EQ(Menu_fn_p_stFindArea(1), nullptr);
  EXPECT_EQ(Menu_fn_p_stFindObjectInPage(10), nullptr);
  EXPECT_EQ(Menu_fn_p_stFindAreaOfObject(10), nullptr);
}

// ---- values ----

struct stValueCase {
  // fStep is added to fValue and the sum is held within fMin and fMax. lPrecision is the number of
  // decimals asked for in the text, which may lie outside what the printing accepts.
  float fValue, fMin, fMax, fStep;
  int32_t lPrecision;
  float fExpected;
  const char *szExpected;
};

TEST_F(MenuOpsTest, AddingToAStaticValueClampsToItsRangeAndPrintsItsDecimals) {
  // 9.5 + 1 stops at 10 and 9.5 - 20 stops at 0. 5.25 is exact in binary, so with one decimal it
  // is a tie, and the expected text takes the even digit, 5.2. A precision of 40 prints nine
  // decimals and one of -3 prints none, so the precision is bounded for printing as well.
  const stValueCase a_stCases[] = {
      {9.5f, 0.0f, 10.0f, 1.0f, 2, 10.0f, "10.00"}, {9.5f, 0.0f, 10.0f, -20.0f, 2, 0.0f, "0.00"},
      {5.0f, 0.0f, 10.0f, 0.25f, 1, 5.25f, "5.2"},  {5.0f, 0.0f, 10.0f, 5.0f, 0, 10.0f, "10"},
      {5.0f, 0.0f, 10.0f, -1.5f, 3, 3.5f, "3.500"}, {5.0f, 0.0f, 10.0f, 1.0f, 40, 6.0f, "6.000000000"},
      {5.0f, 0.0f, 10.0f, 1.0f, -3, 6.0f, "6"},
  };
  for (const stValueCase &c : a_stCases) {
    auto *p_st = fn_p_stMake<stMenuStaticValueObject>(eMenuKindStValue, 1);
    char szText[C_lMenuValueTextSize] = "";
    p_st->szText = szText;
    p_st->fValue = c.fValue;
    p_st->fMin = c.fMin;
    p_st->fMax = c.fMax;
    p_st->lPrecision = c.lPrecision;
    Menu_fn_vAddToObjectValue(p_st, c.fStep);
    // Exact comparison works here because the values and steps of the table, such as 0.25 and 9.5,
    // have exact binary forms and their sums do not round.
    EXPECT_EQ(p_st->fValue, c.fExpected) << c.fValue << " + " << c.fStep;
    EXPECT_STREQ(szText, c.szExpected) << c.fValue << " + " << c.fStep << " precision " << c.lPrecision;
  }
  // Without a text buffer the value still changes.
  auto *p_stBare = fn_p_stMake<stMenuStaticValueObject>(eMenuKindStValue, 2);
  // Only the upper bound is set. The expected 3.0 depends on the object starting with a value of 0
  // and no text buffer, as fn_p_stMake leaves it.
  p_stBare->fMax = 10.0f;
  Menu_fn_vAddToObjectValue(p_stBare, 3.0f);
  EXPECT_EQ(p_stBare->fValue, 3.0f);
  EXPECT_EQ(fn_uwLastError(), 0);
}

TEST_F(MenuOpsTest, AddingToAnInstanceValueChangesItsCurrentInstanceOnly) {
  auto *p_st = fn_p_stMake<stMenuInstanceValueObject>(eMenuKindInstStValue, 1);
  stMenuInstance a_stInstances[3] = {};
  stMenuInstance *a_p_st[3] = {&a_stInstances[0], &a_stInstances[1], &a_stInstances[2]};
  // The middle instance is the current one and sits near the upper bound, so 9.5 + 1 shows the
  // clamp and the selection of the instance at once.
  a_stInstances[0].fValue = 1.0f;
  a_stInstances[1].fValue = 9.5f;
  a_stInstances[2].fValue = 3.0f;
  char szText[C_lMenuValueTextSize] = "";
  p_st->szText = szText;
  p_st->a_p_stInstance = a_p_st;
  p_st->lNbInstances = 3;
  p_st->lCurrent = 1;
  p_st->fMin = 0.0f;
  p_st->fMax = 10.0f;
  p_st->lPrecision = 1;
  Menu_fn_vAddToObjectValue(p_st, 1.0f);
  EXPECT_EQ(a_stInstances[1].fValue, 10.0f);
  EXPECT_EQ(a_stInstances[0].fValue, 1.0f);
  EXPECT_STREQ(szText, "10.0");
  Menu_fn_vAddToObjectValue(p_st, -20.0f);
  EXPECT_EQ(a_stInstances[1].fValue, 0.0f);
  EXPECT_STREQ(szText, "0.0");

  // With -1 there is no current instance. The values are now 1, 0 and 3, and adding 2 to one of
  // them would stay within the range, so a stray write would move the sum away from 4.
  p_st->lCurrent = -1;
  Menu_fn_vAddToObjectValue(p_st, 2.0f);
  EXPECT_EQ(a_stInstances[0].fValue + a_stInstances[1].fValue + a_stInstances[2].fValue, 4.0f);
  // A current instance past the instances is treated as none.
  p_st->lCurrent = 3;
  Menu_fn_vAddToObjectValue(p_st, 2.0f);
  EXPECT_EQ(a_stInstances[0].fValue + a_stInstances[1].fValue + a_stInstances[2].fValue, 4.0f);
  // The text still shows the last addition that found a current instance, so a call without one
  // does not reprint either.
  EXPECT_STREQ(szText, "0.0");
  EXPECT_EQ(fn_uwLastError(), 0);
}

TEST_F(MenuOpsTest, AValueOrInstanceOperationOnAnotherKindWarnsAndChangesNothing) {
  auto *p_stGo = fn_p_stMake<stMenuGoObject>(eMenuKindGo, 1);
  p_stGo->lTargetPage = 4;
  // The copy is compared byte for byte after each operation, so a write through the wrong struct
  // layout shows up whichever field it lands on.
  const stMenuGoObject stBefore = *p_stGo;
  // The operations take different arguments. Lambdas without captures convert to plain function
  // pointers, which gives them one signature and lets a single loop run them.
  const std::vector<void (*)(stMenuObject *)> a_fnOps = {
      [](stMenuObject *p) { Menu_fn_vAddToObjectValue(p, 1.0f); },
      [](stMenuObject *p) { Menu_fn_vIncrementObjectInstance(p, nullptr, 1); },
      [](stMenuObject *p) { Menu_fn_vChangeObjectInstance(p, nullptr, 0); },
      [](stMenuObject *p) { Menu_fn_vSyncObjectInstance(p, nullptr, 0); },
  };
  for (size_t i = 0; i < a_fnOps.size(); ++i) {
    // The last error stays set until it is cleared. Without this, the warning of the first
    // operation would let the later ones pass even if they were silent.
    fn_vClearErrors();
    a_fnOps[i](p_stGo);
    EXPECT_EQ(fn_uwLastError(), C_uwMenuErrWrongKind) << "operation " << i;
    EXPECT_EQ(std::memcmp(&stBefore, p_stGo, sizeof(stBefore)), 0) << "operation " << i;
  }
}

// ---- instances ----

enum eInstanceOp { eIncrement, eChange, eSync };
// lArgument depends on the operation: a step for eIncrement, the wanted index for eChange and
// eSync. lExpected is the current index afterwards.
struct stInstanceCase {
  eInstanceOp eOp;
  int32_t lCount, lCurrent, lArgument, lExpected;
};

TEST_F(MenuOpsTest, InstanceChangesFollowTheirRulesForTheThreeInstanceKinds) {
  // An increment clamps to the ends: of 3 instances, 1 + 5 gives 2 and 1 - 5 gives 0, while a
  // current index of -1 stays -1. A change ignores an index out of range, so 3 of 3 leaves 1. A
  // sync clamps, so 3 gives 2 and -7 gives 0, but an argument of exactly -1 leaves the index
  // alone. With no instances nothing moves.
  const stInstanceCase a_stCases[] = {
      {eIncrement, 3, 1, 5, 2}, {eIncrement, 3, 1, -5, 0}, {eIncrement, 3, -1, 1, -1}, {eIncrement, 4, 2, 5, 3},
      {eIncrement, 3, 0, 1, 1}, {eChange, 3, 1, 3, 1},     {eChange, 3, 1, 0, 0},      {eChange, 3, 1, -1, 1},
      {eChange, 4, 2, 4, 2},    {eSync, 3, 1, 3, 2},       {eSync, 3, 1, -1, 1},       {eSync, 3, 2, -7, 0},
      {eSync, 3, -1, 1, 1},     {eIncrement, 0, 0, 1, 0},  {eSync, 0, -1, 2, -1},
  };
  for (uint8_t ucKind : {eMenuKindInstStObject, eMenuKindInstStValue, eMenuKindInstScrollText}) {
    for (const stInstanceCase &c : a_stCases) {
      // The index is a field of the concrete structs, so its address is taken in the branch that
      // knows the type. The checks below then work the same way for the three kinds.
      int32_t *p_lCurrent = nullptr;
      stMenuObject *p_st = nullptr;
      if (ucKind == eMenuKindInstScrollText) {
        auto *p = fn_p_stMake<stMenuInstanceScrollTextObject>(ucKind, 1);
        p->lNbInstances = c.lCount;
        p->lCurrent = c.lCurrent;
        p_lCurrent = &p->lCurrent;
        p_st = p;
      } else {
        // This branch serves both other kinds with the value struct. Neither an instance array nor
        // a text buffer is set, so the index has to move without them, also for the kind that
        // prints a value.
        auto *p = fn_p_stMake<stMenuInstanceValueObject>(ucKind, 1);
        p->lNbInstances = c.lCount;
        p->lCurrent = c.lCurrent;
        p_lCurrent = &p->lCurrent;
        p_st = p;
      }
      if (c.eOp == eIncrement) Menu_fn_vIncrementObjectInstance(p_st, nullptr, c.lArgument);
      if (c.eOp == eChange) Menu_fn_vChangeObjectInstance(p_st, nullptr, c.lArgument);
      if (c.eOp == eSync) Menu_fn_vSyncObjectInstance(p_st, nullptr, c.lArgument);
      EXPECT_EQ(*p_lCurrent, c.lExpected) << "kind " << int(ucKind) << " op " << c.eOp << " count " << c.lCount
                                          << " from " << c.lCurrent << " by " << c.lArgument;
    }
  }
  EXPECT_EQ(fn_uwLastError(), 0);
}

TEST_F(MenuOpsTest, AnInstanceValueReprintsItsTextFromTheNewCurrentInstance) {
  auto *p_st = fn_p_stMake<stMenuInstanceValueObject>(eMenuKindInstStValue, 1);
  stMenuInstance a_stInstances[3] = {};
  stMenuInstance *a_p_st[3] = {&a_stInstances[0], &a_stInstances[1], &a_stInstances[2]};
  a_stInstances[0].fValue = 1.5f;
  a_stInstances[1].fValue = 2.25f;
  a_stInstances[2].fValue = 7.0f;
  // The buffer starts with a text that no instance would print, so the first check fails if the
  // increment moves the index without reprinting.
  char szText[C_lMenuValueTextSize] = "old";
  p_st->szText = szText;
  p_st->a_p_stInstance = a_p_st;
  p_st->lNbInstances = 3;
  p_st->lCurrent = 0;
  p_st->lPrecision = 2;
  Menu_fn_vIncrementObjectInstance(p_st, nullptr, 1);
  EXPECT_STREQ(szText, "2.25");
  Menu_fn_vChangeObjectInstance(p_st, nullptr, 2);
  EXPECT_STREQ(szText, "7.00");
  Menu_fn_vSyncObjectInstance(p_st, nullptr, 0);
  EXPECT_STREQ(szText, "1.50");
  // Writing an instance's value directly does not touch the text. Menu_fn_vFormatInstanceValue is
  // the call that brings it up to date without moving the current index.
  a_stInstances[0].fValue = 4.0f;
  Menu_fn_vFormatInstanceValue(p_st);
  EXPECT_STREQ(szText, "4.00");
}

// ---- lists ----

struct stScrollCase {
  // The first five fields describe the list and the step. The last two are the top row and the
  // shown line count afterwards, where a count of -1 means that the scroll was refused and nothing
  // was recomputed.
  int32_t lLines, lColumns, lRows, lTop, lStep, lExpectedTop, lExpectedShown;
};

TEST_F(MenuOpsTest, AListScrollsItsTopRowWhileItStaysBelowTheLastTwoRows) {
  // The row count is lines over columns, rounded up, and a new top row must be at least 0 and
  // below that count less 2. Ten lines in one column allow 7 but not 8. Seven lines in two columns
  // make 4 rows, so 1 is allowed and 2 is not. A refused step leaves the top where it was. The
  // last case shows that the visible rows do not matter: 5 lines scroll to 1 even with 10 rows
  // visible. Zero columns change nothing.
  const stScrollCase a_stCases[] = {
      {10, 1, 3, 6, 1, 7, 3},  {10, 1, 3, 7, 1, 7, -1}, {10, 1, 3, 1, -1, 0, 3}, {10, 1, 3, 0, -1, 0, -1},
      {7, 2, 3, 0, 1, 1, 5},   {7, 2, 3, 1, 1, 1, -1},  {7, 2, 3, 0, 2, 0, -1},  {10, 1, 3, 2, 5, 7, 3},
      {10, 0, 3, 0, 1, 0, -1}, {5, 1, 10, 0, 1, 1, 4},
  };
  for (const stScrollCase &c : a_stCases) {
    auto *p_st = fn_p_stMake<stMenuListBoxObject>(eMenuKindListBox, 1);
    p_st->lNbLines = c.lLines;
    p_st->lNbColumns = c.lColumns;
    p_st->lNbRows = c.lRows;
    p_st->lTopRow = c.lTop;
    // No real count is negative, so this marker survives only if the call leaves the count alone.
    // After an accepted step the count is the lines left below the top, at most rows x columns: 7
    // lines in two columns from row 1 leave 7 - 2 = 5, under the 6 that fit.
    p_st->lNbShown = -1;
    Menu_fn_vScrollList(p_st, c.lStep);
    EXPECT_EQ(p_st->lTopRow, c.lExpectedTop)
        << c.lLines << " lines in " << c.lColumns << " from " << c.lTop << " by " << c.lStep;
    EXPECT_EQ(p_st->lNbShown, c.lExpectedShown) << c.lLines << " lines from " << c.lTop << " by " << c.lStep;
  }
  // Other kinds are ignored without a warning.
  auto *p_stValue = fn_p_stMake<stMenuStaticValueObject>(eMenuKindStValue, 2);
  Menu_fn_vScrollList(p_stValue, 1);
  EXPECT_EQ(fn_uwLastError(), 0);
}

TEST_F(MenuOpsTest, TheShownLineCountFollowsTheTopRow) {
  auto *p_st = fn_p_stMake<stMenuListBoxObject>(eMenuKindListBox, 1);
  p_st->lNbLines = 10;
  p_st->lNbColumns = 1;
  p_st->lNbRows = 3;
  // From row 7 three of the ten lines are left and fill the three rows; from row 9 only one is
  // left. Row 9 is past what Menu_fn_vScrollList would accept, but the count is worked out for the
  // top row as it stands.
  p_st->lTopRow = 7;
  Menu_fn_vUpdateListShownCount(p_st);
  EXPECT_EQ(p_st->lNbShown, 3);
  p_st->lTopRow = 9;
  Menu_fn_vUpdateListShownCount(p_st);
  EXPECT_EQ(p_st->lNbShown, 1);
}

// ---- scrolling texts ----

TEST_F(MenuOpsTest, ScrollingTextsGiveTheirAxisAndStepAndOtherKindsZero) {
  // A word-wrapped text scrolls vertically and gives 1, an unwrapped one horizontally and gives 0.
  // Other kinds give 0 as well, so the direction alone does not tell a horizontal text from an
  // object that cannot scroll; the step of 0 does here.
  auto *p_stText = fn_p_stMake<stMenuScrollTextObject>(eMenuKindScrollText, 1);
  p_stText->bWordWrap = 1;
  p_stText->lScrollParam = 4;
  auto *p_stInst = fn_p_stMake<stMenuInstanceScrollTextObject>(eMenuKindInstScrollText, 2);
  p_stInst->bWordWrap = 0;
  p_stInst->lScrollParam = 2;
  auto *p_stGo = fn_p_stMake<stMenuGoObject>(eMenuKindGo, 3);
  EXPECT_EQ(Menu_fn_lGetScrollTextDirection(p_stText), 1);
  EXPECT_EQ(Menu_fn_lGetScrollTextStep(p_stText), 4);
  EXPECT_EQ(Menu_fn_lGetScrollTextDirection(p_stInst), 0);
  EXPECT_EQ(Menu_fn_lGetScrollTextStep(p_stInst), 2);
  EXPECT_EQ(Menu_fn_lGetScrollTextDirection(p_stGo), 0);
  EXPECT_EQ(Menu_fn_lGetScrollTextStep(p_stGo), 0);
  EXPECT_EQ(Menu_fn_lGetScrollTextStep(nullptr), 0);
}

TEST_F(MenuOpsTest, AScrollingTextMovesAlongItsAxisByWholePixels) {
  // The four numbers are left, top, width and height. The extent made from them holds four x, y
  // corners, with the far edge at start + size - 1, so this text ends at 59 across and 219 down.
  const float a4_fText[4] = {10.0f, 20.0f, 50.0f, 200.0f}, a4_fFrame[4] = {10.0f, 20.0f, 50.0f, 100.0f};
  auto *p_stWrapped = fn_p_stMake<stMenuScrollTextObject>(eMenuKindScrollText, 1);
  p_stWrapped->bWordWrap = 1;
  fn_vGiveText(p_stWrapped, a4_fText, a4_fFrame);
  Menu_fn_vMoveScrollText(p_stWrapped, -3);
  const float *a8_f = fn_p_stTextOf(p_stWrapped)->a8_fExtent;
  EXPECT_EQ(a8_f[0], 10.0f);
  EXPECT_EQ(a8_f[1], 17.0f);
  // Index 5 is the bottom edge: 20 + 200 - 1 = 219, less 3. Top and bottom move together, so the
  // height is kept.
  EXPECT_EQ(a8_f[5], 216.0f);
  EXPECT_EQ(fn_p_stTextOf(p_stWrapped)->a8_fBox[1], 20.0f) << "the frame stays";

  // bWordWrap is not set here, so the same call moves the text along x: the right edge goes from
  // 59 to 64 and the top stays at 20.
  auto *p_stLine = fn_p_stMake<stMenuInstanceScrollTextObject>(eMenuKindInstScrollText, 2);
  fn_vGiveText(p_stLine, a4_fText, a4_fFrame);
  Menu_fn_vMoveScrollText(p_stLine, 5);
  a8_f = fn_p_stTextOf(p_stLine)->a8_fExtent;
  EXPECT_EQ(a8_f[0], 15.0f);
  EXPECT_EQ(a8_f[2], 64.0f);
  EXPECT_EQ(a8_f[1], 20.0f);

  // Another kind is not moved.
  auto *p_stValue = fn_p_stMake<stMenuStaticValueObject>(eMenuKindStValue, 3);
  // The value object gets a real text graphic, so an unmoved extent shows that its kind was
  // refused and not merely that there was nothing to move.
  fn_vGiveText(p_stValue, a4_fText, a4_fFrame);
  Menu_fn_vMoveScrollText(p_stValue, 5);
  EXPECT_EQ(fn_p_stTextOf(p_stValue)->a8_fExtent[0], 10.0f);
}

// ---- texts ----

TEST_F(MenuOpsTest, SettingATextReplacesThePointerOrFillsAnEditBoxsBoundedCopy) {
  auto *p_st = fn_p_stMake<stMenuStaticObject>(eMenuKindStObject, 1);
  const float a4_fBox[4] = {0.0f, 0.0f, 10.0f, 10.0f};
  fn_vGiveText(p_st, a4_fBox, a4_fBox);
  // EXPECT_EQ on char pointers compares addresses, not characters. The object and its graphic are
  // thus shown to keep the caller's buffer, which has to outlive them, and the previous pointer is
  // handed back.
  char szOld[] = "old", szNew[] = "new";
  p_st->szText = szOld;
  EXPECT_EQ(Menu_fn_szSetObjectText(p_st, szNew), szOld);
  EXPECT_EQ(p_st->szText, szNew);
  EXPECT_EQ(fn_p_stTextOf(p_st)->szText, szNew) << "the text graphic shows the new text";

  auto *p_stEdit = fn_p_stMake<stMenuEditBoxObject>(eMenuKindEditBox, 2);
  // An edit box shows its text through its own stEditText slot. The slot is built by hand here so
  // that the text the graphic receives can be read back.
  stMenuText stEdit{};
  stMenu2DObject stEdit2D{};
  stEdit2D.ucKind = C_ucMenu2DText;
  stEdit2D.p_vData = &stEdit;
  p_stEdit->stEditText = stMenuGraphicSlot{&stEdit2D, -1};
  // 150 characters do not fit szSavedText. The length of size - 1 shows the copy was cut with room
  // left for its terminator, while the graphic points at the caller's full string.
  std::string szLong(150, 'x');
  EXPECT_EQ(Menu_fn_szSetObjectText(p_stEdit, szLong.data()), nullptr);
  EXPECT_EQ(std::strlen(p_stEdit->szSavedText), sizeof(p_stEdit->szSavedText) - 1);
  EXPECT_EQ(stEdit.szText, szLong.data());
  // A shorter text after the long one shows that the copy is terminated again; otherwise the x
  // characters would still follow AB.
  char szShort[] = "AB";
  Menu_fn_szSetObjectText(p_stEdit, szShort);
  EXPECT_STREQ(p_stEdit->szSavedText, "AB");
}

// a8_fQuad holds the expected clip as four x, y corners in the order top left, top right, bottom
// right, bottom left.
struct stRevealCase {
  uint8_t ucStyle;
  float fFraction;
  float a8_fQuad[8];
};

TEST_F(MenuOpsTest, ARevealShowsAStaticImageInPartFromTheSideItsStyleNames) {
  // A 10 x 6 image at (100, 50): the full rectangle is 95.5 .. 104.5 by 47.5 .. 52.5.
  const stRevealCase a_stCases[] = {
      {0, 0.5f, {95.5f, 47.5f, 104.5f, 47.5f, 104.5f, 52.5f, 95.5f, 52.5f}},
      {1, 0.5f, {95.5f, 50.0f, 104.5f, 50.0f, 104.5f, 52.5f, 95.5f, 52.5f}},
      {2, 0.5f, {95.5f, 47.5f, 104.5f, 47.5f, 104.5f, 50.0f, 95.5f, 50.0f}},
      {3, 0.0f, {104.5f, 47.5f, 104.5f, 47.5f, 104.5f, 52.5f, 104.5f, 52.5f}},
      {4, 1.0f, {95.5f, 47.5f, 104.5f, 47.5f, 104.5f, 52.5f, 95.5f, 52.5f}},
      {4, 0.0f, {95.5f, 47.5f, 95.5f, 47.5f, 95.5f, 52.5f, 95.5f, 52.5f}},
  };
  stMenuImage stImage{};
  stImage.fWidth = 10.0f;
  stImage.fHeight = 6.0f;
  for (const stRevealCase &c : a_stCases) {
    auto *p_st = fn_p_stMake<stMenuStaticObject>(eMenuKindStObject, 1);
    // Each case starts with a fresh sprite whose clip is null, so the first reveal has to supply
    // the quad itself.
    stMenu2DObject stSprite{};
    stSprite.ucKind = C_ucMenu2DSprite;
    stSprite.p_vData = &stImage;
    stSprite.stLocal.fX = 100.0f;
    stSprite.stLocal.fY = 50.0f;
    p_st->stGraphic = stMenuGraphicSlot{&stSprite, -1};
    p_st->ucStyle = c.ucStyle;
    Menu_fn_vSetObjectReveal(p_st, c.fFraction);
    ASSERT_NE(stSprite.p_fClip, nullptr);
    // The address is kept to show that the second call rewrites the same eight values in place. At
    // a fraction of 1 the top edge is back at 47.5 for each style tested.
    const float *p_fFirstQuad = stSprite.p_fClip;
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(stSprite.p_fClip[i], c.a8_fQuad[i]) << "style " << int(c.ucStyle) << " corner value " << i;
    // A second reveal reuses the quad.
    Menu_fn_vSetObjectReveal(p_st, 1.0f);
    EXPECT_EQ(stSprite.p_fClip, p_fFirstQuad);
    EXPECT_EQ(stSprite.p_fClip[1], 47.5f);
  }
  // Other kinds are ignored.
  auto *p_stValue = fn_p_stMake<stMenuStaticValueObject>(eMenuKindStValue, 2);
  // The value object has a sprite too, so the clip staying null is due to its kind and not to a
  // missing graphic.
  stMenu2DObject stSprite{};
  stSprite.ucKind = C_ucMenu2DSprite;
  stSprite.p_vData = &stImage;
  p_stValue->stGraphic = stMenuGraphicSlot{&stSprite, -1};
  Menu_fn_vSetObjectReveal(p_stValue, 0.5f);
  EXPECT_EQ(stSprite.p_fClip, nullptr);
}

// ---- slider couplings ----

class MenuCouplingTest : public MenuOpsTest {
protected:
  // The knob is an offset along the track, not a page position. The track starts at (5, 7) and not
  // at the origin, so code that mixes the two up gives a different result: a knob of 25 on a track
  // of 100 is a quarter of the way, not 20 hundredths.
  stMenuSliderObject *fn_p_stSlider(bool bVertical, float fLength, float fKnob) {
    auto *p_st = fn_p_stMake<stMenuSliderObject>(eMenuKindSlider, 50);
    p_st->bVertical = bVertical ? 1 : 0;
    p_st->fTrackStartX = 5.0f;
    p_st->fTrackStartY = 7.0f;
    p_st->fTrackEndX = bVertical ? 5.0f : 5.0f + fLength;
    p_st->fTrackEndY = bVertical ? 7.0f + fLength : 7.0f;
    (bVertical ? p_st->fKnobY : p_st->fKnobX) = fKnob;
    return p_st;
  }
  // Three visible rows are fixed for these lists. With one column the shown count is therefore 3
  // until fewer than three lines are left below the top row.
  stMenuListBoxObject *fn_p_stList(int32_t lLines, int32_t lColumns, int32_t lTop) {
    auto *p_st = fn_p_stMake<stMenuListBoxObject>(eMenuKindListBox, 60);
    p_st->lNbLines = lLines;
    p_st->lNbColumns = lColumns;
    p_st->lNbRows = 3;
    p_st->lTopRow = lTop;
    return p_st;
  }
  stMenuStaticValueObject *fn_p_stValue(float fValue, float fMin, float fMax) {
    auto *p_st = fn_p_stMake<stMenuStaticValueObject>(eMenuKindStValue, 70);
    p_st->fValue = fValue;
    p_st->fMin = fMin;
    p_st->fMax = fMax;
    return p_st;
  }
};

TEST_F(MenuCouplingTest, AValueAndASliderFollowEachOther) {
  auto *p_stSlider = fn_p_stSlider(false, 100.0f, 25.0f);
  auto *p_stValue = fn_p_stValue(0.0f, 0.0f, 10.0f);
  char szText[C_lMenuValueTextSize] = "keep";
  p_stValue->szText = szText;
  Menu_fn_vSyncValue(p_stSlider, p_stValue);
  EXPECT_EQ(p_stValue->fValue, 2.5f);
  EXPECT_STREQ(szText, "keep") << "the text is not reprinted";
  // Stored without clamping.
  p_stSlider->fKnobX = 150.0f;
  // 150 / 100 x 10 gives 15, past fMax. Unlike Menu_fn_vAddToObjectValue, this coupling passes a
  // knob beyond the track straight into the value.
  Menu_fn_vSyncValue(p_stSlider, p_stValue);
  EXPECT_EQ(p_stValue->fValue, 15.0f);

  auto *p_stVertical = fn_p_stSlider(true, 80.0f, 0.0f);
  // The way back gives 80 x 7.5 / 10 = 60, written only to the coordinate along the track, so
  // fKnobX keeps its 0.
  p_stValue->fValue = 7.5f;
  Menu_fn_vSyncSlider(p_stValue, p_stVertical);
  EXPECT_EQ(p_stVertical->fKnobY, 60.0f);
  EXPECT_EQ(p_stVertical->fKnobX, 0.0f);
  EXPECT_EQ(fn_uwLastError(), 0);
}

TEST_F(MenuCouplingTest, AListAndASliderFollowEachOther) {
  auto *p_stList = fn_p_stList(10, 1, 0);
  auto *p_stSlider = fn_p_stSlider(true, 90.0f, 45.0f);
  Menu_fn_vSyncScrollList(p_stSlider, p_stList);
  EXPECT_EQ(p_stList->lTopRow, 5) << "t = 9 x 45 / 90 = 4.5 rounds to 5";
  EXPECT_EQ(p_stList->lNbShown, 3);
  p_stSlider->fKnobY = 89.0f; // t = 8.9: row 9 is past the scrolling rows
  // The rounded row 9 is refused as in Menu_fn_vScrollList, not cut down to 7. A knob near the end
  // of its track therefore leaves the list at its earlier row 5.
  Menu_fn_vSyncScrollList(p_stSlider, p_stList);
  EXPECT_EQ(p_stList->lTopRow, 5);
  p_stSlider->fKnobY = 0.0f;
  Menu_fn_vSyncScrollList(p_stSlider, p_stList);
  EXPECT_EQ(p_stList->lTopRow, 0);

  p_stList->lTopRow = 4;
  Menu_fn_vSyncSlider(p_stList, p_stSlider);
  EXPECT_EQ(p_stSlider->fKnobY, 40.0f) << "4 x 90 / 9";
  p_stList->lTopRow = 1;
  auto *p_stOdd = fn_p_stSlider(false, 100.0f, 0.0f);
  // Dropping the fraction of 11.11 does not lose the row: fed back into the list, 9 x 11 / 100 =
  // 0.99 rounds to row 1 again.
  Menu_fn_vSyncSlider(p_stList, p_stOdd);
  EXPECT_EQ(p_stOdd->fKnobX, 11.0f) << "100 / 9 in integers";
  EXPECT_EQ(fn_uwLastError(), 0);
}

TEST_F(MenuCouplingTest, AScrollingTextAndASliderFollowEachOther) {
  auto *p_stText = fn_p_stMake<stMenuScrollTextObject>(eMenuKindScrollText, 80);
  p_stText->bWordWrap = 1;
  // The text is 200 high in a frame of 100, and both start at the same corner. The spans are one
  // less than the sizes, 199 and 99, which leaves 100 to scroll.
  const float a4_fText[4] = {3.0f, 0.0f, 50.0f, 200.0f}, a4_fFrame[4] = {3.0f, 0.0f, 50.0f, 100.0f};
  fn_vGiveText(p_stText, a4_fText, a4_fFrame);
  auto *p_stSlider = fn_p_stSlider(true, 100.0f, 50.0f);
  Menu_fn_vSyncScrollText(p_stSlider, p_stText);
  const float *a8_f = fn_p_stTextOf(p_stText)->a8_fExtent;
  EXPECT_EQ(a8_f[0], 3.0f);
  EXPECT_EQ(a8_f[1], 50.0f) << "h = 199 - 99 = 100; offset 100 x 50 / 100";
  EXPECT_EQ(a8_f[2], 52.0f);
  EXPECT_EQ(a8_f[5], 249.0f) << "the size is kept";

  // The slider from the text: R x top / ((top - bottom) - (top - bottom of the frame)).
  Menu_fn_vMakeRectangle(fn_p_stTextOf(p_stText)->a8_fExtent, 3.0f, -50.0f, 50.0f, 200.0f);
  // The text now runs from -50 to 149 and its frame from 0 to 99: 100 x -50 / ((-50 - 149) - (0 -
  // 99)) = -5000 / -100 = 50.
  Menu_fn_vSyncSlider(p_stText, p_stSlider);
  EXPECT_EQ(p_stSlider->fKnobY, 50.0f);

  // Unwrapped: a horizontal text, R x left / (right - left).
  auto *p_stLine = fn_p_stMake<stMenuScrollTextObject>(eMenuKindScrollText, 81);
  // The widths of 201 and 101 make the spans a round 200 and 100, since the right edge is left +
  // width - 1; here -20 + 201 - 1 = 180.
  const float a4_fWide[4] = {-20.0f, 0.0f, 201.0f, 10.0f}, a4_fWindow[4] = {0.0f, 0.0f, 101.0f, 10.0f};
  fn_vGiveText(p_stLine, a4_fWide, a4_fWindow);
  auto *p_stHorizontal = fn_p_stSlider(false, 100.0f, 30.0f);
  Menu_fn_vSyncScrollText(p_stHorizontal, p_stLine);
  EXPECT_EQ(fn_p_stTextOf(p_stLine)->a8_fExtent[0], 30.0f) << "h = 200 - 100; 100 x 30 / 100";
  EXPECT_EQ(fn_p_stTextOf(p_stLine)->a8_fExtent[1], 0.0f);
  Menu_fn_vMakeRectangle(fn_p_stTextOf(p_stLine)->a8_fExtent, -20.0f, 0.0f, 201.0f, 10.0f);
  Menu_fn_vSyncSlider(p_stLine, p_stHorizontal);
  EXPECT_EQ(p_stHorizontal->fKnobX, -10.0f) << "100 x -20 / 200";
  EXPECT_EQ(fn_uwLastError(), 0);
}

TEST_F(MenuCouplingTest, CouplingsOfTheWrongKindsWarnAndWriteNothing) {
  // The knob, the value and the top row all start away from 0, so a write of a computed or cleared
  // number would be seen in the checks after each call.
  auto *p_stSlider = fn_p_stSlider(false, 100.0f, 25.0f);
  auto *p_stValue = fn_p_stValue(1.0f, 0.0f, 10.0f);
  auto *p_stList = fn_p_stList(10, 1, 2);
  auto *p_stGo = fn_p_stMake<stMenuGoObject>(eMenuKindGo, 1);
  // The lambdas capture the objects and so cannot become plain function pointers; std::function
  // holds them. The calls vary the wrong side, source or target, because either one must be
  // refused before anything is written.
  const std::vector<std::pair<const char *, std::function<void()>>> a_stCalls = {
      {"list from a value", [&] { Menu_fn_vSyncScrollList(p_stValue, p_stList); }},
      {"list into a value", [&] { Menu_fn_vSyncScrollList(p_stSlider, p_stValue); }},
      {"text into a list", [&] { Menu_fn_vSyncScrollText(p_stSlider, p_stList); }},
      {"value into a list", [&] { Menu_fn_vSyncValue(p_stSlider, p_stList); }},
      {"value from a list", [&] { Menu_fn_vSyncValue(p_stList, p_stValue); }},
      {"slider from a GO", [&] { Menu_fn_vSyncSlider(p_stGo, p_stSlider); }},
      {"slider that is a value", [&] { Menu_fn_vSyncSlider(p_stList, p_stValue); }},
  };
  for (const auto &[szName, fn_vCall] : a_stCalls) {
    fn_vClearErrors();
    fn_vCall();
    EXPECT_EQ(fn_uwLastError(), C_uwMenuErrWrongKind) << szName;
    EXPECT_EQ(p_stValue->fValue, 1.0f) << szName;
    EXPECT_EQ(p_stList->lTopRow, 2) << szName;
    EXPECT_EQ(p_stSlider->fKnobX, 25.0f) << szName;
  }
}

TEST_F(MenuCouplingTest, EveryZeroDivisorChangesNothingAndLeavesNoNaN) {
  auto *p_stFlat = fn_p_stSlider(false, 0.0f, 0.0f);
  // A track shorter than one counts as no track for a list. Taken as a float length it would give
  // 9 x 0.25 / 0.5 = 4.5 and move the top row to 5, but the row is expected to stay at 2.
  auto *p_stShort = fn_p_stSlider(false, 0.5f, 0.25f);
  auto *p_stSlider = fn_p_stSlider(false, 100.0f, 25.0f);
  auto *p_stValue = fn_p_stValue(4.0f, 0.0f, 10.0f);
  // Each of these makes another divisor zero: fMax - fMin here, the last row index 1 - 1 for the
  // single line, the text span less the frame span for the exact fit, and the span 1 - 1 for the
  // text one pixel wide.
  auto *p_stEmptyRange = fn_p_stValue(4.0f, 3.0f, 3.0f);
  auto *p_stList = fn_p_stList(10, 1, 2);
  auto *p_stOneRow = fn_p_stList(1, 1, 0);
  auto *p_stText = fn_p_stMake<stMenuScrollTextObject>(eMenuKindScrollText, 80);
  p_stText->bWordWrap = 1;
  const float a4_fBox[4] = {3.0f, 4.0f, 50.0f, 100.0f};
  fn_vGiveText(p_stText, a4_fBox, a4_fBox); // the text fills its frame exactly
  auto *p_stNoWidth = fn_p_stMake<stMenuScrollTextObject>(eMenuKindScrollText, 81);
  const float a4_fThin[4] = {3.0f, 4.0f, 1.0f, 100.0f};
  fn_vGiveText(p_stNoWidth, a4_fThin, a4_fThin);

  Menu_fn_vSyncValue(p_stFlat, p_stValue);
  Menu_fn_vSyncScrollList(p_stFlat, p_stList);
  Menu_fn_vSyncScrollList(p_stShort, p_stList);
  Menu_fn_vSyncScrollText(p_stFlat, p_stText);
  Menu_fn_vSyncSlider(p_stEmptyRange, p_stSlider);
  Menu_fn_vSyncSlider(p_stOneRow, p_stSlider);
  Menu_fn_vSyncSlider(p_stText, p_stSlider);
  Menu_fn_vSyncSlider(p_stNoWidth, p_stSlider);
  Menu_fn_vSyncScrollList(p_stSlider, p_stOneRow);
  EXPECT_EQ(p_stValue->fValue, 4.0f);
  EXPECT_EQ(p_stList->lTopRow, 2);
  EXPECT_EQ(p_stOneRow->lTopRow, 0);
  EXPECT_EQ(p_stSlider->fKnobX, 25.0f);
  EXPECT_EQ(fn_p_stTextOf(p_stText)->a8_fExtent[1], 4.0f);
  // A float 0 / 0 does not stop the program; it yields NaN, which would stay in the stored
  // positions. The loop also covers fields without an expected value above, such as fKnobY and the
  // left edge of the text.
  for (float f : {p_stValue->fValue, p_stSlider->fKnobX, p_stSlider->fKnobY, p_stFlat->fKnobX,
                  fn_p_stTextOf(p_stText)->a8_fExtent[0], fn_p_stTextOf(p_stText)->a8_fExtent[1]})
    EXPECT_FALSE(std::isnan(f));
  // A zero divisor is an ordinary state of a page, unlike a wrong kind, so it is passed over
  // without a warning.
  EXPECT_EQ(fn_uwLastError(), 0);
}

// ---- states, areas, dictionary calls ----

std::vector<std::string> s_a_szCalls;

// The recorders append the object's id and flag to s_a_szCalls, which the tests share, so a test
// clears the list before it reads it. The order of the entries is the order of the calls.
void fn_vRecordSelectable(stMenuObject *p_st, int32_t lFlag) {
  s_a_szCalls.push_back("selectable " + std::to_string(p_st->lId) + " " + std::to_string(lFlag));
}
void fn_vRecordSelected(stMenuObject *p_st, int32_t lFlag) {
  s_a_szCalls.push_back("selected " + std::to_string(p_st->lId) + " " + std::to_string(lFlag));
}
void fn_vRecordSet(stMenuObject *p_st) { s_a_szCalls.push_back("set " + std::to_string(p_st->lId)); }
// It does nothing because only its presence in p_fnMove is tested.
void fn_vRecordMove(stMenuObject *, int32_t, int32_t) {}

TEST_F(MenuOpsTest, StatesGoThroughTheObjectsHandlersAndACheckDropsTheToggleObject) {
  s_a_szCalls.clear();
  auto *p_stCheck = fn_p_stMake<stMenuCheckObject>(eMenuKindCheck, 1);
  auto *p_stRadio = fn_p_stMake<stMenuRadioObject>(eMenuKindRadio, 2);
  auto *p_stBare = fn_p_stMake<stMenuActionObject>(eMenuKindAction, 3);
  for (stMenuObject *p : {static_cast<stMenuObject *>(p_stCheck), static_cast<stMenuObject *>(p_stRadio)}) {
    p->p_fnSetSelectable = fn_vRecordSelectable;
    p->p_fnSetSelected = fn_vRecordSelected;
  }
  // The radio is made the toggle object by hand. Validating it keeps it in place, while validating
  // the check clears the pointer, even with a flag of 0 and although the check was not the toggle
  // object.
  g_p_stMenuToggleObject = p_stRadio;
  Menu_fn_vValidateObject(p_stRadio, 1);
  EXPECT_EQ(g_p_stMenuToggleObject, p_stRadio);
  Menu_fn_vValidateObject(p_stCheck, 0);
  EXPECT_EQ(g_p_stMenuToggleObject, nullptr);
  Menu_fn_vActivateObject(p_stCheck, 1);
  Menu_fn_vActivateObject(p_stBare, 1);
  Menu_fn_vValidateObject(p_stBare, 1);
  Menu_fn_vActivateObject(nullptr, 1);
  // Validating goes to the selected handler and activating to the selectable one. The object
  // without handlers and the null object leave no entry, so six calls give three records.
  EXPECT_EQ(s_a_szCalls, (std::vector<std::string>{"selected 2 1", "selected 1 0", "selectable 1 1"}));

  stMenuArea *p_stArea = fn_p_stAddArea(4, {});
  Menu_fn_vSetAreaActive(p_stArea, 1);
  EXPECT_EQ(p_stArea->lActive, 1);
  Menu_fn_vSetAreaActive(p_stArea, 0);
  EXPECT_EQ(p_stArea->lActive, 0);
  Menu_fn_vSetAreaActive(nullptr, 1);

  EXPECT_FALSE(Menu_fn_bObjectHasMouseHandler(p_stBare));
  p_stBare->p_fnMove = fn_vRecordMove;
  EXPECT_TRUE(Menu_fn_bObjectHasMouseHandler(p_stBare));
  EXPECT_FALSE(Menu_fn_bObjectHasMouseHandler(nullptr));

  s_a_szCalls.clear();
  Menu_fn_vCallObjectFunction(fn_vRecordSet, p_stBare);
  // Either a missing function or a missing object makes the call do nothing, so only the first of
  // the three leaves a record.
  Menu_fn_vCallObjectFunction(nullptr, p_stBare);
  Menu_fn_vCallObjectFunction(fn_vRecordSet, nullptr);
  EXPECT_EQ(s_a_szCalls, (std::vector<std::string>{"set 3"}));
}

TEST_F(MenuOpsTest, OnlyAGoObjectTakesATargetPage) {
  auto *p_stGo = fn_p_stMake<stMenuGoObject>(eMenuKindGo, 1);
  Menu_fn_vSetGoToTarget(p_stGo, 12);
  EXPECT_EQ(p_stGo->lTargetPage, 12);
  EXPECT_EQ(fn_uwLastError(), 0);
  auto *p_stBack = fn_p_stMake<stMenuGoBackObject>(eMenuKindGoBack, 2);
  // A go-back object is a different struct, so a target page written into it would land on other
  // data. The byte comparison shows that the kind is checked before the write.
  const stMenuGoBackObject stBefore = *p_stBack;
  Menu_fn_vSetGoToTarget(p_stBack, 12);
  EXPECT_EQ(fn_uwLastError(), C_uwMenuErrWrongKind);
  EXPECT_EQ(std::memcmp(&stBefore, p_stBack, sizeof(stBefore)), 0);
}

TEST_F(MenuOpsTest, ACommitRunsTheValueSetsInPageOrderThenTheGivenButtonsOwnSet) {
  auto *p_stValue = fn_p_stMake<stMenuStaticValueObject>(eMenuKindStValue, 1);
  auto *p_stGo = fn_p_stMake<stMenuGoObject>(eMenuKindGo, 2);
  auto *p_stAction = fn_p_stMake<stMenuActionObject>(eMenuKindAction, 3);
  auto *p_stCheck = fn_p_stMake<stMenuCheckObject>(eMenuKindCheck, 4);
  auto *p_stBack = fn_p_stMake<stMenuGoBackObject>(eMenuKindGoBack, 5);
  auto *p_stEdit = fn_p_stMake<stMenuEditBoxObject>(eMenuKindEditBox, 6); // no Set function
  for (stMenuObject *p : std::vector<stMenuObject *>{p_stValue, p_stGo, p_stAction, p_stCheck, p_stBack})
    p->p_fnSet = fn_vRecordSet;
  // The action stands before the value on the page, yet its Set is expected last and only when it
  // is the given object. The null entry, the null area and the edit box without a Set function are
  // passed over.
  fn_p_stAddArea(1, {p_stAction, p_stValue, nullptr});
  fn_vAddNullArea();
  fn_p_stAddArea(2, {p_stGo, p_stEdit, p_stCheck, p_stBack});

  // The value and the check always run, in page order. The action, go and go-back objects run only
  // when given, after those two. A given value object is not run a second time, and a null one
  // adds nothing.
  const std::vector<std::pair<stMenuObject *, std::vector<std::string>>> a_stCases = {
      {p_stAction, {"set 1", "set 4", "set 3"}},
      {p_stGo, {"set 1", "set 4", "set 2"}},
      {p_stBack, {"set 1", "set 4", "set 5"}},
      {p_stValue, {"set 1", "set 4"}},
      {nullptr, {"set 1", "set 4"}},
  };
  for (const auto &[p_stGiven, a_szExpected] : a_stCases) {
    s_a_szCalls.clear();
    Menu_fn_vCommitPageValues(p_stGiven);
    EXPECT_EQ(s_a_szCalls, a_szExpected) << "given " << (p_stGiven != nullptr ? p_stGiven->lId : -1);
  }
}

TEST_F(MenuOpsTest, AMenuSoundOfNoHandlePlaysNothingAndABadHandleWarns) {
  // -1 stands for no sound and counts as success, so an object without one raises no error. Handle
  // 0 does not mean none: it is looked up like the others and warns when there is no such event.
  EXPECT_TRUE(Menu_fn_bPlayObjectSound(-1));
  EXPECT_EQ(fn_uwLastError(), 0);
  for (int32_t lHandle : {0, 5, 3 * 65536 + 2, 0x7FFF0000}) {
    fn_vClearErrors();
    EXPECT_FALSE(Menu_fn_bPlayObjectSound(lHandle)) << lHandle;
    EXPECT_EQ(fn_uwLastError(), C_uwMenuErrSoundHandle) << lHandle;
  }
}

} // namespace
