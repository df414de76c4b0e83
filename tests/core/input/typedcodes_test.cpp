// Typed codes: the history, the codes and their switches, fed as the message loop does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/input.h"
#include "core/shell.h"
#include "core/typedcodes.h"
#include "overlay/hud_actions.h"
#include "platform/plat_input.h"

namespace {

// Scan codes of the letter keys by their positions.
uint8_t fn_ucKey(char cLetter) {
  static const char *const a_szRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static const uint8_t a_ucStart[] = {0x10, 0x1E, 0x2C};
  if (cLetter >= '1' && cLetter <= '9') return static_cast<uint8_t>(2 + cLetter - '1');
  if (cLetter == '0') return 11;
  for (int r = 0; r < 3; ++r)
    for (int i = 0; a_szRows[r][i] != 0; ++i)
      if (a_szRows[r][i] == cLetter) return static_cast<uint8_t>(a_ucStart[r] + i);
  ADD_FAILURE() << "no key " << cLetter;
  return 0;
}

void fn_vType(const char *szKeys) {
  for (const char *p_c = szKeys; *p_c != 0; ++p_c) fn_vRecordTypedKey(fn_ucKey(*p_c));
}

struct stSwitches {
  uint8_t bGamma, bScreenshot, bCaption, ucSecondView, bRepair, bChampionship;
  int32_t bCollisionsOff, bVideoSound, lWinCar;
  bool operator==(const stSwitches &) const = default;
};

stSwitches fn_stSwitches() {
  return {g_bGammaKeyEnabled,  g_bScreenshotKeyEnabled, g_bShowVersionCaption,
          g_ucSecondViewState, g_bRepairAllCars,        g_bWinAtOnceChampionship,
          g_bCollisionsOff,    g_bVideoSoundBoost,      g_lWinAtOnceCar};
}

void fn_vClearSwitches() {
  g_bGammaKeyEnabled = g_bScreenshotKeyEnabled = g_bShowVersionCaption = g_ucSecondViewState = 0;
  g_bRepairAllCars = g_bWinAtOnceChampionship = 0;
  g_bCollisionsOff = g_bVideoSoundBoost = 0;
  g_lWinAtOnceCar = -1;
}

class TypedCodes : public ::testing::Test {
protected:
  void SetUp() override {
    fn_vPrepareTypedCodes();
    fn_vType("QZQZQZQZ"); // push any earlier code out of the history's head
    fn_vCheckTypedCodesInRace();
    fn_vClearSwitches();
    g_ucRaceMode = 0;
    g_lNbCompetitors = 6;
    g_ulRaceOptions = 1;
  }
};

TEST_F(TypedCodes, RaceCodesSetTheirSwitches) {
  struct {
    const char *szKeys;
    uint8_t ucRaceMode;
    uint32_t ulOptions;
    stSwitches stExpected;
  } a_stCases[] = {
      {"GLOW", 0, 1, {1, 0, 0, 0, 0, 0, 0, 0, -1}},
      {"SNAPSHOT", 0, 1, {0, 1, 0, 0, 0, 0, 0, 0, -1}},
      {"BUILDTAG", 0, 1, {0, 0, 1, 0, 0, 0, 0, 0, -1}},
      {"GHOST", 0, 1, {0, 0, 0, 0, 0, 0, 1, 0, -1}},
      {"FIXUP", 0, 1, {0, 0, 0, 0, 1, 0, 0, 0, -1}},
      {"VIEWS", 0, 1, {0, 0, 0, 1, 0, 0, 0, 0, -1}},
      {"VIEWS", 1, 1, {0, 0, 0, 0, 0, 0, 0, 0, -1}}, // split screen
      {"FAST3", 0, 1, {0, 0, 0, 0, 0, 0, 0, 0, 2}},  // key "3": car 2
      {"FAST6", 0, 1, {0, 0, 0, 0, 0, 0, 0, 0, 5}},  // the last of 6
      {"FAST7", 0, 1, {0, 0, 0, 0, 0, 0, 0, 0, -1}}, // car 6: not in the race
      {"CHAMP1", 0, 3, {0, 0, 0, 0, 0, 1, 0, 0, 0}},
      {"CHAMP1", 0, 1, {0, 0, 0, 0, 0, 0, 0, 0, -1}}, // needs race option bit 1
      {"GLOWX", 0, 1, {0, 0, 0, 0, 0, 0, 0, 0, -1}},  // a key after the code ends the match
      {"GLW", 0, 1, {0, 0, 0, 0, 0, 0, 0, 0, -1}},
      {"VOLUMEUP", 0, 1, {0, 0, 0, 0, 0, 0, 0, 0, -1}}, // a video code
      // A network race runs no effect, not even the key enables.
      {"GLOW", 4, 1, {0, 0, 0, 0, 0, 0, 0, 0, -1}},
      {"SNAPSHOT", 4, 1, {0, 0, 0, 0, 0, 0, 0, 0, -1}},
      {"GHOST", 4, 1, {0, 0, 0, 0, 0, 0, 0, 0, -1}},
      {"FAST3", 4, 3, {0, 0, 0, 0, 0, 0, 0, 0, -1}},
      {"FIXUP", 4, 1, {0, 0, 0, 0, 0, 0, 0, 0, -1}},
      {"BUILDTAG", 4, 1, {0, 0, 0, 0, 0, 0, 0, 0, -1}},
  };
  for (const auto &stCase : a_stCases) {
    SetUp();
    g_ucRaceMode = stCase.ucRaceMode;
    g_ulRaceOptions = stCase.ulOptions;
    fn_vType(stCase.szKeys);
    fn_vCheckTypedCodesInRace();
    EXPECT_TRUE(fn_stSwitches() == stCase.stExpected) << stCase.szKeys << " mode " << int(stCase.ucRaceMode);
  }
}

TEST_F(TypedCodes, OnlyANewKeyIsChecked) {
  fn_vType("GHOST");
  fn_vCheckTypedCodesInRace();
  EXPECT_EQ(g_bCollisionsOff, 1);
  fn_vCheckTypedCodesInRace(); // no new key: no second toggle
  EXPECT_EQ(g_bCollisionsOff, 1);
  fn_vRecordTypedKey(fn_ucKey('T')); // the same key again is not a new key
  fn_vCheckTypedCodesInRace();
  EXPECT_EQ(g_bCollisionsOff, 1);
  fn_vType("GHOST");
  fn_vCheckTypedCodesInRace();
  EXPECT_EQ(g_bCollisionsOff, 0);
  fn_vType("VIEWS");
  fn_vCheckTypedCodesInRace();
  fn_vType("VIEWS");
  fn_vCheckTypedCodesInRace();
  EXPECT_EQ(g_ucSecondViewState, 0);
}

TEST_F(TypedCodes, HeldAndExtendedKeysCountOnce) {
  // A held key repeats in the loop; "GLLOOW" is "GLOW". Extended keys are not recorded.
  for (uint8_t ucKey :
       {fn_ucKey('G'), fn_ucKey('L'), fn_ucKey('L'), uint8_t(0xC8), fn_ucKey('O'), fn_ucKey('O'), fn_ucKey('W')})
    fn_vRecordTypedKey(ucKey);
  fn_vCheckTypedCodesInRace();
  EXPECT_EQ(g_bGammaKeyEnabled, 1);
}

TEST_F(TypedCodes, VideoCodes) {
  fn_vType("VOLUMEUP");
  fn_vCheckTypedCodesInMenu();
  EXPECT_EQ(g_bVideoSoundBoost, 1);
  fn_vType("VOLUMEUP");
  fn_vCheckTypedCodesInMenu();
  EXPECT_EQ(g_bVideoSoundBoost, 0);
  fn_vType("SNAPSHOT");
  fn_vCheckTypedCodesInMenu();
  EXPECT_EQ(g_bScreenshotKeyEnabled, 0);
  fn_vType("GLOW");
  fn_vCheckTypedCodesInMenu();
  EXPECT_EQ(g_bGammaKeyEnabled, 1);
}

// The keys come from the headless input script as keyboard records through the shell.
TEST_F(TypedCodes, CodeFromTheHeadlessInputScript) {
  std::string szPath = ::testing::TempDir() + "zarn_typed_codes.txt";
  FILE *p_xFile = std::fopen(szPath.c_str(), "w");
  ASSERT_NE(p_xFile, nullptr);
  const char *szCode = "SNAPSHOT";
  for (const char *p_c = szCode; *p_c != 0; ++p_c)
    std::fprintf(p_xFile, "0 key down %d\n0 key up %d\n", fn_ucKey(*p_c), fn_ucKey(*p_c));
  std::fclose(p_xFile);

  setenv("ZARN_BACKEND", "headless", 1);
  ASSERT_EQ(PLT_fn_eSelectBackend(), PLT_eBackendHeadless);
  PLT_fn_vAcquireKeyboard(true);
  ASSERT_TRUE(PLT_fn_bLoadInputScript(szPath.c_str()));
  // The shell's loop: wait, then read the keyboard records into the key table and the
  // typed-key history.
  size_t ulRecords = 0;
  for (int iWake = 0; iWake < 1000 && ulRecords < 16; ++iWake) {
    int iExit = 0;
    if (PLT_fn_eWaitAndDispatch(&iExit) == PLT_eWakeKeyboard) ulRecords += fn_ulReadKeyboard();
  }
  EXPECT_EQ(ulRecords, 16u);
  PLT_fn_vUnloadInputScript();
  PLT_fn_vAcquireKeyboard(false);
  std::remove(szPath.c_str());

  fn_vCheckTypedCodesInRace();
  EXPECT_EQ(g_bScreenshotKeyEnabled, 1);
}

} // namespace

