// Surface height, ray tests, sector queries and trigger lines on records built in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "race/events.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/raytest.h"
#include "sim/sector.h"
#include "sim/trigger.h"

namespace {

constexpr tdrReal R(double d) { return static_cast<tdrReal>(d * 65536.0); }
stVector V(double x, double y, double z) { return {R(x), R(y), R(z)}; }
// Unit normal in 16.16 of (x, y, z).
stVector N(double x, double y, double z) {
  const double l = std::sqrt(x * x + y * y + z * z);
  return V(x / l, y / l, z / l);
}

struct MathTables : ::testing::Test {
  static void SetUpTestSuite() { fn_vInitMathTables(); }
};

stTriangle fn_stTriangle(stVector stNormal, uint8_t ucContact, uint8_t ucBump) {
  stTriangle stT{};
  stT.stNormal = stNormal;
  stT.a_wVertex[0] = 0;
  stT.a_wVertex[1] = 1;
  stT.a_wVertex[2] = 2;
  stT.ucContactFlags = ucContact;
  stT.ucBump = ucBump;
  return stT;
}

} // namespace

using SurfaceTest = MathTables;

// Height of the point above the surface h = d - result for ground faces.
TEST_F(SurfaceTest, GroundTrianglesFlatSlopedBankedAndBumped) {
  struct stCase {
    const char *szName;
    std::vector<stVector> a_stV;
    stVector stNormal;
    uint8_t ucBump;
    stVector stPoint;
    double dDepth;
    double dExpected; // d - h, or -1 / 0
    double dTolerance;
  };
  const std::vector<stVector> a_stFlat = {V(0, 0, 0), V(4, 0, 0), V(0, 4, 0)};
  const std::vector<stVector> a_stSlope = {V(0, 0, 0), V(4, 0, 2), V(0, 4, 0)}; // z = x / 2
  const std::vector<stVector> a_stBank = {V(0, 0, 0), V(4, 0, 0), V(0, 4, 1)};  // z = y / 4
  const double dB = 150000 / 65536.0;
  const std::vector<stCase> a_stCases = {
      {"level, 2.0 below, d 0.5", a_stFlat, V(0, 0, 1), 0, V(1, 1, -2), 0.5, 2.5, 0},
      {"level, 2.5 below, d 0.5", a_stFlat, V(0, 0, 1), 0, V(1, 1, -2.5), 0.5, -1, 0},
      {"level, above the probe", a_stFlat, V(0, 0, 1), 0, V(1, 1, 0.75), 0.5, -1, 0},
      {"level, just inside the lower bound", a_stFlat, V(0, 0, 1), 0, V(1, 1, -dB), 0.5, 0.5 + dB, 0},
      {"outside the face", a_stFlat, V(0, 0, 1), 0, V(-1, 1, 0), 0.5, 0, 0},
      {"on an edge counts inside", a_stFlat, V(0, 0, 1), 0, V(2, 0, 0.25), 0.5, 0.25, 0},
      {"almost level normal is level", a_stFlat, {3, 2, R(1)}, 0, V(3, 0.5, 0.1), 0.5, 0.4, 0},
      {"sloped z = x/2", a_stSlope, N(-0.5, 0, 1), 0, V(2, 0.5, 1.2), 0.5, 0.3, 0.01},
      {"banked z = y/4", a_stBank, N(0, -0.25, 1), 0, V(1, 2, 0.6), 0.5, 0.4, 0.01},
      // At a cell centre the road bump is the cosine factor of the cell: cos(0) = 1.
      {"light bump at a cell centre", a_stFlat, V(0, 0, 1), 2, V(2, 2, -0.1), 0.5, 0.6 + 3932 / 65536.0, 0.0005},
      {"strong bump at a cell centre", a_stFlat, V(0, 0, 1), 3, V(2, 2, -0.1), 0.5, 0.6 + 8519 / 65536.0, 0.0005},
      {"bump kind 1 adds nothing", a_stFlat, V(0, 0, 1), 1, V(2, 2, -0.1), 0.5, 0.6, 0.0001},
  };
  for (const stCase &stC : a_stCases) {
    const stTriangle stT = fn_stTriangle(stC.stNormal, C_ucContactGround, stC.ucBump);
    const int32_t lResult = fn_bRayHitsTriangle(&stC.stPoint, R(stC.dDepth), &stT, stC.a_stV.data());
    if (stC.dExpected == -1 || stC.dExpected == 0)
      EXPECT_EQ(lResult, static_cast<int32_t>(stC.dExpected)) << stC.szName;
    else EXPECT_NEAR(lResult / 65536.0, stC.dExpected, stC.dTolerance + 1.0 / 65536) << stC.szName;
  }
}

