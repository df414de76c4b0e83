// Two machines meet in the lobby over the loopback transport: A creates a session, B
// finds and joins it; both build both machines' records; A's settings reach B; the ready
// protocol ends in GO; when the master leaves, B takes over.
#include "race/game_state.h"
#include "race/race_circuits.h"
#include "race/race_options.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "core/shell.h"
#include "menus/menu_engine.h"
#include "menus/menu_kinds.h"
#include "tests/net/lobby/lobby_fixture.h"

namespace {

class TwoMachinesTest : public LobbyTest {
protected:
  // A creates a session; B searches as the network page does, lists A's session and
  // joins it; both poll three times.
  void fn_vMeet() {
    fn_vSetClock(5000);
    fn_vStartMachine(0);
    fn_vStartMachine(1);
    LOOP_fn_vLink(A, 0, B, 0);

    fn_vUse(0);
    g_stMultiPages.p_stPlayerList = &m_a_stLists[0];
    ASSERT_TRUE(MULTI_fn_bConnect(1));
    EXPECT_TRUE(MULTI_fn_bIsMaster());
    EXPECT_EQ(g_stMultiSession.uwNetworkState, C_uwNetStateLobby);
    EXPECT_TRUE(fn_bLogged("Creation session OK with ID 10"));

    fn_vUse(1);
    g_stMultiPages.p_stSessionList = &m_a_stLists[1];
    g_stMultiPages.p_stPlayerList = &m_a_stLists[2];
    g_stMultiSession.uwNetworkState = C_uwNetStateSearching;
    ASSERT_EQ(NetLib_fn_ucStartSessionDiscovery(8, 400, C_ucMultiDiscoveryQuery), NetLib_C_ucOk);
    for (int k = 0; k < 20 && MULTI_fn_uwGetSessionList() == 0; ++k) {
      fn_vPumpAll(1);
      fn_vUse(1);
    }
    ASSERT_EQ(g_stMultiSession.uwNbListedSessions, 1);
    EXPECT_STREQ(g_stMultiSession.a_stSessionList[0].szName, "PILOTE01");
    LOOP_fn_vPumpPeers(true);
    ASSERT_TRUE(MULTI_fn_bConnect(0));
    LOOP_fn_vPumpPeers(false);
    EXPECT_FALSE(MULTI_fn_bIsMaster());
    EXPECT_EQ(g_stMultiSession.ucMasterId, 10);
    fn_vPoll(3);
  }
  // Polls both machines' menus n times (B reads what A sent and the other way round).
  void fn_vPoll(int n) {
    for (int k = 0; k < n; ++k)
      for (int i : {0, 1}) {
        fn_vUse(i);
        MULTI_fn_ucPollNetwork(C_ucMultiPollMenus);
      }
  }
};

TEST_F(TwoMachinesTest, ACreatedSessionIsJoinedAndTheMastersSettingsReachTheJoiner) {
  ASSERT_NO_FATAL_FAILURE(fn_vMeet());

  // Both machines: the table [10, 20], the other machine's record, the humans in id
  // order in grid slots 0 and 1, two humans. The pilots (3 and 4 by their table slots)
  // are those of the descriptions as the race dispatch reads them again.
  for (int i : {0, 1}) {
    fn_vUse(i);
    MULTI_fn_vRebuildMachines();
    SCOPED_TRACE(i == 0 ? "A" : "B");
    EXPECT_EQ(g_stMultiSession.a_ucPlayerIds[0], 10);
    EXPECT_EQ(g_stMultiSession.a_ucPlayerIds[1], 20);
    EXPECT_EQ(g_stMultiSession.a_ucPlayerIds[2], C_ucMultiNoId);
    EXPECT_EQ(g_stMultiLobby.stLocal.ucPlayerId, i == 0 ? 10 : 20);
    ASSERT_EQ(g_stMultiLobby.lNbRemote, 1);
    EXPECT_EQ(g_stMultiLobby.a_stRemote[0].ucPlayerId, i == 0 ? 20 : 10);
    EXPECT_EQ(g_lPlayerGridSlot[0], i);
    for (int s : {0, 1}) {
      ASSERT_NE(g_a_stGridSlots[s].p_stRosterDriver, nullptr);
      EXPECT_EQ(g_a_stGridSlots[s].p_stRosterDriver->ulId, 3u + s);
      EXPECT_STREQ(g_a_stGridSlots[s].szName, "PILOTE01");
    }
    EXPECT_EQ(g_lNbHumans, 2);
    EXPECT_EQ(g_bInNetworkSession, 1);
  }

  // A picks the third circuit and rain; B's next poll adopts them.
  fn_vUse(0);
  g_a_p_stRaceCircuits[0] = &g_a_stCircuitDesc[2];
  g_stRaceOptions.ucWeatherOption = 2;
  fn_vPoll(2);
  fn_vUse(1);
  EXPECT_TRUE(fn_bLogged("Mise a jour des settings"));
  ASSERT_NE(g_a_p_stRaceCircuits[0], nullptr);
  EXPECT_EQ(g_a_p_stRaceCircuits[0]->lId, 9);
  EXPECT_EQ(g_stRaceOptions.ucWeatherOption, 2);

  // B is ready; A presses GO: everybody is ready, GO reaches B.
  MULTI_fn_vPressGo();
  fn_vPoll(1);
  fn_vUse(0);
  EXPECT_EQ(g_stMultiSession.a_lReady[1], 1);
  fn_a_szLines().clear();
  MULTI_fn_vPressGo();
  EXPECT_TRUE(fn_bLogged("----> Master says: Start race !!!"));
  fn_vPoll(1);
  EXPECT_TRUE(fn_bLogged("----> GOOOOOOOOO"));

  // The master drops everybody and leaves: B hears nothing more from it, ejects it
  // after 3000 ms of silence and is its own master.
  fn_vUse(0);
  EXPECT_EQ(g_ucRaceMode & 4, 4);
  MULTI_fn_vLeaveSession();
  EXPECT_EQ(g_stMultiSession.uwNetworkState, C_uwNetStateNoSession);
  EXPECT_EQ(g_ucRaceMode & 4, 0) << "the next race alone is not a network race";
  EXPECT_EQ(g_bInNetworkSession, 0);
  fn_vUse(1);
  MULTI_fn_ucPollNetwork(C_ucMultiPollMenus);
  EXPECT_EQ(g_stMultiSession.a_ucPlayerIds[0], 10) << "still there within 3000 ms";
  fn_vSetClock(5000 + 3001);
  MULTI_fn_ucPollNetwork(C_ucMultiPollMenus);
  EXPECT_TRUE(fn_bLogged("Loose connexion with player 10"));
  EXPECT_TRUE(fn_bLogged("The new master is 20"));
  EXPECT_TRUE(MULTI_fn_bIsMaster());
  EXPECT_EQ(g_stMultiSession.a_ucPlayerIds[0], 20);
  EXPECT_EQ(g_stMultiSession.a_ucPlayerIds[1], C_ucMultiNoId);
  EXPECT_EQ(g_stMultiLobby.lNbRemote, 0);
}

// The ready protocol through a link that loses the first READY and the first GO: each is
// sent again until acknowledged, reaches the other once more, and then is no longer sent.
TEST_F(TwoMachinesTest, ALostReadyOrGoIsSentAgainUntilAcknowledged) {
  ASSERT_NO_FATAL_FAILURE(fn_vMeet());
  static uint8_t s_a_ucLost[2];
  s_a_ucLost[0] = s_a_ucLost[1] = 0;
  LOOP_fn_vSetLoss([](const std::vector<uint8_t> &a_uc) {
    if (a_uc.size() < 17 || NetLib_fn_ucCode(a_uc.data()) != NetLib_C_ucCodeUser) return false;
    const int i = a_uc[16] == MSG_READY ? 0 : (a_uc[16] == MSG_GO ? 1 : -1);
    return i >= 0 && s_a_ucLost[i]++ == 0;
  });
  auto fn_lSent = [](uint8_t ucType) {
    int n = 0;
    for (const stLoopSent &st : LOOP_fn_a_stSent())
      n += st.a_ucPacket.size() >= 17 && NetLib_fn_ucCode(st.a_ucPacket.data()) == NetLib_C_ucCodeUser &&
           st.a_ucPacket[16] == ucType;
    return n;
  };
  fn_vUse(1);
  MULTI_fn_vPressGo();
  fn_vPoll(2);
  fn_vUse(0);
  EXPECT_EQ(g_stMultiSession.a_lReady[1], 0) << "the first READY was lost";
  fn_vSetClock(g_ulNetWorldClock + 300);
  fn_vPoll(3); // the repeat is queued on one pump and leaves on the next
  fn_vUse(0);
  EXPECT_EQ(g_stMultiSession.a_lReady[1], 1);
  MULTI_fn_vPressGo();
  EXPECT_TRUE(fn_bLogged("----> Master says: Start race !!!"));
  fn_a_szLines().clear();
  fn_vPoll(2);
  EXPECT_FALSE(fn_bLogged("----> GOOOOOOOOO")) << "the first GO was lost";
  fn_vSetClock(g_ulNetWorldClock + 300);
  fn_vPoll(3); // the repeat is queued on one pump and leaves on the next
  EXPECT_TRUE(fn_bLogged("----> GOOOOOOOOO"));
  // Both acknowledged (the acknowledgements back within three pumps): later periods send
  // nothing more.
  fn_vPoll(3);
  const int lReady = fn_lSent(MSG_READY), lGo = fn_lSent(MSG_GO);
  EXPECT_EQ(lReady, 2);
  EXPECT_EQ(lGo, 2);
  fn_vSetClock(g_ulNetWorldClock + 600);
  fn_vPoll(3);
  EXPECT_EQ(fn_lSent(MSG_READY), lReady);
  EXPECT_EQ(fn_lSent(MSG_GO), lGo);
}
} // namespace

