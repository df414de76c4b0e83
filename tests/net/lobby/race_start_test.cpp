// The start of a network race: the grid every machine computes from the session's player
// ids, and the start synchronisation, run on the tests' clock (each read of the session
// code's clock moves it 1 ms, each pump of the library 1 ms) so that its waits end.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "net/multi_link.h"
#include "net/multi_start.h"
#include "net/net_dispatch.h"
#include "race/competitor.h"
#include "race/game_state.h"
#include "race/network_hook.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "tests/net/lobby/lobby_fixture.h"
#include "tests/net/twocopies/race_trace.h"

namespace {

// The machine whose clock a read gives (its offset applies); each thread of the
// two-machine test is one machine.
thread_local int t_iMachine = 0;

class RaceStartTest : public LobbyTest {
protected:
  void SetUp() override {
    LobbyTest::SetUp();
    s_p_stSelf = this;
    MULTI_fn_vSetClock(fn_ulSteppingClock);
    LOOP_fn_vSetPumpHook(fn_vPumpTick);
  }
  void TearDown() override {
    LOOP_fn_vSetPumpHook(nullptr);
    LOOP_fn_vPumpPeers(false);
    s_p_stSelf = nullptr;
    LobbyTest::TearDown();
  }
  static void fn_vPumpTick() { ++g_ulNetWorldClock; }
  // The session code's clock: this machine's time, 1 ms later at each read. While two
  // machines run in two threads, each read hands over to the other machine.
  static uint32_t fn_ulSteppingClock() {
    if (s_bTwoThreads) fn_vHandOver();
    return g_ulNetWorldClock++ + static_cast<uint32_t>(g_a_lNetClockOffset[t_iMachine]);
  }

  // Machine i in a session with the others (ids 10, 20, 30 by index; 10 is the master),
  // one player each; each other machine's description names pilot id + 3.
  void fn_vJoinSession(int i, std::initializer_list<int> a_iOthers) {
    fn_vStartMachine(i);
    for (int k : a_iOthers) {
      const uint8_t ucId = C_a_ucNetIds[k];
      fn_vAddSilent(a_p_st[i], ucId, static_cast<uint16_t>(k + 1));
      stMultiMachineDesc st{};
      std::snprintf(st.szName1, sizeof st.szName1, "P%d", ucId);
      st.ulPilot1 = static_cast<uint32_t>(k + 4);
      ASSERT_EQ(NetLib_fn_ucSetPlayerData(ucId, sizeof st, &st, 0), NetLib_C_ucOk);
    }
    On(a_p_st[i]);
    g_bInNetworkSession = 1;
    g_stMultiSession.ucMasterId = 10;
    g_stMultiSession.bFirstBuild = 1;
    g_stMultiSession.uwNetworkState = C_uwNetStateLobby;
    MULTI_fn_vBuildPlayerIdTable();
  }

  // ---- two machines in two threads, one running at a time ----
  static void fn_vHandOver() {
    std::unique_lock<std::mutex> lock(s_mutex);
    const int iOther = 1 - t_iMachine;
    if (!s_a_bRunning[iOther]) return;
    s_p_stSelf->fn_vUse(iOther);
    s_iTurn = iOther;
    s_cv.notify_all();
    s_cv.wait(lock, [] { return s_iTurn == t_iMachine; });
  }
  static void fn_vRun(int i, bool *p_bResult, uint32_t *p_ulEnd) {
    t_iMachine = i;
    {
      std::unique_lock<std::mutex> lock(s_mutex);
      s_cv.wait(lock, [i] { return s_iTurn == i; });
    }
    *p_bResult = MULTI_fn_bSynchroniseStart(C_ulMultiSynchroTimeoutMs);
    *p_ulEnd = g_ulNetWorldClock;
    std::unique_lock<std::mutex> lock(s_mutex);
    s_a_bRunning[i] = false;
    if (s_a_bRunning[1 - i]) {
      s_p_stSelf->fn_vUse(1 - i);
      s_iTurn = 1 - i;
      s_cv.notify_all();
    }
  }

