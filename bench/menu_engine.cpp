// A menu run on a set of 20 pages and 40 areas: its start (scripts, text table, cursor;
// goal under 100 ms), a page change with a warm resource cache (goal under 10 ms) and one
// frame of a full page (goal under 2 ms on one core), in the release build.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/mmg.h"
#include "menus/menu_engine.h"
#include "tools/writers/menu_picture_writer.h"
#include "tools/writers/menu_script_writer.h"
#include "tools/writers/menu_text_table_writer.h"

namespace {

struct stMenuSet {
  std::string szFolder;
  ~stMenuSet() {
    std::error_code xError;
    if (!szFolder.empty()) std::filesystem::remove_all(szFolder, xError);
  }
};

stWrtMenuImage fn_stImage(uint16_t uwWidth, uint16_t uwHeight, uint16_t uwColour) {
  stWrtMenuImage st;
  st.uwWidth = uwWidth;
  st.uwHeight = uwHeight;
  st.a_uwPixels.assign(static_cast<size_t>(uwWidth) * uwHeight, uwColour);
  return st;
}

// The menu set with its images, a full text table and a cursor, written once.
const std::string &fn_szMenuSet() {
  static stMenuSet s_stSet;
  std::string &s_szFolder = s_stSet.szFolder;
  if (s_szFolder.empty()) {
    std::random_device xRandom;
    s_szFolder =
        (std::filesystem::temp_directory_path() / ("zarn_bench_engine_" + std::to_string(xRandom()))).string() + "/";
    std::filesystem::create_directories(s_szFolder + "CURSOR");
    for (const auto &[szName, stFile] : WRT_fn_a_stLargeMenuSet(20, 40))
      WRT_fn_bWriteMenuScript(s_szFolder + szName, stFile);
    WRT_fn_bWriteMenuImage(s_szFolder + "back.img", fn_stImage(640, 480, 0x1234));
    WRT_fn_bWriteMenuImage(s_szFolder + "button.img", fn_stImage(80, 20, 0x0421));
    stWrtMenuTextTable stTable;
    for (int i = 0; i < 1000; ++i) stTable.a_szLines.push_back("Text number " + std::to_string(i));
    WRT_fn_bWriteMenuTextTable(s_szFolder, stTable);
    WRT_fn_bWriteMenuImage(s_szFolder + "c1.img", fn_stImage(16, 16, 0x7FFF));
    WRT_fn_bWriteMenuImage(s_szFolder + "c2.img", fn_stImage(16, 16, 0x7C00));
    WRT_fn_bWriteCursorFile(s_szFolder + "CURSOR/cursor.txt", {{"1", "0", "0", "c1.img", "c2.img"}, true, false});
  }
  return s_szFolder;
}

// A start that shows the page: its background image is loaded.
bool fn_bStart() {
  const std::string &szFolder = fn_szMenuSet();
  return Menu_fn_bInit((szFolder + "Z9menu.bme").c_str(), szFolder.c_str(), "Page1.bsp", nullptr, nullptr) &&
         g_p_stMenuCurrentPage != nullptr && g_p_stMenuCurrentPage->stBackground.lKey == 10;
}

void fn_vEnd() {
  g_p_stMenuPreviousPage = g_p_stMenuCurrentPage;
  g_p_stMenuCurrentPage = nullptr;
  Menu_fn_vDestroyPage();
  Menu_fn_vClose();
}

void BM_MenuStart(benchmark::State &xState) {
  fn_szMenuSet();
  for (auto _ : xState) {
    if (!fn_bStart()) {
      xState.SkipWithError("the menus did not start");
      break;
    }
    xState.PauseTiming();
    fn_vEnd();
    xState.ResumeTiming();
  }
}
BENCHMARK(BM_MenuStart)->Unit(benchmark::kMillisecond);

void BM_PageChangeWarmCache(benchmark::State &xState) {
  if (!fn_bStart()) {
    xState.SkipWithError("the menus did not start");
    return;
  }
  int32_t lPage = 1;
  for (auto _ : xState) {
    lPage = lPage == 1 ? 2 : 1;
    Menu_fn_bSelectPage(lPage);
    Menu_fn_bBuildPage(lPage);
  }
  fn_vEnd();
}
BENCHMARK(BM_PageChangeWarmCache)->Unit(benchmark::kMillisecond);

void BM_DisplayFrame(benchmark::State &xState) {
  if (!fn_bStart()) {
    xState.SkipWithError("the menus did not start");
    return;
  }
  g_bMenuCursorInside = true;
  for (auto _ : xState) Menu_fn_vDisplayFrame();
  fn_vEnd();
}
BENCHMARK(BM_DisplayFrame)->Unit(benchmark::kMillisecond);

} // namespace
