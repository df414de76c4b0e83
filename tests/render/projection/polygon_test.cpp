// Polygon drawing: the fan order and board calls of every face kind, culling, the
// near-plane and window clips against hand-worked vertices, the split drawer, the
// callbacks and the intensity tables.
#include "draw_fixture.h"

#include <cmath>

#include "render/palette.h"
#include "sim/carbank.h"

namespace {

// Builds small objects, vertex buffers or per-vertex work arrays by hand, runs a drawing, clipping
// or table function on them and compares the outcome with numbers worked out on paper. Object
// tests keep one order: build the faces, call fn_p_stFinish, call fn_vTransform to fill the work
// arrays, then draw. Two tests write those arrays themselves and leave the transform out. Results
// come back through the board trace or through polygons stored by a capturing callback. Callback,
// clip flag, current texture and trace are globals, so a test sets or clears what it depends on
// just before the call it measures.
const stVector C_stTowardCamera = {0, 0, -C_rOne};

// A quadrilateral at depth 5 facing the camera: P0 (-1, -1), P1 (1, -1), P2 (1, 1), P3 (-1, 1).
// Offsets 463.257 / 5 = 92.65 -> 93 pixels: P0 (413, 333), P1 (227, 333), P2 (227, 147), P3 (413, 147).
void fn_vFrontQuad(stTestObject &o, uint8_t ucShading, uint32_t ulColour = 0x112233, int16_t wTexture = 0) {
  // Taken in this order the first three corners have a negative screen area, so the quadrilateral
  // is drawn on the strength of its normal. Drawers that cull by area need the opposite winding.
  o.v_stV = {{-R(1), -R(1), R(5)}, {R(1), -R(1), R(5)}, {R(1), R(1), R(5)}, {-R(1), R(1), R(5)}};
  o.fn_vQuad(0, 1, 2, 3, C_stTowardCamera, ucShading, ulColour, wTexture);
}
// Both screen axes run against the camera axes: x -1 lands right of the centre at 320 + 93 = 413,
// and y -1 lands below it at 240 + 93 = 333.
const stXY P0{413, 333}, P1{227, 333}, P2{227, 147}, P3{413, 147};

using Polygons = DrawTest;

TEST_F(Polygons, FanOrderAndBoardCallsOfEveryFaceKind) {
  // Texture 0: RGB565; texture 1: palette indices, keyed on entry 9.
  std::vector<uint8_t> a_ucTex(8 * 8 * 2, 0x55);
  // One buffer serves both textures: 8 x 8 texels of two bytes need 128 bytes, and the palette
  // format reads one byte per texel.
  const int32_t lPlain = fn_lDownloadTexture(0, 0, 8, 8, 0, 8, 8, GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565,
                                             0, 0, a_ucTex.data());
  // The key argument packs the palette entry in the top byte and the colour below it, here
  // 0x09FF00FF. The keyed row further down expects the two parts back separately, as colour
  // 0xFF00FF and table range 9 to 9.
  const int32_t lKeyed = fn_lDownloadTexture(0, 0, 8, 8, 0, 8, 8, GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_P_8,
                                             C_ucTexChromaKey, 9u << 24 | 0xFF00FF, a_ucTex.data());
  // Arguments left out of a row are zero and are still compared, so {0x112233} also demands that
  // the other three traced arguments be 0.
  struct stCall {
    const char *szCall;
    int64_t a_ll[4];
  };
  // The shading values combine as bits: 96 is textured (64) plus gouraud (32). The alpha, darken
  // and grey rows list fewer calls or none, and since the trace length is checked too, an extra
  // state call from the drawer fails the row.
  struct stCase {
    const char *szKind;
    uint8_t ucShading;
    int32_t lTexture;
    tdpfnDrawPolygon p_fnCallback;
    std::vector<stCall> v_stCalls; // before the two triangles
  } a_stCases[] = {
      {"flat", 16, 0, fn_lDrawPolygon, {{"grConstantColorValue", {0x112233}}, {"guColorCombineFunction", {1}}}},
      {"gouraud", 32, 0, fn_lDrawPolygon, {{"grConstantColorValue", {0x112233}}, {"grColorCombine", {4, 3, 0, 2}}}},
      {"textured", 64, lPlain, fn_lDrawPolygon, {{"grTexSource", {0}}, {"guColorCombineFunction", {4}}}},
      {"textured gouraud", 96, lPlain, fn_lDrawPolygon, {{"grTexSource", {0}}, {"grColorCombine", {4, 3, 0, 1}}}},
      {"keyed",
       64,
       lKeyed,
       fn_lDrawPolygon,
       {{"grTexSource", {0}},
        {"grChromakeyMode", {1}},
        {"grChromakeyValue", {0xFF00FF}},
        {"grTexDownloadTablePartial", {0, GR_TEXTABLE_PALETTE, 9, 9}},
        {"guColorCombineFunction", {4}}}},
      {"alpha textured", 64, lPlain, fn_lDrawFaceAlphaPolygon, {{"grTexSource", {0}}}},
      {"alpha flat", 16, 0, fn_lDrawFaceAlphaPolygon, {{"grConstantColorValue", {0x112233}}}},
      {"darken gouraud", 32, 0, fn_lDrawDarkenPolygon, {}},
      {"grey alpha", 32, 0, fn_lDrawGreyAlphaPolygon, {}},
      {"constant alpha", 16, 0, fn_lDrawConstantAlphaPolygon, {}},
  };
  for (const stCase &c : a_stCases) {
    stTestObject o;
    fn_vFrontQuad(o, c.ucShading, 0x112233, (int16_t)c.lTexture);
    stObjet *p = o.fn_p_stFinish();
    fn_vTransform(p);
    // Forget the bound texture before each row. Successive rows share lPlain and each expects its
    // own grTexSource call, so a binding remembered from the row before must not count.
    g_lCurrentTexture = C_lNoTexture;
    // 256 lies outside the 0 to 255 range of an 8-bit palette index, so no entry counts as keyed
    // yet and the keyed row has to download entry 9.
    g_uwKeyedPaletteEntry = 256;
    g_p_fn_lDrawPolygon = c.p_fnCallback;
    const int32_t a_lIntensity[4] = {100, 200, 300, 400};
    BRD_fn_vTraceClear();
    fn_vDrawObjectQuads(p, a_lIntensity, &m_stCamera);
    EXPECT_EQ(g_ucClipPolygon, 0) << c.szKind;
    const std::vector<BRD_stTraceEntry> v_stTrace = TST_fn_v_stTrace();
    // An assertion rather than an expectation, because the loop below indexes the trace by the
    // expected calls and would run past the end of a shorter one.
    ASSERT_EQ(v_stTrace.size(), c.v_stCalls.size() + 2) << c.szKind;
    for (size_t i = 0; i < c.v_stCalls.size(); ++i) {
      EXPECT_STREQ(v_stTrace[i].szCall, c.v_stCalls[i].szCall) << c.szKind;
      if (std::strcmp(c.v_stCalls[i].szCall, "grTexSource") == 0) continue; // its address varies
      for (int k = 0; k < 4; ++k) EXPECT_EQ(v_stTrace[i].a_llArgs[k], c.v_stCalls[i].a_ll[k]) << c.szKind << " " << i;
    }
    // The last triangle of the fan first.
    const std::vector<std::vector<stXY>> v_v = TST_fn_v_v_stTriangles();
    ASSERT_EQ(v_v.size(), 2u) << c.szKind;
    // Both triangles share P0. For n vertices the fan holds n - 2 triangles, sent from the last to
    // the first.
    EXPECT_EQ(v_v[0], (std::vector<stXY>{P0, P2, P3})) << c.szKind;
    EXPECT_EQ(v_v[1], (std::vector<stXY>{P0, P1, P2})) << c.szKind;
  }
}

TEST_F(Polygons, CallbacksPutColourAndAlphaOnTheVertices) {
  // 77 and 33 differ from each other and from the table's 22 and 255, so each value read back
  // shows which source the callback took it from.
  g_fPolygonAlpha = 77.0f;
  g_fPolygonGreyLevel = 33.0f;
  struct stCase {
    tdpfnDrawPolygon p_fn;
    uint8_t ucFlags;
    // Intensity 600 is past the middle of the table: grey is (600 - 512) / 4 = 22 and alpha has
    // reached its ceiling of 255. A 0 here is the value the vertex was initialised with.
    float fGrey, fAlpha; // of a vertex with intensity 600: table (22, 255)
  } a_stCases[] = {{fn_lDrawPolygon, 32, 22, 255},
                   {fn_lDrawPolygon, 96, 22, 255},
                   {fn_lDrawPolygon, 64, 0, 0},
                   {fn_lDrawDarkenPolygon, 32, 22, 255},
                   {fn_lDrawDarkenPolygon, 16, 0, 0},
                   {fn_lDrawGreyAlphaPolygon, 32, 33, 255},
                   {fn_lDrawConstantAlphaPolygon, 32, 0, 77},
                   {fn_lDrawFaceAlphaPolygon, 16, 0, 77}};
  for (const stCase &c : a_stCases) {
    stPolyVertex a_stV[3] = {};
    const float a_fXY[3][2] = {{10, 10}, {10, 50}, {50, 50}};
    for (int i = 0; i < 3; ++i) {
      a_stV[i].x = a_fXY[i][0];
      a_stV[i].y = a_fXY[i][1];
      a_stV[i].oow = 1;
      a_stV[i].lIntensity = 600;
    }
    // With the flag down the callback does no window clipping, so vertex 1 of the array is still
    // the corner set above when its grey and alpha are read back.
    g_ucClipPolygon = 0;
    c.p_fn(a_stV, 3, c.ucFlags);
    EXPECT_EQ(a_stV[1].fGrey, c.fGrey);
    EXPECT_EQ(a_stV[1].fAlpha, c.fAlpha);
  }
  BRD_fn_vTraceClear();
  stPolyVertex a_stV[3] = {};
  EXPECT_EQ(fn_vDrawNothing(a_stV, 3, 16), 0);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 0u);
}