  static inline RaceStartTest *s_p_stSelf = nullptr;
  static inline bool s_bTwoThreads = false;
  static inline std::mutex s_mutex;
  static inline std::condition_variable s_cv;
  static inline int s_iTurn = 0;
  static inline bool s_a_bRunning[2] = {};
};

TEST_F(RaceStartTest, EveryMachineComputesTheSameGridAndSimulatesItsShare) {
  struct {
    const char *szCase;
    int iMachines;
    int32_t lRoster;
    // Per grid slot the driving machine (index) and whether it is a human.
    std::vector<std::pair<int, bool>> a_stGrid;
  } a_stCases[] = {
      {"11 computers over 3 machines",
       3,
       14,
       {{0, true},
        {1, true},
        {2, true},
        {0, false},
        {0, false},
        {0, false},
        {0, false},
        {1, false},
        {1, false},
        {1, false},
        {1, false},
        {2, false},
        {2, false},
        {2, false}}},
      {"two machines, a roster of 8",
       2,
       8,
       {{0, true}, {1, true}, {0, false}, {0, false}, {0, false}, {1, false}, {1, false}, {1, false}}},
  };
  for (const auto &c : a_stCases) {
    for (int iLocal = 0; iLocal < c.iMachines; ++iLocal) {
      SCOPED_TRACE(std::string(c.szCase) + ", seen from machine " + std::to_string(iLocal));
      TearDown();
      SetUp();
      std::vector<int> a_iOthers;
      for (int k = 0; k < c.iMachines; ++k)
        if (k != iLocal) a_iOthers.push_back(k);
      fn_vJoinSession(iLocal, {});
      for (int k : a_iOthers) {
        const uint8_t ucId = C_a_ucNetIds[k];
        fn_vAddSilent(a_p_st[iLocal], ucId, static_cast<uint16_t>(k + 1));
        stMultiMachineDesc st{};
        st.ulPilot1 = static_cast<uint32_t>(k + 4);
        ASSERT_EQ(NetLib_fn_ucSetPlayerData(ucId, sizeof st, &st, 0), NetLib_C_ucOk);
      }
      On(a_p_st[iLocal]);
      MULTI_fn_vBuildPlayerIdTable();
      g_lNbRosterDrivers = c.lRoster;
      for (int32_t s = 0; s < c.lRoster; ++s) g_a_stGridSlots[s].p_stRosterDriver = &g_a_stRosterDrivers[s];
      // A count of competitors the menus left behind (a race of other counts) is replaced.
      g_lNbCompetitors = c.lRoster - 1;
      MULTI_fn_vDispatchPlayers();

      EXPECT_TRUE(fn_bLogged("-------> Dispatch players"));
      EXPECT_EQ(g_lNbHumans, c.iMachines);
      EXPECT_EQ(g_lNbComputerDrivers, c.lRoster - c.iMachines);
      EXPECT_EQ(g_lNbCompetitors, c.lRoster) << "every car of the grid is a competitor";
      EXPECT_EQ(g_stMultiSession.bPlayersDispatched, 1);
      ASSERT_EQ(g_stNetGrid.lNbCars, c.lRoster);
      int32_t lLocalComputers = 0;
      for (int32_t s = 0; s < c.lRoster; ++s) {
        const auto [iOwner, bHuman] = c.a_stGrid[static_cast<size_t>(s)];
        const bool bLocal = iOwner == iLocal;
        const uint8_t ucKind = bHuman ? (bLocal ? C_ucGridLocalHuman : C_ucGridRemoteHuman)
                                      : (bLocal ? C_ucGridLocalComputer : C_ucGridRemoteComputer);
        EXPECT_EQ(g_a_stGridSlots[s].ucState, ucKind) << "slot " << s;
        EXPECT_EQ(NETDISP_fn_ucCarOwner(s), C_a_ucNetIds[iOwner]) << "slot " << s;
        lLocalComputers += bLocal && !bHuman ? 1 : 0;
        const char *szWhat =
            bHuman ? (bLocal ? "joueur local" : "joueur reseau") : (bLocal ? "concurrent local" : "Concurrent reseau");
        const std::string szLine = "Pilote " + std::to_string(s) +
                                   ":  ID: " + std::to_string(g_a_stGridSlots[s].p_stRosterDriver->ulId) + " , " +
                                   szWhat;
        EXPECT_TRUE(fn_bLogged(szLine.c_str())) << szLine;
      }
      EXPECT_EQ(g_stNetGrid.a_ucKind[c.lRoster], 0) << "nothing past the roster";
      EXPECT_EQ(lLocalComputers, g_stNetGrid.a_lComputersOfMachine[iLocal]);
      // The records point at their players' slots.
      EXPECT_EQ(g_stMultiLobby.stLocal.a_p_stSlot[0], &g_a_stGridSlots[iLocal]);
      for (int32_t r = 0; r < g_stMultiLobby.lNbRemote; ++r) {
        const uint8_t ucId = g_stMultiLobby.a_stRemote[r].ucPlayerId;
        EXPECT_EQ(g_stMultiLobby.a_stRemote[r].a_p_stSlot[0], &g_a_stGridSlots[ucId / 10 - 1]) << int(ucId);
      }
    }
  }
}

// Each machine drew its computer drivers from its own seed before the dispatch; after it,
// every machine seats the same roster entries in the same computer slots, none of them a
// pilot a human player drives, none twice.
TEST_F(RaceStartTest, EveryMachineSeatsTheSameComputerDriversWhateverItDrewBefore) {
  constexpr int32_t C_lRoster = 14;
  std::vector<std::vector<uint32_t>> a_a_ulSeen;
  for (int iLocal = 0; iLocal < 3; ++iLocal) {
    SCOPED_TRACE("seen from machine " + std::to_string(iLocal));
    TearDown();
    SetUp();
    fn_vJoinSession(iLocal, {});
    for (int k = 0; k < 3; ++k) {
      if (k == iLocal) continue;
      const uint8_t ucId = C_a_ucNetIds[k];
      fn_vAddSilent(a_p_st[iLocal], ucId, static_cast<uint16_t>(k + 1));
      stMultiMachineDesc st{};
      // The other machines' players drive pilots 2, 6 and 11 by machine index.
      st.ulPilot1 = static_cast<uint32_t>(std::array<int, 3>{2, 6, 11}[static_cast<size_t>(k)]);
      ASSERT_EQ(NetLib_fn_ucSetPlayerData(ucId, sizeof st, &st, 0), NetLib_C_ucOk);
    }
    On(a_p_st[iLocal]);
    MULTI_fn_vBuildPlayerIdTable();
    g_lNbRosterDrivers = C_lRoster;
    // This machine's own draw: a different order on each, positions dealt its own way, and
    // one slot more in use past the roster's cars.
    g_a_stGridSlots[C_lRoster] = stGridSlot{&g_a_stRosterDrivers[0], 30, C_ucGridComputer, {}};
    for (int32_t s = 0; s < C_lRoster; ++s) g_a_stGridSlots[s].lGridPosition = (s + iLocal) % C_lRoster + 1;
    for (int32_t s = 0; s < C_lRoster; ++s)
      g_a_stGridSlots[s].p_stRosterDriver = &g_a_stRosterDrivers[(s * 5 + iLocal * 3) % C_lRoster];
    // This machine's player drives his pilot from the slot the menus gave him.
    g_a_stGridSlots[g_lPlayerGridSlot[0]].p_stRosterDriver =
        &g_a_stRosterDrivers[std::array<int, 3>{2, 6, 11}[iLocal] - 1];
    MULTI_fn_vDispatchPlayers();
    std::vector<uint32_t> a_ulPilots;
    for (int32_t s = 0; s < C_lRoster; ++s) {
      ASSERT_NE(g_a_stGridSlots[s].p_stRosterDriver, nullptr) << "slot " << s;
      a_ulPilots.push_back(g_a_stGridSlots[s].p_stRosterDriver->ulId);
    }
    // The humans in slots 0 to 2 (pilots 2, 6, 11), the computers without them or twice.
    EXPECT_EQ(std::vector<uint32_t>(a_ulPilots.begin(), a_ulPilots.begin() + 3), (std::vector<uint32_t>{2, 6, 11}));
    std::vector<uint32_t> a_ulSorted = a_ulPilots;
    std::sort(a_ulSorted.begin(), a_ulSorted.end());
    EXPECT_EQ(std::adjacent_find(a_ulSorted.begin(), a_ulSorted.end()), a_ulSorted.end());
    // Nothing past the race's cars; the positions 1 to 14 once each, the same on every
    // machine (a slot the menus left in use and its position are gone).
    for (int32_t s = C_lRoster; s < NB_GRID_SLOTS; ++s) EXPECT_EQ(g_a_stGridSlots[s].ucState, C_ucGridEmpty) << s;
    for (int32_t s = 0; s < C_lRoster; ++s)
      a_ulPilots.push_back(static_cast<uint32_t>(1000 + g_a_stGridSlots[s].lGridPosition));
    std::vector<uint32_t> a_ulPositions(a_ulPilots.end() - C_lRoster, a_ulPilots.end());
    std::sort(a_ulPositions.begin(), a_ulPositions.end());
    for (int32_t s = 0; s < C_lRoster; ++s) EXPECT_EQ(a_ulPositions[static_cast<size_t>(s)], 1001u + s);
    a_a_ulSeen.push_back(a_ulPilots);
  }
  ASSERT_EQ(a_a_ulSeen.size(), 3u);
  EXPECT_EQ(a_a_ulSeen[0], a_a_ulSeen[1]);
  EXPECT_EQ(a_a_ulSeen[0], a_a_ulSeen[2]);
}

TEST_F(RaceStartTest, AMasterAloneWaitsForNobodyAndStartsAfter6000Ms) {
  fn_vJoinSession(0, {});
  ASSERT_TRUE(MULTI_fn_bIsMaster());
  const uint32_t ulEntry = g_ulNetWorldClock;
  EXPECT_TRUE(MULTI_fn_bSynchroniseStart(C_ulMultiSynchroTimeoutMs));
  const uint32_t ulTook = g_ulNetWorldClock - ulEntry;
  EXPECT_GE(ulTook, 6000u);
  EXPECT_LE(ulTook, 6100u);
  EXPECT_EQ(g_stMultiSession.uwNetworkState, C_uwNetStateRacing);
  EXPECT_TRUE(fn_bLogged("-------> Nombre d'accuse recu: 0"));
  EXPECT_TRUE(fn_bLogged("-------> Master synchro OK, waiting Start date..."));
  for (const std::string &sz : fn_a_szLines()) {
    EXPECT_EQ(sz.find("Start date OK"), std::string::npos) << sz;
    EXPECT_EQ(sz.find("Latence du joueur"), std::string::npos) << sz;
  }
  // The session time counts from the start date, which is now.
  EXPECT_LE(MULTI_fn_ulGetSessionTime(), 2u);
}

// With the network trace on, the end of each start synchronisation is noted with whether
// the start date was reached, the session time's base and the steady clock, which every
// program of the computer shares: two machines' start instants can be compared.
TEST_F(RaceStartTest, TheNetworkTraceNotesTheStartInstantOnTheSteadyClock) {
  fn_vJoinSession(0, {});
  fn_vNetTraceOn();
  const auto fn_llSteadyUs = [] {
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  };
  const long long llBefore = fn_llSteadyUs();
  EXPECT_TRUE(MULTI_fn_bSynchroniseStart(C_ulMultiSynchroTimeoutMs));
  const long long llAfter = fn_llSteadyUs();
  const std::vector<std::string> a_sz = fn_a_szLinesStarting("NETSTART");
  ASSERT_EQ(a_sz.size(), 1u);
  int iReached = -1;
  unsigned uBase = 0;
  long long llAt = 0;
  ASSERT_EQ(std::sscanf(a_sz[0].c_str(), "NETSTART %d %u %lld", &iReached, &uBase, &llAt), 3) << a_sz[0];
  EXPECT_EQ(iReached, 1);
  EXPECT_EQ(uBase, g_stMultiSession.ulTimeBase);
  EXPECT_GE(llAt, llBefore);
  EXPECT_LE(llAt, llAfter);
  // A slave that hears nothing notes a start that was not reached.
  g_stMultiSession.ucMasterId = 30;
  EXPECT_FALSE(MULTI_fn_bSynchroniseStart(C_ulMultiSynchroTimeoutMs));
  const std::vector<std::string> a_szAll = fn_a_szLinesStarting("NETSTART");
  ASSERT_EQ(a_szAll.size(), 2u);
  EXPECT_EQ(a_szAll[1].rfind("NETSTART 0 ", 0), 0u) << a_szAll[1];
  const nettrace::stTrace st = nettrace::fn_stReadFile("Log/User 2.log");
  EXPECT_EQ(st.iStarts, 2) << "the trace file holds them too";
  EXPECT_FALSE(st.bReached);
}

TEST_F(RaceStartTest, ASlaveMissingTheMastersMessagesGivesUpAfterItsTimeOutAndStillRaces) {
  struct {
    const char *szCase;
    bool bSynchroSent;
    const char *szFailure;
  } a_stCases[] = {
      {"no synchronisation message", false, "!!!!!!!! Slave synchro failed"},
      {"the start date lost", true, "!!!!!!!! Slave synchro Failed"},
  };
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(c.szCase);
    TearDown();
    SetUp();
    fn_vStart(0);
    fn_vStartMachine(1);
    fn_vConnect(A, 0, B, 0);
    g_bInNetworkSession = 1;
    g_stMultiSession.ucMasterId = 10;
    g_stMultiSession.bFirstBuild = 1;
    g_stMultiSession.uwNetworkState = C_uwNetStateLobby;
    MULTI_fn_vBuildPlayerIdTable();
    if (c.bSynchroSent) {
      On(A);
      stNetMsg st = fn_stMessage(MSG_TIME_SYNCHRO);
      ASSERT_TRUE(MULTI_fn_bSendMessageTo(20, &st, 0, 0));
      fn_vPumpAll(2);
      On(B);
    }
    g_stMultiSession.bClocksAgree = 1; // as a race before may have left it
    const uint32_t ulEntry = g_ulNetWorldClock;
    EXPECT_FALSE(MULTI_fn_bSynchroniseStart(C_ulMultiSynchroTimeoutMs));
    const uint32_t ulTook = g_ulNetWorldClock - ulEntry;
    EXPECT_EQ(g_stMultiSession.bClocksAgree, 0) << "its session time may not be the master's";
    EXPECT_GE(ulTook, 20000u);
    EXPECT_LE(ulTook, 20010u);
    EXPECT_EQ(g_stMultiSession.uwNetworkState, C_uwNetStateRacing);
    EXPECT_EQ(g_stMultiSession.bSynchroReceived, 0);
    EXPECT_TRUE(fn_bLogged(c.szFailure));
    EXPECT_EQ(fn_bLogged("Acknowledgement sent"), c.bSynchroSent);
    fn_vPumpAll(2);
    On(A);
    const std::vector<int> a_iTypes = fn_a_iDrainTypes();
    EXPECT_EQ(std::count(a_iTypes.begin(), a_iTypes.end(), MSG_TIME_SYNCHRO_ACK), c.bSynchroSent ? 1 : 0);
  }
}

