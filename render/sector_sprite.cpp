// Sector sprites.
#include "render/sector_sprite.h"

#include <cmath>
#include <cstring>

#include "core/erm.h"
#include "core/error.h"
#include "core/logs.h"
#include "core/mmg.h"
#include "core/settings.h"
#include "core/shell_util.h"
#include "render/machines/pc/voodoo/glide_device.h"
#include "render/polygon.h"
#include "render/transform.h"
#include "render/viewport.h"
#include "sim/circuit.h"
#include "sim/object3d.h"

namespace {

// The kind selects the face table, the corner count (4 or 3) and the meaning of the axis number
// throughout the loader.
constexpr int32_t C_lKindQuad = 0, C_lKindTriangle = 1;
constexpr const char *C_szChanged = "RTE has changed. Recreate .SD";

// The sum is made in 64 bits, so two large coordinates cannot overflow. The shift rounds down: the
// middle of -3 and 0 is -2.
stVector fn_stMid(const stVector &a, const stVector &b) {
  return {(int32_t)(((int64_t)a.x + b.x) >> 1), (int32_t)(((int64_t)a.y + b.y) >> 1),
          (int32_t)(((int64_t)a.z + b.z) >> 1)};
}

// Coordinates are 16.16 fixed point. The result is in whole units, the scale the sprite half
// widths use.
double fn_dDistance(const stVector &a, const stVector &b) {
  const double x = ((double)a.x - b.x) / 65536.0, y = ((double)a.y - b.y) / 65536.0, z = ((double)a.z - b.z) / 65536.0;
  return std::sqrt(x * x + y * y + z * z);
}

// One line parsed with a format; a line that does not match is the fatal changed-file text.
void fn_vReadLine(FILE *p_xFile, char *szLine) { fn_vReadConfigLineInto(szLine, p_xFile); }

} // namespace

// Reduces a face to the line it turns about: two points in a_stOut and the half width at the first
// one. The second half width is not measured here; fn_vBuildSectorSprites sets it to a constant.
void fn_vComputeSpriteAxis(int32_t lAxis, const stVector *P, stVector *a_stOut, float *p_fHalfWidth, int32_t lKind) {
  if (lKind == C_lKindQuad) {
    // Axis 0 joins the middles of edges 0-1 and 2-3; any other value joins those of edges 1-2 and
    // 3-0. If edge 0-1 is 4 units long, axis 0 gives a half width of 2.
    if (lAxis == 0) {
      a_stOut[0] = fn_stMid(P[0], P[1]);
      a_stOut[1] = fn_stMid(P[2], P[3]);
      *p_fHalfWidth = (float)(fn_dDistance(P[0], P[1]) / 2.0);
    } else {
      a_stOut[0] = fn_stMid(P[1], P[2]);
      a_stOut[1] = fn_stMid(P[3], P[0]);
      *p_fHalfWidth = (float)(fn_dDistance(P[1], P[2]) / 2.0);
    }
    return;
  }
  // Mend: a triangle axis other than 0, 1 or 2 is taken as axis 0.
  const int32_t a = lAxis == 1 || lAxis == 2 ? lAxis : 0;
  // A triangle turns about the line from corner a to the middle of the opposite edge. For axis 2
  // that is corner 2 and the middle of corners 0 and 1. The zero half width set below is what
  // later tells the drawing to make a triangle.
  a_stOut[0] = P[a];
  a_stOut[1] = fn_stMid(P[(a + 1) % 3], P[(a + 2) % 3]);
  *p_fHalfWidth = 0.0f;
}

