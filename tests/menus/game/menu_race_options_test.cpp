// The race-option, driving-option, competitor and start-position functions of the menus,
// on objects made in the test and the game's own records.
#include <functional>

#include "tests/menus/game/game_menus_fixture.h"

namespace {

using RaceOptionMenus = GameMenusTest;
using fn_t = void (*)(stMenuObject *);

// Every fixed-choice Get shows its preset and locks the button; after the resets the
// preset is what the reset wrote.
TEST_F(RaceOptionMenus, FixedChoiceGetsShowTheResetDefaultsLocked) {
  // One row per button: the Get to call, the selection it must show after the resets, and a check
  // on the field behind it. The two answers are written separately so that the loop can compare
  // them.
  const struct {
    fn_t p_fnGet;
    int32_t lShown;
    // A function rather than a stored bool, because the table is built before the resets run and
    // the field has to be read after them.
    std::function<bool()> fn_bMatches; // the field holds the button's constant
  } a_stCases[] = {
      {GetRadioBreakdownOn, 0, [] { return g_stRaceOptions.lRadioBreakdown == 1; }},
      {GetRadioBreakdownOff, 1, [] { return g_stRaceOptions.lRadioBreakdown == 0; }},
      {GetGearBreakdownOn, 0, [] { return g_stRaceOptions.lGearBreakdown == 1; }},
      {GetBrakesOverheatingOff, 1, [] { return g_stRaceOptions.lBrakesOverheating == 0; }},
      {GetExhaustBreakingOff, 1, [] { return g_stRaceOptions.lExhaustBreaking == 0; }},
      {GetDisplayBreakdownOff, 1, [] { return g_stRaceOptions.lDisplayBreakdown == 0; }},
      {GetSuspensionBreakingOn, 0, [] { return g_stRaceOptions.lSuspensionBreaking == 1; }},
      {GetEngineFailureOff, 1, [] { return g_stRaceOptions.lEngineFailure == 0; }},
      {GetEngineExplosionOff, 1, [] { return g_stRaceOptions.lEngineExplosion == 0; }},
      {GetPipeBreakingOff, 1, [] { return g_stRaceOptions.lPipeBreaking == 0; }},
      {GetDamagesINDESTRUCTIBLE, 0, [] { return g_stRaceOptions.ucDamageMode == 0; }},
      {GetDamagesSEMIDESTRUCTIBLE, 0, [] { return g_stRaceOptions.ucDamageMode == 1; }},
      {GetDamagesREALISTIC, 1, [] { return g_stRaceOptions.ucDamageMode == 2; }},
      {GetWeatherSUNNY, 1, [] { return g_stRaceOptions.ucWeatherOption == 0; }},
      {GetWeatherRANDOM, 0, [] { return g_stRaceOptions.ucWeatherOption == 3; }},
      {GetInjuriesOff, 1, [] { return g_stRaceOptions.lInjuries == 0; }},
      {GetEarlyStartOff, 1, [] { return g_stRaceOptions.lEarlyStart == 0; }},
      {GetSpeedLimitOn, 1, [] { return g_stRaceOptions.lSpeedLimit == 1; }},
      {GetSpeedLimitOff, 0, [] { return g_stRaceOptions.lSpeedLimit == 0; }},
      {GetTireLimitOn, 0, [] { return g_stRaceOptions.lTyreLimit == 1; }},
      {GetGearModeAUTO, 1, [] { return g_a_stPlayerDrivingOptions[0].ucGearMode == 1; }},
      {GetGearModeMANUAL, 0, [] { return g_a_stPlayerDrivingOptions[0].ucGearMode == 0; }},
      {GetAntiSkatingOff, 1, [] { return g_a_stPlayerDrivingOptions[0].lAntiSkating == 0; }},
      {GetAutoBrakesOn, 0, [] { return g_a_stPlayerDrivingOptions[0].lAutoBrakes == 1; }},
      {GetSelfGuidingOn, 1, [] { return g_a_stPlayerDrivingOptions[0].lSelfGuiding == 1; }},
      {GetSelfGuidingOff, 0, [] { return g_a_stPlayerDrivingOptions[0].lSelfGuiding == 0; }},
  };
  // Both records are filled by hand before the resets, so a preset shown below comes from what a
  // reset wrote and not from what the fixture left there.
  g_stRaceOptions = stRaceOptions{1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 3, 0, 50, 1, 1, 1, 1, 0, 1, 1, 1, 1};
  g_a_stPlayerDrivingOptions[0] = stPlayerDrivingOptions{1, 0, 1, 1, 0};
  // The four resets share the work: driving options, breakdowns, conditions and rules each have
  // their own function, so all of them must run before the loop reads the fields.
  fn_vResetDrivingOptions();
  fn_vResetBreakdownOptions();
  fn_vResetRaceConditions();
  fn_vResetRaceRules();
  for (const auto &c : a_stCases) {
    // The call log is emptied for each row, since the comparison below is against the whole log
    // and not just its end.
    g_a_stGmCalls.clear();
    stMenuRadioObject *p_st = fn_p_stRadio(false);
    c.p_fnGet(p_st);
    // Exactly two calls in this order: 'S' with the shown selection, then 'A' with 0, which locks
    // the button. GetRadioBreakdownOn must log S 0 and A 0, for example.
    EXPECT_EQ(g_a_stGmCalls, (std::vector<stGmCall>{{p_st, 'S', c.lShown}, {p_st, 'A', 0}}));
    // Ties the shown selection to the record. With ucDamageMode at 2 after the reset, REALISTIC
    // shows 1 and its check holds, while SEMIDESTRUCTIBLE shows 0 and its check for 1 fails, so
    // both rows agree.
    EXPECT_EQ(c.lShown == 1, c.fn_bMatches()) << "shown " << c.lShown;
  }
  // These fields have no button in the table, so their values after the resets are checked
  // directly.
  EXPECT_EQ(g_stRaceOptions.lRaceLength, 10);
  EXPECT_EQ(g_stRaceOptions.ucCompetitorSkill, 1);
  EXPECT_EQ(g_stRaceOptions.lFurther1, 0);
  EXPECT_EQ(g_stRaceOptions.lFurther2, 1) << "the second further value is not reset";
}

// A Set writes only from the chosen RADIO.
TEST_F(RaceOptionMenus, RadioSetsWriteOnlyWhenChosen) {
  const struct {
    fn_t p_fnSet;
    // Reads the field through a function because the fields differ in type: the uc ones are
    // widened to int32_t, so one loop can compare them all.
    std::function<int32_t()> fn_lField;
    int32_t lValue;
  } a_stCases[] = {
      {SetRadioBreakdownOn, [] { return g_stRaceOptions.lRadioBreakdown; }, 1},
      {SetSuspensionBreakingOn, [] { return g_stRaceOptions.lSuspensionBreaking; }, 1},
      {SetPipeBreakingOn, [] { return g_stRaceOptions.lPipeBreaking; }, 1},
      {SetDamagesSEMIDESTRUCTIBLE, [] { return int32_t{g_stRaceOptions.ucDamageMode}; }, 1},
      {SetDamagesREALISTIC, [] { return int32_t{g_stRaceOptions.ucDamageMode}; }, 2},
      {SetWeatherRAINY, [] { return int32_t{g_stRaceOptions.ucWeatherOption}; }, 2},
      {SetWeatherRANDOM, [] { return int32_t{g_stRaceOptions.ucWeatherOption}; }, 3},
      {SetInjuriesOn, [] { return g_stRaceOptions.lInjuries; }, 1},
      {SetEarlyStartOn, [] { return g_stRaceOptions.lEarlyStart; }, 1},
      {SetSpeedLimitOn, [] { return g_stRaceOptions.lSpeedLimit; }, 1},
      {SetTrialLimitOn, [] { return g_stRaceOptions.lTrialLimit; }, 1},
      {SetQualificationLimitOn, [] { return g_stRaceOptions.lQualificationLimit; }, 1},
      {SetCarLimitOn, [] { return g_stRaceOptions.lCarLimit; }, 1},
      {SetTireLimitOn, [] { return g_stRaceOptions.lTyreLimit; }, 1},
      {SetGearModeMANUAL, [] { return int32_t{g_a_stPlayerDrivingOptions[0].ucGearMode}; }, 0},
      {SetAntiSkatingOn, [] { return g_a_stPlayerDrivingOptions[0].lAntiSkating; }, 1},
      {SetAutoBrakesOn, [] { return g_a_stPlayerDrivingOptions[0].lAutoBrakes; }, 1},
      {SetSelfGuidingOn, [] { return g_a_stPlayerDrivingOptions[0].lSelfGuiding; }, 1},
  };
  for (const auto &c : a_stCases) {
    // The value is read before any call, so the two refusals below are checked against what was
    // really there, whatever an earlier row wrote.
    const int32_t lBefore = c.fn_lField();
    c.p_fnSet(fn_p_stRadio(false));
    EXPECT_EQ(c.fn_lField(), lBefore) << "an unchosen button writes nothing";
    auto *p_stValue = fn_p_stValue();
    // A value object relabelled as a check: the Set has to look at eKind before it trusts the
    // object to be a radio with a chosen state.
    p_stValue->eKind = eMenuKindCheck;
    c.p_fnSet(p_stValue);
    EXPECT_EQ(c.fn_lField(), lBefore) << "another kind writes nothing";
    c.p_fnSet(fn_p_stRadio(true));
    EXPECT_EQ(c.fn_lField(), c.lValue);
  }
}

// The speed unit functions find their record through g_lCurrentPlayer, so the same button writes
// to a different player when that index changes.
TEST_F(RaceOptionMenus, DrivingOptionsAreThoseOfTheCurrentPlayer) {
  g_lCurrentPlayer = 1;
  SetSpeedUnitMPH(fn_p_stRadio(true));
  EXPECT_EQ(g_a_stPlayerDrivingOptions[1].ucSpeedUnit, 1);
  EXPECT_EQ(g_a_stPlayerDrivingOptions[0].ucSpeedUnit, 0);
  stMenuRadioObject *p_stKmh = fn_p_stRadio(false), *p_stMph = fn_p_stRadio(false);
  GetSpeedUnitKMH(p_stKmh);
  GetSpeedUnitMPH(p_stMph);
  // Only 'S' calls are expected here, one for each button, unlike the fixed-choice Gets, which add
  // an 'A' call with 0.
  EXPECT_EQ(g_a_stGmCalls, (std::vector<stGmCall>{{p_stKmh, 'S', 0}, {p_stMph, 'S', 1}})) << "not locked";
  g_lCurrentPlayer = 0;
  // Both players start from the same values, so any difference after the reset is the reset's own
  // work: record 0 goes back to speed unit 0 and gear mode 1, record 1 keeps 1 and 0.
  g_a_stPlayerDrivingOptions[1] = stPlayerDrivingOptions{1, 0, 1, 1, 0};
  g_a_stPlayerDrivingOptions[0] = stPlayerDrivingOptions{1, 0, 1, 1, 0};
  fn_vResetDrivingOptions();
  EXPECT_EQ(g_a_stPlayerDrivingOptions[0].ucSpeedUnit, 0);
  EXPECT_EQ(g_a_stPlayerDrivingOptions[0].ucGearMode, 1);
  EXPECT_EQ(g_a_stPlayerDrivingOptions[0].lSelfGuiding, 1);
  EXPECT_EQ(g_a_stPlayerDrivingOptions[1].ucSpeedUnit, 1) << "player 2 is left as he was";
  EXPECT_EQ(g_a_stPlayerDrivingOptions[1].ucGearMode, 0);
}

// The skill code is found from the text of the current instance and not from its place in the
// list: RANDOM stands at index 2 and gives 2, but REALISTIC stands at index 3 and has code 1.
TEST_F(RaceOptionMenus, CompetitorSkillFollowsTheInstanceNames) {
  stMenuInstanceObject *p_st = fn_p_stInstances({"IDENTICAL", "random", "RANDOM", "REALISTIC"});
  p_st->lCurrent = 1;
  SetCompetitorSkill(p_st);
  EXPECT_EQ(g_stRaceOptions.ucCompetitorSkill, 0) << "lower case is no name";
  p_st->lCurrent = 2;
  SetCompetitorSkill(p_st);
  EXPECT_EQ(g_stRaceOptions.ucCompetitorSkill, 2);
  // The way back: code 1 is turned into the name REALISTIC, and the instance bearing that name,
  // index 3, becomes current.
  g_stRaceOptions.ucCompetitorSkill = 1;
  GetCompetitorSkill(p_st);
  EXPECT_EQ(p_st->lCurrent, 3);
  // No name belongs to code 7, so lCurrent keeps the 3 set by the Get before it.
  g_stRaceOptions.ucCompetitorSkill = 7;
  GetCompetitorSkill(p_st);
  EXPECT_EQ(p_st->lCurrent, 3) << "an unknown code leaves the instance";
  GetCompetitorSkillState(p_st);
  EXPECT_EQ(g_a_stGmCalls.back(), (stGmCall{p_st, 'A', 0}));
}

TEST_F(RaceOptionMenus, SingleRaceCompetitorsLowerTheStartPosition) {
  stMenuStaticValueObject *p_stStart = fn_p_stValue();
  // The field carries GetStartPosition as its own Get and is shown once, which lets the later
  // change of the competitor count show it again without a call from the test.
  p_stStart->p_fnGet = GetStartPosition;
  GetStartPosition(p_stStart);
  EXPECT_EQ(p_stStart->fValue, 8);
  EXPECT_EQ(fn_szText(p_stStart), "8");
  EXPECT_EQ(p_stStart->fMax, 20);
  stMenuStaticValueObject *p_stCount = fn_p_stValue();
  GetNbCompetitors(p_stCount);
  EXPECT_EQ(p_stCount->fValue, 19);
  EXPECT_EQ(p_stCount->fMin, 0);
  EXPECT_EQ(p_stCount->fMax, 19);
  // The fraction is dropped, so 5.7 gives 5 computer drivers, and the human makes 6 competitors.
  // The start position of 8 no longer fits a grid of 6 and is lowered to 6.
  p_stCount->fValue = 5.7f;
  SetNbCompetitors(p_stCount);
  EXPECT_EQ(g_lNbComputerDrivers, 5);
  EXPECT_EQ(g_lNbCompetitors, 6);
  EXPECT_EQ(g_a_stGridSlots[0].lGridPosition, 6);
  EXPECT_EQ(p_stStart->fValue, 6) << "the remembered start field is shown again";
  EXPECT_EQ(p_stStart->fMax, 6);
}

TEST_F(RaceOptionMenus, CompetitorFieldByGameMode) {
  // Modes 1 and 2 let the count move from 0 to 19. In modes 3, 4 and 5 the minimum equals the
  // maximum, which fixes the field, and modes 0 and 6 show zeros throughout.
  const struct {
    uint8_t ucMode;
    float fValue, fMin, fMax;
    bool bSettable;
  } a_stCases[] = {
      {1, 19, 0, 19, true}, {2, 19, 0, 19, true}, {3, 19, 19, 19, false}, {5, 19, 19, 19, false},
      {4, 9, 9, 9, false},  {0, 0, 0, 0, false},  {6, 0, 0, 0, false},
  };
  for (const auto &c : a_stCases) {
    // Records are rebuilt for each row, because a settable mode leaves 3 computer drivers behind
    // and the next row expects to start from 19.
    fn_vResetRecords();
    g_ucGameMode = c.ucMode;
    // Mode 4 shows 9, which is the 10 competitors less the human. g_lNbComputerDrivers is still 19
    // at this point, so the shown value does not come from there.
    g_lNbCompetitors = c.ucMode == 4 ? 10 : 20;
    stMenuStaticValueObject *p_st = fn_p_stValue();
    GetNbCompetitors(p_st);
    EXPECT_EQ(p_st->fValue, c.fValue) << int(c.ucMode);
    EXPECT_EQ(p_st->fMin, c.fMin) << int(c.ucMode);
    EXPECT_EQ(p_st->fMax, c.fMax) << int(c.ucMode);
    p_st->fValue = 3;
    SetNbCompetitors(p_st);
    // Where the mode does not allow a change, the 3 typed into the field is ignored and the record
    // keeps its 19.
    EXPECT_EQ(g_lNbComputerDrivers, c.bSettable ? 3 : 19) << int(c.ucMode);
  }
}

TEST_F(RaceOptionMenus, StartPositionIsForcedIntoTheGrid) {
  // With 20 cars, 0 and 21 both lie outside the grid and become 20, the last place, while 1 and 3
  // are taken as given. In split screen the Set writes nothing, so the 8 stays.
  const struct {
    float fValue;
    uint8_t bSplit;
    int32_t lExpected;
  } a_stCases[] = {{0, 0, 20}, {21, 0, 20}, {3, 0, 3}, {1, 0, 1}, {3, 1, 8}};
  for (const auto &c : a_stCases) {
    g_a_stGridSlots[0].lGridPosition = 8;
    g_bSplitScreen = c.bSplit;
    SetStartPosition(fn_p_stValue(c.fValue));
    EXPECT_EQ(g_a_stGridSlots[0].lGridPosition, c.lExpected) << c.fValue;
  }
  g_ucNetworkGame = 1;
  stMenuStaticValueObject *p_st = fn_p_stValue();
  // Text and maximum are filled first so that the Get can be seen to clear them. The split-screen
  // flag is still 1 from the last row, so both flags are set during this call.
  std::snprintf(p_st->szText, C_lMenuValueTextSize, "x");
  p_st->fMax = 5;
  GetStartPosition(p_st);
  EXPECT_EQ(p_st->fValue, 0);
  EXPECT_EQ(p_st->fMax, 0);
  EXPECT_EQ(fn_szText(p_st), "");
}

TEST_F(RaceOptionMenus, CompetitorsAreResetForTheGameMode) {
  // Custom championship: the human's driver joins the chosen drivers once.
  g_ucGameMode = 4;
  // Two drivers are chosen, and the reset adds the human's driver 100 behind them at index 2. That
  // makes 3 competitors, of whom 2 are computer drivers.
  g_a_lCustomDrivers[0] = 105;
  g_a_lCustomDrivers[1] = 106;
  fn_vResetCompetitorsForGameMode(false);
  EXPECT_EQ(g_a_lCustomDrivers[2], 100);
  EXPECT_EQ(g_lNbCompetitors, 3);
  EXPECT_EQ(g_lNbComputerDrivers, 2);
  EXPECT_EQ(g_a_stGridSlots[0].lGridPosition, -1);
  // Driver 100 is already in the list on the second call, so the reset has to find him there and
  // leave the count at 3.
  fn_vResetCompetitorsForGameMode(false);
  EXPECT_EQ(g_lNbCompetitors, 3) << "not added twice";
  EXPECT_TRUE(fn_bIsDriverChosen(100));
  EXPECT_FALSE(fn_bIsDriverChosen(107));
  // Being chosen and being on the human's slot are separate questions: 105 is in the chosen list
  // but does not sit on that slot.
  EXPECT_TRUE(fn_bIsDriverOnHumanSlot(100));
  EXPECT_FALSE(fn_bIsDriverOnHumanSlot(105));

  // A full reset in a single race: every roster driver chosen, start position 6.
  g_ucGameMode = 1;
  // The 4 must not survive: with true the count goes back to 19 computer drivers and the list
  // holds 20 entries, 119 at index 19, followed by -1 at index 20.
  g_lNbComputerDrivers = 4;
  fn_vResetCompetitorsForGameMode(true);
  EXPECT_EQ(g_lNbComputerDrivers, 19);
  EXPECT_EQ(g_lNbCompetitors, 20);
  EXPECT_EQ(g_a_lCustomDrivers[19], 119);
  EXPECT_EQ(g_a_lCustomDrivers[20], -1);
  EXPECT_EQ(g_a_stGridSlots[0].lGridPosition, 6);

  // Training: one car.
  g_ucGameMode = 0;
  fn_vResetCompetitorsForGameMode(false);
  EXPECT_EQ(g_lNbCompetitors, 1);
  EXPECT_EQ(g_lNbComputerDrivers, 0);
  EXPECT_EQ(g_a_stGridSlots[0].lGridPosition, -1);
  EXPECT_FALSE(fn_bIsDriverChosen(101)) << "only the first g_lNbCompetitors entries count";
}

} // namespace

