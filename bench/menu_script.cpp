// Reading a menu set of 80 pages and 300 areas (goal: under 20 ms in the release build).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "core/mmg.h"
#include "menus/menu_services.h"
#include "tools/writers/menu_script_writer.h"

namespace {

// The menu set, written once and removed when the program ends.
struct stMenuSet {
  std::string szFolder;
  // The set is a function static, so this runs at program exit. The error code keeps a failed
  // removal from throwing out of the destructor.
  ~stMenuSet() {
    std::error_code xError;
    if (!szFolder.empty()) std::filesystem::remove_all(szFolder, xError);
  }
};

const std::string &fn_szMenuSet() {
  static stMenuSet s_stSet;
  std::string &s_szFolder = s_stSet.szFolder;
  if (s_szFolder.empty()) {
    std::random_device xRandom;
    s_szFolder = (std::filesystem::temp_directory_path() / ("zarn_bench_menus_" + std::to_string(xRandom()))).string();
    std::filesystem::create_directories(s_szFolder);
    for (const auto &[szName, stFile] : WRT_fn_a_stLargeMenuSet(80, 300))
      WRT_fn_bWriteMenuScript(s_szFolder + "/" + szName, stFile);
  }
  return s_szFolder;
}

void BM_ReadMenuSet(benchmark::State &xState) {
  // Called before the loop, so writing the scripts is not timed.
  const std::string szFolder = fn_szMenuSet() + "/";
  const std::string szMain = szFolder + "Z9menu.bme";
  Menu_fn_vCreateMemoryBlocks();
  for (auto _ : xState) {
    // The block is created once but emptied in every pass, together with the menu state, so that a
    // pass does not add its pages and areas to those of the one before.
    MEM_fn_vResetBlock(&g_stMenuScriptBlock);
    Menu_fn_vResetState();
    const bool bLoaded = Menu_fn_bLoadMenuScript(szFolder.c_str(), szMain.c_str());
    benchmark::DoNotOptimize(bLoaded);
    // 300 is the area count given to the script writer; both must change together.
    if (!bLoaded || g_lMenuNbAreaSlots != 300) xState.SkipWithError("the menu set did not load");
  }
}
BENCHMARK(BM_ReadMenuSet)->Unit(benchmark::kMillisecond);

} // namespace
