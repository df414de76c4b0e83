// The set-up pages' values, the choice of the edited set-up, symmetry and page controls.
#include "tests/menus/game/setup_menu_fixture.h"

namespace {

using SetupPages = SetupMenuTest;

// The set-up record is reached by field number as if it were an array. Arrays take consecutive
// numbers: the damper steepnesses start at 1, so field 3 is element 2, and the gear ratios start
// at 19, so field 24 is element 5.
TEST_F(SetupPages, FieldsAreTheSetupPagesRecordInOrder) {
  stCarSetupValues st{};
  EXPECT_EQ(fn_p_lCarSetupField(&st, 0), &st.lTireType);
  EXPECT_EQ(fn_p_lCarSetupField(&st, 3), &st.a_lDamperSteepness[2]);
  EXPECT_EQ(fn_p_lCarSetupField(&st, 18), &st.a_rBodyAngle[3]);
  EXPECT_EQ(fn_p_lCarSetupField(&st, 24), &st.a_lGearBoxRatio[5]);
  EXPECT_EQ(fn_p_lCarSetupField(&st, 29), &st.lAileronInclineRear);
  EXPECT_EQ(fn_p_lCarSetupField(&st, 36), &st.a_rStopLength[3]);
  // Field 36 is the last one, so 37 and -1 test both ends of the range and must give null.
  EXPECT_EQ(fn_p_lCarSetupField(&st, 37), nullptr);
  EXPECT_EQ(fn_p_lCarSetupField(&st, -1), nullptr);
  // Every field has its own place in the record.
  for (int32_t f = 0; f < C_lNbCarSetupFields; ++f)
    EXPECT_EQ(reinterpret_cast<char *>(fn_p_lCarSetupField(&st, f)) - reinterpret_cast<char *>(&st),
              static_cast<std::ptrdiff_t>(f * sizeof(int32_t)));
  // The values edited are the players' set-up pages themselves.
  EXPECT_EQ(&g_a_stCarSetupValues[1][2], &g_aa_stSetupPages[1][2]);
}

TEST_F(SetupPages, SymmetryRadios) {
  stMenuRadioObject *p_stOn = fn_p_stRadio(1), *p_stOff = fn_p_stRadio(0);
  GetSymmetryOn(p_stOn);
  GetSymmetryOff(p_stOff);
  EXPECT_EQ(fn_lSelected(p_stOn), 1);
  EXPECT_EQ(fn_lSelected(p_stOff), 0);
  // A button not chosen, or another kind, writes nothing.
  SetSymmetryOff(fn_p_stRadio(0));
  // A value object instead of a radio checks that the kind is tested before the flag is written.
  SetSymmetryOff(fn_p_stValue());
  EXPECT_EQ(g_bSetupSymmetry, 1);
  SetSymmetryOff(fn_p_stRadio(1));
  EXPECT_EQ(g_bSetupSymmetry, 0);
  // The button is read again because its selected state comes from the flag at the time of the
  // Get.
  GetSymmetryOn(p_stOn);
  EXPECT_EQ(fn_lSelected(p_stOn), 0);
  SetSymmetryOn(fn_p_stRadio(1));
  EXPECT_EQ(g_bSetupSymmetry, 1);
}

TEST_F(SetupPages, ChoiceAndCopyButtonsFollowTheGameMode) {
  // The choice is expected only in modes 2 to 5 with state 0. Mode 3 with state 4 loses the choice
  // but keeps the copy to the race set-up, and mode 0 with state 0 shows that the state alone is
  // not enough.
  struct {
    uint8_t ucMode, ucBeforeRaceState;
    int32_t lChoice, lCopyToRace;
  } a_stCases[] = {{0, 4, 0, 0}, {1, 4, 0, 0}, {6, 4, 0, 0}, {2, 0, 1, 1}, {3, 0, 1, 1},
                   {4, 0, 1, 1}, {5, 0, 1, 1}, {3, 4, 0, 1}, {0, 0, 0, 0}};
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.ucMode) << " state " << int(c.ucBeforeRaceState));
    g_ucGameMode = c.ucMode;
    g_ucBeforeRaceState = c.ucBeforeRaceState;
    // Set-up 1 is the race set-up, so the race button must be selected in each case, even where it
    // cannot be chosen.
    g_lEditedSetup = 1;
    stMenuRadioObject *p_stRace = fn_p_stRadio(0), *p_stBefore = fn_p_stRadio(0);
    stMenuRadioObject *p_stCopyToRace = fn_p_stRadio(0), *p_stCopyToBefore = fn_p_stRadio(0);
    GetRace(p_stRace);
    GetBeforeRace(p_stBefore);
    GetCopyBeforeRaceRace(p_stCopyToRace);
    GetCopyRaceBeforeRace(p_stCopyToBefore);
    EXPECT_EQ(fn_lSelectable(p_stRace), c.lChoice);
    EXPECT_EQ(fn_lSelectable(p_stBefore), c.lChoice);
    EXPECT_EQ(fn_lSelectable(p_stCopyToBefore), c.lChoice);
    EXPECT_EQ(fn_lSelectable(p_stCopyToRace), c.lCopyToRace);
    EXPECT_EQ(fn_lSelected(p_stRace), 1);
    EXPECT_EQ(fn_lSelected(p_stBefore), 0);
  }
  // The choice's Gets act on a RADIO only.
  stMenuStaticValueObject *p_stValue = fn_p_stValue();
  GetRace(p_stValue);
  GetBeforeRace(p_stValue);
  EXPECT_EQ(fn_lSelectable(p_stValue), -1);
  EXPECT_EQ(fn_lSelected(p_stValue), -1);
}

