// Shared set-up of the race-order tests: a hand-made ring of ideal-track points split
// into arcs, cars standing on it, and a classification built from them. The sample
// circuit tests use the circuit fixture instead.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "race/classification.h"
#include "race/race_pending.h"
#include "race/timing.h"
#include "race/trackcursor.h"
#include "sim/car.h"
#include "sim/circuit.h"

namespace order_test {

inline stVector V(double x, double y, double z = 0) { return {fn_rFromFloat(x), fn_rFromFloat(y), fn_rFromFloat(z)}; }

// The globals of an arc network, restored on destruction.
struct stNetwork {
  std::vector<stArcPoint> a_stPoints;
  std::vector<stArc> a_stArcs;
  void fn_vInstall(int32_t lMainArcs, uint16_t uwLapStamp) {
    p_stAllPoints = a_stPoints.data();
    g_lNbArcPoints = static_cast<int32_t>(a_stPoints.size());
    g_p_stArcs = a_stArcs.data();
    g_lNbArcs = static_cast<int32_t>(a_stArcs.size());
    g_lNbMainArcs = lMainArcs;
    g_uwLapStamp = uwLapStamp;
    g_bArcsLoaded = !a_stArcs.empty();
  }
  ~stNetwork() {
    p_stAllPoints = nullptr;
    g_lNbArcPoints = 0;
    g_p_stArcs = nullptr;
    g_lNbArcs = g_lNbMainArcs = 0;
    g_uwLapStamp = 0;
    g_bArcsLoaded = 0;
  }
};

// A circle of n points (radius r, anticlockwise, the racing direction) cut into arcs of
// the given sizes, linked in order; stamps fall by 10 a point from n * 10.
inline void fn_vMakeRing(stNetwork *p_stNet, int32_t n, double r, const std::vector<int32_t> &a_lArcSizes) {
  p_stNet->a_stPoints.assign(static_cast<size_t>(n), stArcPoint{});
  for (int32_t k = 0; k < n; ++k) {
    const double a = 2 * 3.14159265358979 * k / n;
    stArcPoint &p = p_stNet->a_stPoints[static_cast<size_t>(k)];
    p.stPosition = V(r * std::cos(a), r * std::sin(a));
    p.stDirection = V(-std::sin(a), std::cos(a));
    p.uwStamp = static_cast<uint16_t>((n - k) * 10);
  }
  p_stNet->a_stArcs.assign(a_lArcSizes.size(), stArc{});
  int32_t lFirst = 0;
  const size_t ulNb = a_lArcSizes.size();
  for (size_t a = 0; a < ulNb; ++a) {
    stArc &stA = p_stNet->a_stArcs[a];
    stA.ucNbPoints = static_cast<uint8_t>(a_lArcSizes[a]);
    stA.p_stFirst = &p_stNet->a_stPoints[static_cast<size_t>(lFirst)];
    stA.p_stLast = &p_stNet->a_stPoints[static_cast<size_t>(lFirst + a_lArcSizes[a] - 1)];
    stA.p_stNext = &p_stNet->a_stArcs[(a + 1) % ulNb];
    stA.p_stPrev = &p_stNet->a_stArcs[(a + ulNb - 1) % ulNb];
    lFirst += a_lArcSizes[a];
  }
  p_stNet->fn_vInstall(static_cast<int32_t>(ulNb), static_cast<uint16_t>(n * 10));
}

// Cars of a race standing still: competitor i drives car i; the first lHumans are human.
// The competitors keep the roster drivers a test gives them.
class RaceOrderTest : public ::testing::Test {
protected:
  static inline stCar s_a_stCars[4];
  stNetwork m_stNet;

  void fn_vMakeField(int32_t lHumans, int32_t lComputers) {
    g_lNbRaceHumans = lHumans;
    g_lNbRaceComputers = lComputers;
    g_lNbCompetitors = lHumans + lComputers;
    for (int32_t i = 0; i < C_lNbMaxCompetitors; ++i) {
      stCompetitor &c = g_a_stCompetitor[i];
      c.p_stCar = i < 4 ? &s_a_stCars[i] : nullptr;
      c.lFailureLevel = 0;
      c.ulFlags = i < lHumans ? C_ulCompHuman : C_ulCompComputer;
      c.stCursor = {nullptr, nullptr};
      std::memset(c.aucFlags, 0, sizeof c.aucFlags);
      if (i < 4) {
        s_a_stCars[i] = stCar{};
        s_a_stCars[i].lCarIndex = i;
        s_a_stCars[i].stMeca_.stOrientation.a_stRow[0] = {C_rOne, 0, 0};
        s_a_stCars[i].stMeca_.ucGear = 1;
      }
    }
    g_lRaceLaps = 5;
    fn_vInitRaceTiming();
    fn_vInitClassification();
  }
  // Puts a car at a position and seats its cursor on the nearest point.
  void fn_vPlace(int32_t lComp, const stVector &stAt) {
    s_a_stCars[lComp].stMeca_.stPosition = stAt;
    fn_vFindNearestPathPoint(&stAt, &g_a_stCompetitor[lComp].stCursor, 0, g_lNbMainArcs);
  }
  int32_t fn_lPointIndex(int32_t lComp) const {
    return static_cast<int32_t>(g_a_stCompetitor[lComp].stCursor.p_stPoint - p_stAllPoints);
  }
  void TearDown() override {
    g_lNbCompetitors = g_lNbRaceHumans = g_lNbRaceComputers = 0;
    for (stCompetitor &c : g_a_stCompetitor) {
      c.p_stCar = nullptr;
      c.p_stRosterDriver = nullptr;
    }
  }
};

} // namespace order_test
