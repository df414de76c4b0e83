// A race of 22 cars over two machines of 11 each for the network benchmarks: a circle of
// 200 track points (two sections of 100), the grid both machines dispatch, every car on
// its point at 40 m/s, and the competitor flags each machine gives the cars.
#pragma once
#include <cmath>
#include <cstdint>

#include "core/maths.h"
#include "net/net_cars.h"
#include "net/net_dispatch.h"
#include "race/competitor.h"
#include "sim/car.h"
#include "sim/circuit.h"

namespace netbench {

constexpr int32_t C_lCars = 22;
constexpr int32_t C_lPoints = 200;

struct stRace {
  stArcPoint a_stPoints[C_lPoints];
  stArc a_stArcs[2];
  stCar a_stCars[C_lCars];
  stNetMachine a_stSession[2];
  stNetGrid a_stGrid[2];
  uint32_t aa_ulFlags[2][C_lCars];
};

// Builds the race for the machines with player ids ucA and ucB.
inline void fn_vSetUp(stRace *p_st, uint8_t ucA, uint8_t ucB) {
  stRace &r = *p_st;
  fn_vInitMathTables();
  for (int32_t k = 0; k < C_lPoints; ++k) {
    const double a = 2 * M_PI * k / C_lPoints;
    r.a_stPoints[k].stPosition = {fn_rFromFloat(120 * std::cos(a)), fn_rFromFloat(120 * std::sin(a)), 0};
    r.a_stPoints[k].stDirection = {fn_rFromFloat(-std::sin(a)), fn_rFromFloat(std::cos(a)), 0};
  }
  for (int32_t a = 0; a < 2; ++a) {
    r.a_stArcs[a].ucNbPoints = 100;
    r.a_stArcs[a].p_stFirst = &r.a_stPoints[100 * a];
    r.a_stArcs[a].p_stLast = &r.a_stPoints[100 * a + 99];
    r.a_stArcs[a].p_stNext = r.a_stArcs[a].p_stPrev = &r.a_stArcs[1 - a];
  }
  g_p_stArcs = r.a_stArcs;
  g_lNbArcs = g_lNbMainArcs = 2;
  p_stAllPoints = r.a_stPoints;
  g_lNbArcPoints = C_lPoints;
  g_lNbCompetitors = C_lCars;
  r.a_stSession[0] = {ucA, 0};
  r.a_stSession[1] = {ucB, 0};
  for (int32_t m = 0; m < 2; ++m) {
    NETDISP_fn_bDispatchGrid(r.a_stSession, 2, r.a_stSession[m].ucPlayerId, C_lCars, &r.a_stGrid[m]);
    for (int32_t i = 0; i < C_lCars; ++i) {
      const uint8_t k = r.a_stGrid[m].a_ucKind[i];
      r.aa_ulFlags[m][i] = ((k & 3) == 1 ? C_ulCompHuman : C_ulCompComputer) | ((k & 4) ? C_ulCompRemote : 0u);
    }
  }
  for (int32_t i = 0; i < C_lCars; ++i) {
    stMeca &m = r.a_stCars[i].stMeca_;
    const stArcPoint &P = r.a_stPoints[i * 9];
    r.a_stCars[i].lCarIndex = i;
    m.stPosition = P.stPosition;
    m.stOrientation.a_stRow[0] = P.stDirection;
    m.stVelocity = {fn_rMul(P.stDirection.x, 40 * C_rOne), fn_rMul(P.stDirection.y, 40 * C_rOne), 0};
    m.ucGear = 5;
    g_a_stCompetitor[i].p_stCar = &r.a_stCars[i];
    g_a_stCompetitor[i].stCursor = {&r.a_stArcs[i * 9 / 100], const_cast<stArcPoint *>(&P)};
  }
}

// Machine m's view of the race: its grid and the flags it gives the cars.
inline void fn_vBecome(const stRace &r, int32_t m) {
  g_stNetGrid = r.a_stGrid[m];
  for (int32_t i = 0; i < C_lCars; ++i) g_a_stCompetitor[i].ulFlags = r.aa_ulFlags[m][i];
}

} // namespace netbench
