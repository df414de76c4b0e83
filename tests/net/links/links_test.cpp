// The transports on real sockets of 127.0.0.1: the socket library's binding, the TCP
// transport (connections, whole packets through a small send buffer, a closing peer, a
// broken stream) and the IPX transport over UDP (new peers through the broadcast slot,
// echoes, malformed datagrams, the send limit, the slot limit and silent peers). Two
// library instances in one process; ports are derived from the process id.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "net/netlib/netlib.h"
#include "net/netlib/netlib_sockets.h"
#include "net/netlib/netlib_state.h"
#include "tools/writers/netlib_packet_writer.h"

namespace {

uint32_t g_ulClock;
uint32_t fn_ulTick() { return g_ulClock; }

uint16_t fn_uwPortBase() { return static_cast<uint16_t>(30000 + (getpid() % 1500) * 20); }

class LinksTest : public ::testing::Test {
protected:
  stNetLib *A = nullptr, *B = nullptr;
  void SetUp() override {
    g_ulClock = 1000;
    A = NetLib_fn_p_stCreateInstance();
    B = NetLib_fn_p_stCreateInstance();
    for (stNetLib *p : {A, B}) {
      NetLib_fn_vSelect(p);
      NetLib_fn_vSetTickFunction(fn_ulTick, 1000);
      ASSERT_EQ(NetLib_fn_ucInit(1 << 20, 0, 0), NetLib_C_ucOk);
    }
    NetLib_fn_vSetTcpLocalAddress("127.0.0.1");
    NetLib_fn_vSetTcpSendBuffer(666);
    NetLib_fn_vSetSocketLibraryName(nullptr);
  }
  void TearDown() override {
    NetLib_fn_vDestroyInstance(A);
    NetLib_fn_vDestroyInstance(B);
    NetLib_fn_vSelect(nullptr);
    NetLib_fn_vSetIpxOverUdp(nullptr, 20000, 8);
  }
  static void On(stNetLib *p) { NetLib_fn_vSelect(p); }
  // A packet of the library with uwLength data bytes (i * 7 + 3), made in the selected
  // instance (a user packet unless told).
  static uint8_t *fn_p_ucPacket(uint16_t uwLength, uint8_t ucSource = 20, uint8_t ucCode = 1) {
    stWrtNetPacket stP;
    stP.ucSource = ucSource;
    stP.ucCode = ucCode;
    stP.ucDestination = 254;
    stP.a_ucData.resize(uwLength);
    for (size_t i = 0; i < uwLength; ++i) stP.a_ucData[i] = static_cast<uint8_t>(i * 7 + 3);
    const tdaWrtBytes a = WRT_fn_aNetPacket(stP);
    auto *p_uc = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(a.size()));
    std::memcpy(p_uc, a.data(), a.size());
    return p_uc;
  }
  static bool fn_bIntact(const uint8_t *p_uc, uint16_t uwLength) {
    if (NetLib_fn_uwLength(p_uc) != uwLength) return false;
    for (size_t i = 0; i < uwLength; ++i)
      if (p_uc[12 + i] != static_cast<uint8_t>(i * 7 + 3)) return false;
    return true;
  }
};

// A pair of TCP instances: A listens, B connects to it; answers B's slot and A's slot.
class TcpTest : public LinksTest {
protected:
  uint16_t uwPortA = 0, uwSlotA = 0xFFFF, uwSlotB = 0xFFFF;
  void fn_vConnect() {
    for (stNetLib *p : {A, B}) {
      On(p);
      ASSERT_EQ(NetLib_fn_ucRegisterTCPDriver(), 0);
    }
    On(A);
    uint16_t uwPort = fn_uwPortBase();
    uint8_t ucStatus = 58;
    for (int k = 0; k < 10 && ucStatus != 0; ++k) ucStatus = NetLib_fn_ucListenTcp(uwPortA = uwPort++, -1);
    ASSERT_EQ(ucStatus, 0);
    EXPECT_EQ(NetLib_fn_uwTcpListeningPort(), uwPortA);
    On(B);
    ASSERT_EQ(NetLib_fn_ucConnectTcp(uwPortA, 0x7F000001, 0, &uwSlotB), 0);
    for (int k = 0; k < 200 && (uwSlotA == 0xFFFF || NetLib_fn_ucTcpPortStatus(uwSlotB) != 0); ++k) {
      On(B);
      NetLib_fn_vTcpIdle(nullptr);
      On(A);
      NetLib_fn_vTcpIdle(nullptr);
      uwSlotA = NetLib_fn_uwTcpFirstPort();
      usleep(1000);
    }
    On(B);
    ASSERT_EQ(NetLib_fn_ucTcpPortStatus(uwSlotB), 0);
    ASSERT_NE(uwSlotA, 0xFFFF);
  }
};

} // namespace

