// Skid marks: a point ring of 90 and a quadrilateral ring of 18 per wheel.
#include "render/skidmarks.h"

#include <cstring>

#include "core/erm.h"
#include "core/mmg.h"
#include "platform/board.h"
#include "race/competitor.h"
#include "render/object_prep.h"
#include "render/polygon.h"
#include "render/scene.h"
#include "render/tex_display.h"
#include "render/tex_memory.h"

// Turns the contact points of a wheel into a strip of quadrilaterals and draws the strips as dark
// marks on the road. fn_p_stInitSkidMark must come first. fn_vAddSkidMarkPoint then opens a strip
// with a pair of edge points and extends it on later calls, and fn_vEndSkidMark closes it. Both
// rings overwrite their oldest entries, so nothing is allocated while driving. ucState says
// whether the next contact opens a strip, adds a quadrilateral or stretches the last one.
stSkidMark *g_a_p_stSkidMarks[C_lNbSkidCars * 4];
stSkidMark *g_a_p_stReplaySkidMarks[C_lNbSkidCars * 4];
uint8_t g_bSkidMarksOn = 1;

namespace {

constexpr int32_t C_lNbSkidFaceRoom = C_lNbSkidQuads + 1;
constexpr int32_t C_lNbSkidVectorRoom = C_lNbSkidPoints + 1;
// Points wait at this position until a mark is written over them.
const stVector C_stSkidRest = {0, 0, 10000};

void *fn_p_vSkidAlloc(size_t ulSize) {
  void *p_v = MEM_fn_p_vAlloc(ulSize);
  if (p_v == nullptr) {
    Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrAlloc, GAME_C_uwFatalBelow);
    return nullptr;
  }
  // The zeroes matter: fn_p_stInitSkidMark takes a null texture pointer as one still to be
  // allocated.
  std::memset(p_v, 0, ulSize);
  return p_v;
}

stVector fn_stPlus(const stVector &a, const stVector &b) {
  return {fn_lWrapAdd(a.x, b.x), fn_lWrapAdd(a.y, b.y), fn_lWrapAdd(a.z, b.z)};
}
stVector fn_stMinus(const stVector &a, const stVector &b) {
  return {fn_lWrapSub(a.x, b.x), fn_lWrapSub(a.y, b.y), fn_lWrapSub(a.z, b.z)};
}

} // namespace

// A null argument allocates a new record; an existing one is emptied and reused with its buffers.
// Returns null when an allocation fails.
stSkidMark *fn_p_stInitSkidMark(stSkidMark *p_stState) {
  stSkidMark *p_st = p_stState;
  if (p_st == nullptr) {
    p_st = (stSkidMark *)fn_p_vSkidAlloc(sizeof(stSkidMark));
    if (!p_st) return nullptr;
    stObjet &o = p_st->stMesh;
    o.P_Quadrilatere = (stQuadrilatere *)fn_p_vSkidAlloc(sizeof(stQuadrilatere) * C_lNbSkidFaceRoom);
    o.P_Sommet = (stVector *)fn_p_vSkidAlloc(sizeof(stVector) * C_lNbSkidVectorRoom);
    o.P_Normale = (stVector *)fn_p_vSkidAlloc(sizeof(stVector) * C_lNbSkidVectorRoom);
    p_st->p_stSpare = (stVector *)fn_p_vSkidAlloc(sizeof(stVector) * C_lNbSkidVectorRoom);
    p_st->a_lLight = (int32_t *)fn_p_vSkidAlloc(sizeof(int32_t) * C_lNbSkidVectorRoom);
    if (!o.P_Quadrilatere || !o.P_Sommet || !o.P_Normale || !p_st->p_stSpare || !p_st->a_lLight) return nullptr;
    for (int32_t i = 0; i < C_lNbSkidVectorRoom; ++i) p_st->a_lLight[i] = C_lSkidLightFull;
    o.lQuadRoom = C_lNbSkidFaceRoom;
  }
  p_st->lQuadIndex = 0;
  p_st->lPointIndex = 0;
  p_st->ucState = C_ucSkidNone;
  stObjet &o = p_st->stMesh;
  o.Nb_Sommets = C_lNbSkidPoints;
  o.Nb_Triangles = 0;
  o.Nb_Quadrilateres = C_lNbSkidQuads;
  o.Type = 0;
  for (int32_t i = 0; i < C_lNbSkidQuads; ++i) {
    stQuadrilatere &q = o.P_Quadrilatere[i];
    // The texture record is fetched before the face is wiped and put back afterwards, so a reset
    // does not allocate it again.
    stFaceTexture *p_stTexture = q.Des_T.T_Des;
    if (!p_stTexture) p_stTexture = (stFaceTexture *)fn_p_vSkidAlloc(sizeof(stFaceTexture));
    if (!p_stTexture) return nullptr;
    q = stQuadrilatere{};
    q.ucRenderFlags = C_ucShadeTexGouraud;
    // The face always exists; a quadrilateral not yet written is collapsed onto point 0.
    q.ucContactFlags = C_ucFaceExists;
    p_stTexture->wTexture = g_wSkidTexture;
    // The first coordinate runs across the mark and the second along it, following the corner
    // order set in fn_vExtendSkidStrip.
    const float a_fUV[4][2] = {{0, 0}, {255, 0}, {255, 16}, {0, 16}};
    std::memcpy(p_stTexture->a_fUV, a_fUV, sizeof a_fUV);
    q.Des_T.T_Des = p_stTexture;
  }
  for (int32_t i = 0; i < C_lNbSkidPoints; ++i) o.P_Sommet[i] = C_stSkidRest;
  fn_vPrepareObject(&o);
  return p_st;
}

