// Session discovery and joining over the loopback transport: the session list, the
// learned routes, the join and its races, and the answers a hostile peer cannot fake.
#include <algorithm>
#include <cstring>
#include <string>

#include "tests/net/netlib/netlib_fixture.h"

namespace {

uint32_t g_ulRefuseReason;
uint8_t fn_ucRefuse(stNetLibPlayer *, uint32_t *p_ulReason) {
  *p_ulReason = g_ulRefuseReason;
  return NetLib_C_ucNo;
}
uint8_t g_ucFilterAnswer;
uint8_t fn_ucFilter(stNetLibSession *) { return g_ucFilterAnswer; }

std::vector<uint8_t> fn_aIds() {
  uint8_t a_uc[16];
  uint16_t uwCount = 16;
  EXPECT_EQ(NetLib_fn_ucGetPlayerIdList(a_uc, &uwCount), NetLib_C_ucIdListDelivered);
  std::vector<uint8_t> a(a_uc, a_uc + uwCount);
  std::sort(a.begin(), a.end());
  return a;
}

// A description of session id s, capacity c, players ids, data, query byte q, each
// player with user data "ABCDEF..." of the given length.
tdaWrtBytes fn_aDescription(uint8_t ucSession, uint16_t uwCapacity, const std::vector<uint8_t> &a_ucIds,
                            const std::string &szData, uint8_t ucQuery, uint8_t ucUserLength, uint8_t ucSource) {
  stWrtNetPacket stP;
  stP.ucSource = ucSource;
  stP.ucCode = 7;
  tdaWrtBytes &a = stP.a_ucData;
  a.push_back(ucSession);
  a.push_back(static_cast<uint8_t>(uwCapacity));
  a.push_back(static_cast<uint8_t>(uwCapacity >> 8));
  a.push_back(static_cast<uint8_t>(a_ucIds.size()));
  a.push_back(0);
  a.insert(a.end(), a_ucIds.begin(), a_ucIds.end());
  a.push_back(static_cast<uint8_t>(szData.size()));
  a.insert(a.end(), szData.begin(), szData.end());
  a.push_back(ucQuery);
  for (size_t i = 0; i < a_ucIds.size(); ++i) {
    a.push_back(ucUserLength);
    for (uint8_t k = 0; k < std::min(ucUserLength, ucQuery); ++k) a.push_back(static_cast<uint8_t>('A' + k));
    a.push_back(0);
  }
  return WRT_fn_aNetPacket(stP);
}

class JoinTest : public NetLibTest {
protected:
  // A hosts a session of capacity 4 with session data "trk", open to joiners; B and C
  // are alone. Links: A0-B0, A1-C0, B1-C1.
  void fn_vHost() {
    for (int i = 0; i < 3; ++i) fn_vStart(i);
    g_ulNetClockStep = 1;
    On(A);
    ASSERT_EQ(NetLib_fn_ucSetMaxPlayers(4), NetLib_C_ucOk);
    ASSERT_EQ(NetLib_fn_ucSetSessionData(3, "trk", 0), NetLib_C_ucOk);
    ASSERT_EQ(NetLib_fn_ucSetLocalPlayerData(5, "host!", 0), NetLib_C_ucOk);
    for (stNetLib *p_st : {A, B, C}) {
      On(p_st);
      NetLib_fn_vSetSessionOpen(1);
      NetLib_fn_vSetConnectionTimeout(60000);
    }
    LOOP_fn_vLink(A, 0, B, 0);
    LOOP_fn_vLink(A, 1, C, 0);
    LOOP_fn_vLink(B, 1, C, 1);
  }
  // The instance searches until its list is complete with n sessions.
  void fn_vDiscover(stNetLib *p_st, uint16_t uwSessions) {
    On(p_st);
    ASSERT_EQ(NetLib_fn_ucStartSessionDiscovery(8, 100, 52), NetLib_C_ucOk);
    uint16_t uwCount = 0;
    stNetLibSession *a_st = nullptr;
    for (int k = 0; k < 20; ++k) {
      fn_vPumpAll(1);
      On(p_st);
      if (NetLib_fn_ucGetSessionList(&uwCount, &a_st) == NetLib_C_ucListComplete && uwCount == uwSessions) break;
    }
    On(p_st);
    ASSERT_EQ(NetLib_fn_ucGetSessionList(&uwCount, &a_st), NetLib_C_ucListComplete);
    ASSERT_EQ(uwCount, uwSessions);
  }
  uint8_t fn_ucJoin(stNetLib *p_st, uint8_t ucSession, uint32_t *p_ulReason = nullptr) {
    On(p_st);
    LOOP_fn_vPumpPeers(true);
    stNetLibJoinDesc stJoin{3000, ucSession, 0};
    const uint8_t ucStatus = NetLib_fn_ucJoinSession(&stJoin);
    LOOP_fn_vPumpPeers(false);
    if (p_ulReason) *p_ulReason = stJoin.ulReason;
    return ucStatus;
  }
};

} // namespace