void fn_vCopySpriteShading(stSectorSprite *p_stSprite, int32_t lAxis, const void *p_vFace, int32_t lKind) {
  const stFaceDesign *p_stDesign;
  uint8_t ucShading, ucAttribute;
  int32_t lNb;
  const float(*a_fUV)[2] = nullptr;
  if (lKind == C_lKindQuad) {
    const stQuadrilatere *q = static_cast<const stQuadrilatere *>(p_vFace);
    p_stDesign = &q->Des_T;
    ucShading = q->ucRenderFlags;
    ucAttribute = q->ucFlags2;
    lNb = 4;
  } else {
    const stTriangle *t = static_cast<const stTriangle *>(p_vFace);
    p_stDesign = &t->Des_T;
    ucShading = t->ucRenderFlags;
    ucAttribute = t->ucFlags2;
    lNb = 3;
  }
  // Clearing first leaves the fourth pair of a triangle, and all pairs of an untextured face, at
  // zero.
  std::memset(p_stSprite->a_fUV, 0, sizeof p_stSprite->a_fUV);
  // A face flagged as textured but without a texture record is treated as a coloured one.
  if ((ucShading & C_ucShadeTexture) && p_stDesign->T_Des) {
    p_stSprite->ulFlags = C_ucShadeTexture;
    p_stSprite->ulDesign = (uint32_t)(int32_t)p_stDesign->T_Des->wTexture;
    a_fUV = p_stDesign->T_Des->a_fUV;
    // The start corner must follow the axis choice of fn_vComputeSpriteAxis, or the picture would
    // turn on the sprite. A quadrilateral on axis 1 takes its pairs in the order 1, 2, 3, 0, so
    // the first two belong to the edge at the first axis point.
    const int32_t lStart = lKind == C_lKindQuad ? (lAxis == 0 ? 0 : 1) : (lAxis == 1 || lAxis == 2 ? lAxis : 0);
    for (int32_t k = 0; k < lNb; ++k) {
      p_stSprite->a_fUV[k][0] = a_fUV[(lStart + k) % lNb][0];
      p_stSprite->a_fUV[k][1] = a_fUV[(lStart + k) % lNb][1];
    }
  } else {
    p_stSprite->ulFlags = (ucShading & C_ucShadeGouraud) ? C_ucShadeGouraud : C_ucShadeFlat;
    p_stSprite->ulDesign = p_stDesign->ulColour;
  }
  if (ucAttribute & 1) p_stSprite->ulFlags |= 1;
}