// Returns the slot it wrote. The index may rest one past the end until the next call: with 90
// points, writing slot 89 leaves 90, and the following point goes to slot 0. A quadrilateral uses
// two new points, or four when it opens a strip, so 18 of them need at most 72 and live marks keep
// their points.
int32_t fn_lAppendSkidPoint(stSkidMark *p_stState, const stVector *p_stPoint, int32_t lLight) {
  int32_t lIndex = p_stState->lPointIndex;
  if (lIndex < 0 || lIndex >= C_lNbSkidPoints) lIndex = 0;
  p_stState->stMesh.P_Sommet[lIndex] = *p_stPoint;
  p_stState->a_lLight[lIndex] = lLight;
  p_stState->lPointIndex = lIndex + 1;
  return lIndex;
}

// n = 0 is the newest point. With 90 points, an index of 1 and n = 3 give -3, which wraps to 87.
int32_t fn_lSkidPointBack(const stSkidMark *p_stState, int32_t n) {
  int32_t l = p_stState->lPointIndex - n - 1;
  while (l < 0) l += C_lNbSkidPoints;
  return l % C_lNbSkidPoints;
}

stQuadrilatere *fn_p_stNextSkidQuad(stSkidMark *p_stState) {
  int32_t k = p_stState->lQuadIndex;
  if (k < 0 || k >= C_lNbSkidQuads) k = 0;
  p_stState->lQuadIndex = k + 1;
  stQuadrilatere *a_stQ = p_stState->stMesh.P_Quadrilatere;
  // The oldest quadrilateral vanishes one step before it is reused.
  stQuadrilatere &stNext = a_stQ[k + 1 >= C_lNbSkidQuads ? 0 : k + 1];
  // Four equal corners have no area, so the face draws nothing but stays in the mesh. After slot
  // 17 of 18, slot 0 is the one collapsed.
  stNext.a_wVertex[0] = stNext.a_wVertex[1] = stNext.a_wVertex[2] = stNext.a_wVertex[3];
  return &a_stQ[k];
}

void fn_vExtendSkidStrip(stSkidMark *p_stState, const stVector *p_stLeft, const stVector *p_stRight,
                         const stVector *p_stNormal) {
  stSkidMark &s = *p_stState;
  stVector *a_stP = s.stMesh.P_Sommet;
  // While stretching, the last pair is moved instead of adding points, so a slow wheel does not
  // use up the ring.
  if (s.ucState == C_ucSkidStretching) {
    a_stP[fn_lSkidPointBack(&s, 1)] = *p_stLeft;
    a_stP[fn_lSkidPointBack(&s, 0)] = *p_stRight;
    // Three back from the newest is the left point of the edge before, so this measures the length
    // of the last quadrilateral. Once it is long enough, the next contact starts another.
    stVector stD = fn_stMinus(*p_stLeft, a_stP[fn_lSkidPointBack(&s, 3)]);
    if (fn_rFastVectorLength(&stD) >= C_lSkidQuadLength) s.ucState = C_ucSkidNewQuad;
    return;
  }
  stQuadrilatere *p_stQ = fn_p_stNextSkidQuad(&s);
  // Both must be read before the two appends, which move the point index.
  const int32_t lNewest = fn_lSkidPointBack(&s, 0), lBefore = fn_lSkidPointBack(&s, 1);
  const int32_t lLeft = fn_lAppendSkidPoint(&s, p_stLeft, C_lSkidLightFull);
  const int32_t lRight = fn_lAppendSkidPoint(&s, p_stRight, C_lSkidLightFull);
  // The corners go round the outline: old right, old left, new left, new right. Exchanging a pair
  // would cross the face over itself.
  p_stQ->a_wVertex[0] = (int16_t)lNewest;
  p_stQ->a_wVertex[1] = (int16_t)lBefore;
  p_stQ->a_wVertex[2] = (int16_t)lLeft;
  p_stQ->a_wVertex[3] = (int16_t)lRight;
  p_stQ->stNormal = *p_stNormal;
  p_stQ->stNormal012 = *p_stNormal;
  p_stQ->stNormal023 = *p_stNormal;
  p_stQ->ucFlags2 = 0;
  s.ucState = C_ucSkidStretching;
}