namespace {

// A machine's players get default pilots from their table slot (ids slot + 3 and + 4): a
// roster whose ids do not hold them (the sample roster counts from 1000) gives the
// entries of that rank instead, so no player goes to the race without a pilot.
TEST_F(LobbyTest, DefaultPilotsComeFromTheRosterWhateverItsIds) {
  struct stCase {
    uint32_t ulFirstId;
    uint32_t ulWant;
  };
  for (const stCase &c : {stCase{1, 3}, stCase{1000, 1003}}) {
    SCOPED_TRACE(c.ulFirstId);
    for (int32_t i = 0; i < g_lNbRosterDrivers; ++i)
      g_a_stRosterDrivers[i].ulId = c.ulFirstId + static_cast<uint32_t>(i);
    g_a_stGridSlots[0].p_stRosterDriver = nullptr;
    fn_vStartMachine(0);
    g_stMultiPages.p_stPlayerList = &m_a_stLists[0];
    ASSERT_TRUE(MULTI_fn_bConnect(1));
    ASSERT_NE(g_a_stGridSlots[0].p_stRosterDriver, nullptr);
    EXPECT_EQ(g_a_stGridSlots[0].p_stRosterDriver->ulId, c.ulWant);
    MULTI_fn_vLeaveSession();
    TearDown();
    SetUp();
  }
}

} // namespace

