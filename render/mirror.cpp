// Rear-view mirror.
#include "render/mirror.h"

#include <cmath>
#include <cstring>

#include "core/error.h"
#include "platform/board.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/fog.h"
#include "render/weather.h"
#include "render/tex_memory.h"
#include "render/transform.h"
#include "sim/carbank.h"
#include "sim/object3d.h"

// Keeps faces behind the camera as finished screen polygons and draws them into two mirror
// windows. The storing functions wrap a quad or triangle as a stMirrorFace, and fn_vStoreFace
// culls it, clips it at the near plane if needed and appends a record to the store.
// RVM_fn_vDrawStoredPolygons later walks the records in storing order, cuts each one at a vertical
// split line and draws the two pieces as fans. RVM_fn_vInitMirror has to run first, because both
// storing and drawing read g_stMirror.
stPolyVertex g_a_stRVMVertices[C_lNbVerticesToStore];
int32_t RVM_g_lNextVertexToStore = 0;
stMirrorState g_stMirror;

namespace {

constexpr const char *C_szStoreFull =
    "CORRUPTED  machines\\pc\\voodoo\\z9glrvm : (RVM_g_lNextVertexToStore>=C_lNbVerticesToStore)";
// 0xFF stands for no known mode, which makes the next fn_vSetCombine program the board.
uint8_t g_ucLastShading = 0xFF;

[[noreturn]] void fn_vStoreFull() { fn_vFatalErrorBox(C_szStoreFull); }

// One face as the store sees it.
struct stMirrorFace {
  int32_t lNb;
  // Borrowed from the object, like the normal. The struct only has to last for one fn_vStoreFace
  // call.
  const int16_t *a_wVertex;
  const stVector *p_stNormal;
  uint32_t ulColour;
  // May be null. The face is then stored without texture coordinates.
  const stFaceTexture *p_stTexture;
  uint8_t ucShading;
  uint8_t ucFlags2;
};

bool fn_bTextured(uint8_t uc) { return (uc & C_ucShadeTexture) != 0; }

// A texture number is widened with its sign, so the cast back to int32_t when drawing returns the
// same number: -1 travels as 0xFFFFFFFF and comes back as -1.
uint32_t fn_ulDesign(const stMirrorFace &f) {
  if (fn_bTextured(f.ucShading)) return f.p_stTexture ? (uint32_t)(int32_t)f.p_stTexture->wTexture : 0;
  return f.ulColour;
}

// The global vertex arrays must already hold this object's vertices as projected for the mirror,
// since they are read here by vertex number. A face wholly beyond the near plane is stored
// straight from its screen positions, and one that crosses the plane is clipped first.
void fn_vStoreFace(const stObjet *p_stObject, const int32_t *a_lIntensity, const stTransform *p_stCamera,
                   const stMirrorFace &f) {
  const int32_t lNb = f.lNb;
  // Depths behind the camera are negative, in 16.16. lNear counts vertices less than 100.0 behind,
  // and lBehind counts those not yet beyond the mirror's near plane. A face with depths -50.0 and
  // -120.0 still has a near vertex and is not dropped for distance.
  int32_t lNear = 0, lBehind = 0;
  for (int32_t k = 0; k < lNb; ++k) {
    const int32_t lZ = g_a_lVertexCamZ[f.a_wVertex[k]];
    if (lZ > C_lMirrorFarBehind) ++lNear;
    if (lZ > -g_lNearDistance) ++lBehind;
  }
  // Dropped when every vertex is too far away, or when none lies beyond the near plane.
  if (lNear == 0 || lBehind == lNb) return;
  const bool bTwoSided = (f.ucFlags2 & C_ucFaceTwoSided) != 0;
  const bool bTex = fn_bTextured(f.ucShading) && f.p_stTexture;
  const bool bShaded = (f.ucShading & C_ucShadeGouraud) != 0;
  const uint8_t ucFlags = (uint8_t)(f.ucShading | (f.ucFlags2 & 3));
  if (lBehind == 0) {
    const stScreenWindow &w = g_stMirror.stWindow;
    // Counts, for each window edge, the vertices on its inner side. A zero means the whole face
    // lies outside that edge. Counts of 4, 4, 2, 4 for a quad mean it crosses the top edge, so it
    // is kept with the clip flag set.
    int32_t a_lCount[4] = {0, 0, 0, 0};
    for (int32_t k = 0; k < lNb; ++k) {
      const int32_t v = f.a_wVertex[k];
      const float x = g_a_fVertexScreenX[v], y = g_a_fVertexScreenY[v];
      a_lCount[0] += x >= w.fLeft;
      a_lCount[1] += x <= w.fRight;
      a_lCount[2] += y >= w.fTop;
      a_lCount[3] += y <= w.fBottom;
    }
    for (int32_t c : a_lCount)
      if (c == 0) return;
    const int32_t lClip =
        (a_lCount[0] == lNb && a_lCount[1] == lNb && a_lCount[2] == lNb && a_lCount[3] == lNb) ? 0 : 1;
    stPolyVertex a_stP[3] = {};
    for (int k = 0; k < 3; ++k) {
      a_stP[k].x = g_a_fVertexScreenX[f.a_wVertex[k]];
      a_stP[k].y = g_a_fVertexScreenY[f.a_wVertex[k]];
    }
    // The first three vertices decide the facing, for quads too. A one-sided face needs a negative
    // area, so one with zero area is dropped as well.
    if (!(fn_fScreenArea(&a_stP[0], &a_stP[1], &a_stP[2]) < 0.0f) && !bTwoSided) return;
    // Room is tested for a whole record before anything is written. A triangle reserves all nine
    // slots too, so 9000 slots hold at most 1000 polygons.
    if (RVM_g_lNextVertexToStore + C_lMirrorRecordSlots > C_lNbVerticesToStore) fn_vStoreFull();
    stPolyVertex *a_stOut = &g_a_stRVMVertices[RVM_g_lNextVertexToStore];
    for (int32_t k = 0; k < lNb; ++k) {
      const int32_t v = f.a_wVertex[k];
      stPolyVertex &p = a_stOut[k];
      p = stPolyVertex{};
      p.x = g_a_fVertexScreenX[v];
      p.y = g_a_fVertexScreenY[v];
      p.oow = g_a_fVertexOow[v];
      if (bTex) {
        // Texture coordinates are stored multiplied by oow, because those products vary linearly
        // across the screen and can be interpolated there.
        p.sow = f.p_stTexture->a_fUV[k][0] * p.oow;
        p.tow = f.p_stTexture->a_fUV[k][1] * p.oow;
      }
      if (bShaded && a_lIntensity) p.lIntensity = a_lIntensity[v];
    }
    // The header reuses the camera fields of slot 0, which a projected polygon no longer needs. It
    // has to follow the loop, which resets each vertex before filling it.
    a_stOut[0].lCamZ = lNb;
    a_stOut[0].lCamX = ucFlags;
    a_stOut[0].lCamY = lClip;
    a_stOut[0].ulDesign = fn_ulDesign(f);
    RVM_g_lNextVertexToStore += C_lMirrorRecordSlots;
    return;
  }
  // Across the mirror's near plane.
  if (!bTwoSided) {
    // Screen positions cannot be relied on for vertices short of the near plane, so the facing is
    // tested in the object's own axes. The vector from the camera to vertex 0 is dotted with the
    // face normal, and a positive result means the face points away.
    stVector stD;
    fn_vWorldToCamera(&p_stCamera->stPosition, &p_stObject->Matrice, &p_stObject->Position, &stD);
    const stVector &v = p_stObject->P_Sommet[f.a_wVertex[0]];
    const stVector stP = {fn_lWrapAdd(v.x, stD.x), fn_lWrapAdd(v.y, stD.y), fn_lWrapAdd(v.z, stD.z)};
    if (fn_rDotProduct(f.p_stNormal, &stP) > 0) return;
  }
  stPolyVertex a_stIn[C_lNbPolygonVertices], a_stOut[C_lNbPolygonVertices];
  for (int32_t k = 0; k < lNb; ++k) {
    const int32_t v = f.a_wVertex[k];
    stPolyVertex &p = a_stIn[k];
    p = stPolyVertex{};
    p.x = g_a_fVertexScreenX[v];
    p.y = g_a_fVertexScreenY[v];
    p.oow = g_a_fVertexOow[v];
    p.lCamX = g_a_lVertexCamX[v];
    p.lCamY = g_a_lVertexCamY[v];
    // The sign is turned so that points behind the camera look as if in front to the shared
    // clipper: a depth of -5.0 goes in as 5.0.
    p.lCamZ = fn_lWrapNeg(g_a_lVertexCamZ[v]);
    if (bTex) {
      // The coordinates go in without the oow factor, because the clipper cuts edges in camera
      // space, where they are linear. The factor is applied after clipping, when each output
      // vertex has its own oow.
      p.sow = f.p_stTexture->a_fUV[k][0];
      p.tow = f.p_stTexture->a_fUV[k][1];
    }
    if (bShaded && a_lIntensity) p.lIntensity = a_lIntensity[v];
  }
  const int32_t lCount = RVM_fn_lClipPolygonNearPlane(lNb, a_stIn, a_stOut);
  if (lCount <= 2) return;
  if (bTex)
    for (int32_t k = 0; k < lCount; ++k) {
      a_stOut[k].sow *= a_stOut[k].oow;
      a_stOut[k].tow *= a_stOut[k].oow;
    }
  a_stOut[0].ulDesign = fn_ulDesign(f);
  // The clip flag is always set here, as the clipped outline has not been compared with the window
  // edges.
  RVM_fn_vStorePolygon(a_stOut, lCount, ucFlags, 1);
}

stMirrorFace fn_stQuad(const stQuadrilatere &q) {
  return {4, q.a_wVertex, &q.stNormal, q.Des_T.ulColour, q.Des_T.T_Des, q.ucRenderFlags, q.ucFlags2};
}
stMirrorFace fn_stTriangle(const stTriangle &t) {
  return {3, t.a_wVertex, &t.stNormal, t.Des_T.ulColour, t.Des_T.T_Des, t.ucRenderFlags, t.ucFlags2};
}

// Single-edge pass against x = split line; bKeepLeft keeps x <= split.
int32_t fn_lSplit(const stPolyVertex *a_stIn, int32_t lCount, stPolyVertex *a_stOut, bool bKeepLeft) {
  const float fSplit = g_stMirror.fSplit;
  // A vertex exactly on the line counts as left only, so the two passes never both claim it.
  auto fn_bIn = [&](const stPolyVertex &v) { return bKeepLeft ? v.x <= fSplit : v.x > fSplit; };
  int32_t lOut = 0;
  auto fn_vCut = [&](const stPolyVertex &o, const stPolyVertex &i) {
    // The two ends lie on different sides, so the divisor is not zero. From x = 60 to x = 40 with
    // the split at 46, g is 0.7, and a y going from 10 to 20 becomes 17.
    const float g = (fSplit - o.x) / (i.x - o.x);
    stPolyVertex n{};
    n.x = fSplit;
    n.y = o.y + (i.y - o.y) * g;
    n.oow = o.oow + (i.oow - o.oow) * g;
    n.sow = o.sow + (i.sow - o.sow) * g;
    n.tow = o.tow + (i.tow - o.tow) * g;
    n.lIntensity = o.lIntensity + (int32_t)std::lround((float)(i.lIntensity - o.lIntensity) * g);
    const double dBias = g_fSnapBias;
    n.x = (float)((n.x + dBias) - dBias);
    n.y = (float)((n.y + dBias) - dBias);
    if (lOut < C_lNbClipScratch) a_stOut[lOut++] = n;
  };
  // Each edge runs from the previous vertex to this one, and for k = 0 the previous one is the
  // last, which closes the polygon. A triangle with x at 40, 60 and 60, split at 46, gives 3
  // vertices on the left and 4 on the right.
  for (int32_t k = 0; k < lCount; ++k) {
    const stPolyVertex &p = a_stIn[k == 0 ? lCount - 1 : k - 1], &c = a_stIn[k];
    const bool bP = fn_bIn(p), bC = fn_bIn(c);
    if (!bP && bC) fn_vCut(p, c);
    // An edge that leaves the kept side is passed in reverse, so the cut always starts from the
    // outside vertex. Two faces that walk a shared edge in opposite directions thus get the same
    // cut point.
    if (bP != bC && bP) fn_vCut(c, p);
    if (bC && lOut < C_lNbClipScratch) a_stOut[lOut++] = c;
  }
  return lOut;
}

void fn_vDrawMirrorFan(stPolyVertex *a_stV, int32_t lCount, uint8_t ucFlags) {
  // The upper limit protects the fixed vertex array on the stack.
  if (lCount < 3 || lCount > C_lNbPolygonVertices) return;
  GrVertex a_stG[C_lNbPolygonVertices];
  for (int32_t i = 0; i < lCount; ++i) {
    // Intensity becomes grey and alpha only at drawing time, after the clips and the split have
    // interpolated it. Modes without Gouraud use the grey and alpha already in the vertex.
    if (ucFlags & C_ucShadeGouraud) {
      const stIntensityEntry &e = fn_stIntensityEntry(a_stV[i].lIntensity);
      a_stV[i].fGrey = e.fGrey;
      a_stV[i].fAlpha = e.fAlpha;
    }
    GrVertex &g = a_stG[i];
    // Clears the fields that are not set below, so the board never gets stack leftovers.
    std::memset(&g, 0, sizeof g);
    g.x = a_stV[i].x;
    g.y = a_stV[i].y;
    g.r = g.g = g.b = a_stV[i].fGrey;
    g.a = a_stV[i].fAlpha;
    g.oow = a_stV[i].oow;
    g.tmuvtx[0].sow = a_stV[i].sow;
    g.tmuvtx[0].tow = a_stV[i].tow;
    g.tmuvtx[0].oow = a_stV[i].oow;
  }
  // Every triangle shares vertex 0, which requires a convex outline. They go out last first: five
  // vertices give (0,3,4), (0,2,3), (0,1,2).
  for (int32_t k = lCount - 2; k >= 1; --k) grDrawTriangle(&a_stG[0], &a_stG[k], &a_stG[k + 1]);
}

// Programs the board only when the shading bits differ from the last call, so a change of the
// combine mode made elsewhere must be followed by RVM_fn_vForgetShadingMode.
void fn_vSetCombine(uint8_t ucFlags) {
  const uint8_t ucShade = ucFlags & C_ucShadeMask;
  if (ucShade == g_ucLastShading) return;
  g_ucLastShading = ucShade;
  // The combined mode contains both single bits, so it has to be tested before either of them. It
  // scales the texture by the iterated alpha and adds the iterated grey.
  if ((ucShade & C_ucShadeTexGouraud) == C_ucShadeTexGouraud)
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
  else if (ucShade & C_ucShadeTexture) guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
  else if (ucShade & C_ucShadeGouraud)
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_CONSTANT, FXFALSE);
  else guColorCombineFunction(GR_COLORCOMBINE_CCRGB);
}

} // namespace

