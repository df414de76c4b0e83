// Wheel and body contact with the track.
#include "sim/contact.h"

#include <algorithm>
#include <cstdlib>

#include "core/shell_util.h"
#include "race/race_pending.h"
#include "sim/car.h"
#include "sim/carbank.h"
#include "sim/circuit.h"
#include "sim/damage.h"
#include "sim/display.h"
#include "sim/engine.h"
#include "sim/integrate.h"
#include "render/wheel_effects.h"
#include "sim/physics_race.h"
#include "sim/physics_util.h"
#include "sim/raytest.h"
#include "sim/recovery.h"

stSurface g_ax_stSurfaces[C_lNbSurfaces] = {{C_rOne, 0}, {C_rOne, 1}, {C_rOne, 2},
                                            {C_rOne, 3}, {C_rOne, 4}, {C_rOne, 5}};
int32_t g_a_lContactStepCounter[26];

namespace {

constexpr tdrReal C_rProbeInset = 26214; // 0.4
constexpr tdrReal C_rProbeLength = 26214;
constexpr uint8_t C_ucFaceProbeNear = 0x02;
constexpr uint8_t C_ucFaceWall = 0x20;

int32_t fn_lRecordIndex(const stMeca *p_stMeca, const stWheel *p_stRec) {
  return static_cast<int32_t>(p_stRec - p_stMeca->ax_stWheel);
}

stSurface *fn_p_stSurfaceOf(uint8_t ucByte) { return &g_ax_stSurfaces[ucByte < C_lNbSurfaces ? ucByte : 0]; }

tdrReal fn_rInverse(tdrReal c) {
  if (c >= -32 * C_rOne && c <= 32 * C_rOne)
    return g_a_lInverseTable[(c >> 8) + static_cast<int32_t>(C_ulSquareTableSize / 2)];
  return fn_rDiv(C_rOne, c);
}

void fn_vAssignQuad(stWheel *p_stRec, stObjet *p_stObj, int32_t lFace) {
  const stQuadrilatere &q = p_stObj->P_Quadrilatere[lFace];
  p_stRec->ucFaceIsQuad = 1;
  p_stRec->stGroundNormal = q.stNormal;
  p_stRec->p_stFaceObject = p_stObj;
  p_stRec->lFaceIndex = lFace;
  p_stRec->p_stSurface = fn_p_stSurfaceOf(q.ucBump);
}
void fn_vAssignTriangle(stWheel *p_stRec, stObjet *p_stObj, int32_t lFace) {
  const stTriangle &t = p_stObj->P_Triangle[lFace];
  p_stRec->ucFaceIsQuad = 0;
  p_stRec->stGroundNormal = t.stNormal;
  p_stRec->p_stFaceObject = p_stObj;
  p_stRec->lFaceIndex = lFace;
  p_stRec->p_stSurface = fn_p_stSurfaceOf(t.ucBump);
}

// The face's neighbour link: the high 16 bits of its run-time word.
int16_t fn_wNeighbourLink(const uint8_t a_ucRunTime[4]) {
  return static_cast<int16_t>(static_cast<uint16_t>(a_ucRunTime[2] | (a_ucRunTime[3] << 8)));
}

uint8_t fn_ucFaceContactFlags(const stWheel &w) {
  const stObjet *p_stObj = w.p_stFaceObject;
  if (!p_stObj) return 0;
  return w.ucFaceIsQuad ? p_stObj->P_Quadrilatere[w.lFaceIndex].ucContactFlags
                        : p_stObj->P_Triangle[w.lFaceIndex].ucContactFlags;
}

// Part availability: its damage level is below the level count of its part entry
// (body part k, or wheel k when bWheel). A car without damage state is intact.
bool fn_bPartAvailable(const stCar *p_stCar, int32_t lPart, bool bWheel) {
  const int32_t lCar = p_stCar->lCarIndex;
  const stPartDamage *p_stPart = bWheel ? fn_p_stWheelPart(lCar, lPart) : fn_p_stBodyPart(lCar, lPart);
  const stOODEntry *p_stEntry = bWheel ? fn_p_stWheelEntry(p_stCar, lPart) : fn_p_stBodyEntry(p_stCar, lPart);
  const int32_t lLevels = p_stEntry ? p_stEntry->lNbLevels : NB_MAX_OOD_LEVELS;
  return (p_stPart ? p_stPart->lLevel : 0) < lLevels;
}
// Damage level of wheel k (0 without damage state).
int32_t fn_lWheelLevel(int32_t lCar, int32_t lWheel) {
  const stPartDamage *p_stPart = fn_p_stWheelPart(lCar, lWheel);
  return p_stPart ? p_stPart->lLevel : 0;
}

} // namespace

