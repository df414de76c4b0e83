// Shared by the computer-driver tests: the sample installation written once by the
// sample-data program, a field of computer cars loaded on its circuit, and the
// simulation step of a race (decisions, drivers, physics, recovery, display, then the
// neighbour masks and the collision pass) with a watch over laps, order and road.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/input.h"
#include "race/classification.h"
#include "race/driver.h"
#include "race/race_pending.h"
#include "race/race_state.h"
#include "race/timing.h"
#include "sim/debris.h"
#include "sim/engine.h"
#include "sim/collide.h"
#include "tools/drive/drive_world.h"

class DriversTest : public ::testing::Test {
protected:
  static std::string &fn_szInstall() {
    static std::string s_sz;
    return s_sz;
  }
  static void SetUpTestSuite() {
    if (!fn_szInstall().empty()) return;
    std::random_device xRandom;
    fn_szInstall() = (std::filesystem::temp_directory_path() /
                      ("zarn_drivers_" + std::to_string(xRandom()) + std::to_string(xRandom())))
                         .string();
    const std::string szTool = std::string(ZARN_BIN_DIR) + "/sampledata";
    ASSERT_EQ(std::system(("\"" + szTool + "\" \"" + fn_szInstall() + "\" > /dev/null").c_str()), 0);
    DRV_fn_vOpenBoard();
  }
  static void TearDownTestSuite() {
    std::error_code xError;
    std::filesystem::remove_all(fn_szInstall(), xError);
    fn_szInstall().clear();
  }
  static stDriveWorld &fn_stWorld() {
    static stDriveWorld s_stWorld;
    return s_stWorld;
  }

  // What the race watch keeps per car.
  struct stWatch {
    double dDistance = 0;   // along the ideal line since the start
    double dOffRoad = 0;    // of it, beyond the kerbs
    int32_t lCrossings = 0; // of the lap line
    double dLastCrossing = -1;
    double dBestLap = 1e9;
    double dFinish = -1;
    uint16_t uwStamp = 0;
  };
  std::vector<stWatch> m_a_stWatch;
  std::vector<std::vector<int8_t>> m_a_a_cAhead; // +1 row car ahead, -1 behind, 0 unknown
  int32_t m_lOvertakes = 0;
  int32_t m_lSteps = 0;
  int32_t m_lLaps = 5;

  // lNbCars computer cars on the grid of a sample circuit (the oval unless named), settled.
  void fn_vLoad(int32_t lNbCars, const char *szCircuit = C_szSampleCircuitName) {
    // The computer drivers' control record, as the joystick set-up leaves it: analog pedals.
    // It is in place before the cars settle on the grid (their brakes are applied through
    // it), so that the first race of the program settles as every later one.
    stPlayerControl &stComputer = g_a_stPlayerControl[C_lComputerControl];
    stComputer.ucDeviceKind = 2;
    stComputer.ucNbButtons = 2;
    stComputer.ucPedalMode = 6;
    DRV_fn_vLoadWorld(&fn_stWorld(), fn_szInstall(), lNbCars, 0, szCircuit);
    // These races count their own laps: the race's timing must not finish a car first.
    g_lRaceLaps = 1000;
    fn_vInitRaceTiming();
    fn_vInitClassification();
    for (int32_t i = 0; i < lNbCars; ++i) {
      stCompetitor *p_stComp = &g_a_stCompetitor[i];
      fn_vSetComputerDriver(p_stComp);
      p_stComp->stPrevBodyPosition = p_stComp->stStuckReference =
          p_stComp->p_stCar->stMeca_.ax_stWheel[C_lBodyRecord].stContactPoint;
      g_a_rPrevSteer[i] = 0;
    }
    g_lStuckReversals = g_lStuckRetirements = 0;
    // The random draws of the race (debris and detached parts, throttle cuts) from a fixed seed.
    g_ulDebrisSeed = 12345;
    fn_vSeedThrottleCut(12345);
    // Steps of 1/60 s, as the driving program takes them.
    g_lDeltaTime = C_lDriveStep;
    g_rRaceTime = 0;
    m_a_stWatch.assign(static_cast<size_t>(lNbCars), stWatch{});
    for (int32_t i = 0; i < lNbCars; ++i) m_a_stWatch[i].uwStamp = g_a_stCompetitor[i].stCursor.p_stPoint->uwStamp;
    m_a_a_cAhead.assign(static_cast<size_t>(lNbCars), std::vector<int8_t>(static_cast<size_t>(lNbCars), 0));
    m_lOvertakes = 0;
    m_lSteps = 0;
  }

