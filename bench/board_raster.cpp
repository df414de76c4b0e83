// Fill rate and triangle rate of the software board on the state the race scene uses:
// 8-bit palette texture, bilinear, texture times alpha plus Gouraud, table fog, w-depth
// less-than with writes; opaque or alpha-blended. Argument: rasteriser threads.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "platform/board.h"

namespace {

void fn_vOpenBoard(int iThreads) {
  static bool s_bOpen = false;
  if (!s_bOpen) {
    grGlideInit();
    grSstWinOpen(nullptr, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1);
    std::array<uint8_t, 256 * 256> a_ucTex;
    uint32_t ul = 1;
    for (auto &t : a_ucTex) {
      ul = ul * 214013u + 2531011u;
      t = (uint8_t)(ul >> 16);
    }
    std::array<uint32_t, 256> a_ulPal;
    for (size_t i = 0; i < a_ulPal.size(); ++i) a_ulPal[i] = (uint32_t)(i * 0x010305u) & 0xFFFFFFu;
    grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, a_ulPal.data());
    GrTexInfo info{GR_LOD_256, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_P_8, a_ucTex.data()};
    grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    std::array<GrFog_t, 64> a_ucFog;
    for (int i = 0; i < 64; ++i) a_ucFog[i] = (GrFog_t)(i * 4);
    grFogTable(a_ucFog.data());
    grFogColorValue(0x8090A0);
    s_bOpen = true;
  }
  BRD_fn_vSetThreadCount(iThreads);
  grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
  grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
  grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
                 GR_COMBINE_OTHER_TEXTURE, FXFALSE);
  guAlphaSource(GR_ALPHASOURCE_ITERATED_ALPHA);
  grFogMode(GR_FOG_WITH_TABLE);
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthBufferFunction(GR_CMP_LESS);
  grDepthMask(FXTRUE);
  grClipWindow(0, 0, 640, 480);
}

GrVertex fn_stV(float x, float y, float oow, float s, float t, float r) {
  GrVertex v{};
  v.x = x;
  v.y = y;
  v.r = r;
  v.g = r * 0.5f;
  v.b = 40;
  v.a = 200;
  v.oow = oow;
  v.tmuvtx[0].sow = s * oow;
  v.tmuvtx[0].tow = t * oow;
  v.tmuvtx[0].oow = oow;
  return v;
}

// Eight full-screen layers per frame, each nearer than the last so every pixel passes.
void fn_vFillFrame() {
  grBufferClear(0, 0, 0xFFFF);
  for (int k = 0; k < 8; ++k) {
    const float f0 = 0.002f * (float)(k + 1), f1 = f0 * 3.0f; // depth and perspective vary across
    GrVertex a = fn_stV(0, 0, f0, 0, 0, 10), b = fn_stV(640, 0, f0, 512, 0, 120);
    GrVertex c = fn_stV(640, 480, f1, 512, 384, 60), d = fn_stV(0, 480, f1, 0, 384, 200);
    grDrawTriangle(&a, &b, &c);
    grDrawTriangle(&a, &c, &d);
  }
  BRD_fn_vFlush();
}

void BM_FillOpaque(benchmark::State &state) {
  fn_vOpenBoard((int)state.range(0));
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
  for (auto _ : state) fn_vFillFrame();
  state.counters["pixels/s"] = benchmark::Counter(8.0 * 640 * 480, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FillBlended(benchmark::State &state) {
  fn_vOpenBoard((int)state.range(0));
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ZERO, GR_BLEND_ZERO);
  for (auto _ : state) fn_vFillFrame();
  state.counters["pixels/s"] = benchmark::Counter(8.0 * 640 * 480, benchmark::Counter::kIsIterationInvariantRate);
}

// Right triangles with 6.3-pixel legs (about 20 pixels each) tiling the screen.
void BM_SmallTriangles(benchmark::State &state) {
  fn_vOpenBoard((int)state.range(0));
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
  constexpr int C_iCount = 20000;
  std::array<GrVertex, 3> *a_v = new std::array<GrVertex, 3>[C_iCount];
  for (int i = 0; i < C_iCount; ++i) {
    const float x = (float)((i * 7) % 630) + 0.3f, y = (float)((i * 7 / 630 * 7) % 470) + 0.6f;
    const float q = 0.01f + 0.4f * (float)(C_iCount - i) / C_iCount; // later triangles nearer
    a_v[i] = {fn_stV(x, y, q, x, y, 50), fn_stV(x + 6.3f, y, q, x + 6, y, 150), fn_stV(x, y + 6.3f, q, x, y + 6, 250)};
  }
  for (auto _ : state) {
    grBufferClear(0, 0, 0xFFFF);
    for (int i = 0; i < C_iCount; ++i) grDrawTriangle(&a_v[i][0], &a_v[i][1], &a_v[i][2]);
    BRD_fn_vFlush();
  }
  delete[] a_v;
  state.counters["triangles/s"] = benchmark::Counter(C_iCount, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_FillOpaque)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillBlended)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallTriangles)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
