// The routing layer: checksums, the queue rules, routes and relays, the receive entry
// and the undeliverable rule.
#include "tests/net/netlib/netlib_fixture.h"

namespace {

tdaWrtBytes fn_aUser(uint8_t ucSource, uint8_t ucDestination, tdaWrtBytes a_ucData, uint8_t ucPriority = 0,
                     uint8_t ucSession = 10) {
  stWrtNetPacket st;
  st.ucSession = ucSession;
  st.ucSource = ucSource;
  st.ucDestination = ucDestination;
  st.ucPriority = ucPriority;
  st.a_ucData = std::move(a_ucData);
  return WRT_fn_aNetPacket(st);
}

} // namespace

TEST(NetLibChecksum, GoldenVectors) {
  // The header: length 1, session 5, source 7, destination 255, system code 3.
  stWrtNetPacket st;
  st.ucSession = 5;
  st.ucSource = 7;
  st.ucDestination = 255;
  st.ucCode = 3;
  st.a_ucData = {0x42};
  const tdaWrtBytes a = WRT_fn_aNetPacket(st);
  EXPECT_EQ(NetLib_fn_uwHeaderChecksum(a.data()), 271);
  EXPECT_EQ(a[0] | (a[1] << 8), 271);
  // A length of 0x0102 adds 1 + 2; every control field counts as a number; byte 9 not at all.
  uint8_t a_ucHeader[12] = {0, 0, 0, 0, 0x02, 0x01, 0, 0, 0, 0x55, 0, 0};
  EXPECT_EQ(NetLib_fn_uwHeaderChecksum(a_ucHeader), 3);
  a_ucHeader[10] = 0xFF; // priority 15, sub-kind 15
  a_ucHeader[11] = 0xFF; // replaceable, code 31, both byte orders
  EXPECT_EQ(NetLib_fn_uwHeaderChecksum(a_ucHeader), 3 + 15 + 15 + 1 + 31 + 1 + 1);

  struct stCase {
    tdaWrtBytes a_ucData;
    uint16_t uwSum;
  } a_stCases[] = {
      {{}, 0},
      {{0x01, 0x02, 0x03, 0x04}, 0x0604},
      {{0x01, 0x02, 0x03}, 0x0201},       // the odd last byte is not covered
      {{0xFF, 0xFF, 0x02, 0x00}, 0x0001}, // wraps at 16 bits
      {{0x34, 0x12, 0x78, 0x56, 0xEE}, 0x68AC},
  };
  for (const stCase &stC : a_stCases) {
    EXPECT_EQ(NetLib_fn_uwDataChecksum(stC.a_ucData.data(), static_cast<uint16_t>(stC.a_ucData.size())), stC.uwSum);
    EXPECT_EQ(WRT_fn_uwNetDataChecksum(stC.a_ucData.data(), stC.a_ucData.size()), stC.uwSum);
  }
}

TEST_F(NetLibTest, AFlippedDataByteDropsThePacketAndAnOddLastByteDoesNot) {
  fn_vStart(0);
  tdaWrtBytes a = fn_aUser(20, 10, {1, 2, 3, 4, 5});
  ASSERT_EQ(NetLib_fn_ucCheckDataChecksum(a.data()), NetLib_C_ucOk);
  tdaWrtBytes aFlipped = a;
  aFlipped[12] ^= 0x10;
  EXPECT_EQ(NetLib_fn_ucCheckDataChecksum(aFlipped.data()), NetLib_C_ucBadChecksum);
  fn_vReceive(A, aFlipped);
  EXPECT_EQ(NetLib_fn_ulGetDropCount(), 1u);
  EXPECT_EQ(fn_ulQueueCount(A->stUserQueue), 0u);
  tdaWrtBytes aLast = a;
  aLast[16] ^= 0xFF; // the fifth byte: not covered
  fn_vReceive(A, aLast);
  EXPECT_EQ(NetLib_fn_ulGetDropCount(), 1u);
  EXPECT_EQ(fn_ulQueueCount(A->stUserQueue), 1u);
}

