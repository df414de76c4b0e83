// The game flow: the state machine's table, the step splitting of a frame, the end
// rule, and whole headless races from launch to results through the state machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/shell.h"
#include "core/settings.h"
#include "core/typedcodes.h"
#include "platform/board.h"
#include "platform/plat_clock.h"
#include "platform/plat_input.h"
#include "platform/plat_profile.h"
#include "platform/plat_window.h"
#include "sim/control.h"
#include "menus/menu_dictionary.h"
#include "menus/menu_engine.h"
#include "race/race_choice.h"
#include "race/game_state.h"
#include "race/game_thread.h"
#include "race/race_end.h"
#include "race/race_frame.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "race/views.h"
#include "render/picture.h"
#include "replay/replay_records.h"
#include "sim/circuit.h"
#include "platform/plat_path.h"
#include "race/timing.h"
#include "tests/support/test_folder.h"
#include "tools/race/race_report.h"
#include "tools/writers/menu_sample_run.h"

namespace {

// A sound-option panel: its five functions and terminator copied over the dictionary it is given.
void fn_vPanelFunction(stMenuObject *) {}
void *s_p_vPanelTable;
int32_t s_lPanelTableSize;
void fn_vPanelGetMenuInfo(char *, char *, char *, stMenuFunctionEntry *p_vTable, int32_t lSize, void *, int32_t *) {
  s_p_vPanelTable = p_vTable;
  s_lPanelTableSize = lSize;
  const stMenuFunctionEntry a_stPanel[6] = {{fn_vPanelFunction, "ExitSoundMenu"}, {fn_vPanelFunction, "SetA"},
                                            {fn_vPanelFunction, "SetB"},          {fn_vPanelFunction, "SetC"},
                                            {fn_vPanelFunction, "SetD"},          {nullptr, ""}};
  if (lSize >= static_cast<int32_t>(sizeof a_stPanel)) std::memcpy(p_vTable, a_stPanel, sizeof a_stPanel);
}

struct stStepCase {
  int32_t lDelta, lNominal, lSteps;
};

TEST(RaceFrame, FrameTimeIsCutIntoEqualStepsOfAtMostTwoNominalFrames) {
  const stStepCase a_stCases[] = {
      {700, 1092, 1},  {2183, 1092, 1},   {2184, 1092, 1}, {2185, 1092, 2}, {4368, 1092, 2},
      {4369, 1092, 3}, {30000, 1092, 14}, {1871, 936, 1},  {1873, 936, 2},  {30000, 936, 17},
  };
  for (const stStepCase &c : a_stCases)
    EXPECT_EQ(fn_lFrameStepCount(c.lDelta, c.lNominal), c.lSteps) << c.lDelta << " at " << c.lNominal;
}

struct stEndCase {
  const char *szName;
  int32_t lCars;
  stCarEndState a_stCars[3];
  bool bEnds;
};

TEST(RaceEnd, TheRaceEndsWhenEveryHumanOrWithoutHumansEveryCarIsDone) {
  const stEndCase a_stCases[] = {
      {"no cars", 0, {}, false},
      {"human running, computers done", 3, {{true, false, false}, {false, true, false}, {false, false, true}}, false},
      {"human finished, computers running",
       3,
       {{true, true, false}, {false, false, false}, {false, false, false}},
       true},
      {"human out of the race, computers running", 2, {{true, false, true}, {false, false, false}}, true},
      {"one human out, the other running", 3, {{true, false, true}, {true, false, false}, {false, true, false}}, false},
      {"two humans, one finished", 3, {{true, true, false}, {true, false, false}, {false, true, false}}, false},
      {"computers only, one running", 3, {{false, true, false}, {false, false, true}, {false, false, false}}, false},
      {"computers only, finished or out", 3, {{false, true, false}, {false, false, true}, {false, true, false}}, true},
  };
  for (const stEndCase &c : a_stCases) EXPECT_EQ(fn_bEndRuleHolds(c.lCars, c.a_stCars), c.bEnds) << c.szName;
}

struct stClickCase {
  uint8_t ucExitCode;
  int32_t lSoundRequest;
  uint8_t ucState;
};

TEST(GameState, AClickInTheMenusLeadsWhereTheExitCodeSays) {
  const stClickCase a_stCases[] = {
      {0, 0, C_ucStateMenuFrame},      {3, 0, C_ucStateQuit}, {2, 0, C_ucStateLaunch}, {1, 1, C_ucStateSoundPanel},
      {1, 2, C_ucStateSoundPanelBack}, {1, 0, C_ucStateQuit}, {1, 3, C_ucStateQuit},
  };
  for (const stClickCase &c : a_stCases)
    EXPECT_EQ(fn_ucStateAfterClick(c.ucExitCode, c.lSoundRequest), c.ucState)
        << int(c.ucExitCode) << "/" << c.lSoundRequest;
}

struct stPassCase {
  uint8_t ucState;
  uint8_t ucMouse; // mouse bits before the pass
  uint8_t ucNext;
};

TEST(GameState, OnePassOfEachStateWithoutRaceWork) {
  const stPassCase a_stCases[] = {
      {C_ucStateLeftDown, 0, C_ucStateMenuFrame},
      {C_ucStateRightDown, 0, C_ucStateMenuFrame},
      {C_ucStateRightUp, 0, C_ucStateMenuFrame},
      {3, 0, 3},
      {10, 0, 10},
      {13, 0, 13},
      {24, 0, 24},
      // The menu frame turns mouse events into states; a right event replaces a left one.
      {C_ucStateMenuFrame, C_ucMouseLeftEvent | C_ucMouseLeftDown, C_ucStateLeftDown},
      {C_ucStateMenuFrame, C_ucMouseLeftEvent, C_ucStateLeftUp},
      {C_ucStateMenuFrame, C_ucMouseLeftEvent | C_ucMouseRightEvent | C_ucMouseRightDown, C_ucStateRightDown},
      {C_ucStateMenuFrame, C_ucMouseRightEvent, C_ucStateRightUp},
      {C_ucStateMenuFrame, 0, C_ucStateMenuFrame},
  };
  g_bWindowActive = 1;
  Menu_fn_vClose(); // a closed menu engine clicks nothing itself
  // The menus' starts (after the sound panel) answer without menu data.
  fn_vRaceWithoutMenus(0, 0);
  for (const stPassCase &c : a_stCases) {
    g_ucGameState = c.ucState;
    g_ucMouseButtons = c.ucMouse;
    fn_vGameStatePass();
    EXPECT_EQ(g_ucGameState, c.ucNext) << int(c.ucState) << " with mouse " << int(c.ucMouse);
    EXPECT_EQ(g_ucMouseButtons & (C_ucMouseLeftEvent | C_ucMouseRightEvent), 0) << int(c.ucState);
  }
  // The sound panel without a panel library: the driver's own set-up, then back.
  g_p_fnGetMenuInfo = nullptr;
  g_ucGameState = C_ucStateSoundPanel;
  fn_vGameStatePass();
  EXPECT_EQ(g_ucGameState, C_ucStateSoundPanelBack);
  EXPECT_EQ(g_lSoundMenuRequest, 3);
  fn_vGameStatePass();
  EXPECT_EQ(g_ucGameState, C_ucStateMenuFrame);
  EXPECT_EQ(g_lSoundMenuRequest, 0);
  // With a panel: it is handed the menu function dictionary and its byte size, copies its
  // own records over it while its menu runs, and the dictionary comes back afterwards.
  g_p_fnGetMenuInfo = fn_vPanelGetMenuInfo;
  g_ucGameState = C_ucStateSoundPanel;
  fn_vGameStatePass();
  g_p_fnGetMenuInfo = nullptr;
  EXPECT_EQ(g_ucGameState, C_ucStateMenuFrame);
  EXPECT_EQ(s_p_vPanelTable, static_cast<void *>(g_a_stMenuFunctions));
  EXPECT_EQ(s_lPanelTableSize, static_cast<int32_t>(sizeof g_a_stMenuFunctions));
  EXPECT_EQ(Menu_fn_p_fnFindFunction("SetOnePlayer"), nullptr);
  EXPECT_EQ(Menu_fn_p_fnFindFunction("ExitSoundMenu"), &fn_vPanelFunction);
  g_lSoundMenuRequest = 2;
  g_ucGameState = C_ucStateSoundPanelBack;
  fn_vGameStatePass();
  EXPECT_EQ(g_ucGameState, C_ucStateMenuFrame);
  EXPECT_NE(Menu_fn_p_fnFindFunction("SetOnePlayer"), nullptr);
  EXPECT_EQ(Menu_fn_p_fnFindFunction("ExitSoundMenu"), nullptr);
  EXPECT_EQ(Menu_fn_lCountFunctionRecords(g_a_stMenuFunctions), C_lMenuNbFunctions + 1);
  // An inactive window's menu pass does nothing.
  g_bWindowActive = 0;
  g_ucMouseButtons = C_ucMouseLeftEvent;
  fn_vGameStatePass();
  EXPECT_EQ(g_ucGameState, C_ucStateMenuFrame);
  g_ucMouseButtons = 0;
  g_bWindowActive = 1;
  fn_vRaceWithMenus();
}

// The menus hide the pointer when it comes over them (they draw their own cursor), pull it
// back to the border and show it when it leaves, and a race hides it.
TEST(GameState, ThePointerHidesOverTheMenusAndComesBackAtTheirBorder) {
  PLT_fn_vEnableVirtualClock(true);
  PLT_tdhWindow hWnd =
      PLT_fn_hCreateMainWindow("Test", "Test", 640, 480, [](PLT_tdhWindow h, uint32_t ulMsg, uintptr_t w, intptr_t l) {
        return PLT_fn_lDefWindowProc(h, ulMsg, w, l);
      });
  ASSERT_NE(hWnd, nullptr);
  g_bWindowActive = 1;
  Menu_fn_vClose();
  g_ucMouseButtons = 0;
  g_ucGameState = C_ucStateMenuFrame;
  PLT_fn_vShowCursor(true);
  struct stCase {
    int iX, iY;
    bool bShown;
    int iPulledX, iPulledY; // where the pointer is afterwards
  };
  const stCase a_stCases[] = {
      {100, 200, false, 100, 200},
      {700, 200, true, 639, 200},
      {300, 300, false, 300, 300},
      {-5, 600, true, 0, 479},
  };
  for (const stCase &c : a_stCases) {
    PLT_fn_vSetCursorPos(c.iX, c.iY);
    fn_vGameStatePass();
    EXPECT_EQ(PLT_fn_bCursorShown(), c.bShown) << c.iX << "," << c.iY;
    int iX = -1, iY = -1;
    PLT_fn_bGetCursorPos(&iX, &iY);
    EXPECT_EQ(iX, c.iPulledX) << c.iX << "," << c.iY;
    EXPECT_EQ(iY, c.iPulledY) << c.iX << "," << c.iY;
    EXPECT_EQ(g_ucGameState, C_ucStateMenuFrame);
  }
  PLT_fn_vShowCursor(true);
  PLT_fn_vDestroyWindow(hWnd);
  PLT_fn_vEnableVirtualClock(false);
}

// The sample installation, written once for the race tests of this program.
const std::string &fn_szSample() {
  static std::string s_szSample;
  if (s_szSample.empty()) {
    s_szSample = TST_fn_szTestFolder("race_flow_") + "sample";
    std::filesystem::create_directories(s_szSample);
    const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
    if (std::system(("\"" + szTool + "\" \"" + s_szSample + "\" > /dev/null").c_str()) != 0) s_szSample.clear();
  }
  return s_szSample;
}

// An installation written by another build's sampledata, which carries that build's sound
// drivers (a program loads only drivers built like itself).
std::string fn_szSampleOf(const std::string &szBinDir) {
  const std::string szSample = TST_fn_szTestFolder("race_flow_") + "sample_of_other_build";
  std::filesystem::create_directories(szSample);
  const std::string szTool = szBinDir + "/sampledata";
  return std::system(("\"" + szTool + "\" \"" + szSample + "\" > /dev/null").c_str()) == 0 ? szSample : "";
}

std::string fn_szRunRace(const std::string &szBinDir, const std::string &szArgs,
                         const std::string &szSample = fn_szSample()) {
  const std::string szCommand = "\"" + szBinDir + "/race\" \"" + szSample + "\" " + szArgs + " 2>&1";
  std::string szOut;
  if (FILE *p_xPipe = popen(szCommand.c_str(), "r")) {
    char a_cLine[256];
    while (std::fgets(a_cLine, sizeof a_cLine, p_xPipe)) szOut += a_cLine;
    pclose(p_xPipe);
  }
  return szOut;
}

std::string fn_szHashLine(const std::string &szOut) {
  const size_t ulAt = szOut.rfind("hash ");
  return ulAt == std::string::npos ? "" : szOut.substr(ulAt);
}

// The headless start reads the keyboard layout before it gives the player's controls
// their keys, as the shell does before the game thread starts: every pedal and steering
// key is a real key of its own, so pressing the accelerator does not also brake.
TEST(HeadlessRace, TheHeadlessStartGivesEachControlItsOwnKey) {
  ASSERT_FALSE(fn_szSample().empty());
  const std::filesystem::path xHere = std::filesystem::current_path();
  setenv("ZARN_CONFIG_DIR", (fn_szSample() + "/config").c_str(), 1);
  std::filesystem::current_path(fn_szSample());
  RAC_fn_vStartGame(false);
  std::filesystem::current_path(xHere);
  const uint8_t a_ucKeys[] = {g_a_ucControlKeys[0], g_a_ucControlKeys[1], g_a_ucControlKeys[2], g_a_ucControlKeys[3]};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NE(a_ucKeys[i], 0) << "control " << i;
    for (size_t k = 0; k < i; ++k) EXPECT_NE(a_ucKeys[i], a_ucKeys[k]) << "controls " << k << " and " << i;
  }
}