void fn_vResetSurfaceTable() {
  for (int32_t i = 0; i < C_lNbSurfaces; ++i) g_ax_stSurfaces[i] = {C_rOne, i};
}

void fn_vRecordPenetration(stWheel *p_stRec, tdrReal rDepth, const stVector *p_stDirection, int32_t lKind) {
  if (p_stRec->rPenetration != 0 && rDepth <= p_stRec->rPenetration) return;
  p_stRec->rPenetration = rDepth;
  p_stRec->stPushDirection = *p_stDirection;
  p_stRec->lPenetrationKind = lKind;
}

void fn_vSeatWheelOnFace(stMeca *p_stMeca, stWheel *p_stRec, const stVector *p_stNormal, tdrReal rHeight) {
  stMeca &m = *p_stMeca;
  const stVector &up = m.stOrientation.a_stRow[2];
  const tdrReal c = fn_rDot(up, *p_stNormal);
  const tdrReal rSink = p_stRec->rRadius - rHeight;
  if (c <= C_rSeatMinCosine || fn_lRecordIndex(p_stMeca, p_stRec) == C_lBodyRecord) {
    fn_vRecordPenetration(p_stRec, rSink, &p_stRec->stGroundNormal, C_rOne);
    return;
  }
  // The wheel ends resting on the face; its approach speed goes into the suspension.
  const tdrReal k = fn_rInverse(c);
  const tdrReal s = fn_rMul(rSink, k);
  p_stRec->stContactPoint = fn_stAdd(p_stRec->stContactPoint, fn_stScale(up, s));
  p_stRec->stLocalOffset.z = fn_rSat(int64_t{p_stRec->stLocalOffset.z} + s);
  const tdrReal t = fn_rMul(-fn_rDot(p_stRec->stContactSpeed, *p_stNormal), k);
  p_stRec->stContactSpeed = fn_stAdd(p_stRec->stContactSpeed, fn_stScale(up, t));
  p_stRec->rSuspensionSpeed = fn_rSat(int64_t{p_stRec->rSuspensionSpeed} + t);
}

int32_t fn_lRetestQuad(stMeca *p_stMeca, stWheel *p_stRec) {
  stObjet *p_stObj = p_stRec->p_stFaceObject;
  const stQuadrilatere &q = p_stObj->P_Quadrilatere[p_stRec->lFaceIndex];
  const int32_t h = fn_bRayHitsQuad(&p_stRec->stContactPoint, p_stRec->rRadius, &q, p_stObj->P_Sommet);
  if (h > 0) {
    p_stRec->ucInContact = 1;
    fn_vSeatWheelOnFace(p_stMeca, p_stRec, &q.stNormal, p_stRec->rRadius - h);
  } else {
    p_stRec->ucInContact = 0;
  }
  return h;
}

int32_t fn_lRetestTriangle(stMeca *p_stMeca, stWheel *p_stRec) {
  stObjet *p_stObj = p_stRec->p_stFaceObject;
  const stTriangle &t = p_stObj->P_Triangle[p_stRec->lFaceIndex];
  const int32_t h = fn_bRayHitsTriangle(&p_stRec->stContactPoint, p_stRec->rRadius, &t, p_stObj->P_Sommet);
  if (h > 0) {
    p_stRec->ucInContact = 1;
    fn_vSeatWheelOnFace(p_stMeca, p_stRec, &t.stNormal, p_stRec->rRadius - h);
  } else {
    p_stRec->ucInContact = 0;
  }
  return h;
}

int32_t fn_lFollowFaceNeighbour(stMeca *p_stMeca, stWheel *p_stRec) {
  stObjet *p_stObj = p_stRec->p_stFaceObject;
  const uint8_t *a_ucRun = p_stRec->ucFaceIsQuad ? p_stObj->P_Quadrilatere[p_stRec->lFaceIndex].a_ucRunTime
                                                 : p_stObj->P_Triangle[p_stRec->lFaceIndex].a_ucRunTime;
  const int16_t wLink = fn_wNeighbourLink(a_ucRun);
  if (wLink == -1) return 0;
  const bool bTriangle = (static_cast<uint16_t>(wLink) & 0x8000u) != 0;
  const int32_t lFace = bTriangle ? (wLink & 0x7FFF) : wLink;
  // A link outside the object's faces, or back to the same face, leads nowhere.
  if (bTriangle ? lFace >= p_stObj->Nb_Triangles : lFace >= p_stObj->Nb_Quadrilateres) return 0;
  if (bTriangle == !p_stRec->ucFaceIsQuad && lFace == p_stRec->lFaceIndex) return 0;
  if (bTriangle) {
    fn_vAssignTriangle(p_stRec, p_stObj, lFace);
    return fn_lRetestTriangle(p_stMeca, p_stRec);
  }
  fn_vAssignQuad(p_stRec, p_stObj, lFace);
  return fn_lRetestQuad(p_stMeca, p_stRec);
}

