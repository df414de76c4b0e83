// Viewports: projection scales, centres and clip windows of every viewport, the car
// level-of-detail distances, selection and staleness, clamp tables, the screen fan,
// reciprocals and the viewport editor.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/shell.h"
#include "overlay/hud_elements.h"
#include "platform/board.h"
#include "platform/plat_input.h"
#include "projection_fixture.h"
#include "tests/support/texture_board.h"

namespace {

class Viewports : public ::testing::Test {
protected:
  void SetUp() override { TST_fn_vSetUpProjection(); }
};

TEST_F(Viewports, ScalesCentresAndWindowsOfEveryViewport) {
  // Scales by hand: y = ((h << 16) / 114007) * fov, x0 = ((w << 16) / 182361) * fov, x = x0 + x0 / 5.
  struct stCase {
    int32_t lId;
    int32_t lScaleX, lScaleY;
    double dCentreX, dCentreY;
    float a_fWindow[4]; // left, right, top, bottom
    uint32_t ulHalf;
  } a_stCases[] = {
      {0, 30360000, 30250000, 320, 240, {0, 639, 0, 479}, (240u << 16) + 320},
      {1, 30360000, 39820000, 320, 85, {0, 639, 0, 239}, (120u << 16) + 320},
      {2, 30360000, 19580000, 320, 325, {0, 639, 241, 479}, (119u << 16) + 320},
      {3, 23100000, 17160000, 320, 244, {76, 563, 108, 379}, (136u << 16) + 244},
      {5, 30360000, 30250000, 320, 240, {0, 639, 47, 422}, (188u << 16) + 320},
      {6, 30360000, 30250000, 320, 240, {0, 639, 0, 479}, (240u << 16) + 320},
  };
  for (const stCase &c : a_stCases) {
    fn_vSelectViewport(c.lId);
    EXPECT_EQ(g_lCurrentViewport, c.lId);
    EXPECT_EQ(g_lProjectionScaleX, c.lScaleX) << "viewport " << c.lId;
    EXPECT_EQ(g_lProjectionScaleY, c.lScaleY) << "viewport " << c.lId;
    EXPECT_EQ(g_dCentreX - g_fSnapBias, c.dCentreX) << "viewport " << c.lId;
    EXPECT_EQ(g_dCentreY - g_fSnapBias, c.dCentreY) << "viewport " << c.lId;
    EXPECT_EQ(g_stScreenWindow.fLeft, c.a_fWindow[0]);
    EXPECT_EQ(g_stScreenWindow.fRight, c.a_fWindow[1]);
    EXPECT_EQ(g_stScreenWindow.fTop, c.a_fWindow[2]);
    EXPECT_EQ(g_stScreenWindow.fBottom, c.a_fWindow[3]);
    EXPECT_EQ(g_ulHalfViewSize, c.ulHalf) << "viewport " << c.lId;
    // Screen y is projected with the x table.
    EXPECT_EQ(std::memcmp(g_a_fProjectionTableY, g_a_fProjectionTableX, sizeof g_a_fProjectionTableX), 0);
  }
  // 463.26 and 461.58 pixels for the single view.
  fn_vSelectViewport(0);
  EXPECT_NEAR(g_fScaleXPixels, 463.257, 0.001);
  EXPECT_NEAR(g_fScaleYPixels, 461.578, 0.001);
  // Viewport 1's centre lies 85 pixels below its top, viewport 2's 84.
  fn_vSelectViewport(2);
  EXPECT_EQ(g_dCentreY - g_fSnapBias - g_lWindowTop, 84.0);
}

TEST_F(Viewports, EveryDisplaySizeKeepsTheLetterboxInsideTheScreen) {
  struct stCase {
    int32_t lW, lH, lTop, lBottom;
  } a_stCases[] = {{320, 200, 19, 175}, {160, 200, 19, 175}, {320, 240, 23, 211}, {640, 400, 39, 351},
                   {512, 384, 37, 337}, {640, 480, 47, 422}, {800, 600, 58, 527}};
  for (const stCase &c : a_stCases) {
    TST_fn_vSetUpProjection(c.lW, c.lH);
    fn_vSelectViewport(5);
    EXPECT_EQ(g_lWindowTop, c.lTop) << c.lW << "x" << c.lH;
    EXPECT_EQ(g_lWindowBottom, c.lBottom) << c.lW << "x" << c.lH;
    EXPECT_EQ(g_lWindowRight, c.lW - 1);
    EXPECT_EQ(g_dCentreX - g_fSnapBias, c.lW / 2.0);
    EXPECT_EQ(g_dCentreY - g_fSnapBias, c.lH / 2.0);
  }
}

TEST_F(Viewports, CarLevelOfDetailDistances) {
  struct stCase {
    int32_t lViewType, lFov;
    double a_d[3];
  } a_stCases[] = {{0, 110000, {36, 80, 150}},
                   {0, 220000, {72, 160, 300}},
                   {0, 55000, {18, 40, 75}},
                   {3, 220000, {30, 80, 150}},
                   {3, 110000, {30, 80, 150}}};
  for (const stCase &c : a_stCases) {
    g_lViewType = c.lViewType;
    fn_vSetFieldOfView(c.lFov, 0);
    EXPECT_EQ(fn_lGetFieldOfView(), c.lFov);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g_lCarLodDistance[i], R(c.a_d[i])) << "type " << c.lViewType;
  }
  g_lViewType = 0;
}

