// The colour path: combine, table fog, blending, chroma key on the texel, palette at draw time.
#include "board_fixture.h"

#include <array>

using namespace brdtest;

namespace {

struct stRgb {
  int r, g, b;
};

// An 8x8 palette texture, every texel index 3, palette entry 3 = (240, 128, 16).
class ColourTest : public BoardTest {
protected:
  void SetUp() override {
    BoardTest::SetUp();
    std::array<uint8_t, 64> a_ucTex;
    a_ucTex.fill(3);
    std::array<uint32_t, 256> a_ulPal{};
    a_ulPal[3] = 0xF08010;
    grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, a_ulPal.data());
    fn_stLoadTexture(0, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_P_8, a_ucTex.data());
    grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
    grConstantColorValue(0x204080C0); // alpha 32, (64, 128, 192)
  }
  // Iterated (200, 100, 50), alpha 128, over a 4x4 square at (8, 8).
  uint16_t fn_uwDraw() {
    fn_vTexRect(8, 8, 12, 12, 0, 0, 64, 64, fn_stV(0, 0, 200, 100, 50, 128, 0.5f));
    return fn_uwPixel(BRD_eBufferBack, 9, 9);
  }
};

struct stCombineCase {
  const char *szName;
  int iGu; // >= 0: the shorthand; else the five arguments below
  int aiArgs[5];
  stRgb expect;
};

// local = iterated (200,100,50) a 128 or constant (64,128,192) a 32; texel (240,128,16).
// A factor f scales x by (x * (f + f/128)) >> 8.
const stCombineCase g_a_stCombine[] = {
    {"ccrgb", GR_COLORCOMBINE_CCRGB, {}, {64, 128, 192}},
    {"itrgb", GR_COLORCOMBINE_ITRGB, {}, {200, 100, 50}},
    {"decal", GR_COLORCOMBINE_DECAL_TEXTURE, {}, {240, 128, 16}},
    {"tex_x_cc", GR_COLORCOMBINE_TEXTURE_TIMES_CCRGB, {}, {60, 64, 12}},
    {"gouraud", -1, {4, 3, 0, 2, 0}, {232, 164, 146}},
    {"texgou", -1, {4, 3, 0, 1, 0}, {255, 164, 58}},
    {"tex_x_iter", -1, {3, 1, 0, 1, 0}, {188, 50, 3}},
    {"cc_x_alpha", -1, {3, 3, 0, 2, 0}, {32, 64, 96}},
    {"tex_x_alpha", -1, {3, 3, 0, 1, 0}, {120, 64, 8}},
    {"local_one", -1, {1, 8, 0, 1, 0}, {200, 100, 50}},
    {"iter_one", -1, {3, 8, 0, 0, 0}, {200, 100, 50}},
    {"cc_x_alpha_inverted", -1, {3, 3, 0, 2, 1}, {223, 191, 159}},
    {"blend_to_constant", -1, {7, 3, 0, 2, 0}, {132, 114, 121}},
    {"local_alpha", -1, {2, 0, 0, 0, 0}, {128, 128, 128}},
    {"zero", GR_COLORCOMBINE_ZERO, {}, {0, 0, 0}},
};

class CombineTest : public ColourTest, public ::testing::WithParamInterface<stCombineCase> {};

TEST_P(CombineTest, GivesTheFormulaExactly) {
  const stCombineCase &c = GetParam();
  if (c.iGu >= 0) guColorCombineFunction(c.iGu);
  else grColorCombine(c.aiArgs[0], c.aiArgs[1], c.aiArgs[2], c.aiArgs[3], c.aiArgs[4]);
  EXPECT_EQ(fn_uwDraw(), fn_uw565(c.expect.r, c.expect.g, c.expect.b));
}

INSTANTIATE_TEST_SUITE_P(Table, CombineTest, ::testing::ValuesIn(g_a_stCombine),
                         [](const auto &info) { return std::string(info.param.szName); });

struct stBlendCase {
  const char *szName;
  int iSrc, iDst;
  stRgb expect;
};

// Source (200,100,50) alpha 128; destination cleared to 0x8040C0, held as (132,65,198).
const stBlendCase g_a_stBlend[] = {
    {"one_zero", GR_BLEND_ONE, GR_BLEND_ZERO, {200, 100, 50}},
    {"one_one", GR_BLEND_ONE, GR_BLEND_ONE, {255, 165, 248}},
    {"alpha_invalpha", GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, {166, 82, 123}},
    {"invalpha_alpha", GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_SRC_ALPHA, {165, 82, 124}},
    {"alpha_invsrccolour", GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_COLOR, {129, 90, 184}},
    {"zero_invsrccolour", GR_BLEND_ZERO, GR_BLEND_ONE_MINUS_SRC_COLOR, {28, 39, 159}},
    {"zero_alpha", GR_BLEND_ZERO, GR_BLEND_SRC_ALPHA, {66, 32, 99}},
};

class BlendTest : public BoardTest, public ::testing::WithParamInterface<stBlendCase> {};

TEST_P(BlendTest, MixesSourceAndDestination) {
  const stBlendCase &c = GetParam();
  grBufferClear(0x8040C0, 0, 0xFFFF);
  grAlphaBlendFunction(c.iSrc, c.iDst, GR_BLEND_ZERO, GR_BLEND_ZERO);
  fn_vRect(8, 8, 12, 12, fn_stV(0, 0, 200, 100, 50, 128));
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 9, 9), fn_uw565(c.expect.r, c.expect.g, c.expect.b));
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 12, 9), fn_uw565(132, 65, 198)); // outside: untouched
}

INSTANTIATE_TEST_SUITE_P(Table, BlendTest, ::testing::ValuesIn(g_a_stBlend),
                         [](const auto &info) { return std::string(info.param.szName); });

struct stFogCase {
  const char *szName;
  float fOow;
  stRgb expect;
};

// Table entry i = 4 i (entry 63 = 255), fog colour (16, 240, 80), surface (200, 100, 50).
const stFogCase g_a_stFog[] = {
    {"w1_nofog", 1.0f, {200, 100, 50}},
    {"w4_slot8", 0.25f, {177, 117, 53}},
    {"w5_33_between_9_and_10", 0.1875f, {173, 120, 54}},
    {"w32768_slot60", 1.0f / 32768.0f, {26, 231, 78}},
    {"w65536_full", 1.0f / 65536.0f, {16, 240, 80}},
};

class FogTest : public BoardTest, public ::testing::WithParamInterface<stFogCase> {};

TEST_P(FogTest, BlendsTowardsFogColourByW) {
  const stFogCase &c = GetParam();
  std::array<GrFog_t, 64> a_ucFog;
  for (int i = 0; i < 64; ++i) a_ucFog[i] = (GrFog_t)(i < 63 ? 4 * i : 255);
  grFogTable(a_ucFog.data());
  grFogColorValue(0x10F050);
  grFogMode(GR_FOG_WITH_TABLE);
  fn_vRect(8, 8, 12, 12, fn_stV(0, 0, 200, 100, 50, 255, c.fOow));
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 9, 9), fn_uw565(c.expect.r, c.expect.g, c.expect.b));
  grFogMode(GR_FOG_DISABLE);
  fn_vRect(8, 8, 12, 12, fn_stV(0, 0, 200, 100, 50, 255, c.fOow));
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 9, 9), fn_uw565(200, 100, 50));
}

INSTANTIATE_TEST_SUITE_P(Table, FogTest, ::testing::ValuesIn(g_a_stFog),
                         [](const auto &info) { return std::string(info.param.szName); });

// Fog tables changed between draws of one frame, queued or drawn at once: each draw fogs
// by the table set before it, also where a table differs from the last in one entry or
// comes back after another. Each draw is a small square of its own at w = 4 (slot 8, no
// fraction) over the fog colour (16, 240, 80) from the surface (200, 100, 50).
class FogTableChangeTest : public BoardTest, public ::testing::WithParamInterface<int> {
protected:
  int iThreadsBefore = 1;
  void SetUp() override {
    BoardTest::SetUp();
    iThreadsBefore = BRD_fn_iGetThreadCount();
    BRD_fn_vSetThreadCount(GetParam());
  }
  void TearDown() override {
    BRD_fn_vSetThreadCount(iThreadsBefore);
    BoardTest::TearDown();
  }
};

TEST_P(FogTableChangeTest, EachDrawFogsByTheTableSetBeforeIt) {
  std::array<GrFog_t, 64> a_ucRamp, a_ucNone{}, a_ucRampFull8;
  for (int i = 0; i < 64; ++i) a_ucRamp[i] = (GrFog_t)(i < 63 ? 4 * i : 255);
  a_ucRampFull8 = a_ucRamp;
  a_ucRampFull8[8] = 255; // slot 8 alone: full fog there
  const stRgb stRamp{177, 117, 53}, stClear{200, 100, 50}, stFull{16, 240, 80};
  struct stStep {
    const std::array<GrFog_t, 64> *p_a_ucTable; // null: fog off, the table left as it is
    stRgb expect;
  };
  const stStep a_stSteps[] = {
      {&a_ucRamp, stRamp}, {&a_ucNone, stClear},     {&a_ucRamp, stRamp}, {&a_ucRampFull8, stFull},
      {nullptr, stClear},  {&a_ucRampFull8, stFull}, {&a_ucRamp, stRamp},
  };
  grFogColorValue(0x10F050);
  const int iSteps = (int)(sizeof a_stSteps / sizeof a_stSteps[0]);
  for (int i = 0; i < iSteps; ++i) {
    if (a_stSteps[i].p_a_ucTable) {
      grFogTable(a_stSteps[i].p_a_ucTable->data());
      grFogMode(GR_FOG_WITH_TABLE);
    } else {
      grFogMode(GR_FOG_DISABLE);
    }
    // Squares 40 rows apart, so with threads they reach different bands.
    fn_vRect(8, 8 + 40.0f * (float)i, 12, 12 + 40.0f * (float)i, fn_stV(0, 0, 200, 100, 50, 255, 0.25f));
  }
  for (int i = 0; i < iSteps; ++i) {
    const stRgb &e = a_stSteps[i].expect;
    EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 9, 9 + 40 * i), fn_uw565(e.r, e.g, e.b)) << "draw " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, FogTableChangeTest, ::testing::Values(1, 3),
                         [](const auto &info) { return std::to_string(info.param) + "_threads"; });

// Texture: left four columns index 1 (the key colour), right four index 2.
class ChromaTest : public BoardTest {
protected:
  std::array<uint32_t, 256> a_ulPal{};
  void SetUp() override {
    BoardTest::SetUp();
    std::array<uint8_t, 64> a_ucTex;
    for (int i = 0; i < 64; ++i) a_ucTex[i] = (i % 8) < 4 ? 1 : 2;
    a_ulPal[1] = 0xFF00FF;
    a_ulPal[2] = 0x00FF00;
    grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, a_ulPal.data());
    fn_stLoadTexture(0x100, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_P_8, a_ucTex.data());
    grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
    guColorCombineFunction(GR_COLORCOMBINE_TEXTURE_TIMES_ITRGB);
    grBufferClear(0x0000FF, 0, 0xFFFF);
  }
  // One pixel per texel: the square (16,16)-(24,24) maps s, t 0..256 on the 8 texels.
  void fn_vDraw() { fn_vTexRect(16, 16, 24, 24, 0, 0, 256, 256, fn_stV(0, 0, 128, 128, 128, 255, 1.0f)); }
};

TEST_F(ChromaTest, KeyedTexelIsDroppedEvenWhenTinted) {
  grChromakeyValue(0xFF00FF);
  grChromakeyMode(GR_CHROMAKEY_ENABLE);
  fn_vDraw();
  for (int x = 16; x < 24; ++x) {
    const uint16_t uwExpect = x < 20 ? fn_uw565(0, 0, 255) : fn_uw565(0, 128, 0);
    EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, x, 18), uwExpect) << "x " << x;
  }
}

TEST_F(ChromaTest, KeyOffDrawsTheTintedKeyColour) {
  grChromakeyValue(0xFF00FF);
  grChromakeyMode(GR_CHROMAKEY_DISABLE);
  fn_vDraw();
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 17, 18), fn_uw565(128, 0, 128));
}

TEST_F(ChromaTest, UntexturedDrawIsNeverKeyed) {
  grChromakeyValue(0xFF00FF);
  grChromakeyMode(GR_CHROMAKEY_ENABLE);
  guColorCombineFunction(GR_COLORCOMBINE_ITRGB);
  fn_vRect(16, 16, 24, 24, fn_stV(0, 0, 255, 0, 255));
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 17, 18), fn_uw565(255, 0, 255));
}

TEST_F(ChromaTest, PaletteChangedAfterDownloadRecoloursNextDraw) {
  fn_vDraw();
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 21, 18), fn_uw565(0, 128, 0));
  a_ulPal[2] = 0xFFFF00;
  grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, a_ulPal.data());
  fn_vDraw();
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 21, 18), fn_uw565(128, 128, 0));
  EXPECT_EQ(BRD_fn_p_ulPalette()[2], 0xFFFF00u);
}

TEST_F(ChromaTest, PartialDownloadReplacesOnlyTheGivenEntries) {
  // A scratch palette whose entry 2 holds a key colour; only entry 2 is taken from it.
  std::array<uint32_t, 256> a_ulScratch;
  a_ulScratch.fill(0x123456);
  a_ulScratch[2] = 0xFF00FF;
  grTexDownloadTablePartial(GR_TMU0, GR_TEXTABLE_PALETTE, a_ulScratch.data(), 2, 2);
  EXPECT_EQ(BRD_fn_p_ulPalette()[1], 0xFF00FFu);
  EXPECT_EQ(BRD_fn_p_ulPalette()[2], 0xFF00FFu);
  EXPECT_EQ(BRD_fn_p_ulPalette()[3], 0u);
  grChromakeyValue(0xFF00FF);
  grChromakeyMode(GR_CHROMAKEY_ENABLE);
  fn_vDraw();
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 21, 18), fn_uw565(0, 0, 255)); // now keyed too
}

} // namespace
