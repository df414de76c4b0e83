// Guaranteed delivery, the clock measurement, the artificial delay, the record exchange
// and the connection hooks, on the fake clock.
#include "tests/net/netlib/netlib_fixture.h"

namespace {

// One call of the delivery callback. The defaulted comparison covers the tick as well, so one
// expectation checks who, what and when together.
struct stAck {
  uint8_t ucPlayer, ucKind, ucOutcome;
  uint32_t ulTime;
  bool operator==(const stAck &) const = default;
};
std::vector<stAck> g_a_stAcks;
// Stamps each call with the fake clock at the moment it arrives, which lets a test tell a give-up
// at one poll from a give-up at the next. The callback argument is dropped.
void fn_vAcked(uint8_t ucPlayer, uint8_t ucKind, uint8_t ucOutcome, uint32_t) {
  g_a_stAcks.push_back({ucPlayer, ucKind, ucOutcome, g_ulNetWorldClock});
}

// Pump hook for calls that wait inside themselves: the test cannot move the clock while such a
// call runs, so every pump moves it by one tick and the time-out can be reached.
void fn_vOneTickPerPump() { ++g_ulNetWorldClock; }

uint8_t g_ucJoinAnswer;
uint32_t g_ulJoinReason;
// Runs as a poll procedure, because the join callback has to be fetched while another call is
// still busy. Without a callback g_ucJoinAnswer keeps its old value, so a test must reset it
// first. The answer 0 keeps the procedure in the poll list.
int32_t fn_lAskToJoin() {
  tdfnNetLibJoinRequest p_fn = NetLib_fn_p_fnGetJoinRequestCallback();
  if (p_fn) g_ucJoinAnswer = p_fn(nullptr, &g_ulJoinReason);
  return 0;
}

// A guaranteed five-byte message, sent without its terminator. Value initialisation leaves every
// field not named here at 0, including the callback argument and the wait.
stNetLibSendDesc fn_stGuaranteed(uint8_t ucDestination, uint32_t ulResend) {
  stNetLibSendDesc st{};
  st.ucDestination = ucDestination;
  st.p_vData = "hello";
  st.uwLength = 5;
  st.ucGuaranteed = 1;
  st.ulGiveUpSpan = 2000;
  st.ulResendPeriod = ulResend;
  st.ucAckKind = 77;
  st.p_fnCallback = fn_vAcked;
  return st;
}

// Ticks at which p_st sent packets with this code on this port, in sending order. The code sits in
// bits 1 to 5 of packet byte 11, so it is shifted and masked: a byte of 0x32 gives code 25.
std::vector<uint32_t> fn_a_ulSendTimes(stNetLib *p_st, uint16_t uwPort, uint8_t ucCode) {
  std::vector<uint32_t> a;
  for (const stLoopSent &st : LOOP_fn_a_stSent())
    if (st.p_stFrom == p_st && st.uwPort == uwPort && ((st.a_ucPacket[11] >> 1) & 31) == ucCode) a.push_back(st.ulTime);
  return a;
}

} // namespace

