// Movable objects: the face search under an object, its rigid-body step, removal
// from the list and the model preparations of the decor reader.
#include "sim/movable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/shell_util.h"
#include "sim/circuit.h"
#include "sim/damage.h"
#include "sim/prism.h"
#include "sim/raytest.h"
#include "sim/sector.h"

namespace {

// Steps loose objects as rigid bodies against the road faces of nearby sectors and keeps their
// list packed. fn_vStepMovableObject gathers the sectors, lets fn_ucFindObjectFaces pick one
// ground and one wall face, turns the contacts into forces and push-outs, then integrates position
// and rotation. The sector found is left in contact 0 and is where the next step starts its
// search. An object that falls below its sector is taken out of the list, which moves the later
// records down. The last two functions prepare models by recentring them or copying their shape.
stVector fn_stSub(const stVector &a, const stVector &b) {
  return {fn_lWrapSub(a.x, b.x), fn_lWrapSub(a.y, b.y), fn_lWrapSub(a.z, b.z)};
}
void fn_vAddTo(stVector &a, const stVector &b) {
  a.x = fn_lWrapAdd(a.x, b.x);
  a.y = fn_lWrapAdd(a.y, b.y);
  a.z = fn_lWrapAdd(a.z, b.z);
}
stVector fn_stScaled(const stVector &v, tdrReal r) {
  stVector o;
  fn_vScaleVectorTo(&o, &v, r);
  return o;
}
// The columns hold the object's own axes, while the matrix is stored by rows, so one axis is
// gathered across all three rows.
stVector fn_stColumn(const stMatrix &m, int k) {
  return {fn_rComp(m.a_stRow[0], k), fn_rComp(m.a_stRow[1], k), fn_rComp(m.a_stRow[2], k)};
}
void fn_vSetColumn(stMatrix &m, int k, const stVector &v) {
  fn_rComp(m.a_stRow[0], k) = v.x;
  fn_rComp(m.a_stRow[1], k) = v.y;
  fn_rComp(m.a_stRow[2], k) = v.z;
}

// A contact touching face (normal n, first vertex V): pushes out and, when closing, adds the stopping force.
void fn_vContactAgainstFace(stContact &c, const stFaceHit &stHit, int32_t lFlag, const stVector &stVelocity,
                            int32_t &lCount, stVector &stShift) {
  const stVector &n = *stHit.p_stFace;
  const stVector stRel = fn_stSub(c.stWorld, stHit.stPoint);
  const tdrReal s = fn_rDotProduct(&stRel, &n);
  // s is the signed distance of the contact centre from the face plane. A contact touches once
  // that is less than its radius, and the push-out is the missing distance.
  if (s >= c.rRadius) return;
  c.lState |= lFlag;
  ++lCount;
  fn_vAddTo(stShift, fn_stScaled(n, c.rRadius - s));
  const tdrReal vn = fn_rDotProduct(&stVelocity, &n);
  if (vn >= 0) return;
  // The force comes out in whole units, not 16.16. Closing speed 4.0, mass 2.0 and a step of 1/64
  // give 393216 * 512 / 262144 = 768, which is 1.5 * 4 * 2 * 64.
  const int64_t u = -static_cast<int64_t>(vn);
  // Removes 1.5 times the closing speed of the contact's mass in one step.
  const int32_t J = fn_lDiv((u + (u >> 1)) * (c.rMass >> 8), static_cast<int64_t>(g_lDeltaTime) << 8);
  fn_vAddTo(c.stForce, fn_stScaled(n, J));
}

} // namespace

int32_t fn_lMovableRoom() { return g_lNbReinitObjets + C_lNbSpareMovables; }

int32_t fn_lMovableIndex(const stObjet *p_stObj) {
  if (!Objets_Collisionnables || p_stObj < Objets_Collisionnables) return -1;
  const ptrdiff_t i = p_stObj - Objets_Collisionnables;
  // The bound is the room of the list, not the count in use, so a record past the last live object
  // still gets an index; fn_vRemoveMovableObject tests the live count itself.
  return i < fn_lMovableRoom() ? static_cast<int32_t>(i) : -1;
}