void RVM_fn_vForgetShadingMode() { g_ucLastShading = 0xFF; }

void RVM_fn_vInitMirror() {
  const int32_t W = g_lScreenWidth, H = g_lScreenHeight;
  // With a 640x480 screen the left window covers columns 0 to 46 and rows 356 to 392, and the
  // right one columns 594 to 640, with the maximum excluded.
  g_stMirror.a_lLeftWindow[0] = 0;
  g_stMirror.a_lLeftWindow[1] = H - 124;
  g_stMirror.a_lLeftWindow[2] = 46;
  g_stMirror.a_lLeftWindow[3] = H - 88;
  g_stMirror.a_lRightWindow[0] = W - 46;
  g_stMirror.a_lRightWindow[1] = H - 124;
  g_stMirror.a_lRightWindow[2] = W;
  g_stMirror.a_lRightWindow[3] = H - 88;
  const int32_t a_lClip[4] = {0, 241, 639, 479}, a_lProj[4] = {0, 170, 639, 479};
  fn_vCreateViewport(C_lMirrorViewport, a_lClip, a_lProj, 1);
  fn_vSetFieldOfView(C_lDefaultFieldOfView, C_lMirrorViewport);
  // Both windows are projected as one picture 92 pixels wide, twice 46, at the left of the screen.
  // These calls replace the fixed rectangles given at creation.
  fn_vSetViewportProjection(C_lMirrorViewport, 0, H - 124, 91, H - 89);
  fn_vSetViewportClipping(C_lMirrorViewport, 0, H - 124, 91, H - 89);
  // Selecting the viewport loads its projection into the globals copied below, so it must come
  // after the set-up calls. The mirror viewport is still selected on return.
  fn_vSelectViewport(C_lMirrorViewport);
  g_stMirror.dCentreX = g_dCentreX;
  g_stMirror.dCentreY = g_dCentreY;
  g_stMirror.dNearScaleX = g_dNearScaleX;
  g_stMirror.dNearScaleY = g_dNearScaleY;
  g_stMirror.stWindow = g_stScreenWindow;
  g_dMirrorCentreX = g_dCentreX;
  g_dMirrorCentreY = g_dCentreY;
  // With its own copy of the tables, the mirror's projection stays available after another
  // viewport is selected.
  std::memcpy(g_a_fMirrorTableX, g_a_fProjectionTableX, sizeof g_a_fMirrorTableX);
  std::memcpy(g_a_fMirrorTableY, g_a_fProjectionTableY, sizeof g_a_fMirrorTableY);
  std::memcpy(g_a_fMirrorTableDepth, g_a_fProjectionTableDepth, sizeof g_a_fMirrorTableDepth);
  g_stMirror.fSplit = 46.0f;
  // Moves the right half from column 46 to the right window: at a width of 640 the shift is 548,
  // so 46 becomes 594 and 92 becomes 640.
  g_stMirror.fShift = (float)(W - 92);
  RVM_fn_vResetVertexStore();
}

