// The lobby: the countdown, the chat ring, the race settings and their change logs, and
// what a received message may change (each case as the lobby dispatcher sees it).
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "race/race_circuits.h"
#include "race/race_options.h"
#include "race/race_state.h"
#include "race/game_state.h"
#include "race/roster.h"
#include "tests/net/lobby/lobby_fixture.h"

namespace {

using LobbyPageTest = LobbyTest;

TEST_F(LobbyPageTest, TheCountdownShowsMinutesAndSpacePaddedSecondsUntilItRunsOut) {
  // Milliseconds are cut down to whole seconds, not rounded: 9999 gives 9. Seconds below ten are
  // padded with a space, so 65000 is one minute and five seconds, "1: 5".
  struct {
    uint32_t ulMs;
    const char *szText;
  } a_stCases[] = {{15000, "0:15"}, {65000, "1: 5"}, {9999, "0: 9"}, {0, "0: 0"}, {600000, "10: 0"}};
  for (const auto &c : a_stCases) {
    char sz[16];
    MULTI_fn_vFormatCountdown(c.ulMs, sz, sizeof sz);
    EXPECT_STREQ(sz, c.szText) << c.ulMs;
  }
  fn_vShowLobbyPage();
  g_stMultiPages.p_stCountdownText = &m_stText;
  // The start is not 0 because ulCountdownStart uses 0 for "no countdown", as the end of this test
  // checks.
  fn_vSetClock(5000);
  MULTI_fn_vStartCountdown(C_ulMultiCountdownMs);
  EXPECT_EQ(m_stCountdownArea.lActive, 1);
  EXPECT_STREQ(m_stText.szText, "0:15");
  // 1500 ms have passed of 15000, so 13500 are left, shown as 13.
  fn_vSetClock(6500);
  MULTI_fn_vUpdateCountdown();
  EXPECT_STREQ(m_stText.szText, "0:13");
  // 5000 + 15000 = 20000 leaves exactly 0 ms, and the countdown still counts as running. One
  // millisecond later it is over: the start goes back to 0 and the area is switched off.
  fn_vSetClock(20000);
  MULTI_fn_vUpdateCountdown();
  EXPECT_STREQ(m_stText.szText, "0: 0") << "exactly run out still shows";
  EXPECT_NE(g_stMultiLobby.ulCountdownStart, 0u);
  fn_vSetClock(20001);
  MULTI_fn_vUpdateCountdown();
  EXPECT_EQ(g_stMultiLobby.ulCountdownStart, 0u);
  EXPECT_EQ(m_stCountdownArea.lActive, 0);
}

TEST_F(LobbyPageTest, TheChatRingKeepsTheLastEightLinesOf127Characters) {
  // Nine lines go into eight places: the ninth overwrites index 0, the write index moves on to 1
  // and the count stays at 8. Index 1, the next to be overwritten, then holds the oldest line.
  for (int i = 1; i <= 9; ++i) MULTI_fn_vAddChatLine(("line " + std::to_string(i)).c_str());
  EXPECT_STREQ(g_stMultiLobby.a_szChat[0], "line 9");
  EXPECT_STREQ(g_stMultiLobby.a_szChat[1], "line 2");
  EXPECT_EQ(g_stMultiLobby.uwChatCount, 8);
  EXPECT_EQ(g_stMultiLobby.uwChatWrite, 1);
  const std::string szLong(200, 'w');
  MULTI_fn_vAddChatLine(szLong.c_str());
  EXPECT_EQ(std::string(g_stMultiLobby.a_szChat[1]), std::string(127, 'w'));
  EXPECT_EQ(g_stMultiLobby.uwChatCount, 8);
}

// Every race setting the session carries, set away from its default.
void fn_vSetEverySetting() {
  // lEngineFailure is left alone on purpose of the check below: the receiver must end with it at 0
  // while the flags set here arrive as 1.
  stRaceOptions &o = g_stRaceOptions;
  o.lSuspensionBreaking = o.lEngineExplosion = o.lRadioBreakdown = o.lBrakesOverheating = 1;
  o.lDisplayBreakdown = o.lSpeedLimit = o.lQualificationLimit = o.lTyreLimit = 1;
  o.lFurther2 = 1;
  o.ucDamageMode = 1;
  o.ucWeatherOption = 3;
  o.ucCompetitorSkill = 2;
  o.lInjuries = 1;
  o.lFurther1 = 6;
  o.lRaceLength = 60;
  g_stMultiLobby.ucReliability = 4;
  g_stMultiPages.ucMaxPlayers = 5;
  g_ucSkillLevel = 2;
  g_ucGameType = 0;
  g_ucGameMode = 3;
  // Entry 2 has id 7 + 2 = 9, and it is the id that travels, not the index or the pointer.
  g_a_p_stRaceCircuits[0] = &g_a_stCircuitDesc[2];
  g_lNbHumans = 3;
  g_lNbComputerDrivers = 11;
}

TEST_F(LobbyPageTest, SettingsPackedByOneMachineAreAppliedWholeByAnother) {
  fn_vSetEverySetting();
  stMultiSessionData stSent{};
  MULTI_fn_vPackSettings(&stSent);
  // Byte 33 carries the race length.
  const uint8_t a_ucExpected[18] = {3, 5, 2, 0, 3, 9, 60, 0, 0, 3, 1, 11, 2, 4, 6, 0x55, 0xD5, 1};
  // Comparing raw bytes from ucNbHumans on pins the order and size of the fields, which both
  // machines must agree on. Among them are 5 for the maximum of players, 9 for the circuit id, 60
  // for the race length and 11 for the computer drivers.
  EXPECT_EQ(std::memcmp(&stSent.ucNbHumans, a_ucExpected, 18), 0);
  // The other machine starts from its own defaults.
  g_stRaceOptions = stRaceOptions{};
  // Each value differs from the one sent, so the comparison after applying cannot succeed through
  // something left over from the sender.
  g_stMultiLobby.ucReliability = 0;
  g_stMultiPages.ucMaxPlayers = 0;
  g_ucSkillLevel = 0;
  g_ucGameType = 1;
  g_ucGameMode = 1;
  g_a_p_stRaceCircuits[0] = &g_a_stCircuitDesc[0];
  g_lNbHumans = 1;
  g_lNbComputerDrivers = 5;
  MULTI_fn_vApplySettings(&stSent);
  // Packing again and comparing the whole structure checks every carried setting at once. Both
  // structures start zeroed, so bytes that packing leaves alone compare equal too.
  stMultiSessionData stAgain{};
  MULTI_fn_vPackSettings(&stAgain);
  EXPECT_EQ(std::memcmp(&stSent, &stAgain, sizeof stSent), 0);
  EXPECT_EQ(g_a_p_stRaceCircuits[0], &g_a_stCircuitDesc[2]);
  EXPECT_EQ(g_stRaceOptions.lEngineFailure, 0);
  EXPECT_EQ(g_stRaceOptions.lTyreLimit, 1);
  EXPECT_EQ(g_stRaceOptions.lRaceLength, 60);
  // A race length of 0 (the byte left reserved) or above 100 leaves the receiver's own; a
  // length the byte cannot carry goes out as 0.
  for (const uint8_t ucLength : {0, 101, 255}) {
    // Set again for each length, so that a wrongly accepted value in one round cannot affect the
    // next.
    g_stRaceOptions.lRaceLength = 25;
    stSent.ucRaceLength = ucLength;
    MULTI_fn_vApplySettings(&stSent);
    EXPECT_EQ(g_stRaceOptions.lRaceLength, 25) << int{ucLength};
  }
  // 300 does not fit in a byte: cut to 8 bits it would be 44, a length the receiver would accept.
  // Sending 0 makes the receiver keep its own instead.
  g_stRaceOptions.lRaceLength = 300;
  MULTI_fn_vPackSettings(&stAgain);
  EXPECT_EQ(stAgain.ucRaceLength, 0);
  // A circuit id no circuit has selects none.
  stSent.ucCircuitId = 200;
  // The circuit ids start at 7 and none in use is 200. The earlier choice is dropped and the count
  // falls to 0, so an unknown id does not leave the old circuit selected.
  MULTI_fn_vApplySettings(&stSent);
  EXPECT_EQ(g_a_p_stRaceCircuits[0], nullptr);
  EXPECT_EQ(g_lNbRaceCircuits, 0);
}

TEST_F(LobbyPageTest, ASettingsChangeLogsOnlyTheFirstGroupThatDiffers) {
  // A null szLine means that the check must return false. Cases with two changes show the
  // precedence, as only one line may come out: circuit before weather, mode before weather. The
  // last case shows that player counts are not treated as a settings change.
  struct {
    const char *szCase;
    void (*p_fnChange)();
    const char *szLine;
  } a_stCases[] = {
      {"nothing", [] {}, nullptr},
      {"circuit and weather",
       [] { g_a_p_stRaceCircuits[0] = &g_a_stCircuitDesc[1], g_stRaceOptions.ucWeatherOption = 2; },
       "Circuit setting have changed"},
      {"mode and weather", [] { g_ucGameMode = 2, g_stRaceOptions.ucWeatherOption = 2; }, "Main setting have changed"},
      {"speed limit", [] { g_stRaceOptions.lSpeedLimit = 1; }, "Rules setting have changed"},
      {"display breakdown", [] { g_stRaceOptions.lDisplayBreakdown = 1; }, "Breakdown setting have changed"},
      {"gear breakdown and damage", [] { g_stRaceOptions.lGearBreakdown = 1, g_stRaceOptions.ucDamageMode = 0; },
       "Breakdown setting have changed"},
      {"reliability", [] { g_stMultiLobby.ucReliability = 3; }, "Race setting have changed"},
      {"the further flag", [] { g_stRaceOptions.lFurther2 = 1; }, "Race setting have changed"},
      {"race length", [] { g_stRaceOptions.lRaceLength = 60; }, "Race setting have changed"},
      {"counts only", [] { g_lNbHumans = 4, g_lNbComputerDrivers = 2, g_stMultiPages.ucMaxPlayers = 3; }, nullptr},
  };
  stRaceOptions stDefault = g_stRaceOptions;
  // A baseline the length byte can carry, so that the race length case compares 60 with 10. A
  // baseline of 0 would be sent as the reserved value, which counts as no difference.
  stDefault.lRaceLength = 10;
  for (const auto &c : a_stCases) {
    g_stRaceOptions = stDefault;
    g_a_p_stRaceCircuits[0] = &g_a_stCircuitDesc[0];
    g_ucGameMode = 1;
    g_stMultiLobby.ucReliability = 0;
    // Must come between the reset and the change: the check compares the live settings with this
    // packed copy, so packing after the change would find them equal.
    MULTI_fn_vPackSettings(&g_stMultiSession.stSessionData);
    c.p_fnChange();
    // Cleared just before the check, so the list compared below holds only what the check itself
    // wrote.
    fn_a_szLines().clear();
    EXPECT_EQ(MULTI_fn_bSettingsChanged(), c.szLine != nullptr) << c.szCase;
    if (c.szLine) { EXPECT_EQ(fn_a_szLines(), std::vector<std::string>{c.szLine}) << c.szCase; }
  }
  // Session data from a machine that leaves the race length byte at 0 differs in nothing.
  g_stRaceOptions = stDefault;
  g_a_p_stRaceCircuits[0] = &g_a_stCircuitDesc[0];
  MULTI_fn_vPackSettings(&g_stMultiSession.stSessionData);
  // The live length is still 10 here, yet a received 0 is taken as "not given" and not as a
  // change.
  g_stMultiSession.stSessionData.ucRaceLength = 0;
  EXPECT_FALSE(MULTI_fn_bSettingsChanged());
}

// A machine in the lobby (id 10) of a session whose master is 20, with player 30; a
// countdown running.
class LobbyMessagesTest : public LobbyTest {
protected:
  void SetUp() override {
    LobbyTest::SetUp();
    fn_vStartMachine(0);
    // These players have no machine behind them: no game state is started for 20 or 30, and the
    // tests speak for them by passing their ids as the sender.
    fn_vAddSilent(A, 20, 1);
    fn_vAddSilent(A, 30, 2);
    g_bInNetworkSession = 1;
    g_stMultiSession.uwNetworkState = C_uwNetStateLobby;
    g_stMultiSession.ucMasterId = 20;
    g_stMultiSession.bFirstBuild = 1;
    fn_vSetClock(1000);
    // Has to follow the adding of the players. The ids 10, 20 and 30 then take indexes 0, 1 and 2,
    // which is why the tests read a_lReady[2] for player 30.
    MULTI_fn_vBuildPlayerIdTable();
    MULTI_fn_vStartCountdown(C_ulMultiCountdownMs);
  }
};

TEST_F(LobbyMessagesTest, OnlyTheMasterStopsTheCountdownAndOnlyKnownPlayersGetReady) {
  // The dispatcher returns 1 when it acted on a message and 0 when it ignored it. The length 5 is
  // that of a message with no payload.
  stNetMsg stGo = fn_stMessage(MSG_GO);
  EXPECT_EQ(MULTI_fn_cDispatchMessage(&stGo, 30, 5), 0) << "GO from a player who is not the master";
  EXPECT_NE(g_stMultiLobby.ulCountdownStart, 0u);
  EXPECT_EQ(MULTI_fn_cDispatchMessage(&stGo, 20, 5), 1);
  EXPECT_EQ(g_stMultiLobby.ulCountdownStart, 0u);
  // The master's GO has already stopped the countdown, so a start still at 0 shows that player 30
  // could not set it running again.
  stNetMsg stTwoMinutes = fn_stMessage(MSG_TWO_MINUTES_LEFT);
  EXPECT_EQ(MULTI_fn_cDispatchMessage(&stTwoMinutes, 30, 5), 0);
  EXPECT_EQ(g_stMultiLobby.ulCountdownStart, 0u);
  stNetMsg stReady = fn_stMessage(MSG_READY);
  // Player 99 has no index of his own, so the whole table is compared: a stray write could land on
  // anyone's entry.
  int32_t a_lBefore[C_lMultiNbSlots];
  std::memcpy(a_lBefore, g_stMultiSession.a_lReady, sizeof a_lBefore);
  EXPECT_EQ(MULTI_fn_cDispatchMessage(&stReady, 99, 5), 0) << "ready from a player not in the session";
  EXPECT_EQ(std::memcmp(a_lBefore, g_stMultiSession.a_lReady, sizeof a_lBefore), 0);
  EXPECT_EQ(MULTI_fn_cDispatchMessage(&stReady, 30, 5), 1);
  EXPECT_EQ(g_stMultiSession.a_lReady[2], 1);
  stNetMsg stSynchro = fn_stMessage(MSG_TIME_SYNCHRO);
  EXPECT_EQ(MULTI_fn_cDispatchMessage(&stSynchro, 30, 5), 0);
  EXPECT_EQ(g_stMultiSession.bSynchroReceived, 0);
  stNetMsg stWarning = fn_stMessage(MSG_DISCONNECT_WARNING);
  EXPECT_EQ(MULTI_fn_cDispatchMessage(&stWarning, 30, 5), 0);
  // The same warning was just refused from player 30. From the master it leads to a menu change,
  // which the log line below gives away, as no menu page is set up in this test.
  EXPECT_EQ(MULTI_fn_cDispatchMessage(&stWarning, 20, 5), 1);
  EXPECT_TRUE(fn_bLogged("!!!! Can't find a valid pointer Menu_fn_vGoTo()"));
}

// Forged headers: a message from an id outside the session is dropped before any
// dispatch, and the messages after it are still read.
TEST_F(LobbyMessagesTest, MessagesFromIdsOutsideTheSessionAreNotRead) {
  // Builds the raw packet rather than an stNetMsg, so that the source id can be forged. Four bytes
  // come before the type, which makes 5 the length of a message without payload; here one payload
  // byte follows.
  auto fn_aMessage = [](uint8_t ucSource, uint8_t ucType) {
    stWrtNetPacket stP;
    stP.ucSource = ucSource;
    stP.ucDestination = NetLib_C_ucAllPlayers;
    stP.a_ucData = {0, 0, 0, 0, ucType, 0};
    return WRT_fn_aNetPacket(stP);
  };
  // Fourteen forged messages come first, so a reader that gave up at a rejected one would never
  // reach the real ones. A MSG_READY in the result would mean that one got through.
  for (uint8_t ucForged = 100; ucForged < 114; ++ucForged) fn_vReceive(A, fn_aMessage(ucForged, MSG_READY), 5);
  fn_vReceive(A, fn_aMessage(30, MSG_TEXT), 2);
  // A forged GO between two real messages: had it been read, the list below would hold MSG_GO
  // twice.
  fn_vReceive(A, fn_aMessage(101, MSG_GO), 5);
  fn_vReceive(A, fn_aMessage(20, MSG_GO), 1);
  On(A);
  EXPECT_EQ(fn_a_iDrainTypes(), (std::vector<int>{MSG_TEXT, MSG_GO}));
}

TEST_F(LobbyMessagesTest, ShortAndUnterminatedMessagesChangeNothingTheyShouldNot) {
  // The four date bytes are in the structure both times; only the length passed differs. 5 covers
  // no payload and is refused, 5 + 4 = 9 covers the date and is accepted.
  stNetMsg stStart = fn_stMessage(MSG_START, {1, 2, 3, 4});
  EXPECT_EQ(MULTI_fn_cDispatchMessage(&stStart, 20, 5), 0) << "a start message without its date";
  EXPECT_FALSE(fn_bLogged("!!!!!!!! MSG_START"));
  EXPECT_EQ(MULTI_fn_cDispatchMessage(&stStart, 20, 9), 1);
  EXPECT_TRUE(fn_bLogged("!!!!!!!! MSG_START"));
  stNetMsg stText{};
  stText.ucType = MSG_TEXT;
  // Fills the payload without a terminating zero, so only the received length and the size of a
  // chat line can end the text.
  std::memset(stText.a_ucData, 'x', sizeof stText.a_ucData);
  EXPECT_EQ(MULTI_fn_cDispatchMessage(&stText, 30, 255), 1);
  EXPECT_EQ(std::string(g_stMultiLobby.a_szChat[0]), std::string(127, 'x'));
  // Of 12 bytes, 5 come before the text, which leaves seven characters although the buffer holds
  // more.
  EXPECT_EQ(MULTI_fn_cDispatchMessage(&stText, 30, 12), 1);
  EXPECT_EQ(std::string(g_stMultiLobby.a_szChat[1]), "xxxxxxx") << "the text ends at the received length";
  stNetMsg stPresence = fn_stMessage(MSG_PRESENCE);
  // 4 is one byte short of the smallest message and 256 one more than the longest length accepted
  // above, so both ends of the range are tried.
  EXPECT_EQ(MULTI_fn_cDispatchMessage(&stPresence, 30, 4), 0);
  EXPECT_EQ(MULTI_fn_cDispatchMessage(&stPresence, 30, 256), 0) << "longer than a read";
}

TEST_F(LobbyMessagesTest, EachNetworkStateActsOnItsOwnMessagesOnly) {
  stNetMsg stCars = fn_stMessage(MSG_CAR_DATA, {0, 0, 0, 0});
  EXPECT_EQ(MULTI_fn_cDispatchMessage(&stCars, 30, 9), 0) << "car data in the lobby";
  // Only the state changes from here on. READY from player 30, accepted in the lobby, is now
  // ignored and leaves his entry at 0.
  g_stMultiSession.uwNetworkState = C_uwNetStateRacing;
  stNetMsg stReady = fn_stMessage(MSG_READY);
  EXPECT_EQ(MULTI_fn_cDispatchMessage(&stReady, 30, 5), 0) << "ready during a race";
  EXPECT_EQ(g_stMultiSession.a_lReady[2], 0);
  stNetMsg stSynchro = fn_stMessage(MSG_TIME_SYNCHRO);
  // Sent by the master, so the sender is no reason to refuse it. The same message is ignored below
  // once the state says there is no session.
  EXPECT_EQ(MULTI_fn_cDispatchMessage(&stSynchro, 20, 5), 1);
  EXPECT_EQ(g_stMultiSession.bSynchroReceived, 1);
  g_stMultiSession.uwNetworkState = C_uwNetStateNoSession;
  EXPECT_EQ(MULTI_fn_cDispatchMessage(&stSynchro, 20, 5), 0);
  EXPECT_TRUE(fn_bLogged("!!!!!!!! Tres inquietant..."));
}

// A player who joined and has not chosen his pilot yet describes pilot 0: that is no
// unknown pilot, and nothing is logged for it.
TEST_F(LobbyPageTest, AJoinerWithNoPilotYetIsNotLoggedAsAnUnknownPilot) {
  // Machine 1 has id 20, so player 10 is a remote one here.
  fn_vStartMachine(1);
  fn_vAddSilent(B, 10, 1);
  // Zeroed, so the pilot numbers are 0; only the name is filled in.
  stMultiMachineDesc st10{};
  std::snprintf(st10.szName1, sizeof st10.szName1, "JOINER");
  ASSERT_EQ(NetLib_fn_ucSetPlayerData(10, sizeof st10, &st10, 0), NetLib_C_ucOk);
  g_bInNetworkSession = 1;
  g_stMultiSession.bFirstBuild = 1;
  MULTI_fn_vBuildPlayerIdTable();
  MULTI_fn_vRebuildMachines();
  // Makes the next check mean something: without a remote machine taken in, the missing log line
  // would prove nothing.
  ASSERT_EQ(g_stMultiLobby.lNbRemote, 1);
  EXPECT_FALSE(fn_bLogged("!!!! Unknown pilot 0 of player 10"));
}

TEST_F(LobbyPageTest, MachineRecordsPlaceHumansByIdAndTakeOnlyWhatDescriptionsMayGive) {
  // This machine is 20 with one player; 10 has two players, one of them a pilot no roster
  // entry has, and names that do not end; 30 sent a description that cannot be read.
  fn_vStartMachine(1);
  // Neither call gives a description. Player 10 gets one below and player 30 does not, which makes
  // him the unreadable case.
  fn_vAddSilent(B, 10, 1);
  fn_vAddSilent(B, 30, 2);
  stMultiMachineDesc st10{};
  st10.ucExtraPlayer = 1;
  std::memset(st10.szName1, 'A', sizeof st10.szName1);
  // The second name runs on into the reserved bytes.
  std::memset(reinterpret_cast<uint8_t *>(&st10) + offsetof(stMultiMachineDesc, szName2), 'B', 22);
  // Pilot 6 is roster entry 5 and will be accepted; 400 is above every id in the roster in use.
  st10.ulPilot1 = 6;
  st10.ulPilot2 = 400;
  ASSERT_EQ(NetLib_fn_ucSetPlayerData(10, sizeof st10, &st10, 0), NetLib_C_ucOk);
  g_bInNetworkSession = 1;
  g_stMultiSession.bFirstBuild = 1;
  g_a_stGridSlots[0].p_stRosterDriver = &g_a_stRosterDrivers[1]; // this machine's pilot 2
  std::snprintf(g_a_stGridSlots[0].szName, sizeof g_a_stGridSlots[0].szName, "ME");
  // Slot 1 holds pilot 9 beforehand, so that refusing pilot 400 can be seen by this entry staying
  // as it was.
  g_a_stGridSlots[1].p_stRosterDriver = &g_a_stRosterDrivers[8];
  // The table comes before the rebuild, which places the humans in order of player id: 10 takes
  // slots 0 and 1, this machine (20) slot 2, and 30 slot 3.
  MULTI_fn_vBuildPlayerIdTable();
  MULTI_fn_vRebuildMachines();
  EXPECT_TRUE(fn_bLogged("Failed to access computer description"));
  // Player 30 still counts as a remote machine with one human, although his description could not
  // be read.
  ASSERT_EQ(g_stMultiLobby.lNbRemote, 2);
  EXPECT_EQ(g_stMultiLobby.a_stRemote[0].ucPlayerId, 10);
  EXPECT_EQ(g_stMultiLobby.a_stRemote[0].bTwoPlayers, 1);
  EXPECT_EQ(g_lNbHumans, 4) << "two on 10, one here, one on 30";
  EXPECT_EQ(g_stMultiSession.stSessionData.ucNbHumans, 4);
  // The names had no end of their own and are cut to 19 characters each; the first does not run on
  // into the second.
  EXPECT_EQ(std::string(g_a_stGridSlots[0].szName), std::string(19, 'A'));
  EXPECT_EQ(std::string(g_a_stGridSlots[1].szName), std::string(19, 'B'));
  EXPECT_EQ(g_a_stGridSlots[0].p_stRosterDriver, &g_a_stRosterDrivers[5]);
  EXPECT_EQ(g_a_stGridSlots[1].p_stRosterDriver, &g_a_stRosterDrivers[8]) << "pilot 400 is refused";
  EXPECT_TRUE(fn_bLogged("!!!! Unknown pilot 400 of player 10"));
  // This machine's player moved to slot 2 with his pilot and name.
  EXPECT_EQ(g_lPlayerGridSlot[0], 2);
  // Slot 0 now belongs to player 10, so the local pilot and name had to be carried over before
  // that slot was filled. The local record's slot pointer must follow as well, as the last check
  // shows.
  EXPECT_EQ(g_a_stGridSlots[2].p_stRosterDriver, &g_a_stRosterDrivers[1]);
  EXPECT_STREQ(g_a_stGridSlots[2].szName, "ME");
  EXPECT_EQ(g_stMultiLobby.stLocal.a_p_stSlot[0], &g_a_stGridSlots[2]);
}

TEST_F(LobbyPageTest, APilotChoiceNamingALocalPilotIsAnsweredAsBad) {
  fn_vStartMachine(0);
  // Only the library instance of B is started, without game state or callbacks: it just has to
  // receive the answer.
  fn_vStart(1);
  fn_vConnect(A, 0, B, 0);
  // Makes machine 0 current again in both its game state and its library instance, since the
  // checks below run on its side.
  fn_vUse(0);
  g_a_stGridSlots[0].p_stRosterDriver = &g_a_stRosterDrivers[6]; // pilot 7
  g_lPlayerGridSlot[0] = 0;
  stNetMsg stChoice = fn_stMessage(MSG_PILOT_CHOICE, {2, 7});
  // The payload is pilots 2 and 7. A length of 6 covers only pilot 2, which is free; 7 covers
  // both, and pilot 7 is the one this machine holds. True means a clash was found.
  EXPECT_FALSE(MULTI_fn_bCheckPilotChoice(&stChoice, 20, 6)) << "only the first pilot was sent";
  EXPECT_TRUE(MULTI_fn_bCheckPilotChoice(&stChoice, 20, 7)) << "the second pilot is ours";
  EXPECT_TRUE(fn_bLogged("!!!! Bad pilot selection for player 20"));
  // The answer has to be carried across before B can read it. Exactly one message in the list also
  // shows that the first check, which found no clash, sent nothing.
  fn_vPumpAll(2);
  On(B);
  EXPECT_EQ(fn_a_iDrainTypes(), std::vector<int>{MSG_BAD_PILOT_SELECTION});
}

} // namespace
