// The session: the discovered-session filter, the joining-player check, the master's
// election, silent players, presence, the poll's reading in each mode, the session
// time and the racing state.
#include <cstring>

#include "race/roster.h"

#include "tests/net/lobby/lobby_fixture.h"

namespace {

// A discovered session: its data and its player entries (each with or without data).
struct stFoundSession {
  // The bytes handed to the filter as the session's data; the tests change them through f.stData
  // after construction, and st sees the change because it only points here.
  stMultiSessionData stData{};
  stNetLibPlayer a_stPlayers[8]{};
  uint8_t ucSomeData = 1;
  stNetLibSession st{};
  // st keeps raw pointers to stData, a_stPlayers and ucSomeData of the same object, so an
  // stFoundSession must stay where it was built: a copy would still point into the original. The
  // list may hold at most 8 ids, since nothing checks the index into a_stPlayers.
  stFoundSession(uint8_t ucHumans, uint8_t ucMaster, std::initializer_list<std::pair<uint8_t, bool>> a_stIds) {
    // Five bytes take the terminating zero along with the four letters of the tag.
    std::memcpy(stData.szTag, "Z900", 5);
    stData.ucOpen = 1;
    stData.ucNbHumans = ucHumans;
    stData.ucMasterId = ucMaster;
    st.ucSessionId = 42;
    st.a_stPlayers = a_stPlayers;
    st.p_ucSessionData = reinterpret_cast<uint8_t *>(&stData);
    st.ucSessionDataLength = sizeof stData;
    for (auto [ucId, bData] : a_stIds) {
      // uwNbPlayers starts at 0 and is both the next free entry and the final count.
      stNetLibPlayer &p = a_stPlayers[st.uwNbPlayers++];
      p.ucId = ucId;
      // An entry without data has a null pointer and length 0; the data itself is one arbitrary
      // byte, as these tests only need it to be there or not.
      p.p_ucUserData = bData ? &ucSomeData : nullptr;
      p.ucUserDataLength = bData ? 1 : 0;
    }
  }
};

// Each test sets the session globals by hand to the state it needs, then calls one or two session
// functions directly and reads the result back from the globals, the log, or the messages the
// other machine drains.
class SessionTest : public LobbyTest {
protected:
  // A and B connected, A the master, both in a race of the session.
  void fn_vStartRacingPair() {
    // Leaves B (id 20) as the machine in use, with A (id 10) as its master. The player id table is
    // not built here: the caller sets the clock first and then builds it, because the build stamps
    // the last-message times that silence is measured from.
    fn_vStart(0);
    fn_vStartMachine(1);
    fn_vConnect(A, 0, B, 0);
    g_bInNetworkSession = 1;
    g_stMultiSession.uwNetworkState = C_uwNetStateRacing;
    g_stMultiSession.ucMasterId = 10;
    g_stMultiSession.bFirstBuild = 1;
  }
};

TEST_F(SessionTest, TheSessionFilterTakesOnlyOpenGameSessionsWithRoomAndAMaster) {
  // A limit of 0 stands for 8 places. With the split screen this machine needs two of them: 6 + 2
  // = 8 fits, 7 + 2 = 9 does not, and 3 + 2 = 5 is over a limit of 4. With one player, 7 + 1 = 8
  // still fits.
  struct {
    const char *szCase;
    const char *szTag;
    uint8_t ucOpen, ucHumans, ucMax, bSplit, ucMaster;
    bool bMasterHasData;
    uint8_t ucExpected;
    const char *szLine;
  } a_stCases[] = {
      {"valid", "Z900", 1, 1, 0, 0, 5, true, NetLib_C_ucYes, nullptr},
      {"wrong tag", "Z901", 1, 1, 0, 0, 5, true, NetLib_C_ucNo, "Session  42 refused, not an Z9 session"},
      {"not open", "Z900", 2, 1, 0, 0, 5, true, NetLib_C_ucNo, "Session 42 refused, session not open"},
      {"split screen, 6 of 8 taken", "Z900", 1, 6, 0, 1, 5, true, NetLib_C_ucYes, nullptr},
      {"split screen, 7 of 8 taken", "Z900", 1, 7, 0, 1, 5, true, NetLib_C_ucNo,
       "Session 42 refused, too many players"},
      {"split screen, 3 of a 4-player limit", "Z900", 1, 3, 4, 1, 5, true, NetLib_C_ucNo,
       "Session 42 refused, too many players"},
      {"one player, 7 of 8 taken", "Z900", 1, 7, 0, 0, 5, true, NetLib_C_ucYes, nullptr},
      {"master not listed", "Z900", 1, 1, 0, 0, 77, true, NetLib_C_ucNo, "Session 42 refused, no master"},
      {"master entry without data", "Z900", 1, 1, 0, 0, 5, false, NetLib_C_ucNo, "Session 42 refused, no master"},
  };
  for (const auto &c : a_stCases) {
    // Several cases expect the same line, so one left by an earlier case would satisfy a later
    // check.
    fn_a_szLines().clear();
    // Each case is a session found afresh: no refusal of it logged yet.
    std::memset(g_stMultiSession.a_ucRefusalLogged, 0, sizeof g_stMultiSession.a_ucRefusalLogged);
    // The session lists ids 3 and 5. Master 5 is found, and counts only if its entry has data;
    // master 77 is in no entry.
    stFoundSession f(c.ucHumans, c.ucMaster, {{3, true}, {5, c.bMasterHasData}});
    std::memcpy(f.stData.szTag, c.szTag, 5);
    f.stData.ucOpen = c.ucOpen;
    f.stData.ucMaxPlayers = c.ucMax;
    // Decides whether the filter looks for one free place or two.
    g_stMultiPages.bSplitScreen = c.bSplit;
    EXPECT_EQ(MULTI_fn_ucAcceptSession(&f.st), c.ucExpected) << c.szCase;
    if (c.szLine) { EXPECT_TRUE(fn_bLogged(c.szLine)) << c.szCase; }
  }
  fn_a_szLines().clear();
  stFoundSession f(1, 5, {{5, true}});
  // Cuts only the announced length; the bytes behind it are still a valid open session, so the
  // refusal comes from the length alone.
  f.st.ucSessionDataLength = 20;
  EXPECT_EQ(MULTI_fn_ucAcceptSession(&f.st), NetLib_C_ucNo) << "data shorter than the session data";
  EXPECT_TRUE(fn_bLogged("Session refused, bad session"));
}

// The filter runs on every poll: a session refused for one reason is logged once, and
// again only when the reason changes.
TEST_F(SessionTest, ARefusedSessionIsLoggedOncePerReason) {
  // One session object serves the whole test, so its id stays 42 and what was logged for it
  // carries over from one reason to the next.
  stFoundSession f(1, 5, {{5, true}});
  f.stData.ucOpen = 0;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(MULTI_fn_ucAcceptSession(&f.st), NetLib_C_ucNo);
  const std::string szNotOpen = "Session " + std::to_string(f.st.ucSessionId) + " refused, session not open";
  EXPECT_EQ(fn_iCountLogged(szNotOpen.c_str()), 1);
  // One human is already in, so a limit of 1 leaves no place once the session is open: the reason
  // changes from not open to full, which earns one new line.
  f.stData.ucMaxPlayers = 1;
  f.stData.ucOpen = 1;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(MULTI_fn_ucAcceptSession(&f.st), NetLib_C_ucNo);
  const std::string szFull = "Session " + std::to_string(f.st.ucSessionId) + " refused, too many players";
  EXPECT_EQ(fn_iCountLogged(szFull.c_str()), 1);
  // A third reason for the same session; this line carries no session id.
  f.st.ucSessionDataLength = 20;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(MULTI_fn_ucAcceptSession(&f.st), NetLib_C_ucNo);
  EXPECT_EQ(fn_iCountLogged("Session refused, bad session"), 1);
}

TEST_F(SessionTest, AJoiningMachineIsCheckedAgainstTheSessionsLimit) {
  fn_vStartMachine(0);
  stMultiSessionData stData{};
  std::memcpy(stData.szTag, "Z900", 5);
  stData.ucOpen = 1;
  stMultiMachineDesc stDesc{};
  // ucExtra is the number of players beyond the first on the joining machine: 6 + 2 = 8 fits, 7 +
  // 2 = 9 does not, 2 + 1 = 3 is over a limit of 2. An extra byte of 5 is refused for its own
  // value, since 1 + 1 + 5 = 7 would have fitted in 8. Reason 1 covers a closed session or a
  // missing or short description, reason 2 the number of players.
  struct {
    const char *szCase;
    uint8_t ucOpen, ucHumans, ucMax, ucExtra, ucDescLength;
    uint8_t ucExpected;
    uint32_t ulReason;
  } a_stCases[] = {
      {"room", 1, 1, 0, 1, 52, NetLib_C_ucYes, 0},
      {"no description", 1, 1, 0, 0, 0, NetLib_C_ucNo, 1},
      {"short description", 1, 1, 0, 0, 40, NetLib_C_ucNo, 1},
      {"closed", 2, 1, 0, 0, 52, NetLib_C_ucNo, 1},
      {"two more in 8, 6 taken", 1, 6, 0, 1, 52, NetLib_C_ucYes, 0},
      {"two more in 8, 7 taken", 1, 7, 0, 1, 52, NetLib_C_ucNo, 2},
      {"one more of a limit of 2, 2 taken", 1, 2, 2, 0, 52, NetLib_C_ucNo, 2},
      {"extra-player byte 5", 1, 1, 0, 5, 52, NetLib_C_ucNo, 2},
  };
  for (const auto &c : a_stCases) {
    stData.ucOpen = c.ucOpen;
    stData.ucNbHumans = c.ucHumans;
    stData.ucMaxPlayers = c.ucMax;
    // The check takes the session's state from the library, not from stData, so every case has to
    // publish its values again.
    ASSERT_EQ(NetLib_fn_ucSetSessionData(sizeof stData, &stData, 0), NetLib_C_ucOk);
    stDesc.ucExtraPlayer = c.ucExtra;
    stNetLibPlayer stJoiner{};
    stJoiner.ucId = 77;
    // No description means a null pointer together with length 0.
    stJoiner.p_ucUserData = c.ucDescLength ? reinterpret_cast<uint8_t *>(&stDesc) : nullptr;
    stJoiner.ucUserDataLength = c.ucDescLength;
    // Reset for each case, so that 77 afterwards can only come from this acceptance, and a refusal
    // is seen to leave the field alone.
    g_stMultiSession.ucLastJoiner = C_ucMultiNoId;
    uint32_t ulReason = 0;
    EXPECT_EQ(MULTI_fn_ucAcceptPlayer(&stJoiner, &ulReason), c.ucExpected) << c.szCase;
    EXPECT_EQ(ulReason, c.ulReason) << c.szCase;
    EXPECT_EQ(g_stMultiSession.ucLastJoiner, c.ucExpected == NetLib_C_ucYes ? 77 : C_ucMultiNoId) << c.szCase;
  }
}

TEST_F(SessionTest, WhenTheMasterLeavesTheNextIdInTheTableTakesOver) {
  // The library knows three players, but under other ids than the table set below; the successor
  // therefore has to come from the table.
  fn_vStartMachine(0);
  fn_vAddSilent(A, 21, 1);
  fn_vAddSilent(A, 22, 2);
  ASSERT_EQ(NetLib_fn_uwGetNumberOfPlayers(), 3);
  // The successor is the entry after the old master, not the lowest id: 3 gives 5, 5 gives 9, and
  // 9, being the last used entry, wraps past the 255 fillers to 3.
  struct {
    uint8_t ucOld, ucNew;
  } a_stCases[] = {{3, 5}, {5, 9}, {9, 3}};
  for (const auto &c : a_stCases) {
    const uint8_t a_uc[8] = {3, 5, 9, 255, 255, 255, 255, 255};
    std::memcpy(g_stMultiSession.a_ucPlayerIds, a_uc, 8);
    g_stMultiSession.ucMasterId = c.ucOld;
    MULTI_fn_vElectNewMaster();
    EXPECT_EQ(g_stMultiSession.ucMasterId, c.ucNew) << "old master " << int(c.ucOld);
  }
}

TEST_F(SessionTest, APlayerSilentFor3000MsStaysAndAt3001MsIsEjected) {
  fn_vStartMachine(0);
  fn_vAddSilent(A, 20, 1);
  g_bInNetworkSession = 1;
  g_stMultiSession.uwNetworkState = C_uwNetStateLobby;
  g_stMultiSession.ucMasterId = 10;
  g_stMultiSession.bFirstBuild = 1;
  // The clock must be set before the table is built: the silence of player 20 is counted from this
  // instant.
  fn_vSetClock(50000);
  MULTI_fn_vBuildPlayerIdTable();
  ASSERT_EQ(g_stMultiSession.a_ucPlayerIds[1], 20);
  // The limit is exclusive: a silence of exactly 3000 ms is still accepted. The passes share one
  // state and run in order of growing silence, so the ejection has to come last.
  struct {
    uint32_t ulSilence;
    uint16_t uwPlayers;
    uint8_t ucSecondSlot;
  } a_stCases[] = {{2999, 2, 20}, {3000, 2, 20}, {3001, 1, C_ucMultiNoId}};
  for (const auto &c : a_stCases) {
    fn_vSetClock(50000 + c.ulSilence);
    MULTI_fn_vCheckSilentPlayers();
    EXPECT_EQ(NetLib_fn_uwGetNumberOfPlayers(), c.uwPlayers) << c.ulSilence;
    EXPECT_EQ(g_stMultiSession.a_ucPlayerIds[1], c.ucSecondSlot) << c.ulSilence;
  }
  EXPECT_TRUE(fn_bLogged("Loose connexion with player 20"));
  EXPECT_TRUE(fn_bLogged("-------> Eject player 20"));
  // A silent id the library no longer knows cannot be ejected: it leaves the table.
  g_stMultiSession.a_ucPlayerIds[1] = 99;
  g_stMultiSession.a_ulLastMessage[1] = 50000;
  MULTI_fn_vCheckSilentPlayers();
  EXPECT_TRUE(fn_bLogged("!!!!!!!! Cannot eject player 99"));
  EXPECT_EQ(g_stMultiSession.a_ucPlayerIds[1], C_ucMultiNoId);
  // This machine's own entry is not dropped along with the silent one.
  EXPECT_EQ(g_stMultiSession.a_ucPlayerIds[0], 10);
}

TEST_F(SessionTest, PresenceGoesOutOnlyAfterMoreThan1000MsWithoutAnyMessage) {
  fn_vStartMachine(0);
  fn_vStart(1);
  fn_vConnect(A, 0, B, 0);
  fn_vUse(0);
  // Other messages every 1000 ms: no presence.
  for (uint32_t t = 10000; t <= 14000; t += 1000) {
    fn_vSetClock(t);
    stNetMsg st = fn_stMessage(MSG_NO_ACTION);
    ASSERT_TRUE(MULTI_fn_bBroadcastMessage(&st, 0, 0));
    // Exactly 1000 ms after the broadcast, the longest gap that still needs no presence. The next
    // broadcast comes at this same time and restarts the count.
    fn_vSetClock(t + 1000);
    MULTI_fn_vSendPresence();
  }
  // The last broadcast was at 14000, so this is the first millisecond at which a presence is due.
  fn_vSetClock(15001);
  MULTI_fn_vSendPresence(); // 1001 ms since the last message
  fn_vSetClock(15500);
  MULTI_fn_vSendPresence(); // 499 ms since the presence
  fn_vPumpAll(2);
  On(B);
  // Five MSG_NO_ACTION (21) from the loop, then a single presence (2), sent at 15001. A presence
  // counts as a message too, which is why none follows at 15500.
  EXPECT_EQ(fn_a_iDrainTypes(), (std::vector<int>{21, 21, 21, 21, 21, 2}));
}

// A race pass as a menu pass reads all that waits: the other machines' cars come every
// 50 ms, and a pass that takes longer must not leave a growing queue behind.
TEST_F(SessionTest, TheRacePollAndTheMenuPollBothReadEveryMessageWaiting) {
  fn_vStart(0);
  fn_vStartMachine(1);
  fn_vConnect(A, 0, B, 0);
  g_bInNetworkSession = 1;
  g_stMultiSession.ucMasterId = 10;
  g_stMultiSession.bFirstBuild = 1;
  fn_vSetClock(2000);
  MULTI_fn_vBuildPlayerIdTable();
  for (uint8_t ucMode : {C_ucMultiPollRace, C_ucMultiPollMenus}) {
    // The network state is set to go with the poll mode, as it would be in a race or in the menus.
    g_stMultiSession.uwNetworkState = ucMode == C_ucMultiPollRace ? C_uwNetStateRacing : C_uwNetStateLobby;
    On(A);
    for (int k = 0; k < 3; ++k) {
      stNetMsg st = fn_stMessage(MSG_NO_ACTION);
      ASSERT_TRUE(MULTI_fn_bSendMessageTo(20, &st, 0, 0));
    }
    fn_vPumpAll(2);
    On(B);
    MULTI_fn_ucPollNetwork(ucMode);
    // Draining returns what the poll left unread. Three messages were waiting, so a poll that read
    // only one per pass would leave two here.
    EXPECT_EQ(fn_a_iDrainTypes().size(), 0u) << int(ucMode);
  }
}

TEST_F(SessionTest, SessionTimeCountsFromItsBaseAcrossTheClocksWrap) {
  // The time is an unsigned 32-bit difference. 4294967040 is 256 below the wrap, so a clock of 256
  // gives 256 + 256 = 512. A clock 1 ms before its base gives 4294967295, not a negative time:
  // callers must expect a huge value just before the start date.
  struct {
    uint32_t ulBase, ulClock, ulExpected;
  } a_stCases[] = {{0, 123456, 123456}, {4294967040u, 256, 512}, {1000, 999, 4294967295u}};
  for (const auto &c : a_stCases) {
    MULTI_fn_vSetSessionTimeBase(c.ulBase);
    fn_vSetClock(c.ulClock);
    EXPECT_EQ(MULTI_fn_ulGetSessionTime(), c.ulExpected);
  }
}

TEST_F(SessionTest, EnteringTheRaceRefreshesEveryLastMessageTimeAndTheMenusGoBackToTheLobby) {
  fn_vStartMachine(0);
  fn_vAddSilent(A, 20, 1);
  g_bInNetworkSession = 1;
  g_stMultiSession.ucMasterId = 10;
  g_stMultiSession.bFirstBuild = 1;
  fn_vSetClock(1000);
  MULTI_fn_vBuildPlayerIdTable();
  // Set so that the return to the lobby has something to clear.
  g_stMultiSession.a_lReady[0] = g_stMultiSession.a_lReady[1] = 1;
  // The start synchronisation kept everybody busy for 10 s.
  fn_vSetClock(11000);
  // Has to run before the silence check: player 20 was last stamped at 1000, and at 11000 those
  // 10000 ms would be far over the 3000 allowed.
  MULTI_fn_vEnterRaceState();
  EXPECT_EQ(g_stMultiSession.uwNetworkState, C_uwNetStateRacing);
  MULTI_fn_vCheckSilentPlayers();
  EXPECT_EQ(g_stMultiSession.a_ucPlayerIds[1], 20) << "not ejected for the synchronisation's silence";
  MULTI_fn_vReturnToLobby();
  EXPECT_EQ(g_stMultiSession.uwNetworkState, C_uwNetStateLobby);
  EXPECT_EQ(g_stMultiSession.a_lReady[1], 0) << "a second race asks everybody again";
  // Outside a session the same call must change nothing, or a machine that has left would appear
  // to be in a lobby.
  g_stMultiSession.uwNetworkState = C_uwNetStateNoSession;
  MULTI_fn_vReturnToLobby();
  EXPECT_EQ(g_stMultiSession.uwNetworkState, C_uwNetStateNoSession) << "only a racing session returns";
}

TEST_F(SessionTest, TheLinkOpensThePortAndJoinsTheSessionThePlayerSelected) {
  char a_szText[4][8] = {"COM1", "COM3", "COMX", "COM9"};
  stMenuListLine a_stLines[4]{};
  stMenuListLine *a_p_stLines[4];
  // The lines point at the texts in a_szText, so both arrays must outlive the use of the list.
  for (int i = 0; i < 4; ++i) a_stLines[i].szText = a_szText[i], a_p_stLines[i] = &a_stLines[i];
  stMenuListBoxObject &stList = m_a_stLists[0];
  stList.lNbLines = 4;
  stList.a_p_stLine = a_p_stLines;
  // The result is the number after COM less one: COM1 gives 0, COM3 gives 2. Everything else falls
  // back to 1, that is COM2: no selection (-1), a name without a digit, COM9, and index 4, which
  // is past the four lines.
  struct {
    int32_t lSelected;
    uint8_t ucPort;
  } a_stPorts[] = {{-1, 1}, {0, 0}, {1, 2}, {2, 1}, {3, 1}, {4, 1}};
  g_stMultiPages.p_stPortList = &stList;
  for (const auto &c : a_stPorts) {
    stList.lCurrent = c.lSelected;
    EXPECT_EQ(MULTI_fn_ucChosenComPort(), c.ucPort) << c.lSelected;
  }
  g_stMultiPages.p_stPortList = nullptr;
  EXPECT_EQ(MULTI_fn_ucChosenComPort(), 1) << "no port list";
  // The selection is taken only if it lies below the number of sessions listed; otherwise entry 0
  // is used. The box keeps its four lines throughout, so selecting 3 of 3 is refused by
  // uwNbListedSessions and not by the size of the box.
  struct {
    int32_t lSelected;
    uint16_t uwListed, uwEntry;
  } a_stSessions[] = {{2, 3, 2}, {-1, 3, 0}, {3, 3, 0}, {1, 1, 0}};
  g_stMultiPages.p_stSessionList = &stList;
  for (const auto &c : a_stSessions) {
    stList.lCurrent = c.lSelected;
    g_stMultiSession.uwNbListedSessions = c.uwListed;
    EXPECT_EQ(MULTI_fn_uwChosenSession(), c.uwEntry) << c.lSelected << " of " << c.uwListed;
  }
}

TEST_F(SessionTest, ConnectingNeedsANetworkLinkAndNoSessionYet) {
  fn_vStartMachine(0);
  // The obstacles are removed one at a time: first the state, then the link kind, then the missing
  // list box. Each refusal is thus due to the condition under test and not to one before it.
  g_stMultiSession.uwNetworkState = C_uwNetStateLobby;
  EXPECT_FALSE(MULTI_fn_bConnect(1)) << "already in a session";
  g_stMultiSession.uwNetworkState = C_uwNetStateNoSession;
  g_stMultiPages.ucLinkKind = C_ucLinkSplitScreen;
  EXPECT_FALSE(MULTI_fn_bConnect(1)) << "split screen";
  g_stMultiPages.ucLinkKind = C_ucLinkNetwork;
  EXPECT_FALSE(MULTI_fn_bConnect(0));
  EXPECT_TRUE(fn_bLogged("!!!! Invalid pointer to session listbox"));
  // The list box now exists, so the refusal comes from having no session to join.
  g_stMultiPages.p_stSessionList = &m_a_stLists[0];
  EXPECT_FALSE(MULTI_fn_bConnect(0)) << "no session listed";
  // The refused attempts must leave no trace: the machine still counts as being outside any
  // session.
  EXPECT_EQ(g_bInNetworkSession, 0);
  EXPECT_EQ(g_stMultiSession.uwNetworkState, C_uwNetStateNoSession);
}

TEST_F(SessionTest, EjectingWithWarningTellsThePlayerFirst) {
  fn_vStartMachine(0);
  fn_vStart(1);
  fn_vConnect(A, 0, B, 0);
  fn_vUse(0);
  g_bInNetworkSession = 1;
  g_stMultiSession.uwNetworkState = C_uwNetStateLobby;
  g_stMultiSession.ucMasterId = 10;
  g_stMultiSession.bFirstBuild = 1;
  MULTI_fn_vBuildPlayerIdTable();
  // Only slots 0 and 1 are taken by the two machines, so there is nobody to eject in slot 2.
  EXPECT_FALSE(MULTI_fn_bEjectPlayer(2, 1)) << "an empty slot";
  // Slot 0 holds this machine: the player after it is meant.
  ASSERT_TRUE(MULTI_fn_bEjectPlayer(0, 1));
  EXPECT_TRUE(fn_bLogged("----> Disconnexion warning sent"));
  EXPECT_EQ(NetLib_fn_uwGetNumberOfPlayers(), 1);
  EXPECT_EQ(g_stMultiSession.a_ucPlayerIds[1], C_ucMultiNoId);
  On(B);
  // The warning went out before the player was removed, since afterwards he could no longer be
  // reached under his id.
  EXPECT_EQ(fn_a_iDrainTypes(), std::vector<int>{MSG_DISCONNECT_WARNING});
}

TEST_F(SessionTest, InARaceCarDataGoesOutAtMostEvery50MsOnceThePlayersAreDispatched) {
  fn_vStartRacingPair();
  fn_vSetClock(10000);
  MULTI_fn_vBuildPlayerIdTable();
  // Nothing goes out at 10000, before the dispatch. The gap must then exceed 50 ms, counted from
  // the last car message sent: after 10100, 10130 and 10150 (exactly 50) are too early and 10151
  // is not; 10240 is 89 ms later.
  struct {
    uint32_t ulClock;
    uint8_t bDispatched;
  } a_stPasses[] = {{10000, 0}, {10100, 1}, {10130, 1}, {10150, 1}, {10151, 1}, {10240, 1}};
  for (const auto &c : a_stPasses) {
    fn_vSetClock(c.ulClock);
    g_stMultiSession.bPlayersDispatched = c.bDispatched;
    MULTI_fn_ucPollNetwork(C_ucMultiPollRace);
  }
  fn_vPumpAll(2);
  On(A);
  EXPECT_EQ(fn_a_iDrainTypes(), (std::vector<int>{MSG_CAR_DATA, MSG_CAR_DATA, MSG_CAR_DATA}))
      << "at 10100, 10151 and 10240";
}

// A slow link: the car message still waiting in the send queue holds the next one back
// (for a second at most: a transport that takes nothing more cannot silence the race).
TEST_F(SessionTest, ACarMessageStillWaitingToBeSentHoldsTheNextOneBack) {
  fn_vStartRacingPair();
  g_stMultiSession.bPlayersDispatched = 1;
  fn_vSetClock(10000);
  MULTI_fn_vBuildPlayerIdTable();
  // Picks the car messages out of the send queue by the type at byte 4. The length is tested
  // first, so that a shorter packet is not read past its end.
  auto fn_ucCars = [](const uint8_t *p_ucData, uint16_t uwLength) {
    return uwLength >= C_lNetMsgHeaderSize && p_ucData[4] == MSG_CAR_DATA ? NetLib_C_ucYes : NetLib_C_ucNo;
  };
  // The message of 10100 holds the others back up to 11100, exactly 1000 ms later; at 11101 a
  // second one is queued beside it. At 11200 the link takes both, but nothing new is built in that
  // pass because they were still waiting when it began. The pass at 11260 finds the queue empty,
  // builds the third and sends it at once.
  struct {
    uint32_t ulClock;
    bool bLinkTakes;
    uint32_t ulWaiting; // car messages in the send queue after the pass
  } a_stPasses[] = {{10100, false, 1}, {10160, false, 1}, {10700, false, 1}, {11100, false, 1},
                    {11101, false, 2}, {11200, true, 0},  {11260, true, 0}};
  for (const auto &c : a_stPasses) {
    SCOPED_TRACE(c.ulClock);
    fn_vSetClock(c.ulClock);
    // Set before the poll, because the poll itself tries to send what is queued.
    LOOP_fn_vRefuse(B, 0, !c.bLinkTakes);
    MULTI_fn_ucPollNetwork(C_ucMultiPollRace);
    EXPECT_EQ(NetLib_fn_ulCountQueuedMessages(fn_ucCars), c.ulWaiting);
  }
  fn_vPumpAll(2);
  On(A);
  EXPECT_EQ(fn_a_iDrainTypes(), (std::vector<int>{MSG_CAR_DATA, MSG_CAR_DATA, MSG_CAR_DATA}))
      << "built at 10100, 11101 and 11260";
}

TEST_F(SessionTest, TheSearchFetchesTheListAfter500MsAndRestartsAfter1000Ms) {
  fn_vStartMachine(0);
  g_stMultiSession.uwNetworkState = C_uwNetStateSearching;
  g_stMultiSession.ulQueryPeriod = 400;
  g_stMultiSession.ulDiscoveryRestart = 20000;
  // Both limits are exclusive and count from ulDiscoveryRestart. From 20000, the list is fetched
  // at 20501 and the search restarts at 21001, which clears bListFetched and moves the start to
  // 21001. Then 21400 is 399 ms in, too early, and 21502 is 501 ms in, so the list is fetched
  // again.
  struct {
    uint32_t ulClock;
    uint8_t bFetched;
    int iRestarts;
  } a_stPasses[] = {{20500, 0, 0}, {20501, 1, 0}, {20900, 1, 0}, {21001, 0, 1}, {21400, 0, 1}, {21502, 1, 1}};
  for (const auto &c : a_stPasses) {
    fn_vSetClock(c.ulClock);
    MULTI_fn_ucPollNetwork(C_ucMultiPollMenus);
    EXPECT_EQ(g_stMultiSession.bListFetched, c.bFetched) << c.ulClock;
    EXPECT_EQ(fn_iCountLogged("open get active"), c.iRestarts) << c.ulClock;
  }
  // The new period begins at the clock of the pass that restarted the search, not at the old start
  // plus 1000.
  EXPECT_EQ(g_stMultiSession.ulDiscoveryRestart, 21001u);
}

// The clock moves 50 ms with every pump, so the 400 ms of the pilot validation pass.
void fn_vClockStep() { g_ulNetWorldClock += 50; }

TEST_F(SessionTest, PilotValidationGivesWayToALowerIdAndToABadPilotAnswer) {
  fn_vStart(0);
  fn_vStartMachine(1);
  fn_vConnect(A, 0, B, 0);
  g_bInNetworkSession = 1;
  g_stMultiSession.uwNetworkState = C_uwNetStateLobby;
  g_a_stGridSlots[0].p_stRosterDriver = &g_a_stRosterDrivers[4]; // pilot 5
  LOOP_fn_vSetPumpHook(fn_vClockStep);
  // The payload is a list of pilots, and each of its bytes counts: 6 alone does not touch B's
  // pilot 5, while 6 followed by 5 does. A has id 10 and B id 20, so in a conflict it is B that
  // gives way.
  struct {
    const char *szCase;
    std::vector<uint8_t> a_ucMessage; // what A says first: type, payload
    bool bValidated;
    const char *szLine;
  } a_stCases[] = {
      {"nobody objects", {}, true, "Pilot selection validated"},
      {"another pilot", {MSG_PILOT_CHOICE, 6}, true, "Pilot selection validated"},
      {"our pilot from a lower id", {MSG_PILOT_CHOICE, 6, 5}, false, "!!!! Pilot conflict: validation canceled"},
      {"a bad-pilot answer", {MSG_BAD_PILOT_SELECTION}, false, "!!!! Validation failed"},
  };
  for (const auto &c : a_stCases) {
    On(A);
    if (!c.a_ucMessage.empty()) {
      stNetMsg st{};
      st.ucType = c.a_ucMessage[0];
      // The first byte of the case is the type, so the payload starts one place later: byte 1 goes
      // to a_ucData[0]. The length sent below leaves the type out for the same reason.
      for (size_t i = 1; i < c.a_ucMessage.size(); ++i) st.a_ucData[i - 1] = c.a_ucMessage[i];
      ASSERT_TRUE(MULTI_fn_bSendMessageTo(20, &st, static_cast<uint16_t>(c.a_ucMessage.size() - 1), 0));
      // Brings the message to B before the validation starts, so that it is already waiting when B
      // begins to listen.
      fn_vPumpAll(1);
    }
    On(B);
    // The first two cases expect the same line; without clearing, the second would pass on the log
    // of the first.
    fn_a_szLines().clear();
    EXPECT_EQ(MULTI_fn_bValidatePilotSelection(), c.bValidated) << c.szCase;
    EXPECT_TRUE(fn_bLogged(c.szLine)) << c.szCase;
    On(A);
    // Also empties A's queue, so that the first message seen in the next case is B's new
    // announcement. B announces its pilot even in the cases where the validation then fails.
    const std::vector<int> a_iSeen = fn_a_iDrainTypes();
    ASSERT_FALSE(a_iSeen.empty()) << c.szCase;
    EXPECT_EQ(a_iSeen[0], MSG_PILOT_CHOICE) << c.szCase << ": B announced its pilot";
  }
}

} // namespace