TEST_F(JoinTest, TwoThenThreeMachinesDiscoverJoinAndAgree) {
  fn_vHost();
  On(B);
  uint16_t uwCount = 9;
  stNetLibSession *a_st = nullptr;
  EXPECT_EQ(NetLib_fn_ucGetSessionList(&uwCount, &a_st), NetLib_C_ucNothing);
  EXPECT_EQ(uwCount, 0);
  ASSERT_EQ(NetLib_fn_ucStartSessionDiscovery(8, 100, 4), NetLib_C_ucOk);
  EXPECT_EQ(NetLib_fn_ucGetSessionList(&uwCount, &a_st), NetLib_C_ucListComplete);
  EXPECT_EQ(uwCount, 0);
  fn_vPumpAll(6);
  On(B);
  ASSERT_EQ(NetLib_fn_ucGetSessionList(&uwCount, &a_st), NetLib_C_ucListComplete);
  ASSERT_EQ(uwCount, 1);
  EXPECT_EQ(a_st[0].ucSessionId, 10);
  EXPECT_EQ(a_st[0].uwCapacity, 4);
  ASSERT_EQ(a_st[0].uwNbPlayers, 1);
  EXPECT_EQ(a_st[0].a_stPlayers[0].ucId, 10);
  // Query byte 4: only the first four bytes of the host's five.
  ASSERT_EQ(a_st[0].a_stPlayers[0].ucUserDataLength, 4);
  EXPECT_EQ(std::memcmp(a_st[0].a_stPlayers[0].p_ucUserData, "host", 4), 0);
  ASSERT_EQ(a_st[0].ucSessionDataLength, 3);
  EXPECT_EQ(std::memcmp(a_st[0].p_ucSessionData, "trk", 3), 0);
  // B joins.
  ASSERT_EQ(fn_ucJoin(B, 10), NetLib_C_ucOk);
  EXPECT_EQ(NetLib_fn_ucGetSessionId(), 10);
  EXPECT_EQ(fn_aIds(), std::vector<uint8_t>({10, 20}));
  EXPECT_EQ(NetLib_fn_uwGetMaxPlayers(), 4);
  uint8_t a_uc[8];
  uint8_t ucLength = 8;
  ASSERT_EQ(NetLib_fn_ucGetSessionData(&ucLength, a_uc), NetLib_C_ucOk);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(a_uc), ucLength), "trk");
  EXPECT_EQ(NetLib_fn_ucGetSessionList(&uwCount, &a_st), NetLib_C_ucNothing);
  fn_vPumpAll(3);
  On(A);
  EXPECT_EQ(fn_aIds(), std::vector<uint8_t>({10, 20}));
  EXPECT_EQ(A->p_stPendingJoiner, nullptr);
  // C hears both players answer for session 10 (each on its own port) and joins.
  fn_vDiscover(C, 1);
  ASSERT_NE(C->p_stLearned, nullptr);
  ASSERT_EQ(fn_ucJoin(C, 10), NetLib_C_ucOk);
  EXPECT_EQ(fn_aIds(), std::vector<uint8_t>({10, 20, 30}));
  ASSERT_NE(NetLib_fn_p_stFindRoute(10), nullptr);
  EXPECT_EQ(NetLib_fn_p_stFindRoute(10)->uwPort, 0);
  EXPECT_EQ(NetLib_fn_p_stFindRoute(20)->uwPort, 1);
  fn_vPumpAll(3);
  for (stNetLib *p_st : {A, B, C}) {
    On(p_st);
    EXPECT_EQ(fn_aIds(), std::vector<uint8_t>({10, 20, 30}));
    EXPECT_EQ(NetLib_fn_ucGetSessionId(), 10);
  }
  // A broadcast of C reaches both.
  On(C);
  stNetLibSendDesc stSend{};
  stSend.ucDestination = NetLib_C_ucAllPlayers;
  stSend.p_vData = "hi";
  stSend.uwLength = 2;
  ASSERT_EQ(NetLib_fn_ucSendMessage(&stSend), NetLib_C_ucOk);
  fn_vPumpAll(3);
  for (stNetLib *p_st : {A, B}) {
    On(p_st);
    stNetLibReadDesc stRead{};
    char a_c[4] = {};
    stRead.ucSender = NetLib_C_ucAllPlayers;
    stRead.p_vBuffer = a_c;
    stRead.ulLength = sizeof a_c;
    stRead.ucRemove = 1;
    ASSERT_EQ(NetLib_fn_ucReadMessage(&stRead), NetLib_C_ucOk);
    EXPECT_EQ(stRead.ucSender, 30);
    EXPECT_EQ(std::string(a_c, 2), "hi");
  }
}