// One player answers, one stays silent: resends every period until the give-up span.
TEST_F(NetLibTest, AGuaranteedBroadcastIsResentToTheSilentPlayerUntilItGivesUp) {
  // A resend period of 0 means the message goes out once, yet its record still lives until the
  // give-up span ends.
  struct stCase {
    uint32_t ulResend;
    uint32_t ulStart;                // the last one crosses the wrap of the tick
    std::vector<uint32_t> a_ulSends; // on the silent player's port, after the start
  } a_stCases[] = {
      {500, 1000, {0, 500, 1000, 1500, 2000}}, {0, 1000, {0}}, {500, 0xFFFFFC00u, {0, 500, 1000, 1500, 2000}}};
  for (const stCase &stC : a_stCases) {
    SCOPED_TRACE(stC.ulStart + stC.ulResend);
    // Each case needs fresh instances and an empty send log, so the fixture is rebuilt by hand
    // inside the loop. The start tick is set after that and before any instance starts.
    TearDown();
    SetUp();
    g_ulNetWorldClock = stC.ulStart;
    fn_vStart(0);
    fn_vStart(1);
    fn_vConnect(A, 0, B, 0);
    fn_vAddSilent(A, 30, 7);
    g_a_stAcks.clear();
    On(A);
    const stNetLibSendDesc stDesc = fn_stGuaranteed(254, stC.ulResend);
    ASSERT_EQ(NetLib_fn_ucSendMessage(&stDesc), NetLib_C_ucOk);
    EXPECT_EQ(fn_ulQueueCount(A->stGuaranteed), 2u); // one record per other player
    NetLib_fn_vPoll();
    On(B);
    NetLib_fn_vPoll();
    char a_c[16];
    stNetLibReadDesc stRead{254, sizeof a_c, 0, a_c, 0, 1};
    ASSERT_EQ(NetLib_fn_ucReadMessage(&stRead), NetLib_C_ucOk);
    EXPECT_EQ(stRead.ulMessageLength, 5u);
    // The acknowledgement is caused by the read, so B must poll once more after reading before A
    // can receive it.
    NetLib_fn_vPoll();
    On(A);
    NetLib_fn_vPoll();
    NetLib_fn_vPoll();
    ASSERT_EQ(g_a_stAcks.size(), 1u);
    // The clock has not moved since the send, so the acknowledgement carries the start tick
    // itself.
    EXPECT_EQ(g_a_stAcks[0], (stAck{20, 77, NetLib_C_ucOutcomeAcknowledged, stC.ulStart}));
    // Steps of 100 pass the span of 2000 first at 2100. At exactly 2000 the record is still alive
    // and is resent once more; the steps up to 2300 show that nothing follows the give-up.
    for (uint32_t ulT = 100; ulT <= 2300; ulT += 100) {
      g_ulNetWorldClock = stC.ulStart + ulT;
      NetLib_fn_vPoll(); // a resend is queued here and handed over in the next poll
      NetLib_fn_vPoll();
    }
    std::vector<uint32_t> a_ulSends = fn_a_ulSendTimes(A, 7, 1);
    // Unsigned subtraction gives the elapsed ticks even across the wrap. The start 0xFFFFFC00 lies
    // 1024 ticks before it, so the send after 1500 ticks is stamped 476, and 476 minus the start
    // is 1500 again.
    for (uint32_t &ul : a_ulSends) ul -= stC.ulStart;
    EXPECT_EQ(a_ulSends, stC.a_ulSends);
    ASSERT_EQ(g_a_stAcks.size(), 2u);
    EXPECT_EQ(g_a_stAcks[1], (stAck{30, 77, NetLib_C_ucOutcomeGivenUp, stC.ulStart + 2100}));
    EXPECT_EQ(fn_ulQueueCount(A->stGuaranteed), 0u);
  }
}

TEST_F(NetLibTest, OneAcknowledgementRemovesTheOlderOfTwoTwinRecords) {
  fn_vStart(0);
  fn_vStart(1);
  fn_vConnect(A, 0, B, 0);
  g_a_stAcks.clear();
  On(A);
  stNetLibSendDesc stDesc = fn_stGuaranteed(20, 500);
  stDesc.ulCallbackArg = 1;
  ASSERT_EQ(NetLib_fn_ucSendMessage(&stDesc), NetLib_C_ucOk);
  // The ten ticks between the two sends are what tells the otherwise equal records apart later,
  // through ulFirstSend.
  g_ulNetWorldClock = 1010;
  ASSERT_EQ(NetLib_fn_ucSendMessage(&stDesc), NetLib_C_ucOk);
  // An acknowledgement names only its sender and the kind, here 20 and 77, so it fits both records
  // and the library has to choose one.
  stWrtNetPacket stAck;
  stAck.ucSession = 10;
  stAck.ucSource = 20;
  stAck.ucDestination = 10;
  stAck.ucCode = 25;
  stAck.a_ucData = {77};
  LOOP_fn_vInject(A, 0, WRT_fn_aNetPacket(stAck));
  NetLib_fn_vPoll();
  NetLib_fn_vPoll();
  ASSERT_EQ(fn_ulQueueCount(A->stGuaranteed), 1u);
  stNetLibListCursor stCursor;
  auto *p_st = static_cast<stNetLibGuaranteedSend *>(NetLib_fn_p_vListBegin(&stCursor, &A->stGuaranteed));
  EXPECT_EQ(p_st->ulFirstSend, 1010u);
  // A resend carries the current local id.
  A->ucLocalId = 11;
  // 590 ticks after the first send at 1010: past the resend period of 500 and well inside the
  // give-up span of 2000, so exactly the resend is due.
  g_ulNetWorldClock = 1600;
  NetLib_fn_vPoll();
  NetLib_fn_vPoll();
  const std::vector<stWrtNetPacket> a_st = fn_a_stSentBy(A, 1);
  ASSERT_FALSE(a_st.empty());
  // Only the last packet is checked, since the earlier ones left before the local id changed.
  EXPECT_EQ(a_st.back().ucSource, 11);
}