// Reads the sprites of one object and checks them against its faces. With no sprites announced it
// returns 1 without reading a line or touching the object.
int32_t fn_vBuildSectorSprites(FILE *p_xFile, stObjet *p_stObject, int32_t lQuadSprites, int32_t lTriangleSprites) {
  const int64_t n = (int64_t)lQuadSprites + lTriangleSprites;
  if (n <= 0) return 1;
  // Mend: a sprite count larger than the object's faces cannot be right.
  if (n > (int64_t)p_stObject->Nb_Quadrilateres + p_stObject->Nb_Triangles || lQuadSprites < 0 || lTriangleSprites < 0)
    fn_vFatalErrorBox(C_szChanged);
  stSectorSprite *a_stSprites = static_cast<stSectorSprite *>(MEM_fn_p_vAlloc(sizeof(stSectorSprite) * (size_t)n));
  // Sprite s owns points 2s and 2s + 1. fn_vDrawSectorSprites uses the same numbers for the
  // projected vertices, so this layout must not change on one side alone.
  stVector *a_stPoints = static_cast<stVector *>(MEM_fn_p_vAlloc(sizeof(stVector) * 2 * (size_t)n));
  if (!a_stSprites || !a_stPoints) {
    Erm_fn_vClearError(ERM_C_ulOwnerGame);
    fn_vFatalErrorBox("Unable to alloc memory for sprites");
  }
  p_stObject->lNbSprites = (int32_t)n;
  p_stObject->p_stSprites = a_stSprites;
  p_stObject->p_stSpritePoints = a_stPoints;
  int32_t lRecord = 0;
  char szLine[128];
  // The file has one Type line per face of the object. Type 0 ends that face; any other type is
  // followed by an Axis and Index line and one position line per corner. lRecord runs on across
  // both calls: two quadrilaterals and a triangle fill records 0, 1 and 2.
  auto fn_vOne = [&](int32_t lKind, int32_t lNbFaces) {
    const int32_t lNbCorners = lKind == C_lKindQuad ? 4 : 3;
    for (int32_t f = 0; f < lNbFaces; ++f) {
      long lType = 0, lAxis = 0, lIndex = 0;
      fn_vReadLine(p_xFile, szLine);
      if (std::sscanf(szLine, "Type: %ld", &lType) != 1) fn_vFatalErrorBox(C_szChanged);
      if (lType == 0) continue;
      fn_vReadLine(p_xFile, szLine);
      if (std::sscanf(szLine, "Axis: %ld Index: %ld", &lAxis, &lIndex) != 2) fn_vFatalErrorBox(C_szChanged);
      // Mend: the face index and the sprite count are checked against the object.
      if (lIndex < 0 || lIndex >= lNbFaces || lRecord >= n) fn_vFatalErrorBox(C_szChanged);
      const int16_t *a_w = lKind == C_lKindQuad ? p_stObject->P_Quadrilatere[lIndex].a_wVertex
                                                : p_stObject->P_Triangle[lIndex].a_wVertex;
      stVector a_stP[4];
      for (int32_t k = 0; k < lNbCorners; ++k) {
        long x, y, z;
        fn_vReadLine(p_xFile, szLine);
        if (std::sscanf(szLine, "%ld %ld %ld", &x, &y, &z) != 3) fn_vFatalErrorBox(C_szChanged);
        const int16_t v = a_w[k];
        if (v < 0 || v >= p_stObject->Nb_Sommets) fn_vFatalErrorBox(C_szChanged);
        a_stP[k] = p_stObject->P_Sommet[v];
        // The positions must match exactly. A single moved vertex means the sprite file was made
        // for other geometry, and its axes would no longer fit.
        if (a_stP[k].x != x || a_stP[k].y != y || a_stP[k].z != z) fn_vFatalErrorBox(C_szChanged);
      }
      stSectorSprite &s = a_stSprites[lRecord];
      fn_vComputeSpriteAxis((int32_t)lAxis, a_stP, &a_stPoints[2 * lRecord], &s.fHalfWidth1, lKind);
      s.fHalfWidth2 = C_fSpriteFarHalfWidth;
      if (lKind == C_lKindQuad) {
        stQuadrilatere &q = p_stObject->P_Quadrilatere[lIndex];
        fn_vCopySpriteShading(&s, (int32_t)lAxis, &q, lKind);
        // The shading is copied before this because fn_vCopySpriteShading reads bit 0 of ucFlags2,
        // which the subtraction flips.
        q.ucFlags2 = (uint8_t)(q.ucFlags2 - 1);
      } else {
        stTriangle &t = p_stObject->P_Triangle[lIndex];
        fn_vCopySpriteShading(&s, (int32_t)lAxis, &t, lKind);
        t.ucFlags2 = (uint8_t)(t.ucFlags2 - 1);
      }
      ++lRecord;
    }
  };
  // Quadrilaterals come before triangles in the file, so these two calls cannot be exchanged.
  fn_vOne(C_lKindQuad, p_stObject->Nb_Quadrilateres);
  fn_vOne(C_lKindTriangle, p_stObject->Nb_Triangles);
  // Sprites announced but not described are not drawn.
  p_stObject->lNbSprites = lRecord;
  return 1;
}

