// Reference frames: the benchmark's frames and a sweep of states over triangles of every
// size give exactly the pixels and depths recorded, with one and with several threads.
// A frame that differs is written as PNG (colour and depth) into the test folder.
#include "bench/board_scenes.h"
#include "board_fixture.h"
#include "platform/board/board_internal.h"

#include <string>

using namespace brdtest;

namespace {

struct stLcg {
  uint32_t ul;
  int fn_iNext() {
    ul = ul * 214013u + 2531011u;
    return (int)((ul >> 16) & 0x7FFF);
  }
  float fn_fRange(float a, float b) { return a + (b - a) * (float)fn_iNext() / 32767.0f; }
};

// States the span functions specialise on, and the ones they leave to the general path.
void fn_vSweepState(int k) {
  grTexFilterMode(GR_TMU0, k & 1, k & 1);
  grTexClampMode(GR_TMU0, k % 3 == 0, k % 5 == 0);
  grFogMode(k % 4 < 2 ? GR_FOG_WITH_TABLE : GR_FOG_DISABLE);
  grDepthBufferMode(k % 9 == 4 ? GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS
                               : (k % 7 == 6 ? GR_DEPTHBUFFER_DISABLE : GR_DEPTHBUFFER_WBUFFER));
  grDepthBufferFunction(k % 8 == 3 ? GR_CMP_GEQUAL : (k % 8 == 5 ? GR_CMP_ALWAYS : GR_CMP_LESS));
  grDepthMask(k % 6 != 2);
  grDepthBiasLevel((FxI16)(k % 5 == 1 ? 40 : 0));
  grChromakeyMode(k % 4 == 3);
  grChromakeyValue(0x000000);
  guAlphaSource(k % 10 == 7 ? GR_ALPHASOURCE_CC_ALPHA : GR_ALPHASOURCE_ITERATED_ALPHA);
  static const int a_iCombine[][5] = {
      {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, 0},
      {GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
       GR_COMBINE_OTHER_TEXTURE, 0},
      {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE,
       0},
      {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_ITERATED, 0},
      {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_ITERATED, 0},
      {GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL, GR_COMBINE_FACTOR_TEXTURE_ALPHA,
       GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, 0},
      {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, 1},
      {GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA, GR_COMBINE_FACTOR_ONE_MINUS_LOCAL_ALPHA, GR_COMBINE_LOCAL_DEPTH,
       GR_COMBINE_OTHER_ITERATED, 0},
  };
  const int *p = a_iCombine[k % 8];
  grColorCombine(p[0], p[1], p[2], p[3], p[4]);
  static const int a_iBlend[][2] = {{GR_BLEND_ONE, GR_BLEND_ZERO},
                                    {GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA},
                                    {GR_BLEND_ONE, GR_BLEND_ONE},
                                    {GR_BLEND_SRC_COLOR, GR_BLEND_ONE_MINUS_SRC_ALPHA}};
  const int *q = a_iBlend[(k / 3) % 4];
  grAlphaBlendFunction(q[0], q[1], GR_BLEND_ZERO, GR_BLEND_ZERO);
  grConstantColorValue(0x80C04020u + (uint32_t)k * 0x01030507u);
  grHints(GR_HINT_STWHINT, k % 11 == 10 ? GR_STWHINT_W_DIFF_TMU0 : 0);
}

// Triangles from 1 to 60 pixels across (half of them under 8), with Gouraud values that
// run past 0..255 now and then, over a sweep of states and texture formats.
void fn_vSweepFrame() {
  stLcg g{4242};
  std::vector<uint8_t> v_ucTex(64 * 32 * 2);
  for (auto &t : v_ucTex) t = (uint8_t)g.fn_iNext();
  std::array<uint32_t, 256> a_ulPal;
  for (auto &e : a_ulPal) e = ((uint32_t)g.fn_iNext() << 9 ^ (uint32_t)g.fn_iNext()) & 0xFFFFFF;
  a_ulPal[0] = 0;
  grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, a_ulPal.data());
  std::array<GrFog_t, 64> a_ucFog;
  for (int i = 0; i < 64; ++i) a_ucFog[i] = (GrFog_t)(i * 3 + (i & 5) * 7);
  grFogTable(a_ucFog.data());
  grFogColorValue(0x40A020);
  grBufferClear(0x202020, 0, 0xFFFF);
  static const GrTextureFormat_t a_eFmt[] = {GR_TEXFMT_P_8, GR_TEXFMT_INTENSITY_8, GR_TEXFMT_RGB_565};
  for (int i = 0; i < 6000; ++i) {
    if (i % 40 == 0) {
      fn_stLoadTexture(0, GR_LOD_64, GR_ASPECT_2x1, a_eFmt[(i / 40) % 3], v_ucTex.data());
      fn_vSweepState(i / 40);
    }
    const float sz = i % 2 ? g.fn_fRange(0.5f, 4) : g.fn_fRange(1, 30);
    const float cx = g.fn_fRange(-10, 650), cy = g.fn_fRange(-10, 490);
    GrVertex v[3];
    for (auto &p : v) {
      const float fBig = i % 17 == 0 ? 400.0f : 255.0f; // values beyond the colour range
      p = fn_stV(cx + g.fn_fRange(-sz, sz), cy + g.fn_fRange(-sz, sz), g.fn_fRange(-20, fBig), g.fn_fRange(0, 255),
                 g.fn_fRange(0, fBig), g.fn_fRange(0, 255), g.fn_fRange(0.0005f, 0.9f));
      p.tmuvtx[0].sow = g.fn_fRange(-300, 600) * p.oow;
      p.tmuvtx[0].tow = g.fn_fRange(-300, 600) * p.oow;
      p.tmuvtx[0].oow = p.oow * (i % 3 ? 1.0f : 0.5f);
    }
    grDrawTriangle(&v[0], &v[1], &v[2]);
  }
  grDepthBiasLevel(0);
  BRD_fn_vFlush();
}

