// Coverage: sample point at the pixel centre, top-left fill rule, either winding, clip
// window, one-pixel lines, and vertex slots the state does not read.
#include "board_fixture.h"

#include <cmath>
#include <limits>

using namespace brdtest;

namespace {

struct stCoverCase {
  const char *szName;
  float x0, y0, x1, y1;
  int iExpectX0, iExpectY0, iExpectX1, iExpectY1; // covered pixels, max exclusive
};

// Rectangles as two triangles: a pixel is covered when its centre (x + 0.5, y + 0.5) is
// inside; centres on a left or top edge are in, on a right or bottom edge out.
const stCoverCase g_a_stCover[] = {
    {"integer", 10, 10, 14, 13, 10, 10, 14, 13},
    {"centres_inside", 10.4f, 10.4f, 12.6f, 12.6f, 10, 10, 13, 13},
    {"centres_on_edges", 10.5f, 10.5f, 12.5f, 12.5f, 10, 10, 12, 12},
    {"just_past_centres", 10.5625f, 10.5625f, 12.5625f, 12.5625f, 11, 11, 13, 13},
    {"thin_misses_centres", 10.6f, 10.0f, 11.4f, 14.0f, 0, 0, 0, 0},
    {"clipped_by_screen", -20, -20, 3, 2, 0, 0, 3, 2},
    // Narrow triangles reaching far off screen: edge values within 32 bits, and beyond.
    {"tall_narrow", 10.5f, -50, 13.5f, 60, 10, 0, 13, 20},
    {"tall_narrow_far", 10.5f, -100000, 13.5f, 100000, 10, 0, 13, 20},
};

class CoverTest : public BoardTest, public ::testing::WithParamInterface<stCoverCase> {};

TEST_P(CoverTest, CoversPixelsWhoseCentreIsInside) {
  const stCoverCase &c = GetParam();
  fn_vRect(c.x0, c.y0, c.x1, c.y1, fn_stV(0, 0, 255, 255, 255));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool bIn = x >= c.iExpectX0 && x < c.iExpectX1 && y >= c.iExpectY0 && y < c.iExpectY1;
      ASSERT_EQ(fn_uwPixel(BRD_eBufferBack, x, y), bIn ? 0xFFFF : 0) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CoverTest, ::testing::ValuesIn(g_a_stCover),
                         [](const auto &info) { return std::string(info.param.szName); });

// A fan of triangles with shared, fractional edges, drawn additively with blue 8: every
// pixel of the covered area is hit exactly once.
TEST_F(BoardTest, SharedEdgesAreDrawnOnce) {
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO);
  const float cx = 50.3f, cy = 40.7f;
  const int iN = 13;
  for (int i = 0; i < iN; ++i) {
    const double a0 = 2 * M_PI * i / iN, a1 = 2 * M_PI * (i + 1) / iN;
    GrVertex c = fn_stV(cx, cy, 0, 0, 8),
             p = fn_stV((float)(cx + 30.17 * std::cos(a0)), (float)(cy + 25.3 * std::sin(a0)), 0, 0, 8);
    GrVertex q = fn_stV((float)(cx + 30.17 * std::cos(a1)), (float)(cy + 25.3 * std::sin(a1)), 0, 0, 8);
    if (i % 2) grDrawTriangle(&c, &p, &q);
    else grDrawTriangle(&q, &p, &c); // the other winding
  }
  int iCovered = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 120; ++x) {
      const uint16_t v = fn_uwPixel(BRD_eBufferBack, x, y);
      ASSERT_LE(v, 1) << x << "," << y;
      iCovered += v;
    }
  // The ellipse-like polygon has an area near pi * 30 * 25 * 0.96.
  EXPECT_GT(iCovered, 2100);
  EXPECT_LT(iCovered, 2400);
  // Interior pixel near the centre is covered.
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 50, 40), 1);
}