// A null mark is ignored, so the result of fn_p_stSkidMark can be passed on directly. The edges
// lie lHalfWidth to either side of the contact, along the lateral vector.
void fn_vAddSkidMarkPoint(stSkidMark *p_stState, const stVector *p_stContact, const stVector *p_stLateral,
                          const stVector *p_stNormal, int32_t lHalfWidth) {
  if (!p_stState) return;
  stVector v = *p_stLateral;
  fn_vScaleVector(&v, lHalfWidth);
  const stVector L = fn_stMinus(*p_stContact, v), R = fn_stPlus(*p_stContact, v);
  if (p_stState->ucState == C_ucSkidNone) {
    // The strip starts dark: its first edge fades in.
    fn_lAppendSkidPoint(p_stState, &L, 0);
    fn_lAppendSkidPoint(p_stState, &R, 0);
    p_stState->ucState = C_ucSkidFirstPair;
    return;
  }
  fn_vExtendSkidStrip(p_stState, &L, &R, p_stNormal);
}

void fn_vEndSkidMark(stSkidMark *p_stState) {
  if (!p_stState) return;
  // A strip that ended after its first pair has no face, so its two points are given back: an
  // index of 2 returns to 0. Without this, short touches would eat into the points of older marks.
  if (p_stState->ucState == C_ucSkidFirstPair)
    p_stState->lPointIndex = (p_stState->lPointIndex - 2 + C_lNbSkidPoints) % C_lNbSkidPoints;
  // The faces already written stay visible until the ring reuses them.
  p_stState->ucState = C_ucSkidNone;
}

void fn_vDrawSkidMarks(const stTransform *p_stCamera) {
  if (!g_bSkidMarksOn) return;
  for (int32_t i = 0; i < C_lNbSkidCars; ++i) {
    if (!fn_bSkidMarkCar(i)) continue;
    for (int32_t w = 0; w < 4; ++w) {
      stSkidMark *p_st = g_a_p_stSkidMarks[i * 4 + w];
      if (!p_st) continue;
      p_st->stMesh.Nb_Sommets = C_lNbSkidPoints;
      p_st->stMesh.Nb_Quadrilateres = C_lNbSkidQuads;
      fn_vDrawMesh(&p_st->stMesh, p_stCamera, p_st->a_lLight);
    }
  }
}

// The bounds are tested before the competitor is read. Marks belong to human cars of player 0 or
// 1.
bool fn_bSkidMarkCar(int32_t lCar) {
  if (lCar < 0 || lCar >= C_lNbSkidCars || lCar >= g_lNbCompetitors) return false;
  const stCompetitor &c = g_a_stCompetitor[lCar];
  return fn_bIsHumanCar(&c) && (c.lPlayerIndex == 0 || c.lPlayerIndex == 1);
}

stSkidMark *fn_p_stSkidMark(int32_t lCar, int32_t lWheel) {
  // Mend: only the cars and wheels the table holds.
  if (lCar < 0 || lCar >= C_lNbSkidCars || lWheel < 0 || lWheel > 3) return nullptr;
  return g_a_p_stSkidMarks[lCar * 4 + lWheel];
}

void fn_vDrawSkidMarkPass(const stTransform *p_stCamera) {
  if (!g_bSkidMarksOn) return;
  // The road is darkened by the mark: texture times iterated alpha takes colour off it.
  g_p_fn_lDrawPolygon = fn_lDrawDarkenPolygon;
  // The source colour is the texture scaled by the iterated alpha, so an alpha of 0 leaves the
  // road as it was.
  grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
                 GR_COMBINE_OTHER_TEXTURE, FXFALSE);
  // The road keeps one minus the source colour: a source of 0.25 leaves 75 percent of it.
  grAlphaBlendFunction(GR_BLEND_ZERO, GR_BLEND_ONE_MINUS_SRC_COLOR, GR_BLEND_ZERO, GR_BLEND_ZERO);
  // Marks are still tested against the depth buffer but do not write to it, so overlapping marks
  // do not hide one another.
  grDepthMask(FXFALSE);
  if (g_wSkidTexture >= 0) fn_vSelectTexture(g_wSkidTexture);
  // The marks lie in the plane of the road; the offset keeps the two from fighting over the same
  // depth.
  grDepthBiasLevel(-256);
  fn_vDrawSkidMarks(p_stCamera);
  // The bias, depth writes, blending and polygon routine are put back for what is drawn next. The
  // colour combine is left as set above, so a following pass has to choose its own.
  grDepthBiasLevel(0);
  grDepthMask(FXTRUE);
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO, GR_BLEND_ZERO);
  g_p_fn_lDrawPolygon = fn_lDrawPolygon;
}