// Tests the road faces from the centre of the object's prism, with the prism's radius. Among the
// quads of a sector the last hit of a kind wins; the triangles stop at their first hit, which
// replaces a quad of the same kind. The search ends once both a ground and a wall face are known.
// stPoint is set just for a face that was found, so callers must test p_stFace first. The result
// is the bump value of the ground face, or 0.
uint8_t fn_ucFindObjectFaces(stObjet *p_stObj, const stContactSectors *p_stSectors, stFaceHit *p_stGround,
                             stFaceHit *p_stWall) {
  p_stGround->p_stFace = nullptr;
  p_stWall->p_stFace = nullptr;
  uint8_t ucBump = 0;
  if (!p_stObj->Englobant) return 0;
  stVector P;
  fn_vTransformPoint(&P, &p_stObj->Matrice, &p_stObj->Englobant->stCentre, &p_stObj->Position);
  const tdrReal d = p_stObj->Englobant->rRadius;
  for (int32_t i = 0; i < p_stSectors->lCount; ++i) {
    stSecteur *p_stSector = p_stSectors->a_p_stSector[i];
    const stObjet *R = p_stSector->Route;
    if (!R) continue;
    auto fn_vTake = [&](const stVector *p_stNormal, int16_t wFirst, uint8_t ucContact, uint8_t ucFaceBump) {
      // Remembers the sector that supplied the face; the next step reads it back as the starting
      // point of its sector search.
      if (p_stObj->Nb_Contacts > 0 && p_stObj->Contacts) p_stObj->Contacts[0].p_stSector = p_stSector;
      stFaceHit &stHit = ucContact & C_ucContactGround ? *p_stGround : *p_stWall;
      stHit.stPoint = R->P_Sommet[wFirst];
      stHit.p_stFace = p_stNormal;
      if (ucContact & C_ucContactGround) ucBump = ucFaceBump;
    };
    for (int32_t q = 0; q < R->Nb_Quadrilateres; ++q) {
      const stQuadrilatere &stQ = R->P_Quadrilatere[q];
      if (fn_bRayHitsQuad(&P, d, &stQ, R->P_Sommet) > 0)
        fn_vTake(&stQ.stNormal, stQ.a_wVertex[0], stQ.ucContactFlags, stQ.ucBump);
    }
    if (p_stGround->p_stFace && p_stWall->p_stFace) break;
    for (int32_t t = 0; t < R->Nb_Triangles; ++t) {
      const stTriangle &stT = R->P_Triangle[t];
      if (fn_bRayHitsTriangle(&P, d, &stT, R->P_Sommet) > 0) {
        fn_vTake(&stT.stNormal, stT.a_wVertex[0], stT.ucContactFlags, stT.ucBump);
        break;
      }
    }
    if (p_stGround->p_stFace && p_stWall->p_stFace) break;
  }
  return ucBump;
}

