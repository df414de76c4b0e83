// The game's link set-up: the COM probe, the cable and IPX ports it opens, the modem list
// and the modem's dial and answer states, with the lines it writes to trace channel 15.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/logs.h"
#include "net/multi_link.h"
#include "net/netlib/netlib.h"
#include "net/netlib/netlib_modem.h"
#include "net/netlib/netlib_serial.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// A pseudo-terminal standing for a free COM port.
struct stPty {
  // The value -1 means "never opened" to the destructor; 0 could not serve, being a valid
  // descriptor.
  int lMaster = -1;
  std::string szPath;
  // Only the master end is kept. The slave is closed at once because the tests hand its path on,
  // and that path stays valid for as long as the master is open.
  bool fn_bOpen() {
    int lSlave = -1;
    char szName[256] = {};
    if (openpty(&lMaster, &lSlave, szName, nullptr, nullptr) != 0) return false;
    close(lSlave);
    szPath = szName;
    return true;
  }
  ~stPty() {
    if (lMaster >= 0) close(lMaster);
  }
};

// The path is relative, so this works only while the fixture's folder is current. Each call reads
// the whole file again, and a file not yet written gives an empty list.
std::vector<std::string> fn_aTraceLines() {
  std::ifstream xIn("Log/User 1.log");
  std::vector<std::string> a;
  // Keeps what follows the first '>'. On a line without one, find gives npos, npos + 1 wraps to 0
  // and the whole line is kept.
  for (std::string sz; std::getline(xIn, sz);) a.push_back(sz.substr(sz.find('>') + 1));
  return a;
}

// Each test runs NetLib in a fresh instance, in a fresh current folder (where "Log" is
// written), with trace channel 15 on.
class MultiLinkTest : public ::testing::Test {
protected:
  stNetLib *m_p_st = nullptr;
  fs::path m_xOldDir;
  stPty m_stCom1, m_stCom3;
  std::string m_szModemDir;
  void SetUp() override {
    m_xOldDir = fs::current_path();
    const std::string szDir = TST_fn_szFreshFolder("multilink_");
    fs::current_path(szDir);
    // A prefix and not a folder: fn_vTwoModems appends "-a" and "-b" to give each line its own
    // path.
    m_szModemDir = szDir + "/line";
    // The current folder is changed before the channel is touched, because fn_aTraceLines reads
    // the log back relative to that folder.
    LOG_fn_vCloseChannel(MULTI_C_uwLinkTraceChannel);
    NetLib_fn_vClearModemLines();
    m_p_st = NetLib_fn_p_stCreateInstance();
    NetLib_fn_vSelect(m_p_st);
    // GoogleTest still runs TearDown after a fatal failure in SetUp. The asserts therefore come
    // last, when the instance and the old folder it needs are already set.
    ASSERT_TRUE(m_stCom1.fn_bOpen());
    ASSERT_TRUE(m_stCom3.fn_bOpen());
  }
  // The network is shut down while its instance still exists and is selected; only then is the
  // instance destroyed and unselected. The pseudo-terminals outlive all this, since members are
  // destroyed after TearDown.
  void TearDown() override {
    MULTI_fn_bShutdownNetwork();
    NetLib_fn_vDestroyInstance(m_p_st);
    NetLib_fn_vSelect(nullptr);
    NetLib_fn_vClearModemLines();
    LOG_fn_vFreeChannel(MULTI_C_uwLinkTraceChannel);
    fs::current_path(m_xOldDir);
  }
  // COM1 and COM3 are pseudo-terminals, COM2 and COM4 devices that do not exist.
  void fn_vTwoFreePorts() {
    // Devices are numbered from 0, so index 0 is COM1 and index 2 is COM3.
    NetLib_fn_vSetSerialDevice(0, m_stCom1.szPath.c_str());
    NetLib_fn_vSetSerialDevice(1, "/nonexistent/com2");
    NetLib_fn_vSetSerialDevice(2, m_stCom3.szPath.c_str());
    NetLib_fn_vSetSerialDevice(3, "/nonexistent/com4");
  }
  // Registers the modem transport over two data-modem lines and lists them.
  void fn_vTwoModems() {
    NetLib_fn_vAddModemLine("Modem Alpha With Long Name", (m_szModemDir + "-a").c_str(), 1);
    NetLib_fn_vAddModemLine("Modem Beta", (m_szModemDir + "-b").c_str(), 1);
    // An ASSERT that fails in here returns from this helper only; the calling test goes on.
    ASSERT_EQ(MULTI_fn_bInitNetLib(), 1);
    // Index 4 comes after the four COM ports. The dial and answer tests look at this port to see
    // whether the modem's line is open.
    NetLib_fn_vSetSerialDevice(4, "");
    NetLib_fn_ucRegisterSerialDriver(MULTI_C_ulCableLineRate);
    ASSERT_EQ(NetLib_fn_ucRegisterModemDriver(nullptr, 28800), 0);
    ASSERT_EQ(MULTI_fn_ucListModems(), 2);
  }
};

