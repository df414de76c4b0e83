// The quad extents of a route: the ground search under a wheel takes the same faces, in the
// same order, with them as without them; they stand only for the object they were built for.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "core/maths.h"
#include "core/mmg.h"
#include "sim/car.h"
#include "sim/circuit.h"
#include "sim/contact.h"
#include "sim/object3d.h"

namespace {

constexpr tdrReal R(double d) { return static_cast<tdrReal>(d * 65536.0); }

// A route of lCells x lCells quads over a jittered grid, with faces of every kind.
struct stRoute {
  std::vector<stVector> a_stVertices;
  std::vector<stQuadrilatere> a_stQuads;
  stObjet stObj{};
  stSecteur stSector{};
};

struct stRouteCase {
  const char *szName;
  int32_t lCells;
  tdrReal rCell;   // grid step
  tdrReal rOrigin; // x and y of the grid's first vertex
  tdrReal rJitter; // largest shift of a vertex in x and y
  bool bTilted;    // half normals off the vertical
  uint32_t ulSeed;
};

void fn_vMakeRoute(const stRouteCase &stC, stRoute *p_stR) {
  std::mt19937 xRng(stC.ulSeed);
  const auto fn_lAround = [&](tdrReal r) { return r == 0 ? 0 : std::uniform_int_distribution<int32_t>(-r, r)(xRng); };
  const int32_t n = stC.lCells + 1;
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i)
      p_stR->a_stVertices.push_back({stC.rOrigin + i * stC.rCell + fn_lAround(stC.rJitter),
                                     stC.rOrigin + j * stC.rCell + fn_lAround(stC.rJitter), fn_lAround(R(0.3))});
  // Ground, ground probed by the body, wall, and no contact at all.
  static constexpr uint8_t C_a_ucFlags[] = {C_ucContactGround, C_ucContactGround | C_ucContactProbe, C_ucContactNoPatch,
                                            0, C_ucContactGround};
  for (int32_t j = 0; j < stC.lCells; ++j)
    for (int32_t i = 0; i < stC.lCells; ++i) {
      stQuadrilatere q{};
      const int32_t v = j * n + i;
      // Counter-clockwise seen from above.
      q.a_wVertex[0] = static_cast<int16_t>(v);
      q.a_wVertex[1] = static_cast<int16_t>(v + 1);
      q.a_wVertex[2] = static_cast<int16_t>(v + n + 1);
      q.a_wVertex[3] = static_cast<int16_t>(v + n);
      q.ucContactFlags = C_a_ucFlags[xRng() % 5];
      q.ucBump = static_cast<uint8_t>(xRng() % 4);
      const stVector stUp =
          stC.bTilted ? stVector{fn_lAround(R(0.2)), fn_lAround(R(0.2)), R(0.97)} : stVector{0, 0, C_rOne};
      q.stNormal = q.stNormal012 = q.stNormal023 = stUp;
      p_stR->a_stQuads.push_back(q);
    }
  stObjet &o = p_stR->stObj;
  o.Nb_Sommets = static_cast<int16_t>(p_stR->a_stVertices.size());
  o.Nb_Quadrilateres = static_cast<int16_t>(p_stR->a_stQuads.size());
  o.P_Sommet = p_stR->a_stVertices.data();
  o.P_Quadrilatere = p_stR->a_stQuads.data();
  p_stR->stSector.Route = &o;
}

class QuadBoxesTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    static bool s_bOnce = false;
    if (!s_bOnce) {
      MEM_fn_vInitModule();
      fn_vInitMathTables();
      s_bOnce = true;
    }
    MEM_fn_vSelectDynamic();
  }
};

// The search's answer and every value of the car it changed.
struct stOutcome {
  int32_t lResult;
  stMeca stMecaAfter;
};

stOutcome fn_stSearch(const stMeca &stStart, stSecteur *p_stSector) {
  stOutcome st{0, stStart};
  st.lResult = fn_lFindQuadUnderRecord(&st.stMecaAfter, &st.stMecaAfter.ax_stWheel[0], p_stSector);
  return st;
}

} // namespace

