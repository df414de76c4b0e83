// The scaled and turned sprite draws and the turned polygon fill with its clip, edge
// table and interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "menus/menu_2d.h"
#include "menus/menu_blitters.h"
#include "tests/support/test_folder.h"
#include "tools/writers/menu_picture_writer.h"

namespace {

constexpr uint16_t C_uwFill = 0x1234;

struct stFrame {
  int32_t lW, lH;
  std::vector<uint16_t> a_uw;
  stMenu2DTransform stBase{};
  stMenuSurface stSurface{};
  stFrame(int32_t w, int32_t h, float fContextScale = 1.0f) : lW(w), lH(h), a_uw(static_cast<size_t>(w * h), C_uwFill) {
    Menu_fn_vInitTransform(&stBase);
    stBase.fScaleX = stBase.fScaleY = fContextScale;
    stSurface = stMenuSurface{a_uw.data(), w * 2, w, h, &stBase};
  }
  uint16_t at(int32_t x, int32_t y) const { return a_uw[static_cast<size_t>(y * lW + x)]; }
};

// An image record of w x h pixels, values from 1 (or the given pixels).
struct stImage {
  std::vector<uint16_t> a_uw;
  stMenuImageRecord st{};
  stImage(int32_t w, int32_t h, std::vector<uint16_t> a_uwPixels = {}) : a_uw(std::move(a_uwPixels)) {
    if (a_uw.empty())
      for (int32_t i = 0; i < w * h; ++i) a_uw.push_back(static_cast<uint16_t>(i + 1));
    st.stImage = stMenuImage{static_cast<float>(w), static_cast<float>(h), 0, a_uw.data(), 1};
  }
  uint16_t at(int32_t x, int32_t y) const {
    return a_uw[static_cast<size_t>(y * static_cast<int32_t>(st.stImage.fWidth) + x)];
  }
  void vSetOwnScale(float f) { std::memcpy(&st.a5_lBlock[2], &f, sizeof f); }
};

// A sprite at (x, y) with the given 2 x 2 world matrix (the identity by default).
stMenu2DObject fn_stSprite(stImage *p_stImage, float fX, float fY, std::vector<float> a4_fMatrix = {1, 0, 0, 1}) {
  stMenu2DObject st{};
  st.ucKind = C_ucMenu2DSprite;
  st.p_vData = &p_stImage->st;
  st.stWorld.fX = fX;
  st.stWorld.fY = fY;
  for (int32_t i = 0; i < 4; ++i) st.stWorld.a4_fMatrix[i] = a4_fMatrix[static_cast<size_t>(i)];
  return st;
}

const std::vector<float> C_a4_fQuarterTurn = {0, -1, 1, 0}; // (x, y) -> (-y, x)

// Every pixel of the frame is what fnExpected says: a value, or -1 for untouched.
template <class F> void fn_vExpectFrame(const stFrame &st, F fnExpected, const char *szWhat) {
  int32_t lWrong = 0;
  for (int32_t y = 0; y < st.lH; ++y)
    for (int32_t x = 0; x < st.lW; ++x) {
      const int32_t lWant = fnExpected(x, y);
      const uint16_t uwWant = lWant < 0 ? C_uwFill : static_cast<uint16_t>(lWant);
      if (st.at(x, y) != uwWant && lWrong++ < 5)
        ADD_FAILURE() << szWhat << ": pixel (" << x << ", " << y << ") is " << st.at(x, y) << ", not " << uwWant;
    }
}

TEST(OfferedDraws, ScaledSpriteGrowsAboutItsCentreByTheContextsAndItsOwnScale) {
  const struct {
    float fContextScale, fOwnScale;
    int32_t lScale;
  } a_stCases[] = {{1.0f, 2.0f, 2}, {2.0f, 0.0f, 2}, {1.0f, 1.0f, 1}, {1.0f, 0.0f, 1}, {2.0f, 2.0f, 4}};
  for (const auto &c : a_stCases) {
    stImage stImg(4, 2);
    stImg.vSetOwnScale(c.fOwnScale);
    stFrame st(48, 32, c.fContextScale);
    stMenu2DObject st2D = fn_stSprite(&stImg, 20.0f, 10.0f);
    Menu_fn_vDrawSpriteScaled(&st.stSurface, &st2D);
    // Left edge 20 - 2s + 0.5 and top 10 - s + 0.5, truncated; 4s x 2s pixels.
    const int32_t s = c.lScale, lLeft = 20 - 2 * s, lTop = 10 - s;
    const std::string szWhat = "scale " + std::to_string(s) + " own " + std::to_string(c.fOwnScale);
    fn_vExpectFrame(
        st,
        [&](int32_t x, int32_t y) {
          if (x < lLeft || x >= lLeft + 4 * s || y < lTop || y >= lTop + 2 * s) return -1;
          return static_cast<int32_t>(stImg.at((x - lLeft) / s, (y - lTop) / s));
        },
        szWhat.c_str());
  }
}

TEST(OfferedDraws, ScaledSpriteBlendsWhenItsImageAsksAndSkipsZero) {
  Menu_fn_vBuildBlendTables();
  stImage stImg(2, 1, {0xFFFF, 0x0000});
  stImg.st.ucByte = 1;
  stImg.st.fFloat = 0.5f; // level 32: the destination weighs 32, the source 31
  stFrame st(8, 4);
  std::fill(st.a_uw.begin(), st.a_uw.end(), 0);
  stMenu2DObject st2D = fn_stSprite(&stImg, 4.0f, 2.0f); // left 3.5, top 2
  Menu_fn_vDrawSpriteScaled(&st.stSurface, &st2D);
  EXPECT_EQ(st.at(3, 2), (15 << 11) | (31 << 5) | 15);
  EXPECT_EQ(st.at(4, 2), 0) << "a zero source pixel leaves the destination";
  // Without the byte, the same record is copied.
  stImg.st.ucByte = 0;
  Menu_fn_vDrawSpriteScaled(&st.stSurface, &st2D);
  EXPECT_EQ(st.at(3, 2), 0xFFFF);
}

TEST(OfferedDraws, ScaledAndTurnedSpritesAreCutToTheSurface) {
  stImage stImg(4, 2);
  stImg.vSetOwnScale(2.0f);
  for (bool bTurned : {false, true}) {
    // Each corner of the surface, half off it, and wholly off it: the frame's vector is
    // exactly the surface, so a write past it is caught.
    for (auto [fX, fY] : {std::pair{1.0f, 1.0f}, {47.0f, 31.0f}, {1.0f, 31.0f}, {-40.0f, 5.0f}, {100.0f, 100.0f}}) {
      stFrame st(48, 32);
      stMenu2DObject st2D = fn_stSprite(&stImg, fX, fY);
      if (bTurned) Menu_fn_vDrawSpriteTurned(&st.stSurface, &st2D);
      else Menu_fn_vDrawSpriteScaled(&st.stSurface, &st2D);
      const int32_t lLeft = static_cast<int32_t>(fX) - 4, lTop = static_cast<int32_t>(fY) - 2;
      for (int32_t y = 0; y < st.lH; ++y)
        for (int32_t x = 0; x < st.lW; ++x) {
          if (x < lLeft - 1 || x > lLeft + 8 || y < lTop - 1 || y > lTop + 4) {
            EXPECT_EQ(st.at(x, y), C_uwFill) << fX << "," << fY << " (" << x << ", " << y << ")";
          }
        }
    }
  }
  // Cut 2.5 pixels at the left: the first column shows the source's second column.
  stFrame st(48, 32);
  stMenu2DObject st2D = fn_stSprite(&stImg, 1.0f, 10.0f);
  Menu_fn_vDrawSpriteScaled(&st.stSurface, &st2D);
  EXPECT_EQ(st.at(0, 8), stImg.at(1, 0));
  EXPECT_EQ(st.at(0, 11), stImg.at(1, 1));
  EXPECT_EQ(st.at(5, 8), C_uwFill);
}

TEST(OfferedDraws, TurnedSpriteTakesItsQuarterTurnsAfterTheTransform) {
  // Turned a quarter by the transform, the 4 x 2 quad's top-left corner is its fourth: three
  // quarter turns make it the first again, and the image is copied scaled into 2 x 4.
  stImage stImg(4, 2);
  stImg.st.ucMode = 3;
  stFrame st(48, 32);
  stMenu2DObject st2D = fn_stSprite(&stImg, 20.0f, 10.0f, C_a4_fQuarterTurn);
  Menu_fn_vDrawSpriteTurned(&st.stSurface, &st2D);
  fn_vExpectFrame(
      st,
      [&](int32_t x, int32_t y) {
        if (x < 20 || x >= 22 || y < 8 || y >= 12) return -1;
        return static_cast<int32_t>(stImg.at(2 * (x - 20), (y - 8) / 2));
      },
      "three quarter turns");
  // No turn and no rotation: the turned draw is the scaled one.
  stImg.st.ucMode = 0;
  stImg.vSetOwnScale(2.0f);
  stFrame stTurned(48, 32), stScaled(48, 32);
  stMenu2DObject stPlain = fn_stSprite(&stImg, 20.0f, 10.0f);
  Menu_fn_vDrawSpriteTurned(&stTurned.stSurface, &stPlain);
  Menu_fn_vDrawSpriteScaled(&stScaled.stSurface, &stPlain);
  EXPECT_EQ(stTurned.a_uw, stScaled.a_uw);
  EXPECT_NE(stTurned.a_uw, stFrame(48, 32).a_uw);
}

TEST(OfferedDraws, KeyZeroSpriteSitsAtItsPositionTimesTheContextsScale) {
  stImage stImg(3, 1, {5, 0, 7});
  stMenu2DObject st2D = fn_stSprite(&stImg, 5.0f, 3.0f);
  stFrame st(48, 32, 2.0f);
  Menu_fn_vDrawSpriteKeyZero(&st.stSurface, &st2D); // centred on (10, 6): columns 9 to 11
  fn_vExpectFrame(
      st,
      [&](int32_t x, int32_t y) {
        if (y != 6 || x < 9 || x > 11 || x == 10) return -1;
        return x == 9 ? 5 : 7;
      },
      "context scale 2");
}

// ---- the turned polygon ----

TEST(OfferedDraws, LerpVertexInterpolatesAllFourValuesExactly) {
  const stMenuPolyVertex stA{0, 10 << 16, 0, 65536 * 3}, stB{10 << 16, -(10 << 16), 3, 0};
  const struct {
    int64_t llNum, llDen;
    stMenuPolyVertex stWant;
  } a_stCases[] = {
      {0, 5, stA},
      {5, 5, stB},
      {1, 2, {5 << 16, 0, 1, 98304}},
      {1, 3, {218453, 218454, 1, 131072}}, // rounded toward A
      {7, 5, stB},                         // the fraction is kept within 0..1
      {-2, 5, stA},
      {1, 0, stA}, // no distance: A
  };
  for (const auto &c : a_stCases) {
    stMenuPolyVertex st{};
    Menu_fn_vLerpVertex(&stA, &stB, c.llNum, c.llDen, &st);
    EXPECT_EQ(st.lX, c.stWant.lX) << c.llNum << "/" << c.llDen;
    EXPECT_EQ(st.lY, c.stWant.lY) << c.llNum << "/" << c.llDen;
    EXPECT_EQ(st.lU, c.stWant.lU) << c.llNum << "/" << c.llDen;
    EXPECT_EQ(st.lV, c.stWant.lV) << c.llNum << "/" << c.llDen;
  }
  // Far ends do not overflow: the middle of the whole 32-bit range.
  const stMenuPolyVertex stLow{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}, stHigh{INT32_MAX, INT32_MAX, 0, 0};
  stMenuPolyVertex st{};
  Menu_fn_vLerpVertex(&stLow, &stHigh, 1, 2, &st);
  EXPECT_EQ(st.lX, -1);
  EXPECT_EQ(st.lU, INT32_MIN / 2);
}

stMenuPolyVertex fn_stV(int32_t x, int32_t y, int32_t u = 0, int32_t v = 0) {
  return stMenuPolyVertex{x << 16, y << 16, u << 16, v << 16};
}

TEST(OfferedDraws, ClipPolygonCutsAgainstTheScreen) {
  stMenuPolyVertex a_stOut[C_lMenuPolyMaxVertices];
  // Inside: unchanged.
  const stMenuPolyVertex a4_stInside[4] = {fn_stV(10, 10), fn_stV(20, 10), fn_stV(20, 20), fn_stV(10, 20)};
  ASSERT_EQ(Menu_fn_lClipPolygon(a4_stInside, 4, a_stOut, 64, 48), 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(a_stOut[i].lX, a4_stInside[i].lX) << i;
  // Across the left edge: the cut vertices lie on x = 0 with u cut in proportion.
  const stMenuPolyVertex a4_stLeft[4] = {fn_stV(-5, 0, 0, 0), fn_stV(5, 0, 10, 0), fn_stV(5, 10, 10, 10),
                                         fn_stV(-5, 10, 0, 10)};
  const int32_t lNbLeft = Menu_fn_lClipPolygon(a4_stLeft, 4, a_stOut, 64, 48);
  ASSERT_EQ(lNbLeft, 4);
  int32_t lOnEdge = 0;
  for (int32_t i = 0; i < lNbLeft; ++i) {
    EXPECT_GE(a_stOut[i].lX, 0);
    if (a_stOut[i].lX == 0) {
      ++lOnEdge;
      EXPECT_EQ(a_stOut[i].lU, 5 << 16) << i;
    }
  }
  EXPECT_EQ(lOnEdge, 2);
  // Across the bottom-right corner: one more vertex, every one within the screen.
  const stMenuPolyVertex a3_stCorner[3] = {fn_stV(40, 30), fn_stV(70, 30), fn_stV(40, 60)};
  const int32_t lNbCorner = Menu_fn_lClipPolygon(a3_stCorner, 3, a_stOut, 64, 48);
  EXPECT_EQ(lNbCorner, 5);
  for (int32_t i = 0; i < lNbCorner; ++i) {
    EXPECT_LE(a_stOut[i].lX, 64 << 16) << i;
    EXPECT_LE(a_stOut[i].lY, 48 << 16) << i;
  }
  // Wholly outside, too few or too many vertices: nothing.
  const stMenuPolyVertex a3_stOutside[3] = {fn_stV(-30, 5), fn_stV(-10, 5), fn_stV(-20, 15)};
  EXPECT_EQ(Menu_fn_lClipPolygon(a3_stOutside, 3, a_stOut, 64, 48), 0);
  EXPECT_EQ(Menu_fn_lClipPolygon(a4_stInside, 2, a_stOut, 64, 48), 0);
  std::vector<stMenuPolyVertex> a_stMany(C_lMenuPolyMaxVertices - 3, fn_stV(1, 1));
  EXPECT_EQ(Menu_fn_lClipPolygon(a_stMany.data(), static_cast<int32_t>(a_stMany.size()), a_stOut, 64, 48), 0);
}

TEST(OfferedDraws, EdgeSpansFillTheRowsTheirEdgesCross) {
  Menu_fn_vClearEdgeTable();
  // Rows whose centres lie in [0.5, 4.5): 0 to 3.
  const stMenuPolyVertex stA = fn_stV(8, 0, 1, 0), stB = fn_stV(8, 4, 1, 4);
  Menu_fn_vFillEdgeSpan(&stB, &stA); // either direction
  const stMenuPolyVertex stC = fn_stV(2, 0, 0, 0), stD = fn_stV(2, 4, 0, 4);
  Menu_fn_vFillEdgeSpan(&stC, &stD);
  for (int32_t y = 0; y < 4; ++y) {
    const int32_t *a_l = g_a2_lMenuEdgeTable[y];
    EXPECT_EQ(a_l[C_lMenuEdgeCount], 2) << y;
    EXPECT_EQ(a_l[C_lMenuEdgeLeftX], 2 << 16) << y;
    EXPECT_EQ(a_l[C_lMenuEdgeRightX], 8 << 16) << y;
    EXPECT_EQ(a_l[C_lMenuEdgeRightU], 1 << 16) << y;
    EXPECT_EQ(a_l[C_lMenuEdgeLeftV], (y << 16) + 32768) << y << ": v at the row's centre";
  }
  EXPECT_EQ(g_a2_lMenuEdgeTable[4][C_lMenuEdgeCount], 0);
  // A horizontal edge crosses no row; an edge past the table fills only the rows it has.
  const stMenuPolyVertex stFlatA = fn_stV(0, 10), stFlatB = fn_stV(30, 10);
  Menu_fn_vFillEdgeSpan(&stFlatA, &stFlatB);
  EXPECT_EQ(g_a2_lMenuEdgeTable[10][C_lMenuEdgeCount], 0);
  const stMenuPolyVertex stHighA = fn_stV(5, -20), stHighB = fn_stV(5, 2000);
  Menu_fn_vFillEdgeSpan(&stHighA, &stHighB);
  EXPECT_EQ(g_a2_lMenuEdgeTable[0][C_lMenuEdgeCount], 3);
  EXPECT_EQ(g_a2_lMenuEdgeTable[C_lMenuEdgeTableRows - 1][C_lMenuEdgeCount], 1);
  Menu_fn_vClearEdgeTable();
  for (const auto &a_l : g_a2_lMenuEdgeTable)
    for (int32_t l : a_l) ASSERT_EQ(l, 0);
}

// Odd and even sizes, with transparent texels.
stImage fn_stHoledImage(int32_t w, int32_t h) {
  std::vector<uint16_t> a_uw;
  for (int32_t i = 0; i < w * h; ++i) a_uw.push_back(i % 4 == 2 ? 0 : static_cast<uint16_t>(0x0800 * (i + 1) + i));
  return stImage(w, h, a_uw);
}

TEST(OfferedDraws, UnturnedPolygonCoversWhatTheSpriteDrawCovers) {
  const struct {
    int32_t w, h;
    float fX, fY;
  } a_stCases[] = {
      {5, 3, 20.0f, 12.0f}, {4, 4, 20.0f, 12.0f}, {7, 2, 30.0f, 9.0f}, {5, 3, 1.0f, 1.0f}, // cut at the left and top
      {5, 3, 47.0f, 31.0f}, {9, 5, 46.0f, 1.0f},
  };
  for (const auto &c : a_stCases) {
    stImage stImg = fn_stHoledImage(c.w, c.h);
    stMenu2DObject st2D = fn_stSprite(&stImg, c.fX, c.fY);
    stFrame stSprite(48, 32), stPolygon(48, 32);
    Menu_fn_vDrawSprite(&stSprite.stSurface, &st2D, nullptr);
    Menu_fn_vDrawTexturedPolygon(&stPolygon.stSurface, &st2D);
    EXPECT_EQ(stPolygon.a_uw, stSprite.a_uw) << c.w << "x" << c.h << " at " << c.fX << "," << c.fY;
    EXPECT_NE(stPolygon.a_uw, stFrame(48, 32).a_uw);
  }
}

TEST(OfferedDraws, QuarterTurnedPolygonShowsTheImageTurned) {
  // (x, y) -> (-y, x) about (20.5, 12.5): pixel (X, Y) shows texel (Y - 10, 21 - X).
  stImage stImg = fn_stHoledImage(4, 3);
  stMenu2DObject st2D = fn_stSprite(&stImg, 20.0f, 12.0f, C_a4_fQuarterTurn);
  stFrame st(48, 32);
  Menu_fn_vDrawTexturedPolygon(&st.stSurface, &st2D);
  fn_vExpectFrame(
      st,
      [&](int32_t x, int32_t y) {
        if (x < 19 || x > 21 || y < 10 || y > 13) return -1;
        const uint16_t uw = stImg.at(y - 10, 21 - x);
        return uw == 0 ? -1 : static_cast<int32_t>(uw);
      },
      "a quarter turn");
  // Turned far off the surface or without an image: nothing drawn.
  stFrame stOff(48, 32);
  stMenu2DObject stFar = fn_stSprite(&stImg, -200.0f, 12.0f, C_a4_fQuarterTurn);
  Menu_fn_vDrawTexturedPolygon(&stOff.stSurface, &stFar);
  stFar.p_vData = nullptr;
  Menu_fn_vDrawTexturedPolygon(&stOff.stSurface, &stFar);
  EXPECT_EQ(stOff.a_uw, stFrame(48, 32).a_uw);
}

// A frame of every offered draw: a doubled sprite, a blended one over a gradient, a sprite
// turned a quarter with its corners turned back, and a holed checker turned 30 degrees,
// one whole and one cut by the top-left corner.
TEST(OfferedDraws, AFrameOfEveryOfferedDrawMatchesItsReference) {
  Menu_fn_vBuildBlendTables();
  stFrame st(160, 120);
  for (int32_t y = 0; y < st.lH; ++y)
    for (int32_t x = 0; x < st.lW; ++x)
      st.a_uw[static_cast<size_t>(y * st.lW + x)] =
          static_cast<uint16_t>(((x * 31 / 159) << 11) | ((y * 63 / 119) << 5) | 8);
  std::vector<uint16_t> a_uwChecker;
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      const bool bHole = (x - 16) * (x - 16) + (y - 12) * (y - 12) < 25;
      a_uwChecker.push_back(bHole ? 0 : ((x / 4 + y / 4) % 2 != 0 ? 0xFFE0 : 0x001F));
    }
  stImage stChecker(32, 24, a_uwChecker);
  stImage stSmall(4, 3,
                  {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x07E0, 0x001F, 0xF800, 0x0000, 0x001F, 0xF800, 0x07E0, 0xFFFF});
  stSmall.vSetOwnScale(5.0f);
  stMenu2DObject stDoubled = fn_stSprite(&stSmall, 30.0f, 25.0f);
  Menu_fn_vDrawSpriteScaled(&st.stSurface, &stDoubled);
  stImage stBlended(32, 24, a_uwChecker);
  stBlended.st.ucByte = 1;
  stBlended.st.fFloat = 0.25f;
  stMenu2DObject stBlend = fn_stSprite(&stBlended, 80.0f, 25.0f);
  Menu_fn_vDrawSpriteScaled(&st.stSurface, &stBlend);
  stImage stTurnedImage(32, 24, a_uwChecker);
  stTurnedImage.st.ucMode = 3;
  stMenu2DObject stTurned = fn_stSprite(&stTurnedImage, 130.0f, 30.0f, C_a4_fQuarterTurn);
  Menu_fn_vDrawSpriteTurned(&st.stSurface, &stTurned);
  const float fAngle = 3.14159265f / 6.0f;
  float a4_fRotation[4];
  Menu_fn_vMakeRotation(a4_fRotation, fAngle);
  const std::vector<float> a4_f(a4_fRotation, a4_fRotation + 4);
  stMenu2DObject stPolygon = fn_stSprite(&stChecker, 60.0f, 85.0f, a4_f);
  Menu_fn_vDrawTexturedPolygon(&st.stSurface, &stPolygon);
  stMenu2DObject stCut = fn_stSprite(&stChecker, 4.0f, 70.0f, a4_f);
  Menu_fn_vDrawTexturedPolygon(&st.stSurface, &stCut);
  stMenu2DObject stBig = fn_stSprite(&stChecker, 130.0f, 90.0f, {1.5f, -0.8f, 0.8f, 1.5f});
  Menu_fn_vDrawTexturedPolygon(&st.stSurface, &stBig);

  const std::string szReference = std::string(ZARN_SOURCE_DIR) + "/tests/menus/references/offered_draws.png";
  const std::string szActual = TST_fn_szFreshFolder("offered_draws_") + "/offered_draws.png";
  ASSERT_TRUE(WRT_fn_bWritePng565(szActual, st.lW, st.lH, st.a_uw.data()));
  const char *szUpdate = std::getenv("ZARN_UPDATE_REFERENCES");
  if (szUpdate && std::strcmp(szUpdate, "1") == 0) WRT_fn_bWritePng565(szReference, st.lW, st.lH, st.a_uw.data());
  int32_t w = 0, h = 0, w2 = 0, h2 = 0;
  std::vector<uint8_t> a_ucWant, a_ucGot;
  ASSERT_TRUE(WRT_fn_bReadPngRgb(szReference, &w, &h, &a_ucWant)) << szReference;
  ASSERT_TRUE(WRT_fn_bReadPngRgb(szActual, &w2, &h2, &a_ucGot));
  EXPECT_TRUE(w == w2 && h == h2 && a_ucWant == a_ucGot) << szActual << " differs from " << szReference;
}

} // namespace
