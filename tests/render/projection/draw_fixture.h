// Objects built in memory for the drawing tests, the board set-up, a capturing
// polygon callback and the board trace's triangles.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "platform/board.h"
#include "projection_fixture.h"
#include "render/polygon.h"
#include "render/tex_memory.h"
#include "sim/object3d.h"
#include "tests/support/test_folder.h"
#include "tests/support/texture_board.h"

// An stObjet with its arrays.
struct stTestObject {
  std::vector<stVector> v_stV, v_stN;
  std::vector<stQuadrilatere> v_stQ;
  std::vector<stTriangle> v_stT;
  std::deque<stFaceTexture> d_stTex; // stable addresses
  // Left empty, this becomes a null Liste_Des_I in fn_p_stFinish, so the lighting is computed at
  // draw time instead of read from bytes.
  std::vector<uint8_t> v_ucBaked;
  stObjet o{};

  // A textured face gets T_Des pointing into d_stTex and no colour; any other face gets ulColour
  // and its texture number is dropped. The design must therefore not outlive this object.
  stFaceDesign fn_stDesign(uint8_t ucShading, uint32_t ulColour, int16_t wTexture) {
    stFaceDesign st{};
    if (ucShading & C_ucShadeTexture) {
      d_stTex.push_back(stFaceTexture{wTexture, {{0, 0}, {256, 0}, {256, 256}, {0, 256}}});
      st.T_Des = &d_stTex.back();
    } else {
      st.ulColour = ulColour;
    }
    return st;
  }
  void fn_vQuad(int16_t a, int16_t b, int16_t c, int16_t d, stVector stNormal, uint8_t ucShading, uint32_t ulColour = 0,
                int16_t wTexture = 0, uint8_t ucFlags2 = 0) {
    stQuadrilatere q{};
    // The quadrilateral and its two halves, 012 and 023, share one normal, so a test should pass
    // four vertices in one plane.
    q.stNormal = q.stNormal012 = q.stNormal023 = stNormal;
    q.a_wVertex[0] = a;
    q.a_wVertex[1] = b;
    q.a_wVertex[2] = c;
    q.a_wVertex[3] = d;
    q.ucRenderFlags = ucShading;
    q.ucFlags2 = ucFlags2;
    q.ucContactFlags = C_ucFaceExists;
    q.Des_T = fn_stDesign(ucShading, ulColour, wTexture);
    v_stQ.push_back(q);
  }
  void fn_vTriangle(int16_t a, int16_t b, int16_t c, stVector stNormal, uint8_t ucShading, uint32_t ulColour = 0,
                    uint8_t ucFlags2 = 0) {
    stTriangle t{};
    t.stNormal = stNormal;
    t.a_wVertex[0] = a;
    t.a_wVertex[1] = b;
    t.a_wVertex[2] = c;
    t.ucRenderFlags = ucShading;
    t.ucFlags2 = ucFlags2;
    t.ucContactFlags = C_ucFaceExists;
    t.Des_T = fn_stDesign(ucShading, ulColour, 0);
    v_stT.push_back(t);
  }
  // Stores raw pointers into the vectors, so call it after the last vertex or face is added and
  // again after any resize. The result points at the member o: it dies with this object, and a
  // copy of this object would still point at the old arrays.
  stObjet *fn_p_stFinish(uint8_t ucType = 4) {
    o.Nb_Sommets = (int16_t)v_stV.size();
    o.Nb_Quadrilateres = (int16_t)v_stQ.size();
    o.Nb_Triangles = (int16_t)v_stT.size();
    o.Type = ucType;
    o.P_Sommet = v_stV.data();
    o.P_Normale = v_stN.empty() ? nullptr : v_stN.data();
    o.P_Quadrilatere = v_stQ.data();
    o.P_Triangle = v_stT.data();
    o.Liste_Des_I = v_ucBaked.empty() ? nullptr : v_ucBaked.data();
    // An all-zero first row means the test set no matrix. A matrix set before this call, such as a
    // half turn with first row (1, 0, 0), is kept.
    if (o.Matrice.a_stRow[0].x == 0 && o.Matrice.a_stRow[0].y == 0 && o.Matrice.a_stRow[0].z == 0)
      fn_vSetIdentityMatrix(&o.Matrice);
    return &o;
  }
};