// 21 computer drivers and one human on a key script, through the state machine from
// the menus' launch, the ending screen left with Escape, the results and the menus' quit.
TEST(HeadlessRace, TwentyOneComputersAndAScriptedHumanRunFromLaunchToResults) {
  ASSERT_FALSE(fn_szSample().empty());
  const std::filesystem::path xHere = std::filesystem::current_path();
  setenv("ZARN_CONFIG_DIR", (fn_szSample() + "/config").c_str(), 1);
  std::filesystem::current_path(fn_szSample());
  RAC_fn_vStartGame(false);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", "21", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "1", g_szIniFile);
  g_ulRaceSeed = 7;
  fn_vRaceWithoutMenus(1, 1);
  const int32_t lStarts = g_lStartsWithoutMenus;
  fn_vStartGameLoop();
  bool bHandedOver = false;
  uint64_t ullFrames = 0;
  int32_t lSettling = -1;
  while (g_ucGameState != C_ucStateQuit && ullFrames < 200000) {
    if (g_ucGameState == C_ucStateRaceFrame) {
      if (lSettling < 0) lSettling = g_lSettlingSteps;
      // The human waits for the start lights, holds the accelerate key from the release, then
      // lets the computer drive after 60 s.
      const bool bReleased = g_lRaceStartState == 0;
      if (bReleased && !g_a_ucKeyState[g_a_ucControlKeys[0]]) PLT_fn_vQueueKeyEvent(g_a_ucControlKeys[0], true);
      if (bReleased) g_a_ucKeyState[g_a_ucControlKeys[0]] = 0x80;
      if (bReleased && !bHandedOver && g_rRaceTime > 60 * C_rOne && !fn_bCompetitorFinished(0)) {
        bHandedOver = true;
        fn_vHandPlayerCarToComputer(&g_a_stCompetitor[0]);
      }
      PLT_fn_vAdvanceVirtualClock(ullFrames % 3 == 0 ? 16 : 17);
      ++ullFrames;
    }
    RAC_fn_vEscapeOnceRaceIsOver();
    fn_vGameStatePass();
  }
  g_a_ucKeyState[g_a_ucControlKeys[0]] = 0;
  PLT_fn_vQueueKeyEvent(g_a_ucControlKeys[0], false);
  std::filesystem::current_path(xHere);
  ASSERT_EQ(g_ucGameState, C_ucStateQuit) << "the game quits from the menus after the results";
  EXPECT_EQ(g_lStartsWithoutMenus - lStarts, 2) << "menus started before the race and after it";
  EXPECT_EQ(g_bInRace.load(), 0);
  // The race's display mode (4) steps at 1/70 s: 2.0 s of settling in steps of two
  // nominal frames of 936 is 71 steps (61 at 1/60 s).
  EXPECT_EQ(g_lNominalStep, 936);
  EXPECT_EQ(lSettling, 71);
  ASSERT_EQ(g_lNbRaceHumans + g_lNbRaceComputers, 22);
  EXPECT_TRUE(fn_bIsHumanCar(&g_a_stCompetitor[0]) || g_a_stCompetitor[0].lComputerDrivesPlayer) << "humans first";
  ASSERT_EQ(g_lNbRaceResults, 22);
  // Every car finished or is out for a stated reason; finishers come first, in order.
  tdrReal rLast = 0;
  bool bFinishers = true;
  int32_t lFinished = 0;
  for (int32_t r = 0; r < g_lNbRaceResults; ++r) {
    const int32_t i = g_a_lRaceResult[r];
    const std::string szStatus = RAC_fn_szStatus(i);
    EXPECT_TRUE(szStatus == "finished" || szStatus.rfind("retired:", 0) == 0) << i << " " << szStatus;
    if (fn_bCompetitorFinished(i)) {
      EXPECT_TRUE(bFinishers) << "a finisher after a car that did not finish";
      EXPECT_GE(fn_rFinishTime(i), rLast) << "finishing order";
      rLast = fn_rFinishTime(i);
      ++lFinished;
    } else {
      bFinishers = false;
    }
  }
  EXPECT_GE(lFinished, 11) << "most of the field completes the distance";
  EXPECT_TRUE(fn_bCompetitorFinished(0)) << "the human's car is driven to the finish";

  // The race program gives the same result for the same seed, twice and in this build.
  const std::string szArgs = "--seed 7 --computers 21 --laps 1 --human --max-seconds 60";
  const std::string szFirst = fn_szRunRace(ZARN_BIN_DIR, szArgs);
  EXPECT_NE(szFirst.find("pos car"), std::string::npos) << szFirst;
  EXPECT_EQ(fn_szRunRace(ZARN_BIN_DIR, szArgs), szFirst);
  if (const char *szRelease = std::getenv("ZARN_RELEASE_BIN")) {
    const std::string szReleaseSample = fn_szSampleOf(szRelease);
    ASSERT_FALSE(szReleaseSample.empty());
    EXPECT_EQ(fn_szHashLine(fn_szRunRace(szRelease, szArgs, szReleaseSample)), fn_szHashLine(szFirst));
  }
}