// The insertion rule, on the send queue of an instance that is not polled.
TEST_F(NetLibTest, QueueRules) {
  fn_vStart(0);
  On(A);
  auto fn_p_ucPacket = [](uint8_t ucDestination, uint8_t ucPriority, uint8_t ucReplaceable, uint8_t ucTag) {
    uint8_t *p_uc =
        NetLib_fn_p_ucNewPacket(1, 1, 10, ucDestination, NetLib_fn_uwMakeControl(1, ucPriority, 0, ucReplaceable));
    NetLib_fn_p_ucData(p_uc)[0] = ucTag;
    return p_uc;
  };
  auto fn_a_ucTags = [&]() {
    std::vector<uint8_t> a;
    stNetLibListCursor stCursor;
    for (auto *p = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListBegin(&stCursor, &A->stSendQueue)); p;
         p = static_cast<stNetLibQueueRecord *>(NetLib_fn_p_vListNext(&stCursor)))
      a.push_back(NetLib_fn_p_ucData(p->p_ucPacket)[0]);
    return a;
  };
  // 200 packets of priority 0, then one more.
  for (int i = 0; i < 200; ++i)
    ASSERT_EQ(NetLib_fn_ucRoutePacket(fn_p_ucPacket(255, 0, 0, static_cast<uint8_t>(i)), 0, 1), NetLib_C_ucOk);
  uint8_t *p_ucMore = fn_p_ucPacket(255, 0, 0, 250);
  EXPECT_EQ(NetLib_fn_ucRoutePacket(p_ucMore, 0, 1), NetLib_C_ucQueueFull);
  NetLib_fn_vFree(p_ucMore);
  EXPECT_EQ(fn_ulQueueCount(A->stSendQueue), 200u);
  // Priority 15 goes in front; the last record makes room.
  ASSERT_EQ(NetLib_fn_ucRoutePacket(fn_p_ucPacket(255, 15, 0, 251), 0, 1), NetLib_C_ucOk);
  std::vector<uint8_t> a_uc = fn_a_ucTags();
  ASSERT_EQ(a_uc.size(), 200u);
  EXPECT_EQ(a_uc.front(), 251);
  EXPECT_EQ(a_uc[1], 0);
  EXPECT_EQ(a_uc.back(), 198); // 199 was shed

  // Replacement, with a route for player 20 on (0, 3).
  NetLib_fn_vSetQueueLimit(200);
  ASSERT_EQ(NetLib_fn_ucSetMaxPlayers(4), NetLib_C_ucOk);
  ASSERT_EQ(NetLib_fn_ucAddRoute(20, 0, 3), NetLib_C_ucOk);
  struct stCase {
    const char *szName;
    uint8_t ucDestination;
    uint8_t ucOldReplaceable;
    bool bExplicit; // sent to (0, 3) by address: the destination becomes 255
    bool bReplaced;
  } a_stCases[] = {
      {"replaceable twin", 20, 1, false, true},
      {"twin not replaceable", 20, 0, false, false},
      {"destination 255", 20, 1, true, false},
  };
  for (const stCase &stC : a_stCases) {
    SCOPED_TRACE(stC.szName);
    stNetLibListCursor stCursor;
    NetLib_fn_p_vListBegin(&stCursor, &A->stSendQueue);
    NetLib_fn_vListClear(&stCursor); // the test's own packets leak into the block, which goes at shutdown
    const uint8_t ucKind = stC.bExplicit ? 0 : 255;
    const uint16_t uwPort = stC.bExplicit ? 3 : 0xFFFF;
    ASSERT_EQ(NetLib_fn_ucRoutePacket(fn_p_ucPacket(stC.ucDestination, 5, stC.ucOldReplaceable, 1), ucKind, uwPort),
              NetLib_C_ucOk);
    ASSERT_EQ(NetLib_fn_ucRoutePacket(fn_p_ucPacket(stC.ucDestination, 5, 0, 2), ucKind, uwPort), NetLib_C_ucOk);
    EXPECT_EQ(fn_a_ucTags(), stC.bReplaced ? std::vector<uint8_t>{2} : std::vector<uint8_t>({1, 2}));
  }
}