TEST_F(SurfaceTest, GroundQuadrilateralHalvesAndBumpPatches) {
  // Halves: (V0, V1, V2) is z = y/2, (V0, V2, V3) is z = x/2.
  const std::vector<stVector> a_stV = {V(0, 0, 0), V(4, 0, 0), V(4, 4, 2), V(0, 4, 0)};
  stQuadrilatere stQ{};
  stQ.stNormal = N(-1, -1, 2);
  stQ.stNormal012 = N(0, -0.5, 1);
  stQ.stNormal023 = N(-0.5, 0, 1);
  for (int i = 0; i < 4; ++i) stQ.a_wVertex[i] = static_cast<int16_t>(i);
  stQ.ucContactFlags = C_ucContactGround;
  const stVector stRight = V(3, 1, 0.7), stLeft = V(1, 3, 0.7);
  EXPECT_NEAR(fn_bRayHitsQuad(&stRight, R(0.5), &stQ, a_stV.data()) / 65536.0, 0.3, 0.01); // surface 0.5
  EXPECT_NEAR(fn_bRayHitsQuad(&stLeft, R(0.5), &stQ, a_stV.data()) / 65536.0, 0.3, 0.01);
  const stVector stOut = V(5, 1, 0);
  EXPECT_EQ(fn_bRayHitsQuad(&stOut, R(0.5), &stQ, a_stV.data()), 0);

  // Bump patches over a level 4 x 4 quadrilateral.
  const std::vector<stVector> a_stLevel = {V(0, 0, 0), V(4, 0, 0), V(4, 4, 0), V(0, 4, 0)};
  stQuadrilatere stL = stQ;
  stL.stNormal = stL.stNormal012 = stL.stNormal023 = V(0, 0, 1);
  struct stCase {
    const char *szName;
    std::vector<std::pair<int, float>> a_xCoef;
    uint8_t ucContact, ucBump;
    stVector stPoint;
    double dSurface; // surface height under the point
  };
  const std::vector<stCase> a_stCases = {
      // mode 7: origin V0, linear t = u/4, s = u/4: 1 + 0.5 t + 0.25 s
      {"linear",
       {{1, 0.25f}, {10, 4}, {12, 1}, {13, 0.5f}, {16, 0.25f}, {20, 7}},
       C_ucContactGround,
       0,
       V(2, 1, 1.5),
       1.375},
      // mode 8: origin V3, rational t = u / 4, s = v / 4 clamped to 0
      {"rational", {{0, 1}, {4, 4}, {10, 4}, {12, 1}, {13, 0.5f}, {20, 8}}, C_ucContactGround, 0, V(3, 1, 1.5), 1.375},
      // mode 0: origin V3, E = 0.9 + u/4, R = 0.2; E + R = 1.6 is out, t = E - R = 1.2 clamped to 1
      {"quadratic root out of range",
       {{0, 0.9f}, {1, 0.25f}, {3, 0.04f}, {10, 4}, {12, 1}, {13, 0.5f}, {20, 0}},
       C_ucContactGround,
       0,
       V(2, 1, 1.75),
       1.5},
      // mode 0 with E + R in range: E = u/4 = 0.25, R = 0.5: t = 0.75
      {"quadratic root in range",
       {{1, 0.25f}, {3, 0.25f}, {10, 4}, {12, 1}, {13, 0.5f}, {20, 0}},
       C_ucContactGround,
       0,
       V(1, 1, 1.5),
       1.375},
      {"0x20 never uses the patch", {{12, 1}, {20, 7}}, C_ucContactGround | C_ucContactNoPatch, 0, V(2, 1, 0.25), 0.0},
      {"bump kind never uses the patch", {{12, 1}, {20, 7}}, C_ucContactGround, 1, V(2, 1, 0.25), 0.0},
  };
  for (const stCase &stC : a_stCases) {
    stBumpPatch stPatch{};
    for (const auto &xCoef : stC.a_xCoef) stPatch.a_fCoef[xCoef.first] = xCoef.second;
    stL.Patch = &stPatch;
    stL.ucContactFlags = stC.ucContact;
    stL.ucBump = stC.ucBump;
    const int32_t lResult = fn_bRayHitsQuad(&stC.stPoint, R(0.5), &stL, a_stLevel.data());
    EXPECT_EQ(lResult, R(0.5) - (stC.stPoint.z - R(stC.dSurface))) << stC.szName;
  }
  // A null patch is flat whatever the flags.
  stL.Patch = nullptr;
  stL.ucContactFlags = C_ucContactGround;
  stL.ucBump = 0;
  const stVector stP = V(2, 2, 0.1);
  EXPECT_EQ(fn_bRayHitsQuad(&stP, R(0.5), &stL, a_stLevel.data()), R(0.5) - R(0.1));
}