// The shift-down key tapped (pressed and released) between two race frames, the records
// handled as the shell's message loop does: the next frame sees it, and the standing car
// in neutral shifts once, to reverse, and stays there.
TEST(HeadlessRace, AShiftKeyTappedBetweenTwoFramesShiftsOnce) {
  ASSERT_FALSE(fn_szSample().empty());
  const std::filesystem::path xHere = std::filesystem::current_path();
  setenv("ZARN_CONFIG_DIR", (fn_szSample() + "/config").c_str(), 1);
  std::filesystem::current_path(fn_szSample());
  RAC_fn_vStartGame(false);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", "1", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "1", g_szIniFile);
  g_ulRaceSeed = 7;
  fn_vRaceWithoutMenus(1, 1);
  fn_vClearKeyTable();
  fn_vStartGameLoop();
  fn_vKeepKeyTaps(true);
  uint64_t ullFrames = 0;
  auto fn_vPass = [&] {
    if (g_ucGameState == C_ucStateRaceFrame) {
      PLT_fn_vAdvanceVirtualClock(ullFrames % 3 == 0 ? 16 : 17);
      ++ullFrames;
    }
    fn_vNextKeyPass();
    fn_vGameStatePass();
  };
  // The lights out and a second more.
  uint64_t ullReleased = 0;
  for (int i = 0; i < 20000 && (ullReleased == 0 || ullFrames < ullReleased + 60); ++i) {
    fn_vPass();
    if (ullReleased == 0 && g_ucGameState == C_ucStateRaceFrame && g_lRaceStartState == 0) ullReleased = ullFrames;
  }
  ASSERT_NE(ullReleased, 0u);
  ASSERT_EQ(g_ucGameState, C_ucStateRaceFrame);
  const stMeca &m = g_a_stCompetitor[0].p_stCar->stMeca_;
  ASSERT_EQ(m.ucGear, 0);
  PLT_fn_vQueueKeyEvent(g_a_ucControlKeys[8], true);
  PLT_fn_vQueueKeyEvent(g_a_ucControlKeys[8], false);
  int iCode = 0;
  while (PLT_fn_bKeyRecordsWaiting())
    if (PLT_fn_eWaitAndDispatch(&iCode) == PLT_eWakeKeyboard) fn_ulReadKeyboard();
  for (int i = 0; i < 120; ++i) fn_vPass();
  EXPECT_EQ(m.ucGear, C_ucGearReverse) << "one shift down, from neutral to reverse";
  EXPECT_EQ(g_a_ucKeyState[g_a_ucControlKeys[8]].load(), 0);
  fn_vKeepKeyTaps(false);
  g_ucGameState = C_ucStateQuitRace;
  fn_vGameStatePass();
  std::filesystem::current_path(xHere);
}

