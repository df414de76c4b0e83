// W-depth: the 16-bit value from w, the compare functions, bias, compare-to-bias, write mask.
#include "board_fixture.h"

#include <cmath>
#include <limits>

using namespace brdtest;

namespace {

struct stWCase {
  float fW;
  // Worked example: w 7100 lies 3004 above 4096 = 2^12 in an octave 4096 wide, so 12 goes in the
  // top four bits and 3004 = 0xBBC below them, which gives 0xCBBC.
  uint16_t uwDepth;
};

// Octave of w in the top four bits, the next twelve bits of its fraction below.
const stWCase g_a_stW[] = {
    {0.5f, 0x0000},
    {1.0f, 0x0000},
    {1.5f, 0x0800},
    {2.0f, 0x1000},
    {3.0f, 0x1800},
    {4.0f, 0x2000},
    {7100.0f, 0xCBBC},
    {8192.0f, 0xD000},
    {65535.0f, 0xFFFF},
    {65536.0f, 0xFFFF},
    {1.0e9f, 0xFFFF},
    {std::numeric_limits<float>::infinity(), 0xFFFF},
    {std::numeric_limits<float>::quiet_NaN(), 0x0000},
    {-5.0f, 0x0000},
};

TEST(BoardDepthValue, FromWTable) {
  // The value saturates at both ends: w up to 1, negative w and NaN give 0, while 65536 and above,
  // infinity included, give 0xFFFF.
  for (const stWCase &c : g_a_stW) EXPECT_EQ(BRD_fn_uwDepthFromW(c.fW), c.uwDepth) << "w " << c.fW;
}

struct stDepthCase {
  const char *szName;
  int iMode, iFunc, iBias;
  bool bMask;
  // Both draws pass 1/w, so the larger number is the nearer surface: 0.25 is w 4, depth 0x2000,
  // and 0.125 is w 8, depth 0x3000.
  float fStoredOow; // first draw, always passes and writes
  float fOow;       // second draw
  bool bDrawn;
  // The bias goes into the written value as well as the comparison: -256 on 0x2000 gives 0x1F00,
  // which beats the stored 0x2000 under LESS and then stays in the buffer.
  uint16_t uwDepthAfter;
};

// w 4 -> 0x2000, w 8 -> 0x3000, w 8192 -> 0xD000.
const stDepthCase g_a_stDepth[] = {
    {"less_nearer", GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, 0, true, 0.125f, 0.25f, true, 0x2000},
    {"less_equal_fails", GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, 0, true, 0.25f, 0.25f, false, 0x2000},
    {"less_farther_fails", GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, 0, true, 0.25f, 0.125f, false, 0x2000},
    {"lequal_equal", GR_DEPTHBUFFER_WBUFFER, GR_CMP_LEQUAL, 0, true, 0.25f, 0.25f, true, 0x2000},
    {"always_farther", GR_DEPTHBUFFER_WBUFFER, GR_CMP_ALWAYS, 0, true, 0.25f, 0.125f, true, 0x3000},
    {"notequal_equal_fails", GR_DEPTHBUFFER_WBUFFER, GR_CMP_NOTEQUAL, 0, true, 0.25f, 0.25f, false, 0x2000},
    {"notequal_differs", GR_DEPTHBUFFER_WBUFFER, GR_CMP_NOTEQUAL, 0, true, 0.25f, 0.125f, true, 0x3000},
    {"bias_m256_wins_tie", GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, -256, true, 0.25f, 0.25f, true, 0x1F00},
    {"bias_m512_wins_tie", GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, -512, true, 0.25f, 0.25f, true, 0x1E00},
    {"bias_p256_loses_tie", GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, 256, true, 0.25f, 0.25f, false, 0x2000},
    {"bias_clamps_at_zero", GR_DEPTHBUFFER_WBUFFER, GR_CMP_ALWAYS, -512, true, 0.25f, 1.0f, true, 0x0000},
    {"mask_off_keeps_depth", GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, 0, false, 0.125f, 0.25f, true, 0x3000},
    {"to_bias_equal_fails", GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS, GR_CMP_NOTEQUAL, 0, true, 1.0f, 1.0f / 8192, false,
     0x0000},
    {"to_bias_differs_writes_w", GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS, GR_CMP_NOTEQUAL, 0, true, 0.25f, 1.0f / 8192,
     true, 0xD000},
    {"disabled_ignores_depth", GR_DEPTHBUFFER_DISABLE, GR_CMP_NEVER, 0, true, 0.25f, 0.125f, true, 0x2000},
};

class DepthTest : public BoardTest, public ::testing::WithParamInterface<stDepthCase> {};

TEST_P(DepthTest, TestsBiasesAndWrites) {
  const stDepthCase &c = GetParam();
  // A narrow rectangle, drawn pixel by pixel, and a wide one, whose rows run in chunks of
  // four pixels and then the one or two left over: both give the same results.
  const struct {
    float fRight;
    // The wide rectangle covers 70 pixels, 17 chunks and two over: x 9 is in the first chunk, 73
    // in the last one (72 to 75) and 77 among the leftovers.
    int a_iX[3];
  } a_stRects[] = {{12, {9, 10, 11}}, {78, {9, 73, 77}}};
  for (const auto &r : a_stRects) {
    SCOPED_TRACE(r.fRight);
    // The second rectangle inherits the state that the case set for the first. A write mask left
    // off would keep the clear from resetting the depth, so mode, mask and bias are set again
    // before it.
    grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    grDepthMask(FXTRUE);
    grDepthBiasLevel(0);
    grBufferClear(0, 0, 0xFFFF);
    EXPECT_EQ(fn_uwPixel(BRD_eBufferDepth, 9, 9), 0xFFFF);
    grDepthBufferFunction(GR_CMP_ALWAYS);
    fn_vRect(8, 8, r.fRight, 12, fn_stV(0, 0, 255, 0, 0, 255, c.fStoredOow));
    // Compare-to-bias holds the stored depth, not the incoming one, against the bias. With bias 0
    // a stored 0 fails NOTEQUAL although the new depth is 0xD000; a stored 0x2000 passes and is
    // replaced by 0xD000.
    grDepthBufferMode(c.iMode);
    grDepthBufferFunction(c.iFunc);
    grDepthBiasLevel((FxI16)c.iBias);
    grDepthMask(c.bMask ? FXTRUE : FXFALSE);
    fn_vRect(8, 8, r.fRight, 12, fn_stV(0, 0, 0, 255, 0, 255, c.fOow));
    for (int iX : r.a_iX) {
      EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, iX, 9), c.bDrawn ? fn_uw565(0, 255, 0) : fn_uw565(255, 0, 0)) << iX;
      EXPECT_EQ(fn_uwPixel(BRD_eBufferDepth, iX, 9), c.uwDepthAfter) << iX;
    }
    // Right and bottom edges are exclusive, so the pixel at that corner keeps the cleared depth.
    EXPECT_EQ(fn_uwPixel(BRD_eBufferDepth, (int)r.fRight, 12), 0xFFFF);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DepthTest, ::testing::ValuesIn(g_a_stDepth),
                         [](const auto &info) { return std::string(info.param.szName); });

TEST_F(BoardTest, ClearWritesDepthOnlyWithTheWriteMask) {
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthMask(FXTRUE);
  grBufferClear(0, 0, 0x1234);
  grDepthMask(FXFALSE);
  // With the mask off this clear must leave the depth alone, so the 0x1234 from the first clear is
  // still there.
  grBufferClear(0, 0, 0xFFFF);
  EXPECT_EQ(fn_uwPixel(BRD_eBufferDepth, 100, 100), 0x1234);
}

} // namespace