int32_t fn_lFindQuadUnderRecord(stMeca *p_stMeca, stWheel *p_stRec, stSecteur *p_stSector) {
  stObjet *p_stObj = p_stSector->Route;
  if (!p_stObj) return 0;
  const tdrReal rHalf = p_stRec->rRadius + C_rSquareMargin;
  // The ray test of a ground face touching the square: 1 seated, -1 above it, 0 missed.
  const auto fn_lTest = [&](int32_t q) {
    const stQuadrilatere &f = p_stObj->P_Quadrilatere[q];
    const int32_t h = fn_bRayHitsQuad(&p_stRec->stContactPoint, p_stRec->rRadius, &f, p_stObj->P_Sommet);
    if (h > 0) {
      p_stRec->ucInContact = 1;
      fn_vAssignQuad(p_stRec, p_stObj, q);
      fn_vSeatWheelOnFace(p_stMeca, p_stRec, &f.stNormal, p_stRec->rRadius - h);
      return 1;
    }
    if (h < 0) {
      fn_vAssignQuad(p_stRec, p_stObj, q);
      p_stRec->ucInContact = 0;
      return -1;
    }
    return 0;
  };
  if (const stQuadBoxes *p_stBoxes = fn_p_stQuadBoxesOf(p_stObj)) {
    // The faces outside the square are passed over without reading them: the extents are the
    // lowest and highest x and y the square test works out from the vertices, and a face
    // without the ground bit has extents no square contains (its lowest x of INT32_MAX exceeds
    // the square's highest unless that reaches INT32_MAX, and then the square's lowest x
    // exceeds its highest x of INT32_MIN, rHalf being below 2^31).
    const int64_t llMinX = static_cast<int64_t>(p_stRec->stContactPoint.x) - rHalf;
    const int64_t llMaxX = static_cast<int64_t>(p_stRec->stContactPoint.x) + rHalf;
    const int64_t llMinY = static_cast<int64_t>(p_stRec->stContactPoint.y) - rHalf;
    const int64_t llMaxY = static_cast<int64_t>(p_stRec->stContactPoint.y) + rHalf;
    const stQuadBox *a_stBox = p_stBoxes->a_stBox;
    const int32_t lNb = p_stBoxes->lNbQuads;
    for (int32_t q = 0; q < lNb; ++q) {
      const stQuadBox &b = a_stBox[q];
      if (b.rLowX > llMaxX || b.rHighX < llMinX || b.rLowY > llMaxY || b.rHighY < llMinY) continue;
      if (const int32_t r = fn_lTest(q)) return r;
    }
    return 0;
  }
  for (int32_t q = 0; q < p_stObj->Nb_Quadrilateres; ++q) {
    const stQuadrilatere &f = p_stObj->P_Quadrilatere[q];
    if (!(f.ucContactFlags & C_ucContactGround)) continue;
    if (!fn_bQuadTouchesSquare(rHalf, &p_stRec->stContactPoint, f.a_wVertex, p_stObj->P_Sommet)) continue;
    if (const int32_t r = fn_lTest(q)) return r;
  }
  return 0;
}

int32_t fn_lFindTriangleUnderRecord(stMeca *p_stMeca, stWheel *p_stRec, stSecteur *p_stSector) {
  stObjet *p_stObj = p_stSector->Route;
  if (!p_stObj) return 0;
  const tdrReal rHalf = p_stRec->rRadius + C_rSquareMargin;
  for (int32_t t = 0; t < p_stObj->Nb_Triangles; ++t) {
    const stTriangle &f = p_stObj->P_Triangle[t];
    if (!(f.ucContactFlags & C_ucContactGround)) continue;
    if (!fn_bTriangleTouchesSquare(rHalf, &p_stRec->stContactPoint, f.a_wVertex, p_stObj->P_Sommet)) continue;
    const int32_t h = fn_bRayHitsTriangle(&p_stRec->stContactPoint, p_stRec->rRadius, &f, p_stObj->P_Sommet);
    if (h > 0) {
      p_stRec->ucInContact = 1;
      fn_vAssignTriangle(p_stRec, p_stObj, t);
      fn_vSeatWheelOnFace(p_stMeca, p_stRec, &f.stNormal, p_stRec->rRadius - h);
      return 1;
    }
    if (h < 0) {
      fn_vAssignTriangle(p_stRec, p_stObj, t);
      p_stRec->ucInContact = 0;
      return -1;
    }
  }
  return 0;
}