TEST_F(MultiLinkTest, TheProbeFindsTheFreeComPortsAndCountsTheLinkKinds) {
  struct stCase {
    bool bFree;
    uint8_t ucPorts;
    int32_t a_lFlags[4];
    int32_t lCable;
  };
  // Two free ports give the flags 1, 0, 1, 0 and a count of 2, but a cable entry of 1: that entry
  // tells whether the kind is available, not how many ports there are.
  for (const stCase &c : {stCase{true, 2, {1, 0, 1, 0}, 1}, stCase{false, 0, {0, 0, 0, 0}, 0}}) {
    SCOPED_TRACE(c.bFree);
    // The network must be shut down before each pass, because starting it while it is up does not
    // probe the ports again.
    MULTI_fn_bShutdownNetwork();
    NetLib_fn_vDestroyInstance(m_p_st);
    m_p_st = NetLib_fn_p_stCreateInstance();
    NetLib_fn_vSelect(m_p_st);
    if (c.bFree) fn_vTwoFreePorts();
    else
      for (uint16_t i = 0; i < 4; ++i) NetLib_fn_vSetSerialDevice(i, "/nonexistent/com");
    ASSERT_EQ(MULTI_fn_bInitNetLib(), 1);
    EXPECT_EQ(g_bNetLibUp, 1);
    EXPECT_EQ(g_ucNbComPorts, c.ucPorts);
    // The sevens show that all four entries are written, the zeros too. The value returned is the
    // size in bytes: 4 entries of 4 bytes make 16.
    int32_t a_lPorts[4] = {7, 7, 7, 7};
    EXPECT_EQ(MULTI_fn_ulGetComPorts(a_lPorts), 16u);
    EXPECT_EQ(std::memcmp(a_lPorts, c.a_lFlags, sizeof a_lPorts), 0);
    EXPECT_EQ(g_a_lTransportAvailable[0], 1);
    EXPECT_EQ(g_a_lTransportAvailable[1], c.lCable);
    EXPECT_EQ(g_a_lTransportAvailable[2], 0); // the modem transport is not registered
    EXPECT_EQ(g_ucNbModems, 0);
    int32_t lKinds = 0;
    for (int32_t l : g_a_lTransportAvailable) lKinds += l;
    EXPECT_EQ(g_ucNbTransports, lKinds);
    EXPECT_EQ(g_ucLinkState, MULTI_C_ucLinkNone);
    // 255 stands for no port and 0xFFFF for no socket; the later tests expect the same values once
    // a link is closed.
    EXPECT_EQ(MULTI_fn_ucGetLinkPort(), 255);
    EXPECT_EQ(MULTI_fn_uwGetIPXSocket(), 0xFFFF);
  }
  // A second start changes nothing.
  NetLib_fn_vSetSerialDevice(0, m_stCom1.szPath.c_str());
  // The last pass left NetLib up with no free port. COM1 has a device again by now, yet the count
  // stays 0, so the second start answered 1 without probing.
  EXPECT_EQ(MULTI_fn_bInitNetLib(), 1);
  EXPECT_EQ(g_ucNbComPorts, 0);
}