TEST_F(SurfaceTest, RoadBumpIsAPyramidPerCellAndSymmetric) {
  const stVector stCorner = V(4, 8, 0), stCentre = V(2, 2, 0);
  EXPECT_EQ(fn_lRoadBumpHeight(&stCorner), 0);
  EXPECT_EQ(fn_lRoadBumpHeight(&stCentre), fn_rCos(0));
  for (const stVector &stP : {V(13.3, 7.1, 0), V(101.7, 55.25, 0)}) {
    const stVector stMirror = {-stP.x, -stP.y, 0};
    EXPECT_EQ(fn_lRoadBumpHeight(&stP), fn_lRoadBumpHeight(&stMirror));
    // Cell centre of the cell holding the point: the cosine factor of the cell.
    const int32_t cx = stP.x >> 18, cy = stP.y >> 18;
    const stVector stCellCentre = {(cx << 18) + (1 << 17), (cy << 18) + (1 << 17), 0};
    EXPECT_EQ(fn_lRoadBumpHeight(&stCellCentre), fn_rMul(C_rOne, fn_rCos((96 * cx + 56 * cy) & 0x1FFFF)));
  }
}

TEST_F(SurfaceTest, WallFacesAlongTheirNormal) {
  // Wall in the plane x = 2 facing -x.
  const std::vector<stVector> a_stV = {V(2, 0, 0), V(2, 0, 2), V(2, 4, 0), V(2, 4, 2)};
  const stTriangle stT = fn_stTriangle(V(-1, 0, 0), 0, 0);
  struct stCase {
    stVector stPoint;
    int32_t lExpected;
  };
  for (const stCase &stC : {stCase{V(1.8, 1, 0.5), R(0.3)}, stCase{V(1.4, 1, 0.5), 0}, stCase{V(2.5, 1, 0.5), R(1.0)},
                            stCase{V(1.8, 3.5, 1.5), 0}, stCase{V(1.8, 1, -0.5), 0}})
    EXPECT_EQ(fn_bRayHitsTriangle(&stC.stPoint, R(0.5), &stT, a_stV.data()), stC.lExpected);
  // Quadrilateral (V0, V1, V3, V2) split on V0-V3: both halves answer.
  stQuadrilatere stQ{};
  stQ.stNormal = stQ.stNormal012 = stQ.stNormal023 = V(-1, 0, 0);
  const int16_t a_wOrder[4] = {0, 1, 3, 2};
  std::memcpy(stQ.a_wVertex, a_wOrder, sizeof a_wOrder);
  for (const stVector &stP : {V(1.8, 0.5, 1.5), V(1.8, 3.5, 0.5)})
    EXPECT_EQ(fn_bRayHitsQuad(&stP, R(0.5), &stQ, a_stV.data()), R(0.3));
  stQ.stNormal012 = {0, 0, 0};
  const stVector stUpper = V(1.8, 0.5, 1.5);
  EXPECT_EQ(fn_bRayHitsQuad(&stUpper, R(0.5), &stQ, a_stV.data()), 0);
}

// ---- sector queries ----

namespace {
struct SectorWorld {
  std::vector<stObjet> a_stRoutes;
  std::vector<stSecteur> a_stSectors;
  std::vector<std::vector<stSecteur *>> a_a_p_stLists, a_a_p_stAlt;
  std::vector<stQuadrilatere> a_stGround;
  // Sectors i along x: box [10 i, 10 i + 10] x [0, 10] x [-2, 10].
  explicit SectorWorld(int iCount)
      : a_stRoutes(iCount), a_stSectors(iCount), a_a_p_stLists(iCount), a_a_p_stAlt(iCount), a_stGround(iCount) {
    for (int i = 0; i < iCount; ++i) {
      a_stGround[i].ucContactFlags = C_ucContactGround;
      a_stRoutes[i].Nb_Quadrilateres = 1;
      a_stRoutes[i].P_Quadrilatere = &a_stGround[i];
      stSecteur &stS = a_stSectors[i];
      stS = {};
      stS.Route = &a_stRoutes[i];
      stS.Boite_Min = V(10 * i, 0, -2);
      stS.Boite_Max = V(10 * i + 10, 10, 10);
      for (int j = i - 1; j <= i + 1; ++j)
        if (j >= 0 && j < iCount && j != i) a_a_p_stLists[i].push_back(&a_stSectors[j]);
      stS.Nb_Visibles = static_cast<int32_t>(a_a_p_stLists[i].size());
      stS.Visibles = a_a_p_stLists[i].data();
      a_a_p_stAlt[i].push_back(&a_stSectors[0]);
      stS.Nb_Visibles_Alt = 1;
      stS.Visibles_Alt = a_a_p_stAlt[i].data();
    }
    Liste_Secteurs = a_stSectors.data();
    g_lNbSecteurs = iCount;
    g_lSectorLinkSet = 0;
  }
  ~SectorWorld() {
    Liste_Secteurs = nullptr;
    g_lNbSecteurs = 0;
  }
};
} // namespace