TEST_F(LinksTest, TheSocketLibraryIsBoundOnceAndCounted) {
  ASSERT_EQ(NetLib_fn_ulWinsockLoadCount(), 0u);
  NetLib_fn_vSetSocketLibraryName("libzarn-missing-sockets.so");
  stNetLibWinsock *p_st = reinterpret_cast<stNetLibWinsock *>(1);
  EXPECT_EQ(NetLib_fn_ucLoadWinsock(&p_st), 12);
  EXPECT_EQ(p_st, nullptr);
  EXPECT_EQ(NetLib_fn_ulWinsockLoadCount(), 0u);
  // A registration whose bind fails leaves a free entry that answers 51; a second one adds another.
  On(A);
  EXPECT_EQ(NetLib_fn_ucRegisterTCPDriver(), 12);
  EXPECT_EQ(NetLib_fn_ucRegisterIPXDriver(), 12);
  ASSERT_EQ(A->uwNbDrivers, 2);
  for (uint16_t i = 0; i < 2; ++i) {
    EXPECT_EQ(A->a_stDrivers[i].ucKind, eNetLibDriverNone);
    EXPECT_EQ(A->a_stDrivers[i].p_fn_uwFirstPort(), NetLib_C_uwNoPort);
    EXPECT_EQ(A->a_stDrivers[i].p_fn_ucPortStatus(0), 51);
  }
  NetLib_fn_vPoll(); // free entries offer nothing to poll
  // The real library: the second bind only counts, two unloads free it.
  NetLib_fn_vSetSocketLibraryName(nullptr);
  ASSERT_EQ(NetLib_fn_ucLoadWinsock(&p_st), 0);
  ASSERT_NE(p_st, nullptr);
  EXPECT_NE(p_st->p_fnSocket, nullptr);
  stNetLibWinsock *p_stAgain = nullptr;
  ASSERT_EQ(NetLib_fn_ucLoadWinsock(&p_stAgain), 0);
  EXPECT_EQ(p_stAgain, p_st);
  EXPECT_EQ(NetLib_fn_ulWinsockLoadCount(), 2u);
  NetLib_fn_vUnloadWinsock();
  EXPECT_EQ(NetLib_fn_ulWinsockLoadCount(), 1u);
  NetLib_fn_vUnloadWinsock();
  EXPECT_EQ(NetLib_fn_ulWinsockLoadCount(), 0u);
  // Each transport's registration holds one count until its close-all.
  On(A);
  ASSERT_EQ(NetLib_fn_ucRegisterTCPDriver(), 0);
  EXPECT_EQ(NetLib_fn_ulWinsockLoadCount(), 1u);
  EXPECT_EQ(A->a_stDrivers[2].ucKind, eNetLibDriverTcp);
  EXPECT_EQ(A->a_stDrivers[2].ucAddressable, 1);
  NetLib_fn_vShutdown();
  EXPECT_EQ(NetLib_fn_ulWinsockLoadCount(), 0u);
}

TEST_F(TcpTest, PortsBelow1024AndAnUnregisteredTransportAreRefused) {
  On(A);
  EXPECT_EQ(NetLib_fn_ucListenTcp(1023, -1), 52);
  EXPECT_EQ(NetLib_fn_ucListenTcp(5000, -1), 51);
  ASSERT_EQ(NetLib_fn_ucRegisterTCPDriver(), 0);
  EXPECT_EQ(NetLib_fn_ucListenTcp(80, -1), 52);
  uint16_t uwPort = 15;
  uint8_t *p_uc = nullptr;
  EXPECT_EQ(NetLib_fn_ucReceiveTcp(&uwPort, &p_uc), 50);
  uwPort = 3;
  EXPECT_EQ(NetLib_fn_ucReceiveTcp(&uwPort, &p_uc), 49);
  EXPECT_EQ(NetLib_fn_ucTcpPortStatus(15), 50);
  EXPECT_EQ(NetLib_fn_ucProbeTCP(), 32);
}