TEST_F(QuadBoxesTest, ExtentsAreTheVerticesLowestAndHighestAndEmptyOffTheGround) {
  stRoute stR;
  fn_vMakeRoute({"grid", 6, R(4), R(-10), R(1.5), false, 7}, &stR);
  ASSERT_EQ(fn_p_stQuadBoxesOf(&stR.stObj), nullptr);
  fn_vBuildQuadBoxes(&stR.stObj);
  const stQuadBoxes *p_stBoxes = fn_p_stQuadBoxesOf(&stR.stObj);
  ASSERT_NE(p_stBoxes, nullptr);
  ASSERT_EQ(p_stBoxes->lNbQuads, stR.stObj.Nb_Quadrilateres);
  int32_t lNbEmpty = 0;
  for (int32_t q = 0; q < stR.stObj.Nb_Quadrilateres; ++q) {
    const stQuadrilatere &f = stR.a_stQuads[q];
    const stQuadBox &b = p_stBoxes->a_stBox[q];
    if (!(f.ucContactFlags & C_ucContactGround)) {
      EXPECT_TRUE(b.rLowX == INT32_MAX && b.rHighX == INT32_MIN && b.rLowY == INT32_MAX && b.rHighY == INT32_MIN) << q;
      ++lNbEmpty;
      continue;
    }
    tdrReal a_rX[4], a_rY[4];
    for (int32_t i = 0; i < 4; ++i) {
      a_rX[i] = stR.a_stVertices[f.a_wVertex[i]].x;
      a_rY[i] = stR.a_stVertices[f.a_wVertex[i]].y;
    }
    EXPECT_EQ(b.rLowX, *std::min_element(a_rX, a_rX + 4)) << q;
    EXPECT_EQ(b.rHighX, *std::max_element(a_rX, a_rX + 4)) << q;
    EXPECT_EQ(b.rLowY, *std::min_element(a_rY, a_rY + 4)) << q;
    EXPECT_EQ(b.rHighY, *std::max_element(a_rY, a_rY + 4)) << q;
  }
  EXPECT_GT(lNbEmpty, 0);
  EXPECT_LT(lNbEmpty, stR.stObj.Nb_Quadrilateres);
}

TEST_F(QuadBoxesTest, StandOnlyForTheObjectAndArraysTheyWereBuiltFrom) {
  stRoute stR;
  fn_vMakeRoute({"grid", 3, R(4), 0, 0, false, 3}, &stR);
  fn_vBuildQuadBoxes(&stR.stObj);
  ASSERT_NE(fn_p_stQuadBoxesOf(&stR.stObj), nullptr);
  const stObjet stCopy = stR.stObj; // a copy is another object
  EXPECT_EQ(fn_p_stQuadBoxesOf(&stCopy), nullptr);
  std::vector<stVector> a_stOther = stR.a_stVertices;
  stR.stObj.P_Sommet = a_stOther.data();
  EXPECT_EQ(fn_p_stQuadBoxesOf(&stR.stObj), nullptr);
  stR.stObj.P_Sommet = stR.a_stVertices.data();
  std::vector<stQuadrilatere> a_stOtherQuads = stR.a_stQuads;
  stR.stObj.P_Quadrilatere = a_stOtherQuads.data();
  EXPECT_EQ(fn_p_stQuadBoxesOf(&stR.stObj), nullptr);
  stR.stObj.P_Quadrilatere = stR.a_stQuads.data();
  --stR.stObj.Nb_Quadrilateres;
  EXPECT_EQ(fn_p_stQuadBoxesOf(&stR.stObj), nullptr);
  ++stR.stObj.Nb_Quadrilateres;
  EXPECT_NE(fn_p_stQuadBoxesOf(&stR.stObj), nullptr);
}