int32_t fn_bMustTestBodyRecord(const stMeca *p_stMeca) {
  if (p_stMeca->stOrientation.a_stRow[2].z > 55000) return 0;
  for (int32_t i = 0; i < 4; ++i)
    if (!p_stMeca->ax_stWheel[i].ucInContact) return 1;
  return 0;
}

int32_t fn_lMergeSectorLists(stContactSectors *p_stInto, const stContactSectors *p_stFrom) {
  for (int32_t i = 0; i < p_stFrom->lCount; ++i) {
    stSecteur *p_stS = p_stFrom->a_p_stSector[i];
    bool bHave = false;
    for (int32_t k = 0; k < p_stInto->lCount; ++k) bHave = bHave || p_stInto->a_p_stSector[k] == p_stS;
    if (!bHave && p_stInto->lCount < NB_MAX_SECTEURS_CONTACT) p_stInto->a_p_stSector[p_stInto->lCount++] = p_stS;
  }
  return p_stInto->lCount;
}

int32_t fn_lProbeBodyAgainstWalls(stCar *p_stCar, const stContactSectors *p_stSectors, int32_t lWithRoof) {
  const st3DCar *p_stModel = p_stCar->p_st3DCar;
  if (!p_stModel || !p_stModel->p_stPrisme) return 0;
  const stPrisme &p = p_stModel->p_stPrisme[0];
  stMeca &m = p_stCar->stMeca_;
  const tdrReal ex = p.rHalfX, ey = p.rHalfY, ez = p.rHalfZ;
  const stVector &c = p.stCentre;
  stVector a_stLocal[6] = {{ex - C_rProbeInset + c.x, -ey + C_rProbeInset + c.y, c.z},
                           {-ex + C_rProbeInset + c.x, -ey + C_rProbeInset + c.y, c.z},
                           {ex - C_rProbeInset + c.x, ey - C_rProbeInset + c.y, c.z},
                           {-ex + C_rProbeInset + c.x, ey - C_rProbeInset + c.y, c.z},
                           {c.x, c.y, c.z + ez},
                           {c.x, c.y, c.z - ez}};
  // The record each probe's penetration goes to: a corner's wheel, the body for the roof and
  // the floor, each wheel for its own contact point.
  const int32_t a_lRecord[10] = {0, 1, 2, 3, C_lBodyRecord, C_lBodyRecord, 0, 1, 2, 3};
  // Missing parts move the probes in.
  for (int32_t i = 0; i < 4; ++i)
    if (!fn_bPartAvailable(p_stCar, i, true)) a_stLocal[i].y += a_stLocal[i].y < c.y ? 19661 : -19661;
  if (!fn_bPartAvailable(p_stCar, 1, false)) a_stLocal[0].x -= 26214, a_stLocal[2].x -= 26214;
  if (!fn_bPartAvailable(p_stCar, 2, false)) a_stLocal[1].x += 6554, a_stLocal[3].x += 6554;
  // Mend: a tilted car (the case where the roof probes) also probes with the centre of its
  // floor. The corner probes lie in a plane parallel to the floor and the roof probe points
  // away from it, so a car rolled onto its side with its floor toward a wall had no probe
  // facing the wall and slid through it. Its wheels' contact points probe too: tumbling, a
  // car can strike a wall with a wheel that stands out of the body's box.
  const int32_t lNbProbes = lWithRoof ? 10 : 4;
  // World points through the body axes.
  // Mend: from the body as it stands now, not as last drawn (a whole step's travel behind at speed).
  const stVector stAt = fn_stCurrentDisplayPosition(p_stCar);
  const stVector *a_stAxis = m.stOrientation.a_stRow;
  auto fn_stWorld = [&](const stVector &l) {
    return fn_stAdd(stAt, fn_stAdd(fn_stAdd(fn_stScale(a_stAxis[0], l.x), fn_stScale(a_stAxis[1], l.y)),
                                   fn_stScale(a_stAxis[2], l.z)));
  };
  stVector a_stWorld[10];
  for (int32_t k = 0; k < lNbProbes; ++k)
    a_stWorld[k] = k < 6 ? fn_stWorld(a_stLocal[k]) : m.ax_stWheel[k - 6].stContactPoint;
  const stVector stPc = fn_stWorld(c);
  const tdrReal rR = p.rRadius;
  const tdrReal rHalf = rR + C_rSquareMargin;
  int32_t lCount = 0;
  auto fn_vTestFace = [&](const stVector &n, const stVector &v0, auto fn_lRay) {
    const int64_t llDist = fn_rDot(fn_stSub(stPc, v0), n);
    if (!(llDist > int64_t{rR} - C_rSquareMargin && llDist < rR)) return;
    for (int32_t k = 0; k < lNbProbes; ++k) {
      const int32_t h = fn_lRay(&a_stWorld[k]);
      stWheel &w = m.ax_stWheel[a_lRecord[k]];
      if (h >= 1 && fn_rDot(n, w.stContactSpeed) < 0) {
        fn_vRecordPenetration(&w, h, &n, C_rOne);
        ++lCount;
      }
    }
  };
  for (int32_t s = 0; s < p_stSectors->lCount; ++s) {
    stObjet *p_stObj = p_stSectors->a_p_stSector[s]->Route;
    if (!p_stObj) continue;
    for (int32_t q = 0; q < p_stObj->Nb_Quadrilateres; ++q) {
      const stQuadrilatere &f = p_stObj->P_Quadrilatere[q];
      if (!(f.ucContactFlags & C_ucFaceWall)) continue;
      if (!fn_bQuadTouchesSquare(rHalf, &stPc, f.a_wVertex, p_stObj->P_Sommet)) continue;
      fn_vTestFace(f.stNormal, p_stObj->P_Sommet[f.a_wVertex[0]],
                   [&](const stVector *p) { return fn_bRayHitsQuad(p, C_rProbeLength, &f, p_stObj->P_Sommet); });
    }
    for (int32_t t = 0; t < p_stObj->Nb_Triangles; ++t) {
      const stTriangle &f = p_stObj->P_Triangle[t];
      if (!(f.ucContactFlags & C_ucFaceWall)) continue;
      if (!fn_bTriangleTouchesSquare(rHalf, &stPc, f.a_wVertex, p_stObj->P_Sommet)) continue;
      fn_vTestFace(f.stNormal, p_stObj->P_Sommet[f.a_wVertex[0]],
                   [&](const stVector *p) { return fn_bRayHitsTriangle(p, C_rProbeLength, &f, p_stObj->P_Sommet); });
    }
  }
  if (lCount > 0) {
    const int32_t lCar = p_stCar->lCarIndex;
    if (lCar >= 0 && lCar < C_lNbMaxCompetitors) g_a_stCompetitor[lCar].rLastImpactTime = g_rRaceTime;
  }
  return lCount;
}

