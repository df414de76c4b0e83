// Tyre tread dirt.
#include "render/tread.h"

#include <cmath>
#include <cstring>

#include "core/debugtools.h"
#include "platform/board.h"
#include "race/competitor.h"
#include "render/car_draw.h"
#include "render/polygon.h"
#include "render/tex_memory.h"
#include "render/transform.h"
#include "render/viewport.h"
#include "sim/car.h"
#include "sim/carbank.h"
#include "sim/circuit.h"
#include "sim/contact.h"
#include "sim/damage.h"
#include "sim/surface.h"

// Collects ground colour on the treads of the cars' wheels and draws it over the wheel meshes.
// Ground textures are marked as leaving dirt beforehand; each step then turns a wheel's spin angle
// into a tread segment, dirties the segments passed since the last step, fades the other colours
// and finally draws what is left. The tables below carry this state between steps: dirt is held
// per car, wheel and segment, while the tread layouts and the colour slots are shared by all cars.
// Segments are numbered in ring order, not by mesh face, so the layouts must exist before dirt can
// be collected or drawn.
stTyreDirtSegment g_a_stTyreDirt[C_lNbDirtCars][4][C_lNbDirtSegments];
stWheelDirt g_a_stWheelDirt[C_lNbDirtCars][4];
stTreadLayout g_a_stTreadLayout[4];
uint8_t g_bTreadAnalysed;
uint32_t g_a_ulDirtColours[C_lNbDirtColours];
int32_t g_lNbDirtColours;
stSurfaceDirt g_a_stSurfaceDirt[2000];

namespace {

// Must match the size of g_a_stSurfaceDirt, as it is the bound checked before that table is
// indexed.
constexpr int32_t C_lNbSurfaceTextures = 2000;
// Red, green and blue from the high byte down, as the palette code splits them: this one is 60,
// 90, 30.
constexpr uint32_t C_ulGrassDirt = 0x003C5A1E;
constexpr uint32_t C_ulGravelDirt = 0x00A08850;

// Clamps the competitor count to the size of the dirt tables; cars beyond them neither collect nor
// show dirt.
int32_t fn_lNbDirtCars() {
  const int32_t n = g_lNbCompetitors;
  return n < 0 ? 0 : n > C_lNbDirtCars ? C_lNbDirtCars : n;
}

// The wheel mesh of a model's level of detail (-1 none): the structure of its wheel entry.
const stObjet *fn_p_stWheelMesh(const st3DCar *p_stModel, int32_t lLevel, int32_t lWheel) {
  if (!p_stModel || !p_stModel->p_stOODDesc || p_stModel->lNbDesc <= 0) return nullptr;
  // A level past the last one uses the last, a negative one the first.
  if (lLevel >= p_stModel->lNbDesc) lLevel = p_stModel->lNbDesc - 1;
  const stOODDesc &d = p_stModel->p_stOODDesc[lLevel < 0 ? 0 : lLevel];
  if (!d.OODWheel || lWheel >= d.wNbWheel) return nullptr;
  const int32_t lStruct = d.OODWheel[lWheel].wDisplayed;
  if (lStruct < 0 || lStruct >= p_stModel->lNbStructures || !p_stModel->pp_stStructure) return nullptr;
  return p_stModel->pp_stStructure[lStruct];
}

// Segments with texture -1 are skipped by the drawing. The pick-up flag is left as it was, since
// it is set from outside through fn_vSetWheelMarking.
void fn_vClearCar(int32_t lCar) {
  for (int32_t w = 0; w < 4; ++w) {
    for (stTyreDirtSegment &s : g_a_stTyreDirt[lCar][w]) {
      s = stTyreDirtSegment{};
      s.lTexture = -1;
    }
    g_a_stWheelDirt[lCar][w].bDirty = 0;
    g_a_stWheelDirt[lCar][w].lCurrent = g_a_stTreadLayout[w].lRest;
  }
}

// Fades every level of a segment but lKeep; a level below 0 is cleared with its bit.
void fn_vFadeSegment(stTyreDirtSegment &s, float fFade, int32_t lKeep) {
  // With lKeep -1 no level is spared. A level of 0.05 faded by 0.1 becomes 0 and loses its bit;
  // with a fade of 0, as on a wheel that stands still, nothing changes.
  for (int32_t k = 0; k < C_lNbDirtColours; ++k) {
    if (k == lKeep || !(s.lMask & (1 << k))) continue;
    s.a_fLevel[k] -= fFade;
    if (s.a_fLevel[k] < 0.0f) {
      s.a_fLevel[k] = 0.0f;
      s.lMask &= ~(1 << k);
    }
  }
}

// The texture of the wheel's contact face, -1 none.
int32_t fn_lContactTexture(const stWheel &w) {
  const stObjet *p_stO = w.p_stFaceObject;
  if (!p_stO || w.lFaceIndex < 0) return -1;
  const stFaceTexture *p_stT = nullptr;
  if (w.ucFaceIsQuad) {
    if (w.lFaceIndex < p_stO->Nb_Quadrilateres && p_stO->P_Quadrilatere)
      p_stT = p_stO->P_Quadrilatere[w.lFaceIndex].Des_T.T_Des;
  } else if (w.lFaceIndex < p_stO->Nb_Triangles && p_stO->P_Triangle) {
    p_stT = p_stO->P_Triangle[w.lFaceIndex].Des_T.T_Des;
  }
  // A texture found here also proves that the face array exists and the index is in range, so the
  // flags below can be read without testing again.
  if (!p_stT) return -1;
  const uint8_t ucShading = w.ucFaceIsQuad ? p_stO->P_Quadrilatere[w.lFaceIndex].ucRenderFlags
                                           : p_stO->P_Triangle[w.lFaceIndex].ucRenderFlags;
  return (ucShading & C_ucShadeTexture) ? p_stT->wTexture : -1;
}

// The slot of a dirt colour, registering it while fewer than six are known; -1 none.
int32_t fn_lDirtSlot(uint32_t ulColour) {
  // The slot number is also the bit in a segment's mask, the index of its level and, plus one, its
  // palette entry, so a slot must not move while any segment uses it.
  for (int32_t k = 0; k < g_lNbDirtColours; ++k)
    if (g_a_ulDirtColours[k] == ulColour) return k;
  // With six colours known, a seventh gets no slot: segments rolling over it take no new level and
  // fade as on clean road.
  if (g_lNbDirtColours >= C_lNbDirtColours) return -1;
  g_a_ulDirtColours[g_lNbDirtColours] = ulColour;
  return g_lNbDirtColours++;
}

} // namespace

