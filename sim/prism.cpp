/*
 * Encloses a car model in one box aligned with the model's axes, and finds where two such boxes,
 * once placed and turned, hold each other's corners. The box is built from the transformed
 * vertices of the model's structures. A collision query first rejects distant pairs, then works in
 * the first box's frame and again in the second's, walking the eight corners of the other box each
 * time. Both passes feed one contact list and one summed depth vector, which gives the normal and
 * the depth. Only corners count: boxes that cross without holding a corner of each other give 0.
 */
#include "sim/prism.h"

#include <cstdlib>
#include <cstring>

#include "core/erm.h"
#include "core/error.h"
#include "core/mmg.h"
#include "sim/car.h"
#include "sim/carbank.h"

namespace {

stPrisme *fn_p_stAllocPrisme() {
  void *p_v = MEM_fn_p_vAlloc(sizeof(stPrisme));
  // A memory-manager failure is raised as a warning first; no memory at all is fatal.
  Erm_fn_bTranslateError(g_ucMemModuleId, g_ucGameModuleId, GAME_C_uwErrAlloc, 0);
  if (p_v == nullptr) fn_vFatalError("MEMORY", "ALLOC", "Prisme");
  std::memset(p_v, 0, sizeof(stPrisme));
  return static_cast<stPrisme *>(p_v);
}

// Halving by shift rounds down, so an odd extent loses a unit: min 0 and max 5 give centre 2 and
// half extent 2. The radius is the half diagonal, so it stays the same however the box is turned.
void fn_vFillPrisme(stPrisme *p_stP, const stVector &stMin, const stVector &stMax) {
  p_stP->stCentre = {fn_lWrapAdd(stMax.x, stMin.x) >> 1, fn_lWrapAdd(stMax.y, stMin.y) >> 1,
                     fn_lWrapAdd(stMax.z, stMin.z) >> 1};
  p_stP->rHalfX = fn_lWrapSub(stMax.x, stMin.x) >> 1;
  p_stP->rHalfY = fn_lWrapSub(stMax.y, stMin.y) >> 1;
  p_stP->rHalfZ = fn_lWrapSub(stMax.z, stMin.z) >> 1;
  const stVector stHalf = {p_stP->rHalfX, p_stP->rHalfY, p_stP->rHalfZ};
  p_stP->rRadius = fn_rVectorLength(&stHalf);
}

stVector fn_stAdd(const stVector &a, const stVector &b) {
  return {fn_lWrapAdd(a.x, b.x), fn_lWrapAdd(a.y, b.y), fn_lWrapAdd(a.z, b.z)};
}
stVector fn_stSub(const stVector &a, const stVector &b) {
  return {fn_lWrapSub(a.x, b.x), fn_lWrapSub(a.y, b.y), fn_lWrapSub(a.z, b.z)};
}

// One pass: corners of the box with centre c and edges u, v, w, tested against the
// half extents h. Inside corners add (point + offset) to the list and their smallest
// depth to the accumulator. Returns the number of corners found.
int32_t fn_lCornersInside(const stVector &c, const stVector &u, const stVector &v, const stVector &w, const stVector &h,
                          const stVector &stOffset, stVector *a_stOut, int32_t lRoom, stVector *p_stAcc) {
  // The edges are full lengths, so half their sum leads from the centre to the corner where all
  // three are positive, the start of the walk.
  const stVector stHalf = {fn_lWrapAdd(fn_lWrapAdd(u.x, v.x), w.x) >> 1, fn_lWrapAdd(fn_lWrapAdd(u.y, v.y), w.y) >> 1,
                           fn_lWrapAdd(fn_lWrapAdd(u.z, v.z), w.z) >> 1};
  stVector p = fn_stAdd(c, stHalf);
  const stVector stNegU = {-u.x, -u.y, -u.z}, stNegV = {-v.x, -v.y, -v.z}, stNegW = {-w.x, -w.y, -w.z};
  // Steps between the eight corners: start, -u, -v, +u, -w, +v, -u, -v.
  const stVector *a_p_stStep[8] = {nullptr, &stNegU, &stNegV, &u, &stNegW, &v, &stNegU, &stNegV};
  int32_t lFound = 0;
  for (int i = 0; i < 8; ++i) {
    if (a_p_stStep[i]) p = fn_stAdd(p, *a_p_stStep[i]);
    // The test is strict: a corner lying exactly on a face is not a contact.
    if (!(-h.x < p.x && p.x < h.x && -h.y < p.y && p.y < h.y && -h.z < p.z && p.z < h.z)) continue;
    // The count goes on even without room, so it could exceed what was stored. A pass has eight
    // corners, so the caller's two passes need at most 16 places, the size of the list.
    if (lFound < lRoom) a_stOut[lFound] = fn_stAdd(p, stOffset);
    ++lFound;
    tdrReal d[3];
    for (int k = 0; k < 3; ++k) {
      const tdrReal pk = fn_rComp(p, k), hk = fn_rComp(h, k);
      // Signed depth to the face on the side where the other box's centre lies. With h = 10, c =
      // 15 and p = 8 the corner is below its centre, so d = 8 - 10 = -2: 2 deep behind the +10
      // face, with the sign pointing away from the other box.
      d[k] = pk < fn_rComp(c, k) ? pk - hk : pk + hk;
    }
    const int32_t ax = std::abs(d[0]), ay = std::abs(d[1]), az = std::abs(d[2]);
    // Only the axis of smallest depth receives this corner's share. Ties go to z first, then y:
    // depths 3, 5, 3 add to z.
    if (ax < ay) {
      if (ax >= az) p_stAcc->z += d[2];
      else p_stAcc->x += d[0];
    } else {
      if (ay >= az) p_stAcc->z += d[2];
      else p_stAcc->y += d[1];
    }
  }
  return lFound;
}

stVector fn_stColumn(const stMatrix &m, int k) {
  return {fn_rComp(m.a_stRow[0], k), fn_rComp(m.a_stRow[1], k), fn_rComp(m.a_stRow[2], k)};
}

} // namespace

