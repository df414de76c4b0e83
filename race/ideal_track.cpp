// Ideal-track objects by sector and their display.
#include "race/ideal_track.h"

#include <cstring>

#include "core/debugtools.h"
#include "core/mmg.h"
#include "core/shell.h"
#include "overlay/trace.h"
#include "race/game_thread.h"
#include "race/ideal_build.h"
#include "race/ideal_geometry.h"
#include "render/object_prep.h"
#include "render/polygon.h"
#include "render/scene.h"
#include "render/tex_display.h"
#include "render/transform.h"
#include "sim/circuit.h"

// Cuts the closed ribbon between the right and left edge points into quadrilaterals and stores
// each in an object owned by a circuit sector, then draws those objects for a view. The build
// picks a sector for each quadrilateral, allocates that sector's object on first use, and adds
// shared vertices and the face. Objects are finished only if the whole ribbon found its place;
// otherwise all of them are freed. Allocation, finishing and release all work in the race memory
// block, so they have to select it first.
stFaceTexture g_stIdealTrackTexture;
int32_t g_bIdealTrackDisplay = 1;

namespace {

// The race-data block is the memory mode of every allocation and release here; the
// caller's mode comes back afterwards.
struct stRaceBlockScope {
  uint8_t ucId;
  stMemoryBlock *p_stBlock;
  // Remembers the current mode before switching, and creates the race block on first use, when it
  // has no memory yet.
  stRaceBlockScope() : ucId(g_ucMemBlockId), p_stBlock(g_p_stMemCurrentBlock) {
    stMemoryBlock &stRace = g_a_stMemoryBlocks[C_ucGameBlockRace];
    if (!stRace.p_ucBegin) MEM_fn_vCreateBlock(&stRace, C_a_ulGameBlockSize[C_ucGameBlockRace]);
    MEM_fn_vSelectBlock(C_ucGameBlockRace, &stRace);
  }
  // Dynamic mode is restored through its own call; any other mode needs both the saved id and the
  // saved block.
  ~stRaceBlockScope() {
    if (ucId == C_ucMemDynamicMode) MEM_fn_vSelectDynamic();
    else MEM_fn_vSelectBlock(ucId, p_stBlock);
  }
  // A copy would restore the saved mode a second time, at the end of its own life.
  stRaceBlockScope(const stRaceBlockScope &) = delete;
  stRaceBlockScope &operator=(const stRaceBlockScope &) = delete;
};

// The memory is cleared, so a new object starts with zero counts and null arrays. fn_bComplete and
// the release code rely on those nulls to recognise a partly built object.
template <class T> T *fn_p_tAlloc(size_t ulSize, const char *szFailure) {
  void *p_v = MEM_fn_p_vAlloc(ulSize);
  if (!p_v) {
    fn_vTraceMessage("%s", szFailure);
    return nullptr;
  }
  std::memset(p_v, 0, ulSize);
  return static_cast<T *>(p_v);
}

bool fn_bSame(const stVector &a, const stVector &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool fn_bComplete(const stObjet *p_stObject) {
  return p_stObject && p_stObject->P_Sommet && p_stObject->P_Normale && p_stObject->P_Quadrilatere &&
         p_stObject->Liste_Des_I;
}

stVector fn_stOffset(const stVector &a, const stVector &b) {
  return {fn_lWrapSub(a.x, b.x), fn_lWrapSub(a.y, b.y), fn_lWrapSub(a.z, b.z)};
}

// Averages the corners and measures from that centre. The sums are 64-bit because corners can
// exceed 32 bits together: four coordinates of 1000000000 add up to 4000000000, above the limit of
// 2147483647, though their mean fits.
int32_t fn_lFaceCentreDistance(const stObjet *p_stRoute, const int16_t *a_wIndex, int32_t lNb, const stVector *p_stP) {
  int64_t a_ll[3] = {0, 0, 0};
  for (int32_t k = 0; k < lNb; ++k) {
    // Mend: a face naming a vertex the object lacks has no centre.
    if (a_wIndex[k] < 0 || a_wIndex[k] >= p_stRoute->Nb_Sommets) return INT32_MAX;
    const stVector &v = p_stRoute->P_Sommet[a_wIndex[k]];
    a_ll[0] += v.x, a_ll[1] += v.y, a_ll[2] += v.z;
  }
  const stVector stCentre = {fn_lDiv(a_ll[0], lNb), fn_lDiv(a_ll[1], lNb), fn_lDiv(a_ll[2], lNb)};
  return fn_lSquaredDistance(p_stP, &stCentre);
}

} // namespace

// Neighbouring quadrilaterals share their common edge, so an equal point returns its existing
// index and keeps the intensity it was first given. This search comes before the capacity test, so
// a full object still accepts points it already holds. With 150 places, a continuous strip of n
// faces with distinct points needs 2n + 2 vertices and fills up at 74 faces, before the 80-face
// limit.
int32_t fn_vInsertVertex(stObjet *p_stObject, const stVector *p_stPoint, uint8_t ucIntensity, int32_t lCapacity) {
  if (!fn_bComplete(p_stObject)) return -1;
  for (int32_t i = 0; i < p_stObject->Nb_Sommets; ++i)
    if (fn_bSame(p_stObject->P_Sommet[i], *p_stPoint)) return i;
  if (p_stObject->Nb_Sommets + 1 > lCapacity) {
    fn_vTraceMessage("fn_vInsertVertex : Number of vertex by Ideal Track Object too large : (%ld >= %ld)",
                     static_cast<long>(p_stObject->Nb_Sommets + 1), static_cast<long>(lCapacity));
    return -1;
  }
  const int32_t lIndex = p_stObject->Nb_Sommets++;
  p_stObject->P_Sommet[lIndex] = *p_stPoint;
  p_stObject->Liste_Des_I[lIndex] = ucIntensity;
  return lIndex;
}

int32_t fn_lInsertQuad(stObjet *p_stObject, const int16_t a_wVertex[4], stFaceTexture *p_stTexture, int32_t lCapacity) {
  if (!fn_bComplete(p_stObject)) return -1;
  if (p_stObject->Nb_Quadrilateres + 1 > lCapacity) {
    fn_vTraceMessage("fn_lInsertQuad : Number of quadrilateral by Ideal Track Object too large : modify "
                     "C_lMaxQuadrilateralBySector");
    return -1;
  }
  stQuadrilatere &q = p_stObject->P_Quadrilatere[p_stObject->Nb_Quadrilateres++];
  q = stQuadrilatere{};
  std::memcpy(q.a_wVertex, a_wVertex, sizeof q.a_wVertex);
  q.ucRenderFlags = C_ucFaceGouraud | C_ucFaceTextured;
  q.ucContactFlags = 1;
  // Only the pointer is stored, so the texture must outlive the object; the build passes the
  // global one.
  q.Des_T.T_Des = p_stTexture;
  return 0;
}

// Does nothing for a sector that already has an object, so the build can call it for every
// quadrilateral. A failed allocation leaves the object incomplete, which callers detect with
// fn_bComplete.
void fn_vAllocIdealTrack(int32_t lSector) {
  if (lSector < 0 || lSector >= g_lNbSecteurs || !Liste_Secteurs) return;
  stSecteur &stS = Liste_Secteurs[lSector];
  if (stS.p_stIdealTrack) return;
  stRaceBlockScope stScope;
  stObjet *p_stObject =
      fn_p_tAlloc<stObjet>(sizeof(stObjet), "fn_vAllocIdealTrack : Object Dynamic allocation failure");
  if (!p_stObject) return;
  p_stObject->Type = C_ucObjectIdealTrack;
  fn_vSetIdentityMatrix(&p_stObject->Matrice);
  // Attached before its arrays are allocated, so that fn_vFreeIdealTrackObjects can find and
  // release the object if one of them fails.
  stS.p_stIdealTrack = p_stObject;
  p_stObject->P_Sommet = fn_p_tAlloc<stVector>(sizeof(stVector) * C_lMaxVertexBySector,
                                               "fn_vAllocIdealTrack : Vertex Dynamic allocation failure");
  if (!p_stObject->P_Sommet) return;
  p_stObject->P_Normale = fn_p_tAlloc<stVector>(sizeof(stVector) * C_lMaxVertexBySector,
                                                "fn_vAllocIdealTrack : Normal Vector Dynamic allocation failure");
  if (!p_stObject->P_Normale) return;
  p_stObject->P_Quadrilatere =
      fn_p_tAlloc<stQuadrilatere>(sizeof(stQuadrilatere) * C_lMaxQuadrilateralBySector,
                                  "fn_vAllocIdealTrack : Quadrilateral Dynamic allocation failure");
  if (!p_stObject->P_Quadrilatere) return;
  p_stObject->Liste_Des_I =
      fn_p_tAlloc<uint8_t>(C_lMaxVertexBySector, "fn_vAllocIdealTrack : Intensity List Dynamic allocation failure");
}

// Accepts partly built objects, releasing whichever arrays exist. The arrays go before the object
// that holds their pointers, and the sector's pointer is then cleared so that a second call finds
// nothing to free.
void fn_vFreeIdealTrackObjects() {
  if (!Liste_Secteurs) return;
  stRaceBlockScope stScope;
  for (int32_t i = 0; i < g_lNbSecteurs; ++i) {
    stObjet *p_stObject = Liste_Secteurs[i].p_stIdealTrack;
    if (!p_stObject) continue;
    if (p_stObject->P_Sommet) MEM_fn_vFree(p_stObject->P_Sommet);
    if (p_stObject->P_Normale) MEM_fn_vFree(p_stObject->P_Normale);
    if (p_stObject->P_Quadrilatere) MEM_fn_vFree(p_stObject->P_Quadrilatere);
    if (p_stObject->Liste_Des_I) MEM_fn_vFree(p_stObject->Liste_Des_I);
    if (p_stObject->P_Triangle)
      fn_vTraceMessage("fn_vFreeIdealTrackObjects : Triangle found : Sector N°%ld", static_cast<long>(i));
    // The prism of a finished object lives in the same block.
    if (p_stObject->Englobant) MEM_fn_vFree(p_stObject->Englobant);
    MEM_fn_vFree(p_stObject);
    Liste_Secteurs[i].p_stIdealTrack = nullptr;
  }
}

// INT32_MAX means no usable face: no road object, no faces, or only centres too far away for
// fn_lSquaredDistance to measure.
int32_t fn_lNearestFaceDistance(const stObjet *p_stRoute, const stVector *p_stP) {
  int32_t lBest = INT32_MAX;
  if (!p_stRoute || !p_stRoute->P_Sommet) return lBest;
  for (int32_t i = 0; p_stRoute->P_Triangle && i < p_stRoute->Nb_Triangles; ++i) {
    const int32_t d = fn_lFaceCentreDistance(p_stRoute, p_stRoute->P_Triangle[i].a_wVertex, 3, p_stP);
    if (d < lBest) lBest = d;
  }
  for (int32_t i = 0; p_stRoute->P_Quadrilatere && i < p_stRoute->Nb_Quadrilateres; ++i) {
    const int32_t d = fn_lFaceCentreDistance(p_stRoute, p_stRoute->P_Quadrilatere[i].a_wVertex, 4, p_stP);
    if (d < lBest) lBest = d;
  }
  return lBest;
}

// A sector qualifies if it has visible sectors and its box, limits included, holds the point; the
// nearest road face then decides between overlapping boxes. The strict comparison keeps the first
// sector on a tie and never picks one at INT32_MAX, so the result can be -1 even inside a box.
int32_t fn_lNearestRouteSector(const stVector *p_stP) {
  int32_t lBest = -1, lBestDist = INT32_MAX;
  for (int32_t i = 0; Liste_Secteurs && i < g_lNbSecteurs; ++i) {
    const stSecteur &s = Liste_Secteurs[i];
    if (s.Nb_Visibles <= 0) continue;
    if (p_stP->x < s.Boite_Min.x || p_stP->x > s.Boite_Max.x || p_stP->y < s.Boite_Min.y || p_stP->y > s.Boite_Max.y ||
        p_stP->z < s.Boite_Min.z || p_stP->z > s.Boite_Max.z)
      continue;
    const int32_t d = fn_lNearestFaceDistance(s.Route, p_stP);
    if (d < lBestDist) {
      lBest = i;
      lBestDist = d;
    }
  }
  return lBest;
}

int32_t fn_lSectorOfQuad(const stVector *p_stA, const stVector *p_stB, const stVector *p_stC, const stVector *p_stD) {
  // Summed in 64 bits, then shifted, which rounds down rather than toward zero: a sum of -5 gives
  // -2.
  const stVector stCentre = {
      static_cast<int32_t>((static_cast<int64_t>(p_stA->x) + p_stB->x + p_stC->x + p_stD->x) >> 2),
      static_cast<int32_t>((static_cast<int64_t>(p_stA->y) + p_stB->y + p_stC->y + p_stD->y) >> 2),
      static_cast<int32_t>((static_cast<int64_t>(p_stA->z) + p_stB->z + p_stC->z + p_stD->z) >> 2)};
  return fn_lNearestRouteSector(&stCentre);
}

// Must run before the prism is created, because it clears the prism pointer without releasing
// anything.
void fn_vFinishIdealTrackObject(stObjet *p_stObject) {
  fn_vRemoveDegenerateFaces(p_stObject);
  p_stObject->Rayon = fn_lComputeObjectRadius(p_stObject);
  fn_vSetObjectAtRest(p_stObject);
  p_stObject->Englobant = nullptr;
}

void fn_vFinishIdealTrackObjects() {
  stRaceBlockScope stScope;
  for (int32_t i = 0; Liste_Secteurs && i < g_lNbSecteurs; ++i) {
    stSecteur &s = Liste_Secteurs[i];
    // Applies the same visibility condition as the sector search, so every sector that search
    // returned gets finished.
    if (s.Nb_Visibles <= 0 || !s.p_stIdealTrack) continue;
    stObjet *p_stObject = s.p_stIdealTrack;
    fn_vFinishIdealTrackObject(p_stObject);
    fn_lCreateObjectPrisme(p_stObject);
    p_stObject->Nb_Contacts = 0;
    p_stObject->Contacts = nullptr;
    p_stObject->Masse = 0;
    p_stObject->Frottement = 0;
    p_stObject->Inertie = {0, 0, 0};
  }
}

int32_t fn_lCountIdealTrackObjects() {
  int32_t lCount = 0;
  for (int32_t i = 0; Liste_Secteurs && i < g_lNbSecteurs; ++i)
    if (Liste_Secteurs[i].p_stIdealTrack) ++lCount;
  return lCount;
}

void fn_vDefineIdealTrackObjectBySector(const char *szCircuit) {
  if (fn_vDefineIdealTrack(szCircuit, 1) == -1) return;
  // Mend: without sectors there is nothing to hold the ribbon.
  if (!Liste_Secteurs || g_lNbSecteurs <= 0) return;
  // The pointers are dropped, not released, so objects from an earlier build must be freed before
  // this runs.
  for (int32_t i = 0; i < g_lNbSecteurs; ++i) Liste_Secteurs[i].p_stIdealTrack = nullptr;
  g_stIdealTrackTexture = stFaceTexture{};
  g_stIdealTrackTexture.wTexture = static_cast<int16_t>(g_lIdealLinePicture & 0xFFFF);
  // Follows the vertex order used below: right j, right j+1, left j+1, left j. The first
  // coordinate is 255 on the right edge and 0 on the left; the second runs from 0 to 255 along the
  // ribbon.
  const float a_fUV[4][2] = {{255.0f, 0.0f}, {255.0f, 255.0f}, {0.0f, 255.0f}, {0.0f, 0.0f}};
  std::memcpy(g_stIdealTrackTexture.a_fUV, a_fUV, sizeof a_fUV);
  const stVector *R = g_a_stRightEdge, *L = g_a_stLeftEdge;
  const uint8_t *a_ucR = g_a_ucRightIntensity, *a_ucL = g_a_ucLeftIntensity;
  const int32_t m = g_lNbEdgePoints;
  int32_t s = 0;
  bool bError = false;
  for (int32_t j = 0; j < m; ++j) {
    // Wraps round to close the loop: with 100 points, quadrilateral 99 joins point 99 to point 0.
    const int32_t jn = (j + 1) % m;
    const int32_t t = fn_lSectorOfQuad(&R[j], &R[jn], &L[jn], &L[j]);
    if (t < 0) {
      fn_vTraceMessage("fn_vDefineIdealTrackObjectBySector : Ideal Track Quadrilateral Sector Not Found : Quad N°%ld",
                       static_cast<long>(j));
      // The loop goes on so that each unplaced quadrilateral is reported. Meanwhile the face goes
      // into the last sector found, or sector 0 at the start, but the whole build is discarded at
      // the end.
      bError = true;
    } else {
      s = t;
    }
    fn_vAllocIdealTrack(s);
    stObjet *p_stObject = Liste_Secteurs[s].p_stIdealTrack;
    // Mend: an object left without one of its blocks ends the build like a full one.
    if (!fn_bComplete(p_stObject)) {
      fn_vFreeIdealTrackObjects();
      return;
    }
    const int32_t a_l[4] = {fn_vInsertVertex(p_stObject, &R[j], a_ucR[j], C_lMaxVertexBySector),
                            fn_vInsertVertex(p_stObject, &R[jn], a_ucR[jn], C_lMaxVertexBySector),
                            fn_vInsertVertex(p_stObject, &L[jn], a_ucL[jn], C_lMaxVertexBySector),
                            fn_vInsertVertex(p_stObject, &L[j], a_ucL[j], C_lMaxVertexBySector)};
    if (a_l[0] < 0 || a_l[1] < 0 || a_l[2] < 0 || a_l[3] < 0) {
      fn_vFreeIdealTrackObjects();
      return;
    }
    // The indices fit 16 bits because the capacity keeps them below 150.
    const int16_t a_w[4] = {static_cast<int16_t>(a_l[0]), static_cast<int16_t>(a_l[1]), static_cast<int16_t>(a_l[2]),
                            static_cast<int16_t>(a_l[3])};
    if (fn_lInsertQuad(p_stObject, a_w, &g_stIdealTrackTexture, C_lMaxQuadrilateralBySector) == -1) {
      fn_vFreeIdealTrackObjects();
      return;
    }
  }
  if (bError) fn_vFreeIdealTrackObjects();
  else fn_vFinishIdealTrackObjects();
}

void fn_vSetIdealTrackDisplay(int32_t lFlag) { g_bIdealTrackDisplay = lFlag; }

int32_t fn_bToggleIdealTrackDisplay() {
  if (g_a_ucKeyState[C_ucScanI].load() != 0 &&
      (g_a_ucKeyState[C_ucScanLeftCtrl].load() != 0 || g_a_ucKeyState[C_ucScanRightCtrl].load() != 0)) {
    fn_vWaitKeyRelease(C_ucScanI);
    g_bIdealTrackDisplay = g_bIdealTrackDisplay ? 0 : 1;
  }
  return g_bIdealTrackDisplay;
}

// The display flag is not consulted here, so it is up to the caller to test it.
void fn_vDrawIdealTrackObjects(stSecteur *p_stSector, const stTransform *p_stCamera) {
  if (!p_stSector) return;
  auto fn_vDraw = [&](stSecteur *p_stS) {
    if (!p_stS || !p_stS->p_stIdealTrack) return;
    stObjet *p_stObject = p_stS->p_stIdealTrack;
    // The sphere is centred on the prism's centre, moved into the world by the object's matrix and
    // position; without a prism the object's position serves instead.
    stVector stCentre = p_stObject->Position;
    if (p_stObject->Englobant)
      fn_vTransformPoint(&stCentre, &p_stObject->Matrice, &p_stObject->Englobant->stCentre, &p_stObject->Position);
    const int32_t lSeen =
        fn_lSphereInFrustum(fn_stOffset(stCentre, p_stCamera->stPosition), p_stObject->Rayon, p_stCamera, 1);
    // Only the low 16 bits of the result decide visibility. The sector handed on is the view's
    // own, even for an object belonging to a visible neighbour.
    if ((lSeen & 0xFFFF) != 0) fn_vDrawObject(p_stObject, p_stCamera, p_stSector, C_lDrawMain);
  };
  for (int32_t i = 0; p_stSector->Visibles && i < p_stSector->Nb_Visibles; ++i) fn_vDraw(p_stSector->Visibles[i]);
  fn_vDraw(p_stSector);
}