TEST_F(Polygons, CullingAndSkipping) {
  // Each row changes one reason for rejection. The far row puts P2 at (200, 200, 1001), which
  // projects to x = 320 - 463.257 * 200 / 1001 = 227, the same column as in the front
  // quadrilateral. The face therefore stays inside the window, and one distant vertex is shown not
  // to reject it, while four do.
  struct stCase {
    const char *szWhat;
    std::vector<stVector> v_stV;
    stVector stNormal;
    uint8_t ucFlags2;
    size_t ulTriangles;
  } a_stCases[] = {
      {"left of the window",
       {{R(10), -R(1), R(5)}, {R(12), -R(1), R(5)}, {R(12), R(1), R(5)}, {R(10), R(1), R(5)}},
       C_stTowardCamera,
       0,
       0},
      {"one vertex beyond the far distance",
       {{-R(1), -R(1), R(5)}, {R(1), -R(1), R(5)}, {R(200), R(200), R(1001)}, {-R(1), R(1), R(5)}},
       C_stTowardCamera,
       0,
       2},
      {"facing away",
       {{-R(1), -R(1), R(5)}, {R(1), -R(1), R(5)}, {R(1), R(1), R(5)}, {-R(1), R(1), R(5)}},
       {0, 0, C_rOne},
       0,
       0},
      {"two-sided, facing away",
       {{-R(1), -R(1), R(5)}, {R(1), -R(1), R(5)}, {R(1), R(1), R(5)}, {-R(1), R(1), R(5)}},
       {0, 0, C_rOne},
       C_ucFaceTwoSided,
       2},
      {"all behind",
       {{-R(1), -R(1), -R(5)}, {R(1), -R(1), -R(5)}, {R(1), R(1), -R(5)}, {-R(1), R(1), -R(5)}},
       C_stTowardCamera,
       0,
       0},
      {"all beyond the far distance",
       {{-R(1), -R(1), R(1200)}, {R(1), -R(1), R(1200)}, {R(1), R(1), R(1200)}, {-R(1), R(1), R(1200)}},
       C_stTowardCamera,
       0,
       0},
  };
  for (const stCase &c : a_stCases) {
    stTestObject o;
    o.v_stV = c.v_stV;
    o.fn_vQuad(0, 1, 2, 3, c.stNormal, C_ucShadeFlat, 0x808080, 0, c.ucFlags2);
    stObjet *p = o.fn_p_stFinish();
    fn_vTransform(p);
    BRD_fn_vTraceClear();
    fn_vDrawObjectQuads(p, nullptr, &m_stCamera);
    EXPECT_EQ(TST_fn_v_v_stTriangles().size(), c.ulTriangles) << c.szWhat;
  }
  // A face without its "exists" bit is never drawn.
  stTestObject o;
  fn_vFrontQuad(o, C_ucShadeFlat);
  o.v_stQ[0].ucContactFlags = 0;
  stObjet *p = o.fn_p_stFinish();
  fn_vTransform(p);
  BRD_fn_vTraceClear();
  fn_vDrawObjectQuads(p, nullptr, &m_stCamera);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 0u);
}

