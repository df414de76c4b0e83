// Bilinear textures of bytes (palette and intensity), whose texels the wide span reads
// two columns at a time where no pixel of a group wraps or clamps between its columns,
// and also the second row one row on where none does between its rows: rectangles whose
// spans cross the last column and the last row many times, magnified and minified, with
// each of wrap and clamp in s and in t, give the baseline paths' pixels.
#include "tests/platform/board/board_fixture.h"

#include "platform/board/board_internal.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace brdtest;

struct stPairsCase {
  const char *szName;
  GrTextureFormat_t eFormat;
  GrTextureClampMode_t eClampS, eClampT;
};

const stPairsCase C_a_stCases[] = {
    {"palette_wrap", GR_TEXFMT_P_8, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP},
    {"palette_clamp_s", GR_TEXFMT_P_8, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_WRAP},
    {"palette_clamp_t", GR_TEXFMT_P_8, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_CLAMP},
    {"intensity_wrap", GR_TEXFMT_INTENSITY_8, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP},
    {"intensity_clamp_both", GR_TEXFMT_INTENSITY_8, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP},
};

class TexelPairsTest : public BoardTest, public ::testing::WithParamInterface<stPairsCase> {};

// The frame of a case: a 32 by 16 texture of varied bytes, texels only (no Gouraud, no
// fog), over a rectangle of about two pixels a texel and one of more than a texel a pixel
// in perspective.
std::vector<uint16_t> fn_a_uwFrame(const stPairsCase &c) {
  std::array<uint8_t, 32 * 16> a_ucTex;
  uint32_t ul = 99;
  for (auto &t : a_ucTex) {
    ul = ul * 214013u + 2531011u;
    t = (uint8_t)(ul >> 16);
  }
  std::array<uint32_t, 256> a_ulPal;
  for (size_t i = 0; i < a_ulPal.size(); ++i) a_ulPal[i] = (uint32_t)(i * 0x9E3779B1u >> 8) & 0xFFFFFFu;
  grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, a_ulPal.data());
  fn_stLoadTexture(0, GR_LOD_32, GR_ASPECT_2x1, c.eFormat, a_ucTex.data());
  grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
  grTexClampMode(GR_TMU0, c.eClampS, c.eClampT);
  grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE,
                 GR_COMBINE_OTHER_TEXTURE, FXFALSE);
  grBufferClear(0, 0, 0xFFFF);
  // Magnified: about two pixels a texel, ten wraps of the columns and of the rows.
  fn_vTexRect(0, 0, 640, 240, -300, -150, 2300, 1100, fn_stV(0, 0, 0, 0, 0, 255, 0.5f));
  // Minified and in perspective: each corner its own 1/w.
  GrVertex a = fn_stV(0, 240, 0, 0, 0, 255, 0.9f, -2000 * 0.9f, -900 * 0.9f);
  GrVertex b = fn_stV(640, 240, 0, 0, 0, 255, 0.2f, 5000 * 0.2f, -900 * 0.2f);
  GrVertex d = fn_stV(640, 480, 0, 0, 0, 255, 0.3f, 5000 * 0.3f, 2500 * 0.3f);
  GrVertex e = fn_stV(0, 480, 0, 0, 0, 255, 0.6f, -2000 * 0.6f, 2500 * 0.6f);
  grDrawTriangle(&a, &b, &d);
  grDrawTriangle(&a, &d, &e);
  BRD_fn_vFlush();
  const uint16_t *p = BRD_fn_p_uwBuffer(BRD_eBufferBack);
  return std::vector<uint16_t>(p, p + 640 * 480);
}

TEST_P(TexelPairsTest, TheWideSpanGivesTheBaselinesPixels) {
  const stPairsCase &c = GetParam();
  brd::fn_vSetWidePaths(true);
  if (!brd::fn_bWidePaths()) GTEST_SKIP() << "no wide paths on this processor";
  BRD_fn_vSetThreadCount(1);
  const std::vector<uint16_t> a_uwWide = fn_a_uwFrame(c);
  brd::fn_vSetWidePaths(false);
  const std::vector<uint16_t> a_uwBase = fn_a_uwFrame(c);
  brd::fn_vSetWidePaths(true);
  // The frame shows the texture: many colours (an intensity texture has at most 64 greys).
  const std::set<uint16_t> s_uwColours(a_uwBase.begin(), a_uwBase.end());
  EXPECT_GT(s_uwColours.size(), 40u) << c.szName;
  size_t ulDiffer = 0, ulFirst = 0;
  for (size_t i = 0; i < a_uwWide.size(); ++i)
    if (a_uwWide[i] != a_uwBase[i] && ulDiffer++ == 0) ulFirst = i;
  EXPECT_EQ(ulDiffer, 0u) << c.szName << ": first at x " << ulFirst % 640 << " y " << ulFirst / 640;
}

INSTANTIATE_TEST_SUITE_P(Table, TexelPairsTest, ::testing::ValuesIn(C_a_stCases),
                         [](const ::testing::TestParamInfo<stPairsCase> &i) { return std::string(i.param.szName); });

} // namespace
