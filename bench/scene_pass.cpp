// The full scene pass of one view of the sample circuit's grid (22 cars), from the chase
// camera behind the last car, drawn to the end (the board's queue drained), for a display
// type (1: 640x480, 9: 800x600), with one drawing thread and with the most the board runs
// (the cores less one); reported as frames per second.
//
// The sample installation is the one of ZARN_SAMPLE_DIR, else one written by the
// sampledata program beside this benchmark (removed at the end).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sched.h>
#include <thread>
#include <algorithm>

#include "bench/bench_folder.h"
#include "race/race_choice.h"
#include "platform/plat_profile.h"
#include "render/display_type.h"
#include "render/mirror.h"
#include "render/scene_view.h"
#include "render/transform.h"
#include "render/viewport.h"
#include "tools/race/race_report.h"

namespace {

stSceneView g_stView;

void fn_vGridOnce() {
  static bool s_bReady = false;
  if (s_bReady) return;
  s_bReady = true;
  const std::string szSample = benchfolder::fn_szSampleInstallation("zarn_bench_scene_");
  setenv("ZARN_CONFIG_DIR", (szSample + "/config").c_str(), 1);
  std::filesystem::current_path(szSample);
  RAC_fn_vStartGame(false);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBCONC", "22", g_szIniFile);
  PLT_fn_bWriteProfileString("Z9", "Z9TMP_NBTOURS", "3", g_szIniFile);
  fn_vRaceWithoutMenus(1, 0);
  g_ulRaceSeed = 5;
  fn_vStartGameLoop();
  while (g_ucGameState != C_ucStateRaceFrame) fn_vGameStatePass();
  PLT_fn_vAdvanceVirtualClock(16);
  fn_vGameStatePass();
  RVM_fn_vInitMirror();
}

// The board window, the viewports and the chase camera's view at the display type's size.
void fn_vViewFor(uint8_t ucDisplayType) {
  static int s_iType = -1;
  if (s_iType == ucDisplayType) return;
  s_iType = ucDisplayType;
  int32_t lWidth = 640, lHeight = 480;
  fn_bDisplayTypeSize(ucDisplayType, &lWidth, &lHeight);
  g_ucDisplayType = ucDisplayType;
  fn_vSetResolutionFromDisplayType();
  fn_vInitViewports(lWidth, lHeight);
  fn_vResetViewports(lWidth, lHeight);
  fn_vSetNearDistance(C_rOne, 0);
  fn_vSetFieldOfView(C_lDefaultFieldOfView, 0);
  g_lViewType = 0;
  fn_vSelectViewport(0);
  // The chase camera: 7 units behind the last car, 2.5 up, looking down the grid.
  const int32_t lLast = g_lNbRaceHumans + g_lNbRaceComputers - 1;
  const stCar *p_stCar = g_a_stCompetitor[lLast].p_stCar;
  const double x = p_stCar->stDisplayPosition.x / 65536.0 - 7.0, y = p_stCar->stDisplayPosition.y / 65536.0,
               z = p_stCar->stDisplayPosition.z / 65536.0 + 2.5, p = 0.12;
  stTransform &st = g_stView.stCamera;
  st.stPosition = {fn_rFromFloat(x), fn_rFromFloat(y), fn_rFromFloat(z)};
  st.stOrientation.a_stRow[2] = {fn_rFromFloat(std::cos(p)), 0, fn_rFromFloat(-std::sin(p))};
  st.stOrientation.a_stRow[1] = {fn_rFromFloat(std::sin(p)), 0, fn_rFromFloat(std::cos(p))};
  st.stOrientation.a_stRow[0] = {0, C_rOne, 0};
  const double dTanX = lWidth / 2.0 / g_fScaleXPixels, dTanY = lHeight / 2.0 / g_fScaleXPixels;
  auto fn_stPlane = [&](int iRow, double dSign, double dTan) {
    const stVector &r = st.stOrientation.a_stRow[iRow], &f = st.stOrientation.a_stRow[2];
    const double dNorm = std::sqrt(1 + dTan * dTan);
    return stVector{fn_rFromFloat((dSign * r.x - dTan * f.x) / 65536.0 / dNorm),
                    fn_rFromFloat((dSign * r.y - dTan * f.y) / 65536.0 / dNorm),
                    fn_rFromFloat((dSign * r.z - dTan * f.z) / 65536.0 / dNorm)};
  };
  g_a_stFrustumPlanes[0] = fn_stPlane(0, 1, dTanX);
  g_a_stFrustumPlanes[1] = fn_stPlane(0, -1, dTanX);
  g_a_stFrustumPlanes[2] = fn_stPlane(1, 1, dTanY);
  g_a_stFrustumPlanes[3] = fn_stPlane(1, -1, dTanY);
  g_stView.lFollowed = lLast;
  g_stView.bCockpit = 0;
}

// The most drawing threads a benchmark runs: the cores this process may use, less the one
// the game thread needs (more were measured slower).
int fn_iMostThreads() {
  cpu_set_t set;
  int iCores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  if (iCores <= 0) iCores = (int)std::max(1u, std::thread::hardware_concurrency());
  return std::max(1, iCores - 1);
}

// Args: the display type, drawing threads (0: the most, the cores less one).
void BM_GridScenePass(benchmark::State &xState) {
  fn_vGridOnce();
  fn_vViewFor((uint8_t)xState.range(0));
  const int iThreads = xState.range(1) > 0 ? std::min((int)xState.range(1), fn_iMostThreads()) : fn_iMostThreads();
  BRD_fn_vSetThreadCount(iThreads);
  for (auto _ : xState) {
    grBufferClear(0x00406080, 0, 0xFFFF);
    fn_vDrawRaceScene(&g_stView);
    BRD_fn_vFlush();
  }
  xState.counters["fps"] = benchmark::Counter((double)xState.iterations(), benchmark::Counter::kIsRate);
  xState.counters["threads"] = BRD_fn_iGetThreadCount();
  xState.SetLabel(std::to_string(BRD_fn_lScreenWidth()) + "x" + std::to_string(BRD_fn_lScreenHeight()));
}
BENCHMARK(BM_GridScenePass)
    ->ArgNames({"display", "threads"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({9, 1})
    ->Args({9, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

} // namespace