TEST_F(Polygons, NearPlaneClipOfHandWorkedPolygons) {
  // Viewport 0, near 1.0: a point (x, y) on the near plane is at 320 - 463.257 x, 240 - 461.578 y.
  auto fn_stV = [](double x, double y, double z, int32_t lI, float fS) {
    stPolyVertex v{};
    v.lCamX = R(x);
    v.lCamY = R(y);
    v.lCamZ = R(z);
    v.lIntensity = lI;
    v.sow = fS;
    v.x = 1000; // marks an input vertex copied as it was
    v.oow = 0.5f;
    return v;
  };
  // Rows with x 1000 are input vertices passed through unchanged; the others are made on the near
  // plane, where oow is 1 / 1.0.
  struct stOut {
    float x, y, oow;
    int32_t lCamX, lCamY, lIntensity;
    float fS;
  };
  // In the first case the edge from (0, 0, 2) to (2, 0, 0) meets z = 1 halfway: x = 1, intensity
  // (200 + 100) / 2 = 150, s = 5, screen x = 320 - 463.257 = -143. In the second the crossing lies
  // a third of the way from the hidden vertex, and 21846 is 65536 - 43690, one third in 16.16 with
  // the step truncated. A depth of 0.5 counts as behind, since the limit is the near plane and not
  // the camera.
  struct stCase {
    const char *szWhat;
    std::vector<stPolyVertex> v_stIn;
    std::vector<stOut> v_stOut;
  } a_stCases[] = {
      {"triangle, one vertex behind",
       {fn_stV(0, 0, 2, 200, 0), fn_stV(2, 0, 0, 100, 10), fn_stV(0, 2, 2, 200, 0)},
       {{1000, 0, 0.5f, 0, 0, 200, 0},
        {-143, 240, 1.0f, R(1), 0, 150, 5},
        {-143, -222, 1.0f, R(1), R(1), 150, 5},
        {1000, 0, 0.5f, 0, R(2), 200, 0}}},
      {"quadrilateral, one vertex behind",
       {fn_stV(-1, -1, 5, 0, 0), fn_stV(1, -1, 5, 0, 0), fn_stV(1, 1, -1, 0, 0), fn_stV(-1, 1, 5, 0, 0)},
       {{1000, 0, 0.5f, -R(1), -R(1), 0, 0},
        {1000, 0, 0.5f, R(1), -R(1), 0, 0},
        {-143, 86, 1.0f, R(1), 21846, 0, 0},
        {166, -222, 1.0f, 21846, R(1), 0, 0},
        {1000, 0, 0.5f, -R(1), R(1), 0, 0}}},
      {"all in front",
       {fn_stV(0, 0, 2, 1, 0), fn_stV(1, 0, 2, 2, 0), fn_stV(0, 1, 2, 3, 0)},
       {{1000, 0, 0.5f, 0, 0, 1, 0}, {1000, 0, 0.5f, R(1), 0, 2, 0}, {1000, 0, 0.5f, 0, R(1), 3, 0}}},
      {"all behind", {fn_stV(0, 0, 0.5, 1, 0), fn_stV(1, 0, 0, 2, 0), fn_stV(0, 1, -3, 3, 0)}, {}},
  };
  for (const stCase &c : a_stCases) {
    stPolyVertex a_stOut[C_lNbPolygonVertices];
    // The clipper reports its result twice, as a pointer just past the last vertex written and as
    // a count in a global. Both must agree, also when nothing is left and the pointer equals the
    // start of the buffer.
    const stPolyVertex *p_stEnd = fn_lClipPolygonNearPlane((int32_t)c.v_stIn.size(), c.v_stIn.data(), a_stOut);
    ASSERT_EQ(g_lNbNearClippedVertices, (int32_t)c.v_stOut.size()) << c.szWhat;
    EXPECT_EQ(p_stEnd, a_stOut + c.v_stOut.size());
    for (size_t i = 0; i < c.v_stOut.size(); ++i) {
      const stOut &e = c.v_stOut[i];
      const stPolyVertex &v = a_stOut[i];
      EXPECT_EQ(v.x, e.x) << c.szWhat << " vertex " << i;
      // Copied vertices are skipped because their y was never set to a meaningful value.
      if (e.x != 1000) { EXPECT_EQ(v.y, e.y) << c.szWhat << " vertex " << i; }
      EXPECT_EQ(v.oow, e.oow) << c.szWhat << " vertex " << i;
      EXPECT_EQ(v.lCamX, e.lCamX) << c.szWhat << " vertex " << i;
      EXPECT_EQ(v.lCamY, e.lCamY) << c.szWhat << " vertex " << i;
      EXPECT_EQ(v.lIntensity, e.lIntensity) << c.szWhat << " vertex " << i;
      EXPECT_FLOAT_EQ(v.sow, e.fS) << c.szWhat << " vertex " << i;
      // New vertices must lie exactly on the plane, with no rounding left in the depth. Inputs
      // carry oow 0.5, so this test picks out the new ones.
      if (e.oow == 1.0f) { EXPECT_EQ(v.lCamZ, C_rOne); }
    }
  }
}