void fn_vTransposeMatrix(stMatrix *p_stOut, const stMatrix *p_stM) {
  // The copy lets the output be the input matrix; without it, writing the first row would spoil
  // the columns still to be read.
  const stMatrix m = *p_stM;
  for (int r = 0; r < 3; ++r) p_stOut->a_stRow[r] = fn_stColumn(m, r);
}

stMatrix fn_stDisplayMatrixOf(const stCar *p_stCar) {
  stMatrix m;
  static_assert(sizeof m == sizeof p_stCar->stDisplayMatrix);
  std::memcpy(&m, p_stCar->stDisplayMatrix, sizeof m);
  return m;
}

st3DCar *fn_vCreateCarPrisme(stCar *p_stCar) {
  st3DCar *p_stModel = p_stCar->p_st3DCar;
  stPrisme *p_stCarPrisme = fn_p_stAllocPrisme();
  if (p_stModel->lNbDesc > 0 && p_stModel->p_stOODDesc) {
    const stOODDesc &stDesc = p_stModel->p_stOODDesc[0];
    for (int32_t i = 0; i < stDesc.wNbWheel && i < 4; ++i) {
      // The structure index is the low half of lIntact read as signed, so 0xFFFF becomes -1 and is
      // skipped like an index past the end.
      const int32_t lStruct = static_cast<int16_t>(stDesc.OODWheel[i].lIntact & 0xFFFF);
      if (lStruct < 0 || lStruct >= p_stModel->lNbStructures) continue;
      // This changes the model itself and must come before the vertex loop, which reads Position
      // to place the wheels in the box.
      p_stModel->pp_stStructure[lStruct]->Position = p_stCar->stMeca_.ax_stWheel[i].stLocalOffset;
    }
  }
  // Starts inverted so that the first vertex sets both bounds.
  stVector stMin = {2147483647, 2147483647, 2147483647}, stMax = {-2147483647, -2147483647, -2147483647};
  for (int32_t s = 0; s < p_stModel->lNbStructures; ++s) {
    stObjet *p_stObj = p_stModel->pp_stStructure[s];
    fn_lCreateObjectPrisme(p_stObj);
    for (int32_t v = 0; v < p_stObj->Nb_Sommets; ++v) {
      stVector p;
      fn_vTransformPoint(&p, &p_stObj->Matrice, &p_stObj->P_Sommet[v], &p_stObj->Position);
      for (int k = 0; k < 3; ++k) {
        if (fn_rComp(p, k) < fn_rComp(stMin, k)) fn_rComp(stMin, k) = fn_rComp(p, k);
        if (fn_rComp(p, k) > fn_rComp(stMax, k)) fn_rComp(stMax, k) = fn_rComp(p, k);
      }
    }
  }
  fn_vFillPrisme(p_stCarPrisme, stMin, stMax);
  p_stModel->p_stPrisme = p_stCarPrisme;
  return p_stModel;
}