TEST_F(BoardTest, WindingDoesNotMatter) {
  GrVertex a = fn_stV(10.2f, 5.7f, 255, 0, 0), b = fn_stV(40.9f, 20.1f, 0, 255, 0), c = fn_stV(15.5f, 33.3f, 0, 0, 255);
  grDrawTriangle(&a, &b, &c);
  const uint64_t ullCw = BRD_fn_ullHashRegion(BRD_eBufferBack, 0, 0, 64, 64);
  grBufferClear(0, 0, 0xFFFF);
  grDrawTriangle(&a, &c, &b);
  EXPECT_EQ(BRD_fn_ullHashRegion(BRD_eBufferBack, 0, 0, 64, 64), ullCw);
  grBufferClear(0, 0, 0xFFFF);
  EXPECT_NE(BRD_fn_ullHashRegion(BRD_eBufferBack, 0, 0, 64, 64), ullCw);
}

TEST_F(BoardTest, ClipWindowLimitsTriangles) {
  grClipWindow(20, 30, 25, 32);
  fn_vRect(0, 0, 100, 100, fn_stV(0, 0, 255, 255, 255));
  int iCount = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (fn_uwPixel(BRD_eBufferBack, x, y)) {
        ++iCount;
        EXPECT_TRUE(x >= 20 && x < 25 && y >= 30 && y < 32) << x << "," << y;
      }
  EXPECT_EQ(iCount, 10);
}

TEST_F(BoardTest, GouraudInterpolatesAtPixelCentres) {
  // Red runs 0 at x = 0 to 256 at x = 256: the pixel at x has red x + 0.5, truncated.
  GrVertex a = fn_stV(0, 0, 0, 0, 0), b = fn_stV(256, 0, 256, 0, 0), c = fn_stV(256, 8, 256, 0, 0),
           d = fn_stV(0, 8, 0, 0, 0);
  grDrawTriangle(&a, &b, &c);
  grDrawTriangle(&a, &c, &d);
  for (int x : {0, 7, 8, 100, 255}) EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, x, 3), fn_uw565(x, 0, 0)) << x;
}

struct stLineCase {
  const char *szName;
  float ax, ay, bx, by;
  std::vector<std::pair<int, int>> v_pixels;
};

// Pixels whose centre along the major axis lies in [start, end) of the ordered segment.
const stLineCase g_a_stLines[] = {
    {"horizontal", 10, 20, 15, 20, {{10, 20}, {11, 20}, {12, 20}, {13, 20}, {14, 20}}},
    {"horizontal_reversed", 15, 20, 10, 20, {{10, 20}, {11, 20}, {12, 20}, {13, 20}, {14, 20}}},
    {"vertical", 7, 3, 7, 6, {{7, 3}, {7, 4}, {7, 5}}},
    {"diagonal", 0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {"shallow", 0, 0.5f, 6, 3.5f, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}}},
    {"clipped", -3, 1, 2, 1, {{0, 1}, {1, 1}}},
};

class LineTest : public BoardTest, public ::testing::WithParamInterface<stLineCase> {};

TEST_P(LineTest, DrawsOnePixelPerMajorStep) {
  const stLineCase &c = GetParam();
  GrVertex a = fn_stV(c.ax, c.ay, 255, 255, 255), b = fn_stV(c.bx, c.by, 255, 255, 255);
  grDrawLine(&a, &b);
  int iCount = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (fn_uwPixel(BRD_eBufferBack, x, y)) ++iCount;
  EXPECT_EQ(iCount, (int)c.v_pixels.size());
  for (auto [x, y] : c.v_pixels) EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, x, y), 0xFFFF) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Table, LineTest, ::testing::ValuesIn(g_a_stLines),
                         [](const auto &info) { return std::string(info.param.szName); });

struct stGarbageCase {
  const char *szName;
  void (*p_fnState)();
  bool bColour, bAlpha, bOow, bTex; // slots the state reads
};