  // The lap time the ideal line's point speeds give: each 10 m between two points at
  // the mean of their speeds.
  static double fn_dIdealLapTime() {
    double t = 0;
    // The racing loop's points come first; the pit lane's follow them.
    const int32_t lLoop = g_lNbMainArcs > 0
                              ? static_cast<int32_t>(g_p_stArcs[g_lNbMainArcs - 1].p_stLast - p_stAllPoints) + 1
                              : g_lNbArcPoints;
    for (int32_t i = 0; i < lLoop; ++i) {
      const stArcPoint &a = p_stAllPoints[i], &b = p_stAllPoints[(i + 1) % lLoop];
      const double dx = (b.stPosition.x - a.stPosition.x) / 65536.0, dy = (b.stPosition.y - a.stPosition.y) / 65536.0;
      t += std::sqrt(dx * dx + dy * dy) / ((a.lValue7 + b.lValue7) / 2 / 65536.0);
    }
    return t;
  }
  // Runs until every car has finished or the time is out.
  void fn_vRunRace(double dMaxSeconds) {
    const tdrReal rMax = fn_rFromFloat(dMaxSeconds);
    while (!fn_bAllFinished() && g_rRaceTime < rMax) fn_vStepAndWatch();
  }

  // One simulation step of the race.
  static void fn_vStepRace() {
    const int32_t n = g_lNbCompetitors;
    for (int32_t i = 0; i < n; ++i)
      if (g_a_stCompetitor[i].pfn_vDecision) g_a_stCompetitor[i].pfn_vDecision(&g_a_stCompetitor[i]);
    for (int32_t i = 0; i < n; ++i)
      if (g_a_stCompetitor[i].pfn_vDriver) g_a_stCompetitor[i].pfn_vDriver(&g_a_stCompetitor[i]);
    for (int32_t i = 0; i < n; ++i) {
      stCompetitor *p_stComp = &g_a_stCompetitor[i];
      if (p_stComp->pfn_vPhysics) p_stComp->pfn_vPhysics(p_stComp);
      fn_lUpdateCarRecoveryTimer(p_stComp->p_stCar);
      fn_vUpdateCarDisplayMatrix(p_stComp->p_stCar);
    }
    fn_vUpdateNeighbourMasks();
    fn_vCollideAllCars();
    g_rRaceTime += g_lDeltaTime;
  }

  // The lap line crosses the start straight at x = 120.
  static bool fn_bCrossesLapLine(const stVector &a, const stVector &b) {
    const tdrReal X = 120 * C_rOne;
    return a.x < X && b.x >= X && std::abs(b.y) < 20 * C_rOne && std::abs(a.y) < 20 * C_rOne;
  }

  // Steps the race and watches it: distance, road, laps, order.
  void fn_vStepAndWatch() {
    const int32_t n = g_lNbCompetitors;
    std::vector<stVector> a_stBefore(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) a_stBefore[i] = g_ax_stCars[i].stMeca_.stPosition;
    fn_vStepRace();
    ++m_lSteps;
    const double t = g_rRaceTime / 65536.0;
    for (int32_t i = 0; i < n; ++i) {
      stWatch &w = m_a_stWatch[i];
      const stCompetitor &c = g_a_stCompetitor[i];
      if (!c.stCursor.p_stPoint) continue;
      int32_t lDelta = static_cast<int32_t>(w.uwStamp) - c.stCursor.p_stPoint->uwStamp;
      if (lDelta < -g_uwLapStamp / 2) lDelta += g_uwLapStamp;
      if (lDelta > g_uwLapStamp / 2) lDelta -= g_uwLapStamp;
      w.uwStamp = c.stCursor.p_stPoint->uwStamp;
      if (w.dFinish < 0) {
        w.dDistance += lDelta;
        if (std::abs(c.rLateralOffset) > 7 * C_rOne) w.dOffRoad += lDelta > 0 ? lDelta : 0;
      }
      if (fn_bCrossesLapLine(a_stBefore[i], g_ax_stCars[i].stMeca_.stPosition)) {
        if (w.lCrossings > 0 && w.dFinish < 0) w.dBestLap = std::min(w.dBestLap, t - w.dLastCrossing);
        w.dLastCrossing = t;
        if (++w.lCrossings == m_lLaps + 1 && w.dFinish < 0) w.dFinish = t;
      }
    }
    // Overtakes: a car more than 2 m behind another gets more than 2 m ahead of it.
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < n; ++j) {
        if (i == j || m_a_stWatch[i].dFinish >= 0 || m_a_stWatch[j].dFinish >= 0) continue;
        const double d = m_a_stWatch[i].dDistance - m_a_stWatch[j].dDistance;
        int8_t &c = m_a_a_cAhead[i][j];
        if (d > 2) {
          if (c < 0) ++m_lOvertakes;
          c = 1;
        } else if (d < -2) {
          c = -1;
        }
      }
  }

  bool fn_bAllFinished() const {
    for (const stWatch &w : m_a_stWatch)
      if (w.dFinish < 0) return false;
    return true;
  }
};
