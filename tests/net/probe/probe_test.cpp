// Separate processes of netprobe on one machine, over IPX (on UDP) and over TCP, on
// 127.0.0.1 only: a host creates a session, the others discover it, join, exchange a
// message with every player and agree on the session; the last one leaves and every
// other process hears it once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Runs the netprobe binary as real child processes and judges them by exit status and by the text
// each one writes to its own file. Each child is spawned with its standard output sent to that
// file, the file is polled until an expected text shows up, and once the child has been reaped its
// fields are pulled out by regex and compared across processes. Start order matters: the checks
// take process 0 as the host and the last process as the leaver.
extern char **environ;

namespace {

// A file that cannot be opened gives an empty string, which a polling caller treats as text not
// there yet.
std::string fn_szRead(const std::string &szPath) {
  std::ifstream stIn(szPath);
  std::stringstream stS;
  stS << stIn.rdbuf();
  return stS.str();
}

struct stProbe {
  pid_t lPid = -1;
  std::string szOut;
};

stProbe fn_stStart(const std::vector<std::string> &a_szArgs, const std::string &szOut) {
  std::vector<char *> a_p;
  const std::string szExe = std::string(ZARN_BIN_DIR) + "/netprobe";
  // The argument array only borrows these characters, so szExe and a_szArgs must stay alive until
  // posix_spawn returns.
  a_p.push_back(const_cast<char *>(szExe.c_str()));
  for (const std::string &sz : a_szArgs) a_p.push_back(const_cast<char *>(sz.c_str()));
  a_p.push_back(nullptr);
  posix_spawn_file_actions_t stActions;
  posix_spawn_file_actions_init(&stActions);
  // Every round reuses the names p0.txt, p1.txt and so on; without O_TRUNC a "hosting" left from
  // an earlier round could satisfy the wait.
  posix_spawn_file_actions_addopen(&stActions, 1, szOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  stProbe st;
  st.szOut = szOut;
  EXPECT_EQ(posix_spawn(&st.lPid, szExe.c_str(), &stActions, nullptr, a_p.data(), environ), 0);
  posix_spawn_file_actions_destroy(&stActions);
  return st;
}

// Waits until the output holds the text (true) or 15 s pass.
bool fn_bAwait(const stProbe &st, const std::string &szText) {
  for (int k = 0; k < 1500; ++k) {
    if (fn_szRead(st.szOut).find(szText) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

int fn_iWait(const stProbe &st) {
  int iStatus = 0;
  waitpid(st.lPid, &iStatus, 0);
  // A child ended by a signal gives -1, which no exit status can equal.
  return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}

std::vector<std::string> fn_a_szMatches(const std::string &szText, const std::string &szPattern) {
  std::vector<std::string> a_sz;
  const std::regex stRe(szPattern);
  // Keeps capture group 1 of each match, in text order, so a pattern needs a group around the part
  // to compare.
  for (std::sregex_iterator it(szText.begin(), szText.end(), stRe), itEnd; it != itEnd; ++it)
    a_sz.push_back((*it)[1].str());
  return a_sz;
}

} // namespace

TEST(NetProbe, ProcessesDiscoverJoinAgreeAndPart) {
  const char *szTmp = std::getenv("TMPDIR");
  std::string szTemplate = std::string(szTmp && *szTmp ? szTmp : "/tmp") + "/netprobeXXXXXX";
  // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer.
  char *a_cDir = szTemplate.data();
  ASSERT_NE(mkdtemp(a_cDir), nullptr);
  const int iSlot = getpid() % 1000;
  const std::string szIpxBase = std::to_string(40000 - 1617 + iSlot * 10);
  for (const bool bTcp : {false, true}) {
    for (const int iPlayers : {2, 3}) {
      SCOPED_TRACE(std::string(bTcp ? "tcp " : "ipx ") + std::to_string(iPlayers));
      // Keeps the rounds' ports apart: slot 123 gives 51236 and 51237 for two players, 51239 to
      // 51241 for three.
      const int iTcpBase = 50000 + iSlot * 10 + iPlayers * 3;
      auto fn_a_szLink = [&](int i) -> std::vector<std::string> {
        if (!bTcp) return {"--ipx-base", szIpxBase, "--address", "127.0.0.1"};
        std::vector<std::string> a = {"--transport", "tcp",    "--address",
                                      "127.0.0.1",   "--port", std::to_string(iTcpBase + i)};
        if (i > 0) a.insert(a.end(), {"--connect", "127.0.0.1:" + std::to_string(iTcpBase)});
        return a;
      };
      // The player count that remains once the leaver has gone, 2 of 3 for example.
      const std::string szPlayers = std::to_string(iPlayers), szUntil = std::to_string(iPlayers - 1);
      std::vector<stProbe> a_st;
      for (int i = 0; i < iPlayers; ++i) {
        std::vector<std::string> a_sz = {i == 0 ? "host" : "join", "--players", szPlayers, "--seconds", "20"};
        if (i == 0) a_sz.insert(a_sz.end(), {"--data", "probe-data"});
        if (i == iPlayers - 1 && i > 0) a_sz.push_back("--leave");
        else a_sz.insert(a_sz.end(), {"--until", szUntil});
        const std::vector<std::string> a_szLink = fn_a_szLink(i);
        a_sz.insert(a_sz.end(), a_szLink.begin(), a_szLink.end());
        a_st.push_back(fn_stStart(a_sz, std::string(a_cDir) + "/p" + std::to_string(i) + ".txt"));
        // The next one starts when this one is in the session.
        ASSERT_TRUE(fn_bAwait(a_st.back(), i == 0 ? "hosting" : "joined 0")) << fn_szRead(a_st.back().szOut);
      }
      std::vector<std::string> a_szOut;
      for (const stProbe &st : a_st) {
        // Reading again after the exit gets the complete output.
        EXPECT_EQ(fn_iWait(st), 0) << fn_szRead(st.szOut);
        a_szOut.push_back(fn_szRead(st.szOut));
      }
      // The first joiner's list was complete: one session of one player, with its data.
      EXPECT_NE(a_szOut[1].find("players 1 capacity 8 data probe-data"), std::string::npos) << a_szOut[1];
      const std::vector<std::string> a_szSession = fn_a_szMatches(a_szOut[0], "session (\\d+ players \\d+ data \\S+)");
      // Must stop here on a mismatch, since element 0 is read next.
      ASSERT_EQ(a_szSession.size(), 1u) << a_szOut[0];
      EXPECT_NE(a_szSession[0].find("players " + szPlayers + " data probe-data"), std::string::npos);
      const std::vector<std::string> a_szLeaver = fn_a_szMatches(a_szOut.back(), "joined 0 as (\\d+)");
      ASSERT_EQ(a_szLeaver.size(), 1u);
      for (int i = 0; i < iPlayers; ++i) {
        // The group spans id, player count and data, so one comparison covers all three.
        EXPECT_EQ(fn_a_szMatches(a_szOut[i], "session (\\d+ players \\d+ data \\S+)"), a_szSession) << a_szOut[i];
        EXPECT_EQ(fn_a_szMatches(a_szOut[i], "message (\\d+) ").size(), static_cast<size_t>(iPlayers - 1));
        if (i < iPlayers - 1) {
          // Every one that stays hears the leaver leave, once.
          EXPECT_EQ(fn_a_szMatches(a_szOut[i], "left (\\d+)"), a_szLeaver) << a_szOut[i];
          EXPECT_NE(a_szOut[i].find("done players " + szUntil + " status 0"), std::string::npos);
        }
      }
    }
  }
  std::system((std::string("rm -rf ") + a_cDir).c_str());
}
