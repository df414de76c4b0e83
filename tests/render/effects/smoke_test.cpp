// Smoke emitters: emission by time and by distance, the particle ring (wrap, reuse,
// expiry), growth, the size rules, the damage and rain families, the quad clip and
// drawing.
#include <cstring>

#include "effects_fixture.h"
#include "render/weather.h"
#include "render/smoke.h"

namespace {

class SmokeTest : public EffectsTest {
protected:
  stSmokeEmitter m_st{};
  void TearDown() override {
    m_st = stSmokeEmitter{};
    g_fWetness = 0.0f;
    EffectsTest::TearDown();
  }
  // A wheel-smoke emitter of lSlots slots.
  void fn_vWheel(int32_t lSlots) {
    fn_vInitSmokeEmitter(&m_st, lSlots, 8192, 24000, 0.01f, 1.5f, 80.0f, 0.3f, 0.3f, -1.0f, -1.0f);
  }
  // Emits at points one unit apart along x: each call moves past the minimum distance.
  void fn_vEmitMoving(int32_t lCount, int32_t lFirst = 1) {
    const stVector stV = {0, 0, 0};
    for (int32_t k = 0; k < lCount; ++k) {
      const stVector stAt = {(lFirst + k) * C_rOne, 0, 0};
      fn_vEmitSmoke(&m_st, &stAt, &stV, 0x00FFFFFF);
    }
  }
};

TEST_F(SmokeTest, AnEmitterInPlaceEmitsOncePerIntervalAndAMovingOneAtEveryCall) {
  fn_vWheel(120);
  const stVector stAt = {0, 0, 0}, stV = {0, 0, 0};
  // In place: nothing until the ageing has accumulated 0.125 s.
  g_lDeltaTime = 4096;
  fn_vEmitSmoke(&m_st, &stAt, &stV, 0x00FFFFFF);
  EXPECT_EQ(m_st.uwLive, 0);
  fn_vUpdateSmokeEmitter(&m_st);
  fn_vEmitSmoke(&m_st, &stAt, &stV, 0x00FFFFFF);
  EXPECT_EQ(m_st.uwLive, 0);
  fn_vUpdateSmokeEmitter(&m_st);
  EXPECT_EQ(m_st.lAccumulator, 8192);
  fn_vEmitSmoke(&m_st, &stAt, &stV, 0x00FFFFFF);
  EXPECT_EQ(m_st.uwLive, 1);
  EXPECT_EQ(m_st.lAccumulator, 0);
  // A move of the minimum distance emits at once and restarts the accumulator.
  fn_vUpdateSmokeEmitter(&m_st);
  const stVector stNear = {23000, 0, 0}, stFar = {23000 + 24000, 0, 0};
  fn_vEmitSmoke(&m_st, &stNear, &stV, 0x00FFFFFF);
  EXPECT_EQ(m_st.uwLive, 1);
  fn_vEmitSmoke(&m_st, &stFar, &stV, 0x00FFFFFF);
  EXPECT_EQ(m_st.uwLive, 2);
  EXPECT_EQ(m_st.lAccumulator, 0);
  // The particle sits at the emission point plus the jitter of the frame time.
  const stVector &j = g_a_stSmokeJitter[g_lDeltaTime & 7];
  EXPECT_EQ(m_st.p_stPositions[1].x, stFar.x + j.x);
  EXPECT_EQ(m_st.p_stPositions[1].y, j.y);
  EXPECT_EQ(m_st.p_stPositions[1].z, j.z);
  fn_vEmitMoving(10, 5);
  EXPECT_EQ(m_st.uwLive, 12);
}

TEST_F(SmokeTest, TheRingWrapsOverwritesTheOldestAndIsReusedWhenSetUpAgain) {
  struct stCase {
    int32_t lSlots, lEmitted;
    uint16_t uwLive, uwHead, uwTail;
    int32_t lNewestSlot; // where the last particle went
  } a_stCases[] = {
      {5, 3, 3, 3, 0, 2},  {5, 5, 5, 0, 0, 4},           {5, 6, 5, 1, 1, 0},    {5, 9, 5, 4, 4, 3},
      {5, 10, 5, 0, 0, 4}, {50, 50, 50, 0, 0, 49},       {50, 51, 50, 1, 1, 0}, {1, 1, 1, 0, 0, 0},
      {1, 4, 1, 0, 0, 0},  {120, 119, 119, 119, 0, 118},
  };
  for (const stCase &c : a_stCases) {
    m_st = stSmokeEmitter{};
    fn_vWheel(c.lSlots);
    fn_vEmitMoving(c.lEmitted);
    EXPECT_EQ(m_st.uwLive, c.uwLive) << c.lSlots << " " << c.lEmitted;
    EXPECT_EQ(m_st.uwHead, c.uwHead) << c.lSlots << " " << c.lEmitted;
    EXPECT_EQ(m_st.uwTail, c.uwTail) << c.lSlots << " " << c.lEmitted;
    // The newest particle (emitted at x = lEmitted) is in its slot.
    EXPECT_EQ(m_st.p_stPositions[c.lNewestSlot].x, c.lEmitted * C_rOne + g_a_stSmokeJitter[g_lDeltaTime & 7].x)
        << c.lSlots << " " << c.lEmitted;
  }
  // Set up again with its own slot count, the emitter keeps its arrays and starts empty.
  const stSmokeParticle *p_stKept = m_st.p_stParticles;
  fn_vWheel(120);
  EXPECT_EQ(m_st.p_stParticles, p_stKept);
  EXPECT_EQ(m_st.uwLive, 0);
  EXPECT_EQ(m_st.p_stParticles[5].fLife, 0.0f);
  // Another slot count gets arrays of its size.
  fn_vWheel(7);
  EXPECT_EQ(m_st.uwSlots, 7);
  fn_vEmitMoving(8);
  EXPECT_EQ(m_st.uwLive, 7);
}

TEST_F(SmokeTest, ParticlesGrowFadeAndExpire) {
  struct stCase {
    const char *szFamily;
    int32_t lSlots;
    float fGrowth, fDecay, fLife, fSizeX, fSizeY, fTargetX, fTargetY;
    int32_t lFramesToDie; // ageing calls until the life is 0
    bool bBelowZero;      // the last decay went below 0 (the slot's position is cleared)
  } a_stCases[] = {
      {"wheel", 120, 0.01f, 1.5f, 80.0f, 0.3f, 0.3f, -1.0f, -1.0f, 54, true},
      {"damage", 50, 0.1f, 2.0f, 128.0f, 1.0f, 0.5f, 3.0f, 1.5f, 64, false},
      {"damage started", 50, 0.1f, 2.0f, 64.0f, 1.0f, 0.5f, 3.0f, 1.5f, 32, false},
      {"rain", 26, 0.2f, 6.25f, 80.0f, 2.0f, 1.0f, 6.0f, 3.0f, 13, true},
  };
  for (const stCase &c : a_stCases) {
    m_st = stSmokeEmitter{};
    fn_vInitSmokeEmitter(&m_st, c.lSlots, 16384, 32768, c.fGrowth, c.fDecay, c.fLife, c.fSizeX, c.fSizeY, c.fTargetX,
                         c.fTargetY);
    fn_vEmitMoving(1);
    const stSmokeParticle &p = m_st.p_stParticles[0];
    fn_vUpdateSmokeEmitter(&m_st);
    EXPECT_FLOAT_EQ(p.fLife, c.fLife - c.fDecay) << c.szFamily;
    if (c.fTargetX < 0) {
      EXPECT_FLOAT_EQ(p.fSizeX, c.fSizeX + c.fGrowth) << c.szFamily;
      EXPECT_FLOAT_EQ(p.fSizeY, c.fSizeY + c.fGrowth) << c.szFamily;
    } else {
      EXPECT_FLOAT_EQ(p.fSizeX, c.fSizeX + c.fGrowth * (c.fTargetX - c.fSizeX)) << c.szFamily;
      EXPECT_FLOAT_EQ(p.fSizeY, c.fSizeY + c.fGrowth * (c.fTargetY - c.fSizeY)) << c.szFamily;
    }
    int32_t lFrames = 1;
    float fLastSize = p.fSizeX;
    while (p.fLife > 0.0f && lFrames < 1000) {
      fn_vUpdateSmokeEmitter(&m_st);
      ++lFrames;
      if (p.fLife > 0.0f) {
        EXPECT_GT(p.fSizeX, fLastSize) << c.szFamily;
        if (c.fTargetX > 0) { EXPECT_LT(p.fSizeX, c.fTargetX) << c.szFamily; }
      }
      fLastSize = p.fSizeX;
    }
    EXPECT_EQ(lFrames, c.lFramesToDie) << c.szFamily;
    // A dead particle stays dead (put back at the origin when its life went below 0);
    // the ring still counts it.
    EXPECT_EQ(p.fLife, 0.0f) << c.szFamily;
    EXPECT_EQ(m_st.p_stPositions[0].x == 0, c.bBelowZero) << c.szFamily;
    fn_vUpdateSmokeEmitter(&m_st);
    EXPECT_EQ(p.fLife, 0.0f) << c.szFamily;
    EXPECT_EQ(m_st.uwLive, 1) << c.szFamily;
  }
}

TEST_F(SmokeTest, ColourAndSizeRulesOfTheFlags) {
  const stVector stSpeed = {90 * C_rOne, 0, 0};
  g_fWetness = 0.5f;
  struct stCase {
    uint32_t ulFlags;
    float fSizeX, fSizeY, fTargetX;
  } a_stCases[] = {
      {0x00123456, 1.0f, 0.5f, 3.0f},
      // Speed 90: sizes times 5.5; unknown bits change nothing.
      {0x00123456 | C_ulSmokeSizeFromSpeed | 0x80000000u, 5.5f, 2.75f, 3.0f},
      // Speed 90 x wetness 0.5 = 45, times 0.0125.
      {0x00123456 | C_ulSmokeSizeFromWetness, 1.0f * 45 * 0.0125f, 0.5f * 45 * 0.0125f, 3.0f * 45 * 0.0125f},
  };
  for (const stCase &c : a_stCases) {
    m_st = stSmokeEmitter{};
    fn_vInitSmokeEmitter(&m_st, 50, 16384, 32768, 0.1f, 2.0f, 128.0f, 1.0f, 0.5f, 3.0f, 1.5f);
    const stVector stAt = {C_rOne, 0, 0};
    fn_vEmitSmoke(&m_st, &stAt, &stSpeed, c.ulFlags);
    const stSmokeParticle &p = m_st.p_stParticles[0];
    EXPECT_EQ(p.fRed, 0x12);
    EXPECT_EQ(p.fGreen, 0x34);
    EXPECT_EQ(p.fBlue, 0x56);
    EXPECT_NEAR(p.fSizeX, c.fSizeX, 1e-5) << std::hex << c.ulFlags;
    EXPECT_NEAR(p.fSizeY, c.fSizeY, 1e-5) << std::hex << c.ulFlags;
    EXPECT_NEAR(p.fTargetX, c.fTargetX, 1e-5) << std::hex << c.ulFlags;
  }
}

TEST_F(SmokeTest, AnEmptyEmitterIgnoresEveryCall) {
  fn_vWheel(0);
  EXPECT_EQ(m_st.p_stParticles, nullptr);
  fn_vEmitMoving(3);
  fn_vUpdateSmokeEmitter(&m_st);
  BRD_fn_vTraceClear();
  const stTransform stCam = TST_fn_stIdentityCamera();
  fn_vDrawSmokeEmitter(&m_st, &stCam);
  EXPECT_EQ(m_st.uwLive, 0);
  EXPECT_EQ(m_st.lAccumulator, 0);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 0u);
  fn_vEmitSmoke(nullptr, nullptr, nullptr, 0);
}

