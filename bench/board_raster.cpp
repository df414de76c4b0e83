// Fill rate and triangle rate of the software board on the state the race scene uses
// (bench/board_scenes.h): opaque and alpha-blended full-screen layers, the opaque ones
// also without fog as the race draws its ground, and a screen of small triangles; and on the two blend pairs the race draws most after those: source
// alpha added (SRC_ALPHA, ONE) on a bilinear intensity texture (lights, smoke) and the
// destination times source alpha (ZERO, SRC_ALPHA) untextured (shadows); and the small
// triangles with a state change before each. Argument:
// rasteriser threads, at most the cores less one (the drawing thread's). And a read-only
// lock of the whole depth buffer against one of a few pixels.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <algorithm>
#include <memory>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

#include "bench/board_scenes.h"
#include "platform/board/board_internal.h"

namespace {

// The most rasteriser threads a benchmark runs: the cores this process may use, less the
// one the drawing thread needs (eight threads on eight cores were slower than seven).
int fn_iMostThreads() {
  cpu_set_t set;
  int iCores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  if (iCores <= 0) iCores = (int)std::max(1u, std::thread::hardware_concurrency());
  return std::max(1, iCores - 1);
}
// A thread count argument: 0 the most, else that many (never more than the most).
int fn_iThreadsOf(int64_t llArg) { return llArg > 0 ? std::min((int)llArg, fn_iMostThreads()) : fn_iMostThreads(); }

// The texture address of the intensity texture, after the scene's palette texture.
constexpr FxU32 C_ulIntensityAddress = 256 * 256;

void fn_vOpenBoardOnly(int iThreads) {
  static bool s_bOpen = false;
  if (!s_bOpen) {
    grGlideInit();
    grSstWinOpen(nullptr, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1);
    brdscene::fn_vLoadSceneData();
    std::vector<uint8_t> a_ucTex(256 * 256);
    uint32_t ul = 7;
    for (auto &t : a_ucTex) {
      ul = ul * 214013u + 2531011u;
      t = (uint8_t)(ul >> 16);
    }
    GrTexInfo info{GR_LOD_256, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_INTENSITY_8, a_ucTex.data()};
    grTexDownloadMipMap(GR_TMU0, C_ulIntensityAddress, GR_MIPMAPLEVELMASK_BOTH, &info);
    s_bOpen = true;
  }
  BRD_fn_vSetThreadCount(fn_iThreadsOf(iThreads));
}

void fn_vOpenBoard(int iThreads, bool bBlend) {
  fn_vOpenBoardOnly(iThreads);
  brdscene::fn_vSceneState(bBlend);
}

// The two further blend pairs: 1 source alpha added on the bilinear intensity texture
// (texture times the iterated colour, iterated alpha, fog, depth tested, not written),
// 2 the destination times source alpha, untextured (iterated colour and alpha, depth tested,
// not written).
void fn_vOpenBoardForPair(int iThreads, int iPair) {
  fn_vOpenBoardOnly(iThreads);
  brdscene::fn_vSceneState(false);
  grDepthMask(FXFALSE);
  guAlphaSource(GR_ALPHASOURCE_ITERATED_ALPHA);
  if (iPair == 1) {
    GrTexInfo info{GR_LOD_256, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_INTENSITY_8, nullptr};
    grTexSource(GR_TMU0, C_ulIntensityAddress, GR_MIPMAPLEVELMASK_BOTH, &info);
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO);
  } else {
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE,
                   FXFALSE);
    grFogMode(GR_FOG_DISABLE);
    grAlphaBlendFunction(GR_BLEND_ZERO, GR_BLEND_SRC_ALPHA, GR_BLEND_ZERO, GR_BLEND_ZERO);
  }
}

// items_per_second counts pixels or triangles, as the label says: every case fills the
// same columns, as the csv output needs.
void fn_vCount(benchmark::State &state, double dItemsPerIteration, const char *szItems) {
  state.SetItemsProcessed((int64_t)(dItemsPerIteration * (double)state.iterations()));
  state.SetLabel(std::string(szItems) + ", " + std::to_string(BRD_fn_iGetThreadCount()) + " board threads");
}

void BM_FillOpaque(benchmark::State &state) {
  fn_vOpenBoard((int)state.range(0), false);
  for (auto _ : state) brdscene::fn_vFillFrame();
  fn_vCount(state, brdscene::C_iFillLayers * 640.0 * 480.0, "pixels");
}