void fn_vSetSurfaceDirt(int32_t lTexture, uint8_t ucFlags, uint32_t ulColour) {
  if (lTexture < 0 || lTexture >= C_lNbSurfaceTextures) return;
  g_a_stSurfaceDirt[lTexture].ucFlags = ucFlags;
  g_a_stSurfaceDirt[lTexture].ulColour = ulColour & 0xFFFFFF;
}

void fn_vInitSurfaceDirt() {
  std::memset(g_a_stSurfaceDirt, 0, sizeof g_a_stSurfaceDirt);
  for (int32_t s = 0; Liste_Secteurs && s < g_lNbSecteurs; ++s) {
    const stObjet *p_stG = Liste_Secteurs[s].Route;
    if (!p_stG) continue;
    auto fn_vFace = [](uint8_t ucBump, uint8_t ucShading, const stFaceTexture *p_stT) {
      if (!p_stT || !(ucShading & C_ucShadeTexture)) return;
      // A surface number outside the table counts as surface 0. Kinds other than 2 and 3 leave the
      // entry alone, so a texture used on both grass and road still leaves dirt; between grass and
      // gravel the last face visited decides.
      const int32_t lKind = g_ax_stSurfaces[ucBump < C_lNbSurfaces ? ucBump : 0].lKind;
      if (lKind == 2) fn_vSetSurfaceDirt(p_stT->wTexture, C_ucSurfaceLeavesDirt, C_ulGrassDirt);
      if (lKind == 3) fn_vSetSurfaceDirt(p_stT->wTexture, C_ucSurfaceLeavesDirt, C_ulGravelDirt);
    };
    for (int32_t i = 0; p_stG->P_Quadrilatere && i < p_stG->Nb_Quadrilateres; ++i)
      fn_vFace(p_stG->P_Quadrilatere[i].ucBump, p_stG->P_Quadrilatere[i].ucRenderFlags,
               p_stG->P_Quadrilatere[i].Des_T.T_Des);
    for (int32_t i = 0; p_stG->P_Triangle && i < p_stG->Nb_Triangles; ++i)
      fn_vFace(p_stG->P_Triangle[i].ucBump, p_stG->P_Triangle[i].ucRenderFlags, p_stG->P_Triangle[i].Des_T.T_Des);
  }
}

