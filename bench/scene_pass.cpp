// The full scene pass of one view of the sample circuit's grid (22 cars) at 640x480, from
// the chase camera behind the last car, drawn to the end (the board's queue drained),
// with one drawing thread and with all; reported as frames per second.
//
// The sample installation is the one of ZARN_SAMPLE_DIR, else one written by the
// sampledata program beside this benchmark.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "race/race_choice.h"
#include "platform/plat_profile.h"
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
  std::string szSample;
  if (const char *szDir = std::getenv("ZARN_SAMPLE_DIR")) {
    szSample = szDir;
  } else {
    szSample = (std::filesystem::temp_directory_path() / ("zarn_bench_scene_" + std::to_string(std::random_device{}())))
                   .string();
    const std::filesystem::path xTool = std::filesystem::canonical("/proc/self/exe").parent_path() / "sampledata";
    if (std::system(("\"" + xTool.string() + "\" \"" + szSample + "\" > /dev/null").c_str()) != 0) std::abort();
  }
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
  fn_vInitViewports(640, 480);
  fn_vResetViewports(640, 480);
  fn_vSetNearDistance(C_rOne, 0);
  fn_vSetFieldOfView(C_lDefaultFieldOfView, 0);
  RVM_fn_vInitMirror();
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
  const double dTanX = 320.0 / g_fScaleXPixels, dTanY = 240.0 / g_fScaleXPixels;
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

// Arg: drawing threads (0: one per core).
void BM_GridScenePass(benchmark::State &xState) {
  fn_vGridOnce();
  const int iThreads = xState.range(0) > 0 ? (int)xState.range(0) : (int)std::thread::hardware_concurrency();
  BRD_fn_vSetThreadCount(iThreads);
  for (auto _ : xState) {
    grBufferClear(0x00406080, 0, 0xFFFF);
    fn_vDrawRaceScene(&g_stView);
    BRD_fn_vFlush();
  }
  xState.counters["fps"] = benchmark::Counter((double)xState.iterations(), benchmark::Counter::kIsRate);
  xState.counters["threads"] = BRD_fn_iGetThreadCount();
}
BENCHMARK(BM_GridScenePass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace
