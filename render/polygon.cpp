// Polygon drawing: face drawers, clips and the polygon-draw callbacks.
#include "render/polygon.h"

#include <cmath>
#include <cstring>

#include "platform/board.h"
#include "render/tex_memory.h"
#include "render/transform.h"
#include "render/viewport.h"
#include "sim/carbank.h"
#include "sim/object3d.h"

// Draws an object's faces as polygons on the board. A face drawer walks the face records, uses
// summed vertex clip codes to reject, accept or clip each face, culls back faces and fills polygon
// vertices from the per-vertex work arrays, which must already hold this object's vertices. Faces
// crossing the near plane are clipped in camera space first. The polygon then goes through this
// pointer to the current callback, which clips it to the window if g_ucClipPolygon is set, turns
// intensities into colour and draws a triangle fan. The clip flag, near-clip count and scratch
// array are shared globals, so one polygon is handled at a time.
tdpfnDrawPolygon g_p_fn_lDrawPolygon = fn_lDrawPolygon;
// The drawers write this before each callback call: 1 makes the callback clip to the screen
// window, 0 says every vertex is already inside it.
uint8_t g_ucClipPolygon = 0;
// Second result of fn_lClipPolygonNearPlane, valid until its next call; fn_vDrawNearFace takes its
// vertex count from here.
int32_t g_lNbNearClippedVertices = 0;
float g_fPolygonAlpha = 255.0f;
float g_fPolygonGreyLevel = 0.0f;
uint32_t g_ulConstantColour = 0;
stIntensityEntry g_a_stIntensityClear[C_lNbIntensities];
stIntensityEntry g_a_stIntensityOvercast[C_lNbIntensities];
// The table that lookups read. It starts as a copy of the clear table, so a change to the clear or
// overcast table has no effect until it is copied here.
stIntensityEntry g_a_stIntensityTable[C_lNbIntensities];
stPolyVertex g_a_stClipScratch[C_lNbClipScratch];

// Must run before any shaded polygon is drawn, because until then every entry is zero.
void fn_vBuildIntensityTables() {
  for (int32_t i = 0; i < C_lNbIntensities; ++i) {
    // The lower half darkens and the upper half whitens: alpha scales the face colour and grey is
    // added to it. Index 256 gives grey 0, alpha 128, about half brightness; 512 gives the plain
    // colour; 712 gives grey 50 at alpha 255.
    g_a_stIntensityClear[i] =
        i < 512 ? stIntensityEntry{0.0f, (float)(i * 0.5)} : stIntensityEntry{(float)((i - 512) * 0.25), 255.0f};
    // A curve that rises fast and then flattens: index 128 gives 240 * 128 / 256 = 120, index 384
    // gives 180 and index 1023 about 213.
    const double dF = 240.0 * i / (i + 128.0);
    g_a_stIntensityOvercast[i] =
        dF > 255.0 ? stIntensityEntry{(float)(dF - 255.0), 255.0f} : stIntensityEntry{0.0f, (float)dF};
  }
  std::memcpy(g_a_stIntensityTable, g_a_stIntensityClear, sizeof g_a_stIntensityTable);
}

const stIntensityEntry &fn_stIntensityEntry(int32_t lIndex) {
  // Mend: indices come from baked bytes and lighting sums; clamp them to the table.
  if (lIndex < 0) lIndex = 0;
  if (lIndex >= C_lNbIntensities) lIndex = C_lNbIntensities - 1;
  return g_a_stIntensityTable[lIndex];
}

// Cross product of the edges from P1 to P0 and to P2, which is twice the signed area. For (0,0),
// (10,0), (10,10) it gives -10 * 10 - 0 = -100, so that winding is culled; the reverse winding
// gives +100. Callers test the sign bit, so -0.0 counts as negative too.
float fn_fScreenArea(const stPolyVertex *p0, const stPolyVertex *p1, const stPolyVertex *p2) {
  const float fA = (p0->x - p1->x) * (p2->y - p1->y);
  const float fB = (p2->x - p1->x) * (p0->y - p1->y);
  return fA - fB;
}

// ---- clips ----