void fn_vLoadSectorSprites(const char *szCircuitName) {
  char szName[256], szInstall[C_ulSettingPathSize], szCd[C_ulSettingPathSize];
  fn_vSetFileExtension(szName, sizeof szName, szCircuitName, "SD");
  fn_vBuildDataPaths(szName, szInstall, szCd, eDataKindCircuits);
  // The installed file is tried first, and the CD path when that one is absent or cannot be
  // opened.
  tdhDataFile hFile = szInstall[0] ? fn_hOpenFilePath(szInstall, GENERIC_READ, OPEN_EXISTING) : C_hInvalidDataFile;
  if (hFile == C_hInvalidDataFile && szCd[0]) hFile = fn_hOpenFilePath(szCd, GENERIC_READ, OPEN_EXISTING);
  // A circuit without the file is normal. The zero counts make the draw loop of those sectors end
  // at once.
  if (hFile == C_hInvalidDataFile) {
    for (int32_t i = 0; i < g_lNbSecteurs; ++i)
      if (Liste_Secteurs[i].Route) {
        Liste_Secteurs[i].Route->lNbSprites = 0;
        Liste_Secteurs[i].Route->p_stSprites = nullptr;
        Liste_Secteurs[i].Route->p_stSpritePoints = nullptr;
      }
    return;
  }
  FILE *p_xFile = fn_p_xDataFileStream(hFile);
  char szLine[128];
  long lN = 0;
  fn_vReadConfigLineInto(szLine, p_xFile);
  if (std::sscanf(szLine, "Sector number: %ld", &lN) != 1) fn_vFatalErrorBox(C_szChanged);
  // Blocks are matched to sectors by their order: the first goes to sector 0. The sector number in
  // the line is parsed but does not choose the object.
  for (long i = 0; i < lN && i < g_lNbSecteurs; ++i) {
    long lSector = 0, lQuads = 0, lTriangles = 0;
    fn_vReadConfigLineInto(szLine, p_xFile);
    if (std::sscanf(szLine, "Sprites for sector %ld Quads: %ld Triangles: %ld", &lSector, &lQuads, &lTriangles) != 3)
      fn_vFatalErrorBox(C_szChanged);
    stObjet *p_stObject = Liste_Secteurs[i].Route;
    if (!p_stObject) break;
    if (!fn_vBuildSectorSprites(p_xFile, p_stObject, (int32_t)lQuads, (int32_t)lTriangles)) break;
  }
  fn_bCloseDataFile(hFile);
}