TEST_F(Polygons, QuadCrossingTheNearPlaneBecomesAPentagonOfThreeTriangles) {
  stTestObject o;
  // P2 sits close to the axis so that both cut points stay on screen. Towards P1 the cut is at x =
  // 0.1 + 0.9 / 9 = 0.2, which is 320 - 93 = 227 in pixels; with P2 at (1, 1) it would fall at
  // -143.
  o.v_stV = {{-R(1), -R(1), R(5)}, {R(1), -R(1), R(5)}, {R(0.1), R(0.1), R(0.5)}, {-R(1), R(1), R(5)}};
  o.fn_vQuad(0, 1, 2, 3, C_stTowardCamera, C_ucShadeTexture, 0, 0);
  stObjet *p = o.fn_p_stFinish();
  fn_vTransform(p);
  g_p_fn_lDrawPolygon = TST_fn_lCapturePolygon;
  fn_vDrawObjectQuads(p, nullptr, &m_stCamera);
  ASSERT_EQ(g_v_stCaptured.size(), 1u);
  const stCapturedPolygon &c = g_v_stCaptured[0];
  ASSERT_EQ(c.v_stV.size(), 5u);
  // Cutting at the near plane raises the flag even though all five vertices turn out to lie inside
  // the window.
  EXPECT_EQ(c.ucClip, 1);
  EXPECT_EQ(c.v_stV[2].oow, 1.0f);
  EXPECT_EQ(c.v_stV[3].oow, 1.0f);
  // Texture coordinates: interpolated as plain s, t, then multiplied by oow. The vertex from
  // P2 (s 256) towards P1 (s 256) keeps 256; towards P3 (s 0) at g = 0.5/4.5 of the way.
  EXPECT_EQ(c.v_stV[0].sow, 0.0f);
  // P1 was not cut, so its s is scaled by the oow the transform stored for it. The cut vertices
  // have oow 1 and show their plain s.
  EXPECT_FLOAT_EQ(c.v_stV[1].sow, 256.0f * g_a_fVertexOow[1]);
  EXPECT_FLOAT_EQ(c.v_stV[2].sow, 256.0f);
  // The depth runs from 0.5 to 5 and reaches 1.0 after 0.5 of 4.5, one ninth of the way, so s
  // becomes 256 - 256 / 9 = 227.6.
  const float g = 0.5f / 4.5f;
  EXPECT_FLOAT_EQ(c.v_stV[3].sow, 256.0f + g * (0.0f - 256.0f));
  EXPECT_FLOAT_EQ(c.v_stV[3].tow, 256.0f);
  EXPECT_EQ(c.v_stV[0].ulDesign, 0u);
  // Through the default callback: one fan of three triangles, all on screen.
  g_p_fn_lDrawPolygon = fn_lDrawPolygon;
  BRD_fn_vTraceClear();
  fn_vDrawObjectQuads(p, nullptr, &m_stCamera);
  EXPECT_EQ(TST_fn_v_v_stTriangles().size(), 3u);
}