// The intensities are indexed by object vertex, not by face corner. The array may be null, and
// Gouraud faces then keep intensity 0.
void RVM_fn_vStoreObjectQuads(const stObjet *p_stObject, const int32_t *a_lIntensity, const stTransform *p_stCamera) {
  for (int32_t i = 0; i < p_stObject->Nb_Quadrilateres; ++i) {
    const stQuadrilatere &q = p_stObject->P_Quadrilatere[i];
    if (q.ucContactFlags & C_ucFaceExists) fn_vStoreFace(p_stObject, a_lIntensity, p_stCamera, fn_stQuad(q));
  }
}

void RVM_fn_vStoreObjectTriangles(const stObjet *p_stObject, const int32_t *a_lIntensity,
                                  const stTransform *p_stCamera) {
  for (int32_t i = 0; i < p_stObject->Nb_Triangles; ++i) {
    const stTriangle &t = p_stObject->P_Triangle[i];
    if (t.ucContactFlags & C_ucFaceExists) fn_vStoreFace(p_stObject, a_lIntensity, p_stCamera, fn_stTriangle(t));
  }
}

// Draws shared geometry with a separate look: colour, texture and shading come from the
// appearance, while vertices, normal and ucFlags2 stay the object's. The smaller of the two counts
// bounds the loop, so neither array is overrun.
void RVM_fn_vStorePlacedQuads(const stObjet *p_stObject, const stDescText *p_stAppearance, const int32_t *a_lIntensity,
                              const stTransform *p_stCamera) {
  const int32_t lNb =
      p_stObject->Nb_Quadrilateres < p_stAppearance->lNbQuads ? p_stObject->Nb_Quadrilateres : p_stAppearance->lNbQuads;
  for (int32_t i = 0; i < lNb; ++i) {
    const stQuadrilatere &q = p_stObject->P_Quadrilatere[i];
    if (!(q.ucContactFlags & C_ucFaceExists)) continue;
    stMirrorFace f = fn_stQuad(q);
    f.ulColour = p_stAppearance->p_stQuadValue[i].ulColour;
    f.p_stTexture = p_stAppearance->p_stQuadValue[i].T_Des;
    f.ucShading = p_stAppearance->p_ucQuadFlags[i];
    fn_vStoreFace(p_stObject, a_lIntensity, p_stCamera, f);
  }
}