stPolyVertex *fn_lClipPolygonNearPlane(int32_t lCount, const stPolyVertex *a_stIn, stPolyVertex *a_stOut) {
  // Vertices exactly at the near distance count as inside. The output array is not bounds-checked,
  // so it needs room for the added vertices, and it must not overlap the input.
  const int32_t lNear = g_lNearDistance;
  int32_t lOut = 0;
  auto fn_vIntersect = [&](const stPolyVertex &o, const stPolyVertex &i) {
    // o is the outside vertex and i the inside one, whichever way the edge runs, so two faces
    // sharing an edge get the same cut point. The depths differ by at least 1, so the divisor is
    // not zero. With near 100, o at 50 and i at 150, g is 50 / 100 = 0.5. The 64-bit differences
    // keep far-apart coordinates from overflowing.
    const float g = (float)((double)(lNear - (int64_t)o.lCamZ) / (double)((int64_t)i.lCamZ - o.lCamZ));
    stPolyVertex &n = a_stOut[lOut++];
    n = o;
    n.lCamZ = lNear;
    // At the near plane near distance / depth is exactly 1, so the projection below needs no
    // division by depth.
    n.oow = 1.0f;
    n.lCamX = (int32_t)(o.lCamX + (int64_t)((double)((int64_t)i.lCamX - o.lCamX) * g));
    n.lCamY = (int32_t)(o.lCamY + (int64_t)((double)((int64_t)i.lCamY - o.lCamY) * g));
    n.lIntensity = (int32_t)(o.lIntensity + (int64_t)((double)((int64_t)i.lIntensity - o.lIntensity) * g));
    // s and t are still plain here, so they vary linearly along the camera-space edge; the caller
    // multiplies them by oow after the clip.
    n.sow = o.sow + g * (i.sow - o.sow);
    n.tow = o.tow + g * (i.tow - o.tow);
    const double dBias = g_fSnapBias;
    n.x = (float)(g_dCentreX - n.lCamX * g_dNearScaleX - dBias);
    n.y = (float)(g_dCentreY - n.lCamY * g_dNearScaleY - dBias);
  };
  // Walks the edges from previous to current vertex, starting with the last-to-first edge. An
  // entering edge gives the cut point and then the vertex, a leaving edge only the cut point, so
  // the winding is kept. The first output vertex need not be the first input vertex.
  for (int32_t k = 0; k < lCount; ++k) {
    const stPolyVertex &stPrev = a_stIn[k == 0 ? lCount - 1 : k - 1];
    const stPolyVertex &stCur = a_stIn[k];
    const bool bPrevIn = stPrev.lCamZ >= lNear, bCurIn = stCur.lCamZ >= lNear;
    if (!bPrevIn && bCurIn) {
      fn_vIntersect(stPrev, stCur);
      a_stOut[lOut++] = stCur;
    } else if (bPrevIn && !bCurIn) {
      fn_vIntersect(stCur, stPrev);
    } else if (bPrevIn && bCurIn) {
      a_stOut[lOut++] = stCur;
    }
  }
  g_lNbNearClippedVertices = lOut;
  return a_stOut + lOut;
}

namespace {

// One pass of the window clip against one side; returns the output count.
template <class FnCoord>
int32_t fn_lClipPass(const stPolyVertex *a_stIn, int32_t lCount, stPolyVertex *a_stOut, int32_t lRoom, float fBound,
                     bool bKeepAbove, FnCoord fn_fCoord) {
  int32_t lOut = 0;
  auto fn_bInside = [&](const stPolyVertex &v) { return bKeepAbove ? fn_fCoord(v) >= fBound : fn_fCoord(v) <= fBound; };
  auto fn_vEmit = [&](const stPolyVertex &v) {
    // Vertices beyond the room are dropped, so the count returned never exceeds the buffer.
    if (lOut < lRoom) a_stOut[lOut++] = v;
  };
  auto fn_vIntersect = [&](const stPolyVertex &o, const stPolyVertex &i) {
    // One end is inside and the other strictly outside, so their coordinates differ and the
    // divisor is not zero.
    const float g = (fBound - fn_fCoord(o)) / (fn_fCoord(i) - fn_fCoord(o));
    stPolyVertex n{};
    n.x = o.x + (i.x - o.x) * g;
    n.y = o.y + (i.y - o.y) * g;
    // oow, sow and tow are linear in screen space once divided by depth, so plain interpolation
    // keeps the texture in perspective.
    n.oow = o.oow + (i.oow - o.oow) * g;
    n.sow = o.sow + (i.sow - o.sow) * g;
    n.tow = o.tow + (i.tow - o.tow) * g;
    // Rounds to the nearest index: from 100 to 201 at g = 0.5 the step 50.5 becomes 51, giving
    // 151.
    n.lIntensity = o.lIntensity + (int32_t)std::lround((float)(i.lIntensity - o.lIntensity) * g);
    const double dBias = g_fSnapBias;
    // Adding and subtracting the bias in double drops the bits that do not fit beside it, which
    // snaps a cut point to a grid set by the size of g_fSnapBias.
    n.x = (float)((n.x + dBias) - dBias);
    n.y = (float)((n.y + dBias) - dBias);
    fn_vEmit(n);
  };
  for (int32_t k = 0; k < lCount; ++k) {
    const stPolyVertex &stPrev = a_stIn[k == 0 ? lCount - 1 : k - 1];
    const stPolyVertex &stCur = a_stIn[k];
    const bool bPrevIn = fn_bInside(stPrev), bCurIn = fn_bInside(stCur);
    if (!bPrevIn && bCurIn) {
      fn_vIntersect(stPrev, stCur);
      fn_vEmit(stCur);
    } else if (bPrevIn && !bCurIn) {
      fn_vIntersect(stCur, stPrev);
    } else if (bPrevIn && bCurIn) {
      fn_vEmit(stCur);
    }
  }
  return lOut;
}

float fn_fX(const stPolyVertex &v) { return v.x; }
float fn_fY(const stPolyVertex &v) { return v.y; }

} // namespace

// Clips in place against top, bottom, left and right, returning the new count or 0 when fewer than
// two vertices survive a pass. The passes alternate between the caller's buffer and the shared
// scratch array; with four passes the result ends in the caller's buffer. a_stVertices must have
// room for C_lNbPolygonVertices entries, not just lCount.
int32_t fn_lClipPolygonToWindow(stPolyVertex *a_stVertices, int32_t lCount) {
  const stScreenWindow &w = g_stScreenWindow;
  // Each pass adds at most one vertex; the caller's buffer holds a clipped quadrilateral.
  const int32_t lRoom = C_lNbPolygonVertices;
  lCount = fn_lClipPass(a_stVertices, lCount, g_a_stClipScratch, C_lNbClipScratch, w.fTop, true, fn_fY);
  if (lCount < 2) return 0;
  lCount = fn_lClipPass(g_a_stClipScratch, lCount, a_stVertices, lRoom, w.fBottom, false, fn_fY);
  if (lCount < 2) return 0;
  lCount = fn_lClipPass(a_stVertices, lCount, g_a_stClipScratch, C_lNbClipScratch, w.fLeft, true, fn_fX);
  if (lCount < 2) return 0;
  lCount = fn_lClipPass(g_a_stClipScratch, lCount, a_stVertices, lRoom, w.fRight, false, fn_fX);
  if (lCount < 2) return 0;
  return lCount;
}

// ---- callbacks ----

namespace {

void fn_vToBoard(const stPolyVertex &p, GrVertex *p_stV) {
  // Clears the board fields that are not set below, so no stack contents reach the board.
  std::memset(p_stV, 0, sizeof *p_stV);
  p_stV->x = p.x;
  p_stV->y = p.y;
  p_stV->r = p_stV->g = p_stV->b = p.fGrey;
  p_stV->a = p.fAlpha;
  p_stV->oow = p.oow;
  p_stV->tmuvtx[0].sow = p.sow;
  p_stV->tmuvtx[0].tow = p.tow;
  p_stV->tmuvtx[0].oow = p.oow;
}

// The fan: the last triangle first, (P0, P1, P2) last.
void fn_vDrawFan(const stPolyVertex *a_stVertices, int32_t lCount) {
  // The upper bound protects the fixed array below. The fan around vertex 0 covers the polygon
  // correctly only when it is convex.
  if (lCount < 3 || lCount > C_lNbPolygonVertices) return;
  GrVertex a_stV[C_lNbPolygonVertices];
  for (int32_t i = 0; i < lCount; ++i) fn_vToBoard(a_stVertices[i], &a_stV[i]);
  for (int32_t k = lCount - 2; k >= 1; --k) grDrawTriangle(&a_stV[0], &a_stV[k], &a_stV[k + 1]);
}

// Must run after the window clip: the clip interpolates lIntensity but leaves fGrey and fAlpha of
// its new vertices at 0.
void fn_vIntensityToColour(stPolyVertex *a_stVertices, int32_t lCount) {
  for (int32_t i = 0; i < lCount; ++i) {
    const stIntensityEntry &e = fn_stIntensityEntry(a_stVertices[i].lIntensity);
    a_stVertices[i].fGrey = e.fGrey;
    a_stVertices[i].fAlpha = e.fAlpha;
  }
}

// Step 2 of every callback; false when nothing is left to draw.
bool fn_bClipForCallback(stPolyVertex *a_stVertices, int32_t *p_lCount) {
  // Checked before clipping because the buffers hold at most C_lNbPolygonVertices. The clip itself
  // may return 2, which the last test rejects as no polygon.
  if (*p_lCount > C_lNbPolygonVertices) return false;
  if (g_ucClipPolygon) *p_lCount = fn_lClipPolygonToWindow(a_stVertices, *p_lCount);
  return *p_lCount >= 3;
}

} // namespace

int32_t fn_lDrawPolygon(stPolyVertex *a_stVertices, int32_t lCount, uint8_t ucFlags) {
  // Read before the clip, which can replace vertex 0 with a new vertex whose ulDesign is 0.
  const uint32_t ulDesign = a_stVertices[0].ulDesign;
  if (!fn_bClipForCallback(a_stVertices, &lCount)) return 0;
  // Only the shading keyword chooses the colour state; other flag bits are masked off. An unknown
  // keyword leaves the board's current state in place and still draws.
  switch (ucFlags & C_ucShadeMask) {
  case C_ucShadeFlat:
    grConstantColorValue(ulDesign);
    guColorCombineFunction(GR_COLORCOMBINE_CCRGB);
    break;
  case C_ucShadeGouraud:
    grConstantColorValue(ulDesign);
    fn_vIntensityToColour(a_stVertices, lCount);
    // Computes colour * alpha + grey: the constant colour is scaled by the vertex alpha and the
    // vertex grey is added. The textured case below does the same with the texel as the colour.
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    break;
  case C_ucShadeTexture:
    fn_vSelectTexture((int32_t)ulDesign);
    guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
    break;
  case C_ucShadeTexGouraud:
    fn_vSelectTexture((int32_t)ulDesign);
    fn_vIntensityToColour(a_stVertices, lCount);
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    break;
  default: break;
  }
  fn_vDrawFan(a_stVertices, lCount);
  return 0;
}

// Sets neither colour, texture nor combine state, so the board must be set up before the faces are
// drawn.
int32_t fn_lDrawDarkenPolygon(stPolyVertex *a_stVertices, int32_t lCount, uint8_t ucFlags) {
  if (!fn_bClipForCallback(a_stVertices, &lCount)) return 0;
  // Tests one bit, so it holds for both plain (32) and textured (96) Gouraud faces. Other faces
  // keep the grey and alpha of 0 from the fill.
  if (ucFlags & C_ucShadeGouraud) fn_vIntensityToColour(a_stVertices, lCount);
  fn_vDrawFan(a_stVertices, lCount);
  return 0;
}

int32_t fn_lDrawGreyAlphaPolygon(stPolyVertex *a_stVertices, int32_t lCount, uint8_t ucFlags) {
  if (!fn_bClipForCallback(a_stVertices, &lCount)) return 0;
  if (ucFlags & C_ucShadeGouraud)
    for (int32_t i = 0; i < lCount; ++i) {
      // Grey is one level for the whole polygon; only alpha follows the vertex's intensity.
      a_stVertices[i].fGrey = g_fPolygonGreyLevel;
      a_stVertices[i].fAlpha = fn_stIntensityEntry(a_stVertices[i].lIntensity).fAlpha;
    }
  fn_vDrawFan(a_stVertices, lCount);
  return 0;
}

int32_t fn_lDrawConstantAlphaPolygon(stPolyVertex *a_stVertices, int32_t lCount, uint8_t) {
  if (!fn_bClipForCallback(a_stVertices, &lCount)) return 0;
  // Applied after the clip so that the vertices it created get the alpha too.
  for (int32_t i = 0; i < lCount; ++i) a_stVertices[i].fAlpha = g_fPolygonAlpha;
  fn_vDrawFan(a_stVertices, lCount);
  return 0;
}

int32_t fn_lDrawFaceAlphaPolygon(stPolyVertex *a_stVertices, int32_t lCount, uint8_t ucFlags) {
  const uint32_t ulDesign = a_stVertices[0].ulDesign;
  if (!fn_bClipForCallback(a_stVertices, &lCount)) return 0;
  // The texture bit is tested first, so a textured Gouraud face (96) selects its texture and its
  // intensities are not used. The combine state is left as the caller set it.
  if (ucFlags & C_ucShadeTexture) fn_vSelectTexture((int32_t)ulDesign);
  else if (ucFlags & (C_ucShadeFlat | C_ucShadeGouraud)) grConstantColorValue(ulDesign);
  for (int32_t i = 0; i < lCount; ++i) a_stVertices[i].fAlpha = g_fPolygonAlpha;
  fn_vDrawFan(a_stVertices, lCount);
  return 0;
}

int32_t fn_vDrawNothing(stPolyVertex *, int32_t, uint8_t) { return 0; }