TEST_F(TcpTest, ALargePacketCrossesASmallSendBufferWhole) {
  // The reader is a socket of the test with a small receive buffer, read slowly.
  const int lListen = socket(AF_INET, SOCK_STREAM, 0);
  const int iSmall = 2048;
  setsockopt(lListen, SOL_SOCKET, SO_RCVBUF, &iSmall, sizeof iSmall);
  sockaddr_in stAddress{};
  stAddress.sin_family = AF_INET;
  stAddress.sin_addr.s_addr = htonl(0x7F000001);
  socklen_t ulLength = sizeof stAddress;
  ASSERT_EQ(bind(lListen, reinterpret_cast<sockaddr *>(&stAddress), sizeof stAddress), 0);
  ASSERT_EQ(listen(lListen, 1), 0);
  getsockname(lListen, reinterpret_cast<sockaddr *>(&stAddress), &ulLength);
  On(B);
  ASSERT_EQ(NetLib_fn_ucRegisterTCPDriver(), 0);
  ASSERT_EQ(NetLib_fn_ucConnectTcp(ntohs(stAddress.sin_port), 0x7F000001, 0, &uwSlotB), 0);
  const int lReader = accept(lListen, nullptr, nullptr);
  ASSERT_GE(lReader, 0);
  for (int k = 0; k < 100 && NetLib_fn_ucTcpPortStatus(uwSlotB) != 0; ++k) NetLib_fn_vTcpIdle(nullptr);
  ASSERT_EQ(NetLib_fn_ucTcpPortStatus(uwSlotB), 0);
  ASSERT_EQ(NetLib_fn_ucSendTcp(uwSlotB, fn_p_ucPacket(60000)), 0); // taken whole by the transport
  uint8_t *p_ucNext = fn_p_ucPacket(10);
  EXPECT_EQ(NetLib_fn_ucSendTcp(uwSlotB, p_ucNext), 46); // the rest of the first still goes out
  EXPECT_NE(NetLib_fn_ucTcpPortStatus(uwSlotB), 0);
  std::vector<uint8_t> a_ucStream;
  bool bSecondSent = false;
  for (int k = 0; k < 20000 && a_ucStream.size() < 60012u + 22u; ++k) {
    NetLib_fn_vTcpIdle(nullptr);
    if (!bSecondSent && NetLib_fn_ucSendTcp(uwSlotB, p_ucNext) == 0) bSecondSent = true;
    uint8_t a_uc[700];
    const ssize_t lGot = recv(lReader, a_uc, sizeof a_uc, MSG_DONTWAIT);
    if (lGot > 0) a_ucStream.insert(a_ucStream.end(), a_uc, a_uc + lGot);
    else usleep(100);
  }
  ASSERT_TRUE(bSecondSent);
  ASSERT_EQ(a_ucStream.size(), 60012u + 22u); // every byte once, nothing sent again
  EXPECT_TRUE(fn_bIntact(a_ucStream.data(), 60000));
  EXPECT_TRUE(fn_bIntact(a_ucStream.data() + 60012, 10));
  close(lReader);
  close(lListen);
}

// A packet that reaches the reader in pieces is handed out only when complete.
TEST_F(TcpTest, APacketIsHandedOutOnlyWhole) {
  fn_vConnect();
  On(B);
  ASSERT_EQ(NetLib_fn_ucSendTcp(uwSlotB, fn_p_ucPacket(60000)), 0);
  uint8_t *p_ucGot = nullptr;
  for (int k = 0; k < 20000 && !p_ucGot; ++k) {
    On(B);
    NetLib_fn_vTcpIdle(nullptr);
    On(A);
    uint16_t uwPort = uwSlotA;
    const uint8_t ucStatus = NetLib_fn_ucReceiveTcp(&uwPort, &p_ucGot);
    ASSERT_TRUE(ucStatus == 0 || ucStatus == 9) << int(ucStatus);
  }
  On(A);
  ASSERT_NE(p_ucGot, nullptr);
  EXPECT_TRUE(fn_bIntact(p_ucGot, 60000));
  NetLib_fn_vFree(p_ucGot);
}