TEST_F(Viewports, SelectingTheCurrentViewportAgainChangesNothingUntilItIsStale) {
  // Every full selection lays the HUD out again in the selected viewport.
  g_lWindowLeft = 999;
  g_a_stHudViewports[0].lLeft = 999;
  fn_vSelectViewport(0);
  EXPECT_EQ(g_lWindowLeft, 999);
  EXPECT_EQ(g_a_stHudViewports[0].lLeft, 999);
  // Each of these marks the projection state stale; the same id is then fully reselected.
  const std::vector<void (*)()> v_p_fnChanges = {
      [] { fn_vSetFieldOfView(110000, 0); }, [] { fn_vSetNearDistance(C_rOne, 0); },
      [] { fn_vSetScreenSize(640, 480); }, [] { fn_vSetViewportClipping(0, 0, 0, 639, 479); },
      [] { fn_vSetViewportProjection(0, 0, 0, 639, 479); }};
  for (auto p_fn : v_p_fnChanges) {
    g_lWindowLeft = 999;
    g_a_stHudViewports[0].lLeft = 999;
    p_fn();
    fn_vSelectViewport(0);
    EXPECT_EQ(g_lWindowLeft, 0);
    EXPECT_EQ(g_lCurrentViewport, 0);
    EXPECT_EQ(g_a_stHudViewports[0].lLeft, 0);
  }
}

TEST_F(Viewports, FieldOfViewAndNearDistanceRebuildTheTables) {
  // Table entry k holds scale / (n * 2^26) with 147 added to its exponent, n = 1024 + k.
  const stViewport &stV = g_a_stViewports[0];
  auto fn_dUnbias = [](float f) {
    uint32_t ul;
    std::memcpy(&ul, &f, 4);
    ul -= C_ulProjectionTableBias;
    std::memcpy(&f, &ul, 4);
    return (double)f;
  };
  EXPECT_FLOAT_EQ(fn_dUnbias(stV.p_fTableX[0]), 30360000.0 / (1024.0 * 1024 * 65536));
  EXPECT_FLOAT_EQ(fn_dUnbias(stV.p_fTableDepth[1023]), 65536.0 / (1024.0 * 2047));
  fn_vSetNearDistance(2 * C_rOne, 0);
  EXPECT_FLOAT_EQ(fn_dUnbias(stV.p_fTableDepth[1023]), 131072.0 / (1024.0 * 2047));
  fn_vSetFieldOfView(220000, 0);
  EXPECT_FLOAT_EQ(fn_dUnbias(stV.p_fTableX[0]), 60720000.0 / (1024.0 * 1024 * 65536));
}