// The join's races and refusals, each with the status the joiner ends with.
TEST_F(JoinTest, JoinRacesAndRefusalsEndWithTheirStatus) {
  enum eCase { eRefused, eOtherPlayers, eBusy, eCollidingId, eAlreadyIn };
  struct stCase {
    eCase eKind;
    uint8_t ucStatus;
  };
  const stCase a_stCases[] = {{eRefused, NetLib_C_ucJoinRefused},
                              {eOtherPlayers, NetLib_C_ucJoinInconsistent},
                              {eBusy, NetLib_C_ucJoinBusy},
                              {eCollidingId, NetLib_C_ucOk},
                              {eAlreadyIn, NetLib_C_ucOk}};
  for (const stCase &stC : a_stCases) {
    SCOPED_TRACE(static_cast<int>(stC.eKind));
    TearDown();
    SetUp();
    fn_vHost();
    if (stC.eKind == eCollidingId) {
      // B takes the host's id before searching; its redraw (the fixture's draw gives 20) fixes it.
      On(B);
      stNetLibPlayerDesc stLocal{};
      stLocal.ucId = 10;
      stLocal.uwLocal = 1;
      ASSERT_EQ(NetLib_fn_ucSetLocalPlayer(&stLocal), NetLib_C_ucOk);
    }
    fn_vDiscover(B, 1);
    On(A);
    if (stC.eKind == eRefused) {
      g_ulRefuseReason = 0xA1B2C3D4;
      NetLib_fn_vSetJoinRequestCallback(fn_ucRefuse);
    } else if (stC.eKind == eOtherPlayers) {
      fn_vAddSilent(A, 40, 5);
    } else if (stC.eKind == eBusy) {
      // C asks first and is pending on A.
      stWrtNetPacket stP;
      stP.ucSource = 30;
      stP.ucDestination = 10;
      stP.ucCode = 8;
      stP.ucPriority = 15;
      stP.a_ucData = {0, 0, 0};
      LOOP_fn_vInject(A, 1, WRT_fn_aNetPacket(stP));
      fn_vPumpAll(2);
      ASSERT_NE(A->p_stPendingJoiner, nullptr);
    } else if (stC.eKind == eAlreadyIn) {
      // A took B in already (the you-are-in of an earlier try was lost).
      stNetLibPlayerDesc stDesc{};
      const stLoopAddress stAddress{0};
      stDesc.ucId = 20;
      stDesc.ucDriverKind = eNetLibDriverSerial;
      stDesc.p_vAddress = &stAddress;
      ASSERT_EQ(NetLib_fn_ucSetLocalPlayer(&stDesc), NetLib_C_ucOk);
    }
    uint32_t ulReason = 0;
    ASSERT_EQ(fn_ucJoin(B, 10, &ulReason), stC.ucStatus);
    if (stC.eKind == eRefused) { EXPECT_EQ(ulReason, 0xA1B2C3D4u); }
    On(B);
    if (stC.ucStatus == NetLib_C_ucOk) {
      EXPECT_EQ(fn_aIds(), std::vector<uint8_t>({10, 20}));
      EXPECT_EQ(NetLib_fn_ucGetLocalPlayerId(), 20);
    } else {
      // Back alone in its own session, with no route left.
      EXPECT_EQ(NetLib_fn_uwGetNumberOfPlayers(), 1);
      EXPECT_EQ(NetLib_fn_ucGetSessionId(), NetLib_fn_ucGetLocalPlayerId());
      EXPECT_EQ(NetLib_fn_uwGetNumberOfRoutes(), 0);
      EXPECT_EQ(B->p_stJoinRecord, nullptr);
      fn_vPumpAll(3);
      On(A);
      if (stC.eKind != eBusy) {
        EXPECT_EQ(A->p_stPendingJoiner, nullptr); // cancelled
      }
      EXPECT_EQ(NetLib_fn_p_stFindPlayer(20), nullptr);
    }
  }
}

