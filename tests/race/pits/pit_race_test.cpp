// A headless race on the sample installation with failures off and fuel for fewer laps
// than the race: every computer car stops once in its own box, its crew changes the
// wheels and refuels it, and it rejoins; team-mates never stop at once, one that comes in behind
// its team-mate waits in the lane. The crew holds each car on its box's point and turns it
// onto the box's direction, and a released car leaves clear of the cars in the other boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/shell.h"
#include "core/typedcodes.h"
#include "race/race_choice.h"
#include "overlay/foca_screens.h"
#include "overlay/pit_menu.h"
#include "platform/plat_input.h"
#include "platform/plat_profile.h"
#include "race/anim.h"
#include "race/classification.h"
#include "race/driver.h"
#include "race/failures.h"
#include "race/game_state.h"
#include "race/pit.h"
#include "race/race_frame.h"
#include "race/race_setup.h"
#include "sim/circuit.h"
#include "snd/src/game_sound.h"
#include "tests/support/test_folder.h"
#include "tools/race/race_report.h"

namespace {

const std::string &fn_szSample() {
  static std::string s_szSample;
  if (s_szSample.empty()) {
    s_szSample = TST_fn_szTestFolder("pit_race_") + "sample";
    std::filesystem::create_directories(s_szSample);
    const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
    if (std::system(("\"" + szTool + "\" \"" + s_szSample + "\" > /dev/null").c_str()) != 0) s_szSample.clear();
  }
  return s_szSample;
}

// What the race showed, per car.
struct stPitWatch {
  std::vector<int32_t> a_lStates; // pit states in the order they came
  int32_t lBoxReachedAt = -1;     // box the car stood in (nearest to its position)
  bool bWheelsChanged = false;
  int32_t lLapsAtRelease = -1; // laps done when the crew let it go
  double dFuelAfter = 0;
  bool bQueued = false; // waited in the lane for its team-mate
  // Where it stood when the crew came out and when the crew let it go: metres from its
  // box's point and radians off its box's direction.
  double dOffAtCrew = -1, dTurnAtCrew = 0, dOffAtRelease = -1, dTurnAtRelease = 0;
  // The farthest it was from its box's point while the crew worked (states 3 to 16).
  double dMostOffInStop = 0;
  // The least gap between it and a car standing in another box from its release until it
  // left the lane (metres; negative: they overlapped).
  double dLeastGapLeaving = 1e9;
};

// The car's outline on the ground: the corners of its body box.
void fn_vOutline(const stCompetitor &c, double a_dX[4], double a_dY[4]) {
  const stMeca &m = c.p_stCar->stMeca_;
  const stPrisme &p = *c.p_stCar->p_st3DCar->p_stPrisme;
  const double fx = fn_dFromReal(m.stOrientation.a_stRow[0].x), fy = fn_dFromReal(m.stOrientation.a_stRow[0].y);
  const double lx = fn_dFromReal(m.stOrientation.a_stRow[1].x), ly = fn_dFromReal(m.stOrientation.a_stRow[1].y);
  const double cx = fn_dFromReal(m.stPosition.x) + fn_dFromReal(p.stCentre.x) * fx + fn_dFromReal(p.stCentre.y) * lx;
  const double cy = fn_dFromReal(m.stPosition.y) + fn_dFromReal(p.stCentre.x) * fy + fn_dFromReal(p.stCentre.y) * ly;
  const double hx = fn_dFromReal(p.rHalfX), hy = fn_dFromReal(p.rHalfY);
  for (int32_t k = 0; k < 4; ++k) {
    const double sx = (k & 1) ? hx : -hx, sy = (k & 2) ? hy : -hy;
    a_dX[k] = cx + sx * fx + sy * lx;
    a_dY[k] = cy + sx * fy + sy * ly;
  }
}

// The gap between two cars' outlines along the axis that separates them best (their
// sides' normals); negative when they overlap.
double fn_dGap(const stCompetitor &a, const stCompetitor &b) {
  double a_dX[2][4], a_dY[2][4];
  fn_vOutline(a, a_dX[0], a_dY[0]);
  fn_vOutline(b, a_dX[1], a_dY[1]);
  double dBest = -1e9;
  for (int32_t s = 0; s < 2; ++s)
    for (int32_t e = 0; e < 2; ++e) {
      // Normal of the edge from corner 0 to corner 1 (e = 0) or 0 to 2 (e = 1).
      const int32_t k = e == 0 ? 1 : 2;
      double nx = a_dY[s][k] - a_dY[s][0], ny = a_dX[s][0] - a_dX[s][k];
      const double l = std::hypot(nx, ny);
      nx /= l, ny /= l;
      double a_dMin[2] = {1e9, 1e9}, a_dMax[2] = {-1e9, -1e9};
      for (int32_t q = 0; q < 2; ++q)
        for (int32_t i = 0; i < 4; ++i) {
          const double v = a_dX[q][i] * nx + a_dY[q][i] * ny;
          a_dMin[q] = std::min(a_dMin[q], v);
          a_dMax[q] = std::max(a_dMax[q], v);
        }
      dBest = std::max(dBest, std::max(a_dMin[1] - a_dMax[0], a_dMin[0] - a_dMax[1]));
    }
  return dBest;
}

// Standing in its box, its crew around it.
bool fn_bStandsInBox(const stCompetitor &c) {
  return c.lInPitLane && c.lState >= 2 && c.lState <= 16 && (fn_ulDriverState(&c) & C_ulPitBoxReached);
}

// Metres from the box's point (horizontal) and radians from the box's direction.
void fn_vOffBox(const stCompetitor &c, double *p_dOff, double *p_dTurn) {
  const stPitBox &b = g_a_stPitBoxes[fn_lGetPitBox(&c)];
  const stMeca &m = c.p_stCar->stMeca_;
  *p_dOff = std::hypot(fn_dFromReal(m.stPosition.x - b.stPosition.x), fn_dFromReal(m.stPosition.y - b.stPosition.y));
  const double dCar =
      std::atan2(fn_dFromReal(m.stOrientation.a_stRow[0].y), fn_dFromReal(m.stOrientation.a_stRow[0].x));
  const double dBox = std::atan2(fn_dFromReal(b.stDirection.y), fn_dFromReal(b.stDirection.x));
  *p_dTurn = std::remainder(dCar - dBox, 2 * M_PI);
}

int32_t fn_lNearestBox(const stVector &p) {
  int32_t lBest = -1;
  int64_t llBest = INT64_MAX;
  for (int32_t b = 0; b < g_lNbPitBoxes; ++b) {
    const int64_t d = std::llabs(int64_t{p.x} - g_a_stPitBoxes[b].stPosition.x) +
                      std::llabs(int64_t{p.y} - g_a_stPitBoxes[b].stPosition.y);
    if (d < llBest) llBest = d, lBest = b;
  }
  return llBest < 2 * C_rOne ? lBest : -1;
}

} // namespace

