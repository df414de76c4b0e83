// Reference frames: the benchmark's frames and a sweep of states over triangles of every
// size give exactly the pixels and depths recorded, with one and with several threads.
// A frame that differs is written as PNG (colour and depth) into the test folder.
#include "bench/board_scenes.h"
#include "board_fixture.h"
#include "platform/board/board_internal.h"

#include <cstring>
#include <limits>
#include <memory>
#include <string>

using namespace brdtest;

namespace {

// Random numbers that depend on the seed alone. The reference hashes rest on this sequence, so an
// added, removed or moved call changes every value after it and with it the recorded frame.
struct stLcg {
  uint32_t ul;
  int fn_iNext() {
    // The unsigned product wraps at 32 bits, as the generator needs. Bits 16 to 30 are returned,
    // 0..32767: seed 4242 gives 910374157 and so 13891.
    ul = ul * 214013u + 2531011u;
    return (int)((ul >> 16) & 0x7FFF);
  }
  // Uses up one number; 0 gives a and 32767 gives b, so both ends can occur.
  float fn_fRange(float a, float b) { return a + (b - a) * (float)fn_iNext() / 32767.0f; }
};

// States the span functions specialise on, and the ones they leave to the general path.
void fn_vSweepState(int k) {
  // Each setting follows k by its own divisor, so the settings drift against each other and meet
  // in many combinations as k runs from 0 to 149.
  grTexFilterMode(GR_TMU0, k & 1, k & 1);
  grTexClampMode(GR_TMU0, k % 3 == 0, k % 5 == 0);
  grFogMode(k % 4 < 2 ? GR_FOG_WITH_TABLE : GR_FOG_DISABLE);
  // The bias comparison wins where both conditions hold: k = 13 leaves 4 by 9 and 6 by 7, and gets
  // it.
  grDepthBufferMode(k % 9 == 4 ? GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS
                               : (k % 7 == 6 ? GR_DEPTHBUFFER_DISABLE : GR_DEPTHBUFFER_WBUFFER));
  grDepthBufferFunction(k % 8 == 3 ? GR_CMP_GEQUAL : (k % 8 == 5 ? GR_CMP_ALWAYS : GR_CMP_LESS));
  grDepthMask(k % 6 != 2);
  grDepthBiasLevel((FxI16)(k % 5 == 1 ? 40 : 0));
  grChromakeyMode(k % 4 == 3);
  grChromakeyValue(0x000000);
  guAlphaSource(k % 10 == 7 ? GR_ALPHASOURCE_CC_ALPHA : GR_ALPHASOURCE_ITERATED_ALPHA);
  // Each row holds the arguments of grColorCombine in order: function, factor, local, other,
  // invert. A new row also needs the divisor 8 below changed, which gives other k other rows and
  // so a new reference hash.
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
  // Dividing by 3 first keeps a blend for three states in a row, out of step with the combine
  // rows: k = 7 takes row 2, k = 10 row 3.
  const int *q = a_iBlend[(k / 3) % 4];
  grAlphaBlendFunction(q[0], q[1], GR_BLEND_ZERO, GR_BLEND_ZERO);
  grConstantColorValue(0x80C04020u + (uint32_t)k * 0x01030507u);
  // The hint tells the board that the texture unit's oow differs from the vertex's. It matters
  // because fn_vSweepFrame halves that oow for every third triangle.
  grHints(GR_HINT_STWHINT, k % 11 == 10 ? GR_STWHINT_W_DIFF_TMU0 : 0);
}

// Triangles from 1 to 60 pixels across (half of them under 8), with Gouraud values that
// run past 0..255 now and then, over a sweep of states and texture formats.
void fn_vSweepFrame() {
  stLcg g{4242};
  // Sized for 64x32 texels of two bytes, as RGB_565 needs; the two 8-bit formats use only the
  // first 2048 bytes.
  std::vector<uint8_t> v_ucTex(64 * 32 * 2);
  for (auto &t : v_ucTex) t = (uint8_t)g.fn_iNext();
  std::array<uint32_t, 256> a_ulPal;
  for (auto &e : a_ulPal) e = ((uint32_t)g.fn_iNext() << 9 ^ (uint32_t)g.fn_iNext()) & 0xFFFFFF;
  // Black equals the chroma-key value fn_vSweepState sets, so palette index 0 gives texels for the
  // key to reject.
  a_ulPal[0] = 0;
  grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, a_ulPal.data());
  std::array<GrFog_t, 64> a_ucFog;
  // Rises unevenly, with steps back: entry 1 is 10, entry 2 is 6. The largest, entry 63, is 189 +
  // 35 = 224 and still fits a byte.
  for (int i = 0; i < 64; ++i) a_ucFog[i] = (GrFog_t)(i * 3 + (i & 5) * 7);
  grFogTable(a_ucFog.data());
  grFogColorValue(0x40A020);
  grBufferClear(0x202020, 0, 0xFFFF);
  static const GrTextureFormat_t a_eFmt[] = {GR_TEXFMT_P_8, GR_TEXFMT_INTENSITY_8, GR_TEXFMT_RGB_565};
  for (int i = 0; i < 6000; ++i) {
    if (i % 40 == 0) {
      // Every load goes to address 0, over the texture of the 40 triangles before, so draws
      // already issued have to keep the texels they were issued with.
      fn_stLoadTexture(0, GR_LOD_64, GR_ASPECT_2x1, a_eFmt[(i / 40) % 3], v_ucTex.data());
      fn_vSweepState(i / 40);
    }
    // sz is the reach to either side of the centre, so a triangle spans up to twice as much: 8
    // pixels for odd i, 60 for even.
    const float sz = i % 2 ? g.fn_fRange(0.5f, 4) : g.fn_fRange(1, 30);
    const float cx = g.fn_fRange(-10, 650), cy = g.fn_fRange(-10, 490);
    GrVertex v[3];
    for (auto &p : v) {
      const float fBig = i % 17 == 0 ? 400.0f : 255.0f; // values beyond the colour range
      p = fn_stV(cx + g.fn_fRange(-sz, sz), cy + g.fn_fRange(-sz, sz), g.fn_fRange(-20, fBig), g.fn_fRange(0, 255),
                 g.fn_fRange(0, fBig), g.fn_fRange(0, 255), g.fn_fRange(0.0005f, 0.9f));
      p.tmuvtx[0].sow = g.fn_fRange(-300, 600) * p.oow;
      p.tmuvtx[0].tow = g.fn_fRange(-300, 600) * p.oow;
      // A halved oow doubles the coordinate after the division, but only in states that read the
      // texture unit's own value.
      p.tmuvtx[0].oow = p.oow * (i % 3 ? 1.0f : 0.5f);
    }
    grDrawTriangle(&v[0], &v[1], &v[2]);
  }
  grDepthBiasLevel(0);
  // Finishes queued drawing before the caller hashes the buffers.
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
  // Called six times in one window with no reset in between, so it has to load and set all that
  // its frame depends on.
  void (*p_fnDraw)();
  uint64_t ullColour, ullDepth; // reference hashes of the whole back and depth buffers
};