TEST_F(NetLibTest, RoutesAndRelayLists) {
  fn_vStart(0);
  On(A);
  ASSERT_EQ(NetLib_fn_ucSetMaxPlayers(3), NetLib_C_ucOk);
  EXPECT_EQ(NetLib_fn_uwGetRouteTableSize(), 2);
  EXPECT_EQ(NetLib_fn_ucAddRoute(20, 0, 1), NetLib_C_ucOk);
  EXPECT_EQ(NetLib_fn_ucAddRoute(20, 0, 2), NetLib_C_ucRouteExists);
  EXPECT_EQ(NetLib_fn_ucAddRoute(30, 0, 2), NetLib_C_ucOk);
  EXPECT_EQ(NetLib_fn_ucAddRoute(40, 0, 3), NetLib_C_ucRouteTableFull);
  EXPECT_EQ(A->a_stRoutes[1].ucPlayerId, 20); // the first free entry from the end
  EXPECT_EQ(NetLib_fn_ucResizeRoutes(1), NetLib_C_ucNoFreeEntry);
  EXPECT_EQ(NetLib_fn_ucSetRoute(40, 0, 1), NetLib_C_ucNoRoute);
  EXPECT_EQ(NetLib_fn_ucRemoveRoute(10), NetLib_C_ucUnknownPlayer); // the local id has none
  EXPECT_EQ(NetLib_fn_ucRemoveRoute(30), NetLib_C_ucOk);
  EXPECT_EQ(NetLib_fn_uwGetNumberOfRoutes(), 1);
  // A destination without a route.
  uint8_t *p_uc = NetLib_fn_p_ucNewPacket(0, 1, 10, 30, 0);
  EXPECT_EQ(NetLib_fn_ucRoutePacket(p_uc, 255, 0xFFFF), NetLib_C_ucUnknownPlayer);
  NetLib_fn_vFree(p_uc);
  // Relay lists: unique members, a list that loses its last member goes, no list keyed by its member.
  EXPECT_EQ(NetLib_fn_ucAddRelayMember(10, 20), NetLib_C_ucOk);
  EXPECT_EQ(NetLib_fn_ucAddRelayMember(10, 20), NetLib_C_ucOk);
  EXPECT_EQ(NetLib_fn_p_stGetRelayList(10)->ucCount, 1);
  EXPECT_NE(NetLib_fn_ucAddRelayMember(20, 20), NetLib_C_ucOk);
  EXPECT_EQ(NetLib_fn_ucRemoveRelayMember(10, 20), NetLib_C_ucOk);
  EXPECT_EQ(NetLib_fn_p_stGetRelayList(10), nullptr);
  // A broadcast with an empty broadcast set goes nowhere and is accepted.
  p_uc = NetLib_fn_p_ucNewPacket(0, 1, 10, 254, 0);
  EXPECT_EQ(NetLib_fn_ucRoutePacket(p_uc, 255, 0xFFFF), NetLib_C_ucOk);
  EXPECT_EQ(fn_ulQueueCount(A->stSendQueue), 0u);
}