// Compares vertex indices, not positions: two faces that touch through duplicated vertices do not
// count as joined. One common index is enough.
bool fn_bQuadsShareVertex(const int16_t *a_wA, const int16_t *a_wB) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (a_wA[i] == a_wB[j]) return true;
  return false;
}

void fn_vOrderTreadFaces(const stObjet *p_stMesh, const int16_t *a_wTread, int32_t lNb, stTreadLayout *p_stLayout) {
  // Two quads of the mesh are taken as not belonging to the ring: 14 quads give 12 segments, 8
  // give 6.
  int32_t lSegments = p_stMesh->Nb_Quadrilateres - 2;
  if (lSegments > C_lNbDirtSegments) lSegments = C_lNbDirtSegments;
  if (lSegments < 0) lSegments = 0;
  bool a_bUsed[C_lNbDirtSegments] = {};
  int32_t lOut = 0;
  if (lNb > 0 && lSegments > 0) {
    p_stLayout->a_wFaces[lOut++] = a_wTread[0];
    a_bUsed[0] = true;
  }
  // Walks from face to face, taking the first unused one in the list that shares a vertex with the
  // last placed. It stops early when no neighbour is left.
  while (lOut < lSegments) {
    const int16_t *a_wLast = p_stMesh->P_Quadrilatere[p_stLayout->a_wFaces[lOut - 1]].a_wVertex;
    int32_t lNext = -1;
    for (int32_t i = 0; i < lNb && lNext < 0; ++i)
      if (!a_bUsed[i] && fn_bQuadsShareVertex(a_wLast, p_stMesh->P_Quadrilatere[a_wTread[i]].a_wVertex)) lNext = i;
    if (lNext < 0) break;
    a_bUsed[lNext] = true;
    p_stLayout->a_wFaces[lOut++] = a_wTread[lNext];
  }
  // Mend: a ring shorter than the mesh's count has only the faces found.
  p_stLayout->lNbSegments = lOut;
}

// Picks the face with the smallest sum of vertex z in mesh space. The result is a position in the
// ring order, to which the spin angle's segment offset is added.
void fn_vFindRestSegments(const stObjet *p_stMesh, stTreadLayout *p_stLayout) {
  int64_t llBest = 0;
  p_stLayout->lRest = 0;
  for (int32_t i = 0; i < p_stLayout->lNbSegments; ++i) {
    const int16_t *a_w = p_stMesh->P_Quadrilatere[p_stLayout->a_wFaces[i]].a_wVertex;
    int64_t llSum = 0;
    for (int k = 0; k < 4; ++k) llSum += p_stMesh->P_Sommet[a_w[k]].z;
    // The later face wins a tie.
    if (i == 0 || llSum <= llBest) {
      llBest = llSum;
      p_stLayout->lRest = i;
    }
  }
}