TEST(SectorTest, ContactSectorsAndStrictBoxes) {
  SectorWorld stW(4);
  stContactSectors stOut;
  struct stCase {
    const char *szName;
    stVector stPoint;
    int iSector;
    std::vector<int> a_iExpected;
  };
  const std::vector<stCase> a_stCases = {
      {"inside its own sector", V(15, 5, 0), 1, {1}},   {"in a neighbour", V(25, 5, 0), 1, {2}},
      {"on the shared face: none", V(20, 5, 0), 1, {}}, {"beyond the neighbours", V(35, 5, 0), 1, {}},
      {"below the box", V(15, 5, -2), 1, {}},
  };
  for (const stCase &stC : a_stCases) {
    fn_lGetContactSectors(&stC.stPoint, &stW.a_stSectors[stC.iSector], &stOut);
    std::vector<int> a_iGot;
    for (int i = 0; i < stOut.lCount; ++i)
      a_iGot.push_back(static_cast<int>(stOut.a_p_stSector[i] - stW.a_stSectors.data()));
    EXPECT_EQ(a_iGot, stC.a_iExpected) << stC.szName;
  }
  // The wide search finds sectors beyond the active list.
  const stVector stFar = V(35, 5, 0);
  EXPECT_EQ(fn_lGetContactSectorsWide(&stFar, &stW.a_stSectors[0], &stOut), 1);
  EXPECT_EQ(stOut.a_p_stSector[0], &stW.a_stSectors[3]);
  // A face point belongs to both boxes in the sphere search with radius 0.
  const stVector stFace = V(20, 5, 0);
  EXPECT_EQ(fn_lGetSectorsTouchingSphere(&stFace, 0, &stW.a_stSectors[1], &stOut), 2);
  EXPECT_EQ(fn_p_stFindSector(&stFar), &stW.a_stSectors[3]);
  EXPECT_EQ(fn_p_stFindSector(&stFace), nullptr);
  // A disabled current sector is skipped, its list still searched.
  stW.a_stSectors[1].Nb_Visibles_Alt = -1;
  std::swap(stW.a_stSectors[1].Nb_Visibles, stW.a_stSectors[1].Nb_Visibles_Alt);
  stW.a_stSectors[1].Nb_Visibles = -1;
  const stVector stIn1 = V(15, 5, 0), stIn2 = V(25, 5, 0);
  EXPECT_EQ(fn_lGetContactSectors(&stIn1, &stW.a_stSectors[2], &stOut), 0);
  EXPECT_EQ(fn_p_stFindDisabledNeighbour(&stW.a_stSectors[2], &stIn1), &stW.a_stSectors[1]);
  EXPECT_EQ(fn_p_stFindSector(&stIn1), nullptr);
  EXPECT_EQ(fn_lGetContactSectors(&stIn2, &stW.a_stSectors[1], &stOut), 0); // its list is empty now
}

TEST(SectorTest, LinkSetsSwapAndRestore) {
  SectorWorld stW(3);
  stSecteur **p_p_stActive = stW.a_stSectors[1].Visibles;
  fn_vSetSectorLinkSet(0);
  EXPECT_EQ(stW.a_stSectors[1].Visibles, p_p_stActive);
  fn_vSetSectorLinkSet(1);
  EXPECT_EQ(stW.a_stSectors[1].Nb_Visibles, 1);
  EXPECT_EQ(stW.a_stSectors[1].Visibles[0], &stW.a_stSectors[0]);
  fn_vSetSectorLinkSet(0);
  EXPECT_EQ(stW.a_stSectors[1].Visibles, p_p_stActive);
  EXPECT_EQ(stW.a_stSectors[1].Nb_Visibles, 2);
}

TEST(SectorTest, BuildVisibleListsAndDisableSectorsWithoutGround) {
  // Two routes whose vertex-box centres are 200 apart in x and 100 in y: not linked at 300.
  std::vector<stVector> a_stA = {V(0, 0, 0), V(10, 10, 0)}, a_stB = {V(200, 100, 0), V(210, 110, 0)},
                        a_stC = {V(-50, 0, 0), V(-40, 10, 0)};
  stQuadrilatere stGround{};
  stGround.ucContactFlags = C_ucContactGround;
  stObjet a_stRoutes[3] = {};
  std::vector<stVector> *a_p_stVerts[3] = {&a_stA, &a_stB, &a_stC};
  for (int i = 0; i < 3; ++i) {
    a_stRoutes[i].Nb_Sommets = 2;
    a_stRoutes[i].P_Sommet = a_p_stVerts[i]->data();
  }
  a_stRoutes[0].Nb_Quadrilateres = a_stRoutes[1].Nb_Quadrilateres = 1;
  a_stRoutes[0].P_Quadrilatere = a_stRoutes[1].P_Quadrilatere = &stGround;
  stSecteur a_stS[3] = {};
  std::vector<stSecteur *> a_a_p_stRoom[3] = {std::vector<stSecteur *>(80), std::vector<stSecteur *>(80),
                                              std::vector<stSecteur *>(80)};
  for (int i = 0; i < 3; ++i) {
    a_stS[i].Route = &a_stRoutes[i];
    a_stS[i].Visibles = a_a_p_stRoom[i].data();
  }
  fn_vBuildVisibleSectors(a_stS, 3);
  EXPECT_EQ(a_stS[0].Nb_Visibles, 1);
  EXPECT_EQ(a_stS[0].Visibles[0], &a_stS[2]);
  EXPECT_EQ(a_stS[1].Nb_Visibles, 0);
  EXPECT_EQ(a_stS[2].Nb_Visibles, -1); // no ground face
  EXPECT_EQ(fn_bRouteHasNoGround(&a_stS[2]), 1);
  EXPECT_EQ(fn_bRouteHasNoGround(&a_stS[0]), 0);
}