TEST_F(NetLibTest, ClockMeasurementConvertsTimesAcrossA250MsOffset) {
  fn_vStart(0);
  fn_vStart(1);
  fn_vConnect(A, 0, B, 0);
  g_a_lNetClockOffset[1] = 250;
  // The measurement does not return until it is finished, so B has to be pumped from inside A's
  // call to be able to answer.
  LOOP_fn_vPumpPeers(true);
  LOOP_fn_vSetPumpHook(fn_vOneTickPerPump);
  On(A);
  ASSERT_EQ(NetLib_fn_ucAddPollProc(fn_lAskToJoin), NetLib_C_ucOk);
  g_ucJoinAnswer = 0;
  ASSERT_EQ(NetLib_fn_ucMeasureLatencies(30, 7000), NetLib_C_ucOk);
  NetLib_fn_ucRemovePollProc(fn_lAskToJoin);
  EXPECT_EQ(g_ucJoinAnswer, NetLib_C_ucNo); // a joiner is refused while the clocks are measured
  EXPECT_EQ(g_ulJoinReason, 0xFFFFFFFFu);
  // The refusing callback is in place only during the measurement; afterwards there is none again.
  EXPECT_EQ(NetLib_fn_p_fnGetJoinRequestCallback(), nullptr);
  uint16_t uwReplies = 0;
  const int32_t lLatency = NetLib_fn_lGetPlayerLatency(20, &uwReplies);
  EXPECT_GE(uwReplies, 30);
  EXPECT_LE(lLatency, 2);
  for (uint32_t ulT : {5000u, 5000000u, 4000000000u}) {
    SCOPED_TRACE(ulT);
    // The expected value is formed in 64 bits, so the difference can go negative without wrapping.
    // For 5000 it is 5250, and one tick of rounding either way is accepted.
    const int64_t llDiff = static_cast<int64_t>(NetLib_fn_ulLocalTimeToPlayerTime(20, ulT)) - (ulT + 250ll);
    EXPECT_LE(llDiff < 0 ? -llDiff : llDiff, 1);
  }
  EXPECT_EQ(NetLib_fn_ulLocalTimeToPlayerTime(10, 1234), 1234u);
  EXPECT_EQ(NetLib_fn_ulLocalTimeToPlayerTime(255, 1234), 0u);
  EXPECT_EQ(NetLib_fn_ulTicksToMilliseconds(5000000, 1000), 5000000u);
  // Multiplying by 1000 before dividing by the rate exceeds 32 bits here and for 5000000 above, so
  // both catch a conversion done in 32 bits. A rate of 0 must answer 0 and not divide.
  EXPECT_EQ(NetLib_fn_ulTicksToMilliseconds(0x80000000u, 2000), 0x40000000u);
  EXPECT_EQ(NetLib_fn_ulMillisecondsToTicks(5000000, 1000), 5000000u);
  EXPECT_EQ(NetLib_fn_ulTicksToMilliseconds(5, 0), 0u);
}

