// Two and three instances over the loopback transport: start-up, players, player and
// session data, capacity, ejecting and leaving, and what a hostile peer cannot change.
#include "tests/net/netlib/netlib_fixture.h"

namespace {

std::vector<std::pair<stNetLib *, uint8_t>> g_a_stLeft;
void fn_vPlayerLeft(uint8_t ucId) { g_a_stLeft.push_back({NetLib_fn_p_stSelected(), ucId}); }

std::vector<uint8_t> fn_aPlayerData(uint8_t ucId) {
  uint8_t a_uc[255];
  uint8_t ucLength = 255;
  if (NetLib_fn_ucGetPlayerData(&ucLength, a_uc, ucId) != NetLib_C_ucOk) return {0xEE};
  return std::vector<uint8_t>(a_uc, a_uc + ucLength);
}

std::vector<uint8_t> fn_aSessionData() {
  uint8_t a_uc[255];
  uint8_t ucLength = 255;
  EXPECT_EQ(NetLib_fn_ucGetSessionData(&ucLength, a_uc), NetLib_C_ucOk);
  return std::vector<uint8_t>(a_uc, a_uc + ucLength);
}

} // namespace

TEST_F(NetLibTest, StartUpLeavesAMachineAloneInItsOwnSession) {
  fn_vStart(0);
  On(A);
  EXPECT_EQ(NetLib_fn_ucGetLocalPlayerId(), 10);
  EXPECT_EQ(NetLib_fn_ucGetSessionId(), 10);
  EXPECT_EQ(NetLib_fn_uwGetNumberOfPlayers(), 1);
  EXPECT_EQ(NetLib_fn_uwGetMaxPlayers(), 1);
  EXPECT_EQ(NetLib_fn_ucInit(204800, 0, 0), NetLib_C_ucOk); // a second call does nothing
  EXPECT_EQ(NetLib_fn_ucIsSessionOpen(), NetLib_C_ucNo);
  // In a session of one, setting the maximum sends nothing; below the players it refuses.
  EXPECT_EQ(NetLib_fn_ucSetMaxPlayers(8), NetLib_C_ucOk);
  EXPECT_EQ(NetLib_fn_ucSetMaxPlayers(0), NetLib_C_ucNoFreeEntry);
  EXPECT_EQ(fn_ulQueueCount(A->stSendQueue), 0u);
  EXPECT_EQ(NetLib_fn_ucEjectPlayer(10), NetLib_C_ucCannotEjectLocal);
  EXPECT_EQ(NetLib_fn_ucEjectPlayer(99), NetLib_C_ucUnknownPlayer);
  EXPECT_EQ(NetLib_fn_ucSetPlayerData(99, 1, "x", 0), NetLib_C_ucUnknownPlayer);
  // Another mode fixes the local id at 0.
  fn_vStart(1);
  On(B);
  NetLib_fn_vShutdown();
  EXPECT_EQ(NetLib_fn_ucInit(204800, 1, 0), NetLib_C_ucOk);
  EXPECT_EQ(NetLib_fn_ucGetLocalPlayerId(), 0);
}

