// Object preparation: degenerate faces, vertex normals, box and radius, the far-car
// object and the animated-texture step.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/maths.h"
#include "render/object_prep.h"
#include "sim/object3d.h"

namespace {

constexpr int32_t R(double d) { return (int32_t)(d * 65536.0); }

struct stPrepObject {
  std::vector<stVector> v_stV, v_stN;
  std::vector<stTriangle> v_stT;
  std::vector<stQuadrilatere> v_stQ;
  stObjet o{};
  stObjet *fn_p_stFinish() {
    v_stN.assign(v_stV.size(), stVector{7, 7, 7});
    o.Nb_Sommets = (int16_t)v_stV.size();
    o.Nb_Triangles = (int16_t)v_stT.size();
    o.Nb_Quadrilateres = (int16_t)v_stQ.size();
    o.P_Sommet = v_stV.data();
    o.P_Normale = v_stN.data();
    o.P_Triangle = v_stT.data();
    o.P_Quadrilatere = v_stQ.data();
    return &o;
  }
  void fn_vTriangle(int16_t a, int16_t b, int16_t c, uint8_t ucLit = C_ucFaceLit) {
    stTriangle t{};
    t.a_wVertex[0] = a, t.a_wVertex[1] = b, t.a_wVertex[2] = c;
    t.ucFlags2 = ucLit;
    v_stT.push_back(t);
  }
  void fn_vQuad(int16_t a, int16_t b, int16_t c, int16_t d, uint8_t ucLit = C_ucFaceLit) {
    stQuadrilatere q{};
    q.a_wVertex[0] = a, q.a_wVertex[1] = b, q.a_wVertex[2] = c, q.a_wVertex[3] = d;
    q.ucFlags2 = ucLit;
    v_stQ.push_back(q);
  }
};

TEST(ObjectPreparation, DegenerateFacesAreRemovedAndTheNextFaceIsExaminedInTheirPlace) {
  fn_vInitMathTables();
  stPrepObject p;
  p.v_stV = {{0, 0, 0},    {R(1), 0, 0}, {R(1), R(1), 0},    {0, R(1), 0}, {R(2), 0, 0},
             {R(3), 0, 0}, {R(4), 0, 0}, {R(5), R(5), R(5)}, {0, 0, R(1)}};
  // (5, 5, 7) twice in a row, then a good one; a collinear quadrilateral, a repeated
  // index, then a good quadrilateral.
  p.fn_vTriangle(5, 5, 7);
  p.fn_vTriangle(1, 1, 2);
  p.fn_vTriangle(0, 1, 2);
  p.fn_vQuad(0, 1, 4, 5);
  p.fn_vQuad(0, 1, 1, 2);
  p.fn_vQuad(0, 1, 2, 3);
  stObjet *o = p.fn_p_stFinish();
  fn_vRemoveDegenerateFaces(o);
  ASSERT_EQ(o->Nb_Triangles, 1);
  EXPECT_EQ(o->P_Triangle[0].a_wVertex[0], 0);
  EXPECT_NEAR(o->P_Triangle[0].stNormal.z, C_rOne, 2);
  ASSERT_EQ(o->Nb_Quadrilateres, 1);
  EXPECT_EQ(o->P_Quadrilatere[0].a_wVertex[3], 3);
  EXPECT_NEAR(o->P_Quadrilatere[0].stNormal.z, C_rOne, 2);
  // Vertex normals: the faces' normal where lit faces meet; (1, 0, 0) for a vertex of none.
  EXPECT_NEAR(o->P_Normale[0].z, C_rOne, 2);
  EXPECT_EQ(o->P_Normale[0].x, 0);
  const stVector stNone = {C_rOne, 0, 0};
  for (int v : {5, 6, 7, 8}) {
    EXPECT_EQ(o->P_Normale[v].x, stNone.x) << v;
    EXPECT_EQ(o->P_Normale[v].z, 0) << v;
  }
}

TEST(ObjectPreparation, AVertexOfUnlitFacesOnlyGetsTheDefaultNormal) {
  fn_vInitMathTables();
  stPrepObject p;
  p.v_stV = {{0, 0, 0}, {R(1), 0, 0}, {0, R(1), 0}, {0, 0, R(1)}};
  p.fn_vTriangle(0, 1, 2, 0);
  p.fn_vTriangle(0, 3, 1);
  stObjet *o = p.fn_p_stFinish();
  fn_vRemoveDegenerateFaces(o);
  ASSERT_EQ(o->Nb_Triangles, 2);
  // Vertex 2 lies only on the unlit face.
  EXPECT_EQ(o->P_Normale[2].x, C_rOne);
  EXPECT_EQ(o->P_Normale[2].y, 0);
  // Vertex 0 gets the lit face's normal only (its y), not the sum with the unlit one.
  EXPECT_EQ(o->P_Normale[0].z, 0);
  EXPECT_NE(o->P_Normale[0].y, 0);
}

TEST(ObjectPreparation, BoxStartValuesAndRadiusOfTheFarCarObject) {
  fn_vInitMathTables();
  stObjet stEmpty{};
  stVector stMin, stMax;
  fn_vComputeObjectBoundingBox(&stEmpty, &stMin, &stMax);
  EXPECT_EQ(stMin.x, 2147483647);
  EXPECT_EQ(stMax.z, -2147483647);

  fn_vCreateFarSpriteObject();
  ASSERT_NE(g_p_stFarSpriteObject, nullptr);
  const stObjet &f = *g_p_stFarSpriteObject;
  EXPECT_EQ(f.Nb_Sommets, 4);
  EXPECT_EQ(f.Nb_Triangles, 0);
  ASSERT_EQ(f.Nb_Quadrilateres, 1);
  EXPECT_EQ(f.P_Quadrilatere[0].ucRenderFlags, 32);
  // Half the diagonal of a 0 x 1.83 x 1.46 box: about 1.18.
  EXPECT_NEAR(f.Rayon / 65536.0, 1.17, 0.01);
  EXPECT_EQ(f.Position.x, 0);
  EXPECT_EQ(f.Matrice.a_stRow[1].y, C_rOne);
}

TEST(ObjectPreparation, AnimatedTexturesStepThroughTheirFramesAndLoop) {
  stFaceDesign a_stFrames[2] = {{0x111111, nullptr}, {0x222222, nullptr}};
  const stTextureAnimStep a_stSteps[2] = {{100, 0}, {200, 1}};
  const stTextureAnimSequence stSeq = {a_stSteps, a_stFrames, 300, 2, 2};
  stFaceDesign stTarget = {0x999999, nullptr};
  stTextureAnimation a{&stSeq, &stTarget, {0x999999, nullptr}, 0, 0, C_ucAnimPlaying, 0, C_ucAnimLoop};
  const uint32_t a_ulExpected[] = {0x999999, 0x999999, 0x111111, 0x111111, 0x222222, 0x111111};
  for (uint32_t ulColour : a_ulExpected) {
    EXPECT_EQ(stTarget.ulColour, ulColour);
    fn_vStepTextureAnimations(&a, 1, 60);
  }
  // Ending without loop: the step and time return to 0 and the state is the end state.
  a = {&stSeq, &stTarget, {0x999999, nullptr}, 0, 2, C_ucAnimPlaying, 0, 0};
  fn_vStepTextureAnimations(&a, 1, 400);
  EXPECT_EQ(a.ucState, 0);
  EXPECT_EQ(a.wStep, 0);
  EXPECT_EQ(a.lElapsed, 0);
}

} // namespace
