// Object preparation.
#include "render/object_prep.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/debugtools.h"
#include "core/erm.h"
#include "core/mmg.h"
#include "render/display_type.h"
#include "render/palette.h"
#include "sim/object3d.h"

// Turns an object built in memory into one that can be drawn. fn_vPrepareObject runs the chain:
// faces that span no area go out, the surviving faces' normals are summed into vertex normals, the
// radius comes from the bounding box, and the run-time fields are reset. fn_vCreateFarSpriteObject
// sends a hand-built quadrilateral through that chain and publishes it in g_p_stFarSpriteObject.
// Apart from this, the code converts a colour to what the display needs and advances animated
// textures by writing frames into their targets.
stObjet *g_p_stFarSpriteObject = nullptr;
uint8_t g_bPalettisedTextures = 0;

namespace {

bool fn_bZero(const stVector &v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// Closes the gap by moving the tail down one place, so the order of the faces is kept. With a
// count of 5 and i = 2, two elements move; for the last face the size is zero. i must be below the
// count.
template <class T> void fn_vRemoveAt(T *a_stFaces, int16_t *p_wCount, int32_t i) {
  std::memmove(&a_stFaces[i], &a_stFaces[i + 1], sizeof(T) * (size_t)(*p_wCount - i - 1));
  --*p_wCount;
}

void fn_vTraceRemoved(int32_t lFace, const char *szKind) {
  char szText[64];
  // The literal is cut after \xE9 because a hex escape swallows each hex digit that follows it,
  // and the next letter is an e.
  std::snprintf(szText, sizeof szText,
                "Face n\xB0%d (%s) supprim\xE9"
                "e",
                (int)lFace, szKind);
  fn_vDebugTrace(szText);
}

bool fn_bIndicesRepeat(const int16_t *a_w, int32_t lNb) {
  for (int32_t i = 0; i < lNb; ++i)
    for (int32_t j = i + 1; j < lNb; ++j)
      if (a_w[i] == a_w[j]) return true;
  return false;
}

// Must pass before P_Sommet is read through these indices.
bool fn_bIndicesInside(const stObjet *p_stObject, const int16_t *a_w, int32_t lNb) {
  for (int32_t i = 0; i < lNb; ++i)
    if (a_w[i] < 0 || a_w[i] >= p_stObject->Nb_Sommets) return false;
  return true;
}

} // namespace

// Besides removing faces, this stores fresh normals in the ones that stay, so it also serves as
// the normal computation for the whole object.
void fn_vRemoveDegenerateFaces(stObjet *p_stObject) {
  const stVector *a_stV = p_stObject->P_Sommet;
  // No increment in the loop header: after a removal the next face sits at index i and must be
  // tested before moving on.
  for (int32_t i = 0; i < p_stObject->Nb_Triangles;) {
    stTriangle &t = p_stObject->P_Triangle[i];
    bool bRemove = fn_bIndicesRepeat(t.a_wVertex, 3);
    // Mend: a face naming a vertex the object does not have is removed like a degenerate one.
    if (!bRemove && !fn_bIndicesInside(p_stObject, t.a_wVertex, 3)) bRemove = true;
    if (!bRemove) {
      fn_bFaceNormal(&t.stNormal, t.a_wVertex, a_stV);
      bRemove = fn_bZero(t.stNormal);
    }
    if (bRemove) {
      fn_vTraceRemoved(i, "triangle");
      fn_vRemoveAt(p_stObject->P_Triangle, &p_stObject->Nb_Triangles, i);
    } else {
      ++i;
    }
  }
  for (int32_t i = 0; i < p_stObject->Nb_Quadrilateres;) {
    stQuadrilatere &q = p_stObject->P_Quadrilatere[i];
    // The index tests come first so that the normal is never computed from vertices outside the
    // array.
    bool bRemove = fn_bIndicesRepeat(q.a_wVertex, 4) || !fn_bIndicesInside(p_stObject, q.a_wVertex, 4);
    if (!bRemove) {
      // Fills three normals, but only the overall one decides whether the quadrilateral stays.
      fn_lQuadFaceNormal(&q.stNormal, &q.stNormal012, &q.stNormal023, q.a_wVertex, a_stV);
      bRemove = fn_bZero(q.stNormal);
    }
    if (bRemove) {
      fn_vTraceRemoved(i, "quadrilatere");
      fn_vRemoveAt(p_stObject->P_Quadrilatere, &p_stObject->Nb_Quadrilateres, i);
    } else {
      ++i;
    }
  }
  // Has to come last, since it sums the normals stored above over the faces that remain.
  fn_vComputeVertexNormals(p_stObject);
}

// Each lit face adds its normal to its corners, then each sum is scaled to unit length. An object
// without a normal array is left alone.
void fn_vComputeVertexNormals(stObjet *p_stObject) {
  stVector *a_stN = p_stObject->P_Normale;
  if (a_stN == nullptr) return;
  const int32_t lNbV = p_stObject->Nb_Sommets;
  // A negative count would turn into a huge size once cast, hence the clamp to zero.
  std::memset(a_stN, 0, sizeof(stVector) * (size_t)(lNbV > 0 ? lNbV : 0));
  auto fn_vAdd = [&](const int16_t *a_w, int32_t lNb, const stVector &n) {
    for (int32_t k = 0; k < lNb; ++k) {
      // Checked again here because this function can be called without the removal pass before it.
      if (a_w[k] < 0 || a_w[k] >= lNbV) continue;
      stVector &s = a_stN[a_w[k]];
      s = {fn_lWrapAdd(s.x, n.x), fn_lWrapAdd(s.y, n.y), fn_lWrapAdd(s.z, n.z)};
    }
  };
  for (int32_t i = 0; i < p_stObject->Nb_Triangles; ++i) {
    const stTriangle &t = p_stObject->P_Triangle[i];
    if (t.ucFlags2 & C_ucFaceLit) fn_vAdd(t.a_wVertex, 3, t.stNormal);
  }
  for (int32_t i = 0; i < p_stObject->Nb_Quadrilateres; ++i) {
    const stQuadrilatere &q = p_stObject->P_Quadrilatere[i];
    if (q.ucFlags2 & C_ucFaceLit) fn_vAdd(q.a_wVertex, 4, q.stNormal);
  }
  for (int32_t i = 0; i < lNbV; ++i) {
    stVector &s = a_stN[i];
    // A vertex with no lit face, or whose normals cancel out, gets a unit x normal; dividing by
    // its zero length would fail.
    if (fn_bZero(s)) {
      s = {C_rOne, 0, 0};
      continue;
    }
    // Doubles, because three squares of 32-bit values can exceed even 64-bit integers.
    const double dLen = std::sqrt((double)s.x * s.x + (double)s.y * s.y + (double)s.z * s.z);
    const tdrReal rLen = fn_lSaturateToLong(dLen);
    s = {fn_rDiv(s.x, rLen), fn_rDiv(s.y, rLen), fn_rDiv(s.z, rLen)};
  }
}

// For an object without vertices the minimum stays above the maximum.
void fn_vComputeObjectBoundingBox(const stObjet *p_stObject, stVector *p_stMin, stVector *p_stMax) {
  *p_stMin = {2147483647, 2147483647, 2147483647};
  *p_stMax = {-2147483647, -2147483647, -2147483647};
  for (int32_t i = 0; i < p_stObject->Nb_Sommets; ++i) {
    const stVector &v = p_stObject->P_Sommet[i];
    p_stMin->x = v.x < p_stMin->x ? v.x : p_stMin->x;
    p_stMin->y = v.y < p_stMin->y ? v.y : p_stMin->y;
    p_stMin->z = v.z < p_stMin->z ? v.z : p_stMin->z;
    p_stMax->x = v.x > p_stMax->x ? v.x : p_stMax->x;
    p_stMax->y = v.y > p_stMax->y ? v.y : p_stMax->y;
    p_stMax->z = v.z > p_stMax->z ? v.z : p_stMax->z;
  }
}

// Half the diagonal of the box, so it is measured from the box centre and not from the object's
// origin. Half sides of 3, 4 and 0 give 5.
tdrReal fn_lComputeObjectRadius(stObjet *p_stObject) {
  stVector stMin, stMax;
  fn_vComputeObjectBoundingBox(p_stObject, &stMin, &stMax);
  // 64-bit halves: an empty object's start values must not overflow.
  const double dX = (double)(((int64_t)stMax.x - stMin.x) >> 1);
  const double dY = (double)(((int64_t)stMax.y - stMin.y) >> 1);
  const double dZ = (double)(((int64_t)stMax.z - stMin.z) >> 1);
  p_stObject->Rayon = fn_lSaturateToLong(std::sqrt(dX * dX + dY * dY + dZ * dZ));
  return p_stObject->Rayon;
}

// The list pointers are overwritten without being freed, so call this before such lists are
// attached to the object.
void fn_vPrepareObject(stObjet *p_stObject) {
  fn_vRemoveDegenerateFaces(p_stObject);
  fn_lComputeObjectRadius(p_stObject);
  fn_vSetIdentityMatrix(&p_stObject->Matrice);
  p_stObject->Position = {0, 0, 0};
  p_stObject->Englobant = nullptr;
  p_stObject->Liste_Des_I = nullptr;
  p_stObject->a_lDrawWords[0] = p_stObject->a_lDrawWords[1] = 0;
  p_stObject->a_lRunTimeWords[0] = p_stObject->a_lRunTimeWords[1] = 0;
  p_stObject->lNbSprites = 0;
  p_stObject->p_stSpritePoints = nullptr;
  p_stObject->p_stSprites = nullptr;
}

// The result has two meanings: the colour itself on a high-colour display, otherwise a palette
// index from 1 to 255.
uint32_t fn_ucGetPaletteColour(uint32_t ulColour, int32_t lPalette) {
  if (g_ucDisplayType > 2 && !g_bPalettisedTextures) return ulColour;
  // Mend: a palette number outside the texture-set palettes reads the first one.
  if (lPalette < 0 || lPalette >= C_lNbTextureSetPalettes) lPalette = 0;
  return fn_ucNearestPaletteIndex(g_a_ucTextureSetPalettes[lPalette], (int32_t)((ulColour >> 16) & 0xFF),
                                  (int32_t)((ulColour >> 8) & 0xFF), (int32_t)(ulColour & 0xFF));
}

void fn_vCreateFarSpriteObject() {
  auto fn_p_vAlloc = [](size_t ulSize) {
    void *p_v = MEM_fn_p_vAlloc(ulSize);
    if (p_v == nullptr)
      Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrAlloc, GAME_C_uwFatalBelow);
    if (p_v == nullptr) return p_v;
    // The preparation step relies on this fill: Nb_Triangles, for one, is never set below and must
    // read as 0.
    std::memset(p_v, 0, ulSize);
    return p_v;
  };
  stObjet *p_stObject = static_cast<stObjet *>(fn_p_vAlloc(sizeof(stObjet)));
  stVector *a_stV = static_cast<stVector *>(fn_p_vAlloc(4 * sizeof(stVector)));
  stVector *a_stN = static_cast<stVector *>(fn_p_vAlloc(4 * sizeof(stVector)));
  stQuadrilatere *p_stQ = static_cast<stQuadrilatere *>(fn_p_vAlloc(sizeof(stQuadrilatere)));
  if (!p_stObject || !a_stV || !a_stN || !p_stQ) return;
  // The corners share x = 0, so the face normal lies along x. The half sides are 60000 and 47768,
  // which gives a radius of about 76693.
  a_stV[0] = {0, 60000, 30000};
  a_stV[1] = {0, 60000, -65536};
  a_stV[2] = {0, -60000, -65536};
  a_stV[3] = {0, -60000, 30000};
  p_stObject->Nb_Sommets = 4;
  p_stObject->Nb_Quadrilateres = 1;
  p_stObject->P_Sommet = a_stV;
  p_stObject->P_Normale = a_stN;
  p_stObject->P_Quadrilatere = p_stQ;
  for (int16_t i = 0; i < 4; ++i) p_stQ->a_wVertex[i] = i;
  p_stQ->ucRenderFlags = C_ucFaceGouraud;
  // Without this flag the quadrilateral would add nothing to the vertex normals.
  p_stQ->ucFlags2 = C_ucFaceLit;
  p_stQ->ucContactFlags = 1;
  fn_vPrepareObject(p_stObject);
  g_p_stFarSpriteObject = p_stObject;
}

