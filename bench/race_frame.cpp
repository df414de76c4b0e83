// The race frame without drawing: 22 computer cars with every race service, frames of
// 1/60 s on the virtual clock; reported as simulated seconds per wall second. And the
// time from the launch of a race to its first race frame.
//
// The sample installation is the one of ZARN_SAMPLE_DIR, else one written by the
// sampledata program beside this benchmark.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "race/race_choice.h"
#include "platform/plat_profile.h"
#include "tools/race/race_report.h"

namespace {

void fn_vStartOnce() {
  static bool s_bStarted = false;
  if (s_bStarted) return;
  s_bStarted = true;
  std::string szSample;
  if (const char *szDir = std::getenv("ZARN_SAMPLE_DIR")) {
    szSample = szDir;
  } else {
    szSample = (std::filesystem::temp_directory_path() / ("zarn_bench_race_" + std::to_string(std::random_device{}())))
                   .string();
    const std::filesystem::path xTool = std::filesystem::canonical("/proc/self/exe").parent_path() / "sampledata";
    if (std::system(("\"" + xTool.string() + "\" \"" + szSample + "\" > /dev/null").c_str()) != 0) std::abort();
  }
  setenv("ZARN_CONFIG_DIR", (szSample + "/config").c_str(), 1);
  std::filesystem::current_path(szSample);
  RAC_fn_vStartGame(false);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", "22", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "50", g_szIniFile);
  fn_vRaceWithoutMenus(1 << 30, 0);
  g_ulRaceSeed = 3;
  fn_vStartGameLoop();
}

uint32_t g_ulFrame;
void fn_vAdvanceFrame() { PLT_fn_vAdvanceVirtualClock(g_ulFrame++ % 3 == 0 ? 16 : 17); }

// Runs state passes until a race frame is next.
void fn_vUntilRace() {
  while (g_ucGameState != C_ucStateRaceFrame) fn_vGameStatePass();
}

void BM_RaceFrame22Computers(benchmark::State &xState) {
  fn_vStartOnce();
  fn_vUntilRace();
  const tdrReal rStart = g_rRaceTime;
  double dSimulated = 0;
  for (auto _ : xState) {
    fn_vAdvanceFrame();
    const tdrReal rBefore = g_rRaceTime;
    fn_vGameStatePass();
    dSimulated += fn_dFromReal(g_rRaceTime - rBefore);
    if (g_ucGameState != C_ucStateRaceFrame) {
      xState.PauseTiming();
      fn_vUntilRace();
      xState.ResumeTiming();
    }
  }
  (void)rStart;
  xState.counters["sim_s_per_wall_s"] = benchmark::Counter(dSimulated, benchmark::Counter::kIsRate);
  xState.counters["cars"] = static_cast<double>(g_lNbRaceHumans + g_lNbRaceComputers);
}
BENCHMARK(BM_RaceFrame22Computers)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// From the launch state to the end of the first race frame.
void BM_LaunchToFirstRaceFrame(benchmark::State &xState) {
  fn_vStartOnce();
  for (auto _ : xState) {
    xState.PauseTiming();
    fn_vReturnToMenu();
    while (g_ucGameState != C_ucStateLaunch) fn_vGameStatePass();
    xState.ResumeTiming();
    fn_vGameStatePass(); // launch
    fn_vAdvanceFrame();
    fn_vGameStatePass(); // first race frame
  }
}
BENCHMARK(BM_LaunchToFirstRaceFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