// The race program runs inside the installation: a relative installation path still
// reaches the settings it writes, and nothing is written beside or inside it.
TEST(HeadlessRace, TheRaceProgramTakesItsSettingsWithARelativeInstallation) {
  ASSERT_FALSE(fn_szSample().empty());
  const std::filesystem::path xSample(fn_szSample());
  const std::string szCommand = "cd \"" + xSample.parent_path().string() + "\" && \"" + ZARN_BIN_DIR + "/race\" \"" +
                                xSample.filename().string() + "\" --computers 3 --laps 1 2>&1";
  std::string szOut;
  if (FILE *p_xPipe = popen(szCommand.c_str(), "r")) {
    char a_cLine[256];
    while (std::fgets(a_cLine, sizeof a_cLine, p_xPipe)) szOut += a_cLine;
    pclose(p_xPipe);
  }
  EXPECT_EQ(szOut.rfind("race: 3 cars, 1 laps,", 0), 0u) << szOut;
  EXPECT_FALSE(std::filesystem::exists(xSample / xSample.filename()));
}

// After the intro (whose videos a headless run skips) the installation's intro picture is
// on screen and the intro's minute starts.
TEST(GameThread, TheIntroPictureIsOnScreenAndItsMinuteStarts) {
  ASSERT_FALSE(fn_szSample().empty());
  const std::filesystem::path xHere = std::filesystem::current_path();
  setenv("ZARN_CONFIG_DIR", (fn_szSample() + "/config").c_str(), 1);
  std::filesystem::current_path(fn_szSample());
  RAC_fn_vStartGame(false);
  PLT_fn_vAdvanceVirtualClock(1234);
  fn_vPlayIntro();
  std::filesystem::current_path(xHere);
  EXPECT_EQ(g_ulIntroStartMs, PLT_fn_ulGetMilliseconds());
  const uint16_t *p_uwFront = BRD_fn_p_uwBuffer(BRD_eBufferFront);
  const int32_t lW = BRD_fn_lScreenWidth();
  // Sky at the top, the chequered strip's first dark and light squares, the road below it.
  EXPECT_EQ(p_uwFront[10 * lW + 10], fn_uw24To565(40, 122, 252));
  EXPECT_EQ(p_uwFront[300 * lW + 5], fn_uw24To565(20, 20, 20));
  EXPECT_EQ(p_uwFront[300 * lW + 25], fn_uw24To565(235, 235, 235));
  EXPECT_EQ(p_uwFront[400 * lW + 5], fn_uw24To565(90, 90, 90));
}

