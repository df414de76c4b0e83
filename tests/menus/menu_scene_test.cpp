// The menus' 2D scene: transforms, the transform stack, layers, lines; and picking.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/erm.h"
#include "menus/menu_image.h"
#include "menus/menu_module.h"
#include "menus/menu_pick.h"
#include "menus/menu_scene.h"

namespace {

// Builds small trees of menu objects and checks what the 2D scene code makes of them: world
// positions, layer lists, drawn pixels and hits. fn_vLink joins the objects into a tree, and
// fn_vPrepare flattens it into layer heads, which picking then walks. The fixtures supply a 32 x
// 16 surface of 16-bit pixels and an image whose pixel values tell their index. The transform
// stack, the layer heads used for picking and the error state are global, so tests reset them
// before relying on them.
stMenu2DObject fn_stObject(int16_t wLayer, float fX, float fY, float fAngle = 0.0f) {
  stMenu2DObject st{};
  st.wLayer = wLayer;
  st.stLocal.fAngle = fAngle;
  st.stLocal.fScaleX = st.stLocal.fScaleY = 1.0f;
  st.stLocal.fX = fX;
  st.stLocal.fY = fY;
  st.lOwnerArea = st.lOwnerObject = -1;
  return st;
}

stMenu2DTransform fn_stIdentity() {
  stMenu2DTransform st{};
  st.fScaleX = st.fScaleY = 1.0f;
  st.a4_fMatrix[0] = st.a4_fMatrix[3] = 1.0f;
  return st;
}

void fn_vPrepare(stMenu2DObject *p_stRoot, stMenu2DObject **a_p_stHeads) {
  const stMenu2DTransform stBase = fn_stIdentity();
  // The stack and layer heads must be set up, and the local matrices built, before the insertion,
  // which places the objects through them.
  Menu_fn_vResetTransformStack(&stBase);
  Menu_fn_vClearLayers(a_p_stHeads);
  Menu_fn_vBuildLocalMatrices(p_stRoot);
  Menu_fn_vInsertObjectTree(p_stRoot, a_p_stHeads);
}

void fn_vLink(stMenu2DObject *p_stParent, std::vector<stMenu2DObject *> a_p_stChildren) {
  p_stParent->p_stFirstChild = a_p_stChildren.empty() ? nullptr : a_p_stChildren[0];
  for (size_t i = 0; i < a_p_stChildren.size(); ++i) {
    // Only the first child points to the parent; a later one reaches it through its previous
    // siblings. These links are rewritten on each call, so an object can move to another tree.
    a_p_stChildren[i]->p_stParent = i == 0 ? p_stParent : nullptr;
    a_p_stChildren[i]->p_stPrevSibling = i > 0 ? a_p_stChildren[i - 1] : nullptr;
    a_p_stChildren[i]->p_stNextSibling = i + 1 < a_p_stChildren.size() ? a_p_stChildren[i + 1] : nullptr;
  }
}

class MenuScene : public ::testing::Test {
protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) Erm_fn_vClearError(ERM_C_ulOwnerGame);
    m_a_uwFrame.assign(32 * 16, 0);
    // The second value is the pitch in bytes: 32 pixels of two bytes make 64.
    m_stSurface = {m_a_uwFrame.data(), 32 * 2, 32, 16, nullptr};
  }
  std::vector<uint16_t> m_a_uwFrame;
  stMenuSurface m_stSurface{};
};

TEST_F(MenuScene, AChildIsPlacedThroughItsParentsTurnAndPosition) {
  // The parent's quarter turn takes the child's (10, 0) to (0, 10), and adding (100, 50) gives
  // (100, 60). The child's own turn and scale must not move it.
  stMenu2DObject stParent = fn_stObject(2, 100.0f, 50.0f, static_cast<float>(M_PI / 2));
  stMenu2DObject stChild = fn_stObject(3, 10.0f, 0.0f, 1.0f);
  stChild.stLocal.fScaleX = 4.0f;
  fn_vLink(&stParent, {&stChild});
  stMenu2DObject *a_p_st[C_lMenuNbLayers];
  fn_vPrepare(&stParent, a_p_st);
  EXPECT_NEAR(stChild.stWorld.fX, 100.0f, 1e-4);
  EXPECT_NEAR(stChild.stWorld.fY, 60.0f, 1e-4);
  EXPECT_NEAR(stParent.stWorld.fX, 100.0f, 1e-4);
  // The local matrix is rotation times scale; the scale matrix stays.
  EXPECT_FLOAT_EQ(stChild.stLocal.a4_fScale[0], 4.0f);
  // Elements 0 and 2 are the first column, the turned and stretched x axis: 4 cos 1 is about 2.161
  // and 4 sin 1 about 3.366.
  EXPECT_NEAR(stChild.stLocal.a4_fMatrix[0], 4.0f * std::cos(1.0f), 1e-6);
  EXPECT_NEAR(stChild.stLocal.a4_fMatrix[2], 4.0f * std::sin(1.0f), 1e-6);
}