// A page's choice and copies for one page: the fields of the page, its refresh shown on a
// remembered value text.
TEST_F(SetupPages, ChoiceSwitchesTheEditedSetupAndRefreshesThePage) {
  fn_vNumberFields();
  // Values are 16.16 fixed point: 5 << 16 is 327680 and is shown as "5".
  fn_lField(0, 0, 25) = 5 << 16;
  fn_lField(0, 1, 25) = 12 << 16;
  g_lEditedSetup = 0;
  stMenuStaticValueObject *p_stText = fn_p_stValue();
  // Besides writing the text, this Get makes the page remember the object, which is how SetRace68
  // can later refresh it without being given it.
  GetSteeringAngleValue(p_stText);
  EXPECT_STREQ(p_stText->szText, "5");
  SetRace68(fn_p_stRadio(0));
  EXPECT_EQ(g_lEditedSetup, 0);
  SetRace68(fn_p_stRadio(1));
  EXPECT_EQ(g_lEditedSetup, 1);
  EXPECT_STREQ(p_stText->szText, "12");
  SetBeforeRace68(fn_p_stRadio(1));
  EXPECT_EQ(g_lEditedSetup, 0);
  EXPECT_STREQ(p_stText->szText, "5");
}

// Set-up 0 is the before-race one and set-up 1 the race one. The four wing values all differ, so
// the rear text tells which set-up is shown: 7 before the race, 21 for the race.
TEST_F(SetupPages, CopyBeforeRaceToRaceShowsAfterSwitching) {
  fn_lField(0, 0, 28) = 3 << 16;
  fn_lField(0, 0, 29) = 7 << 16;
  fn_lField(0, 1, 28) = 20 << 16;
  fn_lField(0, 1, 29) = 21 << 16;
  g_lEditedSetup = 1;
  stMenuStaticValueObject *p_stRear = fn_p_stValue();
  GetAileronInclineRearValue(p_stRear);
  EXPECT_STREQ(p_stRear->szText, "21");
  SetBeforeRace71(fn_p_stRadio(1));
  EXPECT_STREQ(p_stRear->szText, "7");
  SetCopyBeforeRaceRace71(nullptr);
  // Shown is the before-race set-up: nothing changes on screen.
  EXPECT_STREQ(p_stRear->szText, "7");
  EXPECT_EQ(fn_lField(0, 1, 28), 3 << 16);
  EXPECT_EQ(fn_lField(0, 1, 29), 7 << 16);
  // The race set-up held 21 before the copy, so "7" here proves that the switch shows the copied
  // value.
  SetRace71(fn_p_stRadio(1));
  EXPECT_STREQ(p_stRear->szText, "7");
  // The race set-up copied back while it is shown refreshes nothing shown either way.
  fn_lField(0, 1, 29) = 9 << 16;
  // The 9 was written straight into the record, so the text still holds the "7" from the last
  // switch; a refresh during this copy would have turned it into "9".
  SetCopyRaceBeforeRace71(nullptr);
  EXPECT_EQ(fn_lField(0, 0, 29), 9 << 16);
  EXPECT_STREQ(p_stRear->szText, "7");
}