void fn_vAnalyseTreadMesh(const stObjet *p_stMesh, stTreadLayout *p_stLayout) {
  *p_stLayout = stTreadLayout{};
  if (!p_stMesh || p_stMesh->Nb_Quadrilateres <= 0 || !p_stMesh->P_Quadrilatere) return;
  // Faces joined to face 0 by shared vertices form the tread list, the rest the other list.
  const int32_t lNb = p_stMesh->Nb_Quadrilateres;
  int16_t a_wTread[256], a_wOther[256];
  int32_t lTread = 0, lOther = 0;
  // A single pass: a face joins only through a face of lower index already in the tread list. At
  // most 256 faces are looked at, the size of both lists.
  for (int32_t i = 0; i < lNb && i < 256; ++i) {
    bool bJoins = i == 0;
    for (int32_t j = 0; j < lTread && !bJoins; ++j)
      bJoins =
          fn_bQuadsShareVertex(p_stMesh->P_Quadrilatere[i].a_wVertex, p_stMesh->P_Quadrilatere[a_wTread[j]].a_wVertex);
    (bJoins ? a_wTread[lTread++] : a_wOther[lOther++]) = (int16_t)i;
  }
  // Face 0 may lie outside the tread, so the longer list is taken as the tread; a tie goes to face
  // 0's list.
  const bool bTread = lTread >= lOther;
  fn_vOrderTreadFaces(p_stMesh, bTread ? a_wTread : a_wOther, bTread ? lTread : lOther, p_stLayout);
  fn_vFindRestSegments(p_stMesh, p_stLayout);
}

// Rises linearly to 2.0 at a speed of 400: 200 gives 1.0. The contact branch only runs above
// C_lDirtMinSpin, so it gets the full 2.0.
float fn_rDirtGain(int32_t lSpeed) {
  const float f = (float)lSpeed / 400.0f;
  return 2.0f * (f < 1.0f ? f : 1.0f);
}

// Level lost per update, at most 0.1 from a speed of 400 on and 0 at rest, so a stopped wheel
// keeps its dirt.
float fn_rDirtFade(int32_t lSpeed) {
  const float f = (float)lSpeed / 400.0f;
  return 0.1f * (f < 1.0f ? f : 1.0f);
}

void fn_vSetWheelMarking(int32_t lCar, int32_t lWheel, int32_t lValue) {
  // Mend: only the cars and wheels the tables hold.
  if (lCar < 0 || lCar >= C_lNbDirtCars || lWheel < 0 || lWheel > 3) return;
  g_a_stWheelDirt[lCar][lWheel].lPickUp = lValue;
}

void fn_vResetCarTyreMarks(int32_t lCar) {
  if (lCar < 0 || lCar >= C_lNbDirtCars) return;
  // The colour slots stay, because the masks of other cars still refer to them.
  fn_vClearCar(lCar);
}

void fn_vInitTyreMarks() {
  for (int32_t i = 0; i < C_lNbDirtCars; ++i) fn_vClearCar(i);
  // Slots can be dropped here because every car's masks were just cleared.
  g_lNbDirtColours = 0;
  std::memset(g_a_ulDirtColours, 0, sizeof g_a_ulDirtColours);
}

void fn_vResetTyreMarks() { fn_vInitTyreMarks(); }