TEST_F(MenuScene, TheLayerListsHoldThePreOrderOfTheTreePerLayer) {
  stMenu2DObject stRoot = fn_stObject(0, 0, 0), stA = fn_stObject(5, 0, 0), stB = fn_stObject(5, 0, 0),
                 stC = fn_stObject(1, 0, 0), stD = fn_stObject(5, 0, 0), stHigh = fn_stObject(75, 0, 0),
                 stLow = fn_stObject(-4, 0, 0);
  // Pre-order is root, A, B, C, D, High, Low. Layer 5 therefore chains A, B, D, and layer 0 holds
  // the root and then Low, raised from -4.
  fn_vLink(&stRoot, {&stA, &stD, &stHigh, &stLow});
  fn_vLink(&stA, {&stB, &stC});
  stMenu2DObject *a_p_st[C_lMenuNbLayers];
  fn_vPrepare(&stRoot, a_p_st);
  EXPECT_EQ(a_p_st[5], &stA);
  EXPECT_EQ(stA.p_stNextInLayer, &stB);
  EXPECT_EQ(stB.p_stNextInLayer, &stD);
  EXPECT_EQ(stD.p_stNextInLayer, nullptr);
  EXPECT_EQ(a_p_st[1], &stC);
  EXPECT_EQ(a_p_st[0], &stRoot);
  EXPECT_EQ(stRoot.p_stNextInLayer, &stLow);
  // Layer 75 goes to 69 for good, with warning 7 at its first flattening only.
  EXPECT_EQ(a_p_st[69], &stHigh);
  EXPECT_EQ(stHigh.wLayer, 69);
  EXPECT_EQ(Erm_fn_uwGetLastError(g_ucMenuEngineModuleId, ERM_C_ulOwnerGame), C_uwMenuErrLayer);
  // Cleared so that the next reading can only come from the second pass, where the stored 69 is
  // already in range.
  Erm_fn_vClearError(ERM_C_ulOwnerGame);
  fn_vPrepare(&stRoot, a_p_st);
  EXPECT_EQ(Erm_fn_uwGetLastError(g_ucMenuEngineModuleId, ERM_C_ulOwnerGame), 0);
  EXPECT_EQ(stLow.wLayer, 0);
}

TEST_F(MenuScene, AFullTransformStackComposesIntoItsLastEntry) {
  stMenu2DTransform stStep = fn_stIdentity();
  stStep.fX = 1.0f;
  const stMenu2DTransform stBase = fn_stIdentity();
  Menu_fn_vResetTransformStack(&stBase);
  // Depth after each push, whether warning 8 came, the top's x.
  const struct {
    int16_t wDepth;
    bool bWarning;
    float fTopX;
  } a_st[] = {{1, false, 1}, {2, false, 2}, {3, false, 3}, {4, false, 4}, {5, false, 5}, {6, false, 6},
              {7, false, 7}, {8, false, 8}, {9, false, 9}, {10, true, 9}, {11, true, 9}};
  for (const auto &c : a_st) {
    Erm_fn_vClearError(ERM_C_ulOwnerGame);
    Menu_fn_vPushTransform(&stStep);
    EXPECT_EQ(g_wMenuTransformDepth, c.wDepth);
    EXPECT_EQ(Erm_fn_uwGetLastError(g_ucMenuEngineModuleId, ERM_C_ulOwnerGame),
              c.bWarning ? C_uwMenuErrTransformFull : 0);
    // The stack has ten entries and entry 0 is the base, so nine pushes fill it. Pushes ten and
    // eleven still raise the depth, but the top stays entry 9 with x 9.
    EXPECT_EQ(Menu_fn_p_stTransformTop(), &g_a_stMenuTransformStack[c.wDepth < 10 ? c.wDepth : 9]);
    EXPECT_FLOAT_EQ(Menu_fn_p_stTransformTop()->fX, c.fTopX) << c.wDepth;
  }
  // Pops stay matched: two pops keep the last entry as the top, a third leaves it.
  Menu_fn_vPopTransform();
  // Depth has gone 11, 10, 9, and entry 9 is the top at each of these; the next pop reaches 8,
  // where x is 8.
  Menu_fn_vPopTransform();
  EXPECT_EQ(Menu_fn_p_stTransformTop(), &g_a_stMenuTransformStack[9]);
  Menu_fn_vPopTransform();
  EXPECT_EQ(Menu_fn_p_stTransformTop(), &g_a_stMenuTransformStack[8]);
  EXPECT_FLOAT_EQ(Menu_fn_p_stTransformTop()->fX, 8.0f);
}