void fn_vStepMovableObject(stObjet *p_stObj) {
  const tdrReal dt = g_lDeltaTime;
  const stVector P0 = p_stObj->Position;
  stVector F = p_stObj->Force, T = p_stObj->Couple;
  int32_t g = 0, w = 0;
  stVector Sg = {0, 0, 0}, Sw = {0, 0, 0};
  stContactSectors stList = {};
  stSecteur *p_stSector = p_stObj->Nb_Contacts > 0 && p_stObj->Contacts ? p_stObj->Contacts[0].p_stSector : nullptr;
  // The sector call must come first because it also fills the list used by the face search below.
  // The height is compared in 64 bits so that the subtraction cannot overflow; a sector floor at
  // -2.0 drops objects below -10.0.
  if (p_stSector && fn_lGetContactSectors(&P0, p_stSector, &stList) == 0 &&
      !fn_p_stFindDisabledNeighbour(p_stSector, &P0) &&
      static_cast<int64_t>(P0.z) < static_cast<int64_t>(p_stSector->Boite_Min.z) - C_rFallBelowSector) {
    // Fell out of the circuit; a detached part also leaves the detached-part table.
    const int32_t i = fn_lMovableIndex(p_stObj);
    // Detached parts occupy the end of the list: with 12 objects of which 3 are detached, object
    // 10 is entry 1. This is worked out before the removal, which lowers the count and puts the
    // next object's data into this record, hence the immediate return.
    const int32_t lFirst = g_lNbObjetsCollisionnables - g_lNbDetachedParts;
    if (i >= lFirst && i >= 0) fn_vRemoveDetachedEntry(i - lFirst);
    fn_vRemoveMovableObject(p_stObj);
    return;
  }
  stFaceHit stGround, stWall;
  fn_ucFindObjectFaces(p_stObj, &stList, &stGround, &stWall);
  p_stObj->Point_Appui = stGround.stPoint;
  p_stObj->Normale_Appui = stGround.p_stFace;
  if (!stGround.p_stFace) p_stObj->Point_Appui = {0, 0, 0};

  const stVector nG = stGround.p_stFace ? *stGround.p_stFace : stVector{0, 0, 0};
  const stVector nW = stWall.p_stFace ? *stWall.p_stFace : stVector{0, 0, 0};
  for (int32_t k = 0; k < p_stObj->Nb_Contacts; ++k) {
    stContact &c = p_stObj->Contacts[k];
    // Each step rebuilds the contact force from its weight in whole units: a mass of 3.0 gives
    // -30.
    c.stForce = {0, 0, -fn_lWrapTo32((static_cast<int64_t>(c.rMass) * 10) >> 16)};
    c.lState = 0;
    fn_vTransformPoint(&c.stWorld, &p_stObj->Matrice, &c.stLocal, &p_stObj->Position);
    if (stGround.p_stFace) fn_vContactAgainstFace(c, stGround, C_lContactTouchGround, p_stObj->Vitesse, g, Sg);
    if (stWall.p_stFace) fn_vContactAgainstFace(c, stWall, C_lContactTouchWall, p_stObj->Vitesse, w, Sw);
  }
  for (int32_t k = 0; k < p_stObj->Nb_Contacts; ++k) {
    stContact &c = p_stObj->Contacts[k];
    fn_vAddTo(F, c.stForce);
    stVector p = c.stWorld;
    // The force acts where the sphere meets the face, so the lever arm runs from the old position
    // to the centre moved back by one radius along the normal.
    if (c.lState & C_lContactTouchGround) p = fn_stSub(p, fn_stScaled(nG, c.rRadius));
    if (c.lState & C_lContactTouchWall) p = fn_stSub(p, fn_stScaled(nW, c.rRadius));
    const stVector r = fn_stSub(p, P0);
    stVector t;
    fn_vCrossProduct(&t, &r, &c.stForce);
    fn_vAddTo(T, t);
  }
  // 65536 / g is 1/g in 16.16, so the push-out is the average over the touching contacts: four
  // contacts each 0.1 deep lift the object by 0.1, not 0.4.
  if (g > 0) fn_vAddTo(p_stObj->Position, fn_stScaled(Sg, 65536 / g));
  if (w > 0) fn_vAddTo(p_stObj->Position, fn_stScaled(Sw, 65536 / w));
  // Linear motion.
  const int64_t llMass = p_stObj->Masse >> 6;
  // The factors 32 * 32 and the mass shift of 6 together supply the 65536 that turns a whole-unit
  // force into a 16.16 speed. Force 30, step 1/64 and mass 3.0 give 31457280 / 3072 = 10240, or
  // 0.15625. The position then uses the new speed.
  for (int k = 0; k < 3; ++k) {
    tdrReal &v = fn_rComp(p_stObj->Vitesse, k);
    v = fn_lWrapAdd(v, fn_lDiv(static_cast<int64_t>(fn_rComp(F, k)) * 32 * (static_cast<int64_t>(dt) * 32), llMass));
    fn_rComp(p_stObj->Position, k) = fn_lWrapAdd(fn_rComp(p_stObj->Position, k), fn_rMul(v, dt));
  }
  // Angular motion about the object's own axes.
  stMatrix &M = p_stObj->Matrice;
  stVector c0 = fn_stColumn(M, 0), c1 = fn_stColumn(M, 1), c2 = fn_stColumn(M, 2);
  const tdrReal a_rInertia[3] = {p_stObj->Inertie.x, p_stObj->Inertie.y, p_stObj->Inertie.z};
  const stVector *a_p_stCol[3] = {&c0, &c1, &c2};
  // The torque is split along the axes as they stood before this step's rotation, because each
  // axis has its own inertia.
  for (int k = 0; k < 3; ++k) {
    const tdrReal a = fn_rDotProduct(&T, a_p_stCol[k]);
    const tdrReal rDelta =
        fn_lDiv(static_cast<int64_t>(a) * (static_cast<int64_t>(dt) * 64), static_cast<int64_t>(a_rInertia[k]) * 64);
    fn_vAddTo(p_stObj->Vitesse_Angulaire, fn_stScaled(*a_p_stCol[k], rDelta));
  }
  // Turning each axis by a small step spoils lengths and right angles. c0 is normalised, c2 is
  // rebuilt from c0 and c1, and c1 from c2 and c0, so the matrix stays a pure rotation. Zero
  // vectors are not normalised.
  stVector &omega = p_stObj->Vitesse_Angulaire;
  stVector t;
  fn_vCrossProduct(&t, &omega, &c0);
  fn_vAddTo(c0, fn_stScaled(t, dt));
  if (c0.x || c0.y || c0.z) fn_rNormalizeVector(&c0);
  fn_vCrossProduct(&t, &omega, &c1);
  fn_vAddTo(c1, fn_stScaled(t, dt));
  fn_vCrossProduct(&c2, &c0, &c1);
  if (c2.x || c2.y || c2.z) fn_rNormalizeVector(&c2);
  fn_vCrossProduct(&c1, &c2, &c0);
  fn_vSetColumn(M, 0, c0);
  fn_vSetColumn(M, 1, c1);
  fn_vSetColumn(M, 2, c2);
  p_stObj->Force = {0, 0, 0};
  p_stObj->Couple = {0, 0, 0};
  if (g > 0) {
    // On the ground the spin loses 2 * dt of itself per step, 1/32 at a step of 1/64.
    fn_vScaleVector(&omega, C_rOne - 2 * dt);
    if (fn_rFastVectorLength(&p_stObj->Vitesse) < 32768) {
      p_stObj->Vitesse = {0, 0, 0};
      // Below a speed of 0.5 the object stops sliding, but its spin is cleared just when three
      // contacts, or all it has, touch the ground; otherwise it can still topple.
      if (g >= 3 || g >= p_stObj->Nb_Contacts) omega = {0, 0, 0};
    } else {
      const stVector stAlong = fn_stScaled(nG, fn_rDotProduct(&p_stObj->Vitesse, &nG));
      const stVector stTangent = fn_stSub(p_stObj->Vitesse, stAlong);
      p_stObj->Vitesse = fn_stSub(p_stObj->Vitesse, fn_stScaled(stTangent, fn_rMul(p_stObj->Frottement, dt)));
    }
  }
}

