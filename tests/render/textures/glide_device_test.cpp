// The game side of the board: start-up, window reopening, default state, direction table.
#include "tex_fixture.h"

#include <cmath>
#include <vector>

#include "core/shell.h"
#include "render/machines/pc/voodoo/device_links.h"

namespace {

// One traced call cut down to its name and first three arguments, so that whole traces compare
// with ==. Slots a call doesn't use are written as 0 in the expected lists. A fourth argument is
// not compared: grClipWindow shows up below as {0, 0, 640}, without its bottom edge.
struct Call {
  std::string szName;
  std::vector<int64_t> a_llArgs;
  bool operator==(const Call &o) const { return szName == o.szName && a_llArgs == o.a_llArgs; }
};

// Makes room for a full trace, then shrinks the list to the number of entries the copy reports, so
// no blank entries reach a comparison.
std::vector<Call> fn_a_stCalls() {
  std::vector<BRD_stTraceEntry> a_st(BRD_C_ulTraceSize);
  a_st.resize(BRD_fn_ulTraceCopy(a_st.data(), a_st.size()));
  std::vector<Call> a_stOut;
  for (const BRD_stTraceEntry &st : a_st)
    a_stOut.push_back({st.szCall, {st.a_llArgs[0], st.a_llArgs[1], st.a_llArgs[2]}});
  return a_stOut;
}

// Matches the name and all three arguments, at whatever place in the trace the call was made.
bool fn_bHasCall(const std::vector<Call> &a_st, const Call &stCall) {
  for (const Call &st : a_st)
    if (st == stCall) return true;
  return false;
}

} // namespace

using GlideDevice = TextureBoardTest;

// The fixture clears the trace, so the first reopening is recorded alone. Two more are then
// recorded together, and the second of them must repeat the first run call for call.
TEST_F(GlideDevice, ReopeningTwiceLeavesTheStateOfOnce) {
  // A selected texture that the reopening has to forget, so that the next selection is sent to the
  // board again.
  g_lCurrentTexture = 3;
  fn_vReopenGlideWindow();
  std::vector<Call> a_stOnce = fn_a_stCalls();
  EXPECT_EQ(g_lCurrentTexture, C_lNoTexture);
  EXPECT_EQ(g_bGlideReopening.load(), 0);
  BRD_fn_vTraceClear();
  fn_vReopenGlideWindow();
  fn_vReopenGlideWindow();
  std::vector<Call> a_stTwice = fn_a_stCalls();
  // An ASSERT, because the next line steps a_stOnce.size() entries into this list and would run
  // past the end of a shorter one.
  ASSERT_EQ(a_stTwice.size(), 2 * a_stOnce.size());
  std::vector<Call> a_stLast(a_stTwice.begin() + a_stOnce.size(), a_stTwice.end());
  EXPECT_EQ(a_stLast, a_stOnce);
  // A sample of the calls, looked up without regard to order. The full default sequence is checked
  // in DefaultRenderStateInOrder.
  for (const Call &st : std::vector<Call>{{"grSstWinClose", {0, 0, 0}},
                                          {"grDepthBufferMode", {GR_DEPTHBUFFER_WBUFFER, 0, 0}},
                                          {"grDepthBufferFunction", {GR_CMP_LESS, 0, 0}},
                                          {"grDepthMask", {1, 0, 0}},
                                          {"grTexClampMode", {GR_TMU0, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP}},
                                          {"grTexMipMapMode", {GR_TMU0, GR_MIPMAP_DISABLE, 0}},
                                          {"guAlphaSource", {GR_ALPHASOURCE_ITERATED_ALPHA, 0, 0}}})
    EXPECT_TRUE(fn_bHasCall(a_stOnce, st)) << st.szName;
  EXPECT_EQ(g_lScreenWidth, 640);
  EXPECT_EQ(g_lScreenHeight, 480);
}

TEST_F(GlideDevice, ReopenClearsTheVideoHeldFrame) {
  // Static because the lambda below captures nothing, as it must to convert to a plain function
  // pointer.
  static int s_iCalls = 0;
  g_p_fnClearVideoHeldFrame = [] { s_iCalls++; };
  fn_vReopenGlideWindow();
  // The hook is global, so it is removed before another test reopens the window.
  g_p_fnClearVideoHeldFrame = nullptr;
  EXPECT_EQ(s_iCalls, 1);
}

TEST_F(GlideDevice, ScreenSizeMarksTheViewportStale) {
  g_lCurrentViewport = 2;
  fn_vSetScreenSize(320, 240);
  EXPECT_EQ(g_lCurrentViewport, 10);
  EXPECT_EQ(g_lScreenWidth, 320);
  // Leaves no viewport value of this test behind for those that run after it.
  g_lCurrentViewport = -1;
}