TEST_F(TcpTest, APeerThatClosesIsLostAndItsSlotFreed) {
  fn_vConnect();
  On(B);
  NetLib_fn_vShutdown();
  On(A);
  uint8_t ucStatus = 9;
  for (int k = 0; k < 200 && ucStatus == 9; ++k) {
    uint16_t uwPort = uwSlotA;
    uint8_t *p_uc = nullptr;
    ucStatus = NetLib_fn_ucReceiveTcp(&uwPort, &p_uc);
    usleep(1000);
  }
  EXPECT_EQ(ucStatus, 47);
  EXPECT_EQ(NetLib_fn_uwTcpFirstPort(), NetLib_C_uwNoPort);
  EXPECT_EQ(NetLib_fn_ucTcpPortStatus(uwSlotA), 49);
}

TEST_F(TcpTest, AStreamWithABadHeaderIsReleased) {
  fn_vConnect();
  // B writes a header whose checksum is wrong straight on its socket.
  On(B);
  uint8_t *p_uc = fn_p_ucPacket(4);
  p_uc[0] ^= 0x55;
  ASSERT_EQ(NetLib_fn_ucSendTcp(uwSlotB, p_uc), 0);
  On(A);
  const uint32_t ulDropped = NetLib_fn_ulGetDropCount();
  uint8_t ucStatus = 9;
  for (int k = 0; k < 200 && ucStatus == 9; ++k) {
    uint16_t uwPort = uwSlotA;
    uint8_t *p_ucGot = nullptr;
    ucStatus = NetLib_fn_ucReceiveTcp(&uwPort, &p_ucGot);
    usleep(1000);
  }
  EXPECT_EQ(ucStatus, 33);
  EXPECT_EQ(NetLib_fn_ulGetDropCount(), ulDropped + 1);
  EXPECT_EQ(NetLib_fn_uwTcpFirstPort(), NetLib_C_uwNoPort);
}

namespace {

// IPX over UDP: A and B open socket 1617 on the range at the process's base.
class IpxTest : public LinksTest {
protected:
  uint16_t uwBase = 0;
  void SetUp() override {
    LinksTest::SetUp();
    uwBase = static_cast<uint16_t>(fn_uwPortBase() + 200 - 1617);
    NetLib_fn_vSetIpxOverUdp("127.0.0.1", uwBase, 8);
    for (stNetLib *p : {A, B}) {
      On(p);
      ASSERT_EQ(NetLib_fn_ucRegisterIPXDriver(), 0);
      ASSERT_EQ(NetLib_fn_ucAddIPXPort(1617), 0);
    }
    On(A);
    ASSERT_EQ(NetLib_fn_uwIpxUdpPort(), uwBase + 1617);
    On(B);
    ASSERT_EQ(NetLib_fn_uwIpxUdpPort(), uwBase + 1618);
  }
  // Sends a datagram from a socket of its own to B.
  int fn_lRaw() {
    const int l = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in st{};
    st.sin_family = AF_INET;
    st.sin_addr.s_addr = htonl(0x7F000001);
    bind(l, reinterpret_cast<sockaddr *>(&st), sizeof st);
    return l;
  }
  void fn_vRawSend(int l, const tdaWrtBytes &a) {
    sockaddr_in st{};
    st.sin_family = AF_INET;
    st.sin_addr.s_addr = htonl(0x7F000001);
    st.sin_port = htons(static_cast<uint16_t>(uwBase + 1618));
    sendto(l, a.data(), a.size(), 0, reinterpret_cast<sockaddr *>(&st), sizeof st);
  }
  // B's next packet on a port, reading until it came (5 s at most); 0 and the port
  // rewritten on success.
  uint8_t fn_ucReceive(uint16_t *p_uwPort, uint8_t **p_p_uc) {
    uint8_t ucStatus = 9;
    for (int k = 0; k < 10000 && ucStatus == 9; ++k) {
      ucStatus = NetLib_fn_ucReceiveIpx(p_uwPort, p_p_uc);
      if (ucStatus == 9) usleep(500);
    }
    return ucStatus;
  }
};

// A well-formed datagram: a discovery query unless told (a new node may take a slot with it).
tdaWrtBytes fn_aGood(uint8_t ucSource, uint8_t ucByte, uint8_t ucCode = NetLib_C_ucCodeQuery) {
  stWrtNetPacket stP;
  stP.ucSource = ucSource;
  stP.ucCode = ucCode;
  stP.a_ucData = {ucByte, ucByte};
  return WRT_fn_aNetPacket(stP);
}

} // namespace