void fn_vUpdateCarTyreDirt(int32_t lCar) {
  if (lCar < 0 || lCar >= C_lNbDirtCars) return;
  const stCar *p_stCar = g_a_stCompetitor[lCar].p_stCar;
  if (!p_stCar) return;
  for (int32_t w = 0; w < 4; ++w) {
    const stWheel &stW = p_stCar->stMeca_.ax_stWheel[w];
    stWheelDirt &d = g_a_stWheelDirt[lCar][w];
    stTyreDirtSegment *a_stS = g_a_stTyreDirt[lCar][w];
    const int32_t n = g_a_stTreadLayout[w].lNbSegments;
    const int32_t lSpeed = fn_lAbs(stW.rSpinSpeed);
    const float fFade = fn_rDirtFade(lSpeed);
    if (stW.ucInContact && d.lPickUp == 1) {
      // Leaves the wheel as it is, dirt included. The test on n also guards the divisions below
      // while no tread layout is known.
      if (lSpeed <= C_lDirtMinSpin || n <= 0) continue;
      // Maps an angle from -pi to pi onto 0 to n segments, in 64 bits so the product cannot
      // overflow. With n 12, an angle of 1.0 (65536) gives 4.14 * 12 / 6.28 = 7; with rest segment
      // 3 the contact is at segment 10.
      const int64_t llTurn = ((int64_t)stW.rSpinAngle + C_rPi) * n / C_rTwoPi;
      int32_t lNew = (int32_t)((g_a_stTreadLayout[w].lRest + llTurn) % n);
      // The remainder keeps the sign of a negative angle sum; adding n brings it back to 0..n-1.
      if (lNew < 0) lNew += n;
      int32_t lFrom = d.lCurrent;
      if (lFrom < 0 || lFrom >= n) lFrom = lNew;
      const int32_t lTexture = fn_lContactTexture(stW);
      const bool bDirt = lTexture >= 0 && lTexture < C_lNbSurfaceTextures &&
                         (g_a_stSurfaceDirt[lTexture].ucFlags & C_ucSurfaceLeavesDirt);
      const int32_t lSlot = bDirt ? fn_lDirtSlot(g_a_stSurfaceDirt[lTexture].ulColour) : -1;
      // Visits the segments from the last contact to the new one, both included, so a fast wheel
      // skips none: from 10 to 1 of 12 it touches 10, 11, 0 and 1. The walk only goes forward, so
      // a step back from 5 to 4 covers the whole ring. lGuard bounds the loop.
      for (int32_t k = lFrom, lGuard = 0; lGuard <= n; k = (k + 1) % n, ++lGuard) {
        stTyreDirtSegment &s = a_stS[k];
        s.fIntensity += fn_rDirtGain(lSpeed);
        if (s.fIntensity > 100.0f) s.fIntensity = 100.0f;
        if (lSlot >= 0) {
          if (!(s.lMask & (1 << lSlot))) {
            s.lMask |= 1 << lSlot;
            s.a_fLevel[lSlot] = 0.0f;
          }
          // Each pass adds 0.1, so the cap of 0.85 is reached on the ninth.
          s.a_fLevel[lSlot] += 0.1f;
          if (s.a_fLevel[lSlot] > C_fDirtLevelMax) s.a_fLevel[lSlot] = C_fDirtLevelMax;
        }
        // A change of ground restarts the intensity, dropping the gain just added.
        if (lTexture != s.lTexture) s.fIntensity = 0.0f;
        // Without a textured contact face this becomes -1, which hides the segment from the
        // drawing though its levels remain.
        s.lTexture = lTexture;
        d.bDirty = 1;
        if (k == lNew) break;
      }
      // The colour being picked up is spared on the whole ring, not just on the segments passed.
      // On clean ground lSlot is -1 and every colour fades.
      for (int32_t k = 0; k < n; ++k) fn_vFadeSegment(a_stS[k], fFade, lSlot);
      d.lCurrent = lNew;
    } else if (d.bDirty) {
      // Out of contact, or with pick-up off, all colours fade: a full 0.85 at 0.1 per update is
      // gone after nine. The dirty flag is dropped only once no segment has a level left.
      bool bAny = false;
      for (int32_t k = 0; k < C_lNbDirtSegments; ++k) {
        fn_vFadeSegment(a_stS[k], fFade, -1);
        bAny = bAny || a_stS[k].lMask != 0;
      }
      if (!bAny) {
        d.bDirty = 0;
        for (int32_t k = 0; k < C_lNbDirtSegments; ++k) a_stS[k].lTexture = -1;
      }
    }
  }
}

// Scales each present colour by its level: 0x3C5A1E at 0.5 becomes 0x1E2D0F. Absent slots and
// entry 0 are black, which adds nothing in the additive blend. Levels up to 0.85 keep each channel
// within its byte.
void fn_vDownloadDirtPalette(int32_t lMask, const float *a_fLevels) {
  static uint32_t s_a_ulPalette[256];
  s_a_ulPalette[0] = 0;
  for (int32_t k = 0; k < C_lNbDirtColours; ++k) {
    uint32_t ul = 0;
    if (lMask & (1 << k)) {
      const uint32_t c = g_a_ulDirtColours[k];
      const float f = a_fLevels[k];
      ul = ((uint32_t)((float)((c >> 16) & 0xFF) * f) << 16) | ((uint32_t)((float)((c >> 8) & 0xFF) * f) << 8) |
           (uint32_t)((float)(c & 0xFF) * f);
    }
    s_a_ulPalette[k + 1] = ul;
  }
  // The end index is inclusive: entries 0 to 6, black and the six colours.
  grTexDownloadTablePartial(GR_TMU0, GR_TEXTABLE_PALETTE, s_a_ulPalette, 0, 6);
}