TEST_F(NetLibTest, ClockMeasurementWithASilentPlayerLastsTheWholeTimeOut) {
  fn_vStart(0);
  fn_vAddSilent(A, 30, 7);
  LOOP_fn_vSetPumpHook(fn_vOneTickPerPump);
  On(A);
  const uint32_t ulStart = g_ulNetWorldClock;
  ASSERT_EQ(NetLib_fn_ucMeasureLatencies(30, 700), NetLib_C_ucOk);
  EXPECT_GE(g_ulNetWorldClock - ulStart, 700u);
  // Starts at 9 so that the 0 expected below proves the call wrote it.
  uint16_t uwReplies = 9;
  EXPECT_EQ(NetLib_fn_lGetPlayerLatency(30, &uwReplies), 0);
  EXPECT_EQ(uwReplies, 0);
  EXPECT_EQ(NetLib_fn_ulLocalTimeToPlayerTime(30, 5000), 0u);
  // Alone: ends at once with the local entry only.
  fn_vStart(1);
  On(B);
  ASSERT_EQ(NetLib_fn_ucMeasureLatencies(30, 7000), NetLib_C_ucOk);
  EXPECT_EQ(B->uwNbClock, 1);
}

// Answers to probes never sent, sent twice, or with a clock rate of 0 do not count.
TEST_F(NetLibTest, ForgedTimeAnswersAreIgnored) {
  fn_vStart(0);
  fn_vStart(1);
  fn_vConnect(A, 0, B, 0);
  On(A);
  // The measuring state is written by hand instead of sending real probes: entries for the local
  // player 10 and for 20, and a single outstanding probe numbered 0.
  A->a_stClock = static_cast<stNetLibClockEntry *>(NetLib_fn_p_vAlloc(2 * sizeof(stNetLibClockEntry)));
  A->a_stClock[0] = {10, 0, 0, 1000, 0, 0};
  A->a_stClock[1] = {20, 0, 0, 0, 0, 0};
  A->uwNbClock = 2;
  A->ucMeasuring = 1;
  A->a_stProbes[0] = {0, 1000};
  A->ulNbProbes = 1;
  // The cases share one instance and the reply count adds up, so their order matters: the good
  // answer raises it to 1 and the repeated one must leave it there. The first case differs from
  // the good one only in its probe number, 7 instead of 0.
  struct stCase {
    const char *szName;
    stWrtNetTime stTime;
    uint16_t uwReplies;
  } a_stCases[] = {
      {"unknown probe", {1000, 500, 1000, 7}, 0},        {"rate 0", {1000, 500, 0, 0}, 0},
      {"absurd rate", {1000, 500, 0xFFFFFFFFu, 0}, 0},   {"good", {1000, 500, 1000, 0}, 1},
      {"the same probe again", {1000, 500, 1000, 0}, 1},
  };
  for (const stCase &stC : a_stCases) {
    SCOPED_TRACE(stC.szName);
    stWrtNetPacket stP;
    stP.ucSession = 10;
    stP.ucSource = 20;
    stP.ucDestination = 10;
    stP.ucCode = 20;
    stP.a_ucData = WRT_fn_aNetTime(stC.stTime);
    LOOP_fn_vInject(A, 0, WRT_fn_aNetPacket(stP));
    NetLib_fn_vPoll();
    NetLib_fn_vPoll();
    EXPECT_EQ(A->a_stClock[1].uwReplies, stC.uwReplies);
  }
  EXPECT_EQ(A->a_stClock[1].dOffset, 1000.0 - 500.0);
}

TEST_F(NetLibTest, TheArtificialDelayHoldsPacketsBack) {
  fn_vStart(0);
  fn_vStart(1);
  fn_vConnect(A, 0, B, 0);
  On(A);
  ASSERT_EQ(NetLib_fn_ucSetSendDelay(100, 0), NetLib_C_ucOk);
  stNetLibSendDesc stDesc{};
  stDesc.ucDestination = 20;
  stDesc.p_vData = "x";
  stDesc.uwLength = 1;
  ASSERT_EQ(NetLib_fn_ucSendMessage(&stDesc), NetLib_C_ucOk);
  // 1099 and 1100 are the two sides of the limit: the last tick on which the packet is held and
  // the first on which it leaves.
  g_ulNetWorldClock = 1099;
  NetLib_fn_vPoll();
  NetLib_fn_vPoll();
  EXPECT_TRUE(fn_a_stSentBy(A, 1).empty());
  g_ulNetWorldClock = 1100;
  NetLib_fn_vPoll();
  NetLib_fn_vPoll();
  EXPECT_EQ(fn_a_ulSendTimes(A, 0, 1), std::vector<uint32_t>{1100});
  ASSERT_EQ(NetLib_fn_ucSetSendDelay(0, 0), NetLib_C_ucOk);
  ASSERT_EQ(NetLib_fn_ucSendMessage(&stDesc), NetLib_C_ucOk);
  NetLib_fn_vPoll();
  // One packet from the delayed send and one from the send without delay, which needs a single
  // poll.
  EXPECT_EQ(fn_a_stSentBy(A, 1).size(), 2u);
}

