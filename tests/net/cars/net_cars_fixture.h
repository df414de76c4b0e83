// Shared set-up of the car-state exchange tests: a race of cars spread over the
// machines of a session by the dispatch, a hand-made ideal track, a session clock the
// test moves, and the machine whose point of view the globals show.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "core/shell_util.h"
#include "net/multi_state.h"
#include "net/net_cars.h"
#include "net/net_dispatch.h"
#include "net/net_predict.h"
#include "race/competitor.h"
#include "race/race_state.h"
#include "sim/car.h"
#include "sim/circuit.h"

namespace netcars_test {

inline stVector V(double x, double y, double z = 0) { return {fn_rFromFloat(x), fn_rFromFloat(y), fn_rFromFloat(z)}; }

// Car lIndex standing still at P, facing +x, in first gear.
inline void fn_vStandCar(stCar &car, int32_t lIndex, const stVector &P = {0, 0, 0}) {
  car = stCar{};
  car.lCarIndex = lIndex;
  stMeca &m = car.stMeca_;
  m.stPosition = P;
  m.stOrientation.a_stRow[0] = {C_rOne, 0, 0};
  m.stOrientation.a_stRow[1] = {0, C_rOne, 0};
  m.stOrientation.a_stRow[2] = {0, 0, C_rOne};
  m.ucGear = 1;
  m.rSteerAngleMax = fn_rFromFloat(0.35);
  m.rMaxEngineSpeed = 900 * C_rOne;
  for (int32_t w = 0; w < 4; ++w) m.ax_stWheel[w].rRadius = fn_rFromFloat(0.33);
}

inline uint32_t g_ulTestClock;
inline uint32_t fn_ulTestClock() { return g_ulTestClock; }

// The remote cars' update at the end of a frame of ulFrameMs, for a loop that simulates its
// cars up to the session clock. The game takes its frame time right after the update, and
// the next frame's simulation steps by it: at an update its session clock stands a frame
// past the time its cars were simulated to. The update runs with the clock a frame on.
inline void fn_vUpdateRemoteCarsAtFrameEnd(uint32_t ulFrameMs) {
  const uint32_t ulSimulated = g_ulTestClock;
  g_ulTestClock = ulSimulated + ulFrameMs;
  NETCAR_fn_vUpdateRemoteCars();
  g_ulTestClock = ulSimulated;
}

// An ideal track installed in the circuit's globals, removed on destruction.
struct stTrack {
  std::vector<stArcPoint> a_stPoints;
  std::vector<stArc> a_stArcs;
  // Arcs of the given sizes over the points, linked in a ring; every arc gets the flags
  // and the speed value.
  void fn_vInstall(const std::vector<int32_t> &a_lSizes, uint8_t ucFlags, double dSpeed) {
    a_stArcs.assign(a_lSizes.size(), stArc{});
    int32_t lFirst = 0;
    const size_t n = a_lSizes.size();
    for (size_t a = 0; a < n; ++a) {
      stArc &A = a_stArcs[a];
      A.ucNbPoints = static_cast<uint8_t>(std::min(a_lSizes[a], 255));
      A.ucFlags = ucFlags;
      A.a_lValues[3] = fn_rFromFloat(dSpeed);
      A.p_stFirst = &a_stPoints[static_cast<size_t>(lFirst)];
      A.p_stLast = &a_stPoints[static_cast<size_t>(lFirst + a_lSizes[a] - 1)];
      A.p_stNext = &a_stArcs[(a + 1) % n];
      A.p_stPrev = &a_stArcs[(a + n - 1) % n];
      lFirst += a_lSizes[a];
    }
    p_stAllPoints = a_stPoints.data();
    g_lNbArcPoints = static_cast<int32_t>(a_stPoints.size());
    g_p_stArcs = a_stArcs.data();
    g_lNbArcs = g_lNbMainArcs = static_cast<int32_t>(n);
    g_bArcsLoaded = 1;
  }
  // A circle of n points of radius r, anticlockwise; stamps fall one metre a metre.
  void fn_vMakeCircle(int32_t n, double r, const std::vector<int32_t> &a_lSizes, uint8_t ucFlags, double dSpeed) {
    a_stPoints.assign(static_cast<size_t>(n), stArcPoint{});
    const double dStep = 2 * M_PI * r / n;
    for (int32_t k = 0; k < n; ++k) {
      const double a = 2 * M_PI * k / n;
      stArcPoint &p = a_stPoints[static_cast<size_t>(k)];
      p.stPosition = V(r * std::cos(a), r * std::sin(a));
      p.stDirection = V(-std::sin(a), std::cos(a));
      p.uwStamp = static_cast<uint16_t>(std::lround((n - k) * dStep));
    }
    g_uwLapStamp = static_cast<uint16_t>(std::lround(n * dStep));
    fn_vInstall(a_lSizes, ucFlags, dSpeed);
  }
  // A straight along x from x0, one point every dStep metres.
  void fn_vMakeStraight(int32_t n, double x0, double dStep, const std::vector<int32_t> &a_lSizes, uint8_t ucFlags,
                        double dSpeed) {
    a_stPoints.assign(static_cast<size_t>(n), stArcPoint{});
    for (int32_t k = 0; k < n; ++k) {
      stArcPoint &p = a_stPoints[static_cast<size_t>(k)];
      p.stPosition = V(x0 + k * dStep, 0);
      p.stDirection = V(1, 0);
      p.uwStamp = static_cast<uint16_t>(std::lround((n - k) * dStep));
    }
    g_uwLapStamp = static_cast<uint16_t>(std::lround(n * dStep));
    fn_vInstall(a_lSizes, ucFlags, dSpeed);
  }
  ~stTrack() {
    p_stAllPoints = nullptr;
    g_lNbArcPoints = 0;
    g_p_stArcs = nullptr;
    g_lNbArcs = g_lNbMainArcs = 0;
    g_uwLapStamp = 0;
    g_bArcsLoaded = 0;
  }
};

// The nearest point of the installed track (a plain search, for seating test cars).
inline stTrackCursor fn_stNearestCursor(const stVector &P) {
  stTrackCursor c = {nullptr, nullptr};
  double dBest = 1e300;
  for (int32_t a = 0; a < g_lNbArcs; ++a)
    for (stArcPoint *p = g_p_stArcs[a].p_stFirst; p && p <= g_p_stArcs[a].p_stLast; ++p) {
      const double dx = fn_dFromReal(p->stPosition.x - P.x), dy = fn_dFromReal(p->stPosition.y - P.y);
      if (dx * dx + dy * dy < dBest) {
        dBest = dx * dx + dy * dy;
        c = {&g_p_stArcs[a], p};
      }
    }
  return c;
}

// Machines of the session in the tests: player ids 3 and 7 (and 9 when three).
class NetCarsTest : public ::testing::Test {
protected:
  static inline stCar s_a_stCars[C_lNbMaxCompetitors];
  std::vector<stNetMachine> m_a_stMachines;
  int32_t m_lSavedDelta = 0;
  // Each machine's own copy of the exchange's tables, swapped in by fn_vBecome.
  struct stMachineState {
    stNetCarState a_stState[C_lNetCarSlots] = {};
    stNetCarShared a_stShared[C_lNetCarSlots] = {};
    stNetDelayStats stDelays = {C_lNetStartSmallestAge, {}, 0, 0, 0};
    int32_t lRoundRobin = 0, lSendCursor = 0;
    uint32_t ulStateTime = 0;
    uint8_t bStateTimeSet = 0;
    uint32_t ulLastUpdate = 0;
  };
  std::map<uint8_t, std::unique_ptr<stMachineState>> m_mMachines;
  int32_t m_lCurrent = -1;

