// The menu function dictionary: its names in slot order, the lookup, the names that share
// a function, and the swap of its first records for the sound-option panel's.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "menus/menu_dictionary.h"
#include "menus/menu_action.h"
#include "menus/menu_ops.h"
#include "net/multi_state.h"
#include "tests/support/menu_function_table.h"

namespace {

// The names in slot order, in runs of consecutive slots.
struct stSlotRun {
  // Both bounds are inclusive, so a run of one slot has equal values and {3, 8} stands for six
  // names.
  int32_t lFirst, lLast;
  // The names are separated by a comma and a space. Long runs are built from adjacent literals
  // that the compiler joins, so each piece but the last must end with its own comma; without it
  // two names would fuse into one and the run's count would come out one short.
  const char *szNames;
};
// The runs must stay in ascending order, start at slot 0 and leave no gap or overlap, because the
// test appends their names one after another and takes the position in the result as the slot
// number. The last run ends at slot 603, which makes 604 names. A name may occur twice:
// SetSplittedScreen stands in slot 3 and again in slot 29.
const stSlotRun a_stRuns[] = {
    {0, 0, "SetOnePlayer"},
    {1, 2, "SetMultiplayer, GetMultiplayer"},
    {3, 8, "SetSplittedScreen, GetOK15, SetSplitScreen, SetModem, SetLink, SetNetwork"},
    {9, 28,
     "SetGameTypeEASY, GetGameTypeEASY, SetGameTypeREALISTIC, GetGameTypeREALISTIC, SetGameModeTRAINING, "
     "GetGameModeTRAINING, SetGameModeSINGLERACE, GetGameModeSINGLERACE, SetGameModeGRANDPRIX, GetGameModeGRANDPRIX, "
     "SetGameModeCHAMPIONSHIP, GetGameModeCHAMPIONSHIP, SetGameModeCUSTOMCHAMPIONSHIP, GetGameModeCUSTOMCHAMPIONSHIP, "
     "SetGameModeCHALLENGE, GetGameModeCHALLENGE, SetGameModeTIMEATTACK, GetGameModeTIMEATTACK, GetSkillLevel, "
     "SetSkillLevel"},
    {29, 29, "SetSplittedScreen"},
    {30, 36, "GetOptions, GetCircuit, GetTeam, GetOK, GetCircuitName, GetPilotName, GetModeText"},
    {37, 37, "GetModeMainMenu"},
    {38, 65,
     "GetResolution640x480, GetResolution512x384, SetResolution640x480, SetResolution512x384, GetSkyOn, SetSkyOn, "
     "GetSkyOff, SetSkyOff, GetBackgroundOn, SetBackgroundOn, GetBackgroundOff, SetBackgroundOff, GetMirrorsOn, "
     "SetMirrorsOn, GetMirrorsOff, SetMirrorsOff, SetSceneryTexturesOn, SetSceneryTexturesOff, GetSceneryTexturesOn, "
     "GetSceneryTexturesOff, SetRoadTexturesOn, SetRoadTexturesOff, GetRoadTexturesOn, GetRoadTexturesOff, "
     "GetTrajectoryOn, SetTrajectoryOn, GetTrajectoryOff, SetTrajectoryOff"},
    {66, 67, "ExtraSoundOption, GetExtraSoundOption"},
    {68, 103,
     "SetVolumeMotorOn, GetVolumeMotorOn, SetVolumeMotorOff, GetVolumeMotorOff, SetVolumeMotor, GetVolumeMotor, "
     "SetVolumeCommentOn, GetVolumeCommentOn, SetVolumeCommentOff, GetVolumeCommentOff, SetVolumeComment, "
     "GetVolumeComment, SetVolumeOtherOn, GetVolumeOtherOn, SetVolumeOtherOff, GetVolumeOtherOff, SetVolumeOther, "
     "GetVolumeOther, SetDirectionDev, GetDirectionDev, SetGearDev, GetGearDev, SetAccelerationDev, "
     "GetAccelerationDev, SetAccelerationSens, GetAccelerationSens, SetDirectionSens, GetDirectionSens, "
     "SetCounterTurningHelpOn, SetCounterTurningHelpOff, GetCounterTurningHelpOn, GetCounterTurningHelpOff, "
     "SetDirectionHelpOn, SetDirectionHelpOff, GetDirectionHelpOn, GetDirectionHelpOff"},
    {104, 210,
     "SetSpeedUnitKMH, GetSpeedUnitKMH, SetSpeedUnitMPH, GetSpeedUnitMPH, SetGearModeMANUAL, GetGearModeMANUAL, "
     "SetGearModeAUTO, GetGearModeAUTO, SetAntiSkatingOn, SetAntiSkatingOff, GetAntiSkatingOn, GetAntiSkatingOff, "
     "SetAutoBrakesOn, SetAutoBrakesOff, GetAutoBrakesOn, GetAutoBrakesOff, SetSelfGuidingOn, SetSelfGuidingOff, "
     "GetSelfGuidingOn, GetSelfGuidingOff, GetStartPosition, SetStartPosition, GetStartPositionState, "
     "SetDamagesINDESTRUCTIBLE, GetDamagesINDESTRUCTIBLE, SetDamagesSEMIDESTRUCTIBLE, GetDamagesSEMIDESTRUCTIBLE, "
     "SetDamagesREALISTIC, GetDamagesREALISTIC, SetRadioBreakdownOn, SetRadioBreakdownOff, GetRadioBreakdownOn, "
     "GetRadioBreakdownOff, SetGearBreakdownOn, SetGearBreakdownOff, GetGearBreakdownOn, GetGearBreakdownOff, "
     "SetBrakesOverheatingOn, SetBrakesOverheatingOff, GetBrakesOverheatingOn, GetBrakesOverheatingOff, "
     "SetExhaustBreakingOn, SetExhaustBreakingOff, GetExhaustBreakingOn, GetExhaustBreakingOff, SetDisplayBreakdownOn, "
     "SetDisplayBreakdownOff, GetDisplayBreakdownOn, GetDisplayBreakdownOff, SetSuspensionBreakingOn, "
     "SetSuspensionBreakingOff, GetSuspensionBreakingOn, GetSuspensionBreakingOff, SetEngineFailureOn, "
     "SetEngineFailureOff, GetEngineFailureOn, GetEngineFailureOff, SetEngineExplosionOn, SetEngineExplosionOff, "
     "GetEngineExplosionOn, GetEngineExplosionOff, SetPipeBreakingOn, SetPipeBreakingOff, GetPipeBreakingOn, "
     "GetPipeBreakingOff, GetNbCompetitors, SetNbCompetitors, GetNbCompetitorState, SetWeatherSUNNY, GetWeatherSUNNY, "
     "SetWeatherOVERCAST, GetWeatherOVERCAST, SetWeatherRAINY, GetWeatherRAINY, SetWeatherRANDOM, GetWeatherRANDOM, "
     "SetCompetitorSkill, GetCompetitorSkill, GetCompetitorSkillState, SetInjuriesOn, SetInjuriesOff, GetInjuriesOn, "
     "GetInjuriesOff, SetEarlyStartOn, SetEarlyStartOff, GetEarlyStartOn, GetEarlyStartOff, SetSpeedLimitOn, "
     "SetSpeedLimitOff, GetSpeedLimitOn, GetSpeedLimitOff, SetTrialLimitOn, SetTrialLimitOff, GetTrialLimitOn, "
     "GetTrialLimitOff, SetQualificationLimitOn, SetQualificationLimitOff, GetQualificationLimitOn, "
     "GetQualificationLimitOff, SetCarLimitOn, SetCarLimitOff, GetCarLimitOn, GetCarLimitOff, SetTireLimitOn, "
     "SetTireLimitOff, GetTireLimitOn, GetTireLimitOff"},
    {211, 234,
     "GetCircuitListBox, SetCircuitListBox, GetBendTypeWide, SetBendTypeWide, GetBendTypeParabolic, "
     "SetBendTypeParabolic, GetBendTypeFastTight, SetBendTypeFastTight, GetBendTypeOpen, SetBendTypeOpen, "
     "GetBendTypeHairpin, SetBendTypeHairpin, GetBendTypeSlowTight, SetBendTypeSlowTight, GetBendTypeDoubleEdge, "
     "SetBendTypeDoubleEdge, GetBendTypeFastSlow, SetBendTypeFastSlow, GetBendTypeInans, SetBendTypeInans, "
     "GetSelectedCircuitsListBox, AllNoneCircuitsSelect, RemoveSelectedCircuitsListBox, EveryCircuitListBox"},
    {235, 251,
     "GetPlayerOne, SetPlayerOne, GetPlayerTwo, SetPlayerTwo, GetPilotOne, SetPilotOne, GetPilotTwo, SetPilotTwo, "
     "GetTeamListBox, SetTeamListBox, GetPilot41, GetTeam41, GetPilotName41, GetPilotOne53, GetPilotTwo53, "
     "GetTeamListBox53, SetTeamListBox53"},
    {252, 254, "AddPilotIntoPersoListBox, GetSelectedPilotsListBox, RemoveSelectedPilotListBox"},
    {255, 261,
     "GetPilotOne55, GetPilotTwo55, SetOK55, GetTeamListBox56, SetTeamListBox56, GetNameEditBox56, SetNameEditBox56"},
    {262, 281,
     "GetTitle39, GetOK39, SetOK39, GetCircuit39, GetCountry, GetGarageP1, SetGarageP1, GetGarageP2, SetGarageP2, "
     "GetCurrentWeather, GetTimeAttackModeFREERUN, SetTimeAttackModeFREERUN, GetTimeAttackModeGHOST, "
     "SetTimeAttackModeGHOST, GetTimeAttackModeText, GetTimeAttackCGText, GetTimeAttackCGTitle, "
     "GetTimeAttackCGInstance, GetTimeAttackCGGo, GetTimeAttackHOFText"},
    {282, 289,
     "GetRace, GetBeforeRace, GetCopyBeforeRaceRace, GetCopyRaceBeforeRace, GetSymmetryOn, SetSymmetryOn, "
     "GetSymmetryOff, SetSymmetryOff"},
    {290, 339,
     "GetNewTireSetA, GetNewTireSetB, GetNewTireSetC, GetNewTireSetD, GetNewTireSetW, SetNewTireSetA, SetNewTireSetB, "
     "SetNewTireSetC, SetNewTireSetD, SetNewTireSetW, GetUsedTireSetA, GetUsedTireSetB, GetUsedTireSetC, "
     "GetUsedTireSetD, SetUsedTireSetA, SetUsedTireSetB, SetUsedTireSetC, SetUsedTireSetD, GetNbNewTires, "
     "GetNbUsedTiresA, GetNbUsedTiresB, GetNbUsedTiresC, GetNbUsedTiresD, GetTireType, GetTireNbLaps, "
     "GetTemperatureFrontLeftLeft, GetTemperatureFrontLeftMiddle, GetTemperatureFrontLeftRight, "
     "GetTemperatureFrontRightLeft, GetTemperatureFrontRightMiddle, GetTemperatureFrontRightRight, "
     "GetTemperatureRearLeftLeft, GetTemperatureRearLeftMiddle, GetTemperatureRearLeftRight, "
     "GetTemperatureRearRightLeft, GetTemperatureRearRightMiddle, GetTemperatureRearRightRight, GetTireUsageA, "
     "GetTireUsageB, GetTireUsageC, GetTireUsageD, GetTireUsageFrontLeft, GetTireUsageFrontRight, "
     "GetTireUsageRearLeft, GetTireUsageRearRight, SetRace63, SetBeforeRace63, SetCopyBeforeRaceRace63, "
     "SetCopyRaceBeforeRace63, SetDefault63"},
    {340, 357,
     "GetDamperSteepnessFrontRight, SetDamperSteepnessFrontRight, GetDamperSteepnessFrontLeft, "
     "SetDamperSteepnessFrontLeft, GetDamperSteepnessRearRight, SetDamperSteepnessRearRight, "
     "GetDamperSteepnessRearLeft, SetDamperSteepnessRearLeft, GetRollSteepnessFront, SetRollSteepnessFront, "
     "GetRollSteepnessRear, SetRollSteepnessRear, GetValueSteepnessFrontRight, GetValueSteepnessFrontLeft, "
     "GetValueSteepnessRearLeft, GetValueSteepnessRearRight, GetValueRollSteepnessRear, GetValueRollSteepnessFront"},
    {358, 362, "SetRace64, SetBeforeRace64, SetCopyBeforeRaceRace64, SetCopyRaceBeforeRace64, SetDefault64"},
    {363, 386,
     "GetDamperBumpFrontRight, SetDamperBumpFrontRight, GetDamperBumpFrontLeft, SetDamperBumpFrontLeft, "
     "GetDamperBumpRearLeft, SetDamperBumpRearLeft, GetDamperBumpRearRight, SetDamperBumpRearRight, "
     "GetDamperReboundRearLeft, SetDamperReboundRearLeft, GetDamperReboundRearRight, SetDamperReboundRearRight, "
     "GetDamperReboundFrontLeft, SetDamperReboundFrontLeft, GetDamperReboundFrontRight, SetDamperReboundFrontRight, "
     "GetValueDamperBumpFrontLeft, GetValueDamperBumpFrontRight, GetValueDamperBumpRearLeft, "
     "GetValueDamperBumpRearRight, GetValueDamperReboundFrontLeft, GetValueDamperReboundFrontRight, "
     "GetValueDamperReboundRearLeft, GetValueDamperReboundRearRight"},
    {387, 391, "SetRace65, SetBeforeRace65, SetCopyBeforeRaceRace65, SetCopyRaceBeforeRace65, SetDefault65"},
    {392, 411,
     "GetBodyAngleFrontLeftValue, SetBodyAngleFrontLeftValue, GetBodyAngleFrontRightValue, "
     "SetBodyAngleFrontRightValue, GetBodyAngleFrontLeft, GetBodyAngleFrontRight, GetBodyAngleRearLeftValue, "
     "SetBodyAngleRearLeftValue, GetBodyAngleRearRightValue, SetBodyAngleRearRightValue, GetBodyAngleRearLeft, "
     "GetBodyAngleRearRight, GetBodyAngleFrontLeftPlus, GetBodyAngleFrontLeftMinus, GetBodyAngleRearLeftPlus, "
     "GetBodyAngleRearLeftMinus, GetBodyAngleFrontRightPlus, GetBodyAngleFrontRightMinus, GetBodyAngleRearRightPlus, "
     "GetBodyAngleRearRightMinus"},
    {412, 416, "SetRace66, SetBeforeRace66, SetCopyBeforeRaceRace66, SetCopyRaceBeforeRace66, SetDefault66"},
    {417, 434,
     "GetGearBoxRatio1, SetGearBoxRatio1, GetGearBoxRatio2, SetGearBoxRatio2, GetGearBoxRatio3, SetGearBoxRatio3, "
     "GetGearBoxRatio4, SetGearBoxRatio4, GetGearBoxRatio5, SetGearBoxRatio5, GetGearBoxRatio6, SetGearBoxRatio6, "
     "GetValueGear1, GetValueGear2, GetValueGear3, GetValueGear4, GetValueGear5, GetValueGear6"},
    {435, 439, "SetRace67, SetBeforeRace67, SetCopyBeforeRaceRace67, SetCopyRaceBeforeRace67, SetDefault67"},
    {440, 444,
     "GetSteeringAngleValue, SetSteeringAngleValue, GetSteeringAngle, GetSteeringAnglePlus, GetSteeringAngleMinus"},
    {445, 449, "SetRace68, SetBeforeRace68, SetCopyBeforeRaceRace68, SetCopyRaceBeforeRace68, SetDefault68"},
    {450, 453,
     "GetBrakingDistribution, SetBrakingDistribution, GetValueBrakingDistribution, GetValue100BrakingDistribution"},
    {454, 458, "SetRace69, SetBeforeRace69, SetCopyBeforeRaceRace69, SetCopyRaceBeforeRace69, SetDefault69"},
    {459, 502,
     "GetFuel0, SetFuel0, GetValueFuel, GetFuelBarGraph, GetFuelAverage, GetNbPitStops, SetNbPitStops, GetPitStop1Lap, "
     "GetPitStop2Lap, GetPitStop3Lap, GetPitStop4Lap, SetPitStop1Lap, SetPitStop2Lap, SetPitStop3Lap, SetPitStop4Lap, "
     "GetPitStop1Amount, GetPitStop2Amount, GetPitStop3Amount, GetPitStop4Amount, SetPitStop1Amount, "
     "SetPitStop2Amount, SetPitStop3Amount, SetPitStop4Amount, GetPitStop1Status1, GetPitStop1Status2, "
     "GetPitStop1Status3, GetPitStop1Status4, GetPitStop2Status1, GetPitStop2Status2, GetPitStop2Status3, "
     "GetPitStop2Status4, GetPitStop3Status1, GetPitStop3Status2, GetPitStop3Status3, GetPitStop3Status4, "
     "GetPitStop4Status1, GetPitStop4Status2, GetPitStop4Status3, GetPitStop4Status4, SetRace70, SetBeforeRace70, "
     "SetCopyBeforeRaceRace70, SetCopyRaceBeforeRace70, SetDefault70"},
    {503, 512,
     "GetAileronInclineFrontValue, SetAileronInclineFrontValue, GetAileronInclineFront, GetAileronInclineRearValue, "
     "SetAileronInclineRearValue, GetAileronInclineRear, GetAileronInclineFrontPlus, GetAileronInclineFrontMinus, "
     "GetAileronInclineRearPlus, GetAileronInclineRearMinus"},
    {513, 517, "SetRace71, SetBeforeRace71, SetCopyBeforeRaceRace71, SetCopyRaceBeforeRace71, SetDefault71"},
    {518, 522, "GetEngineSpeed, SetEngineSpeed, GetValueEngineSpeed, GetEnginePower, GetEngineReliability"},
    {523, 527, "SetRace72, SetBeforeRace72, SetCopyBeforeRaceRace72, SetCopyRaceBeforeRace72, SetDefault72"},
    {528, 533,
     "GetCaseHeightFront, SetCaseHeightFront, GetCaseHeightRear, SetCaseHeightRear, GetValueCaseHeightFront, "
     "GetValueCaseHeightRear"},
    {534, 538, "SetRace73, SetBeforeRace73, SetCopyBeforeRaceRace73, SetCopyRaceBeforeRace73, SetDefault73"},
    {539, 550,
     "GetStopLengthFrontRight, SetStopLengthFrontRight, GetStopLengthFrontLeft, SetStopLengthFrontLeft, "
     "GetStopLengthRearRight, SetStopLengthRearRight, GetStopLengthRearLeft, SetStopLengthRearLeft, "
     "GetValueStopLengthFrontRight, GetValueStopLengthFrontLeft, GetValueStopLengthRearRight, "
     "GetValueStopLengthRearLeft"},
    {551, 555, "SetRace74, SetBeforeRace74, SetCopyBeforeRaceRace74, SetCopyRaceBeforeRace74, SetDefault74"},
    {556, 557, "GetLight, SetLight"},
    {558, 603,
     "SelectLink, SelectSplitt, SelectModem, SelectNetwork, ConnectLink, GetPortListBox, SetPortListBox, ConnectModem, "
     "GetModemListBox, SetModemListBox, GetPhoneNumber, SetMasterYes, SetMasterNo, SetSplittScreenYes, "
     "SetSplittScreenNo, RequestCreate, RequestJoin, GetSessionListbox, SetSessionListbox, SelectSession, Connect, "
     "GetPlayerListbox, SetPlayerListbox, GetDisconnectPlayer, SetDisconnectPlayer, DisconnectPlayer, SetOK, "
     "GetOK15GoButton, SetOK15GoButton, GetOK18, SetOK18, GetOK25GoButton, SetOK25GoButton, SetOKBack, GetOKBack, "
     "GoLoading, GetChatButton, SetChatButton, GetChangeMaster, SetChangeMaster, GetTextChrono, SetTextChrono, "
     "GetSave, SetSave, GetLoad, SetLoad"},
};

// The tests work on the one global function table, and two of them write over it. The fixture
// exists for the cleanup between them, so a new test that touches the table belongs under it too.
class MenuDictionary : public ::testing::Test {
protected:
  // GoogleTest calls this after each test body, even one that a failed ASSERT left early, so a
  // test may leave its own records in the table without restoring them itself.
  void TearDown() override { TST_fn_vRestoreMenuFunctions(); }
};

// Expands the runs into one flat list, checking each run's bounds on the way, then compares that
// list with the table slot by slot and finally checks the end of the table and its sizes.
TEST_F(MenuDictionary, TheTableHoldsTheNamesInSlotOrderAndATerminator) {
  // After the loop the index into this list is the slot number, which holds only because the runs
  // follow each other without gaps.
  std::vector<std::string> a_szNames;
  for (const stSlotRun &st : a_stRuns) {
    // Each run gets a fresh stream, so the end-of-input state left by the previous run cannot stop
    // this one.
    std::stringstream xStream(st.szNames);
    std::string sz;
    // Counts this run alone, while the list's size counts from slot 0; the two assertions after
    // the loop use one each.
    int32_t lCount = 0;
    // Splits at the commas; the last name has none after it and ends with the stream.
    while (std::getline(xStream, sz, ',')) {
      // Drops the space that follows a comma. A piece made of spaces only would give npos here and
      // make substr throw, so a run must not end with a comma and a space.
      a_szNames.push_back(sz.substr(sz.find_first_not_of(' ')));
      ++lCount;
    }
    // The + 1 comes from the inclusive bounds: slots 3 to 8 need 8 - 3 + 1 = 6 names. A failure
    // prints the run's first slot and stops the test, since a miscounted run would shift the names
    // after it.
    ASSERT_EQ(lCount, st.lLast - st.lFirst + 1) << st.lFirst;
    // Catches a gap or overlap between runs that the count alone would miss. After the run {1, 2}
    // the list holds 3 names, which is 2 + 1. If the run {9, 28} were written as {10, 29} with its
    // 20 names, its own count would still fit, but the list would hold 29 names instead of 30.
    ASSERT_EQ(static_cast<int32_t>(a_szNames.size()), st.lLast + 1);
  }
  // Must be fatal: the loop below indexes the list up to this constant and would read past its end
  // if the list were shorter.
  ASSERT_EQ(static_cast<int32_t>(a_szNames.size()), C_lMenuNbFunctions);
  for (int32_t i = 0; i < C_lMenuNbFunctions; ++i) {
    // Adds the slot number to any failure in this pass, which the comparisons themselves would not
    // show.
    SCOPED_TRACE(i);
    EXPECT_STREQ(g_a_stMenuFunctions[i].szName, a_szNames[i].c_str());
    // A named record must have a function; other tests here call through these pointers without
    // checking them first.
    EXPECT_NE(g_a_stMenuFunctions[i].p_fnFunction, nullptr);
    // Padded with NULs to the end of the field.
    const size_t ulLength = std::strlen(g_a_stMenuFunctions[i].szName);
    // Starts at the name's own NUL and runs to the last byte of the field. For GetOK, five
    // characters long, that is bytes 5 to 99.
    for (size_t k = ulLength; k < sizeof g_a_stMenuFunctions[i].szName; ++k)
      ASSERT_EQ(g_a_stMenuFunctions[i].szName[k], 0);
  }
  // The terminator is all zero bytes; sizes count records up to and including it.
  const stMenuFunctionEntry stZero{};
  // Compares raw bytes, so the function pointer and the whole name field must be zero, not just
  // the first character of the name. The index is one past the last named slot.
  EXPECT_EQ(std::memcmp(&g_a_stMenuFunctions[C_lMenuNbFunctions], &stZero, sizeof stZero), 0);
  // With the 604 names listed above this is 605.
  EXPECT_EQ(Menu_fn_lCountFunctionRecords(g_a_stMenuFunctions), C_lMenuNbFunctions + 1);
  // The result is in bytes and equals the whole array. The panel test below relies on this when it
  // uses the same call to size its copy of the table.
  EXPECT_EQ(Menu_fn_ulFunctionTableSize(g_a_stMenuFunctions), sizeof g_a_stMenuFunctions);
  // The array ends directly after the terminator, with no spare records behind it.
  EXPECT_EQ(sizeof g_a_stMenuFunctions, (C_lMenuNbFunctions + 1) * sizeof(stMenuFunctionEntry));
}

// Expected functions are read from the table by slot number, so the test ties the lookup by name
// to the slot order checked above without naming the functions themselves.
TEST_F(MenuDictionary, NamesResolveExactlyToTheFirstRecord) {
  const stMenuFunctionEntry *a_st = g_a_stMenuFunctions;
  struct stCase {
    const char *szName;
    tdpfnMenuFunction p_fnExpected;
  };
  // Longer than the 100-byte name field, so no record could hold it.
  const std::string szLong(150, 'S');
  // Twelve letters and 88 spaces make exactly 100 characters, which leaves no room for a NUL in
  // the field. It begins with a real name, so a lookup that trimmed spaces or compared only the
  // beginning would wrongly find slot 0. Both strings are named variables because the cases keep
  // pointers into them.
  const std::string szHundred = "SetOnePlayer" + std::string(88, ' ');
  // The hits cover the first slot, the last slot 603 and a name held twice. The misses cover a
  // difference in case, a trailing space, the empty and null names, the two long strings and a
  // name that no record has. Each miss must give a null function.
  const stCase a_stCases[] = {
      {"SetOnePlayer", a_st[0].p_fnFunction},
      {"SetSplittedScreen", a_st[3].p_fnFunction},
      {"GetOK", a_st[30].p_fnFunction},
      {"SetLoad", a_st[603].p_fnFunction},
      {"getok", nullptr},
      {"GetOK ", nullptr},
      {"", nullptr},
      {nullptr, nullptr},
      {szLong.c_str(), nullptr},
      {szHundred.c_str(), nullptr},
      {"ChooseIniRace", nullptr},
  };
  for (const stCase &st : a_stCases) {
    // The null name has no text of its own to print, so a label takes its place in the trace.
    SCOPED_TRACE(st.szName != nullptr ? st.szName : "(null)");
    EXPECT_EQ(Menu_fn_p_fnFindFunction(st.szName), st.p_fnExpected);
  }
}

// Pins down exactly which slots share a function: first the expected groups are shown to be equal,
// then a count over the whole table shows that nothing else is. After that some of the shared
// functions are called.
TEST_F(MenuDictionary, SharedFunctions) {
  const stMenuFunctionEntry *a_st = g_a_stMenuFunctions;
  // Slots 3 and 29 hold the same name and function; the groups share one function each.
  EXPECT_EQ(a_st[3].p_fnFunction, a_st[29].p_fnFunction);
  // First and last slot of each group, both inclusive. They hold GetOK15 to SetNetwork, GetOptions
  // to GetOK, GetPhoneNumber with SetMasterYes, and GetOK25GoButton to GetOKBack.
  const int32_t a_a2_lGroups[][2] = {{4, 8}, {30, 33}, {568, 569}, {589, 592}};
  // Comparing each slot with the first of its group is enough, as equality with one pointer makes
  // them all equal to each other.
  for (const auto &a2_l : a_a2_lGroups)
    for (int32_t i = a2_l[0]; i <= a2_l[1]; ++i) EXPECT_EQ(a_st[i].p_fnFunction, a_st[a2_l[0]].p_fnFunction) << i;
  // Slots 33 and 31, from the second group, this time reached by name.
  EXPECT_EQ(Menu_fn_p_fnFindFunction("GetOK"), Menu_fn_p_fnFindFunction("GetCircuit"));
  // Every other name has a function of its own.
  int32_t lShared = 0;
  // The inner loop starts at i + 1, so each pair is counted once and no slot is paired with
  // itself. A group of n slots adds n * (n - 1) / 2 pairs: slots 4 to 8 are five and add 10. Two
  // groups merging, or one more slot joining a group, would raise the total, so a deliberate
  // change of sharing must update both the groups and the sum.
  for (int32_t i = 0; i < C_lMenuNbFunctions; ++i)
    for (int32_t k = i + 1; k < C_lMenuNbFunctions; ++k)
      if (a_st[i].p_fnFunction == a_st[k].p_fnFunction) ++lShared;
  // Pairs within the groups: 1 + 10 + 6 + 1 + 6.
  EXPECT_EQ(lShared, 24);
  // The empty functions do nothing.
  a_st[4].p_fnFunction(nullptr);
  // Slots 4, 31 and 590 each stand for one of three groups. The fourth, slots 568 and 569, is left
  // out because its function changes state; it is called separately below.
  a_st[31].p_fnFunction(nullptr);
  a_st[590].p_fnFunction(nullptr);
  // The sound-option functions are the sound engine's own (an object-less call does nothing).
  Menu_fn_p_fnFindFunction("GetExtraSoundOption")(nullptr);
  // SetMasterYes is the lobby's GetPhoneNumber: this machine becomes the one that creates.
  EXPECT_EQ(Menu_fn_p_fnFindFunction("SetMasterYes"), Menu_fn_p_fnFindFunction("GetPhoneNumber"));
  // Cleared first, so that the 1 expected afterwards can only come from the call.
  g_stMultiPages.bMaster = 0;
  Menu_fn_p_fnFindFunction("SetMasterYes")(nullptr);
  EXPECT_EQ(g_stMultiPages.bMaster, 1);
  // The call changed global lobby state, and the fixture's cleanup calls only the table's restore,
  // so the reset is done here. The checks above are EXPECTs, which do not leave the test on
  // failure, so this line is still reached.
  MULTI_fn_vResetState();
}

// Two separate functions, so that a lookup's result shows which record it found. Only their
// addresses are compared; the tests do not call them.
void fn_vPanelA(stMenuObject *) {}
void fn_vPanelB(stMenuObject *) {}

// Follows the whole swap: save the table, write a shorter one over its start, look up names on
// both sides of the new terminator, then copy the saved records back.
TEST_F(MenuDictionary, ThePanelsRecordsHideTheRestUntilTheRestore) {
  // The game loop's copy: the records up to and including the terminator.
  const size_t ulSize = Menu_fn_ulFunctionTableSize(g_a_stMenuFunctions);
  // The size is in bytes and the vector counts records, hence the division; it gives 605. The copy
  // lives outside the table, so overwriting the table does not touch it.
  std::vector<stMenuFunctionEntry> a_stSaved(ulSize / sizeof(stMenuFunctionEntry));
  // The size had to be taken before the swap: afterwards the same call would see only the panel's
  // records.
  std::memcpy(a_stSaved.data(), g_a_stMenuFunctions, ulSize);
  // Five functions and a terminator: at most 624 bytes of the panel's own layout.
  const stMenuFunctionEntry a_stPanel[6] = {{fn_vPanelA, "ExitSoundMenu"}, {fn_vPanelB, "SetSoundA"},
                                            {fn_vPanelB, "SetSoundB"},     {fn_vPanelB, "SetSoundC"},
                                            {fn_vPanelB, "SetSoundD"},     {nullptr, ""}};
  // Overwrites slots 0 to 5 and leaves the bytes from slot 6 on as they were. The panel's last
  // record, with its null function and empty name, lands in slot 5 and ends the search there.
  std::memcpy(g_a_stMenuFunctions, a_stPanel, sizeof a_stPanel);
  // Gone because its record, slot 0, was overwritten.
  EXPECT_EQ(Menu_fn_p_fnFindFunction("SetOnePlayer"), nullptr);
  // Still in memory at slot 603, but behind the new terminator, so the lookup does not reach it.
  EXPECT_EQ(Menu_fn_p_fnFindFunction("SetLoad"), nullptr);
  // The panel's first record, now in slot 0.
  EXPECT_EQ(Menu_fn_p_fnFindFunction("ExitSoundMenu"), &fn_vPanelA);
  // The panel's fifth record, in slot 4, is the last one before the terminator. A search that
  // stopped one record early would miss it.
  EXPECT_EQ(Menu_fn_p_fnFindFunction("SetSoundD"), &fn_vPanelB);
  // Five functions plus the terminator; the hundreds of older records behind it are not counted.
  EXPECT_EQ(Menu_fn_lCountFunctionRecords(g_a_stMenuFunctions), 6);
  // Restored from the copy.
  std::memcpy(g_a_stMenuFunctions, a_stSaved.data(), Menu_fn_ulFunctionTableSize(a_stSaved.data()));
  // The copy back took its size from the saved records, so all 605 were written, where the live
  // table would have counted only 6.
  EXPECT_NE(Menu_fn_p_fnFindFunction("SetOnePlayer"), nullptr);
  // Slot 0 holds SetOnePlayer again, so the panel's name has no record left.
  EXPECT_EQ(Menu_fn_p_fnFindFunction("ExitSoundMenu"), nullptr);
}

// Uses a table of its own with the odd record placed first, so the lookup has to get past it to
// find the normal one behind it. The fixture's cleanup puts the usual table back.
TEST_F(MenuDictionary, ARecordWithoutATerminatedNameMatchesNothing) {
  // A record copied in whose name fills all 100 bytes: the scan passes it by.
  stMenuFunctionEntry a_stOwn[3] = {{fn_vPanelA, ""}, {fn_vPanelB, "Later"}, {nullptr, ""}};
  // Fills the whole field, including the byte where the NUL would be. The function pointer keeps
  // its value, so the record is neither a terminator nor a usable name.
  std::memset(a_stOwn[0].szName, 'A', sizeof a_stOwn[0].szName);
  TST_fn_vInstallMenuFunctions(a_stOwn);
  // The same 100 letters as in the record, but followed by a NUL as in any C string. The missing
  // NUL in the record is the only difference between them.
  const std::string szHundredA(sizeof a_stOwn[0].szName, 'A');
  // Null even though the 100 bytes agree: a name without its NUL inside the field does not count
  // as a match.
  EXPECT_EQ(Menu_fn_p_fnFindFunction(szHundredA.c_str()), nullptr);
  // The record after it is still found, so the unterminated name does not end the search either.
  EXPECT_EQ(Menu_fn_p_fnFindFunction("Later"), &fn_vPanelB);
}

} // namespace