namespace {
std::vector<std::pair<uint8_t, std::string>> g_a_stRecords;
void fn_vRecord(uint8_t ucSender, uint8_t, const uint8_t *p_uc, uint32_t ulLength) {
  g_a_stRecords.push_back({ucSender, std::string(reinterpret_cast<const char *>(p_uc), ulLength)});
}
} // namespace

TEST_F(NetLibTest, TwoInstancesExchangeRecords) {
  fn_vStart(0);
  fn_vStart(1);
  fn_vConnect(A, 0, B, 0);
  g_a_stRecords.clear();
  uint8_t a_ucResult[2] = {NetLib_C_ucExchangeRunning, NetLib_C_ucExchangeRunning};
  // The exchange is advanced by repeated calls that answer "running" until they are done. The
  // limit of 50 rounds of 10 ticks stops a hanging exchange after 500 ticks, far below the 3000
  // passed as time limit.
  for (int k = 0;
       k < 50 && (a_ucResult[0] == NetLib_C_ucExchangeRunning || a_ucResult[1] == NetLib_C_ucExchangeRunning); ++k) {
    g_ulNetWorldClock += 10;
    for (int i = 0; i < 2; ++i) {
      // An instance that has finished is not called again, so its final result stays and the other
      // one can catch up.
      if (a_ucResult[i] != NetLib_C_ucExchangeRunning) continue;
      On(a_p_st[i]);
      a_ucResult[i] =
          NetLib_fn_ucExchangeRecords(5, 3000, i == 0 ? "from A" : "from B!", i == 0 ? 6 : 7, fn_vRecord, 0, 254);
    }
  }
  EXPECT_EQ(a_ucResult[0], NetLib_C_ucExchangeComplete);
  EXPECT_EQ(a_ucResult[1], NetLib_C_ucExchangeComplete);
  // Both instances append to the same list, so this order also fixes that A gets B's record before
  // B gets A's.
  const std::vector<std::pair<uint8_t, std::string>> a_stExpected = {{20, "from B!"}, {10, "from A"}};
  EXPECT_EQ(g_a_stRecords, a_stExpected);
}

namespace {
std::vector<uint16_t> g_a_uwDirect;
void fn_vOnDirect(uint16_t uwPort) { g_a_uwDirect.push_back(uwPort); }
} // namespace

TEST_F(NetLibTest, ADirectConnectionNoticeIsAnsweredOnce) {
  fn_vStart(0);
  fn_vStart(1);
  fn_vConnect(A, 0, B, 0);
  for (stNetLib *p_st : {A, B}) {
    On(p_st);
    NetLib_fn_p_stGetConnectionHooks()->p_fn_vOnDirect = fn_vOnDirect;
  }
  stWrtNetPacket stP;
  stP.ucSession = 10;
  stP.ucSource = 20;
  stP.ucDestination = 255;
  stP.ucCode = 28;
  stP.ucPriority = 15;
  // The second byte asks for an answer. A replies with its own id and 0 there, so B stays silent;
  // otherwise the two would answer each other without end.
  stP.a_ucData = WRT_fn_aNetPair(20, 1);
  LOOP_fn_vInject(A, 0, WRT_fn_aNetPacket(stP));
  fn_vPumpAll(4);
  const std::vector<stWrtNetPacket> a_stFromA = fn_a_stSentBy(A, 28);
  ASSERT_EQ(a_stFromA.size(), 1u);
  EXPECT_EQ(a_stFromA[0].a_ucData, tdaWrtBytes({10, 0}));
  EXPECT_TRUE(fn_a_stSentBy(B, 28).empty());
  // Both sent the withdrawal of the relay between them.
  EXPECT_EQ(fn_a_stSentBy(A, 29).size(), 1u);
  EXPECT_TRUE(g_a_uwDirect.empty()); // only routing mode 2 calls on-direct
}