// A machine waiting in its start synchronisation for another that is still in the menus
// keeps telling it that it is there: the other's menus eject a machine silent for 3 s.
TEST_F(RaceStartTest, AMachineWaitingInItsStartSynchronisationSendsPresenceEverySecond) {
  struct {
    const char *szCase;
    int iLocal;
  } a_stCases[] = {{"the master waiting for acknowledgements", 0}, {"a slave waiting for the master", 1}};
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(c.szCase);
    TearDown();
    SetUp();
    fn_vStart(1 - c.iLocal);
    fn_vStartMachine(c.iLocal);
    fn_vConnect(A, 0, B, 0);
    fn_vUse(c.iLocal);
    g_bInNetworkSession = 1;
    g_stMultiSession.ucMasterId = 10;
    g_stMultiSession.bFirstBuild = 1;
    g_stMultiSession.uwNetworkState = C_uwNetStateLobby;
    MULTI_fn_vBuildPlayerIdTable();
    ASSERT_EQ(MULTI_fn_bIsMaster(), c.iLocal == 0);
    EXPECT_FALSE(MULTI_fn_bSynchroniseStart(C_ulMultiSynchroTimeoutMs));
    fn_vPumpAll(2);
    On(c.iLocal == 0 ? B : A);
    const std::vector<int> a_iTypes = fn_a_iDrainTypes();
    // 20 s of waiting: a message at least every second, give or take the first and the
    // last (the master's repeated synchronisation tells it as well as a presence).
    const auto lPresences = std::count(a_iTypes.begin(), a_iTypes.end(), MSG_PRESENCE);
    const auto lSynchros = std::count(a_iTypes.begin(), a_iTypes.end(), MSG_TIME_SYNCHRO);
    EXPECT_GE(lPresences + lSynchros, 18);
    EXPECT_LE(lPresences, 20);
    if (c.iLocal == 1) { EXPECT_EQ(lSynchros, 0); }
  }
}

