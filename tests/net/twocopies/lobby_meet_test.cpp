// Two headless copies of the game meet in the lobby, driven through the sample pages by
// their input scripts, over IPX-over-UDP on the loopback and over a nullmodem cable: A
// creates the session, B joins it (over IPX, from the session its network page lists),
// both players pages list both players, A changes the session's circuit and B's set-up
// page shows it, both press READY, A's GO reaches B, and both launch the race together
// and reach the race state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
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

void fn_vMeetInTheLobby(bool bCable) {
  const fs::path xRoot = TST_fn_szFreshFolder("lobbymeet_");
  const std::string sTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  ASSERT_EQ(std::system(("\"" + sTool + "\" \"" + (xRoot / "inst").string() + "\" > /dev/null").c_str()), 0);
  fs::create_directories(xRoot / "run");
  // One port range of its own per run, so parallel runs do not meet.
  const std::string sBase = std::to_string(21000 + (getpid() % 400) * 100);
  // The cable's two ends stand for each copy's COM1; the other ports lead nowhere.
  const std::string sNoPorts =
      "Z9NET_COM2=/nonexistent/tty\nZ9NET_COM3=/nonexistent/tty\nZ9NET_COM4=/nonexistent/tty\n";
  const std::string sNet = "Z9NET_UDPBASE=" + sBase + "\nZ9NET_UDPRANGE=4\nZ9NET_UDPADDRESS=127.0.0.1\n" + sNoPorts;
  const fs::path xEndA = xRoot / "cable_a", xEndB = xRoot / "cable_b";
  stCopy stA = fn_stMakeCopy(xRoot, xRoot / "inst", "a", sNet + "Z9NET_SEED=11\nZ9NET_COM1=" + xEndA.string() + "\n");
  stCopy stB = fn_stMakeCopy(xRoot, xRoot / "inst", "b", sNet + "Z9NET_SEED=22\nZ9NET_COM1=" + xEndB.string() + "\n");
  int iCable = -1;
  if (bCable) {
    std::string sWhy;
    iCable = fn_iStartCable(xRoot, xEndA, xEndB, &sWhy);
    ASSERT_GT(iCable, 0) << sWhy;
  }

  stScript stSA(stA.xDir), stSB(stB.xDir);
  fn_vMeetingPaths(bCable, &stSA, &stSB, stB);
  for (auto [p_stS, p_stC] : {std::pair{&stSA, &stA}, std::pair{&stSB, &stB}}) {
    p_stS->fn_vWait(p_stC->fn_xStep("lobby"));
    if (bCable) p_stS->fn_vClick(fn_stSerialNext()); // -> the session's players
    p_stS->fn_vWait(p_stC->fn_xStep("players"));
    p_stS->fn_vClick(fn_stSessionNext()); // -> the set-up page
    if (p_stS == &stSA) {
      // The master changes the session's circuit from the set-up page and comes back.
      p_stS->fn_vWait(p_stC->fn_xStep("circuit"));
      p_stS->fn_vClick(fn_stSetupCircuit());
      p_stS->fn_vClick(fn_stSessionRaceNext());
      p_stS->fn_vClick(fn_stSessionCircuitLine(1));
      p_stS->fn_vClick(fn_stSessionCircuitOk());
    }
    p_stS->fn_vWait(p_stC->fn_xStep("ready"));
    p_stS->fn_vClick(fn_stReady());
    // After GO: the race page, then, once both copies show it, its OK launches the race.
    p_stS->fn_vWait(p_stC->fn_xStep("race"));
    p_stS->fn_vClick(fn_stRace());
    p_stS->fn_vWait(p_stC->fn_xStep("launch"));
    p_stS->fn_vClick(fn_stRaceOk());
  }
  for (auto [p_stS, p_stC] : {std::pair{&stSA, &stA}, std::pair{&stSB, &stB}}) {
    p_stS->fn_vWait(p_stC->fn_xStep("end"));
    p_stS->fn_vLine(100, "close");
  }
  // After a failure the scripts may wait for steps that never come: the copies are stopped.
  auto fn_vAbort = [&] {
    for (const stCopy *p : {&stA, &stB})
      if (p->iPid > 0) TST_fn_iStopProgram(p->iPid);
    if (iCable > 0) TST_fn_iStopProgram(iCable);
  };
  if (!fn_bStart(&stA, stSA.sText, xRoot / "run") || !fn_bStart(&stB, stSB.sText, xRoot / "run")) {
    fn_vAbort();
    FAIL() << "a copy did not start";
  }
  auto fn_vStop = [&] {
    EXPECT_EQ(fn_iCloseAndWait(&stA), 0) << stA.fn_sReport();
    EXPECT_EQ(fn_iCloseAndWait(&stB), 0) << stB.fn_sReport();
  };

  // A's session exists: B asks for the sessions and waits until its search has fetched
  // the list twice.
  size_t ulA = fn_ulWaitForTextAfter(stA.fn_xLobbyTrace(), "Creation session OK with ID ", 0);
  if (ulA == std::string::npos) {
    fn_vAbort();
    FAIL() << "A created no session\n" << stA.fn_sReport();
  }
  stB.fn_vGo("joinable");
  size_t ulB = 0;
  if (!bCable) {
    ulB = fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), "Start get active session.", 0);
    const size_t ulSearch = ulB;
    for (int i = 0; i < 2 && ulB != std::string::npos; ++i)
      ulB = fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), "open get active", ulB);
    // B's network page lists A's session (named after its player) before B chooses it.
    size_t ulListed = std::string::npos;
    if (ulB != std::string::npos) ulListed = fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), "Session list: ", ulSearch);
    if (ulListed == std::string::npos) ulB = ulListed;
    if (ulB == std::string::npos) {
      fn_vAbort();
      FAIL() << "B did not search\n" << stB.fn_sReport();
    }
    const std::string sTrace = TST_fn_sReadFile(stB.fn_xLobbyTrace().string());
    const std::string sListed = sTrace.substr(ulListed, sTrace.find_first_of("\r\n", ulListed) - ulListed);
    EXPECT_TRUE(std::regex_match(sListed, std::regex("[0-9]+ PILOTE01"))) << sListed;
    stB.fn_vGo("listed");
  }
  ulB = fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), "join OK with ID ", ulB);
  const long lIdA = fn_lNumberAfter(stA.fn_xLobbyTrace(), "Creation session OK with ID ");
  const long lIdB = fn_lNumberAfter(stB.fn_xLobbyTrace(), "join OK with ID ");
  // A accepted B by its id.
  if (ulB != std::string::npos)
    ulA = fn_ulWaitForTextAfter(stA.fn_xLobbyTrace(), "Player " + std::to_string(lIdB) + " try to join", ulA);
  if (ulB == std::string::npos || ulA == std::string::npos) {
    fn_vAbort();
    FAIL() << "B did not join A\n" << stA.fn_sReport() << "\n" << stB.fn_sReport();
  }
  EXPECT_GE(lIdA, 0);
  EXPECT_GE(lIdB, 0);
  EXPECT_NE(lIdA, lIdB);
  // B joined A's session.
  EXPECT_NE(TST_fn_sReadFile(stB.fn_xLobbyTrace().string()).find("of ID " + std::to_string(lIdA) + ": join OK"),
            std::string::npos);

  // Each copy's players page lists both players, one line per machine in the order of
  // their ids, as its trace says when the list is filled.
  stA.fn_vGo("lobby");
  stB.fn_vGo("lobby");
  const std::string sBoth = "Player list: " + std::to_string(std::min(lIdA, lIdB)) + " PILOTE01, " +
                            std::to_string(std::max(lIdA, lIdB)) + " PILOTE01";
  for (const stCopy *p : {&stA, &stB}) {
    if (fn_ulWaitForTextAfter(p->fn_xLobbyTrace(), sBoth, 0) == std::string::npos) {
      fn_vAbort();
      FAIL() << "the players page does not list both players\n" << p->fn_sReport();
    }
  }
  stA.fn_vGo("players");
  stB.fn_vGo("players");

  // Once B shows the set-up page, A changes the circuit there: B's set-up page shows it.
  if (fn_ulWaitForTextAfter(stB.fn_xGameLog(), "menu page 25 ", 0) == std::string::npos) {
    fn_vAbort();
    FAIL() << "B shows no set-up page\n" << stB.fn_sReport();
  }
  ulA = TST_fn_sReadFile(stA.fn_xLobbyTrace().string()).size();
  ulB = TST_fn_sReadFile(stB.fn_xLobbyTrace().string()).size();
  stA.fn_vGo("circuit");
  ulA = fn_ulWaitForTextAfter(stA.fn_xLobbyTrace(), "Circuit setting have changed", ulA);
  const size_t ulShown =
      ulA == std::string::npos
          ? ulA
          : fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), "Lobby page: circuit GRAND PRIX PARK, weather setting 0", ulB);
  if (ulShown == std::string::npos) {
    fn_vAbort();
    FAIL() << "A's circuit is not on B's set-up page\n" << stA.fn_sReport() << "\n" << stB.fn_sReport();
  }
  EXPECT_LT(TST_fn_sReadFile(stB.fn_xLobbyTrace().string()).rfind("Mise a jour des settings", ulShown), ulShown);

  // Both on the set-up page; B presses READY first, then A: A's table holds both players,
  // both ready, and its GO reaches B.
  stB.fn_vGo("ready");
  ulB = fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), "----> I am ready to race", ulB);
  ulA = fn_ulWaitForTextAfter(stA.fn_xLobbyTrace(), "-->Player " + std::to_string(lIdB) + " ready", ulA);
  if (ulB == std::string::npos || ulA == std::string::npos) {
    fn_vAbort();
    FAIL() << "B's READY did not reach A\n" << stA.fn_sReport() << "\n" << stB.fn_sReport();
  }
  stA.fn_vGo("ready");
  ulA = fn_ulWaitForTextAfter(stA.fn_xLobbyTrace(), "----> Master says: Start race !!!", ulA);
  ulB = fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), "----> GOOOOOOOOO", ulB);
  EXPECT_NE(ulA, std::string::npos) << stA.fn_sReport();
  EXPECT_NE(ulB, std::string::npos) << stB.fn_sReport();
  const std::string sA = TST_fn_sReadFile(stA.fn_xLobbyTrace().string());
  const size_t ulReady = sA.rfind("Joueurs prets");
  if (ulReady == std::string::npos) {
    fn_vAbort();
    FAIL() << "A did not check its players\n" << stA.fn_sReport();
  }
  const std::string sTable = sA.substr(ulReady);
  for (long lId : {lIdA, lIdB})
    EXPECT_NE(sTable.find("ID " + std::to_string(lId) + ": 1"), std::string::npos) << sTable;
  // Each copy's player table holds both players.
  for (const stCopy *p : {&stA, &stB})
    for (long lId : {lIdA, lIdB})
      EXPECT_NE(fn_ulWaitForTextAfter(p->fn_xLobbyTrace(), "Player " + std::to_string(lId) + ", Last msg ", 0),
                std::string::npos)
          << p->fn_sReport();

  // Both copies go to the race page and launch together (a copy loading its race hears
  // nothing, so the other must not wait for it in the menus): the master's start
  // synchronisation and the other's answer both end in the race state.
  stA.fn_vGo("race");
  stB.fn_vGo("race");
  for (const stCopy *p : {&stA, &stB})
    if (fn_ulWaitForTextAfter(p->fn_xGameLog(), "menu page 39 ", 0) == std::string::npos) {
      fn_vAbort();
      FAIL() << "no race page\n" << p->fn_sReport();
    }
  stA.fn_vGo("launch");
  stB.fn_vGo("launch");
  ulA = fn_ulWaitForTextAfter(stA.fn_xLobbyTrace(), "-------> Master synchro OK", ulA, 400);
  ulB = fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), "-------> Slave synchro OK", ulB, 400);
  EXPECT_NE(ulA, std::string::npos) << stA.fn_sReport();
  EXPECT_NE(ulB, std::string::npos) << stB.fn_sReport();

  fn_vStop();
  if (bCable) { EXPECT_EQ(TST_fn_iStopProgram(iCable), 0) << TST_fn_sReadFile((xRoot / "cable.err").string()); }
  if (!::testing::Test::HasFailure()) fs::remove_all(xRoot);
}

TEST(LobbyMeet, OverIpxOverUdp) { fn_vMeetInTheLobby(false); }
TEST(LobbyMeet, OverANullmodemCable) { fn_vMeetInTheLobby(true); }

} // namespace

namespace {

// The clock of a scripted run is virtual or real; another word stops the program at once.
TEST(LobbyMeet, AScriptClockOtherThanVirtualOrRealIsRefused) {
  const fs::path xDir = TST_fn_szFreshFolder("scriptclock_");
  const TST_stRun st =
      TST_fn_stRunProgram({"velmo"}, {"ZARN_BACKEND=headless", "ZARN_SCRIPT_CLOCK=fast"}, xDir.string(), nullptr, 60);
  EXPECT_EQ(st.iExit, 2);
  EXPECT_NE(st.sErr.find("ZARN_SCRIPT_CLOCK=fast is not valid"), std::string::npos) << st.sErr;
  fs::remove_all(xDir);
}

} // namespace
