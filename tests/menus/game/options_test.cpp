// The display, sound and control options' functions on hand-made objects and the game's
// own records.
#include "core/shell.h"
#include "menus/game/menu_options.h"
#include "menus/menu_dictionary.h"
#include "menus/menu_action.h"
#include "menus/menu_ops.h"
#include "tests/menus/game/game_menu_fixture.h"

namespace {

using GameOptions = GameMenuTest;

// One option with its four button functions and the flag they share. The flag is held by pointer
// because some options live in the display record and others in a player's device record.
struct stOnOffCase {
  const char *szName;
  tdpfnMenuFunction p_fnSetOn, p_fnSetOff, p_fnGetOn, p_fnGetOff;
  int32_t *p_lSetting;
};

TEST_F(GameOptions, OnOffPairsWriteOnlyFromTheChosenButtonAndShowTheirOwnValue) {
  // The last two rows point into device record 0, so they hold only while the first player is the
  // current one.
  const stOnOffCase a_stCases[] = {
      {"sky", SetSkyOn, SetSkyOff, GetSkyOn, GetSkyOff, &g_stDisplayOptions.lSky},
      {"background", SetBackgroundOn, SetBackgroundOff, GetBackgroundOn, GetBackgroundOff,
       &g_stDisplayOptions.lBackground},
      {"mirrors", SetMirrorsOn, SetMirrorsOff, GetMirrorsOn, GetMirrorsOff, &g_stDisplayOptions.lMirrors},
      {"scenery", SetSceneryTexturesOn, SetSceneryTexturesOff, GetSceneryTexturesOn, GetSceneryTexturesOff,
       &g_stDisplayOptions.lSceneryTextures},
      {"road", SetRoadTexturesOn, SetRoadTexturesOff, GetRoadTexturesOn, GetRoadTexturesOff,
       &g_stDisplayOptions.lRoadTextures},
      {"trajectory", SetTrajectoryOn, SetTrajectoryOff, GetTrajectoryOn, GetTrajectoryOff,
       &g_stDisplayOptions.lTrajectory},
      {"counter-steering", SetCounterTurningHelpOn, SetCounterTurningHelpOff, GetCounterTurningHelpOn,
       GetCounterTurningHelpOff, &g_a_stPlayerDevices[0].lCounterSteeringAid},
      {"steering aid", SetDirectionHelpOn, SetDirectionHelpOff, GetDirectionHelpOn, GetDirectionHelpOff,
       &g_a_stPlayerDevices[0].lSteeringAid},
  };
  for (const stOnOffCase &c : a_stCases) {
    SCOPED_TRACE(c.szName);
    *c.p_lSetting = 1;
    // An Off button not chosen leaves the flag; the chosen one writes 0.
    c.p_fnSetOff(fn_p_stRadio(0));
    EXPECT_EQ(*c.p_lSetting, 1);
    // The flag was 1 and is still 1 after the unchosen button, so the 0 can only come from this
    // call.
    c.p_fnSetOff(fn_p_stRadio(1));
    EXPECT_EQ(*c.p_lSetting, 0);
    // Another kind writes nothing even when its flag would say chosen.
    auto *p_stCheck = fn_p_stObject<stMenuCheckObject>(eMenuKindCheck);
    // The flag is 0 at this point, so a Set that skipped the kind check would turn it to 1.
    p_stCheck->bValidated = 1;
    c.p_fnSetOn(p_stCheck);
    EXPECT_EQ(*c.p_lSetting, 0);
    c.p_fnSetOn(fn_p_stRadio(1));
    EXPECT_EQ(*c.p_lSetting, 1);
    // Both buttons start in the opposite state to the one expected. With the flag at 1, the Gets
    // must select On and clear Off, so a Get that did nothing would fail.
    stMenuRadioObject *p_stOn = fn_p_stRadio(0), *p_stOff = fn_p_stRadio(1);
    c.p_fnGetOn(p_stOn);
    c.p_fnGetOff(p_stOff);
    EXPECT_EQ(fn_lSelected(p_stOn), 1);
    EXPECT_EQ(fn_lSelected(p_stOff), 0);
  }
}

TEST_F(GameOptions, ResolutionThreeIsShownOnlyByItsOwnPair) {
  // The same three buttons serve all the rows, so each Get must also clear a selection left by the
  // row before.
  stMenuRadioObject *p_st640 = fn_p_stRadio(0), *p_st512 = fn_p_stRadio(0), *p_stMode3 = fn_p_stRadio(0);
  struct {
    tdpfnMenuFunction p_fnSet;
    // The stored codes are 0 for 640x480, 1 for 512x384 and 3 for the third pair. No row writes 2.
    uint8_t ucExpected;
  } const a_stCases[] = {{SetResolution512x384, 1}, {fn_vSetResolutionMode3, 3}, {SetResolution640x480, 0}};
  for (const auto &c : a_stCases) {
    // The unchosen call comes first and the chosen one second, and only the second should count.
    c.p_fnSet(fn_p_stRadio(0));
    c.p_fnSet(fn_p_stRadio(1));
    EXPECT_EQ(g_stDisplayOptions.ucResolution, c.ucExpected);
    GetResolution640x480(p_st640);
    GetResolution512x384(p_st512);
    fn_vGetResolutionMode3(p_stMode3);
    EXPECT_EQ(fn_lSelected(p_st640), c.ucExpected == 0 ? 1 : 0);
    EXPECT_EQ(fn_lSelected(p_st512), c.ucExpected == 1 ? 1 : 0);
    EXPECT_EQ(fn_lSelected(p_stMode3), c.ucExpected == 3 ? 1 : 0);
  }
}

TEST_F(GameOptions, TheChosenResolutionOpensTheRaceAtItsDisplayType) {
  // The graphics mode is a global that this test overwrites, so its value is kept here and put
  // back at the end.
  const uint8_t ucSaved = g_ucGraphicsMode;
  struct {
    tdpfnMenuFunction p_fnSet;
    uint8_t ucMode;
  } const a_stCases[] = {{SetResolution640x480, 4}, {SetResolution512x384, 7}, {fn_vSetResolutionMode3, 8}};
  for (const auto &c : a_stCases) {
    // Zero is none of the expected modes, so a mode left by the previous row cannot pass for the
    // result of this one.
    g_ucGraphicsMode = 0;
    c.p_fnSet(fn_p_stRadio(1));
    // The Set only stores the choice; this call turns it into the graphics mode. Stored code 0
    // gives 4, code 1 gives 7 and code 3 gives 8.
    fn_vApplyResolutionSetting();
    EXPECT_EQ(g_ucGraphicsMode, c.ucMode);
  }
  g_ucGraphicsMode = ucSaved;
}

TEST_F(GameOptions, AnUnchosenResolutionButtonLeavesTheSetting) {
  // The setting starts at 1 because the two buttons would write 0 and 3, so a write by either of
  // them would show.
  g_stDisplayOptions.ucResolution = 1;
  SetResolution640x480(fn_p_stRadio(0));
  fn_vSetResolutionMode3(fn_p_stRadio(0));
  EXPECT_EQ(g_stDisplayOptions.ucResolution, 1);
}

struct stVolumeCase {
  const char *szName;
  tdpfnMenuFunction p_fnOn, p_fnOff, p_fnSet, p_fnGet;
  int32_t *p_lOn, *p_lVolume;
  // The index of the mixer line this volume drives. It does not follow the order of the rows:
  // engine is 1, commentary 2 and other 0.
  int32_t lLine;
};

TEST_F(GameOptions, VolumesReachTheLineOnlyWhileTheSoundIsOn) {
  const stVolumeCase a_stCases[] = {
      {"engine", SetVolumeMotorOn, SetVolumeMotorOff, SetVolumeMotor, GetVolumeMotor,
       &g_stDisplayOptions.lEngineSoundOn, &g_stDisplayOptions.lEngineVolume, 1},
      {"commentary", SetVolumeCommentOn, SetVolumeCommentOff, SetVolumeComment, GetVolumeComment,
       &g_stDisplayOptions.lCommentSoundOn, &g_stDisplayOptions.lCommentVolume, 2},
      {"other", SetVolumeOtherOn, SetVolumeOtherOff, SetVolumeOther, GetVolumeOther, &g_stDisplayOptions.lOtherSoundOn,
       &g_stDisplayOptions.lOtherVolume, 0},
  };
  for (const stVolumeCase &c : a_stCases) {
    SCOPED_TRACE(c.szName);
    *c.p_lVolume = 100;
    *c.p_lOn = 1;
    // The line is set by hand to match the stored volume, so the fall to 0 below is the work of
    // the Off button.
    m_a_lLines[c.lLine] = 100;
    // Off: the line goes to 0, the stored volume stays.
    c.p_fnOff(fn_p_stRadio(1));
    EXPECT_EQ(*c.p_lOn, 0);
    EXPECT_EQ(*c.p_lVolume, 100);
    EXPECT_EQ(fn_lLine(c.lLine), 0);
    // The slider while off: the volume changes, the line does not.
    stMenuSliderObject *p_stSlider = fn_p_stSlider();
    // The knob stands at 64.5 on a scale of 0 to 127, and the stored volume is the whole number
    // 64.
    fn_vMoveKnob(p_stSlider, 64.5f, 0.0f, 127.0f);
    c.p_fnSet(p_stSlider);
    EXPECT_EQ(*c.p_lVolume, 64);
    EXPECT_EQ(fn_lLine(c.lLine), 0);
    // On applies the new volume.
    c.p_fnOn(fn_p_stRadio(1));
    EXPECT_EQ(*c.p_lOn, 1);
    // The line takes the 64 stored while the sound was off, not the 100 it carried before.
    EXPECT_EQ(fn_lLine(c.lLine), 64);
    // The slider while on moves the line with the volume.
    fn_vMoveKnob(p_stSlider, 127.0f, 0.0f, 127.0f);
    c.p_fnSet(p_stSlider);
    EXPECT_EQ(*c.p_lVolume, 127);
    EXPECT_EQ(fn_lLine(c.lLine), 127);
    // The Get puts the volume on the knob.
    stMenuSliderObject *p_stShown = fn_p_stSlider();
    *c.p_lVolume = 32;
    // A fresh slider is used, so the 32 read back on the same 0 to 127 scale was placed by the Get
    // and is not left from an earlier move.
    c.p_fnGet(p_stShown);
    EXPECT_FLOAT_EQ(Menu_fn_fGetSliderValue(p_stShown, 0.0f, 127.0f), 32.0f);
    // An On button not chosen, and a slider Set on a value object, change nothing.
    m_a_lLines[c.lLine] = 5;
    // The sound is on and the volume is 32, so a line of 5 would jump to 32 if either call applied
    // the volume.
    c.p_fnOn(fn_p_stRadio(0));
    c.p_fnSet(fn_p_stValue());
    EXPECT_EQ(fn_lLine(c.lLine), 5);
    EXPECT_EQ(*c.p_lVolume, 32);
  }
}

struct stDeviceCase {
  const char *szName;
  tdpfnMenuFunction p_fnSet, p_fnGet;
  // A pointer to member, so one loop can check the same field in both players' records.
  uint8_t stPlayerDevices::*p_ucField;
};

TEST_F(GameOptions, DevicesAreNamedExactlyFromTheTable) {
  const stDeviceCase a_stCases[] = {
      {"steering", SetDirectionDev, GetDirectionDev, &stPlayerDevices::ucSteeringDevice},
      {"gear", SetGearDev, GetGearDev, &stPlayerDevices::ucGearDevice},
      {"throttle", SetAccelerationDev, GetAccelerationDev, &stPlayerDevices::ucThrottleDevice},
  };
  for (const stDeviceCase &c : a_stCases) {
    SCOPED_TRACE(c.szName);
    // Player index 1 is current, so the Sets must write record 1 and leave the 0 in record 0.
    g_lCurrentPlayer = 1;
    // The current instance's name gives the code, for the current player only.
    c.p_fnSet(fn_p_stInstances({"KEYBOARD", "WHEEL", "JOYPAD"}, 1));
    // WHEEL has code 3 although it stands at index 1: the code comes from the name in the table,
    // not from the place in the list.
    EXPECT_EQ(g_a_stPlayerDevices[1].*c.p_ucField, 3);
    EXPECT_EQ(g_a_stPlayerDevices[0].*c.p_ucField, 0);
    // A name in lower case, or not in the table, changes nothing.
    c.p_fnSet(fn_p_stInstances({"wheel", "joystick", "MOUSE"}, 1));
    c.p_fnSet(fn_p_stInstances({"wheel", "joystick", "MOUSE"}, 2));
    c.p_fnSet(fn_p_stInstances({"wheel", "JOYSTICK", "MOUSE"}, 0));
    EXPECT_EQ(g_a_stPlayerDevices[1].*c.p_ucField, 3);
    // The Get makes the instance bearing the code's name current.
    g_a_stPlayerDevices[1].*c.p_ucField = 2;
    // Code 2 belongs to JOYPAD, which stands at index 2 in this list. The expected value below is
    // that place, not the code itself.
    stMenuInstanceObject *p_st = fn_p_stInstances({"KEYBOARD", "JOYSTICK", "JOYPAD", "WHEEL"}, 0);
    c.p_fnGet(p_st);
    EXPECT_EQ(p_st->lCurrent, 2);
    // An unknown code, or a name no instance bears, leaves the current instance.
    g_a_stPlayerDevices[1].*c.p_ucField = 9;
    c.p_fnGet(p_st);
    EXPECT_EQ(p_st->lCurrent, 2);
    // Code 3 is known as WHEEL, but this list only has it in lower case. Names are compared
    // exactly, so index 0 stays current.
    g_a_stPlayerDevices[1].*c.p_ucField = 3;
    stMenuInstanceObject *p_stLower = fn_p_stInstances({"keyboard", "wheel"}, 0);
    c.p_fnGet(p_stLower);
    EXPECT_EQ(p_stLower->lCurrent, 0);
  }
}

TEST_F(GameOptions, SensitivitiesAreTruncatedValuesWithTheirText) {
  struct {
    tdpfnMenuFunction p_fnSet, p_fnGet;
    int32_t stPlayerDevices::*p_lField;
  } const a_stCases[] = {{SetAccelerationSens, GetAccelerationSens, &stPlayerDevices::lThrottleSensitivity},
                         {SetDirectionSens, GetDirectionSens, &stPlayerDevices::lSteeringSensitivity}};
  for (const auto &c : a_stCases) {
    stMenuStaticValueObject *p_st = fn_p_stValue(2);
    // Truncation goes toward zero: -7.9 becomes -7, where rounding down would give -8.
    p_st->fValue = -7.9f;
    c.p_fnSet(p_st);
    EXPECT_EQ(g_a_stPlayerDevices[0].*c.p_lField, -7);
    g_a_stPlayerDevices[0].*c.p_lField = 12;
    // The range of -1 to 1 does not contain 12. The Get must show the stored value all the same,
    // without clamping it or widening the range.
    p_st->fMin = -1.0f;
    p_st->fMax = 1.0f;
    c.p_fnGet(p_st);
    EXPECT_FLOAT_EQ(p_st->fValue, 12.0f);
    EXPECT_STREQ(p_st->szText, "12.00");
    // The bounds are left as they were.
    EXPECT_FLOAT_EQ(p_st->fMin, -1.0f);
    EXPECT_FLOAT_EQ(p_st->fMax, 1.0f);
    // A precision beyond nine decimals prints nine.
    p_st->lPrecision = 40;
    c.p_fnGet(p_st);
    EXPECT_STREQ(p_st->szText, "12.000000000");
  }
}

TEST_F(GameOptions, ACurrentPlayerOutsideTheTwoShowsTheFirst) {
  // Index 7 has no device record, so the Get falls back to record 0 and shows its 4.
  g_lCurrentPlayer = 7;
  g_a_stPlayerDevices[0].lSteeringSensitivity = 4;
  stMenuStaticValueObject *p_st = fn_p_stValue();
  GetDirectionSens(p_st);
  EXPECT_STREQ(p_st->szText, "4");
}

} // namespace