TEST_F(RaceStartTest, TwoMachinesAgreeAStartDateEachInItsOwnClockAndStartTogether) {
  // B's clock runs 250000 ms ahead of A's.
  g_a_lNetClockOffset[1] = 250000;
  fn_vStart(0);
  fn_vStart(1);
  fn_vConnect(A, 0, B, 0);
  for (int i : {0, 1}) {
    fn_vUse(i);
    ASSERT_EQ(NetLib_fn_ucSetMaxPlayers(C_lMultiNbSlots), NetLib_C_ucOk);
    g_stMultiSession.bNetLibUp = 1;
    g_stMultiSession.bLinkOpen = 1;
    g_bInNetworkSession = 1;
    g_stMultiSession.ucMasterId = 10;
    g_stMultiSession.bFirstBuild = 1;
    g_stMultiSession.uwNetworkState = C_uwNetStateLobby;
    t_iMachine = i;
    MULTI_fn_vBuildPlayerIdTable();
  }
  t_iMachine = 0;
  LOOP_fn_vPumpPeers(true);
  fn_vUse(0);
  s_iTurn = 0;
  s_a_bRunning[0] = s_a_bRunning[1] = true;
  s_bTwoThreads = true;
  bool a_bResult[2] = {};
  uint32_t a_ulEnd[2] = {};
  std::thread thA(fn_vRun, 0, &a_bResult[0], &a_ulEnd[0]);
  std::thread thB(fn_vRun, 1, &a_bResult[1], &a_ulEnd[1]);
  thA.join();
  thB.join();
  s_bTwoThreads = false;

  EXPECT_TRUE(a_bResult[0]);
  EXPECT_TRUE(a_bResult[1]);
  // Both started within a few ms of each other on the one world clock.
  const int32_t lApart = static_cast<int32_t>(a_ulEnd[1] - a_ulEnd[0]);
  EXPECT_LE(std::abs(lApart), 5) << a_ulEnd[0] << " " << a_ulEnd[1];
  fn_vUse(0);
  const uint32_t ulBaseA = g_stMultiSession.ulTimeBase;
  EXPECT_EQ(g_stMultiSession.uwNetworkState, C_uwNetStateRacing);
  EXPECT_EQ(g_stMultiSession.bClocksAgree, 1) << "the cars' records are aged by the session times";
  EXPECT_TRUE(fn_bLogged("-------> Nombre d'accuse recu: 1"));
  EXPECT_TRUE(fn_bLogged("Start date OK for 20"));
  EXPECT_TRUE(fn_bLogged("-------> Slave synchro OK, waiting start date..."));
  // The latency the library measured to B is kept in B's slot and logged.
  uint16_t uwReplies = 0;
  const int32_t lLatency = NetLib_fn_lGetPlayerLatency(20, &uwReplies);
  EXPECT_GE(uwReplies, 30);
  EXPECT_EQ(g_stMultiSession.a_lLatency[1], lLatency);
  EXPECT_TRUE(fn_bLogged(
      ("Latence du joueur 20 : " + std::to_string(lLatency) + " and " + std::to_string(uwReplies) + " replies")
          .c_str()));
  fn_vUse(1);
  const uint32_t ulBaseB = g_stMultiSession.ulTimeBase;
  EXPECT_EQ(g_stMultiSession.uwNetworkState, C_uwNetStateRacing);
  EXPECT_EQ(g_stMultiSession.bClocksAgree, 1);
  // The same instant in each machine's own clock (the library's conversion is good to 1 ms).
  const int32_t lError = static_cast<int32_t>(ulBaseB - (ulBaseA + 250000u));
  EXPECT_LE(std::abs(lError), 1) << ulBaseA << " " << ulBaseB;
  // Each returned at its start date by its own clock (give or take the other machine's
  // clock reads in between).
  EXPECT_LE(a_ulEnd[0] - ulBaseA, 5u);
  EXPECT_LE(a_ulEnd[1] + 250000u - ulBaseB, 5u);
  // Each has heard the other as of the start date: the seconds of the start wait, when
  // nobody sends, do not count as the other's silence at the first race pass.
  for (int i : {0, 1}) {
    fn_vUse(i);
    const uint32_t ulBase = g_stMultiSession.ulTimeBase;
    for (int32_t lSlot : {0, 1}) {
      const int32_t lBefore = static_cast<int32_t>(ulBase - g_stMultiSession.a_ulLastMessage[lSlot]);
      EXPECT_LE(std::abs(lBefore), 5) << "machine " << i << " slot " << lSlot;
    }
  }
}

