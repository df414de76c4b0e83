// The ribbon cut into one object per sector of the sample circuit, the objects' vertex
// and face limits, their release, and the display flag with its Ctrl+I toggle.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/shell.h"
#include "ideal_fixture.h"
#include "race/game_thread.h"
#include "race/ideal_track.h"
#include "render/tex_display.h"
#include "tests/sim/circuit/circuit_fixture.h"
#include "tools/writers/circuit_sample.h"

using namespace ideal_test;

namespace {

class IdealTrackObjects : public CircuitFileTest {
protected:
  std::filesystem::path m_xBefore;
  void SetUp() override {
    CircuitFileTest::SetUp();
    ASSERT_TRUE(WRT_fn_bWriteCircuit(C_szSampleCircuitFile, WRT_fn_stMakeSampleCircuit()));
    fn_vRead(C_szSampleCircuitFile);
    const std::string szCircuits = m_szRoot + "/Z9DataB/Circuits/";
    ASSERT_TRUE(WRT_fn_bWriteGuideFile(szCircuits + "Ovalia.GUI", WRT_fn_a_stSampleGuidePairs()));
    ASSERT_TRUE(WRT_fn_bWriteIdealTrackFile(szCircuits + "Ovalia.RSO", WRT_fn_a_stSampleIdealPoints()));
    m_xBefore = std::filesystem::current_path();
    std::filesystem::current_path(m_szRoot);
    g_lIdealLinePicture = 0x70005;
  }
  void TearDown() override {
    fn_vFreeIdealTrackObjects();
    std::filesystem::current_path(m_xBefore);
    g_lIdealLinePicture = -1;
    CircuitFileTest::TearDown();
  }
  // The sector a point lies in (strictly inside its box, the first one).
  static int32_t fn_lBoxOf(const stVector &p) {
    for (int32_t i = 0; i < g_lNbSecteurs; ++i) {
      const stSecteur &s = Liste_Secteurs[i];
      if (s.Boite_Min.x <= p.x && p.x <= s.Boite_Max.x && s.Boite_Min.y <= p.y && p.y <= s.Boite_Max.y &&
          s.Boite_Min.z <= p.z && p.z <= s.Boite_Max.z)
        return i;
    }
    return -1;
  }
};

TEST_F(IdealTrackObjects, TheSampleRibbonIsCutIntoOneObjectPerSector) {
  fn_vDefineIdealTrackObjectBySector("Ovalia");
  // Every sector holds a piece; every quad of the ribbon is in one of them.
  ASSERT_EQ(fn_lCountIdealTrackObjects(), g_lNbSecteurs);
  EXPECT_EQ(g_stIdealTrackTexture.wTexture, 5);
  EXPECT_EQ(g_stIdealTrackTexture.a_fUV[1][1], 255.0f);
  int32_t lQuads = 0;
  for (int32_t i = 0; i < g_lNbSecteurs; ++i) {
    const stObjet *p_st = Liste_Secteurs[i].p_stIdealTrack;
    ASSERT_NE(p_st, nullptr) << i;
    EXPECT_EQ(p_st->Type, C_ucObjectIdealTrack);
    EXPECT_EQ(p_st->Nb_Triangles, 0);
    EXPECT_EQ(p_st->P_Triangle, nullptr);
    EXPECT_LE(p_st->Nb_Quadrilateres, C_lMaxQuadrilateralBySector);
    EXPECT_GT(p_st->Rayon, 0);
    EXPECT_NE(p_st->Englobant, nullptr);
    // Neighbouring quads share their edge pair: two new vertices a quad, plus the first two.
    EXPECT_LE(p_st->Nb_Sommets, 2 * p_st->Nb_Quadrilateres + 2) << i;
    for (int32_t q = 0; q < p_st->Nb_Quadrilateres; ++q) {
      const stQuadrilatere &stQ = p_st->P_Quadrilatere[q];
      EXPECT_EQ(stQ.ucRenderFlags, 0x60);
      EXPECT_EQ(stQ.ucContactFlags, 1);
      EXPECT_EQ(stQ.Des_T.T_Des, &g_stIdealTrackTexture);
      // The normals were set when the object was finished: the ribbon faces up.
      EXPECT_GT(stQ.stNormal.z, C_rOne / 2) << i << " " << q;
      int64_t a_ll[3] = {0, 0, 0};
      for (int16_t w : stQ.a_wVertex) {
        a_ll[0] += p_st->P_Sommet[w].x, a_ll[1] += p_st->P_Sommet[w].y, a_ll[2] += p_st->P_Sommet[w].z;
      }
      const stVector stCentre = {static_cast<int32_t>(a_ll[0] >> 2), static_cast<int32_t>(a_ll[1] >> 2),
                                 static_cast<int32_t>(a_ll[2] >> 2)};
      const stSecteur &s = Liste_Secteurs[i];
      EXPECT_TRUE(s.Boite_Min.x <= stCentre.x && stCentre.x <= s.Boite_Max.x && s.Boite_Min.y <= stCentre.y &&
                  stCentre.y <= s.Boite_Max.y)
          << i << " " << q;
    }
    // Without a log every vertex is dim.
    EXPECT_TRUE(
        std::all_of(p_st->Liste_Des_I, p_st->Liste_Des_I + p_st->Nb_Sommets, [](uint8_t uc) { return uc == 32; }));
    lQuads += p_st->Nb_Quadrilateres;
  }
  EXPECT_EQ(lQuads, g_lNbEdgePoints);
  // The main loop's guide pairs, without the pit lane.
  EXPECT_EQ(g_lNbEdgePoints, static_cast<int32_t>(WRT_fn_a_stSampleCrossSections(1.0).size()));
}

TEST_F(IdealTrackObjects, AQuadWithoutASectorFreesEverythingAfterItsReport) {
  // A disabled sector is searched by nobody: its quads have no sector.
  Liste_Secteurs[10].Nb_Visibles = -1;
  fn_vDefineIdealTrackObjectBySector("Ovalia");
  EXPECT_EQ(fn_lCountIdealTrackObjects(), 0);
  EXPECT_NE(std::strstr(g_szTraceMessage, "Ideal Track Quadrilateral Sector Not Found"), nullptr) << g_szTraceMessage;
}

TEST_F(IdealTrackObjects, MissingFilesBuildNothing) {
  std::filesystem::remove(m_szRoot + "/Z9DataB/Circuits/Ovalia.RSO");
  fn_vDefineIdealTrackObjectBySector("Ovalia");
  EXPECT_EQ(fn_lCountIdealTrackObjects(), 0);
}

TEST_F(IdealTrackObjects, VerticesAndQuadsStopAtTheObjectsCapacity) {
  fn_vAllocIdealTrack(3);
  stObjet *p_st = Liste_Secteurs[3].p_stIdealTrack;
  ASSERT_NE(p_st, nullptr);
  // A second allocation keeps the object.
  fn_vAllocIdealTrack(3);
  EXPECT_EQ(Liste_Secteurs[3].p_stIdealTrack, p_st);
  const stVector a = V(1, 2, 3), b = V(4, 5, 6), c = V(7, 8, 9);
  EXPECT_EQ(fn_vInsertVertex(p_st, &a, 40, 2), 0);
  EXPECT_EQ(fn_vInsertVertex(p_st, &b, 50, 2), 1);
  // A point already there gives its index and keeps its first intensity.
  EXPECT_EQ(fn_vInsertVertex(p_st, &a, 99, 2), 0);
  EXPECT_EQ(p_st->Liste_Des_I[0], 40);
  EXPECT_EQ(fn_vInsertVertex(p_st, &c, 60, 2), -1);
  EXPECT_STREQ(g_szTraceMessage, "fn_vInsertVertex : Number of vertex by Ideal Track Object too large : (3 >= 2)");
  const int16_t a_w[4] = {0, 1, 1, 0};
  EXPECT_EQ(fn_lInsertQuad(p_st, a_w, &g_stIdealTrackTexture, 1), 0);
  EXPECT_EQ(fn_lInsertQuad(p_st, a_w, &g_stIdealTrackTexture, 1), -1);
  EXPECT_EQ(p_st->Nb_Quadrilateres, 1);
  // A triangle array is reported when the objects are freed.
  stTriangle stT{};
  p_st->P_Triangle = &stT;
  fn_vFreeIdealTrackObjects();
  EXPECT_STREQ(g_szTraceMessage, "fn_vFreeIdealTrackObjects : Triangle found : Sector N°3");
  EXPECT_EQ(Liste_Secteurs[3].p_stIdealTrack, nullptr);
}

TEST_F(IdealTrackObjects, NearestRouteSectorAndFaceDistance) {
  // A point on the start straight lies in the sector whose road it is on.
  const stVector p = V(62.5, 0, 0);
  const int32_t lSector = fn_lNearestRouteSector(&p);
  ASSERT_GE(lSector, 0);
  EXPECT_EQ(fn_lBoxOf(p), lSector);
  EXPECT_LT(fn_lNearestFaceDistance(Liste_Secteurs[lSector].Route, &p), 4 * C_rOne);
  const stVector stFar = V(5000, 5000, 0);
  EXPECT_EQ(fn_lNearestRouteSector(&stFar), -1);
  stObjet stEmpty{};
  EXPECT_EQ(fn_lNearestFaceDistance(&stEmpty, &p), INT32_MAX);
}

TEST(IdealTrackDisplay, CtrlIFlipsTheDisplayOnce) {
  struct stCase {
    bool bI, bLeftCtrl, bRightCtrl;
    int32_t lWant;
  } a_stCases[] = {{true, true, false, 0}, {true, false, true, 0}, {true, false, false, 1}, {false, true, true, 1}};
  for (const stCase &c : a_stCases) {
    fn_vSetIdealTrackDisplay(1);
    g_a_ucKeyState[C_ucScanI] = c.bI;
    g_a_ucKeyState[C_ucScanLeftCtrl] = c.bLeftCtrl;
    g_a_ucKeyState[C_ucScanRightCtrl] = c.bRightCtrl;
    EXPECT_EQ(fn_bToggleIdealTrackDisplay(), c.lWant);
    EXPECT_EQ(g_bIdealTrackDisplay, c.lWant);
  }
  g_a_ucKeyState[C_ucScanI] = g_a_ucKeyState[C_ucScanLeftCtrl] = g_a_ucKeyState[C_ucScanRightCtrl] = 0;
  fn_vSetIdealTrackDisplay(0);
  EXPECT_EQ(fn_bToggleIdealTrackDisplay(), 0);
}

} // namespace