// The race's ground: the scene's layers without fog (the bilinear palette texture,
// texture times alpha plus Gouraud, opaque, w-depth less-than with writes). A span's
// groups of eight pixels mostly lie between two wraps of the texture's columns. Args:
// rasteriser threads, and 1 for the wide paths where the processor has them, 0 for the
// baseline paths alone.
void BM_FillGround(benchmark::State &state) {
  fn_vOpenBoard((int)state.range(0), false);
  grFogMode(GR_FOG_DISABLE);
  brd::fn_vSetWidePaths(state.range(1) != 0);
  for (auto _ : state) brdscene::fn_vFillFrame();
  brd::fn_vSetWidePaths(true);
  fn_vCount(state, brdscene::C_iFillLayers * 640.0 * 480.0, "pixels");
}

void BM_FillBlended(benchmark::State &state) {
  fn_vOpenBoard((int)state.range(0), true);
  for (auto _ : state) brdscene::fn_vFillFrame();
  fn_vCount(state, brdscene::C_iFillLayers * 640.0 * 480.0, "pixels");
}

// The calling thread's processor time in seconds.
double fn_dThreadSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + 1e-9 * (double)ts.tv_nsec;
}

// The processor time of every thread of the process, in seconds.
double fn_dProcessSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + 1e-9 * (double)ts.tv_nsec;
}

// Also the drawing thread's time per triangle up to the flush: with workers, the time it
// takes to queue a triangle, which bounds the rate they can reach. queue_ns is the time
// that passed, queue_cpu_ns the thread's processor time (without the time the system
// gave its core to others); cpu_ns is the processor time of all threads per triangle,
// the work the threads share, which a busy machine changes less than the rate.
void BM_SmallTriangles(benchmark::State &state) {
  fn_vOpenBoard((int)state.range(0), false);
  const auto v = brdscene::fn_v_SmallTriangles();
  double dQueueSeconds = 0, dQueueCpuSeconds = 0;
  const double dProcess0 = fn_dProcessSeconds();
  for (auto _ : state) {
    // brdscene::fn_vSmallFrame, with the time before the flush taken apart.
    grBufferClear(0, 0, 0xFFFF);
    const auto tp0 = std::chrono::steady_clock::now();
    const double dCpu0 = fn_dThreadSeconds();
    for (const auto &t : v) grDrawTriangle(&t[0], &t[1], &t[2]);
    dQueueCpuSeconds += fn_dThreadSeconds() - dCpu0;
    dQueueSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - tp0).count();
    BRD_fn_vFlush();
  }
  const double dProcessSeconds = fn_dProcessSeconds() - dProcess0;
  fn_vCount(state, brdscene::C_iSmallCount, "triangles");
  const double dTriangles = (double)state.iterations() * brdscene::C_iSmallCount;
  state.counters["queue_ns"] = 1e9 * dQueueSeconds / dTriangles;
  state.counters["queue_cpu_ns"] = 1e9 * dQueueCpuSeconds / dTriangles;
  state.counters["cpu_ns"] = 1e9 * dProcessSeconds / dTriangles;
}

// The full-screen layers and the small triangles on each further blend pair.
// Args: rasteriser threads, the pair (1 source alpha added on the intensity texture, 2 the
// destination times source alpha untextured).
void BM_FillPair(benchmark::State &state) {
  fn_vOpenBoardForPair((int)state.range(0), (int)state.range(1));
  for (auto _ : state) brdscene::fn_vFillFrame();
  fn_vCount(state, brdscene::C_iFillLayers * 640.0 * 480.0, "pixels");
}

void BM_SmallTrianglesPair(benchmark::State &state) {
  fn_vOpenBoardForPair((int)state.range(0), (int)state.range(1));
  const auto v = brdscene::fn_v_SmallTriangles();
  const double dProcess0 = fn_dProcessSeconds();
  for (auto _ : state) brdscene::fn_vSmallFrame(v);
  const double dProcessSeconds = fn_dProcessSeconds() - dProcess0;
  fn_vCount(state, brdscene::C_iSmallCount, "triangles");
  state.counters["cpu_ns"] = 1e9 * dProcessSeconds / ((double)state.iterations() * brdscene::C_iSmallCount);
}