namespace {

// Records outside their ranges are read safely.
TEST_F(RaceOptionMenus, OutOfRangeRecordsAreReadSafely) {
  // Index 5 lies beyond the two player records, so the write goes to record 0 and record 1 stays
  // as it was.
  g_lCurrentPlayer = 5;
  SetSpeedUnitMPH(fn_p_stRadio(true));
  EXPECT_EQ(g_a_stPlayerDrivingOptions[0].ucSpeedUnit, 1) << "a player outside the two reads player 1";
  EXPECT_EQ(g_a_stPlayerDrivingOptions[1].ucSpeedUnit, 0);

  // A slot of -1 means there is no grid entry for the player. The Set and the full reset must both
  // skip the write, and the loop below looks for the 3 in every slot to prove it.
  g_lPlayerGridSlot[0] = -1;
  SetStartPosition(fn_p_stValue(3));
  fn_vResetCompetitorsForGameMode(true);
  stMenuStaticValueObject *p_st = fn_p_stValue();
  GetStartPosition(p_st);
  EXPECT_EQ(p_st->fValue, -1) << "no slot, no start position";
  for (const stGridSlot &s : g_a_stGridSlots) EXPECT_NE(s.lGridPosition, 3);

  stMenuInstanceObject *p_stInst = fn_p_stInstances({"RANDOM"});
  // The list has one instance, so index 4 names none. The skill starts at 1 because RANDOM would
  // write 2, which makes a wrong read visible.
  p_stInst->lCurrent = 4;
  g_stRaceOptions.ucCompetitorSkill = 1;
  SetCompetitorSkill(p_stInst);
  EXPECT_EQ(g_stRaceOptions.ucCompetitorSkill, 1) << "a current instance outside the instances names nothing";

  // The count is set far above the 20 cars of a full grid. A driver at index 31 is still found,
  // and the search for 8, who is not in the list, has to end without a match.
  g_lNbCompetitors = 40;
  g_a_lCustomDrivers[31] = 7;
  EXPECT_TRUE(fn_bIsDriverChosen(7));
  EXPECT_FALSE(fn_bIsDriverChosen(8));
}

} // namespace