void fn_vFillOpaque() {
  brdscene::fn_vLoadSceneData();
  brdscene::fn_vSceneState(false);
  brdscene::fn_vFillFrame();
}
void fn_vFillBlended() {
  brdscene::fn_vLoadSceneData();
  brdscene::fn_vSceneState(true);
  brdscene::fn_vFillFrame();
}
void fn_vSmall() {
  brdscene::fn_vLoadSceneData();
  brdscene::fn_vSceneState(false);
  brdscene::fn_vSmallFrame(brdscene::fn_v_SmallTriangles());
}

struct stFrameCase {
  const char *szName;
  void (*p_fnDraw)();
  uint64_t ullColour, ullDepth; // reference hashes of the whole back and depth buffers
};

const stFrameCase g_a_stFrames[] = {
    {"fill_opaque", &fn_vFillOpaque, 0x95435c146930bfc9ull, 0x6a7960c068bdcd83ull},
    {"fill_blended", &fn_vFillBlended, 0xae3ae2c225cff214ull, 0x6a7960c068bdcd83ull},
    {"small_triangles", &fn_vSmall, 0x4c584a9f250eef98ull, 0x8a0260bb293df2a5ull},
    {"state_sweep", &fn_vSweepFrame, 0x05f2d29585984123ull, 0x62f1dd7f768cd31eull},
};

class FrameTest : public BoardTest, public ::testing::WithParamInterface<stFrameCase> {};

// Both the wide paths (where the processor has them) and the baseline paths alone.
TEST_P(FrameTest, MatchesItsReferenceWithAnyThreadCountOnEveryPath) {
  const stFrameCase &c = GetParam();
  for (bool bWide : {true, false}) {
    brd::fn_vSetWidePaths(bWide);
    const std::string szPath = bWide && brd::fn_bWidePaths() ? "wide" : "baseline";
    for (int iThreads : {1, 3, 8}) {
      BRD_fn_vSetThreadCount(iThreads);
      c.p_fnDraw();
      const uint64_t ullColour = BRD_fn_ullHashRegion(BRD_eBufferBack, 0, 0, 640, 480);
      const uint64_t ullDepth = BRD_fn_ullHashRegion(BRD_eBufferDepth, 0, 0, 640, 480);
      EXPECT_EQ(ullColour, c.ullColour) << c.szName << ", " << szPath << ", " << iThreads << " threads";
      EXPECT_EQ(ullDepth, c.ullDepth) << c.szName << ", " << szPath << ", " << iThreads << " threads";
      if (ullColour != c.ullColour || ullDepth != c.ullDepth) {
        const std::string szBase =
            ::testing::TempDir() + "board_frame_" + c.szName + "_" + szPath + "_" + std::to_string(iThreads);
        EXPECT_TRUE(BRD_fn_bWritePng(BRD_eBufferBack, (szBase + ".png").c_str()));
        EXPECT_TRUE(BRD_fn_bWritePng(BRD_eBufferDepth, (szBase + "_depth.png").c_str()));
        ADD_FAILURE() << "actual frame written to " << szBase << ".png";
      }
    }
  }
  brd::fn_vSetWidePaths(true);
  BRD_fn_vSetThreadCount(1);
}

INSTANTIATE_TEST_SUITE_P(Table, FrameTest, ::testing::ValuesIn(g_a_stFrames),
                         [](const auto &info) { return std::string(info.param.szName); });

} // namespace
