// Two machines race each other over the loopback transport: the grid both dispatch gives
// each machine's own cars local drivers and the other machine's cars none, and the car
// records one machine's race poll sends move its cars on the other machine at the next
// race frame. Each machine has its own competitors, cars and car-exchange tables.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "race/classification.h"
#include "race/timing.h"
#include "net/net_trace.h"
#include "tests/net/lobby/race_cars_fixture.h"
#include "tests/net/twocopies/race_trace.h"

namespace {

TEST_F(NetRaceCarsTest, TheDispatchedGridLeavesTheOtherMachinesCarsWithoutALocalDriver) {
  fn_vMeet();
  if (HasFatalFailure()) return;
  fn_vStartRace(0, {10, 20, 30, 40});
  fn_vStartRace(1, {10, 20, 30, 40});
  // Humans first in id order (A 10, B 20), then one computer each.
  struct {
    int iMachine;
    uint32_t a_ulFlags[C_lCars];
  } a_stCases[] = {{0, {1, 5, 2, 6}}, {1, {5, 1, 6, 2}}};
  for (const auto &t : a_stCases) {
    SCOPED_TRACE(t.iMachine == 0 ? "A" : "B");
    fn_vOn(t.iMachine);
    for (int32_t k = 0; k < C_lCars; ++k) {
      SCOPED_TRACE(k);
      const stCompetitor &c = g_a_stCompetitor[k];
      EXPECT_EQ(c.ulFlags, t.a_ulFlags[k]);
      if (t.a_ulFlags[k] & C_ulCompRemote) {
        EXPECT_EQ(c.pfn_vDriver, &fn_vEmptyDriverCallback) << "another machine drives it";
        EXPECT_EQ(c.lPlayerIndex, 2) << "no local input";
      } else if (t.a_ulFlags[k] == C_ulCompHuman) {
        EXPECT_EQ(c.pfn_vDriver, &fn_vHumanDriverCallback);
        EXPECT_EQ(c.lPlayerIndex, 0);
      } else {
        EXPECT_EQ(c.pfn_vDriver, &fn_vComputerDriverCallback);
      }
    }
  }
  // A race alone keeps the driver the competitor's kind asks for: a slot marked human
  // that is not the player's is a human driver only when the competitor was one before.
  fn_vOn(0);
  g_a_stGridSlots[1].ucState = C_ucGridHuman;
  g_a_stCompetitor[1] = stCompetitor{};
  g_a_stCompetitor[1].p_stCar = &g_a_stRace[0].a_stCars[1];
  fn_ucSetCompetitorDriver(1, C_ulCompComputer, false);
  EXPECT_EQ(g_a_stCompetitor[1].ulFlags, C_ulCompComputer);
  EXPECT_EQ(g_a_stCompetitor[1].pfn_vDriver, &fn_vComputerDriverCallback);
}

TEST_F(NetRaceCarsTest, ARecordSentByOneMachineMovesItsCarOnTheOtherAtTheNextFrame) {
  fn_vMeet();
  if (HasFatalFailure()) return;
  // A's cars are 0 and 2, B's 1 and 3. A has moved its cars on; B still shows them on the
  // grid.
  fn_vStartRace(0, {120, 20, 150, 40});
  fn_vStartRace(1, {10, 20, 30, 40});
  fn_vOn(0);
  g_a_stCompetitor[0].p_stCar->stMeca_.stVelocity = V(20, 0);
  g_a_stCompetitor[0].stCursor = netcars_test::fn_stNearestCursor(V(120, 0));
  g_a_stCompetitor[2].stCursor = netcars_test::fn_stNearestCursor(V(150, 0));
  fn_vSetClock(g_ulNetWorldClock + 100);
  MULTI_fn_ucPollNetwork(C_ucMultiPollRace);
  EXPECT_NE(g_stMultiSession.ulLastCarData, 0u) << "A sent its cars";
  fn_vPumpAll(2);
  fn_vOn(1);
  MULTI_fn_ucPollNetwork(C_ucMultiPollRace);
  // Received, not yet applied to the car: the frame's update does it.
  EXPECT_NEAR(fn_dFromReal(g_a_stNetCarState[0].stPosition.x), 120, 0.02);
  EXPECT_NEAR(X(0), 10, 1e-6);
  MULTI_fn_vUpdateRemoteCarsForRace();
  EXPECT_NEAR(X(0), 120, 1.0);
  EXPECT_NEAR(X(2), 150, 1.0);
  EXPECT_EQ(g_a_stCompetitor[0].pfn_vDriver, &fn_vEmptyDriverCallback);
  // B's own cars stay where B put them.
  EXPECT_NEAR(X(1), 20, 1e-6);
  EXPECT_NEAR(X(3), 40, 1e-6);
}

// The cars a race poll sends are where the last race frame left them: that frame simulated
// the time up to the frame before it (whose frame time, taken right after its update, steps
// it), and the message carries the session time of that earlier frame's update (the race's
// first frame its own; before any frame, the time of the poll).
TEST_F(NetRaceCarsTest, ACarMessageCarriesTheSessionTimeOfTheFrameThatLeftTheCarsThere) {
  fn_vMeet();
  if (HasFatalFailure()) return;
  fn_vStartRace(0, {120, 20, 150, 40});
  fn_vStartRace(1, {10, 20, 30, 40});
  const uint32_t ulT = g_ulNetWorldClock;
  for (int i : {0, 1}) {
    fn_vOn(i);
    MULTI_fn_vSetSessionTimeBase(ulT - 1000);
  }
  struct {
    uint32_t ulFrame; // 0: no frame since the last poll
    uint32_t ulPoll;
    uint32_t ulStamp; // session ms
  } a_stPasses[] = {{0, 100, 1100}, {200, 270, 1200}, {0, 340, 1200}, {400, 480, 1200}, {650, 700, 1400}};
  for (const auto &c : a_stPasses) {
    SCOPED_TRACE(c.ulPoll);
    fn_vOn(0);
    if (c.ulFrame) {
      fn_vSetClock(ulT + c.ulFrame);
      MULTI_fn_vUpdateRemoteCarsForRace();
    }
    fn_vSetClock(ulT + c.ulPoll);
    MULTI_fn_ucPollNetwork(C_ucMultiPollRace);
    fn_vPumpAll(2);
    fn_vOn(1);
    MULTI_fn_ucPollNetwork(C_ucMultiPollRace);
    EXPECT_EQ(g_a_stNetCarState[0].ulStamp, c.ulStamp);
    EXPECT_EQ(g_a_stNetCarState[2].ulStamp, c.ulStamp);
  }
}

TEST_F(NetRaceCarsTest, ARecordForACarTheSenderDoesNotDriveIsIgnored) {
  fn_vMeet();
  if (HasFatalFailure()) return;
  fn_vStartRace(0, {120, 220, 150, 240});
  fn_vStartRace(1, {10, 20, 30, 40});
  // A sends a message that also carries car 1, which B drives.
  fn_vOn(0);
  g_a_stCompetitor[1].ulFlags = C_ulCompHuman;
  stNetMsg stMsg{};
  uint16_t uwPayload = 0;
  NETCAR_fn_vPackCarMessage(reinterpret_cast<uint8_t *>(&stMsg), &uwPayload);
  ASSERT_EQ(uwPayload, 3 * C_lNetCarRecord + 6) << "cars 0, 1 and 2";
  ASSERT_TRUE(MULTI_fn_bBroadcastMessage(&stMsg, uwPayload, 0));
  fn_vPumpAll(2);
  fn_vOn(1);
  MULTI_fn_ucPollNetwork(C_ucMultiPollRace);
  MULTI_fn_vUpdateRemoteCarsForRace();
  EXPECT_NEAR(X(1), 20, 1e-6) << "B's car is not moved";
  EXPECT_EQ(g_a_stNetCarState[1].ulStamp, 0u);
  EXPECT_NEAR(X(0), 120, 1.0) << "the records around it are applied";
  EXPECT_NEAR(X(2), 150, 1.0);
}

TEST_F(NetRaceCarsTest, TheRemoteCarsAreLeftAloneOutsideANetworkRace) {
  fn_vMeet();
  if (HasFatalFailure()) return;
  fn_vStartRace(1, {10, 20, 30, 40});
  g_a_stNetCarState[0].stPosition = V(300, 0);
  g_a_stNetCarState[0].uwFramesSinceUpdate = 0;
  const uint16_t uwFrames = g_a_stNetCarState[2].uwFramesSinceUpdate;
  // NetLib down, then no session: neither the race start nor the frame touch the cars.
  for (int iCase = 0; iCase < 2; ++iCase) {
    SCOPED_TRACE(iCase);
    g_bNetLibUp = iCase == 0 ? 0 : 1;
    g_bInNetworkSession = iCase == 0 ? 1 : 0;
    MULTI_fn_vUpdateRemoteCarsForRace();
    MULTI_fn_vInitRemoteCarsForRace();
    EXPECT_NEAR(X(0), 10, 1e-6);
    EXPECT_EQ(g_a_stNetCarState[2].uwFramesSinceUpdate, uwFrames);
    EXPECT_NEAR(fn_dFromReal(g_a_stNetCarState[0].stPosition.x), 300, 1e-6) << "not cleared";
  }
  g_bNetLibUp = 1;
  g_bInNetworkSession = 1;
  MULTI_fn_vUpdateRemoteCarsForRace();
  EXPECT_EQ(g_a_stNetCarState[2].uwFramesSinceUpdate, uwFrames + 1);
}

// The network trace: nothing while it is off; on, each race frame (at most every 50 ms of
// session time) gives the human cars a machine drives ("own") and the cars it shows for
// the other machine ("seen") with the session time, so that a machine's view of a car can
// be laid against the position its own machine gave it at the same time.
TEST_F(NetRaceCarsTest, TheNetworkTraceGivesOwnAndSeenCarPositionsBySessionTime) {
  fn_vMeet();
  if (HasFatalFailure()) return;
  fn_vStartRace(0, {120, 20, 150, 40});
  fn_vStartRace(1, {10, 20, 30, 40});
  fn_vOn(0);
  MULTI_fn_vUpdateRemoteCarsForRace();
  EXPECT_TRUE(fn_a_szLinesStarting("NETPOS").empty()) << "the trace is off";
  EXPECT_TRUE(fn_a_szLinesStarting("NETGO").empty());

  fn_vNetTraceOn();
  fn_a_szLines().clear();
  const uint32_t ulT = g_ulNetWorldClock;
  MULTI_fn_vUpdateRemoteCarsForRace();
  ASSERT_EQ(fn_a_szLinesStarting("NETGO").size(), 1u);
  // A drives human car 0 and computer car 2; cars 1 and 3 are B's.
  char szOwn[64];
  std::snprintf(szOwn, sizeof szOwn, "NETPOS %u 0 own 120.000 0.000 ", static_cast<unsigned>(ulT));
  std::vector<std::string> a_sz = fn_a_szLinesStarting("NETPOS");
  ASSERT_EQ(a_sz.size(), 3u);
  EXPECT_EQ(a_sz[0].rfind(szOwn, 0), 0u) << a_sz[0];
  EXPECT_NE(a_sz[1].find(" 1 seen "), std::string::npos) << a_sz[1];
  EXPECT_NE(a_sz[2].find(" 3 seen "), std::string::npos) << a_sz[2];
  // Within 50 ms of session time nothing more. A sends its record.
  fn_vSetClock(ulT + 49);
  g_a_stCompetitor[0].p_stCar->stMeca_.stVelocity = V(20, 0);
  g_a_stCompetitor[0].stCursor = netcars_test::fn_stNearestCursor(V(120, 0));
  MULTI_fn_ucPollNetwork(C_ucMultiPollRace);
  MULTI_fn_vUpdateRemoteCarsForRace();
  EXPECT_EQ(fn_a_szLinesStarting("NETPOS").size(), 3u);
  std::vector<std::string> a_szA = fn_a_szLines();
  fn_a_szLines().clear();

  // At 50 ms B, which has A's record, gives the next set: car 0 where A had it.
  fn_vPumpAll(2);
  fn_vOn(1);
  fn_vSetClock(ulT + 50);
  MULTI_fn_ucPollNetwork(C_ucMultiPollRace);
  MULTI_fn_vUpdateRemoteCarsForRace();
  const nettrace::stTrace stB = nettrace::fn_stFromLines(fn_a_szLines());
  ASSERT_EQ(stB.a_stPositions.size(), 3u);
  EXPECT_EQ(stB.a_stPositions[0].ulTime, ulT + 50);
  EXPECT_FALSE(stB.a_stPositions[0].bOwn);
  EXPECT_TRUE(stB.a_stPositions[1].bOwn);
  EXPECT_EQ(stB.a_stPositions[1].iCar, 1);
  EXPECT_NEAR(stB.a_stPositions[1].x, 20, 1e-3);
  // B notes the record of A's player it received, its stamp (A's frame) and that it applied it.
  const std::vector<std::string> a_szRec = fn_a_szLinesStarting("NETREC");
  ASSERT_EQ(a_szRec.size(), 1u);
  unsigned uAt = 0, uStamp = 0;
  int iRecCar = -1, iApplied = -1;
  ASSERT_EQ(std::sscanf(a_szRec[0].c_str(), "NETREC %u %d %u %d", &uAt, &iRecCar, &uStamp, &iApplied), 4) << a_szRec[0];
  EXPECT_EQ(uAt, ulT + 50);
  EXPECT_EQ(iRecCar, 0);
  EXPECT_EQ(iApplied, 1);
  EXPECT_GE(uStamp, ulT);
  EXPECT_LE(uStamp, ulT + 49);
  fn_a_szLines().clear();

  // A's next sets: the frame updated at 100 ms simulated up to the update at 49 ms (noted
  // here as both machines share the process's trace, which B's set at 50 ms went past),
  // the one updated at 110 ms up to 100 ms. B's view at 50 ms lies between A's positions.
  fn_vOn(0);
  fn_vSetClock(ulT + 100);
  MULTI_fn_vUpdateRemoteCarsForRace();
  fn_vSetClock(ulT + 110);
  MULTI_fn_vUpdateRemoteCarsForRace();
  for (const std::string &sz : fn_a_szLines()) a_szA.push_back(sz);
  EXPECT_EQ(fn_a_szLinesStarting("NETGO").size(), 0u) << "once per race";
  const nettrace::stTrace stA = nettrace::fn_stFromLines(a_szA);
  ASSERT_EQ(stA.a_stPositions.size(), 9u);
  EXPECT_EQ(stA.a_stPositions[3].ulTime, ulT + 49);
  EXPECT_EQ(stA.a_stPositions[6].ulTime, ulT + 100);
  const nettrace::stGap stGap = nettrace::fn_stCompare(stA, stB, 0);
  EXPECT_EQ(stGap.iCompared, 1);
  EXPECT_LT(stGap.dWorst, 1.0);
  // B's view of car 0 before the record came (still on the grid, 110 m behind) is what
  // the comparison would catch.
  nettrace::stTrace stBefore = stB;
  stBefore.a_stPositions[0].x = 10;
  EXPECT_NEAR(nettrace::fn_stCompare(stA, stBefore, 0).dWorst, 110, 1.0);
  // The trace file of the current folder holds both machines' lines (one process).
  EXPECT_EQ(nettrace::fn_stReadFile("Log/User 2.log").a_stPositions.size(), 12u);
  EXPECT_FALSE(stA.bOver);

  // Once both players are done (here: out of the race; B's, which A shows, on B's word, as
  // its timing says), the first frame says the race is over, once; the end phase's results
  // are noted in their order.
  fn_a_szLines().clear();
  g_lNbRaceHumans = 2;
  g_lNbRaceComputers = 2;
  g_a_stCompetitor[0].aucFlags[1] |= 1;
  fn_vMarkNotClassified(1);
  fn_vSetClock(ulT + 120);
  MULTI_fn_vUpdateRemoteCarsForRace();
  fn_vSetClock(ulT + 200);
  MULTI_fn_vUpdateRemoteCarsForRace();
  EXPECT_EQ(fn_a_szLinesStarting("NETOVER").size(), 1u);
  g_lNbRaceResults = 4;
  const int32_t a_lOrder[4] = {2, 3, 0, 1};
  std::memcpy(g_a_lRaceResult, a_lOrder, sizeof a_lOrder);
  MULTI_fn_vNoteRaceResultsForRace();
  const nettrace::stTrace stEnd = nettrace::fn_stFromLines(fn_a_szLines());
  EXPECT_TRUE(stEnd.bOver);
  EXPECT_EQ(stEnd.ulOverTime, ulT + 110);
  ASSERT_EQ(stEnd.a_stResults.size(), 4u);
  for (int32_t r = 0; r < 4; ++r) {
    EXPECT_EQ(stEnd.a_stResults[r].iPosition, r + 1);
    EXPECT_EQ(stEnd.a_stResults[r].iCar, a_lOrder[r]);
  }
  g_lNbRaceResults = 0;
  g_lNbRaceHumans = g_lNbRaceComputers = 0;
  g_a_stTimingRecord[1].ulFlags = 0;
}

// A player's car stays the machine's own in the trace once the finish hands it to a
// computer driver (it still drives on, and the other machine still shows it), while the
// machine's computer cars are never its own.
TEST_F(NetRaceCarsTest, TheNetworkTraceKeepsAPlayersCarAsOwnOnceAComputerDriverTakesItOver) {
  fn_vMeet();
  if (HasFatalFailure()) return;
  fn_vStartRace(0, {120, 20, 150, 40});
  fn_vStartRace(1, {10, 20, 30, 40});
  fn_vOn(0);
  fn_vNetTraceOn();
  fn_a_szLines().clear();
  const uint32_t ulT = g_ulNetWorldClock;
  MULTI_fn_vUpdateRemoteCarsForRace();
  fn_vSetComputerDriver(&g_a_stCompetitor[0]);
  ASSERT_FALSE(fn_bIsHumanCar(&g_a_stCompetitor[0]));
  fn_vSetClock(ulT + 50);
  MULTI_fn_vUpdateRemoteCarsForRace();
  fn_vSetClock(ulT + 60);
  MULTI_fn_vUpdateRemoteCarsForRace();
  const nettrace::stTrace st = nettrace::fn_stFromLines(fn_a_szLines());
  ASSERT_EQ(st.a_stPositions.size(), 6u);
  for (const nettrace::stPosition &p : st.a_stPositions) EXPECT_EQ(p.bOwn, p.iCar == 0) << p.iCar << " at " << p.ulTime;
  // A new race starts with no player's car remembered.
  fn_a_szLines().clear();
  NETTRACE_fn_vRaceStart();
  fn_vSetClock(ulT + 100);
  MULTI_fn_vUpdateRemoteCarsForRace();
  for (const nettrace::stPosition &p : nettrace::fn_stFromLines(fn_a_szLines()).a_stPositions)
    EXPECT_FALSE(p.bOwn) << p.iCar;
}

} // namespace
