// The driver channel: the input script's drive line, the state line out, the keys back,
// delivered with the script's events 1 ms after the exchange.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/plat_clock.h"
#include "platform/plat_driver.h"
#include "platform/plat_input.h"
#include "platform/plat_socket.h"
#include "platform/plat_window_internal.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

// A driver program's stand-in: listens on a socket, takes one
// connection, and gives its answers in turn, one per state line it reads (which it keeps).
class FakeDriver {
public:
  FakeDriver(const fs::path &xSocket, std::vector<std::string> a_sAnswers)
      : m_xSocket(xSocket), m_a_sAnswers(std::move(a_sAnswers)) {
    m_iListen = socket(AF_UNIX, SOCK_STREAM, 0);
    m_bListening = PLT_fn_iBindUnixSocket(m_iListen, xSocket.c_str()) == 0 && listen(m_iListen, 1) == 0;
    if (m_bListening) m_xThread = std::thread([this] { fn_vServe(); });
  }
  ~FakeDriver() {
    fn_a_sLines();
    close(m_iListen);
    fs::remove(m_xSocket);
  }
  // The state lines it read, once it has given its answers or the game has closed the channel.
  const std::vector<std::string> &fn_a_sLines() {
    if (m_xThread.joinable()) m_xThread.join();
    return m_a_sLines;
  }
  bool m_bListening = false;

private:
  void fn_vServe() {
    pollfd stPoll{m_iListen, POLLIN, 0};
    if (poll(&stPoll, 1, 20000) <= 0) return;
    const int iConn = accept(m_iListen, nullptr, nullptr);
    std::string sBuf;
    for (const std::string &sAnswer : m_a_sAnswers) {
      size_t ulEnd;
      while ((ulEnd = sBuf.find('\n')) == std::string::npos) {
        char a_c[512];
        const ssize_t l = recv(iConn, a_c, sizeof a_c, 0);
        if (l <= 0) {
          close(iConn);
          return;
        }
        sBuf.append(a_c, static_cast<size_t>(l));
      }
      m_a_sLines.push_back(sBuf.substr(0, ulEnd));
      sBuf.erase(0, ulEnd + 1);
      const std::string sOut = sAnswer + "\n";
      if (send(iConn, sOut.data(), sOut.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(sOut.size())) break;
    }
    close(iConn);
  }
  fs::path m_xSocket;
  std::vector<std::string> m_a_sAnswers;
  std::vector<std::string> m_a_sLines;
  int m_iListen = -1;
  std::thread m_xThread;
};

PLT_stDriverState fn_stState(uint32_t ulMs, int32_t lLaps, bool bResults) {
  PLT_stDriverState st{};
  st.ulMs = ulMs;
  st.a_dPosition[0] = 120.5, st.a_dPosition[1] = -3.25, st.a_dPosition[2] = 0.5;
  st.a_dVelocity[0] = 40.0, st.a_dVelocity[1] = 1.5;
  st.a_dForward[0] = 1.0;
  st.dSteer = -0.0625;
  st.lLaps = lLaps;
  st.bResults = bResults;
  return st;
}

class DriverChannel : public ::testing::Test {
protected:
  void SetUp() override {
    m_xDir = TST_fn_szFreshFolder("driver_");
    m_xSocket = fs::path(TST_fn_szShortFolder()) / "d.sock";
    PLT_fn_vCloseDriver();
    PLT_fn_vUnloadInputScript();
    PLT_fn_vAcquireKeyboard(true);
    PLT_stKeyRecord a_stDrain[64];
    while (PLT_fn_ulReadKeyRecords(a_stDrain, 64)) {}
    PLT_fn_vEnableVirtualClock(true);
  }
  void TearDown() override {
    PLT_fn_vCloseDriver();
    PLT_fn_vUnloadInputScript();
    PLT_fn_vEnableVirtualClock(false);
  }
  // Loads a script whose drive line at 10 ms names the socket, and delivers it.
  void fn_vDriveLine() {
    const fs::path xScript = m_xDir / "input.txt";
    std::ofstream(xScript) << "10 drive " << m_xSocket.string() << "\n";
    ASSERT_TRUE(PLT_fn_bLoadInputScript(xScript.c_str()));
    EXPECT_FALSE(PLT_fn_bDriverWanted());
    PLT_fn_vAdvanceVirtualClock(10);
    ASSERT_TRUE(PLT_fn_bDeliverDueScriptEvent(PLT_fn_ulGetMilliseconds()));
    EXPECT_TRUE(PLT_fn_bDriverWanted());
  }
  // The key records waiting, as "+0x1E" and "-0x33".
  static std::vector<std::string> fn_a_sRecords() {
    std::vector<std::string> a_s;
    PLT_stKeyRecord a_st[16];
    const size_t ulCount = PLT_fn_ulReadKeyRecords(a_st, 16);
    for (size_t i = 0; i < ulCount; ++i) {
      char sz[8];
      std::snprintf(sz, sizeof sz, "%c0x%02X", a_st[i].ulData ? '+' : '-', a_st[i].ulOffset);
      a_s.push_back(sz);
    }
    return a_s;
  }
  fs::path m_xDir, m_xSocket;
};

TEST_F(DriverChannel, TheStateGoesOutAndTheAnswersKeysComeWithTheNextMillisecond) {
  FakeDriver xDriver(m_xSocket, {"+0x1E +51", "-51 end"});
  ASSERT_TRUE(xDriver.m_bListening);
  fn_vDriveLine();
  const uint32_t ulNow = PLT_fn_ulGetMilliseconds();
  PLT_fn_vExchangeDriverState(fn_stState(ulNow, 1, false));
  // Nothing before the next millisecond: on the virtual clock the keys wait for its step.
  EXPECT_TRUE(fn_a_sRecords().empty());
  EXPECT_FALSE(PLT_fn_bDeliverDueScriptEvent(ulNow));
  uint32_t ulNext = 0;
  ASSERT_TRUE(PLT_fn_bNextScriptEventTime(&ulNext));
  EXPECT_EQ(ulNext, ulNow + 1);
  EXPECT_TRUE(PLT_fn_bScriptedInputPending());
  PLT_fn_vAdvanceVirtualClock(1);
  EXPECT_TRUE(PLT_fn_bDeliverDueScriptEvent(ulNow + 1));
  EXPECT_TRUE(PLT_fn_bDeliverDueScriptEvent(ulNow + 1));
  EXPECT_FALSE(PLT_fn_bDeliverDueScriptEvent(ulNow + 1));
  EXPECT_EQ(fn_a_sRecords(), (std::vector<std::string>{"+0x1E", "+0x33"}));
  uint8_t a_ucState[PLT_C_ulKeyboardStateSize];
  ASSERT_TRUE(PLT_fn_bGetKeyboardState(a_ucState));
  EXPECT_EQ(a_ucState[0x1E], 0x80);
  EXPECT_EQ(a_ucState[0x33], 0x80);
  // The second answer releases the left key and ends the channel.
  PLT_fn_vExchangeDriverState(fn_stState(ulNow + 1, 2, true));
  EXPECT_FALSE(PLT_fn_bDriverWanted());
  PLT_fn_vAdvanceVirtualClock(1);
  EXPECT_TRUE(PLT_fn_bDeliverDueScriptEvent(ulNow + 2));
  EXPECT_EQ(fn_a_sRecords(), (std::vector<std::string>{"-0x33"}));
  // Without a channel an exchange sends nothing and queues nothing.
  PLT_fn_vExchangeDriverState(fn_stState(ulNow + 2, 2, true));
  EXPECT_FALSE(PLT_fn_bScriptedInputPending());
  const std::string sAt = std::to_string(ulNow);
  EXPECT_EQ(xDriver.fn_a_sLines(),
            (std::vector<std::string>{
                "state " + sAt + " 120.500 -3.250 0.500 40.000 1.500 0.000 1.0000 0.0000 0.0000 -0.0625 1 0",
                "state " + std::to_string(ulNow + 1) +
                    " 120.500 -3.250 0.500 40.000 1.500 0.000 1.0000 0.0000 0.0000 -0.0625 2 1"}));
}

// Keys an answer left pressed are released when the race is over, due 1 ms later, also
// after the channel has ended; those released already are not released again.
TEST_F(DriverChannel, TheKeysLeftPressedAreReleasedWhenTheRaceIsOver) {
  FakeDriver xDriver(m_xSocket, {"+0x01 +0x1E +0x33", "-0x33 end"});
  ASSERT_TRUE(xDriver.m_bListening);
  fn_vDriveLine();
  const uint32_t ulNow = PLT_fn_ulGetMilliseconds();
  PLT_fn_vExchangeDriverState(fn_stState(ulNow, 0, true));
  PLT_fn_vExchangeDriverState(fn_stState(ulNow, 0, true));
  EXPECT_FALSE(PLT_fn_bDriverWanted());
  PLT_fn_vAdvanceVirtualClock(1);
  while (PLT_fn_bDeliverDueScriptEvent(ulNow + 1)) {}
  EXPECT_EQ(fn_a_sRecords(), (std::vector<std::string>{"+0x01", "+0x1E", "+0x33", "-0x33"}));
  uint8_t a_ucState[PLT_C_ulKeyboardStateSize];
  // The game reads the presses before the race ends.
  ASSERT_TRUE(PLT_fn_bGetKeyboardState(a_ucState));
  EXPECT_EQ(a_ucState[0x01], 0x80);
  PLT_fn_vReleaseDriverKeys();
  EXPECT_FALSE(PLT_fn_bDeliverDueScriptEvent(ulNow + 1));
  PLT_fn_vAdvanceVirtualClock(1);
  while (PLT_fn_bDeliverDueScriptEvent(ulNow + 2)) {}
  EXPECT_EQ(fn_a_sRecords(), (std::vector<std::string>{"-0x01", "-0x1E"}));
  ASSERT_TRUE(PLT_fn_bGetKeyboardState(a_ucState));
  EXPECT_EQ(a_ucState[0x01], 0);
  EXPECT_EQ(a_ucState[0x1E], 0);
  PLT_fn_vReleaseDriverKeys();
  EXPECT_FALSE(PLT_fn_bScriptedInputPending());
}

// An answer that is not key changes closes the channel and queues none of its keys; so does
// "end" followed by more. A socket nobody listens on gives no channel.
TEST_F(DriverChannel, AMalformedAnswerOrAMissingDriverLeavesNoChannelAndNoKeys) {
  for (const char *szAnswer : {"+0x1E x", "+0x1E +300", "++30", "+0", "30", "+0x1E end -0x1E", "+ 30"}) {
    SCOPED_TRACE(szAnswer);
    FakeDriver xDriver(m_xSocket, {szAnswer});
    ASSERT_TRUE(xDriver.m_bListening);
    fn_vDriveLine();
    PLT_fn_vExchangeDriverState(fn_stState(PLT_fn_ulGetMilliseconds(), 0, false));
    EXPECT_FALSE(PLT_fn_bDriverWanted());
    EXPECT_FALSE(PLT_fn_bScriptedInputPending());
    EXPECT_EQ(xDriver.fn_a_sLines().size(), 1u);
  }
  fn_vDriveLine();
  PLT_fn_vExchangeDriverState(fn_stState(PLT_fn_ulGetMilliseconds(), 0, false));
  EXPECT_FALSE(PLT_fn_bDriverWanted());
  EXPECT_FALSE(PLT_fn_bScriptedInputPending());
}

} // namespace