void fn_vUpdateWheelContacts(stCar *p_stCar) {
  stMeca &m = p_stCar->stMeca_;
  const int32_t lCar = p_stCar->lCarIndex >= 0 && p_stCar->lCarIndex < 26 ? p_stCar->lCarIndex : 0;
  const int32_t lStep = ++g_a_lContactStepCounter[lCar];
  int32_t lFound = 0;
  stContactSectors stAll{};
  const int32_t lTestBody = fn_bMustTestBodyRecord(&m);
  for (int32_t i = 0; i < C_lNbContactRecords; ++i) {
    stWheel &w = m.ax_stWheel[i];
    if (i == C_lBodyRecord && !lTestBody) {
      w.ucInContact = 0;
      w.p_stSector = m.ax_stWheel[0].p_stSector;
      break;
    }
    stContactSectors stMine{};
    int32_t r = 0;
    if (w.p_stFaceObject) {
      r = w.ucFaceIsQuad ? fn_lRetestQuad(&m, &w) : fn_lRetestTriangle(&m, &w);
      if (r == 0) r = fn_lFollowFaceNeighbour(&m, &w);
      if (r != 0) {
        ++lFound;
        stMine.lCount = 1;
        stMine.a_p_stSector[0] = w.p_stSector;
      }
    }
    if (!w.p_stFaceObject || r == 0) {
      w.ucInContact = 0;
      stSecteur *p_stFrom = w.p_stSector ? w.p_stSector : fn_p_stFindSector(&w.stContactPoint);
      int32_t lNb = 0;
      if (p_stFrom)
        lNb = ((lStep + i) & 31) == 0 ? fn_lGetContactSectorsWide(&w.stContactPoint, p_stFrom, &stMine)
                                      : fn_lGetContactSectors(&w.stContactPoint, p_stFrom, &stMine);
      if (lNb > 0) {
        ++lFound;
        w.p_stFaceObject = nullptr;
        stSecteur *p_stChosen = nullptr;
        for (int32_t s = 0; s < stMine.lCount && !p_stChosen; ++s) {
          stSecteur *p_stS = stMine.a_p_stSector[s];
          if (fn_lFindQuadUnderRecord(&m, &w, p_stS) != 0 || fn_lFindTriangleUnderRecord(&m, &w, p_stS) != 0)
            p_stChosen = p_stS;
        }
        w.p_stSector = p_stChosen ? p_stChosen : stMine.a_p_stSector[0];
      }
    }
    if (!w.ucInContact || (fn_ucFaceContactFlags(w) & C_ucFaceProbeNear)) fn_lMergeSectorLists(&stAll, &stMine);
  }
  if (stAll.lCount > 0) fn_lProbeBodyAgainstWalls(p_stCar, &stAll, lTestBody);
  stSecteur *p_stS1 = m.ax_stWheel[1].p_stSector;
  m.lSectorIndex = p_stS1 && Liste_Secteurs ? static_cast<int32_t>(p_stS1 - Liste_Secteurs) : 0;
  const stSecteur *p_stS0 = m.ax_stWheel[0].p_stSector;
  if (lFound == 0 && p_stS0 && m.stPosition.z < p_stS0->Boite_Min.z - 10 * C_rOne) fn_vPutCarBackOnTrack(p_stCar);
  fn_ucUpdateWheelSound(&m, p_stCar->lCarIndex);
}