TEST(PitRace, EveryComputerCarStopsOnceInItsOwnBoxAndTeamMatesNeverTogether) {
  ASSERT_FALSE(fn_szSample().empty());
  const std::filesystem::path xHere = std::filesystem::current_path();
  setenv("ZARN_CONFIG_DIR", (fn_szSample() + "/config").c_str(), 1);
  std::filesystem::current_path(fn_szSample());
  RAC_fn_vStartGame(false);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", "21", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "5", g_szIniFile);
  g_ulRaceSeed = 6;
  fn_vRaceWithoutMenus(1, 0);
  // The cars start at once, without the start sequence.
  g_ulRaceOptions |= 4;
  fn_vStartGameLoop();
  std::vector<stPitWatch> a_stWatch(26);
  std::vector<int32_t> a_lLastState(26, 0);
  int32_t lMostOfOneTeam = 0;
  bool bFuelled = false;
  uint64_t ullFrames = 0;
  while (g_ucGameState != C_ucStateQuit && ullFrames < 60000) {
    if (g_ucGameState == C_ucStateRaceFrame) {
      const int32_t n = g_lNbRaceHumans + g_lNbRaceComputers;
      if (!bFuelled) {
        // Fuel for two and a half to four and a half laps of five (a lap takes about 1.6), so
        // that the teams stop on different laps, and team-mates on the same one (the second
        // comes in while the first stands in their box); the pit tables take it as the start
        // load.
        bFuelled = true;
        for (int32_t i = 0; i < n; ++i)
          g_a_stCompetitor[i].p_stCar->stMeca_.rFuel =
              4 * C_rOne + (g_a_stCompetitor[i].lTeamIndex % 3) * fn_rFromFloat(1.6);
        fn_vRecordPitStartFuel();
      }
      // Failures off, cars indestructible.
      g_rNextFailureRoll = 0x7FFFFFFF;
      g_stRaceOptions.ucDamageMode = 0;
      std::vector<int32_t> a_lInStop(64, 0);
      for (int32_t i = 0; i < n; ++i) {
        const stCompetitor &c = g_a_stCompetitor[i];
        stPitWatch &w = a_stWatch[i];
        if (c.lState != a_lLastState[i]) {
          w.a_lStates.push_back(c.lState);
          if (c.lState == 4) w.lBoxReachedAt = fn_lNearestBox(c.p_stCar->stMeca_.stPosition);
          if (c.lState == 4) fn_vOffBox(c, &w.dOffAtCrew, &w.dTurnAtCrew);
          if (c.lState == 16) fn_vOffBox(c, &w.dOffAtRelease, &w.dTurnAtRelease);
          if (c.lState == 17) w.lLapsAtRelease = fn_lLapsCompleted(i);
          if (c.lState == 14) {
            w.dFuelAfter = fn_dFromReal(c.p_stCar->stMeca_.rFuel);
            w.bWheelsChanged = g_a_stPitStops[i].ucWheelsDone == 0x0F;
          }
          a_lLastState[i] = c.lState;
        }
        if (c.lState >= 3 && c.lState <= 16) {
          double dOff = 0, dTurn = 0;
          fn_vOffBox(c, &dOff, &dTurn);
          w.dMostOffInStop = std::max(w.dMostOffInStop, dOff);
        }
        // Released, still in the lane: how close it passes the cars standing in their boxes.
        if (c.lInPitLane && (c.lState == 0 || c.lState == 17) && (fn_ulDriverState(&c) & C_ulPitBoxReached))
          for (int32_t j = 0; j < n; ++j)
            if (j != i && fn_bStandsInBox(g_a_stCompetitor[j]))
              w.dLeastGapLeaving = std::min(w.dLeastGapLeaving, fn_dGap(c, g_a_stCompetitor[j]));
        // Come in behind a team-mate still in the box.
        if (c.lInPitLane && c.lState == 1 && fn_bPitBoxTaken(&c)) w.bQueued = true;
        // A team is known by its box.
        if (c.lState >= 3 && c.lState <= 16)
          lMostOfOneTeam = std::max(lMostOfOneTeam, ++a_lInStop[fn_lGetPitBox(&c) & 63]);
      }
      PLT_fn_vAdvanceVirtualClock(ullFrames % 3 == 0 ? 16 : 17);
      ++ullFrames;
    }
    fn_vGameStatePass();
  }
  g_a_ucKeyState[g_a_ucControlKeys[0]] = 0;
  PLT_fn_vQueueKeyEvent(g_a_ucControlKeys[0], false);
  std::filesystem::current_path(xHere);
  EXPECT_EQ(g_ucGameState, C_ucStateQuit)
      << "the race ended " << g_lRaceStartState << " " << g_rRaceTime << " " << ullFrames;
  const int32_t n = g_lNbRaceHumans + g_lNbRaceComputers;
  ASSERT_EQ(n, 21);
  // The order of the states of one stop (no optional members: 5 goes to 7).
  int32_t lChecked = 0, lOutEarly = 0, lFinished = 0;
  const std::vector<int32_t> a_lExpected = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0};
  std::printf("car team box  states of its stop                                 fuel after  wheels   queued  "
              "off m/rad at crew, at release; most off in stop; least gap leaving\n");
  for (int32_t i = 0; i < n; ++i) {
    const stPitWatch &w = a_stWatch[i];
    std::string szStates;
    for (int32_t k = 0; k < g_a_lPitStateLogCount[i]; ++k) szStates += std::to_string(g_a_a_lPitStateLog[i][k]) + " ";
    std::printf("%3d %4d %3d  %-52s %6.1f  %-8s %-6s  %.3f %+.3f, %.3f %+.3f; %.3f; %.2f\n", i,
                g_a_stCompetitor[i].lTeamIndex, w.lBoxReachedAt, szStates.c_str(), w.dFuelAfter,
                w.bWheelsChanged ? "changed" : "-", w.bQueued ? "yes" : "-", w.dOffAtCrew, w.dTurnAtCrew,
                w.dOffAtRelease, w.dTurnAtRelease, w.dMostOffInStop, w.dLeastGapLeaving);
    // A car parked by a broken suspension before its first lap ends has no chance to stop.
    if (g_a_lPitStateLogCount[i] == 0 && (fn_ulDriverState(&g_a_stCompetitor[i]) & C_ulDrvRetired) &&
        fn_lLapsCompleted(i) < 1) {
      ++lOutEarly;
      continue;
    }
    ++lChecked;
    // The states the sequence passed, as it logged them.
    const std::vector<int32_t> a_lStop(g_a_a_lPitStateLog[i], g_a_a_lPitStateLog[i] + g_a_lPitStateLogCount[i]);
    EXPECT_EQ(a_lStop, a_lExpected) << "car " << i << ": one stop, states in order";
    EXPECT_EQ(g_a_stPitStops[i].lStops, 1) << "car " << i;
    EXPECT_EQ(w.lBoxReachedAt, fn_lGetPitBox(&g_a_stCompetitor[i])) << "car " << i << " stood in its own box";
    EXPECT_TRUE(w.bWheelsChanged) << "car " << i;
    // Refuelled with what the laps left take (about 1.6 a lap), not a full load of 100.
    EXPECT_GT(w.dFuelAfter, 1.6 * (5 - w.lLapsAtRelease)) << "car " << i << " refuelled";
    EXPECT_LT(w.dFuelAfter, 2.5 * (5 - w.lLapsAtRelease) + 2) << "car " << i << " refuelled";
    // The crew held it on its box's point, turned onto the box's direction, and it left
    // without touching the cars standing in the boxes after its own.
    EXPECT_LT(w.dOffAtRelease, 0.02) << "car " << i << " on its box's point at the release";
    EXPECT_LT(std::abs(w.dTurnAtRelease), 0.02) << "car " << i << " along its box at the release";
    EXPECT_LT(w.dMostOffInStop, 0.02) << "car " << i << " held on its point while the crew worked";
    EXPECT_GT(w.dLeastGapLeaving, 0.0) << "car " << i << " left clear of the cars in their boxes";
    // Rejoined: it completed laps after its stop (a car may still retire later on a kerb).
    EXPECT_GT(fn_lLapsCompleted(i), w.lLapsAtRelease) << "car " << i << " rejoined the race";
    lFinished += fn_bCompetitorFinished(i) ? 1 : 0;
  }
  int32_t lQueued = 0;
  for (int32_t i = 0; i < n; ++i) lQueued += a_stWatch[i].bQueued ? 1 : 0;
  std::printf("%d cars checked, %d parked before their first lap ended, %d finished, %d waited for a team-mate\n",
              lChecked, lOutEarly, lFinished, lQueued);
  EXPECT_GE(lChecked, 4);
  // Team-mates share a box: at most one car of a box in a stop at any time, and some
  // team-mates were both in the race.
  int32_t lPairs = 0;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = i + 1; j < n; ++j) lPairs += fn_bTeamMates(&g_a_stCompetitor[i], &g_a_stCompetitor[j]);
  std::printf("%d pairs of team-mates\n", lPairs);
  EXPECT_GE(lPairs, 2);
  EXPECT_EQ(lMostOfOneTeam, 1) << "team-mates never stop at once";
  // A car may come in once its team-mate's stop is under way: it waits in the lane.
  EXPECT_GE(lQueued, 1);
}

