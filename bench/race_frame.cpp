// The race frame without drawing: 22 computer cars with every race service, frames of
// 1/60 s on the virtual clock, on each circuit of the sample installation (the Grand Prix
// circuit Korvanta and the small oval Ovalia); reported as simulated seconds per wall
// second. And the time from the launch of a race to its first race frame.
//
// The sample installation is the one of ZARN_SAMPLE_DIR, else one written by the
// sampledata program beside this benchmark (removed at the end). The race runs without
// sound drivers, as the race program's races do.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_folder.h"
#include "race/race_choice.h"
#include "platform/plat_profile.h"
#include "snd/src/snd_drivers.h"
#include "tools/race/race_report.h"

namespace {

std::string g_szCircuit; // the circuit of the race under way

void fn_vStartOnce() {
  static bool s_bStarted = false;
  if (s_bStarted) return;
  s_bStarted = true;
  const std::string szSample = benchfolder::fn_szSampleInstallation("zarn_bench_race_");
  setenv("ZARN_CONFIG_DIR", (szSample + "/config").c_str(), 1);
  std::filesystem::current_path(szSample);
  g_bSoundOn = g_bMpegOn = g_bCdOn = g_bWavOn = 0;
  RAC_fn_vStartGame(false);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", "22", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "50", g_szIniFile);
  fn_vRaceWithoutMenus(1 << 30, 0);
  g_ulRaceSeed = 3;
}

uint32_t g_ulFrame;
void fn_vAdvanceFrame() { PLT_fn_vAdvanceVirtualClock(g_ulFrame++ % 3 == 0 ? 16 : 17); }

// Runs state passes until a race frame is next.
void fn_vUntilRace() {
  while (g_ucGameState != C_ucStateRaceFrame) fn_vGameStatePass();
}

// A race on szCircuit under way, its next pass a race frame: a race on another circuit
// is left for the menus and the next one launched there.
void fn_vRaceOn(const char *szCircuit) {
  fn_vStartOnce();
  if (g_szCircuit != szCircuit) {
    PLT_fn_bWriteProfileString("Z9", "Z9TMP_CIRCUIT", szCircuit, g_szIniFile);
    if (g_szCircuit.empty()) fn_vStartGameLoop();
    else fn_vReturnToMenu();
    g_szCircuit = szCircuit;
  }
  fn_vUntilRace();
}

void BM_RaceFrame22Computers(benchmark::State &xState, const char *szCircuit) {
  fn_vRaceOn(szCircuit);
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
  xState.counters["sim_s_per_wall_s"] = benchmark::Counter(dSimulated, benchmark::Counter::kIsRate);
  xState.counters["cars"] = static_cast<double>(g_lNbRaceHumans + g_lNbRaceComputers);
  xState.SetLabel(szCircuit);
}
BENCHMARK_CAPTURE(BM_RaceFrame22Computers, Korvanta, "Korvanta.lev")->Unit(benchmark::kMicrosecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_RaceFrame22Computers, Ovalia, "Ovalia.lev")->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// From the launch state to the end of the first race frame, on the small oval.
void BM_LaunchToFirstRaceFrame(benchmark::State &xState) {
  fn_vRaceOn("Ovalia.lev");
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