namespace {

// The dirt of one wheel's tread faces, the mesh transformed already.
void fn_vDrawTyreDirtSegments(const stObjet *p_stMesh, const stTyreDirtSegment *a_stS, int32_t lWheel) {
  const stTreadLayout &stL = g_a_stTreadLayout[lWheel];
  for (int32_t i = 0; i < stL.lNbSegments; ++i) {
    const stTyreDirtSegment &s = a_stS[i];
    const int32_t lFace = stL.a_wFaces[i];
    if (s.lTexture < 0 || lFace < 0 || lFace >= p_stMesh->Nb_Quadrilateres) continue;
    const stQuadrilatere &q = p_stMesh->P_Quadrilatere[lFace];
    fn_vSelectTexture(s.lTexture);
    // Loaded again for each segment, as each has its own mix of levels.
    fn_vDownloadDirtPalette(s.lMask, s.a_fLevel);
    stPolyVertex a_stQ[4];
    bool bOk = true;
    for (int k = 0; k < 4; ++k) {
      const int32_t v = q.a_wVertex[k];
      if (v < 0 || v >= p_stMesh->Nb_Sommets) bOk = false;
      if (!bOk) break;
      stPolyVertex &p = a_stQ[k];
      p = stPolyVertex{};
      // The work arrays hold the wheel transformed last, so this must run before any other object
      // is transformed.
      p.x = g_a_fVertexScreenX[v];
      p.y = g_a_fVertexScreenY[v];
      p.oow = g_a_fVertexOow[v];
      p.lCamX = g_a_lVertexCamX[v];
      p.lCamY = g_a_lVertexCamY[v];
      p.lCamZ = g_a_lVertexCamZ[v];
      p.sow = q.Des_T.T_Des ? q.Des_T.T_Des->a_fUV[k][0] : 0.0f;
      p.tow = q.Des_T.T_Des ? q.Des_T.T_Des->a_fUV[k][1] : 0.0f;
    }
    if (!bOk) continue;
    // Two triangles, each clipped at the near plane and the window and drawn as a fan.
    for (int h = 0; h < 2; ++h) {
      // Splits the quad into corners 0, 1, 2 and 0, 2, 3.
      const stPolyVertex a_stIn[3] = {a_stQ[0], a_stQ[1 + h], a_stQ[2 + h]};
      stPolyVertex a_stOut[C_lNbPolygonVertices];
      fn_lClipPolygonNearPlane(3, a_stIn, a_stOut);
      // The vertex count is taken from the clipper's global, which the next near clip will
      // overwrite.
      int32_t lCount = g_lNbNearClippedVertices;
      if (lCount < 3) continue;
      // Done after the near clip, which works with plain texture coordinates, and before the
      // window clip: s/w and t/w are linear on screen, and Glide expects them in this form.
      for (int32_t k = 0; k < lCount; ++k) {
        a_stOut[k].sow *= a_stOut[k].oow;
        a_stOut[k].tow *= a_stOut[k].oow;
      }
      lCount = fn_lClipPolygonToWindow(a_stOut, lCount);
      if (lCount < 3) continue;
      GrVertex a_stV[C_lNbPolygonVertices];
      std::memset(a_stV, 0, sizeof a_stV);
      for (int32_t k = 0; k < lCount; ++k) {
        a_stV[k].x = a_stOut[k].x;
        a_stV[k].y = a_stOut[k].y;
        // The colour combine scales the texture by this alpha: 100 of 255, about 0.39 of the
        // palette colour.
        a_stV[k].a = 100.0f;
        a_stV[k].oow = a_stOut[k].oow;
        a_stV[k].tmuvtx[0].sow = a_stOut[k].sow;
        a_stV[k].tmuvtx[0].tow = a_stOut[k].tow;
        a_stV[k].tmuvtx[0].oow = a_stOut[k].oow;
      }
      for (int32_t k = 1; k + 1 < lCount; ++k) grDrawTriangle(&a_stV[0], &a_stV[k], &a_stV[k + 1]);
    }
  }
}

void fn_vDrawCarTyreDirt(int32_t lCar, const stTransform *p_stCamera) {
  const stCar *p_stCar = g_a_stCompetitor[lCar].p_stCar;
  if (!p_stCar || p_stCar->lDisplayLod != 0) return;
  for (int32_t w = 0; w < 4; ++w) {
    if (!g_a_stWheelDirt[lCar][w].bDirty) continue;
    const stPartDamage *p_stPart = fn_p_stWheelPart(lCar, w);
    if (p_stPart && p_stPart->lLevel >= 3) continue;
    const stObjet *p_stMesh = fn_p_stWheelMesh(p_stCar->p_st3DCar, 0, w);
    if (!p_stMesh || !p_stMesh->P_Sommet) continue;
    // Placed by the car's display frame and the wheel's own transform.
    stMatrix stD;
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) (&stD.a_stRow[r].x)[k] = p_stCar->stDisplayMatrix[r * 3 + k];
    stMatrix stM;
    stVector stP;
    fn_vMatrixProduct(&stM, &stD, &p_stCar->ax_stWheelDisplay[w].stOrientation);
    fn_vTransformPoint(&stP, &stD, &p_stCar->ax_stWheelDisplay[w].stOffset, &p_stCar->stDisplayPosition);
    const stVector d = {fn_lWrapSub(stP.x, p_stCamera->stPosition.x), fn_lWrapSub(stP.y, p_stCamera->stPosition.y),
                        fn_lWrapSub(stP.z, p_stCamera->stPosition.z)};
    // The sphere test takes the centre relative to the camera position; a wheel outside the view
    // is dropped before the costlier transform.
    if (fn_lSphereInFrustum(d, p_stMesh->Rayon, p_stCamera, 1) == 0) continue;
    stTransform stT;
    fn_vComputeObjectToCamera(&stM, &stP, p_stCamera, &stT);
    fn_vTransformObject(p_stMesh->Nb_Sommets, p_stMesh->P_Sommet, stT, C_lTransformAll);
    // Source and destination are added, so dirt only brightens the tread and black texels leave it
    // unchanged.
    grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO);
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    fn_vDrawTyreDirtSegments(p_stMesh, g_a_stTyreDirt[lCar][w], w);
  }
}

} // namespace