TEST(SectorDeathTest, SixContactSectorsAreFatal) {
  EXPECT_EXIT(
      {
        SectorWorld stW(7);
        for (auto &stS : stW.a_stSectors) {
          stS.Boite_Min.x = 0;
          stS.Boite_Max.x = R(100);
        }
        std::vector<stSecteur *> a_p_stAll;
        for (auto &stS : stW.a_stSectors) a_p_stAll.push_back(&stS);
        stW.a_stSectors[0].Visibles = a_p_stAll.data() + 1;
        stW.a_stSectors[0].Nb_Visibles = 6;
        stContactSectors stOut;
        const stVector stP = V(5, 5, 0);
        fn_lGetContactSectors(&stP, &stW.a_stSectors[0], &stOut);
      },
      ::testing::ExitedWithCode(1), "NB_MAX_SECTEURS_CONTACT");
}

// ---- trigger lines ----

namespace {
struct stSeen {
  int8_t cSide;
  stCar *p_stCar;
  uint32_t ulSource;
  int iList;
};
std::vector<stSeen> g_a_stSeen;
stEventAction *fn_p_stSeeAction(void *p_vParam, void *p_vContext, stEventAction *p_stNode) {
  const stTriggerContext *p_stC = static_cast<const stTriggerContext *>(p_vContext);
  g_a_stSeen.push_back({p_stC->cSide, p_stC->p_stCar, p_stC->ulSourceId, *static_cast<int *>(p_vParam)});
  return p_stNode->p_stNext;
}

// Gate across x = 0 from y0 to y1, z 0 to 3, crossing +x is positive.
stTriggerLine fn_stGate(double dY0, double dY1) {
  stTriggerLine stL{};
  stL.stBottom0 = V(0, dY0, 0);
  stL.stBottom1 = V(0, dY1, 0);
  stL.stTop1 = V(0, dY1, 3);
  stL.stTop0 = V(0, dY0, 3);
  stL.stNormal = V(1, 0, 0);
  return stL;
}
} // namespace

TEST(TriggerTest, CrossingDirections) {
  const stTriggerLine stL = fn_stGate(-5, 5);
  struct stCase {
    const char *szName;
    stVector stA, stB;
    int8_t cExpected;
  };
  const std::vector<stCase> a_stCases = {
      {"along the normal", V(-1, 0, 1), V(1, 0, 1), 1},
      {"against the normal", V(1, 0, 1), V(-1, 0, 1), -1},
      {"along the plane", V(0, -1, 1), V(0, 1, 1), 0},
      {"stops on the plane", V(-1, 0, 1), V(0, 0, 1), 0},
      {"moves on from the plane", V(0, 0, 1), V(1, 0, 1), 1},
      {"same side", V(-2, 0, 1), V(-1, 0, 1), 0},
      {"beyond the second end", V(-1, 6, 1), V(1, 6, 1), 0},
      {"within the end slack", V(-1, 5 + 16 / 65536.0, 1), V(1, 5 + 16 / 65536.0, 1), 1},
      {"above the top", V(-1, 0, 3.5), V(1, 0, 3.5), 0},
      {"below the bottom", V(-1, 0, -0.5), V(1, 0, -0.5), 0},
      {"crossing point between", V(-1, -4, 0), V(1, 4, 2), 1},
  };
  for (const stCase &stC : a_stCases)
    EXPECT_EQ(fn_lCrossTriggerLine(&stL, &stC.stA, &stC.stB), stC.cExpected) << stC.szName;
}