TEST_F(Polygons, WindowClip) {
  auto fn_stV = [](float x, float y, int32_t lI) {
    stPolyVertex v{};
    v.x = x;
    v.y = y;
    v.oow = 1;
    v.lIntensity = lI;
    return v;
  };
  // Across the left edge: (-50, 100), (100, 100), (100, 200).
  stPolyVertex a_stV[C_lNbPolygonVertices] = {fn_stV(-50, 100, 0), fn_stV(100, 100, 30), fn_stV(100, 200, 90)};
  // Clipping works in place and can lengthen the polygon, here from 3 to 4 vertices, which is why
  // the buffers have C_lNbPolygonVertices elements instead of just the input count.
  ASSERT_EQ(fn_lClipPolygonToWindow(a_stV, 3), 4);
  // Both edges from the outside vertex reach x = 0 after 50 / 150, a third of their length.
  // Towards (100, 200) that gives y 133 and intensity 90 / 3 = 30; towards (100, 100) it gives y
  // 100 and intensity 10.
  const float a_fExpect[4][2] = {{0, 133}, {0, 100}, {100, 100}, {100, 200}};
  const int32_t a_lIntensity[4] = {30, 10, 30, 90};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a_stV[i].x, a_fExpect[i][0]) << i;
    EXPECT_EQ(a_stV[i].y, a_fExpect[i][1]) << i;
    EXPECT_EQ(a_stV[i].lIntensity, a_lIntensity[i]) << i;
  }
  // Entirely above the top edge: nothing left.
  stPolyVertex a_stAbove[C_lNbPolygonVertices] = {fn_stV(10, -30, 0), fn_stV(100, -30, 0), fn_stV(100, -1, 0)};
  EXPECT_EQ(fn_lClipPolygonToWindow(a_stAbove, 3), 0);
  BRD_fn_vTraceClear();
  // The callback clips on its own when this flag is set, and must then cope with a polygon that
  // has no vertices left.
  g_ucClipPolygon = 1;
  fn_lDrawPolygon(a_stAbove, 3, 16);
  EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), 0u);
  // A corner cut from every side leaves a clipped quadrilateral in the caller's buffer.
  fn_vSelectViewport(3);
  // Each corner of this diamond lies beyond a different side of viewport 3: 0 above 108, 700 right
  // of 563, 500 below 379 and 0 left of 76. Each side replaces one corner with two points, so 4
  // vertices become 8.
  stPolyVertex a_stBig[C_lNbPolygonVertices] = {fn_stV(320, 0, 0), fn_stV(700, 244, 0), fn_stV(320, 500, 0),
                                                fn_stV(0, 244, 0)};
  const int32_t lCount = fn_lClipPolygonToWindow(a_stBig, 4);
  EXPECT_EQ(lCount, 8);
  for (int32_t i = 0; i < lCount; ++i) {
    EXPECT_GE(a_stBig[i].x, 76);
    EXPECT_LE(a_stBig[i].x, 563);
    EXPECT_GE(a_stBig[i].y, 108);
    EXPECT_LE(a_stBig[i].y, 379);
  }
}