// Follows the same rule as the placed quads, using the appearance's triangle arrays.
void RVM_fn_vStorePlacedTriangles(const stObjet *p_stObject, const stDescText *p_stAppearance,
                                  const int32_t *a_lIntensity, const stTransform *p_stCamera) {
  const int32_t lNb =
      p_stObject->Nb_Triangles < p_stAppearance->lNbTriangles ? p_stObject->Nb_Triangles : p_stAppearance->lNbTriangles;
  for (int32_t i = 0; i < lNb; ++i) {
    const stTriangle &t = p_stObject->P_Triangle[i];
    if (!(t.ucContactFlags & C_ucFaceExists)) continue;
    stMirrorFace f = fn_stTriangle(t);
    f.ulColour = p_stAppearance->p_stTriangleValue[i].ulColour;
    f.p_stTexture = p_stAppearance->p_stTriangleValue[i].T_Des;
    f.ucShading = p_stAppearance->p_ucTriangleFlags[i];
    fn_vStoreFace(p_stObject, a_lIntensity, p_stCamera, f);
  }
}

// The shared clipper works from the global centre and near scale, which belong to whatever
// viewport is selected. They are swapped for the mirror's values around the call and then put
// back. The new vertex count is taken from g_lNbNearClippedVertices.
int32_t RVM_fn_lClipPolygonNearPlane(int32_t lCount, const stPolyVertex *a_stIn, stPolyVertex *a_stOut) {
  const double dCx = g_dCentreX, dCy = g_dCentreY, dSx = g_dNearScaleX, dSy = g_dNearScaleY;
  g_dCentreX = g_stMirror.dCentreX;
  g_dCentreY = g_stMirror.dCentreY;
  g_dNearScaleX = g_stMirror.dNearScaleX;
  g_dNearScaleY = g_stMirror.dNearScaleY;
  fn_lClipPolygonNearPlane(lCount, a_stIn, a_stOut);
  g_dCentreX = dCx;
  g_dCentreY = dCy;
  g_dNearScaleX = dSx;
  g_dNearScaleY = dSy;
  return g_lNbNearClippedVertices;
}