TEST_F(NetLibTest, TwoPlayersBehindOnePortGetOneCopyOfABroadcast) {
  fn_vStart(0);
  On(A);
  ASSERT_EQ(NetLib_fn_ucSetMaxPlayers(4), NetLib_C_ucOk);
  for (uint8_t ucId : {20, 30}) {
    ASSERT_EQ(NetLib_fn_ucAddRoute(ucId, 0, 5), NetLib_C_ucOk);
    ASSERT_EQ(NetLib_fn_ucAddRelayMember(10, ucId), NetLib_C_ucOk);
  }
  LOOP_fn_vLink(A, 5, nullptr, 0);
  uint8_t *p_uc = NetLib_fn_p_ucNewPacket(0, 1, 10, 254, 0);
  ASSERT_EQ(NetLib_fn_ucRoutePacket(p_uc, 255, 0xFFFF), NetLib_C_ucOk);
  NetLib_fn_vPoll();
  EXPECT_EQ(fn_a_stSentBy(A, 1, 5).size(), 1u);
}

TEST_F(NetLibTest, AUserMessageForAnotherPlayerIsForwardedASystemMessageGoesToTheHandlers) {
  fn_vStart(0);
  On(A);
  ASSERT_EQ(NetLib_fn_ucSetMaxPlayers(4), NetLib_C_ucOk);
  ASSERT_EQ(NetLib_fn_ucAddRoute(30, 0, 2), NetLib_C_ucOk);
  LOOP_fn_vLink(A, 2, nullptr, 0);
  fn_vReceive(A, fn_aUser(20, 30, {7, 7}), 1);
  EXPECT_EQ(fn_ulQueueCount(A->stUserQueue), 0u);
  EXPECT_EQ(fn_ulQueueCount(A->stSendQueue), 1u);
  stWrtNetPacket stSys;
  stSys.ucSession = 10;
  stSys.ucSource = 20;
  stSys.ucDestination = 30;
  stSys.ucCode = 18;
  stSys.a_ucData = {0};
  fn_vReceive(A, WRT_fn_aNetPacket(stSys), 1);
  EXPECT_EQ(fn_ulQueueCount(A->stSystemQueue), 1u);
  NetLib_fn_vPoll();
  NetLib_fn_vPoll();
  // Both leave on port 2: the user message forwarded, the session data passed on by its handler.
  EXPECT_EQ(fn_a_stSentBy(A, 1, 2).size(), 1u);
  EXPECT_EQ(fn_a_stSentBy(A, 18, 2).size(), 1u);
}

// What is done with a system packet a handler cannot use.
TEST_F(NetLibTest, UndeliverablePacketsAreTurnedAroundOrWrapped) {
  fn_vStart(0);
  On(A);
  ASSERT_EQ(NetLib_fn_ucSetMaxPlayers(4), NetLib_C_ucOk);
  LOOP_fn_vLink(A, 1, nullptr, 0);
  // For us from a stranger: turned around on its port, acknowledge kind cleared.
  stWrtNetPacket st;
  st.ucSession = 10;
  st.ucSource = 77;
  st.ucDestination = 10;
  st.ucAckKind = 18;
  st.ucCode = 18;
  st.a_ucData = {0};
  uint8_t *p_uc = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(13));
  tdaWrtBytes a = WRT_fn_aNetPacket(st);
  std::copy(a.begin(), a.end(), p_uc);
  EXPECT_EQ(NetLib_fn_ucUndeliverable(p_uc, 0, 1), NetLib_C_ucOk);
  // For nobody known: wrapped and sent back to the source.
  st.ucDestination = 99;
  a = WRT_fn_aNetPacket(st);
  p_uc = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(a.size()));
  std::copy(a.begin(), a.end(), p_uc);
  EXPECT_EQ(NetLib_fn_ucUndeliverable(p_uc, 0, 1), NetLib_C_ucOk);
  NetLib_fn_vPoll();
  const std::vector<stWrtNetPacket> a_stTurned = fn_a_stSentBy(A, 4, 1);
  ASSERT_EQ(a_stTurned.size(), 1u);
  EXPECT_EQ(a_stTurned[0].ucAckKind, 255);
  EXPECT_EQ(a_stTurned[0].ucDestination, 255);
  const std::vector<stWrtNetPacket> a_stWrapped = fn_a_stSentBy(A, 5, 1);
  ASSERT_EQ(a_stWrapped.size(), 1u);
  EXPECT_EQ(a_stWrapped[0].a_ucData.size(), 13u);
  EXPECT_EQ(a_stWrapped[0].ucSource, 10);
  EXPECT_EQ(a_stWrapped[0].ucPriority, 15);
  EXPECT_EQ(a_stWrapped[0].a_ucData[8], 99);
}

