// Skid marks: the point and quadrilateral rings (wrap, reuse of the oldest), the strip
// states, the fade-in edge, stretching, ending, the switch and the table bounds.
#include "effects_fixture.h"
#include "render/polygon.h"
#include "race/race_setup.h"
#include "render/skidmarks.h"
#include "render/tex_display.h"
#include "render/tex_memory.h"
#include "replay/replay_skid.h"

#include <vector>

namespace {

class SkidMarkTest : public EffectsTest {
protected:
  stSkidMark *m_p_st = nullptr;
  void SetUp() override {
    EffectsTest::SetUp();
    m_p_st = fn_p_stInitSkidMark(nullptr);
    ASSERT_NE(m_p_st, nullptr);
  }
  void TearDown() override {
    g_bSkidMarksOn = 1;
    for (stSkidMark *&p_st : g_a_p_stSkidMarks) p_st = nullptr;
    REPLAY_fn_vForgetSkidMarks();
    EffectsTest::TearDown();
  }
  // A pair across a strip running along y, at y = dY, on the plane z = 10 facing the
  // origin (lateral direction x, half width 0.25).
  void fn_vPair(double dY) {
    const stVector stAt = {0, fn_rFromFloat(dY), 10 * C_rOne}, stLat = {C_rOne, 0, 0}, stN = {0, 0, -C_rOne};
    fn_vAddSkidMarkPoint(m_p_st, &stAt, &stLat, &stN, C_rOne / 4);
  }
};

TEST_F(SkidMarkTest, ANewStateIsEmptyWithItsEighteenFacesReady) {
  EXPECT_EQ(m_p_st->lPointIndex, 0);
  EXPECT_EQ(m_p_st->lQuadIndex, 0);
  EXPECT_EQ(m_p_st->ucState, C_ucSkidNone);
  for (int32_t i = 0; i < C_lNbSkidPoints; ++i) {
    EXPECT_EQ(m_p_st->stMesh.P_Sommet[i].z, 10000) << i;
    EXPECT_EQ(m_p_st->a_lLight[i], C_lSkidLightFull) << i;
  }
  for (int32_t i = 0; i < C_lNbSkidQuads; ++i) {
    const stQuadrilatere &q = m_p_st->stMesh.P_Quadrilatere[i];
    EXPECT_EQ(q.ucRenderFlags, C_ucShadeTexGouraud) << i;
    ASSERT_NE(q.Des_T.T_Des, nullptr) << i;
    EXPECT_EQ(q.Des_T.T_Des->a_fUV[2][0], 255.0f);
    EXPECT_EQ(q.Des_T.T_Des->a_fUV[2][1], 16.0f);
  }
  // Set up again, an existing state keeps its records and restarts empty.
  fn_vPair(0.0);
  fn_vPair(0.5);
  stFaceTexture *p_stTexture = m_p_st->stMesh.P_Quadrilatere[3].Des_T.T_Des;
  EXPECT_EQ(fn_p_stInitSkidMark(m_p_st), m_p_st);
  EXPECT_EQ(m_p_st->lPointIndex, 0);
  EXPECT_EQ(m_p_st->lQuadIndex, 0);
  EXPECT_EQ(m_p_st->ucState, C_ucSkidNone);
  EXPECT_EQ(m_p_st->stMesh.P_Quadrilatere[3].Des_T.T_Des, p_stTexture);
}

TEST_F(SkidMarkTest, ThePointRingWrapsAtNinety) {
  struct stCase {
    int32_t lAppends, lNextIndex, lLastStoredAt, lBackOne;
  } a_stCases[] = {
      {1, 1, 0, 89},  {2, 2, 1, 0},      {89, 89, 88, 87}, {90, 90, 89, 88},
      {91, 1, 0, 89}, {180, 90, 89, 88}, {181, 1, 0, 89},
  };
  for (const stCase &c : a_stCases) {
    fn_p_stInitSkidMark(m_p_st);
    int32_t lAt = -1;
    for (int32_t k = 0; k < c.lAppends; ++k) {
      const stVector stP = {k * C_rOne, 0, 0};
      lAt = fn_lAppendSkidPoint(m_p_st, &stP, 512);
    }
    EXPECT_EQ(m_p_st->lPointIndex, c.lNextIndex) << c.lAppends;
    EXPECT_EQ(lAt, c.lLastStoredAt) << c.lAppends;
    EXPECT_EQ(m_p_st->stMesh.P_Sommet[lAt].x, (c.lAppends - 1) * C_rOne) << c.lAppends;
    EXPECT_EQ(fn_lSkidPointBack(m_p_st, 0), c.lLastStoredAt) << c.lAppends;
    EXPECT_EQ(fn_lSkidPointBack(m_p_st, 1), c.lBackOne) << c.lAppends;
  }
}

TEST_F(SkidMarkTest, TheQuadRingCollapsesTheOldestOneStepBeforeReusingIt) {
  struct stCase {
    int32_t lTaken;     // quadrilaterals taken
    int32_t lLast;      // index of the last one taken
    int32_t lIndex;     // the ring index afterwards
    int32_t lCollapsed; // the one after it
  } a_stCases[] = {{1, 0, 1, 1}, {17, 16, 17, 17}, {18, 17, 18, 0}, {19, 0, 1, 1}, {36, 17, 18, 0}, {37, 0, 1, 1}};
  for (const stCase &c : a_stCases) {
    fn_p_stInitSkidMark(m_p_st);
    stQuadrilatere *a_stQ = m_p_st->stMesh.P_Quadrilatere;
    for (int32_t i = 0; i < C_lNbSkidQuads; ++i)
      for (int k = 0; k < 4; ++k) a_stQ[i].a_wVertex[k] = (int16_t)(10 + k);
    stQuadrilatere *p_stQ = nullptr;
    for (int32_t k = 0; k < c.lTaken; ++k) p_stQ = fn_p_stNextSkidQuad(m_p_st);
    EXPECT_EQ(p_stQ - a_stQ, c.lLast) << c.lTaken;
    EXPECT_EQ(m_p_st->lQuadIndex, c.lIndex) << c.lTaken;
    const stQuadrilatere &q = a_stQ[c.lCollapsed];
    for (int k = 0; k < 3; ++k) EXPECT_EQ(q.a_wVertex[k], q.a_wVertex[3]) << c.lTaken;
  }
}

TEST_F(SkidMarkTest, StripStatesFadeInStretchAndEnd) {
  // A slide that ends after one pair leaves nothing.
  fn_vPair(0.0);
  EXPECT_EQ(m_p_st->ucState, C_ucSkidFirstPair);
  EXPECT_EQ(m_p_st->lPointIndex, 2);
  EXPECT_EQ(m_p_st->a_lLight[0], 0);
  fn_vEndSkidMark(m_p_st);
  EXPECT_EQ(m_p_st->lPointIndex, 0);
  EXPECT_EQ(m_p_st->ucState, C_ucSkidNone);
  EXPECT_EQ(m_p_st->lQuadIndex, 0);

  // Two pairs make one quadrilateral: newest, the one before, then L and R; the first
  // edge dark, the second full.
  fn_vPair(0.0);
  fn_vPair(0.5);
  EXPECT_EQ(m_p_st->ucState, C_ucSkidStretching);
  EXPECT_EQ(m_p_st->lQuadIndex, 1);
  const stQuadrilatere &q0 = m_p_st->stMesh.P_Quadrilatere[0];
  EXPECT_EQ(q0.a_wVertex[0], 1);
  EXPECT_EQ(q0.a_wVertex[1], 0);
  EXPECT_EQ(q0.a_wVertex[2], 2);
  EXPECT_EQ(q0.a_wVertex[3], 3);
  EXPECT_EQ(q0.stNormal.z, -C_rOne);
  EXPECT_EQ(m_p_st->a_lLight[1], 0);
  EXPECT_EQ(m_p_st->a_lLight[2], C_lSkidLightFull);
  EXPECT_EQ(m_p_st->stMesh.P_Sommet[2].x, -C_rOne / 4);
  EXPECT_EQ(m_p_st->stMesh.P_Sommet[3].x, C_rOne / 4);

  // The quadrilateral stretches: its newest pair moves with the wheel until it is
  // 95536 long, then the next pair opens another.
  fn_vPair(1.0);
  EXPECT_EQ(m_p_st->lPointIndex, 4);
  EXPECT_EQ(m_p_st->stMesh.P_Sommet[2].y, C_rOne);
  EXPECT_EQ(m_p_st->ucState, C_ucSkidStretching);
  fn_vPair(1.5);
  EXPECT_EQ(m_p_st->ucState, C_ucSkidNewQuad);
  EXPECT_EQ(m_p_st->lPointIndex, 4);
  fn_vPair(2.0);
  EXPECT_EQ(m_p_st->lQuadIndex, 2);
  EXPECT_EQ(m_p_st->lPointIndex, 6);
  EXPECT_EQ(m_p_st->ucState, C_ucSkidStretching);
  const stQuadrilatere &q1 = m_p_st->stMesh.P_Quadrilatere[1];
  EXPECT_EQ(q1.a_wVertex[0], 3);
  EXPECT_EQ(q1.a_wVertex[1], 2);
  // Ending an open strip keeps it.
  fn_vEndSkidMark(m_p_st);
  EXPECT_EQ(m_p_st->lPointIndex, 6);
  EXPECT_EQ(m_p_st->ucState, C_ucSkidNone);

  // A long slide: after 18 quadrilaterals the oldest is gone and the points wrap.
  // Each move of 1.5 closes the stretching quadrilateral, so every second pair opens one:
  // 50 quadrilaterals and 102 points.
  for (int32_t k = 0; k < 100; ++k) fn_vPair(10.0 + 1.5 * k);
  EXPECT_EQ(m_p_st->lPointIndex, (6 + 102) % 90);
  EXPECT_EQ(m_p_st->lQuadIndex, (2 + 50 - 1) % 18 + 1);

  // A NULL state is a wheel without marks.
  fn_vAddSkidMarkPoint(nullptr, nullptr, nullptr, nullptr, 0);
  fn_vEndSkidMark(nullptr);
}

TEST_F(SkidMarkTest, MarksOfThePlayersCarsAreDrawnWhileSwitchedOn) {
  fn_vSetCompetitors(2, 1);
  fn_vReserveTyreMarkStrips();
  EXPECT_NE(fn_p_stSkidMark(0, 0), nullptr);
  EXPECT_EQ(fn_p_stSkidMark(1, 0), nullptr);
  // Mend: only the cars and wheels the table holds.
  EXPECT_EQ(fn_p_stSkidMark(C_lNbSkidCars, 0), nullptr);
  EXPECT_EQ(fn_p_stSkidMark(0, 4), nullptr);
  EXPECT_EQ(fn_p_stSkidMark(-1, 0), nullptr);
  m_p_st = fn_p_stSkidMark(0, 2);
  for (int32_t k = 0; k < 6; ++k) fn_vPair(-1.0 + 0.6 * k);
  const stTransform stCam = TST_fn_stIdentityCamera();
  struct stCase {
    uint8_t bOn;
    bool bDrawn;
  } a_stCases[] = {{1, true}, {0, false}};
  for (const stCase &c : a_stCases) {
    g_bSkidMarksOn = c.bOn;
    BRD_fn_vTraceClear();
    fn_vDrawSkidMarkPass(&stCam);
    EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle") > 0, c.bDrawn) << (int)c.bOn;
    EXPECT_EQ(m_p_st->stMesh.Nb_Quadrilateres, C_lNbSkidQuads);
  }
}

TEST_F(SkidMarkTest, TheReplayKeepsItsOwnStatesForThePlayersCars) {
  // Three cars, the first two driven by the players; the live strips hold a mark.
  fn_vSetCompetitors(3, 2);
  fn_vReserveTyreMarkStrips();
  m_p_st = fn_p_stSkidMark(1, 3);
  for (int32_t k = 0; k < 3; ++k) fn_vPair(0.6 * k);
  const int32_t lLivePoints = m_p_st->lPointIndex;
  ASSERT_EQ(lLivePoints, 4);

  REPLAY_fn_vResetSkidMarks();
  for (int32_t lCar = 0; lCar < C_lNbSkidCars; ++lCar)
    for (int32_t w = 0; w < 4; ++w) {
      stSkidMark *p_st = g_a_p_stReplaySkidMarks[lCar * 4 + w];
      EXPECT_EQ(p_st != nullptr, lCar < 2) << lCar << " " << w;
      if (p_st) { EXPECT_NE(p_st, g_a_p_stSkidMarks[lCar * 4 + w]); }
    }
  // The replay's set up never touches the live strips.
  EXPECT_EQ(m_p_st->lPointIndex, lLivePoints);

  // A reset keeps the states and empties them.
  stSkidMark *p_stReplay = g_a_p_stReplaySkidMarks[1 * 4 + 3];
  m_p_st = p_stReplay;
  for (int32_t k = 0; k < 4; ++k) fn_vPair(0.6 * k);
  ASSERT_NE(p_stReplay->ucState, C_ucSkidNone);
  ASSERT_GT(p_stReplay->lQuadIndex, 0);
  REPLAY_fn_vResetSkidMarks();
  EXPECT_EQ(g_a_p_stReplaySkidMarks[1 * 4 + 3], p_stReplay);
  EXPECT_EQ(p_stReplay->lPointIndex, 0);
  EXPECT_EQ(p_stReplay->lQuadIndex, 0);
  EXPECT_EQ(p_stReplay->ucState, C_ucSkidNone);

  // With the marks off nothing is set up; the race launch forgets the states.
  for (uint8_t bOn : {0, 1}) {
    REPLAY_fn_vForgetSkidMarks();
    g_bSkidMarksOn = bOn;
    REPLAY_fn_vResetSkidMarks();
    EXPECT_EQ(g_a_p_stReplaySkidMarks[0] != nullptr, bOn == 1) << (int)bOn;
  }
  REPLAY_fn_vForgetSkidMarks();
  for (stSkidMark *p_st : g_a_p_stReplaySkidMarks) EXPECT_EQ(p_st, nullptr);
}

} // namespace