// Read the contact record only when the result is positive: the early returns leave it unwritten
// or partly written.
tdrReal fn_lCollidePrismes(const stPrisme *p_stA, const stMatrix *p_stOrientA, const stVector *p_stPosA,
                           const stPrisme *p_stB, const stMatrix *p_stOrientB, const stVector *p_stPosB,
                           stPrismContact *p_stContact) {
  // Quick rejection before any matrix product.
  if (fn_bPrismesApart(p_stA, p_stPosA, p_stB, p_stPosB)) return 0;
  stMatrix stAT, Q;
  fn_vTransposeMatrix(&stAT, p_stOrientA);
  // Orientations are rotations, so the transpose undoes one; the columns of Q are B's axes seen
  // from A.
  fn_vMatrixProduct(&Q, &stAT, p_stOrientB);
  stVector stBc, c;
  fn_vTransformPoint(&stBc, p_stOrientB, &p_stB->stCentre, p_stPosB);
  stBc = fn_stSub(stBc, *p_stPosA);
  fn_vRotateVector(&c, &stAT, &stBc);
  // Measured from A's box centre rather than its position, so the corner test can use plain
  // symmetric bounds.
  c = fn_stSub(c, p_stA->stCentre);

  const stVector hA = {p_stA->rHalfX, p_stA->rHalfY, p_stA->rHalfZ};
  const stVector hB = {p_stB->rHalfX, p_stB->rHalfY, p_stB->rHalfZ};
  stVector u, v, w;
  stVector stCol = fn_stColumn(Q, 0);
  fn_vScaleVectorTo(&u, &stCol, fn_lWrapShl(hB.x, 1));
  stCol = fn_stColumn(Q, 1);
  fn_vScaleVectorTo(&v, &stCol, fn_lWrapShl(hB.y, 1));
  stCol = fn_stColumn(Q, 2);
  fn_vScaleVectorTo(&w, &stCol, fn_lWrapShl(hB.z, 1));

  stVector W = {0, 0, 0}, stAcc = {0, 0, 0};
  int32_t n1 =
      fn_lCornersInside(c, u, v, w, hA, p_stA->stCentre, p_stContact->a_stPoint, C_lNbMaxPrismContacts, &stAcc);
  if (n1 > 0) {
    fn_vRotateVector(&W, p_stOrientA, &stAcc);
    for (int32_t i = 0; i < n1; ++i) {
      const stVector p = p_stContact->a_stPoint[i];
      fn_vTransformPoint(&p_stContact->a_stPoint[i], p_stOrientA, &p, p_stPosA);
    }
  }
  // Second pass: corners of A in B's box frame.
  stMatrix QT;
  fn_vTransposeMatrix(&QT, &Q);
  stVector c2;
  fn_vRotateVector(&c2, &QT, &c);
  // The same centre offset seen from B: turned into B's frame and reversed, as it now leads from B
  // to A.
  c2 = {-c2.x, -c2.y, -c2.z};
  stCol = fn_stColumn(QT, 0);
  fn_vScaleVectorTo(&u, &stCol, fn_lWrapShl(hA.x, 1));
  stCol = fn_stColumn(QT, 1);
  fn_vScaleVectorTo(&v, &stCol, fn_lWrapShl(hA.y, 1));
  stCol = fn_stColumn(QT, 2);
  fn_vScaleVectorTo(&w, &stCol, fn_lWrapShl(hA.z, 1));
  stAcc = {0, 0, 0};
  const int32_t n2 = fn_lCornersInside(c2, u, v, w, hB, p_stB->stCentre, p_stContact->a_stPoint + n1,
                                       C_lNbMaxPrismContacts - n1, &stAcc);
  if (n2 > 0) {
    stVector W2;
    fn_vRotateVector(&W2, p_stOrientB, &stAcc);
    // The second sum points the opposite way, since the roles of the boxes are swapped;
    // subtracting makes both push along one direction.
    W = fn_stSub(W, W2);
    for (int32_t i = n1; i < n1 + n2; ++i) {
      const stVector p = p_stContact->a_stPoint[i];
      fn_vTransformPoint(&p_stContact->a_stPoint[i], p_stOrientB, &p, p_stPosB);
    }
  }
  const int32_t n = n1 + n2;
  if (n == 0) return 0;
  // Dividing by -n averages and also turns the sum towards B: four corners of depth 2 on x sum to
  // -8, and -8 / -4 gives 2.
  p_stContact->stNormal = {W.x / -n, W.y / -n, W.z / -n};
  p_stContact->lCount = n;
  // Opposed depths can cancel out, leaving no direction to normalize; this counts as no contact
  // although corners were found.
  if (p_stContact->stNormal.x == 0 && p_stContact->stNormal.y == 0 && p_stContact->stNormal.z == 0) return 0;
  return fn_rNormalizeVectorPrecise(&p_stContact->stNormal);
}