// A full receive queue bounces what it refuses, unless the bounce would outgrow a packet.
TEST_F(NetLibTest, BounceOfAFullQueueStaysWithinThe16BitLength) {
  fn_vStart(0);
  On(A);
  LOOP_fn_vLink(A, 1, nullptr, 0);
  NetLib_fn_vSetQueueLimit(1);
  fn_vReceive(A, fn_aUser(20, 10, {1}, 15), 1);
  ASSERT_EQ(fn_ulQueueCount(A->stUserQueue), 1u);
  fn_vReceive(A, fn_aUser(20, 10, {2, 3}), 1);
  fn_vReceive(A, fn_aUser(20, 10, tdaWrtBytes(65530, 9)), 1);
  EXPECT_EQ(fn_ulQueueCount(A->stUserQueue), 1u);
  NetLib_fn_vPoll();
  const std::vector<stWrtNetPacket> a_stBounced = fn_a_stSentBy(A, 6, 1);
  ASSERT_EQ(a_stBounced.size(), 1u); // only the small one
  EXPECT_EQ(a_stBounced[0].a_ucData.size(), 14u);
  EXPECT_EQ(a_stBounced[0].ucSource, 10);
  EXPECT_EQ(a_stBounced[0].ucAckKind, 255);
  EXPECT_EQ(NetLib_fn_ulGetDropCount(), 2u);
}

// Two instances that each relay a third player's broadcasts to the other: the relay
// never sends a packet back where it came from, so it ends.
TEST_F(NetLibTest, ARelayCycleBetweenTwoInstancesIsBounded) {
  fn_vStart(0);
  fn_vStart(1);
  fn_vConnect(A, 0, B, 0);
  for (stNetLib *p_st : {A, B}) {
    On(p_st);
    ASSERT_EQ(NetLib_fn_ucAddRelayMember(77, p_st == A ? 20 : 10), NetLib_C_ucOk);
  }
  stWrtNetPacket st;
  st.ucSession = 10;
  st.ucSource = 77;
  st.ucDestination = 254;
  st.a_ucData = {5};
  LOOP_fn_vInject(A, 3, WRT_fn_aNetPacket(st));
  LOOP_fn_vLink(A, 3, nullptr, 0);
  fn_vPumpAll(6);
  EXPECT_EQ(fn_a_stSentBy(A, 1).size(), 1u);
  EXPECT_EQ(fn_a_stSentBy(B, 1).size(), 0u);
  EXPECT_EQ(fn_ulQueueCount(A->stUserQueue), 1u);
  EXPECT_EQ(fn_ulQueueCount(B->stUserQueue), 1u);
  // Our own broadcast come back is not taken again.
  st.ucSource = 10;
  fn_vReceive(A, WRT_fn_aNetPacket(st), 3);
  EXPECT_EQ(fn_ulQueueCount(A->stUserQueue), 1u);
}

TEST_F(NetLibTest, APacketFromAKnownPlayerOnAnotherPortIsDropped) {
  fn_vStart(0);
  fn_vStart(1);
  fn_vConnect(A, 0, B, 0);
  On(A);
  const uint32_t ulDropped = NetLib_fn_ulGetDropCount();
  fn_vReceive(A, fn_aUser(20, 10, {1}), 4);
  EXPECT_EQ(NetLib_fn_ulGetDropCount(), ulDropped + 1);
  fn_vReceive(A, fn_aUser(20, 10, {1}), 0);
  EXPECT_EQ(fn_ulQueueCount(A->stUserQueue), 1u);
}

