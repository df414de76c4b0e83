// Banded rasterisation: the same calls give the same buffers whatever the thread count.
#include "board_fixture.h"
#include "platform/board/board_internal.h"

#include <array>
#include <cstdlib>

using namespace brdtest;

namespace {

// The standard generator, so the scene is the same on every run.
struct stLcg {
  uint32_t ul = 12345;
  int fn_iNext() {
    ul = ul * 214013u + 2531011u;
    return (int)((ul >> 16) & 0x7FFF);
  }
  float fn_fRange(float a, float b) { return a + (b - a) * (float)fn_iNext() / 32767.0f; }
};

uint64_t fn_ullRenderScene(uint32_t ulSeed = 12345) {
  stLcg g;
  g.ul = ulSeed;
  std::array<uint8_t, 64 * 64> a_ucTex;
  for (size_t i = 0; i < a_ucTex.size(); ++i) a_ucTex[i] = (uint8_t)g.fn_iNext();
  std::array<uint32_t, 256> a_ulPal;
  for (auto &e : a_ulPal) e = (uint32_t)g.fn_iNext() << 9 ^ (uint32_t)g.fn_iNext();
  grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, a_ulPal.data());
  fn_stLoadTexture(0, GR_LOD_64, GR_ASPECT_1x1, GR_TEXFMT_P_8, a_ucTex.data());
  std::array<GrFog_t, 64> a_ucFog;
  for (int i = 0; i < 64; ++i) a_ucFog[i] = (GrFog_t)(i * 4);
  grFogTable(a_ucFog.data());
  grFogColorValue(0x708090);
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthMask(FXTRUE);
  grBufferClear(0x202020, 0, 0xFFFF);
  for (int i = 0; i < 600; ++i) {
    // State changes between draws, as a frame does.
    const int k = i % 6;
    grDepthBufferFunction(k == 5 ? GR_CMP_ALWAYS : GR_CMP_LESS);
    grFogMode(k < 3 ? GR_FOG_WITH_TABLE : GR_FOG_DISABLE);
    grTexFilterMode(GR_TMU0, k & 1, k & 1);
    if (k == 2) grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ZERO, GR_BLEND_ZERO);
    else grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
    if (k == 4) grColorCombine(4, 3, 0, 2, 0);
    else grColorCombine(4, 3, 0, 1, 0);
    grConstantColorValue((uint32_t)g.fn_iNext() * 511u);
    if (i == 300) { // a palette change half-way must only affect later draws
      a_ulPal[7] = 0xFFFFFF;
      grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, a_ulPal.data());
    }
    GrVertex v[3];
    const float cx = g.fn_fRange(-40, 680), cy = g.fn_fRange(-40, 520), sz = g.fn_fRange(2, i % 10 ? 40 : 300);
    for (auto &p : v) {
      p = fn_stV(cx + g.fn_fRange(-sz, sz), cy + g.fn_fRange(-sz, sz), g.fn_fRange(0, 255), g.fn_fRange(0, 255),
                 g.fn_fRange(0, 255), g.fn_fRange(0, 255), g.fn_fRange(0.0005f, 0.5f));
      p.tmuvtx[0].sow = g.fn_fRange(-300, 600) * p.oow;
      p.tmuvtx[0].tow = g.fn_fRange(-300, 600) * p.oow;
    }
    if (i % 50 == 49) grDrawLine(&v[0], &v[1]);
    else grDrawTriangle(&v[0], &v[1], &v[2]);
    if (i == 450) grBufferClear(0x0000FF, 0, 0xFFFF); // a queued clear (clipped) between draws
    if (i == 440) grClipWindow(100, 100, 500, 400);
  }
  grClipWindow(0, 0, 640, 480);
  return BRD_fn_ullHashRegion(BRD_eBufferBack, 0, 0, 640, 480) * 31 +
         BRD_fn_ullHashRegion(BRD_eBufferDepth, 0, 0, 640, 480);
}

TEST_F(BoardTest, SameSceneWithOneAndManyThreads) {
  BRD_fn_vSetThreadCount(1);
  EXPECT_EQ(BRD_fn_iGetThreadCount(), 1);
  const uint64_t ullOne = fn_ullRenderScene();
  for (int iThreads : {8, 3}) {
    BRD_fn_vSetThreadCount(iThreads);
    EXPECT_EQ(BRD_fn_iGetThreadCount(), iThreads);
    EXPECT_EQ(fn_ullRenderScene(), ullOne) << iThreads << " threads";
  }
  // The hash tells scenes apart.
  EXPECT_NE(fn_ullRenderScene(777), ullOne);
}