namespace {

TEST_F(TypedCodes, TheSecondViewCodeAsksForTheViewOnlyWhenItSwitchesItOn) {
  g_bSecondViewRequest = 0;
  fn_vType("VIEWS");
  fn_vCheckTypedCodesInRace();
  EXPECT_EQ(g_ucSecondViewState, 1);
  EXPECT_EQ(g_bSecondViewRequest, 1);
  g_bSecondViewRequest = 0;
  fn_vType("QVIEWS");
  fn_vCheckTypedCodesInRace();
  EXPECT_EQ(g_ucSecondViewState, 0);
  EXPECT_EQ(g_bSecondViewRequest, 0) << "switching it off sets nothing up";
}

TEST_F(TypedCodes, TheOverlayActionForAllIsShownAndHiddenForEveryCompetitor) {
  const int32_t lAction = g_lCircuitAction;
  g_lCircuitAction = 3;
  g_lNbCompetitors = 5;
  g_bOverlayActionForAll = 0;
  for (int32_t i = 0; i < C_lNbActionRows; ++i) HAB_fn_vSetActionState(i, 3, 7);
  struct stCase {
    uint8_t ucRaceMode;
    int32_t lExpected; // the state of competitors 0..4 afterwards
  } a_stCases[] = {{0, -1}, {0, 0}, {1, 0} /* split screen: nothing */, {0, -1}};
  for (const stCase &c : a_stCases) {
    g_ucRaceMode = c.ucRaceMode;
    fn_vToggleOverlayActionForAll();
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(HAB_fn_lGetActionState(i, 3), c.lExpected) << i;
    EXPECT_EQ(HAB_fn_lGetActionState(5, 3), 7) << "competitors of the race only";
  }
  g_ucRaceMode = 0;
  g_bOverlayActionForAll = 0;
  g_lCircuitAction = lAction;
}

} // namespace