// The player asks for a stop before the entry line: the computer drives the car from the entry
// into its box, the pit menu opens in the player's viewport, the stop timer runs on the HUD,
// the crew works with the sound of its work, and once the player accelerates the car leaves
// and is handed back at the exit with the player index it had.
TEST(PitRace, ThePlayersCarIsGuidedIntoItsBoxServicedAndHandedBack) {
  ASSERT_FALSE(fn_szSample().empty());
  const std::filesystem::path xHere = std::filesystem::current_path();
  setenv("ZARN_CONFIG_DIR", (fn_szSample() + "/config").c_str(), 1);
  std::filesystem::current_path(fn_szSample());
  RAC_fn_vStartGame(false);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", "3", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "2", g_szIniFile);
  g_ulRaceSeed = 5;
  fn_vRaceWithoutMenus(1, 1);
  g_ulRaceOptions |= 4;
  fn_vStartGameLoop();
  const uint8_t ucAccelerate = g_a_ucControlKeys[0];
  int32_t lPlayer = -1, lLastState = 0, lBoxReachedAt = -1, lHandedBackAs = -1, lDrivenBy = 0;
  int32_t lChronoAtWork = -1, lSoundsBefore = 0;
  bool bAsked = false, bMenuOpened = false, bWorkSound = false, bWheels = false;
  tdrReal rMenuFuel = -1, rFuelAfter = -1;
  std::vector<int32_t> a_lStates;
  uint64_t ullFrames = 0, ullHandedBack = 0;
  while (g_ucGameState != C_ucStateQuit && ullFrames < 20000) {
    if (g_ucGameState == C_ucStateRaceFrame) {
      stCompetitor &c = g_a_stCompetitor[0];
      if (!bAsked) {
        bAsked = true;
        lPlayer = c.lPlayerIndex;
        c.lPitRequest = 1;
      }
      // The player holds the accelerate key throughout.
      if (!g_a_ucKeyState[ucAccelerate]) PLT_fn_vQueueKeyEvent(ucAccelerate, true);
      g_a_ucKeyState[ucAccelerate] = 0x80;
      if (c.lComputerDrivesPlayer && c.lState >= 1) lDrivenBy = c.lSavedPlayerIndex == lPlayer ? 1 : -1;
      bMenuOpened = bMenuOpened || g_a_stPitMenu[0].lState != 0;
      if (c.lState != lLastState) {
        a_lStates.push_back(c.lState);
        if (c.lState == 4) lBoxReachedAt = fn_lNearestBox(c.p_stCar->stMeca_.stPosition);
        if (c.lState == 9) rMenuFuel = g_a_stPitMenu[0].lFuel;
        if (c.lState == 10) {
          lChronoAtWork = g_a_stPitStopChrono[0].lState;
          lSoundsBefore = g_lCarSoundsSent;
        }
        if (c.lState == 11)
          bWorkSound = g_lCarSoundsSent > lSoundsBefore &&
                       g_p_vLastCarSoundEvent == c.p_stCar->stMeca_.Bruit->a_p_vEvent[C_lPitWorkSoundSlot];
        if (c.lState == 14) {
          rFuelAfter = c.p_stCar->stMeca_.rFuel;
          bWheels = g_a_stPitStops[0].ucWheelsDone == 0x0F;
        }
        lLastState = c.lState;
      }
      if (lHandedBackAs < 0 && lLastState == 0 && !a_lStates.empty() && fn_bIsHumanCar(&c)) {
        lHandedBackAs = c.lPlayerIndex;
        ullHandedBack = ullFrames;
      }
      // Two seconds on the circuit again, then the player leaves the race.
      if (lHandedBackAs >= 0 && ullFrames == ullHandedBack + 120) g_bQuitRequest = 1;
      PLT_fn_vAdvanceVirtualClock(ullFrames % 3 == 0 ? 16 : 17);
      ++ullFrames;
    }
    fn_vGameStatePass();
  }
  g_a_ucKeyState[ucAccelerate] = 0;
  PLT_fn_vQueueKeyEvent(ucAccelerate, false);
  std::filesystem::current_path(xHere);
  EXPECT_EQ(g_ucGameState, C_ucStateQuit);
  // The states the sequence passed, as it logged them (state 1 comes and goes within a frame).
  const std::vector<int32_t> a_lStop(g_a_a_lPitStateLog[0], g_a_a_lPitStateLog[0] + g_a_lPitStateLogCount[0]);
  std::string szStates;
  for (int32_t l : a_lStop) szStates += std::to_string(l) + " ";
  std::printf("player %d: states %s; box %d (its own %d); menu fuel %.1f, fuel after %.1f; handed back as %d after "
              "%llu frames\n",
              lPlayer, szStates.c_str(), lBoxReachedAt, fn_lGetPitBox(&g_a_stCompetitor[0]), fn_dFromReal(rMenuFuel),
              fn_dFromReal(rFuelAfter), lHandedBackAs, static_cast<unsigned long long>(ullHandedBack));
  const std::vector<int32_t> a_lExpected = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0};
  EXPECT_EQ(a_lStop, a_lExpected) << "one whole stop";
  EXPECT_EQ(lDrivenBy, 1) << "the computer drove it, keeping the player index aside";
  EXPECT_EQ(lBoxReachedAt, fn_lGetPitBox(&g_a_stCompetitor[0])) << "it stood in its own box";
  EXPECT_TRUE(bMenuOpened) << "the pit menu opened in the player's viewport";
  EXPECT_EQ(lChronoAtWork, 1) << "the stop timer counts while the crew works";
  EXPECT_EQ(g_a_stPitStopChrono[0].stChrono.lRunning, 0) << "and stopped with the stop";
  EXPECT_GT(g_a_stPitStopChrono[0].stChrono.lElapsed, 0);
  EXPECT_TRUE(bWorkSound) << "the work on the car is heard";
  EXPECT_TRUE(bWheels);
  EXPECT_GT(rMenuFuel, 0);
  EXPECT_EQ(rFuelAfter, rMenuFuel) << "refuelled with the menu's load";
  EXPECT_EQ(lHandedBackAs, lPlayer) << "handed back with the same player index";
}