// Flat-topped and flat-bottomed triangles whose flat side lies within a snapping step of
// a row centre next to a band boundary or a band's middle (where a shared band's halves
// meet), or up to a row and a half on either side: the rows a queued triangle goes to,
// and those of a shared band's half it is set up for, must include every row its set-up
// draws, or a row goes missing with threads.
uint64_t fn_ullRenderBandEdges() {
  grBufferClear(0, 0, 0xFFFF);
  const float a_fOffset[] = {-1.0f, -0.5f, -1.0f / 32, -1.0f / 64, 0.0f, 1.0f / 64, 1.0f / 32, 3.0f / 64, 0.5f, 1.0f};
  constexpr int C_iHalf = brd::C_lBandRows / 2;
  float x = 2;
  for (float fOffset : a_fOffset)
    for (int iEdge = C_iHalf; iEdge < 480; iEdge += C_iHalf, x = x < 600 ? x + 13 : 2) {
      const float y = (float)iEdge - 0.5f + fOffset; // a centre of a row next to the boundary
      GrVertex a = fn_stV(x, y, 255, 0, 0), b = fn_stV(x + 9, y, 0, 255, 0), c = fn_stV(x + 4, y + 5, 0, 0, 255);
      grDrawTriangle(&a, &b, &c); // flat top
      a = fn_stV(x, y, 255, 255, 0), b = fn_stV(x + 9, y, 0, 255, 255), c = fn_stV(x + 4, y - 5, 255, 0, 255);
      grDrawTriangle(&a, &b, &c); // flat bottom
    }
  return BRD_fn_ullHashRegion(BRD_eBufferBack, 0, 0, 640, 480);
}

TEST_F(BoardTest, TrianglesAtBandBoundariesKeepTheirRowsWithAnyThreadCount) {
  grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE,
                 FXFALSE);
  BRD_fn_vSetThreadCount(1);
  grBufferClear(0, 0, 0xFFFF);
  const uint64_t ullEmpty = BRD_fn_ullHashRegion(BRD_eBufferBack, 0, 0, 640, 480);
  const uint64_t ullOne = fn_ullRenderBandEdges();
  EXPECT_NE(ullOne, ullEmpty);
  for (int iThreads : {2, 3, 8}) {
    BRD_fn_vSetThreadCount(iThreads);
    EXPECT_EQ(fn_ullRenderBandEdges(), ullOne) << iThreads << " threads";
  }
  BRD_fn_vSetThreadCount(1);
}

// Each band's worker sets up its own part of a triangle that reaches several bands, from
// a record whose place the next frame uses again: a frame drawn after another must draw
// its own triangles, and a triangle with nothing to draw draws nothing in any band.
uint64_t fn_ullRenderDegenerate() {
  grBufferClear(0, 0, 0xFFFF);
  for (int i = 0; i < 40; ++i) {
    const float x = 10.0f + 15.0f * (float)i, y = 3.0f + 11.0f * (float)(i % 7);
    GrVertex a = fn_stV(x, y, 255, 0, 0), b = fn_stV(x + 3, y + 30, 0, 255, 0), c = fn_stV(x + 6, y + 60, 0, 0, 255);
    grDrawTriangle(&a, &b, &c); // a line's worth: no area
    c = fn_stV(x + 9, y + 50, 0, 0, 255);
    grDrawTriangle(&a, &b, &c);
  }
  return BRD_fn_ullHashRegion(BRD_eBufferBack, 0, 0, 640, 480);
}

TEST_F(BoardTest, TrianglesOverSeveralBandsBelongToTheirFrame) {
  BRD_fn_vSetThreadCount(1);
  const uint64_t ullFirst = fn_ullRenderScene(1), ullSecond = fn_ullRenderScene(2);
  const uint64_t ullDegenerate = fn_ullRenderDegenerate();
  EXPECT_NE(ullFirst, ullSecond);
  for (int iThreads : {3, 8}) {
    BRD_fn_vSetThreadCount(iThreads);
    for (int iFrame = 0; iFrame < 3; ++iFrame) {
      EXPECT_EQ(fn_ullRenderScene(1), ullFirst) << iThreads << " threads";
      EXPECT_EQ(fn_ullRenderScene(2), ullSecond) << iThreads << " threads";
      EXPECT_EQ(fn_ullRenderDegenerate(), ullDegenerate) << iThreads << " threads";
    }
  }
  BRD_fn_vSetThreadCount(1);
}

// Thousands of commands for the same band between flushes: its list runs over several
// blocks and is handed to the workers batch by batch, and each command must still be
// drawn once, in order. Later triangles overlap earlier ones with blending, so a command
// lost, repeated or run out of order changes the hash.
uint64_t fn_ullRenderCrowdedBand() {
  grBufferClear(0, 0, 0xFFFF);
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ZERO, GR_BLEND_ZERO);
  constexpr float C_fBand = brd::C_lBandRows; // the second band's first row
  stLcg g;
  for (int i = 0; i < 5000; ++i) {
    const float x = g.fn_fRange(0, 600), y = g.fn_fRange(C_fBand + 1, C_fBand + 10); // within the second band
    const float fShade = (float)(i % 251);
    GrVertex a = fn_stV(x, y, fShade, 255 - fShade, 40, 100), b = fn_stV(x + 30, y + 2, fShade, 0, 200, 100),
             c = fn_stV(x + 9, y + 5, 255, fShade, 0, 100);
    grDrawTriangle(&a, &b, &c);
    if (i % 7 == 0) { // now and then one over three bands
      GrVertex d = fn_stV(x, 5, 255, 255, 255, 60), e = fn_stV(x + 12, 2 * C_fBand + 8, 0, 0, 0, 60);
      grDrawTriangle(&a, &d, &e);
    }
  }
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
  return BRD_fn_ullHashRegion(BRD_eBufferBack, 0, 0, 640, 4 * brd::C_lBandRows);
}