namespace {

// A machine that went unpolled for seconds (a page or a race loading) finds the other's
// presence messages waiting: it takes them as heard and keeps the other, in the menus and
// in a race; a player who really fell silent is still ejected after 3000 ms.
TEST_F(TwoMachinesTest, AMachineBackFromALongPassHearsWhatWaitedBeforeJudgingSilence) {
  for (uint8_t ucMode : {C_ucMultiPollMenus, C_ucMultiPollRace}) {
    SCOPED_TRACE(ucMode == C_ucMultiPollMenus ? "menus" : "race");
    TearDown();
    SetUp();
    fn_vSetClock(5000);
    fn_vStartMachine(0);
    fn_vStartMachine(1);
    fn_vConnect(A, 0, B, 0);
    for (int i : {0, 1}) {
      fn_vUse(i);
      g_bInNetworkSession = 1;
      g_stMultiSession.ucMasterId = 10;
      g_stMultiSession.bFirstBuild = 1;
      g_stMultiSession.uwNetworkState = C_uwNetStateLobby;
      MULTI_fn_vBuildPlayerIdTable();
      MULTI_fn_vEnterRaceState();
      if (ucMode == C_ucMultiPollMenus) g_stMultiSession.uwNetworkState = C_uwNetStateLobby;
    }
    fn_vUse(0);
    ASSERT_EQ(g_stMultiSession.a_ucPlayerIds[1], 20);
    // B keeps talking every 1001 ms while A does not poll for 4004 ms.
    for (uint32_t ulAt = 6001; ulAt <= 9004; ulAt += 1001) {
      fn_vSetClock(ulAt);
      fn_vUse(1);
      MULTI_fn_vSendPresence();
      fn_vPumpAll(1);
    }
    fn_vUse(0);
    MULTI_fn_ucPollNetwork(ucMode);
    EXPECT_FALSE(fn_bLogged("Loose connexion with player 20"));
    EXPECT_EQ(g_stMultiSession.a_ucPlayerIds[1], 20);
    // Then B falls silent (a race pass reads one message: the rest of what waited goes
    // first): 3001 ms after A last heard it, it is gone.
    for (int k = 0; k < 4; ++k) MULTI_fn_ucPollNetwork(ucMode);
    fn_vSetClock(9004 + 3001);
    MULTI_fn_ucPollNetwork(ucMode);
    EXPECT_TRUE(fn_bLogged("Loose connexion with player 20"));
    EXPECT_EQ(g_stMultiSession.a_ucPlayerIds[1], C_ucMultiNoId);
  }
}

} // namespace