// A count outside 3 to 9 is ignored without an error. The caller must already have put the colour
// or texture in ulDesign of the first vertex, since the copy carries it into the header.
void RVM_fn_vStorePolygon(const stPolyVertex *a_stVertices, int32_t lCount, uint8_t ucFlags, int32_t lClip) {
  if (lCount < 3 || lCount > C_lMirrorRecordSlots) return;
  if (RVM_g_lNextVertexToStore + C_lMirrorRecordSlots > C_lNbVerticesToStore) fn_vStoreFull();
  stPolyVertex *a_stOut = &g_a_stRVMVertices[RVM_g_lNextVertexToStore];
  std::memcpy(a_stOut, a_stVertices, sizeof(stPolyVertex) * (size_t)lCount);
  a_stOut[0].lCamZ = lCount;
  a_stOut[0].lCamX = ucFlags;
  a_stOut[0].lCamY = lClip;
  RVM_g_lNextVertexToStore += C_lMirrorRecordSlots;
}

// A marker takes one slot and applies to the polygons stored after it, so it must be stored before
// them.
stPolyVertex *RVM_fn_p_stStorePalette(int32_t lPalette) {
  if (RVM_g_lNextVertexToStore + 1 > C_lNbVerticesToStore) fn_vStoreFull();
  stPolyVertex *p = &g_a_stRVMVertices[RVM_g_lNextVertexToStore++];
  *p = stPolyVertex{};
  // Polygon flags come from a byte and are never negative, so -1 cannot be mistaken for them.
  p->lCamX = -1;
  p->ulDesign = (uint32_t)lPalette;
  return p;
}