// The field of view is set again every frame; a viewport's tables are built again only when
// what they are made of changes: the field of view, the near distance, the display or the
// viewport's rectangle. After every change they equal tables built afresh.
TEST_F(Viewports, TheTablesAreBuiltAgainOnlyWhenWhatTheyAreMadeOfChanges) {
  const stViewport &stV = g_a_stViewports[0];
  std::vector<float> a_fX(C_lProjectionTableSize), a_fY(C_lProjectionTableSize), a_fDepth(C_lProjectionTableSize);
  // Whether viewport 0's tables equal those built now from its rectangle and the state.
  auto fn_bFresh = [&] {
    stViewport stFresh = stV;
    stFresh.p_fTableX = a_fX.data();
    stFresh.p_fTableY = a_fY.data();
    stFresh.p_fTableDepth = a_fDepth.data();
    fn_vComputeProjectionScale(&stFresh);
    fn_vBuildProjectionTables(g_lProjectionScaleX, g_lProjectionScaleY, &stFresh);
    const size_t ulBytes = C_lProjectionTableSize * sizeof(float);
    return std::memcmp(stV.p_fTableX, a_fX.data(), ulBytes) == 0 &&
           std::memcmp(stV.p_fTableY, a_fY.data(), ulBytes) == 0 &&
           std::memcmp(stV.p_fTableDepth, a_fDepth.data(), ulBytes) == 0;
  };
  const float fMarker = -12345.0f;
  struct stStep {
    const char *szWhat;
    void (*p_fnChange)();
    bool bBuilt;
  };
  const stStep a_stSteps[] = {
      {"the same field of view", [] { fn_vSetFieldOfView(110000, 0); }, false},
      {"another field of view", [] { fn_vSetFieldOfView(150000, 0); }, true},
      {"the first again", [] { fn_vSetFieldOfView(110000, 0); }, true},
      {"another viewport's", [] { fn_vSetFieldOfView(110000, 3); }, false},
      {"nothing", [] {}, false},
      {"another near distance", [] { g_lNearDistance = 2 * C_rOne; }, true},
      {"the near distance back", [] { g_lNearDistance = C_rOne; }, true},
      {"another display", [] { fn_vResetViewports(800, 600); }, true},
      {"the display back", [] { fn_vResetViewports(640, 480); }, true},
      {"another projection rectangle", [] { fn_vSetViewportProjection(0, 0, -10, 639, 489); }, true},
      {"the display's rectangles again", [] { fn_vResetViewports(640, 480); }, true},
      {"a copy of the viewport's record sharing its tables built otherwise",
       [] {
         stViewport stCopy = g_a_stViewports[0];
         fn_vBuildProjectionTables(1 << 24, 1 << 24, &stCopy);
       },
       true},
  };
  fn_vSetFieldOfView(110000, 0);
  ASSERT_TRUE(fn_bFresh());
  for (const stStep &st : a_stSteps) {
    SCOPED_TRACE(st.szWhat);
    stV.p_fTableX[7] = fMarker;
    st.p_fnChange();
    fn_vSetFieldOfView(g_lFieldOfView, 0); // as every frame does
    EXPECT_EQ(stV.p_fTableX[7] != fMarker, st.bBuilt);
    if (stV.p_fTableX[7] == fMarker) stV.p_fTableX[7] = a_fX[7]; // what it held before
    EXPECT_TRUE(fn_bFresh());
  }
}

TEST_F(Viewports, ClampTablesMapCoordinatesIntoTheClippingRectangle) {
  fn_vSelectViewport(2);
  fn_vComputeScreenScaleTables();
  EXPECT_EQ(g_a_lScreenClampY[100], 241);
  EXPECT_EQ(g_a_lScreenClampY[300], 300);
  EXPECT_EQ(g_a_lScreenClampY[600], 479);
  EXPECT_EQ(g_a_lScreenClampX[700], 639);
  EXPECT_EQ(g_a_lScreenClampX[5], 5);
  EXPECT_EQ(g_p_fScreenClampY[600], 479.0f);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(g_p_fScreenClampY[-i], 241.0f);
  // Fan coordinates 1024 and 0 land on the same entry.
  EXPECT_EQ(g_a_lScreenClampY[1024 & 1023], g_a_lScreenClampY[0]);
}

TEST_F(Viewports, ReciprocalTable) {
  fn_vInitReciprocalTable();
  EXPECT_EQ(g_a_lReciprocal[0], 0);
  EXPECT_EQ(g_a_lReciprocal[1], 0x7fffffff);
  EXPECT_EQ(g_a_lReciprocal[2], 0x3fffffff);
  EXPECT_EQ(g_a_lReciprocal[9999], 214769);
}

TEST_F(Viewports, ScreenFanDrawsOneTriangleForEachVertexPastTheSecond) {
  TST_fn_vOpenTextureBoard();
  TST_fn_vSetUpProjection();
  fn_vComputeScreenScaleTables();
  BRD_fn_vTraceClear();
  stScreenFanVertex a_st[4] = {};
  const int32_t a_lXY[4][2] = {{10, 10}, {100, 10}, {100, 100}, {10, 100}};
  for (int i = 0; i < 4; ++i) {
    a_st[i].lX = a_lXY[i][0];
    a_st[i].lY = a_lXY[i][1];
    a_st[i].lZ = C_rOne;
    a_st[i].lLight = (192 + 40) << 7;
  }
  fn_vDrawScreenFan(3, a_st);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 1u);
  fn_vDrawScreenFan(4, a_st);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 3u);
  // A long fan (a sky band cut by many planes) is drawn whole.
  std::vector<stScreenFanVertex> a_stLong(100, a_st[0]);
  for (size_t i = 0; i < a_stLong.size(); ++i) a_stLong[i].lX = 10 + static_cast<int32_t>(i) * 5;
  BRD_fn_vTraceClear();
  fn_vDrawScreenFan(static_cast<int32_t>(a_stLong.size()), a_stLong.data());
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 98u);
}