namespace {

// The lines of a list: "key=text" each.
std::vector<std::string> fn_a_szListLines(const stMenuListBoxObject &st) {
  std::vector<std::string> a_sz;
  for (int32_t i = 0; i < st.lNbLines; ++i)
    a_sz.push_back(std::string(st.a_p_stLine[i]->szKey) + "=" +
                   (st.a_p_stLine[i]->szText ? st.a_p_stLine[i]->szText : ""));
  return a_sz;
}

// Lists whose lines the menus' memory holds, as the pages' lists do.
class ShownListsTest : public TwoMachinesTest {
protected:
  void SetUp() override {
    TwoMachinesTest::SetUp();
    Menu_fn_vCreateMemoryBlocks();
    MEM_fn_vResetBlock(&g_stMenuListBlock);
    for (auto &st : m_a_stShown) st.eKind = eMenuKindListBox;
  }
  void TearDown() override {
    TwoMachinesTest::TearDown();
    MEM_fn_vResetBlock(&g_stMenuListBlock);
  }
  // A's and C's player lists, B's session list and player list.
  stMenuListBoxObject m_a_stShown[4]{};
};

// The trace's form of list lines "key=text".
std::string fn_szTraced(const std::string &szWhat, std::vector<std::string> a_sz) {
  std::string sz = szWhat + " list:";
  for (size_t i = 0; i < a_sz.size(); ++i) sz += (i > 0 ? ", " : " ") + a_sz[i].replace(a_sz[i].find('='), 1, " ");
  return sz;
}

// A and C each create a session; B searches as the network page does: its session list
// shows both sessions in the order of their ids. B chooses the second line, a new search
// result keeps that choice, and CONNECT joins that session. Then each of the two machines
// of that session shows both players on its players page, line by line in the order of
// the player id table, with the trace naming the lines.
TEST_F(ShownListsTest, TheSearchListsTheSessionsFoundAndEachMachineListsBothPlayers) {
  fn_vSetClock(5000);
  for (int i : {0, 1, 2}) fn_vStartMachine(i);
  LOOP_fn_vLink(A, 0, B, 0);
  LOOP_fn_vLink(C, 0, B, 1);
  for (int i : {0, 2}) {
    fn_vUse(i);
    g_stMultiPages.p_stPlayerList = &m_a_stShown[i];
    ASSERT_TRUE(MULTI_fn_bConnect(1));
  }
  fn_vUse(1);
  g_stMultiPages.p_stSessionList = &m_a_stShown[1];
  g_stMultiSession.uwNetworkState = C_uwNetStateSearching;
  ASSERT_EQ(NetLib_fn_ucStartSessionDiscovery(8, 400, C_ucMultiDiscoveryQuery), NetLib_C_ucOk);
  for (int k = 0; k < 40 && MULTI_fn_uwGetSessionList() < 2; ++k) {
    fn_vPumpAll(1);
    fn_vUse(1);
  }
  ASSERT_EQ(g_stMultiSession.uwNbListedSessions, 2);
  const std::string szFirst = std::to_string(g_stMultiSession.a_stSessionList[0].ucSessionId);
  const std::string szSecond = std::to_string(g_stMultiSession.a_stSessionList[1].ucSessionId);
  EXPECT_LT(g_stMultiSession.a_stSessionList[0].ucSessionId, g_stMultiSession.a_stSessionList[1].ucSessionId);
  fn_a_szLines().clear();
  MULTI_fn_ucPollNetwork(C_ucMultiPollMenus);
  EXPECT_EQ(fn_a_szListLines(m_a_stShown[1]),
            (std::vector<std::string>{szFirst + "=PILOTE01", szSecond + "=PILOTE01"}));
  EXPECT_EQ(fn_a_szLinesStarting("Session list:"),
            (std::vector<std::string>{fn_szTraced("Session", fn_a_szListLines(m_a_stShown[1]))}));
  // Filled once: a poll that finds the same sessions leaves the list as it is.
  Menu_fn_vSelectListLine(&m_a_stShown[1], 1);
  MULTI_fn_ucPollNetwork(C_ucMultiPollMenus);
  EXPECT_EQ(fn_a_szLinesStarting("Session list:").size(), 1u);
  // A search result without the first session: the chosen line follows its session.
  g_stMultiSession.a_stSessionList[0] = g_stMultiSession.a_stSessionList[1];
  g_stMultiSession.uwNbListedSessions = 1;
  MULTI_fn_ucPollNetwork(C_ucMultiPollMenus);
  EXPECT_EQ(fn_a_szListLines(m_a_stShown[1]), (std::vector<std::string>{szSecond + "=PILOTE01"}));
  EXPECT_EQ(m_a_stShown[1].lCurrent, 0);
  // Both again: the chosen session is the second line again, and CONNECT joins it.
  for (int k = 0; k < 40 && MULTI_fn_uwGetSessionList() < 2; ++k) {
    fn_vPumpAll(1);
    fn_vUse(1);
  }
  MULTI_fn_ucPollNetwork(C_ucMultiPollMenus);
  ASSERT_EQ(m_a_stShown[1].lNbLines, 2);
  EXPECT_EQ(m_a_stShown[1].lCurrent, 1);
  g_stMultiPages.p_stPlayerList = &m_a_stShown[3];
  LOOP_fn_vPumpPeers(true);
  ASSERT_TRUE(MULTI_fn_bConnect(0));
  LOOP_fn_vPumpPeers(false);
  const int iHost = szSecond == std::to_string(C_a_ucNetIds[0]) ? 0 : 2;
  EXPECT_EQ(std::to_string(g_stMultiSession.ucMasterId), szSecond);
  EXPECT_EQ(std::to_string(C_a_ucNetIds[iHost]), szSecond);
  // Both machines of the session show both players.
  for (int k = 0; k < 3; ++k)
    for (int i : {iHost, 1}) {
      fn_vUse(i);
      MULTI_fn_ucPollNetwork(C_ucMultiPollMenus);
    }
  const std::string szHost = std::to_string(C_a_ucNetIds[iHost]), szB = std::to_string(C_a_ucNetIds[1]);
  const std::vector<std::string> a_szBoth = C_a_ucNetIds[iHost] < C_a_ucNetIds[1]
                                                ? std::vector<std::string>{szHost + "=PILOTE01", szB + "=PILOTE01"}
                                                : std::vector<std::string>{szB + "=PILOTE01", szHost + "=PILOTE01"};
  EXPECT_EQ(fn_a_szListLines(m_a_stShown[iHost]), a_szBoth) << "host";
  EXPECT_EQ(fn_a_szListLines(m_a_stShown[3]), a_szBoth) << "B";
  const std::vector<std::string> a_szTrace = fn_a_szLinesStarting("Player list:");
  ASSERT_FALSE(a_szTrace.empty());
  EXPECT_EQ(a_szTrace.back(), fn_szTraced("Player", a_szBoth));
}

} // namespace