// The master's first synchronisation, the slave's first acknowledgement, or the first
// start date is lost on the way: it goes out again (the synchronisation until
// acknowledged, the start date until the library acknowledged it), and both machines
// start together, well before the time-out. The same with one packet in twenty of every
// kind lost, five times.
TEST_F(RaceStartTest, ALostSynchronisationAcknowledgementOrStartDateIsMadeGoodAndTheStartStaysTogether) {
  static int s_iLost;
  static uint8_t s_ucLostType;
  static uint32_t s_ulRandom;
  // Type 0: one packet in twenty of every kind lost, drawn from the seed.
  struct stCase {
    uint8_t ucType;
    uint32_t ulSeed;
  };
  const stCase a_stCases[] = {
      {MSG_TIME_SYNCHRO, 0}, {MSG_TIME_SYNCHRO_ACK, 0}, {MSG_START, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}};
  for (const stCase &c : a_stCases) {
    SCOPED_TRACE(std::to_string(c.ucType) + " " + std::to_string(c.ulSeed));
    TearDown();
    SetUp();
    s_iLost = 0;
    s_ucLostType = c.ucType;
    s_ulRandom = c.ulSeed;
    LOOP_fn_vSetLoss([](const std::vector<uint8_t> &a_uc) {
      if (s_ucLostType == 0) {
        s_ulRandom = s_ulRandom * 1103515245u + 12345u;
        const bool bLost = (s_ulRandom >> 16) % 20 == 0;
        s_iLost += bLost ? 1 : 0;
        return bLost;
      }
      const bool bType =
          a_uc.size() >= 17 && NetLib_fn_ucCode(a_uc.data()) == NetLib_C_ucCodeUser && a_uc[16] == s_ucLostType;
      return bType && s_iLost++ == 0;
    });
    fn_vStart(0);
    fn_vStart(1);
    fn_vConnect(A, 0, B, 0);
    for (int i : {0, 1}) {
      fn_vUse(i);
      ASSERT_EQ(NetLib_fn_ucSetMaxPlayers(C_lMultiNbSlots), NetLib_C_ucOk);
      g_stMultiSession.bNetLibUp = 1;
      g_stMultiSession.bLinkOpen = 1;
      g_bInNetworkSession = 1;
      g_stMultiSession.ucMasterId = 10;
      g_stMultiSession.bFirstBuild = 1;
      g_stMultiSession.uwNetworkState = C_uwNetStateLobby;
      t_iMachine = i;
      MULTI_fn_vBuildPlayerIdTable();
    }
    t_iMachine = 0;
    LOOP_fn_vPumpPeers(true);
    fn_vUse(0);
    const uint32_t ulFrom = g_ulNetWorldClock;
    s_iTurn = 0;
    s_a_bRunning[0] = s_a_bRunning[1] = true;
    s_bTwoThreads = true;
    bool a_bResult[2] = {};
    uint32_t a_ulEnd[2] = {};
    std::thread thA(fn_vRun, 0, &a_bResult[0], &a_ulEnd[0]);
    std::thread thB(fn_vRun, 1, &a_bResult[1], &a_ulEnd[1]);
    thA.join();
    thB.join();
    s_bTwoThreads = false;
    if (c.ucType != 0) {
      EXPECT_GE(s_iLost, 2) << "the message went out more than once";
    } else {
      EXPECT_GT(s_iLost, 0) << "packets were lost";
    }
    EXPECT_TRUE(a_bResult[0]);
    EXPECT_TRUE(a_bResult[1]);
    const int32_t lApart = static_cast<int32_t>(a_ulEnd[1] - a_ulEnd[0]);
    EXPECT_LE(std::abs(lApart), 5) << a_ulEnd[0] << " " << a_ulEnd[1];
    EXPECT_LT(a_ulEnd[0] - ulFrom, C_ulMultiSynchroTimeoutMs) << "no wait for the whole time-out";
    fn_vUse(0);
    EXPECT_TRUE(fn_bLogged("-------> Nombre d'accuse recu: 1"));
    EXPECT_FALSE(fn_bLogged("!!!!!!!! Master synchro failed"));
  }
}

} // namespace