void RVM_fn_vCheckVertexStore() {
  if (RVM_g_lNextVertexToStore >= C_lNbVerticesToStore) fn_vStoreFull();
}

// A buffer clear is limited to the clip window, so each mirror is cleared under its own clip. The
// depth is set to the farthest value, and the full-screen clip is put in place at the end.
void RVM_fn_vClearMirror() {
  const int32_t *l = g_stMirror.a_lLeftWindow, *r = g_stMirror.a_lRightWindow;
  grClipWindow((FxU32)l[0], (FxU32)l[1], (FxU32)l[2], (FxU32)l[3]);
  grBufferClear(g_ulRainFogColour, 0, 0xFFFF);
  grClipWindow((FxU32)r[0], (FxU32)r[1], (FxU32)r[2], (FxU32)r[3]);
  grBufferClear(g_ulRainFogColour, 0, 0xFFFF);
  grClipWindow(0, 0, (FxU32)g_lScreenWidth, (FxU32)g_lScreenHeight);
}

int32_t RVM_fn_lSplitLeftMirror(const stPolyVertex *a_stIn, int32_t lCount, stPolyVertex *a_stOut) {
  return fn_lSplit(a_stIn, lCount, a_stOut, true);
}

int32_t RVM_fn_lSplitRightMirror(const stPolyVertex *a_stIn, int32_t lCount, stPolyVertex *a_stOut) {
  const int32_t lOut = fn_lSplit(a_stIn, lCount, a_stOut, false);
  // The shift follows the split, because the split line is given in unshifted columns.
  for (int32_t i = 0; i < lOut; ++i) a_stOut[i].x += g_stMirror.fShift;
  return lOut;
}

