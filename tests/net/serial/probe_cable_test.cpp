// Two netprobe processes over the nullmodem cable: a stream of numbered messages from the
// joiner to the host arrives once and in order through a line that damages bytes (rarely
// enough that two damaged bytes never meet in one frame, where their changes to the sum
// could cancel out); a
// joiner killed mid-session leaves the host running with the link seen lost; a joiner
// started again opens the line anew and its stream arrives too.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using tdClock = std::chrono::steady_clock;

// A child process whose standard output the test reads line by line.
struct stChild {
  pid_t iPid = -1;
  int lOut = -1;
  std::string szBuffer;
  std::vector<std::string> a_szLines;
  bool fn_bStart(std::vector<std::string> a_sz) {
    int a_i[2];
    if (pipe(a_i) != 0) return false;
    iPid = fork();
    if (iPid == 0) {
      dup2(a_i[1], 1);
      close(a_i[0]);
      close(a_i[1]);
      std::vector<char *> a_p;
      for (std::string &sz : a_sz) a_p.push_back(sz.data());
      a_p.push_back(nullptr);
      execv(a_p[0], a_p.data());
      _exit(127);
    }
    close(a_i[1]);
    lOut = a_i[0];
    fcntl(lOut, F_SETFL, O_NONBLOCK);
    return iPid > 0;
  }
  void fn_vRead() {
    char a_c[4096];
    for (ssize_t l; lOut >= 0 && (l = read(lOut, a_c, sizeof a_c)) > 0;) szBuffer.append(a_c, static_cast<size_t>(l));
    for (size_t ul; (ul = szBuffer.find('\n')) != std::string::npos; szBuffer.erase(0, ul + 1))
      a_szLines.push_back(szBuffer.substr(0, ul));
  }
  // The first line beginning with the prefix, waiting up to the time-out.
  std::string fn_szWait(const std::string &szPrefix, uint32_t ulSeconds) {
    const auto stEnd = tdClock::now() + std::chrono::seconds(ulSeconds);
    for (;;) {
      fn_vRead();
      for (const std::string &sz : a_szLines)
        if (sz.rfind(szPrefix, 0) == 0) return sz;
      if (tdClock::now() > stEnd) return "";
      pollfd stFd{lOut, POLLIN, 0};
      poll(&stFd, 1, 50);
    }
  }
  bool fn_bRunning() const { return iPid > 0 && waitpid(iPid, nullptr, WNOHANG) == 0; }
  void fn_vKill(int iSignal) {
    if (iPid <= 0) return;
    kill(iPid, iSignal);
    waitpid(iPid, nullptr, 0);
    iPid = -1;
  }
  ~stChild() {
    fn_vKill(SIGKILL);
    if (lOut >= 0) close(lOut);
  }
};