// ---- face drawers ----

namespace {

enum eCull { eCullNormal, eCullArea };

// One face as the drawers see it, whatever its record.
struct stFace {
  int32_t lNbVertices;
  // Points into the object's face record, like the normals; the face owns nothing and is valid
  // only while the object is.
  const int16_t *a_wVertex;
  const stVector *p_stNormal;
  const stVector *a_p_stHalfNormal[2]; // quadrilaterals: (P0, P1, P2) and (P0, P2, P3)
  uint32_t ulColour;
  const stFaceTexture *p_stTexture;
  uint8_t ucShading;
  // C_ucFaceTwoSided switches back-face culling off; the lowest two bits are passed on to the
  // callback.
  uint8_t ucFlags2;
};

struct stDrawContext {
  const stObjet *p_stObject;
  // Indexed by object vertex, not by face corner. When null, shaded faces keep intensity 0.
  const int32_t *a_lIntensity;
  stVector stD; // camera offset in object axes
};

// Adds the codes so that each hex digit counts the face's vertices that pass one test: the low
// four digits for the window sides, the fifth for being in front of the near plane. A
// quadrilateral wholly in view has 0x44444 in its low five digits.
uint32_t fn_ulCodeSum(const int16_t *a_wIndex, int32_t lNb) {
  uint32_t ulS = 0;
  for (int32_t i = 0; i < lNb; ++i) ulS += g_a_ulVertexClipCode[a_wIndex[i]];
  return ulS;
}

// A zero digit means that no vertex is inside that side, so the whole face lies beyond it. 0x4404
// is out; 0x4414 still has one vertex inside and may be visible.
bool fn_bSideOut(uint32_t ulS) {
  return (ulS & 0xF) == 0 || (ulS & 0xF0) == 0 || (ulS & 0xF00) == 0 || (ulS & 0xF000) == 0;
}

// Normal test: > 0 looks away.
bool fn_bFacesAway(const stDrawContext &c, const stVector *p_stNormal, int16_t wFirst) {
  const stVector &v = c.p_stObject->P_Sommet[wFirst];
  const stVector stP = {fn_lWrapAdd(v.x, c.stD.x), fn_lWrapAdd(v.y, c.stD.y), fn_lWrapAdd(v.z, c.stD.z)};
  return fn_rDotProduct(p_stNormal, &stP) > 0;
}

bool fn_bTextured(uint8_t ucShading) { return (ucShading & C_ucShadeTexture) != 0; }
bool fn_bShaded(uint8_t ucShading) { return (ucShading & C_ucShadeGouraud) != 0; }

// Fills vertices from the work arrays; bNear also carries camera space and plain s, t.
void fn_vFill(const stDrawContext &c, const stFace &f, const int32_t *a_lOrder, int32_t lNb, bool bNear,
              stPolyVertex *a_stOut) {
  const bool bTex = fn_bTextured(f.ucShading) && f.p_stTexture != nullptr;
  for (int32_t i = 0; i < lNb; ++i) {
    // a_lOrder picks face corners, which lets the split drawer fill half a quadrilateral. Texture
    // coordinates are looked up by corner, positions and intensities by object vertex.
    const int32_t lCorner = a_lOrder[i];
    const int32_t lV = f.a_wVertex[lCorner];
    stPolyVertex &p = a_stOut[i];
    p = stPolyVertex{};
    p.x = g_a_fVertexScreenX[lV];
    p.y = g_a_fVertexScreenY[lV];
    p.oow = g_a_fVertexOow[lV];
    if (bNear) {
      p.lCamX = g_a_lVertexCamX[lV];
      p.lCamY = g_a_lVertexCamY[lV];
      p.lCamZ = g_a_lVertexCamZ[lV];
    }
    if (bTex) {
      const float fS = f.p_stTexture->a_fUV[lCorner][0], fT = f.p_stTexture->a_fUV[lCorner][1];
      // A face to be near-clipped keeps plain s and t, because the clip interpolates them in
      // camera space. Otherwise they are multiplied by oow at once: s 128 at oow 0.5 is stored as
      // 64.
      p.sow = bNear ? fS : fS * p.oow;
      p.tow = bNear ? fT : fT * p.oow;
    }
    if (fn_bShaded(f.ucShading) && c.a_lIntensity != nullptr) p.lIntensity = c.a_lIntensity[lV];
  }
}

uint32_t fn_ulDesign(const stFace &f) {
  // The casts keep the sign of the index, so a callback casting back to int32_t gets the same
  // number. A textured face without a texture record gives 0.
  if (fn_bTextured(f.ucShading)) return f.p_stTexture != nullptr ? (uint32_t)(int32_t)f.p_stTexture->wTexture : 0;
  return f.ulColour;
}

uint8_t fn_ucFlags(const stFace &f) { return (uint8_t)(f.ucShading | (f.ucFlags2 & 3)); }

// Step 6: a face crossing the near plane.
void fn_vDrawNearFace(const stDrawContext &c, const stFace &f, const int32_t *a_lOrder, int32_t lNb) {
  stPolyVertex a_stIn[C_lNbPolygonVertices], a_stOut[C_lNbPolygonVertices];
  fn_vFill(c, f, a_lOrder, lNb, true, a_stIn);
  fn_lClipPolygonNearPlane(lNb, a_stIn, a_stOut);
  const int32_t lCount = g_lNbNearClippedVertices;
  if (lCount <= 2) return;
  if (fn_bTextured(f.ucShading))
    for (int32_t i = 0; i < lCount; ++i) {
      // Completes what fn_vFill left undone for near faces. It must follow the clip, when the cut
      // vertices have their own oow of 1.
      a_stOut[i].sow *= a_stOut[i].oow;
      a_stOut[i].tow *= a_stOut[i].oow;
    }
  // Set after the clip, since output vertex 0 may come from any corner; callbacks read the design
  // from vertex 0 only.
  a_stOut[0].ulDesign = fn_ulDesign(f);
  // The cut points may lie anywhere on the screen plane and their sides are not tested, so the
  // window clip is always needed.
  g_ucClipPolygon = 1;
  g_p_fn_lDrawPolygon(a_stOut, lCount, fn_ucFlags(f));
}

void fn_vDrawFrontFace(const stDrawContext &c, const stFace &f, const int32_t *a_lOrder, int32_t lNb) {
  stPolyVertex a_stV[C_lNbPolygonVertices];
  fn_vFill(c, f, a_lOrder, lNb, false, a_stV);
  a_stV[0].ulDesign = fn_ulDesign(f);
  g_p_fn_lDrawPolygon(a_stV, lNb, fn_ucFlags(f));
}

constexpr int32_t C_a_lOrder[4] = {0, 1, 2, 3};

// A whole face: the path shared by four drawers. eFrontCull is the back-face test used
// when every vertex is in front; bAreaFirst tests it before the side digits.
void fn_vDrawFace(const stDrawContext &c, const stFace &f, eCull eFrontCull, bool bAreaFirst) {
  const int32_t lNb = f.lNbVertices;
  const uint32_t ulS = fn_ulCodeSum(f.a_wVertex, lNb);
  // Nothing is drawn unless at least one vertex contributes to the sixth digit of the code sum.
  if ((ulS & 0xF00000) == 0) return;
  const uint32_t ulFront = (ulS >> 16) & 0xF;
  const bool bTwoSided = (f.ucFlags2 & C_ucFaceTwoSided) != 0;
  // With all vertices in front, their projected positions can be used, so the side digits and the
  // screen-area test apply.
  if (ulFront == (uint32_t)lNb) {
    const int16_t *w = f.a_wVertex;
    auto fn_bAreaCulls = [&] {
      stPolyVertex a_stP[3] = {};
      for (int k = 0; k < 3; ++k) {
        a_stP[k].x = g_a_fVertexScreenX[w[k]];
        a_stP[k].y = g_a_fVertexScreenY[w[k]];
      }
      return std::signbit(fn_fScreenArea(&a_stP[0], &a_stP[1], &a_stP[2]));
    };
    if (bAreaFirst && !bTwoSided && fn_bAreaCulls()) return;
    if (fn_bSideOut(ulS)) return;
    // The clip is skipped only when all vertices are inside all four sides: 0x4444 for a
    // quadrilateral, 0x3333 for a triangle.
    g_ucClipPolygon = (ulS & 0xFFFF) == (lNb == 4 ? 0x4444u : 0x3333u) ? 0 : 1;
    if (!bAreaFirst && !bTwoSided) {
      if (eFrontCull == eCullNormal ? fn_bFacesAway(c, f.p_stNormal, w[0]) : fn_bAreaCulls()) return;
    }
    fn_vDrawFrontFace(c, f, C_a_lOrder, lNb);
    return;
  }
  if (ulFront == 0) return;
  g_ucClipPolygon = 1;
  // With some vertices not in front, the screen area cannot be relied on, so the normal decides
  // whatever eFrontCull says.
  if (!bTwoSided && fn_bFacesAway(c, f.p_stNormal, f.a_wVertex[0])) return;
  fn_vDrawNearFace(c, f, C_a_lOrder, lNb);
}

stDrawContext fn_stContext(const stObjet *p_stObject, const int32_t *a_lIntensity, const stTransform *p_stCamera) {
  stDrawContext c;
  c.p_stObject = p_stObject;
  c.a_lIntensity = a_lIntensity;
  // Done once per object: the offset added to a vertex gives the vector that fn_bFacesAway
  // compares with the normal.
  fn_vWorldToCamera(&p_stCamera->stPosition, &p_stObject->Matrice, &p_stObject->Position, &c.stD);
  return c;
}

stFace fn_stQuadFace(const stQuadrilatere &q) {
  stFace f{};
  f.lNbVertices = 4;
  f.a_wVertex = q.a_wVertex;
  f.p_stNormal = &q.stNormal;
  f.a_p_stHalfNormal[0] = &q.stNormal012;
  f.a_p_stHalfNormal[1] = &q.stNormal023;
  f.ulColour = q.Des_T.ulColour;
  f.p_stTexture = q.Des_T.T_Des;
  f.ucShading = q.ucRenderFlags;
  f.ucFlags2 = q.ucFlags2;
  return f;
}

stFace fn_stTriangleFace(const stTriangle &t) {
  stFace f{};
  f.lNbVertices = 3;
  f.a_wVertex = t.a_wVertex;
  f.p_stNormal = &t.stNormal;
  f.ulColour = t.Des_T.ulColour;
  f.p_stTexture = t.Des_T.T_Des;
  f.ucShading = t.ucRenderFlags;
  f.ucFlags2 = t.ucFlags2;
  return f;
}

// Placed faces take their look from the appearance record.
void fn_vApplyAppearance(stFace *p_stFace, const stFaceDesign &stDesign, uint8_t ucShading) {
  // Only colour, texture and shading are replaced; vertices, normals and the two-sided flag still
  // come from the object's face.
  p_stFace->ulColour = stDesign.ulColour;
  p_stFace->p_stTexture = stDesign.T_Des;
  p_stFace->ucShading = ucShading;
}

// The half (P0, Pa, Pb) of a quadrilateral as a triangle of the split drawer; false when
// the half was culled as a back face.
bool fn_bDrawHalf(const stDrawContext &c, const stFace &q, int32_t lHalf) {
  // Half 0 takes corners 0, 1, 2 and half 1 takes 0, 2, 3, so both share the diagonal from corner
  // 0 to corner 2.
  const int32_t a_lOrder[3] = {0, lHalf == 0 ? 1 : 2, lHalf == 0 ? 2 : 3};
  const int16_t a_wIdx[3] = {q.a_wVertex[a_lOrder[0]], q.a_wVertex[a_lOrder[1]], q.a_wVertex[a_lOrder[2]]};
  const uint32_t ulS = fn_ulCodeSum(a_wIdx, 3);
  const uint32_t ulFront = (ulS >> 16) & 0xF;
  const bool bTwoSided = (q.ucFlags2 & C_ucFaceTwoSided) != 0;
  if (ulFront == 3) {
    stPolyVertex a_stV[C_lNbPolygonVertices];
    fn_vFill(c, q, a_lOrder, 3, false, a_stV);
    if (!bTwoSided && std::signbit(fn_fScreenArea(&a_stV[0], &a_stV[1], &a_stV[2]))) return false;
    a_stV[0].ulDesign = fn_ulDesign(q);
    g_p_fn_lDrawPolygon(a_stV, 3, fn_ucFlags(q));
    return true;
  }
  // A half with no vertex in front draws nothing but returns true, as it was not culled and the
  // other half may still be visible.
  if (ulFront == 0) return true;
  // Each half has its own normal, so a bent quadrilateral is tested with the plane of the half
  // being drawn.
  if (!bTwoSided && fn_bFacesAway(c, q.a_p_stHalfNormal[lHalf], q.a_wVertex[0])) return false;
  fn_vDrawNearFace(c, q, a_lOrder, 3);
  return true;
}

bool fn_bFaceExists(uint8_t ucThird) { return (ucThird & C_ucFaceExists) != 0; }

} // namespace