TEST_F(MenuScene, LinesPlotOnePixelPerStepOfTheLongerAxis) {
  // The count is the larger of the two distances plus 1, as both ends are drawn: (10, 0) to (0, 3)
  // gives 10 + 1 = 11.
  const struct {
    int32_t x0, y0, x1, y1, lPixels;
  } a_st[] = {{5, 5, 5, 5, 1}, {10, 0, 0, 3, 11}, {0, 0, 3, 10, 11}, {3, 10, 0, 0, 11}, {0, 15, 31, 0, 32}};
  for (const auto &c : a_st) {
    std::fill(m_a_uwFrame.begin(), m_a_uwFrame.end(), 0);
    // The colour is cut to its low 16 bits: 0x1F001F lands as 0x001F.
    Menu_fn_vDrawLine(&m_stSurface, c.x0, c.y0, c.x1, c.y1, 0x1F001F);
    EXPECT_EQ(std::count(m_a_uwFrame.begin(), m_a_uwFrame.end(), 0x001F), c.lPixels) << c.x0 << "," << c.y0;
    EXPECT_EQ(m_a_uwFrame[c.y0 * 32 + c.x0], 0x001F);
    EXPECT_EQ(m_a_uwFrame[c.y1 * 32 + c.x1], 0x001F);
  }
  // The Bresenham steps of (10,0)-(0,3).
  std::fill(m_a_uwFrame.begin(), m_a_uwFrame.end(), 0);
  Menu_fn_vDrawLine(&m_stSurface, 10, 0, 0, 3, 7);
  // Drawn from x 10 down, the runs are 2, 4, 3 and 2 pixels long. At x 5 the exact height is 1.5
  // and the line stays on row 1; the same rule from the other end would give row 2, so direction
  // matters.
  const int a_iRowOfColumn[11] = {3, 3, 2, 2, 2, 1, 1, 1, 1, 0, 0};
  for (int x = 0; x <= 10; ++x) EXPECT_EQ(m_a_uwFrame[a_iRowOfColumn[x] * 32 + x], 7) << x;
}

TEST_F(MenuScene, ALineWithEndsOffTheSurfaceWritesOnlyInsideIt) {
  // The surface is the middle of a larger buffer: nothing may land around it.
  std::vector<uint16_t> a_uwBig(64 * 48, 0);
  // The inner surface starts at pixel (16, 16) and keeps the big buffer's pitch of 128 bytes, so a
  // small overrun lands in the margin, where the loop finds it.
  stMenuSurface stInner{a_uwBig.data() + 16 * 64 + 16, 64 * 2, 32, 16, nullptr};
  stMenuLine stLine{0xFFFF, -40.0f, -30.0f, 70.0f, 50.0f};
  stMenu2DObject stObject = fn_stObject(0, 0, 0);
  stObject.ucKind = C_ucMenu2DLine;
  stObject.p_vData = &stLine;
  Menu_fn_vDrawLineObject(&stInner, &stObject);
  int iInside = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool bInside = x >= 16 && x < 48 && y >= 16 && y < 32;
      if (!bInside) { EXPECT_EQ(a_uwBig[y * 64 + x], 0) << x << "," << y; }
      iInside += bInside && a_uwBig[y * 64 + x] == 0xFFFF;
    }
  EXPECT_GT(iInside, 0);
  // Coordinates beyond any screen draw nothing and end at once.
  stLine = {1, -3e9f, 0.0f, 3e9f, 5.0f};
  // 3e9 does not fit in 32 signed bits, and converting such a float to that type is undefined in
  // C++, so the range must be tested first.
  Menu_fn_vDrawLineObject(&stInner, &stObject);
  stLine = {1, NAN, 0.0f, 0.0f, 0.0f};
  Menu_fn_vDrawLineObject(&stInner, &stObject);
}

TEST_F(MenuScene, VectorHelpers) {
  const stMenuVector2 stD = Menu_fn_stVectorDifference({5, 7}, {2, 3});
  EXPECT_FLOAT_EQ(stD.fX, 3);
  EXPECT_FLOAT_EQ(stD.fY, 4);
  const stMenuVector2 stU = Menu_fn_stUnitVector(stD);
  EXPECT_FLOAT_EQ(stU.fX, 0.6f);
  EXPECT_FLOAT_EQ(stU.fY, 0.8f);
  const stMenuVector2 stS = Menu_fn_stScaleVector(stU, 10);
  EXPECT_FLOAT_EQ(stS.fY, 8);
  // Dividing by the zero length would give NaN; the result must be 0.
  const stMenuVector2 stZero = Menu_fn_stUnitVector({0, 0});
  EXPECT_EQ(stZero.fX, 0.0f);
}