// Expects the axis points of this object already projected into the work vertices, from index 0.
// It builds a flat polygon on the screen around each axis, so the sprite faces the viewer.
void fn_vDrawSectorSprites(stObjet *p_stObject, const void *) {
  for (int32_t s = 0; s < p_stObject->lNbSprites; ++s) {
    const stSectorSprite &sp = p_stObject->p_stSprites[s];
    const int32_t e1 = 2 * s, e2 = 2 * s + 1;
    // Later sprites have higher vertex numbers still, so the loop can stop here.
    if (e2 >= C_lNbWorkVertices) return;
    // A sprite with either end at or before the near distance is dropped whole.
    if (!(g_a_lVertexCamZ[e1] > g_lNearDistance && g_a_lVertexCamZ[e2] > g_lNearDistance)) continue;
    const float x1 = g_a_fVertexScreenX[e1], y1 = g_a_fVertexScreenY[e1];
    const float x2 = g_a_fVertexScreenX[e2], y2 = g_a_fVertexScreenY[e2];
    float dx = x1 - x2, dy = y1 - y2;
    // An axis seen end on has no direction on the screen, hence no perpendicular.
    if (dx == 0.0f && dy == 0.0f) continue;
    const bool bNegX = dx < 0, bNegY = dy < 0;
    // The direction is folded into the first octant, where dx >= dy >= 0, so the table needs no
    // other rows. The signs and the swap are kept to unfold the result.
    dx = std::fabs(dx);
    dy = std::fabs(dy);
    const bool bSwap = dy > dx;
    if (bSwap) std::swap(dx, dy);
    // Halving both keeps the slope and brings dx below 64, and the factor of 4 then gives a row
    // below 256. For (100, 30) it goes to (50, 15), then row 200, column 60.
    while (dx >= 64.0f) {
      dx *= 0.5f;
      dy *= 0.5f;
    }
    dx *= 4.0f;
    dy *= 4.0f;
    int32_t lRow = (int32_t)dx, lCol = (int32_t)dy;
    if (lRow > C_lNbDirectionRows - 1) lRow = C_lNbDirectionRows - 1;
    // A row holds columns up to its own number, so the column may not pass the row.
    if (lCol > lRow) lCol = lRow;
    float nx = g_a_p_fDirectionRows[lRow][lCol][0], ny = g_a_p_fDirectionRows[lRow][lCol][1];
    // Back from the first octant: the perpendicular of (dx, dy) follows the same swaps.
    if (bSwap) {
      const float t = nx;
      nx = -ny;
      ny = -t;
    }
    if (bNegY) nx = -nx;
    if (bNegX) ny = -ny;
    // The two screen directions have their own scale, applied after the table lookup, so half
    // widths in world units come out in pixels.
    nx *= g_fScaleXPixels;
    ny *= g_fScaleYPixels;
    const float q1 = g_a_fVertexOow[e1], q2 = g_a_fVertexOow[e2];
    // The ends are scaled by their own inverse depth, which makes the far one narrower.
    const float w1 = sp.fHalfWidth1 * q1, w2 = sp.fHalfWidth2 * q2;
    stPolyVertex a_stV[C_lNbPolygonVertices] = {};
    int32_t lNb;
    auto fn_vCorner = [&](int32_t k, float x, float y, float q, int32_t lUV) {
      a_stV[k].x = x;
      a_stV[k].y = y;
      a_stV[k].oow = q;
      a_stV[k].lIntensity = 512;
      if (sp.ulFlags & C_ucShadeTexture) {
        a_stV[k].sow = sp.a_fUV[lUV][0] * q;
        a_stV[k].tow = sp.a_fUV[lUV][1] * q;
      }
    };
    // Corners follow the order of the copied texture pairs: two at the first axis point and two at
    // the second, or for a triangle its tip and then the two base corners.
    if (sp.fHalfWidth1 != 0.0f) {
      fn_vCorner(0, x1 - w1 * nx, y1 - w1 * ny, q1, 0);
      fn_vCorner(1, x1 + w1 * nx, y1 + w1 * ny, q1, 1);
      fn_vCorner(2, x2 + w2 * nx, y2 + w2 * ny, q2, 2);
      fn_vCorner(3, x2 - w2 * nx, y2 - w2 * ny, q2, 3);
      lNb = 4;
    } else {
      fn_vCorner(0, x1, y1, q1, 0);
      fn_vCorner(1, x2 - w2 * nx, y2 - w2 * ny, q2, 1);
      fn_vCorner(2, x2 + w2 * nx, y2 + w2 * ny, q2, 2);
      lNb = 3;
    }
    const stScreenWindow &w = g_stScreenWindow;
    int32_t lLeft = 0, lRight = 0, lAbove = 0, lBelow = 0;
    for (int32_t k = 0; k < lNb; ++k) {
      lLeft += a_stV[k].x < w.fLeft;
      lRight += a_stV[k].x > w.fRight;
      lAbove += a_stV[k].y < w.fTop;
      lBelow += a_stV[k].y > w.fBottom;
    }
    // All corners beyond the same side means nothing can show. Corners outside different sides may
    // still cross the window, so those sprites are kept.
    if (lLeft == lNb || lRight == lNb || lAbove == lNb || lBelow == lNb) continue;
    // The clipper is asked for when at least one corner lies outside.
    g_ucClipPolygon = (lLeft + lRight + lAbove + lBelow) == 0 ? 0 : 1;
    // The texture or colour travels in the first vertex alone.
    a_stV[0].ulDesign = sp.ulDesign;
    g_p_fn_lDrawPolygon(a_stV, lNb, (uint8_t)sp.ulFlags);
  }
}