void fn_vDrawAllTyreDirt(const stTransform *p_stCamera) {
  // The overlay lies on the same faces as the tread, at equal depth, where a strict less test
  // would reject it. The strict test is set again afterwards.
  grDepthBufferFunction(GR_CMP_LEQUAL);
  for (int32_t i = 0; i < fn_lNbDirtCars(); ++i) fn_vDrawCarTyreDirt(i, p_stCamera);
  grDepthBufferFunction(GR_CMP_LESS);
}

void fn_vUpdateTyreMarks(const stTransform *p_stCamera) {
  g_p_fnProfilerStart(C_lDirtProfileSlot);
  // Waits until the first car has a model, then runs once. Until then the layouts have no segments
  // and the updates below collect nothing.
  if (!g_bTreadAnalysed && fn_lNbDirtCars() > 0) {
    const stCar *p_stFirst = g_a_stCompetitor[0].p_stCar;
    if (p_stFirst && p_stFirst->p_st3DCar) {
      g_bTreadAnalysed = 1;
      const int32_t lLevel = p_stFirst->lDisplayLod < 0 ? 0 : p_stFirst->lDisplayLod;
      for (int32_t w = 0; w < 4; ++w)
        fn_vAnalyseTreadMesh(fn_p_stWheelMesh(p_stFirst->p_st3DCar, lLevel, w), &g_a_stTreadLayout[w]);
    }
  }
  // Updating before drawing shows this step's dirt at once.
  for (int32_t i = 0; i < fn_lNbDirtCars(); ++i) fn_vUpdateCarTyreDirt(i);
  fn_vDrawAllTyreDirt(p_stCamera);
  g_p_fnProfilerStop(C_lDirtProfileSlot);
}