TEST(TriggerTest, CrossingRunsTheSidesListWithItsContext) {
  g_ucReplayPlaying = 0;
  int a_iIds[4] = {1, 2, 3, 4};
  stEventAction a_stNodes[4] = {{fn_p_stSeeAction, &a_iIds[0], &a_stNodes[1]},
                                {fn_p_stSeeAction, &a_iIds[1], nullptr},
                                {fn_p_stSeeAction, &a_iIds[2], nullptr},
                                {fn_p_stSeeAction, &a_iIds[3], nullptr}};
  // Line 0 near; line 1 with its first end 100.75 away and its second 1.25 away; line 2 far at both ends.
  stTriggerLine a_stLines[3] = {fn_stGate(-5, 5), fn_stGate(-100.5, 1), fn_stGate(-300, 300)};
  a_stLines[0].p_stPositive = &a_stNodes[0];
  a_stLines[0].p_stNegative = &a_stNodes[2];
  a_stLines[1].p_stPositive = &a_stNodes[3];
  a_stLines[2].p_stPositive = &a_stNodes[3];
  g_p_stTriggerLines = a_stLines;
  g_lNbTriggerLines = 3;
  stCar stTheCar{};
  stTheCar.lCarIndex = 4;
  const stVector stA = V(-0.25, 0, 1), stB = V(0.25, 0, 1);
  g_a_stSeen.clear();
  fn_vDispatchTriggerLines(&stTheCar, &stA, &stB);
  ASSERT_EQ(g_a_stSeen.size(), 3u);
  EXPECT_EQ(g_a_stSeen[0].iList, 1);
  EXPECT_EQ(g_a_stSeen[1].iList, 2);
  EXPECT_EQ(g_a_stSeen[2].iList, 4);
  EXPECT_EQ(g_a_stSeen[0].cSide, 1);
  EXPECT_EQ(g_a_stSeen[0].p_stCar, &stTheCar);
  EXPECT_EQ(g_a_stSeen[0].ulSource, C_ulTriggerSourceTag | 0);
  EXPECT_EQ(g_a_stSeen[2].ulSource, C_ulTriggerSourceTag | 1);
  g_a_stSeen.clear();
  fn_vDispatchTriggerLines(&stTheCar, &stB, &stA);
  ASSERT_EQ(g_a_stSeen.size(), 1u);
  EXPECT_EQ(g_a_stSeen[0].iList, 3);
  EXPECT_EQ(g_a_stSeen[0].cSide, -1);
  // During a replay a list without a camera action does nothing.
  g_a_stSeen.clear();
  g_ucReplayPlaying = 1;
  fn_vDispatchTriggerLines(&stTheCar, &stA, &stB);
  g_ucReplayPlaying = 0;
  EXPECT_TRUE(g_a_stSeen.empty());
  stEventAction *p_stFound = nullptr;
  EXPECT_EQ(fn_lFindTriggerLineAction(&a_stLines[0], fn_p_stSeeAction, &p_stFound, -1), -1);
  EXPECT_EQ(p_stFound, &a_stNodes[2]);
  EXPECT_EQ(fn_lFindTriggerLineAction(&a_stLines[0], fn_p_stActionMacro, &p_stFound, 0), 0);
  EXPECT_EQ(p_stFound, nullptr);
  g_p_stTriggerLines = nullptr;
  g_lNbTriggerLines = 0;
}

namespace {
// The lists a dispatch runs, as (line, side) in order.
std::vector<std::pair<uint32_t, int8_t>> fn_a_Dispatched(const stVector &stA, const stVector &stB) {
  stCar stTheCar{};
  g_a_stSeen.clear();
  fn_vDispatchTriggerLines(&stTheCar, &stA, &stB);
  std::vector<std::pair<uint32_t, int8_t>> a_Out;
  for (const stSeen &stS : g_a_stSeen) a_Out.push_back({stS.ulSource & ~C_ulTriggerSourceTag, stS.cSide});
  return a_Out;
}
} // namespace