TEST_F(Polygons, TrianglesCullBySignedScreenArea) {
  // Work arrays set by hand: vertices 0..2 all visible.
  auto fn_vSet = [](int i, float x, float y) {
    g_a_fVertexScreenX[i] = x;
    g_a_fVertexScreenY[i] = y;
    g_a_fVertexOow[i] = 0.5f;
    g_a_ulVertexClipCode[i] = C_ulClipVisible;
  };
  // The area is a cross product, twice the true area: the third row gives +10000. Culling goes by
  // the sign bit, because -0.0 < 0 is false and a plain comparison would draw the second row.
  struct stCase {
    float a_fXY[3][2];
    size_t ulTriangles;
  } a_stCases[] = {{{{10, 5}, {10, 10}, {10, 20}}, 1}, // area +0: drawn (degenerate)
                   {{{10, 20}, {10, 10}, {10, 5}}, 0}, // area -0: culled
                   {{{100, 100}, {100, 200}, {200, 200}}, 1},
                   {{{100, 100}, {200, 200}, {100, 200}}, 0}};
  for (const stCase &c : a_stCases) {
    for (int i = 0; i < 3; ++i) fn_vSet(i, c.a_fXY[i][0], c.a_fXY[i][1]);
    stTestObject o;
    // These positions only give the object its three vertices. fn_vTransform is not called, since
    // it would overwrite the screen coordinates set above.
    o.v_stV = {{0, 0, R(2)}, {0, 0, R(2)}, {0, 0, R(2)}};
    o.fn_vTriangle(0, 1, 2, C_stTowardCamera, C_ucShadeFlat, 0xFF);
    stObjet *p = o.fn_p_stFinish();
    BRD_fn_vTraceClear();
    fn_vDrawObjectTriangles(p, nullptr, &m_stCamera);
    EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), c.ulTriangles) << c.a_fXY[0][1];
    const stPolyVertex a{c.a_fXY[0][0], c.a_fXY[0][1], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const stPolyVertex b{c.a_fXY[1][0], c.a_fXY[1][1], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const stPolyVertex d{c.a_fXY[2][0], c.a_fXY[2][1], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::signbit(fn_fScreenArea(&a, &b, &d)), c.ulTriangles == 0);
  }
}

