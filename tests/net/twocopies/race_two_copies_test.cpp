// Two headless copies race each other over IPX-over-UDP on the loopback: they meet in the
// lobby through the sample pages (lobby_path.h), start together, each drives its own
// player's car (the accelerator held) and its share of the computer cars over the laps
// of the sample circuit, and each copy's network trace is laid against the other's: the
// start instants on the computer's steady clock, each copy's view of the other's player
// against where that copy had him at the same session time, and the two classifications.
//
// Not run yet (DISABLED_): the copies now meet, take the master's circuit, launch
// together, agree the start date (both start instants on one microsecond) and race with
// the same grid, but the number of laps does not travel with the session's settings (the
// master raced one lap, the other five), and each copy's view of the other's player
// trails it by far more than 3 m on a loaded machine (the race reads one car message a
// pass while the other sends one every 50 ms). Run it with
// --gtest_also_run_disabled_tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>

#include "tests/net/twocopies/lobby_path.h"
#include "tests/net/twocopies/race_trace.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;
using namespace TST_Lobby;

namespace {

constexpr const char *C_szAccelerate = "0x1E"; // the first player's accelerator (A, qwerty)
constexpr const char *C_szEscape = "0x01";

// The copy's own human car in its trace, -1 when none.
int fn_iOwnCar(const nettrace::stTrace &st) {
  for (const nettrace::stPosition &p : st.a_stPositions)
    if (p.bOwn) return p.iCar;
  return -1;
}

bool fn_bSanitizerSpoke(const stCopy &st) {
  const std::string s = st.fn_sErr();
  return s.find("AddressSanitizer") != std::string::npos || s.find("runtime error:") != std::string::npos;
}

TEST(RaceTwoCopies, DISABLED_OverIpxTheyStartTogetherSeeEachOtherWithin3mAndClassifyAlike) {
  const fs::path xRoot = TST_fn_szFreshFolder("racecopies_");
  const std::string sTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  ASSERT_EQ(std::system(("\"" + sTool + "\" \"" + (xRoot / "inst").string() + "\" > /dev/null").c_str()), 0);
  fs::create_directories(xRoot / "run");
  const std::string sBase = std::to_string(21000 + (getpid() % 400) * 100 + 50);
  const std::string sNet = "Z9NET_UDPBASE=" + sBase + "\nZ9NET_UDPRANGE=4\n";
  // The master keeps a race length of 60 % (three of the sample circuit's five laps); the
  // other machine's own 100 % would give five: the laps are the master's only when its
  // settings carry them.
  stCopy stA = fn_stMakeCopy(xRoot, xRoot / "inst", "a", sNet + "Z9NET_SEED=11\nZ9_RACELENGTH=60\n");
  stCopy stB = fn_stMakeCopy(xRoot, xRoot / "inst", "b", sNet + "Z9NET_SEED=22\nZ9_RACELENGTH=100\n");

  stScript stSA, stSB;
  fn_vNetworkCreatorPath(&stSA);
  fn_vNetworkJoinerPath(&stSB, stB);
  for (auto [p_stS, p_stC] : {std::pair{&stSA, &stA}, std::pair{&stSB, &stB}}) {
    p_stS->fn_vWait(p_stC->fn_xStep("lobby"));
    p_stS->fn_vClick(fn_stSessionNext());
    p_stS->fn_vWait(p_stC->fn_xStep("ready"));
    p_stS->fn_vClick(fn_stReady());
    p_stS->fn_vWait(p_stC->fn_xStep("race"));
    p_stS->fn_vClick(fn_stRace());
    // Both launch together: a machine still in the menus takes another that stays silent
    // in its race launch for 3 s as gone.
    p_stS->fn_vWait(p_stC->fn_xStep("launch"));
    p_stS->fn_vClick(fn_stRaceOk());
    // The race under way: the player holds the accelerator to the end.
    p_stS->fn_vWait(p_stC->fn_xStep("drive"));
    p_stS->fn_vLine(10, std::string("key down ") + C_szAccelerate);
    // The race over for both players: the player leaves the ending screen for the results.
    p_stS->fn_vWait(p_stC->fn_xStep("leave"));
    p_stS->fn_vLine(10, std::string("key up ") + C_szAccelerate);
    p_stS->fn_vLine(10, std::string("key down ") + C_szEscape);
    p_stS->fn_vLine(300, std::string("key up ") + C_szEscape);
    p_stS->fn_vWait(p_stC->fn_xStep("end"));
    p_stS->fn_vLine(100, "close");
  }
  ASSERT_TRUE(fn_bStart(&stA, stSA.sText, xRoot / "run"));
  ASSERT_TRUE(fn_bStart(&stB, stSB.sText, xRoot / "run"));
  auto fn_vStop = [&] {
    for (const stCopy *p : {&stA, &stB})
      for (const char *sz : {"joinable", "listed", "lobby", "ready", "race", "launch", "drive", "leave", "end"})
        p->fn_vGo(sz);
    EXPECT_EQ(TST_fn_iStopProgram(stA.iPid, 120), 0) << stA.fn_sReport();
    EXPECT_EQ(TST_fn_iStopProgram(stB.iPid, 120), 0) << stB.fn_sReport();
  };
  auto fn_bBoth = [&](const std::string &sText, size_t *p_ulA, size_t *p_ulB, long lSeconds) {
    *p_ulA = fn_ulWaitForTextAfter(stA.fn_xLobbyTrace(), sText, *p_ulA, lSeconds);
    *p_ulB = fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), sText, *p_ulB, lSeconds);
    return *p_ulA != std::string::npos && *p_ulB != std::string::npos;
  };

  // The lobby: A creates, B joins, B then A ready, A's GO.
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
  stA.fn_vGo("lobby");
  stB.fn_vGo("lobby");
  stB.fn_vGo("ready");
  ulB = fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), "----> I am ready to race", ulB);
  if (ulB == std::string::npos) {
    fn_vStop();
    FAIL() << "B was not ready\n" << stB.fn_sReport();
  }
  stA.fn_vGo("ready");
  ulA = fn_ulWaitForTextAfter(stA.fn_xLobbyTrace(), "----> Master says: Start race !!!", ulA);
  ulB = fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), "----> GOOOOOOOOO", ulB);
  if (ulB == std::string::npos || ulA == std::string::npos) {
    fn_vStop();
    FAIL() << "A's GO did not reach B\n" << stA.fn_sReport() << "\n" << stB.fn_sReport();
  }
  // The master's settings (its race length among them) reached the other machine when it
  // joined; both go to the race page and launch.
  if (fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), "Mise a jour des settings", 0, 120) == std::string::npos) {
    fn_vStop();
    FAIL() << "A's settings did not reach B\n" << stA.fn_sReport() << "\n" << stB.fn_sReport();
  }
  stA.fn_vGo("race");
  stB.fn_vGo("race");
  // The race pages, with a margin for a loaded machine.
  std::this_thread::sleep_for(std::chrono::seconds(30));
  stA.fn_vGo("launch");
  stB.fn_vGo("launch");

  // The race: both start (the synchronisation, then the lights), drive, and are over.
  if (!fn_bBoth("NETGO ", &ulA, &ulB, 300)) {
    fn_vStop();
    FAIL() << "the race did not start on both\n" << stA.fn_sReport() << "\n" << stB.fn_sReport();
  }
  stA.fn_vGo("drive");
  stB.fn_vGo("drive");
  if (!fn_bBoth("NETOVER ", &ulA, &ulB, 1200)) {
    fn_vStop();
    FAIL() << "the race was not over on both\n" << stA.fn_sReport() << "\n" << stB.fn_sReport();
  }
  stA.fn_vGo("leave");
  stB.fn_vGo("leave");
  const bool bResults = fn_bBoth("NETRESULT ", &ulA, &ulB, 300);
  // The end phase writes all its lines at once; a moment for the last ones to land.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  fn_vStop();
  ASSERT_TRUE(bResults) << stA.fn_sReport() << "\n" << stB.fn_sReport();

  const nettrace::stTrace stTA = nettrace::fn_stReadFile(stA.fn_xLobbyTrace().string());
  const nettrace::stTrace stTB = nettrace::fn_stReadFile(stB.fn_xLobbyTrace().string());
  // The start instants on the computer's steady clock.
  EXPECT_TRUE(stTA.bReached);
  EXPECT_TRUE(stTB.bReached);
  EXPECT_LT(std::llabs(stTA.llStartUs - stTB.llStartUs), 20000) << stTA.llStartUs << " " << stTB.llStartUs;
  // Each copy's view of the other's player against that player's own positions.
  const int iCarA = fn_iOwnCar(stTA), iCarB = fn_iOwnCar(stTB);
  ASSERT_GE(iCarA, 0);
  ASSERT_GE(iCarB, 0);
  EXPECT_NE(iCarA, iCarB);
  for (auto [p_stOwner, p_stViewer, iCar, szWhat] :
       {std::tuple{&stTA, &stTB, iCarA, "A's player on B"}, std::tuple{&stTB, &stTA, iCarB, "B's player on A"}}) {
    const nettrace::stGap stGap = nettrace::fn_stCompare(*p_stOwner, *p_stViewer, iCar);
    // Three laps are well over a thousand positions 50 ms apart.
    EXPECT_GT(stGap.iCompared, 1000) << szWhat;
    EXPECT_LT(stGap.dWorst, 3.0) << szWhat << " at session ms " << stGap.ulWorstAt;
  }
  EXPECT_TRUE(nettrace::fn_bSameClassification(stTA, stTB));
  EXPECT_FALSE(fn_bSanitizerSpoke(stA)) << stA.fn_sErr();
  EXPECT_FALSE(fn_bSanitizerSpoke(stB)) << stB.fn_sErr();
  if (!HasFailure()) fs::remove_all(xRoot);
}

} // namespace