TEST(TriggerTest, CellsDispatchAsEveryLine) {
  g_ucReplayPlaying = 0;
  int iId = 0;
  stEventAction stNode{fn_p_stSeeAction, &iId, nullptr};
  constexpr int64_t Q = 100 * 65536; // the near test's reach
  // Gates along y at x = 0 (from y -5 to 5) and x = 40 (y 3 to -3, ends swapped), along x at
  // y = 20, gates at slants over a few hundred units, and (second set) one far away so the
  // cells are coarser.
  std::vector<stTriggerLine> a_stLines = {fn_stGate(-5, 5), fn_stGate(3, -3)};
  for (stVector *p : {&a_stLines[1].stBottom0, &a_stLines[1].stBottom1, &a_stLines[1].stTop0, &a_stLines[1].stTop1})
    p->x += R(40);
  stTriggerLine stAlongX{};
  stAlongX.stBottom0 = V(10, 20, 0), stAlongX.stBottom1 = V(18, 20, 0);
  stAlongX.stTop0 = V(10, 20, 3), stAlongX.stTop1 = V(18, 20, 3), stAlongX.stNormal = V(0, 1, 0);
  a_stLines.push_back(stAlongX);
  uint32_t ulSeed = 12345;
  const auto fn_dRand = [&ulSeed](double dLow, double dHigh) {
    ulSeed = ulSeed * 1664525u + 1013904223u;
    return dLow + (dHigh - dLow) * ((ulSeed >> 8) / 16777216.0);
  };
  for (int32_t i = 0; i < 30; ++i) {
    const double x = fn_dRand(-300, 300), y = fn_dRand(-300, 300), a = fn_dRand(0, 6.283), l = fn_dRand(2, 150);
    stTriggerLine stL{};
    stL.stBottom0 = V(x, y, -1), stL.stBottom1 = V(x + l * std::cos(a), y + l * std::sin(a), -1);
    stL.stTop0 = V(x, y, 4), stL.stTop1 = V(x + l * std::cos(a), y + l * std::sin(a), 4);
    stL.stNormal = V(std::sin(a), -std::cos(a), 0);
    a_stLines.push_back(stL);
  }
  for (stTriggerLine &stL : a_stLines) stL.p_stPositive = stL.p_stNegative = &stNode;
  // Segments from points at the near test's bounds around each end, across the gate
  // through that end, and random segments.
  std::vector<std::pair<stVector, stVector>> a_stSegments;
  for (const stTriggerLine &stL : a_stLines)
    for (int32_t lEnd = 0; lEnd < 2; ++lEnd)
      for (int64_t k : {Q - 1, Q, Q + 1})
        for (int32_t lSplit = 0; lSplit <= 2; ++lSplit)
          for (int32_t lSign : {1, -1}) {
            // k split between the normal's axis and the other; the other part toward the gate.
            const bool bAlongY = std::llabs(stL.stNormal.x) >= std::llabs(stL.stNormal.y);
            const int64_t llAcross = lSplit == 0 ? k : (lSplit == 1 ? k - 16 : k / 2);
            const int64_t llAlong = k - llAcross;
            const stVector &e = lEnd == 0 ? stL.stBottom0 : stL.stBottom1;
            const stVector &o = lEnd == 0 ? stL.stBottom1 : stL.stBottom0;
            const int64_t llToward = bAlongY ? (o.y >= e.y ? llAlong : -llAlong) : (o.x >= e.x ? llAlong : -llAlong);
            const int32_t z = R(1);
            const auto fn_stAt = [&](int64_t llA) {
              return bAlongY ? stVector{static_cast<int32_t>(e.x + llA), static_cast<int32_t>(e.y + llToward), z}
                             : stVector{static_cast<int32_t>(e.x + llToward), static_cast<int32_t>(e.y + llA), z};
            };
            a_stSegments.push_back({fn_stAt(lSign * llAcross), fn_stAt(-lSign * llAcross)});
          }
  for (int32_t i = 0; i < 4000; ++i) {
    const stVector stA = V(fn_dRand(-420, 420), fn_dRand(-420, 420), 1);
    const stVector stB = {stA.x + R(fn_dRand(-3, 3)), stA.y + R(fn_dRand(-3, 3)), stA.z};
    a_stSegments.push_back({stA, stB});
  }
  for (int32_t lSet = 0; lSet < 2; ++lSet) {
    if (lSet == 1) {
      stTriggerLine stFar = fn_stGate(-5, 5);
      for (stVector *p : {&stFar.stBottom0, &stFar.stBottom1, &stFar.stTop0, &stFar.stTop1}) p->x = R(30000);
      stFar.p_stPositive = stFar.p_stNegative = &stNode;
      a_stLines.push_back(stFar);
      a_stSegments.push_back({V(30000 - 1, 0, 1), V(30000 + 1, 0, 1)});
    }
    g_p_stTriggerLines = a_stLines.data();
    g_lNbTriggerLines = static_cast<int32_t>(a_stLines.size());
    size_t ulDispatched = 0;
    for (const auto &[stA, stB] : a_stSegments) {
      fn_vForgetTriggerLineGrid();
      const auto a_Plain = fn_a_Dispatched(stA, stB);
      fn_vBuildTriggerLineGrid();
      EXPECT_EQ(fn_a_Dispatched(stA, stB), a_Plain)
          << "set " << lSet << " from " << stA.x << "," << stA.y << " to " << stB.x << "," << stB.y;
      ulDispatched += a_Plain.size();
    }
    EXPECT_GT(ulDispatched, 300u) << "set " << lSet;
  }
  // Alone, a line's reach bounds the cells: points at the near test's bounds around its ends
  // (strictly nearer than 100 to the first end, up to 100 from the second), on the edges of
  // the cells, crossing the gate through that end. The slanting gate spans 56 in x and y, so
  // its reach spans 256 exactly, two cells of the finest grid: its highest points start a cell.
  stTriggerLine stSlant{};
  stSlant.stBottom0 = V(0, 0, -1), stSlant.stBottom1 = V(56, 56, -1);
  stSlant.stTop0 = V(0, 0, 4), stSlant.stTop1 = V(56, 56, 4), stSlant.stNormal = V(0.70710678, -0.70710678, 0);
  const stTriggerLine a_stAlone[3] = {a_stLines[0], a_stLines[2], stSlant};
  const auto P = [](int64_t x, int64_t y) { return stVector{static_cast<int32_t>(x), static_cast<int32_t>(y), R(1)}; };
  struct stEdge {
    int32_t lLine;
    stVector stA, stB;
    int8_t cSide; // 0 none
  };
  const std::vector<stEdge> a_stEdges = {
      {0, P(-Q + 1, R(-5)), P(Q - 1, R(-5)), 1},         {0, P(-Q, R(-5)), P(Q, R(-5)), 0},
      {0, P(Q - 1, R(-5)), P(-Q + 1, R(-5)), -1},        {0, P(-Q, R(5)), P(Q, R(5)), 1},
      {0, P(-Q - 1, R(5)), P(Q + 1, R(5)), 0},           {0, P(Q, R(5)), P(-Q, R(5)), -1},
      {0, P(Q + 1, R(5)), P(-Q - 1, R(5)), 0},           {1, P(R(10), R(20) - Q + 1), P(R(10), R(20) + Q - 1), 1},
      {1, P(R(10), R(20) - Q), P(R(10), R(20) + Q), 0},  {1, P(R(18), R(20) - Q), P(R(18), R(20) + Q), 1},
      {1, P(R(18), R(20) + Q), P(R(18), R(20) - Q), -1}, {1, P(R(18), R(20) + Q + 1), P(R(18), R(20) - Q - 1), 0},
      {2, P(R(56) + Q, R(56)), P(R(56) - Q, R(56)), -1}, {2, P(R(56) + Q + 1, R(56)), P(R(56) - Q - 1, R(56)), 0},
      {2, P(R(56), R(56) + Q), P(R(56), R(56) - Q), 1},  {2, P(R(56), R(56) + Q + 1), P(R(56), R(56) - Q - 1), 0},
  };
  g_lNbTriggerLines = 1;
  for (const stEdge &stE : a_stEdges) {
    stTriggerLine stL = a_stAlone[stE.lLine];
    stL.p_stPositive = stL.p_stNegative = &stNode;
    g_p_stTriggerLines = &stL;
    fn_vBuildTriggerLineGrid();
    std::vector<std::pair<uint32_t, int8_t>> a_Expected;
    if (stE.cSide != 0) a_Expected.push_back({0u, stE.cSide});
    EXPECT_EQ(fn_a_Dispatched(stE.stA, stE.stB), a_Expected)
        << "line " << stE.lLine << " from " << stE.stA.x << "," << stE.stA.y;
  }
  g_p_stTriggerLines = a_stLines.data();
  fn_vBuildTriggerLineGrid();
  const std::vector<std::pair<uint32_t, int8_t>> a_None, a_Line0 = {{0u, 1}};
  // The cells stand only for the lines as they were built: moved in place, a line is no
  // longer found far from where it was; a new array goes back to trying every line.
  stTriggerLine &stMoved = a_stLines[0];
  for (stVector *p : {&stMoved.stBottom0, &stMoved.stBottom1, &stMoved.stTop0, &stMoved.stTop1}) p->x += R(1000);
  const stVector stA = V(999, 0, 1), stB = V(1001, 0, 1);
  EXPECT_EQ(fn_a_Dispatched(stA, stB), a_None);
  std::vector<stTriggerLine> a_stCopy(a_stLines.begin(), a_stLines.begin() + 1);
  g_p_stTriggerLines = a_stCopy.data();
  EXPECT_EQ(fn_a_Dispatched(stA, stB), a_Line0);
  fn_vForgetTriggerLineGrid();
  g_p_stTriggerLines = nullptr;
  g_lNbTriggerLines = 0;
}