TEST_F(SmokeTest, DamageSmokeAndRainSprayFollowTheirFlagsAndTheRetiredMark) {
  fn_vSetCompetitors(3, 1);
  for (int32_t i = 0; i < 3; ++i) fn_p_stPlaceCar(i, {i * 10 * C_rOne, 0, 0});
  fn_vForgetSmokeEmitters();
  fn_vInitDamageSmoke();
  fn_vInitRainSpray();
  fn_vInitWheelSmoke();
  // Only the player's car has wheel smoke.
  EXPECT_EQ(fn_p_stWheelSmoke(0, 3)->uwSlots, C_lNbWheelSmokeSlots);
  EXPECT_EQ(fn_p_stWheelSmoke(1, 0)->uwSlots, 0);
  // Mend: a car or wheel outside the table has no emitter.
  EXPECT_EQ(fn_p_stWheelSmoke(C_lNbSmokeCars, 0), nullptr);
  EXPECT_EQ(fn_p_stWheelSmoke(-1, 0), nullptr);
  EXPECT_EQ(fn_p_stWheelSmoke(0, 4), nullptr);
  fn_vStartDamageSmoke(C_lNbSmokeCars);
  fn_vStopDamageSmoke(-1);

  fn_vStartDamageSmoke(0);
  EXPECT_EQ(g_a_ucDamageSmokeOn[0], 1);
  EXPECT_EQ(g_ax_stDamageSmoke[0].fLife, 64.0f);
  g_a_stCompetitor[2].aucFlags[1] = 1; // retired
  g_a_ucRainSprayOn[1] = 1;
  fn_vUpdateDamageSmoke();
  fn_vUpdateRainSpray();
  EXPECT_EQ(g_ax_stDamageSmoke[0].uwLive, 1);
  EXPECT_EQ(g_ax_stDamageSmoke[1].uwLive, 0);
  EXPECT_EQ(g_ax_stDamageSmoke[2].uwLive, 1);
  EXPECT_EQ(g_ax_stRainSpray[0].uwLive, 0);
  EXPECT_EQ(g_ax_stRainSpray[1].uwLive, 1);
  EXPECT_EQ(g_ax_stRainSpray[2].uwLive, 1);
  // The engine point: 1.0 back and 0.5 down; the spray 2.2 back.
  EXPECT_EQ(g_ax_stDamageSmoke[0].p_stPositions[0].x, -C_rOne + g_a_stSmokeJitter[g_lDeltaTime & 7].x);
  EXPECT_EQ(g_ax_stDamageSmoke[0].p_stPositions[0].z, -C_rOne / 2 + g_a_stSmokeJitter[g_lDeltaTime & 7].z);
  EXPECT_EQ(g_ax_stRainSpray[1].p_stPositions[0].x, 10 * C_rOne - 144179 + g_a_stSmokeJitter[g_lDeltaTime & 7].x);
  EXPECT_EQ(g_ax_stDamageSmoke[0].p_stParticles[0].fLife, 64.0f);
  fn_vStopDamageSmoke(0);
  EXPECT_EQ(g_a_ucDamageSmokeOn[0], 0);
  EXPECT_EQ(g_ax_stDamageSmoke[0].fLife, 128.0f);
  // Drawn only while the flag is on: the retired car's smoke is not.
  g_lFarDistance = 1000 * C_rOne;
  stTransform stCam = TST_fn_stIdentityCamera();
  stCam.stPosition = {20 * C_rOne, 0, -20 * C_rOne};
  BRD_fn_vTraceClear();
  fn_vDrawSmoke(&stCam);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 2u); // the spray of car 1
  // Car 0's spray is off: the toggle switches all on, then all off.
  fn_vToggleAllRainSpray();
  EXPECT_EQ(g_a_ucRainSprayOn[0], 1);
  EXPECT_EQ(g_a_ucRainSprayOn[21], 1);
  fn_vToggleAllRainSpray();
  EXPECT_EQ(g_a_ucRainSprayOn[1], 0);
  EXPECT_EQ(g_a_ucRainSprayOn[21], 0);
  g_a_ucRainSprayOn[5] = 1;
  fn_vStopAllRainSpray();
  fn_vStopAllDamageSmoke();
  EXPECT_EQ(g_a_ucRainSprayOn[1], 0);
}