// ---- picking ----

class MenuPick : public MenuScene {
protected:
  // A 16 x 8 image whose pixel i is i + 1.
  void SetUp() override {
    MenuScene::SetUp();
    for (int i = 0; i < 128; ++i) m_a_uwPixels[i] = static_cast<uint16_t>(i + 1);
    m_stImage = {16.0f, 8.0f, 0, m_a_uwPixels, 0};
  }
  stMenu2DObject fn_stSprite(int16_t wLayer, float fX, float fY) {
    stMenu2DObject st = fn_stObject(wLayer, fX, fY);
    st.ucKind = C_ucMenu2DSprite;
    st.p_vData = &m_stImage;
    return st;
  }
  uint16_t m_a_uwPixels[128];
  stMenuImage m_stImage{};
};

TEST_F(MenuPick, ASpriteIsHitInsideItsRectangleWithThePixelUnderThePoint) {
  g_stMenuPickTransform = fn_stIdentity();
  g_stMenuPickTransform.fX = g_stMenuPickTransform.fY = 100.0f;
  // The image is centred on (100, 100), so x runs from 92 up to but not including 108. (107, 103)
  // is column 15, row 7: index 7 * 16 + 15 = 127, value 128. (100.5, 100.5) falls in column 8, row
  // 4, value 73.
  const struct {
    float x, y;
    uint8_t bHit;
    uint16_t uwPixel;
  } a_st[] = {{92, 96, 1, 1},     {107, 103, 1, 128}, {108, 100, 0, 0},
              {91.5f, 100, 0, 0}, {100, 95, 0, 0},    {100.5f, 100.5f, 1, 4 * 16 + 8 + 1}};
  for (const auto &c : a_st) {
    const float a2_f[2] = {c.x, c.y};
    uint16_t uwPixel = 99;
    EXPECT_EQ(Menu_fn_bHitSprite(a2_f, &m_stImage, &uwPixel), c.bHit) << c.x << "," << c.y;
    if (c.bHit) { EXPECT_EQ(uwPixel, c.uwPixel) << c.x << "," << c.y; }
  }
  // One pixel wide: never hit.
  stMenuImage stThin{1.0f, 8.0f, 0, m_a_uwPixels, 0};
  const float a2_f[2] = {100, 100};
  uint16_t uwPixel;
  EXPECT_EQ(Menu_fn_bHitSprite(a2_f, &stThin, &uwPixel), 0);
}

TEST_F(MenuPick, TrianglesAndQuadsHoldTheirEdgesButNotDegenerateShapes) {
  const float a[2] = {0, 0}, b[2] = {10, 0}, c[2] = {0, 10}, d[2] = {10, 10};
  // (5, 5) lies on the long edge, where x + y = 10, and counts as inside; (6, 6) is past it.
  const struct {
    float x, y;
    uint8_t bIn;
  } a_st[] = {{1, 1, 1}, {5, 5, 1}, {0, 0, 1}, {6, 6, 0}, {-0.1f, 2, 0}};
  for (const auto &t : a_st) {
    const float p[2] = {t.x, t.y};
    EXPECT_EQ(Menu_fn_bPointInTriangle(p, a, b, c), t.bIn) << t.x << "," << t.y;
  }
  const float p[2] = {5, 0};
  // The point is on the segment from a to b, but a triangle with two equal corners has no area and
  // holds nothing.
  EXPECT_EQ(Menu_fn_bPointInTriangle(p, a, b, b), 0);
  const float q[2] = {9, 9};
  // The corners go round the square as a, b, d, c. (9, 9) is outside triangle a, b, c, so the
  // other half must count too.
  EXPECT_EQ(Menu_fn_bPointInQuad(q, a, b, d, c), 1);
  const float r[2] = {11, 9};
  EXPECT_EQ(Menu_fn_bPointInQuad(r, a, b, d, c), 0);
}

