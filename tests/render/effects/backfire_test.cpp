// Backfire flashes and rear lamps: the three pictures in turn, disabled cars, the
// centre's clip code, the cut at the window, lamps only where lit, the table bounds.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "effects_fixture.h"
#include "render/backfire.h"
#include "render/tex_display.h"
#include "render/tex_memory.h"

namespace {

class BackfireTest : public EffectsTest {
protected:
  void SetUp() override {
    EffectsTest::SetUp();
    // Three 8x8 pictures for the explosions.
    static std::vector<uint16_t> s_a_uwPixels(64, 0xF800);
    for (int32_t k = 0; k < 3; ++k)
      g_a_lBackfireTextures[k] =
          fn_lDownloadTexture(0, 0, 8, 8, 0, 8, 8, fn_lGetGlideLod(8, 8), fn_lGetGlideLod(8, 8),
                              fn_lGetGlideAspectRatio(8, 8), GR_TEXFMT_RGB_565, 0, 0, s_a_uwPixels.data());
    fn_vSetCompetitors(2, 1);
    // Car 0 ten units ahead of the camera, facing it (forward -z): its back is nearer.
    for (int32_t i = 0; i < 2; ++i) {
      stCar *p_st = fn_p_stPlaceCar(i, {i * 3 * C_rOne, 0, 10 * C_rOne});
      p_st->stMeca_.stOrientation.a_stRow[0] = {0, 0, -C_rOne};
      p_st->stMeca_.stOrientation.a_stRow[2] = {0, C_rOne, 0};
    }
    fn_vResetCarBackfires();
    g_lFarDistance = 100 * C_rOne;
  }
  void TearDown() override {
    for (int32_t &l : g_a_lBackfireTextures) l = -1;
    fn_vResetCarBackfires();
    for (uint8_t &uc : g_a_ucCarRearLamp) uc = 0;
    EffectsTest::TearDown();
  }
};

TEST_F(BackfireTest, AFlashShowsTheThreePicturesInTurnThenNothing) {
  const stTransform stCam = TST_fn_stIdentityCamera();
  g_a_ucCarBackfire[0] = 3;
  struct stStep {
    int32_t lPicture; // -1 nothing drawn
    uint8_t ucAfter;
  } a_stSteps[] = {{0, 2}, {1, 1}, {2, 0}, {-1, 0}};
  for (const stStep &s : a_stSteps) {
    g_lCurrentTexture = -1;
    BRD_fn_vTraceClear();
    fn_vDrawCarBackfires(&stCam);
    if (s.lPicture < 0) {
      EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 0u);
    } else {
      EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 4u) << s.lPicture; // two sprites
      EXPECT_EQ(g_lCurrentTexture, g_a_lBackfireTextures[s.lPicture]);
      // Each flash is 0.08 units to either side of its point, in both directions.
      std::vector<BRD_stTraceEntry> a_stTrace(BRD_C_ulTraceSize);
      a_stTrace.resize(BRD_fn_ulTraceCopy(a_stTrace.data(), a_stTrace.size()));
      float fMinX = 1e9f, fMaxX = -1e9f, fMinY = 1e9f, fMaxY = -1e9f;
      int32_t lTriangles = 0;
      for (const BRD_stTraceEntry &e : a_stTrace) {
        if (std::string(e.szCall) != "grDrawTriangle" || ++lTriangles > 2) continue;
        for (int k = 0; k < 3; ++k) {
          const uint32_t ulX = (uint32_t)((uint64_t)e.a_llArgs[k] >> 32), ulY = (uint32_t)e.a_llArgs[k];
          float fX, fY;
          std::memcpy(&fX, &ulX, 4);
          std::memcpy(&fY, &ulY, 4);
          fMinX = std::min(fMinX, fX), fMaxX = std::max(fMaxX, fX);
          fMinY = std::min(fMinY, fY), fMaxY = std::max(fMaxY, fY);
        }
      }
      EXPECT_NEAR(fMaxX - fMinX, 2 * 0.08f * g_fScaleXPixels * g_a_fVertexOow[0], 0.25f);
      EXPECT_NEAR(fMaxY - fMinY, 2 * 0.08f * g_fScaleYPixels * g_a_fVertexOow[0], 0.25f);
    }
    EXPECT_EQ(g_a_ucCarBackfire[0], s.ucAfter);
  }
  // A car whose effects were stopped keeps its counter and shows nothing.
  g_a_ucCarBackfire[1] = 3;
  g_a_ucCarBackfireEnabled[1] = 0;
  BRD_fn_vTraceClear();
  fn_vDrawCarBackfires(&stCam);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 0u);
  EXPECT_EQ(g_a_ucCarBackfire[1], 3);
  // Mend: the cars counted are competitors plus ghosts within the 22 entries.
  g_lNbCompetitors = 20;
  g_lNbGhostCars = 6;
  EXPECT_EQ(fn_lNbBackfireCars(), C_lNbBackfireCars);
  g_lNbGhostCars = 0;
  g_lNbCompetitors = 2;
  EXPECT_EQ(fn_lNbBackfireCars(), 2);
}

