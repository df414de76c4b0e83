// The blend pairs with paths of their own, source alpha added (SRC_ALPHA, ONE), the
// destination times source alpha (ZERO, SRC_ALPHA) and the destination times one less the
// source colour (ZERO, ONE_MINUS_SRC_COLOR), give the pixels of the general blend of the
// same arithmetic: DST_ALPHA is a factor of one and ONE_MINUS_DST_ALPHA of zero on a board
// without an alpha buffer, so (SRC_ALPHA, DST_ALPHA), (ONE_MINUS_DST_ALPHA, SRC_ALPHA) and
// (ONE_MINUS_DST_ALPHA, ONE_MINUS_SRC_COLOR) take the general per-pixel blend to the same
// values. Large triangles, small
// ones (the eight-pixel paths) and slivers, on every path and with several threads.
#include "tests/platform/board/board_fixture.h"

#include "platform/board/board_internal.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace brdtest;

struct stPairCase {
  const char *szName;
  // 0 untextured; 1 a bilinear intensity texture times the iterated colour, with fog; 2 a
  // bilinear palette texture times the iterated alpha.
  int iTexture;
  GrAlphaBlendFnc_t eSrc, eDst;         // the pair with a path of its own
  GrAlphaBlendFnc_t eSrcSame, eDstSame; // the general pair of the same arithmetic
};

const stPairCase C_a_stPairs[] = {
    {"source_alpha_added", 1, GR_BLEND_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_SRC_ALPHA, GR_BLEND_DST_ALPHA},
    {"destination_times_source_alpha", 0, GR_BLEND_ZERO, GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_DST_ALPHA,
     GR_BLEND_SRC_ALPHA},
    {"destination_times_one_less_source_colour", 2, GR_BLEND_ZERO, GR_BLEND_ONE_MINUS_SRC_COLOR,
     GR_BLEND_ONE_MINUS_DST_ALPHA, GR_BLEND_ONE_MINUS_SRC_COLOR},
};

class BlendPairTest : public BoardTest, public ::testing::WithParamInterface<stPairCase> {};