TEST_F(NetLibTest, TheQueryGoesToEveryBroadcastPortWithItsUnsetFieldsSet) {
  fn_vStart(0);
  On(A);
  LOOP_fn_vLink(A, 2, nullptr, 0);
  LOOP_fn_vLink(A, 5, nullptr, 0);
  ASSERT_EQ(NetLib_fn_ucSendQuery(52), NetLib_C_ucOk);
  NetLib_fn_vPoll();
  for (int32_t lPort : {2, 5}) {
    const std::vector<stWrtNetPacket> a_st = fn_a_stSentBy(A, 3, lPort);
    ASSERT_EQ(a_st.size(), 1u);
    EXPECT_EQ(a_st[0].a_ucData, tdaWrtBytes{52});
    EXPECT_EQ(a_st[0].ucSource, 10);
    EXPECT_EQ(a_st[0].ucDestination, 255);
    EXPECT_EQ(a_st[0].ucAckKind, 255);
    EXPECT_EQ(a_st[0].ucPriority + a_st[0].ucSubKind + a_st[0].ucReplaceable, 0);
  }
}

// A refusing driver holds its kind's addresses to the next drain; an address no driver
// serves is given up instead of holding the queue for ever.
TEST_F(NetLibTest, DrainingKeepsRefusedAddressesAndGivesUpUnservedOnes) {
  fn_vStart(0);
  On(A);
  LOOP_fn_vLink(A, 1, nullptr, 0);
  LOOP_fn_vRefuse(A, 1, true);
  ASSERT_EQ(NetLib_fn_ucRoutePacket(NetLib_fn_p_ucNewPacket(0, 1, 10, 255, 0), 0, 1), NetLib_C_ucOk);
  ASSERT_EQ(NetLib_fn_ucRoutePacket(NetLib_fn_p_ucNewPacket(0, 1, 10, 255, 0), 4, 1), NetLib_C_ucOk);
  NetLib_fn_vPoll();
  EXPECT_EQ(fn_ulQueueCount(A->stSendQueue), 1u);
  EXPECT_EQ(NetLib_fn_ucSendQueueState(), NetLib_C_ucNo);
  LOOP_fn_vRefuse(A, 1, false);
  NetLib_fn_vPoll();
  EXPECT_EQ(NetLib_fn_ucSendQueueState(), NetLib_C_ucYes);
  EXPECT_EQ(fn_a_stSentBy(A, 1, 1).size(), 1u);
}

// A refusal holds the later packets of the driver's kind to the next drain too, even
// when the driver would take them: packets to one peer never overtake each other.
TEST_F(NetLibTest, APacketRefusedOnceIsNotOvertakenByTheNextOne) {
  fn_vStart(0);
  On(A);
  LOOP_fn_vLink(A, 1, nullptr, 0);
  LOOP_fn_vRefuseNext(A, 1, 1);
  for (uint8_t ucTag : {1, 2}) {
    uint8_t *p_ucPacket = NetLib_fn_p_ucNewPacket(1, 1, 10, 255, 0);
    ASSERT_NE(p_ucPacket, nullptr);
    p_ucPacket[NetLib_C_ulHeaderSize] = ucTag;
    ASSERT_EQ(NetLib_fn_ucRoutePacket(p_ucPacket, 0, 1), NetLib_C_ucOk);
  }
  NetLib_fn_vPoll();
  NetLib_fn_vPoll();
  const std::vector<stWrtNetPacket> a_st = fn_a_stSentBy(A, 1, 1);
  ASSERT_EQ(a_st.size(), 2u);
  EXPECT_EQ(a_st[0].a_ucData, tdaWrtBytes{1});
  EXPECT_EQ(a_st[1].a_ucData, tdaWrtBytes{2});
}