  void SetUp() override {
    fn_vInitMathTables();
    g_ulTestClock = 100000;
    NETCAR_fn_vSetSessionClock(fn_ulTestClock);
    m_lSavedDelta = g_lDeltaTime;
    g_lDeltaTime = 16 * 65;
    g_lRaceStartState = 0;
    g_lNetDamageRoundRobin = 0;
    g_lNetSendCursor = 0;
  }
  void TearDown() override {
    NETCAR_fn_vSetSessionClock(nullptr);
    g_lDeltaTime = m_lSavedDelta;
    g_lNbCompetitors = 0;
    for (stCompetitor &c : g_a_stCompetitor) c = stCompetitor{};
    for (stCar &car : s_a_stCars) car = stCar{};
    std::memset(g_a_stNetCarState, 0, sizeof g_a_stNetCarState);
    std::memset(g_a_stNetCarShared, 0, sizeof g_a_stNetCarShared);
    g_stNetDelayStats = {C_lNetStartSmallestAge, {}, 0, 0, 0};
    g_stNetGrid = stNetGrid{};
    g_lNetDamageRoundRobin = 0;
    g_lNetSendCursor = 0;
    g_bNetFirstTargetSeeded = 0;
    g_ulNetStateTime = 0;
    g_bNetStateTimeSet = 0;
    g_ulNetLastUpdateTime = 0;
    g_stMultiSession.bClocksAgree = 0;
    m_mMachines.clear();
    m_lCurrent = -1;
  }