TEST_F(IpxTest, ANewNodeArrivesThroughTheBroadcastSlotAndOwnBroadcastsStayAway) {
  On(A);
  EXPECT_EQ(NetLib_fn_uwIpxFirstBroadcastPort(), 0);
  ASSERT_EQ(NetLib_fn_ucSendIpx(0, fn_p_ucPacket(30, 10, NetLib_C_ucCodeQuery)), 0);
  On(B);
  EXPECT_EQ(NetLib_fn_uwIpxNextPort(0), NetLib_C_uwNoPort);
  uint16_t uwPort = 0;
  uint8_t *p_uc = nullptr;
  ASSERT_EQ(fn_ucReceive(&uwPort, &p_uc), 0);
  EXPECT_EQ(uwPort, 1);
  EXPECT_TRUE(fn_bIntact(p_uc, 30));
  NetLib_fn_vFree(p_uc);
  EXPECT_EQ(NetLib_fn_uwIpxFirstPort(), 0);
  EXPECT_EQ(NetLib_fn_uwIpxNextPort(0), 1);
  EXPECT_EQ(NetLib_fn_ucIpxPortStatus(1), 0);
  // B answers A on its own slot; A meets B through its broadcast slot.
  ASSERT_EQ(NetLib_fn_ucSendIpx(1, fn_p_ucPacket(5, 20, NetLib_C_ucCodeDescription)), 0);
  On(A);
  uwPort = 0;
  ASSERT_EQ(fn_ucReceive(&uwPort, &p_uc), 0);
  EXPECT_EQ(uwPort, 1);
  NetLib_fn_vFree(p_uc);
  // A's own broadcast never came back to it.
  uwPort = 0;
  EXPECT_EQ(NetLib_fn_ucReceiveIpx(&uwPort, &p_uc), 9);
  uwPort = 1;
  EXPECT_EQ(NetLib_fn_ucReceiveIpx(&uwPort, &p_uc), 9);
  // Closing the port releases every peer and its queue.
  On(B);
  const int l = fn_lRaw();
  fn_vRawSend(l, fn_aGood(30, 1));
  usleep(2000);
  NetLib_fn_uwReceiveIpxDatagram();
  close(l);
  NetLib_fn_ucRemoveIpxPort(1617);
  EXPECT_EQ(NetLib_fn_uwIpxFirstPort(), NetLib_C_uwNoPort);
  EXPECT_EQ(NetLib_fn_ucIpxPortStatus(1), 49);
}

TEST_F(IpxTest, MalformedDatagramsAreDroppedAndTheNextOneRead) {
  On(B);
  const int l = fn_lRaw();
  tdaWrtBytes aLong = fn_aGood(30, 1);
  aLong.push_back(0); // one byte more than its length field says
  fn_vRawSend(l, aLong);
  fn_vRawSend(l, {1, 2, 3});          // shorter than a header
  tdaWrtBytes aBad = fn_aGood(30, 2); // a wrong header checksum
  aBad[0] ^= 1;
  fn_vRawSend(l, aBad);
  fn_vRawSend(l, fn_aGood(30, 3));
  usleep(2000);
  const uint32_t ulDropped = NetLib_fn_ulGetDropCount();
  uint16_t uwPort = 0;
  uint8_t *p_uc = nullptr;
  ASSERT_EQ(fn_ucReceive(&uwPort, &p_uc), 0);
  EXPECT_EQ(p_uc[12], 3);
  NetLib_fn_vFree(p_uc);
  EXPECT_EQ(NetLib_fn_ulGetDropCount(), ulDropped + 3);
  close(l);
}

TEST_F(IpxTest, FiveSendsLeavePerPump) {
  On(B);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(NetLib_fn_ucSendIpx(0, fn_p_ucPacket(4)), 0);
  uint8_t *p_uc = fn_p_ucPacket(4);
  EXPECT_EQ(NetLib_fn_ucSendIpx(0, p_uc), 46);
  NetLib_fn_vIpxIdle(nullptr);
  EXPECT_EQ(NetLib_fn_ucSendIpx(0, p_uc), 0);
  EXPECT_EQ(NetLib_fn_ucSendIpx(15, p_uc), 50);
  EXPECT_EQ(NetLib_fn_ucSendIpx(3, p_uc), 49);
}