TEST_F(BackfireTest, AFlashIsDrawnOnlyWhenItsCentreIsInsideAndIsCutAtTheEdges) {
  const stVector stOrigin = {0, 0, 0};
  stMatrix stIdentity;
  fn_vSetIdentityMatrix(&stIdentity);
  const stTransform stCam = TST_fn_stIdentityCamera();
  stTransform stT;
  fn_vComputeObjectToCamera(&stIdentity, &stOrigin, &stCam, &stT);
  // Points straight ahead at several depths, near the left edge, and off screen.
  const double dEdge = 320.0 / g_fScaleXPixels; // camera x at the left edge at depth 1 (screen x grows as it falls)
  struct stCase {
    double x, z;
    size_t ulTriangles;
    bool bCut;
  } a_stCases[] = {
      {0, 10, 2, false},               // centre of the view
      {0, 0.5, 0, false},              // nearer than the near distance
      {0, 150, 0, false},              // beyond the far distance
      {dEdge * 10 - 0.3, 10, 2, true}, // centre just inside the left edge: cut
      {dEdge * 10 + 0.3, 10, 0, false} // centre just outside, though part would show
  };
  for (const stCase &c : a_stCases) {
    const stVector stP = {fn_rFromFloat(c.x), 0, fn_rFromFloat(c.z)};
    fn_vTransformObject(1, &stP, stT, C_lTransformAll);
    BRD_fn_vTraceClear();
    fn_vDrawFlashSprite(0, 0.5f, 0.5f, 0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 100.0f);
    EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), c.ulTriangles) << c.x << " " << c.z;
  }
  // The cut sprite starts at the left edge: no corner left of it.
  const stVector stP = {fn_rFromFloat(dEdge * 10 - 0.3), 0, 10 * C_rOne};
  fn_vTransformObject(1, &stP, stT, C_lTransformAll);
  BRD_fn_vTraceClear();
  fn_vDrawFlashSprite(0, 0.5f, 0.5f, 0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 100.0f);
  std::vector<BRD_stTraceEntry> a_stTrace(BRD_C_ulTraceSize);
  a_stTrace.resize(BRD_fn_ulTraceCopy(a_stTrace.data(), a_stTrace.size()));
  float fMinX = 1e9f;
  for (const BRD_stTraceEntry &e : a_stTrace) {
    if (std::string(e.szCall) != "grDrawTriangle") continue;
    for (int k = 0; k < 3; ++k) {
      const uint32_t ulX = (uint32_t)((uint64_t)e.a_llArgs[k] >> 32);
      float fX;
      std::memcpy(&fX, &ulX, 4);
      fMinX = std::min(fMinX, fX);
    }
  }
  EXPECT_EQ(fMinX, g_stScreenWindow.fLeft);
}

TEST_F(BackfireTest, LampsShowOnlyWhereLit) {
  const stTransform stCam = TST_fn_stIdentityCamera();
  BRD_fn_vTraceClear();
  fn_vDrawCarRearLightHalos(&stCam);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 0u);
  g_a_ucCarRearLamp[0] = 1;
  BRD_fn_vTraceClear();
  fn_vDrawCarRearLightHalos(&stCam);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 8u); // four quadrants, two triangles each
  g_a_ucCarRearLamp[1] = 1;
  BRD_fn_vTraceClear();
  fn_vDrawCarRearLightHalos(&stCam);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 16u);
}

} // namespace