void fn_vDrawObjectQuads(const stObjet *p_stObject, const int32_t *a_lIntensity, const stTransform *p_stCamera) {
  const stDrawContext c = fn_stContext(p_stObject, a_lIntensity, p_stCamera);
  for (int32_t i = 0; i < p_stObject->Nb_Quadrilateres; ++i) {
    const stQuadrilatere &q = p_stObject->P_Quadrilatere[i];
    if (!fn_bFaceExists(q.ucContactFlags)) continue;
    fn_vDrawFace(c, fn_stQuadFace(q), eCullNormal, false);
  }
}

void fn_vDrawObjectTriangles(const stObjet *p_stObject, const int32_t *a_lIntensity, const stTransform *p_stCamera) {
  const stDrawContext c = fn_stContext(p_stObject, a_lIntensity, p_stCamera);
  for (int32_t i = 0; i < p_stObject->Nb_Triangles; ++i) {
    const stTriangle &t = p_stObject->P_Triangle[i];
    if (!fn_bFaceExists(t.ucContactFlags)) continue;
    fn_vDrawFace(c, fn_stTriangleFace(t), eCullArea, false);
  }
}

void fn_vDrawPlacedQuads(const stObjet *p_stObject, const stDescText *p_stAppearance, const int32_t *a_lIntensity,
                         const stTransform *p_stCamera) {
  const stDrawContext c = fn_stContext(p_stObject, a_lIntensity, p_stCamera);
  // Mend: faces beyond the appearance record's lists have no look and are not drawn.
  const int32_t lNb =
      p_stObject->Nb_Quadrilateres < p_stAppearance->lNbQuads ? p_stObject->Nb_Quadrilateres : p_stAppearance->lNbQuads;
  // The index serves the object's faces and both appearance lists, so skipped faces still use up
  // their entries.
  for (int32_t i = 0; i < lNb; ++i) {
    const stQuadrilatere &q = p_stObject->P_Quadrilatere[i];
    if (!fn_bFaceExists(q.ucContactFlags)) continue;
    stFace f = fn_stQuadFace(q);
    fn_vApplyAppearance(&f, p_stAppearance->p_stQuadValue[i], p_stAppearance->p_ucQuadFlags[i]);
    fn_vDrawFace(c, f, eCullArea, true);
  }
}