void fn_vRemoveMovableObject(stObjet *p_stObj) {
  const int32_t i = fn_lMovableIndex(p_stObj);
  const int32_t n = g_lNbObjetsCollisionnables;
  if (i < 0 || i >= n) return;
  // The removed record goes to the freed place, so no two places share a contact array.
  const stObjet stRemoved = Objets_Collisionnables[i];
  std::memmove(&Objets_Collisionnables[i], &Objets_Collisionnables[i + 1], sizeof(stObjet) * (n - 1 - i));
  Objets_Collisionnables[n - 1] = stRemoved;
  // Mend: the in-motion flags move with their objects.
  for (int32_t k = i; k + 1 < n && k + 1 < C_lNbMotionFlags; ++k) g_a_ucObjectInMotion[k] = g_a_ucObjectInMotion[k + 1];
  // The freed last place must not inherit a set flag. The flag table has its own length, so places
  // beyond it are left out.
  if (n - 1 < C_lNbMotionFlags) g_a_ucObjectInMotion[n - 1] = 0;
  g_lNbObjetsCollisionnables = n - 1;
}

namespace {

// A 64-bit moment times the 16.16 reciprocal of the mass, saturated to 32 bits; the range is tested before the
// product so that it cannot overflow.
tdrReal fn_rCentreCoordinate(int64_t llMoment, int64_t llInverse) {
  // The caller refuses masses of 0 or less, so the reciprocal is at least 2 and this division is
  // defined.
  const int64_t llLimit = INT64_MAX / llInverse;
  if (llMoment > llLimit) return INT32_MAX;
  if (llMoment < -llLimit) return INT32_MIN;
  return fn_lSaturateTo32((llMoment * llInverse) >> 16);
}

} // namespace