TEST(SectorTest, PointVisibilityFromASector) {
  SectorWorld stW(3);
  // Route spheres at the box centres, radius 2.
  stPrisme a_stPrismes[3];
  for (int i = 0; i < 3; ++i) {
    a_stPrismes[i] = {R(1), R(1), R(1), R(2), V(10 * i + 5, 5, 0)};
    stW.a_stRoutes[i].Englobant = &a_stPrismes[i];
  }
  const stViewPlane stLookingPlusX = {V(0, 5, 0), V(1, 0, 0)};
  const stViewPlane stLookingMinusX = {V(8, 5, 0), V(-1, 0, 0)};
  const stVector stIn0 = V(5, 5, 0), stIn1 = V(15, 5, 0), stNowhere = V(50, 5, 0);
  EXPECT_EQ(fn_bPointVisibleFromSector(0, &stIn0, &stLookingMinusX), 1); // its own box
  EXPECT_EQ(fn_bPointVisibleFromSector(0, &stIn1, &stLookingPlusX), 1);  // neighbour in front
  EXPECT_EQ(fn_bPointVisibleFromSector(0, &stIn1, &stLookingMinusX), 0); // neighbour's sphere behind
  EXPECT_EQ(fn_bPointVisibleFromSector(0, &stNowhere, &stLookingPlusX), 0);
  stObjet stObj{};
  stObj.Position = stIn1;
  EXPECT_EQ(fn_bObjectVisibleFromSector(0, &stObj, &stLookingPlusX), 1);
  EXPECT_EQ(fn_bRecordVisibleFromSector(0, &stIn1, &stLookingMinusX), 0);
}