TEST_F(Polygons, SplitDrawerDropsAQuadWhoseFirstHalfFacesAway) {
  auto fn_vSet = [](int i, float x, float y, uint32_t ulCode) {
    g_a_fVertexScreenX[i] = x;
    g_a_fVertexScreenY[i] = y;
    g_a_fVertexOow[i] = 0.5f;
    g_a_ulVertexClipCode[i] = ulCode;
  };
  // The second half (P0, P2, P3) is the same in both rows and has a positive area, +60000. The
  // first row still draws nothing, so the sign of the first half decides for the whole
  // quadrilateral. In the second row the clipped half gains a vertex and becomes two triangles, 1
  // + 2 = 3.
  struct stCase {
    float a_fXY[4][2];
    size_t ulTriangles;
  } a_stCases[] = {
      // P3 right of the window: split; first half (P0, P1, P2) has area -10000.
      {{{100, 100}, {200, 100}, {200, 200}, {700, 100}}, 0},
      // First half +10000: one triangle; second half clipped at the right edge: two.
      {{{100, 100}, {100, 200}, {200, 200}, {700, 100}}, 3},
  };
  for (const stCase &c : a_stCases) {
    for (int i = 0; i < 3; ++i) fn_vSet(i, c.a_fXY[i][0], c.a_fXY[i][1], C_ulClipVisible);
    fn_vSet(3, c.a_fXY[3][0], c.a_fXY[3][1], 0x111101);
    stTestObject o;
    o.v_stV = {{0, 0, R(2)}, {0, 0, R(2)}, {0, 0, R(2)}, {0, 0, R(2)}};
    o.fn_vQuad(0, 1, 2, 3, C_stTowardCamera, C_ucShadeFlat, 0xFF);
    stObjet *p = o.fn_p_stFinish();
    BRD_fn_vTraceClear();
    fn_vDrawObjectQuadsAlt(p, nullptr, &m_stCamera);
    EXPECT_EQ(BRD_fn_ulTraceCount("grDrawTriangle"), c.ulTriangles);
  }
  // All four in front and inside: the whole quadrilateral, unclipped, two triangles.
  stTestObject o;
  // The first half of this one is also negative on screen, yet it is drawn: the area test applies
  // to split quadrilaterals, not to one that lies wholly inside.
  fn_vFrontQuad(o, C_ucShadeFlat);
  stObjet *p = o.fn_p_stFinish();
  fn_vTransform(p);
  BRD_fn_vTraceClear();
  fn_vDrawObjectQuadsAlt(p, nullptr, &m_stCamera);
  EXPECT_EQ(g_ucClipPolygon, 0);
  EXPECT_EQ(TST_fn_v_v_stTriangles(), (std::vector<std::vector<stXY>>{{P0, P2, P3}, {P0, P1, P2}}));
}

