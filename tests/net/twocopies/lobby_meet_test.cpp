// Two headless copies of the game meet in the lobby over IPX-over-UDP on the loopback,
// driven through the sample pages by their input scripts: A creates the session, B finds
// and joins it, both reach the set-up page, both press READY and A's GO reaches B.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/net/twocopies/lobby_path.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;
using namespace TST_Lobby;

namespace {

// The number after the text in the file, or -1.
long fn_lNumberAfter(const fs::path &xFile, const std::string &sText) {
  const std::string s = TST_fn_sReadFile(xFile.string());
  const size_t ulAt = s.find(sText);
  if (ulAt == std::string::npos) return -1;
  return std::strtol(s.c_str() + ulAt + sText.size(), nullptr, 10);
}

TEST(LobbyMeet, OverIpxACreatesBJoinsBothAreReadyAndAsGoReachesB) {
  const fs::path xRoot = TST_fn_szFreshFolder("lobbymeet_");
  const std::string sTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  ASSERT_EQ(std::system(("\"" + sTool + "\" \"" + (xRoot / "inst").string() + "\" > /dev/null").c_str()), 0);
  fs::create_directories(xRoot / "run");
  // One port range of its own per run, so parallel runs do not meet.
  const std::string sBase = std::to_string(21000 + (getpid() % 400) * 100);
  const std::string sNet = "Z9NET_UDPBASE=" + sBase + "\nZ9NET_UDPRANGE=4\n";
  stCopy stA = fn_stMakeCopy(xRoot, xRoot / "inst", "a", sNet + "Z9NET_SEED=11\n");
  stCopy stB = fn_stMakeCopy(xRoot, xRoot / "inst", "b", sNet + "Z9NET_SEED=22\n");

  stScript stSA, stSB;
  fn_vNetworkCreatorPath(&stSA);
  fn_vNetworkJoinerPath(&stSB, stB);
  for (auto [p_stS, p_stC] : {std::pair{&stSA, &stA}, std::pair{&stSB, &stB}}) {
    p_stS->fn_vWait(p_stC->fn_xStep("lobby"));
    p_stS->fn_vClick(fn_stSessionNext()); // page 19 -> the set-up page
    p_stS->fn_vWait(p_stC->fn_xStep("ready"));
    p_stS->fn_vClick(fn_stReady());
    p_stS->fn_vWait(p_stC->fn_xStep("end"));
    p_stS->fn_vLine(100, "close");
  }
  ASSERT_TRUE(fn_bStart(&stA, stSA.sText, xRoot / "run"));
  ASSERT_TRUE(fn_bStart(&stB, stSB.sText, xRoot / "run"));
  auto fn_vStop = [&] {
    for (const stCopy *p : {&stA, &stB}) p->fn_vGo("end");
    EXPECT_EQ(TST_fn_iStopProgram(stA.iPid, 120), 0) << stA.fn_sReport();
    EXPECT_EQ(TST_fn_iStopProgram(stB.iPid, 120), 0) << stB.fn_sReport();
  };

  // A's session exists: B asks for the sessions and waits until its search has fetched
  // the list twice.
  size_t ulA = fn_ulWaitForTextAfter(stA.fn_xLobbyTrace(), "Creation session OK with ID ", 0);
  if (ulA == std::string::npos) {
    fn_vStop();
    FAIL() << "A created no session\n" << stA.fn_sReport();
  }
  stB.fn_vGo("joinable");
  size_t ulB = fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), "Start get active session.", 0);
  for (int i = 0; i < 2 && ulB != std::string::npos; ++i)
    ulB = fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), "open get active", ulB);
  if (ulB == std::string::npos) {
    fn_vStop();
    FAIL() << "B did not search\n" << stB.fn_sReport();
  }
  stB.fn_vGo("listed");
  ulB = fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), "join OK with ID ", ulB);
  ulA = fn_ulWaitForTextAfter(stA.fn_xLobbyTrace(), "Number of player in the session has change.", ulA);
  if (ulB == std::string::npos || ulA == std::string::npos) {
    fn_vStop();
    FAIL() << "B did not join A\n" << stA.fn_sReport() << "\n" << stB.fn_sReport();
  }
  const long lIdA = fn_lNumberAfter(stA.fn_xLobbyTrace(), "Creation session OK with ID ");
  const long lIdB = fn_lNumberAfter(stB.fn_xLobbyTrace(), "join OK with ID ");
  EXPECT_GE(lIdA, 0);
  EXPECT_GE(lIdB, 0);
  EXPECT_NE(lIdA, lIdB);
  // A accepted B by its id.
  EXPECT_NE(TST_fn_sReadFile(stA.fn_xLobbyTrace().string()).find("Player " + std::to_string(lIdB) + " try to join"),
            std::string::npos);

  // Both on the set-up page; B presses READY first, then A: A's table holds both players,
  // both ready, and its GO reaches B.
  stA.fn_vGo("lobby");
  stB.fn_vGo("lobby");
  stB.fn_vGo("ready");
  ulB = fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), "----> I am ready to race", ulB);
  ulA = fn_ulWaitForTextAfter(stA.fn_xLobbyTrace(), "-->Player " + std::to_string(lIdB) + " ready", ulA);
  if (ulB == std::string::npos || ulA == std::string::npos) {
    fn_vStop();
    FAIL() << "B's READY did not reach A\n" << stA.fn_sReport() << "\n" << stB.fn_sReport();
  }
  stA.fn_vGo("ready");
  ulA = fn_ulWaitForTextAfter(stA.fn_xLobbyTrace(), "----> Master says: Start race !!!", ulA);
  ulB = fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), "----> GOOOOOOOOO", ulB);
  EXPECT_NE(ulA, std::string::npos) << stA.fn_sReport();
  EXPECT_NE(ulB, std::string::npos) << stB.fn_sReport();
  const std::string sA = TST_fn_sReadFile(stA.fn_xLobbyTrace().string());
  const size_t ulReady = sA.rfind("Joueurs prets");
  ASSERT_NE(ulReady, std::string::npos);
  const std::string sTable = sA.substr(ulReady);
  for (long lId : {lIdA, lIdB}) EXPECT_NE(sTable.find("ID " + std::to_string(lId) + ": 1"), std::string::npos) << sTable;
  fn_vStop();
  fs::remove_all(xRoot);
}

} // namespace