// Three computer cars on the oval, five laps, failures off: one with fuel for two laps, one
// with fuel for the whole race, one whose front tyre punctures at the start. The first stops
// once, takes what its race needs and loses no more than the lane's limit and the crew's work
// cost; the second never stops; the third stops once for its wheels and takes no fuel.
// A stop's cost is the time the car lost against itself not stopping: its time from the second
// timing point of the lap before the stop to the first timing point after it (the stretch holds
// the whole lane and the run back up to speed), less its best time over the same stretch on a
// lap without a stop.
TEST(PitRace, AStopCostsWhatAStopCostsAndComesOnlyWhenNeeded) {
  ASSERT_FALSE(fn_szSample().empty());
  const std::filesystem::path xHere = std::filesystem::current_path();
  setenv("ZARN_CONFIG_DIR", (fn_szSample() + "/config").c_str(), 1);
  std::filesystem::current_path(fn_szSample());
  RAC_fn_vStartGame(false);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", "3", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "5", g_szIniFile);
  g_ulRaceSeed = 3;
  fn_vRaceWithoutMenus(1, 0);
  g_ulRaceOptions |= 4;
  fn_vStartGameLoop();
  struct stCase {
    const char *szName;
    double dFuel;   // litres at the start (a lap takes about 1.6)
    bool bPuncture; // its rear left tyre punctures at once
    int32_t lStops; // stops expected
    bool bRefuel;   // refuelled at its stop
  };
  const stCase a_stCases[3] = {{"fuel for 2 of 5 laps", 3.4, false, 1, true},
                               {"fuel for the whole race", 12.0, false, 0, false},
                               {"a puncture", 12.0, true, 1, false}};
  // When each phase of the stop began (race seconds): the entry line, the lane's limit reached,
  // the approach to the box, the box reached, the crew's lift, wheels, work, lowering, the
  // release, back on the lane's line, the exit line.
  enum { eEntry, eLimit, eApproach, eBox, eLift, eWheels, eWork, eLower, eRelease, eLaneLine, eExit, eNbPhases };
  const char *a_szPhases[eNbPhases] = {"entry", "limit", "approach", "box",      "lift", "wheels",
                                       "work",  "lower", "release",  "laneline", "exit"};
  double a_a_dPhase[3][eNbPhases] = {};
  double a_dFuelAfter[3] = {-1, -1, -1}, a_a_dFuelAtWork[3] = {-1, -1, -1};
  int32_t a_lLapsAtStop[3] = {-1, -1, -1};
  bool a_bWheels[3] = {}, a_bPunctured[3] = {};
  double a_dReleased[3][2] = {}, a_dLeft[3][2] = {}; // x and race time
  bool bSet = false;
  uint64_t ullFrames = 0;
  while (g_ucGameState != C_ucStateQuit && ullFrames < 30000) {
    if (g_ucGameState == C_ucStateRaceFrame) {
      if (!bSet) {
        bSet = true;
        for (int32_t i = 0; i < 3; ++i) {
          stMeca &m = g_a_stCompetitor[i].p_stCar->stMeca_;
          m.rFuel = fn_rFromFloat(a_stCases[i].dFuel);
          // Worn to the limit: the next wear punctures it.
          if (a_stCases[i].bPuncture) m.ax_stWheel[1].lTyreWear = 100 * C_rOne;
        }
        fn_vRecordPitStartFuel();
      }
      g_rNextFailureRoll = 0x7FFFFFFF;
      g_stRaceOptions.ucDamageMode = 0;
      for (int32_t i = 0; i < 3; ++i) {
        const stCompetitor &c = g_a_stCompetitor[i];
        if (c.lState == 9) a_lLapsAtStop[i] = fn_lLapsCompleted(i);
        if (c.aucPuncture[1]) a_bPunctured[i] = true;
        // From the release to the exit line: where and when.
        const double dX = fn_dFromReal(c.p_stCar->stMeca_.stPosition.x), dT = fn_dFromReal(g_rRaceTime);
        if (c.lState == 17) a_dReleased[i][0] = dX, a_dReleased[i][1] = dT;
        if (!c.lInPitLane && a_dReleased[i][1] > 0 && a_dLeft[i][1] == 0) a_dLeft[i][0] = dX, a_dLeft[i][1] = dT;
        if (c.lState == 10) a_a_dFuelAtWork[i] = fn_dFromReal(c.p_stCar->stMeca_.rFuel);
        if (c.lState == 14) {
          a_dFuelAfter[i] = fn_dFromReal(c.p_stCar->stMeca_.rFuel);
          a_bWheels[i] = g_a_stPitStops[i].ucWheelsDone == 0x0F;
        }
        // The phases, each when it first began.
        const uint32_t S = fn_ulDriverState(&c);
        double *a_dP = a_a_dPhase[i];
        auto fn_vMark = [&](int32_t lPhase, bool bNow) {
          if (bNow && a_dP[lPhase] == 0) a_dP[lPhase] = dT;
        };
        fn_vMark(eEntry, c.lInPitLane && (S & C_ulDrvPitLimit));
        fn_vMark(eLimit, c.lInPitLane && (S & C_ulDrvPitLimitReached));
        fn_vMark(eApproach, c.lInPitLane && (S & (C_ulDrvPitSlow | C_ulDrvPitCrawl)));
        fn_vMark(eBox, c.lState == 3);
        fn_vMark(eLift, c.lState == 7);
        fn_vMark(eWheels, c.lState == 9);
        fn_vMark(eWork, c.lState == 10);
        fn_vMark(eLower, c.lState == 14);
        fn_vMark(eRelease, c.lState == 17);
        fn_vMark(eLaneLine, a_dP[eRelease] > 0 && (S & (C_ulPitAligned | C_ulPitPastBox)));
        fn_vMark(eExit, a_dP[eRelease] > 0 && !c.lInPitLane);
      }
      PLT_fn_vAdvanceVirtualClock(ullFrames % 3 == 0 ? 16 : 17);
      ++ullFrames;
    }
    fn_vGameStatePass();
  }
  std::filesystem::current_path(xHere);
  EXPECT_EQ(g_ucGameState, C_ucStateQuit) << "the race ended";
  for (int32_t i = 0; i < 3; ++i) {
    const stCase &k = a_stCases[i];
    SCOPED_TRACE(k.szName);
    const stClassificationEntry &e = g_a_stClassificationEntry[i];
    // Finished, at most a lap down (a car a lap down finishes when the winner has).
    EXPECT_TRUE(fn_bCompetitorFinished(i));
    EXPECT_GE(e.lLaps, 4);
    EXPECT_EQ(g_a_stPitStops[i].lStops, k.lStops);
    EXPECT_EQ(a_bPunctured[i], k.bPuncture);
    if (k.lStops == 0) continue;
    EXPECT_TRUE(a_bWheels[i]) << "the wheels changed";
    // Released, it gets going and drives to the exit line at the lane's limit (11.1 m/s), not
    // at a crawl (1.5 m/s) nor at the pedal it had when passing 20 km/h (about 6 m/s).
    const double dLeaving = (a_dLeft[i][0] - a_dReleased[i][0]) / (a_dLeft[i][1] - a_dReleased[i][1]);
    std::printf("%s: from its box to the exit line at %.2f m/s\n", k.szName, dLeaving);
    EXPECT_GT(dLeaving, 7.0);
    const int32_t L = a_lLapsAtStop[i];
    ASSERT_GE(L, 1);
    ASSERT_LE(L, 4);
    // The stretch around the stop, and the same stretch on the laps without one.
    auto fn_dStretch = [&](int32_t lLap) {
      return fn_dFromReal(e.aa_rPointTimes[lLap][1] - e.aa_rPointTimes[lLap - 1][2]);
    };
    const double dStop = fn_dStretch(L);
    double dBest = 1e9;
    // The laps whose first timing point came before the car finished.
    for (int32_t lLap = 1; lLap < e.lLaps && lLap < C_lNbClassRows; ++lLap)
      if (lLap != L) dBest = std::min(dBest, fn_dStretch(lLap));
    const double dCost = dStop - dBest;
    std::string szPhases;
    for (int32_t p = 0; p + 1 < eNbPhases; ++p) {
      char szOne[48];
      std::snprintf(szOne, sizeof szOne, "%s %.1f, ", a_szPhases[p], a_a_dPhase[i][p + 1] - a_a_dPhase[i][p]);
      szPhases += szOne;
    }
    std::printf("%s: stop after %d laps, fuel after %.2f; phases (s): %sentry to exit %.1f; stretch %.3f s against "
                "%.3f s: the stop cost %.1f s\n",
                k.szName, L, a_dFuelAfter[i], szPhases.c_str(), a_a_dPhase[i][eExit] - a_a_dPhase[i][eEntry], dStop,
                dBest, dCost);
    EXPECT_LT(dBest, 1e9) << "a lap without a stop to compare with";
    // The crew's steps: one pass of the jacks' sequences (1 s) up and down, the wheel
    // changers' time (3 s), the work member's own second and the fuel the car takes at 10 l/s.
    const double *a_dP = a_a_dPhase[i];
    EXPECT_LT(a_dP[eWheels] - a_dP[eLift], 1.2) << "the lift";
    EXPECT_LT(a_dP[eWork] - a_dP[eWheels], 3.2) << "the wheels";
    EXPECT_LT(a_dP[eRelease] - a_dP[eLower], 1.2) << "the lowering";
    const double dWork = a_dP[eLower] - a_dP[eWork];
    if (k.bRefuel) EXPECT_NEAR(dWork, 1.0 + (a_dFuelAfter[i] - a_a_dFuelAtWork[i]) / 10, 0.15) << "the refuelling";
    else EXPECT_NEAR(dWork, 1.0, 0.15) << "the work without fuel";
    if (k.bRefuel) {
      // The lane from the entry line to the exit line is some 295 m: 27 s at the 40 km/h limit
      // against 7 s flying, a few more to slow down and to get back up to speed, the crew's few
      // seconds for the wheels and the fuel, and the turns into and out of the box.
      EXPECT_LT(dCost, 35.0) << "the stop's cost";
      // What the laps left take (about 1.6 each) with a margin, not a full load of 100.
      EXPECT_GT(a_dFuelAfter[i], 1.6 * (5 - L));
      EXPECT_LT(a_dFuelAfter[i], 2.2 * (5 - L) + 1.5);
    } else {
      EXPECT_LT(a_dFuelAfter[i], 12.0) << "no fuel taken";
    }
  }
}