void fn_vPushOutOfGround(stMeca *p_stMeca) {
  stMeca &m = *p_stMeca;
  stVector d = {0, 0, 0};
  int32_t n = 0;
  for (const stWheel &w : m.ax_stWheel)
    if (w.rPenetration != 0) {
      d = fn_stAdd(d, fn_stScale(w.stPushDirection, w.rPenetration));
      ++n;
    }
  if (n == 0) return;
  m.stPosition = fn_stAdd(m.stPosition, d);
  for (stWheel &w : m.ax_stWheel) w.stContactPoint = fn_stAdd(w.stContactPoint, d);
}

tdrReal fn_rImpactAngularRate(const stMeca *p_stMeca, const stWheel *p_stRec) {
  const stMeca &m = *p_stMeca;
  const stVector r = fn_stSub(p_stRec->stContactPoint, m.stPosition);
  const stVector &n = p_stRec->stPushDirection;
  const stVector rn = fn_stCross(r, n);
  const tdrReal a_rI[3] = {m.rInertiaX, m.rInertiaY, m.rInertiaZ};
  stVector stIr = {0, 0, 0};
  for (int32_t k = 0; k < 3; ++k) {
    // Mend: divided by the whole 16.16 inertia (its integer part can be 0).
    if (a_rI[k] <= 0) continue;
    const tdrReal rComp = fn_lDiv(int64_t{fn_rDot(rn, m.stOrientation.a_stRow[k])} * 65536, a_rI[k]);
    stIr = fn_stAdd(stIr, fn_stScale(m.stOrientation.a_stRow[k], rComp));
  }
  // Mend: never negative in exact arithmetic; rounding could make it so.
  return std::max(fn_rDot(fn_stCross(stIr, r), n), 0);
}

tdrReal fn_rImpactAngularTerm(const stMeca *p_stMeca, const stWheel *p_stRec) {
  return fn_rMul(fn_rImpactAngularRate(p_stMeca, p_stRec), g_lDeltaTime);
}

// The force that cancels the closing speed w (< 0) of a record over one step, in newtons:
// -w / (dt / m + A) = -w m / (dt (1 + A' m)), with A = A' dt.
int64_t fn_llImpactForce(const stMeca *p_stMeca, const stWheel *p_stRec, tdrReal rClosing) {
  // Mend: dt / m as a 16.16 quotient truncated (1.65 to 1): the mass multiplies instead, and the
  // divisor is at least dt, never 0.
  const int64_t llMass = p_stMeca->rMass > 0 ? p_stMeca->rMass : C_rOne;
  const int64_t llDt = g_lDeltaTime > 0 ? g_lDeltaTime : 1;
  const int64_t llRate = fn_rImpactAngularRate(p_stMeca, p_stRec);
  const int64_t llDen = llDt * (C_rOne + ((llRate * llMass) >> 16));
  return fn_lDiv(-int64_t{rClosing} * llMass, llDen);
}

namespace {

// The car's bit in the replay recorder's 32-bit masks.
uint32_t fn_ulCarBit(int32_t lCar) { return lCar >= 0 && lCar < 32 ? uint32_t{1} << lCar : 0; }

} // namespace