TEST_F(SmokeTest, QuadsAreCutToTheWindowWithTheirTextureOrSkipped) {
  g_stScreenWindow = {0.0f, 640.0f, 0.0f, 480.0f};
  struct stCase {
    float x0, x1, yt, yb;
    int32_t lResult;
    float fLeftX, fLeftS; // after the cut: x and s of the bottom left corner
    float fTopY, fTopT;   // y and t of the top left corner
  } a_stCases[] = {
      {100, 200, 100, 200, 1, 100, 255, 100, 255},   // inside: unchanged
      {-50, 50, 100, 200, 1, 0, 127.5f, 100, 255},   // across the left edge
      {100, 200, -100, -1, 0, 0, 0, 0, 0},           // bottom edge above the top
      {-200, -100, 100, 200, 0, 0, 0, 0, 0},         // wholly left
      {600, 700, 400, 500, 1, 600, 255, 400, 255},   // across the right and bottom edges
      {100, 200, -100, 100, 1, 100, 255, 0, 127.5f}, // across the top edge
  };
  for (const stCase &c : a_stCases) {
    // Orientation 0: BR (0, 0), BL (255, 0), TL (255, 255), TR (0, 255).
    stSmokeQuad q = {{c.x1, c.x0, c.x0, c.x1}, {c.yb, c.yb, c.yt, c.yt}, {0, 255, 255, 0}, {0, 0, 255, 255}};
    ASSERT_EQ(fn_lClipSmokeQuad(&q), c.lResult) << c.x0 << " " << c.yt;
    if (!c.lResult) continue;
    EXPECT_FLOAT_EQ(q.a_fX[1], c.fLeftX) << c.x0;
    EXPECT_FLOAT_EQ(q.a_fS[1], c.fLeftS) << c.x0;
    EXPECT_FLOAT_EQ(q.a_fY[2], c.fTopY) << c.yt;
    EXPECT_FLOAT_EQ(q.a_fT[2], c.fTopT) << c.yt;
    for (int k = 0; k < 4; ++k) {
      EXPECT_GE(q.a_fX[k], 0.0f);
      EXPECT_LE(q.a_fX[k], 640.0f);
      EXPECT_GE(q.a_fY[k], 0.0f);
      EXPECT_LE(q.a_fY[k], 480.0f);
    }
  }
}