// lElapsed counts from the start of the sequence. While steps remain, each call waits for the
// current step's time and applies at most one; after the last step it waits for lDuration before
// ending or looping.
void fn_vStepTextureAnimations(stTextureAnimation *a_stAnims, int32_t lCount, int32_t lDeltaTime) {
  for (int32_t i = 0; i < lCount; ++i) {
    stTextureAnimation &a = a_stAnims[i];
    const stTextureAnimSequence *p_stSeq = a.p_stSequence;
    if (a.ucState != C_ucAnimPlaying || p_stSeq == nullptr || a.p_stTarget == nullptr) continue;
    auto fn_stFrame = [&](int16_t wFrame) {
      // Mend: a frame index outside the sequence's frames shows the default look.
      return wFrame < 0 || wFrame >= p_stSeq->wNbFrames ? a.stDefault : p_stSeq->p_stFrames[wFrame];
    };
    if (a.wStep >= 0 && a.wStep < p_stSeq->wNbSteps) {
      a.lElapsed = fn_lWrapAdd(a.lElapsed, lDeltaTime);
      const stTextureAnimStep &s = p_stSeq->p_stSteps[a.wStep];
      if (a.lElapsed >= s.lTime) {
        *a.p_stTarget = fn_stFrame(s.wFrame);
        ++a.wStep;
      }
      continue;
    }
    a.lElapsed = fn_lWrapAdd(a.lElapsed, lDeltaTime);
    if (a.lElapsed < p_stSeq->lDuration) continue;
    // The value for the end doubles as the next state: looping and playing are both 2, so a
    // looping animation simply goes on playing.
    a.ucState = a.ucAfterEnd;
    if (a.ucAfterEnd == C_ucAnimLoop) {
      *a.p_stTarget = p_stSeq->wNbFrames > 0 ? p_stSeq->p_stFrames[0] : a.stDefault;
      // Frame 0 has just been shown in place of step 0, so the sequence resumes at step 1.
      a.wStep = 1;
      // Keeps the overshoot so that loops do not drift: 320 elapsed of 300 restarts at 20.
      a.lElapsed -= p_stSeq->lDuration;
    } else {
      // Rewound so that setting the state back to playing starts from the first step.
      a.wStep = 0;
      a.lElapsed = 0;
    }
  }
}