// Each field starts with a number that names its player, set-up and place, so a wrong value shows
// where it was copied from. The pages' ranges leave out fields 0 and 27, which must therefore stay
// unchanged throughout.
TEST_F(SetupPages, CopiesAndDefaultsTouchOnlyTheirPageOfTheShownPlayer) {
  struct {
    int32_t lPage, lFirst, lLast;
    void (*p_fnCopyToRace)(stMenuObject *), (*p_fnCopyToBefore)(stMenuObject *), (*p_fnDefault)(stMenuObject *);
  } a_stPages[] = {
      {64, 1, 6, SetCopyBeforeRaceRace64, SetCopyRaceBeforeRace64, SetDefault64},
      {65, 7, 14, SetCopyBeforeRaceRace65, SetCopyRaceBeforeRace65, SetDefault65},
      {66, 15, 18, SetCopyBeforeRaceRace66, SetCopyRaceBeforeRace66, SetDefault66},
      {67, 19, 24, SetCopyBeforeRaceRace67, SetCopyRaceBeforeRace67, SetDefault67},
      {68, 25, 25, SetCopyBeforeRaceRace68, SetCopyRaceBeforeRace68, SetDefault68},
      {69, 26, 26, SetCopyBeforeRaceRace69, SetCopyRaceBeforeRace69, SetDefault69},
      {71, 28, 29, SetCopyBeforeRaceRace71, SetCopyRaceBeforeRace71, SetDefault71},
      {72, 30, 30, SetCopyBeforeRaceRace72, SetCopyRaceBeforeRace72, SetDefault72},
      {73, 31, 32, SetCopyBeforeRaceRace73, SetCopyRaceBeforeRace73, SetDefault73},
      {74, 33, 36, SetCopyBeforeRaceRace74, SetCopyRaceBeforeRace74, SetDefault74},
  };
  // A field's value after an operation: from set-up lFrom for the page's fields, else its own.
  const auto fn_vExpect = [](int32_t lFirst, int32_t lLast, int32_t lTo, int32_t lFrom) {
    for (int32_t p = 0; p < 2; ++p)
      for (int32_t s = 0; s < 3; ++s)
        for (int32_t f = 0; f < C_lNbCarSetupFields; ++f) {
          // For page 71 copied to the race set-up, player 1's field 28 goes from 11028 to 10028,
          // while field 27 stays 11027.
          const bool bCopied = p == 1 && s == lTo && f >= lFirst && f <= lLast;
          // ASSERT leaves only this lambda at the first mismatch, which avoids up to 222 failures
          // for one operation; the loop over the pages goes on.
          ASSERT_EQ(fn_lField(p, s, f), 10000 * p + 1000 * (bCopied ? lFrom : s) + f)
              << "player " << p << " set-up " << s << " field " << f;
        }
  };
  // The second player is the current one, so an operation that always used player 0 would fail.
  g_lCurrentPlayer = 1;
  for (const auto &c : a_stPages) {
    SCOPED_TRACE(c.lPage);
    // Numbering again before each operation keeps the result of one from hiding a fault in the
    // next.
    fn_vNumberFields();
    c.p_fnCopyToRace(nullptr);
    fn_vExpect(c.lFirst, c.lLast, 1, 0);
    fn_vNumberFields();
    c.p_fnCopyToBefore(nullptr);
    fn_vExpect(c.lFirst, c.lLast, 0, 1);
    // The default restores the edited set-up only, whatever the symmetry.
    fn_vNumberFields();
    g_lEditedSetup = 1;
    c.p_fnDefault(nullptr);
    // Set-up 2 holds the defaults, so field 28 of the edited race set-up becomes 12028.
    fn_vExpect(c.lFirst, c.lLast, 1, 2);
    fn_vNumberFields();
    g_lEditedSetup = 0;
    c.p_fnDefault(nullptr);
    fn_vExpect(c.lFirst, c.lLast, 0, 2);
  }
}

TEST_F(SetupPages, CopiesAndDefaultsIgnoreSymmetry) {
  // Unequal sides in the source stay unequal, though symmetry is on.
  fn_lField(0, 2, 15) = -3 << 16;
  // Fields 15 and 17 are body angles 0 and 2, and 33 and 35 are stop lengths 0 and 2. Mirroring
  // one side onto the other would make a pair equal.
  fn_lField(0, 2, 17) = -9 << 16;
  fn_lField(0, 0, 33) = 100;
  fn_lField(0, 0, 35) = 900;
  g_lEditedSetup = 1;
  // This reads set-up 2 and the copy after it reads set-up 0. Both write to set-up 1, but on
  // different pages, so neither disturbs the other's result.
  SetDefault66(nullptr);
  SetCopyBeforeRaceRace74(nullptr);
  EXPECT_EQ(fn_lField(0, 1, 15), -3 << 16);
  EXPECT_EQ(fn_lField(0, 1, 17), -9 << 16);
  EXPECT_EQ(fn_lField(0, 1, 33), 100);
  EXPECT_EQ(fn_lField(0, 1, 35), 900);
}

TEST_F(SetupPages, RefreshShowsEveryRememberedItemEndingWithThePageText) {
  // Page 64's texts get the race values after the switch; a slot never remembered is skipped.
  g_lEditedSetup = 0;
  // Fields 1 and 6 are the first and last of page 64, so the refresh has to reach both ends of the
  // page.
  fn_lField(0, 1, 1) = 50000;
  fn_lField(0, 1, 6) = 750;
  stMenuSliderObject *p_stSlider = fn_p_stSlider();
  stMenuStaticValueObject *p_stSteep = fn_p_stValue(), *p_stRoll = fn_p_stValue();
  GetDamperSteepnessFrontRight(p_stSlider);
  GetValueSteepnessFrontRight(p_stSteep);
  GetValueRollSteepnessRear(p_stRoll);
  EXPECT_STREQ(p_stRoll->szText, "0");
  // Only the radio is passed in; the slider and the two texts are refreshed because their Gets
  // were called before. 50000 and 750 both show as "50", since the two texts scale their fields
  // differently.
  SetRace64(fn_p_stRadio(1));
  EXPECT_STREQ(p_stSteep->szText, "50");
  EXPECT_STREQ(p_stRoll->szText, "50");
  // The slider's position is read back over 40000 to 100000 and compared as a float, which allows
  // for rounding.
  EXPECT_FLOAT_EQ(Menu_fn_fGetSliderValue(p_stSlider, 40000, 100000), 50000);
}

} // namespace