// Keys typed as the message loop records them: the scan codes of the letter and digit keys.
void fn_vTypeKeys(const char *szKeys) {
  static const char *const a_szRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static const uint8_t a_ucStart[] = {0x10, 0x1E, 0x2C};
  for (const char *p_c = szKeys; *p_c; ++p_c) {
    uint8_t ucKey = 0;
    if (*p_c >= '1' && *p_c <= '9') ucKey = static_cast<uint8_t>(2 + *p_c - '1');
    for (int r = 0; r < 3 && !ucKey; ++r)
      for (int i = 0; a_szRows[r][i] && !ucKey; ++i)
        if (a_szRows[r][i] == *p_c) ucKey = static_cast<uint8_t>(a_ucStart[r] + i);
    fn_vRecordTypedKey(ucKey);
  }
}

// Codes typed into a running race: the second view follows the first car from the cockpit,
// and the car chosen by the win code wins at once, which ends the race without records.
// Races without the menus: each start answers "Race" until the races asked for have been
// launched, then "Quit", each with a click for the next menu frame; the humans asked for
// race (one at most). Back with the menus, the menus' race has one human.
TEST(RacesWithoutMenus, EachStartAnswersRaceUntilTheRacesAreLaunchedThenQuit) {
  struct stCase {
    int32_t lRaces, lHumans;
    const char *szExitCodes; // of successive starts
    int32_t lPlayers;
  };
  const stCase a_stCases[] = {{2, 1, "223", 1}, {1, 0, "23", 0}, {0, 3, "3", 1}};
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(std::to_string(c.lRaces) + " races, " + std::to_string(c.lHumans) + " humans");
    fn_vRaceWithoutMenus(c.lRaces, c.lHumans);
    EXPECT_TRUE(fn_bRacesWithoutMenus());
    EXPECT_EQ(fn_lMenuHumanPlayers(), c.lPlayers);
    std::string szCodes;
    for (size_t i = 0; i < std::strlen(c.szExitCodes); ++i) {
      g_ucMouseButtons = 0;
      fn_vStartWithoutMenus();
      szCodes += static_cast<char>('0' + g_ucMenuExitCode);
      EXPECT_EQ(g_ucMouseButtons & (C_ucMouseLeftEvent | C_ucMouseLeftDown), C_ucMouseLeftEvent);
    }
    EXPECT_EQ(szCodes, c.szExitCodes);
    EXPECT_EQ(g_lStartsWithoutMenus, static_cast<int32_t>(std::strlen(c.szExitCodes)));
    EXPECT_EQ(g_lRacesChosenWithoutMenus, c.lRaces);
  }
  g_ucMouseButtons = 0;
  fn_vRaceWithMenus();
  EXPECT_FALSE(fn_bRacesWithoutMenus());
  EXPECT_EQ(fn_lMenuHumanPlayers(), 1);
}