// The crowded band drawn by one thread, its state set up first.
uint64_t fn_ullCrowdedBandAlone() {
  grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE,
                 FXFALSE);
  guAlphaSource(GR_ALPHASOURCE_ITERATED_ALPHA);
  BRD_fn_vSetThreadCount(1);
  return fn_ullRenderCrowdedBand();
}

TEST_F(BoardTest, ACrowdedBandDrawsEveryCommandOnceInOrder) {
  const uint64_t ullOne = fn_ullCrowdedBandAlone();
  for (int iThreads : {2, 8}) {
    BRD_fn_vSetThreadCount(iThreads);
    for (int iFrame = 0; iFrame < 2; ++iFrame) EXPECT_EQ(fn_ullRenderCrowdedBand(), ullOne) << iThreads << " threads";
  }
  BRD_fn_vSetThreadCount(1);
}

// With a share asked for at any backlog, idle workers draw half the rows of bands that
// others hold, again and again: every command must still reach every row once, in
// order (the crowded band blends each triangle over the ones before).
TEST_F(BoardTest, BandsDrawnByTwoWorkersSideBySideKeepEachRowsOrder) {
  const uint64_t ullCrowded = fn_ullCrowdedBandAlone();
  brd::fn_vQueueSetShareBacklog(1);
  const uint64_t ullShares = brd::fn_ullQueueShares();
  for (int iThreads : {2, 3, 8}) {
    BRD_fn_vSetThreadCount(iThreads);
    for (int iFrame = 0; iFrame < 3; ++iFrame)
      EXPECT_EQ(fn_ullRenderCrowdedBand(), ullCrowded) << iThreads << " threads";
  }
  BRD_fn_vSetThreadCount(1);
  const uint64_t ullScene = fn_ullRenderScene();
  const uint64_t ullEdges = fn_ullRenderBandEdges();
  for (int iThreads : {3, 8}) {
    BRD_fn_vSetThreadCount(iThreads);
    for (int iFrame = 0; iFrame < 3; ++iFrame) {
      EXPECT_EQ(fn_ullRenderScene(), ullScene) << iThreads << " threads";
      EXPECT_EQ(fn_ullRenderBandEdges(), ullEdges) << iThreads << " threads";
    }
  }
  EXPECT_GT(brd::fn_ullQueueShares(), ullShares) << "no band was shared";
  brd::fn_vQueueSetShareBacklog(brd::C_ulShareBacklog);
  BRD_fn_vSetThreadCount(1);
}

// A forked child (as a death test is) has none of the drawing threads: it leaves
// cleanly and draws the same scene alone.
TEST_F(BoardTest, AForkedChildExitsAndDrawsWithoutTheParentsThreads) {
  BRD_fn_vSetThreadCount(1);
  const uint64_t ullOne = fn_ullRenderScene();
  BRD_fn_vSetThreadCount(4);
  EXPECT_EQ(fn_ullRenderScene(), ullOne);
  EXPECT_EXIT(std::exit(7), testing::ExitedWithCode(7), "");
  EXPECT_EXIT(std::exit(fn_ullRenderScene() == ullOne ? 0 : 1), testing::ExitedWithCode(0), "");
  EXPECT_EQ(BRD_fn_iGetThreadCount(), 4); // the parent keeps its threads
  EXPECT_EQ(fn_ullRenderScene(), ullOne);
  BRD_fn_vSetThreadCount(1);
}

} // namespace

namespace {

// Count 0 follows the cores free; a fixed count stays through the swaps that recheck.
TEST_F(BoardTest, ThreadCountFollowsTheFreeCoresUnlessFixed) {
  BRD_fn_vSetThreadCount(1);
  const uint64_t ullOne = fn_ullRenderScene();
  BRD_fn_vSetThreadCount(0);
  const int iAuto = BRD_fn_iGetThreadCount();
  EXPECT_GE(iAuto, 1);
  EXPECT_LE(iAuto, 16);
  EXPECT_EQ(fn_ullRenderScene(), ullOne) << iAuto << " threads";
  BRD_fn_vSetThreadCount(3);
  for (int i = 0; i < 240; ++i) grBufferSwap(0);
  EXPECT_EQ(BRD_fn_iGetThreadCount(), 3);
  BRD_fn_vSetThreadCount(1);
}

} // namespace