TEST_F(Polygons, PlacedFacesTakeTheAppearanceRecord) {
  stTestObject o;
  o.v_stV = {{-R(1), -R(1), R(5)}, {R(1), -R(1), R(5)}, {R(1), R(1), R(5)}, {-R(1), R(1), R(5)}};
  // (P0, P3, P2) has a positive screen area: the placed quadrilateral is drawn.
  o.fn_vQuad(0, 3, 2, 1, C_stTowardCamera, C_ucShadeFlat, 0x112233);
  // Same normal as the quadrilateral but the opposite winding, so of the two faces just this one
  // is culled.
  o.fn_vTriangle(0, 1, 2, C_stTowardCamera, C_ucShadeFlat, 0x112233);
  stObjet *p = o.fn_p_stFinish();
  fn_vTransform(p);
  // Colours and shading differ from those stored in the object (0x112233, flat), so the captured
  // polygon shows which were used. The record holds pointers to these locals, which must outlive
  // the draw calls.
  stFaceDesign stQuadLook{0x445566, nullptr}, stTriLook{0x778899, nullptr};
  uint8_t ucQuadFlags = C_ucShadeGouraud, ucTriFlags = C_ucShadeFlat;
  stDescText stLook{1, 1, &stTriLook, &stQuadLook, &ucTriFlags, &ucQuadFlags};
  g_p_fn_lDrawPolygon = TST_fn_lCapturePolygon;
  fn_vDrawPlacedQuads(p, &stLook, nullptr, &m_stCamera);
  // P0 (413, 333), P1 (227, 333), P2 (227, 147): area < 0 on screen, so this triangle is culled.
  fn_vDrawPlacedTriangles(p, &stLook, nullptr, &m_stCamera);
  ASSERT_EQ(g_v_stCaptured.size(), 1u);
  EXPECT_EQ(g_v_stCaptured[0].v_stV[0].ulDesign, 0x445566u);
  EXPECT_EQ(g_v_stCaptured[0].ucFlags, C_ucShadeGouraud);
  // An appearance record listing fewer faces than the object draws only those.
  stLook.lNbQuads = 0;
  // Captured polygons accumulate, so the one from the first pass has to go before checking that
  // nothing is added.
  g_v_stCaptured.clear();
  fn_vDrawPlacedQuads(p, &stLook, nullptr, &m_stCamera);
  EXPECT_TRUE(g_v_stCaptured.empty());
}

TEST_F(Polygons, IntensityTables) {
  // In the clear table alpha is index / 2 up to 511, then stays at 255 while grey rises as (index
  // - 512) / 4: 1023 gives 127.75. In the overcast table alpha is 240 * index / (index + 128), so
  // 128 gives 120, and grey is 0 in the rows tried.
  struct stCase {
    int32_t lIndex;
    float fGrey, fAlpha, fOvercastAlpha;
  } a_stCases[] = {{0, 0, 0, 0},
                   {1, 0, 0.5f, (float)(240.0 / 129)},
                   {128, 0, 64, 120},
                   {511, 0, 255.5f, (float)(240.0 * 511 / 639)},
                   {512, 0, 255, (float)(240.0 * 512 / 640)},
                   {1023, 127.75f, 255, (float)(240.0 * 1023 / 1151)}};
  for (const stCase &c : a_stCases) {
    EXPECT_EQ(g_a_stIntensityClear[c.lIndex].fGrey, c.fGrey) << c.lIndex;
    EXPECT_EQ(g_a_stIntensityClear[c.lIndex].fAlpha, c.fAlpha) << c.lIndex;
    EXPECT_EQ(g_a_stIntensityOvercast[c.lIndex].fGrey, 0.0f) << c.lIndex;
    EXPECT_EQ(g_a_stIntensityOvercast[c.lIndex].fAlpha, c.fOvercastAlpha) << c.lIndex;
  }
  // Indices beyond the table (a baked byte of 255 gives 2040) read its last entry.
  EXPECT_EQ(&fn_stIntensityEntry(2040), &g_a_stIntensityTable[1023]);
  // The index is held at the lower end too; otherwise -3 would read memory before the table.
  // Comparing addresses proves which entry was chosen, where equal values would not.
  EXPECT_EQ(&fn_stIntensityEntry(-3), &g_a_stIntensityTable[0]);
}

} // namespace
