// The car-state exchange's speed goal: packing and unpacking every car's record must cost
// under 5 % of a race frame (833 us at 60 frames a second). Measured for a race of 22
// cars over two machines of 11 each: per iteration each machine builds its message and
// the other reads it, so all 22 records are packed and unpacked once.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "core/maths.h"
#include "net/net_cars.h"
#include "net/net_dispatch.h"
#include "race/competitor.h"
#include "sim/car.h"
#include "sim/circuit.h"

namespace {

constexpr int32_t C_lCars = 22;
constexpr int32_t C_lPoints = 200;
stArcPoint s_a_stPoints[C_lPoints];
stArc s_a_stArcs[2];
stCar s_a_stCars[C_lCars];
const stNetMachine C_a_stSession[] = {{3, 0}, {7, 0}};
stNetGrid s_a_stGrid[2];
uint32_t s_aa_ulFlags[2][C_lCars];
uint32_t s_ulClock = 1000;
uint32_t fn_ulClock() { return s_ulClock; }

void fn_vSetUp() {
  fn_vInitMathTables();
  for (int32_t k = 0; k < C_lPoints; ++k) {
    const double a = 2 * M_PI * k / C_lPoints;
    s_a_stPoints[k].stPosition = {fn_rFromFloat(120 * std::cos(a)), fn_rFromFloat(120 * std::sin(a)), 0};
    s_a_stPoints[k].stDirection = {fn_rFromFloat(-std::sin(a)), fn_rFromFloat(std::cos(a)), 0};
  }
  for (int32_t a = 0; a < 2; ++a) {
    s_a_stArcs[a].ucNbPoints = 100;
    s_a_stArcs[a].p_stFirst = &s_a_stPoints[100 * a];
    s_a_stArcs[a].p_stLast = &s_a_stPoints[100 * a + 99];
    s_a_stArcs[a].p_stNext = s_a_stArcs[a].p_stPrev = &s_a_stArcs[1 - a];
  }
  g_p_stArcs = s_a_stArcs;
  g_lNbArcs = g_lNbMainArcs = 2;
  p_stAllPoints = s_a_stPoints;
  g_lNbArcPoints = C_lPoints;
  g_lNbCompetitors = C_lCars;
  for (int32_t m = 0; m < 2; ++m) {
    NETDISP_fn_bDispatchGrid(C_a_stSession, 2, C_a_stSession[m].ucPlayerId, C_lCars, &s_a_stGrid[m]);
    for (int32_t i = 0; i < C_lCars; ++i) {
      const uint8_t k = s_a_stGrid[m].a_ucKind[i];
      s_aa_ulFlags[m][i] = ((k & 3) == 1 ? C_ulCompHuman : C_ulCompComputer) | ((k & 4) ? C_ulCompRemote : 0u);
    }
  }
  for (int32_t i = 0; i < C_lCars; ++i) {
    stMeca &m = s_a_stCars[i].stMeca_;
    const stArcPoint &P = s_a_stPoints[i * 9];
    s_a_stCars[i].lCarIndex = i;
    m.stPosition = P.stPosition;
    m.stOrientation.a_stRow[0] = P.stDirection;
    m.stVelocity = {fn_rMul(P.stDirection.x, 40 * C_rOne), fn_rMul(P.stDirection.y, 40 * C_rOne), 0};
    m.ucGear = 5;
    g_a_stCompetitor[i].p_stCar = &s_a_stCars[i];
    g_a_stCompetitor[i].stCursor = {&s_a_stArcs[i * 9 / 100], const_cast<stArcPoint *>(&P)};
  }
  NETCAR_fn_vSetSessionClock(fn_ulClock);
}

void fn_vBecome(int32_t m) {
  g_stNetGrid = s_a_stGrid[m];
  for (int32_t i = 0; i < C_lCars; ++i) g_a_stCompetitor[i].ulFlags = s_aa_ulFlags[m][i];
}

void BM_PackAndUnpackAllCars(benchmark::State &state) {
  fn_vSetUp();
  uint8_t a_ucMessage[C_lNetMsgBufferSize];
  int64_t llBytes = 0;
  for (auto _ : state) {
    for (int32_t m = 0; m < 2; ++m) {
      fn_vBecome(m);
      uint16_t uwPayload = 0;
      NETCAR_fn_vPackCarMessage(a_ucMessage, &uwPayload);
      fn_vBecome(1 - m);
      NETCAR_fn_vUnpackCarMessage(a_ucMessage, C_lNetMsgHeader + uwPayload, C_a_stSession[m].ucPlayerId);
      llBytes += uwPayload;
    }
    ++s_ulClock;
    benchmark::DoNotOptimize(g_a_stNetCarState);
  }
  state.SetBytesProcessed(llBytes);
  NETCAR_fn_vSetSessionClock(nullptr);
}
BENCHMARK(BM_PackAndUnpackAllCars)->Unit(benchmark::kMicrosecond);

} // namespace
