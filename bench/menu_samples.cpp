// The sample installation's menus, in the release build: what the game does when the
// intro ends (the menus start on the title and show their first frame; goal under 0.5 s),
// a page change of the way to a race with the frame that shows the new page (goal under
// 50 ms) and one menu frame of a page (at 60 frames a second, goal under a quarter of one
// core: under 4.17 ms a frame; the counter "core_percent_at_60fps" gives the share from the
// frames' processor time). The
// installation is written once by the sample-data builder beside this program; the game
// records the pages show (circuits, roster size, game mode) are set as the menus find them
// after a one-player start. The window's presentation of the frame is not inside.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "menus/game/menu_players.h"
#include "menus/game/menu_race_options.h"
#include "menus/menu_engine.h"
#include "menus/menu_ops.h"
#include "race/competitor.h"
#include "race/game_state.h"
#include "race/race_circuits.h"
#include "race/race_options.h"
#include "race/race_state.h"
#include "race/roster.h"
#include "tools/writers/circuit_table_writer.h"

namespace {

namespace fs = std::filesystem;

struct stInstall {
  fs::path xDir;
  std::string szMenus;
  bool bReady = false;
  ~stInstall() {
    std::error_code xErr;
    if (!xDir.empty()) fs::remove_all(xDir, xErr);
  }
};

const stInstall &fn_stInstall() {
  static stInstall s_st = [] {
    stInstall st;
    const fs::path xBin = fs::read_symlink("/proc/self/exe").parent_path();
    st.xDir = fs::temp_directory_path() / ("zarn_bench_menus_" + std::to_string(getpid()));
    fs::remove_all(st.xDir);
    fs::create_directories(st.xDir);
    const std::string sCmd = "'" + (xBin / "sampledata").string() + "' '" + st.xDir.string() + "' >/dev/null";
    st.bReady = std::system(sCmd.c_str()) == 0;
    st.szMenus = (st.xDir / "Z9DATA" / "Menus").string() + "/";
    // The circuit table the installation holds, a single race on its first circuit, a
    // roster of 22 drivers and 3 computers.
    const std::vector<stWrtCircuitDesc> a_st = WRT_fn_a_stSampleCircuitTable();
    for (size_t i = 0; i < a_st.size(); ++i) {
      stCircuitDesc &stC = g_a_stCircuitDesc[i];
      stC = stCircuitDesc{};
      stC.lId = a_st[i].lId;
      std::snprintf(stC.szName, sizeof stC.szName, "%s", a_st[i].szName.c_str());
      std::snprintf(stC.szCountry, sizeof stC.szCountry, "%s", a_st[i].szCountry.c_str());
      std::snprintf(stC.szKeyName, sizeof stC.szKeyName, "%s", a_st[i].szKeyName.c_str());
      stC.lLaps = a_st[i].lLaps;
      stC.rLapLength = a_st[i].rLapLength;
    }
    g_lNbCircuits = static_cast<int32_t>(a_st.size());
    g_a_p_stRaceCircuits[0] = &g_a_stCircuitDesc[0];
    g_lNbRaceCircuits = 1;
    g_lRaceIndex = 0;
    g_ucGameType = 1;
    g_ucGameMode = 1;
    g_ucSkillLevel = 2;
    g_lNbRosterDrivers = 22;
    g_lNbHumans = 1;
    g_lNbComputerDrivers = 3;
    g_lNbCompetitors = 4;
    return st;
  }();
  return s_st;
}

bool fn_bStart() {
  const stInstall &st = fn_stInstall();
  return st.bReady &&
         Menu_fn_bInit((st.szMenus + "Z9menu.bme").c_str(), st.szMenus.c_str(), "Page1.bsp", nullptr, nullptr) &&
         g_p_stMenuCurrentPage != nullptr;
}

double fn_dThreadCpuSeconds() {
  timespec stNow{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &stNow);
  return static_cast<double>(stNow.tv_sec) + static_cast<double>(stNow.tv_nsec) / 1e9;
}

void fn_vEnd() {
  g_p_stMenuPreviousPage = g_p_stMenuCurrentPage;
  g_p_stMenuCurrentPage = nullptr;
  Menu_fn_vDestroyPage();
  Menu_fn_vClose();
}

// The menus' start on the title and its first frame.
void BM_SampleMenusStartAndFirstFrame(benchmark::State &xState) {
  if (!fn_stInstall().bReady) {
    xState.SkipWithError("sampledata missing beside the benchmark");
    return;
  }
  for (auto _ : xState) {
    if (!fn_bStart()) {
      xState.SkipWithError("the menus did not start");
      break;
    }
    Menu_fn_vDisplayFrame();
    xState.PauseTiming();
    fn_vEnd();
    xState.ResumeTiming();
  }
}
BENCHMARK(BM_SampleMenusStartAndFirstFrame)->Unit(benchmark::kMillisecond);

// The pages of the way from the title to a race and to the options, in that order.
const int32_t C_a_lPath[] = {1, 2, 3, 4, 5, 41, 55, 39, 64, 70, 6, 7, 8, 2};

// One page change: the next page of the way is built and its first frame drawn.
void BM_SamplePageChange(benchmark::State &xState) {
  if (!fn_bStart()) {
    xState.SkipWithError("the menus did not start");
    return;
  }
  Menu_fn_vDisplayFrame();
  size_t ulNext = 1;
  for (auto _ : xState) {
    Menu_fn_vGoTo(C_a_lPath[ulNext], 0, nullptr);
    Menu_fn_vDisplayFrame();
    ulNext = (ulNext + 1) % (sizeof C_a_lPath / sizeof C_a_lPath[0]);
  }
  fn_vEnd();
}
BENCHMARK(BM_SamplePageChange)->Unit(benchmark::kMillisecond);

// One frame of a page that stays, the pointer inside; its argument is the page.
void BM_SampleMenuFrame(benchmark::State &xState) {
  if (!fn_bStart()) {
    xState.SkipWithError("the menus did not start");
    return;
  }
  Menu_fn_vGoTo(static_cast<int32_t>(xState.range(0)), 0, nullptr);
  g_bMenuCursorInside = true;
  const double dCpuStart = fn_dThreadCpuSeconds();
  for (auto _ : xState) Menu_fn_vDisplayFrame();
  // The percent of one core the frames take at 60 a second.
  const double dCpu = fn_dThreadCpuSeconds() - dCpuStart;
  if (xState.iterations() > 0)
    xState.counters["core_percent_at_60fps"] = 100.0 * 60.0 * dCpu / static_cast<double>(xState.iterations());
  fn_vEnd();
}
BENCHMARK(BM_SampleMenuFrame)->Arg(1)->Arg(2)->Arg(4)->Arg(39)->Arg(41)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace
