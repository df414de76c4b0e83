// The texture unit: arena, formats, sizes and aspects, point and bilinear sampling, wrap
// and clamp, perspective, the W_DIFF_TMU0 hint, contents kept across a window reopen.
#include "board_fixture.h"

#include <array>
#include <numeric>

using namespace brdtest;

namespace {

struct stSizeCase {
  GrLOD_t eLod;
  GrAspectRatio_t eAspect;
  GrTextureFormat_t eFormat;
  uint32_t ulBytes; // w x h x texel size
};

const stSizeCase g_a_stSizes[] = {
    {GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_P_8, 65536},   {GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, 131072},
    {GR_LOD_256, GR_ASPECT_8x1, GR_TEXFMT_P_8, 8192},    {GR_LOD_256, GR_ASPECT_1x8, GR_TEXFMT_INTENSITY_8, 8192},
    {GR_LOD_64, GR_ASPECT_2x1, GR_TEXFMT_RGB_565, 4096}, {GR_LOD_8, GR_ASPECT_1x4, GR_TEXFMT_P_8, 16},
    {GR_LOD_4, GR_ASPECT_8x1, GR_TEXFMT_P_8, 4},         {GR_LOD_1, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, 2},
};

TEST(BoardTexture, MemoryRequiredTable) {
  for (const stSizeCase &c : g_a_stSizes)
    EXPECT_EQ(grTexCalcMemRequired(c.eLod, c.eLod, c.eAspect, c.eFormat), c.ulBytes) << c.eLod << " " << c.eAspect;
  EXPECT_EQ(grTexCalcMemRequired(GR_LOD_1, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_P_8), 87381u); // all levels
}

TEST_F(BoardTest, ArenaRangeAndDownloadBounds) {
  EXPECT_EQ(grTexMinAddress(GR_TMU0), 0u);
  EXPECT_EQ(grTexMaxAddress(GR_TMU0), 2u << 20);
  std::array<uint8_t, 64> a_uc;
  std::iota(a_uc.begin(), a_uc.end(), 1);
  GrTexInfo info{GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_P_8, a_uc.data()};
  grTexDownloadMipMap(GR_TMU0, (2u << 20) - 64, GR_MIPMAPLEVELMASK_BOTH, &info); // ends at the maximum
  grTexDownloadMipMap(GR_TMU0, (2u << 20) - 32, GR_MIPMAPLEVELMASK_BOTH, &info); // would overflow: refused
  size_t ulSize = 0;
  const uint8_t *p = BRD_fn_p_ucTextureMemory(&ulSize);
  ASSERT_EQ(ulSize, 2u << 20);
  EXPECT_EQ(p[ulSize - 64], 1);
  EXPECT_EQ(p[ulSize - 1], 64);
}

// An 8x8 intensity texture whose texel (u, v) is 8 v + u + 100.
class TexTest : public BoardTest {
protected:
  std::array<uint8_t, 64> a_ucTex;
  void SetUp() override {
    BoardTest::SetUp();
    for (int i = 0; i < 64; ++i) a_ucTex[i] = (uint8_t)(100 + i);
    fn_stLoadTexture(4096, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_INTENSITY_8, a_ucTex.data());
    grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
    grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
    guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
  }
  static uint16_t fn_uwGrey(int i) { return fn_uw565(i, i, i); }
};

TEST_F(TexTest, PointSamplingMapsOnePixelPerTexelWithPerspective) {
  // 1/w = 0.25: s/w and t/w carry the factor, the board divides it out.
  fn_vTexRect(16, 16, 24, 24, 0, 0, 256, 256, fn_stV(0, 0, 0, 0, 0, 255, 0.25f));
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u)
      EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 16 + u, 16 + v), fn_uwGrey(100 + 8 * v + u)) << u << "," << v;
}

TEST_F(TexTest, WrapRepeatsAndClampHoldsTheEdge) {
  fn_vTexRect(16, 16, 32, 24, 0, 0, 512, 256, fn_stV(0, 0, 0, 0, 0, 255, 1.0f));
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 24 + 2, 16), fn_uwGrey(100 + 2));
  grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP);
  fn_vTexRect(16, 16, 32, 24, 0, 0, 512, 256, fn_stV(0, 0, 0, 0, 0, 255, 1.0f));
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 24 + 2, 16), fn_uwGrey(100 + 7));
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 24 + 2, 17), fn_uwGrey(100 + 8 + 7));
}

TEST_F(TexTest, BilinearWeighsFourTexels) {
  grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
  grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP);
  // Two pixels per texel: pixel centres fall a quarter texel either side of texel centres.
  fn_vTexRect(0, 0, 16, 16, 0, 0, 256, 256, fn_stV(0, 0, 0, 0, 0, 255, 1.0f));
  // Pixel (3, 3): texel coordinate 1.75 on both axes -> 3/4 of texel 1, 1/4 of texel 2 each way.
  // 109 * 9/16 + 110 * 3/16 + 117 * 3/16 + 118 * 1/16 = 111.5 -> 111.
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 3, 3), fn_uwGrey(111));
  // Pixel (0, 0) sits at texel coordinate 0.25, clamped below 0.5 to texel 0.
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 0, 0), fn_uwGrey(100));
  // Pixel (4, 0): coordinate 2.25 -> 3/4 of texel 2 and 1/4 of texel 1 (u), texel row 0 (v clamped).
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 4, 0), fn_uwGrey((102 * 3 + 101) / 4));
}

TEST_F(TexTest, TextureUnitOowHint) {
  // Vertex 1/w is 0.5 (depth and fog), the unit's 1/w is 1 and s/w, t/w were multiplied by it.
  auto fn_vDraw = [] {
    GrVertex p = fn_stV(0, 0, 0, 0, 0, 255, 1.0f);
    fn_vTexRect(16, 16, 24, 24, 0, 0, 256, 256, p); // sets s/w, t/w with the unit's 1/w = 1
  };
  grHints(GR_HINT_STWHINT, GR_STWHINT_W_DIFF_TMU0);
  // Same picture as long as the board uses the unit's own 1/w: change only the vertex 1/w.
  GrVertex a = fn_stV(16, 16, 0, 0, 0, 255, 0.5f), b = a, c = a, d = a;
  b.x = 24;
  c.x = 24;
  c.y = 24;
  d.y = 24;
  for (GrVertex *v : {&a, &b, &c, &d}) v->tmuvtx[0].oow = 1.0f;
  a.tmuvtx[0].sow = 0;
  a.tmuvtx[0].tow = 0;
  b.tmuvtx[0].sow = 256;
  b.tmuvtx[0].tow = 0;
  c.tmuvtx[0].sow = 256;
  c.tmuvtx[0].tow = 256;
  d.tmuvtx[0].sow = 0;
  d.tmuvtx[0].tow = 256;
  grDrawTriangle(&a, &b, &c);
  grDrawTriangle(&a, &c, &d);
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 16 + 3, 16 + 5), fn_uwGrey(100 + 8 * 5 + 3));
  const uint64_t ullHinted = BRD_fn_ullHashRegion(BRD_eBufferBack, 16, 16, 8, 8);
  grBufferClear(0, 0, 0xFFFF);
  grHints(GR_HINT_STWHINT, 0);
  fn_vDraw();
  EXPECT_EQ(BRD_fn_ullHashRegion(BRD_eBufferBack, 16, 16, 8, 8), ullHinted);
  // Without the hint the vertex 1/w (0.5) divides s/w: texel coordinates double and wrap.
  grBufferClear(0, 0, 0xFFFF);
  grDrawTriangle(&a, &b, &c);
  grDrawTriangle(&a, &c, &d);
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 16 + 3, 16 + 5), fn_uwGrey(100 + 8 * ((2 * 5 + 1) % 8) + (2 * 3 + 1) % 8));
}

TEST_F(BoardTest, FormatsAndAspects) {
  guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
  grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
  std::array<uint32_t, 256> a_ulPal{};
  for (int i = 0; i < 256; ++i) a_ulPal[i] = (uint32_t)(i << 16 | (255 - i) << 8 | 77);
  grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, a_ulPal.data());
  // 16 x 2 (8:1 at 16 texels), texel (u, v) = 16 v + u.
  std::array<uint8_t, 32> a_uc;
  std::iota(a_uc.begin(), a_uc.end(), 0);
  std::array<uint16_t, 32> a_uw;
  for (int i = 0; i < 32; ++i) a_uw[i] = (uint16_t)(i * 2047 + 5);
  // s runs 0..256 across the 16 texels of the larger side, t 0..32 across 2 texels.
  fn_stLoadTexture(0, GR_LOD_16, GR_ASPECT_8x1, GR_TEXFMT_P_8, a_uc.data());
  fn_vTexRect(0, 0, 16, 2, 0, 0, 256, 32, fn_stV(0, 0, 0, 0, 0, 255, 1.0f));
  fn_stLoadTexture(1024, GR_LOD_16, GR_ASPECT_8x1, GR_TEXFMT_INTENSITY_8, a_uc.data());
  fn_vTexRect(0, 2, 16, 4, 0, 0, 256, 32, fn_stV(0, 0, 0, 0, 0, 255, 1.0f));
  fn_stLoadTexture(2048, GR_LOD_16, GR_ASPECT_8x1, GR_TEXFMT_RGB_565, a_uw.data());
  fn_vTexRect(0, 4, 16, 6, 0, 0, 256, 32, fn_stV(0, 0, 0, 0, 0, 255, 1.0f));
  // 2 x 16 (1:8): t spans 0..256 down, s 0..32 across.
  fn_stLoadTexture(4096, GR_LOD_16, GR_ASPECT_1x8, GR_TEXFMT_INTENSITY_8, a_uc.data());
  fn_vTexRect(20, 0, 22, 16, 0, 0, 32, 256, fn_stV(0, 0, 0, 0, 0, 255, 1.0f));
  for (int v = 0; v < 2; ++v)
    for (int u = 0; u < 16; ++u) {
      const int i = 16 * v + u;
      EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, u, v), fn_uw565(i, 255 - i, 77));
      EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, u, 2 + v), fn_uw565(i, i, i));
      EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, u, 4 + v), a_uw[i]); // 565 texels come back exactly
    }
  for (int v = 0; v < 16; ++v)
    for (int u = 0; u < 2; ++u)
      EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 20 + u, v), fn_uw565(2 * v + u, 2 * v + u, 2 * v + u));
}

TEST_F(BoardTest, ArenaSurvivesWindowReopen) {
  std::array<uint8_t, 64> a_uc;
  std::iota(a_uc.begin(), a_uc.end(), 40);
  GrTexInfo info = fn_stLoadTexture(8192, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_INTENSITY_8, a_uc.data());
  a_uc.fill(0); // the caller's buffer is reused: the board keeps its copy
  grSstWinClose();
  ASSERT_TRUE(
      grSstWinOpen(nullptr, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1));
  size_t ulSize = 0;
  const uint8_t *p = BRD_fn_p_ucTextureMemory(&ulSize);
  EXPECT_EQ(p[8192], 40);
  EXPECT_EQ(p[8192 + 63], 40 + 63);
  grTexSource(GR_TMU0, 8192, GR_MIPMAPLEVELMASK_BOTH, &info);
  guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
  grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
  fn_vTexRect(0, 0, 8, 8, 0, 0, 256, 256, fn_stV(0, 0, 0, 0, 0, 255, 1.0f));
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 5, 6), fn_uw565(40 + 53, 40 + 53, 40 + 53));
}

TEST_F(BoardTest, SourceOutsideTheArenaSamplesBlack) {
  guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
  GrTexInfo info{GR_LOD_256, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, nullptr};
  grTexSource(GR_TMU0, (2u << 20) - 100, GR_MIPMAPLEVELMASK_BOTH, &info);
  grBufferClear(0xFFFFFF, 0, 0xFFFF);
  fn_vTexRect(0, 0, 64, 64, 0, 0, 256, 256, fn_stV(0, 0, 0, 0, 0, 255, 1.0f));
  EXPECT_EQ(fn_uwPixel(BRD_eBufferBack, 30, 30), 0);
}

} // namespace