// With the menus the game loop starts the menu engine on the installation's menu: its
// page is built and drawn, a click on "Quit" quits, and (again) a click on "Race" launches
// the race the ini race settings name, with one human player.
TEST(HeadlessRace, TheInstallationsMenuStartsAndAClickOnRaceLaunchesTheRace) {
  ASSERT_FALSE(fn_szSample().empty());
  const std::filesystem::path xHere = std::filesystem::current_path();
  setenv("ZARN_CONFIG_DIR", (fn_szSample() + "/config").c_str(), 1);
  std::filesystem::current_path(fn_szSample());
  RAC_fn_vStartGame(false);
  PLT_tdhWindow hWnd =
      PLT_fn_hCreateMainWindow("Test", "Test", 640, 480, [](PLT_tdhWindow h, uint32_t ulMsg, uintptr_t w, intptr_t l) {
        return PLT_fn_lDefWindowProc(h, ulMsg, w, l);
      });
  ASSERT_NE(hWnd, nullptr);
  // What the menus hold, kept by an earlier run: a single race on the oval against 4
  // computers over 40 % of its 5 laps; the ini's race keys say otherwise.
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", "7", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "3", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_CIRCUIT", "Ovalia.lev", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9_GAMEMODE", "1", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9_OPPONENTS", "4", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9_RACELENGTH", "40", g_szIniFile);
  g_ulRaceSeed = 5;
  fn_vRaceWithMenus();
  g_ucMouseButtons = 0;
  struct stCase {
    int32_t lX, lY;
    uint8_t ucState; // after the click
  };
  const stCase a_stCases[] = {{C_lSampleMenuQuitX, C_lSampleMenuQuitY, C_ucStateQuit},
                              {C_lSampleMenuRaceX, C_lSampleMenuRaceY, C_ucStateLaunch}};
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(std::to_string(c.lX) + "," + std::to_string(c.lY));
    fn_vStartGameLoop();
    fn_vGameStatePass();
    ASSERT_EQ(g_ucGameState, C_ucStateMenuFrame);
    ASSERT_NE(g_p_stMenuCurrentPage, nullptr) << "the menus run";
    EXPECT_NE(g_p_uwMenuFrameBuffer, nullptr);
    // Escape pressed and released in the menus (the title has no page to go back to).
    for (uint8_t ucDown : {0x80, 0}) {
      g_a_ucKeyState[1] = ucDown;
      fn_vGameStatePass();
    }
    ASSERT_EQ(g_ucGameState, C_ucStateMenuFrame);
    // The pointer comes over the button, the button goes down, then up.
    PLT_fn_vSetCursorPos(c.lX, c.lY);
    fn_vGameStatePass();
    EXPECT_EQ(g_lMouseX, c.lX);
    g_ucMouseButtons = C_ucMouseLeftEvent | C_ucMouseLeftDown;
    fn_vGameStatePass();
    ASSERT_EQ(g_ucGameState, C_ucStateLeftDown);
    fn_vGameStatePass();
    g_ucMouseButtons = C_ucMouseLeftEvent;
    fn_vGameStatePass();
    ASSERT_EQ(g_ucGameState, C_ucStateLeftUp);
    fn_vGameStatePass();
    EXPECT_EQ(g_ucGameState, c.ucState);
    if (c.ucState == C_ucStateQuit) Menu_fn_vClose(); // the game would end here
  }
  // The launch closes the menus and races the menus' race, which the Escape of the menus
  // does not end.
  fn_vGameStatePass();
  EXPECT_EQ(g_ucGameState, C_ucStateRaceFrame);
  EXPECT_EQ(g_bQuitRequest, 0);
  EXPECT_EQ(g_p_uwMenuFrameBuffer, nullptr) << "the menus are closed";
  EXPECT_EQ(g_lNbRaceHumans, 1);
  EXPECT_EQ(g_lNbRaceComputers, 4);
  EXPECT_EQ(g_lNbLaps, 2);
  g_ucGameState = C_ucStateQuitRace;
  fn_vGameStatePass();
  EXPECT_EQ(g_ucGameState, C_ucStateQuit);
  std::filesystem::current_path(xHere);
  PLT_fn_vDestroyWindow(hWnd);
}