// Layer 70 is one past the last: the sprite goes to layer 69, is drawn there and picked
// there, over a sprite of a lower layer.
TEST_F(MenuPick, ASpriteOfLayerSeventyIsPickedInTheTopLayer) {
  stMenu2DObject stRoot = fn_stObject(0, 0, 0), stTop = fn_stSprite(70, 50, 50), stLow = fn_stSprite(3, 50, 50);
  fn_vLink(&stRoot, {&stTop, &stLow});
  Erm_fn_vClearError(ERM_C_ulOwnerGame);
  // Picking takes no list argument: it walks these global heads, so the tree must be flattened
  // into them.
  fn_vPrepare(&stRoot, g_a_p_stMenuLayers);
  EXPECT_EQ(stTop.wLayer, 69);
  EXPECT_EQ(g_a_p_stMenuLayers[69], &stTop);
  EXPECT_EQ(Erm_fn_uwGetLastError(g_ucMenuEngineModuleId, ERM_C_ulOwnerGame), C_uwMenuErrLayer);
  Erm_fn_vClearError(ERM_C_ulOwnerGame);
  stMenuHitList stHits{};
  const float a2_fPoint[2] = {50, 50};
  // The result is a flag, 1 although two sprites are hit; lCount gives the number.
  EXPECT_EQ(Menu_fn_lPickObjects(&m_stSurface, a2_fPoint, &stHits), 1);
  ASSERT_EQ(stHits.lCount, 2);
  EXPECT_EQ(stHits.a_stEntries[0].p_stObject, &stTop);
  EXPECT_EQ(stHits.a_stEntries[1].p_stObject, &stLow);
  // The heads point at local objects, which die when this test returns.
  Menu_fn_vClearLayers(g_a_p_stMenuLayers);
}

TEST_F(MenuPick, HitsComeTopmostFirstAndAtMostTwenty) {
  // 25 sprites over one point, layers 0 to 24 in reverse tree order, and a text and a line.
  std::vector<stMenu2DObject> a_st;
  a_st.reserve(28);
  a_st.push_back(fn_stObject(0, 0, 0));
  for (int i = 0; i < 25; ++i) a_st.push_back(fn_stSprite(static_cast<int16_t>(24 - i), 50, 50));
  stMenu2DObject stText = fn_stObject(60, 50, 50), stLine = fn_stObject(61, 50, 50);
  // The text and the line both carry the image and lie above the sprites, so treating either as a
  // sprite would put it at the front of the hits.
  stText.ucKind = C_ucMenu2DText;
  stText.p_vData = &m_stImage;
  stLine.ucKind = C_ucMenu2DLine;
  stLine.p_vData = &m_stImage;
  std::vector<stMenu2DObject *> a_p;
  for (size_t i = 1; i < a_st.size(); ++i) a_p.push_back(&a_st[i]);
  a_p.push_back(&stText);
  a_p.push_back(&stLine);
  fn_vLink(&a_st[0], a_p);
  fn_vPrepare(&a_st[0], g_a_p_stMenuLayers);
  stMenuHitList stHits{};
  const float a2_fPoint[2] = {50, 50};
  EXPECT_EQ(Menu_fn_lPickObjects(&m_stSurface, a2_fPoint, &stHits), 1);
  // The point is over 25 sprites; the list stops at 20, keeping layers 24 down to 5.
  ASSERT_EQ(stHits.lCount, 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(stHits.a_stEntries[i].p_stObject->wLayer, 24 - i);
  EXPECT_EQ(stHits.a_stEntries[0].uwPixel, 4 * 16 + 8 + 1);
  // Two in one layer: the later one of the list first.
  stMenu2DObject stRoot = fn_stObject(0, 0, 0), stFirst = fn_stSprite(3, 50, 50), stSecond = fn_stSprite(3, 52, 50);
  fn_vLink(&stRoot, {&stFirst, &stSecond});
  fn_vPrepare(&stRoot, g_a_p_stMenuLayers);
  // The sprites span x 42 to 58 and 44 to 60, so both hold 50 and their order in the layer
  // decides.
  EXPECT_EQ(Menu_fn_lPickObjects(&m_stSurface, a2_fPoint, &stHits), 1);
  ASSERT_EQ(stHits.lCount, 2);
  EXPECT_EQ(stHits.a_stEntries[0].p_stObject, &stSecond);
  // Over a text or a line alone: nothing.
  stMenu2DObject stOnly = fn_stObject(0, 0, 0);
  stText.p_stNextSibling = stText.p_stPrevSibling = nullptr;
  fn_vLink(&stOnly, {&stText, &stLine});
  fn_vPrepare(&stOnly, g_a_p_stMenuLayers);
  EXPECT_EQ(Menu_fn_lPickObjects(&m_stSurface, a2_fPoint, &stHits), 0);
  // The count goes back to 0, so the two hits of the last pick do not linger.
  EXPECT_EQ(stHits.lCount, 0);
  Menu_fn_vClearLayers(g_a_p_stMenuLayers);
}

} // namespace
