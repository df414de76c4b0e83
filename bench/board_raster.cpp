// Fill rate and triangle rate of the software board on the state the race scene uses
// (bench/board_scenes.h): opaque and alpha-blended full-screen layers, and a screen of
// small triangles. Argument: rasteriser threads. Every case reports the same counters,
// so each output format (console, csv, json) takes every case.
#include <benchmark/benchmark.h>

#include "bench/board_scenes.h"

namespace {

void fn_vOpenBoard(int iThreads, bool bBlend) {
  static bool s_bOpen = false;
  if (!s_bOpen) {
    grGlideInit();
    grSstWinOpen(nullptr, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1);
    brdscene::fn_vLoadSceneData();
    s_bOpen = true;
  }
  BRD_fn_vSetThreadCount(iThreads);
  brdscene::fn_vSceneState(bBlend);
}

void fn_vCount(benchmark::State &state, double dPixels, double dTriangles) {
  state.counters["pixels/s"] = benchmark::Counter(dPixels, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["triangles/s"] = benchmark::Counter(dTriangles, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["threads"] = BRD_fn_iGetThreadCount();
}

void BM_FillOpaque(benchmark::State &state) {
  fn_vOpenBoard((int)state.range(0), false);
  for (auto _ : state) brdscene::fn_vFillFrame();
  fn_vCount(state, brdscene::C_iFillLayers * 640.0 * 480.0, brdscene::C_iFillLayers * 2.0);
}

void BM_FillBlended(benchmark::State &state) {
  fn_vOpenBoard((int)state.range(0), true);
  for (auto _ : state) brdscene::fn_vFillFrame();
  fn_vCount(state, brdscene::C_iFillLayers * 640.0 * 480.0, brdscene::C_iFillLayers * 2.0);
}

void BM_SmallTriangles(benchmark::State &state) {
  fn_vOpenBoard((int)state.range(0), false);
  const auto v = brdscene::fn_v_SmallTriangles();
  for (auto _ : state) brdscene::fn_vSmallFrame(v);
  // Right triangles with 6.3-pixel legs cover about 20 pixels each.
  fn_vCount(state, brdscene::C_iSmallCount * 20.0, brdscene::C_iSmallCount);
}

BENCHMARK(BM_FillOpaque)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillBlended)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallTriangles)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