// The small triangles with a state change before each, as a race frame changes its state
// every few triangles: the blend toggles between opaque and source alpha over, so every
// triangle compiles a state. cpu_ns against BM_SmallTriangles' is a state change's cost.
void BM_SmallTrianglesStateChanges(benchmark::State &state) {
  fn_vOpenBoard((int)state.range(0), false);
  const auto v = brdscene::fn_v_SmallTriangles();
  const double dProcess0 = fn_dProcessSeconds();
  for (auto _ : state) {
    grBufferClear(0, 0, 0xFFFF);
    bool bBlend = false;
    for (const auto &t : v) {
      bBlend = !bBlend;
      grAlphaBlendFunction(bBlend ? GR_BLEND_SRC_ALPHA : GR_BLEND_ONE,
                           bBlend ? GR_BLEND_ONE_MINUS_SRC_ALPHA : GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
      grDrawTriangle(&t[0], &t[1], &t[2]);
    }
    BRD_fn_vFlush();
  }
  const double dProcessSeconds = fn_dProcessSeconds() - dProcess0;
  fn_vCount(state, brdscene::C_iSmallCount, "triangles");
  state.counters["cpu_ns"] = 1e9 * dProcessSeconds / ((double)state.iterations() * brdscene::C_iSmallCount);
}

// A sky as the race draws it: the upper half of the screen in 16 strips 40 pixels wide,
// each cut into 8 bands with slanted edges, each band two triangles, so the rows are
// short spans (about 20 pixels); a point-sampled palette texture with its own 1/w (the
// W_DIFF_TMU0 hint), texture times alpha plus Gouraud, depth tested and not written.
// Four such layers a frame.
void BM_SkyStrips(benchmark::State &state) {
  fn_vOpenBoard((int)state.range(0), false);
  grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
  grFogMode(GR_FOG_DISABLE);
  grDepthMask(FXFALSE);
  grHints(GR_HINT_STWHINT, GR_STWHINT_W_DIFF_TMU0);
  constexpr int C_iLayers = 4;
  std::vector<std::array<GrVertex, 3>> v;
  for (int iLayer = 0; iLayer < C_iLayers; ++iLayer)
    for (int j = 0; j < 16; ++j)
      for (int k = 0; k < 8; ++k) {
        const float x0 = 40.0f * (float)j + 0.3f, x1 = x0 + 40.0f, fSlant = 0.1f * (float)(j - 8);
        const float yt0 = 30.0f * (float)k + 0.4f, yt1 = yt0 + 40.0f * fSlant, yb0 = yt0 + 30.0f, yb1 = yt1 + 30.0f;
        const float q0 = 0.002f * (float)(k + 1) * (float)(iLayer + 1), q1 = q0 * 1.5f;
        const GrVertex a = brdscene::fn_stV(x0, yt0, q0, x0, yt0 * 2, 40),
                       b = brdscene::fn_stV(x1, yt1, q0, x1, yt1 * 2, 90);
        const GrVertex c = brdscene::fn_stV(x1, yb1, q1, x1, yb1 * 2, 140),
                       d = brdscene::fn_stV(x0, yb0, q1, x0, yb0 * 2, 190);
        v.push_back({a, b, c});
        v.push_back({a, c, d});
      }
  const double dProcess0 = fn_dProcessSeconds();
  for (auto _ : state) brdscene::fn_vSmallFrame(v);
  const double dProcessSeconds = fn_dProcessSeconds() - dProcess0;
  grHints(GR_HINT_STWHINT, 0);
  fn_vCount(state, (double)v.size(), "triangles");
  state.counters["cpu_ns"] = 1e9 * dProcessSeconds / ((double)state.iterations() * (double)v.size());
}

// The ceiling the machine allows the small triangles now: each thread sets up and draws
// the frame's triangles alone, into buffers of its own, with nothing queued or shared.
// Where the machine's cores are shared with other work, a core can be much slower at
// this work than at the integer loop below, whose one multiply chain leaves most of a
// core to its neighbour.
void BM_SmallTrianglesApart(benchmark::State &state) {
  const int iThreads = fn_iThreadsOf(state.range(0));
  fn_vOpenBoard(1, false);
  const auto v = brdscene::fn_v_SmallTriangles();
  grDrawTriangle(&v[0][0], &v[0][1], &v[0][2]); // compiles the frame's state
  const brd::stStore &S = brd::fn_stStore();
  const auto p_c = std::make_unique<brd::stCompiled>(S.l_stStates[S.l_stStates.ulSize - 1]);
  BRD_fn_vFlush();
  constexpr int C_iFrames = 4; // a thread's frames a run, against the cost of starting it
  constexpr size_t C_ulPixels = (size_t)brd::C_lW * brd::C_lH;
  std::vector<std::vector<uint16_t>> v_v_uwColour(iThreads, std::vector<uint16_t>(C_ulPixels)),
      v_v_uwDepth(iThreads, std::vector<uint16_t>(C_ulPixels));
  const double dProcess0 = fn_dProcessSeconds();
  for (auto _ : state) {
    std::vector<std::thread> v_th;
    for (int i = 0; i < iThreads; ++i)
      v_th.emplace_back([&, i] {
        const brd::stTarget tg{v_v_uwColour[i].data(), v_v_uwDepth[i].data()};
        for (int f = 0; f < C_iFrames; ++f) {
          std::fill(v_v_uwColour[i].begin(), v_v_uwColour[i].end(), 0);
          std::fill(v_v_uwDepth[i].begin(), v_v_uwDepth[i].end(), 0xFFFF);
          for (const auto &t : v) {
            brd::stTriangle tr;
            if (brd::fn_bSetupTriangle(*p_c, &t[0], &t[1], &t[2], &tr))
              brd::fn_vRunTriangle(*p_c, tr, tg, 0, brd::C_lH);
          }
        }
      });
    for (auto &t : v_th) t.join();
  }
  const double dProcessSeconds = fn_dProcessSeconds() - dProcess0;
  const double dTriangles = (double)iThreads * C_iFrames * brdscene::C_iSmallCount * (double)state.iterations();
  state.SetItemsProcessed((int64_t)dTriangles);
  state.SetLabel("triangles, " + std::to_string(iThreads) + " threads apart");
  // The processor time per triangle, clears included: against BM_SmallTriangles' cpu_ns,
  // what the queue and the sharing of the buffers between threads add.
  state.counters["cpu_ns"] = 1e9 * dProcessSeconds / dTriangles;
}

// The ceiling the machine allows now: a plain integer loop on 1 and on the most threads, run in
// the same minutes as the board, for a shared machine that is never idle.
void BM_IntegerLoopCeiling(benchmark::State &state) {
  const int iThreads = fn_iThreadsOf(state.range(0));
  constexpr uint32_t C_ulSteps = 1u << 24;
  std::vector<uint32_t> v_ulOut((size_t)iThreads * 16);
  for (auto _ : state) {
    std::vector<std::thread> v_th;
    for (int i = 0; i < iThreads; ++i)
      v_th.emplace_back([&, i] {
        uint32_t ul = (uint32_t)i + 1;
        for (uint32_t k = 0; k < C_ulSteps; ++k) ul = ul * 214013u + 2531011u;
        v_ulOut[(size_t)i * 16] = ul;
      });
    for (auto &t : v_th) t.join();
  }
  benchmark::DoNotOptimize(v_ulOut.data());
  state.SetItemsProcessed((int64_t)C_ulSteps * iThreads * state.iterations());
  state.SetLabel("loop steps, " + std::to_string(iThreads) + " threads");
}

// A read-only lock of the depth buffer and its unlock, as the lens flare takes one every
// frame: the whole buffer copied (0), or only the 25 by 25 pixels around the sun it reads (1).
void BM_ReadLock(benchmark::State &state) {
  fn_vOpenBoardOnly(1);
  const bool bFew = state.range(0) != 0;
  for (auto _ : state) {
    if (bFew) BRD_fn_vNextLockReads(300, 200, 25, 25);
    GrLfbInfo_t info{};
    info.size = sizeof info;
    if (!grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ANY, GR_ORIGIN_UPPER_LEFT, FXFALSE, &info)) {
      state.SkipWithError("lock failed");
      break;
    }
    benchmark::DoNotOptimize(static_cast<const uint16_t *>(info.lfbPtr)[212 * (info.strideInBytes / 2) + 312]);
    grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER);
  }
  state.SetLabel(bFew ? "25 x 25 pixels" : "whole buffer");
}

// Thread counts: 1 and 0, the most (the cores less one).
BENCHMARK(BM_FillOpaque)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillGround)
    ->ArgNames({"threads", "wide"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FillBlended)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillPair)
    ->ArgNames({"threads", "pair"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 2})
    ->Args({0, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SmallTriangles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallTrianglesPair)
    ->ArgNames({"threads", "pair"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 2})
    ->Args({0, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SkyStrips)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallTrianglesStateChanges)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallTrianglesApart)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadLock)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntegerLoopCeiling)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
