// The IPX transport between two machines (two network namespaces joined by a virtual
// Ethernet pair, skipped where they cannot be made): one library instance in each, both on
// the same UDP port as two computers of a network are.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "net/netlib/netlib.h"
#include "net/netlib/netlib_state.h"
#include "tests/support/two_machines.h"
#include "tools/writers/netlib_packet_writer.h"

namespace {

uint32_t g_ulLanClock;
uint32_t fn_ulLanTick() { return g_ulLanClock; }

class LanTest : public ::testing::Test {
protected:
  std::unique_ptr<TST_cTwoMachines> m_p_xMachines;

  void SetUp() override {
    m_p_xMachines = std::make_unique<TST_cTwoMachines>();
    if (!m_p_xMachines->fn_sWhyNot().empty()) GTEST_SKIP() << m_p_xMachines->fn_sWhyNot();
    g_ulLanClock = 1000;
  }
  void TearDown() override {
    NetLib_fn_vSelect(nullptr);
    NetLib_fn_vSetIpxOverUdp(nullptr, 20000, 8);
    m_p_xMachines.reset();
  }
  // An instance with its IPX socket open in the namespace.
  stNetLib *fn_p_stMachine(int iMachine, const char *szAddress, uint16_t uwBase) {
    EXPECT_TRUE(m_p_xMachines->fn_bEnter(iMachine));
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
  const std::string sNetBroadcast = m_p_xMachines->fn_sNetwork() + "255";
  const char *a_szAddress[] = {nullptr, sNetBroadcast.c_str(), "255.255.255.255"};
  const uint16_t uwBase = static_cast<uint16_t>(30000 + (getpid() % 1500) * 20 + 300 - 1617);
  for (const char *szAddress : a_szAddress) {
    SCOPED_TRACE(szAddress ? szAddress : "default");
    stNetLib *A = fn_p_stMachine(0, szAddress, uwBase);
    stNetLib *B = fn_p_stMachine(1, szAddress, uwBase);
    ASSERT_TRUE(m_p_xMachines->fn_bEnter(-1));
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