TEST_F(JoinTest, JoinWithoutTheSessionOrWhenNotAloneFails) {
  fn_vHost();
  On(B);
  stNetLibJoinDesc stJoin{3000, 77, 0};
  EXPECT_EQ(NetLib_fn_ucJoinSession(&stJoin), NetLib_C_ucUnknownSession);
  fn_vDiscover(B, 1);
  fn_vAddSilent(B, 50, 7);
  On(B);
  stJoin.ucSessionId = 10;
  EXPECT_EQ(NetLib_fn_ucJoinSession(&stJoin), NetLib_C_ucInSession);
  EXPECT_EQ(B->p_stLearned, nullptr);
}

// The join resends its requests each third of its time-out, and no sooner.
TEST_F(JoinTest, RequestsAreResentEachThirdOfTheTimeOut) {
  fn_vHost();
  fn_vDiscover(B, 1);
  LOOP_fn_vLink(B, 0, nullptr, 0); // A no longer hears B
  On(B);
  stNetLibJoinDesc stJoin{9000, 10, 0};
  const uint32_t ulStart = g_ulNetWorldClock;
  EXPECT_EQ(NetLib_fn_ucJoinSession(&stJoin), NetLib_C_ucTimeOut);
  std::vector<uint32_t> a_ulTimes;
  for (const stLoopSent &stSent : LOOP_fn_a_stSent()) {
    stWrtNetPacket stP;
    if (stSent.p_stFrom == B && WRT_fn_bParseNetPacket(stSent.a_ucPacket.data(), stSent.a_ucPacket.size(), &stP) &&
        stP.ucCode == 8)
      a_ulTimes.push_back(stSent.ulTime - ulStart);
  }
  ASSERT_GE(a_ulTimes.size(), 3u); // at once, then after 3000 and 6000 ticks (and 9000 when the time-out allows)
  for (size_t i = 1; i < a_ulTimes.size(); ++i) {
    EXPECT_GE(a_ulTimes[i] - a_ulTimes[i - 1], 3000u);
    EXPECT_LE(a_ulTimes[i] - a_ulTimes[i - 1], 3010u);
  }
}

