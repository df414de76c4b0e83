// The physics step of 22 cars driving on the sample circuit, on full mechanics and on
// the simplified model. Reported per car and step.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "bench/bench_folder.h"
#include "tools/drive/drive_world.h"

namespace {

stDriveWorld &fn_stWorld() {
  static stDriveWorld s_stWorld;
  static bool s_bLoaded = false;
  if (!s_bLoaded) {
    s_bLoaded = true;
    const std::string szInstall = benchfolder::fn_szNewFolder("zarn_bench_physics_");
    DRV_fn_vOpenBoard();
    DRV_fn_bWriteData(szInstall, 22);
    DRV_fn_vLoadWorld(&s_stWorld, szInstall, 22, 0);
  }
  return s_stWorld;
}

// 22 computer cars on the grid at full throttle, steered along the ideal line; the
// world is reloaded when they have run 20 s so they stay on the road.
void fn_vBench(benchmark::State &xState, bool bSimplified) {
  fn_stWorld(); // loads the circuit and the cars on the first call
  auto fn_vReset = [&]() {
    for (int32_t i = 0; i < 22; ++i) {
      g_a_stCompetitor[i].ulControl = C_ulCtrlAccelerate | (0xB00u << 20);
      g_a_stCompetitor[i].rLastImpactTime = -100 * C_rOne;
    }
    g_rRaceTime = 0;
    if (bSimplified)
      for (int32_t i = 0; i < 22; ++i) fn_bSetSimplifiedMechanics(&g_a_stCompetitor[i]);
  };
  fn_vReset();
  int32_t lSteps = 0;
  for (auto _ : xState) {
    for (int32_t i = 0; i < 22; ++i) {
      stCompetitor *p_stComp = &g_a_stCompetitor[i];
      g_a_stCompetitor[i].pfn_vDecision(p_stComp);
      g_a_stCompetitor[i].pfn_vDriver(p_stComp);
      g_a_stCompetitor[i].pfn_vPhysics(p_stComp);
      fn_lUpdateCarRecoveryTimer(p_stComp->p_stCar);
      fn_vUpdateCarDisplayMatrix(p_stComp->p_stCar);
    }
    g_rRaceTime += g_lDeltaTime;
    if (++lSteps == 1200) {
      xState.PauseTiming();
      lSteps = 0;
      for (int32_t i = 0; i < 22; ++i) {
        stCar *p_stCar = &g_ax_stCars[i];
        g_a_stCompetitor[i].pfn_vPhysics = fn_vStepCarMechanics;
        fn_lPlaceCarOnGrid(p_stCar, &g_a_stStartPositions[i], 1);
        g_a_stCompetitor[i].stCursor = {};
        fn_vFindNearestPathPoint(&p_stCar->stMeca_.stPosition, &g_a_stCompetitor[i].stCursor, 0, g_lNbMainArcs);
      }
      fn_vReset();
      xState.ResumeTiming();
    }
  }
  xState.SetItemsProcessed(xState.iterations() * 22);
  xState.counters["us_per_car_step"] =
      benchmark::Counter(static_cast<double>(xState.iterations()) * 22,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

void BM_FullMechanics22Cars(benchmark::State &xState) { fn_vBench(xState, false); }
void BM_SimplifiedModel22Cars(benchmark::State &xState) { fn_vBench(xState, true); }

} // namespace

BENCHMARK(BM_FullMechanics22Cars)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SimplifiedModel22Cars)->Unit(benchmark::kMicrosecond);