namespace {

// The dictionary's names reach these functions, and each does nothing without an object.
TEST(GameMenuDictionary, TheNamesOfTheseFunctionsAreBoundToThem) {
  // A sample taken from several groups of functions. Looking up each name must give the very
  // function it names, which catches an entry bound to its neighbour.
  const struct {
    const char *szName;
    tdpfnMenuFunction p_fn;
  } a_stCases[] = {{"GetSkyOn", GetSkyOn},
                   {"SetVolumeMotor", SetVolumeMotor},
                   {"GetDirectionDev", GetDirectionDev},
                   {"SetDirectionHelpOff", SetDirectionHelpOff},
                   {"GetCircuitListBox", GetCircuitListBox},
                   {"EveryCircuitListBox", EveryCircuitListBox},
                   {"SetBendTypeInans", SetBendTypeInans},
                   {"GetFuel0", GetFuel0},
                   {"GetPitStop4Status4", GetPitStop4Status4},
                   {"SetDefault70", SetDefault70}};
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(c.szName);
    EXPECT_EQ(Menu_fn_p_fnFindFunction(c.szName), c.p_fn);
  }
  // An object-less call of these does nothing (the sanitizer sees no access).
  for (int32_t i = 0; i < C_lMenuNbFunctions; ++i) {
    // The whole dictionary is walked, but only entries from three groups are called with a null
    // object.
    const std::string szName = g_a_stMenuFunctions[i].szName;
    // Searching backwards from position 0 can match only at the start, so each test means "begins
    // with". GetSkyOn and GetSkyOff both pass the second one.
    if (szName.rfind("GetPitStop", 0) == 0 || szName.rfind("GetSky", 0) == 0 || szName.rfind("SetBendType", 0) == 0)
      g_a_stMenuFunctions[i].p_fnFunction(nullptr);
  }
}

} // namespace