// The two fill frames share a depth hash: blending changes their colours, not their depths. The
// names become test and file names, so they must be unique and hold only letters, digits and
// underscores.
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
    // Without wide paths both rounds run the baseline and are named so; the second then overwrites
    // any PNG of the first.
    const std::string szPath = bWide && brd::fn_bWidePaths() ? "wide" : "baseline";
    for (int iThreads : {1, 3, 8}) {
      BRD_fn_vSetThreadCount(iThreads);
      c.p_fnDraw();
      const uint64_t ullColour = BRD_fn_ullHashRegion(BRD_eBufferBack, 0, 0, 640, 480);
      const uint64_t ullDepth = BRD_fn_ullHashRegion(BRD_eBufferDepth, 0, 0, 640, 480);
      EXPECT_EQ(ullColour, c.ullColour) << c.szName << ", " << szPath << ", " << iThreads << " threads";
      EXPECT_EQ(ullDepth, c.ullDepth) << c.szName << ", " << szPath << ", " << iThreads << " threads";
      // The checks above do not stop the test, so each failing run leaves its own pair of files,
      // such as board_frame_state_sweep_wide_3.png and its _depth twin.
      if (ullColour != c.ullColour || ullDepth != c.ullDepth) {
        const std::string szBase =
            ::testing::TempDir() + "board_frame_" + c.szName + "_" + szPath + "_" + std::to_string(iThreads);
        EXPECT_TRUE(BRD_fn_bWritePng(BRD_eBufferBack, (szBase + ".png").c_str()));
        EXPECT_TRUE(BRD_fn_bWritePng(BRD_eBufferDepth, (szBase + "_depth.png").c_str()));
        ADD_FAILURE() << "actual frame written to " << szBase << ".png";
      }
    }
  }
  // Both settings outlast the test object, so they are put back for the tests that follow.
  brd::fn_vSetWidePaths(true);
  BRD_fn_vSetThreadCount(1);
}