void RVM_fn_vDrawStoredPolygon() {
  static stPolyVertex s_a_stLeft[C_lNbClipScratch];
  for (int32_t lSlot = 0; lSlot < RVM_g_lNextVertexToStore;) {
    stPolyVertex *a_stRec = &g_a_stRVMVertices[lSlot];
    if (a_stRec[0].lCamX < 0) {
      fn_vSelectPalette((int32_t)(a_stRec[0].ulDesign & 0x00FFFFFF));
      ++lSlot;
      continue;
    }
    // Stepping past the record now lets each continue below move on to the next one.
    lSlot += C_lMirrorRecordSlots;
    // The header is read out before the window clip, which works in place and may overwrite slot
    // 0.
    int32_t lCount = a_stRec[0].lCamZ;
    const uint8_t ucFlags = (uint8_t)a_stRec[0].lCamX;
    const uint32_t ulDesign = a_stRec[0].ulDesign;
    if (lCount < 3 || lCount > C_lMirrorRecordSlots) continue;
    if (a_stRec[0].lCamY) {
      lCount = fn_lClipPolygonToWindow(a_stRec, lCount);
      if (lCount < 3) continue;
    }
    if (ucFlags & C_ucShadeTexture) {
      fn_vSelectTexture((int32_t)ulDesign);
    } else if (ucFlags & (C_ucShadeFlat | C_ucShadeGouraud)) {
      // A colour equal to the last one noted is not sent again.
      if (g_ulConstantColour != ulDesign) {
        g_ulConstantColour = ulDesign;
        grConstantColorValue(ulDesign);
      }
    }
    fn_vSetCombine(ucFlags);
    // Both splits read the same record, so each piece is written to a buffer of its own.
    const int32_t lLeft = RVM_fn_lSplitLeftMirror(a_stRec, lCount, s_a_stLeft);
    if (lLeft >= 3) fn_vDrawMirrorFan(s_a_stLeft, lLeft, ucFlags);
    const int32_t lRight = RVM_fn_lSplitRightMirror(a_stRec, lCount, g_a_stClipScratch);
    if (lRight >= 3) fn_vDrawMirrorFan(g_a_stClipScratch, lRight, ucFlags);
  }
}

void RVM_fn_vDrawStoredPolygons() {
  RVM_fn_vClearMirror();
  const stScreenWindow stSaved = g_stScreenWindow;
  // The window clip works on the global window, so the mirror's window takes its place while
  // drawing and the saved one returns afterwards.
  g_stScreenWindow = g_stMirror.stWindow;
  g_stScreenWindow.fRight += 1.0f;
  g_stScreenWindow.fBottom += 1.0f;
  RVM_fn_vForgetShadingMode();
  // The face drawers set the constant colour without noting it: start from none.
  g_ulConstantColour = 0xFFFFFFFFu;
  RVM_fn_vDrawStoredPolygon();
  g_stScreenWindow = stSaved;
  // Emptying the store here lets the next view start from slot 0. The old vertices stay in memory
  // but are no longer reached.
  RVM_fn_vResetVertexStore();
}

void RVM_fn_vResetVertexStore() { RVM_g_lNextVertexToStore = 0; }