// The search with the extents against the one reading every face, over routes of every kind of
// face and wheels of every size, from over the faces, their edges and far outside them, up to
// coordinates at the ends of the 32-bit range.
TEST_F(QuadBoxesTest, GroundSearchFindsTheSameFaceWithAndWithoutThem) {
  const std::vector<stRouteCase> a_stRoutes = {
      {"square grid", 8, R(4), R(-16), 0, false, 1},
      {"jittered grid", 8, R(4), R(-16), R(1.9), false, 2},
      {"tilted faces", 8, R(4), R(-16), R(1.5), true, 3},
      {"narrow faces", 12, R(0.5), R(1000), R(0.2), false, 4},
      {"far corner", 6, R(3000), INT32_MAX - 6 * R(3000), 0, false, 5},
      {"near corner", 6, R(3000), INT32_MIN + R(1), 0, false, 6},
  };
  // Down to squares of negative size (the lowest x above the highest): a face is taken
  // only when it reaches past both of their edges.
  const tdrReal a_rRadius[] = {
      0, 1, R(0.3), R(0.35), R(2), R(100), -R(2.5), -R(100), -C_rSquareMargin - R(0.4), INT32_MAX - C_rSquareMargin};
  int32_t a_lNbResults[3] = {}; // missed, seated, above a face
  for (const stRouteCase &stC : a_stRoutes) {
    SCOPED_TRACE(stC.szName);
    stRoute stR;
    fn_vMakeRoute(stC, &stR);
    fn_vBuildQuadBoxes(&stR.stObj);
    const stQuadBoxes *p_stBoxes = fn_p_stQuadBoxesOf(&stR.stObj);
    ASSERT_NE(p_stBoxes, nullptr);
    std::mt19937 xRng(stC.ulSeed * 977u);
    const int64_t llLow = int64_t{stC.rOrigin} - 2 * stC.rCell;
    const int64_t llHigh = int64_t{stC.rOrigin} + int64_t{stC.lCells + 2} * stC.rCell;
    std::vector<stVector> a_stPoints;
    for (int32_t k = 0; k < 400; ++k) {
      const auto fn_lIn = [&] {
        const int64_t ll = std::uniform_int_distribution<int64_t>(llLow, llHigh)(xRng);
        return static_cast<tdrReal>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, ll)));
      };
      a_stPoints.push_back({fn_lIn(), fn_lIn(), std::uniform_int_distribution<int32_t>(-R(0.6), R(0.8))(xRng)});
    }
    // The vertices themselves, and the ends of the range.
    for (const stVector &v : stR.a_stVertices) a_stPoints.push_back({v.x, v.y, v.z + R(0.1)});
    for (tdrReal x : {INT32_MIN, INT32_MAX, 0})
      for (tdrReal y : {INT32_MIN, INT32_MAX, 0}) a_stPoints.push_back({x, y, 0});
    for (tdrReal rRadius : a_rRadius) {
      // And points whose square has a vertex's x or y for its edge, or one off it.
      std::vector<stVector> a_stAt = a_stPoints;
      const int64_t llHalf = int64_t{rRadius} + C_rSquareMargin;
      const auto fn_lSat = [](int64_t ll) {
        return static_cast<tdrReal>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, ll)));
      };
      for (const stVector &v : stR.a_stVertices)
        for (int64_t llOff : {-1, 0, 1})
          for (int64_t llSide : {-llHalf, llHalf}) {
            a_stAt.push_back({fn_lSat(v.x + llSide + llOff), v.y, v.z + R(0.1)});
            a_stAt.push_back({v.x, fn_lSat(v.y + llSide + llOff), v.z + R(0.1)});
          }
      for (const stVector &stP : a_stAt) {
        stMeca stStart{};
        stStart.stOrientation.a_stRow[0] = {C_rOne, 0, 0};
        stStart.stOrientation.a_stRow[1] = {0, C_rOne, 0};
        stStart.stOrientation.a_stRow[2] = {0, 0, C_rOne};
        stStart.ax_stWheel[0].stContactPoint = stP;
        stStart.ax_stWheel[0].rRadius = rRadius;
        stStart.ax_stWheel[0].stContactSpeed = {R(1), -R(2), -R(0.5)};
        stR.stObj.p_stQuadBoxes = nullptr;
        const stOutcome stPlain = fn_stSearch(stStart, &stR.stSector);
        stR.stObj.p_stQuadBoxes = p_stBoxes;
        const stOutcome stFast = fn_stSearch(stStart, &stR.stSector);
        ASSERT_EQ(stFast.lResult, stPlain.lResult) << stP.x << " " << stP.y << " " << rRadius;
        ASSERT_EQ(std::memcmp(&stFast.stMecaAfter, &stPlain.stMecaAfter, sizeof(stMeca)), 0)
            << stP.x << " " << stP.y << " " << rRadius;
        ++a_lNbResults[stPlain.lResult < 0 ? 2 : stPlain.lResult];
      }
    }
  }
  // Every answer of the search was met.
  EXPECT_GT(a_lNbResults[0], 100);
  EXPECT_GT(a_lNbResults[1], 100);
  EXPECT_GT(a_lNbResults[2], 10);
}