namespace {

TEST_F(RaceStartTest, TheRaceSetUpDispatchesWhileNetLibIsUpAndSynchronisesOnlyInASession) {
  struct {
    int32_t bNetLibUp;
    uint8_t bInSession;
  } a_stCases[] = {{0, 0}, {1, 0}, {1, 1}};
  for (const auto &c : a_stCases) {
    SCOPED_TRACE(std::to_string(c.bNetLibUp) + " " + std::to_string(c.bInSession));
    TearDown();
    SetUp();
    fn_vJoinSession(0, {});
    g_lNbRosterDrivers = 4;
    g_bNetLibUp = c.bNetLibUp;
    g_bInNetworkSession = c.bInSession;
    MULTI_fn_vDispatchPlayersForRace();
    EXPECT_EQ(g_stMultiSession.bPlayersDispatched, c.bNetLibUp);
    EXPECT_EQ(fn_bLogged("-------> Dispatch players"), c.bNetLibUp != 0);
    const uint32_t ulEntry = g_ulNetWorldClock;
    MULTI_fn_vSynchroniseStartForRace();
    EXPECT_EQ(g_stMultiSession.uwNetworkState, c.bInSession ? C_uwNetStateRacing : C_uwNetStateLobby);
    EXPECT_EQ(fn_bLogged("-------> Master synchro OK, waiting Start date..."), c.bInSession != 0);
    EXPECT_EQ(g_ulNetWorldClock - ulEntry >= C_ulMultiStartDelayMs, c.bInSession != 0);
    g_bNetLibUp = 0;
  }
}

} // namespace