void fn_vDrawPlacedTriangles(const stObjet *p_stObject, const stDescText *p_stAppearance, const int32_t *a_lIntensity,
                             const stTransform *p_stCamera) {
  const stDrawContext c = fn_stContext(p_stObject, a_lIntensity, p_stCamera);
  const int32_t lNb =
      p_stObject->Nb_Triangles < p_stAppearance->lNbTriangles ? p_stObject->Nb_Triangles : p_stAppearance->lNbTriangles;
  for (int32_t i = 0; i < lNb; ++i) {
    const stTriangle &t = p_stObject->P_Triangle[i];
    if (!fn_bFaceExists(t.ucContactFlags)) continue;
    stFace f = fn_stTriangleFace(t);
    fn_vApplyAppearance(&f, p_stAppearance->p_stTriangleValue[i], p_stAppearance->p_ucTriangleFlags[i]);
    fn_vDrawFace(c, f, eCullArea, false);
  }
}

// Draws a quadrilateral whole only when it needs no clipping; otherwise it is split into two
// triangles that are culled and clipped separately.
void fn_vDrawObjectQuadsAlt(const stObjet *p_stObject, const int32_t *a_lIntensity, const stTransform *p_stCamera) {
  const stDrawContext c = fn_stContext(p_stObject, a_lIntensity, p_stCamera);
  for (int32_t i = 0; i < p_stObject->Nb_Quadrilateres; ++i) {
    const stQuadrilatere &q = p_stObject->P_Quadrilatere[i];
    if (!fn_bFaceExists(q.ucContactFlags)) continue;
    const stFace f = fn_stQuadFace(q);
    const uint32_t ulS = fn_ulCodeSum(f.a_wVertex, 4);
    if ((ulS & 0xF00000) == 0) continue;
    const uint32_t ulFront = (ulS >> 16) & 0xF;
    // The side digits are consulted only when all four vertices are in front; a face crossing the
    // near plane goes on to the halves.
    if (ulFront == 4 && fn_bSideOut(ulS)) continue;
    if ((ulS & 0xFFFFF) == 0x44444) {
      g_ucClipPolygon = 0;
      if (!(f.ucFlags2 & C_ucFaceTwoSided) && fn_bFacesAway(c, f.p_stNormal, f.a_wVertex[0])) continue;
      fn_vDrawFrontFace(c, f, C_a_lOrder, 4);
      continue;
    }
    g_ucClipPolygon = 1;
    // A first half culled as a back face drops the second half as well; one merely behind the near
    // plane does not.
    if (!fn_bDrawHalf(c, f, 0)) continue;
    g_ucClipPolygon = 1;
    fn_bDrawHalf(c, f, 1);
  }
}