TEST_F(NetLibTest, TwoInstancesShareDataCapacityAndPartWays) {
  fn_vStart(0);
  fn_vStart(1);
  fn_vConnect(A, 0, B, 0);
  g_a_stLeft.clear();
  for (stNetLib *p_st : {A, B}) {
    On(p_st);
    NetLib_fn_vSetPlayerLeftCallback(fn_vPlayerLeft);
    EXPECT_EQ(NetLib_fn_uwGetNumberOfPlayers(), 2);
  }
  // Player data of B, session data of A.
  On(B);
  ASSERT_EQ(NetLib_fn_ucSetLocalPlayerData(3, "abc", 1), NetLib_C_ucOk);
  On(A);
  ASSERT_EQ(NetLib_fn_ucSetSessionData(4, "wxyz", 1), NetLib_C_ucOk);
  fn_vPumpAll(4);
  On(A);
  EXPECT_EQ(fn_aPlayerData(20), std::vector<uint8_t>({'a', 'b', 'c'}));
  EXPECT_EQ(fn_ulQueueCount(A->stGuaranteed), 0u); // B acknowledged
  On(B);
  EXPECT_EQ(fn_aSessionData(), std::vector<uint8_t>({'w', 'x', 'y', 'z'}));
  EXPECT_EQ(fn_ulQueueCount(B->stGuaranteed), 0u);
  // Session data of length 0 clears the copy and still sends its length byte.
  On(A);
  ASSERT_EQ(NetLib_fn_ucSetSessionData(0, nullptr, 1), NetLib_C_ucOk);
  fn_vPumpAll(3);
  On(B);
  EXPECT_TRUE(fn_aSessionData().empty());
  // Capacity: A's new maximum reaches B (the wait pumps A; B answers in its own polls).
  On(A);
  LOOP_fn_vPumpPeers(true);
  g_ulNetClockStep = 1;
  ASSERT_EQ(NetLib_fn_ucSetMaxPlayers(5), NetLib_C_ucOk);
  EXPECT_EQ(NetLib_fn_ucSetMaxPlayers(5), NetLib_C_ucOk); // same capacity: broadcast again, no change
  fn_vPumpAll(3);
  On(B);
  EXPECT_EQ(NetLib_fn_uwGetMaxPlayers(), 5);
  // B leaves: A hears it; B is alone in its own session again.
  ASSERT_EQ(NetLib_fn_ucLeaveSession(), NetLib_C_ucOk);
  EXPECT_EQ(NetLib_fn_uwGetNumberOfPlayers(), 1);
  EXPECT_EQ(NetLib_fn_ucGetSessionId(), 20);
  fn_vPumpAll(3);
  On(A);
  EXPECT_EQ(NetLib_fn_uwGetNumberOfPlayers(), 1);
  ASSERT_EQ(g_a_stLeft.size(), 1u);
  EXPECT_EQ(g_a_stLeft[0], std::make_pair(A, uint8_t{20}));
}

// Session data lost on the way goes out again until the other player acknowledged it,
// past the first seconds; a newer copy replaces one still going out (which would arrive
// after it).
TEST_F(NetLibTest, SessionDataGoesOutAgainUntilAcknowledgedAndANewerCopyReplacesIt) {
  fn_vStart(0);
  fn_vStart(1);
  fn_vConnect(A, 0, B, 0);
  static int s_iToLose;
  s_iToLose = 12;
  LOOP_fn_vSetLoss([](const std::vector<uint8_t> &a_uc) {
    return NetLib_fn_ucCode(a_uc.data()) == NetLib_C_ucCodeSessionData && s_iToLose-- > 0;
  });
  auto fn_vPumpFor = [&](uint32_t ulMs) {
    for (uint32_t ul = 0; ul < ulMs; ul += 125) {
      g_ulNetWorldClock += 125;
      fn_vPumpAll(1);
    }
  };
  On(A);
  ASSERT_EQ(NetLib_fn_ucSetSessionData(4, "wxyz", 1), NetLib_C_ucOk);
  fn_vPumpFor(5000);
  EXPECT_LT(s_iToLose, 0) << "twelve copies lost, then one through";
  On(B);
  EXPECT_EQ(fn_aSessionData(), std::vector<uint8_t>({'w', 'x', 'y', 'z'}));
  On(A);
  EXPECT_EQ(fn_ulQueueCount(A->stGuaranteed), 0u);
  // Two changes while nothing gets through: only the newer one is kept going out.
  s_iToLose = 1000;
  ASSERT_EQ(NetLib_fn_ucSetSessionData(4, "1111", 1), NetLib_C_ucOk);
  fn_vPumpFor(500);
  On(A);
  ASSERT_EQ(NetLib_fn_ucSetSessionData(4, "2222", 1), NetLib_C_ucOk);
  EXPECT_EQ(fn_ulQueueCount(A->stGuaranteed), 1u);
  s_iToLose = 0;
  fn_vPumpFor(1000);
  On(B);
  EXPECT_EQ(fn_aSessionData(), std::vector<uint8_t>({'2', '2', '2', '2'}));
  On(A);
  EXPECT_EQ(fn_ulQueueCount(A->stGuaranteed), 0u);
}

