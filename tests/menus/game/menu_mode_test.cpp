// Game type and mode, skill level, time attack, race page 39, the mode texts and the
// blinking area, on objects made in the test and the game's own records.
#include <chrono>
#include <thread>

#include "core/timers.h"
#include "platform/plat_clock.h"
#include "platform/plat_profile.h"
#include "tests/menus/game/game_menus_fixture.h"

namespace {

using ModeMenus = GameMenusTest;
using fn_t = void (*)(stMenuObject *);

// Type 0 does not go with the challenge, mode 5, so choosing it also moves the mode to 1. That one
// set then has to rebuild the circuit list and the competitors, reset the race options and show
// the mode text again.
TEST_F(ModeMenus, EasyWhileInTheChallengeSwitchesToASingleRace) {
  g_ucGameMode = 5;
  g_lNbComputerDrivers = 0;
  g_lNbCompetitors = 20;
  stMenuObject *p_stModeText = fn_p_stMake<stMenuStaticObject>(eMenuKindStObject);
  // A refresh shows a text again through the object's own p_fnGet, so it is filled in here by
  // hand. The direct call that follows makes the game remember the object; without it the set
  // below would leave the text at T345.
  p_stModeText->p_fnGet = GetModeText;
  GetModeText(p_stModeText);
  EXPECT_EQ(fn_szText(p_stModeText), "T345");
  // The result is dropped on purpose: the call only puts the count at -1, so that the next call
  // reports a rebuild made by the set and not the count of 2 left by the fixture.
  fn_bRebuilt();
  SetGameTypeEASY(fn_p_stRadio(true));
  EXPECT_EQ(g_ucGameType, 0);
  EXPECT_EQ(g_ucGameMode, 1);
  EXPECT_TRUE(fn_bRebuilt());
  // One human and 19 computer drivers make the 20 competitors. The test began with no computer
  // drivers, so 19 can only come from the rebuild.
  EXPECT_EQ(g_lNbComputerDrivers, 19) << "the competitors rebuilt for the single race";
  EXPECT_EQ(g_lNbCompetitors, 20);
  EXPECT_EQ(g_stRaceOptions.lRaceLength, 10) << "race options reset";
  EXPECT_EQ(g_stRaceOptions.ucDamageMode, 2);
  EXPECT_EQ(fn_szText(p_stModeText), "T341") << "the mode text shown again";

  // The same type again does nothing; REALISTIC in a single race only resets the options.
  g_stRaceOptions.lRaceLength = 50;
  // The length of 50 is a marker: a reset of the options would bring it to 10.
  SetGameTypeEASY(fn_p_stRadio(true));
  EXPECT_EQ(g_stRaceOptions.lRaceLength, 50);
  SetGameTypeREALISTIC(fn_p_stRadio(false));
  EXPECT_EQ(g_ucGameType, 0) << "an unchosen button";
  SetGameTypeREALISTIC(fn_p_stRadio(true));
  EXPECT_EQ(g_ucGameType, 1);
  EXPECT_EQ(g_ucGameMode, 1);
  // The mode was already 1, so a change of type alone leaves the circuit list as it is, while the
  // options are still reset from 50 to 10.
  EXPECT_FALSE(fn_bRebuilt());
  EXPECT_EQ(g_stRaceOptions.lRaceLength, 10);
}

// The fixture starts in mode 1, so the single race stands last in the table: there it is a change
// from mode 6 and must rebuild. Placed first, it would be the mode already set and the rebuild
// expected of it would not come.
TEST_F(ModeMenus, ModeSetsStoreTheModeAndRebuildOnlyOnAChange) {
  const struct {
    fn_t p_fnSet;
    uint8_t ucMode;
  } a_stCases[] = {{SetGameModeTRAINING, 0},           {SetGameModeGRANDPRIX, 2}, {SetGameModeCHAMPIONSHIP, 3},
                   {SetGameModeCUSTOMCHAMPIONSHIP, 4}, {SetGameModeCHALLENGE, 5}, {SetGameModeTIMEATTACK, 6},
                   {SetGameModeSINGLERACE, 1}};
  // Clears the count of 2 set by the fixture, which the first unchosen button would otherwise be
  // blamed for.
  fn_bRebuilt();
  for (const auto &c : a_stCases) {
    c.p_fnSet(fn_p_stRadio(false));
    EXPECT_FALSE(fn_bRebuilt());
    c.p_fnSet(fn_p_stRadio(true));
    EXPECT_EQ(g_ucGameMode, c.ucMode);
    EXPECT_TRUE(fn_bRebuilt());
    c.p_fnSet(fn_p_stRadio(true));
    EXPECT_FALSE(fn_bRebuilt()) << "the same mode again";
  }
}

// The comparison takes in the whole list of calls, so the order counts too: each Get first makes
// the button unselectable, then sets its selected flag, and calls nothing else on it.
TEST_F(ModeMenus, TypeAndModeGetsShowRealisticSingleRaceLocked) {
  const struct {
    fn_t p_fnGet;
    int32_t lShown;
  } a_stCases[] = {{GetGameTypeEASY, 0},
                   {GetGameTypeREALISTIC, 1},
                   {GetGameModeTRAINING, 0},
                   {GetGameModeSINGLERACE, 1},
                   {GetGameModeGRANDPRIX, 0},
                   {GetGameModeCHAMPIONSHIP, 0},
                   {GetGameModeCUSTOMCHAMPIONSHIP, 0},
                   {GetGameModeCHALLENGE, 0},
                   {GetGameModeTIMEATTACK, 0}};
  // Mode 3 is the championship, yet its button must show 0 and the single race 1: what these Gets
  // show does not follow the stored mode.
  g_ucGameMode = 3;
  for (const auto &c : a_stCases) {
    g_a_stGmCalls.clear();
    stMenuRadioObject *p_st = fn_p_stRadio(false);
    c.p_fnGet(p_st);
    EXPECT_EQ(g_a_stGmCalls, (std::vector<stGmCall>{{p_st, 'A', 0}, {p_st, 'S', c.lShown}}));
  }
}

TEST_F(ModeMenus, TheRacePageButtonGoesOnByGameMode) {
  // The index is the game mode. Modes 2 to 5 share page 114, and 7, one past the last mode the
  // sets store, must give -1.
  const int32_t a_lPage[] = {48, 50, 114, 114, 114, 114, 59, -1};
  for (uint8_t m = 0; m < 8; ++m) {
    g_ucGameMode = m;
    auto *p_st = fn_p_stMake<stMenuGoObject>(eMenuKindGo);
    GetOK39(p_st);
    EXPECT_EQ(p_st->lTargetPage, a_lPage[m]) << int(m);
  }
  // Only the GO button finishes the race set-up.
  g_a_lModePair[0] = g_a_lModePair[1] = 9;
  // Both entries of the pair hold 9 as a marker, so a set-up run for an object that is not a GO
  // would show as a changed value.
  SetOK39(fn_p_stMake<stMenuStaticObject>(eMenuKindStObject));
  EXPECT_EQ(g_a_lModePair[0], 9);
}

// The two areas are shared by all the cases and keep their state from one to the next, so the
// active flag has to go 1, 0, 1, 1 and the Get must switch it off as well as on.
TEST_F(ModeMenus, SkillLevelListFollowsTheTypeAndTheSessionMaster) {
  stMenuArea *p_stA = fn_p_stAddArea(10250, 0), *p_stB = fn_p_stAddArea(10111, 0);
  const struct {
    uint8_t ucType;
    uint8_t bSession;
    bool bMaster;
    int32_t lActive;
    // The flags of the SetSelectable calls in order. In a session where this machine is not the
    // master, the list is first made selectable for the type and then locked, hence 1 followed by
    // 0.
    std::vector<int32_t> a_lSelectable;
  } a_stCases[] = {
      {1, 0, true, 1, {1}},
      {0, 0, true, 0, {0}},
      {1, 1, false, 1, {1, 0}},
      {1, 1, true, 1, {1}},
  };
  for (const auto &c : a_stCases) {
    g_ucGameType = c.ucType;
    g_bInNetworkSession = c.bSession;
    fn_vSetSessionMaster(c.bMaster);
    g_ucSkillLevel = 1;
    g_a_stGmCalls.clear();
    stMenuListBoxObject *p_st = fn_p_stList({"AMATEUR", "EXPERT", "PREFESSIONAL"});
    GetSkillLevel(p_st);
    EXPECT_EQ(p_st->lCurrent, 2);
    EXPECT_EQ(p_stA->lActive, c.lActive);
    EXPECT_EQ(p_stB->lActive, c.lActive);
    std::vector<int32_t> a_l;
    // Only the 'A' calls are compared; a SetSelected call made on the list does not matter here.
    for (const stGmCall &st : g_a_stGmCalls)
      if (st.cWhat == 'A') a_l.push_back(st.lFlag);
    EXPECT_EQ(a_l, c.a_lSelectable);
  }
}

TEST_F(ModeMenus, SkillLevelSetResetsTheOptionsOnlyOnAChange) {
  stMenuListBoxObject *p_st = fn_p_stList({"AMATEUR", "expert", "EXPERT"});
  g_stRaceOptions.lRaceLength = 50;
  p_st->lCurrent = 1;
  SetSkillLevel(p_st);
  EXPECT_EQ(g_ucSkillLevel, 0) << "not a skill name";
  EXPECT_EQ(g_stRaceOptions.lRaceLength, 50);
  p_st->lCurrent = 0;
  SetSkillLevel(p_st);
  EXPECT_EQ(g_stRaceOptions.lRaceLength, 50) << "the same level";
  p_st->lCurrent = 2;
  SetSkillLevel(p_st);
  EXPECT_EQ(g_ucSkillLevel, 2);
  EXPECT_EQ(g_stRaceOptions.lRaceLength, 10);
}

TEST_F(ModeMenus, TimeAttackObjectsFollowTheMode) {
  stMenuObject *p_stText = fn_p_stMake<stMenuStaticObject>(eMenuKindStObject);
  stMenuObject *p_stCg = fn_p_stMake<stMenuStaticObject>(eMenuKindStObject);
  stMenuObject *p_stTitle = fn_p_stMake<stMenuStaticObject>(eMenuKindStObject);
  stMenuInstanceObject *p_stInst = fn_p_stInstances({"a", "b"});
  stMenuObject *p_stHof = fn_p_stMake<stMenuStaticObject>(eMenuKindStObject);
  auto *p_stGo = fn_p_stMake<stMenuGoObject>(eMenuKindGo);
  const fn_t a_fn[] = {GetTimeAttackModeText,   GetTimeAttackCGText,  GetTimeAttackCGTitle,
                       GetTimeAttackCGInstance, GetTimeAttackHOFText, GetTimeAttackCGGo};
  stMenuObject *a_p[] = {p_stText, p_stCg, p_stTitle, p_stInst, p_stHof, p_stGo};
  // Each Get also makes the game remember its object, so the mode set further down can show them
  // again. The GO comes last, which leaves its SetSelectable call at the end of the recorded
  // calls.
  for (int i = 0; i < 6; ++i) a_p[i]->p_fnGet = a_fn[i], a_fn[i](a_p[i]);
  EXPECT_EQ(fn_szText(p_stText), "T393");
  EXPECT_EQ(fn_szText(p_stCg), "KORVANTA RING");
  EXPECT_EQ(fn_szText(p_stTitle), "T29");
  EXPECT_EQ(p_stInst->lCurrent, 0);
  EXPECT_EQ(fn_szText(p_stHof), "<null>");
  EXPECT_EQ(p_stGo->lTargetPage, 63);
  EXPECT_EQ(g_a_stGmCalls.back(), (stGmCall{p_stGo, 'A', 0}));

  // No Get is called by the test after this set: the new texts, the instance and the GO's state
  // all come from the refresh that the set makes itself.
  SetTimeAttackModeGHOST(fn_p_stRadio(true));
  EXPECT_EQ(g_ucTimeAttackMode, 1);
  EXPECT_EQ(fn_szText(p_stText), "T44");
  EXPECT_EQ(fn_szText(p_stCg), "");
  EXPECT_EQ(fn_szText(p_stTitle), "T44");
  EXPECT_EQ(p_stInst->lCurrent, 1);
  EXPECT_EQ(g_a_stGmCalls.back(), (stGmCall{p_stGo, 'A', 1}));
  stMenuRadioObject *p_stFree = fn_p_stRadio(false), *p_stGhost = fn_p_stRadio(false);
  GetTimeAttackModeFREERUN(p_stFree);
  GetTimeAttackModeGHOST(p_stGhost);
  // The call before the last belongs to the other button, so the Get for GHOST made exactly one
  // call, SetSelected, and did not touch the selectable state.
  EXPECT_EQ(g_a_stGmCalls.rbegin()[1], (stGmCall{p_stFree, 'S', 0}));
  EXPECT_EQ(g_a_stGmCalls.back(), (stGmCall{p_stGhost, 'S', 1}));
  SetTimeAttackModeFREERUN(fn_p_stRadio(false));
  EXPECT_EQ(g_ucTimeAttackMode, 1) << "an unchosen button";
}

TEST_F(ModeMenus, RacePageShowsTheRacesCircuitAndWeather) {
  g_lRaceIndex = 1;
  stMenuObject *p_st = fn_p_stMake<stMenuStaticObject>(eMenuKindStObject);
  GetTitle39(p_st);
  EXPECT_EQ(fn_szText(p_st), "OVALIA");
  GetCountry(p_st);
  EXPECT_EQ(fn_szText(p_st), "THE PLAINS");
  stMenuInstanceObject *p_stInst = fn_p_stInstances({"korvanta", "OVALIA", "ovalia"});
  GetCircuit39(p_stInst);
  EXPECT_EQ(p_stInst->lCurrent, 1) << "the first instance equal without regard to case";
  g_lRaceIndex = 0;
  stMenuInstanceObject *p_stNone = fn_p_stInstances({"x", "y"});
  // Starts away from 0, so that falling back to the first instance when no text matches can be
  // seen.
  p_stNone->lCurrent = 1;
  GetCircuit39(p_stNone);
  EXPECT_EQ(p_stNone->lCurrent, 0);
  g_lRaceIndex = 9;
  GetTitle39(p_st);
  EXPECT_EQ(fn_szText(p_st), "") << "an index outside the list names no circuit";
  const int32_t a_lEntry[] = {429, 461, 462};
  for (uint8_t w = 0; w < 3; ++w) {
    g_ucCurrentWeather = w;
    GetCurrentWeather(p_st);
    EXPECT_EQ(fn_szText(p_st), "T" + std::to_string(a_lEntry[w]));
  }
  g_ucCurrentWeather = 3;
  GetCurrentWeather(p_st);
  EXPECT_EQ(fn_szText(p_st), "T462");
}

// The type decides whether the garage buttons can be selected, and the split screen whether area
// 10218 is active. The two are changed in opposite directions, so neither can stand in for the
// other.
TEST_F(ModeMenus, GaragesFollowTheTypeAndTheSplitScreen) {
  stMenuArea *p_stArea = fn_p_stAddArea(10218, 0);
  stMenuObject *p_st = fn_p_stMake<stMenuStaticObject>(eMenuKindStObject);
  g_ucGameType = 0;
  g_bSplitScreen = 1;
  GetGarageP1(p_st);
  GetGarageP2(p_st);
  EXPECT_EQ(g_a_stGmCalls, (std::vector<stGmCall>{{p_st, 'A', 0}, {p_st, 'A', 0}}));
  EXPECT_EQ(p_stArea->lActive, 1);
  g_bSplitScreen = 0;
  g_ucGameType = 1;
  GetGarageP2(p_st);
  EXPECT_EQ(g_a_stGmCalls.back(), (stGmCall{p_st, 'A', 1}));
  EXPECT_EQ(p_stArea->lActive, 0);
  // Player 2's button goes first because the fixture leaves the current player at 0; the second
  // set then has a change to undo.
  SetGarageP2(p_st);
  EXPECT_EQ(g_lCurrentPlayer, 1);
  SetGarageP1(p_st);
  EXPECT_EQ(g_lCurrentPlayer, 0);
}

TEST_F(ModeMenus, ModeTextsByGameModeAndRefresh) {
  stMenuObject *p_stCircuit = fn_p_stMake<stMenuStaticObject>(eMenuKindStObject);
  stMenuObject *p_stPilot = fn_p_stMake<stMenuStaticObject>(eMenuKindStObject);
  stMenuObject *p_stMode = fn_p_stMake<stMenuStaticObject>(eMenuKindStObject);
  p_stCircuit->p_fnGet = GetCircuitName, p_stPilot->p_fnGet = GetPilotName, p_stMode->p_fnGet = GetModeText;
  // Having a p_fnGet is not enough: only objects that have been through their Get are refreshed,
  // so all three texts are still null after this call.
  fn_vRefreshGameModeTexts();
  EXPECT_EQ(fn_szText(p_stCircuit), "<null>") << "nothing remembered yet";
  GetCircuitName(p_stCircuit);
  GetPilotName(p_stPilot);
  GetModeText(p_stMode);
  EXPECT_EQ(fn_szText(p_stCircuit), "KORVANTA RING");
  EXPECT_EQ(fn_szText(p_stPilot), "FIRST0 LAST0");
  const struct {
    uint8_t ucMode, bSplit;
    std::string szCircuit, szPilot, szMode;
  } a_stCases[] = {
      {0, 0, "KORVANTA RING", "FIRST0 LAST0", "T346"},
      {2, 1, "KORVANTA RING", "T406", "T342"},
      {3, 0, "T175", "FIRST0 LAST0", "T391"},
      {4, 0, "T403", "FIRST0 LAST0", "T392"},
      {5, 1, "T175", "T405", "T345"},
      {6, 0, "KORVANTA RING", "FIRST0 LAST0", "T45"},
  };
  // The objects are not passed to any Get again; each case changes the records and relies on the
  // refresh alone. With the split screen on, the pilot text is a table entry that depends on the
  // mode, T406 in mode 2 and T405 in mode 5, instead of a driver's name.
  for (const auto &c : a_stCases) {
    g_ucGameMode = c.ucMode;
    g_bSplitScreen = c.bSplit;
    fn_vRefreshGameModeTexts();
    EXPECT_EQ(fn_szText(p_stCircuit), c.szCircuit) << int(c.ucMode);
    EXPECT_EQ(fn_szText(p_stPilot), c.szPilot) << int(c.ucMode);
    EXPECT_EQ(fn_szText(p_stMode), c.szMode) << int(c.ucMode);
  }
  fn_vForgetGameModeObjects();
  // Mode 1 would read T341, so a text still at T45, left by mode 6, shows that the refresh no
  // longer reaches the object.
  g_ucGameMode = 1;
  fn_vRefreshGameModeTexts();
  EXPECT_EQ(fn_szText(p_stMode), "T45") << "forgotten objects are not refreshed";
}

// The blinking area on the virtual clock: it flips every 500 ms while the timer runs; a
// second Get keeps one timer; once the page is gone no callback runs.
class LightMenus : public GameMenusTest {
protected:
  // The virtual clock is switched on before the timers start, so they run from the beginning on
  // the time that the test moves.
  void SetUp() override {
    GameMenusTest::SetUp();
    PLT_fn_vEnableVirtualClock(true);
    TMR_fn_uwInit();
  }
  // The fixture's own TearDown comes first because it forgets the page's objects, which stops the
  // blink timer while the timers are still up. The real clock returns only after they are shut
  // down.
  void TearDown() override {
    GameMenusTest::TearDown();
    TMR_fn_uwDeInit();
    PLT_fn_vEnableVirtualClock(false);
  }
  // Moves the virtual clock, then waits in real time until the timer thread has reached the new
  // time, so the ticks due are done when this returns. The wait is bounded at 20000 sleeps of 250
  // microseconds, about 5 seconds. A failed ASSERT leaves only this function, and the test goes
  // on.
  static void fn_vAdvance(uint32_t ulMs) {
    PLT_fn_vAdvanceVirtualClock(ulMs);
    const uint32_t ulNow = PLT_fn_ulGetMilliseconds();
    for (int i = 0; i < 20000 && TMR_fn_ulTimerThreadTime() != ulNow; ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    ASSERT_EQ(TMR_fn_ulTimerThreadTime(), ulNow);
  }
  static int32_t fn_lRunningTimers() {
    int32_t l = 0;
    // Counts the slots in use whose kind is at or above the periodic base; timers of a lower kind
    // are passed over.
    for (uint16_t i = 0; i < TMR_C_uwNbSlots; ++i)
      if (g_a_stTimerSlot[i].wState != TMR_C_wStateFree && g_a_stTimerSlot[i].wKind >= TMR_C_wPeriodicKindBase) ++l;
    return l;
  }
};

// The work is split between two threads: the timer thread only notes the ticks, and
// fn_vApplyLightBlinks, called by the test in place of the menu frame, changes the area. Each
// check therefore needs an advance followed by an apply.
TEST_F(LightMenus, TheAreaBlinksUntilThePageIsLeft) {
  stMenuArea *p_stArea = fn_p_stAddArea(10275, 1);
  GetLight(nullptr);
  GetLight(nullptr);
  EXPECT_EQ(fn_lRunningTimers(), 1) << "one timer";
  fn_vAdvance(500);
  EXPECT_EQ(p_stArea->lActive, 1) << "the timer thread leaves the area to the game thread";
  fn_vApplyLightBlinks();
  EXPECT_EQ(p_stArea->lActive, 0) << "the menu frame flips it";
  fn_vAdvance(500);
  fn_vApplyLightBlinks();
  EXPECT_EQ(p_stArea->lActive, 1);
  fn_vApplyLightBlinks();
  EXPECT_EQ(p_stArea->lActive, 1) << "one flip a tick";
  p_stArea->lActive = 7;
  fn_vAdvance(500);
  fn_vApplyLightBlinks();
  EXPECT_EQ(p_stArea->lActive, 0) << "any other value becomes 0";
  // 1000 ms hold two periods of 500 ms, so the area goes from 0 to 1 and back to 0. Ticks that
  // pile up between frames are counted, not merged into one.
  fn_vAdvance(1000);
  fn_vApplyLightBlinks();
  EXPECT_EQ(p_stArea->lActive, 0) << "two ticks between frames flip it twice";
  fn_vForgetGameModeObjects();
  EXPECT_EQ(fn_lRunningTimers(), 0);
  fn_vAdvance(2000);
  fn_vApplyLightBlinks();
  EXPECT_EQ(p_stArea->lActive, 0) << "no callback after the page is gone";
  GetLight(nullptr);
  // Leaving through SetLight must also stop the timer that the Get has just started and drop the
  // area pointer.
  SetLight(nullptr);
  EXPECT_EQ(fn_lRunningTimers(), 0);
  EXPECT_EQ(g_p_stLightArea, nullptr);
  // Calls the blink directly with no area remembered. There is nothing to compare: it just has to
  // return without using the null pointer.
  fn_vBlinkLightArea();
}

TEST_F(ModeMenus, KeptChoicesComeBackFromTheIniFile) {
  const std::string szIni = m_szFolder + "game.ini";
  std::snprintf(g_szIniFile, sizeof g_szIniFile, "%s", szIni.c_str());
  // The sets write to the ini file as they store their value, so the path has to be in place
  // before the first of them.
  SetGameModeGRANDPRIX(fn_p_stRadio(true));
  stMenuStaticValueObject *p_st = fn_p_stValue(7);
  SetNbCompetitors(p_st);
  SetWeatherRAINY(fn_p_stRadio(true));
  // The driving options are kept for each player: with the current player at 1, the unit and the
  // gear mode go to the second player, and the first must still have unit 0 after the reading.
  g_lCurrentPlayer = 1;
  SetSpeedUnitMPH(fn_p_stRadio(true));
  SetGearModeMANUAL(fn_p_stRadio(true));
  const stPlayerDrivingOptions stP2 = g_a_stPlayerDrivingOptions[1];
  const int32_t lLength = g_stRaceOptions.lRaceLength;

  // Stands in for a new start: the records return to their defaults while the file stays, so what
  // differs afterwards was read from it.
  fn_vResetRecords();
  g_lNbComputerDrivers = 0;
  GM_fn_vReadKeptChoices();
  EXPECT_EQ(g_ucGameMode, 2);
  // The 7 given to SetNbCompetitors comes back as the number of computer drivers; the human is not
  // part of it.
  EXPECT_EQ(g_lNbComputerDrivers, 7);
  EXPECT_EQ(g_stRaceOptions.ucWeatherOption, 2);
  EXPECT_EQ(g_stRaceOptions.lRaceLength, lLength);
  EXPECT_EQ(g_a_stPlayerDrivingOptions[1].ucSpeedUnit, stP2.ucSpeedUnit);
  EXPECT_EQ(g_a_stPlayerDrivingOptions[1].ucGearMode, 0);
  EXPECT_EQ(g_a_stPlayerDrivingOptions[0].ucSpeedUnit, 0);

  // A value out of range keeps the default; the rest of the file is read.
  PLT_fn_bWriteProfileString(C_szIniSection, "Z9_WEATHER", "9", g_szIniFile);
  // The 2 at the end of the key is the second player, index 1 in the records. His gear mode has
  // its own key and must survive this bad unit.
  PLT_fn_bWriteProfileString(C_szIniSection, "Z9_SPEEDUNIT2", "-1", g_szIniFile);
  fn_vResetRecords();
  GM_fn_vReadKeptChoices();
  EXPECT_EQ(g_stRaceOptions.ucWeatherOption, 0);
  EXPECT_EQ(g_a_stPlayerDrivingOptions[1].ucSpeedUnit, 0);
  EXPECT_EQ(g_a_stPlayerDrivingOptions[1].ucGearMode, 0);
  EXPECT_EQ(g_ucGameMode, 2);
}

} // namespace

namespace {

TEST_F(ModeMenus, MissingDriversAndOtherKindsAreLeftAlone) {
  // A slot of -1 must be caught before it is used as an index into the grid; the null roster
  // driver further down is the second way to have no name.
  g_lPlayerGridSlot[0] = -1;
  stMenuObject *p_st = fn_p_stMake<stMenuStaticObject>(eMenuKindStObject);
  GetPilotName(p_st);
  EXPECT_EQ(fn_szText(p_st), "") << "no slot for player 1: an empty name";
  g_lPlayerGridSlot[0] = 0;
  g_a_stGridSlots[0].p_stRosterDriver = nullptr;
  GetPilotName(p_st);
  EXPECT_EQ(fn_szText(p_st), "");
  // A static object has no target page: only the selectable state changes.
  GetTimeAttackCGGo(p_st);
  EXPECT_EQ(g_a_stGmCalls.back(), (stGmCall{p_st, 'A', 0}));
  g_lNbRaceCircuits = 0;
  stMenuInstanceObject *p_stInst = fn_p_stInstances({"a", "b"});
  // Set to 1 because a list with circuits but no matching text would put it back to 0; an empty
  // list must not even do that.
  p_stInst->lCurrent = 1;
  GetCircuit39(p_stInst);
  EXPECT_EQ(p_stInst->lCurrent, 1) << "an empty race circuit list leaves the instance";
  // The first pointer of the circuit table still leads to a circuit, so the empty name shows that
  // the count of 0 decides.
  GetCircuitName(p_st);
  EXPECT_EQ(fn_szText(p_st), "");
}

} // namespace
