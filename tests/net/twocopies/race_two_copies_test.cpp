// Two headless copies race each other over IPX-over-UDP on the loopback, or over a
// nullmodem cable: they meet in the lobby through the sample pages (lobby_path.h), the
// master sets the race (three laps of the sample circuit), both start together, each drives
// its own player's car (a test driver beside the centre line, test_driver.h) and its share of
// the computer cars to the finish, and each copy's network trace is laid against the
// other's: the start instants on the computer's steady clock, each copy's view of the other's
// player against where that copy had him at the same session time, and the two
// classifications.
//
// The race: a network race's grid is the whole roster, and the installation is written with
// two teams, so four cars: the two players and a computer car for each machine to drive.
// B's player starts ahead on the grid, sets off 8 s after the start and goes up to 25 m/s;
// A's sets off 3 s later and goes up to 21 m/s; both keep 4 m to the right of the centre
// line, which is the computer cars' line.
// Why so: a collision that happens on one machine only throws a player's car by up to half
// the closing speed there, and the other machine shows him where he was before it for a
// record's age: a computer car or another machine's copy of one (which drifts up to 1.5 m
// aside between two records at 80 m/s) touching a player, or the two players touching side
// by side. With the full roster of 22 cars and both players on the same line, the cable
// races failed four times in four (1-10 positions of about 2,000-3,000 per view over 3 m,
// worst 3.2-7.0 m) and one IPX race in three (one position, 6.3 m); with eight cars and
// the players apart, one race of nine run one at a time failed so (a player thrown to 38.6
// m/s and stuck at the wall, one position 5.5 m off). With four cars, seven races of seven
// (four over the cable, three over IPX, one at a time with other work on the machine, load
// 1-5) kept both views within 2.6 m (0.16-0.56 m in the median), the start instants at most
// 4 ms apart.
// These races run alone (the test command gives each the machine to itself): with other
// work on the machine, a copy's frame that lasts a third of a second leaves the other
// without its player's records for over half a second, and while no record comes the copy
// of a player runs at the pace of the sections it is on, not at his last record's speed.
// Side by side with other work (load 3-10), five of eight eight-car races passed; the
// failures: a copy drawing four frames a second for ten seconds drove its player into the
// outer wall, and backing out across the centre line he was hit by a computer car on his
// own machine only (5 of 2,269 positions over 3 m, worst 5.6 m); a player crossing the road
// after a spin was hit by the other machine's copy of a computer car that its car missed (2
// of 2,976, worst 6.8 m); a copy's frame of 0.37 s, after which the other's copy of its
// player fell 3.2 m behind (1 of 2,082).
// Earlier runs failed for reasons mended since: computer cars out of sight kept the height
// where a drawing had seated them and passed under or over the timing lines; each copy
// took some of the other's cars out of its race; a copy setting off trailed its car; a
// copy of a player braked for curves as a computer driver would; a car shoved against a
// wall stayed there; a player left the ending screen before his results board was up (he
// now leaves once it shows on both). On a heavily loaded machine a copy's frame can last
// over 3 s, and the other then puts its player out as silent: these races want the machine
// to themselves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>

#include "tests/net/twocopies/lobby_path.h"
#include "tests/net/twocopies/race_trace.h"
#include "tests/support/test_driver.h"
#include "tests/support/test_folder.h"
#include "tests/support/two_machines.h"
#include "tools/writers/circuit_sample.h"

namespace fs = std::filesystem;
using namespace TST_Lobby;