TEST_F(NetLibTest, AnEjectedPlayerDropsEveryoneAndHearsItsOwnId) {
  fn_vStart(0);
  fn_vStart(1);
  fn_vStart(2);
  fn_vConnect(A, 0, B, 0);
  fn_vConnect(A, 1, C, 0);
  // B knows C through A's port.
  On(B);
  const stLoopAddress stViaA{0};
  stNetLibPlayerDesc stDesc{};
  stDesc.ucId = 30;
  stDesc.ucDriverKind = eNetLibDriverSerial;
  stDesc.p_vAddress = &stViaA;
  ASSERT_EQ(NetLib_fn_ucSetLocalPlayer(&stDesc), NetLib_C_ucOk);
  g_a_stLeft.clear();
  for (stNetLib *p_st : {A, B, C}) {
    On(p_st);
    NetLib_fn_vSetPlayerLeftCallback(fn_vPlayerLeft);
  }
  On(A);
  // A, the creator, ejects B.
  ASSERT_EQ(NetLib_fn_ucEjectPlayer(20), NetLib_C_ucOk);
  EXPECT_EQ(NetLib_fn_uwGetNumberOfPlayers(), 2);
  fn_vPumpAll(3);
  On(B);
  EXPECT_EQ(NetLib_fn_uwGetNumberOfPlayers(), 1);
  const std::vector<std::pair<stNetLib *, uint8_t>> a_stExpected = {{A, 20}, {B, 10}, {B, 30}, {B, 20}};
  EXPECT_EQ(g_a_stLeft, a_stExpected);
}

// Hostile or broken system messages from a player of the session: each is dropped and
// counted, and nothing else changes.
TEST_F(NetLibTest, MalformedOrUnauthorisedSystemMessagesChangeOnlyTheDropCount) {
  fn_vStart(0);
  fn_vStart(1);
  fn_vConnect(A, 0, B, 0);
  On(B);
  ASSERT_EQ(NetLib_fn_ucSetLocalPlayerData(2, "ok", 0), NetLib_C_ucOk);
  On(A);
  ASSERT_EQ(NetLib_fn_ucSetPlayerData(20, 2, "ok", 0), NetLib_C_ucOk);
  struct stCase {
    const char *szName;
    stNetLib **p_p_stTarget;
    uint8_t ucSource;
    uint8_t ucCode;
    tdaWrtBytes a_ucData;
  } a_stCases[] = {
      {"player data of one byte", &A, 20, 17, {20}},
      {"player data longer than the packet", &A, 20, 17, WRT_fn_aNetPlayerData(20, 9, {1, 2})},
      {"player data for someone else", &A, 20, 17, WRT_fn_aNetPlayerData(10, 1, {1})},
      {"session data longer than the packet", &B, 10, 18, WRT_fn_aNetSessionData(200, {1})},
      {"capacity of 60000", &B, 10, 26, WRT_fn_aNetCapacity(60000)},
      {"capacity from a non-creator", &A, 20, 26, WRT_fn_aNetCapacity(3)},
      {"ejection from a non-creator", &A, 20, 21, WRT_fn_aNetByte(10)},
      {"empty ejection", &B, 10, 21, {}},
      {"exchange record longer than the packet", &A, 20, 30, WRT_fn_aNetExchange(1, 500, {1, 2})},
      {"short acknowledgement", &A, 20, 25, {}},
      {"withdrawal for another announcer", &A, 20, 29, WRT_fn_aNetPair(10, 20)},
  };
  for (const stCase &stC : a_stCases) {
    SCOPED_TRACE(stC.szName);
    stNetLib *p_st = *stC.p_p_stTarget;
    On(p_st);
    const uint16_t uwCapacity = NetLib_fn_uwGetMaxPlayers();
    const uint16_t uwPlayers = NetLib_fn_uwGetNumberOfPlayers();
    const uint32_t ulDropped = NetLib_fn_ulGetDropCount();
    const size_t ulSent = LOOP_fn_a_stSent().size();
    stWrtNetPacket stP;
    stP.ucSession = 10;
    stP.ucSource = stC.ucSource;
    stP.ucDestination = p_st == A ? 10 : 20;
    stP.ucCode = stC.ucCode;
    stP.a_ucData = stC.a_ucData;
    LOOP_fn_vInject(p_st, 0, WRT_fn_aNetPacket(stP));
    NetLib_fn_vPoll();
    NetLib_fn_vPoll();
    EXPECT_EQ(NetLib_fn_ulGetDropCount(), ulDropped + 1);
    EXPECT_EQ(NetLib_fn_uwGetMaxPlayers(), uwCapacity);
    EXPECT_EQ(NetLib_fn_uwGetNumberOfPlayers(), uwPlayers);
    EXPECT_EQ(fn_aPlayerData(20), std::vector<uint8_t>({'o', 'k'}));
    EXPECT_EQ(LOOP_fn_a_stSent().size(), ulSent);
  }
  // Player data from another session is ignored and not acknowledged.
  On(A);
  stWrtNetPacket stP;
  stP.ucSession = 99;
  stP.ucSource = 20;
  stP.ucDestination = 10;
  stP.ucAckKind = 17;
  stP.ucCode = 17;
  stP.a_ucData = WRT_fn_aNetPlayerData(20, 1, {'z'});
  LOOP_fn_vInject(A, 0, WRT_fn_aNetPacket(stP));
  NetLib_fn_vPoll();
  NetLib_fn_vPoll();
  EXPECT_EQ(fn_aPlayerData(20), std::vector<uint8_t>({'o', 'k'}));
  EXPECT_TRUE(fn_a_stSentBy(A, 25).empty());
}