TEST(HeadlessRace, TypedCodesChangeTheRunningRaceAndAWonRaceKeepsNoRecords) {
  ASSERT_FALSE(fn_szSample().empty());
  const std::filesystem::path xHere = std::filesystem::current_path();
  setenv("ZARN_CONFIG_DIR", (fn_szSample() + "/config").c_str(), 1);
  std::filesystem::current_path(fn_szSample());
  RAC_fn_vStartGame(false);
  fn_vPrepareTypedCodes();
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", "3", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "3", g_szIniFile);
  g_ulRaceSeed = 11;
  fn_vRaceWithoutMenus(1, 0);
  std::string szRecords;
  fn_vStartGameLoop();
  uint64_t ullFrames = 0;
  int lStep = 0;
  uint64_t ullFramesAfterWin = 0;
  while (g_ucGameState != C_ucStateQuit && ullFrames < 100000) {
    if (g_ucGameState == C_ucStateRaceFrame) {
      if (g_lRaceStartState == 0 && g_rRaceTime > 3 * C_rOne && lStep == 0) {
        ASSERT_EQ(g_lRecordsDisabled, 0);
        g_bIniConfiguration = 1; // the race end then writes the circuit's records
        char szName[300], szPath[C_ulSettingPathSize];
        RECORDS_fn_vBuildRecordsFileName(szName, sizeof szName, g_szCircuitName, g_lRecordsVariant > 0 ? 1 : 0);
        fn_vBuildDataPaths(szName, szPath, nullptr, eDataKindRecords);
        char szResolved[PLT_C_ulMaxPath];
        ASSERT_TRUE(PLT_fn_bResolvePath(szPath, szResolved, sizeof szResolved));
        szRecords = szResolved;
        std::filesystem::remove(szRecords);
        fn_vTypeKeys("VIEWS");
        lStep = 1;
      } else if (lStep == 1) {
        // The frame after the code: view 1 follows car 0 from the cockpit.
        const stPlayerView &v = Table_Joueurs[1];
        EXPECT_EQ(g_ucSecondViewState, 1);
        EXPECT_EQ(v.lFollowed & 0xFF, 0);
        EXPECT_EQ(v.lViewType, 3);
        EXPECT_EQ(v.rChaseDistance, -5 * C_rOne);
        EXPECT_EQ(v.rChaseHeight, 3 * C_rOne);
        EXPECT_EQ(v.lCameraParam, 3 * C_rOne);
        EXPECT_EQ(v.alLoadOnly[0], 105);
        EXPECT_EQ(v.alLoadOnly[1], 105);
        EXPECT_EQ(v.alCameraState[0], 0);
        EXPECT_EQ(v.alCameraState[2], 3);
        fn_vTypeKeys("FAST3"); // the digit 3 names car 2
        lStep = 2;
      } else if (lStep == 2) {
        ++ullFramesAfterWin;
      }
      PLT_fn_vAdvanceVirtualClock(ullFrames % 3 == 0 ? 16 : 17);
      ++ullFrames;
    }
    fn_vGameStatePass();
  }
  std::filesystem::current_path(xHere);
  g_bIniConfiguration = 0;
  ASSERT_EQ(g_ucGameState, C_ucStateQuit);
  ASSERT_EQ(lStep, 2);
  // Three laps take minutes; the won race ends within seconds of the code.
  EXPECT_LT(ullFramesAfterWin, 600u);
  ASSERT_EQ(g_lNbRaceResults, 3);
  for (int32_t r = 0; r < g_lNbRaceResults; ++r) EXPECT_TRUE(fn_bCompetitorFinished(g_a_lRaceResult[r])) << r;
  EXPECT_EQ(g_a_p_stRanking[1], &g_a_stTimingRecord[2]) << "the chosen car leads the ranking";
  EXPECT_EQ(g_lRecordsDisabled, 1);
  ASSERT_FALSE(szRecords.empty());
  EXPECT_FALSE(std::filesystem::exists(szRecords)) << "a race won by a code writes no records";
}

} // namespace