void fn_vStateConstant() {
  guColorCombineFunction(GR_COLORCOMBINE_CCRGB);
  grConstantColorValue(0x336699);
}
void fn_vStateIterated() { guColorCombineFunction(GR_COLORCOMBINE_ITRGB); }
void fn_vStateDepth() {
  fn_vStateConstant();
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthBufferFunction(GR_CMP_LESS);
  grDepthMask(FXTRUE);
}
void fn_vStateBlend() {
  fn_vStateConstant();
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ZERO, GR_BLEND_ZERO);
}

const stGarbageCase g_a_stGarbage[] = {
    {"constant", &fn_vStateConstant, false, false, false, false},
    {"iterated", &fn_vStateIterated, true, false, false, false},
    {"depth", &fn_vStateDepth, false, false, true, false},
    {"blend", &fn_vStateBlend, false, true, false, false},
};

class GarbageTest : public BoardTest, public ::testing::WithParamInterface<stGarbageCase> {};

// NaN and huge values in every slot the state does not read change no pixel.
TEST_P(GarbageTest, UnreadSlotsChangeNothing) {
  const stGarbageCase &c = GetParam();
  c.p_fnState();
  auto fn_vDraw = [&](bool bGarbage) {
    grBufferClear(0x102030, 0, 0xFFFF);
    GrVertex v[3] = {fn_stV(5.25f, 3.5f, 10, 200, 30, 100, 0.5f), fn_stV(60.5f, 10.75f, 220, 20, 90, 200, 0.25f),
                     fn_stV(20.0f, 50.0f, 90, 90, 250, 50, 0.125f)};
    if (bGarbage) {
      const float fNan = std::numeric_limits<float>::quiet_NaN();
      for (int k = 0; k < 3; ++k) {
        if (!c.bColour) {
          v[k].r = fNan;
          v[k].g = 1e30f;
          v[k].b = -1e30f;
        }
        if (!c.bAlpha) v[k].a = fNan;
        if (!c.bOow) v[k].oow = k ? fNan : -1e38f;
        if (!c.bTex) {
          v[k].tmuvtx[0].sow = fNan;
          v[k].tmuvtx[0].tow = 1e38f;
          v[k].tmuvtx[0].oow = fNan;
        }
        v[k].z = fNan;
        v[k].ooz = fNan;
      }
    }
    grDrawTriangle(&v[0], &v[1], &v[2]);
    grDrawLine(&v[0], &v[2]);
    return BRD_fn_ullHashRegion(BRD_eBufferBack, 0, 0, 64, 64) ^
           (BRD_fn_ullHashRegion(BRD_eBufferDepth, 0, 0, 64, 64) * 3);
  };
  const uint64_t ullClean = fn_vDraw(false);
  EXPECT_EQ(fn_vDraw(true), ullClean);
  EXPECT_NE(fn_uwPixel(BRD_eBufferBack, 20, 12), fn_uw565(0x10, 0x20, 0x30)); // something was drawn
}

INSTANTIATE_TEST_SUITE_P(Table, GarbageTest, ::testing::ValuesIn(g_a_stGarbage),
                         [](const auto &info) { return std::string(info.param.szName); });

TEST_F(BoardTest, NanPositionsDrawNothing) {
  const float fNan = std::numeric_limits<float>::quiet_NaN();
  GrVertex a = fn_stV(fNan, 3, 255, 255, 255), b = fn_stV(60, 5, 255, 255, 255), c = fn_stV(30, 40, 255, 255, 255);
  grDrawTriangle(&a, &b, &c);
  grDrawLine(&a, &b);
  EXPECT_EQ(BRD_fn_ullHashRegion(BRD_eBufferBack, 0, 0, 640, 480),
            0u + BRD_fn_ullHashRegion(BRD_eBufferFront, 0, 0, 640, 480));
  // Huge positions saturate: the triangle is clipped to the screen, which it covers.
  GrVertex d = fn_stV(-1e30f, -1e30f, 255, 255, 255), e = fn_stV(1e30f, -1e30f, 255, 255, 255),
           f = fn_stV(0, 1e30f, 255, 255, 255);
  grDrawTriangle(&d, &e, &f);
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 320, 240), 0xFFFF);
}

} // namespace