TEST_F(MultiLinkTest, TheCableLinkOpensTheChosenPortOnceAndClosesThePreviousOne) {
  fn_vTwoFreePorts();
  ASSERT_EQ(MULTI_fn_bInitNetLib(), 1);
  EXPECT_EQ(MULTI_fn_bInitLinkPort(0), 1);
  EXPECT_EQ(g_ucLinkState, MULTI_C_ucLinkCable);
  EXPECT_EQ(MULTI_fn_ucGetLinkPort(), 0);
  EXPECT_EQ(NetLib_fn_uwSerialFirstPort(), 0);
  EXPECT_EQ(fn_aTraceLines(), std::vector<std::string>{"NetInit : Init Link : Add Port return No Error"});
  // The same port again: answered at once, nothing reopened or logged.
  EXPECT_EQ(MULTI_fn_bInitLinkPort(0), 1);
  EXPECT_EQ(fn_aTraceLines().size(), 1u);
  // An index past COM4 too.
  EXPECT_EQ(MULTI_fn_bInitLinkPort(4), 1);
  // The call with index 4 answered 1 as well, but the open port is still COM1.
  EXPECT_EQ(MULTI_fn_ucGetLinkPort(), 0);
  // COM3: COM1 is closed first.
  EXPECT_EQ(MULTI_fn_bInitLinkPort(2), 1);
  EXPECT_EQ(MULTI_fn_ucGetLinkPort(), 2);
  EXPECT_EQ(NetLib_fn_uwSerialFirstPort(), 2);
  // With COM3 as the first port and none after it, COM1 can no longer be open.
  EXPECT_EQ(NetLib_fn_uwSerialNextPort(2), NetLib_C_uwNoPort);
  // COM2 has no device: refused, logged, and the link is gone.
  EXPECT_EQ(MULTI_fn_bInitLinkPort(1), 0);
  const std::vector<std::string> aLines = fn_aTraceLines();
  // COM1, COM3 and the refused COM2 wrote one line each; the repeated COM1 and index 4 wrote none.
  ASSERT_EQ(aLines.size(), 3u);
  EXPECT_EQ(aLines[2], "NetInit : Init Link : Add Port return not free for COM2");
  EXPECT_EQ(MULTI_fn_ucGetLinkPort(), 255);
  EXPECT_EQ(g_ucLinkState, MULTI_C_ucLinkNone);
  // Closing the transports releases a cable link.
  EXPECT_EQ(MULTI_fn_bInitLinkPort(0), 1);
  MULTI_fn_vCloseTransports();
  EXPECT_EQ(NetLib_fn_uwSerialFirstPort(), NetLib_C_uwNoPort);
  EXPECT_EQ(MULTI_fn_ucGetLinkPort(), 255);
  EXPECT_EQ(g_ucLinkState, MULTI_C_ucLinkNone);
}

TEST_F(MultiLinkTest, TheIpxSocketOpensOnceAndIsClosedWithTheTransports) {
  // The process id spreads the base over 30000 to 49999, so test runs side by side seldom meet.
  // Even the highest base leaves room for socket 1617 and its range below 65536.
  NetLib_fn_vSetIpxOverUdp("127.0.0.1", static_cast<uint16_t>(30000 + getpid() % 20000), 4);
  ASSERT_EQ(MULTI_fn_bInitNetLib(), 1);
  ASSERT_EQ(MULTI_fn_bInitIPXPort(1617), 1);
  EXPECT_EQ(g_ucLinkState, MULTI_C_ucLinkIpx);
  EXPECT_EQ(MULTI_fn_uwGetIPXSocket(), 1617);
  EXPECT_NE(NetLib_fn_uwIpxUdpPort(), 0);
  EXPECT_EQ(MULTI_fn_bInitIPXPort(1617), 1);
  // Two calls and one line: the second found the socket open and did not add it again.
  EXPECT_EQ(fn_aTraceLines(), std::vector<std::string>{"NetInit : Init IPX : Add Port return No Error"});
  MULTI_fn_vCloseTransports();
  EXPECT_EQ(MULTI_fn_uwGetIPXSocket(), 0xFFFF);
  EXPECT_EQ(NetLib_fn_uwIpxUdpPort(), 0);
  EXPECT_EQ(g_ucLinkState, MULTI_C_ucLinkNone);
}

TEST_F(MultiLinkTest, WithoutAModemSelectingDiallingAndAnsweringFail) {
  ASSERT_EQ(MULTI_fn_bInitNetLib(), 1);
  EXPECT_EQ(g_ucNbModems, 0);
  EXPECT_EQ(MULTI_fn_bSelectModem(0), 0);
  EXPECT_EQ(MULTI_fn_bDialModem("123"), 0);
  EXPECT_EQ(MULTI_fn_bAnswerModem(), 0);
  EXPECT_EQ(g_ucModem, 255);
  EXPECT_EQ(g_ucLinkState, MULTI_C_ucLinkNone);
  char a_cNames[32];
  // The filling shows that the whole buffer is cleared, 2 names of 16 bytes, even when there is no
  // modem to name.
  std::memset(a_cNames, 'x', sizeof a_cNames);
  EXPECT_EQ(MULTI_fn_ucGetModemNames(a_cNames, 16, 2), 0);
  EXPECT_EQ(std::string(a_cNames, 32), std::string(32, '\0'));
}