// With no penetration the sound branch still runs: it stops the scrape and clears the crash bit.
void fn_vApplyGroundImpacts(stCompetitor *p_stComp, int32_t lHuman) {
  stCar *p_stCar = p_stComp->p_stCar;
  stMeca &m = p_stCar->stMeca_;
  int32_t lNb = 0;
  for (const stWheel &w : m.ax_stWheel) lNb += w.rPenetration != 0 ? 1 : 0;
  static const int32_t C_a_lWheelPart[5] = {4, 8, 1, 2, 192};
  static const int32_t C_a_lEndPart[5] = {32, 512, 16, 256, 192};
  static const int32_t C_a_lEndPartIndex[5] = {1, 2, 1, 2, 1};
  int64_t llMaxClosing = 0;
  for (int32_t i = 0; i < C_lNbContactRecords; ++i) {
    stWheel &w = m.ax_stWheel[i];
    if (w.rPenetration == 0) continue;
    const stVector &n = w.stPushDirection;
    const tdrReal rClosing = fn_rDot(w.stContactSpeed, n);
    if (rClosing < 0) {
      llMaxClosing = std::max<int64_t>(llMaxClosing, -int64_t{rClosing});
      const bool bWheelOk =
          i == C_lBodyRecord ? fn_bPartAvailable(p_stCar, 0, false) : fn_bPartAvailable(p_stCar, i, true);
      const bool bEndOk = fn_bPartAvailable(p_stCar, C_a_lEndPartIndex[i], false);
      const bool bSide = std::abs(fn_rDot(m.stOrientation.a_stRow[0], n)) < 46341;
      int32_t lPart = 0;
      if (bSide) lPart = bWheelOk ? C_a_lWheelPart[i] : (bEndOk ? C_a_lEndPart[i] : 0);
      else lPart = bEndOk ? C_a_lEndPart[i] : (bWheelOk ? C_a_lWheelPart[i] : 0);
      // Mend: in 64 bits: the lowest saturated closing speed has no 32-bit negation.
      if (lPart) fn_vDamageHitParts(p_stComp, lPart, fn_lSaturateTo32(-int64_t{rClosing}));
    }
    // Mend: integer newtons (as a 16.16 quotient it overflowed): the force that cancels the closing speed over one step.
    int64_t j = fn_llImpactForce(&m, &w, rClosing);
    j = (j * w.lPenetrationKind) >> 16;
    if (lNb == 2) j /= 2;
    else if (lNb > 2) j /= lNb;
    if (j > 0) {
      w.stCorrection = fn_stAdd(w.stCorrection, fn_stScale(n, static_cast<int32_t>(j)));
      if (n.z > 50000) {
        const stVector &gn = w.stGroundNormal;
        const stVector u = fn_stSub(w.stContactSpeed, fn_stScale(gn, fn_rDot(w.stContactSpeed, gn)));
        const tdrReal rU = fn_rVectorLength(&u);
        if (rU > 6554) {
          const tdrReal k = fn_rDiv(fn_rMul(static_cast<int32_t>(j / 2), w.lPenetrationKind), rU);
          w.stCorrection = fn_stSub(w.stCorrection, fn_stScale(u, k));
        }
      }
    }
  }
  int64_t s = llMaxClosing;
  if (lHuman && g_stRaceOptions.ucDamageMode != 2) s /= 2;
  if (s > 10 * C_rOne) {
    if (!(m.ucMecaFlags & 0x20)) {
      fn_vPlayCarSound(&m, 27, g_lImpactSoundVolume);
      m.ucMecaFlags |= 0x20;
      g_ulReplayCrashMask |= fn_ulCarBit(p_stCar->lCarIndex);
      REPLAY_fn_vAddCarEvent(p_stCar->lCarIndex, 25);
    }
  } else if (s > 2 * C_rOne) {
    if (!(m.ucMecaFlags & 0x40)) {
      fn_vPlayCarSound(&m, 8, g_lImpactSoundVolume);
      fn_vPlayCarSound(&m, 36, g_lImpactSoundVolume);
      m.ucMecaFlags |= 0x40;
      g_ulReplayScrapeMask |= fn_ulCarBit(p_stCar->lCarIndex);
      REPLAY_fn_vAddCarEvent(p_stCar->lCarIndex, 24);
      REPLAY_fn_vAddCarEvent(p_stCar->lCarIndex, 10);
    }
  } else if (s > 0 && m.ax_rFreeMotion[C_lFreeSpeed] > C_rOne) {
    if (!(m.ucMecaFlags & 0x40)) {
      fn_vPlayCarSound(&m, 36, g_lImpactSoundVolume);
      m.ucMecaFlags |= 0x40;
      REPLAY_fn_vAddCarEvent(p_stCar->lCarIndex, 10);
    }
  } else {
    if (m.ucMecaFlags & 0x40) {
      m.ucMecaFlags &= static_cast<uint8_t>(~0x40);
      fn_vPlayCarSound(&m, 37, g_lImpactSoundVolume);
      REPLAY_fn_vAddCarEvent(p_stCar->lCarIndex, 19);
    }
    m.ucMecaFlags &= static_cast<uint8_t>(~0x20);
  }
}