namespace {

TEST_F(SkidMarkTest, TheMarkDarkensTheRoadUnderIt) {
  static std::vector<uint8_t> s_a_ucTexels(64 * 16, 200);
  const int32_t lTex =
      fn_lDownloadTexture(0, 0, 64, 16, 0, 64, 16, fn_lGetGlideLod(64, 16), fn_lGetGlideLod(64, 16),
                          fn_lGetGlideAspectRatio(64, 16), GR_TEXFMT_INTENSITY_8, 0, 0, s_a_ucTexels.data());
  g_wSkidTexture = (int16_t)lTex;
  // The weather's one-time set-up builds the intensity tables the light values index.
  fn_vBuildIntensityTables();
  fn_vSetCompetitors(1, 1);
  fn_vReserveTyreMarkStrips();
  m_p_st = fn_p_stSkidMark(0, 0);
  for (int32_t k = 0; k < 4; ++k) fn_vPair(-1.0 + 0.8 * k);
  grBufferClear(0x00808080, 0, 0xFFFF);
  const stTransform stCam = TST_fn_stIdentityCamera();
  fn_vDrawSkidMarkPass(&stCam);
  BRD_fn_vFlush();
  const uint16_t *p_uw = BRD_fn_p_uwBuffer(BRD_eBufferBack);
  const uint16_t uwGrey = p_uw[0];
  // The middle of the strip (the screen centre) is darker than the cleared road.
  const uint16_t uwMark = p_uw[240 * BRD_C_lWidth + 320];
  EXPECT_LT(uwMark & 0x1F, uwGrey & 0x1F);
  g_wSkidTexture = -1;
}

} // namespace