// A new node takes a slot only with what belongs to the session (a discovery or join
// exchange, or a packet of a known player); when the slots run out the stranger silent for
// longest makes room, a player's slot never does, and silent slots are released.
TEST_F(IpxTest, NewNodesTakeSlotsOnlyForTheSessionAndStrangersMakeRoom) {
  On(B);
  NetLib_fn_vSetConnectionTimeout(500);
  ASSERT_EQ(NetLib_fn_ucResizeRoutes(15), NetLib_C_ucOk);
  std::vector<int> a_l;
  auto fn_uwArrival = [&](const tdaWrtBytes &a) -> uint16_t {
    a_l.push_back(fn_lRaw());
    fn_vRawSend(a_l.back(), a);
    uint16_t uwPort = 0;
    uint8_t *p_uc = nullptr;
    if (fn_ucReceive(&uwPort, &p_uc) != 0) return NetLib_C_uwNoPort;
    EXPECT_EQ(p_uc[12], a[12]);
    NetLib_fn_vFree(p_uc);
    ++g_ulClock;
    return uwPort;
  };
  // B's socket read until a datagram was dropped: true when one was.
  auto fn_bDropped = [&](const tdaWrtBytes &a) {
    a_l.push_back(fn_lRaw());
    const uint32_t ulDropped = NetLib_fn_ulGetDropCount();
    fn_vRawSend(a_l.back(), a);
    for (int k = 0; k < 5000 && NetLib_fn_ulGetDropCount() == ulDropped; ++k) {
      EXPECT_EQ(NetLib_fn_uwReceiveIpxDatagram(), NetLib_C_uwNoPort);
      usleep(200);
    }
    return NetLib_fn_ulGetDropCount() == ulDropped + 1;
  };
  for (int i = 0; i < 14; ++i)
    EXPECT_EQ(fn_uwArrival(fn_aGood(static_cast<uint8_t>(40 + i), static_cast<uint8_t>(i))), i + 1);
  ASSERT_EQ(NetLib_fn_ucAddRoute(77, eNetLibDriverIpx, 1), NetLib_C_ucOk);
  // Forged headers: a user packet (to every player, or to B) of an id outside the session.
  stWrtNetPacket stForged;
  stForged.ucSource = 100;
  stForged.ucDestination = NetLib_C_ucAllPlayers;
  EXPECT_TRUE(fn_bDropped(WRT_fn_aNetPacket(stForged)));
  stForged.ucDestination = 20;
  stForged.ucCode = NetLib_C_ucCodePlayerData;
  EXPECT_TRUE(fn_bDropped(WRT_fn_aNetPacket(stForged)));
  // A query takes the slot of the stranger silent for longest (2), not the player's (1).
  EXPECT_EQ(fn_uwArrival(fn_aGood(60, 100)), 2);
  // A packet of the known player from a new node takes the next stranger's slot.
  EXPECT_EQ(fn_uwArrival(fn_aGood(77, 101, NetLib_C_ucCodeUser)), 3);
  // When every slot leads to a player, a new node is refused.
  for (uint16_t i = 2; i < 15; ++i)
    ASSERT_EQ(NetLib_fn_ucAddRoute(static_cast<uint8_t>(80 + i), eNetLibDriverIpx, i), NetLib_C_ucOk);
  EXPECT_TRUE(fn_bDropped(fn_aGood(61, 102)));
  for (uint16_t i = 1; i < 15; ++i) EXPECT_EQ(NetLib_fn_ucIpxPortStatus(i), 0) << i;
  // All silent past the time-out: released on the next pump's housekeeping.
  g_ulClock += 600;
  NetLib_fn_vIpxIdle(nullptr);
  for (uint16_t i = 1; i < 15; ++i) EXPECT_EQ(NetLib_fn_ucIpxPortStatus(i), 49) << i;
  for (int l : a_l) close(l);
}