void fn_vMoveOriginToContactCentre(stObjet *p_stObj) {
  // Mend: a mass of 0 or less has no reciprocal: the origin stays.
  if (p_stObj->Masse <= 0) return;
  // The moments sum 16.16 products in 64 bits, held within 2^62 so that extreme contacts cannot overflow.
  constexpr int64_t C_llMomentLimit = int64_t{1} << 62;
  int64_t a_llMoment[3] = {0, 0, 0};
  for (int32_t k = 0; k < p_stObj->Nb_Contacts; ++k) {
    const stContact &c = p_stObj->Contacts[k];
    const int32_t a_lLocal[3] = {c.stLocal.x, c.stLocal.y, c.stLocal.z};
    for (int32_t i = 0; i < 3; ++i) {
      a_llMoment[i] += (int64_t{c.rMass} * a_lLocal[i]) >> 16;
      a_llMoment[i] = std::clamp(a_llMoment[i], -C_llMomentLimit, C_llMomentLimit);
    }
  }
  // Example: contacts of mass 1.0 at x = 0 and x = 4.0 with Masse 2.0 give a moment of 4.0 and a
  // reciprocal of 0.5, so the origin moves to 2.0 and the contacts end at -2.0 and 2.0. Position
  // is not adjusted.
  const int64_t llInverse = (int64_t{1} << 32) / p_stObj->Masse;
  const stVector M = {fn_rCentreCoordinate(a_llMoment[0], llInverse), fn_rCentreCoordinate(a_llMoment[1], llInverse),
                      fn_rCentreCoordinate(a_llMoment[2], llInverse)};
  for (int32_t v = 0; v < p_stObj->Nb_Sommets; ++v) p_stObj->P_Sommet[v] = fn_stSub(p_stObj->P_Sommet[v], M);
  for (int32_t k = 0; k < p_stObj->Nb_Contacts; ++k)
    p_stObj->Contacts[k].stLocal = fn_stSub(p_stObj->Contacts[k].stLocal, M);
  if (p_stObj->Englobant) p_stObj->Englobant->stCentre = fn_stSub(p_stObj->Englobant->stCentre, M);
}

void fn_vCopyObjectShape(const stObjet *p_stSource, stObjet *p_stTarget) {
  // The target's motion is saved first because the whole record is overwritten. Pointers are
  // copied as they are, so both objects then share vertices, faces, contacts and prism.
  const stObjet stKeep = *p_stTarget;
  *p_stTarget = *p_stSource;
  p_stTarget->Matrice = stKeep.Matrice;
  p_stTarget->Vitesse = stKeep.Vitesse;
  p_stTarget->Position = stKeep.Position;
  p_stTarget->Vitesse_Angulaire = stKeep.Vitesse_Angulaire;
  std::memcpy(p_stTarget->a_lRunTimeWords, stKeep.a_lRunTimeWords, sizeof stKeep.a_lRunTimeWords);
}
