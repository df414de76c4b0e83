// The whole simulation step of 22 computer cars racing on the sample circuit (decisions,
// drivers, physics, recovery and display, neighbour masks and collision pass), per car,
// with the drivers' share (decisions and driver callbacks) as a counter.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "bench/bench_folder.h"
#include "core/input.h"
#include "race/driver.h"
#include "sim/collide.h"
#include "sim/debris.h"
#include "tools/drive/drive_world.h"

namespace {

constexpr int32_t C_lNbCars = 22;

// A sample installation written by the sample-data program beside this benchmark.
const std::string &fn_szInstall() {
  static std::string s_sz;
  if (s_sz.empty()) {
    s_sz = benchfolder::fn_szNewFolder("zarn_bench_drivers_");
    const std::filesystem::path stTool = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "sampledata";
    if (std::system(("\"" + stTool.string() + "\" \"" + s_sz + "\" > /dev/null").c_str()) != 0) std::abort();
  }
  return s_sz;
}

void fn_vLoadRace(stDriveWorld *p_stW) {
  DRV_fn_vLoadWorld(p_stW, fn_szInstall(), C_lNbCars, 0);
  stPlayerControl &stComputer = g_a_stPlayerControl[C_lComputerControl];
  stComputer.ucDeviceKind = 2;
  stComputer.ucNbButtons = 2;
  stComputer.ucPedalMode = 6;
  for (int32_t i = 0; i < C_lNbCars; ++i) fn_vSetComputerDriver(&g_a_stCompetitor[i]);
  g_rRaceTime = 0;
  g_ulDebrisSeed = 12345;
}

void BM_DriversStep(benchmark::State &xState) {
  static stDriveWorld s_stWorld;
  DRV_fn_vOpenBoard();
  fn_vLoadRace(&s_stWorld);
  double dDrivers = 0;
  int64_t llSteps = 0;
  for (auto _ : xState) {
    // Processor time, so that other work on the machine does not count.
    const std::clock_t t0 = std::clock();
    for (int32_t i = 0; i < C_lNbCars; ++i) g_a_stCompetitor[i].pfn_vDecision(&g_a_stCompetitor[i]);
    for (int32_t i = 0; i < C_lNbCars; ++i) g_a_stCompetitor[i].pfn_vDriver(&g_a_stCompetitor[i]);
    dDrivers += static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
    for (int32_t i = 0; i < C_lNbCars; ++i) {
      stCompetitor *p_stComp = &g_a_stCompetitor[i];
      p_stComp->pfn_vPhysics(p_stComp);
      fn_lUpdateCarRecoveryTimer(p_stComp->p_stCar);
      fn_vUpdateCarDisplayMatrix(p_stComp->p_stCar);
    }
    fn_vUpdateNeighbourMasks();
    fn_vCollideAllCars();
    g_rRaceTime += g_lDeltaTime;
    ++llSteps;
    // A minute of racing, then the field starts again from the grid.
    if (g_rRaceTime > 60 * C_rOne) {
      xState.PauseTiming();
      fn_vLoadRace(&s_stWorld);
      xState.ResumeTiming();
    }
  }
  xState.counters["us_per_car"] = benchmark::Counter(static_cast<double>(llSteps * C_lNbCars),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  xState.counters["drivers_us_per_car"] = dDrivers * 1e6 / static_cast<double>(llSteps * C_lNbCars);
}
BENCHMARK(BM_DriversStep)->Unit(benchmark::kMicrosecond)->MinTime(5.0);

} // namespace
