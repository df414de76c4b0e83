// Scenes of the board benchmark, shared with the tests that compare their frames with
// reference hashes: the race scene's state (8-bit palette texture, bilinear, texture
// times alpha plus Gouraud, table fog, w-depth less-than with writes), full-screen fill
// layers and a screen of small triangles.
#pragma once
#include "platform/board.h"

#include <array>
#include <cstdint>
#include <vector>

namespace brdscene {

// Texture, palette and fog table of the scene; the window must be open.
inline void fn_vLoadSceneData() {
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
}

// The race scene's render state; bBlend picks source-alpha blending over opaque.
inline void fn_vSceneState(bool bBlend) {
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
  if (bBlend) grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ZERO, GR_BLEND_ZERO);
  else grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
}

inline GrVertex fn_stV(float x, float y, float oow, float s, float t, float r) {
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

// Eight full-screen layers, each nearer than the last so every pixel passes.
constexpr int C_iFillLayers = 8;
inline void fn_vFillFrame() {
  grBufferClear(0, 0, 0xFFFF);
  for (int k = 0; k < C_iFillLayers; ++k) {
    const float f0 = 0.002f * (float)(k + 1), f1 = f0 * 3.0f; // depth and perspective vary across
    GrVertex a = fn_stV(0, 0, f0, 0, 0, 10), b = fn_stV(640, 0, f0, 512, 0, 120);
    GrVertex c = fn_stV(640, 480, f1, 512, 384, 60), d = fn_stV(0, 480, f1, 0, 384, 200);
    grDrawTriangle(&a, &b, &c);
    grDrawTriangle(&a, &c, &d);
  }
  BRD_fn_vFlush();
}

// Right triangles with 6.3-pixel legs (about 20 pixels each) tiling the screen, later
// ones nearer.
constexpr int C_iSmallCount = 20000;
inline std::vector<std::array<GrVertex, 3>> fn_v_SmallTriangles() {
  std::vector<std::array<GrVertex, 3>> v(C_iSmallCount);
  for (int i = 0; i < C_iSmallCount; ++i) {
    const float x = (float)((i * 7) % 630) + 0.3f, y = (float)((i * 7 / 630 * 7) % 470) + 0.6f;
    const float q = 0.01f + 0.4f * (float)(C_iSmallCount - i) / C_iSmallCount;
    v[(size_t)i] = {fn_stV(x, y, q, x, y, 50), fn_stV(x + 6.3f, y, q, x + 6, y, 150),
                    fn_stV(x, y + 6.3f, q, x, y + 6, 250)};
  }
  return v;
}

inline void fn_vSmallFrame(const std::vector<std::array<GrVertex, 3>> &v) {
  grBufferClear(0, 0, 0xFFFF);
  for (const auto &t : v) grDrawTriangle(&t[0], &t[1], &t[2]);
  BRD_fn_vFlush();
}

} // namespace brdscene