TEST_F(JoinTest, DescriptionsFillTheTableByTheirRules) {
  fn_vStart(0);
  On(A);
  LOOP_fn_vLink(A, 0, nullptr, 0);
  ASSERT_EQ(NetLib_fn_ucStartSessionDiscovery(8, 100, 52), NetLib_C_ucOk);
  uint16_t uwCount = 0;
  stNetLibSession *a_st = nullptr;
  auto fn_vHear = [&](const tdaWrtBytes &a) {
    LOOP_fn_vInject(A, 0, a);
    NetLib_fn_vPoll();
    NetLib_fn_vPoll();
  };
  // Session 50 of three players: complete only once all three answered.
  for (uint8_t ucSender : {51, 52}) {
    fn_vHear(fn_aDescription(50, 6, {51, 52, 53}, "", 52, 52, ucSender));
    EXPECT_EQ(NetLib_fn_ucGetSessionList(&uwCount, &a_st), NetLib_C_ucListIncomplete);
  }
  fn_vHear(fn_aDescription(50, 6, {51, 52, 53}, "", 52, 52, 53));
  EXPECT_EQ(NetLib_fn_ucGetSessionList(&uwCount, &a_st), NetLib_C_ucListComplete);
  EXPECT_EQ(uwCount, 1);
  // Its player list changes: replaced and incomplete again.
  fn_vHear(fn_aDescription(50, 6, {51, 52, 54}, "", 52, 52, 51));
  EXPECT_EQ(NetLib_fn_ucGetSessionList(&uwCount, &a_st), NetLib_C_ucListIncomplete);
  EXPECT_EQ(a_st[0].a_stPlayers[2].ucId, 54);
  // Malformed descriptions are dropped and counted.
  const uint32_t ulDropped = NetLib_fn_ulGetDropCount();
  tdaWrtBytes aShort = fn_aDescription(60, 4, {61}, "", 52, 3, 61);
  aShort.pop_back();
  WRT_fn_vNetFixPacket(&aShort);
  fn_vHear(aShort);
  fn_vHear(fn_aDescription(61, 2, {61, 62, 63}, "", 52, 3, 61)); // more players than capacity
  fn_vHear(fn_aDescription(62, 17, {61}, "", 52, 3, 61));        // capacity above 16
  EXPECT_EQ(NetLib_fn_ulGetDropCount(), ulDropped + 3);
  EXPECT_EQ(NetLib_fn_ucGetSessionList(&uwCount, &a_st), NetLib_C_ucListIncomplete);
  EXPECT_EQ(uwCount, 1);
  // A filter that does not answer yes keeps a session out.
  g_ucFilterAnswer = NetLib_C_ucNo;
  NetLib_fn_vSetSessionFilterCallback(fn_ucFilter);
  fn_vHear(fn_aDescription(70, 4, {71}, "", 52, 3, 71));
  EXPECT_EQ(NetLib_fn_ucGetSessionList(&uwCount, &a_st), NetLib_C_ucListIncomplete);
  EXPECT_EQ(uwCount, 1);
  g_ucFilterAnswer = NetLib_C_ucYes;
  // The table of 8 takes seven more sessions and ignores a ninth.
  for (uint8_t s = 80; s < 88; ++s)
    fn_vHear(fn_aDescription(s, 4, {static_cast<uint8_t>(s + 100)}, "", 52, 3, s + 100));
  NetLib_fn_ucGetSessionList(&uwCount, &a_st);
  EXPECT_EQ(uwCount, 8);
  EXPECT_EQ(a_st[7].ucSessionId, 86);
  // Stop releases everything; a description heard afterwards changes nothing.
  ASSERT_EQ(NetLib_fn_ucStopSessionDiscovery(), NetLib_C_ucOk);
  EXPECT_EQ(NetLib_fn_ucGetSessionList(&uwCount, &a_st), NetLib_C_ucNothing);
  EXPECT_EQ(A->p_stLearned, nullptr);
  fn_vHear(fn_aDescription(90, 4, {91}, "", 52, 3, 91));
  EXPECT_EQ(NetLib_fn_uwGetNumberOfRoutes(), 0);
}

TEST_F(JoinTest, AFullSessionDoesNotAnswerQueries) {
  fn_vStart(0);
  fn_vStart(1);
  On(A);
  ASSERT_EQ(NetLib_fn_ucSetMaxPlayers(1), NetLib_C_ucOk);
  LOOP_fn_vLink(A, 0, B, 0);
  On(B);
  ASSERT_EQ(NetLib_fn_ucStartSessionDiscovery(8, 100, 52), NetLib_C_ucOk);
  fn_vPumpAll(3);
  EXPECT_TRUE(fn_a_stSentBy(A, 7).empty());
  EXPECT_EQ(fn_a_stSentBy(B, 3).size(), 1u);
}