namespace {

constexpr const char *C_szEscape = "0x01";
constexpr const char *C_szSkip = "0x32"; // M
// The teams of the installation's roster, and the players' top speeds (m/s).
constexpr int32_t C_lTeams = 2;
constexpr double C_dTopSpeedA = 21.0, C_dTopSpeedB = 25.0;
// When each player sets off after the start (ms).
constexpr uint32_t C_ulSetOffMsA = 11000, C_ulSetOffMsB = 8000;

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

// The race between the two copies, over IPX-over-UDP or over a nullmodem cable between
// each copy's COM1; with two machines, each copy runs on one of them and IPX-over-UDP
// broadcasts to the machines' network as it does by default.
void fn_vRaceTwoCopies(bool bCable, const TST_cTwoMachines *p_xMachines = nullptr) {
  const fs::path xRoot = TST_fn_szFreshFolder("racecopies_");
  const std::string sTool = std::string(ZARN_BIN_DIR) + "/sampledata";
  // A network race's grid is the whole roster: an installation of two teams gives four cars,
  // the two players and a computer car for each machine to drive.
  ASSERT_EQ(std::system(("\"" + sTool + "\" --teams " + std::to_string(C_lTeams) + " \"" + (xRoot / "inst").string() +
                         "\" > /dev/null")
                            .c_str()),
            0);
  fs::create_directories(xRoot / "run");
  const std::string sBase = std::to_string(21000 + (getpid() % 400) * 100 + 50);
  // The cable's two ends stand for each copy's COM1; the other ports lead nowhere.
  const std::string sNet = "Z9NET_UDPBASE=" + sBase + "\nZ9NET_UDPRANGE=4\n" +
                           (p_xMachines ? "" : "Z9NET_UDPADDRESS=127.0.0.1\n") +
                           "Z9NET_COM2=/nonexistent/tty\nZ9NET_COM3=/nonexistent/tty\nZ9NET_COM4=/nonexistent/tty\n";
  const fs::path xEndA = xRoot / "cable_a", xEndB = xRoot / "cable_b";
  // The master: a single race of 60 % of the circuit's laps (three of Ovalia's five), its
  // player with automatic gears; it starts on the other circuit, so that choosing Ovalia in
  // the session is a change the other machine hears of. The other machine keeps a race
  // length of 100 % (all five laps): the laps are the master's only when its settings carry
  // them.
  stCopy stA =
      fn_stMakeCopy(xRoot, xRoot / "inst", "a",
                    sNet + "Z9NET_SEED=11\nZ9_GAMEMODE=1\nZ9_RACELENGTH=60\nZ9TMP_CIRCUIT=" + C_szGrandPrixCircuitName +
                        ".lev\nZ9_GEARMODE1=1\nZ9NET_COM1=" + xEndA.string() + "\n");
  stCopy stB =
      fn_stMakeCopy(xRoot, xRoot / "inst", "b",
                    sNet + "Z9NET_SEED=22\nZ9_RACELENGTH=100\nZ9_GEARMODE1=1\nZ9NET_COM1=" + xEndB.string() + "\n");
  // Each player's car is driven by a test driver beside Ovalia's centre line, through the
  // driver channel each copy opens at the start of the race (its script's drive line); the
  // race's end stays with the script (no Escape from the driver: a copy whose player is done
  // waits on the ending screen for the other's).
  // The channels' sockets live in a short folder of their own: a socket's path holds at most
  // 107 characters, which the test's folder (named after the test) may already use up.
  const fs::path xSockets =
      ::testing::TempDir() + "rc" + std::to_string(getpid()) + (bCable ? "c" : (p_xMachines ? "m" : "i"));
  fs::remove_all(xSockets);
  TST_fn_vRemoveAtExit(xSockets.string());
  fs::create_directories(xSockets / "a");
  fs::create_directories(xSockets / "b");
  // Two sanitizer builds run at about ten frames a second on a loaded machine, where one
  // frame of a steering key turns the wheels by about 0.12 rad: the drivers keep to a gentle
  // speed and aim far ahead, so that they weave little. The computer cars, at 60-100 m/s on
  // the straights, follow the circuit's ideal line, which is its centre line, and lap the
  // players: the drivers keep 4 m to the right of it (the outside of Ovalia's bends, away
  // from the pit lane on the left of the start straight), where the computer cars pass them.
  // B's player starts ahead of A's on the grid, sets off first and goes faster, so that the
  // two pull apart and never drive side by side.
  TST_stDriverTuning stGentleA;
  stGentleA.dSpeedShare = 0.5;
  stGentleA.dTopSpeed = C_dTopSpeedA;
  stGentleA.dLookAheadMin = 20.0;
  stGentleA.dLookAheadTime = 1.0;
  stGentleA.dLineOffset = -4.0;
  TST_stDriverTuning stGentleB = stGentleA;
  stGentleB.dTopSpeed = C_dTopSpeedB;
  const stWrtTrackLayout stOvalia = WRT_fn_stSampleLayout();
  TST_cDriverChannel xDriverA((xSockets / "a").string(), stOvalia, false, stGentleA);
  TST_cDriverChannel xDriverB((xSockets / "b").string(), stOvalia, false, stGentleB);
  ASSERT_TRUE(xDriverA.fn_stSummary().sError.empty()) << xDriverA.fn_stSummary().sError;
  ASSERT_TRUE(xDriverB.fn_stSummary().sError.empty()) << xDriverB.fn_stSummary().sError;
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
    p_stS->fn_vClick(fn_stSessionNext());
    p_stS->fn_vWait(p_stC->fn_xStep("ready"));
    p_stS->fn_vClick(fn_stReady());
    p_stS->fn_vWait(p_stC->fn_xStep("race"));
    if (p_stS == &stSA) {
      // The master chooses Ovalia (the session's first circuit line) from the set-up page
      // and comes back (its kept race length and opponents stay).
      p_stS->fn_vClick(fn_stSetupCircuit());
      p_stS->fn_vClick(fn_stSessionRaceNext());
      p_stS->fn_vClick(fn_stSessionCircuitLine(0));
      p_stS->fn_vClick(fn_stSessionCircuitOk());
    }
    // The set-up page's RACE, then the race page's OK launches it.
    p_stS->fn_vClick(fn_stRace());
    // Both launch together: a machine still in the menus takes another that stays silent
    // in its race launch for 3 s as gone.
    p_stS->fn_vWait(p_stC->fn_xStep("launch"));
    p_stS->fn_vClick(fn_stRaceOk());
    // Both started together: the player skips the grid's presentation (a walk along the
    // whole grid that takes a loaded machine more than a minute) with a few presses of M.
    p_stS->fn_vWait(p_stC->fn_xStep("skip"));
    for (int i = 0; i < 8; ++i) {
      p_stS->fn_vLine(500, std::string("key down ") + C_szSkip);
      p_stS->fn_vLine(500, std::string("key up ") + C_szSkip);
    }
    // The race under way: the test driver takes the player's car to the end, once the
    // computer cars have left the grid (in their pack the player's car was shoved into the
    // walls and pinned there, a driver along the centre line having no way out backwards).
    p_stS->fn_vWait(p_stC->fn_xStep("drive"));
    p_stS->fn_vLine(p_stS == &stSA ? C_ulSetOffMsA : C_ulSetOffMsB,
                    "drive " + (p_stS == &stSA ? xDriverA : xDriverB).fn_sSocket());
    // The race over for both players: the player leaves the ending screen for the results.
    p_stS->fn_vWait(p_stC->fn_xStep("leave"));
    p_stS->fn_vLine(10, std::string("key down ") + C_szEscape);
    p_stS->fn_vLine(300, std::string("key up ") + C_szEscape);
    p_stS->fn_vWait(p_stC->fn_xStep("end"));
    p_stS->fn_vLine(100, "close");
  }
  auto fn_vStop = [&] {
    for (const stCopy *p : {&stA, &stB})
      for (const char *sz : {"joinable", "listed", "lobby", "ready", "race", "launch", "skip", "drive", "leave", "end"})
        p->fn_vGo(sz);
    // Each copy's script closes it once past its last step.
    if (stA.iPid > 0) { EXPECT_EQ(TST_fn_iWaitProgram(stA.iPid, 240), 0) << stA.fn_sReport(); }
    if (stB.iPid > 0) { EXPECT_EQ(TST_fn_iWaitProgram(stB.iPid, 240), 0) << stB.fn_sReport(); }
    stA.iPid = stB.iPid = -1;
    stA.p_xPages.reset();
    stB.p_xPages.reset();
    if (iCable > 0) { EXPECT_EQ(TST_fn_iStopProgram(iCable), 0) << TST_fn_sReadFile((xRoot / "cable.err").string()); }
    iCable = -1;
  };
  if (!fn_bStart(&stA, stSA.sText, xRoot / "run", p_xMachines ? p_xMachines->fn_sName(0) : "") ||
      !fn_bStart(&stB, stSB.sText, xRoot / "run", p_xMachines ? p_xMachines->fn_sName(1) : "")) {
    fn_vStop();
    FAIL() << "a copy did not start";
  }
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
  size_t ulB = 0;
  if (!bCable) {
    ulB = fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), "Start get active session.", 0);
    for (int i = 0; i < 2 && ulB != std::string::npos; ++i)
      ulB = fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), "open get active", ulB);
    if (ulB == std::string::npos) {
      fn_vStop();
      FAIL() << "B did not search\n" << stB.fn_sReport();
    }
    stB.fn_vGo("listed");
  }
  ulB = fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), "join OK with ID ", ulB);
  // A takes B in (over the cable its players page comes only after the serial page's NEXT).
  ulA = fn_ulWaitForTextAfter(stA.fn_xLobbyTrace(), " try to join the session", ulA);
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
  // The master sets the race up; once its circuit has reached the other machine (whose
  // race page shows the race of the session's settings), that one goes to the race page
  // too; then both launch.
  stA.fn_vGo("race");
  ulA = fn_ulWaitForTextAfter(stA.fn_xLobbyTrace(), "Circuit setting have changed", ulA, 300);
  ulB = ulA == std::string::npos ? ulA
                                 : fn_ulWaitForTextAfter(stB.fn_xLobbyTrace(), "Mise a jour des settings", ulB, 120);
  if (ulA == std::string::npos || ulB == std::string::npos) {
    fn_vStop();
    FAIL() << "A's circuit did not reach B\n" << stA.fn_sReport() << "\n" << stB.fn_sReport();
  }
  stB.fn_vGo("race");
  // Both on the race page (the game log names each page it shows), then both launch.
  if (fn_ulWaitForTextAfter(stA.fn_xGameLog(), "menu page 39 ", 0, 300) == std::string::npos ||
      fn_ulWaitForTextAfter(stB.fn_xGameLog(), "menu page 39 ", 0, 300) == std::string::npos) {
    fn_vStop();
    FAIL() << "the race page did not come on both\n" << stA.fn_sReport() << "\n" << stB.fn_sReport();
  }
  stA.fn_vGo("launch");
  stB.fn_vGo("launch");
  // The start synchronisation over on both: the players skip the presentation.
  if (!fn_bBoth("NETSTART ", &ulA, &ulB, 300)) {
    fn_vStop();
    FAIL() << "the start was not synchronised on both\n" << stA.fn_sReport() << "\n" << stB.fn_sReport();
  }
  stA.fn_vGo("skip");
  stB.fn_vGo("skip");

  // The race: both start (the synchronisation, then the lights), drive, and are over.
  if (!fn_bBoth("NETGO ", &ulA, &ulB, 300)) {
    fn_vStop();
    FAIL() << "the race did not start on both\n" << stA.fn_sReport() << "\n" << stB.fn_sReport();
  }
  stA.fn_vGo("drive");
  stB.fn_vGo("drive");
  if (!fn_bBoth("NETOVER ", &ulA, &ulB, 1200)) {
    fn_vStop();
    FAIL() << "the race was not over on both\n"
           << "A's " << xDriverA.fn_stSummary().fn_sText() << "\nB's " << xDriverB.fn_stSummary().fn_sText() << "\n"
           << stA.fn_sReport() << "\n"
           << stB.fn_sReport();
  }
  // The player leaves the ending screen once its results board shows on both (the game log
  // names it when it comes up): the board comes up a frame or more after the race is over
  // for both players, and the driver of a player who left before it showed never saw it
  // (the driver's states end with the race).
  if (fn_ulWaitForTextAfter(stA.fn_xGameLog(), "race results shown", 0, 120) == std::string::npos ||
      fn_ulWaitForTextAfter(stB.fn_xGameLog(), "race results shown", 0, 120) == std::string::npos) {
    fn_vStop();
    FAIL() << "the results board did not show on both\n"
           << "A's " << xDriverA.fn_stSummary().fn_sText() << "\nB's " << xDriverB.fn_stSummary().fn_sText() << "\n"
           << stA.fn_sReport() << "\n"
           << stB.fn_sReport();
  }
  stA.fn_vGo("leave");
  stB.fn_vGo("leave");
  const bool bResults = fn_bBoth("NETRESULT ", &ulA, &ulB, 300);
  // The end phase writes all its lines at once; a moment for the last ones to land.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  fn_vStop();
  ASSERT_TRUE(bResults) << stA.fn_sReport() << "\n" << stB.fn_sReport();
  // Both raced the master's three laps of Ovalia, and each player was driven to the results
  // (a player lapped by the computer cars finishes at the line after the winner).
  for (const auto &[p_stC, p_xDriver] : {std::pair{&stA, &xDriverA}, std::pair{&stB, &xDriverB}}) {
    const TST_stDriveSummary stDrive = p_xDriver->fn_stSummary();
    const std::string sLog = TST_fn_sReadFile(p_stC->fn_xGameLog().string());
    EXPECT_NE(sLog.find(std::string("race ") + C_szSampleCircuitName + ".lev laps 3 "), std::string::npos) << sLog;
    EXPECT_TRUE(stDrive.sError.empty()) << stDrive.fn_sText();
    EXPECT_TRUE(stDrive.bResults) << stDrive.fn_sText();
    std::printf("%s: %s\n", p_stC == &stA ? "A" : "B", stDrive.fn_sText().c_str());
  }

  const nettrace::stTrace stTA = nettrace::fn_stReadFile(stA.fn_xLobbyTrace().string());
  const nettrace::stTrace stTB = nettrace::fn_stReadFile(stB.fn_xLobbyTrace().string());
  // The start instants on the computer's steady clock.
  EXPECT_TRUE(stTA.bReached);
  EXPECT_TRUE(stTB.bReached);
  EXPECT_LT(std::llabs(stTA.llStartUs - stTB.llStartUs), 20000) << stTA.llStartUs << " " << stTB.llStartUs;
  std::printf("start instants %lld us apart\n", stTA.llStartUs - stTB.llStartUs);
  // Each copy's view of the other's player against that player's own positions.
  const int iCarA = fn_iOwnCar(stTA), iCarB = fn_iOwnCar(stTB);
  ASSERT_GE(iCarA, 0);
  ASSERT_GE(iCarB, 0);
  EXPECT_NE(iCarA, iCarB);
  std::printf("A's player drives car %d, B's car %d\n", iCarA, iCarB);
  EXPECT_LT(iCarB, iCarA) << "B's player, the faster, starts ahead of A's";
  // Each copy classifies its own player as finished.
  for (auto [p_stT, iCar] : {std::pair{&stTA, iCarA}, std::pair{&stTB, iCarB}}) {
    bool bFinished = false;
    for (const nettrace::stResult &r : p_stT->a_stResults) bFinished = bFinished || (r.iCar == iCar && r.bFinished);
    EXPECT_TRUE(bFinished) << "car " << iCar;
  }
  for (auto [p_stOwner, p_stViewer, iCar, szWhat] :
       {std::tuple{&stTA, &stTB, iCarA, "A's player on B"}, std::tuple{&stTB, &stTA, iCarB, "B's player on A"}}) {
    const nettrace::stGap stGap = nettrace::fn_stCompare(*p_stOwner, *p_stViewer, iCar);
    std::printf("%s: %d positions compared, median gap %.2f m, worst %.2f m at session ms %u, %d over 3 m; records "
                "taken %u ms old in the median, %u ms at the 90th percentile\n",
                szWhat, stGap.iCompared, stGap.dMedian, stGap.dWorst, static_cast<unsigned>(stGap.ulWorstAt),
                stGap.iOver, nettrace::fn_ulAgeQuantile(p_stViewer->a_ulRecordAges, 0.5),
                nettrace::fn_ulAgeQuantile(p_stViewer->a_ulRecordAges, 0.9));
    // Nearly every position the viewer showed of the car is compared, over a race of more
    // than a thousand positions 50 ms apart.
    size_t ulSeen = 0;
    for (const nettrace::stPosition &p : p_stViewer->a_stPositions) ulSeen += !p.bOwn && p.iCar == iCar ? 1 : 0;
    EXPECT_GE(static_cast<size_t>(stGap.iCompared), ulSeen * 9 / 10) << szWhat;
    EXPECT_GT(stGap.iCompared, 1000) << szWhat;
    EXPECT_LT(stGap.dWorst, 3.0) << szWhat << ": median " << stGap.dMedian << " m over " << stGap.iCompared
                                 << " positions, worst at session ms " << stGap.ulWorstAt;
  }
  auto fn_sResults = [](const nettrace::stTrace &st) {
    std::string s;
    for (const nettrace::stResult &r : st.a_stResults)
      s += std::to_string(r.iPosition) + ": car " + std::to_string(r.iCar) + " laps " + std::to_string(r.iLaps) +
           (r.bFinished ? " finished " : " out ") + std::to_string(r.llFinishMs) + " ms\n";
    return s;
  };
  // The whole roster raced.
  EXPECT_EQ(stTA.a_stResults.size(), static_cast<size_t>(2 * C_lTeams)) << fn_sResults(stTA);
  EXPECT_EQ(stTB.a_stResults.size(), static_cast<size_t>(2 * C_lTeams)) << fn_sResults(stTB);
  EXPECT_TRUE(nettrace::fn_bSameClassification(stTA, stTB)) << "A:\n"
                                                            << fn_sResults(stTA) << "B:\n"
                                                            << fn_sResults(stTB);
  EXPECT_FALSE(fn_bSanitizerSpoke(stA)) << stA.fn_sErr();
  EXPECT_FALSE(fn_bSanitizerSpoke(stB)) << stB.fn_sErr();
  if (!::testing::Test::HasFailure()) {
    fs::remove_all(xRoot);
    fs::remove_all(xSockets);
  }
}

TEST(RaceTwoCopies, OverIpxTheyStartTogetherSeeEachOtherWithin3mAndClassifyAlike) { fn_vRaceTwoCopies(false); }
TEST(RaceTwoCopies, OverANullmodemCableTheyStartTogetherSeeEachOtherWithin3mAndClassifyAlike) {
  fn_vRaceTwoCopies(true);
}
// Two machines that share no address (two network namespaces joined by a virtual Ethernet
// pair), with the default broadcast address.
TEST(RaceTwoCopies, OnTwoMachinesOverIpxTheyFindEachOtherStartTogetherAndClassifyAlike) {
  const TST_cTwoMachines xMachines;
  if (!xMachines.fn_sWhyNot().empty()) GTEST_SKIP() << xMachines.fn_sWhyNot();
  fn_vRaceTwoCopies(false, &xMachines);
}

} // namespace