void fn_vBuildWheelFrames(stCompetitor *p_stComp) {
  stCar *p_stCar = p_stComp->p_stCar;
  stMeca &m = p_stCar->stMeca_;
  const int32_t lCar = p_stCar->lCarIndex >= 0 && p_stCar->lCarIndex < C_lNbMaxCompetitors ? p_stCar->lCarIndex : 0;
  const stMatrix &o = m.stOrientation;
  auto fn_stTurned = [&](tdrReal a) {
    if (a == 0) return o;
    tdrReal s, c;
    fn_vSinCos(a, &s, &c);
    stMatrix r = o;
    r.a_stRow[0] = fn_stSub(fn_stScale(o.a_stRow[0], c), fn_stScale(o.a_stRow[1], s));
    r.a_stRow[1] = fn_stAdd(fn_stScale(o.a_stRow[0], s), fn_stScale(o.a_stRow[1], c));
    return r;
  };
  auto fn_stTilted = [&](tdrReal a) {
    tdrReal s, c;
    fn_vSinCos(a, &s, &c);
    stMatrix r = o;
    r.a_stRow[1] = fn_stSub(fn_stScale(o.a_stRow[1], c), fn_stScale(o.a_stRow[2], s));
    r.a_stRow[2] = fn_stAdd(fn_stScale(o.a_stRow[1], s), fn_stScale(o.a_stRow[2], c));
    return r;
  };
  static const tdrReal C_a_rBent[4] = {-25736, 25736, 25736, -25736};
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t a_lW[2] = {i, i + 2};
    bool bIntact = true;
    for (int32_t w : a_lW) bIntact = bIntact && fn_lWheelLevel(lCar, w) <= 1 && !p_stComp->aucWheelBroken[w];
    if (bIntact) {
      const stMatrix stF = fn_stTurned(m.ax_stWheel[i].rSteerAngle);
      for (int32_t w : a_lW) m.ax_stWheel[w].stWheelMatrix = stF;
      continue;
    }
    for (int32_t w : a_lW) {
      const int32_t lLevel = fn_lWheelLevel(lCar, w);
      if (p_stComp->aucWheelBroken[w]) m.ax_stWheel[w].stWheelMatrix = fn_stTilted(w < 2 ? -17157 : 17157);
      else if (lLevel <= 1) m.ax_stWheel[w].stWheelMatrix = fn_stTurned(m.ax_stWheel[w].rSteerAngle);
      else if (lLevel == 2) m.ax_stWheel[w].stWheelMatrix = fn_stTurned(C_a_rBent[w]);
      else m.ax_stWheel[w].stWheelMatrix = o;
    }
  }
  m.ax_stWheel[C_lBodyRecord].stWheelMatrix = o;
  // The rows a ground normal and an axle give, kept for the records after: the wheels of an
  // axle share their axle, and wheels on one face (or on faces of one slope) their normal.
  struct stTilt {
    stVector stNormal, stAxle, stRow2, stRow0;
  } a_stDone[C_lNbContactRecords];
  int32_t lNbDone = 0;
  const auto fn_bSame = [](const stVector &a, const stVector &b) {
    return ((a.x ^ b.x) | (a.y ^ b.y) | (a.z ^ b.z)) == 0;
  };
  for (stWheel &w : m.ax_stWheel) {
    if (!w.ucInContact) continue;
    const stVector &axle = w.stWheelMatrix.a_stRow[1];
    const stTilt *p_stDone = nullptr;
    for (int32_t k = 0; k < lNbDone && !p_stDone; ++k)
      if (fn_bSame(a_stDone[k].stNormal, w.stGroundNormal) && fn_bSame(a_stDone[k].stAxle, axle))
        p_stDone = &a_stDone[k];
    if (p_stDone) {
      w.stWheelMatrix.a_stRow[2] = p_stDone->stRow2;
      w.stWheelMatrix.a_stRow[0] = p_stDone->stRow0;
      continue;
    }
    stVector u = fn_stSub(w.stGroundNormal, fn_stScale(axle, fn_rDot(w.stGroundNormal, axle)));
    if (!fn_bNormalizeSafe(&u)) continue;
    const stVector stRow0 = fn_stCross(axle, u);
    a_stDone[lNbDone++] = {w.stGroundNormal, axle, u, stRow0};
    w.stWheelMatrix.a_stRow[2] = u;
    w.stWheelMatrix.a_stRow[0] = stRow0;
  }
}