// A flood of foreign datagrams between two passes (more than a socket of the system's
// default size holds) does not push out a peer's packet sent after it: the socket has
// room for the burst and each pass reads it empty.
TEST_F(IpxTest, APeersPacketOutlivesAFloodBetweenTwoPasses) {
  On(A);
  ASSERT_EQ(NetLib_fn_ucSendIpx(0, fn_p_ucPacket(1, 10, NetLib_C_ucCodeQuery)), 0);
  On(B);
  uint16_t uwPort = 0;
  uint8_t *p_uc = nullptr;
  ASSERT_EQ(fn_ucReceive(&uwPort, &p_uc), 0);
  ASSERT_EQ(uwPort, 1);
  NetLib_fn_vFree(p_uc);
  ASSERT_EQ(NetLib_fn_ucSendIpx(1, fn_p_ucPacket(1, 20, NetLib_C_ucCodeDescription)), 0);
  On(A);
  uwPort = 0;
  ASSERT_EQ(fn_ucReceive(&uwPort, &p_uc), 0);
  ASSERT_EQ(uwPort, 1);
  NetLib_fn_vFree(p_uc);
  On(B);
  const int l = fn_lRaw();
  tdaWrtBytes aJunk(100); // random bytes: no header checksum and length agree
  uint32_t ulRandom = 12345;
  for (int iPass = 0; iPass < 5; ++iPass) {
    SCOPED_TRACE(iPass);
    for (int i = 0; i < 400; ++i) {
      for (uint8_t &uc : aJunk) uc = static_cast<uint8_t>((ulRandom = ulRandom * 1103515245u + 12345u) >> 24);
      fn_vRawSend(l, aJunk);
    }
    On(A);
    NetLib_fn_vIpxIdle(nullptr);
    ASSERT_EQ(NetLib_fn_ucSendIpx(1, fn_p_ucPacket(3, 10)), 0);
    On(B);
    NetLib_fn_vIpxIdle(nullptr);
    uwPort = 1;
    ASSERT_EQ(fn_ucReceive(&uwPort, &p_uc), 0);
    EXPECT_TRUE(fn_bIntact(p_uc, 3));
    NetLib_fn_vFree(p_uc);
  }
  close(l);
}

TEST_F(IpxTest, TheProbeFindsAFreeSocketNumber) {
  On(A);
  EXPECT_EQ(NetLib_fn_ucProbeIPX(), 32);
}

// The connection hooks: the own address, an announced peer connected once, new
// connections reported once, and the start connection's host list.
TEST_F(TcpTest, HooksConnectAnnouncedPeersOnceAndReportNewConnections) {
  fn_vConnect();
  On(A);
  uint16_t uwPort = 0;
  uint32_t ulAddress = 0;
  ASSERT_EQ(NetLib_fn_ucGetOwnAddressTcp(&uwPort, &ulAddress), 0);
  EXPECT_EQ(uwPort, uwPortA);
  EXPECT_EQ(ulAddress, 0x7F000001u);
  EXPECT_EQ(NetLib_fn_p_stGetConnectionHooks()->p_fn_ucGetAnnounce, NetLib_fn_ucGetOwnAddressTcp);
  // B is connected to A already: announcing A again opens nothing.
  On(B);
  ASSERT_EQ(NetLib_fn_ucConnectAnnouncedPeer(uwPortA, 0x7F000001), 0);
  EXPECT_EQ(NetLib_fn_uwTcpNextPort(uwSlotB), NetLib_C_uwNoPort);
  EXPECT_EQ(NetLib_fn_uwTcpFirstPort(), uwSlotB);
  // A host list: B connects to A in mode 1 and reports it once connected, once.
  static int s_iCalls;
  s_iCalls = 0;
  NetLib_fn_vSetTcpCallback([](uint8_t) { ++s_iCalls; });
  NetLib_fn_vAddTcpHost(uwPortA, "127.0.0.1");
  NetLib_fn_vConnectTcpHosts();
  uint16_t uwNew = NetLib_C_uwNoPort;
  for (int k = 0; k < 200 && uwNew == NetLib_C_uwNoPort; ++k) {
    On(A);
    NetLib_fn_vTcpIdle(nullptr);
    On(B);
    NetLib_fn_vTcpIdle(nullptr);
    uwNew = NetLib_fn_uwNextNewTcpConnection();
    usleep(1000);
  }
  ASSERT_NE(uwNew, NetLib_C_uwNoPort);
  EXPECT_NE(uwNew, uwSlotB);
  EXPECT_EQ(NetLib_fn_uwNextNewTcpConnection(), NetLib_C_uwNoPort);
  // Not a broadcast target; the start connection completes once the peer answered.
  EXPECT_EQ(NetLib_fn_uwTcpFirstBroadcastPort(), uwSlotB);
  EXPECT_EQ(NetLib_fn_uwTcpNextBroadcastPort(uwSlotB), NetLib_C_uwNoPort);
  EXPECT_NE(NetLib_fn_p_stMarkAnsweredTcp(uwNew), nullptr);
  NetLib_fn_vTcpIdle(nullptr);
  EXPECT_EQ(s_iCalls, 1);
  EXPECT_EQ(NetLib_fn_p_stMarkAnsweredTcp(uwNew), nullptr); // the list is gone
}