TEST_F(Viewports, ScreenFanCoordinatesWrapAt1024) {
  TST_fn_vOpenTextureBoard();
  TST_fn_vSetUpProjection();
  fn_vSelectViewport(2);
  fn_vComputeScreenScaleTables();
  // The same triangle once with coordinates one turn (1024) further: it lands on the same pixels.
  const int32_t a_lXY[3][2] = {{10, 300}, {200, 300}, {200, 400}};
  int64_t a_llPoints[2][3] = {};
  for (int iTurn = 0; iTurn < 2; ++iTurn) {
    stScreenFanVertex a_st[3] = {};
    for (int i = 0; i < 3; ++i) {
      a_st[i].lX = a_lXY[i][0] + iTurn * 1024;
      a_st[i].lY = a_lXY[i][1] + iTurn * 1024;
      a_st[i].lZ = C_rOne;
      a_st[i].lLight = (192 + 40) << 7;
    }
    BRD_fn_vTraceClear();
    fn_vDrawScreenFan(3, a_st);
    BRD_stTraceEntry stEntry = {};
    ASSERT_EQ(BRD_fn_ulTraceCopy(&stEntry, 1), 1u);
    ASSERT_STREQ(stEntry.szCall, "grDrawTriangle");
    for (int i = 0; i < 3; ++i) a_llPoints[iTurn][i] = stEntry.a_llArgs[i];
  }
  const float fX = static_cast<float>(g_a_lScreenClampX[10] + g_lViewOffsetX);
  const float fY = static_cast<float>(g_a_lScreenClampY[300] + g_lViewOffsetY);
  EXPECT_EQ(a_llPoints[0][0], BRD_fn_llTraceXY(fX, fY));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a_llPoints[1][i], a_llPoints[0][i]) << "vertex " << i;
}

TEST_F(Viewports, EditorMovesAndClampsRectangles) {
  g_stViewportEditor = {0, 0, {0, 0, 639, 479}};
  auto fn_vPress = [](std::initializer_list<uint8_t> a_ucKeys) {
    for (uint8_t uc : a_ucKeys) g_a_ucKeyState[uc] = 0x80;
    fn_vViewportEditor();
    for (uint8_t uc : a_ucKeys) g_a_ucKeyState[uc] = 0;
  };
  // Ctrl+U moves the left side by 1, with Shift by 10; the next frame applies it.
  fn_vPress({DIK_LCONTROL, 0x16});
  fn_vPress({DIK_LCONTROL, DIK_LSHIFT, 0x16});
  fn_vViewportEditor();
  EXPECT_EQ(g_a_stViewports[0].lClipLeft, 11);
  // Beyond the screen, a clipping rectangle is clamped.
  fn_vPress({DIK_LCONTROL, DIK_LSHIFT, 0x18});
  fn_vViewportEditor();
  EXPECT_EQ(g_a_stViewports[0].lClipRight, 639);
  // Ctrl+H: projection mode, loaded from the projection rectangle; it may go negative.
  fn_vPress({DIK_LCONTROL, 0x23});
  EXPECT_EQ(g_stViewportEditor.lMode, 1);
  fn_vPress({DIK_LCONTROL, DIK_LSHIFT, 0x25});
  fn_vViewportEditor();
  EXPECT_EQ(g_a_stViewports[0].lProjTop, -10);
  // Ctrl+N: next viewport, Ctrl+Shift+N: previous, wrapping within 0..6.
  fn_vPress({DIK_LCONTROL, DIK_LSHIFT, 0x31});
  EXPECT_EQ(g_stViewportEditor.lViewport, 6);
  fn_vPress({DIK_LCONTROL, 0x31});
  EXPECT_EQ(g_stViewportEditor.lViewport, 0);
  // Without Ctrl nothing moves.
  const int32_t lTop = g_stViewportEditor.a_lValues[1];
  fn_vPress({0x17});
  EXPECT_EQ(g_stViewportEditor.a_lValues[1], lTop);
}

} // namespace