  // A race of lCars cars over the machines, seen from ucLocal: every car stands still at
  // the origin facing +x.
  void fn_vMakeRace(const std::vector<stNetMachine> &a_stMachines, int32_t lCars, uint8_t ucLocal) {
    m_a_stMachines = a_stMachines;
    g_lNbCompetitors = lCars;
    for (int32_t i = 0; i < C_lNbMaxCompetitors; ++i) {
      stCompetitor &c = g_a_stCompetitor[i];
      c = stCompetitor{};
      fn_vStandCar(s_a_stCars[i], i);
      if (i < lCars) c.p_stCar = &s_a_stCars[i];
    }
    fn_vBecome(ucLocal);
  }
  // The globals as machine ucLocal sees the race: the dispatch and the competitors' kinds.
  void fn_vBecome(uint8_t ucLocal) {
    if (m_lCurrent >= 0) {
      std::unique_ptr<stMachineState> &p = m_mMachines[static_cast<uint8_t>(m_lCurrent)];
      if (!p) p = std::make_unique<stMachineState>();
      std::memcpy(p->a_stState, g_a_stNetCarState, sizeof g_a_stNetCarState);
      std::memcpy(p->a_stShared, g_a_stNetCarShared, sizeof g_a_stNetCarShared);
      p->stDelays = g_stNetDelayStats;
      p->lRoundRobin = g_lNetDamageRoundRobin;
      p->lSendCursor = g_lNetSendCursor;
      p->ulStateTime = g_ulNetStateTime;
      p->bStateTimeSet = g_bNetStateTimeSet;
      p->ulLastUpdate = g_ulNetLastUpdateTime;
      std::unique_ptr<stMachineState> &q = m_mMachines[ucLocal];
      if (!q) q = std::make_unique<stMachineState>();
      std::memcpy(g_a_stNetCarState, q->a_stState, sizeof g_a_stNetCarState);
      std::memcpy(g_a_stNetCarShared, q->a_stShared, sizeof g_a_stNetCarShared);
      g_stNetDelayStats = q->stDelays;
      g_lNetDamageRoundRobin = q->lRoundRobin;
      g_lNetSendCursor = q->lSendCursor;
      g_ulNetStateTime = q->ulStateTime;
      g_bNetStateTimeSet = q->bStateTimeSet;
      g_ulNetLastUpdateTime = q->ulLastUpdate;
    }
    m_lCurrent = ucLocal;
    ASSERT_TRUE(NETDISP_fn_bDispatchGrid(m_a_stMachines.data(), static_cast<int32_t>(m_a_stMachines.size()), ucLocal,
                                         g_lNbCompetitors, &g_stNetGrid));
    for (int32_t i = 0; i < g_lNbCompetitors; ++i) {
      const uint8_t k = g_stNetGrid.a_ucKind[i];
      uint32_t ulFlags = (k & 3) == 1 ? C_ulCompHuman : C_ulCompComputer;
      if (k & 4) ulFlags |= C_ulCompRemote;
      g_a_stCompetitor[i].ulFlags = ulFlags;
    }
  }
  // The car-data message of the machine the globals show, stamped with the clock.
  std::vector<uint8_t> fn_aPack() {
    std::vector<uint8_t> a(C_lNetMsgBufferSize, 0xEE);
    uint16_t uwPayload = 0;
    NETCAR_fn_vPackCarMessage(a.data(), &uwPayload);
    for (int32_t b = 0; b < 4; ++b) a[static_cast<size_t>(b)] = static_cast<uint8_t>(g_ulTestClock >> (8 * b));
    a.resize(static_cast<size_t>(C_lNetMsgHeader + uwPayload));
    return a;
  }
  void fn_vUnpack(const std::vector<uint8_t> &a, uint8_t ucSender) {
    NETCAR_fn_vUnpackCarMessage(a.data(), static_cast<int32_t>(a.size()), ucSender);
  }
  static stMeca &M(int32_t i) { return s_a_stCars[i].stMeca_; }
};

} // namespace netcars_test