INSTANTIATE_TEST_SUITE_P(Table, FrameTest, ::testing::ValuesIn(g_a_stFrames),
                         [](const auto &info) { return std::string(info.param.szName); });

// The wide set-up makes, bit for bit, the triangle the baseline makes: positions from
// sub-pixel to far off screen (and infinite or NaN), either winding, slivers with steep
// colours, colours past 0..255 and at its ends, NaN attributes, every combination of the
// values a state reads, under several clip windows.
TEST(BoardSetUpTest, TheWideSetUpMakesTheBaselinesTriangleBitForBit) {
  brd::fn_vSetWidePaths(true);
  if (!brd::fn_bWidePaths()) GTEST_SKIP() << "no wide paths on this processor";
  auto p_c = std::make_unique<brd::stCompiled>();
  stLcg g{99};
  const float fInf = std::numeric_limits<float>::infinity(), fNan = std::numeric_limits<float>::quiet_NaN();
  int iDrawn = 0, iInRange = 0, iEdges32 = 0, iChecked = 0;
  for (int i = 0; i < 40000; ++i) {
    // Flags, clip window and kind change at different rates, so each combination comes round once
    // in 32 * 3 * 8 = 768 triangles, over 50 times in all. Triangle 100 has only the third flag
    // set, the full window and kind 1.
    const int iNeeds = i % 32;
    p_c->needs = {(iNeeds & 1) != 0, (iNeeds & 2) != 0, (iNeeds & 4) != 0, (iNeeds & 8) != 0, (iNeeds & 16) != 0};
    const int iClip = (i / 32) % 3;
    p_c->st.lClipMinX = iClip == 1 ? 100 : 0;
    p_c->st.lClipMinY = iClip == 1 ? 50 : 0;
    p_c->st.lClipMaxX = iClip == 2 ? 320 : brd::C_lW;
    p_c->st.lClipMaxY = iClip == 2 ? 200 : brd::C_lH;
    const int iKind = (i / 96) % 8;
    const float sz = iKind == 0 ? g.fn_fRange(0.01f, 2) : (iKind == 1 ? g.fn_fRange(100, 5000) : g.fn_fRange(1, 20));
    const float cx = iKind == 2 ? g.fn_fRange(-3.0e6f, 3.0e6f) : g.fn_fRange(-50, 700);
    const float cy = iKind == 2 ? g.fn_fRange(-3.0e6f, 3.0e6f) : g.fn_fRange(-50, 530);
    GrVertex a_v[3];
    for (int k = 0; k < 3; ++k) {
      GrVertex &v = a_v[k];
      v = {};
      v.x = cx + g.fn_fRange(-sz, sz);
      v.y = cy + g.fn_fRange(-sz, sz);
      if (iKind == 3 && k == 2) v.y = a_v[0].y + g.fn_fRange(-0.05f, 0.05f); // slivers, steep planes
      const float fTop = iKind == 4 ? 400.0f : 255.0f;
      // A quarter of the values sit exactly on the end of the range, where a wrong comparison
      // would show; only kind 4 goes beyond it.
      v.r = g.fn_iNext() % 4 == 0 ? 255.0f : g.fn_fRange(iKind == 4 ? -30.0f : 0.0f, fTop);
      v.g = g.fn_iNext() % 4 == 0 ? 0.0f : g.fn_fRange(0, fTop);
      v.b = g.fn_fRange(0, 255);
      v.a = g.fn_iNext() % 3 == 0 ? 255.0f : g.fn_fRange(0, 255);
      v.oow = g.fn_fRange(0.0005f, 1.5f);
      v.tmuvtx[0].sow = g.fn_fRange(-300, 600) * v.oow;
      v.tmuvtx[0].tow = g.fn_fRange(-300, 600) * v.oow;
      v.tmuvtx[0].oow = v.oow * 0.5f;
      v.z = v.ooz = fNan; // never read
    }
    if (iKind == 5) a_v[i % 3].x = i % 2 ? fInf : -fInf;
    // Kind 6 puts a NaN in a position, a colour or a texture coordinate in turn, and leaves every
    // fourth triangle whole.
    if (iKind == 6 && i % 4 == 0) a_v[i % 3].y = fNan;
    if (iKind == 6 && i % 4 == 1) a_v[i % 3].r = fNan;
    if (iKind == 6 && i % 4 == 2) a_v[i % 3].tmuvtx[0].sow = fNan;
    if (iKind == 7 && i % 2 == 0) a_v[2] = a_v[0]; // no area
    brd::stTriangle tWide, tBase;
    // The two fills differ, so a field that either set-up leaves unwritten shows up as a mismatch
    // instead of passing by chance.
    std::memset(&tWide, 0xA5, sizeof tWide);
    std::memset(&tBase, 0x5A, sizeof tBase);
    brd::fn_vSetWidePaths(true);
    const bool bWide = brd::fn_bSetupTriangle(*p_c, &a_v[0], &a_v[1], &a_v[2], &tWide);
    brd::fn_vSetWidePaths(false);
    const bool bBase = brd::fn_bSetupTriangle(*p_c, &a_v[0], &a_v[1], &a_v[2], &tBase);
    brd::fn_vSetWidePaths(true);
    // Stops the test at once, because with different answers only one of the two triangles would
    // be there to compare.
    ASSERT_EQ(bWide, bBase) << "triangle " << i;
    if (!bBase) continue;
    ++iDrawn;
    iInRange += tBase.bColourInRange;
    iEdges32 += tBase.bEdges32;
    const std::string szAt = "triangle " + std::to_string(i);
    EXPECT_EQ(tWide.lMinX, tBase.lMinX) << szAt;
    EXPECT_EQ(tWide.lMaxX, tBase.lMaxX) << szAt;
    EXPECT_EQ(tWide.lMinY, tBase.lMinY) << szAt;
    EXPECT_EQ(tWide.lMaxY, tBase.lMaxY) << szAt;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(tWide.a_llA[k], tBase.a_llA[k]) << szAt << " edge " << k;
      EXPECT_EQ(tWide.a_llB[k], tBase.a_llB[k]) << szAt << " edge " << k;
      EXPECT_EQ(tWide.a_llC[k], tBase.a_llC[k]) << szAt << " edge " << k;
      EXPECT_EQ(tWide.a_llBias[k], tBase.a_llBias[k]) << szAt << " edge " << k;
    }
    // Colour planes are integers and compare by value. The floating-point planes compare as bytes,
    // since a NaN never equals itself and 0.0 would pass for -0.0.
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(tWide.a_llC0[k], tBase.a_llC0[k]) << szAt << " colour " << k;
      EXPECT_EQ(tWide.a_llCx[k], tBase.a_llCx[k]) << szAt << " colour " << k;
      EXPECT_EQ(tWide.a_llCy[k], tBase.a_llCy[k]) << szAt << " colour " << k;
      // Bit for bit, NaN included.
      EXPECT_EQ(std::memcmp(&tWide.a_dF0[k], &tBase.a_dF0[k], sizeof(double)), 0) << szAt << " plane " << k;
      EXPECT_EQ(std::memcmp(&tWide.a_fFx[k], &tBase.a_fFx[k], sizeof(float)), 0) << szAt << " plane " << k;
      EXPECT_EQ(std::memcmp(&tWide.a_fFy[k], &tBase.a_fFy[k], sizeof(float)), 0) << szAt << " plane " << k;
    }
    EXPECT_EQ(tWide.bColourInRange, tBase.bColourInRange) << szAt;
    EXPECT_EQ(tWide.bEdges32, tBase.bEdges32) << szAt;
    // Leaves after the first differing triangle, once all its fields are reported, rather than
    // repeating the failure thousands of times.
    if (HasFailure()) break;
    ++iChecked;
  }
  // The table reaches both sides of each decision the set-up makes.
  EXPECT_GT(iDrawn, 15000);
  // Guards the test itself: if changed ranges made nearly all triangles fall on one side of a
  // decision, the comparisons above would still pass but prove little.
  EXPECT_GT(iInRange, 5000);
  EXPECT_LT(iInRange, iDrawn - 1000);
  EXPECT_GT(iEdges32, 5000);
  EXPECT_LT(iEdges32, iDrawn - 1000);
  EXPECT_EQ(iChecked, iDrawn);
}

} // namespace