namespace {
std::vector<std::pair<uint16_t, uint32_t>> g_a_stAnnounced;
void fn_vOnAnnounce(uint16_t uwCount, uint32_t ulValue) { g_a_stAnnounced.push_back({uwCount, ulValue}); }
// Four different bytes in the value make a wrong byte order visible in the packet and in the
// receiving hook.
uint8_t fn_ucGetAnnounce(uint16_t *p_uwCount, uint32_t *p_ulValue) {
  *p_uwCount = 3;
  *p_ulValue = 0x01020304;
  return 0;
}
} // namespace

// The announce after a join reaches a player that does not yet hear the announcer directly.
TEST_F(NetLibTest, AConnectionAnnounceReachesPlayersOutsideTheBroadcastSet) {
  fn_vStart(0);
  fn_vStart(1);
  fn_vConnect(A, 0, B, 0);
  g_a_stAnnounced.clear();
  On(B);
  NetLib_fn_p_stGetConnectionHooks()->p_fn_vOnAnnounce = fn_vOnAnnounce;
  // Must come before the announcement: B drops player 10 from the set of 20, which creates the
  // situation under test.
  NetLib_fn_ucRemoveRelayMember(20, 10);
  On(A);
  NetLib_fn_p_stGetConnectionHooks()->p_fn_ucGetAnnounce = fn_ucGetAnnounce;
  NetLib_fn_vAnnounceConnection();
  fn_vPumpAll(3);
  const std::vector<stWrtNetPacket> a_st = fn_a_stSentBy(A, 27);
  ASSERT_EQ(a_st.size(), 1u);
  // The packet writer takes the value first and the count second, the reverse of the hooks.
  EXPECT_EQ(a_st[0].a_ucData, WRT_fn_aNetAnnounce(0x01020304, 3));
  EXPECT_EQ(a_st[0].ucPriority, 15);
  EXPECT_EQ(g_a_stAnnounced, (std::vector<std::pair<uint16_t, uint32_t>>{{3, 0x01020304}}));
}

namespace {
uint16_t g_uwDirectPort;
// Reports the port once and then 0xFFFF for none. The test polls twice, and a port reported twice
// would be announced twice.
uint16_t fn_uwPollDirect() {
  const uint16_t uw = g_uwDirectPort;
  g_uwDirectPort = 0xFFFF;
  return uw;
}
uint16_t fn_uwTcpFirst() { return 0xFFFF; }
std::vector<uint16_t> g_a_uwTcpSends;
// The packet belongs to the driver once it is handed over, so it is freed here, with the library's
// own release function.
uint8_t fn_ucTcpSend(uint16_t uwPort, uint8_t *p_ucPacket) {
  g_a_uwTcpSends.push_back(uwPort);
  NetLib_fn_vFree(p_ucPacket);
  return 0;
}
uint8_t fn_ucTcpReady(uint16_t) { return 0; }
} // namespace

// A new direct connection is announced on it with a notice that asks for an answer.
TEST_F(NetLibTest, ADirectConnectionIsAnnouncedOnItsPort) {
  fn_vStart(0);
  On(A);
  stNetLibDriver *p_stTcp = NetLib_fn_p_stAddDriver();
  ASSERT_NE(p_stTcp, nullptr);
  // The driver offers no port in its walk, so the only way to reach it is the direct port 6
  // reported by the hook.
  p_stTcp->ucKind = eNetLibDriverTcp;
  p_stTcp->p_fn_uwFirstPort = fn_uwTcpFirst;
  p_stTcp->p_fn_ucSend = fn_ucTcpSend;
  p_stTcp->p_fn_ucPortStatus = fn_ucTcpReady;
  g_a_uwTcpSends.clear();
  g_uwDirectPort = 6;
  NetLib_fn_p_stGetConnectionHooks()->p_fn_uwPollDirect = fn_uwPollDirect;
  NetLib_fn_vPoll();
  NetLib_fn_vPoll();
  EXPECT_EQ(g_a_uwTcpSends, std::vector<uint16_t>{6});
  EXPECT_EQ(fn_ulQueueCount(A->stSendQueue), 0u);
}