// C reaches the session only through A: its requests and confirmation for B go through
// A, which relays them and from then on relays the broadcasts between B and C.
TEST_F(JoinTest, AThirdMachineJoinsThroughARelay) {
  fn_vHost();
  LOOP_fn_vLink(B, 1, nullptr, 0);
  LOOP_fn_vLink(C, 1, nullptr, 0);
  fn_vDiscover(B, 1);
  ASSERT_EQ(fn_ucJoin(B, 10), NetLib_C_ucOk);
  fn_vPumpAll(3);
  On(C);
  ASSERT_EQ(NetLib_fn_ucStartSessionDiscovery(8, 100, 52), NetLib_C_ucOk);
  fn_vPumpAll(8);
  On(C);
  uint16_t uwCount = 0;
  stNetLibSession *a_st = nullptr;
  EXPECT_EQ(NetLib_fn_ucGetSessionList(&uwCount, &a_st), NetLib_C_ucListIncomplete); // B never answers C
  ASSERT_EQ(uwCount, 1);
  ASSERT_EQ(fn_ucJoin(C, 10), NetLib_C_ucOk);
  EXPECT_EQ(fn_aIds(), std::vector<uint8_t>({10, 20, 30}));
  fn_vPumpAll(4);
  for (stNetLib *p_st : {A, B}) {
    On(p_st);
    EXPECT_EQ(fn_aIds(), std::vector<uint8_t>({10, 20, 30}));
  }
  On(A);
  EXPECT_TRUE(NetLib_fn_bIsRelayMember(30, 20));
  EXPECT_TRUE(NetLib_fn_bIsRelayMember(20, 30));
}

// Join messages act only when they come on their sender's own route; a confirmation from
// a machine already taken in is answered with you are in.
TEST_F(JoinTest, JoinMessagesActOnlyFromTheSendersRoute) {
  fn_vStart(0);
  On(A);
  ASSERT_EQ(NetLib_fn_ucSetMaxPlayers(4), NetLib_C_ucOk);
  LOOP_fn_vLink(A, 0, nullptr, 0);
  LOOP_fn_vLink(A, 1, nullptr, 0);
  auto fn_aMessage = [](uint8_t ucCode, uint8_t ucSource, const tdaWrtBytes &a_ucData) {
    stWrtNetPacket stP;
    stP.ucSource = ucSource;
    stP.ucDestination = 10;
    stP.ucCode = ucCode;
    stP.ucPriority = 15;
    stP.a_ucData = a_ucData;
    return WRT_fn_aNetPacket(stP);
  };
  auto fn_vHear = [&](const tdaWrtBytes &a, uint16_t uwPort) {
    LOOP_fn_vInject(A, uwPort, a);
    NetLib_fn_vPoll();
    NetLib_fn_vPoll();
  };
  fn_vHear(fn_aMessage(8, 40, WRT_fn_aNetJoinRequest({7}, 0, 0)), 1);
  ASSERT_NE(A->p_stPendingJoiner, nullptr);
  EXPECT_EQ(fn_a_stSentBy(A, 12, 1).size(), 1u); // accepted, on the request's port
  fn_vHear(fn_aMessage(10, 40, WRT_fn_aNetByte(0)), 0);
  EXPECT_EQ(A->ucPendingFlag, 1); // not from its route
  fn_vHear(fn_aMessage(9, 40, {}), 0);
  EXPECT_NE(A->p_stPendingJoiner, nullptr);
  fn_vHear(fn_aMessage(10, 40, WRT_fn_aNetByte(0)), 1);
  EXPECT_EQ(A->ucPendingFlag, 2);
  stNetLibAcceptDesc stAccept{};
  uint8_t a_uc[4] = {};
  stAccept.p_vUserData = a_uc;
  ASSERT_EQ(NetLib_fn_ucAcceptNewPlayer(&stAccept), NetLib_C_ucOk);
  EXPECT_EQ(stAccept.ucPlayerId, 40);
  EXPECT_EQ(stAccept.ucUserDataLength, 1);
  EXPECT_EQ(a_uc[0], 7);
  EXPECT_EQ(fn_aIds(), std::vector<uint8_t>({10, 40}));
  NetLib_fn_vPoll();
  EXPECT_EQ(fn_a_stSentBy(A, 11, 1).size(), 1u);
  EXPECT_EQ(NetLib_fn_ucAcceptNewPlayer(&stAccept), NetLib_C_ucNoPendingJoiner);
  // Its you-are-in was lost: the joiner confirms again and hears it again.
  fn_vHear(fn_aMessage(10, 40, WRT_fn_aNetByte(0)), 1);
  EXPECT_EQ(fn_a_stSentBy(A, 11, 1).size(), 2u);
  // A cancellation from its route removes it.
  fn_vHear(fn_aMessage(9, 40, {}), 1);
  EXPECT_EQ(fn_aIds(), std::vector<uint8_t>({10}));
}
