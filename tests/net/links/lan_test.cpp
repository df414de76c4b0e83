// The IPX transport between two machines: two network namespaces joined by a virtual
// Ethernet pair (made with the system's ip tool, skipped where it cannot be made), one
// library instance in each, both on the same UDP port as two computers of a network are.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "net/netlib/netlib.h"
#include "net/netlib/netlib_state.h"
#include "tools/writers/netlib_packet_writer.h"

namespace {

uint32_t g_ulLanClock;
uint32_t fn_ulLanTick() { return g_ulLanClock; }

bool fn_bRun(const std::string &sCommand) { return std::system((sCommand + " >/dev/null 2>&1").c_str()) == 0; }

class LanTest : public ::testing::Test {
protected:
  std::string m_sA, m_sB, m_sNet;
  int m_lHome = -1;
  bool m_bMade = false;

  void SetUp() override {
    const std::string sId = std::to_string(getpid());
    m_sA = "zl" + sId + "a";
    m_sB = "zl" + sId + "b";
    m_sNet = "10.213." + std::to_string(getpid() % 250) + ".";
    m_lHome = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (m_lHome < 0 || !fn_bRun("ip netns add " + m_sA)) GTEST_SKIP() << "network namespaces cannot be made here";
    m_bMade = true;
    const bool bMade =
        fn_bRun("ip netns add " + m_sB) &&
        fn_bRun("ip link add " + m_sA + " netns " + m_sA + " type veth peer name " + m_sB + " netns " + m_sB) &&
        fn_bRun("ip -n " + m_sA + " addr add " + m_sNet + "1/24 brd + dev " + m_sA) &&
        fn_bRun("ip -n " + m_sB + " addr add " + m_sNet + "2/24 brd + dev " + m_sB) &&
        fn_bRun("ip -n " + m_sA + " link set " + m_sA + " up") &&
        fn_bRun("ip -n " + m_sB + " link set " + m_sB + " up") && fn_bRun("ip -n " + m_sA + " link set lo up") &&
        fn_bRun("ip -n " + m_sB + " link set lo up") && fn_bRun("ip -n " + m_sA + " route add default dev " + m_sA) &&
        fn_bRun("ip -n " + m_sB + " route add default dev " + m_sB);
    if (!bMade) GTEST_SKIP() << "a virtual Ethernet pair between two namespaces cannot be made here";
    g_ulLanClock = 1000;
  }
  void TearDown() override {
    if (m_lHome >= 0) {
      setns(m_lHome, CLONE_NEWNET);
      close(m_lHome);
    }
    NetLib_fn_vSelect(nullptr);
    NetLib_fn_vSetIpxOverUdp(nullptr, 20000, 8);
    if (m_bMade) {
      fn_bRun("ip netns del " + m_sA);
      fn_bRun("ip netns del " + m_sB);
    }
  }
  // Sockets opened from now on belong to the namespace.
  static void fn_vEnter(const std::string &sName) {
    const int l = open(("/var/run/netns/" + sName).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(l, 0);
    ASSERT_EQ(setns(l, CLONE_NEWNET), 0);
    close(l);
  }
  // An instance with its IPX socket open in the namespace.
  static stNetLib *fn_p_stMachine(const std::string &sName, const char *szAddress, uint16_t uwBase) {
    fn_vEnter(sName);
    stNetLib *p_st = NetLib_fn_p_stCreateInstance();
    NetLib_fn_vSelect(p_st);
    NetLib_fn_vSetTickFunction(fn_ulLanTick, 1000);
    EXPECT_EQ(NetLib_fn_ucInit(1 << 20, 0, 0), NetLib_C_ucOk);
    NetLib_fn_vSetIpxOverUdp(szAddress, uwBase, 4);
    EXPECT_EQ(NetLib_fn_ucRegisterIPXDriver(), 0);
    EXPECT_EQ(NetLib_fn_ucAddIPXPort(1617), 0);
    EXPECT_EQ(NetLib_fn_uwIpxUdpPort(), uwBase + 1617);
    return p_st;
  }
  static uint8_t *fn_p_ucPacket(uint8_t ucSource, uint8_t ucCode, uint8_t ucByte) {
    stWrtNetPacket stP;
    stP.ucSource = ucSource;
    stP.ucDestination = NetLib_C_ucAllPlayers;
    stP.ucCode = ucCode;
    stP.a_ucData = {ucByte};
    const tdaWrtBytes a = WRT_fn_aNetPacket(stP);
    auto *p_uc = static_cast<uint8_t *>(NetLib_fn_p_vAlloc(a.size()));
    std::memcpy(p_uc, a.data(), a.size());
    return p_uc;
  }
  // The selected instance's next packet through a port, reading until it came (5 s at most).
  static uint8_t fn_ucReceive(uint16_t *p_uwPort, uint8_t *p_ucByte) {
    const uint16_t uwPort = *p_uwPort;
    uint8_t ucStatus = 9;
    for (int k = 0; k < 10000 && ucStatus == 9; ++k) {
      *p_uwPort = uwPort;
      uint8_t *p_uc = nullptr;
      ucStatus = NetLib_fn_ucReceiveIpx(p_uwPort, &p_uc);
      if (ucStatus == 0) {
        *p_ucByte = p_uc[12];
        NetLib_fn_vFree(p_uc);
      } else if (ucStatus == 9) {
        usleep(500);
      }
    }
    return ucStatus;
  }
};

} // namespace

// A's broadcast reaches B on the other machine; B's answer goes back to A's address, and
// A's own broadcast does not come back to it. With the default (every interface's
// broadcast address), the network's broadcast address, and the limited broadcast.
TEST_F(LanTest, TwoMachinesFindEachOtherAndAnswer) {
  const std::string sNetBroadcast = m_sNet + "255";
  const char *a_szAddress[] = {nullptr, sNetBroadcast.c_str(), "255.255.255.255"};
  const uint16_t uwBase = static_cast<uint16_t>(30000 + (getpid() % 1500) * 20 + 300 - 1617);
  for (const char *szAddress : a_szAddress) {
    SCOPED_TRACE(szAddress ? szAddress : "default");
    stNetLib *A = fn_p_stMachine(m_sA, szAddress, uwBase);
    stNetLib *B = fn_p_stMachine(m_sB, szAddress, uwBase);
    ASSERT_EQ(setns(m_lHome, CLONE_NEWNET), 0);
    NetLib_fn_vSelect(A);
    ASSERT_EQ(NetLib_fn_ucSendIpx(0, fn_p_ucPacket(10, NetLib_C_ucCodeQuery, 41)), 0);
    NetLib_fn_vSelect(B);
    uint16_t uwPort = 0;
    uint8_t ucByte = 0;
    ASSERT_EQ(fn_ucReceive(&uwPort, &ucByte), 0);
    EXPECT_EQ(uwPort, 1);
    EXPECT_EQ(ucByte, 41);
    ASSERT_EQ(NetLib_fn_ucSendIpx(1, fn_p_ucPacket(20, NetLib_C_ucCodeDescription, 42)), 0);
    NetLib_fn_vSelect(A);
    uwPort = 0;
    ASSERT_EQ(fn_ucReceive(&uwPort, &ucByte), 0);
    EXPECT_EQ(uwPort, 1);
    EXPECT_EQ(ucByte, 42);
    // The conversation goes on between the two nodes, on their slots.
    ASSERT_EQ(NetLib_fn_ucSendIpx(1, fn_p_ucPacket(10, NetLib_C_ucCodeQuery, 43)), 0);
    NetLib_fn_vSelect(B);
    uwPort = 1;
    ASSERT_EQ(fn_ucReceive(&uwPort, &ucByte), 0);
    EXPECT_EQ(ucByte, 43);
    EXPECT_EQ(NetLib_fn_uwIpxNextPort(1), NetLib_C_uwNoPort) << "one node for A";
    NetLib_fn_vSelect(A);
    EXPECT_EQ(NetLib_fn_uwIpxNextPort(1), NetLib_C_uwNoPort) << "A's own broadcast is not a node";
    NetLib_fn_vDestroyInstance(A);
    NetLib_fn_vDestroyInstance(B);
    NetLib_fn_vSelect(nullptr);
  }
}