TEST_F(MultiLinkTest, ModemsAreListedAndTheirNamesCut) {
  fn_vTwoModems();
  EXPECT_EQ(g_p_lModemLines[0], 0);
  EXPECT_EQ(g_p_lModemLines[1], 1);
  // The list of lines ends with -1, after the two entries.
  EXPECT_EQ(g_p_lModemLines[2], -1);
  EXPECT_EQ(MULTI_fn_ucListModems(), 2); // listed once
  char a_cNames[3 * 8];
  std::memset(a_cNames, 'x', sizeof a_cNames);
  EXPECT_EQ(MULTI_fn_ucGetModemNames(a_cNames, 8, 3), 2);
  // A name that fills its 8 bytes has no terminating zero, so it is compared by length and not as
  // a C string. The third slot has no modem and comes back cleared.
  EXPECT_EQ(std::string(a_cNames, 8), "Modem Al");
  EXPECT_EQ(std::string(a_cNames + 8, 8), std::string("Modem Be"));
  EXPECT_EQ(std::string(a_cNames + 16, 8), std::string(8, '\0'));
  char a_cOne[20];
  EXPECT_EQ(MULTI_fn_ucGetModemNames(a_cOne, 20, 1), 1);
  EXPECT_STREQ(a_cOne, "Modem Alpha Wit"); // 15 characters and the end
  // Two modems have the indices 0 and 1. Index 2 is refused and leaves the selection at 255.
  EXPECT_EQ(MULTI_fn_bSelectModem(2), 0);
  EXPECT_EQ(g_ucModem, 255);
  EXPECT_EQ(MULTI_fn_bSelectModem(1), 1);
  EXPECT_EQ(g_ucModem, 1);
  MULTI_fn_vCloseTransports();
  EXPECT_EQ(g_ucNbModems, 0);
  EXPECT_EQ(g_p_szModemNames, nullptr);
  EXPECT_EQ(g_ucModem, 255);
}

TEST_F(MultiLinkTest, DiallingTwiceResetsTheLineAndKeepsFifteenDigits) {
  fn_vTwoModems();
  ASSERT_EQ(MULTI_fn_bSelectModem(0), 1);
  EXPECT_EQ(MULTI_fn_bDialModem("12345678901234567890"), 1);
  EXPECT_EQ(g_ucLinkState, MULTI_C_ucLinkModemCall);
  // Twenty digits are given and the first fifteen kept.
  EXPECT_STREQ(MULTI_fn_p_szGetPhoneNumber(), "123456789012345");
  EXPECT_EQ(MULTI_fn_bAnswerModem(), 0); // a call is placed
  // The second call answers 1 too, but it resets the line instead of dialling: the first number
  // stays and "999" is dropped.
  EXPECT_EQ(MULTI_fn_bDialModem("999"), 1);
  EXPECT_STREQ(g_szPhoneNumber, "123456789012345"); // no second call
  EXPECT_GE(NetLib_fn_p_stSerialPort(4)->hComm, 0); // the line is open again
  MULTI_fn_vCloseTransports();
  EXPECT_STREQ(g_szPhoneNumber, "");
}

TEST_F(MultiLinkTest, AnsweringTwiceSwitchesAnsweringOff) {
  fn_vTwoModems();
  ASSERT_EQ(MULTI_fn_bSelectModem(1), 1);
  EXPECT_EQ(MULTI_fn_bAnswerModem(), 1);
  EXPECT_EQ(g_ucLinkState, MULTI_C_ucLinkModemAnswer);
  // Dialling is refused while the modem answers, just as answering is refused while a call is
  // placed.
  EXPECT_EQ(MULTI_fn_bDialModem("123"), 0); // answering
  EXPECT_EQ(MULTI_fn_bAnswerModem(), 1);
  EXPECT_GE(NetLib_fn_p_stSerialPort(4)->hComm, 0);
}

} // namespace