TEST_F(NetLibTest, UnusedSystemCodesAreReleasedWithoutEffect) {
  fn_vStart(0);
  fn_vStart(1);
  fn_vConnect(A, 0, B, 0);
  On(A);
  for (uint8_t ucCode : {2, 22, 23, 24, 31}) {
    stWrtNetPacket stP;
    stP.ucSession = 10;
    stP.ucSource = 20;
    stP.ucDestination = 10;
    stP.ucCode = ucCode;
    stP.a_ucData = {1, 2, 3};
    LOOP_fn_vInject(A, 0, WRT_fn_aNetPacket(stP));
  }
  NetLib_fn_vPoll();
  EXPECT_EQ(fn_ulQueueCount(A->stSystemQueue), 5u); // received in one poll, handled in the next
  NetLib_fn_vPoll();
  EXPECT_EQ(fn_ulQueueCount(A->stSystemQueue), 0u);
  EXPECT_EQ(NetLib_fn_uwGetNumberOfPlayers(), 2);
  EXPECT_TRUE(LOOP_fn_a_stSent().empty());
}

// Data written in the other byte order is converted before its handler reads it.
TEST_F(NetLibTest, AForeignByteOrderIsConvertedBeforeTheHandler) {
  fn_vStart(0);
  fn_vStart(1);
  fn_vConnect(A, 0, B, 0);
  On(B);
  stWrtNetPacket stP;
  stP.ucSession = 10;
  stP.ucSource = 10;
  stP.ucDestination = 20;
  stP.ucCode = 26;
  stP.ucDataOrder = 1;
  stP.a_ucData = {0x00, 0x06}; // 6, big-endian
  LOOP_fn_vInject(B, 0, WRT_fn_aNetPacket(stP));
  NetLib_fn_vPoll();
  NetLib_fn_vPoll();
  EXPECT_EQ(NetLib_fn_uwGetMaxPlayers(), 6);
}

TEST_F(NetLibTest, APendingJoinerThatLeavesIsDropped) {
  fn_vStart(0);
  On(A);
  ASSERT_EQ(NetLib_fn_ucSetMaxPlayers(4), NetLib_C_ucOk);
  A->p_stPendingJoiner = static_cast<stNetLibPlayer *>(NetLib_fn_p_vAlloc(sizeof(stNetLibPlayer)));
  *A->p_stPendingJoiner = {};
  A->p_stPendingJoiner->ucId = 40;
  A->ucPendingFlag = 1;
  stWrtNetPacket stP;
  stP.ucSession = 10;
  stP.ucSource = 40;
  stP.ucDestination = 10;
  stP.ucCode = 16;
  LOOP_fn_vInject(A, 0, WRT_fn_aNetPacket(stP));
  LOOP_fn_vLink(A, 0, nullptr, 0);
  NetLib_fn_vPoll();
  NetLib_fn_vPoll();
  EXPECT_EQ(A->p_stPendingJoiner, nullptr);
  EXPECT_EQ(A->ucPendingFlag, 0);
}