TEST_F(SmokeTest, ADrawnParticleStandsOnItsPointAndDepthCullsIt) {
  fn_vInitSmokeEmitter(&m_st, 4, 16384, 32768, 0.1f, 2.0f, 128.0f, 1.0f, 0.5f, 3.0f, 1.5f);
  const stVector stV = {0, 0, 0};
  const stTransform stCam = TST_fn_stIdentityCamera();
  g_lFarDistance = 100 * C_rOne;
  struct stCase {
    double dDepth;
    size_t ulTriangles;
  } a_stCases[] = {{10.0, 2}, {0.5, 0}, {100.0, 0}, {99.0, 2}};
  for (const stCase &c : a_stCases) {
    m_st.uwLive = m_st.uwHead = m_st.uwTail = 0;
    std::memset(m_st.p_stParticles, 0, 4 * sizeof(stSmokeParticle));
    const stVector stAt = {0, 0, fn_rFromFloat(c.dDepth)};
    m_st.stLastPosition = {C_rOne * 50, 0, 0};
    fn_vEmitSmoke(&m_st, &stAt, &stV, 0x00FFFFFF);
    m_st.p_stPositions[0] = stAt; // no jitter
    BRD_fn_vTraceClear();
    fn_vDrawSmokeEmitter(&m_st, &stCam);
    EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), c.ulTriangles) << c.dDepth;
  }
}

} // namespace
