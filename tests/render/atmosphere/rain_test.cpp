// Rain: the drop count's steps and limits, the quadrants in front of the camera, the
// motion against the camera's travel, respawns, the per-view step with its amount
// adjustment and the tunnel rule, and the streaks drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/shell_util.h"
#include "platform/board.h"
#include "race/events.h"
#include "render/rain.h"
#include "render/transform.h"
#include "render/viewport.h"
#include "tests/support/texture_board.h"

namespace {

stTransform fn_stCamera(double x, double y, double z, double fx, double fy, double fz) {
  stTransform st{};
  st.stPosition = {fn_rFromFloat(x), fn_rFromFloat(y), fn_rFromFloat(z)};
  const double l = std::sqrt(fx * fx + fy * fy + fz * fz);
  st.stOrientation.a_stRow[2] = {fn_rFromFloat(fx / l), fn_rFromFloat(fy / l), fn_rFromFloat(fz / l)};
  // A level camera: right and up from the forward axis (up world z).
  const double h = std::sqrt(fx * fx + fy * fy);
  if (h > 1e-9) {
    st.stOrientation.a_stRow[0] = {fn_rFromFloat(-fy / h), fn_rFromFloat(fx / h), 0};
    st.stOrientation.a_stRow[1] = {fn_rFromFloat(-fz / l * fx / h), fn_rFromFloat(-fz / l * fy / h),
                                   fn_rFromFloat(h / l)};
  } else {
    st.stOrientation.a_stRow[0] = {C_rOne, 0, 0};
    st.stOrientation.a_stRow[1] = {0, C_rOne, 0};
  }
  return st;
}

class Rain : public ::testing::Test {
protected:
  stTransform m_stCamera = fn_stCamera(100, 50, 2, 1, 0, 0);
  void SetUp() override {
    fn_vInitMathTables();
    fn_vSeedRainRandom(7);
    fn_vInitRain();
    g_lRainFrameCounter = 0;
    g_a_stCarEventState[0].ucFlags = 0;
  }
};

TEST_F(Rain, DropCountsStepWithinTheTables) {
  struct stCase {
    int32_t lStart;
    int32_t lStep; // percent; negative steps the count down
    bool bIncrease;
    int32_t lAfter;
  } a_stCases[] = {{12, 5, true, 13},    {12, 5, false, 11},   {0, 5, true, 1},     {250, 5, false, 238},
                   {250, 5, true, 250},  {249, 5, true, 249},  {12, 150, false, 0}, {12, -5, true, 12},
                   {100, 10, true, 110}, {100, 10, false, 90}, {1, 100, false, 0},  {125, 100, true, 250}};
  for (const stCase &c : a_stCases) {
    fn_vSeedRain(c.lStart, &m_stCamera);
    if (c.bIncrease) fn_vIncreaseRain(c.lStep);
    else fn_vDecreaseRain(c.lStep);
    EXPECT_EQ(g_stRain.lNbDrops, c.lAfter) << c.lStart << " " << c.lStep << " " << c.bIncrease;
  }
  fn_vSeedRain(12, &m_stCamera);
  fn_vRemoveRainDrops(13);
  EXPECT_EQ(g_stRain.lNbDrops, 12);
  fn_vAddRainDrops(239);
  EXPECT_EQ(g_stRain.lNbDrops, 12);
  fn_vSeedRainPercent(40, &m_stCamera);
  EXPECT_EQ(g_stRain.lNbDrops, 100);
}

TEST_F(Rain, TailsFollowTheirDropsWhenTheCountChanges) {
  fn_vSeedRain(12, &m_stCamera);
  for (int q = 0; q < 4; ++q)
    for (int i = 0; i < 12; ++i) {
      const stVector &p = g_stRain.a_stQuadrant[q].a_stPosition[i], &t = g_stRain.a_stQuadrant[q].a_stPosition[12 + i];
      EXPECT_TRUE(p.x == t.x && p.y == t.y && p.z == t.z);
      // Every drop lies in its quadrant of the 10-unit box.
      EXPECT_LE(std::abs(p.x), 5 * C_rOne);
      EXPECT_LE(std::abs(p.y), 5 * C_rOne);
      EXPECT_TRUE(p.z >= -5 * C_rOne && p.z <= 5 * C_rOne);
      EXPECT_TRUE((q < 2 ? p.x >= 0 : p.x <= 0) && ((q == 0 || q == 3) ? p.y >= 0 : p.y <= 0));
    }
  // One move gives the front drops tails that differ from their heads.
  g_stRain.a_stQuadrant[0].a_stPosition[3].z = 0;
  fn_bMoveRain(&g_stRain, C_rOne / 32, &m_stCamera);
  const stVector stTail = g_stRain.a_stQuadrant[0].a_stPosition[12 + 3];
  const stVector stHead = g_stRain.a_stQuadrant[0].a_stPosition[3];
  EXPECT_NE(stTail.z, stHead.z);
  fn_vAddRainDrops(3);
  EXPECT_EQ(g_stRain.a_stQuadrant[0].a_stPosition[15 + 3].z, stTail.z);
  EXPECT_EQ(g_stRain.a_stQuadrant[0].a_stPosition[3].z, stHead.z);
  // New drops start without a streak.
  EXPECT_EQ(g_stRain.a_stQuadrant[0].a_stPosition[13].z, g_stRain.a_stQuadrant[0].a_stPosition[15 + 13].z);
  fn_vRemoveRainDrops(5);
  EXPECT_EQ(g_stRain.a_stQuadrant[0].a_stPosition[10 + 3].z, stTail.z);
}

TEST_F(Rain, TheQuadrantsInFrontFollowTheViewingDirection) {
  struct stCase {
    double fx, fy, fz;
    int32_t lFirst, lSecond;
  } a_stCases[] = {{1, 0, 0, 0, 1},     {0, 1, 0, 3, 0},      {-1, 0, 0, 2, 3},  {0, -1, 0, 1, 2}, {1, 1, 0, 3, 0},
                   {1, -1, 0, 0, 1},    {-1, -1, 0.2, 1, 2},  {-1, 1, 0, 2, 3},  {0, 0, 1, 0, 3},  {0, 0, -1, 0, 3},
                   {0.001, 0, 1, 0, 3}, {1, 0.5, -0.5, 0, 1}, {-0.5, 1, 0, 3, 0}};
  for (const stCase &c : a_stCases) {
    const stTransform st = fn_stCamera(0, 0, 0, c.fx, c.fy, c.fz);
    int32_t a = -1, b = -1;
    fn_vGetRainQuadrants(&st, &a, &b);
    EXPECT_EQ(a, c.lFirst) << c.fx << " " << c.fy << " " << c.fz;
    EXPECT_EQ(b, c.lSecond) << c.fx << " " << c.fy << " " << c.fz;
  }
  // On every heading, diagonals included, neither quadrant lies behind the camera.
  const int32_t a_lSignX[4] = {1, 1, -1, -1}, a_lSignY[4] = {1, -1, -1, 1};
  for (int32_t lDegree = 0; lDegree < 360; lDegree += 5) {
    const double dA = lDegree * 3.14159265358979 / 180.0, dX = std::cos(dA), dY = std::sin(dA);
    const stTransform st = fn_stCamera(0, 0, 0, dX, dY, 0);
    int32_t a_lQ[2] = {-1, -1};
    fn_vGetRainQuadrants(&st, &a_lQ[0], &a_lQ[1]);
    for (int32_t q : a_lQ)
      EXPECT_GT(a_lSignX[q] * dX + a_lSignY[q] * dY, -1e-9) << lDegree << " degrees, quadrant " << q;
  }
}

TEST_F(Rain, DropsStreamPastTheCameraAndFallOutOfTheBox) {
  fn_vSeedRain(20, &m_stCamera);
  for (int q = 0; q < 4; ++q)
    for (int i = 0; i < 20; ++i) g_stRain.a_stQuadrant[q].a_stPosition[i].z = 0;
  const stVector stBefore = g_stRain.a_stQuadrant[0].a_stPosition[4];
  const stVector stBack = g_stRain.a_stQuadrant[2].a_stPosition[4];
  // A jump of 100 units forward pushes the front drops back by 0.25 x 20 only.
  stTransform stMoved = m_stCamera;
  stMoved.stPosition.x += 100 * C_rOne;
  EXPECT_EQ(fn_bMoveRain(&g_stRain, 0, &stMoved), 0);
  const stVector &stAfter = g_stRain.a_stQuadrant[0].a_stPosition[4];
  EXPECT_NEAR(fn_dFromReal(stAfter.x - stBefore.x), -5.0, 1.0 / 256);
  EXPECT_EQ(stAfter.y, stBefore.y);
  EXPECT_EQ(stAfter.z, 0);
  // The quadrants behind keep their drops.
  EXPECT_EQ(g_stRain.a_stQuadrant[2].a_stPosition[4].x, stBack.x);
  // Moves up to 20 units push back by a quarter of the move; one of 30 counts as 20.
  for (const double dMove : {12.0, 20.0, 30.0}) {
    const stVector stFrom = g_stRain.a_stQuadrant[0].a_stPosition[4];
    stMoved.stPosition.x += fn_rFromFloat(dMove);
    fn_bMoveRain(&g_stRain, 0, &stMoved);
    EXPECT_NEAR(fn_dFromReal(g_stRain.a_stQuadrant[0].a_stPosition[4].x - stFrom.x), -std::min(dMove, 20.0) / 4,
                1.0 / 256)
        << dMove;
  }
  // Falling for 0.25 s lowers a drop by 4 units; below -5 it comes back inside the box.
  EXPECT_EQ(fn_bMoveRain(&g_stRain, C_rOne / 4, &stMoved), 0);
  EXPECT_EQ(g_stRain.a_stQuadrant[1].a_stPosition[7].z, -4 * C_rOne);
  EXPECT_EQ(fn_bMoveRain(&g_stRain, C_rOne / 4, &stMoved), 0);
  EXPECT_EQ(fn_bMoveRain(&g_stRain, 0, &stMoved), 1);
  EXPECT_GE(g_stRain.a_stQuadrant[1].a_stPosition[7].z, -5 * C_rOne);
  EXPECT_LE(g_stRain.a_stQuadrant[1].a_stPosition[7].y, 0);
}

class RainDrawing : public Rain {
protected:
  void SetUp() override {
    Rain::SetUp();
    TST_fn_vOpenTextureBoard();
    fn_vInitViewports(640, 480);
    fn_vResetViewports(640, 480);
    fn_vSetNearDistance(C_rOne, 0);
    fn_vSetFieldOfView(C_lDefaultFieldOfView, 0);
    fn_vSelectViewport(0);
  }
};

TEST_F(RainDrawing, TheAmountFollowsTheTargetAndTheRainEndsBelowFivePercent) {
  g_lDeltaTime = C_rOne / 60;
  fn_vStartRain(&m_stCamera);
  EXPECT_EQ(g_stRain.lNbDrops, 12);
  EXPECT_EQ(g_lRainAmount, 5);
  EXPECT_EQ(g_lRainTarget, 50);
  // Every eleventh view step the count moves by 5 percent towards the target.
  for (int i = 0; i < 10; ++i) fn_vDrawRain(&m_stCamera, 0);
  EXPECT_EQ(g_stRain.lNbDrops, 12);
  fn_vDrawRain(&m_stCamera, 0);
  EXPECT_EQ(g_stRain.lNbDrops, 13);
  EXPECT_EQ(g_lRainAmount, 5);
  for (int i = 0; i < 11 * 60; ++i) fn_vDrawRain(&m_stCamera, 0);
  EXPECT_GE(g_lRainAmount, 50);
  EXPECT_LE(g_lRainAmount, 53);
  // A cleared target thins the rain out until it stops.
  fn_vClearRainTarget();
  int iSteps = 0;
  while (g_stRain.bOn && iSteps < 11 * 200) fn_vDrawRain(&m_stCamera, 0), ++iSteps;
  EXPECT_EQ(g_stRain.bOn, 0);
  EXPECT_LT(g_lRainAmount, 5);
  // A fresh start with a target of 5 stops at the first adjustment (12 drops read 4 percent).
  fn_vStartRain(&m_stCamera);
  g_lRainTarget = 5;
  g_lRainFrameCounter = 0;
  for (int i = 0; i < 10; ++i) fn_vDrawRain(&m_stCamera, 0);
  EXPECT_EQ(g_stRain.bOn, 1);
  fn_vDrawRain(&m_stCamera, 0);
  EXPECT_EQ(g_stRain.bOn, 0);
  EXPECT_EQ(g_lRainAmount, 4);
}

TEST_F(RainDrawing, StreaksAreDrawnOutsideTunnelsOnly) {
  g_lDeltaTime = C_rOne / 60;
  fn_vStartRain(&m_stCamera);
  fn_vSeedRain(250, &m_stCamera);
  g_lRainTarget = 100;
  g_lRainAmount = 100;
  BRD_fn_vTraceClear();
  fn_vDrawRain(&m_stCamera, 0);
  const size_t ulDrawn = BRD_fn_ulTraceCount("grDrawTriangle");
  EXPECT_GT(ulDrawn, 20u);
  EXPECT_LE(ulDrawn, 500u);
  // In a tunnel the drops keep falling but nothing is drawn.
  g_a_stCarEventState[0].ucFlags = C_ucCarInTunnel;
  const tdrReal rZ = g_stRain.a_stQuadrant[0].a_stPosition[0].z;
  BRD_fn_vTraceClear();
  fn_vDrawRain(&m_stCamera, 0);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 0u);
  EXPECT_NE(g_stRain.a_stQuadrant[0].a_stPosition[0].z, rZ);
  // Another view's car in a tunnel does not hide the rain of the first view's car.
  BRD_fn_vTraceClear();
  fn_vDrawRain(&m_stCamera, 1);
  EXPECT_GT(BRD_fn_ulTraceCount("grDrawTriangle"), 20u);
  g_a_stCarEventState[0].ucFlags = 0;
  // Rain off: nothing moves.
  fn_vStopRain();
  const tdrReal rZOff = g_stRain.a_stQuadrant[0].a_stPosition[0].z;
  fn_vDrawRain(&m_stCamera, 0);
  EXPECT_EQ(g_stRain.a_stQuadrant[0].a_stPosition[0].z, rZOff);
}

TEST_F(RainDrawing, ARespawnPlacesTheDropsAroundTheNewCamera) {
  fn_vSeedRain(30, &m_stCamera);
  stTransform stFar = m_stCamera;
  stFar.stPosition.x += 500 * C_rOne;
  fn_vRespawnRain(&stFar);
  EXPECT_EQ(g_stRain.lNbDrops, 30);
  EXPECT_EQ(g_stRain.stLastCamera.x, stFar.stPosition.x);
  // The next move sees no camera travel.
  const stVector st = g_stRain.a_stQuadrant[0].a_stPosition[2];
  g_stRain.a_stQuadrant[0].a_stPosition[2].z = 0;
  fn_bMoveRain(&g_stRain, 0, &stFar);
  EXPECT_EQ(g_stRain.a_stQuadrant[0].a_stPosition[2].x, st.x);
}

} // namespace