std::vector<uint16_t> fn_a_uwFrame(const stPairCase &c, bool bSame) {
  // A varied background, opaque.
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
  grFogMode(GR_FOG_DISABLE);
  guColorCombineFunction(GR_COLORCOMBINE_ITRGB);
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthBufferFunction(GR_CMP_LESS);
  grDepthMask(FXTRUE);
  grBufferClear(0, 0, 0xFFFF);
  {
    GrVertex a = fn_stV(0, 0, 250, 10, 90, 255, 0.01f), b = fn_stV(640, 0, 20, 240, 30, 255, 0.01f);
    GrVertex d = fn_stV(640, 480, 120, 60, 250, 255, 0.01f), e = fn_stV(0, 480, 5, 130, 200, 255, 0.01f);
    grDrawTriangle(&a, &b, &d);
    grDrawTriangle(&a, &d, &e);
  }
  // The pair's state.
  grDepthMask(FXFALSE);
  guAlphaSource(GR_ALPHASOURCE_ITERATED_ALPHA);
  if (c.iTexture == 2) {
    std::array<uint8_t, 64 * 64> a_ucTex;
    std::array<uint32_t, 256> a_ulPal;
    uint32_t ul = 5;
    for (auto &t : a_ucTex) {
      ul = ul * 214013u + 2531011u;
      t = (uint8_t)(ul >> 16);
    }
    for (auto &p : a_ulPal) {
      ul = ul * 214013u + 2531011u;
      p = (ul >> 8) & 0xFFFFFF;
    }
    grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, a_ulPal.data());
    fn_stLoadTexture(0, GR_LOD_64, GR_ASPECT_1x1, GR_TEXFMT_P_8, a_ucTex.data());
    grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
    grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_CLAMP);
    // The texel times the iterated alpha; the general frame has it from the combine that
    // also subtracts and adds a local colour, here a constant black.
    grConstantColorValue(0xFF000000);
    if (bSame)
      grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL, GR_COMBINE_FACTOR_LOCAL_ALPHA,
                     GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    else
      grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
                     GR_COMBINE_OTHER_TEXTURE, FXFALSE);
  } else if (c.iTexture == 1) {
    std::array<uint8_t, 64 * 64> a_ucTex;
    uint32_t ul = 3;
    for (auto &t : a_ucTex) {
      ul = ul * 214013u + 2531011u;
      t = (uint8_t)(ul >> 16);
    }
    fn_stLoadTexture(0, GR_LOD_64, GR_ASPECT_1x1, GR_TEXFMT_INTENSITY_8, a_ucTex.data());
    grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
    grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    std::array<GrFog_t, 64> a_ucFog;
    for (int i = 0; i < 64; ++i) a_ucFog[i] = (GrFog_t)(i * 4);
    grFogTable(a_ucFog.data());
    grFogColorValue(0x406080);
    grFogMode(GR_FOG_WITH_TABLE);
  }
  grAlphaBlendFunction(bSame ? c.eSrcSame : c.eSrc, bSame ? c.eDstSame : c.eDst, GR_BLEND_ZERO, GR_BLEND_ZERO);
  auto fn_stAt = [](float x, float y, int i, float oow) {
    const float r = (float)((i * 37) % 256), g = (float)((i * 91) % 256), b = (float)((i * 53) % 256);
    const float a = (float)((i * 29) % 256);
    return fn_stV(x, y, r, g, b, a, oow, x * 0.7f * oow, y * 0.9f * oow);
  };
  // Large triangles (the spans), then small ones (the eight-pixel paths), then slivers.
  for (int i = 0; i < 6; ++i) {
    const float x = 40.0f + 90.0f * (float)i, y = 30.0f + 20.0f * (float)i;
    GrVertex a = fn_stAt(x, y, i, 0.02f), b = fn_stAt(x + 150, y + 10, i + 1, 0.05f),
             d = fn_stAt(x + 30, y + 200, i + 2, 0.03f);
    grDrawTriangle(&a, &b, &d);
  }
  for (int i = 0; i < 3000; ++i) {
    const float x = (float)((i * 13) % 620) + 0.3f, y = (float)((i * 13 / 620 * 9) % 460) + 0.6f;
    const float q = 0.01f + 0.5f * (float)(i % 97) / 97.0f;
    GrVertex a = fn_stAt(x, y, i, q), b = fn_stAt(x + 7.3f, y + 1.2f, i + 5, q), d = fn_stAt(x + 2, y + 8.1f, i + 9, q);
    grDrawTriangle(&a, &b, &d);
  }
  for (int i = 0; i < 40; ++i) {
    const float x = (float)(i * 15), y = (float)(i * 11 % 470);
    GrVertex a = fn_stAt(x, y, i, 0.04f), b = fn_stAt(x + 300, y + 0.4f, i + 3, 0.04f),
             d = fn_stAt(x + 2, y + 1.1f, i + 7, 0.04f);
    grDrawTriangle(&a, &b, &d);
  }
  BRD_fn_vFlush();
  const uint16_t *p = BRD_fn_p_uwBuffer(BRD_eBufferBack);
  return std::vector<uint16_t>(p, p + 640 * 480);
}

TEST_P(BlendPairTest, GivesTheGeneralBlendsPixelsOnEveryPath) {
  const stPairCase &c = GetParam();
  for (bool bWide : {true, false}) {
    brd::fn_vSetWidePaths(bWide);
    for (int iThreads : {1, 3}) {
      BRD_fn_vSetThreadCount(iThreads);
      const std::vector<uint16_t> a_uwPair = fn_a_uwFrame(c, false), a_uwSame = fn_a_uwFrame(c, true);
      size_t ulDiffer = 0, ulFirst = 0;
      for (size_t i = 0; i < a_uwPair.size(); ++i)
        if (a_uwPair[i] != a_uwSame[i] && ulDiffer++ == 0) ulFirst = i;
      EXPECT_EQ(ulDiffer, 0u) << c.szName << (bWide ? ", wide" : ", baseline") << ", " << iThreads
                              << " threads: first at x " << ulFirst % 640 << " y " << ulFirst / 640;
    }
  }
  brd::fn_vSetWidePaths(true);
  BRD_fn_vSetThreadCount(1);
}

INSTANTIATE_TEST_SUITE_P(Table, BlendPairTest, ::testing::ValuesIn(C_a_stPairs),
                         [](const auto &info) { return std::string(info.param.szName); });

} // namespace