TEST(SerialProbeTest, AStreamCrossesTheCableAndARestartedJoinerIsHeardAgain) {
  const char *szTmp = std::getenv("TMPDIR");
  const std::string szDir = szTmp ? szTmp : "/tmp";
  const std::string szA = szDir + "/probe-a", szB = szDir + "/probe-b";
  const std::string szBin = ZARN_BIN_DIR;
  stChild stCable, stHost, stJoin1, stJoin2;
  ASSERT_TRUE(
      stCable.fn_bStart({szBin + "/nullmodem", szA, szB, "--baud", "57600", "--corrupt", "0.001", "--seed", "5"}));
  ASSERT_NE(stCable.fn_szWait("ready", 10), "");
  ASSERT_TRUE(stHost.fn_bStart({szBin + "/netprobe", "host", "--transport", "serial", "--device", szA, "--stream",
                                "1000", "--until", "0", "--seconds", "120"}));
  ASSERT_EQ(stHost.fn_szWait("link serial", 10), "link serial status 0");
  ASSERT_TRUE(stJoin1.fn_bStart(
      {szBin + "/netprobe", "join", "--transport", "serial", "--device", szB, "--stream", "1000", "--seconds", "120"}));
  const std::string szJoined = stJoin1.fn_szWait("joined", 30);
  ASSERT_EQ(szJoined.rfind("joined 0 as ", 0), 0u) << szJoined;
  const std::string szId1 = szJoined.substr(12, szJoined.find(' ', 12) - 12);
  EXPECT_EQ(stHost.fn_szWait("stream from " + szId1, 90), "stream from " + szId1 + " complete 1000");
  EXPECT_EQ(stHost.fn_szWait("stream from " + szId1 + " out of order", 0), "");
  // The joiner dies: the cable hangs up at the host, which goes on and opens its line again.
  stJoin1.fn_vKill(SIGKILL);
  EXPECT_EQ(stCable.fn_szWait("unplugged", 10), "unplugged");
  EXPECT_EQ(stHost.fn_szWait("link lost", 10), "link lost");
  EXPECT_EQ(stHost.fn_szWait("link reopened", 10), "link reopened");
  EXPECT_TRUE(stHost.fn_bRunning());
  // The player behind the lost cable is ejected; then a new joiner comes in.
  EXPECT_EQ(stHost.fn_szWait("eject " + szId1, 20), "eject " + szId1 + " status 0");
  // A new joiner: the link starts again on both sides and its stream comes whole.
  ASSERT_TRUE(stJoin2.fn_bStart(
      {szBin + "/netprobe", "join", "--transport", "serial", "--device", szB, "--stream", "1000", "--seconds", "120"}));
  const std::string szJoined2 = stJoin2.fn_szWait("joined", 30);
  ASSERT_EQ(szJoined2.rfind("joined 0 as ", 0), 0u) << szJoined2;
  const std::string szId2 = szJoined2.substr(12, szJoined2.find(' ', 12) - 12);
  EXPECT_EQ(stHost.fn_szWait("stream from " + szId2, 90), "stream from " + szId2 + " complete 1000");
  stHost.fn_vRead();
  for (const std::string &sz : stHost.a_szLines) EXPECT_EQ(sz.find("out of order"), std::string::npos) << sz;
  stJoin2.fn_vKill(SIGTERM);
  stHost.fn_vKill(SIGTERM);
  stCable.fn_vKill(SIGTERM);
}

TEST(SerialProbeTest, TheCableCheckCountsEveryPacketOfALossyLine) {
  // netprobe cable at both ends of a line that loses one byte in a hundred: every packet
  // comes once and in order, and the sender ends when the receiver hangs up.
  const char *szTmp = std::getenv("TMPDIR");
  const std::string szDir = szTmp ? szTmp : "/tmp";
  const std::string szA = szDir + "/check-a", szB = szDir + "/check-b";
  const std::string szBin = ZARN_BIN_DIR;
  stChild stCable, stReceiver, stSender;
  ASSERT_TRUE(stCable.fn_bStart({szBin + "/nullmodem", szA, szB, "--baud", "57600", "--drop", "0.01", "--seed", "3"}));
  ASSERT_NE(stCable.fn_szWait("ready", 10), "");
  ASSERT_TRUE(stReceiver.fn_bStart(
      {szBin + "/netprobe", "cable", "--device", szB, "--expect", "400", "--seconds", "300", "--report", "0"}));
  ASSERT_EQ(stReceiver.fn_szWait("link serial", 10), "link serial status 0");
  ASSERT_TRUE(stSender.fn_bStart({szBin + "/netprobe", "cable", "--device", szA, "--send", "400", "--length", "20",
                                  "--seconds", "300", "--report", "0"}));
  const std::string szGot = stReceiver.fn_szWait("cable sent", 300);
  EXPECT_EQ(szGot.rfind("cable sent 0 received 400 in-order 400 duplicates 0 out-of-order 0 damaged 0 ", 0), 0u)
      << szGot;
  EXPECT_EQ(stReceiver.fn_szWait("done", 10), "done status 0");
  EXPECT_EQ(stSender.fn_szWait("link lost", 20), "link lost");
  const std::string szSent = stSender.fn_szWait("cable sent", 10);
  EXPECT_EQ(szSent.rfind("cable sent 400 received 0 ", 0), 0u) << szSent;
  EXPECT_EQ(stSender.fn_szWait("done", 10), "done status 0");
  stCable.fn_vKill(SIGTERM);
}

} // namespace