// The player's car breaks down and he leaves the race while a computer car stands in its box:
// the rest of the field is run to the line, the crew finishes its stop and releases the car,
// and it finishes.
TEST(PitRace, ACarInItsBoxWhenThePlayerLeavesFinishesItsStopAndTheRace) {
  ASSERT_FALSE(fn_szSample().empty());
  const std::filesystem::path xHere = std::filesystem::current_path();
  setenv("ZARN_CONFIG_DIR", (fn_szSample() + "/config").c_str(), 1);
  std::filesystem::current_path(fn_szSample());
  RAC_fn_vStartGame(false);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", "2", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "2", g_szIniFile);
  g_ulRaceSeed = 4;
  fn_vRaceWithoutMenus(1, 1);
  g_ulRaceOptions |= 4;
  fn_vStartGameLoop();
  bool bSet = false, bLeft = false;
  int32_t lStateWhenLeft = -1;
  uint64_t ullFrames = 0;
  while (g_ucGameState != C_ucStateQuit && ullFrames < 20000) {
    if (g_ucGameState == C_ucStateRaceFrame) {
      stCompetitor &c = g_a_stCompetitor[1];
      if (!bSet) {
        bSet = true;
        // Fuel for less than two laps: it stops after its first.
        c.p_stCar->stMeca_.rFuel = fn_rFromFloat(2.4);
        fn_vRecordPitStartFuel();
      }
      g_rNextFailureRoll = 0x7FFFFFFF;
      if (!bLeft && c.lState >= 7 && c.lState <= 12) {
        bLeft = true;
        lStateWhenLeft = c.lState;
        // The player's car breaks down and he leaves: the race is over for him, with results.
        g_a_stCompetitor[0].lFailureLevel = 3;
        g_bQuitRequest = 1;
      }
      PLT_fn_vAdvanceVirtualClock(ullFrames % 3 == 0 ? 16 : 17);
      ++ullFrames;
    }
    fn_vGameStatePass();
  }
  std::filesystem::current_path(xHere);
  fn_vRaceWithoutMenus(1, 0);
  EXPECT_EQ(g_ucGameState, C_ucStateQuit);
  ASSERT_TRUE(bLeft) << "the car came to its box";
  std::printf("left while car 1 was in pit state %d; car 1 %s with %d laps\n", lStateWhenLeft,
              fn_bCompetitorFinished(1) ? "finished" : "did not finish", fn_lLapsCompleted(1));
  EXPECT_EQ(g_a_stPitStops[1].lStops, 1) << "its stop was finished";
  EXPECT_TRUE(fn_bCompetitorFinished(1));
}