// Compares the entire trace, so an added, missing or swapped call fails. Both grHints calls have
// to be there, in this order.
TEST_F(GlideDevice, DefaultRenderStateInOrder) {
  // The expected grTexFilterMode call depends on this flag.
  g_bBilinearFiltering = 1;
  fn_vSetDefaultRenderState();
  std::vector<Call> a_stExpected = {
      {"grDepthBufferMode", {GR_DEPTHBUFFER_WBUFFER, 0, 0}},
      {"grDepthBufferFunction", {GR_CMP_LESS, 0, 0}},
      {"grDepthMask", {1, 0, 0}},
      {"grTexCombineFunction", {GR_TMU0, GR_TEXTURECOMBINE_DECAL, 0}},
      {"grTexFilterMode", {GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR}},
      {"grClipWindow", {0, 0, 640}},
      {"guAlphaSource", {GR_ALPHASOURCE_ITERATED_ALPHA, 0, 0}},
      {"grChromakeyValue", {0, 0, 0}},
      {"grChromakeyMode", {GR_CHROMAKEY_DISABLE, 0, 0}},
      {"grDepthBiasLevel", {0, 0, 0}},
      {"grHints", {GR_HINT_STWHINT, 0, 0}},
      {"grHints", {GR_HINT_ALLOW_MIPMAP_DITHER, 0, 0}},
      {"grCullMode", {GR_CULL_DISABLE, 0, 0}},
  };
  EXPECT_EQ(fn_a_stCalls(), a_stExpected);
}

// The toggle swaps 0 and 1 and leaves other values as they are: 5 stays 5, where a plain logical
// negation would give 0.
TEST(GlideDeviceAlone, BilinearToggle) {
  struct Case {
    int32_t lStart, lOnce;
  } a_stCases[] = {{0, 1}, {1, 0}, {5, 5}};
  for (const Case &c : a_stCases) {
    g_bBilinearFiltering = c.lStart;
    fn_vToggleBilinearFiltering();
    EXPECT_EQ(g_bBilinearFiltering, c.lOnce);
    fn_vToggleBilinearFiltering();
    EXPECT_EQ(g_bBilinearFiltering, c.lStart);
  }
  g_bBilinearFiltering = 1;
}

// The table is a triangle of two-float entries stored in one run. Row i starts i entries after row
// i - 1, so row r holds r + 1 entries.
TEST(GlideDeviceAlone, DirectionTable) {
  fn_vBuildDirectionTable();
  for (int i = 1; i < C_lNbDirectionRows; i++) EXPECT_EQ(g_a_p_fDirectionRows[i] - g_a_p_fDirectionRows[i - 1], i) << i;
  // Row 255 starts at entry 255 x 256 / 2 = 32640 and holds 256 entries, which gives 32896 in all.
  EXPECT_EQ(g_a_p_fDirectionRows[255] + 256 - g_a_p_fDirectionRows[0], C_lNbDirectionEntries);
  EXPECT_EQ(C_lNbDirectionEntries, 32896);
  // Entry [row][column] is the vector (-column, row) scaled to length 1. Row 4, column 3 has
  // length 5, hence (-0.6, 0.8).
  EXPECT_FLOAT_EQ(g_a_p_fDirectionRows[255][0][0], 0.0f);
  EXPECT_FLOAT_EQ(g_a_p_fDirectionRows[255][0][1], 1.0f);
  EXPECT_FLOAT_EQ(g_a_p_fDirectionRows[255][255][0], (float)(-1.0 / std::sqrt(2.0)));
  EXPECT_FLOAT_EQ(g_a_p_fDirectionRows[255][255][1], (float)(1.0 / std::sqrt(2.0)));
  EXPECT_FLOAT_EQ(g_a_p_fDirectionRows[4][3][0], -0.6f);
  EXPECT_FLOAT_EQ(g_a_p_fDirectionRows[4][3][1], 0.8f);
}

TEST_F(GlideDevice, StartUpOpensTheBoard) {
  g_bGlideFirstOpen = 1;
  // A stale address, which start-up must replace with the lowest one of the texture unit.
  g_ulNextTextureAddress = 12345;
  fn_vInitGlide();
  // 640 pixels of 2 bytes each.
  EXPECT_EQ(g_lBlitPitch, 1280);
  EXPECT_EQ(g_ucGraphicsMode, 4);
  EXPECT_EQ(g_ulNextTextureAddress, grTexMinAddress(GR_TMU0));
  ASSERT_NE(g_p_wScreenBuffer, nullptr);
  // Touches the last of the 307200 pixels, so the buffer has to cover the full screen.
  g_p_wScreenBuffer[640 * 480 - 1] = 1;
  EXPECT_EQ(g_bGlideFirstOpen, 0);
}

// Each block runs in the death test's own process, so the simulated failures and the changed flag
// don't reach the tests that follow.
TEST_F(GlideDevice, NoBoardOrNoWindowIsFatal) {
  EXPECT_EXIT(
      {
        BRD_fn_vSetBoardAbsent(true);
        fn_vInitGlide();
      },
      ::testing::ExitedWithCode(1), "HARD INIT: Voodoo");
  EXPECT_EXIT(
      {
        BRD_fn_vSetWindowOpenFails(true);
        g_bGlideFirstOpen = 1;
        fn_vOpenDefaultGlideWindow();
      },
      ::testing::ExitedWithCode(1), "HARD GLIDE");
}