// What the capturing callback saw.
struct stCapturedPolygon {
  std::vector<stPolyVertex> v_stV;
  uint8_t ucFlags;
  uint8_t ucClip;
};
inline std::vector<stCapturedPolygon> g_v_stCaptured;
// Copies the vertices, since the caller's array need not last beyond the call, and notes
// g_ucClipPolygon as it stands at that moment. DrawTest::SetUp empties the list.
inline int32_t TST_fn_lCapturePolygon(stPolyVertex *a_stV, int32_t lCount, uint8_t ucFlags) {
  g_v_stCaptured.push_back({std::vector<stPolyVertex>(a_stV, a_stV + lCount), ucFlags, g_ucClipPolygon});
  return 0;
}

struct stXY {
  float x, y;
  bool operator==(const stXY &o) const { return x == o.x && y == o.y; }
};
inline std::ostream &operator<<(std::ostream &os, const stXY &st) { return os << "(" << st.x << ", " << st.y << ")"; }
// The high 32 bits hold the bits of x as a float and the low 32 those of y: 0x3F80000040000000
// gives (1, 2). The bits are copied, not converted as numbers.
inline stXY TST_fn_stUnpack(int64_t ll) {
  const uint32_t ulX = (uint32_t)((uint64_t)ll >> 32), ulY = (uint32_t)ll;
  stXY st;
  std::memcpy(&st.x, &ulX, 4);
  std::memcpy(&st.y, &ulY, 4);
  return st;
}
// The board calls since the last trace clear.
inline std::vector<BRD_stTraceEntry> TST_fn_v_stTrace() {
  // Sized for a full trace first, then cut to the count that was copied.
  std::vector<BRD_stTraceEntry> v(BRD_C_ulTraceSize);
  v.resize(BRD_fn_ulTraceCopy(v.data(), v.size()));
  return v;
}
// The triangles drawn since the last trace clear, each as its three vertices.
inline std::vector<std::vector<stXY>> TST_fn_v_v_stTriangles() {
  std::vector<std::vector<stXY>> v_v;
  for (const BRD_stTraceEntry &e : TST_fn_v_stTrace())
    if (std::strcmp(e.szCall, "grDrawTriangle") == 0)
      v_v.push_back({TST_fn_stUnpack(e.a_llArgs[0]), TST_fn_stUnpack(e.a_llArgs[1]), TST_fn_stUnpack(e.a_llArgs[2])});
  return v_v;
}

class DrawTest : public ::testing::Test {
protected:
  // Death tests run in a freshly started process in this style, so threads already running here
  // cannot upset a forked child.
  static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  stTransform m_stCamera;
  void SetUp() override {
    BRD_fn_vSetThreadCount(1);
    TST_fn_vOpenTextureBoard();
    fn_vSetDefaultRenderState();
    TST_fn_vSetUpProjection();
    fn_vBuildIntensityTables();
    // Puts the real drawer back, whatever routine an earlier test left in this global.
    g_p_fn_lDrawPolygon = fn_lDrawPolygon;
    g_v_stCaptured.clear();
    m_stCamera = TST_fn_stIdentityCamera();
    // Comes last so that the board calls of the set-up do not show up in a test's trace.
    BRD_fn_vTraceClear();
  }
  // Transforms an object for the identity camera at the origin.
  void fn_vTransform(stObjet *p_stObj) {
    stTransform stT;
    fn_vComputeObjectToCamera(&p_stObj->Matrice, &p_stObj->Position, &m_stCamera, &stT);
    fn_vTransformObject(p_stObj->Nb_Sommets, p_stObj->P_Sommet, stT, C_lTransformAll);
  }
};
