// The row blitters, the rectangle draws and the quad operations of the menus.
#include <gtest/gtest.h>

#include <vector>

#include "menus/menu_2d.h"
#include "menus/menu_blitters.h"

namespace {

// Runs the menu blitters on tiny images with known pixel values and checks single pixels of a 16 x
// 8 target, then checks the corner arithmetic of the quads that steer them. The tests go from raw
// row copies through sprites and rectangle draws to quad clipping, scaling and blending. Pixels
// around a drawn area are checked as well, since a wrong row step shows up there first.
constexpr int32_t C_lW = 16, C_lH = 8;

// The fill value 0x1234 marks untouched pixels and differs from the sources and keys used with it.
// Each new stTarget starts filled, so cases don't see one another's output.
struct stTarget {
  std::vector<uint16_t> a_uw = std::vector<uint16_t>(C_lW * C_lH, 0x1234);
  uint16_t &at(int32_t x, int32_t y) { return a_uw[static_cast<size_t>(y * C_lW + x)]; }
};

TEST(BlitterTest, AllKeyImageLeavesTheDestination) {
  const std::vector<uint16_t> a_uwSource(12, 0xF81F);
  for (int32_t lMode = 0; lMode < 4; ++lMode) {
    stTarget st;
    const std::vector<uint16_t> a_uwBefore = st.a_uw;
    uint16_t *p_uwDest = &st.at(2, 1);
    // The step C_lW - 4 leads from the end of one 4-pixel row to the start of the next, 4 + 12 =
    // 16. The inverting variants must compare the key with the source before inverting, or they
    // would write the key's complement, 0x07E0.
    if (lMode == 0) Menu_fn_vBlitKey(4, 3, C_lW - 4, 0xF81F, a_uwSource.data(), p_uwDest);
    if (lMode == 1) Menu_fn_vBlitInvertKey(4, 3, C_lW - 4, 0xF81F, a_uwSource.data(), p_uwDest);
    if (lMode == 2) Menu_fn_vBlitKeyClip(4, 3, 4, 0xF81F, C_lW - 4, a_uwSource.data(), p_uwDest);
    if (lMode == 3) Menu_fn_vBlitInvertKeyClip(4, 3, 4, 0xF81F, C_lW - 4, a_uwSource.data(), p_uwDest);
    EXPECT_EQ(st.a_uw, a_uwBefore) << lMode;
  }
}

TEST(BlitterTest, InvertedOpaqueBlitComplementsAllButTheKey) {
  const std::vector<uint16_t> a_uwSource = {0x0000, 0x0001, 0xFFFF, 0x0000};
  for (uint16_t uwKey : {uint16_t{0x0001}, uint16_t{0x0000}}) {
    stTarget st;
    Menu_fn_vBlitInvert(4, 1, C_lW - 4, uwKey, a_uwSource.data(), &st.at(0, 0));
    for (int32_t x = 0; x < 4; ++x) {
      const uint16_t uwSource = a_uwSource[static_cast<size_t>(x)];
      // A key pixel is written unchanged here, not skipped: the target held 0x1234 and must now
      // hold the key. With key 0x0001 the row becomes 0xFFFF, 0x0001, 0x0000, 0xFFFF.
      EXPECT_EQ(st.at(x, 0), uwSource == uwKey ? uwSource : static_cast<uint16_t>(~uwSource)) << x;
    }
    EXPECT_EQ(st.at(4, 0), 0x1234);
  }
  stTarget st;
  Menu_fn_vBlitInvertClip(1, 1, 1, 0x0001, 0, a_uwSource.data(), &st.at(0, 0));
  EXPECT_EQ(st.at(0, 0), 0xFFFF);
}

TEST(BlitterTest, UnclippedBlittersReadTheSourceRowAfterRow) {
  std::vector<uint16_t> a_uwSource(6);
  for (size_t i = 0; i < a_uwSource.size(); ++i) a_uwSource[i] = static_cast<uint16_t>(i + 1);
  stTarget st;
  Menu_fn_vBlitCopy(3, 2, C_lW - 3, a_uwSource.data(), &st.at(5, 2));
  EXPECT_EQ(st.at(5, 2), 1);
  EXPECT_EQ(st.at(7, 2), 3);
  EXPECT_EQ(st.at(5, 3), 4);
  EXPECT_EQ(st.at(7, 3), 6);
  EXPECT_EQ(st.at(8, 2), 0x1234);
  EXPECT_EQ(st.at(4, 3), 0x1234);
  EXPECT_EQ(st.at(5, 4), 0x1234);
}

// A 10-pixel-wide sprite clipped 3 pixels at the left starts each row 3 pixels in and
// advances by 10 pixels a row.
TEST(BlitterTest, ClippedSpriteStartsEachRowInsideTheSource) {
  std::vector<uint16_t> a_uwImage(10 * 4);
  for (size_t i = 0; i < a_uwImage.size(); ++i) a_uwImage[i] = static_cast<uint16_t>(100 + i);
  stMenuImage stImage{10.0f, 4.0f, 0, a_uwImage.data(), 0};
  stMenu2DObject st2D{};
  st2D.ucKind = C_ucMenu2DSprite;
  st2D.p_vData = &stImage;
  st2D.stWorld.fX = 1.5f; // left = 1.5 - 5 + 0.5 = -3
  st2D.stWorld.fY = 3.5f; // top = 2
  stTarget st;
  stMenuSurface stSurface{st.a_uw.data(), C_lW * 2, C_lW, C_lH, nullptr};
  Menu_fn_vDrawSprite(&stSurface, &st2D, nullptr);
  // Of the ten columns, seven remain, in target columns 0 to 6. Row 1, for example, starts with
  // source pixel 1 * 10 + 3, whose value is 113; stepping by the visible 7 instead of 10 would
  // slant the picture.
  for (int32_t y = 0; y < 4; ++y) {
    EXPECT_EQ(st.at(0, 2 + y), 100 + y * 10 + 3) << y;
    EXPECT_EQ(st.at(6, 2 + y), 100 + y * 10 + 9) << y;
    EXPECT_EQ(st.at(7, 2 + y), 0x1234) << y;
  }
  EXPECT_EQ(st.at(0, 1), 0x1234);
}

TEST(BlitterTest, RectangleDrawsUseTheQuad) {
  const std::vector<uint16_t> a_uwSource = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const stMenuBlitSource stSource{a_uwSource.data(), 3.0f, 3.0f, 5};
  stTarget st;
  stMenuQuad stQuad{};
  stQuad.lStride = C_lW;
  stQuad.p_uwBuffer = st.a_uw.data();
  Menu_fn_vQuadFromRect(&stQuad, 1.0f, 1.0f, 3.0f, 3.0f);
  Menu_fn_vDrawKey(&stSource, &stQuad);
  EXPECT_EQ(st.at(1, 1), 1);
  EXPECT_EQ(st.at(2, 2), 0x1234); // the key
  EXPECT_EQ(st.at(3, 3), 9);
  // Clipped: the quad's size, the source advancing by its width.
  Menu_fn_vQuadFromRect(&stQuad, 8.0f, 0.0f, 2.0f, 2.0f);
  // The quad is 2 wide but the source 3, so the second row must start at source pixel 3, value 4,
  // and not at pixel 2.
  Menu_fn_vDrawCopyClip(&stSource, &stQuad);
  EXPECT_EQ(st.at(8, 0), 1);
  EXPECT_EQ(st.at(9, 0), 2);
  EXPECT_EQ(st.at(8, 1), 4);
  EXPECT_EQ(st.at(10, 0), 0x1234);
  Menu_fn_vDrawInvertKeyClip(&stSource, &stQuad); // source 1, 2 / 4, 5: the key 5 is skipped
  EXPECT_EQ(st.at(8, 0), static_cast<uint16_t>(~1));
  EXPECT_EQ(st.at(8, 1), static_cast<uint16_t>(~4));
  // This 5 comes from the copy just before; the inverting draw leaves it because the key is 5.
  EXPECT_EQ(st.at(9, 1), 5);
}

TEST(BlitterTest, QuadOperations) {
  stMenuQuad st{};
  Menu_fn_vObjectQuadFromRect(&st, 2.0f, 3.0f, 4.0f, 5.0f);
  // Corners are inclusive: the right edge is 2 + 4 - 1 = 5 and the bottom 3 + 5 - 1 = 7.
  const float a8_fExpected[8] = {2, 3, 5, 3, 5, 7, 2, 7};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(st.a8_fCorners[i], a8_fExpected[i]) << i;
  // Moving puts the first corner at the given point, so the right edge is 10 + 3 = 13; translating
  // adds to the coordinates and here brings that corner to the origin.
  Menu_fn_vMoveQuad(&st, 10.0f, 20.0f);
  EXPECT_EQ(st.a8_fCorners[4], 13.0f);
  EXPECT_EQ(st.a8_fCorners[5], 24.0f);
  Menu_fn_vTranslateQuad(&st, -10.0f, -20.0f);
  Menu_fn_vScaleQuad(&st, 2.0f, 0.5f);
  EXPECT_EQ(st.a8_fCorners[2], 6.0f);
  EXPECT_EQ(st.a8_fCorners[5], 2.0f);
  stMenuQuad stTurned{};
  // A turn of 1 shifts the corners by one place: the first takes the old second, the last the old
  // first.
  Menu_fn_vRotateQuadCorners(&st, &stTurned, 1);
  EXPECT_EQ(stTurned.a8_fCorners[0], st.a8_fCorners[2]);
  EXPECT_EQ(stTurned.a8_fCorners[7], st.a8_fCorners[1]);
  Menu_fn_vRotateQuadCorners(&st, &stTurned, 0);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(stTurned.a8_fCorners[i], st.a8_fCorners[i]);
  Menu_fn_vQuadFromRect(&st, -5.0f, -5.0f, 700.0f, 10.0f);
  // The right edge, 694, is cut to the limit 640 itself, whereas the pair clip below stops one
  // short of its limit.
  Menu_fn_vClipQuadToScreen(&st, 640.0f, 480.0f);
  EXPECT_EQ(st.a8_fCorners[0], 0.0f);
  EXPECT_EQ(st.a8_fCorners[2], 640.0f);
  EXPECT_EQ(st.a8_fCorners[5], 4.0f);
}

TEST(BlitterTest, ClipPairCutsTheSourceInProportion) {
  stMenuQuad stDest{}, stSource{};
  Menu_fn_vQuadFromRect(&stDest, -10.0f, 0.0f, 40.0f, 20.0f); // twice the source's size
  Menu_fn_vQuadFromRect(&stSource, 0.0f, 0.0f, 20.0f, 10.0f);
  // The source is cut by half of what the target loses. The left edge moves by 10, so the source's
  // by 5; the right goes from 29 to 15, so the source's from 19 to 12; the bottom goes from 19 to
  // 7, so the source's from 9 to 3.
  Menu_fn_vClipQuadPair(&stDest, &stSource, 16.0f, 8.0f);
  EXPECT_EQ(stDest.a8_fCorners[0], 0.0f);
  EXPECT_EQ(stDest.a8_fCorners[2], 15.0f);
  EXPECT_EQ(stDest.a8_fCorners[5], 7.0f);
  EXPECT_EQ(stSource.a8_fCorners[0], 5.0f);
  EXPECT_EQ(stSource.a8_fCorners[2], 19.0f - 14.0f * 0.5f);
  EXPECT_EQ(stSource.a8_fCorners[5], 9.0f - 12.0f * 0.5f);
}

TEST(BlitterTest, ScaledCopiesDoubleEachPixel) {
  const std::vector<uint16_t> a_uwSource = {1, 2, 3, 4};
  stMenuQuad stSource{}, stDest{};
  Menu_fn_vQuadFromRect(&stSource, 0.0f, 0.0f, 2.0f, 2.0f);
  stSource.lStride = 2;
  stSource.p_uwBuffer = const_cast<uint16_t *>(a_uwSource.data());
  stTarget st;
  Menu_fn_vQuadFromRect(&stDest, 1.0f, 1.0f, 4.0f, 4.0f);
  stDest.lStride = C_lW;
  stDest.p_uwBuffer = st.a_uw.data();
  Menu_fn_vBlitScaled(&stSource, &stDest);
  const uint16_t a4_uwRow0[4] = {1, 1, 2, 2}, a4_uwRow3[4] = {3, 3, 4, 4};
  for (int32_t x = 0; x < 4; ++x) {
    EXPECT_EQ(st.at(1 + x, 1), a4_uwRow0[x]);
    EXPECT_EQ(st.at(1 + x, 4), a4_uwRow3[x]);
  }
  EXPECT_EQ(st.at(5, 1), 0x1234);
  EXPECT_EQ(st.at(1, 5), 0x1234);
}

TEST(BlitterTest, ScaledAlphaMixesAndSkipsZero) {
  // The blend tables must be built before the first alpha blit.
  Menu_fn_vBuildBlendTables();
  const std::vector<uint16_t> a_uwSource = {0xFFFF, 0x0000};
  stMenuQuad stSource{}, stDest{};
  Menu_fn_vQuadFromRect(&stSource, 0.0f, 0.0f, 2.0f, 1.0f);
  stSource.lStride = 2;
  stSource.p_uwBuffer = const_cast<uint16_t *>(a_uwSource.data());
  std::vector<uint16_t> a_uwDest(2, 0x0000);
  Menu_fn_vQuadFromRect(&stDest, 0.0f, 0.0f, 2.0f, 1.0f);
  stDest.lStride = 2;
  stDest.p_uwBuffer = a_uwDest.data();
  // Level 0: the source at full weight (63): each channel v * 63 / 63.
  Menu_fn_vBlitScaledAlpha(&stSource, &stDest, 0.0f);
  EXPECT_EQ(a_uwDest[0], 0xFFFF);
  EXPECT_EQ(a_uwDest[1], 0x0000);
  // Level 32 over black: red 31 * 31 / 63 = 15, green 63 * 31 / 63 = 31, blue 15.
  a_uwDest[0] = 0;
  // The last argument rises with transparency: 0.5 gives level 32 and leaves the source a weight
  // of 63 - 32 = 31. The target is set back to black first because the blit mixes with what is
  // there.
  Menu_fn_vBlitScaledAlpha(&stSource, &stDest, 0.5f);
  EXPECT_EQ(a_uwDest[0], (15 << 11) | (31 << 5) | 15);
}

TEST(BlitterTest, KeyZeroDrawIsTransparentAtZeroAndCutToTheSurface) {
  std::vector<uint16_t> a_uwImage = {0, 7, 8, 0};
  stMenuImage stImage{2.0f, 2.0f, 0xAAAA, a_uwImage.data(), 0};
  stMenu2DObject st2D{};
  st2D.p_vData = &stImage;
  st2D.stWorld.fX = 0.0f; // left = -0.5 -> 0 by truncation... the image starts at column 0
  st2D.stWorld.fY = 1.0f;
  stTarget st;
  stMenuSurface stSurface{st.a_uw.data(), C_lW * 2, C_lW, C_lH, nullptr};
  // Value 0 is transparent whatever key the image carries, here 0xAAAA. Truncation moves the left
  // edge from -0.5 to 0; rounding down would start at column -1 and put the 7 in column 0.
  Menu_fn_vDrawSpriteKeyZero(&stSurface, &st2D);
  EXPECT_EQ(st.at(0, 0), 0x1234);
  EXPECT_EQ(st.at(1, 0), 7);
  EXPECT_EQ(st.at(0, 1), 8);
  EXPECT_EQ(st.at(1, 1), 0x1234);
  // The left edge is 16 - 1 + 0.5 = 15.5, truncated to 15, so only the image's first column is
  // visible.
  st2D.stWorld.fX = static_cast<float>(C_lW); // half off the right edge
  Menu_fn_vDrawSpriteKeyZero(&stSurface, &st2D);
  EXPECT_EQ(st.at(C_lW - 1, 1), 8);
}

} // namespace
